// The built-in Octets type: value functions, plug-in support, the type plug-in and the type
// support. One record (DDS_Octets) serves the application and the plug-in.
#include <cstring>
#include <new>

#include "api/builtin/builtin_common.h"
#include "cdr/type_print.h"
#include "korvane/dds_builtin_octets.h"
#include "korvane/dds_typecode_factory.h"
#include "platform/heap.h"
#include "types/type_code.h"

namespace {
// Creates, copies, prints and converts to and from CDR a sample made of a length and a heap array
// of octets that the sample owns. The create functions funnel through createSample and the destroy
// functions through destroySample, while both copy paths end in copyOctets. The plug-in functions
// read an allocation size from the endpoint: a bounded endpoint keeps one array of that size per
// sample, an unbounded one fits the array to the data. The record stores no capacity, so this
// agreement about array sizes is what keeps the block copies within bounds. A sample must be
// initialized before it is copied, deserialized into or finalized.
constexpr uint32_t SUB = DDS_BUILTIN_TYPE_SUBMODULE;

// The static type code, complete from the start: struct "DDS::Octets" { sequence<octet> value; }.
constinit QEXCdrTypeCode g_valueType = {
    ._kind = QEX_CDR_TK_SEQUENCE, ._isPointer = 0, ._defaultIndex = -1, ._name = nullptr,
    ._typeCode = &DDS_g_tc_octet, ._length = 0x7FFFFFFF, ._dimensionCount = 0, ._dimensions = nullptr,
    ._memberCount = 0, ._members = nullptr, ._typeModifier = 0, ._index = nullptr};
// The type code is a chain of static objects: g_typeCode points to this member array, whose one
// entry points to g_valueType, which points to the octet type code. The order of definition
// follows from that, as each address must be declared before it is used. The names are string
// literals behind a const_cast, so nothing may write through them.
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
    ._kind = QEX_CDR_TK_STRUCT, ._isPointer = 0, ._defaultIndex = -1, ._name = const_cast<char *>("DDS::Octets"),
    ._typeCode = nullptr, ._length = 0, ._dimensionCount = 0, ._dimensions = nullptr, ._memberCount = 1,
    ._members = g_members, ._typeModifier = 0, ._index = nullptr};

// A value array of count octets ("DDS_Octet"); a zero count still gets a block of its own.
DDS_Octet *newValueArray(int32_t count) {
  // Logs nothing itself: the callers test the returned pointer for null and report the failure
  // under their own method name. A negative count is treated like zero and asks for one octet.
  DDS_Octet *array = nullptr;
  QEXOsapiHeap_allocateArray(&array, count > 0 ? static_cast<size_t>(count) : 1, "DDS_Octet");
  return array;
}

// Clearing the pointer makes a second call harmless, and also the destructor that runs after a
// finalize. The length is not touched, so a caller that goes on using the sample has to set it.
void freeValue(DDS_Octets *o) {
  if (o->value != nullptr) {
    DDS_OctetBuffer_free(o->value);
    o->value = nullptr;
  }
}


// Copies into the array dst already has and never allocates. As no capacity is recorded, the
// caller must ensure that dst->value holds at least src->length octets. DDS_OctetsPlugin_copy
// arranges this before calling; DDS_Octets_copy leaves it to the application.
bool copyOctets(DDS_Octets *dst, const DDS_Octets *src, const char *method) {
  if (dst == nullptr || src == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_COPY_FAILURE_s, "sample");
    return false;
  }
  // An empty source succeeds even when either value is null, and dst keeps its array for later
  // use. A negative source length is stored as 0.
  if (src->length <= 0) {
    dst->length = src->length < 0 ? 0 : src->length;
    return true;
  }
  if (dst->value == nullptr || src->value == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_COPY_FAILURE_s, "sample");
    return false;
  }
  // Two records may point at the same array, in which case only the length needs setting. memmove
  // also permits arrays that partly overlap, which memcpy would not.
  if (dst->value != src->value) {
    std::memmove(dst->value, src->value, static_cast<size_t>(src->length));
  }
  dst->length = src->length;
  return true;
}

