/*
 * Builds -lh5- streams field by field, so that a test chooses the code tables and symbols itself,
 * and wraps stored bytes in item headers with any values. Block writes a block's tables and keeps
 * the matching codes in c_ and p_; PutC and Match then write symbols with them, so Block has to
 * come first. The stream classes vary how much a read returns or record the calls made on them.
 */
#include "tests/compress/test_streams.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace vqx::compress::testing {

// Hands out codes by length, then by symbol number, the order in which ReferenceLh5::MakeTable
// expects them. Lengths 1, 2, 2 give the codes 0, 10 and 11.
Code CanonicalCode(const std::vector<unsigned>& lengths)
{
    Code c;
    c.len = lengths;
    c.code.assign(lengths.size(), 0);
    uint32_t next = 0;  // in the 16-bit scale
    for (unsigned len = 1; len <= 16; ++len)
        for (size_t s = 0; s < lengths.size(); ++s)
            if (lengths[s] == len) {
                c.code[s] = next >> (16 - len);
                next += 1u << (16 - len);
            }
    return c;
}

std::vector<unsigned> AllSymbolsCLengths()
{
    // Two codes of 8 bits and 508 of 9 fill the code space exactly: 4/512 + 508/512 = 1. The
    // decoder refuses an incomplete code.
    std::vector<unsigned> l(510, 9);
    l[0] = l[1] = 8;
    return l;
}

std::vector<unsigned> AllPositionsPLengths()
{
    // Complete as well: 2/8 + 12/16 = 1.
    std::vector<unsigned> l(14, 4);
    l[0] = l[1] = 3;
    return l;
}

// The counterpart of ReadPtLen: 6 is written as 110, 7 as 1110 and 9 as 111110.
void Lh5Writer::PutPtLength(unsigned len)
{
    if (len < 7) {
        bits.Put(len, 3);
        return;
    }
    bits.Put(7, 3);
    for (unsigned i = 7; i < len; ++i)
        bits.Put(1, 1);
    bits.Put(0, 1);
}

// The caller must follow with count symbols, where a match counts as one. Empty lengths select the
// form with a single symbol, singleC or singleP, which takes no bits in the data.
void Lh5Writer::Block(unsigned count, const std::vector<unsigned>& cLengths, const std::vector<unsigned>& pLengths,
                      unsigned singleC, unsigned singleP)
{
    bits.Put(count, 16);
    if (cLengths.empty()) {
        bits.Put(0, 5);  // code-length code: one symbol, unused
        bits.Put(0, 5);
        bits.Put(0, 9);
        bits.Put(singleC, 9);
        c_ = Code{std::vector<uint32_t>(510, 0), std::vector<unsigned>(510, 0)};
    } else {
        // Code-length code: 13 symbols of 4 bits and 6 of 5 bits, a complete code over all 19.
        std::vector<unsigned> tLengths(19, 4);
        // 13/16 + 6/32 = 1, so this code is complete too.
        for (unsigned i = 13; i < 19; ++i)
            tLengths[i] = 5;
        bits.Put(19, 5);
        for (unsigned i = 0; i < 19; ++i) {
            PutPtLength(tLengths[i]);
            if (i == 2)
                bits.Put(0, 2);  // no zero lengths after the third
        }
        const Code t = CanonicalCode(tLengths);
        auto putT = [&](unsigned s) { bits.Put(t.code[s], t.len[s]); };
        size_t n = cLengths.size();
        // Trailing zeros are left out, as the decoder fills them in. At least one length must be
        // nonzero, because a count of 0 announces the single-symbol form.
        while (n > 0 && cLengths[n - 1] == 0)
            --n;
        bits.Put(static_cast<uint32_t>(n), 9);
        for (size_t i = 0; i < n;) {
            if (cLengths[i] != 0) {
                putT(cLengths[i] + 2);
                ++i;
                continue;
            }
            size_t run = 0;
            while (i + run < n && cLengths[i + run] == 0)
                ++run;
            // No symbol stands for 19 zeros, so such a run becomes 18 and then 1. A run of 25 is
            // symbol 2 followed by 5 in nine bits.
            size_t take = run >= 20 ? std::min<size_t>(run, 531) : run >= 3 ? std::min<size_t>(run, 18) : 1;
            if (take >= 20) {
                putT(2);
                bits.Put(static_cast<uint32_t>(take - 20), 9);
            } else if (take >= 3) {
                putT(1);
                bits.Put(static_cast<uint32_t>(take - 3), 4);
            } else {
                putT(0);
            }
            i += take;
        }
        std::vector<unsigned> full(cLengths);
        full.resize(510, 0);
        c_ = CanonicalCode(full);
    }
    if (pLengths.empty()) {
        bits.Put(0, 4);
        bits.Put(singleP, 4);
        p_ = Code{std::vector<uint32_t>(14, 0), std::vector<unsigned>(14, 0)};
    } else {
        // Unlike the code-length code, this table has no two-bit skip field after the third
        // length.
        size_t n = pLengths.size();
        while (n > 0 && pLengths[n - 1] == 0)
            --n;
        bits.Put(static_cast<uint32_t>(n), 4);
        for (size_t i = 0; i < n; ++i)
            PutPtLength(pLengths[i]);
        std::vector<unsigned> full(pLengths);
        full.resize(14, 0);
        p_ = CanonicalCode(full);
    }
}

