// The write path of the best-effort writer: the group iterator that selects a sample's
// destinations, the writer-side time-based and content filters, the gathering of destinations
// into one message, DATA or DATA_FRAG, and, for asynchronous writers, one job per sample
// scheduled on every destination's agent.
#include <cstdio>
#include <cstring>

#include "containers/job_dispatcher.h"
#include "history/writer_history.h"
#include "netio/sender.h"
#include "protocol/be_writer_local.h"
#include "protocol/be_writer_service.h"
#include "protocol/commend_log.h"
#include "rtps/filter_status.h"

namespace {

using namespace commend_bew;

const QEXLogMessage LOG_UNFREEZE_s = {QEXLog_makeId(M, 12, 0x012), "!unfreeze %s\n"};
const QEXLogMessage LOG_GET_READ_ONLY_s = {QEXLog_makeId(M, 12, 0x013), "!getReadOnlyArea %s\n"};
const QEXLogMessage LOG_COPY_s = {QEXLog_makeId(M, 12, 0x015), "!copy in table %s\n"};
const QEXLogMessage LOG_SCHEDULES_sxxx = {QEXLog_makeId(M, 12, 0x016),
                                          "%s: writer oid 0x%x schedules job for sn (%#010X,%08X)\n"};

bool isUnknown(const MIGRtpsGuid &g) {
  return g.prefix.hostId == 0 && g.prefix.appId == 0 && g.prefix.instanceId == 0 && g.objectId == 0;
}

bool validReference(const REDAWeakReference &wr) { return COMMENDBeWriterService_isValidReference(wr); }

bool sameSlot(const REDAWeakReference &a, const REDAWeakReference &b) {
  return a._manager == b._manager && a._referentIndex == b._referentIndex;
}

bool positive(const QEXNtpTime &t) { return t.sec > 0 || (t.sec == 0 && t.frac > 0); }

// Positions the cursor on the writer's first destination group: the record after the writer's
// own group, which sorts first among the writer's groups.
bool positionAtGroups(REDACursor *groups, uint32_t oid) {
  COMMENDBeGroupKey own{};
  own.writerOid = oid;
  own.destinationMessageSizeMax = -1;
  REDAWeakReference_setInvalid(&own.destination);
  own.isMulticast = 0;
  if (!REDACursor_gotoKeyLargerOrEqual(groups, nullptr, &own)) return false;
  const auto *key = static_cast<const COMMENDBeGroupKey *>(REDACursor_getKey(groups));
  while (key != nullptr && key->writerOid == oid && !validReference(key->destination)) {
    if (!REDACursor_gotoNext(groups)) return false;
    key = static_cast<const COMMENDBeGroupKey *>(REDACursor_getKey(groups));
  }
  return key != nullptr && key->writerOid == oid;
}

int32_t serializedLength(const MIGGeneratorSample *sample, int32_t index) {
  if (sample->serializedData == nullptr || index < 0) return 0;
  return sample->serializedData[index].buffer.length;
}

bool canFragment(const COMMENDBeWriterRO *ro) { return ro->fragmentationEnabled && ro->fragmentSize >= 1; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Group iterator

int COMMENDBeWriterServiceGroupIterator_initialize(COMMENDBeWriterServiceGroupIterator *it, int32_t mode,
                                                   const MIGRtpsGuid *readerGuid, REDACursor *groupCursor,
                                                   REDACursor *remoteReaderCursor, COMMENDBeWriterRW *rwWriter,
                                                   const uint32_t *writerOid, REDAInlineList *filteredReaders,
                                                   REDAInlineList *notFilteredReaders) {
  const char *method = "COMMENDBeWriterServiceGroupIterator_initialize";
  const COMMENDBeWriterServiceArgument checks[] = {{it, "iterator == ((void *)0)"},
                                                   {groupCursor, "groupCursor == ((void *)0)"},
                                                   {remoteReaderCursor, "readerCursor == ((void *)0)"},
                                                   {rwWriter, "rwWriter == ((void *)0)"},
                                                   {writerOid, "writerOid == ((void *)0)"}};
  if (!COMMENDBeWriterService_checkArguments(method, checks)) return 0;
  std::memset(static_cast<void *>(it), 0, sizeof *it);
  it->mode = mode;
  it->groupCursor = groupCursor;
  it->remoteReaderCursor = remoteReaderCursor;
  it->writerOid = *writerOid;
  it->filteredReaders = filteredReaders;
  it->notFilteredReaders = notFilteredReaders;
  MIGGeneratorSecureReceivers_clearMessage(&rwWriter->secureReceivers);
  rwWriter->secureReceivers.perMessage = 0;
  switch (mode) {
    case COMMEND_BEW_ITERATOR_DIRECTED: {
      COMMEND_precondition(SUB, method,
                           ((readerGuid)->prefix.hostId == (0x00000000) && (readerGuid)->prefix.appId == (0x00000000) &&
                            (readerGuid)->prefix.instanceId == (0x00000000) && (readerGuid)->objectId == (0x00000000)),
                           return 0);
      // A directed sample reaches its reader alone: its groups, or nothing when it is not matched.
      const COMMENDBeRemoteReaderKey key{*writerOid, *readerGuid};
      if (!REDACursor_gotoKeyEqual(remoteReaderCursor, nullptr, &key)) {
        it->finished = 1;
        return 1;
      }
      auto *rr = static_cast<COMMENDBeRemoteReaderRW *>(REDACursor_modifyReadWriteArea(remoteReaderCursor, nullptr));
      if (rr == nullptr) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, RT);
        return 0;
      }
      MIGGeneratorSecureReceivers_addToMessage(&rwWriter->secureReceivers, &rr->secureEndpoint);
      if (rr->multicastDestinationCount > 0) {
        // Its multicast groups: the writer's multicast groups on the reader's multicast destinations.
        const REDAWeakReference first = rr->multicastDestinations[0];
        const int32_t count = rr->multicastDestinationCount;
        REDAWeakReference dests[COMMEND_BEW_MULTICAST_DESTINATION_MAX];
        std::memcpy(dests, rr->multicastDestinations, sizeof dests);
        REDACursor_finishReadWriteArea(remoteReaderCursor);
        (void)first;
        if (positionAtGroups(groupCursor, *writerOid)) {
          do {
            const auto *gk = static_cast<const COMMENDBeGroupKey *>(REDACursor_getKey(groupCursor));
            if (gk == nullptr || gk->writerOid != *writerOid) break;
            bool mine = false;
            for (int32_t i = 0; i < count && !mine; ++i) mine = gk->isMulticast && sameSlot(gk->destination, dests[i]);
            if (mine && it->groupWRCount < COMMEND_BEW_UNICAST_DESTINATION_MAX) {
              REDACursor_lookupWeakReference(groupCursor, nullptr, &it->groupWRs[it->groupWRCount++]);
            }
          } while (REDACursor_gotoNext(groupCursor));
        }
      } else {
        it->groupWRCount = rr->unicastDestinationCount;
        for (int32_t i = 0; i < it->groupWRCount; ++i) it->groupWRs[i] = rr->unicastGroups[i];
        REDACursor_finishReadWriteArea(remoteReaderCursor);
      }
      return 1;
    }
    case COMMEND_BEW_ITERATOR_FILTERED:
      COMMEND_precondition(SUB, method, filteredReaders == ((void *)0) && notFilteredReaders == ((void *)0),
                           return 0);
      // Every group of the writer is visited once; the readers' filter results are applied per
      // group from their filter indexes.
      it->mode = COMMEND_BEW_ITERATOR_ALL;
      if (!positionAtGroups(groupCursor, *writerOid)) it->finished = 1;
      return 1;
    case COMMEND_BEW_ITERATOR_ALL:
      if (!positionAtGroups(groupCursor, *writerOid)) it->finished = 1;
      return 1;
    default:
      return 1;  // from the cursor's position
  }
}

