// Remote writers of the reliable reader service: the destinations a matched writer is answered
// at, its record with the receive window, the preemptive ACKNACK and the periodic events, its
// removal and status, and the batch and nack information its record keeps.
#include <cstring>

#include "containers/skiplist_default_allocator.h"
#include "netio/configurator.h"
#include "platform/heap.h"
#include "protocol/sr_reader_local.h"
#include "protocol/unreachable_locator_log.h"

using namespace commend_srr;

namespace {

const QEXLogMessage LOG_CREATE_WR_s = {QEXLog_makeId(M, 8, 0x004), "!create WR %s\n"};
}  // namespace

namespace commend_srr {

// Releases what a remote writer's record holds and tolerates one that was only partly built: each
// group of resources is tested by its pointer or count first, and cleared afterwards.
// assertRemoteWriter relies on this for a failed assert, removeRemoteWriter for a normal removal.
// The record itself is not removed here, so the caller does that afterwards, while rw is still
// readable during this call.
void releaseRemoteWriter(COMMENDSrReaderService *me, COMMENDSrReaderServiceRemoteWriterRO *ro,
                         COMMENDSrReaderServiceRemoteWriterRW *rw, COMMENDSrReaderServiceReaderRW *readerRW,
                         REDAWorker *worker) {
  // The fragmented sample table hangs on the read-only area, so a caller that passes no ro leaves
  // the table alone.
  if (ro != nullptr && ro->fragmentedSampleTable != nullptr) {
    COMMENDFragmentedSampleTable_delete(ro->fragmentedSampleTable);
    ro->fragmentedSampleTable = nullptr;
  }
  if (rw->batchInfoList != nullptr) {
    // The info buffers are reachable only through the list's nodes, so they go back to the pool
    // before the list is deleted. The pool itself is deleted further down, once nothing borrowed
    // from it is left in the list.
    if (rw->batchInfoPool != nullptr) COMMENDSrReaderService_returnBatchInfoBuffers(rw->batchInfoPool, rw->batchInfoList);
    REDASkiplist_delete(rw->batchInfoList);
    rw->batchInfoList = nullptr;
  }
  // The list was created from this description and its allocator, so the description can go only
  // after the list has been deleted.
  if (rw->batchInfoListDescription != nullptr) {
    REDASkiplist_deleteDefaultAllocator(rw->batchInfoListDescription);
    QEXOsapiHeap_freeStructure(rw->batchInfoListDescription);
    rw->batchInfoListDescription = nullptr;
  }
  if (rw->batchInfoPool != nullptr) {
    REDAFastBufferPool_delete(rw->batchInfoPool);
    rw->batchInfoPool = nullptr;
  }
  // A non-null nackInfoPool also stands for an initialised outstandingNackList. makeWriterParts
  // and assertRemoteWriter finalize the list themselves when the pool cannot be made, so skipping
  // this block then leaves nothing behind.
  if (rw->nackInfoPool != nullptr) {
    REDAInlineListNode *node;
    // Each nack info sits in two structures at once, the inline list and the skiplist. The loop
    // takes the first inline node until none is left and unlinks it from both before its buffer
    // goes back, so neither structure ever points at a returned buffer.
    while ((node = REDAInlineList_getFirst(&rw->nackInfoList)) != nullptr) {
      // The cast from list node to info holds only while the inline node is the first member of
      // COMMENDSrReaderServiceNackInfo.
      auto *info = reinterpret_cast<COMMENDSrReaderServiceNackInfo *>(node);
      // Removing a node from the skiplist merely unlinks it; the skiplist node is separate memory
      // from the info and has to be freed on its own.
      REDASkiplistNode *s = REDASkiplist_removeNodeEA(&rw->outstandingNackList, info);
      if (s != nullptr) REDASkiplist_freeNode(&rw->outstandingNackList, s);
      REDAInlineList_removeNodeEA(&rw->nackInfoList, node);
      REDAFastBufferPool_returnBuffer(rw->nackInfoPool, info);
    }
    REDASkiplist_finalize(&rw->outstandingNackList);
    REDAFastBufferPool_delete(rw->nackInfoPool);
    rw->nackInfoPool = nullptr;
  }
  rw->sampleListener = nullptr;
  rw->activityListener = nullptr;
  // The count is checked against the array size as well, so the loop stays inside destinations.
  // Every removed slot is overwritten with the empty reference and the count drops to 0, so a
  // second release finds no destination to give back twice.
  for (int32_t i = 0; i < rw->destinationCount && i < COMMEND_SRR_DESTINATION_MAX; ++i) {
    me->facade->removeDestination(me->facade, nullptr, &rw->destinations[i], worker);
    rw->destinations[i] = EMPTY_REFERENCE;
  }
  rw->destinationCount = 0;
  for (int32_t i = 0; i < rw->sessionEntryportCount && i < COMMEND_SRR_REMOTE_LOCATOR_MAX; ++i) {
    me->facade->removeEntryport(me->facade, &rw->sessionEntryports[i], worker);
    rw->sessionEntryports[i] = EMPTY_REFERENCE;
  }
  rw->sessionEntryportCount = 0;
  // The words of the receive window were borrowed from the reader's bitmapPool in makeWriterParts,
  // so they can only be given back with the reader's read-write area at hand.
  if (rw->dataReceived.bits != nullptr && readerRW != nullptr && readerRW->bitmapPool != nullptr) {
    COMMENDBitmap_finalize(&rw->dataReceived, readerRW->bitmapPool);
  }
}

}  // namespace commend_srr

// ---------------------------------------------------------------------------------------------
// Remote writers

int COMMENDSrReaderService_getCandidateLocators(COMMENDSrReaderService *me, int32_t *countOut,
                                                QEXNetioLocator *locatorsOut,
                                                const COMMENDSrReaderServiceReaderRO *reader,
                                                const COMMENDSrReaderServiceRemoteWriterProperty *p,
                                                REDAWorker *worker) {
  QEXNetioConfigurator *configurator = me->facade->configurator;
  // The count comes from the announced property, so it is forced into 0 to
  // COMMEND_SRR_REMOTE_LOCATOR_MAX before it is used as a loop bound over the fixed arrays.
  const int32_t count = p->unicastLocatorCount < 0 ? 0
                        : (p->unicastLocatorCount > COMMEND_SRR_REMOTE_LOCATOR_MAX ? COMMEND_SRR_REMOTE_LOCATOR_MAX
                                                                                   : p->unicastLocatorCount);
  // An empty alias list restricts nothing, so shared memory is allowed. Otherwise one of its
  // entries has to be exactly \"shmem\": \"udpv4,shmem\" allows it, \"udpv4\" does not, and
  // neither does an entry with a blank in front.
  bool aliasAllowsShmem = reader->aliasList[0] == '\0';
  if (!aliasAllowsShmem) {
    char copy[QEX_NETIO_ALIAS_LIST_SIZE];
    // strtok_r writes terminators into the text it splits, so it works on a copy and the reader's
    // own list stays whole.
    std::memcpy(copy, reader->aliasList, sizeof copy);
    char *save = nullptr;
    for (char *t = strtok_r(copy, ",", &save); t != nullptr; t = strtok_r(nullptr, ",", &save)) {
      aliasAllowsShmem = aliasAllowsShmem || std::strcmp(t, "shmem") == 0;
    }
  }
  // Stays false unless the reader asked for redundant loopback destinations to be ignored, its
  // aliases allow shared memory, the writer is compatible with it, and at least one announced
  // locator is a shared memory one. With false, every locator is kept.
  bool shmemReaches = false;
  if ((reader->common.ignoreRedundantUdpv4LoopbackDestinations ||
       reader->common.ignoreRedundantUdpv6LoopbackDestinations) &&
      aliasAllowsShmem && !p->shmemIncompatible && configurator != nullptr) {
    for (int32_t i = 0; i < count && !shmemReaches; ++i) {
      shmemReaches = QEXNetioConfigurator_isShmemTransport(configurator, p->unicastLocators[i].kind) != 0;
    }
  }
  int32_t kept = 0;
  for (int32_t i = 0; i < count; ++i) {
    const QEXNetioLocator &l = p->unicastLocators[i];
    // Because shmemReaches is true only with a configurator present, testing it first also keeps
    // the calls below from running on a null configurator. Given a shared memory locator, a UDPv4
    // locator of this host and a UDPv4 locator of another host, the second is skipped and kept
    // ends at 2.
    if (shmemReaches &&
        (l.kind == QEX_NETIO_LOCATOR_KIND_UDPv4 || QEXNetioConfigurator_isUdpv6Transport(configurator, l.kind)) &&
        QEXNetioConfigurator_isLocalLocator(configurator, &l, worker)) {
      continue;
    }
    locatorsOut[kept++] = l;
  }
  *countOut = kept;
  return 1;
}

