/*
 * Manages virtual readers: each holds a searchable list of refs to virtual writers and, when given
 * a database connection, stores their progress through ODBC in one table and instance time stamps
 * in a second. Creation builds the in-memory parts first, then sets up tables and prepared
 * statements, then restores stored rows; the reader joins the list's readers last. Values travel
 * through one staging area owned by the virtual writer list: a method fills it and executes a
 * statement already bound to it, or fetches and reads the result out of it. All virtual readers of
 * a list share that area, so one database operation must finish before the next begins. Teardown
 * runs through the same delete and finalize functions that clean up after a failed creation.
 */
#include "presentation/store/virtual_reader.h"

#include <sqlext.h>

#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "containers/skiplist_default_allocator.h"
#include "platform/heap.h"
#include "presentation/collator/collator_common.h"
#include "presentation/store/odbc_database_connection.h"
#include "presentation/store/virtual_writer.h"
#include "presentation/values/value_types.h"

namespace {

using VR = PRESReaderQueueVirtualReader;
using VW = PRESReaderQueueVirtualWriter;
using List = PRESReaderQueueVirtualWriterList;
using Ref = PRESReaderQueueVirtualWriterRef;

// The stored interval records hold their words least significant byte first, which is this
// host's order: the list's buffer form is written and read as it stands.
static_assert(std::endian::native == std::endian::little, "the stored interval form is little-endian");

// Capacity of a statement text including its terminator, so the longest text that passes
// formatStatement has 1023 characters.
constexpr int kStatementSize = 1024;
// Octets of the GUID and key hash columns. Shorter key hashes are padded with zeros to this
// length, so their bound length never varies.
constexpr SQLLEN kKeyLength = 16;
// Under protocol acknowledgment a row holds at most one interval, so one buffer entry is enough.
constexpr int32_t kProtocolIntervalSize = REDA_SEQUENCE_NUMBER_INTERVAL_BUFFER_ENTRY_SIZE;

// Indexes into the reader's statements array. initializeOdbc clears the instance statements with a
// loop from UPDATE_INSTANCE to SELECT_LATEST, so those four must stay consecutive and in this
// order.
enum Statement : int {
  DIRECT = PRES_READER_QUEUE_VIRTUAL_READER_STATEMENT_DIRECT,
  UPDATE_VW = PRES_READER_QUEUE_VIRTUAL_READER_STATEMENT_UPDATE_VIRTUAL_WRITER,
  INSERT_VW = PRES_READER_QUEUE_VIRTUAL_READER_STATEMENT_INSERT_VIRTUAL_WRITER,
  SELECT_VW = PRES_READER_QUEUE_VIRTUAL_READER_STATEMENT_SELECT_VIRTUAL_WRITER,
  UPDATE_INSTANCE = PRES_READER_QUEUE_VIRTUAL_READER_STATEMENT_UPDATE_INSTANCE,
  INSERT_INSTANCE = PRES_READER_QUEUE_VIRTUAL_READER_STATEMENT_INSERT_INSTANCE,
  SELECT_INSTANCE = PRES_READER_QUEUE_VIRTUAL_READER_STATEMENT_SELECT_INSTANCE,
  SELECT_LATEST = PRES_READER_QUEUE_VIRTUAL_READER_STATEMENT_SELECT_LATEST_INSTANCE_TIME,
};

// This mode decides how progress is stored: here a single interval is built from one number,
// otherwise the writer's persistList is serialized with its gaps.
bool usesProtocolAcknowledgment(const VR *me) {
  return me->virtualWriterList->_property.acknowledgmentKind == PRES_PROTOCOL_ACKNOWLEDGMENT_MODE;
}

// The driver is reached through the connection, so this must not be called once finalizeOdbc has
// cleared _odbcDatabaseCx.
const DLDRIVEROdbc &driverOf(const VR *me) { return me->_odbcDatabaseCx->driver; }

// Callers pass SQL_NULL_HSTMT when no usable statement handle exists, as after a failed
// allocation.
void logOdbcError(const VR *me, SQLHSTMT statement, const char *method) {
  const PRESOdbcDatabaseConnection *cx = me->_odbcDatabaseCx;
  PRESOdbcDatabaseConnection_logError(cx, cx->environmentHandle, cx->connectionHandle, statement, method);
}

// Formats a statement text into sql; false (logged) when it does not fit.
__attribute__((format(printf, 3, 4))) bool formatStatement(char (&sql)[kStatementSize], const char *method,
                                                           const char *format, ...) {
  // sql is a reference to an array, so sizeof gives the full 1024 bytes and not the size of a
  // pointer.
  va_list arguments;
  va_start(arguments, format);
  const int n = std::vsnprintf(sql, sizeof sql, format, arguments);
  va_end(arguments);
  // vsnprintf returns the length the whole text would need without its terminator. A result of
  // 1024 therefore already means that the last character was cut off.
  if (n < 0 || n >= kStatementSize) {
    PRES_COLLATOR_ERROR(method, &QEX_LOG_ANY_s, "SQL statement too long");
    return false;
  }
  return true;
}

// Runs a statement text directly on the direct statement; its result is the driver's.
SQLRETURN executeDirect(VR *me, const char *sql) {
  // ODBC declares the text parameter as non-const, hence the cast.
  SQLRETURN rc =
      driverOf(me).SQLExecDirect(me->statements[DIRECT], reinterpret_cast<SQLCHAR *>(const_cast<char *>(sql)), SQL_NTS);
  // Closing keeps the handle allocated, so the next direct statement can run on it. The result was
  // saved first because this call has a result of its own.
  driverOf(me).SQLFreeStmt(me->statements[DIRECT], SQL_CLOSE);
  return rc;
}

// A prepared select has to be closed after use: executing it again while its cursor is open is an
// invalid cursor state in ODBC. The preparation and the bindings survive.
void closeCursor(VR *me, Statement s) { driverOf(me).SQLFreeStmt(me->statements[s], SQL_CLOSE); }

// A binary value at buffer of at most size octets, its length in the indicator.
struct Binary {
  // ODBC keeps the addresses of the buffer and the indicator and reads both when the statement
  // executes. Both must outlive the binding, and values staged after binding are the ones sent.
  void *buffer;
  // Serves as the declared column size and as the buffer's capacity; the length actually sent
  // comes from the indicator.
  SQLLEN size;
  SQLLEN *indicator;
  SQLSMALLINT sqlType;
};

bool bindBinary(VR *me, SQLHSTMT s, SQLUSMALLINT number, const Binary &b) {
  return driverOf(me).SQLBindParameter(s, number, SQL_PARAM_INPUT, SQL_C_BINARY, b.sqlType,
                                       static_cast<SQLULEN>(b.size), 0, b.buffer, b.size, b.indicator) == SQL_SUCCESS;
}
// The null indicator means the parameter is never sent as NULL. As with binary values, the number
// is read at execution, so value must point to storage that lasts.
bool bindBigint(VR *me, SQLHSTMT s, SQLUSMALLINT number, SQLBIGINT *value) {
  return driverOf(me).SQLBindParameter(s, number, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, value, 0,
                                       nullptr) == SQL_SUCCESS;
}

// Prepares the statement s with text sql and binds its parameters through bind(statement); false
// (the driver's message logged) on failure.
template <typename Bind>
bool prepare(VR *me, Statement s, const char *sql, Bind bind, const char *method) {
  const DLDRIVEROdbc &d = driverOf(me);
  if (d.SQLAllocStmt(me->_odbcDatabaseCx->connectionHandle, &me->statements[s]) != SQL_SUCCESS) {
    // Leaves a value that finalizeOdbc recognizes as nothing to drop.
    me->statements[s] = SQL_NULL_HSTMT;
    logOdbcError(me, SQL_NULL_HSTMT, method);
    return false;
  }
  // If preparing or binding fails, the allocated handle stays in the statements array. The caller
  // then runs finalizeOdbc, which drops it, so it must not be freed here as well.
  if (d.SQLPrepare(me->statements[s], reinterpret_cast<SQLCHAR *>(const_cast<char *>(sql)), SQL_NTS) != SQL_SUCCESS ||
      !bind(me->statements[s])) {
    logOdbcError(me, me->statements[s], method);
    return false;
  }
  return true;
}

// The interval column's parameter, and its place in the update and insert statements.
constexpr SQLUSMALLINT kUpdateIntervalParameter = 2;
// The two positions differ because the update names the interval column second, while the insert
// follows the table's column order, where it is fourth. persistVirtualWriter needs them to bind
// that parameter again.
constexpr SQLUSMALLINT kInsertIntervalParameter = 4;
// Reads the reader's current buffer and size, so it gives a usable description only after
// initializeOdbc has chosen the buffer.
Binary intervalParameter(VR *me) {
  return Binary{me->intervalBuffer.pointer, me->property.maxIntervalBufferSize, &me->intervalIndicator, SQL_VARBINARY};
}

SQLBIGINT snToBigint(const REDASequenceNumber &sn) { return REDASequenceNumber_toInt64(sn); }
REDASequenceNumber bigintToSn(SQLBIGINT value) { return REDASequenceNumber_fromInt64(value); }

// Raises the virtual writer's stored and last committed numbers to a stored one.
void raiseToStored(VW *vw, const REDASequenceNumber &stored) {
  // A lower or equal stored number changes nothing, so restoring cannot move a writer backwards.
  // With 25 in memory, a stored 40 sets both numbers to 40, while a stored 10 leaves both as they
  // are.
  if (REDASequenceNumber_compare(stored, vw->storedVirtualSn) > 0) {
    vw->storedVirtualSn = stored;
    vw->lastCommittedVirtualSn = stored;
  }
}

// Fills the key parameters shared by the update, insert and select of the virtual writer table. It
// must run before any of them executes, since the staging area may still hold another writer's
// key.
void stageVirtualWriter(List *list, const VW *vw) {
  PRESOctetGuid network;
  PRESOctetGuid_fromRtpsGuid(&network, &vw->virtualGuid);
  std::memcpy(list->odbc.virtualGuid, network.value, sizeof list->odbc.virtualGuid);
  // Clears what a longer key hash may have left behind. A 4-octet hash is then stored as its 4
  // octets followed by 12 zeros, and the same padding on lookup finds the row again.
  std::memset(list->odbc.virtualWriterKeyHash, 0, sizeof list->odbc.virtualWriterKeyHash);
  const uint32_t length = vw->instanceKeyHash.length > 16 ? 16 : vw->instanceKeyHash.length;
  std::memcpy(list->odbc.virtualWriterKeyHash, vw->instanceKeyHash.value, length);
  list->odbc.virtualWriterKeyHashLength = length;
  list->odbc.virtualGuidIndicator = kKeyLength;
  list->odbc.keyHashIndicator = kKeyLength;
}

// Counterpart of stageVirtualWriter for the instance table. An empty key hash gives 16 zero
// octets.
void stageInstance(List *list, const MIGRtpsKeyHash *keyHash) {
  std::memset(list->odbc.instanceKeyHash, 0, sizeof list->odbc.instanceKeyHash);
  const uint32_t length = keyHash->length > 16 ? 16 : keyHash->length;
  std::memcpy(list->odbc.instanceKeyHash, keyHash->value, length);
  list->odbc.instanceKeyHashLength = length;
  list->odbc.keyHashIndicator = kKeyLength;
}

// The words of one stored interval from first to last, in the stored byte order.
void writeInterval(unsigned char *to, const REDASequenceNumber &first, const REDASequenceNumber &last) {
  // The high word comes before the low word within each number. An interval from 1 to 7 becomes
  // the words 0, 1, 0, 7, which take 16 bytes.
  const uint32_t words[4] = {static_cast<uint32_t>(first.high), first.low, static_cast<uint32_t>(last.high), last.low};
  std::memcpy(to, words, sizeof words);
}

// What one fetched row of the restore query holds, checked; false for a row to skip (logged).
bool rowIsUsable(VR *me, bool withIntervals, const char *method) {
  const PRESReaderQueueVirtualWriterListOdbcStaging &odbc = me->virtualWriterList->odbc;
  // This also rejects a NULL GUID, whose indicator is SQL_NULL_DATA and not a length.
  if (odbc.virtualGuidIndicator != kKeyLength) {
    PRES_COLLATOR_WARNING(method, &QEX_LOG_SKIPPED_s, "stored virtual writer whose virtual_guid is not 16 octets");
    return false;
  }
  // NULL is accepted and later read as an empty list. Otherwise the length must be known, fit the
  // buffer and be a whole number of entries, because the list is rebuilt directly from these
  // bytes. Under protocol acknowledgment the interval column is not fetched, so its indicator is
  // not looked at.
  if (withIntervals && me->intervalIndicator != SQL_NULL_DATA &&
      (me->intervalIndicator < 0 || me->intervalIndicator > me->property.maxIntervalBufferSize ||
       me->intervalIndicator % REDA_SEQUENCE_NUMBER_INTERVAL_BUFFER_ENTRY_SIZE != 0)) {
    PRES_COLLATOR_WARNING(method, &QEX_LOG_SKIPPED_s,
                          "stored virtual writer whose sequence_number_intervals is not a list of intervals");
    return false;
  }
  return true;
}

}  // namespace

