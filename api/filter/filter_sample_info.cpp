// The filter sample information: value operations and the static type code through which the SQL
// filter resolves "@" names. The type codes are constant-initialized with every link in place, so
// the record is complete before any code runs and compilations on several threads at once never
// race on a first call.
#include "korvane/dds_filter_sample_info.h"

#include <cstdint>

#include "api/base/api_log.h"
#include "korvane/dds_typecode_factory.h"
#include "presentation/values/value_types.h"

namespace {

constexpr const char *kInitializeMethod = "DDS_FilterSampleInfo_initialize";
constexpr const char *kCopyMethod = "DDS_FilterSampleInfo_copy";
constexpr const char *kFromPresMethod = "DDS_FilterSampleInfo_from_pres_filter_sample_info";

// Names are never written through; the records want them writable.
char g_filterSampleInfoName[] = "DDS_FilterSampleInfo";
char g_sampleIdentityName[] = "DDS_SampleIdentity";
char g_guidName[] = "DDS_GUID";
char g_sequenceNumberName[] = "DDS_SequenceNumber";
char g_valueName[] = "value";
char g_highName[] = "high";
char g_lowName[] = "low";
char g_writerGuidName[] = "writer_guid";
char g_sequenceNumberMemberName[] = "sequence_number";
char g_relatedSampleIdentityName[] = "related_sample_identity";
char g_relatedSourceGuidName[] = "related_source_guid";
char g_relatedReaderGuidName[] = "related_reader_guid";

// A required, public, inline member that is not a key.
constexpr QEXCdrTypeCodeMember member(char *name, int32_t id, QEXCdrTypeCode *type) {
  return QEXCdrTypeCodeMember{name,    id, 0, QEX_CDR_NOT_BITFIELD, type, 0, 0, 0, nullptr,
                              QEX_CDR_TYPE_CODE_NONKEY_REQUIRED_MEMBER, QEX_CDR_PUBLIC_MEMBER, 1, nullptr};
}

// The records are final structures: they are never serialized, only laid out in memory.
constexpr QEXCdrTypeCode structOf(char *name, QEXCdrTypeCodeMember *members, uint32_t count) {
  return QEXCdrTypeCode{QEX_CDR_TK_STRUCT | QEX_CDR_TYPE_CODE_FINAL, 0, -1, name, nullptr, 0, 0, nullptr, count,
                        members, QEX_CDR_VM_NONE, nullptr};
}

// The records are defined from the innermost outwards because each takes the address of those it
// contains. They are not const, since members and type codes link through pointers to non-const
// records; constinit makes the compiler reject an initializer that would have to run at startup.
constinit QEXCdrTypeCode g_guidValueTc{QEX_CDR_TK_ARRAY, 0, -1, nullptr, &DDS_g_tc_octet, 16, 1, nullptr, 0,
                                       nullptr, QEX_CDR_VM_NONE, nullptr};
constinit QEXCdrTypeCodeMember g_guidMembers[] = {member(g_valueName, 0, &g_guidValueTc)};
constinit QEXCdrTypeCode g_guidTc = structOf(g_guidName, g_guidMembers, 1);

// The ids follow the position in the array, high 0 and low 1, and the count handed to structOf
// must match the number of entries.
constinit QEXCdrTypeCodeMember g_sequenceNumberMembers[] = {member(g_highName, 0, &DDS_g_tc_long),
                                                            member(g_lowName, 1, &DDS_g_tc_ulong)};
constinit QEXCdrTypeCode g_sequenceNumberTc = structOf(g_sequenceNumberName, g_sequenceNumberMembers, 2);

constinit QEXCdrTypeCodeMember g_sampleIdentityMembers[] = {
    member(g_writerGuidName, 0, &g_guidTc), member(g_sequenceNumberMemberName, 1, &g_sequenceNumberTc)};
constinit QEXCdrTypeCode g_sampleIdentityTc = structOf(g_sampleIdentityName, g_sampleIdentityMembers, 2);

// g_guidTc is shared: it describes the writer GUID inside the sample identity as well as the two
// GUID members here. The priority field has no entry, so names resolved through this type code
// reach the identity and the two GUIDs only.
constinit QEXCdrTypeCodeMember g_filterSampleInfoMembers[] = {
    member(g_relatedSampleIdentityName, 0, &g_sampleIdentityTc),
    member(g_relatedSourceGuidName, 1, &g_guidTc),
    member(g_relatedReaderGuidName, 2, &g_guidTc),
};
constinit QEXCdrTypeCode g_filterSampleInfoTc = structOf(g_filterSampleInfoName, g_filterSampleInfoMembers, 3);

}  // namespace