// Allocation and initialization of a heap sample (or key holder) with init; null after logging.
template <typename Init>
DDS_Octets *createSample(const char *typeName, const char *what, const char *method, Init init) {
  DDS_Octets *o = nullptr;
  if (QEXOsapiHeap_allocateStructure(&o, typeName) == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_OUT_OF_RESOURCES_s, what);
    return nullptr;
  }
  // The heap block is raw memory, so the constructor has to run before init. It sets value to
  // null, which matters when init fails before writing a field: with a size of -1,
  // DDS_Octets_initialize_w_size_ex returns at once, and the destructor below must still find a
  // null pointer.
  new (o) DDS_Octets();
  if (!init(o)) {
    DDSLog_error(SUB, method, &DDS_LOG_INITIALIZE_FAILURE_s, what);
    // The destructor releases an array that init may have attached; freeing the structure alone
    // would not. It has to run while the block still exists.
    o->~DDS_Octets();
    QEXOsapiHeap_freeStructure(o);
    return nullptr;
  }
  return o;
}

// Reverses createSample: the array goes first, then the destructor runs, then the block is freed.
// The destructor finds value already null and does not free it twice. The array is released
// whatever delete_pointers says, because DDS_Octets_finalize_ex ignores the flag. Use it only for
// records from createSample, not for samples on the stack or inside other objects.
void destroySample(DDS_Octets *o, DDS_Boolean delete_pointers) {
  if (o == nullptr) {
    return;
  }
  DDS_Octets_finalize_ex(o, delete_pointers);
  o->~DDS_Octets();
  QEXOsapiHeap_freeStructure(o);
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Value functions
// ---------------------------------------------------------------------------------------------
DDS_Boolean DDS_Octets_initialize(DDS_Octets *o) {
  return DDS_Octets_initialize_ex(o, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE);
}

// Yields an empty sample without an array, whatever the two flags say. The old pointer is
// overwritten and not freed, so a sample that already owns an array must be finalized first.
DDS_Boolean DDS_Octets_initialize_ex(DDS_Octets *o, DDS_Boolean, DDS_Boolean) {
  if (o == nullptr) {
    DDSLog_error(SUB, "DDS_Octets_initialize_ex", &DDS_LOG_INITIALIZE_FAILURE_s, "sample");
    return DDS_BOOLEAN_FALSE;
  }
  o->length = 0;
  o->value = nullptr;
  return DDS_BOOLEAN_TRUE;
}

DDS_Boolean DDS_Octets_initialize_w_params(DDS_Octets *o, const DDS_TypeAllocationParams_t *params) {
  DDSLog_precondition(SUB, "DDS_Octets_initialize_w_params", params == ((void *)0), return DDS_BOOLEAN_FALSE);
  return DDS_Octets_initialize_ex(o, params->allocate_pointers, params->allocate_memory);
}

DDS_Boolean DDS_Octets_initialize_w_size(DDS_Octets *o, DDS_Long size) {
  return DDS_Octets_initialize_w_size_ex(o, size, DDS_BOOLEAN_TRUE);
}

// The size is room for later data, not a length: a size of 16 gives a 16-octet array while length
// stays 0. A size of 0 leaves value null, unlike DDS_OctetBuffer_alloc, which returns a block for
// 0. As in DDS_Octets_initialize_ex, an array already held is not freed.
DDS_Boolean DDS_Octets_initialize_w_size_ex(DDS_Octets *o, DDS_Long size, DDS_Boolean) {
  static const char *const METHOD = "DDS_Octets_initialize_w_size_ex";
  DDSLog_precondition(SUB, METHOD, o == ((void *)0), return DDS_BOOLEAN_FALSE);
  if (size < 0) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "size must be greater or equal than 0");
    return DDS_BOOLEAN_FALSE;
  }
  // Both fields are set before the allocation, so a sample whose allocation fails is still empty
  // and can be finalized.
  o->length = 0;
  o->value = nullptr;
  if (size == 0) {
    return DDS_BOOLEAN_TRUE;
  }
  o->value = newValueArray(size);
  if (o->value == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "sample value");
    return DDS_BOOLEAN_FALSE;
  }
  return DDS_BOOLEAN_TRUE;
}

