#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/stream.h"
#include "compress/item_header.h"

namespace vqx::package {

// A file carried inside the program as one compressed item, written out when it is needed. The
// describing properties are what the item's header says; only FullSize and the item itself are used.
class EmbeddedFile {
public:
    std::string About = "Carries one file as a compressed item";
    std::string FileName;  // up to 79 characters, without folder
    int32_t Position = static_cast<int32_t>(compress::ItemHeader::kSize);
    int32_t CompressedSize = 0;
    int32_t FullSize = 0;
    uint32_t CheckSum = 0;
    compress::CompressionMethod CompressMethod = compress::CompressionMethod::coNone;
    std::string CompressID;
    int32_t Locked = 0;

    // The whole compressed item, header first.
    const base::MemoryStream& MemStream() const { return memStream_; }
    // Takes the item and fills the describing properties from its header; an item without the header
    // signature is taken as it is and described as stored.
    void SetMemStream(std::vector<uint8_t> item);

    // Creates FileName (replacing a file of that name) and writes the expanded item into it. A failed
    // expansion leaves no half-written file behind.
    void ExpandToFile(const std::string& FileName);

private:
    base::MemoryStream memStream_;
};

}  // namespace vqx::package
