// A header that compiles on its own.
#pragma once

#include <cstdint>

inline int32_t stands_alone() { return 1; }
