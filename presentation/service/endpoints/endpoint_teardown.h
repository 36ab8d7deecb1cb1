// What destroying an enabled local endpoint asks of the parts that enabled and matched it: the
// security and filter state of its matches, the service's liveliness minima, its own entry among the remote endpoints, and its sample stores.
#pragma once

#include <cstdint>

#include "platform/ntp_time.h"
#include "presentation/collator/reader_collator.h"
#include "presentation/reader/reader_record.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/events/lease_bookkeeping.h"
#include "presentation/service/records/match_record.h"
#include "presentation/writer/writer_record.h"
#include "rtps/guid.h"

struct PRESPsReaderQueue;

// The crypto state of one match of the local endpoint (channelCount sessions); 0 on a failure.
int PRESPsService_removeMatchSecurity(PRESPsService *service, const MIGRtpsGuid *localGuid,
                                      const PRESPsServiceMatchingKey *key, PRESInterceptorHandleState *state,
                                      int32_t channelCount, REDAWorker *worker);
// Every filtered remote-reader record of the writer; 0 on a failure.
int PRESPsService_remoteAllFilteredwrrRecord(PRESPsService *service, const PRESPsServiceEndpointKey *writerKey,
                                             REDAWorker *worker);
// The remote-writer queues of a reader's match back to its store (its collator with collator set).
int PRESPsService_returnMatchingRemoteWriterQueues(PRESPsService *service, PRESPsServiceReaderRW *rwReader,
                                                   PRESPsServiceRrwRW *rwMatch, int collator,
                                                   const QEXNtpTime *timestamp, const QEXNtpTime *now,
                                                   REDAWorker *worker);
// The endpoint's own entry among the service's remote endpoints (a self-asserted endpoint); the
// service's slot 6.
int PRESPsService_removeRemoteEndpoint(PRESService *service, int *failReason, const MIGRtpsGuid *guid,
                                       REDAWorker *worker);

// The sample stores of a reader.
int PRESPsReaderQueue_hasOutstandingLoans(PRESPsReaderQueue *queue);
void PRESPsReaderQueue_finalizeOdbc(PRESPsReaderQueue *queue);
void PRESPsReaderQueue_delete(PRESPsReaderQueue *queue);
