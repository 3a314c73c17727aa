/*
 * Splits the program's arguments into those for Qt, the reports to convert and the action to take,
 * without using Qt itself. ParseCommandLine walks them once from left to right and looks options
 * up in three tables, which differ in where an option's value stands. A usage error does not end
 * the walk, because a later --help or --version may still replace it. UsageText only builds the
 * help text; printing it is left to the caller.
 */
#include "commandline.h"

#include "kelvoversion.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace kelvo {

namespace {

// The options that QApplication and QGuiApplication document for X11 and Wayland; Qt
// takes each in either the "-name" or the "--name" form.
constexpr std::array<std::string_view, 12> qtOptionsWithValue{
    "-platform", "-platformpluginpath", "-platformtheme", "-plugin", "-qwindowgeometry", "-qwindowicon",
    "-qwindowtitle", "-session", "-display", "-geometry", "-style", "-stylesheet"};
// These take no value, so the argument after one is examined on its own.
constexpr std::array<std::string_view, 2> qtFlags{"-reverse", "-widgetcount"};
// The value stands in the same argument: "-style=NAME" matches here, while a bare "-style" takes
// the next argument.
constexpr std::array<std::string_view, 3> qtOptionsWithEquals{"-style=", "-stylesheet=", "-qmljsdebugger="};

template <std::size_t N>
bool Among(const std::array<std::string_view, N>& names, std::string_view name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

template <std::size_t N>
bool StartsWithAny(const std::array<std::string_view, N>& prefixes, std::string_view text)
{
    // substr stops at the end of the text, so a text shorter than the prefix simply compares
    // unequal.
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [text](std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; });
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments)
{
    CommandLine line;
    if (!arguments.empty()) line.qtArguments.push_back(arguments.front());
    bool options = true;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // An empty argument counts as a report, but a lone "-" goes on to the option lookup and
        // ends as an unknown option.
        if (!options || argument.empty() || argument[0] != '-') {
            line.reports.push_back(argument);
            continue;
        }
        if (argument == "--") {
            options = false;
            continue;
        }
        if (argument == "--help" || argument == "--version") {
            CommandLine answer;
            answer.action = argument == "--help" ? CommandLine::Action::Help : CommandLine::Action::Version;
            // The fresh result drops any reports, Qt options or error gathered so far; only
            // argv[0] is kept.
            answer.qtArguments = {arguments.front()};
            return answer;
        }
        // The first usage error is the one reported, but a later --help still answers.
        if (line.action == CommandLine::Action::UsageError) continue;
        // Drops one dash for the lookup only: "--platform" is found as "-platform", yet Qt
        // receives the argument as it was typed.
        const std::string_view name = argument.compare(0, 2, "--") == 0 ? std::string_view(argument).substr(1)
                                                                          : std::string_view(argument);
        if (Among(qtFlags, name) || StartsWithAny(qtOptionsWithEquals, name)) {
            line.qtArguments.push_back(argument);
        } else if (Among(qtOptionsWithValue, name)) {
            if (i + 1 == arguments.size()) {
                line.action = CommandLine::Action::UsageError;
                line.error = "option '" + argument + "' needs a value";
                continue;
            }
            line.qtArguments.push_back(argument);
            // The value is taken unexamined and skipped by the loop: in "-platform NAME a.bom",
            // NAME goes to Qt and only a.bom becomes a report.
            line.qtArguments.push_back(arguments[++i]);
        } else {
            line.action = CommandLine::Action::UsageError;
            line.error = "unknown option '" + argument + "'";
        }
    }
    // Reports are still collected after an error, so they are cleared once the walk is over.
    if (line.action == CommandLine::Action::UsageError) line.reports.clear();
    return line;
}

std::string UsageText(const std::string& settingsPath)
{
    return "Usage: kelvo [QT-OPTION]... [--] [BOMFILE]...\n"
           KELVO_PROGRAM_NAME " " KELVO_VERSION_TEXT
           ": turns BOM reports into parts lists (.csv or .txt) and workbooks (.xlsx).\n"
           "\n"
           "Opens Kelvo's window. Each BOMFILE named here is converted in turn, with the lists\n"
           "and the delimiter the window starts with (both lists, comma-separated), as if chosen\n"
           "with \"Bom File\". The lists are written beside the report.\n"
           "\n"
           "  --help      show this help and exit\n"
           "  --version   show the program's name and version and exit\n"
           "  --          end the options: every later argument is a BOMFILE\n"
           "\n"
           "Qt's own options (-platform NAME, -style NAME, -display HOST:SCREEN, -session ID,\n"
           "-reverse, ...) go to Qt.\n"
           "\n"
           "The last report read is remembered in " +
           settingsPath +
           ".\n"
           "kelvo-convert converts reports without a window.\n";
}

}  // namespace kelvo
