#include "html/search/text_fold.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utf8.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/unicode_chars.h"
#include "base/utf8.h"
#include "base/windows1252.h"

namespace vqx::search {

namespace {

// What the search needs of a character, from the Unicode database.
struct CharInfo {
    char32_t folded = 0;
    // Without its accent: kDropped for a mark that goes, kMany when it decomposes into more than one
    // character that stays (none below U+0800 does).
    char32_t bare = 0;
    CharKind kind = CharKind::Other;
};
constexpr char32_t kDropped = 0;
constexpr char32_t kMany = 0xFFFFFFFF;

bool IsMark(char32_t code) { return (U_GET_GC_MASK(static_cast<UChar32>(code)) & U_GC_M_MASK) != 0; }

// Ideographs and kana, and the letters of the scripts of South-East Asia that, like them, are written
// without spaces between words (Thai, Lao, Khmer, Burmese): their script says it, but for the few signs
// of both Chinese and Japanese (the prolonged sound marks, the half-width voicing marks) that the
// database files as common to both.
bool IsSolo(char32_t code)
{
    const auto c = static_cast<UChar32>(code);
    // The numerals written as ideographs (〇) are numbers, not letters, yet written among ideographs.
    if (u_hasBinaryProperty(c, UCHAR_IDEOGRAPHIC))
        return true;
    if (code == 0x30FC || code == 0xFF70 || code == 0xFF9E || code == 0xFF9F)
        return true;
    UErrorCode status = U_ZERO_ERROR;
    const UScriptCode script = uscript_getScript(c, &status);
    return U_SUCCESS(status) && (script == USCRIPT_HAN || script == USCRIPT_HIRAGANA || script == USCRIPT_KATAKANA ||
                                 script == USCRIPT_THAI || script == USCRIPT_LAO || script == USCRIPT_KHMER ||
                                 script == USCRIPT_MYANMAR);
}

CharKind ComputeKind(char32_t code)
{
    const bool word = base::IsWordChar(code);
    if (word && IsMark(code))
        return CharKind::Mark;
    if ((word || u_hasBinaryProperty(static_cast<UChar32>(code), UCHAR_IDEOGRAPHIC)) && IsSolo(code))
        return CharKind::Solo;
    return word ? CharKind::Word : CharKind::Other;
}

// Letters with a stroke or bar are no letter with a combining mark in the database, but a reader who
// leaves out accents leaves these out too.
char32_t Unstroked(char32_t code)
{
    switch (code) {
    case 0x00F8: return 'o';  // ø
    case 0x00F0: return 'd';  // ð
    case 0x0111: return 'd';  // đ
    case 0x0127: return 'h';  // ħ
    case 0x0131: return 'i';  // ı
    case 0x0142: return 'l';  // ł
    case 0x0167: return 't';  // ŧ
    default: return code;
    }
}

// The marks that go are those that sit on a letter (a combining class of their own); viramas stay, since
// they join Indic letters into others rather than accent them.
bool DropsOut(char32_t code)
{
    const uint8_t combining = u_getCombiningClass(static_cast<UChar32>(code));
    return combining != 0 && combining != 9;
}

// The characters that stay of a folded character without its accents.
std::u32string BareChars(char32_t code)
{
    if (DropsOut(code))
        return {};
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    icu::UnicodeString decomposed;
    if (U_FAILURE(status) || !nfd->getDecomposition(static_cast<UChar32>(code), decomposed))
        return {Unstroked(code)};
    std::u32string kept;
    bool dropped = false;
    for (int32_t i = 0; i < decomposed.length(); i = decomposed.moveIndex32(i, 1)) {
        const auto part = static_cast<char32_t>(decomposed.char32At(i));
        if (DropsOut(part))
            dropped = true;
        else
            kept += Unstroked(FoldChar(part));
    }
    // A decomposition that drops nothing (a Hangul syllable into its letters, a compatibility ideograph
    // into its unified form) is no accent: the character stays as it is.
    return dropped ? kept : std::u32string{Unstroked(code)};
}

CharInfo ComputeInfo(char32_t code)
{
    CharInfo info;
    info.kind = ComputeKind(code);
    info.folded = FoldChar(code);
    // What parts words is never a word's: it keeps its accents, if it has any.
    if (info.kind == CharKind::Other) {
        info.bare = info.folded;
        return info;
    }
    const std::u32string bare = BareChars(info.folded);
    info.bare = bare.empty() ? kDropped : bare.size() == 1 ? bare[0] : kMany;
    return info;
}

// Writes a character as UTF-8 at `to`; returns its length.
size_t WriteUtf8(char* to, char32_t code)
{
    size_t length = 0;
    U8_APPEND_UNSAFE(to, length, code);
    return length;
}

// A character as the folding of a whole text writes it: folded, in UTF-8, or for what parts words as
// many zero bytes as the character takes in the text.
struct WrittenKey {
    char bytes[3] = {};
    uint8_t length = 1;
};

// The characters below U+0800 (Latin, Greek, Cyrillic, Hebrew, Arabic...), and the characters of the
// stray Windows bytes, looked up; the others asked of the database as they come.
struct Tables {
    std::array<CharInfo, 0x800> small{};
    std::array<CharInfo, 256> stray{};
    std::array<CharKind, 256> byteKind{};  // of stray, close together for the walks over words
    // The characters below U+0800 as UTF-8 writes them (two bytes) folded, then each byte read alone
    // (ASCII, or a stray Windows byte).
    std::array<WrittenKey, 0x800 + 256> keys{};
};

WrittenKey WrittenKeyOf(const CharInfo& info, uint8_t textLength)
{
    WrittenKey key;
    key.length = info.kind == CharKind::Other ? textLength : static_cast<uint8_t>(WriteUtf8(key.bytes, info.folded));
    return key;
}

Tables MakeTables()
{
    Tables t;
    for (char32_t c = 0; c < 0x800; ++c) {
        t.small[c] = ComputeInfo(c);
        t.keys[c] = WrittenKeyOf(t.small[c], 2);
    }
    for (int b = 0; b < 256; ++b) {
        t.stray[b] = b < 0x80 ? t.small[b] : ComputeInfo(base::Windows1252ToUnicode(static_cast<unsigned char>(b)));
        t.byteKind[b] = t.stray[b].kind;
        t.keys[0x800 + b] = WrittenKeyOf(t.stray[b], 1);
    }
    return t;
}

const Tables& TheTables()
{
    // Built on the first call, and just once even when several threads arrive together.
    static const Tables tables = MakeTables();
    return tables;
}

// The rest of the characters of the Basic Multilingual Plane (ideographs, kana, Hangul, the scripts of
// India and South-East Asia, full-width forms) in blocks of 256, each made the first time one of its
// characters is read, by whichever thread reads it first; a block is never freed.
struct InfoBlock {
    std::array<CharInfo, 256> info;
};
std::array<std::atomic<const InfoBlock*>, 256> infoBlocks{};

const InfoBlock& BlockOf(char32_t code)
{
    std::atomic<const InfoBlock*>& slot = infoBlocks[code >> 8];
    const InfoBlock* block = slot.load(std::memory_order_acquire);
    if (block != nullptr)
        return *block;
    auto made = std::make_unique<InfoBlock>();
    for (char32_t low = 0; low < 256; ++low)
        made->info[low] = ComputeInfo((code & ~char32_t{0xFF}) | low);
    if (slot.compare_exchange_strong(block, made.get(), std::memory_order_acq_rel))
        return *made.release();
    return *block;  // another thread made it first
}

CharInfo InfoOf(char32_t code)
{
    if (code < 0x800)
        return TheTables().small[code];
    if (code < 0x10000)
        return BlockOf(code).info[code & 0xFF];
    return ComputeInfo(code);
}

// The character at i (i < text.size()), read as engine text, and what it is.
struct TextChar {
    size_t length;
    CharKind kind;
};

// Whether the byte at i is a character by itself: ASCII, or a Windows character, as every byte is that
// can begin no sequence or that no continuation byte follows.
inline bool ByteAlone(std::string_view text, size_t i)
{
    // Without a branch: ASCII, Windows letters and sequences alternate too often to be foreseen.
    const auto byte = static_cast<unsigned char>(text[i]);
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0u;
    return !((static_cast<unsigned>(byte - 0xC2) <= 0xF4 - 0xC2) & ((next & 0xC0) == 0x80));
}

// Whether the byte at i is a character of the kind by itself (an ASCII or Windows character).
inline bool ByteIs(const Tables& t, std::string_view text, size_t i, CharKind kind)
{
    const auto byte = static_cast<unsigned char>(text[i]);
    if (t.byteKind[byte] != kind)
        return false;
    return byte < 0xC2 || ByteAlone(text, i);
}

inline TextChar CharOf(const Tables& t, std::string_view text, size_t i)
{
    const auto byte = static_cast<unsigned char>(text[i]);
    if (ByteAlone(text, i))
        return {1, t.byteKind[byte]};
    // Two bytes (Latin, Greek, Cyrillic...): from the table.
    if (byte <= 0xDF)
        return {2, t.small[(byte & 0x1Fu) << 6 | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu)].kind};
    const base::Utf8Char c = base::CharAt(text, i);
    return {c.length, c.length == 1 ? t.stray[byte].kind : InfoOf(c.code).kind};
}

// Reading forward, what the word being read has been so far: whether a character goes on with it.
enum class WordState { None, Word, Solo };

bool GoesOn(WordState state, CharKind kind)
{
    return (kind == CharKind::Mark && state != WordState::None) || (kind == CharKind::Word && state == WordState::Word);
}

WordState After(WordState state, CharKind kind)
{
    switch (kind) {
    case CharKind::Other: return WordState::None;
    case CharKind::Mark: return state == WordState::None ? WordState::Word : state;
    case CharKind::Word: return WordState::Word;
    case CharKind::Solo: return WordState::Solo;
    }
    return WordState::None;
}

// The kind of the character that a run of marks ending before `at` hangs on (Other when the run starts
// the text or follows what parts words), and where that character starts.
std::pair<CharKind, size_t> BaseOfMarks(std::string_view text, size_t at)
{
    const Tables& t = TheTables();
    while (at > 0) {
        const size_t before = base::PreviousCharStart(text, at);
        const CharKind kind = CharOf(t, text, before).kind;
        if (kind != CharKind::Mark)
            return {kind, kind == CharKind::Other ? at : before};
        at = before;
    }
    return {CharKind::Other, 0};
}

void AppendBare(std::string& out, char32_t code)
{
    const char32_t bare = InfoOf(code).bare;
    if (bare == kMany) {
        for (const char32_t part : BareChars(code))
            base::AppendUtf8(out, part);
    } else if (bare != kDropped) {
        base::AppendUtf8(out, bare);
    }
}

}  // namespace

