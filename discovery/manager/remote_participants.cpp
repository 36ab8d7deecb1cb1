#include "discovery/manager/remote_participants.h"

#include <cstdio>
#include <cstring>

#include "containers/buffer_pool.h"
#include "containers/cursor.h"
#include "discovery/disc_log.h"
#include "discovery/manager/plugin_manager.h"
#include "discovery/manager/remote_participant_access.h"
#include "platform/log.h"
#include "presentation/participant/participant_dispatch.h"
#include "presentation/participant/participant_table_access.h"
#include "protocol/facade.h"

namespace {

constexpr uint32_t SUB = DISCLog_SUBMODULE_PLUGIN_MANAGER;
constexpr uint32_t M = QEXLog_MODULE_DISC;

const QEXLogMessage EDP_NOT_ENABLED_ss = {QEXLog_makeId(M, 0xC, 0x140),
                                          "endpoint discovery is not enabled for participant: %s (%s)\n"};
const QEXLogMessage EDP_ACCEPTED_s = {QEXLog_makeId(M, 0xC, 0x141), "plugin accepted new remote participant: %s\n"};
const QEXLogMessage EDP_REJECTED_s = {QEXLog_makeId(M, 0xC, 0x142), "plugin rejected new remote participant: %s\n"};
const QEXLogMessage NO_EDP_ACCEPTED_s = {QEXLog_makeId(M, 0xC, 0x143), "no EDPs accepted new remote participant: %s\n"};
const QEXLogMessage EDP_REDUNDANCY_dds = {
    QEXLog_makeId(M, 0xC, 0x144), "only %d EDP(s) accepted new remote participant (desired redundancy %d): %s\n"};
const QEXLogMessage EDP_ENABLED_FOR_ALL = {QEXLog_makeId(M, 0xC, 0x145),
                                           "endpoint discovery is enabled for all the remote participants\n"};
const QEXLogMessage EDP_ALREADY_ENABLED_s = {QEXLog_makeId(M, 0xC, 0x146),
                                             "endpoint discovery already enabled for participant: %s\n"};
const QEXLogMessage NO_PDP_ASSERTER = {QEXLog_makeId(M, 0xC, 0x147),
                                       "!could not find PDP asserter for remote participant\n"};
const QEXLogMessage REMOVED_ALL_ENDPOINTS_s = {QEXLog_makeId(M, 0xC, 0x148),
                                               "removed all remote endpoints of remote participant: %s\n"};

const char *const TABLE = DISC_REMOTE_PARTICIPANT_TABLE_NAME;

// Offers the participant on behalf of every participant plug-in that asserts it (resumption and
// authentication), with the record's source info when it holds one.
int offerForEveryAsserter(DISCPluginManager *me, DISCRemoteParticipantRW *rw,
                          const DISCBuiltinTopicParticipantData *data, const char *method, REDAWorker *worker) {
  QEXNtpTime now{};
  DISCPluginManager_now(me, &now);
  const DISCParticipantSourceInfo *info = DISCRemoteParticipantRW_sourceInfo(rw);
  for (int32_t i = 0; i < DISCPluginManager_pdpCount(me); ++i) {
    if (!rw->_pdpAsserted[i]) continue;
    if (!DISCPluginManager_activateEdpListenersForRemoteParticipant(me, &me->_pdpPlugins[i], rw, data, info, &now,
                                                                    worker)) {
      DISC_logError(SUB, method, &DISCLog_ACTIVATE_LISTENERS_FAILURE_s, "edp");
      return 0;
    }
  }
  return 1;
}

// Takes a buffer of pool for *buffer unless it has one; logs "!create %s" with name on failure.
template <typename T>
bool takeBuffer(REDAFastBufferPool *pool, T **buffer, const char *name, const char *method) {
  if (*buffer != nullptr) return true;
  *buffer = pool != nullptr ? static_cast<T *>(REDAFastBufferPool_getBuffer(pool)) : nullptr;
  if (*buffer == nullptr) {
    DISC_logError(SUB, method, &QEX_LOG_CREATION_FAILURE_s, name);
    return false;
  }
  return true;
}

// Keeps a name buffer exactly while the announcement carries that name.
bool followName(REDAFastBufferPool *pool, char **kept, const char *announced, const char *name, const char *method) {
  if (announced == nullptr) {
    DISCBuiltinTopicData_returnBuffer(pool, kept);
    return true;
  }
  return takeBuffer(pool, kept, name, method);
}

}  // namespace

