#include "presentation/participant/participant_type_objects.h"

#include <cstring>

#include "containers/string.h"
#include "presentation/participant/remote/participant_remote_tables.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"
#include "types/type_library.h"
#include "types/type_object_assignability.h"
#include "types/type_object_factory.h"

const char *const PRES_TYPE_OBJECT_TABLE_NAME = "typeObject";

namespace {

constexpr uint32_t M = QEXLog_MODULE_PRES;
constexpr uint32_t SUB = PRESLog_SUBMODULE_PARTICIPANT;

const QEXLogMessage EXCEEDS_MAX_DESERIALIZED_sdd = {
    QEXLog_makeId(M, 1, 0x0A0), "%s:TypeObject exceeds max deserialized length (%d < %d)\n"};
const QEXLogMessage CANNOT_BE_SERIALIZED_sd = {
    QEXLog_makeId(M, 1, 0x0A1),
    "%s: TypeObject cannot be serialized. Increase participant.resource_limits.type_object_max_serialized_length "
    "(%d)\n"};
const QEXLogMessage NOT_EQUIVALENT_ss = {QEXLog_makeId(M, 1, 0x0A2), "types are not equivalent: %s, %s\n"};
const QEXLogMessage NOT_ASSIGNABLE_ss = {QEXLog_makeId(M, 1, 0x0A5), "type %s is not assignable from %s\n"};
const QEXLogMessage TAKE_SEMAPHORE_FAILURE = {QEXLog_makeId(M, 1, 0x0A3), "!take semaphore\n"};
const QEXLogMessage GIVE_SEMAPHORE_FAILURE = {QEXLog_makeId(M, 1, 0x0A4), "!give semaphore\n"};

constexpr const char *DISABLED = "TypeObject usage is disabled";
// A peer may announce any identifier beside its TypeObject: one that names a stored TypeObject
// of other content is not taken for it.
constexpr const char *DIFFERENT_CONTENT = "TypeObject differs from the one stored with its identifier";

bool isNull(const REDAWeakReference *wr) { return PRESParticipant_isNullTypeObjectWR(wr); }

void setNull(REDAWeakReference *wr) {
  REDAWeakReference_setInvalid(wr);
  wr->_manager = nullptr;
}

void logTable(const char *method, const QEXLogMessage &message) {
  PRES_logError(SUB, method, &message, PRES_TYPE_OBJECT_TABLE_NAME);
}

REDACursor *startCursor(PRESParticipant *me, REDAWorker *worker, const char *method, bool lock) {
  return PRESParticipantTable_startCursor(me->typeObjectCursorPerWorker, worker, method, PRES_TYPE_OBJECT_TABLE_NAME,
                                          lock);
}

// Adds one use of the kind to the record the cursor stands on.
int countUse(REDACursor *cursor, int isRemoteEndpoint, const char *method) {
  auto *rw = static_cast<PRESTypeObjectRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
  if (rw == nullptr) {
    logTable(method, PRESLog_MODIFY_FAILURE_s);
    return 0;
  }
  ++(isRemoteEndpoint ? rw->_numRemoteEndpoints : rw->_numLocalTopics);
  REDACursor_finishReadWriteArea(cursor);
  return 1;
}

enum class Hit { NONE, COUNTED, DIFFERENT, FAILED };

// On a record with the key (the cursor started, the table locked): the use is counted when the
// stored TypeObject has the given one's content.
Hit countExisting(REDACursor *cursor, const PRESTypeObjectKey &key, QEXCdrTypeObject *typeObject,
                  int isRemoteEndpoint, REDAWeakReference *typeObjectWR, const char *method) {
  if (!REDACursor_gotoKeyEqual(cursor, nullptr, &key)) return Hit::NONE;
  const auto *ro = static_cast<const PRESTypeObjectRO *>(REDACursor_getReadOnlyArea(cursor));
  if (!QEXCdrTypeObject_equalsNoLog(ro->typeObject, typeObject)) {
    PRES_logWarning(SUB, method, &PRESLog_TEXT_s, DIFFERENT_CONTENT);
    return Hit::DIFFERENT;
  }
  if (!REDACursor_lookupWeakReference(cursor, nullptr, typeObjectWR)) {
    logTable(method, PRESLog_GET_WEAK_REFERENCE_FAILURE_s);
    setNull(typeObjectWR);
    return Hit::FAILED;
  }
  if (!countUse(cursor, isRemoteEndpoint, method)) {
    setNull(typeObjectWR);
    return Hit::FAILED;
  }
  return Hit::COUNTED;
}

// Stores typeObject (owned by the record from then on) under the key with one use of the kind.
int storeNew(PRESParticipant *me, REDACursor *cursor, const PRESTypeObjectKey &key, QEXCdrTypeObject *typeObject,
             int isRemoteEndpoint, REDAWeakReference *typeObjectWR, const char *method) {
  PRESTypeObjectRO ro{typeObject};
  int exists = 0;
  auto *rw = static_cast<PRESTypeObjectRW *>(REDACursor_assertAndModifyReadWriteArea(
      cursor, nullptr, &exists, typeObjectWR, &key, &ro, me->recordEa));
  if (rw == nullptr) {
    PRES_logError(SUB, method, &PRESLog_ASSERT_FAILURE_s, PRES_TYPE_OBJECT_TABLE_NAME);
    setNull(typeObjectWR);
    return 0;
  }
  rw->_numRemoteEndpoints = isRemoteEndpoint ? 1 : 0;
  rw->_numLocalTopics = isRemoteEndpoint ? 0 : 1;
  REDACursor_finishReadWriteArea(cursor);
  return 1;
}

void printCount(const char *label, int32_t value, int32_t indent) {
  REDAString_printIndent(indent);
  QEXLog_printf("%s %d\n", label, value);
}

}  // namespace

