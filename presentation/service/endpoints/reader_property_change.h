// A changed reader property brought into the reader's sample store, its conditions, its RTPS
// reader and the liveliness bookkeeping: the reader steps of a local endpoint's property change,
// run inside the service's exclusive area with the reader's record held, after the new property
// was copied into the record of an enabled reader.
#pragma once

#include <cstdint>

#include "platform/ntp_time.h"

struct COMMENDLocalReaderProperty;
struct PRESPsAnonReaderProperty;
struct PRESPsRemoteReaderProperty;
struct PRESPsService;
struct PRESPsServiceEndpointKey;
struct PRESPsServiceEndpointRO;
struct PRESPsServiceReaderGroupRW;
struct PRESPsServiceReaderRW;
struct REDAWorker;

// What the steps compare with: the reader's values before the copy.
struct PRESPsServiceReaderPropertyChange {
  QEXNtpTime deadlineOld;
  QEXNtpTime leaseDurationOld;
};

// What the closing steps of a change hand to endpoint discovery and to local matching (the
// caller's records; either may be null when it is not wanted).
struct PRESPsServiceReaderAnnouncement {
  const PRESPsServiceEndpointKey *key;
  const PRESPsServiceEndpointRO *ro;
  const PRESPsServiceReaderGroupRW *groupRW;
  PRESPsAnonReaderProperty *finalProperty;
  PRESPsRemoteReaderProperty *remoteReaderProperty;  // filled only for a matching, locally asserted reader
};

// The entry ports of the reader's RTPS reader: its unicast locators, then its multicast ones, from
// the record's locator policies. false after "!%s" with "fillEndpointLocator (unicast)" or
// "fillEndpointLocator (multicast)" under method.
bool PRESPsService_fillReaderLocators(PRESPsService *service, COMMENDLocalReaderProperty *common,
                                      const PRESPsServiceReaderRW *rw, const char *method, REDAWorker *worker);

// 0 after a logged failure (failReason 0x020D1001); what was pushed stays pushed.
int PRESPsService_applyReaderPropertyChange(PRESPsService *service, int *failReason, PRESPsServiceReaderRW *rw,
                                            const PRESPsServiceReaderPropertyChange *change,
                                            const PRESPsServiceReaderAnnouncement *announcement, REDAWorker *worker);
