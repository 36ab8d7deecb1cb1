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

// a + b for an event time: a sum with an infinite operand (0x7FFFFFFF seconds), or one past the
// largest time, is the infinite time.
inline QEXNtpTime PRESPsService_addTime(const QEXNtpTime &a, const QEXNtpTime &b) {
  if (QEXNtpTime_isInfinite(&a) || QEXNtpTime_isInfinite(&b)) return QEX_EVENT_TIME_INFINITE;
  const int64_t sec = static_cast<int64_t>(a.sec) + b.sec + static_cast<int64_t>((static_cast<uint64_t>(a.frac) + b.frac) >> 32);
  if (sec >= QEX_NTP_TIME_SEC_MAX) return QEX_EVENT_TIME_INFINITE;
  return QEXNtpTime_add(a, b);
}
