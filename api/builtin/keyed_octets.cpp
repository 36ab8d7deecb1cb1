// DDS::KeyedOctets: the sample's construction and destruction, its value functions, the static
// type code, the plug-in support (samples and key holders) and the type support.
#include "api/builtin/keyed_octets.h"

#include <cstring>
#include <new>

#include "api/base/api_log.h"
#include "api/builtin/builtin_common.h"
#include "cdr/type_print.h"
#include "korvane/dds_string.h"
#include "korvane/dds_typecode_factory.h"
#include "platform/heap.h"
#include "types/type_code.h"

const char *const DDS_KEYEDOCTETS_TYPE_NAME = "DDS::KeyedOctets";

namespace {

constexpr uint32_t SUB = DDS_BUILTIN_TYPE_SUBMODULE;
constexpr int32_t UNBOUNDED = DDS_BUILTIN_TYPE_UNBOUNDED_SIZE;

// The static type code, complete from the start (no first-call linking): struct
// "DDS::KeyedOctets" { string key (key member 0); sequence<octet> value (member 1) }, both
// unbounded.
constinit QEXCdrTypeCode g_keyType = {QEX_CDR_TK_STRING, 0, -1, nullptr, nullptr, 0x7FFFFFFF,
                                      0, nullptr, 0, nullptr, 0, nullptr};
constinit QEXCdrTypeCode g_valueType = {QEX_CDR_TK_SEQUENCE, 0, -1, nullptr, &DDS_g_tc_octet, 0x7FFFFFFF,
                                        0, nullptr, 0, nullptr, 0, nullptr};
constinit QEXCdrTypeCodeMember g_members[2] = {
    {const_cast<char *>("key"), 0, 0, QEX_CDR_NOT_BITFIELD, &g_keyType, 0, 0, 0, nullptr,
     QEX_CDR_TYPE_CODE_KEY_MEMBER, 0, 1, nullptr},
    {const_cast<char *>("value"), 1, 0, QEX_CDR_NOT_BITFIELD, &g_valueType, 0, 0, 0, nullptr,
     QEX_CDR_TYPE_CODE_NONKEY_REQUIRED_MEMBER, 0, 1, nullptr},
};
constinit QEXCdrTypeCode g_typeCode = {QEX_CDR_TK_STRUCT, 0, -1, const_cast<char *>("DDS::KeyedOctets"), nullptr, 0,
                                       0, nullptr, 2, g_members, 0, nullptr};

// A heap structure holding a constructed sample; null after logging when memory runs out.
DDS_KeyedOctets *newStructure(const char *typeName, const char *method, const char *what) {
  DDS_KeyedOctets *s = nullptr;
  if (QEXOsapiHeap_allocateStructure(&s, typeName) == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_OUT_OF_RESOURCES_s, what);
    return nullptr;
  }
  return new (s) DDS_KeyedOctets();
}

void deleteStructure(DDS_KeyedOctets *s) {
  s->~DDS_KeyedOctets();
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

// A value array of size octets ("DDS_Octet"); null when memory runs out.
DDS_Octet *allocOctets(int32_t size) {
  DDS_Octet *octets = nullptr;
  QEXOsapiHeap_allocateArray(&octets, static_cast<size_t>(size), "DDS_Octet");
  return octets;
}

void freeOctets(DDS_Octet *&octets) {
  if (octets != nullptr) {
    QEXOsapiHeap_freeArray(octets);
    octets = nullptr;
  }
}

}  // namespace

DDS_KeyedOctets::~DDS_KeyedOctets() {
  freeString(key);
  freeOctets(value);
}

// ---------------------------------------------------------------------------------------------
// Value functions
// ---------------------------------------------------------------------------------------------
DDS_Boolean DDS_KeyedOctets_initialize(DDS_KeyedOctets *self) {
  return DDS_KeyedOctets_initialize_ex(self, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE);
}

