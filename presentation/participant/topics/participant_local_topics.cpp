#include "presentation/participant/topics/participant_local_topics.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "containers/string.h"
#include "presentation/participant/remote/participant_remote_tables.h"
#include "presentation/participant/participant_strings.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/participant/topics/participant_topic_types.h"
#include "presentation/participant/topics/topic_waiters.h"
#include "presentation/values/pool_offsets.h"
#include "presentation/pres_log.h"
#include "presentation/values/property.h"

const char *const PRES_LOCAL_TOPIC_TABLE_NAME = "localTopic";
const char *const PRES_ALLOW_DUPLICATE_TOPIC_PROPERTY = "dds.participant.allow_duplicate_topic";
const QEXLogMessage PRESLog_TOPIC_NOT_ENABLED_s = {QEXLog_makeId(QEXLog_MODULE_PRES, 3, 0x31C), "%s not enabled\n"};
const QEXLogMessage PRESLog_RETURN_BUFFER_FAILURE_s = {QEXLog_makeId(QEXLog_MODULE_PRES, 3, 0x302),
                                                       "!return buffer for %s\n"};
const QEXLogMessage PRESLog_INVALID_TOPIC = {QEXLog_makeId(QEXLog_MODULE_PRES, 3, 0x310), "invalid topic\n"};

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PARTICIPANT;
constexpr uint32_t M = QEXLog_MODULE_PRES;
const char *const TABLE = PRES_LOCAL_TOPIC_TABLE_NAME;

const QEXLogMessage EXCEED_MAX_sd = {QEXLog_makeId(M, 3, 0x303), "%s exceed maximum count %d\n"};
const QEXLogMessage HAS_ENDPOINTS_d = {QEXLog_makeId(M, 3, 0x313), "has %d endpoints on topic\n"};

void logTable(const char *method, const QEXLogMessage &message) { PRES_logError(SUB, method, &message, TABLE); }

REDACursor *startCursor(PRESParticipant *me, REDAWorker *worker, const char *method, bool lock) {
  return PRESParticipantTable_startCursor(me->localTopicCursorPerWorker, worker, method, TABLE, lock);
}

bool isEnabled(const PRESParticipant *me) { return me->_parent.state.load() == PRES_ENTITY_STATE_ENABLED; }

REDAWeakReference invalidWR() {
  REDAWeakReference wr;
  REDAWeakReference_setInvalid(&wr);
  return wr;
}

bool sameWR(const REDAWeakReference &a, const REDAWeakReference &b) { return std::memcmp(&a, &b, sizeof a) == 0; }

size_t userObjectAlignment(const PRESParticipantProperty *p) {
  return std::max<size_t>(alignof(std::max_align_t), p->topicUserObjectAlignment > 0
                                                         ? static_cast<size_t>(p->topicUserObjectAlignment)
                                                         : 1);
}

bool allowDuplicateTopics(const PRESParticipant *me) {
  int value = 0;
  return PRESSequenceProperty_getBoolean(&me->_property.parameter.properties, &value,
                                         PRES_ALLOW_DUPLICATE_TOPIC_PROPERTY) &&
         value != 0;
}

// Kinds that the topic count limit leaves alone: built-in and vendor-specific kinds and the
// function interface's own topics.
bool isCountedKind(uint32_t kind) { return PRESEntity_isCountedKind(kind); }

// Topics of these ids get no user object of the function interface.
bool hasNoUserObject(uint32_t objectId) { return !PRESEntity_hasUserObject(objectId); }

// Runs use on the record's open read-write area; the result is use's, or 0 when the record
// cannot be opened.
template <typename F>
int withLocalTopic(PRESParticipant *me, const REDAWeakReference *localTopicWR, const char *method, F use,
                   REDAWorker *worker) {
  REDACursor *cursor = nullptr;
  PRESLocalTopicRW *rw =
      PRESParticipant_openLocalTopic(me, &cursor, localTopicWR, method, PRES_LOCAL_TOPIC_FIRST_CURSOR, worker);
  const int result = rw != nullptr ? use(rw) : 0;
  if (cursor != nullptr) REDACursor_finish(cursor);
  return result;
}

// Copies topic data into the record's sequence, taking a buffer from the pool first when it has
// none. Logs with "localTopic".
bool storeTopicData(PRESParticipant *me, PRESSequenceOctet *stored, const PRESSequenceOctet *data,
                    const char *method) {
  if (stored->_buffer == nullptr && !PRESParticipant_getBufferForSequenceOctet(stored, me->topicDataPool)) {
    PRES_logError(SUB, method, &PRESLog_GET_BUFFER_FAILURE_s, TABLE);
    return false;
  }
  if (!PRESSequenceOctet_copy(stored, data)) {
    PRES_logError(SUB, method, &PRESLog_COPY_SEQUENCE_FAILURE_s, TABLE);
    return false;
  }
  return true;
}

}  // namespace

