// The reliable reader service: the stateful reader side of reliable RTPS. One service per
// participant keeps a record per local reliable reader ("srr reader") and a record per pair of
// local reader and matched remote writer ("srr remoteWriter"). Every remote writer has a receive
// window; DATA and reassembled DATA_FRAG samples are handed over as soon as they arrive inside it,
// also out of order, with the first sequence number not yet received. GAPs and HEARTBEATs move the
// window and report commits and losses; HEARTBEATs are answered at once or from a delayed event
// with ACKNACKs and NACK_FRAGs (the ACKNACK then asks for nothing from the first incomplete
// fragmented sample on); a periodic ACKNACK asks for what the first HEARTBEAT announced. A
// HEARTBEAT or GAP whose numbers the standard rules out (first below 1, last below first - 1, a
// GAP or its list from 0) is dropped and counted with the interpreter's malformed submessages.
//
// The extension acknowledgement kinds (ACK_BATCH, ACK_SESSION) go only to writers whose messages
// carried this system's vendor id; every other writer gets standard ACKNACKs that ask only for
// numbers within 256 of the lead.
#pragma once

#include <cstdint>

#include "containers/buffer_pool.h"
#include "containers/cursor.h"
#include "containers/database.h"
#include "containers/event_generator.h"
#include "containers/inline_list.h"
#include "containers/sequence_number.h"
#include "containers/skiplist.h"
#include "containers/weak_reference.h"
#include "containers/worker.h"
#include "platform/ntp_time.h"
#include "protocol/bitmap.h"
#include "protocol/comparators.h"
#include "protocol/facade.h"
#include "protocol/fragment_table.h"
#include "protocol/listener_records.h"
#include "protocol/local_reader.h"
#include "protocol/reader_statistics.h"
#include "rtps/app_ack.h"
#include "rtps/generator.h"
#include "rtps/guid.h"
#include "rtps/interpreter.h"

struct COMMENDReaderService;
struct COMMENDSrReaderService;
struct COMMENDSrReaderServiceReaderProperty;

constexpr int COMMEND_SRR_DESTINATION_MAX = 16;
constexpr int COMMEND_SRR_REMOTE_LOCATOR_MAX = 16;
constexpr int32_t COMMEND_SRR_WINDOW_SIZE_MAX = 256;

extern const char *const COMMEND_SRR_READER_TABLE_NAME;         // "srr reader"
extern const char *const COMMEND_SRR_REMOTE_WRITER_TABLE_NAME;  // "srr remoteWriter"

// Fail reasons of getRemoteWriterStatus and setLastReceivedSn.
enum : int32_t {
  COMMEND_SRR_FAIL_REASON_OK = 0,
  COMMEND_SRR_FAIL_REASON_ERROR = 1,
  COMMEND_SRR_FAIL_REASON_PRECONDITION = 3,
  COMMEND_SRR_FAIL_REASON_NOT_OFFERED = 4,
};

// The operation table at the head of every reader service. The remote writer property of slot 2
// is the service's own.
struct COMMENDReaderService {
  int (*createReader)(COMMENDReaderService *me, REDAWeakReference *readerOut, uint32_t readerOid,
                      COMMENDReaderServiceSampleListener *sampleListener,
                      COMMENDReaderServiceActivityListener *activityListener, const void *readerStorage,
                      const COMMENDSrReaderServiceReaderProperty *property, REDAExclusiveArea *readerEA,
                      REDAWorker *worker);
  int (*destroyReader)(COMMENDReaderService *me, uint32_t readerOid, REDAWorker *worker);
  int (*assertRemoteWriter)(COMMENDReaderService *me, uint32_t readerOid, const MIGRtpsGuid *remoteWriterGuid,
                            const void *sampleListenerStorage, const void *activityListenerStorage,
                            const void *remoteWriterProperty, REDAWorker *worker);
  int (*removeRemoteWriter)(COMMENDReaderService *me, uint32_t readerOid, const MIGRtpsGuid *remoteWriterGuid,
                            REDAWorker *worker);
  int (*getRemoteWriterStatus)(COMMENDReaderService *me, int32_t *failReason, REDASequenceNumber *sn,
                               uint32_t readerOid, const MIGRtpsGuid *remoteWriterGuid, REDAWorker *worker);
  int (*setReaderProperty)(COMMENDReaderService *me, uint32_t readerOid,
                           const COMMENDSrReaderServiceReaderProperty *property, REDAWorker *worker);
  int (*setLastReceivedSn)(COMMENDReaderService *me, int32_t *failReason, uint32_t readerOid,
                           const MIGRtpsGuid *remoteWriterGuid, int32_t offsetMode, const REDASequenceNumber *sn,
                           REDAWorker *worker);
  void (*shutdown)(COMMENDReaderService *me, REDAWorker *worker);
  void (*deleteService)(COMMENDReaderService *me, REDAWorker *worker);
  int (*getLocalReaderStatistics)(COMMENDReaderService *me, COMMENDLocalReaderStatistics *stats,
                                  const REDAWeakReference *reader, int clearChange, REDAWorker *worker);
  int (*getMatchedPublicationStatistics)(COMMENDReaderService *me, COMMENDMatchedPublicationStatistics *status,
                                         const MIGRtpsGuid *guid, const REDAWeakReference *reader, int clearChange,
                                         REDAWorker *worker);
  int (*setLocalReaderStatistics)(COMMENDReaderService *me, const COMMENDLocalReaderStatistics *stats,
                                  const REDAWeakReference *reader, REDAWorker *worker);
  int (*setMatchedPublicationStatistics)(COMMENDReaderService *me, const COMMENDMatchedPublicationStatistics *status,
                                         const MIGRtpsGuid *guid, const REDAWeakReference *reader,
                                         REDAWorker *worker);
  int (*sendAppAck)(COMMENDReaderService *me, int32_t *failReason, const REDAWeakReference *reader,
                    const MIGRtpsGuid *remoteWriterGuid, MIGRtpsAppAck *appAck, REDAWorker *worker);
};

