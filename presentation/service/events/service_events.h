// The storages of the events the publish/subscribe service posts for itself on the participant's
// event generator. Each storage is a struct laid into the event's 32 bytes; a poster compares
// pending events over the leading bytes that identify one (offsetof the first field that may
// differ, or 0 when every post is a new event).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "containers/event_generator.h"
#include "containers/weak_reference.h"
#include "presentation/participant/participant_types.h"

// The notification of a new group or endpoint listener: the entity's own record and the statuses
// to hand to it.
struct PRESPsServiceNotifyListenerEventStorage {
  REDAWeakReference entityWR;
  PRESStatusKind mask;
};
static_assert(sizeof(PRESPsServiceNotifyListenerEventStorage) <= sizeof(QEXEventGeneratorListenerStorage),
              "an event storage fits the event's 32 bytes");

// The notification of a new service listener: the statuses to hand to it.
struct PRESPsServiceNotifyServiceListenerEventStorage {
  PRESStatusKind mask;
};
static_assert(sizeof(PRESPsServiceNotifyServiceListenerEventStorage) <= sizeof(QEXEventGeneratorListenerStorage),
              "an event storage fits the event's 32 bytes");

// Every listener notification is an event of its own.
constexpr int32_t PRES_PS_SERVICE_NOTIFY_LISTENER_COMPARE_LENGTH = 0;

// An event's storage from its struct (the rest zero) and back.
template <typename T>
QEXEventGeneratorListenerStorage PRESPsServiceEvent_toStorage(const T &value) {
  static_assert(sizeof(T) <= sizeof(QEXEventGeneratorListenerStorage), "an event storage fits 32 bytes");
  QEXEventGeneratorListenerStorage storage{};
  std::memcpy(&storage, &value, sizeof value);
  return storage;
}
template <typename T>
T PRESPsServiceEvent_fromStorage(const QEXEventGeneratorListenerStorage *storage) {
  static_assert(sizeof(T) <= sizeof(QEXEventGeneratorListenerStorage), "an event storage fits 32 bytes");
  T value;
  std::memcpy(&value, storage, sizeof value);
  return value;
}

// The link event of a newly enabled endpoint (storage PRESPsServiceEndpointEventStorage): every
// enabling posts an event of its own.
constexpr int32_t PRES_PS_SERVICE_LINK_EVENT_COMPARE_LENGTH = 0;
