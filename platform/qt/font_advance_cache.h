#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>

namespace vqx::platform::qt {

// The advances of a font's characters as Qt measured them, kept in the user's cache from one run of a
// program to the next: measuring them means shaping each character on its own, which loads every
// glyph's outline and costs a short command more than laying its page out. An entry is found by what
// the font is (the font asked for, the face it resolved to with that face's own header, the Qt that
// measured it), and the canvas still checks what it finds against Qt before it believes it, so an
// entry that no longer fits is measured again, never used.
//
// The file is one record of all entries with a checksum over it. One that is damaged, cut short or of
// another kind is taken as empty and written again; it is written under a name of its own and renamed
// into place whole, so that a reader sees an old file or a new one and two writers at once leave one
// good file.
class FontAdvanceCache {
public:
    // In 1/64 pixel by code point, U+0000 to U+00FF; -1 where a character's advance depends on its
    // neighbours. Characters beyond are measured in each run.
    using Advances = std::array<int32_t, 256>;
    // Entries beyond this many, or with a longer key, are measured but not kept.
    static constexpr size_t kMaxEntries = 512;
    static constexpr size_t kMaxKey = 1024;

    // Reads file if it is there; an empty path keeps nothing.
    explicit FontAdvanceCache(std::filesystem::path file);

    std::optional<Advances> Find(const std::string& key) const;
    void Keep(const std::string& key, const Advances& advances);
    // Writes the file when something was kept since it was read. Failing to write costs only time.
    void Save();
    const std::unordered_map<std::string, Advances>& Entries() const { return entries_; }

    // $XDG_CACHE_HOME/vqx/font-advances, else $HOME/.cache/vqx/font-advances; empty when neither is set.
    static std::filesystem::path DefaultFile();

private:
    void Read();

    std::filesystem::path file_;
    std::unordered_map<std::string, Advances> entries_;
    bool changed_ = false;
};

}  // namespace vqx::platform::qt
