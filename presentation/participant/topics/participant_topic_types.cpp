/*
 * Keeps the participant's table of topic name and type name pairs, one record for each pair,
 * shared by the local topic of that pair and the remote endpoints that use it. A record stays
 * while its local topic reference is valid or its remote count is at least 1, and it holds one use
 * of each of its two names in the string table. Remote endpoints arrive with name text, local
 * topics with string references; both get a weak reference that later removals, comparisons and
 * copies resolve again. Iteration holds the table's exclusive area from begin to end, so the same
 * worker has to make both calls.
 */
#include "presentation/participant/topics/participant_topic_types.h"

#include <cstring>

#include "containers/string.h"
#include "presentation/participant/participant_dispatch.h"
#include "presentation/participant/topics/participant_local_topics.h"
#include "presentation/participant/remote/participant_remote_tables.h"
#include "presentation/participant/participant_strings.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"

// Serves both as the name the table is created under and as the argument that tells a log reader
// which table a message is about.
const char *const PRES_TOPIC_TYPE_TABLE_NAME = "topicType";


namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PARTICIPANT;
const char *const TABLE = PRES_TOPIC_TYPE_TABLE_NAME;
// The fail reason of a topic known only through remote endpoints, which has no property.
constexpr int32_t RETCODE_UNSUPPORTED = 0x020D1002;

// The entity kinds whose topics the discovered-topic iteration never shows.
bool isHiddenKind(unsigned char kind) {
  return kind == PRES_TOPIC_KIND_BUILTIN || kind == PRES_TOPIC_KIND_CORE || kind == PRES_TOPIC_KIND_BUILTIN_SECURE;
}

void logTable(const char *method, const QEXLogMessage &message) { PRES_logError(SUB, method, &message, TABLE); }

// Starts the worker's first cursor object of this table. The caller has to finish a cursor it gets
// back, on its failure paths too.
REDACursor *startCursor(PRESParticipant *me, REDAWorker *worker, const char *method, bool lock) {
  return PRESParticipantTable_startCursor(me->topicTypeCursorPerWorker, worker, method, TABLE, lock);
}

// The state is loaded atomically, but another thread may change it right after, so a true result
// is a check at entry and no promise for the rest of the operation.
bool isEnabled(const PRESParticipant *me) { return me->_parent.state.load() == PRES_ENTITY_STATE_ENABLED; }

// The value a record stores in localTopicWR while it has no local topic.
// PRESParticipant_isLocalTopicWRValid has to reject it, since the removals decide by that test
// whether the record may go.
REDAWeakReference invalidWR() {
  REDAWeakReference wr;
  REDAWeakReference_setInvalid(&wr);
  return wr;
}

// Names are compared by their place in the string table, not by their characters. Manager and slot
// decide; the creation epoch takes no part.
bool sameString(const REDAWeakReference &a, const REDAWeakReference &b) {
  return a._manager == b._manager && a._referentIndex == b._referentIndex;
}

// Most significant octet first, whatever the byte order of the machine: 01 02 03 04 reads as
// 0x01020304. It has to stay the exact reverse of writeWord, or handles no longer lead back to
// their records.
uint32_t readWord(const unsigned char *octets) {
  return (static_cast<uint32_t>(octets[0]) << 24) | (static_cast<uint32_t>(octets[1]) << 16) |
         (static_cast<uint32_t>(octets[2]) << 8) | static_cast<uint32_t>(octets[3]);
}

void writeWord(unsigned char *octets, uint32_t word) {
  // The shift falls from 24 for octet 0 to 0 for octet 3, which puts the highest byte first.
  for (int b = 0; b < 4; ++b) octets[b] = static_cast<unsigned char>(word >> (24 - 8 * b));
}

// Gives back one use of each name of a removed record.
void releaseNames(PRESParticipant *me, const PRESTopicTypeKey &key, REDAWorker *worker) {
  // Runs after the record has gone. As long as a record stands, its key refers to both strings and
  // needs the uses that are given back here.
  PRESParticipantStringTable strings = PRESParticipant_getStringTable(me);
  PRESParticipantStringTable_remove(&strings, &key.topicStringWR, worker);
  PRESParticipantStringTable_remove(&strings, &key.typeStringWR, worker);
}

// Removes the record the cursor stands on (its area open) and, when this call really removed it,
// gives back its name uses.
void removeRecord(PRESParticipant *me, REDACursor *cursor, const char *method, REDAWorker *worker) {
  // A copy, not a pointer: the key lies in the record, and the names are still needed after the
  // record has been removed.
  const PRESTopicTypeKey key = *static_cast<const PRESTopicTypeKey *>(REDACursor_getKey(cursor));
  REDACursor_finishReadWriteArea(cursor);
  int alreadyRemoved = 0;
  if (!REDACursor_removeRecord(cursor, nullptr, &alreadyRemoved)) {
    logTable(method, PRESLog_REMOVE_RECORD_FAILURE_s);
    return;
  }
  // When the record was already removed, its uses belong to whoever removed it. Giving them back
  // here as well would lower the counts twice and could drop a string that another record still
  // names.
  if (!alreadyRemoved) releaseNames(me, key, worker);
}

// The worker's cursor standing on the record with its area open, or null after logging.
PRESTopicTypeRW *modifyRecord(PRESParticipant *me, REDACursor **cursorOut, const REDAWeakReference *topicTypeWR,
                              const char *method, REDAWorker *worker) {
  // The cursor goes to the caller even when a later step fails and null is returned. Callers
  // therefore test the cursor, not the area, to decide whether there is something to finish.
  REDACursor *cursor = startCursor(me, worker, method, true);
  *cursorOut = cursor;
  if (cursor == nullptr) return nullptr;
  if (!REDACursor_gotoWeakReference(cursor, nullptr, topicTypeWR)) {
    logTable(method, PRESLog_GOTO_WR_FAILURE_s);
    return nullptr;
  }
  // On success the area stays open. The caller must close it, either with
  // REDACursor_finishReadWriteArea or through removeRecord, before it finishes the cursor.
  auto *rw = static_cast<PRESTopicTypeRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
  if (rw == nullptr) logTable(method, PRESLog_MODIFY_FAILURE_s);
  return rw;
}

