#pragma once

#include <cstdint>
#include <string>

#include "base/stream.h"

namespace vqx::package {

// A file stream whose position 0 is a chosen file offset: the package inside an executable starts after
// the executable's own bytes, and every offset stored in the package counts from there. Only positioning
// from the beginning is shifted; reading and writing are the file stream's.
class MultiFileStream : public base::FileStream {
public:
    // Opens the file with its base at the end of the file, so that until SetBase the stream shows nothing.
    MultiFileStream(const std::string& FileName, base::FileMode Mode);

    int32_t BaseOffset() const { return baseOffset_; }
    // Makes file offset Value the stream's position 0 and goes there. Value must lie inside the file.
    void SetBase(int32_t Value);

    int64_t Seek(int64_t Offset, base::SeekOrigin Origin) override;
    int64_t Size() const override;  // the file's size less BaseOffset

private:
    int32_t baseOffset_ = 0;
};

}  // namespace vqx::package