CharKind KindOf(char32_t code) { return InfoOf(code).kind; }

char32_t FoldChar(char32_t code)
{
    if (code >= 0xFF01 && code <= 0xFF5E)
        code -= 0xFEE0;
    // The capital I with a dot is Turkish and Azeri, whose small form is the i with its dot.
    if (code == 0x0130)
        return 'i';
    return base::FoldCaseChar(code);
}

std::string FoldCase(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            out += static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte | 0x20 : byte);
            ++i;
            continue;
        }
        const base::Utf8Char c = base::CharAt(text, i);
        base::AppendUtf8(out, c.length == 1 ? TheTables().stray[byte].folded : InfoOf(c.code).folded);
        i += c.length;
    }
    return out;
}

std::string FoldAccents(std::string_view folded)
{
    size_t i = 0;
    while (i < folded.size() && static_cast<unsigned char>(folded[i]) < 0x80)
        ++i;
    if (i == folded.size())
        return std::string(folded);
    std::string out(folded.substr(0, i));
    bool kept = i > 0;
    while (i < folded.size()) {
        const size_t before = out.size();
        AppendBare(out, base::NextChar(folded, i));
        kept = kept || out.size() > before;
    }
    return kept ? out : std::string(folded);
}

std::vector<std::pair<uint32_t, uint32_t>> WordsOf(std::string_view text)
{
    const Tables& t = TheTables();
    std::vector<std::pair<uint32_t, uint32_t>> words;
    WordState state = WordState::None;
    for (size_t i = 0; i < text.size();) {
        const TextChar c = CharOf(t, text, i);
        if (c.kind != CharKind::Other) {
            if (GoesOn(state, c.kind))
                words.back().second += static_cast<uint32_t>(c.length);
            else
                words.emplace_back(static_cast<uint32_t>(i), static_cast<uint32_t>(c.length));
        }
        state = After(state, c.kind);
        i += c.length;
    }
    return words;
}

