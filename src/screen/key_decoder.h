// Terminal bytes to PC key codes, free of curses and of any terminal: fed
// the bytes a terminal sends, one at a time, and told when nothing more came
// within the escape delay, it gives the codes read_key hands the program.
//
// A sequence is decoded by its bytes: every emulator's cursor, editing,
// function and keypad keys are in the decoder's own table, so a key gives
// the same code whatever TERM says. A terminal description may add
// sequences the table lacks (name_sequence); it cannot change what the
// table holds. Every other control sequence (CSI, SS3) or control string
// (OSC, DCS, APC, PM, SOS) is dropped whole, so none of its letters arrives
// as a key. Escape followed within the escape delay by a byte that begins
// no sequence or string is that byte's key: the sysop pressed Escape, which
// no screen acts on, and then the key (Alt and a key, which send the same,
// are the key alone).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kzr::screen {

class KeyDecoder {
public:
    // utf8: the terminal sends characters as UTF-8; otherwise one byte is
    // one character of ISO 8859-1.
    explicit KeyDecoder(bool utf8 = true);

    // A sequence a terminal description names for a key: taken when it is a
    // whole control sequence (ESC [ ... or ESC O ...) that the table does not
    // hold and the code is one the program reads (is_key_code).
    bool name_sequence(std::string_view bytes, int code);

    // One byte from the terminal: the code of the key it completes, else 0.
    int feed(unsigned char byte);
    // Nothing more came within the escape delay: a lone Escape gives 27, an
    // unfinished sequence is dropped (0).
    int pause();
    // True while an unfinished sequence is held: the next byte is awaited
    // only for the escape delay before pause().
    bool pending() const { return state_ != State::ground; }
    // Forgets anything held.
    void reset();

private:
    enum class State { ground, escape, control, control_bracket, string, string_escape, utf8 };

    int ground(unsigned char byte);
    // The byte after an Escape, the key's own or one that ends a string.
    int after_escape(unsigned char byte);
    int character(std::uint32_t ch);
    int finish_sequence();
    void start(State state, unsigned char introducer);

    bool utf8_;
    State state_ = State::ground;
    // The sequence so far, ESC and introducer included; too long is never
    // a key, and the rest is dropped up to its final byte.
    char sequence_[16] = {};
    std::size_t length_ = 0;
    bool too_long_ = false;
    std::uint32_t utf8_code_ = 0;
    std::uint32_t utf8_least_ = 0;
    int utf8_left_ = 0;
    struct Named {
        std::string bytes;
        int code;
    };
    std::vector<Named> named_;
};

// The PC code of a whole control sequence in the decoder's own table, 0 for
// a sequence it does not hold.
int pc_key_for_sequence(std::string_view bytes);

// True for a code the program reads from read_key: a plain code 1..255, or
// extended_key(scan) for a scan code of a key the decoder knows.
bool is_key_code(int code);

// A character the terminal sent to its PC code 1..255: ASCII as it is, other
// characters as their code page 437 byte. 0 for those the PC cannot type.
int pc_key_for_char(std::uint32_t ch);

// The escape delay in milliseconds from the value of ESCDELAY: a whole
// number 0..10000 as it is, larger ones 10000; unset, empty or not a number
// the default, 100 ms, long enough for a laggy link to deliver the rest of
// a key and short enough that nobody waits for it.
constexpr int default_escape_delay_ms = 100;
int escape_delay_ms(const char* escdelay);

}  // namespace kzr::screen