// Looks up by GUID in the skiplist ordered by PRESReaderQueueVirtualWriterList_compareGuid. An
// uninitialized list, as in a reader still under construction, counts as not found.
Ref *PRESReaderQueueVirtualReader_findRef(VR *me, const MIGRtpsGuid *guid) {
  if (me == nullptr || guid == nullptr || !REDASkiplist_isInitialized(&me->refList)) {
    return nullptr;
  }
  REDASkiplistNode *node = nullptr;
  int found = 0;
  REDASkiplist_findNode(&me->refList, &node, &found, guid);
  return found ? static_cast<Ref *>(node->userData) : nullptr;
}

// The connection pointer doubles as the flag: it is set just before initializeOdbc runs and
// cleared by finalizeOdbc.
int PRESReaderQueueVirtualReader_usesOdbc(const VR *me) { return me != nullptr && me->_odbcDatabaseCx != nullptr; }

// Returns a complete reader or nullptr. A null connection gives a reader that lives in memory
// only; otherwise both the database setup and the restore have to succeed.
VR *PRESReaderQueueVirtualWriterList_assertVirtualReader(List *me, const MIGRtpsGuid *guid,
                                                         const PRESReaderQueueVirtualReaderProperty *property,
                                                         PRESOdbcDatabaseConnection *connection) {
  constexpr const char *METHOD = "PRESReaderQueueVirtualWriterList_assertVirtualReader";
  PRES_COLLATOR_PRECONDITION(METHOD, me == nullptr || guid == nullptr, "me == ((void *)0) || guid == ((void *)0)",
                             return nullptr);
  PRES_COLLATOR_PRECONDITION(METHOD, property == nullptr, "property == ((void *)0)", return nullptr);
  VR *vr = static_cast<VR *>(REDAFastBufferPool_getBuffer(me->virtualReaderPool));
  if (vr == nullptr) {
    PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_GET_FAILURE_s, "virtual reader");
    return nullptr;
  }
  // The pool buffer may hold old contents. The zeroed fields let a half-built reader go to
  // deleteVirtualReader, which tests the connection pointer to learn whether there is database
  // state to release.
  std::memset(static_cast<void *>(vr), 0, sizeof *vr);
  REDAInlineListNode_init(&vr->node);
  vr->virtualWriterList = me;
  vr->property = *property;
  vr->readerGuid = *guid;
  const REDAFastBufferPoolGrowthProperty &growth = me->_property.virtualWriterAllocation;
  // The number of skiplist levels is sized for the maximal count of virtual writers, and the
  // initial count is raised to at least 1, so a configured 0 becomes 1.
  if (!REDASkiplist_newDefaultAllocator(&vr->refDescription,
                                        static_cast<int8_t>(REDASkiplist_getOptimumMaximumLevel(growth.maximal)),
                                        growth.initial < 1 ? 1 : growth.initial)) {
    PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "virtual writer ref list");
    PRESReaderQueueVirtualWriterList_deleteVirtualReader(me, vr);
    return nullptr;
  }
  // Refs grow by the same limits as the virtual writers they point to.
  const REDAFastBufferPoolProperty refPoolProperty = {growth, 0, 1, 0};
  vr->refPool =
      REDAFastBufferPool_new(static_cast<int32_t>(sizeof(Ref)), static_cast<int32_t>(alignof(Ref)), &refPoolProperty);
  if (vr->refPool == nullptr) {
    PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "virtualWriter pool");
    PRESReaderQueueVirtualWriterList_deleteVirtualReader(me, vr);
    return nullptr;
  }
  if (!REDASkiplist_init(&vr->refList, &vr->refDescription, PRESReaderQueueVirtualWriterList_compareGuid, nullptr, 0,
                         0)) {
    PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_INIT_FAILURE_s, "virtual writer list");
    PRESReaderQueueVirtualWriterList_deleteVirtualReader(me, vr);
    return nullptr;
  }
  if (connection != nullptr) {
    // Must be set before initializeOdbc, which requires it and reaches the driver through it. If
    // that call fails it may have cleared the pointer already, and then the delete below skips the
    // database teardown.
    vr->_odbcDatabaseCx = connection;
    if (!PRESReaderQueueVirtualReader_initializeOdbc(vr)) {
      PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_INIT_FAILURE_s, "odbc infrastucture");
      PRESReaderQueueVirtualWriterList_deleteVirtualReader(me, vr);
      return nullptr;
    }
    // Has to follow initializeOdbc directly for the same reader, because it takes the table name
    // from the shared staging area, where setting up another reader would replace it.
    if (!PRESReaderQueueVirtualReader_restore(vr)) {
      PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "restore virtual writer list");
      PRESReaderQueueVirtualWriterList_deleteVirtualReader(me, vr);
      return nullptr;
    }
  }
  // Joining last means a reader whose creation failed was never in the list, which is why deletion
  // checks for membership first.
  REDAInlineList_addNodeToBackEA(&me->virtualReaderList, &vr->node);
  return vr;
}

