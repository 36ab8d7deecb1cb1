#include "presentation/participant/topics/topic.h"

#include <cstddef>
#include <cstring>

#include "containers/cursor.h"
#include "presentation/participant/participant_core.h"
#include "presentation/participant/participant_dispatch.h"
#include "presentation/participant/topics/participant_local_topics.h"
#include "presentation/participant/participant_local_types.h"
#include "presentation/participant/participant_strings.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/values/pool_offsets.h"
#include "presentation/pres_log.h"
#include "protocol/facade.h"


const char *const PRES_TOPIC_PROPERTY_INCONSISTENT_TEXT =
    "(property->immutable_part.history.kind == PRES_KEEP_LAST_HISTORY_QOS) && "
    "(((property->immutable_part.resourceLimits.maxSamplesPerInstance >= 0) && "
    "((property->immutable_part.history.depth < 0) || "
    "(property->immutable_part.history.depth > property->immutable_part.resourceLimits.maxSamplesPerInstance))) || "
    "((property->immutable_part.resourceLimits.sampleCount.maximal >= 0) && "
    "(property->immutable_part.resourceLimits.instanceCount.maximal > "
    "property->immutable_part.resourceLimits.sampleCount.maximal)) || "
    "((property->immutable_part.resourceLimits.sampleCount.maximal >= 0) && "
    "(property->immutable_part.resourceLimits.maxSamplesPerInstance > "
    "property->immutable_part.resourceLimits.sampleCount.maximal)))";

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PARTICIPANT;
constexpr uint32_t M = QEXLog_MODULE_PRES;
const char *const TABLE = PRES_LOCAL_TOPIC_TABLE_NAME;

const QEXLogMessage NOTIFY_FAILURE = {QEXLog_makeId(M, 3, 0x31B), "!notify topic property change\n"};

constexpr QEXNtpTime INFINITE_TIME = {QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};

void logTable(const char *method, const QEXLogMessage &message) { PRES_logError(SUB, method, &message, TABLE); }

bool topicEnabled(const PRESTopic *topic) { return topic->parent.state.load() == PRES_ENTITY_STATE_ENABLED; }

// The record of a topic by weak reference with its area open (see PRESParticipant_openLocalTopic).
PRESLocalTopicRW *openTopic(PRESParticipant *me, const REDAWeakReference *wr, REDACursor **cursorOut,
                            const char *method, REDAWorker *worker, int flags = PRES_LOCAL_TOPIC_FIRST_CURSOR) {
  return PRESParticipant_openLocalTopic(me, cursorOut, wr, method, flags, worker);
}

void closeTopic(REDACursor *cursor) {
  if (cursor != nullptr) REDACursor_finish(cursor);
}

// The topic's local type read-only area, copied.
bool copyLocalTypeRO(const REDAWeakReference *localTopicWR, PRESLocalTypeRO *out, PRESParticipant *me,
                     const char *method, REDAWorker *worker) {
  REDAWeakReference localTypeWR{};
  if (!PRESParticipant_getLocalTypeWRFromLocalTopic(me, &localTypeWR, localTopicWR, &PRESLog_GOTO_WR_FAILURE_s, method,
                                                    worker)) {
    return false;
  }
  const PRESLocalTypeRO *ro = PRESParticipant_getTypePluginFromLocalType(me, &localTypeWR, worker);
  if (ro == nullptr) return false;
  *out = *ro;
  return true;
}

// The same, logging "!get local type" when it cannot be read.
bool readLocalType(const REDAWeakReference *localTopicWR, PRESLocalTypeRO *out, PRESParticipant *me,
                   const char *method, REDAWorker *worker) {
  if (copyLocalTypeRO(localTopicWR, out, me, method, worker)) return true;
  PRES_logError(SUB, method, &QEX_LOG_GET_FAILURE_s, "local type");
  return false;
}

