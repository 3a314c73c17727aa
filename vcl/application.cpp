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

void ShowBox(QMessageBox::Icon icon, const std::string& text, const std::string& detail = std::string(),
             const std::string& informative = std::string())
{
    QMessageBox box(icon, ToQt(Application->Title), ToQt(text), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    // A file name such as "<b>.BOM" must show as it is, not as markup.
    const QString more = ToQt(informative);
    if (!more.isEmpty()) box.setInformativeText(Qt::mightBeRichText(more) ? "<p>" + more.toHtmlEscaped() + "</p>" : more);
    if (!detail.empty()) box.setDetailedText(ToQt(detail));
    // A short text would make a box too narrow for its caption; QMessageBox sizes itself
    // from its layout, so the room goes there.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        grid->addItem(new QSpacerItem(minimumBoxWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    box.exec();
}

}  // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv), ExeName(ExecutablePath())
{
    Application = this;
}

TApplication::~TApplication() { Application = nullptr; }

void TApplication::ShowException(const std::exception& error) { ShowBox(QMessageBox::Critical, error.what()); }

void ShowMessageBox(const std::string& text, const std::string& detail, const std::string& informative)
{
    ShowBox(QMessageBox::NoIcon, text, detail, informative);
}

void ShowErrorBox(const std::string& text, const std::string& informative)
{
    ShowBox(QMessageBox::Critical, text, std::string(), informative);
}

QString ToQt(const std::string& bytes) { return QFile::decodeName(QByteArray::fromStdString(bytes)); }

std::string FromQt(const QString& text) { return QFile::encodeName(text).toStdString(); }

}  // namespace kelvo
