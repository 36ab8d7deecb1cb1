// What the writer services report about a writer's readers beside acknowledgements: the delay of
// the answer to a reader's negative acknowledgement, the mix of acknowledgement modes among the
// readers, the writer locators made and gone, and destinations no transport reaches.
#pragma once

#include <cstdint>

#include "platform/ntp_time.h"
#include "protocol/writer_listener_records.h"
#include "rtps/guid.h"

struct PRESPsService;
struct QEXNetioLocator;
struct REDAWorker;

// Fills the writer activity listener's four slots, the writer status listener and the sample
// listener's destination-unreachable slot, with the service as their data.
void PRESPsService_initWriterActivityCallbacks(PRESPsService *service);

// The remote reader of the pair the writer service keeps for it stopped answering (inactive) or
// answers again (active): the match state moves, the writer's reliable-reader activity status
// follows for pairs that count in its matched statuses, and a reader that acknowledges by
// application is registered with the history as inactive or active. A pair already in the state
// changes nothing; a pair recorded but not matched gives 0 without a log. The inactive callback
// also prints the writer's status report when remote-status logging is on.
int PRESPsService_writerActivityListenerOnRemoteReaderInactive(COMMENDWriterActivityListener *listener,
                                                               const COMMENDSrWriterRemoteReaderRO *remoteReader,
                                                               REDAWorker *worker);
int PRESPsService_writerActivityListenerOnRemoteReaderActive(COMMENDWriterActivityListener *listener,
                                                             const COMMENDSrWriterRemoteReaderRO *remoteReader,
                                                             REDAWorker *worker);

// When the answer to a negative acknowledgement may go at the earliest (now + the minimum response
// delay, infinite when either is) and the window after it; 0 (nothing written) without a delay.
int PRESPsService_writerActivityListenerOnStateRequest(COMMENDWriterActivityListener *listener,
                                                       QEXNtpTime *responseTime, QEXNtpTime *responseRange,
                                                       const QEXNtpTime *now,
                                                       const COMMENDSrWriterRemoteReaderRO *remoteReader,
                                                       REDAWorker *worker);
int PRESPsService_writerActivityListenerOnRemoteReaderAckModeChanged(COMMENDWriterActivityListener *listener,
                                                                     const COMMENDWriterInfo *storage,
                                                                     int32_t positiveAcksUsed,
                                                                     int32_t positiveAcksDisabled, REDAWorker *worker);
int PRESPsService_writerStatusListenerOnNewWriterLocatorPair(COMMENDWriterStatusListener *listener,
                                                             const COMMENDWriterInfo *storage, uint32_t writerObjectId,
                                                             const QEXNetioLocator *locator, REDAWorker *worker);
int PRESPsService_writerStatusListenerOnDeletedWriterLocatorPair(COMMENDWriterStatusListener *listener,
                                                                 const COMMENDWriterInfo *storage,
                                                                 uint32_t writerObjectId,
                                                                 const QEXNetioLocator *locator, REDAWorker *worker);
int PRESPsService_writerSampleListenerOnDestinationUnreachable(COMMENDWriterSampleListener *listener,
                                                               const COMMENDWriterInfo *storage,
                                                               const MIGRtpsGuid *readerGuid,
                                                               const QEXNetioLocator *destination, REDAWorker *worker);
