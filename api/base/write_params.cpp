/*
 * Manages the parameter record of a write and converts it at two boundaries: to the presentation
 * writer's parameters before a write, and to and from sample information. For a write, the
 * consistency check judges the record, the conversion builds the writer's parameters from a reset
 * state, and the resolving step afterwards brings the identity used back into the record. The
 * cookie is the one field that needs finalizing and whose copy can fail here. Converted parameters
 * borrow the record's handle and cookie, so the record must stay alive and unchanged while they
 * are in use.
 */
#include <cstdint>
#include <type_traits>

#include "api/base/api_log.h"
#include "api/base/cookie_conversions.h"
#include "api/base/write_params_conversions.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_INFRASTRUCTURE;
// Application flag bits a write may carry: 0 to 15.
constexpr uint32_t kApplicationFlagBits = 0xFFFFu;
// The data protection kind of a writer that works with secure instance handles, and the valid
// flag of such a handle.
constexpr DDS_Long kProtectedDataKind = 2;
constexpr int32_t kSecureHandle = 2;

// A constructor and a destructor do not prevent standard layout, but a virtual method or members
// of mixed access would, and this stops the build then.
static_assert(std::is_standard_layout_v<DDS_WriteParams_t>);

bool isUnknownIdentity(const DDS_SampleIdentity_t &identity) {
  return DDS_SampleIdentity_equals(&identity, &DDS_UNKNOWN_SAMPLE_IDENTITY) != 0;
}

bool isUnknownSequenceNumber(const DDS_SequenceNumber_t &sn) {
  return sn.high == DDS_SEQUENCE_NUMBER_UNKNOWN.high && sn.low == DDS_SEQUENCE_NUMBER_UNKNOWN.low;
}

bool guidsEqual(const DDS_GUID_t &a, const DDS_GUID_t &b) { return DDS_GUID_equals(&a, &b) != 0; }

// Unknown here means a zero GUID together with the unknown sequence number; both are set so that
// no half-known identity arises.
void setUnknownIdentity(PRESOriginalWriterInfo *identity) {
  identity->writerGuid = MIGRtpsGuid{};
  identity->sn = DDS_SEQUENCE_NUMBER_UNKNOWN;
}

// The sample information a write describes before anything is filled in: an invalid source and
// reception time, nil handles, unknown sequence numbers, zero GUIDs and counts.
void setDefaultSampleInfo(DDS_SampleInfo *info) {
  *info = DDS_SampleInfo{};
  info->source_timestamp = DDS_TIME_INVALID;
  info->reception_timestamp = DDS_TIME_INVALID;
  info->instance_handle = DDS_HANDLE_NIL;
  info->publication_handle = DDS_HANDLE_NIL;
  info->publication_sequence_number = DDS_SEQUENCE_NUMBER_UNKNOWN;
  info->reception_sequence_number = DDS_SEQUENCE_NUMBER_UNKNOWN;
  info->publication_virtual_sequence_number = DDS_SEQUENCE_NUMBER_UNKNOWN;
  info->original_publication_virtual_sequence_number = DDS_SEQUENCE_NUMBER_UNKNOWN;
  info->related_original_publication_virtual_sequence_number = DDS_SEQUENCE_NUMBER_UNKNOWN;
}

}  // namespace

// Overwrites the record without releasing anything, so one that already holds a cookie must be
// finalized first. The write's own identity starts as automatic, whereas the related identity
// starts as unknown, meaning that no related sample is named.
void DDS_WriteParams_t_initialize(DDS_WriteParams_t *self) {
  DDSLog_checkParameter(SUB, "DDS_WriteParams_t_initialize", self == nullptr, "self", return);
  self->replace_auto = DDS_BOOLEAN_FALSE;
  self->identity = DDS_AUTO_SAMPLE_IDENTITY;
  self->related_sample_identity = DDS_UNKNOWN_SAMPLE_IDENTITY;
  self->source_timestamp = DDS_TIME_INVALID;
  DDS_Cookie_t_initialize(&self->cookie);
  self->handle = DDS_HANDLE_NIL;
  self->priority = 0;
  self->reserved_boolean = DDS_BOOLEAN_FALSE;
  self->flag = 0;
  DDS_GUID_zero(&self->source_guid);
  DDS_GUID_zero(&self->related_source_guid);
  DDS_GUID_zero(&self->related_reader_guid);
  DDS_GUID_zero(&self->reserved_guid);
}

