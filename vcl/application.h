#pragma once

#include <QApplication>
#include <QPointer>

#include <exception>
#include <string>

namespace kelvo {

/// The application object: one per program, reachable through Application.
class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    /// The caption of every message box ("Kelvo").
    std::string Title;
    /// The executable's full path. Tests point it into a folder of their own, since the
    /// settings file lives beside it.
    std::string ExeName;

    /// The program's main window, over which other forms are centred.
    QPointer<QWidget> MainForm;

    /// Shows the exception's message in a modal error box captioned with Title.
    void ShowException(const std::exception& error);
};

extern TApplication* Application;

/// What a message box says: its first text (a result text such as "File Error..."), the
/// plain words below it that name the file and the reason, and the details behind its
/// "Show Details..." (full paths). Failures carry the error icon, warnings the warning icon.
struct TBox {
    enum class Icon { None, Warning, Error };
    std::string text;
    std::string informative;
    std::string detail;
    Icon icon = Icon::None;
};

/// Shows the box modally with one OK button, captioned with the application's title, as
/// a dialog of the main form (transient for it: no minimise or maximise button), so that
/// it can never hide behind the window it blocks. A text or informative text of many lines
/// shows its first ones and a line that counts the rest, the whole of it first behind
/// "Show Details...": no box is taller than the screen, whatever it lists.
void ShowBox(const TBox& box);

/// A modal box with the text and one OK button, captioned with the application's title.
/// A detail (which file, and the system's reason) goes behind the box's "Show Details...";
/// an informative text (which report) stands below the text.
void ShowMessageBox(const std::string& text, const std::string& detail = std::string(),
                    const std::string& informative = std::string());

/// The window a new dialog belongs to: the modal one in front, else the active window,
/// else the main form.
QWidget* DialogOwner();
/// Makes the widget a dialog of its owner with a title, the system menu and a close box only.
void MakeDialogOfOwner(QWidget* dialog);

/// Runs an event handler; an exception it lets out goes to Application->ShowException and
/// the event loop goes on. Every handler runs through it, since an exception must not
/// unwind through Qt's signal delivery (undefined behaviour there); catching it in
/// QApplication::notify would be too late.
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
