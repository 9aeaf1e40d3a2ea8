#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/stream.h"
#include "html/layout/document.h"
#include "html/resources/engine_images.h"
#include "platform/image_library.h"
#include "tools/vqx/page_input.h"

// The images of a page drawn headless: read from the page's package, or from the folder beside an HTML
// file, and decoded as the viewer decodes them.
namespace vqx::tool {

class PageImages {
public:
    explicit PageImages(PageInput& input);
    PageImages(const PageImages&) = delete;
    PageImages& operator=(const PageImages&) = delete;
    ~PageImages();

    html::ImageResources& Resources() { return *resources_; }
    // Makes document ask this object for its images. The document must not outlive it.
    void Serve(html::Document& document);

private:
    PageInput& input_;
    std::unique_ptr<platform::ImageLibrary> library_;
    std::unique_ptr<html::ImageResources> resources_;
    base::MemoryStream request_;
};

// Moves every animation of a laid-out document to a later moment: frame N of each (counted from 1,
// the last frame for larger N), or the frame shown after ms milliseconds of the document's timer.
void ShowAnimationsAt(html::Document& document, std::optional<int> frame, std::optional<int> ms);

}  // namespace vqx::tool
