// What the writer-history driver reports back to the service about a writer's history: a sample
// with a cookie left it, an instance was replaced to make room, a reader acknowledged a sample at
// application level. Each becomes a writer status offered to the writer's, its group's or the
// service's listener.
//
// The driver-listener storage: value[0] the service, value[1] the address of the weak reference of
// the writer's record, value[2] the writer's cached-cookie pool.
#pragma once

#include <cstdint>

#include "containers/buffer.h"
#include "containers/sequence_number.h"
#include "presentation/driver/writer_history_driver.h"
#include "presentation/service/status/endpoint_status.h"
#include "presentation/values/value_types.h"
#include "rtps/guid.h"
#include "rtps/primitives.h"

// The application-acknowledgement status handed to the listener.
struct PRESPsWriterAcknowledgmentInfo {
  PRESInstanceHandle subscriptionHandle;  // the reader's GUID, each 32-bit part big-endian
  MIGRtpsGuid writerGuid;
  REDASequenceNumber sequenceNumber;
  PRESSequenceOctet cookie;
  int32_t validResponse;
  PRESSequenceOctet response;
};

int PRESPsService_writerHistoryDriverListenerOnSampleRemoved(PRESWriterHistoryDriverListener *listener,
                                                             const REDABuffer *cookie,
                                                             PRESWriterHistoryDriverListenerStorage *storage);
int PRESPsService_writerHistoryDriverListenerOnInstanceReplaced(PRESWriterHistoryDriverListener *listener,
                                                                const MIGRtpsKeyHash *keyHash,
                                                                PRESWriterHistoryDriverListenerStorage *storage);
