#include "cdr/type_plugin.h"

#include <cerrno>
#include <cstdlib>
#include <strings.h>

#include "cdr/parameter_list.h"
#include "cdr/type_code.h"
#include "containers/string.h"
#include "platform/heap.h"

#define QEXCDR_TP_LOG(METHOD, TEMPLATE, ...)                                                                  \
  QEXLog_emit(QEXCdrLog_g_module, QEXCdrLog_SUBMODULE_TYPE_PLUGIN, QEXLog_LEVEL_ERROR, METHOD, &(TEMPLATE), \
              __VA_ARGS__)

// ---------------------------------------------------------------------------------------------
// Attribute lists
// ---------------------------------------------------------------------------------------------
int32_t PRESTypePluginAttributeListHelper_getLength(const PRESTypePluginAttributeList *attributeList) {
  QEXCdr_precondition("PRESTypePluginAttributeListHelper_getLength", attributeList == ((void *)0), return 0);
  return attributeList->length;
}

PRESTypePluginAttribute *PRESTypePluginAttributeListHelper_getPropertyArray(
    const PRESTypePluginAttributeList *attributeList) {
  QEXCdr_precondition("PRESTypePluginAttributeListHelper_getPropertyArray", attributeList == ((void *)0),
                      return nullptr);
  return attributeList->array;
}

const char *PRESTypePluginAttributeListHelper_getPropertyValue(const PRESTypePluginAttributeList *attributeList,
                                                              const char *propertyName) {
  QEXCdr_precondition("PRESTypePluginAttributeListHelper_getPropertyValue",
                      attributeList == ((void *)0) || propertyName == ((void *)0), return nullptr);
  if (attributeList->array == nullptr) {
    return nullptr;
  }
  for (int32_t i = 0; i < attributeList->length; ++i) {
    const PRESTypePluginAttribute &entry = attributeList->array[i];
    if (entry.name == nullptr) {
      continue;
    }
    // The whole name must match: an entry "a.b" does not answer a lookup of "a.b.c", and an
    // entry with an empty name answers only a lookup of the empty name.
    if (strcmp(propertyName, entry.name) == 0) {
      return entry.value;
    }
  }
  return nullptr;
}

int PRESTypePluginAttributeListHelper_getPropertyValueAsBool(int *value,
                                                             const PRESTypePluginAttributeList *attributeList,
                                                             const char *propertyName) {
  QEXCdr_precondition("PRESTypePluginAttributeListHelper_getPropertyValueAsBool",
                      attributeList == ((void *)0) || propertyName == ((void *)0) || value == ((void *)0),
                      return 1);
  const char *text = PRESTypePluginAttributeListHelper_getPropertyValue(attributeList, propertyName);
  if (text == nullptr) {
    return -1;
  }
  return REDAString_strToBoolean(text, value) ? 0 : 1;
}

