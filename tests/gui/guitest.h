#pragma once

#include "application.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <ostream>
#include <functional>
#include <vector>

/// Failures show a QString as its text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace kelvo::test {

/// Answers the modal windows that an action opens, one step per window, in order: each
/// step gets the window that has become the active modal widget. Steps left over, or
/// modal windows that no step expected, fail the test. A modal window open before the
/// script (a modal dialog the action is taken in) is none of them.
class ModalScript {
public:
    using Step = std::function<void(QWidget* modal)>;

    ModalScript(std::initializer_list<Step> steps) : ModalScript(std::vector<Step>(steps)) {}
    explicit ModalScript(const std::vector<Step>& steps)
        : steps_(steps.begin(), steps.end()), before_(QApplication::activeModalWidget())
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start(10);
    }
    ~ModalScript()
    {
        EXPECT_TRUE(steps_.empty()) << steps_.size() << " modal window(s) never appeared";
    }

private:
    void Poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal == last_ || modal == before_ || !modal->isVisible()) return;
        last_ = modal;
        if (steps_.empty()) {
            ADD_FAILURE() << "unexpected modal window: " << modal->windowTitle().toStdString();
            modal->close();
            return;
        }
        const Step step = steps_.front();
        steps_.pop_front();
        step(modal);
    }

    std::deque<Step> steps_;
    QPointer<QWidget> before_;
    QPointer<QWidget> last_;
    QTimer timer_;
};

/// Processes events until the condition holds or the time is up; whether it holds.
inline bool WaitFor(const std::function<bool()>& condition, int milliseconds = 2000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < milliseconds) QTest::qWait(10);
    return condition();
}

/// A step that expects a message box captioned "Kelvo" with this text (and detailed and
/// informative text) and closes it with its OK button. check, if given, looks at the
/// application while the box is up.
inline ModalScript::Step MessageBox(const QString& text, QMessageBox::Icon icon = QMessageBox::NoIcon,
                                    std::function<void()> check = nullptr, const QString& detail = {},
                                    const QString& informative = {})
{
    return [=](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (box == nullptr) {
            ADD_FAILURE() << "expected the message box \"" << text.toStdString() << "\", got "
                          << modal->metaObject()->className() << " " << modal->windowTitle().toStdString();
            modal->close();
            return;
        }
        EXPECT_EQ(box->windowTitle(), "Kelvo");
        EXPECT_GE(box->width(), 220) << "too narrow for its caption";
        EXPECT_EQ(box->text(), text);
        EXPECT_EQ(box->detailedText(), detail);
        EXPECT_EQ(box->informativeText(), informative);
        EXPECT_EQ(box->icon(), icon);
        EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);  // besides "Show Details..." for a detail
        if (check) check();
        box->button(QMessageBox::Ok)->click();
    };
}

/// A step that answers the file dialog of this title with a path typed into its file name
/// box; check, if given, looks at the dialog first.
inline ModalScript::Step TypeFile(const QString& title, const std::string& path,
                                  std::function<void(QFileDialog*)> check = nullptr)
{
    return [=](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr) << modal->metaObject()->className();
        EXPECT_EQ(dialog->windowTitle(), title);
        if (check) check(dialog);
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText(ToQt(path));
        QTest::keyClick(name, Qt::Key_Return);
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the dialog did not take " << path;
            dialog->reject();
        }
    };
}

}  // namespace kelvo::test
