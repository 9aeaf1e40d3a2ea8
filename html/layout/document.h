#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>

#include "base/owning_list.h"
#include "html/layout/cell.h"
#include "html/layout/fonts.h"
#include "base/stream.h"
#include "base/string_list.h"
#include "html/resources/engine_images.h"
#include "html/resources/gif_image.h"
#include "html/resources/image_map.h"
#include "html/resources/selection_collectors.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/clipboard.h"
#include "platform/controls.h"
#include "platform/windowless_controls.h"
#include "platform/color.h"
#include "platform/notifier.h"
#include "platform/screen.h"
#include "platform/timer.h"

namespace vqx::html {

class Form;
class FormControl;

// The handlers of the document's requests and notices. They carry no sender: whoever installs one (the
// viewer that shows the document) binds itself into it, so the document knows nothing of its viewer.
using BitmapRequestHandler =
    std::function<void(const std::string& SRC, std::unique_ptr<platform::Bitmap>& Bitmap, platform::Color& Color)>;
// The handler keeps the stream it answers with; it may answer with none, or with the image resources'
// PendingImageStream when the picture is not yet available.
using ImageRequestHandler = std::function<void(const std::string& SRC, base::MemoryStream*& Stream)>;
using FormSubmitHandler =
    std::function<void(const std::string& Action, const std::string& Target, const std::string& EncType,
                       const std::string& Method, std::unique_ptr<base::StringList<>> Results)>;
// Raised by the parser, which finds the handler in the document, and by a frame document's reader.
using ScriptHandler = std::function<void(const std::string& Language, const std::string& Script)>;
// Obj is the button, check box or radio button clicked.
using ObjectClickHandler = std::function<void(FormControl* Obj, const std::string& OnClick)>;
using BackgroundChangeEvent = std::function<void(Document* Sender)>;
// The sender is the control that has received the focus.
using ControlFocusEvent = std::function<void(FormControl* Sender)>;

class InlineImage;

// Who waits for an image source that was not available yet: an image object, or the document for
// its background picture.
using PendingImageOwner = std::variant<InlineImage*, Document*>;

// Asks the window to repaint a rectangle of the view (window coordinates, background erased).
using RepaintRequest = std::function<void(const platform::Rect& r)>;

// What a document needs of the platform. Screen measures fonts (every font run caches its metrics
// from it) and must outlive the document; the others may be absent in a printed copy or a test.
// Images holds the image library, the engine pictures and the image cache; without it no picture is
// read and images show their placeholders. Clock and Repaint let animated images step.
struct DocumentServices {
    platform::Canvas* Screen = nullptr;
    platform::TimerFactory* Timers = nullptr;
    platform::Clipboard* Clipboard = nullptr;
    platform::Notifier* Notifier = nullptr;
    platform::SystemColors Colors;
    ImageResources* Images = nullptr;
    const platform::Clock* Clock = nullptr;
    RepaintRequest Repaint;
    // Makes the window controls of the page's forms on the viewer's drawing surface. Without it the
    // controls keep their state without a window and are seen only as pictures (printing, rendering).
    platform::ControlFactory* Controls = nullptr;
};

// The services of a document that is only built, laid out and drawn: fonts measured on screen.
inline DocumentServices ScreenServices(platform::Canvas& screen)
{
    DocumentServices services;
    services.Screen = &screen;
    return services;
}

// The whole document: a cell that also holds everything document-wide — the default fonts and
// colours (FontName, PreFontName, FontSize, FontColor, HotSpotColor of FontDefaults), the background,
// the scroll offset, the selection, the forms' controls, the image maps, the animated images and
// their timer, and what printing needs.
class Document : public FontDefaults, public Cell {
public:
    static constexpr int kTimerInterval = 50;

    explicit Document(const DocumentServices& services);
    // A copy for printing: the sections and the settings block, no timer and no controls.
    Document(const Document& source, bool forPrinting);
    ~Document() override;

    std::unique_ptr<Document> Clone() const;

    // --- the block that Clone copies whole
    bool ShowImages = true;
    bool Printing = false;
    int32_t ScrollY = 0;
    bool ControlsMoved = false;
    int32_t SelFrom = 0;
    int32_t SelTo = 0;
    BitmapRequestHandler OnBitmapRequest;
    ImageRequestHandler OnImageRequest;
    ObjectClickHandler OnObjectClick;
    platform::Color Background = platform::Color::System(platform::SystemColor::Window);
    // --- end of the block

