// The matched statistics of a reliable writer: per remote reader and per writer locator, the
// carrying of an event counted for one over to the other, and the get and set operations.
#include <cstring>

#include "netio/sender.h"
#include "protocol/commend_log.h"
#include "protocol/writer_service.h"

namespace {

// Keeps two sets of statistics about a reliable writer's traffic, one per matched reader and one
// per destination locator, and lets callers read or replace them. The update functions take an
// event counted on one side, follow the weak references stored in that record and add the event to
// the records on the other side. The get and set functions first resolve the writer to its oid,
// then walk the table records that share it and hand the stored block to a small function while
// its read-write area is open. An opened area is finished before the cursor moves on.
constexpr uint32_t SUB = COMMENDLog_SUBMODULE_SR_WRITER;

// The group of four counters of an event kind (the first of 0x02, 0x08, 0x10, 0x01, 0x04 that is
// set), or null.
template <typename Stats>
uint64_t *groupOf(Stats *s, uint32_t kind) {
  // The order of the tests decides when several bits are set: kind 0x0A holds both 0x02 and 0x08
  // and is taken as pushed alone. The pointer returned is to the first counter of the group, which
  // is what COMMENDStatistics_addEvent expects.
  if (kind & COMMEND_SRW_STATS_EVENT_PUSHED) return &s->pushed_sample_count;
  if (kind & COMMEND_SRW_STATS_EVENT_PULLED) return &s->pulled_sample_count;
  if (kind & COMMEND_SRW_STATS_EVENT_HEARTBEAT) return &s->sent_heartbeat_count;
  if (kind & COMMEND_SRW_STATS_EVENT_GAP) return &s->sent_gap_count;
  if (kind & COMMEND_SRW_STATS_EVENT_FILTERED) return &s->filtered_sample_count;
  return nullptr;
}

// count and its change += 1, bytes and its change += the unsigned amount.

template <typename Stats>
void clearChanges(Stats *s, int counters) {
  // Treats the block as a flat array of 64-bit words in which every total is followed by its
  // change, so the odd words are the changes. With counters = 20 it zeroes words 1, 3, ... 19 and
  // leaves the ten totals alone. A field added to the statistics must keep this pairing, and the
  // counts passed by the callers must follow the size of the block.
  auto *words = reinterpret_cast<uint64_t *>(s);
  for (int i = 1; i < counters; i += 2) words[i] = 0;
}

// The writer's key through the worker's writer cursor: 0 when the writer is not there.
bool writerOidOf(COMMENDSrWriterService *me, uint32_t *oid, const REDAWeakReference *writer, const char *method,
                 REDAWorker *worker) {
  // Writes *oid only on success. A writer that is no longer in the table gives false without a log
  // entry, while a record without a key is logged; the cursor is finished in both cases.
  REDACursor *c = COMMENDSrWriterService_startCursor(me->_writerCursorPW[2], worker, method,
                                                     COMMEND_SRW_WRITER_TABLE_NAME, false);
  if (c == nullptr) return false;
  bool ok = false;
  if (REDACursor_gotoWeakReference(c, nullptr, writer)) {
    const auto *key = static_cast<const uint32_t *>(REDACursor_getKey(c));
    if (key == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, COMMEND_SRW_WRITER_TABLE_NAME);
    } else {
      *oid = *key;
      ok = true;
    }
  }
  REDACursor_finish(c);
  return ok;
}

