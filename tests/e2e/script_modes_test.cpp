// The script modes as a script meets them: the built program with its
// standard output in a file, a pipe whose reader has gone, or a full
// device; --report beside the report `k` writes; -m on a real terminal; a
// node directory named with a dash; and no BBS file written by any mode.

#include "app/main_menu.h"
#include "bbs_writer.h"
#include "e2e/tmux_driver.h"
#include "support/harness.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace kzr::testing {
namespace {

namespace fs = std::filesystem;

enum class Out { captured, closed_pipe, full_device };

std::string read_all(int fd) {
    std::string text;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

// Runs kzr with the arguments, standard input from /dev/null, in the
// directory given (or this one), with the environment's NAME=value
// settings added; standard error always captured.
ProcessResult run_kzr(const std::vector<std::string>& args, Out out = Out::captured, const std::string& cwd = "",
                      const std::vector<std::string>& environment = {}) {
    int out_pipe[2];
    int err_pipe[2];
    if (::pipe(out_pipe) != 0 || ::pipe(err_pipe) != 0) throw std::runtime_error("pipe failed");
    // A reader gone before the program writes: every write meets EPIPE.
    if (out == Out::closed_pipe) ::close(out_pipe[0]);
    std::vector<std::string> argv_text = {KZR_BINARY};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        ::dup2(in, STDIN_FILENO);
        if (out == Out::full_device) {
            const int full = ::open("/dev/full", O_WRONLY);
            ::dup2(full, STDOUT_FILENO);
        } else {
            ::dup2(out_pipe[1], STDOUT_FILENO);
        }
        ::dup2(err_pipe[1], STDERR_FILENO);
        for (const std::string& setting : environment) ::putenv(::strdup(setting.c_str()));
        if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    ProcessResult result;
    if (out != Out::closed_pipe) {
        result.out = read_all(out_pipe[0]);
        ::close(out_pipe[0]);
    }
    result.err = read_all(err_pipe[0]);
    ::close(err_pipe[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

// Every file below a directory with its bytes and time of writing.
std::map<std::string, std::pair<writer::Bytes, fs::file_time_type>> snapshot(const fs::path& dir) {
    std::map<std::string, std::pair<writer::Bytes, fs::file_time_type>> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        files[fs::relative(entry.path(), dir).string()] = {
            entry.is_regular_file() ? writer::read_file(entry.path().string()) : writer::Bytes{},
            entry.last_write_time()};
    return files;
}

// A node directory with something in every file, larger than a pipe holds.
class ScriptRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<writer::UserFields> users(800);
        for (std::size_t i = 0; i < users.size(); ++i) users[i].name = "Caller " + std::to_string(i);
        node.write_users(users);
        node.write_conferences({{"Main", 1}, {"Chat", 0}});
        node.write_conference_access(0, std::vector<int>(users.size(), 1));
        node.write_conference_access(1, {0, 1});
        node.write_file_areas({{"Uploads", 0}});
        node.write_file_area_access(0, {0, 1});
        node.write_system_data();
    }

    writer::NodeDir node;
};

struct ModeCase {
    const char* name;
    std::vector<std::string> args;  // "@" is the node directory
};

std::ostream& operator<<(std::ostream& out, const ModeCase& c) { return out << c.name; }

std::vector<std::string> with_node(std::vector<std::string> args, const std::string& node) {
    for (std::string& a : args)
        if (a == "@") a = node;
    return args;
}

// clang-format off
const auto output_modes = ::testing::Values(ModeCase{"ExportUsers", {"--export", "users", "@"}},
                                            ModeCase{"ExportUsersCsv", {"--export", "users", "@", "--format", "csv"}},
                                            ModeCase{"ExportConferences", {"--export", "conferences", "@"}},
                                            ModeCase{"ExportFileAreas", {"--export", "file-areas", "@"}},
                                            ModeCase{"Check", {"--check", "@"}},
                                            ModeCase{"ReportToStandardOutput", {"--report", "@", "-o", "-"}},
                                            ModeCase{"Help", {"--help"}},
                                            ModeCase{"Version", {"--version"}});
// clang-format on

class OutputEndTest : public ScriptRunTest, public ::testing::WithParamInterface<ModeCase> {};

// `kzr --export users NODE | head`: the reader goes, the program ends
// quietly with status 0, and no signal kills it.
TEST_P(OutputEndTest, AClosedPipeEndsQuietly) {
    const ProcessResult result = run_kzr(with_node(GetParam().args, node.path()), Out::closed_pipe);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
}

TEST_P(OutputEndTest, AFullDeviceIsAnError) {
    const ProcessResult result = run_kzr(with_node(GetParam().args, node.path()), Out::full_device);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "kzr: standard output: No space left on device\n");
}

INSTANTIATE_TEST_SUITE_P(Modes, OutputEndTest, output_modes,
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// A device named with -o is written as it stands, never replaced.
TEST_F(ScriptRunTest, ReportToAFullDeviceIsAnError) {
    const ProcessResult result = run_kzr({"--report", node.path(), "-o", "/dev/full"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "kzr: /dev/full: No space left on device\n");
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

// The node directory's report is replaced as `k` replaces it, whatever
// stands at its name: a FIFO without a reader or a link to a device does
// not make it wait or write elsewhere.
TEST_F(ScriptRunTest, TheDefaultReportReplacesWhateverStandsAtItsName) {
    const std::string report = node.file("KZR_USR.DAT");
    for (const char* what : {"fifo", "link to /dev/null"}) {
        SCOPED_TRACE(what);
        fs::remove(report);
        if (std::string(what) == "fifo")
            ASSERT_EQ(::mkfifo(report.c_str(), 0600), 0);
        else
            fs::create_symlink("/dev/null", report);
        const ProcessResult result = run_kzr({"--report", node.path()});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "");
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(report)));
        EXPECT_GT(fs::file_size(report), 800u * 500);
    }
}

// A FIFO named with -o is written as it stands; with no reader the program
// says so at once rather than hang a cron job.
TEST_F(ScriptRunTest, AFifoWithoutAReaderIsNotWaitedFor) {
    const std::string fifo = node.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--report", node.path(), "-o", fifo},
          std::vector<std::string>{"--export", "users", node.path(), "-o", fifo}}) {
        const ProcessResult result = run_kzr(args);
        EXPECT_EQ(result.status, 1) << args[0];
        EXPECT_EQ(result.err, "kzr: " + fifo + ": no reader on the other end (not waited for)\n");
        EXPECT_TRUE(fs::is_fifo(fifo));
    }
}