struct COMMENDSrReaderServiceTableProperty {
  int32_t initialCount;
  int32_t maximumCount;
  int32_t increment;
  int32_t hashBucketCount;
};
struct COMMENDSrReaderServiceProperty {
  COMMENDSrReaderServiceTableProperty readerTableProperty;
  COMMENDSrReaderServiceTableProperty remoteWriterTableProperty;
};
// {16, -1, -1, 1} for both tables.
extern const COMMENDSrReaderServiceProperty COMMEND_SRR_SERVICE_PROPERTY_DEFAULT;

// The property of one local reliable reader; the common parts lead.
struct COMMENDSrReaderServiceReaderProperty {
  COMMENDLocalReaderProperty common;
  QEXNtpTime nackPeriod;
  int32_t reserved;  // filled by the publish/subscribe service, not read here
  QEXNtpTime heartbeatSuppressionDuration;
  int32_t initialSnOffset;
  int32_t treatHeartbeatsAsFinal;
  int32_t disablePreemptiveNack;
  int32_t receiveWindowSize;
  QEXNtpTime roundTripTime;
  REDAFastBufferPoolGrowthProperty bitmapPoolGrowth;  // only the initial count is used
  int32_t appAckSamplesThreshold;
  QEXNtpTime appAckPeriod;
  uint32_t initialAckEpoch;
  MIGGeneratorSecureReceivers secureReceivers;
  // A writer never heard from (no HEARTBEAT, DATA or GAP) is sent at most silentPeerMaxRequests
  // preemptive ACKNACKs by the periodic event (0 or less: no bound), the first wait the NACK
  // period, each next one twice the last, at most silentPeerMaxPeriod; then none until it speaks.
  int32_t silentPeerMaxRequests;
  QEXNtpTime silentPeerMaxPeriod;
};
void COMMENDSrReaderServiceReaderProperty_getDefault(COMMENDSrReaderServiceReaderProperty *property);

// What the publish/subscribe service knows of a matched remote writer.
struct COMMENDSrReaderServiceRemoteWriterProperty {
  int32_t windowSize;
  int32_t ackBitmapMaxBits;
  QEXNetioLocator unicastLocators[COMMEND_SRR_REMOTE_LOCATOR_MAX];
  int32_t unicastLocatorCount;
  QEXNetioLocator multicastLocators[COMMEND_SRR_REMOTE_LOCATOR_MAX];
  int32_t multicastLocatorCount;
  REDASequenceNumber highestSn;        // unknown: {-1, 0xFFFFFFFF}
  REDASequenceNumber lastCommittedSn;  // unknown: {-1, 0xFFFFFFFF}
  int32_t applySnOffset;
  int32_t treatHeartbeatsAsFinal;
  int32_t legacyNackFragNumbering;
  int32_t shmemIncompatible;
  MIGGeneratorRemoteEndpointReceivers secureReceiverNode;
};

struct COMMENDSrReaderServiceRemoteWriterKey {
  uint32_t readerOid;
  MIGRtpsGuid remoteWriterGuid;
};

