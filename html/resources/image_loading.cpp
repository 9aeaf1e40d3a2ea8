/*
 * Recognises a picture by its first bytes, decodes it into a shared read-only bitmap and works out
 * which of its pixels are transparent. The public loaders turn a stream or a host file into bytes
 * and pass them to Decode, which answers null where a reader fails or throws. When a mask is
 * wanted, the transparent colour is searched for in the raw bytes first, because it has to be
 * known before the pixels are compared with it. LoadWithMask then decodes in exact colours for the
 * mask and, if there is an engine palette, once more for the screen. The remaining functions paint
 * on a canvas and keep no state.
 */
#include "html/resources/image_loading.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <fstream>
#include <limits>

#include "base/exception.h"
#include "html/resources/gif_image.h"

namespace vqx::html {

using platform::Bitmap;
using platform::Color;
using platform::Mask;

// Each test checks the length before it looks at a byte, so an empty or very short span is simply
// itUnknown. A GIF whose fifth byte is not '9', or is not there, counts as plain itGif, which the
// transparency test refuses.
ImageType ImageTypeOf(std::span<const uint8_t> first)
{
    if (first.size() >= 4 && std::memcmp(first.data(), "GIF8", 4) == 0)
        return first.size() >= 5 && first[4] == '9' ? itGif89a : itGif;
    if (first.size() >= 2 && first[0] == 'B' && first[1] == 'M')
        return itBmp;
    if (first.size() >= 4 && first[0] == 0x89 && first[1] == 0x50 && first[2] == 0x4E && first[3] == 0x47)
        return itPng;
    if (first.size() >= 2 && first[0] == 0xFF && first[1] == 0xD8)
        return itJpeg;
    return itUnknown;
}

// Returns at most limit bytes from the start of the file. A file that cannot be opened or read
// gives an empty vector, so callers cannot tell it from an empty file.
std::vector<uint8_t> ReadFileBytes(const std::string& hostPath, size_t limit)
{
    std::vector<uint8_t> bytes;
    try {
        std::ifstream file(hostPath, std::ios::binary);
        if (!file)
            return bytes;
        file.seekg(0, std::ios::end);
        // tellg answers -1 on failure; without the clamp the cast would make that an enormous
        // size.
        auto size = static_cast<size_t>(std::max<std::streamoff>(file.tellg(), 0));
        file.seekg(0);
        bytes.resize(std::min(size, limit));
        file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Cuts the buffer to what was really read, so a short read leaves no zero bytes at the end
        // that look like file data.
        bytes.resize(static_cast<size_t>(std::max<std::streamsize>(file.gcount(), 0)));
    } catch (const std::exception&) {
        bytes.clear();
    }
    return bytes;
}

// Finds the transparent colour without decoding: it computes where the global colour table ends
// and expects the graphic control extension exactly there. A file with some other block first
// gives false, and colour is then left as it was.
bool GifTransparentColor(std::span<const uint8_t> bytes, Color& colour)
{
    // The test looks at the first 790 bytes only, read into a zeroed buffer.
    uint8_t head[790] = {};
    std::memcpy(head, bytes.data(), std::min(bytes.size(), sizeof head));
    if (ImageTypeOf(std::span<const uint8_t>(head, 5)) != itGif89a)
        return false;
    // The global colour table is taken to be there, as the files of this kind have it.
    const size_t table = 13;
    // The low three bits n of the flags byte mean 2^(n+1) entries. With n = 7 that is 256 entries,
    // so block = 13 + 768 = 781 and the extension ends at 788, just inside the 790 bytes.
    const size_t entries = size_t{1} << ((head[10] & 7) + 1);
    const size_t block = table + 3 * entries;
    if (block + 7 > sizeof head || head[block] != 0x21 || head[block + 1] != 0xF9 || (head[block + 3] & 1) == 0)
        return false;
    // An index is at most 255, so the colour is read no further than byte 13 + 765 + 2 = 780,
    // which lies inside head whatever the table's size.
    const size_t index = head[block + 6];
    const uint8_t* c = head + table + 3 * index;
    colour = Color::Rgb(c[0], c[1], c[2]);
    return true;
}

// Walks the chunks up to the first IDAT or IEND. Only palette pictures (colour type 3) qualify,
// and only entry 0 is considered: it is the transparent colour when its alpha in tRNS is below
// 127. PLTE must come before tRNS, since the colour is taken from it.
bool PngTransparentColor(std::span<const uint8_t> bytes, Color& colour)
{
    if (ImageTypeOf(bytes.first(std::min<size_t>(bytes.size(), 8))) != itPng || bytes.size() < 8)
        return false;
    auto be32 = [&](size_t at) {
        return static_cast<uint32_t>(bytes[at]) << 24 | static_cast<uint32_t>(bytes[at + 1]) << 16 |
               static_cast<uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
    };
    size_t at = 8;
    int colourType = -1;
    bool paletteSeen = false;
    Color entry0;
    while (at + 8 <= bytes.size()) {
        const uint32_t length = be32(at);
        const char* type = reinterpret_cast<const char*>(bytes.data() + at + 4);
        const size_t data = at + 8;
        const size_t left = bytes.size() - data;
        if (std::memcmp(type, "IHDR", 4) == 0) {
            if (left < 13)
                return false;
            colourType = bytes[data + 9];
            if (colourType != 3)
                return false;
        } else if (std::memcmp(type, "PLTE", 4) == 0) {
            if (colourType == 3 && left >= 3) {
                entry0 = Color::Rgb(bytes[data], bytes[data + 1], bytes[data + 2]);
                paletteSeen = true;
            }
        } else if (std::memcmp(type, "tRNS", 4) == 0) {
            if (colourType == 3 && left >= 1 && bytes[data] < 127 && paletteSeen) {
                colour = entry0;
                return true;
            }
        } else if (std::memcmp(type, "IEND", 4) == 0 || std::memcmp(type, "IDAT", 4) == 0) {
            return false;
        }
        // Compares by subtraction because adding a length near 2^32 to an offset could wrap where
        // size_t has 32 bits. The 4 bytes are the chunk's checksum, which is skipped unchecked;
        // passing this test keeps at within the span.
        if (length > left || left - length < 4)
            return false;
        at = data + length + 4;
    }
    return false;
}

bool GifTransparentColor(const std::string& hostPath, Color& colour)
{
    // 790 bytes are all that the byte version looks at, so a large file is not read in full.
    return GifTransparentColor(ReadFileBytes(hostPath, 790), colour);
}

bool PngTransparentColor(const std::string& hostPath, Color& colour)
{
    return PngTransparentColor(ReadFileBytes(hostPath), colour);
}

// Reads uncompressed BMP pictures of 1, 4, 8, 24 or 32 bits and throws base::Exception on anything
// else. Decode relies on that: it turns the exception into a null result.
Bitmap ReadBmp(std::span<const uint8_t> b)
{
    auto u16 = [&](size_t at) { return static_cast<uint32_t>(b[at] | b[at + 1] << 8); };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    // 26 bytes cover the file header and the whole 12-byte info header; the longer header has its
    // own size test below.
    if (b.size() < 26 || b[0] != 'B' || b[1] != 'M')
        throw base::Exception("Not a BMP picture");
    const uint32_t bitsAt = u32(10);
    const uint32_t headerSize = u32(14);
    int32_t width = 0, height = 0;
    int bitCount = 0;
    uint32_t compression = 0, coloursUsed = 0;
    size_t tableAt = 14 + headerSize;
    int tableEntry = 4;
    if (headerSize == 12) {
        width = static_cast<int32_t>(u16(18));
        height = static_cast<int16_t>(u16(20));
        bitCount = static_cast<int>(u16(24));
        tableEntry = 3;
    } else if (headerSize >= 40 && b.size() >= 54) {
        width = static_cast<int32_t>(u32(18));
        height = static_cast<int32_t>(u32(22));
        bitCount = static_cast<int>(u16(28));
        compression = u32(30);
        coloursUsed = u32(46);
    } else {
        throw base::Exception("Unknown BMP header");
    }
    // A top-down picture gives its height negated; the most negative number has no positive form.
    if (height == std::numeric_limits<int32_t>::min())
        throw base::Exception("BMP picture height is out of range");
    // The direction has to be taken before the sign is dropped, as the row lookup below depends on
    // it.
    const bool bottomUp = height > 0;
    if (height < 0)
        height = -height;
    if (compression != 0 && !(compression == 3 && (bitCount == 32 || bitCount == 16)))
        throw base::Exception("Compressed BMP pictures are not read here");
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32)
        throw base::Exception("BMP bit count not supported");
    platform::CheckBitmapSize(width, height);
    std::vector<Color> table;
    if (bitCount <= 8) {
        // Zero colours used means the full table for the bit count, such as 16 entries for 4 bits.
        // The loop also stops where the file ends, and the entries it did not reach become black
        // below, so any index from 0 to 255 can be looked up.
        size_t count = coloursUsed ? std::min<size_t>(coloursUsed, 256) : size_t{1} << bitCount;
        for (size_t i = 0; i < count && tableAt + i * tableEntry + 3 <= b.size(); ++i) {
            const uint8_t* e = b.data() + tableAt + i * tableEntry;
            table.push_back(Color::Rgb(e[2], e[1], e[0]));
        }
        table.resize(256, platform::kBlack);
    }
    // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32
    // = 4 words, so 16 bytes.
    const size_t stride = ((static_cast<size_t>(width) * static_cast<size_t>(bitCount) + 31) / 32) * 4;
    // bitsAt is tested first so that the subtraction cannot wrap. A picture with missing rows is
    // refused here, before its bitmap is allocated.
    if (bitsAt > b.size() || stride * static_cast<size_t>(height) > b.size() - bitsAt)
        throw base::Exception("The BMP picture is truncated");
    Bitmap out(width, height);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = b.data() + bitsAt + stride * static_cast<size_t>(bottomUp ? height - 1 - y : y);
        for (int x = 0; x < width; ++x) {
            Color c;
            switch (bitCount) {
            case 1:
                // The leftmost pixel sits in the highest bit: x = 10 is bit 5 of byte 1. With 4
                // bits the even pixel is the high half of its byte.
                c = table[(row[x / 8] >> (7 - x % 8)) & 1];
                break;
            case 4:
                c = table[(row[x / 2] >> (x % 2 ? 0 : 4)) & 15];
                break;
            case 8:
                c = table[row[x]];
                break;
            case 24:
                c = Color::Rgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
                break;
            default:
                c = Color::Rgb(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
                break;
            }
            out.SetPixel(x, y, c);
        }
    }
    return out;
}