int COMMENDBeWriterServiceGroupIterator_next(COMMENDBeWriterServiceGroupIterator *it, int32_t *done,
                                             COMMENDBeWriterRW *rwWriter) {
  const char *method = "COMMENDBeWriterServiceGroupIterator_next";
  const COMMENDBeWriterServiceArgument checks[] = {
      {it, "iterator == ((void *)0)"}, {done, "done == ((void *)0)"}, {rwWriter, "rwWriter == ((void *)0)"}};
  if (!COMMENDBeWriterService_checkArguments(method, checks)) return 0;
  *done = 0;
  if (it->finished) {
    *done = 1;
    return 1;
  }
  if (it->mode == COMMEND_BEW_ITERATOR_DIRECTED) {
    // A group that has gone since the reader was read is passed over.
    while (it->count < it->groupWRCount) {
      const REDAWeakReference &wr = it->groupWRs[it->count++];
      if (REDACursor_gotoWeakReference(it->groupCursor, nullptr, &wr)) return 1;
      COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &COMMENDLog_GOTO_WR_FAILURE_s, GT);
    }
    it->finished = 1;
    *done = 1;
    return 1;
  }
  if (it->count > 0 && !REDACursor_gotoNext(it->groupCursor)) {
    it->finished = 1;
  } else {
    const auto *key = static_cast<const COMMENDBeGroupKey *>(REDACursor_getKey(it->groupCursor));
    if (key == nullptr || key->writerOid != it->writerOid) it->finished = 1;
  }
  ++it->count;
  *done = it->finished;
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Minimum separation

int COMMENDBeWriterService_calculateMinMs(COMMENDBeWriterService *me, QEXNtpTime *out, uint32_t writerOid,
                                          const REDAWeakReference *destination, REDAWorker *worker) {
  const char *method = "COMMENDBeWriterService_calculateMinMs";
  COMMEND_preconditionNoText(SUB, method, me == nullptr || out == nullptr || destination == nullptr || worker == nullptr,
                             return 0);
  REDACursor *readers = COMMENDBeWriterService_startCursor(me->remoteReaderCursor2, worker, method, RT, false);
  if (readers == nullptr) return 0;
  QEXNtpTime result = {QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};
  const COMMENDBeRemoteReaderKey first{writerOid, {{0, 0, 0}, 0}};
  int ok = 1;
  for (int more = REDACursor_gotoKeyLargerOrEqual(readers, nullptr, &first); more; more = REDACursor_gotoNext(readers)) {
    const auto *key = static_cast<const COMMENDBeRemoteReaderKey *>(REDACursor_getKey(readers));
    if (key == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDBeWriterLog_GET_KEY_s, RT);
      ok = 0;
      break;
    }
    if (key->writerOid != writerOid) break;
    if (REDACursor_getReadOnlyArea(readers) == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &LOG_GET_READ_ONLY_s, RT);
      ok = 0;
      break;
    }
    COMMENDBeRemoteReaderRW rr;
    if (!REDACursor_copyReadWriteArea(readers, nullptr, &rr, static_cast<int>(sizeof rr), 0, 0)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &LOG_COPY_s, RT);
      ok = 0;
      break;
    }
    const bool multicast = rr.multicastDestinationCount > 0;
    const REDAWeakReference *dests = multicast ? rr.multicastDestinations : rr.unicastDestinations;
    const int32_t count = multicast ? rr.multicastDestinationCount : rr.unicastDestinationCount;
    bool counts = false;
    for (int32_t i = 0; i < count && !counts; ++i) counts = sameSlot(dests[i], *destination);
    if (counts && QEXNtpTime_compare(rr.minimumSeparation, result) < 0) result = rr.minimumSeparation;
  }
  REDACursor_finish(readers);
  if (ok) *out = result;
  return ok;
}

