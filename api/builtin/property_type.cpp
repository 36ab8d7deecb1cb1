// The property and binary-property types: their member codecs over the unbounded structure
// support, their static type codes, the binary property's class members and its sequence.
#include <cstring>

#include "api/builtin/data_holder.h"
#include "api/builtin/property_type_codec.h"
#include "korvane/dds_property_type.h"
#include "korvane/dds_string.h"
#include "korvane/dds_typecode_factory.h"
#include "types/type_code.h"

DDS_SEQUENCE_DEFINE(DDS_BinaryPropertySeq);

namespace {

using dds_generated_struct::padFromBase;
using dds_unbounded_struct::freeString;
using dds_unbounded_struct::kSequenceMaxCount;
using dds_unbounded_struct::minSequenceEnd;
using dds_unbounded_struct::minStringEnd;
using dds_unbounded_struct::ReadOutcome;
using dds_unbounded_struct::readString;
using dds_unbounded_struct::skipString;
using dds_unbounded_struct::stringSize;
using dds_unbounded_struct::truncateString;
using dds_unbounded_struct::writeString;

// ---------------------------------------------------------------------------------------------
// Static type codes: complete from the start, so get_typecode only returns an address.
// ---------------------------------------------------------------------------------------------
constexpr QEXCdrTypeCode unboundedOf(uint32_t kind, QEXCdrTypeCode *element) {
  return QEXCdrTypeCode{kind, 0, -1, nullptr, element, 0x7FFFFFFF, 0, nullptr, 0, nullptr, QEX_CDR_VM_NONE, nullptr};
}
constexpr QEXCdrTypeCodeMember member(const char *name, int32_t id, QEXCdrTypeCode *type) {
  return QEXCdrTypeCodeMember{const_cast<char *>(name), id, 0, QEX_CDR_NOT_BITFIELD, type, 0, 0, 0, nullptr,
                              QEX_CDR_TYPE_CODE_NONKEY_REQUIRED_MEMBER, QEX_CDR_PUBLIC_MEMBER, 1, nullptr};
}

constinit QEXCdrTypeCode g_propertyNameTc = unboundedOf(QEX_CDR_TK_STRING, nullptr);
constinit QEXCdrTypeCode g_propertyValueTc = unboundedOf(QEX_CDR_TK_STRING, nullptr);
constinit QEXCdrTypeCodeMember g_propertyMembers[] = {member("name", 0, &g_propertyNameTc),
                                                      member("value", 1, &g_propertyValueTc)};
constinit QEXCdrTypeCode g_propertyTc = {QEX_CDR_TK_STRUCT, 0, -1, const_cast<char *>("DDS::Property_t"),
                                         nullptr, 0, 0, nullptr, 2, g_propertyMembers, QEX_CDR_VM_NONE, nullptr};

constinit QEXCdrTypeCode g_binaryNameTc = unboundedOf(QEX_CDR_TK_STRING, nullptr);
constinit QEXCdrTypeCode g_binaryValueTc = unboundedOf(QEX_CDR_TK_SEQUENCE, &DDS_g_tc_octet);
constinit QEXCdrTypeCodeMember g_binaryMembers[] = {member("name", 0, &g_binaryNameTc),
                                                    member("value", 1, &g_binaryValueTc)};
constinit QEXCdrTypeCode g_binaryTc = {QEX_CDR_TK_STRUCT, 0, -1, const_cast<char *>("DDS::BinaryProperty_t"),
                                       nullptr, 0, 0, nullptr, 2, g_binaryMembers, QEX_CDR_VM_NONE, nullptr};

// A new empty string in *text, overwriting what was there.
bool allocEmpty(char **text) {
  *text = DDS_String_alloc(0);
  return *text != nullptr;
}

// ---------------------------------------------------------------------------------------------
// Property
// ---------------------------------------------------------------------------------------------
struct PropertyCodec {
  using Type = DDS_Property_t;
  static constexpr const char *heapName = "DDS_Property_t";
  static constexpr bool extensible = true;

