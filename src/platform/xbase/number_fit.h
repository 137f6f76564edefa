#pragma once
// Whether a number can be stored in a field, told before any write.
#include "platform/xbase/field.h"

namespace xbase {

// Whether setNumber stores x in the field: finite, within the width of N
// and F with the field's decimals, the range of I and Y. Other kinds: true.
bool numberFits(const Field &field, double x);

} // namespace xbase