// ---------------------------------------------------------------------------------------------
// Write

namespace {

// The state of one write.
struct WriteState {
  COMMENDBeWriterService *me;
  const COMMENDBeWriterRO *ro;
  COMMENDBeWriterRW *rw;
  uint32_t oid;
  MIGGeneratorSample *sample;
  REDAWorker *worker;
  const char *method;
  REDACursor *groups2;
  REDACursor *readers2;
  REDAWeakReference *destinations;  // gathered destinations
  REDAWeakReference *groupWRs;      // their groups
  REDAWeakReference *readerWRs;     // the groups' listed readers, each once
  int32_t gathered = 0;
  int32_t gatheredGroups = 0;
  int32_t gatheredReaders = 0;
  int32_t includeInlineQos = 0;
  int32_t dataIndex = -1;
  bool needFragments = false;
};

bool addSample(WriteState &s, const MIGRtpsGuid &readerGuid, int32_t *octets) {
  MIGGenerator *gen = s.me->facade->generator;
  *octets = 0;
  if (s.needFragments) {
    const int32_t length = serializedLength(s.sample, s.dataIndex);
    const int32_t fragments = length / s.ro->fragmentSize + (length % s.ro->fragmentSize != 0 ? 1 : 0);
    int32_t next = 1;
    while (next <= fragments) {
      int32_t bytes = 0, added = 0;
      if (!MIGGenerator_addDataFrag_new(gen, &bytes, &readerGuid, s.oid, s.sample, fragments - next + 1,
                                        static_cast<uint32_t>(next), s.ro->fragmentSize, &added,
                                        s.ro->use43LargeDataFormat, s.dataIndex, s.worker) ||
          added <= 0) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, s.method, &QEX_LOG_ANY_FAILURE_s, "addDataFrag");
        return false;
      }
      COMMENDBeWriterStats_addPushed(s.rw->statistics, static_cast<uint64_t>(bytes > 0 ? bytes : 0), 0);
      next += added;
    }
    COMMENDBeWriterStats_addPushed(s.rw->statistics, 0, 1);
    return true;
  }
  int ok = 0;
  const char *what = "DATA";
  if (s.rw->batchingEnabled) {
    what = "DATA_BATCH";
    ok = MIGGenerator_addDataBatch(gen, octets, &readerGuid, s.oid, s.sample, s.dataIndex, s.worker);
  } else if (s.rw->dataSessionEnabled) {
    what = "DATA_SESSION";
    ok = MIGGenerator_addDataSession(gen, octets, &readerGuid, s.oid, s.sample, s.dataIndex, s.worker);
  } else {
    ok = MIGGenerator_addData(gen, octets, &readerGuid, s.oid, s.sample, s.dataIndex, s.worker);
  }
  if (!ok) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, s.method, &COMMENDBeWriterLog_ADD_TO_MIG_s, what);
    return false;
  }
  return true;
}

// Adds a pushed sample to the records the references name; one that has gone is logged and passed.
template <typename RW>
void countPushed(REDACursor *cursor, const REDAWeakReference *wrs, int32_t count, uint64_t bytes, const char *table,
                 const char *method) {
  for (int32_t i = 0; i < count; ++i) {
    if (!REDACursor_gotoWeakReference(cursor, nullptr, &wrs[i])) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_GOTO_WR_FAILURE_s, table);
      continue;
    }
    if (auto *rw = static_cast<RW *>(REDACursor_modifyReadWriteArea(cursor, nullptr))) {
      COMMENDBeWriterStats_addPushed(rw->statistics, bytes);
      REDACursor_finishReadWriteArea(cursor);
    }
  }
}

// One message of the sample (its fragments, when it needs them) to the destinations, for
// readerGuid; octets gets the bytes added. False after logging the step that failed.
bool sendSample(WriteState &s, const REDAWeakReference *destinations, int32_t count, const MIGRtpsGuid &readerGuid,
                int32_t *octets) {
  MIGGenerator *gen = s.me->facade->generator;
  bool ok = MIGGenerator_beginMessage(gen, -1, nullptr, destinations, count, s.rw->transportPriority,
                                      &s.rw->secureReceivers, s.worker) != 0;
  if (!ok) COMMEND_log(SUB, QEXLog_LEVEL_ERROR, s.method, &QEX_LOG_ANY_FAILURE_s, "beginMessage");
  ok = ok && addSample(s, readerGuid, octets);
  if (ok && !MIGGenerator_finishMessage(gen, s.worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, s.method, &QEX_LOG_ANY_FAILURE_s, "finishMessage");
    ok = false;
  }
  return ok;
}

// Sends the sample once to every gathered destination and counts it.
bool flush(WriteState &s) {
  if (s.gathered == 0) return true;
  // A directed sample names its reader, so that other readers behind a shared destination drop
  // it; any other sample goes to every reader of the destinations.
  const MIGRtpsGuid readerGuid = s.sample->targetReaderGuid;
  int32_t octets = 0;
  bool ok = sendSample(s, s.destinations, s.gathered, readerGuid, &octets);
  if (ok && !s.needFragments) {
    const uint64_t bytes = static_cast<uint64_t>(octets > 0 ? octets : 0);
    COMMENDBeWriterStats_addPushed(s.rw->statistics, bytes);
    countPushed<COMMENDBeGroupRW>(s.groups2, s.groupWRs, s.gatheredGroups, bytes, GT, s.method);
    countPushed<COMMENDBeRemoteReaderRW>(s.readers2, s.readerWRs, s.gatheredReaders, bytes, RT, s.method);
  }
  s.gathered = s.gatheredGroups = s.gatheredReaders = 0;
  s.includeInlineQos = 0;
  return ok;
}