int DISCPluginManager_activatePdpListenersForRemoteParticipant(DISCPluginManager *me,
                                                               const DISCBuiltinTopicParticipantData *participantData,
                                                               const DISCParticipantSourceInfo *remoteParticipantInfo,
                                                               REDAWorker *worker) {
  static const char *const METHOD = "DISCPluginManager_activatePdpListenersForRemoteParticipant";
  DISC_precondition(SUB, METHOD, me == nullptr, "me == NULL", return 0);
  DISC_precondition(SUB, METHOD, participantData == nullptr, "participantData == NULL", return 0);
  DISC_precondition(SUB, METHOD, worker == nullptr, "worker == NULL", return 0);
  for (int32_t i = 0; i < DISCPluginManager_pdpCount(me); ++i) {
    DISCParticipantDiscoveryPlugin *pdp = &me->_pdpPlugins[i];
    if (pdp->listener == nullptr || pdp->listener->onAfterRemoteParticipantEnabled == nullptr) continue;
    pdp->listener->onAfterRemoteParticipantEnabled(pdp->listener, pdp, participantData, remoteParticipantInfo,
                                                   &pdp->_parent.listenerStorage, worker);
  }
  return 1;
}

int DISCPluginManager_activateEdpListenersForRemoteParticipant(
    DISCPluginManager *me, DISCParticipantDiscoveryPlugin *pdp, DISCRemoteParticipantRW *remoteParticipantRW,
    const DISCBuiltinTopicParticipantData *participantData, const DISCParticipantSourceInfo *remoteParticipantInfo,
    const QEXNtpTime *timestamp, REDAWorker *worker) {
  static const char *const METHOD = "DISCPluginManager_activateEdpListenersForRemoteParticipant";
  DISC_precondition(SUB, METHOD, me == nullptr, "me == NULL", return 0);
  DISC_precondition(SUB, METHOD, pdp == nullptr, "pdp == NULL", return 0);
  DISC_precondition(SUB, METHOD, remoteParticipantRW == nullptr, "remoteParticipantRW == NULL", return 0);
  DISC_precondition(SUB, METHOD, participantData == nullptr, "participantData == NULL", return 0);
  DISC_precondition(SUB, METHOD, timestamp == nullptr, "timestamp == NULL", return 0);
  DISC_precondition(SUB, METHOD, worker == nullptr, "worker == NULL", return 0);
  DISCRemoteParticipantRW *rw = remoteParticipantRW;
  char guidText[DISC_GUID_TEXT_SIZE];
  DISCGuid_print(guidText, &participantData->guid);
  if (!rw->_endpointDiscoveryEnabled) {
    DISC_logLocal(SUB, METHOD, &EDP_NOT_ENABLED_ss, guidText, "pending endpoint discovery resumption");
    return 1;
  }
  if (rw->_pendingAuthentication) {
    DISC_logLocal(SUB, METHOD, &EDP_NOT_ENABLED_ss, guidText, "pending authentication");
    return 1;
  }
  const int32_t count = DISCPluginManager_edpCount(me);
  const int32_t level = me->property.endpointPluginRedundancyLevel;
  const int32_t column = pdp->_parent.index;
  int32_t offered = 0;
  int32_t accepted = 0;
  int32_t failed = 0;
  for (int32_t i = 0; i < count; ++i) {
    DISCEndpointDiscoveryPlugin *edp = &me->_edpPlugins[i];
    int answer = edp->listener->onAfterRemoteParticipantEnabled(edp->listener, edp, participantData,
                                                                remoteParticipantInfo, &edp->_parent.listenerStorage,
                                                                worker);
    if (answer == DISC_EDP_LISTENER_RESULT_FAILED) {
      // Not a rejection: the plug-in could not take the participant now; it is offered again at the
      // participant's next assertion.
      failed = 1;
      answer = 0;
    }
    rw->_edpListenerResult[column][i] = answer;
    ++offered;
    if (answer != 0) ++accepted;
    if (answer != 0 && level >= 0 && accepted >= (level > 1 ? level : 1)) break;
  }
  rw->_numActivatedEdpPlugins[column] = offered;
  rw->_edpOfferFailed[column] = failed;
  for (int32_t i = 0; i < offered; ++i) {
    QEXLog_emit(DISCLog_g_module, SUB, QEXLog_LEVEL_STATUS_REMOTE, METHOD,
                rw->_edpListenerResult[column][i] != 0 ? &EDP_ACCEPTED_s : &EDP_REJECTED_s, guidText);
    QEXLog_emit(DISCLog_g_module, SUB, QEXLog_LEVEL_STATUS_REMOTE, METHOD, &QEX_LOG_AT_xX, timestamp->sec,
                timestamp->frac);
  }
  if (count > 0) {
    if (accepted == 0) {
      DISC_logWarning(SUB, METHOD, &NO_EDP_ACCEPTED_s, guidText);
    } else if (level != -1 && accepted < level) {
      DISC_logWarning(SUB, METHOD, &EDP_REDUNDANCY_dds, accepted, level, guidText);
    }
  }
  return 1;
}

