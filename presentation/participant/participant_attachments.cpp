#include "presentation/participant/participant_attachments.h"

#include "containers/worker.h"
#include "presentation/pres_log.h"

namespace {
constexpr uint32_t SUB = PRESLog_SUBMODULE_PARTICIPANT;

// Stores channel unless another one is attached; compare-exchange so two channels attaching at
// once cannot both win.
template <typename T>
int attachOnce(std::atomic<T *> &slot, T *channel, const char *method, const char *text) {
  if (channel == nullptr) {
    slot.store(nullptr, std::memory_order_release);
    return 1;
  }
  T *expected = nullptr;
  if (slot.compare_exchange_strong(expected, channel, std::memory_order_acq_rel)) {
    return 1;
  }
  PRES_precondition(SUB, method, true, text, return 0);
  return 0;
}
}  // namespace

int PRESParticipant_setInterParticipantChannel(PRESParticipant *me, PRESInterParticipant *channel) {
  constexpr const char *METHOD = "PRESParticipant_setInterParticipantChannel";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == ((void *)0)", return 0);
  return attachOnce(me->_interParticipantChannel, channel, METHOD,
                    "(channel != ((void *)0)) && (me->_interParticipantChannel != ((void *)0))");
}

int PRESParticipant_setLocatorPingChannel(PRESParticipant *me, PRESLocatorPingChannel *channel) {
  constexpr const char *METHOD = "PRESParticipant_setLocatorPingChannel";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == ((void *)0)", return 0);
  return attachOnce(me->_locatorPingChannel, channel, METHOD,
                    "(channel != ((void *)0)) && (me->_locatorPingChannel != ((void *)0))");
}

int PRESParticipant_setSecurityChannel(PRESParticipant *me, PRESSecurityChannel *channel) {
  constexpr const char *METHOD = "PRESParticipant_setSecurityChannel";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == ((void *)0)", return 0);
  return attachOnce(me->_securityState.channel, channel, METHOD,
                    "(channel != ((void *)0)) && (me->_securityState.channel != ((void *)0))");
}

int PRESParticipant_setParticipantBuiltinChannelDiscoveryForwarder(
    PRESParticipant *me, const PRESParticipantBuiltinChannelDiscoveryForwarder *forwarder, REDAWorker *worker) {
  constexpr const char *METHOD = "PRESParticipant_setParticipantBuiltinChannelDiscoveryForwarder";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, forwarder != nullptr && forwarder->transformSampleToCdr == nullptr,
                    "forwarder->transformSampleToCdr == ((void *)0)", return 0);
  if (!REDAWorker_enterExclusiveAreaOrLog(worker, nullptr, me->tableEa, PRESLog_g_module, SUB, METHOD)) {
    return 0;
  }
  me->builtinChannelDiscoveryForwarder.store(forwarder, std::memory_order_release);
  REDAWorker_leaveExclusiveAreaOrLog(worker, nullptr, me->tableEa, PRESLog_g_module, SUB, METHOD);
  return 1;
}

int PRESParticipant_containsEntity(const PRESParticipant *me, const MIGRtpsGuid *guid) {
  PRES_precondition(SUB, "PRESParticipant_containsEntity", me == nullptr || guid == nullptr,
                    "me == ((void *)0) || guid == ((void *)0)", return 0);
  const MIGRtpsGuid &own = me->_parent.guid;
  return own.prefix.hostId == guid->prefix.hostId && own.prefix.appId == guid->prefix.appId &&
                 own.prefix.instanceId == guid->prefix.instanceId && own.objectId != guid->objectId
             ? 1
             : 0;
}
