#include "KelvoMain.h"
#include "application.h"

int main(int argc, char** argv)
{
    try {
        kelvo::TApplication application(argc, argv);
        application.Title = "Kelvo";
        application.setApplicationName("Kelvo");
        auto* formMain = new kelvo::TFormMain;
        formMain->setAttribute(Qt::WA_DeleteOnClose);
        formMain->show();
        application.exec();
    } catch (const std::exception& error) {
        if (kelvo::Application != nullptr) kelvo::Application->ShowException(error);
    }
    return 0;
}