// Only the cookie is finalized; the other fields keep their values, so the record must be
// initialized again before they count as defaults.
void DDS_WriteParams_t_finalize(DDS_WriteParams_t *self) {
  DDSLog_checkParameter(SUB, "DDS_WriteParams_t_finalize", self == nullptr, "self", return);
  DDS_Cookie_t_finalize(&self->cookie);
}

// The order matters: the cookie has to be finalized before initialization overwrites it. A null
// self is reported by both calls, each under its own name, and otherwise ignored.
void DDS_WriteParams_reset(DDS_WriteParams_t *self) {
  DDS_WriteParams_t_finalize(self);
  DDS_WriteParams_t_initialize(self);
}

// Copies into an already initialized record, because the cookie copy works on the cookie that self
// holds. Returns self, or null after a null argument or a failed cookie copy.
DDS_WriteParams_t *DDS_WriteParams_copy(DDS_WriteParams_t *self, const DDS_WriteParams_t *src) {
  static const char *const METHOD = "DDS_WriteParams_copy";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, src == nullptr, "src", return nullptr);
  self->replace_auto = src->replace_auto;
  DDS_GUID_copy(&self->related_reader_guid, &src->related_reader_guid);
  DDS_GUID_copy(&self->source_guid, &src->source_guid);
  self->identity = src->identity;
  DDS_GUID_copy(&self->related_source_guid, &src->related_source_guid);
  DDS_GUID_copy(&self->reserved_guid, &src->reserved_guid);
  self->related_sample_identity = src->related_sample_identity;
  self->source_timestamp = src->source_timestamp;
  // The one step whose failure ends the copy. The fields above already have the source's values by
  // then, while handle, priority, reserved_boolean and flag still have their old ones, so after a
  // null result self is a mixture of both records.
  if (DDS_Cookie_t_copy(&self->cookie, &src->cookie) == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "cookie");
    return nullptr;
  }
  (void)DDS_InstanceHandle_tcopy_from_pres_instance_handle(&self->handle, &src->handle);
  self->priority = src->priority;
  self->reserved_boolean = src->reserved_boolean;
  self->flag = src->flag;
  return self;
}

DDS_Boolean DDS_WriteParams_equals(const DDS_WriteParams_t *left, const DDS_WriteParams_t *right) {
  // Two null records are equal, and a null one differs from a real one; neither case is logged.
  if (left == nullptr || right == nullptr) return left == right ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  // Every field takes part, replace_auto and the reserved ones included, so a field added to the
  // record must be added here and in the copy. The time stamp is compared by its two parts, so two
  // invalid stamps with different nanoseconds are unequal.
  const bool equal =
      left->replace_auto == right->replace_auto && guidsEqual(left->related_reader_guid, right->related_reader_guid) &&
      guidsEqual(left->source_guid, right->source_guid) && guidsEqual(left->reserved_guid, right->reserved_guid) &&
      DDS_SampleIdentity_equals(&left->identity, &right->identity) &&
      guidsEqual(left->related_source_guid, right->related_source_guid) &&
      DDS_SampleIdentity_equals(&left->related_sample_identity, &right->related_sample_identity) &&
      left->source_timestamp.sec == right->source_timestamp.sec &&
      left->source_timestamp.nanosec == right->source_timestamp.nanosec &&
      DDS_Cookie_equals(&left->cookie, &right->cookie) && DDS_InstanceHandle_equals(&left->handle, &right->handle) &&
      left->priority == right->priority && left->reserved_boolean == right->reserved_boolean &&
      left->flag == right->flag;
  return equal ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

// Checks flag, related identity and handle in that order and logs just the first one that fails.
// The data protection kind comes from the caller because the record does not know its writer.
DDS_Boolean DDS_WriteParams_is_consistent(const DDS_WriteParams_t *self, DDS_Long data_protection_kind) {
  static const char *const METHOD = "DDS_WriteParams_is_consistent";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_BOOLEAN_FALSE);
  // 0x8001 passes, while 0x10000 has bit 16 set and is rejected.
  if ((static_cast<uint32_t>(self->flag) & ~kApplicationFlagBits) != 0) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "flag (only bits 0-15 are valid)");
    return DDS_BOOLEAN_FALSE;
  }
  const DDS_SampleIdentity_t &related = self->related_sample_identity;
  // The related identity must be wholly unknown or wholly known. A real GUID with the unknown
  // sequence number is rejected, as is a real sequence number with the unknown GUID.
  if (!isUnknownIdentity(related) &&
      (guidsEqual(related.writer_guid, DDS_GUID_UNKNOWN) || isUnknownSequenceNumber(related.sequence_number))) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "related_sample_identity");
    return DDS_BOOLEAN_FALSE;
  }
  // A handle that is not valid, such as the nil one, suits both kinds of writer. Otherwise the two
  // must agree: kind 2 needs a valid flag of 2, and other kinds need a different non-zero flag.
  // With kind 2 and flag 1 the write is refused.
  if (self->handle.isValid != 0) {
    const bool secureWriter = data_protection_kind == kProtectedDataKind;
    const bool secureHandle = self->handle.isValid == kSecureHandle;
    if (secureWriter != secureHandle) {
      // The two differ here, so the word logged, chosen from the handle, names the writer's kind:
      // a secure handle means a writer that is not secure.
      DDSLog_error(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_INCOMPATIBLE_HANDLE_ss, "handle",
                   secureHandle ? "Non-Secure" : "Secure");
      return DDS_BOOLEAN_FALSE;
    }
  }
  return DDS_BOOLEAN_TRUE;
}

