#include "html/resources/gif_image.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <string_view>

#include "base/mul_div.h"
#include "html/resources/engine_images.h"
#include "html/resources/image_cache.h"

namespace vqx::html {

using platform::Bitmap;
using platform::Color;
using platform::Mask;

namespace {

// Reads the GIF's blocks; every read checks what is left, so truncated data simply ends the parse.
class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    size_t Position() const { return pos_; }
    size_t Left() const { return bytes_.size() - pos_; }
    bool Has(size_t n) const { return Left() >= n; }
    uint8_t Byte() { return pos_ < bytes_.size() ? bytes_[pos_++] : (pos_++, uint8_t{0}); }
    int Word()
    {
        int lo = Byte();
        return lo | Byte() << 8;
    }
    bool Ok() const { return pos_ <= bytes_.size(); }
    const uint8_t* At() const { return bytes_.data() + pos_; }
    void Skip(size_t n) { pos_ += n; }

    // Skips data sub-blocks up to and including the terminator; false when the data ends first.
    bool SkipSubBlocks()
    {
        while (Has(1)) {
            uint8_t n = Byte();
            if (n == 0)
                return true;
            if (!Has(n)) {
                pos_ = bytes_.size();
                return false;
            }
            pos_ += n;
        }
        return false;
    }
    // Appends the data of the sub-blocks to out; false when the data ends before the terminator.
    bool ReadSubBlocks(std::vector<uint8_t>& out)
    {
        while (Has(1)) {
            uint8_t n = Byte();
            if (n == 0)
                return true;
            size_t take = std::min<size_t>(n, Left());
            out.insert(out.end(), At(), At() + take);
            pos_ += take;
            if (take < n)
                return false;
        }
        return false;
    }

private:
    std::span<const uint8_t> bytes_;
    size_t pos_ = 0;
};

void ReadColorTable(ByteReader& in, int bits, std::array<Color, 256>& table)
{
    table.fill(platform::kBlack);
    int count = 1 << bits;
    for (int i = 0; i < count && in.Has(3); ++i) {
        uint8_t r = in.Byte(), g = in.Byte(), b = in.Byte();
        table[static_cast<size_t>(i)] = Color::Rgb(r, g, b);
    }
}

// Where the rows of a frame go: in order, or in the four passes of an interlaced frame.
class RowOrder {
public:
    RowOrder(int height, bool interlaced) : height_(height), interlaced_(interlaced) {}
    int Row() const { return y_; }
    bool Done() const { return done_; }
    void Next()
    {
        if (!interlaced_) {
            if (++y_ >= height_)
                done_ = true;
            return;
        }
        static constexpr int kStep[4] = {8, 8, 4, 2};
        static constexpr int kStart[4] = {0, 4, 2, 1};
        y_ += kStep[pass_];
        while (y_ >= height_) {
            if (++pass_ > 3) {
                done_ = true;
                return;
            }
            y_ = kStart[pass_];
        }
    }

private:
    int height_;
    bool interlaced_;
    int y_ = 0;
    int pass_ = 0;
    bool done_ = false;
};

// LZW decoding of one frame's pixels (codes least-significant bit first). Pixels land in raster, one
// byte each; a root code past 255 (possible with code sizes above 8) is clipped to 255. Nothing is ever
// written past the raster or the tables: a code that names no entry ends the decoding.
//
// Every table entry knows the length of its string, so a string that fits in the rest of its row is
// written in place, back to front along its prefix chain; only strings that cross a row end (and so
// perhaps an interlace jump) go through a stack.
void DecodeRaster(int codeSize, std::span<const uint8_t> data, std::vector<uint8_t>& raster, int width, int height,
                  bool interlaced)
{
    constexpr int kTableSize = 4096;
    if (width <= 0 || height <= 0)
        return;
    uint16_t prefix[kTableSize];
    uint16_t length[kTableSize];
    uint8_t suffix[kTableSize];
    uint8_t firstChar[kTableSize];
    uint8_t stack[kTableSize];

    const int clear = 1 << codeSize;
    const int end = clear + 1;
    for (int i = 0; i < clear && i < kTableSize; ++i) {
        prefix[i] = 0;
        length[i] = 1;
        suffix[i] = static_cast<uint8_t>(std::min(i, 255));
        firstChar[i] = suffix[i];
    }
    int next = clear + 2;
    int codeWidth = codeSize + 1;
    int limit = 2 * clear;

    // The bit buffer: the bits not yet used, lowest first, refilled a byte at a time.
    uint64_t bits = 0;
    int bitCount = 0;
    const uint8_t* in = data.data();
    const uint8_t* const inEnd = in + data.size();

    RowOrder rows(height, interlaced);
    uint8_t* row = raster.data();
    int x = 0;
    // Moves on once the row is full; false when the raster is complete.
    auto rowFull = [&] {
        x = 0;
        rows.Next();
        if (rows.Done())
            return false;
        row = raster.data() + static_cast<size_t>(rows.Row()) * static_cast<size_t>(width);
        return true;
    };
    // The string of code, then last when it is not negative, through the stack and across row ends.
    auto emitAcrossRows = [&](int code, int last) {
        int sp = kTableSize;
        if (last >= 0)
            stack[--sp] = static_cast<uint8_t>(last);
        for (int c = code; sp > 0;) {
            stack[--sp] = suffix[c];
            if (c < clear)
                break;
            c = prefix[c];
        }
        for (int i = sp; i < kTableSize;) {
            int take = std::min(kTableSize - i, width - x);
            std::memcpy(row + x, stack + i, static_cast<size_t>(take));
            i += take;
            x += take;
            if (x == width && !rowFull())
                return false;
        }
        return true;
    };
    // The string of code written where it ends at out, back to front. Precondition: it fits.
    auto emitInPlace = [&](int code, uint8_t* out) {
        int c = code;
        for (; c >= clear; c = prefix[c])
            *out-- = suffix[c];
        *out = suffix[c];
    };

    int prev = -1;
    for (;;) {
        while (bitCount < codeWidth) {
            if (in == inEnd)
                return;
            bits |= static_cast<uint64_t>(*in++) << bitCount;
            bitCount += 8;
        }
        const int code = static_cast<int>(bits & ((1u << codeWidth) - 1));
        bits >>= codeWidth;
        bitCount -= codeWidth;

        if (code == clear) {
            next = clear + 2;
            codeWidth = codeSize + 1;
            limit = 2 * clear;
            prev = -1;
            continue;
        }
        if (code == end)
            return;
        if (prev < 0) {
            // The first code after a clear is a root: one pixel.
            if (code >= clear)
                return;
            row[x++] = suffix[code];
            if (x == width && !rowFull())
                return;
            prev = code;
            continue;
        }
        uint8_t first;
        if (code < next) {
            first = firstChar[code];
            const int n = length[code];
            if (x + n <= width) {
                emitInPlace(code, row + x + n - 1);
                x += n;
                if (x == width && !rowFull())
                    return;
            } else if (!emitAcrossRows(code, -1)) {
                return;
            }
        } else if (code == next) {
            // The code being defined: the previous string and its own first character.
            first = firstChar[prev];
            const int n = length[prev] + 1;
            if (x + n <= width) {
                row[x + n - 1] = first;
                emitInPlace(prev, row + x + n - 2);
                x += n;
                if (x == width && !rowFull())
                    return;
            } else if (!emitAcrossRows(prev, first)) {
                return;
            }
        } else {
            return;
        }
        if (next < kTableSize) {
            prefix[next] = static_cast<uint16_t>(prev);
            suffix[next] = first;
            firstChar[next] = firstChar[prev];
            length[next] = static_cast<uint16_t>(length[prev] + 1);
            ++next;
            if (next >= limit && limit < kTableSize) {
                ++codeWidth;
                limit *= 2;
            }
        }
        prev = code;
    }
}

// The byte that introduces each block after the screen descriptor.
enum class BlockKind : uint8_t {
    Extension = 0x21,
    Image = 0x2C,
    Trailer = 0x3B,
};

// The byte after an extension's introducer, which says what the extension holds.
enum class ExtensionLabel : uint8_t {
    PlainText = 0x01,
    GraphicControl = 0xF9,
    Comment = 0xFE,
    Application = 0xFF,
};

// The packed byte of the screen descriptor and of an image descriptor.
constexpr uint8_t kHasColorTable = 0x80;
constexpr uint8_t kInterlaced = 0x40;      // of an image only
constexpr uint8_t kColorTableBits = 0x07;  // the table holds 2^(n+1) colours
// The packed byte of a graphic control extension.
constexpr uint8_t kHasTransparentIndex = 0x01;
constexpr int kDisposalShift = 2;
constexpr uint8_t kDisposalBits = 0x07;

// Signature, version and the screen descriptor: the least a GIF holds.
constexpr size_t kHeaderSize = 13;
constexpr size_t kSignatureSize = 6;  // "GIF" and the version, "87a" or "89a"
constexpr size_t kGraphicControlSize = 4;
constexpr std::string_view kLoopApplication = "NETSCAPE2.0";

// What the reader does after a block: the next one, or stop, keeping what it has read. A damaged,
// truncated or unknown block stops it as the trailer does, so that a file cut short still shows the
// frames it holds.
enum class Reading { GoOn, Stop };

// Reads a GIF block by block into its frames. What a graphic control extension or a comment says
// waits here until the image it belongs to takes it.
class GifReader {
public:
    GifReader(std::span<const uint8_t> bytes, bool headerOnly, const platform::Palette* palette)
        : in_(bytes), headerOnly_(headerOnly), palette_(palette)
    {
    }

