// The remote reader manager of a writer history: the reliable remote readers the history knows
// (reference count, durable subscription name, protocol-acknowledged position) and, for the readers
// that acknowledge at application level, what each has acknowledged per virtual writer. From those
// it computes, per virtual writer, what every application-acknowledging reader has acknowledged,
// and writes it into the virtual writer records of the history's virtual writer list.
//
// The manager takes no lock; its history's caller serialises every operation.
#pragma once

#include <sql.h>

#include <cstdint>
#include <cstring>

#include "containers/buffer_pool.h"
#include "containers/sequence_number.h"
#include "containers/sequence_number_interval_list.h"
#include "containers/skiplist.h"
#include "history/odbc_connection.h"
#include "history/virtual_writer_list.h"
#include "rtps/app_ack.h"
#include "rtps/guid.h"

// Longest durable subscription name (the records hold it with its terminator); longer names are
// refused, never cut.
constexpr int WRITERHISTORY_DURABLE_SUBSCRIPTION_NAME_SIZE = 256;
constexpr int WRITERHISTORY_DURABLE_SUBSCRIPTION_NAME_MAX_LENGTH = WRITERHISTORY_DURABLE_SUBSCRIPTION_NAME_SIZE - 1;
// True for a name that does not fit the records (null is no name, and fits). Reads at most one
// octet past the longest name, so an unterminated name from outside is not read to its end.
inline bool WriterHistoryDurableSubscription_isNameTooLong(const char *name) {
  return name != nullptr &&
         strnlen(name, WRITERHISTORY_DURABLE_SUBSCRIPTION_NAME_SIZE) > WRITERHISTORY_DURABLE_SUBSCRIPTION_NAME_MAX_LENGTH;
}

// Counts given to the manager; -1 means unlimited.
struct WriterHistoryRemoteReaderManagerProperty {
  int32_t remoteReaderCountMax;
  int32_t appAckRemoteReaderCount;
  int32_t virtualWriterCountMax;
  int32_t sampleCountMax;
};

// The state of one application-acknowledging reader for one virtual writer.
struct WriterHistoryRemoteReaderVirtualWriter {
  MIGRtpsGuid virtualGuid;  // the virtual writer; key of the reader's index
  REDASequenceNumberIntervalList ackedSnIntervalList;
  int32_t isChanged;
  REDASequenceNumber firstNonAppAckedSn;
  REDASequenceNumberIntervalList prefixAckSnIntervalList;
  uint64_t appAckedOnArrivalCountSeen;
  WriterHistoryVirtualWriter *virtualWriter;
  int32_t listsInitialized;  // both interval lists exist
};

struct WriterHistoryRemoteReader {
  MIGRtpsGuid virtualGuid;  // key of both reader lists
  int32_t hasDurableSubscription;
  int32_t refCount;
  char durableSubscriptionName[WRITERHISTORY_DURABLE_SUBSCRIPTION_NAME_SIZE];
  int32_t isAppAck;
  REDASkiplist virtualWriterIndex;  // application-acknowledging readers only
  REDASequenceNumber firstNonAppAckedSn;
  REDASequenceNumber firstNonReclaimableSn;
  SQLHSTMT findSampleStmt;  // prepared by the database history for this reader
  // Words of the database history; zero at creation.
  void *odbcWord1;
  void *odbcWord2;
  void *odbcWord3;
};

struct WriterHistoryRemoteReaderManager {
  REDASkiplistDescription appAckRemoteReaderListDescription;
  REDASkiplistDescription remoteReaderListDescription;
  REDAFastBufferPool *remoteReaderPool;
  REDAFastBufferPool *remoteReaderVirtualWriterPool;
  REDASkiplistDescription remoteReaderVirtualWriterListDescription;
  REDAFastBufferPool *snIntervalPool;
  REDASkiplistDescription snIntervalListDescription;
  REDASkiplist remoteReaderList;
  REDASkiplist appAckRemoteReaderList;
  WriterHistoryRemoteReader *firstChangedAppAckRemoteReader;
  WriterHistoryVirtualWriterList *virtualWriterList;  // not owned
  int32_t durSubRemoteReaderCount;
  MIGRtpsGuid virtualGuid;
  const char *tableSuffix;                        // not owned
  WriterHistoryOdbcDatabaseConnection *connection;  // null for the in-memory history
  SQLHSTMT getSnFromVirtualInfoStmt;
  SQLBIGINT snColumnBuffer;
  SQLBIGINT virtualSnParamBuffer;
  SQLLEN virtualGuidParamLength;
  unsigned char virtualGuidParamBuffer[16];
  int32_t skipOwnVirtualWriter;
  const REDASequenceNumber *nextVirtualSn;  // the history's next virtual sequence number; not owned
  REDASkiplistNode *appAckRemoteReaderIterationNode;
  REDASequenceNumberIntervalList newlyAckedSnIntervalList;
  REDASequenceNumberIntervalList receivedSnIntervalList;
  uint32_t created;  // bits of what new made, for delete
};

