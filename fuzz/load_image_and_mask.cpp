// Any bytes as an image stream, as a page's image request hands it over: recognised by its first
// bytes, tested for a transparent colour, decoded by the engine's GIF decoder, the toolkit's readers or
// the engine's own BMP reader, and masked.
#include <QGuiApplication>
#include <cstddef>
#include <cstdint>

#include "html/resources/image_loading.h"
#include "platform/qt/qt_image_library.h"

using namespace vqx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static platform::qt::QtImageLibrary library;
    static html::ImageResources resources(&library);
    static html::ImageResources eightBit(&library, 8);
    base::MemoryStream stream(std::vector<uint8_t>(data, data + size));
    for (html::ImageResources* r : {&resources, &eightBit}) {
        html::Transparency transparency = size > 0 && (data[0] & 1) ? html::Transparency::trLowerLeft
                                                                    : html::Transparency::trNone;
        html::SharedMask mask;
        html::LoadImageAndMask(*r, stream, transparency, mask);
    }
    return 0;
}
