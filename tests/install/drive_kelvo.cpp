// Loaded into an installed kelvo with LD_PRELOAD, this drives one conversion run through
// the real window as a user would: "Bom File", the open dialog answered with the path in
// KELVO_DRIVE_BOM, then Quit once the status line says "Done !". Without KELVO_DRIVE_BOM
// it only waits for the run of a report named on kelvo's command line. It ends the
// program with status 3 when a message box appears and 4 when the run does not end in time.

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

namespace {

QWidget* MainWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == "TFormMain" && widget->isVisible()) return widget;
    }
    return nullptr;
}

void Drive()
{
    auto* timer = new QTimer(qApp);
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [timer, clock] {
        static bool clicked = qEnvironmentVariableIsEmpty("KELVO_DRIVE_BOM");
        static bool answered = clicked;
        if (clock->elapsed() > 30000) {
            std::fprintf(stderr, "drive_kelvo: the run did not end in time\n");
            QApplication::exit(4);
            return;
        }
        QWidget* main = MainWindow();
        if (main == nullptr) return;
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            std::fprintf(stderr, "drive_kelvo: message box: %s\n", qPrintable(box->text()));
            timer->stop();
            QApplication::exit(3);
            return;
        }
        if (!clicked) {
            clicked = true;
            QMetaObject::invokeMethod(main->findChild<QPushButton*>("BomFileBtn"), "click", Qt::QueuedConnection);
            return;
        }
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); dialog && !answered) {
            answered = true;
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromLocal8Bit(qgetenv("KELVO_DRIVE_BOM")));
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            return;
        }
        if (answered && main->findChild<QLineEdit*>("Edit1")->text() == "Done !") {
            timer->stop();
            QMetaObject::invokeMethod(main->findChild<QPushButton*>("QuitBtn"), "click", Qt::QueuedConnection);
        }
    });
    timer->start(20);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(Drive)
