#include "netio/core_version.h"

namespace {
// A constant record: every caller sees the same values without any first-call race.
constexpr QEXCoreVersion VERSION = {1, 8, 'a', 0};
}  // namespace

const char *QEXCoreVersion_getString() { return "zovacore1.8a.rev0"; }

const char *QEXCoreVersion_getBuildString() { return "ZOVACORE_BUILD_5.3.0.0_20170622T204835Z_QEX_REL"; }

const QEXCoreVersion *QEXCoreVersion_get() { return &VERSION; }
