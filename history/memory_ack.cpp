// Protocol acknowledgement and reclaim in the in-memory history.
#include "history/memory_plugin.h"
#include "history/remote_reader_manager.h"

namespace {

// Turns protocol acknowledgements into reclaimable space in the in-memory history. An
// acknowledgement comes as a sequence number bound or for one session sample; it marks session
// samples, lowers the protocol count of the entries behind them, and then hands entries with
// nothing outstanding on for removal or reuse. The shared state is the set of non-reclaimable
// counts on history, instance, session and entry. A not-alive entry also waits on its instance's
// notAliveEntryList until older entries stop blocking it. Marking has to come before handing on,
// since the counters decide what may go.
int32_t countAcked(WriterHistoryMemoryEntry *entry, bool acked) {
  int32_t n = 0;
  for (REDAInlineListNode *v = REDAInlineList_getFirst(&entry->sampleInfoList); v != nullptr; v = v->next) {
    WriterHistoryMemoryVirtualSample *vs = reinterpret_cast<WriterHistoryMemoryVirtualSample *>(v);
    if ((vs->isAppAcked && vs->isDurAcked) == acked) {
      ++n;
    }
  }
  return n;
}

// Hands every fully acknowledged entry of a reclaimable session sample to ackSample.
int32_t ackEntriesOf(ZOVA_WriterHistory_Plugin *self, int32_t *reusable, WriterHistoryMemory *wh,
                     ZOVA_WriterHistory_Sample *s, const QEXNtpTime *now, bool virtualSamplesToo, const char *method) {
  int32_t seen = 0;
  // Taken once, because ackSample can remove entries and lower remainingEntryCount while the loop
  // runs. With slots {A, null, B, null} it is 2, and the loop ends after B.
  const int32_t remaining = s->remainingEntryCount;
  for (int32_t i = 0; i < s->numberOfVirtualSamples && seen < remaining; ++i) {
    WriterHistoryMemoryEntry *e = s->entries[i];
    if (e == nullptr) {
      continue;
    }
    ++seen;
    int32_t r = 0;
    if (WriterHistoryMemoryEntry_isFullyAcked(wh, e)) {
      if (WriterHistoryMemoryPlugin_ackSample(self, &r, wh, e, nullptr, now) != 0) {
        WHM_ERROR(method, &QEX_LOG_ANY_FAILURE_s, "ack virtual sample");
        return 2;
      }
    } else if (virtualSamplesToo && e->protocolUnackedSessionCount == 0 &&
               (!WriterHistoryMemory_isNotAlive(e->kind) || WriterHistoryMemory_canNotAliveEntryBeReclaim(wh, e))) {
      // No session holds the entry any more, but an application or durable acknowledgement is
      // outstanding: the virtual samples that have both flags are handed on one by one and the
      // others stay.
      for (REDAInlineListNode *v = REDAInlineList_getFirst(&e->sampleInfoList); v != nullptr;) {
        WriterHistoryMemoryVirtualSample *vs = reinterpret_cast<WriterHistoryMemoryVirtualSample *>(v);
        // Step on before the call, which may return this virtual sample's buffer to its pool.
        v = v->next;
        if (vs->isAppAcked && vs->isDurAcked) {
          int32_t rv = 0;
          WriterHistoryMemoryPlugin_ackSample(self, &rv, wh, nullptr, vs, now);
          r |= rv;
        }
      }
    }
    if (r && reusable != nullptr) {
      *reusable = 1;
    }
    if (s->remainingEntryCount == 0) {
      break;  // the sample was given back with its last entry
    }
  }
  return 0;
}

}  // namespace

// The three counters must be zero and, for kinds other than data and end coherency, no older entry
// of the instance may block. That second test is not a pure query: it can write
// blockingSampleCount and queue the entry on the instance.
int WriterHistoryMemoryEntry_isFullyAcked(WriterHistoryMemory *wh, WriterHistoryMemoryEntry *entry) {
  if (entry->protocolUnackedSessionCount != 0 || entry->appAckUnackedCount != 0 || entry->durAckUnackedCount != 0) {
    return 0;
  }
  if (entry->kind == ZOVA_WRITERHISTORY_DATA_SAMPLE || entry->kind == ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE) {
    return 1;
  }
  return WriterHistoryMemory_canNotAliveEntryBeReclaim(wh, entry);
}

