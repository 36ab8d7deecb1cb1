// Removal of entries and samples from the in-memory history, and the replacement policy that
// frees room when the history is full.
#include <cstring>

#include "history/memory_plugin.h"

namespace {

// Unlinks the node before the buffer goes back to the pool, because the list link lives inside the
// virtual sample itself. Counters are left alone, so callers must adjust the entry, instance and
// history counts themselves.
void freeVirtualSample(WriterHistoryMemory *wh, WriterHistoryMemoryEntry *entry, WriterHistoryMemoryVirtualSample *vs) {
  REDAInlineList_removeNodeEA(&entry->sampleInfoList, &vs->node);
  WriterHistoryMemoryPlugin_forgetVirtualSample(wh, vs);
  REDAFastBufferPool_returnBuffer(wh->virtualSampleInfoPool, vs);
}

void freeVirtualSamples(WriterHistoryMemory *wh, WriterHistoryMemoryEntry *entry) {
  // The head is fetched again on each pass because the previous one has just been returned to the
  // pool; stepping through n->next would read freed memory. The cast relies on the node sitting at
  // the start of the virtual sample.
  while (REDAInlineListNode *n = REDAInlineList_getFirst(&entry->sampleInfoList)) {
    freeVirtualSample(wh, entry, reinterpret_cast<WriterHistoryMemoryVirtualSample *>(n));
  }
}

// Keeps the published statistic equal to _sampleCount. DropWalk measures its progress by the fall
// of _sampleCount, so a removal that skipped this function would not count as freed room.
void lowerSampleCount(WriterHistoryMemory *wh, int32_t n) {
  wh->_sampleCount -= n;
  wh->_statistics->sampleCount = wh->_sampleCount;
}

// Shared body of both removal functions. Returns 0 on success, 1 on a bad argument and 2 on
// failure. *memoryReturned becomes 1 only once the entry's buffer is back in the pool, after which
// the caller must not touch the entry; an end-of-set marker yields 0 with *memoryReturned still 0.
int32_t removeEntryCommon(ZOVA_WriterHistory_Plugin *self, int32_t *memoryReturned, WriterHistoryMemory *wh,
                          WriterHistoryMemoryEntry *entry, int32_t removeInstance, int32_t notify, bool keyed,
                          const char *METHOD_NAME) {
  WHM_PRECONDITION(METHOD_NAME, memoryReturned == ((void *)0), return 1);
  *memoryReturned = 0;
  WHM_PRECONDITION(METHOD_NAME, self == ((void *)0) || wh == ((void *)0) || entry == ((void *)0), return 1);
  // isRemoved is set further down, so an entry that has already been through here does not change
  // the non-reclaimable count a second time.
  if (entry->kind != ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE && !entry->isRemoved) {
    WriterHistoryMemoryPlugin_decreaseNonReclaimableCount(wh, entry, -2);
  }
  // A null inlineList means the node is in no list, so an entry that was never linked, or is
  // already unlinked, passes through without harm. The instance and not-alive nodes below are
  // tested the same way.
  if (entry->entryNode.node.inlineList != nullptr) {
    REDAInlineList_removeNodeEA(&wh->_entryList, &entry->entryNode.node);
  }
  // The listener has to be told before the entry is detached from its sessions, since detaching
  // clears sessionSample and the cookie could no longer be reached.
  if (notify && entry->kind == ZOVA_WRITERHISTORY_DATA_SAMPLE && wh->_listener.on_remove_sample != nullptr) {
    SessionSampleInfo *first = WriterHistoryMemoryEntry_getFirstSessionSampleInfo(entry);
    if (first != nullptr && first->sessionSample != nullptr && first->sessionSample->serializedData != nullptr &&
        first->sessionSample->serializedData[0].buffer.pointer != nullptr) {
      wh->_listener.on_remove_sample(&wh->_listener, &first->sessionSample->cookie);
    }
  }
  if (WriterHistoryMemoryPlugin_removeEntryFromSessions(self, wh, entry) != 0) {
    WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "remove session samples");
    return 2;
  }
  entry->isRemoved = 1;
  if (entry->kind == ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE) {
    // The marker stays allocated in the history; its virtual sample leaves the lists.
    for (REDAInlineListNode *v = REDAInlineList_getFirst(&entry->sampleInfoList); v != nullptr; v = v->next) {
      // The virtual samples are only forgotten here, not returned to the pool, which is why this
      // loop may follow v->next while freeVirtualSamples may not.
      WriterHistoryMemoryPlugin_forgetVirtualSample(wh, reinterpret_cast<WriterHistoryMemoryVirtualSample *>(v));
    }
    return 0;
  }
  WriterHistoryMemoryInstanceEntry *instance = entry->instance;
  if (instance != nullptr) {
    if (keyed && entry->instanceNode.node.inlineList != nullptr) {
      REDAInlineList_removeNodeEA(&instance->sampleList, &entry->instanceNode.node);
    }
    if (entry->notAliveNode.node.inlineList != nullptr) {
      REDAInlineList_removeNodeEA(&instance->notAliveEntryList, &entry->notAliveNode.node);
    }
    // The count must drop before the instance is offered to the empty list and before dropInstance
    // tests it for zero. For example, an instance of 3 samples losing an entry of 3 reaches 0 here
    // and becomes a candidate for removal.
    instance->count -= entry->numberOfSamples;
    if (keyed) {
      WriterHistoryMemoryPlugin_appendEmptyInstance(wh, instance);
    }
  }
  lowerSampleCount(wh, entry->numberOfSamples);
  WriterHistoryMemoryEntry_clearSessionSampleInfos(wh, entry);
  freeVirtualSamples(wh, entry);
  // Evaluated while the entry is still valid, because it reads entry->kind and the buffer is
  // returned a few lines below. An instance goes with its entry only if that entry was an
  // unregister or dispose-unregister sample, nothing else is counted in it and it is not
  // registered.
  const bool dropInstance = keyed && removeInstance && instance != nullptr && instance->count == 0 &&
                            !instance->parent.registered &&
                            (entry->kind == ZOVA_WRITERHISTORY_UNREGISTER_SAMPLE ||
                             entry->kind == ZOVA_WRITERHISTORY_DISPOSE_UNREGISTER_SAMPLE);
  // The key is copied by value so that the lookup in removeInstanceEntry does not depend on memory
  // belonging to the instance being removed.
  const MIGRtpsKeyHash key = instance != nullptr ? instance->parent.keyHash : MIGRtpsKeyHash{};
  REDAFastBufferPool_returnBuffer(wh->entryPool, entry);
  *memoryReturned = 1;
  if (dropInstance) {
    const int32_t r = WriterHistoryMemoryPlugin_removeInstanceEntry(self, wh, &key);
    // A loan that keeps the instance in place is not an error for this call: the entry itself is
    // already gone and *memoryReturned is 1.
    if (r != 0 && r != WRITERHISTORY_MEMORY_LOANED_ENTRY) {
      WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "remove instance");
      return 2;
    }
  }
  return 0;
}

}  // namespace