void DDS_WriteParams_reset_presentation_paramsI(PRESPsWriterWriteParams *dst) {
  dst->timestamp = nullptr;
  dst->cookie = nullptr;
  dst->handle = nullptr;
  dst->priority = 0;
  dst->flushOnWrite = 0;
  setUnknownIdentity(&dst->identity);
  setUnknownIdentity(&dst->relatedIdentity);
  dst->flags = 0;
  PRESOctetGuid_setZero(&dst->relatedReaderGuid);
  PRESOctetGuid_setZero(&dst->sourceGuid);
  PRESOctetGuid_setZero(&dst->relatedSourceGuid);
  PRESOctetGuid_setZero(&dst->topicQueryGuid);
  dst->locatorList = nullptr;
}

void DDS_WriteParams_to_presentation_params(DDS_WriteParams_t *self, PRESPsWriterWriteParams *dst,
                                            QEXNtpTime *timestamp, PRESSequenceOctet *cookie) {
  static const char *const METHOD = "DDS_WriteParams_to_presentation_params";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return);
  DDSLog_precondition(SUB, METHOD, dst == ((void *)0), return);
  DDSLog_precondition(SUB, METHOD, timestamp == ((void *)0), return);
  DDSLog_precondition(SUB, METHOD, cookie == ((void *)0), return);
  // Starting from the reset state gives meaning to whatever is not filled below: an unknown
  // related identity, a missing time stamp and the locator list keep their defaults, and the
  // write's own identity stays unknown.
  DDS_WriteParams_reset_presentation_paramsI(dst);
  if (!isUnknownIdentity(self->related_sample_identity)) {
    dst->relatedIdentity.sn = self->related_sample_identity.sequence_number;
    DDS_GUID_copy_to_pres_guid(&self->related_sample_identity.writer_guid, &dst->relatedIdentity.writerGuid);
  }
  // The interface's handle is the presentation layer's: the writer reads the record's own.
  dst->handle = &self->handle;
  // With negative seconds the caller's timestamp variable is left untouched and dst keeps its null
  // pointer, so the variable must be read through dst only.
  if (self->source_timestamp.sec >= 0) {
    DDS_Time_to_ntp_time(&self->source_timestamp, timestamp);
    dst->timestamp = timestamp;
  }
  // The caller's variable is filled and linked even for an empty cookie, so dst->cookie is not
  // null after this call.
  DDS_Cookie_to_presentation_cookieI(&self->cookie, cookie);
  dst->cookie = cookie;
  dst->priority = self->priority;
  dst->flushOnWrite = self->reserved_boolean != 0 ? 1 : 0;
  dst->flags = self->flag;
  DDS_GUID_copy_to_pres_octets(&self->related_reader_guid, &dst->relatedReaderGuid);
  DDS_GUID_copy_to_pres_octets(&self->source_guid, &dst->sourceGuid);
  DDS_GUID_copy_to_pres_octets(&self->related_source_guid, &dst->relatedSourceGuid);
  DDS_GUID_copy_to_pres_octets(&self->reserved_guid, &dst->topicQueryGuid);
}

void DDS_WriteParams_resolve_auto(DDS_WriteParams_t *self, const PRESPsWriterWriteParams *src) {
  static const char *const METHOD = "DDS_WriteParams_resolve_auto";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return);
  DDSLog_precondition(SUB, METHOD, src == ((void *)0), return);
  // Without replace_auto the record keeps the identity it was given, so an automatic one stays
  // automatic for a later write. With it, the identity is replaced by a concrete one, which a
  // reuse of the record then starts from.
  if (!self->replace_auto) return;
  DDS_GUID_copy_from_pres_guid(&self->identity.writer_guid, &src->identity.writerGuid);
  self->identity.sequence_number = src->identity.sn;
}