  static bool initialize(Type *s, const DDS_TypeAllocationParams_t *params) {
    if (params->allocate_memory) return allocEmpty(&s->name) && allocEmpty(&s->value);
    truncateString(s->name);
    truncateString(s->value);
    return true;
  }
  static void zero(Type *s) {
    truncateString(s->name);
    truncateString(s->value);
  }
  static void finalizeMembers(Type *s, const DDS_TypeDeallocationParams_t *) {
    freeString(s->name);
    freeString(s->value);
  }
  static void finalizeOptionalMembers(Type *, DDS_Boolean) {}
  static DDS_Boolean copyData(Type *dst, const Type *src) {
    if (dst == nullptr || src == nullptr) return DDS_BOOLEAN_FALSE;
    if (!QEXCdrType_copyStringEx(&dst->name, src->name, dds_unbounded_struct::kUnboundedBound, 1)) {
      return DDS_BOOLEAN_FALSE;
    }
    return QEXCdrType_copyStringEx(&dst->value, src->value, dds_unbounded_struct::kUnboundedBound, 1)
               ? DDS_BOOLEAN_TRUE
               : DDS_BOOLEAN_FALSE;
  }
  static void printMembers(const Type *s, int level) {
    QEXCdrType_printString(s->name, "name", level);
    QEXCdrType_printString(s->value, "value", level);
  }
  static bool write(PRESTypePluginEndpointData, QEXCdrStream *st, const Type *s, QEXEncapsulationId, void *) {
    return writeString(st, s->name) && writeString(st, s->value);
  }
  static ReadOutcome read(PRESTypePluginEndpointData, QEXCdrStream *st, Type *s, void *) {
    return readString(st, &s->name) && readString(st, &s->value) ? ReadOutcome::ok : ReadOutcome::memberFailed;
  }
  static bool skip(PRESTypePluginEndpointData, QEXCdrStream *st, void *) { return skipString(st) && skipString(st); }
  static unsigned int maxSize(PRESTypePluginEndpointData, unsigned int) {
    return dds_generated_struct::kUnboundedSerializedSize;
  }
  static unsigned int minSize(unsigned int a) { return minStringEnd(minStringEnd(a)) - a; }
  static unsigned int size(PRESTypePluginDefaultEndpointData *ed, unsigned int a, const Type *s, QEXEncapsulationId) {
    unsigned int x = a;
    x += stringSize(ed, x, s->name);
    x += stringSize(ed, x, s->value);
    return x - a;
  }
};

// ---------------------------------------------------------------------------------------------
// Binary property
// ---------------------------------------------------------------------------------------------
struct BinaryPropertyCodec {
  using Type = DDS_BinaryProperty_t;
  static constexpr const char *heapName = "DDS_BinaryProperty_t";
  static constexpr bool extensible = true;