// The given cursor, or the worker's own cursor of the cursor object, started. *started tells the
// caller whether it has to finish it.
REDACursor *useCursor(REDACursor *given, REDACursorPerWorker *perWorker, bool *started, const char *method,
                      REDAWorker *worker) {
  *started = false;
  // A given cursor belongs to the caller: *started stays false, so it is left running, though it
  // will stand on another record afterwards.
  if (given != nullptr) return given;
  REDACursor *cursor = PRESParticipantTable_startCursor(perWorker, worker, method, TABLE, false);
  *started = cursor != nullptr;
  return cursor;
}

// The keys of two records, read through one cursor.
bool readKeys(REDACursor *cursor, PRESTopicTypeKey *first, PRESTopicTypeKey *second, const REDAWeakReference *wr1,
              const REDAWeakReference *wr2, const char *method) {
  PRESTopicTypeKey *keys[2] = {first, second};
  const REDAWeakReference *wrs[2] = {wr1, wr2};
  // Both keys are copied out because the one cursor leaves the first record when it moves to the
  // second. It ends on the second record, or where the first failure left it.
  for (int i = 0; i < 2; ++i) {
    if (!REDACursor_gotoWeakReference(cursor, nullptr, wrs[i])) {
      // Only a warning, unlike the missing key below: the reference may name a record that has
      // been removed since it was handed out.
      PRES_logWarning(SUB, method, &PRESLog_GOTO_WR_FAILURE_s, TABLE);
      return false;
    }
    const auto *key = static_cast<const PRESTopicTypeKey *>(REDACursor_getKey(cursor));
    if (key == nullptr) {
      logTable(method, PRESLog_GET_KEY_FAILURE_s);
      return false;
    }
    *keys[i] = *key;
  }
  return true;
}

// Compares one name of two records: topic names (the participant's second cursor) or type names.
int equalName(PRESParticipant *me, const REDAWeakReference *wr1, const REDAWeakReference *wr2, REDACursor *given,
              bool topicName, const char *method, REDAWorker *worker) {
  // The null tests come first because isEnabled and the validity tests read through these
  // pointers. The condition lists the bad inputs, and the last argument is what happens when one
  // of them applies.
  PRES_precondition(SUB, method,
                    me == nullptr || wr1 == nullptr || wr2 == nullptr || worker == nullptr || !isEnabled(me) ||
                        !PRESParticipant_isLocalTopicWRValid(wr1) || !PRESParticipant_isLocalTopicWRValid(wr2),
                    "me == (0) || topicTypeWR1 == (0) || topicTypeWR2 == (0) || worker == (0) || "
                    "!((me->_parent).state == PRES_ENTITY_STATE_ENABLED) || !((topicTypeWR1)->_manager != (0) && "
                    "(topicTypeWR1)->_index != ((int)-1)) || !((topicTypeWR2)->_manager != (0) && "
                    "(topicTypeWR2)->_index != ((int)-1))",
                    return 0);
  bool started = false;
  // Topic names go through the second cursor object, so a comparison leaves alone whatever the
  // worker's first cursor is doing. Type names use the first one, so a caller that has it running
  // should pass it in.
  REDACursor *cursor = useCursor(
      given, topicName ? me->topicTypeCursorPerWorker2 : me->topicTypeCursorPerWorker, &started, method, worker);
  // A result of 0 covers both different names and a comparison that could not be made; the log is
  // what tells them apart.
  if (cursor == nullptr) return 0;
  PRESTopicTypeKey a{}, b{};
  int equal = 0;
  if (readKeys(cursor, &a, &b, wr1, wr2, method)) {
    equal = topicName ? sameString(a.topicStringWR, b.topicStringWR) : sameString(a.typeStringWR, b.typeStringWR);
  }
  // Finishes just a cursor started here. Finishing a given one would end the caller's walk through
  // the table.
  if (started) REDACursor_finish(cursor);
  return equal;
}

// The check of the operations on a pair of names.
bool namesCheckFails(PRESParticipant *me, const REDAWeakReference *topicTypeWR, const char *topicName,
                     const char *typeName, const char *method, REDAWorker *worker) {
  // Returns true for bad input, so that the callers can leave with 0. The state is tested too,
  // which means that the operations by name text work on an enabled participant and not before.
  PRES_precondition(SUB, method,
                    me == nullptr || topicTypeWR == nullptr || topicName == nullptr || typeName == nullptr ||
                        worker == nullptr || !isEnabled(me),
                    "me == (0) || topicTypeWR == (0) || topicName == (0) || typeName == (0) || worker == (0) || "
                    "!((me->_parent).state == PRES_ENTITY_STATE_ENABLED)",
                    return true);
  return false;
}

