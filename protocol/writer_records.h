// The records of the reliable writer service's five tables: the writer ("srw writer"), its
// groups ("srw group"), the remote readers matched with it ("srw remote reader"), the
// destinations it sends to ("srw writer locator table") and the per (reader, destination) records
// ("srw writer reader locator table"), with the writer property that shapes a writer.
#pragma once

#include <cstdint>

#include "containers/inline_list.h"
#include "containers/sequence_number.h"
#include "containers/weak_reference.h"
#include "netio/locator.h"
#include "platform/ntp_time.h"
#include "protocol/writer_listener_records.h"
#include "protocol/writer_statistics.h"
#include "rtps/bitmap.h"
#include "rtps/generator.h"
#include "rtps/guid.h"

struct REDAExclusiveArea;
struct REDAFastBufferPool;
struct QEXNetioSenderDestinationGroup;
struct QEXEventJobDispatcherGroup;
struct QEXEventJobDispatcherAgent;
struct QEXEncapsulationInfo;

// Most unicast locators and entry ports of a writer, and most locators of a remote reader.
constexpr int32_t COMMEND_SRW_UNICAST_LOCATOR_MAX = 16;
constexpr int32_t COMMEND_SRW_MULTICAST_LOCATOR_MAX = 4;
// Readers kept by name in a writer locator.
constexpr int32_t COMMEND_SRW_LOCATOR_READER_MAX = 4;
// Encapsulations kept per reader locator and per transport.
constexpr int32_t COMMEND_SRW_ENCAPSULATION_MAX = 8;
// A writer-side filter index of none, and a designated encapsulation of none.
constexpr int32_t COMMEND_SRW_FILTER_INDEX_NONE = 0x7FFFFFFF;
constexpr uint16_t COMMEND_SRW_ENCAPSULATION_NONE = 0xFFFF;

// The encapsulations one transport plug-in carries.
struct COMMENDTransportEncapsulationInfo {
  void *transportPlugin;
  int32_t encapsulationCount;
  uint16_t encapsulations[COMMEND_SRW_ENCAPSULATION_MAX];
};

// ---------------------------------------------------------------------------------------------
// Writer property

struct COMMENDSrWriterServiceWriterProperty {
  int32_t keyed;
  QEXNtpTime filterBypassTime;
  int32_t transportPriority;
  QEXNetioAliasList transportAliasList;
  QEXNetioLocator unicastLocators[COMMEND_SRW_UNICAST_LOCATOR_MAX];
  int32_t unicastLocatorCount;  // at most 16; -1 (setWriterProperty): entry ports unchanged
  int32_t fragmentationAllowed;
  void *tokenBucket;
  void *asynchPublisherThread;
  int32_t maxFragmentSize;
  int32_t jobGroupPriority;  // an asynchronous writer's limit on outstanding samples; -1: none
  int32_t batchingEnabled;
  int32_t channelIndex;
  int32_t multiChannel;
  int32_t jobPriority;
  int32_t use43LargeDataFormat;
  int32_t transportEncapsulationCount;
  const COMMENDTransportEncapsulationInfo *transportEncapsulations;
  int32_t encapsulationCount;
  const QEXEncapsulationInfo *encapsulations;
  int32_t rtpsOverhead;
  MIGGeneratorSecureReceivers secureReceivers;
  int32_t ignoreRedundantUdpv4LoopbackDestinations;
  int32_t ignoreRedundantUdpv6LoopbackDestinations;
  int32_t trackLocatorSnState;
  QEXNtpTime heartbeatRate;
  QEXNtpTime fastHeartbeatRate;
  QEXNtpTime lateJoinerHeartbeatRate;
  QEXNtpTime virtualHeartbeatRate;
  int32_t samplesPerVirtualHeartbeat;
  int32_t useFastHeartbeat;
  int32_t maxHeartbeatRetries;
  // A reader that has never answered is asked at most silentPeerMaxRequests times by the
  // heartbeat events (0 or less: no bound), the first period the heartbeat period, each next one
  // twice the last, at most silentPeerMaxPeriod; then not at all until its first ACKNACK.
  int32_t silentPeerMaxRequests;
  QEXNtpTime silentPeerMaxPeriod;
  int32_t maxBytesPerNackResponse;
  int32_t samplesPerPiggybackHeartbeat;
  // How soon after a write that carried no heartbeat its readers get one (the writer's NACK
  // response delay, at most its fast heartbeat period), so that the last sample of a burst is
  // acknowledged without waiting for the periodic heartbeat. Infinite: only the periodic one.
  QEXNtpTime trailingHeartbeatDelay;
  QEXNtpTime nackSuppressionDuration;
  int32_t positiveAcksDisabled;
  QEXNtpTime minSampleKeepDuration;
  QEXNtpTime maxSampleKeepDuration;
  int32_t adaptiveSampleKeepDuration;
  int32_t keepDurationDecreaseFactor;
  int32_t keepDurationIncreaseFactor;
  int32_t ackDelayCheckDivisor;
  int32_t inactivateNonprogressingReaders;
  int32_t disablePreemptiveHeartbeat;
  int32_t minSendWindowSize;
  int32_t maxSendWindowSize;
  QEXNtpTime sendWindowUpdatePeriod;
  int32_t sendWindowIncreaseFactor;
  int32_t sendWindowDecreaseFactor;
  int32_t sendMulticastPeriodicHeartbeats;
  int32_t multicastResendThreshold;
  int32_t sendWindowRatioThreshold;
  int32_t startWithMinSendWindow;
  int32_t suppressAppAck;  // 0: clear, 2: leave as it is, other: set
  uint32_t initialHeartbeatEpoch;
  // Best-effort writers: lazy GAPs for the samples a destination did not get (1 by default).
  int32_t forceFilteredLiveliness;
};

