// The statistics of the best-effort writers: the local record of each writer, the matched record
// of each remote reader and the locator record of each destination group, read and written for
// the publish/subscribe layer, and the two operations that carry one send into the records of
// the groups and readers it reached.
#include <cstring>

#include "netio/sender.h"
#include "protocol/be_writer_local.h"
#include "protocol/be_writer_service.h"
#include "protocol/commend_log.h"

namespace {

using namespace commend_bew;

// The _change twins are the odd words of the first `counters` words.
template <typename Stats>
void clearChanges(Stats *s, int counters) {
  auto *words = reinterpret_cast<uint64_t *>(s);
  for (int i = 1; i < counters; i += 2) words[i] = 0;
}

// The writer's local record, open for change through the worker's writer cursor; the cursor is
// returned for closing. Null after logging.
COMMENDLocalWriterStatistics *openLocal(COMMENDBeWriterService *me, REDACursor **out, const REDAWeakReference *writer,
                                        const char *method, REDAWorker *worker) {
  REDACursor *c = COMMENDBeWriterService_startCursor(me->writerCursor, worker, method, WT, false);
  if (c == nullptr) return nullptr;
  if (!REDACursor_gotoWeakReference(c, nullptr, writer)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_GOTO_WR_FAILURE_s, WT);
    REDACursor_finish(c);
    return nullptr;
  }
  auto *rw = static_cast<COMMENDBeWriterRW *>(REDACursor_modifyReadWriteArea(c, nullptr));
  if (rw == nullptr || rw->statistics == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "modify local writer statistics");
    if (rw != nullptr) REDACursor_finishReadWriteArea(c);
    REDACursor_finish(c);
    return nullptr;
  }
  *out = c;
  return rw->statistics;
}

void close(REDACursor *c) {
  REDACursor_finishReadWriteArea(c);
  REDACursor_finish(c);
}

// The object id of the writer; false (without a message) when it is gone.
bool writerOidOf(COMMENDBeWriterService *me, uint32_t *oid, const REDAWeakReference *writer, const char *method,
                 REDAWorker *worker) {
  REDACursor *c = COMMENDBeWriterService_startCursor(me->writerCursor2, worker, method, WT, false);
  if (c == nullptr) return false;
  bool ok = false;
  if (REDACursor_gotoWeakReference(c, nullptr, writer)) {
    if (const auto *key = static_cast<const uint32_t *>(REDACursor_getKey(c))) {
      *oid = *key;
      ok = true;
    } else {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, WT);
    }
  }
  REDACursor_finish(c);
  return ok;
}

// Calls f on the matched record of the writer's reader with the GUID. 1 when done, 0 when the
// reader is not matched or a step failed.
template <typename F>
int withReader(COMMENDBeWriterService *me, const MIGRtpsGuid *guid, const REDAWeakReference *writer,
               const char *method, REDAWorker *worker, F f) {
  uint32_t oid = 0;
  if (!writerOidOf(me, &oid, writer, method, worker)) return 0;
  REDACursor *c = COMMENDBeWriterService_startCursor(me->remoteReaderCursor, worker, method, RT, false);
  if (c == nullptr) return 0;
  const COMMENDBeRemoteReaderKey key{oid, *guid};
  int ok = 0;
  if (REDACursor_gotoKeyEqual(c, nullptr, &key)) {
    auto *rr = static_cast<COMMENDBeRemoteReaderRW *>(REDACursor_modifyReadWriteArea(c, nullptr));
    if (rr == nullptr || rr->statistics == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "copy matched stats");
    } else {
      f(rr->statistics);
      ok = 1;
    }
    if (rr != nullptr) REDACursor_finishReadWriteArea(c);
  }
  REDACursor_finish(c);
  return ok;
}

// Calls f on the locator record of every group of the writer whose destination has the locator.
template <typename F>
int withLocator(COMMENDBeWriterService *me, const QEXNetioLocator *locator, const REDAWeakReference *writer,
                const char *method, REDAWorker *worker, F f) {
  uint32_t oid = 0;
  if (!writerOidOf(me, &oid, writer, method, worker)) return 0;
  REDACursor *c = COMMENDBeWriterService_startCursor(me->groupCursor, worker, method, GT, false);
  if (c == nullptr) return 0;
  COMMENDBeGroupKey first{};
  first.writerOid = oid;
  first.destinationMessageSizeMax = -1;
  REDAWeakReference_setInvalid(&first.destination);
  int ok = 1;
  for (int more = REDACursor_gotoKeyLargerOrEqual(c, nullptr, &first); more; more = REDACursor_gotoNext(c)) {
    const auto *key = static_cast<const COMMENDBeGroupKey *>(REDACursor_getKey(c));
    if (key == nullptr || key->writerOid != oid) break;
    if (!COMMENDBeWriterService_isValidReference(key->destination)) continue;  // the writer's own group
    QEXNetioLocator l{};
    if (!QEXNetioSender_getLocatorFromWR(me->facade->sender, &l, &key->destination, worker)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "getLocatorFromWR");
      ok = 0;
      break;
    }
    if (QEXNetioLocator_compare(&l, locator) != 0) continue;
    auto *g = static_cast<COMMENDBeGroupRW *>(REDACursor_modifyReadWriteArea(c, nullptr));
    if (g == nullptr || g->statistics == nullptr) {
      if (g != nullptr) REDACursor_finishReadWriteArea(c);
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "copy matched stats");
      ok = 0;
      break;
    }
    f(g->statistics);
    REDACursor_finishReadWriteArea(c);
  }
  REDACursor_finish(c);
  return ok;
}

}  // namespace

