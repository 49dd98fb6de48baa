/*
 * Translates a terminal description's key names into PC key codes and settles two start-up
 * questions: which part of the keypad string to send, and whether to switch to C.UTF-8. Both key
 * functions read the one constant table. The locale decision rests on the helpers above it, which
 * treat an empty variable as unset and compare codesets without regard to case or hyphens. Nothing
 * here keeps state, so the calls may come in any order.
 */
#include "screen/terminal_rules.h"

#include "screen/screen.h"

#include <array>
#include <cstring>

namespace kzr::screen {

namespace {

// The description names of keys, for the sequences of a terminal the
// decoder's own table does not hold. The keypad's corners keep their
// description names (ka1 upper left, ka3 upper right, ...).
constexpr auto key_names = std::to_array<CapabilityKey>({
    {"kcuu1", extended_key(key::up)},      {"kcud1", extended_key(key::down)},
    {"kcub1", extended_key(key::left)},    {"kcuf1", extended_key(key::right)},
    {"kpp", extended_key(key::page_up)},   {"knp", extended_key(key::page_down)},
    {"khome", extended_key(key::home)},    {"kend", extended_key(key::end)},
    {"kich1", extended_key(key::insert)},  {"kdch1", extended_key(key::del)},
    {"ka1", extended_key(key::home)},      {"ka3", extended_key(key::page_up)},
    {"kb2", extended_key(key::centre)},    {"kc1", extended_key(key::end)},
    {"kc3", extended_key(key::page_down)}, {"kbeg", extended_key(key::centre)},
    {"kfnd", extended_key(key::home)},     {"kslt", extended_key(key::end)},
    {"kcbt", extended_key(key::back_tab)}, {"kent", key::enter},
    {"kf1", extended_key(key::f1)},        {"kf2", extended_key(key::f2)},
    {"kf3", extended_key(key::f3)},        {"kf4", extended_key(key::f4)},
    {"kf5", extended_key(key::f5)},        {"kf6", extended_key(key::f6)},
    {"kf7", extended_key(key::f7)},        {"kf8", extended_key(key::f8)},
    {"kf9", extended_key(key::f9)},        {"kf10", extended_key(key::f10)},
    {"kf11", extended_key(key::f11)},      {"kf12", extended_key(key::f12)},
});

bool is_set(const char* value) { return value != nullptr && *value != '\0'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A locale name (language_TERRITORY.codeset@modifier) whose codeset is
// UTF-8, however it is spelt.
bool names_utf8(std::string_view locale) {
    const std::size_t dot = locale.find('.');
    if (dot == std::string_view::npos) return false;
    std::string codeset;
    // For "de_DE.UTF-8@euro" the dot is at 5 and the @ at 11, so five characters are taken and
    // become "utf8". Without an @ the length wraps to a huge number, which substr cuts at the
    // string's end.
    for (char c : locale.substr(dot + 1, locale.find('@', dot) - dot - 1))
        if (c != '-') codeset += lower(c);
    return codeset == "utf8";
}

}  // namespace

std::span<const CapabilityKey> capability_keys() { return key_names; }

int pc_key_for_capability(std::string_view name) {
    for (const CapabilityKey& k : key_names)
        if (name == k.name) return k.code;
    return 0;
}

std::string cursor_keys_mode(std::string_view keypad_transmit) {
    std::string left(keypad_transmit);
    // Each pass removes two characters, so the loop ends: "ESC [?1h ESC =" leaves "ESC [?1h".
    for (std::size_t at; (at = left.find("\x1b=")) != std::string::npos;) left.erase(at, 2);
    return left;
}

bool use_c_utf8(const LocaleEnvironment& env, const char* loaded_ctype) {
    const char* deciding = is_set(env.lc_all) ? env.lc_all : is_set(env.lc_ctype) ? env.lc_ctype : env.lang;
    if (loaded_ctype == nullptr && is_set(deciding) && names_utf8(deciding)) return true;
    // From here a set LC_ALL is obeyed, even when it is C or did not load.
    if (is_set(env.lc_all)) return false;
    return loaded_ctype == nullptr || std::strcmp(loaded_ctype, "C") == 0 || std::strcmp(loaded_ctype, "POSIX") == 0;
}

}  // namespace kzr::screen