namespace {

// Turns one locator into a sender destination with the reader's transport priority and alias list,
// and leaves the reference in out. Callers advance their count only on true, so a locator that
// fails leaves its slot to be reused by the next one.
bool addDestinationFor(COMMENDSrReaderService *me, REDAWeakReference *out, const QEXNetioLocator &l,
                       const COMMENDSrReaderServiceReaderRO *reader, REDAWorker *worker) {
  QEXNetioLocatorInfo info;
  // The whole structure is cleared first, so any field not set below reaches the sender as zero
  // and not as stack contents.
  std::memset(&info, 0, sizeof info);
  info.locator = l;
  info.transport_priority = reader->transportPriority;
  std::memcpy(info.aliasList, reader->aliasList, sizeof info.aliasList);
  return QEXNetioSender_addDestination(me->facade->sender, nullptr, nullptr, nullptr, 0, out, nullptr, &info,
                                       worker) == 1;
}

// Two locators are the same when kind, port and all 16 address bytes agree. The members are
// compared one by one, so padding or other members of the structure cannot make equal locators
// look different.
bool sameLocator(const QEXNetioLocator &a, const QEXNetioLocator &b) {
  return a.kind == b.kind && a.port == b.port &&
         std::memcmp(a.address.network_ordered_value, b.address.network_ordered_value, 16) == 0;
}

void locatorLine(const char *method, const char *change, const QEXNetioLocator &l, const char *alias,
                 const MIGRtpsGuid &g) {
  // The gate is asked before the locator is turned into text, so this formatting costs nothing
  // when the level is switched off.
  if (QEXLog_gate(&COMMENDLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL)) {
    char text[128];
    QEXNetioLocator_toString(&l, alias, text, sizeof text);
    QEXLog_printf("%s: locator %s %s for writer (0x%x,0x%x,0x%x,0x%x)\n", method, text, change, g.prefix.hostId,
                  g.prefix.appId, g.prefix.instanceId, g.objectId);
  }
}

// A writer none of whose locators can be reached is still asserted; what it announced is reported
// (one rate-limited line for all of the participant's endpoints).
void reportUnreachable(COMMENDSrReaderService *me, const COMMENDSrReaderServiceRemoteWriterProperty *p,
                       const COMMENDSrReaderServiceReaderRO *reader, const MIGRtpsGuid &guid, const char *method) {
  QEXNetioConfigurator *configurator = me->facade->configurator;
  const int32_t count = p->unicastLocatorCount < 0 ? 0
                        : (p->unicastLocatorCount > COMMEND_SRR_REMOTE_LOCATOR_MAX ? COMMEND_SRR_REMOTE_LOCATOR_MAX
                                                                                   : p->unicastLocatorCount);
  // Shared memory locators are passed over and the first other one is reported, after which the
  // function returns: one line for each writer at most. A writer that announced nothing but shared
  // memory locators is not reported.
  for (int32_t i = 0; i < count; ++i) {
    const QEXNetioLocator &l = p->unicastLocators[i];
    if (configurator != nullptr && QEXNetioConfigurator_isShmemTransport(configurator, l.kind)) continue;
    COMMEND_log(SUB, QEXLog_LEVEL_STATUS_LOCAL, method, &QEX_LOG_CREATION_FAILURE_s, "reachable destination");
    COMMENDFacade_logUnreachableLocator(me->facade, SUB, method, "remote writer", &guid, &l, reader->aliasList, false);
    return;
  }
}

int batchInfoCompare(const void *a, const void *b) { return COMMENDSrReaderService_compareBatchSn(a, b); }

// Makes the pools and lists of a new writer in its record; false releases nothing (the caller does).
// Only a writer that batches fills the batch pool and list: both start with room for one batch and
// grow as batches come (the pool up to its 256), so that the many writers of discovered
// participants that never batch hold next to nothing for them.
bool makeWriterParts(COMMENDSrReaderServiceRemoteWriterRW *rw, COMMENDSrReaderServiceReaderRW *readerRW,
                     const char *method) {
  REDAFastBufferPoolProperty batchPool = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
  batchPool.growth = REDAFastBufferPoolGrowthProperty{1, 256, -1};
  rw->batchInfoPool = REDAFastBufferPool_new(sizeof(COMMENDSrReaderServiceBatchInfo), 4, &batchPool);
  if (rw->batchInfoPool == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_CREATION_FAILURE_s, "batch info pool");
    return false;
  }
  // On failure the description is freed and set to null right here. Were the pointer left set,
  // releaseRemoteWriter would try to delete a default allocator that had never been made.
  if (QEXOsapiHeap_allocateStructure(&rw->batchInfoListDescription, "REDASkiplistDescription") == nullptr ||
      !REDASkiplist_newDefaultAllocator(rw->batchInfoListDescription, 8, 1)) {
    if (rw->batchInfoListDescription != nullptr) {
      QEXOsapiHeap_freeStructure(rw->batchInfoListDescription);
      rw->batchInfoListDescription = nullptr;
    }
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_CREATION_FAILURE_s, "batch info skiplist description");
    return false;
  }
  rw->batchInfoList = REDASkiplist_new(rw->batchInfoListDescription, &batchInfoCompare, nullptr, 0, 0);
  if (rw->batchInfoList == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_INIT_FAILURE_s, "batch info list");
    return false;
  }
  // The window takes its words from the reader's shared bitmapPool, sized by receiveWindowWords,
  // and not from a pool of the writer's own. It has to be finalized with that same pool, and
  // COMMENDBitmap_reset may only follow once this has succeeded.
  if (!COMMENDBitmap_init(&rw->dataReceived, readerRW->receiveWindowWords, readerRW->bitmapPool)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_INIT_FAILURE_s, "dataReceived");
    return false;
  }
  // Nack tracking exists only for readers whose nack list description was made. assertRemoteWriter
  // clears this flag around its call, since it sets up the nack parts later, in the record itself.
  if (readerRW->nackListDescriptionMade) {
    if (!REDASkiplist_init(&rw->outstandingNackList, &readerRW->nackListDescription,
                           &COMMENDSrReaderService_compareNackInfo, nullptr, 0, 0)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_INIT_FAILURE_s, "outstanding nack list");
      return false;
    }
    REDAInlineList_init(&rw->nackInfoList);
    REDAFastBufferPoolProperty nackPool = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
    nackPool.growth = REDAFastBufferPoolGrowthProperty{8, -1, -1};
    rw->nackInfoPool = REDAFastBufferPool_new(sizeof(COMMENDSrReaderServiceNackInfo), 8, &nackPool);
    if (rw->nackInfoPool == nullptr) {
      // The list is undone at once because releaseRemoteWriter judges by nackInfoPool, which is
      // null here, and would skip the list.
      REDASkiplist_finalize(&rw->outstandingNackList);
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_CREATION_FAILURE_s, "nack info pool");
      return false;
    }
  }
  return true;
}