void PRESReaderQueueVirtualWriterList_deleteVirtualReader(List *me, VR *virtualReader) {
  PRES_COLLATOR_PRECONDITION("PRESReaderQueueVirtualWriterList_deleteVirtualReader",
                             me == nullptr || virtualReader == nullptr,
                             "me == ((void *)0) || virtualReader == ((void *)0)", return );
  VR *vr = virtualReader;
  // Database state goes first, while the reader still has its connection and its list;
  // finalizeOdbc uses both.
  if (vr->_odbcDatabaseCx != nullptr) {
    PRESReaderQueueVirtualReader_finalizeOdbc(vr);
  }
  // Refs must go back before their pool is deleted, and the skiplist must be emptied before the
  // description holding its allocator is deleted.
  PRESCollator_returnAllRecords(&vr->refList, vr->refPool);
  REDAFastBufferPool_delete(vr->refPool);
  vr->refPool = nullptr;
  REDASkiplist_deleteDefaultAllocator(&vr->refDescription);
  if (REDAInlineList_isNodeInList(&me->virtualReaderList, &vr->node)) {
    REDAInlineList_removeNodeEA(&me->virtualReaderList, &vr->node);
  }
  REDAFastBufferPool_returnBuffer(me->virtualReaderPool, vr);
}

int PRESReaderQueueVirtualReader_initializeOdbc(VR *me) {
  constexpr const char *METHOD = "PRESReaderQueueVirtualReader_initializeOdbc";
  PRES_COLLATOR_PRECONDITION(METHOD, me == nullptr || me->_odbcDatabaseCx == nullptr,
                             "me == ((void *)0) || me->_odbcDatabaseCx == ((void *)0)", return 0);
  List *list = me->virtualWriterList;
  PRESReaderQueueVirtualWriterListOdbcStaging &odbc = list->odbc;
  // These stay null when instance state is not kept. persistInstanceEntry and restoreInstanceEntry
  // test for that to refuse the call.
  for (int s = UPDATE_INSTANCE; s <= SELECT_LATEST; ++s) {
    me->statements[s] = SQL_NULL_HSTMT;
  }
  if (usesProtocolAcknowledgment(me)) {
    // Borrows the list's staging interval instead of allocating. finalizeOdbc recognizes this
    // address and does not free it. The configured maximum is overwritten, so the column size and
    // later length checks use one entry.
    me->intervalBuffer.pointer = reinterpret_cast<char *>(odbc.interval);
    me->intervalBuffer.length = kProtocolIntervalSize;
    me->property.maxIntervalBufferSize = kProtocolIntervalSize;
  } else {
    PRES_COLLATOR_PRECONDITION(METHOD, me->property.maxIntervalBufferSize <= 0,
                               "me->property.maxIntervalBufferSize <= 0", return 0);
    // This buffer belongs to the reader and is both the parameter sent when persisting and the
    // column target when restoring. Its size is also the limit for a serialized interval list.
    if (QEXOsapiHeap_allocateArray(&me->intervalBuffer.pointer, static_cast<size_t>(me->property.maxIntervalBufferSize),
                                   "char") == nullptr) {
      PRES_COLLATOR_ERROR(METHOD, &QEXOsapiHeap_LOG_NO_SPACE_ARRAY_dd, me->property.maxIntervalBufferSize, 1);
      return 0;
    }
    me->intervalBuffer.length = me->property.maxIntervalBufferSize;
  }
  char guidText[MIG_RTPS_GUID_STRING_LENGTH + 1];
  MIGRtpsGuid_toString(&me->readerGuid, guidText);
  guidText[MIG_RTPS_GUID_STRING_LENGTH] = '\0';
  // Names are derived from the reader's GUID, so a reader with the same GUID finds its earlier
  // tables again. They lie in the shared staging area and hold for the reader set up last;
  // prepared statements have the name in their text and do not depend on it afterwards.
  std::snprintf(odbc.virtualWriterTableName, sizeof odbc.virtualWriterTableName, "RS%s", guidText);
  std::snprintf(odbc.instanceTableName, sizeof odbc.instanceTableName, "RI%s", guidText);
  const char *rs = odbc.virtualWriterTableName;
  const char *ri = odbc.instanceTableName;

  const DLDRIVEROdbc &d = driverOf(me);
  if (d.SQLAllocStmt(me->_odbcDatabaseCx->connectionHandle, &me->statements[DIRECT]) != SQL_SUCCESS) {
    me->statements[DIRECT] = SQL_NULL_HSTMT;
    logOdbcError(me, SQL_NULL_HSTMT, METHOD);
    PRESReaderQueueVirtualReader_finalizeOdbc(me);
    return 0;
  }
  // Releases whatever statements exist so far and supplies the return value. Since this also
  // clears _odbcDatabaseCx, nothing may use the driver after it.
  auto fail = [me]() {
    PRESReaderQueueVirtualReader_finalizeOdbc(me);
    return 0;
  };
  char sql[kStatementSize];
  // The old state goes, unless it is to be kept; the results are of no matter (a table may be
  // missing).
  if (!me->property.restore) {
    if (!formatStatement(sql, METHOD, "DROP TABLE %s", rs)) return fail();
    executeDirect(me, sql);
  }
  // Instance state survives only if it is both restored and kept. With restore set and
  // keepInstanceState clear, the RS table stays while the RI table is dropped.
  if (!me->property.restore || !me->property.keepInstanceState) {
    if (!formatStatement(sql, METHOD, "DROP INDEX I1%s", ri)) return fail();
    executeDirect(me, sql);
    if (!formatStatement(sql, METHOD, "DROP TABLE %s", ri)) return fail();
    executeDirect(me, sql);
  }
  // The tables, where they are missing (an existing table stays).
  const int32_t dialect = me->_odbcDatabaseCx->dialect;
  // Becomes the declared width of the interval column in the dialects that have VARBINARY.
  const unsigned maxIntervals = static_cast<unsigned>(me->property.maxIntervalBufferSize);
  bool formatted = false;
  // TimesTen gets its own branch for the TT_BIGINT column type; the table layout is the same in
  // all three dialects.
  if (dialect == PRES_ODBC_DIALECT_TIMESTEN) {
    formatted = formatStatement(sql, METHOD,
                                "CREATE TABLE %s (     virtual_guid BINARY(%d),    instance_key_hash BINARY(%d),    "
                                "last_sequence_number TT_BIGINT,    sequence_number_intervals VARBINARY(%u),    "
                                "PRIMARY KEY(virtual_guid, instance_key_hash))",
                                rs, 16, 16, maxIntervals);
  } else if (dialect == PRES_ODBC_DIALECT_POSTGRESQL) {
    // PostgreSQL has no VARBINARY: every binary column is BYTEA.
    formatted = formatStatement(sql, METHOD,
                                "CREATE TABLE %s (     virtual_guid BYTEA,    instance_key_hash BYTEA,    "
                                "last_sequence_number BIGINT,    sequence_number_intervals BYTEA,    "
                                "PRIMARY KEY(virtual_guid, instance_key_hash))",
                                rs);
  } else {
    formatted = formatStatement(sql, METHOD,
                                "CREATE TABLE %s (     virtual_guid BINARY(%d),    instance_key_hash BINARY(%d),    "
                                "last_sequence_number BIGINT,    sequence_number_intervals VARBINARY(%u),    "
                                "PRIMARY KEY(virtual_guid, instance_key_hash))",
                                rs, 16, 16, maxIntervals);
  }
  if (!formatted) return fail();
  // The result is ignored because creating a table that already exists fails, and that is the
  // normal case when restoring.
  executeDirect(me, sql);
  if (me->property.keepInstanceState) {
    if (dialect == PRES_ODBC_DIALECT_TIMESTEN) {
      formatted = formatStatement(sql, METHOD,
                                  "CREATE TABLE %s (     instance_key_hash BINARY(%d),    last_source_timestamp "
                                  "TT_BIGINT,    PRIMARY KEY(instance_key_hash))",
                                  ri, 16);
    } else if (dialect == PRES_ODBC_DIALECT_POSTGRESQL) {
      formatted = formatStatement(sql, METHOD,
                                  "CREATE TABLE %s (     instance_key_hash BYTEA,    last_source_timestamp BIGINT,    "
                                  "PRIMARY KEY(instance_key_hash))",
                                  ri);
    } else {
      formatted = formatStatement(sql, METHOD,
                                  "CREATE TABLE %s (     instance_key_hash BINARY(%d),    last_source_timestamp "
                                  "BIGINT,    PRIMARY KEY(instance_key_hash))",
                                  ri, 16);
    }
    if (!formatted) return fail();
    executeDirect(me, sql);
    // Indexes the column whose maximum SELECT_LATEST asks for.
    if (!formatStatement(sql, METHOD, "CREATE INDEX I1%s ON %s (last_source_timestamp) ", ri, ri)) return fail();
    executeDirect(me, sql);
  }

  const Binary guid = {odbc.virtualGuid, kKeyLength, &odbc.virtualGuidIndicator, SQL_BINARY};
  // Both key hash descriptions use one indicator. That works because either hash is padded to 16
  // octets before it is sent.
  const Binary vwKey = {odbc.virtualWriterKeyHash, kKeyLength, &odbc.keyHashIndicator, SQL_BINARY};
  const Binary instanceKey = {odbc.instanceKeyHash, kKeyLength, &odbc.keyHashIndicator, SQL_BINARY};
  const Binary intervals = intervalParameter(me);
  if (!formatStatement(sql, METHOD,
                       "UPDATE %s SET last_sequence_number=?, sequence_number_intervals=? WHERE virtual_guid=? and "
                       "instance_key_hash=?",
                       rs) ||
      !prepare(
          me, UPDATE_VW, sql,
          [&](SQLHSTMT s) {
            // Parameter numbers follow the question marks from left to right: number, intervals,
            // GUID, key hash. Changing the text means changing these together with
            // kUpdateIntervalParameter.
            return bindBigint(me, s, 1, &odbc.lastSn) && bindBinary(me, s, kUpdateIntervalParameter, intervals) &&
                   bindBinary(me, s, 3, guid) && bindBinary(me, s, 4, vwKey);
          },
          METHOD)) {
    return fail();
  }
  // No columns are named, so the values must come in the order of the CREATE TABLE text above.
  if (!formatStatement(sql, METHOD, "INSERT INTO %s VALUES (?,?,?,?)", rs) ||
      !prepare(
          me, INSERT_VW, sql,
          [&](SQLHSTMT s) {
            return bindBinary(me, s, 1, guid) && bindBinary(me, s, 2, vwKey) && bindBigint(me, s, 3, &odbc.lastSn) &&
                   bindBinary(me, s, kInsertIntervalParameter, intervals);
          },
          METHOD)) {
    return fail();
  }
  if (!formatStatement(sql, METHOD, "SELECT last_sequence_number FROM %s WHERE virtual_guid=? and instance_key_hash=?",
                       rs) ||
      !prepare(
          me, SELECT_VW, sql,
          [&](SQLHSTMT s) {
            // The fetched number lands in the same variable that the update and insert send, so it
            // must be read before another operation stages a new one. The intervals are not
            // selected: this lookup brings back the number alone.
            return d.SQLBindCol(s, 1, SQL_C_SBIGINT, &odbc.lastSn, 0, &odbc.lastSnIndicator) == SQL_SUCCESS &&
                   bindBinary(me, s, 1, guid) && bindBinary(me, s, 2, vwKey);
          },
          METHOD)) {
    return fail();
  }
  if (me->property.keepInstanceState) {
    if (!formatStatement(sql, METHOD, "UPDATE %s SET last_source_timestamp=? WHERE instance_key_hash=?", ri) ||
        !prepare(
            me, UPDATE_INSTANCE, sql,
            [&](SQLHSTMT s) {
              return bindBigint(me, s, 1, &odbc.lastSourceTimestamp) && bindBinary(me, s, 2, instanceKey);
            },
            METHOD)) {
      return fail();
    }
    if (!formatStatement(sql, METHOD, "INSERT INTO %s VALUES (?,?)", ri) ||
        !prepare(
            me, INSERT_INSTANCE, sql,
            [&](SQLHSTMT s) {
              return bindBinary(me, s, 1, instanceKey) && bindBigint(me, s, 2, &odbc.lastSourceTimestamp);
            },
            METHOD)) {
      return fail();
    }
    if (!formatStatement(sql, METHOD, "SELECT last_source_timestamp FROM %s WHERE instance_key_hash=?", ri) ||
        !prepare(
            me, SELECT_INSTANCE, sql,
            [&](SQLHSTMT s) {
              return d.SQLBindCol(s, 1, SQL_C_SBIGINT, &odbc.lastSourceTimestamp, 0,
                                  &odbc.lastSourceTimestampIndicator) == SQL_SUCCESS &&
                     bindBinary(me, s, 1, instanceKey);
            },
            METHOD)) {
      return fail();
    }
    // Takes no parameters. Over an empty table MAX still yields one row, holding NULL, so
    // restoreInstanceEntry checks the indicator as well as the end of data.
    if (!formatStatement(sql, METHOD, "SELECT MAX(last_source_timestamp) FROM %s", ri) ||
        !prepare(
            me, SELECT_LATEST, sql,
            [&](SQLHSTMT s) {
              return d.SQLBindCol(s, 1, SQL_C_SBIGINT, &odbc.lastSourceTimestamp, 0,
                                  &odbc.lastSourceTimestampIndicator) == SQL_SUCCESS;
            },
            METHOD)) {
      return fail();
    }
  }
  odbc.virtualGuidIndicator = kKeyLength;
  odbc.keyHashIndicator = kKeyLength;
  return 1;
}

