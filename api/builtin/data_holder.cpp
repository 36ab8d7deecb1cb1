// The data holder: its member codec over the unbounded structure support, its static type code,
// its class members and sequence, the whole-sequence CDR conversions and the conversions to and
// from the presentation layer's token record.
#include "api/builtin/data_holder.h"

#include <cstring>
#include <mutex>

#include "api/base/api_log.h"
#include "api/builtin/property_type_codec.h"
#include "api/seq/property_seq.h"
#include "api/seq/sequence_extras.h"
#include "korvane/dds_primitive_sequences.h"
#include "korvane/dds_string.h"
#include "types/type_code.h"

DDS_SEQUENCE_DEFINE(DDS_DataHolderSeq);

namespace {

using dds_unbounded_struct::deserializeAs;
using dds_unbounded_struct::elementsSize;
using dds_unbounded_struct::freeString;
using dds_unbounded_struct::minSequenceEnd;
using dds_unbounded_struct::minStringEnd;
using dds_unbounded_struct::printAs;
using dds_unbounded_struct::printElements;
using dds_unbounded_struct::readElements;
using dds_unbounded_struct::ReadOutcome;
using dds_unbounded_struct::readString;
using dds_unbounded_struct::serializeAs;
using dds_unbounded_struct::sizeAs;
using dds_unbounded_struct::skipAs;
using dds_unbounded_struct::skipString;
using dds_unbounded_struct::stringSize;
using dds_unbounded_struct::truncateString;
using dds_unbounded_struct::writeElements;
using dds_unbounded_struct::writeString;

constexpr uint32_t SUB = DDS_BUILTIN_TYPE_SUBMODULE;

// The smallest serialized property and binary property (two lengths), and data holder (a length
// and two counts): what a count read from a peer must leave room for.
constexpr uint32_t kMinPropertySize = 8;
constexpr uint32_t kMinBinaryPropertySize = 8;
constexpr uint32_t kMinDataHolderSize = 12;

// ---------------------------------------------------------------------------------------------
// Static type code
// ---------------------------------------------------------------------------------------------
constexpr QEXCdrTypeCodeMember member(const char *name, int32_t id, QEXCdrTypeCode *type) {
  return QEXCdrTypeCodeMember{const_cast<char *>(name), id, 0, QEX_CDR_NOT_BITFIELD, type, 0, 0, 0, nullptr,
                              QEX_CDR_TYPE_CODE_NONKEY_REQUIRED_MEMBER, QEX_CDR_PUBLIC_MEMBER, 1, nullptr};
}
constexpr QEXCdrTypeCode unboundedOf(uint32_t kind, QEXCdrTypeCode *element) {
  return QEXCdrTypeCode{kind, 0, -1, nullptr, element, 0x7FFFFFFF, 0, nullptr, 0, nullptr, QEX_CDR_VM_NONE, nullptr};
}

// The element types are the property types' records, linked in once by the first get_typecode.
constinit QEXCdrTypeCode g_classIdTc = unboundedOf(QEX_CDR_TK_STRING, nullptr);
constinit QEXCdrTypeCode g_propertiesTc = unboundedOf(QEX_CDR_TK_SEQUENCE, nullptr);
constinit QEXCdrTypeCode g_binaryPropertiesTc = unboundedOf(QEX_CDR_TK_SEQUENCE, nullptr);
constinit QEXCdrTypeCodeMember g_members[] = {member("class_id", 0, &g_classIdTc),
                                              member("properties", 1, &g_propertiesTc),
                                              member("binary_properties", 2, &g_binaryPropertiesTc)};
constinit QEXCdrTypeCode g_typeCode = {QEX_CDR_TK_STRUCT, 0, -1, const_cast<char *>("DDS::DataHolder"),
                                       nullptr, 0, 0, nullptr, 3, g_members, QEX_CDR_VM_NONE, nullptr};
std::once_flag g_typeCodeOnce;

// ---------------------------------------------------------------------------------------------
// Member codec
// ---------------------------------------------------------------------------------------------
constexpr auto kSerializeProperty = serializeAs<DDS_Property_t, DDS_Property_tPlugin_serialize>;
constexpr auto kSerializeBinary = serializeAs<DDS_BinaryProperty_t, DDS_BinaryProperty_tPlugin_serialize>;
constexpr auto kDeserializeProperty = deserializeAs<DDS_Property_t, DDS_Property_tPlugin_deserialize_sample>;
constexpr auto kDeserializeBinary =
    deserializeAs<DDS_BinaryProperty_t, DDS_BinaryProperty_tPlugin_deserialize_sample>;
constexpr auto kSkipProperty = skipAs<DDS_Property_tPlugin_skip>;
constexpr auto kSkipBinary = skipAs<DDS_BinaryProperty_tPlugin_skip>;
constexpr auto kSizeProperty = sizeAs<DDS_Property_t, DDS_Property_tPlugin_get_serialized_sample_size>;
constexpr auto kSizeBinary = sizeAs<DDS_BinaryProperty_t, DDS_BinaryProperty_tPlugin_get_serialized_sample_size>;
constexpr auto kPrintProperty = printAs<DDS_Property_t, DDS_Property_tPluginSupport_print_data>;
constexpr auto kPrintBinary = printAs<DDS_BinaryProperty_t, DDS_BinaryProperty_tPluginSupport_print_data>;

struct DataHolderCodec {
  using Type = DDS_DataHolder;
  static constexpr const char *heapName = "DDS_DataHolder";
  static constexpr bool extensible = true;

