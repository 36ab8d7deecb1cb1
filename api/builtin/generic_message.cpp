// The participant generic message and its class-id alias: value operations, static type codes,
// plug-in support, CDR serialization over the unbounded structure support, the type plug-in
// record with its participant and endpoint attach, and the message sequence.
#include "api/builtin/generic_message.h"

#include <cstring>
#include <mutex>

#include "api/builtin/data_holder.h"
#include "api/builtin/property_type_codec.h"
#include "korvane/dds_string.h"
#include "types/type_code.h"

DDS_SEQUENCE_DEFINE(DDS_ParticipantGenericMessageSeq);

namespace {

using dds_generated_struct::alignUp;
using dds_unbounded_struct::deserializeAs;
using dds_unbounded_struct::elementsSize;
using dds_unbounded_struct::freeString;
using dds_unbounded_struct::kUnboundedBound;
using dds_unbounded_struct::minSequenceEnd;
using dds_unbounded_struct::minStringEnd;
using dds_unbounded_struct::printAs;
using dds_unbounded_struct::printElements;
using dds_unbounded_struct::readElements;
using dds_unbounded_struct::ReadOutcome;
using dds_unbounded_struct::serializeAs;
using dds_unbounded_struct::sizeAs;
using dds_unbounded_struct::skipAs;
using dds_unbounded_struct::stringSize;
using dds_unbounded_struct::truncateString;
using dds_unbounded_struct::writeElements;

using ClassId = DDS_GenericMessageClassId;
using Message = DDS_ParticipantGenericMessage;

// The smallest serialized data holder: what a peer's holder count must leave room for.
constexpr uint32_t kMinDataHolderSize = 12;

// ---------------------------------------------------------------------------------------------
// Static type codes. The member types are other types' records, linked in once by the first
// get_typecode.
// ---------------------------------------------------------------------------------------------
constexpr QEXCdrTypeCodeMember member(const char *name, int32_t id) {
  return QEXCdrTypeCodeMember{const_cast<char *>(name), id, 0, QEX_CDR_NOT_BITFIELD, nullptr, 0, 0, 0, nullptr,
                              QEX_CDR_TYPE_CODE_NONKEY_REQUIRED_MEMBER, QEX_CDR_PUBLIC_MEMBER, 1, nullptr};
}

constinit QEXCdrTypeCode g_classIdStringTc = {QEX_CDR_TK_STRING, 0, -1, nullptr, nullptr, 0x7FFFFFFF, 0, nullptr,
                                              0, nullptr, QEX_CDR_VM_NONE, nullptr};
constinit QEXCdrTypeCode g_classIdTc = {QEX_CDR_TK_ALIAS, 0, -1, const_cast<char *>("DDS::GenericMessageClassId"),
                                        &g_classIdStringTc, 0, 0, nullptr, 0, nullptr, QEX_CDR_VM_NONE, nullptr};
constinit QEXCdrTypeCode g_messageDataTc = {QEX_CDR_TK_SEQUENCE, 0, -1, nullptr, nullptr, 0x7FFFFFFF, 0, nullptr,
                                            0, nullptr, QEX_CDR_VM_NONE, nullptr};
constinit QEXCdrTypeCodeMember g_members[] = {
    member("message_identity", 0),        member("related_message_identity", 1), member("destination_participant_key", 2),
    member("destination_endpoint_key", 3), member("source_endpoint_key", 4),      member("message_class_id", 5),
    member("message_data", 6)};
constinit QEXCdrTypeCode g_messageTc = {QEX_CDR_TK_STRUCT, 0, -1, const_cast<char *>("DDS::ParticipantGenericMessage"),
                                        nullptr, 0, 0, nullptr, 7, g_members, QEX_CDR_VM_NONE, nullptr};
std::once_flag g_messageTcOnce;

// ---------------------------------------------------------------------------------------------
// The class id
// ---------------------------------------------------------------------------------------------
bool writeClassId(QEXCdrStream *s, const ClassId *cell) {
  return QEXCdrStream_serializeString(s, *cell, kUnboundedBound) != 0;
}
bool readClassId(QEXCdrStream *s, ClassId *cell) {
  return QEXCdrStream_deserializeStringEx(s, cell, kUnboundedBound, 1) != 0;
}

// The header, then body(stream), then the origin restored; false when any of them fails.
template <typename Body>
DDS_Boolean withHeaderWritten(QEXCdrStream *s, DDS_Boolean encap, QEXEncapsulationId id, Body body) {
  QEXCdrStreamOrigin origin = QEX_CDR_STREAM_ORIGIN_INVALID;
  if (encap && !dds_generated_struct::writeHeader(s, id, &origin)) return DDS_BOOLEAN_FALSE;
  if (!body()) return DDS_BOOLEAN_FALSE;
  if (encap) QEXCdrStream_restoreAlignment(s, origin);
  return DDS_BOOLEAN_TRUE;
}
template <typename Body>
DDS_Boolean withHeaderRead(QEXCdrStream *s, DDS_Boolean encap, Body body) {
  QEXCdrStreamOrigin origin = QEX_CDR_STREAM_ORIGIN_INVALID;
  if (encap && !dds_generated_struct::readHeader(s, &origin)) return DDS_BOOLEAN_FALSE;
  if (!body()) return DDS_BOOLEAN_FALSE;
  if (encap) QEXCdrStream_restoreAlignment(s, origin);
  return DDS_BOOLEAN_TRUE;
}

// The size of a header at alignment a and the body's start (0), or false for an unknown identifier.
bool sizeStart(DDS_Boolean include, QEXEncapsulationId id, unsigned int *a, unsigned int *e) {
  *e = 0;
  if (!include) return true;
  if (!dds_generated_struct::knownEncapsulation(id)) return false;
  *e = dds_generated_struct::headerSize(*a);
  *a = 0;
  return true;
}

}  // namespace

