// Application acknowledgement and durable subscriptions in the in-memory history: the bookkeeping
// objects it creates, the acknowledgement state of each stored virtual sample, and the plug-in
// operations of remote readers, APP_ACKs and durable subscriptions.
#include <cstring>
#include <vector>

#include "history/durable_subscription.h"
#include "history/memory_plugin.h"
#include "history/remote_reader_manager.h"
#include "history/virtual_writer_list.h"
#include "rtps/app_ack.h"

namespace {

// Equality here means a compare result of 0, which lets callers in this file test GUIDs as a plain
// condition.
bool sameGuid(const MIGRtpsGuid &a, const MIGRtpsGuid &b) { return MIGRtpsGuid_compare(&a, &b) == 0; }

// Goes back from a bookkeeping sample of the virtual writer list to the history's own record. The
// link is the userData pointer that WriterHistoryMemoryPlugin_initializeAckState passes as the
// last argument when it registers the sample, so the record has to outlive its registration. Null
// in gives null out.
WriterHistoryMemoryVirtualSample *historySample(WriterHistoryVirtualSample *vs) {
  return vs == nullptr ? nullptr : static_cast<WriterHistoryMemoryVirtualSample *>(vs->userData);
}

// Combines three conditions that advance independently: application acknowledgement and durable
// acknowledgement of this virtual sample, and protocol acknowledgement of the whole entry by its
// sessions. An entry of a not-alive kind must in addition be reclaimable, so such a sample can be
// acknowledged on all three counts and still yield false.
bool fullyAckedSample(WriterHistoryMemory *wh, WriterHistoryMemoryVirtualSample *vs) {
  WriterHistoryMemoryEntry *e = vs->entry;
  return vs->isAppAcked && vs->isDurAcked && e->protocolUnackedSessionCount == 0 &&
         (!WriterHistoryMemory_isNotAlive(e->kind) || WriterHistoryMemory_canNotAliveEntryBeReclaim(wh, e));
}

}  // namespace

// Returns 1 for success and 0 for failure, the reverse of the int32_t operations below, where 0 is
// success. With neither feature enabled it creates nothing and still succeeds, which is why later
// code tests these pointers for null. On failure the objects built so far stay in wh, where
// WriterHistoryMemoryPlugin_deleteAckManagers can release them.
int WriterHistoryMemoryPlugin_createAckManagers(WriterHistoryMemory *wh, const MIGRtpsGuid *dwGuid) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_createHistory";
  const ZOVA_WriterHistory_Property &p = wh->_property;
  if (!p.supportsAppAck && !p.supportsRequiredSubscriptions) {
    return 1;
  }
  // Access scope 2 is lowered to 1 when batching is on and other scopes pass through unchanged: 2
  // with batching gives 1, 2 without batching gives 2, and 1 gives 1 either way.
  const int32_t scope = p.accessScope == 2 && p.batchEnabled ? 1 : p.accessScope;
  // The list has to come first because the reader manager and the subscription manager are both
  // constructed with a pointer to it.
  wh->_virtualWriterList = WriterHistoryVirtualWriterList_new(
      1, scope, dwGuid, &wh->_virtualGuid, nullptr, p.sampleCount.maximalCount, p.sampleCount.initialCount,
      p.virtualWriterCount.initialCount, p.virtualWriterCount.maximalCount, nullptr, p.supportsAppAck,
      p.supportsRequiredSubscriptions);
  if (wh->_virtualWriterList == nullptr) {
    WHM_ERROR(METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "virtual writer list");
    return 0;
  }
  const WriterHistoryRemoteReaderManagerProperty readers = {
      p.remoteReaderCountMax, p.appAckRemoteReaderCount, p.virtualWriterCount.maximalCount, p.sampleCount.maximalCount};
  // The manager receives the address of _nextVirtualSn, not its value, so that field must stay in
  // place for as long as the manager exists.
  wh->_remoteReaderManager = WriterHistoryRemoteReaderManager_new(&readers, wh->_virtualWriterList, nullptr,
                                                                  &wh->_virtualGuid, nullptr, &wh->_nextVirtualSn);
  if (wh->_remoteReaderManager == nullptr) {
    WHM_ERROR(METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "remote reader manager");
    return 0;
  }
  // Without required subscriptions this manager stays null, and the operations below read a null
  // manager as having no durable subscriptions to maintain.
  if (p.supportsRequiredSubscriptions) {
    const WriterHistoryDurableSubscriptionManagerProperty subscriptions = {
        p.virtualWriterCount.maximalCount, p.sampleCount.maximalCount, 0, wh->_virtualGuid};
    wh->_durableSubscriptionManager =
        WriterHistoryDurableSubscriptionManager_new(&subscriptions, wh->_virtualWriterList, nullptr, nullptr);
    if (wh->_durableSubscriptionManager == nullptr) {
      WHM_ERROR(METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "durable subscription manager");
      return 0;
    }
  }
  return 1;
}

// Deletes in the reverse order of creation, because both managers were given the virtual writer
// list and must be gone before it is. Each pointer is tested and then cleared, so the function
// copes with a partly completed creation and with being called twice.
void WriterHistoryMemoryPlugin_deleteAckManagers(WriterHistoryMemory *wh) {
  if (wh->_durableSubscriptionManager != nullptr) {
    WriterHistoryDurableSubscriptionManager_delete(wh->_durableSubscriptionManager);
    wh->_durableSubscriptionManager = nullptr;
  }
  if (wh->_remoteReaderManager != nullptr) {
    WriterHistoryRemoteReaderManager_delete(wh->_remoteReaderManager);
    wh->_remoteReaderManager = nullptr;
  }
  if (wh->_virtualWriterList != nullptr) {
    WriterHistoryVirtualWriterList_delete(wh->_virtualWriterList);
    wh->_virtualWriterList = nullptr;
  }
}

// Undoes the registrations of one virtual sample: its entries in the information list, its record
// under the history's own GUID in slot 0, and its record under the original writer's GUID in slot
// 1. A slot is cleared after its removal, so a repeated call finds nothing left to remove. It also
// serves as the rollback when only slot 0 was filled.
void WriterHistoryMemoryPlugin_forgetVirtualSample(WriterHistoryMemory *wh, WriterHistoryMemoryVirtualSample *vs) {
  // This comes before the null test on the virtual writer list because the information list is a
  // separate structure and needs its update even when no acknowledgement managers were created.
  if (wh->_virtualWriterInfoListReady) {
    WriterHistoryMemoryPlugin_updateVirtualWriterInfoListOnRemoveSample(wh, vs);
  }
  if (wh->_virtualWriterList == nullptr) {
    return;
  }
  if (vs->virtualWriterSample[0] != nullptr) {
    WriterHistoryVirtualWriterList_removeVirtualSample(
        wh->_virtualWriterList, &wh->_virtualGuid, &vs->virtualSn,
        static_cast<WriterHistoryVirtualSample *>(vs->virtualWriterSample[0]));
    vs->virtualWriterSample[0] = nullptr;
  }
  // The second record was filed under the original writer's GUID and that writer's own sequence
  // number, so both must be passed here in place of the history's identity used for slot 0.
  if (vs->virtualWriterSample[1] != nullptr) {
    WriterHistoryVirtualWriterList_removeVirtualSample(
        wh->_virtualWriterList, &vs->originalWriter.writerGuid, &vs->originalWriter.sn,
        static_cast<WriterHistoryVirtualSample *>(vs->virtualWriterSample[1]));
    vs->virtualWriterSample[1] = nullptr;
  }
}

