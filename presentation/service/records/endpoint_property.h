// The presentation forms of a data writer's and a data reader's QoS (the writer and reader
// properties) and of a publisher's and a subscriber's QoS (the group properties). The function
// interface fills them; the service checks them and copies them into its records (group_record.h,
// writer_record.h, reader_record.h) and reads them back out of the records. Sequences, strings and
// lists point into buffers of the property's owner: a copy out of a record fills only what the
// caller gave room for.
#pragma once

#include <cstdint>

#include "containers/sequence_number.h"
#include "netio/locator.h"
#include "platform/ntp_time.h"
#include "presentation/participant/topics/topic.h"
#include "presentation/values/endpoint_qos_policy.h"
#include "presentation/values/filter_property.h"
#include "presentation/values/pool_offsets.h"
#include "presentation/values/property.h"
#include "presentation/values/qos_policy.h"
#include "presentation/values/value_types.h"
#include "rtps/guid.h"

// Characters of the enabled-transports text; the text is kept with its terminating byte.
constexpr int32_t PRES_ENABLED_TRANSPORTS_LENGTH_MAX = 128;

// Writer kind mask bits.
constexpr uint32_t PRES_PS_SERVICE_WRITER_PROPERTY_MATCHED = 0x1;  // runs the matched-reader protocol
constexpr uint32_t PRES_PS_SERVICE_WRITER_PROPERTY_ANON = 0x2;     // addresses readers by object id
constexpr uint32_t PRES_PS_SERVICE_WRITER_PROPERTY_ANON_KIND_4 = 0x4;
constexpr uint32_t PRES_PS_SERVICE_WRITER_PROPERTY_ANON_KIND_8 = 0x8;
constexpr uint32_t PRES_PS_SERVICE_WRITER_PROPERTY_ANON_KIND_10 = 0x10;
constexpr uint32_t PRES_PS_SERVICE_WRITER_PROPERTY_ANON_KIND_20 = 0x20;
// Reader kind mask bits.
constexpr uint32_t PRES_PS_SERVICE_READER_PROPERTY_MATCHED = 0x1;
constexpr uint32_t PRES_PS_SERVICE_READER_PROPERTY_ANON = 0x2;

// Presentation access scopes.
constexpr int32_t PRES_INSTANCE_PRESENTATION_QOS = 0;
constexpr int32_t PRES_TOPIC_PRESENTATION_QOS = 1;
constexpr int32_t PRES_GROUP_PRESENTATION_QOS = 2;
constexpr int32_t PRES_HIGHEST_OFFERED_PRESENTATION_QOS = 3;

// Reliability kinds and the acknowledgment kind of the protocol.
constexpr int32_t PRES_BEST_EFFORT_RELIABILITY_QOS = 1;
constexpr int32_t PRES_RELIABLE_RELIABILITY_QOS = 2;
constexpr int32_t PRES_PROTOCOL_ACKNOWLEDGMENT_MODE = 0;

// An empty locator list whose slots hold the invalid locator (kind -1), as the defaults have it.
template <typename List>
void PRESPsServiceLocatorList_setEmpty(List *list) {
  list->count = 0;
  for (auto &locator : list->locators) locator.kind = QEX_NETIO_LOCATOR_KIND_INVALID;
}

// ---------------------------------------------------------------------------------------------
// Writer property
// ---------------------------------------------------------------------------------------------
// The reliable-writer parameters, in the order the writer record copies them.
struct PRESPsReliableWriterProtocol {
  int32_t lowWatermark;
  int32_t highWatermark;
  QEXNtpTime fastHeartbeatPeriod;  // unset: seconds -1, fraction 0
  QEXNtpTime heartbeatPeriod;
  QEXNtpTime lateJoinerHeartbeatPeriod;
  QEXNtpTime virtualHeartbeatPeriod;
  int32_t samplesPerVirtualHeartbeat;
  int32_t maxHeartbeatRetries;
  QEXNtpTime minNackResponseDelay;
  QEXNtpTime maxNackResponseDelay;
  QEXNtpTime nackSuppressionDuration;
  int32_t heartbeatsPerMaxSamples;
  int32_t maxBytesPerNackResponse;
  int32_t pushOnWrite;
  int32_t inactivateNonprogressingReaders;
  QEXNtpTime carriedMinimumDuration;  // not negative and not above the maximum
  QEXNtpTime carriedMaximumDuration;
  int32_t carriedPositiveCount;  // above zero
  QEXNtpTime disablePositiveAcksMinSampleKeepDuration;
  QEXNtpTime disablePositiveAcksMaxSampleKeepDuration;
  QEXNtpTime disablePositiveAcksSampleMinSeparation;
  int32_t disablePositiveAcksIncreaseSampleKeepDurationFactor;
  int32_t disablePositiveAcksDecreaseSampleKeepDurationFactor;
  int32_t disablePositiveAcksEnableAdaptiveSampleKeepDuration;
  int32_t disablePositiveAcksEnableSpinWait;
  int32_t carriedWord1;
  int32_t carriedWord2;
  int32_t minSendWindowSize;
  int32_t maxSendWindowSize;
  QEXNtpTime sendWindowUpdatePeriod;
  int32_t sendWindowIncreaseFactor;
  int32_t sendWindowDecreaseFactor;
  int32_t enableMulticastPeriodicHeartbeat;
  int32_t multicastResendThreshold;
  int32_t propagateAppAckWithNoResponse;
};

