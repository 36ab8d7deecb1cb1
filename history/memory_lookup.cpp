// Lookup, iteration and loans of the in-memory history, with lifespan and keep duration.
#include "history/memory_plugin.h"

// Head cleanup: a stored, fully acknowledged end-of-set marker at the front goes.
int32_t WriterHistoryMemoryPlugin_removeLeadingMarker(ZOVA_WriterHistory_Plugin *self, WriterHistoryMemory *wh,
                                                      const char *method) {
  // Only the front entry is looked at, and at most one marker goes per call. With two markers in a
  // row, the second stays until a later call finds it at the front. An empty list counts as
  // success.
  REDAInlineListNode *first = REDAInlineList_getFirst(&wh->_entryList);
  if (first == nullptr) {
    return 0;
  }
  WriterHistoryMemoryEntry *e = WriterHistoryMemoryEntry_fromNode(first);
  // Each condition must hold at once: a marker that is lent out, already removed or still awaited
  // by one of the three acknowledgement counts stays where it is. The result is still 0, so the
  // caller carries on with the marker in place. Only a failed removal gives 2.
  if (e->kind == ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE && !e->isRemoved && !WriterHistoryMemoryEntry_isLoaned(e) &&
      e->protocolUnackedSessionCount == 0 && e->appAckUnackedCount == 0 && e->durAckUnackedCount == 0) {
    int32_t returned = 0;
    if (wh->_removeEntryFcn(self, &returned, wh, e, wh->_property.batchEnabled ? 0 : 1, 1) != 0) {
      WHM_ERROR(method, &QEX_LOG_ANY_FAILURE_s, "remove virtual sample");
      return 2;
    }
  }
  return 0;
}

// Fills two arrays that run parallel to the sample array: slot i gets the numbers for the session
// that sample[i] belongs to. Either array may be null, but not both. Two samples of the same
// session simply lead to two lookups. If a lookup fails the result is 1, the same code as for bad
// arguments, and the slots before it are already written.
int32_t WriterHistoryMemoryPlugin_getFirstAvailableSnFromSamples(ZOVA_WriterHistory_Plugin *self,
                                                                 REDASequenceNumber *firstAvailableSn,
                                                                 REDASequenceNumber *firstAvailableVirtualSn,
                                                                 WriterHistoryMemory *wh, int32_t sampleCount,
                                                                 ZOVA_WriterHistory_Sample **sample) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_getFirstAvailableSnFromSamples";
  WHM_PRECONDITION(METHOD_NAME,
                   self == ((void *)0) || (firstAvailableSn == ((void *)0) && firstAvailableVirtualSn == ((void *)0)) ||
                       wh == ((void *)0) || sampleCount == 0 || sample == ((void *)0),
                   return 1);
  for (int32_t i = 0; i < sampleCount; ++i) {
    if (!WriterHistorySessionManager_getFirstAvailableSn(
            wh->_sessionManager, firstAvailableSn != nullptr ? &firstAvailableSn[i] : nullptr,
            firstAvailableVirtualSn != nullptr ? &firstAvailableVirtualSn[i] : nullptr, sample[i]->sessionId)) {
      return 1;
    }
  }
  return 0;
}

// Cleans the history first and looks up the requested sample afterwards, so that what has expired
// is gone before the session manager searches. Returns 0 with a lent sample, 7 when there is none
// to hand out, 1 for refused arguments and 2 for an internal failure. On 0 the caller holds one
// loan and must hand it back through returnSampleLoan.
int32_t WriterHistoryMemoryPlugin_findSample(
    ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Sample **sample_out, REDASequenceNumber *firstRelevantSn_out,
    REDASequenceNumber *nextRelevantSn_out, REDASequenceNumber *firstRelevantVirtualSn_out,
    REDASequenceNumber *nextRelevantVirtualSn_out, ZOVA_WriterHistory_Handle *history_in, int32_t sessionId_in,
    const REDASequenceNumber *requestSn_in, const MIGRtpsGuid *remoteReaderGuid, const QEXNtpTime *now_in) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_findSample";
  WHM_PRECONDITION(METHOD_NAME,
                   self == ((void *)0) || sample_out == ((void *)0) || firstRelevantSn_out == ((void *)0) ||
                       nextRelevantSn_out == ((void *)0) || firstRelevantVirtualSn_out == ((void *)0) ||
                       nextRelevantVirtualSn_out == ((void *)0) || history_in == ((void *)0) ||
                       requestSn_in == ((void *)0) || self->classId != (1),
                   return 1);
  *sample_out = nullptr;
  WriterHistoryMemory *wh = WriterHistoryMemory_fromHandle(history_in);
  // Ids run from 0 to numberOfSessions - 1. The id -1, which getFirstAvailableSn and its relatives
  // accept for the virtual number space, is refused here.
  WHM_PRECONDITION(METHOD_NAME, sessionId_in < 0 || sessionId_in >= ((int32_t)wh->_sessionManager->numberOfSessions),
                   return 1);
  // One time is taken for the whole call, so the instance purge, the lifespan pruning and the
  // reader adjustment judge age against the same moment.
  const QEXNtpTime now = WriterHistoryMemory_now(wh, now_in);
  const QEXNtpTime &delay = wh->_purgeInstanceOnUnregisterDelay;
  // The purge of unregistered instances runs only for a finite, nonzero delay; seconds of
  // 0x7FFFFFFF mean infinite. The list is tested as well, so a history with no unregistered
  // instance skips the work on each lookup.
  if (delay.sec != 0x7FFFFFFF && !(delay.sec == 0 && delay.frac == 0) &&
      REDAInlineList_getFirst(&wh->_unregisteredInstanceList) != nullptr) {
    int32_t space = 0;
    const int32_t r =
        WriterHistoryMemoryPlugin_dropFullyAckedUnregisteredInstance(self, &space, wh, nullptr, &now, 1, 1);
    // Having no unregistered instance, or one that is not yet acknowledged, is a normal outcome
    // here. Other results are logged but don't stop the lookup, unlike a failure of the lifespan
    // pruning below, which ends the call with 2.
    if (r != 0 && r != WRITERHISTORY_MEMORY_UNREGISTERED_NOT_ACKED && r != WRITERHISTORY_MEMORY_NO_UNREGISTERED) {
      WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "auto purge instance");
    }
  }
  int32_t reusable = 0;
  if (WriterHistoryMemoryPlugin_pruneLifespanExpiredSamples(self, &reusable, wh, &now, 0) != 0) {
    WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "prune expired samples");
    return 2;
  }
  // Runs after the pruning because removing expired data can bring an end-of-set marker to the
  // front of the entry list, where this step can take it.
  if (WriterHistoryMemoryPlugin_removeLeadingMarker(self, wh, METHOD_NAME) != 0) {
    return 2;
  }
  ZOVA_WriterHistory_Sample *s = nullptr;
  const int32_t r = WriterHistorySessionManager_findSample(wh->_sessionManager, &s, firstRelevantSn_out,
                                                           nextRelevantSn_out, firstRelevantVirtualSn_out,
                                                           nextRelevantVirtualSn_out, sessionId_in, requestSn_in);
  // 7 means no sample for this request and is not an error. The relevance numbers are still passed
  // on to the reader adjustment below in that case.
  if (r != 0 && r != 7) {
    WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "find session sample");
    return 2;
  }
  if (s != nullptr) {
    // The loan is counted before the sample is handed out. returnSampleLoan refuses a sample whose
    // count is not above 0, so this increment and its decrement must stay paired.
    ++s->loanCount;
    *sample_out = s;
  }
  if (remoteReaderGuid != nullptr && wh->_remoteReaderManager != nullptr) {
    WriterHistoryMemoryPlugin_adjustRelevanceForReader(self, wh, sample_out, nextRelevantSn_out,
                                                       firstRelevantVirtualSn_out, nextRelevantVirtualSn_out,
                                                       sessionId_in, remoteReaderGuid, &now);
  }
  // The result is read from sample_out and not from the lookup code, because the reader adjustment
  // receives the pointer and can change what is handed out.
  return *sample_out != nullptr ? 0 : 7;
}