struct COMMENDSrReaderServiceReaderRO {
  COMMENDLocalReaderRO common;
  COMMENDReaderServiceActivityListener *activityListener;
  QEXNtpTime heartbeatSuppressionDuration;
  int32_t transportPriority;
  QEXNetioAliasList aliasList;
  int32_t initialSnOffset;
  int32_t treatHeartbeatsAsFinal;
  int32_t disablePreemptiveNack;
  int32_t appAckSamplesThreshold;
  QEXNtpTime appAckPeriod;
};

struct COMMENDSrReaderServiceReaderRW {
  COMMENDLocalReaderRW common;  // common.statistics: the block behind the record
  QEXNtpTime nackPeriod;
  uint32_t ackPeriodicEventEpoch;
  uint32_t ackCount;
  uint32_t nackFragCount;
  int32_t receiveWindowSize;
  int32_t receiveWindowWords;
  int32_t ackPeriodicEventPosted;
  QEXNtpTime roundTripTime;
  REDASkiplistDescription nackListDescription;
  int32_t nackListDescriptionMade;
  REDAFastBufferPool *bitmapPool;
  int32_t appAckPeriodicEventPosted;
  MIGGeneratorSecureReceivers secureReceivers;
  int32_t silentPeerMaxRequests;  // 0 or less: writers not heard from are asked without bound
  QEXNtpTime silentPeerMaxPeriod;
};

struct COMMENDSrReaderServiceRemoteWriterRO {
  unsigned char sampleListenerStorage[16];
  COMMENDFragmentedSampleTable *fragmentedSampleTable;
  unsigned char activityListenerStorage[16];
  int32_t transportPriority;
  int32_t treatHeartbeatsAsFinal;
  int32_t legacyNackFragNumbering;
};

struct COMMENDSrReaderServiceBatchInfo {
  REDASequenceNumber batchSn;
  REDASequenceNumber firstVirtualSn;
  int32_t lastSampleOffset;
  int32_t snCount;
};

// flags of the remote writer record.
enum : uint8_t {
  COMMEND_SRR_FLAG_REPLY_REQUESTED = 0x01,
  COMMEND_SRR_FLAG_ACTIVE = 0x02,
  COMMEND_SRR_FLAG_REPLY_EVENT_PENDING = 0x04,
};

struct COMMENDSrReaderServiceRemoteWriterRW {
  COMMENDMatchedPublicationStatistics *statistics;
  COMMENDReaderServiceSampleListener *sampleListener;
  COMMENDReaderServiceActivityListener *activityListener;
  int32_t windowSize;
  int32_t ackBitmapMaxBits;
  COMMENDBitmap dataReceived;
  REDASequenceNumber virtualLeadSn;
  REDASequenceNumber highestDeliveredSn;
  REDASequenceNumber highestSn;
  int32_t _batchEnabled;
  REDAFastBufferPool *batchInfoPool;
  REDASkiplistDescription *batchInfoListDescription;
  REDASkiplist *batchInfoList;
  int32_t snOffsetMode;
  REDASequenceNumber snOffset;
  uint32_t heartbeatEpoch;
  int32_t acceptNextEpoch;
  uint32_t virtualHeartbeatEpoch;
  int32_t acceptNextVirtualEpoch;
  QEXNtpTime lastNackTime;  // seconds 0x7FFFFFFF: never
  REDASequenceNumber lastNackLeadSn;
  uint8_t flags;
  int32_t firstHeartbeatReceived;
  int32_t batchResetDone;
  REDAWeakReference sessionEntryports[COMMEND_SRR_REMOTE_LOCATOR_MAX];
  int32_t sessionEntryportCount;
  REDASequenceNumber firstHeartbeatLastSn;
  int32_t preemptiveAckPending;
  REDASkiplist outstandingNackList;
  REDAInlineList nackInfoList;
  REDAFastBufferPool *nackInfoPool;
  int32_t destinationCount;
  REDAWeakReference destinations[COMMEND_SRR_DESTINATION_MAX];
  MIGGeneratorRemoteEndpointReceivers secureReceiverNode;
  QEXNtpTime lossTestStartTime;  // start of the loss emulation's duration window; 0 until the first test
  // The vendor id of the writer's messages: the extension acknowledgement kinds go to it only when
  // it is this system's own. 0 until a message of the writer arrived.
  uint16_t vendorId;
  int32_t heardFrom;  // a submessage of the writer (HEARTBEAT, DATA, GAP, ...) has arrived
  // While the writer has not been heard from: the periodic event's preemptive ACKNACKs so far,
  // when the next may go and the back-off period after it.
  int32_t silentRequestCount;
  QEXNtpTime silentNextRequestTime;
  QEXNtpTime silentRequestPeriod;
  // While a reply event is pending: the reader's shortest response delay, and the time from which
  // the HEARTBEAT that asked for the reply still owed may be answered (its arrival and that delay).
  QEXNtpTime replyMinDelay;
  QEXNtpTime replyNotBefore;
};