DDS_Boolean DDS_Octets_initializeI(DDS_Octets *o, const PRESTypePluginDefaultEndpointBuiltinTypeConfigData *config) {
  return DDS_Octets_initialize_exI(o, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE, config);
}

// Prepares a sample for an endpoint. With a bounded allocation size the full array is made now,
// and DDS_OctetsPlugin_copy and DDS_OctetsPlugin_deserialize later rely on that size when they
// reuse it.
DDS_Boolean DDS_Octets_initialize_exI(DDS_Octets *o, DDS_Boolean, DDS_Boolean,
                                      const PRESTypePluginDefaultEndpointBuiltinTypeConfigData *config) {
  static const char *const METHOD = "DDS_Octets_initialize_exI";
  DDSLog_precondition(SUB, METHOD, o == ((void *)0) || config == ((void *)0), return DDS_BOOLEAN_FALSE);
  o->length = 0;
  o->value = nullptr;
  // Without a usable bound there is no size to reserve, so value stays null and the array is made
  // when data is copied or deserialized into the sample.
  if (config->allocSize < 1 || config->allocSize == DDS_BUILTIN_TYPE_UNBOUNDED_SIZE) {
    return DDS_BOOLEAN_TRUE;
  }
  o->value = newValueArray(config->allocSize);
  if (o->value == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "sample value");
    return DDS_BOOLEAN_FALSE;
  }
  return DDS_BOOLEAN_TRUE;
}

void DDS_Octets_finalize(DDS_Octets *o) { DDS_Octets_finalize_ex(o, DDS_BOOLEAN_TRUE); }

// Frees the array but not the record itself. Null is accepted, and so is a repeated call, since
// value is null after the first.
void DDS_Octets_finalize_ex(DDS_Octets *o, DDS_Boolean) {
  if (o != nullptr) {
    freeValue(o);
  }
}

void DDS_Octets_finalize_w_params(DDS_Octets *o, const DDS_TypeDeallocationParams_t *params) {
  DDSLog_precondition(SUB, "DDS_Octets_finalize_w_params", params == ((void *)0), return);
  DDS_Octets_finalize_ex(o, params->delete_pointers);
}

