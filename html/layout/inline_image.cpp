// Images in the text: their attributes and size, how a picture is obtained, and how it is drawn.

#include <algorithm>
#include <exception>
#include <optional>

#include "base/mul_div.h"
#include "base/short_text.h"
#include "html/layout/bevel_frame.h"
#include "html/layout/cell.h"
#include "html/layout/document.h"
#include "html/layout/inline_objects.h"
#include "html/resources/dib.h"
#include "html/resources/image_loading.h"
#include "platform/host_path.h"

namespace vqx::html {

using platform::Bitmap;
using platform::Color;

namespace {

// DistanceToNext returns this when no image stands at or after the position asked for.
constexpr int32_t kNoImage = 9999;
// Placeholders at most this big show no picture, only their frame and text.
constexpr int kSmallestPlaceholderPicture = 23;
// ComputeSize adds this to the width of the Alt text and uses it as the least height, unless both
// WIDTH and HEIGHT fix the size. Draw starts the text 24 units from the left edge, so the text
// clears the picture in front of it.
constexpr int kPlaceholderMinimum = 24;

// Sizes are held in 16 bits while the arithmetic is done in int. A width of 40000 becomes 32767
// here, where a plain cast would wrap it to -25536.
int16_t Clamp16(int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

// Strips control characters as well as blanks from both ends. The cast to unsigned char matters:
// where char is signed, bytes from 128 up would be negative and would be trimmed too.
std::string Trimmed(std::string_view s)
{
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= 32)
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32)
        s.remove_suffix(1);
    return std::string(s);
}

std::string HostPathOf(const std::string& name) { return platform::HostPathFromDosName(name).string(); }

// The length test comes first because size() - 4 would wrap around for a name shorter than four
// characters.
bool HasGifExtension(const std::string& name)
{
    return name.size() >= 4 && base::AsciiUpper(std::string_view(name).substr(name.size() - 4)) == ".GIF";
}

}  // namespace

// ---- the image's attributes

InlineImage::InlineImage(const AttributeList& attributes)
{
    // Attributes are taken in list order, so a later duplicate overwrites an earlier one. Symbols
    // without a case are ignored, and the fields they would set keep their defaults.
    for (const auto& a : attributes) {
        switch (a->Symbol) {
        case symSrc:
            Source = a->Text;
            break;
        case symAlt:
            Alt = a->Text;
            break;
        case symAlign: {
            // The keyword is compared without regard to case. A value that is not listed leaves
            // Align as it was instead of resetting it.
            std::string v = base::AsciiUpper(a->Text);
            if (v == "TOP")
                Align = ImageAlign::Top;
            else if (v == "MIDDLE" || v == "ABSMIDDLE")
                Align = ImageAlign::Middle;
            else if (v == "LEFT")
                Align = ImageAlign::Left;
            else if (v == "RIGHT")
                Align = ImageAlign::Right;
            break;
        }
        case symBorder:
            Borderless = a->Value == 0;
            break;
        case symTransp:
            Transparent = Transparency::trLowerLeft;
            break;
        case symHeight:
            // The height is at least 1, so a HEIGHT of 0 or less still counts as given. Zero in
            // AttrHeight therefore means that there was no such attribute, which ComputeSize
            // relies on.
            AttrHeight = Clamp16(std::max(a->Value, 1));
            break;
        case symWidth:
            if (a->Text.find('%') == std::string::npos) {
                // A width of zero or less is stored as it is, but ComputeSize tests for AttrWidth
                // > 0 and so treats it as not given.
                AttrWidth = Clamp16(a->Value);
            } else if (a->Value >= 1 && a->Value <= 100) {
                // AttrWidth now holds a percentage instead of units, and WidthIsPercent tells the
                // two apart. A percentage outside 1 to 100 is dropped, leaving both fields
                // untouched.
                AttrWidth = static_cast<int16_t>(a->Value);
                WidthIsPercent = true;
            }
            break;
        case symHspace:
            // A negative margin counts by its magnitude, up to kMaxHSpace. Widening to 64 bits
            // first keeps the absolute value of the smallest int from overflowing.
            HSpace = static_cast<int16_t>(std::min<int64_t>(std::abs(int64_t{a->Value}), kMaxHSpace));
            break;
        case symIsmap:
            IsMap = true;
            break;
        case symUsemap: {
            UseMap = true;
            // The map name is stored in upper case without its leading '#', so " #Nav " becomes
            // "NAV". A lone "#" is kept, since the size test wants at least one character after
            // it.
            std::string name = base::AsciiUpper(Trimmed(a->Text));
            if (name.size() > 1 && name.front() == '#')
                name.erase(0, 1);
            MapName = name;
            break;
        }
        default:
            break;
        }
    }
}