DDS_Boolean DDS_KeyedOctets_initialize_ex(DDS_KeyedOctets *self, DDS_Boolean, DDS_Boolean) {
  if (self == nullptr) {
    DDSLog_error(SUB, "DDS_KeyedOctets_initialize_ex", &DDS_LOG_INITIALIZE_FAILURE_s, "sample");
    return DDS_BOOLEAN_FALSE;
  }
  self->key = nullptr;
  self->length = 0;
  self->value = nullptr;
  return DDS_BOOLEAN_TRUE;
}

DDS_Boolean DDS_KeyedOctets_initialize_w_params(DDS_KeyedOctets *self, const DDS_TypeAllocationParams_t *params) {
  if (params == nullptr) {
    DDSLog_error(SUB, "DDS_KeyedOctets_initialize_w_params", &DDS_LOG_BAD_PARAMETER_s, "params");
    return DDS_BOOLEAN_FALSE;
  }
  return DDS_KeyedOctets_initialize_ex(self, params->allocate_pointers, params->allocate_memory);
}

DDS_Boolean DDS_KeyedOctets_initialize_w_size(DDS_KeyedOctets *self, DDS_Long key_size, DDS_Long size) {
  return DDS_KeyedOctets_initialize_w_size_ex(self, key_size, size, DDS_BOOLEAN_TRUE);
}

DDS_Boolean DDS_KeyedOctets_initialize_w_size_ex(DDS_KeyedOctets *self, DDS_Long key_size, DDS_Long size,
                                                 DDS_Boolean) {
  static const char *const METHOD = "DDS_KeyedOctets_initialize_w_size_ex";
  if (self == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_INITIALIZE_FAILURE_s, "sample");
    return DDS_BOOLEAN_FALSE;
  }
  if (key_size < 1) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "key_size must be greater than 0");
    return DDS_BOOLEAN_FALSE;
  }
  if (size < 0) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "size must be greater or equal than 0");
    return DDS_BOOLEAN_FALSE;
  }
  self->key = allocString(key_size);
  if (self->key == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "sample key");
    return DDS_BOOLEAN_FALSE;
  }
  self->length = 0;
  self->value = nullptr;
  if (size == 0) {
    return DDS_BOOLEAN_TRUE;
  }
  self->value = allocOctets(size);
  if (self->value == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "sample value");
    freeString(self->key);
    return DDS_BOOLEAN_FALSE;
  }
  return DDS_BOOLEAN_TRUE;
}

DDS_Boolean DDS_KeyedOctets_initializeI(DDS_KeyedOctets *self,
                                        const PRESTypePluginDefaultEndpointBuiltinTypeConfigData *config) {
  return DDS_KeyedOctets_initialize_exI(self, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE, config);
}

DDS_Boolean DDS_KeyedOctets_initialize_exI(DDS_KeyedOctets *self, DDS_Boolean, DDS_Boolean,
                                           const PRESTypePluginDefaultEndpointBuiltinTypeConfigData *config) {
  static const char *const METHOD = "DDS_KeyedOctets_initialize_exI";
  DDSLog_precondition(SUB, METHOD, self == nullptr || config == nullptr, return DDS_BOOLEAN_FALSE);
  // The length is left as it is (0 in a new structure).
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
    self->value = allocOctets(config->allocSize < 1 ? 1 : config->allocSize);
    if (self->value == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "sample value");
      freeString(self->key);
      return DDS_BOOLEAN_FALSE;
    }
  }
  return DDS_BOOLEAN_TRUE;
}

void DDS_KeyedOctets_finalize(DDS_KeyedOctets *self) { DDS_KeyedOctets_finalize_ex(self, DDS_BOOLEAN_TRUE); }

void DDS_KeyedOctets_finalize_ex(DDS_KeyedOctets *self, DDS_Boolean) {
  if (self == nullptr) {
    return;
  }
  // The length is left as it was.
  freeString(self->key);
  freeOctets(self->value);
}