int PRESTypePluginAttributeListHelper_getPropertyValueAsInt(int *value,
                                                            const PRESTypePluginAttributeList *attributeList,
                                                            const char *propertyName) {
  QEXCdr_precondition("PRESTypePluginAttributeListHelper_getPropertyValueAsInt",
                      attributeList == ((void *)0) || propertyName == ((void *)0) || value == ((void *)0),
                      return 1);
  const char *text = PRESTypePluginAttributeListHelper_getPropertyValue(attributeList, propertyName);
  if (text == nullptr) {
    return -1;
  }
  char *end = nullptr;
  errno = 0;
  long v = strtol(text, &end, 10);
  // A number outside the 32-bit range is not an integer attribute: it neither wraps nor
  // saturates into a value the caller would take for the one configured.
  if (end == text || errno == ERANGE || v > INT32_MAX || v < INT32_MIN) {
    *value = 0;
    return 1;
  }
  *value = static_cast<int>(v);
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Endpoint info start values
// ---------------------------------------------------------------------------------------------
void PRESTypePluginEndpointInfo_initialize(PRESTypePluginEndpointInfo *info) {
  QEXCdr_precondition("PRESTypePluginEndpointInfo_initialize", info == nullptr, return);
  memset(info, 0, sizeof(*info));
  info->guidHandle.length = 16;
  info->initialSamples = 2;
  info->maxSamples = -1;
  info->isKeyed = 1;
  info->initialInstances = 2;
  info->maxInstances = -1;
  info->maxSamplesPerBatch = -1;
  info->maxBatchDataBytes = -1;
  info->initialBatches = 2;
  info->maxBatches = -1;
}

// ---------------------------------------------------------------------------------------------
// The record
// ---------------------------------------------------------------------------------------------
void PRESTypePlugin_copy(PRESTypePlugin *destination, const PRESTypePlugin *source) {
  QEXCdr_precondition("PRESTypePlugin_copy", destination == ((void *)0) || source == ((void *)0), return);
  *destination = *source;
}

void PRESTypePlugin_setUserData(PRESTypePlugin *plugin, void *userData) {
  QEXCdr_precondition("PRESTypePlugin_setUserData", plugin == ((void *)0), return);
  plugin->userData = userData;
}

void *PRESTypePlugin_getUserData(const PRESTypePlugin *plugin) {
  QEXCdr_precondition("PRESTypePlugin_getUserData", plugin == ((void *)0), return nullptr);
  return plugin->userData;
}

const char *PRESTypePlugin_getEndpointTypeName(const PRESTypePlugin *plugin) {
  return plugin == nullptr ? nullptr : plugin->endpointTypeName;
}

const char *const PRESTypePlugin_BUILTIN_TYPE_NAMES[4] = {"DDS::String", "DDS::Octets", "DDS::KeyedString",
                                                          "DDS::KeyedOctets"};

namespace {

bool isBuiltinTypeName(const char *name) {
  if (name == nullptr) {
    return false;
  }
  for (const char *builtin : PRESTypePlugin_BUILTIN_TYPE_NAMES) {
    if (strcasecmp(name, builtin) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace

int PRESTypePlugin_isBuiltinTypeTypePlugin(const PRESTypePlugin *plugin) {
  return (plugin != nullptr && isBuiltinTypeName(plugin->endpointTypeName)) ? 1 : 0;
}

int PRESTypePlugin_isBuiltinTypeTypeCode(const QEXCdrTypeCode *typeCode) {
  QEXCdrTCKind kind = QEX_CDR_TK_NULL;
  if (typeCode == nullptr || !QEXCdrTypeCode_get_kind(typeCode, &kind)) {
    return 0;
  }
  if (kind != QEX_CDR_TK_STRUCT && kind != QEX_CDR_TK_ALIAS) {
    return 0;
  }
  return isBuiltinTypeName(QEXCdrTypeCode_get_name(typeCode)) ? 1 : 0;
}

int PRESTypePlugin_hasRequiredSlots(const PRESTypePlugin *plugin) {
  if (plugin == nullptr) {
    return 0;
  }
  if (plugin->onParticipantAttached == nullptr || plugin->onParticipantDetached == nullptr ||
      plugin->copySampleFnc == nullptr || plugin->createSampleFnc == nullptr || plugin->destroySampleFnc == nullptr ||
      plugin->serializeFnc == nullptr || plugin->deserializeFnc == nullptr || plugin->getSampleFnc == nullptr ||
      plugin->returnSampleFnc == nullptr || plugin->getSerializedSampleMaxSizeFnc == nullptr ||
      plugin->getKeyKindFnc == nullptr) {
    return 0;
  }
  if (plugin->getKeyKindFnc() == PRES_TYPEPLUGIN_USER_KEY &&
      (plugin->instanceToKeyHashFnc == nullptr || plugin->serializedSampleToKeyHashFnc == nullptr ||
       plugin->serializeKeyFnc == nullptr || plugin->deserializeKeyFnc == nullptr)) {
    return 0;
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Sample assignability
// ---------------------------------------------------------------------------------------------
int PRESTypePluginSampleAssignabilityProperty_initialize(PRESTypePluginSampleAssignabilityProperty *property,
                                                         const PRESTypePluginAttributeList *attributeList,
                                                         const PRESTypePluginSampleAssignabilityProperty *defaults) {
  QEXCdr_precondition("PRESTypePluginSampleAssignabilityProperty_initialize",
                      property == ((void *)0) || attributeList == ((void *)0), return 0);
  if (defaults != nullptr) {
    *property = *defaults;
  } else {
    property->acceptUnknownEnumValue = 0;
    property->acceptUnknownUnionDiscriminator = 0;
  }
  static const char *const kNames[2] = {"dds.sample_assignability.accept_unknown_enum_value",
                                        "dds.sample_assignability.accept_unknown_union_discriminator"};
  int32_t *fields[2] = {&property->acceptUnknownEnumValue, &property->acceptUnknownUnionDiscriminator};
  for (int i = 0; i < 2; ++i) {
    int value = 0;
    int r = PRESTypePluginAttributeListHelper_getPropertyValueAsBool(&value, attributeList, kNames[i]);
    if (r == 0) {
      *fields[i] = value;
    } else if (r == 1) {
      QEXCDR_TP_LOG("PRESTypePluginSampleAssignabilityProperty_initialize", QEXCdrLog_UNEXPECTED_PROPERTY_VALUE_s,
                    kNames[i]);
      return 0;
    }
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Encapsulation-keyed property values
// ---------------------------------------------------------------------------------------------
namespace {

bool isUnlimitedWord(const char *text) {
  return strcasecmp(text, "LENGTH_UNLIMITED") == 0 || strcasecmp(text, "DDS_LENGTH_UNLIMITED") == 0;
}

// An integer in C notation at the start of the text; false when no digits were read.
bool parseCInteger(const char *text, long long *value) {
  char *end = nullptr;
  errno = 0;
  long long v = strtoll(text, &end, 0);
  if (end == text) {
    return false;
  }
  if (errno == ERANGE) {
    v = (v < 0) ? INT64_MIN : INT64_MAX;
  }
  *value = v;
  return true;
}

}  // namespace

int PRESTypePlugin_tokenToEncapsulationId(QEXEncapsulationId *id, const char *token) {
  QEXCdr_precondition("PRESTypePlugin_tokenToEncapsulationId", id == nullptr || token == nullptr, return 0);
  static const struct {
    const char *name;
    QEXEncapsulationId id;
  } kTokens[] = {
      {"DDS_ENCAPSULATION_ID_CDR_NATIVE", ENCAPSULATION_ID_CDR_LE}, {"ENCAPSULATION_ID_CDR_NATIVE", ENCAPSULATION_ID_CDR_LE},
      {"DDS_ENCAPSULATION_ID_CDR_BE", ENCAPSULATION_ID_CDR_BE},     {"ENCAPSULATION_ID_CDR_BE", ENCAPSULATION_ID_CDR_BE},
      {"DDS_ENCAPSULATION_ID_CDR_LE", ENCAPSULATION_ID_CDR_LE},     {"ENCAPSULATION_ID_CDR_LE", ENCAPSULATION_ID_CDR_LE},
  };
  for (const auto &t : kTokens) {
    if (strcasecmp(token, t.name) == 0) {
      *id = t.id;
      return 1;
    }
  }
  uint16_t number = 0;
  if (REDAString_strToUnsignedShort(token, &number)) {
    *id = number;
    return 1;
  }
  QEXCDR_TP_LOG("PRESTypePlugin_tokenToEncapsulationId", QEX_LOG_CREATION_FAILURE_s, "invalid encapsulation id");
  return 0;
}

int PRESTypePlugin_getEncapsulationPropertyValueAsInt(int32_t *values, int *found, const char *propertyName,
                                                      const PRESTypePluginAttributeList *propertyList,
                                                      int32_t encapsulationCount,
                                                      const QEXEncapsulationId *encapsulationIds) {
  static const char *const METHOD = "PRESTypePlugin_getEncapsulationPropertyValueAsInt";
  QEXCdr_precondition(METHOD,
                      values == nullptr || propertyList == nullptr || propertyName == nullptr ||
                          encapsulationIds == nullptr || encapsulationCount < 1,
                      return 0);
  for (int32_t i = 0; i < encapsulationCount; ++i) {
    values[i] = -1;
  }
  const char *value = PRESTypePluginAttributeListHelper_getPropertyValue(propertyList, propertyName);
  if (value == nullptr) {
    if (found != nullptr) *found = 0;
    return 1;
  }
  if (found != nullptr) *found = 1;

  size_t valueLength = strlen(value);
  char local[513];
  char *copy = local;
  if (valueLength > 512) {
    copy = nullptr;
    if (QEXOsapiHeap_allocateString(&copy, valueLength) == nullptr) {
      QEXCDR_TP_LOG(METHOD, QEXOsapiHeap_LOG_NO_SPACE_STRING_d, static_cast<int>(valueLength));
      return 0;
    }
  }
  memcpy(copy, value, valueLength + 1);

  int result = 1;
  long long number = 0;
  if (isUnlimitedWord(copy)) {
    // every value stays -1
  } else if (parseCInteger(copy, &number)) {
    if (number < -1 || number > INT32_MAX) {
      QEXCDR_TP_LOG(METHOD, QEX_LOG_ANY_s, "invalid encapsulation property value");
      result = 0;
    } else {
      for (int32_t i = 0; i < encapsulationCount; ++i) {
        values[i] = static_cast<int32_t>(number);
      }
    }
  } else {
    static const char *const kDelimiters = " (),";
    char *cursor = nullptr;
    char *token = strtok_r(copy, kDelimiters, &cursor);
    while (token != nullptr) {
      QEXEncapsulationId id = 0;
      if (!PRESTypePlugin_tokenToEncapsulationId(&id, token)) {
        QEXCDR_TP_LOG(METHOD, QEX_LOG_ANY_s, "invalid encapsulation id");
        result = 0;
        break;
      }
      char *valueToken = strtok_r(nullptr, kDelimiters, &cursor);
      if (valueToken == nullptr) {
        QEXCDR_TP_LOG(METHOD, QEX_LOG_ANY_s, "invalid encapsulation property value");
        result = 0;
        break;
      }
      long long v = -1;
      if (!isUnlimitedWord(valueToken)) {
        if (!parseCInteger(valueToken, &v) || v < -1 || v > INT32_MAX) {
          QEXCDR_TP_LOG(METHOD, QEX_LOG_ANY_s, "invalid encapsulation property value");
          result = 0;
          break;
        }
      }
      for (int32_t i = 0; i < encapsulationCount; ++i) {
        if (encapsulationIds[i] == id) {
          values[i] = static_cast<int32_t>(v);
          break;
        }
      }
      token = strtok_r(nullptr, kDelimiters, &cursor);
    }
  }
  if (copy != local) {
    QEXOsapiHeap_freeString(copy);
  }
  return result;
}

// ---------------------------------------------------------------------------------------------
// Built-in type configuration
// ---------------------------------------------------------------------------------------------
namespace {

struct BuiltinTypeProperties {
  const char *maxSize;
  const char *allocSize;
  const char *maxKeySize;
  const char *allocKeySize;
  int32_t defaultMaxSize;
  int32_t defaultMaxKeySize;
};

constexpr BuiltinTypeProperties kBuiltin[4] = {
    {"dds.builtin_type.string.max_size", "dds.builtin_type.string.alloc_size",
     "dds.builtin_type.string.max_key_size", "dds.builtin_type.string.alloc_key_size", 1024, 1024},
    {"dds.builtin_type.octets.max_size", "dds.builtin_type.octets.alloc_size",
     "dds.builtin_type.octets.max_key_size", "dds.builtin_type.octets.alloc_key_size", 2048, 1024},
    {"dds.builtin_type.keyed_string.max_size", "dds.builtin_type.keyed_string.alloc_size",
     "dds.builtin_type.keyed_string.max_key_size", "dds.builtin_type.keyed_string.alloc_key_size", 1024, 1024},
    {"dds.builtin_type.keyed_octets.max_size", "dds.builtin_type.keyed_octets.alloc_size",
     "dds.builtin_type.keyed_octets.max_key_size", "dds.builtin_type.keyed_octets.alloc_key_size", 2048, 1024},
};

// A decimal property, or the default when absent; a value that is not a number reads as 0.
int32_t intProperty(const PRESTypePluginAttributeList *list, const char *name, int32_t fallback) {
  if (list == nullptr) {
    return fallback;
  }
  int value = 0;
  int r = PRESTypePluginAttributeListHelper_getPropertyValueAsInt(&value, list, name);
  return r == -1 ? fallback : value;
}

bool isPresent(const PRESTypePluginAttributeList *list, const char *name) {
  return list != nullptr && PRESTypePluginAttributeListHelper_getPropertyValue(list, name) != nullptr;
}

bool isKeyed(PRESTypePluginBuiltinTypeKind kind) {
  return kind == PRES_TYPEPLUGIN_BUILTIN_TYPE_KEYED_STRING || kind == PRES_TYPEPLUGIN_BUILTIN_TYPE_KEYED_OCTETS;
}

}  // namespace

int PRESTypePluginDefaultParticipantBuiltinTypeConfigData_initialize(
    PRESTypePluginDefaultParticipantBuiltinTypeConfigData *config,
    const PRESTypePluginAttributeList *participantProperties, PRESTypePluginBuiltinTypeKind kind) {
  static const char *const METHOD = "PRESTypePluginDefaultParticipantBuiltinTypeConfigData_initialize";
  QEXCdr_precondition(METHOD, config == nullptr || kind < 0 || kind > 3, return 0);
  const BuiltinTypeProperties &p = kBuiltin[kind];
  config->typeCode = nullptr;
  int32_t max = intProperty(participantProperties, p.maxSize, p.defaultMaxSize);
  int32_t alloc = intProperty(participantProperties, p.allocSize, max);
  if (max <= 0) {
    QEXCDR_TP_LOG(METHOD, QEXCdrLog_INCONSISTENT_VALUE_s, p.maxSize);
    return 0;
  }
  if (alloc <= 0) {
    QEXCDR_TP_LOG(METHOD, QEXCdrLog_INCONSISTENT_VALUE_s, p.allocSize);
    return 0;
  }
  if (alloc > max) {
    QEXCDR_TP_LOG(METHOD, QEXCdrLog_INCONSISTENT_VALUES_ss, p.allocSize, p.maxSize);
    return 0;
  }
  int32_t maxKey = -1;
  int32_t allocKey = -1;
  if (isKeyed(kind)) {
    maxKey = intProperty(participantProperties, p.maxKeySize, p.defaultMaxKeySize);
    allocKey = intProperty(participantProperties, p.allocKeySize, maxKey);
    if (maxKey <= 0) {
      QEXCDR_TP_LOG(METHOD, QEXCdrLog_INCONSISTENT_VALUE_s, p.maxKeySize);
      return 0;
    }
    if (allocKey < 1) {
      QEXCDR_TP_LOG(METHOD, QEXCdrLog_INCONSISTENT_VALUE_s, p.allocKeySize);
      return 0;
    }
    if (allocKey > maxKey) {
      QEXCDR_TP_LOG(METHOD, QEXCdrLog_INCONSISTENT_VALUE_s, p.maxKeySize);
      return 0;
    }
  }
  config->maxSize[kind] = max;
  config->maxKeySize[kind] = maxKey;
  config->allocSize[kind] = alloc;
  config->allocKeySize[kind] = allocKey;
  return 1;
}

int PRESTypePluginDefaultEndpointBuiltinTypeConfigData_initialize(
    PRESTypePluginDefaultEndpointBuiltinTypeConfigData *config,
    const PRESTypePluginDefaultParticipantBuiltinTypeConfigData *participantConfig,
    const PRESTypePluginEndpointInfo *endpointInfo, PRESTypePluginBuiltinTypeKind kind) {
  static const char *const METHOD = "PRESTypePluginDefaultEndpointBuiltinTypeConfigData_initialize";
  QEXCdr_precondition(METHOD,
                      config == nullptr || participantConfig == nullptr || endpointInfo == nullptr || kind < 0 ||
                          kind > 3,
                      return 0);
  const BuiltinTypeProperties &p = kBuiltin[kind];
  const PRESTypePluginAttributeList *props = &endpointInfo->properties;
  if (isPresent(props, p.maxSize)) {
    QEXCDR_TP_LOG(METHOD, QEXCdrLog_INVALID_PROPERTY_s, p.maxSize);
    return 0;
  }
  int32_t alloc = intProperty(props, p.allocSize, participantConfig->allocSize[kind]);
  if (alloc <= 0) {
    QEXCDR_TP_LOG(METHOD, QEXCdrLog_INCONSISTENT_VALUE_s, p.allocSize);
    return 0;
  }
  if (alloc > participantConfig->maxSize[kind]) {
    QEXCDR_TP_LOG(METHOD, QEXCdrLog_INCONSISTENT_VALUES_ss, p.allocSize, p.maxSize);
    return 0;
  }
  int32_t allocKey = -1;
  if (isKeyed(kind)) {
    if (isPresent(props, p.maxKeySize)) {
      QEXCDR_TP_LOG(METHOD, QEXCdrLog_INVALID_PROPERTY_s, p.maxKeySize);
      return 0;
    }
    allocKey = intProperty(props, p.allocKeySize, participantConfig->allocKeySize[kind]);
    if (allocKey < 1) {
      QEXCDR_TP_LOG(METHOD, QEXCdrLog_INCONSISTENT_VALUE_s, p.allocKeySize);
      return 0;
    }
    if (allocKey > participantConfig->maxKeySize[kind]) {
      QEXCDR_TP_LOG(METHOD, QEXCdrLog_INCONSISTENT_VALUES_ss, p.allocKeySize, p.maxKeySize);
      return 0;
    }
  }
  config->allocSize = alloc;
  config->allocKeySize = allocKey;
  config->maxSize = participantConfig->maxSize[kind];
  config->maxKeySize = participantConfig->maxKeySize[kind];
  return 1;
}