// Goes to the record of two names without taking a use of either; false when a name or the
// record is missing (the key holds what was found).
bool gotoNames(PRESParticipant *me, REDACursor *cursor, PRESTopicTypeKey *key, const char *topicName,
               const char *typeName, REDAWorker *worker) {
  PRESParticipantStringTable strings = PRESParticipant_getStringTable(me);
  // Stops at the first miss. With an unknown topic name the type name is not looked up, so after
  // false the key may hold none, one or both of the string references.
  return PRESParticipantStringTable_lookup(&strings, &key->topicStringWR, topicName, worker) &&
         PRESParticipantStringTable_lookup(&strings, &key->typeStringWR, typeName, worker) &&
         REDACursor_gotoKeyEqual(cursor, nullptr, key);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Records and table

void PRESTopicTypeKey_print(const void *key, const char *description, int32_t indent) {
  const auto *k = static_cast<const PRESTopicTypeKey *>(key);
  REDAString_printHeading(description, indent);
  REDAWeakReference_print(&k->topicStringWR, "topicStringWR", indent + 1);
  REDAWeakReference_print(&k->typeStringWR, "typeStringWR", indent + 1);
}

// The first differing field decides: ignore mark, then remote count, then local topic. A record
// with mark 0 and 9 endpoints sorts before one with mark 1 and 2 endpoints, since the marks
// already give -1.
int32_t PRESTopicTypeRW_compare(const void *left, const void *right) {
  const auto *a = static_cast<const PRESTopicTypeRW *>(left);
  const auto *b = static_cast<const PRESTopicTypeRW *>(right);
  if (a->ignoreTopic != b->ignoreTopic) return a->ignoreTopic < b->ignoreTopic ? -1 : 1;
  if (a->numRemoteEndpoints != b->numRemoteEndpoints) return a->numRemoteEndpoints < b->numRemoteEndpoints ? -1 : 1;
  return REDAWeakReference_compare(&a->localTopicWR, &b->localTopicWR);
}

void PRESTopicTypeRW_print(const void *rw, const char *description, int32_t indent) {
  const auto *r = static_cast<const PRESTopicTypeRW *>(rw);
  REDAString_printHeading(description, indent);
  REDAString_printLabel("numRemoteEndpoints", indent + 1);
  QEXLog_printf("%d\n", r->numRemoteEndpoints);
  REDAWeakReference_print(&r->localTopicWR, "localTopicWR", indent + 1);
  REDAString_printLabel("ignoreTopic", indent + 1);
  QEXLog_printf("%d\n", r->ignoreTopic);
}

// Tests the form of a reference and not whether its record still exists; a stale one passes here
// and fails later, when a cursor goes to it. It is used for topic type references as well as for
// local topic ones.
bool PRESParticipant_isLocalTopicWRValid(const REDAWeakReference *wr) {
  return wr->_manager != nullptr && wr->_referentIndex != REDA_WEAK_REFERENCE_INDEX_INVALID;
}

// Describes the key and the changeable area to the table, then creates it with two cursor objects.
// On failure both cursor members keep their former values.
int PRESParticipant_createTopicTypeTable(PRESParticipant *me, REDAWorker *worker) {
  REDAOrderedDataType key;
  // The key is the pair of string references, so two records with the same topic name but
  // different type names can stand side by side.
  REDAOrderedDataType_define(&key, sizeof(PRESTopicTypeKey), alignof(PRESTopicTypeKey),
                             &PRESParticipant_compareWeakReferencePair, &PRESTopicTypeKey_print);
  REDAOrderedDataType rw;
  REDAOrderedDataType_define(&rw, sizeof(PRESTopicTypeRW), alignof(PRESTopicTypeRW), &PRESTopicTypeRW_compare,
                             &PRESTopicTypeRW_print);
  const REDAHashDefinition hash = {&PRESParticipantTable_hashWeakReference,
                                   me->_property.topicTypeTable.hashBucketCount};
  // Two cursor objects let one worker stand on two places of this table at once: the first serves
  // nearly all operations, the second the comparison of topic names.
  REDACursorPerWorker *cursors[2] = {};
  if (!PRESParticipantTable_create(me->tableDatabase, &me->topicTypeTable, cursors, 2, TABLE, &key, nullptr, &rw,
                                   &hash, me->tableEa, nullptr, nullptr, &me->_property.topicTypeTable.growth,
                                   "PRESParticipant_createTopicTypeTable", worker)) {
    return 0;
  }
  me->topicTypeCursorPerWorker = cursors[0];
  me->topicTypeCursorPerWorker2 = cursors[1];
  return 1;
}

// Takes the table down with the same two cursor objects it was created with, so the count passed
// here has to match the one in PRESParticipant_createTopicTypeTable.
void PRESParticipant_destroyTopicTypeTable(PRESParticipant *me, REDAWorker *worker) {
  REDACursorPerWorker *cursors[2] = {me->topicTypeCursorPerWorker, me->topicTypeCursorPerWorker2};
  PRESParticipantTable_destroy(me->tableDatabase, &me->topicTypeTable, cursors, 2, worker);
  // The null is more than tidiness: lockOrUnlock reads this member to learn that there is no
  // table, and then returns 0 without logging.
  me->topicTypeCursorPerWorker = nullptr;
  me->topicTypeCursorPerWorker2 = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Remote endpoints

int PRESParticipant_addRemoteTopicType(PRESParticipant *me, int *failReason, REDAWeakReference *topicTypeWR,
                                       const char *topicName, const char *typeName, REDAWorker *worker) {
  // Counts one more remote endpoint on the pair and returns the record's reference. The first add
  // for a pair creates the record with count 1 and takes one use of each name; a second add gives
  // count 2 and no further name uses. Each successful add needs one
  // PRESParticipant_removeRemoteTopicType to balance it.
  const char *const METHOD = "PRESParticipant_addRemoteTopicType";
  // The reason is set to error up front, so that each early return below reports a failure without
  // having to set it again.
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  if (namesCheckFails(me, topicTypeWR, topicName, typeName, METHOD, worker)) return 0;
  REDACursor *cursor = startCursor(me, worker, METHOD, true);
  if (cursor == nullptr) return 0;
  PRESParticipantStringTable strings = PRESParticipant_getStringTable(me);
  PRESTopicTypeKey key{};
  int ok = 0;
  // Looking first avoids adding to the string table for a pair that is already known, which is the
  // case for each endpoint after the first.
  if (gotoNames(me, cursor, &key, topicName, typeName, worker)) {
    // A known pair: one more remote use, no new name use.
    auto *rw = static_cast<PRESTopicTypeRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
    if (rw == nullptr) {
      logTable(METHOD, PRESLog_MODIFY_FAILURE_s);
    } else if (!REDACursor_getWeakReference(cursor, nullptr, topicTypeWR)) {
      logTable(METHOD, PRESLog_GET_WEAK_REFERENCE_FAILURE_s);
      REDACursor_finishReadWriteArea(cursor);
    } else {
      // Raised after the reference has been obtained, so a failed call leaves the count as it was
      // and the caller has nothing to take back.
      ++rw->numRemoteEndpoints;
      REDACursor_finishReadWriteArea(cursor);
      ok = 1;
    }
  } else {
    // Remember which uses were really taken, so that the cleanup below gives back those and no
    // others.
    bool topicUse = false, typeUse = false;
    int alreadyExists = 0;
    PRESTopicTypeRW *rw = nullptr;
    // The order matters for the cleanup: the type name is added only after the topic name
    // succeeded. The record is asserted last because its key is made of the two references that
    // these calls fill in.
    if ((topicUse = PRESParticipantStringTable_add(&strings, nullptr, &key.topicStringWR, topicName, worker)) &&
        (typeUse = PRESParticipantStringTable_add(&strings, nullptr, &key.typeStringWR, typeName, worker))) {
      // The pair may have come into the table since the lookup above. The assert then returns the
      // existing record and sets alreadyExists, instead of making a second one.
      rw = static_cast<PRESTopicTypeRW *>(REDACursor_assertAndModifyReadWriteArea(
          cursor, nullptr, &alreadyExists, topicTypeWR, &key, nullptr, me->recordEa));
      if (rw == nullptr) logTable(METHOD, PRESLog_ASSERT_FAILURE_s);
    }
    if (rw != nullptr) {
      // A new record starts without a local topic. An existing one may have one already, and
      // overwriting it would cut that topic off from its record.
      if (!alreadyExists) rw->localTopicWR = invalidWR();
      // The count is not set for a new record, so its area has to start at zero for the first
      // endpoint to give 1.
      ++rw->numRemoteEndpoints;
      REDACursor_finishReadWriteArea(cursor);
      ok = 1;
    }
    // A new record keeps the name uses; an existing one or a failure gives them back.
    if (!ok || alreadyExists) {
      // With alreadyExists the record holds its uses from its creation. Keeping these too would
      // leave the names in the string table after the record has gone.
      if (topicUse) PRESParticipantStringTable_remove(&strings, &key.topicStringWR, worker);
      if (typeUse) PRESParticipantStringTable_remove(&strings, &key.typeStringWR, worker);
    }
  }
  REDACursor_finish(cursor);
  if (ok) PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
  return ok;
}

// Finds the record of a pair without changing any count. The returned reference therefore does not
// keep the record in the table, and it may stop resolving when the last endpoint or the local
// topic goes.
int PRESParticipant_lookupRemoteTopicType(PRESParticipant *me, REDAWeakReference *topicTypeWR, const char *topicName,
                                          const char *typeName, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_lookupRemoteTopicType";
  if (namesCheckFails(me, topicTypeWR, topicName, typeName, METHOD, worker)) return 0;
  REDACursor *cursor = startCursor(me, worker, METHOD, true);
  if (cursor == nullptr) return 0;
  PRESTopicTypeKey key{};
  int ok = gotoNames(me, cursor, &key, topicName, typeName, worker) &&
           REDACursor_getWeakReference(cursor, nullptr, topicTypeWR);
  // Overwritten on failure so that the caller cannot go on with a reference left from an earlier
  // call. After a failed precondition it is left untouched.
  if (!ok) *topicTypeWR = invalidWR();
  REDACursor_finish(cursor);
  return ok;
}

// Answers 1 only for a record that resolves and carries the mark. A reference that no longer
// resolves gives 0 without a log entry, so a removed record counts as not ignored.
int PRESParticipant_isRemoteTopicTypeIgnored(PRESParticipant *me, const REDAWeakReference *topicTypeWR,
                                             REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_isRemoteTopicTypeIgnored";
  PRES_precondition(SUB, METHOD, me == nullptr || topicTypeWR == nullptr || worker == nullptr || !isEnabled(me),
                    "me == (0) || topicTypeWR == (0) || worker == (0) || "
                    "!((me->_parent).state == PRES_ENTITY_STATE_ENABLED)",
                    return 0);
  REDACursor *cursor = startCursor(me, worker, METHOD, false);
  if (cursor == nullptr) return 0;
  int32_t ignore = 0;
  // Copies just the one field out of the area, by its offset, so the record need not be opened for
  // modification.
  if (REDACursor_gotoWeakReference(cursor, nullptr, topicTypeWR) &&
      !REDACursor_copyReadWriteArea(cursor, nullptr, &ignore, sizeof ignore,
                                    static_cast<int>(offsetof(PRESTopicTypeRW, ignoreTopic)), 0)) {
    PRES_logError(SUB, METHOD, &REDA_LOG_CURSOR_COPY_FAILURE_s, TABLE);
    ignore = 0;
  }
  REDACursor_finish(cursor);
  return ignore != 0 ? 1 : 0;
}

// Takes back one PRESParticipant_addRemoteTopicType and removes the record when nothing else holds
// it.
int PRESParticipant_removeRemoteTopicType(PRESParticipant *me, const REDAWeakReference *topicTypeWR,
                                          REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_removeRemoteTopicType";
  PRES_precondition(SUB, METHOD, me == nullptr || topicTypeWR == nullptr || worker == nullptr || !isEnabled(me),
                    "me == (0) || topicTypeWR == (0) || worker == (0) || "
                    "!((me->_parent).state == PRES_ENTITY_STATE_ENABLED)",
                    return 0);
  REDACursor *cursor = nullptr;
  PRESTopicTypeRW *rw = modifyRecord(me, &cursor, topicTypeWR, METHOD, worker);
  if (rw != nullptr) {
    --rw->numRemoteEndpoints;
    // Either holder is enough to keep the record. Count 2 falls to 1 and it stays; count 1 falls
    // to 0 and it stays only if a local topic is set, otherwise it goes and its name uses with it.
    if (rw->numRemoteEndpoints >= 1 || PRESParticipant_isLocalTopicWRValid(&rw->localTopicWR)) {
      REDACursor_finishReadWriteArea(cursor);
    } else {
      removeRecord(me, cursor, METHOD, worker);
    }
  }
  if (cursor != nullptr) REDACursor_finish(cursor);
  // The pointer is only tested here and must not be read, since the record may be gone. The result
  // says that the record was reached; trouble in removing it shows in the log.
  return rw != nullptr ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Local topics

int PRESParticipant_assertTopicTypeWeakReference(PRESParticipant *me, int *failReason, REDAWeakReference *topicTypeWR,
                                                 int32_t *inconsistentTopicCount,
                                                 const REDAWeakReference *topicStringWR,
                                                 const REDAWeakReference *typeStringWR,
                                                 const REDAWeakReference *localTopicWR, REDAWorker *worker) {
  // Ties a local topic to the record of its names. Four cases follow: a new record, a record that
  // so far had only remote endpoints, a record that already has this very topic, and one that has
  // a different topic, which is refused. The state of the participant is not tested here, unlike
  // in the remote operations.
  const char *const METHOD = "PRESParticipant_assertTopicTypeWeakReference";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD,
                    me == nullptr || topicTypeWR == nullptr || inconsistentTopicCount == nullptr ||
                        topicStringWR == nullptr || typeStringWR == nullptr || localTopicWR == nullptr ||
                        worker == nullptr,
                    "me == (0) || topicTypeWR == (0) || inconsistentTopicCount == (0) || topicStringWR == (0) || "
                    "typeStringWR == (0) || localTopicWR == (0) || worker == (0)",
                    return 0);
  REDACursor *cursor = startCursor(me, worker, METHOD, true);
  if (cursor == nullptr) return 0;
  // The caller already has the names in the string table, so the key is built from its references
  // and no text is looked up.
  const PRESTopicTypeKey key{*topicStringWR, *typeStringWR};
  int alreadyExists = 0;
  int ok = 0;
  auto *rw = static_cast<PRESTopicTypeRW *>(REDACursor_assertAndModifyReadWriteArea(
      cursor, nullptr, &alreadyExists, topicTypeWR, &key, nullptr, me->recordEa));
  if (rw == nullptr) {
    logTable(METHOD, PRESLog_ASSERT_FAILURE_s);
  } else if (!alreadyExists) {
    // Set at once on a new record, while its area is open, because an unset reference would make
    // it look like a record without a local topic.
    rw->localTopicWR = *localTopicWR;
    rw->ignoreTopic = 0;
    PRESParticipantStringTable strings = PRESParticipant_getStringTable(me);
    // The new record needs its own use of each name, apart from those of the caller, because
    // removeRecord will give back one of each when it goes.
    const bool topicUse = PRESParticipantStringTable_changeCount(&strings, topicStringWR, 1, worker) != 0;
    // The type name is counted only when the topic name was. A failure here therefore leaves at
    // most the topic name's use to give back.
    const bool typeUse = topicUse && PRESParticipantStringTable_changeCount(&strings, typeStringWR, 1, worker) != 0;
    if (typeUse) {
      REDACursor_finishReadWriteArea(cursor);
      ok = 1;
    } else {
      // The record goes again; the name uses it would have held are not taken.
      REDACursor_finishReadWriteArea(cursor);
      if (!REDACursor_removeRecord(cursor, nullptr, nullptr)) logTable(METHOD, PRESLog_REMOVE_RECORD_FAILURE_s);
      if (topicUse) PRESParticipantStringTable_changeCount(&strings, topicStringWR, -1, worker);
    }
  } else if (!PRESParticipant_isLocalTopicWRValid(&rw->localTopicWR)) {
    // Remote endpoints created this record and it holds its name uses since then, so just the
    // reference is filled in. Count and ignore mark stay, which means a topic ignored earlier
    // remains ignored.
    rw->localTopicWR = *localTopicWR;
    REDACursor_finishReadWriteArea(cursor);
    // No name use is taken in this case or the next; a record holds one pair of uses however many
    // parties share it.
    ok = 1;
  } else if (REDAWeakReference_compare(&rw->localTopicWR, localTopicWR) == 0) {
    // Asserting the same local topic again changes nothing and succeeds, so one later removal is
    // enough to undo both calls.
    REDACursor_finishReadWriteArea(cursor);
    ok = 1;
  } else {
    REDACursor_finishReadWriteArea(cursor);
    // One pair has room for a single local topic. The first one stays in the record and the call
    // fails.
    PRES_logError(SUB, METHOD, &QEX_LOG_ALREADY_CREATED_s, TABLE);
  }
  REDACursor_finish(cursor);
  if (ok) {
    PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
    *inconsistentTopicCount = 0;
  }
  return ok;
}

// Detaches the local topic from its record. The remote count is left alone, since it was never
// raised for the local topic.
int PRESParticipant_removeTopicTypeWeakReference(PRESParticipant *me, const REDAWeakReference *topicTypeWR,
                                                 REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_removeTopicTypeWeakReference";
  PRES_precondition(SUB, METHOD, me == nullptr || topicTypeWR == nullptr || worker == nullptr,
                    "me == (0) || topicTypeWR == (0) || worker == (0)", return 0);
  REDACursor *cursor = nullptr;
  PRESTopicTypeRW *rw = modifyRecord(me, &cursor, topicTypeWR, METHOD, worker);
  if (rw != nullptr) {
    if (rw->numRemoteEndpoints >= 1) {
      // Remote endpoints still use the pair, so the record stays and just loses its local topic.
      // The last PRESParticipant_removeRemoteTopicType will then find no holder left and remove
      // it.
      rw->localTopicWR = invalidWR();
      REDACursor_finishReadWriteArea(cursor);
    } else {
      removeRecord(me, cursor, METHOD, worker);
    }
  }
  if (cursor != nullptr) REDACursor_finish(cursor);
  return rw != nullptr ? 1 : 0;
}

// Reads the reference from the local topic object, by way of the local topic table; the topic type
// table is not touched, so the result is not checked against it.
int PRESParticipant_getTopicTypeWR(PRESParticipant *me, REDAWeakReference *topicTypeWR,
                                   const REDAWeakReference *localTopicWR, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_getTopicTypeWR";
  PRES_precondition(SUB, METHOD, me == nullptr || localTopicWR == nullptr || topicTypeWR == nullptr || worker == nullptr,
                    "me == (0) || localTopicWR == (0) || topicTypeWR == (0) || worker == (0)", return 0);
  REDACursor *cursor = PRESParticipantTable_startCursor(me->localTopicCursorPerWorker, worker, METHOD,
                                                        PRES_LOCAL_TOPIC_TABLE_NAME, false);
  if (cursor == nullptr) return 0;
  int ok = 0;
  if (!REDACursor_gotoWeakReference(cursor, nullptr, localTopicWR)) {
    PRES_logError(SUB, METHOD, &PRESLog_GOTO_WR_FAILURE_s, PRES_LOCAL_TOPIC_TABLE_NAME);
  } else if (auto *rw = static_cast<PRESLocalTopicRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
             rw == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, PRES_LOCAL_TOPIC_TABLE_NAME);
  } else {
    // A topic that is not enabled gives 0 with no log entry, and *topicTypeWR keeps its old value.
    if (rw->topic->parent.state.load() == PRES_ENTITY_STATE_ENABLED) {
      *topicTypeWR = rw->topic->topicTypeWR;
      ok = 1;
    }
    REDACursor_finishReadWriteArea(cursor);
  }
  REDACursor_finish(cursor);
  return ok;
}

// ---------------------------------------------------------------------------------------------
// Handles

void PRESParticipant_topicTypeWRToInstanceHandle(PRESTypePluginInstanceHandle *handle, const REDAWeakReference *wr) {
  // Lays the reference out as four words: zero, slot, all ones, epoch. Slot 5 with epoch 2 becomes
  // 00000000 00000005 FFFFFFFF 00000002. Words 0 and 2 are the pattern by which
  // PRESParticipant_getTopicTypeByHandle knows such a handle, so both functions have to change
  // together.
  writeWord(handle->keyHash, 0);
  writeWord(handle->keyHash + 4, wr->_referentIndex);
  writeWord(handle->keyHash + 8, 0xFFFFFFFFu);
  writeWord(handle->keyHash + 12, wr->_referentEpochAtCreation);
  handle->length = 16;
  handle->isValid = 1;
}

// Accepts both kinds of handle that the iteration gives out: one that carries a record's slot and
// epoch, and one that carries the GUID of a local topic.
int PRESParticipant_getTopicTypeByHandle(PRESParticipant *me, REDAWeakReference *topicTypeWR,
                                         const PRESTypePluginInstanceHandle *handle, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_getTopicTypeByHandle";
  PRES_precondition(SUB, METHOD,
                    me == nullptr || worker == nullptr || handle == nullptr || topicTypeWR == nullptr ||
                        handle->isValid == 0,
                    "me == (0) || worker == (0) || handle == (0) || topicTypeWR == (0) || handle->isValid == (0)",
                    return 0);
  const uint32_t w0 = readWord(handle->keyHash), w1 = readWord(handle->keyHash + 4);
  const uint32_t w2 = readWord(handle->keyHash + 8), w3 = readWord(handle->keyHash + 12);
  // The fixed words mark a record handle. For 00000000 00000005 FFFFFFFF 00000002 the result is
  // slot 5 and epoch 2; the manager is not part of a handle and comes from this participant's
  // table.
  if (w0 == 0 && w2 == 0xFFFFFFFFu) {
    // A record named by its own weak reference: whether it still resolves is the caller's next
    // step, which rejects a slot or epoch that names no record.
    topicTypeWR->_manager = me->topicTypeTable._manager;
    topicTypeWR->_referentIndex = w1;
    topicTypeWR->_referentEpochAtCreation = w3;
    return 1;
  }
  // The first three words are the GUID's prefix and the fourth is its object id. Such a handle is
  // searched among the local topics, so an unknown GUID fails right here.
  const MIGRtpsGuid guid = {{w0, w1, w2}, w3};
  if (!PRESParticipant_getLocalTopicByGuid(me, topicTypeWR, &guid, worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "LocalTopicByGuid");
    return 0;
  }
  return 1;
}

// Marks the pair as ignored and removes the remote endpoints that use it. The steps are resolve,
// lock, mark, remove, unlock, and the fail reason turns to OK only when the removal has succeeded
// too.
int PRESParticipant_ignoreTopicByHandle(PRESParticipant *me, int *failReason,
                                        const PRESTypePluginInstanceHandle *handle, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_ignoreTopicByHandle";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, me == nullptr || handle == nullptr || worker == nullptr,
                    "me == (0) || handle == (0) || worker == (0)", return 0);
  // Two of the three hidden kinds are refused here; the secure builtin kind is let through,
  // although the iteration hides it.
  if (isHiddenKind(handle->keyHash[15]) && handle->keyHash[15] != PRES_TOPIC_KIND_BUILTIN_SECURE) {
    PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "invalid handle");
    return 0;
  }
  REDAWeakReference topicTypeWR{};
  if (!PRESParticipant_getTopicTypeByHandle(me, &topicTypeWR, handle, worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "TopicTypeByHandle");
    return 0;
  }
  // The mark is set under the table lock; the services then remove the endpoints with the table
  // lock still held but without this worker's first cursor, which their removals use.
  if (!PRESParticipant_lockTopicType(me, worker)) return 0;
  REDACursor *cursor = nullptr;
  PRESTopicTypeRW *rw = modifyRecord(me, &cursor, &topicTypeWR, METHOD, worker);
  if (rw != nullptr) {
    // The extra count keeps the record, and the mark with it, after the endpoints have gone. With
    // 2 endpoints the count becomes 3; two removals bring it to 1, so the record stays and later
    // endpoints of the pair still find the mark.
    ++rw->numRemoteEndpoints;
    // Set before the endpoints are removed, so that the mark is already in place while they go. It
    // is not taken back when their removal fails.
    rw->ignoreTopic = 1;
    REDACursor_finishReadWriteArea(cursor);
  }
  // Finished even when the record was not reached, and before the unlock, which starts the same
  // cursor object to find the area.
  if (cursor != nullptr) REDACursor_finish(cursor);
  int ok = 0;
  if (rw != nullptr) {
    int32_t removed = 0;
    if (!PRESParticipant_removeRemoteEndpointsByTopic(me, nullptr, &removed, &topicTypeWR, worker)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_REMOVE_FAILURE_s, "RemoteEndpointsByTopic");
    } else {
      ok = 1;
    }
  }
  PRESParticipant_unlockTopicType(me, worker);
  if (ok) PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
  return ok;
}