// A socket named with -o cannot be opened, and the message says why.
TEST_F(ScriptRunTest, ASocketIsNoFileToWriteTo) {
    const std::string socket_path = node.file("socket");
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    socket_path.copy(address.sun_path, socket_path.size());
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const ProcessResult result = run_kzr({"--export", "users", node.path(), "-o", socket_path});
    ::close(listener);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "kzr: " + socket_path + ": a socket, which is not written to as a file\n");
    EXPECT_TRUE(fs::is_socket(socket_path));
}

// --export -o FILE: the bytes of standard output, replaced as the report
// is, the old file's mode kept, a new file its owner's alone whatever the
// umask (it holds the users' phone numbers); "-o -" is standard output.
TEST_F(ScriptRunTest, ExportToAFileIsTheExportOfStandardOutput) {
    for (const std::vector<std::string>& format :
         {std::vector<std::string>{}, std::vector<std::string>{"--format", "csv"}}) {
        std::vector<std::string> args = {"--export", "users", node.path()};
        args.insert(args.end(), format.begin(), format.end());
        const ProcessResult shown = run_kzr(args);
        ASSERT_EQ(shown.status, 0);
        writer::NodeDir elsewhere;
        const std::string file = elsewhere.file("users.out");
        { std::ofstream(file) << "yesterday"; }
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        std::vector<std::string> to_file = args;
        to_file.insert(to_file.end(), {"-o", file});
        const ProcessResult written = run_kzr(to_file);
        EXPECT_EQ(written.status, 0);
        EXPECT_EQ(written.out + written.err, "");
        const writer::Bytes bytes = writer::read_file(file);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), shown.out);
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        const std::string fresh = elsewhere.file("fresh.out");
        std::vector<std::string> to_new_file = args;
        to_new_file.insert(to_new_file.end(), {"-o", fresh});
        const mode_t mask_before = ::umask(022);
        const ProcessResult created = run_kzr(to_new_file);
        ::umask(mask_before);
        EXPECT_EQ(created.status, 0);
        EXPECT_EQ(fs::status(fresh).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
        std::vector<std::string> to_dash = args;
        to_dash.insert(to_dash.end(), {"-o", "-"});
        EXPECT_EQ(run_kzr(to_dash).out, shown.out);
    }
}