// Walks the writer's remote readers to the one of guid and runs f on its block.
template <typename F>
int withReaderStats(COMMENDSrWriterService *me, const MIGRtpsGuid *guid, const REDAWeakReference *writer,
                    const char *method, REDAWorker *worker, F f) {
  // f runs at most once, with the record's read-write area open, and the result is 1 only when it
  // has run. A writer that cannot be resolved, a reader that is not matched and a record without
  // statistics all give 0.
  uint32_t oid = 0;
  if (!writerOidOf(me, &oid, writer, method, worker)) return 0;
  REDACursor *c = COMMENDSrWriterService_startCursor(me->_remoteReaderCursorPW[3], worker, method,
                                                     COMMEND_SRW_REMOTE_READER_TABLE_NAME, false);
  if (c == nullptr) return 0;
  // A GUID the writer is not matched with is not found: the caller learns it from the result.
  int ok = 0;
  // The walk relies on the table being ordered by writer oid first. The search key has the wanted
  // oid and an all-zero GUID, so with records (4,x), (5,a), (5,b), (6,c) and oid 5 it lands on
  // (5,a), and the oid test below ends the walk at (6,c).
  COMMENDSrWriterRemoteReaderKey first{};
  first.writerOid = oid;
  bool more = REDACursor_gotoKeyLargerOrEqual(c, nullptr, &first) != 0;
  while (more) {
    const auto *key = static_cast<const COMMENDSrWriterRemoteReaderKey *>(REDACursor_getKey(c));
    if (key == nullptr || key->writerOid != oid) break;
    if (key->readerGuid.prefix.hostId == guid->prefix.hostId && key->readerGuid.prefix.appId == guid->prefix.appId &&
        key->readerGuid.prefix.instanceId == guid->prefix.instanceId && key->readerGuid.objectId == guid->objectId) {
      auto *rw = static_cast<COMMENDSrWriterRemoteReaderRW *>(REDACursor_modifyReadWriteArea(c, nullptr));
      // A record that exists but has no statistics block is an error, unlike a GUID that is not
      // found. The area was opened in that case, so it has to be finished before leaving the loop.
      if (rw == nullptr || rw->stats == nullptr) {
        if (rw != nullptr) REDACursor_finishReadWriteArea(c);
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "copy matched stats");
        break;
      }
      f(rw->stats);
      REDACursor_finishReadWriteArea(c);
      ok = 1;
      break;
    }
    more = REDACursor_gotoNext(c) != 0;
  }
  REDACursor_finish(c);
  return ok;
}

// Walks the writer's locators whose destination has the locator and runs f on each block.
template <typename F>
int withLocatorStats(COMMENDSrWriterService *me, const QEXNetioLocator *locator, const REDAWeakReference *writer,
                     const char *method, REDAWorker *worker, F f) {
  // Unlike withReaderStats, this returns 1 when no locator matches: f has then simply not run. 0
  // means that a lookup or a record failed.
  uint32_t oid = 0;
  if (!writerOidOf(me, &oid, writer, method, worker)) return 0;
  REDACursor *c = COMMENDSrWriterService_startCursor(me->_locatorCursorPW[2], worker, method,
                                                     COMMEND_SRW_WRITER_LOCATOR_TABLE_NAME, false);
  if (c == nullptr) return 0;
  int ok = 1;
  COMMENDSrWriterLocatorKey first{};
  // Starts from the writer's oid with the multicast flag at 0. The loop tests the oid but never
  // the flag, so unicast and multicast records with the same destination are both reached.
  first.writerOid = oid;
  first.isMulticast = 0;
  REDAWeakReference_setInvalid(&first.destinationWR);
  bool more = REDACursor_gotoKeyLargerOrEqual(c, nullptr, &first) != 0;
  while (more) {
    const auto *key = static_cast<const COMMENDSrWriterLocatorKey *>(REDACursor_getKey(c));
    if (key == nullptr || key->writerOid != oid) break;
    QEXNetioLocator l{};
    // The key holds only a weak reference to the destination, so the sender has to turn it into a
    // locator before it can be compared. A failure ends the walk with 0, but blocks that f has
    // already handled keep what it did to them.
    if (!QEXNetioSender_getLocatorFromWR(me->_facade->sender, &l, &key->destinationWR, worker)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "getLocatorFromWR");
      ok = 0;
      break;
    }
    if (QEXNetioLocator_compare(&l, locator) == 0) {
      auto *rw = static_cast<COMMENDSrWriterLocatorRW *>(REDACursor_modifyReadWriteArea(c, nullptr));
      if (rw == nullptr || rw->matchedStats == nullptr) {
        if (rw != nullptr) REDACursor_finishReadWriteArea(c);
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "copy matched stats");
        ok = 0;
        break;
      }
      f(rw->matchedStats);
      // No break follows a match, because several of the writer's records can resolve to the same
      // locator.
      REDACursor_finishReadWriteArea(c);
    }
    more = REDACursor_gotoNext(c) != 0;
  }
  REDACursor_finish(c);
  return ok;
}

