// How the output of the script modes ends: every byte written, a reader
// that closed its pipe as a quiet end, any other write error as a failure.
#pragma once

#include <string>
#include <string_view>

namespace kzr::app {

enum class WriteEnd {
    written,  // every byte went out
    closed,   // the reader went away (EPIPE): nothing more is wanted
    failed,   // any other error: a full disk, an I/O error
};

struct WriteOutcome {
    WriteEnd end = WriteEnd::written;
    int error = 0;  // errno of the write that failed
};

// How output ended, from the errno of the write that failed (0: none).
WriteOutcome outcome_of(int error);

// The exit status of a mode after its output: 0 when written or when the
// reader closed the pipe (the head of a pipeline took what it wanted), 1
// after "kzr: <what>: <reason>" on standard error otherwise.
int output_status(const WriteOutcome& outcome, std::string_view what);

// A text that came from outside (an argument, a file name, a path) as a
// message may show it: UTF-8 characters as they are, and every byte that a
// terminal or a mail reader would take as a control escaped as `ls -b`
// escapes it (\n, \t, \033, ...), the C1 controls and bytes that are no
// UTF-8 included, so that no name can move the cursor, recolour or retitle
// the sysop's terminal.
std::string printable(std::string_view text);

// Writes a whole line to standard error ("kzr: " is not added), printable.
void say_on_stderr(std::string_view line);

}  // namespace kzr::app