// `kzr --export users "$NODE" > users.json` on a node whose users.dat is
// gone: status 1 and not a byte, so yesterday's file is not replaced by
// an empty list; with -o the file stays as it was.
TEST_F(ScriptRunTest, AnExportWithoutItsMainFileFailsAndWritesNothing) {
    writer::NodeDir elsewhere;
    const std::string file = elsewhere.file("users.json");
    { std::ofstream(file) << "yesterday"; }
    struct Case {
        const char* kind;
        const char* main_file;
    };
    for (const Case& c :
         {Case{"users", "users.dat"}, Case{"conferences", "mconf.dat"}, Case{"file-areas", "farea.dat"}}) {
        SCOPED_TRACE(c.kind);
        const std::string main_file = node.file(std::string("mwork/") + c.main_file);
        fs::rename(main_file, node.file("away"));
        for (const bool to_file : {false, true}) {
            std::vector<std::string> args = {"--export", c.kind, node.path(), "--format", "csv"};
            if (to_file) args.insert(args.end(), {"-o", file});
            const ProcessResult result = run_kzr(args);
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(result.err, std::string("kzr: ") + c.main_file +
                                      " is missing or unreadable: nothing exported (kzr --check " + node.path() +
                                      " tells why)\n");
        }
        fs::rename(node.file("away"), main_file);
    }
    const writer::Bytes bytes = writer::read_file(file);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "yesterday");
    EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere.path()), fs::directory_iterator()), 2);
}

// Without a users.dat to read there is no report, and the last one stays.
TEST_F(ScriptRunTest, AReportWithoutUsersDatIsAnErrorAndKeepsTheOldOne) {
    fs::remove(node.file("mwork/users.dat"));
    const std::string old_report = node.file("KZR_USR.DAT");
    { std::ofstream(old_report) << "last night's report\r\n"; }
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--report", node.path(), "-o", "-"},
                                                 std::vector<std::string>{"--report", node.path()}}) {
        const ProcessResult result = run_kzr(args);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "kzr: users.dat is missing or unreadable: no report written (kzr --check " + node.path() +
                                  " tells why)\n");
        EXPECT_EQ(result.out, "");
    }
    std::ifstream in(old_report);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "last night's report\r\n");
}

TEST_F(ScriptRunTest, ReportLeftOutUsersAreSaid) {
    node.write_users(std::vector<writer::UserFields>(2003));
    const ProcessResult result = run_kzr({"--report", node.path(), "-o", "-"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "kzr: 3 records of users.dat left out: the report holds the first 2000\n");
    EXPECT_NE(result.out.find("USER : 2000\r\n"), std::string::npos);
    EXPECT_EQ(result.out.find("USER : 2001\r\n"), std::string::npos);
}

TEST_F(ScriptRunTest, AReportThatCannotBeWrittenSaysWhy) {
    const std::string nowhere = node.path() + "/no-such-directory/report.txt";
    const ProcessResult result = run_kzr({"--report", node.path(), "-o", nowhere});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "kzr: " + nowhere + ": No such file or directory\n");
}

