// The in-memory records of a writer history kept in a database, the row images its prepared
// statements are bound to, and the copies between the two.
//
// A history keeps a bounded set of samples and instances in memory (the caches of odbc_cache.h);
// the rest lives only as rows. Every statement of a history is bound once, at creation, to fixed
// memory of that history (odbc_history.h): one sample record used as the sample row (odbcSample),
// one instance record used as the instance row (odbcInstance), the 64-bit values of
// WriterHistoryOdbcBigints, the length/indicator words of WriterHistoryOdbcIndicators and a
// 20-byte key-hash buffer. No
// statement is ever bound to a cached record: a write copies the cached record into the row first,
// a fetch is copied out of the row afterwards.
//
// Stored encodings (the row images hold them; cached records hold host values):
// - a sequence number or a time is the 64-bit integer high * 2^32 + low (seconds * 2^32 + fraction),
//   composed in uint64_t: sn (1, 2) is 4294967298, (-1, 0xFFFFFFFF) is -1, 1.5 s is 6442450944;
// - a GUID is 16 bytes with each of its four 32-bit parts in network order; an all-zero source,
//   related source or related reader GUID is a NULL column; a NULL virtual GUID reads back as the
//   history's own virtual GUID;
// - a key hash is its 16 value bytes followed by its length word in network order; a stored length
//   above 16 is refused when read back;
// - variable binary data has an indicator: its length, or SQL_NULL_DATA for a NULL column. A fetched
//   indicator that is SQL_NO_TOTAL, below -1 or above the bound capacity fails the copy.
//
// Every operation returns 1 for success and 0 for failure, except the three that bring a record into
// a cache (sampleCacheAdd, instanceCacheAdd, instancePresent), which return the plug-in's result
// codes (ZOVA_WRITERHISTORY_RETCODE_*).
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>

#include "containers/inline_list.h"
#include "containers/sequence_number.h"
#include "history/writer_history.h"
#include "platform/ntp_time.h"
#include "rtps/guid.h"
#include "rtps/primitives.h"

struct REDAFastBufferPool;
struct WriterHistoryOdbcHistory;
struct WriterHistoryOdbcInstance;
struct WriterHistoryVirtualSample;

// Byte length of a bound key hash (16 value bytes and the length word) and of a bound GUID.
constexpr SQLLEN WRITERHISTORY_ODBC_KEY_HASH_BOUND_LENGTH = 20;
constexpr SQLLEN WRITERHISTORY_ODBC_GUID_BOUND_LENGTH = 16;
static_assert(sizeof(MIGRtpsKeyHash) == WRITERHISTORY_ODBC_KEY_HASH_BOUND_LENGTH);
static_assert(sizeof(MIGRtpsGuid) == WRITERHISTORY_ODBC_GUID_BOUND_LENGTH);

// The text logged when serialized data does not fit its column.
constexpr const char *WRITERHISTORY_ODBC_SAMPLE_TOO_LARGE_TEXT =
    "sample cannot be stored in database. Increase database_sample_buffer_max_size value";

// A list node whose owner is found through a pointer (the node need not be the first member).
struct WriterHistoryOdbcNode {
  REDAInlineListNode node;
  void *owner;
};

// One sample: one per cached sample, and one more as the history's sample row. The common record
// comes first and keeps what the driver reads:
//   parent.sn, virtualSn, setFirstSn, keyHash   columns sn, virtual_sn, set_first_sn, instance_key_hash
//   parent.timestamp                             source_timestamp
//   parent.readerGuid                            the extra GUID of add_sample (memory only; zero
//                                                for a sample loaded from the database)
//   parent.flags, statusInfo, sampleValue        flags, status_info_flags, priority
//   parent.serializedData                        user_data_<id>, one entry per encapsulation
//   parent.inlineQosLength, inlineQos            protocol_parameters (length 0 = none)
//   parent.inlineQosPool                         the pool both protocol-parameter buffers come from
//   parent.receptionTime                         writer_timestamp
//   parent.sessionId                             the session index, always 0
//   parent.kind, loanCount                       kind (ZOVA_WRITERHISTORY_*_SAMPLE), loans out
//   parent.instance                              &WriterHistoryOdbcInstance::parent, or null
// In the sample row the GUIDs and the key hash hold their stored (network) order.
struct WriterHistoryOdbcSample {
  ZOVA_WriterHistory_Sample parent;
  QEXNtpTime deadline;
  int32_t signatureOffset;
  int32_t bitmap;
  MIGRtpsGuid virtualWriterGuid;
  uint8_t sampleState;  // the sample-state column (keep, keep if possible, ...)
  uint8_t isAppAck;     // 0 or 1
  uint8_t isDurAck;     // 0 or 1
  int32_t stored;       // 1 while the sample's row exists
  // Copies of the fields a lent sample may come back with changed (storeChangeableSampleFields).
  uint8_t savedFlags;
  int32_t savedProtocolParametersLength;
  char *savedProtocolParameters;  // second buffer of the protocol-parameter pool
  int32_t savedSignatureOffset;
  int32_t savedBitmap;
  int32_t notCached;  // 1: loaded for one loan, not in the sample cache; freed when the loan returns
  MIGRtpsGuid sourceGuid;
  MIGRtpsGuid relatedSourceGuid;
  MIGRtpsGuid relatedReaderGuid;
};