InlineImage::~InlineImage()
{
    // Gives back the use counted in ObtainPicture or Clone. The key is computed from Source again,
    // so Source must not change while the use is held, and Document must still be alive at this
    // point.
    if (holdsUse_ && Document && Document->Images())
        Document->Images()->ImageCache.ReleaseUse(ImageCacheList::KeyOf(Source));
}

// Makes the image for another document, carrying over the size already computed and the picture
// already obtained, so that nothing is fetched again. InputControl is copied as a pointer, so both
// images refer to the same control.
std::unique_ptr<InlineImage> InlineImage::Clone(html::Document& newDocument) const
{
    std::unique_ptr<InlineImage> copy(new InlineImage());
    copy->Pos = Pos;
    copy->SizeFixed = SizeFixed;
    copy->PictureHeight = PictureHeight;
    copy->PictureWidth = PictureWidth;
    copy->BoxHeight = BoxHeight;
    copy->BoxWidth = BoxWidth;
    copy->AttrHeight = AttrHeight;
    copy->AttrWidth = AttrWidth;
    copy->Align = Align;
    copy->WidthIsPercent = WidthIsPercent;
    copy->Borderless = Borderless;
    copy->HSpace = HSpace;
    copy->Source = Source;
    copy->Alt = Alt;
    copy->Image = Image;
    copy->Mask = Mask;
    copy->IsMap = IsMap;
    copy->UseMap = UseMap;
    copy->MapName = MapName;
    copy->Transparent = Transparent;
    copy->LinkBorder = LinkBorder;
    copy->InputControl = InputControl;
    copy->Document = &newDocument;
    // The copy releases a use in its own destructor, so it has to count one of its own here.
    // Without that, the cache would be told of two releases for one use.
    if (holdsUse_ && newDocument.Images()) {
        newDocument.Images()->ImageCache.AddUse(ImageCacheList::KeyOf(Source));
        copy->holdsUse_ = true;
    }
    // The Image assigned above is still the animation of this image. The copy gets its own, so
    // that the playing state of one page does not move the other.
    if (GifImage* gif = Animation()) {
        copy->ownAnimation_ = gif->CreateCopy();
        copy->Image = copy->ownAnimation_;
    }
    return copy;
}

// ---- the picture