// Runs f on the block of each of the locator's named readers. A reader that has left since it
// was entered is passed over with a warning: the others are still reached.
template <typename F>
int forLocatorReaders(const COMMENDSrWriterLocatorRW *rwLocator, REDACursor *readers, const char *method, F f) {
  // The stored count is cut to the size of the reference array before it is used as a loop bound;
  // a count of zero or less runs nothing and still returns 1.
  int32_t count = rwLocator->remoteReaderCount;
  if (count > COMMEND_SRW_LOCATOR_READER_MAX) count = COMMEND_SRW_LOCATOR_READER_MAX;
  for (int32_t i = 0; i < count; ++i) {
    if (!REDACursor_gotoWeakReference(readers, nullptr, &rwLocator->remoteReaderWR[i])) {
      COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &COMMENDLog_GOTO_WR_FAILURE_s,
                  COMMEND_SRW_REMOTE_READER_TABLE_NAME);
      continue;
    }
    auto *rw = static_cast<COMMENDSrWriterRemoteReaderRW *>(REDACursor_modifyReadWriteArea(readers, nullptr));
    // Unlike a reader that has left, a record that cannot be opened stops the loop. Readers
    // handled before it keep their changes, so a result of 0 does not mean that nothing was done.
    if (rw == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, COMMEND_SRW_REMOTE_READER_TABLE_NAME);
      return 0;
    }
    // f receives the whole record rather than its statistics, so a caller that needs rw->stats
    // must check it for null itself.
    f(rw);
    REDACursor_finishReadWriteArea(readers);
  }
  return 1;
}

}  // namespace

// Adds an event counted for a reader to each locator through which that reader is reached. On a
// failed lookup it stops and returns 0, leaving the locators before it already counted.
int COMMENDSrWriterServiceMatchedStats_updateLocatorFromRemoteReader(
    COMMENDSrWriterService *me, const COMMENDSrWriterRemoteReaderRO *,
    const COMMENDSrWriterRemoteReaderRW *rwRemoteReader, uint32_t kind, uint32_t bytes, REDACursor *locatorCursor,
    REDAWorker *worker) {
  const char *method = "COMMENDSrWriterServiceMatchedStats_updateLocatorFromRemoteReader";
  COMMEND_preconditionNoText(SUB, method, me == nullptr || rwRemoteReader == nullptr || worker == nullptr, return 0);
  // The caller may lend a cursor, whose position this function changes; only a cursor started here
  // is finished at the end.
  REDACursor *c = locatorCursor;
  if (c == nullptr) {
    c = COMMENDSrWriterService_startCursor(me->_locatorCursorPW[1], worker, method,
                                           COMMEND_SRW_WRITER_LOCATOR_TABLE_NAME, false);
    if (c == nullptr) return 0;
  }
  // A reader with at least one multicast locator is counted on its multicast locators alone. With
  // 1 multicast and 2 unicast locators, one record is updated, not three. Array, count and limit
  // must all be chosen by the same flag.
  const bool multicast = rwRemoteReader->multicastLocatorCount > 0;
  const REDAWeakReference *wrs = multicast ? rwRemoteReader->multicastLocatorWRs : rwRemoteReader->unicastLocatorWRs;
  int32_t count = multicast ? rwRemoteReader->multicastLocatorCount : rwRemoteReader->unicastLocatorCount;
  const int32_t max = multicast ? COMMEND_SRW_MULTICAST_LOCATOR_MAX : COMMEND_SRW_UNICAST_LOCATOR_MAX;
  if (count > max) count = max;
  int ok = 1;
  for (int32_t i = 0; i < count; ++i) {
    if (!REDACursor_gotoWeakReference(c, nullptr, &wrs[i])) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_GOTO_WR_FAILURE_s,
                  COMMEND_SRW_WRITER_LOCATOR_TABLE_NAME);
      ok = 0;
      break;
    }
    auto *rw = static_cast<COMMENDSrWriterLocatorRW *>(REDACursor_modifyReadWriteArea(c, nullptr));
    if (rw == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, COMMEND_SRW_WRITER_LOCATOR_TABLE_NAME);
      ok = 0;
      break;
    }
    // A locator without a statistics block, or a kind with no known bit, is skipped and does not
    // make the result 0.
    uint64_t *group = rw->matchedStats != nullptr ? groupOf(rw->matchedStats, kind) : nullptr;
    // A unicast locator does not count filtered samples.
    if (group != nullptr && !(!multicast && group == &rw->matchedStats->filtered_sample_count)) {
      COMMENDStatistics_addEvent(group, bytes);
    }
    REDACursor_finishReadWriteArea(c);
  }
  if (locatorCursor == nullptr) REDACursor_finish(c);
  return ok;
}