int DISCPluginManager_updateRemoteParticipantRW(DISCPluginManager *self, DISCRemoteParticipantRW *remoteParticipantRW,
                                                const DISCBuiltinTopicParticipantData *participantData) {
  static const char *const METHOD = "DISCPluginManager_updateRemoteParticipantRW";
  DISC_precondition(SUB, METHOD, self == nullptr, "self == NULL", return 0);
  DISC_precondition(SUB, METHOD, remoteParticipantRW == nullptr, "remoteParticipantRW == NULL", return 0);
  DISC_precondition(SUB, METHOD, participantData == nullptr, "participantData == NULL", return 0);
  if (self->property.enableEndpointDiscovery) return 1;
  DISCBuiltinTopicParticipantDataPool *pool = &self->participantDataPool;
  DISCBuiltinTopicParticipantData *kept = &remoteParticipantRW->_participantData;
  if (!takeBuffer(pool->parameterPool, &kept->parameter, "parameter", METHOD)) return 0;
  PRESParticipantParameter *p = kept->parameter;
  if (p->properties._buffer == nullptr && pool->propertyListMaxLength > 0) {
    if (!takeBuffer(pool->propertyListPool, &p->properties._buffer, "property list", METHOD)) return 0;
    p->properties._maximum = static_cast<uint32_t>(pool->propertyListMaxLength);
    p->properties._length = 0;
    p->properties._string_buffer = reinterpret_cast<char *>(p->properties._buffer + pool->propertyListMaxLength);
    p->properties._string_maximum = static_cast<uint32_t>(pool->propertyStringMaxLength);
    p->properties._string_length = 0;
  }
  if (p->userData._buffer == nullptr && pool->userDataMaxLength > 0) {
    if (!takeBuffer(pool->userDataPool, &p->userData._buffer, "user data", METHOD)) return 0;
    p->userData._maximum = static_cast<uint32_t>(pool->userDataMaxLength);
    p->userData._length = 0;
  }
  if (p->transportInfo._buffer == nullptr && pool->transportInfoListMaxLength > 0) {
    if (!takeBuffer(pool->transportInfoPool, &p->transportInfo._buffer, "transport info", METHOD)) return 0;
    p->transportInfo._maximum = static_cast<uint32_t>(pool->transportInfoListMaxLength);
    p->transportInfo._length = 0;
  }
  const PRESParticipantParameter *announced = participantData->parameter;
  if (announced == nullptr) return 1;
  if (!followName(pool->participantNamePool, &p->participantName.name, announced->participantName.name,
                  "participant name", METHOD) ||
      !followName(pool->participantNamePool, &p->participantName.roleName, announced->participantName.roleName,
                  "participant role name", METHOD)) {
    return 0;
  }
  if (!DISCBuiltinTopicParticipantDataPlugin_copySample(nullptr, kept, participantData)) {
    DISC_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "copy participant data");
    return 0;
  }
  kept->sampleHash = nullptr;
  kept->signature = nullptr;
  return 1;
}

void DISCRemoteParticipantRW_finalize(void *param, void *, void *, void *readWriteArea, REDAWorker *) {
  static const char *const METHOD = "DISCRemoteParticipantRW_finalize";
  DISC_precondition(SUB, METHOD, param == nullptr, "param == NULL", return);
  DISC_precondition(SUB, METHOD, readWriteArea == nullptr, "readWriteArea == NULL", return);
  auto *me = static_cast<DISCPluginManager *>(param);
  auto *rw = static_cast<DISCRemoteParticipantRW *>(readWriteArea);
  PRESParticipantParameter *&kept = rw->_participantData.parameter;
  if (kept == nullptr) return;
  DISCBuiltinTopicParticipantDataPool_releaseParameterBuffers(&me->participantDataPool, kept);
  DISCBuiltinTopicData_returnBuffer(me->participantDataPool.parameterPool, &kept);
}