// Keyed form: it also unlinks the entry from its instance's sampleList, offers the instance to the
// empty list and, if removeInstance is set, may remove the instance as well.
int32_t WriterHistoryMemoryPlugin_removeEntry(ZOVA_WriterHistory_Plugin *self, int32_t *memoryReturned,
                                              WriterHistoryMemory *wh, WriterHistoryMemoryEntry *entry,
                                              int32_t removeInstance, int32_t notify) {
  return removeEntryCommon(self, memoryReturned, wh, entry, removeInstance, notify, true,
                           "WriterHistoryMemoryPlugin_removeEntry");
}

// Single-instance form: sampleList and the empty list are not touched, and removeInstance has no
// effect because dropInstance requires the keyed form. The instance's count is still lowered when
// the entry has an instance.
int32_t WriterHistoryMemoryPlugin_removeSingleInstanceEntry(ZOVA_WriterHistory_Plugin *self, int32_t *memoryReturned,
                                                            WriterHistoryMemory *wh, WriterHistoryMemoryEntry *entry,
                                                            int32_t removeInstance, int32_t notify) {
  return removeEntryCommon(self, memoryReturned, wh, entry, removeInstance, notify, false,
                           "WriterHistoryMemoryPlugin_removeSingleInstanceEntry");
}

// Detaches the entry from one session sample, which is shared by several entries and counted by
// remainingEntryCount. With three entries the count goes 3, 2, 1, 0, and only the third call
// releases the sample. An info whose sessionSample is already null returns 0, so repeating the
// call does no harm.
int32_t WriterHistoryMemoryPlugin_removeEntryFromSessionI(ZOVA_WriterHistory_Plugin *self, WriterHistoryMemory *wh,
                                                          WriterHistoryMemoryEntry *entry, SessionSampleInfo *info) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_removeEntryFromSessionI";
  WHM_PRECONDITION(METHOD_NAME, self == ((void *)0), return 1);
  WHM_PRECONDITION(METHOD_NAME, entry == ((void *)0), return 1);
  WHM_PRECONDITION(METHOD_NAME, wh == ((void *)0), return 1);
  ZOVA_WriterHistory_Sample *s = info != nullptr ? info->sessionSample : nullptr;
  if (s == nullptr) {
    return 0;
  }
  // The whole entry is finalized inside the batch, from position 0 for numberOfSamples. This needs
  // the sample pointer and batchPosition, both cleared below, and a failure here leaves the counts
  // and links as they were.
  if (wh->_property.batchEnabled && wh->_listener.finalize_sample_in_batch != nullptr &&
      wh->_listener.finalize_sample_in_batch(&wh->_listener, s, info->batchPosition, entry->numberOfSamples, 0) != 0) {
    WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "finalize sample in batch");
    return 2;
  }
  // The slot is cleared only if it is in range and still points at this entry, so a slot that
  // holds another entry is not wiped.
  if (info->entryIndex >= 0 && info->entryIndex < s->numberOfVirtualSamples && s->entries[info->entryIndex] == entry) {
    s->entries[info->entryIndex] = nullptr;
  }
  --s->remainingEntryCount;
  // The null pointer marks this info as detached; the other loops over sessionSampleInfoList skip
  // it from now on. The info itself stays linked.
  info->sessionSample = nullptr;
  info->batchPosition[0] = 0;
  info->batchPosition[1] = 0;
  if (s->remainingEntryCount <= 0) {
    s->remainingEntryCount = 0;
    if (!s->isRemoved) {
      WriterHistorySessionManager_removeSample(wh->_sessionManager, s);
    }
    WriterHistorySession *session = &wh->_sessionManager->_sessions[s->sessionId];
    // The sample has left its session but its memory is kept while it is on loan or is still the
    // batch that the session is filling. It is finalized and returned here only when neither
    // holds.
    if (s->loanCount == 0 && (!wh->_property.batchEnabled || session->batchInProgress != s)) {
      // Finalizing comes before returnSample because the listener still needs the sample's
      // contents.
      if (wh->_listener.finalize_sample != nullptr && wh->_listener.finalize_sample(&wh->_listener, s) != 0) {
        WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "finalize sample");
        return 2;
      }
      if (!WriterHistorySessionManager_returnSample(wh->_sessionManager, s)) {
        WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "return session sample");
        return 2;
      }
    }
  }
  return 0;
}

