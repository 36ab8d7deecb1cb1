#include "presentation/service/endpoints/encapsulation_settings.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "cdr/type_plugin.h"
#include "containers/string.h"
#include "platform/heap.h"
#include "presentation/pres_log.h"
#include "presentation/values/property.h"
#include "presentation/writer/writer_record.h"

namespace {
constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr const char *METHOD = "PRESPsService_getEncapsulationInfoFromProperties";
constexpr const char *DELIMITERS = " (,)";

// Reads one setting: 1 with *value set, 0 when the text is not a setting of its kind.
using SettingReader = int (*)(const char *text, uint32_t *value);

// A mode word: "IMMEDIATE" gives IMMEDIATE_VALUE, "LAZY" the other value.
template <uint32_t IMMEDIATE_VALUE>
int readMode(const char *text, uint32_t *value) {
  if (REDAString_compareIgnoreCase(text, "IMMEDIATE") == 0) {
    *value = IMMEDIATE_VALUE;
  } else if (REDAString_compareIgnoreCase(text, "LAZY") == 0) {
    *value = 1 - IMMEDIATE_VALUE;
  } else {
    return 0;
  }
  return 1;
}
constexpr SettingReader readGetMode = &readMode<0>;
constexpr SettingReader readReturnMode = &readMode<1>;

// A whole decimal number (sign allowed, nothing after it) that fits 32 bits.
int readDecimal(const char *text, long *number) {
  char *end = nullptr;
  errno = 0;
  const long n = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || errno == ERANGE || n < INT32_MIN || n > INT32_MAX) return 0;
  *number = n;
  return 1;
}

// Zero copy of one pair: any decimal number, non-zero is on.
int readZeroCopy(const char *text, uint32_t *value) {
  long n = 0;
  if (!readDecimal(text, &n)) return 0;
  *value = n != 0 ? 1 : 0;
  return 1;
}

// Zero copy of every encapsulation: only the numbers 0 and 1.
int readZeroCopyForAll(const char *text, uint32_t *value) {
  long n = 0;
  if (!readDecimal(text, &n) || (n != 0 && n != 1)) return 0;
  *value = static_cast<uint32_t>(n);
  return 1;
}

struct Setting {
  const char *property;
  uint32_t &(*field)(QEXEncapsulationInfo &);
  SettingReader forAll;         // the value as one setting for every encapsulation
  SettingReader ofPair;         // the setting of one pair
  const char *invalidText;      // logged when a pair's setting cannot be read
  const char *unsupportedText;  // logged when a pair names an encapsulation the writer lacks; may be null
};

const Setting SETTINGS[] = {
    {"dds.data_writer.history.memory_manager.fast_pool.buffer_get_mode", &QEXEncapsulationInfo_getMode,
     readGetMode, readGetMode, "invalid get_mode property",
     "unsupported encapsulation ID specified by buffer_get_mode property"},
    {"dds.data_writer.history.memory_manager.fast_pool.buffer_return_mode", &QEXEncapsulationInfo_returnMode,
     readReturnMode, readReturnMode, "invalid return_mode property", nullptr},
    {"dds.data_writer.history.memory_manager.fast_pool.zero_copy", &QEXEncapsulationInfo_zeroCopy,
     &readZeroCopyForAll, &readZeroCopy, "invalid zero_copy property", nullptr},
};

QEXEncapsulationInfo *findEncapsulation(QEXEncapsulationInfo *encapsulations, int32_t count, QEXEncapsulationId id) {
  for (int32_t i = 0; i < count; ++i) {
    if (static_cast<QEXEncapsulationId>(encapsulations[i].encapsulationId & 0xFFFFu) == id) return &encapsulations[i];
  }
  return nullptr;
}

// Applies one property's value, held in the writable copy text (which the tokens cut up).
int applySetting(const Setting &setting, char *text, QEXEncapsulationInfo *encapsulations, int32_t count) {
  uint32_t value = 0;
  if (setting.forAll(text, &value)) {
    for (int32_t i = 0; i < count; ++i) setting.field(encapsulations[i]) = value;
    return 1;
  }
  char *rest = nullptr;
  for (char *token = strtok_r(text, DELIMITERS, &rest); token != nullptr;
       token = strtok_r(nullptr, DELIMITERS, &rest)) {
    QEXEncapsulationId id = 0;
    if (!PRESTypePlugin_tokenToEncapsulationId(&id, token)) return 0;
    QEXEncapsulationInfo *target = findEncapsulation(encapsulations, count, id);
    const char *settingText = strtok_r(nullptr, DELIMITERS, &rest);
    if (target == nullptr) {
      if (setting.unsupportedText != nullptr) PRES_logWarning(SUB, METHOD, &QEX_LOG_ANY_s, setting.unsupportedText);
      return 0;
    }
    if (settingText == nullptr || !setting.ofPair(settingText, &value)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, setting.invalidText);
      if (settingText == nullptr) break;
      continue;
    }
    setting.field(*target) = value;
  }
  return 1;
}
}  // namespace

int PRESPsService_getEncapsulationInfoFromProperties(PRESPsService *service, QEXEncapsulationInfo *encapsulations,
                                                     int32_t encapsulationCount,
                                                     const PRESPsServiceWriterRW *rwWriter) {
  PRES_precondition(SUB, METHOD, service == nullptr || rwWriter == nullptr,
                    "service == ((void *)0) || rwWriter == ((void *)0)", return 0);
  // The callers' encapsulation lists hold at most eight ids: a longer list is refused, never written past.
  if (encapsulationCount < 0 || encapsulationCount > PRES_PS_SERVICE_ENCAPSULATION_COUNT_MAX ||
      (encapsulationCount > 0 && encapsulations == nullptr)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "encapsulation count outside 0 to 8");
    return 0;
  }

  const char *values[sizeof SETTINGS / sizeof SETTINGS[0]] = {};
  size_t longest = 0;
  for (size_t i = 0; i < sizeof SETTINGS / sizeof SETTINGS[0]; ++i) {
    values[i] = PRESSequenceProperty_getValue(&rwWriter->_propertyList, SETTINGS[i].property);
    if (values[i] != nullptr) longest = std::max(longest, std::strlen(values[i]));
  }

  char local[PRES_PS_SERVICE_ENCAPSULATION_VALUE_LENGTH_MAX + 1];
  char *heap = nullptr;
  char *copy = local;
  if (longest > static_cast<size_t>(PRES_PS_SERVICE_ENCAPSULATION_VALUE_LENGTH_MAX)) {
    if (QEXOsapiHeap_allocateString(&heap, longest) == nullptr) {
      PRES_logError(SUB, METHOD, &QEXOsapiHeap_LOG_NO_SPACE_STRING_d, static_cast<int>(longest));
      return 0;
    }
    copy = heap;
  }

  int ok = 1;
  for (size_t i = 0; i < sizeof SETTINGS / sizeof SETTINGS[0] && ok; ++i) {
    if (values[i] == nullptr) continue;
    std::memcpy(copy, values[i], std::strlen(values[i]) + 1);
    ok = applySetting(SETTINGS[i], copy, encapsulations, encapsulationCount);
  }
  if (heap != nullptr) QEXOsapiHeap_freeString(heap);
  return ok;
}