TEST_F(ScriptRunTest, NoModeWritesABbsFile) {
    const auto before = snapshot(node.path());
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--export", "users", node.path()},
          std::vector<std::string>{"--export", "conferences", node.path(), "--format", "csv"},
          std::vector<std::string>{"--export", "file-areas", node.path()},
          std::vector<std::string>{"--check", node.path()}}) {
        const ProcessResult result = run_kzr(args);
        EXPECT_EQ(result.status, 0) << args[0];
        EXPECT_FALSE(result.out.empty());
    }
    EXPECT_EQ(snapshot(node.path()), before);
}

TEST_F(ScriptRunTest, CheckOnAWrongPathSaysSoWithItsOwnStatus) {
    const std::string wrong = node.path() + "/no-such-node";
    const ProcessResult result = run_kzr({"--check", wrong});
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.err, "");
    EXPECT_NE(result.out.find("node directory: missing (no " + wrong + " in any case of its letters)\n"),
              std::string::npos)
        << result.out;
    EXPECT_TRUE(result.out.ends_with("The user list is empty: users.dat cannot be read.\n")) << result.out;
}

// A node of 2500 users: the export streams every one, with the areas that
// flag the last; the report keeps its 2000 and says what it left out.
TEST_F(ScriptRunTest, ExportHoldsEveryUserTheReportSaysWhatItLeftOut) {
    node.write_users(std::vector<writer::UserFields>(2500));
    std::vector<int> flags(2500, 0);
    flags.back() = 1;
    node.write_conference_access(1, flags);
    const ProcessResult exported = run_kzr({"--export", "users", node.path(), "--format", "csv"});
    EXPECT_EQ(exported.status, 0);
    EXPECT_EQ(exported.err, "");
    EXPECT_EQ(std::count(exported.out.begin(), exported.out.end(), '\n'), 2501);
    EXPECT_TRUE(exported.out.ends_with(",,2,\n")) << exported.out.substr(exported.out.size() - 200);
    EXPECT_NE(exported.out.find("\n2500,John Doe,"), std::string::npos);
    const ProcessResult areas = run_kzr({"--export", "conferences", node.path(), "--format", "csv"});
    EXPECT_EQ(areas.status, 0);
    EXPECT_TRUE(areas.out.ends_with("\n2,Chat,false,2500\n")) << areas.out;
    const ProcessResult report = run_kzr({"--report", node.path(), "-o", "-"});
    EXPECT_EQ(report.status, 0);
    EXPECT_EQ(report.err, "kzr: 500 records of users.dat left out: the report holds the first 2000\n");
}

// A directory named "-node" is an option to getopt; "./-node" reaches it.
TEST_F(ScriptRunTest, ADashedDirectoryIsReachedThroughDotSlash) {
    const fs::path parent = fs::path(node.path()).parent_path();
    const std::string dashed = "-" + fs::path(node.path()).filename().string();
    fs::rename(node.path(), parent / dashed);
    const ProcessResult reached = run_kzr({"--check", "./" + dashed}, Out::captured, parent.string());
    fs::rename(parent / dashed, node.path());
    EXPECT_EQ(reached.status, 0) << reached.out;
    EXPECT_NE(reached.out.find("The user list shows 800 users."), std::string::npos);
    const ProcessResult refused = run_kzr({"--check", dashed}, Out::captured, parent.string());
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_TRUE(refused.err.starts_with("kzr: unknown option")) << refused.err;
}

