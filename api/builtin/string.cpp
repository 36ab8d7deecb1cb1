// The built-in String type: value functions, plug-in support, the type plug-in and the type
// support. Samples of the plug-in are holders (DDS_StringWrapper) of heap strings.
#include <cstring>
#include <new>

#include "api/builtin/builtin_common.h"
#include "cdr/type_print.h"
#include "korvane/dds_builtin_string.h"
#include "korvane/dds_string.h"
#include "platform/heap.h"
#include "types/type_code.h"

namespace {
constexpr uint32_t SUB = DDS_BUILTIN_TYPE_SUBMODULE;

// The static type code, complete from the start: struct "DDS::String" { string value; }.
constinit QEXCdrTypeCode g_valueType = {
    ._kind = QEX_CDR_TK_STRING, ._isPointer = 0, ._defaultIndex = -1, ._name = nullptr, ._typeCode = nullptr,
    ._length = 0x7FFFFFFF, ._dimensionCount = 0, ._dimensions = nullptr, ._memberCount = 0, ._members = nullptr,
    ._typeModifier = 0, ._index = nullptr};
constinit QEXCdrTypeCodeMember g_members[1] = {{._name = const_cast<char *>("value"),
                                                ._id = 0,
                                                ._isPointer = 0,
                                                ._bits = -1,
                                                ._typeCode = &g_valueType,
                                                ._ordinal = 0,
                                                ._labelCount = 0,
                                                ._label = 0,
                                                ._labels = nullptr,
                                                ._flags = 0x2,
                                                ._visibility = 1,
                                                ._representationCount = 1,
                                                ._representations = nullptr}};
constinit QEXCdrTypeCode g_typeCode = {
    ._kind = QEX_CDR_TK_STRUCT, ._isPointer = 0, ._defaultIndex = -1, ._name = const_cast<char *>("DDS::String"),
    ._typeCode = nullptr, ._length = 0, ._dimensionCount = 0, ._dimensions = nullptr, ._memberCount = 1,
    ._members = g_members, ._typeModifier = 0, ._index = nullptr};

// A string of size bytes (size - 1 characters and the terminator), set empty; null when the heap
// is exhausted.
char *newEmptyString(int32_t size) {
  char *s = DDS_String_alloc(size > 1 ? static_cast<size_t>(size) - 1 : 0);
  if (s != nullptr) {
    s[0] = '\0';
  }
  return s;
}

bool copyString(char *dst, const char *src, const char *method) {
  if (dst == nullptr || src == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_COPY_FAILURE_s, "sample");
    return false;
  }
  std::memmove(dst, src, std::strlen(src) + 1);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Value functions
// ---------------------------------------------------------------------------------------------
DDS_Boolean DDS_String_initialize(char *s) { return DDS_String_initialize_ex(s, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE); }

DDS_Boolean DDS_String_initialize_ex(char *s, DDS_Boolean, DDS_Boolean) {
  DDSLog_precondition(SUB, "DDS_String_initialize_ex", s == ((void *)0), return DDS_BOOLEAN_FALSE);
  s[0] = '\0';
  return DDS_BOOLEAN_TRUE;
}

DDS_Boolean DDS_String_initialize_w_params(char *s, const DDS_TypeAllocationParams_t *params) {
  DDSLog_precondition(SUB, "DDS_String_initialize_w_params", params == ((void *)0), return DDS_BOOLEAN_FALSE);
  return DDS_String_initialize_ex(s, params->allocate_pointers, params->allocate_memory);
}

DDS_Boolean DDS_String_initialize_w_size(char *s, DDS_Long size) {
  return DDS_String_initialize_w_size_ex(s, size, DDS_BOOLEAN_TRUE);
}

DDS_Boolean DDS_String_initialize_w_size_ex(char *s, DDS_Long size, DDS_Boolean) {
  if (size < 1) {
    DDSLog_error(SUB, "DDS_String_initialize_w_size_ex", &DDS_LOG_ANY_s, "size must be greater than 0");
    return DDS_BOOLEAN_FALSE;
  }
  DDSLog_precondition(SUB, "DDS_String_initialize_w_size_ex", s == ((void *)0), return DDS_BOOLEAN_FALSE);
  s[0] = '\0';
  return DDS_BOOLEAN_TRUE;
}

void DDS_String_finalize(char *s) { DDS_String_finalize_ex(s, DDS_BOOLEAN_TRUE); }

void DDS_String_finalize_ex(char *s, DDS_Boolean) {
  if (s != nullptr) {
    s[0] = '\0';
  }
}

void DDS_String_finalize_w_params(char *s, const DDS_TypeDeallocationParams_t *params) {
  DDSLog_precondition(SUB, "DDS_String_finalize_w_params", params == ((void *)0), return);
  DDS_String_finalize_ex(s, params->delete_pointers);
}

DDS_Boolean DDS_String_copy(char *dst, const char *src) {
  return copyString(dst, src, "DDS_String_copy") ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

const DDS_TypeCode *DDS_String_get_typecode() { return &g_typeCode; }

DDS_Boolean DDS_String_initializeI(DDS_StringWrapper *holder,
                                   const PRESTypePluginDefaultEndpointBuiltinTypeConfigData *config) {
  return DDS_String_initialize_exI(holder, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE, config);
}

DDS_Boolean DDS_String_initialize_exI(DDS_StringWrapper *holder, DDS_Boolean, DDS_Boolean,
                                      const PRESTypePluginDefaultEndpointBuiltinTypeConfigData *config) {
  static const char *const METHOD = "DDS_String_initialize_exI";
  DDSLog_precondition(SUB, METHOD, holder == ((void *)0) || config == ((void *)0) || config->allocSize < 1,
                      return DDS_BOOLEAN_FALSE);
  if (config->allocSize == DDS_BUILTIN_TYPE_UNBOUNDED_SIZE) {
    holder->value = nullptr;
    return DDS_BOOLEAN_TRUE;
  }
  holder->value = newEmptyString(config->allocSize);
  if (holder->value == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "sample");
    return DDS_BOOLEAN_FALSE;
  }
  return DDS_BOOLEAN_TRUE;
}

// ---------------------------------------------------------------------------------------------
// Plug-in support
// ---------------------------------------------------------------------------------------------
char *DDS_StringPluginSupport_create_data() { return DDS_StringPluginSupport_create_data_ex(DDS_BOOLEAN_TRUE); }

char *DDS_StringPluginSupport_create_data_ex(DDS_Boolean) {
  char *s = newEmptyString(DDS_BUILTIN_TYPE_STRING_DEFAULT_MAX_SIZE);
  if (s == nullptr) {
    DDSLog_error(SUB, "DDS_StringPluginSupport_create_data_ex", &DDS_LOG_OUT_OF_RESOURCES_s, "sample");
  }
  return s;
}

char *DDS_StringPluginSupport_create_data_w_params(const DDS_TypeAllocationParams_t *params) {
  DDSLog_precondition(SUB, "DDS_StringPluginSupport_create_data_w_params", params == ((void *)0), return nullptr);
  return DDS_StringPluginSupport_create_data_ex(params->allocate_pointers);
}

char *DDS_StringPluginSupport_create_data_w_size(DDS_Long size) {
  return DDS_StringPluginSupport_create_data_w_size_ex(size, DDS_BOOLEAN_TRUE);
}

char *DDS_StringPluginSupport_create_data_w_size_ex(DDS_Long size, DDS_Boolean allocate_pointers) {
  static const char *const METHOD = "DDS_StringPluginSupport_create_data_w_size_ex";
  if (size < 0) {
    return nullptr;
  }
  char *s = newEmptyString(size);
  if (s == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "sample");
    return nullptr;
  }
  if (!DDS_String_initialize_w_size_ex(s, size, allocate_pointers)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_INITIALIZE_FAILURE_s, "sample");
    DDS_String_free(s);
    return nullptr;
  }
  return s;
}