// Decides whether a newly stored virtual sample starts out acknowledged and registers it with the
// virtual writer list. The flags and the entry's counters move together: a flag set to 0 adds one
// to the matching counter, which a later acknowledgement takes off again. Returns 0 on success, 1
// on a null argument, 5 when a sample cannot be registered, and 2 or 5 when the virtual writer
// cannot be made. The acknowledgement managers must already exist.
int32_t WriterHistoryMemoryPlugin_initializeAckState(WriterHistoryMemory *wh, WriterHistoryMemoryEntry *entry,
                                                     WriterHistoryMemoryVirtualSample *vSampleInfo) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_initializeAckState";
  WHM_PRECONDITION(METHOD_NAME, wh == ((void *)0), return 1);
  WHM_PRECONDITION(METHOD_NAME, entry == ((void *)0), return 1);
  WHM_PRECONDITION(METHOD_NAME, vSampleInfo == ((void *)0), return 1);
  WriterHistoryVirtualWriterList *list = wh->_virtualWriterList;
  const MIGRtpsGuid g = vSampleInfo->originalWriter.writerGuid;
  const REDASequenceNumber o = vSampleInfo->originalWriter.sn;
  WriterHistoryVirtualWriter *vw = nullptr;
  // The bookkeeping of a virtual writer that cannot be made fails the add: the sample would
  // otherwise count as acknowledged by readers and subscriptions that never saw it.
  auto assertWriter = [&]() -> int32_t {
    int reason = 0;
    int existed = 0;
    vw = WriterHistoryVirtualWriterList_assertVirtualWriter(list, &reason, &existed, &g, 0, 0, 0, 0, 0);
    if (vw == nullptr) {
      WHM_ERROR(METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "virtual writer");
      return reason == 5 ? 5 : 2;
    }
    return 0;
  };
  // The starting assumption is acknowledged, since with no durable subscription nobody is left to
  // wait for. It is withdrawn below only if a subscription exists and the list does not already
  // count this sample as durably acknowledged.
  vSampleInfo->isDurAcked = 1;
  if (wh->_property.supportsRequiredSubscriptions && wh->_durableSubscriptionManager != nullptr &&
      WriterHistoryDurableSubscriptionManager_getDurSubCount(wh->_durableSubscriptionManager) > 0) {
    if (const int32_t r = assertWriter()) return r;
    // The query uses the original writer's GUID and number, so a sample that subscriptions
    // acknowledged before it was stored here is not made to wait again.
    if (!WriterHistoryVirtualWriterList_isSampleDurAck(list, vw, &g, &o, &vSampleInfo->virtualSn)) {
      vSampleInfo->isDurAcked = 0;
      ++entry->durAckUnackedCount;
    }
  }
  vSampleInfo->isAppAcked = 1;
  if (wh->_property.supportsAppAck) {
    // The durable branch may have asserted the same virtual writer already. Its result is reused,
    // and the lookup runs here only if that branch was skipped.
    if (vw == nullptr) {
      if (const int32_t r = assertWriter()) return r;
    }
    if (WriterHistoryRemoteReaderManager_getAppAckRemoteReaderCount(wh->_remoteReaderManager) > 0) {
      // An acknowledgement can precede the sample. Such a sample keeps isAppAcked at 1 and is
      // tallied on the virtual writer, and the entry's unacknowledged counter is left alone.
      if (WriterHistoryVirtualWriterList_isSampleAppAck(list, vw, &g, &o)) {
        ++vw->appAckedOnArrivalCount;
      } else {
        vSampleInfo->isAppAcked = 0;
        ++entry->appAckUnackedCount;
      }
    }
  }
  // A sample whose original writer is this history needs one registration, while one that comes
  // from another writer needs two: one under the history's GUID and one under its original
  // identity.
  const bool own = sameGuid(g, wh->_virtualGuid);
  if (own) {
    wh->_remoteReaderManager->skipOwnVirtualWriter = 0;
  }
  WriterHistoryVirtualSample *first = nullptr;
  // For a sample of another writer this record is entered as acknowledged on both counts, because
  // the real state is carried by the second record under the original GUID. For the history's own
  // sample this is the sole record, so it takes the computed flags.
  if (!WriterHistoryVirtualWriterList_addVirtualSample(list, &first, &vSampleInfo->virtualSn, &vSampleInfo->virtualSn,
                                                       &wh->_virtualGuid, own ? vSampleInfo->isAppAcked : 1,
                                                       own ? vSampleInfo->isDurAcked : 1, vSampleInfo)) {
    WHM_ERROR(METHOD_NAME, &QEX_LOG_ADD_FAILURE_s, "virtual sample");
    return 5;
  }
  vSampleInfo->virtualWriterSample[0] = first;
  if (!own) {
    WriterHistoryVirtualSample *second = nullptr;
    // Here the history's own virtual number and the original writer's number differ. A sample
    // stored as 12 that its original writer numbered 40 is passed with 12 as the first number and
    // 40 as the second.
    if (!WriterHistoryVirtualWriterList_addVirtualSample(list, &second, &vSampleInfo->virtualSn, &o, &g,
                                                         vSampleInfo->isAppAcked, vSampleInfo->isDurAcked,
                                                         vSampleInfo)) {
      WHM_ERROR(METHOD_NAME, &QEX_LOG_ADD_FAILURE_s, "virtual sample");
      // Slot 1 is still null at this point, so the call takes back just the first registration.
      // Without it the list would keep a record pointing at a sample whose add has failed.
      WriterHistoryMemoryPlugin_forgetVirtualSample(wh, vSampleInfo);
      return 5;
    }
    vSampleInfo->virtualWriterSample[1] = second;
  }
  return 0;
}

// Moves a virtual sample to application-acknowledged exactly once. The early return protects the
// counters, since a second pass would decrement the entry and its session samples again. The
// virtual writer list is not touched here, so a caller that walks the list has to update it as
// well, as applyRange does.
void WriterHistoryMemory_markVirtualSampleAppAck(WriterHistoryMemory *wh, WriterHistoryMemoryVirtualSample *vs) {
  if (vs->isAppAcked) {
    return;
  }
  vs->isAppAcked = 1;
  WriterHistoryMemoryEntry *e = vs->entry;
  --e->appAckUnackedCount;
  // The acknowledgement is also passed down to the sessions, each of which keeps a count on its
  // own sample. Sessions in which the entry has no sample are skipped.
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&e->sessionSampleInfoList); n != nullptr; n = n->next) {
    SessionSampleInfo *info = reinterpret_cast<SessionSampleInfo *>(n);
    if (info->sessionSample != nullptr) {
      WriterHistorySessionManager_decreaseAppAckUnackCount(wh->_sessionManager, info->sessionSample);
    }
  }
}