DDS_Boolean DDS_GenericMessageClassId_initialize_w_params(ClassId *sample, const DDS_TypeAllocationParams_t *params) {
  if (sample == nullptr || params == nullptr) return DDS_BOOLEAN_FALSE;
  if (params->allocate_memory) {
    *sample = DDS_String_alloc(0);
    return *sample != nullptr ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  }
  truncateString(*sample);
  return DDS_BOOLEAN_TRUE;
}
DDS_Boolean DDS_GenericMessageClassId_initialize_ex(ClassId *sample, DDS_Boolean allocate_pointers,
                                                    DDS_Boolean allocate_memory) {
  DDS_TypeAllocationParams_t params;
  params.allocate_pointers = allocate_pointers;
  params.allocate_optional_members = DDS_BOOLEAN_FALSE;
  params.allocate_memory = allocate_memory;
  return DDS_GenericMessageClassId_initialize_w_params(sample, &params);
}
DDS_Boolean DDS_GenericMessageClassId_initialize(ClassId *sample) {
  return DDS_GenericMessageClassId_initialize_ex(sample, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE);
}
void DDS_GenericMessageClassId_finalize_w_params(ClassId *sample, const DDS_TypeDeallocationParams_t *) {
  if (sample != nullptr) freeString(*sample);
}
void DDS_GenericMessageClassId_finalize_ex(ClassId *sample, DDS_Boolean delete_pointers) {
  DDS_TypeDeallocationParams_t params;
  params.delete_pointers = delete_pointers;
  params.delete_optional_members = DDS_BOOLEAN_TRUE;
  DDS_GenericMessageClassId_finalize_w_params(sample, &params);
}
void DDS_GenericMessageClassId_finalize(ClassId *sample) { DDS_GenericMessageClassId_finalize_ex(sample, DDS_BOOLEAN_TRUE); }
void DDS_GenericMessageClassId_finalize_optional_members(ClassId *, DDS_Boolean) {}
DDS_Boolean DDS_GenericMessageClassId_copy(ClassId *dst, const ClassId *src) {
  if (dst == nullptr || src == nullptr || *src == nullptr) return DDS_BOOLEAN_FALSE;
  return QEXCdrType_copyStringEx(dst, *src, kUnboundedBound, 1) ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}
QEXCdrTypeCode *DDS_GenericMessageClassId_get_typecode() { return &g_classIdTc; }