// Adds an event counted for a locator to each reader named in that locator's record. The reader
// cursor is the caller's: it is moved here but not finished.
int COMMENDSrWriterServiceMatchedStats_updateRemoteReaderFromLocator(COMMENDSrWriterService *,
                                                                     const COMMENDSrWriterLocatorRW *rwLocator,
                                                                     uint32_t kind, uint32_t bytes,
                                                                     REDACursor *remoteReaderCursor,
                                                                     REDAWorker *worker) {
  const char *method = "COMMENDSrWriterServiceMatchedStats_updateRemoteReaderFromLocator";
  COMMEND_preconditionNoText(SUB, method, rwLocator == nullptr || remoteReaderCursor == nullptr || worker == nullptr,
                             return 0);
  // Pushed samples, heartbeats and GAPs reach the readers' blocks; repairs and filtered samples
  // are counted by the readers' own paths.
  uint64_t COMMENDMatchedSubscriptionStats::*member = nullptr;
  // Tests the bits in the same order as groupOf, so a kind with several bits is put in the same
  // group on both sides. The pulled test has to stand before the heartbeat and GAP tests for that
  // reason, although it only returns.
  if (kind & COMMEND_SRW_STATS_EVENT_PUSHED) {
    member = &COMMENDMatchedSubscriptionStats::pushed_sample_count;
  } else if (kind & COMMEND_SRW_STATS_EVENT_PULLED) {
    return 1;
  } else if (kind & COMMEND_SRW_STATS_EVENT_HEARTBEAT) {
    member = &COMMENDMatchedSubscriptionStats::sent_heartbeat_count;
  } else if (kind & COMMEND_SRW_STATS_EVENT_GAP) {
    member = &COMMENDMatchedSubscriptionStats::sent_gap_count;
  } else {
    return 1;
  }
  return forLocatorReaders(rwLocator, remoteReaderCursor, method, [&](COMMENDSrWriterRemoteReaderRW *rw) {
    // The member pointer names the first counter of a group, and applying it to each reader's
    // block gives addEvent its address. Readers without a block are passed over.
    if (rw->stats != nullptr) COMMENDStatistics_addEvent(&(rw->stats->*member), bytes);
  });
}

// Stamps each of the locator's readers with the time of a virtual heartbeat.
int COMMENDSrWriterServiceMatchedStats_updateRemoteReaderTimeOfLastVirtualHbFromLocator(
    COMMENDSrWriterService *me, const COMMENDSrWriterLocatorRW *rwLocator, REDACursor *remoteReaderCursor,
    REDAWorker *worker) {
  const char *method = "COMMENDSrWriterServiceMatchedStats_updateRemoteReaderTimeOfLastVirtualHbFromLocator";
  COMMEND_preconditionNoText(
      SUB, method, me == nullptr || rwLocator == nullptr || remoteReaderCursor == nullptr || worker == nullptr,
      return 0);
  QEXClock *clock = me->_facade->internalClock;
  return forLocatorReaders(rwLocator, remoteReaderCursor, method, [&](COMMENDSrWriterRemoteReaderRW *rw) {
    // The clock is read anew for each reader, so the stamps may differ slightly. A clock that is
    // absent or fails is logged for each reader but does not change the result, which reflects
    // only whether the records could be opened.
    if (clock == nullptr || !clock->getTime(clock, &rw->timeOfLastVirtualHeartbeat)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_GET_FAILURE_s, "time");
    }
  });
}

