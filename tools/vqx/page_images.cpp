/*
 * Supplies a headless page with its images and sets its animations to a chosen moment. PageImages
 * binds the Qt image library, builds the image resources on it, and answers a document's requests
 * with bytes that PageInput reads.
 */
#include "tools/vqx/page_images.h"

#include <algorithm>

#include "base/exception.h"
#include "platform/qt/qt_image_library.h"

namespace vqx::tool {

PageImages::PageImages(PageInput& input) : input_(input)
{
    platform::Result<std::unique_ptr<platform::ImageLibrary>> bound = platform::qt::BindImageLibrary();
    // Without an image library the object would be of no use, so construction fails with the
    // library's own message.
    if (!bound)
        throw base::Exception(bound.Failure().message);
    library_ = std::move(bound).Value();
    resources_ = std::make_unique<html::ImageResources>(library_.get());
}

PageImages::~PageImages() = default;

void PageImages::Serve(html::Document& document)
{
    document.OnImageRequest = [this](void*, const std::string& source, base::MemoryStream*& stream) {
        // One buffer serves all requests, so a stream handed out holds its image only until the
        // next request.
        request_.Clear();
        stream = input_.ReadImage(source, request_) ? &request_ : nullptr;
    };
}

void ShowAnimationsAt(html::Document& document, std::optional<int> frame, std::optional<int> ms)
{
    for (html::GifImage* gif : document.AnimatedImages) {
        if (frame) {
            // Frame by frame, so that each frame's disposal leaves the canvas as playing it would.
            const int last = std::min(*frame, gif->FrameCount());
            // From frame 1, a wish for 3 sets 2 and then 3; a frame at or before the current one
            // changes nothing.
            for (int n = gif->CurrentFrame + 1; n <= last; ++n)
                gif->SetCurrentFrame(n);
        } else if (ms) {
            gif->SetAnimate(false, 0);
            gif->SetAnimate(true, 0);
            // Time advances in whole timer steps, and a remainder shorter than one step is left
            // out.
            for (int t = html::Document::kTimerInterval; t <= *ms; t += html::Document::kTimerInterval)
                gif->CheckTime(t, nullptr);
        }
    }
}

}  // namespace vqx::tool
