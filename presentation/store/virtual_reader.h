// The durable state of a reader: how far it got with each virtual writer (and, optionally, each
// instance), kept across restarts in two tables of an ODBC database, so that a restarted reader
// neither delivers again what it delivered nor forgets what the application acknowledged.
//
// A reader's state is a virtual reader of its virtual writer list; it reaches the database
// through a connection its subscriber shares (odbc_database_connection.h). The tables are named
// after the reader's GUID text G: RS<G> holds one row per virtual GUID and instance key hash
// (virtual_guid, instance_key_hash, last_sequence_number, sequence_number_intervals), RI<G> one
// row per instance (instance_key_hash, last_source_timestamp) with the index I1RI<G>. The
// intervals are 16-byte records (first, then last sequence number; each a high word then a low
// word, least significant byte first). No transactions are used: every statement counts on the
// connection's automatic commit.
#pragma once

#include <sql.h>

#include <cstdint>

#include "containers/buffer.h"
#include "containers/buffer_pool.h"
#include "containers/inline_list.h"
#include "containers/skiplist.h"
#include "platform/ntp_time.h"
#include "rtps/guid.h"
#include "rtps/primitives.h"

struct PRESOdbcDatabaseConnection;
struct PRESReaderQueueVirtualWriter;
struct PRESReaderQueueVirtualWriterList;

// The owner's durable-state settings of one reader.
struct PRESReaderQueueVirtualReaderProperty {
  int32_t restore;                // 1: keep the stored state; 0: drop it at creation
  int32_t checkpointFrequency;    // updates of a virtual writer per written one (at least 1)
  int32_t keepInstanceState;      // 1: keep the instance table
  int32_t ownerData[3];           // the owner's, not read here
  int32_t maxIntervalBufferSize;  // bytes of the stored interval list
};

// The statements of one virtual reader, in this order.
enum PRESReaderQueueVirtualReaderStatement : int {
  PRES_READER_QUEUE_VIRTUAL_READER_STATEMENT_DIRECT = 0,
  PRES_READER_QUEUE_VIRTUAL_READER_STATEMENT_UPDATE_VIRTUAL_WRITER,
  PRES_READER_QUEUE_VIRTUAL_READER_STATEMENT_INSERT_VIRTUAL_WRITER,
  PRES_READER_QUEUE_VIRTUAL_READER_STATEMENT_SELECT_VIRTUAL_WRITER,
  PRES_READER_QUEUE_VIRTUAL_READER_STATEMENT_UPDATE_INSTANCE,
  PRES_READER_QUEUE_VIRTUAL_READER_STATEMENT_INSERT_INSTANCE,
  PRES_READER_QUEUE_VIRTUAL_READER_STATEMENT_SELECT_INSTANCE,
  PRES_READER_QUEUE_VIRTUAL_READER_STATEMENT_SELECT_LATEST_INSTANCE_TIME,
  PRES_READER_QUEUE_VIRTUAL_READER_STATEMENT_COUNT
};

struct PRESReaderQueueVirtualReader {
  REDAInlineListNode node;  // in the list's virtual reader list; first member
  MIGRtpsGuid readerGuid;
  PRESReaderQueueVirtualWriterList *virtualWriterList;
  PRESOdbcDatabaseConnection *_odbcDatabaseCx;  // null: no durable state
  PRESReaderQueueVirtualReaderProperty property;
  SQLHSTMT statements[PRES_READER_QUEUE_VIRTUAL_READER_STATEMENT_COUNT];
  REDASkiplistDescription refDescription;
  REDAFastBufferPool *refPool;
  REDASkiplist refList;  // PRESReaderQueueVirtualWriterRef, ordered by virtual GUID
  REDASkiplistNode *iterator;
  // The interval column's buffer: the list's 16-byte area with the protocol acknowledgment kind,
  // else an array of the configured maximum size.
  REDABuffer intervalBuffer;
  SQLLEN intervalIndicator;
};

// An instance's row: its key hash (length 0 for the single instance of an unkeyed reader) and its
// newest source time stamp.
struct PRESReaderQueueInstanceEntryState {
  MIGRtpsKeyHash keyHash;
  QEXNtpTime lastSourceTimestamp;
};

// A new virtual reader of the list; with a connection its tables and statements are prepared and
// the stored virtual writers restored into the list. Null on failure.
PRESReaderQueueVirtualReader *PRESReaderQueueVirtualWriterList_assertVirtualReader(
    PRESReaderQueueVirtualWriterList *me, const MIGRtpsGuid *guid, const PRESReaderQueueVirtualReaderProperty *property,
    PRESOdbcDatabaseConnection *connection);
void PRESReaderQueueVirtualWriterList_deleteVirtualReader(PRESReaderQueueVirtualWriterList *me,
                                                          PRESReaderQueueVirtualReader *virtualReader);

int PRESReaderQueueVirtualReader_initializeOdbc(PRESReaderQueueVirtualReader *me);
int PRESReaderQueueVirtualReader_restore(PRESReaderQueueVirtualReader *me);
// Writes the virtual writer's row (update 0 inserts, 1 updates); an update reaches the database
// only at every checkpointFrequency-th call for that virtual writer.
int PRESReaderQueueVirtualReader_persistVirtualWriter(PRESReaderQueueVirtualReader *me,
                                                      PRESReaderQueueVirtualWriter *virtualWriter, int update);
// Reads the row's last sequence number into the virtual writer when it is higher.
int PRESReaderQueueVirtualReader_restoreVirtualWriter(PRESReaderQueueVirtualReader *me,
                                                      PRESReaderQueueVirtualWriter *virtualWriter, int *inDatabase);
int PRESReaderQueueVirtualReader_persistInstanceEntry(PRESReaderQueueVirtualReader *me,
                                                      const PRESReaderQueueInstanceEntryState *entry, int update);
int PRESReaderQueueVirtualReader_restoreInstanceEntry(PRESReaderQueueVirtualReader *me,
                                                      PRESReaderQueueInstanceEntryState *entry, int *found);
void PRESReaderQueueVirtualReader_finalizeOdbc(PRESReaderQueueVirtualReader *me);
PRESReaderQueueVirtualWriter *PRESReaderQueueVirtualReader_getFirstVirtualWriter(PRESReaderQueueVirtualReader *me);
PRESReaderQueueVirtualWriter *PRESReaderQueueVirtualReader_getNextVirtualWriter(PRESReaderQueueVirtualReader *me);
int PRESReaderQueueVirtualReader_usesOdbc(const PRESReaderQueueVirtualReader *me);

// The reader's reference to the virtual writer of the GUID, or null.
struct PRESReaderQueueVirtualWriterRef *PRESReaderQueueVirtualReader_findRef(PRESReaderQueueVirtualReader *me,
                                                                             const MIGRtpsGuid *guid);