// Who takes a change: the topic's listener, the participant's, or nobody.
const PRESTopicListener *takingListener(const PRESParticipant *me, const PRESLocalTopicRW *rw) {
  if ((rw->listenerMask & PRES_INCONSISTENT_TOPIC_STATUS) != 0) return rw->listener;
  if ((rw->topicObject.parent.guid.objectId & 0xFF) == PRES_TOPIC_KIND_BUILTIN) return nullptr;
  const PRESParticipantListener *participantListener = me->listener;
  const PRESStatusKind participantMask = me->listenerMask;
  if (participantListener != nullptr && (participantMask & PRES_INCONSISTENT_TOPIC_STATUS) != 0) {
    return &participantListener->topicListener;
  }
  return nullptr;
}

PRESParticipant *eventParticipant(QEXEventGeneratorListener *listener) {
  return reinterpret_cast<PRESParticipantEventListener *>(listener)->participant;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Property

void PRESTopicProperty_getDefault(PRESTopicProperty *property) {
  std::memset(static_cast<void *>(property), 0, sizeof *property);
  PRESTopicImmutableProperty &i = property->immutable_part;
  const PRESTopicResourceLimitsQosPolicy limits = {{2, -1, -1}, {2, -1, -1}, -1, 1};
  i.durabilityService.history = {PRES_KEEP_LAST_HISTORY_QOS, 1, 1};
  i.durabilityService.resourceLimits = limits;
  i.liveliness.leaseDuration = INFINITE_TIME;
  i.reliability.kind = 1;
  i.destinationOrder.sourceTimestampTolerance = {30, 0};
  i.history = {PRES_KEEP_LAST_HISTORY_QOS, 1, 1};
  i.resourceLimits = limits;
  property->mutable_part.deadline = INFINITE_TIME;
  property->mutable_part.lifespan = INFINITE_TIME;
}

bool PRESTopicProperty_isConsistent(const PRESTopicProperty *property) {
  const PRESTopicImmutableProperty &i = property->immutable_part;
  if (i.history.kind != PRES_KEEP_LAST_HISTORY_QOS) return true;
  const PRESTopicResourceLimitsQosPolicy &r = i.resourceLimits;
  if (r.maxSamplesPerInstance >= 0 && (i.history.depth < 0 || i.history.depth > r.maxSamplesPerInstance)) return false;
  if (r.sampleCount.maximal >= 0 && r.instanceCount.maximal > r.sampleCount.maximal) return false;
  if (r.sampleCount.maximal >= 0 && r.maxSamplesPerInstance > r.sampleCount.maximal) return false;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Identity and names

void PRESTopic_guidToInstanceHandle(PRESTypePluginInstanceHandle *handle, const MIGRtpsGuid *guid) {
  const uint32_t words[4] = {guid->prefix.hostId, guid->prefix.appId, guid->prefix.instanceId, guid->objectId};
  for (int w = 0; w < 4; ++w) {
    for (int b = 0; b < 4; ++b) handle->keyHash[4 * w + b] = static_cast<unsigned char>(words[w] >> (24 - 8 * b));
  }
  handle->length = 16;
  handle->isValid = 1;
}

int PRESTopic_isEnabled(const PRESTopic *me) { return me != nullptr && topicEnabled(me) ? 1 : 0; }

int PRESTopic_getGuid(const PRESTopic *me, MIGRtpsGuid *guid) {
  PRES_precondition(SUB, "PRESTopic_getGuid", me == nullptr || guid == nullptr, "me == (0) || guid == (0)", return 0);
  *guid = me->parent.guid;
  return 1;
}

void PRESTopic_getInstanceHandle(const PRESTopic *me, PRESTypePluginInstanceHandle *handle) {
  PRES_precondition(SUB, "PRESTopic_getInstanceHandle", me == nullptr || handle == nullptr,
                    "me == (0) || handle == (0)", return);
  PRESTopic_guidToInstanceHandle(handle, &me->parent.guid);
}

void *PRESTopic_getUserObject(const PRESTopic *me) { return me == nullptr ? nullptr : me->parent.userObject; }

const char *PRESTopic_getTopicNameFromWR(const REDAWeakReference *localTopicWR, PRESParticipant *participant,
                                         REDAWorker *worker) {
  const char *const METHOD = "PRESTopic_getTopicNameFromWR";
  PRES_precondition(SUB, METHOD, localTopicWR == nullptr || participant == nullptr || worker == nullptr,
                    "localTopicWR == (0) || participant == (0) || worker == (0)", return nullptr);
  REDACursor *cursor =
      PRESParticipantTable_startCursor(participant->localTopicCursorPerWorker, worker, METHOD, TABLE, false);
  if (cursor == nullptr) return nullptr;
  REDAWeakReference nameWR{};
  bool found = false;
  if (!REDACursor_gotoWeakReference(cursor, nullptr, localTopicWR)) {
    logTable(METHOD, PRESLog_GOTO_WR_FAILURE_s);
  } else {
    nameWR = static_cast<const PRESLocalTopicKey *>(REDACursor_getKey(cursor))->topicNameWR;
    found = true;
  }
  REDACursor_finish(cursor);
  return found ? PRESParticipant_getStringFromStringWeakReference(participant, &nameWR, worker) : nullptr;
}

const char *PRESTopic_getTopicName(const PRESTopic *me, REDAWorker *worker) {
  PRES_precondition(SUB, "PRESTopic_getTopicName", me == nullptr || me->parent.participant == nullptr,
                    "me == (0) || me->parent.participant == (0)", return nullptr);
  return PRESTopic_getTopicNameFromWR(&me->localTopicWR, me->parent.participant, worker);
}

const char *PRESTopic_getTypeName(const PRESTopic *me, REDAWorker *worker) {
  const char *const METHOD = "PRESTopic_getTypeName";
  PRES_precondition(SUB, METHOD, me == nullptr || me->parent.participant == nullptr || worker == nullptr,
                    "me == (0) || me->parent.participant == (0) || worker == (0)", return nullptr);
  PRESParticipant *participant = me->parent.participant;
  REDAWeakReference localTypeWR{}, typeNameWR{};
  if (!PRESParticipant_getLocalTypeWRFromLocalTopic(participant, &localTypeWR, &me->localTopicWR,
                                                    &PRESLog_GOTO_WR_FAILURE_s, METHOD, worker) ||
      !PRESParticipant_getTypeStringWeakReferenceFromLocalType(participant, &typeNameWR, &localTypeWR, worker)) {
    return nullptr;
  }
  return PRESParticipant_getStringFromStringWeakReference(participant, &typeNameWR, worker);
}

int PRESTopic_getLocalTypeRO(const REDAWeakReference *localTopicWR, PRESLocalTypeRO *localTypeRO,
                             PRESParticipant *participant, REDAWorker *worker) {
  const char *const METHOD = "PRESTopic_getLocalTypeRO";
  PRES_precondition(SUB, METHOD,
                    localTopicWR == nullptr || localTypeRO == nullptr || participant == nullptr || worker == nullptr,
                    "localTopicWR == (0) || localTypeRO == (0) || participant == (0) || worker == (0)", return 0);
  return copyLocalTypeRO(localTopicWR, localTypeRO, participant, METHOD, worker) ? 1 : 0;
}

int PRESTopic_getTypeObjectWR(const REDAWeakReference *localTopicWR, REDAWeakReference *typeObjectWR,
                              PRESParticipant *participant, REDAWorker *worker) {
  const char *const METHOD = "PRESTopic_getTypeObjectWR";
  PRES_precondition(SUB, METHOD,
                    localTopicWR == nullptr || typeObjectWR == nullptr || participant == nullptr || worker == nullptr,
                    "localTopicWR == (0) || typeObjectWR == (0) || participant == (0) || worker == (0)", return 0);
  PRESLocalTypeRO ro{};
  if (!readLocalType(localTopicWR, &ro, participant, METHOD, worker)) return 0;
  *typeObjectWR = ro.typeObjectWR;
  return 1;
}

int PRESTopic_typeRequiresFilterOnSerialized(const REDAWeakReference *localTopicWR, int *filterOnSerialized,
                                             PRESParticipant *participant, REDAWorker *worker) {
  const char *const METHOD = "PRESTopic_typeRequiresFilterOnSerialized";
  PRES_precondition(SUB, METHOD,
                    localTopicWR == nullptr || filterOnSerialized == nullptr || participant == nullptr ||
                        worker == nullptr,
                    "localTopicWR == (0) || filterOnSerialized == (0) || participant == (0) || worker == (0)",
                    return 0);
  PRESLocalTypeRO ro{};
  if (!readLocalType(localTopicWR, &ro, participant, METHOD, worker)) return 0;
  *filterOnSerialized = ro.filterOnSerialized;
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Enable, property, listener

int PRESTopic_enable(PRESTopic *me, int *failReason, REDAWorker *worker) {
  const char *const METHOD = "PRESTopic_enable";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD,
                    me == nullptr || worker == nullptr || me->parent.participant == nullptr ||
                        !PRESParticipant_isEnabled(me->parent.participant),
                    "me == (0) || worker == (0) || me->parent.participant == (0) || "
                    "!PRESParticipant_isEnabled(me->parent.participant)",
                    return 0);
  if (topicEnabled(me)) {
    PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
    return 1;
  }
  PRESParticipant *participant = me->parent.participant;
  REDACursor *cursor =
      PRESParticipantTable_startCursor(participant->localTopicCursorPerWorker, worker, METHOD, TABLE, true);
  if (cursor == nullptr) return 0;
  int ok = 0;
  if (!REDACursor_gotoWeakReference(cursor, nullptr, &me->localTopicWR)) {
    logTable(METHOD, PRESLog_GOTO_WR_FAILURE_s);
  } else if (!(ok = PRESParticipant_enableOneTopicWithCursor(participant, failReason, cursor, worker))) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ENABLE_FAILURE_s, TABLE);
  }
  REDACursor_finish(cursor);
  return ok;
}

