// The record of a local data writer in "pres psWriter": the key (group object id, writer object
// id), the read-only area (the participant's versions) and the read-write area, which holds the
// writer's settings in the form matching reads them, the service core's bookkeeping, the protocol
// side that enabling makes, the statuses and the writer object itself; with the conversions
// between the area and the writer property and the property check.
#pragma once

#include <cstdint>
#include <type_traits>

#include "cdr/type_plugin.h"
#include "containers/inline_list.h"
#include "containers/sequence_number.h"
#include "containers/skiplist.h"
#include "containers/weak_reference.h"
#include "platform/ntp_time.h"
#include "presentation/driver/writer_history_driver.h"
#include "presentation/service/records/endpoint_property.h"
#include "presentation/service/records/local_endpoint.h"
#include "presentation/service/status/endpoint_status.h"
#include "presentation/values/endpoint_qos_policy.h"
#include "presentation/values/filter_property.h"
#include "presentation/values/pool_offsets.h"
#include "presentation/values/property.h"
#include "presentation/values/qos_policy.h"
#include "presentation/values/value_types.h"
#include "presentation/writer/ps_writer.h"
#include "rtps/guid.h"

struct COMMENDFilterStatusEx;
struct MIGGeneratorSample;
struct PRESEventThread;
struct QEXEventJobDispatcherThread;
struct PRESPsService;
struct PRESPsWriterGroupProperty;
struct REDAFastBufferPool;
struct REDAWorker;

struct PRESPsServiceEndpointKey {
  uint32_t groupObjectId;
  uint32_t objectId;
};

// Read-only area of writers and readers: the participant's protocol version, vendor id and
// product version, compared as bytes.
struct PRESPsServiceEndpointRO {
  uint16_t protocolVersion;
  uint16_t vendorId;
  PRESProductVersion productVersion;
};
static_assert(sizeof(PRESPsServiceEndpointRO) == 8 &&
                  std::has_unique_object_representations_v<PRESPsServiceEndpointRO>,
              "the endpoint read-only area is compared byte for byte");
typedef PRESPsServiceEndpointRO PRESPsServiceWriterRO;

// One RTPS writer of the writer: its record in the best-effort and in the reliable writer service.
struct PRESPsServiceWriterInfo {
  REDAWeakReference bestEffortWriterWR;
  REDAWeakReference reliableWriterWR;
};

// The per-channel values of a writer (one entry per RTPS writer; a writer with one channel uses
// the storage inside the record).
struct PRESPsServiceWriterChannels {
  PRESPsServiceWriterInfo *writerInfo;
  REDASequenceNumber *firstSn;
  REDASequenceNumber *lastSn;
  REDASequenceNumber *firstVirtualSn;
  REDASequenceNumber *lastVirtualSn;
  MIGGeneratorSample **samples;
  int32_t *channelIndex;
  PRESPsServiceWriterInfo inlineWriterInfo;
  REDASequenceNumber inlineSn[4];
  MIGGeneratorSample *inlineSample;
  int32_t inlineChannelIndex;
};

// What a writer waiting for acknowledgments is woken by.
struct PRESPsServiceWriterAckWaiter;

struct PRESPsServiceWriterRW {
  // Service core (creation).
  PRESPsWriterListener *listener;
  PRESStatusKind listenerMask;
  PRESPsWriterListener *groupListener;
  PRESStatusKind groupListenerMask;
  PRESTypePlugin *_typePlugin;
  void *endpointData;  // what the type plug-in returned when attached to this writer
  PRESWriterHistoryDriver *_whDriver;  // null until enabled
  PRESWriterHistoryDriverListener whDriverListener;  // handed to the driver
  REDAWeakReference typeObjectWR;
  PRESPsWriter *_endpoint;  // the object below
  PRESLocatorFilterQosProperty _locatorFilter;  // buffers from the locator-filter pools
  PRESSequenceLocatorFilterPolicy _locatorFilterPolicy;
  REDASequenceNumber bookkeepingSn[2];  // 0 and the largest sequence number
  int32_t bookkeepingWords[2];          // 1, 1
  int32_t coherentChangesOpen;
  PRESSequenceOctet immutableInlineQos;  // serialized at creation
  int32_t carriedWordOne;  // 1
  REDAInlineList carriedList;

