// The service's liveliness minima: the smallest assertion periods of automatic writers, the
// smallest lease of manual-by-participant writers and of readers, kept as endpoints come, change
// and go; the recompute over every endpoint on the event thread, which also schedules the
// liveliness checks.
#pragma once

#include <cstdint>

#include "containers/event_generator.h"
#include "platform/ntp_time.h"

struct PRESLocalEndpoint;
struct PRESPsService;
struct REDAWorker;

// Endpoint kinds of the recompute.
constexpr int32_t PRES_PS_SERVICE_LEASE_ENDPOINT_READER = 1;
constexpr int32_t PRES_PS_SERVICE_LEASE_ENDPOINT_WRITER = 2;

// The recompute event's storage: which minimum to recompute.
struct PRESPsServiceFindMinLeaseEventStorage {
  int32_t endpointKind;
  int32_t livelinessKind;
  int32_t flagged;  // the writers whose entity flags have 0x20
};
// A liveliness check's storage: the epoch it belongs to and (writers) the liveliness kind.
struct PRESPsServiceLivelinessEventStorage {
  uint32_t epoch;
  int32_t livelinessKind;
};

// A writer's assertion period or lease changed (infinite old values when it is enabled, infinite
// new ones when it goes): posts a recompute when the minimum may have changed. 1, or 0 on failure.
int PRESPsService_updateWriterMinAssertPeriodOrLeaseDuration(PRESPsService *service,
                                                             const QEXNtpTime *oldAssertPeriod,
                                                             const QEXNtpTime *newAssertPeriod,
                                                             const QEXNtpTime *oldLeaseDuration,
                                                             const QEXNtpTime *newLeaseDuration,
                                                             int32_t livelinessKind, int32_t flagged,
                                                             REDAWorker *worker);
// A reader's lease changed: a smaller lease lowers the minimum at once (a new check chain); one
// that may have held the minimum posts a recompute. 1, or 0 on failure.
int PRESPsService_updateReaderMinLeaseDuration(PRESPsService *service, const QEXNtpTime *oldLeaseDuration,
                                               const QEXNtpTime *newLeaseDuration, int32_t livelinessKind,
                                               int32_t flagged, REDAWorker *worker);
// The minimum of one endpoint kind (and, for writers, liveliness kind and class) over every
// endpoint, stored, with the next liveliness check posted. 1, or 0 on failure.
int PRESPsService_findMinLeaseDuration(PRESPsService *service, int32_t endpointKind, int32_t livelinessKind,
                                       int32_t flagged, REDAWorker *worker);
// The endpoint (its read-write area open; endpoint kind 1 reader, 2 writer) gained or changed a
// match or its deadline: a new deadline chain (a new epoch, the event at the next deadline) for a
// finite period, the end of the chain for an infinite one; deadlines already missed are reported.
// 1, or 0 on failure.
int PRESPsService_updateDeadline(PRESPsService *service, void *rw, int32_t endpointKind, REDAWorker *worker);
// A reader's property change epoch. A writer has none: failReason 0x020D1002 (unsupported), result
// 1 with the epoch unwritten; another kind of endpoint writes nothing. 0 when the reader is gone.
int PRESPsService_getLocalEndpointPropertyChangeEpoch(PRESPsService *me, int *failReason, int64_t *propertyChangeEpoch,
                                                      const PRESLocalEndpoint *endpoint, REDAWorker *worker);

// The recompute event's handler; never kept.
int32_t PRESPsService_onFindMinAssertPeriodOrLeaseDurationListener(QEXEventGeneratorListener *listener,
                                                                    QEXNtpTime *newTime, QEXNtpTime *newSnooze,
                                                                    const QEXNtpTime *now, const QEXNtpTime *time,
                                                                    const QEXNtpTime *snooze,
                                                                    QEXEventGeneratorListenerStorage *storage,
                                                                    REDAWorker *worker);
