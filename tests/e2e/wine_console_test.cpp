// The Windows program, run under wine: on wine's console inside tmux it
// shows the same screens as the Unix program on a terminal and takes the
// same keys, and its script modes write byte for byte what the Unix
// program writes on the same node directory. Text it writes to the
// console shows as the characters it holds; a file another program holds
// is waited for a while; no way out leaves a temporary file behind.
//
// Run by `make test-windows`, which gives kzr.exe in KZR_WINDOWS_EXE and a
// wine prefix of its own in WINEPREFIX.

#include "bbs_writer.h"
#include "e2e/tmux_driver.h"
#include "support/pictures.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <iostream>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace kzr::testing {
namespace {

namespace fs = std::filesystem;

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// A pane for wine's console: the run's prefix, wine quiet, in UTF-8.
TmuxSession::Options wine_pane(int rows = 25) {
    return {.rows = rows,
            .env = {{"LC_ALL", "C.UTF-8"}, {"WINEPREFIX", environment("WINEPREFIX")}, {"WINEDEBUG", "-all"}}};
}

// A host path as a DOS path on wine's Z: drive, which is the host's root.
std::string dos_path(const fs::path& path) {
    std::string dos = "Z:" + path.string();
    for (char& c : dos)
        if (c == '/') c = '\\';
    return dos;
}

class WineTest : public ::testing::Test {
protected:
    void SetUp() override {
        exe = environment("KZR_WINDOWS_EXE");
        if (exe.empty() || environment("WINEPREFIX").empty())
            GTEST_FAIL() << "run through make test-windows: KZR_WINDOWS_EXE and WINEPREFIX are needed";
        ASSERT_TRUE(fs::exists(exe)) << exe;
        writer::copy_node(KZR_SAMPLE_NODE, node.path());
    }

    ProcessResult windows(std::vector<std::string> args) const {
        args.insert(args.begin(), {"wine", exe});
        return run_process(args);
    }
    static ProcessResult unix_program(std::vector<std::string> args) {
        args.insert(args.begin(), KZR_BINARY);
        return run_process(args);
    }

    std::string exe;
    writer::NodeDir node;
};

// ------------------------------------------------------------ the program file

// kzr.exe is copied to a Windows host on its own: it may ask for no
// library but those every Windows has (no libstdc++, libgcc or winpthread
// beside it), and it carries no symbols.
TEST_F(WineTest, TheProgramNeedsOnlyWindowsOwnLibrariesAndIsStripped) {
    const ProcessResult imports = run_process({"x86_64-w64-mingw32-objdump", "-p", exe});
    ASSERT_EQ(imports.status, 0) << imports.err;
    const std::vector<std::string> windows_own = {"KERNEL32.dll", "msvcrt.dll", "SHELL32.dll", "USER32.dll",
                                                  "ADVAPI32.dll"};
    const std::string_view marker = "DLL Name: ";
    int named = 0;
    for (std::size_t at = imports.out.find(marker); at != std::string::npos; at = imports.out.find(marker, at)) {
        at += marker.size();
        const std::string dll = imports.out.substr(at, imports.out.find('\n', at) - at);
        EXPECT_NE(std::find(windows_own.begin(), windows_own.end(), dll), windows_own.end()) << dll;
        ++named;
    }
    EXPECT_GT(named, 0) << "no import table read";

    const ProcessResult header = run_process({"x86_64-w64-mingw32-objdump", "-f", exe});
    ASSERT_EQ(header.status, 0) << header.err;
    EXPECT_EQ(header.out.find("HAS_SYMS"), std::string::npos) << header.out;
}

// ------------------------------------------------------------ the console

// One letter a cell: W bright white on blue (the windows), M bright white
// on magenta (the bar), g light grey on black (the bare screen), ? else.
std::vector<std::string> colour_letters(const std::vector<StyledRow>& rows) {
    std::vector<std::string> out;
    for (const StyledRow& row : rows) {
        std::string letters;
        for (const StyledCell& c : row) {
            const bool plain = (c.fore == 7 || c.fore == -1) && (c.back == 0 || c.back == -1);
            letters += c.fore == 15 && c.back == 4 ? 'W' : c.fore == 15 && c.back == 5 ? 'M' : plain ? 'g' : '?';
        }
        letters.resize(80, 'g');  // an erased rest of a row is the bare screen
        out.push_back(letters);
    }
    return out;
}

class WineConsoleTest : public WineTest {
protected:
    std::string screen_text() const {
        std::string text;
        for (const std::string& row : session.capture()) text += row + "\n";
        return text;
    }
    // Sends a key and waits until the screen shows the text.
    void press(const std::string& key, const std::string& shows) {
        session.send_key(key);
        ASSERT_TRUE(session.wait_for_text(shows)) << "after " << key << ", waiting for " << shows << ":\n"
                                                  << screen_text();
    }
    std::vector<std::string> colours() const {
        session.settle();
        return colour_letters(session.capture_styled());
    }

