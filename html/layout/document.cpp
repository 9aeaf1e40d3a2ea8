/*
 * Builds, copies, lays out and paints a whole page on top of Cell, which walks the sections.
 * Layout must come before Draw: it numbers the positions and restarts the animations, and Draw
 * then paints what meets the clip rectangle and settles which form controls stay visible.
 * Scrolling only records the offset and marks the controls unplaced, leaving the rest to the next
 * Draw. Selection text is gathered by pointing TextCollector at a collector while the sections are
 * walked. The background picture is fetched on first request and holds a use of its image cache
 * entry until it is replaced or the page is cleared.
 */
#include "html/layout/document.h"

#include "html/layout/form_control.h"
#include "html/layout/inline_objects.h"

namespace vqx::html {

// The timer starts disabled; Layout and Draw enable it once there are animated images.
Document::Document(const DocumentServices& services) : Cell(this), services_(services)
{
    if (services_.Timers) {
        timer_ = services_.Timers->CreateTimer();
        timer_->SetEnabled(false);
        timer_->SetInterval(kTimerInterval);
        timer_->OnTimer = [this] { TimerTick(); };
    }
}

// The base is built as Cell(this), not with source's sections, because cloning them there would
// hand out a document whose own members are not constructed yet. They are cloned last, when the
// settings are in place.
Document::Document(const Document& source, bool forPrinting)
    : FontDefaults(source), Cell(this), services_(source.services_)
{
    ShowImages = source.ShowImages;
    Printing = source.Printing || forPrinting;
    ScrollY = source.ScrollY;
    ControlsMoved = source.ControlsMoved;
    SelFrom = source.SelFrom;
    SelTo = source.SelTo;
    OnBitmapRequest = source.OnBitmapRequest;
    OnImageRequest = source.OnImageRequest;
    ExpandFileName = source.ExpandFileName;
    OnObjectClick = source.OnObjectClick;
    Background = source.Background;
    links_ = source.links_;
    CopySectionsFrom(source);
}

Document::~Document()
{
    // Stopped first, so that no tick reaches the image list while the page is taken apart.
    if (timer_)
        timer_->SetEnabled(false);
    Clear();
}

std::unique_ptr<Document> Document::Clone() const { return std::make_unique<Document>(*this, true); }

void Document::Clear()
{
    if (!backgroundKey_.empty() && services_.Images)
        services_.Images->ImageCache.ReleaseUse(backgroundKey_);
    backgroundKey_.clear();
    backgroundImage_.reset();
    BackgroundSource.clear();
    BackgroundTried = false;
    // These are plain pointers to controls the forms own, so they go before FormList destroys the
    // controls.
    AllControls.clear();
    FormList.Clear();
    AnimatedImages.clear();
    Maps.Clear();
    PendingImages.Clear();
    SelFrom = 0;
    SelTo = 0;
    // The qualification matters: a bare Clear() would call this method again without end.
    Cell::Clear();
    links_.reset();
    printedPictures_.clear();
    printedBytes_ = 0;
}

std::shared_ptr<const platform::Bitmap> Document::PrintedPicture(const void* source, const void* mask,
                                                                 platform::Size size,
                                                                 const std::function<platform::Bitmap()>& make)
{
    // Pictures of many sizes on many pages would add up; past this the ones kept so far go, and the
    // copies of a picture on one page still share the one made for them.
    constexpr int64_t kMaxKeptBytes = int64_t{64} << 20;
    // Pictures are told apart by address and size, not by content, so the same picture at two
    // sizes is made twice.
    const PrintedKey key{source, mask, size.width, size.height};
    if (auto found = printedPictures_.find(key); found != printedPictures_.end())
        return found->second;
    // Made before the map is touched, so if make throws, the kept pictures and their byte count
    // stay as they were.
    auto picture = std::make_shared<const platform::Bitmap>(make());
    const int64_t bytes = int64_t{picture->Width()} * picture->Height() * 4;
    // At 4 bytes a pixel, a 2000 by 3000 picture counts 24,000,000 bytes. Two fit under the limit
    // of 67,108,864; the third would reach 72,000,000, so the map is emptied and holds only the
    // third. Images still holding an earlier picture keep it alive through their shared pointer.
    if (printedBytes_ + bytes > kMaxKeptBytes) {
        printedPictures_.clear();
        printedBytes_ = 0;
    }
    printedPictures_.emplace(key, picture);
    printedBytes_ += bytes;
    return picture;
}

const std::shared_ptr<LinkTargets>& Document::Links()
{
    // Made on first use, so a copy shares the targets only if they existed when it was made.
    if (!links_)
        links_ = std::make_shared<LinkTargets>();
    return links_;
}

void Document::SetFonts(const std::string& fontName, const std::string& preFontName, int16_t fontSize,
                        platform::Color fontColor, platform::Color hotSpotColor, platform::Color background)
{
    FontName = fontName.substr(0, 33);
    PreFontName = preFontName.substr(0, 33);
    FontSize = fontSize;
    FontColor = fontColor;
    HotSpotColor = hotSpotColor;
    SetBackground(background);
    // Runs after all the defaults are set, since the sections take their fonts from them.
    ApplyDefaultFonts();
}

void Document::SetBackground(platform::Color color)
{
    Background = color;
    if (OnBackgroundChange)
        OnBackgroundChange(this);
}

void Document::SetBackgroundBitmap(const std::string& name)
{
    if (!backgroundKey_.empty() && services_.Images)
        services_.Images->ImageCache.ReleaseUse(backgroundKey_);
    backgroundKey_.clear();
    backgroundImage_.reset();
    BackgroundSource = name;
    // Lets the next GetBackgroundBitmap try the new name.
    BackgroundTried = false;
}

const platform::Bitmap* Document::GetBackgroundBitmap()
{
    if (ShowImages && !BackgroundTried && !BackgroundSource.empty() && !backgroundImage_) {
        // The expanded name replaces the source, so the cache key and the pending entry below both
        // use it.
        if (!OnBitmapRequest && !OnImageRequest && ExpandFileName)
            BackgroundSource = ExpandFileName(BackgroundSource);
        Transparency transparent = Transparency::trNone;
        SharedMask mask;
        bool fromCache = false, delay = false;
        Picture picture = AcquireImage(BackgroundSource, transparent, mask, fromCache, delay);
        if (BitmapOf(picture))
            backgroundImage_ = std::get<std::shared_ptr<const platform::Bitmap>>(picture);
        if (!IsEmpty(picture) && services_.Images) {
            // The acquisition took a use of the entry; a background that is no bitmap gives it back.
            std::string key = ImageCacheList::KeyOf(BackgroundSource);
            if (backgroundImage_ && services_.Images->ImageCache.Find(key) >= 0)
                backgroundKey_ = key;
            else
                services_.Images->ImageCache.ReleaseUse(key);
        }
        if (delay)
            PendingImages.Add(BackgroundSource, PendingImageOwner(this));
        // Set on failure or delay too, so a missing picture is not requested again at every call.
        // With ShowImages off this is not reached, and the picture can still be fetched later.
        BackgroundTried = true;
    }
    return backgroundImage_.get();
}

void Document::SetYOffset(int32_t y)
{
    if (y == ScrollY)
        return;
    ScrollY = y;
    ControlsMoved = true;
    // A control still unplaced after the next Draw is hidden there, because ControlsMoved makes
    // Draw call HideControls.
    for (FormControl* control : AllControls)
        control->Placed = false;
}

void Document::HideControls()
{
    if (Printing || AllControls.empty())
        return;
    bool focusHere = false;
    // All controls are asked before any is touched, because one focused control changes how every
    // unplaced one is treated.
    for (FormControl* control : AllControls)
        focusHere = focusHere || control->Focused();
    for (FormControl* control : AllControls) {
        if (control->Placed)
            continue;
        // The focused control must keep the focus, so unplaced controls stay visible, out of sight.
        if (focusHere)
            control->MoveOutOfSight();
        else
            control->Hide();
    }
}

void Document::TimerTick()
{
    if (Printing)
        return;
    const int64_t now = services_.Clock ? services_.Clock->Milliseconds() : 0;
    for (GifImage* image : AnimatedImages)
        if (image->Drawn)
            image->CheckTime(now, services_.Repaint);
    if (timer_)
        timer_->SetInterval(kTimerInterval);
}

void Document::CollectSelection(SelectionCounter& collector)
{
    TextCollector = &collector;
    try {
        CopySelection();
    } catch (...) {
        // The collector belongs to the caller, so the pointer must not outlive this call, even
        // when a section throws.
        TextCollector = nullptr;
        throw;
    }
    TextCollector = nullptr;
}

int32_t Document::SelectionLength()
{
    if (SelTo <= SelFrom)
        return 0;
    SelectionCounter counter;
    CollectSelection(counter);
    return counter.Finish();
}

void Document::CopyToClipboard()
{
    if (SelTo <= SelFrom || !services_.Clipboard)
        return;
    // The selection is walked twice, first to count and then to copy, because the collector needs
    // the length up front.
    ClipboardCollector collector(*services_.Clipboard, SelectionLength());
    CollectSelection(collector);
    collector.Finish();
}

int32_t Document::Layout(platform::Canvas& canvas, int32_t y, int16_t width, int16_t& maxWidth, int32_t& curs)
{
    if (TextOnly)
        return 0;
    if (timer_)
        timer_->SetEnabled(false);
    // Raised before any section is laid out, so nested tables can tell this layout from the last
    // one.
    ++LayoutGeneration;
    for (size_t i = 0; i < FormList.Count(); ++i)
        FormList[i].FitControls(canvas);
    int32_t height = Cell::Layout(canvas, y, width, maxWidth, curs);
    const int64_t now = services_.Clock ? services_.Clock->Milliseconds() : 0;
    for (GifImage* image : AnimatedImages) {
        // Every layout restarts the animations at their first frame; when printing they stay
        // stopped there.
        image->SetCurrentFrame(1);
        image->SetAnimate(false, now);
        if (!Printing)
            image->SetAnimate(true, now);
    }
    if (timer_)
        timer_->SetEnabled(!AnimatedImages.empty());
    HideControls();
    // The lines moved: the controls still shown stand where the old lines put them.
    ControlsMoved = !AllControls.empty();
    return height;
}

int32_t Document::Draw(platform::Canvas& canvas, const platform::Rect& clipRect, int16_t clipWidth, int16_t x,
                       int32_t y)
{
    if (TextOnly)
        return y;
    // The bottom of the painted area in page coordinates: scrolled to 1000 with a clip bottom of
    // 600, it is 1600.
    PageEnd = ScrollY + clipRect.bottom;
    if (timer_)
        timer_->SetEnabled(false);
    // A picture runs while it shows: a paint clears the flag of each picture whose last place it covers,
    // and sets it again for those it shows. Pictures elsewhere keep theirs, so that one picture
    // repainting itself leaves the others on the screen running.
    for (GifImage* image : AnimatedImages)
        if (image->LastDrawRect.top < clipRect.bottom && image->LastDrawRect.bottom > clipRect.top)
            image->Drawn = false;
    int32_t bottom = Cell::Draw(canvas, clipRect, clipWidth, x, y);
    // Done after the sections are drawn, since HideControls goes by the Placed flags as they stand
    // then.
    if (ControlsMoved) {
        HideControls();
        ControlsMoved = false;
    }
    if (timer_)
        timer_->SetEnabled(!AnimatedImages.empty());
    return bottom;
}

}  // namespace vqx::html
