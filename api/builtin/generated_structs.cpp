// The generated support of the five fixed-size structures: their member codecs and their static
// type codes. The type codes are constant-initialized with every link in place (member and element
// types are the addresses of other static records), so they are complete before any code runs and
// get_typecode only returns an address: first calls on several threads at once race on nothing.
#include <cstdint>

#include "api/builtin/generated_struct_codec.h"
#include "korvane/dds_typecode_factory.h"
#include "types/type_code.h"

namespace {

using dds_generated_struct::alignUp;
using dds_generated_struct::get4;
using dds_generated_struct::get8;
using dds_generated_struct::padFromBase;
using dds_generated_struct::put4;
using dds_generated_struct::put8;
using dds_generated_struct::skipAligned;

// ---------------------------------------------------------------------------------------------
// Static type codes
// ---------------------------------------------------------------------------------------------
// The interface's shared primitive records that the members refer to.
constexpr DDS_TypeCode *kLongTc = &DDS_g_tc_long;
constexpr DDS_TypeCode *kULongTc = &DDS_g_tc_ulong;
constexpr DDS_TypeCode *kLongLongTc = &DDS_g_tc_longlong;
constexpr DDS_TypeCode *kOctetTc = &DDS_g_tc_octet;

// Names are never written through; the records want them writable.
char g_builtinTopicKeyName[] = "DDS::BuiltinTopicKey_t";
char g_guidName[] = "DDS::GUID_t";
char g_sequenceNumberName[] = "DDS::SequenceNumber_t";
char g_locatorName[] = "DDS::Locator_t";
char g_messageIdentityName[] = "DDS::MessageIdentity";
char g_valueName[] = "value";
char g_highName[] = "high";
char g_lowName[] = "low";
char g_kindName[] = "kind";
char g_portName[] = "port";
char g_addressName[] = "address";
char g_sourceGuidName[] = "source_guid";
char g_sequenceNumberMemberName[] = "sequence_number";

constexpr QEXCdrTypeCodeMember member(char *name, int32_t id, QEXCdrTypeCode *type) {
  return QEXCdrTypeCodeMember{name,    id, 0, QEX_CDR_NOT_BITFIELD, type, 0, 0, 0, nullptr,
                              QEX_CDR_TYPE_CODE_NONKEY_REQUIRED_MEMBER, QEX_CDR_PRIVATE_MEMBER, 1, nullptr};
}

constexpr QEXCdrTypeCode arrayOf(QEXCdrTypeCode *element, uint32_t dimension) {
  return QEXCdrTypeCode{QEX_CDR_TK_ARRAY, 0, -1, nullptr, element, dimension, 1, nullptr, 0, nullptr,
                        QEX_CDR_VM_NONE, nullptr};
}

constexpr QEXCdrTypeCode structOf(char *name, bool final, QEXCdrTypeCodeMember *members, uint32_t count) {
  return QEXCdrTypeCode{QEX_CDR_TK_STRUCT | (final ? QEX_CDR_TYPE_CODE_FINAL : 0u), 0, -1, name, nullptr, 0, 0,
                        nullptr, count, members, QEX_CDR_VM_NONE, nullptr};
}

constinit QEXCdrTypeCode g_builtinTopicKeyValueTc = arrayOf(kULongTc, 4);
constinit QEXCdrTypeCodeMember g_builtinTopicKeyMembers[] = {member(g_valueName, 0, &g_builtinTopicKeyValueTc)};
constinit QEXCdrTypeCode g_builtinTopicKeyTc = structOf(g_builtinTopicKeyName, true, g_builtinTopicKeyMembers, 1);

constinit QEXCdrTypeCode g_guidValueTc = arrayOf(kOctetTc, 16);
constinit QEXCdrTypeCodeMember g_guidMembers[] = {member(g_valueName, 0, &g_guidValueTc)};
constinit QEXCdrTypeCode g_guidTc = structOf(g_guidName, true, g_guidMembers, 1);

constinit QEXCdrTypeCodeMember g_sequenceNumberMembers[] = {member(g_highName, 0, kLongTc),
                                                            member(g_lowName, 1, kULongTc)};
constinit QEXCdrTypeCode g_sequenceNumberTc = structOf(g_sequenceNumberName, true, g_sequenceNumberMembers, 2);

constinit QEXCdrTypeCode g_locatorAddressTc = arrayOf(kOctetTc, 16);
constinit QEXCdrTypeCodeMember g_locatorMembers[] = {member(g_kindName, 0, kLongTc), member(g_portName, 1, kULongTc),
                                                     member(g_addressName, 2, &g_locatorAddressTc)};
constinit QEXCdrTypeCode g_locatorTc = structOf(g_locatorName, false, g_locatorMembers, 3);

constinit QEXCdrTypeCodeMember g_messageIdentityMembers[] = {member(g_sourceGuidName, 0, &g_guidTc),
                                                             member(g_sequenceNumberMemberName, 1, kLongLongTc)};
constinit QEXCdrTypeCode g_messageIdentityTc = structOf(g_messageIdentityName, false, g_messageIdentityMembers, 2);

// ---------------------------------------------------------------------------------------------
// Member codecs
// ---------------------------------------------------------------------------------------------
// The finalizers of a type whose members own nothing.
template <typename T>
struct PlainMembers {
  static void finalizeMembers(T *, const DDS_TypeDeallocationParams_t *) {}
  static void finalizeOptionalMembers(T *, DDS_Boolean) {}
};

struct BuiltinTopicKeyCodec : PlainMembers<DDS_BuiltinTopicKey_t> {
  using Type = DDS_BuiltinTopicKey_t;
  static constexpr const char *heapName = "DDS_BuiltinTopicKey_t";
  static constexpr bool extensible = false;
  static void zero(Type *s) {
    for (auto &w : s->value) w = 0;
  }
  static DDS_Boolean copyData(Type *dst, const Type *src) {
    if (dst == nullptr || src == nullptr) return DDS_BOOLEAN_FALSE;
    for (int i = 0; i < 4; ++i) dst->value[i] = src->value[i];
    return DDS_BOOLEAN_TRUE;
  }
  static void printMembers(const Type *s, int level) {
    QEXCdrType_printArray(s->value, 4, 4, QEXCdrType_printUnsignedLong, "value", level);
  }
  static bool write(PRESTypePluginEndpointData, QEXCdrStream *st, const Type *s, QEXEncapsulationId, void *) {
    return QEXCdrStream_serializePrimitiveArray(st, s->value, 4, QEX_CDR_UNSIGNED_LONG_TYPE) != 0;
  }
  static bool read(PRESTypePluginEndpointData, QEXCdrStream *st, Type *s, void *) {
    return QEXCdrStream_deserializePrimitiveArray(st, s->value, 4, QEX_CDR_UNSIGNED_LONG_TYPE) != 0;
  }
  static bool skip(PRESTypePluginEndpointData, QEXCdrStream *st, void *) {
    return QEXCdrStream_skipPrimitiveArray(st, 4, QEX_CDR_UNSIGNED_LONG_TYPE) != 0;
  }
  static unsigned int maxSize(PRESTypePluginEndpointData, unsigned int a) { return alignUp(a, 4) + 16 - a; }
  static unsigned int size(PRESTypePluginDefaultEndpointData *ed, unsigned int a, const Type *, QEXEncapsulationId) {
    return padFromBase(a, ed->_baseAlignment, 4) + 16;
  }
};

struct GuidCodec : PlainMembers<DDS_GUID_t> {
  using Type = DDS_GUID_t;
  static constexpr const char *heapName = "DDS_GUID_t";
  static constexpr bool extensible = false;
  static void zero(Type *s) {
    for (auto &o : s->value) o = 0;
  }
  static DDS_Boolean copyData(Type *dst, const Type *src) {
    if (dst == nullptr || src == nullptr) return DDS_BOOLEAN_FALSE;
    for (int i = 0; i < 16; ++i) dst->value[i] = src->value[i];
    return DDS_BOOLEAN_TRUE;
  }
  static void printMembers(const Type *s, int level) {
    QEXCdrType_printArray(s->value, 16, 1, QEXCdrType_printOctet, "value", level);
  }
  static bool write(PRESTypePluginEndpointData, QEXCdrStream *st, const Type *s, QEXEncapsulationId, void *) {
    return QEXCdrStream_serializePrimitiveArray(st, s->value, 16, QEX_CDR_OCTET_TYPE) != 0;
  }
  static bool read(PRESTypePluginEndpointData, QEXCdrStream *st, Type *s, void *) {
    return QEXCdrStream_deserializePrimitiveArray(st, s->value, 16, QEX_CDR_OCTET_TYPE) != 0;
  }
  static bool skip(PRESTypePluginEndpointData, QEXCdrStream *st, void *) {
    return QEXCdrStream_skipPrimitiveArray(st, 16, QEX_CDR_OCTET_TYPE) != 0;
  }
  static unsigned int maxSize(PRESTypePluginEndpointData, unsigned int) { return 16; }
  static unsigned int size(PRESTypePluginDefaultEndpointData *, unsigned int, const Type *, QEXEncapsulationId) {
    return 16;
  }
};

struct SequenceNumberCodec : PlainMembers<DDS_SequenceNumber_t> {
  using Type = DDS_SequenceNumber_t;
  static constexpr const char *heapName = "DDS_SequenceNumber_t";
  static constexpr bool extensible = false;
  static void zero(Type *s) {
    s->high = 0;
    s->low = 0;
  }
  static DDS_Boolean copyData(Type *dst, const Type *src) {
    if (dst == nullptr || src == nullptr) return DDS_BOOLEAN_FALSE;
    dst->high = src->high;
    dst->low = src->low;
    return DDS_BOOLEAN_TRUE;
  }
  static void printMembers(const Type *s, int level) {
    QEXCdrType_printLong(&s->high, "high", level);
    QEXCdrType_printUnsignedLong(&s->low, "low", level);
  }
  static bool write(PRESTypePluginEndpointData, QEXCdrStream *st, const Type *s, QEXEncapsulationId, void *) {
    return put4(st, &s->high) && put4(st, &s->low);
  }
  static bool read(PRESTypePluginEndpointData, QEXCdrStream *st, Type *s, void *) {
    return get4(st, &s->high) && get4(st, &s->low);
  }
  static bool skip(PRESTypePluginEndpointData, QEXCdrStream *st, void *) {
    return skipAligned(st, 4) && skipAligned(st, 4);
  }
  static unsigned int maxSize(PRESTypePluginEndpointData, unsigned int a) {
    return alignUp(alignUp(a, 4) + 4, 4) + 4 - a;
  }
  static unsigned int size(PRESTypePluginDefaultEndpointData *ed, unsigned int a, const Type *, QEXEncapsulationId) {
    unsigned int x = a;
    x += padFromBase(x, ed->_baseAlignment, 4) + 4;
    x += padFromBase(x, ed->_baseAlignment, 4) + 4;
    return x - a;
  }
};

struct LocatorCodec : PlainMembers<DDS_Locator_t> {
  using Type = DDS_Locator_t;
  static constexpr const char *heapName = "DDS_Locator_t";
  static constexpr bool extensible = true;
  // The encapsulation list is left to the locator's own operations.
  static void zero(Type *s) {
    s->kind = 0;
    s->port = 0;
    for (auto &o : s->address) o = 0;
  }
  static DDS_Boolean copyData(Type *dst, const Type *src) {
    if (dst == nullptr || src == nullptr) return DDS_BOOLEAN_FALSE;
    return DDS_Locator_t_copy(dst, src) != nullptr ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  }
  static void printMembers(const Type *s, int level) {
    QEXCdrType_printLong(&s->kind, "kind", level);
    QEXCdrType_printUnsignedLong(&s->port, "port", level);
    QEXCdrType_printArray(s->address, 16, 1, QEXCdrType_printOctet, "address", level);
  }
  static bool write(PRESTypePluginEndpointData, QEXCdrStream *st, const Type *s, QEXEncapsulationId, void *) {
    return put4(st, &s->kind) && put4(st, &s->port) &&
           QEXCdrStream_serializePrimitiveArray(st, s->address, 16, QEX_CDR_OCTET_TYPE) != 0;
  }
  static bool read(PRESTypePluginEndpointData, QEXCdrStream *st, Type *s, void *) {
    return get4(st, &s->kind) && get4(st, &s->port) &&
           QEXCdrStream_deserializePrimitiveArray(st, s->address, 16, QEX_CDR_OCTET_TYPE) != 0;
  }
  static bool skip(PRESTypePluginEndpointData, QEXCdrStream *st, void *) {
    return skipAligned(st, 4) && skipAligned(st, 4) && QEXCdrStream_skipPrimitiveArray(st, 16, QEX_CDR_OCTET_TYPE) != 0;
  }
  static unsigned int maxSize(PRESTypePluginEndpointData, unsigned int a) {
    return alignUp(alignUp(a, 4) + 4, 4) + 4 + 16 - a;
  }
  static unsigned int size(PRESTypePluginDefaultEndpointData *ed, unsigned int a, const Type *, QEXEncapsulationId) {
    unsigned int x = a;
    x += padFromBase(x, ed->_baseAlignment, 4) + 4;
    x += padFromBase(x, ed->_baseAlignment, 4) + 4;
    return x + 16 - a;
  }
};

struct MessageIdentityCodec {
  using Type = DDS_MessageIdentity;
  static constexpr const char *heapName = "DDS_MessageIdentity";
  static constexpr bool extensible = true;
  static void zero(Type *s) {
    DDS_TypeAllocationParams_t params;
    (void)DDS_GUID_t_initialize_w_params(&s->source_guid, &params);
    s->sequence_number = 0;
  }
  static DDS_Boolean copyData(Type *dst, const Type *src) {
    if (dst == nullptr || src == nullptr || !DDS_GUID_t_copy(&dst->source_guid, &src->source_guid)) {
      return DDS_BOOLEAN_FALSE;
    }
    dst->sequence_number = src->sequence_number;
    return DDS_BOOLEAN_TRUE;
  }
  static void finalizeMembers(Type *s, const DDS_TypeDeallocationParams_t *params) {
    DDS_GUID_t_finalize_w_params(&s->source_guid, params);
  }
  static void finalizeOptionalMembers(Type *s, DDS_Boolean deletePointers) {
    DDS_GUID_t_finalize_optional_members(&s->source_guid, deletePointers);
  }
  static void printMembers(const Type *s, int level) {
    DDS_GUID_tPluginSupport_print_data(&s->source_guid, "source_guid", static_cast<unsigned int>(level));
    QEXCdrType_printLongLong(&s->sequence_number, "sequence_number", level);
  }
  static bool write(PRESTypePluginEndpointData ed, QEXCdrStream *st, const Type *s, QEXEncapsulationId id,
                    void *qos) {
    return DDS_GUID_tPlugin_serialize(ed, &s->source_guid, st, DDS_BOOLEAN_FALSE, id, DDS_BOOLEAN_TRUE, qos) &&
           put8(st, &s->sequence_number);
  }
  static bool read(PRESTypePluginEndpointData ed, QEXCdrStream *st, Type *s, void *qos) {
    return DDS_GUID_tPlugin_deserialize_sample(ed, &s->source_guid, st, DDS_BOOLEAN_FALSE, DDS_BOOLEAN_TRUE, qos) &&
           get8(st, &s->sequence_number);
  }
  static bool skip(PRESTypePluginEndpointData ed, QEXCdrStream *st, void *qos) {
    return DDS_GUID_tPlugin_skip(ed, st, DDS_BOOLEAN_FALSE, DDS_BOOLEAN_TRUE, qos) && skipAligned(st, 8);
  }
  static unsigned int maxSize(PRESTypePluginEndpointData ed, unsigned int a) {
    const unsigned int m = a + DDS_GUID_tPlugin_get_serialized_sample_max_size(ed, DDS_BOOLEAN_FALSE, 0, a);
    return alignUp(m, 8) + 8 - a;
  }
  static unsigned int size(PRESTypePluginDefaultEndpointData *ed, unsigned int a, const Type *s,
                           QEXEncapsulationId id) {
    unsigned int x = a + DDS_GUID_tPlugin_get_serialized_sample_size(ed, DDS_BOOLEAN_FALSE, id, a, &s->source_guid);
    x += padFromBase(x, ed->_baseAlignment, 8) + 8;
    return x - a;
  }
};

}  // namespace

