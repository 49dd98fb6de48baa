// The key decoder on arbitrary input. The first byte picks the mode:
//
// - raw (odd): the rest is fed as terminal bytes, a pause (nothing more
//   within the escape delay) wherever a byte is 0xFF; every code that
//   comes out must be one the program reads, and after the last pause
//   nothing may be held.
// - built (even): the rest is read as a recipe of keys, sequences and
//   strings, each turned into its bytes and fed in turn; each must give
//   exactly what it stands for. A control sequence gives its key or
//   nothing, a control string nothing: no letter of anything dropped ever
//   arrives as a key. Escape and a key within the delay give the key.
// - named (even, top bit set): an ESCDELAY text up to the first 0, whose
//   delay must be a whole number of 0..10000 ms (the default for one that
//   is no number), then sequences a terminal description names, each with
//   a code: a name is taken only for a whole sequence the table lacks and
//   a code the program reads, and the named bytes then give that code,
//   while the table's own sequences keep theirs.

#include "bbs/cp437.h"
#include "screen/key_decoder.h"
#include "screen/screen.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace kzr::screen;
using kzr::bbs::cp437_utf8;

[[noreturn]] void fail(const char* what, const std::string& bytes) {
    std::fprintf(stderr, "keys: %s; bytes:", what);
    for (char b : bytes) std::fprintf(stderr, " %02x", static_cast<unsigned char>(b));
    std::fprintf(stderr, "\n");
    std::abort();
}

class Recipe {
public:
    Recipe(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool more() const { return at_ < size_; }
    std::uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

std::vector<int> feed(KeyDecoder& decoder, const std::string& bytes) {
    std::vector<int> codes;
    for (char b : bytes) {
        const int code = decoder.feed(static_cast<unsigned char>(b));
        if (code == 0) continue;
        if (!is_key_code(code)) fail("a code the program does not read", bytes);
        codes.push_back(code);
    }
    return codes;
}

void raw(const std::uint8_t* data, std::size_t size) {
    KeyDecoder decoder((data[0] & 2) != 0);
    std::string bytes;
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] == 0xFF) {
            feed(decoder, bytes);
            bytes.clear();
            const int code = decoder.pause();
            if (code != 0 && code != key::escape) fail("a pause gave a key other than Escape", bytes);
            continue;
        }
        bytes += static_cast<char>(data[i]);
    }
    feed(decoder, bytes);
    decoder.pause();
    if (decoder.pending()) fail("something held after a pause", bytes);
}

// One sequence of the recipe: its bytes and what it must give.
struct Piece {
    std::string bytes;
    std::vector<int> codes;
    bool pause_after = false;
};

std::string parameters(Recipe& r) {
    std::string s;
    const int count = r.next() % 24;  // past the decoder's 16 bytes too
    for (int i = 0; i < count; ++i) s += static_cast<char>(0x30 + r.next() % 0x10);
    if (r.next() % 4 == 0) s += static_cast<char>(0x20 + r.next() % 0x10);
    return s;
}

char final_byte(Recipe& r) {
    const char f = static_cast<char>(0x40 + r.next() % 0x3F);
    return f == '[' ? '@' : f;  // ESC [ [ begins the Linux console's keys
}