// Replaces each pixel in place by its nearest palette colour. On screens of more than 8 bits, or
// without an engine palette, the bitmap comes back unchanged, so callers need not test for that
// themselves.
Bitmap FitToPalette(const ImageResources& resources, Bitmap bitmap)
{
    if (resources.ScreenColorBits > 8 || !resources.EnginePalette)
        return bitmap;
    const platform::Palette& palette = *resources.EnginePalette;
    // Pictures hold few colours; remember the last match.
    uint32_t lastFrom = 0, lastTo = 0;
    // A flag is needed because lastFrom starts at 0, which may also be the value of a real pixel.
    bool have = false;
    for (int y = 0; y < bitmap.Height(); ++y) {
        uint32_t* row = bitmap.Row(y);
        for (int x = 0; x < bitmap.Width(); ++x) {
            if (!have || row[x] != lastFrom) {
                lastFrom = row[x];
                lastTo = Bitmap::ToStored(palette[NearestPaletteIndex(palette, Bitmap::FromStored(row[x]))]);
                have = true;
            }
            row[x] = lastTo;
        }
    }
    return bitmap;
}

namespace {

// The GIF cases matter although the library is not asked to decode GIFs: Decode gives up on a type
// that has no format here.
std::optional<platform::ImageFormat> LibraryFormat(ImageType type)
{
    switch (type) {
    case itBmp:
        return platform::ImageFormat::Bmp;
    case itGif:
    case itGif89a:
        return platform::ImageFormat::Gif;
    case itPng:
        return platform::ImageFormat::Png;
    case itJpeg:
        return platform::ImageFormat::Jpeg;
    default:
        return std::nullopt;
    }
}

// The one path by which all loaders get pixels. It returns null for an unknown type, a failed
// reader or a standard exception, so its callers test the pointer and need no handler around it.
LoadedBitmap Decode(ImageResources& resources, std::span<const uint8_t> bytes, bool fitPalette)
{
    try {
        const ImageType type = ImageTypeOf(bytes.first(std::min<size_t>(bytes.size(), 11)));
        auto format = LibraryFormat(type);
        if (!format)
            return nullptr;
        std::optional<Bitmap> bitmap;
        if (type == itGif || type == itGif89a) {
            // The engine's own decoder reads every GIF: the library's reader gets the rows of short
            // interlaced pictures wrong, and is slower.
            bitmap = ReadGifStill(bytes);
        } else if (resources.Library) {
            platform::Result<Bitmap> decoded = resources.Library->Decode(*format, bytes);
            if (decoded)
                bitmap = std::move(decoded).Value();
        }
        // Takes over for a BMP when there is no library or the library could not read it; other
        // types have no second reader.
        if (!bitmap && type == itBmp)
            bitmap = ReadBmp(bytes);
        if (!bitmap)
            return nullptr;
        // The readers map colours to the decode palette on screens that have one.
        if (resources.DecodePalette() || fitPalette)
            *bitmap = FitToPalette(resources, std::move(*bitmap));
        return std::make_shared<const Bitmap>(std::move(*bitmap));
    } catch (const std::exception&) {
        return nullptr;
    }
}

// A view, not a copy: the stream must stay alive and unchanged while the span is in use.
std::span<const uint8_t> BytesOf(const base::MemoryStream& stream)
{
    return {stream.Memory(), static_cast<size_t>(std::max<int64_t>(stream.Size(), 0))};
}

// The mask of a transparent picture, decoded once with exact colours; then the picture as shown.
LoadedBitmap LoadWithMask(ImageResources& resources, std::span<const uint8_t> bytes, Transparency& transparency,
                          Color colour, SharedMask& mask)
{
    mask.reset();
    if (transparency == Transparency::trNone)
        return Decode(resources, bytes, true);
    LoadedBitmap exact;
    {
        // The mask compares colours exactly. If the pixels were fitted to a palette first, the
        // transparent colour could change, or other colours could become equal to it. The block
        // ends the guard before the second decode, which wants the screen's colours.
        ImageResources::ExactColours guard(resources);
        exact = Decode(resources, bytes, false);
    }
    if (!exact)
        return nullptr;
    try {
        // For trLowerLeft the colour argument is ignored and MakeMask takes the key from the
        // picture itself.
        mask = std::make_shared<const Mask>(MakeMask(*exact, transparency != Transparency::trLowerLeft, colour));
    } catch (const std::exception&) {
        return nullptr;
    }
    if (!resources.EnginePalette)
        return exact;  // without a palette the second decode would give the same pixels
    return Decode(resources, bytes, true);
}

}  // namespace

