/*
 * Describes each table to the table database as ordered types for its key and record areas plus a
 * hash, then asks for the table and its per-worker cursors. The descriptors are locals built just
 * before each create call, while the table handles, the cursors and the two entity lists live in
 * the participant, whose tableDatabase, tableEa and _property must therefore be set first. All
 * four tables hash by the first 32-bit word of the key. A create function returns 1 or 0, and one
 * destroy function takes down all four tables in the order they were made.
 */
#include "presentation/participant/remote/participant_remote_tables.h"

#include "containers/cursor.h"
#include "containers/string.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"
#include "presentation/participant/remote/ignore_table.h"
#include "presentation/participant/remote/remote_participant_records.h"
#include "presentation/participant/remote/remote_participant_table.h"

const char *const PRES_REMOTE_PARTICIPANT_TABLE_NAME = "remoteParticipant";
const char *const PRES_IGNORED_ENTITY_TABLE_NAME = "ignoredEntity";
const char *const PRES_IGNORED_LOCATOR_TABLE_NAME = "ignoredLocator";
const char *const PRES_LOCATOR_REMOTE_PARTICIPANT_TABLE_NAME = "locatorRemoteParticipant";

namespace {
constexpr uint32_t M = QEXLog_MODULE_PRES;
constexpr uint32_t SUB = PRESLog_SUBMODULE_PARTICIPANT;

// Bundles size, alignment and the two functions into a descriptor returned by value, so callers
// can keep it as a local for the create call. The print function may be null, as for the remote
// participant's read-only area.
REDAOrderedDataType orderedType(int32_t size, int32_t alignment, REDAOrderedDataTypeCompareFunction compare,
                                REDAOrderedDataTypePrintFunction print) {
  REDAOrderedDataType t;
  REDAOrderedDataType_define(&t, size, alignment, compare, print);
  return t;
}

REDAFastBufferPoolGrowthProperty growthOf(const PRESParticipantTableProperty &p) { return p.growth; }

// Prints the prefix words first and the object id last, all in hexadecimal. An entry for a whole
// participant therefore ends in 0.
void printGuid(const void *key, const char *description, int32_t indent) {
  const auto *g = static_cast<const MIGRtpsGuid *>(key);
  REDAString_printLabel(description, indent);
  QEXLog_printf("%x %x %x %x\n", g->prefix.hostId, g->prefix.appId, g->prefix.instanceId, g->objectId);
}

void printIgnoredEntityRW(const void *rw, const char *description, int32_t indent) {
  const auto *r = static_cast<const PRESIgnoredEntityRW *>(rw);
  REDAWeakReference_print(&r->recordWR, description, indent);
}

// Only the weak reference to the record takes part. The two list nodes are links that change as
// neighbours come and go, so they say nothing about the entry itself.
int32_t compareIgnoredEntityRW(const void *left, const void *right) {
  return REDAWeakReference_compare(&static_cast<const PRESIgnoredEntityRW *>(left)->recordWR,
                                   &static_cast<const PRESIgnoredEntityRW *>(right)->recordWR);
}
}  // namespace

// Works for any key type that begins with a 32-bit word, because nothing after that word is read.
// Keys that the table's compare function holds equal must agree in that word, or a lookup would
// search the wrong bucket.
int PRESParticipant_hashFirstKeyWord(const void *key, int32_t bucketCount) {
  // One bucket needs no arithmetic, and a count of 0 must not reach the modulo below, where it
  // would divide by zero.
  if (bucketCount <= 1) {
    return 0;
  }
  // The signed view decides the bucket: with 10 buckets the word 0xFFFFFFFF is -1, the remainder
  // is -1 and the result is 9, whereas unsigned arithmetic would give 5.
  const auto word = static_cast<int32_t>(*static_cast<const uint32_t *>(key));
  const int32_t r = word % bucketCount;
  // The remainder in C++ takes the sign of the dividend, so a negative one is shifted up by the
  // count to land in 0 to bucketCount - 1.
  return r < 0 ? r + bucketCount : r;
}

