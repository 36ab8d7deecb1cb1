// The writer history kept in a database: the record of one history, which every operation of the
// database-backed plug-in reads and changes, and the operations that create and destroy it, read
// its sequence numbers, statistics and virtual-writer information, and lend its crypto tokens.
//
// Every prepared statement of a history is bound once, at creation, to memory of this record: the
// two row images, the 64-bit values below and the length/indicator words. No statement is bound to
// a cached record.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <atomic>
#include <cstdint>

#include "containers/buffer.h"
#include "containers/buffer_pool.h"
#include "containers/inline_list.h"
#include "containers/sequence_number.h"
#include "history/odbc_cache.h"
#include "history/odbc_connection.h"
#include "history/odbc_sample.h"
#include "history/writer_history.h"
#include "platform/clock.h"
#include "platform/ntp_time.h"
#include "rtps/guid.h"
#include "rtps/primitives.h"

struct REDAExclusiveArea;
struct MIGRtpsWriterInfo;
struct WriterHistoryOdbcPlugin;
struct WriterHistoryVirtualWriterList;
struct WriterHistoryRemoteReaderManager;
struct WriterHistoryDurableSubscriptionManager;

// The table suffix: the virtual GUID as 28 base-32 digits, and the terminator.
constexpr int WRITERHISTORY_ODBC_TABLE_SUFFIX_LENGTH = 28;

// One history of the database-backed plug-in.
struct WriterHistoryOdbcHistory {
  // Identity and configuration.
  WriterHistoryOdbcPlugin *plugin;
  WriterHistoryOdbcDatabaseConnection *connection;
  ZOVA_WriterHistory_Property property;  // the crypto tokens point at the history's own copy
  int32_t instanceCacheMax;              // -1 unlimited
  int32_t instanceCacheInitial;
  int32_t sampleCacheMax;  // -1 unlimited
  int32_t sampleCacheInitial;
  int32_t databaseSampleBufferMaxSize;  // -1 none
  int32_t cleanupOnDestroy;
  int32_t restore;
  QEXNtpTime ackPeriod;
  int32_t durableSubscriptionMaxIntervals;
  int32_t readBatch;
  char tableSuffix[WRITERHISTORY_ODBC_TABLE_SUFFIX_LENGTH + 1];
  MIGRtpsGuid virtualGuid;

  // Sequence numbers and counters (-1: unknown count).
  REDASequenceNumber nextSn;
  REDASequenceNumber firstAvailableSn;
  REDASequenceNumber lastAvailableSn;
  int32_t nonReclaimableSampleCount;
  int32_t protocolUnackedSampleCount;
  int32_t inCoherentChanges;

  // Listener and clock.
  ZOVA_WriterHistory_Listener listener;
  QEXClock *clock;