// What an anonymous writer reads in place of the reliable-writer parameters.
struct PRESPsAnonWriterProtocol {
  uint32_t destinationObjectId;  // the object id of the readers it addresses; not 0
  QEXNtpTime broadcastPeriod;
  QEXNtpTime responseDelay;
  QEXNtpTime secondPeriod;
};

struct PRESPsWriterProtocolQosPolicy {
  MIGRtpsGuid virtualGuid;  // all zero: chosen by the service
  int32_t disablePositiveAcks;
  int32_t disableInlineKeyhash;
  int32_t serializeKeyWithDispose;
  int32_t carriedWordC;
  REDASequenceNumber initialVirtualSn;  // {-1, 0xFFFFFFFF}: automatic
  PRESPsReliableWriterProtocol rtpsReliableWriter;
  PRESPsAnonWriterProtocol anonymousWriter;
};

struct PRESPsWriterProperty {
  PRESTransportPriorityQosPolicy transportPriority;
  char enabledTransports[PRES_ENABLED_TRANSPORTS_LENGTH_MAX + 1];
  PRESEndpointSecurity endpointSecurityAttributes;
  PRESLocatorDerivableQosPolicy unicastLocators;
  PRESEndpointReliabilityQosPolicy reliability;
  int32_t carriedWordBeforeStrength;  // a word the service core keeps in the record
  PRESOwnershipStrengthQosPolicy ownershipStrength;
  int64_t carriedValueD;  // not negative
  PRESLivelinessQosPolicy liveliness;
  PRESDurabilityQosPolicy durability;
  PRESDurabilityServiceQosPolicy durabilityService;
  PRESOwnershipQosPolicy ownership;
  PRESDestinationOrderQosPolicy destinationOrder;
  PRESDeadlineQosPolicy deadline;
  PRESLatencyBudgetQosPolicy latencyBudget;
  PRESLifespanQosPolicy lifespan;
  PRESSequenceOctet userData;
  PRESLocatorFilterQosProperty locatorFilter;
  PRESSequenceLocatorFilterPolicy locatorFilterPolicy;
  PRESPropertyQosPolicy property;
  PRESPsWriterProtocolQosPolicy protocol;
  PRESServiceQosPolicy service;
  uint16_t protocolVersion;  // default 0x0201
  uint16_t vendorId;         // default 0
  PRESProductVersion productVersion;  // default 0, 0, 0x30, 0
  uint32_t endpointSecurityAttributeMask;  // the second attribute-mask member
  uint32_t writerKindMask;
  PRESHistoryQosPolicy history;
  PRESResourceLimitsQosPolicy resourceLimits;
  PRESWriterResourceLimitsQosPolicy writerResourceLimits;
  PRESWriterDataLifecycleQosPolicy writerDataLifecycle;
  int32_t builtinFlag;
  int32_t carriedWordA;
  PRESTypeSupportQosPolicy typeSupport;
  int32_t carriedWordB;
  PRESPublishModeQosPolicy publishMode;
  PRESBatchQosPolicy batch;
  PRESTransportEncapsulationPropertySeq encapsulations;
  PRESAvailabilityQosPolicy availability;
  PRESEntityNameQosPolicy publicationName;
  PRESTopicQueryDispatchQosPolicy topicQueryDispatch;
  PRESPresentationQosPolicy presentation;  // written back from the group
  // Anonymous writers: the locators of the peer reader (an announcer's destination list, read
  // under its area while the property is handed over; null: none), and the one locator the
  // periodic sends of the second period also go to (kind QEX_NETIO_LOCATOR_KIND_INVALID: none).
  // Neither is kept in the writer's record.
  QEXNetioDestinationList *anonDestinationList;
  QEXNetioLocator anonDomainBroadcastLocator;
};

// The built-in default writer property (the table of the writer record's defaults).
void PRESPsWriterProperty_initialize(PRESPsWriterProperty *property);
// The send window (minimum and maximum) of a writer property as initialized: a writer keeps at
// most this many samples unacknowledged.
constexpr int32_t PRES_PS_WRITER_DEFAULT_SEND_WINDOW_SIZE = 128;
// The queue size that a reliable writer with neither a send window nor a limit on its samples
// (batches, when it batches) counts as when it paces its heartbeats by heartbeats_per_max_samples.
constexpr int32_t PRES_PS_WRITER_UNLIMITED_QUEUE_SIZE = 100000000;