// Options after the node directory, as `kzr "$NODE" --export users >
// users.json` gives them: the same bytes as with the option first, never
// the usage text.
TEST_F(ScriptRunTest, AModeAfterTheNodeDirectoryIsTakenAsBefore) {
    const struct {
        std::vector<std::string> first;
        std::vector<std::string> after;
    } cases[] = {
        {{"--export", "users", "@"}, {"@", "--export", "users"}},
        {{"--export", "conferences", "--format", "csv", "@"}, {"@", "--format=csv", "--export", "conferences"}},
        {{"--report", "-o", "-", "@"}, {"@", "--report", "-o", "-"}},
        {{"--check", "@"}, {"@", "--check"}},
    };
    for (const auto& c : cases) {
        const ProcessResult expected = run_kzr(with_node(c.first, node.path()));
        const ProcessResult result = run_kzr(with_node(c.after, node.path()));
        EXPECT_EQ(result.status, expected.status) << c.after[1];
        EXPECT_EQ(result.out, expected.out) << c.after[1];
        EXPECT_FALSE(result.out.empty()) << c.after[1];
        EXPECT_EQ(result.err, expected.err) << c.after[1];
    }
}

// -m on a real terminal, before or after the node directory: the same
// screens as "/m", not those without it.
TEST_F(ScriptRunTest, ShortMonoIsSlashM) {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    auto user_list = [&](const std::string& args) {
        TmuxSession session;
        session.start_program(std::string(KZR_BINARY) + " " + args);
        session.wait_for_text("e(X)it");
        session.type("u");
        session.wait_for_text("Caller 0");
        session.settle();
        // Each cell as its glyph and its colours, to compare whole screens.
        std::vector<std::string> cells;
        for (const StyledRow& row : session.capture_styled())
            for (const StyledCell& cell : row)
                cells.push_back(cell.glyph + " " + std::to_string(cell.fore) + " " + std::to_string(cell.back) +
                                (cell.bold ? " b" : "") + (cell.reverse ? " r" : ""));
        return cells;
    };
    const std::string n = TmuxSession::quote(node.path());
    const auto slash_m = user_list(n + " /m");
    EXPECT_EQ(user_list("-m " + n), slash_m);
    EXPECT_EQ(user_list("--mono " + n), slash_m);
    EXPECT_EQ(user_list(n + " -m"), slash_m);
    EXPECT_NE(user_list(n), slash_m);
}

// The report `k` writes, run in-process from the main screen, beside what
// --report writes to each of its three places; nothing else is written.
class ReportModeTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        std::vector<writer::UserFields> users(3);
        users[0].name = "Ren\x82 \x01";
        users[0].security_level = -1;
        users[0].upload_count = 70000;
        users[1].expert_mode = 3;
        users[1].editor = 0x8000;
        users[1].kb_downloaded = -5;
        users[2].name = "Smith, John";
        node.write_users(users);
        EXPECT_TRUE(run("ukxx", [&] { app::kzr_main(node.path(), false); }));
        keep = writer::read_file(node.file("KZR_USR.DAT"));
        fs::remove(node.file("KZR_USR.DAT"));
        reset_all();
    }

    static std::string text(const writer::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

    writer::NodeDir node;
    writer::Bytes keep;
};

TEST_F(ReportModeTest, StandardOutputGetsTheBytesOfK) {
    ASSERT_FALSE(keep.empty());
    const auto before = snapshot(node.path());
    const ProcessResult result = run_kzr({"--report", node.path(), "-o", "-"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, text(keep));
    EXPECT_EQ(snapshot(node.path()), before);
}

TEST_F(ReportModeTest, TheNodeDirectoryGetsTheReportOfK) {
    const ProcessResult result = run_kzr({"--report", node.path()});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out + result.err, "");
    EXPECT_EQ(writer::read_file(node.file("KZR_USR.DAT")), keep);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(node.path())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"KZR_USR.DAT", "mwork"}));
}

TEST_F(ReportModeTest, AFileGetsTheReportOfK) {
    writer::NodeDir elsewhere;
    const std::string file = elsewhere.file("users.txt");
    const auto before = snapshot(node.path());
    const ProcessResult result = run_kzr({"--report", "-o", file, node.path()});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out + result.err, "");
    EXPECT_EQ(writer::read_file(file), keep);
    EXPECT_EQ(snapshot(node.path()), before);
}

