// The security helpers offered to plug-ins: trusted participant information, the sample-hash
// test and the secure-submessage readers and writers over the presentation layer's codecs.
#include "korvane/dds_security_support.h"

#include "api/base/api_log.h"
#include "presentation/channel_types/secure_submessage.h"
#include "presentation/participant/participant_types.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
}  // namespace

static_assert(sizeof(DDS_TrustedParticipantInfo) == sizeof(PRESTrustedParticipantInfo),
              "trusted participant information: 2 vendor octets and 4 version octets");

void DDS_TrustedParticipantInfo_fromPresentationQosPolicy(DDS_TrustedParticipantInfo *info,
                                                          const PRESTrustedParticipantInfo *presentation_info) {
  const char *const METHOD = "DDS_TrustedParticipantInfo_fromPresentationQosPolicy";
  DDSLog_precondition(SUB, METHOD, info == ((void *)0), return);
  DDSLog_precondition(SUB, METHOD, presentation_info == ((void *)0), return);
  info->vendor_id[0] = presentation_info->vendorId[0];
  info->vendor_id[1] = presentation_info->vendorId[1];
  info->product_version.major = presentation_info->productVersion.major;
  info->product_version.minor = presentation_info->productVersion.minor;
  info->product_version.release = presentation_info->productVersion.release;
  info->product_version.revision = presentation_info->productVersion.revision;
}

DDS_Boolean DDS_SampleHash_is_valid(const DDS_SampleHash_t *self) {
  DDSLog_precondition(SUB, "DDS_SampleHash_is_valid", self == ((void *)0), return DDS_BOOLEAN_FALSE);
  return PRESSampleHash_isValid(self) ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

int DDS_SecuritySubmessage_readBody(REDABuffer *body, const REDABuffer *buffer) {
  return PRESSecureSubmessage_deserializeBody(body, buffer);
}

int DDS_SecuritySubmessage_readPostfix(REDABuffer *body, const REDABuffer *buffer, DDS_Boolean rtps) {
  return PRESSecureSubmessage_deserializePostfix(body, buffer, rtps);
}

int DDS_SecuritySubmessage_readPrefix(DDS_Octet *transformation_id, REDABuffer *body, const REDABuffer *buffer,
                                      DDS_Boolean rtps) {
  return PRESSecureSubmessage_deserializePrefix(transformation_id, body, buffer, rtps);
}

int DDS_SecuritySubmessage_readHeader(DDS_Long *id, DDS_Octet *flags, DDS_UnsignedShort *length,
                                      const REDABuffer *buffer) {
  return PRESSecureSubmessage_deserializeHeader(id, flags, length, buffer);
}

void DDS_SecuritySubmessage_writeBodyHeader(REDABuffer *stream, REDABuffer *body, DDS_UnsignedLong body_length) {
  PRESSecureSubmessage_serializeBody(stream, body, body_length);
}

int DDS_SecuritySubmessage_writeInfoSource(DDS_Octet *info_source, const DDS_Octet *rtps_header) {
  return PRESSecureSubmessage_serializeInfoSource(info_source, rtps_header);
}

void DDS_SecuritySubmessage_writePostfixHeader(REDABuffer *stream, REDABuffer *body, DDS_UnsignedLong body_length,
                                               DDS_Boolean rtps) {
  PRESSecureSubmessage_serializePostfix(stream, body, body_length, rtps);
}

void DDS_SecuritySubmessage_writePrefix(REDABuffer *stream, REDABuffer *body, const DDS_Octet *transformation_kind,
                                        const DDS_Octet *transformation_key_id, DDS_UnsignedLong body_length,
                                        DDS_Boolean rtps) {
  PRESSecureSubmessage_serializePrefix(stream, body, transformation_kind, transformation_key_id, body_length, rtps);
}

DDS_Long DDS_SecuritySubmessage_find(REDABuffer *found, const REDABuffer *buffer, DDS_Long id) {
  return PRESSecureSubmessage_findSubmessage(found, buffer, id);
}

DDS_Boolean DDS_SecuritySubmessage_matchesMessageHeader(const DDS_Octet *info_source, const DDS_Octet *rtps_header) {
  return PRESSecureSubmessage_infoSourceMatchesHeader(info_source, rtps_header);
}
