#include "application.h"

#include "paths.h"

#include <QFile>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QTextDocument>

namespace kelvo {

TApplication* Application = nullptr;

namespace {

/// Wide enough for the caption "Kelvo" beside a window manager's buttons.
constexpr int minimumBoxWidth = 220;
/// Wide enough for a sentence that names files and a reason to take two or three lines.
constexpr int wordedBoxWidth = 400;

QMessageBox::Icon IconOf(TBox::Icon icon)
{
    switch (icon) {
    case TBox::Icon::Warning: return QMessageBox::Warning;
    case TBox::Icon::Error: return QMessageBox::Critical;
    case TBox::Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv), ExeName(ExecutablePath())
{
    Application = this;
}

TApplication::~TApplication() { Application = nullptr; }

void TApplication::ShowException(const std::exception& error)
{
    ShowBox({error.what(), std::string(), std::string(), TBox::Icon::Error});
}

QWidget* DialogOwner()
{
    if (QWidget* active = QApplication::activeModalWidget()) return active;
    if (QWidget* active = QApplication::activeWindow()) return active;
    return Application != nullptr ? Application->MainForm.data() : nullptr;
}

void MakeDialogOfOwner(QWidget* dialog)
{
    // Title, system menu and close box only: a window manager then offers neither minimise
    // nor maximise (Motif hints), and a box never disappears while its owner is blocked.
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint);
}

void ShowBox(const TBox& shown)
{
    QMessageBox box(IconOf(shown.icon), ToQt(Application->Title), ToQt(shown.text), QMessageBox::Ok, DialogOwner());
    MakeDialogOfOwner(&box);
    box.setTextFormat(Qt::PlainText);
    // A file name such as "<b>.BOM" must show as it is, not as markup.
    const QString more = ToQt(shown.informative);
    if (!more.isEmpty()) box.setInformativeText(Qt::mightBeRichText(more) ? "<p>" + more.toHtmlEscaped() + "</p>" : more);
    if (!shown.detail.empty()) box.setDetailedText(ToQt(shown.detail));
    // A short text would make a box too narrow for its caption; QMessageBox sizes itself
    // from its layout, so the room goes there.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        const int width = more.isEmpty() && shown.text.size() < 60 ? minimumBoxWidth : wordedBoxWidth;
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    box.exec();
}

void ShowMessageBox(const std::string& text, const std::string& detail, const std::string& informative)
{
    ShowBox({text, informative, detail, TBox::Icon::None});
}

QString ToQt(const std::string& bytes) { return QFile::decodeName(QByteArray::fromStdString(bytes)); }

std::string FromQt(const QString& text) { return QFile::encodeName(text).toStdString(); }

}  // namespace kelvo
