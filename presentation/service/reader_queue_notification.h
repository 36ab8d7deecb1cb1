// What a reader's stores reported, turned into what the application sees: read and query
// conditions, data on readers and data available, the sample-rejected and sample-lost statuses;
// for keyed readers the collator's committal is retried until nothing more becomes available.
#pragma once

#include <cstdint>

#include "containers/inline_list.h"
#include "platform/ntp_time.h"

struct PRESPsService;
struct PRESReaderQueueComittalInfo;
struct PRESWorkerStat;
struct REDAWorker;

// Sample counts from stores and peers added to a status total: a negative count stands for "too
// many to count" (or a peer's 32-bit count past the signed range) and, like a sum past the
// largest count, saturates there.
int32_t PRESPsService_addSaturatedCount(int32_t total, int32_t count);

// A reader whose entity kind (low six bits) is a keyed one: 0x02, 0x07 or 0x3D.
bool PRESPsService_isKeyedReaderKind(uint32_t objectId);

// Empties the committal list: for each record, the reader's conditions, data available (by the
// subscriber's, the reader's, the group's or the service's listener), rejections (when
// reportRejections) and losses; keyed readers with data available are retried until a retry
// makes nothing available. The delayed condition triggers fire once every record was handled.
// 1; 0 (precondition) for a null service, list, timestamp, reception timestamp or worker.
int PRESPsService_readerNotifyOfReaderQueueChanges(PRESPsService *service, REDAInlineList *committalInfoList,
                                                   PRESWorkerStat *workerStat, const QEXNtpTime *timestamp,
                                                   const QEXNtpTime *receptionTimestamp, int reportRejections,
                                                   int exempt, REDAWorker *worker);