  // Prepared statements.
  SQLHSTMT hStmt;  // definitions and one-off statements
  SQLHSTMT selectInstanceStmt;
  SQLHSTMT selectInstanceIterationStmt;
  SQLHSTMT selectUnregisteredInstanceStmt;
  SQLHSTMT selectAliveOrDisposedInstanceStmt;
  SQLHSTMT findInstanceStmt;
  SQLHSTMT getInstancesStmt;
  SQLHSTMT insertInstanceStmt;
  SQLHSTMT updateInstanceAutoStmt;
  SQLHSTMT updateInstanceManualStmt;
  SQLHSTMT deleteInstanceStmt;
  SQLHSTMT deleteInstanceSamplesStmt;
  SQLHSTMT selectSampleStmt;
  SQLHSTMT selectSampleIterationStmt;
  SQLHSTMT selectVirtualSampleIterationStmt;
  SQLHSTMT *sampleIterationStmtPtr;  // the statement of the running sample iteration
  SQLHSTMT insertSampleStmt;
  SQLHSTMT findSampleStmt;
  SQLHSTMT updateSampleStmt;
  SQLHSTMT deleteSampleStmt;
  SQLHSTMT countInstanceSamplesStmt;
  SQLHSTMT findOldestInstanceSampleStmt;
  SQLHSTMT findOldestKeepIfPossibleSampleStmt;
  SQLHSTMT findOldestKeepIfPossibleInstanceSampleStmt;
  SQLHSTMT pruneLifespanExpiredPerInstanceStmt;
  SQLHSTMT pruneLifespanExpiredStmt;
  SQLHSTMT countNonReclaimableSamplesStmt;
  SQLHSTMT countProtocolUnackedSamplesStmt;
  SQLHSTMT setReclaimableStmt;
  SQLHSTMT updateNextDeadlineStmt;
  SQLHSTMT earliestDeadlineStmt;
  SQLHSTMT lastInstanceDeadlineExpiredStmt;
  SQLHSTMT findOldestNonReclaimableSampleStmt;
  SQLHSTMT findOldestNonExpiredSampleStmt;
  SQLHSTMT updateWriterHistoryRowStmt;
  SQLHSTMT changeNotElapsedToPossibleForKeepDurationStmt;
  SQLHSTMT changeKeepToPossibleForKeepDurationStmt;
  SQLHSTMT changeKeepToElapsedForKeepDurationStmt;
  SQLHSTMT changeElapsedToPossibleForReclaimSnStmt;
  SQLHSTMT changeKeepToPossibleForReclaimSnStmt;
  SQLHSTMT changeKeepToNotElapsedForReclaimSnStmt;
  SQLHSTMT countInstanceNonReclaimableSamplesStmt;
  SQLHSTMT findDisposedInstancesStmt;
  SQLHSTMT findOldestDisposedInstanceStmt;
  SQLHSTMT findOldestAliveInstanceStmt;
  SQLHSTMT getSampleInstanceStmt;
  SQLHSTMT changeElapsedToKeepIfPossibleIfAckStmt;
  SQLHSTMT changeKeepToKeepIfPossibleIfAckStmt;
  SQLHSTMT changeKeepToKeepIfPossibleForKeepDurationIfAckStmt;
  SQLHSTMT changeNotElapsedToKeepIfPossibleForKeepDurationIfAckStmt;
  SQLHSTMT changeAppAckStateIfAckStmt;
  SQLHSTMT changeDurAckStateIfAckStmt;
  SQLHSTMT changeDurAckStateIfAckForProtocolStmt;
  SQLHSTMT changeAppAckStateStmt;
  SQLHSTMT changeDurAckStateStmt;
  SQLHSTMT changeDurAckStateForProtocolStmt;
  SQLHSTMT selectNextRelevantStmt;

  // Row images and bind memory: every statement binds these and nothing else.
  WriterHistoryOdbcIndicators indicators;   // key hash 20, virtual and extra GUID 16 at creation
  WriterHistoryOdbcInstance *odbcInstance;  // the instance row
  WriterHistoryOdbcSample *odbcSample;      // the sample row
  WriterHistoryOdbcBigints bigints;         // sn and time values, target sn, now
  MIGRtpsKeyHash keyHashBuffer;             // the key-hash parameter, network order
  REDASequenceNumber targetSn;
  SQLBIGINT lowerSnParam;  // sn ranges of the state changes
  SQLBIGINT upperSnParam;
  SQLBIGINT firstVirtualSnParam;  // virtual sn intervals of the acknowledgement changes
  SQLBIGINT lastVirtualSnParam;
  REDASequenceNumber coherentSetFirstSn;  // unknown outside a coherent set
  QEXNtpTime lifespanThreshold;
  SQLBIGINT lifespanThresholdParam;
  QEXNtpTime keepDurationThreshold;
  SQLBIGINT keepDurationThresholdParam;

  // Pools and caches.
  REDAFastBufferPool *sampleInfoPool;  // in-memory state only
  REDAFastBufferPool *samplePool;
  REDAFastBufferPool *serializedDataPool;
  REDAFastBufferPool *protocolParameterPool;
  REDAFastBufferPool *instancePool;
  REDAFastBufferPool *keyDataArrayPool;  // more than one encapsulation only
  REDAFastBufferPool **keyDataPools;     // per encapsulation, null when its key size is 0
  WriterHistoryOdbcCache instanceCache;  // keyed histories only
  WriterHistoryOdbcCache sampleCache;