// Reads the whole table and asserts a virtual writer for each usable row. A malformed row is
// skipped, but any other failure ends the loop and returns 0, upon which assertVirtualReader
// deletes the reader.
int PRESReaderQueueVirtualReader_restore(VR *me) {
  constexpr const char *METHOD = "PRESReaderQueueVirtualReader_restore";
  PRES_COLLATOR_PRECONDITION(METHOD, me == nullptr || me->_odbcDatabaseCx == nullptr,
                             "me == ((void *)0) || me->_odbcDatabaseCx == ((void *)0)", return 0);
  List *list = me->virtualWriterList;
  PRESReaderQueueVirtualWriterListOdbcStaging &odbc = list->odbc;
  const DLDRIVEROdbc &d = driverOf(me);
  SQLHSTMT s = me->statements[DIRECT];
  const bool withIntervals = !usesProtocolAcknowledgment(me);
  char sql[kStatementSize];
  // The primary key includes the key hash, so one GUID may have several rows. Under protocol
  // acknowledgment they collapse to the smallest number: rows with 12 and 9 restore 9. Otherwise
  // each row is read with its own intervals.
  const bool formatted =
      withIntervals
          ? formatStatement(sql, METHOD, "SELECT virtual_guid, last_sequence_number, sequence_number_intervals FROM %s",
                            odbc.virtualWriterTableName)
          : formatStatement(sql, METHOD, "SELECT virtual_guid, MIN(last_sequence_number) FROM %s GROUP BY virtual_guid",
                            odbc.virtualWriterTableName);
  if (!formatted) {
    return 0;
  }
  // Columns go to the staging area and the interval buffer on the direct statement, whose earlier
  // uses had no result columns.
  if (d.SQLBindCol(s, 1, SQL_C_BINARY, odbc.virtualGuid, kKeyLength, &odbc.virtualGuidIndicator) != SQL_SUCCESS ||
      d.SQLBindCol(s, 2, SQL_C_SBIGINT, &odbc.lastSn, 0, &odbc.lastSnIndicator) != SQL_SUCCESS ||
      (withIntervals && d.SQLBindCol(s, 3, SQL_C_BINARY, me->intervalBuffer.pointer, me->property.maxIntervalBufferSize,
                                     &me->intervalIndicator) != SQL_SUCCESS) ||
      d.SQLExecDirect(s, reinterpret_cast<SQLCHAR *>(sql), SQL_NTS) != SQL_SUCCESS) {
    logOdbcError(me, s, METHOD);
    d.SQLFreeStmt(s, SQL_CLOSE);
    d.SQLFreeStmt(s, SQL_UNBIND);
    return 0;
  }
  int result = 1;
  for (;;) {
    const SQLRETURN rc = d.SQLFetch(s);
    // Tested before the indicators are examined, since at the end of the data no row has filled
    // them.
    if (rc == SQL_NO_DATA) {
      break;
    }
    // A truncated column comes with SQL_SUCCESS_WITH_INFO and its whole length in the indicator:
    // that row is checked and skipped below; any other information is a failure.
    const bool truncated = odbc.virtualGuidIndicator > kKeyLength ||
                           (withIntervals && me->intervalIndicator > me->property.maxIntervalBufferSize);
    if (rc != SQL_SUCCESS && !(rc == SQL_SUCCESS_WITH_INFO && truncated)) {
      logOdbcError(me, s, METHOD);
      result = 0;
      break;
    }
    if (!rowIsUsable(me, withIntervals, METHOD)) {
      continue;
    }
    PRESOctetGuid network;
    std::memcpy(network.value, odbc.virtualGuid, sizeof network.value);
    MIGRtpsGuid guid;
    // Reverses the conversion made by stageVirtualWriter, from the stored octets to the GUID form
    // used for lookups.
    PRESOctetGuid_toRtpsGuid(&network, &guid);
    int failReason = 0;
    VW *vw = PRESReaderQueueVirtualWriterList_assertVirtualWriter(list, me, &failReason, &guid, 0);
    if (vw == nullptr) {
      // The reason changes only the log level; running out of resources fails the restore like any
      // other cause.
      if (failReason == PRES_READER_QUEUE_VIRTUAL_WRITER_FAIL_REASON_OUT_OF_RESOURCES) {
        PRES_COLLATOR_WARNING(METHOD, &QEX_LOG_ASSERT_FAILURE_s, "virtual writer");
      } else {
        PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ASSERT_FAILURE_s, "virtual writer");
      }
      result = 0;
      break;
    }
    // A NULL number is taken as 0.
    raiseToStored(vw, bigintToSn(odbc.lastSnIndicator == SQL_NULL_DATA ? 0 : odbc.lastSn));
    if (withIntervals && vw->appAckIntervalListInitialized) {
      // A NULL column holds no intervals.
      const REDABuffer stored = {
          me->intervalIndicator == SQL_NULL_DATA ? 0 : static_cast<int32_t>(me->intervalIndicator),
          me->intervalBuffer.pointer};
      // persistList takes the stored intervals first, then they are merged into appAckList, so the
      // restored acknowledgments are present in both lists.
      if (!REDASequenceNumberIntervalList_fromBuffer(&vw->persistList, &stored)) {
        PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "create acknowledge intervals from buffer");
        result = 0;
        break;
      }
      if (!REDASequenceNumberIntervalList_merge(&vw->appAckList, nullptr, &vw->persistList)) {
        PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ADD_FAILURE_s, "merge sequence number interval lists");
        result = 0;
        break;
      }
      REDASequenceNumberListInterval *last = REDASequenceNumberIntervalList_getLastInterval(&vw->persistList);
      if (last != nullptr) {
        // Takes the end of the last interval, regardless of gaps before it: intervals 1 to 5 and 8
        // to 9 give 9.
        vw->highestRestoredAckedVirtualSn = last->lastSn;
      }
    }
  }
  d.SQLFreeStmt(s, SQL_CLOSE);
  // Removes the column bindings so that later use of the direct statement does not write into
  // these buffers.
  d.SQLFreeStmt(s, SQL_UNBIND);
  // The fetch wrote the last row's column length here, perhaps a truncated or NULL one. The
  // prepared statements read the same variable as their parameter length, so it goes back to 16.
  odbc.virtualGuidIndicator = kKeyLength;
  odbc.keyHashIndicator = kKeyLength;
  return result;
}

