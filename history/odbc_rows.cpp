/*
 * Converts samples and instances between their in-memory records and the one sample row and one
 * instance row that the prepared ODBC statements of a history share. To store, a record is
 * checked, copied into the row in network byte order, and its 64-bit values and length/indicator
 * words are set, after which the caller executes the statement. To load, a fetch fills the row,
 * the 64-bit values are converted first, and each length is checked before its bytes are copied
 * out. The allocate and free functions take and return the pooled buffers of a record, and the
 * cache-add functions join the steps: allocate, fill, initialize through the listener, then add to
 * the cache. Because rows, indicators and 64-bit words are shared by the whole history, nothing
 * else may use them between filling and executing, or between fetching and copying out.
 */
#include <cstdio>
#include <cstring>

#include "containers/buffer_pool.h"
#include "history/odbc_cache.h"
#include "history/odbc_history.h"
#include "history/odbc_sample.h"
#include "platform/log.h"

namespace {

constexpr uint32_t SUB = WriterHistoryLog_SUBMODULE_ODBC;

// COND names the violation, not the requirement: callers pass the bad case, such as a null handle,
// together with the statement that leaves the function.
#define WHR_PRECONDITION(METHOD, COND, ACTION) \
  QEXLog_precondition(WriterHistoryLog_g_module, SUB, (METHOD), COND, ACTION)
// Logs at the same error level as WHR_ERROR. The two differ in the emit call and in that this one
// fixes the message template, so callers pass only the text.
#define WHR_FATAL(METHOD, TEXT) \
  QEXLog_emitFatal(WriterHistoryLog_g_module, SUB, QEXLog_LEVEL_ERROR, (METHOD), &QEX_LOG_ANY_FAILURE_s, (TEXT))
#define WHR_ERROR(METHOD, TEMPLATE, TEXT) \
  QEXLog_emit(WriterHistoryLog_g_module, SUB, QEXLog_LEVEL_ERROR, (METHOD), &(TEMPLATE), (TEXT))

// Marks "no coherent set" in setFirstSn. Its halves join to 64 one bits, so
// WriterHistoryOdbc_snToBigint stores it as -1.
constexpr REDASequenceNumber UNKNOWN_SN = {-1, 0xFFFFFFFFu};
constexpr MIGRtpsGuid ZERO_GUID = {{0, 0, 0}, 0};

// Compares the raw bytes, so the answer is the same whether the GUID is in host or network order.
bool isZeroGuid(const MIGRtpsGuid &guid) { return std::memcmp(&guid, &ZERO_GUID, sizeof guid) == 0; }

// The kinds whose payload buffers are sized by the serialized key rather than by the data.
// WriterHistoryOdbcPlugin_sampleCacheAdd also skips the listener's sample initialization for them.
bool isDisposeKind(ZOVA_WriterHistory_SampleKind kind) {
  return kind == ZOVA_WRITERHISTORY_DISPOSE_SAMPLE || kind == ZOVA_WRITERHISTORY_DISPOSE_UNREGISTER_SAMPLE;
}

// A zeroed sample or instance record from its pool, with the default key hash (16 zero bytes).
template <typename Record>
Record *takeRecord(REDAFastBufferPool *pool, const char *method, const char *failureText) {
  auto *record = static_cast<Record *>(REDAFastBufferPool_getBuffer(pool));
  if (record == nullptr) {
    WHR_FATAL(method, failureText);
    return nullptr;
  }
  // Pool buffers may carry the contents of an earlier user. The free functions decide by null
  // pointers which parts a record owns, so a record that is only partly built can be freed only
  // because it starts zeroed.
  std::memset(static_cast<void *>(record), 0, sizeof *record);
  record->parent.keyHash.length = MIG_RTPS_KEY_HASH_MAX_LENGTH;
  return record;
}

// The size of column user_data_<id>: the largest serialized data of the encapsulation, lowered by
// "database_sample_buffer_max_size".
int32_t dataColumnSize(const WriterHistoryOdbcHistory *hnd, int32_t i) {
  // Without a size table the column counts as empty. A limit of 0 or below means no lowering: a
  // size of 65536 with a limit of 32768 gives 32768, with a limit of 0 it stays 65536.
  int32_t size = hnd->property.serializedSampleMaxSizes != nullptr ? hnd->property.serializedSampleMaxSizes[i].size : 0;
  if (hnd->databaseSampleBufferMaxSize > 0 && hnd->databaseSampleBufferMaxSize < size) {
    size = hnd->databaseSampleBufferMaxSize;
  }
  return size;
}

// Unlike the data size, the key size is not lowered by the configured sample buffer limit.
int32_t keyColumnSize(const WriterHistoryOdbcHistory *hnd, int32_t i) {
  return hnd->property.serializedKeyMaxSizes != nullptr ? hnd->property.serializedKeyMaxSizes[i].size : 0;
}

// Every protocol parameter buffer comes from this one pool, so its buffer size is the limit for
// the row, the sample and the saved copy alike. With no pool the capacity is 0 and any non-empty
// parameters are refused.
int32_t protocolParameterCapacity(const WriterHistoryOdbcHistory *hnd) {
  return hnd->protocolParameterPool != nullptr ? REDAFastBufferPool_getBufferSize(hnd->protocolParameterPool) : 0;
}

// The id is narrowed to the 16 bits the allocator callbacks and the serialized data entries work
// with. Without a list the id is 0.
uint16_t encapsulationIdAt(const WriterHistoryOdbcHistory *hnd, int32_t i) {
  return hnd->encapsulations != nullptr ? static_cast<uint16_t>(hnd->encapsulations[i].encapsulationId) : 0;
}

// A GUID into its stored form and parameter indicator (all zero: NULL unless neverNull).
void guidToRow(MIGRtpsGuid *row, SQLLEN *indicator, const MIGRtpsGuid &guid, bool neverNull) {
  // neverNull matters for a column whose NULL reads back as something other than the zero GUID;
  // there a zero GUID has to be stored as its bytes.
  if (!neverNull && isZeroGuid(guid)) {
    std::memset(row, 0, sizeof *row);
    *indicator = SQL_NULL_DATA;
    return;
  }
  MIGRtpsGuid_toNetworkOrder(row, &guid);
  *indicator = WRITERHISTORY_ODBC_GUID_BOUND_LENGTH;
}

// The fetched key-hash column of a keyed history: 20 bytes whose length word is at most 16.
bool keyHashFromRow(MIGRtpsKeyHash *out, const MIGRtpsKeyHash &row, SQLLEN indicator) {
  // This check lets NULL and shorter values through, as it only protects the buffer. The exact
  // comparison that follows is what rejects them, since a key hash in a keyed history must be
  // present and complete.
  if (!WriterHistoryOdbc_checkFetchedLength(indicator, WRITERHISTORY_ODBC_KEY_HASH_BOUND_LENGTH, "instance_key_hash")) {
    return false;
  }
  if (indicator != WRITERHISTORY_ODBC_KEY_HASH_BOUND_LENGTH) {
    QEXLog_emit(WriterHistoryLog_g_module, SUB, QEXLog_LEVEL_ERROR, "WriterHistoryOdbc_keyHashFromRow",
                &QEX_LOG_INVALID_s, "stored instance_key_hash (not 20 bytes)");
    return false;
  }
  return WriterHistoryOdbc_keyHashToHostOrder(out, &row) == 1;
}

// Only reports success or failure. A statement that returns rows is left with an open cursor,
// which the caller has to close before the statement can be executed again.
bool executeAndCheck(WriterHistoryOdbcHistory *hnd, SQLHSTMT stmt, const char *method, const char *action) {
  SQLRETURN rc = hnd->connection->driver.SQLExecute(stmt);
  return WriterHistoryOdbcPlugin_handleOdbcError(nullptr, rc, WRITERHISTORY_ODBC_HANDLE_STMT, stmt, hnd->connection, 0,
                                                 1, method, action) == 1;
}

// Fetches one row: 1 a row, 0 no data, -1 failure (the cursor is closed then).
int fetchAndCheck(WriterHistoryOdbcHistory *hnd, SQLHSTMT stmt, const char *method, const char *action) {
  SQLRETURN rc = hnd->connection->driver.SQLFetch(stmt);
  // SQL_NO_DATA has to pass this check, because the end of the rows is an answer here and not a
  // failure.
  if (!WriterHistoryOdbcPlugin_handleOdbcError(nullptr, rc, WRITERHISTORY_ODBC_HANDLE_STMT, stmt, hnd->connection, 1, 1,
                                               method, action)) {
    // An open cursor would make the next execution of this prepared statement fail, so the failure
    // path closes it. On the other two results the cursor stays open and closing it is the
    // caller's task.
    hnd->connection->driver.SQLFreeStmt(stmt, SQL_CLOSE);
    return -1;
  }
  return rc == SQL_NO_DATA ? 0 : 1;
}

// SQL_CLOSE drops only the cursor and its pending rows. The statement stays prepared and bound,
// and values already fetched remain in the bound buffers, so callers may close first and read the
// row afterwards.
bool closeCursor(WriterHistoryOdbcHistory *hnd, SQLHSTMT stmt, const char *method, const char *action) {
  SQLRETURN rc = hnd->connection->driver.SQLFreeStmt(stmt, SQL_CLOSE);
  return WriterHistoryOdbcPlugin_handleOdbcError(nullptr, rc, WRITERHISTORY_ODBC_HANDLE_STMT, stmt, hnd->connection, 0,
                                                 1, method, action) == 1;
}

// Copies protocol parameters into the row buffer with its indicator.
bool protocolParametersToRow(WriterHistoryOdbcHistory *hnd, const WriterHistoryOdbcSample *sample, const char *method) {
  WriterHistoryOdbcSample *row = hnd->odbcSample;
  // Missing and empty parameters are both stored as NULL, so a sample read back cannot tell them
  // apart.
  if (sample->parent.inlineQos == nullptr || sample->parent.inlineQosLength <= 0) {
    hnd->indicators.protocolParameters = SQL_NULL_DATA;
    return true;
  }
  // Refuses before the buffer or the indicator is touched, so the row still holds its earlier
  // parameters after a failure.
  if (row->parent.inlineQos == nullptr || sample->parent.inlineQosLength > protocolParameterCapacity(hnd)) {
    WHR_ERROR(method, QEX_LOG_ANY_FAILURE_s, "protocol parameters larger than their buffer");
    return false;
  }
  std::memcpy(row->parent.inlineQos, sample->parent.inlineQos, static_cast<size_t>(sample->parent.inlineQosLength));
  // The indicator carries the used length to the driver. The row's own inlineQosLength is not set,
  // so it says nothing about the parameters in the buffer.
  hnd->indicators.protocolParameters = sample->parent.inlineQosLength;
  return true;
}

}  // namespace