int32_t WriterHistoryMemoryPlugin_removeEntryFromSessions(ZOVA_WriterHistory_Plugin *self, WriterHistoryMemory *wh,
                                                          WriterHistoryMemoryEntry *entry) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_removeEntryFromSessions";
  // Following n->next is possible because detaching leaves the info nodes in the list. The loop
  // stops at the first failure; sessions already handled stay detached, and a later call passes
  // over them.
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&entry->sessionSampleInfoList); n != nullptr; n = n->next) {
    const int32_t r =
        WriterHistoryMemoryPlugin_removeEntryFromSessionI(self, wh, entry, reinterpret_cast<SessionSampleInfo *>(n));
    if (r != 0) {
      WHM_ERROR(METHOD_NAME, &QEX_LOG_REMOVE_FAILURE_s, "entry from session");
      return r;
    }
  }
  return 0;
}

// Detaches the entry from the single session that holds sessionSample. If no info refers to that
// sample there is nothing to do and the result is 0.
int32_t WriterHistoryMemoryPlugin_removeEntryFromSession(ZOVA_WriterHistory_Plugin *self, WriterHistoryMemory *wh,
                                                         WriterHistoryMemoryEntry *entry,
                                                         ZOVA_WriterHistory_Sample *sessionSample) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_removeEntryFromSession";
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&entry->sessionSampleInfoList); n != nullptr; n = n->next) {
    SessionSampleInfo *info = reinterpret_cast<SessionSampleInfo *>(n);
    if (info->sessionSample == sessionSample) {
      const int32_t r = WriterHistoryMemoryPlugin_removeEntryFromSessionI(self, wh, entry, info);
      if (r != 0) {
        WHM_ERROR(METHOD_NAME, &QEX_LOG_REMOVE_FAILURE_s, "entry from session");
      }
      return r;
    }
  }
  return 0;
}