DDS_Boolean DDS_GenericMessageClassIdPluginSupport_copy_data(ClassId *dst, const ClassId *src) {
  return DDS_GenericMessageClassId_copy(dst, src);
}
DDS_GenericMessageClassId *DDS_GenericMessageClassIdPluginSupport_create_data_w_params(
    const DDS_TypeAllocationParams_t *alloc_params) {
  ClassId *cell = nullptr;
  if (QEXOsapiHeap_allocateStructure(&cell, "DDS_GenericMessageClassId") == nullptr) return nullptr;
  *cell = nullptr;
  if (!DDS_GenericMessageClassId_initialize_w_params(cell, alloc_params)) {
    QEXOsapiHeap_freeStructure(cell);
    return nullptr;
  }
  return cell;
}
DDS_GenericMessageClassId *DDS_GenericMessageClassIdPluginSupport_create_data_ex(DDS_Boolean allocate_pointers) {
  DDS_TypeAllocationParams_t params;
  params.allocate_pointers = allocate_pointers;
  params.allocate_optional_members = DDS_BOOLEAN_FALSE;
  params.allocate_memory = DDS_BOOLEAN_TRUE;
  return DDS_GenericMessageClassIdPluginSupport_create_data_w_params(&params);
}
DDS_GenericMessageClassId *DDS_GenericMessageClassIdPluginSupport_create_data() {
  return DDS_GenericMessageClassIdPluginSupport_create_data_ex(DDS_BOOLEAN_TRUE);
}
void DDS_GenericMessageClassIdPluginSupport_destroy_data_ex(ClassId *sample, DDS_Boolean delete_pointers) {
  if (sample == nullptr) return;
  DDS_GenericMessageClassId_finalize_ex(sample, delete_pointers);
  QEXOsapiHeap_freeStructure(sample);
}
void DDS_GenericMessageClassIdPluginSupport_destroy_data(ClassId *sample) {
  DDS_GenericMessageClassIdPluginSupport_destroy_data_ex(sample, DDS_BOOLEAN_TRUE);
}
void DDS_GenericMessageClassIdPluginSupport_destroy_data_w_params(ClassId *sample,
                                                                  const DDS_TypeDeallocationParams_t *dealloc_params) {
  if (sample == nullptr) return;
  DDS_GenericMessageClassId_finalize_w_params(sample, dealloc_params);
  QEXOsapiHeap_freeStructure(sample);
}
void DDS_GenericMessageClassIdPluginSupport_print_data(const ClassId *sample, const char *desc, unsigned int indent) {
  if (!dds_generated_struct::printHeading(sample, desc, static_cast<int>(indent))) return;
  QEXCdrType_printString(*sample, nullptr, static_cast<int>(indent) + 1);
}

