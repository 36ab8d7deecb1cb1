// Texts of operating-system error codes, and the one form in which every OS failure of the core
// is logged: "OS %s() failure, error %#X: %s" with the failing call, its errno and its text.
#pragma once

#include <cstdint>

#include "platform/log.h"

// The size of the buffer that callers give QEXOsapiUtility_getErrorString.
constexpr int QEXOsapiUtility_ERROR_STRING_SIZE = 128;

// Writes the system's text for the errno value into the buffer and returns the buffer. When there
// is no text (an unknown code, or a buffer too small), the buffer gets "Unknown error" when that
// fits (else it is made empty) and the constant "Unknown error" is returned. A null buffer returns
// "Unknown error" at once.
const char *QEXOsapiUtility_getErrorString(char *buffer, int size, int code);

// Logs an OS failure at the error level under the module's submodule bit: the call's name, the
// error code and its text. Costs nothing while the message is disabled.
void QEXOsapiUtility_logOsFailure(QEXLogModule *module, uint32_t submodule, const char *method,
                                  const char *osCall, int error);
