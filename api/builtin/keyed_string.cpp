// DDS::KeyedString: the sample's construction and destruction, its value functions, the static type
// code, the plug-in support (samples and key holders) and the type support.
#include "api/builtin/keyed_string.h"

#include <cstring>
#include <new>

#include "api/base/api_log.h"
#include "api/builtin/builtin_common.h"
#include "cdr/type_print.h"
#include "korvane/dds_string.h"
#include "platform/heap.h"
#include "types/type_code.h"

const char *const DDS_KEYEDSTRING_TYPE_NAME = "DDS::KeyedString";

namespace {

constexpr uint32_t SUB = DDS_BUILTIN_TYPE_SUBMODULE;
constexpr int32_t UNBOUNDED = DDS_BUILTIN_TYPE_UNBOUNDED_SIZE;

// The static type code, complete from the start (no first-call linking): struct
// "DDS::KeyedString" { string key (key member 0); string value (member 1) }, both unbounded.
constinit QEXCdrTypeCode g_keyType = {QEX_CDR_TK_STRING, 0, -1, nullptr, nullptr, 0x7FFFFFFF,
                                      0, nullptr, 0, nullptr, 0, nullptr};
constinit QEXCdrTypeCode g_valueType = {QEX_CDR_TK_STRING, 0, -1, nullptr, nullptr, 0x7FFFFFFF,
                                        0, nullptr, 0, nullptr, 0, nullptr};
constinit QEXCdrTypeCodeMember g_members[2] = {
    {const_cast<char *>("key"), 0, 0, QEX_CDR_NOT_BITFIELD, &g_keyType, 0, 0, 0, nullptr,
     QEX_CDR_TYPE_CODE_KEY_MEMBER, 0, 1, nullptr},
    {const_cast<char *>("value"), 1, 0, QEX_CDR_NOT_BITFIELD, &g_valueType, 0, 0, 0, nullptr,
     QEX_CDR_TYPE_CODE_NONKEY_REQUIRED_MEMBER, 0, 1, nullptr},
};
constinit QEXCdrTypeCode g_typeCode = {QEX_CDR_TK_STRUCT, 0, -1, const_cast<char *>("DDS::KeyedString"), nullptr, 0,
                                       0, nullptr, 2, g_members, 0, nullptr};

// A heap structure holding a constructed sample; null after logging when memory runs out.
DDS_KeyedString *newStructure(const char *typeName, const char *method, const char *what) {
  DDS_KeyedString *s = nullptr;
  if (QEXOsapiHeap_allocateStructure(&s, typeName) == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_OUT_OF_RESOURCES_s, what);
    return nullptr;
  }
  return new (s) DDS_KeyedString();
}

void deleteStructure(DDS_KeyedString *s) {
  s->~DDS_KeyedString();
  QEXOsapiHeap_freeStructure(s);
}

// A string of size bytes (with the zero), empty; null when memory runs out.
char *allocString(int32_t size) { return DDS_String_alloc(static_cast<size_t>(size) - 1); }

void freeString(char *&s) {
  if (s != nullptr) {
    DDS_String_free(s);
    s = nullptr;
  }
}

}  // namespace

DDS_KeyedString::~DDS_KeyedString() {
  freeString(key);
  freeString(value);
}

// ---------------------------------------------------------------------------------------------
// Value functions
// ---------------------------------------------------------------------------------------------
DDS_Boolean DDS_KeyedString_initialize(DDS_KeyedString *self) {
  return DDS_KeyedString_initialize_ex(self, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE);
}

DDS_Boolean DDS_KeyedString_initialize_ex(DDS_KeyedString *self, DDS_Boolean, DDS_Boolean) {
  if (self == nullptr) {
    DDSLog_error(SUB, "DDS_KeyedString_initialize_ex", &DDS_LOG_INITIALIZE_FAILURE_s, "sample");
    return DDS_BOOLEAN_FALSE;
  }
  self->key = nullptr;
  self->value = nullptr;
  return DDS_BOOLEAN_TRUE;
}

DDS_Boolean DDS_KeyedString_initialize_w_params(DDS_KeyedString *self, const DDS_TypeAllocationParams_t *params) {
  if (params == nullptr) {
    DDSLog_error(SUB, "DDS_KeyedString_initialize_w_params", &DDS_LOG_BAD_PARAMETER_s, "params");
    return DDS_BOOLEAN_FALSE;
  }
  return DDS_KeyedString_initialize_ex(self, params->allocate_pointers, params->allocate_memory);
}

DDS_Boolean DDS_KeyedString_initialize_w_size(DDS_KeyedString *self, DDS_Long key_size, DDS_Long size) {
  return DDS_KeyedString_initialize_w_size_ex(self, key_size, size, DDS_BOOLEAN_TRUE);
}

