// The prepared statements of a database-backed writer history that insert, read, update and
// delete sample rows (WS<suffix>), instance rows (WI<suffix>) and the history's WH row.
//
// Every builder allocates its statement on the connection handle the statement runs on, into the
// history's field of the same name, binds it once to the history's row images, 64-bit values and
// length/indicator words, and prepares it (with the lock retry of the connection). Builders whose
// statement lives on the manual-commit connection commit it after preparing. Each returns 1 when
// the statement is prepared and 0 otherwise; a failed builder may leave its field allocated, the
// history teardown frees it.
//
// The SQL texts hold only the table suffix, integers and fixed fragments of the dialect; every
// value of a sample, an instance or the WH row travels as a bound parameter.
#pragma once

#include <sql.h>

#include <cstddef>

struct WriterHistoryOdbcHistory;

// Sizes of the buffers the variable parts of the texts are built in (terminator included).
constexpr int WRITERHISTORY_ODBC_COLUMN_LIST_SIZE = 320;
constexpr int WRITERHISTORY_ODBC_MARKER_LIST_SIZE = 160;
constexpr int WRITERHISTORY_ODBC_KEY_FRAGMENT_SIZE = 256;
constexpr int WRITERHISTORY_ODBC_ROW_LIMIT_SIZE = 128;

// The key-column list of the instance statements: "key_data_<id>," for every encapsulation of the
// history's list whose largest serialized key is not empty, in list order, into columns_out of
// size_in characters (WRITERHISTORY_ODBC_COLUMN_LIST_SIZE). An overflow logs "key_data string too
// long" under method_in. 1 when built.
int WriterHistoryOdbcPlugin_buildKeyColumnList(const WriterHistoryOdbcHistory *hnd_in, char *columns_out,
                                               size_t size_in, const char *method_in);

// Binds the instance column set (instance_key_hash, registered, disposed, the key_data columns,
// next_deadline, dispose, alive, lastSourceTimestamp) as result columns 1 and on of statement_in,
// to the history's instance row and 64-bit values. 1 when every column is bound.
int WriterHistoryOdbcPlugin_bindInstanceColumns(WriterHistoryOdbcHistory *hnd_in, SQLHSTMT statement_in,
                                                const char *method_in);

// ---------------------------------------------------------------------------------------------
// Sample statements

// insertSampleStmt (manual-commit connection, committed): every column of a sample row; MySQL
// inserts by position, every other dialect names the columns.
int WriterHistoryOdbcPlugin_createInsertSampleStatement(WriterHistoryOdbcHistory *hnd_in);

// updateSampleStmt (autocommit connection): the changeable fields of a stored sample, by sn.
int WriterHistoryOdbcPlugin_createUpdateSampleStatement(WriterHistoryOdbcHistory *hnd_in);

// A find-sample statement into *statement_out (autocommit connection). The exact form (history
// creation, findSampleStmt) reads the row of targetSn; the range form (a remote reader's batch
// cursor) reads up to readBatch rows from targetSn on: "FIRST n" on TimesTen, "LIMIT n" elsewhere.
int WriterHistoryOdbcPlugin_createFindSampleStatement(WriterHistoryOdbcHistory *hnd_in, SQLHSTMT *statement_out,
                                                      int exact_in);

// selectSampleIterationStmt (virtual_in 0: by sn from targetSn) or selectVirtualSampleIterationStmt
// (virtual_in 1: one virtual writer's samples from virtual sn targetSn; the GUID is the sample
// row's virtual writer GUID), both on the iteration connection.
int WriterHistoryOdbcPlugin_createSelectSampleIterationStatement(WriterHistoryOdbcHistory *hnd_in, int virtual_in);

// selectSampleStmt (autocommit connection): the stored sequence numbers from targetSn on.
int WriterHistoryOdbcPlugin_createSelectSampleStatement(WriterHistoryOdbcHistory *hnd_in);

// selectNextRelevantStmt (autocommit connection): the first stored sn at or after targetSn.
int WriterHistoryOdbcPlugin_createSelectNextSnStatement(WriterHistoryOdbcHistory *hnd_in);

// getSampleInstanceStmt (autocommit connection, keyed histories): the key hash of sample targetSn
// into keyHashBuffer.
int WriterHistoryOdbcPlugin_createGetSampleInstanceStatement(WriterHistoryOdbcHistory *hnd_in);

// setReclaimableStmt (manual-commit connection, committed): marks a sample reclaimable, or deletes
// its row in a VOLATILE history without application acknowledgement or required subscriptions.
int WriterHistoryOdbcPlugin_createSetReclaimableStatement(WriterHistoryOdbcHistory *hnd_in);

// pruneLifespanExpiredStmt (manual-commit connection, committed): deletes the data samples
// written at or before lifespanThreshold.
int WriterHistoryOdbcPlugin_createPruneLifespanExpiredStatement(WriterHistoryOdbcHistory *hnd_in);

// pruneLifespanExpiredPerInstanceStmt (manual-commit connection, committed, keyed histories): the
// same for the instance in keyHashBuffer.
int WriterHistoryOdbcPlugin_pruneLifespanExpiredPerInstanceStatement(WriterHistoryOdbcHistory *hnd_in);

// ---------------------------------------------------------------------------------------------
// Instance statements (keyed histories only)

// insertInstanceStmt (autocommit connection): every column of an instance row.
int WriterHistoryOdbcPlugin_createInsertInstanceStatement(WriterHistoryOdbcHistory *hnd_in);

// autocommit_in 1: updateInstanceAutoStmt on the autocommit connection (not committed);
// 0: updateInstanceManualStmt on the manual-commit connection (committed). Key data never changes.
int WriterHistoryOdbcPlugin_createUpdateInstanceStatement(WriterHistoryOdbcHistory *hnd_in, int autocommit_in);

// getInstancesStmt, selectInstanceStmt (ordered by key hash), both on the autocommit connection,
// and selectInstanceIterationStmt (iteration connection, from the key hash in keyHashBuffer on):
// every column of the instance rows.
int WriterHistoryOdbcPlugin_createGetInstancesStatement(WriterHistoryOdbcHistory *hnd_in);
int WriterHistoryOdbcPlugin_createSelectInstanceStatement(WriterHistoryOdbcHistory *hnd_in);
int WriterHistoryOdbcPlugin_createSelectInstanceIterationStatement(WriterHistoryOdbcHistory *hnd_in);

// selectUnregisteredInstanceStmt, selectAliveOrDisposedInstanceStmt and
// lastInstanceDeadlineExpiredStmt (autocommit connection): key hashes only, into the instance row.
int WriterHistoryOdbcPlugin_createSelectUnregisteredInstanceStatement(WriterHistoryOdbcHistory *hnd_in);
int WriterHistoryOdbcPlugin_createSelectAliveOrDisposedInstancesStatement(WriterHistoryOdbcHistory *hnd_in);
int WriterHistoryOdbcPlugin_createLastInstanceDeadlineExpiredStatement(WriterHistoryOdbcHistory *hnd_in);

// updateNextDeadlineStmt (autocommit connection): moves the expired deadlines of the registered,
// alive instances.
int WriterHistoryOdbcPlugin_createUpdateNextDeadlineStatement(WriterHistoryOdbcHistory *hnd_in);

// ---------------------------------------------------------------------------------------------
// The WH row

// updateWriterHistoryRowStmt (manual-commit connection, committed): last available sn and last
// source timestamp of the history's row.
int WriterHistoryOdbcPlugin_createUpdateWriterHistoryRowStatement(WriterHistoryOdbcHistory *hnd_in);