PRESLocalTopicRW *PRESParticipant_openLocalTopic(PRESParticipant *me, REDACursor **cursorOut,
                                                 const REDAWeakReference *localTopicWR, const char *method, int flags,
                                                 REDAWorker *worker) {
  REDACursor *cursor = PRESParticipantTable_startCursor(
      (flags & PRES_LOCAL_TOPIC_SECOND_CURSOR) != 0 ? me->localTopicCursorPerWorker2 : me->localTopicCursorPerWorker,
      worker, method, TABLE, false);
  *cursorOut = cursor;
  if (cursor == nullptr) return nullptr;
  if (!REDACursor_gotoWeakReference(cursor, nullptr, localTopicWR)) {
    if ((flags & PRES_LOCAL_TOPIC_GOTO_WARNING) != 0) {
      PRES_logWarning(SUB, method, &PRESLog_GOTO_WR_FAILURE_s, TABLE);
    } else if ((flags & PRES_LOCAL_TOPIC_SILENT_GOTO) == 0) {
      logTable(method, PRESLog_GOTO_WR_FAILURE_s);
    }
    return nullptr;
  }
  auto *rw = static_cast<PRESLocalTopicRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
  if (rw == nullptr) logTable(method, PRESLog_MODIFY_FAILURE_s);
  return rw;
}

int PRESParticipant_getLocalTypeWRFromLocalTopic(PRESParticipant *me, REDAWeakReference *localTypeWR,
                                                 const REDAWeakReference *localTopicWR,
                                                 const QEXLogMessage *gotoMessage, const char *method,
                                                 REDAWorker *worker) {
  REDACursor *cursor = startCursor(me, worker, method, false);
  if (cursor == nullptr) return 0;
  int found = 0;
  if (!REDACursor_gotoWeakReference(cursor, nullptr, localTopicWR)) {
    PRES_logError(SUB, method, gotoMessage, TABLE);
  } else {
    *localTypeWR = static_cast<const PRESLocalTopicRO *>(REDACursor_getReadOnlyArea(cursor))->localTypeWR;
    found = 1;
  }
  REDACursor_finish(cursor);
  return found;
}

// ---------------------------------------------------------------------------------------------
// Records and table

int32_t PRESParticipant_compareWeakReferencePair(const void *left, const void *right) {
  const auto *a = static_cast<const REDAWeakReference *>(left);
  const auto *b = static_cast<const REDAWeakReference *>(right);
  const int first = REDAWeakReference_compare(&a[0], &b[0]);
  return first != 0 ? first : REDAWeakReference_compare(&a[1], &b[1]);
}
static_assert(sizeof(PRESLocalTopicKey) == 2 * sizeof(REDAWeakReference), "the key is two weak references");

void PRESLocalTopicKey_print(const void *key, const char *description, int32_t indent) {
  const auto *k = static_cast<const PRESLocalTopicKey *>(key);
  REDAString_printHeading(description, indent);
  REDAWeakReference_print(&k->topicNameWR, "topicNameWR", indent + 1);
  REDAWeakReference_print(&k->typeNameWR, "typeNameWR", indent + 1);
}

int32_t PRESLocalTopicRO_compare(const void *left, const void *right) { return REDAWeakReference_compare(left, right); }

void PRESLocalTopicRO_print(const void *ro, const char *description, int32_t indent) {
  REDAWeakReference_print(&static_cast<const PRESLocalTopicRO *>(ro)->localTypeWR, description, indent);
}

