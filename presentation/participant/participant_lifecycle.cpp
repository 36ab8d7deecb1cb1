#include "presentation/participant/participant_lifecycle.h"

#include <cstring>

#include "containers/active_database.h"
#include "containers/cursor.h"
#include "presentation/participant/filters/content_filtered_topic_table.h"
#include "presentation/participant/participant_config.h"
#include "presentation/participant/participant_dispatch.h"
#include "presentation/participant/participant_flow_controllers.h"
#include "presentation/participant/topics/participant_local_topics.h"
#include "presentation/participant/participant_local_types.h"
#include "presentation/participant/remote/participant_purge.h"
#include "presentation/participant/participant_security_state.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/values/pool_offsets.h"
#include "presentation/pres_log.h"
#include "presentation/participant/topics/topic.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PARTICIPANT;

const QEXLogMessage HAS_TOPICS_d = {QEXLog_makeId(QEXLog_MODULE_PRES, 1, 0x0B0), "has %d topics on participant\n"};
const QEXLogMessage HAS_FLOW_CONTROLLERS_d = {QEXLog_makeId(QEXLog_MODULE_PRES, 1, 0x0B1),
                                              "has %d flow controllers on participant\n"};
const QEXLogMessage HAS_SERVICES_d = {QEXLog_makeId(QEXLog_MODULE_PRES, 1, 0x0B2), "has %d services on participant\n"};
const QEXLogMessage ENABLE_FAILURE_s = {QEXLog_makeId(QEXLog_MODULE_PRES, 1, 0x0B5), "!enable %s\n"};
const QEXLogMessage REMOVE_TABLE_FAILURE_s = {QEXLog_makeId(QEXLog_MODULE_PRES, 1, 0x0B4), "!remove table %s\n"};

int32_t stateOf(const PRESParticipant *me) { return me->_parent.state.load(std::memory_order_acquire); }

// One table of the participant as shutdown handles it.
struct Table {
  const char *name;
  REDACursorPerWorker *PRESParticipant::*cursor;
  REDAWeakReference PRESParticipant::*table;
};

// The order in which shutdown starts the cursors.
constexpr Table SHUTDOWN_TABLES[] = {
    {"string", &PRESParticipant::stringCursorPerWorker, &PRESParticipant::stringTable},
    {"typeObject", &PRESParticipant::typeObjectCursorPerWorker, &PRESParticipant::typeObjectTable},
    {"localType", &PRESParticipant::localTypeCursorPerWorker, &PRESParticipant::localTypeTable},
    {"localTopic", &PRESParticipant::localTopicCursorPerWorker, &PRESParticipant::localTopicTable},
    {"topicType", &PRESParticipant::topicTypeCursorPerWorker, &PRESParticipant::topicTypeTable},
    {"flowController", &PRESParticipant::flowControllerCursorPerWorker, &PRESParticipant::flowControllerTable},
    {"remoteParticipant", &PRESParticipant::remoteParticipantCursorPerWorker, &PRESParticipant::remoteParticipantTable},
    {"ignoredEntity", &PRESParticipant::ignoredEntityCursorPerWorker, &PRESParticipant::ignoredEntityTable},
    {"ignoredLocator", &PRESParticipant::ignoredLocatorCursorPerWorker, &PRESParticipant::ignoredLocatorTable},
    {"contentFilteredTopic", &PRESParticipant::contentFilteredTopicCursorPerWorker,
     &PRESParticipant::contentFilteredTopicTable},
    {"contentFilterType", &PRESParticipant::contentFilterTypeCursorPerWorker, &PRESParticipant::contentFilterTypeTable},
    {"contentFilteredGroup", &PRESParticipant::contentFilteredGroupCursorPerWorker,
     &PRESParticipant::contentFilteredGroupTable},
    {"topicSemaphore", &PRESParticipant::topicSemaphoreCursorPerWorker, &PRESParticipant::topicSemaphoreTable},
    {"locatorRemoteParticipant", &PRESParticipant::locatorRemoteParticipantCursorPerWorker,
     &PRESParticipant::locatorRemoteParticipantTable},
};
constexpr int TABLE_COUNT = static_cast<int>(sizeof SHUTDOWN_TABLES / sizeof SHUTDOWN_TABLES[0]);