// Starts a walk over one session's samples, to be continued with nextSample and closed with
// endSampleIteration. The position is held by the session manager, not here, which is why the
// later calls need only the session id.
int32_t WriterHistoryMemoryPlugin_beginSampleIteration(ZOVA_WriterHistory_Plugin *self,
                                                       ZOVA_WriterHistory_Handle *history_in, int32_t sessionId_in,
                                                       const REDASequenceNumber *firstSn,
                                                       int32_t endPreviousIteration_in) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_beginSampleIteration";
  WHM_PRECONDITION(METHOD_NAME, self == ((void *)0) || history_in == ((void *)0) || self->classId != (1), return 1);
  WriterHistoryMemory *wh = WriterHistoryMemory_fromHandle(history_in);
  WHM_PRECONDITION(METHOD_NAME, sessionId_in < 0 || sessionId_in >= ((int32_t)wh->_sessionManager->numberOfSessions),
                   return 1);
  const int32_t r = WriterHistorySessionManager_beginSampleIteration(wh->_sessionManager, sessionId_in, firstSn,
                                                                     endPreviousIteration_in);
  // A refusal by the session manager (1) goes back without a log entry. 7 also reaches the caller
  // unchanged through the last return, since only other nonzero codes are turned into 2.
  if (r == 1) {
    return 1;
  }
  if (r != 0 && r != 7) {
    WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "begin session sample iteration");
    return 2;
  }
  return r;
}

// Advances the walk opened by beginSampleIteration. This function does not raise loanCount itself,
// in contrast to findSample. A nonzero code from the session manager becomes 2, so the caller
// can't tell its causes apart.
int32_t WriterHistoryMemoryPlugin_nextSample(ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Sample **sample_out,
                                             ZOVA_WriterHistory_Handle *history_in, int32_t sessionId_in) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_nextSample";
  WHM_PRECONDITION(
      METHOD_NAME,
      self == ((void *)0) || history_in == ((void *)0) || sample_out == ((void *)0) || self->classId != (1), return 1);
  WriterHistoryMemory *wh = WriterHistoryMemory_fromHandle(history_in);
  WHM_PRECONDITION(METHOD_NAME, sessionId_in < 0 || sessionId_in >= ((int32_t)wh->_sessionManager->numberOfSessions),
                   return 1);
  if (WriterHistorySessionManager_nextSample(wh->_sessionManager, sample_out, sessionId_in) != 0) {
    WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "next session sample");
    return 2;
  }
  return 0;
}

// Closes the walk for this session only; the session id is range checked in the same way as in the
// begin and next calls, as it selects the session whose walk ends.
int32_t WriterHistoryMemoryPlugin_endSampleIteration(ZOVA_WriterHistory_Plugin *self,
                                                     ZOVA_WriterHistory_Handle *history_in, int32_t sessionId_in) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_endSampleIteration";
  WHM_PRECONDITION(METHOD_NAME, self == ((void *)0) || history_in == ((void *)0) || self->classId != (1), return 1);
  WriterHistoryMemory *wh = WriterHistoryMemory_fromHandle(history_in);
  WHM_PRECONDITION(METHOD_NAME, sessionId_in < 0 || sessionId_in >= ((int32_t)wh->_sessionManager->numberOfSessions),
                   return 1);
  if (WriterHistorySessionManager_endSampleIteration(wh->_sessionManager, sessionId_in) != 0) {
    WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "end session sample iteration");
    return 2;
  }
  return 0;
}