// A negative or too large number of bits becomes the maximum, so -1 works as \"no limit\". Zero
// passes through unchanged, which is why setLastReceivedSn raises it to one bit before it restarts
// the window.
int32_t clampBits(int32_t bits) { return bits < 0 || bits > COMMEND_SRR_WINDOW_SIZE_MAX ? COMMEND_SRR_WINDOW_SIZE_MAX : bits; }

// Sends one ACKNACK to a writer and counts it; final acknowledgements as ACKs, others as NACKs.
void sendCountedAck(COMMENDSrReaderService *me, COMMENDSrReaderServiceReaderRW *readerRW,
                    COMMENDSrReaderServiceRemoteWriterRW *rw, const COMMENDSrReaderServiceRemoteWriterRO *ro,
                    uint32_t readerOid, const MIGRtpsGuid &guid, const MIGRtpsBitmap *bitmap, uint8_t flags,
                    int32_t kind, const char *method, REDAWorker *worker) {
  // The counter belongs to the reader and is shared by all its writers. It goes up before the send
  // and even if the send fails, so no two ACKNACKs leave with the same count until it wraps.
  ++readerRW->ackCount;
  int32_t bytes = 0;
  // A failed send is only logged and the statistics below still count it, with bytes at 0 unless
  // the call filled it in. Callers get no result and carry on.
  if (!COMMENDFacade_sendAck(me->facade, &bytes, rw->destinations, rw->destinationCount, ro->transportPriority, flags,
                             readerOid, &guid, bitmap, static_cast<int32_t>(readerRW->ackCount), kind,
                             &readerRW->secureReceivers, worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &QEX_LOG_ANY_FAILURE_s, "send ACK");
  }
  if (flags & FINAL_FLAG) {
    SRR_COUNT(readerRW, rw, sent_ack_count, 1);
    SRR_COUNT(readerRW, rw, sent_ack_bytes, static_cast<uint64_t>(bytes));
  } else {
    SRR_COUNT(readerRW, rw, sent_nack_count, 1);
    SRR_COUNT(readerRW, rw, sent_nack_bytes, static_cast<uint64_t>(bytes));
  }
}

// Schedules the first run of a periodic event one period from now, for the reader the cursor
// stands on. The event is given a weak reference to the reader and no pointer, so the reader's
// record can go away while the event is pending.
bool postPeriodicEvent(COMMENDSrReaderService *me, REDACursor *readerCursor, COMMENDSrReaderServiceEventListener *l,
                       const QEXNtpTime &period, uint32_t epoch, bool withEpoch, const char *method) {
  QEXNtpTime now{};
  // Without a current time there is no due time to work out, so the event is not posted and the
  // caller must leave its posted flag clear.
  if (me->facade->internalClock == nullptr || !me->facade->internalClock->getTime(me->facade->internalClock, &now)) {
    return false;
  }
  QEXEventGeneratorListenerStorage storage;
  std::memset(&storage, 0, sizeof storage);
  PeriodicAckStorage s{};
  if (!REDACursor_lookupWeakReference(readerCursor, nullptr, &s.reader)) {
    COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &LOG_CREATE_WR_s, "event");
    return true;
  }
  s.epoch = epoch;
  std::memcpy(&storage, &s, sizeof s);
  QEXNtpTime time = addPeriod(now, period);
  QEXNtpTime snooze{0, 0};
  // The storage length tells the two kinds of event apart: with an epoch the whole
  // PeriodicAckStorage counts, without it just the leading reader reference. This needs reader to
  // stay the first member of PeriodicAckStorage.
  if (!me->facade->eventGenerator->postEvent(me->facade->eventGenerator, &time, &snooze, &l->base, &storage,
                                             withEpoch ? static_cast<int32_t>(sizeof s)
                                                       : static_cast<int32_t>(sizeof s.reader))) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ADD_FAILURE_s, "event");
    return false;
  }
  return true;
}

}  // namespace

