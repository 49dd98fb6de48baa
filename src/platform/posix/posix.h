// What the POSIX side's files share between them.
#pragma once

#include "platform/platform.h"

#include <sys/types.h>

namespace kzr::platform {

// replace_file, with the unnamed temporary file allowed or not: where it
// is not, the named one and its signal handlers are used as on a host
// without unnamed files.
int replace_file_through(const std::string& path, const FileWriter& write, bool unnamed_allowed);

// Where the host names the process's open descriptors: the unnamed
// temporary file is taken only where it can be named through there later.
// Tests point it at a directory that does not exist.
extern const char* descriptor_directory;

// The kind of file a stat mode names.
FileKind kind_of(mode_t mode);

// Closes the descriptor when the block ends, unless it was released.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor();
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Closes it now: 0, or the errno of the close.
    int close();

private:
    int fd_;
};

}  // namespace kzr::platform
