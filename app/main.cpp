#include "KelvoMain.h"
#include "Version.h"
#include "application.h"

#include <memory>

int main(int argc, char** argv)
{
    try {
        kelvo::TApplication application(argc, argv);
        application.Title = "Kelvo";
        application.setApplicationName("Kelvo");
        application.setWindowIcon(kelvo::KelvoIcon());
        auto* formMain = new kelvo::TFormMain;
        formMain->setAttribute(Qt::WA_DeleteOnClose);
        const auto formVersion = std::make_unique<kelvo::TFormVersion>();
        formMain->show();
        application.exec();
    } catch (const std::exception& error) {
        if (kelvo::Application != nullptr) kelvo::Application->ShowException(error);
    }
    return 0;
}