// Gives an entry back without unlinking it from _entryList or the instance lists and without
// changing the instance or non-reclaimable counts, so it suits only an entry that is in none of
// those lists but is already included in _sampleCount.
int32_t WriterHistoryMemoryPlugin_returnEntry(ZOVA_WriterHistory_Plugin *self, WriterHistoryMemory *wh,
                                              WriterHistoryMemoryEntry *entry) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_returnEntry";
  WHM_PRECONDITION(METHOD_NAME, self == ((void *)0) || wh == ((void *)0) || entry == ((void *)0), return 1);
  int32_t result = 0;
  if (WriterHistoryMemoryPlugin_removeEntryFromSessions(self, wh, entry) != 0) {
    WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "remove session samples");
    // The failure is remembered rather than returned, so the entry's memory is released either
    // way. The caller must treat the entry as gone after a result of 0 or 2.
    result = 2;
  }
  WriterHistoryMemoryEntry_clearSessionSampleInfos(wh, entry);
  freeVirtualSamples(wh, entry);
  // Must run before the buffer is returned, since it reads numberOfSamples from the entry.
  lowerSampleCount(wh, entry->numberOfSamples);
  REDAFastBufferPool_returnBuffer(wh->entryPool, entry);
  return result;
}

// Shrinks a batched entry, either by samplesToRemove samples from the front or by exactly the one
// given in sampleInfo. It is refused with 1 when batching is off. Taking 3 from an entry of 5
// leaves 2; asking for 5 with no sampleInfo removes 4.
int32_t WriterHistoryMemoryPlugin_removeSampleFromEntry(ZOVA_WriterHistory_Plugin *self, WriterHistoryMemory *wh,
                                                        WriterHistoryMemoryEntry *entry, int32_t samplesToRemove,
                                                        WriterHistoryMemoryVirtualSample *sampleInfo) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_removeSampleFromEntry";
  WHM_PRECONDITION(METHOD_NAME,
                   self == ((void *)0) || wh == ((void *)0) || entry == ((void *)0) ||
                       (sampleInfo != ((void *)0) && samplesToRemove >= entry->numberOfSamples) ||
                       !wh->_property.batchEnabled,
                   return 1);
  int32_t count = samplesToRemove;
  int32_t position = 0;
  WriterHistoryMemoryVirtualSample *first =
      reinterpret_cast<WriterHistoryMemoryVirtualSample *>(REDAInlineList_getFirst(&entry->sampleInfoList));
  if (sampleInfo != nullptr) {
    count = 1;
    // Position within what is left of the entry, not within the original batch. If the first
    // remaining sample has batchIndex 4 and the chosen one 6, the position is 2.
    position = sampleInfo->batchIndex - (first != nullptr ? first->batchIndex : 0);
  }
  if (count >= entry->numberOfSamples) {
    count = entry->numberOfSamples - 1;  // a shrink never empties the entry
  }
  // An entry holding one sample ends up here with a count of 0 and returns success although
  // nothing was removed, so callers must judge progress by the sample count and not by the result.
  if (count <= 0) {
    return 0;
  }
  // Every session that still holds the entry is told before a virtual sample is freed, so a
  // listener failure leaves the entry's list and counts unchanged.
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&entry->sessionSampleInfoList); n != nullptr; n = n->next) {
    SessionSampleInfo *info = reinterpret_cast<SessionSampleInfo *>(n);
    if (info->sessionSample != nullptr && wh->_listener.finalize_sample_in_batch != nullptr &&
        wh->_listener.finalize_sample_in_batch(&wh->_listener, info->sessionSample, info->batchPosition, count,
                                               position) != 0) {
      WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "finalize sample in batch");
      return 2;
    }
  }
  for (int32_t i = 0; i < count; ++i) {
    // Without sampleInfo each pass takes the current head, as the previous one has been freed.
    // With sampleInfo the count is 1, so the loop runs once and the freed pointer is not used
    // again.
    WriterHistoryMemoryVirtualSample *vs =
        sampleInfo != nullptr
            ? sampleInfo
            : reinterpret_cast<WriterHistoryMemoryVirtualSample *>(REDAInlineList_getFirst(&entry->sampleInfoList));
    if (vs == nullptr) {
      break;
    }
    // Only a sample that is still waiting for something lowers the non-reclaimable count. For a
    // not-alive entry, acknowledgement alone is not enough; the entry must also be reclaimable.
    const bool fullyAcked =
        vs->isAppAcked && vs->isDurAcked && entry->protocolUnackedSessionCount == 0 &&
        (!WriterHistoryMemory_isNotAlive(entry->kind) || WriterHistoryMemory_canNotAliveEntryBeReclaim(wh, entry));
    if (!fullyAcked && !entry->isRemoved) {
      WriterHistoryMemoryPlugin_decreaseNonReclaimableCount(wh, entry, 1);
    }
    // The entry's unacknowledged counters must cover only the samples that remain, or the entry
    // could never be seen as fully acknowledged.
    if (!vs->isAppAcked) --entry->appAckUnackedCount;
    if (!vs->isDurAcked) --entry->durAckUnackedCount;
    freeVirtualSample(wh, entry, vs);
  }
  first = reinterpret_cast<WriterHistoryMemoryVirtualSample *>(REDAInlineList_getFirst(&entry->sampleInfoList));
  if (first != nullptr) {
    // The entry carries the timestamp of its oldest remaining sample in list order, so it moves
    // forward when the front is cut off.
    entry->timestamp = first->timestamp;
  }
  if (entry->instance != nullptr) {
    entry->instance->count -= count;
    WriterHistoryMemoryPlugin_appendEmptyInstance(wh, entry->instance);
  }
  entry->numberOfSamples -= count;
  lowerSampleCount(wh, count);
  return 0;
}