DDS_Boolean DDS_GenericMessageClassIdPlugin_copy_sample(PRESTypePluginEndpointData, ClassId *dst, const ClassId *src) {
  return DDS_GenericMessageClassIdPluginSupport_copy_data(dst, src);
}
DDS_Boolean DDS_GenericMessageClassIdPlugin_serialize(PRESTypePluginEndpointData, const ClassId *sample,
                                                      QEXCdrStream *stream, DDS_Boolean serialize_encapsulation,
                                                      QEXEncapsulationId encapsulation_id,
                                                      DDS_Boolean serialize_sample, void *) {
  if (stream == nullptr) return DDS_BOOLEAN_FALSE;
  return withHeaderWritten(stream, serialize_encapsulation, encapsulation_id,
                           [&] { return !serialize_sample || (sample != nullptr && writeClassId(stream, sample)); });
}
DDS_Boolean DDS_GenericMessageClassIdPlugin_serialize_key(PRESTypePluginEndpointData ed, const ClassId *sample,
                                                          QEXCdrStream *stream, DDS_Boolean serialize_encapsulation,
                                                          QEXEncapsulationId encapsulation_id,
                                                          DDS_Boolean serialize_key, void *qos) {
  return DDS_GenericMessageClassIdPlugin_serialize(ed, sample, stream, serialize_encapsulation, encapsulation_id,
                                                   serialize_key, qos);
}
DDS_Boolean DDS_GenericMessageClassIdPlugin_deserialize_sample(PRESTypePluginEndpointData, ClassId *sample,
                                                               QEXCdrStream *stream,
                                                               DDS_Boolean deserialize_encapsulation,
                                                               DDS_Boolean deserialize_sample, void *) {
  if (stream == nullptr) return DDS_BOOLEAN_FALSE;
  return withHeaderRead(stream, deserialize_encapsulation, [&] {
    if (!deserialize_sample) return true;
    if (sample == nullptr) return false;
    (void)DDS_GenericMessageClassId_initialize_ex(sample, DDS_BOOLEAN_FALSE, DDS_BOOLEAN_FALSE);
    return readClassId(stream, sample);
  });
}
DDS_Boolean DDS_GenericMessageClassIdPlugin_deserialize_key_sample(PRESTypePluginEndpointData, ClassId *sample,
                                                                   QEXCdrStream *stream,
                                                                   DDS_Boolean deserialize_encapsulation,
                                                                   DDS_Boolean deserialize_key, void *) {
  if (stream == nullptr) return DDS_BOOLEAN_FALSE;
  return withHeaderRead(stream, deserialize_encapsulation, [&] {
    return !deserialize_key || (sample != nullptr && readClassId(stream, sample));
  });
}
DDS_Boolean DDS_GenericMessageClassIdPlugin_serialized_sample_to_key(PRESTypePluginEndpointData ed, ClassId *sample,
                                                                     QEXCdrStream *stream,
                                                                     DDS_Boolean deserialize_encapsulation,
                                                                     DDS_Boolean deserialize_key, void *qos) {
  return DDS_GenericMessageClassIdPlugin_deserialize_key_sample(ed, sample, stream, deserialize_encapsulation,
                                                                deserialize_key, qos);
}
DDS_Boolean DDS_GenericMessageClassIdPlugin_skip(PRESTypePluginEndpointData, QEXCdrStream *stream,
                                                 DDS_Boolean skip_encapsulation, DDS_Boolean skip_sample, void *) {
  if (stream == nullptr) return DDS_BOOLEAN_FALSE;
  QEXCdrStreamOrigin origin = QEX_CDR_STREAM_ORIGIN_INVALID;
  if (skip_encapsulation && !dds_generated_struct::skipHeader(stream, &origin)) return DDS_BOOLEAN_FALSE;
  if (skip_sample && !QEXCdrStream_skipString(stream, kUnboundedBound)) return DDS_BOOLEAN_FALSE;
  if (skip_encapsulation) QEXCdrStream_restoreAlignment(stream, origin);
  return DDS_BOOLEAN_TRUE;
}
PRESTypePluginKeyKind DDS_GenericMessageClassIdPlugin_get_key_kind() { return PRES_TYPEPLUGIN_NO_KEY; }
unsigned int DDS_GenericMessageClassIdPlugin_get_serialized_sample_max_size_ex(PRESTypePluginEndpointData,
                                                                              DDS_Boolean *overflow, DDS_Boolean,
                                                                              QEXEncapsulationId, unsigned int) {
  if (overflow != nullptr) *overflow = DDS_BOOLEAN_TRUE;
  return dds_generated_struct::kUnboundedSerializedSize;
}
unsigned int DDS_GenericMessageClassIdPlugin_get_serialized_sample_max_size(PRESTypePluginEndpointData ed,
                                                                           DDS_Boolean include,
                                                                           QEXEncapsulationId id, unsigned int a) {
  return DDS_GenericMessageClassIdPlugin_get_serialized_sample_max_size_ex(ed, nullptr, include, id, a);
}
unsigned int DDS_GenericMessageClassIdPlugin_get_serialized_key_max_size_ex(PRESTypePluginEndpointData ed,
                                                                           DDS_Boolean *overflow, DDS_Boolean include,
                                                                           QEXEncapsulationId id, unsigned int a) {
  return DDS_GenericMessageClassIdPlugin_get_serialized_sample_max_size_ex(ed, overflow, include, id, a);
}
unsigned int DDS_GenericMessageClassIdPlugin_get_serialized_key_max_size(PRESTypePluginEndpointData ed,
                                                                        DDS_Boolean include, QEXEncapsulationId id,
                                                                        unsigned int a) {
  return DDS_GenericMessageClassIdPlugin_get_serialized_sample_max_size_ex(ed, nullptr, include, id, a);
}
unsigned int DDS_GenericMessageClassIdPlugin_get_serialized_sample_min_size(PRESTypePluginEndpointData,
                                                                           DDS_Boolean include,
                                                                           QEXEncapsulationId id, unsigned int a) {
  unsigned int e = 0;
  if (!sizeStart(include, id, &a, &e)) return 1;
  return e + minStringEnd(a) - a;
}
unsigned int DDS_GenericMessageClassIdPlugin_get_serialized_sample_size(PRESTypePluginEndpointData,
                                                                       DDS_Boolean include, QEXEncapsulationId id,
                                                                       unsigned int a, const ClassId *sample) {
  if (sample == nullptr) return 0;
  unsigned int e = 0;
  if (!sizeStart(include, id, &a, &e)) return 1;
  const unsigned int characters = *sample != nullptr ? static_cast<unsigned int>(strlen(*sample)) + 1u : 0u;
  return e + alignUp(a, 4) + 4 + characters - a;
}

// ---------------------------------------------------------------------------------------------
// The message
// ---------------------------------------------------------------------------------------------
namespace {

constexpr auto kSerializeHolder = serializeAs<DDS_DataHolder, DDS_DataHolderPlugin_serialize>;
constexpr auto kDeserializeHolder = deserializeAs<DDS_DataHolder, DDS_DataHolderPlugin_deserialize_sample>;
constexpr auto kSkipHolder = skipAs<DDS_DataHolderPlugin_skip>;
constexpr auto kSizeHolder = sizeAs<DDS_DataHolder, DDS_DataHolderPlugin_get_serialized_sample_size>;
constexpr auto kPrintHolder = printAs<DDS_DataHolder, DDS_DataHolderPluginSupport_print_data>;

struct MessageCodec {
  using Type = Message;
  static constexpr const char *heapName = "DDS_ParticipantGenericMessage";
  static constexpr bool extensible = true;