// ------------------------------------------------ a read that fails

// The settings that make kzr's reads of the named file fail with the error
// once they reach the offset (tests/e2e/read_fault.cpp); a sanitized kzr
// takes the preloaded library after its runtime.
std::vector<std::string> preloaded(std::vector<std::string> settings) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    settings.insert(settings.end(), {std::string("LD_PRELOAD=") + KZR_READ_FAULT,
                                     std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") +
                                         "verify_asan_link_order=0"});
    return settings;
}

std::vector<std::string> read_fault(const std::string& file, long long offset, int error) {
    return preloaded({"KZR_FAULT_FILE=" + file, "KZR_FAULT_OFFSET=" + std::to_string(offset),
                      "KZR_FAULT_ERRNO=" + std::to_string(error)});
}

enum class Mode { export_users, export_conferences, export_file_areas, report, check };

struct FaultCase {
    const char* name;
    const char* file;
    long long offset;
    int error;
    std::string said;         // what the notice says of the read
    std::vector<Mode> modes;  // the modes that read the file
};

std::ostream& operator<<(std::ostream& out, const FaultCase& c) { return out << c.name; }

// clang-format off
const auto fault_cases = ::testing::Values(
    FaultCase{"UsersEio", "users.dat", 10 * 256, EIO,
              "users.dat could not be read past record 10 of 800: Input/output error",
              {Mode::export_users, Mode::export_conferences, Mode::export_file_areas, Mode::report, Mode::check}},
    FaultCase{"UsersEaccesWithinARecord", "users.dat", 10 * 256 + 17, EACCES,
              "users.dat could not be read past record 10 of 800: Permission denied",
              {Mode::export_users, Mode::export_file_areas, Mode::report, Mode::check}},
    FaultCase{"Conferences", "mconf.dat", 100, EIO,
              "mconf.dat could not be read past record 1 of 2: Input/output error",
              {Mode::export_users, Mode::export_conferences, Mode::check}},
    FaultCase{"FileAreas", "farea.dat", 0, EACCES,
              "farea.dat could not be read past record 0 of 1: Permission denied",
              {Mode::export_users, Mode::export_file_areas, Mode::check}},
    FaultCase{"ConferenceAccess", "M0001.lmr", 5 * 8, EIO,
              "M0001.lmr could not be read past record 5 of 800: Input/output error",
              {Mode::export_users, Mode::export_conferences, Mode::check}},
    FaultCase{"FileAreaAccessAtItsFirstRead", "F0001.usr", 0, EACCES,
              "F0001.usr could not be read past record 0 of 2: Permission denied",
              {Mode::export_users, Mode::export_file_areas, Mode::check}},
    FaultCase{"SystemData", "sysdat1.dat", 0, EIO,
              "sysdat1.dat could not be read past byte 0 of 256: Input/output error", {Mode::check}});
// clang-format on

class ReadFaultTest : public ScriptRunTest, public ::testing::WithParamInterface<FaultCase> {};

