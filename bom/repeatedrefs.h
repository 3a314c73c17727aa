#pragma once

// A reference a report lists more than once: a slip in the schematic's report that the
// lists keep as it stands, and that the purchase list and the comparison name alike.

#include "bomline.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo {

/// A reference listed again: by which item, and which item listed it first.
struct RepeatedReference {
    std::string_view Ref;
    std::int32_t Item = 0;       ///< the item that lists it again
    std::int32_t FirstItem = 0;  ///< the item that lists it first
};

/// Every repeat of a reference among the items (each after the first, in the order of the
/// report); empty references are none. The views are of the items' texts.
std::vector<RepeatedReference> RepeatedReferences(const std::vector<Item>& items);

/// "warning: reference R3 of item 4 is listed in item 2 too".
std::string RepeatedReferenceWarning(const RepeatedReference& repeat);

}  // namespace kelvo
