// The core library's version: its texts and its version record.
#pragma once

#include <cstdint>

struct QEXCoreVersion {
  int32_t major;
  int32_t minor;
  int32_t release;  // a character
  int32_t revision;
};

const char *QEXCoreVersion_getString();
const char *QEXCoreVersion_getBuildString();
// The process-wide record, a constant.
const QEXCoreVersion *QEXCoreVersion_get();
