#pragma once

#include <QDialog>

#include <string>
#include <utility>
#include <vector>

class QComboBox;

namespace kelvo {

/// The code pages the window offers for reports that are not UTF-8 text: the Windows
/// ANSI code pages, as iconv names them, each with its languages.
const std::vector<std::pair<std::string, std::string>>& WindowsCodePages();

/// File / Code Page...: which code page reports that are not UTF-8 text are read in, for
/// this session only (nothing is stored). A dialog of the main window.
class TFormCodePage : public QDialog {
public:
    /// encoding: the code page now in use; ofTheLanguage: the one of the user's language.
    TFormCodePage(QWidget* owner, const std::string& encoding, const std::string& ofTheLanguage);

    /// The code page chosen in the list.
    std::string Encoding() const;

    QComboBox* CodePageList = nullptr;
};

}  // namespace kelvo