namespace {

// Applies one virtual writer's newly acknowledged range to the stored virtual samples.
int32_t applyRange(ZOVA_WriterHistory_Plugin *self, WriterHistoryMemory *wh, int application,
                   WriterHistoryVirtualWriter *vw, REDASequenceNumber first, const REDASequenceNumber &last,
                   int32_t *reusable, const QEXNtpTime *now, const char *method) {
  WriterHistoryVirtualWriterList *list = wh->_virtualWriterList;
  int found = 0;
  // The found flag is deliberately not consulted: the loop accepts whichever sample the lookup
  // returns and relies on the comparison with last to stop, so a range may begin at a number that
  // is not stored.
  WriterHistoryVirtualSample *vs = WriterHistoryVirtualWriterList_findVirtualSample(list, vw, 0, 0, &first, &found);
  while (vs != nullptr && REDASequenceNumber_compare(vs->virtualSn, last) <= 0) {
    // The next one is found by number afterwards: acknowledging may take this one out of the list.
    REDASequenceNumber next = vs->virtualSn;
    // For a sample numbered 7 the continuation point is 8, computed while the sample is still
    // known to exist. Reading the number after the acknowledgement could touch a record that is
    // already gone.
    REDASequenceNumber_plusplus(&next);
    WriterHistoryMemoryVirtualSample *hvs = historySample(vs);
    bool changed = false;
    if (application && !hvs->isAppAcked) {
      // The history's flags and counters are updated first and the virtual writer list second.
      // Both must happen, as the two structures keep their own view of the same sample.
      WriterHistoryMemory_markVirtualSampleAppAck(wh, hvs);
      WriterHistoryVirtualWriterList_appAckVirtualSample(list, vw, vs);
      changed = true;
    } else if (!application && !hvs->isDurAcked) {
      // Durable acknowledgement has no per-session counters, so the flag and the entry's counter
      // are adjusted directly here, without a helper like the one for application acknowledgement.
      hvs->isDurAcked = 1;
      --hvs->entry->durAckUnackedCount;
      WriterHistoryVirtualWriterList_durAckVirtualSample(list, vw, vs);
      changed = true;
    }
    // Requiring a change in this pass keeps the release steps from running twice for one sample,
    // because ranges can overlap or be applied again to samples whose flag is already set.
    if (changed && fullyAckedSample(wh, hvs)) {
      WriterHistoryMemoryEntry *e = hvs->entry;
      // End-of-coherency samples are left out of the non-reclaimable count, so taking one off for
      // them would make the count too low.
      if (e->kind != ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE) {
        WriterHistoryMemoryPlugin_decreaseNonReclaimableCount(wh, e, 1);
      }
      int32_t r = 0;
      // An entry can hold several virtual samples. If this was the last one outstanding the whole
      // entry is acknowledged, otherwise just the single sample is. With three samples in an
      // entry, the first two are passed as hvs and the third causes e to be passed.
      const bool whole = WriterHistoryMemoryEntry_isFullyAcked(wh, e) != 0;
      if (WriterHistoryMemoryPlugin_ackSample(self, &r, wh, whole ? e : nullptr, whole ? nullptr : hvs, now) != 0) {
        WHM_ERROR(method, &QEX_LOG_ANY_FAILURE_s, "ack virtual sample");
        return 2;
      }
      if (r && reusable != nullptr) *reusable = 1;
    }
    vs = WriterHistoryVirtualWriterList_findVirtualSample(list, vw, 0, 0, &next, &found);
  }
  return 0;
}

// Interval ends are inclusive: with intervals 3 to 5 and 9 to 9, number 4 is in the list and 7 is
// not. The scan uses the list's own iteration, so a caller must not be in the middle of walking
// the same list, and an empty list gives false.
bool inList(REDASequenceNumberIntervalList *list, const REDASequenceNumber &sn) {
  for (REDASequenceNumberListInterval *i = REDASequenceNumberIntervalList_getFirstInterval(list); i != nullptr;
       i = REDASequenceNumberIntervalList_getNextInterval(list)) {
    if (REDASequenceNumber_compare(sn, i->firstSn) >= 0 && REDASequenceNumber_compare(sn, i->lastSn) <= 0) {
      return true;
    }
  }
  return false;
}

// Tells the driver about every sample the reader newly acknowledged, in virtual sequence order.
void notifyAppAck(WriterHistoryMemory *wh, MIGRtpsAppAckPerVirtualWriter *vwAppAck,
                  REDASequenceNumberIntervalList *newlyAcked, const MIGRtpsGuid *readerVirtualGuid, int32_t sessionId,
                  REDAWorker *worker, const char *method) {
  WriterHistoryVirtualWriterList *list = wh->_virtualWriterList;
  WriterHistoryVirtualWriter *vw = WriterHistoryVirtualWriterList_findVirtualWriter(list, &vwAppAck->virtualGuid);
  if (vw == nullptr) {
    WHM_ERROR(method, &QEX_LOG_GET_FAILURE_s, "virtual writer");
    return;
  }
  REDASequenceNumberListInterval *firstNew = REDASequenceNumberIntervalList_getFirstInterval(newlyAcked);
  if (firstNew == nullptr) {
    return;
  }
  const bool own = sameGuid(vwAppAck->virtualGuid, wh->_virtualGuid);
  // The intervals are copied first: the walk below uses the interval list's own iteration.
  struct Range {
    REDASequenceNumber first, last;
    REDABuffer response;
    int32_t valid;
  };
  std::vector<Range> ranges;
  for (REDASequenceNumberListInterval *i = MIGRtpsAppAckPerVirtualWriter_getFirstInterval(vwAppAck); i != nullptr;
       i = MIGRtpsAppAckPerVirtualWriter_getNextInterval(vwAppAck)) {
    // Intervals that end before the first newly acknowledged number can hold nothing new and are
    // dropped.
    if (REDASequenceNumber_compare(i->lastSn, firstNew->firstSn) < 0) {
      continue;
    }
    Range r{i->firstSn, i->lastSn, i->userData, i->userDataValid};
    // Trims the start of the first interval kept. If the reader sends 1 to 20 and the new part
    // starts at 10, the walk covers 10 to 20 and does not revisit the first nine numbers. Later
    // intervals need no trimming because intervals are in ascending order.
    if (ranges.empty() && REDASequenceNumber_compare(r.first, firstNew->firstSn) < 0) {
      r.first = firstNew->firstSn;
    }
    ranges.push_back(r);
  }
  for (const Range &r : ranges) {
    int found = 0;
    for (WriterHistoryVirtualSample *vs =
             WriterHistoryVirtualWriterList_findVirtualSample(list, vw, 0, 0, &r.first, &found);
         vs != nullptr && REDASequenceNumber_compare(vs->virtualSn, r.last) <= 0;
         vs = WriterHistoryVirtualWriterList_getNextVirtualSample(list, vw)) {
      WriterHistoryMemoryVirtualSample *hvs = historySample(vs);
      // Samples of other writers are also registered under this history's GUID. They are skipped
      // here so that an acknowledgement of the history's own numbers is not reported for data
      // whose original writer is someone else.
      if (own && !sameGuid(hvs->originalWriter.writerGuid, wh->_virtualGuid)) continue;
      // A received interval may mix old and new numbers. With 10 to 20 received and only 10 to 12
      // and 18 to 20 new, samples 13 to 17 are passed over at this point.
      if (!inList(newlyAcked, vs->virtualSn)) continue;
      // The driver needs the cookie of the sample as this session knows it, so an entry without a
      // record for the session is logged and skipped while the remaining samples are still
      // reported.
      SessionSampleInfo *info = WriterHistoryMemoryEntry_findSessionSampleInfo(hvs->entry, sessionId);
      if (info == nullptr) {
        WHM_ERROR(method, &QEX_LOG_GET_FAILURE_s, "session sample info");
        continue;
      }
      // The callback gets the address of a local copy of the number and not of the list's field.
      const REDASequenceNumber sn = vs->virtualSn;
      wh->_listener.on_app_ack(&wh->_listener, &vwAppAck->virtualGuid, &sn, &info->sessionSample->cookie, &r.response,
                               r.valid, readerVirtualGuid, sessionId, info->sessionSample, worker);
    }
  }
}

}  // namespace

// Turns the acknowledgement state gathered on the virtual writers into changes on stored samples.
// It works through the dirty list for application or durable acknowledgement and, after an
// application pass, runs a durable pass too. force matters just for the durable pass, which it
// lets run with no subscriptions left. Returns 0 when there is nothing to do, 1 on a null argument
// and 2 when a step fails.
int32_t WriterHistoryMemoryPlugin_changeNonProtocolAckState(ZOVA_WriterHistory_Plugin *self, WriterHistoryMemory *wh,
                                                            int32_t application, int32_t force,
                                                            int32_t *samplesReusable_out, const QEXNtpTime *now_in) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_changeNonProtocolAckState";
  WHM_PRECONDITION(METHOD_NAME, self == ((void *)0), return 1);
  WHM_PRECONDITION(METHOD_NAME, wh == ((void *)0), return 1);
  if (samplesReusable_out != nullptr) *samplesReusable_out = 0;
  WriterHistoryVirtualWriterList *list = wh->_virtualWriterList;
  if (list == nullptr) {
    return 0;
  }
  const QEXNtpTime now = WriterHistoryMemory_now(wh, now_in);
  int32_t count = 0;
  if (application) {
    count = WriterHistoryRemoteReaderManager_getAppAckRemoteReaderCount(wh->_remoteReaderManager);
  } else {
    count = wh->_durableSubscriptionManager != nullptr
                ? WriterHistoryDurableSubscriptionManager_getDurSubCount(wh->_durableSubscriptionManager)
                : 0;
    // With no subscription there is normally no durable state to apply. The caller that has just
    // removed subscriptions passes force, since the samples those subscriptions were holding back
    // must now be let go.
    if (count == 0 && !force) {
      return 0;
    }
  }
  REDAInlineList *work = application ? &list->appAckDirtyList : &list->durAckDirtyList;
  // The head is fetched anew on each round and unlinked at the bottom of the loop, after its
  // ranges were applied. If applying fails, the writer stays on the list with its dirty flag set,
  // so a later call meets it again.
  while (REDAInlineListNode *n = REDAInlineList_getFirst(work)) {
    WriterHistoryVirtualWriter *vw = WriterHistoryVirtualWriter_fromDirtyNode(n);
    // With nobody left to wait for, the interval lists are ignored and the writer's full span,
    // from its first to its last virtual sample, is acknowledged.
    if (count == 0) {
      if (!application) {
        // The durable position moves to the end of the writer as well, and the old position is
        // kept so that the distance covered can still be worked out.
        vw->previousDurAckSn = vw->durAckSn;
        vw->durAckSn = WriterHistoryVirtualWriter_lastVirtualSn(vw);
      }
      if (applyRange(self, wh, application, vw, WriterHistoryVirtualWriter_firstVirtualSn(vw),
                     WriterHistoryVirtualWriter_lastVirtualSn(vw), samplesReusable_out, &now, METHOD_NAME) != 0) {
        return 2;
      }
    } else {
      // The interval list may be absent for a writer, which is treated as no new ranges. The
      // writer is still taken off the dirty list afterwards.
      REDASequenceNumberIntervalList *ranges =
          application ? vw->newAppAckedSnIntervalList : vw->newDurAckSnIntervalList;
      for (REDASequenceNumberListInterval *i =
               ranges != nullptr ? REDASequenceNumberIntervalList_getFirstInterval(ranges) : nullptr;
           i != nullptr; i = REDASequenceNumberIntervalList_getNextInterval(ranges)) {
        if (applyRange(self, wh, application, vw, i->firstSn, i->lastSn, samplesReusable_out, &now, METHOD_NAME) != 0) {
          return 2;
        }
      }
    }
    // The history's own writer also has a cumulative durable position besides its intervals. With
    // a previous position of 4 and a current one of 9, samples 5 to 9 are covered here. Those
    // already handled through the intervals are unaffected, because applyRange skips samples whose
    // flag is set.
    if (!application && sameGuid(vw->virtualGuid, wh->_virtualGuid) &&
        REDASequenceNumber_compare(vw->durAckSn, vw->previousDurAckSn) > 0) {
      REDASequenceNumber from = vw->previousDurAckSn;
      REDASequenceNumber_plusplus(&from);
      if (applyRange(self, wh, 0, vw, from, vw->durAckSn, samplesReusable_out, &now, METHOD_NAME) != 0) {
        return 2;
      }
    }
    REDAInlineList_removeNodeEA(work, n);
    // The flag mirrors membership of the dirty list, so it is cleared together with the unlinking.
    if (application) {
      vw->isAppAckDirty = 0;
    } else {
      vw->isDurAckDirty = 0;
    }
  }
  // An application acknowledgement can complete a durable subscription too, so the durable dirty
  // list is worked off in the same call. The inner call passes 0 for application, which limits the
  // recursion to one level.
  if (application && wh->_durableSubscriptionManager != nullptr) {
    // The inner call starts by resetting its output to 0. Giving it the caller's pointer would
    // erase a 1 already set by the application pass, hence the separate variable merged
    // afterwards.
    int32_t reusable = 0;
    if (WriterHistoryMemoryPlugin_changeNonProtocolAckState(self, wh, 0, 0, &reusable, &now) != 0) {
      WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "change dur ack state");
      return 2;
    }
    if (reusable && samplesReusable_out != nullptr) *samplesReusable_out = 1;
  }
  return 0;
}