int PRESTopic_getProperty(const PRESTopic *me, PRESTopicProperty *property, REDAWorker *worker) {
  PRES_precondition(SUB, "PRESTopic_getProperty",
                    me == nullptr || me->parent.participant == nullptr || property == nullptr || worker == nullptr,
                    "me == (0) || me->parent.participant == (0) || property == (0) || worker == (0)", return 0);
  return PRESParticipant_getPropertyFromLocalTopic(me->parent.participant, property, &me->localTopicWR, worker);
}

int PRESTopic_setTopicProperty(PRESTopic *me, int *failReason, const PRESTopicProperty *property, REDAWorker *worker) {
  const char *const METHOD = "PRESTopic_setTopicProperty";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD,
                    me == nullptr || me->parent.participant == nullptr || property == nullptr || worker == nullptr,
                    "me == (0) || me->parent.participant == (0) || property == (0) || worker == (0)", return 0);
  PRES_precondition(SUB, METHOD, !PRESTopicProperty_isConsistent(property), PRES_TOPIC_PROPERTY_INCONSISTENT_TEXT,
                    return 0);
  PRESParticipant *participant = me->parent.participant;
  if (!REDAWorker_enterExclusiveArea(worker, nullptr, participant->tableEa)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_SEMAPHORE_TAKE_FAILURE);
    return 0;
  }
  REDACursor *cursor = nullptr;
  PRESLocalTopicRW *rw = openTopic(participant, &me->localTopicWR, &cursor, METHOD, worker);
  int ok = 0;
  bool dataChanged = false;
  REDAWeakReference topicTypeWR{};
  PRESSequenceOctet notifiedData{};
  if (rw != nullptr) {
    PRESTopicProperty &stored = rw->property;
    const PRESSequenceOctet header = stored.mutable_part.topicData;
    const bool enabled = topicEnabled(rw->topic);
    bool refused = false;
    if (enabled) {
      if (std::memcmp(&stored.immutable_part, &property->immutable_part, sizeof stored.immutable_part) != 0) {
        PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_IMMUTABLE_POLICY);
        refused = true;
      } else {
        stored.mutable_part = property->mutable_part;
      }
    } else {
      stored = *property;
    }
    stored.mutable_part.topicData = header;
    if (!refused) {
      const PRESSequenceOctet &data = property->mutable_part.topicData;
      bool changed = PRESSequenceOctet_compare(&stored.mutable_part.topicData, &data) != 0;
      bool stepOk = true;
      if (changed && data._length > 0) {
        if (stored.mutable_part.topicData._buffer == nullptr &&
            !PRESParticipant_getBufferForSequenceOctet(&stored.mutable_part.topicData, participant->topicDataPool)) {
          PRES_logError(SUB, METHOD, &PRESLog_GET_BUFFER_FAILURE_s, TABLE);
          stepOk = false;
        } else if (!PRESSequenceOctet_copy(&stored.mutable_part.topicData, &data)) {
          PRES_logError(SUB, METHOD, &PRESLog_COPY_SEQUENCE_FAILURE_s, TABLE);
          stepOk = false;
        }
      } else if (changed && stored.mutable_part.topicData._buffer != nullptr &&
                 !PRESParticipant_returnBufferFromSequenceOctet(&stored.mutable_part.topicData,
                                                                participant->topicDataPool)) {
        PRES_logError(SUB, METHOD, &PRESLog_RETURN_BUFFER_FAILURE_s, TABLE);
        stepOk = false;
      }
      if (stepOk) {
        ok = 1;
        PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
        dataChanged = changed && enabled;
        topicTypeWR = rw->topic->topicTypeWR;
        notifiedData = stored.mutable_part.topicData;
      }
    }
  }
  closeTopic(cursor);
  if (dataChanged &&
      !PRESParticipant_notifyServicesOfTopicDataChange(participant, &topicTypeWR, &notifiedData, worker)) {
    PRES_logError(SUB, METHOD, &NOTIFY_FAILURE);
  }
  if (!REDAWorker_leaveExclusiveArea(worker, nullptr, participant->tableEa)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_SEMAPHORE_TAKE_FAILURE);
  }
  return ok;
}