// Tells whether older entries of the same instance still hold a not-alive entry back. The walk
// follows sampleList, which is filled at the back, up to the entry itself; it sums the
// unacknowledged samples in blockingSampleCount and queues the entry on notAliveEntryList.
// reclaimNotAliveEntriesIfPossible later counts that number down.
int WriterHistoryMemory_canNotAliveEntryBeReclaim(WriterHistoryMemory *wh, WriterHistoryMemoryEntry *entry) {
  const char *const METHOD_NAME = "WriterHistoryMemory_canNotAliveEntryBeReclaim";
  WHM_PRECONDITION(METHOD_NAME, wh == ((void *)0) || entry == ((void *)0), return 1);
  WHM_PRECONDITION(
      METHOD_NAME,
      entry->kind == ZOVA_WRITERHISTORY_DATA_SAMPLE || entry->kind == ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE,
      return 1);
  WriterHistoryMemoryInstanceEntry *instance = entry->instance;
  if (instance == nullptr) {
    return 1;
  }
  // Already queued: its blocking count is being lowered as older entries are acknowledged, so it
  // must not be counted or queued a second time.
  if (entry->notAliveNode.node.inlineList != nullptr) {
    return 0;
  }
  entry->blockingSampleCount = 0;
  bool blocked = false;
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&instance->sampleList); n != nullptr; n = n->next) {
    WriterHistoryMemoryEntry *older = WriterHistoryMemoryEntry_fromNode(n);
    if (older == entry) {
      break;
    }
    if (older->protocolUnackedSessionCount == 0 && older->appAckUnackedCount == 0 && older->durAckUnackedCount == 0) {
      continue;
    }
    // The whole entry blocks while a session holds it or while one of the other acknowledgements
    // is outstanding for all its samples. Otherwise the samples lacking a flag count: of 5
    // samples, if number 2 lacks the application's and numbers 2 and 3 the durable one, 2 are
    // added, not 3.
    if (older->appAckUnackedCount >= older->numberOfSamples || older->durAckUnackedCount >= older->numberOfSamples ||
        older->protocolUnackedSessionCount != 0) {
      entry->blockingSampleCount += older->numberOfSamples;
    } else {
      entry->blockingSampleCount += countAcked(older, false);
    }
    if (!blocked) {
      REDAInlineList_addNodeToBackEA(&instance->notAliveEntryList, &entry->notAliveNode.node);
      blocked = true;
    }
  }
  return blocked ? 0 : 1;
}

namespace {

// Lowers the entry, history and instance counts together so that they stay in agreement. The
// request is limited to what the entry still has counted: with nonReclaimableCounted at 2, asking
// for 5 takes 2. An acknowledgement followed by a removal therefore does not subtract the same
// samples twice.
void takeCounted(WriterHistoryMemory *wh, WriterHistoryMemoryEntry *entry, int32_t count) {
  if (count > entry->nonReclaimableCounted) {
    count = entry->nonReclaimableCounted;
  }
  if (count <= 0) {
    return;
  }
  entry->nonReclaimableCounted -= count;
  wh->_nonReclaimableSampleCount -= count;
  if (entry->instance != nullptr) {
    entry->instance->nonReclaimableCount -= count;
  }
}

}  // namespace