// Handles one reader's APP_ACK for one virtual writer in a fixed order: reader state, combined
// state over the readers, durable subscription state, driver notification, stored samples, and
// finally disposed instances. Each stage uses what the one before produced. A missing reader
// manager, the historical session, an unknown reader and an acknowledgement with nothing new all
// end early with 0.
int32_t WriterHistoryPlugin_assertAppAck(ZOVA_WriterHistory_Plugin *self, int32_t *samplesReusable_out,
                                         ZOVA_WriterHistory_Handle *history_in, MIGRtpsAppAckPerVirtualWriter *vwAppAck,
                                         const MIGRtpsGuid * /*remoteReaderGuid*/,
                                         const MIGRtpsGuid *remoteReaderVirtualGuid, int32_t sessionId,
                                         const QEXNtpTime *now, REDAWorker *worker) {
  const char *const METHOD_NAME = "WriterHistoryPlugin_assertAppAck";
  WHM_PRECONDITION(METHOD_NAME, self == ((void *)0) || history_in == ((void *)0) || self->classId != (1), return 1);
  WHM_PRECONDITION(METHOD_NAME, vwAppAck == ((void *)0) || remoteReaderVirtualGuid == ((void *)0), return 1);
  if (samplesReusable_out != nullptr) *samplesReusable_out = 0;
  WriterHistoryMemory *wh = WriterHistoryMemory_fromHandle(history_in);
  WriterHistoryRemoteReaderManager *readers = wh->_remoteReaderManager;
  if (readers == nullptr || sessionId == wh->_historicalSessionId) {
    return 0;
  }
  WriterHistoryRemoteReader *reader =
      WriterHistoryRemoteReaderManager_findRemoteReader(readers, remoteReaderVirtualGuid, 1);
  if (reader == nullptr) {
    WHM_WARN(METHOD_NAME, &QEX_LOG_GET_FAILURE_s, "remote reader");
    return 0;
  }
  REDASequenceNumberIntervalList *newlyAcked = nullptr;
  if (!WriterHistoryRemoteReaderManager_updateRemoteReaderAppAckState(readers, &newlyAcked, reader, nullptr,
                                                                      vwAppAck)) {
    WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "update remote reader app ack state");
    return 2;
  }
  // Repeated APP_ACKs are normal, and one that adds no interval stops here, so the driver is not
  // notified a second time.
  if (newlyAcked == nullptr || REDASequenceNumberIntervalList_getIntervalCount(newlyAcked) == 0) {
    return 0;
  }
  const MIGRtpsGuid virtualWriter = vwAppAck->virtualGuid;
  // The previous call changed one reader's state. This one recomputes the state of the virtual
  // writer over the readers, which is what the change of stored samples further down works from.
  if (!WriterHistoryRemoteReaderManager_updateAppAckState(readers, &virtualWriter)) {
    WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "update app ack state");
    return 2;
  }
  WriterHistoryDurableSubscriptionManager *subscriptions = wh->_durableSubscriptionManager;
  // The subscription's own state is updated from the newly acknowledged intervals before the
  // overall durable state is recomputed from it. In the other order the durable state would lag
  // one acknowledgement behind.
  if (reader->hasDurableSubscription && subscriptions != nullptr) {
    if (!WriterHistoryDurableSubscriptionManager_updateDurSubAckState(subscriptions, nullptr, reader, &virtualWriter,
                                                                      nullptr, newlyAcked)) {
      WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "update durable subscription app ack state");
      return 2;
    }
    // A failed refresh is logged but does not stop the processing, in contrast to the neighbouring
    // updates, which return 2.
    if (!WriterHistoryRemoteReaderManager_refreshRemoteReaderInfo(readers, reader, nullptr)) {
      WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "refresh remote reader info from database");
    }
    if (!WriterHistoryDurableSubscriptionManager_updateDurAckState(subscriptions, &virtualWriter)) {
      WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "update dur ack state");
      return 2;
    }
    // What the reader acknowledged at the application level is protocol-acknowledged as well.
    const REDASequenceNumber firstNonAppAcked = reader->firstNonAppAckedSn;
    if (WriterHistoryMemoryPlugin_applyDurableReaderProtocolAck(wh, reader, &firstNonAppAcked, METHOD_NAME) != 0) {
      return 2;
    }
  }
  // The driver must be told before the stored samples change state, because that step may take
  // samples out of the list the notification walks. A null worker suppresses the callback, which
  // the replay for late joiners relies on.
  if (wh->_listener.on_app_ack != nullptr && worker != nullptr) {
    notifyAppAck(wh, vwAppAck, newlyAcked, remoteReaderVirtualGuid, sessionId, worker, METHOD_NAME);
  }
  if (WriterHistoryMemoryPlugin_changeNonProtocolAckState(self, wh, 1, 0, samplesReusable_out, now) != 0) {
    WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "change app ack state");
    return 2;
  }
  // Acknowledging may have completed the last sample that kept a disposed instance in the history,
  // so this is a point where such instances can be dropped.
  if (wh->_purgeInstanceOnDisposeDelay.sec != 0x7FFFFFFF &&
      REDAInlineList_getFirst(&wh->_disposedInstanceList) != nullptr) {
    int32_t space = 0;
    const int32_t r = WriterHistoryMemoryPlugin_dropFullyAckedDisposedInstances(self, &space, wh, now, 1);
    // These two results say that no instance qualified for removal, which is an ordinary outcome
    // here and not a failure of the APP_ACK.
    if (r != 0 && r != WRITERHISTORY_MEMORY_UNREGISTERED_NOT_ACKED && r != WRITERHISTORY_MEMORY_NO_UNREGISTERED) {
      WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "auto purge instance");
      return 2;
    }
  }
  return 0;
}

// Stops the history from waiting for a reader that has left. After removing it, the combined
// application state is recomputed for those that remain, and samples that were held back by this
// reader alone become acknowledged. Returns 0 when there is no reader manager.
int32_t WriterHistoryMemoryPlugin_removeRemoteReader(ZOVA_WriterHistory_Plugin *self, int32_t *samplesReusable_out,
                                                     ZOVA_WriterHistory_Handle *history_in,
                                                     const MIGRtpsGuid * /*remoteReaderGuid*/,
                                                     const MIGRtpsGuid *remoteReaderVirtualGuid, int32_t isAppAck,
                                                     int32_t /*sessionId*/) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_removeRemoteReader";
  WHM_PRECONDITION(METHOD_NAME,
                   self == ((void *)0) || history_in == ((void *)0) || remoteReaderVirtualGuid == ((void *)0) ||
                       self->classId != (1),
                   return 1);
  if (samplesReusable_out != nullptr) *samplesReusable_out = 0;
  WriterHistoryMemory *wh = WriterHistoryMemory_fromHandle(history_in);
  WriterHistoryRemoteReaderManager *readers = wh->_remoteReaderManager;
  if (readers == nullptr) {
    return 0;
  }
  if (!isAppAck) {
    // A reader matched only for its durable subscription leaves as well once its last match goes,
    // instead of staying for ever.
    if (WriterHistoryRemoteReaderManager_findRemoteReader(readers, remoteReaderVirtualGuid, 0) != nullptr) {
      WriterHistoryRemoteReaderManager_removeRemoteReader(readers, remoteReaderVirtualGuid, nullptr, 0);
    }
    return 0;
  }
  WriterHistoryRemoteReaderManager_removeRemoteReader(readers, remoteReaderVirtualGuid, nullptr, 0);
  // The recomputation needs at least one remaining application-acknowledging reader. With none
  // left it is skipped, and the following call acknowledges the full span of each dirty writer
  // instead.
  if (WriterHistoryRemoteReaderManager_getAppAckRemoteReaderCount(readers) > 0 &&
      !WriterHistoryRemoteReaderManager_updateAppAckState(readers, nullptr)) {
    WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "update reader app ack state");
    return 2;
  }
  if (WriterHistoryMemoryPlugin_changeNonProtocolAckState(self, wh, 1, 0, samplesReusable_out, nullptr) != 0) {
    WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "change app ack state");
    return 2;
  }
  return 0;
}