// Joins high and low into one integer: high 1 and low 2 give 4294967298. Going through uint32_t
// keeps a negative high word from spreading its sign and avoids shifting a negative number. As
// high is signed and low unsigned, the integers sort like the sequence numbers, which the range
// and ordering conditions on sn need.
int64_t WriterHistoryOdbc_snToBigint(const REDASequenceNumber *sn) {
  uint64_t value = (static_cast<uint64_t>(static_cast<uint32_t>(sn->high)) << 32) | sn->low;
  return static_cast<int64_t>(value);
}

// Must split the value exactly as WriterHistoryOdbc_snToBigint joined it, or stored rows would
// come back under other sequence numbers.
void WriterHistoryOdbc_bigintToSn(REDASequenceNumber *sn, int64_t value) { *sn = REDASequenceNumber_fromInt64(value); }

// Seconds go to the upper 32 bits and the fraction, in units of 1/2^32 second, to the lower. A
// time of 1.5 s has frac 0x80000000 and becomes 6442450944. The integers keep the order of the
// times, so SQL can compare them with a threshold directly.
int64_t WriterHistoryOdbc_timeToBigint(const QEXNtpTime *time) {
  uint64_t value = (static_cast<uint64_t>(static_cast<uint32_t>(time->sec)) << 32) | time->frac;
  return static_cast<int64_t>(value);
}

// Shifts the unsigned form, so that a negative value brings in no sign bits. The value -1 gives
// sec -1 and frac 0xFFFFFFFF, the same pair that WriterHistoryOdbc_timeToBigint turns into -1.
void WriterHistoryOdbc_bigintToTime(QEXNtpTime *time, int64_t value) {
  uint64_t v = static_cast<uint64_t>(value);
  time->sec = static_cast<int32_t>(static_cast<uint32_t>(v >> 32));
  time->frac = static_cast<uint32_t>(v);
}

// Accepts NULL and the lengths 0 to capacity_in inclusive. When a value is cut to fit its buffer,
// ODBC still reports the full length: 300 for a 256-byte buffer is refused here, where copying 300
// bytes would read past the buffer. NULL also returns 1, so callers that cannot take NULL must
// test for it themselves.
int WriterHistoryOdbc_checkFetchedLength(SQLLEN indicator_in, int32_t capacity_in, const char *column_in) {
  if (indicator_in == SQL_NULL_DATA || (indicator_in >= 0 && indicator_in <= capacity_in)) {
    return 1;
  }
  char text[160];
  // SQL_NO_TOTAL is also a negative number, but it means the driver could not tell the length, so
  // it gets its own message instead of a meaningless byte count.
  if (indicator_in == SQL_NO_TOTAL) {
    std::snprintf(text, sizeof text, "stored %s of unknown length", column_in != nullptr ? column_in : "column");
  } else {
    std::snprintf(text, sizeof text, "stored %s of length %lld (buffer of %d bytes)",
                  column_in != nullptr ? column_in : "column", static_cast<long long>(indicator_in), capacity_in);
  }
  QEXLog_emit(WriterHistoryLog_g_module, SUB, QEXLog_LEVEL_ERROR, "WriterHistoryOdbc_checkFetchedLength",
              &QEX_LOG_INVALID_s, text);
  return 0;
}

// The caller chooses what NULL means through nullValue_in. That value is copied as it is and must
// be in host order, while a stored GUID is converted from network order.
int WriterHistoryOdbc_guidFromRow(MIGRtpsGuid *guid_out, const MIGRtpsGuid *stored_in, SQLLEN indicator_in,
                                  const MIGRtpsGuid *nullValue_in, const char *column_in) {
  if (indicator_in == SQL_NULL_DATA) {
    *guid_out = *nullValue_in;
    return 1;
  }
  if (!WriterHistoryOdbc_checkFetchedLength(indicator_in, WRITERHISTORY_ODBC_GUID_BOUND_LENGTH, column_in)) {
    return 0;
  }
  // A value shorter than a GUID passes the buffer check, but the driver writes only the bytes it
  // has, so the rest of the bound field would still belong to an earlier row.
  if (indicator_in != WRITERHISTORY_ODBC_GUID_BOUND_LENGTH) {
    char text[160];
    std::snprintf(text, sizeof text, "stored %s of length %lld (a GUID has %d bytes)",
                  column_in != nullptr ? column_in : "column", static_cast<long long>(indicator_in),
                  static_cast<int>(WRITERHISTORY_ODBC_GUID_BOUND_LENGTH));
    QEXLog_emit(WriterHistoryLog_g_module, SUB, QEXLog_LEVEL_ERROR, "WriterHistoryOdbc_guidFromRow", &QEX_LOG_INVALID_s,
                text);
    return 0;
  }
  MIGRtpsGuid_toHostOrder(guid_out, stored_in);
  return 1;
}

// The length can be judged only after conversion: on a little-endian host a stored 16 reads as
// 0x10000000 before it. The result goes to a local first, so the destination keeps its old value
// when the row is refused.
int WriterHistoryOdbc_keyHashToHostOrder(MIGRtpsKeyHash *destination_out, const MIGRtpsKeyHash *stored_in) {
  MIGRtpsKeyHash host;
  MIGRtpsKeyHash_toHostOrder(&host, stored_in);
  if (host.length > MIG_RTPS_KEY_HASH_MAX_LENGTH) {
    QEXLog_emit(WriterHistoryLog_g_module, SUB, QEXLog_LEVEL_ERROR, "WriterHistoryOdbc_keyHashToHostOrder",
                &QEX_LOG_INVALID_s, "stored instance_key_hash (length above 16)");
    return 0;
  }
  *destination_out = host;
  return 1;
}

// Fills the parameter words, which are separate from the column words that
// WriterHistoryOdbcPlugin_copyBigintsToSample reads. Executing a find or select therefore does not
// overwrite values prepared for an insert or update.
int WriterHistoryOdbcPlugin_copySampleToBigints(WriterHistoryOdbcHistory *hnd_in,
                                                const WriterHistoryOdbcSample *sample_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_copySampleToBigints";
  WHR_PRECONDITION(METHOD, hnd_in == ((void *)0), return 0);
  WHR_PRECONDITION(METHOD, sample_in == ((void *)0), return 0);
  hnd_in->bigints.sampleParams.sn = WriterHistoryOdbc_snToBigint(&sample_in->parent.sn);
  hnd_in->bigints.sampleParams.virtualSn = WriterHistoryOdbc_snToBigint(&sample_in->parent.virtualSn);
  hnd_in->bigints.sampleParams.setFirstSn = WriterHistoryOdbc_snToBigint(&sample_in->parent.setFirstSn);
  hnd_in->bigints.sampleParams.sourceTimestamp = WriterHistoryOdbc_timeToBigint(&sample_in->parent.timestamp);
  // The reception time of the sample is what the database calls the writer timestamp; the load
  // path maps it back the same way.
  hnd_in->bigints.sampleParams.writerTimestamp = WriterHistoryOdbc_timeToBigint(&sample_in->parent.receptionTime);
  hnd_in->bigints.sampleParams.deadline = WriterHistoryOdbc_timeToBigint(&sample_in->deadline);
  return 1;
}