int DISCPluginManager_onAfterRemoteParticipantAuthenticated(PRESLocalParticipantConfigListener *listener,
                                                            const MIGRtpsGuid *guid,
                                                            const PRESParticipantParameter *participantParameter,
                                                            REDAWorker *worker) {
  static const char *const METHOD = "DISCPluginManager_onAfterRemoteParticipantAuthenticated";
  DISC_precondition(SUB, METHOD, listener == nullptr, "listener == NULL", return 0);
  DISC_precondition(SUB, METHOD, guid == nullptr, "guid == NULL", return 0);
  DISC_precondition(SUB, METHOD, participantParameter == nullptr, "property == NULL", return 0);
  DISC_precondition(SUB, METHOD, worker == nullptr, "worker == NULL", return 0);
  auto *me = static_cast<DISCPluginManager *>(listener->listenerData);
  DISCBuiltinTopicParticipantData data{};
  data.guid = *guid;
  data.parameter = const_cast<PRESParticipantParameter *>(participantParameter);
  DISCRemoteParticipantCursor cursor(me, METHOD, worker);
  if (!cursor.start(true)) return 0;
  int found = 0;
  DISCRemoteParticipantRW *rw = cursor.modifyRecord(guid, &found);
  if (rw == nullptr) return found ? 0 : 1;
  rw->_pendingAuthentication = 0;
  return offerForEveryAsserter(me, rw, &data, METHOD, worker);
}

int DISCPluginManager_resumeEndpointDiscovery(DISCPluginManager *me, const MIGRtpsGuid *participantGuid,
                                              REDAWorker *worker) {
  static const char *const METHOD = "DISCPluginManager_resumeEndpointDiscovery";
  DISC_precondition(SUB, METHOD, me == nullptr, "me == NULL", return 0);
  DISC_precondition(SUB, METHOD, participantGuid == nullptr, "participantGuid == NULL", return 0);
  DISC_precondition(SUB, METHOD, worker == nullptr, "worker == NULL", return 0);
  if (me->disabled.load(std::memory_order_acquire)) {
    DISC_logWarning(SUB, METHOD, &DISCLog_PLUGIN_MANAGER_DISABLED);
    return 0;
  }
  if (me->property.enableEndpointDiscovery) {
    DISC_logLocal(SUB, METHOD, &EDP_ENABLED_FOR_ALL);
    return 1;
  }
  char guidText[DISC_GUID_TEXT_SIZE];
  DISCGuid_print(guidText, participantGuid);
  DISCRemoteParticipantCursor cursor(me, METHOD, worker);
  if (!cursor.start(true)) return 0;
  int found = 0;
  DISCRemoteParticipantRW *rw = cursor.modifyRecord(participantGuid, &found);
  if (rw == nullptr) {
    if (!found) DISC_logError(SUB, METHOD, &DISCLog_REMOTE_PARTICIPANT_NOT_ASSERTED_s, guidText);
    return 0;
  }
  if (rw->_ignored) {
    DISC_logError(SUB, METHOD, &DISCLog_REMOTE_ENTITY_IGNORED_s, guidText);
    return 0;
  }
  if (rw->_endpointDiscoveryEnabled) {
    DISC_logLocal(SUB, METHOD, &EDP_ALREADY_ENABLED_s, guidText);
    return 1;
  }
  rw->_endpointDiscoveryEnabled = 1;
  // The plug-ins below reach the record through their own cursors.
  if (!REDACursor_unfreezeReadWriteArea(cursor.get())) {
    DISC_logError(SUB, METHOD, &DISCLog_UNFREEZE_FAILURE_s, TABLE);
    return 0;
  }
  DISCBuiltinTopicParticipantData data = rw->_participantData;
  data.guid = *participantGuid;
  return offerForEveryAsserter(me, rw, &data, METHOD, worker);
}

