#include "discovery/manager/participant_removal_services.h"

#include "containers/buffer_pool.h"
#include "containers/inline_list.h"
#include "discovery/disc_log.h"
#include "discovery/manager/endpoint_plugin_services.h"
#include "discovery/manager/plugin_cookies.h"
#include "discovery/manager/plugin_manager.h"
#include "discovery/manager/remote_participant_access.h"
#include "platform/log.h"
#include "presentation/participant/participant_dispatch.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/participant/remote/remote_participant_removal.h"
#include "presentation/reader/reader_remote_writer_queues.h"

namespace {

constexpr uint32_t SUB = DISCLog_SUBMODULE_PLUGIN_MANAGER;
constexpr uint32_t M = QEXLog_MODULE_DISC;
const char *const TABLE = DISC_REMOTE_PARTICIPANT_TABLE_NAME;
const char *const COOKIES = DISC_COOKIE_TABLE_NAME;

const QEXLogMessage NOT_KNOWN_s = {QEXLog_makeId(M, 0xC, 0x014), "remote participant not known by plugin: %s\n"};
const QEXLogMessage DISPOSED_s = {QEXLog_makeId(M, 0xC, 0x01F), "plugin discovered disposed remote participant: %s\n"};
const QEXLogMessage UNREGISTERED_s = {QEXLog_makeId(M, 0xC, 0x020), "plugin unregistered remote participant: %s\n"};
const QEXLogMessage FULLY_UNREGISTERED_s = {QEXLog_makeId(M, 0xC, 0x021),
                                            "fully unregistered remote participant: %s\n"};
const QEXLogMessage ENTITY_UNREGISTERED_s = {QEXLog_makeId(M, 0xC, 0x01D), "remote entity unregistered: %s\n"};
const QEXLogMessage REMOVE_FAILURE_s = {QEXLog_makeId(M, 0xC, 0x03D), "!remove remote participant: %s\n"};
const QEXLogMessage UNREGISTER_FAILURE_s = {QEXLog_makeId(M, 0xC, 0x03E), "!unregister remote participant: %s\n"};
const QEXLogMessage REMOVING_BY_COOKIE_d = {QEXLog_makeId(M, 0xC, 0x009),
                                            "plugin removing %d remote entities by cookie\n"};
const QEXLogMessage UNREGISTERING_BY_COOKIE_d = {QEXLog_makeId(M, 0xC, 0x00A),
                                                 "plugin unregistering %d remote entities by cookie\n"};

void logRemote(const DISCParticipantReport &report, const char *method, const QEXLogMessage *message,
               const char *text) {
  QEXLog_emit(DISCLog_g_module, SUB, QEXLog_LEVEL_STATUS_REMOTE, method, message, text);
  QEXLog_emit(DISCLog_g_module, SUB, QEXLog_LEVEL_STATUS_REMOTE, method, &QEX_LOG_AT_xX, report.reception.sec,
              report.reception.frac);
}

// Drops the calling plug-in's cookie entry of the participant. A cookie removed before its
// participants cleared the record's pointer when it gave the entry back; an entry that no list
// holds any longer belongs to the pool already and is only forgotten.
void dropCookieEntry(DISCPluginManager *manager, DISCRemoteParticipantRW *rw, int32_t column) {
  DISCCookieAssertedEntity *entity = rw->_pdpAssertedEntity[column];
  if (entity == nullptr) return;
  rw->_pdpAssertedEntity[column] = nullptr;
  REDAInlineList *list = entity->node.inlineList;
  if (list == nullptr || !REDAInlineList_isNodeInList(list, &entity->node)) return;
  REDAInlineList_removeNodeEA(list, &entity->node);
  REDAFastBufferPool_returnBuffer(manager->_cookieAssertedEntitiesPool, entity);
}

enum class Verb { REMOVE, UNREGISTER };

// The outer service of one GUID.
int removeOrUnregister(Verb verb, DISCParticipantDiscoveryPlugin *me, int *failReason, const MIGRtpsGuid *guid,
                       const DISCDiscoveredBy *discoveredBy, const DISCParticipantSourceInfo *sourceInfo,
                       const char *method, REDAWorker *worker) {
  if (failReason != nullptr) *failReason = 1;
  DISC_precondition(SUB, method, me == nullptr || guid == nullptr || worker == nullptr,
                    "me == NULL || guid == NULL || worker == NULL", return 0);
  DISCPluginManager *manager = me->_parent.manager;
  char guidText[DISC_GUID_TEXT_SIZE];
  DISCGuid_print(guidText, guid);
  DISCRemoteParticipantCursor cursor(manager, method, worker);
  if (!cursor.start(true)) return 0;
  int found = 0;
  DISCRemoteParticipantRW *rw = cursor.modifyRecord(guid, &found);
  if (!found) {
    QEXLog_emit(DISCLog_g_module, SUB, QEXLog_LEVEL_STATUS_REMOTE, method,
                verb == Verb::REMOVE ? &DISCLog_REMOTE_PARTICIPANT_NOT_ASSERTED_s : &NOT_KNOWN_s, guidText);
    return 1;
  }
  if (rw == nullptr) return 0;
  dropCookieEntry(manager, rw, me->_parent.index);
  const int ok = verb == Verb::REMOVE
                     ? DISCParticipantDiscoveryPlugin_removeRemoteParticipantI(me, nullptr, guid, cursor.get(), rw,
                                                                               discoveredBy, sourceInfo, 1, worker)
                     : DISCParticipantDiscoveryPlugin_unregisterRemoteParticipantI(
                           me, nullptr, nullptr, guid, cursor.get(), rw, discoveredBy, sourceInfo, worker);
  if (!ok) {
    DISC_logError(SUB, method, verb == Verb::REMOVE ? &REMOVE_FAILURE_s : &UNREGISTER_FAILURE_s, guidText);
    return 0;
  }
  return 1;
}

// The outer service of every participant under one cookie.
int removeOrUnregisterByCookie(Verb verb, DISCParticipantDiscoveryPlugin *me, int *failReason,
                               const DISCCookieHandle *cookieHandle, const DISCDiscoveredBy *discoveredBy,
                               const DISCParticipantSourceInfo *sourceInfo, const char *method, REDAWorker *worker) {
  if (failReason != nullptr) *failReason = 1;
  DISC_precondition(SUB, method, me == nullptr || cookieHandle == nullptr || worker == nullptr,
                    "me == NULL || cookieHandle == NULL || worker == NULL", return 0);
  if (cookieHandle->_plugin != &me->_parent) {
    DISC_logError(SUB, method, &DISCLog_BAD_PARAMETER_s, "cookieHandle->_plugin");
    return 0;
  }
  DISCPluginManager *manager = me->_parent.manager;
  DISCTableCursor cookies(manager->cookieCursorPerWorker[0], COOKIES, method, worker);
  if (!cookies.start(true)) return 0;
  if (!REDACursor_gotoWeakReference(cookies.get(), nullptr, &cookieHandle->cookieWR)) {
    DISC_logError(SUB, method, &DISCLog_GOTO_WR_FAILURE_s, COOKIES);
    return 0;
  }
  auto *cookie = static_cast<DISCCookieRW *>(REDACursor_modifyReadWriteArea(cookies.get(), nullptr));
  if (cookie == nullptr) {
    DISC_logError(SUB, method, &DISCLog_MODIFY_FAILURE_s, COOKIES);
    return 0;
  }
  REDAInlineList *list = &cookie->entityList[DISC_BUILTIN_TOPIC_KIND_PARTICIPANT];
  if (list->_size == 0) return 1;
  DISCPluginManager_logRemoteCountWithTime(manager, method,
                                           verb == Verb::REMOVE ? &REMOVING_BY_COOKIE_d : &UNREGISTERING_BY_COOKIE_d,
                                           list->_size);
  DISCRemoteParticipantCursor participants(manager, method, worker);
  if (!participants.start(true)) return 0;
  const int32_t column = me->_parent.index;
  REDAInlineListNode *node = REDAInlineList_getFirst(list);
  while (node != nullptr) {
    REDAInlineListNode *next = node->next;
    auto *entity = reinterpret_cast<DISCCookieAssertedEntity *>(node);
    if (REDACursor_gotoWeakReference(participants.get(), nullptr, &entity->remoteEntityWR)) {
      auto *rw = static_cast<DISCRemoteParticipantRW *>(REDACursor_modifyReadWriteArea(participants.get(), nullptr));
      if (rw == nullptr) {
        DISC_logError(SUB, method, &DISCLog_MODIFY_FAILURE_s, TABLE);
        return 0;
      }
      const auto *key = static_cast<const MIGRtpsGuid *>(REDACursor_getKey(participants.get()));
      if (key == nullptr) {
        DISC_logError(SUB, method, &QEX_LOG_GET_FAILURE_s, TABLE);
        return 0;
      }
      const MIGRtpsGuid guid = *key;
      if (rw->_pdpAssertedEntity[column] == entity) rw->_pdpAssertedEntity[column] = nullptr;
      const int ok = verb == Verb::REMOVE
                         ? DISCParticipantDiscoveryPlugin_removeRemoteParticipantI(
                               me, nullptr, &guid, participants.get(), rw, discoveredBy, sourceInfo, 0, worker)
                         : DISCParticipantDiscoveryPlugin_unregisterRemoteParticipantI(
                               me, nullptr, nullptr, &guid, participants.get(), rw, discoveredBy, sourceInfo, worker);
      if (!ok) {
        char guidText[DISC_GUID_TEXT_SIZE];
        DISCGuid_print(guidText, &guid);
        DISC_logError(SUB, method, verb == Verb::REMOVE ? &REMOVE_FAILURE_s : &UNREGISTER_FAILURE_s, guidText);
        return 0;
      }
      REDACursor_finishReadWriteArea(participants.get());
    }
    REDAInlineList_removeNodeEA(list, node);
    REDAFastBufferPool_returnBuffer(manager->_cookieAssertedEntitiesPool, entity);
    node = next;
  }
  return 1;
}

}  // namespace

