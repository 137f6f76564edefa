#pragma once
// Small helpers on UTF-8 text shared by the record codec and the expression
// language of the table engine (and by readers of outside formats).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace xbase::detail {

// Reads one code point at pos and advances pos. A byte that does not start a
// well-formed sequence reads as U+FFFD and advances by one byte.
char32_t nextCodePoint(std::string_view s, std::size_t &pos);

void appendCodePoint(std::string &out, char32_t ch);

bool isAscii(std::string_view s);

// Number of code points.
std::size_t charCount(std::string_view s);

// Byte offset of the code point with the given 0-based index, or s.size()
// when the text is shorter.
std::size_t byteOffset(std::string_view s, std::size_t charIndex);

// UTF-8 to UTF-16LE and back; malformed input becomes U+FFFD.
std::string utf8ToUtf16le(std::string_view utf8);
std::string utf16leToUtf8(std::string_view bytes);

// The pieces between separators (an empty text gives one empty piece).
std::vector<std::string_view> split(std::string_view text, char separator);

std::string_view trimRight(std::string_view s);   // trailing blanks only
std::string_view trimLeft(std::string_view s);    // leading blanks only
std::string_view trimBlanks(std::string_view s);

std::string upperAscii(std::string_view s);

// True when a and b are equal ignoring the case of ASCII letters.
bool equalsNoCase(std::string_view a, std::string_view b);

} // namespace xbase::detail