WriterHistoryRemoteReaderManager *WriterHistoryRemoteReaderManager_new(
    const WriterHistoryRemoteReaderManagerProperty *property, WriterHistoryVirtualWriterList *virtualWriterList,
    const char *tableSuffix, const MIGRtpsGuid *virtualGuid, WriterHistoryOdbcDatabaseConnection *connection,
    const REDASequenceNumber *nextVirtualSn);
void WriterHistoryRemoteReaderManager_delete(WriterHistoryRemoteReaderManager *me);

// A durableSubscriptionName of more than 255 characters is refused (reason 1, null).
WriterHistoryRemoteReader *WriterHistoryRemoteReaderManager_assertRemoteReader(
    WriterHistoryRemoteReaderManager *me, int *failReason_out, int *alreadyExisted_out, const MIGRtpsGuid *guid,
    const MIGRtpsGuid *virtualGuid, const char *durableSubscriptionName, int isAppAck);
void WriterHistoryRemoteReaderManager_removeRemoteReader(WriterHistoryRemoteReaderManager *me,
                                                         const MIGRtpsGuid *virtualGuid,
                                                         WriterHistoryRemoteReader *remoteReader, int force);
WriterHistoryRemoteReader *WriterHistoryRemoteReaderManager_findRemoteReader(WriterHistoryRemoteReaderManager *me,
                                                                             const MIGRtpsGuid *virtualGuid,
                                                                             int inAppAckList);
int32_t WriterHistoryRemoteReaderManager_getRemoteReaderCount(const WriterHistoryRemoteReaderManager *me);
int32_t WriterHistoryRemoteReaderManager_getAppAckRemoteReaderCount(const WriterHistoryRemoteReaderManager *me);

WriterHistoryRemoteReaderVirtualWriter *WriterHistoryRemoteReaderManager_assertRemoteReaderVirtualWriter(
    WriterHistoryRemoteReaderManager *me, int *failReason_out, WriterHistoryRemoteReader *remoteReader,
    const MIGRtpsGuid *virtualWriterGuid);
WriterHistoryRemoteReaderVirtualWriter *WriterHistoryRemoteReaderManager_findRemoteReaderVirtualWriter(
    WriterHistoryRemoteReaderManager *me, WriterHistoryRemoteReader *remoteReader,
    const MIGRtpsGuid *virtualWriterGuid);
void WriterHistoryRemoteReaderManager_removeRemoteReaderVirtualWriter(WriterHistoryRemoteReaderManager *me,
                                                                      WriterHistoryRemoteReader *remoteReader,
                                                                      WriterHistoryRemoteReaderVirtualWriter *state);

int WriterHistoryRemoteReaderManager_updateRemoteReaderAppAckState(
    WriterHistoryRemoteReaderManager *me, REDASequenceNumberIntervalList **newlyAcked_out,
    WriterHistoryRemoteReader *remoteReader, const MIGRtpsGuid *remoteReaderVirtualGuid,
    MIGRtpsAppAckPerVirtualWriter *vwAppAck);
int WriterHistoryRemoteReaderManager_updateAppAckState(WriterHistoryRemoteReaderManager *me,
                                                       const MIGRtpsGuid *virtualWriterGuid);
void WriterHistoryRemoteReaderManager_updateRemoteReaderProtocolAckState(
    WriterHistoryRemoteReaderManager *me, int *changed_out, REDASequenceNumberListInterval *ackedInterval_out,
    const REDASequenceNumber *firstNonReclaimableSn, WriterHistoryRemoteReader *remoteReader);
int WriterHistoryRemoteReaderManager_refreshRemoteReaderInfo(WriterHistoryRemoteReaderManager *me,
                                                             WriterHistoryRemoteReader *remoteReader,
                                                             const MIGRtpsGuid *readerVirtualGuid);
int WriterHistoryRemoteReaderManager_createGetSnFromVirtualInfoStatement(WriterHistoryRemoteReaderManager *me);

// Iteration over the application-acknowledging readers in GUID order (operations of the manager).
WriterHistoryRemoteReader *WriterHistoryVirtualWriterList_getFirstAppAckRemoteReader(
    WriterHistoryRemoteReaderManager *me);
WriterHistoryRemoteReader *WriterHistoryVirtualWriterList_getNextAppAckRemoteReader(
    WriterHistoryRemoteReaderManager *me);
