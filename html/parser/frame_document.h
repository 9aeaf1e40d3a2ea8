#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/stream.h"
#include "base/string_list.h"
#include "html/layout/document.h"
#include "html/parser/builder.h"
#include "html/parser/lexer.h"
#include "html/resources/attribute.h"

namespace vqx::html {

// Where the text of a document to read comes from; the source is not owned.
struct DocumentSource {
    LexerSource Kind = skBuffer;
    std::string Path;  // skFile
    const char* Buffer = nullptr;
    int32_t Length = 0;  // skBuffer
    const base::StringList<>* Strings = nullptr;
    base::Stream* Stream = nullptr;

    static DocumentSource File(const std::string& path);
    static DocumentSource Memory(const char* buffer, int32_t length);
    static DocumentSource Lines(const base::StringList<>& strings);
    static DocumentSource FromStream(base::Stream& stream);
};

// One FRAME or FRAMESET of a frame document, as written: the frame set that reads it applies the
// attributes itself. A FRAMESET's Children are its FRAME tags and nested FRAMESETs in order.
struct FrameNode {
    bool IsSet = false;
    std::vector<Attribute> Attributes;
    std::vector<FrameNode> Children;
    // BASE and BASE TARGET as read when the FRAMESET ended: the set hands them to its frames.
    std::string Base;
    std::string BaseTarget;
};

struct MetaTag {
    std::string HttpEq;
    std::string Name;
    std::string Content;
};

// A frame document read into plain data. Every top-level FRAMESET fills the same top set, one after
// the other, so each stands in TopSets.
struct FrameDocument {
    bool HasFrameSet = false;
    std::string Title;
    std::string Base;
    std::string BaseTarget;
    std::vector<FrameNode> TopSets;
    std::vector<MetaTag> Metas;
};

// The handlers a frame document's reader calls while it reads, the frame viewer bound into them.
struct FrameDocumentHandlers {
    IncludeHandler OnInclude;
    SoundHandler OnSoundRequest;
    ScriptHandler OnScript;
    LinkPathHookType LinkPathHook;
};

// Reads the head and the FRAMESETs of a document up to its first body content. An open comment in a
// file ends the file quietly; in the other sources its ParseError reaches the caller. A file that cannot
// be opened raises base::FileOpenError.
FrameDocument ParseFrameDocument(const DocumentSource& source, const FrameDocumentHandlers& handlers = {});
// Whether a FRAMESET comes before any body content; scripts are read without a handler, sounds are not
// asked for.
bool IsFrameDocument(const DocumentSource& source, const FrameDocumentHandlers& handlers = {});

}  // namespace vqx::html