// Registers a matched reader or, when isActive is 0, removes it. Readers that neither acknowledge
// at the application level nor name a durable subscription need no tracking and succeed at once,
// as does the historical session. For a newly added reader of a volatile writer it may also replay
// earlier acknowledgements.
int32_t WriterHistoryMemoryPlugin_assertRemoteReader(ZOVA_WriterHistory_Plugin *self, int32_t *samplesReusable_out,
                                                     ZOVA_WriterHistory_Handle *history_in,
                                                     const MIGRtpsGuid *remoteReaderGuid,
                                                     const MIGRtpsGuid *remoteReaderVirtualGuid, const char *durSubName,
                                                     int32_t isAppAck, int32_t sessionId, int32_t isActive) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_assertRemoteReader";
  WHM_PRECONDITION(METHOD_NAME,
                   self == ((void *)0) || history_in == ((void *)0) || remoteReaderVirtualGuid == ((void *)0) ||
                       self->classId != (1),
                   return 1);
  // The name may come from a remote reader: one that does not fit the records is refused whole.
  WHM_PRECONDITION(METHOD_NAME, WriterHistoryDurableSubscription_isNameTooLong(durSubName), return 1);
  if (samplesReusable_out != nullptr) *samplesReusable_out = 0;
  WriterHistoryMemory *wh = WriterHistoryMemory_fromHandle(history_in);
  if (!isAppAck && durSubName == nullptr) {
    return 0;
  }
  if (wh->_remoteReaderManager == nullptr || sessionId == wh->_historicalSessionId) {
    return 0;
  }
  if (!isActive) {
    const int32_t r = WriterHistoryMemoryPlugin_removeRemoteReader(self, samplesReusable_out, wh, remoteReaderGuid,
                                                                   remoteReaderVirtualGuid, isAppAck, sessionId);
    if (r != 0) {
      WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "remove virtual reader");
    }
    return r;
  }
  int reason = 0;
  int existed = 0;
  if (WriterHistoryRemoteReaderManager_assertRemoteReader(wh->_remoteReaderManager, &reason, &existed, remoteReaderGuid,
                                                          remoteReaderVirtualGuid, durSubName, isAppAck) == nullptr) {
    WHM_ERROR(METHOD_NAME, &QEX_LOG_ASSERT_FAILURE_s, "virtual reader");
    // Maps the failure reason to a result code: reason 5 is returned as 0, a missing reason of 0
    // becomes the general failure 2, and other reasons are passed on unchanged. Reason 3, for
    // example, comes back as 3.
    return reason == 5 ? 0 : (reason == 0 ? 2 : reason);
  }
  // A late joiner of a volatile writer counts as having acknowledged what the session already
  // had acknowledged by protocol, per virtual writer.
  if (!existed && wh->_property.durabilityKind == 0 && isAppAck && !wh->_property.supportsRequiredSubscriptions) {
    const QEXNtpTime now = WriterHistoryMemory_now(wh, nullptr);
    WriterHistoryVirtualWriterList *list = wh->_virtualWriterList;
    // Positions are collected before any is applied, because WriterHistoryPlugin_assertAppAck
    // works on the same virtual writers and could disturb this walk, which uses the list's own
    // iteration.
    std::vector<std::pair<MIGRtpsGuid, REDASequenceNumber>> replay;
    for (WriterHistoryVirtualWriter *vw = WriterHistoryVirtualWriterList_getFirstVirtualWriter(list); vw != nullptr;
         vw = WriterHistoryVirtualWriterList_getNextVirtualWriter(list)) {
      REDASequenceNumber last{0, 0};
      // A position below 1 means the session has no protocol-acknowledged sample of this writer,
      // so there is no range to replay.
      if (WriterHistoryMemoryPlugin_getLastProtocolAckVirtualSn(wh, &last, vw, sessionId) == 0 &&
          REDASequenceNumber_toInt64(last) >= 1) {
        replay.emplace_back(vw->virtualGuid, last);
      }
    }
    for (const auto &[guid, last] : replay) {
      REDASequenceNumberListInterval interval{};
      // The replayed range starts at 1 and ends at the collected position: if the last
      // acknowledged number is 25, the reader is recorded as having acknowledged 1 to 25.
      interval.firstSn = REDASequenceNumber{0, 1};
      interval.lastSn = last;
      MIGRtpsAppAckPerVirtualWriter ack{};
      if (MIGRtpsAppAckPerVirtualWriter_initialize(&ack, &guid, nullptr, &interval, 0)) {
        // The synthetic acknowledgement takes the same path as one received from the reader,
        // except that the null worker keeps the driver from being notified of something the reader
        // did not send.
        WriterHistoryPlugin_assertAppAck(self, samplesReusable_out, wh, &ack, remoteReaderGuid, remoteReaderVirtualGuid,
                                         sessionId, &now, nullptr);
      }
    }
  }
  return 0;
}

// Makes the given groups the complete set of durable subscriptions: those listed are asserted, and
// existing ones whose name is missing are removed. A length of 0, for which groups may be null,
// therefore removes them all. Without a subscription manager the call succeeds and does nothing.
int32_t WriterHistoryMemoryPlugin_setDurableSubscriptions(ZOVA_WriterHistory_Plugin *self, int32_t *samplesReusable_out,
                                                          ZOVA_WriterHistory_Handle *history_in,
                                                          const ZOVA_WriterHistory_DurableSubscription *groups,
                                                          int32_t length) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_setDurableSubscriptions";
  WHM_PRECONDITION(METHOD_NAME, self == ((void *)0), return 1);
  WHM_PRECONDITION(METHOD_NAME, history_in == ((void *)0), return 1);
  WHM_PRECONDITION(METHOD_NAME, (groups == ((void *)0) && length > 0), return 1);
  WHM_PRECONDITION(METHOD_NAME, self->classId != (1), return 1);
  // All names are checked before the first is used, so one null or overlong name rejects the
  // request while the existing subscriptions are still untouched.
  for (int32_t i = 0; i < length; ++i) {
    WHM_PRECONDITION(METHOD_NAME,
                     groups[i].name == ((void *)0) || WriterHistoryDurableSubscription_isNameTooLong(groups[i].name),
                     return 1);
  }
  if (samplesReusable_out != nullptr) *samplesReusable_out = 0;
  WriterHistoryMemory *wh = WriterHistoryMemory_fromHandle(history_in);
  WriterHistoryDurableSubscriptionManager *subscriptions = wh->_durableSubscriptionManager;
  if (subscriptions == nullptr) {
    return 0;
  }
  for (int32_t i = 0; i < length; ++i) {
    if (WriterHistoryDurableSubscriptionManager_assertDurSub(subscriptions, nullptr, groups[i].name,
                                                             groups[i].quorumCount) == nullptr) {
      WHM_ERROR(METHOD_NAME, &QEX_LOG_ASSERT_FAILURE_s, "durable subscription");
      return 2;
    }
  }
  bool removed = false;
  WriterHistoryDurableSubscription *d = WriterHistoryDurableSubscriptionManager_getFirstDurSub(subscriptions);
  while (d != nullptr) {
    // The successor is fetched before the current subscription can be removed, since the walk
    // could not continue from a removed one.
    WriterHistoryDurableSubscription *next = WriterHistoryDurableSubscriptionManager_getNextDurSub(subscriptions);
    bool keep = false;
    for (int32_t i = 0; i < length && !keep; ++i) {
      // Matching is by exact name. With A, B and C present and groups naming A and C, B is the one
      // removed.
      keep = std::strcmp(groups[i].name, d->name) == 0;
    }
    if (!keep) {
      WriterHistoryDurableSubscriptionManager_removeDurSub(subscriptions, nullptr, d);
      removed = true;
    }
    d = next;
  }
  // The steps below release samples that were waiting for a removed subscription, so without a
  // removal they are not needed.
  if (!removed) {
    return 0;
  }
  // The durable state is recomputed over the subscriptions that remain. If none do, there is
  // nothing to combine and the forced pass below acknowledges the dirty writers in full.
  if (WriterHistoryDurableSubscriptionManager_getDurSubCount(subscriptions) > 0 &&
      !WriterHistoryDurableSubscriptionManager_updateDurAckState(subscriptions, nullptr)) {
    WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "update dur ack state");
    return 2;
  }
  // force is 1 because the subscription count may have just dropped to 0, a case in which the
  // durable pass would otherwise return without releasing anything.
  if (WriterHistoryMemoryPlugin_changeNonProtocolAckState(self, wh, 0, 1, samplesReusable_out, nullptr) != 0) {
    WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "change dur ack state");
    return 2;
  }
  return 0;
}

// Answers from the virtual writer list by original writer GUID and number, so the identity passed
// in must be the sample's original one and not its number in this history. Asking a history
// without application acknowledgement support is a precondition failure and returns 1 without
// writing the output.
int32_t WriterHistoryMemoryPlugin_isSampleAppAck(ZOVA_WriterHistory_Plugin *self, int32_t *isAppAck_out,
                                                 ZOVA_WriterHistory_Handle *history_in,
                                                 const ZOVA_WriterHistory_OriginalWriterInfo *identity) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_isSampleAppAck";
  WHM_PRECONDITION(METHOD_NAME,
                   self == ((void *)0) || history_in == ((void *)0) || identity == ((void *)0) || self->classId != (1),
                   return 1);
  WHM_PRECONDITION(METHOD_NAME, isAppAck_out == ((void *)0), return 1);
  WriterHistoryMemory *wh = WriterHistoryMemory_fromHandle(history_in);
  WHM_PRECONDITION_NO_TEXT(METHOD_NAME, !wh->_property.supportsAppAck, return 1);
  *isAppAck_out = WriterHistoryVirtualWriterList_isSampleAppAck(wh->_virtualWriterList, nullptr, &identity->writerGuid,
                                                                &identity->sn);
  return 0;
}