int32_t PRESLocalTopicRW_compare(const void *left, const void *right) {
  const int c = std::memcmp(left, right, sizeof(PRESLocalTopicRW));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void PRESLocalTopicRW_print(const void *rw, const char *description, int32_t indent) {
  const auto *r = static_cast<const PRESLocalTopicRW *>(rw);
  REDAString_printHeading(description, indent);
  REDAString_printIndent(indent + 1);
  if (r->topic == nullptr) {
    QEXLog_printf("topic = NULL\n");
  } else {
    QEXLog_printf("topic = %p\n", static_cast<void *>(r->topic));
  }
  REDAString_printHeading("inconsistentTopicStatus", indent + 1);
  REDAString_printLabel("totalCount", indent + 2);
  QEXLog_printf("%ld\n", static_cast<long>(r->inconsistentTopicStatus.totalCount));
  REDAString_printLabel("totalCountChange", indent + 2);
  QEXLog_printf("%ld\n", static_cast<long>(r->inconsistentTopicStatus.totalCountChange));
  REDAString_printIndent(indent + 1);
  if (r->listener == nullptr) {
    QEXLog_printf("listener = NULL\n");
  } else {
    QEXLog_printf("listener = %p\n", static_cast<const void *>(r->listener));
  }
  REDAString_printIndent(indent + 1);
  QEXLog_printf("listenerMask = %x\n", r->listenerMask);
}

size_t PRESParticipant_getTopicUserObjectOffset(const PRESParticipantProperty *property) {
  const size_t alignment = userObjectAlignment(property);
  return (sizeof(PRESLocalTopicRW) + alignment - 1) / alignment * alignment;
}

size_t PRESParticipant_getLocalTopicRWSize(const PRESParticipantProperty *property) {
  if (property->topicUserObjectSize <= 0) return sizeof(PRESLocalTopicRW);
  return PRESParticipant_getTopicUserObjectOffset(property) + static_cast<size_t>(property->topicUserObjectSize);
}

int PRESParticipant_createLocalTopicTable(PRESParticipant *me, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_createLocalTopicTable";
  const PRESParticipantProperty *p = &me->_property;
  const size_t rwSize = PRESParticipant_getLocalTopicRWSize(p);
  if (p->topicUserObjectSize < 0 || rwSize > static_cast<size_t>(INT32_MAX)) {
    PRES_logError(SUB, METHOD, &PRESLog_CREATE_TABLE_FAILURE_s, TABLE);
    return 0;
  }
  const size_t rwAlignment = p->topicUserObjectSize > 0 ? userObjectAlignment(p) : alignof(PRESLocalTopicRW);
  REDAOrderedDataType key;
  REDAOrderedDataType_define(&key, sizeof(PRESLocalTopicKey), alignof(PRESLocalTopicKey),
                             &PRESParticipant_compareWeakReferencePair, &PRESLocalTopicKey_print);
  REDAOrderedDataType ro;
  REDAOrderedDataType_define(&ro, sizeof(PRESLocalTopicRO), alignof(PRESLocalTopicRO), &PRESLocalTopicRO_compare,
                             &PRESLocalTopicRO_print);
  REDAOrderedDataType rw;
  REDAOrderedDataType_define(&rw, static_cast<int32_t>(rwSize), static_cast<int32_t>(rwAlignment),
                             &PRESLocalTopicRW_compare, &PRESLocalTopicRW_print);
  const REDAHashDefinition hash = {&PRESParticipantTable_hashWeakReference, p->localTopicTable.hashBucketCount};
  REDACursorPerWorker *cursors[2] = {};
  if (!PRESParticipantTable_create(me->tableDatabase, &me->localTopicTable, cursors, 2, TABLE, &key, &ro, &rw, &hash,
                                   me->tableEa, &PRESParticipant_finalizeLocalTopicRecord, me,
                                   &p->localTopicTable.growth, METHOD, worker)) {
    return 0;
  }
  me->localTopicCursorPerWorker = cursors[0];
  me->localTopicCursorPerWorker2 = cursors[1];
  me->topicCounter = 0;
  return 1;
}

void PRESParticipant_destroyLocalTopicTable(PRESParticipant *me, REDAWorker *worker) {
  REDACursorPerWorker *cursors[2] = {me->localTopicCursorPerWorker, me->localTopicCursorPerWorker2};
  PRESParticipantTable_destroy(me->tableDatabase, &me->localTopicTable, cursors, 2, worker);
  me->localTopicCursorPerWorker = nullptr;
  me->localTopicCursorPerWorker2 = nullptr;
}

void PRESParticipant_finalizeLocalTopicRecord(void *participant, void * /*key*/, void * /*readOnlyArea*/,
                                              void *readWriteArea, REDAWorker *worker) {
  auto *me = static_cast<PRESParticipant *>(participant);
  auto *rw = static_cast<PRESLocalTopicRW *>(readWriteArea);
  if (me == nullptr || rw == nullptr) return;
  PRESTopic *topic = &rw->topicObject;
  if (me->userObjectFinalizer.topic.finalize != nullptr && topic->parent.userObject != nullptr) {
    me->userObjectFinalizer.topic.finalize(me->userObjectFinalizer.topic.parameter, topic->parent.userObject, worker);
  }
  rw->topic = nullptr;
  rw->listener = nullptr;
  rw->listenerMask = 0;
  PRESSequenceOctet &data = rw->property.mutable_part.topicData;
  if (data._buffer != nullptr && !PRESParticipant_returnBufferFromSequenceOctet(&data, me->topicDataPool)) {
    PRES_logError(SUB, "PRESParticipant_finalizeLocalTopicRecord", &PRESLog_RETURN_BUFFER_FAILURE_s, TABLE);
  }
  std::memset(static_cast<void *>(topic), 0, sizeof *topic);
}

// ---------------------------------------------------------------------------------------------
// Creation

PRESTopic *PRESParticipant_createTopic(PRESParticipant *me, int *failReason, int *autoenable, const char *topicName,
                                       const char *typeName, uint32_t objectIdOrKind,
                                       const PRESTopicProperty *property, const PRESTopicListener *listener,
                                       PRESStatusKind mask, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_createTopic";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, me == nullptr || topicName == nullptr || worker == nullptr,
                    "me == (0) || topicName == (0) || worker == (0)", return nullptr);
  PRES_precondition(SUB, METHOD,
                    (mask & PRES_INCONSISTENT_TOPIC_STATUS) != 0 && listener != nullptr &&
                        listener->onInconsistentTopic == nullptr,
                    "((mask & (PRESStatusKind)(0x0001 << 0)) != 0) && (listener != (0)) && "
                    "(listener->onInconsistentTopic == (0))",
                    return nullptr);
  PRES_precondition(SUB, METHOD, property != nullptr && !PRESTopicProperty_isConsistent(property),
                    PRES_TOPIC_PROPERTY_INCONSISTENT_TEXT, return nullptr);
  PRESTopicProperty defaults;
  if (property == nullptr) {
    PRESTopicProperty_getDefault(&defaults);
    property = &defaults;
  }

  REDACursor *cursor = startCursor(me, worker, METHOD, true);
  if (cursor == nullptr) return nullptr;
  PRESTopic *result = nullptr;
  REDAWeakReference typeNameWR{}, topicNameWR{}, localTypeWR{};
  bool typeCounted = false, nameTaken = false;
  PRESLocalTopicRW *rw = nullptr;
  const uint32_t kind = objectIdOrKind & 0xFF;
  const int32_t maxTopics = me->_property.localTopicTable.growth.maximal;
  if (isCountedKind(kind) && maxTopics >= 0 && REDACursor_getTableRecordCount(cursor) >= maxTopics) {
    PRES_logError(SUB, METHOD, &EXCEED_MAX_sd, TABLE, maxTopics);
  } else if (typeName == nullptr || PRESParticipant_lookupTypePlugin(me, typeName, worker) == nullptr ||
             !PRESParticipant_lookupStringWeakReference(me, &typeNameWR, typeName, worker) ||
             !(typeCounted = PRESParticipant_lookupLocalTypeWeakReferenceAndIncrementCount(me, &localTypeWR,
                                                                                           &typeNameWR, worker))) {
    // An unregistered type fails the creation without a message.
  } else if (!(nameTaken = PRESParticipant_addStringWeakReference(me, nullptr, &topicNameWR, topicName, worker))) {
  } else {
    PRESLocalTopicKey key{topicNameWR, {}};
    if (allowDuplicateTopics(me)) key.typeNameWR = typeNameWR;
    const PRESLocalTopicRO ro{localTypeWR};
    int reason = 0, alreadyExists = 0;
    REDAWeakReference localTopicWR{};
    rw = static_cast<PRESLocalTopicRW *>(REDACursor_assertAndModifyReadWriteArea(
        cursor, &reason, &alreadyExists, &localTopicWR, &key, &ro, me->recordEa));
    if (rw == nullptr || alreadyExists) {
      if (rw != nullptr) REDACursor_finishReadWriteArea(cursor);
      rw = nullptr;
      if (alreadyExists || reason == REDA_FAIL_REASON_RECORD_MISMATCH) {
        PRES_logWarning(SUB, METHOD, &PRESLog_NAME_NOT_UNIQUE_s, topicName);
      } else {
        PRES_logError(SUB, METHOD, &PRESLog_ASSERT_FAILURE_s, topicName);
      }
    } else {
      PRESTopic *topic = &rw->topicObject;
      rw->topic = topic;
      topic->localTopicWR = localTopicWR;
      topic->topicTypeWR = invalidWR();
      uint32_t objectId = objectIdOrKind;
      if (objectIdOrKind <= 0xFF) objectId = (++me->topicCounter << 8) | kind;
      topic->parent.guid = {me->_parent.guid.prefix, objectId};
      topic->parent.participant = me;
      topic->parent.userObject = nullptr;
      if (!hasNoUserObject(objectId) && me->_property.topicUserObjectSize > 0) {
        topic->parent.userObject =
            reinterpret_cast<char *>(rw) + PRESParticipant_getTopicUserObjectOffset(&me->_property);
      }
      PRESStatusCondition_initialize(&topic->parent.statusCondition, me->recordEa, worker);
      topic->parent.state.store(PRES_ENTITY_STATE_CREATED);
      rw->property = *property;
      rw->property.mutable_part.topicData = PRESSequenceOctet{0, 0, nullptr};
      rw->listener = listener;
      rw->listenerMask = mask;
      if (property->mutable_part.topicData._length == 0 ||
          storeTopicData(me, &rw->property.mutable_part.topicData, &property->mutable_part.topicData, METHOD)) {
        result = topic;
      } else {
        // Never handed out: the record goes without the creator's user object.
        rw->listener = nullptr;
        rw->listenerMask = 0;
        topic->parent.userObject = nullptr;
        PRESStatusCondition_finalize(&topic->parent.statusCondition, worker);
        REDACursor_finishReadWriteArea(cursor);
        if (!REDACursor_removeRecord(cursor, nullptr, nullptr)) logTable(METHOD, PRESLog_REMOVE_RECORD_FAILURE_s);
      }
      if (result != nullptr) REDACursor_finishReadWriteArea(cursor);
    }
  }
  REDACursor_finish(cursor);
  if (result == nullptr) {
    if (typeCounted) PRESParticipant_changeLocalTopicCOuntInLocalType(me, -1, &localTypeWR, worker);
    if (nameTaken) PRESParticipant_removeStringWeakReference(me, &topicNameWR, worker);
    return nullptr;
  }
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
  if (autoenable != nullptr) *autoenable = me->_property.autoenableCreatedEntities;
  return result;
}