    TmuxSession session{wine_pane()};
};

TEST_F(WineConsoleTest, MainScreenUserListAndTheWayOut) {
    session.start_program("wine " + TmuxSession::quote(exe) + " " + TmuxSession::quote(dos_path(node.path())));
    ASSERT_TRUE(session.wait_for_text("Thank you for using KZR.", 30000ms)) << screen_text();
    EXPECT_EQ(session.settle(), main_screen);
    std::vector<std::string> framed(25, std::string(80, 'W'));
    framed[0] = framed[20] = std::string(80, 'g');
    EXPECT_EQ(colours(), framed);

    // The user list, two users a row: the bar on the first user, then on
    // the one below it, then the next page.
    const std::string users = std::to_string(fs::file_size(node.file("mwork/users.dat")) / 256);
    press("u", " 1 / " + users + " ");
    const std::vector<std::string> list_colours = colours();
    press("Down", " 3 / " + users + " ");
    const std::vector<std::string> moved_colours = colours();
    const std::string window_row(80, 'W');
    EXPECT_EQ(list_colours.at(3).substr(0, 3), "WWM") << "the bar on the first name";
    EXPECT_EQ(list_colours.at(5), window_row);
    EXPECT_EQ(moved_colours.at(3), window_row);
    EXPECT_EQ(moved_colours.at(5).substr(0, 3), "WWM") << "the bar on the name below";
    const std::vector<std::string> first_page = session.settle();
    session.send_key("NPage");
    EXPECT_TRUE(session.wait_for([&](const std::vector<std::string>& rows) { return rows.at(3) != first_page.at(3); }))
        << "the next page's names\n"
        << screen_text();
    session.settle();

    session.send_key("x");
    ASSERT_TRUE(session.wait_for_text("Thank you for using KZR.")) << screen_text();
    session.settle();
    session.send_key("x");
    EXPECT_EQ(session.wait_for_exit(10000ms), 0) << screen_text();
}

// Ctrl-C ends the program as the terminal's interrupt does, and the
// console's own buffer shows again in place of the program's screen.
TEST_F(WineConsoleTest, CtrlCEndsWithStatus130AndGivesTheConsoleBack) {
    session.start_program("wine " + TmuxSession::quote(exe) + " " + TmuxSession::quote(dos_path(node.path())));
    ASSERT_TRUE(session.wait_for_text("Thank you for using KZR.", 30000ms)) << screen_text();
    session.settle();
    session.send_key("C-c");
    EXPECT_EQ(session.wait_for_exit(10000ms), 130) << screen_text();
    EXPECT_TRUE(session.wait_for([](const std::vector<std::string>& rows) {
        for (const std::string& row : rows)
            if (row.find("Kazerin") != std::string::npos || row.find("║") != std::string::npos) return false;
        return true;
    })) << screen_text();
}

// No screen shows a cursor: the main screen, a list, a user's details and
// an area's pager, nor the list again once the pager is closed.
TEST_F(WineConsoleTest, NoScreenShowsTheCursor) {
    session.start_program("wine " + TmuxSession::quote(exe) + " " + TmuxSession::quote(dos_path(node.path())));
    ASSERT_TRUE(session.wait_for_text("Thank you for using KZR.", 30000ms)) << screen_text();
    session.settle();
    EXPECT_EQ(session.display("#{cursor_flag}"), "0") << "the main screen";
    const std::string users = std::to_string(fs::file_size(node.file("mwork/users.dat")) / 256);
    press("u", " 1 / " + users + " ");
    session.settle();
    EXPECT_EQ(session.display("#{cursor_flag}"), "0") << "the user list";
    press("v", "USER : ");
    session.settle();
    EXPECT_EQ(session.display("#{cursor_flag}"), "0") << "a user's details";
    press("x", "(F)ind User");
    press("x", "Thank you for using KZR.");
    press("f", "1 / ");
    session.send_key("v");
    ASSERT_TRUE(session.wait_for_text("File Area : ")) << screen_text();
    session.settle();
    EXPECT_EQ(session.display("#{cursor_flag}"), "0") << "the pager";
    session.send_key("C-c");
    EXPECT_EQ(session.wait_for_exit(10000ms), 130) << screen_text();
}

// ------------------------------------------------------------ the script modes

struct ScriptCase {
    const char* name;
    std::vector<std::string> args;  // the node directory goes after them
    std::vector<std::string> after;
};

std::ostream& operator<<(std::ostream& out, const ScriptCase& c) { return out << c.name; }

class WineScriptTest : public WineTest, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(WineScriptTest, WritesTheUnixProgramsBytes) {
    const ScriptCase& c = GetParam();
    std::vector<std::string> unix_args = c.args;
    unix_args.push_back(node.path());
    unix_args.insert(unix_args.end(), c.after.begin(), c.after.end());
    std::vector<std::string> windows_args = c.args;
    windows_args.push_back(dos_path(node.path()));
    windows_args.insert(windows_args.end(), c.after.begin(), c.after.end());