// The template the publish/subscribe service starts every writer property from; createWriter
// without a property uses it too.
void COMMENDSrWriterServiceWriterProperty_getDefault(COMMENDSrWriterServiceWriterProperty *property);

// ---------------------------------------------------------------------------------------------
// "srw writer"

struct COMMENDSrWriterRO {
  int32_t _keyed;
  COMMENDWriterInfo _writerInfo;
  QEXNetioSenderDestinationGroup *_destinationGroup;
  QEXNetioAliasList _transportAliasList;
  int32_t _fragmentationEnabled;
  int32_t _fragmentSize;  // 0 when fragmentation is off
  void *_tokenBucket;     // set: the writer publishes through the job dispatcher
  void *_asynchPublisherThread;
  int32_t _maxFragmentSize;  // -1: none
  int32_t _use43LargeDataFormat;
  int32_t _encapsulationCount;
  QEXEncapsulationInfo *_encapsulations;
  int32_t _transportEncapsulationCount;
  COMMENDTransportEncapsulationInfo *_transportEncapsulations;
  REDAFastBufferPool *_pluginArrayPool;
  int32_t _rtpsOverhead;
  int32_t _ignoreRedundantUdpv4LoopbackDestinations;
  int32_t _ignoreRedundantUdpv6LoopbackDestinations;
  int32_t _channelIndex;
  int32_t _trackLocatorSnState;
  int32_t _positiveAcksDisabled;
  int32_t _inactivateNonprogressingReaders;
  int32_t _disablePreemptiveHeartbeat;
  REDAExclusiveArea *_ea;
  REDAFastBufferPool *_requestReadersPool;  // only with a multicast resend threshold of 3 or more
  REDAFastBufferPool *_nackBitmapPool;
  int32_t _startWithMinSendWindow;
};

// The part of the writer state that the best-effort writer's record shares.
struct COMMENDWriterRWParent {
  COMMENDLocalWriterStatistics *_stats;  // right after the read-write area in the same record
  int32_t _transportPriority;
  int32_t _epoch;
  QEXNtpTime _filterBypassTime;
  REDASequenceNumber _firstAvailableSn;
  REDASequenceNumber _lastAvailableSn;
  REDASequenceNumber _firstAvailableVirtualSn;
  REDASequenceNumber _lastAvailableVirtualSn;
  QEXNtpTime _heartbeatPeriod;
  int32_t _maxBytesPerNackResponse;
  COMMENDWriterSampleListener *_sListener;
  COMMENDWriterStatusListener *_statusListener;
  int32_t _batchingEnabled;
  int32_t _sessionsEnabled;
  int32_t _jobPriority;
  MIGGeneratorSecureReceivers _secureReceivers;
};