int32_t PRESTypeObjectKey_compare(const void *left, const void *right) {
  const int r = std::memcmp(left, right, PRES_TYPE_OBJECT_ID_LENGTH);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int PRESTypeObjectKey_hash(const void *key, int32_t bucketCount) {
  if (bucketCount <= 1) return 0;
  uint32_t words[4];
  std::memcpy(words, key, sizeof words);
  const uint32_t sum = words[0] + words[1] + words[2] + words[3];
  return static_cast<int>(sum % static_cast<uint32_t>(bucketCount));
}

void PRESTypeObjectKey_print(const void *key, const char *description, int32_t indent) {
  const auto *k = static_cast<const PRESTypeObjectKey *>(key);
  REDAString_printLabel(description, indent);
  QEXLog_printf("typeObjectMd5=");
  for (unsigned char b : k->typeObjectMd5) QEXLog_printf("%x ", b);
  QEXLog_printf("\n");
}

void PRESTypeObjectRW_print(const void *rw, const char *description, int32_t indent) {
  const auto *r = static_cast<const PRESTypeObjectRW *>(rw);
  REDAString_printLabel(description, indent);
  QEXLog_printf("\n");
  printCount("numLocalTopics", r->_numLocalTopics, indent + 1);
  printCount("numRemoteEndpoints", r->_numRemoteEndpoints, indent + 1);
}

namespace {

int32_t compareAnyReadOnlyArea(const void *, const void *) { return 0; }

int32_t compareReadWriteArea(const void *left, const void *right) {
  const auto *a = static_cast<const PRESTypeObjectRW *>(left);
  const auto *b = static_cast<const PRESTypeObjectRW *>(right);
  if (a->_numRemoteEndpoints != b->_numRemoteEndpoints) return a->_numRemoteEndpoints < b->_numRemoteEndpoints ? -1 : 1;
  if (a->_numLocalTopics != b->_numLocalTopics) return a->_numLocalTopics < b->_numLocalTopics ? -1 : 1;
  return 0;
}

}  // namespace

void PRESParticipant_finalizeTypeObjectRecord(void *participant, void *, void *readOnlyArea, void *,
                                              REDAWorker *) {
  auto *me = static_cast<PRESParticipant *>(participant);
  auto *ro = static_cast<PRESTypeObjectRO *>(readOnlyArea);
  if (me == nullptr || ro == nullptr || ro->typeObject == nullptr) return;
  QEXCdrTypeObjectFactory_deleteTypeObject(me->typeObjectFactory, ro->typeObject);
}

int PRESParticipant_createTypeObjectTable(PRESParticipant *me, REDAWorker *worker) {
  REDAOrderedDataType key, ro, rw;
  REDAOrderedDataType_define(&key, sizeof(PRESTypeObjectKey), 4, &PRESTypeObjectKey_compare,
                             &PRESTypeObjectKey_print);
  REDAOrderedDataType_define(&ro, sizeof(PRESTypeObjectRO), alignof(PRESTypeObjectRO), &compareAnyReadOnlyArea,
                             nullptr);
  REDAOrderedDataType_define(&rw, sizeof(PRESTypeObjectRW), alignof(PRESTypeObjectRW), &compareReadWriteArea,
                             &PRESTypeObjectRW_print);
  const REDAHashDefinition hash = {&PRESTypeObjectKey_hash, me->_property.typeObjectTable.hashBucketCount};
  const REDAFastBufferPoolGrowthProperty growth = me->_property.typeObjectTable.growth;
  return PRESParticipantTable_create(me->tableDatabase, &me->typeObjectTable, &me->typeObjectCursorPerWorker, 1,
                                     PRES_TYPE_OBJECT_TABLE_NAME, &key, &ro, &rw, &hash, me->tableEa,
                                     &PRESParticipant_finalizeTypeObjectRecord, me, &growth, "PRESParticipant_new",
                                     worker);
}

void PRESParticipant_destroyTypeObjectTable(PRESParticipant *me, REDAWorker *worker) {
  PRESParticipantTable_destroy(me->tableDatabase, &me->typeObjectTable, &me->typeObjectCursorPerWorker, 1, worker);
}

int PRESParticipant_assertTypeObject(PRESParticipant *me, int *failReason, REDAWeakReference *typeObjectWR,
                                     const unsigned char *typeObjectMd5, QEXCdrTypeObject *typeObject,
                                     int isRemoteEndpoint, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_assertTypeObject";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, me == nullptr, "me == (0)", return 0);
  PRES_precondition(SUB, METHOD, typeObjectWR == nullptr, "typeObjectWR == (0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return 0);
  PRES_precondition(SUB, METHOD, typeObjectMd5 == nullptr && typeObject != nullptr,
                    "typeObjectMd5 == (0) && typeObject != (0)", return 0);
  PRES_precondition(SUB, METHOD, me->_parent.state.load() != PRES_ENTITY_STATE_ENABLED,
                    "!((me->_parent).state == PRES_ENTITY_STATE_ENABLED)", return 0);
  setNull(typeObjectWR);
  if (typeObject == nullptr) return 1;
  const int32_t maxDeserialized = me->_property.typeObjectMaxDeserializedLength;
  if (maxDeserialized == 0 || me->typeObjectFactory == nullptr) {
    PRES_logWarning(SUB, METHOD, &PRESLog_TEXT_s, DISABLED);
    return 1;
  }
  REDACursor *cursor = startCursor(me, worker, METHOD, true);
  if (cursor == nullptr) return 0;
  PRESTypeObjectKey key{};
  std::memcpy(key.typeObjectMd5, typeObjectMd5, sizeof key.typeObjectMd5);

  int ok = 0;
  QEXCdrTypeObject *copy = nullptr;
  switch (countExisting(cursor, key, typeObject, isRemoteEndpoint, typeObjectWR, METHOD)) {
    case Hit::COUNTED:
    case Hit::DIFFERENT:
      PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
      ok = 1;
      break;
    case Hit::FAILED:
      break;
    case Hit::NONE: {
      const int32_t size = maxDeserialized == -1
                               ? 0
                               : QEXCdrTypeObjectFactory_getTypeObjectDeserializedSize(me->typeObjectFactory,
                                                                                        typeObject);
      if (maxDeserialized != -1 && (size < 0 || size > maxDeserialized)) {
        PRES_logWarning(SUB, METHOD, &EXCEEDS_MAX_DESERIALIZED_sdd, METHOD, maxDeserialized, size);
        PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
        ok = 1;
        break;
      }
      copy = QEXCdrTypeObjectFactory_copyTypeObject(me->typeObjectFactory, typeObject, 0);
      if (copy == nullptr) {
        PRES_logError(SUB, METHOD, &PRESLog_CREATE_FAILURE_s, "TypeObject copy");
        break;
      }
      if (!QEXCdrTypeObject_equalsNoLog(copy, typeObject)) {
        PRES_logError(SUB, METHOD, &QEX_LOG_PRECONDITION_s, "!QEXCdrTypeObject_equals(typeObjectCopy, typeObject)");
        break;
      }
      if (storeNew(me, cursor, key, copy, isRemoteEndpoint, typeObjectWR, METHOD)) {
        copy = nullptr;  // the record's now
        PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
        ok = 1;
      }
      break;
    }
  }
  if (copy != nullptr) QEXCdrTypeObjectFactory_deleteTypeObject(me->typeObjectFactory, copy);
  REDACursor_finish(cursor);
  return ok;
}

int PRESParticipant_assertTypeObjectFromTypeCode(PRESParticipant *me, REDAWeakReference *typeObjectWR,
                                                 const QEXCdrTypeCode *typeCode, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_assertTypeObjectFromTypeCode";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == (0)", return 0);
  PRES_precondition(SUB, METHOD, typeObjectWR == nullptr, "typeObjectWR == (0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return 0);
  setNull(typeObjectWR);
  if (typeCode == nullptr) {
    PRES_logWarning(SUB, METHOD, &PRESLog_TEXT_s, "TypeCode not available");
    return 1;
  }
  if (me->_property.typeObjectMaxDeserializedLength == 0 || me->typeObjectFactory == nullptr) {
    QEXLog_emit(PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL, METHOD, &PRESLog_TEXT_s, DISABLED);
    return 1;
  }
  if (me->_property.typeObjectMaxSerializedLength == 0) {
    QEXLog_emit(PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL, METHOD, &CANNOT_BE_SERIALIZED_sd, METHOD,
                me->_property.typeObjectMaxSerializedLength);
    return 1;
  }
  PRESTypeObjectKey key{};
  QEXCdrTypeObject *built =
      QEXCdrTypeObjectFactory_createTypeObjectBufferFromTypeCode(me->typeObjectFactory, key.typeObjectMd5, typeCode);
  if (built == nullptr) {
    PRES_logWarning(SUB, METHOD, &PRESLog_CREATE_FAILURE_s, "TypeObject from TypeCode");
    return 1;
  }
  REDACursor *cursor = startCursor(me, worker, METHOD, true);
  int ok = 0;
  if (cursor != nullptr) {
    switch (countExisting(cursor, key, built, 0, typeObjectWR, METHOD)) {
      case Hit::COUNTED:
      case Hit::DIFFERENT:
        ok = 1;
        break;
      case Hit::FAILED:
        break;
      case Hit::NONE:
        if (storeNew(me, cursor, key, built, 0, typeObjectWR, METHOD)) {
          built = nullptr;
          ok = 1;
        }
        break;
    }
    REDACursor_finish(cursor);
  }
  if (built != nullptr) QEXCdrTypeObjectFactory_deleteTypeObject(me->typeObjectFactory, built);
  return ok;
}

int PRESParticipant_removeTypeObject(PRESParticipant *me, const REDAWeakReference *typeObjectWR, int isLocalTopic,
                                     REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_removeTypeObject";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == (0)", return 0);
  PRES_precondition(SUB, METHOD, typeObjectWR == nullptr, "typeObjectWR == (0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return 0);
  PRES_precondition(SUB, METHOD, isNull(typeObjectWR),
                    "!((typeObjectWR)->_manager != (0) && (typeObjectWR)->_index != ((int)-1))", return 0);
  REDACursor *cursor = startCursor(me, worker, METHOD, true);
  if (cursor == nullptr) return 0;
  int ok = 0;
  if (!REDACursor_gotoWeakReference(cursor, nullptr, typeObjectWR)) {
    PRES_logWarning(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "TypeObject not found");
    ok = 1;
  } else if (auto *rw = static_cast<PRESTypeObjectRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
             rw == nullptr) {
    logTable(METHOD, PRESLog_MODIFY_FAILURE_s);
  } else {
    int32_t &count = isLocalTopic ? rw->_numLocalTopics : rw->_numRemoteEndpoints;
    if (count <= 0) {
      // Nothing of that kind to give back: the record is left as it is.
      PRES_logError(SUB, METHOD, &QEX_LOG_PRECONDITION_s,
                    isLocalTopic ? "typeObjectRW->_numLocalTopics < 0" : "typeObjectRW->_numRemoteEndpoints < 0");
      REDACursor_finishReadWriteArea(cursor);
    } else {
      --count;
      const bool unused = rw->_numLocalTopics == 0 && rw->_numRemoteEndpoints == 0;
      REDACursor_finishReadWriteArea(cursor);
      if (!unused) {
        ok = 1;
      } else if (!REDACursor_removeRecord(cursor, nullptr, nullptr)) {
        PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "remove record from table");
      } else {
        ok = 1;
      }
    }
  }
  REDACursor_finish(cursor);
  return ok;
}

QEXCdrTypeObject *PRESParticipant_getTypeObject(PRESParticipant *me, unsigned char *typeObjectMd5,
                                                const REDAWeakReference *typeObjectWR, REDACursor *cursor,
                                                REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_getTypeObject";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == (0)", return nullptr);
  PRES_precondition(SUB, METHOD, typeObjectWR == nullptr, "typeObjectWR == (0)", return nullptr);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return nullptr);
  if (isNull(typeObjectWR)) return nullptr;
  REDACursor *c = cursor != nullptr ? cursor : startCursor(me, worker, METHOD, true);
  if (c == nullptr) return nullptr;
  QEXCdrTypeObject *typeObject = nullptr;
  if (REDACursor_gotoWeakReference(c, nullptr, typeObjectWR)) {
    if (typeObjectMd5 != nullptr) {
      std::memcpy(typeObjectMd5, static_cast<const PRESTypeObjectKey *>(REDACursor_getKey(c))->typeObjectMd5,
                  PRES_TYPE_OBJECT_ID_LENGTH);
    }
    typeObject = static_cast<const PRESTypeObjectRO *>(REDACursor_getReadOnlyArea(c))->typeObject;
  }
  if (cursor == nullptr) REDACursor_finish(c);
  return typeObject;
}