// Reads the column words as the last fetch left them, so it must run before another fetch into the
// same words.
int WriterHistoryOdbcPlugin_copyBigintsToSample(WriterHistoryOdbcHistory *hnd_in, WriterHistoryOdbcSample *sample_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_copyBigintsToSample";
  WHR_PRECONDITION(METHOD, hnd_in == ((void *)0), return 0);
  WHR_PRECONDITION(METHOD, sample_in == ((void *)0), return 0);
  WriterHistoryOdbc_bigintToSn(&sample_in->parent.sn, hnd_in->bigints.sampleColumns.sn);
  WriterHistoryOdbc_bigintToSn(&sample_in->parent.virtualSn, hnd_in->bigints.sampleColumns.virtualSn);
  WriterHistoryOdbc_bigintToSn(&sample_in->parent.setFirstSn, hnd_in->bigints.sampleColumns.setFirstSn);
  WriterHistoryOdbc_bigintToTime(&sample_in->parent.timestamp, hnd_in->bigints.sampleColumns.sourceTimestamp);
  WriterHistoryOdbc_bigintToTime(&sample_in->parent.receptionTime, hnd_in->bigints.sampleColumns.writerTimestamp);
  WriterHistoryOdbc_bigintToTime(&sample_in->deadline, hnd_in->bigints.sampleColumns.deadline);
  return 1;
}

// Prepares the whole row for an insert. Everything that can be refused is tested before the first
// field is written, so after a failure neither the row nor its indicators mix two samples.
int WriterHistoryOdbcPlugin_copyToODBCSample(WriterHistoryOdbcHistory *hnd_in, const WriterHistoryOdbcSample *sample_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_copyToODBCSample";
  WHR_PRECONDITION(METHOD, hnd_in == ((void *)0), return 0);
  WHR_PRECONDITION(METHOD, sample_in == ((void *)0), return 0);
  WriterHistoryOdbcSample *row = hnd_in->odbcSample;
  WHR_PRECONDITION(METHOD, row == ((void *)0), return 0);
  // The data first: a sample that does not fit leaves the row as it was.
  for (int32_t i = 0; i < hnd_in->encapsulationCount; ++i) {
    const REDABuffer &data = sample_in->parent.serializedData[i].buffer;
    if (data.pointer != nullptr && data.length > 0) {
      const REDABuffer &rowData = row->parent.serializedData[i].buffer;
      // The data has to fit the column and the bound buffer, which can differ. With a column of
      // 1024 bytes and a row buffer of 4096, 1025 bytes are refused although the buffer would hold
      // them.
      if (data.length > dataColumnSize(hnd_in, i) || rowData.pointer == nullptr || data.length > rowData.length) {
        QEXLog_emit(WriterHistoryLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_ANY_s,
                    WRITERHISTORY_ODBC_SAMPLE_TOO_LARGE_TEXT);
        return 0;
      }
    }
  }
  // Comes after the data check and before any other field is set, as it is the last step that can
  // refuse the sample; it changes nothing when it does.
  if (!protocolParametersToRow(hnd_in, sample_in, METHOD)) {
    return 0;
  }
  row->parent.sn = sample_in->parent.sn;
  row->parent.virtualSn = sample_in->parent.virtualSn;
  row->parent.setFirstSn = sample_in->parent.setFirstSn;
  // Key hashes and GUIDs are stored in network order so that the stored bytes do not depend on the
  // host. The number fields are bound as native values and need no conversion.
  MIGRtpsKeyHash_toNetworkOrder(&row->parent.keyHash, &sample_in->parent.keyHash);
  row->parent.receptionTime = sample_in->parent.receptionTime;
  row->parent.timestamp = sample_in->parent.timestamp;
  row->deadline = sample_in->deadline;
  row->parent.flags = sample_in->parent.flags;
  row->parent.sampleValue = sample_in->parent.sampleValue;
  row->parent.statusInfo = sample_in->parent.statusInfo;
  // The virtual GUID is written even when it is all zero. A NULL in this column reads back as the
  // virtual GUID of the history, so storing zero as NULL would change the sample's writer.
  guidToRow(&row->virtualWriterGuid, &hnd_in->indicators.params.virtualGuid, sample_in->virtualWriterGuid, true);
  // Goes to the database only: WriterHistoryOdbcPlugin_copyFromODBCSample clears the reader GUID
  // instead of reading it.
  guidToRow(&row->parent.readerGuid, &hnd_in->indicators.params.extraGuid, sample_in->parent.readerGuid, false);
  guidToRow(&row->sourceGuid, &hnd_in->indicators.params.sourceGuid, sample_in->sourceGuid, false);
  guidToRow(&row->relatedSourceGuid, &hnd_in->indicators.params.relatedSourceGuid, sample_in->relatedSourceGuid, false);
  guidToRow(&row->relatedReaderGuid, &hnd_in->indicators.params.relatedReaderGuid, sample_in->relatedReaderGuid, false);
  for (int32_t i = 0; i < hnd_in->encapsulationCount; ++i) {
    const REDABuffer &data = sample_in->parent.serializedData[i].buffer;
    if (data.pointer != nullptr && data.length > 0) {
      std::memcpy(row->parent.serializedData[i].buffer.pointer, data.pointer, static_cast<size_t>(data.length));
      // The used length goes into the indicator alone. The length of the row's buffer stays its
      // capacity, which later size checks rely on.
      hnd_in->indicators.userData[i] = data.length;
    } else {
      hnd_in->indicators.userData[i] = SQL_NULL_DATA;
    }
  }
  row->signatureOffset = sample_in->signatureOffset;
  row->bitmap = sample_in->bitmap;
  row->parent.kind = sample_in->parent.kind;
  row->sampleState = sample_in->sampleState;
  row->isAppAck = sample_in->isAppAck;
  row->isDurAck = sample_in->isDurAck;
  // Converts from the row, so it has to follow the assignments above. The row now holds the same
  // sequence numbers and times as the sample.
  return WriterHistoryOdbcPlugin_copySampleToBigints(hnd_in, row);
}

// Sets only the fields an update may change, plus the sn that selects the row. User data, GUIDs,
// key hash and their indicators keep what the last full copy or fetch left there, so the result
// suits the update statement and not an insert.
int WriterHistoryOdbcPlugin_copyToODBCSampleForUpdate(WriterHistoryOdbcHistory *hnd_in,
                                                      const WriterHistoryOdbcSample *sample_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_copyToODBCSampleForUpdate";
  WHR_PRECONDITION(METHOD, hnd_in == ((void *)0), return 0);
  WHR_PRECONDITION(METHOD, sample_in == ((void *)0), return 0);
  WriterHistoryOdbcSample *row = hnd_in->odbcSample;
  WHR_PRECONDITION(METHOD, row == ((void *)0), return 0);
  if (!protocolParametersToRow(hnd_in, sample_in, METHOD)) {
    return 0;
  }
  row->parent.sn = sample_in->parent.sn;
  row->deadline = sample_in->deadline;
  row->parent.flags = sample_in->parent.flags;
  row->signatureOffset = sample_in->signatureOffset;
  row->bitmap = sample_in->bitmap;
  row->sampleState = sample_in->sampleState;
  row->isAppAck = sample_in->isAppAck;
  row->isDurAck = sample_in->isDurAck;
  // Converts all six 64-bit values from the row. Only sn and deadline are from this sample; the
  // virtual sn, the set's first sn and the two timestamps are whatever the row held before.
  return WriterHistoryOdbcPlugin_copySampleToBigints(hnd_in, row);
}