  // Iteration, coherence and state.
  int32_t inInstanceIteration;
  int32_t inSampleIteration;
  QEXNtpTime now;  // its 64-bit form is bigints.now
  QEXNtpTime lastSourceTimestamp;
  int32_t instanceCount;
  int32_t sampleCount;
  int32_t registeredInstanceCount;
  int32_t notInDbSampleCount;
  WriterHistoryOdbcSample *iterationSample;
  WriterHistoryOdbcInstance *iterationInstance;
  int32_t singleInstanceIteration;
  WriterHistoryOdbcSample *pendingEndCoherencySample;
  int32_t restoreFromDatabase;
  int32_t keepDurationMode;
  int32_t keepDurationModeAckRequired;  // the second keep-duration flag, 1 at creation
  int32_t keepDurationModeUsed;
  REDASequenceNumber oldestCandidateSn;
  REDAInlineList sampleInfoList;                   // WriterHistoryOdbcSampleInfo in sn order
  WriterHistoryOdbcSampleInfo embeddedSampleInfo;  // the entry of a sample without instance
  WriterHistoryOdbcDisposedInstanceCache disposedInstanceCache;
  int32_t disposedInstanceCacheMax;
  int32_t inMemoryState;
  REDASequenceNumber firstUnackSn;
  REDASequenceNumber firstNotElapsedSn;
  WriterHistoryOdbcSampleInfo *firstNonReclaimableSampleInfo;
  QEXNtpTime sampleKeepDuration;
  QEXNtpTime keepDurationPerSample;
  QEXNtpTime keepDurationBase;
  int32_t inconsistentState;
  int32_t encapsulationCount;
  QEXEncapsulationInfo *encapsulations;
  REDAInlineList disposedInstances;
  REDAInlineList aliveInstances;
  REDAInlineList unregisteredInstances;
  REDAInlineList emptyDisposedInstances;
  REDAInlineList emptyAliveInstances;
  REDAInlineList emptyUnregisteredInstances;
  WriterHistoryVirtualWriterList *virtualWriterList;
  WriterHistoryRemoteReaderManager *remoteReaderManager;
  WriterHistoryDurableSubscriptionManager *durableSubscriptionManager;
  WriterHistoryOdbcEventToken *eventToken;  // the acknowledgement event's token
  REDASequenceNumber reportedFirstUnackSn;
  int32_t ownVirtualWriterUnused;
  void *sampleAllocator;
  std::atomic<int32_t> inErrorState;
  ZOVA_WriterHistory_Statistics statistics;
  int32_t cryptoTokensLoanCount;
  // What creation made, for the cleanup; and the history's own copy of the per-encapsulation
  // largest data and key sizes (the data sizes lowered to databaseSampleBufferMaxSize), to which
  // property points.
  int32_t instanceCacheCreated;
  int32_t sampleCacheCreated;
  int32_t disposedInstanceCacheCreated;
  ZOVA_WriterHistory_SizeAndAlignment *serializedSampleMaxSizes;
  ZOVA_WriterHistory_SizeAndAlignment *serializedKeyMaxSizes;
};

// Method-table operations (ZOVA_WRITERHISTORY_RETCODE_* results).

// Slot 1. 11 for batching or more than one channel, 1 for a missing or wrong argument, 2 for every
// other failure (history_out null: nothing is left behind and nothing stored is dropped).
int32_t WriterHistoryOdbcPlugin_createHistory(ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Handle **history_out,
                                              const ZOVA_WriterHistory_Property *property_in,
                                              const ZOVA_WriterHistory_Listener *historyListener_in,
                                              const MIGRtpsGuid *dwGuid_in, const MIGRtpsGuid *dwVirtualGuid_in,
                                              const ZOVA_WriterHistory_AttributeSeq *attributes, QEXClock *clock_in,
                                              REDAExclusiveArea *ea_in);
// Slot 2: every step runs; 2 when one failed, the history is released all the same.
int32_t WriterHistoryOdbcPlugin_destroyHistory(ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Handle *history_in);
// Slots 8, 9, 39, 40.
int32_t WriterHistoryOdbcPlugin_getFirstAvailableSn(ZOVA_WriterHistory_Plugin *self, REDASequenceNumber *sn_out,
                                                    REDASequenceNumber *virtualSn_out,
                                                    ZOVA_WriterHistory_Handle *history_in, int32_t sessionCount_in,
                                                    const int32_t *sessionId_in);
int32_t WriterHistoryOdbcPlugin_getLastAvailableSn(ZOVA_WriterHistory_Plugin *self, REDASequenceNumber *sn_out,
                                                   ZOVA_WriterHistory_Handle *history_in, int32_t sessionCount_in,
                                                   const int32_t *sessionId_in);
