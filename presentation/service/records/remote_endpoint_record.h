// The records of remote writers ("pres psRemoteWriter") and remote readers ("pres psRemoteReader"):
// key (the remote endpoint's GUID), the read-only area fixed by the first assertion and the
// read-write area that every assertion rewrites. Both records live under the service's
// remote-endpoint exclusive area.
#pragma once

#include <cstdint>

#include "containers/sequence_number.h"
#include "containers/weak_reference.h"
#include "platform/ntp_time.h"
#include "presentation/service/remote/remote_endpoint_property.h"
#include "presentation/values/endpoint_qos_policy.h"
#include "presentation/values/filter_property.h"
#include "presentation/values/pool_offsets.h"
#include "presentation/values/property.h"
#include "presentation/values/qos_policy.h"
#include "presentation/values/value_types.h"
#include "rtps/guid.h"

// Key of both tables: the GUID as four unsigned words.
typedef MIGRtpsGuid PRESPsServiceRemoteEndpointKey;

// ---------------------------------------------------------------------------------------------
// Remote writer
// ---------------------------------------------------------------------------------------------
struct PRESPsServiceRemoteWriterRO {
  REDAWeakReference topicTypeWR;
  int32_t isReliable;
  QEXNtpTime maxBlockingTime;
  int32_t acknowledgmentKind;
  int32_t sendQueueSize;
  int32_t maxSampleSerializedSize;
  PRESLivelinessQosPolicy livelinessQosPolicy;
  PRESDurabilityQosPolicy durabilityQosPolicy;
  PRESDurabilityServiceQosPolicy durabilityServiceQosPolicy;
  PRESOwnershipQosPolicy ownershipQosPolicy;
  PRESPresentationQosPolicy presentationQosPolicy;
  PRESDestinationOrderQosPolicy destinationOrderQosPolicy;
  uint32_t groupObjectID;
  PRESServiceQosPolicy serviceQosPolicy;
  MIGRtpsGuid virtualGuid;
  MIGRtpsGuid groupVirtualGuid;
  uint16_t protocolVersion;
  uint16_t vendorId;
  PRESProductVersion ProductVersion;
  PRESTopicQueryPublicationProperty vendorValue;  // the writer's topic-query settings as announced
  int32_t _topicQuerySessionCount;
  uint32_t securityAttributes;  // the decided mask; bit 31 set: unset
  PRESEntityNameQosPolicy entityName;  // buffers from remoteWriterPublicationNameBufferPool
};

struct PRESPsServiceRemoteWriterRW {
  // The last sign of the writer's own activity on the receive facade's clock: set when the
  // record is made, renewed by each DATA and each protocol report of activity (the first traffic
  // from the writer, a HEARTBEAT with liveliness, a GAP); the manual liveliness kinds count from it.
  QEXNtpTime lastActivityTime;
  int32_t strength;
  QEXNtpTime persistence;  // as announced; no liveliness is read from it
  REDASequenceNumber *sessionSn;  // _sessionCapacity entries
  int32_t previousStrength;
  REDASequenceNumber *sessionSnMirror;
  REDASequenceNumber inlineSessionSn[2];  // the one element of each array for a single session
  // Entries of the two session arrays, fixed when the record is made: no assertion writes more.
  int32_t _sessionCapacity;
  QEXNtpTime deadlineQosPolicy;
  QEXNtpTime lifespanQosPolicy;
  int32_t lifespanChanged;
  PRESSequenceOctet userDataQosPolicy;
  PRESSequenceOctet groupDataQosPolicy;
  PRESSequenceOctet topicDataQosPolicy;
  PRESPropertyQosPolicy propertyQosPolicy;
  QEXNtpTime latencyBudgetQosPolicy;
  REDAWeakReference partitionWR;
  PRESLocatorFilterQosProperty locatorFilter;
  int32_t sessionCount;  // the channel count, at least 1, plus _topicQuerySessionCount
  int32_t isAsserted;
  int32_t _isIncompatible;  // an unknown must-understand parameter was announced
  int32_t disablePositiveAcks;
  REDAWeakReference typeObjectWR;
  PRESLocatorDerivableQosPolicy unicastLocator;
  float unicastLocatorLossProbability[PRES_LOCATOR_LIST_MAX_SIZE];
  int32_t _matchedReaderCount;  // reader-side matches in state ACTIVE
};

// ---------------------------------------------------------------------------------------------
// Remote reader
// ---------------------------------------------------------------------------------------------
struct PRESPsServiceRemoteReaderRO {
  REDAWeakReference topicTypeWR;
  int32_t isReliable;
  int32_t expectsInlineQos;
  QEXNtpTime maxBlockingTime;
  int32_t acknowledgmentKind;
  int32_t recvQueueSize;
  PRESLivelinessQosPolicy livelinessQosPolicy;
  PRESDurabilityQosPolicy durabilityQosPolicy;
  PRESOwnershipQosPolicy ownershipQosPolicy;
  PRESPresentationQosPolicy presentationQosPolicy;
  PRESDestinationOrderQosPolicy destinationOrderQosPolicy;
  uint32_t groupObjectID;
  PRESServiceQosPolicy serviceQosPolicy;
  MIGRtpsGuid virtualGuid;
  uint16_t protocolVersion;
  uint16_t vendorId;
  PRESProductVersion ProductVersion;
  uint32_t securityAttributes;
  int32_t typeConsistency;
  PRESEntityNameQosPolicy entityName;  // buffers from remoteReaderSubscriptionNameBufferPool
};

struct PRESPsServiceRemoteReaderRW {
  QEXNtpTime minimumSeparation;  // first: the read-write print shows it
  QEXNtpTime deadlineQosPolicy;
  PRESSequenceOctet userDataQosPolicy;
  PRESSequenceOctet groupDataQosPolicy;
  PRESSequenceOctet topicDataQosPolicy;
  PRESPropertyQosPolicy propertyQosPolicy;
  QEXNtpTime latencyBudgetQosPolicy;
  PRESContentFilterProperty contentFilterProperty;  // buffer from readerFilterPropertyBufferPool
  REDAWeakReference partitionWR;
  int32_t isAsserted;
  int32_t disablePositiveAcks;
  int32_t expectsVirtualHB;
  REDAWeakReference typeObjectWR;
  PRESLocatorDerivableQosPolicy multicastLocator;
  PRESLocatorDerivableQosPolicy unicastLocator;
  float multicastLocatorLossProbability[PRES_LOCATOR_LIST_MAX_SIZE];
  float unicastLocatorLossProbability[PRES_LOCATOR_LIST_MAX_SIZE];
  int64_t vendorValue;  // the reader's property change epoch; replaced only by a non-zero announcement
};