// An unknown name is not an error: the call logs a warning and returns 0 with a null output, so
// callers have to test the pointer as well as the result. What is handed out is the pointer the
// manager returned, with no copy made here.
int32_t WriterHistoryMemoryPlugin_getDurableSubscriptionInfo(ZOVA_WriterHistory_Plugin *self,
                                                             WriterHistoryDurableSubscription **durSub_out,
                                                             ZOVA_WriterHistory_Handle *history_in,
                                                             const char *durSubName_in) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_getDurableSubscriptionInfo";
  WHM_PRECONDITION(METHOD_NAME, self == ((void *)0), return 1);
  WHM_PRECONDITION(METHOD_NAME, history_in == ((void *)0), return 1);
  WHM_PRECONDITION(METHOD_NAME, durSub_out == ((void *)0), return 1);
  WHM_PRECONDITION(METHOD_NAME, durSubName_in == ((void *)0), return 1);
  WHM_PRECONDITION(METHOD_NAME, self->classId != (1), return 1);
  *durSub_out = nullptr;
  WriterHistoryMemory *wh = WriterHistoryMemory_fromHandle(history_in);
  if (wh->_durableSubscriptionManager == nullptr) {
    return 0;
  }
  *durSub_out = WriterHistoryDurableSubscriptionManager_findDurSub(wh->_durableSubscriptionManager, durSubName_in);
  if (*durSub_out == nullptr) {
    WHM_WARN(METHOD_NAME, &QEX_LOG_GET_FAILURE_s, "durable subscription");
  }
  return 0;
}

// Feeds the acknowledged intervals of the given description into the subscription of the same
// name. That subscription must already exist, and an unknown name gives 2, unlike the query above,
// which treats it as success. A history without a subscription manager accepts the call and
// ignores it.
int32_t WriterHistoryMemoryPlugin_setDurableSubscriptionInfo(ZOVA_WriterHistory_Plugin *self,
                                                             ZOVA_WriterHistory_Handle *history_in,
                                                             WriterHistoryDurableSubscription *durSub_in) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_setDurableSubscriptionInfo";
  WHM_PRECONDITION(METHOD_NAME, self == ((void *)0), return 1);
  WHM_PRECONDITION(METHOD_NAME, history_in == ((void *)0), return 1);
  WHM_PRECONDITION(METHOD_NAME, durSub_in == ((void *)0), return 1);
  WHM_PRECONDITION(METHOD_NAME, self->classId != (1), return 1);
  WriterHistoryMemory *wh = WriterHistoryMemory_fromHandle(history_in);
  WriterHistoryDurableSubscriptionManager *subscriptions = wh->_durableSubscriptionManager;
  if (subscriptions == nullptr) {
    return 0;
  }
  WriterHistoryDurableSubscription *d =
      WriterHistoryDurableSubscriptionManager_findDurSub(subscriptions, durSub_in->name);
  if (d == nullptr) {
    WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "found durable subscription");
    return 2;
  }
  // The description holds one state record per virtual writer, and each is merged separately under
  // its own GUID. The cast relies on the list node being at the start of the record. A failure
  // part way leaves the writers before it already merged.
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&durSub_in->virtualWriterList); n != nullptr; n = n->next) {
    auto *state = reinterpret_cast<WriterHistoryDurableSubscriptionVirtualWriter *>(n);
    if (!WriterHistoryDurableSubscriptionManager_updateDurSubAckState(subscriptions, d, nullptr, &state->virtualGuid,
                                                                      nullptr, &state->ackSnIntervalList)) {
      WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "update durable subscription ack state");
      return 2;
    }
  }
  if (WriterHistoryMemoryPlugin_changeNonProtocolAckState(self, wh, 0, 0, nullptr, nullptr) != 0) {
    WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "change dur ack state");
    return 2;
  }
  return 0;
}

// Hands out a pointer into the session itself, not a copy, so the contents change as samples are
// added and removed, and the pointer is good for no longer than the session.
int32_t WriterHistoryMemoryPlugin_getVirtualWriterInfoList(ZOVA_WriterHistory_Plugin *self,
                                                           MIGRtpsWriterInfo **writerInfo_out,
                                                           ZOVA_WriterHistory_Handle *history_in, int32_t sessionId) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_getVirtualWriterInfoList";
  WHM_PRECONDITION(METHOD_NAME, self == ((void *)0) || writerInfo_out == ((void *)0) || history_in == ((void *)0),
                   return 1);
  WriterHistoryMemory *wh = WriterHistoryMemory_fromHandle(history_in);
  // Session numbers run from 0 to numberOfSessions minus 1. The value is used directly as an array
  // index below, so the check has to come first.
  WHM_PRECONDITION(METHOD_NAME, sessionId < 0 || sessionId >= ((int32_t)wh->_sessionManager->numberOfSessions),
                   return 1);
  *writerInfo_out = &wh->_sessionManager->_sessions[sessionId].writerInfo;
  return 0;
}

// Translates a position in the history's own virtual numbering into the numbering of one session.
// Given vSample, it uses that sample and ignores virtualSn. Three outcomes all return 0: the
// session's number for the sample, the session's next number if the virtual number is not stored,
// and WRITERHISTORY_SN_UNKNOWN if the entry has no record in this session.
int32_t WriterHistoryMemoryPlugin_virtualSnToSessionSn(WriterHistoryMemory *wh, REDASequenceNumber *sessionSn,
                                                       const REDASequenceNumber *virtualSn,
                                                       WriterHistoryVirtualSample *vSample, int32_t sessionId) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_virtualSnToSessionSn";
  WHM_PRECONDITION(METHOD_NAME,
                   wh == ((void *)0) || sessionSn == ((void *)0) ||
                       (virtualSn == ((void *)0) && vSample == ((void *)0)) || wh->_virtualWriterList == ((void *)0),
                   return 1);
  WHM_PRECONDITION(METHOD_NAME, sessionId < 0 || sessionId >= ((int32_t)wh->_sessionManager->numberOfSessions),
                   return 1);
  *sessionSn = WRITERHISTORY_SN_UNKNOWN;
  if (vSample == nullptr) {
    WriterHistoryVirtualWriter *own =
        WriterHistoryVirtualWriterList_findVirtualWriter(wh->_virtualWriterList, &wh->_virtualGuid);
    int found = 0;
    if (own != nullptr) {
      vSample = WriterHistoryVirtualWriterList_findVirtualSample(wh->_virtualWriterList, own, 0, 0, virtualSn, &found);
    }
    // The lookup can return a sample without an exact match, so found has to be tested too. If the
    // history holds 5 and 7 and is asked for 6, the answer is the session's next number and not
    // that of sample 7.
    if (own == nullptr || vSample == nullptr || !found) {
      *sessionSn = *wh->_sessionManager->_sessions[sessionId].nextSnPtr;
      return 0;
    }
  }
  WriterHistoryMemoryVirtualSample *vSampleInfo = historySample(vSample);
  WHM_PRECONDITION(METHOD_NAME, vSampleInfo == ((void *)0), return 1);
  WriterHistoryMemoryEntry *entry = vSampleInfo->entry;
  WHM_PRECONDITION(METHOD_NAME, entry == ((void *)0), return 1);
  SessionSampleInfo *info = WriterHistoryMemoryEntry_findSessionSampleInfo(entry, sessionId);
  if (info != nullptr) {
    *sessionSn = info->sessionSample->sn;
  }
  return 0;
}

// Finds how far one virtual writer has been acknowledged by protocol in a session by walking its
// samples until one lies beyond the session's last acknowledged number. Without samples the result
// is 0, and if none lies beyond, it is the last sample's number.
int32_t WriterHistoryMemoryPlugin_getLastProtocolAckVirtualSn(WriterHistoryMemory *wh, REDASequenceNumber *virtualSn,
                                                              WriterHistoryVirtualWriter *virtualWriter,
                                                              int32_t sessionId) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_getLastProtocolAckVirtualSn";
  WHM_PRECONDITION(METHOD_NAME, wh == ((void *)0), return 1);
  WHM_PRECONDITION(METHOD_NAME, virtualSn == ((void *)0), return 1);
  WHM_PRECONDITION(METHOD_NAME, sessionId < 0, return 1);
  *virtualSn = REDASequenceNumber{0, 0};
  WriterHistoryVirtualWriterList *list = wh->_virtualWriterList;
  const bool own = sameGuid(virtualWriter->virtualGuid, wh->_virtualGuid);
  const REDASequenceNumber lastAcked = wh->_sessionManager->_sessions[sessionId].lastAckedSn;
  for (WriterHistoryVirtualSample *vs = WriterHistoryVirtualWriterList_getFirstVirtualSample(list, virtualWriter, 1, 0);
       vs != nullptr; vs = WriterHistoryVirtualWriterList_getNextVirtualSample(list, virtualWriter)) {
    REDASequenceNumber sessionSn{};
    // For the history's own writer the sample itself can be translated. For another writer the
    // record's sn field, the number under which the history stored the sample, is looked up
    // instead, because virtualSn then belongs to the other writer's numbering.
    const int32_t r = own ? WriterHistoryMemoryPlugin_virtualSnToSessionSn(wh, &sessionSn, nullptr, vs, sessionId)
                          : WriterHistoryMemoryPlugin_virtualSnToSessionSn(wh, &sessionSn, &vs->sn, nullptr, sessionId);
    if (r != 0) {
      return r;
    }
    // The result is one less than the first unacknowledged number, so gaps count as acknowledged.
    // With virtual numbers 3, 4 and 6 at session numbers 10, 11 and 12 and the session
    // acknowledged up to 11, the walk stops at 6 and returns 5.
    if (REDASequenceNumber_compare(sessionSn, lastAcked) > 0) {
      *virtualSn = vs->virtualSn;
      REDASequenceNumber_minusminus(virtualSn);
      return 0;
    }
    *virtualSn = vs->virtualSn;
  }
  return 0;
}