// The order in which shutdown removes them (indexes into SHUTDOWN_TABLES).
constexpr int REMOVAL_ORDER[TABLE_COUNT] = {6, 4, 1, 2, 3, 5, 0, 7, 8, 9, 10, 11, 12, 13};

}  // namespace

int PRESParticipant_enable(PRESParticipant *me, int *autoenable, const PRESLocatorQosPolicy *defaultUnicastLocator,
                           const PRESLocatorQosPolicy *metatrafficUnicastLocator,
                           const PRESLocatorQosPolicy *metatrafficMulticastLocator,
                           const PRESTransportInfoSeq *transportInfoSequence, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_enable";
  PRES_precondition(SUB, METHOD,
                    me == nullptr || worker == nullptr || defaultUnicastLocator == nullptr ||
                        metatrafficUnicastLocator == nullptr || metatrafficMulticastLocator == nullptr ||
                        transportInfoSequence == nullptr,
                    "me == ((void *)0) || worker == ((void *)0) || defaultUnicastLocator == ((void *)0) || "
                    "metatrafficUnicastLocator == ((void *)0) || metatrafficMulticastLocator == ((void *)0) || "
                    "transportInfoSequence == ((void *)0)",
                    return 0);
  if (!PRESParticipant_enterArea(me, worker, METHOD)) return 0;
  if (autoenable != nullptr) *autoenable = 0;
  int ok = 1;
  const int32_t state = stateOf(me);
  PRESParticipantParameter &p = me->_property.parameter;
  if (state == PRES_ENTITY_STATE_ENABLED) {
    // Already enabled: nothing changes.
  } else if (state != PRES_ENTITY_STATE_CREATED) {
    // A participant woken for shutdown or shut down (its tables gone) is never enabled again.
    PRES_logError(SUB, METHOD, &QEX_LOG_PRECONDITION_s, "!((me->_parent).state == 0)");
    ok = 0;
  } else if (!PRESLocatorQosPolicy_copy(&p.defaultUnicastLocators, defaultUnicastLocator)) {
    PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "copy defaultUnicastLocator");
    ok = 0;
  } else if (!PRESLocatorQosPolicy_copy(&p.metatrafficUnicastLocators, metatrafficUnicastLocator)) {
    PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "copy metatrafficUnicastLocator");
    ok = 0;
  } else if (!PRESLocatorQosPolicy_copy(&p.metatrafficMulticastLocators, metatrafficMulticastLocator)) {
    PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "copy metatrafficMulticastLocator");
    ok = 0;
  } else {
    p.vendorBuiltinEndpointMask |= 0x2u | 0x1u;
    if (PRESParticipant_isAuthenticationEnabled(me)) {
      p.builtinEndpointMask |= 0x00800000u | 0x00400000u | 0x02000000u | 0x01000000u;
      p.vendorBuiltinEndpointMask |= 0x20u | 0x10u;
    }
    me->_parent.state.store(PRES_ENTITY_STATE_ENABLED, std::memory_order_release);
    // A list longer than the record's buffer is not taken; the record keeps what it held.
    PRESTransportInfoSeq_copy(&p.transportInfo, transportInfoSequence);
    if (autoenable != nullptr) *autoenable = me->_property.autoenableCreatedEntities;
    me->clock->getTime(me->clock, &me->manualLivelinessTs);
    if ((me->_property.remoteParticipantPurgeEnabled || me->useStatelessParticipantDiscoveryReader) &&
        !PRESRemoteParticipantPurgeListener_start(me->remoteParticipantPurgeListener)) {
      PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "start checking remote participant liveliness");
    }
  }
  PRESParticipant_leaveArea(me, worker, METHOD);
  return ok;
}