    // The signature and the screen descriptor with its colour table; false when the bytes are no GIF.
    bool ReadScreen();
    // The blocks up to the trailer, or up to the first one that stops the reading.
    void ReadBlocks();

    std::vector<GifFrame> Frames;
    int ScreenWidth = 0, ScreenHeight = 0;
    int ColorBits = 0;
    int Iterations = 1;
    bool Transparent = false;

private:
    Reading ReadBlock();
    Reading ReadExtension();
    Reading ReadApplication();
    Reading ReadGraphicControl();
    Reading ReadComment();
    Reading ReadImage();
    // The frame's pixels, or with headerOnly_ just their sub-blocks passed over.
    Reading ReadRaster(GifFrame& frame);
    void TakeControl(GifFrame& frame);

    ByteReader in_;
    bool headerOnly_;
    const platform::Palette* palette_;
    std::array<Color, 256> globalColors_{};
    // The last graphic control extension: packed flags, delay (2 bytes), transparent index.
    uint8_t control_[kGraphicControlSize] = {};
    bool haveControl_ = false;
    std::string comment_;
    int64_t rasterBytes_ = 0;
    std::vector<uint8_t> data_;
};

bool GifReader::ReadScreen()
{
    if (in_.Left() < kHeaderSize || std::memcmp(in_.At(), "GIF", 3) != 0)
        return false;
    in_.Skip(kSignatureSize);
    ScreenWidth = in_.Word();
    ScreenHeight = in_.Word();
    const uint8_t flags = in_.Byte();
    in_.Skip(2);  // background index and aspect ratio play no part
    if (flags & kHasColorTable) {
        ColorBits = (flags & kColorTableBits) + 1;
        ReadColorTable(in_, ColorBits, globalColors_);
    }
    return true;
}

void GifReader::ReadBlocks()
{
    while (ReadBlock() == Reading::GoOn) {
    }
}

Reading GifReader::ReadBlock()
{
    if (!in_.Has(1))
        return Reading::Stop;
    const size_t start = in_.Position();
    Reading next = Reading::Stop;  // the trailer, or a stray byte: what was read stays
    switch (static_cast<BlockKind>(in_.Byte())) {
    case BlockKind::Extension:
        next = ReadExtension();
        break;
    case BlockKind::Image:
        next = ReadImage();
        break;
    case BlockKind::Trailer:
        break;
    }
    // A block that read nothing would be read again for ever.
    return in_.Position() <= start ? Reading::Stop : next;
}

Reading GifReader::ReadExtension()
{
    if (!in_.Has(1))
        return Reading::Stop;
    switch (static_cast<ExtensionLabel>(in_.Byte())) {
    case ExtensionLabel::Application:
        return ReadApplication();
    case ExtensionLabel::GraphicControl:
        return ReadGraphicControl();
    case ExtensionLabel::Comment:
        return ReadComment();
    case ExtensionLabel::PlainText:
        // Its header and its text, neither of which is drawn.
        return in_.SkipSubBlocks() && in_.SkipSubBlocks() ? Reading::GoOn : Reading::Stop;
    }
    // An extension of a kind this reader does not know is passed over by its sub-blocks, as the format
    // asks: a still picture that carries one is shown all the same.
    return in_.SkipSubBlocks() ? Reading::GoOn : Reading::Stop;
}

Reading GifReader::ReadApplication()
{
    const uint8_t n = in_.Byte();
    if (!in_.Has(n))
        return Reading::Stop;
    const bool loops = n == kLoopApplication.size() && std::memcmp(in_.At(), kLoopApplication.data(), n) == 0;
    in_.Skip(n);
    // The loop's sub-block: its size (3 or more), 1, and the number of plays.
    if (loops && in_.Has(4) && in_.At()[0] >= 3)
        Iterations = in_.At()[2] | in_.At()[3] << 8;
    return in_.SkipSubBlocks() ? Reading::GoOn : Reading::Stop;
}

Reading GifReader::ReadGraphicControl()
{
    const uint8_t n = in_.Byte();
    if (!in_.Has(n) || n < kGraphicControlSize)
        return Reading::Stop;
    std::memcpy(control_, in_.At(), kGraphicControlSize);
    haveControl_ = true;
    in_.Skip(n);
    return in_.SkipSubBlocks() ? Reading::GoOn : Reading::Stop;
}

Reading GifReader::ReadComment()
{
    std::vector<uint8_t> text;
    const bool whole = in_.ReadSubBlocks(text);
    const size_t room = 255 - std::min<size_t>(comment_.size(), 255);
    comment_.append(reinterpret_cast<const char*>(text.data()), std::min(text.size(), room));
    return whole ? Reading::GoOn : Reading::Stop;
}

void GifReader::TakeControl(GifFrame& frame)
{
    if (!haveControl_)
        return;
    frame.HasControl = true;
    // The disposals 4 to 7 are not defined; they restore to the background as 2 does.
    const int disposal = (control_[0] >> kDisposalShift) & kDisposalBits;
    frame.Disposal = static_cast<uint8_t>(disposal == 0 || disposal == 1 || disposal == 3 ? disposal : 2);
    frame.Delay = (control_[1] | control_[2] << 8) * 10;  // hundredths of a second
    frame.Transparent = (control_[0] & kHasTransparentIndex) != 0;
    frame.TransparentIndex = control_[3];
}

Reading GifReader::ReadImage()
{
    if (static_cast<int>(Frames.size()) >= GifImage::kMaxFrames || !in_.Has(9))
        return Reading::Stop;
    GifFrame frame;
    frame.Left = in_.Word();
    frame.Top = in_.Word();
    frame.Width = in_.Word();
    frame.Height = in_.Word();
    const uint8_t flags = in_.Byte();
    frame.Colors = globalColors_;
    if (flags & kHasColorTable) {
        frame.HasLocalColors = true;
        frame.ColorBits = (flags & kColorTableBits) + 1;
        ReadColorTable(in_, frame.ColorBits, frame.Colors);
    }
    frame.Interlaced = (flags & kInterlaced) != 0;
    TakeControl(frame);
    frame.TransparentColor = frame.Colors[frame.TransparentIndex];
    if (palette_)
        for (Color& c : frame.Colors)
            c = (*palette_)[NearestPaletteIndex(*palette_, c)];
    if (!in_.Has(1))
        return Reading::Stop;
    const Reading next = ReadRaster(frame);
    if (!headerOnly_ && !frame.Raster)
        return Reading::Stop;
    ColorBits = std::max(ColorBits, frame.ColorBits);
    Transparent = Transparent || frame.Transparent;
    frame.Comment = std::move(comment_);
    comment_.clear();
    haveControl_ = false;
    Frames.push_back(std::move(frame));
    return next;
}

Reading GifReader::ReadRaster(GifFrame& frame)
{
    const int codeSize = in_.Byte();
    if (headerOnly_) {
        const bool whole = in_.SkipSubBlocks();
        // Some writers pad between blocks with zeros.
        while (in_.Has(1) && *in_.At() == 0)
            in_.Skip(1);
        return whole ? Reading::GoOn : Reading::Stop;
    }
    if (codeSize < 2 || codeSize > 11)
        return Reading::Stop;
    const int64_t pixels = int64_t{frame.Width} * frame.Height;
    rasterBytes_ += pixels;
    if (rasterBytes_ > GifImage::kMaxRasterBytes)
        return Reading::Stop;
    data_.clear();
    const bool whole = in_.ReadSubBlocks(data_);
    auto raster = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(pixels), uint8_t{0});
    DecodeRaster(codeSize, data_, *raster, frame.Width, frame.Height, frame.Interlaced);
    frame.Raster = std::move(raster);
    return whole ? Reading::GoOn : Reading::Stop;
}

}  // namespace