void DDS_FilterSampleInfo_initialize(DDS_FilterSampleInfo *self) {
  DDSLog_checkParameter(DDS_SUBMODULE_MASK_SQL_FILTER, kInitializeMethod, self == nullptr, "self", return);
  *self = DDS_FILTER_SAMPLE_INFO_DEFAULT;
}

// Copies field by field and returns self, or null when either argument is null; both checks come
// before the first write, so a failed call leaves self as it was.
DDS_FilterSampleInfo *DDS_FilterSampleInfo_copy(DDS_FilterSampleInfo *self, const DDS_FilterSampleInfo *src) {
  DDSLog_checkParameter(DDS_SUBMODULE_MASK_SQL_FILTER, kCopyMethod, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(DDS_SUBMODULE_MASK_SQL_FILTER, kCopyMethod, src == nullptr, "src", return nullptr);
  DDS_SampleIdentity_t_copy(&self->related_sample_identity, &src->related_sample_identity);
  DDS_GUID_copy(&self->related_source_guid, &src->related_source_guid);
  DDS_GUID_copy(&self->related_reader_guid, &src->related_reader_guid);
  self->priority = src->priority;
  return self;
}

// Two null pointers count as equal and a null never equals a record. Nothing is logged for null
// here, unlike in copy and initialize, because null is a valid operand.
DDS_Boolean DDS_FilterSampleInfo_equals(const DDS_FilterSampleInfo *a, const DDS_FilterSampleInfo *b) {
  if (a == nullptr || b == nullptr) {
    return (a == nullptr && b == nullptr) ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  }
  if (!DDS_SampleIdentity_equals(&a->related_sample_identity, &b->related_sample_identity) ||
      !DDS_GUID_equals(&a->related_source_guid, &b->related_source_guid) ||
      !DDS_GUID_equals(&a->related_reader_guid, &b->related_reader_guid)) {
    return DDS_BOOLEAN_FALSE;
  }
  return a->priority == b->priority ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

// The record holds GUIDs, a sequence number and a priority by value and owns no heap memory, so
// there is nothing to release; the argument is not looked at, so null is allowed.
void DDS_FilterSampleInfo_finalize(DDS_FilterSampleInfo *) {}

// Builds the public record from the presentation layer's one. The original virtual writer GUID and
// its sequence number together become the related sample identity. GUIDs go through an octet
// conversion, while the two halves of the sequence number and the priority are assigned directly.
// Every field that copy handles is written here, so self needs no earlier initialize.
void DDS_FilterSampleInfo_from_pres_filter_sample_info(DDS_FilterSampleInfo *self, const PRESFilterSampleInfo *other) {
  DDSLog_checkParameter(DDS_SUBMODULE_MASK_SQL_FILTER, kFromPresMethod, self == nullptr, "self", return);
  DDSLog_checkParameter(DDS_SUBMODULE_MASK_SQL_FILTER, kFromPresMethod, other == nullptr, "other", return);
  DDS_GUID_copy_from_pres_octets(&self->related_sample_identity.writer_guid, &other->relatedOriginalVirtualWriterGuid);
  self->related_sample_identity.sequence_number.high = other->relatedOriginalVirtualSn.high;
  self->related_sample_identity.sequence_number.low = other->relatedOriginalVirtualSn.low;
  DDS_GUID_copy_from_pres_octets(&self->related_source_guid, &other->relatedSourceGuid);
  DDS_GUID_copy_from_pres_octets(&self->related_reader_guid, &other->relatedReaderGuid);
  self->priority = other->priority;
}

// Returns the same static record on each call; the caller must neither change nor free it.
const DDS_TypeCode *DDS_FilterSampleInfo_get_typecode() { return &g_filterSampleInfoTc; }
