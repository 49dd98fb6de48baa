#include "screen/key_decoder.h"

#include "bbs/cp437.h"
#include "screen/screen.h"

namespace kzr::screen {

namespace {

struct KeySequence {
    const char* bytes;
    int code;
};

// What the emulators in use send for each key, whichever mode the keypad
// and the cursor keys are in. The program leaves the keypad numeric, where
// with NumLock off its keys send what the cursor and editing keys send, and
// some emulators their own (st's Insert and Delete, PuTTY's keypad 5). The
// keypad's application mode (ESC O and a letter), which another program
// may have left on, is fixed by the VT100 and means the same key
// everywhere: 7 8 9 / 4 5 6 / 1 2 3 / 0 . and Enter, with NumLock off Home
// Up PgUp, Left centre Right, End Down PgDn, Insert Delete.
constexpr KeySequence key_sequences[] = {
    // Cursor keys, normal and application mode.
    {"\x1b[A", extended_key(key::up)},
    {"\x1b[B", extended_key(key::down)},
    {"\x1b[C", extended_key(key::right)},
    {"\x1b[D", extended_key(key::left)},
    {"\x1bOA", extended_key(key::up)},
    {"\x1bOB", extended_key(key::down)},
    {"\x1bOC", extended_key(key::right)},
    {"\x1bOD", extended_key(key::left)},
    {"\x1b[H", extended_key(key::home)},
    {"\x1b[F", extended_key(key::end)},
    {"\x1bOH", extended_key(key::home)},
    {"\x1bOF", extended_key(key::end)},
    {"\x1b[E", extended_key(key::centre)},
    {"\x1bOE", extended_key(key::centre)},
    {"\x1b[G", extended_key(key::centre)},
    {"\x1bOG", extended_key(key::centre)},
    // st's keypad 0 and . with NumLock off.
    {"\x1b[4h", extended_key(key::insert)},
    {"\x1b[P", extended_key(key::del)},
    // The VT220 editing keys; rxvt's Home and End.
    {"\x1b[1~", extended_key(key::home)},
    {"\x1b[2~", extended_key(key::insert)},
    {"\x1b[3~", extended_key(key::del)},
    {"\x1b[4~", extended_key(key::end)},
    {"\x1b[5~", extended_key(key::page_up)},
    {"\x1b[6~", extended_key(key::page_down)},
    {"\x1b[7~", extended_key(key::home)},
    {"\x1b[8~", extended_key(key::end)},
    // The application keypad.
    {"\x1bOw", extended_key(key::home)},
    {"\x1bOx", extended_key(key::up)},
    {"\x1bOy", extended_key(key::page_up)},
    {"\x1bOt", extended_key(key::left)},
    {"\x1bOu", extended_key(key::centre)},
    {"\x1bOv", extended_key(key::right)},
    {"\x1bOq", extended_key(key::end)},
    {"\x1bOr", extended_key(key::down)},
    {"\x1bOs", extended_key(key::page_down)},
    {"\x1bOp", extended_key(key::insert)},
    {"\x1bOn", extended_key(key::del)},
    {"\x1bOM", key::enter},
    // Function keys: VT100 PF1..PF4, VT220, and the Linux console's F1..F5.
    {"\x1bOP", extended_key(key::f1)},
    {"\x1bOQ", extended_key(key::f2)},
    {"\x1bOR", extended_key(key::f3)},
    {"\x1bOS", extended_key(key::f4)},
    {"\x1b[11~", extended_key(key::f1)},
    {"\x1b[12~", extended_key(key::f2)},
    {"\x1b[13~", extended_key(key::f3)},
    {"\x1b[14~", extended_key(key::f4)},
    {"\x1b[15~", extended_key(key::f5)},
    {"\x1b[17~", extended_key(key::f6)},
    {"\x1b[18~", extended_key(key::f7)},
    {"\x1b[19~", extended_key(key::f8)},
    {"\x1b[20~", extended_key(key::f9)},
    {"\x1b[21~", extended_key(key::f10)},
    {"\x1b[23~", extended_key(key::f11)},
    {"\x1b[24~", extended_key(key::f12)},
    {"\x1b[[A", extended_key(key::f1)},
    {"\x1b[[B", extended_key(key::f2)},
    {"\x1b[[C", extended_key(key::f3)},
    {"\x1b[[D", extended_key(key::f4)},
    {"\x1b[[E", extended_key(key::f5)},
    {"\x1b[Z", extended_key(key::back_tab)},
};

// The scan codes of the extended keys above, the ones the program may read.
// clang-format off
constexpr int known_scans[] = {
    key::up,   key::down, key::left,   key::right, key::page_up, key::page_down,
    key::home, key::end,  key::insert, key::del,   key::centre,  key::back_tab,
    key::f1,   key::f2,   key::f3,     key::f4,    key::f5,      key::f6,
    key::f7,   key::f8,   key::f9,     key::f10,   key::f11,     key::f12,
};
// clang-format on

constexpr bool parameter_or_intermediate(unsigned char b) { return b >= 0x20 && b <= 0x3F; }
constexpr bool final_byte(unsigned char b) { return b >= 0x40 && b <= 0x7E; }

// Whether the bytes are one whole control sequence as the decoder reads
// them: ESC [ or ESC O, parameters and intermediates, one final byte; or
// ESC [ [ and one byte (the Linux console's function keys).
bool whole_sequence(std::string_view s) {
    if (s.size() < 3 || s[0] != '\x1b' || (s[1] != '[' && s[1] != 'O')) return false;
    if (s[1] == '[' && s[2] == '[') return s.size() == 4 && s[3] >= 0x20 && s[3] <= 0x7E;
    for (std::size_t i = 2; i + 1 < s.size(); ++i)
        if (!parameter_or_intermediate(static_cast<unsigned char>(s[i]))) return false;
    return final_byte(static_cast<unsigned char>(s.back()));
}

}  // namespace

int pc_key_for_sequence(std::string_view bytes) {
    for (const KeySequence& k : key_sequences)
        if (bytes == k.bytes) return k.code;
    return 0;
}

bool is_key_code(int code) {
    if (code >= 1 && code <= 255) return true;
    if ((code & ~0xFF) != extended_flag) return false;
    for (int scan : known_scans)
        if ((code & 0xFF) == scan) return true;
    return false;
}

int pc_key_for_char(std::uint32_t ch) { return bbs::cp437_byte_for(static_cast<char32_t>(ch)); }

int escape_delay_ms(const char* escdelay) {
    if (escdelay == nullptr || *escdelay == '\0') return default_escape_delay_ms;
    long ms = 0;
    for (const char* c = escdelay; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return default_escape_delay_ms;
        if (ms <= 10000) ms = ms * 10 + (*c - '0');
    }
    return ms > 10000 ? 10000 : static_cast<int>(ms);
}

KeyDecoder::KeyDecoder(bool utf8) : utf8_(utf8) {}

bool KeyDecoder::name_sequence(std::string_view bytes, int code) {
    if (!whole_sequence(bytes) || !is_key_code(code) || bytes.size() > sizeof sequence_) return false;
    if (pc_key_for_sequence(bytes) != 0) return false;
    for (const Named& n : named_)
        if (n.bytes == bytes) return false;
    named_.push_back({std::string(bytes), code});
    return true;
}

void KeyDecoder::reset() {
    state_ = State::ground;
    length_ = 0;
    too_long_ = false;
    utf8_left_ = 0;
}

void KeyDecoder::start(State state, unsigned char introducer) {
    state_ = state;
    sequence_[0] = '\x1b';
    sequence_[1] = static_cast<char>(introducer);
    length_ = 2;
    too_long_ = false;
}

int KeyDecoder::finish_sequence() {
    const std::string_view bytes(sequence_, length_);
    const bool too_long = too_long_;
    reset();
    if (too_long) return 0;
    if (const int code = pc_key_for_sequence(bytes)) return code;
    for (const Named& n : named_)
        if (n.bytes == bytes) return n.code;
    return 0;
}

// A whole character: the C1 introducers begin what their ESC forms begin;
// a line feed is Enter (tmux sends it for the keypad's Enter).
int KeyDecoder::character(std::uint32_t ch) {
    switch (ch) {
    case 0x0A: return key::enter;
    case 0x9B: start(State::control, '['); return 0;
    case 0x8F: start(State::control, 'O'); return 0;
    case 0x90:
    case 0x98:
    case 0x9D:
    case 0x9E:
    case 0x9F: state_ = State::string; return 0;
    default: return pc_key_for_char(ch);
    }
}

int KeyDecoder::ground(unsigned char byte) {
    if (byte == 0x1B) {
        state_ = State::escape;
        return 0;
    }
    if (byte < 0x80 || !utf8_) return character(byte);
    // The lead byte gives the length and the least code point of that length.
    if (byte >= 0xC2 && byte <= 0xDF) {
        utf8_left_ = 1;
        utf8_code_ = byte & 0x1Fu;
        utf8_least_ = 0x80;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        utf8_left_ = 2;
        utf8_code_ = byte & 0x0Fu;
        utf8_least_ = 0x800;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        utf8_left_ = 3;
        utf8_code_ = byte & 0x07u;
        utf8_least_ = 0x10000;
    } else {
        return 0;  // a byte that begins no character
    }
    state_ = State::utf8;
    return 0;
}

int KeyDecoder::after_escape(unsigned char byte) {
    if (byte == '[' || byte == 'O') {
        start(State::control, byte);
        return 0;
    }
    if (byte == 'P' || byte == ']' || byte == '_' || byte == '^' || byte == 'X') {
        state_ = State::string;
        return 0;
    }
    if (byte == 0x1B) return key::escape;  // the first was a key; the second waits
    // A key pressed after Escape within the escape delay is that key:
    // the Escape alone is nothing, and no sequence begins this way.
    // (Alt and a key send the same bytes, and are the key alone.)
    state_ = State::ground;
    return ground(byte);
}

int KeyDecoder::feed(unsigned char byte) {
    switch (state_) {
    case State::ground: return ground(byte);

    case State::escape: return after_escape(byte);

    case State::control:
    case State::control_bracket:
        if (byte == 0x1B) {
            reset();
            state_ = State::escape;
            return 0;
        }
        if (byte < 0x20 || byte > 0x7E) {
            // Not part of a sequence: what was held is dropped, the byte
            // counts on its own.
            reset();
            return ground(byte);
        }
        if (length_ < sizeof sequence_)
            sequence_[length_++] = static_cast<char>(byte);
        else
            too_long_ = true;
        if (state_ == State::control && length_ == 3 && byte == '[' && sequence_[1] == '[') {
            state_ = State::control_bracket;
            return 0;
        }
        if (state_ == State::control_bracket || final_byte(byte)) return finish_sequence();
        return 0;

    case State::string:
        if (byte == 0x07)
            state_ = State::ground;
        else if (byte == 0x1B)
            state_ = State::string_escape;
        return 0;

    case State::string_escape:
        if (byte == '\\') {
            state_ = State::ground;
            return 0;
        }
        // ESC ends the string and begins whatever follows it.
        state_ = State::escape;
        return after_escape(byte);

    case State::utf8:
        if ((byte & 0xC0) != 0x80) {
            reset();
            return ground(byte);
        }
        utf8_code_ = (utf8_code_ << 6) | (byte & 0x3Fu);
        if (--utf8_left_ > 0) return 0;
        state_ = State::ground;
        if (utf8_code_ < utf8_least_ || utf8_code_ > 0x10FFFF || (utf8_code_ >= 0xD800 && utf8_code_ <= 0xDFFF))
            return 0;
        return character(utf8_code_);
    }
    return 0;
}

int KeyDecoder::pause() {
    const bool lone_escape = state_ == State::escape;
    reset();
    return lone_escape ? key::escape : 0;
}

}  // namespace kzr::screen
