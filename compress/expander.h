#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "base/exception.h"
#include "base/stream.h"
#include "compress/item_header.h"

namespace vqx::compress {

// The expander's failures; each carries only its message.
class BadDecodeTable : public base::Exception { public: using Exception::Exception; };
class UnableToCompress : public base::Exception { public: using Exception::Exception; };
class UnrecognizedMethod : public base::Exception { public: using Exception::Exception; };
class InvalidArchiveType : public base::Exception { public: using Exception::Exception; };
class BadChecksum : public base::Exception { public: using Exception::Exception; };
class InvalidKey : public base::Exception { public: using Exception::Exception; };

inline constexpr char kBadChecksumMessage[] = "Bad checksum during expansion -- data may be invalid";

// An item whose FullSize is negative or above this bound is refused before anything is allocated. No
// page, image, sound or library of a document comes near it.
inline constexpr int32_t kMaxExpandedSize = 256 * 1024 * 1024;

// Memory set aside for an item before it is expanded. Its FullSize may lie (one flipped bit makes 352
// bytes 256 MB), so no more is reserved than its stored bytes plausibly give; an item that really expands
// further grows its destination as its bytes arrive, and a damaged one fails long before.
int64_t ReservedSizeFor(int64_t storedSize, int32_t fullSize);

enum class ProcessMode { Compress, Expand };

class Expander;
using ShowProgressEvent = std::function<void(Expander& sender, int32_t& PercentageDone)>;
using RecognizeEvent = std::function<void(Expander& sender, const std::string& CompressID, bool& recognized)>;
using ExpandEvent = std::function<void(Expander& sender, base::Stream& dest, base::Stream& source, int32_t Sourcesize,
                                       int32_t Destsize, const std::string& CompressID, int32_t& checksum)>;
using CompressEvent = std::function<void(Expander& sender, base::Stream& dest, base::Stream& source,
                                         std::string& CompressID, int32_t& Outputsize, int32_t& checksum)>;
using FilenameCheckEvent = std::function<void(Expander& sender, std::string& filepath, ProcessMode mode)>;

class EngineWorkspace;

// The engine's working state, kept by an expander from one expansion to the next. A copied expander
// starts with none of its own.
class EngineState {
public:
    EngineState();
    ~EngineState();
    EngineState(const EngineState&) : EngineState() {}
    EngineState& operator=(const EngineState&) { return *this; }

private:
    friend class Expander;
    std::unique_ptr<EngineWorkspace> workspace_;
    bool inUse_ = false;
};

// Expands compressed items. Expanders share no storage: each keeps the engine's working state (the
// decoder's tables and window, the chunk buffers) from one expansion to the next, so that a document
// of many small members does not make them anew for every member; nothing of one item's expansion
// shows in the next. One expansion at a time per expander is the rule, and an event handler should not
// start another expansion on the same expander (one that does gets working state of its own).
class Expander {
public:
    CompressEvent OnCompress;
    ExpandEvent OnExpand;
    RecognizeEvent OnRecognize;
    FilenameCheckEvent OnCheckFile;
    ShowProgressEvent OnShowProgress;

    const std::string& TargetPath() const { return targetPath_; }
    void SetTargetPath(const std::string& path);  // appends a backslash to a non-empty path without one
    bool MakeDirectories = false;
    int32_t Key = 0;
    bool ExceptionOnFileError = false;
    bool CheckSpaceBeforeExpand = false;
    // Items claiming more are refused before anything is allocated; at most kMaxExpandedSize. Fuzzing
    // lowers it, since a few stored bytes may legitimately expand to that much.
    int32_t MaxExpandedSize = kMaxExpandedSize;

    // Source is positioned at the start of an item that runs to its end; expands into Dest at Dest's
    // current position.
    void ExpandItem(base::Stream& Dest, base::Stream& Source);
    // source is positioned at the first stored byte; Sourcesize stored bytes expand to Destsize bytes.
    void ExpandData(base::Stream& dest, base::Stream& source, int32_t Sourcesize, int32_t Destsize, uint32_t checksum,
                    CompressionMethod Method, const std::string& CompressID, int32_t Locked);
    // The same with the stored bytes already in memory (Sourcesize is their number), as a package
    // reader has them after one read: no chunk of them is copied unless it must be unlocked.
    void ExpandData(base::Stream& dest, std::span<const uint8_t> stored, int32_t Destsize, uint32_t checksum,
                    CompressionMethod Method, const std::string& CompressID, int32_t Locked);
    CompressionMethod RecognizeMethod(const std::string& CompressID);

    // The header of the item at Source's position, read without moving it; none when fewer than 22 bytes
    // remain or they do not start with the signature, which ExpandItem copies unchanged.
    static std::optional<ItemHeader> PeekHeader(base::Stream& Source);

private:
    // Either a stream with the number of bytes to take from it, or bytes in memory.
    struct Stored {
        base::Stream* stream = nullptr;
        std::span<const uint8_t> memory;
        int32_t size = 0;
    };
    void Expand(base::Stream& dest, const Stored& stored, int32_t Destsize, uint32_t checksum,
                CompressionMethod Method, const std::string& CompressID, int32_t Locked);
    uint32_t RunEngine(base::Stream& dest, const Stored& stored, int32_t Destsize, CompressionMethod Method,
                       bool unscramble);

    std::string targetPath_;
    EngineState engine_;
};

}  // namespace vqx::compress
