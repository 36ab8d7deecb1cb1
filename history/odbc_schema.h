// The tables of a writer history kept in a database, in the SQL dialect of its data source.
//
// One table WH serves every history of the database, one row per history (its id is the
// history's table suffix). Each history has a samples table WS<suffix>, an instances table
// WI<suffix> when its type is keyed and a durable subscriptions table DS<suffix> when its writer
// supports required subscriptions, and the indexes I1<suffix> to I4<suffix> and I6<suffix> over
// them. The operations here create those tables, keep or reset what an earlier run of the same
// writer left (the history's "restore" attribute decides), and drop them.
//
// Every operation runs on the history's hStmt and returns 1 on success and 0 on failure. The SQL
// texts hold only the table suffix, integers and fixed fragments of the dialect; the suffix is
// checked before it goes into any text (28 characters of 0-9 and A-V).
#pragma once

#include <cstddef>

#include "history/odbc_history.h"
#include "rtps/guid.h"

// Size of every SQL text buffer of the history (terminator included); longer texts are refused.
constexpr int WRITERHISTORY_ODBC_SQL_SIZE = 1024;

// Table suffix: 1 when text is exactly WRITERHISTORY_ODBC_TABLE_SUFFIX_LENGTH characters of "0"-"9"
// and "A"-"V" followed by its terminator; 0 for anything else (null included).
int WriterHistoryOdbcPlugin_isTableSuffix(const char *text);

// Writes the table suffix of a virtual GUID (its 28 base-32 digits) and the terminator into
// suffix_out, which holds WRITERHISTORY_ODBC_TABLE_SUFFIX_LENGTH + 1 characters.
void WriterHistoryOdbcPlugin_formatTableSuffix(char *suffix_out, const MIGRtpsGuid *guid_in);

// Formats a SQL text of the history into buffer_out (bufferSize_in bytes with the terminator).
// The history's tableSuffix is checked first: a history whose suffix is not a table suffix gets
// "invalid table suffix" and 0, and nothing is formatted. A text that does not fit is refused with
// "sql string too long" (never cut). Messages are logged under functionName_in. 1 when formatted.
int WriterHistoryOdbcPlugin_formatSql(const WriterHistoryOdbcHistory *hnd_in, char *buffer_out, size_t bufferSize_in,
                                      const char *functionName_in, const char *format_in, ...)
    __attribute__((format(printf, 5, 6)));

// Creates WH unless it exists.
int WriterHistoryOdbcPlugin_createWriterHistoryTable(WriterHistoryOdbcHistory *hnd_in);
// Inserts the history's WH row; an existing row is kept (restore 1: restoreFromDatabase becomes 1)
// or reset to sequence number 0 and time 0 with the history's tokens and destination order
// (restore 0: restoreFromDatabase becomes 0).
int WriterHistoryOdbcPlugin_createWriterHistoryRow(WriterHistoryOdbcHistory *hnd_in);
// Deletes the history's WH row. Quiet: a refusal is neither logged nor a failure.
int WriterHistoryOdbcPlugin_deleteWriterHistoryRow(WriterHistoryOdbcHistory *hnd_in, int quiet_in);
// Keyed histories: creates WI<suffix>, keeps an existing one (restore 1: restoreFromDatabase 1) or
// drops and re-creates it (restore 0: restoreFromDatabase 0), then index I3.
int WriterHistoryOdbcPlugin_createInstanceTable(WriterHistoryOdbcHistory *hnd_in);
// Creates WS<suffix>; an existing one is checked against the keyedness of the history (restore 1,
// "attempt to restore on a keyed topic with an unkeyed topic" either way) or dropped and re-created
// (restore 0). Then indexes I1, I2 (keyed), I4 and I6.
int WriterHistoryOdbcPlugin_createSampleTable(WriterHistoryOdbcHistory *hnd_in);
// Creates DS<suffix>; an existing one is kept (restore 1) or dropped and re-created (restore 0).
int WriterHistoryOdbcPlugin_createDurSubTable(WriterHistoryOdbcHistory *hnd_in);
// Creates one index (the text, already formatted), an existing index counting as success. The
// generic dialect gets no index: 1 at once.
int WriterHistoryOdbcPlugin_createIndexWithRetry(WriterHistoryOdbcHistory *hnd_in, const char *sql);
// DROP TABLE WS<suffix>, WI<suffix> (keyed histories only), DS<suffix>. Quiet: a refusal (the
// table is absent) is neither logged nor a failure.
int WriterHistoryOdbcPlugin_dropSampleTable(WriterHistoryOdbcHistory *hnd_in, int quiet_in);
int WriterHistoryOdbcPlugin_dropInstanceTable(WriterHistoryOdbcHistory *hnd_in, int quiet_in);
int WriterHistoryOdbcPlugin_dropDurSubTable(WriterHistoryOdbcHistory *hnd_in, int quiet_in);
