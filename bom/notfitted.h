#pragma once

// The words that mark a part as not fitted, as the purchase list reads them in a part's
// texts.

#include <string_view>

namespace kelvo {

/// True when the text marks a part as not fitted: it holds, as a whole word (case ignored;
/// words are cut at blanks, commas, semicolons, slashes and brackets, a hyphen or an
/// underscore joins), DNP, DNF, DNI, DNM, NOFIT, NOPOP, NOSTUFF, NOLOAD, or the words "do
/// not fit", "do not place", "do not populate", "not fitted", "not mounted", "no mount",
/// "no stuff", "no load" with blanks between them, or NF or NM in capitals (so "100 nF"
/// is fitted).
bool MarksNotFitted(std::string_view text);

}  // namespace kelvo