// Adds 1 to the filtered counters of the writer and of every listed reader of the group.
bool countFiltered(WriteState &s, const COMMENDBeGroupRW *g) {
  COMMENDBeWriterStats_addFiltered(s.rw->statistics);
  for (int32_t i = 0; i < g->listedReaderCount && i < COMMEND_BEW_GROUP_READER_MAX; ++i) {
    if (!REDACursor_gotoWeakReference(s.readers2, nullptr, &g->readers[i])) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, s.method, &QEX_LOG_ANY_FAILURE_s, "lookup failure in remote reader in group");
      return false;
    }
    auto *rr = static_cast<COMMENDBeRemoteReaderRW *>(REDACursor_modifyReadWriteArea(s.readers2, nullptr));
    if (rr == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, s.method, &COMMENDLog_MODIFY_FAILURE_s, RT);
      return false;
    }
    COMMENDBeWriterStats_addFiltered(rr->statistics);
    REDACursor_finishReadWriteArea(s.readers2);
  }
  return true;
}

// Whether a filter index of the status is set in the result mask (the reader rejected the
// sample), and whether it was evaluated at all.
bool filterBit(const COMMENDFilterStatusEx *status, int32_t index, bool unknown) {
  if (index < 32) return ((unknown ? status->unknownMask : status->resultMask) >> index) & 1u;
  if (status->extension == nullptr) return unknown;
  const int32_t word = index / 32;
  if (word >= static_cast<int32_t>(status->extension[0].resultMask)) return unknown;
  const COMMENDFilterStatusExPair &pair = status->extension[word];
  return ((unknown ? pair.unknownMask : pair.resultMask) >> (index % 32)) & 1u;
}

// The content-filter results of a group's listed readers for one sample: how many rejected it,
// and the signatures of those whose filter passed it (bit 31 - n of the result word for the n-th).
struct FilterResult {
  int32_t rejected = 0;
  int32_t signatureCount = 0;
  uint32_t bitmap = 0;
  uint8_t signatures[COMMEND_BEW_GROUP_READER_MAX][16] = {};
  MIGRtpsGuid lastReader{};
  const MIGGeneratorRemoteEndpointReceivers *lastEndpoint = nullptr;
  MIGGeneratorRemoteEndpointReceivers lastEndpointCopy{};
  int32_t lastExpectsInlineQos = 0;
  REDAWeakReference lastReaderWR{};
  bool haveLast = false;
};

bool evaluateFilters(WriteState &s, const COMMENDBeGroupRW *g, const COMMENDFilterStatusEx *status,
                     FilterResult *out) {
  for (int32_t i = 0; i < g->listedReaderCount && i < COMMEND_BEW_GROUP_READER_MAX; ++i) {
    if (!REDACursor_gotoWeakReference(s.readers2, nullptr, &g->readers[i])) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, s.method, &QEX_LOG_ANY_FAILURE_s, "lookup failure in remote reader in group");
      return false;
    }
    const auto *key = static_cast<const COMMENDBeRemoteReaderKey *>(REDACursor_getKey(s.readers2));
    const auto *ro = static_cast<const COMMENDBeRemoteReaderRO *>(REDACursor_getReadOnlyArea(s.readers2));
    COMMENDBeRemoteReaderRW rr;
    if (key == nullptr || ro == nullptr ||
        !REDACursor_copyReadWriteArea(s.readers2, nullptr, &rr, static_cast<int>(sizeof rr), 0, 0)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, s.method, &COMMENDLog_MODIFY_FAILURE_s, RT);
      return false;
    }
    out->lastReader = key->readerGuid;
    out->lastEndpointCopy = rr.secureEndpoint;
    out->lastEndpoint = &out->lastEndpointCopy;
    out->lastExpectsInlineQos = ro->expectsInlineQos;
    out->lastReaderWR = g->readers[i];
    out->haveLast = true;
    if (rr.filterIndex == COMMEND_BEW_FILTER_INDEX_NONE || rr.filterIndex < 0) continue;
    if (filterBit(status, rr.filterIndex, true)) continue;  // not evaluated
    if (filterBit(status, rr.filterIndex, false)) {
      ++out->rejected;
      continue;
    }
    out->bitmap |= 0x80000000u >> out->signatureCount;
    std::memcpy(out->signatures[out->signatureCount], rr.contentFilterSignature, 16);
    ++out->signatureCount;
  }
  return true;
}

void put16(uint8_t *p, uint16_t v, bool little) {
  p[little ? 0 : 1] = static_cast<uint8_t>(v);
  p[little ? 1 : 0] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t *p, uint32_t v, bool little) {
  for (int i = 0; i < 4; ++i) p[little ? i : 3 - i] = static_cast<uint8_t>(v >> (8 * i));
}

// The room for the sample's own inline QoS in the content-filter path's inline QoS; a sample
// whose own parameters do not fit goes without the filter information.
constexpr int32_t FILTERED_INLINE_QOS_MAX = 1024;
constexpr uint16_t PID_CONTENT_FILTER_INFO = 0x0055;
constexpr uint16_t PID_SENTINEL = 0x0001;