  static bool initialize(Type *s, const DDS_TypeAllocationParams_t *params) {
    if (!params->allocate_memory) {
      zero(s);
      return true;
    }
    s->class_id = DDS_String_alloc(0);
    if (s->class_id == nullptr) return false;
    if (!DDS_PropertySeq_initialize(&s->properties) ||
        !DDS_PropertySeq_set_element_allocation_params(&s->properties, params) ||
        !DDS_PropertySeq_set_maximum(&s->properties, 0)) {
      return false;
    }
    return DDS_BinaryPropertySeq_initialize(&s->binary_properties) &&
           DDS_BinaryPropertySeq_set_element_allocation_params(&s->binary_properties, params) &&
           DDS_BinaryPropertySeq_set_maximum(&s->binary_properties, 0);
  }
  static void zero(Type *s) {
    truncateString(s->class_id);
    (void)DDS_PropertySeq_set_length(&s->properties, 0);
    (void)DDS_BinaryPropertySeq_set_length(&s->binary_properties, 0);
  }
  static void finalizeMembers(Type *s, const DDS_TypeDeallocationParams_t *params) {
    freeString(s->class_id);
    (void)DDS_PropertySeq_set_element_deallocation_params(&s->properties, params);
    (void)DDS_PropertySeq_finalize(&s->properties);
    (void)DDS_BinaryPropertySeq_set_element_deallocation_params(&s->binary_properties, params);
    (void)DDS_BinaryPropertySeq_finalize(&s->binary_properties);
  }
  static void finalizeOptionalMembers(Type *s, DDS_Boolean deletePointers) {
    const DDS_Long n = DDS_PropertySeq_get_length(&s->properties);
    for (DDS_Long i = 0; i < n; ++i) {
      DDS_Property_t_finalize_optional_members(DDS_PropertySeq_get_reference(&s->properties, i), deletePointers);
    }
    const DDS_Long m = DDS_BinaryPropertySeq_get_length(&s->binary_properties);
    for (DDS_Long i = 0; i < m; ++i) {
      DDS_BinaryProperty_t_finalize_optional_members(DDS_BinaryPropertySeq_get_reference(&s->binary_properties, i),
                                                     deletePointers);
    }
  }
  static DDS_Boolean copyData(Type *dst, const Type *src) {
    if (dst == nullptr || src == nullptr) return DDS_BOOLEAN_FALSE;
    if (!QEXCdrType_copyStringEx(&dst->class_id, src->class_id, dds_unbounded_struct::kUnboundedBound, 1) ||
        DDS_PropertySeq_copy(&dst->properties, &src->properties) == nullptr ||
        DDS_BinaryPropertySeq_copy(&dst->binary_properties, &src->binary_properties) == nullptr) {
      return DDS_BOOLEAN_FALSE;
    }
    return DDS_BOOLEAN_TRUE;
  }
  static void printMembers(const Type *s, int level) {
    QEXCdrType_printString(s->class_id, "class_id", level);
    printElements(s->properties, kPrintProperty, "properties", level);
    printElements(s->binary_properties, kPrintBinary, "binary_properties", level);
  }
  static bool write(PRESTypePluginEndpointData ed, QEXCdrStream *st, const Type *s, QEXEncapsulationId id,
                    void *qos) {
    return writeString(st, s->class_id) && writeElements(st, s->properties, kSerializeProperty, id, ed, qos) &&
           writeElements(st, s->binary_properties, kSerializeBinary, id, ed, qos);
  }
  static ReadOutcome read(PRESTypePluginEndpointData ed, QEXCdrStream *st, Type *s, void *qos) {
    if (!readString(st, &s->class_id)) return ReadOutcome::memberFailed;
    const ReadOutcome r = readElements(
        st, s->properties, kMinPropertySize, kDeserializeProperty,
        [](DDS_PropertySeq *q, DDS_Long n) { return DDS_PropertySeq_set_maximum(q, n) != 0; },
        [](DDS_PropertySeq *q, DDS_Long n) { return DDS_PropertySeq_set_length(q, n) != 0; }, ed, qos);
    if (r != ReadOutcome::ok) return r;
    return readElements(
        st, s->binary_properties, kMinBinaryPropertySize, kDeserializeBinary,
        [](DDS_BinaryPropertySeq *q, DDS_Long n) { return DDS_BinaryPropertySeq_set_maximum(q, n) != 0; },
        [](DDS_BinaryPropertySeq *q, DDS_Long n) { return DDS_BinaryPropertySeq_set_length(q, n) != 0; }, ed, qos);
  }
  static bool skip(PRESTypePluginEndpointData ed, QEXCdrStream *st, void *qos) {
    uint32_t n = 0;
    return skipString(st) &&
           QEXCdrStream_skipNonPrimitiveSequence(st, &n, sizeof(DDS_Property_t), kSkipProperty, 0, 1, ed, qos) &&
           QEXCdrStream_skipNonPrimitiveSequence(st, &n, sizeof(DDS_BinaryProperty_t), kSkipBinary, 0, 1, ed, qos);
  }
  static unsigned int maxSize(PRESTypePluginEndpointData, unsigned int) {
    return dds_generated_struct::kUnboundedSerializedSize;
  }
  static unsigned int minSize(unsigned int a) { return minSequenceEnd(minSequenceEnd(minStringEnd(a))) - a; }
  static unsigned int size(PRESTypePluginDefaultEndpointData *ed, unsigned int a, const Type *s,
                           QEXEncapsulationId id) {
    unsigned int x = a + stringSize(ed, a, s->class_id);
    const unsigned int p = elementsSize(ed, x, s->properties, kSizeProperty, id);
    if (p == 0) return 0;
    x += p;
    const unsigned int b = elementsSize(ed, x, s->binary_properties, kSizeBinary, id);
    if (b == 0) return 0;
    return x + b - a;
  }
};

constexpr auto kSerializeHolder = serializeAs<DDS_DataHolder, DDS_DataHolderPlugin_serialize>;
constexpr auto kDeserializeHolder = deserializeAs<DDS_DataHolder, DDS_DataHolderPlugin_deserialize_sample>;
constexpr auto kSizeHolder = sizeAs<DDS_DataHolder, DDS_DataHolderPlugin_get_serialized_sample_size>;

// A stream over the caller's buffer, read or written little-endian without a header.
void setStream(QEXCdrStream *s, const char *buffer, unsigned int length) {
  QEXCdrStream_init(s);
  QEXCdrStream_set(s, const_cast<char *>(buffer), length > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(length));
  dds_generated_struct::makeEndian(s, QEX_CDR_LITTLE_ENDIAN);
}

}  // namespace