int DISCParticipantDiscoveryPlugin_removeRemoteParticipant(DISCParticipantDiscoveryPlugin *me, int *failReason,
                                                           const MIGRtpsGuid *guid,
                                                           const DISCDiscoveredBy *discoveredBy,
                                                           const DISCParticipantSourceInfo *sourceInfo,
                                                           REDAWorker *worker) {
  return removeOrUnregister(Verb::REMOVE, me, failReason, guid, discoveredBy, sourceInfo,
                            "DISCParticipantDiscoveryPlugin_removeRemoteParticipant", worker);
}

int DISCParticipantDiscoveryPlugin_unregisterRemoteParticipant(DISCParticipantDiscoveryPlugin *me, int *failReason,
                                                               const MIGRtpsGuid *guid,
                                                               const DISCDiscoveredBy *discoveredBy,
                                                               const DISCParticipantSourceInfo *sourceInfo,
                                                               REDAWorker *worker) {
  return removeOrUnregister(Verb::UNREGISTER, me, failReason, guid, discoveredBy, sourceInfo,
                            "DISCParticipantDiscoveryPlugin_unregisterRemoteParticipant", worker);
}

int DISCParticipantDiscoveryPlugin_removeRemoteParticipantsByCookie(DISCParticipantDiscoveryPlugin *me,
                                                                    int *failReason,
                                                                    const DISCCookieHandle *cookieHandle,
                                                                    const DISCDiscoveredBy *discoveredBy,
                                                                    const DISCParticipantSourceInfo *sourceInfo,
                                                                    REDAWorker *worker) {
  return removeOrUnregisterByCookie(Verb::REMOVE, me, failReason, cookieHandle, discoveredBy, sourceInfo,
                                    "DISCParticipantDiscoveryPlugin_removeRemoteParticipantsByCookie", worker);
}