Picture Document::AcquireImage(const std::string& name, Transparency& transparent, SharedMask& mask, bool& fromCache,
                               bool& delay)
{
    // All outputs are reset before the first return, so a caller that gets an empty picture can
    // rely on them: delay alone tells a picture still to come from one that cannot be had.
    mask.reset();
    fromCache = false;
    delay = false;
    ImageResources* resources = services_.Images;
    if (name.empty() || !resources)
        return {};
    ImageCacheList& cache = resources->ImageCache;
    const std::string key = ImageCacheList::KeyOf(name);
    // The lookup comes before the check for room, so pictures already held are still served when
    // the cache is full.
    if (int index = cache.Find(key); index >= 0) {
        CachedImage& entry = cache.ItemAt(static_cast<size_t>(index));
        Picture picture = cache.TakeItem(static_cast<size_t>(index));
        fromCache = true;
        if (const Bitmap* bitmap = BitmapOf(picture)) {
            // Transparency that came with the picture itself overrides what this image asked for,
            // so another image showing the same picture gets it without a TRANSP attribute.
            if (entry.Transparent == Transparency::trGif || entry.Transparent == Transparency::trPng) {
                transparent = entry.Transparent;
            } else if (transparent == Transparency::trLowerLeft) {
                // The mask is made the first time an image asks for lower-left transparency and is
                // kept in the entry. The picture may have been cached earlier by an image that did
                // not ask, and then has no mask yet.
                if (!entry.Mask)
                    entry.Mask = std::make_shared<const platform::Mask>(MakeMask(*bitmap, false, Color()));
                entry.Transparent = Transparency::trLowerLeft;
            }
        }
        mask = entry.Mask;
        return picture;
    }
    // Past the memory the cache allows, a picture not decoded yet is one that cannot be obtained.
    if (!cache.HasRoom())
        return {};

    Picture picture;
    const platform::Palette* palette = resources->DecodePalette();
    // The picture comes from one source only: OnBitmapRequest if it is set, else OnImageRequest,
    // else a file. A handler that supplies nothing does not lead to a try at the next source.
    if (OnBitmapRequest) {
        std::unique_ptr<Bitmap> bitmap;
        // This value stands for "no transparent colour". If the handler leaves it unchanged, a
        // mask is made only when the image itself asked for lower-left transparency.
        Color colour(0xFFFFFFFF);
        OnBitmapRequest(name, bitmap, colour);
        if (bitmap) {
            if (colour != Color(0xFFFFFFFF)) {
                mask = std::make_shared<const platform::Mask>(MakeMask(*bitmap, true, colour));
                transparent = Transparency::trGif;
            } else if (transparent == Transparency::trLowerLeft) {
                mask = std::make_shared<const platform::Mask>(MakeMask(*bitmap, false, Color()));
            }
            picture = std::shared_ptr<const Bitmap>(std::move(bitmap));
        }
    } else if (OnImageRequest) {
        base::MemoryStream* stream = nullptr;
        try {
            OnImageRequest(name, stream);
        } catch (const std::exception&) {
            // A picture whose member cannot be expanded (damaged, or locked against the reader) is one
            // that cannot be obtained: it shows the error picture, and the page keeps its text.
            stream = nullptr;
        }
        // The data is to arrive later. The picture stays empty, so nothing is cached below, and
        // delay makes ObtainPicture enter the image in PendingImages.
        if (IsPendingStream(stream)) {
            delay = true;
        } else if (stream && stream->Size() > 0) {
            std::span<const uint8_t> bytes(stream->Memory(), static_cast<size_t>(stream->Size()));
            bool notHandled = true;
            // The type is judged by the first bytes and not by the name. Taking the smaller of the
            // size and 5 keeps the span inside a stream shorter than that.
            ImageType type = ImageTypeOf(bytes.first(std::min<size_t>(bytes.size(), 5)));
            if (type == itGif || type == itGif89a)
                if (auto gif = CreateAnimatedGif(bytes, notHandled, &cache, palette))
                    picture = std::shared_ptr<GifImage>(std::move(gif));
            // The general loader runs for other types and for a GIF that CreateAnimatedGif has
            // left marked as not handled.
            if (notHandled)
                if (LoadedBitmap bitmap = LoadImageAndMask(*resources, *stream, transparent, mask))
                    picture = bitmap;
        }
    } else {
        const std::string path = HostPathOf(name);
        bool notHandled = true;
        if (HasGifExtension(name)) {
            std::vector<uint8_t> bytes = ReadFileBytes(path);
            if (auto gif = CreateAnimatedGif(bytes, notHandled, &cache, palette))
                picture = std::shared_ptr<GifImage>(std::move(gif));
        }
        if (notHandled)
            if (LoadedBitmap bitmap = LoadImageAndMask(*resources, path, transparent, mask))
                picture = bitmap;
    }

    if (!IsEmpty(picture)) {
        try {
            auto entry = std::make_unique<CachedImage>();
            entry->Image = picture;
            entry->Mask = mask;
            // Transparency is recorded only together with a mask. An entry marked trNone can still
            // get its lower-left mask later, in the lookup branch above.
            entry->Transparent = mask ? transparent : Transparency::trNone;
            cache.Add(key, std::move(entry));
        } catch (const std::exception&) {
            // The picture stays with the caller; it is only not shared.
        }
    }
    return picture;
}