QEXCdrTypeObject *PRESParticipant_getTypeObjectCopy(PRESParticipant *me, unsigned char *typeObjectMd5,
                                                    const REDAWeakReference *typeObjectWR, int forceDynamic,
                                                    REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_getTypeObjectCopy";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == (0)", return nullptr);
  PRES_precondition(SUB, METHOD, typeObjectWR == nullptr, "typeObjectWR == (0)", return nullptr);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return nullptr);
  if (isNull(typeObjectWR)) return nullptr;
  // Started without the lock: the record, once removed, stays until this cursor is finished.
  REDACursor *cursor = startCursor(me, worker, METHOD, false);
  if (cursor == nullptr) return nullptr;
  QEXCdrTypeObject *copy = nullptr;
  if (REDACursor_gotoWeakReference(cursor, nullptr, typeObjectWR)) {
    if (typeObjectMd5 != nullptr) {
      std::memcpy(typeObjectMd5, static_cast<const PRESTypeObjectKey *>(REDACursor_getKey(cursor))->typeObjectMd5,
                  PRES_TYPE_OBJECT_ID_LENGTH);
    }
    QEXCdrTypeObject *stored = static_cast<const PRESTypeObjectRO *>(REDACursor_getReadOnlyArea(cursor))->typeObject;
    copy = QEXCdrTypeObjectFactory_copyTypeObject(me->typeObjectFactory, stored, forceDynamic);
    if (copy == nullptr) PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "copy TypeObject");
  }
  REDACursor_finish(cursor);
  return copy;
}

