// Batches and coherent sets of the in-memory history.
#include <cstring>

#include "history/memory_plugin.h"

namespace {

const MIGRtpsKeyHash kDefaultKeyHash = {{0}, 16};

// A maxBatches of -1 means no limit, and with batching off no session counts as full. The test
// reads the live length of the session's sample list, so it can be asked again after each removal.
// The session id is used as an index unchecked, so callers must pass one below numberOfSessions.
bool sessionFull(WriterHistoryMemory *wh, int32_t sessionId) {
  return wh->_property.batchEnabled && wh->_property.maxBatches != -1 &&
         REDASkiplist_getNodeCount(&wh->_sessionManager->_sessions[sessionId].sampleList) >= wh->_property.maxBatches;
}

// The batch-position record of session i of a group (8 bytes each, the listener's).
int32_t *positionOf(void *records, int32_t i) {
  // Each record is two int32_t values, so record i starts 2 * i integers in: for i = 3 that is
  // integer 6, or byte 24. A null array gives null rather than an offset from null.
  return records == nullptr ? nullptr : static_cast<int32_t *>(records) + 2 * i;
}

// The sum is made on a 64-bit integer because the sequence number is held as separate high and low
// parts, and a carry from low must reach high.
void advanceSn(REDASequenceNumber *s, int64_t n) {
  *s = REDASequenceNumber_fromInt64(REDASequenceNumber_toInt64(*s) + n);
}

// Must run after receptionTime is set, since the end time and the session's running base are
// derived from it.
void setKeepDurationEnd(WriterHistoryMemory *wh, ZOVA_WriterHistory_Sample *b) {
  WriterHistorySession *session = &wh->_sessionManager->_sessions[b->sessionId];
  // Without the session's keep-duration mode the end time is the reception time itself, so the
  // batch is held for no extra time.
  if (!session->keepDurationMode) {
    b->keepDurationEnd = b->receptionTime;
    return;
  }
  // Batch number 1, or a base whose seconds are 0x7FFFFFFF, has no usable earlier base and starts
  // one below. Later batches take their end from the base left by the batch before.
  if (!(b->sn.high == 0 && b->sn.low == 1) && session->keepDurationBase.sec != 0x7FFFFFFF) {
    // The old base has to be read before the next line replaces it. With a minimum of 10 s and a
    // delta of 1 s, batch 1 received at 100 sets base and end to 110; batch 2 received at 105 ends
    // at 111 and leaves the base at 115.
    b->keepDurationEnd = WriterHistory_addTime(session->keepDurationBase, wh->_sessionManager->keepDurationDelta);
    session->keepDurationBase = WriterHistory_addTime(b->receptionTime, wh->_property.minKeepDuration);
  } else {
    session->keepDurationBase = WriterHistory_addTime(b->receptionTime, wh->_property.minKeepDuration);
    b->keepDurationEnd = session->keepDurationBase;
  }
}

// Gives back a group's entry that could not be made whole.
void failEntry(WriterHistoryMemory *wh, WriterHistoryMemoryEntry *e) {
  // Takes the head until the list is empty, unlinking each node before its buffer goes back to the
  // pool, where the links would no longer be valid. Node, virtual sample and pool buffer share one
  // address, so the list node must stay the first member of the virtual sample.
  while (REDAInlineListNode *v = REDAInlineList_getFirst(&e->sampleInfoList)) {
    REDAInlineList_removeNodeEA(&e->sampleInfoList, v);
    WriterHistoryMemoryPlugin_forgetVirtualSample(wh, reinterpret_cast<WriterHistoryMemoryVirtualSample *>(v));
    REDAFastBufferPool_returnBuffer(wh->virtualSampleInfoPool, v);
  }
  // No sample counter is touched here: getBatchSampleGroupEntry raises _sampleCount only after the
  // whole entry is built, so an entry that fails earlier was never counted.
  REDAFastBufferPool_returnBuffer(wh->entryPool, e);
}

}  // namespace

// Opens a coherent set by raising the flag and remembering the next virtual number. The closing
// call compares that number with the counter to find out whether anything was written in between.
// Sets do not nest: a second begin before the end returns 1 and leaves the first set as it was.
int32_t WriterHistoryMemoryPlugin_beginCoherentChanges(ZOVA_WriterHistory_Plugin *self,
                                                       ZOVA_WriterHistory_Handle *history_in) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_beginCoherentChanges";
  WHM_PRECONDITION(METHOD_NAME, self == ((void *)0) || history_in == ((void *)0), return 1);
  WriterHistoryMemory *wh = WriterHistoryMemory_fromHandle(history_in);
  WHM_PRECONDITION(METHOD_NAME, wh->_inCoherentSet, return 1);
  wh->_inCoherentSet = 1;
  wh->_coherentSetFirstVirtualSn = wh->_nextVirtualSn;
  return 0;
}

