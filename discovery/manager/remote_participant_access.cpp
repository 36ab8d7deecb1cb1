#include "discovery/manager/remote_participant_access.h"

#include <cstdio>
#include <cstring>

#include "containers/buffer.h"
#include "containers/ordered_data_type.h"
#include "discovery/disc_log.h"
#include "platform/clock.h"
#include "presentation/participant/participant_core.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/reader/reader_remote_writer_queues.h"
#include "presentation/service/records/local_endpoint.h"
#include "protocol/facade.h"

namespace {
constexpr uint32_t SUB = DISCLog_SUBMODULE_PLUGIN_MANAGER;
constexpr uint32_t M = QEXLog_MODULE_DISC;

QEXClock *timestampClock(const DISCPluginManager *me) {
  if (me->facade == nullptr) return nullptr;
  return me->facade->externalClock != nullptr ? me->facade->externalClock : me->facade->internalClock;
}

// The participant's GUID as the built-in reader's key hash: its four words big-endian.
MIGRtpsKeyHash keyHashOf(const MIGRtpsGuid &guid) {
  MIGRtpsKeyHash h{};
  const uint32_t words[4] = {guid.prefix.hostId, guid.prefix.appId, guid.prefix.instanceId, guid.objectId};
  for (int w = 0; w < 4; ++w) {
    for (int b = 0; b < 4; ++b) h.value[4 * w + b] = static_cast<unsigned char>(words[w] >> (24 - 8 * b));
  }
  h.length = 16;
  return h;
}

}  // namespace

void DISCParticipantReport_make(DISCParticipantReport *report, const DISCPluginManager *manager,
                                const DISCDiscoveredBy *discoveredBy) {
  DISCPluginManager_now(manager, &report->reception, &report->second);
  report->origin = discoveredBy != nullptr ? discoveredBy->writerGuid : MIGRtpsGuid{{0, 0, 0}, 0};
  report->sourceTimestamp = discoveredBy != nullptr && (discoveredBy->sourceTimestamp.sec != 0 ||
                                                        discoveredBy->sourceTimestamp.frac != 0)
                                ? &discoveredBy->sourceTimestamp
                                : nullptr;
}

// Hands a sample of the participant (data, or a dispose or unregistration without data) to the
// built-in participant reader, when one is registered and enabled; a refusal is logged only.
void DISCParticipantReport_deliver(const DISCParticipantReport *report, DISCPluginManager *manager,
                                   const MIGRtpsGuid *guid, const DISCBuiltinTopicParticipantData *data,
                                   int32_t sampleKind, const char *method, REDAWorker *worker) {
  const DISCPluginManagerBuiltinTopic &topic = manager->builtinTopics[DISC_BUILTIN_TOPIC_KIND_PARTICIPANT];
  if (topic.reader == nullptr || topic.reader->_parent.parent.state.load() != PRES_ENTITY_STATE_ENABLED) return;
  if (sampleKind == PRES_PS_READER_SAMPLE_KIND_DATA && topic.transformFnc == nullptr) return;
  const MIGRtpsKeyHash keyHash = keyHashOf(*guid);
  // The reader's store calls the registered transform with the reader's endpoint data.
  const int ok = PRESPsReader_addSample(topic.reader,
                                        sampleKind == PRES_PS_READER_SAMPLE_KIND_DATA ? topic.transformFnc : nullptr,
                                        sampleKind == PRES_PS_READER_SAMPLE_KIND_DATA ? data : nullptr,
                                        &report->origin, &keyHash, report->sourceTimestamp, sampleKind,
                                        &report->reception, &report->second, worker);
  if (!ok) DISC_logError(SUB, method, &QEX_LOG_ADD_FAILURE_s, "sample");
}

const QEXLogMessage DISCLog_ACTIVATE_LISTENERS_FAILURE_s = {QEXLog_makeId(M, 0xC, 0x046),
                                                            "!activate %s plugin listeners\n"};
