// The curses backend's rules for a terminal description and a locale, free
// of curses so they can be checked without a terminal.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace kzr::screen {

// A terminal description's name of a key (its capability name: "kcuu1",
// "knp", "kf1", ...) and the key's PC code.
struct CapabilityKey {
    const char* name;
    int code;
};
// Every key name the program looks up in a terminal description.
std::span<const CapabilityKey> capability_keys();
// The PC code of a key name; 0 for names of no key.
int pc_key_for_capability(std::string_view name);

// The description's "keypad transmit" string without its switch of the
// keypad to application mode (ESC =): what is left sets only the cursor
// keys' mode, which the description's cursor key sequences assume. The
// keypad stays numeric, so NumLock decides whether it types or moves.
std::string cursor_keys_mode(std::string_view keypad_transmit);

// The locale variables as the environment has them, nullptr for unset.
struct LocaleEnvironment {
    const char* lc_all = nullptr;
    const char* lc_ctype = nullptr;
    const char* lang = nullptr;
};
// The locale rule, given what setlocale made of the environment for the
// character type (nullptr when it could not load it): true when the screen
// and the keys are to use C.UTF-8 instead. So they do where the variable
// that decides (LC_ALL, else LC_CTYPE, else LANG) names a UTF-8 locale
// this machine lacks, and where the locale is plain C or POSIX while LC_ALL
// does not ask for it: then the server's locale is merely unset, and the
// terminal almost surely speaks UTF-8. LC_ALL=C keeps the line-drawing set.
bool use_c_utf8(const LocaleEnvironment& env, const char* loaded_ctype);

// How long the program waits, with no locale set at all, for the terminal
// to say where a UTF-8 glyph left its cursor: a terminal on the same
// machine answers within milliseconds, and one that does not answer costs
// the sysop no more than this at start-up.
constexpr int utf8_answer_wait_ms = 250;

}  // namespace kzr::screen