// The decoded image that a GIF image and all its copies hold.
struct GifShared {
    std::vector<GifFrame> frames;
    // Frame 1 alone, made once for paper and still pictures.
    bool firstMade = false;
    std::unique_ptr<Bitmap> firstBitmap;
    std::unique_ptr<Mask> firstMask;
    // The canvases copies are composed on now; a canvas goes with the last copy that holds it.
    std::vector<std::weak_ptr<GifCanvas>> canvases;
    uint64_t nextState = 1;

    // The canvases in use, the ones gone dropped from the list.
    std::vector<std::shared_ptr<GifCanvas>> Live();
    int64_t LiveBytes();
};

// One composed canvas. Its state names the steps that brought it here from blank with frame 1
// composed (state 0); a step from state S to frame N always gives the same pixels, so two copies
// that take it from the same state may share what it gives.
struct GifCanvas {
    Bitmap composite;
    Mask mask;  // 1 = still transparent; empty unless the image is transparent
    // What the current frame covered before it was drawn, when its disposal puts that back.
    Bitmap saved;
    Mask savedMask;
    int frame = 1;
    uint64_t state = 0;
    // The step that made the state: from state parent to frame step.
    uint64_t parent = 0;
    int step = 0;

    int64_t Bytes() const
    {
        const auto pixels = [](int w, int h) { return int64_t{w} * h; };
        return pixels(composite.Width(), composite.Height()) * 4 + pixels(mask.Width(), mask.Height()) +
               pixels(saved.Width(), saved.Height()) * 4 + pixels(savedMask.Width(), savedMask.Height());
    }
};

