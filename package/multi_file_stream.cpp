#include "package/multi_file_stream.h"

#include <limits>

#include "base/exception.h"

namespace vqx::package {

MultiFileStream::MultiFileStream(const std::string& FileName, base::FileMode Mode) : FileStream(FileName, Mode)
{
    const int64_t size = FileStream::Size();
    // Offsets in a package are 32-bit; a larger file cannot be one, and its size cannot be the base.
    if (size > std::numeric_limits<int32_t>::max())
        throw base::StreamReadError("\"" + FileName + "\" is larger than a package can be");
    baseOffset_ = static_cast<int32_t>(size);
    Seek(0, base::SeekOrigin::Beginning);
}

void MultiFileStream::SetBase(int32_t Value)
{
    const int64_t size = FileStream::Size();
    if (Value < 0 || Value > size)
        throw base::StreamReadError("the package offset " + std::to_string(Value) + " lies outside \"" + Path() +
                                    "\" (" + std::to_string(size) + " bytes)");
    baseOffset_ = Value;
    Seek(0, base::SeekOrigin::Beginning);
}

int64_t MultiFileStream::Seek(int64_t Offset, base::SeekOrigin Origin)
{
    if (Origin == base::SeekOrigin::Beginning) {
        if (Offset > std::numeric_limits<int64_t>::max() - baseOffset_)
            throw base::Exception("Stream seek error: position " + std::to_string(Offset) + " is outside the stream");
        Offset += baseOffset_;
    } else if (Origin == base::SeekOrigin::End) {
        // The file stream would measure its end through Size(), which this stream shifts; the end meant
        // here is the file's own.
        const int64_t end = FileStream::Size();
        if ((Offset > 0 && end > std::numeric_limits<int64_t>::max() - Offset) || end + Offset < 0)
            throw base::Exception("Stream seek error: position " + std::to_string(Offset) + " is outside the stream");
        Offset += end;
        Origin = base::SeekOrigin::Beginning;
    }
    return FileStream::Seek(Offset, Origin) - baseOffset_;
}

int64_t MultiFileStream::Size() const
{
    return FileStream::Size() - baseOffset_;
}

}  // namespace vqx::package
