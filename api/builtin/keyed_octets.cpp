// DDS::KeyedOctets: the sample's construction and destruction, its value functions, the static
// type code, the plug-in support (samples and key holders) and the type support.
#include "api/builtin/keyed_octets.h"

#include <cstring>
#include <new>

#include "api/base/api_log.h"
#include "api/builtin/builtin_common.h"
#include "api/builtin/keyed_common.h"
#include "cdr/type_print.h"
#include "korvane/dds_string.h"
#include "korvane/dds_typecode_factory.h"
#include "platform/heap.h"
#include "types/type_code.h"

// Implements a built-in sample type made of a string key and a counted octet buffer: setting
// samples up, releasing them, copying, printing and describing them. A sample starts in one of
// three initializers, which differ in whether the key and value buffers are allocated at once and
// where the sizes come from. Copying only fills buffers that are already there, so a destination
// needs its key buffer, and a value buffer for non-empty data, beforehand. Finalization and the
// destructor release the same two buffers through the same helpers. The type code is one static
// object handed out by pointer, and shared macros generate the remaining value functions and the
// type support.
const char *const DDS_KEYEDOCTETS_TYPE_NAME = "DDS::KeyedOctets";

namespace {

constexpr uint32_t SUB = DDS_BUILTIN_TYPE_SUBMODULE;
constexpr int32_t UNBOUNDED = DDS_BUILTIN_TYPE_UNBOUNDED_SIZE;

// The static type code, complete from the start (no first-call linking): struct
// "DDS::KeyedOctets" { string key (key member 0); sequence<octet> value (member 1) }, both
// unbounded.
constinit QEXCdrTypeCode g_keyType = {QEX_CDR_TK_STRING, 0, -1, nullptr, nullptr, 0x7FFFFFFF,
                                      0, nullptr, 0, nullptr, 0, nullptr};
// The element type is referenced by address, so this object depends on DDS_g_tc_octet having
// static storage.
constinit QEXCdrTypeCode g_valueType = {QEX_CDR_TK_SEQUENCE, 0, -1, nullptr, &DDS_g_tc_octet, 0x7FFFFFFF,
                                        0, nullptr, 0, nullptr, 0, nullptr};
// The names are string literals with const cast away to fit non-const fields, so nothing may write
// through them. Array order must agree with the member numbers, 0 for key and 1 for value.
constinit QEXCdrTypeCodeMember g_members[2] = {
    {const_cast<char *>("key"), 0, 0, QEX_CDR_NOT_BITFIELD, &g_keyType, 0, 0, 0, nullptr,
     QEX_CDR_TYPE_CODE_KEY_MEMBER, 0, 1, nullptr},
    {const_cast<char *>("value"), 1, 0, QEX_CDR_NOT_BITFIELD, &g_valueType, 0, 0, 0, nullptr,
     QEX_CDR_TYPE_CODE_NONKEY_REQUIRED_MEMBER, 0, 1, nullptr},
};
// The 2 is the number of entries in g_members and has to change together with that array.
constinit QEXCdrTypeCode g_typeCode = {QEX_CDR_TK_STRUCT, 0, -1, const_cast<char *>("DDS::KeyedOctets"), nullptr, 0,
                                       0, nullptr, 2, g_members, 0, nullptr};

}  // namespace

DDS_KeyedOctets::~DDS_KeyedOctets() {
  DDS_BuiltinType_freeStringI(key);
  DDS_BuiltinType_freeOctetsI(value);
}

// ---------------------------------------------------------------------------------------------
// Value functions
// ---------------------------------------------------------------------------------------------
DDS_Boolean DDS_KeyedOctets_initialize_ex(DDS_KeyedOctets *self, DDS_Boolean, DDS_Boolean) {
  if (self == nullptr) {
    DDSLog_error(SUB, "DDS_KeyedOctets_initialize_ex", &DDS_LOG_INITIALIZE_FAILURE_s, "sample");
    return DDS_BOOLEAN_FALSE;
  }
  // The old pointers are overwritten, not released, so a sample that already owns buffers must be
  // finalized first. With a null key the sample cannot yet serve as source or destination of
  // DDS_KeyedOctets_copy.
  self->key = nullptr;
  self->length = 0;
  self->value = nullptr;
  return DDS_BOOLEAN_TRUE;
}

// Allocates buffers of the requested sizes. The sizes are not stored in the sample, so the caller
// has to remember how much each buffer can hold.
DDS_Boolean DDS_KeyedOctets_initialize_w_size_ex(DDS_KeyedOctets *self, DDS_Long key_size, DDS_Long size,
                                                 DDS_Boolean) {
  static const char *const METHOD = "DDS_KeyedOctets_initialize_w_size_ex";
  if (self == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_INITIALIZE_FAILURE_s, "sample");
    return DDS_BOOLEAN_FALSE;
  }
  // Both size checks run before the sample is touched, so a rejected argument leaves it unchanged.
  // A key buffer is mandatory here, while a value size of 0 is allowed.
  if (key_size < 1) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "key_size must be greater than 0");
    return DDS_BOOLEAN_FALSE;
  }
  if (size < 0) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "size must be greater or equal than 0");
    return DDS_BOOLEAN_FALSE;
  }
  self->key = DDS_BuiltinType_allocStringI(key_size);
  if (self->key == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "sample key");
    return DDS_BOOLEAN_FALSE;
  }
  // The length counts octets in use, not capacity: with size 64 the sample gets a 64-octet buffer
  // and still has length 0.
  self->length = 0;
  self->value = nullptr;
  if (size == 0) {
    return DDS_BOOLEAN_TRUE;
  }
  self->value = DDS_BuiltinType_allocOctetsI(size);
  if (self->value == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "sample value");
    // Initialization is all or nothing for the buffers: the key allocated above is given back,
    // since the caller is told that it failed.
    DDS_BuiltinType_freeStringI(self->key);
    return DDS_BOOLEAN_FALSE;
  }
  return DDS_BOOLEAN_TRUE;
}