int DDS_StringPluginSupport_create_dataI(void **out, void *config) {
  DDSLog_precondition(SUB, "DDS_StringPluginSupport_create_dataI", out == ((void *)0), return 0);
  *out = DDS_StringPluginSupport_create_data_exI(
      DDS_BOOLEAN_TRUE, static_cast<const PRESTypePluginDefaultEndpointBuiltinTypeConfigData *>(config));
  return *out != nullptr;
}

DDS_StringWrapper *DDS_StringPluginSupport_create_data_exI(
    DDS_Boolean allocate_pointers, const PRESTypePluginDefaultEndpointBuiltinTypeConfigData *config) {
  static const char *const METHOD = "DDS_StringPluginSupport_create_data_exI";
  DDS_StringWrapper *holder = nullptr;
  if (QEXOsapiHeap_allocateStructure(&holder, "DDS_StringWrapper") == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "sample");
    return nullptr;
  }
  new (holder) DDS_StringWrapper{nullptr};
  if (!DDS_String_initialize_exI(holder, allocate_pointers, DDS_BOOLEAN_TRUE, config)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_INITIALIZE_FAILURE_s, "sample");
    QEXOsapiHeap_freeStructure(holder);
    return nullptr;
  }
  return holder;
}

void DDS_StringPluginSupport_destroy_data(char *s) { DDS_StringPluginSupport_destroy_data_ex(s, DDS_BOOLEAN_TRUE); }

