// What the reliable writer's protocol tests and its fuzz target build alike, without a test
// framework: the facade over the capturing sender, and the records matching leaves behind for a
// remote reader (its writer locators and its remote-reader record, registered with the
// interpreter), put straight into the service's tables.
#pragma once

#include <cstdint>
#include <cstring>

#include "containers/passive_generator.h"
#include "netio/sender.h"
#include "protocol/writer_service.h"
#include "rtps/interpreter.h"
#include "rtps/tests/sender_capture.h"

namespace korvane::test {

// Options of a remote reader put into the tables.
struct SrwReaderOptions {
  int64_t firstUnacked = 1;
  bool positiveAcks = true;
  bool lateJoiner = false;
  bool caughtUp = true;
  int32_t historyMode = 2;  // volatile
  bool zeroBasedFragments = false;
  bool virtualHeartbeats = false;
  const REDAWeakReference *multicastDestination = nullptr;
  const REDAWeakReference *groupRecord = nullptr;  // the writer's group on the multicast destination
  bool awaitingFirstAck = false;  // matched and not heard from yet, as a new match leaves it
};

struct SrwRig {
  COMMENDSrWriterService *service = nullptr;
  REDAWorker *worker = nullptr;
  REDAExclusiveArea *ea = nullptr;
  MIGInterpreter *interpreter = nullptr;
  uint32_t writerOid = 0;
  int64_t held = 0;               // the writer's last sample, written to every locator
  int32_t messageSizeMax = 65000;  // of every destination

  // Wires the facade to the capture, the clock and the message layer, and makes the service.
  static COMMENDSrWriterService *makeService(COMMENDFacade *facade, SenderCapture &capture, QEXClock *clock,
                                             MIGInterpreter *interpreter, MIGGenerator *generator,
                                             QEXEventPassiveGenerator *events) {
    facade->workerFactory = capture.factory();
    facade->exclusiveArea = capture.tableEA();
    facade->database = capture.database();
    facade->internalClock = clock;
    facade->externalClock = clock;
    facade->eventGenerator = events;
    facade->sender = capture.sender();
    facade->configurator = capture.configurator();
    facade->interpreter = interpreter;
    facade->generator = generator;
    COMMENDSrWriterServiceProperty sp{};
    sp.writerAllocation = {4, -1, -1, 1};
    sp.remoteReaderAllocation = {4, -1, -1, 1};
    sp.groupAllocation = {4, -1, -1, 1};
    sp.destinationFanoutMax = 16;
    return COMMENDSrWriterService_new(capture.database(), facade, &sp, capture.tableEA(), capture.worker());
  }

  // A destination of the sender on a port of the capturing transport.
  static REDAWeakReference destination(SenderCapture &capture, uint32_t port) {
    QEXNetioLocatorInfo info{};
    info.locator.kind = SenderCapture::kClassId;
    info.locator.address.network_ordered_value[15] = static_cast<uint8_t>(port);
    info.locator.port = port;
    REDAWeakReference wr{};
    QEXNetioSender_addDestination(capture.sender(), nullptr, nullptr, nullptr, 0, &wr, nullptr, &info,
                                  capture.worker());
    return wr;
  }

  void announce(COMMENDSrWriterLocatorRW *l) const {
    l->highestSnAnnounced = l->highestWrittenSn = l->highestVirtualSnAnnounced = REDASequenceNumber_fromInt64(held);
  }

  // The writer's locator on a destination, as the write path leaves it.
  REDAWeakReference locatorOn(const REDAWeakReference &d, bool multicast) const {
    REDAWeakReference wr{};
    REDACursor *c = COMMENDSrWriterService_startCursor(service->_locatorCursorPW[2], worker, "rig", "rig", true);
    if (c == nullptr) return wr;
    COMMENDSrWriterLocatorKey key{};
    key.writerOid = writerOid;
    key.destinationWR = d;
    key.isMulticast = multicast ? 1 : 0;
    int existed = 0;
    auto *area = static_cast<COMMENDSrWriterLocatorRWArea *>(
        REDACursor_assertAndModifyReadWriteArea(c, nullptr, &existed, &wr, &key, nullptr, ea));
    if (area != nullptr && !existed) {
      announce(&area->rw);
      area->rw.designatedEncapsulation = 1;
      area->rw.designatedEncapsulationCount = 1;
      area->rw.destinationMessageSizeMax = messageSizeMax;
      area->rw.matchedStats = &area->stats;
      area->rw.refcount = multicast ? -1 : 1;
      REDAInlineList_init(&area->rw.remoteReaderList);
    }
    REDACursor_finish(c);
    return wr;
  }