    const ProcessResult expected = unix_program(unix_args);
    const ProcessResult got = windows(windows_args);
    EXPECT_EQ(got.status, expected.status) << got.err;
    EXPECT_EQ(got.out, expected.out);
    EXPECT_EQ(got.err, expected.err);
    EXPECT_FALSE(expected.out.empty());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Wine, WineScriptTest,
    ::testing::Values(ScriptCase{"UsersJson", {"--export", "users"}, {}},
                      ScriptCase{"UsersCsv", {"--export", "users"}, {"--format", "csv"}},
                      ScriptCase{"ConferencesJson", {"--export", "conferences"}, {}},
                      ScriptCase{"ConferencesCsv", {"--export", "conferences"}, {"--format", "csv"}},
                      ScriptCase{"FileAreasJson", {"--export", "file-areas"}, {}},
                      ScriptCase{"FileAreasCsv", {"--export", "file-areas"}, {"--format", "csv"}},
                      ScriptCase{"ReportToStandardOutput", {"--report"}, {"-o", "-"}},
                      ScriptCase{"ExportAfterTheNode", {}, {"--export", "users", "--format=csv"}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });
// clang-format on

TEST_F(WineScriptTest, TheReportFileIsTheUnixProgramsReport) {
    ASSERT_EQ(unix_program({"--report", node.path()}).status, 0);
    const writer::Bytes expected = writer::read_file(node.file("KZR_USR.DAT"));
    fs::remove(node.file("KZR_USR.DAT"));
    ASSERT_EQ(windows({"--report", dos_path(node.path())}).status, 0);
    EXPECT_EQ(writer::read_file(node.file("KZR_USR.DAT")), expected);
    // A second run replaces the first, through the node directory named
    // with / as its separator.
    ASSERT_EQ(windows({"--report", node.path()}).status, 0);
    EXPECT_EQ(writer::read_file(node.file("KZR_USR.DAT")), expected);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(node.path())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"KZR_USR.DAT", "mwork", "sysdat1.dat"})) << "no temporary file left";
}

struct CheckCase {
    const char* name;
    std::string unix_dir;     // below the node directory
    std::string windows_dir;  // the same as the Windows program names it
};