Piece next_piece(Recipe& r) {
    Piece p;
    switch (r.next() % 8) {
    case 0: {
        const char c = static_cast<char>(0x20 + r.next() % 0x5F);
        p.bytes = std::string(1, c);
        p.codes = {c};
        break;
    }
    case 1:
    case 2: {
        const std::string introducer = r.next() % 2 ? "\x1b[" : "\x1bO";
        std::string params = parameters(r);
        p.bytes = introducer + params + final_byte(r);
        // A sequence too long to be a key is dropped; any other gives
        // what the table holds for it, or nothing.
        if (p.bytes.size() <= 16)
            if (const int code = pc_key_for_sequence(p.bytes)) p.codes = {code};
        break;
    }
    case 3: {
        static const char openers[] = {']', 'P', '_', '^', 'X'};
        p.bytes = std::string("\x1b") + openers[r.next() % 5];
        const int length = r.next() % 40;
        for (int i = 0; i < length; ++i) {
            char c = static_cast<char>(r.next());
            if (c == '\x1b' || c == '\x07') c = 'x';
            p.bytes += c;
        }
        p.bytes += r.next() % 2 ? "\x07" : "\x1b\\";
        break;
    }
    case 4:
        p.bytes = "\x1b";
        p.codes = {key::escape};
        p.pause_after = true;
        break;
    case 5: {
        const unsigned char b = static_cast<unsigned char>(0x80 | r.next());
        p.bytes = cp437_utf8(b);
        p.codes = {b};
        break;
    }
    case 6: {
        char c = static_cast<char>(0x20 + r.next() % 0x5F);
        if (c == '[' || c == 'O' || c == ']' || c == 'P' || c == '_' || c == '^' || c == 'X') c = 'x';
        p.bytes = std::string("\x1b") + c;
        p.codes = {c};
        break;
    }
    default:
        // The Linux console's function keys.
        p.bytes = std::string("\x1b[[") + static_cast<char>('A' + r.next() % 5);
        p.codes = {pc_key_for_sequence(p.bytes)};
        break;
    }
    if (r.next() % 4 == 0) p.pause_after = true;
    return p;
}

void built(const std::uint8_t* data, std::size_t size) {
    Recipe recipe(data + 1, size - 1);
    KeyDecoder decoder;
    while (recipe.more()) {
        const Piece piece = next_piece(recipe);
        std::vector<int> codes = feed(decoder, piece.bytes);
        if (piece.pause_after)
            if (const int code = decoder.pause()) codes.push_back(code);
        if (codes != piece.codes) fail("a piece did not give what it stands for", piece.bytes);
        if (decoder.pending() && !(piece.bytes == "\x1b" && !piece.pause_after))
            fail("a whole piece left something held", piece.bytes);
    }
}

// The value ESCDELAY would hold, as the digits of it are what counts.
void escape_delay(Recipe& r) {
    std::string text;
    for (std::uint8_t b; r.more() && (b = r.next()) != 0;) text += static_cast<char>(b);
    const int ms = escape_delay_ms(text.c_str());
    bool digits = !text.empty();
    for (const char c : text) digits = digits && c >= '0' && c <= '9';
    if (ms < 0 || ms > 10000) fail("an escape delay out of its range", text);
    if (!digits && ms != default_escape_delay_ms) fail("no number but not the default delay", text);
    if (digits && text.size() <= 4 && ms != std::stoi(text)) fail("a delay other than its digits", text);
}

void named(const std::uint8_t* data, std::size_t size) {
    Recipe recipe(data + 1, size - 1);
    escape_delay(recipe);
    KeyDecoder decoder;
    std::vector<std::pair<std::string, int>> names;
    while (recipe.more()) {
        std::string bytes = recipe.next() % 2 ? "\x1b[" : "\x1bO";
        bytes += parameters(recipe);
        bytes += final_byte(recipe);
        const int low = recipe.next();
        const int code = recipe.next() % 2 ? extended_key(low) : low;
        const bool known = pc_key_for_sequence(bytes) != 0;
        bool named_before = false;
        for (const auto& n : names) named_before = named_before || n.first == bytes;
        const bool taken = decoder.name_sequence(bytes, code);
        if (taken && (known || named_before || !is_key_code(code))) fail("a name taken that must not be", bytes);
        if (taken) names.emplace_back(bytes, code);
        const std::vector<int> codes = feed(decoder, bytes);
        int wanted = known ? pc_key_for_sequence(bytes) : 0;
        for (const auto& n : names)
            if (n.first == bytes) wanted = n.second;
        if (bytes.size() > 16) wanted = 0;
        if (codes != (wanted ? std::vector<int>{wanted} : std::vector<int>{}))
            fail("a named sequence gave another code", bytes);
        decoder.pause();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    if (data[0] & 1)
        raw(data, size);
    else if (data[0] & 0x80)
        named(data, size);
    else
        built(data, size);
    return 0;
}