// ---------------------------------------------------------------------------------------------
// Reader property
// ---------------------------------------------------------------------------------------------
// The reliable-reader parameters, in the order the reader record copies them.
struct PRESPsReliableReaderProtocol {
  QEXNtpTime minHeartbeatResponseDelay;
  QEXNtpTime maxHeartbeatResponseDelay;
  int32_t carriedWord1;  // above zero; default 256
  QEXNtpTime nackPeriod;
  int32_t carriedWord2;  // default 1
  QEXNtpTime heartbeatSuppressionDuration;
  int32_t disablePositiveAcks;
  int32_t receiveWindowSize;
  QEXNtpTime roundTripTime;
  QEXNtpTime minAppAckResponseKeepDuration;
  QEXNtpTime appAckPeriod;
  int32_t samplesPerAppAck;
};

struct PRESPsReaderProtocolQosPolicy {
  MIGRtpsGuid virtualGuid;
  int32_t expectsInlineQos;
  int32_t propagateDisposeOfUnregisteredInstances;
  int32_t propagateUnregisterOfDisposedInstances;
  int32_t carriedWordF;
  int32_t disablePositiveAcks;
  PRESPsReliableReaderProtocol rtpsReliableReader;
  uint32_t anonSourceObjectId;  // anonymous readers: the object id of the writers they hear
};

struct PRESPsReaderProperty {
  PRESTransportPriorityQosPolicy transportPriority;
  char enabledTransports[PRES_ENABLED_TRANSPORTS_LENGTH_MAX + 1];
  PRESEndpointSecurity endpointSecurityAttributes;
  uint32_t endpointSecurityAttributeMask;  // the second attribute-mask member
  PRESLocatorDerivableQosPolicy unicastLocators;
  PRESMulticastLocatorQosPolicy multicastLocators;
  PRESEndpointReliabilityQosPolicy reliability;
  PRESLivelinessQosPolicy liveliness;
  PRESDurabilityQosPolicy durability;
  PRESOwnershipQosPolicy ownership;
  PRESDestinationOrderQosPolicy destinationOrder;
  PRESDeadlineQosPolicy deadline;
  PRESLatencyBudgetQosPolicy latencyBudget;
  PRESTimeBasedFilterQosPolicy timeBasedFilter;
  PRESSequenceOctet userData;
  PRESPropertyQosPolicy property;
  PRESPsReaderProtocolQosPolicy protocol;
  PRESServiceQosPolicy service;
  uint16_t protocolVersion;
  uint16_t vendorId;
  PRESProductVersion productVersion;
  uint32_t readerKindMask;
  int32_t carriedFlagE;  // the function interface clears it for isolated readers
  // The publish/subscribe service the reader is made in, and 1 when it is to use a reserved
  // channel (the reserved built-in readers and the secure volatile-message reader); both carried
  // with the property: the service that is asked to make the reader is the one it is made in.
  int32_t serviceId;
  int32_t reservedChannel;
  PRESTypeSupportQosPolicy typeSupport;
  PRESHistoryQosPolicy history;
  PRESResourceLimitsQosPolicy resourceLimits;
  PRESReaderResourceLimitsQosPolicy readerResourceLimits;
  PRESReaderDataLifecycleQosPolicy readerDataLifecycle;
  int32_t builtinFlag;
  PRESTypeConsistencyEnforcementQosPolicy typeConsistency;
  PRESAvailabilityQosPolicy availability;
  int32_t derivedAvailability;  // computed when the property is read back
  PRESEntityNameQosPolicy subscriptionName;
  PRESPresentationQosPolicy presentation;  // written back from the group
  int64_t propertyChangeEpoch;             // reported, never set, by the record copies
};

// The built-in default reader property.
void PRESPsReaderProperty_initialize(PRESPsReaderProperty *property);

// ---------------------------------------------------------------------------------------------
// Group properties
// ---------------------------------------------------------------------------------------------
struct PRESPsWriterGroupProperty {
  void *userObject;  // the creator's pointer, reported back
  PRESPresentationQosPolicy presentation;
  PRESPartitionQosPolicy partition;
  PRESSequenceOctet groupData;
  PRESAsynchronousPublisherQosPolicy asynchronousPublisher;
  PRESEntityFactoryQosPolicy entityFactory;
  int32_t exclusiveAreaSetting;
  int32_t vendorSpecificEntity;
  PRESEntityNameQosPolicy publisherName;
};

struct PRESPsReaderGroupProperty {
  void *userObject;
  PRESPresentationQosPolicy presentation;
  PRESPartitionQosPolicy partition;
  PRESSequenceOctet groupData;
  PRESEntityFactoryQosPolicy entityFactory;
  int32_t exclusiveAreaSetting;
  int32_t vendorSpecificEntity;
  PRESEntityNameQosPolicy subscriberName;
};

// The defaults: entity factory autoenable 1, everything else zero or empty; the writer group's
// default also disables asynchronous batch flushing and gives its three threads the platform's
// default stack size (-1).
void PRESPsWriterGroupProperty_initialize(PRESPsWriterGroupProperty *property);
void PRESPsReaderGroupProperty_initialize(PRESPsReaderGroupProperty *property);