// Unpacks the fetched row into a sample that may be new or may hold the data of an earlier row. On
// failure the sample can be partly filled, but each buffer it holds is recorded in it, so
// WriterHistoryOdbcPlugin_freeSample can still release it.
int WriterHistoryOdbcPlugin_copyFromODBCSample(WriterHistoryOdbcHistory *hnd_in, WriterHistoryOdbcSample *sample_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_copyFromODBCSample";
  WHR_PRECONDITION(METHOD, hnd_in == ((void *)0), return 0);
  WHR_PRECONDITION(METHOD, sample_in == ((void *)0), return 0);
  WriterHistoryOdbcSample *row = hnd_in->odbcSample;
  WHR_PRECONDITION(METHOD, row == ((void *)0), return 0);
  // The sequence numbers and times arrive as 64-bit words beside the row. They must be put into
  // the row first, or the assignments below would copy those of an earlier row.
  WriterHistoryOdbcPlugin_copyBigintsToSample(hnd_in, row);
  sample_in->parent.sn = row->parent.sn;
  sample_in->parent.virtualSn = row->parent.virtualSn;
  sample_in->parent.setFirstSn = row->parent.setFirstSn;
  if (hnd_in->property.singleInstance) {
    // No key-hash column: the row's cleared key hash stands for the single instance.
    MIGRtpsKeyHash_toHostOrder(&sample_in->parent.keyHash, &row->parent.keyHash);
  } else if (!keyHashFromRow(&sample_in->parent.keyHash, row->parent.keyHash, hnd_in->indicators.columns.instanceKeyHash)) {
    return 0;
  }
  sample_in->parent.receptionTime = row->parent.receptionTime;
  sample_in->parent.timestamp = row->parent.timestamp;
  sample_in->deadline = row->deadline;
  sample_in->parent.flags = row->parent.flags;
  sample_in->parent.sampleValue = row->parent.sampleValue;
  sample_in->parent.statusInfo = row->parent.statusInfo;
  const WriterHistoryOdbcIndicators &ind = hnd_in->indicators;
  // NULL means "no GUID" for the source and related columns, while a NULL virtual GUID means the
  // sample was written by the history's own virtual writer.
  if (!WriterHistoryOdbc_guidFromRow(&sample_in->sourceGuid, &row->sourceGuid, ind.columns.sourceGuid, &ZERO_GUID,
                                     "source_guid") ||
      !WriterHistoryOdbc_guidFromRow(&sample_in->relatedSourceGuid, &row->relatedSourceGuid,
                                     ind.columns.relatedSourceGuid, &ZERO_GUID, "related_source_guid") ||
      !WriterHistoryOdbc_guidFromRow(&sample_in->relatedReaderGuid, &row->relatedReaderGuid,
                                     ind.columns.relatedReaderGuid, &ZERO_GUID, "related_reader_guid") ||
      !WriterHistoryOdbc_guidFromRow(&sample_in->virtualWriterGuid, &row->virtualWriterGuid, ind.columns.virtualGuid,
                                     &hnd_in->virtualGuid, "virtual_guid")) {
    return 0;
  }
  sample_in->parent.readerGuid = ZERO_GUID;
  for (int32_t i = 0; i < hnd_in->encapsulationCount; ++i) {
    ZOVA_WriterHistory_SerializedData &entry = sample_in->parent.serializedData[i];
    const REDABuffer &rowData = row->parent.serializedData[i].buffer;
    SQLLEN fetched = hnd_in->indicators.userData[i];
    // A sample refilled for the next row still owns the buffer of the previous one. It goes back
    // under the id it was obtained with, before the entry is reused.
    if (entry.buffer.pointer != nullptr) {
      hnd_in->listener.allocator.returnBuffer(hnd_in->sampleAllocator, &entry.buffer, entry.encapsulationId);
      entry.buffer.pointer = nullptr;
    }
    entry.buffer.length = 0;
    // NULL leaves the entry with no buffer and length 0. A stored value of length 0 is different:
    // it goes on and still gets a buffer.
    if (fetched == SQL_NULL_DATA) {
      continue;
    }
    // The bound capacity: the row's buffer, within the column's size.
    int32_t capacity = rowData.pointer != nullptr ? rowData.length : 0;
    // Takes the smaller of the two limits: a 4096-byte row buffer and a 1024-byte column give
    // 1024, so a fetched length of 1500 is refused even though it is below the buffer's size.
    if (dataColumnSize(hnd_in, i) < capacity) {
      capacity = dataColumnSize(hnd_in, i);
    }
    if (!WriterHistoryOdbc_checkFetchedLength(fetched, capacity, "user_data")) {
      return 0;
    }
    // Narrowing loses nothing, as the length was just checked to lie between 0 and a 32-bit
    // capacity.
    const int32_t length = static_cast<int32_t>(fetched);
    const uint16_t encapsulationId = encapsulationIdAt(hnd_in, i);
    entry.buffer.length = length;
    // The length field is both the request and the allocator's answer, so it is compared with what
    // was asked for. A buffer that is missing or too short counts as a failure, even if the call
    // reports success.
    if (!hnd_in->listener.allocator.getBuffer(hnd_in->sampleAllocator, &entry.buffer, encapsulationId, length) ||
        entry.buffer.pointer == nullptr || entry.buffer.length < length) {
      WHR_ERROR(METHOD, QEX_LOG_GET_FAILURE_s, "allocator.getBuffer");
      if (entry.buffer.pointer != nullptr) {
        // Uses the local id because the entry's own id is not set until the buffer is accepted.
        hnd_in->listener.allocator.returnBuffer(hnd_in->sampleAllocator, &entry.buffer, encapsulationId);
        entry.buffer.pointer = nullptr;
      }
      entry.buffer.length = 0;
      return 0;
    }
    entry.encapsulationId = encapsulationId;
    // The allocator may have left a larger capacity here; the entry has to show the stored length.
    // The id set with it is the one used to return the buffer later.
    entry.buffer.length = length;
    if (length > 0) {
      std::memcpy(entry.buffer.pointer, rowData.pointer, static_cast<size_t>(length));
    }
  }
  // NULL only sets the length to 0. The sample keeps its parameter buffer for the next row.
  if (hnd_in->indicators.protocolParameters == SQL_NULL_DATA) {
    sample_in->parent.inlineQosLength = 0;
  } else {
    if (!WriterHistoryOdbc_checkFetchedLength(hnd_in->indicators.protocolParameters,
                                              row->parent.inlineQos != nullptr ? protocolParameterCapacity(hnd_in) : 0,
                                              "protocol_parameters")) {
      return 0;
    }
    const int32_t length = static_cast<int32_t>(hnd_in->indicators.protocolParameters);
    if (length > 0) {
      // The sample must have been allocated with a protocol parameter buffer. Since it comes from
      // the same pool as the capacity checked above, a length that passed the check also fits it.
      if (sample_in->parent.inlineQos == nullptr) {
        WHR_ERROR(METHOD, QEX_LOG_GET_FAILURE_s, "protocol parameters buffer");
        return 0;
      }
      std::memcpy(sample_in->parent.inlineQos, row->parent.inlineQos, static_cast<size_t>(length));
    }
    sample_in->parent.inlineQosLength = length;
  }
  sample_in->signatureOffset = row->signatureOffset;
  sample_in->bitmap = row->bitmap;
  sample_in->parent.kind = row->parent.kind;
  sample_in->sampleState = row->sampleState;
  sample_in->isAppAck = row->isAppAck;
  sample_in->isDurAck = row->isDurAck;
  return 1;
}

// The next deadline has separate words for parameter and column, but dispose, alive and last
// source timestamp use one word for both directions. A fetch of an instance overwrites values
// prepared for a write, so the statement has to be executed before any other instance row is
// fetched.
int WriterHistoryOdbcPlugin_copyInstanceToBigints(WriterHistoryOdbcHistory *hnd_in,
                                                  const WriterHistoryOdbcInstance *instance_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_copyInstanceToBigints";
  WHR_PRECONDITION(METHOD, hnd_in == ((void *)0), return 0);
  WHR_PRECONDITION(METHOD, instance_in == ((void *)0), return 0);
  hnd_in->bigints.nextDeadlineParam = WriterHistoryOdbc_timeToBigint(&instance_in->nextDeadline);
  hnd_in->bigints.dispose = WriterHistoryOdbc_timeToBigint(&instance_in->disposeTime);
  hnd_in->bigints.alive = WriterHistoryOdbc_timeToBigint(&instance_in->aliveTime);
  hnd_in->bigints.lastSourceTimestamp = WriterHistoryOdbc_timeToBigint(&instance_in->lastSourceTimestamp);
  return 1;
}

// The reverse of WriterHistoryOdbcPlugin_copyInstanceToBigints, except that the next deadline
// comes from its column word. It must run straight after the fetch, before a copy in the other
// direction replaces the shared words.
int WriterHistoryOdbcPlugin_copyBigintsToInstance(WriterHistoryOdbcHistory *hnd_in,
                                                  WriterHistoryOdbcInstance *instance_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_copyBigintsToInstance";
  WHR_PRECONDITION(METHOD, hnd_in == ((void *)0), return 0);
  WHR_PRECONDITION(METHOD, instance_in == ((void *)0), return 0);
  WriterHistoryOdbc_bigintToTime(&instance_in->nextDeadline, hnd_in->bigints.nextDeadlineColumn);
  WriterHistoryOdbc_bigintToTime(&instance_in->disposeTime, hnd_in->bigints.dispose);
  WriterHistoryOdbc_bigintToTime(&instance_in->aliveTime, hnd_in->bigints.alive);
  WriterHistoryOdbc_bigintToTime(&instance_in->lastSourceTimestamp, hnd_in->bigints.lastSourceTimestamp);
  return 1;
}