// Writes one writer's progress, as an update of its row or as a new row. The writer must have a
// ref in this reader, since the count of postponed updates is kept there. A postponed update
// returns 1 just like a written one.
int PRESReaderQueueVirtualReader_persistVirtualWriter(VR *me, VW *virtualWriter, int update) {
  constexpr const char *METHOD = "PRESReaderQueueVirtualReader_persistVirtualWriter";
  PRES_COLLATOR_PRECONDITION(METHOD, me == nullptr || virtualWriter == nullptr || me->_odbcDatabaseCx == nullptr,
                             "me == ((void *)0) || virtualWriter == ((void *)0) || me->_odbcDatabaseCx == ((void *)0)",
                             return 0);
  Ref *ref = PRESReaderQueueVirtualReader_findRef(me, &virtualWriter->virtualGuid);
  if (ref == nullptr) {
    PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_PRECONDITION);
    QEXLog_onPreconditionFailed();
    return 0;
  }
  if (update) {
    ++ref->checkpointCounter;
    // With a frequency of 3, the first and second updates return here and the third is written.
    // Inserts are not postponed.
    if (ref->checkpointCounter < me->property.checkpointFrequency) {
      return 1;
    }
  }
  // An insert also restarts the count, so the next checkpoint is measured from the last write
  // attempt.
  ref->checkpointCounter = 0;
  List *list = me->virtualWriterList;
  PRESReaderQueueVirtualWriterListOdbcStaging &odbc = list->odbc;
  stageVirtualWriter(list, virtualWriter);
  REDASequenceNumber lastSn = {0, 0};
  REDABuffer intervals = {0, me->intervalBuffer.pointer};
  if (usesProtocolAcknowledgment(me)) {
    // An unknown number is stored as 0, with an empty interval value.
    if (REDASequenceNumber_compare(virtualWriter->storedVirtualSn, PRES_READER_QUEUE_SEQUENCE_NUMBER_UNKNOWN) != 0) {
      lastSn = virtualWriter->storedVirtualSn;
    }
    if (REDASequenceNumber_toInt64(lastSn) != 0) {
      // Everything from 1 up to the stored number counts as one interval. It is written to
      // odbc.interval, which is also this reader's bound interval buffer. For 0 there is no such
      // interval and the length stays 0.
      writeInterval(odbc.interval, REDASequenceNumber{0, 1}, lastSn);
      intervals.length = kProtocolIntervalSize;
    }
  } else {
    // Serializes into the reader's own bound buffer; intervals.length then tells how many bytes to
    // send. A failure to serialize leaves the row as it was.
    if (!REDASequenceNumberIntervalList_toBuffer(&virtualWriter->persistList, &intervals,
                                                 me->property.maxIntervalBufferSize, 1, 0)) {
      PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "copy acknowledge intervals to buffer");
      return 0;
    }
    // The number column is derived from persistList here and not taken from storedVirtualSn, so it
    // agrees with the intervals written beside it.
    REDASequenceNumberIntervalList_findLowestContiguousNumber(&virtualWriter->persistList, &lastSn);
  }
  me->intervalIndicator = intervals.length;
  odbc.lastSn = snToBigint(lastSn);
  const Statement s = update ? UPDATE_VW : INSERT_VW;
  // The interval value's length changes from call to call; a driver may keep the length of a
  // binary parameter from its first execution (the SQLite driver does), so it is bound again.
  if (!bindBinary(me, me->statements[s], update ? kUpdateIntervalParameter : kInsertIntervalParameter,
                  intervalParameter(me)) ||
      driverOf(me).SQLExecute(me->statements[s]) != SQL_SUCCESS) {
    logOdbcError(me, me->statements[s], METHOD);
    return 0;
  }
  return 1;
}