  // Settings from the property, in copy order.
  MIGRtpsGuid _virtualGuid;
  int32_t _transportPriority;
  char _enabledTransports[PRES_ENABLED_TRANSPORTS_LENGTH_MAX + 1];
  uint32_t _writerKindMask;
  int32_t _carriedWordA;
  PRESTypeSupportQosPolicy _typeSupport;
  int32_t _carriedWordB;
  void *_clearedPointer;
  PRESFlowController *_flowController;
  // The publisher's job-dispatcher thread that runs the writer's send agents (with a flow
  // controller only; taken at enabling, detached at destruction, removed at finalization).
  QEXEventJobDispatcherThread *_asynchPubThread;
  int32_t _flowControllerBytesPerToken;
  // A synchronous reliable writer whose type can exceed one message: the largest serialized
  // sample it sends (the smallest message of its transports less the RTPS overhead). -1: no limit.
  int32_t _synchronousSampleSizeMax;
  int32_t _publishPriority;
  int32_t _isReliable;
  QEXNtpTime _maxBlockingTime;
  int32_t _ackMode;
  int32_t _maxSamples;
  int32_t _builtinFlag;
  PRESLivelinessQosPolicy _liveliness;
  QEXNtpTime _assertPeriod;
  // Manual liveliness: the writer's last assertion, and the time from which its lease is counted
  // when no assertion came since (the lease bookkeeping moves it).
  QEXNtpTime _lastManualAssertionTime;
  QEXNtpTime _livelinessReferenceTime;
  PRESDestinationOrderQosPolicy _destinationOrder;
  PRESDurabilityQosPolicy _durability;
  PRESDurabilityServiceQosPolicy _durabilityService;
  int32_t _ownershipKind;
  PRESHistoryQosPolicy _history;
  PRESResourceLimitsQosPolicy _resourceLimits;
  int32_t _groupAccessScope;
  int32_t _groupCoherentAccess;
  int32_t _groupOrderedAccess;
  REDAWeakReference _groupPartition;  // a holder of its own in the partition table
  PRESWriterResourceLimitsQosPolicy _writerResourceLimits;
  int32_t _serviceKind;
  int32_t _disablePositiveAcks;
  PRESBatchQosPolicy _batch;
  int32_t _disableInlineKeyhash;
  int32_t _serializeKeyWithDispose;
  int32_t _carriedWordC;
  REDASequenceNumber _initialVirtualSn;
  PRESTransportEncapsulationPropertySeq _encapsulations;  // owned array ("struct PRESTransportEncapsulationProperty")
  PRESTopicQueryDispatchQosPolicy _topicQueryDispatch;
  PRESLocatorDerivableQosPolicy _unicastLocators;
  int32_t _previousOwnershipStrength;
  REDASequenceNumber _ownershipStrengthChangeSn;
  int32_t _ownershipStrength;
  int64_t _carriedValueD;
  PRESAvailabilityQosPolicy _availability;  // its endpoint groups in a buffer of writerEndpointGroupBufferPool
  QEXNtpTime _deadline;
  QEXNtpTime _latencyBudget;
  QEXNtpTime _lifespan;
  PRESWriterDataLifecycleQosPolicy _writerDataLifecycle;
  PRESSequenceOctet _userData;         // buffer from writerUserDataBufferPool
  PRESPropertyQosPolicy _propertyList;  // buffer from writerPropertyBufferPool
  int32_t _carriedWordBeforeStrength;
  // Anonymous writers (kind mask bit 0x2).
  int32_t _anonKindBit4;
  int32_t _anonKindBit10;
  QEXNtpTime _anonBroadcastPeriod;
  QEXNtpTime _anonPeriod2;
  uint32_t _anonDestinationObjectId;
  // Reliable writers (bit 0x1 and reliable); the anonymous response delay goes into the two NACK
  // response delays.
  PRESPsReliableWriterProtocol _reliableWriter;