// Opens a batch for each listed session that has none, so it may be called before every write.
// addBatchSampleGroup and addBatchSampleGroupEntryToSessions need such an open batch and return 1
// without it.
int32_t WriterHistoryMemoryPlugin_getBatchInProgressFcn(ZOVA_WriterHistory_Plugin *self,
                                                        ZOVA_WriterHistory_Sample **batch_out,
                                                        ZOVA_WriterHistory_Handle *history_in, int32_t sessionCount_in,
                                                        const int32_t *sessionId_in, void *serializationOption,
                                                        const MIGRtpsGuid *readerGuid, int32_t inCoherentSet,
                                                        const QEXNtpTime *timestamp_in, const QEXNtpTime *now_in) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_getBatchInProgressFcn";
  WHM_PRECONDITION(METHOD_NAME,
                   self == ((void *)0) || batch_out == ((void *)0) || history_in == ((void *)0) ||
                       sessionId_in == ((void *)0) || sessionCount_in == 0 || timestamp_in == ((void *)0) ||
                       self->classId != (1),
                   return 1);
  WriterHistoryMemory *wh = WriterHistoryMemory_fromHandle(history_in);
  WHM_PRECONDITION(METHOD_NAME, !wh->_property.batchEnabled, return 1);
  // The caller's view of the coherent set replaces the stored flag, and it does so before the flag
  // is used below to choose the set's first number.
  wh->_inCoherentSet = inCoherentSet;
  const QEXNtpTime now = WriterHistoryMemory_now(wh, now_in);
  // All ids are checked before the loop that opens batches, so a bad id in the middle of the list
  // cannot leave some sessions with new batches and others without.
  for (int32_t i = 0; i < sessionCount_in; ++i) {
    WHM_PRECONDITION_NO_TEXT(METHOD_NAME,
                             sessionId_in[i] < 0 || sessionId_in[i] >= (int32_t)wh->_sessionManager->numberOfSessions,
                             return 1);
  }
  // A batch opened inside a coherent set carries the virtual number at which the set began;
  // outside a set it carries the unknown number.
  const REDASequenceNumber setFirst = wh->_inCoherentSet ? wh->_coherentSetFirstVirtualSn : WRITERHISTORY_SN_UNKNOWN;
  COMMENDFilterStatusEx noFilter{};
  static const ZOVA_WriterHistory_WriteParams kNoWriteParams{};
  for (int32_t i = 0; i < sessionCount_in; ++i) {
    WriterHistorySession *session = &wh->_sessionManager->_sessions[sessionId_in[i]];
    // A session with an open batch keeps it, and its slot in batch_out is left untouched. Callers
    // must therefore not read a slot as a batch unless they set it beforehand.
    if (session->batchInProgress != nullptr) {
      continue;
    }
    int32_t reason = 0;
    ZOVA_WriterHistory_Sample *b = WriterHistorySessionManager_getNewSample(
        wh->_sessionManager, &reason, sessionId_in[i], &wh->_nextVirtualSn, ZOVA_WRITERHISTORY_BATCH_SAMPLE,
        &kDefaultKeyHash, nullptr, &setFirst, timestamp_in, &now, readerGuid, &noFilter, 0, nullptr, nullptr, nullptr,
        nullptr);
    if (b == nullptr) {
      // Reason 5 goes back to the caller without an error in the log; other reasons are logged
      // first.
      if (reason != 5) {
        WHM_ERROR(METHOD_NAME, &QEX_LOG_GET_FAILURE_s, "session sample");
      }
      return reason;
    }
    batch_out[i] = b;
    // The listener has to prepare the batch before samples can go into it. If it refuses, the
    // batch is given back to the session manager and its slot is cleared, so the caller is not
    // left with a pointer to a returned sample.
    if (wh->_listener.initialize_sample(&wh->_listener, b, nullptr, 1, serializationOption, nullptr, nullptr, nullptr,
                                        &kNoWriteParams, nullptr) != 0) {
      WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "initialize session sample");
      WriterHistorySessionManager_returnSample(wh->_sessionManager, b);
      batch_out[i] = nullptr;
      return 2;
    }
  }
  return 0;
}

// Links one entry to the open batch of each listed session. Full batches are found in a first
// pass, but a failure to get a link in the second pass can leave the entry in the earlier batches.
// The callers undo that: the marker path with removeEntryFromSessions, the group path through
// _removeEntryFcn.
int32_t WriterHistoryMemoryPlugin_addBatchSampleGroupEntryToSessions(ZOVA_WriterHistory_Plugin *self,
                                                                     WriterHistoryMemory *wh, int32_t sessionIdCount,
                                                                     const int32_t *sessionId,
                                                                     WriterHistoryMemoryEntry *entry,
                                                                     void *groupSampleInfo) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_addBatchSampleGroupEntryToSessions";
  WHM_PRECONDITION(METHOD_NAME,
                   self == ((void *)0) || wh == ((void *)0) || sessionIdCount == 0 || sessionId == ((void *)0) ||
                       entry == ((void *)0) || groupSampleInfo == ((void *)0) || !wh->_property.batchEnabled,
                   return 1);
  // Every batch must exist and have room before any is changed.
  for (int32_t i = 0; i < sessionIdCount; ++i) {
    ZOVA_WriterHistory_Sample *b = wh->_sessionManager->_sessions[sessionId[i]].batchInProgress;
    WHM_PRECONDITION_NO_TEXT(METHOD_NAME, b == nullptr, return 1);
    // The limit is on entries, not samples: numberOfVirtualSamples grows by one per entry, however
    // many samples the entry holds, and is also the next free index in the batch's entries array.
    if (b->numberOfVirtualSamples >= wh->_sessionManager->maxEntriesPerBatch) {
      return ZOVA_WRITERHISTORY_RETCODE_BATCH_FULL;
    }
  }
  REDAInlineListNode *firstNode = REDAInlineList_getFirst(&entry->sampleInfoList);
  // The number comes from the first sample still linked to the entry, and from the entry itself
  // only when its sample list is empty.
  const REDASequenceNumber firstVirtualSn =
      firstNode != nullptr ? reinterpret_cast<WriterHistoryMemoryVirtualSample *>(firstNode)->virtualSn
                           : entry->virtualSn;
  for (int32_t i = 0; i < sessionIdCount; ++i) {
    ZOVA_WriterHistory_Sample *b = wh->_sessionManager->_sessions[sessionId[i]].batchInProgress;
    SessionSampleInfo *info = WriterHistoryMemoryEntry_addSessionSampleInfo(wh, entry, b);
    if (info == nullptr) {
      return 2;
    }
    // Record i belongs to the i-th id in the list, not to session number i, so groupSampleInfo
    // must hold a record for each listed session, in the same order. The values are copied into
    // the link, which then no longer depends on the caller's array.
    const int32_t *position = positionOf(groupSampleInfo, i);
    info->batchPosition[0] = position[0];
    info->batchPosition[1] = position[1];
    // The batch is known by the virtual number of its first sample, which the writer may have
    // given (a sample of its publisher's virtual writer) rather than taken from this history's
    // count when the batch opened.
    if (b->numberOfVirtualSamples == 0) b->virtualSn = firstVirtualSn;
    // Slot, entry counts and sample count have to move together. An entry of 3 samples fills one
    // slot, adds 1 to numberOfVirtualSamples and to remainingEntryCount, and adds 3 to
    // batchSampleCount. flushBatch reads the last two to tell an unused batch from one to be sent.
    b->entries[b->numberOfVirtualSamples] = entry;
    ++b->numberOfVirtualSamples;
    ++b->remainingEntryCount;
    b->batchSampleCount += entry->numberOfSamples;
  }
  return 0;
}

