// The starts the window is measured against: a bare Qt Widgets window, shown; and, built
// with BARE_MAIN_WINDOW, a main window of what Qt alone costs a form like Kelvo's: a menu
// bar (Qt's style loads its image readers for the bar's extension icon), a label and a
// button (the font database).
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
#ifdef BARE_MAIN_WINDOW
    QMainWindow window;
    window.menuBar()->addMenu("&File")->addAction("E&xit", &app, &QApplication::quit);
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->addWidget(new QLabel("A label"));
    layout->addWidget(new QPushButton("A button"));
    window.setCentralWidget(central);
#else
    QWidget window;
#endif
    window.resize(640, 480);
    window.show();
    return app.exec();
}