// Makes the table with two cursors per worker, and also prepares the lists that ignoredEntity
// records are linked into. It has to run before any such entry is added, since createIgnoreTables
// does not initialise those lists.
int PRESParticipant_createRemoteParticipantTable(PRESParticipant *me, REDAWorker *worker) {
  // The key is the three-word GUID prefix, hence the triple compare; the ignoredEntity table adds
  // the object id and needs the quad one.
  const REDAOrderedDataType key =
      orderedType(sizeof(PRESRemoteParticipantKey), alignof(PRESRemoteParticipantKey),
                  &REDAOrderedDataType_compareTripleUInt, &PRESParticipant_printRemoteParticipantKey);
  const REDAOrderedDataType ro = orderedType(sizeof(PRESRemoteParticipantRO), alignof(PRESRemoteParticipantRO),
                                             &PRESParticipant_compareRemoteParticipantRO, nullptr);
  const REDAOrderedDataType rw =
      orderedType(sizeof(PRESRemoteParticipantRW), 8, &PRESParticipant_compareRemoteParticipantRW,
                  &PRESParticipant_printRemoteParticipantRW);
  const REDAHashDefinition hash = {&PRESParticipant_hashFirstKeyWord,
                                   me->_property.remoteParticipantTable.hashBucketCount};
  const REDAFastBufferPoolGrowthProperty growth = growthOf(me->_property.remoteParticipantTable);
  // The cursors are collected in a local array because the participant keeps them in two separate
  // fields. The fields are written only after success, so a failed create leaves them as they
  // were.
  REDACursorPerWorker *cursors[2] = {};
  // The participant is passed along as the parameter of the record finalizer, so it has to stay
  // valid as long as records of this table can be finalized.
  if (!PRESParticipantTable_create(me->tableDatabase, &me->remoteParticipantTable, cursors, 2,
                                   PRES_REMOTE_PARTICIPANT_TABLE_NAME, &key, &ro, &rw, &hash, me->tableEa,
                                   &PRESParticipant_finalizeRemoteParticipantRecord, me, &growth,
                                   "PRESParticipant_new", worker)) {
    return 0;
  }
  me->remoteParticipantCursorPerWorker = cursors[0];
  me->remoteParticipantCursorPerWorker2 = cursors[1];
  REDAInlineList_init(&me->ignoredEntityList);
  REDAInlineList_init(&me->deniedEntityList);
  return 1;
}

// Makes both tables or neither: a failure on the second one takes the first one down again, so the
// caller has nothing to undo after a 0.
int PRESParticipant_createIgnoreTables(PRESParticipant *me, REDAWorker *worker) {
  const REDAOrderedDataType guidKey =
      orderedType(sizeof(MIGRtpsGuid), alignof(MIGRtpsGuid), &REDAOrderedDataType_compareQuadUInt, &printGuid);
  const REDAOrderedDataType ignoredRw = orderedType(sizeof(PRESIgnoredEntityRW), alignof(PRESIgnoredEntityRW),
                                                    &compareIgnoredEntityRW, &printIgnoredEntityRW);
  const REDAHashDefinition entityHash = {&PRESParticipant_hashFirstKeyWord,
                                         me->_property.ignoredEntityTable.hashBucketCount};
  const REDAFastBufferPoolGrowthProperty entityGrowth = growthOf(me->_property.ignoredEntityTable);
  // The null after the key descriptor means that these records have no read-only area; everything
  // beyond the GUID is in the read-write area.
  if (!PRESParticipantTable_create(me->tableDatabase, &me->ignoredEntityTable, &me->ignoredEntityCursorPerWorker, 1,
                                   PRES_IGNORED_ENTITY_TABLE_NAME, &guidKey, nullptr, &ignoredRw, &entityHash,
                                   me->tableEa, &PRESParticipant_finalizeIgnoredEntityRecord, me, &entityGrowth,
                                   "PRESParticipant_new", worker)) {
    return 0;
  }
  const REDAOrderedDataType locatorKey =
      orderedType(sizeof(QEXNetioLocator), alignof(QEXNetioLocator), &PRESParticipant_compareIgnoredLocator,
                  &PRESParticipant_printIgnoredLocator);
  const REDAHashDefinition locatorHash = {&PRESParticipant_hashFirstKeyWord,
                                          me->_property.ignoredLocatorTable.hashBucketCount};
  const REDAFastBufferPoolGrowthProperty locatorGrowth = growthOf(me->_property.ignoredLocatorTable);
  // An ignored locator has neither a read-only nor a read-write area: the presence of the key is
  // the whole information. With nothing attached to the record, no finalizer is given either.
  if (!PRESParticipantTable_create(me->tableDatabase, &me->ignoredLocatorTable, &me->ignoredLocatorCursorPerWorker,
                                   1, PRES_IGNORED_LOCATOR_TABLE_NAME, &locatorKey, nullptr, nullptr, &locatorHash,
                                   me->tableEa, nullptr, nullptr, &locatorGrowth, "PRESParticipant_new", worker)) {
    // The ignoredEntity table already exists here together with its cursor, and returning 0
    // without this call would leave it behind.
    PRESParticipantTable_destroy(me->tableDatabase, &me->ignoredEntityTable, &me->ignoredEntityCursorPerWorker, 1,
                                 worker);
    return 0;
  }
  return 1;
}