    // The viewer's expansion of an image source into a file name, used when neither request event is set.
    std::function<std::string(const std::string& source)> ExpandFileName;
    BackgroundChangeEvent OnBackgroundChange;
    std::string BackgroundSource;
    bool BackgroundTried = false;
    std::vector<GifImage*> AnimatedImages;
    FormSubmitHandler OnFormSubmit;
    ScriptHandler OnScript;
    SelectionCounter* TextCollector = nullptr;
    // The characters of the link the keyboard's focus is on, ringed on the screen and never printed;
    // empty when the focus is on no link.
    int32_t FocusFrom = 0;
    int32_t FocusTo = 0;
    // For an area of an image map, its index in the map; the picture is the character at FocusFrom.
    int FocusArea = -1;
    int32_t PageEnd = 0;
    // Counts the document's layouts. Nothing a section measures changes during one, so a nested table
    // that its enclosing table lays out twice (to measure, then to place) does its own work only once.
    int32_t LayoutGeneration = 0;
    // Above 0 while a table lays its cells out only to learn their heights; the tables inside them
    // then need not place what they hold, since the enclosing table lays them out again to place them.
    int32_t MeasuringTables = 0;
    base::OwningList<ImageMap> Maps;
    // The forms own their controls; FormList is cleared before the factory that made the controls goes.
    base::OwningList<Form> FormList;
    std::vector<FormControl*> AllControls;
    // Image sources not available yet, each with the object that waits for it.
    base::StringList<PendingImageOwner> PendingImages;
    ControlFocusEvent ControlEnterEvent;
    // Set before the parse when the page is wanted for its text alone: its sections then hold no font
    // runs, so such a document is never laid out or drawn (Layout and Draw do nothing).
    bool TextOnly = false;

    platform::Canvas& ScreenCanvas() const { return *services_.Screen; }
    // The link targets of the page's text, shared with the copies made of the page for printing.
    const std::shared_ptr<LinkTargets>& Links();
    const DocumentServices& Services() const { return services_; }
    platform::Timer* Timer() const { return timer_.get(); }
    const platform::Bitmap* BackgroundImage() const { return backgroundImage_.get(); }
    ImageResources* Images() const { return services_.Images; }
    platform::ControlFactory& Controls() { return services_.Controls ? *services_.Controls : windowless_; }
    // Without a window for its controls (a page rendered by the command-line tool) the document
    // paints them as it prints them.
    bool ControlsArePictures() const { return services_.Controls == nullptr; }

    // A picture by source name: from the cache, through the request events, or from a file. transparent
    // goes in as trLowerLeft when the image asks for its lower-left colour to be transparent and comes back
    // as what the mask was made from; delay tells that the picture is not available yet.
    Picture AcquireImage(const std::string& name, Transparency& transparent, SharedMask& mask, bool& fromCache,
                         bool& delay);
    // While printing: the paper copy of a picture (source, with mask) at a size, made by make the first
    // time it is asked for and shared by every image that prints it after, so that a page of copies of
    // one picture converts it once and hands the printer one picture.
    std::shared_ptr<const platform::Bitmap> PrintedPicture(const void* source, const void* mask, platform::Size size,
                                                            const std::function<platform::Bitmap()>& make);
    // Whether a pending answer of an image request is the very PendingImageStream.
    bool IsPendingStream(const base::MemoryStream* stream) const
    {
        return stream && services_.Images && stream == &services_.Images->PendingImageStream;
    }

    void Clear();
    void SetFonts(const std::string& fontName, const std::string& preFontName, int16_t fontSize,
                  platform::Color fontColor, platform::Color hotSpotColor, platform::Color background);
    void SetBackground(platform::Color color);
    void SetBackgroundBitmap(const std::string& name);
    // The background image, asked of the bitmap request on first use.
    const platform::Bitmap* GetBackgroundBitmap();
    void SetYOffset(int32_t y);
    // Characters in the selection, line breaks counting 2.
    int32_t SelectionLength();
    // The selection as plain text on the clipboard.
    void CopyToClipboard();
    void HideControls();
    void TimerTick();
    // A colour as red, green and blue, system colours looked up.
    platform::Color ToRgb(platform::Color color) const { return platform::ToRgb(color, services_.Colors); }

    int32_t Layout(platform::Canvas& canvas, int32_t y, int16_t width, int16_t& maxWidth, int32_t& curs) override;
    int32_t Draw(platform::Canvas& canvas, const platform::Rect& clipRect, int16_t clipWidth, int16_t x,
                 int32_t y) override;

private:
    // Runs every selected section into collector.
    void CollectSelection(SelectionCounter& collector);

    DocumentServices services_;
    platform::WindowlessControlFactory windowless_;
    std::unique_ptr<platform::Timer> timer_;
    std::shared_ptr<const platform::Bitmap> backgroundImage_;
    std::string backgroundKey_;  // the cache key the background holds a use of
    std::shared_ptr<LinkTargets> links_;
    struct PrintedKey {
        const void* source;
        const void* mask;
        int width, height;
        auto operator<=>(const PrintedKey&) const = default;
    };
    std::map<PrintedKey, std::shared_ptr<const platform::Bitmap>> printedPictures_;
    int64_t printedBytes_ = 0;
};

}  // namespace vqx::html