LoadedBitmap LoadImageFromStream(ImageResources& resources, const base::MemoryStream& stream, bool fitPalette)
{
    return Decode(resources, BytesOf(stream), fitPalette);
}

LoadedBitmap LoadImageFromFile(ImageResources& resources, const std::string& hostPath, bool fitPalette)
{
    // An unreadable file arrives as no bytes, has no known type and so gives null.
    return Decode(resources, ReadFileBytes(hostPath), fitPalette);
}

// transparency goes in as the caller's wish and comes out as what applies: a colour found in the
// file overrides trLowerLeft or trNone, otherwise the wish stands.
LoadedBitmap LoadImageAndMask(ImageResources& resources, const base::MemoryStream& stream,
                              Transparency& transparency, SharedMask& mask)
{
    // Cleared before the early return, so a failed load does not leave the caller with the mask of
    // an earlier picture.
    mask.reset();
    std::span<const uint8_t> bytes = BytesOf(stream);
    if (bytes.size() < 20)
        return nullptr;
    Color colour;
    if (GifTransparentColor(bytes, colour) || PngTransparentColor(bytes, colour))
        transparency = ImageTypeOf(bytes.first(5)) == itPng ? Transparency::trPng : Transparency::trGif;
    return LoadWithMask(resources, bytes, transparency, colour, mask);
}

