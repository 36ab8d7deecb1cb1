// Log sites of the virtual writers and the durable reader state (the presentation module's
// collator submodule), and the small checks they share.
#pragma once

#include "platform/log.h"
#include "platform/ntp_time.h"
#include "presentation/pres_log.h"

#define PRES_COLLATOR_ERROR(METHOD, ...) PRES_logError(PRESLog_SUBMODULE_COLLATOR, (METHOD), __VA_ARGS__)
#define PRES_COLLATOR_WARNING(METHOD, ...) PRES_logWarning(PRESLog_SUBMODULE_COLLATOR, (METHOD), __VA_ARGS__)
#define PRES_COLLATOR_PRECONDITION(METHOD, COND, TEXT, ACTION) \
  PRES_precondition(PRESLog_SUBMODULE_COLLATOR, (METHOD), (COND), (TEXT), ACTION)

// A time-out of zero seconds and zero fraction.
inline bool PRESCollator_isZeroTime(const QEXNtpTime *t) { return t->sec == 0 && t->frac == 0; }
