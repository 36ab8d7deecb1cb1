// The service events that own a tracked copy of a security-channel message: crypto tokens
// received on the built-in channel and a new match's own tokens. Each is posted due at once on
// the participant's event generator, so that its work runs on the event thread after the code that
// posted it has let go of its tables; its handler gives the copy back, and a copy still out when
// the channel goes is given back by the channel.
#pragma once

#include <atomic>
#include <cstdint>

#include "containers/event_generator.h"
#include "platform/log.h"
#include "platform/ntp_time.h"
#include "presentation/participant/participant_core.h"
#include "presentation/participant/security_channel.h"
#include "presentation/pres_log.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/events/service_events.h"
#include "presentation/service/matching/matching_events.h"
#include "protocol/facade.h"

// Posts the event of listener with the storage makeStorage builds around a tracked copy of the
// message (of kind): 1 when posted, the event then owning the copy; 0 when the copy cannot be made
// or the post fails, the copy given back at once. Failures are logged under method.
template <typename MakeStorage>
int PRESPsService_postTrackedSampleEvent(PRESPsService *me, PRESPsServiceEventListener *listener, int32_t kind,
                                         const void *sample, const char *method, MakeStorage makeStorage) {
  static constexpr QEXNtpTime AT_ONCE = {0, 0};
  constexpr uint32_t sub = PRESLog_SUBMODULE_PS_SERVICE;
  PRESParticipant *participant = me->_participant;
  PRESSecurityChannel *channel =
      participant != nullptr ? participant->_securityState.channel.load(std::memory_order_acquire) : nullptr;
  PRESSecurityChannelSample *copy =
      channel != nullptr ? PRESSecurityChannel_getTrackedSample(channel, kind, sample) : nullptr;
  if (copy == nullptr) {
    PRES_logError(sub, method, &QEX_LOG_ANY_FAILURE_s, "copy crypto tokens sample");
    return 0;
  }
  const QEXEventGeneratorListenerStorage storage = PRESPsServiceEvent_toStorage(makeStorage(copy));
  QEXEventGenerator *generator = me->_facade != nullptr ? me->_facade->eventGenerator : nullptr;
  if (generator != nullptr && generator->postEvent(generator, &AT_ONCE, &AT_ONCE, &listener->base, &storage, 0)) {
    return 1;
  }
  PRES_logError(sub, method, &QEX_LOG_ADD_FAILURE_s, "event");
  if (!PRESSecurityChannel_returnTrackedSample(channel, copy, kind)) {
    PRES_logError(sub, method, &QEX_LOG_ANY_FAILURE_s, "return crypto token message");
  }
  return 0;
}