int PRESParticipant_createLocatorRemoteParticipantTable(PRESParticipant *me, REDAWorker *worker) {
  const REDAOrderedDataType key = orderedType(sizeof(PRESLocatorParticipantKey), 4,
                                              &PRESLocatorParticipantTable_compareKey,
                                              &PRESLocatorParticipantTable_printKey);
  const REDAOrderedDataType ro =
      orderedType(sizeof(PRESLocatorParticipantRO), 4, &PRESLocatorParticipantTable_compareReadOnlyArea,
                  &PRESLocatorParticipantTable_printReadOnlyArea);
  const REDAOrderedDataType rw =
      orderedType(sizeof(PRESLocatorParticipantRW), alignof(PRESLocatorParticipantRW),
                  &PRESLocatorParticipantTable_compareReadWriteArea, &PRESLocatorParticipantTable_printReadWriteArea);
  // With a bucket count of 1 the hash function returns 0 for every key, so all records share one
  // bucket and lookups rest on the key order alone.
  const REDAHashDefinition hash = {&PRESParticipant_hashFirstKeyWord, 1};
  // This table has no property of its own here and grows by the settings of the ignoredEntity
  // table, so changing those affects both.
  const REDAFastBufferPoolGrowthProperty growth = growthOf(me->_property.ignoredEntityTable);
  return PRESParticipantTable_create(me->tableDatabase, &me->locatorRemoteParticipantTable,
                                     &me->locatorRemoteParticipantCursorPerWorker, 1,
                                     PRES_LOCATOR_REMOTE_PARTICIPANT_TABLE_NAME, &key, &ro, &rw, &hash, me->tableEa,
                                     nullptr, nullptr, &growth, "PRESParticipant_new", worker);
}

// Needs the participant intact, since the table handles, the cursors and the database are all read
// from it.
void PRESParticipant_destroyRemoteTables(PRESParticipant *me, REDAWorker *worker) {
  REDACursorPerWorker *rp[2] = {me->remoteParticipantCursorPerWorker, me->remoteParticipantCursorPerWorker2};
  PRESParticipantTable_destroy(me->tableDatabase, &me->remoteParticipantTable, rp, 2, worker);
  // The destroy call above was handed the local array, not the participant's fields, so these are
  // cleared by hand; otherwise they would go on pointing at cursors that are gone.
  me->remoteParticipantCursorPerWorker = nullptr;
  me->remoteParticipantCursorPerWorker2 = nullptr;
  PRESParticipantTable_destroy(me->tableDatabase, &me->ignoredEntityTable, &me->ignoredEntityCursorPerWorker, 1,
                               worker);
  PRESParticipantTable_destroy(me->tableDatabase, &me->ignoredLocatorTable, &me->ignoredLocatorCursorPerWorker, 1,
                               worker);
  PRESParticipantTable_destroy(me->tableDatabase, &me->locatorRemoteParticipantTable,
                               &me->locatorRemoteParticipantCursorPerWorker, 1, worker);
}
