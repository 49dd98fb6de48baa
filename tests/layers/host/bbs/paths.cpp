// A bbs file that reads a folder itself instead of asking the platform: the
// check must refuse it.
#include "bbs/bbs.h"

#include <dirent.h>