void DDS_KeyedOctets_finalize_w_params(DDS_KeyedOctets *self, const DDS_TypeDeallocationParams_t *params) {
  if (params == nullptr) {
    DDSLog_error(SUB, "DDS_KeyedOctets_finalize_w_params", &DDS_LOG_BAD_PARAMETER_s, "params");
    return;
  }
  DDS_KeyedOctets_finalize_ex(self, params->delete_pointers);
}

DDS_Boolean DDS_KeyedOctets_copy(DDS_KeyedOctets *dst, const DDS_KeyedOctets *src) {
  static const char *const METHOD = "DDS_KeyedOctets_copy";
  if (dst == nullptr || src == nullptr || dst->key == nullptr || src->key == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "sample");
    return DDS_BOOLEAN_FALSE;
  }
  if (dst == src) {
    return DDS_BOOLEAN_TRUE;
  }
  if (src->length > 0 && (dst->value == nullptr || src->value == nullptr)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "sample");
    return DDS_BOOLEAN_FALSE;
  }
  memmove(dst->key, src->key, strlen(src->key) + 1);
  dst->length = src->length;
  if (src->length > 0) {
    memmove(dst->value, src->value, static_cast<size_t>(src->length));
  }
  return DDS_BOOLEAN_TRUE;
}

const DDS_TypeCode *DDS_KeyedOctets_get_typecode() { return &g_typeCode; }

DDS_KeyedOctets *DDS_KeyedOctets_new() { return DDS_KeyedOctetsTypeSupport_create_data_ex(DDS_BOOLEAN_TRUE); }

DDS_KeyedOctets *DDS_KeyedOctets_new_w_size(DDS_Long key_size, DDS_Long size) {
  return DDS_KeyedOctetsTypeSupport_create_data_w_size_ex(key_size, size, DDS_BOOLEAN_TRUE);
}

void DDS_KeyedOctets_delete(DDS_KeyedOctets *self) { DDS_KeyedOctetsTypeSupport_delete_data_ex(self, DDS_BOOLEAN_TRUE); }

// ---------------------------------------------------------------------------------------------
// Plug-in support
// ---------------------------------------------------------------------------------------------
DDS_KeyedOctets *DDS_KeyedOctetsPluginSupport_create_data() {
  return DDS_KeyedOctetsPluginSupport_create_data_ex(DDS_BOOLEAN_TRUE);
}

DDS_KeyedOctets *DDS_KeyedOctetsPluginSupport_create_data_ex(DDS_Boolean allocate_pointers) {
  static const char *const METHOD = "DDS_KeyedOctetsPluginSupport_create_data_ex";
  DDS_KeyedOctets *s = newStructure("DDS_KeyedOctets", METHOD, "sample");
  if (s == nullptr) {
    return nullptr;
  }
  if (!DDS_KeyedOctets_initialize_ex(s, allocate_pointers, DDS_BOOLEAN_TRUE)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_INITIALIZE_FAILURE_s, "sample");
    deleteStructure(s);
    return nullptr;
  }
  return s;
}

DDS_KeyedOctets *DDS_KeyedOctetsPluginSupport_create_data_w_params(const DDS_TypeAllocationParams_t *params) {
  if (params == nullptr) {
    DDSLog_error(SUB, "DDS_KeyedOctetsPluginSupport_create_data_w_params", &DDS_LOG_BAD_PARAMETER_s, "params");
    return nullptr;
  }
  return DDS_KeyedOctetsPluginSupport_create_data_ex(params->allocate_pointers);
}

DDS_KeyedOctets *DDS_KeyedOctetsPluginSupport_create_data_w_size(DDS_Long key_size, DDS_Long size) {
  return DDS_KeyedOctetsPluginSupport_create_data_w_size_ex(key_size, size, DDS_BOOLEAN_TRUE);
}