void DDS_WriteParams_to_pres_sample_info(const DDS_WriteParams_t *self, DDS_SampleInfo *info) {
  static const char *const METHOD = "DDS_WriteParams_to_pres_sample_info";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return);
  DDSLog_precondition(SUB, METHOD, info == ((void *)0), return);
  // Everything info held before is overwritten. What the record cannot supply, such as the
  // reception time and the publication handle, stays at these defaults.
  setDefaultSampleInfo(info);
  // The same identity goes into both pairs. Reading the sample identity back uses the original
  // pair, so that pair must be filled for a round trip to return it.
  DDS_GUID_copy(&info->publication_virtual_guid, &self->identity.writer_guid);
  info->publication_virtual_sequence_number = self->identity.sequence_number;
  DDS_GUID_copy(&info->original_publication_virtual_guid, &self->identity.writer_guid);
  info->original_publication_virtual_sequence_number = self->identity.sequence_number;
  DDS_GUID_copy(&info->related_original_publication_virtual_guid, &self->related_sample_identity.writer_guid);
  info->related_original_publication_virtual_sequence_number = self->related_sample_identity.sequence_number;
  // Any negative seconds become the one invalid time, so a stamp of -5 seconds does not reach the
  // sample information as it is.
  info->source_timestamp = self->source_timestamp.sec < 0 ? DDS_TIME_INVALID : self->source_timestamp;
  (void)DDS_InstanceHandle_tcopy_to_pres_instance_handle(&self->handle, &info->instance_handle);
  info->flag = self->flag;
  DDS_GUID_copy(&info->source_guid, &self->source_guid);
  DDS_GUID_copy(&info->related_source_guid, &self->related_source_guid);
  DDS_GUID_copy(&info->related_subscription_guid, &self->related_reader_guid);
  DDS_GUID_copy(&info->topic_query_guid, &self->reserved_guid);
}

// The record must be initialized beforehand, since the fields not taken from info are left as they
// are. The time stamp is taken over unchanged, without the normalization done in the other
// direction.
void DDS_WriteParams_from_sample_info(DDS_WriteParams_t *self, const DDS_SampleInfo *info) {
  static const char *const METHOD = "DDS_WriteParams_from_sample_info";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return);
  DDSLog_precondition(SUB, METHOD, info == ((void *)0), return);
  DDS_SampleInfo_get_sample_identity(info, &self->identity);
  DDS_SampleInfo_get_related_sample_identity(info, &self->related_sample_identity);
  self->source_timestamp = info->source_timestamp;
  self->handle = info->instance_handle;
  self->flag = info->flag;
  DDS_GUID_copy(&self->source_guid, &info->source_guid);
  DDS_GUID_copy(&self->related_source_guid, &info->related_source_guid);
  DDS_GUID_copy(&self->related_reader_guid, &info->related_subscription_guid);
  DDS_GUID_copy(&self->reserved_guid, &info->topic_query_guid);
}

// Reads the original publication pair, not the plain publication pair, so where the two differ the
// result names the original writer's sample.
void DDS_SampleInfo_get_sample_identity(const DDS_SampleInfo *info, DDS_SampleIdentity_t *identity) {
  DDS_GUID_copy(&identity->writer_guid, &info->original_publication_virtual_guid);
  identity->sequence_number = info->original_publication_virtual_sequence_number;
}

void DDS_SampleInfo_get_related_sample_identity(const DDS_SampleInfo *info, DDS_SampleIdentity_t *identity) {
  DDS_GUID_copy(&identity->writer_guid, &info->related_original_publication_virtual_guid);
  identity->sequence_number = info->related_original_publication_virtual_sequence_number;
}

DDS_WriteParams_t::DDS_WriteParams_t()
    : replace_auto(DDS_BOOLEAN_FALSE),
      identity(),
      related_sample_identity(),
      source_timestamp(DDS_TIME_INVALID),
      cookie(),
      handle(DDS_HANDLE_NIL),
      priority(0),
      reserved_boolean(DDS_BOOLEAN_FALSE),
      flag(0),
      source_guid{},
      related_source_guid{},
      related_reader_guid{},
      reserved_guid{} {
  // The list above only value-initializes the identities; this call makes the write's own identity
  // automatic and the related one unknown, so a constructed record equals a reset one.
  DDS_WriteParams_t_initialize(this);
}

// Finalizes the cookie, so a record going out of scope needs no explicit call.
DDS_WriteParams_t::~DDS_WriteParams_t() { DDS_WriteParams_t_finalize(this); }