struct COMMENDSrWriterRW {
  COMMENDWriterRWParent parent;
  QEXNtpTime _fastHeartbeatPeriod;
  int32_t _useFastHeartbeat;
  QEXNtpTime _currentHeartbeatPeriod;
  QEXNtpTime _lateJoinerHeartbeatPeriod;
  QEXNtpTime _virtualHeartbeatPeriod;  // infinite: no virtual heartbeat event
  int32_t _samplesPerVirtualHeartbeat;  // -1: none
  QEXNtpTime _nackSuppressionDuration;
  QEXNtpTime _sampleKeepDuration;
  QEXNtpTime _nextAckDelayCheckTime;
  QEXNtpTime _minSampleKeepDuration;
  QEXNtpTime _maxSampleKeepDuration;
  QEXNtpTime _keepDurationIncreaseHoldOff;
  QEXNtpTime _nextKeepDurationIncreaseTime;
  QEXNtpTime _minKeepDurationExpiryTime;
  int32_t _adaptiveSampleKeepDuration;
  int32_t _keepDurationDecreaseFactor;
  int32_t _keepDurationIncreaseFactor;
  int32_t _lateJoinerHeartbeatPosted;
  int32_t _ackStateUpdateEventPosted;
  int32_t _heartbeatEpoch;
  int32_t _maxHeartbeatRetries;  // negative: never inactivate
  int32_t _silentPeerMaxRequests;  // 0 or less: readers not heard from are asked without bound
  QEXNtpTime _silentPeerMaxPeriod;
  int32_t _samplesPerPiggybackHeartbeat;  // 0: never
  // The heartbeat after a burst of writes without one: on (1) or off, its delay after the last
  // such write, whether its event is pending (cleared when it sends), and the time of that last
  // write, which puts the pending event off while the burst goes on.
  int32_t _trailingHeartbeat;
  QEXNtpTime _trailingHeartbeatDelay;
  int32_t _trailingHeartbeatPosted;
  QEXNtpTime _trailingHeartbeatLastWrite;
  COMMENDWriterActivityListener *_aListener;
  REDASequenceNumber _firstUnackedSn;
  REDASequenceNumber _firstUnackedVirtualSn;
  REDASequenceNumber _firstUnelapsedKeepDurationSn;
  QEXNtpTime _nextKeepDurationExpiry;
  int32_t _recomputeFirstUnackedByAll;
  int32_t _numActiveRR;
  int32_t _numInactiveRR;
  int32_t _numRRAtCurUnackedSn;
  int32_t _numRRBehindCurUnackedSn;
  int32_t _numPositiveAcksDisabledRR;
  // The valid readers matched since they last had a chance to answer: no ACKNACK of theirs has
  // reached the writer yet (their awaitingFirstAck is set).
  int32_t _numAwaitingFirstAckRR;
  int32_t _piggybackHeartbeatCounter;
  int32_t _virtualHeartbeatSampleCounter;
  REDAWeakReference _selfWR;
  uint32_t _heartbeatCount;
  uint32_t _virtualHeartbeatCount;
  int32_t _ackDelayCheckDivisor;
  QEXNtpTime _ackDelayCheckPeriod;
  int32_t _sendWindowSize;
  int32_t _previousSendWindowSize;
  int32_t _minSendWindowSize;
  int32_t _maxSendWindowSize;
  int32_t _sendWindowDecreaseFactor;
  int32_t _sendWindowIncreaseFactor;
  uint64_t _sendWindowNackCount;
  int32_t _dynamicSendWindow;
  QEXNtpTime _sendWindowUpdatePeriod;
  int32_t _sendWindowEventPosted;
  QEXNtpTime _nextSendWindowIncreaseTime;
  int32_t _sendMulticastPeriodicHeartbeats;
  int32_t _multicastResendThreshold;
  QEXEventJobDispatcherGroup *_sampleJobGroup;
  QEXEventJobDispatcherGroup *_repairSampleJobGroup;
  QEXEventJobDispatcherGroup *_repairFragmentJobGroup;
  int32_t _periodPulledSampleCount;
  int32_t _periodPushedSampleCount;
  int32_t _sendWindowRatioThreshold;
  int32_t _lowRatioPeriodCount;
  REDAInlineList _unicastPendingAckList;
  REDAInlineList _multicastPendingAckList;
  int32_t _activeMulticastLocatorCount;
  int32_t _activeUnicastLocatorCount;
  // At most the message size limit of every locator the writer has had: a sample within it fits
  // every destination's messages without visiting the locators. Only lowered (a locator's limit is
  // fixed when the locator is made), so a locator gone leaves it conservative.
  int32_t _locatorMessageSizeMaxFloor;
  int32_t _suppressAppAck;
  int32_t _entryPortCount;
  REDAWeakReference _entryPorts[COMMEND_SRW_UNICAST_LOCATOR_MAX];
};