// One instance: one per cached instance, and one more as the history's instance row. The common
// record comes first: parent.keyHash (instance_key_hash; host order in a cached instance),
// parent.inlineSerializedKey (the key-data array of a history with one encapsulation),
// parent.serializedKey (key_data_<id>, one entry per encapsulation) and parent.registered
// (registered). The driver's fields of the common record stay zero.
struct WriterHistoryOdbcInstance {
  ZOVA_WriterHistory_Instance parent;
  void *listenerReference;  // kept for the history listener; null when the record is made
  QEXNtpTime lastSourceTimestamp;
  uint8_t disposed;
  int32_t nonReclaimableSampleCount;
  int32_t loanCount;
  uint32_t sampleCount;  // its rows in WS<suffix>; the row receives the counting statement's result
  int32_t cachedSampleCount;
  int32_t notInDbSampleCount;
  int32_t lentSampleCount;
  int32_t stored;  // 1 while the instance's row exists
  QEXNtpTime nextDeadline;
  REDAInlineList sampleInfoList;  // WriterHistoryOdbcSampleInfo::instanceNode, in-memory state only
  WriterHistoryOdbcNode stateNode;  // in one of the disposed, alive, unregistered lists
  WriterHistoryOdbcNode emptyNode;  // in one of the lists of instances without samples
  QEXNtpTime disposeTime;
  QEXNtpTime aliveTime;
};

// The sample information of the in-memory state mode: one per held sample, in sn order.
struct WriterHistoryOdbcSampleInfo {
  WriterHistoryOdbcNode instanceNode;  // in its instance's sampleInfoList
  WriterHistoryOdbcNode listNode;      // in the history's sampleInfoList
  REDASequenceNumber sn;
  ZOVA_WriterHistory_SampleKind kind;
  QEXNtpTime writerTimestamp;
  QEXNtpTime keepDurationExpiration;
  WriterHistoryOdbcInstance *instance;  // null for the end-of-coherent-set sample
  WriterHistoryVirtualSample *virtualSample;          // under the writer's own virtual GUID
  WriterHistoryVirtualSample *originalVirtualSample;  // under the original writer's GUID, or null
};

// The six 64-bit values of a sample, in their stored form.
struct WriterHistoryOdbcSampleBigints {
  int64_t sn;
  int64_t virtualSn;
  int64_t setFirstSn;
  int64_t sourceTimestamp;
  int64_t writerTimestamp;
  int64_t deadline;
};

// The 64-bit values the statements are bound to: result columns (read side) and parameters (write
// side). The instance's dispose, alive and last source timestamp use one value for both sides.
struct WriterHistoryOdbcBigints {
  WriterHistoryOdbcSampleBigints sampleColumns;
  WriterHistoryOdbcSampleBigints sampleParams;
  int64_t nextDeadlineColumn;
  int64_t nextDeadlineParam;
  int64_t dispose;
  int64_t alive;
  int64_t lastSourceTimestamp;
  int64_t lastAvailableSnColumn;        // WH last_available_sn (restore)
  int64_t lastSourceTimestampColumn;    // WH last_source_timestamp (restore)
  int64_t lastAvailableSnParam;         // WH row update
  int64_t lastSourceTimestampParam;     // WH row update
  int64_t targetSn;                     // the target sn of the range statements
  int64_t now;                          // the history's current time
};

