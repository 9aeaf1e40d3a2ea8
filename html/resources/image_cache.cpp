/*
 * Keeps decoded pictures in a vector sorted by key, so a lookup is a binary search and an
 * insertion must go at its lower bound. Names are compared exactly, so callers pass keys that
 * KeyOf has already normalised. A running byte total follows additions, replacements and removals,
 * and HasRoom compares it with the limit. Use counts decide what may go: ageing and purging pass
 * over an entry while its count is 1 or more.
 */
#include "html/resources/image_cache.h"

#include <algorithm>

#include "html/resources/gif_image.h"

namespace vqx::html {

namespace {

// Counts four bytes for a bitmap pixel and one for a mask pixel: 100 × 50 with a mask gives 20000
// + 5000 = 25000. The width is widened first so that the product is formed in 64 bits.
int64_t BytesOf(const CachedImage& image)
{
    int64_t bytes = 0;
    if (const platform::Bitmap* b = BitmapOf(image.Image))
        bytes += int64_t{b->Width()} * b->Height() * 4;
    if (const GifImage* g = GifOf(image.Image))
        bytes += g->DecodedBytes();
    if (image.Mask)
        bytes += int64_t{image.Mask->Width()} * image.Mask->Height();
    return bytes;
}

}  // namespace

std::string ImageCacheList::KeyOf(std::string_view source)
{
    while (!source.empty() && static_cast<unsigned char>(source.front()) <= 32)
        source.remove_prefix(1);
    while (!source.empty() && static_cast<unsigned char>(source.back()) <= 32)
        source.remove_suffix(1);
    std::string key(source);
    for (char& c : key)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return key;
}

size_t ImageCacheList::LowerBound(std::string_view key) const
{
    auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                               [](const Entry& e, std::string_view k) { return std::string_view(e.name) < k; });
    return static_cast<size_t>(it - entries_.begin());
}

int ImageCacheList::Find(std::string_view key) const
{
    size_t i = LowerBound(key);
    return i < entries_.size() && entries_[i].name == key ? static_cast<int>(i) : -1;
}

Picture ImageCacheList::TakeItem(size_t index)
{
    CachedImage& item = *entries_[index].image;
    item.Age = 0;
    ++item.UseCount;
    return item.Image;
}

void ImageCacheList::Add(const std::string& name, std::unique_ptr<CachedImage> image)
{
    if (!image)
        return;
    ++image->UseCount;
    // The size is stored with the entry, so its removal subtracts exactly what was added here even
    // if the picture's own measure changes later.
    image->Bytes = BytesOf(*image);
    const int64_t bytes = image->Bytes;
    size_t i = LowerBound(name);
    if (i < entries_.size() && entries_[i].name == name) {
        bytes_ -= entries_[i].image->Bytes;
        entries_[i].image = std::move(image);
    } else {
        entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(i), Entry{name, std::move(image)});
    }
    bytes_ += bytes;
}

void ImageCacheList::Erase(size_t index)
{
    bytes_ -= entries_[index].image->Bytes;
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
}

bool ImageCacheList::HasRoom()
{
    if (bytes_ <= maxBytes_)
        return true;
    PurgeUnused();
    return bytes_ <= maxBytes_;
}

void ImageCacheList::AddUse(std::string_view name)
{
    int i = Find(name);
    if (i >= 0)
        ++entries_[static_cast<size_t>(i)].image->UseCount;
}

void ImageCacheList::ReleaseUse(std::string_view name)
{
    int i = Find(name);
    if (i >= 0)
        --entries_[static_cast<size_t>(i)].image->UseCount;
}

void ImageCacheList::SetMaxAge(int16_t n)
{
    // Runs from the end, because Erase shifts the entries behind i and those have been visited
    // already.
    for (size_t i = entries_.size(); i-- > 0;) {
        const CachedImage& item = *entries_[i].image;
        if (item.Age > n && item.UseCount < 1)
            Erase(i);
    }
    maxAge_ = n;
}

void ImageCacheList::AgeAll()
{
    for (size_t i = entries_.size(); i-- > 0;) {
        CachedImage& item = *entries_[i].image;
        // The age stops at its largest value; a wrap to a negative number would make an old entry
        // look fresh.
        if (item.Age < INT16_MAX)
            ++item.Age;
        // With a limit of 4, an unused entry survives four loads and goes at the fifth, when its
        // age becomes 5.
        if (item.Age > maxAge_ && item.UseCount < 1)
            Erase(i);
    }
}

void ImageCacheList::PurgeUnused()
{
    std::erase_if(entries_, [this](const Entry& e) {
        if (e.image->UseCount >= 1)
            return false;
        bytes_ -= e.image->Bytes;
        return true;
    });
}

}  // namespace vqx::html