void DDS_StringPluginSupport_destroy_data_ex(char *s, DDS_Boolean delete_pointers) {
  if (s == nullptr) {
    return;
  }
  DDS_String_finalize_ex(s, delete_pointers);
  DDS_String_free(s);
}

void DDS_StringPluginSupport_destroy_data_w_params(char *s, const DDS_TypeDeallocationParams_t *params) {
  DDSLog_precondition(SUB, "DDS_StringPluginSupport_destroy_data_w_params", params == ((void *)0), return);
  DDS_StringPluginSupport_destroy_data_ex(s, params->delete_pointers);
}

void DDS_StringPluginSupport_destroy_dataI(void **holder, void *) {
  if (holder == nullptr) {
    return;
  }
  DDS_StringPluginSupport_destroy_data_exI(static_cast<DDS_StringWrapper *>(*holder), DDS_BOOLEAN_TRUE);
  *holder = nullptr;
}

void DDS_StringPluginSupport_destroy_data_exI(DDS_StringWrapper *holder, DDS_Boolean) {
  if (holder == nullptr) {
    return;
  }
  if (holder->value != nullptr) {
    DDS_String_free(holder->value);
    holder->value = nullptr;
  }
  holder->~DDS_StringWrapper();
  QEXOsapiHeap_freeStructure(holder);
}