// ---------------------------------------------------------------------------------------------
// Finding

namespace {

struct FindSearch {
  PRESParticipant *me;
  PRESLocalTopicKey key;  // the name, and the type when one is searched for
  enum { EXACT, FIRST_OF_NAME, NONE } mode;
  PRESTopic *result;
  const char *method;
};

// Looks for the enabled topic and counts the find; runs with the "topicSemaphore" lock held.
bool searchTopic(void *param, REDAWorker *worker) {
  auto *s = static_cast<FindSearch *>(param);
  if (s->mode == FindSearch::NONE) return false;
  REDACursor *cursor = startCursor(s->me, worker, s->method, false);
  if (cursor == nullptr) return false;
  bool onRecord = false;
  if (s->mode == FindSearch::EXACT) {
    onRecord = REDACursor_gotoKeyEqual(cursor, nullptr, &s->key) != 0;
  } else if (REDACursor_gotoKeyLargerOrEqual(cursor, nullptr, &s->key)) {
    const auto *key = static_cast<const PRESLocalTopicKey *>(REDACursor_getKey(cursor));
    onRecord = key != nullptr && sameWR(key->topicNameWR, s->key.topicNameWR);
  }
  if (onRecord) {
    auto *rw = static_cast<PRESLocalTopicRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
    if (rw == nullptr) {
      logTable(s->method, PRESLog_MODIFY_FAILURE_s);
    } else {
      if (rw->topic != nullptr && rw->topic->parent.state.load() == PRES_ENTITY_STATE_ENABLED) {
        ++rw->findCount;
        s->result = rw->topic;
      }
      REDACursor_finishReadWriteArea(cursor);
    }
  }
  REDACursor_finish(cursor);
  return s->result != nullptr;
}

}  // namespace