int32_t WriterHistoryOdbcPlugin_getNextSn(ZOVA_WriterHistory_Plugin *self, REDASequenceNumber *sn_out,
                                          ZOVA_WriterHistory_Handle *history_in, int32_t sessionCount_in,
                                          const int32_t *sessionId_in);
int32_t WriterHistoryOdbcPlugin_getLastAvailableVirtualSn(ZOVA_WriterHistory_Plugin *self, REDASequenceNumber *sn_out,
                                                          ZOVA_WriterHistory_Handle *history_in,
                                                          const MIGRtpsGuid *guid_in);
// Slot 10: the first sequence number not yet reclaimable, and the keep duration.
int32_t WriterHistory_getFirstNonReclaimableSn(ZOVA_WriterHistory_Plugin *self, REDASequenceNumber *sn_out,
                                               QEXNtpTime *keepDuration_out, ZOVA_WriterHistory_Handle *history_in,
                                               int32_t sessionCount_in, const int32_t *sessionId_in);
// Slots 36, 37, 51.
int32_t WriterHistoryOdbcPlugin_getStatistics(ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Statistics *stats_out,
                                              ZOVA_WriterHistory_Handle *history_in);
int32_t WriterHistoryOdbcPlugin_setStatistics(ZOVA_WriterHistory_Plugin *self,
                                              const ZOVA_WriterHistory_Statistics *stats_in,
                                              ZOVA_WriterHistory_Handle *history_in);
int32_t WriterHistoryOdbcPlugin_getWriterInfo(ZOVA_WriterHistory_Plugin *self, MIGRtpsWriterInfo **writerInfo,
                                              ZOVA_WriterHistory_Handle *history_in, int32_t sessionId);
// Slots 56, 57: lends the history's crypto tokens (tokens_out is a REDABuffer that receives the
// history's length and buffer), and ends a loan.
int32_t WriterHistoryOdbcPlugin_getCryptoTokens(ZOVA_WriterHistory_Plugin *self, void *tokens_out,
                                                ZOVA_WriterHistory_Handle *history_in);
int32_t WriterHistoryOdbcPlugin_returnCryptoTokens(ZOVA_WriterHistory_Plugin *self,
                                                   ZOVA_WriterHistory_Handle *history_in);

// Internal operations (1 success, 0 failure).

// Releases one history: withdraws its acknowledgement event, drops its tables and WH row when it
// asks for that (never with ignoreErrors set: a failed creation drops nothing), frees statements,
// row images, caches, pools and managers, and gives the record back to the plug-in.
int WriterHistoryOdbcPlugin_handleCleanup(WriterHistoryOdbcHistory *hnd_in, int ignoreErrors);
// The first available sequence number, recomputed from the samples table when unknown.
int WriterHistoryOdbcPlugin_computeFirstAvailableSn(REDASequenceNumber *firstAvailableSn_out,
                                                    WriterHistoryOdbcHistory *hnd_in);
// Takes one entry of the in-memory state out of every list it is in (its virtual samples too) and
// gives it back to its pool (the embedded entry stays); the next entry of sampleInfoList, or null.
WriterHistoryOdbcSampleInfo *WriterHistoryOdbc_dropSampleInfo(WriterHistoryOdbcHistory *hnd,
                                                              WriterHistoryOdbcSampleInfo *info);
// Moves firstAvailableSn on after the sample with that number was removed.
int WriterHistoryOdbc_advanceFirstAvailableSn(WriterHistoryOdbcHistory *hnd);
// In-memory state: drops the sample information below the first available sequence number.
int WriterHistoryOdbc_removeInvalidSampleInfo(WriterHistoryOdbcHistory *hnd);
// Recounts unknown counters and clears inconsistentState.
int WriterHistoryOdbc_checkStateConsistency(WriterHistoryOdbcHistory *hnd);
// Counts the non-reclaimable samples (into nonReclaimableSampleCount, copied to count when given)
// and the protocol-unacknowledged ones (protocolUnackedSampleCount, to protocolUnackedCount when
// given); at least one output. ZOVA_WRITERHISTORY_RETCODE_* result; the error state is untouched.
int32_t WriterHistoryOdbcPlugin_getNonReclaimableSamplesCountI(WriterHistoryOdbcHistory *hnd, int32_t *count,
                                                               int32_t *protocolUnackedCount);

// The refusal of every operation of a history in its error state.
extern const QEXLogMessage WriterHistoryOdbcLog_ERROR_STATE;  // "Operations on the ODBC writer history are ..."