  // A remote reader as matching leaves it: valid and active, reached through one unicast
  // destination of its own (and a multicast one when given), on the writer's unicast (or, with a
  // multicast destination, multicast) pending-acknowledgement list, counted by the writer and
  // registered with the interpreter. The invalid reference when a table refuses.
  REDAWeakReference addReader(const MIGRtpsGuid &guid, const REDAWeakReference &unicast,
                              const SrwReaderOptions &o) const {
    const REDAWeakReference unicastLocator = locatorOn(unicast, false);
    REDAWeakReference multicastLocator{};
    if (o.multicastDestination != nullptr) multicastLocator = locatorOn(*o.multicastDestination, true);
    REDAWeakReference wr;
    REDAWeakReference_setInvalid(&wr);
    COMMENDSrWriterCursorStack cursors;
    REDACursor *w = cursors.push(
        COMMENDSrWriterService_startCursor(service->_writerCursorPW[2], worker, "rig", "rig", false));
    REDACursor *c = cursors.push(
        COMMENDSrWriterService_startCursor(service->_remoteReaderCursorPW[3], worker, "rig", "rig", true));
    if (w == nullptr || c == nullptr || !REDACursor_gotoKeyEqual(w, nullptr, &writerOid)) return wr;
    auto *rwWriter = static_cast<COMMENDSrWriterRW *>(REDACursor_modifyReadWriteArea(w, nullptr));
    if (rwWriter == nullptr) return wr;
    COMMENDSrWriterRemoteReaderKey key{writerOid, guid};
    COMMENDSrWriterRemoteReaderRO ro{};
    ro.writerWR = rwWriter->_selfWR;
    ro.disablePositiveAcks = o.positiveAcks ? 0 : 1;
    ro.zeroBasedFragmentNumbers = o.zeroBasedFragments ? 1 : 0;
    ro.virtualGuid = guid;
    int existed = 0;
    auto *area = static_cast<COMMENDSrWriterRemoteReaderRWArea *>(
        REDACursor_assertAndModifyReadWriteArea(c, nullptr, &existed, &wr, &key, &ro, ea));
    if (area == nullptr) return wr;
    COMMENDSrWriterRemoteReaderRW *rr = &area->rw;
    rr->stats = &area->stats;
    COMMENDMatchedSubscriptionStats_initialize(&area->stats);
    rr->keyPtr = static_cast<const COMMENDSrWriterRemoteReaderKey *>(REDACursor_getKey(c));
    rr->roPtr = static_cast<const COMMENDSrWriterRemoteReaderRO *>(REDACursor_getReadOnlyArea(c));
    rr->rwPtr = rr;
    rr->flags = COMMEND_SRW_RR_FLAG_VALID | COMMEND_SRW_RR_FLAG_ACTIVE;
    rr->firstUnackedSn = REDASequenceNumber_fromInt64(o.firstUnacked);
    MIGRtpsBitmap_reset(&rr->nackBitmap, &rr->firstUnackedSn, 256);
    rr->acceptNextAckCount = 1;
    rr->acceptNextNackFragCount = 1;
    rr->timeOfLastRepair = {QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};
    rr->historyMode = o.historyMode;
    rr->filterIndex = COMMEND_SRW_FILTER_INDEX_NONE;
    rr->lateJoiner = o.lateJoiner ? 1 : 0;
    rr->caughtUp = o.caughtUp ? 1 : 0;
    rr->lateJoinerLastSn = {-1, 0xFFFFFFFFu};
    rr->locatorCounted = o.virtualHeartbeats ? 1 : 0;
    rr->pendingAckRemovable = 1;
    rr->unicastLocatorWRs[0] = unicastLocator;
    rr->unicastDestinationWRs[0] = unicast;
    rr->unicastLocatorCount = 1;
    rr->unicastDesignatedEncapsulation[0] = 1;  // CDR, the writer's first encapsulation
    rr->unicastEncapsulationIndex[0] = 0;
    rr->unicastMessageSizeMax = messageSizeMax;
    rr->multicastDesignatedEncapsulation[0] = 1;
    rr->multicastMessageSizeMax = messageSizeMax;
    REDAInlineListNode_init(&rr->pendingAckNode);
    if (o.multicastDestination != nullptr) {
      rr->multicastLocatorWRs[0] = multicastLocator;
      rr->multicastDestinationWRs[0] = *o.multicastDestination;
      rr->multicastLocatorCount = 1;
      if (o.groupRecord != nullptr) {
        rr->groupWRs[0] = *o.groupRecord;
        rr->groupCount = 1;
      }
      REDAInlineList_addNodeToBackEA(&rwWriter->_multicastPendingAckList, &rr->pendingAckNode);
    } else {
      COMMENDWriterService_addRRToUnicastPendingAckList(rwWriter, nullptr, nullptr, nullptr, rr, 0, 0);
    }
    ++rwWriter->_numActiveRR;
    if (!o.positiveAcks) ++rwWriter->_numPositiveAcksDisabledRR;
    rr->awaitingFirstAck = o.awaitingFirstAck ? 1 : 0;
    if (o.awaitingFirstAck) ++rwWriter->_numAwaitingFirstAckRR;
    MIGInterpreterListenerKey lk{guid.prefix, guid.objectId, writerOid};
    MIGInterpreterListenerStorage storage{};
    std::memcpy(storage.octets, &wr, sizeof wr);
    if (!MIGInterpreter_assertListener(interpreter, &lk, &service->_onSubmessageListener, &storage, worker)) {
      REDAWeakReference_setInvalid(&wr);
    }
    return wr;
  }

  // The writer's group record on a multicast destination.
  REDAWeakReference groupOn(const REDAWeakReference &d) const {
    REDAWeakReference wr;
    REDAWeakReference_setInvalid(&wr);
    COMMENDSrWriterCursorStack cursors;
    REDACursor *w = cursors.push(
        COMMENDSrWriterService_startCursor(service->_writerCursorPW[2], worker, "rig", "rig", false));
    REDACursor *g =
        cursors.push(COMMENDSrWriterService_startCursor(service->_groupCursorPW, worker, "rig", "rig", true));
    if (w == nullptr || g == nullptr || !REDACursor_gotoKeyEqual(w, nullptr, &writerOid)) return wr;
    const auto *ro = static_cast<const COMMENDSrWriterRO *>(REDACursor_getReadOnlyArea(w));
    const auto *rw = static_cast<const COMMENDSrWriterRW *>(REDACursor_modifyReadWriteArea(w, nullptr));
    COMMENDSrWriterGroupKey key{};
    key.writerOid = writerOid;
    key.kindWord = -1;
    key.destinationWR = d;
    int existed = 0;
    if (ro != nullptr && rw != nullptr) {
      COMMENDSrWriterService_assertGroup(service, &wr, &existed, &key, ro, rw, g, worker);
    }
    return wr;
  }
};

}  // namespace korvane::test
