// The prepared statements of a database-backed writer history that move the acknowledgement state
// of its sample rows (the `sample_state` column and the `is_appack` / `is_durack` flags), count
// samples, delete sample and instance rows, and find the oldest row of a kind.
//
// Every builder takes the history, allocates its statement on the connection handle the statement
// belongs to, formats the text (only the table suffix, integers and fixed fragments go into it),
// binds its parameters and result columns to the history's fixed buffers, prepares it with the
// lock retry and, on the manual-commit connection, commits. 1 when the statement is prepared, 0
// otherwise; the handle stays in its field of the history either way, and the history cleanup
// frees it.
//
// The form of a state change is fixed when it is prepared:
// - the IfAck statements (they pick the rows the change makes fully reclaimable) are DELETEs in a
//   VOLATILE history and UPDATEs otherwise;
// - the plain changes into KEEP_IF_POSSIBLE are DELETEs only in a VOLATILE history without
//   application acknowledgement and without required subscriptions, UPDATEs otherwise.
// On SQLite, the state columns of the WHERE clauses get a unary "+" so that the planner does not
// pick the state index over the sequence-number range.
#pragma once

#include <sql.h>

#include <cstdint>

struct WriterHistoryOdbcHistory;
struct WriterHistoryOdbcDatabaseConnection;

// The values of a sample row's `sample_state` (the cached sample holds the same byte).
enum : uint8_t {
  // Not yet acknowledged by the protocol, and its keep duration must elapse as well.
  ZOVA_WRITERHISTORY_SAMPLE_STATE_KEEP = 1,
  // Not yet acknowledged by the protocol; its keep duration has elapsed or is not in force.
  ZOVA_WRITERHISTORY_SAMPLE_STATE_ELAPSED = 2,
  // Acknowledged (or no acknowledgement awaited), but its keep duration has not elapsed.
  ZOVA_WRITERHISTORY_SAMPLE_STATE_NOT_ELAPSED = 3,
  // Reclaimable: kept only where the history holds on to such rows, or until both flags are 1.
  ZOVA_WRITERHISTORY_SAMPLE_STATE_KEEP_IF_POSSIBLE = 4,
  // Held in memory only; such a sample never gets a row.
  ZOVA_WRITERHISTORY_SAMPLE_STATE_NOT_STORED = 5,
};

// The tail every statement builder shares once its statement is allocated and bound: prepares sql
// on statement with the lock retry (a locking problem rolls back handle, the connection the
// statement was allocated on), then, with commit_in, commits the manual-commit connection
// ("failed to commit transaction"). When the prepare or the commit fails and rollbackOnFailure_in
// is set, the manual-commit connection is rolled back (WriterHistoryOdbcPlugin_rollbackTx), unless
// the connection batches its commits: its open transaction then also holds changes that other
// operations made and reported as done, which the next batched commit keeps. Builders of
// statements on the manual-commit connection pass 1 for both. 1 when prepared (and committed).
int WriterHistoryOdbcPlugin_finishStatementPreparation(const WriterHistoryOdbcDatabaseConnection *connection,
                                                       SQLHSTMT statement, const char *sql, SQLHDBC handle,
                                                       int commit_in, int rollbackOnFailure_in, const char *method);

// Acknowledgement flags, over a virtual-sn interval of one virtual writer (parameters: the virtual
// writer GUID of the sample row, the first and the last virtual-sn parameter) or over an sn
// interval of the writer's own protocol (lower excluded, upper included). Manual-commit connection.
int WriterHistoryOdbcPlugin_createChangeAppAckStateIfAckStatement(WriterHistoryOdbcHistory *hnd_in);
int WriterHistoryOdbcPlugin_createChangeAppAckStateStatement(WriterHistoryOdbcHistory *hnd_in);
int WriterHistoryOdbcPlugin_createChangeDurAckStateIfAckStatement(WriterHistoryOdbcHistory *hnd_in);
int WriterHistoryOdbcPlugin_createChangeDurAckStateStatement(WriterHistoryOdbcHistory *hnd_in);
int WriterHistoryOdbcPlugin_createChangeDurAckStateIfAckForProtocolStatement(WriterHistoryOdbcHistory *hnd_in);
int WriterHistoryOdbcPlugin_createChangeDurAckStateForProtocolStatement(WriterHistoryOdbcHistory *hnd_in);

// Sample states over an sn range [lower, upper) (the lower and upper sn parameters).
// Manual-commit connection.
int WriterHistoryOdbcPlugin_createChangeFromKeepToKeepIfPossibleIfAckStatement(WriterHistoryOdbcHistory *hnd_in);
int WriterHistoryOdbcPlugin_createChangeFromElapsedToKeepIfPossibleIfAckStatement(WriterHistoryOdbcHistory *hnd_in);
int WriterHistoryOdbcPlugin_createChangeFromKeepToNotElapsedForReclaimableSnUpdateStatement(
    WriterHistoryOdbcHistory *hnd_in);