namespace {

// State of one drop request. Progress is the fall in _sampleCount since the start, so pruning,
// whole removals and shrinks all count alike. With initial 100, needed 10 and a current count of
// 93, freed is 7 and remaining is 3; removing a whole entry of 5 then overshoots and remaining
// becomes -2.
struct DropWalk {
  ZOVA_WriterHistory_Plugin *self;
  WriterHistoryMemory *wh;
  int32_t needed;
  int32_t initial;
  const char *method;
  int32_t freed() const { return initial - wh->_sampleCount; }
  bool enough() const { return freed() >= needed; }
  int32_t remaining() const { return needed - freed(); }
  int32_t remove(WriterHistoryMemoryEntry *e, int32_t removeInstance) {
    int32_t returned = 0;
    // Goes through the history's own function pointer so the same walks serve keyed and
    // single-instance histories. The listener is notified, and the returned flag is ignored
    // because freed() shows the effect.
    if (wh->_removeEntryFcn(self, &returned, wh, e, removeInstance, 1) != 0) {
      WHM_ERROR(method, &QEX_LOG_ANY_FAILURE_s, "remove virtual sample");
      return 2;
    }
    return 0;
  }
  int32_t shrink(WriterHistoryMemoryEntry *e, int32_t count) {
    if (WriterHistoryMemoryPlugin_removeSampleFromEntry(self, wh, e, count, nullptr) != 0) {
      WHM_ERROR(method, &QEX_LOG_ANY_FAILURE_s, "remove virtual sample from group entry");
      return 2;
    }
    return 0;
  }
};

int32_t pruneExpired(DropWalk &w, const QEXNtpTime *now);

// Expired lifespans and keep durations go first; true when that settled the drop (result in *r).
bool pruneFirst(DropWalk &w, const QEXNtpTime *now, int32_t *spaceAvailable, int32_t *r) {
  *r = pruneExpired(w, now);
  // On failure the result stays nonzero and *spaceAvailable stays 0; the return below is still
  // true, so the caller stops at once with that error.
  if (*r == 0 && w.enough()) {
    *spaceAvailable = 1;
  }
  return *r != 0 || w.enough();
}

int32_t pruneExpired(DropWalk &w, const QEXNtpTime *now) {
  int32_t reusable = 0;
  if (WriterHistoryMemoryPlugin_pruneLifespanExpiredSamples(w.self, &reusable, w.wh, now, 0) != 0) {
    WHM_ERROR(w.method, &QEX_LOG_ANY_FAILURE_s, "prune expired samples");
    return 2;
  }
  // Keep durations are looked at only if expired lifespans did not free enough.
  if (w.enough()) {
    return 0;
  }
  if (WriterHistoryMemoryPlugin_pruneSampleKeepDurationExpiredSamples(
          w.self, &reusable, nullptr, nullptr, w.wh, static_cast<int32_t>(w.wh->_sessionManager->numberOfSessions),
          w.wh->_sessionIds, now) != 0) {
    WHM_ERROR(w.method, &QEX_LOG_ANY_FAILURE_s, "prune sample keep duration expired samples");
    return 2;
  }
  return 0;
}

// Removes entries of _entryList (not end-of-set markers) that pass the test, whole or shrunk.
template <typename Take>
int32_t walkEntries(DropWalk &w, Take take) {
  // The walk runs from the head of the list and ends as soon as enough is free, so a step called
  // after success does nothing.
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&w.wh->_entryList); n != nullptr && !w.enough();) {
    WriterHistoryMemoryEntry *e = WriterHistoryMemoryEntry_fromNode(n);
    // The next node is read first because take may return e to the pool. For the same reason take
    // must not remove any entry other than e.
    n = n->next;
    // Removing a marker would not lower _sampleCount, so it could not help to reach the goal.
    if (e->kind == ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE) {
      continue;
    }
    const int32_t r = take(e);
    if (r != 0) {
      return r;
    }
  }
  return 0;
}