// Unlike the stream version, this one looks for a transparent colour only if the file name's
// extension matches the format. Decoding still goes by the bytes, so a GIF named .png is shown,
// but with the transparency the caller asked for.
LoadedBitmap LoadImageAndMask(ImageResources& resources, const std::string& hostPath, Transparency& transparency,
                              SharedMask& mask)
{
    mask.reset();
    std::vector<uint8_t> bytes = ReadFileBytes(hostPath);
    if (bytes.empty())
        return nullptr;
    std::string extension;
    // Takes everything from the last dot, even one in a directory name: "a.b/pic" gives ".b/pic",
    // which matches neither format.
    if (size_t dot = hostPath.rfind('.'); dot != std::string::npos)
        extension = hostPath.substr(dot);
    for (char& c : extension)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    Color colour;
    if (extension == ".gif" && GifTransparentColor(bytes, colour))
        transparency = Transparency::trGif;
    else if (extension == ".png" && PngTransparentColor(bytes, colour))
        transparency = Transparency::trPng;
    return LoadWithMask(resources, bytes, transparency, colour, mask);
}

// Marks with 1 each pixel that equals the key colour exactly, near matches excluded. Without a
// given colour the key is the lower-left pixel, at (0, 9) in a picture 10 rows high.
Mask MakeMask(const Bitmap& image, bool colourGiven, Color colour)
{
    Mask mask(image.Width(), image.Height());
    // An empty picture has no lower-left pixel to read.
    if (image.IsEmpty())
        return mask;
    const uint32_t key = Bitmap::ToStored(colourGiven ? colour : image.Pixel(0, image.Height() - 1));
    for (int y = 0; y < image.Height(); ++y) {
        const uint32_t* from = image.Row(y);
        uint8_t* to = mask.Row(y);
        for (int x = 0; x < image.Width(); ++x)
            to[x] = from[x] == key ? 1 : 0;
    }
    return mask;
}