int WriterHistoryOdbcPlugin_createChangeFromKeepToPossibleForReclaimableSnUpdateStatement(
    WriterHistoryOdbcHistory *hnd_in);
int WriterHistoryOdbcPlugin_createChangeFromElapsedToPossibleForReclaimableSnUpdateStatement(
    WriterHistoryOdbcHistory *hnd_in);

// Sample states of the rows written at or before the expiration time (the 64-bit copy of the
// keep-duration threshold). Manual-commit connection.
int WriterHistoryOdbcPlugin_createChangeFromKeepToElapsedForKeepDurationUpdateStatement(
    WriterHistoryOdbcHistory *hnd_in);
int WriterHistoryOdbcPlugin_createChangeFromKeepToPossibleForKeepDurationUpdateStatement(
    WriterHistoryOdbcHistory *hnd_in);
int WriterHistoryOdbcPlugin_createChangeFromNotElapsedToPossibleForKeepDurationUpdateStatement(
    WriterHistoryOdbcHistory *hnd_in);
int WriterHistoryOdbcPlugin_createChangeFromKeepToKeepIfPossibleForKeepDurationIfAckStatement(
    WriterHistoryOdbcHistory *hnd_in);
int WriterHistoryOdbcPlugin_createChangeFromNotElapsedToKeepIfPossibleForKeepDurationIfAckStatement(
    WriterHistoryOdbcHistory *hnd_in);

// Counts (one result row; autocommit connection). The two per-instance counts read the instance's
// key hash from the key-hash buffer and count into the instance row; the other two count into the
// history's own counters.
int WriterHistoryOdbcPlugin_createCountInstanceNonReclaimableSamplesStatement(WriterHistoryOdbcHistory *hnd_in);
int WriterHistoryOdbcPlugin_createCountInstanceSamplesStatement(WriterHistoryOdbcHistory *hnd_in);
int WriterHistoryOdbcPlugin_createCountNonReclaimableSamplesStatement(WriterHistoryOdbcHistory *hnd_in);
int WriterHistoryOdbcPlugin_createCountProtocolUnackedSamplesStatement(WriterHistoryOdbcHistory *hnd_in);

// Deletes: an instance's samples and its row (key-hash buffer; autocommit connection), one sample
// row (the 64-bit target sn; manual-commit connection).
int WriterHistoryOdbcPlugin_createDeleteInstanceSamplesStatement(WriterHistoryOdbcHistory *hnd_in);
int WriterHistoryOdbcPlugin_createDeleteInstanceStatement(WriterHistoryOdbcHistory *hnd_in);
int WriterHistoryOdbcPlugin_createDeleteSampleStatement(WriterHistoryOdbcHistory *hnd_in);

// Instance queries (keyed histories only). The disposed-instance search runs on the iteration
// connection, whose cursor stays open across the calls of the disposed-instance iteration.
int WriterHistoryOdbcPlugin_createEarliestDeadlineStatement(WriterHistoryOdbcHistory *hnd_in);
int WriterHistoryOdbcPlugin_createFindDisposedInstancesStatement(WriterHistoryOdbcHistory *hnd_in);
int WriterHistoryOdbcPlugin_createFindOldestAliveInstanceStatement(WriterHistoryOdbcHistory *hnd_in);
int WriterHistoryOdbcPlugin_createFindOldestDisposedInstanceStatement(WriterHistoryOdbcHistory *hnd_in);
int WriterHistoryOdbcPlugin_createFindInstanceStatement(WriterHistoryOdbcHistory *hnd_in);

// Oldest-sample queries (rows in sequence-number order; autocommit connection). Only the
// non-expired and non-reclaimable ones are limited to one row.
int WriterHistoryOdbcPlugin_createFindOldestInstanceSampleStatement(WriterHistoryOdbcHistory *hnd_in);
int WriterHistoryOdbcPlugin_createFindOldestKeepIfPossibleInstanceSampleStatement(WriterHistoryOdbcHistory *hnd_in);
int WriterHistoryOdbcPlugin_createFindOldestKeepIfPossibleSampleStatement(WriterHistoryOdbcHistory *hnd_in);
int WriterHistoryOdbcPlugin_createFindOldestNonExpiredSampleStatement(WriterHistoryOdbcHistory *hnd_in);
int WriterHistoryOdbcPlugin_createFindOldestNonReclaimableSampleStatement(WriterHistoryOdbcHistory *hnd_in);
