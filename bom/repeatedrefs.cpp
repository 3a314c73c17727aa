#include "repeatedrefs.h"

#include <algorithm>
#include <functional>

namespace kelvo {

std::vector<RepeatedReference> RepeatedReferences(const std::vector<Item>& items)
{
    struct Listed {
        std::size_t hash;
        std::string_view ref;
        std::int32_t item;
        std::size_t seq;  // its place in the report
    };
    std::vector<Listed> listed;
    for (const Item& item : items) {
        for (const std::string& ref : item.Refs) {
            if (!ref.empty()) listed.push_back({std::hash<std::string_view>()(ref), ref, item.No, listed.size()});
        }
    }
    // By hash first, so that texts are compared only where they are likely the same.
    std::sort(listed.begin(), listed.end(), [](const Listed& x, const Listed& y) {
        if (x.hash != y.hash) return x.hash < y.hash;
        if (x.ref != y.ref) return x.ref < y.ref;
        return x.seq < y.seq;
    });
    std::vector<std::pair<std::size_t, RepeatedReference>> repeats;
    for (std::size_t i = 1, first = 0; i < listed.size(); ++i) {
        if (listed[i].hash != listed[first].hash || listed[i].ref != listed[first].ref) {
            first = i;
            continue;
        }
        repeats.push_back({listed[i].seq, {listed[i].ref, listed[i].item, listed[first].item}});
    }
    std::sort(repeats.begin(), repeats.end(),
              [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<RepeatedReference> inOrder;
    inOrder.reserve(repeats.size());
    for (const auto& repeat : repeats) inOrder.push_back(repeat.second);
    return inOrder;
}

std::string RepeatedReferenceWarning(const RepeatedReference& repeat)
{
    return "warning: reference " + std::string(repeat.Ref) + " of item " + std::to_string(repeat.Item) +
           " is listed in item " + std::to_string(repeat.FirstItem) + " too";
}

}  // namespace kelvo