// Tells the not-alive entries waiting on the instance that count samples of entry no longer block
// them. One waiting with 3 stays queued at 1 after a count of 2; a further 1 brings it to 0 and
// off the list. Its release is passed on by recursion, because it may itself have been blocking
// later ones.
void WriterHistoryMemory_reclaimNotAliveEntriesIfPossible(WriterHistoryMemory *wh, WriterHistoryMemoryEntry *entry,
                                                          int32_t count) {
  const char *const METHOD_NAME = "WriterHistoryMemory_reclaimNotAliveEntriesIfPossible";
  WHM_PRECONDITION(METHOD_NAME, wh == ((void *)0), return );
  WHM_PRECONDITION(METHOD_NAME, entry == ((void *)0), return );
  WriterHistoryMemoryInstanceEntry *instance = entry->instance;
  if (instance == nullptr) {
    return;
  }
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&instance->notAliveEntryList); n != nullptr;) {
    WriterHistoryMemoryEntry *waiting = WriterHistoryMemoryEntry_fromNode(n);
    n = n->next;
    // Entries that are not newer than this one by virtual number were not held back by it, so
    // their counts stay.
    if (waiting == entry || waiting->blockingSampleCount <= 0 ||
        REDASequenceNumber_compare(waiting->virtualSn, entry->virtualSn) <= 0) {
      continue;
    }
    waiting->blockingSampleCount -= count;
    // Released once nothing older holds it back; a count that overshoots releases it as well,
    // instead of keeping it non-reclaimable for ever.
    if (waiting->blockingSampleCount <= 0) {
      waiting->blockingSampleCount = 0;
      REDAInlineList_removeNodeEA(&instance->notAliveEntryList, &waiting->notAliveNode.node);
      const int32_t released = waiting->numberOfSamples;
      // Losing the last blocker is not enough: while a counter of its own is above zero, the entry
      // stays in the non-reclaimable counts.
      if (waiting->protocolUnackedSessionCount == 0 && waiting->appAckUnackedCount == 0 &&
          waiting->durAckUnackedCount == 0) {
        takeCounted(wh, waiting, waiting->nonReclaimableCounted);
      }
      WriterHistoryMemory_reclaimNotAliveEntriesIfPossible(wh, waiting, released);
      n = REDAInlineList_getFirst(&instance->notAliveEntryList);  // the recursion may have changed it
    }
  }
}

// Counts a newly stored entry as non-reclaimable; nonReclaimableCounted remembers the amount as
// the limit for takeCounted. The entry must already be linked to its session samples, since the
// sessions' application acknowledgement counts are raised through those links.
void WriterHistoryMemoryPlugin_increaseNonReclaimableCount(WriterHistoryMemory *wh, WriterHistoryMemoryEntry *entry,
                                                           WriterHistoryMemoryInstanceEntry *instance, int32_t count) {
  wh->_nonReclaimableSampleCount += count;
  entry->nonReclaimableCounted += count;
  if (instance != nullptr) {
    instance->nonReclaimableCount += count;
  }
  if (entry->appAckUnackedCount > 0) {
    for (REDAInlineListNode *n = REDAInlineList_getFirst(&entry->sessionSampleInfoList); n != nullptr; n = n->next) {
      SessionSampleInfo *info = reinterpret_cast<SessionSampleInfo *>(n);
      if (info->sessionSample != nullptr) {
        WriterHistorySessionManager_increaseAppAckUnackCount(wh->_sessionManager, info->sessionSample, count);
      }
    }
  }
}

// Takes an entry's samples out of the non-reclaimable counts and lets waiting not-alive entries
// move on. A count of -1 means work out what is acknowledged now, and -2 means the entry is
// leaving. Take 4 samples that no session holds, one without its application acknowledgement: -1
// gives 3, and a later -2 reports the remaining 1 to the waiting entries.
void WriterHistoryMemoryPlugin_decreaseNonReclaimableCount(WriterHistoryMemory *wh, WriterHistoryMemoryEntry *entry,
                                                           int32_t count) {
  const bool removal = count == -2;
  const bool anyCounter =
      entry->protocolUnackedSessionCount != 0 || entry->appAckUnackedCount != 0 || entry->durAckUnackedCount != 0;
  if (count == -1) {
    count =
        anyCounter ? (entry->protocolUnackedSessionCount > 0 ? 0 : countAcked(entry, true)) : entry->numberOfSamples;
  } else if (removal) {
    // What the entry held back of later not-alive entries.
    count = entry->protocolUnackedSessionCount > 0 ? entry->numberOfSamples : countAcked(entry, false);
  }
  if (removal) {
    // Leaving: everything it still holds in the counts goes with it, a held-back not-alive entry
    // included.
    takeCounted(wh, entry, entry->nonReclaimableCounted);
  } else if (!WriterHistoryMemory_isNotAlive(entry->kind) ||
             (count > 0 && WriterHistoryMemory_canNotAliveEntryBeReclaim(wh, entry))) {
    // A not-alive entry gets here only when no older entry blocks it. If one does, the test has
    // queued it, and its samples stay counted until the queue releases them.
    takeCounted(wh, entry, count);
  }
  WriterHistoryMemoryInstanceEntry *instance = entry->instance;
  if (count > 0 && instance != nullptr && REDAInlineList_getFirst(&instance->notAliveEntryList) != nullptr) {
    WriterHistoryMemory_reclaimNotAliveEntriesIfPossible(wh, entry, count);
  }
}