int DISCParticipantDiscoveryPlugin_unregisterRemoteParticipantsByCookie(DISCParticipantDiscoveryPlugin *me,
                                                                        int *failReason,
                                                                        const DISCCookieHandle *cookieHandle,
                                                                        const DISCDiscoveredBy *discoveredBy,
                                                                        const DISCParticipantSourceInfo *sourceInfo,
                                                                        REDAWorker *worker) {
  return removeOrUnregisterByCookie(Verb::UNREGISTER, me, failReason, cookieHandle, discoveredBy, sourceInfo,
                                    "DISCParticipantDiscoveryPlugin_unregisterRemoteParticipantsByCookie", worker);
}

int DISCParticipantDiscoveryPlugin_removeRemoteParticipantI(DISCParticipantDiscoveryPlugin *me, int *,
                                                            const MIGRtpsGuid *guid, REDACursor *cursor,
                                                            DISCRemoteParticipantRW *remoteParticipantRW,
                                                            const DISCDiscoveredBy *discoveredBy,
                                                            const DISCParticipantSourceInfo *,
                                                            int notifyBuiltinReader, REDAWorker *worker) {
  static const char *const METHOD = "DISCParticipantDiscoveryPlugin_removeRemoteParticipantI";
  DISC_precondition(SUB, METHOD, me == nullptr || guid == nullptr || worker == nullptr,
                    "me == NULL || guid == NULL || worker == NULL", return 0);
  DISCPluginManager *manager = me->_parent.manager;
  DISCRemoteParticipantRW *rw = remoteParticipantRW;
  DISCParticipantReport report{};
  DISCParticipantReport_make(&report, manager, discoveredBy);
  char guidText[DISC_GUID_TEXT_SIZE];
  DISCGuid_print(guidText, guid);
  const int32_t column = me->_parent.index;
  if (rw->_pdpAsserted[column]) {
    --rw->_numPdpAsserters;
    rw->_pdpAsserted[column] = 0;
  }
  // While the removal runs, the presentation participant's own removal of the participant (which
  // calls back into the manager) leaves the record to it. A removal that fails clears the mark
  // again, so that the participant's later removal still takes the record with it.
  rw->_removing = 1;
  if (!REDACursor_unfreezeReadWriteArea(cursor)) {
    DISC_logError(SUB, METHOD, &DISCLog_UNFREEZE_FAILURE_s, TABLE);
    rw->_removing = 0;
    return 0;
  }
  // Every endpoint plug-in that was offered the participant hears of it once, whichever
  // participant plug-in it was offered for.
  DISCRemoteParticipantRW_notifyDeleted(manager, rw, guid, discoveredBy, worker);
  if (notifyBuiltinReader) {
    DISCParticipantReport_deliver(&report, manager, guid, nullptr, PRES_PS_READER_SAMPLE_KIND_DISPOSE, METHOD,
                                  worker);
  }
  logRemote(report, METHOD, &DISPOSED_s, guidText);
  PRESParticipant *participant = manager->_participant;
  if (!PRESParticipant_removeRemoteEndpointsOfRemoteParticipant(participant, &guid->prefix, worker)) {
    DISC_logError(SUB, METHOD, &DISCLog_REMOVE_REMOTE_ENDPOINTS_FAILURE_s, guidText);
  }
  int presReason = 0;
  if (!PRESParticipant_removeRemoteParticipant(participant, &presReason, &guid->prefix, worker) &&
      presReason != PRES_RETCODE_NOT_FOUND) {
    DISC_logError(SUB, METHOD, &REMOVE_FAILURE_s, guidText);
    rw->_removing = 0;
    return 0;
  }
  logRemote(report, METHOD, &DISCLog_REMOTE_ENTITY_REMOVED_s, guidText);
  if (!REDACursor_removeRecord(cursor, nullptr, nullptr)) {
    DISC_logError(SUB, METHOD, &DISCLog_REMOVE_RECORD_FAILURE_s, TABLE);
    rw->_removing = 0;
    return 0;
  }
  return 1;
}

