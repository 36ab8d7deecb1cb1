// The reader's timed events besides deadlines and liveliness, on the participant's event thread:
// the send of the application acknowledgements a reader's store collected, one APP_ACK per remote
// writer through the reliable reader service, and the retried commit of the samples a keyed
// reader's collator (or a topic query's) refused for the samples-per-instance limit, once a loan
// return freed room. Both fire once per post.
#pragma once

#include <cstddef>
#include <cstdint>

#include "containers/event_generator.h"
#include "containers/weak_reference.h"
#include "presentation/values/value_types.h"

struct PRESPsService;
struct REDAWorker;

// The application-acknowledgement send: the reader's record. At most one pending event per reader.
struct PRESPsServiceReaderAppAckSendEventStorage {
  REDAWeakReference readerWR;
};
constexpr int32_t PRES_READER_APP_ACK_SEND_EVENT_COMPARE_LENGTH =
    static_cast<int32_t>(sizeof(PRESPsServiceReaderAppAckSendEventStorage));

// The retried commit: the reader's record and the GUID of the topic query whose store is retried,
// all zeros for the reader's own collator. At most one pending event per reader and topic query:
// the whole storage identifies it.
struct PRESPsServiceReaderRetryCommitEventStorage {
  REDAWeakReference readerWR;
  PRESOctetGuid topicQueryGuid;
};
constexpr int32_t PRES_READER_RETRY_COMMIT_EVENT_COMPARE_LENGTH =
    static_cast<int32_t>(sizeof(PRESPsServiceReaderRetryCommitEventStorage));
static_assert(sizeof(PRESPsServiceReaderRetryCommitEventStorage) <= sizeof(QEXEventGeneratorListenerStorage),
              "the retry-commit storage fits the event's 32 bytes");

// Fills the two event records of the service.
void PRESPsService_initReaderTimedEvents(PRESPsService *service);

// Always 0.
int32_t PRESPsService_onReaderAppAckSendEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                              QEXNtpTime *newSnooze, const QEXNtpTime *now, const QEXNtpTime *time,
                                              const QEXNtpTime *snooze, QEXEventGeneratorListenerStorage *storage,
                                              REDAWorker *worker);
int32_t PRESPsService_onReaderRetryCommitEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                               QEXNtpTime *newSnooze, const QEXNtpTime *now, const QEXNtpTime *time,
                                               const QEXNtpTime *snooze, QEXEventGeneratorListenerStorage *storage,
                                               REDAWorker *worker);