std::vector<std::shared_ptr<GifCanvas>> GifShared::Live()
{
    std::erase_if(canvases, [](const std::weak_ptr<GifCanvas>& c) { return c.expired(); });
    std::vector<std::shared_ptr<GifCanvas>> live;
    for (const auto& c : canvases)
        if (auto held = c.lock())
            live.push_back(std::move(held));
    return live;
}

int64_t GifShared::LiveBytes()
{
    int64_t bytes = 0;
    for (const auto& c : Live())
        bytes += c->Bytes();
    return bytes;
}

namespace {

// The part of frame f that lies on a canvas of width × height.
platform::Rect FrameArea(const GifFrame& f, int width, int height)
{
    return {std::min(f.Left, width), std::min(f.Top, height), std::min(f.Left + f.Width, width),
            std::min(f.Top + f.Height, height)};
}

// Draws frame f onto the canvas: opaque pixels replace it, transparent ones leave it. A frame whose
// disposal restores the canvas first keeps what it covers.
void ComposeFrame(GifCanvas& c, const GifFrame& f)
{
    c.saved = Bitmap();
    c.savedMask = Mask();
    if (!f.Raster)
        return;
    const bool masked = !c.mask.IsEmpty();
    // Frames may reach past the canvas only when the canvas was not enlarged; clip to it in any case.
    const platform::Rect area = FrameArea(f, c.composite.Width(), c.composite.Height());
    const int x0 = area.left, y0 = area.top, x1 = area.right, y1 = area.bottom;
    if (x1 <= x0 || y1 <= y0)
        return;
    if (f.Disposal == 3) {
        c.saved = Bitmap(x1 - x0, y1 - y0);
        c.savedMask = masked ? Mask(x1 - x0, y1 - y0) : Mask();
        for (int y = y0; y < y1; ++y) {
            std::memcpy(c.saved.Row(y - y0), c.composite.Row(y) + x0, static_cast<size_t>(x1 - x0) * 4);
            if (masked)
                std::memcpy(c.savedMask.Row(y - y0), c.mask.Row(y) + x0, static_cast<size_t>(x1 - x0));
        }
    }
    uint32_t stored[256];
    for (size_t i = 0; i < 256; ++i)
        stored[i] = Bitmap::ToStored(f.Colors[i]);
    const uint8_t* raster = f.Raster->data();
    for (int y = y0; y < y1; ++y) {
        const uint8_t* from = raster + static_cast<size_t>(y - f.Top) * static_cast<size_t>(f.Width) + (x0 - f.Left);
        uint32_t* to = c.composite.Row(y) + x0;
        uint8_t* hidden = masked ? c.mask.Row(y) + x0 : nullptr;
        const int n = x1 - x0;
        if (f.Transparent) {
            const uint8_t t = f.TransparentIndex;
            for (int x = 0; x < n; ++x) {
                if (from[x] != t) {
                    to[x] = stored[from[x]];
                    hidden[x] = 0;
                }
            }
        } else {
            for (int x = 0; x < n; ++x)
                to[x] = stored[from[x]];
            if (hidden)
                std::memset(hidden, 0, static_cast<size_t>(n));
        }
    }
}

// Undoes frame f on the canvas as its disposal says, before the next frame is composed.
void DisposeFrame(GifCanvas& c, const GifFrame& f)
{
    const bool masked = !c.mask.IsEmpty();
    const platform::Rect area = FrameArea(f, c.composite.Width(), c.composite.Height());
    const int x0 = area.left, y0 = area.top, x1 = area.right, y1 = area.bottom;
    if (x1 > x0 && y1 > y0) {
        if (f.Disposal == 2) {
            for (int y = y0; y < y1; ++y) {
                std::fill(c.composite.Row(y) + x0, c.composite.Row(y) + x1, Bitmap::ToStored(platform::kBlack));
                if (masked)
                    std::memset(c.mask.Row(y) + x0, 1, static_cast<size_t>(x1 - x0));
            }
        } else if (f.Disposal == 3 && c.saved.Width() == x1 - x0 && c.saved.Height() == y1 - y0) {
            for (int y = y0; y < y1; ++y) {
                std::memcpy(c.composite.Row(y) + x0, c.saved.Row(y - y0), static_cast<size_t>(x1 - x0) * 4);
                if (masked && !c.savedMask.IsEmpty())
                    std::memcpy(c.mask.Row(y) + x0, c.savedMask.Row(y - y0), static_cast<size_t>(x1 - x0));
            }
        }
    }
    c.saved = Bitmap();
    c.savedMask = Mask();
}

// A blank canvas (black unless said otherwise, all transparent when the image is) with the first frame
// composed, if any.
std::shared_ptr<GifCanvas> FirstCanvas(const std::vector<GifFrame>& frames, int width, int height, bool transparent,
                                       Color blank = platform::kBlack)
{
    auto c = std::make_shared<GifCanvas>();
    c->composite = Bitmap(width, height, blank);
    if (transparent)
        c->mask = Mask(width, height, true);
    if (!frames.empty())
        ComposeFrame(*c, frames[0]);
    return c;
}

const std::vector<GifFrame> kNoFrames;

}  // namespace

