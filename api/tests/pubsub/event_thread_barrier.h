// Test helper: waits until a participant's event thread has run every event posted to it before
// the call. Installing a group's or an endpoint's listener posts an event there that delivers the
// statuses then pending; a test that writes a status by hand and then calls the listener itself
// waits here first, so that the event cannot deliver that status between the two (the test's own
// call then finds it already taken and hands the listener an unchanged copy).
//
// Two marker events, the second posted once the first has run: the thread fires every due event
// of one pass before it gathers the next, so once the second has run, the pass that ran the first
// (and every event posted before it) is over.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

#include "api/domain/domain_participant.h"
#include "containers/event_generator.h"
#include "presentation/service/core/ps_service.h"
#include "protocol/facade.h"

namespace korvane::test {

struct EventThreadMarker {
  QEXEventGeneratorListener listener{};  // first: the generator hands back its address
  std::atomic<bool> fired{false};
};

inline int32_t EventThreadMarker_onEvent(QEXEventGeneratorListener *listener, QEXNtpTime *, QEXNtpTime *,
                                         const QEXNtpTime *, const QEXNtpTime *, const QEXNtpTime *,
                                         QEXEventGeneratorListenerStorage *, REDAWorker *) {
  reinterpret_cast<EventThreadMarker *>(listener)->fired.store(true, std::memory_order_release);
  return 0;  // fired once
}

// False when the participant has no event generator or a marker did not run within the time given
// (then its record is left to the generator, which may still fire it).
inline bool waitForEventThread(DDS_DomainParticipant *participant, int timeoutMs = 20000) {
  PRESPsService *service = DDS_DomainParticipant_get_publish_subscribe_serviceI(participant);
  if (service == nullptr || service->_facade == nullptr || service->_facade->eventGenerator == nullptr) return false;
  QEXEventGenerator *generator = service->_facade->eventGenerator;
  const QEXNtpTime atOnce = {0, 0};
  const QEXEventGeneratorListenerStorage storage{};
  for (int i = 0; i < 2; ++i) {
    auto *marker = new EventThreadMarker;
    marker->listener.onEvent = &EventThreadMarker_onEvent;
    if (!generator->postEvent(generator, &atOnce, &atOnce, &marker->listener, &storage,
                              QEX_EVENT_LISTENER_STORAGE_SIZE)) {
      delete marker;
      return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!marker->fired.load(std::memory_order_acquire)) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    delete marker;
  }
  return true;
}

}  // namespace korvane::test
