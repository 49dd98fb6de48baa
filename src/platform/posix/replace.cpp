// Replacing a file on a POSIX host: the new bytes go to a temporary file
// beside the old one, which is renamed over it only when every byte is on
// disk, so the path always names the old file or the whole new one.
//
// On Linux the temporary file has no name while it is written (O_TMPFILE)
// and is given one just before the rename, so that no interruption, not
// even SIGKILL, leaves a copy of what it held. Elsewhere, or where the file
// system has no unnamed files, it is named from the start, and every signal
// that can be caught removes it before the signal takes its course.

#include "platform/platform.h"
#include "platform/posix/posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <string_view>

namespace kzr::platform {

const char* descriptor_directory = "/proc/self/fd/";

namespace {

// ------------------------------------------------ the name signals remove

// The signals whose default ends the process, every one that can be caught.
constexpr int ending_signals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,   SIGUSR1, SIGUSR2, SIGALRM,
                                  SIGPIPE, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSEGV, SIGBUS,
                                  SIGFPE,  SIGILL,  SIGABRT, SIGTRAP,   SIGSYS};

// Read by the handler, so a plain array and a flag, set only while the
// signals are held back.
std::array<char, PATH_MAX + 1> name_to_remove{};
volatile sig_atomic_t have_name = 0;
std::array<struct sigaction, std::size(ending_signals)> actions_before{};

void on_ending_signal(int sig) {
    if (have_name) ::unlink(name_to_remove.data());
    have_name = 0;
    for (std::size_t i = 0; i < std::size(ending_signals); ++i) {
        if (ending_signals[i] == sig) ::sigaction(sig, &actions_before[i], nullptr);
    }
    // Taken again once this handler returns, by whatever was there before.
    ::raise(sig);
}

sigset_t ending_set() {
    sigset_t set;
    ::sigemptyset(&set);
    for (const int sig : ending_signals) ::sigaddset(&set, sig);
    return set;
}

// A named temporary file for as long as it lives: the signals remove it
// meanwhile, and the destructor unless it was renamed.
class NamedTemp {
public:
    NamedTemp() = default;
    NamedTemp(const NamedTemp&) = delete;
    NamedTemp& operator=(const NamedTemp&) = delete;
    ~NamedTemp() {
        if (!name_.empty()) ::unlink(name_.c_str());
        forget();
    }

    // Makes the name known to the signals before the file exists.
    bool watch(const std::string& name) {
        if (name.size() >= name_to_remove.size()) return false;
        const sigset_t set = ending_set();
        sigset_t before;
        ::sigprocmask(SIG_BLOCK, &set, &before);
        std::memcpy(name_to_remove.data(), name.c_str(), name.size() + 1);
        if (!installed_) {
            struct sigaction action {};
            action.sa_handler = on_ending_signal;
            action.sa_mask = set;
            for (std::size_t i = 0; i < std::size(ending_signals); ++i) {
                ::sigaction(ending_signals[i], nullptr, &actions_before[i]);
                // An ignored signal ends nothing.
                if (actions_before[i].sa_handler != SIG_IGN) ::sigaction(ending_signals[i], &action, nullptr);
            }
            installed_ = true;
        }
        have_name = 1;
        ::sigprocmask(SIG_SETMASK, &before, nullptr);
        name_ = name;
        return true;
    }

    // The file was renamed, or never made: nothing to remove.
    void renamed() {
        name_.clear();
        forget();
    }

    const std::string& name() const { return name_; }

private:
    void forget() {
        if (!installed_) return;
        const sigset_t set = ending_set();
        sigset_t before;
        ::sigprocmask(SIG_BLOCK, &set, &before);
        have_name = 0;
        for (std::size_t i = 0; i < std::size(ending_signals); ++i)
            ::sigaction(ending_signals[i], &actions_before[i], nullptr);
        installed_ = false;
        ::sigprocmask(SIG_SETMASK, &before, nullptr);
    }

    std::string name_;
    bool installed_ = false;
};

// ------------------------------------------------------------ the pieces

std::string directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// ".NAME.<pid>.<n>" beside the file, a name of this process's own.
std::string temp_name(const std::string& directory, const std::string& name, unsigned n) {
    return join(directory, "." + name + "." + std::to_string(::getpid()) + "." + std::to_string(n));
}

// Removes the ".NAME.<pid>.<n>" files beside the file that a writer killed
// between naming its temporary file and renaming it left behind: those of
// this user whose process no longer exists. A process of that number that
// still runs, whoever it is, keeps its file.
void remove_left_behind(const std::string& directory, const std::string& name) {
    DIR* dir = ::opendir(directory.c_str());
    if (!dir) return;
    const std::string prefix = "." + name + ".";
    while (const struct dirent* entry = ::readdir(dir)) {
        const std::string_view entry_name = entry->d_name;
        if (!entry_name.starts_with(prefix)) continue;
        const std::string_view rest = entry_name.substr(prefix.size());
        const std::size_t dot = rest.find('.');
        if (dot == std::string_view::npos || dot == 0 || dot + 1 == rest.size()) continue;
        const std::string_view pid_text = rest.substr(0, dot);
        const std::string_view n_text = rest.substr(dot + 1);
        const auto digits = [](std::string_view t) {
            return t.find_first_not_of("0123456789") == std::string_view::npos;
        };
        if (!digits(pid_text) || !digits(n_text) || pid_text.size() > 9) continue;
        const auto pid = static_cast<pid_t>(std::stol(std::string(pid_text)));
        if (pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
        const std::string path = join(directory, std::string(entry_name));
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) ::unlink(path.c_str());
    }
    ::closedir(dir);
}

// A report or an export holds every user's phone number and birth date:
// a file that is new is its owner's alone, whatever the umask would allow.
// An old file's own mode is kept (take_old_owner), as the sysop chose it.
constexpr mode_t new_file_mode = 0600;

// The replacement gets the old file's owner and group where the process may
// set them, and its permission bits; when the group stays the process's own,
// its members get no more than everyone else, so that the file is never open
// to more than the old one was.
mode_t take_old_owner(int fd, const struct stat& old) {
    mode_t mode = old.st_mode & 0777;
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0)
        mode = (mode & ~mode_t{070}) | (mode & 070 & ((mode & 07) << 3));
    return mode;
}

