// The participant's entry points to its security plug-in suite: whether one is loaded, the local
// endpoint security states, private signing, verification of a remote participant's signed data
// and the data protection kind of a topic.
#pragma once

#include "api/domain/domain_participant.h"
#include "api/domain/participant_security_state.h"
#include "presentation/participant/participant_crypto_tokens.h"
#include "containers/buffer.h"
#include "korvane/dds_datareader_qos.h"
#include "korvane/dds_datawriter_qos.h"
#include "korvane/dds_publisher_qos.h"
#include "korvane/dds_time.h"

// Whether a plug-in suite is loaded; false for a null participant.
DDS_Boolean DDS_DomainParticipant_is_security_enabledI(const DDS_DomainParticipant *self);
// The security state of a local reader or writer about to be made, with the participant's domain.
DDS_Boolean DDS_DomainParticipant_getLocalDataReaderSecurityState(
    DDS_DomainParticipant *self, PRESEndpointSecurity *endpoint_security,
    const PRESParticipantSecurity *participant_security, const char *topic_name,
    const DDS_PartitionQosPolicy *partition_qos, const DDS_DataReaderQos *reader_qos, MIGRtpsObjectId oid);
DDS_Boolean DDS_DomainParticipant_getLocalDataWriterSecurityState(
    DDS_DomainParticipant *self, PRESEndpointSecurity *endpoint_security,
    const PRESParticipantSecurity *participant_security, const char *topic_name,
    const DDS_PartitionQosPolicy *partition_qos, const DDS_DataWriterQos *writer_qos, MIGRtpsObjectId oid);
// The largest signature private signing can make: 0 when the plug-in cannot say (or for a null
// participant), negative on failure.
DDS_Long DDS_DomainParticipant_get_max_private_signature_sizeI(const DDS_DomainParticipant *self);
// Signs data with the participant's private key into signature; false on failure.
DDS_Boolean DDS_DomainParticipant_private_signI(const DDS_DomainParticipant *self, REDABuffer *signature,
                                                const REDABuffer *data);
// Whether signature is the remote participant's signature of signed_data.
DDS_Boolean DDS_DomainParticipant_verify_remote_participant_signed_dataI(DDS_DomainParticipant *self,
                                                                         const DDS_GUID_t *remote_participant_guid,
                                                                         const PRESSecurityOctets *signed_data,
                                                                         const PRESSecurityOctets *signature);
// The data protection kind the access-control plug-in gives topic_name (0 without security).
DDS_ReturnCode_t DDS_DomainParticipant_get_topic_data_protection_kindI(DDS_DomainParticipant *self,
                                                                       DDS_Long *protection_kind,
                                                                       const char *topic_name);

// The security module's forwarders to the authentication plug-in used above.
DDS_Long DDS_DomainParticipantTrustPlugins_forwardGetMaxPrivateSignatureSize(PRESParticipant *participant);
// 1 when signed (an empty signature when the suite does not sign), 0 on failure.
int DDS_DomainParticipantTrustPlugins_forwardPrivateSign(PRESParticipant *participant, REDABuffer *signature,
                                                         const REDABuffer *data);
