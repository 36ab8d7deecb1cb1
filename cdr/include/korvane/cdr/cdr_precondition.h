// The precondition rule of the CDR sources, which the stream's inline primitives use too.
#pragma once

// The cold half of the CDR precondition rule, kept out of line so that the inline primitives stay
// small: logs "!precondition: %s" under the CDR stream submodule and calls the hook.
void QEXCdrLog_preconditionFailed(const char *method, const char *expression);

// Precondition check for the CDR sources: logs the expression text as written and runs ACTION.
#define QEXCdr_precondition(METHOD, COND, ACTION)                         \
  do {                                                                    \
    if (__builtin_expect(!!(COND), 0)) {                                  \
      QEXCdrLog_preconditionFailed((METHOD), #COND);                      \
      ACTION;                                                             \
    }                                                                     \
  } while (0)
