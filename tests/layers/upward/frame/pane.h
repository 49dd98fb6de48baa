// A frame file that reaches up into users: the check must refuse it.
#pragma once

#include "screen/screen.h"
#include "users/users.h"