PRESTopic *PRESParticipant_findTopic(PRESParticipant *me, const char *topicName, const char *typeName,
                                     const QEXNtpTime *timeout, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_findTopic";
  PRES_precondition(SUB, METHOD, me == nullptr || topicName == nullptr || timeout == nullptr || worker == nullptr,
                    "me == (0) || topicName == (0) || timeout == (0) ||worker == (0)", return nullptr);
  // The name's use makes a later creation of the topic take the same string.
  REDAWeakReference topicNameWR{};
  if (!PRESParticipant_addStringWeakReference(me, nullptr, &topicNameWR, topicName, worker)) return nullptr;
  FindSearch search{me, {topicNameWR, {}}, FindSearch::EXACT, nullptr, METHOD};
  if (allowDuplicateTopics(me)) {
    if (typeName == nullptr) {
      search.mode = FindSearch::FIRST_OF_NAME;
    } else if (!PRESParticipant_lookupStringWeakReference(me, &search.key.typeNameWR, typeName, worker)) {
      search.mode = FindSearch::NONE;
    }
  }
  PRESParticipant_waitForTopicName(me->topicSemaphoreCursorPerWorker, me->semaphorePerWorker, &topicNameWR, timeout,
                                   &searchTopic, &search, worker);
  PRESParticipant_removeStringWeakReference(me, &topicNameWR, worker);
  return search.result;
}

// ---------------------------------------------------------------------------------------------
// Enabling and destroying

int PRESParticipant_enableOneTopicWithCursor(PRESParticipant *me, int *failReason, REDACursor *cursor,
                                             REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_enableOneTopicWithCursor";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr || cursor == nullptr || !isEnabled(me),
                    "me == (0) || worker == (0) || localTopicCursor == (0) || "
                    "!((me->_parent).state == PRES_ENTITY_STATE_ENABLED)",
                    return 0);
  REDACursor *waiters = PRESParticipantTable_startCursor(me->topicSemaphoreCursorPerWorker, worker, METHOD,
                                                         PRES_TOPIC_SEMAPHORE_TABLE_NAME, true);
  if (waiters == nullptr) return 0;
  int ok = 0;
  auto *rw = static_cast<PRESLocalTopicRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
  if (rw == nullptr) {
    logTable(METHOD, PRESLog_MODIFY_FAILURE_s);
  } else if (rw->topic->parent.state.load() == PRES_ENTITY_STATE_ENABLED) {
    ok = 1;
  } else {
    const auto *key = static_cast<const PRESLocalTopicKey *>(REDACursor_getKey(cursor));
    const auto *ro = static_cast<const PRESLocalTopicRO *>(REDACursor_getReadOnlyArea(cursor));
    REDAWeakReference typeNameWR{};
    int32_t inconsistentCount = 0;
    PRESTopic *topic = rw->topic;
    if (!PRESParticipant_getTypeStringWeakReferenceFromLocalType(me, &typeNameWR, &ro->localTypeWR, worker)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, PRES_LOCAL_TYPE_TABLE_NAME);
    } else if (!PRESParticipant_assertTopicTypeWeakReference(me, nullptr, &topic->topicTypeWR, &inconsistentCount,
                                                             &key->topicNameWR, &typeNameWR, &topic->localTopicWR,
                                                             worker)) {
      PRES_logError(SUB, METHOD, &PRESLog_ASSERT_FAILURE_s, PRES_TOPIC_TYPE_TABLE_NAME);
      topic->topicTypeWR = invalidWR();
    } else {
      rw->inconsistentTopicStatus = {inconsistentCount, inconsistentCount};
      topic->parent.state.store(PRES_ENTITY_STATE_ENABLED);
      // Every finder registered so far wakes and finds the topic; the lock keeps new ones out
      // until the state is visible.
      ok = PRESParticipant_giveTopicWaiters(waiters, &key->topicNameWR) ? 1 : 0;
    }
  }
  if (rw != nullptr) REDACursor_finishReadWriteArea(cursor);
  REDACursor_finish(waiters);
  if (ok) PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
  return ok;
}