DDS_Boolean DDS_Octets_copy(DDS_Octets *dst, const DDS_Octets *src) {
  return copyOctets(dst, src, "DDS_Octets_copy") ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

const DDS_TypeCode *DDS_Octets_get_typecode() { return &g_typeCode; }

DDS_Octets *DDS_Octets_new() { return DDS_OctetsTypeSupport_create_data_ex(DDS_BOOLEAN_TRUE); }

DDS_Octets *DDS_Octets_new_w_size(DDS_Long size) {
  return DDS_OctetsTypeSupport_create_data_w_size_ex(size, DDS_BOOLEAN_TRUE);
}

DDS_ReturnCode_t DDS_Octets_delete(DDS_Octets *o) { return DDS_OctetsTypeSupport_delete_data_ex(o, DDS_BOOLEAN_TRUE); }

// ---------------------------------------------------------------------------------------------
// Plug-in support
// ---------------------------------------------------------------------------------------------
DDS_Octets *DDS_OctetsPluginSupport_create_data() { return DDS_OctetsPluginSupport_create_data_ex(DDS_BOOLEAN_TRUE); }

DDS_Octets *DDS_OctetsPluginSupport_create_data_ex(DDS_Boolean allocate_pointers) {
  return createSample("DDS_Octets", "sample", "DDS_OctetsPluginSupport_create_data_ex", [&](DDS_Octets *o) {
    return DDS_Octets_initialize_ex(o, allocate_pointers, DDS_BOOLEAN_TRUE) != 0;
  });
}

DDS_Octets *DDS_OctetsPluginSupport_create_data_w_params(const DDS_TypeAllocationParams_t *params) {
  DDSLog_precondition(SUB, "DDS_OctetsPluginSupport_create_data_w_params", params == ((void *)0), return nullptr);
  return DDS_OctetsPluginSupport_create_data_ex(params->allocate_pointers);
}

DDS_Octets *DDS_OctetsPluginSupport_create_data_w_size(DDS_Long size) {
  return DDS_OctetsPluginSupport_create_data_w_size_ex(size, DDS_BOOLEAN_TRUE);
}

DDS_Octets *DDS_OctetsPluginSupport_create_data_w_size_ex(DDS_Long size, DDS_Boolean allocate_pointers) {
  return createSample("DDS_Octets", "sample", "DDS_OctetsPluginSupport_create_data_w_size_ex", [&](DDS_Octets *o) {
    return DDS_Octets_initialize_w_size_ex(o, size, allocate_pointers) != 0;
  });
}

// An adapter with untyped pointers: the new sample goes to *out and the result is 1 or 0. On
// failure *out is set to null, so it does not keep an earlier pointer. A null config is rejected
// in DDS_Octets_initialize_exI, and createSample then releases the record.
int DDS_OctetsPluginSupport_create_dataI(void **out, void *config) {
  DDSLog_precondition(SUB, "DDS_OctetsPluginSupport_create_dataI", out == ((void *)0), return 0);
  *out = DDS_OctetsPluginSupport_create_data_exI(
      DDS_BOOLEAN_TRUE, static_cast<const PRESTypePluginDefaultEndpointBuiltinTypeConfigData *>(config));
  return *out != nullptr;
}

DDS_Octets *DDS_OctetsPluginSupport_create_data_exI(DDS_Boolean allocate_pointers,
                                                    const PRESTypePluginDefaultEndpointBuiltinTypeConfigData *config) {
  return createSample("DDS_Octets", "sample", "DDS_OctetsPluginSupport_create_data_exI", [&](DDS_Octets *o) {
    return DDS_Octets_initialize_exI(o, allocate_pointers, DDS_BOOLEAN_TRUE, config) != 0;
  });
}

DDS_OctetsKeyHolder *DDS_OctetsPluginSupport_create_key() {
  return DDS_OctetsPluginSupport_create_key_ex(DDS_BOOLEAN_TRUE);
}

// The key holder is the same record type as the sample, which is why createSample and
// destroySample serve both.
DDS_OctetsKeyHolder *DDS_OctetsPluginSupport_create_key_ex(DDS_Boolean allocate_pointers) {
  return createSample("DDS_OctetsKeyHolder", "key", "DDS_OctetsPluginSupport_create_key_ex", [&](DDS_Octets *o) {
    return DDS_Octets_initialize_ex(o, allocate_pointers, DDS_BOOLEAN_TRUE) != 0;
  });
}

int DDS_OctetsPluginSupport_create_keyI(void **out, void *config) {
  DDSLog_precondition(SUB, "DDS_OctetsPluginSupport_create_keyI", out == ((void *)0), return 0);
  *out = DDS_OctetsPluginSupport_create_key_exI(
      DDS_BOOLEAN_TRUE, static_cast<const PRESTypePluginDefaultEndpointBuiltinTypeConfigData *>(config));
  return *out != nullptr;
}

DDS_OctetsKeyHolder *DDS_OctetsPluginSupport_create_key_exI(
    DDS_Boolean allocate_pointers, const PRESTypePluginDefaultEndpointBuiltinTypeConfigData *config) {
  return createSample("DDS_Octets", "key", "DDS_OctetsPluginSupport_create_key_exI", [&](DDS_Octets *o) {
    return DDS_Octets_initialize_exI(o, allocate_pointers, DDS_BOOLEAN_TRUE, config) != 0;
  });
}

void DDS_OctetsPluginSupport_destroy_data(DDS_Octets *o) { destroySample(o, DDS_BOOLEAN_TRUE); }
void DDS_OctetsPluginSupport_destroy_data_ex(DDS_Octets *o, DDS_Boolean delete_pointers) {
  destroySample(o, delete_pointers);
}
void DDS_OctetsPluginSupport_destroy_data_w_params(DDS_Octets *o, const DDS_TypeDeallocationParams_t *params) {
  DDSLog_precondition(SUB, "DDS_OctetsPluginSupport_destroy_data_w_params", params == ((void *)0), return);
  destroySample(o, params->delete_pointers);
}
// Takes the address of the caller's pointer and clears it after the release, so a second call
// passes null to destroySample, which ignores it.
void DDS_OctetsPluginSupport_destroy_dataI(void **o, void *) {
  if (o == nullptr) {
    return;
  }
  destroySample(static_cast<DDS_Octets *>(*o), DDS_BOOLEAN_TRUE);
  *o = nullptr;
}
void DDS_OctetsPluginSupport_destroy_data_exI(DDS_Octets *o, DDS_Boolean delete_pointers) {
  destroySample(o, delete_pointers);
}
void DDS_OctetsPluginSupport_destroy_key(DDS_OctetsKeyHolder *k) { destroySample(k, DDS_BOOLEAN_TRUE); }
void DDS_OctetsPluginSupport_destroy_key_ex(DDS_OctetsKeyHolder *k, DDS_Boolean delete_pointers) {
  destroySample(k, delete_pointers);
}
void DDS_OctetsPluginSupport_destroy_keyI(void **k, void *) {
  if (k == nullptr) {
    return;
  }
  destroySample(static_cast<DDS_Octets *>(*k), DDS_BOOLEAN_TRUE);
  *k = nullptr;
}
void DDS_OctetsPluginSupport_destroy_key_exI(DDS_OctetsKeyHolder *k, DDS_Boolean delete_pointers) {
  destroySample(k, delete_pointers);
}

DDS_Boolean DDS_OctetsPluginSupport_copy_data(DDS_Octets *dst, const DDS_Octets *src) {
  return copyOctets(dst, src, "DDS_OctetsPluginSupport_copy_data") ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

void DDS_OctetsPluginSupport_print_data(const DDS_Octets *o, const char *desc, DDS_UnsignedLong indent) {
  // Nested lines are indented one level deeper than the description, and they keep that depth when
  // desc is null and no heading is printed.
  int level = static_cast<int>(indent);
  if (desc != nullptr) {
    QEXCdrType_printIndent(level);
    QEXLog_printf("%s:\n", desc);
  }
  if (o == nullptr) {
    QEXCdrType_printIndent(level + 1);
    QEXLog_printf("NULL\n");
    return;
  }
  if (o->value != nullptr) {
    // The negative case is mapped to 0 before the cast; otherwise a length of -1 would become a
    // count of 4294967295.
    QEXCdrType_printArray(o->value, o->length > 0 ? static_cast<uint32_t>(o->length) : 0, 1, QEXCdrType_printOctet,
                          "value", level + 1);
  } else {
    QEXCdrType_printString("NULL", "value", level + 1);
  }
}

// ---------------------------------------------------------------------------------------------
// Type plug-in
// ---------------------------------------------------------------------------------------------
int DDS_OctetsPlugin_copy(PRESTypePluginEndpointData endpoint_data, void *dst, const void *src) {
  static const char *const METHOD = "DDS_OctetsPlugin_copy";
  DDS_Octets *to = static_cast<DDS_Octets *>(dst);
  const DDS_Octets *from = static_cast<const DDS_Octets *>(src);
  if (to == nullptr || from == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "sample");
    return 0;
  }
  // This test has to come before the unbounded branch, which frees the destination array: with a
  // single record for both, that would destroy the source data.
  if (to == from) {
    return 1;
  }
  int32_t allocSize = DDS_BuiltinType_getAllocSizeI(endpoint_data);
  if (allocSize == DDS_BUILTIN_TYPE_UNBOUNDED_SIZE) {
    freeValue(to);
    // An empty source leaves value null, and copyOctets then just sets the length to 0. For a
    // source of 5 octets the new array has exactly 5.
    if (from->length >= 1) {
      to->value = newValueArray(from->length);
      if (to->value == nullptr) {
        DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "sample value");
        return 0;
      }
    }
    return copyOctets(to, from, METHOD) ? 1 : 0;
  }
  // The destination holds allocSize octets: a longer source is refused before anything is written.
  if (from->length > allocSize) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "sample");
    return 0;
  }
  // The array gets the allocation size and not the source length. With a size of 64 and a first
  // source of 10 octets it has room for 64, so a later source of 50 fits without a new allocation.
  if (to->value == nullptr) {
    to->value = newValueArray(allocSize);
    if (to->value == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "sample value");
      return 0;
    }
  }
  return copyOctets(to, from, METHOD) ? 1 : 0;
}

