#include "platform/os_error.h"

#include <cstring>

#include "platform/string_utility.h"

namespace {

constexpr const char *kUnknownError = "Unknown error";

// strerror_r comes in two variants; both are turned into "the text, or null".
[[maybe_unused]] const char *strerrorResult(int result, const char *buffer) { return result == 0 ? buffer : nullptr; }
[[maybe_unused]] const char *strerrorResult(const char *result, const char *) { return result; }

}  // namespace

const char *QEXOsapiUtility_getErrorString(char *buffer, int size, int code) {
  const char *const METHOD_NAME = "QEXOsapiUtility_getErrorString";
  if (buffer == nullptr) {
    return kUnknownError;
  }
  if (size <= 0) {
    return kUnknownError;
  }
  char scratch[256];
  const char *text = strerrorResult(strerror_r(code, scratch, sizeof scratch), scratch);
  // glibc answers unknown codes with "Unknown error <n>": no text for this code.
  bool known = text != nullptr && std::strncmp(text, kUnknownError, std::strlen(kUnknownError)) != 0;
  if (known) {
    size_t length = std::strlen(text);
    if (length < static_cast<size_t>(size)) {
      std::memcpy(buffer, text, length + 1);
      return buffer;
    }
    QEXLog_emit(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_UTILITY, QEXLog_LEVEL_ERROR, METHOD_NAME,
                &QEX_LOG_ANY_FAILURE_s, "input buffer too small");
  }
  if (std::strlen(kUnknownError) < static_cast<size_t>(size)) {
    std::strcpy(buffer, kUnknownError);
  } else {
    buffer[0] = '\0';
  }
  return kUnknownError;
}

void QEXOsapiUtility_logOsFailure(QEXLogModule *module, uint32_t submodule, const char *method,
                                  const char *osCall, int error) {
  if (module == nullptr) {
    return;
  }
  if (QEXLog_gate(module, submodule, QEXLog_LEVEL_ERROR)) {
    char text[QEXOsapiUtility_ERROR_STRING_SIZE];
    const char *message = QEXOsapiUtility_getErrorString(text, sizeof text, error);
    QEXLog_printFunctionMessage(method, &QEX_LOG_OS_FAILURE_sXs, osCall, static_cast<unsigned>(error), message);
  }
}
