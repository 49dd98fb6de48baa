// Drives the built program on a real terminal: a private tmux server with
// one fixed-size pane, keys sent to it, its screen read back as text or as
// styled cells, its exit status after it ends. Also runs a program without
// a terminal and collects what it writes.
//
// Each TmuxSession has its own server, on a socket in its own temporary
// directory, and kills it when destroyed, so tests may run side by side.
// The server reads no configuration, runs commands with /bin/sh whatever
// the user's login shell, and ends with its last session. Should the test
// process die before its sessions are destroyed, a guardian process it
// starts with the first session ends their servers and removes their
// directories.
//
// Timing: a key sent right after Escape arrives with it in one burst and
// reads as Alt plus that key; wait for the screen to settle between them.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kzr::testing {

using namespace std::chrono_literals;

// What a program wrote and how it ended.
struct ProcessResult {
    int status = -1;  // exit status, or 128 + signal when killed
    std::string out;
    std::string err;
};

// Runs argv[0] (searched in PATH) with standard input from /dev/null.
ProcessResult run_process(const std::vector<std::string>& argv);

// One cell of the pane as the terminal shows it. Colours are terminal
// colour numbers (0..255), -1 for the terminal's default.
struct StyledCell {
    std::string glyph;  // the character as UTF-8
    int fore = -1;
    int back = -1;
    bool bold = false;
    bool reverse = false;
    bool line_drawing = false;  // drawn from the alternate character set
};
using StyledRow = std::vector<StyledCell>;

class TmuxSession {
public:
    struct Options {
        int cols = 80;
        int rows = 25;
        // TERM inside the pane.
        std::string term = "tmux-256color";
        // Set in the pane; LC_ALL decides the program's locale.
        std::vector<std::pair<std::string, std::string>> env = {{"LC_ALL", "C.UTF-8"}};
    };

    // False when tmux is not installed: the caller skips.
    static bool available();

    TmuxSession();
    explicit TmuxSession(Options options);
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // Starts the server and runs the shell command in its one pane (through
    // the shell's -c). The pane stays after the command ends.
    void start(const std::string& shell_command);
    // Starts the server with the command under a shell that keeps its exit
    // status in a file and then stays, so the pane shows what was left on
    // the terminal. The shell ignores Ctrl-C; the program does not.
    void start_program(const std::string& command);

    // Named keys as tmux knows them: "Down", "PPage", "NPage", "Escape",
    // "Enter", "C-c", "F1", "BTab" ...
    void send_keys(const std::vector<std::string>& names);
    void send_key(const std::string& name) { send_keys({name}); }
    // Text typed as it stands.
    void type(const std::string& text);
    // Raw bytes written to the pane, e.g. an escape sequence.
    void send_bytes(std::string_view bytes);

    // The screen, one string a row of the pane's width (one character a
    // cell, UTF-8), trailing blanks kept.
    std::vector<std::string> capture() const;
    // The screen as styled cells, one row a row of the pane. A row may end
    // early where the terminal erased the rest of it instead of writing
    // blanks (bce terminals).
    std::vector<StyledRow> capture_styled() const;

    // Waits until two captures 50 ms apart are the same; gives the screen.
    std::vector<std::string> settle(std::chrono::milliseconds timeout = 3000ms) const;
    // Waits until the screen satisfies the test, polling every 50 ms.
    bool wait_for(const std::function<bool(const std::vector<std::string>&)>& test,
                  std::chrono::milliseconds timeout = 5000ms) const;
    bool wait_for_text(std::string_view text, std::chrono::milliseconds timeout = 5000ms) const;
    // The same on the styled cells: text and colours of one capture.
    bool wait_for_styled(const std::function<bool(const std::vector<StyledRow>&)>& test,
                         std::chrono::milliseconds timeout = 5000ms) const;

    // A tmux format expanded for the pane, e.g. "#{cursor_flag}".
    std::string display(const std::string& format) const;
    bool pane_dead() const;
    // The process the pane runs (the shell, or the program after exec).
    int pane_pid() const;
    // The program started by start_program (0 before the shell has started
    // it or after it ended), or the pane's own process after start.
    int program_pid() const;
    // The exit status once the program has ended: its status, or 128 +
    // signal when a signal killed it. After start the status comes from
    // tmux (or from its unreaped child), and this tmux does not say which
    // signal killed a program: prefer start_program where that matters.
    std::optional<int> exit_status() const;
    // Waits for the program to end and gives its exit status.
    std::optional<int> wait_for_exit(std::chrono::milliseconds timeout = 5000ms) const;

    // Waits until the program started by start_program has read at least
    // that many bytes (its rchar, counting from its start) and sleeps
    // waiting for a key with nothing held: in a wait for input without a
    // time-out. Gives false when it ended or the timeout passed first.
    bool wait_program_idle(long bytes_read_at_least, std::chrono::milliseconds timeout = 5000ms) const;
    // The bytes the program has read so far, -1 when it does not run.
    long program_bytes_read() const;

    void resize(int cols, int rows);
    // Ends the server: the pane's terminal is closed (a hang-up).
    void kill_server();

    // The session's own temporary directory, for files the command writes.
    const std::string& dir() const { return dir_; }

    // A text quoted for sh.
    static std::string quote(std::string_view text);

private:
    std::vector<std::string> tmux(std::vector<std::string> args) const;
    ProcessResult tmux_result(std::vector<std::string> args) const;
    std::string capture_raw(bool styled) const;

    Options options_;
    std::string dir_;
    std::string status_file_;  // written by the start_program shell
    int server_pid_ = 0;
    bool started_ = false;
};

// The text of a styled row, padded with blanks to the width.
std::string row_text(const StyledRow& row, int cols);
// The cell at column x of row y, a blank where the capture has none.
StyledCell styled_cell(const std::vector<StyledRow>& rows, int x, int y);

// The exit status a zombie process holds until its parent reaps it.
std::optional<int> zombie_exit_status(int pid);
// True while the process exists and has not ended (a zombie has ended).
// Cells x..x+n-1 of a captured row, which holds UTF-8.
std::string cells(const std::string& row, int x, int n);

bool process_running(int pid);
// Waits until the process has ended; false when it still runs at timeout.
bool wait_process_gone(int pid, std::chrono::milliseconds timeout);
// True while the process sleeps in a wait for input (ppoll, poll or
// select) that has no time-out.
bool sleeps_without_timeout(int pid);
// The voluntary context switches of a process so far: how often it went
// to sleep, -1 when it does not run.
long voluntary_switches(int pid);
// The first child of a process (the program under a wrapping shell), or 0.
int first_child(int pid);

}  // namespace kzr::testing
