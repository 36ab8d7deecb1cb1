// The virtual writer list of a writer history: one record per virtual GUID whose samples the
// history holds, with the writer information that virtual heartbeats announce and the
// application- and durable-acknowledgement results computed by the remote reader manager and the
// durable subscription manager.
//
// In memory mode every virtual sample is a record of the list, kept in three ordered lists (all
// samples, those not yet application-acknowledged, those not yet durably acknowledged). In
// database mode the list keeps no per-sample state: the first virtual sequence number and the
// count of a virtual writer are read on demand from the history's samples table "WS<suffix>".
//
// The list takes no lock; its history's caller serialises every operation.
#pragma once

#include <sql.h>

#include <cstddef>
#include <cstdint>

#include "containers/buffer_pool.h"
#include "containers/inline_list.h"
#include "containers/sequence_number.h"
#include "containers/sequence_number_interval_list.h"
#include "containers/skiplist.h"
#include "history/odbc_connection.h"
#include "rtps/guid.h"
#include "rtps/writer_info.h"

struct WriterHistoryVirtualWriter;

// One sample of a virtual writer (memory mode).
struct WriterHistoryVirtualSample {
  REDASequenceNumber sn;         // sequence number of the history sample
  REDASequenceNumber virtualSn;  // the key
  WriterHistoryVirtualWriter *virtualWriter;
  void *userData;  // the history's own record of the sample
};

// An inline-list node followed by the record that holds it.
struct WriterHistoryVirtualWriterNode {
  REDAInlineListNode node;
  WriterHistoryVirtualWriter *owner;
};

struct WriterHistoryVirtualWriter {
  REDAInlineListNode staleNode;                 // link in staleInfoList (first member)
  WriterHistoryVirtualWriterNode appAckNode;    // link in appAckDirtyList
  WriterHistoryVirtualWriterNode durAckNode;    // link in durAckDirtyList
  MIGRtpsGuid virtualGuid;
  uint64_t sampleCount;
  REDASkiplist virtualSampleList;  // memory mode: by virtual sequence number
  REDASkiplist appAckSampleList;   // memory mode: not yet application-acknowledged
  REDASkiplist durAckSampleList;   // memory mode: not yet durably acknowledged
  // The announced information: first virtual, last virtual, first and last sequence numbers in the
  // four pairs of the record, in that order; infoOwner points back to this record.
  MIGRtpsVirtualWriterInfo info;
  WriterHistoryVirtualWriter *infoOwner;
  int32_t isAppAckDirty;
  uint64_t appAckedOnArrivalCount;
  REDASequenceNumberIntervalList *appAckScratchSnIntervalList;
  REDASequenceNumberIntervalList *appAckWorkSnIntervalList;
  REDASequenceNumberIntervalList *appAckedSnIntervalList;
  REDASequenceNumberIntervalList *newAppAckedSnIntervalList;
  REDASequenceNumber previousDurAckSn;
  REDASequenceNumber durAckSn;
  int32_t isDurAckDirty;
  REDASequenceNumberIntervalList *durAckScratchSnIntervalList;
  REDASequenceNumberIntervalList *durAckWorkSnIntervalList;
  REDASequenceNumberIntervalList *durAckSnIntervalList;
  REDASequenceNumberIntervalList *newDurAckSnIntervalList;
  REDASkiplist *iterationList;
  REDASkiplistNode *iterationNode;
};

// Readable names of the four pairs of a virtual writer's information.
inline REDASequenceNumber &WriterHistoryVirtualWriter_firstVirtualSn(WriterHistoryVirtualWriter *vw) {
  return vw->info.lastReceivedVirtualSn;
}
inline REDASequenceNumber &WriterHistoryVirtualWriter_lastVirtualSn(WriterHistoryVirtualWriter *vw) {
  return vw->info.lastAvailableVirtualSn;
}
inline REDASequenceNumber &WriterHistoryVirtualWriter_firstSn(WriterHistoryVirtualWriter *vw) {
  return vw->info.lastReceivedRtpsSn;
}
inline REDASequenceNumber &WriterHistoryVirtualWriter_lastSn(WriterHistoryVirtualWriter *vw) {
  return vw->info.lastAvailableRtpsSn;
}