struct COMMENDSrReaderServiceEventListener {
  QEXEventGeneratorListener base;  // first member
  COMMENDSrReaderService *service;
};
struct COMMENDSrReaderServiceSubmessageListener {
  MIGInterpreterListener base;  // listenerData: the service
};

struct COMMENDSrReaderService {
  COMMENDReaderService methods;  // first member
  REDADatabase *database;
  COMMENDFacade *facade;
  REDAWeakReference readerTable;
  REDAWeakReference remoteWriterTable;
  REDACursorPerWorker *readerCursorPerWorker;
  REDACursorPerWorker *remoteWriterCursorPerWorker;
  REDACursorPerWorker *readerReceiveCursorPerWorker;
  REDACursorPerWorker *remoteWriterReceiveCursorPerWorker;
  COMMENDSrReaderServiceEventListener ackOnceEventListener;
  COMMENDSrReaderServiceEventListener ackPeriodicEventListener;
  MIGInterpreterListener submessageListener;
  COMMENDSrReaderServiceEventListener appAckPeriodicEventListener;
};

// Creation and configuration.
COMMENDSrReaderService *COMMENDSrReaderService_new(REDADatabase *database, COMMENDFacade *facade,
                                                   const COMMENDSrReaderServiceProperty *serviceProperty,
                                                   REDAExclusiveArea *tableEA, REDAWorker *worker);
void COMMENDSrReaderService_delete(COMMENDReaderService *me, REDAWorker *worker);
int COMMENDSrReaderService_createReader(COMMENDReaderService *me, REDAWeakReference *readerOut, uint32_t readerOid,
                                        COMMENDReaderServiceSampleListener *sampleListener,
                                        COMMENDReaderServiceActivityListener *activityListener,
                                        const void *readerStorage,
                                        const COMMENDSrReaderServiceReaderProperty *property,
                                        REDAExclusiveArea *readerEA, REDAWorker *worker);
int COMMENDSrReaderService_destroyReader(COMMENDReaderService *me, uint32_t readerOid, REDAWorker *worker);
int COMMENDSrReaderService_setReaderProperty(COMMENDReaderService *me, uint32_t readerOid,
                                             const COMMENDSrReaderServiceReaderProperty *property,
                                             REDAWorker *worker);
void COMMENDSrReaderService_shutdown(COMMENDReaderService *me, REDAWorker *worker);

// Remote writers.
int COMMENDSrReaderService_getCandidateLocators(COMMENDSrReaderService *me, int32_t *countOut,
                                                QEXNetioLocator *locatorsOut,
                                                const COMMENDSrReaderServiceReaderRO *reader,
                                                const COMMENDSrReaderServiceRemoteWriterProperty *property,
                                                REDAWorker *worker);
int COMMENDSrReaderService_assertRemoteWriter(COMMENDReaderService *me, uint32_t readerOid,
                                              const MIGRtpsGuid *remoteWriterGuid, const void *sampleListenerStorage,
                                              const void *activityListenerStorage, const void *remoteWriterProperty,
                                              REDAWorker *worker);
int COMMENDSrReaderService_removeRemoteWriter(COMMENDReaderService *me, uint32_t readerOid,
                                              const MIGRtpsGuid *remoteWriterGuid, REDAWorker *worker);
int COMMENDSrReaderService_getRemoteWriterStatus(COMMENDReaderService *me, int32_t *failReason,
                                                 REDASequenceNumber *sn, uint32_t readerOid,
                                                 const MIGRtpsGuid *remoteWriterGuid, REDAWorker *worker);
int COMMENDSrReaderService_setLastReceivedSn(COMMENDReaderService *me, int32_t *failReason, uint32_t readerOid,
                                             const MIGRtpsGuid *remoteWriterGuid, int32_t offsetMode,
                                             const REDASequenceNumber *sn, REDAWorker *worker);

// Batch and nack information (the caller holds the record's exclusive area).
int COMMENDSrReaderService_compareBatchSn(const void *left, const void *right);
int COMMENDSrReaderService_assertBatchInfo(COMMENDSrReaderServiceRemoteWriterRW *rwRemoteWriter,
                                           const REDASequenceNumber *batchSn, const REDASequenceNumber *firstSamplSn,
                                           int32_t lastSampleOffset);