int32_t PRESParticipant_getTypeObjectCount(PRESParticipant *me, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_getTypeObjectCount";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == (0)", return -1);
  REDACursor *cursor = startCursor(me, worker, METHOD, true);
  if (cursor == nullptr) return -1;
  const int32_t count = REDACursor_getTableRecordCount(cursor);
  REDACursor_finish(cursor);
  return count;
}

int PRESParticipant_compareTypeObjects(PRESParticipant *me, const REDAWeakReference *typeObjectWR1,
                                       const REDAWeakReference *typeObjectWR2, int isAssignability,
                                       const QEXCdrTypeObjectAssignabilityProperty *assignabilityProperty,
                                       REDACursor *cursor, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_compareTypeObjects";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == (0)", return 0);
  PRES_precondition(SUB, METHOD, typeObjectWR1 == nullptr, "typeObjectWR1 == (0)", return 0);
  PRES_precondition(SUB, METHOD, typeObjectWR2 == nullptr, "typeObjectWR2 == (0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return 0);
  if (isNull(typeObjectWR1) || isNull(typeObjectWR2)) {
    PRES_logWarning(SUB, METHOD, &PRESLog_TEXT_s, "TypeObject not available");
    return 0;
  }
  if (typeObjectWR1->_manager == typeObjectWR2->_manager &&
      typeObjectWR1->_referentIndex == typeObjectWR2->_referentIndex) {
    return 1;
  }
  // Both TypeObjects are read through one started cursor, so that neither can be reclaimed before
  // the comparison is over.
  REDACursor *c = cursor != nullptr ? cursor : startCursor(me, worker, METHOD, true);
  if (c == nullptr) return 0;
  int result = 0;
  QEXCdrTypeObject *first = PRESParticipant_getTypeObject(me, nullptr, typeObjectWR1, c, worker);
  QEXCdrTypeObject *second = first == nullptr ? nullptr : PRESParticipant_getTypeObject(me, nullptr, typeObjectWR2, c, worker);
  if (first == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_GET_FAILURE_s, "first TypeObject");
  } else if (second == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_GET_FAILURE_s, "second TypeObject");
  } else if (isAssignability ? QEXCdrTypeObject_is_assignable_w_property(first, second, assignabilityProperty) != 0
                              : QEXCdrTypeObject_equalsNoLog(first, second) != 0) {
    result = 1;
  } else {
    // A refused match is told, whichever rule refused it.
    char name1[256] = "";
    char name2[256] = "";
    if (!QEXCdrTypeObject_getQualifiedTypeName(first, name1, sizeof name1)) name1[0] = '\0';
    if (!QEXCdrTypeObject_getQualifiedTypeName(second, name2, sizeof name2)) name2[0] = '\0';
    PRES_logWarning(SUB, METHOD, isAssignability ? &NOT_ASSIGNABLE_ss : &NOT_EQUIVALENT_ss, name1, name2);
  }
  if (cursor == nullptr) REDACursor_finish(c);
  return result;
}

