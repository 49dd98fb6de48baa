// Code page 437: the PC character set every BBS text is stored in and every
// screen cell holds.
#pragma once

#include <array>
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

}  // namespace kzr::bbs