int PRESParticipant_destroyOneTopicWithCursor(PRESParticipant *me, int *failReason, REDACursor *cursor,
                                              PRESLocalTopicRW *rw, int force, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_destroyOneTopicWithCursor";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD,
                    me == nullptr || cursor == nullptr || rw == nullptr || worker == nullptr ||
                        me->_parent.state.load() == PRES_ENTITY_STATE_DESTROYED,
                    "me == (0) || localTopicCursor == (0) || localTopicRW == (0) || worker == (0) || "
                    "((me->_parent).state == PRES_ENTITY_STATE_DESTROYED)",
                    return 0);
  PRESTopic *topic = rw->topic;
  if (topic == nullptr || topic->parent.state.load() == PRES_ENTITY_STATE_DESTROYED) {
    PRES_logError(SUB, METHOD, &PRESLog_TOPIC_NOT_ENABLED_s, TABLE);
    return 0;
  }
  if (force) {
    rw->findCount = 0;
  } else if (rw->findCount > 0) {
    // A destroy that matches a find only gives the find back.
    --rw->findCount;
    PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
    return 1;
  }
  if (rw->localEndpointCount != 0) {
    PRES_logWarning(SUB, METHOD, &HAS_ENDPOINTS_d, rw->localEndpointCount);
    PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_PRECONDITION_NOT_MET);
    return 0;
  }
  if (PRESParticipant_isLocalTopicWRValid(&topic->topicTypeWR)) {
    if (!PRESParticipant_removeTopicTypeWeakReference(me, &topic->topicTypeWR, worker)) return 0;
  }
  topic->topicTypeWR = invalidWR();
  rw->listener = nullptr;
  rw->listenerMask = 0;
  const REDAWeakReference topicNameWR = static_cast<const PRESLocalTopicKey *>(REDACursor_getKey(cursor))->topicNameWR;
  const REDAWeakReference localTypeWR =
      static_cast<const PRESLocalTopicRO *>(REDACursor_getReadOnlyArea(cursor))->localTypeWR;
  int alreadyRemoved = 0;
  if (!REDACursor_removeRecord(cursor, nullptr, &alreadyRemoved)) {
    logTable(METHOD, PRESLog_REMOVE_RECORD_FAILURE_s);
    return 0;
  }
  PRESStatusCondition_finalize(&topic->parent.statusCondition, worker);
  topic->parent.state.store(PRES_ENTITY_STATE_DESTROYED);
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
  if (!alreadyRemoved) {
    PRESParticipant_removeStringWeakReference(me, &topicNameWR, worker);
    PRESParticipant_changeLocalTopicCOuntInLocalType(me, -1, &localTypeWR, worker);
  }
  return 1;
}

int PRESParticipant_destroyTopic(PRESParticipant *me, int *failReason, PRESTopic *topic, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_destroyTopic";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD,
                    me == nullptr || topic == nullptr || worker == nullptr || topic->parent.participant != me ||
                        me->_parent.state.load() == PRES_ENTITY_STATE_DESTROYED,
                    "me == (0) || topic == (0) || worker == (0) || topic->parent.participant != me || "
                    "((me->_parent).state == PRES_ENTITY_STATE_DESTROYED)",
                    return 0);
  REDACursor *cursor = startCursor(me, worker, METHOD, true);
  if (cursor == nullptr) return 0;
  int ok = 0;
  if (!REDACursor_gotoWeakReference(cursor, nullptr, &topic->localTopicWR)) {
    PRES_logError(SUB, METHOD, &PRESLog_INVALID_TOPIC);
  } else if (auto *rw = static_cast<PRESLocalTopicRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
             rw == nullptr) {
    logTable(METHOD, PRESLog_MODIFY_FAILURE_s);
  } else {
    ok = PRESParticipant_destroyOneTopicWithCursor(me, failReason, cursor, rw, 0, worker);
  }
  REDACursor_finish(cursor);
  return ok;
}

// ---------------------------------------------------------------------------------------------
// Reads

PRESTopic *PRESParticipant_lookupTopicorTopicTypeWR(PRESParticipant *me, REDAWeakReference *localTopicWR,
                                                    const char *topicName, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_lookupTopicorTopicTypeWR";
  PRES_precondition(SUB, METHOD, me == nullptr || topicName == nullptr || worker == nullptr,
                    "me == ((void *)0) || topicName == ((void *)0) || worker == ((void *)0)", return nullptr);
  PRESLocalTopicKey key{};
  if (!PRESParticipant_lookupStringWeakReference(me, &key.topicNameWR, topicName, worker)) return nullptr;
  REDACursor *cursor = startCursor(me, worker, METHOD, false);
  if (cursor == nullptr) return nullptr;
  PRESTopic *topic = nullptr;
  if (REDACursor_gotoKeyLargerOrEqual(cursor, nullptr, &key)) {
    const auto *found = static_cast<const PRESLocalTopicKey *>(REDACursor_getKey(cursor));
    const char *recordTopicName =
        found == nullptr ? nullptr : PRESParticipant_getStringFromStringWeakReference(me, &found->topicNameWR, worker);
    PRES_precondition(SUB, METHOD, recordTopicName == nullptr, "recordTopicName == ((void *)0)", ;);
    if (recordTopicName != nullptr && std::strcmp(recordTopicName, topicName) == 0) {
      auto *rw = static_cast<PRESLocalTopicRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
      if (rw == nullptr) {
        logTable(METHOD, PRESLog_MODIFY_FAILURE_s);
      } else {
        topic = rw->topic;
        if (localTopicWR != nullptr && topic != nullptr) *localTopicWR = topic->localTopicWR;
        REDACursor_finishReadWriteArea(cursor);
      }
    }
  }
  REDACursor_finish(cursor);
  return topic;
}

PRESTopic *PRESParticipant_lookupTopic(PRESParticipant *me, const char *topicName, REDAWorker *worker) {
  return PRESParticipant_lookupTopicorTopicTypeWR(me, nullptr, topicName, worker);
}

int PRESParticipant_lookupLocalTopicWR(PRESParticipant *me, REDAWeakReference *localTopicWR, const char *topicName,
                                       REDAWorker *worker) {
  PRES_precondition(SUB, "PRESParticipant_lookupLocalTopicWR", localTopicWR == nullptr, "localTopicWR == (0)",
                    return 0);
  if (PRESParticipant_lookupTopicorTopicTypeWR(me, localTopicWR, topicName, worker) != nullptr) return 1;
  *localTopicWR = invalidWR();
  return 0;
}

