#include "html/parser/page_charset.h"

#include <optional>

#include "base/short_text.h"
#include "base/text_encoding.h"
#include "base/utf8.h"

namespace vqx::html {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

constexpr std::string_view kBlanks = " \t\n\r\f";

// Reads the tags at the start of a page as browsers do before they know its set: only the tags'
// names and attributes count, comments hide what they hold, and text between tags is passed over.
// Works on the page's bytes in lower case, which is how names and labels are compared.
class DeclarationScanner {
public:
    explicit DeclarationScanner(std::string_view lowered) : text_(lowered) {}

    // The label the next META declares; nothing when no further META does.
    std::optional<std::string_view> NextLabel();

private:
    struct Attribute {
        std::string_view name, value;
    };
    // The next attribute of the tag being read; nothing at its end (then past its ">") or where the
    // bytes end before the attribute does.
    std::optional<Attribute> NextAttribute();
    void SkipBlanks()
    {
        while (at_ < text_.size() && IsBlank(text_[at_]))
            ++at_;
    }

    std::string_view text_;
    size_t at_ = 0;
};

// The label in a CONTENT such as "text/html; charset=utf-8".
std::optional<std::string_view> LabelInContent(std::string_view content)
{
    size_t at = 0;
    for (;;) {
        at = content.find("charset", at);
        if (at == std::string_view::npos)
            return std::nullopt;
        at = content.find_first_not_of(kBlanks, at + 7);
        if (at == std::string_view::npos)
            return std::nullopt;
        if (content[at] == '=')
            break;
    }
    at = content.find_first_not_of(kBlanks, at + 1);
    if (at == std::string_view::npos)
        return std::nullopt;
    if (content[at] == '"' || content[at] == '\'') {
        const size_t end = content.find(content[at], at + 1);
        if (end == std::string_view::npos)
            return std::nullopt;
        return content.substr(at + 1, end - at - 1);
    }
    return content.substr(at, content.find_first_of(";\t\n\r\f ", at) - at);
}

std::optional<DeclarationScanner::Attribute> DeclarationScanner::NextAttribute()
{
    while (at_ < text_.size() && (IsBlank(text_[at_]) || text_[at_] == '/'))
        ++at_;
    if (at_ >= text_.size())
        return std::nullopt;
    if (text_[at_] == '>') {
        ++at_;
        return std::nullopt;
    }
    const size_t nameStart = at_++;
    while (at_ < text_.size() && !IsBlank(text_[at_]) && text_[at_] != '/' && text_[at_] != '>' && text_[at_] != '=')
        ++at_;
    Attribute attribute{text_.substr(nameStart, at_ - nameStart), {}};
    SkipBlanks();
    if (at_ >= text_.size() || text_[at_] != '=')
        return attribute;
    ++at_;
    SkipBlanks();
    if (at_ >= text_.size())
        return std::nullopt;
    if (const char quote = text_[at_]; quote == '"' || quote == '\'') {
        const size_t end = text_.find(quote, at_ + 1);
        if (end == std::string_view::npos) {
            at_ = text_.size();
            return std::nullopt;  // cut off: not the value the page gave
        }
        attribute.value = text_.substr(at_ + 1, end - at_ - 1);
        at_ = end + 1;
        return attribute;
    }
    const size_t valueStart = at_;
    while (at_ < text_.size() && !IsBlank(text_[at_]) && text_[at_] != '>')
        ++at_;
    attribute.value = text_.substr(valueStart, at_ - valueStart);
    return attribute;
}

std::optional<std::string_view> DeclarationScanner::NextLabel()
{
    const auto isLetter = [](char c) { return c >= 'a' && c <= 'z'; };
    while (at_ < text_.size()) {
        if (text_.substr(at_).starts_with("<!--")) {
            const size_t end = text_.find("-->", at_ + 2);
            if (end == std::string_view::npos)
                return std::nullopt;
            at_ = end + 3;
        } else if (text_[at_] == '<' && at_ + 1 < text_.size() &&
                   (isLetter(text_[at_ + 1]) || (text_[at_ + 1] == '/' && at_ + 2 < text_.size() && isLetter(text_[at_ + 2])))) {
            const bool endTag = text_[at_ + 1] == '/';
            const size_t nameStart = at_ + (endTag ? 2 : 1);
            at_ = std::min(text_.find_first_of(" \t\n\r\f/>", nameStart), text_.size());
            const bool meta = !endTag && text_.substr(nameStart, at_ - nameStart) == "meta";
            std::optional<std::string_view> charset, httpEquiv, content;
            while (std::optional<Attribute> attribute = NextAttribute()) {
                // The first of each name counts, as it would in the tag's own reading.
                if (attribute->name == "charset" && !charset)
                    charset = attribute->value;
                else if (attribute->name == "http-equiv" && !httpEquiv)
                    httpEquiv = attribute->value;
                else if (attribute->name == "content" && !content)
                    content = attribute->value;
            }
            if (!meta)
                continue;
            if (charset)
                return charset;
            if (httpEquiv && base::TrimSpaces(*httpEquiv) == "content-type" && content)
                if (std::optional<std::string_view> label = LabelInContent(*content))
                    return label;
        } else if (text_[at_] == '<' && at_ + 1 < text_.size() &&
                   (text_[at_ + 1] == '!' || text_[at_ + 1] == '/' || text_[at_ + 1] == '?')) {
            const size_t end = text_.find('>', at_);
            if (end == std::string_view::npos)
                return std::nullopt;
            at_ = end + 1;
        } else {
            ++at_;
        }
    }
    return std::nullopt;
}

}  // namespace

PageEncoding EncodingOfPage(std::string_view head)
{
    if (head.starts_with("\xEF\xBB\xBF"))
        return {std::string(base::kUtf8), 3};
    if (head.starts_with("\xFF\xFE"))
        return {std::string(base::kUtf16Le), 2};
    if (head.starts_with("\xFE\xFF"))
        return {std::string(base::kUtf16Be), 2};
    const std::string lowered = base::AsciiLower(head.substr(0, kCharsetDeclarationReach));
    DeclarationScanner scanner(lowered);
    while (std::optional<std::string_view> label = scanner.NextLabel()) {
        // A label the engine cannot read is passed over for a later one, as browsers do.
        if (std::optional<std::string> encoding = base::EncodingOfLabel(*label)) {
            if (*encoding == base::kUtf16Le || *encoding == base::kUtf16Be)
                return {std::string(base::kUtf8), 0};
            return {std::move(*encoding), 0};
        }
    }
    return {std::string(base::kWindows1252), 0};
}

std::string PageOfEngineText(std::string_view html) { return "\xEF\xBB\xBF" + base::ToWellFormedUtf8(html); }

PageTextView PageText(std::string_view page, std::string& decoded)
{
    const PageEncoding encoding = EncodingOfPage(page);
    const std::string_view bytes = page.substr(encoding.MarkLength);
    if (base::DecodesToItself(bytes, encoding.Encoding))
        return {bytes, encoding.Encoding == base::kWindows1252};  // Windows' set reads as itself when ASCII
    decoded = base::DecodeToUtf8(bytes, encoding.Encoding);
    return {decoded, false};
}

}  // namespace vqx::html