// Carries a reader's protocol acknowledgement into its durable subscription and then into the
// overall durable state of the history's own writer. firstUnacked is the first number not yet
// acknowledged, so a value of 8 covers numbers up to 7. The subscription manager must not be null,
// which callers check beforehand, and stored samples are left for a later
// WriterHistoryMemoryPlugin_changeNonProtocolAckState.
int32_t WriterHistoryMemoryPlugin_applyDurableReaderProtocolAck(WriterHistoryMemory *wh,
                                                                WriterHistoryRemoteReader *reader,
                                                                const REDASequenceNumber *firstUnacked,
                                                                const char *method) {
  WriterHistoryDurableSubscriptionManager *subscriptions = wh->_durableSubscriptionManager;
  int changed = 0;
  REDASequenceNumberListInterval acked{};
  WriterHistoryRemoteReaderManager_updateRemoteReaderProtocolAckState(wh->_remoteReaderManager, &changed, &acked,
                                                                      firstUnacked, reader);
  // If the reader's position did not move there is no new interval to merge, and both
  // recomputations can be skipped.
  if (!changed) {
    return 0;
  }
  if (!WriterHistoryDurableSubscriptionManager_updateDurSubAckState(subscriptions, nullptr, reader, &wh->_virtualGuid,
                                                                    &acked, nullptr)) {
    QEXLog_emitFatal(WriterHistoryLog_g_module, WriterHistoryLog_SUBMODULE_MEMORY, QEXLog_LEVEL_ERROR, method,
                     &QEX_LOG_ANY_FAILURE_s, "update durable subscription app ack state");
    return 2;
  }
  if (!WriterHistoryDurableSubscriptionManager_updateDurAckState(subscriptions, &wh->_virtualGuid)) {
    QEXLog_emitFatal(WriterHistoryLog_g_module, WriterHistoryLog_SUBMODULE_MEMORY, QEXLog_LEVEL_ERROR, method,
                     &QEX_LOG_ANY_FAILURE_s, "update dur ack state");
    return 2;
  }
  return 0;
}

// The virtual-writer information list: per virtual writer and session, the range of sequence
// numbers the session still holds.

namespace {

// Identifies nodes for the history's own GUID that go back to the pool when their last identity is
// removed, which is the case with access scope 2 and no batching. Such nodes are also kept out of
// the session's writer list when samples are added.
bool ownNodeRemovedWhenEmpty(WriterHistoryMemory *wh, const WriterHistoryMemoryVirtualWriterNode *node) {
  return wh->_property.accessScope == 2 && !wh->_property.batchEnabled && sameGuid(node->virtualGuid, wh->_virtualGuid);
}

// Looks up the node for a pair of GUID and session, and creates it if it is missing. Null means
// that the pool is exhausted or the insertion failed, and in the second case the buffer has gone
// back to the pool.
WriterHistoryMemoryVirtualWriterNode *findOrMakeInfoNode(WriterHistoryMemory *wh, const MIGRtpsGuid &guid,
                                                         int32_t sessionId, const char *method) {
  // A node on the stack serves as the search key, with just the GUID and the session filled in.
  WriterHistoryMemoryVirtualWriterNode key{};
  key.virtualGuid = guid;
  key.sessionId = sessionId;
  REDASkiplistNode *found = nullptr;
  int exact = 0;
  REDASkiplist_findNode(&wh->virtualWriterInfoList, &found, &exact, &key);
  if (exact) {
    return static_cast<WriterHistoryMemoryVirtualWriterNode *>(found->userData);
  }
  auto *node =
      static_cast<WriterHistoryMemoryVirtualWriterNode *>(REDAFastBufferPool_getBuffer(wh->virtualWriterNodePool));
  if (node == nullptr) {
    WHM_ERROR(method, &QEX_LOG_GET_FAILURE_s, "virtualWriterNode");
    return nullptr;
  }
  std::memset(static_cast<void *>(node), 0, sizeof(*node));
  // The key fields must be set before the insertion, since the skip list orders nodes by them.
  node->virtualGuid = guid;
  node->sessionId = sessionId;
  REDAInlineList_init(&node->identityList);
  REDAInlineListNode_init(&node->info.node);
  node->info.virtualGuid = guid;
  int exists = 0;
  if (REDASkiplist_assertNodeEA(&wh->virtualWriterInfoList, &exists, node, 0, 0) == nullptr || exists) {
    REDAFastBufferPool_returnBuffer(wh->virtualWriterNodePool, node);
    WHM_ERROR(method, &QEX_LOG_ASSERT_FAILURE_s, "virtualWriterNode");
    return nullptr;
  }
  return node;
}

// Takes a node out of both structures that can refer to it before its buffer returns to the pool.
// The skip list removal uses the node as its own key, so its contents have to be intact until
// then. An info record that was not linked to a session has a null inlineList and needs no
// unlinking.
void dropInfoNode(WriterHistoryMemory *wh, WriterHistoryMemoryVirtualWriterNode *node) {
  if (node->info.node.inlineList != nullptr) {
    REDAInlineList_removeNodeEA(node->info.node.inlineList, &node->info.node);
  }
  REDASkiplistNode *n = REDASkiplist_removeNodeEA(&wh->virtualWriterInfoList, node);
  if (n != nullptr) {
    REDASkiplist_freeNode(&wh->virtualWriterInfoList, n);
  }
  REDAFastBufferPool_returnBuffer(wh->virtualWriterNodePool, node);
}

}  // namespace

// Records where each virtual sample of the entry can be found: one identity per session sample
// under the history's GUID, and a second under the original writer if originalIdentities is given.
// Three virtual samples in two sessions make 6 identities, or 12 with originals. On failure it
// returns 2, and identities linked so far stay on their sample, where the removal routine finds
// them.
int32_t WriterHistoryMemoryPlugin_updateVirtualWriterInfoListOnAddSample(
    ZOVA_WriterHistory_Plugin *self, WriterHistoryMemory *wh, WriterHistoryMemoryEntry *entry,
    const ZOVA_WriterHistory_OriginalWriterInfo *originalIdentities) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_updateVirtualWriterInfoListOnAddSample";
  WHM_PRECONDITION(METHOD_NAME, self == ((void *)0) || wh == ((void *)0) || entry == ((void *)0), return 1);
  int32_t i = 0;
  // i advances in step with the entry's virtual samples and indexes originalIdentities, so that
  // array must have one element per virtual sample in the same order.
  for (REDAInlineListNode *v = REDAInlineList_getFirst(&entry->sampleInfoList); v != nullptr; v = v->next, ++i) {
    auto *vs = reinterpret_cast<WriterHistoryMemoryVirtualSample *>(v);
    for (REDAInlineListNode *l = REDAInlineList_getFirst(&entry->sessionSampleInfoList); l != nullptr; l = l->next) {
      ZOVA_WriterHistory_Sample *s = reinterpret_cast<SessionSampleInfo *>(l)->sessionSample;
      if (s == nullptr) continue;
      for (int j = 0; j < 2; ++j) {
        if (j == 1 && originalIdentities == nullptr) break;
        const MIGRtpsGuid guid = j == 0 ? wh->_virtualGuid : originalIdentities[i].writerGuid;
        const REDASequenceNumber virtualSn = j == 0 ? vs->virtualSn : originalIdentities[i].sn;
        WriterHistoryMemoryVirtualWriterNode *node = findOrMakeInfoNode(wh, guid, s->sessionId, METHOD_NAME);
        if (node == nullptr) {
          return 2;
        }
        auto *identity = static_cast<WriterHistoryMemorySampleIdentityNode *>(
            REDAFastBufferPool_getBuffer(wh->virtualSampleIdentityPool));
        if (identity == nullptr) {
          WHM_ERROR(METHOD_NAME, &QEX_LOG_GET_FAILURE_s, "sampleIdentityNode");
          return 2;
        }
        std::memset(static_cast<void *>(identity), 0, sizeof(*identity));
        REDAInlineListNode_init(&identity->node);
        REDAInlineListNode_init(&identity->sampleNode.node);
        // An identity is in two lists at once: its node links it to the virtual writer, and its
        // sampleNode links it to the virtual sample. The owner pointers lead back from either
        // side, so removal needs no search.
        identity->sampleNode.owner = identity;
        identity->sn = s->sn;
        identity->virtualSn = virtualSn;
        identity->owner = node;
        // This has to be evaluated before the identity is appended, since afterwards the list is
        // no longer empty and the start of the range would not be set.
        const bool first = REDAInlineList_getFirst(&node->identityList) == nullptr;
        REDAInlineList_addNodeToBackEA(&node->identityList, &identity->node);
        REDAInlineList_addNodeToBackEA(&vs->identityNodes, &identity->sampleNode.node);
        if (first) {
          node->info.virtualGuid = guid;
          // Despite their names, the lastReceived fields hold the start of the range and take the
          // oldest identity, while the lastAvailable fields below hold its end.
          node->info.lastReceivedRtpsSn = identity->sn;
          node->info.lastReceivedVirtualSn = virtualSn;
          // A node kept with an empty range is still linked to its session, so the inlineList test
          // prevents it from being added a second time when samples return.
          if (!ownNodeRemovedWhenEmpty(wh, node) && node->info.node.inlineList == nullptr) {
            REDAInlineList_addNodeToBackEA(&wh->_sessionManager->_sessions[s->sessionId].writerInfoVirtualWriters,
                                           &node->info.node);
          }
        }
        // The end of the range moves with every identity added, which relies on samples arriving
        // in ascending order. After numbers 5, 6 and 7 the range is 5 to 7.
        node->info.lastAvailableRtpsSn = identity->sn;
        node->info.lastAvailableVirtualSn = virtualSn;
      }
    }
  }
  return 0;
}