// Matches a remote writer with a local reader, and may be called again for a writer already known.
// A new writer is built aside, inserted as a record and registered with the interpreter; a known
// one keeps its window and has its destinations and entry ports brought up to date. Both paths
// then meet to reset statistics, make session entry ports, send the preemptive ACKNACK and post
// the reader's periodic events. Returns 1 on success, otherwise 0.
int COMMENDSrReaderService_assertRemoteWriter(COMMENDReaderService *service, uint32_t readerOid,
                                              const MIGRtpsGuid *guid, const void *sampleListenerStorage,
                                              const void *activityListenerStorage, const void *property,
                                              REDAWorker *worker) {
  const char *method = "COMMENDSrReaderService_assertRemoteWriter";
  COMMENDSrReaderService *me = asService(service);
  COMMEND_preconditionNoText(SUB, method, me == nullptr || guid == nullptr || property == nullptr || worker == nullptr,
                             return 0);
  const auto *p = static_cast<const COMMENDSrReaderServiceRemoteWriterProperty *>(property);
  REDACursor *readers = startCursor(me->readerCursorPerWorker, worker, method, READER, false);
  if (readers == nullptr) {
    return 0;
  }
  // The reader has to exist before its writers can be asserted; its record supplies the settings,
  // the pools and the exclusive area used below.
  if (!REDACursor_gotoKeyEqual(readers, nullptr, &readerOid)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_PRECONDITION);
    REDACursor_finish(readers);
    return 0;
  }
  REDAExclusiveArea *readerEA = REDACursor_getRecordEA(readers);
  const auto *readerRO = static_cast<const COMMENDSrReaderServiceReaderRO *>(REDACursor_getReadOnlyArea(readers));
  if (readerEA == nullptr || readerRO == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_GET_FAILURE_s, READER);
    REDACursor_finish(readers);
    return 0;
  }
  REDACursor *writers = startCursor(me->remoteWriterCursorPerWorker, worker, method, REMOTE_WRITER, true);
  if (writers == nullptr) {
    REDACursor_finish(readers);
    return 0;
  }
  auto *readerRW = static_cast<COMMENDSrReaderServiceReaderRW *>(REDACursor_modifyReadWriteArea(readers, nullptr));
  if (readerRW == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_GET_FAILURE_s, READER);
    REDACursor_finish(writers);
    REDACursor_finish(readers);
    return 0;
  }
  // Common exit once the reader's read-write area is open. It does not finish the writer's
  // read-write area, so any path that opened that one has to finish it before calling this.
  auto finish = [&](int result) {
    REDACursor_finishReadWriteArea(readers);
    REDACursor_finish(writers);
    REDACursor_finish(readers);
    return result;
  };
  COMMENDSrReaderServiceRemoteWriterKey key{readerOid, *guid};
  char guidText[64];
  printGuid(guidText, sizeof guidText, *guid);
  QEXNetioLocator candidates[COMMEND_SRR_REMOTE_LOCATOR_MAX];
  int32_t candidateCount = 0;
  if (!COMMENDSrReaderService_getCandidateLocators(me, &candidateCount, candidates, readerRO, p, worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s,
                "failed to get candidate locators for remote writer");
    return finish(0);
  }
  // The cursor stays on the record it found, and this one answer selects between the update and
  // the creation path and again steers the steps both share.
  const bool existing = REDACursor_gotoKeyEqual(writers, nullptr, &key) != 0;
  RemoteWriterRWArea *area = nullptr;
  COMMENDSrReaderServiceRemoteWriterRO *ro = nullptr;
  if (existing) {
    area = static_cast<RemoteWriterRWArea *>(REDACursor_modifyReadWriteArea(writers, nullptr));
    ro = const_cast<COMMENDSrReaderServiceRemoteWriterRO *>(
        static_cast<const COMMENDSrReaderServiceRemoteWriterRO *>(REDACursor_getReadOnlyArea(writers)));
    if (area == nullptr || ro == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ASSERT_FAILURE_s, REMOTE_WRITER);
      if (area != nullptr) REDACursor_finishReadWriteArea(writers);
      return finish(0);
    }
    COMMENDSrReaderServiceRemoteWriterRW *rw = &area->rw;
    // The locators of the present destinations are all read before anything is changed. The passes
    // below compare against this snapshot even after a destination has been removed, and a failed
    // lookup can still return with the record untouched.
    QEXNetioLocator current[COMMEND_SRR_DESTINATION_MAX];
    for (int32_t i = 0; i < rw->destinationCount; ++i) {
      if (!QEXNetioSender_getLocatorFromWR(me->facade->sender, &current[i], &rw->destinations[i], worker)) {
        REDACursor_finishReadWriteArea(writers);
        return finish(0);
      }
    }
    // First pass: destinations the writer no longer announces are removed and their slots emptied.
    // With old locators A and B and candidates B and C, this pass removes A.
    for (int32_t i = 0; i < rw->destinationCount; ++i) {
      bool still = false;
      for (int32_t c = 0; c < candidateCount; ++c) still = still || sameLocator(current[i], candidates[c]);
      if (!still) {
        locatorLine(method, "deleted", current[i], readerRO->aliasList, *guid);
        me->facade->removeDestination(me->facade, nullptr, &rw->destinations[i], worker);
        rw->destinations[i] = EMPTY_REFERENCE;
      }
    }
    // Second pass: a new array is filled in candidate order, taking over surviving references and
    // adding the missing ones. For old A and B with candidates B and C, B moves to slot 0 with its
    // reference intact, C is added in slot 1, and the count stays 2.
    REDAWeakReference fresh[COMMEND_SRR_DESTINATION_MAX];
    int32_t made = 0;
    for (int32_t c = 0; c < candidateCount && made < COMMEND_SRR_DESTINATION_MAX; ++c) {
      bool kept = false;
      for (int32_t i = 0; i < rw->destinationCount && !kept; ++i) {
        // Slots emptied by the first pass have no manager, so a removed destination cannot be
        // taken over here.
        if (rw->destinations[i]._manager != nullptr && sameLocator(current[i], candidates[c])) {
          fresh[made++] = rw->destinations[i];
          kept = true;
        }
      }
      if (!kept) {
        locatorLine(method, "added", candidates[c], readerRO->aliasList, *guid);
        // A locator that cannot be added is left out and the update goes on; made moves only on
        // success, so fresh has no gaps.
        if (addDestinationFor(me, &fresh[made], candidates[c], readerRO, worker)) ++made;
      }
    }
    // Slots beyond the new count are emptied, otherwise references that moved forward would also
    // remain at their old place and could be removed twice.
    for (int32_t i = 0; i < COMMEND_SRR_DESTINATION_MAX; ++i) rw->destinations[i] = i < made ? fresh[i] : EMPTY_REFERENCE;
    rw->destinationCount = made;
  } else {
    COMMENDSrReaderServiceRemoteWriterRO newRO;
    // Clearing the read-only part leaves absent listener storage as zero bytes and
    // fragmentedSampleTable null, which is what releaseRemoteWriter tests if creation fails before
    // the table is made.
    std::memset(static_cast<void *>(&newRO), 0, sizeof newRO);
    if (sampleListenerStorage != nullptr) std::memcpy(newRO.sampleListenerStorage, sampleListenerStorage, 16);
    if (activityListenerStorage != nullptr) std::memcpy(newRO.activityListenerStorage, activityListenerStorage, 16);
    newRO.transportPriority = readerRO->transportPriority;
    // Either side is enough: heartbeats count as final if the writer's property or the reader's
    // own setting says so.
    newRO.treatHeartbeatsAsFinal = p->treatHeartbeatsAsFinal || readerRO->treatHeartbeatsAsFinal;
    newRO.legacyNackFragNumbering = p->legacyNackFragNumbering;
    // The writable part is built in a heap block first, so that most failures happen before a
    // record exists. The zeroed memory gives null pointers and zero counts, which lets
    // releaseRemoteWriter run after a failure at any step.
    auto *prepared = static_cast<RemoteWriterRWArea *>(std::calloc(1, sizeof(RemoteWriterRWArea)));
    if (prepared == nullptr) {
      return finish(0);
    }
    COMMENDSrReaderServiceRemoteWriterRW *rw = &prepared->rw;
    // Empty slots are marked with EMPTY_REFERENCE explicitly, so nothing depends on zeroed memory
    // being an empty reference.
    for (REDAWeakReference &d : rw->destinations) d = EMPTY_REFERENCE;
    for (REDAWeakReference &e : rw->sessionEntryports) e = EMPTY_REFERENCE;
    for (int32_t c = 0; c < candidateCount; ++c) {
      if (addDestinationFor(me, &rw->destinations[rw->destinationCount], candidates[c], readerRO, worker)) {
        ++rw->destinationCount;
      }
    }
    if (rw->destinationCount == 0) reportUnreachable(me, p, readerRO, *guid, method);
    bool ok = true;
    // Without a resource pool the reader reassembles no fragments here: the table stays null and
    // that is not an error.
    if (readerRO->common.fstResourcePool != nullptr) {
      newRO.fragmentedSampleTable = COMMENDFragmentedSampleTable_new(readerRO->common.fstResourcePool);
      ok = newRO.fragmentedSampleTable != nullptr;
      if (!ok) COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_CREATION_FAILURE_s, "fragmented sample table");
    }
    rw->sampleListener = readerRO->common.sampleListener;
    rw->activityListener = readerRO->activityListener;
    rw->windowSize = clampBits(p->windowSize);
    rw->ackBitmapMaxBits = clampBits(p->ackBitmapMaxBits);
    // An ACKNACK never needs to describe more than the window can hold. With a window of 32 and a
    // bitmap limit of 128, the limit becomes 32; a window of 0 or less sets no such cap.
    if (p->windowSize > 0 && p->windowSize < rw->ackBitmapMaxBits) rw->ackBitmapMaxBits = p->windowSize;
    // The outstanding nack list and its twin hold pointers into the record, so they are made
    // once the record exists.
    const int32_t nackListWanted = readerRW->nackListDescriptionMade;
    // With the flag down, makeWriterParts leaves the nack list and its pool alone. It is the
    // reader's own flag, used again for its next writers, so it is put back straight after the
    // call whether that succeeded or not.
    readerRW->nackListDescriptionMade = 0;
    ok = ok && makeWriterParts(rw, readerRW, method);
    readerRW->nackListDescriptionMade = nackListWanted;
    const bool unknownCommit = REDASequenceNumber_compare(p->lastCommittedSn, SN_UNKNOWN) == 0;
    // The window starts just after the last committed sample: a committed number of 41 gives a
    // lead of 42, so samples up to 41 count as received. With none known the lead is 1.
    rw->highestDeliveredSn = unknownCommit ? SN_ZERO : p->lastCommittedSn;
    REDASequenceNumber lead = sn(v(rw->highestDeliveredSn) + 1);
    // Runs only if every part was made, because a window that was not initialised has no words to
    // reset.
    if (ok) COMMENDBitmap_reset(&rw->dataReceived, &lead, readerRW->receiveWindowSize);
    if (p->applySnOffset && readerRO->initialSnOffset != 0) {
      rw->snOffsetMode = -1;
      rw->snOffset = REDASequenceNumber{0, static_cast<uint32_t>(readerRO->initialSnOffset)};
    }
    rw->flags = COMMEND_SRR_FLAG_ACTIVE;
    rw->acceptNextEpoch = 1;
    rw->acceptNextVirtualEpoch = 1;
    rw->highestSn = REDASequenceNumber_compare(p->highestSn, SN_UNKNOWN) == 0 ? SN_ZERO : p->highestSn;
    rw->lastNackTime = TIME_NEVER;
    rw->secureReceiverNode = p->secureReceiverNode;
    int exists = 0;
    REDAWeakReference recordWR{};
    if (ok) {
      // The reader's exclusive area is passed on for the new record, and newRO supplies its
      // read-only part. The later stages take that part from the cursor and no longer from newRO.
      area = static_cast<RemoteWriterRWArea *>(REDACursor_assertAndModifyReadWriteArea(
          writers, nullptr, &exists, &recordWR, &key, &newRO, readerEA));
      // The key was not found above, so finding it now means the record is not ours. Setting area
      // to null sends the clean-up to prepared and leaves that other record in place.
      if (area == nullptr || exists) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ASSERT_FAILURE_s, REMOTE_WRITER);
        if (area != nullptr) REDACursor_finishReadWriteArea(writers);
        area = nullptr;
        ok = false;
      }
    }
    if (ok) {
      // From here the record owns the pools, lists, destinations and window; prepared still holds
      // the same pointers but must not be released as well. On failure just one of the two goes
      // through releaseRemoteWriter.
      std::memcpy(static_cast<void *>(area), prepared, sizeof *area);
      if (nackListWanted) {
        ok = REDASkiplist_init(&area->rw.outstandingNackList, &readerRW->nackListDescription,
                               &COMMENDSrReaderService_compareNackInfo, nullptr, 0, 0) != 0;
        REDAInlineList_init(&area->rw.nackInfoList);
        REDAFastBufferPoolProperty nackPool = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
        nackPool.growth = REDAFastBufferPoolGrowthProperty{8, -1, -1};
        area->rw.nackInfoPool =
            ok ? REDAFastBufferPool_new(sizeof(COMMENDSrReaderServiceNackInfo), 8, &nackPool) : nullptr;
        // If the pool is missing because the skiplist was not initialised, there is nothing to
        // finalize; if the pool itself failed, the list is undone here, since releaseRemoteWriter
        // skips the nack part when the pool is null.
        if (area->rw.nackInfoPool == nullptr) {
          if (ok) REDASkiplist_finalize(&area->rw.outstandingNackList);
          COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_CREATION_FAILURE_s, "nack info pool");
          ok = false;
        }
      }
    }
    if (ok) {
      MIGInterpreterListenerStorage storage;
      std::memset(&storage, 0, sizeof storage);
      // The interpreter keeps a weak reference to the record as listener storage, under the pair
      // of writer GUID and reader object id. Registration comes last among the steps that can undo
      // the record, so submessages are not routed to a half-built writer.
      std::memcpy(storage.octets, &recordWR, sizeof recordWR);
      MIGInterpreterListenerKey lk = listenerKeyOf(*guid, readerOid);
      if (!MIGInterpreter_assertListener(me->facade->interpreter, &lk, &me->submessageListener, &storage, worker)) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_ADD_TO_MIG_FAILURE_s, guidText);
        ok = false;
      }
    }
    if (!ok) {
      // A failed assert releases everything it made, the record included.
      if (area != nullptr) {
        releaseRemoteWriter(me, &newRO, &area->rw, readerRW, worker);
        REDACursor_removeRecord(writers, nullptr, nullptr);
        REDACursor_finishReadWriteArea(writers);
      } else {
        releaseRemoteWriter(me, &newRO, rw, readerRW, worker);
      }
      std::free(prepared);
      return finish(0);
    }
    // Only the block itself is freed; everything it pointed to now belongs to the record.
    std::free(prepared);
    ro = const_cast<COMMENDSrReaderServiceRemoteWriterRO *>(
        static_cast<const COMMENDSrReaderServiceRemoteWriterRO *>(REDACursor_getReadOnlyArea(writers)));
  }
  COMMENDSrReaderServiceRemoteWriterRW *rw = &area->rw;
  // The pointer leads into the same record, so it can be set only once the final area is known. A
  // repeated assert clears the statistics too, so the writer's counters start again from zero.
  rw->statistics = &area->stats;
  std::memset(static_cast<void *>(&area->stats), 0, sizeof area->stats);
  if (existing) {
    // The highest announced number only moves forward: with 50 stored, 70 is taken over while 30
    // or an unknown number is ignored.
    if (REDASequenceNumber_compare(p->highestSn, SN_UNKNOWN) != 0 && v(p->highestSn) > v(rw->highestSn)) {
      rw->highestSn = p->highestSn;
    }
    // Unlike destinations, session entry ports are not compared with the new locators. They are
    // all removed and made again below, so the count has to return to 0 first.
    for (int32_t i = 0; i < rw->sessionEntryportCount; ++i) {
      me->facade->removeEntryport(me->facade, &rw->sessionEntryports[i], worker);
      rw->sessionEntryports[i] = EMPTY_REFERENCE;
    }
    rw->sessionEntryportCount = 0;
  }
  // Session entry ports only on multicast locators, at most 16: the locators come from the peer.
  const int32_t multicastCount = p->multicastLocatorCount < 0 ? 0
                                 : (p->multicastLocatorCount > COMMEND_SRR_REMOTE_LOCATOR_MAX
                                        ? COMMEND_SRR_REMOTE_LOCATOR_MAX
                                        : p->multicastLocatorCount);
  for (int32_t i = 0; i < multicastCount; ++i) {
    if (!QEXNetioLocator_isMulticast(&p->multicastLocators[i])) continue;
    QEXNetioLocatorInfo info;
    std::memset(&info, 0, sizeof info);
    info.locator.kind = p->multicastLocators[i].kind;
    info.locator.address = p->multicastLocators[i].address;
    info.locator.port = p->multicastLocators[i].port;
    std::memcpy(info.aliasList, readerRO->aliasList, sizeof info.aliasList);
    // The count moves only on success, so the ports stay packed from slot 0. A port that cannot be
    // made is logged and does not fail the assert.
    if (me->facade->addEntryport(me->facade, &rw->sessionEntryports[rw->sessionEntryportCount], &info, worker)) {
      ++rw->sessionEntryportCount;
    } else {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_CREATION_FAILURE_s, "session entryPort");
    }
  }
  bool ackSent = false;
  if (!readerRO->disablePreemptiveNack) {
    MIGGeneratorSecureReceivers_addToMessage(&readerRW->secureReceivers, &rw->secureReceiverNode);
    // perMessage is lowered just for the preemptive ACKNACK, with this writer's secure receiver
    // already on the list. It belongs to the reader and is shared by its writers, so any way out
    // of this block has to raise it again.
    readerRW->secureReceivers.perMessage = 0;
    const int32_t kind = chooseAckKind(rw);
    MIGRtpsBitmap ack;
    // True when the writer is known to have samples at or beyond the first one the window still
    // waits for, so there is something definite to ask about.
    if (v(rw->dataReceived.lead) <= v(rw->highestSn)) {
      uint8_t flags = 0;
      COMMENDBitmap_copyToRtps(&rw->dataReceived, &ack, rw->ackBitmapMaxBits);
      MIGRtpsBitmap_truncate(&ack, &rw->highestSn);
      REDASequenceNumber pos{};
      // At this point a set bit still means received, so the search is for a 0 bit, a missing
      // sample. If there is none up to highestSn, the message is a plain acknowledgement and gets
      // the final flag. The search has to come before the inversion, which swaps the meaning of
      // the bits.
      if (!MIGRtpsBitmap_getFirstBit(&ack, &pos, 0)) flags |= FINAL_FLAG;
      // In an RTPS ACKNACK a set bit requests a sample, the opposite of the window. With lead 1,
      // highest 5 and samples 2 and 4 received, 0 1 0 1 0 becomes 1 0 1 0 1 and asks for 1, 3 and
      // 5.
      MIGRtpsBitmap_invert(&ack);
      sendCountedAck(me, readerRW, rw, ro, readerOid, *guid, &ack, flags, kind, method, worker);
      // Whatever reply the writer was still waiting for has just been sent, so the request is
      // dropped to avoid a second answer.
      rw->flags &= static_cast<uint8_t>(~COMMEND_SRR_FLAG_REPLY_REQUESTED);
      ackSent = true;
    } else if (!existing && v(rw->highestSn) == 0) {
      // Nothing known yet: an empty ACKNACK at the lead asks the writer for a HEARTBEAT.
      emptyBitmapAtLead(rw, &ack);
      sendCountedAck(me, readerRW, rw, ro, readerOid, *guid, &ack, 0, kind, method, worker);
      ackSent = true;
    }
    readerRW->secureReceivers.perMessage = 1;
    rw->preemptiveAckPending = 1;
  } else {
    rw->preemptiveAckPending = 0;
  }
  rw->firstHeartbeatLastSn = SN_UNKNOWN;
  // The writer's part is complete and its area is closed here; the remaining steps work on the
  // reader alone.
  REDACursor_finishReadWriteArea(writers);
  int result = 1;
  // The event belongs to the reader and serves all its writers, so the flag lets just the first
  // successful post through. A threshold below 1 or a zero period means that no periodic
  // application acknowledgement is wanted.
  if (!readerRW->appAckPeriodicEventPosted && readerRO->appAckSamplesThreshold >= 1 &&
      !isZeroTime(readerRO->appAckPeriod)) {
    if (postPeriodicEvent(me, readers, &me->appAckPeriodicEventListener, readerRO->appAckPeriod, 0, false, method)) {
      readerRW->appAckPeriodicEventPosted = 1;
    } else {
      result = 0;
    }
  }
  // The periodic ACK event starts only after a preemptive ACKNACK has gone to a writer. The
  // reader's current epoch travels with the event, which the application acknowledgement event
  // does not need.
  if (result && ackSent && !isZeroTime(readerRW->nackPeriod) && !readerRW->ackPeriodicEventPosted) {
    if (postPeriodicEvent(me, readers, &me->ackPeriodicEventListener, readerRW->nackPeriod,
                          readerRW->ackPeriodicEventEpoch, true, method)) {
      readerRW->ackPeriodicEventPosted = 1;
    } else {
      result = 0;
    }
  }
  return finish(result);
}

