// The Windows console as the program's display: the composed screen on a
// console screen buffer of the program's own, keys from the console's input
// events. Only console.cpp includes the console API; this header keeps it
// out of everyone else's sight.
#pragma once

#include "screen/screen.h"

namespace kzr::screen {

// Takes the console for its lifetime: a screen buffer of its own made
// active, the input read as key events. The console's own buffer and input
// modes come back when it is destroyed and on every other way out: Ctrl-C
// and Ctrl-Break (status 130), the console closed or gone (129), logoff or
// shutdown (143), an uncaught exception. Only one may exist at a time.
class Console : public Display {
public:
    // Throws std::runtime_error when the process has no console.
    Console();
    ~Console() override;
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    void present(const Grid& grid) override;
    int wait_key() override;
};

// A key-down event as the console reports it, in plain numbers.
struct ConsoleKey {
    unsigned virtual_key = 0;  // wVirtualKeyCode
    unsigned scan = 0;         // wVirtualScanCode
    char32_t ch = 0;           // uChar.UnicodeChar, 0 for none
    bool shift = false;        // SHIFT_PRESSED in dwControlKeyState
    unsigned repeat = 1;       // wRepeatCount: the presses of a held key
};

// The code of Ctrl-C, which ends the program; Ctrl-Break gives it too.
constexpr int interrupt_key = 3;

// The PC code the screens take for a key-down event: a character as its
// code page 437 byte, an extended key (arrows, PgUp/PgDn, Home/End,
// Insert/Delete, the keypad with NumLock off, F1..F12, Shift-Tab) as
// extended_key(scan), Ctrl-Break as interrupt_key; 0 for an event that is
// no key of the PC's (a modifier alone, a character outside code page 437).
int pc_key_for_console_key(const ConsoleKey& key);

// The key presses the events taken hold, one at a time: a key held down
// comes as one event whose repeat count says how many presses it stands
// for. A new event's presses take the place of any still waiting.
class ConsoleKeyQueue {
public:
    void take(const ConsoleKey& key);
    // The next press, 0 when none is waiting.
    int next();

private:
    int code_ = 0;
    unsigned left_ = 0;
};

}  // namespace kzr::screen
