#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

namespace vqx::test_support {

// UTF-8 text in the character set ICU knows by name, made by ICU's own encoder so that a test of
// reading a set never rests on bytes the reader itself wrote. Nothing when a character has no bytes
// there: a test text that does not fit its set would prove nothing.
inline std::optional<std::string> EncodedText(std::string_view utf8, const char* encoding)
{
    UErrorCode error = U_ZERO_ERROR;
    std::u16string wide(utf8.size() + 1, u'\0');
    int32_t length = 0;
    u_strFromUTF8(wide.data(), static_cast<int32_t>(wide.size()), &length, utf8.data(),
                  static_cast<int32_t>(utf8.size()), &error);
    if (U_FAILURE(error))
        return std::nullopt;
    UConverter* converter = ucnv_open(encoding, &error);
    if (U_FAILURE(error))
        return std::nullopt;
    ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
    std::string bytes(4 * static_cast<size_t>(length) + 8, '\0');
    const int32_t size = ucnv_fromUChars(converter, bytes.data(), static_cast<int32_t>(bytes.size()), wide.data(),
                                         length, &error);
    ucnv_close(converter);
    if (U_FAILURE(error))
        return std::nullopt;
    bytes.resize(static_cast<size_t>(size));
    return bytes;
}

}  // namespace vqx::test_support