// Flushes the directory itself, so that the renamed entry is on disk too.
// A directory that cannot be opened for it, or a file system that does not
// flush directories, is not an error of the file.
int sync_directory(const std::string& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;
    Descriptor dir(fd);
    return ::fsync(dir.get()) == 0 || errno == EINVAL || errno == EROFS ? 0 : errno;
}

// An unnamed file in the directory, readable by its owner only, and a way
// to name it later; -1 where the host or its file system has none.
int open_unnamed(const std::string& directory) {
#ifdef O_TMPFILE
    const int fd = ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    // Naming it takes /proc where the process may not link a descriptor
    // itself: without /proc it would be written and then could not be named.
    const std::string self = descriptor_directory + std::to_string(fd);
    if (::access(self.c_str(), F_OK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
#else
    (void)directory;
    return -1;
#endif
}

// Gives the unnamed file a name of its own beside the old file.
int link_unnamed(int fd, const std::string& name) {
#ifdef O_TMPFILE
    if (::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
    const std::string self = descriptor_directory + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
#else
    (void)fd;
    (void)name;
    return ENOTSUP;
#endif
}

// A named file beside the old one, readable by its owner only.
int open_named(const std::string& directory, const std::string& name, NamedTemp& temp) {
    int error = EEXIST;
    for (unsigned n = 0; n < 100 && error == EEXIST; ++n) {
        const std::string candidate = temp_name(directory, name, n);
        if (!temp.watch(candidate)) return -ENAMETOOLONG;
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) return fd;
        error = errno;
        temp.renamed();
    }
    return -error;
}

// Rewrites an existing regular file in place: written over from its start,
// cut where the new bytes end, flushed. A link is not followed. Gives 0
// when written, -1 when the file cannot be opened for it, else the errno
// of what failed.
int rewrite_in_place(const std::string& path, const FileWriter& write) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    Descriptor file(fd);
    struct stat st {};
    if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    if (const int error = write(file.get())) return error;
    const off_t end = ::lseek(file.get(), 0, SEEK_CUR);
    if (end < 0 || ::ftruncate(file.get(), end) != 0 || ::fsync(file.get()) != 0) return errno;
    return file.close();
}

}  // namespace

int replace_file(const std::string& path, const FileWriter& write) { return replace_file_through(path, write, true); }

int replace_file_through(const std::string& path, const FileWriter& write, bool unnamed_allowed) {
    struct stat old {};
    const bool replacing = ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    const std::string directory = directory_of(path);
    const std::string name = name_of(path);
    remove_left_behind(directory, name);

    NamedTemp temp;
    int fd = unnamed_allowed ? open_unnamed(directory) : -1;
    const bool unnamed = fd >= 0;
    if (!unnamed) {
        fd = open_named(directory, name, temp);
        if (fd < 0) {
            const int temp_error = -fd;
            const int in_place = replacing ? rewrite_in_place(path, write) : -1;
            return in_place >= 0 ? in_place : temp_error;
        }
    }

    Descriptor file(fd);
    const mode_t mode = replacing ? take_old_owner(file.get(), old) : new_file_mode;
    int error = write(file.get());
    // Only the whole file is opened to others.
    if (error == 0 && ::fchmod(file.get(), mode) != 0) error = errno;
    if (error == 0 && ::fsync(file.get()) != 0) error = errno;
    // The unnamed file gets its name only now, just before the rename.
    for (unsigned n = 0; unnamed && error == 0; ++n) {
        const std::string candidate = temp_name(directory, name, n);
        if (!temp.watch(candidate)) {
            error = ENAMETOOLONG;
            break;
        }
        error = link_unnamed(file.get(), candidate);
        if (error == 0) break;
        temp.renamed();
        if (error == EEXIST && n < 100) error = 0;
    }
    if (const int closed = file.close(); error == 0) error = closed;
    if (error == 0 && ::rename(temp.name().c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) return error;  // the temporary file goes with temp
    temp.renamed();
    return sync_directory(directory);
}

int write_output_file(const std::string& path, const FileWriter& write) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) return replace_file(path, write);
    // Not waiting for a FIFO's reader: ENXIO when there is none.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno;
    Descriptor stream(fd);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    const int error = write(stream.get());
    const int closed = stream.close();
    return error != 0 ? error : closed;
}

}  // namespace kzr::platform