// Cuts samples off the front of a group that has not been stored yet, as when it holds more than
// the history depth. The group is changed in place, so the caller must read its count and arrays
// again afterwards.
int32_t WriterHistoryMemoryPlugin_removeSamplesFromGroup(ZOVA_WriterHistory_Plugin *self, WriterHistoryMemory *wh,
                                                         ZOVA_WriterHistory_BatchSampleGroup *batchGroup,
                                                         int32_t samplesToRemove) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_removeSamplesFromGroup";
  WHM_PRECONDITION(METHOD_NAME,
                   self == ((void *)0) || wh == ((void *)0) || batchGroup == ((void *)0) || samplesToRemove < 0,
                   return 1);
  if (samplesToRemove == 0) {
    return 0;
  }
  // A request for more than the group holds is cut down to the whole group, so sampleCount cannot
  // go below zero.
  if (samplesToRemove > batchGroup->sampleCount) {
    samplesToRemove = batchGroup->sampleCount;
  }
  for (int32_t i = 0; i < batchGroup->sessionIdCount; ++i) {
    const int32_t id = batchGroup->sessionIds[i];
    if (id < 0 || id >= (int32_t)wh->_sessionManager->numberOfSessions) {
      continue;
    }
    ZOVA_WriterHistory_Sample *b = wh->_sessionManager->_sessions[id].batchInProgress;
    if (b == nullptr) {
      continue;
    }
    // The cut samples still count towards the batch, while the entry built later adds only the
    // rest. For a group of 5 with depth 3, 2 are added here and 3 when the entry joins the batch,
    // which makes 5.
    b->batchSampleCount += samplesToRemove;
    if (wh->_listener.finalize_sample_in_batch(&wh->_listener, b, positionOf(batchGroup->groupSampleInfo, i),
                                               samplesToRemove, 0) != 0) {
      WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "finalize sample in batch");
      return 2;
    }
  }
  // Count and arrays move together so that index 0 again means the first sample kept. After
  // cutting 2 of 5, timestamps[0] is the former timestamps[2].
  batchGroup->sampleCount -= samplesToRemove;
  if (batchGroup->timestamps != nullptr) batchGroup->timestamps += samplesToRemove;
  if (batchGroup->originalWriterInfos != nullptr) batchGroup->originalWriterInfos += samplesToRemove;
  return 0;
}

// Builds one entry with n virtual samples and numbers them, but does not link it to an instance or
// a session. On failure the virtual counter may already have moved; addBatchSampleGroup puts it
// back from _savedNextVirtualSn.
int32_t WriterHistoryMemoryPlugin_getBatchSampleGroupEntry(
    ZOVA_WriterHistory_Plugin *self, WriterHistoryMemoryEntry **entry, WriterHistoryMemory *wh, int32_t sessionIdCount,
    const int32_t *sessionIds, int32_t n, ZOVA_WriterHistory_SampleKind kind, const MIGRtpsKeyHash *keyHash,
    const QEXNtpTime *timestamp, const QEXNtpTime *timestamps, const ZOVA_WriterHistory_OriginalWriterInfo *owi) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_getBatchSampleGroupEntry";
  // The output pointer is checked alone, because the line below writes through it before the other
  // arguments are looked at.
  WHM_PRECONDITION(METHOD_NAME, entry == ((void *)0), return 1);
  *entry = nullptr;
  WHM_PRECONDITION(METHOD_NAME,
                   self == ((void *)0) || wh == ((void *)0) || timestamp == ((void *)0) || keyHash == ((void *)0) ||
                       kind == ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE || sessionIdCount == 0,
                   return 1);
  (void)sessionIds;
  const int32_t maxSamples = wh->_property.sampleCount.maximalCount;
  // A negative maximum means no limit, and the sum is made in 64 bits so that a large n cannot
  // overflow it. The check comes before a buffer is taken or a number used, so the caller can drop
  // samples and call again with nothing to undo.
  if (maxSamples >= 0 && static_cast<int64_t>(wh->_sampleCount) + n > maxSamples) {
    WHM_WARN(METHOD_NAME, &WriterHistoryLog_EXCEEDED_MAX_ENTRIES);
    return WRITERHISTORY_MEMORY_NO_FREE_ENTRY;
  }
  WriterHistoryMemoryEntry *e = static_cast<WriterHistoryMemoryEntry *>(REDAFastBufferPool_getBuffer(wh->entryPool));
  if (e == nullptr) {
    WHM_ERROR(METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "entry");
    return WRITERHISTORY_MEMORY_FAILURE;
  }
  WriterHistoryMemoryEntry_initialize(wh, e, kind);
  e->numberOfSamples = n;
  e->protocolUnackedSessionCount = sessionIdCount;
  e->timestamp = *timestamp;
  for (int32_t i = 0; i < n; ++i) {
    REDASequenceNumber vsn;
    // A sample that names this history's own virtual writer brings its number along, and the
    // counter jumps to it. A sample of another writer, or one without original-writer data, takes
    // the counter's value.
    if (owi != nullptr && MIGRtpsGuid_compare(&owi[i].writerGuid, &wh->_virtualGuid) == 0) {
      vsn = owi[i].sn;
      wh->_nextVirtualSn = owi[i].sn;
    } else {
      vsn = wh->_nextVirtualSn;
    }
    // The counter advances on both paths. From 10, three samples without original-writer data get
    // 10, 11 and 12 and leave 13; three own samples numbered 20 to 22 leave 23.
    REDASequenceNumber_plusplus(&wh->_nextVirtualSn);
    if (i == 0) {
      e->virtualSn = vsn;  // the entry is known by its first sample
    }
    WriterHistoryMemoryVirtualSample *vs =
        static_cast<WriterHistoryMemoryVirtualSample *>(REDAFastBufferPool_getBuffer(wh->virtualSampleInfoPool));
    if (vs == nullptr) {
      WHM_ERROR(METHOD_NAME, &QEX_LOG_GET_FAILURE_s, "virtual sample info");
      failEntry(wh, e);
      return WRITERHISTORY_MEMORY_FAILURE;
    }
    WriterHistoryMemoryVirtualSample_initialize(vs, e, vsn, timestamps != nullptr ? timestamps[i] : *timestamp);
    // The identity given by the caller is kept as it is, even when the sample was numbered from
    // this history's counter. Without one, the sample names this history's virtual writer and its
    // own new number.
    if (owi != nullptr) {
      vs->originalWriter = owi[i];
    } else {
      vs->originalWriter.writerGuid = wh->_virtualGuid;
      vs->originalWriter.sn = vsn;
    }
    vs->batchIndex = i;
    REDAInlineList_addNodeToBackEA(&e->sampleInfoList, &vs->node);
    if (wh->_virtualWriterList != nullptr) {
      // Acknowledgement state is set up only when there is a virtual writer list. The sample is
      // already linked to the entry here, so failEntry finds it and gives it back with the others.
      const int32_t r = WriterHistoryMemoryPlugin_initializeAckState(wh, e, vs);
      if (r != 0) {
        WHM_ERROR(METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "sample app ack status");
        failEntry(wh, e);
        return r == 5 ? 5 : WRITERHISTORY_MEMORY_FAILURE;
      }
    }
  }
  // With per-sample timestamps the first one replaces the group's timestamp on the entry. An entry
  // without samples keeps the group's.
  if (REDAInlineListNode *first = REDAInlineList_getFirst(&e->sampleInfoList)) {
    e->timestamp = reinterpret_cast<WriterHistoryMemoryVirtualSample *>(first)->timestamp;
  }
  wh->_sampleCount += n;
  wh->_statistics->sampleCount = wh->_sampleCount;
  // The peak only rises; later removals lower sampleCount but not sampleCountPeak.
  if (wh->_statistics->sampleCountPeak < wh->_sampleCount) {
    wh->_statistics->sampleCountPeak = wh->_sampleCount;
  }
  *entry = e;
  return 0;
}

