#include "KelvoMain.h"
#include "Version.h"
#include "application.h"
#include "commandline.h"
#include "kelvoversion.h"
#include "paths.h"
#include "settings.h"
#include "signals.h"

#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

/// Prints the text on stdout; 0 when all of it got there, else 1 (`kelvo --help >/dev/full`).
int Print(const std::string& text)
{
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    return std::fflush(stdout) == 0 && written ? 0 : 1;
}

/// Qt's messages while it opens its platform: held back, since a platform that cannot be
/// opened ends in a fatal message (and an abort) whose words mean nothing to a user of
/// Kelvo. They reach Qt's own handler once the platform is open.
struct StartMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};
std::vector<StartMessage> startMessages;
QtMessageHandler qtMessageHandler = nullptr;
std::string noDisplay;  // the sentence for a platform that cannot be opened

void HoldStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg) {
        std::fputs(noDisplay.c_str(), stderr);
        std::_Exit(1);
    }
    startMessages.push_back({type, context.category, text});
}

/// "kelvo: cannot open a display: use kelvo-convert on the command line", naming the
/// platform asked for, or the display, where there is one.
std::string NoDisplaySentence(const std::vector<std::string>& qtArguments)
{
    std::string platform;
    for (std::size_t i = 1; i + 1 < qtArguments.size(); ++i) {
        if (qtArguments[i] == "-platform" || qtArguments[i] == "--platform") platform = qtArguments[i + 1];
    }
    if (platform.empty() && std::getenv("QT_QPA_PLATFORM") != nullptr) platform = std::getenv("QT_QPA_PLATFORM");
    std::string which;
    if (!platform.empty()) {
        which = " (Qt platform \"" + platform + "\")";
    } else if (const char* display = std::getenv("DISPLAY"); display != nullptr && *display != '\0') {
        which = std::string(" (DISPLAY=") + display + ")";
    }
    return "kelvo: cannot open a display" + which + ": use kelvo-convert on the command line\n";
}

}  // namespace

int main(int argc, char** argv)
{
    // The command line is sorted before Qt sees it: --help and --version need no display,
    // and a report's name never reaches Qt, which would take "-reverse" as its own.
    const kelvo::CommandLine line = kelvo::ParseCommandLine(std::vector<std::string>(argv, argv + argc));
    switch (line.action) {
    case kelvo::CommandLine::Action::Help:
        return Print(kelvo::UsageText(kelvo::SettingsPath(kelvo::ExecutablePath())));
    case kelvo::CommandLine::Action::Version:
        return Print(KELVO_PROGRAM_NAME " " KELVO_VERSION_TEXT "\n");
    case kelvo::CommandLine::Action::UsageError:
        std::fprintf(stderr, "kelvo: %s\nTry 'kelvo --help' for more information.\n", line.error.c_str());
        return 2;
    case kelvo::CommandLine::Action::Run:
        break;
    }
    std::vector<std::string> qtArguments = line.qtArguments;
    std::vector<char*> qtArgv;
    for (std::string& argument : qtArguments) qtArgv.push_back(argument.data());
    qtArgv.push_back(nullptr);
    int qtArgc = static_cast<int>(qtArguments.size());

    kelvo::InstallSignalHandling();  // no temporary file outlives a signal; SIGXFSZ is a write error
    noDisplay = NoDisplaySentence(qtArguments);
    qtMessageHandler = qInstallMessageHandler(HoldStartMessage);
    kelvo::TApplication application(qtArgc, qtArgv.data());
    qInstallMessageHandler(qtMessageHandler);
    for (const StartMessage& message : startMessages) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        if (qtMessageHandler != nullptr) qtMessageHandler(message.type, context, message.text);
    }
    startMessages.clear();
    try {
        application.Title = "Kelvo";
        application.setApplicationName("Kelvo");
        application.setWindowIcon(kelvo::KelvoIcon());
        // Qt's file dialog keeps its history in the settings of the user scope, by default
        // the file all Qt programs share (~/.config/QtProject.conf). Qt has no switch to
        // turn that off, so Kelvo's dialog keeps it in Kelvo's own folder instead.
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config + "/kelvo");

        // The reports named on the command line (the file manager's "Open With").
        const std::vector<std::string> reports = line.reports;

        auto* formMain = new kelvo::TFormMain;  // the first form: closing it ends the program
        formMain->setAttribute(Qt::WA_DeleteOnClose);
        new kelvo::TFormVersion(formMain);  // a dialog of the main window, gone with it
        formMain->show();
        QTimer::singleShot(0, formMain, [formMain, reports] { formMain->ConvertFiles(reports); });
        application.exec();
    } catch (const std::exception& error) {
        application.ShowException(error);
    }
    return 0;
}
