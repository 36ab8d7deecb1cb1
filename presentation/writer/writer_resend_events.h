// The writer's resend event, which sends the writer's latest sample again (to every matched
// reader a number of times, or to an explicit list of locators) at randomised intervals until the
// sends owed are used up, and the topic-query dispatch event, which publishes the samples of the
// writer's active topic queries on the publisher's topic-query dispatch thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "containers/event_generator.h"
#include "containers/inline_list.h"
#include "containers/weak_reference.h"

struct COMMENDWriterService;
struct PRESPsService;
struct REDAWorker;

// The storage of the resend event: the writer's record, the writer's resend epoch when posted,
// and the list of locators to send to (null: every matched reader). A list comes from the
// service's locator-list pool, its nodes (QEXNetioLocatorInlineList) from the locator pool, and
// its user data holds the number of sends still owed to it (an intptr_t). Pending events compare
// the record and the epoch, so a later post of the same chain updates the pending one.
struct PRESPsServiceWriterResendEventStorage {
  REDAWeakReference writerWR;
  uint32_t epoch;
  REDAInlineList *locatorList;
};
constexpr int32_t PRES_WRITER_RESEND_EVENT_COMPARE_LENGTH =
    static_cast<int32_t>(offsetof(PRESPsServiceWriterResendEventStorage, epoch) + sizeof(uint32_t));

// The storage of the topic-query dispatch event: the writer's record and the service (the event
// is posted on the group's thread, whose listener does not know the service).
struct PRESPsServiceDispatchTopicQueriesEventStorage {
  REDAWeakReference writerWR;
  PRESPsService *service;
};

// Gives a locator list of the service's pools and its nodes back (null: nothing).
void PRESPsService_returnLocatorList(PRESPsService *service, REDAInlineList *list);

// A writer protocol service's operation record, or null without the service.
template <typename S>
COMMENDWriterService *PRESPsService_getWriterServiceOperations(S *service) {
  return service != nullptr ? &service->methods : nullptr;
}

// Fills the resend event record of the service.
void PRESPsService_initWriterResendEvents(PRESPsService *service);

// 1 with the next firing at now + the writer's minimum wait (snooze: a random part of the
// spread) while sends are owed; 0 once a list's sends are used up, at the first firing that finds
// nothing owed, and after any failure (the list then goes back to its pools).
int32_t PRESPsService_onWriterResendEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                          QEXNtpTime *newSnooze, const QEXNtpTime *now, const QEXNtpTime *time,
                                          const QEXNtpTime *snooze, QEXEventGeneratorListenerStorage *storage,
                                          REDAWorker *worker);

// 1 with the next firing one publication period later when a query still has samples to
// publish; else 0.
int32_t PRESPsService_onWriterServiceDispatchActiveTopicQueriesEvent(
    QEXEventGeneratorListener *listener, QEXNtpTime *newTime, QEXNtpTime *newSnooze, const QEXNtpTime *now,
    const QEXNtpTime *time, const QEXNtpTime *snooze, QEXEventGeneratorListenerStorage *storage, REDAWorker *worker);