// Looks up one writer by GUID and key hash. A missing row is no error: the result is 1 with
// *inDatabase left at 0, while a result of 0 means the query failed.
int PRESReaderQueueVirtualReader_restoreVirtualWriter(VR *me, VW *virtualWriter, int *inDatabase) {
  constexpr const char *METHOD = "PRESReaderQueueVirtualReader_restoreVirtualWriter";
  PRES_COLLATOR_PRECONDITION(
      METHOD, me == nullptr || virtualWriter == nullptr || me->_odbcDatabaseCx == nullptr || inDatabase == nullptr,
      "me == ((void *)0) || virtualWriter == ((void *)0) || me->_odbcDatabaseCx == ((void *)0) || inDatabase == "
      "((void *)0)",
      return 0);
  *inDatabase = 0;
  List *list = me->virtualWriterList;
  stageVirtualWriter(list, virtualWriter);
  const DLDRIVEROdbc &d = driverOf(me);
  SQLHSTMT s = me->statements[SELECT_VW];
  SQLRETURN rc = d.SQLExecute(s);
  // Fetches only after a clean execution, so rc carries the first outcome that is not a success
  // into the checks below.
  if (rc == SQL_SUCCESS) {
    rc = d.SQLFetch(s);
  }
  if (rc == SQL_NO_DATA) {
    closeCursor(me, SELECT_VW);
    return 1;
  }
  if (rc != SQL_SUCCESS) {
    logOdbcError(me, s, METHOD);
    closeCursor(me, SELECT_VW);
    return 0;
  }
  *inDatabase = 1;
  // The in-memory number may already be ahead of the row, and then it is kept.
  raiseToStored(virtualWriter, bigintToSn(list->odbc.lastSnIndicator == SQL_NULL_DATA ? 0 : list->odbc.lastSn));
  closeCursor(me, SELECT_VW);
  return 1;
}