GifImage::GifImage() = default;
GifImage::~GifImage() = default;

void GifImage::Clear()
{
    shared_.reset();
    canvas_.reset();
    state_ = 0;
    CurrentFrame = 1;
    Iterations = 1;
    Cycles = 1;
    SkipTick = true;
    ColorBits = 0;
    Transparent = false;
    Animated = false;
    Empty = true;
    Width = Height = 0;
}

bool GifImage::LoadFromBytes(std::span<const uint8_t> bytes, bool headerOnly, const platform::Palette* palette)
{
    HeaderOnly = headerOnly;
    try {
        if (Parse(bytes, palette))
            return true;
    } catch (const std::exception&) {
        // Any failure, a failed allocation too, is an unreadable image.
    }
    Clear();
    return false;
}

bool GifImage::LoadFromFile(const std::string& hostPath, bool headerOnly, const platform::Palette* palette)
{
    std::vector<uint8_t> bytes;
    try {
        std::ifstream file(hostPath, std::ios::binary);
        if (!file)
            return false;
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    } catch (const std::exception&) {
        return false;
    }
    return LoadFromBytes(bytes, headerOnly, palette);
}

bool GifImage::Parse(std::span<const uint8_t> bytes, const platform::Palette* palette)
{
    Clear();
    GifReader reader(bytes, HeaderOnly, palette);
    if (!reader.ReadScreen())
        return false;
    reader.ReadBlocks();

    auto shared = std::make_shared<GifShared>();
    shared->frames = std::move(reader.Frames);
    Iterations = reader.Iterations;
    ColorBits = reader.ColorBits;
    Transparent = reader.Transparent;
    Width = reader.ScreenWidth;
    Height = reader.ScreenHeight;
    for (const GifFrame& f : shared->frames) {
        Width = std::max(Width, f.Left + f.Width);
        Height = std::max(Height, f.Top + f.Height);
    }
    // The canvas is taken when the image is first drawn, but one it could never take fails the load.
    if (!HeaderOnly)
        platform::CheckBitmapSize(Width, Height);
    Animated = shared->frames.size() > 1;
    Empty = false;
    shared_ = std::move(shared);
    return true;
}