// The record of a node of virtualWriterInfos.
inline WriterHistoryVirtualWriter *WriterHistoryVirtualWriter_fromInfoNode(REDAInlineListNode *node) {
  return node == nullptr ? nullptr
                         : reinterpret_cast<WriterHistoryVirtualWriter *>(reinterpret_cast<char *>(node) -
                                                                          offsetof(WriterHistoryVirtualWriter, info));
}

// The record of a node of appAckDirtyList or durAckDirtyList.
inline WriterHistoryVirtualWriter *WriterHistoryVirtualWriter_fromDirtyNode(REDAInlineListNode *node) {
  return node == nullptr ? nullptr : reinterpret_cast<WriterHistoryVirtualWriterNode *>(node)->owner;
}

struct WriterHistoryVirtualWriterList {
  REDASkiplistDescription virtualSampleListDescription;  // memory mode
  REDAFastBufferPool *virtualSamplePool;                 // memory mode
  REDAFastBufferPool *virtualWriterPool;
  int32_t _inMemoryState;
  int32_t accessScope;  // 0 instance, 1 topic, 2 group
  MIGRtpsGuid virtualGuid;
  WriterHistoryVirtualWriter *ownVirtualWriter;
  int32_t virtualWriterIndexInitialized;
  REDASkiplistDescription virtualWriterListDescription;
  REDASkiplist virtualWriterIndex;
  MIGRtpsWriterInfo writerInfo;
  REDAInlineList virtualWriterInfos;
  REDAInlineList staleInfoList;
  REDAInlineList appAckDirtyList;
  REDAInlineList durAckDirtyList;
  const char *tableSuffix;                    // database mode, not owned
  WriterHistoryOdbcDatabaseConnection *_dbCx;  // database mode, not owned
  unsigned char virtualGuidParamBuffer[16];
  SQLHSTMT selectVirtualWriterInfoStmt;
  SQLHSTMT selectOwnWriterInfoStmt;
  SQLBIGINT minSnColumnBuffer;
  SQLBIGINT countColumnBuffer;
  SQLLEN virtualGuidParamLength;
  SQLLEN minVirtualSnIndicator;
  SQLLEN minSnIndicator;
  REDASkiplistNode *virtualWriterIterationNode;
  REDAFastBufferPool *snIntervalPool;
  REDASkiplistDescription snIntervalListDescription;
  int32_t supportsAppAck;
  int32_t supportsRequiredSubscriptions;
  int32_t sampleListDescriptionCreated;    // the descriptions exist (their deletion is guarded)
  int32_t intervalListDescriptionCreated;
};

// Reasons of the assert operations.
constexpr int WRITERHISTORY_REASON_OK = 0;
constexpr int WRITERHISTORY_REASON_PRECONDITION = 1;
constexpr int WRITERHISTORY_REASON_FAILURE = 2;
constexpr int WRITERHISTORY_REASON_LIMIT = 5;

WriterHistoryVirtualWriterList *WriterHistoryVirtualWriterList_new(
    int inMemoryState, int32_t accessScope, const MIGRtpsGuid *writerGuid, const MIGRtpsGuid *virtualGuid,
    const char *tableSuffix, int32_t sampleCountMaximal, int32_t sampleCountInitial, int32_t virtualWriterCountInitial,
    int32_t virtualWriterCountMaximal, WriterHistoryOdbcDatabaseConnection *connection, int supportsAppAck,
    int supportsRequiredSubscriptions);
void WriterHistoryVirtualWriterList_delete(WriterHistoryVirtualWriterList *me);

WriterHistoryVirtualWriter *WriterHistoryVirtualWriterList_assertVirtualWriter(
    WriterHistoryVirtualWriterList *me, int *failReason_out, int *alreadyExisted_out, const MIGRtpsGuid *virtualGuid,
    uint64_t sampleCount, int64_t firstVirtualSn, int64_t lastVirtualSn, int64_t firstSn, int64_t lastSn);
WriterHistoryVirtualWriter *WriterHistoryVirtualWriterList_findVirtualWriter(WriterHistoryVirtualWriterList *me,
                                                                             const MIGRtpsGuid *virtualGuid);
