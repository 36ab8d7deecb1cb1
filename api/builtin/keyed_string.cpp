// DDS::KeyedString: the sample's construction and destruction, its value functions, the static type
// code, the plug-in support (samples and key holders) and the type support.
#include "api/builtin/keyed_string.h"

#include <cstring>
#include <new>

#include "api/base/api_log.h"
#include "api/builtin/builtin_common.h"
#include "api/builtin/keyed_common.h"
#include "cdr/type_print.h"
#include "korvane/dds_string.h"
#include "platform/heap.h"
#include "types/type_code.h"

// Manages the two heap strings of a sample, key and value, from allocation through copy to
// release, and describes the type with a type code that is complete at compile time. The
// initializers differ in what they leave in the two pointers: nulls, strings of given sizes, or
// strings of an endpoint's allocation sizes with null for an unbounded one. The copy fills strings
// that exist already and allocates nothing, so its destination has to be prepared beforehand, as
// the plug-in's copy does. The macros at the end supply the remaining value functions, the plug-in
// support and the type support.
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
// The 2 is the number of entries in g_members and has to change with that array.
constinit QEXCdrTypeCode g_typeCode = {QEX_CDR_TK_STRUCT, 0, -1, const_cast<char *>("DDS::KeyedString"), nullptr, 0,
                                       0, nullptr, 2, g_members, 0, nullptr};

}  // namespace

// Both pointers are handed to freeStringI, so they must hold what it can release: strings from the
// matching allocator, not literals or strings owned elsewhere.
DDS_KeyedString::~DDS_KeyedString() {
  DDS_BuiltinType_freeStringI(key);
  DDS_BuiltinType_freeStringI(value);
}

// ---------------------------------------------------------------------------------------------
// Value functions
// ---------------------------------------------------------------------------------------------
DDS_Boolean DDS_KeyedString_initialize_ex(DDS_KeyedString *self, DDS_Boolean, DDS_Boolean) {
  if (self == nullptr) {
    DDSLog_error(SUB, "DDS_KeyedString_initialize_ex", &DDS_LOG_INITIALIZE_FAILURE_s, "sample");
    return DDS_BOOLEAN_FALSE;
  }
  // Both allocation flags are ignored, and the strings are left null whatever the flags say. Old
  // pointers are overwritten without being freed, so a sample that still holds strings has to be
  // finalized first.
  self->key = nullptr;
  self->value = nullptr;
  return DDS_BOOLEAN_TRUE;
}

DDS_Boolean DDS_KeyedString_initialize_w_size_ex(DDS_KeyedString *self, DDS_Long key_size, DDS_Long size,
                                                 DDS_Boolean) {
  static const char *const METHOD = "DDS_KeyedString_initialize_w_size_ex";
  if (self == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_INITIALIZE_FAILURE_s, "sample");
    return DDS_BOOLEAN_FALSE;
  }
  // Nothing has been written to the sample at this point, so a refused size leaves its pointers as
  // they were.
  if (key_size < 1 || size < 1) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "key_size and size must be greater than 0");
    return DDS_BOOLEAN_FALSE;
  }
  self->key = DDS_BuiltinType_allocStringI(key_size);
  if (self->key == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "sample key");
    return DDS_BOOLEAN_FALSE;
  }
  self->value = DDS_BuiltinType_allocStringI(size);
  if (self->value == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "sample value");
    // The key was allocated by this same call, so it is given back; otherwise a failure on the
    // value would leak it.
    DDS_BuiltinType_freeStringI(self->key);
    return DDS_BOOLEAN_FALSE;
  }
  return DDS_BOOLEAN_TRUE;
}

