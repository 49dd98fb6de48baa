// What the Windows side's files share: UTF-8 paths to the wide ones the
// file API takes and back, and Windows' error codes as errno values.
#pragma once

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

}  // namespace kzr::platform::windows