void Lh5Writer::PutC(unsigned symbol)
{
    bits.Put(c_.code.at(symbol), c_.len.at(symbol));
}

// The distance is the real one less one, so 0 repeats the previous byte. Distance 20 has bit width
// 5: symbol 5 is written, then 20 - 16 = 4 in four bits.
void Lh5Writer::Match(unsigned length, unsigned distance)
{
    if (length < 3 || length > 256 || distance > 8191)
        throw std::invalid_argument("match out of range");
    PutC(length + 253);
    unsigned p = distance == 0 ? 0 : static_cast<unsigned>(std::bit_width(distance));
    bits.Put(p_.code.at(p), p_.len.at(p));
    if (p > 1)
        bits.Put(distance - (1u << (p - 1)), p - 1);
}

size_t ShortReadStream::Read(void* buffer, size_t count)
{
    // Asks for 1 to 7 bytes in turn, never 0 unless count is 0, since an empty read would look
    // like the end of the stream.
    size_t n = std::min<size_t>(count, 1 + (next_++ % 7));
    return MemoryStream::Read(buffer, n);
}

// Built by appending: gcc 12 warns falsely (-Wrestrict) about a literal + std::to_string at -O3.
static std::string Event(char kind, size_t count)
{
    std::string event(1, kind);
    event += std::to_string(count);
    return event;
}

size_t LoggingStream::Read(void* buffer, size_t count)
{
    size_t n = shortReads_ ? std::min<size_t>(count, 1 + (next_++ % 7)) : count;
    size_t got = MemoryStream::Read(buffer, n);
    // Logs the bytes received, not those asked for, so a read at the end shows up as "r0".
    log_.events.push_back(Event('r', got));
    return got;
}

size_t LoggingStream::Write(const void* buffer, size_t count)
{
    log_.events.push_back(Event('w', count));
    return MemoryStream::Write(buffer, count);
}

// The header values are written as given, even if they contradict the data. stored is a copy, so
// locking it in place leaves the caller's bytes alone.
std::vector<uint8_t> MakeItem(const std::string& compressId, int32_t fullSize, uint32_t checkSum, int32_t locked,
                              std::vector<uint8_t> stored, int32_t key, uint8_t archiveType)
{
    ItemHeader h;
    h.CompressID = compressId;
    h.FullSize = fullSize;
    h.ArchiveType = archiveType;
    h.CheckSum = checkSum;
    h.Locked = locked;
    std::vector<uint8_t> bytes(ItemHeader::kSize);
    h.Serialize(bytes.data());
    // With key 0 the header says locked while the data stays plain.
    if (locked == ItemHeader::kLockedWithKey && key != 0)
        ApplyKeyLock(stored.data(), stored.size(), key);
    bytes.insert(bytes.end(), stored.begin(), stored.end());
    return bytes;
}

std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

}  // namespace vqx::compress::testing