  // Enabling (the protocol side).
  int32_t _rtpsWriterCount;
  int32_t _extraRtpsWriter;  // the topic-query channel
  PRESPsServiceWriterChannels _rtpsWriters;
  REDAWeakReference _anonRtpsWriterWR;
  int32_t _supportsCdrEncapsulation;
  int32_t _plainCdrIndex;
  int32_t _maxSerializedSampleSize;
  int32_t _writerSideFiltering;
  int32_t _effectiveMaxRemoteReaderFilters;
  COMMENDFilterStatusEx *_filterStatus;
  int32_t _filterIndexCapacity;
  int32_t _filterIndexInUseCount;
  uint32_t *_freeFilterIndexBitmap;
  int32_t _keyOnlyFilterOptimization;
  int32_t _filterOptimization;
  int32_t _filterOnSerialized;
  // 1 when the writer compiles its readers' filters with their filter types' writer operations
  // ("pres filtered type writer"), whose evaluation names the readers each sample passes.
  int32_t _filteredTypeWriter;
  int32_t _forceBestEffortForDurableReaders;
  uint32_t _filterEpoch;
  REDAInlineList _unfilteredReaderList;  // match records whose reader filter has no index
  int32_t _deadlineUpdatePending;
  // Raised with every new deadline chain: a pending deadline event of an older epoch ends.
  uint32_t _deadlineEpoch;
  int32_t _localMatch;
  REDAFastBufferPool *_cachedCookiePool;
  // The views of history samples lent to the protocol writers (writer_loaned_sample.h); made
  // with the driver, deleted with it.
  REDAFastBufferPool *_loanedSamplePool;
  REDAFastBufferPool *_waitForAcknowledgementPool;
  REDAInlineList _ackWaiterList;
  int32_t _currentSendWindowSize;
  int32_t _watermarkState;
  int32_t _fastHeartbeatMode;
  int32_t _lastWatermarkSwitch;
  int32_t _positiveAcksDisabledByReaders;  // a matched reader has positive acknowledgements disabled
  int32_t _unacknowledgedSampleCount;
  QEXNtpTime _keepDurationPacingPeriod;
  int32_t _keepDurationPacingThreshold;
  QEXNtpTime _resendMinWait;
  QEXNtpTime _resendMaxWait;
  int32_t _resendPendingCount;
  uint32_t _resendEpoch;
  // Automatic throttling.
  int32_t _autoThrottleEnabled;
  int32_t _autoThrottleSpinUpdateSampleCount;
  int32_t _autoThrottleLowSpinThreshold;
  int32_t _autoThrottleHighSpinThreshold;
  int32_t _autoThrottleSlowThroughputDetection;
  int64_t _autoThrottleSpinIncrement;
  int64_t _autoThrottleSpinDecrement;
  int64_t _autoThrottleSlowThroughputDelta;
  int64_t _autoThrottleMaxSpinTime;
  int64_t _autoThrottleSpinFactorDecrement;
  // Write road.
  QEXNtpTime _lastWriteTime;
  QEXNtpTime _maxFlushDelay;
  int32_t _historyFull;
  int32_t _previousHistoryFull;
  REDASequenceNumber _lastWrittenSn;
  REDASequenceNumber _highestVirtualSn;
  int32_t _sessionCount;
  int32_t *_sessionIndexTable;
  // Topic queries.
  REDAInlineList _activeTopicQueryList;
  REDAFastBufferPool *_activeTopicQueryBufferPool;
  REDASkiplist *_matchedTopicQueryList;
  REDASkiplistDescription _matchedTopicQueryListDescription;  // its allocator, with the list
  REDAFastBufferPool *_matchedTopicQueryGuidBufferPool;
  REDAFastBufferPool *_serviceRequestAcceptedHandleBufferPool;
  PRESEventThread *_groupTopicQueryDispatchEventGenerator;
  // The type test's assignability property (set when the writer is enabled).
  int32_t _assignabilityIgnoreMemberNames;
  int32_t _assignabilityIgnoreSequenceBounds;

  PRESPsWriterStatuses statuses;
  PRESPsWriter endpoint;