DDS_Boolean DDS_StringPluginSupport_copy_data(char *dst, const char *src) {
  return copyString(dst, src, "DDS_StringPluginSupport_copy_data") ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

void DDS_StringPluginSupport_print_data(const char *s, const char *desc, DDS_UnsignedLong indent) {
  int level = static_cast<int>(indent);
  if (desc != nullptr) {
    QEXCdrType_printIndent(level);
    QEXLog_printf("%s:\n", desc);
  }
  QEXCdrType_printIndent(level + 1);
  if (s == nullptr) {
    QEXLog_printf("NULL\n");
  } else {
    QEXLog_printf("%s\n", s);
  }
}

// ---------------------------------------------------------------------------------------------
// Type plug-in
// ---------------------------------------------------------------------------------------------
int DDS_StringPlugin_copy(PRESTypePluginEndpointData endpoint_data, void *dst, const void *src) {
  static const char *const METHOD = "DDS_StringPlugin_copy";
  DDS_StringWrapper *to = static_cast<DDS_StringWrapper *>(dst);
  const DDS_StringWrapper *from = static_cast<const DDS_StringWrapper *>(src);
  if (to == nullptr || from == nullptr || from->value == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "sample");
    return 0;
  }
  int32_t allocSize = DDS_BuiltinType_getAllocSizeI(endpoint_data);
  size_t needed = std::strlen(from->value) + 1;
  if (allocSize == DDS_BUILTIN_TYPE_UNBOUNDED_SIZE) {
    if (to->value == from->value) {
      return 1;
    }
    if (to->value != nullptr) {
      DDS_String_free(to->value);
      to->value = nullptr;
    }
  } else if (needed > static_cast<size_t>(allocSize)) {
    // The destination holds allocSize bytes: a longer text is refused before anything is written.
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "sample");
    return 0;
  } else {
    needed = static_cast<size_t>(allocSize);
  }
  if (to->value == nullptr) {
    to->value = DDS_String_alloc(needed - 1);
    if (to->value == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_FAILURE_s, "string");
      return 0;
    }
  }
  return copyString(to->value, from->value, METHOD) ? 1 : 0;
}

int DDS_StringPlugin_serialize(PRESTypePluginEndpointData endpoint_data, const void *sample, QEXCdrStream *stream,
                               int serialize_encapsulation, QEXEncapsulationId encapsulation_id, int serialize_sample,
                               void *) {
  static const char *const METHOD = "DDS_StringPlugin_serialize";
  const DDS_StringWrapper *holder = static_cast<const DDS_StringWrapper *>(sample);
  int32_t allocSize = DDS_BuiltinType_getAllocSizeI(endpoint_data);
  if (serialize_sample) {
    if (holder == nullptr || holder->value == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "string cannot be NULL");
      return 0;
    }
    if (std::strlen(holder->value) >= static_cast<size_t>(allocSize)) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "string length cannot be greater or equal than alloc size");
      return 0;
    }
  }
  if (serialize_encapsulation && !DDS_BuiltinType_serializeEncapsulationI(stream, encapsulation_id, METHOD)) {
    return 0;
  }
  if (serialize_sample) {
    // A stream too short for the text fails without a message of its own.
    return QEXCdrStream_serializeString(stream, holder->value, static_cast<uint32_t>(allocSize)) ? 1 : 0;
  }
  return 1;
}

int DDS_StringPlugin_deserialize(PRESTypePluginEndpointData endpoint_data, void **sample, int *, QEXCdrStream *stream,
                                 int deserialize_encapsulation, int deserialize_sample, void *) {
  static const char *const METHOD = "DDS_StringPlugin_deserialize";
  if (deserialize_encapsulation && !DDS_BuiltinType_deserializeEncapsulationI(stream, METHOD)) {
    return 0;
  }
  if (!deserialize_sample) {
    return 1;
  }
  DDS_StringWrapper *holder = sample == nullptr ? nullptr : static_cast<DDS_StringWrapper *>(*sample);
  int32_t allocSize = DDS_BuiltinType_getAllocSizeI(endpoint_data);
  bool unbounded = allocSize == DDS_BUILTIN_TYPE_UNBOUNDED_SIZE;
  // Bounded: the text goes into the holder's buffer of allocSize bytes, which must exist.
  if (holder == nullptr || (!unbounded && holder->value == nullptr) || allocSize < 1 ||
      !QEXCdrStream_deserializeStringEx(stream, &holder->value, static_cast<uint32_t>(allocSize), unbounded ? 1 : 0)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_DESERIALIZATION_ERROR_s, "value");
    return 0;
  }
  return 1;
}

uint32_t DDS_StringPlugin_get_serialized_sample_max_size(PRESTypePluginEndpointData endpoint_data,
                                                         int include_encapsulation,
                                                         QEXEncapsulationId encapsulation_id,
                                                         uint32_t current_alignment) {
  return DDS_BuiltinType_getSingleValueMaxSizeI(endpoint_data, include_encapsulation, encapsulation_id,
                                                current_alignment, "DDS_StringPlugin_get_serialized_sample_max_size");
}

