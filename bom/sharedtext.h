#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

namespace kelvo {

/// An immutable value whose copies share one buffer. Every row of an item holds the item's
/// part text and extra fields, so a report of 9,999 references on one line with a long
/// part text would otherwise hold 9,999 copies of it.
template <typename T>
class Shared {
public:
    Shared() = default;
    template <typename U, typename = std::enable_if_t<!std::is_same_v<std::decay_t<U>, Shared> &&
                                                      std::is_constructible_v<T, U&&>>>
    Shared(U&& value) : value_(std::make_shared<const T>(std::forward<U>(value)))
    {
    }

    const T& get() const { return value_ ? *value_ : empty_; }
    operator const T&() const { return get(); }

    friend bool operator==(const Shared& a, const Shared& b) { return a.value_ == b.value_ || a.get() == b.get(); }
    friend bool operator!=(const Shared& a, const Shared& b) { return !(a == b); }

private:
    static inline const T empty_{};
    std::shared_ptr<const T> value_;
};

using SharedText = Shared<std::string>;
using SharedFields = Shared<std::vector<std::string>>;

inline std::ostream& operator<<(std::ostream& out, const SharedText& text) { return out << text.get(); }

}  // namespace kelvo