  static bool initialize(Type *s, const DDS_TypeAllocationParams_t *params) {
    if (!DDS_MessageIdentity_initialize_w_params(&s->message_identity, params) ||
        !DDS_MessageIdentity_initialize_w_params(&s->related_message_identity, params) ||
        !DDS_GUID_t_initialize_w_params(&s->destination_participant_key, params) ||
        !DDS_GUID_t_initialize_w_params(&s->destination_endpoint_key, params) ||
        !DDS_GUID_t_initialize_w_params(&s->source_endpoint_key, params) ||
        !DDS_GenericMessageClassId_initialize_w_params(&s->message_class_id, params)) {
      return false;
    }
    if (!params->allocate_memory) return DDS_DataHolderSeq_set_length(&s->message_data, 0) != 0;
    return DDS_DataHolderSeq_initialize(&s->message_data) &&
           DDS_DataHolderSeq_set_element_allocation_params(&s->message_data, params) &&
           DDS_DataHolderSeq_set_maximum(&s->message_data, 0);
  }
  static void zero(Type *s) {
    DDS_TypeAllocationParams_t params;
    params.allocate_pointers = DDS_BOOLEAN_FALSE;
    params.allocate_optional_members = DDS_BOOLEAN_FALSE;
    params.allocate_memory = DDS_BOOLEAN_FALSE;
    (void)initialize(s, &params);
  }
  static void finalizeMembers(Type *s, const DDS_TypeDeallocationParams_t *params) {
    DDS_MessageIdentity_finalize_w_params(&s->message_identity, params);
    DDS_MessageIdentity_finalize_w_params(&s->related_message_identity, params);
    DDS_GUID_t_finalize_w_params(&s->destination_participant_key, params);
    DDS_GUID_t_finalize_w_params(&s->destination_endpoint_key, params);
    DDS_GUID_t_finalize_w_params(&s->source_endpoint_key, params);
    DDS_GenericMessageClassId_finalize_w_params(&s->message_class_id, params);
    (void)DDS_DataHolderSeq_set_element_deallocation_params(&s->message_data, params);
    (void)DDS_DataHolderSeq_finalize(&s->message_data);
  }
  static void finalizeOptionalMembers(Type *s, DDS_Boolean deletePointers) {
    DDS_MessageIdentity_finalize_optional_members(&s->message_identity, deletePointers);
    DDS_MessageIdentity_finalize_optional_members(&s->related_message_identity, deletePointers);
    DDS_GUID_t_finalize_optional_members(&s->destination_participant_key, deletePointers);
    DDS_GUID_t_finalize_optional_members(&s->destination_endpoint_key, deletePointers);
    DDS_GUID_t_finalize_optional_members(&s->source_endpoint_key, deletePointers);
    const DDS_Long n = DDS_DataHolderSeq_get_length(&s->message_data);
    for (DDS_Long i = 0; i < n; ++i) {
      DDS_DataHolder_finalize_optional_members(DDS_DataHolderSeq_get_reference(&s->message_data, i), deletePointers);
    }
  }
  static DDS_Boolean copyData(Type *dst, const Type *src) {
    if (dst == nullptr || src == nullptr) return DDS_BOOLEAN_FALSE;
    const bool ok = DDS_MessageIdentity_copy(&dst->message_identity, &src->message_identity) &&
                    DDS_MessageIdentity_copy(&dst->related_message_identity, &src->related_message_identity) &&
                    DDS_GUID_t_copy(&dst->destination_participant_key, &src->destination_participant_key) &&
                    DDS_GUID_t_copy(&dst->destination_endpoint_key, &src->destination_endpoint_key) &&
                    DDS_GUID_t_copy(&dst->source_endpoint_key, &src->source_endpoint_key) &&
                    DDS_GenericMessageClassId_copy(&dst->message_class_id, &src->message_class_id) &&
                    DDS_DataHolderSeq_copy(&dst->message_data, &src->message_data) != nullptr;
    return ok ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  }
  static void printMembers(const Type *s, int level) {
    const auto indent = static_cast<unsigned int>(level);
    DDS_MessageIdentityPluginSupport_print_data(&s->message_identity, "message_identity", indent);
    DDS_MessageIdentityPluginSupport_print_data(&s->related_message_identity, "related_message_identity", indent);
    DDS_GUID_tPluginSupport_print_data(&s->destination_participant_key, "destination_participant_key", indent);
    DDS_GUID_tPluginSupport_print_data(&s->destination_endpoint_key, "destination_endpoint_key", indent);
    DDS_GUID_tPluginSupport_print_data(&s->source_endpoint_key, "source_endpoint_key", indent);
    DDS_GenericMessageClassIdPluginSupport_print_data(&s->message_class_id, "message_class_id", indent);
    printElements(s->message_data, kPrintHolder, "message_data", level);
  }
  static bool write(PRESTypePluginEndpointData ed, QEXCdrStream *st, const Type *s, QEXEncapsulationId id,
                    void *qos) {
    constexpr DDS_Boolean F = DDS_BOOLEAN_FALSE;
    constexpr DDS_Boolean T = DDS_BOOLEAN_TRUE;
    return DDS_MessageIdentityPlugin_serialize(ed, &s->message_identity, st, F, id, T, qos) &&
           DDS_MessageIdentityPlugin_serialize(ed, &s->related_message_identity, st, F, id, T, qos) &&
           DDS_GUID_tPlugin_serialize(ed, &s->destination_participant_key, st, F, id, T, qos) &&
           DDS_GUID_tPlugin_serialize(ed, &s->destination_endpoint_key, st, F, id, T, qos) &&
           DDS_GUID_tPlugin_serialize(ed, &s->source_endpoint_key, st, F, id, T, qos) &&
           DDS_GenericMessageClassIdPlugin_serialize(ed, &s->message_class_id, st, F, id, T, qos) &&
           writeElements(st, s->message_data, kSerializeHolder, id, ed, qos);
  }
  static ReadOutcome read(PRESTypePluginEndpointData ed, QEXCdrStream *st, Type *s, void *qos) {
    constexpr DDS_Boolean F = DDS_BOOLEAN_FALSE;
    constexpr DDS_Boolean T = DDS_BOOLEAN_TRUE;
    if (!DDS_MessageIdentityPlugin_deserialize_sample(ed, &s->message_identity, st, F, T, qos) ||
        !DDS_MessageIdentityPlugin_deserialize_sample(ed, &s->related_message_identity, st, F, T, qos) ||
        !DDS_GUID_tPlugin_deserialize_sample(ed, &s->destination_participant_key, st, F, T, qos) ||
        !DDS_GUID_tPlugin_deserialize_sample(ed, &s->destination_endpoint_key, st, F, T, qos) ||
        !DDS_GUID_tPlugin_deserialize_sample(ed, &s->source_endpoint_key, st, F, T, qos) ||
        !DDS_GenericMessageClassIdPlugin_deserialize_sample(ed, &s->message_class_id, st, F, T, qos)) {
      return ReadOutcome::memberFailed;
    }
    return readElements(
        st, s->message_data, kMinDataHolderSize, kDeserializeHolder,
        [](DDS_DataHolderSeq *q, DDS_Long n) { return DDS_DataHolderSeq_set_maximum(q, n) != 0; },
        [](DDS_DataHolderSeq *q, DDS_Long n) { return DDS_DataHolderSeq_set_length(q, n) != 0; }, ed, qos);
  }
  static bool skip(PRESTypePluginEndpointData ed, QEXCdrStream *st, void *qos) {
    constexpr DDS_Boolean F = DDS_BOOLEAN_FALSE;
    constexpr DDS_Boolean T = DDS_BOOLEAN_TRUE;
    uint32_t n = 0;
    return DDS_MessageIdentityPlugin_skip(ed, st, F, T, qos) && DDS_MessageIdentityPlugin_skip(ed, st, F, T, qos) &&
           DDS_GUID_tPlugin_skip(ed, st, F, T, qos) && DDS_GUID_tPlugin_skip(ed, st, F, T, qos) &&
           DDS_GUID_tPlugin_skip(ed, st, F, T, qos) && QEXCdrStream_skipString(st, kUnboundedBound) &&
           QEXCdrStream_skipNonPrimitiveSequence(st, &n, sizeof(DDS_DataHolder), kSkipHolder, 0, 1, ed, qos);
  }
  static unsigned int maxSize(PRESTypePluginEndpointData, unsigned int) {
    return dds_generated_struct::kUnboundedSerializedSize;
  }
  static unsigned int minSize(unsigned int a) {
    unsigned int x = a;
    x += DDS_MessageIdentityPlugin_get_serialized_sample_min_size(nullptr, DDS_BOOLEAN_FALSE, 0, x);
    x += DDS_MessageIdentityPlugin_get_serialized_sample_min_size(nullptr, DDS_BOOLEAN_FALSE, 0, x);
    for (int i = 0; i < 3; ++i) x += DDS_GUID_tPlugin_get_serialized_sample_min_size(nullptr, DDS_BOOLEAN_FALSE, 0, x);
    return minSequenceEnd(minStringEnd(x)) - a;
  }
  static unsigned int size(PRESTypePluginDefaultEndpointData *ed, unsigned int a, const Type *s,
                           QEXEncapsulationId id) {
    constexpr DDS_Boolean F = DDS_BOOLEAN_FALSE;
    unsigned int x = a;
    x += DDS_MessageIdentityPlugin_get_serialized_sample_size(ed, F, id, x, &s->message_identity);
    x += DDS_MessageIdentityPlugin_get_serialized_sample_size(ed, F, id, x, &s->related_message_identity);
    x += DDS_GUID_tPlugin_get_serialized_sample_size(ed, F, id, x, &s->destination_participant_key);
    x += DDS_GUID_tPlugin_get_serialized_sample_size(ed, F, id, x, &s->destination_endpoint_key);
    x += DDS_GUID_tPlugin_get_serialized_sample_size(ed, F, id, x, &s->source_endpoint_key);
    x += stringSize(ed, x, s->message_class_id);
    const unsigned int data = elementsSize(ed, x, s->message_data, kSizeHolder, id);
    if (data == 0) return 0;
    return x + data - a;
  }
};

}  // namespace

