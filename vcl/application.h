#pragma once

#include <QApplication>

#include <exception>
#include <string>

namespace kelvo {

/// The application object: one per program, reachable through Application. Any exception
/// that escapes an event handler is shown in a modal error box and the loop goes on.
class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    /// The caption of every message box ("Kelvo").
    std::string Title;
    /// The executable's full path. Tests point it into a folder of their own, since the
    /// settings file lives beside it.
    std::string ExeName;

    /// Shows the exception's message in a modal error box captioned with Title.
    void ShowException(const std::exception& error);

    bool notify(QObject* receiver, QEvent* event) override;
};

extern TApplication* Application;

/// A modal box with the text and one OK button, captioned with the application's title.
/// A detail (which file, and the system's reason) goes behind the box's "Show Details...".
void ShowMessageBox(const std::string& text, const std::string& detail = std::string());

/// Runs an event handler; an exception it lets out goes to Application->ShowException, so
/// that none crosses Qt's event loop.
template <typename Handler>
void Guarded(Handler&& handler)
{
    try {
        handler();
    } catch (const std::exception& error) {
        Application->ShowException(error);
    }
}

/// Bytes of a path in the core, text in Qt: the local file-name encoding in between.
QString ToQt(const std::string& bytes);
std::string FromQt(const QString& text);

}  // namespace kelvo