// Writes an optional encapsulation, then padding to a 4-byte boundary, a 4-byte length and the
// octets. Five octets therefore take 4 + 5 = 9 bytes after the padding, with no padding at the
// end. The sample is checked before the first write, so a refused sample leaves the stream as it
// was.
int DDS_OctetsPlugin_serialize(PRESTypePluginEndpointData endpoint_data, const void *sample, QEXCdrStream *stream,
                               int serialize_encapsulation, QEXEncapsulationId encapsulation_id, int serialize_sample,
                               void *) {
  static const char *const METHOD = "DDS_OctetsPlugin_serialize";
  const DDS_Octets *o = static_cast<const DDS_Octets *>(sample);
  if (serialize_sample) {
    if (o == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "value can be NULL only when length is zero");
      return 0;
    }
    if (o->length < 0) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "length cannot be smaller than zero");
      return 0;
    }
    // An empty sample may have a null value, as a freshly initialized one does.
    if (o->value == nullptr && o->length != 0) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "value can be NULL only when length is zero");
      return 0;
    }
    if (o->length > DDS_BuiltinType_getAllocSizeI(endpoint_data)) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "value length cannot be greater than alloc size");
      return 0;
    }
  }
  if (serialize_encapsulation && !DDS_BuiltinType_serializeEncapsulationI(stream, encapsulation_id, METHOD)) {
    return 0;
  }
  if (!serialize_sample) {
    return 1;
  }
  // The length word and one block copy; a stream that is too short fails without a message.
  if (!QEXCdrStream_align(stream, 4) || !QEXCdrStream_checkSize(stream, 4)) {
    return 0;
  }
  uint32_t length = static_cast<uint32_t>(o->length);
  QEXCdrStream_serialize4ByteFast(stream, &length);
  if (length > 0) {
    // The cast back to int32_t cannot overflow, because length came from a non-negative DDS_Long.
    // Should the octets not fit, the function fails with the length word already written, so the
    // stream content must be discarded.
    if (!QEXCdrStream_checkSize(stream, static_cast<int32_t>(length))) {
      return 0;
    }
    std::memcpy(QEXCdrStream_getCurrentPosition(stream), o->value, length);
    // memcpy does not move the stream position, so it is advanced here by the same count.
    QEXCdrStream_skipNByteFast(stream, length);
  }
  return 1;
}