// Leaves Image holding the real picture, the default picture while the data is pending, or the
// error picture. With no image resources it may stay empty, which ShowsPlaceholder also treats as
// a placeholder.
void InlineImage::ObtainPicture(html::Document& document)
{
    // Names are expanded only when no handler supplies the pictures. This must come before the
    // pending lookup and the cache calls, since both go by Source.
    if (!document.OnBitmapRequest && !document.OnImageRequest && document.ExpandFileName)
        Source = document.ExpandFileName(Source);
    bool delay = false;
    // Data already awaited for the same Source is not requested again. This image only adds itself
    // to the list of those waiting.
    if (document.PendingImages.IndexOf(Source) != base::StringList<PendingImageOwner>::npos) {
        delay = true;
    } else {
        bool fromCache = false;
        Picture picture = document.AcquireImage(Source, Transparent, Mask, fromCache, delay);
        // A picture taken from the cache or added to it counts this image as one of its users.
        holdsUse_ = !IsEmpty(picture) && document.Images() &&
                    document.Images()->ImageCache.Find(ImageCacheList::KeyOf(Source)) >= 0;
        if (GifImage* gif = GifOf(picture)) {
            // The image that was just decoded gets a copy too, not only the ones that come from the
            // cache: what the cache keeps is then the decoded frames alone, and a canvas composed for
            // the page goes with the page.
            ownAnimation_ = gif->CreateCopy();
            picture = ownAnimation_;
            // The list takes a plain pointer while ownAnimation_ owns the object, so the pointer
            // is good only as long as this image keeps its animation.
            document.AnimatedImages.push_back(ownAnimation_.get());
        }
        Image = std::move(picture);
    }
    if (!IsEmpty(Image))
        return;
    ImageResources* resources = document.Images();
    if (delay) {
        Image = resources ? Picture(resources->DefaultImage) : Picture();
        document.PendingImages.Add(Source, PendingImageOwner(this));
    } else {
        Image = resources ? Picture(resources->ErrorImage) : Picture();
        Mask = resources ? resources->ErrorImageMask : nullptr;
        Transparent = Transparency::trLowerLeft;
    }
}

bool InlineImage::ShowsPlaceholder() const
{
    const ImageResources* resources = Document ? Document->Images() : nullptr;
    if (!Document || !Document->ShowImages || IsEmpty(Image) || !resources)
        return true;
    // An animation has no Bitmap, so b is null and it counts as a real picture. The engine's
    // pictures are recognised by address, not by content.
    const Bitmap* b = BitmapOf(Image);
    return b && (b == resources->DefaultImage.get() || b == resources->ErrorImage.get());
}

platform::Size InlineImage::NaturalSize(const html::Document& document) const
{
    // Without the engine pictures a placeholder still has their 16 × 16 size.
    constexpr platform::Size kPlaceholder{16, 16};
    if (!document.ShowImages) {
        const ImageResources* r = document.Images();
        return r ? platform::Size{r->DefaultImage->Width(), r->DefaultImage->Height()} : kPlaceholder;
    }
    if (const Bitmap* b = BitmapOf(Image))
        return {b->Width(), b->Height()};
    if (const GifImage* g = GifOf(Image))
        return {g->Width, g->Height};
    return kPlaceholder;
}

platform::FontDescription InlineImage::PlaceholderFont(Color colour)
{
    platform::FontDescription font;
    font.face = "Arial";
    font.size = 8;
    font.color = colour;
    return font;
}

// Called by layout. The picture is fetched on the first call that finds Image empty, and SizeFixed
// keeps later calls from working the size out again. Document is set first because
// ShowsPlaceholder reads it.
void InlineImage::ComputeSize(html::Document& document, platform::Canvas& canvas, const FontRun& run,
                              int availableWidth)
{
    Document = &document;
    if (document.ShowImages && IsEmpty(Image) && !Source.empty())
        ObtainPicture(document);
    const platform::Size natural = NaturalSize(document);
    const int iw = natural.width, ih = natural.height;
    const bool placeholder = ShowsPlaceholder();
    int width = PictureWidth, height = PictureHeight;
    if (!SizeFixed) {
        if (placeholder) {
            // With both sizes given, the box is final before the picture arrives, so the text
            // around it need not move. Otherwise SizeFixed stays false, and a later layout takes
            // the measures of the real picture.
            if (AttrWidth > 0 && AttrHeight > 0 && !WidthIsPercent) {
                width = AttrWidth;
                height = AttrHeight;
                SizeFixed = true;
            } else {
                width = iw;
                height = ih;
            }
        } else if (WidthIsPercent) {
            // A percentage depends on the width available, so SizeFixed is left false and each
            // layout computes it anew: 50 percent of 400 gives 200, and of 300 gives 150.
            width = base::MulDiv(availableWidth, AttrWidth, 100);
            height = AttrHeight ? AttrHeight : ih;
        } else if (AttrWidth > 0 && AttrHeight > 0) {
            width = AttrWidth;
            height = AttrHeight;
            SizeFixed = true;
        } else if (AttrHeight > 0) {
            height = AttrHeight;
            // The missing side follows the proportions of the picture: a 200 by 100 picture with
            // HEIGHT 50 becomes 50 * 200 / 100 = 100 wide. The test of ih avoids a division by
            // zero.
            width = ih > 0 ? base::MulDiv(AttrHeight, iw, ih) : 0;
            SizeFixed = true;
        } else if (AttrWidth > 0) {
            width = AttrWidth;
            height = iw > 0 ? base::MulDiv(AttrWidth, ih, iw) : 0;
            SizeFixed = true;
        } else {
            width = iw;
            height = ih;
            SizeFixed = true;
        }
        // Makes room for the Alt text on one line. A 16 by 16 placeholder whose text measures 60
        // by 14 gets a width of 60 + 2 + 24 = 86 and a height of 24.
        if (placeholder && !SizeFixed) {
            int tw = 0, th = 0;
            if (!Alt.empty()) {
                platform::FontDescription old = canvas.Font();
                canvas.SetFont(PlaceholderFont(platform::kBlack));
                platform::Size extent = canvas.TextExtent(Alt);
                canvas.SetFont(old);
                tw = extent.width + 2;
                th = extent.height;
            }
            width = std::max(width, tw + kPlaceholderMinimum);
            height = std::max({height, th, kPlaceholderMinimum});
        }
    }
    PictureWidth = Clamp16(width);
    PictureHeight = Clamp16(height);
    BoxWidth = PictureWidth;
    BoxHeight = PictureHeight;
    LinkBorder = run.IsLink() && !Borderless;
    // The box grows by one unit on each side for the link's frame, while PictureWidth and
    // PictureHeight keep the size of the picture alone.
    if (LinkBorder) {
        BoxWidth = Clamp16(BoxWidth + 2);
        BoxHeight = Clamp16(BoxHeight + 2);
    }
}