const PRESTopicListener *PRESTopic_getListener(const PRESTopic *me, REDAWorker *worker) {
  const char *const METHOD = "PRESTopic_getListener";
  PRES_precondition(SUB, METHOD, me == nullptr || me->parent.participant == nullptr || worker == nullptr,
                    "me == (0) || me->parent.participant == (0) || worker == (0)", return nullptr);
  REDACursor *cursor = nullptr;
  PRESLocalTopicRW *rw = openTopic(me->parent.participant, &me->localTopicWR, &cursor, METHOD, worker);
  const PRESTopicListener *listener = rw == nullptr ? nullptr : rw->listener;
  closeTopic(cursor);
  return listener;
}

int PRESTopic_setListener(PRESTopic *me, int *failReason, const PRESTopicListener *listener, PRESStatusKind mask,
                          REDAWorker *worker) {
  const char *const METHOD = "PRESTopic_setListener";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, me == nullptr || me->parent.participant == nullptr || worker == nullptr,
                    "me == (0) || me->parent.participant == (0) || worker == (0)", return 0);
  PRES_precondition(SUB, METHOD,
                    (mask & PRES_INCONSISTENT_TOPIC_STATUS) != 0 && listener != nullptr &&
                        listener->onInconsistentTopic == nullptr,
                    "((mask & (PRESStatusKind)(0x0001 << 0)) != 0) && (listener != (0)) && "
                    "(listener->onInconsistentTopic == (0))",
                    return 0);
  PRESParticipant *participant = me->parent.participant;
  REDACursor *cursor = nullptr;
  PRESLocalTopicRW *rw = openTopic(participant, &me->localTopicWR, &cursor, METHOD, worker);
  int ok = 0;
  if (rw != nullptr) {
    rw->listener = listener;
    rw->listenerMask = mask;
    ok = 1;
    // A change that waited for a listener goes to the new one now.
    if (listener != nullptr && mask != 0 && topicEnabled(rw->topic) && (mask & PRES_INCONSISTENT_TOPIC_STATUS) != 0 &&
        rw->inconsistentTopicStatus.totalCountChange != 0) {
      ok = PRESParticipant_invokeInconsistentTopicListener(participant, rw, &me->localTopicWR, worker);
    }
  }
  closeTopic(cursor);
  if (ok) PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
  return ok;
}