std::ostream& operator<<(std::ostream& out, const CheckCase& c) { return out << c.name; }

class WineCheckTest : public WineTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(WineCheckTest, EndsWithTheUnixProgramsStatus) {
    const CheckCase& c = GetParam();
    const int expected = unix_program({"--check", node.path() + c.unix_dir}).status;
    EXPECT_EQ(windows({"--check", dos_path(node.path()) + c.windows_dir}).status, expected);
}

INSTANTIATE_TEST_SUITE_P(Wine, WineCheckTest,
                         ::testing::Values(CheckCase{"ReadableNode", "", ""},
                                           CheckCase{"NodeWithoutUsers", "/mwork", "\\mwork"},
                                           CheckCase{"MissingNode", "/gone", "\\gone"}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// ------------------------------------------------------------ names outside ASCII

// A node folder named with letters outside ASCII, one of them outside
// Latin-1 and so outside every ANSI code page a runtime might hand main its
// arguments in: the Windows program reads the folder, and writes its
// messages, as the Unix program does.
const std::string wide_name = "Donn\u00e9es-\u00f6-\u03a9";

// An argument of the table: "{node}" at its start is the node folder in the
// host's syntax, and the rest of the path takes the host's separator.
std::string host_argument(const std::string& argument, const std::string& node, char separator) {
    const std::string mark = "{node}";
    if (argument.rfind(mark, 0) != 0) return argument;
    std::string rest = argument.substr(mark.size());
    std::replace(rest.begin(), rest.end(), '/', separator);
    return node + rest;
}

// The Unix program's text as the Windows program writes it: each path in
// the node folder named with the folder's DOS path and backslashes.
std::string in_windows_syntax(std::string text, const std::string& unix_node, const std::string& dos_node) {
    for (std::size_t at = text.find(unix_node); at != std::string::npos; at = text.find(unix_node, at)) {
        text.replace(at, unix_node.size(), dos_node);
        at += dos_node.size();
        for (; at < text.size() && std::string_view(" \n,):").find(text[at]) == std::string_view::npos; ++at)
            if (text[at] == '/') text[at] = '\\';
    }
    return text;
}

class WineWideNameTest : public WineTest {
protected:
    void SetUp() override {
        WineTest::SetUp();
        if (HasFatalFailure()) return;
        writer::copy_node(KZR_SAMPLE_NODE, unix_node);
    }
    // Wine reads the Unix command line as UTF-8, whatever the caller's locale.
    ProcessResult windows_in_utf8(std::vector<std::string> args) const {
        args.insert(args.begin(), {"env", "LC_ALL=C.UTF-8"});
        args.insert(args.begin() + 2, {"wine", exe});
        return run_process(args);
    }

    const std::string unix_node = node.file(wide_name);
    const std::string dos_node = dos_path(unix_node);
};

struct WideNameCase {
    const char* name;
    std::vector<std::string> args;
};

std::ostream& operator<<(std::ostream& out, const WideNameCase& c) { return out << c.name; }

class WineWideNameScriptTest : public WineWideNameTest, public ::testing::WithParamInterface<WideNameCase> {};

TEST_P(WineWideNameScriptTest, WritesTheUnixProgramsTexts) {
    std::vector<std::string> unix_args;
    std::vector<std::string> windows_args;
    for (const std::string& argument : GetParam().args) {
        unix_args.push_back(host_argument(argument, unix_node, '/'));
        windows_args.push_back(host_argument(argument, dos_node, '\\'));
    }
    const ProcessResult expected = unix_program(unix_args);
    const ProcessResult got = windows_in_utf8(windows_args);
    EXPECT_EQ(got.status, expected.status) << got.err;
    EXPECT_EQ(got.out, in_windows_syntax(expected.out, unix_node, dos_node));
    EXPECT_EQ(got.err, in_windows_syntax(expected.err, unix_node, dos_node));
    EXPECT_FALSE(expected.out.empty() && expected.err.empty());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Wine, WineWideNameScriptTest,
    ::testing::Values(WideNameCase{"Check", {"--check", "{node}"}},
                      WideNameCase{"CheckOfAMissingFolder", {"--check", "{node}/absent-\u00e9"}},
                      WideNameCase{"ExportUsers", {"--export", "users", "{node}"}},
                      WideNameCase{"ExportFromAMissingFolder", {"--export", "users", "{node}/absent-\u00e9"}},
                      WideNameCase{"ReportIntoAMissingFolder",
                                   {"--report", "{node}", "-o", "{node}/absent-\u00e9/r.txt"}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });
// clang-format on

// The report written to a file named outside ASCII: that name, no other,
// holds the Unix program's report.
TEST_F(WineWideNameTest, TheReportGoesToTheFileNamed) {
    const std::string report_name = "Rapport-\u00e9-\u00f6-\u03a9.txt";
    const std::string report = node.file(report_name);
    ASSERT_EQ(unix_program({"--report", unix_node, "-o", report}).status, 0);
    const writer::Bytes expected = writer::read_file(report);
    fs::remove(report);
    const ProcessResult got = windows_in_utf8({"--report", dos_node, "-o", dos_path(report)});
    ASSERT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(writer::read_file(report), expected);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(node.path())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{wide_name, report_name, "mwork", "sysdat1.dat"}));
}

// The names in a folder, sorted.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string text_of(const writer::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// ------------------------------------------------------------ the console's text

// What the program writes to the console shows as the characters it holds,
// whatever the console's code page: a path named outside ASCII in --check
// and in an error line, and the report's code page 437 sent to CON or to
// a standard output that is the console.
class WineConsoleTextTest : public WineConsoleTest {
protected:
    void SetUp() override {
        WineConsoleTest::SetUp();
        if (HasFatalFailure()) return;
        writer::copy_node(KZR_SAMPLE_NODE, unix_node);
    }
    void run(const std::string& args) { session.start_program("wine " + TmuxSession::quote(exe) + " " + args); }
    const std::string unix_node = node.file(wide_name);
    const std::string dos_node = dos_path(unix_node);
};

TEST_F(WineConsoleTextTest, TheCheckShowsAPathAsItIsNamed) {
    run("--check " + TmuxSession::quote(dos_node));
    EXPECT_EQ(session.wait_for_exit(30000ms), 0) << screen_text();
    EXPECT_TRUE(session.wait_for_text(wide_name)) << screen_text();
    EXPECT_EQ(screen_text().find("\u251c"), std::string::npos) << "UTF-8 shown byte by byte:\n" << screen_text();
}

TEST_F(WineConsoleTextTest, AnErrorLineShowsAPathAsItIsNamed) {
    run("--export users " + TmuxSession::quote(dos_node + "\\absent-\u00e9"));
    EXPECT_EQ(session.wait_for_exit(30000ms), 1) << screen_text();
    EXPECT_TRUE(session.wait_for_text(wide_name + "\\absent-\u00e9")) << screen_text();
}

TEST_F(WineConsoleTextTest, AReportSentToTheConsoleShowsItsCharacters) {
    for (const char* output : {"CON", "-"}) {
        SCOPED_TRACE(output);
        // One user, so that the whole report stays on the pane.
        TmuxSession console{wine_pane(60)};
        const writer::NodeDir small;
        small.write_users({writer::UserFields{.name = "Karen M\x81ller", .city = "Z\x81rich"}});
        small.write_system_data();
        console.start_program("wine " + TmuxSession::quote(exe) + " --report " +
                              TmuxSession::quote(dos_path(small.path())) + " -o " + output);
        EXPECT_EQ(console.wait_for_exit(30000ms), 0);
        EXPECT_TRUE(console.wait_for_text("Name            : Karen M\u00fcller")) << console.settle().at(7);
        EXPECT_TRUE(console.wait_for_text("Z\u00fcrich"));
        EXPECT_TRUE(console.wait_for_text(std::string("          ") + "\u2500\u2500\u2500\u2500"));
        EXPECT_EQ(names_in(small.path()), (std::vector<std::string>{"mwork", "sysdat1.dat"}));
    }
}

// ------------------------------------------------------------ a file another program holds

// The holder program of the Windows build, on a file: it says "holding"
// once it has the file open and keeps it that long. It ends by itself
// after its time, and is killed sooner when the test is done with it.
class Holder {
public:
    Holder(const std::string& exe, const std::string& path, int milliseconds, const char* share) {
        const std::string holder = (fs::path(exe).parent_path() / "tests" / "kzr_hold_file.exe").string();
        int fds[2];
        if (pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
        std::vector<std::string> args = {"wine", holder, dos_path(path), std::to_string(milliseconds), share};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, "wine", &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        out_ = fds[0];
    }
    ~Holder() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            int status = 0;
            while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
        }
        if (out_ >= 0) close(out_);
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    // Waits until it says it holds the file.
    bool holding(std::chrono::milliseconds timeout = 30000ms) {
        std::string said;
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (pid_ > 0 && said.find("holding\n") == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            pollfd p{out_, POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
            char buffer[64];
            const ssize_t got = read(out_, buffer, sizeof buffer);
            if (got <= 0) return false;
            said.append(buffer, static_cast<std::size_t>(got));
        }
        return pid_ > 0;
    }

private:
    pid_t pid_ = 0;
    int out_ = -1;
};

class WineHeldFileTest : public WineTest {
protected:
    // Runs the Windows program; how long it took.
    ProcessResult timed(std::vector<std::string> args, std::chrono::milliseconds& took) const {
        const auto start = std::chrono::steady_clock::now();
        ProcessResult result = windows(std::move(args));
        took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        return result;
    }
    const std::string last_report = "last night's report\r\n";
};

// A report written with -o onto a file another program has open, sharing
// reading and writing but not its deletion: held a while, the report waits
// and then takes its place; held longer than the wait, the old file stays.
TEST_F(WineHeldFileTest, AReportOntoAFileHeldAWhileIsWrittenOnceItIsFree) {
    const std::string expected = unix_program({"--report", node.path(), "-o", "-"}).out;
    const std::string target = node.file("report.txt");
    writer::write_file(target, writer::bytes(last_report.data(), last_report.size()));
    Holder holder(exe, target, 2500, "read-write");
    ASSERT_TRUE(holder.holding());
    std::chrono::milliseconds took{};
    const ProcessResult got = timed({"--report", dos_path(node.path()), "-o", dos_path(target)}, took);
    EXPECT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(got.err, "");
    EXPECT_EQ(text_of(writer::read_file(target)), expected);
    EXPECT_EQ(names_in(node.path()), (std::vector<std::string>{"mwork", "report.txt", "sysdat1.dat"}));
}

TEST_F(WineHeldFileTest, AReportOntoAFileHeldLongerIsRefusedAndTheOldFileKept) {
    const std::string target = node.file("report.txt");
    writer::write_file(target, writer::bytes(last_report.data(), last_report.size()));
    Holder holder(exe, target, 30000, "read-write");
    ASSERT_TRUE(holder.holding());
    std::chrono::milliseconds took{};
    const ProcessResult got = timed({"--report", dos_path(node.path()), "-o", dos_path(target)}, took);
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.err, "kzr: " + dos_path(target) + ": in use by another program\n");
    EXPECT_EQ(got.out, "");
    EXPECT_GE(took, 5000ms) << "given up before the wait was over";
    EXPECT_LT(took, 20000ms) << "waited for the holder, not for the limit";
    EXPECT_EQ(text_of(writer::read_file(target)), last_report);
    EXPECT_EQ(names_in(node.path()), (std::vector<std::string>{"mwork", "report.txt", "sysdat1.dat"}));
}

// The user list's k onto a report another program holds longer than the
// wait: the list says why on its command line, and the old report stays.
TEST_F(WineHeldFileTest, KOntoAReportHeldLongerSaysItIsInUse) {
    const std::string target = node.file("KZR_USR.DAT");
    writer::write_file(target, writer::bytes(last_report.data(), last_report.size()));
    Holder holder(exe, target, 30000, "read-write");
    ASSERT_TRUE(holder.holding());
    TmuxSession session{wine_pane()};
    session.start_program("wine " + TmuxSession::quote(exe) + " " + TmuxSession::quote(dos_path(node.path())));
    ASSERT_TRUE(session.wait_for_text("Thank you for using KZR.", 30000ms));
    session.settle();
    session.send_key("u");
    ASSERT_TRUE(session.wait_for_text("(K)eep List"));
    session.settle();
    session.send_key("k");
    EXPECT_TRUE(session.wait_for_text("Report not written: in use by another program", 20000ms));
    EXPECT_EQ(text_of(writer::read_file(target)), last_report);
    EXPECT_EQ(names_in(node.path()), (std::vector<std::string>{"KZR_USR.DAT", "mwork", "sysdat1.dat"}));
    session.send_key("C-c");
    EXPECT_EQ(session.wait_for_exit(10000ms), 130);
}

// users.dat opened by a node that shares nothing: held a while, it is read
// once it is free, as if it had never been held; held longer, the script
// modes write nothing, end with 1 and say why.
TEST_F(WineHeldFileTest, UsersHeldAWhileAreReadOnceFree) {
    const ProcessResult expected = unix_program({"--export", "users", node.path()});
    Holder holder(exe, node.file("mwork/users.dat"), 2500, "none");
    ASSERT_TRUE(holder.holding());
    const ProcessResult got = windows({"--export", "users", dos_path(node.path())});
    EXPECT_EQ(got.status, expected.status) << got.err;
    EXPECT_EQ(got.out, expected.out);
    EXPECT_EQ(got.err, expected.err);
}

TEST_F(WineHeldFileTest, UsersHeldLongerAreSaidToBeInUse) {
    Holder holder(exe, node.file("mwork/users.dat"), 30000, "none");
    ASSERT_TRUE(holder.holding());
    std::chrono::milliseconds took{};
    const ProcessResult report = timed({"--report", dos_path(node.path())}, took);
    EXPECT_EQ(report.status, 1);
    EXPECT_EQ(report.out, "");
    EXPECT_EQ(report.err,
              "kzr: users.dat cannot be opened: in use by another program: no report written (kzr --check " +
                  dos_path(node.path()) + " tells why)\n");
    EXPECT_LT(took, 20000ms);
    EXPECT_EQ(names_in(node.path()), (std::vector<std::string>{"mwork", "sysdat1.dat"})) << "no report written";

    const ProcessResult check = windows({"--check", dos_path(node.path())});
    EXPECT_NE(check.status, 0);
    EXPECT_NE(check.out.find("in use by another program"), std::string::npos) << check.out;
    EXPECT_EQ(check.out.find("Permission denied"), std::string::npos) << check.out;
}

// ------------------------------------------------------------ every way out

// The program's status once it has ended. A Ctrl-C that comes just after
// it ended reaches the shell's mv of the status file instead, and ends it:
// the status is then in the file mv was to rename.
std::optional<int> exit_status_of(const TmuxSession& session) {
    if (std::optional<int> status = session.wait_for_exit(20000ms)) return status;
    std::ifstream file(session.dir() + "/exit_status.new");
    int status = 0;
    if (file >> status) return status;
    return std::nullopt;
}

// Ctrl-C at many points of a report of 2000 users written with -o: from
// before its temporary file is made to after it is renamed. Whenever it
// comes, the folder holds the old report or the whole new one, and no
// temporary file.
TEST_F(WineTest, CtrlCAtAnyPointOfAReportLeavesNoTemporaryFile) {
    const writer::NodeDir big;
    std::vector<writer::UserFields> users(2000);
    for (std::size_t i = 0; i < users.size(); ++i) users[i].name = "User " + std::to_string(i + 1);
    big.write_users(users);
    big.write_system_data();
    const std::string expected = unix_program({"--report", big.path(), "-o", "-"}).out;
    const std::string target = big.file("report.txt");
    const std::string last_report = "last night's report\r\n";
    const std::vector<std::string> settled = {"mwork", "report.txt", "sysdat1.dat"};

    int interrupted = 0;
    int temporary_seen = 0;
    constexpr int points = 24;
    for (int point = 0; point < points; ++point) {
        SCOPED_TRACE("point " + std::to_string(point));
        writer::write_file(target, writer::bytes(last_report.data(), last_report.size()));
        TmuxSession session{wine_pane()};
        session.start_program("wine " + TmuxSession::quote(exe) + " --report " +
                              TmuxSession::quote(dos_path(big.path())) + " -o " + TmuxSession::quote(dos_path(target)));
        // The first points come before the temporary file, the others
        // while it is written and after: closer together first, as the
        // whole report is written in a few milliseconds, then up to 44.
        const auto until = std::chrono::steady_clock::now() + 30000ms;
        bool seen = false;
        while (!seen && std::chrono::steady_clock::now() < until && !session.exit_status()) {
            seen = names_in(big.path()).size() > settled.size();
            if (!seen && point < 2 && session.program_pid() != 0) break;
        }
        if (seen) {
            ++temporary_seen;
            const auto at =
                std::chrono::steady_clock::now() + std::chrono::microseconds((point - 2) * (point - 2) * 100);
            while (std::chrono::steady_clock::now() < at) {
            }
        }
        if (!session.exit_status()) session.send_key("C-c");
        const std::optional<int> status = exit_status_of(session);
        ASSERT_TRUE(status.has_value());
        if (*status != 0) ++interrupted;
        EXPECT_EQ(names_in(big.path()), settled) << "status " << *status;
        const std::string now = text_of(writer::read_file(target));
        EXPECT_TRUE(now == last_report || now == expected) << now.size() << " bytes";
    }
    EXPECT_GT(interrupted, 0) << "no run was interrupted";
    std::cout << interrupted << " of " << points << " runs interrupted, " << temporary_seen
              << " with the temporary file made\n";
}

// The console closed at a few points of the same report while it is
// written (the window closed, its terminal gone): the program ends, and
// leaves the old report or the whole new one, and no temporary file. Wine ends the program on a
// hang-up without a console event: the temporary file is gone because it
// is marked to go with its last handle until it is complete.
TEST_F(WineTest, TheConsoleClosedDuringAReportLeavesNoTemporaryFile) {
    const writer::NodeDir big;
    big.write_users(std::vector<writer::UserFields>(2000));
    big.write_system_data();
    const std::string expected = unix_program({"--report", big.path(), "-o", "-"}).out;
    const std::string target = big.file("report.txt");
    const std::string last_report = "last night's report\r\n";
    const std::vector<std::string> settled = {"mwork", "report.txt", "sysdat1.dat"};
    for (int point = 0; point < 4; ++point) {
        SCOPED_TRACE("point " + std::to_string(point));
        writer::write_file(target, writer::bytes(last_report.data(), last_report.size()));
        TmuxSession session{wine_pane()};
        session.start_program("wine " + TmuxSession::quote(exe) + " --report " +
                              TmuxSession::quote(dos_path(big.path())) + " -o " + TmuxSession::quote(dos_path(target)));
        const auto until = std::chrono::steady_clock::now() + 30000ms;
        int program = 0;
        while (std::chrono::steady_clock::now() < until && !session.exit_status()) {
            if (program == 0) program = session.program_pid();
            if (names_in(big.path()).size() > settled.size()) break;
        }
        const auto at = std::chrono::steady_clock::now() + std::chrono::microseconds(point * point * 100);
        while (std::chrono::steady_clock::now() < at) {
        }
        session.kill_server();
        if (program != 0) {
            EXPECT_TRUE(wait_process_gone(program, 20000ms));
        }
        EXPECT_EQ(names_in(big.path()), settled);
        const std::string now = text_of(writer::read_file(target));
        EXPECT_TRUE(now == last_report || now == expected) << now.size() << " bytes";
    }
}

}  // namespace
}  // namespace kzr::testing