uint32_t DDS_StringPlugin_get_serialized_sample_min_size(PRESTypePluginEndpointData, int include_encapsulation,
                                                         QEXEncapsulationId encapsulation_id,
                                                         uint32_t current_alignment) {
  uint64_t a = 0;
  if (!DDS_BuiltinType_sizeStartI(&a, include_encapsulation, encapsulation_id, current_alignment,
                                  "DDS_StringPlugin_get_serialized_sample_min_size")) {
    return 1;
  }
  return DDS_BuiltinType_sizeResultI(DDS_BuiltinType_align(a, 4) + 4 + 1, current_alignment);
}

uint32_t DDS_StringPlugin_get_serialized_sample_size(PRESTypePluginEndpointData, int include_encapsulation,
                                                     QEXEncapsulationId encapsulation_id, uint32_t current_alignment,
                                                     const void *sample) {
  static const char *const METHOD = "DDS_StringPlugin_get_serialized_sample_size";
  uint64_t a = 0;
  if (!DDS_BuiltinType_sizeStartI(&a, include_encapsulation, encapsulation_id, current_alignment, METHOD)) {
    return 1;
  }
  const DDS_StringWrapper *holder = static_cast<const DDS_StringWrapper *>(sample);
  if (holder == nullptr || holder->value == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "value cannot be NULL");
    return 0;
  }
  return DDS_BuiltinType_sizeResultI(DDS_BuiltinType_align(a, 4) + 4 + std::strlen(holder->value) + 1,
                                     current_alignment);
}

PRESTypePluginKeyKind DDS_StringPlugin_get_key_kind() { return PRES_TYPEPLUGIN_NO_KEY; }

DDS_Boolean DDS_StringPlugin_serialize_to_cdr_buffer(char *buffer, DDS_UnsignedLong *length, const char *s) {
  DDS_StringWrapper holder{const_cast<char *>(s)};
  return DDS_BuiltinType_serializeToCdrBufferI(buffer, length, &holder, DDS_StringPlugin_serialize,
                                               DDS_StringPlugin_get_serialized_sample_size,
                                               DDS_StringPlugin_get_serialized_sample_max_size)
             ? DDS_BOOLEAN_TRUE
             : DDS_BOOLEAN_FALSE;
}

DDS_Boolean DDS_StringPlugin_deserialize_from_cdr_buffer(char **s, const char *buffer, DDS_UnsignedLong length) {
  if (s == nullptr || buffer == nullptr || length > static_cast<DDS_UnsignedLong>(INT32_MAX)) {
    return DDS_BOOLEAN_FALSE;
  }
  DDS_BuiltinTypeTemporaryEndpoint endpoint;
  DDS_BuiltinTypeTemporaryEndpoint_initialize(&endpoint, DDS_StringPlugin_get_serialized_sample_max_size);
  QEXCdrStream stream;
  QEXCdrStream_init(&stream);
  QEXCdrStream_set(&stream, const_cast<char *>(buffer), static_cast<int32_t>(length));
  DDS_StringWrapper holder{*s};
  void *sample = &holder;
  int ok = DDS_StringPlugin_deserialize(&endpoint.endpointData, &sample, nullptr, &stream, 1, 1, nullptr);
  // The read may have freed the caller's string and made another (or none): whatever the outcome,
  // the caller gets the holder's string back, never the freed one.
  *s = holder.value;
  return ok ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

// ---------------------------------------------------------------------------------------------
// Type support
// ---------------------------------------------------------------------------------------------
DDS_BUILTIN_TYPE_SUPPORT_DEFINE(DDS_String, char, DDS_STRING_TYPE_NAME, char **, DDS_BuiltinType_returnCode)
DDS_BUILTIN_TYPE_SUPPORT_DEFINE_SIZED(DDS_String, char)