// Gives back one loan, then uses the moment to clean up: the sample may become acknowledged, its
// expired or fully acknowledged entries are removed, and a sample left with no entries and no
// loans goes back to the session manager. sampleReusable_out is cleared before the remaining
// arguments are checked, so it reads 0 even when self or history_in is refused.
int32_t WriterHistoryMemoryPlugin_returnSampleLoan(ZOVA_WriterHistory_Plugin *self, int32_t *sampleReusable_out,
                                                   ZOVA_WriterHistory_Handle *history_in,
                                                   ZOVA_WriterHistory_Sample *sample_in, const QEXNtpTime *now_in) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_returnSampleLoan";
  WHM_PRECONDITION(METHOD_NAME, sampleReusable_out == ((void *)0) || sample_in == ((void *)0), return 1);
  *sampleReusable_out = 0;
  WHM_PRECONDITION(METHOD_NAME, self == ((void *)0) || history_in == ((void *)0) || self->classId != (1), return 1);
  WriterHistoryMemory *wh = WriterHistoryMemory_fromHandle(history_in);
  ZOVA_WriterHistory_Sample *sample = sample_in;
  // A sample with no open loan is refused before the decrement, so loanCount can't drop below 0
  // through a surplus return.
  WHM_PRECONDITION(METHOD_NAME, sample->loanCount <= 0, return 1);
  --sample->loanCount;
  // Two cases lead here: the history is set to acknowledge on loan return, or the sample was
  // already both reclaimable and acknowledged. In the second case the inner block is skipped and
  // nothing changes.
  if (wh->_property.ackOnLoanReturn || (sample->isReclaimable && sample->isAcked)) {
    if (!sample->isAcked) {
      // The sample is made reclaimable and the session flagged for out-of-order acknowledgement
      // before markSessionSampleAcked runs, so that call already finds both set. Loans can come
      // back in another order than the samples were written: sample 8 may be returned while 7 is
      // still lent.
      sample->isReclaimable = 1;
      wh->_sessionManager->_sessions[sample->sessionId].ackedOutOfOrder = 1;
      WriterHistoryMemoryPlugin_markSessionSampleAcked(wh, sample);
    }
    sample->isReclaimable = 1;
  }
  const QEXNtpTime now = WriterHistoryMemory_now(wh, now_in);
  const bool volatileHistory = wh->_property.durabilityKind == 0;
  // A removal that takes the sample's last entry while the sample is not lent gives the sample
  // back with it: then it must not be touched again.
  bool givenBack = false;
  auto removeWhole = [&](WriterHistoryMemoryEntry *e) -> int32_t {
    // Worked out before the removal, because afterwards the sample may no longer be there to ask.
    // With one entry left and no loans the removal gives the sample back; with one entry left and
    // a loan count of 1 it does not, and a later loan return finishes the job.
    const bool last = sample->remainingEntryCount == 1 && sample->loanCount == 0;
    int32_t returned = 0;
    if (wh->_removeEntryFcn(self, &returned, wh, e, wh->_property.batchEnabled ? 0 : 1, 1) != 0) {
      WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "remove virtual sample");
      return 2;
    }
    givenBack = last;
    return 0;
  };
  // The slot count is copied because the loop condition is evaluated again after a removal that
  // may have given the sample back. For the same reason givenBack is tested before
  // remainingEntryCount: the short circuit keeps the sample from being read once it is gone.
  const int32_t slots = sample->numberOfVirtualSamples;
  for (int32_t i = 0; i < slots && !givenBack && sample->remainingEntryCount > 0; ++i) {
    WriterHistoryMemoryEntry *e = sample->entries[i];
    if (e == nullptr) {
      continue;
    }
    if (e->kind == ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE) {
      // A marker carries no data, so it is neither tested for lifespan nor reported as reusable.
      // It goes once it is fully acknowledged, and only in a volatile history.
      if (WriterHistoryMemoryEntry_isFullyAcked(wh, e) && !e->isRemoved && volatileHistory && removeWhole(e) != 0) {
        return 2;
      }
      continue;
    }
    if (e->kind == ZOVA_WRITERHISTORY_DATA_SAMPLE && !e->isRemoved) {
      const int32_t expired = WriterHistoryMemoryPlugin_getLifespanExpiredSampleCount(self, wh, e, &now);
      // Compares the expired count with what the entry holds. If 5 of 5 have expired, the whole
      // entry goes. If 2 of 5 have expired, the first 2 are taken out below and the entry, now
      // with 3, goes on to the acknowledgement test.
      if (expired == e->numberOfSamples) {
        if (removeWhole(e) != 0) {
          return 2;
        }
        continue;
      }
      if (expired > 0 && WriterHistoryMemoryPlugin_removeSampleFromEntry(self, wh, e, expired, nullptr) != 0) {
        WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "remove virtual sample from group entry");
        return 2;
      }
    }
    const bool fullyAcked = WriterHistoryMemoryEntry_isFullyAcked(wh, e) != 0;
    // Room can be reported without removing anything here: an entry that isn't lent counts as
    // reusable if it is fully acknowledged, or if historyKind is 0 and acknowledgement does not
    // depend on loan return.
    if (!WriterHistoryMemoryEntry_isLoaned(e) &&
        (fullyAcked || (wh->_property.historyKind == 0 && !wh->_property.ackOnLoanReturn))) {
      *sampleReusable_out = 1;
    }
    if (fullyAcked && !e->isRemoved) {
      // Only a volatile history drops the entry at this point. Other durability kinds keep it
      // stored but still report it as reusable. If the removal took the sample too, the loop ends
      // through givenBack, and e must not be used after this line.
      if (volatileHistory && removeWhole(e) != 0) {
        return 2;
      }
      *sampleReusable_out = 1;
    }
  }
  if (givenBack) {
    return 0;
  }
  // A sample whose entries all went while it was lent is given back at its last loan.
  if (sample->remainingEntryCount == 0 && sample->loanCount == 0 &&
      wh->_sessionManager->_sessions[sample->sessionId].batchInProgress != sample) {
    // The sample is taken out of the session's list unless that has already happened, then the
    // listener finalizes it, and only then is it returned to the session manager. The listener
    // must come before the return because it still needs the sample. A sample that is the
    // session's open batch never gets here, since more entries can still be added to it.
    if (!sample->isRemoved) {
      WriterHistorySessionManager_removeSample(wh->_sessionManager, sample);
    }
    if (wh->_listener.finalize_sample != nullptr && wh->_listener.finalize_sample(&wh->_listener, sample) != 0) {
      WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "finalize sample");
      return 2;
    }
    if (!WriterHistorySessionManager_returnSample(wh->_sessionManager, sample)) {
      WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "return session sample");
      return 2;
    }
  }
  return 0;
}

