/*
 * Holds one item in memory, describes it from its header and expands it to disk on request.
 * SetMemStream has to come before ExpandToFile, which hands the whole item to the expander and
 * passes on none of the described properties.
 */
#include "package/embedded_file.h"

#include <cstdio>

#include "compress/expander.h"

namespace vqx::package {

void EmbeddedFile::SetMemStream(std::vector<uint8_t> item)
{
    memStream_ = base::MemoryStream(std::move(item));
    const auto size = static_cast<int32_t>(memStream_.Size());
    if (memStream_.Size() > static_cast<int64_t>(compress::ItemHeader::kSize)) {
        compress::ItemHeader header = compress::ItemHeader::Parse(memStream_.Memory());
        if (header.HasSignature()) {
            Position = static_cast<int32_t>(compress::ItemHeader::kSize);
            CompressedSize = size - Position;
            FullSize = header.FullSize;
            CheckSum = header.CheckSum;
            CompressID = header.CompressID;
            Locked = header.Locked;
            CompressMethod = compress::CompressionMethod::coNone;
            // An ID that matches no method leaves coNone set, while CompressID still keeps the
            // header's text.
            for (int m = 0; m <= static_cast<int>(compress::CompressionMethod::coLZH5); ++m)
                if (compress::CompressIdOf(static_cast<compress::CompressionMethod>(m)) == CompressID)
                    CompressMethod = static_cast<compress::CompressionMethod>(m);
            return;
        }
    }
    Position = 0;
    CompressedSize = size;
    FullSize = size;
    CheckSum = compress::ByteSum(memStream_.Memory(), memStream_.Bytes().size());
    CompressID = "NON";
    CompressMethod = compress::CompressionMethod::coNone;
    Locked = 0;
}

void EmbeddedFile::ExpandToFile(const std::string& FileName)
{
    try {
        base::FileStream file(FileName, base::FileMode::Create);
        compress::Expander arc;
        // Rewinds to the header, so that the item can be expanded more than once.
        memStream_.SetPosition(0);
        arc.ExpandItem(file, memStream_);
    } catch (const base::FileOpenError&) {
        throw;  // nothing was created
    } catch (...) {
        // The stream is local to the try block, so it is already closed when the file is removed.
        std::remove(FileName.c_str());
        throw;
    }
}

}  // namespace vqx::package