// Tries to get a session below maxBatches, cheapest means first: expired lifespans, expired keep
// durations, acknowledged entries, then unacknowledged ones if the settings allow. Room is
// reported through spaceAvailable; a return of 0 goes with 1 there, and other returns leave it 0.
int32_t WriterHistoryMemoryPlugin_dropBatch(ZOVA_WriterHistory_Plugin *self, int32_t *spaceAvailable,
                                            WriterHistoryMemory *wh, const QEXNtpTime *now, int32_t sessionId) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_dropBatch";
  WHM_PRECONDITION(METHOD_NAME, spaceAvailable == ((void *)0) || sessionId < 0, return 1);
  *spaceAvailable = 0;
  WHM_PRECONDITION(METHOD_NAME, self == ((void *)0) || wh == ((void *)0) || now == ((void *)0), return 1);
  // The prune calls fill this in, but it decides nothing here. What matters is whether this one
  // session has room, so sessionFull is asked again after each step.
  int32_t reusable = 0;
  if (WriterHistoryMemoryPlugin_pruneLifespanExpiredSamples(self, &reusable, wh, now, 0) != 0) {
    WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "prune expired samples");
    return 2;
  }
  if (!sessionFull(wh, sessionId)) {
    *spaceAvailable = 1;
    return 0;
  }
  // This prunes all sessions, not just the full one.
  if (WriterHistoryMemoryPlugin_pruneSampleKeepDurationExpiredSamples(
          self, &reusable, nullptr, nullptr, wh, static_cast<int32_t>(wh->_sessionManager->numberOfSessions),
          wh->_sessionIds, now) != 0) {
    WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "prune sample keep duration expired samples");
    return 2;
  }
  if (!sessionFull(wh, sessionId)) {
    *spaceAvailable = 1;
    return 0;
  }
  const bool keepLast = wh->_property.historyKind == 0;
  // Removes entries from the head of the list until the session has room. The limit counts batches
  // while the walk removes entries, so one removal need not be enough and fullness is tested
  // before each step.
  auto walk = [&](bool acknowledgedOnly) -> int32_t {
    for (REDAInlineListNode *n = REDAInlineList_getFirst(&wh->_entryList);
         n != nullptr && sessionFull(wh, sessionId);) {
      WriterHistoryMemoryEntry *e = WriterHistoryMemoryEntry_fromNode(n);
      n = n->next;
      // The end-of-set marker is a single entry kept inside the history itself and is not dropped
      // to make room.
      if (e->kind == ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE) continue;
      if (acknowledgedOnly && !WriterHistoryMemoryEntry_isFullyAcked(wh, e)) continue;
      // Under keep-last a loaned entry is passed over and the walk goes on to later ones.
      if (keepLast && WriterHistoryMemoryEntry_isLoaned(e)) continue;
      int32_t returned = 0;
      if (wh->_removeEntryFcn(self, &returned, wh, e, 0, 1) != 0) {
        WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "remove virtual sample");
        return 2;
      }
      // The saved next node may have been unlinked by the removal, so the walk starts again from
      // the head. Entries skipped before are simply tested again.
      n = REDAInlineList_getFirst(&wh->_entryList);  // the removal may have taken more than one entry's links
    }
    return 0;
  };
  // This step is left out when durabilityKind is 0. Running it before the unacknowledged walk
  // means acknowledged entries go first.
  if (wh->_property.durabilityKind != 0 && walk(true) != 0) {
    return 2;
  }
  if (!sessionFull(wh, sessionId)) {
    *spaceAvailable = 1;
    return 0;
  }
  // Keep-all does not give up unacknowledged entries. When the total differs from the
  // non-reclaimable count, the result is the loaned-entry code; when the two are equal, the
  // history is full.
  if (!keepLast) {
    if (wh->_sampleCount != wh->_nonReclaimableSampleCount) {
      WHM_WARN(METHOD_NAME, &WriterHistoryLog_LOANED_ENTRY);
      return WRITERHISTORY_MEMORY_LOANED_ENTRY;
    }
    WHM_WARN(METHOD_NAME, &WriterHistoryLog_HISTORY_FULL);
    return 3;
  }
  // With ackOnLoanReturn set, replaceUnackedSamples is not consulted: the call ends here with one
  // of two refusals, told apart by the same comparison of counts.
  if (wh->_property.ackOnLoanReturn) {
    if (wh->_sampleCount == wh->_nonReclaimableSampleCount) {
      WHM_WARN(METHOD_NAME, &WriterHistoryLog_HISTORY_FULL);
      return 3;
    }
    WHM_WARN(METHOD_NAME, &WriterHistoryLog_LOANED_ENTRY);
    return WRITERHISTORY_MEMORY_LOANED_ENTRY;
  }
  if (wh->_property.replaceUnackedSamples) {
    if (walk(false) != 0) {
      return 2;
    }
    // The walk can reach the end of the list without making room, since loaned entries are
    // skipped, so fullness is checked once more before success is reported.
    if (sessionFull(wh, sessionId)) {
      WHM_WARN(METHOD_NAME, &WriterHistoryLog_LOANED_ENTRY);
      return WRITERHISTORY_MEMORY_LOANED_ENTRY;
    }
    *spaceAvailable = 1;
    return 0;
  }
  WHM_WARN(METHOD_NAME, &WriterHistoryLog_HISTORY_FULL);
  return 3;
}

