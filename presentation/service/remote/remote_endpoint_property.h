// What discovery knows of a remote writer or reader and hands to the publish/subscribe service:
// the publication and subscription parameters of the discovery data (their parameter-list codecs
// and their set-default operation belong to discovery) and the remote writer and reader
// properties that wrap them for the service's assertion of a remote endpoint.
//
// Strings and sequences point into buffers that the owner of the property provides; nothing here
// allocates.
#pragma once

#include <cstddef>
#include <cstdint>

#include "containers/sequence_number.h"
#include "platform/ntp_time.h"
#include "presentation/participant/topics/topic.h"
#include "presentation/values/endpoint_qos_policy.h"
#include "presentation/values/filter_property.h"
#include "presentation/values/pool_offsets.h"
#include "presentation/values/property.h"
#include "presentation/values/qos_policy.h"
#include "presentation/values/value_types.h"
#include "rtps/guid.h"

struct QEXCdrTypeCode;
struct QEXCdrTypeObject;

// The unset endpoint security attribute mask: bit 31 takes the mask out of every protection test.
constexpr uint32_t PRES_ENDPOINT_SECURITY_ATTRIBUTES_UNSET = 0x80000000u;

// The root type identifier of a received TypeObject: a 2-octet primitive kind or an 8-octet
// identifier, the rest zero.
constexpr size_t PRES_TYPE_ID_LENGTH = 16;

// ---------------------------------------------------------------------------------------------
// The publication parameter: everything a writer announces but its GUIDs.
// ---------------------------------------------------------------------------------------------
struct PRESPsPublicationParameter {
  int32_t unicastLocatorEmpty;  // 1 while no unicast locator has been set
  PRESLocatorQosPolicy unicastLocator;
  char *topic;     // a 256-byte buffer
  char *typeName;  // a 256-byte buffer
  uint32_t groupObjectID;
  QEXCdrTypeCode *typeCode;
  QEXCdrTypeObject *typeObject;
  uint8_t typeId[PRES_TYPE_ID_LENGTH];
  PRESReliabilityQosPolicy reliabilityQosPolicy;
  int32_t expectsAck;
  int32_t sendQueueSize;
  int32_t maxSampleSerializedSize;
  int32_t strength;
  QEXNtpTime persistence;
  PRESLivelinessQosPolicy livelinessQosPolicy;
  PRESDurabilityQosPolicy durabilityQosPolicy;
  PRESDurabilityServiceQosPolicy durabilityServiceQosPolicy;
  PRESOwnershipQosPolicy ownershipQosPolicy;
  PRESPresentationQosPolicy presentationQosPolicy;
  PRESDestinationOrderQosPolicy destinationOrderQosPolicy;
  PRESDeadlineQosPolicy deadlineQosPolicy;
  PRESLatencyBudgetQosPolicy latencyBudgetQosPolicy;
  PRESLifespanQosPolicy lifespanQosPolicy;
  PRESSequenceOctet userDataQosPolicy;
  PRESSequenceOctet groupDataQosPolicy;
  PRESSequenceOctet topicDataQosPolicy;
  PRESPartitionQosPolicy partitionQosPolicy;
  PRESLocatorFilterQosProperty locatorFilterQosProperty;
  PRESPropertyQosPolicy propertyQosPolicy;
  MIGRtpsGuid virtualGuid;
  MIGRtpsGuid groupVirtualGuid;
  PRESServiceQosPolicy serviceQosPolicy;
  uint16_t protocolVersion;  // major in the high byte
  uint16_t vendorId;
  PRESProductVersion productVersion;
  int32_t unknownMustUnderstandParameter;
  int32_t disableAcks;
  PRESEntityNameQosPolicy publicationName;
  PRESTopicQueryPublicationProperty topicQueryPublicationProperty;
  uint32_t securityAttributes;
};

// ---------------------------------------------------------------------------------------------
// The subscription parameter: everything a reader announces but its GUIDs.
// ---------------------------------------------------------------------------------------------
struct PRESPsSubscriptionParameter {
  int32_t unicastLocatorEmpty;
  PRESLocatorQosPolicy unicastLocator;
  PRESMulticastLocatorQosPolicy multicastLocator;
  char *topic;
  char *typeName;
  uint32_t groupObjectID;
  int32_t expectsInlineQos;
  QEXCdrTypeCode *typeCode;
  QEXCdrTypeObject *typeObject;
  uint8_t typeId[PRES_TYPE_ID_LENGTH];
  PRESDurabilityQosPolicy durabilityQosPolicy;
  PRESReliabilityQosPolicy reliabilityQosPolicy;
  int32_t recvQueueSize;
  QEXNtpTime minimumSeparation;
  PRESLivelinessQosPolicy livelinessQosPolicy;
  PRESOwnershipQosPolicy ownershipQosPolicy;
  PRESPresentationQosPolicy presentationQosPolicy;
  PRESDestinationOrderQosPolicy destinationOrderQosPolicy;
  PRESDeadlineQosPolicy deadlineQosPolicy;
  PRESLatencyBudgetQosPolicy latencyBudgetQosPolicy;
  PRESSequenceOctet userDataQosPolicy;
  PRESSequenceOctet groupDataQosPolicy;
  PRESSequenceOctet topicDataQosPolicy;
  PRESPartitionQosPolicy partitionQosPolicy;
  PRESContentFilterProperty contentFilterProperty;
  PRESPropertyQosPolicy propertyQosPolicy;
  MIGRtpsGuid virtualGuid;
  PRESServiceQosPolicy serviceQosPolicy;
  uint16_t protocolVersion;
  uint16_t vendorId;
  PRESProductVersion productVersion;
  int32_t unknownMustUnderstandParameter;
  int32_t disableAcks;
  int32_t expectsVirtualHB;
  PRESEntityNameQosPolicy subscriptionName;
  PRESTypeConsistencyEnforcementQosPolicy typeConsistency;
  uint32_t securityAttributes;
  alignas(8) int64_t _propertyChangeEpoch;
};

// ---------------------------------------------------------------------------------------------
// Remote endpoint properties: what the service's remote-endpoint assertion receives.
// ---------------------------------------------------------------------------------------------
struct PRESPsRemoteWriterProperty {
  int32_t carriedWord;  // 0 from discovery; the local re-assertion of a writer sets it
  PRESPsPublicationParameter parameter;
  // One last sequence number per session of the writer (sessionCount entries), or null.
  REDASequenceNumber *sessionSns;
  int32_t sessionCount;
};

struct PRESPsRemoteReaderProperty {
  int32_t carriedWord;         // 0 from discovery
  void *typePluginReserved;    // the reader's type plug-in value after its endpoint type name
  PRESPsSubscriptionParameter parameter;
  const char *localTopicName;  // set only when a local reader is asserted as remote; else null
  const char *localTypeName;
  int32_t groupWord;           // a word of the local reader's group; 0 from discovery
};

// The default remote properties: reliability kind 1 (best effort), durability kind 0 with the
// direct-communication flag 1, presentation access scope 0 with coherent and ordered access 0,
// endpoint security attribute mask 0x80000000 (unset); every other field zero, null or empty
// (no locator, no string, no sequence buffer). Locator slots hold the invalid locator (kind -1).
void PRESPsRemoteWriterProperty_initialize(PRESPsRemoteWriterProperty *property);
void PRESPsRemoteReaderProperty_initialize(PRESPsRemoteReaderProperty *property);