// Releases the identities of one virtual sample and brings the affected ranges up to date. The
// sample's list is emptied from the front, so a second call for the same sample has nothing to do.
int32_t WriterHistoryMemoryPlugin_updateVirtualWriterInfoListOnRemoveSample(
    WriterHistoryMemory *wh, WriterHistoryMemoryVirtualSample *vSampleInfo) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_updateVirtualWriterInfoListOnRemoveSample";
  WHM_PRECONDITION(METHOD_NAME, vSampleInfo == ((void *)0), return 1);
  while (REDAInlineListNode *n = REDAInlineList_getFirst(&vSampleInfo->identityNodes)) {
    // The list node is the start of the small record embedded in the identity, and its owner
    // pointer gives the identity itself. The identity cannot be reached by a direct cast because
    // the embedded record need not be its first member.
    auto *identity =
        static_cast<WriterHistoryMemorySampleIdentityNode *>(reinterpret_cast<WriterHistoryMemoryNode *>(n)->owner);
    REDAInlineList_removeNodeEA(&vSampleInfo->identityNodes, n);
    WriterHistoryMemoryVirtualWriterNode *node = identity->owner;
    REDAInlineList_removeNodeEA(&node->identityList, &identity->node);
    REDAInlineListNode *first = REDAInlineList_getFirst(&node->identityList);
    // Both ends are taken anew from the identities that are left, so removal from the front, the
    // middle or the back is handled alike. Removing 5 from 5, 6 and 7 leaves 6 to 7, and removing
    // 6 leaves 5 to 7.
    if (first != nullptr) {
      auto *f = reinterpret_cast<WriterHistoryMemorySampleIdentityNode *>(first);
      auto *l = reinterpret_cast<WriterHistoryMemorySampleIdentityNode *>(REDAInlineList_getLast(&node->identityList));
      node->info.lastReceivedRtpsSn = f->sn;
      node->info.lastReceivedVirtualSn = f->virtualSn;
      node->info.lastAvailableRtpsSn = l->sn;
      node->info.lastAvailableVirtualSn = l->virtualSn;
    } else if ((wh->_property.accessScope == 2 && !sameGuid(node->virtualGuid, wh->_virtualGuid)) ||
               wh->_property.batchEnabled) {
      // Kept with an empty range.
      node->info.lastReceivedRtpsSn = node->info.lastAvailableRtpsSn;
      REDASequenceNumber_plusplus(&node->info.lastReceivedRtpsSn);
      node->info.lastReceivedVirtualSn = node->info.lastAvailableVirtualSn;
      REDASequenceNumber_plusplus(&node->info.lastReceivedVirtualSn);
    } else {
      dropInfoNode(wh, node);
    }
    // The identity goes back to the pool last, because the steps above still read its owner.
    REDAFastBufferPool_returnBuffer(wh->virtualSampleIdentityPool, identity);
  }
  return 0;
}

// Moves a reader's starting point past what it has already acknowledged, through application
// acknowledgement, through its durable subscription, or both. Positions are worked out in virtual
// numbers and converted to the session's numbering at the end. An unknown reader or the historical
// session leaves the outputs as they were.
void WriterHistoryMemoryPlugin_adjustRelevanceForReader(ZOVA_WriterHistory_Plugin *self, WriterHistoryMemory *wh,
                                                        ZOVA_WriterHistory_Sample **sample,
                                                        REDASequenceNumber *nextRelevantSn,
                                                        const REDASequenceNumber *firstRelevantVirtualSn,
                                                        REDASequenceNumber *nextRelevantVirtualSn, int32_t sessionId,
                                                        const MIGRtpsGuid *remoteReaderGuid, const QEXNtpTime *now) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_findSample";
  WriterHistoryRemoteReader *reader =
      WriterHistoryRemoteReaderManager_findRemoteReader(wh->_remoteReaderManager, remoteReaderGuid, 0);
  if (reader == nullptr || sessionId == wh->_historicalSessionId) {
    return;
  }
  // Kept so that the session number can be put back if the conversion at the end gives no usable
  // result.
  const REDASequenceNumber remembered = *nextRelevantSn;
  bool adjusted = false;
  // Never past what the history will number next, never before what it holds.
  auto raiseTo = [&](const REDASequenceNumber &floor) {
    // The position is only ever raised, so of several floors the highest wins. With a position of
    // 5, a floor of 12 and a next virtual number of 10, the result is 10. The limit against
    // firstRelevantVirtualSn comes last and therefore takes precedence.
    if (REDASequenceNumber_compare(*nextRelevantVirtualSn, floor) < 0) {
      *nextRelevantVirtualSn = floor;
      if (REDASequenceNumber_compare(*nextRelevantVirtualSn, wh->_nextVirtualSn) > 0) {
        *nextRelevantVirtualSn = wh->_nextVirtualSn;
      }
      if (REDASequenceNumber_compare(*nextRelevantVirtualSn, *firstRelevantVirtualSn) < 0) {
        *nextRelevantVirtualSn = *firstRelevantVirtualSn;
      }
      adjusted = true;
    }
  };
  // A sample the reader already acknowledged is not sent again.
  auto dropIfAcked = [&](const REDASequenceNumber &firstUnacked) {
    // The sample was handed out on loan, so it is returned before the pointer is cleared. Dropping
    // the pointer alone would leave the loan open.
    if (*sample != nullptr && REDASequenceNumber_compare((*sample)->virtualSn, firstUnacked) < 0) {
      int32_t reusable = 0;
      WriterHistoryMemoryPlugin_returnSampleLoan(self, &reusable, wh, *sample, now);
      *sample = nullptr;
    }
  };
  if (reader->isAppAck) {
    // If the refresh fails, the error is logged and the reader's state already in memory is used.
    if (!WriterHistoryRemoteReaderManager_refreshRemoteReaderInfo(wh->_remoteReaderManager, reader, nullptr)) {
      WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "refresh remote reader info from database");
    }
    raiseTo(reader->firstNonAppAckedSn);
    dropIfAcked(reader->firstNonAppAckedSn);
  }
  if (reader->hasDurableSubscription && wh->_durableSubscriptionManager != nullptr) {
    WriterHistoryDurableSubscription *d = WriterHistoryDurableSubscriptionManager_findDurSub(
        wh->_durableSubscriptionManager, reader->durableSubscriptionName);
    if (d != nullptr) {
      WriterHistoryRemoteReaderManager_refreshDurSubLastProtocolAckSn(wh->_durableSubscriptionManager, d);
      // lastProtocolAckSn is the last acknowledged number, whereas raiseTo and dropIfAcked expect
      // the first one not acknowledged, hence the step of one. A last number of 10 gives 11, and
      // sample 10 is dropped while 11 is kept. It is read after the refresh above so that it is
      // current.
      REDASequenceNumber after = d->lastProtocolAckSn;
      REDASequenceNumber_plusplus(&after);
      raiseTo(after);
      dropIfAcked(after);
    }
  }
  // The session number is recalculated only if the virtual position moved, which keeps the
  // caller's value when there was nothing to skip.
  if (adjusted) {
    WriterHistoryMemoryPlugin_virtualSnToSessionSn(wh, nextRelevantSn, nextRelevantVirtualSn, nullptr, sessionId);
    // This pair of values is treated as the unknown number, which results when the entry found has
    // no record in the session. The caller's earlier number is then better than none.
    if (nextRelevantSn->high == -1 && nextRelevantSn->low == 0xFFFFFFFFu) {
      *nextRelevantSn = remembered;
    }
  }
}