// Closes a coherent set by putting a marker into the history. One marker entry and one virtual
// sample, both members of the history, are reused for each set, so the previous marker must be
// gone first. With batching the marker joins the open batches and sampleCount stays 0; without it,
// session samples come back on loan.
int32_t WriterHistoryMemoryPlugin_addEndCoherentChangeSample(
    ZOVA_WriterHistory_Plugin *self, int32_t *sampleCount, ZOVA_WriterHistory_Sample **sample,
    REDASequenceNumber *firstAvailableSn, REDASequenceNumber *firstAvailableVirtualSn, WriterHistoryMemory *wh,
    const COMMENDFilterStatusEx *filterStatus, void *groupSampleInfo, const QEXNtpTime *timestamp,
    const QEXNtpTime *now, int32_t sampleValue, const ZOVA_WriterHistory_OriginalWriterInfo *identity) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_addEndCoherentChangeSample";
  WHM_PRECONDITION(METHOD_NAME, sampleCount == ((void *)0), return 1);
  WHM_PRECONDITION(METHOD_NAME,
                   self == ((void *)0) || sample == ((void *)0) || wh == ((void *)0) || timestamp == ((void *)0) ||
                       now == ((void *)0) || (!wh->_inCoherentSet && !wh->_property.batchEnabled) || *sampleCount > 0,
                   return 1);
  *sampleCount = 0;
  // The flag is cleared ahead of the work, so a failure that should leave the set open for another
  // try has to raise it again, mostly through reopen.
  wh->_inCoherentSet = 0;
  WriterHistoryMemoryEntry *marker = &wh->_endCoherencyEntry;
  // Used on failure: the marker counts as absent again, so the next attempt does not try to remove
  // it, and the set is open once more.
  auto reopen = [&]() {
    marker->isRemoved = 1;
    wh->_inCoherentSet = 1;
  };
  // The counter has not moved since the set began, for instance 7 at the start and still 7 now, so
  // there is nothing to mark. The set stays closed and 10 is returned.
  if (REDASequenceNumber_compare(wh->_nextVirtualSn, wh->_coherentSetFirstVirtualSn) == 0) {
    WHM_WARN(METHOD_NAME, &WriterHistoryLog_EMPTY_COHERENT_SET);
    return 10;
  }
  // The last marker is still on loan, so its storage cannot be reused yet. The set is reopened and
  // 4 is returned, with the marker itself unchanged.
  if (WriterHistoryMemoryEntry_isLoaned(marker)) {
    WHM_WARN(METHOD_NAME, &WriterHistoryLog_RESOURCE_CONTENTION);
    wh->_inCoherentSet = 1;
    return 4;
  }
  // A marker from an earlier set may still be stored. It must be taken out before its list nodes
  // are initialised again below, or the lists holding it would be broken.
  if (!marker->isRemoved) {
    int32_t returned = 0;
    if (wh->_removeEntryFcn(self, &returned, wh, marker, 1, 1) != 0) {
      WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "remove virtual sample");
      reopen();
      return 2;
    }
  }
  // A marker numbered by the writer as its own virtual writer's sample takes that number (the
  // caller restores the counter when the marker fails).
  if (identity != nullptr && MIGRtpsGuid_compare(&identity->writerGuid, &wh->_virtualGuid) == 0) {
    wh->_nextVirtualSn = identity->sn;
  }
  // Reset the marker; its links are given back (removal cleared their samples).
  WriterHistoryMemoryEntry_clearSessionSampleInfos(wh, marker);
  REDAInlineListNode_init(&marker->entryNode.node);
  marker->entryNode.owner = marker;
  REDAInlineList_init(&marker->sampleInfoList);
  marker->protocolUnackedSessionCount = static_cast<int32_t>(wh->_sessionManager->numberOfSessions);
  marker->numberOfSamples = 1;
  marker->isRemoved = 0;
  marker->virtualSn = wh->_nextVirtualSn;
  marker->timestamp = *now;
  marker->appAckUnackedCount = 0;
  marker->durAckUnackedCount = 0;
  marker->nonReclaimableCounted = 0;
  marker->instance = nullptr;
  WriterHistoryMemoryVirtualSample *vs = &wh->_endCoherencyVirtualSample;
  // The virtual sample takes the caller's timestamp, while the marker entry above takes the
  // current time. Both share the number read before the counter is advanced.
  WriterHistoryMemoryVirtualSample_initialize(vs, marker, marker->virtualSn, *timestamp);
  vs->originalWriter.writerGuid = wh->_virtualGuid;
  vs->originalWriter.sn = marker->virtualSn;
  REDAInlineList_addNodeToBackEA(&marker->sampleInfoList, &vs->node);
  REDASequenceNumber_plusplus(&wh->_nextVirtualSn);
  // The first live ids of _sessionIds are used, so when batching, groupSampleInfo must hold a
  // record for each of those sessions.
  const int32_t live = WriterHistoryMemoryPlugin_getLiveSessionCount(self, wh);
  marker->protocolUnackedSessionCount = live;
  if (wh->_property.batchEnabled) {
    const int32_t r = WriterHistoryMemoryPlugin_addBatchSampleGroupEntryToSessions(self, wh, live, wh->_sessionIds,
                                                                                   marker, groupSampleInfo);
    if (r != 0) {
      // Undoes the marker by hand, since it has not been stored in the history yet: its sample is
      // unlinked, it is taken out of the batches that already got it, and its links are given
      // back. A full batch is passed on under its own code and without an error in the log.
      reopen();
      REDAInlineList_removeNodeEA(&marker->sampleInfoList, &vs->node);
      WriterHistoryMemoryPlugin_removeEntryFromSessions(self, wh, marker);
      WriterHistoryMemoryEntry_clearSessionSampleInfos(wh, marker);
      if (r == ZOVA_WRITERHISTORY_RETCODE_BATCH_FULL) {
        return r;
      }
      WHM_ERROR(METHOD_NAME, &QEX_LOG_ADD_FAILURE_s, "virtual sample to sessions");
      return 2;
    }
  } else {
    static const ZOVA_WriterHistory_WriteParams kNoWriteParams{};
    const int32_t r = WriterHistoryMemoryPlugin_addEntryToSessions(
        self, sampleCount, sample, wh, live, wh->_sessionIds, marker, nullptr, nullptr, nullptr, nullptr, timestamp,
        now, nullptr, nullptr, nullptr, filterStatus, sampleValue, nullptr, &kNoWriteParams);
    if (r != 0) {
      // Samples already handed out are on loan, so the loans end before the marker leaves the
      // sessions and its links are cleared.
      WriterHistoryMemoryPlugin_endLoans(*sampleCount, sample);
      WriterHistoryMemoryPlugin_removeEntryFromSessions(self, wh, marker);
      WriterHistoryMemoryEntry_clearSessionSampleInfos(wh, marker);
      *sampleCount = 0;
      reopen();
      if (r == 5) {
        return 5;
      }
      WHM_ERROR(METHOD_NAME, &QEX_LOG_ADD_FAILURE_s, "virtual sample to sessions");
      return 2;
    }
  }
  if (WriterHistoryMemoryPlugin_addSampleToWH(self, wh, marker, nullptr, nullptr) != 0) {
    WHM_ERROR(METHOD_NAME, &QEX_LOG_ADD_FAILURE_s, "sample");
    reopen();
    WriterHistoryMemoryPlugin_endLoans(*sampleCount, sample);
    WriterHistoryMemoryPlugin_removeEntryFromSessions(self, wh, marker);
    *sampleCount = 0;
    return 2;
  }
  // Skipped when batching, because sampleCount is then 0 and there are no samples to ask about.
  if ((firstAvailableSn != nullptr || firstAvailableVirtualSn != nullptr) && *sampleCount > 0 &&
      WriterHistoryMemoryPlugin_getFirstAvailableSnFromSamples(self, firstAvailableSn, firstAvailableVirtualSn, wh,
                                                               *sampleCount, sample) != 0) {
    WriterHistoryMemoryPlugin_endLoans(*sampleCount, sample);
    *sampleCount = 0;
    int32_t returned = 0;
    // By now the marker is stored in the history, so it is removed through the regular removal
    // function rather than by undoing single steps.
    wh->_removeEntryFcn(self, &returned, wh, marker, 0, 1);
    reopen();
    return 2;
  }
  return 0;
}