// Marks one session sample acknowledged; a repeated call does nothing. Outside keep duration mode
// the sample is released at once. In that mode it stays held, with its entries' counters
// untouched, unless isReclaimable was set beforehand.
void WriterHistoryMemoryPlugin_markSessionSampleAcked(WriterHistoryMemory *wh, ZOVA_WriterHistory_Sample *sample) {
  if (sample->isAcked) {
    return;
  }
  WriterHistorySession *session = &wh->_sessionManager->_sessions[sample->sessionId];
  sample->isAcked = 1;
  // Samples may be acknowledged out of order, so this value does not go back: acknowledging 5
  // after 9 leaves it at 9.
  if (REDASequenceNumber_compare(sample->sn, session->lastAckedSn) > 0) {
    session->lastAckedSn = sample->sn;
  }
  if (!session->keepDurationMode) {
    sample->isReclaimable = 1;
  }
  if (sample->isReclaimable) {
    WriterHistoryMemoryPlugin_releaseAckedSample(wh, sample);
  }
}

// Drops one session's hold on the entries behind a sample. It has no guard against a repeated
// call, so it must run once per sample; its callers see to that with isAcked and isReclaimable. An
// entry sent to 3 sessions goes 3, 2, 1, 0 and leaves the non-reclaimable counts at the third
// release.
void WriterHistoryMemoryPlugin_releaseAckedSample(WriterHistoryMemory *wh, ZOVA_WriterHistory_Sample *sample) {
  WriterHistorySession *session = &wh->_sessionManager->_sessions[sample->sessionId];
  if (sample->kind != ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE && !sample->isRemoved) {
    --session->nonReclaimableCount;
  }
  for (int32_t i = 0; i < sample->numberOfVirtualSamples; ++i) {
    WriterHistoryMemoryEntry *e = sample->entries[i];
    if (e == nullptr || e->protocolUnackedSessionCount <= 0) {
      continue;
    }
    if (--e->protocolUnackedSessionCount == 0 && e->kind != ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE && !e->isRemoved) {
      WriterHistoryMemoryPlugin_decreaseNonReclaimableCount(wh, e, -1);
    }
  }
}

