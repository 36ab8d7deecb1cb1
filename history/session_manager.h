// Sessions of the in-memory writer history: ordered stores of session samples, each with its own
// sequence numbers, acknowledgement and keep-duration state and iteration cursor. The manager
// owns the sessions, every session sample and every pool they draw on.
#pragma once

#include <cstdint>

#include "containers/buffer_pool.h"
#include "containers/inline_list.h"
#include "containers/sequence_number.h"
#include "containers/skiplist.h"
#include "history/writer_history.h"
#include "rtps/writer_info.h"

struct WriterHistorySessionManagerProperty {
  int32_t numberOfSessions;
  int32_t sampleSize;
  int32_t sampleAlignment;
  int32_t serializedDataMaxSize;
  int32_t serializedDataAlignment;
  int32_t serializedDataArraySize;
  int32_t serializedDataArrayAlignment;
  int32_t batchSampleInfoSize;
  int32_t batchSampleInfoAlignment;
  int32_t inlineQosMaxSize;
  int32_t inlineQosAlignment;
  int32_t initialSamples;
  int32_t maxSamples;
  int32_t reserved1;  // -1
  int32_t initialBatches;
  int32_t maxBatches;
  int32_t reserved2;  // -1
  int32_t batchEnabled;
  int32_t maxSamplesPerBatch;
  QEXNtpTime minKeepDuration;
  QEXNtpTime maxKeepDuration;
  int32_t dynamicKeepDuration;
  int32_t keepDurationTuning[2];
  int32_t historyMaxSamples;
  ZOVA_WriterHistory_BufferAllocator allocator;
  void *allocatorHandle;  // filled by the manager
  ZOVA_WriterHistory_Listener *listener;
  int32_t encapsulationCount;
  const QEXEncapsulationInfo *encapsulationInfos;
  const ZOVA_WriterHistory_SizeAndAlignment *serializedKeyMaxSizes;
  int32_t cookieMaxSize;
  MIGRtpsGuid writerGuid;
  int32_t filterStatusCapacity;
  int32_t writerSideFiltering;
};

struct WriterHistorySession {
  REDASequenceNumber nextSn;
  REDASequenceNumber *nextSnPtr;
  int32_t sampleListReady;
  REDASkiplist sampleList;  // ZOVA_WriterHistory_Sample by sn
  REDASkiplistNode *iteratorNode;
  REDASkiplistNode *initialNode;
  // The sample whose loan the open iteration holds (it may have left the list meanwhile).
  ZOVA_WriterHistory_Sample *iteratorSample;
  ZOVA_WriterHistory_Sample *batchInProgress;
  int32_t nonReclaimableCount;
  int32_t appAckUnackCount;
  ZOVA_WriterHistory_Sample *keepDurationCursor;
  ZOVA_WriterHistory_Sample *firstNonReclaimableCursor;
  int32_t keepDurationMode;
  int32_t ackRequired;
  REDASequenceNumber lastAckedSn;
  // The acknowledgement low-water mark: every sample of the session numbered below it is
  // acknowledged (it may itself be acknowledged too). Only the reclaim walk moves it, forward.
  REDASequenceNumber firstUnackedSn;
  // A sample was acknowledged out of order (one sample at a time, or at its loan's return), so
  // samples between firstUnackedSn and lastAckedSn may still wait: the reclaim walk starts at
  // firstUnackedSn until a walk has passed lastAckedSn.
  int32_t ackedOutOfOrder;
  QEXNtpTime keepDurationBase;
  QEXNtpTime keepDuration;
  MIGRtpsWriterInfo writerInfo;
  REDAInlineList writerInfoVirtualWriters;  // the list writerInfo points at
  int32_t isVolatile;
};

struct WriterHistorySessionManager {
  WriterHistorySessionManagerProperty property;
  int32_t skiplistDescriptionReady;
  REDASkiplistDescription skiplistDescription;
  REDAFastBufferPool *samplePool;
  REDAFastBufferPool *sampleSerializedDataPool;
  REDAFastBufferPool *refCountPool;
  REDAFastBufferPool *sampleInfoPool;
  REDAFastBufferPool *sampleInfoArrayPool;
  REDAFastBufferPool *sampleInlineQosPool;
  REDAFastBufferPool *virtualSamplePtrArrayPool;
  REDAFastBufferPool *batchStatusPool;
  REDAFastBufferPool *batchEncapsulationKindPool;
  REDAFastBufferPool *cookiePool;
  uint32_t numberOfSessions;
  WriterHistorySession *_sessions;
  REDASequenceNumber *nextVirtualSnPtr;
  QEXNtpTime keepDurationDelta;
  int32_t encapsulationCount;
  QEXEncapsulationInfo *encapsulationInfos;
  int32_t copyFilterStatus;
  int32_t maxEntriesPerBatch;  // room of a batch sample's entry array
};