namespace {

size_t WordEndWith(const Tables& t, std::string_view text, size_t at)
{
    if (at >= text.size())
        return at;
    const TextChar first = CharOf(t, text, at);
    if (first.kind == CharKind::Other)
        return at;
    WordState state = After(WordState::None, first.kind);
    if (first.kind == CharKind::Mark && BaseOfMarks(text, at).first == CharKind::Solo)
        state = WordState::Solo;
    for (at += first.length; at < text.size();) {
        // Most words are ASCII letters and digits, or Windows letters.
        if (state == WordState::Word)
            while (at < text.size() && ByteIs(t, text, at, CharKind::Word))
                ++at;
        if (at == text.size())
            break;
        const TextChar c = CharOf(t, text, at);
        if (!GoesOn(state, c.kind))
            break;
        state = After(state, c.kind);
        at += c.length;
    }
    return at;
}

}  // namespace

size_t WordEnd(std::string_view text, size_t at) { return WordEndWith(TheTables(), text, at); }

size_t StartOfWordBefore(std::string_view text, size_t at)
{
    const Tables& t = TheTables();
    if (at == 0)
        return at;
    // A byte that is no continuation byte before a character stands alone: a sequence it began would
    // hold that character.
    const auto last = static_cast<unsigned char>(text[at - 1]);
    size_t start = (last & 0xC0) != 0x80 ? at - 1 : base::PreviousCharStart(text, at);
    CharKind kind = start == at - 1 ? t.byteKind[last] : CharOf(t, text, start).kind;
    if (kind == CharKind::Other)
        return at;
    if (kind == CharKind::Solo)
        return start;
    while (true) {
        // Most words are ASCII letters and digits, or Windows letters. A byte that is no continuation
        // byte before a character stands alone: a sequence it began would hold that character.
        while (kind == CharKind::Word && start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) != 0x80 &&
               t.byteKind[static_cast<unsigned char>(text[start - 1])] == CharKind::Word)
            --start;
        if (kind == CharKind::Mark) {
            // Marks belong to the word of the character their run follows.
            const auto [base, baseAt] = BaseOfMarks(text, start);
            if (base == CharKind::Other || base == CharKind::Solo)
                return baseAt;
            start = baseAt;
        }
        // An ordinary word character: the word goes back over word characters and their marks.
        if (start == 0)
            return start;
        const size_t before = base::PreviousCharStart(text, start);
        kind = CharOf(t, text, before).kind;
        if (kind == CharKind::Mark) {
            const auto [base, baseAt] = BaseOfMarks(text, start);
            if (base == CharKind::Solo)
                return start;
            if (base == CharKind::Other)
                return baseAt;
            start = baseAt;
            kind = CharKind::Word;
            continue;
        }
        if (kind != CharKind::Word)
            return start;
        start = before;
    }
}