DDS_UNBOUNDED_STRUCT_DEFINE_ELEMENT(DDS_DataHolder, DataHolderCodec)
DDS_UNBOUNDED_STRUCT_DEFINE_PLUGIN(DDS_DataHolder, DataHolderCodec)
QEXCdrTypeCode *DDS_DataHolder_get_typecode() {
  std::call_once(g_typeCodeOnce, [] {
    g_propertiesTc._typeCode = DDS_Property_t_get_typecode();
    g_binaryPropertiesTc._typeCode = DDS_BinaryProperty_t_get_typecode();
  });
  return &g_typeCode;
}

DDS_DataHolder::DDS_DataHolder() : class_id(nullptr), properties(), binary_properties() {}

// A holder that was never initialized (no class id) copies as one: nothing to copy, nothing to log.
DDS_DataHolder::DDS_DataHolder(const DDS_DataHolder &src) : DDS_DataHolder() {
  if (src.class_id != nullptr && DDS_DataHolder_initialize(this)) (void)DDS_DataHolder_copy(this, &src);
}

DDS_DataHolder &DDS_DataHolder::operator=(const DDS_DataHolder &src) {
  if (this == &src) return *this;
  if (src.class_id == nullptr) {
    DDS_DataHolder_finalize(this);
  } else {
    (void)DDS_DataHolder_copy(this, &src);
  }
  return *this;
}

