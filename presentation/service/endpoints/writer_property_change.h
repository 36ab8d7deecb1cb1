// A changed writer property brought into the writer's history, its RTPS writer, its reliable-queue
// status and the liveliness bookkeeping. The frame that changes a local endpoint's property calls
// the first function before it copies the new property into the writer's record and the second
// after the copy; both run inside the service's exclusive area with the writer's record held.
#pragma once

#include <cstdint>

#include "netio/locator.h"
#include "platform/ntp_time.h"

struct PRESPsRemoteWriterProperty;
struct PRESPsService;
struct PRESPsServiceEndpointKey;
struct PRESPsServiceEndpointRO;
struct PRESPsServiceWriterGroupRW;
struct PRESPsServiceWriterRW;
struct PRESPsSrWriterProperty;
struct PRESPsWriterProperty;
struct REDAWorker;

// What the steps after the copy compare with: the writer's values before it.
struct PRESPsServiceWriterPropertyChange {
  int32_t scaledHighWatermarkOld;
  int32_t scaledLowWatermarkOld;
  QEXNtpTime minAckDelayOld;
  QEXNtpTime maxAckDelayOld;
  QEXNtpTime lifespanOld;
  QEXNtpTime deadlineOld;
  QEXNtpTime assertPeriodOld;
  QEXNtpTime leaseDurationOld;
  int32_t enableTurboMode;  // "dds.data_writer.enable_turbo_mode" of the old property list (0 for built-ins)
  // An anonymous writer's peer-reader locators and domain broadcast locator, from the new
  // property (they are not kept in the record).
  QEXNetioDestinationList *anonDestinationList;
  QEXNetioLocator anonDomainBroadcastLocator;
};

// Before the copy: a writer that is not enabled may not change its flow controller
// ("!modify immutable property of %s", failReason 0x020D1005, 0); else remembers the values.
int PRESPsService_beginWriterPropertyChange(PRESPsService *service, int *failReason, const PRESPsServiceWriterRW *rw,
                                            const PRESPsWriterProperty *property, int enabled,
                                            PRESPsServiceWriterPropertyChange *change);

// What the closing steps of a change hand to endpoint discovery and to local matching, built
// from the writer's key and areas and its group's area. The two property records are the
// caller's (the final one initialized, and finalized by the caller); either may be null when it is
// not wanted.
struct PRESPsServiceWriterAnnouncement {
  const PRESPsServiceEndpointKey *key;
  const PRESPsServiceEndpointRO *ro;
  const PRESPsServiceWriterGroupRW *groupRW;
  PRESPsSrWriterProperty *finalProperty;
  PRESPsRemoteWriterProperty *remoteWriterProperty;  // filled only for a matching, locally asserted writer
};

// After the copy: keep durations to the history; for an enabled writer also the lifespan, durable
// subscriptions and autopurge delays, the deadline flag, the protocol values (reliable or best
// effort) with the reliable-queue status at the new watermarks, the announcement (when one is
// asked for) and the liveliness minima. 0 after a logged failure (failReason 0x020D1001); what was
// pushed stays pushed.
int PRESPsService_applyWriterPropertyChange(PRESPsService *service, int *failReason, PRESPsServiceWriterRW *rw,
                                            const PRESPsServiceWriterPropertyChange *change, int enabled,
                                            const PRESPsServiceWriterAnnouncement *announcement, REDAWorker *worker);
