// The backend's terminal description: the terminfo entry TERM names, read
// through ncurses' terminfo library. Only this file includes its header,
// whose capability macros (lines, columns, ...) would stand in every
// other file's way.

#include "screen/backend.h"

#include <term.h>
#include <unistd.h>

namespace kzr::screen {

namespace {}  // namespace

namespace backend {

bool load_description(const char* term) {
    int status = 0;
    return setupterm(term, STDOUT_FILENO, &status) == 0 && status == 1;
}

void drop_description() {
    if (cur_term != nullptr) del_curterm(cur_term);
    cur_term = nullptr;
}

const char* capability(const char* name) {
    const char* s = tigetstr(name);
    // terminfo's own mark of a capability that is not a string.
    return s == reinterpret_cast<char*>(-1) ? nullptr : s;  // NOLINT(performance-no-int-to-ptr)
}

int number(const char* name) { return tigetnum(name); }

bool flag(const char* name) { return tigetflag(name) > 0; }

// The padding a description asks for ($<5>, $<2*/>) is a delay for
// terminals on slow serial lines, which a pty or an emulator never needs:
// sent, it is NUL bytes in every update.
std::string put_string(const char* capability_string) {
    std::string bytes;
    if (capability_string == nullptr) return bytes;
    for (const char* p = capability_string; *p != '\0'; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char* close = p + 2;
            while ((*close >= '0' && *close <= '9') || *close == '.' || *close == '*' || *close == '/') ++close;
            if (*close == '>') {
                p = close;
                continue;
            }
        }
        bytes += *p;
    }
    return bytes;
}

std::string expand(const char* name, int first, int second) {
    const char* s = capability(name);
    if (s == nullptr) return {};
    return put_string(tiparm(s, first, second));
}

}  // namespace backend

}  // namespace kzr::screen