DDS_DataHolder::~DDS_DataHolder() { DDS_DataHolder_finalize(this); }

// ---------------------------------------------------------------------------------------------
// The whole sequence to and from CDR buffers
// ---------------------------------------------------------------------------------------------
DDS_Boolean DDS_DataHolderSeqPlugin_serialize_to_cdr_buffer(char *buffer, unsigned int *length,
                                                            const DDS_DataHolderSeq *seq) {
  if (length == nullptr || seq == nullptr) return DDS_BOOLEAN_FALSE;
  // Only a contiguous buffer is written.
  if (seq->_length > 0 && seq->_contiguous_buffer == nullptr) return DDS_BOOLEAN_FALSE;
  PRESTypePluginDefaultEndpointData local{};
  local._serializedSampleMaxSize =
      DDS_DataHolderPlugin_get_serialized_sample_max_size(nullptr, DDS_BOOLEAN_TRUE, ENCAPSULATION_ID_CDR_LE, 0);
  if (buffer == nullptr) {
    const uint32_t size = seq->_length == 0
                              ? 4u
                              : QEXCdrStream_getNonPrimitiveSequenceSerializedSize(
                                    0, seq->_length, sizeof(DDS_DataHolder), kSizeHolder, 0, ENCAPSULATION_ID_CDR_LE,
                                    seq->_contiguous_buffer, &local);
    *length = size;
    return size != 0 ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  }
  QEXCdrStream s{};
  setStream(&s, buffer, *length);
  QEXCdrStream_setZeroOnAlign(&s, 1);
  const bool ok = dds_unbounded_struct::writeElements(&s, *seq, kSerializeHolder, ENCAPSULATION_ID_CDR_LE, &local,
                                                      nullptr);
  *length = static_cast<unsigned int>(QEXCdrStream_getCurrentPositionOffset(&s));
  return ok ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

DDS_Boolean DDS_DataHolderSeqPlugin_deserialize_from_cdr_buffer(DDS_DataHolderSeq *seq, const char *buffer,
                                                                unsigned int length) {
  if (seq == nullptr || buffer == nullptr) return DDS_BOOLEAN_FALSE;
  if (seq->_discontiguous_buffer != nullptr) return DDS_BOOLEAN_FALSE;
  QEXCdrStream s{};
  setStream(&s, buffer, length);
  uint32_t count = 0;
  if (!QEXCdrStream_lookUnsignedLong(&s, &count)) return DDS_BOOLEAN_FALSE;
  // A count the buffer cannot hold is refused before the sequence is sized from it.
  if (!DDS_BuiltinType_checkPeerCountI(&s, count, kMinDataHolderSize, "DDS_DataHolderSeqPlugin_deserialize_from_cdr_buffer")) {
    return DDS_BOOLEAN_FALSE;
  }
  uint32_t read = 0;
  auto attempt = [&] {
    if (count == 0) return dds_generated_struct::skipAligned(&s, 4);
    return QEXCdrStream_deserializeNonPrimitiveSequece(&s, seq->_contiguous_buffer, &read, seq->_maximum,
                                                       sizeof(DDS_DataHolder), kDeserializeHolder, 0, 1, nullptr,
                                                       nullptr) != 0;
  };
  if (!attempt()) {
    if (count <= seq->_maximum || !DDS_DataHolderSeq_set_maximum(seq, static_cast<DDS_Long>(count))) {
      return DDS_BOOLEAN_FALSE;
    }
    setStream(&s, buffer, length);
    if (!attempt()) return DDS_BOOLEAN_FALSE;
  }
  return DDS_DataHolderSeq_set_length(seq, static_cast<DDS_Long>(count));
}

// ---------------------------------------------------------------------------------------------
// Conversions to and from the presentation layer's record
// ---------------------------------------------------------------------------------------------
namespace {

void emptyRecord(PRESDataHolder *record) {
  record->classId = nullptr;
  record->properties = PRESPropertyQosPolicy{};
  record->binaryProperties = PRESBinaryPropertySeq{};
}

// The octets of a binary property's value as a presentation octet sequence (lent, never copied).
void lendOctets(PRESSequenceOctet *out, const DDS_OctetSeq &value) {
  out->_maximum = value._maximum;
  out->_length = value._length;
  out->_buffer = static_cast<unsigned char *>(value._contiguous_buffer);
}

}  // namespace

DDS_ReturnCode_t DDS_DataHolder_to_presentationI(const DDS_DataHolder *holder, PRESDataHolder *record) {
  constexpr const char *METHOD = "DDS_DataHolder_to_presentationI";
  if (holder == nullptr || record == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, holder == nullptr ? "holder" : "record");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  emptyRecord(record);
  const uint32_t count = holder->binary_properties._length;
  for (uint32_t i = 0; i < count; ++i) {
    // A value lent as one octet array must be contiguous.
    const DDS_BinaryProperty_t *p = DDSSequence_elementOf(&holder->binary_properties, i);
    if (p == nullptr || (p->value._length > 0 && p->value._contiguous_buffer == nullptr)) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "binary_properties");
      return DDS_RETCODE_ERROR;
    }
  }
  if (DDS_PropertySeq_to_presentation_sequence(&holder->properties, &record->properties) != DDS_RETCODE_OK) {
    emptyRecord(record);
    return DDS_RETCODE_ERROR;
  }
  if (count > 0) {
    PRESBinaryProperty *array = nullptr;
    if (QEXOsapiHeap_allocateArray(&array, count, "PRESBinaryProperty") == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "binary_properties");
      DDS_DataHolder_finalize_presentationI(record);
      return DDS_RETCODE_ERROR;
    }
    for (uint32_t i = 0; i < count; ++i) {
      const DDS_BinaryProperty_t *p = DDSSequence_elementOf(&holder->binary_properties, i);
      array[i].name = p->name;
      lendOctets(&array[i].value, p->value);
      array[i].propagate = p->propagate ? 1 : 0;
    }
    record->binaryProperties._buffer = array;
    record->binaryProperties._maximum = count;
    record->binaryProperties._length = count;
  }
  record->classId = holder->class_id;
  return DDS_RETCODE_OK;
}