namespace {

// Enters (or leaves) the table's exclusive area through the worker's cursor.
int holdTable(PRESParticipant *me, REDAWorker *worker, bool enter, const char *method) {
  PRES_precondition(SUB, method, me == nullptr || worker == nullptr, "me == (0) || worker == (0)", return 0);
  REDACursor *cursor = startCursor(me, worker, method, false);
  if (cursor == nullptr) return 0;
  REDAExclusiveArea *ea = REDACursor_getTableEA(cursor);
  REDACursor_finish(cursor);
  if (enter) {
    if (!REDAWorker_enterExclusiveArea(worker, nullptr, ea)) {
      PRES_logError(SUB, method, &TAKE_SEMAPHORE_FAILURE);
      return 0;
    }
  } else if (!REDAWorker_leaveExclusiveArea(worker, nullptr, ea)) {
    PRES_logError(SUB, method, &GIVE_SEMAPHORE_FAILURE);
    return 0;
  }
  return 1;
}

}  // namespace

int PRESParticipant_lockTypeObjectTable(PRESParticipant *me, REDAWorker *worker) {
  return holdTable(me, worker, true, "PRESParticipant_lockTypeObjectTable");
}

int PRESParticipant_unlockTypeObjectTable(PRESParticipant *me, REDAWorker *worker) {
  return holdTable(me, worker, false, "PRESParticipant_unlockTypeObjectTable");
}

