#pragma once

// Writes small GIF files for tests: frames of colour indexes, with graphic control blocks, loops,
// comments and interlacing as a test asks. The pixel data is LZW with a clear code before the table
// grows, which every decoder must read.

#include <cstdint>
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/color.h"

namespace vqx::html::testing {

struct GifFrameDescription {
    int left = 0, top = 0, width = 1, height = 1;
    std::vector<uint8_t> pixels;  // width × height indexes, rows from the top in display order
    bool control = true;          // write a graphic control extension
    int delay = 0;                // hundredths of a second
    int disposal = 0;
    int transparent = -1;         // the transparent index, or -1
    bool interlaced = false;
    std::vector<platform::Color> localColors;  // a local table when not empty (2, 4, ... 256 entries)
    std::string comment;                       // a comment extension before the frame
    int codeSize = 8;
};

struct GifDescription {
    int width = 1, height = 1;
    std::vector<platform::Color> colors = {platform::kBlack, platform::kWhite};  // global table; empty for none
    std::optional<int> loops;  // a NETSCAPE2.0 extension
    std::vector<GifFrameDescription> frames;
};

inline int TableBits(size_t n)
{
    int bits = 1;
    while ((size_t{1} << bits) < n)
        ++bits;
    return bits;
}

inline void PutWord(std::vector<uint8_t>& out, int v)
{
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

inline void PutTable(std::vector<uint8_t>& out, const std::vector<platform::Color>& colors)
{
    size_t n = size_t{1} << TableBits(colors.size());
    for (size_t i = 0; i < n; ++i) {
        platform::Color c = i < colors.size() ? colors[i] : platform::kBlack;
        out.push_back(c.Red());
        out.push_back(c.Green());
        out.push_back(c.Blue());
    }
}

// Codes of a fixed width (codeSize + 1 bits), a clear code whenever the table would make them wider.
inline std::vector<uint8_t> LzwCodes(const std::vector<uint8_t>& indexes, int codeSize)
{
    const int clear = 1 << codeSize, width = codeSize + 1;
    std::vector<uint8_t> bytes;
    uint32_t bits = 0;
    int count = 0;
    auto put = [&](int code) {
        bits |= static_cast<uint32_t>(code) << count;
        count += width;
        while (count >= 8) {
            bytes.push_back(static_cast<uint8_t>(bits & 0xFF));
            bits >>= 8;
            count -= 8;
        }
    };
    const int room = (1 << width) - (clear + 2) - 1;
    put(clear);
    int sinceClear = 0;
    for (uint8_t index : indexes) {
        if (sinceClear == room) {
            put(clear);
            sinceClear = 0;
        }
        put(index & (clear - 1));
        ++sinceClear;
    }
    put(clear + 1);
    if (count > 0)
        bytes.push_back(static_cast<uint8_t>(bits & 0xFF));
    return bytes;
}

inline void PutSubBlocks(std::vector<uint8_t>& out, const std::vector<uint8_t>& data)
{
    for (size_t at = 0; at < data.size(); at += 255) {
        size_t n = std::min<size_t>(255, data.size() - at);
        out.push_back(static_cast<uint8_t>(n));
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                   data.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    out.push_back(0);
}

inline std::vector<uint8_t> WriteGif(const GifDescription& description)
{
    std::vector<uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
    PutWord(out, description.width);
    PutWord(out, description.height);
    out.push_back(description.colors.empty() ? 0 : static_cast<uint8_t>(0x80 | (TableBits(description.colors.size()) - 1)));
    out.push_back(0);
    out.push_back(0);
    if (!description.colors.empty())
        PutTable(out, description.colors);
    if (description.loops) {
        out.insert(out.end(), {0x21, 0xFF, 11});
        for (char c : std::string("NETSCAPE2.0"))
            out.push_back(static_cast<uint8_t>(c));
        out.insert(out.end(), {3, 1});
        PutWord(out, *description.loops);
        out.push_back(0);
    }
    for (const GifFrameDescription& f : description.frames) {
        if (!f.comment.empty()) {
            out.insert(out.end(), {0x21, 0xFE});
            PutSubBlocks(out, std::vector<uint8_t>(f.comment.begin(), f.comment.end()));
        }
        if (f.control) {
            out.insert(out.end(), {0x21, 0xF9, 4});
            out.push_back(static_cast<uint8_t>((f.disposal & 7) << 2 | (f.transparent >= 0 ? 1 : 0)));
            PutWord(out, f.delay);
            out.push_back(static_cast<uint8_t>(f.transparent >= 0 ? f.transparent : 0));
            out.push_back(0);
        }
        out.push_back(0x2C);
        PutWord(out, f.left);
        PutWord(out, f.top);
        PutWord(out, f.width);
        PutWord(out, f.height);
        uint8_t flags = f.interlaced ? 0x40 : 0;
        if (!f.localColors.empty())
            flags = static_cast<uint8_t>(flags | 0x80 | (TableBits(f.localColors.size()) - 1));
        out.push_back(flags);
        if (!f.localColors.empty())
            PutTable(out, f.localColors);
        // Interlaced frames store their rows in four passes.
        std::vector<uint8_t> stored;
        if (f.interlaced) {
            static constexpr int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int y = kStart[pass]; y < f.height; y += kStep[pass])
                    stored.insert(stored.end(), f.pixels.begin() + y * f.width, f.pixels.begin() + (y + 1) * f.width);
        } else {
            stored = f.pixels;
        }
        out.push_back(static_cast<uint8_t>(f.codeSize));
        // A code size out of range is written as it is, over codes of a size that can be written.
        PutSubBlocks(out, LzwCodes(stored, std::clamp(f.codeSize, 2, 8)));
    }
    out.push_back(0x3B);
    return out;
}

}  // namespace vqx::html::testing
