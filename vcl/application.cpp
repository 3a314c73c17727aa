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

/// How much of a text shows in the box itself: a box of a thousand warnings would run past
/// the screen, hide its OK button and take seconds to lay out. The budgets hold the first
/// text and the words below it within a screen's height even where every line wraps.
struct ShownPart {
    int lines;
    int characters;
};
constexpr ShownPart shownText{12, 1000};
constexpr ShownPart shownInformative{6, 500};

/// The text as the box shows it: itself if it is within the budget, else its first lines
/// and a line that counts the rest (a line longer than the budget is cut, "..." at the
/// cut); cut says which, and the whole text then goes behind "Show Details...".
QString Shown(const QString& text, ShownPart part, bool& cut)
{
    const QStringList lines = text.split('\n');
    cut = lines.size() > part.lines || text.size() > part.characters;
    if (!cut) return text;
    QString shown;
    qsizetype taken = 0;
    // One line is kept for the count.
    while (taken < lines.size() && taken < part.lines - 1) {
        const QString& line = lines[taken];
        const qsizetype room = part.characters - shown.size() - (taken > 0 ? 1 : 0);
        if (line.size() <= room) {
            shown += (taken > 0 ? "\n" : "") + line;
            ++taken;
            continue;
        }
        if (taken == 0) {
            // Not inside a pair of surrogates: the cut must leave whole characters.
            qsizetype end = room - 3;
            if (end > 0 && line[end].isLowSurrogate()) --end;
            shown = line.left(end) + "...";
            taken = 1;
        }
        break;
    }
    const qsizetype rest = lines.size() - taken;
    if (rest > 0) {
        shown += "\n... and " + QString::number(rest) + (rest == 1 ? " more line" : " more lines") +
                 ", all under Show Details...";
    }
    return shown;
}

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
    // No box is taller than the screen: a text of many lines shows its first ones, and the
    // whole of it goes first behind "Show Details...", whose text view holds any length.
    bool textCut = false;
    bool moreCut = false;
    const QString fullText = ToQt(shown.text);
    const QString fullMore = ToQt(shown.informative);
    const QString text = Shown(fullText, shownText, textCut);
    const QString more = Shown(fullMore, shownInformative, moreCut);
    QStringList details;
    if (textCut) details << fullText;
    if (moreCut) details << fullMore;
    if (!shown.detail.empty()) details << ToQt(shown.detail);

    QMessageBox box(IconOf(shown.icon), ToQt(Application->Title), text, QMessageBox::Ok, DialogOwner());
    MakeDialogOfOwner(&box);
    box.setTextFormat(Qt::PlainText);
    // A file name such as "<b>.BOM" must show as it is, not as markup.
    if (!more.isEmpty()) box.setInformativeText(Qt::mightBeRichText(more) ? "<p>" + more.toHtmlEscaped() + "</p>" : more);
    if (!details.isEmpty()) box.setDetailedText(details.join("\n\n"));
    // A short text would make a box too narrow for its caption; QMessageBox sizes itself
    // from its layout, so the room goes there.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        const int width = more.isEmpty() && !textCut && shown.text.size() < 60 ? minimumBoxWidth : wordedBoxWidth;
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