DDS_UNBOUNDED_STRUCT_DEFINE_ELEMENT(DDS_ParticipantGenericMessage, MessageCodec)
DDS_UNBOUNDED_STRUCT_DEFINE_PLUGIN(DDS_ParticipantGenericMessage, MessageCodec)

QEXCdrTypeCode *DDS_ParticipantGenericMessage_get_typecode() {
  std::call_once(g_messageTcOnce, [] {
    g_messageDataTc._typeCode = DDS_DataHolder_get_typecode();
    g_members[0]._typeCode = DDS_MessageIdentity_get_typecode();
    g_members[1]._typeCode = DDS_MessageIdentity_get_typecode();
    g_members[2]._typeCode = DDS_GUID_t_get_typecode();
    g_members[3]._typeCode = DDS_GUID_t_get_typecode();
    g_members[4]._typeCode = DDS_GUID_t_get_typecode();
    g_members[5]._typeCode = &g_classIdTc;
    g_members[6]._typeCode = &g_messageDataTc;
  });
  return &g_messageTc;
}

DDS_ParticipantGenericMessage::DDS_ParticipantGenericMessage()
    : message_identity(),
      related_message_identity(),
      destination_participant_key(),
      destination_endpoint_key(),
      source_endpoint_key(),
      message_class_id(nullptr),
      message_data() {}