// Every mode that reads the file fails as a whole: the export and the
// report write nothing, to standard output or to a file, and say which file,
// where and why; --check says the same and ends with a status of its own.
TEST_P(ReadFaultTest, EveryModeThatReadsTheFileFailsAndSaysWhere) {
    const FaultCase& c = GetParam();
    const auto fault = read_fault(c.file, c.offset, c.error);
    const std::string old = "the last good one\n";
    const std::string output = node.file("out.json");
    const std::string report = node.file("KZR_USR.DAT");
    for (const Mode run : c.modes) {
        SCOPED_TRACE(static_cast<int>(run));
        if (run == Mode::check) {
            const ProcessResult result = run_kzr({"--check", node.path()}, Out::captured, "", fault);
            EXPECT_EQ(result.status, 4);
            EXPECT_NE(result.out.find("\n  read failed: " + c.said + "\n"), std::string::npos) << result.out;
            continue;
        }
        std::vector<std::string> args;
        if (run == Mode::report) {
            args = {"--report", node.path()};
        } else {
            args = {"--export",
                    run == Mode::export_users         ? "users"
                    : run == Mode::export_conferences ? "conferences"
                                                      : "file-areas",
                    node.path()};
        }
        const std::string said =
            "kzr: " + c.said + (run == Mode::report ? ": no report written\n" : ": nothing exported\n");
        writer::write_file(report, writer::bytes(old.data(), old.size()));
        writer::write_file(output, writer::bytes(old.data(), old.size()));
        std::vector<std::string> to_stdout = args;
        if (run == Mode::report) to_stdout.insert(to_stdout.end(), {"-o", "-"});
        std::vector<std::string> to_file = args;
        to_file.insert(to_file.end(), {"-o", output});
        for (const auto& arguments : {args, to_stdout, to_file}) {
            const ProcessResult result = run_kzr(arguments, Out::captured, "", fault);
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(result.err, said);
        }
        EXPECT_EQ(writer::read_file(report), writer::bytes(old.data(), old.size()));
        EXPECT_EQ(writer::read_file(output), writer::bytes(old.data(), old.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ReadFaultTest, fault_cases,
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// ------------------------------------------------ one open of each file

// How many times kzr opened each file, by its name, from the log the
// preloaded library keeps (tests/e2e/read_fault.cpp).
std::map<std::string, int> opens_in(const std::string& log) {
    std::map<std::string, int> opens;
    std::ifstream in(log);
    for (std::string path; std::getline(in, path);) ++opens[fs::path(path).filename().string()];
    return opens;
}

// Each BBS file a mode reads is opened once in its run and read through
// that one descriptor: what --check says of a file (where it is, what it
// is, its size) and what it loaded are then of the same file, never a look
// at one file and a load of another put in its place.
TEST_F(ScriptRunTest, EachModeOpensEveryFileItReadsOnce) {
    const struct {
        std::vector<std::string> args;  // "@" is the node directory
        std::vector<std::string> files;
    } cases[] = {
        {{"--check", "@"},
         {"users.dat", "mconf.dat", "farea.dat", "M0001.lmr", "M0002.lmr", "F0001.usr", "sysdat1.dat"}},
        {{"--report", "@", "-o", "-"}, {"users.dat"}},
        {{"--export", "users", "@"}, {"users.dat", "mconf.dat", "farea.dat", "M0001.lmr", "M0002.lmr", "F0001.usr"}},
        {{"--export", "conferences", "@"}, {"users.dat", "mconf.dat", "M0001.lmr", "M0002.lmr"}},
        {{"--export", "file-areas", "@"}, {"users.dat", "farea.dat", "F0001.usr"}},
    };
    const std::string log = node.file("opens.log");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.args[1]);
        fs::remove(log);
        const ProcessResult result =
            run_kzr(with_node(c.args, node.path()), Out::captured, "", preloaded({"KZR_OPEN_LOG=" + log}));
        EXPECT_EQ(result.status, 0) << result.err;
        std::map<std::string, int> opens = opens_in(log);
        for (const std::string& file : c.files) EXPECT_EQ(opens[file], 1) << file;
    }
}

// ------------------------------------------- a file the BBS rewrites

// A child process that rewrites a file in place, version after version,
// until it is killed; killed and reaped when it goes, however the test
// ends.
class Rewriter {
public:
    Rewriter(const std::string& path, std::vector<writer::Bytes> versions, bool rename_away) {
        pid_ = ::fork();
        if (pid_ != 0) return;
        const std::string away = path + ".away";
        for (std::size_t turn = 0;; ++turn) {
            if (rename_away) {
                // A purge or a restore: the name gone for a moment.
                ::rename(path.c_str(), away.c_str());
                ::usleep(300);
                ::rename(away.c_str(), path.c_str());
            } else {
                // Each version in one write: between writes the file is one
                // version or the other.
                const writer::Bytes& bytes = versions[turn % versions.size()];
                const int fd = ::open(path.c_str(), O_WRONLY);
                (void)!::write(fd, bytes.data(), bytes.size());
                ::close(fd);
            }
            ::usleep(1000);
        }
    }
    ~Rewriter() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    Rewriter(const Rewriter&) = delete;
    Rewriter& operator=(const Rewriter&) = delete;

private:
    pid_t pid_;
};

std::vector<writer::UserFields> named(const std::string& prefix, std::size_t count) {
    std::vector<writer::UserFields> users(count);
    for (std::size_t i = 0; i < count; ++i) users[i].name = prefix + std::to_string(i);
    return users;
}

// users.dat rewritten in place every millisecond, between two versions of
// 2000 users: each export is of one version, or fails saying the file kept
// changing; never a mixture.
TEST_F(ScriptRunTest, AFileRewrittenWhileReadIsExportedAsOneVersion) {
    const std::string users = node.write_users(named("A", 2000));
    int whole = 0;
    {
        const Rewriter rewriter(users, {writer::users_file(named("A", 2000)), writer::users_file(named("B", 2000))},
                                false);
        for (int run = 0; run < 40; ++run) {
            const ProcessResult result = run_kzr({"--export", "users", node.path(), "--format", "csv"});
            if (result.status != 0) {
                EXPECT_EQ(result.status, 1);
                EXPECT_EQ(result.out, "");
                EXPECT_EQ(result.err, "kzr: users.dat changed while it was read, 6 times in a row: nothing exported\n");
                continue;
            }
            ++whole;
            // The first letter of each name, the cell after the number.
            int a = 0;
            int b = 0;
            for (std::size_t at = result.out.find('\n'); at != std::string::npos; at = result.out.find('\n', at + 1)) {
                const std::size_t comma = result.out.find(',', at);
                if (comma == std::string::npos) break;
                a += result.out[comma + 1] == 'A';
                b += result.out[comma + 1] == 'B';
            }
            EXPECT_TRUE((a == 2000 && b == 0) || (b == 2000 && a == 0)) << "run " << run << ": " << a << " and " << b;
        }
    }
    EXPECT_GT(whole, 0);
}

// users.dat renamed away and back, as a purge or a restore does: an export
// is of every user, or fails naming the file; never an empty one, nor a
// check that finds no user and says all is well.
TEST_F(ScriptRunTest, AUsersFileBrieflyGoneIsNeverAnEmptyExport) {
    const std::string users = node.file("mwork/users.dat");
    const Rewriter rewriter(users, {}, true);
    for (int run = 0; run < 40; ++run) {
        const ProcessResult result = run_kzr({"--export", "users", node.path(), "--format", "csv"});
        if (result.status == 0) {
            EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 801) << "run " << run;
        } else {
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.out, "");
            EXPECT_TRUE(result.err.starts_with("kzr: users.dat is missing or unreadable")) << result.err;
        }
        // --check tells of the file its one open found: there and loaded
        // whole, or missing; never found and then not loaded, nor "0 users"
        // with status 0.
        const ProcessResult check = run_kzr({"--check", node.path()});
        if (check.status == 0) {
            for (const std::string& line :
                 std::vector<std::string>{"users.dat: " + users, "  204800 bytes: 800 whole records of 256 bytes",
                                          "  loaded: 800 records", "The user list shows 800 users."})
                EXPECT_NE(check.out.find("\n" + line + "\n"), std::string::npos) << line << "\nin:\n" << check.out;
        } else {
            // Nothing more of it: the next line is of mconf.dat.
            EXPECT_EQ(check.status, 3) << check.out;
            for (const std::string& lines : std::vector<std::string>{
                     "users.dat: missing (no " + users + " in any case of its letters)\nmconf.dat: ",
                     "The user list is empty: users.dat cannot be read.\n"})
                EXPECT_NE(check.out.find("\n" + lines), std::string::npos) << lines << "\nin:\n" << check.out;
        }
    }
}

}  // namespace
}  // namespace kzr::testing
