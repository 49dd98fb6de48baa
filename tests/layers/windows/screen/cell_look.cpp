// A screen file beside the console backend that asks the console itself:
// the check must refuse it.
#include "screen/cell_look.h"

#include <Windows.h>