REDACursor *PRESParticipant_getTypeObjectTableIterator(PRESParticipant *me, int32_t *recordCount,
                                                       REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_getTypeObjectTableIterator";
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr, "me == (0) || worker == (0)", return nullptr);
  REDACursor *cursor = startCursor(me, worker, METHOD, false);
  if (cursor == nullptr) return nullptr;
  if (recordCount != nullptr) *recordCount = REDACursor_getTableRecordCount(cursor);
  REDACursor_gotoTop(cursor);
  return cursor;
}

int PRESParticipant_beginGetTypeObjectTable(PRESParticipant *me, REDACursor **iterator, int32_t *recordCount,
                                            REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_beginGetTypeObjectTable";
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr || iterator == nullptr,
                    "me == (0) || worker == (0) || iterator == (0)", return 0);
  if (!PRESParticipant_lockTypeObjectTable(me, worker)) {
    PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "lockTypeObjectTable");
    return 0;
  }
  *iterator = PRESParticipant_getTypeObjectTableIterator(me, recordCount, worker);
  if (*iterator == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_GET_FAILURE_s, "PRESParticipant_getTypeObjectTableIterator");
    PRESParticipant_unlockTypeObjectTable(me, worker);
    return 0;
  }
  return 1;
}

int PRESParticipant_endGetTypeObjectTable(PRESParticipant *me, REDACursor *iterator, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_endGetTypeObjectTable";
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr || iterator == nullptr,
                    "me == (0) || worker == (0) || iterator == (0)", return 0);
  REDACursor_finish(iterator);
  if (!PRESParticipant_unlockTypeObjectTable(me, worker)) {
    PRES_logError(SUB, METHOD, &PRESLog_GET_FAILURE_s, "PRESParticipant_unlockTypeObjectTable");
    return 0;
  }
  return 1;
}