int PRESParticipant_postEnable(PRESParticipant *me, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_postEnable";
  if (!PRESParticipant_enterArea(me, worker, METHOD)) return 0;
  me->postEnabled.store(1, std::memory_order_release);
  PRESLocalParticipantConfigListener *l = me->localParticipantConfigListener.load(std::memory_order_acquire);
  if (l != nullptr) l->onAfterLocalParticipantEnabled(l, &me->_parent.guid, &me->_property, worker);
  int ok = 1;
  if (!PRESParticipant_updateTrustedState(me)) {
    PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "update trusted state");
    ok = 0;
  }
  PRESParticipant_leaveArea(me, worker, METHOD);
  return ok;
}

int PRESParticipant_enableAllEntities(PRESParticipant *me, int *failReason, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_enableAllEntities";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr || stateOf(me) != PRES_ENTITY_STATE_ENABLED,
                    "me == ((void *)0) || worker == ((void *)0) || !((me->_parent).state == "
                    "PRES_ENTITY_STATE_ENABLED)",
                    return 0);
  REDACursor *cursor =
      PRESParticipantTable_startCursor(me->localTopicCursorPerWorker, worker, METHOD, "localTopic", true);
  if (cursor == nullptr) return 0;
  bool failed = false;
  int last = PRES_RETCODE_OK;
  for (REDACursor_gotoTop(cursor); REDACursor_gotoNext(cursor);) {
    int local = PRES_RETCODE_ERROR;
    if (!PRESParticipant_enableOneTopicWithCursor(me, &local, cursor, worker)) {
      PRES_logError(SUB, METHOD, &ENABLE_FAILURE_s, "localTopic");
      failed = true;
      last = local;
    }
  }
  REDACursor_finish(cursor);
  // Groups and endpoints after the topics they use, with no table of the participant locked.
  PRESParticipant_forEachService(me, [&](PRESService *service) {
    int local = PRES_RETCODE_ERROR;
    if (!service->enableAllEntities(service, &local, worker)) {
      PRES_logError(SUB, METHOD, &ENABLE_FAILURE_s, "service");
      failed = true;
      last = local;
    }
    return true;
  });
  PRESParticipantTable_setFailReason(failReason, failed ? last : PRES_RETCODE_OK);
  return failed ? 0 : 1;
}

