// The durable subscription manager of a writer history: the named groups of remote readers that
// must acknowledge a sample before the history may let it go, each with a quorum count, the
// acknowledgement state of each subscription per virtual writer (one quorum level per count of
// distinct acknowledging readers), and the durable acknowledgement of each virtual writer: the
// intersection over all subscriptions.
//
// In database mode (maxIntervals > 0, with a connection) each per-virtual-writer state is also a
// row of the table "DS<suffix>": written on every change of the subscription's acknowledged set,
// read back when a subscription or a state is created, and deleted by the synchronisation when the
// history no longer has the subscription.
//
// The manager takes no lock; its history's caller serialises every operation.
#pragma once

#include <sql.h>

#include <cstdint>

#include "containers/buffer.h"
#include "containers/buffer_pool.h"
#include "containers/inline_list.h"
#include "containers/sequence_number.h"
#include "containers/sequence_number_interval_list.h"
#include "containers/skiplist.h"
#include "history/odbc_connection.h"
#include "history/remote_reader_manager.h"
#include "history/virtual_writer_list.h"
#include "rtps/guid.h"

// Given to new, in this order.
struct WriterHistoryDurableSubscriptionManagerProperty {
  int32_t virtualWriterCountMax;  // level basis of the virtual writer indexes
  int32_t sampleCountMax;         // level basis of the interval lists
  int32_t maxIntervals;           // interval buffer size in 8-byte units; 0: memory mode
  MIGRtpsGuid virtualGuid;        // the writer's own virtual GUID
};

// One quorum level of a state.
struct WriterHistoryDurableSubscriptionQuorum {
  REDAInlineListNode node;  // member of quorumList (first member)
  int32_t level;
  REDASequenceNumberIntervalList protocolAckSnIntervalList;
  REDASequenceNumberIntervalList appAckSnIntervalList;
  REDASequenceNumberIntervalList *resultSnIntervalList;
};

// What one reader of a subscription has already presented for one virtual writer, so that a
// reader counts once towards the quorum however often it is matched again.
struct WriterHistoryDurableSubscriptionReader {
  REDAInlineListNode node;  // member of the state's readerList (first member)
  MIGRtpsGuid readerVirtualGuid;
  REDASequenceNumberIntervalList protocolAckSnIntervalList;
  REDASequenceNumberIntervalList appAckSnIntervalList;
};

// The state of one subscription for one virtual writer.
struct WriterHistoryDurableSubscriptionVirtualWriter {
  REDAInlineListNode node;  // member of the subscription's virtualWriterList (first member)
  MIGRtpsGuid virtualGuid;
  REDASequenceNumberIntervalList ackSnIntervalList;
  REDASequenceNumber lastProtocolAckSn;
  REDASequenceNumber prefixLastProtocolAckSn;
  REDASequenceNumberIntervalList prefixAckSnIntervalList;
  WriterHistoryVirtualWriter *virtualWriter;
  int32_t isPersisted;
  REDAInlineList quorumList;
  REDAInlineList readerList;  // WriterHistoryDurableSubscriptionReader records
  int32_t listsInitialized;
};

struct WriterHistoryDurableSubscription {
  REDAInlineListNode node;  // temporary lists of the database synchronisation (first member)
  char name[WRITERHISTORY_DURABLE_SUBSCRIPTION_NAME_SIZE];
  REDAInlineList virtualWriterList;  // states in creation order
  uint64_t changeCount;
  int32_t quorumCount;
  REDASkiplist virtualWriterIndex;  // states by virtual GUID
  REDASequenceNumber lastProtocolAckSn;
  WriterHistoryDurableSubscriptionVirtualWriter *ownVirtualWriter;
};