DDS_KeyedOctets *DDS_KeyedOctetsPluginSupport_create_data_w_size_ex(DDS_Long key_size, DDS_Long size,
                                                                    DDS_Boolean allocate_pointers) {
  static const char *const METHOD = "DDS_KeyedOctetsPluginSupport_create_data_w_size_ex";
  DDS_KeyedOctets *s = newStructure("DDS_KeyedOctets", METHOD, "sample");
  if (s == nullptr) {
    return nullptr;
  }
  if (!DDS_KeyedOctets_initialize_w_size_ex(s, key_size, size, allocate_pointers)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_INITIALIZE_FAILURE_s, "sample");
    deleteStructure(s);
    return nullptr;
  }
  return s;
}

DDS_KeyedOctets *DDS_KeyedOctetsPluginSupport_create_data_exI(
    DDS_Boolean allocate_pointers, const PRESTypePluginDefaultEndpointBuiltinTypeConfigData *config) {
  static const char *const METHOD = "DDS_KeyedOctetsPluginSupport_create_data_exI";
  DDS_KeyedOctets *s = newStructure("DDS_KeyedOctets", METHOD, "sample");
  if (s == nullptr) {
    return nullptr;
  }
  if (!DDS_KeyedOctets_initialize_exI(s, allocate_pointers, DDS_BOOLEAN_TRUE, config)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_INITIALIZE_FAILURE_s, "sample");
    deleteStructure(s);
    return nullptr;
  }
  return s;
}

int DDS_KeyedOctetsPluginSupport_create_dataI(void **out, void *config) {
  if (out == nullptr) {
    return 0;
  }
  *out = DDS_KeyedOctetsPluginSupport_create_data_exI(
      DDS_BOOLEAN_TRUE, static_cast<const PRESTypePluginDefaultEndpointBuiltinTypeConfigData *>(config));
  return *out != nullptr;
}

void DDS_KeyedOctetsPluginSupport_destroy_data(DDS_KeyedOctets *sample) {
  DDS_KeyedOctetsPluginSupport_destroy_data_ex(sample, DDS_BOOLEAN_TRUE);
}

void DDS_KeyedOctetsPluginSupport_destroy_data_ex(DDS_KeyedOctets *sample, DDS_Boolean delete_pointers) {
  if (sample == nullptr) {
    return;
  }
  DDS_KeyedOctets_finalize_ex(sample, delete_pointers);
  deleteStructure(sample);
}

void DDS_KeyedOctetsPluginSupport_destroy_data_w_params(DDS_KeyedOctets *sample,
                                                        const DDS_TypeDeallocationParams_t *params) {
  if (params == nullptr) {
    DDSLog_error(SUB, "DDS_KeyedOctetsPluginSupport_destroy_data_w_params", &DDS_LOG_BAD_PARAMETER_s, "params");
    return;
  }
  DDS_KeyedOctetsPluginSupport_destroy_data_ex(sample, params->delete_pointers);
}

void DDS_KeyedOctetsPluginSupport_destroy_data_exI(DDS_KeyedOctets *sample, DDS_Boolean delete_pointers) {
  DDS_KeyedOctetsPluginSupport_destroy_data_ex(sample, delete_pointers);
}

void DDS_KeyedOctetsPluginSupport_destroy_dataI(void **sample, void *) {
  if (sample == nullptr) {
    return;
  }
  DDS_KeyedOctetsPluginSupport_destroy_data_exI(static_cast<DDS_KeyedOctets *>(*sample), DDS_BOOLEAN_TRUE);
  *sample = nullptr;
}

DDS_KeyedOctets *DDS_KeyedOctetsPluginSupport_create_key() {
  return DDS_KeyedOctetsPluginSupport_create_key_ex(DDS_BOOLEAN_TRUE);
}

DDS_KeyedOctets *DDS_KeyedOctetsPluginSupport_create_key_ex(DDS_Boolean allocate_pointers) {
  static const char *const METHOD = "DDS_KeyedOctetsPluginSupport_create_key_ex";
  DDS_KeyedOctets *k = newStructure("DDS_KeyedOctetsKeyHolder", METHOD, "key");
  if (k == nullptr) {
    return nullptr;
  }
  if (!DDS_KeyedOctets_initialize_ex(k, allocate_pointers, DDS_BOOLEAN_TRUE)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_INITIALIZE_FAILURE_s, "key");
    deleteStructure(k);
    return nullptr;
  }
  return k;
}