int32_t replaceAnyWalk(DropWalk &w, WriterHistoryMemoryInstanceEntry *instance) {
  // Step 6.1 of the keyed policy: any entry whatever its acknowledgement, except an instance's
  // only entry, which goes only when it is the writing instance's and not lent.
  return walkEntries(w, [&](WriterHistoryMemoryEntry *e) -> int32_t {
    WriterHistoryMemoryInstanceEntry *i = e->instance;
    // True when the entry holds all samples of its instance. An entry of 2 in an instance of 4 is
    // removed; an entry of 4 in an instance of 4 must pass the stricter test.
    if (i != nullptr && e->numberOfSamples >= i->count) {
      if (!(e->numberOfSamples == i->count && !WriterHistoryMemoryEntry_isLoaned(e) && instance != nullptr &&
            std::memcmp(&i->parent.keyHash, &instance->parent.keyHash, sizeof(MIGRtpsKeyHash)) == 0)) {
        return 0;
      }
    }
    // removeInstance is 0 for the writing instance so that it survives for the sample that needs
    // the room.
    return w.remove(e, i != instance ? 1 : 0);
  });
}

int32_t finish(DropWalk &w, int32_t *spaceAvailable) {
  if (w.enough()) {
    *spaceAvailable = 1;
    return 0;
  }
  WHM_WARN(w.method, &WriterHistoryLog_HISTORY_FULL);
  return 3;
}

int32_t loaned(DropWalk &w) {
  WHM_WARN(w.method, &WriterHistoryLog_LOANED_ENTRY);
  return WRITERHISTORY_MEMORY_LOANED_ENTRY;
}

// The end of a keep-all walk: short with lent or unacknowledged samples left.
int32_t keepAllEnd(DropWalk &w, int32_t *spaceAvailable) {
  // If the two counts differ, some samples are reclaimable yet could not be taken, which is
  // reported as a loan. With 10 samples and 8 non-reclaimable the result is the loaned code; with
  // 10 of 10 it is the history-full result 3 from finish.
  if (!w.enough() && w.wh->_sampleCount != w.wh->_nonReclaimableSampleCount) {
    return loaned(w);
  }
  return finish(w, spaceAvailable);
}

// The last resort of keep last: with acknowledgement on loan return nothing unacknowledged goes;
// otherwise, when the writer allows it, unacknowledged samples are replaced.
template <typename ReplaceWalk>
int32_t keepLastEnd(DropWalk &w, int32_t *spaceAvailable, ReplaceWalk replaceWalk) {
  const ZOVA_WriterHistory_Property &p = w.wh->_property;
  if (!w.enough()) {
    // This mode never reaches replaceWalk. It only chooses between the full and the loaned result,
    // by the same comparison as in keepAllEnd.
    if (p.ackOnLoanReturn) {
      if (w.wh->_sampleCount == w.wh->_nonReclaimableSampleCount) {
        WHM_WARN(w.method, &WriterHistoryLog_HISTORY_FULL);
        return 3;
      }
      return loaned(w);
    }
    // If replacement is not allowed, control falls through to finish, which reports a full
    // history.
    if (p.replaceUnackedSamples) {
      const int32_t r = replaceWalk();
      if (r != 0) return r;
      if (!w.enough()) {
        return loaned(w);
      }
    }
  }
  return finish(w, spaceAvailable);
}

}  // namespace

