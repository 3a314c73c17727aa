#pragma once

#include <string>

namespace kelvo {

/// Something the user must know though the outputs were written: Report is the report it
/// concerns, as named, or the output itself; "" where the text names its reports. The one
/// warning of every job and every table maker.
struct Warning {
    std::string Report;
    std::string Text;
};

}  // namespace kelvo