// ---- floating

int16_t InlineImage::PlaceFloat(int32_t y, IndentMap& indents, bool atLineStart)
{
    if (!Floats())
        return BoxHeight;
    PlacedAtLineStart = atLineStart;
    // HSpace is reserved on the side facing the text only. With a box of 100 and HSpace 5, 105
    // units are taken; a left float starts at the margin and a right one ends at it.
    const int w = BoxWidth + HSpace;
    if (Align == ImageAlign::Left) {
        FloatX = Clamp16(indents.LeftAt(y) - indents.LeftEdge);
        indents.AddFloat(y, w, BoxHeight, 1);
    } else {
        // The margin is read before the float is entered, so the image is placed against the
        // floats already there and not against itself.
        const int right = indents.RightAt(y);
        indents.AddFloat(y, w, BoxHeight, 3);
        FloatX = Clamp16(right - BoxWidth);
    }
    return BoxHeight;
}

// ---- drawing

namespace {

// The device pixels that width × height logical units cover on the canvas, but no more than the
// picture has: paper gets neither a picture larger than it is printed nor one finer than its source.
platform::Size PrintedSize(const platform::Canvas& canvas, int width, int height, int pictureWidth, int pictureHeight)
{
    // Example: 96 units at 96 per inch on a 600 dpi printer cover 600 pixels, but a picture 200
    // pixels wide is held to 200. The result is never below 1, so a bitmap can be made from it.
    const int ppi = canvas.LogicalResolution();
    const platform::DeviceCaps device = canvas.Device();
    const int w = ppi > 0 ? base::MulDiv(width, device.pixelsPerInchX, ppi) : width;
    const int h = ppi > 0 ? base::MulDiv(height, device.pixelsPerInchY, ppi) : height;
    return {std::clamp(w, 1, std::max(pictureWidth, 1)), std::clamp(h, 1, std::max(pictureHeight, 1))};
}

// A picture as it looks stretched to size, with its transparent parts white, as it goes onto paper.
Bitmap ScaledOnWhite(const Bitmap& picture, const platform::Mask* mask, platform::Size size)
{
    // The mask is read at the picture's own coordinates below, so one of another size would be
    // read in the wrong places. It is ignored instead.
    if (mask && (mask->Width() != picture.Width() || mask->Height() != picture.Height()))
        mask = nullptr;
    Bitmap scaled(size.width, size.height);
    // Words with alpha stay so; the paper's copy puts them over white.
    scaled.SetHasAlpha(picture.HasAlpha());
    // Picks the source pixel under the centre of each target pixel. From 4 to 2 pixels this gives
    // 1 and 3, from 2 to 4 it gives 0, 0, 1, 1. The result stays below from because 2i + 1 is less
    // than 2 * to.
    const auto centre = [](int i, int from, int to) {
        return static_cast<int>((int64_t{2} * i + 1) * from / (int64_t{2} * to));
    };
    std::vector<int> columns(static_cast<size_t>(size.width));
    for (int x = 0; x < size.width; ++x)
        columns[static_cast<size_t>(x)] = centre(x, picture.Width(), size.width);
    for (int y = 0; y < size.height; ++y) {
        const int sy = centre(y, picture.Height(), size.height);
        const uint32_t* from = picture.Row(sy);
        uint32_t* to = scaled.Row(y);
        for (int x = 0; x < size.width; ++x) {
            const int sx = columns[static_cast<size_t>(x)];
            to[x] = mask && mask->IsTransparent(sx, sy) ? Bitmap::ToStored(platform::kWhite) : from[sx];
        }
    }
    return scaled;
}

}  // namespace

