/*
 * Holds a table of 256 advances per font key in memory and carries it between runs in one
 * checksummed binary file. The constructor loads the file, Find and Keep then work on the map
 * alone, and Save writes the map out when Keep changed something. Read accepts just the layout
 * Save produces, so the two must be altered together.
 */
#include "platform/qt/font_advance_cache.h"

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "base/cache_file.h"
#include "base/fnv.h"
#include "platform/user_folders.h"

namespace vqx::platform::qt {

namespace {

// "VQXFADV" and the format's version. Then: entry count (32 bits), per entry the key's length (16
// bits), the key and 256 advances (32 bits each), and last a 64-bit FNV-1a hash of all that precedes
// it. Numbers are little-endian.
constexpr char kMagic[8] = {'V', 'Q', 'X', 'F', 'A', 'D', 'V', '1'};
constexpr size_t kAdvancesBytes = 256 * 4;

void PutLe(std::vector<uint8_t>& out, uint64_t value, unsigned bytes)
{
    // Lowest byte first: 0x0102 in two bytes goes out as 02 01. Bytes above the width are dropped,
    // so the value must fit.
    for (unsigned i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint64_t GetLe(const uint8_t* at, unsigned bytes)
{
    uint64_t value = 0;
    for (unsigned i = 0; i < bytes; ++i)
        value |= uint64_t{at[i]} << (8 * i);
    return value;
}

}  // namespace

FontAdvanceCache::FontAdvanceCache(std::filesystem::path file) : file_(std::move(file))
{
    if (!file_.empty())
        Read();
}

std::filesystem::path FontAdvanceCache::DefaultFile()
{
    const std::filesystem::path folder = CacheFolder();
    return folder.empty() ? folder : folder / "font-advances";
}

void FontAdvanceCache::Read()
{
    // A file larger than the most entries could make is not ours to read whole.
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(file_, error);
    // The bound is the header, kMaxEntries entries with the longest key, and the 8-byte hash. A
    // missing file ends here too, since file_size sets error.
    if (error || size > sizeof kMagic + 4 + kMaxEntries * (2 + kMaxKey + kAdvancesBytes) + 8)
        return;
    std::ifstream in(file_, std::ios::binary);
    if (!in)
        return;
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Nothing is taken from a file that is not whole and ours.
    if (bytes.size() < sizeof kMagic + 4 + 8 || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return;
    const size_t body = bytes.size() - 8;
    if (base::Fnv::Of(bytes.data(), body) != GetLe(bytes.data() + body, 8))
        return;
    const uint64_t count = GetLe(bytes.data() + sizeof kMagic, 4);
    if (count > kMaxEntries)
        return;
    std::unordered_map<std::string, Advances> entries;
    size_t at = sizeof kMagic + 4;
    for (uint64_t i = 0; i < count; ++i) {
        // at starts at 12, the smallest body the size check lets through, and each advance of it
        // is checked first, so body - at cannot wrap.
        if (body - at < 2)
            return;
        const auto keyLength = static_cast<size_t>(GetLe(bytes.data() + at, 2));
        at += 2;
        if (keyLength > kMaxKey || body - at < keyLength + kAdvancesBytes)
            return;
        std::string key(reinterpret_cast<const char*>(bytes.data() + at), keyLength);
        at += keyLength;
        Advances advances;
        for (int32_t& advance : advances) {
            // An advance of -1 is stored as 0xFFFFFFFF and comes back as -1 through these casts.
            advance = static_cast<int32_t>(static_cast<uint32_t>(GetLe(bytes.data() + at, 4)));
            at += 4;
        }
        entries.emplace(std::move(key), advances);
    }
    if (at != body)
        return;
    // Entries are gathered aside and moved in last, so an early return leaves entries_ empty.
    entries_ = std::move(entries);
}

std::optional<FontAdvanceCache::Advances> FontAdvanceCache::Find(const std::string& key) const
{
    auto found = entries_.find(key);
    if (found == entries_.end())
        return std::nullopt;
    return found->second;
}

void FontAdvanceCache::Keep(const std::string& key, const Advances& advances)
{
    // A longer key in the file would make Read reject all of it, not just that entry.
    if (file_.empty() || key.size() > kMaxKey)
        return;
    auto found = entries_.find(key);
    if (found != entries_.end()) {
        if (found->second == advances)
            return;
        found->second = advances;
    } else if (entries_.size() < kMaxEntries) {
        // A full map still takes new advances for the keys it has; only new keys are turned away.
        entries_.emplace(key, advances);
    } else {
        return;
    }
    changed_ = true;
}

void FontAdvanceCache::Save()
{
    if (!changed_)
        return;
    // Cleared before the write is tried, so a failed write is not repeated until Keep changes
    // something again.
    changed_ = false;
    std::vector<uint8_t> out(kMagic, kMagic + sizeof kMagic);
    PutLe(out, entries_.size(), 4);
    for (const auto& [key, advances] : entries_) {
        PutLe(out, key.size(), 2);
        out.insert(out.end(), key.begin(), key.end());
        for (int32_t advance : advances)
            PutLe(out, static_cast<uint32_t>(advance), 4);
    }
    PutLe(out, base::Fnv::Of(out.data(), out.size()), 8);

    base::CacheWriting writing(file_.parent_path());
    if (writing.Descriptor() < 0)
        return;
    size_t written = 0;
    while (written < out.size()) {
        // write may take fewer bytes than asked, so the rest is offered again; an error leaves
        // written short and nothing is committed.
        const ssize_t n = write(writing.Descriptor(), out.data() + written, out.size() - written);
        if (n <= 0)
            break;
        written += static_cast<size_t>(n);
    }
    if (written == out.size())
        writing.Commit(file_);
}

}  // namespace vqx::platform::qt
