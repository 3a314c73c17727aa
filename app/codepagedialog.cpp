/*
 * Offers a choice of code page for reports that are not UTF-8 text. The constructor fills a combo
 * box from a fixed table, with a readable label for the user and the bare code page name as each
 * entry's data. Encoding() hands that name back; applying it is left to the caller.
 */
#include "codepagedialog.h"

#include "application.h"
#include "boxes.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace kelvo {

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. Its order is the order of the list.
const std::vector<std::pair<std::string, std::string>>& WindowsCodePages()
{
    static const std::vector<std::pair<std::string, std::string>> pages{
        {"CP1252", "Western European"}, {"CP1250", "Central European"}, {"CP1251", "Cyrillic"},
        {"CP1253", "Greek"},            {"CP1254", "Turkish"},          {"CP1255", "Hebrew"},
        {"CP1256", "Arabic"},           {"CP1257", "Baltic"},           {"CP1258", "Vietnamese"},
        {"CP874", "Thai"},              {"CP932", "Japanese"},          {"CP936", "Chinese, simplified"},
        {"CP949", "Korean"},            {"CP950", "Chinese, traditional"},
    };
    return pages;
}

TFormCodePage::TFormCodePage(QWidget* owner, const std::string& encoding, const std::string& ofTheLanguage)
    : QDialog(owner)
{
    MakeDialogOfOwner(this);
    setWindowTitle("Code Page");
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* label = new QLabel("Read reports that are not UTF-8 text as:", this);
    CodePageList = new QComboBox(this);
    label->setBuddy(CodePageList);
    for (const auto& [page, languages] : WindowsCodePages()) {
        QString text = ToQt(CodePageName(page) + " (" + languages + ")");
        // Only an exact match of the names gets the mark; otherwise no entry carries it.
        if (page == ofTheLanguage) text += " - the code page of your language";
        CodePageList->addItem(text, ToQt(page));
    }
    // A code page named through the locale that is not among them still shows.
    if (CodePageList->findData(ToQt(encoding)) < 0) CodePageList->addItem(ToQt(CodePageName(encoding)), ToQt(encoding));
    // The search cannot fail here: an encoding outside the table was just appended as the last
    // entry, without languages.
    CodePageList->setCurrentIndex(CodePageList->findData(ToQt(encoding)));
    auto* note = new QLabel("The choice lasts until Kelvo is closed. The lists always hold the report's bytes\n"
                            "unchanged; only the workbook's texts are read in the code page.",
                            this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(label);
    layout->addWidget(CodePageList);
    layout->addWidget(note);
    layout->addWidget(buttons);
}

// Reads the entry's data, not its label. It gives the current choice even after Cancel, so the
// dialog's result must be checked first.
std::string TFormCodePage::Encoding() const { return FromQt(CodePageList->currentData().toString()); }

}  // namespace kelvo
