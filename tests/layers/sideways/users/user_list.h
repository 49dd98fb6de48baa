// A users file that reaches sideways into areas: the check must refuse it.
#pragma once

#include "frame/pane.h"
#include "areas/areas.h"