// The writer record's read-write area as the table stores it: the state, then the statistics.
struct COMMENDSrWriterRWArea {
  COMMENDSrWriterRW rw;
  COMMENDLocalWriterStatistics stats;
};

// ---------------------------------------------------------------------------------------------
// "srw group": one record per writer and multicast destination.

struct COMMENDSrWriterGroupKey {
  uint32_t writerOid;
  int32_t kindWord;  // always -1
  REDAWeakReference destinationWR;
  int32_t flagWord;  // always 0
};

constexpr uint32_t COMMEND_SRW_GROUP_FLAG_MULTICAST = 0x1;
constexpr uint32_t COMMEND_SRW_GROUP_FLAG_REPAIR_PENDING = 0x2;

struct COMMENDSrWriterGroupRW {
  MIGRtpsBitmap requestedBitmap;
  REDAWeakReference repairReaderWR;
  REDAWeakReference *requestReaders;  // a buffer of the writer's _requestReadersPool, or null
  int32_t requestReaderCount;
  uint32_t flags;
  QEXNtpTime timeOfLastMulticastRepair;
};

// Writer oid, then the flag word (1 after the other), then the kind word (signed), then the
// destination.
int32_t COMMENDSrWriterGroupKey_compare(const void *left, const void *right);

// ---------------------------------------------------------------------------------------------
// "srw remote reader"

struct COMMENDSrWriterRemoteReaderKey {
  uint32_t writerOid;
  MIGRtpsGuid readerGuid;
};

// The presentation layer's reference of a match, given back unchanged.
struct COMMENDPresReaderRef {
  uint32_t value[5];
};

struct COMMENDSrWriterRemoteReaderRO {
  COMMENDPresReaderRef presReaderRef;
  REDAWeakReference writerWR;
  int32_t preferred;
  int32_t disablePositiveAcks;
  int32_t zeroBasedFragmentNumbers;
  MIGRtpsGuid virtualGuid;
  int32_t perReaderAckNotification;
  int32_t passVirtualGuid;
};

constexpr uint32_t COMMEND_SRW_RR_FLAG_VALID = 0x1;
constexpr uint32_t COMMEND_SRW_RR_FLAG_ACTIVE = 0x2;
constexpr uint32_t COMMEND_SRW_RR_FLAG_NACK_PENDING = 0x4;