int PRESParticipant_hasTopic(PRESParticipant *me, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_hasTopic";
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr, "me == ((void *)0) || worker == ((void *)0)",
                    return 0);
  if (me->localTopicCursorPerWorker == nullptr) return 0;
  REDACursor *cursor = startCursor(me, worker, METHOD, false);
  if (cursor == nullptr) return 0;
  const int count = REDACursor_getTableRecordCount(cursor);
  REDACursor_finish(cursor);
  return count > 0 ? 1 : 0;
}

const PRESTypePlugin *PRESParticipant_getTypePluginFromTopicType(PRESParticipant *me, const PRESTopic *topic,
                                                                 REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_getTypePluginFromTopicType";
  PRES_precondition(SUB, METHOD, me == nullptr || topic == nullptr || worker == nullptr,
                    "me == ((void *)0) || topic == ((void *)0) || worker == ((void *)0)", return nullptr);
  REDAWeakReference localTypeWR{};
  if (!PRESParticipant_getLocalTypeWRFromLocalTopic(me, &localTypeWR, &topic->localTopicWR, &PRESLog_INVALID_TOPIC,
                                                    METHOD, worker)) {
    return nullptr;
  }
  const PRESLocalTypeRO *type = PRESParticipant_getTypePluginFromLocalType(me, &localTypeWR, worker);
  return type == nullptr ? nullptr : &type->typePlugin;
}

int PRESParticipant_getLocalTopicByGuid(PRESParticipant *me, REDAWeakReference *topicTypeWR, const MIGRtpsGuid *guid,
                                        REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_getLocalTopicByGuid";
  PRES_precondition(SUB, METHOD,
                    me == nullptr || topicTypeWR == nullptr || guid == nullptr || worker == nullptr || !isEnabled(me),
                    "me == (0) || topicTypeWR == (0) || guid == (0) || worker == (0) || "
                    "!((me->_parent).state == PRES_ENTITY_STATE_ENABLED)",
                    return 0);
  REDACursor *cursor = startCursor(me, worker, METHOD, false);
  if (cursor == nullptr) return 0;
  int found = 0;
  REDACursor_gotoTop(cursor);
  while (!found && REDACursor_gotoNext(cursor)) {
    auto *rw = static_cast<PRESLocalTopicRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
    if (rw == nullptr) continue;
    const MIGRtpsGuid &g = rw->topicObject.parent.guid;
    if (g.prefix.hostId == guid->prefix.hostId && g.prefix.appId == guid->prefix.appId &&
        g.prefix.instanceId == guid->prefix.instanceId && g.objectId == guid->objectId) {
      *topicTypeWR = rw->topicObject.topicTypeWR;
      found = 1;
    }
    REDACursor_finishReadWriteArea(cursor);
  }
  REDACursor_finish(cursor);
  return found;
}

int PRESParticipant_getInstanceHandleFromLocalTopic(PRESParticipant *me, PRESTypePluginInstanceHandle *handle,
                                                    const REDAWeakReference *localTopicWR, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_getInstanceHandleFromLocalTopic";
  PRES_precondition(SUB, METHOD,
                    me == nullptr || handle == nullptr || localTopicWR == nullptr || worker == nullptr ||
                        !isEnabled(me),
                    "me == (0) || handle == (0) || localTopicWR == (0) || worker == (0) || "
                    "!((me->_parent).state == PRES_ENTITY_STATE_ENABLED)",
                    return 0);
  return withLocalTopic(
      me, localTopicWR, METHOD,
      [&](PRESLocalTopicRW *rw) {
        PRESTopic_guidToInstanceHandle(handle, &rw->topicObject.parent.guid);
        return 1;
      },
      worker);
}

int PRESParticipant_getPropertyFromLocalTopic(PRESParticipant *me, PRESTopicProperty *property,
                                              const REDAWeakReference *localTopicWR, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_getPropertyFromLocalTopic";
  PRES_precondition(SUB, METHOD, me == nullptr || property == nullptr || localTopicWR == nullptr || worker == nullptr,
                    "me == (0) || property == (0) || localTopicWR == (0) || worker == (0)", return 0);
  return withLocalTopic(
      me, localTopicWR, METHOD,
      [&](PRESLocalTopicRW *rw) {
        // The caller's topic-data header stays; the data is copied only into a buffer it lent.
        const PRESSequenceOctet lent = property->mutable_part.topicData;
        *property = rw->property;
        property->mutable_part.topicData = lent;
        if (lent._buffer == nullptr ||
            PRESSequenceOctet_copy(&property->mutable_part.topicData, &rw->property.mutable_part.topicData)) {
          return 1;
        }
        PRES_logError(SUB, METHOD, &PRESLog_COPY_SEQUENCE_FAILURE_s, TABLE);
        return 0;
      },
      worker);
}

int PRESParticipant_getTopicDataFromLocalTopic(PRESParticipant *me, PRESSequenceOctet *topicData,
                                               const REDAWeakReference *localTopicWR, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_getTopicDataFromLocalTopic";
  PRES_precondition(SUB, METHOD,
                    me == nullptr || topicData == nullptr || localTopicWR == nullptr || worker == nullptr ||
                        !isEnabled(me),
                    "me == (0) || topicData == (0) || localTopicWR == (0) || worker == (0) || "
                    "!((me->_parent).state == PRES_ENTITY_STATE_ENABLED)",
                    return 0);
  return withLocalTopic(
      me, localTopicWR, METHOD,
      [&](PRESLocalTopicRW *rw) {
        *topicData = rw->property.mutable_part.topicData;
        return 1;
      },
      worker);
}

