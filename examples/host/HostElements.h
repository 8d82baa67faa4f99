// What the sample host does with elements and authors: it makes a second markup file of another
// author, imports it into its page, lists the page's authors and elements, and deletes and
// undeletes one element.
#pragma once

#include "vellmark/IKvRed.h"

#include <string>

// Runs on the open page of drawing (which stays the active page). 0 when all went as expected.
int ImportAndListElements(IKvRed* red, BSTR drawing, const std::string& folder);