void DISCPluginManager_onBeforeRemoteParticipantIgnored(PRESLocalParticipantConfigListener *listener,
                                                        const MIGRtpsGuid *guid, REDAWorker *worker) {
  static const char *const METHOD = "DISCPluginManager_onBeforeRemoteParticipantIgnored";
  DISC_precondition(SUB, METHOD, listener == nullptr || guid == nullptr || worker == nullptr,
                    "listener == NULL || guid == NULL || worker == NULL", return);
  auto *me = static_cast<DISCPluginManager *>(listener->listenerData);
  if (me->disabled.load(std::memory_order_acquire)) {
    DISC_logLocal(SUB, METHOD, &DISCLog_PLUGIN_MANAGER_DISABLED);
    return;
  }
  DISCRemoteParticipantCursor cursor(me, METHOD, worker);
  if (!cursor.start(true)) return;
  int found = 0;
  DISCRemoteParticipantRW *rw = cursor.modifyRecord(guid, &found);
  if (rw == nullptr) return;
  rw->_ignored = 1;
  REDACursor_finishReadWriteArea(cursor.get());
  for (int32_t i = 0; i < DISCPluginManager_pdpCount(me); ++i) {
    DISCParticipantDiscoveryPlugin *pdp = &me->_pdpPlugins[i];
    if (pdp->listener == nullptr || pdp->listener->onBeforeRemoteParticipantIgnored == nullptr) continue;
    pdp->listener->onBeforeRemoteParticipantIgnored(pdp->listener, pdp, guid, &pdp->_parent.listenerStorage, worker);
  }
  if (rw->_numPdpAsserters != 0) {
    int32_t asserter = -1;
    for (int32_t i = 0; i < DISCPluginManager_pdpCount(me) && asserter < 0; ++i) {
      if (rw->_pdpAsserted[i]) asserter = i;
    }
    if (asserter < 0) {
      DISC_logError(SUB, METHOD, &NO_PDP_ASSERTER);
      return;
    }
    DISCRemoteParticipantRW_notifyDeleted(me, rw, guid, nullptr, worker);
  }
  int failReason = 0;
  if (!REDACursor_removeRecord(cursor.get(), &failReason, nullptr)) {
    DISC_logError(SUB, METHOD, &DISCLog_REMOVE_RECORD_FAILURE_s, TABLE);
    return;
  }
  char guidText[DISC_GUID_TEXT_SIZE];
  DISCGuid_print(guidText, guid);
  DISCPluginManager_logRemoteWithTime(me, METHOD, &DISCLog_REMOTE_ENTITY_REMOVED_s, guidText);
}

int DISCPluginManager_unregisterRemoteEndpointsOfRemoteParticipant(DISCPluginManager *me, int *failReason,
                                                                   const MIGRtpsGuid *participantGuid,
                                                                   REDAWorker *worker) {
  static const char *const METHOD = "DISCPluginManager_unregisterRemoteEndpointsOfRemoteParticipant";
  if (failReason != nullptr) *failReason = 1;
  DISC_precondition(SUB, METHOD, me == nullptr || participantGuid == nullptr || worker == nullptr,
                    "me == NULL || participantGuid == NULL || worker == NULL", return 0);
  if (me->disabled.load(std::memory_order_acquire)) {
    DISC_logWarning(SUB, METHOD, &DISCLog_PLUGIN_MANAGER_DISABLED);
    return 0;
  }
  char guidText[DISC_GUID_TEXT_SIZE];
  DISCGuid_print(guidText, participantGuid);
  if (!PRESParticipant_unregisterRemoteEndpointsOfRemoteParticipant(me->_participant, &participantGuid->prefix,
                                                                     worker)) {
    DISC_logError(SUB, METHOD, &DISCLog_REMOVE_REMOTE_ENDPOINTS_FAILURE_s, guidText);
    return 0;
  }
  struct Table {
    REDACursorPerWorker *perWorker;
    const char *name;
  };
  const Table tables[] = {{me->remoteWriterCursorPerWorker, DISC_REMOTE_WRITER_TABLE_NAME},
                          {me->remoteReaderCursorPerWorker, DISC_REMOTE_READER_TABLE_NAME}};
  for (const Table &t : tables) {
    if (!DISCPluginManager_removeRecordsWithPrefix(t.perWorker, &participantGuid->prefix, t.name, METHOD, worker)) {
      return 0;
    }
  }
  DISCPluginManager_logRemoteWithTime(me, METHOD, &REMOVED_ALL_ENDPOINTS_s, guidText);
  return 1;
}