struct COMMENDSrWriterRemoteReaderRW {
  COMMENDMatchedSubscriptionStats *stats;  // right after this area in the same record
  MIGRtpsBitmap nackBitmap;
  REDASequenceNumber firstUnackedSn;
  int32_t nonProgressCount;
  int32_t locatorCounted;
  uint32_t flags;
  uint32_t lastAckCount;
  int32_t acceptNextAckCount;
  uint32_t lastNackFragCount;
  int32_t acceptNextNackFragCount;
  uint8_t filterSignature[16];
  QEXNtpTime timeOfLastHeartbeat;
  QEXNtpTime timeOfLastVirtualHeartbeat;
  QEXNtpTime timeOfLastRepair;  // seconds 0x7FFFFFFF: never repaired
  REDASequenceNumber lastNackFirstMissingSn;
  int32_t historyMode;  // 1: receives the earlier samples; 2: volatile
  int32_t filterIndex;
  int32_t lateJoiner;
  int32_t caughtUp;
  REDASequenceNumber lateJoinerLastSn;
  REDASequenceNumber lastNackFragSn;
  uint64_t lastNackFragBase;
  QEXNtpTime keepDurationDeadline;
  int32_t holdInPendingAckList;
  // Matched, and no ACKNACK of the reader has reached the writer yet (the ones it sent before the
  // match were dropped): the writer asks it for one every heartbeat period, whatever it has
  // written, until one arrives. Readers without positive acknowledgements are never awaited.
  int32_t awaitingFirstAck;
  // While awaitingFirstAck: the heartbeat events' requests so far, when the next one may go and
  // the back-off period after it.
  int32_t silentRequestCount;
  QEXNtpTime silentNextRequestTime;
  QEXNtpTime silentRequestPeriod;
  int32_t unicastEncapsulationIndex[COMMEND_SRW_UNICAST_LOCATOR_MAX];
  uint16_t unicastDesignatedEncapsulation[COMMEND_SRW_UNICAST_LOCATOR_MAX];
  int32_t multicastEncapsulationIndex[COMMEND_SRW_MULTICAST_LOCATOR_MAX];
  uint16_t multicastDesignatedEncapsulation[COMMEND_SRW_MULTICAST_LOCATOR_MAX];
  REDAInlineListNode pendingAckNode;
  int32_t pendingAckRemovable;
  // The sets of this reader's pure NACKs lent to NACK response events that have not run yet
  // (COMMENDSrWriterPureNackBitmap, from the writer's _nackBitmapPool): the event takes its set
  // out, and removing the reader gives back what is left.
  REDAInlineList pureNackBitmaps;
  const COMMENDSrWriterRemoteReaderKey *keyPtr;
  const COMMENDSrWriterRemoteReaderRO *roPtr;
  COMMENDSrWriterRemoteReaderRW *rwPtr;
  REDASequenceNumber lastWrittenSn;
  int32_t needsHeartbeat;
  int32_t needsVirtualHeartbeat;
  REDAWeakReference unicastLocatorWRs[COMMEND_SRW_UNICAST_LOCATOR_MAX];
  int32_t unicastLocatorCount;
  REDAWeakReference unicastDestinationWRs[COMMEND_SRW_UNICAST_LOCATOR_MAX];
  int32_t unicastMessageSizeMax;
  REDAWeakReference multicastLocatorWRs[COMMEND_SRW_MULTICAST_LOCATOR_MAX];
  REDAWeakReference multicastDestinationWRs[COMMEND_SRW_MULTICAST_LOCATOR_MAX];
  int32_t multicastLocatorCount;
  int32_t multicastMessageSizeMax;
  REDAWeakReference groupWRs[COMMEND_SRW_MULTICAST_LOCATOR_MAX];
  int32_t groupCount;
  MIGGeneratorRemoteEndpointReceivers secureReceiverInfo;
  // Acknowledgements and repair requests of the reader dropped because their bodies do not hold
  // what they say, or because they name fragments the sample does not have.
  uint32_t droppedAckCount;
};

// The set of one pure NACK, a buffer of the writer's _nackBitmapPool listed in its reader's
// pureNackBitmaps until the NACK response event takes it.
struct COMMENDSrWriterPureNackBitmap {
  REDAInlineListNode node;
  MIGRtpsBitmap bitmap;
};

struct COMMENDSrWriterRemoteReaderRWArea {
  COMMENDSrWriterRemoteReaderRW rw;
  COMMENDMatchedSubscriptionStats stats;
};

// A locator in a list of the remote-reader property.
struct COMMENDRemoteReaderLocatorNode {
  REDAInlineListNode node;
  QEXNetioLocator locator;
};

