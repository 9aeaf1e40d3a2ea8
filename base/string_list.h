#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/short_text.h"

namespace vqx::base {

// A list of texts, each with an object of type Object beside it (a member record, a folder's use count,
// nothing at all). Lookups by text compare exactly or with ASCII case folding, and answer the first
// entry in list order.
template <typename Object = std::nullptr_t>
class StringList {
public:
    struct Entry {
        std::string text;
        Object object{};
    };

    size_t Count() const { return entries_.size(); }
    bool Empty() const { return entries_.empty(); }
    const std::string& operator[](size_t index) const { return entries_[index].text; }
    std::string& operator[](size_t index) { return entries_[index].text; }
    const Object& ObjectAt(size_t index) const { return entries_[index].object; }
    Object& ObjectAt(size_t index) { return entries_[index].object; }

    size_t Add(std::string text, Object object = {})
    {
        entries_.push_back({std::move(text), std::move(object)});
        return entries_.size() - 1;
    }
    void Insert(size_t index, std::string text, Object object = {})
    {
        entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(index), {std::move(text), std::move(object)});
    }
    void Delete(size_t index) { entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index)); }
    void Clear() { entries_.clear(); }

    static constexpr size_t npos = static_cast<size_t>(-1);

    size_t IndexOf(std::string_view text) const
    {
        for (size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].text == text)
                return i;
        return npos;
    }
    size_t IndexOfText(std::string_view text) const  // ASCII case folding
    {
        for (size_t i = 0; i < entries_.size(); ++i)
            if (SameTextAscii(entries_[i].text, text))
                return i;
        return npos;
    }

    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    std::vector<Entry> entries_;
};

}  // namespace vqx::base
