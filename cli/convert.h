#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace kelvo {

/// kelvo-convert: converts the BOM files named in args (the program name excluded) as the
/// window's conversion run does. Written list paths go to out, messages to err. Returns 0
/// when every file was read and every chosen list written, 1 otherwise, 2 for bad usage.
/// A run that converts sets up the process first: its signals and the locale's date-time
/// format. C streams, not iostreams: their start-up would be a tenth of a --help.
int ConvertMain(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

}  // namespace kelvo
