/*
 * Constructs a report by initialising Parts with MaxParts (10,000), which counts the overflow row.
 */
#include "bomfile.h"

namespace kelvo {

TBomFile::TBomFile() : Parts(static_cast<std::size_t>(MaxParts)) {}

}  // namespace kelvo