DDS_Boolean DDS_KeyedString_initialize_w_size_ex(DDS_KeyedString *self, DDS_Long key_size, DDS_Long size,
                                                 DDS_Boolean) {
  static const char *const METHOD = "DDS_KeyedString_initialize_w_size_ex";
  if (self == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_INITIALIZE_FAILURE_s, "sample");
    return DDS_BOOLEAN_FALSE;
  }
  if (key_size < 1 || size < 1) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "key_size and size must be greater than 0");
    return DDS_BOOLEAN_FALSE;
  }
  self->key = allocString(key_size);
  if (self->key == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "sample key");
    return DDS_BOOLEAN_FALSE;
  }
  self->value = allocString(size);
  if (self->value == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "sample value");
    freeString(self->key);
    return DDS_BOOLEAN_FALSE;
  }
  return DDS_BOOLEAN_TRUE;
}

DDS_Boolean DDS_KeyedString_initializeI(DDS_KeyedString *self,
                                        const PRESTypePluginDefaultEndpointBuiltinTypeConfigData *config) {
  return DDS_KeyedString_initialize_exI(self, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE, config);
}

DDS_Boolean DDS_KeyedString_initialize_exI(DDS_KeyedString *self, DDS_Boolean, DDS_Boolean,
                                           const PRESTypePluginDefaultEndpointBuiltinTypeConfigData *config) {
  static const char *const METHOD = "DDS_KeyedString_initialize_exI";
  DDSLog_precondition(SUB, METHOD, self == nullptr || config == nullptr, return DDS_BOOLEAN_FALSE);
  self->key = nullptr;
  self->value = nullptr;
  if (config->allocKeySize != UNBOUNDED) {
    self->key = allocString(config->allocKeySize < 1 ? 1 : config->allocKeySize);
    if (self->key == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "sample key");
      return DDS_BOOLEAN_FALSE;
    }
  }
  if (config->allocSize != UNBOUNDED) {
    self->value = allocString(config->allocSize < 1 ? 1 : config->allocSize);
    if (self->value == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "sample value");
      freeString(self->key);
      return DDS_BOOLEAN_FALSE;
    }
  }
  return DDS_BOOLEAN_TRUE;
}

void DDS_KeyedString_finalize(DDS_KeyedString *self) { DDS_KeyedString_finalize_ex(self, DDS_BOOLEAN_TRUE); }

void DDS_KeyedString_finalize_ex(DDS_KeyedString *self, DDS_Boolean) {
  if (self == nullptr) {
    return;
  }
  freeString(self->key);
  freeString(self->value);
}

void DDS_KeyedString_finalize_w_params(DDS_KeyedString *self, const DDS_TypeDeallocationParams_t *params) {
  if (params == nullptr) {
    DDSLog_error(SUB, "DDS_KeyedString_finalize_w_params", &DDS_LOG_BAD_PARAMETER_s, "params");
    return;
  }
  DDS_KeyedString_finalize_ex(self, params->delete_pointers);
}

DDS_Boolean DDS_KeyedString_copy(DDS_KeyedString *dst, const DDS_KeyedString *src) {
  if (dst == nullptr || src == nullptr || dst->key == nullptr || dst->value == nullptr || src->key == nullptr ||
      src->value == nullptr) {
    DDSLog_error(SUB, "DDS_KeyedString_copy", &DDS_LOG_COPY_FAILURE_s, "sample");
    return DDS_BOOLEAN_FALSE;
  }
  if (dst != src) {
    memmove(dst->key, src->key, strlen(src->key) + 1);
    memmove(dst->value, src->value, strlen(src->value) + 1);
  }
  return DDS_BOOLEAN_TRUE;
}

const DDS_TypeCode *DDS_KeyedString_get_typecode() { return &g_typeCode; }

DDS_KeyedString *DDS_KeyedString_new() { return DDS_KeyedStringTypeSupport_create_data_ex(DDS_BOOLEAN_TRUE); }

DDS_KeyedString *DDS_KeyedString_new_w_size(DDS_Long key_size, DDS_Long size) {
  return DDS_KeyedStringTypeSupport_create_data_w_size_ex(key_size, size, DDS_BOOLEAN_TRUE);
}

void DDS_KeyedString_delete(DDS_KeyedString *self) { DDS_KeyedStringTypeSupport_delete_data_ex(self, DDS_BOOLEAN_TRUE); }