// ---------------------------------------------------------------------------------------------
// Inconsistent-topic status

PRESStatusKind PRESTopic_getStatusChanges(const PRESTopic *me, REDAWorker *worker) {
  const char *const METHOD = "PRESTopic_getStatusChanges";
  PRES_precondition(SUB, METHOD, me == nullptr || me->parent.participant == nullptr || worker == nullptr,
                    "me == (0) || me->parent.participant == (0) || worker == (0)", return 0);
  if (!topicEnabled(me)) return 0;
  REDACursor *cursor = nullptr;
  PRESLocalTopicRW *rw = openTopic(me->parent.participant, &me->localTopicWR, &cursor, METHOD, worker);
  const bool pending = rw != nullptr && rw->inconsistentTopicStatus.totalCountChange != 0;
  closeTopic(cursor);
  return pending ? static_cast<PRESStatusKind>(PRES_INCONSISTENT_TOPIC_STATUS) : 0u;
}

int PRESTopic_getInconsistentTopicStatus(PRESTopic *me, PRESInconsistentTopicStatus *status, int reset,
                                         REDAWorker *worker) {
  const char *const METHOD = "PRESTopic_getInconsistentTopicStatus";
  PRES_precondition(SUB, METHOD,
                    me == nullptr || me->parent.participant == nullptr || status == nullptr || worker == nullptr,
                    "me == (0) || me->parent.participant == (0) || status == (0) || worker == (0)", return 0);
  REDACursor *cursor = nullptr;
  PRESLocalTopicRW *rw = openTopic(me->parent.participant, &me->localTopicWR, &cursor, METHOD, worker);
  if (rw != nullptr) {
    *status = rw->inconsistentTopicStatus;
    if (reset) {
      rw->inconsistentTopicStatus.totalCountChange = 0;
      PRESStatusCondition_reset_trigger(&rw->topicObject.parent.statusCondition, PRES_INCONSISTENT_TOPIC_STATUS,
                                        worker);
    }
  }
  closeTopic(cursor);
  return rw != nullptr ? 1 : 0;
}