// Deals with an acknowledged entry, or with one virtual sample if entry is null. With
// durabilityKind 0 the samples are removed; otherwise they stay stored and samplesReusable_out
// reports that their room can be had. Expired data goes in both cases. Results are 0, 1 for bad
// arguments and 2 for a failed removal.
int32_t WriterHistoryMemoryPlugin_ackSample(ZOVA_WriterHistory_Plugin *self, int32_t *samplesReusable_out,
                                            WriterHistoryMemory *wh, WriterHistoryMemoryEntry *entry,
                                            WriterHistoryMemoryVirtualSample *sample, const QEXNtpTime *now) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_ackSample";
  WHM_PRECONDITION(
      METHOD_NAME,
      self == ((void *)0) || wh == ((void *)0) || (entry == ((void *)0) && sample == ((void *)0)) || now == ((void *)0),
      return 1);
  if (samplesReusable_out != nullptr) {
    *samplesReusable_out = 0;
  }
  WriterHistoryMemoryEntry *e = entry != nullptr ? entry : sample->entry;
  if (e->isRemoved) {
    return 0;
  }
  bool allExpired = false;
  if (e->kind == ZOVA_WRITERHISTORY_DATA_SAMPLE) {
    const int32_t expired = WriterHistoryMemoryPlugin_getLifespanExpiredSampleCount(self, wh, e, now);
    // Of 5 samples, 5 expired means the entry goes as a whole whatever the durability; 2 expired
    // are cut out here and the other 3 take the normal path below.
    if (expired == e->numberOfSamples) {
      allExpired = true;
    } else if (expired >= 1) {
      if (WriterHistoryMemoryPlugin_removeSampleFromEntry(self, wh, e, expired, nullptr) != 0) {
        WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "remove virtual sample from group entry");
        return 2;
      }
      if (samplesReusable_out != nullptr) *samplesReusable_out = 1;
    }
  }
  if (wh->_property.durabilityKind == 0 || allExpired) {
    int32_t returned = 0;
    if (sample == nullptr || allExpired) {
      if (wh->_removeEntryFcn(self, &returned, wh, e, wh->_property.batchEnabled ? 0 : 1, 1) != 0) {
        WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "remove virtual sample");
        return 2;
      }
    } else if (WriterHistoryMemoryPlugin_removeSampleFromEntry(self, wh, e, 1, sample) != 0) {
      WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "remove virtual sample");
      return 2;
    }
    if (samplesReusable_out != nullptr) *samplesReusable_out = 1;
    return 0;
  }
  if (WriterHistoryMemoryEntry_isLoaned(e)) {
    return 0;
  }
  if (e->kind == ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE) {
    // In a durable history a marker is removed only at the head of the entry list, that is, when
    // no stored entry comes before it.
    if (WriterHistoryMemoryEntry_fromNode(REDAInlineList_getFirst(&wh->_entryList)) == e) {
      int32_t returned = 0;
      if (wh->_removeEntryFcn(self, &returned, wh, e, 0, 1) != 0) {
        WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "remove virtual sample");
        return 2;
      }
    }
    return 0;
  }
  if (samplesReusable_out != nullptr) *samplesReusable_out = 1;
  return 0;
}