// Builds the sample's inline QoS followed by PID_CONTENT_FILTER_INFO with the results and
// PID_SENTINEL into buffer, in the byte order of the sample's inline QoS. The sample's own
// parameters lose their trailing sentinel. Returns the length, or -1 when they do not fit.
int32_t filteredInlineQos(const MIGGeneratorSample *sample, const FilterResult &r, uint8_t *buffer, int32_t room) {
  const bool little = (sample->flags & 0x01) != 0;
  int32_t own = 0;
  if ((sample->flags & 0x02) != 0 && sample->inlineQos.pointer != nullptr && sample->inlineQos.length >= 4) {
    own = sample->inlineQos.length;
    const auto *q = reinterpret_cast<const uint8_t *>(sample->inlineQos.pointer);
    uint8_t sentinel[4];
    put16(sentinel, PID_SENTINEL, little);
    put16(sentinel + 2, 0, little);
    if (std::memcmp(q + own - 4, sentinel, 4) == 0) own -= 4;
  }
  const int32_t parameter = 16 + 16 * r.signatureCount;
  if (own + parameter + 4 > room) return -1;
  if (own > 0) std::memcpy(buffer, sample->inlineQos.pointer, static_cast<size_t>(own));
  uint8_t *p = buffer + own;
  put16(p, PID_CONTENT_FILTER_INFO, little);
  put16(p + 2, static_cast<uint16_t>(parameter - 4), little);
  put32(p + 4, 1, little);  // one filter-result word
  put32(p + 8, r.bitmap, little);
  put32(p + 12, static_cast<uint32_t>(r.signatureCount), little);
  for (int32_t i = 0; i < r.signatureCount; ++i) std::memcpy(p + 16 + 16 * i, r.signatures[i], 16);
  p += parameter;
  put16(p, PID_SENTINEL, little);
  put16(p + 2, 0, little);
  return own + parameter + 4;
}

// The content-filter path of a synchronous writer: the group gets a message of its own whose
// inline QoS says which of its readers' filters the sample passed. The sample's inline QoS is
// the sample's own again when the function returns.
bool sendFiltered(WriteState &s, const COMMENDBeGroupKey &gk, COMMENDBeGroupRW *g, REDACursor *groups,
                  const FilterResult &r) {
  if (!COMMENDBeWriterService_sendLazyGap(s.me, &s.oid, s.ro, s.rw, &gk, g, s.readers2, &s.sample->sn, s.worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, s.method, &QEX_LOG_ANY_FAILURE_s, "send GAP");
  }
  MIGGeneratorSample *sample = s.sample;
  const REDABuffer savedQos = sample->inlineQos;
  const uint8_t savedFlags = sample->flags;
  const int32_t savedOffset = sample->filterInfoOffset;
  alignas(4) uint8_t buffer[FILTERED_INLINE_QOS_MAX + 16 + 16 * COMMEND_BEW_GROUP_READER_MAX + 4];
  if (r.signatureCount > 0) {
    const int32_t length = filteredInlineQos(sample, r, buffer, static_cast<int32_t>(sizeof buffer));
    if (length > 0) {
      sample->inlineQos = {length, reinterpret_cast<char *>(buffer)};
      sample->filterInfoOffset = length - 4 - (16 + 16 * r.signatureCount);
      sample->flags |= 0x02;
    }
  }
  const MIGRtpsGuid readerGuid = g->readerCount == 1 && r.haveLast ? r.lastReader : GUID_UNKNOWN;
  if (g->readerCount == 1 && r.lastEndpoint != nullptr) {
    MIGGeneratorSecureReceivers_addToMessage(&s.rw->secureReceivers, r.lastEndpoint);
  }
  int32_t octets = 0;
  const bool ok = sendSample(s, &gk.destination, 1, readerGuid, &octets);
  sample->inlineQos = savedQos;
  sample->flags = savedFlags;
  sample->filterInfoOffset = savedOffset;
  if (!ok) return false;
  g->lastSentTimestamp = sample->sourceTimestamp;
  g->lastSentSn = sample->sn;
  if (!s.needFragments && r.haveLast) {
    const uint64_t bytes = static_cast<uint64_t>(octets > 0 ? octets : 0);
    COMMENDBeWriterStats_addPushed(s.rw->statistics, bytes);
    if (REDACursor_gotoWeakReference(s.readers2, nullptr, &r.lastReaderWR)) {
      const auto *ro = static_cast<const COMMENDBeRemoteReaderRO *>(REDACursor_getReadOnlyArea(s.readers2));
      if (auto *rr = static_cast<COMMENDBeRemoteReaderRW *>(REDACursor_modifyReadWriteArea(s.readers2, nullptr))) {
        COMMENDBeWriterStats_addPushed(rr->statistics, bytes);
        const COMMENDBeRemoteReaderRW copy = *rr;
        REDACursor_finishReadWriteArea(s.readers2);
        // The group's area is let go so that the destination records can be counted.
        REDACursor_unfreezeReadWriteArea(groups);
        COMMENDBeWriterServiceMatchedStats_updateGroupFromRemoteReader(s.me, ro, &copy, s.rw, &s.oid,
                                                                       COMMEND_BEW_STATS_MODE_PUSHED,
                                                                       static_cast<uint32_t>(bytes), s.groups2,
                                                                       s.worker);
      }
    }
  }
  return true;
}

}  // namespace

