#include "repeatedrefs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvo {
namespace {

Item ItemOf(std::int32_t no, std::vector<std::string> refs)
{
    Item item;
    item.No = no;
    item.Refs = std::move(refs);
    return item;
}

// Each later listing is named with its item and the item that listed it first, in the
// order of the report; a reference listed once, or an empty one, is none.
TEST(RepeatedReferences, EachRepeatInReportOrderWithTheFirstItem)
{
    const struct {
        const char* what;
        std::vector<Item> items;
        std::vector<std::string> warnings;
    } cases[] = {
        {"none", {ItemOf(1, {"R1", "R2"}), ItemOf(2, {"R10", "r1"})}, {}},
        {"empty references", {ItemOf(1, {"", "R1"}), ItemOf(2, {""})}, {}},
        {"within one item", {ItemOf(1, {"R1", "R1"})}, {"warning: reference R1 of item 1 is listed in item 1 too"}},
        {"three times, and another after",
         {ItemOf(1, {"C1"}), ItemOf(2, {"R5", "C1"}), ItemOf(3, {"R5"}), ItemOf(4, {"C1"})},
         {"warning: reference C1 of item 2 is listed in item 1 too",
          "warning: reference R5 of item 3 is listed in item 2 too",
          "warning: reference C1 of item 4 is listed in item 1 too"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> warnings;
        for (const RepeatedReference& repeat : RepeatedReferences(c.items)) warnings.push_back(RepeatedReferenceWarning(repeat));
        EXPECT_EQ(warnings, c.warnings) << c.what;
    }
}

}  // namespace
}  // namespace kelvo