// Acknowledges one session's samples numbered below *firstNonReclaimableSn_in and releases what
// that makes reclaimable. A durable reader's acknowledgement is recorded first, then the session
// is walked, then the non-protocol acknowledgement state is brought up to date, and last,
// unregistered or disposed instances may be purged. A bound of 0 does nothing. A nonzero skip
// leaves out the walk but not the other steps.
int32_t WriterHistoryMemoryPlugin_changeFirstReclaimableSn(
    ZOVA_WriterHistory_Plugin *self, int32_t *samplesReusable_out, REDASequenceNumber *firstNonReclaimableVirtualSn_out,
    ZOVA_WriterHistory_Handle *history_in, int32_t sessionId_in, const MIGRtpsGuid *remoteReaderGuid, int32_t skip,
    const REDASequenceNumber *firstNonReclaimableSn_in, const QEXNtpTime *now_in) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_changeFirstReclaimableSn";
  WHM_PRECONDITION(METHOD_NAME,
                   self == ((void *)0) || samplesReusable_out == ((void *)0) || history_in == ((void *)0) ||
                       firstNonReclaimableSn_in == ((void *)0) || self->classId != (1),
                   return 1);
  WriterHistoryMemory *wh = WriterHistoryMemory_fromHandle(history_in);
  WHM_PRECONDITION(METHOD_NAME, sessionId_in < 0 || sessionId_in >= ((int32_t)wh->_sessionManager->numberOfSessions),
                   return 1);
  *samplesReusable_out = 0;
  const QEXNtpTime now = WriterHistoryMemory_now(wh, now_in);
  const REDASequenceNumber n = *firstNonReclaimableSn_in;
  if (n.high == 0 && n.low == 0) {
    return 0;
  }
  WriterHistorySession *session = &wh->_sessionManager->_sessions[sessionId_in];
  bool reapplyDurable = false;
  if (remoteReaderGuid != nullptr && wh->_durableSubscriptionManager != nullptr &&
      sessionId_in != wh->_historicalSessionId) {
    reapplyDurable = true;
    WriterHistoryRemoteReader *reader =
        WriterHistoryRemoteReaderManager_findRemoteReader(wh->_remoteReaderManager, remoteReaderGuid, 0);
    // The bound is a session number, while this reader's acknowledgement is applied in virtual
    // numbers, so it is translated. If the sessions yield 40 and 37, the lower 37 is used; if none
    // yields a sample, the next virtual number stands for everything written so far.
    if (reader != nullptr && reader->hasDurableSubscription && !reader->isAppAck) {
      // The smallest virtual number among the sessions' samples numbered n, else the next one.
      REDASequenceNumber v{0x7FFFFFFF, 0xFFFFFFFFu};
      for (int32_t i = 0; i < wh->_property.numberOfSessions; ++i) {
        ZOVA_WriterHistory_Sample *s = nullptr;
        WriterHistorySessionManager_findSampleBySn(wh->_sessionManager, &s, &n, wh->_sessionIds[i], nullptr);
        for (int32_t k = 0; s != nullptr && k < s->numberOfVirtualSamples; ++k) {
          if (s->entries[k] != nullptr) {
            if (REDASequenceNumber_compare(s->entries[k]->virtualSn, v) < 0) v = s->entries[k]->virtualSn;
            break;
          }
        }
      }
      if (v.high == 0x7FFFFFFF && v.low == 0xFFFFFFFFu) {
        v = wh->_nextVirtualSn;
      }
      if (WriterHistoryMemoryPlugin_applyDurableReaderProtocolAck(wh, reader, &v, METHOD_NAME) != 0) {
        return 2;
      }
    }
  }
  if (!skip) {
    // In order, the walk starts after the last acknowledged sample. After a sample was acknowledged
    // alone, samples below lastAckedSn may still wait: it starts at the low-water mark instead.
    REDASequenceNumber from = session->lastAckedSn;
    REDASequenceNumber_plusplus(&from);
    // Say firstUnackedSn is 4 and 9 was acknowledged alone. Starting at lastAckedSn + 1 = 10 would
    // pass over 4 to 8, so the walk starts at 4; markSessionSampleAcked ignores samples it has
    // already marked.
    if (session->ackedOutOfOrder) {
      from = session->firstUnackedSn;
    }
    // Every sample below the walk's start is acknowledged: the mark may then move up to the end
    // of what the walk passes.
    const bool raisesMark = REDASequenceNumber_compare(from, session->firstUnackedSn) <= 0;
    REDASequenceNumber passedEnd = from;
    REDASkiplistNode *node = nullptr;
    REDASkiplist_findNode(&session->sampleList, &node, nullptr, &from);
    while (node != nullptr) {
      ZOVA_WriterHistory_Sample *s = static_cast<ZOVA_WriterHistory_Sample *>(node->userData);
      REDASkiplistNode *next = node;
      // The successor is fetched first, since releasing the sample may take the current node out
      // of the list.
      if (!REDASkiplist_gotoNextNode(&session->sampleList, &next)) {
        next = nullptr;
      }
      // The bound is exclusive. If no sample reaches it, the virtual number output is left as it
      // was.
      if (REDASequenceNumber_compare(s->sn, n) >= 0) {
        if (firstNonReclaimableVirtualSn_out != nullptr) {
          *firstNonReclaimableVirtualSn_out = s->virtualSn;
        }
        break;
      }
      WriterHistoryMemoryPlugin_markSessionSampleAcked(wh, s);
      // Read before ackEntriesOf, which may give the sample back.
      passedEnd = REDASequenceNumber_plusOne(s->sn);
      if (s->isReclaimable) {
        // A sample later in the list may go with an entry of this one: the walk goes on from the
        // sample after this one's sn, found anew.
        const REDASequenceNumber nextSn = next != nullptr ? static_cast<ZOVA_WriterHistory_Sample *>(next->userData)->sn
                                                          : REDASequenceNumber{0x7FFFFFFF, 0xFFFFFFFFu};
        if (ackEntriesOf(self, samplesReusable_out, wh, s, &now, true, METHOD_NAME) != 0) {
          return 2;
        }
        if (next == nullptr) {
          break;
        }
        REDASkiplist_findNode(&session->sampleList, &next, nullptr, &nextSn);
      }
      node = next;
    }
    if (raisesMark && REDASequenceNumber_compare(passedEnd, session->firstUnackedSn) > 0) {
      session->firstUnackedSn = passedEnd;
    }
    // With 9 acknowledged alone, a mark of 7 keeps the flag, as 7 and 8 may still wait; a mark of
    // 10 clears it.
    if (REDASequenceNumber_compare(session->lastAckedSn, session->firstUnackedSn) < 0) {
      session->ackedOutOfOrder = 0;  // nothing up to lastAckedSn waits any more
    }
  }
  if (reapplyDurable) {
    int32_t reusable = 0;
    if (WriterHistoryMemoryPlugin_changeNonProtocolAckState(self, wh, 0, 0, &reusable, &now) != 0) {
      WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "change dur ack state");
      return 2;
    }
    if (reusable) *samplesReusable_out = 1;
  }
  int32_t space = 0;
  // A delay of 0x7FFFFFFF seconds turns the purge off. The two named results below are normal
  // outcomes and do not fail the call.
  if (wh->_purgeInstanceOnUnregisterDelay.sec != 0x7FFFFFFF &&
      REDAInlineList_getFirst(&wh->_unregisteredInstanceList) != nullptr) {
    const int32_t r =
        WriterHistoryMemoryPlugin_dropFullyAckedUnregisteredInstance(self, &space, wh, nullptr, &now, 1, 1);
    if (r != 0 && r != WRITERHISTORY_MEMORY_UNREGISTERED_NOT_ACKED && r != WRITERHISTORY_MEMORY_NO_UNREGISTERED) {
      WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "auto purge instance");
      return 2;
    }
  }
  if (wh->_purgeInstanceOnDisposeDelay.sec != 0x7FFFFFFF &&
      REDAInlineList_getFirst(&wh->_disposedInstanceList) != nullptr) {
    const int32_t r = WriterHistoryMemoryPlugin_dropFullyAckedDisposedInstances(self, &space, wh, &now, 1);
    if (r != 0 && r != WRITERHISTORY_MEMORY_UNREGISTERED_NOT_ACKED && r != WRITERHISTORY_MEMORY_NO_UNREGISTERED) {
      WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "auto purge instance");
      return 2;
    }
  }
  return 0;
}

