// Replacing a file: the old file or the whole new one, never a copy left
// beside it, the old mode kept, and the new bytes the owner's alone until
// they are complete; with the unnamed temporary file and with the named one
// the POSIX side falls back to.

#include "platform/platform.h"
#include "platform/posix/posix.h"

#include "bbs_writer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace kzr::platform {
namespace {

namespace fs = std::filesystem;

writer::Bytes bytes_of(std::string_view text) { return writer::bytes(text.data(), text.size()); }

std::vector<std::string> entries(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string contents(const std::string& path) {
    const writer::Bytes bytes = writer::read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

mode_t mode_of(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

struct Way {
    const char* name;
    bool unnamed;
};

std::ostream& operator<<(std::ostream& out, const Way& way) { return out << way.name; }

class ReplaceTest : public ::testing::TestWithParam<Way> {
protected:
    void SetUp() override {
        old_file = dir.file("KZR_USR.DAT");
        writer::write_file(old_file, bytes_of("old report\r\n"));
        ::chmod(old_file.c_str(), 0640);
    }

    int replace(const FileWriter& write) { return replace_file_through(old_file, write, GetParam().unnamed); }

    writer::NodeDir dir;
    std::string old_file;
};

TEST_P(ReplaceTest, TheNewFileTakesThePlaceAndTheModeOfTheOld) {
    EXPECT_EQ(replace([](int fd) { return write_all(fd, "new report\r\n"); }), 0);
    EXPECT_EQ(contents(old_file), "new report\r\n");
    EXPECT_EQ(mode_of(old_file), 0640u);
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"KZR_USR.DAT", "mwork"}));
}

// While the bytes are written nobody else may read them; the unnamed file
// is not even in the directory.
TEST_P(ReplaceTest, TheOwnerAloneReadsItUntilItIsComplete) {
    std::vector<std::string> seen;
    mode_t mode_while_written = 0;
    EXPECT_EQ(replace([&](int fd) {
                  struct stat st {};
                  ::fstat(fd, &st);
                  mode_while_written = st.st_mode & 0777;
                  seen = entries(dir.path());
                  for (const std::string& name : seen) {
                      if (name.starts_with(".")) {
                          EXPECT_EQ(mode_of(dir.file(name)), 0600u) << name;
                      }
                  }
                  return write_all(fd, "new");
              }),
              0);
    EXPECT_EQ(mode_while_written, 0600u);
    EXPECT_EQ(seen.size(), GetParam().unnamed ? 2u : 3u);
    EXPECT_EQ(mode_of(old_file), 0640u);
}

TEST_P(ReplaceTest, AFailedWriteLeavesTheOldFileAlone) {
    EXPECT_EQ(replace([](int fd) {
                  (void)write_all(fd, "half a rep");
                  return EIO;
              }),
              EIO);
    EXPECT_EQ(contents(old_file), "old report\r\n");
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"KZR_USR.DAT", "mwork"}));
}

// A name of the temporary file's form that someone else already holds is
// neither written into nor taken over: its file, linked from elsewhere
// too, keeps what it held.
TEST_P(ReplaceTest, ATemporaryNameAlreadyTakenIsLeftAlone) {
    const std::string taken = dir.file(".KZR_USR.DAT." + std::to_string(::getpid()) + ".0");
    const std::string other = dir.file("other");
    writer::write_file(other, bytes_of("someone else's bytes"));
    ASSERT_EQ(::link(other.c_str(), taken.c_str()), 0);
    EXPECT_EQ(replace([](int fd) { return write_all(fd, "new report\r\n"); }), 0);
    EXPECT_EQ(contents(old_file), "new report\r\n");
    EXPECT_EQ(contents(other), "someone else's bytes");
    EXPECT_EQ(contents(taken), "someone else's bytes");
}

