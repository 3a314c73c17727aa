#include "KelvoMain.h"
#include "Version.h"
#include "application.h"

#include <memory>

int main(int argc, char** argv)
{
    kelvo::TApplication application(argc, argv);
    try {
        application.Title = "Kelvo";
        application.setApplicationName("Kelvo");
        application.setWindowIcon(kelvo::KelvoIcon());
        auto* formMain = new kelvo::TFormMain;  // the first form: closing it ends the program
        formMain->setAttribute(Qt::WA_DeleteOnClose);
        const auto formVersion = std::make_unique<kelvo::TFormVersion>();
        formMain->show();
        application.exec();
    } catch (const std::exception& error) {
        application.ShowException(error);
    }
    return 0;
}
