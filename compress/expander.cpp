/*
 * Expands one stored item into a destination stream and checks the result against the checksum in
 * its header. ExpandItem reads the header, passes data without one through, and otherwise settles
 * method and sizes before calling ExpandData. Both ExpandData forms wrap their input as Stored and
 * meet in Expand, which hands custom methods to OnExpand and the others to RunEngine, then
 * compares sums. RunEngine joins a ByteSource and a ByteSink around the chosen method, in working
 * state that engine_ keeps from one expansion to the next.
 */
#include "compress/expander.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "compress/engine_io.h"
#include "compress/lh5_decoder.h"

namespace vqx::compress {

namespace {

const char* const kLockedMessage = "File locked -- valid key required";

void CheckExpandedSize(int64_t size, int32_t limit)
{
    if (size < 0 || size > limit)
        throw base::Exception("Item size out of range: " + std::to_string(size) + " bytes");
}

// Streams may hand out fewer bytes than asked for at a time; what the item needs is read in full.
[[nodiscard]] size_t ReadFully(base::Stream& source, uint8_t* buffer, size_t count)
{
    // A result below count means that the stream answered 0 before the request was filled.
    size_t got = 0;
    while (got < count) {
        size_t n = source.Read(buffer + got, count - got);
        if (n == 0)
            break;
        got += n;
    }
    return got;
}

// Data without an item header goes to Dest as it is.
void CopyPlain(base::Stream& dest, base::Stream& source, int64_t count)
{
    std::vector<uint8_t> chunk(static_cast<size_t>(std::min<int64_t>(count, 61440)));
    while (count > 0) {
        size_t want = static_cast<size_t>(std::min<int64_t>(count, static_cast<int64_t>(chunk.size())));
        // Pieces written before a short one stay in dest. With 100000 bytes due and 70000 there,
        // the first 61440 are written, the next read gets 8560 of 38560, and the message says
        // 30000 bytes early.
        size_t got = ReadFully(source, chunk.data(), want);
        if (got != want)
            throw base::StreamReadError("data ends " + std::to_string(count - static_cast<int64_t>(got)) +
                                        " bytes early");
        dest.WriteBuffer(chunk.data(), got);
        count -= static_cast<int64_t>(got);
    }
}

}  // namespace

// What an expansion needs besides its input and output, kept so that later runs reuse the memory.
// The two buffers are separate because a source chunk is still being read while the sink fills its
// own.
class EngineWorkspace {
public:
    Lh5Decoder decoder;
    std::vector<uint8_t> sourceBuffer;
    std::vector<uint8_t> sinkBuffer;
};

// Defined here, below EngineWorkspace, because destroying the workspace needs the complete type.
EngineState::EngineState() = default;
EngineState::~EngineState() = default;

// One run of the engine over the stored data of one item. Returns the sum of the bytes written.
uint32_t Expander::RunEngine(base::Stream& dest, const Stored& stored, int32_t Destsize, CompressionMethod Method,
                             bool unscramble)
{
    // A copy, since the source holds a reference to it for the whole run: a handler that replaces
    // OnShowProgress does not disturb the expansion under way.
    const ShowProgressEvent progress = OnShowProgress;
    if (progress) {
        int32_t percentageDone = 0;
        progress(*this, percentageDone);
        if (percentageDone == -1)
            return 0;
    }
    // An expansion that an event handler starts during another gets working state of its own.
    std::unique_ptr<EngineWorkspace> nested;
    EngineWorkspace* workspace = nullptr;
    if (engine_.inUse_) {
        nested = std::make_unique<EngineWorkspace>();
        workspace = nested.get();
    } else {
        if (!engine_.workspace_)
            engine_.workspace_ = std::make_unique<EngineWorkspace>();
        workspace = engine_.workspace_.get();
        // Marked only once the workspace exists, so a failed allocation does not leave the engine
        // looking busy.
        engine_.inUse_ = true;
    }
    // Gives the shared workspace back on every way out, exceptions included. A nested run leaves
    // the flag alone, because the outer run is still using that workspace.
    struct Release {
        bool& inUse;
        bool nested;
        ~Release()
        {
            if (!nested)
                inUse = false;
        }
    } release{engine_.inUse_, nested != nullptr};

    // The kind of input is known only at run time, so the source is built in place by whichever
    // constructor fits.
    std::optional<ByteSource> input;
    if (stored.stream)
        input.emplace(*stored.stream, stored.size, *this, progress, unscramble, Key, workspace->sourceBuffer);
    else
        input.emplace(stored.memory, *this, progress, unscramble, Key, workspace->sourceBuffer);
    ByteSink output(dest, workspace->sinkBuffer);
    switch (Method) {
    case CompressionMethod::coNone: {
        // The stored bytes are the data; Destsize plays no part.
        std::span<const uint8_t> chunk;
        while (input->NextChunk(chunk))
            output.Append(chunk.data(), chunk.size());
        break;
    }
    case CompressionMethod::coRLE:
        throw UnrecognizedMethod("RLE expansion disabled in this build");
    case CompressionMethod::coLZH:
        throw UnrecognizedMethod("LZH1 expansion disabled in this build");
    case CompressionMethod::coLZH5:
        workspace->decoder.Decode(*input, output, Destsize);
        break;
    default:
        // coCustom never comes here; an ordinal beyond the known ones (from a member record) expands
        // to nothing.
        break;
    }
    // Must come before Sum: the buffered tail enters the sum only when it is written.
    output.Finish();
    const uint32_t sum = output.Sum();
    if (progress) {
        int32_t percentageDone = 100;
        // The answer to this last call is not looked at, as the output is already written.
        progress(*this, percentageDone);
    }
    return sum;
}

int64_t ReservedSizeFor(int64_t storedSize, int32_t fullSize)
{
    // Pages and sounds rarely expand beyond ten times their stored size; the slack covers small items
    // whole.
    constexpr int64_t kPlausibleRatio = 64;
    constexpr int64_t kSlack = 1 << 20;
    // For 1000 stored bytes the ceiling is 64000 + 1048576 = 1112576: a full size of 200000 is
    // reserved whole, one of 50000000 only up to the ceiling. A negative full size gives 0.
    return std::clamp<int64_t>(fullSize, 0, std::max<int64_t>(storedSize, 0) * kPlausibleRatio + kSlack);
}

std::optional<ItemHeader> Expander::PeekHeader(base::Stream& Source)
{
    const int64_t start = Source.Position();
    // A header with nothing after it does not count as an item, the same limit that ExpandItem
    // uses.
    if (Source.Size() - start <= static_cast<int64_t>(ItemHeader::kSize))
        return std::nullopt;
    uint8_t bytes[ItemHeader::kSize];
    const size_t got = ReadFully(Source, bytes, sizeof bytes);
    // Put back before the result is judged, so the caller finds the stream where it was whether or
    // not a header is found.
    Source.SetPosition(start);
    if (got != sizeof bytes)
        return std::nullopt;
    const ItemHeader header = ItemHeader::Parse(bytes);
    if (!header.HasSignature())
        return std::nullopt;
    return header;
}

void Expander::SetTargetPath(const std::string& path)
{
    // An empty path stays empty; a lone backslash would turn it into the root.
    targetPath_ = path;
    if (!targetPath_.empty() && targetPath_.back() != '\\')
        targetPath_ += '\\';
}

CompressionMethod Expander::RecognizeMethod(const std::string& CompressID)
{
    // The index is cast straight to CompressionMethod, so the order here has to follow the values
    // of that enum. These ids are matched before OnRecognize is asked, so a handler cannot take
    // one over.
    static const char* const kIds[] = {"NON", "RLE", "LZH", "CUS", "LH5"};
    for (int i = 0; i < 5; ++i)
        if (CompressID == kIds[i])
            return static_cast<CompressionMethod>(i);
    if (OnRecognize) {
        bool recognized = false;
        OnRecognize(*this, CompressID, recognized);
        if (recognized)
            return CompressionMethod::coCustom;
    }
    throw UnrecognizedMethod("Unrecognized compression method: \"" + CompressID + "\" in header");
}

void Expander::ExpandData(base::Stream& dest, base::Stream& source, int32_t Sourcesize, int32_t Destsize,
                          uint32_t checksum, CompressionMethod Method, const std::string& CompressID, int32_t Locked)
{
    Expand(dest, Stored{&source, {}, Sourcesize}, Destsize, checksum, Method, CompressID, Locked);
}

void Expander::ExpandData(base::Stream& dest, std::span<const uint8_t> stored, int32_t Destsize, uint32_t checksum,
                          CompressionMethod Method, const std::string& CompressID, int32_t Locked)
{
    // The size is carried as an int32_t from here on, so a larger one is refused before it is
    // narrowed.
    if (stored.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw base::Exception("Item data out of range: " + std::to_string(stored.size()) + " bytes");
    Expand(dest, Stored{nullptr, stored, static_cast<int32_t>(stored.size())}, Destsize, checksum, Method,
           CompressID, Locked);
}

void Expander::Expand(base::Stream& dest, const Stored& stored, int32_t Destsize, uint32_t checksum,
                      CompressionMethod Method, const std::string& CompressID, int32_t Locked)
{
    // Refused before anything is written to dest.
    if (Locked > 0 && Key == 0)
        throw InvalidKey(kLockedMessage);
    // The decoder writes Destsize bytes whatever the stored data holds; a size no item can have would
    // only fill memory.
    if (Method == CompressionMethod::coLZH5)
        CheckExpandedSize(Destsize, MaxExpandedSize);

    uint32_t sum = 0;
    if (Method == CompressionMethod::coCustom) {
        // Without a handler nothing is written and the sum stays 0, which the checks below then
        // judge like any other.
        if (OnExpand) {
            int32_t handlerSum = 0;
            if (stored.stream) {
                OnExpand(*this, dest, *stored.stream, stored.size, Destsize, CompressID, handlerSum);
            } else {
                // The handler reads a stream; bytes in memory become one.
                base::MemoryStream source(std::vector<uint8_t>(stored.memory.begin(), stored.memory.end()));
                OnExpand(*this, dest, source, stored.size, Destsize, CompressID, handlerSum);
            }
            sum = static_cast<uint32_t>(handlerSum);
        }
    } else {
        try {
            // Only kLockedWithKey has its bytes unscrambled; items with another positive Locked
            // value are read as stored, and their key counts only in the sum check below.
            sum = RunEngine(dest, stored, Destsize, Method, Key != 0 && Locked == ItemHeader::kLockedWithKey);
        } catch (const BadDecodeTable&) {
            // A wrong key garbles the code tables before it garbles anything else.
            if (Locked > 0)
                throw InvalidKey(kLockedMessage);
            throw;
        }
    }

    // The bytes are already in dest by now, so a caller that catches one of the exceptions below
    // still has the output there.
    if (sum == checksum)
        return;
    // A zero checksum on uncompressed data means there is none to compare; ExpandItem passes 0 for
    // data too short to hold a header.
    if (checksum == 0 && Method == CompressionMethod::coNone)
        return;
    if (Locked > 0) {
        // A locked item may also carry its key within the checksum: a sum of 5000 with key 77
        // matches 5077. The addition wraps at 32 bits, so a negative key works too.
        if (sum + static_cast<uint32_t>(Key) == checksum)
            return;
        throw InvalidKey(kLockedMessage);
    }
    throw BadChecksum(kBadChecksumMessage);
}

void Expander::ExpandItem(base::Stream& Dest, base::Stream& Source)
{
    const int64_t start = Source.Position();
    const int64_t remaining = Source.Size() - start;
    // Too short for a header and data, so the bytes are copied as coNone; a position beyond the
    // end counts as no bytes.
    if (remaining <= static_cast<int64_t>(ItemHeader::kSize)) {
        ExpandData(Dest, Source, static_cast<int32_t>(std::max<int64_t>(remaining, 0)), 0, 0,
                   CompressionMethod::coNone, "", 0);
        return;
    }
    uint8_t bytes[ItemHeader::kSize];
    if (ReadFully(Source, bytes, sizeof bytes) != sizeof bytes)
        throw base::StreamReadError("item header ends early");
    const ItemHeader header = ItemHeader::Parse(bytes);
    if (!header.HasSignature()) {
        // Data stored without a header passes through as it is.
        Source.SetPosition(start);
        // This path takes a 64-bit count and reports no progress, unlike the one through the
        // engine.
        CopyPlain(Dest, Source, remaining);
        return;
    }
    if (header.ArchiveType != 0)
        throw InvalidArchiveType("Expand can't handle caMulti archive type in compressed header");
    // Method and sizes are settled before Dest is enlarged, so an item refused here leaves it as
    // it was.
    const CompressionMethod method = RecognizeMethod(header.CompressID);
    const int64_t sourceSize = remaining - static_cast<int64_t>(ItemHeader::kSize);
    if (sourceSize > std::numeric_limits<int32_t>::max())
        throw base::Exception("Item data out of range: " + std::to_string(sourceSize) + " bytes");
    CheckExpandedSize(header.FullSize, MaxExpandedSize);
    // Room made now lets WriteChunk copy and sum in one pass; output beyond the reserve goes
    // through WriteBuffer instead.
    if (auto* memory = dynamic_cast<base::MemoryStream*>(&Dest))
        memory->SetSize(memory->Size() + ReservedSizeFor(sourceSize, header.FullSize));
    ExpandData(Dest, Source, static_cast<int32_t>(sourceSize), header.FullSize, header.CheckSum, method,
               header.CompressID, header.Locked);
}

}  // namespace vqx::compress