// Stores a group of samples of one instance as one entry in the open batches. Room is made per
// session, then per instance depth, then for the total sample limit; only then is the entry stored
// and linked to the batches. Each session needs an open batch from getBatchInProgressFcn first,
// and the group may come back shortened.
int32_t WriterHistoryMemoryPlugin_addBatchSampleGroup(ZOVA_WriterHistory_Plugin *self,
                                                      ZOVA_WriterHistory_BatchSampleGroup *group_out,
                                                      ZOVA_WriterHistory_Handle *history_in,
                                                      const QEXNtpTime *timestamp_in, const QEXNtpTime *now_in) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_addBatchSampleGroup";
  WHM_PRECONDITION(METHOD_NAME, self == ((void *)0) || self->classId != (1) || history_in == ((void *)0), return 1);
  WriterHistoryMemory *wh = WriterHistoryMemory_fromHandle(history_in);
  WHM_PRECONDITION(METHOD_NAME, !wh->_property.batchEnabled || group_out == ((void *)0) || timestamp_in == ((void *)0),
                   return 1);
  ZOVA_WriterHistory_BatchSampleGroup *g = group_out;
  // A data group needs at least one sample; a marker group may have none.
  WHM_PRECONDITION(METHOD_NAME,
                   g->sessionIdCount <= 0 || g->sessionIds == ((void *)0) || g->groupSampleInfo == ((void *)0) ||
                       g->sampleCount < (g->kind == ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE ? 0 : 1),
                   return 1);
  for (int32_t i = 0; i < g->sessionIdCount; ++i) {
    WHM_PRECONDITION_NO_TEXT(METHOD_NAME,
                             g->sessionIds[i] < 0 || g->sessionIds[i] >= (int32_t)wh->_sessionManager->numberOfSessions,
                             return 1);
  }
  const QEXNtpTime now = WriterHistoryMemory_now(wh, now_in);
  // Saved before numbers are handed out, so a group that fails can give its numbers back and the
  // next write starts from the same one.
  wh->_savedNextVirtualSn = wh->_nextVirtualSn;
  if (g->kind == ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE) {
    int32_t count = 0;
    ZOVA_WriterHistory_Sample *none[1] = {nullptr};
    COMMENDFilterStatusEx noFilter{};
    const int32_t r = WriterHistoryMemoryPlugin_addEndCoherentChangeSample(
        self, &count, none, nullptr, nullptr, wh, &noFilter, g->groupSampleInfo, timestamp_in, timestamp_in, 0,
        g->originalWriterInfos);
    // The array passed in has a single slot and batching hands out no session samples here, so a
    // count other than 0 is refused.
    WHM_PRECONDITION(METHOD_NAME, count != 0, return 1);
    if (r != 0) {
      wh->_nextVirtualSn = wh->_savedNextVirtualSn;
    }
    return r;
  }
  // In single-instance mode, once that instance exists, a group with a different key hash is
  // refused.
  WHM_PRECONDITION(METHOD_NAME,
                   (wh->_property.singleInstance && wh->_singleInstanceEntry != ((void *)0) &&
                    memcmp(&group_out->instanceKeyHash, &wh->_singleInstanceEntry->parent.keyHash,
                           sizeof(struct MIGRtpsKeyHash)) != 0),
                   return 1);
  // The batches must take one more entry each (the driver closes a batch before it is full; a
  // batch that is full all the same refuses the group, before anything changes).
  for (int32_t i = 0; i < g->sessionIdCount; ++i) {
    ZOVA_WriterHistory_Sample *b = wh->_sessionManager->_sessions[g->sessionIds[i]].batchInProgress;
    WHM_PRECONDITION_NO_TEXT(METHOD_NAME, b == nullptr, return 1);
    if (b->numberOfVirtualSamples >= wh->_sessionManager->maxEntriesPerBatch) {
      return ZOVA_WRITERHISTORY_RETCODE_BATCH_FULL;
    }
  }
  // The size before trimming, kept because the depth and sample-limit steps below may shorten the
  // group.
  const int32_t n0 = g->sampleCount;
  int32_t result = 0;
  WriterHistoryMemoryEntry *entry = nullptr;
  WriterHistoryMemoryInstanceEntry *instance = nullptr;
  bool created = false;
  bool stored = false;
  // Sessions are made ready one by one, and the loop stops at the first that cannot get room.
  for (int32_t i = 0; i < g->sessionIdCount && result == 0; ++i) {
    if (!sessionFull(wh, g->sessionIds[i])) continue;
    int32_t space = 0;
    const int32_t d = WriterHistoryMemoryPlugin_dropBatch(self, &space, wh, &now, g->sessionIds[i]);
    if (!space) {
      result = WriterHistoryMemoryPlugin_dropFailureResult(d, METHOD_NAME);
    }
  }
  if (result != 0) goto end;
  {
    const int32_t r = WriterHistoryMemoryPlugin_findInstanceEntry(self, &instance, wh, &g->instanceKeyHash);
    // Result 6 is accepted along with 0; the instance pointer decides what happens next, and a
    // null one leads to the instance being added below.
    if (r != 0 && r != 6) {
      WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "find instance entry");
      return 2;
    }
  }
  if (instance == nullptr) {
    const int32_t r = WriterHistoryMemoryPlugin_addInstanceForWrite(
        self, &instance, wh, &g->instanceKeyHash, nullptr,
        g->serializedKey != nullptr ? g->serializedKey : &g->inlineSerializedKey, &now, METHOD_NAME);
    if (r != 0) {
      return r;
    }
    // Remembered so that the failure path can remove an instance made only for this group.
    created = true;
  }
  // Only keep-last limits the samples per instance. In single-instance mode the history's own list
  // is walked instead of the instance's.
  if (wh->_property.historyKind == 0 && instance->count + g->sampleCount > wh->_property.historyDepth) {
    const int32_t depth = wh->_property.historyDepth;
    REDAInlineList *list = wh->_property.singleInstance ? &wh->_entryList : &instance->sampleList;
    for (REDAInlineListNode *n = REDAInlineList_getFirst(list);
         n != nullptr && instance->count + g->sampleCount > depth;) {
      WriterHistoryMemoryEntry *e =
          wh->_property.singleInstance ? WriterHistoryMemoryEntry_fromNode(n) : WriterHistoryMemoryEntry_fromNode(n);
      n = n->next;
      if (e->kind == ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE) continue;
      // An entry goes whole only if the depth is still filled without it; otherwise just the
      // excess is cut from it. With depth 5, 5 samples stored and a group of 3, a first entry of 2
      // goes (8 - 2 = 6); a next entry of 2 would leave 4, so only 1 sample is cut from it.
      if (instance->count + g->sampleCount - e->numberOfSamples >= depth) {
        int32_t returned = 0;
        if (wh->_removeEntryFcn(self, &returned, wh, e, 0, 1) != 0) {
          WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "remove virtual sample");
          result = 2;
          goto end;
        }
      } else {
        if (WriterHistoryMemoryPlugin_removeSampleFromEntry(self, wh, e, instance->count + g->sampleCount - depth,
                                                            nullptr) != 0) {
          WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "remove virtual sample from group entry");
          result = 2;
          goto end;
        }
        break;
      }
    }
    // A group larger than the depth keeps only its newest samples: 5 samples with depth 3 lose the
    // first 2.
    if (g->sampleCount > depth) {
      if (WriterHistoryMemoryPlugin_removeSamplesFromGroup(self, wh, g, g->sampleCount - depth) != 0) {
        WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "remove virtual sample from group");
        result = 2;
        goto end;
      }
    }
  }
  result = WriterHistoryMemoryPlugin_getBatchSampleGroupEntry(self, &entry, wh, g->sessionIdCount, g->sessionIds,
                                                              g->sampleCount, g->kind, &g->instanceKeyHash,
                                                              timestamp_in, g->timestamps, g->originalWriterInfos);
  // Over the sample limit, the drop function is asked for the exact excess: with a maximum of 100,
  // 98 held and a group of 5, that is 3. It also receives the group, so the second attempt reads
  // the group's count and arrays afresh.
  if (result == WRITERHISTORY_MEMORY_NO_FREE_ENTRY) {
    int32_t space = 0;
    const int32_t d =
        wh->_dropSamplesFcn(self, &space, g, wh,
                            wh->_sampleCount + g->sampleCount - wh->_property.sampleCount.maximalCount, instance, &now);
    if (d == 0 && space) {
      result = WriterHistoryMemoryPlugin_getBatchSampleGroupEntry(self, &entry, wh, g->sessionIdCount, g->sessionIds,
                                                                  g->sampleCount, g->kind, &g->instanceKeyHash,
                                                                  timestamp_in, g->timestamps, g->originalWriterInfos);
      if (result == WRITERHISTORY_MEMORY_NO_FREE_ENTRY) {
        WHM_WARN(METHOD_NAME, &WriterHistoryLog_HISTORY_FULL);
        result = 3;
      } else if (result != 0) {
        WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "get entry");
        result = 2;
      }
    } else {
      // A drop that succeeds but frees no space counts as a full history, result 3.
      result = d == 0 ? 3 : WriterHistoryMemoryPlugin_dropFailureResult(d, METHOD_NAME);
    }
  } else if (result != 0) {
    WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "get entry");
    result = 2;
  }
  if (result != 0) goto end;
  if ((result = WriterHistoryMemoryPlugin_storeEntry(self, wh, entry, instance, g->originalWriterInfos, METHOD_NAME)) !=
      0) {
    goto end;
  }
  // From here the entry belongs to the history, and the failure path must remove it instead of
  // just returning it to its pool.
  stored = true;
  if (g->originalWriterInfos != nullptr && g->sampleCount < n0) {
    advanceSn(&wh->_nextVirtualSn, n0 - g->sampleCount);
  }
  if ((result = WriterHistoryMemoryPlugin_removeLeadingMarker(self, wh, METHOD_NAME)) != 0) {
    goto end;
  }
  if (WriterHistoryMemoryPlugin_addBatchSampleGroupEntryToSessions(self, wh, g->sessionIdCount, g->sessionIds, entry,
                                                                   g->groupSampleInfo) != 0) {
    WHM_ERROR(METHOD_NAME, &QEX_LOG_ADD_FAILURE_s, "virtual sample to sessions");
    result = WRITERHISTORY_MEMORY_FAILURE;
    goto end;
  }
  {
    ZOVA_WriterHistory_Sample *firstBatch = wh->_sessionManager->_sessions[g->sessionIds[0]].batchInProgress;
    WriterHistoryMemoryPlugin_applyInstanceStateChange(wh, instance, g->kind,
                                                       firstBatch != nullptr ? &firstBatch->readerGuid : nullptr, &now);
  }
  // Lifespan matters for data samples only. The group is dropped when all its samples have
  // expired; if even one is still valid, the whole entry stays.
  if (g->kind == ZOVA_WRITERHISTORY_DATA_SAMPLE &&
      WriterHistoryMemoryPlugin_getLifespanExpiredSampleCount(self, wh, entry, &now) == entry->numberOfSamples) {
    WHM_WARN(METHOD_NAME, &WriterHistoryLog_LIFESPAN_EXPIRED);
    result = 9;
  }
