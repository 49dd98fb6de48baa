// The POSIX side of the platform reaching for a Windows header: the check
// must refuse it.
#include "platform/platform.h"

#include <io.h>
