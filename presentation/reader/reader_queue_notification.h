// What a reader's stores reported, turned into what the application sees: read and query
// conditions, data on readers and data available, the sample-rejected and sample-lost statuses;
// for keyed readers the collator's committal is retried until nothing more becomes available.
#pragma once

#include <cstdint>

#include <algorithm>
#include <cstring>

#include "cdr/type_plugin.h"
#include "containers/inline_list.h"
#include "platform/ntp_time.h"
#include "presentation/reader/committal_info.h"

struct PRESPsServiceReaderRW;
struct PRESPsService;
struct PRESWorkerStat;
struct REDAWorker;

// Sample counts from stores and peers added to a status total: a negative count stands for "too
// many to count" (or a peer's 32-bit count past the signed range) and, like a sum past the
// largest count, saturates there.
int32_t PRESPsService_addSaturatedCount(int32_t total, int32_t count);

// What one store call reports, taken into a committal record: added to what the record holds, or
// (replace: group access scope, pair not exempt) in place of it.
struct PRESReaderQueueStoreOutputs {
  int dataAvailable = 0;
  int32_t lostCount = 0, lostReason = 0, rejectedCount = 0, rejectedReason = 0;
  PRESTypePluginInstanceHandle keyHash{};
  uint32_t readState = 0;
  uint32_t queryState[PRES_READER_QUEUE_QUERY_CONDITION_STATE_WORDS] = {};
  PRESReaderQueueStoreOutputs() { keyHash.length = 16; }
  void into(PRESReaderQueueComittalInfo *ci, bool replace) const {
    if (replace) {
      ci->committed = dataAvailable;
      ci->lostCount = lostCount;
      ci->lostReason = lostReason;
      ci->rejectedCount = rejectedCount;
      ci->rejectedReason = rejectedReason;
      ci->readConditionState = readState;
      std::memcpy(ci->queryConditionState, queryState, sizeof queryState);
    } else {
      ci->committed = ci->committed || dataAvailable;
      ci->lostCount = PRESPsService_addSaturatedCount(ci->lostCount, lostCount);
      if (lostCount != 0) ci->lostReason = lostReason;
      ci->rejectedCount = PRESPsService_addSaturatedCount(ci->rejectedCount, rejectedCount);
      if (rejectedCount != 0) ci->rejectedReason = rejectedReason;
      ci->readConditionState = readState;
      ci->queryConditionState[0] |= queryState[0];
      // Word 0's bit i-1 says word i was reported (33 words: every bit names one).
      static_assert(PRES_READER_QUEUE_QUERY_CONDITION_STATE_WORDS == 33);
      for (uint32_t reported = queryState[0]; reported != 0; reported &= reported - 1) {
        const int i = 1 + __builtin_ctz(reported);
        ci->queryConditionState[i] = queryState[i];
      }
    }
    if (rejectedCount != 0 || replace) {
      const uint32_t n = std::min<uint32_t>(keyHash.length, sizeof ci->rejectedInstanceKeyHash.value);
      ci->rejectedInstanceKeyHash.length = n;
      std::memcpy(ci->rejectedInstanceKeyHash.value, keyHash.keyHash, n);
    }
  }
};

// The reader's read, query and index conditions brought up to the state words a store reported
// (queryConditionState: PRES_READER_QUEUE_QUERY_CONDITION_STATE_WORDS words), or, with topic
// queries, to those of all its stores together; the delayed form only tags what a later fire sets.
// True when a trigger changed.
struct PRESPsServiceReaderRW;
bool PRESPsService_updateReaderConditions(PRESPsServiceReaderRW *r, uint32_t readConditionState,
                                          const uint32_t *queryConditionState, bool delayed, REDAWorker *worker);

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
