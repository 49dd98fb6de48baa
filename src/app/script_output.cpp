// Output of the script modes: written with plain system calls and checked,
// so a full disk is an error and a closed pipe a quiet end.

#include "app/script_output.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

namespace kzr::app {

WriteOutcome outcome_of(int error) {
    if (error == 0) return {};
    return {error == EPIPE ? WriteEnd::closed : WriteEnd::failed, error};
}

WriteOutcome write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return outcome_of(errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

void tell(std::string_view line) {
    std::string text(line);
    text += '\n';
    // Standard error is the last resort: a failure there has nowhere to go.
    (void)write_all(STDERR_FILENO, text);
}

int output_status(const WriteOutcome& outcome, std::string_view what) {
    if (outcome.end != WriteEnd::failed) return 0;
    tell("kzr: " + std::string(what) + ": " + std::strerror(outcome.error));
    return 1;
}

void ignore_broken_pipe() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace kzr::app