int PRESTopic_setInconsistentTopicStatus(PRESTopic *me, int *failReason, const PRESInconsistentTopicStatus *status,
                                         REDAWorker *worker) {
  const char *const METHOD = "PRESTopic_setInconsistentTopicStatus";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD,
                    me == nullptr || me->parent.participant == nullptr || status == nullptr || worker == nullptr ||
                        !topicEnabled(me),
                    "me == (0) || me->parent.participant == (0) || status == (0) || worker == (0) || "
                    "!((me->parent).state == PRES_ENTITY_STATE_ENABLED)",
                    return 0);
  REDACursor *cursor = nullptr;
  PRESLocalTopicRW *rw = openTopic(me->parent.participant, &me->localTopicWR, &cursor, METHOD, worker);
  int ok = 0;
  if (rw != nullptr) {
    if (!topicEnabled(rw->topic)) {
      PRES_logError(SUB, METHOD, &PRESLog_TOPIC_NOT_ENABLED_s, TABLE);
    } else {
      rw->inconsistentTopicStatus = *status;
      ok = 1;
    }
  }
  closeTopic(cursor);
  if (ok) PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
  return ok;
}

int PRESParticipant_incrementInconsistentTopicCount(PRESParticipant *me, const REDAWeakReference *localTopicWR,
                                                    REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_incrementInconsistentTopicCount";
  PRES_precondition(SUB, METHOD, me == nullptr || localTopicWR == nullptr || worker == nullptr,
                    "me == (0) || localTopicWR == (0) || worker == (0)", return 0);
  REDACursor *cursor = nullptr;
  PRESLocalTopicRW *rw = openTopic(me, localTopicWR, &cursor, METHOD, worker);
  int ok = 0;
  if (rw != nullptr && topicEnabled(rw->topic)) {
    ++rw->inconsistentTopicStatus.totalCount;
    ++rw->inconsistentTopicStatus.totalCountChange;
    ok = PRESParticipant_invokeInconsistentTopicListener(me, rw, localTopicWR, worker);
  }
  closeTopic(cursor);
  return ok;
}