  static bool initialize(Type *s, const DDS_TypeAllocationParams_t *params) {
    if (params->allocate_memory) {
      return allocEmpty(&s->name) && DDS_OctetSeq_initialize(&s->value) && DDS_OctetSeq_set_maximum(&s->value, 0);
    }
    zero(s);
    return true;
  }
  static void zero(Type *s) {
    truncateString(s->name);
    (void)DDS_OctetSeq_set_length(&s->value, 0);
  }
  static void finalizeMembers(Type *s, const DDS_TypeDeallocationParams_t *) {
    freeString(s->name);
    (void)DDS_OctetSeq_finalize(&s->value);
  }
  static void finalizeOptionalMembers(Type *, DDS_Boolean) {}
  static DDS_Boolean copyData(Type *dst, const Type *src) {
    if (dst == nullptr || src == nullptr) return DDS_BOOLEAN_FALSE;
    if (!QEXCdrType_copyStringEx(&dst->name, src->name, dds_unbounded_struct::kUnboundedBound, 1)) {
      return DDS_BOOLEAN_FALSE;
    }
    return DDS_OctetSeq_copy(&dst->value, &src->value) != nullptr ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  }
  static void printMembers(const Type *s, int level) {
    QEXCdrType_printString(s->name, "name", level);
    if (s->value._discontiguous_buffer != nullptr) {
      QEXCdrType_printPointerArray(s->value._discontiguous_buffer, s->value._length, QEXCdrType_printOctet, "value",
                                   level);
    } else {
      QEXCdrType_printArray(s->value._contiguous_buffer, s->value._length, 1, QEXCdrType_printOctet, "value", level);
    }
  }
  static bool writeValue(QEXCdrStream *st, const DDS_OctetSeq &value) {
    const uint32_t length = value._length;
    if (value._discontiguous_buffer == nullptr) {
      if (length == 0) return dds_generated_struct::put4(st, &length);
      return QEXCdrStream_serializePrimitiveSequence(st, value._contiguous_buffer, length, kSequenceMaxCount,
                                                     QEX_CDR_OCTET_TYPE) != 0;
    }
    if (length > kSequenceMaxCount || !dds_generated_struct::put4(st, &length) ||
        !QEXCdrStream_checkSize64(st, length)) {
      return false;
    }
    for (uint32_t i = 0; i < length; ++i) {
      const auto *octet = static_cast<const DDS_Octet *>(value._discontiguous_buffer[i]);
      if (octet == nullptr) return false;
      *st->_currentPosition++ = static_cast<char>(*octet);
    }
    return true;
  }
  // The count is believed only when the bytes left could hold it; the maximum then becomes
  // exactly the count. A refused count or a failing set-maximum or set-length fails the sample
  // whatever remains; a short stream is a member failure.
  static ReadOutcome readValue(QEXCdrStream *st, DDS_OctetSeq &value) {
    uint32_t count = 0;
    if (!QEXCdrStream_lookUnsignedLong(st, &count)) return ReadOutcome::memberFailed;
    if (!DDS_BuiltinType_checkPeerCountI(st, count, 1, "DDS_PropertyPlugin_deserialize")) {
      return ReadOutcome::sequenceFailed;
    }
    if (!DDS_OctetSeq_set_maximum(&value, static_cast<DDS_Long>(count))) return ReadOutcome::sequenceFailed;
    bool ok;
    if (count == 0) {
      ok = dds_generated_struct::skipAligned(st, 4);
    } else if (value._discontiguous_buffer == nullptr) {
      uint32_t read = 0;
      ok = QEXCdrStream_deserializePrimitiveSequence(st, value._contiguous_buffer, &read, value._maximum,
                                                     QEX_CDR_OCTET_TYPE) != 0 &&
           read == count;
    } else {
      ok = dds_generated_struct::skipAligned(st, 4) && QEXCdrStream_checkSize64(st, count);
      for (uint32_t i = 0; ok && i < count; ++i) {
        auto *octet = static_cast<DDS_Octet *>(value._discontiguous_buffer[i]);
        if (octet == nullptr) {
          ok = false;
        } else {
          *octet = static_cast<DDS_Octet>(*st->_currentPosition++);
        }
      }
    }
    if (!ok) return ReadOutcome::memberFailed;
    return DDS_OctetSeq_set_length(&value, static_cast<DDS_Long>(count)) ? ReadOutcome::ok
                                                                         : ReadOutcome::sequenceFailed;
  }
  static bool write(PRESTypePluginEndpointData, QEXCdrStream *st, const Type *s, QEXEncapsulationId, void *) {
    return writeString(st, s->name) && writeValue(st, s->value);
  }
  static ReadOutcome read(PRESTypePluginEndpointData, QEXCdrStream *st, Type *s, void *) {
    if (!readString(st, &s->name)) return ReadOutcome::memberFailed;
    return readValue(st, s->value);
  }
  static bool skip(PRESTypePluginEndpointData, QEXCdrStream *st, void *) {
    uint32_t length = 0;
    return skipString(st) && QEXCdrStream_skipPrimitiveSequence(st, &length, QEX_CDR_OCTET_TYPE) != 0;
  }
  static unsigned int maxSize(PRESTypePluginEndpointData, unsigned int) {
    return dds_generated_struct::kUnboundedSerializedSize;
  }
  static unsigned int minSize(unsigned int a) { return minSequenceEnd(minStringEnd(a)) - a; }
  static unsigned int size(PRESTypePluginDefaultEndpointData *ed, unsigned int a, const Type *s, QEXEncapsulationId) {
    unsigned int x = a;
    x += stringSize(ed, x, s->name);
    x += padFromBase(x, ed->_baseAlignment, 4) + 4 + s->value._length;
    return x - a;
  }
};

}  // namespace

DDS_UNBOUNDED_STRUCT_DEFINE_ELEMENT(DDS_Property_t, PropertyCodec)
DDS_UNBOUNDED_STRUCT_DEFINE_PLUGIN(DDS_Property_t, PropertyCodec)
QEXCdrTypeCode *DDS_Property_t_get_typecode() { return &g_propertyTc; }

DDS_UNBOUNDED_STRUCT_DEFINE_ELEMENT(DDS_BinaryProperty_t, BinaryPropertyCodec)
DDS_UNBOUNDED_STRUCT_DEFINE_PLUGIN(DDS_BinaryProperty_t, BinaryPropertyCodec)
QEXCdrTypeCode *DDS_BinaryProperty_t_get_typecode() { return &g_binaryTc; }

DDS_BinaryProperty_t::DDS_BinaryProperty_t() : name(nullptr), value(), propagate(DDS_BOOLEAN_FALSE) {}

DDS_BinaryProperty_t::DDS_BinaryProperty_t(const DDS_BinaryProperty_t &src) : DDS_BinaryProperty_t() {
  if (DDS_BinaryProperty_t_initialize(this)) (void)DDS_BinaryProperty_t_copy(this, &src);
}

DDS_BinaryProperty_t &DDS_BinaryProperty_t::operator=(const DDS_BinaryProperty_t &src) {
  if (this != &src) (void)DDS_BinaryProperty_t_copy(this, &src);
  return *this;
}

DDS_BinaryProperty_t::~DDS_BinaryProperty_t() { DDS_BinaryProperty_t_finalize(this); }
