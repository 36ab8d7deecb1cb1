// The end of the locator ping channel: shutdown stops its events and destroys its entities,
// delete frees what is left.
#include <new>

#include "platform/heap.h"
#include "presentation/channel_types/locator_ping_message.h"
#include "presentation/participant/locator_ping_channel.h"
#include "presentation/participant/locator_ping_endpoints.h"
#include "presentation/participant/participant_dispatch.h"
#include "presentation/participant/topics/participant_local_topics.h"
#include "presentation/pres_log.h"
#include "presentation/service/builtin_channel_forwarder.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PARTICIPANT;
constexpr uint32_t M = QEXLog_MODULE_PRES;
constexpr uint32_t LOCATOR_PING = PRESLog_GROUP_LOCATOR_PING;

const QEXLogMessage DESTROY_GROUP_FAILURE = {QEXLog_makeId(M, LOCATOR_PING, 0x002),
                                             "Failed to destroy locator ping local group\n"};
const QEXLogMessage DESTROY_TOPIC_FAILURE = {QEXLog_makeId(M, LOCATOR_PING, 0x006),
                                             "Failed to destroy locator ping topic\n"};
const QEXLogMessage REMOVE_REMOTE_ENDPOINT_FAILURE_s = {QEXLog_makeId(M, LOCATOR_PING, 0x00D),
                                                        "Failed to remove ping locator remote %s endpoint\n"};

bool destroyGroup(PRESLocatorPingChannel *me, void *group, const char *method, REDAWorker *worker) {
  if (group == nullptr) return true;
  int failReason = PRES_RETCODE_OK;
  if (!PRESParticipant_destroyGroup(me->participant, &failReason, static_cast<PRESGroup *>(group), worker)) {
    PRES_logError(SUB, method, &DESTROY_GROUP_FAILURE);
    return false;
  }
  return true;
}

}  // namespace

int PRESLocatorPingChannel_shutdown(PRESLocatorPingChannel *me, REDAWorker *worker) {
  const char *const METHOD = "PRESLocatorPingChannel_shutdown";
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr, "me == (0) || worker == (0)", return 0);
  if (!REDAWorker_enterExclusiveAreaOrLog(worker, nullptr, me->writerGroupEA, PRESLog_g_module, SUB, METHOD)) {
    return 0;
  }
  me->enabled = 0;
  ++me->eventEpoch;
  ++me->updateEpoch;
  if (!REDAWorker_leaveExclusiveAreaOrLog(worker, nullptr, me->writerGroupEA, PRESLog_g_module, SUB, METHOD)) {
    return 0;
  }
  // The participant forgets the channel before its entities go, so that no later remote
  // participant or endpoint reaches a channel that delete is about to free. Only this channel is
  // detached: another one attached in its place stays.
  PRESLocatorPingChannel *attached = me;
  if (me->participant != nullptr) {
    me->participant->_locatorPingChannel.compare_exchange_strong(attached, nullptr, std::memory_order_acq_rel);
  }
  if (me->reader != nullptr && !PRESLocatorPingReader_shutdown(me->reader, worker)) return 0;
  if (!destroyGroup(me, me->readerGroup, METHOD, worker)) return 0;
  me->readerGroup = nullptr;
  if (me->writer != nullptr && !PRESLocatorPingWriter_shutdown(me->writer, worker)) return 0;
  if (!destroyGroup(me, me->writerGroup, METHOD, worker)) return 0;
  me->writerGroup = nullptr;
  if (me->topic != nullptr) {
    int failReason = PRES_RETCODE_OK;
    if (!PRESParticipant_destroyTopic(me->participant, &failReason, me->topic, worker)) {
      PRES_logError(SUB, METHOD, &DESTROY_TOPIC_FAILURE);
    }
    me->topic = nullptr;
  }
  if (me->participant != nullptr && PRESParticipant_isEnabled(me->participant)) {
    if (!PRESParticipant_removeRemoteEndpointsWithOid(me->participant, PRES_LOCATOR_PING_WRITER_OID, worker)) {
      PRES_logError(SUB, METHOD, &REMOVE_REMOTE_ENDPOINT_FAILURE_s, "writer");
      return 0;
    }
    if (!PRESParticipant_removeRemoteEndpointsWithOid(me->participant, PRES_LOCATOR_PING_READER_OID, worker)) {
      PRES_logError(SUB, METHOD, &REMOVE_REMOTE_ENDPOINT_FAILURE_s, "reader");
      return 0;
    }
  }
  if (me->forwarder != nullptr && me->serviceRequestSample != nullptr) {
    if (me->forwarder->deleteSample != nullptr) {
      me->forwarder->deleteSample("DDSServiceRequest", PRES_LOCATOR_REACHABILITY_SERVICE_ID, nullptr,
                                  me->serviceRequestSample);
    }
    me->serviceRequestSample = nullptr;
  }
  return 1;
}

void PRESLocatorPingChannel_delete(PRESLocatorPingChannel *me, REDAWorker * /*worker*/) {
  if (me == nullptr) return;
  if (me->reader != nullptr) {
    PRESLocatorPingReader_delete(me->reader);
    me->reader = nullptr;
  }
  if (me->writer != nullptr) {
    PRESLocatorPingWriter_delete(me->writer);
    me->writer = nullptr;
  }
  if (me->typePlugin != nullptr) {
    PRESLocatorPingMessageTypePlugin_delete(me->typePlugin);
    me->typePlugin = nullptr;
  }
  QEXNetioDestinationList_finalize(&me->destinations);
  QEXOsapiHeap_freeStructure(me);
}