const std::vector<GifFrame>& GifImage::Frames() const { return shared_ ? shared_->frames : kNoFrames; }

bool GifImage::Composable() const { return shared_ && !Empty && !HeaderOnly; }

GifCanvas* GifImage::TakeCanvas()
{
    if (canvas_ || !Composable())
        return canvas_.get();
    // A copy without a canvas has taken no step yet: it joins any copy still at the start.
    std::vector<std::shared_ptr<GifCanvas>> live = shared_->Live();
    for (const auto& c : live) {
        if (c->state == 0) {
            canvas_ = c;
            state_ = 0;
            return canvas_.get();
        }
    }
    const int64_t bytes = int64_t{Width} * Height * (Transparent ? 5 : 4);
    if (!live.empty() &&
        (static_cast<int>(live.size()) >= kMaxCanvases || shared_->LiveBytes() + bytes > kMaxCanvasBytes)) {
        // No room for another: this copy shows and follows the canvas most copies are on.
        auto busiest = std::max_element(live.begin(), live.end(), [](const auto& a, const auto& b) {
            return a.use_count() < b.use_count();
        });
        canvas_ = *busiest;
        state_ = canvas_->state;
        CurrentFrame = canvas_->frame;
        return canvas_.get();
    }
    try {
        canvas_ = FirstCanvas(shared_->frames, Width, Height, Transparent);
        shared_->canvases.push_back(canvas_);
    } catch (const std::exception&) {
        // Without memory for its canvas the image shows nothing; the page goes on.
        canvas_.reset();
    }
    state_ = 0;
    return canvas_.get();
}

void GifImage::MoveTo(int n)
{
    if (!Composable() || n < 1 || n > FrameCount()) {
        CurrentFrame = n;
        return;
    }
    if (canvas_ && canvas_->state != state_) {
        // Another copy stepped the canvas this one shares: when it took the step this copy is taking,
        // this copy is there already; otherwise it shows where the canvas stands and goes on from there.
        const bool same = canvas_->parent == state_ && canvas_->step == n;
        state_ = canvas_->state;
        CurrentFrame = canvas_->frame;
        if (same || CurrentFrame == n)
            return;
    }
    // A copy that took this step from here already holds the canvas this copy would compose.
    for (const auto& c : shared_->Live()) {
        if (c != canvas_ && c->parent == state_ && c->step == n) {
            canvas_ = c;
            state_ = c->state;
            CurrentFrame = n;
            return;
        }
    }
    const uint64_t before = state_;
    if (!TakeCanvas()) {
        CurrentFrame = n;
        return;
    }
    if (state_ != before)
        return;  // no room for a canvas of its own: this copy now follows another one
    try {
        if (canvas_.use_count() > 1) {
            std::vector<std::shared_ptr<GifCanvas>> live = shared_->Live();
            if (static_cast<int>(live.size()) < kMaxCanvases &&
                shared_->LiveBytes() + canvas_->Bytes() <= kMaxCanvasBytes) {
                canvas_ = std::make_shared<GifCanvas>(*canvas_);
                shared_->canvases.push_back(canvas_);
            }
        }
    } catch (const std::exception&) {
        // Without memory for a canvas of its own the copy steps the shared one.
    }
    GifCanvas& c = *canvas_;
    const int from = c.frame;
    // The new state first: should composing fail half way, no other copy takes the canvas for one
    // that came here cleanly.
    c.parent = state_;
    c.step = n;
    c.state = shared_->nextState++;
    c.frame = n;
    state_ = c.state;
    CurrentFrame = n;
    const std::vector<GifFrame>& frames = shared_->frames;
    if (from >= 1 && from <= FrameCount())
        DisposeFrame(c, frames[static_cast<size_t>(from - 1)]);
    ComposeFrame(c, frames[static_cast<size_t>(n - 1)]);
}