DDS_Boolean DDS_KeyedOctets_initialize_exI(DDS_KeyedOctets *self, DDS_Boolean, DDS_Boolean,
                                           const PRESTypePluginDefaultEndpointBuiltinTypeConfigData *config) {
  static const char *const METHOD = "DDS_KeyedOctets_initialize_exI";
  // Both arguments are required; the sizes come from the endpoint configuration instead of from
  // parameters.
  DDSLog_precondition(SUB, METHOD, self == nullptr || config == nullptr, return DDS_BOOLEAN_FALSE);
  // The length is left as it is (0 in a new structure).
  self->key = nullptr;
  // Both pointers are cleared before the first allocation, so a failure on the key leaves no stale
  // value pointer behind.
  self->value = nullptr;
  // An unbounded key has no size to reserve, so the pointer stays null. Otherwise at least 1 is
  // requested: a configured 0 becomes 1, and 20 stays 20.
  if (config->allocKeySize != UNBOUNDED) {
    self->key = DDS_BuiltinType_allocStringI(config->allocKeySize < 1 ? 1 : config->allocKeySize);
    if (self->key == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "sample key");
      return DDS_BOOLEAN_FALSE;
    }
  }
  // Same rule as for the key. Unlike DDS_KeyedOctets_initialize_w_size_ex, a size of 0 still
  // yields a buffer here, because it is raised to 1.
  if (config->allocSize != UNBOUNDED) {
    self->value = DDS_BuiltinType_allocOctetsI(config->allocSize < 1 ? 1 : config->allocSize);
    if (self->value == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "sample value");
      DDS_BuiltinType_freeStringI(self->key);
      return DDS_BOOLEAN_FALSE;
    }
  }
  return DDS_BOOLEAN_TRUE;
}

// Releases only the two buffers; the structure itself remains the caller's. A null sample is
// accepted and ignored.
void DDS_KeyedOctets_finalize_ex(DDS_KeyedOctets *self, DDS_Boolean) {
  if (self == nullptr) {
    return;
  }
  // The length is left as it was.
  DDS_BuiltinType_freeStringI(self->key);
  DDS_BuiltinType_freeOctetsI(self->value);
}

// Deep copy into the destination's existing buffers, with nothing allocated. The caller must
// provide room for the source key with its terminator and for the source's length in octets, as
// capacities are not known here.
DDS_Boolean DDS_KeyedOctets_copy(DDS_KeyedOctets *dst, const DDS_KeyedOctets *src) {
  static const char *const METHOD = "DDS_KeyedOctets_copy";
  if (dst == nullptr || src == nullptr || dst->key == nullptr || src->key == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "sample");
    return DDS_BOOLEAN_FALSE;
  }
  // This comes after the null checks, so copying a sample without a key onto itself still fails.
  if (dst == src) {
    return DDS_BOOLEAN_TRUE;
  }
  // Value buffers matter only when there are octets to move; an empty source may have a null
  // value. Testing this before the first write keeps the destination unchanged on failure.
  if (src->length > 0 && (dst->value == nullptr || src->value == nullptr)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "sample");
    return DDS_BOOLEAN_FALSE;
  }
  // The extra 1 carries the terminator: the key "ab" moves 3 bytes.
  memmove(dst->key, src->key, strlen(src->key) + 1);
  dst->length = src->length;
  // For an empty source the destination keeps its value buffer and old octets; only the length of
  // 0 marks them as unused.
  if (src->length > 0) {
    memmove(dst->value, src->value, static_cast<size_t>(src->length));
  }
  return DDS_BOOLEAN_TRUE;
}

// Returns the same static object on each call, so callers must not free it.
const DDS_TypeCode *DDS_KeyedOctets_get_typecode() { return &g_typeCode; }

// ---------------------------------------------------------------------------------------------
// Plug-in support
// ---------------------------------------------------------------------------------------------
void DDS_KeyedOctetsPluginSupport_print_data(const DDS_KeyedOctets *sample, const char *description, int indent) {
  // The heading is optional, but the fields are indented one level deeper than indent either way.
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
    // A negative length is printed as 0 elements; cast directly, -1 would turn into 4294967295 and
    // the printer would run far beyond the buffer.
    QEXCdrType_printArray(sample->value, sample->length < 0 ? 0 : static_cast<uint32_t>(sample->length), 1,
                          &QEXCdrType_printOctet, "value", indent + 1);
  } else {
    QEXCdrType_printString("NULL", "value", indent + 1);
  }
}

// ---------------------------------------------------------------------------------------------
// Value functions and plug-in support shared with the other keyed type
// ---------------------------------------------------------------------------------------------
DDS_KEYED_TYPE_VALUE_FUNCTIONS_DEFINE(DDS_KeyedOctets)

// ---------------------------------------------------------------------------------------------
// Type support
// ---------------------------------------------------------------------------------------------
DDS_BUILTIN_TYPE_SUPPORT_DEFINE(DDS_KeyedOctets, DDS_KeyedOctets, DDS_KEYEDOCTETS_TYPE_NAME, DDS_KeyedOctets *,
                                DDS_BuiltinType_returnOk)
DDS_BUILTIN_TYPE_SUPPORT_DEFINE_KEYED_SIZED(DDS_KeyedOctets, DDS_KeyedOctets)