// A FIFO or a link in the file's place is replaced as a file is, never
// opened: nothing waits for a reader.
TEST_P(ReplaceTest, WhateverStandsAtTheNameIsReplaced) {
    fs::remove(old_file);
    ASSERT_EQ(::mkfifo(old_file.c_str(), 0600), 0);
    EXPECT_EQ(replace([](int fd) { return write_all(fd, "report"); }), 0);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(old_file)));
    fs::remove(old_file);
    fs::create_symlink("/dev/null", old_file);
    EXPECT_EQ(replace([](int fd) { return write_all(fd, "report"); }), 0);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(old_file)));
    EXPECT_EQ(contents(old_file), "report");
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

INSTANTIATE_TEST_SUITE_P(Ways, ReplaceTest, ::testing::Values(Way{"Unnamed", true}, Way{"Named", false}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

struct Interruption {
    const char* name;
    bool unnamed;
    int signal;
};

std::ostream& operator<<(std::ostream& out, const Interruption& c) { return out << c.name; }

class InterruptedReplaceTest : public ::testing::TestWithParam<Interruption> {};

// The process is ended by the signal half way through the new bytes: the
// old file stays, and no copy of the new one is left beside it.
TEST_P(InterruptedReplaceTest, LeavesTheOldFileAndNothingElse) {
    writer::NodeDir dir;
    const std::string file = dir.file("KZR_USR.DAT");
    writer::write_file(file, bytes_of("old report\r\n"));
    const Interruption c = GetParam();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const rlimit no_core{0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);
        replace_file_through(
            file,
            [&](int fd) {
                (void)write_all(fd, "Name            : Ann\r\nTel             : 555-0100\r\n");
                ::kill(::getpid(), c.signal);
                return write_all(fd, "never reached");
            },
            c.unnamed);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), c.signal);
    EXPECT_EQ(contents(file), "old report\r\n");
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"KZR_USR.DAT", "mwork"}));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Signals, InterruptedReplaceTest,
                         ::testing::Values(Interruption{"UnnamedKill", true, SIGKILL},
                                           Interruption{"UnnamedTerm", true, SIGTERM},
                                           Interruption{"NamedTerm", false, SIGTERM},
                                           Interruption{"NamedHangUp", false, SIGHUP},
                                           Interruption{"NamedInterrupt", false, SIGINT},
                                           Interruption{"NamedQuit", false, SIGQUIT},
                                           Interruption{"NamedAlarm", false, SIGALRM}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });
// clang-format on

// SIGKILL between naming the temporary file and renaming it leaves the
// copy beside the report; the next replacement removes it, once its
// process is gone, and keeps what a living process or no writer made.
TEST(ReplaceFile, TheNextReplacementRemovesWhatAKilledOneLeft) {
    writer::NodeDir dir;
    const std::string file = dir.file("KZR_USR.DAT");
    writer::write_file(file, bytes_of("old report\r\n"));
    const pid_t pid = ::fork();
    if (pid == 0) {
        replace_file_through(
            file,
            [](int fd) {
                (void)write_all(fd, "Name            : Ann\r\n");
                ::kill(::getpid(), SIGKILL);
                return 0;
            },
            false);
        ::_exit(0);
    }
    ASSERT_EQ(::waitpid(pid, nullptr, 0), pid);
    const std::string left = ".KZR_USR.DAT." + std::to_string(pid) + ".0";
    ASSERT_EQ(entries(dir.path()), (std::vector<std::string>{left, "KZR_USR.DAT", "mwork"}));
    // Process 1 always runs; a name whose number is no number is no writer's.
    for (const char* kept : {".KZR_USR.DAT.1.0", ".KZR_USR.DAT.x.0", ".OTHER.DAT.99999999.0"})
        writer::write_file(dir.file(kept), bytes_of("kept"));

    EXPECT_EQ(replace_file(file, [](int fd) { return write_all(fd, "new report\r\n"); }), 0);
    EXPECT_EQ(contents(file), "new report\r\n");
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{".KZR_USR.DAT.1.0", ".KZR_USR.DAT.x.0",
                                                             ".OTHER.DAT.99999999.0", "KZR_USR.DAT", "mwork"}));
}

