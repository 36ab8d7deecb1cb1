// Text that comes from files and configuration: the value-file filter (in chunks of every size),
// path normalisation, the tokenizer and trimming, and the UTF-8 / wide-character conversions.
//
// Input: byte 0 picks the separator, byte 1 the comment character, byte 2 the chunk size; the
// rest is the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/environment.h"
#include "platform/file_utility.h"
#include "platform/log.h"
#include "platform/string_utility.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  // Keep the run quiet: errors of bad input are expected.
  QEXOsapiLog_setBitmaps(0, 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 3) {
    return 0;
  }
  const char separator = static_cast<char>(data[0]);
  const char comment = static_cast<char>(data[1]);
  const size_t chunk = static_cast<size_t>(data[2] % 64) + 1;
  const char *text = reinterpret_cast<const char *>(data + 3);
  const size_t length = size - 3;

  // The filter, chunk by chunk into a bounded value; a separator is never doubled.
  {
    char value[QEXOsapi_ENV_VALUE_BUFFER_SIZE];
    QEXOsapiFileFilterState state = {true, false};
    int written = 0;
    bool overflow = false;
    for (size_t at = 0; at < length && !overflow; at += chunk) {
      size_t n = length - at < chunk ? length - at : chunk;
      int room = static_cast<int>(sizeof value) - 1 - written;
      int w = QEXOsapi_filterFileChunk(&state, &overflow, value + written, room, text + at, static_cast<int>(n),
                                       separator, comment);
      if (w < 0 || w > room) {
        abort();
      }
      written += w;
    }
    for (int i = 1; i < written; ++i) {
      if (value[i] == separator && value[i - 1] == separator) {
        abort();
      }
    }
  }

  // The remaining functions take terminated text.
  std::vector<char> owned(text, text + length);
  owned.push_back('\0');
  std::vector<char> copy = owned;

  {
    std::vector<char> out(owned.size() + 1);
    int maxLength = static_cast<int>(owned.size());
    if (QEXOsapiUtility_normalizePath(out.data(), maxLength, owned.data()) &&
        std::strlen(out.data()) > static_cast<size_t>(maxLength)) {
      abort();
    }
    char small[8];
    QEXOsapiUtility_normalizePath(small, 7, owned.data());
    QEXOsapiUtility_getPathTokenCount(owned.data());
  }

  {
    char *cursor = nullptr;
    char delimiters[3] = {separator != '\0' ? separator : ',', comment != '\0' ? comment : ' ', '\0'};
    for (char *t = QEXOsapiUtility_strtok(copy.data(), delimiters, &cursor); t != nullptr;
         t = QEXOsapiUtility_strtok(nullptr, delimiters, &cursor)) {
    }
    copy = owned;
    QEXOsapiUtility_trim(copy.data());
  }

  {
    int count = QEXOsapiUtility_stringUtf8ToUtf16(nullptr, 0, owned.data());
    if (count >= 0) {
      std::vector<QEXOsapiWideChar> wide(static_cast<size_t>(count) + 1);
      if (QEXOsapiUtility_stringUtf8ToUtf16(wide.data(), count + 1, owned.data()) != count) {
        abort();
      }
      int bytes = QEXOsapiUtility_stringUtf16ToUtf8(nullptr, 0, wide.data(), count);
      if (bytes >= 0) {
        std::vector<char> back(static_cast<size_t>(bytes) + 1, '\0');
        if (QEXOsapiUtility_stringUtf16ToUtf8(back.data(), bytes + 1, wide.data(), count) != bytes ||
            std::memcmp(back.data(), owned.data(), static_cast<size_t>(bytes)) != 0) {
          abort();  // valid text of the Basic Multilingual Plane survives the round trip
        }
      }
    }
    QEXOsapiUtility_isValidUtf8(owned.data());
    char bounded[6];
    QEXOsapiUtility_strcpy(bounded, 5, owned.data());
    QEXOsapiUtility_strcat(bounded, 5, owned.data());
  }
  return 0;
}