// Releases one session sample, given directly or looked up by number, without regard to the
// samples before it or to keep duration mode. Result 7 means no sample was found. Entries that are
// not fully acknowledged stay whole, unlike in changeFirstReclaimableSn.
int32_t WriterHistoryMemoryPlugin_makeReclaimable(ZOVA_WriterHistory_Plugin *self, int32_t *samplesReusable_out,
                                                  ZOVA_WriterHistory_Handle *history_in,
                                                  ZOVA_WriterHistory_Sample *sample_in, int32_t sessionId_in,
                                                  const REDASequenceNumber *sn_in, const QEXNtpTime *now_in) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_makeReclaimable";
  WHM_PRECONDITION(METHOD_NAME,
                   self == ((void *)0) || history_in == ((void *)0) ||
                       (sample_in == ((void *)0) && sn_in == ((void *)0)) || self->classId != (1),
                   return 1);
  WriterHistoryMemory *wh = WriterHistoryMemory_fromHandle(history_in);
  WHM_PRECONDITION(METHOD_NAME, sessionId_in < 0 || sessionId_in >= ((int32_t)wh->_sessionManager->numberOfSessions),
                   return 1);
  if (samplesReusable_out != nullptr) {
    *samplesReusable_out = 0;
  }
  const QEXNtpTime now = WriterHistoryMemory_now(wh, now_in);
  ZOVA_WriterHistory_Sample *s = sample_in;
  if (s == nullptr) {
    int exact = 0;
    WriterHistorySessionManager_findSampleBySn(wh->_sessionManager, &s, sn_in, sessionId_in, &exact);
    if (s == nullptr) {
      WHM_WARN(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "find session sample");
      return 7;
    }
  }
  if (!s->isReclaimable && s->isAcked) {
    // Acknowledged, held only by its keep duration: it becomes reclaimable now.
    s->isReclaimable = 1;
    // Called directly, because markSessionSampleAcked returns at once for a sample that is already
    // acknowledged.
    WriterHistoryMemoryPlugin_releaseAckedSample(wh, s);
  } else {
    // Set before marking: markSessionSampleAcked releases the sample only if this flag is up, and
    // does not raise it in keep duration mode.
    s->isReclaimable = 1;
    if (!s->isAcked) {
      // Samples below this one may still wait, so the next walk in changeFirstReclaimableSn must
      // begin at firstUnackedSn.
      wh->_sessionManager->_sessions[s->sessionId].ackedOutOfOrder = 1;
    }
    WriterHistoryMemoryPlugin_markSessionSampleAcked(wh, s);
  }
  int32_t reusable = 0;
  if (ackEntriesOf(self, &reusable, wh, s, &now, false, METHOD_NAME) != 0) {
    return 2;
  }
  if (samplesReusable_out != nullptr) {
    *samplesReusable_out = reusable;
  }
  return 0;
}