namespace {

// Common part of the insert and update copies, for keyed histories only. With withKeys false the
// key bytes and their indicators are left alone, so the row can then hold the key data of another
// instance and fits only statements that do not bind it.
int copyInstanceToRow(WriterHistoryOdbcHistory *hnd_in, const WriterHistoryOdbcInstance *instance_in, bool withKeys,
                      const char *METHOD) {
  WHR_PRECONDITION(METHOD, hnd_in == ((void *)0), return 0);
  WHR_PRECONDITION(METHOD, instance_in == ((void *)0), return 0);
  WHR_PRECONDITION(METHOD, hnd_in->property.singleInstance, return 0);
  WriterHistoryOdbcInstance *row = hnd_in->odbcInstance;
  WHR_PRECONDITION(METHOD, row == ((void *)0), return 0);
  if (withKeys) {
    // All keys are checked before anything is copied, so a key that does not fit in a later
    // encapsulation cannot leave the row half changed.
    for (int32_t i = 0; i < hnd_in->encapsulationCount; ++i) {
      const REDABuffer &key = instance_in->parent.serializedKey[i];
      const REDABuffer &rowKey = row->parent.serializedKey[i];
      if (key.pointer != nullptr && key.length > 0 && (rowKey.pointer == nullptr || key.length > rowKey.length)) {
        WHR_ERROR(METHOD, QEX_LOG_ANY_FAILURE_s, "serialized key larger than its column");
        return 0;
      }
    }
  }
  row->parent.registered = instance_in->parent.registered;
  row->lastSourceTimestamp = instance_in->lastSourceTimestamp;
  row->disposed = instance_in->disposed;
  row->nextDeadline = instance_in->nextDeadline;
  row->disposeTime = instance_in->disposeTime;
  row->aliveTime = instance_in->aliveTime;
  MIGRtpsKeyHash_toNetworkOrder(&row->parent.keyHash, &instance_in->parent.keyHash);
  if (withKeys) {
    for (int32_t i = 0; i < hnd_in->encapsulationCount; ++i) {
      const REDABuffer &key = instance_in->parent.serializedKey[i];
      if (key.pointer != nullptr && key.length > 0) {
        std::memcpy(row->parent.serializedKey[i].pointer, key.pointer, static_cast<size_t>(key.length));
        // The row's key length remains the buffer capacity; only the indicator tells how many
        // bytes are in use. Overwriting the length would shrink the limit for every later
        // instance.
        hnd_in->indicators.keyData[i] = key.length;
      } else {
        hnd_in->indicators.keyData[i] = SQL_NULL_DATA;
      }
    }
  }
  return WriterHistoryOdbcPlugin_copyInstanceToBigints(hnd_in, row);
}

}  // namespace

int WriterHistoryOdbcPlugin_copyToODBCInstance(WriterHistoryOdbcHistory *hnd_in,
                                               const WriterHistoryOdbcInstance *instance_in) {
  return copyInstanceToRow(hnd_in, instance_in, true, "WriterHistoryOdbcPlugin_copyToODBCInstance");
}

int WriterHistoryOdbcPlugin_copyToODBCInstanceForUpdate(WriterHistoryOdbcHistory *hnd_in,
                                                        const WriterHistoryOdbcInstance *instance_in) {
  return copyInstanceToRow(hnd_in, instance_in, false, "WriterHistoryOdbcPlugin_copyToODBCInstanceForUpdate");
}

// Fills an instance from the fetched row and takes key buffers from their pools where the instance
// has none. On failure the instance may be partly filled and stays with the caller, who frees it.
int WriterHistoryOdbcPlugin_copyFromODBCInstance(WriterHistoryOdbcHistory *hnd_in,
                                                 WriterHistoryOdbcInstance *instance_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_copyFromODBCInstance";
  WHR_PRECONDITION(METHOD, hnd_in == ((void *)0), return 0);
  WHR_PRECONDITION(METHOD, instance_in == ((void *)0), return 0);
  WHR_PRECONDITION(METHOD, hnd_in->property.singleInstance, return 0);
  WriterHistoryOdbcInstance *row = hnd_in->odbcInstance;
  WHR_PRECONDITION(METHOD, row == ((void *)0), return 0);
  WriterHistoryOdbcPlugin_copyBigintsToInstance(hnd_in, row);
  if (!keyHashFromRow(&instance_in->parent.keyHash, row->parent.keyHash, hnd_in->indicators.columns.instanceKeyHash)) {
    return 0;
  }
  instance_in->parent.registered = row->parent.registered;
  instance_in->lastSourceTimestamp = row->lastSourceTimestamp;
  instance_in->disposed = row->disposed;
  instance_in->nextDeadline = row->nextDeadline;
  instance_in->disposeTime = row->disposeTime;
  instance_in->aliveTime = row->aliveTime;
  // The count is no column of the instance row and is taken as it stands in the shared record.
  // WriterHistoryOdbcPlugin_instanceCacheAdd runs its counting statement before it calls this
  // function.
  instance_in->sampleCount = row->sampleCount;
  instance_in->stored = 1;
  for (int32_t i = 0; i < hnd_in->encapsulationCount; ++i) {
    REDABuffer &key = instance_in->parent.serializedKey[i];
    REDAFastBufferPool *pool = hnd_in->keyDataPools != nullptr ? hnd_in->keyDataPools[i] : nullptr;
    const SQLLEN fetched = hnd_in->indicators.keyData[i];
    // An encapsulation without a stored key gives its buffer back at once, and the null pointer
    // keeps WriterHistoryOdbcPlugin_freeInstance from returning it a second time.
    if (fetched == SQL_NULL_DATA) {
      if (key.pointer != nullptr && pool != nullptr) {
        REDAFastBufferPool_returnBuffer(pool, key.pointer);
      }
      key.pointer = nullptr;
      key.length = 0;
      continue;
    }
    const REDABuffer &rowKey = row->parent.serializedKey[i];
    if (!WriterHistoryOdbc_checkFetchedLength(fetched, rowKey.pointer != nullptr ? rowKey.length : 0, "key_data")) {
      return 0;
    }
    if (key.pointer == nullptr && fetched > 0) {
      // The buffer went back to its pool when an earlier row had no key.
      key.pointer = pool != nullptr ? static_cast<char *>(REDAFastBufferPool_getBuffer(pool)) : nullptr;
      if (key.pointer == nullptr) {
        WHR_FATAL(METHOD, "get buffer for key data");
        return 0;
      }
    }
    // A stored key of length 0 keeps any buffer the instance has and only sets the length, unlike
    // NULL, which releases it.
    key.length = static_cast<int32_t>(fetched);
    if (fetched > 0) {
      std::memcpy(key.pointer, rowKey.pointer, static_cast<size_t>(fetched));
    }
  }
  return 1;
}

// Takes over the fetched WH values into the history itself, so it replaces the last available sn
// and last source timestamp held in memory.
int WriterHistoryOdbcPlugin_copyBigintsToWh(WriterHistoryOdbcHistory *hnd_in) {
  WHR_PRECONDITION("WriterHistoryOdbcPlugin_copyBigintsToWh", hnd_in == ((void *)0), return 0);
  WriterHistoryOdbc_bigintToSn(&hnd_in->lastAvailableSn, hnd_in->bigints.lastAvailableSnColumn);
  WriterHistoryOdbc_bigintToTime(&hnd_in->lastSourceTimestamp, hnd_in->bigints.lastSourceTimestampColumn);
  return 1;
}

// Takes a snapshot of the flags, protocol parameters, signature offset and bitmap beside the live
// fields. WriterHistoryOdbcPlugin_sampleCacheAdd calls it after the listener has initialized the
// sample, so the snapshot includes what the listener set.
int WriterHistoryOdbcPlugin_storeChangeableSampleFields(WriterHistoryOdbcHistory *hnd_in,
                                                        WriterHistoryOdbcSample *sample_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_storeChangeableSampleFields";
  WHR_PRECONDITION(METHOD, hnd_in == ((void *)0), return 0);
  WHR_PRECONDITION(METHOD, sample_in == ((void *)0), return 0);
  sample_in->savedFlags = sample_in->parent.flags;
  const int32_t length = sample_in->parent.inlineQosLength;
  if (sample_in->parent.inlineQos != nullptr && length > 0) {
    // The saved buffer comes from the protocol parameter pool, so the pool's buffer size bounds
    // the copy, whatever buffer the live parameters are in.
    if (sample_in->savedProtocolParameters == nullptr || length > protocolParameterCapacity(hnd_in)) {
      WHR_ERROR(METHOD, QEX_LOG_ANY_FAILURE_s, "protocol parameters larger than their buffer");
      return 0;
    }
    std::memcpy(sample_in->savedProtocolParameters, sample_in->parent.inlineQos, static_cast<size_t>(length));
    sample_in->savedProtocolParametersLength = length;
  } else {
    sample_in->savedProtocolParametersLength = 0;
  }
  sample_in->savedSignatureOffset = sample_in->signatureOffset;
  sample_in->savedBitmap = sample_in->bitmap;
  return 1;
}

