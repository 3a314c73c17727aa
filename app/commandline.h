#pragma once

#include <string>
#include <vector>

namespace kelvo {

/// What `kelvo ARGS...` asks for, decided before Qt or a display is touched.
struct CommandLine {
    enum class Action { Run, Help, Version, UsageError };
    Action action = Action::Run;
    /// argv[0] and Qt's own options with their values, in their order: what QApplication gets.
    std::vector<std::string> qtArguments;
    /// The reports to convert, in their order.
    std::vector<std::string> reports;
    /// For a usage error: what is wrong, naming the argument.
    std::string error;
};

/// Sorts the arguments (argv[0] first): --help and --version win wherever they stand;
/// the options QApplication documents (-platform NAME, -style=NAME, -reverse, ...) go to
/// Qt; any other argument that begins with "-" is a usage error; "--" ends the options,
/// so that every later argument is a report, even "-x" or "--help".
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

/// The text of `kelvo --help`, naming the settings file.
std::string UsageText(const std::string& settingsPath);

}  // namespace kelvo