// Reads what DDS_OctetsPlugin_serialize writes, into a record the caller supplies through *sample.
// That record must be initialized: its value is either null or a heap array it owns, since the
// array may be reused or freed here.
int DDS_OctetsPlugin_deserialize(PRESTypePluginEndpointData endpoint_data, void **sample, int *, QEXCdrStream *stream,
                                 int deserialize_encapsulation, int deserialize_sample, void *) {
  static const char *const METHOD = "DDS_OctetsPlugin_deserialize";
  if (deserialize_encapsulation && !DDS_BuiltinType_deserializeEncapsulationI(stream, METHOD)) {
    return 0;
  }
  if (!deserialize_sample) {
    return 1;
  }
  DDS_Octets *o = sample == nullptr ? nullptr : static_cast<DDS_Octets *>(*sample);
  if (o == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_DESERIALIZATION_ERROR_s, "value");
    return 0;
  }
  // The wire length is checked in a local before the sample or its array changes.
  uint32_t wire = 0;
  if (!QEXCdrStream_align(stream, 4) || !QEXCdrStream_checkSize(stream, 4)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_DESERIALIZATION_ERROR_s, "length");
    return 0;
  }
  QEXCdrStream_deserialize4ByteFast(stream, &wire);
  int32_t allocSize = DDS_BuiltinType_getAllocSizeI(endpoint_data);
  // This must precede the signed cast. A wire value of 0xFFFFFFFF would typically become -1, pass
  // both of the following upper-limit tests and reach memcpy as an enormous size.
  if (wire > static_cast<uint32_t>(INT32_MAX)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_DESERIALIZATION_ERROR_s, "length");
    return 0;
  }
  int32_t length = static_cast<int32_t>(wire);
  if (length > allocSize) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "value length is greater than alloc size");
    return 0;
  }
  // The received count is compared with the octets actually left before anything is allocated. A
  // message that announces 1000 octets but carries 20 fails here and costs no memory.
  if (length > QEXCdrStream_getRemainder(stream)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_DESERIALIZATION_ERROR_s, "value");
    return 0;
  }
  // The array is kept for the next sample; only the length says that there is no data.
  if (length == 0) {
    o->length = 0;
    return 1;
  }
  bool unbounded = allocSize == DDS_BUILTIN_TYPE_UNBOUNDED_SIZE;
  // A bounded array is reused for any accepted length, as it has the full allocation size. An
  // unbounded one is reused only if the length repeats: 50 octets after 50 keep the array, 50
  // after 10 replace it.
  if (o->value == nullptr || (unbounded && length != o->length)) {
    freeValue(o);
    // Unbounded: an array of exactly the received length; bounded: one of the allocation size.
    o->value = newValueArray(unbounded ? length : allocSize);
    if (o->value == nullptr) {
      // The former array is already gone, so the former length must not remain beside a null
      // value.
      o->length = 0;
      DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "sample value");
      return 0;
    }
  }
  std::memcpy(o->value, QEXCdrStream_getCurrentPosition(stream), static_cast<size_t>(length));
  QEXCdrStream_skipNByteFast(stream, static_cast<uint32_t>(length));
  // The length is set once the octets are in place; the earlier refusals leave the previous length
  // and array intact.
  o->length = length;
  return 1;
}