int COMMENDBeWriterService_getLocalWriterStatistics(COMMENDWriterService *service,
                                                    COMMENDLocalWriterStatistics *stats,
                                                    const REDAWeakReference *writer, int32_t clearChange,
                                                    REDAWorker *worker) {
  const char *method = "COMMENDBeWriterService_getLocalWriterStatistics";
  COMMENDBeWriterService *me = asService(service);
  COMMEND_precondition(SUB, method, me == ((void *)0) || stats == ((void *)0) || worker == ((void *)0), return 0);
  COMMEND_preconditionNoText(SUB, method, writer == nullptr, return 0);
  REDACursor *c = nullptr;
  COMMENDLocalWriterStatistics *stored = openLocal(me, &c, writer, method, worker);
  if (stored == nullptr) return 0;
  *stats = *stored;
  if (clearChange) clearChanges(stored, 30);
  close(c);
  return 1;
}

int COMMENDBeWriterService_setLocalWriterStatistics(COMMENDWriterService *service,
                                                    const COMMENDLocalWriterStatistics *stats,
                                                    const REDAWeakReference *writer, REDAWorker *worker) {
  const char *method = "COMMENDBeWriterService_setLocalWriterStatistics";
  COMMENDBeWriterService *me = asService(service);
  COMMEND_precondition(SUB, method, me == ((void *)0) || stats == ((void *)0) || worker == ((void *)0), return 0);
  COMMEND_preconditionNoText(SUB, method, writer == nullptr, return 0);
  REDACursor *c = nullptr;
  COMMENDLocalWriterStatistics *stored = openLocal(me, &c, writer, method, worker);
  if (stored == nullptr) return 0;
  *stored = *stats;
  close(c);
  return 1;
}

int COMMENDBeWriterService_getMatchedSubscriptionStatistics(COMMENDWriterService *service,
                                                            COMMENDMatchedSubscriptionStats *status,
                                                            const MIGRtpsGuid *guid, const REDAWeakReference *writer,
                                                            int32_t clearChange, REDAWorker *worker) {
  const char *method = "COMMENDBeWriterService_getMatchedSubscriptionStatistics";
  COMMENDBeWriterService *me = asService(service);
  COMMEND_precondition(SUB, method,
                       me == ((void *)0) || writer == ((void *)0) || status == ((void *)0) || guid == ((void *)0) ||
                           worker == ((void *)0),
                       return 0);
  // A GUID the writer is not matched with is not found: the caller learns it from the result.
  return withReader(me, guid, writer, method, worker, [&](COMMENDMatchedSubscriptionStats *stored) {
    *status = *stored;
    if (clearChange) clearChanges(stored, 30);
  });
}

int COMMENDBeWriterService_setMatchedSubscriptionStatistics(COMMENDWriterService *service,
                                                            const COMMENDMatchedSubscriptionStats *status,
                                                            const MIGRtpsGuid *guid, const REDAWeakReference *writer,
                                                            REDAWorker *worker) {
  const char *method = "COMMENDBeWriterService_setMatchedSubscriptionStatistics";
  COMMENDBeWriterService *me = asService(service);
  COMMEND_precondition(SUB, method,
                       me == ((void *)0) || writer == ((void *)0) || status == ((void *)0) || guid == ((void *)0) ||
                           worker == ((void *)0),
                       return 0);
  return withReader(me, guid, writer, method, worker,
                    [&](COMMENDMatchedSubscriptionStats *stored) { *stored = *status; });
}

int COMMENDBeWriterService_getMatchedSubscriptionStatisticsByLocator(COMMENDWriterService *service,
                                                                     COMMENDMatchedLocatorStats *status,
                                                                     const QEXNetioLocator *locator,
                                                                     const REDAWeakReference *writer,
                                                                     int32_t clearChange, REDAWorker *worker) {
  const char *method = "COMMENDBeWriterService_getMatchedSubscriptionStatisticsByLocator";
  COMMENDBeWriterService *me = asService(service);
  COMMEND_precondition(SUB, method,
                       me == ((void *)0) || writer == ((void *)0) || status == ((void *)0) ||
                           locator == ((void *)0) || worker == ((void *)0),
                       return 0);
  return withLocator(me, locator, writer, method, worker, [&](COMMENDMatchedLocatorStats *stored) {
    auto *out = reinterpret_cast<uint64_t *>(status);
    const auto *in = reinterpret_cast<const uint64_t *>(stored);
    for (size_t i = 0; i < sizeof *stored / sizeof(uint64_t); ++i) out[i] += in[i];
    if (clearChange) clearChanges(stored, 20);
  });
}

