#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/bitmap.h"

namespace vqx::html {

class GifImage;

// How an image's mask was made.
enum class Transparency : uint8_t {
    trNone = 0,
    trLowerLeft = 1,  // the colour of the lower-left pixel (the TRANSP attribute)
    trGif = 2,        // the GIF89a transparent colour, or a colour handed over with a bitmap
    trPng = 3,        // palette entry 0 of a palette PNG whose tRNS makes it transparent
};

// A decoded picture: nothing, a still bitmap or an animated GIF. Bitmaps are shared read-only by the
// cache and every image that shows them.
using Picture = std::variant<std::monostate, std::shared_ptr<const platform::Bitmap>, std::shared_ptr<GifImage>>;
using SharedMask = std::shared_ptr<const platform::Mask>;

inline bool IsEmpty(const Picture& p) { return std::holds_alternative<std::monostate>(p); }
inline const platform::Bitmap* BitmapOf(const Picture& p)
{
    auto* b = std::get_if<std::shared_ptr<const platform::Bitmap>>(&p);
    return b ? b->get() : nullptr;
}
inline GifImage* GifOf(const Picture& p)
{
    auto* g = std::get_if<std::shared_ptr<GifImage>>(&p);
    return g ? g->get() : nullptr;
}

// One entry of the image cache.
struct CachedImage {
    int16_t Age = 0;       // document loads since the entry was last taken
    int16_t UseCount = 0;  // image objects holding it
    Transparency Transparent = Transparency::trNone;
    Picture Image;
    SharedMask Mask;
    int64_t Bytes = 0;  // the memory the decoded picture takes, counted when the entry is added
};

// The decoded pictures of every document the program shows, by key. An entry that some image object
// uses is never dropped; unused entries go after MaxAge document loads that did not take them.
//
// A few bytes of a file can claim a picture of hundreds of megabytes, so the pictures in the cache
// together have a limit: once they pass it, no further picture is decoded until some are given back.
class ImageCacheList {
public:
    static constexpr int16_t kDefaultMaxAge = 4;
    static constexpr int64_t kDefaultMaxBytes = int64_t{1} << 29;

    // The key of a source: ASCII letters upper-cased, characters of code 32 or below trimmed off both ends.
    static std::string KeyOf(std::string_view source);

    size_t Count() const { return entries_.size(); }
    const std::string& NameAt(size_t index) const { return entries_[index].name; }
    CachedImage& ItemAt(size_t index) { return *entries_[index].image; }
    // The index of key, or -1.
    int Find(std::string_view key) const;

    // The entry's picture, taken by one more user; its age starts again.
    Picture TakeItem(size_t index);
    // Adds the entry under name (already a key) with one more use. An existing entry of that name is replaced.
    void Add(const std::string& name, std::unique_ptr<CachedImage> image);
    void AddUse(std::string_view name);
    void ReleaseUse(std::string_view name);

    int16_t MaxAge() const { return maxAge_; }
    // Drops unused entries older than n, then keeps n as the age limit.
    void SetMaxAge(int16_t n);
    // One more document load: every entry ages, unused ones past the limit go.
    void AgeAll();
    void PurgeUnused();
    void Clear()
    {
        entries_.clear();
        bytes_ = 0;
    }

    // The memory the pictures of the entries take.
    int64_t Bytes() const { return bytes_; }
    int64_t MaxBytes() const { return maxBytes_; }
    void SetMaxBytes(int64_t n) { maxBytes_ = n; }
    // Whether another picture may be decoded: while the entries are within the limit, or once the
    // unused ones are dropped. The picture decoded may pass the limit; the next one then waits.
    bool HasRoom();

private:
    struct Entry {
        std::string name;
        std::unique_ptr<CachedImage> image;
    };
    // Index of the first entry not less than key.
    size_t LowerBound(std::string_view key) const;

    // Drops entry index, and its bytes from the count.
    void Erase(size_t index);

    std::vector<Entry> entries_;
    int16_t maxAge_ = kDefaultMaxAge;
    int64_t bytes_ = 0;
    int64_t maxBytes_ = kDefaultMaxBytes;
};

}  // namespace vqx::html