namespace {

// The preconditions of the two count operations.
bool countArgumentsValid(ZOVA_WriterHistory_Plugin *self, int32_t *count_out, ZOVA_WriterHistory_Handle *history_in,
                         int32_t sessionCount_in, const int32_t *sessionId_in, const char *METHOD_NAME) {
  WHM_PRECONDITION(METHOD_NAME,
                   self == ((void *)0) || count_out == ((void *)0) || history_in == ((void *)0) || self->classId != (1),
                   return false);
  // A null id array is accepted when the count is not positive, since the loops of both callers
  // then read nothing.
  WHM_PRECONDITION(METHOD_NAME, sessionCount_in > 0 && sessionId_in == ((void *)0), return false);
  WHM_PRECONDITION_NO_TEXT(METHOD_NAME,
                           !WriterHistoryMemory_areSessionIdsValid(WriterHistoryMemory_fromHandle(history_in),
                                                                   sessionCount_in, sessionId_in),
                           return false);
  return true;
}

}  // namespace

// Id -1 asks for the history-wide count. The units differ: a session's count falls by one per
// session sample, the history's by virtual samples, so the session counts need not add up to it.
int32_t WriterHistoryMemoryPlugin_getNonReclaimableSamplesCount(ZOVA_WriterHistory_Plugin *self, int32_t *count_out,
                                                                ZOVA_WriterHistory_Handle *history_in,
                                                                int32_t sessionCount_in, const int32_t *sessionId_in) {
  if (!countArgumentsValid(self, count_out, history_in, sessionCount_in, sessionId_in,
                           "WriterHistoryMemoryPlugin_getNonReclaimableSamplesCount")) {
    return 1;
  }
  WriterHistoryMemory *wh = WriterHistoryMemory_fromHandle(history_in);
  for (int32_t i = 0; i < sessionCount_in; ++i) {
    count_out[i] = sessionId_in[i] == -1 ? wh->_nonReclaimableSampleCount
                                         : wh->_sessionManager->_sessions[sessionId_in[i]].nonReclaimableCount;
  }
  return 0;
}

// Offers no history-wide figure: id -1 ends the call with 11 after earlier slots have been
// written. For ids {0, -1, 2} only count_out[0] is set.
int32_t WriterHistoryMemoryPlugin_getAppAckNonReclaimableSamplesCount(ZOVA_WriterHistory_Plugin *self,
                                                                      int32_t *count_out,
                                                                      ZOVA_WriterHistory_Handle *history_in,
                                                                      int32_t sessionCount_in,
                                                                      const int32_t *sessionId_in) {
  if (!countArgumentsValid(self, count_out, history_in, sessionCount_in, sessionId_in,
                           "WriterHistoryMemoryPlugin_getAppAckNonReclaimableSamplesCount")) {
    return 1;
  }
  WriterHistoryMemory *wh = WriterHistoryMemory_fromHandle(history_in);
  for (int32_t i = 0; i < sessionCount_in; ++i) {
    if (sessionId_in[i] == -1) {
      return 11;
    }
    count_out[i] = wh->_sessionManager->_sessions[sessionId_in[i]].appAckUnackCount;
  }
  return 0;
}