DDS_Boolean DDS_KeyedString_initialize_exI(DDS_KeyedString *self, DDS_Boolean, DDS_Boolean,
                                           const PRESTypePluginDefaultEndpointBuiltinTypeConfigData *config) {
  static const char *const METHOD = "DDS_KeyedString_initialize_exI";
  DDSLog_precondition(SUB, METHOD, self == nullptr || config == nullptr, return DDS_BOOLEAN_FALSE);
  // Both pointers are cleared first, because an unbounded member skips its allocation below and
  // must then be null.
  self->key = nullptr;
  self->value = nullptr;
  if (config->allocKeySize != UNBOUNDED) {
    // A size below 1 is raised to 1, so a bounded string is non-null after success. An
    // allocKeySize of 0 therefore works here, while initialize_w_size_ex refuses 0.
    self->key = DDS_BuiltinType_allocStringI(config->allocKeySize < 1 ? 1 : config->allocKeySize);
    if (self->key == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "sample key");
      return DDS_BOOLEAN_FALSE;
    }
  }
  if (config->allocSize != UNBOUNDED) {
    self->value = DDS_BuiltinType_allocStringI(config->allocSize < 1 ? 1 : config->allocSize);
    if (self->value == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "sample value");
      DDS_BuiltinType_freeStringI(self->key);
      return DDS_BOOLEAN_FALSE;
    }
  }
  return DDS_BOOLEAN_TRUE;
}

// Releases the strings but not the sample itself, which stays with the caller.
void DDS_KeyedString_finalize_ex(DDS_KeyedString *self, DDS_Boolean) {
  if (self == nullptr) {
    return;
  }
  DDS_BuiltinType_freeStringI(self->key);
  DDS_BuiltinType_freeStringI(self->value);
}

// All four strings must exist: a destination fresh from initialize_ex, with null strings, is
// refused and not allocated. No sizes are passed in, so the caller has to make sure that each
// destination string can hold its source and the terminator.
DDS_Boolean DDS_KeyedString_copy(DDS_KeyedString *dst, const DDS_KeyedString *src) {
  if (dst == nullptr || src == nullptr || dst->key == nullptr || dst->value == nullptr || src->key == nullptr ||
      src->value == nullptr) {
    DDSLog_error(SUB, "DDS_KeyedString_copy", &DDS_LOG_COPY_FAILURE_s, "sample");
    return DDS_BOOLEAN_FALSE;
  }
  if (dst != src) {
    // The + 1 takes the terminator along, and memmove tolerates strings that overlap. Copying a
    // sample onto itself is skipped and counts as success.
    memmove(dst->key, src->key, strlen(src->key) + 1);
    memmove(dst->value, src->value, strlen(src->value) + 1);
  }
  return DDS_BOOLEAN_TRUE;
}

// The record has static storage, so the caller must not free it.
const DDS_TypeCode *DDS_KeyedString_get_typecode() { return &g_typeCode; }

// ---------------------------------------------------------------------------------------------
// Plug-in support
// ---------------------------------------------------------------------------------------------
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
  // A null string is printed through the text NULL, so the output does not tell it from a string
  // that really contains those four letters.
  const char *key = sample->key != nullptr ? sample->key : "NULL";
  const char *value = sample->value != nullptr ? sample->value : "NULL";
  QEXCdrType_printString(key, "key", indent + 1);
  QEXCdrType_printString(value, "value", indent + 1);
}

// ---------------------------------------------------------------------------------------------
// Value functions and plug-in support shared with the other keyed type
// ---------------------------------------------------------------------------------------------
DDS_KEYED_TYPE_VALUE_FUNCTIONS_DEFINE(DDS_KeyedString)

// ---------------------------------------------------------------------------------------------
// Type support
// ---------------------------------------------------------------------------------------------
DDS_BUILTIN_TYPE_SUPPORT_DEFINE(DDS_KeyedString, DDS_KeyedString, DDS_KEYEDSTRING_TYPE_NAME, DDS_KeyedString *,
                                DDS_BuiltinType_returnOk)
DDS_BUILTIN_TYPE_SUPPORT_DEFINE_KEYED_SIZED(DDS_KeyedString, DDS_KeyedString)