// Undoes assertRemoteWriter: releases what the record holds, removes the record, then takes the
// listener out of the interpreter. An unknown writer or reader is an error and returns 0 before
// anything has been released.
int COMMENDSrReaderService_removeRemoteWriter(COMMENDReaderService *service, uint32_t readerOid,
                                              const MIGRtpsGuid *guid, REDAWorker *worker) {
  const char *method = "COMMENDSrReaderService_removeRemoteWriter";
  COMMENDSrReaderService *me = asService(service);
  COMMEND_preconditionNoText(SUB, method, me == nullptr || guid == nullptr || worker == nullptr, return 0);
  REDACursor *writers = startCursor(me->remoteWriterCursorPerWorker, worker, method, REMOTE_WRITER, true);
  if (writers == nullptr) {
    return 0;
  }
  COMMENDSrReaderServiceRemoteWriterKey key{readerOid, *guid};
  char text[64];
  printGuid(text, sizeof text, *guid);
  if (!REDACursor_gotoKeyEqual(writers, nullptr, &key)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_GOTO_KEY_FAILURE_s, text);
    REDACursor_finish(writers);
    return 0;
  }
  auto *ro = const_cast<COMMENDSrReaderServiceRemoteWriterRO *>(
      static_cast<const COMMENDSrReaderServiceRemoteWriterRO *>(REDACursor_getReadOnlyArea(writers)));
  // The record's writable part is a RemoteWriterRWArea, so this cast needs rw to remain its first
  // member. The status and last-received calls below depend on the same layout.
  auto *rw = static_cast<COMMENDSrReaderServiceRemoteWriterRW *>(REDACursor_modifyReadWriteArea(writers, nullptr));
  if (ro == nullptr || rw == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_GET_FAILURE_s, REMOTE_WRITER);
    REDACursor_finish(writers);
    return 0;
  }
  // The reader is opened as well because the receive window's words have to go back to its
  // bitmapPool. If it cannot be opened the removal stops here, with the writer's record still
  // complete.
  REDACursor *readers = startCursor(me->readerCursorPerWorker, worker, method, READER, false);
  COMMENDSrReaderServiceReaderRW *readerRW = nullptr;
  if (readers != nullptr && REDACursor_gotoKeyEqual(readers, nullptr, &readerOid)) {
    readerRW = static_cast<COMMENDSrReaderServiceReaderRW *>(REDACursor_modifyReadWriteArea(readers, nullptr));
  }
  if (readerRW == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_PRECONDITION);
    REDACursor_finishReadWriteArea(writers);
    if (readers != nullptr) REDACursor_finish(readers);
    REDACursor_finish(writers);
    return 0;
  }
  releaseRemoteWriter(me, rw->sampleListener != nullptr ? ro : nullptr, rw, readerRW, worker);
  int ok = 1;
  // Follows the release, because rw points into the record and is not to be used once the record
  // has been removed.
  if (!REDACursor_removeRecord(writers, nullptr, nullptr)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_REMOVE_RECORD_FAILURE_s, REMOTE_WRITER);
    ok = 0;
  }
  REDACursor_finishReadWriteArea(readers);
  REDACursor_finishReadWriteArea(writers);
  REDACursor_finish(readers);
  REDACursor_finish(writers);
  // The listener key is built from the arguments and not from the record, which is gone by now.
  // The listener is taken out after both cursors are finished, and only if the record was really
  // removed.
  MIGInterpreterListenerKey lk = listenerKeyOf(*guid, readerOid);
  if (ok && !MIGInterpreter_remove(me->facade->interpreter, &lk, worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_DESTRUCTION_FAILURE_s, text);
    ok = 0;
  }
  return ok;
}