// Answers for several sessions in one call, slot by slot. A failure at slot i leaves the earlier
// slots filled and the later ones untouched.
int32_t WriterHistoryMemoryPlugin_getFirstAvailableSn(ZOVA_WriterHistory_Plugin *self, REDASequenceNumber *sn_out,
                                                      REDASequenceNumber *virtualSn_out,
                                                      ZOVA_WriterHistory_Handle *history_in, int32_t sessionCount_in,
                                                      const int32_t *sessionId_in) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_getFirstAvailableSn";
  WHM_PRECONDITION(METHOD_NAME,
                   self == ((void *)0) || sn_out == ((void *)0) || virtualSn_out == ((void *)0) ||
                       history_in == ((void *)0) || sessionCount_in == 0 || sessionId_in == ((void *)0) ||
                       self->classId != (1),
                   return 1);
  WriterHistoryMemory *wh = WriterHistoryMemory_fromHandle(history_in);
  WHM_PRECONDITION_NO_TEXT(METHOD_NAME, !WriterHistoryMemory_areSessionIdsValid(wh, sessionCount_in, sessionId_in),
                           return 1);
  for (int32_t i = 0; i < sessionCount_in; ++i) {
    // Id -1 asks for the virtual number space of the whole history. With entries 7 to 9 stored and
    // _nextVirtualSn at 10, sn_out gets 7. With an empty list it gets 10, the number the next
    // entry will take, which is one above what getLastAvailableSn reports.
    if (sessionId_in[i] == -1) {
      REDAInlineListNode *first = REDAInlineList_getFirst(&wh->_entryList);
      sn_out[i] = first != nullptr ? WriterHistoryMemoryEntry_fromNode(first)->virtualSn : wh->_nextVirtualSn;
      virtualSn_out[i] = wh->_nextVirtualSn;
    } else if (!WriterHistorySessionManager_getFirstAvailableSn(wh->_sessionManager, &sn_out[i], &virtualSn_out[i],
                                                                sessionId_in[i])) {
      WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "get first available session sn");
      return 2;
    }
  }
  return 0;
}

// Derives the last number from the next one to be given out, without looking at the stored
// samples. The result is therefore the last number used, even if that sample has since been
// removed.
int32_t WriterHistoryMemoryPlugin_getLastAvailableSn(ZOVA_WriterHistory_Plugin *self, REDASequenceNumber *sn_out,
                                                     ZOVA_WriterHistory_Handle *history_in, int32_t sessionCount_in,
                                                     const int32_t *sessionId_in) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_getLastAvailableSn";
  WHM_PRECONDITION(METHOD_NAME,
                   self == ((void *)0) || sn_out == ((void *)0) || history_in == ((void *)0) || sessionCount_in == 0 ||
                       sessionId_in == ((void *)0) || self->classId != (1),
                   return 1);
  WriterHistoryMemory *wh = WriterHistoryMemory_fromHandle(history_in);
  WHM_PRECONDITION_NO_TEXT(METHOD_NAME, !WriterHistoryMemory_areSessionIdsValid(wh, sessionCount_in, sessionId_in),
                           return 1);
  for (int32_t i = 0; i < sessionCount_in; ++i) {
    // The next number is copied to the output first and lowered there, so the session's own
    // counter stays as it is. With a next number of 10 the result is 9; together with a first
    // available number of 10 this tells the caller that the range is empty.
    sn_out[i] = sessionId_in[i] == -1 ? wh->_nextVirtualSn : *wh->_sessionManager->_sessions[sessionId_in[i]].nextSnPtr;
    REDASequenceNumber_minusminus(&sn_out[i]);
  }
  return 0;
}