const Bitmap& GifImage::Composite()
{
    static const Bitmap none;
    GifCanvas* c = TakeCanvas();
    return c ? c->composite : none;
}

const Mask& GifImage::CompositeMask()
{
    static const Mask none;
    GifCanvas* c = TakeCanvas();
    return c ? c->mask : none;
}

int64_t GifImage::CanvasBytes() const { return shared_ ? shared_->LiveBytes() : 0; }

int64_t GifImage::DecodedBytes() const
{
    int64_t bytes = 0;
    for (const GifFrame& f : Frames())
        bytes += f.Raster ? static_cast<int64_t>(f.Raster->size()) : 0;
    return bytes + (HeaderOnly ? 0 : 2 * int64_t{Width} * Height * (Transparent ? 5 : 4));
}

std::unique_ptr<GifImage> GifImage::CreateCopy() const
{
    auto copy = std::make_unique<GifImage>();
    copy->Animated = Animated;
    copy->Empty = Empty;
    copy->Width = Width;
    copy->Height = Height;
    copy->Iterations = Iterations;
    copy->Speed = Speed;
    copy->Transparent = Transparent;
    copy->Visible = Visible;
    copy->ColorBits = ColorBits;
    copy->HeaderOnly = HeaderOnly;
    copy->shared_ = shared_;
    copy->CurrentFrame = 1;
    copy->Cycles = 1;
    return copy;
}

void GifImage::Draw(platform::Canvas& canvas, int x, int y, int w, int h)
{
    LastDrawRect = {x, y, x + w, y + h};
    if (!Visible || !Composable() || Frames().empty())
        return;
    GifCanvas* c = TakeCanvas();
    if (!c)
        return;
    if (Frames()[0].Transparent && !c->mask.IsEmpty())
        canvas.DrawMasked(LastDrawRect, c->composite, c->mask);
    else
        canvas.StretchDraw(LastDrawRect, c->composite);
}

int32_t GifImage::IntervalOf(int frame) const
{
    int32_t delay = frame >= 1 && frame <= FrameCount() ? Frames()[static_cast<size_t>(frame - 1)].Delay : 0;
    return std::max(base::MulDiv(delay, 100, std::max(Speed, 1)), int32_t{1});
}

void GifImage::SetAnimate(bool value, int64_t now)
{
    if (value == Animate)
        return;
    Animate = value;
    Cycles = 1;
    if (Animate && FrameCount() > 1) {
        Interval = FrameInterval();
        LastTime = now;
    }
}

bool GifImage::CheckTime(int64_t now, const std::function<void(const platform::Rect&)>& invalidate)
{
    if (!Animate || Empty || HeaderOnly || now - LastTime < Interval)
        return false;
    LastTime = now;
    if (Iterations > 0 && CurrentFrame == FrameCount()) {
        if (Cycles >= Iterations) {
            Animate = false;
            return false;
        }
        ++Cycles;
    }
    bool changed = false;
    if (SkipTick) {
        SkipTick = false;
    } else {
        StepFrame();
        changed = true;
        if (invalidate)
            invalidate(LastDrawRect);
    }
    Interval = FrameInterval();
    return changed;
}

int GifImage::PlanTicks(int64_t until, int32_t tick)
{
    if (!Animate || Empty || HeaderOnly || tick < 1)
        return 0;
    const int frames = FrameCount();
    // The first tick at or after moment t.
    const auto dueAt = [tick](int64_t t) { return t <= tick ? int64_t{tick} : (t + tick - 1) / tick * tick; };
    int frame = CurrentFrame;
    int64_t steps = 0;
    bool loopsLeftOut = false;
    while (Animate) {
        const int64_t due = dueAt(LastTime + Interval);
        if (due > until)
            break;
        // Once the first tick has passed and the last step fell on a tick, each frame waits the same
        // number of ticks in every loop, and the state comes back one loop later with one more pass
        // counted: the loops that end by until are taken whole, as long as none of them would be the
        // pass that ends the animation.
        if (!loopsLeftOut && !SkipTick && LastTime % tick == 0) {
            loopsLeftOut = true;
            const int perLoop = std::max(frames, 1);
            int64_t loop = 0;
            for (int f = 1; f <= perLoop; ++f)
                loop += dueAt(IntervalOf(f));
            int64_t loops = (until - LastTime) / loop;
            if (Iterations > 0)
                loops = std::min<int64_t>(loops, std::max(Iterations - Cycles, 0));
            LastTime += loops * loop;
            steps += loops * frames;
            if (Iterations > 0)
                Cycles = static_cast<int>(Cycles + loops);
            continue;
        }
        // One tick that is due, as CheckTime takes it.
        LastTime = due;
        if (Iterations > 0 && frame == frames) {
            if (Cycles >= Iterations) {
                Animate = false;
                break;
            }
            ++Cycles;
        }
        if (SkipTick) {
            SkipTick = false;
        } else {
            frame = frame >= frames ? 1 : frame + 1;
            ++steps;
        }
        Interval = IntervalOf(frame);
    }
    // From any canvas, one loop of steps gives the canvas that every later loop comes back to.
    if (frames > 0 && steps >= frames)
        steps = frames + (steps - frames) % frames;
    return static_cast<int>(steps);
}