// Frees at least count samples by steps of rising severity, each run only while room is short. A
// result of 0 comes with *spaceAvailable set to 1; otherwise it is 1 for a bad argument, 2 for a
// failure, 3 for a full history or the loaned code. Samples removed before an unsuccessful end are
// not restored.
int32_t WriterHistoryMemoryPlugin_dropSamples(ZOVA_WriterHistory_Plugin *self, int32_t *spaceAvailable,
                                              ZOVA_WriterHistory_BatchSampleGroup *group, WriterHistoryMemory *wh,
                                              int32_t count, WriterHistoryMemoryInstanceEntry *instanceEntry,
                                              const QEXNtpTime *now) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_dropSamples";
  WHM_PRECONDITION(METHOD_NAME, spaceAvailable == ((void *)0), return 1);
  *spaceAvailable = 0;
  WHM_PRECONDITION(METHOD_NAME,
                   self == ((void *)0) || wh == ((void *)0) || now == ((void *)0) || instanceEntry == ((void *)0),
                   return 1);
  DropWalk w{self, wh, count, wh->_sampleCount, METHOD_NAME};
  int32_t r = 0;
  if (pruneFirst(w, now, spaceAvailable, &r)) return r;
  const bool durable = wh->_property.durabilityKind != 0;
  const ZOVA_WriterHistory_Property &p = wh->_property;
  if (p.historyKind == 1) {
    // Fully acknowledged entries go. In a volatile history the only ones left are not-alive
    // entries that older samples held back when they were acknowledged: released later, they are
    // reclaimable and must not fill the history.
    {
      r = walkEntries(w, [&](WriterHistoryMemoryEntry *e) -> int32_t {
        if (!WriterHistoryMemoryEntry_isFullyAcked(wh, e)) return 0;
        // An entry larger than the need is cut from the front: with 2 remaining and an entry of 5,
        // three samples stay. Shrinking works only with batching, so this relies on entries with
        // several samples existing only there.
        if (w.remaining() < e->numberOfSamples) return w.shrink(e, w.remaining());
        return w.remove(e, e->instance != instanceEntry ? 1 : 0);
      });
      if (r != 0) return r;
    }
    return keepAllEnd(w, spaceAvailable);
  }
  // Keep last.
  if (wh->_depthFitsInMaxSamples) {
    // With this flag set, pruning is the only way to gain room; live samples are not replaced.
    return loaned(w);
  }
  if (durable) {
    // The writing instance gives up its own acknowledged samples before other instances are
    // touched.
    for (REDAInlineListNode *n = REDAInlineList_getFirst(&instanceEntry->sampleList); n != nullptr && !w.enough();) {
      WriterHistoryMemoryEntry *e = WriterHistoryMemoryEntry_fromNode(n);
      n = n->next;
      if (!WriterHistoryMemoryEntry_isFullyAcked(wh, e)) continue;
      // Spares an entry that is both the instance's only one and on loan. A smaller entry passes
      // even if it is lent.
      if (!(e->numberOfSamples < instanceEntry->count ||
            (e->numberOfSamples == instanceEntry->count && !WriterHistoryMemoryEntry_isLoaned(e)))) {
        continue;
      }
      r = w.remaining() < e->numberOfSamples ? w.shrink(e, w.remaining()) : w.remove(e, 0);
      if (r != 0) return r;
    }
    if (!w.enough()) {
      r = walkEntries(w, [&](WriterHistoryMemoryEntry *e) -> int32_t {
        if (!WriterHistoryMemoryEntry_isFullyAcked(wh, e)) return 0;
        if (e->instance != nullptr && e->instance->count > e->numberOfSamples) {
          return w.remove(e, e->instance != instanceEntry ? 1 : 0);
        }
        // The entry holds all its instance's samples, or has no instance, so one sample is kept.
        // An entry of 4 with 6 still needed gives up 3; an entry of 1 gives k = 0 and is left
        // alone.
        const int32_t k = e->numberOfSamples - 1 < w.remaining() ? e->numberOfSamples - 1 : w.remaining();
        return k > 0 ? w.shrink(e, k) : 0;
      });
      if (r != 0) return r;
    }
    if (!w.enough() && group != nullptr && group->sampleCount > 1) {
      // At least one sample stays in the group being written. With 5 remaining and a group of 4, k
      // is 3.
      const int32_t k = w.remaining() < group->sampleCount - 1 ? w.remaining() : group->sampleCount - 1;
      if (WriterHistoryMemoryPlugin_removeSamplesFromGroup(self, wh, group, k) != 0) {
        WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "remove virtual sample from group");
        return 2;
      }
      // Samples taken from the group are credited by lowering the target itself, so 5 still needed
      // becomes 2.
      w.needed -= k;
    }
  }
  // True with batching, or when the sample limit is below the instance limit, a negative limit
  // meaning none. With 10 samples and 20 instances not every instance can keep a sample, so even
  // an instance's only entry may have to go.
  const bool replaceAny =
      p.batchEnabled ||
      (p.sampleCount.maximalCount >= 0 &&
       (p.instanceCount.maximalCount < 0 || p.sampleCount.maximalCount < p.instanceCount.maximalCount));
  if (!w.enough() && replaceAny) {
    if (!p.ackOnLoanReturn) {
      r = replaceAnyWalk(w, instanceEntry);
      if (r != 0) return r;
    }
    // Unlike the earlier durable walk, this one takes acknowledged entries whole even if that
    // leaves an instance without samples.
    if (!w.enough() && durable) {
      r = walkEntries(w, [&](WriterHistoryMemoryEntry *e) -> int32_t {
        return WriterHistoryMemoryEntry_isFullyAcked(wh, e) ? w.remove(e, e->instance != instanceEntry ? 1 : 0) : 0;
      });
      if (r != 0) return r;
    }
    // The final step ignores both acknowledgement and the protection of an instance's only entry,
    // and is barred when acknowledgement happens on loan return.
    if (!w.enough() && !p.ackOnLoanReturn) {
      r = walkEntries(
          w, [&](WriterHistoryMemoryEntry *e) -> int32_t { return w.remove(e, e->instance != instanceEntry ? 1 : 0); });
      if (r != 0) return r;
    }
    if (!w.enough()) {
      return loaned(w);
    }
    return finish(w, spaceAvailable);
  }
  // The walk is passed as a callable so that keepLastEnd can check first whether replacement is
  // needed and permitted.
  return keepLastEnd(w, spaceAvailable, [&]() { return replaceAnyWalk(w, instanceEntry); });
}