DDS_ParticipantGenericMessage::DDS_ParticipantGenericMessage(const DDS_ParticipantGenericMessage &src)
    : DDS_ParticipantGenericMessage() {
  if (DDS_ParticipantGenericMessage_initialize(this)) (void)DDS_ParticipantGenericMessage_copy(this, &src);
}

DDS_ParticipantGenericMessage &DDS_ParticipantGenericMessage::operator=(const DDS_ParticipantGenericMessage &src) {
  if (this != &src) (void)DDS_ParticipantGenericMessage_copy(this, &src);
  return *this;
}

DDS_ParticipantGenericMessage::~DDS_ParticipantGenericMessage() { DDS_ParticipantGenericMessage_finalize(this); }

// ---------------------------------------------------------------------------------------------
// The type plug-in record and the attach operations
// ---------------------------------------------------------------------------------------------
namespace {

int copySampleSlot(PRESTypePluginEndpointData ed, void *dst, const void *src) {
  return DDS_ParticipantGenericMessagePlugin_copy_sample(ed, static_cast<Message *>(dst),
                                                         static_cast<const Message *>(src));
}
int deserializeSlot(PRESTypePluginEndpointData ed, void **sample, int *, QEXCdrStream *s, int encap, int flag,
                    void *qos) {
  return DDS_ParticipantGenericMessagePlugin_deserialize(ed, reinterpret_cast<Message **>(sample), nullptr, s,
                                                         encap ? 1 : 0, flag ? 1 : 0, qos);
}
void returnSampleSlot(PRESTypePluginEndpointData ed, void *sample, void *handle) {
  DDS_ParticipantGenericMessagePlugin_return_sample(ed, static_cast<Message *>(sample), handle);
}
uint32_t maxSizeSlot(PRESTypePluginEndpointData ed, int include, QEXEncapsulationId id, uint32_t a) {
  return DDS_ParticipantGenericMessagePlugin_get_serialized_sample_max_size(ed, include ? 1 : 0, id, a);
}
uint32_t minSizeSlot(PRESTypePluginEndpointData ed, int include, QEXEncapsulationId id, uint32_t a) {
  return DDS_ParticipantGenericMessagePlugin_get_serialized_sample_min_size(ed, include ? 1 : 0, id, a);
}
constexpr auto kSerializeSlot = serializeAs<Message, DDS_ParticipantGenericMessagePlugin_serialize>;
constexpr auto kSizeSlot = sizeAs<Message, DDS_ParticipantGenericMessagePlugin_get_serialized_sample_size>;

void *createSample() { return DDS_ParticipantGenericMessagePluginSupport_create_data(); }
void destroySample(void *sample) { DDS_ParticipantGenericMessagePluginSupport_destroy_data(static_cast<Message *>(sample)); }

}  // namespace