void COMMENDSrReaderService_removeBatchInfo(COMMENDSrReaderServiceRemoteWriterRW *rwRemoteWriter,
                                            REDASequenceNumber *nextVirtualSn, const REDASequenceNumber *firstBatchSn);
void COMMENDSrReaderService_returnBatchInfoBuffers(REDAFastBufferPool *batchInfoPool, REDASkiplist *batchInfoList);
int32_t COMMENDSrReaderService_getVirtualReservedCount(COMMENDSrReaderServiceRemoteWriterRW *rwRemoteWriter,
                                                       const REDASequenceNumber *virtualSn,
                                                       const COMMENDSrReaderServiceBatchInfo *currentBatch);
int COMMENDSrReaderService_assertNackInfo(const COMMENDSrReaderServiceNackInfo *nackInfo,
                                          COMMENDSrReaderServiceRemoteWriterRW *rwRemoteWriter,
                                          const QEXNtpTime *now);

// Reception.
int COMMENDSrReaderService_onSubmessage(MIGInterpreterListener *listener, MIGInterpreterContext *context,
                                        const QEXNtpTime *receiveInfo, void *listenerStorage, REDAWorker *worker);
// The loss emulation test of every reader service: 1 when the reader's loss settings drop the
// sample with this sequence number. lossTestStartTime is the remote writer's start of the
// duration window (zero until the first test).
int COMMENDLocalReader_emulateLoss(const COMMENDLocalReaderRW *reader, QEXNtpTime *lossTestStartTime,
                                   const QEXNtpTime *now, const REDASequenceNumber *sn);
// 1 when the loss emulation drops the sample with this sequence number.
int COMMENDSrReaderService_emulateLoss(const COMMENDSrReaderServiceReaderRW *readerRW,
                                       COMMENDSrReaderServiceRemoteWriterRW *remoteWriterRW, const QEXNtpTime *now,
                                       const REDASequenceNumber *sn);

// Acknowledgements.
int COMMENDSrReaderService_sendAckNacks(COMMENDSrReaderService *me, COMMENDSrReaderServiceReaderRW *readerRW,
                                        COMMENDSrReaderServiceRemoteWriterRW *remoteWriterRW, int32_t freeCount,
                                        const QEXNtpTime *now, int32_t ackKind,
                                        const COMMENDSrReaderServiceRemoteWriterKey *key, REDAWorker *worker);
int32_t COMMENDSrReaderService_onAckOnceEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                              QEXNtpTime *newSnooze, const QEXNtpTime *now, const QEXNtpTime *time,
                                              const QEXNtpTime *snooze, QEXEventGeneratorListenerStorage *storage,
                                              REDAWorker *worker);
int32_t COMMENDSrReaderService_onAckPeriodicEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                  QEXNtpTime *newSnooze, const QEXNtpTime *now,
                                                  const QEXNtpTime *time, const QEXNtpTime *snooze,
                                                  QEXEventGeneratorListenerStorage *storage, REDAWorker *worker);
int32_t COMMENDSrReaderService_onAppAckPeriodicEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                     QEXNtpTime *newSnooze, const QEXNtpTime *now,
                                                     const QEXNtpTime *time, const QEXNtpTime *snooze,
                                                     QEXEventGeneratorListenerStorage *storage, REDAWorker *worker);
int COMMENDSrReaderService_sendAppAck(COMMENDReaderService *me, int32_t *failReason, const REDAWeakReference *reader,
                                      const MIGRtpsGuid *remoteWriterGuid, MIGRtpsAppAck *appAck, REDAWorker *worker);

// Statistics.
int COMMENDSrReaderService_getLocalReaderStatistics(COMMENDReaderService *me, COMMENDLocalReaderStatistics *stats,
                                                    const REDAWeakReference *reader, int clearChange,
                                                    REDAWorker *worker);
int COMMENDSrReaderService_getMatchedPublicationStatistics(COMMENDReaderService *me,
                                                           COMMENDMatchedPublicationStatistics *status,
                                                           const MIGRtpsGuid *guid, const REDAWeakReference *reader,
                                                           int clearChange, REDAWorker *worker);
int COMMENDSrReaderService_setLocalReaderStatistics(COMMENDReaderService *me,
                                                    const COMMENDLocalReaderStatistics *stats,
                                                    const REDAWeakReference *reader, REDAWorker *worker);
int COMMENDSrReaderService_setMatchedPublicationStatistics(COMMENDReaderService *me,
                                                           const COMMENDMatchedPublicationStatistics *status,
                                                           const MIGRtpsGuid *guid, const REDAWeakReference *reader,
                                                           REDAWorker *worker);