// Stores an instance's last source time stamp under its key hash. Unlike virtual writers,
// instances have no checkpoint count, so each call that passes the checks executes a statement.
int PRESReaderQueueVirtualReader_persistInstanceEntry(VR *me, const PRESReaderQueueInstanceEntryState *entry,
                                                      int update) {
  constexpr const char *METHOD = "PRESReaderQueueVirtualReader_persistInstanceEntry";
  PRES_COLLATOR_PRECONDITION(METHOD, me == nullptr || entry == nullptr || me->_odbcDatabaseCx == nullptr,
                             "me == ((void *)0) || entry == ((void *)0) || me->_odbcDatabaseCx == ((void *)0)",
                             return 0);
  const Statement s = update ? UPDATE_INSTANCE : INSERT_INSTANCE;
  PRES_COLLATOR_PRECONDITION(METHOD, me->statements[s] == SQL_NULL_HSTMT, "the instance table is not kept", return 0);
  List *list = me->virtualWriterList;
  stageInstance(list, &entry->keyHash);
  // Seconds fill the upper 32 bits and the fraction the lower 32: 5 seconds with fraction
  // 2147483648 become 23622320128. The unsigned casts keep the halves from disturbing each other,
  // and the signed order of the results matches time order, which MAX in SELECT_LATEST relies on.
  list->odbc.lastSourceTimestamp =
      static_cast<SQLBIGINT>((static_cast<uint64_t>(static_cast<uint32_t>(entry->lastSourceTimestamp.sec)) << 32) |
                             entry->lastSourceTimestamp.frac);
  if (driverOf(me).SQLExecute(me->statements[s]) != SQL_SUCCESS) {
    logOdbcError(me, me->statements[s], METHOD);
    return 0;
  }
  return 1;
}