// Finds, for each id, the oldest number that is still needed. For -1 the entry list is scanned
// here from the front; for real sessions the session manager answers. keepDuration_out is
// optional.
int32_t WriterHistoryMemoryPlugin_getFirstNonReclaimableSn(ZOVA_WriterHistory_Plugin *self, REDASequenceNumber *sn_out,
                                                           QEXNtpTime *keepDuration_out,
                                                           ZOVA_WriterHistory_Handle *history_in,
                                                           int32_t sessionCount_in, const int32_t *sessionId_in) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_getFirstNonReclaimableSn";
  WHM_PRECONDITION(METHOD_NAME,
                   self == ((void *)0) || sn_out == ((void *)0) || history_in == ((void *)0) || sessionCount_in == 0 ||
                       sessionId_in == ((void *)0) || self->classId != (1),
                   return 1);
  WriterHistoryMemory *wh = WriterHistoryMemory_fromHandle(history_in);
  WHM_PRECONDITION_NO_TEXT(METHOD_NAME, !WriterHistoryMemory_areSessionIdsValid(wh, sessionCount_in, sessionId_in),
                           return 1);
  for (int32_t i = 0; i < sessionCount_in; ++i) {
    // Stands in for the time output when the caller passes no array, so both branches can write
    // through the same pointer without testing it.
    QEXNtpTime ignored{};
    QEXNtpTime *time = keepDuration_out != nullptr ? &keepDuration_out[i] : &ignored;
    if (sessionId_in[i] == -1) {
      sn_out[i] = WRITERHISTORY_SN_UNKNOWN;
      bool found = false;
      for (REDAInlineListNode *n = REDAInlineList_getFirst(&wh->_entryList); n != nullptr; n = n->next) {
        WriterHistoryMemoryEntry *e = WriterHistoryMemoryEntry_fromNode(n);
        // Removed and fully acknowledged entries hold nothing back. With entry 4 acknowledged, 5
        // removed and 6 still awaited, the scan passes the first two and reports the first virtual
        // sample of 6.
        if (e->isRemoved || WriterHistoryMemoryEntry_isFullyAcked(wh, e)) {
          continue;
        }
        // The cast from list node to virtual sample works only while the node sits at the very
        // start of the struct; moving it would break this and the other walks over sampleInfoList.
        // An entry with an empty list is passed over and the scan goes on.
        WriterHistoryMemoryVirtualSample *vs =
            reinterpret_cast<WriterHistoryMemoryVirtualSample *>(REDAInlineList_getFirst(&e->sampleInfoList));
        if (vs != nullptr) {
          sn_out[i] = vs->virtualSn;
          *time = vs->timestamp;
          found = true;
          break;
        }
      }
      if (!found) {
        // With nothing left to wait for, the next number to be given out is the answer, meaning
        // that what lies before it is reclaimable. The time slot is not written in this case.
        sn_out[i] = wh->_nextVirtualSn;
      }
    } else if (!WriterHistorySessionManager_getFirstNonReclaimableSn(wh->_sessionManager, &sn_out[i], time,
                                                                     sessionId_in[i])) {
      WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "get first non reclaimable session sn");
      return 2;
    }
  }
  return 0;
}

// Reads the node count of the session's sample list, so samples already taken out of that list but
// still lent are not counted. A refused call leaves sampleCount_out as it was.
int32_t WriterHistoryMemoryPlugin_getSessionSampleCount(ZOVA_WriterHistory_Plugin *self, int32_t *sampleCount_out,
                                                        ZOVA_WriterHistory_Handle *history_in, int32_t sessionId_in) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_getSessionSampleCount";
  WHM_PRECONDITION(METHOD_NAME, self == ((void *)0), return 1);
  WHM_PRECONDITION(METHOD_NAME, history_in == ((void *)0), return 1);
  WHM_PRECONDITION(METHOD_NAME, sampleCount_out == ((void *)0), return 1);
  WHM_PRECONDITION(METHOD_NAME, self->classId != (1), return 1);
  WriterHistoryMemory *wh = WriterHistoryMemory_fromHandle(history_in);
  WHM_PRECONDITION(METHOD_NAME, sessionId_in < 0 || sessionId_in >= ((int32_t)wh->_sessionManager->numberOfSessions),
                   return 1);
  *sampleCount_out = REDASkiplist_getNodeCount(&wh->_sessionManager->_sessions[sessionId_in].sampleList);
  return 0;
}

// Lifespan.

int32_t WriterHistoryMemoryPlugin_getLifespanExpiredSampleCount(ZOVA_WriterHistory_Plugin *self,
                                                                WriterHistoryMemory *wh,
                                                                WriterHistoryMemoryEntry *entry,
                                                                const QEXNtpTime *now) {
  // Counts how many virtual samples at the front of a data entry have outlived the lifespan.
  // Refused arguments and non-data entries also give 0, so a caller can't tell them from an entry
  // with nothing expired.
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_getLifespanExpiredSampleCount";
  WHM_PRECONDITION(METHOD_NAME,
                   self == ((void *)0) || wh == ((void *)0) || entry == ((void *)0) || now == ((void *)0) ||
                       entry->kind != ZOVA_WRITERHISTORY_DATA_SAMPLE,
                   return 0);
  if (wh->_property.lifespan.sec == 0x7FFFFFFF) {
    return 0;
  }
  // The marker is the latest timestamp that counts as expired. With now at 100 and a lifespan of
  // 30 it is 70: virtual samples stamped 60, 70 and 80 give a count of 2, since a timestamp equal
  // to the marker has expired.
  const QEXNtpTime marker = QEXNtpTime_subtract(*now, wh->_property.lifespan);
  if (QEXNtpTime_compare(entry->timestamp, marker) > 0) {
    return 0;
  }
  int32_t n = 0;
  for (REDAInlineListNode *v = REDAInlineList_getFirst(&entry->sampleInfoList); v != nullptr; v = v->next) {
    // Stopping at the first live virtual sample relies on the list being in timestamp order. The
    // callers rely on it too, as they remove the counted samples from the front.
    if (QEXNtpTime_compare(reinterpret_cast<WriterHistoryMemoryVirtualSample *>(v)->timestamp, marker) > 0) {
      break;
    }
    ++n;
  }
  return n;
}