DDS_GENERATED_STRUCT_DEFINE_ELEMENT(DDS_BuiltinTopicKey_t, BuiltinTopicKeyCodec)
DDS_GENERATED_STRUCT_DEFINE_PLUGIN(DDS_BuiltinTopicKey_t, BuiltinTopicKeyCodec)
QEXCdrTypeCode *DDS_BuiltinTopicKey_t_get_typecode() { return &g_builtinTopicKeyTc; }

DDS_GENERATED_STRUCT_DEFINE_ELEMENT(DDS_GUID_t, GuidCodec)
DDS_GENERATED_STRUCT_DEFINE_PLUGIN(DDS_GUID_t, GuidCodec)
QEXCdrTypeCode *DDS_GUID_t_get_typecode() { return &g_guidTc; }

DDS_GENERATED_STRUCT_DEFINE_ELEMENT(DDS_SequenceNumber_t, SequenceNumberCodec)
DDS_GENERATED_STRUCT_DEFINE_PLUGIN(DDS_SequenceNumber_t, SequenceNumberCodec)
QEXCdrTypeCode *DDS_SequenceNumber_t_get_typecode() { return &g_sequenceNumberTc; }

DDS_GENERATED_STRUCT_DEFINE_ELEMENT_EX(DDS_Locator_t, LocatorCodec)
DDS_GENERATED_STRUCT_DEFINE_PLUGIN(DDS_Locator_t, LocatorCodec)
QEXCdrTypeCode *DDS_Locator_t_get_typecode() { return &g_locatorTc; }

DDS_GENERATED_STRUCT_DEFINE_ELEMENT(DDS_MessageIdentity, MessageIdentityCodec)
DDS_GENERATED_STRUCT_DEFINE_PLUGIN(DDS_MessageIdentity, MessageIdentityCodec)
QEXCdrTypeCode *DDS_MessageIdentity_get_typecode() { return &g_messageIdentityTc; }