// Reports the highest sequence number the writer has announced. Until its first HEARTBEAT has
// arrived the answer is SN_UNKNOWN, even if highestSn was already set from the property at assert
// time. On failure snOut is not written.
int COMMENDSrReaderService_getRemoteWriterStatus(COMMENDReaderService *service, int32_t *failReason,
                                                 REDASequenceNumber *snOut, uint32_t readerOid,
                                                 const MIGRtpsGuid *guid, REDAWorker *worker) {
  const char *method = "COMMENDSrReaderService_getRemoteWriterStatus";
  COMMENDSrReaderService *me = asService(service);
  COMMEND_preconditionNoText(SUB, method,
                             me == nullptr || failReason == nullptr || snOut == nullptr || guid == nullptr ||
                                 worker == nullptr,
                             return 0);
  *failReason = COMMEND_SRR_FAIL_REASON_ERROR;
  // failReason already holds the general error here, so the early exits below need not set it;
  // only the success branch replaces it.
  REDACursor *writers = startCursor(me->remoteWriterCursorPerWorker, worker, method, REMOTE_WRITER, false);
  if (writers == nullptr) return 0;
  COMMENDSrReaderServiceRemoteWriterKey key{readerOid, *guid};
  int ok = 0;
  if (!REDACursor_gotoKeyEqual(writers, nullptr, &key)) {
    char text[64];
    printGuid(text, sizeof text, *guid);
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_GOTO_KEY_FAILURE_s, text);
  } else {
    auto *rw = static_cast<COMMENDSrReaderServiceRemoteWriterRW *>(REDACursor_modifyReadWriteArea(writers, nullptr));
    if (rw == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_GET_FAILURE_s, REMOTE_WRITER);
    } else {
      *snOut = rw->firstHeartbeatReceived ? rw->highestSn : SN_UNKNOWN;
      *failReason = COMMEND_SRR_FAIL_REASON_OK;
      ok = 1;
      REDACursor_finishReadWriteArea(writers);
    }
  }
  REDACursor_finish(writers);
  return ok;
}