// Walks the entries from the oldest and removes what the lifespan has ended, whole entries first
// and then the expired front part of the one that straddles the limit. With stopAtFirst the walk
// ends as soon as one removal has made room. An infinite lifespan or an empty history returns at
// once with nothing reusable.
int32_t WriterHistoryMemoryPlugin_pruneLifespanExpiredSamples(ZOVA_WriterHistory_Plugin *self,
                                                              int32_t *samplesReusable_out,
                                                              ZOVA_WriterHistory_Handle *history_in,
                                                              const QEXNtpTime *now_in, int32_t stopAtFirst) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_pruneLifespanExpiredSamples";
  WHM_PRECONDITION(METHOD_NAME, samplesReusable_out == ((void *)0), return 1);
  WHM_PRECONDITION(METHOD_NAME, self == ((void *)0) || history_in == ((void *)0) || self->classId != (1), return 1);
  *samplesReusable_out = 0;
  WriterHistoryMemory *wh = WriterHistoryMemory_fromHandle(history_in);
  if (wh->_property.lifespan.sec == 0x7FFFFFFF || REDAInlineList_getFirst(&wh->_entryList) == nullptr) {
    return 0;
  }
  const QEXNtpTime now = WriterHistoryMemory_now(wh, now_in);
  const QEXNtpTime marker = QEXNtpTime_subtract(now, wh->_property.lifespan);
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&wh->_entryList); n != nullptr;) {
    WriterHistoryMemoryEntry *e = WriterHistoryMemoryEntry_fromNode(n);
    // The next node is fetched before the entry is handled, because the removal below can take the
    // entry and its links away.
    n = n->next;
    // The entry list is taken to be in timestamp order, so the first entry newer than the marker
    // ends the whole walk.
    if (QEXNtpTime_compare(e->timestamp, marker) > 0) {
      return 0;
    }
    // Markers are passed over and stay stored; this pruning removes data entries only.
    if (e->kind != ZOVA_WRITERHISTORY_DATA_SAMPLE) {
      continue;
    }
    WriterHistoryMemoryVirtualSample *last =
        reinterpret_cast<WriterHistoryMemoryVirtualSample *>(REDAInlineList_getLast(&e->sampleInfoList));
    // If the newest virtual sample has expired, so have the older ones before it, and the entry
    // goes as a whole. With a marker of 70, an entry stamped 50 and 60 is removed here, while one
    // stamped 65 and 75 falls through to the partial removal.
    if (last == nullptr || QEXNtpTime_compare(last->timestamp, marker) <= 0) {
      int32_t returned = 0;
      if (wh->_removeEntryFcn(self, &returned, wh, e, wh->_property.batchEnabled ? 0 : 1, 1) != 0) {
        WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "remove virtual sample");
        return 2;
      }
      // An entry can be removed without anything being handed back. Such a removal doesn't count
      // as room gained, so with stopAtFirst the walk continues to the next entry.
      if (returned) {
        *samplesReusable_out = 1;
        if (stopAtFirst) {
          return 0;
        }
      }
      continue;
    }
    if (!WriterHistoryMemoryEntry_isLoaned(e)) {
      *samplesReusable_out = 1;
    }
    // With stopAtFirst one virtual sample is enough, so the count is not worked out. Either way
    // the walk ends after this entry: its last virtual sample is still alive, and the entries
    // behind it are newer.
    const int32_t expired =
        stopAtFirst ? 1 : WriterHistoryMemoryPlugin_getLifespanExpiredSampleCount(self, wh, e, &now);
    if (WriterHistoryMemoryPlugin_removeSampleFromEntry(self, wh, e, expired, nullptr) != 0) {
      WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "remove virtual sample from group entry");
      return 2;
    }
    return 0;
  }
  return 0;
}

// Changes the lifespan for samples already stored as well, since expiry is computed from the
// current value on each check and not saved per sample.
int32_t WriterHistoryMemoryPlugin_setLifespan(ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Handle *history_in,
                                              const QEXNtpTime *lifespanDuration_in, const QEXNtpTime *now_in) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_setLifespan";
  WHM_PRECONDITION(
      METHOD_NAME,
      self == ((void *)0) || history_in == ((void *)0) || lifespanDuration_in == ((void *)0) || self->classId != (1),
      return 1);
  WriterHistoryMemory *wh = WriterHistoryMemory_fromHandle(history_in);
  const QEXNtpTime current = wh->_property.lifespan;
  // Before the lifespan grows, what has expired under the old value is removed, or it would come
  // back to life. Going from 10 to 60, a sample aged 20 is expired now but would look alive
  // afterwards. A shorter lifespan needs no such step, because the next pruning applies it. If the
  // pruning fails, the old lifespan stays in force.
  if (current.sec != 0x7FFFFFFF &&
      (lifespanDuration_in->sec == 0x7FFFFFFF || QEXNtpTime_compare(*lifespanDuration_in, current) > 0)) {
    int32_t reusable = 0;
    if (WriterHistoryMemoryPlugin_pruneLifespanExpiredSamples(self, &reusable, wh, now_in, 0) != 0) {
      WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "prune expired samples");
      return 2;
    }
  }
  wh->_property.lifespan = *lifespanDuration_in;
  return 0;
}

// Keep duration.

