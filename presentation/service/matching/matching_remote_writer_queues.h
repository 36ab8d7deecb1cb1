// The remote-writer queues of a reader's match: the stores a match concerns (the reader's own, or
// those of its topic queries), getting a remote writer's queues from them into the match record,
// activating them again and giving them back.
#pragma once

#include <cstdint>

#include "containers/sequence_number.h"
#include "platform/ntp_time.h"
#include "presentation/collator/reader_collator.h"
#include "presentation/reader/reader_queue_operations.h"
#include "presentation/reader/reader_record.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/records/match_record.h"
#include "presentation/service/records/remote_endpoint_record.h"
#include "rtps/guid.h"

struct PRESPsReaderQueue;
struct PRESPsReaderQueueRemoteWriterQueue;
struct PRESTopicQuery;

// The failure reasons with which a store says its limits stopped it.
constexpr int PRES_COLLATOR_OUT_OF_RESOURCES_REASON = 3;
constexpr int PRES_READER_QUEUE_OUT_OF_RESOURCES_REASON = 2;

// The iteration over a match's stores: the current topic query, or null.
struct PRESPsServiceMatchingReaderQueueIterator {
  PRESTopicQuery *topicQuery;
};

void *PRESPsService_getFirstMatchingReaderQueue(PRESPsService *me, PRESPsServiceMatchingReaderQueueIterator *it,
                                                int forTopicQueries, int isCollator, PRESPsServiceReaderRW *rwReader);
void *PRESPsService_getNextMatchingReaderQueue(PRESPsService *me, PRESPsServiceMatchingReaderQueueIterator *it);

// The queues of the remote writer's session writerGuid from every store the match concerns, each
// node appended to the match's list; a store stopped by its limits is skipped with a warning.
int PRESPsService_getMatchingRemoteWriterQueues(PRESPsService *me, REDASequenceNumber *lastAppProcessedSn,
                                                int forTopicQueries, int isCollator, PRESPsServiceReaderRW *rwReader,
                                                const MIGRtpsGuid *writerGuid,
                                                const PRESPsServiceRemoteWriterRO *roRemoteWriter,
                                                const PRESPsServiceRemoteWriterRW *rwRemoteWriter,
                                                PRESPsServiceRrwRW *rwRrw);
void PRESPsService_activateMatchingRemoteWriterQueues(PRESPsService *service, uint32_t readerObjectId,
                                                      PRESPsServiceRrwRW *rwRrw);
// Every queue of the match back to its store. The state words (optional) hold what the last store
// reported; sampleAvailable (optional) is 1 when any store made samples available.
void PRESPsService_returnMatchingRemoteWriterQueues(uint32_t *readConditionState, uint32_t *queryConditionState,
                                                    int *sampleAvailable, PRESPsServiceRrwRW *rwRrw,
                                                    const QEXNtpTime *receptionTimestamp, const QEXNtpTime *now,
                                                    int isCollator, int mayBecomeNoWriters);