void DDS_DataHolder_finalize_presentationI(PRESDataHolder *record) {
  if (record == nullptr) return;
  if (record->properties._buffer != nullptr) QEXOsapiHeap_freeArray(record->properties._buffer);
  if (record->binaryProperties._buffer != nullptr) QEXOsapiHeap_freeArray(record->binaryProperties._buffer);
  emptyRecord(record);
}

DDS_ReturnCode_t DDS_DataHolder_from_presentationI(DDS_DataHolder *holder, const PRESDataHolder *record) {
  constexpr const char *METHOD = "DDS_DataHolder_from_presentationI";
  if (holder == nullptr || record == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, holder == nullptr ? "holder" : "record");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  freeString(holder->class_id);
  if (record->classId != nullptr) {
    holder->class_id = DDS_String_dup(record->classId);
    if (holder->class_id == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "class_id");
      return DDS_RETCODE_ERROR;
    }
  }
  if (DDS_PropertySeq_from_presentation_sequence(&holder->properties, &record->properties) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "properties");
    return DDS_RETCODE_ERROR;
  }
  const PRESBinaryPropertySeq &in = record->binaryProperties;
  const uint32_t count = in._buffer != nullptr ? in._length : 0;
  if (count > static_cast<uint32_t>(INT32_MAX) ||
      !DDS_BinaryPropertySeq_ensure_length(&holder->binary_properties, static_cast<DDS_Long>(count),
                                           static_cast<DDS_Long>(count))) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "binary_properties");
    return DDS_RETCODE_ERROR;
  }
  for (uint32_t i = 0; i < count; ++i) {
    DDS_BinaryProperty_t *out = DDS_BinaryPropertySeq_get_reference(&holder->binary_properties, static_cast<DDS_Long>(i));
    const PRESBinaryProperty &p = in._buffer[i];
    bool ok = out != nullptr;
    if (ok) {
      freeString(out->name);
      if (p.name != nullptr) {
        out->name = DDS_String_dup(p.name);
        ok = out->name != nullptr;
      }
    }
    const uint32_t octets = p.value._buffer != nullptr ? p.value._length : 0;
    ok = ok && octets <= static_cast<uint32_t>(INT32_MAX) &&
         DDS_OctetSeq_ensure_length(&out->value, static_cast<DDS_Long>(octets), static_cast<DDS_Long>(octets));
    if (ok && octets > 0) memcpy(out->value._contiguous_buffer, p.value._buffer, octets);
    if (!ok) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "binary_properties");
      return DDS_RETCODE_ERROR;
    }
    out->propagate = p.propagate ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  }
  return DDS_RETCODE_OK;
}