// Builds a sample from several pools. The caller gets either a complete sample or a null pointer:
// every failure after the record is taken goes through one path that returns all parts obtained so
// far.
int WriterHistoryOdbcPlugin_allocateSample(WriterHistoryOdbcSample **sample_out, WriterHistoryOdbcHistory *hnd_in,
                                           int allocateDataBuffers_in, const void *userData_in,
                                           ZOVA_WriterHistory_SampleKind kind_in, int withProtocolParameters_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_allocateSample";
  WHR_PRECONDITION(METHOD, sample_out == ((void *)0), return 0);
  *sample_out = nullptr;
  WHR_PRECONDITION(METHOD, hnd_in == ((void *)0), return 0);
  auto *sample = takeRecord<WriterHistoryOdbcSample>(hnd_in->samplePool, METHOD, "get sample buffer");
  if (sample == nullptr) {
    return 0;
  }
  sample->parent.inlineQosPool = hnd_in->protocolParameterPool;
  // No truncated sentinel: a sample read back from its row is handed to the driver's
  // initialization as it was stored.
  sample->parent.sentinelTruncationPosition = -1;
  // A null text means the failure was already logged. Freeing a partly built sample works because
  // the parts not yet taken are still null.
  auto fail = [&](const char *text) {
    if (text != nullptr) {
      WHR_FATAL(METHOD, text);
    }
    WriterHistoryOdbcPlugin_freeSample(hnd_in, sample);
    return 0;
  };
  sample->parent.serializedData =
      static_cast<ZOVA_WriterHistory_SerializedData *>(REDAFastBufferPool_getBuffer(hnd_in->serializedDataPool));
  if (sample->parent.serializedData == nullptr) {
    return fail("get sample serializedData buffer");
  }
  // Cleared before the first data buffer is requested: if a later encapsulation fails, the free
  // function walks the whole array and must find null in the entries not reached.
  std::memset(sample->parent.serializedData, 0,
              sizeof(ZOVA_WriterHistory_SerializedData) * static_cast<size_t>(hnd_in->encapsulationCount));
  for (int32_t i = 0; allocateDataBuffers_in && i < hnd_in->encapsulationCount; ++i) {
    int32_t wanted = 0;
    // Data samples get the column size and dispose kinds the largest serialized key. Other kinds
    // ask for 0 bytes.
    if (kind_in == ZOVA_WRITERHISTORY_DATA_SAMPLE) {
      wanted = dataColumnSize(hnd_in, i);
    } else if (isDisposeKind(kind_in)) {
      wanted = keyColumnSize(hnd_in, i);
    }
    // With a size of 0 the allocator is called only when there is user data; it then gets a
    // request for length 0 and has to supply the buffer itself. Without user data the entry stays
    // empty.
    if (wanted == 0 && userData_in == nullptr) {
      continue;
    }
    ZOVA_WriterHistory_SerializedData &entry = sample->parent.serializedData[i];
    const uint16_t encapsulationId = encapsulationIdAt(hnd_in, i);
    entry.buffer.length = wanted;
    if (!hnd_in->listener.allocator.getBuffer(hnd_in->sampleAllocator, &entry.buffer, encapsulationId, wanted)) {
      WHR_ERROR(METHOD, QEX_LOG_GET_FAILURE_s, "allocator.getBuffer");
      // Whatever the failed call left in the entry is cleared, so the cleanup does not return a
      // buffer that was never obtained.
      entry.buffer.pointer = nullptr;
      entry.buffer.length = 0;
      return fail(nullptr);
    }
    entry.encapsulationId = encapsulationId;
    if (entry.buffer.pointer == nullptr) {
      entry.buffer.length = 0;
      return fail("get sample serializedData serializedData buffer");
    }
  }
  const int32_t parameterSize = protocolParameterCapacity(hnd_in);
  if (withProtocolParameters_in) {
    sample->parent.inlineQos = static_cast<char *>(REDAFastBufferPool_getBuffer(hnd_in->protocolParameterPool));
    if (sample->parent.inlineQos == nullptr) {
      return fail("get sample protocolParameters buffer");
    }
    // Starts as the capacity, not as a used length. WriterHistoryOdbcPlugin_copyFromODBCSample
    // replaces it with the stored length, or with 0 for NULL.
    sample->parent.inlineQosLength = parameterSize;
  }
  // Taken for every sample, also when the live parameters get no buffer here, because the snapshot
  // of the changeable fields needs a place of its own.
  sample->savedProtocolParameters = static_cast<char *>(REDAFastBufferPool_getBuffer(hnd_in->protocolParameterPool));
  if (sample->savedProtocolParameters == nullptr) {
    return fail("get sample oldProtocolParameters buffer");
  }
  sample->savedProtocolParametersLength = parameterSize;
  sample->parent.instance = nullptr;
  *sample_out = sample;
  return 1;
}

// Releases a complete or partly built sample; each part is returned only if its pointer is set. It
// does not touch the sample cache, so a cached sample has to be removed there first.
int WriterHistoryOdbcPlugin_freeSample(WriterHistoryOdbcHistory *hnd_in, WriterHistoryOdbcSample *sample_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_freeSample";
  WHR_PRECONDITION(METHOD, hnd_in == ((void *)0), return 0);
  WHR_PRECONDITION(METHOD, sample_in == ((void *)0), return 0);
  if (sample_in->parent.serializedData != nullptr) {
    for (int32_t i = 0; i < hnd_in->encapsulationCount; ++i) {
      ZOVA_WriterHistory_SerializedData &entry = sample_in->parent.serializedData[i];
      if (entry.buffer.pointer != nullptr) {
        // The buffer goes back under the id in its entry, which is why the code that obtains a
        // buffer must also set the entry's id.
        hnd_in->listener.allocator.returnBuffer(hnd_in->sampleAllocator, &entry.buffer, entry.encapsulationId);
      }
      entry.buffer.pointer = nullptr;
      entry.buffer.length = 0;
    }
    // The array holds the only pointers to the data buffers, so it goes back after them; the
    // record goes back last for the same reason.
    REDAFastBufferPool_returnBuffer(hnd_in->serializedDataPool, sample_in->parent.serializedData);
    sample_in->parent.serializedData = nullptr;
  }
  if (sample_in->parent.inlineQos != nullptr) {
    REDAFastBufferPool_returnBuffer(hnd_in->protocolParameterPool, sample_in->parent.inlineQos);
    sample_in->parent.inlineQos = nullptr;
  }
  if (sample_in->savedProtocolParameters != nullptr) {
    REDAFastBufferPool_returnBuffer(hnd_in->protocolParameterPool, sample_in->savedProtocolParameters);
    sample_in->savedProtocolParameters = nullptr;
  }
  REDAFastBufferPool_returnBuffer(hnd_in->samplePool, sample_in);
  return 1;
}

// Builds an instance with one key buffer for each encapsulation that has a key pool. As with
// samples, a failure frees the parts already taken and leaves *instance_out null.
int WriterHistoryOdbcPlugin_allocateInstance(WriterHistoryOdbcInstance **instance_out,
                                             WriterHistoryOdbcHistory *hnd_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_allocateInstance";
  WHR_PRECONDITION(METHOD, instance_out == ((void *)0), return 0);
  *instance_out = nullptr;
  WHR_PRECONDITION(METHOD, hnd_in == ((void *)0), return 0);
  auto *instance = takeRecord<WriterHistoryOdbcInstance>(hnd_in->instancePool, METHOD, "get buffer for instance");
  if (instance == nullptr) {
    return 0;
  }
  // A single encapsulation uses the key entry inside the record and needs no array from a pool.
  // With more, an array is taken; with none, serializedKey stays null and the loop below does not
  // run.
  if (hnd_in->encapsulationCount == 1) {
    instance->parent.serializedKey = &instance->parent.inlineSerializedKey;
  } else if (hnd_in->encapsulationCount > 1) {
    instance->parent.serializedKey = static_cast<REDABuffer *>(REDAFastBufferPool_getBuffer(hnd_in->keyDataArrayPool));
    if (instance->parent.serializedKey == nullptr) {
      WHR_FATAL(METHOD, "get buffer for key data");
      WriterHistoryOdbcPlugin_freeInstance(hnd_in, instance);
      return 0;
    }
    // Entries the loop has not reached must be null if a later key buffer cannot be obtained,
    // since the cleanup visits them all.
    std::memset(instance->parent.serializedKey, 0, sizeof(REDABuffer) * static_cast<size_t>(hnd_in->encapsulationCount));
  }
  for (int32_t i = 0; i < hnd_in->encapsulationCount; ++i) {
    REDAFastBufferPool *pool = hnd_in->keyDataPools != nullptr ? hnd_in->keyDataPools[i] : nullptr;
    REDABuffer &key = instance->parent.serializedKey[i];
    // No pool for an encapsulation means it has no key buffer; its key stays null with length 0,
    // which is not an error.
    if (pool == nullptr) {
      key.pointer = nullptr;
      key.length = 0;
      continue;
    }
    key.pointer = static_cast<char *>(REDAFastBufferPool_getBuffer(pool));
    if (key.pointer == nullptr) {
      WHR_FATAL(METHOD, "get buffer for key data");
      WriterHistoryOdbcPlugin_freeInstance(hnd_in, instance);
      return 0;
    }
    // The length starts as the full buffer size. For an instance read from the database it is
    // replaced by the length of the stored key.
    key.length = REDAFastBufferPool_getBufferSize(pool);
  }
  *instance_out = instance;
  return 1;
}