int DISCParticipantDiscoveryPlugin_unregisterRemoteParticipantI(DISCParticipantDiscoveryPlugin *me, int *failReason,
                                                                int *lastReleased, const MIGRtpsGuid *guid,
                                                                REDACursor *cursor,
                                                                DISCRemoteParticipantRW *remoteParticipantRW,
                                                                const DISCDiscoveredBy *discoveredBy,
                                                                const DISCParticipantSourceInfo *,
                                                                REDAWorker *worker) {
  static const char *const METHOD = "DISCParticipantDiscoveryPlugin_unregisterRemoteParticipantI";
  if (failReason != nullptr) *failReason = 1;
  if (lastReleased != nullptr) *lastReleased = 0;
  DISC_precondition(SUB, METHOD, me == nullptr || guid == nullptr || worker == nullptr,
                    "me == NULL || guid == NULL || worker == NULL", return 0);
  DISCPluginManager *manager = me->_parent.manager;
  DISCRemoteParticipantRW *rw = remoteParticipantRW;
  DISCParticipantReport report{};
  DISCParticipantReport_make(&report, manager, discoveredBy);
  char guidText[DISC_GUID_TEXT_SIZE];
  DISCGuid_print(guidText, guid);
  const int32_t column = me->_parent.index;
  if (!rw->_pdpAsserted[column]) {
    DISC_logWarning(SUB, METHOD, &DISCLog_REMOTE_PARTICIPANT_NOT_ASSERTED_s, guidText);
    return 1;
  }
  --rw->_numPdpAsserters;
  rw->_pdpAsserted[column] = 0;
  const int released = rw->_numPdpAsserters == 0 ? 1 : 0;
  if (lastReleased != nullptr) *lastReleased = released;
  // The presentation participant's unregistration removes at once a participant whose lease ran
  // out; a failure below clears the mark again, as for a removal.
  if (released) rw->_removing = 1;
  logRemote(report, METHOD, &UNREGISTERED_s, guidText);
  if (!REDACursor_unfreezeReadWriteArea(cursor)) {
    DISC_logError(SUB, METHOD, &DISCLog_UNFREEZE_FAILURE_s, TABLE);
    rw->_removing = 0;
    return 0;
  }
  const int32_t offered = rw->_numActivatedEdpPlugins[column];
  for (int32_t i = 0; i < offered && i < DISCPluginManager_edpCount(manager); ++i) {
    DISCEndpointDiscoveryPlugin *edp = &manager->_edpPlugins[i];
    if (edp->listener == nullptr || edp->listener->onBeforeRemoteParticipantUnregistered == nullptr) continue;
    edp->listener->onBeforeRemoteParticipantUnregistered(edp->listener, edp, guid, rw->_edpListenerResult[column][i],
                                                         released, discoveredBy, &edp->_parent.listenerStorage,
                                                         worker);
  }
  if (!released) return 1;
  // The last asserter is gone: the endpoints every endpoint plug-in asserted for the participant
  // go, whichever participant plug-in it was offered for.
  for (int32_t i = 0; i < DISCPluginManager_edpCount(manager); ++i) {
    if (!DISCRemoteParticipantRW_wasOffered(rw, i, nullptr)) continue;
    DISCEndpointDiscoveryPlugin *edp = &manager->_edpPlugins[i];
    if (!DISCEndpointDiscoveryPlugin_unregisterParticipantRemoteEndpoints(edp, nullptr, 2, guid, discoveredBy,
                                                                          worker)) {
      DISC_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "unregister participant's remote readers");
    }
    if (!DISCEndpointDiscoveryPlugin_unregisterParticipantRemoteEndpoints(edp, nullptr, 1, guid, discoveredBy,
                                                                          worker)) {
      DISC_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "unregister participant's remote writers");
    }
  }
  DISCParticipantReport_deliver(&report, manager, guid, nullptr, PRES_PS_READER_SAMPLE_KIND_UNREGISTER, METHOD,
                                worker);
  logRemote(report, METHOD, &FULLY_UNREGISTERED_s, guidText);
  int presReason = 0;
  if (!PRESParticipant_unregisterRemoteParticipant(manager->_participant, &presReason, &guid->prefix, worker) &&
      presReason != PRES_RETCODE_NOT_FOUND) {
    DISC_logError(SUB, METHOD, &UNREGISTER_FAILURE_s, guidText);
    rw->_removing = 0;
    return 0;
  }
  logRemote(report, METHOD, &ENTITY_UNREGISTERED_s, guidText);
  if (!REDACursor_removeRecord(cursor, nullptr, nullptr)) {
    DISC_logError(SUB, METHOD, &DISCLog_REMOVE_RECORD_FAILURE_s, TABLE);
    rw->_removing = 0;
    return 0;
  }
  return 1;
}