void WriterHistoryVirtualWriterList_removeVirtualWriter(WriterHistoryVirtualWriterList *me,
                                                        WriterHistoryVirtualWriter *virtualWriter);
WriterHistoryVirtualWriter *WriterHistoryVirtualWriterList_getFirstVirtualWriter(WriterHistoryVirtualWriterList *me);
WriterHistoryVirtualWriter *WriterHistoryVirtualWriterList_getNextVirtualWriter(WriterHistoryVirtualWriterList *me);

int WriterHistoryVirtualWriterList_addVirtualSample(WriterHistoryVirtualWriterList *me,
                                                    WriterHistoryVirtualSample **virtualSample_out,
                                                    const REDASequenceNumber *sn, const REDASequenceNumber *virtualSn,
                                                    const MIGRtpsGuid *virtualGuid, int isAppAcked, int isDurAcked,
                                                    void *userData);
int WriterHistoryVirtualWriterList_removeVirtualSample(WriterHistoryVirtualWriterList *me,
                                                       const MIGRtpsGuid *virtualGuid,
                                                       const REDASequenceNumber *virtualSn,
                                                       WriterHistoryVirtualSample *virtualSample);
void WriterHistoryVirtualWriterList_appAckVirtualSample(WriterHistoryVirtualWriterList *me,
                                                        WriterHistoryVirtualWriter *virtualWriter,
                                                        WriterHistoryVirtualSample *virtualSample);
void WriterHistoryVirtualWriterList_durAckVirtualSample(WriterHistoryVirtualWriterList *me,
                                                        WriterHistoryVirtualWriter *virtualWriter,
                                                        WriterHistoryVirtualSample *virtualSample);
WriterHistoryVirtualSample *WriterHistoryVirtualWriterList_findVirtualSample(WriterHistoryVirtualWriterList *me,
                                                                             WriterHistoryVirtualWriter *virtualWriter,
                                                                             int useAppAckList, int useDurAckList,
                                                                             const REDASequenceNumber *sn,
                                                                             int *found_out);
WriterHistoryVirtualSample *WriterHistoryVirtualWriterList_getFirstVirtualSample(
    WriterHistoryVirtualWriterList *me, WriterHistoryVirtualWriter *virtualWriter, int useAppAckList,
    int useDurAckList);
WriterHistoryVirtualSample *WriterHistoryVirtualWriterList_getNextVirtualSample(
    WriterHistoryVirtualWriterList *me, WriterHistoryVirtualWriter *virtualWriter);

int WriterHistoryVirtualWriterList_isSampleAppAck(WriterHistoryVirtualWriterList *me,
                                                  WriterHistoryVirtualWriter *virtualWriter,
                                                  const MIGRtpsGuid *virtualGuid, const REDASequenceNumber *sn);
int WriterHistoryVirtualWriterList_isSampleDurAck(WriterHistoryVirtualWriterList *me,
                                                  WriterHistoryVirtualWriter *virtualWriter,
                                                  const MIGRtpsGuid *virtualGuid, const REDASequenceNumber *virtualSn,
                                                  const REDASequenceNumber *sn);

void WriterHistoryVirtualWriterList_invalidateWriterInfo(WriterHistoryVirtualWriterList *me);
void WriterHistoryVirtualWriterList_refreshVirtualWriterInfo(WriterHistoryVirtualWriterList *me);
void WriterHistoryVirtualWriterList_removeMigVirtualWriterInfo(WriterHistoryVirtualWriterList *me, int *removed_out,
                                                               WriterHistoryVirtualWriter *virtualWriter);
int WriterHistoryVirtualWriterList_createSelectVirtualWriterInfoStatement(WriterHistoryVirtualWriterList *me);

// Appends the writer to a dirty list unless it is there (used by both managers).
void WriterHistoryVirtualWriterList_markAppAckDirty(WriterHistoryVirtualWriterList *me,
                                                    WriterHistoryVirtualWriter *virtualWriter);
void WriterHistoryVirtualWriterList_markDurAckDirty(WriterHistoryVirtualWriterList *me,
                                                    WriterHistoryVirtualWriter *virtualWriter);