// Length/indicator words of the fixed-width binary columns of one side (parameters or result
// columns). Creation sets instanceKeyHash to 20 and virtualGuid and extraGuid to 16.
struct WriterHistoryOdbcGuidIndicators {
  SQLLEN instanceKeyHash;
  SQLLEN extraGuid;  // no statement binds it
  SQLLEN virtualGuid;
  SQLLEN sourceGuid;
  SQLLEN relatedSourceGuid;
  SQLLEN relatedReaderGuid;
};

// Every length/indicator word of a history's bindings.
struct WriterHistoryOdbcIndicators {
  WriterHistoryOdbcGuidIndicators params;
  WriterHistoryOdbcGuidIndicators columns;
  SQLLEN *keyData;   // encapsulationCount entries, both sides
  SQLLEN *userData;  // encapsulationCount entries, both sides
  SQLLEN protocolParameters;
};

// The stored forms.
int64_t WriterHistoryOdbc_snToBigint(const REDASequenceNumber *sn);
void WriterHistoryOdbc_bigintToSn(REDASequenceNumber *sn, int64_t value);
int64_t WriterHistoryOdbc_timeToBigint(const QEXNtpTime *time);
void WriterHistoryOdbc_bigintToTime(QEXNtpTime *time, int64_t value);

// The common record of an instance back to its plug-in record (null stays null).
inline WriterHistoryOdbcInstance *WriterHistoryOdbcInstance_fromParent(ZOVA_WriterHistory_Instance *instance) {
  return reinterpret_cast<WriterHistoryOdbcInstance *>(instance);
}
inline WriterHistoryOdbcSample *WriterHistoryOdbcSample_fromParent(ZOVA_WriterHistory_Sample *sample) {
  return reinterpret_cast<WriterHistoryOdbcSample *>(sample);
}

// Copies before a write: every stored field of the sample into the sample row and the write-side
// values; the update's fields only (sn, deadline, flags, protocol parameters, signature offset,
// bitmap, sample state, ack flags). Serialized data longer than its column fails the copy.
int WriterHistoryOdbcPlugin_copyToODBCSample(WriterHistoryOdbcHistory *hnd_in, const WriterHistoryOdbcSample *sample_in);
int WriterHistoryOdbcPlugin_copyToODBCSampleForUpdate(WriterHistoryOdbcHistory *hnd_in,
                                                      const WriterHistoryOdbcSample *sample_in);
// After a fetch: the read-side values into the sample row, then the row into the sample (data
// buffers from the listener's allocator).
int WriterHistoryOdbcPlugin_copyFromODBCSample(WriterHistoryOdbcHistory *hnd_in, WriterHistoryOdbcSample *sample_in);
int WriterHistoryOdbcPlugin_copySampleToBigints(WriterHistoryOdbcHistory *hnd_in, const WriterHistoryOdbcSample *sample_in);
int WriterHistoryOdbcPlugin_copyBigintsToSample(WriterHistoryOdbcHistory *hnd_in, WriterHistoryOdbcSample *sample_in);

// The same for instances (refused on a single-instance history, which has no instance table).
int WriterHistoryOdbcPlugin_copyToODBCInstance(WriterHistoryOdbcHistory *hnd_in,
                                               const WriterHistoryOdbcInstance *instance_in);
int WriterHistoryOdbcPlugin_copyToODBCInstanceForUpdate(WriterHistoryOdbcHistory *hnd_in,
                                                        const WriterHistoryOdbcInstance *instance_in);
int WriterHistoryOdbcPlugin_copyFromODBCInstance(WriterHistoryOdbcHistory *hnd_in, WriterHistoryOdbcInstance *instance_in);
int WriterHistoryOdbcPlugin_copyInstanceToBigints(WriterHistoryOdbcHistory *hnd_in,
                                                  const WriterHistoryOdbcInstance *instance_in);
int WriterHistoryOdbcPlugin_copyBigintsToInstance(WriterHistoryOdbcHistory *hnd_in, WriterHistoryOdbcInstance *instance_in);

// The read-side WH values into the history's last available sn and last source timestamp.
int WriterHistoryOdbcPlugin_copyBigintsToWh(WriterHistoryOdbcHistory *hnd_in);

// Saved flags, protocol parameters, signature offset and bitmap from the current ones.
int WriterHistoryOdbcPlugin_storeChangeableSampleFields(WriterHistoryOdbcHistory *hnd_in, WriterHistoryOdbcSample *sample_in);