// topY and baseY are document positions, and ScrollY turns them into canvas ones. An image that
// has not been through ComputeSize or Clone has no Document and draws nothing. Font, brush and
// text alignment are put back at the end.
void InlineImage::Draw(platform::Canvas& canvas, int16_t x, int32_t topY, int32_t baseY, const FontRun& run)
{
    if (!Document)
        return;
    html::Document& document = *Document;
    const ImageResources* resources = document.Images();
    const int32_t t = topY - document.ScrollY;
    const int32_t b = baseY - document.ScrollY;
    const bool placeholder = ShowsPlaceholder();
    Picture picture = document.ShowImages ? Image : (resources ? Picture(resources->DefaultImage) : Picture());

    const platform::Brush oldBrush = canvas.GetBrush();
    canvas.SetBrush({oldBrush.color, platform::BrushStyle::Clear});
    const platform::FontDescription oldFont = canvas.Font();
    const platform::TextAlign oldAlign = canvas.GetTextAlign();
    canvas.SetFont(PlaceholderFont(platform::kBlack));
    const int inset = (placeholder ? 4 : 0) + (LinkBorder ? 1 : 0);

    int32_t boxTop = t;
    if (Align == ImageAlign::Bottom)
        boxTop = b - BoxHeight;
    else if (Align == ImageAlign::Middle)
        boxTop = run.Descent() + b - run.CharHeight() / 2 - BoxHeight / 2;

    const bool tooSmall = placeholder && (PictureWidth <= kSmallestPlaceholderPicture || PictureHeight <= kSmallestPlaceholderPicture);
    if (!tooSmall && !IsEmpty(picture)) {
        const int px = x + inset;
        const int py = static_cast<int>(boxTop) + inset;
        DrawX = Clamp16(px);
        // DrawX stays in canvas coordinates, but DrawY gets the scroll position added back, so it
        // remains valid in the document when the page scrolls. Both keep their old values when no
        // picture is drawn.
        DrawY = py + document.ScrollY;
        const bool printing = canvas.Device().IsPrinter();
        const bool engineBitmap = placeholder && BitmapOf(picture);
        GifImage* gif = GifOf(picture);
        if (gif && !printing) {
            gif->SetVisible(true);
            gif->Draw(canvas, px, py, PictureWidth, PictureHeight);
            // Drawn outside the clip (its section reaches into the paint, the picture does not), it
            // has not been shown.
            const std::optional<platform::Rect> clip = canvas.ClipRect();
            if (!clip || !clip->Intersected(gif->LastDrawRect).IsEmpty())
                gif->Drawn = true;
        } else {
            const Bitmap* bitmap = BitmapOf(picture);
            // With images turned off the default picture is drawn instead, and Mask belongs to the
            // picture it replaces.
            const platform::Mask* mask = document.ShowImages ? Mask.get() : nullptr;
            const bool masked = !gif && mask && (Transparent != Transparency::trNone ||
                                         (resources && bitmap == resources->ErrorImage.get()));
            if (bitmap || gif) {
                // The engine's own pictures are drawn at their natural size inside the
                // placeholder, whatever size the attributes give; other pictures are stretched to
                // the size from layout.
                const int w = engineBitmap ? bitmap->Width() : PictureWidth;
                const int h = engineBitmap ? bitmap->Height() : PictureHeight;
                if (printing) {
                    // Paper takes a device-independent copy, fitted to the screen's palette when it has
                    // one, at the size it is printed; an animation prints its first frame.
                    const platform::Palette* palette =
                        resources && resources->EnginePalette ? &*resources->EnginePalette : nullptr;
                    const platform::Size size = gif ? PrintedSize(canvas, w, h, gif->Width, gif->Height)
                                                    : PrintedSize(canvas, w, h, bitmap->Width(), bitmap->Height());
                    const void* source = gif ? static_cast<const void*>(&gif->Frames()) : bitmap;
                    // A plain picture printed at its own size goes to paper as it is.
                    const auto* held = std::get_if<std::shared_ptr<const Bitmap>>(&picture);
                    // held is null for an animation, and testing it first keeps bitmap from being
                    // dereferenced when there is none.
                    const bool asItIs = held && !masked && !palette && !bitmap->HasAlpha() &&
                                        size.width == bitmap->Width() && size.height == bitmap->Height();
                    const std::shared_ptr<const Bitmap> printed = asItIs ? *held :
                        document.PrintedPicture(source, masked ? mask : nullptr, size, [&] {
                            Bitmap still = gif ? gif->FirstFrameAt(size.width, size.height, platform::kWhite)
                                               : ScaledOnWhite(*bitmap, masked ? mask : nullptr, size);
                            // Without a palette and without alpha the device-independent copy gives
                            // the same pixels back, so a large picture is not converted twice for nothing.
                            if (still.IsEmpty() || (!palette && !still.HasAlpha()))
                                return still;
                            return Dib(still, palette).ToBitmap();
                        });
                    canvas.DrawShared({px, py, px + w, py + h}, printed);
                } else if (masked) {
                    DrawTransparent(canvas, *bitmap, *mask, px, py, w, h);
                } else {
                    canvas.StretchDraw({px, py, px + w, py + h}, *bitmap);
                }
            }
        }
    }

    canvas.SetTextAlign(platform::TextAlign::Top);
    const int top = static_cast<int>(boxTop);
    if (placeholder && !LinkBorder) {
        canvas.SetFont(PlaceholderFont(oldFont.color));
        WrapTextInBox(canvas, x + 24, top + inset, x + PictureWidth - 2, top + PictureHeight - 1, Alt);
        BevelFrame(document, canvas, x, top, x + PictureWidth - 1, top + PictureHeight - 1, false);
    }
    // The link frame takes the place of the bevel and also goes around real pictures. The clear
    // brush keeps the rectangle from painting over what was drawn inside it.
    if (LinkBorder) {
        const Color linkColour = run.Font().Properties().color;
        canvas.SetFont(PlaceholderFont(linkColour));
        if (placeholder)
            WrapTextInBox(canvas, x + 24, top + inset, x + PictureWidth - 2, top + PictureHeight - 1, Alt);
        const platform::Pen oldPen = canvas.GetPen();
        canvas.SetPen({linkColour, 1, platform::PenStyle::Solid});
        canvas.SetBrush({oldBrush.color, platform::BrushStyle::Clear});
        canvas.Rectangle({x, top, x + BoxWidth, top + BoxHeight});
        canvas.SetPen(oldPen);
    }
    canvas.SetFont(oldFont);
    canvas.SetBrush(oldBrush);
    canvas.SetTextAlign(oldAlign);
}

// ---- the list of a section's images

InlineImage* InlineImageList::ImageAt(int32_t pos) const
{
    for (const auto& image : *this)
        if (image->Pos == pos)
            return image.get();
    return nullptr;
}

// Returns -1 and leaves align untouched when no image stands at pos. Otherwise the height includes
// the link frame.
int16_t InlineImageList::HeightAt(int32_t pos, ImageAlign& align) const
{
    InlineImage* image = ImageAt(pos);
    if (!image)
        return -1;
    align = image->Align;
    return image->BoxHeight;
}

int16_t InlineImageList::WidthAt(int32_t pos, ImageAlign& align) const
{
    InlineImage* image = ImageAt(pos);
    if (!image)
        return -1;
    align = image->Align;
    return image->BoxWidth;
}

// An image exactly at pos gives 0. The first match is returned, so the list must be in order of
// Pos: with images at 5 and 12, position 6 gives 6 and position 13 gives kNoImage.
int32_t InlineImageList::DistanceToNext(int32_t pos) const
{
    for (const auto& image : *this)
        if (image->Pos >= pos)
            return image->Pos - pos;
    return kNoImage;
}

}  // namespace vqx::html