uint32_t DDS_OctetsPlugin_get_serialized_sample_max_size(PRESTypePluginEndpointData endpoint_data,
                                                         int include_encapsulation,
                                                         QEXEncapsulationId encapsulation_id,
                                                         uint32_t current_alignment) {
  return DDS_BuiltinType_getSingleValueMaxSizeI(endpoint_data, include_encapsulation, encapsulation_id,
                                                current_alignment, "DDS_OctetsPlugin_get_serialized_sample_max_size");
}

// The smallest sample is an empty one, so the size counts the alignment and the 4-byte length word
// alone.
uint32_t DDS_OctetsPlugin_get_serialized_sample_min_size(PRESTypePluginEndpointData, int include_encapsulation,
                                                         QEXEncapsulationId encapsulation_id,
                                                         uint32_t current_alignment) {
  uint64_t a = 0;
  if (!DDS_BuiltinType_sizeStartI(&a, include_encapsulation, encapsulation_id, current_alignment,
                                  "DDS_OctetsPlugin_get_serialized_sample_min_size")) {
    // Returned when the size calculation cannot be started; it is not the size of a sample, whose
    // length word alone takes 4 bytes.
    return 1;
  }
  return DDS_BuiltinType_sizeResultI(DDS_BuiltinType_align(a, 4) + 4, current_alignment);
}