  // Compared as a name, after the bytes of everything above.
  PRESEntityNameQosPolicy _publicationName;  // buffers from writerPublicationNameBufferPool
};
// The RTPS writers of channel i: the record's channel arrays, or with one channel the record's own
// entry (the arrays are made only for more than one).
inline PRESPsServiceWriterInfo &PRESPsServiceWriterRW_getChannel(PRESPsServiceWriterRW *rw, int32_t i) {
  return rw->_rtpsWriters.writerInfo != nullptr ? rw->_rtpsWriters.writerInfo[i] : rw->_rtpsWriters.inlineWriterInfo;
}
inline const PRESPsServiceWriterInfo &PRESPsServiceWriterRW_getChannel(const PRESPsServiceWriterRW *rw, int32_t i) {
  return rw->_rtpsWriters.writerInfo != nullptr ? rw->_rtpsWriters.writerInfo[i] : rw->_rtpsWriters.inlineWriterInfo;
}

// The highest sequence number written so far on channel (session) i: the record's channel arrays,
// or with one channel the record's own entry. The write road raises it; a resend asks the history
// for the sample at or after it, the latest.
inline REDASequenceNumber *PRESPsServiceWriterRW_getLastSn(PRESPsServiceWriterRW *rw, int32_t i) {
  return rw->_rtpsWriters.lastSn != nullptr ? &rw->_rtpsWriters.lastSn[i] : &rw->_rtpsWriters.inlineSn[1];
}
// Raises channel i's highest written number to sn when sn is higher (a write handed over).
inline void PRESPsServiceWriterRW_raiseLastSn(PRESPsServiceWriterRW *rw, int32_t i, const REDASequenceNumber &sn) {
  REDASequenceNumber *last = PRESPsServiceWriterRW_getLastSn(rw, i);
  if (REDASequenceNumber_compare(*last, sn) < 0) *last = sn;
}

// Read-only area ↔ property (a null property is the default property); 0 only for a null area.
int PRESPsServiceWriterRO_copyFromProperty(PRESPsServiceWriterRO *ro, const PRESPsWriterProperty *property);
int PRESPsServiceWriterRO_copyToProperty(const PRESPsServiceWriterRO *ro, PRESPsWriterProperty *property);

// Property → record. A null property is the default property; autoVirtualGuid (may be null) is
// the virtual GUID a writer without one of its own takes before its own GUID. An enabled writer
// first proves that no immutable member changes ("!modify immutable property of %s", failReason
// 0x020D1005, nothing changed).
int PRESPsServiceWriterRW_copyFromProperty(int *failReason, PRESPsServiceWriterRW *rw, PRESPsService *service,
                                           const PRESPsWriterProperty *property,
                                           const PRESPsWriterGroupProperty *writerGroupProperty,
                                           const REDAWeakReference *writerGroupPartitionWR,
                                           const MIGRtpsGuid *autoVirtualGuid, int enabled, REDAWorker *worker);
// Record → property; sequences, names, lists and the encapsulations only where the caller gave
// room.
int PRESPsServiceWriterRW_copyToProperty(const PRESPsServiceWriterRW *rw, PRESPsService *service,
                                         PRESPsWriterProperty *property, REDAWorker *worker);
// 1 when the property is acceptable; else 0 with failReason 0x020D1001 or 0x020D1006.
int PRESPsServiceWriterProperty_checkProperty(PRESPsService *service, int *failReason,
                                              const PRESPsWriterProperty *property);
// The group's virtual GUID for a group-scope writer not of service kind 1, else the writer's own.
int PRESPsServiceWriterRW_getGroupVirtualGuid(const PRESPsServiceWriterRW *rw, MIGRtpsGuid *groupVirtualGuid);
// The number of reader filters the writer evaluates: -1 (unlimited) for a history that filters
// without limit, else the writer's maximum. pluginClassId (may be null) stands in for the driver's
// class id while the writer has no driver.
int32_t PRESPsServiceWriterRW_getEffectiveMaxRemoteReaderFilters(const PRESPsServiceWriterRW *rw,
                                                                 const int32_t *pluginClassId);
// null or "FULLY_ACK" 0, "APP_ACK" 1, any other text 2 (case-sensitive).
int PRESPsServiceWriterAckMode_fromString(const char *text);
// The 16.16 period of lease / assertions (infinite for an infinite lease).
QEXNtpTime PRESPsServiceWriterRW_computeAssertPeriod(const QEXNtpTime *leaseDuration, int32_t assertionsPerLease);