int COMMENDBeWriterService_setMatchedSubscriptionStatisticsByLocator(COMMENDWriterService *service,
                                                                     const COMMENDMatchedLocatorStats *status,
                                                                     const QEXNetioLocator *locator,
                                                                     const REDAWeakReference *writer,
                                                                     REDAWorker *worker) {
  const char *method = "COMMENDBeWriterService_setMatchedSubscriptionStatisticsByLocator";
  COMMENDBeWriterService *me = asService(service);
  COMMEND_precondition(SUB, method,
                       me == ((void *)0) || writer == ((void *)0) || status == ((void *)0) ||
                           locator == ((void *)0) || worker == ((void *)0),
                       return 0);
  return withLocator(me, locator, writer, method, worker,
                     [&](COMMENDMatchedLocatorStats *stored) { *stored = *status; });
}

int COMMENDBeWriterServiceMatchedStats_updateGroupFromRemoteReader(COMMENDBeWriterService *me,
                                                                   const COMMENDBeRemoteReaderRO *,
                                                                   const COMMENDBeRemoteReaderRW *rr,
                                                                   const COMMENDBeWriterRW *, const uint32_t *writerKey,
                                                                   int32_t mode, uint32_t octets, REDACursor *groups,
                                                                   REDAWorker *worker) {
  const char *method = "COMMENDBeWriterServiceMatchedStats_updateGroupFromRemoteReader";
  COMMEND_preconditionNoText(SUB, method,
                             me == nullptr || rr == nullptr || writerKey == nullptr || groups == nullptr ||
                                 worker == nullptr,
                             return 0);
  const bool multicast = rr->multicastDestinationCount > 0;
  const REDAWeakReference *dests = multicast ? rr->multicastDestinations : rr->unicastDestinations;
  const int32_t count = multicast ? rr->multicastDestinationCount : rr->unicastDestinationCount;
  for (int32_t i = 0; i < count; ++i) {
    int32_t size = 0, gather = 0;
    if (!QEXNetioSender_queryLeastCommonCapability(me->facade->sender, &size, &gather, nullptr, &dests[i], 1,
                                                   worker)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_GOTO_KEY_FAILURE_s, GT);
      return 0;
    }
    COMMENDBeGroupKey k{};
    k.writerOid = *writerKey;
    k.destinationMessageSizeMax = size;
    k.destination = dests[i];
    k.isMulticast = multicast ? 1 : 0;
    if (!REDACursor_gotoKeyEqual(groups, nullptr, &k)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_GOTO_KEY_FAILURE_s, GT);
      return 0;
    }
    auto *g = static_cast<COMMENDBeGroupRW *>(REDACursor_modifyReadWriteArea(groups, nullptr));
    if (g == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, GT);
      return 0;
    }
    COMMENDBeWriterStats_count(g->statistics, mode, octets);
    REDACursor_finishReadWriteArea(groups);
  }
  return 1;
}

int COMMENDBeWriterServiceMatchedStats_updateRemoteReaderFromGroup(COMMENDBeWriterService *me,
                                                                   const COMMENDBeGroupRW *g, int32_t mode,
                                                                   uint32_t octets, REDACursor *readers,
                                                                   REDAWorker *worker) {
  const char *method = "COMMENDBeWriterServiceMatchedStats_updateRemoteReaderFromGroup";
  COMMEND_preconditionNoText(SUB, method, me == nullptr || g == nullptr || worker == nullptr, return 0);
  REDACursor *c = readers;
  if (c == nullptr) {
    c = COMMENDBeWriterService_startCursor(me->remoteReaderCursor2, worker, method, RT, false);
    if (c == nullptr) return 0;
  }
  int ok = 1;
  for (int32_t i = 0; i < g->listedReaderCount && i < COMMEND_BEW_GROUP_READER_MAX; ++i) {
    if (!REDACursor_gotoWeakReference(c, nullptr, &g->readers[i])) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_GOTO_WR_FAILURE_s, RT);
      ok = 0;
      break;
    }
    auto *rr = static_cast<COMMENDBeRemoteReaderRW *>(REDACursor_modifyReadWriteArea(c, nullptr));
    if (rr == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, RT);
      ok = 0;
      break;
    }
    COMMENDBeWriterStats_count(rr->statistics, mode, octets);
    REDACursor_finishReadWriteArea(c);
  }
  if (readers == nullptr) REDACursor_finish(c);
  return ok;
}
