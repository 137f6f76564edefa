#pragma once
// Single-byte code pages of legacy files: Windows-1252 (the "ANSI" code page
// of settings, side files and notebooks), and the DOS and Central European
// pages that older xBase tables may be marked with.
//
// Plain C++ on UTF-8 strings, so that the Qt-free table engine can use it.
// Every byte decodes to some character: the bytes a page leaves unassigned
// map to the C1 control of the same value, so a read followed by a write
// gives back every byte.
#include <cstddef>
#include <string>
#include <string_view>

namespace codepage {

enum class CodePage { Windows1252, Dos437, Dos850, Windows1250 };

// The character a byte stands for.
char32_t toUnicode(unsigned char byte, CodePage page = CodePage::Windows1252);

// The byte of a character, or -1 when the page cannot hold it.
int fromUnicode(char32_t ch, CodePage page = CodePage::Windows1252);

// Bytes in a code page to UTF-8.
std::string decode(std::string_view bytes, CodePage page = CodePage::Windows1252);

struct Encoded
{
    std::string bytes;              // the text in the code page, "?" for each character it lacks
    std::size_t unencodable = 0;    // how many characters became "?"
    char32_t firstUnencodable = 0;  // the first of them, for messages
    bool ok() const { return unencodable == 0; }
};

// UTF-8 to bytes in a code page. Invalid UTF-8 sequences count as
// characters the page cannot hold.
Encoded encode(std::string_view utf8, CodePage page = CodePage::Windows1252);

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool isValidUtf8(std::string_view bytes);

// True when the bytes are valid UTF-8 and hold at least one non-ASCII character.
bool looksLikeUtf8(std::string_view bytes);

// Appends one character as UTF-8.
void appendUtf8(std::string &out, char32_t ch);

} // namespace codepage