end:
  if (result != 0) {
    // A stored entry is undone by the removal function, which needs its links to instance and
    // sessions. One that was only built goes back directly, and an instance created for it is
    // removed if it holds nothing else.
    if (stored) {
      int32_t returned = 0;
      wh->_removeEntryFcn(self, &returned, wh, entry, 1, 0);
    } else if (entry != nullptr) {
      WriterHistoryMemoryPlugin_returnEntry(self, wh, entry);
      if (created && instance->count == 0) {
        WriterHistoryMemoryPlugin_removeInstanceEntry(self, wh, &instance->parent.keyHash);
      }
    }
    // This also runs for result 9, so an expired group gives up its virtual numbers although the
    // caller gets 0.
    wh->_nextVirtualSn = wh->_savedNextVirtualSn;
  }
  // A group whose samples all outlived their lifespan is dropped silently.
  return result == 9 ? 0 : result;
}

// Closes the open batches of the listed sessions, stores them and hands them out on loan. The
// outputs are packed: sessions without anything to send take no slot, so sample_out[k] need not
// belong to sessionId_in[k], and sessionId_out tells which session each one came from.
int32_t WriterHistoryMemoryPlugin_flushBatch(ZOVA_WriterHistory_Plugin *self, int32_t *sampleCount_out,
                                             ZOVA_WriterHistory_Sample **sample_out, int32_t *sessionId_out,
                                             REDASequenceNumber *firstAvailableSn_out,
                                             REDASequenceNumber *firstAvailableVirtualSn_out,
                                             ZOVA_WriterHistory_Handle *history_in, int32_t sessionCount_in,
                                             const int32_t *sessionId_in) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_flushBatch";
  if (sampleCount_out != nullptr) {
    *sampleCount_out = 0;
  }
  WHM_PRECONDITION(METHOD_NAME,
                   self == ((void *)0) || sampleCount_out == ((void *)0) || sample_out == ((void *)0) ||
                       sessionId_out == ((void *)0) || history_in == ((void *)0) || sessionCount_in == 0 ||
                       sessionId_in == ((void *)0) || self->classId != (1),
                   return 1);
  WriterHistoryMemory *wh = WriterHistoryMemory_fromHandle(history_in);
  for (int32_t i = 0; i < sessionCount_in; ++i) {
    WHM_PRECONDITION_NO_TEXT(METHOD_NAME,
                             sessionId_in[i] < 0 || sessionId_in[i] >= (int32_t)wh->_sessionManager->numberOfSessions,
                             return 1);
  }
  const QEXNtpTime now = WriterHistoryMemory_now(wh, nullptr);
  int32_t result = 0;
  // Room is made for all sessions before any batch is closed, so a session that stays full stops
  // the flush while the batches are still open. Batches without samples need no room and are
  // skipped.
  for (int32_t i = 0; i < sessionCount_in && result == 0; ++i) {
    ZOVA_WriterHistory_Sample *b = wh->_sessionManager->_sessions[sessionId_in[i]].batchInProgress;
    if (b == nullptr || b->batchSampleCount == 0 || !sessionFull(wh, sessionId_in[i])) continue;
    int32_t space = 0;
    const int32_t d = WriterHistoryMemoryPlugin_dropBatch(self, &space, wh, &now, sessionId_in[i]);
    if (!space) {
      result = WriterHistoryMemoryPlugin_dropFailureResult(d, METHOD_NAME);
    }
  }
  for (int32_t i = 0; i < sessionCount_in && result == 0; ++i) {
    ZOVA_WriterHistory_Sample *b = wh->_sessionManager->_sessions[sessionId_in[i]].batchInProgress;
    if (b == nullptr) continue;
    // Nothing was ever put in this batch, so it goes back to the session manager without being
    // closed or sent.
    if (b->batchSampleCount == 0 && b->remainingEntryCount == 0) {
      if (!WriterHistorySessionManager_returnSample(wh->_sessionManager, b)) {
        WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "return session sample");
        result = 2;
      }
      continue;
    }
    // The listener must finish the batch before it is stored and handed out below.
    if (wh->_listener.close_batch(&wh->_listener, b) != 0) {
      WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "close batch");
      result = 2;
      break;
    }
    b->receptionTime = now;
    setKeepDurationEnd(wh, b);
    if (!WriterHistorySessionManager_addSessionSample(wh->_sessionManager, b)) {
      WHM_ERROR(METHOD_NAME, &QEX_LOG_ADD_FAILURE_s, "session sample");
      result = 2;
      break;
    }
    const int32_t k = *sampleCount_out;
    sample_out[k] = b;
    // The loan is counted before the first-available lookup, so if that fails, ending the loans
    // below covers this batch too.
    ++b->loanCount;
    ++*sampleCount_out;
    // First-available numbers are filled in only when both output arrays are given; one alone is
    // ignored.
    if (firstAvailableSn_out != nullptr && firstAvailableVirtualSn_out != nullptr &&
        !WriterHistorySessionManager_getFirstAvailableSn(wh->_sessionManager, &firstAvailableSn_out[k],
                                                         &firstAvailableVirtualSn_out[k], b->sessionId)) {
      WHM_ERROR(METHOD_NAME, &QEX_LOG_GET_FAILURE_s, "first available session sn");
      result = 2;
      break;
    }
  }
  if (result != 0) {
    // Ends the loans of all batches handed out so far and clears their slots, so on failure the
    // caller receives none and has nothing to return.
    WriterHistoryMemoryPlugin_endLoans(*sampleCount_out, sample_out);
    for (int32_t i = 0; i < *sampleCount_out; ++i) {
      sample_out[i] = nullptr;
    }
    *sampleCount_out = 0;
    return result;
  }
  for (int32_t i = 0; i < *sampleCount_out; ++i) {
    sessionId_out[i] = sample_out[i]->sessionId;
  }
  return 0;
}