// Records from the history's pools. allocateSample: data buffers (from the listener's allocator) when
// allocateDataBuffers_in, sized by kind; a protocol-parameter buffer when withProtocolParameters_in;
// always the saved protocol-parameter buffer. A failure frees what was taken and returns none.
int WriterHistoryOdbcPlugin_allocateSample(WriterHistoryOdbcSample **sample_out, WriterHistoryOdbcHistory *hnd_in,
                                           int allocateDataBuffers_in, const void *userData_in,
                                           ZOVA_WriterHistory_SampleKind kind_in, int withProtocolParameters_in);
int WriterHistoryOdbcPlugin_freeSample(WriterHistoryOdbcHistory *hnd_in, WriterHistoryOdbcSample *sample_in);
int WriterHistoryOdbcPlugin_allocateInstance(WriterHistoryOdbcInstance **instance_out, WriterHistoryOdbcHistory *hnd_in);
int WriterHistoryOdbcPlugin_freeInstance(WriterHistoryOdbcHistory *hnd_in, WriterHistoryOdbcInstance *instance_in);

// Makes a sample record, new (from the arguments) or loaded (from the fetched sample row), runs the
// listener's initialize_sample on it (not for dispose samples) and caches it unless notCached_in.
// A loaded sample gives none of userData_in, instanceKeyHash_in, sn_in, now_in, timestamp_in.
// statusExtension_in is the write's 32-bit status-info flags (or null: 0), handed on to the listener;
// writeParams_in holds the related reader, source and related source GUIDs (or null: all zero).
ZOVA_WriterHistory_ReturnCode WriterHistoryOdbcPlugin_sampleCacheAdd(
    WriterHistoryOdbcSample **sample_out, WriterHistoryOdbcHistory *hnd_in, int newSample_in,
    void *serializationOption_in, const void *userData_in, const MIGRtpsKeyHash *instanceKeyHash_in,
    ZOVA_WriterHistory_SampleKind kind_in, const REDASequenceNumber *sn_in, const QEXNtpTime *timestamp_in,
    const QEXNtpTime *now_in, const MIGRtpsGuid *extraGuid_in,
    const ZOVA_WriterHistory_OriginalWriterInfo *virtualWriterInfo_in,
    const ZOVA_WriterHistory_OriginalWriterInfo *relatedOriginalWriterInfo_in, int notCached_in, int32_t priority_in,
    void *statusExtension_in, const ZOVA_WriterHistory_WriteParams *writeParams_in);

// Makes an instance record, new (with the given key hash) or loaded from the fetched instance row
// (its stored sample count read first when countSamples_in), runs initialize_instance and caches it.
ZOVA_WriterHistory_ReturnCode WriterHistoryOdbcPlugin_instanceCacheAdd(WriterHistoryOdbcInstance **instance_out,
                                                                      WriterHistoryOdbcHistory *hnd_in,
                                                                      int newInstance_in, const void *instanceData_in,
                                                                      const MIGRtpsKeyHash *instanceKeyHash_in,
                                                                      int countSamples_in);

// The instance of a key hash (host order): from the cache, else from the database (cached then).
// OK (found; instance_out may be null to ask only whether it exists), INSTANCE_NOT_FOUND, FAILURE.
ZOVA_WriterHistory_ReturnCode WriterHistoryOdbcPlugin_instancePresent(WriterHistoryOdbcInstance **instance_out,
                                                                     WriterHistoryOdbcHistory *hnd_in,
                                                                     const MIGRtpsKeyHash *instanceKeyHash_in);

// Checks a fetched indicator against the capacity of its buffer: 1 for SQL_NULL_DATA or a length
// from 0 to capacity; 0 (logged with the column name) for SQL_NO_TOTAL, anything below -1 and
// anything above the capacity.
int WriterHistoryOdbc_checkFetchedLength(SQLLEN indicator_in, int32_t capacity_in, const char *column_in);

// A fetched GUID column (network order) into host order: NULL gives *nullValue_in, a value must be
// exactly 16 bytes (anything else refused, logged with the column name). 1 when *guid_out is set.
int WriterHistoryOdbc_guidFromRow(MIGRtpsGuid *guid_out, const MIGRtpsGuid *stored_in, SQLLEN indicator_in,
                                  const MIGRtpsGuid *nullValue_in, const char *column_in);

// A stored key hash (network order) into host order; 0 when its length word is above 16.
int WriterHistoryOdbc_keyHashToHostOrder(MIGRtpsKeyHash *destination_out, const MIGRtpsKeyHash *stored_in);
