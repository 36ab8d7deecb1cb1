// A header that is not self-contained: it reaches a layer's internal header.
#pragma once

#include "cdr/stream.h"

inline int reaches_inside(QEXCdrStream *stream) { return stream != nullptr; }