// Sets where reception from a writer starts, either as an offset to its numbering or as the last
// sample already received. It is accepted only while nothing has been delivered, and failReason
// separates a refused request from an internal error.
int COMMENDSrReaderService_setLastReceivedSn(COMMENDReaderService *service, int32_t *failReason, uint32_t readerOid,
                                             const MIGRtpsGuid *remoteWriterGuid, int32_t offsetMode,
                                             const REDASequenceNumber *snIn, REDAWorker *worker) {
  const char *method = "COMMENDSrReaderService_setLastReceivedSn";
  COMMENDSrReaderService *me = asService(service);
  COMMEND_precondition(SUB, method, failReason == ((void *)0), return 0);
  *failReason = COMMEND_SRR_FAIL_REASON_PRECONDITION;
  COMMEND_precondition(SUB, method,
                       me == ((void *)0) || snIn == ((void *)0) || worker == ((void *)0) ||
                           remoteWriterGuid == ((void *)0),
                       return 0);
  *failReason = COMMEND_SRR_FAIL_REASON_ERROR;
  // Sequence numbers are not negative, and the sign sits in the high word, so testing that word is
  // enough.
  if (snIn->high < 0) {
    *failReason = COMMEND_SRR_FAIL_REASON_PRECONDITION;
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_PRECONDITION);
    return 0;
  }
  REDACursor *writers = startCursor(me->remoteWriterCursorPerWorker, worker, method, REMOTE_WRITER, false);
  if (writers == nullptr) return 0;
  COMMENDSrReaderServiceRemoteWriterKey key{readerOid, *remoteWriterGuid};
  int ok = 0;
  if (!REDACursor_gotoKeyEqual(writers, nullptr, &key)) {
    char text[64];
    printGuid(text, sizeof text, *remoteWriterGuid);
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_GOTO_KEY_FAILURE_s, text);
    *failReason = COMMEND_SRR_FAIL_REASON_PRECONDITION;
  } else {
    auto *rw = static_cast<COMMENDSrReaderServiceRemoteWriterRW *>(REDACursor_modifyReadWriteArea(writers, nullptr));
    if (rw == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_GET_FAILURE_s, REMOTE_WRITER);
    } else {
      // Once a sample was delivered, or a committed number was given at assert, moving the start
      // would contradict what the application has already seen. A second call after a successful
      // one with a number above 0 is refused for the same reason.
      if (v(rw->highestDeliveredSn) != 0) {
        *failReason = COMMEND_SRR_FAIL_REASON_PRECONDITION;
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_PRECONDITION);
      } else {
        // A non-zero mode just stores the mode and the offset and leaves the window as it is. In
        // mode 0 the number is a plain position: 100 moves the lead to 101, while 0 changes
        // nothing and still succeeds.
        if (offsetMode != 0) {
          rw->snOffsetMode = offsetMode;
          rw->snOffset = *snIn;
        } else if (v(*snIn) > v(rw->highestDeliveredSn)) {
          rw->highestDeliveredSn = *snIn;
          REDASequenceNumber lead = sn(v(*snIn) + 1);
          // The window's words hold 32 x wordCapacity bits: the writer's window size is clamped
          // to them (and to at least one bit), so the restart never outgrows the buffer.
          int32_t bits = rw->windowSize < 1 ? 1 : rw->windowSize;
          // With a window size of 256 and two words of capacity, for instance, the window restarts
          // with 64 bits.
          if (bits > 32 * rw->dataReceived.wordCapacity) bits = 32 * rw->dataReceived.wordCapacity;
          COMMENDBitmap_reset(&rw->dataReceived, &lead, bits);
        }
        *failReason = COMMEND_SRR_FAIL_REASON_OK;
        ok = 1;
      }
      REDACursor_finishReadWriteArea(writers);
    }
  }
  REDACursor_finish(writers);
  return ok;
}

// ---------------------------------------------------------------------------------------------
// Batch and nack information

int COMMENDSrReaderService_compareBatchSn(const void *left, const void *right) {
  const auto *a = static_cast<const COMMENDSrReaderServiceBatchInfo *>(left);
  const auto *b = static_cast<const COMMENDSrReaderServiceBatchInfo *>(right);
  return REDASequenceNumber_compare(a->batchSn, b->batchSn);
}

// Records which virtual samples a received batch carries. The same batch may be asserted again:
// that succeeds and changes nothing in the list.
int COMMENDSrReaderService_assertBatchInfo(COMMENDSrReaderServiceRemoteWriterRW *rwRemoteWriter,
                                           const REDASequenceNumber *batchSn, const REDASequenceNumber *firstSamplSn,
                                           int32_t lastSampleOffset) {
  const char *method = "COMMENDSrReaderService_assertBatchInfo";
  COMMEND_precondition(SUB, method, rwRemoteWriter == ((void *)0), return 0);
  COMMEND_precondition(SUB, method, !rwRemoteWriter->_batchEnabled, return 0);
  COMMEND_precondition(SUB, method, batchSn == ((void *)0), return 0);
  COMMEND_precondition(SUB, method, firstSamplSn == ((void *)0), return 0);
  auto *info = static_cast<COMMENDSrReaderServiceBatchInfo *>(
      REDAFastBufferPool_getBuffer(rwRemoteWriter->batchInfoPool));
  if (info == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_GET_FAILURE_s, "batch info buffer");
    return 0;
  }
  info->batchSn = *batchSn;
  info->firstVirtualSn = *firstSamplSn;
  info->lastSampleOffset = lastSampleOffset;
  // Offsets count from 0, so a last offset of 4 means 5 samples.
  info->snCount = lastSampleOffset + 1;
  int exists = 0;
  REDASkiplistNode *node = REDASkiplist_assertNodeEA(rwRemoteWriter->batchInfoList, &exists, info, 0, 0);
  if (node == nullptr) {
    REDAFastBufferPool_returnBuffer(rwRemoteWriter->batchInfoPool, info);
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_GET_FAILURE_s, "batch info buffer");
    return 0;
  }
  // The list already had an info for this batch and keeps it, so the new buffer was never linked
  // in and goes straight back to the pool.
  if (exists) REDAFastBufferPool_returnBuffer(rwRemoteWriter->batchInfoPool, info);
  return 1;
}