// Same order of steps and results as the keyed version, but it works on whole entries only. It
// never shrinks one, so needing 1 sample may free an entry of 5. The group and instance arguments
// are ignored, and removeInstance is always 0.
int32_t WriterHistoryMemoryPlugin_dropSingleInstanceSamples(ZOVA_WriterHistory_Plugin *self, int32_t *spaceAvailable,
                                                            ZOVA_WriterHistory_BatchSampleGroup * /*group*/,
                                                            WriterHistoryMemory *wh, int32_t count,
                                                            WriterHistoryMemoryInstanceEntry * /*instanceEntry*/,
                                                            const QEXNtpTime *now) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_dropSingleInstanceSamples";
  WHM_PRECONDITION(METHOD_NAME, spaceAvailable == ((void *)0), return 1);
  *spaceAvailable = 0;
  WHM_PRECONDITION(METHOD_NAME, self == ((void *)0) || wh == ((void *)0) || now == ((void *)0), return 1);
  DropWalk w{self, wh, count, wh->_sampleCount, METHOD_NAME};
  int32_t r = 0;
  if (pruneFirst(w, now, spaceAvailable, &r)) return r;
  const bool durable = wh->_property.durabilityKind != 0;
  const ZOVA_WriterHistory_Property &p = wh->_property;
  if (p.historyKind == 1) {
    {  // as in the keyed history: released not-alive entries of a volatile history go too
      r = walkEntries(w, [&](WriterHistoryMemoryEntry *e) -> int32_t {
        return WriterHistoryMemoryEntry_isFullyAcked(wh, e) ? w.remove(e, 0) : 0;
      });
      if (r != 0) return r;
    }
    return keepAllEnd(w, spaceAvailable);
  }
  if (wh->_depthFitsInMaxSamples) {
    return loaned(w);
  }
  // An entry that holds all the instance's samples may go only if it is not on loan; one without
  // an instance is always eligible.
  auto takeable = [&](WriterHistoryMemoryEntry *e) {
    WriterHistoryMemoryInstanceEntry *i = e->instance;
    return i == nullptr || e->numberOfSamples < i->count ||
           (e->numberOfSamples == i->count && !WriterHistoryMemoryEntry_isLoaned(e));
  };
  // Acknowledged entries go first here, so unacknowledged ones are considered only if room is
  // still short.
  if (durable) {
    r = walkEntries(w, [&](WriterHistoryMemoryEntry *e) -> int32_t {
      return WriterHistoryMemoryEntry_isFullyAcked(wh, e) && takeable(e) ? w.remove(e, 0) : 0;
    });
    if (r != 0) return r;
  }
  return keepLastEnd(w, spaceAvailable, [&]() {
    // Acknowledgement is not tested in this walk; only the rule about a lent sole entry still
    // protects an entry.
    return walkEntries(w, [&](WriterHistoryMemoryEntry *e) -> int32_t { return takeable(e) ? w.remove(e, 0) : 0; });
  });
}