WriterHistorySessionManager *WriterHistorySessionManager_new(const WriterHistorySessionManagerProperty *property,
                                                             REDASequenceNumber *nextSn, int shareSn);
void WriterHistorySessionManager_delete(WriterHistorySessionManager *me);

// A new session sample outside any session (isRemoved set); failReason 0, 1, 2 or 5.
ZOVA_WriterHistory_Sample *WriterHistorySessionManager_getNewSample(
    WriterHistorySessionManager *me, int32_t *failReason, int32_t sessionId, const REDASequenceNumber *vSn,
    ZOVA_WriterHistory_SampleKind kind, const MIGRtpsKeyHash *vKeyHash, const REDABuffer *serializedKeys,
    const REDASequenceNumber *vSetFirstSn, const QEXNtpTime *vTimestamp, const QEXNtpTime *now,
    const MIGRtpsGuid *readerGuid, const COMMENDFilterStatusEx *vFilterStatus, int needsData,
    ZOVA_WriterHistory_SerializedData *sharedSerializedData, int32_t *sharedRefCount, const void *userData,
    const REDABuffer *cookie);
int WriterHistorySessionManager_addSessionSample(WriterHistorySessionManager *me,
                                                 ZOVA_WriterHistory_Sample *sessionSample);
int WriterHistorySessionManager_removeSample(WriterHistorySessionManager *me, ZOVA_WriterHistory_Sample *sample);
int WriterHistorySessionManager_returnSample(WriterHistorySessionManager *me, ZOVA_WriterHistory_Sample *sample);
// Ends one loan of a sample; a sample that has left its session and carries no entry any more is
// given back at its last loan (finalize_sample first, when the listener has it). 1 when given back.
int WriterHistorySessionManager_releaseLoan(WriterHistorySessionManager *me, ZOVA_WriterHistory_Sample *sample);
int32_t WriterHistorySessionManager_findSample(WriterHistorySessionManager *me, ZOVA_WriterHistory_Sample **sample,
                                               REDASequenceNumber *firstRelevantSn, REDASequenceNumber *nextRelevantSn,
                                               REDASequenceNumber *firstRelevantVirtualSn,
                                               REDASequenceNumber *nextRelevantVirtualSn, int32_t sessionId,
                                               const REDASequenceNumber *requestSn);
void WriterHistorySessionManager_findSampleBySn(WriterHistorySessionManager *me, ZOVA_WriterHistory_Sample **sample,
                                                const REDASequenceNumber *sessionSn, int32_t sessionId, int *exact);
int WriterHistorySessionManager_getFirstAvailableSn(WriterHistorySessionManager *me, REDASequenceNumber *sn,
                                                    REDASequenceNumber *virtualSn, int32_t sessionId);
int WriterHistorySessionManager_getFirstNonReclaimableSn(WriterHistorySessionManager *me, REDASequenceNumber *sn,
                                                         QEXNtpTime *keepDurationEnd, int32_t sessionId);
int32_t WriterHistorySessionManager_beginSampleIteration(WriterHistorySessionManager *me, int32_t sessionId,
                                                         const REDASequenceNumber *firstSn, int endPreviousIteration);
int32_t WriterHistorySessionManager_nextSample(WriterHistorySessionManager *me, ZOVA_WriterHistory_Sample **sample,
                                               int32_t sessionId);
int32_t WriterHistorySessionManager_endSampleIteration(WriterHistorySessionManager *me, int32_t sessionId);
ZOVA_WriterHistory_Sample *WriterHistorySessionManager_getPreviousSample(WriterHistorySession *session);
int WriterHistorySessionManager_makeSessionVolatile(WriterHistorySessionManager *me, int32_t sessionId);
int32_t WriterHistorySessionManager_setSampleKeepDurationMode(WriterHistorySessionManager *me, int32_t sessionId,
                                                              int32_t ackRequired, int32_t mode);
int32_t WriterHistorySessionManager_setDynamicSampleKeepDuration(WriterHistorySessionManager *me, int32_t sessionId,
                                                                 const QEXNtpTime *keepDuration_in);
void WriterHistorySessionManager_increaseAppAckUnackCount(WriterHistorySessionManager *me,
                                                          ZOVA_WriterHistory_Sample *sample, int32_t count);
void WriterHistorySessionManager_decreaseAppAckUnackCount(WriterHistorySessionManager *me,
                                                          ZOVA_WriterHistory_Sample *sample);

// Core-time sum that is infinite when either operand is (or the sum overflows).
QEXNtpTime WriterHistory_addTime(const QEXNtpTime &a, const QEXNtpTime &b);
constexpr QEXNtpTime WRITERHISTORY_TIME_INFINITE = {0x7FFFFFFF, 0xFFFFFFFFu};
constexpr REDASequenceNumber WRITERHISTORY_SN_UNKNOWN = {-1, 0xFFFFFFFFu};