// Drops every batch up to and including firstBatchSn. nextVirtualSn is optional and is rewritten
// for each batch removed, so it ends with the value of the last one; if none is removed it keeps
// what the caller put there.
void COMMENDSrReaderService_removeBatchInfo(COMMENDSrReaderServiceRemoteWriterRW *rwRemoteWriter,
                                            REDASequenceNumber *nextVirtualSn,
                                            const REDASequenceNumber *firstBatchSn) {
  const char *method = "COMMENDSrReaderService_removeBatchInfo";
  COMMEND_precondition(SUB, method, rwRemoteWriter == ((void *)0) || firstBatchSn == ((void *)0), return);
  if (rwRemoteWriter->batchInfoList == nullptr) return;
  for (;;) {
    REDASkiplistNode *node = nullptr;
    // The walk restarts at the top in each round because the node it reached in the previous round
    // has been removed and freed. The list is in ascending order, so the first node after the top
    // is always the oldest batch.
    REDASkiplist_gotoTopNode(rwRemoteWriter->batchInfoList, &node);
    if (!REDASkiplist_gotoNextNode(rwRemoteWriter->batchInfoList, &node) || node == nullptr) break;
    auto *info = static_cast<COMMENDSrReaderServiceBatchInfo *>(node->userData);
    // All later batches have higher numbers still, so the first one beyond the limit ends the
    // work.
    if (v(info->batchSn) > v(*firstBatchSn)) break;
    REDASkiplistNode *removed = REDASkiplist_removeNodeEA(rwRemoteWriter->batchInfoList, info);
    // Has to be read before the buffer goes back to the pool. A batch starting at virtual sample
    // 10 with last offset 4 covers 10 to 14 and gives 15.
    if (nextVirtualSn != nullptr) *nextVirtualSn = sn(v(info->firstVirtualSn) + info->lastSampleOffset + 1);
    REDAFastBufferPool_returnBuffer(rwRemoteWriter->batchInfoPool, info);
    if (removed != nullptr) REDASkiplist_freeNode(rwRemoteWriter->batchInfoList, removed);
  }
}

// Returns the info buffers but leaves the nodes in place, still pointing at them. The list
// therefore has to be deleted next, as releaseRemoteWriter does, without comparing or reading its
// entries again.
void COMMENDSrReaderService_returnBatchInfoBuffers(REDAFastBufferPool *batchInfoPool, REDASkiplist *batchInfoList) {
  const char *method = "COMMENDSrReaderService_returnBatchInfoBuffers";
  COMMEND_precondition(SUB, method, batchInfoPool == ((void *)0), return);
  REDASkiplistNode *node = nullptr;
  REDASkiplist_gotoTopNode(batchInfoList, &node);
  while (REDASkiplist_gotoNextNode(batchInfoList, &node) && node != nullptr) {
    REDAFastBufferPool_returnBuffer(batchInfoPool, node->userData);
  }
}

// Compares the span of virtual sample numbers with the part the listed batches already account
// for, and returns the difference. With neither a listed nor a current batch both sides are 0, and
// so is the result.
int32_t COMMENDSrReaderService_getVirtualReservedCount(COMMENDSrReaderServiceRemoteWriterRW *rw,
                                                       const REDASequenceNumber *virtualSn,
                                                       const COMMENDSrReaderServiceBatchInfo *current) {
  const char *method = "COMMENDSrReaderService_getVirtualReservedCount";
  COMMEND_precondition(SUB, method, rw == ((void *)0), return 0);
  int64_t covered = 0;
  const COMMENDSrReaderServiceBatchInfo *previous = nullptr;
  REDASkiplistNode *node = nullptr;
  if (rw->batchInfoList != nullptr) {
    REDASkiplist_gotoTopNode(rw->batchInfoList, &node);
    while (REDASkiplist_gotoNextNode(rw->batchInfoList, &node) && node != nullptr) {
      auto *info = static_cast<const COMMENDSrReaderServiceBatchInfo *>(node->userData);
      covered += info->lastSampleOffset + 1;
      // Consecutive batch numbers mean that no batch is missing in between, so a jump in virtual
      // numbers there is no gap to wait for and counts as covered. If one batch ends at 14 and the
      // next starts at 18, a distance of 4 adds 3, for 15 to 17.
      if (previous != nullptr && v(previous->batchSn) + 1 == v(info->batchSn)) {
        REDASequenceNumber prevLast = sn(v(previous->firstVirtualSn) + previous->lastSampleOffset);
        covered += MIGRtpsSequenceNumber_getDistance(&info->firstVirtualSn, &prevLast) - 1;
      }
      previous = info;
    }
  }
  int64_t span = 0;
  // previous now points at the last, and so highest, batch in the list, or is null when the list
  // is empty or was never made.
  if (current != nullptr) {
    span = MIGRtpsSequenceNumber_getDistance(virtualSn, &current->firstVirtualSn);
    if (previous != nullptr && v(previous->batchSn) + 1 == v(current->batchSn)) {
      REDASequenceNumber prevLast = sn(v(previous->firstVirtualSn) + previous->lastSampleOffset);
      span -= MIGRtpsSequenceNumber_getDistance(&current->firstVirtualSn, &prevLast);
    } else if (v(rw->highestDeliveredSn) + 1 == v(current->batchSn)) {
      span = 0;
    }
    span += current->snCount;
  } else if (previous != nullptr) {
    span = MIGRtpsSequenceNumber_getDistance(virtualSn, &previous->firstVirtualSn) + previous->lastSampleOffset + 1;
  }
  int64_t result = span - covered;
  // The sums are kept in 64 bits and clamped at both ends, so a very long span cannot wrap around
  // when it is narrowed to the 32-bit result.
  return static_cast<int32_t>(result < INT32_MIN ? INT32_MIN : (result > INT32_MAX ? INT32_MAX : result));
}

// Remembers that a range of samples was requested at the given time. nackInfo is copied into a
// pooled buffer, so the caller keeps its own. It needs the writer's nackInfoPool, which exists
// only when the reader's nack list description was made.
int COMMENDSrReaderService_assertNackInfo(const COMMENDSrReaderServiceNackInfo *nackInfo,
                                          COMMENDSrReaderServiceRemoteWriterRW *rw, const QEXNtpTime *now) {
  const char *method = "COMMENDSrReaderService_assertNackInfo";
  auto *node = static_cast<COMMENDSrReaderServiceNackInfo *>(REDAFastBufferPool_getBuffer(rw->nackInfoPool));
  if (node == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_GET_FAILURE_s, "nack info buffer");
    return 0;
  }
  // The buffer comes from a pool and may have been in use before, so its inline node is
  // initialised before it can join a list.
  REDAInlineListNode_init(&node->node);
  node->nackTime = *now;
  node->firstSn = nackInfo->firstSn;
  node->lastSn = nackInfo->lastSn;
  int exists = 0;
  if (REDASkiplist_assertNodeEA(&rw->outstandingNackList, &exists, node, 0, 0) == nullptr) {
    REDAFastBufferPool_returnBuffer(rw->nackInfoPool, node);
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ASSERT_FAILURE_s, "nack node");
    return 0;
  }
  // A request that compares equal is already outstanding. The earlier entry stays with its
  // original nackTime, and the new buffer goes back unused.
  if (exists) {
    REDAFastBufferPool_returnBuffer(rw->nackInfoPool, node);
    return 1;
  }
  // The skiplist finds a request by comparison, while this list keeps the order in which requests
  // were added, oldest first. The two have to hold the same infos, since releaseRemoteWriter walks
  // this one to empty both.
  REDAInlineList_addNodeToBackEA(&rw->nackInfoList, &node->node);
  return 1;
}
