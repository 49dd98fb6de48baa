// The Windows side's one rule for a file another program holds: which
// errors say so, how often and how long it is tried again.

#include "platform/windows/host.h"

#include <windows.h>

namespace kzr::platform::windows {

namespace {

void sleep_for(unsigned long milliseconds) { Sleep(milliseconds); }

Pause pause_between_attempts = sleep_for;

}  // namespace

bool in_use(unsigned long windows_error) {
    return windows_error == ERROR_SHARING_VIOLATION || windows_error == ERROR_LOCK_VIOLATION;
}

unsigned long retry_while_in_use(const std::function<unsigned long()>& attempt) {
    for (unsigned long waited = 0;; waited += in_use_interval_ms) {
        const unsigned long error = attempt();
        if (!in_use(error) || waited >= in_use_limit_ms) return error;
        pause_between_attempts(in_use_interval_ms);
    }
}

Pause set_pause_between_attempts(Pause pause) {
    const Pause previous = pause_between_attempts;
    pause_between_attempts = pause ? pause : sleep_for;
    return previous;
}

long long read_retrying(const ReadOnce& read_once) {
    unsigned long got = 0;
    const unsigned long error = retry_while_in_use([&] {
        unsigned long failure = 0;
        if (read_once(got, failure)) return 0UL;
        return failure != 0 ? failure : static_cast<unsigned long>(ERROR_READ_FAULT);
    });
    if (error != 0) return -static_cast<long long>(errno_of(error));
    return static_cast<long long>(got);
}

}  // namespace kzr::platform::windows