PRESTypePlugin *DDS_ParticipantGenericMessagePlugin_new() {
  PRESTypePlugin *plugin = nullptr;
  if (QEXOsapiHeap_allocateStructure(&plugin, "struct PRESTypePlugin") == nullptr) return nullptr;
  *plugin = PRESTypePlugin{};
  plugin->onParticipantAttached = DDS_ParticipantGenericMessagePlugin_on_participant_attached;
  plugin->onParticipantDetached = DDS_ParticipantGenericMessagePlugin_on_participant_detached;
  plugin->onEndpointAttached = DDS_ParticipantGenericMessagePlugin_on_endpoint_attached;
  plugin->onEndpointDetached = DDS_ParticipantGenericMessagePlugin_on_endpoint_detached;
  plugin->copySampleFnc = copySampleSlot;
  plugin->createSampleFnc = PRESTypePluginDefaultEndpointData_createSample;
  plugin->destroySampleFnc = PRESTypePluginDefaultEndpointData_deleteSample;
  plugin->serializeFnc = kSerializeSlot;
  plugin->deserializeFnc = deserializeSlot;
  plugin->getSampleFnc = PRESTypePluginDefaultEndpointData_getSample;
  plugin->returnSampleFnc = returnSampleSlot;
  plugin->getSerializedSampleMaxSizeFnc = maxSizeSlot;
  plugin->getSerializedSampleMinSizeFnc = minSizeSlot;
  plugin->getSerializedSampleSizeFnc = kSizeSlot;
  plugin->getKeyKindFnc = DDS_ParticipantGenericMessagePlugin_get_key_kind;
  plugin->languageKind = PRES_TYPEPLUGIN_BUILTIN_TYPE;
  plugin->typePluginVersion = PRESTypePluginVersion{2, 0, 0, 0};
  plugin->getBufferFnc = PRESTypePluginDefaultEndpointData_getBuffer;
  plugin->returnBufferFnc = PRESTypePluginDefaultEndpointData_returnBuffer;
  plugin->endpointTypeName = "ParticipantGenericMessage";
  return plugin;
}

void DDS_ParticipantGenericMessagePlugin_delete(PRESTypePlugin *plugin) {
  if (plugin != nullptr) QEXOsapiHeap_freeStructure(plugin);
}

PRESTypePluginParticipantData DDS_ParticipantGenericMessagePlugin_on_participant_attached(
    void *, const PRESTypePluginParticipantInfo *participant_info, int, void *, const QEXCdrTypeCode *) {
  return PRESTypePluginDefaultParticipantData_new(participant_info);
}

void DDS_ParticipantGenericMessagePlugin_on_participant_detached(PRESTypePluginParticipantData participant_data) {
  PRESTypePluginDefaultParticipantData_delete(participant_data);
}

PRESTypePluginEndpointData DDS_ParticipantGenericMessagePlugin_on_endpoint_attached(
    PRESTypePluginParticipantData participant_data, const PRESTypePluginEndpointInfo *endpoint_info, int, void *) {
  PRESTypePluginEndpointData ed = PRESTypePluginDefaultEndpointData_newWithSampleFunctions(
      participant_data, endpoint_info, createSample, destroySample, nullptr, nullptr);
  if (ed == nullptr) return nullptr;
  if (endpoint_info == nullptr || endpoint_info->endpointKind != PRES_TYPEPLUGIN_ENDPOINT_WRITER) return ed;
  static_cast<PRESTypePluginDefaultEndpointData *>(ed)->_serializedSampleMaxSize =
      DDS_ParticipantGenericMessagePlugin_get_serialized_sample_max_size(ed, DDS_BOOLEAN_FALSE,
                                                                         ENCAPSULATION_ID_CDR_BE, 0);
  if (!PRESTypePluginDefaultEndpointData_createWriterPool(ed, endpoint_info, maxSizeSlot, ed, kSizeSlot, ed)) {
    PRESTypePluginDefaultEndpointData_delete(ed);
    return nullptr;
  }
  return ed;
}

void DDS_ParticipantGenericMessagePlugin_on_endpoint_detached(PRESTypePluginEndpointData endpoint_data) {
  PRESTypePluginDefaultEndpointData_delete(endpoint_data);
}

void DDS_ParticipantGenericMessagePlugin_return_sample(PRESTypePluginEndpointData endpoint_data,
                                                       DDS_ParticipantGenericMessage *sample, void *handle) {
  DDS_ParticipantGenericMessage_finalize_optional_members(sample, DDS_BOOLEAN_TRUE);
  PRESTypePluginDefaultEndpointData_returnSample(endpoint_data, sample, handle);
}