void DISCPluginManager_forgetRemoteParticipant(DISCPluginManager *me, const MIGRtpsGuid *guid, REDAWorker *worker) {
  static const char *const METHOD = "DISCPluginManager_forgetRemoteParticipant";
  DISC_precondition(SUB, METHOD, me == nullptr || guid == nullptr || worker == nullptr,
                    "me == NULL || guid == NULL || worker == NULL", return);
  // The second cursor: the services above may hold the first on this very record.
  DISCTableCursor cursor(me->remoteParticipantCursorPerWorker[1], TABLE, METHOD, worker);
  if (!cursor.start(true) || !REDACursor_gotoKeyEqual(cursor.get(), nullptr, guid)) return;
  auto *rw = static_cast<DISCRemoteParticipantRW *>(REDACursor_modifyReadWriteArea(cursor.get(), nullptr));
  if (rw == nullptr) {
    DISC_logError(SUB, METHOD, &DISCLog_MODIFY_FAILURE_s, TABLE);
    return;
  }
  if (rw->_removing) {
    REDACursor_finishReadWriteArea(cursor.get());
    return;
  }
  rw->_removing = 1;
  for (int32_t i = 0; i < DISCPluginManager_pdpCount(me); ++i) dropCookieEntry(me, rw, i);
  if (!REDACursor_unfreezeReadWriteArea(cursor.get())) {
    DISC_logError(SUB, METHOD, &DISCLog_UNFREEZE_FAILURE_s, TABLE);
    return;
  }
  DISCRemoteParticipantRW_notifyDeleted(me, rw, guid, nullptr, worker);
  // The built-in participant reader learns of this removal as of one that discovery makes: a
  // participant whose lease ran out is disposed there too.
  DISCParticipantReport report{};
  DISCParticipantReport_make(&report, me, nullptr);
  DISCParticipantReport_deliver(&report, me, guid, nullptr, PRES_PS_READER_SAMPLE_KIND_DISPOSE, METHOD, worker);
  if (!REDACursor_removeRecord(cursor.get(), nullptr, nullptr)) {
    DISC_logError(SUB, METHOD, &DISCLog_REMOVE_RECORD_FAILURE_s, TABLE);
    return;
  }
  char guidText[DISC_GUID_TEXT_SIZE];
  DISCGuid_print(guidText, guid);
  DISCPluginManager_logRemoteWithTime(me, METHOD, &DISCLog_REMOTE_ENTITY_REMOVED_s, guidText);
}