int32_t WriterHistoryMemoryPlugin_pruneSampleKeepDurationExpiredSamples(
    ZOVA_WriterHistory_Plugin *self, int32_t *samplesReusable_out, REDASequenceNumber *sn_out,
    QEXNtpTime *nextExpirationTime_out, WriterHistoryMemory *wh, int32_t sessionCount_in, const int32_t *sessionId_in,
    const QEXNtpTime *expiration_time_in) {
  // For each session in keep-duration mode, walks its samples in list order, makes those whose
  // keep time ended by expiration_time_in reclaimable, and drops the entries that are fully
  // acknowledged. It stops at the first sample still to be kept and reports its number and end
  // time. sn_out and nextExpirationTime_out may be null.
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_pruneSampleKeepDurationExpiredSamples";
  WHM_PRECONDITION(METHOD_NAME,
                   self == ((void *)0) || samplesReusable_out == ((void *)0) || wh == ((void *)0) ||
                       sessionId_in == ((void *)0) || expiration_time_in == ((void *)0) || self->classId != (1),
                   return 1);
  // Ids below 0 name no session here: they are refused, never used as an index.
  for (int32_t i = 0; i < sessionCount_in; ++i) {
    WHM_PRECONDITION_NO_TEXT(METHOD_NAME,
                             sessionId_in[i] < 0 || sessionId_in[i] >= (int32_t)wh->_sessionManager->numberOfSessions,
                             return 1);
  }
  *samplesReusable_out = 0;
  const QEXNtpTime now = WriterHistoryMemory_now(wh, nullptr);
  for (int32_t i = 0; i < sessionCount_in; ++i) {
    WriterHistorySession *session = &wh->_sessionManager->_sessions[sessionId_in[i]];
    // Slots of sessions without the mode are left unwritten, so the caller must not read them as
    // results.
    if (!session->keepDurationMode) {
      continue;
    }
    if (nextExpirationTime_out != nullptr) nextExpirationTime_out[i] = WRITERHISTORY_TIME_INFINITE;
    // The largest possible number stands for no sample left to keep; it remains if the walk
    // reaches the end of the list. A session without samples keeps the infinite time as well.
    if (sn_out != nullptr) sn_out[i] = REDASequenceNumber{0x7FFFFFFF, 0xFFFFFFFFu};
    REDASkiplistNode *node = nullptr;
    int found = 0;
    if (session->keepDurationCursor != nullptr) {
      // The walk resumes at the sample where an earlier pass stopped, which saves going over
      // samples already handled. If there is no cursor, or the list no longer has that sample, it
      // starts at the first one.
      REDASkiplist_findNode(&session->sampleList, &node, &found, session->keepDurationCursor);
    }
    if (!found) {
      // The top node is the head of the skiplist and holds no sample, so one step forward is
      // needed to reach the first. If that step fails, the list is empty.
      REDASkiplist_gotoTopNode(&session->sampleList, &node);
      if (!REDASkiplist_gotoNextNode(&session->sampleList, &node)) {
        node = nullptr;
      }
    }
    while (node != nullptr) {
      ZOVA_WriterHistory_Sample *s = static_cast<ZOVA_WriterHistory_Sample *>(node->userData);
      // Infinity is a marker value and must not go through the addition, so it is tested first.
      // Otherwise the end is reception time plus keep duration, cut short by the sample's own
      // keepDurationEnd if that is earlier: received at 100 with a duration of 20 gives 120, and
      // an own end of 115 lowers it to 115.
      QEXNtpTime end = (s->receptionTime.sec == 0x7FFFFFFF || session->keepDuration.sec == 0x7FFFFFFF)
                           ? WRITERHISTORY_TIME_INFINITE
                           : WriterHistory_addTime(s->receptionTime, session->keepDuration);
      if (QEXNtpTime_compare(s->keepDurationEnd, end) < 0) {
        end = s->keepDurationEnd;
      }
      if (nextExpirationTime_out != nullptr) nextExpirationTime_out[i] = end;
      // An end equal to the given time has expired; only a later one is kept. The walk stops here
      // without looking at later samples, and the cursor remembers this place for the next pass.
      if (QEXNtpTime_compare(end, *expiration_time_in) > 0) {
        if (sn_out != nullptr) sn_out[i] = s->sn;
        session->keepDurationCursor = s;
        break;
      }
      REDASkiplistNode *next = node;
      const bool hasNext = REDASkiplist_gotoNextNode(&session->sampleList, &next) != 0;
      // The number of the next sample is copied now because handling this one can remove nodes
      // from the list. The step at the end of the loop finds its place again by number instead of
      // trusting the old node pointer.
      const REDASequenceNumber nextSn = hasNext ? static_cast<ZOVA_WriterHistory_Sample *>(next->userData)->sn
                                                : REDASequenceNumber{0x7FFFFFFF, 0xFFFFFFFFu};
      // Done once per sample. If the session needs no acknowledgement, the end of the keep time
      // counts as one, and lastAckedSn only ever moves up. If it does need one, a sample not yet
      // acknowledged becomes reclaimable but keeps its entries until the acknowledgement arrives.
      if (!s->isReclaimable) {
        s->isReclaimable = 1;
        if (session->ackRequired == 0 && !s->isAcked) {
          s->isAcked = 1;
          if (REDASequenceNumber_compare(s->sn, session->lastAckedSn) > 0) {
            session->lastAckedSn = s->sn;
          }
        }
        if (s->isAcked) {
          WriterHistoryMemoryPlugin_releaseAckedSample(wh, s);
        }
      }
      if (s->isAcked) {
        int32_t seen = 0;
        const int32_t remaining = s->remainingEntryCount;
        const int32_t slots = s->numberOfVirtualSamples;
        // Counting the entries seen lets the loop stop early. With 8 slots and entries in slots 0
        // and 3 only, it ends after slot 3. The target is taken before the loop because
        // remainingEntryCount can fall as entries go.
        for (int32_t k = 0; k < slots && seen < remaining; ++k) {
          WriterHistoryMemoryEntry *e = s->entries[k];
          if (e == nullptr) continue;
          ++seen;
          // An entry can still be awaited by others although this session's sample is
          // acknowledged; it is left for the acknowledgement that completes it.
          if (!WriterHistoryMemoryEntry_isFullyAcked(wh, e)) continue;
          const bool last = s->remainingEntryCount == 1 && s->loanCount == 0;
          int32_t r = 0;
          if (WriterHistoryMemoryPlugin_ackSample(self, &r, wh, e, nullptr, &now) != 0) {
            WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "ack virtual sample");
            return 2;
          }
          if (r) *samplesReusable_out = 1;
          if (last && (s->remainingEntryCount == 0 || e->isRemoved)) {
            break;  // the sample went with its last entry
          }
        }
      }
      if (!hasNext) {
        node = nullptr;
      } else {
        REDASkiplist_findNode(&session->sampleList, &node, nullptr, &nextSn);
      }
    }
  }
  return 0;
}

