#pragma once

#include <string>

namespace kelvo {

/// The BOM path remembered in the settings file: its first line, read whole. The empty
/// text when the file is missing, a folder, unreadable, empty or starts with an empty line.
std::string LoadLastBom(std::string settingsPath);

/// Replaces the settings file with the BOM path and CR LF. A file that cannot be written
/// is passed over in silence; when it cannot be opened, its old content stays.
void SaveLastBom(std::string settingsPath, std::string bomPath);

}  // namespace kelvo