DDS_KeyedOctets *DDS_KeyedOctetsPluginSupport_create_key_exI(
    DDS_Boolean allocate_pointers, const PRESTypePluginDefaultEndpointBuiltinTypeConfigData *config) {
  static const char *const METHOD = "DDS_KeyedOctetsPluginSupport_create_key_exI";
  DDS_KeyedOctets *k = newStructure("DDS_KeyedOctets", METHOD, "key");
  if (k == nullptr) {
    return nullptr;
  }
  if (!DDS_KeyedOctets_initialize_exI(k, allocate_pointers, DDS_BOOLEAN_TRUE, config)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_INITIALIZE_FAILURE_s, "key");
    deleteStructure(k);
    return nullptr;
  }
  return k;
}

int DDS_KeyedOctetsPluginSupport_create_keyI(void **out, void *config) {
  if (out == nullptr) {
    return 0;
  }
  *out = DDS_KeyedOctetsPluginSupport_create_key_exI(
      DDS_BOOLEAN_TRUE, static_cast<const PRESTypePluginDefaultEndpointBuiltinTypeConfigData *>(config));
  return *out != nullptr;
}

void DDS_KeyedOctetsPluginSupport_destroy_key(DDS_KeyedOctets *key) {
  DDS_KeyedOctetsPluginSupport_destroy_key_ex(key, DDS_BOOLEAN_TRUE);
}

void DDS_KeyedOctetsPluginSupport_destroy_key_ex(DDS_KeyedOctets *key, DDS_Boolean delete_pointers) {
  DDS_KeyedOctetsPluginSupport_destroy_data_ex(key, delete_pointers);
}

void DDS_KeyedOctetsPluginSupport_destroy_key_exI(DDS_KeyedOctets *key, DDS_Boolean delete_pointers) {
  DDS_KeyedOctetsPluginSupport_destroy_data_ex(key, delete_pointers);
}

void DDS_KeyedOctetsPluginSupport_destroy_keyI(void **key, void *) {
  if (key == nullptr) {
    return;
  }
  DDS_KeyedOctetsPluginSupport_destroy_key_exI(static_cast<DDS_KeyedOctets *>(*key), DDS_BOOLEAN_TRUE);
  *key = nullptr;
}

DDS_Boolean DDS_KeyedOctetsPluginSupport_copy_data(DDS_KeyedOctets *dst, const DDS_KeyedOctets *src) {
  return DDS_KeyedOctets_copy(dst, src);
}

void DDS_KeyedOctetsPluginSupport_print_data(const DDS_KeyedOctets *sample, const char *description, int indent) {
  if (description != nullptr) {
    QEXCdrType_printIndent(indent);
    QEXLog_printf("%s:\n", description);
  }
  if (sample == nullptr) {
    QEXCdrType_printIndent(indent + 1);
    QEXLog_printf("NULL\n");
    return;
  }
  QEXCdrType_printString(sample->key != nullptr ? sample->key : "NULL", "key", indent + 1);
  if (sample->value != nullptr) {
    QEXCdrType_printArray(sample->value, sample->length < 0 ? 0 : static_cast<uint32_t>(sample->length), 1,
                          &QEXCdrType_printOctet, "value", indent + 1);
  } else {
    QEXCdrType_printString("NULL", "value", indent + 1);
  }
}

// ---------------------------------------------------------------------------------------------
// Type support
// ---------------------------------------------------------------------------------------------
DDS_BUILTIN_TYPE_SUPPORT_DEFINE(DDS_KeyedOctets, DDS_KeyedOctets, DDS_KEYEDOCTETS_TYPE_NAME, DDS_KeyedOctets *, DDS_BuiltinType_returnOk)
DDS_BUILTIN_TYPE_SUPPORT_DEFINE_KEYED_SIZED(DDS_KeyedOctets, DDS_KeyedOctets)