void GifImage::StepFrame() { MoveTo(CurrentFrame >= FrameCount() ? 1 : CurrentFrame + 1); }

void StepTogether(std::span<GifImage* const> images, std::span<const int> steps)
{
    for (int round = 0;; ++round) {
        bool stepped = false;
        for (size_t i = 0; i < images.size() && i < steps.size(); ++i)
            if (steps[i] > round) {
                images[i]->StepFrame();
                stepped = true;
            }
        if (!stepped)
            return;
    }
}

void GifImage::SetCurrentFrame(int n)
{
    if (n == CurrentFrame)
        return;
    if (n > FrameCount())
        n = 1;
    else if (n <= 0)
        n = FrameCount();
    MoveTo(n);
}

const Bitmap* GifImage::FirstBitmap()
{
    if (!Composable() || shared_->frames.empty())
        return nullptr;
    GifShared& shared = *shared_;
    if (!shared.firstMade) {
        shared.firstMade = true;
        try {
            // Frame 1 alone on a canvas of its own, so that the animations are left as they are.
            std::shared_ptr<GifCanvas> still =
                FirstCanvas({shared.frames[0]}, Width, Height, shared.frames[0].Transparent);
            shared.firstBitmap = std::make_unique<Bitmap>(std::move(still->composite));
            if (!still->mask.IsEmpty())
                shared.firstMask = std::make_unique<Mask>(std::move(still->mask));
        } catch (const std::exception&) {
            shared.firstBitmap.reset();
            shared.firstMask.reset();
        }
    }
    return shared.firstBitmap.get();
}

Bitmap GifImage::FirstFrameAt(int width, int height, Color background) const
{
    if (!Composable() || Frames().empty() || width < 1 || height < 1 || Width < 1 || Height < 1)
        return Bitmap();
    const GifFrame& f = Frames()[0];
    // Outside the first frame the canvas is black, or transparent when that frame is.
    const uint32_t outside = Bitmap::ToStored(f.Transparent ? background : platform::kBlack);
    uint32_t stored[256];
    for (size_t i = 0; i < 256; ++i)
        stored[i] = Bitmap::ToStored(f.Transparent && i == f.TransparentIndex ? background : f.Colors[i]);
    // Each pixel takes the canvas pixel under its centre, as a stretched copy does.
    std::vector<int> columns(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x)
        columns[static_cast<size_t>(x)] = static_cast<int>((int64_t{2} * x + 1) * Width / (int64_t{2} * width)) - f.Left;
    Bitmap picture(width, height);
    for (int y = 0; y < height; ++y) {
        uint32_t* to = picture.Row(y);
        const int row = static_cast<int>((int64_t{2} * y + 1) * Height / (int64_t{2} * height)) - f.Top;
        if (!f.Raster || row < 0 || row >= f.Height) {
            std::fill(to, to + width, outside);
            continue;
        }
        const uint8_t* from = f.Raster->data() + static_cast<size_t>(row) * static_cast<size_t>(f.Width);
        for (int x = 0; x < width; ++x) {
            const int column = columns[static_cast<size_t>(x)];
            to[x] = column >= 0 && column < f.Width ? stored[from[column]] : outside;
        }
    }
    return picture;
}

const Mask* GifImage::FirstMask()
{
    FirstBitmap();
    return shared_ ? shared_->firstMask.get() : nullptr;
}

std::unique_ptr<GifImage> CreateAnimatedGif(std::span<const uint8_t> bytes, bool& notHandled, ImageCacheList* cache,
                                            const platform::Palette* palette)
{
    notHandled = true;
    auto image = std::make_unique<GifImage>();
    if (!image->LoadFromBytes(bytes, true) || !image->Animated)
        return nullptr;
    image->SetAnimate(false, 0);
    image->SetVisible(false);
    notHandled = false;
    if (image->LoadFromBytes(bytes, false, palette))
        return image;
    if (cache)
        cache->PurgeUnused();
    return nullptr;
}

std::optional<Bitmap> ReadGifStill(std::span<const uint8_t> bytes)
{
    try {
        GifImage image;
        if (!image.LoadFromBytes(bytes, false) || image.Frames().empty())
            return std::nullopt;
        const GifFrame& first = image.Frames()[0];
        std::shared_ptr<GifCanvas> still = FirstCanvas({first}, image.Width, image.Height, first.Transparent,
                                                       first.Transparent ? first.TransparentColor : platform::kBlack);
        return std::move(still->composite);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace vqx::html