int COMMENDBeWriterService_write(COMMENDWriterService *service, REDASequenceNumber *noReaderSnOut,
                                 const REDAWeakReference *writerWR, const REDASequenceNumber *,
                                 const REDASequenceNumber *, MIGGeneratorSample *sample, const QEXNtpTime *,
                                 const QEXNtpTime *jobTime, COMMENDFilterStatusEx *filterStatus,
                                 REDAWorker *worker) {
  const char *method = "COMMENDBeWriterService_write";
  COMMENDBeWriterService *me = asService(service);
  COMMEND_precondition(SUB, method,
                       me == ((void *)0) || writerWR == ((void *)0) || sample == ((void *)0) ||
                           worker == ((void *)0),
                       return 0);
  auto *readerArray = static_cast<REDAWeakReference *>(REDAWorker_assertObject(worker, me->destinationArray4));
  auto *groupArray = static_cast<REDAWeakReference *>(REDAWorker_assertObject(worker, me->destinationArray2));
  auto *destArray = static_cast<REDAWeakReference *>(REDAWorker_assertObject(worker, me->destinationArray));
  if (readerArray == nullptr || groupArray == nullptr || destArray == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDBeWriterLog_GET_WORKER_OBJECT);
    return 0;
  }
  REDACursor *writers = COMMENDBeWriterService_startCursor(me->writerCursor, worker, method, WT, false);
  if (writers == nullptr) return 0;
  REDACursor *groups = nullptr, *readers = nullptr, *groups2 = nullptr, *readers2 = nullptr;
  const COMMENDBeWriterRO *ro = nullptr;
  COMMENDBeWriterRW *rw = nullptr;
  QEXEventJobDispatcherDefinedJob *job = nullptr;
  bool jobDefined = false;
  bool ok = false;
  do {
    if (!REDACursor_gotoWeakReference(writers, nullptr, writerWR)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_GOTO_WR_FAILURE_s, WT);
      break;
    }
    const auto *key = static_cast<const uint32_t *>(REDACursor_getKey(writers));
    ro = static_cast<const COMMENDBeWriterRO *>(REDACursor_getReadOnlyArea(writers));
    rw = static_cast<COMMENDBeWriterRW *>(REDACursor_modifyReadWriteArea(writers, nullptr));
    if (key == nullptr || ro == nullptr || rw == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_GET_FAILURE_s, WT);
      break;
    }
    if (rw->sampleListener == nullptr) {
      ok = true;  // the writer is being destroyed
      break;
    }
    const uint32_t oid = *key;
    const bool async = ro->tokenBucket != nullptr;
    if (REDASequenceNumber_compare(sample->sn, rw->lastSn) > 0) rw->lastSn = sample->sn;
    if (rw->batchingEnabled) {
      if (REDASequenceNumber_compare(sample->virtualSn, rw->lastVirtualSn) > 0) rw->lastVirtualSn = sample->virtualSn;
    } else {
      rw->lastVirtualSn = rw->lastSn;
    }
    if (rw->destinationGroupMade == 0) {
      ok = true;  // never had a destination: the groups' table is not needed
      break;
    }
    groups = COMMENDBeWriterService_startCursor(me->groupCursor, worker, method, GT, false);
    if (groups == nullptr) break;
    if (!REDACursor_gotoWeakReference(groups, nullptr, &rw->groupWR)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_GOTO_WR_FAILURE_s, GT);
      break;
    }
    const COMMENDBeGroupKey *first = nullptr;
    if (REDACursor_gotoNext(groups)) first = static_cast<const COMMENDBeGroupKey *>(REDACursor_getKey(groups));
    if (first == nullptr || first->writerOid != oid) {
      ok = true;  // no destination: the readers' table is not needed
      break;
    }
    readers = COMMENDBeWriterService_startCursor(me->remoteReaderCursor, worker, method, RT, false);
    if (readers == nullptr) break;
    // The smallest destination decides whether the sample may need fragments at all.
    bool mayNeedFragments = false;
    for (int32_t i = 0; i < ro->encapsulationCount; ++i) {
      if (static_cast<int64_t>(serializedLength(sample, i)) + ro->rtpsOverhead > first->destinationMessageSizeMax) {
        mayNeedFragments = true;
      }
    }
    if (mayNeedFragments && !canFragment(ro)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s,
                  "fragment data. Not supported by this writer.");
      break;
    }
    const bool payload = (sample->flags & 0x0C) != 0;
    groups2 = COMMENDBeWriterService_startCursor(me->groupCursor2, worker, method, GT, false);
    readers2 = groups2 != nullptr
                   ? COMMENDBeWriterService_startCursor(me->remoteReaderCursor2, worker, method, RT, false)
                   : nullptr;
    if (readers2 == nullptr) break;
    QEXEventJobDispatcher *dispatcher = me->facade->jobDispatcher;
    if (async) {
      if (!REDACursor_unfreezeReadWriteArea(writers)) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &LOG_UNFREEZE_s, WT);
        break;
      }
      QEXEventJobDispatcherParam jobKey;
      std::memset(&jobKey, 0, sizeof jobKey);
      std::memcpy(jobKey.octet, &sample->sn, sizeof sample->sn);
      int32_t result = QEX_EVENT_JOB_DISPATCHER_RESULT_OK;
      job = QEXEventJobDispatcher_defineJob(dispatcher, &result, rw->jobGroup, 1, jobTime, &jobKey, worker);
      if (job == nullptr || result == QEX_EVENT_JOB_DISPATCHER_RESULT_FAILED) {
        COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &QEX_LOG_ANY_FAILURE_s,
                    "define new job. Increase outstanding_asynchronous_sample_allocation.");
        break;
      }
      jobDefined = true;
    }
    int32_t mode = COMMEND_BEW_ITERATOR_FROM_CURSOR;
    if (!isUnknown(sample->targetReaderGuid)) {
      mode = COMMEND_BEW_ITERATOR_DIRECTED;
    } else if (filterStatus != nullptr &&
               (filterStatus->filteredReaders != nullptr || filterStatus->notFilteredReaders != nullptr)) {
      mode = COMMEND_BEW_ITERATOR_FILTERED;
    }
    COMMENDBeWriterServiceGroupIterator it;
    if (!COMMENDBeWriterServiceGroupIterator_initialize(&it, mode, &sample->targetReaderGuid, groups, readers, rw, &oid,
                                                        filterStatus != nullptr ? filterStatus->filteredReaders : nullptr,
                                                        filterStatus != nullptr ? filterStatus->notFilteredReaders
                                                                                : nullptr)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "initialize group iterator");
      break;
    }
    WriteState s{me, ro, rw, oid, sample, worker, method, groups2, readers2, destArray, groupArray, readerArray};
    int32_t done = 0;
    bool failed = false;
    if (!COMMENDBeWriterServiceGroupIterator_next(&it, &done, rw)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "goto next group");
      break;
    }
    while (!done && !failed) {
      const auto *gkp = static_cast<const COMMENDBeGroupKey *>(REDACursor_getKey(groups));
      auto *g = static_cast<COMMENDBeGroupRW *>(REDACursor_modifyReadWriteArea(groups, nullptr));
      if (gkp == nullptr || g == nullptr) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, GT);
        failed = true;
        break;
      }
      const COMMENDBeGroupKey gk = *gkp;
      bool take = true;
      if (g->encapsulationId == COMMEND_BEW_ENCAPSULATION_NONE) {
        COMMEND_log(SUB, QEXLog_LEVEL_STATUS_LOCAL, method, &QEX_LOG_ANY_s, "invalid designated encapsulation");
        take = false;
      }
      int32_t index = -1;
      if (take) {
        if (g->encapsulationIndex >= 0 && g->encapsulationIndex < ro->encapsulationCount &&
            static_cast<uint16_t>(ro->encapsulations[g->encapsulationIndex].encapsulationId) == g->encapsulationId) {
          index = g->encapsulationIndex;
        } else {
          for (int32_t i = 0; i < ro->encapsulationCount && index < 0; ++i) {
            if (static_cast<uint16_t>(ro->encapsulations[i].encapsulationId) == g->encapsulationId) index = i;
          }
          if (index >= 0) g->encapsulationIndex = index;
        }
        if (index < 0) {
          COMMEND_log(SUB, QEXLog_LEVEL_STATUS_LOCAL, method, &QEX_LOG_ANY_s, "invalid designated encapsulation");
          take = false;
        }
      }
      if (take && payload && sample->serializedData != nullptr && sample->serializedData[index].buffer.pointer == nullptr) {
        COMMENDWriterSampleListener *sl = rw->sampleListener;
        if (sl->onSerializeSample == nullptr ||
            !sl->onSerializeSample(sl, &ro->listenerStorage, sample, g->encapsulationId, worker)) {
          COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &QEX_LOG_ANY_FAILURE_s, "serialize sample");
          take = false;
        }
      }
      bool groupNeedsFragments = false;
      if (take) {
        groupNeedsFragments = static_cast<int64_t>(serializedLength(sample, index)) + ro->rtpsOverhead >
                              gk.destinationMessageSizeMax;
        if (groupNeedsFragments && !canFragment(ro)) {
          REDACursor_finishReadWriteArea(groups);
          COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s,
                      "fragment data. Not supported by this writer.");
          failed = true;
          break;
        }
        // A message carries one encapsulation and one form (whole or in fragments).
        if (!async && s.gathered > 0 && (index != s.dataIndex || groupNeedsFragments != s.needFragments)) {
          if (!flush(s)) {
            REDACursor_finishReadWriteArea(groups);
            failed = true;
            break;
          }
        }
        s.dataIndex = index;
        s.needFragments = groupNeedsFragments;
      }
      bool filtered = false;
      if (take && positive(g->minimumSeparation) && positive(sample->sourceTimestamp) && !ro->hasKey &&
          rw->keepLivelinessPeriod.sec == QEX_NTP_TIME_SEC_MAX) {
        const QEXNtpTime last = g->lastSentTimestamp.sec == QEX_NTP_TIME_SEC_MAX ? QEXNtpTime{0, 0}
                                                                                 : g->lastSentTimestamp;
        const QEXNtpTime elapsed = QEXNtpTime_compare(sample->sourceTimestamp, last) > 0
                                       ? QEXNtpTime_subtract(sample->sourceTimestamp, last)
                                       : QEXNtpTime{0, 0};
        if (QEXNtpTime_compare(elapsed, g->minimumSeparation) < 0) {
          g->livelinessPending = 1;
          if (!countFiltered(s, g)) failed = true;
          filtered = true;
        }
      }
      bool handled = false;
      if (take && !filtered && !failed && filterStatus != nullptr && g->readerCount >= 0 &&
          g->listedReaderCount >= g->readerCount && rw->keepLivelinessPeriod.sec == QEX_NTP_TIME_SEC_MAX &&
          g->filteredReaderCount != 0 &&
          (!ro->hasKey || ((sample->flags & 0x04) != 0 && (sample->statusInfo & 0x3) == 0))) {
        FilterResult r;
        if (!evaluateFilters(s, g, filterStatus, &r)) {
          failed = true;
        } else if (r.rejected >= g->listedReaderCount) {
          // No reader of the destination wants the sample.
          if (!countFiltered(s, g)) failed = true;
          filtered = true;
        } else if (!async) {
          g->livelinessPending = 0;
          if (!sendFiltered(s, gk, g, groups, r)) failed = true;
          handled = true;
        }
      }
      if (take && !filtered && !failed && !handled) {
        g->livelinessPending = 0;
        if (async) {
          int32_t priority = rw->publicationPriority;
          QEXEventJobDispatcherPriority attribute;
          std::memset(&attribute, 0, sizeof attribute);
          std::memcpy(attribute.octet, &priority, sizeof priority);
          QEXEventJobDispatcher_getJobPriorityAttribute(dispatcher, g->jobAgent, &attribute, sample);
          COMMEND_log(SUB, QEXLog_LEVEL_STATUS_ALL, method, &LOG_SCHEDULES_sxxx, method, oid,
                      static_cast<uint32_t>(sample->sn.high), sample->sn.low);
          int32_t units = serializedLength(sample, index);
          if (units <= 0) units = 1;
          QEXEventJobDispatcherParam record;
          std::memset(&record, 0, sizeof record);
          const COMMENDBeWriterScheduleRecord r{groupNeedsFragments ? 1 : 0, 0, 1};
          std::memcpy(record.octet, &r, sizeof r);
          int32_t result = QEX_EVENT_JOB_DISPATCHER_RESULT_OK;
          if (g->jobAgent == nullptr) {
            result = QEX_EVENT_JOB_DISPATCHER_RESULT_FAILED;
          } else {
            QEXEventJobDispatcher_scheduleJob(dispatcher, &result, g->jobAgent, job, &attribute, 1, &units, &record,
                                              worker);
          }
          if (result == QEX_EVENT_JOB_DISPATCHER_RESULT_FAILED) {
            COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &QEX_LOG_ANY_FAILURE_s,
                        "schedule job. Increase outstanding_asynchronous_sample_allocation.");
            failed = true;
          }
        } else {
          if (!COMMENDBeWriterService_sendLazyGap(me, &oid, ro, rw, &gk, g, readers2, &sample->sn, worker)) {
            COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "send GAP");
          }
          g->lastSentSn = sample->sn;
          if (g->readerCount != 0) {
            s.destinations[s.gathered++] = gk.destination;
            g->lastSentTimestamp = sample->sourceTimestamp;
            if (g->expectsInlineQosCount != 0) s.includeInlineQos = 1;
          }
          REDAWeakReference groupWR{};
          if (!REDACursor_lookupWeakReference(groups, nullptr, &groupWR)) {
            COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "lookupWR of groupRW");
          } else if (s.gatheredGroups < me->maxGatherDestinations) {
            s.groupWRs[s.gatheredGroups++] = groupWR;
            for (int32_t i = 0; i < g->listedReaderCount && i < COMMEND_BEW_GROUP_READER_MAX; ++i) {
              bool known = false;
              for (int32_t k = 0; k < s.gatheredReaders && !known; ++k) {
                known = REDAWeakReference_compare(&s.readerWRs[k], &g->readers[i]) == 0;
              }
              if (!known && s.gatheredReaders < me->destinationArray4Length) {
                s.readerWRs[s.gatheredReaders++] = g->readers[i];
              }
            }
          }
        }
      }
      REDACursor_finishReadWriteArea(groups);
      if (failed) break;
      if (!COMMENDBeWriterServiceGroupIterator_next(&it, &done, rw)) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "goto next group");
        failed = true;
        break;
      }
      if (!async && (done || s.gathered >= me->maxGatherDestinations) && !flush(s)) {
        failed = true;
        break;
      }
    }
    if (!failed && !async && !flush(s)) failed = true;
    if (failed) break;
    if (async) {
      if (!QEXEventJobDispatcher_finalizeJob(dispatcher, job, worker)) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "finalize job");
        break;
      }
      jobDefined = false;
    }
    ok = true;
  } while (false);

  if (rw != nullptr && ro != nullptr) {
    rw->secureReceivers.perMessage = 1;
    // The serializations made on demand for this write go back to the listener.
    COMMENDWriterSampleListener *sl = rw->sampleListener;
    if ((sample->flags & 0x0C) != 0 && sample->serializedData != nullptr && sl != nullptr) {
      for (int32_t i = 0; i < ro->encapsulationCount; ++i) {
        if (ro->encapsulations[i].flags2 == 0 || sample->serializedData[i].buffer.pointer == nullptr) continue;
        if (sl->onReturnSerializationBuffer == nullptr ||
            !sl->onReturnSerializationBuffer(sl, &ro->listenerStorage, sample,
                                             static_cast<uint16_t>(ro->encapsulations[i].encapsulationId), worker)) {
          COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "return serialization buffer");
        }
        sample->serializedData[i].buffer.length = 0;
        sample->serializedData[i].buffer.pointer = nullptr;
      }
    }
    if (ro->tokenBucket != nullptr) {
      if (job != nullptr && jobDefined) {
        // A failed write still finalizes its job: the dispatcher completes it with the others.
        QEXEventJobDispatcher_finalizeJob(me->facade->jobDispatcher, job, worker);
      } else if (job == nullptr && noReaderSnOut != nullptr && rw->jobGroup != nullptr) {
        // No job carries the sample: it completes at once, unless earlier jobs are still
        // listed, and then with them.
        int32_t found = 0;
        if (!QEXEventJobDispatcher_getDefinedJob(me->facade->jobDispatcher, &found, nullptr, nullptr, rw->jobGroup, 0,
                                                 0, worker)) {
          COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "retrieveJob");
        } else if (found) {
          if (REDASequenceNumber_compare(sample->sn, rw->highestCompletedAsynchPubSn) > 0) {
            rw->highestCompletedAsynchPubSn = sample->sn;
          }
        } else {
          *noReaderSnOut = sample->sn;
        }
      }
    }
    REDACursor_finishReadWriteArea(writers);
  }
  if (readers2 != nullptr) REDACursor_finish(readers2);
  if (groups2 != nullptr) REDACursor_finish(groups2);
  if (readers != nullptr) REDACursor_finish(readers);
  if (groups != nullptr) REDACursor_finish(groups);
  REDACursor_finish(writers);
  return ok ? 1 : 0;
}
