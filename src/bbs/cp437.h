// Code page 437: the PC character set every BBS text is stored in and every
// screen cell holds.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace kzr::bbs {

// The Unicode character of each of the 256 bytes, the pictures of the
// control bytes included (0x01 is a smiling face, 0x0A an inverse circle).
extern const std::array<char32_t, 256> cp437_to_unicode;

// The byte as UTF-8, for tests and for terminals that want text.
std::string cp437_utf8(unsigned char byte);
// A text of code page 437 bytes appended to out as UTF-8.
void append_utf8(std::string& out, std::string_view cp437);

// The byte that shows the character, 0 when code page 437 has none (ASCII
// is itself; the pictures of the control bytes are not looked for).
unsigned char cp437_byte_for(char32_t ch);
// The length of the well-formed UTF-8 character at the start of text, with
// the character in ch; 0 when none starts there (an overlong form, a
// surrogate, a stray or a missing byte).
std::size_t utf8_length(std::string_view text, char32_t& ch);
// A host's UTF-8 text (a path, say) as the screen's cells show it: each
// character its byte, '?' for one the code page lacks or for bytes that
// are no UTF-8.
std::string cp437_from_utf8(std::string_view utf8);

}  // namespace kzr::bbs