struct WriterHistoryDurableSubscriptionManager {
  MIGRtpsGuid virtualGuid;
  REDASkiplistDescription durSubListDescription;
  REDAFastBufferPool *durSubPool;
  REDAFastBufferPool *remoteReaderVirtualWriterPool;
  REDASkiplistDescription durSubVirtualWriterListDescription;
  REDAFastBufferPool *snIntervalPool;
  REDASkiplistDescription snIntervalListDescription;
  REDAFastBufferPool *quorumPool;
  REDAFastBufferPool *readerPool;
  REDASkiplist durSubList;
  WriterHistoryDurableSubscription *firstChangedDurSub;
  WriterHistoryVirtualWriterList *virtualWriterList;  // not owned
  REDASkiplistNode *iterationNode;
  int32_t maxIntervals;
  const char *tableSuffix;                          // not owned
  WriterHistoryOdbcDatabaseConnection *connection;  // null in memory mode
  SQLHSTMT insertDurSubStmt;
  SQLHSTMT updateDurSubStmt;
  SQLHSTMT selectDurSubVirtualWriterStmt;
  SQLHSTMT selectDurSubVirtualWritersStmt;
  SQLHSTMT selectAllDurSubStmt;
  SQLHSTMT deleteDurSubStmt;
  char dsNameBuffer[WRITERHISTORY_DURABLE_SUBSCRIPTION_NAME_SIZE];
  unsigned char dwVirtualGuidBuffer[16];
  SQLLEN dwVirtualGuidParamLength;
  SQLLEN dwVirtualGuidColumnLength;
  SQLBIGINT lastProtoAckSnBuffer;
  REDABuffer ackSnIntervalListBuffer;  // maxIntervals x 8 bytes, aligned to 8
  SQLLEN ackSnIntervalListParamLength;
  SQLLEN ackSnIntervalListColumnLength;
  SQLLEN dsNameColumnLength;
  REDASequenceNumberIntervalList scratchSnIntervalLists[2];
  // What one reader presents, and the part of it that reader had not presented before.
  REDASequenceNumberIntervalList readerInputSnIntervalList;
  REDASequenceNumberIntervalList readerNewSnIntervalList;
  uint32_t created;  // bits of what new made, for delete
};

WriterHistoryDurableSubscriptionManager *WriterHistoryDurableSubscriptionManager_new(
    const WriterHistoryDurableSubscriptionManagerProperty *property, WriterHistoryVirtualWriterList *virtualWriterList,
    const char *tableSuffix, WriterHistoryOdbcDatabaseConnection *connection);
void WriterHistoryDurableSubscriptionManager_delete(WriterHistoryDurableSubscriptionManager *me);

// A name of more than 255 characters is refused (null).
WriterHistoryDurableSubscription *WriterHistoryDurableSubscriptionManager_assertDurSub(
    WriterHistoryDurableSubscriptionManager *me, int *alreadyExisted_out, const char *name, int32_t quorumCount);
WriterHistoryDurableSubscriptionVirtualWriter *WriterHistoryDurableSubscriptionManager_assertDurSubVirtualWriter(
    WriterHistoryDurableSubscriptionManager *me, int *failReason_out, WriterHistoryDurableSubscription *durSub,
    const MIGRtpsGuid *virtualWriterGuid);
WriterHistoryDurableSubscription *WriterHistoryDurableSubscriptionManager_findDurSub(
    WriterHistoryDurableSubscriptionManager *me, const char *name);
WriterHistoryDurableSubscriptionVirtualWriter *WriterHistoryDurableSubscriptionManager_findDurSubVirtualWriter(
    WriterHistoryDurableSubscriptionManager *me, WriterHistoryDurableSubscription *durSub,
    const MIGRtpsGuid *virtualWriterGuid);
int32_t WriterHistoryDurableSubscriptionManager_getDurSubCount(const WriterHistoryDurableSubscriptionManager *me);
WriterHistoryDurableSubscription *WriterHistoryDurableSubscriptionManager_getFirstDurSub(
    WriterHistoryDurableSubscriptionManager *me);
WriterHistoryDurableSubscription *WriterHistoryDurableSubscriptionManager_getNextDurSub(
    WriterHistoryDurableSubscriptionManager *me);
void WriterHistoryDurableSubscriptionManager_removeDurSub(WriterHistoryDurableSubscriptionManager *me,
                                                          const char *name, WriterHistoryDurableSubscription *durSub);