int PRESParticipant_invokeInconsistentTopicListener(PRESParticipant *me, PRESLocalTopicRW *rw,
                                                    const REDAWeakReference *localTopicWR, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_invokeInconsistentTopicListener";
  PRES_precondition(SUB, METHOD, me == nullptr || rw == nullptr || localTopicWR == nullptr || worker == nullptr,
                    "me == (0) || localTopicRW == (0) || localTopicWR == (0) || worker == (0)", return 0);
  if (takingListener(me, rw) == nullptr) {
    PRESStatusCondition_trigger(&rw->topicObject.parent.statusCondition, PRES_INCONSISTENT_TOPIC_STATUS, 0, worker);
    return 1;
  }
  // The listener runs on the event thread, never on the caller's.
  QEXEventGeneratorListenerStorage storage{};
  static_assert(sizeof(REDAWeakReference) <= sizeof storage, "the storage holds the weak reference");
  std::memcpy(&storage, localTopicWR, sizeof *localTopicWR);
  const QEXNtpTime zero{0, 0};
  COMMENDFacade *facade = PRESParticipant_getFacade(me);
  QEXEventGenerator *generator = facade == nullptr ? nullptr : facade->eventGenerator;
  if (generator == nullptr ||
      !generator->postEvent(generator, &zero, &zero, &me->invokeInconsistentTopicListener.base, &storage, 0)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ADD_FAILURE_s, "event");
    return 0;
  }
  return 1;
}

void PRESParticipant_callInconsistentTopicListener(PRESParticipant *me, PRESLocalTopicRW *rw, REDAWorker *worker) {
  const PRESInconsistentTopicStatus status = rw->inconsistentTopicStatus;
  const PRESTopicListener *listener = takingListener(me, rw);
  if (listener != nullptr) {
    rw->inconsistentTopicStatus.totalCountChange = 0;
    listener->onInconsistentTopic(listener->listenerData, &rw->topicObject, &status, worker);
  }
  PRESStatusCondition_trigger(&rw->topicObject.parent.statusCondition, PRES_INCONSISTENT_TOPIC_STATUS,
                              listener != nullptr ? 1 : 0, worker);
}

int PRESTopic_callListener(PRESTopic *me, int *failReason, PRESStatusKind mask, REDAWorker *worker) {
  const char *const METHOD = "PRESTopic_callListener";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr || me->parent.participant == nullptr,
                    "me == (0) || worker == (0) || me->parent.participant == (0)", return 0);
  if ((mask & PRES_INCONSISTENT_TOPIC_STATUS) == 0) {
    PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
    return 1;
  }
  // Through the second cursor with the area unfrozen, as on the event thread, so that the
  // listener can read and reset the status of this topic.
  REDACursor *cursor = nullptr;
  PRESLocalTopicRW *rw =
      openTopic(me->parent.participant, &me->localTopicWR, &cursor, METHOD, worker, PRES_LOCAL_TOPIC_SECOND_CURSOR);
  int ok = 0;
  if (rw != nullptr) {
    if (!topicEnabled(rw->topic)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ALREADY_DESTROYED_s, TABLE);
    } else if (!REDACursor_unfreezeReadWriteArea(cursor)) {
      PRES_logError(SUB, METHOD, &REDA_LOG_CURSOR_UNFREEZE_FAILURE_s, TABLE);
    } else {
      PRESParticipant_callInconsistentTopicListener(me->parent.participant, rw, worker);
      ok = 1;
    }
  }
  closeTopic(cursor);
  if (ok) PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
  return ok;
}