int PRESParticipant_copyTopicDataFromLocalTopic(PRESParticipant *me, PRESSequenceOctet *topicData,
                                                const REDAWeakReference *localTopicWR, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_copyTopicDataFromLocalTopic";
  PRES_precondition(SUB, METHOD,
                    me == nullptr || topicData == nullptr || localTopicWR == nullptr || worker == nullptr ||
                        !isEnabled(me),
                    "me == ((void *)0) || topicData == ((void *)0) || localTopicWR == ((void *)0) || worker == "
                    "((void *)0) || !((me->_parent).state == PRES_ENTITY_STATE_ENABLED)",
                    return 0);
  REDACursor *cursor = startCursor(me, worker, METHOD, false);
  if (cursor == nullptr) return 0;
  int ok = 0;
  if (!REDACursor_gotoWeakReference(cursor, nullptr, localTopicWR)) {
    PRES_logWarning(SUB, METHOD, &PRESLog_GOTO_WR_FAILURE_s, TABLE);
  } else if (topicData->_buffer == nullptr) {
    ok = 1;
  } else if (auto *rw = static_cast<PRESLocalTopicRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
             rw == nullptr) {
    logTable(METHOD, PRESLog_MODIFY_FAILURE_s);
  } else if (!PRESSequenceOctet_copy(topicData, &rw->property.mutable_part.topicData)) {
    PRES_logError(SUB, METHOD, &PRESLog_COPY_SEQUENCE_FAILURE_s, TABLE);
  } else {
    ok = 1;
  }
  REDACursor_finish(cursor);
  return ok;
}

int PRESParticipant_changeLocalEndpointCountInLocalTopic(PRESParticipant *me, const REDAWeakReference *localTopicWR,
                                                         int32_t delta, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_changeLocalEndpointCountInLocalTopic";
  PRES_precondition(SUB, METHOD, me == nullptr || localTopicWR == nullptr || worker == nullptr,
                    "me == (0) || localTopicWR == (0) || worker == (0)", return 0);
  return withLocalTopic(
      me, localTopicWR, METHOD,
      [&](PRESLocalTopicRW *rw) {
        rw->localEndpointCount += delta;
        return 1;
      },
      worker);
}

// ---------------------------------------------------------------------------------------------
// Listing

namespace {

int enterOrLeaveTopics(PRESParticipant *me, int *failReason, bool enter, const char *method, REDAWorker *worker) {
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, method, me == nullptr || worker == nullptr, "me == (0) || worker == (0)", return 0);
  const int done = enter ? REDAWorker_enterExclusiveArea(worker, nullptr, me->tableEa)
                         : REDAWorker_leaveExclusiveArea(worker, nullptr, me->tableEa);
  if (!done) {
    PRES_logError(SUB, method, enter ? &QEX_LOG_SEMAPHORE_TAKE_FAILURE : &QEX_LOG_SEMAPHORE_GIVE_FAILURE);
    return 0;
  }
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
  return 1;
}

}  // namespace

int PRESParticipant_lockTopics(PRESParticipant *me, int *failReason, REDAWorker *worker) {
  return enterOrLeaveTopics(me, failReason, true, "PRESParticipant_lockTopics", worker);
}

int PRESParticipant_unlockTopics(PRESParticipant *me, int *failReason, REDAWorker *worker) {
  return enterOrLeaveTopics(me, failReason, false, "PRESParticipant_unlockTopics", worker);
}

int32_t PRESParticipant_getUserTopicCount(PRESParticipant *me, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_getUserTopicCount";
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr, "me == (0) || worker == (0)", return 0);
  REDACursor *cursor = startCursor(me, worker, METHOD, true);
  if (cursor == nullptr) return 0;
  const int32_t count = REDACursor_getTableRecordCount(cursor);
  REDACursor_finish(cursor);
  return count;
}

REDACursor *PRESParticipant_getTopicIterator(PRESParticipant *me, int *failReason, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_getTopicIterator";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr, "me == (0) || worker == (0)", return nullptr);
  REDACursor *cursor = startCursor(me, worker, METHOD, false);
  if (cursor == nullptr) return nullptr;
  REDACursor_gotoTop(cursor);
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
  return cursor;
}

PRESTopic *PRESPsService_getNextUserTopic(PRESParticipant *me, int *failReason, REDACursor *iterator,
                                          uint32_t objectKind, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_getNextUserTopic";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, me == nullptr || iterator == nullptr || worker == nullptr,
                    "me == (0) || iterator == (0) || worker == (0)", return nullptr);
  while (REDACursor_gotoNext(iterator)) {
    auto *rw = static_cast<PRESLocalTopicRW *>(REDACursor_modifyReadWriteArea(iterator, nullptr));
    if (rw == nullptr) {
      logTable(METHOD, PRESLog_MODIFY_FAILURE_s);
      return nullptr;
    }
    PRESTopic *topic = rw->topic;
    REDACursor_finishReadWriteArea(iterator);
    if (topic != nullptr && (topic->parent.guid.objectId & 0xFF) == objectKind) {
      PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
      return topic;
    }
  }
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
  return nullptr;
}

void PRESParticipant_returnTopicIterator(PRESParticipant * /*me*/, REDACursor *iterator, REDAWorker * /*worker*/) {
  if (iterator != nullptr) REDACursor_finish(iterator);
}