// Fills in the entry's time stamp if one is stored and otherwise leaves it unchanged. found is
// optional; without it the caller cannot tell a missing row from a restored one, since both return
// 1.
int PRESReaderQueueVirtualReader_restoreInstanceEntry(VR *me, PRESReaderQueueInstanceEntryState *entry, int *found) {
  constexpr const char *METHOD = "PRESReaderQueueVirtualReader_restoreInstanceEntry";
  PRES_COLLATOR_PRECONDITION(METHOD, me == nullptr || entry == nullptr || me->_odbcDatabaseCx == nullptr,
                             "me == ((void *)0) || entry == ((void *)0) || me->_odbcDatabaseCx == ((void *)0)",
                             return 0);
  if (found != nullptr) {
    *found = 0;
  }
  // The single instance of an unkeyed reader is restored from the newest time stamp of the table.
  const Statement select = entry->keyHash.length == 0 ? SELECT_LATEST : SELECT_INSTANCE;
  PRES_COLLATOR_PRECONDITION(METHOD, me->statements[select] == SQL_NULL_HSTMT, "the instance table is not kept",
                             return 0);
  List *list = me->virtualWriterList;
  // SELECT_LATEST has no parameters, so for it the staged key has no effect.
  stageInstance(list, &entry->keyHash);
  const DLDRIVEROdbc &d = driverOf(me);
  SQLHSTMT s = me->statements[select];
  SQLRETURN rc = d.SQLExecute(s);
  if (rc == SQL_SUCCESS) {
    rc = d.SQLFetch(s);
  }
  // The NULL test matters for SELECT_LATEST, where an empty table still returns a row; it is
  // treated like a missing one.
  if (rc == SQL_NO_DATA || (rc == SQL_SUCCESS && list->odbc.lastSourceTimestampIndicator == SQL_NULL_DATA)) {
    closeCursor(me, select);
    return 1;
  }
  if (rc != SQL_SUCCESS) {
    logOdbcError(me, s, METHOD);
    closeCursor(me, select);
    return 0;
  }
  if (found != nullptr) {
    *found = 1;
  }
  // Undoes the packing in persistInstanceEntry: 23622320128 gives back 5 seconds and fraction
  // 2147483648. Going through unsigned types makes the shift bring in zeros, and the final cast
  // restores a negative second count.
  const uint64_t stamp = static_cast<uint64_t>(list->odbc.lastSourceTimestamp);
  entry->lastSourceTimestamp.sec = static_cast<int32_t>(static_cast<uint32_t>(stamp >> 32));
  entry->lastSourceTimestamp.frac = static_cast<uint32_t>(stamp);
  closeCursor(me, select);
  return 1;
}

// Also serves as cleanup for a setup that stopped halfway, so it copes with statements that were
// never allocated. A second call returns at once because the connection pointer is already null.
void PRESReaderQueueVirtualReader_finalizeOdbc(VR *me) {
  constexpr const char *METHOD = "PRESReaderQueueVirtualReader_finalizeOdbc";
  PRES_COLLATOR_PRECONDITION(METHOD, me == nullptr, "me == ((void *)0)", return );
  if (me->_odbcDatabaseCx == nullptr) {
    return;
  }
  for (SQLHSTMT &statement : me->statements) {
    if (statement != SQL_NULL_HSTMT) {
      // SQL_DROP releases the handle itself, unlike the SQL_CLOSE used between executions. A
      // failure is logged without the handle and does not stop the remaining statements from being
      // dropped.
      if (driverOf(me).SQLFreeStmt(statement, SQL_DROP) != SQL_SUCCESS) {
        logOdbcError(me, SQL_NULL_HSTMT, METHOD);
      }
      statement = SQL_NULL_HSTMT;
    }
  }
  // Must come after the loop, which needs the connection to reach the driver. The connection
  // itself is not closed here; the reader just stops referring to it.
  me->_odbcDatabaseCx = nullptr;
  // Frees the buffer only if this reader allocated it; under protocol acknowledgment it points
  // into the list's staging area.
  if (me->intervalBuffer.pointer != nullptr &&
      me->intervalBuffer.pointer != reinterpret_cast<char *>(me->virtualWriterList->odbc.interval)) {
    QEXOsapiHeap_freeArray(me->intervalBuffer.pointer);
  }
  me->intervalBuffer.pointer = nullptr;
  me->intervalBuffer.length = 0;
}

// Starts a walk over the refs and returns nullptr if there are none. The position is kept in the
// reader, so two walks over the same reader cannot overlap: starting a second one resets the
// first.
VW *PRESReaderQueueVirtualReader_getFirstVirtualWriter(VR *me) {
  PRES_COLLATOR_PRECONDITION("PRESReaderQueueVirtualReader_getFirstVirtualWriter", me == nullptr, "me == ((void *)0)",
                             return nullptr);
  Ref *ref = static_cast<Ref *>(PRESCollator_firstRecord(&me->refList, &me->iterator));
  return ref == nullptr ? nullptr : ref->virtualWriter;
}

// Continues from the position left by getFirstVirtualWriter, which must have been called before.
// nullptr marks the end.
VW *PRESReaderQueueVirtualReader_getNextVirtualWriter(VR *me) {
  PRES_COLLATOR_PRECONDITION("PRESReaderQueueVirtualReader_getNextVirtualWriter", me == nullptr, "me == ((void *)0)",
                             return nullptr);
  Ref *ref = static_cast<Ref *>(PRESCollator_nextRecord(&me->refList, &me->iterator));
  return ref == nullptr ? nullptr : ref->virtualWriter;
}
