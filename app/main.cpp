#include "KelvoMain.h"
#include "Version.h"
#include "application.h"
#include "signals.h"

#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    kelvo::InstallSignalHandling();  // no temporary file outlives a signal; SIGXFSZ is a write error
    kelvo::TApplication application(argc, argv);
    try {
        application.Title = "Kelvo";
        application.setApplicationName("Kelvo");
        application.setWindowIcon(kelvo::KelvoIcon());
        // Qt's file dialog keeps its history in the settings of the user scope, by default
        // the file all Qt programs share (~/.config/QtProject.conf). Qt has no switch to
        // turn that off, so Kelvo's dialog keeps it in Kelvo's own folder instead.
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config + "/kelvo");

        // The reports named on the command line (the file manager's "Open With"), after
        // Qt has taken its own options out of argv.
        const std::vector<std::string> reports(argv + 1, argv + argc);

        auto* formMain = new kelvo::TFormMain;  // the first form: closing it ends the program
        formMain->setAttribute(Qt::WA_DeleteOnClose);
        const auto formVersion = std::make_unique<kelvo::TFormVersion>();
        formMain->show();
        QTimer::singleShot(0, formMain, [formMain, reports] { formMain->ConvertFiles(reports); });
        application.exec();
    } catch (const std::exception& error) {
        application.ShowException(error);
    }
    return 0;
}