// Copies one reader's statistics out. When the reader is not found, the result is 0 and *status is
// left as it was.
int COMMENDSrWriterService_getMatchedSubscriptionStatistics(COMMENDWriterService *service,
                                                            COMMENDMatchedSubscriptionStats *status,
                                                            const MIGRtpsGuid *guid, const REDAWeakReference *writer,
                                                            int32_t clearChange, REDAWorker *worker) {
  const char *method = "COMMENDSrWriterService_getMatchedSubscriptionStatistics";
  auto *me = reinterpret_cast<COMMENDSrWriterService *>(service);
  COMMEND_precondition(SUB, method,
                       me == ((void *)0) || writer == ((void *)0) || status == ((void *)0) || guid == ((void *)0) ||
                           worker == ((void *)0),
                       return 0);
  return withReaderStats(me, guid, writer, method, worker, [&](COMMENDMatchedSubscriptionStats *stored) {
    *status = *stored;
    // Clearing comes after the copy and inside the same open area, so the caller receives the
    // changes being reset: a total of 7 with a change of 3 is returned as 7 and 3 and stays as 7
    // and 0. The 30 words are 15 pairs.
    if (clearChange != 0) clearChanges(stored, 30);
  });
}

// Replaces the whole stored block, totals and changes alike, with the caller's.
int COMMENDSrWriterService_setMatchedSubscriptionStatistics(COMMENDWriterService *service,
                                                            const COMMENDMatchedSubscriptionStats *status,
                                                            const MIGRtpsGuid *guid, const REDAWeakReference *writer,
                                                            REDAWorker *worker) {
  const char *method = "COMMENDSrWriterService_setMatchedSubscriptionStatistics";
  auto *me = reinterpret_cast<COMMENDSrWriterService *>(service);
  COMMEND_precondition(SUB, method,
                       me == ((void *)0) || writer == ((void *)0) || status == ((void *)0) || guid == ((void *)0) ||
                           worker == ((void *)0),
                       return 0);
  return withReaderStats(me, guid, writer, method, worker,
                         [&](COMMENDMatchedSubscriptionStats *stored) { *stored = *status; });
}

// Adds up the statistics of all the writer's records that resolve to the locator. The caller must
// hand in *status already zeroed to get a plain total, since the sums are added to what it holds.
int COMMENDSrWriterService_getMatchedSubscriptionStatisticsByLocator(COMMENDWriterService *service,
                                                                     COMMENDMatchedLocatorStats *status,
                                                                     const QEXNetioLocator *locator,
                                                                     const REDAWeakReference *writer,
                                                                     int32_t clearChange, REDAWorker *worker) {
  const char *method = "COMMENDSrWriterService_getMatchedSubscriptionStatisticsByLocator";
  auto *me = reinterpret_cast<COMMENDSrWriterService *>(service);
  COMMEND_precondition(SUB, method,
                       me == ((void *)0) || writer == ((void *)0) || status == ((void *)0) || locator == ((void *)0) ||
                           worker == ((void *)0),
                       return 0);
  return withLocatorStats(me, locator, writer, method, worker, [&](COMMENDMatchedLocatorStats *stored) {
    auto *sum = reinterpret_cast<uint64_t *>(status);
    const auto *add = reinterpret_cast<const uint64_t *>(stored);
    // Works word by word over both structures, so totals and changes are summed alike: two records
    // with 4 and 6 pushed samples add 10 to the first word.
    for (size_t i = 0; i < sizeof *stored / sizeof(uint64_t); ++i) sum[i] += add[i];
    // Resets the 10 changes of this record only after they have been added to the sum.
    if (clearChange != 0) clearChanges(stored, 20);
  });
}

// Stores the whole of *status in each matching record, not a share of it. The result is also 1
// when no record matches and nothing was stored.
int COMMENDSrWriterService_setMatchedSubscriptionStatisticsByLocator(COMMENDWriterService *service,
                                                                     const COMMENDMatchedLocatorStats *status,
                                                                     const QEXNetioLocator *locator,
                                                                     const REDAWeakReference *writer,
                                                                     REDAWorker *worker) {
  const char *method = "COMMENDSrWriterService_setMatchedSubscriptionStatisticsByLocator";
  auto *me = reinterpret_cast<COMMENDSrWriterService *>(service);
  COMMEND_precondition(SUB, method,
                       me == ((void *)0) || writer == ((void *)0) || status == ((void *)0) || locator == ((void *)0) ||
                           worker == ((void *)0),
                       return 0);
  return withLocatorStats(me, locator, writer, method, worker,
                          [&](COMMENDMatchedLocatorStats *stored) { *stored = *status; });
}