// ---------------------------------------------------------------------------------------------
// Plug-in support
// ---------------------------------------------------------------------------------------------
DDS_KeyedString *DDS_KeyedStringPluginSupport_create_data() {
  return DDS_KeyedStringPluginSupport_create_data_ex(DDS_BOOLEAN_TRUE);
}

DDS_KeyedString *DDS_KeyedStringPluginSupport_create_data_ex(DDS_Boolean allocate_pointers) {
  static const char *const METHOD = "DDS_KeyedStringPluginSupport_create_data_ex";
  DDS_KeyedString *s = newStructure("DDS_KeyedString", METHOD, "sample");
  if (s == nullptr) {
    return nullptr;
  }
  if (!DDS_KeyedString_initialize_ex(s, allocate_pointers, DDS_BOOLEAN_TRUE)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_INITIALIZE_FAILURE_s, "sample");
    deleteStructure(s);
    return nullptr;
  }
  return s;
}

DDS_KeyedString *DDS_KeyedStringPluginSupport_create_data_w_params(const DDS_TypeAllocationParams_t *params) {
  if (params == nullptr) {
    DDSLog_error(SUB, "DDS_KeyedStringPluginSupport_create_data_w_params", &DDS_LOG_BAD_PARAMETER_s, "params");
    return nullptr;
  }
  return DDS_KeyedStringPluginSupport_create_data_ex(params->allocate_pointers);
}

DDS_KeyedString *DDS_KeyedStringPluginSupport_create_data_w_size(DDS_Long key_size, DDS_Long size) {
  return DDS_KeyedStringPluginSupport_create_data_w_size_ex(key_size, size, DDS_BOOLEAN_TRUE);
}

DDS_KeyedString *DDS_KeyedStringPluginSupport_create_data_w_size_ex(DDS_Long key_size, DDS_Long size,
                                                                    DDS_Boolean allocate_pointers) {
  static const char *const METHOD = "DDS_KeyedStringPluginSupport_create_data_w_size_ex";
  DDS_KeyedString *s = newStructure("DDS_KeyedString", METHOD, "sample");
  if (s == nullptr) {
    return nullptr;
  }
  if (!DDS_KeyedString_initialize_w_size_ex(s, key_size, size, allocate_pointers)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_INITIALIZE_FAILURE_s, "sample");
    deleteStructure(s);
    return nullptr;
  }
  return s;
}

DDS_KeyedString *DDS_KeyedStringPluginSupport_create_data_exI(
    DDS_Boolean allocate_pointers, const PRESTypePluginDefaultEndpointBuiltinTypeConfigData *config) {
  static const char *const METHOD = "DDS_KeyedStringPluginSupport_create_data_exI";
  DDS_KeyedString *s = newStructure("DDS_KeyedString", METHOD, "sample");
  if (s == nullptr) {
    return nullptr;
  }
  if (!DDS_KeyedString_initialize_exI(s, allocate_pointers, DDS_BOOLEAN_TRUE, config)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_INITIALIZE_FAILURE_s, "sample");
    deleteStructure(s);
    return nullptr;
  }
  return s;
}

int DDS_KeyedStringPluginSupport_create_dataI(void **out, void *config) {
  if (out == nullptr) {
    return 0;
  }
  *out = DDS_KeyedStringPluginSupport_create_data_exI(
      DDS_BOOLEAN_TRUE, static_cast<const PRESTypePluginDefaultEndpointBuiltinTypeConfigData *>(config));
  return *out != nullptr;
}

void DDS_KeyedStringPluginSupport_destroy_data(DDS_KeyedString *sample) {
  DDS_KeyedStringPluginSupport_destroy_data_ex(sample, DDS_BOOLEAN_TRUE);
}

void DDS_KeyedStringPluginSupport_destroy_data_ex(DDS_KeyedString *sample, DDS_Boolean delete_pointers) {
  if (sample == nullptr) {
    return;
  }
  DDS_KeyedString_finalize_ex(sample, delete_pointers);
  deleteStructure(sample);
}

void DDS_KeyedStringPluginSupport_destroy_data_w_params(DDS_KeyedString *sample,
                                                        const DDS_TypeDeallocationParams_t *params) {
  if (params == nullptr) {
    DDSLog_error(SUB, "DDS_KeyedStringPluginSupport_destroy_data_w_params", &DDS_LOG_BAD_PARAMETER_s, "params");
    return;
  }
  DDS_KeyedStringPluginSupport_destroy_data_ex(sample, params->delete_pointers);
}

void DDS_KeyedStringPluginSupport_destroy_data_exI(DDS_KeyedString *sample, DDS_Boolean delete_pointers) {
  DDS_KeyedStringPluginSupport_destroy_data_ex(sample, delete_pointers);
}