// What the matching of the publish/subscribe layer knows of a remote reader, built for every
// assertion of it.
struct COMMENDRemoteReaderProperty {
  REDAInlineList *unicastLocators;    // COMMENDRemoteReaderLocatorNode, at most 16
  REDAInlineList *multicastLocators;  // or null; at most 4
  REDAInlineList *channelLocators;    // the locators of the writer's channel, or null
  int32_t preferred;
  int32_t filterIndex;  // 0x7FFFFFFF: no writer-side filtering for the reader
  uint8_t filterSignature[16];
  int32_t incompatibleShmemTransport;
  MIGGeneratorRemoteEndpointReceivers secureReceiverInfo;
  int32_t historyMode;  // 1: durable, 2: volatile
  int32_t disablePositiveAcks;
  int32_t zeroBasedFragmentNumbers;
  int32_t passVirtualGuid;
  int32_t locatorCounted;
};

// A node of the reader lists of a writer-side filter result: the reader, then a word (0: pass
// over the node).
struct COMMENDFilterStatusReaderNode {
  REDAInlineListNode node;
  REDAWeakReference remoteReaderWR;
  int32_t word;
};

// ---------------------------------------------------------------------------------------------
// "srw writer locator table"

struct COMMENDSrWriterLocatorKey {
  uint32_t writerOid;
  REDAWeakReference destinationWR;
  int32_t isMulticast;
};

// Ordered by COMMENDSrWriterService_compareWriterLocatorKey: writer oid (unsigned), then
// isMulticast (signed), then the destination.

// A reader entered into a writer locator; a buffer of the service's weak-reference pool.
struct COMMENDSrWriterLocatorReaderNode {
  REDAInlineListNode node;
  REDAWeakReference remoteReaderWR;
};

struct COMMENDSrWriterLocatorRW {
  COMMENDMatchedLocatorStats *matchedStats;  // right after this area in the same record
  REDAWeakReference remoteReaderWR[COMMEND_SRW_LOCATOR_READER_MAX];
  int32_t refcount;  // positive: unicast readers; negative: multicast
  int32_t virtualHbReaderCount;
  int16_t remoteReaderCount;
  int16_t filteredReaderCount;
  int32_t frontReaderCount;
  int32_t usagecount;
  REDAInlineList remoteReaderList;
  QEXEventJobDispatcherAgent *jobAgent;
  REDASequenceNumber highestSnAnnounced;
  REDASequenceNumber highestVirtualSnAnnounced;
  REDASequenceNumber highestWrittenSn;
  QEXNtpTime lastHbTime;
  QEXNtpTime lastVirtualHbTime;
  int32_t destinationMessageSizeMax;
  uint16_t designatedEncapsulation;
  int32_t designatedEncapsulationCount;
  int32_t designatedEncapsulationIndex;
  // The writer's heartbeat count of the last periodic heartbeat sent to this (multicast)
  // destination: readers sharing it get one heartbeat per count.
  uint32_t lastHeartbeatCount;
};

struct COMMENDSrWriterLocatorRWArea {
  COMMENDSrWriterLocatorRW rw;
  COMMENDMatchedLocatorStats stats;
};

// The transport plug-ins that reach one candidate locator of a reader.
struct COMMENDTransportPluginList {
  int32_t pluginCount;
  void **plugins;       // a buffer of the writer's _pluginArrayPool
  int32_t ownsPlugins;  // 0 once the array has moved into a writer-reader-locator record
};

// ---------------------------------------------------------------------------------------------
// "srw writer reader locator table"

struct COMMENDSrWriterReaderLocatorKey {
  uint32_t writerOid;
  REDAWeakReference remoteReaderWR;
  REDAWeakReference locatorWR;
};

struct COMMENDSrWriterReaderLocatorRW {
  int32_t pluginCount;
  void **plugins;  // a buffer of the writer's _pluginArrayPool, owned by the record
  int32_t encapsulationCount;
  uint16_t encapsulations[COMMEND_SRW_ENCAPSULATION_MAX];
  int32_t useDesignatedEncapsulation;
};