// ---------------------------------------------------------------------------------------------
// Event handlers

int32_t PRESParticipant_onInvokeInconsistentTopicListenerEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                               QEXNtpTime *newSnooze, const QEXNtpTime *now,
                                                               const QEXNtpTime *time, const QEXNtpTime *snooze,
                                                               QEXEventGeneratorListenerStorage *storage,
                                                               REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_onInvokeInconsistentTopicListenerEvent";
  PRES_precondition(SUB, METHOD,
                    listener == nullptr || newTime == nullptr || newSnooze == nullptr || now == nullptr ||
                        time == nullptr || snooze == nullptr || storage == nullptr || worker == nullptr,
                    "listener == (0) || newTime == (0) || newSnooze == (0) || now == (0) || time == (0) || snooze "
                    "== (0) || storage == (0) || worker == (0)",
                    return 0);
  PRESParticipant *me = eventParticipant(listener);
  if (me == nullptr || !PRESParticipant_isEnabled(me)) return 0;
  REDAWeakReference localTopicWR{};
  std::memcpy(&localTopicWR, storage, sizeof localTopicWR);
  REDACursor *cursor = nullptr;
  // A topic destroyed since the post is skipped without a message.
  PRESLocalTopicRW *rw = openTopic(me, &localTopicWR, &cursor, METHOD, worker,
                                       PRES_LOCAL_TOPIC_SECOND_CURSOR | PRES_LOCAL_TOPIC_SILENT_GOTO);
  if (rw != nullptr && topicEnabled(rw->topic) && rw->inconsistentTopicStatus.totalCountChange != 0) {
    if (!REDACursor_unfreezeReadWriteArea(cursor)) {
      PRES_logError(SUB, METHOD, &REDA_LOG_CURSOR_UNFREEZE_FAILURE_s, TABLE);
    } else {
      PRESParticipant_callInconsistentTopicListener(me, rw, worker);
    }
  }
  closeTopic(cursor);
  return 0;
}

int32_t PRESParticipant_notifyInconsistentTopicListenerEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                             QEXNtpTime *newSnooze, const QEXNtpTime *now,
                                                             const QEXNtpTime *time, const QEXNtpTime *snooze,
                                                             QEXEventGeneratorListenerStorage *storage,
                                                             REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_notifyInconsistentTopicListenerEvent";
  PRESParticipant *me = listener == nullptr ? nullptr : eventParticipant(listener);
  PRES_precondition(SUB, METHOD,
                    listener == nullptr || newTime == nullptr || newSnooze == nullptr || now == nullptr ||
                        time == nullptr || snooze == nullptr || storage == nullptr || worker == nullptr ||
                        me == nullptr,
                    "listener == (0) || newTime == (0) || newSnooze == (0) || now == (0) || time == (0) || snooze "
                    "== (0) || storage == (0) || worker == (0) || me == (0)",
                    return 0);
  if (!PRESParticipant_isEnabled(me)) return 0;
  // The walk uses the worker's second cursor, so that the listeners it calls can use the topic
  // operations, which take the first.
  REDACursor *cursor =
      PRESParticipantTable_startCursor(me->localTopicCursorPerWorker2, worker, METHOD, TABLE, false);
  if (cursor == nullptr) return 0;
  REDACursor_gotoTop(cursor);
  while (REDACursor_gotoNext(cursor)) {
    auto *rw = static_cast<PRESLocalTopicRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
    if (rw == nullptr) continue;
    bool stop = false;
    if (rw->topic != nullptr && rw->inconsistentTopicStatus.totalCountChange != 0) {
      if (!REDACursor_unfreezeReadWriteArea(cursor)) {
        PRES_logError(SUB, METHOD, &REDA_LOG_CURSOR_UNFREEZE_FAILURE_s, TABLE);
        stop = true;
      } else {
        PRESParticipant_callInconsistentTopicListener(me, rw, worker);
      }
    }
    REDACursor_finishReadWriteArea(cursor);
    if (stop) break;
  }
  REDACursor_finish(cursor);
  return 0;
}
