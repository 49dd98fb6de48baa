// What the Windows side's files share: UTF-8 paths to the wide ones the
// file API takes and back, Windows' error codes as errno values, and the
// one rule for a file another program holds.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kzr::platform::windows {

std::wstring wide(std::string_view utf8);
std::string utf8(std::wstring_view text);

// A runtime descriptor in binary mode that owns the handle (a HANDLE);
// -1, the handle closed, when the runtime has none left.
int descriptor_for(void* handle, int flags);
// The handle of a descriptor.
void* handle_of(int fd);

// The errno value nearest to a Windows error code (GetLastError()).
int errno_of(unsigned long windows_error);
// errno_of(GetLastError()).
int last_errno();

// ------------------------------------------------ a file another program holds

// A BBS node holds its files while it writes them: an open that meets its
// sharing, a read that meets its lock or a replace of a file it has open is
// tried again every interval until the limit has passed, and only then
// fails, with EBUSY ("in use by another program").
constexpr unsigned long in_use_interval_ms = 100;
constexpr unsigned long in_use_limit_ms = 5000;

// True for the Windows errors that say another program holds the file.
bool in_use(unsigned long windows_error);

// Makes the attempt, which gives 0 or the Windows error of its failure,
// again while it fails as in_use, pausing an interval between two attempts
// and giving up once the pauses reach the limit. Gives its last result.
unsigned long retry_while_in_use(const std::function<unsigned long()>& attempt);

// What pauses between two attempts: Sleep, unless a test puts a stand-in.
using Pause = void (*)(unsigned long milliseconds);
Pause set_pause_between_attempts(Pause pause);

// read_some's body, over one read as the host makes it: the bytes read
// (0 at end of file), or false with the Windows error. A read that meets a
// lock is retried as above; EBUSY once it is given up.
using ReadOnce = std::function<bool(unsigned long& got, unsigned long& windows_error)>;
long long read_retrying(const ReadOnce& read_once);

}  // namespace kzr::platform::windows
