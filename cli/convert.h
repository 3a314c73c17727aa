#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace kelvo {

/// kelvo-convert: converts the BOM files named in args (the program name excluded) as the
/// window's conversion run does. Written list paths go to out, messages to err. Returns 0
/// when every file was read and every chosen list written, 1 otherwise, 2 for bad usage.
int ConvertMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kelvo