// Gives the names and, when the pair has a local topic, its property. The arguments and the handle
// are checked by PRESParticipant_getTopicTypeByHandle, which is why no precondition stands here.
int PRESParticipant_getTopicPropertyByHandle(PRESParticipant *me, int *failReason, PRESTopicProperty *property,
                                             char *topicName, int32_t topicNameMaxLength, char *typeName,
                                             int32_t typeNameMaxLength, const PRESTypePluginInstanceHandle *handle,
                                             REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_getTopicPropertyByHandle";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  REDAWeakReference topicTypeWR{};
  if (!PRESParticipant_getTopicTypeByHandle(me, &topicTypeWR, handle, worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "TopicTypeByHandle");
    return 0;
  }
  REDAWeakReference localTopicWR = invalidWR();
  // The names are copied before the local topic is tested, so the caller has them even when the
  // call then fails with RETCODE_UNSUPPORTED.
  if (!PRESParticipant_copyStringsFromTopicType(me, topicName, topicNameMaxLength, typeName, typeNameMaxLength,
                                                &localTopicWR, &topicTypeWR, nullptr, worker)) {
    PRES_logError(SUB, METHOD, &REDA_LOG_CURSOR_COPY_FAILURE_s, TABLE);
    return 0;
  }
  if (!PRESParticipant_isLocalTopicWRValid(&localTopicWR)) {
    // Known only through remote endpoints: no property to give.
    PRESParticipantTable_setFailReason(failReason, RETCODE_UNSUPPORTED);
    return 0;
  }
  if (!PRESParticipant_getPropertyFromLocalTopic(me, property, &localTopicWR, worker)) return 0;
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Names

int PRESParticipant_copyStringsFromTopicType(PRESParticipant *me, char *topicName, int32_t topicNameMaxLength,
                                             char *typeName, int32_t typeNameMaxLength,
                                             REDAWeakReference *localTopicWR, const REDAWeakReference *topicTypeWR,
                                             REDACursor *cursor, REDAWorker *worker) {
  // Copies whichever of the three outputs the caller asks for; a null output is skipped and is no
  // error. A given cursor is moved to the record and left running, so a caller walking the table
  // can pass its iterator.
  const char *const METHOD = "PRESParticipant_copyStringsFromTopicType";
  PRES_precondition(SUB, METHOD,
                    me == nullptr || topicTypeWR == nullptr || worker == nullptr || !isEnabled(me) ||
                        !PRESParticipant_isLocalTopicWRValid(topicTypeWR),
                    "me == (0) || topicTypeWR == (0) || worker == (0) || "
                    "!((me->_parent).state == PRES_ENTITY_STATE_ENABLED) || !((topicTypeWR)->_manager != (0) && "
                    "(topicTypeWR)->_index != ((int)-1))",
                    return 0);
  bool started = false;
  REDACursor *c = useCursor(cursor, me->topicTypeCursorPerWorker, &started, METHOD, worker);
  if (c == nullptr) return 0;
  int ok = 0;
  if (!REDACursor_gotoWeakReference(c, nullptr, topicTypeWR)) {
    // A warning, since the record may have been removed after the caller got its reference.
    PRES_logWarning(SUB, METHOD, &PRESLog_GOTO_WR_FAILURE_s, TABLE);
  } else if (const auto *key = static_cast<const PRESTopicTypeKey *>(REDACursor_getKey(c)); key == nullptr) {
    logTable(METHOD, PRESLog_GET_KEY_FAILURE_s);
  } else {
    // Success is assumed here and withdrawn by any copy that fails. The result is 1 only if all
    // requested outputs were filled, and after 0 some of them may still have been written.
    ok = 1;
    PRESParticipantStringTable strings = PRESParticipant_getStringTable(me);
    // Every requested copy is made even when one of them does not fit.
    if (topicName != nullptr &&
        !PRESParticipantStringTable_copy(&strings, topicName, topicNameMaxLength, &key->topicStringWR, worker)) {
      ok = 0;
    }
    if (typeName != nullptr &&
        !PRESParticipantStringTable_copy(&strings, typeName, typeNameMaxLength, &key->typeStringWR, worker)) {
      ok = 0;
    }
    if (localTopicWR != nullptr &&
        !REDACursor_copyReadWriteArea(c, nullptr, localTopicWR, sizeof *localTopicWR,
                                      static_cast<int>(offsetof(PRESTopicTypeRW, localTopicWR)), 0)) {
      PRES_logError(SUB, METHOD, &REDA_LOG_CURSOR_COPY_FAILURE_s, TABLE);
      ok = 0;
    }
  }
  if (started) REDACursor_finish(c);
  return ok;
}

// The result is 1 for equal names and 0 for different ones or after a failure. A given cursor
// serves both lookups in place of the worker's second one.
int PRESParticipant_equalTopicName(PRESParticipant *me, const REDAWeakReference *topicTypeWR1,
                                   const REDAWeakReference *topicTypeWR2, REDACursor *cursor, REDAWorker *worker) {
  return equalName(me, topicTypeWR1, topicTypeWR2, cursor, true, "PRESParticipant_equalTopicName", worker);
}

int PRESParticipant_equalTypeName(PRESParticipant *me, const REDAWeakReference *topicTypeWR1,
                                  const REDAWeakReference *topicTypeWR2, REDACursor *cursor, REDAWorker *worker) {
  return equalName(me, topicTypeWR1, topicTypeWR2, cursor, false, "PRESParticipant_equalTypeName", worker);
}

// ---------------------------------------------------------------------------------------------
// Iteration and locking

namespace {

// Enters or leaves the table's area through the worker's cursor.
int lockOrUnlock(PRESParticipant *me, bool enter, const char *method, REDAWorker *worker) {
  // No table, so no area to enter or leave: the case before creation and after destruction.
  if (me->topicTypeCursorPerWorker == nullptr) return 0;
  REDACursor *cursor = startCursor(me, worker, method, false);
  if (cursor == nullptr) return 0;
  // The cursor is started just to learn the table's exclusive area, and it is finished before the
  // area is entered, so the worker's first cursor is free for the work done under the lock.
  REDAExclusiveArea *ea = REDACursor_getTableEA(cursor);
  REDACursor_finish(cursor);
  const int done = enter ? REDAWorker_enterExclusiveArea(worker, nullptr, ea)
                         : REDAWorker_leaveExclusiveArea(worker, nullptr, ea);
  if (!done) PRES_logError(SUB, method, enter ? &QEX_LOG_SEMAPHORE_TAKE_FAILURE : &QEX_LOG_SEMAPHORE_GIVE_FAILURE);
  return done ? 1 : 0;
}

}  // namespace

// A successful call has to be followed by PRESParticipant_unlockTopicType from the same worker,
// because the area is entered in that worker's name.
int PRESParticipant_lockTopicType(PRESParticipant *me, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_lockTopicType";
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr, "me == (0) || worker == (0)", return 0);
  return lockOrUnlock(me, true, METHOD, worker);
}

