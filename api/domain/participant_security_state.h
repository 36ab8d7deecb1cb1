// The local security states: what the suite says of the local participant (its handles,
// attributes and tokens) before the presentation participant exists, and of a local writer or
// reader before its presentation endpoint exists; the endpoint security attribute mask.
#pragma once

#include "api/domain/participant_modules.h"
#include "korvane/dds_data_qos.h"
#include "korvane/dds_datareader_qos.h"
#include "korvane/dds_datawriter_qos.h"
#include "korvane/dds_participant_qos.h"
#include "korvane/dds_trust_plugins.h"
#include "presentation/participant/participant_core.h"
#include "presentation/values/value_types.h"
#include "rtps/guid.h"

// The local participant's handles: the interceptor's crypto handle, the identity handle, the
// permissions handle.
struct DDS_DomainParticipantTrustHandles {
  DDS_ParticipantCryptoHandle cryptoHandle;
  DDS_IdentityHandle identityHandle;
  DDS_PermissionsHandle permissionsHandle;
};

// The local participant's protection, each 0 or 1.
struct DDS_DomainParticipantTrustAttributes {
  int32_t allowUnauthenticatedParticipants;
  int32_t isAccessProtected;
  int32_t isRtpsProtected;
  int32_t isDiscoveryProtected;
  int32_t isLivelinessProtected;
};

// The local participant's tokens.
struct DDS_DomainParticipantTrustTokens {
  DDS_IdentityToken identityToken;
  DDS_PermissionsToken permissionsToken;
};

// Endpoint kinds given to access control.
constexpr DDS_Long MIG_RTPS_RW_TYPE_UNKNOWN = 0;
constexpr DDS_Long MIG_RTPS_RW_TYPE_READER = 1;
constexpr DDS_Long MIG_RTPS_RW_TYPE_WRITER = 2;

// Bits of the endpoint security attribute mask.
constexpr uint32_t DDS_ENDPOINT_SECURITY_READ_PROTECTED = 0x1;
constexpr uint32_t DDS_ENDPOINT_SECURITY_WRITE_PROTECTED = 0x2;
constexpr uint32_t DDS_ENDPOINT_SECURITY_SUBMESSAGE_PROTECTED = 0x4;
constexpr uint32_t DDS_ENDPOINT_SECURITY_PAYLOAD_PROTECTED = 0x8;
constexpr uint32_t DDS_ENDPOINT_SECURITY_PAYLOAD_ENCRYPTED = 0x10;
constexpr uint32_t DDS_ENDPOINT_SECURITY_DISCOVERY_PROTECTED = 0x20;

// Validates the local identity and permissions and fills handles, attributes and tokens;
// participantGuid becomes the adjusted key. On failure what was obtained is given back.
DDS_Boolean DDS_DomainParticipantTrustPlugins_getLocalParticipantSecurityState(
    DDS_DomainParticipantTrustPlugins *self, DDS_DomainParticipantTrustHandles *handles,
    DDS_DomainParticipantTrustAttributes *attributes, DDS_DomainParticipantTrustTokens *tokens,
    MIGRtpsGuid *participantGuid, DDS_DomainId_t domainId, const DDS_DomainParticipantQos *qos);

DDS_Boolean DDS_DomainParticipantTrustPlugins_getLocalDataWriterSecurityState(
    DDS_DomainParticipantTrustPlugins *self, PRESEndpointSecurity *endpointSecurity,
    const PRESParticipantSecurity *participantSecurity, DDS_DomainId_t domainId, const char *topicName,
    const DDS_PartitionQosPolicy *partitionQos, const DDS_DataWriterQos *writerQos, MIGRtpsObjectId oid);
DDS_Boolean DDS_DomainParticipantTrustPlugins_getLocalDataReaderSecurityState(
    DDS_DomainParticipantTrustPlugins *self, PRESEndpointSecurity *endpointSecurity,
    const PRESParticipantSecurity *participantSecurity, DDS_DomainId_t domainId, const char *topicName,
    const DDS_PartitionQosPolicy *partitionQos, const DDS_DataReaderQos *readerQos, MIGRtpsObjectId oid);

DDS_Boolean DDS_DomainParticipantTrustPlugins_getLocalMetaEndpointSecAttributes(PRESEndpointSecurity *endpointSecurity,
                                                                               MIGRtpsObjectId oid);
DDS_Boolean DDS_DomainParticipantTrustPlugins_getLocalUserEndpointSecAttributes(
    TrustAccessControlPlugin *accessControl, PRESEndpointSecurity *endpointSecurity,
    DDS_PermissionsHandle permissions, const char *topicName, DDS_Long endpointType);

void DDS_EndpointTrustAttributes_toSecAttributes(uint32_t *attributes, const DDS_EndpointTrustAttributes *ddsAttributes);
