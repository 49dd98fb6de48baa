// The Windows program, run under wine: on wine's console inside tmux it
// shows the same screens as the Unix program on a terminal and takes the
// same keys, and its script modes write byte for byte what the Unix
// program writes on the same node directory.
//
// Run by `make test-windows`, which gives kzr.exe in KZR_WINDOWS_EXE and a
// wine prefix of its own in WINEPREFIX.

#include "bbs_writer.h"
#include "e2e/tmux_driver.h"
#include "support/pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kzr::testing {
namespace {

namespace fs = std::filesystem;

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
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
        fs::copy(KZR_SAMPLE_NODE, node.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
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

    TmuxSession session{TmuxSession::Options{
        .env = {{"LC_ALL", "C.UTF-8"}, {"WINEPREFIX", environment("WINEPREFIX")}, {"WINEDEBUG", "-all"}}}};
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
        fs::copy(KZR_SAMPLE_NODE, unix_node, fs::copy_options::recursive);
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

}  // namespace
}  // namespace kzr::testing