// The worker's first cursor must be finished before this call, since it is started again here to
// find the area.
int PRESParticipant_unlockTopicType(PRESParticipant *me, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_unlockTopicType";
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr, "me == (0) || worker == (0)", return 0);
  return lockOrUnlock(me, false, METHOD, worker);
}

// Takes no lock of its own, so a caller that needs the table to hold still locks it first, as
// PRESParticipant_beginGetTopicTypes does. The caller also has to finish the cursor. recordCount
// may be null.
REDACursor *PRESParticipant_getTopicTypeIterator(PRESParticipant *me, int32_t *recordCount, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_getTopicTypeIterator";
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr, "me == (0) || worker == (0)", return nullptr);
  REDACursor *cursor = startCursor(me, worker, METHOD, false);
  if (cursor != nullptr && recordCount != nullptr) *recordCount = REDACursor_getTableRecordCount(cursor);
  return cursor;
}

// Locks the table and then starts the iterator. After success PRESParticipant_endGetTopicTypes has
// to follow, even if the walk stops early; after failure nothing is held. The iterator is the
// worker's first cursor, so operations made during the walk should not start that one again.
int PRESParticipant_beginGetTopicTypes(PRESParticipant *me, REDACursor **iterator, int32_t *recordCount,
                                       REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_beginGetTopicTypes";
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr || iterator == nullptr,
                    "me == (0) || worker == (0) || iterator == (0)", return 0);
  if (!PRESParticipant_lockTopicType(me, worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "PRESParticipant_lockTopicType");
    return 0;
  }
  *iterator = PRESParticipant_getTopicTypeIterator(me, recordCount, worker);
  if (*iterator == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "PRESParticipant_getTopicTypeIterator");
    // Without this the area would stay entered, as a caller that got 0 has no reason to call the
    // end function.
    PRESParticipant_unlockTopicType(me, worker);
    return 0;
  }
  // Placed before the first record, so that the first next call reads it.
  REDACursor_gotoTop(*iterator);
  return 1;
}