int PRESParticipant_destroyAllEntities(PRESParticipant *me, int *failReason, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_destroyAllEntities";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr, "me == ((void *)0) || worker == ((void *)0)",
                    return 0);
  bool failed = false;
  int last = PRES_RETCODE_OK;
  PRESParticipant_forEachService(me, [&](PRESService *service) {
    int local = PRES_RETCODE_ERROR;
    if (!service->destroyAllEntities(service, &local, worker)) {
      PRES_logError(SUB, METHOD, &PRESLog_DELETE_FAILURE_s, "service entities");
      failed = true;
      last = local;
    }
    return true;
  });

  REDACursor *cftCursor = PRESParticipantTable_startCursor(me->contentFilteredTopicCursorPerWorker, worker, METHOD,
                                                           "contentFilteredTopic", true);
  if (cftCursor == nullptr) return 0;
  for (REDACursor_gotoTop(cftCursor); REDACursor_gotoNext(cftCursor);) {
    auto *rw = static_cast<PRESContentFilteredTopicRW *>(REDACursor_modifyReadWriteArea(cftCursor, nullptr));
    if (rw == nullptr) {
      PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, "contentFilteredTopic");
      continue;
    }
    int local = PRES_RETCODE_ERROR;
    if (rw->property.imutable.vendorSpecificEntity) {
      REDACursor_finishReadWriteArea(cftCursor);
    } else if (!PRESParticipant_destroyOneContentFilteredTopicWithCursor(me, &local, cftCursor, rw, worker)) {
      // The destruction closed the record's area.
      PRES_logError(SUB, METHOD, &PRESLog_DELETE_FAILURE_s, "content filtered topic");
      failed = true;
      last = local;
    }
  }

  REDACursor *topicCursor =
      PRESParticipantTable_startCursor(me->localTopicCursorPerWorker, worker, METHOD, "localTopic", true);
  if (topicCursor != nullptr) {
    for (REDACursor_gotoTop(topicCursor); REDACursor_gotoNext(topicCursor);) {
      auto *rw = static_cast<PRESLocalTopicRW *>(REDACursor_modifyReadWriteArea(topicCursor, nullptr));
      if (rw == nullptr) {
        PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, "localTopic");
        continue;
      }
      int local = PRES_RETCODE_ERROR;
      // The built-in topics of the function interface and topics created as vendor-specific stay.
      if (!rw->property.immutable_part.vendorSpecificEntity &&
          !PRESParticipant_destroyOneTopicWithCursor(me, &local, topicCursor, rw, 1, worker)) {
        PRES_logError(SUB, METHOD, &PRESLog_DELETE_FAILURE_s, "topic");
        failed = true;
        last = local;
      }
      REDACursor_finishReadWriteArea(topicCursor);
    }
    REDACursor_finish(topicCursor);
  }
  REDACursor_finish(cftCursor);
  if (topicCursor == nullptr) return 0;
  PRESParticipantTable_setFailReason(failReason, failed ? last : PRES_RETCODE_OK);
  return failed ? 0 : 1;
}

int PRESParticipant_preShutdown(PRESParticipant *me, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_preShutdown";
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr, "me == ((void *)0) || worker == ((void *)0)",
                    return 0);
  if (!PRESParticipant_enterArea(me, worker, METHOD)) return 0;
  if (!me->preShutdownDone) {
    PRESLocalParticipantConfigListener *l = me->localParticipantConfigListener.load(std::memory_order_acquire);
    if (l != nullptr) l->onBeforeLocalParticipantDeleted(l, &me->_parent.guid, &me->_property, worker);
    me->preShutdownDone = 1;
  }
  PRESParticipant_leaveArea(me, worker, METHOD);
  return 1;
}

int PRESParticipant_preShutdownWakeup(PRESParticipant *me, int *failReason, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_preShutdownWakeup";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr || me->_property.isPassive,
                    "me == ((void *)0) || worker == ((void *)0) || me->_property.isPassive", return 0);
  if (me->facade != nullptr &&
      !COMMENDActiveFacade_preShutdownWakeup(static_cast<COMMENDActiveFacade *>(me->facade), worker)) {
    PRES_logError(SUB, METHOD, &PRESLog_DELETE_FAILURE_s, "facade");
    return 0;
  }
  me->_parent.state.store(PRES_ENTITY_STATE_SHUTDOWN_WOKEN, std::memory_order_release);
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
  return 1;
}

namespace {

// Refuses shutdown while topics, flow controllers or services remain, before anything is torn
// down: the participant stays whole and shutdown may be called again.
bool refuseWhileInUse(PRESParticipant *me, int *failReason, REDAWorker *worker, const char *method) {
  struct Check {
    REDACursorPerWorker *cursor;
    const char *table;
    const QEXLogMessage *warning;
  };
  const Check checks[] = {{me->localTopicCursorPerWorker, "localTopic", &HAS_TOPICS_d},
                          {me->flowControllerCursorPerWorker, "flowController", &HAS_FLOW_CONTROLLERS_d}};
  for (const Check &c : checks) {
    if (c.cursor == nullptr) continue;
    REDACursor *cursor = PRESParticipantTable_startCursor(c.cursor, worker, method, c.table, false);
    if (cursor == nullptr) return true;
    const int count = REDACursor_getTableRecordCount(cursor);
    REDACursor_finish(cursor);
    if (count > 0) {
      PRES_logWarning(SUB, method, c.warning, count);
      PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_PRECONDITION_NOT_MET);
      return true;
    }
  }
  if (me->serviceList._size > 0) {
    PRES_logWarning(SUB, method, &HAS_SERVICES_d, static_cast<int>(me->serviceList._size));
    PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_PRECONDITION_NOT_MET);
    return true;
  }
  return false;
}