void DrawTransparent(platform::Canvas& canvas, const Bitmap& image, const Mask& mask, int x, int y, int w, int h)
{
    // Devices with two colours or fewer get nothing drawn at all.
    if (canvas.Device().ColorCount() <= 2)
        return;
    canvas.DrawMasked({x, y, x + w, y + h}, image, mask);
}

// Fills lines word by word and draws only those whose full height fits: in a box 30 high with
// lines of 12, tops 0 and 12 are used, and the rest of the text is dropped because 24 + 12 passes
// 30.
void WrapTextInBox(platform::Canvas& canvas, int left, int top, int right, int bottom, std::string_view text)
{
    const int lineHeight = canvas.TextExtent("A").height;
    // With a height of zero y would never advance and the lines would be drawn over each other.
    if (lineHeight <= 0)
        return;
    const platform::Rect box{left, top, right, bottom};
    const int width = right - left;
    std::string line;
    int y = top;
    auto output = [&] {
        canvas.TextOutClipped(box, {left, y}, line);
        y += lineHeight;
        line.clear();
    };
    while (y + lineHeight <= bottom) {
        while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32)
            text.remove_prefix(1);
        if (text.empty())
            break;
        size_t space = text.find(' ');
        std::string word(text.substr(0, space));
        text.remove_prefix(space == std::string_view::npos ? text.size() : space);
        // The first word of a line is accepted whatever its width, since breaking before it would
        // not help; the box clips what sticks out. The word is measured without its trailing
        // space, so that space cannot force a break.
        if (line.empty() || canvas.TextExtent(line + word).width <= width) {
            line += word + ' ';
        } else {
            output();
            if (y + lineHeight > bottom)
                return;
            line = word + ' ';
        }
    }
    // Draws the line still being collected when the text ran out; inside the loop a line is drawn
    // only when the next word does not fit.
    if (!line.empty() && y + lineHeight <= bottom)
        output();
}

// Draws a white box with a two-tone edge that looks raised or sunken depending on which side is
// silver and which is shadow. Two-colour devices get a plain black line one pixel wide.
void ControlFrame(platform::Canvas& canvas, int x1, int32_t y1, int x2, int32_t y2, bool raised)
{
    // Limits far-off edges to a range the canvas is given: y2 = 40000 becomes 30000, so the lower
    // edge is drawn at 29999.
    const int top = static_cast<int>(std::clamp<int32_t>(y1, -30000, 30000));
    const int bottom = static_cast<int>(std::clamp<int32_t>(y2, -30000, 30000));
    const platform::Pen oldPen = canvas.GetPen();
    const platform::Brush oldBrush = canvas.GetBrush();
    const bool mono = canvas.Device().ColorCount() <= 2;
    canvas.SetBrush({platform::kWhite, platform::BrushStyle::Solid});
    // Filled before the edges are drawn, so that the white cannot cover them.
    canvas.FillRect({x1, top, x2 - 1, bottom - 1});
    const Color shadow = Color::System(platform::SystemColor::ButtonShadow);
    const Color upperLeft = mono ? platform::kBlack : raised ? platform::kSilver : shadow;
    const Color lowerRight = mono ? platform::kBlack : raised ? shadow : platform::kSilver;
    const int width = mono ? 1 : 2;
    canvas.SetPen({upperLeft, width, platform::PenStyle::InsideFrame});
    canvas.Line({x1, bottom - 1}, {x1, top});
    canvas.Line({x1, top}, {x2 - 1, top});
    canvas.SetPen({lowerRight, width, platform::PenStyle::InsideFrame});
    canvas.Line({x2 - 1, top}, {x2 - 1, bottom - 1});
    canvas.Line({x2 - 1, bottom - 1}, {x1, bottom - 1});
    // The caller gets its own pen and brush back, so drawing a frame does not affect what it
    // paints next.
    canvas.SetPen(oldPen);
    canvas.SetBrush(oldBrush);
}

}  // namespace vqx::html