size_t NextWordStart(std::string_view text, size_t at, size_t count)
{
    const Tables& t = TheTables();
    for (; count > 0; --count) {
        at = WordEndWith(t, text, at);
        while (at < text.size()) {
            if (ByteIs(t, text, at, CharKind::Other)) {
                ++at;
                continue;
            }
            const TextChar c = CharOf(t, text, at);
            if (c.kind != CharKind::Other)
                break;
            at += c.length;
        }
    }
    return std::min(at, text.size());
}

size_t FoldWords(std::string_view text, char* to, FoldShift* shifts, size_t& shiftCount)
{
    using Bytes16 = unsigned char __attribute__((vector_size(16)));
    const Tables& t = TheTables();
    const auto* from = reinterpret_cast<const unsigned char*>(text.data());
    const size_t size = text.size();
    size_t k = 0;
    size_t out = 0;
    size_t count = 0;
    size_t shift = 0;  // out - k, as last recorded (it wraps when the folded text is shorter)
    // Inlined, so that the counters it changes stay in registers: a store of a char may alias anything
    // whose address is taken.
    auto record = [&](size_t textAt) __attribute__((always_inline)) {
        if (out - textAt != shift) {
            shift = out - textAt;
            shifts[count++] = {static_cast<uint32_t>(out), static_cast<uint32_t>(textAt)};
        }
    };
    WordState state = WordState::None;
    while (k < size) {
        // Sixteen bytes at a time where none is past ASCII, which is nearly all of most pages: letters
        // and digits are found by comparing, the others made 0. After an ideograph the next word
        // character must be parted from it, which the bytes alone do not do.
        if (k + 16 <= size && state != WordState::Solo) {
            Bytes16 c;
            std::memcpy(&c, from + k, 16);
            uint64_t halves[2];
            std::memcpy(halves, &c, 16);
            if (((halves[0] | halves[1]) & 0x8080808080808080ull) == 0) {
                // Only letters land in a..z with the case bit set; digits are taken as they are.
                const Bytes16 lower = c | 0x20;
                const Bytes16 letter = reinterpret_cast<Bytes16>((lower >= 'a') & (lower <= 'z'));
                const Bytes16 digit = reinterpret_cast<Bytes16>((c >= '0') & (c <= '9'));
                const Bytes16 folded = (lower & letter) | (c & digit);
                std::memcpy(to + out, &folded, 16);
                k += 16;
                out += 16;
                state = folded[15] != 0 ? WordState::Word : WordState::None;
                continue;
            }
            // ASCII and the Latin-1 letters in UTF-8 (C3 80 to C3 BF: French, German, Spanish, Nordic...),
            // whose folded forms take their two bytes: the capitals' second byte grows by 0x20, the
            // multiplication and division signs part words. A letter cut at the end waits for the next
            // sixteen.
            if (k > 0 && k + 17 <= size) {
                Bytes16 before;
                Bytes16 next;
                std::memcpy(&before, from + k - 1, 16);
                std::memcpy(&next, from + k + 1, 16);
                const Bytes16 high = reinterpret_cast<Bytes16>(c >= 0x80);
                const Bytes16 continued = reinterpret_cast<Bytes16>((next & 0xC0) == 0x80);
                const Bytes16 lead = reinterpret_cast<Bytes16>(c == 0xC3) & continued;
                const Bytes16 second = reinterpret_cast<Bytes16>((before == 0xC3) & ((c & 0xC0) == 0x80));
                const Bytes16 alone = high & ~(lead | second);
                uint64_t others[2];
                std::memcpy(others, &alone, 16);
                if ((others[0] | others[1]) == 0) {
                    const Bytes16 lower = c | 0x20;
                    const Bytes16 letter = reinterpret_cast<Bytes16>((lower >= 'a') & (lower <= 'z'));
                    const Bytes16 digit = reinterpret_cast<Bytes16>((c >= '0') & (c <= '9'));
                    const Bytes16 ascii = ((lower & letter) | (c & digit)) & ~high;
                    const Bytes16 capital = second & reinterpret_cast<Bytes16>(c <= 0x9E);
                    const Bytes16 sign = (second & reinterpret_cast<Bytes16>((c == 0x97) | (c == 0xB7))) |
                                         (lead & reinterpret_cast<Bytes16>((next == 0x97) | (next == 0xB7)));
                    const Bytes16 folded = (ascii | (lead & 0xC3) | (second & (c + (capital & 0x20)))) & ~sign;
                    std::memcpy(to + out, &folded, 16);
                    const size_t done = 16 - (lead[15] != 0);
                    k += done;
                    out += done;
                    state = to[out - 1] != 0 ? WordState::Word : WordState::None;
                    continue;
                }
            }
            // Byte by byte through the tables: ASCII, Windows bytes and the characters of two bytes in
            // UTF-8, none of which is an ideograph, so that no zero byte need part them. A longer
            // sequence goes the careful way.
            const size_t end = k + 16;
            const size_t begun = k;
            while (k < end) {
                const unsigned char byte = from[k];
                const unsigned char next = k + 1 < size ? from[k + 1] : 0;
                const bool continued = (next & 0xC0) == 0x80;
                size_t length = 1;
                size_t at = 0x800u + byte;
                if (byte >= 0xC2 && byte <= 0xDF && continued) {
                    at = (byte & 0x1Fu) << 6 | (next & 0x3Fu);
                    length = 2;
                } else if (byte >= 0xE0 && byte <= 0xF4 && continued) {
                    break;
                }
                const WrittenKey& key = t.keys[at];
                std::memcpy(to + out, key.bytes, 3);
                out += key.length;
                k += length;
                record(k);
            }
            if (k != begun)
                state = to[out - 1] != 0 ? WordState::Word : WordState::None;
            if (k >= end)
                continue;
        }
        const unsigned char byte = from[k];
        size_t length = 1;
        CharKind kind;
        char32_t folded;
        if (byte < 0x80) {
            folded = static_cast<unsigned char>(t.keys[0x800 + byte].bytes[0]);
            kind = folded != 0 ? CharKind::Word : CharKind::Other;
        } else {
            // A byte that no continuation byte follows is a Windows character: no need to read on.
            const bool sequence = k + 1 < size && (from[k + 1] & 0xC0) == 0x80;
            const base::Utf8Char c = sequence ? base::CharAt(text, k) : base::Utf8Char{0, 1};
            length = c.length;
            const CharInfo& info = length == 1 ? t.stray[byte] : InfoOf(c.code);
            kind = info.kind;
            folded = info.folded;
        }
        if (kind == CharKind::Other) {
            std::memset(to + out, 0, length);
            out += length;
        } else {
            if (state != WordState::None && !GoesOn(state, kind)) {
                to[out++] = 0;
                record(k);
            }
            out += WriteUtf8(to + out, folded);
        }
        state = After(state, kind);
        k += length;
        record(k);
    }
    shiftCount = count;
    return out;
}

}  // namespace vqx::search