// Returns 1 with a handle for the next topic, or 0 at the end and on failure. The fail reason
// separates those two: OK means the walk is complete. It is not set when 1 is returned, and the
// handle counts only then, since a skipped record may have written to it.
int PRESParticipant_getNextTopicType(PRESParticipant *me, int *failReason, REDACursor *iterator,
                                     PRESTypePluginInstanceHandle *handle, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_getNextTopicType";
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr || handle == nullptr || iterator == nullptr,
                    "me == (0) || worker == (0) || handle == (0) || iterator == (0)", return 0);
  // Loops only to pass over records whose kind is hidden; all other outcomes return.
  for (;;) {
    if (!REDACursor_gotoNext(iterator)) {
      PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
      // Back before the first record, so that another call after the end starts a new walk.
      REDACursor_gotoTop(iterator);
      return 0;
    }
    if (REDACursor_getKey(iterator) == nullptr) {
      PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, TABLE);
      PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
      return 0;
    }
    REDAWeakReference localTopicWR{};
    if (!REDACursor_copyReadWriteArea(iterator, nullptr, &localTopicWR, sizeof localTopicWR,
                                      static_cast<int>(offsetof(PRESTopicTypeRW, localTopicWR)), 0)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "localTopicWR");
      PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
      return 0;
    }
    // A local topic is named by its own handle. If there is none, or its handle cannot be
    // obtained, the record's own reference is used below, so the topic still appears in the walk.
    if (PRESParticipant_isLocalTopicWRValid(&localTopicWR) &&
        PRESParticipant_getInstanceHandleFromLocalTopic(me, handle, &localTopicWR, worker)) {
      // The kind is tested only here, where the handle comes from a local topic and its last octet
      // holds the kind. In a record handle that octet is part of the epoch.
      if (isHiddenKind(handle->keyHash[15])) continue;
      return 1;
    }
    REDAWeakReference wr{};
    if (!REDACursor_lookupWeakReference(iterator, nullptr, &wr)) {
      logTable(METHOD, PRESLog_GET_WEAK_REFERENCE_FAILURE_s);
      PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
      return 0;
    }
    // Both handle forms can be passed to PRESParticipant_getTopicTypeByHandle, so the caller need
    // not know which one it got.
    PRESParticipant_topicTypeWRToInstanceHandle(handle, &wr);
    return 1;
  }
}

int PRESParticipant_endGetTopicTypes(PRESParticipant *me, REDACursor *iterator, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_endGetTopicTypes";
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr || iterator == nullptr,
                    "me == (0) || worker == (0) || iterator == (0)", return 0);
  // The iterator goes first, because the unlock starts the same cursor object to find the table's
  // area.
  REDACursor_finish(iterator);
  if (!PRESParticipant_unlockTopicType(me, worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "PRESParticipant_unlockTopicType");
    // The iterator is finished by now even though 0 is returned, so the caller must not use it
    // again.
    return 0;
  }
  return 1;
}
