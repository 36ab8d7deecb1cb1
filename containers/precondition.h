// Argument checks of the containers module: the precondition rule with the check's text given
// apart, for checks whose logged text is not the C++ expression as written.
#pragma once

#include "platform/log.h"

#define REDA_PRECONDITION(SUBMODULE, METHOD, COND, TEXT, ACTION)                               \
  do {                                                                                          \
    if (COND) {                                                                                 \
      QEXLog_emit(REDALog_g_module, (SUBMODULE), QEXLog_LEVEL_ERROR, (METHOD), &QEX_LOG_PRECONDITION_s, \
                  (TEXT));                                                                      \
      QEXLog_onPreconditionFailed();                                                            \
      ACTION;                                                                                   \
    }                                                                                           \
  } while (0)
