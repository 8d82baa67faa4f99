// The rebuild of measurement labels, until the measurement routines are in: the text of a
// measurement element is left as it is.
#include "element/CRedElement.h"

void CRedElement::UpdateMeasureText() {}