const QEXLogMessage DISCLog_REMOTE_PARTICIPANT_NOT_ASSERTED_s = {
    QEXLog_makeId(M, 0xC, 0x013), "remote participant not previously asserted by plugin: %s\n"};
const QEXLogMessage DISCLog_REMOTE_ENTITY_IGNORED_s = {QEXLog_makeId(M, 0xC, 0x039),
                                                       "remote entity ignored by user: %s\n"};
const QEXLogMessage DISCLog_REMOTE_ENTITY_REMOVED_s = {QEXLog_makeId(M, 0xC, 0x01C),
                                                       "remote entity removed from database: %s\n"};
const QEXLogMessage DISCLog_UNFREEZE_FAILURE_s = {QEXLog_makeId(M, 0xC, 0x14D), "!unfreeze %s\n"};
const QEXLogMessage DISCLog_REMOVE_REMOTE_ENDPOINTS_FAILURE_s = {
    QEXLog_makeId(M, 0xC, 0x03F), "!remove remote endpoints of remote participant: %s\n"};

void DISCGuid_print(char *text, const MIGRtpsGuid *guid) {
  const uint32_t words[4] = {guid->prefix.hostId, guid->prefix.appId, guid->prefix.instanceId, guid->objectId};
  REDABuffer buffer{DISC_GUID_TEXT_SIZE, text};
  text[0] = '\0';
  REDAOrderedDataType_toStringQuadUInt(words, &buffer);
}

int32_t DISCPluginManager_pdpCount(const DISCPluginManager *me) {
  return me->_numPdpPlugins < DISC_REMOTE_PARTICIPANT_PLUGIN_MAX ? me->_numPdpPlugins
                                                                  : DISC_REMOTE_PARTICIPANT_PLUGIN_MAX;
}

int32_t DISCPluginManager_edpCount(const DISCPluginManager *me) {
  return me->_numEdpPlugins < DISC_REMOTE_PARTICIPANT_PLUGIN_MAX ? me->_numEdpPlugins
                                                                  : DISC_REMOTE_PARTICIPANT_PLUGIN_MAX;
}

void DISCPluginManager_now(const DISCPluginManager *me, QEXNtpTime *now, QEXNtpTime *second) {
  *now = QEXNtpTime{0, 0};
  QEXClock *clock = timestampClock(me);
  if (clock != nullptr) clock->getTime(clock, now);
  if (second == nullptr) return;
  *second = *now;
  QEXClock *participantClock = me->_participant != nullptr ? me->_participant->clock : nullptr;
  if (participantClock != nullptr && participantClock != clock) participantClock->getTime(participantClock, second);
}

void DISCPluginManager_logRemoteWithTime(const DISCPluginManager *me, const char *method, const QEXLogMessage *message,
                                         const char *text) {
  QEXNtpTime now{};
  DISCPluginManager_now(me, &now);
  QEXLog_emit(DISCLog_g_module, SUB, QEXLog_LEVEL_STATUS_REMOTE, method, message, text);
  QEXLog_emit(DISCLog_g_module, SUB, QEXLog_LEVEL_STATUS_REMOTE, method, &QEX_LOG_AT_xX, now.sec, now.frac);
}

void DISCPluginManager_logRemoteCountWithTime(const DISCPluginManager *me, const char *method,
                                              const QEXLogMessage *message, int32_t count) {
  QEXNtpTime now{};
  DISCPluginManager_now(me, &now);
  QEXLog_emit(DISCLog_g_module, SUB, QEXLog_LEVEL_STATUS_REMOTE, method, message, count);
  QEXLog_emit(DISCLog_g_module, SUB, QEXLog_LEVEL_STATUS_REMOTE, method, &QEX_LOG_AT_xX, now.sec, now.frac);
}

const DISCParticipantSourceInfo *DISCRemoteParticipantRW_sourceInfo(const DISCRemoteParticipantRW *rw) {
  return rw->_sourceInfo.value[0] != 0 ? &rw->_sourceInfo : nullptr;
}