void WriterHistoryDurableSubscriptionManager_removeDurSubVirtualWriter(
    WriterHistoryDurableSubscriptionManager *me, WriterHistoryDurableSubscription *durSub,
    WriterHistoryDurableSubscriptionVirtualWriter *virtualWriter);

// Exactly one of snInterval (protocol acknowledgement) and appAckSnIntervalList (application
// acknowledgement); with remoteReader the acknowledgements are that reader's (each number counts
// once per distinct reader), with durSub they count at every quorum level.
int WriterHistoryDurableSubscriptionManager_updateDurSubAckState(
    WriterHistoryDurableSubscriptionManager *me, WriterHistoryDurableSubscription *durSub,
    WriterHistoryRemoteReader *remoteReader, const MIGRtpsGuid *virtualWriterGuid,
    const REDASequenceNumberListInterval *snInterval, REDASequenceNumberIntervalList *appAckSnIntervalList);
int WriterHistoryDurableSubscriptionManager_updateDurAckState(WriterHistoryDurableSubscriptionManager *me,
                                                              const MIGRtpsGuid *virtualWriterGuid);
int WriterHistoryDurableSubscriptionManager_isSampleDurAck(WriterHistoryDurableSubscriptionManager *me,
                                                           WriterHistoryDurableSubscription *durSub,
                                                           const MIGRtpsGuid *virtualWriterGuid,
                                                           const REDASequenceNumber *virtualSn,
                                                           const REDASequenceNumber *sn);
int WriterHistoryRemoteReaderManager_refreshDurSubLastProtocolAckSn(WriterHistoryDurableSubscriptionManager *me,
                                                                    WriterHistoryDurableSubscription *durSub);

// Internal steps.
int WriterHistoryDurableSubscriptionManager_initializeVirtualWriterQuorumList(
    WriterHistoryDurableSubscriptionManager *me, WriterHistoryDurableSubscriptionVirtualWriter *virtualWriter,
    int32_t quorumCount);
void WriterHistoryDurableSubscriptionManager_finalizeVirtualWriterQuorumList(
    WriterHistoryDurableSubscriptionManager *me, WriterHistoryDurableSubscriptionVirtualWriter *virtualWriter);
int WriterHistoryDurableSubscriptionManager_updateDurSubQuorumState(
    WriterHistoryDurableSubscriptionManager *me, int *changed_out,
    WriterHistoryDurableSubscriptionVirtualWriter *virtualWriter, int allLevels,
    const REDASequenceNumberListInterval *snInterval, REDASequenceNumberIntervalList *appAckSnIntervalList);

// Database mode: the six statements, writing, reading and synchronising the rows.
int WriterHistoryRemoteReaderManager_createInsertDurSubStatement(WriterHistoryDurableSubscriptionManager *me);
int WriterHistoryDurableSubscriptionManager_createUpdateDurSubStatement(WriterHistoryDurableSubscriptionManager *me);
int WriterHistoryDurableSubscriptionManager_createSelectDurSubVirtualWriterStatement(
    WriterHistoryDurableSubscriptionManager *me, int allVirtualWriters);
int WriterHistoryDurableSubscriptionManager_createDeleteDurSubStatement(WriterHistoryDurableSubscriptionManager *me);
int WriterHistoryDurableSubscriptionManager_createSelectAllDurSubStatement(WriterHistoryDurableSubscriptionManager *me);
int WriterHistoryDurableSubscriptionManager_persistDurSubState(
    WriterHistoryDurableSubscriptionManager *me, WriterHistoryDurableSubscription *durSub,
    WriterHistoryDurableSubscriptionVirtualWriter *virtualWriter);
int WriterHistoryDurableSubscriptionManager_restoreDurSubVirtualWriterState(
    WriterHistoryDurableSubscriptionManager *me, WriterHistoryDurableSubscription *durSub,
    WriterHistoryDurableSubscriptionVirtualWriter *virtualWriter);
int WriterHistoryDurableSubscriptionManager_restoreDurSubState(WriterHistoryDurableSubscriptionManager *me,
                                                               WriterHistoryDurableSubscription *durSub);
int WriterHistoryDurableSubscriptionManager_syncDurSubWithDb(WriterHistoryDurableSubscriptionManager *me);
