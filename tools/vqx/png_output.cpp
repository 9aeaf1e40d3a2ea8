#include "tools/vqx/png_output.h"

#include <png.h>

#include <QImage>
#include <algorithm>
#include <csetjmp>
#include <string>

#include "base/exception.h"
#include "platform/qt/qt_canvas.h"

namespace vqx::tool {

namespace {

constexpr int64_t kBandBytes = 16 << 20;

// libpng reports failures by a jump back to its caller. Only the small functions below call into it, and
// none of them holds an object with a destructor across such a call, so that the jump leaves nothing
// behind; what failed is kept here and raised once the jump has landed.
struct Sink {
    base::Stream* stream = nullptr;
    std::string error;
};

void WriteData(png_structp png, png_bytep data, size_t length)
{
    auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
    bool failed = false;
    try {
        sink->stream->WriteBuffer(data, length);
    } catch (const std::exception& e) {
        sink->error = e.what();
        failed = true;
    }
    if (failed)
        png_error(png, "write failed");
}

void FlushData(png_structp) {}

void OnError(png_structp png, png_const_charp message)
{
    auto* sink = static_cast<Sink*>(png_get_error_ptr(png));
    if (sink->error.empty())
        sink->error = message;
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

bool WriteHeader(png_structp png, png_infop info, int width, int height)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1);
    // No filter: letting the library try all five on every row cost more than drawing the page, and a page's
    // rows are runs of one colour that the compressor takes as well unfiltered (the files come out the same size).
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, info);
    // The picture's pixels lie in memory as 32-bit 0xffRRGGBB: blue first, and a byte the file leaves out.
    png_set_bgr(png);
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    return true;
}

bool WriteRows(png_structp png, const QImage& band)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    for (int y = 0; y < band.height(); ++y)
        png_write_row(png, band.constScanLine(y));
    return true;
}

bool WriteEnd(png_structp png, png_infop info)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_write_end(png, info);
    return true;
}

struct PngDeleter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngDeleter() { png_destroy_write_struct(&png, &info); }
};

}  // namespace

void WritePngInBands(base::Stream& out, int width, int height, const BandPainter& paint, int bandRows)
{
    if (bandRows <= 0)
        bandRows = static_cast<int>(std::max<int64_t>(1, kBandBytes / (static_cast<int64_t>(width) * 4)));
    Sink sink;
    sink.stream = &out;
    PngDeleter handles;
    handles.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, OnError, OnWarning);
    if (handles.png)
        handles.info = png_create_info_struct(handles.png);
    if (!handles.info)
        throw base::WriteError("cannot start a PNG picture: out of memory");
    png_set_write_fn(handles.png, &sink, WriteData, FlushData);
    auto fail = [&sink] { throw base::WriteError(sink.error); };

    if (!WriteHeader(handles.png, handles.info, width, height))
        fail();
    for (int top = 0; top < height; top += bandRows) {
        const int rows = std::min(bandRows, height - top);
        platform::qt::ImageCanvas band(width, rows);
        band.GetCanvas().SetOrigin(platform::Point{0, top});  // the window origin: row top at row 0
        paint(band.GetCanvas(), platform::Rect{0, top, width, top + rows});
        if (!WriteRows(handles.png, band.TakeImage()))
            fail();
    }
    if (!WriteEnd(handles.png, handles.info))
        fail();
}

}  // namespace vqx::tool
