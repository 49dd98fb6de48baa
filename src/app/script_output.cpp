// The end of the script modes' output: a closed pipe is a quiet end, any
// other failure a message and status 1.

#include "app/script_output.h"

#include "bbs/cp437.h"
#include "platform/platform.h"

#include <cerrno>
#include <string>

namespace kzr::app {

WriteOutcome outcome_of(int error) {
    if (error == 0) return {};
    return {error == EPIPE ? WriteEnd::closed : WriteEnd::failed, error};
}

namespace {

// Octal, as `ls -b` writes a byte that has no letter of its own.
void append_escaped(std::string& out, unsigned char byte) {
    static constexpr std::string_view letters = "\a\b\t\n\v\f\r";
    static constexpr std::string_view names = "abtnvfr";
    if (const std::size_t i = letters.find(static_cast<char>(byte)); byte != 0 && i != std::string_view::npos) {
        out += '\\';
        out += names[i];
        return;
    }
    out += '\\';
    out += static_cast<char>('0' + (byte >> 6));
    out += static_cast<char>('0' + ((byte >> 3) & 7));
    out += static_cast<char>('0' + (byte & 7));
}

}  // namespace

std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const auto lead = static_cast<unsigned char>(text[0]);
        if (lead >= 0x20 && lead < 0x7F) {
            out += text[0];
            text.remove_prefix(1);
            continue;
        }
        char32_t code = 0;
        const std::size_t length = lead >= 0x80 ? bbs::utf8_length(text, code) : 0;
        if (length == 0 || code < 0xA0) {  // a control, C1 (0x80-0x9F) or not
            append_escaped(out, lead);
            text.remove_prefix(1);
            continue;
        }
        out += text.substr(0, length);
        text.remove_prefix(length);
    }
    return out;
}

void say_on_stderr(std::string_view line) {
    std::string text = printable(line);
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
