#include "application.h"

#include "message.h"
#include "paths.h"

#include <QFile>
#include <QMessageBox>

namespace kelvo {

TApplication* Application = nullptr;

namespace {

void ShowBox(QMessageBox::Icon icon, const std::string& text, const std::string& detail = std::string())
{
    QMessageBox box(icon, ToQt(Application->Title), ToQt(text), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    if (!detail.empty()) box.setDetailedText(ToQt(detail));
    box.exec();
}

}  // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv), ExeName(ExecutablePath())
{
    Application = this;
    // The reader's overflow notice appears as a box like every other message.
    SetMessageSink([](const std::string& text) { ShowMessageBox(text); });
}

TApplication::~TApplication()
{
    SetMessageSink(nullptr);
    Application = nullptr;
}

void TApplication::ShowException(const std::exception& error) { ShowBox(QMessageBox::Critical, error.what()); }

void ShowMessageBox(const std::string& text, const std::string& detail)
{
    ShowBox(QMessageBox::NoIcon, text, detail);
}

QString ToQt(const std::string& bytes) { return QFile::decodeName(QByteArray::fromStdString(bytes)); }

std::string FromQt(const QString& text) { return QFile::encodeName(text).toStdString(); }

}  // namespace kelvo