// Returns the key buffers, then the key array, then the record, and accepts a partly built
// instance. It does not remove the instance from the cache or from any list.
int WriterHistoryOdbcPlugin_freeInstance(WriterHistoryOdbcHistory *hnd_in, WriterHistoryOdbcInstance *instance_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_freeInstance";
  WHR_PRECONDITION(METHOD, hnd_in == ((void *)0), return 0);
  WHR_PRECONDITION(METHOD, instance_in == ((void *)0), return 0);
  REDABuffer *keys = instance_in->parent.serializedKey;
  if (keys != nullptr) {
    for (int32_t i = 0; i < hnd_in->encapsulationCount; ++i) {
      REDAFastBufferPool *pool = hnd_in->keyDataPools != nullptr ? hnd_in->keyDataPools[i] : nullptr;
      if (keys[i].pointer != nullptr && pool != nullptr) {
        REDAFastBufferPool_returnBuffer(pool, keys[i].pointer);
      }
      keys[i].pointer = nullptr;
      keys[i].length = 0;
    }
    // With one encapsulation the key entry is part of the record itself and must not be returned
    // to the array pool.
    if (keys != &instance_in->parent.inlineSerializedKey) {
      REDAFastBufferPool_returnBuffer(hnd_in->keyDataArrayPool, keys);
    }
    instance_in->parent.serializedKey = nullptr;
  }
  REDAFastBufferPool_returnBuffer(hnd_in->instancePool, instance_in);
  return 1;
}