void DDS_KeyedStringPluginSupport_destroy_dataI(void **sample, void *) {
  if (sample == nullptr) {
    return;
  }
  DDS_KeyedStringPluginSupport_destroy_data_exI(static_cast<DDS_KeyedString *>(*sample), DDS_BOOLEAN_TRUE);
  *sample = nullptr;
}

DDS_KeyedString *DDS_KeyedStringPluginSupport_create_key() {
  return DDS_KeyedStringPluginSupport_create_key_ex(DDS_BOOLEAN_TRUE);
}

DDS_KeyedString *DDS_KeyedStringPluginSupport_create_key_ex(DDS_Boolean allocate_pointers) {
  static const char *const METHOD = "DDS_KeyedStringPluginSupport_create_key_ex";
  DDS_KeyedString *k = newStructure("DDS_KeyedStringKeyHolder", METHOD, "key");
  if (k == nullptr) {
    return nullptr;
  }
  if (!DDS_KeyedString_initialize_ex(k, allocate_pointers, DDS_BOOLEAN_TRUE)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_INITIALIZE_FAILURE_s, "key");
    deleteStructure(k);
    return nullptr;
  }
  return k;
}

DDS_KeyedString *DDS_KeyedStringPluginSupport_create_key_exI(
    DDS_Boolean allocate_pointers, const PRESTypePluginDefaultEndpointBuiltinTypeConfigData *config) {
  static const char *const METHOD = "DDS_KeyedStringPluginSupport_create_key_exI";
  DDS_KeyedString *k = newStructure("DDS_KeyedString", METHOD, "key");
  if (k == nullptr) {
    return nullptr;
  }
  if (!DDS_KeyedString_initialize_exI(k, allocate_pointers, DDS_BOOLEAN_TRUE, config)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_INITIALIZE_FAILURE_s, "key");
    deleteStructure(k);
    return nullptr;
  }
  return k;
}

int DDS_KeyedStringPluginSupport_create_keyI(void **out, void *config) {
  if (out == nullptr) {
    return 0;
  }
  *out = DDS_KeyedStringPluginSupport_create_key_exI(
      DDS_BOOLEAN_TRUE, static_cast<const PRESTypePluginDefaultEndpointBuiltinTypeConfigData *>(config));
  return *out != nullptr;
}

void DDS_KeyedStringPluginSupport_destroy_key(DDS_KeyedString *key) {
  DDS_KeyedStringPluginSupport_destroy_key_ex(key, DDS_BOOLEAN_TRUE);
}

void DDS_KeyedStringPluginSupport_destroy_key_ex(DDS_KeyedString *key, DDS_Boolean delete_pointers) {
  DDS_KeyedStringPluginSupport_destroy_data_ex(key, delete_pointers);
}

void DDS_KeyedStringPluginSupport_destroy_key_exI(DDS_KeyedString *key, DDS_Boolean delete_pointers) {
  DDS_KeyedStringPluginSupport_destroy_data_ex(key, delete_pointers);
}

void DDS_KeyedStringPluginSupport_destroy_keyI(void **key, void *) {
  if (key == nullptr) {
    return;
  }
  DDS_KeyedStringPluginSupport_destroy_key_exI(static_cast<DDS_KeyedString *>(*key), DDS_BOOLEAN_TRUE);
  *key = nullptr;
}

DDS_Boolean DDS_KeyedStringPluginSupport_copy_data(DDS_KeyedString *dst, const DDS_KeyedString *src) {
  return DDS_KeyedString_copy(dst, src);
}

void DDS_KeyedStringPluginSupport_print_data(const DDS_KeyedString *sample, const char *description, int indent) {
  if (description != nullptr) {
    QEXCdrType_printIndent(indent);
    QEXLog_printf("%s:\n", description);
  }
  if (sample == nullptr) {
    QEXCdrType_printIndent(indent + 1);
    QEXLog_printf("NULL\n");
    return;
  }
  const char *key = sample->key != nullptr ? sample->key : "NULL";
  const char *value = sample->value != nullptr ? sample->value : "NULL";
  QEXCdrType_printString(key, "key", indent + 1);
  QEXCdrType_printString(value, "value", indent + 1);
}

// ---------------------------------------------------------------------------------------------
// Type support
// ---------------------------------------------------------------------------------------------
DDS_BUILTIN_TYPE_SUPPORT_DEFINE(DDS_KeyedString, DDS_KeyedString, DDS_KEYEDSTRING_TYPE_NAME, DDS_KeyedString *, DDS_BuiltinType_returnOk)
DDS_BUILTIN_TYPE_SUPPORT_DEFINE_KEYED_SIZED(DDS_KeyedString, DDS_KeyedString)
