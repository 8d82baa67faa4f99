// The class table is part of what a host sees: it is declared with the public headers.
#pragma once

#include "vellmark/ClassTable.h"