// The steps of shutdown between starting the cursors and finishing them; false ends it.
bool shutdownWithCursors(PRESParticipant *me, REDACursor **cursors, REDAWorker *worker, const char *method) {
  if (!me->_property.isPassive) {
    if (me->facade != nullptr &&
        !COMMENDActiveFacade_shutdown(static_cast<COMMENDActiveFacade *>(me->facade), worker)) {
      PRES_logError(SUB, method, &PRESLog_DELETE_FAILURE_s, "facade");
      return false;
    }
    QEXEventTimer *timer = static_cast<QEXEventActiveDatabase *>(me->database)->timer;
    if (timer == nullptr || !timer->wakeup(timer)) {
      PRES_logError(SUB, method, &PRESLog_DELETE_FAILURE_s, "wake up db");
      return false;
    }
  }
  for (int i : REMOVAL_ORDER) {
    REDACursor *c = cursors[i];
    if (c == nullptr) continue;
    if (!REDACursor_lockTable(c, nullptr) || !REDACursor_removeTable(c, nullptr, nullptr)) {
      PRES_logError(SUB, method, &REMOVE_TABLE_FAILURE_s, SHUTDOWN_TABLES[i].name);
      return false;
    }
    // Gone: deletion only destroys the cursors.
    me->*SHUTDOWN_TABLES[i].table = REDAWeakReference{};
  }
  me->_parent.state.store(PRES_ENTITY_STATE_DESTROYED, std::memory_order_release);
  return true;
}

}  // namespace

int PRESParticipant_shutdown(PRESParticipant *me, int *failReason, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_shutdown";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr, "me == ((void *)0) || worker == ((void *)0)",
                    return 0);
  REDACursor *cursors[TABLE_COUNT] = {};
  int startedCount = 0;
  bool ok = false;
  // The types go first: their removal gives back the name and TypeObject uses through the worker's
  // own "string" and "typeObject" cursors, which must not be started yet.
  if (refuseWhileInUse(me, failReason, worker, METHOD)) {
    // Refused: logged.
  } else if (me->localTypeCursorPerWorker != nullptr && !PRESParticipant_unregisterAllTypes(me, nullptr, worker)) {
    PRES_logError(SUB, METHOD, &PRESLog_DELETE_FAILURE_s, "unregisterAllTypes");
  } else {
    for (; startedCount < TABLE_COUNT; ++startedCount) {
      const Table &t = SHUTDOWN_TABLES[startedCount];
      REDACursorPerWorker *perWorker = me->*t.cursor;
      if (perWorker == nullptr || (me->*t.table)._manager == nullptr) continue;
      cursors[startedCount] = PRESParticipantTable_startCursor(perWorker, worker, METHOD, t.name, false);
      if (cursors[startedCount] == nullptr) break;
    }
    ok = startedCount == TABLE_COUNT && shutdownWithCursors(me, cursors, worker, METHOD);
  }
  for (int i = TABLE_COUNT - 1; i >= 0; --i) {
    if (cursors[i] != nullptr) REDACursor_finish(cursors[i]);
  }
  if (ok) PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
  PRESLocalParticipantConfigListener *l = me->localParticipantConfigListener.load(std::memory_order_acquire);
  if (l != nullptr) l->onAfterLocalParticipantDeleted(l, &me->_parent.guid, &me->_property, worker);
  return ok ? 1 : 0;
}
