// The Automation calls are part of what a host sees: they are declared with the public headers.
#pragma once

#include "vellmark/OleAuto.h"