// Creates an instance in memory and caches it, either from the caller's arguments (newInstance_in
// set) or from the row the caller has just fetched. In the second case data and key hash must be
// null, as both come from the row. On any failure nothing stays in the cache and *instance_out is
// null.
ZOVA_WriterHistory_ReturnCode WriterHistoryOdbcPlugin_instanceCacheAdd(WriterHistoryOdbcInstance **instance_out,
                                                                      WriterHistoryOdbcHistory *hnd_in,
                                                                      int newInstance_in, const void *instanceData_in,
                                                                      const MIGRtpsKeyHash *instanceKeyHash_in,
                                                                      int countSamples_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_instanceCacheAdd";
  WHR_PRECONDITION(METHOD, instance_out == ((void *)0), return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  *instance_out = nullptr;
  WHR_PRECONDITION(METHOD, hnd_in == ((void *)0), return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  WHR_PRECONDITION(METHOD, !newInstance_in && (instanceData_in != ((void *)0) || instanceKeyHash_in != ((void *)0)),
                   return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  WriterHistoryOdbcInstance *row = hnd_in->odbcInstance;
  if (!newInstance_in && countSamples_in) {
    // The row's key hash is still in network order, the form in which it is stored, so it is
    // copied as it is into the parameter buffer. This runs before the instance is allocated, so
    // these failures have nothing to free.
    std::memcpy(&hnd_in->keyHashBuffer, &row->parent.keyHash, sizeof hnd_in->keyHashBuffer);
    if (!executeAndCheck(hnd_in, hnd_in->countInstanceSamplesStmt, METHOD, "execute count instance samples statement")) {
      return ZOVA_WRITERHISTORY_RETCODE_FAILURE;
    }
    if (fetchAndCheck(hnd_in, hnd_in->countInstanceSamplesStmt, METHOD, "fetch instance samples count") < 0) {
      return ZOVA_WRITERHISTORY_RETCODE_FAILURE;
    }
    if (!closeCursor(hnd_in, hnd_in->countInstanceSamplesStmt, METHOD, "close cursor")) {
      return ZOVA_WRITERHISTORY_RETCODE_FAILURE;
    }
  }
  WriterHistoryOdbcInstance *instance = nullptr;
  if (!WriterHistoryOdbcPlugin_allocateInstance(&instance, hnd_in)) {
    WHR_FATAL(METHOD, "allocate instance");
    return ZOVA_WRITERHISTORY_RETCODE_FAILURE;
  }
  REDAInlineList_init(&instance->sampleInfoList);
  REDAInlineList_init(&instance->parent.keyOnlyFilteredReadersList);
  REDAInlineListNode_init(&instance->stateNode.node);
  // List nodes carry a pointer to their instance so that code walking a list can get from the node
  // back to the record; both nodes need it before they are linked.
  instance->stateNode.owner = instance;
  REDAInlineListNode_init(&instance->emptyNode.node);
  instance->emptyNode.owner = instance;
  // These resets must stay before the row is copied, which fills the same fields for a stored
  // instance.
  instance->disposeTime = QEXNtpTime{0, 0};
  instance->aliveTime = QEXNtpTime{0, 0};
  instance->lastSourceTimestamp = QEXNtpTime{0, 0};
  instance->listenerReference = nullptr;
  auto fail = [&](ZOVA_WriterHistory_ReturnCode result) {
    WriterHistoryOdbcPlugin_freeInstance(hnd_in, instance);
    return result;
  };
  if (newInstance_in) {
    // Without a key hash the new instance keeps the one from allocation: zero bytes with length
    // 16.
    if (instanceKeyHash_in != nullptr) {
      instance->parent.keyHash = *instanceKeyHash_in;
    }
  } else if (!WriterHistoryOdbcPlugin_copyFromODBCInstance(hnd_in, instance)) {
    WHR_FATAL(METHOD, "copy instance");
    return fail(ZOVA_WRITERHISTORY_RETCODE_FAILURE);
  }
  // Runs with the key hash and the stored fields already in place. A nonzero result is passed to
  // the caller unchanged, so callers may see listener codes besides the history's own.
  int result = hnd_in->listener.initialize_instance(&hnd_in->listener, &instance->parent, newInstance_in, instanceData_in);
  if (result != 0) {
    return fail(result);
  }
  // The last step that can fail, so other code finds only fully initialized instances in the
  // cache, and the failure path never has to take one out again.
  if (!WriterHistoryOdbcCache_addNode(&hnd_in->instanceCache, instance)) {
    WHR_FATAL(METHOD, "add node to cache");
    return fail(ZOVA_WRITERHISTORY_RETCODE_FAILURE);
  }
  *instance_out = instance;
  return ZOVA_WRITERHISTORY_RETCODE_OK;
}

// Looks in the cache first and in the database only on a miss, where a found row is loaded into
// the cache. With a null instance_out it is a pure existence test: nothing is cached, but a miss
// still overwrites the shared instance row.
ZOVA_WriterHistory_ReturnCode WriterHistoryOdbcPlugin_instancePresent(WriterHistoryOdbcInstance **instance_out,
                                                                     WriterHistoryOdbcHistory *hnd_in,
                                                                     const MIGRtpsKeyHash *instanceKeyHash_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_instancePresent";
  if (instance_out != nullptr) {
    *instance_out = nullptr;
  }
  WHR_PRECONDITION(METHOD, hnd_in == ((void *)0), return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  WHR_PRECONDITION(METHOD, instanceKeyHash_in == ((void *)0), return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  WHR_PRECONDITION(METHOD, hnd_in->property.singleInstance, return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  void *cached = nullptr;
  if (WriterHistoryOdbcCache_findNode(&cached, &hnd_in->instanceCache, instanceKeyHash_in)) {
    if (instance_out != nullptr) {
      *instance_out = static_cast<WriterHistoryOdbcInstance *>(cached);
    }
    return ZOVA_WRITERHISTORY_RETCODE_OK;
  }
  MIGRtpsKeyHash stored;
  // The cache is searched with the host-order hash, the database with its network-order form,
  // because that is how the column is stored.
  MIGRtpsKeyHash_toNetworkOrder(&stored, instanceKeyHash_in);
  std::memcpy(&hnd_in->keyHashBuffer, &stored, sizeof hnd_in->keyHashBuffer);
  if (!executeAndCheck(hnd_in, hnd_in->findInstanceStmt, METHOD, "execute select instance statement")) {
    hnd_in->connection->driver.SQLFreeStmt(hnd_in->findInstanceStmt, SQL_CLOSE);
    return ZOVA_WRITERHISTORY_RETCODE_FAILURE;
  }
  const int fetched = fetchAndCheck(hnd_in, hnd_in->findInstanceStmt, METHOD, "fetch instance");
  if (fetched < 0) {
    return ZOVA_WRITERHISTORY_RETCODE_FAILURE;
  }
  // Closed before the result is judged, so that "not found" leaves no open cursor either. The
  // fetched values stay in the bound row.
  if (!closeCursor(hnd_in, hnd_in->findInstanceStmt, METHOD, "close cursor")) {
    return ZOVA_WRITERHISTORY_RETCODE_FAILURE;
  }
  if (fetched == 0) {
    return ZOVA_WRITERHISTORY_RETCODE_INSTANCE_NOT_FOUND;
  }
  if (!WriterHistoryOdbcPlugin_copyBigintsToInstance(hnd_in, hnd_in->odbcInstance)) {
    WHR_FATAL(METHOD, "copy instance bigints");
    return ZOVA_WRITERHISTORY_RETCODE_FAILURE;
  }
  if (instance_out == nullptr) {
    return ZOVA_WRITERHISTORY_RETCODE_OK;
  }
  WriterHistoryOdbcInstance *instance = nullptr;
  // The row still holds the fetched instance, so it is loaded from there and its samples are
  // counted. Any error, including a code from the listener, is reported as a plain failure.
  if (WriterHistoryOdbcPlugin_instanceCacheAdd(&instance, hnd_in, 0, nullptr, nullptr, 1) !=
      ZOVA_WRITERHISTORY_RETCODE_OK) {
    WHR_FATAL(METHOD, "add instance to cache");
    return ZOVA_WRITERHISTORY_RETCODE_FAILURE;
  }
  *instance_out = instance;
  return ZOVA_WRITERHISTORY_RETCODE_OK;
}

// Creates a sample in memory, either from the caller's arguments (newSample_in set) or from the
// fetched sample row, initializes it through the listener and caches it unless notCached_in is
// set. On failure the sample is freed and *sample_out is null.
ZOVA_WriterHistory_ReturnCode WriterHistoryOdbcPlugin_sampleCacheAdd(
    WriterHistoryOdbcSample **sample_out, WriterHistoryOdbcHistory *hnd_in, int newSample_in,
    void *serializationOption_in, const void *userData_in, const MIGRtpsKeyHash *instanceKeyHash_in,
    ZOVA_WriterHistory_SampleKind kind_in, const REDASequenceNumber *sn_in, const QEXNtpTime *timestamp_in,
    const QEXNtpTime *now_in, const MIGRtpsGuid *extraGuid_in,
    const ZOVA_WriterHistory_OriginalWriterInfo *virtualWriterInfo_in,
    const ZOVA_WriterHistory_OriginalWriterInfo *relatedOriginalWriterInfo_in, int notCached_in, int32_t priority_in,
    void *statusExtension_in, const ZOVA_WriterHistory_WriteParams *writeParams_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_sampleCacheAdd";
  WHR_PRECONDITION(METHOD, sample_out == ((void *)0), return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  *sample_out = nullptr;
  WHR_PRECONDITION(METHOD, hnd_in == ((void *)0), return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  // A sample loaded from its row takes data, key hash, sn and times from there, so passing any of
  // them too is refused instead of ignored.
  WHR_PRECONDITION(METHOD,
                   !newSample_in && ( userData_in != ((void *)0) || instanceKeyHash_in != ((void *)0) || sn_in != ((void *)0) || now_in != ((void *)0) || timestamp_in != ((void *)0)),
                   return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  // A stored sample gets no data buffers here: WriterHistoryOdbcPlugin_copyFromODBCSample requests
  // them with the exact stored lengths. It does need the protocol parameter buffer that the last
  // argument of the call below asks for.
  const bool allocateData = newSample_in && (userData_in != nullptr || isDisposeKind(kind_in));
  WriterHistoryOdbcSample *sample = nullptr;
  if (!WriterHistoryOdbcPlugin_allocateSample(&sample, hnd_in, allocateData ? 1 : 0, userData_in, kind_in,
                                              newSample_in ? 0 : 1)) {
    WHR_FATAL(METHOD, "allocate sample");
    return ZOVA_WRITERHISTORY_RETCODE_FAILURE;
  }
  auto fail = [&](ZOVA_WriterHistory_ReturnCode result) {
    WriterHistoryOdbcPlugin_freeSample(hnd_in, sample);
    return result;
  };
  if (newSample_in) {
    sample->parent.kind = kind_in;
    if (sn_in != nullptr) {
      sample->parent.sn = *sn_in;
    }
    sample->parent.sampleValue = priority_in;
    // The extension is read as a 32-bit integer, so the caller has to pass a pointer to one; null
    // stands for a status of 0.
    sample->parent.statusInfo =
        statusExtension_in != nullptr ? static_cast<uint32_t>(*static_cast<const int32_t *>(statusExtension_in)) : 0;
    sample->parent.readerGuid = extraGuid_in != nullptr ? *extraGuid_in : ZERO_GUID;
    if (instanceKeyHash_in != nullptr) {
      sample->parent.keyHash = *instanceKeyHash_in;
    }
    sample->parent.receptionTime = now_in != nullptr ? *now_in : QEXNtpTime{0, 0};
    sample->parent.timestamp = timestamp_in != nullptr ? *timestamp_in : QEXNtpTime{0, 0};
    // Outside a coherent set, and for the sample that ends one, the field is UNKNOWN_SN. Inside,
    // the first sample names itself and later ones name the first: with no first sn known, sample
    // 5 gets 5, and once the history holds 5, sample 6 gets 5 as well.
    if (kind_in == ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE || !hnd_in->inCoherentChanges) {
      sample->parent.setFirstSn = UNKNOWN_SN;
    } else if (REDASequenceNumber_compare(hnd_in->coherentSetFirstSn, UNKNOWN_SN) == 0) {
      sample->parent.setFirstSn = sample->parent.sn;
    } else {
      sample->parent.setFirstSn = hnd_in->coherentSetFirstSn;
    }
    // Without separate writer information the sample belongs to the history's own virtual writer,
    // and its virtual sn equals its sn. The sn must therefore be set before this point.
    if (virtualWriterInfo_in != nullptr) {
      sample->virtualWriterGuid = virtualWriterInfo_in->writerGuid;
      sample->parent.virtualSn = virtualWriterInfo_in->sn;
    } else {
      sample->virtualWriterGuid = hnd_in->virtualGuid;
      sample->parent.virtualSn = sample->parent.sn;
    }
    // The slots are 0 related reader, 1 source, 2 related source. The same order is used below
    // when the GUIDs are handed to the listener, and the two places have to agree. Without write
    // parameters the GUIDs stay zero.
    if (writeParams_in != nullptr) {
      std::memcpy(&sample->relatedReaderGuid, writeParams_in->identity[0], sizeof(MIGRtpsGuid));
      std::memcpy(&sample->sourceGuid, writeParams_in->identity[1], sizeof(MIGRtpsGuid));
      std::memcpy(&sample->relatedSourceGuid, writeParams_in->identity[2], sizeof(MIGRtpsGuid));
    }
  } else {
    if (!WriterHistoryOdbcPlugin_copyFromODBCSample(hnd_in, sample)) {
      WHR_FATAL(METHOD, "copy sample");
      return fail(ZOVA_WRITERHISTORY_RETCODE_FAILURE);
    }
    sample->stored = 1;
  }
  sample->notCached = notCached_in ? 1 : 0;
  sample->parent.sessionId = 0;
  for (int32_t i = 0; i < hnd_in->encapsulationCount; ++i) {
    // Sets the id also on entries that have no buffer yet. For entries that have one it is the id
    // the buffer was obtained with, so returning it still works.
    sample->parent.serializedData[i].encapsulationId = encapsulationIdAt(hnd_in, i);
  }
  // Dispose kinds go neither through the listener's sample initialization nor through the
  // snapshot, so their saved fields keep the values from allocation.
  if (!isDisposeKind(sample->parent.kind)) {
    ZOVA_WriterHistory_WriteParams guids;
    std::memset(&guids, 0, sizeof guids);
    std::memcpy(guids.identity[0], &sample->relatedReaderGuid, sizeof(MIGRtpsGuid));
    std::memcpy(guids.identity[1], &sample->sourceGuid, sizeof(MIGRtpsGuid));
    std::memcpy(guids.identity[2], &sample->relatedSourceGuid, sizeof(MIGRtpsGuid));
    // A stored sample has no extension argument to rely on, so the listener gets the address of
    // the status word read from the row.
    void *statusExtension = newSample_in ? statusExtension_in : static_cast<void *>(&sample->parent.statusInfo);
    int result = hnd_in->listener.initialize_sample(&hnd_in->listener, &sample->parent, nullptr, newSample_in,
                                                    serializationOption_in, newSample_in ? virtualWriterInfo_in : nullptr,
                                                    relatedOriginalWriterInfo_in, statusExtension, &guids, userData_in);
    if (result != 0) {
      return fail(result);
    }
    // Must follow the listener call, which can set the flags and parameters that are saved here.
    if (!WriterHistoryOdbcPlugin_storeChangeableSampleFields(hnd_in, sample)) {
      WHR_FATAL(METHOD, "store changeable sample fields");
      return fail(ZOVA_WRITERHISTORY_RETCODE_FAILURE);
    }
  }
  // A sample that is not cached is known only to the caller through *sample_out, who then has to
  // free it. As the last step that can fail, adding to the cache never exposes an unfinished
  // sample.
  if (!sample->notCached && !WriterHistoryOdbcCache_addNode(&hnd_in->sampleCache, sample)) {
    WHR_FATAL(METHOD, "add node to cache");
    return fail(ZOVA_WRITERHISTORY_RETCODE_FAILURE);
  }
  *sample_out = sample;
  return ZOVA_WRITERHISTORY_RETCODE_OK;
}