bool DISCRemoteParticipantRW_wasOffered(const DISCRemoteParticipantRW *rw, int32_t edp, int *accepted) {
  bool offered = false;
  int anyAccepted = 0;
  for (int32_t pdp = 0; pdp < DISC_REMOTE_PARTICIPANT_PLUGIN_MAX; ++pdp) {
    if (rw->_numActivatedEdpPlugins[pdp] <= edp) continue;
    offered = true;
    if (rw->_edpListenerResult[pdp][edp] != 0) anyAccepted = 1;
  }
  if (accepted != nullptr) *accepted = anyAccepted;
  return offered;
}

void DISCRemoteParticipantRW_notifyDeleted(DISCPluginManager *me, const DISCRemoteParticipantRW *rw,
                                           const MIGRtpsGuid *guid, const DISCDiscoveredBy *discoveredBy,
                                           REDAWorker *worker) {
  for (int32_t i = 0; i < DISCPluginManager_edpCount(me); ++i) {
    int accepted = 0;
    if (!DISCRemoteParticipantRW_wasOffered(rw, i, &accepted)) continue;
    DISCEndpointDiscoveryPlugin *edp = &me->_edpPlugins[i];
    if (edp->listener == nullptr || edp->listener->onBeforeRemoteParticipantDeleted == nullptr) continue;
    edp->listener->onBeforeRemoteParticipantDeleted(edp->listener, edp, guid, accepted, discoveredBy,
                                                    &edp->_parent.listenerStorage, worker);
  }
}

int DISCPluginManager_removeRecordsWithPrefix(REDACursorPerWorker *perWorker, const MIGRtpsGuidPrefix *prefix,
                                              const char *tableName, const char *method, REDAWorker *worker) {
  DISCTableCursor cursor(perWorker, tableName, method, worker);
  if (!cursor.start(true)) return 0;
  const MIGRtpsGuid first{*prefix, 0};
  if (!REDACursor_gotoKeyLargerOrEqual(cursor.get(), nullptr, &first)) return 1;
  do {
    const auto *key = static_cast<const MIGRtpsGuid *>(REDACursor_getKey(cursor.get()));
    if (key == nullptr) {
      DISC_logError(SUB, method, &QEX_LOG_GET_FAILURE_s, tableName);
      return 0;
    }
    if (key->prefix.hostId != prefix->hostId || key->prefix.appId != prefix->appId ||
        key->prefix.instanceId != prefix->instanceId) {
      break;
    }
    if (!REDACursor_removeRecord(cursor.get(), nullptr, nullptr)) {
      DISC_logError(SUB, method, &DISCLog_REMOVE_RECORD_FAILURE_s, tableName);
      return 0;
    }
  } while (REDACursor_gotoNext(cursor.get()));
  return 1;
}

bool DISCTableCursor::start(bool lock) {
  finish();
  cursor_ = DISCPluginManager_startCursor(perWorker_, tableName_, lock ? 1 : 0, method_, worker_);
  return cursor_ != nullptr;
}

void DISCTableCursor::finish() {
  if (cursor_ == nullptr) return;
  REDACursor_finish(cursor_);
  cursor_ = nullptr;
}


DISCRemoteParticipantRW *DISCRemoteParticipantCursor::modifyRecord(const MIGRtpsGuid *guid, int *found) {
  *found = REDACursor_gotoKeyEqual(get(), nullptr, guid) ? 1 : 0;
  if (!*found) return nullptr;
  auto *rw = static_cast<DISCRemoteParticipantRW *>(REDACursor_modifyReadWriteArea(get(), nullptr));
  if (rw == nullptr) DISC_logError(SUB, method_, &DISCLog_MODIFY_FAILURE_s, DISC_REMOTE_PARTICIPANT_TABLE_NAME);
  return rw;
}