// Must agree with the layout in DDS_OctetsPlugin_serialize, so a change to one needs the same
// change in the other.
uint32_t DDS_OctetsPlugin_get_serialized_sample_size(PRESTypePluginEndpointData, int include_encapsulation,
                                                     QEXEncapsulationId encapsulation_id, uint32_t current_alignment,
                                                     const void *sample) {
  uint64_t a = 0;
  if (!DDS_BuiltinType_sizeStartI(&a, include_encapsulation, encapsulation_id, current_alignment,
                                  "DDS_OctetsPlugin_get_serialized_sample_size")) {
    return 1;
  }
  const DDS_Octets *o = static_cast<const DDS_Octets *>(sample);
  // The length word counts even for a null or empty sample. With 5 octets the body is 4 + 5 = 9.
  // The sum is kept in 64 bits, so the largest length, 2147483647, cannot wrap it.
  uint64_t body = 4;
  if (o != nullptr && o->length >= 1 && o->value != nullptr) {
    body += static_cast<uint64_t>(o->length);
  }
  return DDS_BuiltinType_sizeResultI(DDS_BuiltinType_align(a, 4) + body, current_alignment);
}

// The type has no key, although key holders can be created for it.
PRESTypePluginKeyKind DDS_OctetsPlugin_get_key_kind() { return PRES_TYPEPLUGIN_NO_KEY; }

DDS_Boolean DDS_OctetsPlugin_serialize_to_cdr_buffer(char *buffer, DDS_UnsignedLong *length, const DDS_Octets *o) {
  return DDS_BuiltinType_serializeToCdrBufferI(buffer, length, o, DDS_OctetsPlugin_serialize,
                                               DDS_OctetsPlugin_get_serialized_sample_size,
                                               DDS_OctetsPlugin_get_serialized_sample_max_size)
             ? DDS_BOOLEAN_TRUE
             : DDS_BOOLEAN_FALSE;
}

// Wraps the buffer in a stream and runs the ordinary deserializer with both parts requested, so
// the buffer must begin with the encapsulation. The sample must be initialized already, for the
// reasons given at DDS_OctetsPlugin_deserialize.
DDS_Boolean DDS_OctetsPlugin_deserialize_from_cdr_buffer(DDS_Octets *o, const char *buffer,
                                                         DDS_UnsignedLong length) {
  // The upper limit exists because the stream is given its length as an int32_t, and a larger
  // value would not survive the cast.
  if (o == nullptr || buffer == nullptr || length > static_cast<DDS_UnsignedLong>(INT32_MAX)) {
    return DDS_BOOLEAN_FALSE;
  }
  DDS_BuiltinTypeTemporaryEndpoint endpoint;
  // The deserializer asks its endpoint for the allocation size, and here no real endpoint is at
  // hand, so a temporary one on the stack stands in for the call.
  DDS_BuiltinTypeTemporaryEndpoint_initialize(&endpoint, DDS_OctetsPlugin_get_serialized_sample_max_size);
  QEXCdrStream stream;
  QEXCdrStream_init(&stream);
  QEXCdrStream_set(&stream, const_cast<char *>(buffer), static_cast<int32_t>(length));
  void *sample = o;
  return DDS_OctetsPlugin_deserialize(&endpoint.endpointData, &sample, nullptr, &stream, 1, 1, nullptr)
             ? DDS_BOOLEAN_TRUE
             : DDS_BOOLEAN_FALSE;
}

// ---------------------------------------------------------------------------------------------
// Type support
// ---------------------------------------------------------------------------------------------
DDS_BUILTIN_TYPE_SUPPORT_DEFINE(DDS_Octets, DDS_Octets, DDS_OCTETS_TYPE_NAME, DDS_Octets *, DDS_BuiltinType_returnOk)
DDS_BUILTIN_TYPE_SUPPORT_DEFINE_SIZED(DDS_Octets, DDS_Octets)
