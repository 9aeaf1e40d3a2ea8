/*
 * Keeps each item in its own heap allocation behind a unique_ptr, so references to items stay
 * valid while the list grows, shifts or is moved. They end when the item is deleted or the list is
 * cleared or destroyed.
 */
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace vqx::base {

// A list that owns its items: clearing it or destroying it frees every item.
template <typename T>
class OwningList {
public:
    OwningList() = default;
    // Declared because the destructor below would otherwise suppress the moves. Copying is
    // impossible, as each item has one owner.
    OwningList(OwningList&&) noexcept = default;
    OwningList& operator=(OwningList&&) noexcept = default;
    virtual ~OwningList() = default;

    size_t Count() const { return items_.size(); }
    bool Empty() const { return items_.empty(); }

    // Unchecked: index must be below Count(). At gives null instead, and Last needs a list that
    // isn't empty.
    T& operator[](size_t index) { return *items_[index]; }
    const T& operator[](size_t index) const { return *items_[index]; }
    T* At(size_t index) const { return index < items_.size() ? items_[index].get() : nullptr; }
    T& Last() { return *items_.back(); }
    const T& Last() const { return *items_.back(); }

    // item must not be null, since the new entry is dereferenced at once.
    T& Add(std::unique_ptr<T> item)
    {
        items_.push_back(std::move(item));
        return *items_.back();
    }
    template <typename U = T, typename... Args>
    U& Emplace(Args&&... args)
    {
        // U may be a class derived from T, which then needs a virtual destructor because items are
        // freed as T. The caller gets the reference as U.
        auto item = std::make_unique<U>(std::forward<Args>(args)...);
        U& ref = *item;
        items_.push_back(std::move(item));
        return ref;
    }
    T& Insert(size_t index, std::unique_ptr<T> item)
    {
        // index may equal Count(), which appends.
        items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
        return *items_[index];
    }
    void Delete(size_t index) { items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index)); }
    // Takes an item out of the list without freeing it.
    std::unique_ptr<T> Extract(size_t index)
    {
        // Moving the pointer out first leaves a null slot, so the erase frees nothing.
        std::unique_ptr<T> item = std::move(items_[index]);
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
        return item;
    }
    void Clear() { items_.clear(); }

    // Iteration yields the unique_ptrs, not the items themselves.
    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<std::unique_ptr<T>> items_;
};

}  // namespace vqx::base
