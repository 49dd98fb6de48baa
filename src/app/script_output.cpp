// The end of the script modes' output: a closed pipe is a quiet end, any
// other failure a message and status 1.

#include "app/script_output.h"

#include "platform/platform.h"

#include <cerrno>
#include <string>

namespace kzr::app {

WriteOutcome outcome_of(int error) {
    if (error == 0) return {};
    return {error == EPIPE ? WriteEnd::closed : WriteEnd::failed, error};
}

void say_on_stderr(std::string_view line) {
    std::string text(line);
    text += '\n';
    // Standard error is the last resort: a failure there has nowhere to go.
    (void)platform::write_all(platform::standard_error, text);
}

int output_status(const WriteOutcome& outcome, std::string_view what) {
    if (outcome.end != WriteEnd::failed) return 0;
    // A FIFO with no reader is not waited for; a socket gives the same
    // error, and is no file to write to.
    std::string reason = platform::error_text(outcome.error);
    if (outcome.error == ENXIO)
        reason = platform::file_info(std::string(what)).kind == platform::FileKind::socket
                     ? "a socket, which is not written to as a file"
                     : "no reader on the other end (not waited for)";
    say_on_stderr("kzr: " + std::string(what) + ": " + reason);
    return 1;
}

}  // namespace kzr::app
