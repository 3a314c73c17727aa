#include "repeatedrefs.h"

#include <functional>

namespace kelvo {

std::vector<RepeatedReference> RepeatedReferences(const std::vector<Item>& items)
{
    std::size_t count = 0;
    for (const Item& item : items) count += item.Refs.size();
    // Each reference's first item, in a table of open addressing at most half full: one
    // look-up a reference, the repeats found in the order of the report.
    std::size_t capacity = 16;
    while (capacity < 2 * count) capacity *= 2;
    struct First {
        const std::string* ref = nullptr;
        std::int32_t item = 0;
    };
    std::vector<First> firsts(capacity);
    std::vector<RepeatedReference> repeats;
    for (const Item& item : items) {
        for (const std::string& ref : item.Refs) {
            if (ref.empty()) continue;
            std::size_t at = std::hash<std::string_view>()(ref) & (capacity - 1);
            while (firsts[at].ref != nullptr && *firsts[at].ref != ref) at = (at + 1) & (capacity - 1);
            if (firsts[at].ref == nullptr) {
                firsts[at] = {&ref, item.No};
            } else {
                repeats.push_back({ref, item.No, firsts[at].item});
            }
        }
    }
    return repeats;
}

std::string RepeatedReferenceWarning(const RepeatedReference& repeat)
{
    return "warning: reference " + std::string(repeat.Ref) + " of item " + std::to_string(repeat.Item) +
           " is listed in item " + std::to_string(repeat.FirstItem) + " too";
}

}  // namespace kelvo