// Public form of the pruning above with tighter rules: sn_out is required and a count of 0 is
// refused, while nextExpirationTime_out may still be null. samplesReusable_out is checked by the
// called function.
int32_t WriterHistoryMemoryPlugin_checkSampleKeepDuration(ZOVA_WriterHistory_Plugin *self, int32_t *samplesReusable_out,
                                                          REDASequenceNumber *sn_out,
                                                          QEXNtpTime *nextExpirationTime_out,
                                                          ZOVA_WriterHistory_Handle *history_in,
                                                          int32_t sessionCount_in, const int32_t *sessionId_in,
                                                          const QEXNtpTime *expiration_time_in) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_checkSampleKeepDuration";
  WHM_PRECONDITION(METHOD_NAME,
                   self == ((void *)0) || sn_out == ((void *)0) || history_in == ((void *)0) || sessionCount_in == 0 ||
                       sessionId_in == ((void *)0) || expiration_time_in == ((void *)0) || self->classId != (1),
                   return 1);
  return WriterHistoryMemoryPlugin_pruneSampleKeepDurationExpiredSamples(
      self, samplesReusable_out, sn_out, nextExpirationTime_out, WriterHistoryMemory_fromHandle(history_in),
      sessionCount_in, sessionId_in, expiration_time_in);
}

// Sets the bounds for later calls to scaleSampleKeepDuration and at once pulls the current
// duration of session 0 into them. With bounds of 10 and 50, a current value of 5 becomes 10, 60
// becomes 50 and 30 stays. The durations of other sessions are not changed here.
int32_t WriterHistoryMemoryPlugin_setSampleKeepDuration(ZOVA_WriterHistory_Plugin *self,
                                                        ZOVA_WriterHistory_Handle *history_in,
                                                        const QEXNtpTime *minKeepDuration_in,
                                                        const QEXNtpTime *maxKeepDuration_in) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_setSampleKeepDuration";
  WHM_PRECONDITION(METHOD_NAME,
                   self == ((void *)0) || history_in == ((void *)0) || minKeepDuration_in == ((void *)0) ||
                       maxKeepDuration_in == ((void *)0) || self->classId != (1),
                   return 1);
  WriterHistoryMemory *wh = WriterHistoryMemory_fromHandle(history_in);
  wh->_property.minKeepDuration = *minKeepDuration_in;
  wh->_property.maxKeepDuration = *maxKeepDuration_in;
  // Taken by reference, so the assignments below change the session itself.
  QEXNtpTime &k = wh->_sessionManager->_sessions[0].keepDuration;
  if (QEXNtpTime_compare(k, *minKeepDuration_in) < 0) {
    k = *minKeepDuration_in;
  } else if (QEXNtpTime_compare(k, *maxKeepDuration_in) > 0) {
    k = *maxKeepDuration_in;
  }
  return 0;
}

// Changes one session's keep duration while running. The new value takes effect for stored samples
// too, because the pruning adds the session's current duration to each reception time.
int32_t WriterHistoryMemoryPlugin_scaleSampleKeepDuration(ZOVA_WriterHistory_Plugin *self,
                                                          ZOVA_WriterHistory_Handle *history_in, int32_t sessionId,
                                                          const QEXNtpTime *keepDuration_in) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_scaleSampleKeepDuration";
  WHM_PRECONDITION(
      METHOD_NAME,
      self == ((void *)0) || history_in == ((void *)0) || keepDuration_in == ((void *)0) || self->classId != (1),
      return 1);
  WriterHistoryMemory *wh = WriterHistoryMemory_fromHandle(history_in);
  // A value outside the bounds is ignored, not clamped, and the result is still 0. With bounds of
  // 10 and 50, asking for 60 leaves the old duration in place, while exactly 10 or 50 is accepted.
  if (QEXNtpTime_compare(*keepDuration_in, wh->_property.minKeepDuration) < 0 ||
      QEXNtpTime_compare(*keepDuration_in, wh->_property.maxKeepDuration) > 0) {
    return 0;
  }
  WriterHistorySessionManager_setDynamicSampleKeepDuration(wh->_sessionManager, sessionId, keepDuration_in);
  return 0;
}

// Switches the mode session by session. If one session fails, those before it in the array have
// already been switched and are not set back.
int32_t WriterHistoryMemoryPlugin_setSampleKeepDurationMode(ZOVA_WriterHistory_Plugin *self,
                                                            ZOVA_WriterHistory_Handle *history_in,
                                                            int32_t sessionCount_in, const int32_t *sessionId_in,
                                                            int32_t ackRequired, int32_t enable) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_setSampleKeepDurationMode";
  WHM_PRECONDITION(METHOD_NAME,
                   self == ((void *)0) || history_in == ((void *)0) || sessionId_in == ((void *)0) ||
                       sessionCount_in == 0 || self->classId != (1),
                   return 1);
  WriterHistoryMemory *wh = WriterHistoryMemory_fromHandle(history_in);
  WHM_PRECONDITION_NO_TEXT(METHOD_NAME, !WriterHistoryMemory_areSessionIdsValid(wh, sessionCount_in, sessionId_in),
                           return 1);
  const QEXNtpTime infinite = WRITERHISTORY_TIME_INFINITE;
  for (int32_t i = 0; i < sessionCount_in; ++i) {
    const int32_t id = sessionId_in[i];
    if (id < 0) {
      continue;  // the virtual space has no keep-duration mode
    }
    // The samples must be released before the mode is switched off, because the pruning skips
    // sessions that are not in the mode. No end time is later than infinity, so this pass treats
    // every sample it visits as expired, even one with an infinite keep time.
    if (!enable && wh->_sessionManager->_sessions[id].keepDurationMode) {
      int32_t reusable = 0;
      // Called for a single session by passing the address of its slot and a count of 1. The next
      // number and time are of no use here, so both outputs are null.
      if (WriterHistoryMemoryPlugin_pruneSampleKeepDurationExpiredSamples(self, &reusable, nullptr, nullptr, wh, 1,
                                                                          &sessionId_in[i], &infinite) != 0) {
        WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "prune all samples");
        return 2;
      }
    }
    WriterHistorySessionManager_setSampleKeepDurationMode(wh->_sessionManager, id, ackRequired, enable);
  }
  return 0;
}
