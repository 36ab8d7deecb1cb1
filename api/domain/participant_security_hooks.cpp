/*
 * Hands the participant's security requests on to the code that can answer them, mostly as thin
 * wrappers. Endpoint states go to the trust plug-ins with the participant's domain, signing goes
 * through the security forwarders, and verification goes to the presentation participant with the
 * calling thread's worker. The topic protection query instead asks the access-control plug-in
 * directly, using the permissions handle kept by the presentation participant. Participant
 * pointers are checked before use, and nothing is cached here between calls.
 */
#include "api/domain/participant_security_hooks.h"

#include "api/base/api_log.h"
#include "api/domain/participant_globals.h"
#include "api/domain/participant_trust_plugins.h"
#include "korvane/dds_trust_plugins.h"
#include "presentation/participant/participant_security_state.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
constexpr uint32_t M = QEXLog_MODULE_DDS;
constexpr uint32_t SECURITY_HOOKS_GROUP = 0x9D;
}  // namespace

const QEXLogMessage DDS_LOG_SECURITY_HOOKS_GET_s = {QEXLog_makeId(M, SECURITY_HOOKS_GROUP, 0x10), "!get %s\n"};

// Accepts null, so a caller can use it as the single test before it dereferences the suite.
DDS_Boolean DDS_DomainParticipant_is_security_enabledI(const DDS_DomainParticipant *self) {
  return self != nullptr && self->_trustPlugins.trustPlugins != nullptr ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

DDS_Boolean DDS_DomainParticipant_getLocalDataReaderSecurityState(
    DDS_DomainParticipant *self, PRESEndpointSecurity *endpoint_security,
    const PRESParticipantSecurity *participant_security, const char *topic_name,
    const DDS_PartitionQosPolicy *partition_qos, const DDS_DataReaderQos *reader_qos, MIGRtpsObjectId oid) {
  DDSLog_precondition(SUB, "DDS_DomainParticipant_getLocalDataReaderSecurityState", self == ((void *)0),
                      return DDS_BOOLEAN_FALSE);
  // The domain comes from the participant, so a caller cannot have the reader checked against
  // another one. Without a suite the answer is true and endpoint_security is left as it was
  // passed.
  return DDS_DomainParticipantTrustPlugins_getLocalDataReaderSecurityState(
      DDS_DomainParticipant_getTrustPlugins(self), endpoint_security, participant_security,
      DDS_DomainParticipant_get_domain_id(self), topic_name, partition_qos, reader_qos, oid);
}

DDS_Boolean DDS_DomainParticipant_getLocalDataWriterSecurityState(
    DDS_DomainParticipant *self, PRESEndpointSecurity *endpoint_security,
    const PRESParticipantSecurity *participant_security, const char *topic_name,
    const DDS_PartitionQosPolicy *partition_qos, const DDS_DataWriterQos *writer_qos, MIGRtpsObjectId oid) {
  DDSLog_precondition(SUB, "DDS_DomainParticipant_getLocalDataWriterSecurityState", self == ((void *)0),
                      return DDS_BOOLEAN_FALSE);
  // Unlike the reader's version, the call behind this one refuses virtual object kinds, even when
  // no suite is loaded.
  return DDS_DomainParticipantTrustPlugins_getLocalDataWriterSecurityState(
      DDS_DomainParticipant_getTrustPlugins(self), endpoint_security, participant_security,
      DDS_DomainParticipant_get_domain_id(self), topic_name, partition_qos, writer_qos, oid);
}

DDS_Long DDS_DomainParticipant_get_max_private_signature_sizeI(const DDS_DomainParticipant *self) {
  DDSLog_precondition(SUB, "DDS_DomainParticipant_get_max_private_signature_sizeI", self == ((void *)0), return 0);
  // A negative result passes through unchanged, so test for it before using the value as a buffer
  // size.
  return DDS_DomainParticipantTrustPlugins_forwardGetMaxPrivateSignatureSize(
      self->_presentation._presentationParticipant);
}

DDS_Boolean DDS_DomainParticipant_private_signI(const DDS_DomainParticipant *self, REDABuffer *signature,
                                                const REDABuffer *data) {
  DDSLog_precondition(SUB, "DDS_DomainParticipant_private_signI", self == ((void *)0), return DDS_BOOLEAN_FALSE);
  // True does not prove that a signature was made: the forwarder also returns 1, with an empty
  // signature, when the suite does not sign.
  return DDS_DomainParticipantTrustPlugins_forwardPrivateSign(self->_presentation._presentationParticipant, signature,
                                                              data)
             ? DDS_BOOLEAN_TRUE
             : DDS_BOOLEAN_FALSE;
}

DDS_Boolean DDS_DomainParticipant_verify_remote_participant_signed_dataI(DDS_DomainParticipant *self,
                                                                         const DDS_GUID_t *remote_participant_guid,
                                                                         const PRESSecurityOctets *signed_data,
                                                                         const PRESSecurityOctets *signature) {
  static const char *const METHOD = "DDS_DomainParticipant_verify_remote_participant_signed_dataI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, remote_participant_guid == ((void *)0), return DDS_BOOLEAN_FALSE);
  MIGRtpsGuid guid = GUID_UNKNOWN;
  // Only the prefix of the converted GUID is used below, because it identifies the participant;
  // the entity part of the caller's GUID has no effect.
  DDS_GUID_copy_to_pres_guid(remote_participant_guid, &guid);
  // The presentation call needs the calling thread's worker. Failing to get one also returns
  // false, so false does not always mean that the signature was wrong.
  REDAWorker *worker = DDS_DomainParticipantGlobals_get_worker_per_threadI(self->_globals);
  if (worker == nullptr) return DDS_BOOLEAN_FALSE;
  return PRESParticipant_verifyRemoteParticipantSignedDataI(self->_presentation._presentationParticipant,
                                                            &guid.prefix, signed_data, signature, worker)
             ? DDS_BOOLEAN_TRUE
             : DDS_BOOLEAN_FALSE;
}

DDS_ReturnCode_t DDS_DomainParticipant_get_topic_data_protection_kindI(DDS_DomainParticipant *self,
                                                                       DDS_Long *protection_kind,
                                                                       const char *topic_name) {
  static const char *const METHOD = "DDS_DomainParticipant_get_topic_data_protection_kindI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, protection_kind == nullptr, "protection_kind", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, topic_name == nullptr, "topic_name", return DDS_RETCODE_BAD_PARAMETER);
  *protection_kind = 0;
  // Kind 0 is already stored, so an unsecured participant answers OK with 0. This return also has
  // to come before the suite is dereferenced below.
  if (!DDS_DomainParticipant_is_security_enabledI(self)) return DDS_RETCODE_OK;
  PRESParticipantSecurity security{};
  TrustAccessControlPlugin *accessControl = &self->_trustPlugins.trustPlugins->access_control;
  DDS_EndpointTrustAttributes attributes{};
  DDS_SecurityException ex{};
  // The order of the tests matters: the first fills in the permissions handle that the last one
  // passes on, and the middle one keeps an absent operation from being called. If one fails, the
  // caller is left with 0 and an error code.
  if (!PRESParticipant_getSecurity(self->_presentation._presentationParticipant, &security) ||
      accessControl->get_endpoint_sec_attributes == nullptr ||
      !accessControl->get_endpoint_sec_attributes(accessControl, &attributes, security.permissionsHandle, topic_name,
                                                  1, &ex)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SECURITY_HOOKS_GET_s, "topic security attributes");
    return DDS_RETCODE_ERROR;
  }
  *protection_kind = attributes.payload_protection_kind;
  // Reached only after the plug-in has answered, so with security on the stored kind is the
  // plug-in's own value, copied without translation.
  return DDS_RETCODE_OK;
}
