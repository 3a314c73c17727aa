#pragma once

#include <string>

namespace kelvo {

/// Where the settings file is: "Kelvo.INF" beside the executable when that folder is
/// writable or the file is already there; otherwise, and always for /usr/bin and
/// /usr/local/bin, $XDG_CONFIG_HOME/kelvo/Kelvo.INF (~/.config/kelvo/Kelvo.INF), whose
/// folder is made when missing.
std::string SettingsPath(const std::string& exeName);

/// The BOM path remembered in the settings file: its first line, read whole. The empty
/// text when the file is missing, not a regular file, unreadable, empty, starts with an
/// empty line, or when that line is longer than any path can be (PATH_MAX).
std::string LoadLastBom(std::string settingsPath);

/// The path made absolute against the current folder, without resolving links ("y.bom"
/// -> "/home/u/pcb/y.bom"); an absolute or empty one as it is. The empty text when the
/// current folder is gone.
std::string AbsoluteBomPath(const std::string& bomPath);

/// Replaces the settings file with the BOM path, made absolute, and CR LF. A path holding
/// CR or LF, a relative one whose folder is gone, or a file that cannot be written is
/// passed over in silence; the file's old content then stays whole.
void SaveLastBom(std::string settingsPath, std::string bomPath);

}  // namespace kelvo
