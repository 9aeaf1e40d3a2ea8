#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/owning_list.h"
#include "html/layout/cell.h"
#include "html/layout/fonts.h"
#include "base/stream.h"
#include "base/string_list.h"
#include "html/resources/image_map.h"
#include "html/resources/selection_collectors.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/clipboard.h"
#include "platform/color.h"
#include "platform/notifier.h"
#include "platform/screen.h"
#include "platform/timer.h"

namespace vqx::html {

class FormControl;

// The document's events. The first argument is the sender: the viewer.
using GetBitmapEvent = std::function<void(void* Sender, const std::string& SRC,
                                          std::unique_ptr<platform::Bitmap>& Bitmap, platform::Color& Color)>;
using GetImageEvent = std::function<void(void* Sender, const std::string& SRC,
                                         std::unique_ptr<base::MemoryStream>& Stream)>;
using FormSubmitEvent = std::function<void(void* Sender, const std::string& Action, const std::string& Target,
                                           const std::string& EncType, const std::string& Method,
                                           std::unique_ptr<base::StringList<>> Results)>;
using ScriptEvent = std::function<void(void* Sender, const std::string& Language, const std::string& Script)>;
using ObjectClickEvent = std::function<void(void* Sender, void* Obj, const std::string& OnClick)>;
using NotifyEvent = std::function<void(void* Sender)>;

// An image that steps through frames on the document's timer.
class AnimatedImage {
public:
    virtual ~AnimatedImage() = default;
    virtual void SetCurrentFrame(int frame) = 0;
    virtual void SetAnimate(bool animate) = 0;
    virtual bool Drawn() const = 0;
    virtual void SetDrawn(bool drawn) = 0;
    virtual void CheckTime() = 0;
};

// What a document needs of the platform. Screen measures fonts (every font run caches its metrics
// from it) and must outlive the document; the others may be absent in a printed copy or a test.
struct DocumentServices {
    platform::Canvas* Screen = nullptr;
    platform::TimerFactory* Timers = nullptr;
    platform::Clipboard* Clipboard = nullptr;
    platform::Notifier* Notifier = nullptr;
    platform::SystemColors Colors;
};

// The whole document: a cell that also holds everything document-wide — the default fonts and
// colours (FontName, PreFontName, FontSize, FontColor, HotSpotColor of FontDefaults), the background,
// the scroll offset, the selection, the forms' controls, the image maps, the animated images and
// their timer, and what printing needs.
class Document : public FontDefaults, public Cell {
public:
    static constexpr int kTimerInterval = 50;

    Document(const DocumentServices& services, void* viewer = nullptr);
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
    void* Viewer = nullptr;
    GetBitmapEvent OnBitmapRequest;
    GetImageEvent OnImageRequest;
    ObjectClickEvent OnObjectClick;
    platform::Color Background = platform::Color::System(platform::SystemColor::Window);
    // --- end of the block

    NotifyEvent OnBackgroundChange;
    std::string BackgroundSource;
    bool BackgroundTried = false;
    std::vector<AnimatedImage*> AnimatedImages;
    FormSubmitEvent OnFormSubmit;
    ScriptEvent OnScript;
    SelectionCounter* TextCollector = nullptr;
    int32_t PageEnd = 0;
    // Counts the document's layouts. Nothing a section measures changes during one, so a nested table
    // that its enclosing table lays out twice (to measure, then to place) does its own work only once.
    int32_t LayoutGeneration = 0;
    // Above 0 while a table lays its cells out only to learn their heights; the tables inside them
    // then need not place what they hold, since the enclosing table lays them out again to place them.
    int32_t MeasuringTables = 0;
    base::OwningList<ImageMap> Maps;
    std::vector<FormControl*> AllControls;
    // Image sources not available yet, each with the object that waits for it.
    base::StringList<void*> PendingImages;
    NotifyEvent ControlEnterEvent;

    platform::Canvas& ScreenCanvas() const { return *services_.Screen; }
    const DocumentServices& Services() const { return services_; }
    platform::Timer* Timer() const { return timer_.get(); }
    const platform::Bitmap* BackgroundImage() const { return backgroundImage_.get(); }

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
    std::unique_ptr<platform::Timer> timer_;
    std::unique_ptr<platform::Bitmap> backgroundImage_;
};

}  // namespace vqx::html