// A name so long that no temporary name beside it fits the file system's
// limit: the named way cannot make a new file, so the old one is written
// over in place and cut where the new bytes end.
TEST(ReplaceFile, WithNoRoomForATemporaryNameTheOldFileIsRewrittenInPlace) {
    writer::NodeDir dir;
    const std::string file = dir.file(std::string(250, 'r'));
    writer::write_file(file, bytes_of("the old report, longer\r\n"));
    ::chmod(file.c_str(), 0640);
    EXPECT_EQ(replace_file_through(
                  file, [](int fd) { return write_all(fd, "new\r\n"); }, false),
              0);
    EXPECT_EQ(contents(file), "new\r\n");
    EXPECT_EQ(mode_of(file), 0640u);
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"mwork", std::string(250, 'r')}));
}

// Where the host does not name the process's descriptors, the unnamed file
// could be written but never named: the named one is taken from the start.
TEST(ReplaceFile, WithoutTheDescriptorDirectoryTheNamedFileIsTaken) {
    struct Pointed {
        const char* before = descriptor_directory;
        Pointed() { descriptor_directory = "/nonexistent/kzr/fd/"; }
        ~Pointed() { descriptor_directory = before; }
    } pointed;
    writer::NodeDir dir;
    const std::string file = dir.file("KZR_USR.DAT");
    std::vector<std::string> seen;
    EXPECT_EQ(replace_file(file,
                           [&](int fd) {
                               seen = entries(dir.path());
                               return write_all(fd, "report");
                           }),
              0);
    EXPECT_EQ(seen, (std::vector<std::string>{".KZR_USR.DAT." + std::to_string(::getpid()) + ".0", "mwork"}));
    EXPECT_EQ(contents(file), "report");
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"KZR_USR.DAT", "mwork"}));
}

// A signal that comes after the replacement ends as it would have without
// it: the handlers are the ones from before.
TEST(ReplaceFile, TheSignalHandlersAreGivenBack) {
    struct sigaction before {};
    ::sigaction(SIGTERM, nullptr, &before);
    writer::NodeDir dir;
    EXPECT_EQ(replace_file_through(
                  dir.file("x"), [](int fd) { return write_all(fd, "x"); }, false),
              0);
    struct sigaction after {};
    ::sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

// -o naming a device or a FIFO: written as it stands, a FIFO without a
// reader refused at once instead of waited for.
TEST(WriteOutputFile, ADeviceIsWrittenAsItStandsAndAFifoWithoutReaderIsNotWaitedFor) {
    EXPECT_EQ(write_output_file("/dev/null", [](int fd) { return write_all(fd, "report"); }), 0);
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    writer::NodeDir dir;
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(write_output_file(fifo, [](int fd) { return write_all(fd, "report"); }), ENXIO);
    EXPECT_TRUE(fs::is_fifo(fifo));
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(write_output_file(fifo, [](int fd) { return write_all(fd, "report"); }), 0);
    char got[16] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), 6);
    EXPECT_STREQ(got, "report");
    ::close(reader);
    // More than the pipe holds, to a reader that comes late: the writer
    // waits for it instead of failing when the pipe is full.
    const int late_reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(late_reader, 0);
    const std::string big(1 << 20, 'r');
    std::size_t got_bytes = 0;
    std::thread reading([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ::fcntl(late_reader, F_SETFL, ::fcntl(late_reader, F_GETFL) & ~O_NONBLOCK);
        char buffer[65536];
        for (ssize_t n; (n = ::read(late_reader, buffer, sizeof buffer)) > 0;) got_bytes += static_cast<std::size_t>(n);
    });
    EXPECT_EQ(write_output_file(fifo, [&](int fd) { return write_all(fd, big); }), 0);
    reading.join();
    ::close(late_reader);
    EXPECT_EQ(got_bytes, big.size());
    const std::string plain = dir.file("plain.txt");
    EXPECT_EQ(write_output_file(plain, [](int fd) { return write_all(fd, "report"); }), 0);
    EXPECT_EQ(contents(plain), "report");
}

}  // namespace
}  // namespace kzr::platform
