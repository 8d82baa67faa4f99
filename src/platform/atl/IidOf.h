// IidOf is offered to hosts with the smart pointers: it lives with the public headers.
#pragma once

#include "vellmark/IidOf.h"
