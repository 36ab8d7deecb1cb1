// Repairs of a reliable writer: the NACK response event, the synchronous repair of what a reader
// asked for, the GAPs to one reader and to every reader of a writer locator, and the highest
// sequence numbers announced to a reader's locators.
#include <cstring>

#include "containers/buffer_pool.h"
#include "history/writer_history.h"
#include "protocol/commend_log.h"
#include "protocol/reader_statistics.h"
#include "protocol/writer_service.h"
#include "rtps/message_format.h"

namespace {

constexpr uint32_t SUB = COMMENDLog_SUBMODULE_SR_WRITER;
constexpr uint32_t M = QEXLog_MODULE_COMMEND;
const QEXLogMessage LOG_GET_WORKER_OBJECT = {QEXLog_makeId(M, 10, 0x060), "!get worker-specific object\n"};
const QEXLogMessage LOG_ADD_TO_MIG_s = {QEXLog_makeId(M, 10, 0x061), "!add %s to MIG\n"};
const QEXLogMessage LOG_GAP_TO_RR = {QEXLog_makeId(M, 10, 0x062),
                                     "%s:[%d,%u] writer oid 0x%x sends GAP for sn [(%#010d,%08u)-(%#010d,%08u)) to "
                                     "reader 0x%x\n"};
const QEXLogMessage LOG_GAP_TO_LOCATOR = {QEXLog_makeId(M, 10, 0x063),
                                          "%s: writer oid 0x%x sends GAP to reader (0x%x,0x%x,0x%x,0x%x) for sn "
                                          "[(%#010d,%08u)-(%#010d,%08u))\n"};
const QEXLogMessage LOG_RESEND = {QEXLog_makeId(M, 10, 0x064),
                                  "%s:[%d,%u] writer oid 0x%x resends %s to reader (0x%X,0x%X,0x%X,0x%X), sn "
                                  "[(%#010d,%08u)]\n"};
const QEXLogMessage LOG_PIGGYBACK_HB = {QEXLog_makeId(M, 10, 0x065),
                                        "%s:[%d,%u] writer oid 0x%x sends piggyback HB for sn (%#010d,%08u)-(%#010d,"
                                        "%08u, epoch(%d))\n"};
const QEXLogMessage LOG_TOO_LARGE_GAPPED = {QEXLog_makeId(M, 10, 0x066),
                                            "sample (%#010d,%08u) of %d bytes fits in no message of %d bytes: "
                                            "announced as GAP\n"};

// Sets the capacity of the loan arrays in RepairPass. When this many samples are out, runLoop
// finishes the message and returns them before it asks the history for another, so
// loaned[loanCount] is a free slot whenever a sample is stored.
constexpr int32_t LOAN_MAX = 32;
// Written over a destination's encapsulation once a pass has taken it. A reader that really
// designated this value would be skipped without a log line.
constexpr uint16_t ENCAPSULATION_SERVED = 0xFFFE;
// Size booked in the statistics for one HEARTBEAT. It is a constant because
// MIGGenerator_addHeartbeat, unlike the DATA and GAP calls, reports no size. It is not added to
// the byte budget of a repair.
constexpr uint32_t HEARTBEAT_BYTES = 32;

bool isNullWR(const REDAWeakReference &wr) { return wr._referentIndex == REDA_WEAK_REFERENCE_INDEX_INVALID; }
// In the target check of runLoop a zero GUID on either side means that no particular reader is
// named, which switches the check off.
bool isZeroGuid(const MIGRtpsGuid &g) {
  return g.prefix.hostId == 0 && g.prefix.appId == 0 && g.prefix.instanceId == 0 && g.objectId == 0;
}
bool sameGuid(const MIGRtpsGuid &a, const MIGRtpsGuid &b) { return MIGRtpsGuid_compare(&a, &b) == 0; }
uint16_t idOf(const QEXEncapsulationInfo &e) { return static_cast<uint16_t>(e.encapsulationId); }


// The locators of a reader whose announced numbers count: its multicast ones when it has any.
void readerLocators(const COMMENDSrWriterRemoteReaderRW *rr, const REDAWeakReference **wrs, int32_t *count) {
  // A reader with at least one multicast locator is judged by those alone, and its unicast
  // locators are ignored. The stored count is clamped to the maximum for its kind, because the
  // caller indexes the array with it.
  if (rr->multicastLocatorCount > 0) {
    *wrs = rr->multicastLocatorWRs;
    *count = rr->multicastLocatorCount < COMMEND_SRW_MULTICAST_LOCATOR_MAX ? rr->multicastLocatorCount
                                                                           : COMMEND_SRW_MULTICAST_LOCATOR_MAX;
  } else {
    *wrs = rr->unicastLocatorWRs;
    *count = rr->unicastLocatorCount < COMMEND_SRW_UNICAST_LOCATOR_MAX ? rr->unicastLocatorCount
                                                                       : COMMEND_SRW_UNICAST_LOCATOR_MAX;
  }
}

// Runs f on each reachable locator's read-write area (opened and finished at once); false when an
// area cannot be opened.
template <typename F>
bool forEachReaderLocator(REDACursor *locatorCursor, const COMMENDSrWriterRemoteReaderRW *rr, const char *method,
                          F f) {
  const REDAWeakReference *wrs = nullptr;
  int32_t count = 0;
  readerLocators(rr, &wrs, &count);
  for (int32_t i = 0; i < count; ++i) {
    // A locator that cannot be reached is logged and passed over, and the walk still succeeds.
    // Only a read-write area that cannot be opened stops it.
    if (!REDACursor_gotoWeakReference(locatorCursor, nullptr, &wrs[i])) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_GOTO_WR_FAILURE_s,
                  COMMEND_SRW_WRITER_LOCATOR_TABLE_NAME);
      continue;
    }
    auto *rwLocator = static_cast<COMMENDSrWriterLocatorRW *>(REDACursor_modifyReadWriteArea(locatorCursor, nullptr));
    if (rwLocator == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s,
                  COMMEND_SRW_WRITER_LOCATOR_TABLE_NAME);
      // Locators visited before this point have already been changed by f, so a caller that gets
      // false may be left with a partial update.
      return false;
    }
    f(rwLocator);
    // The area is closed before the cursor moves to the next locator, so f must not keep the
    // pointer it was given.
    REDACursor_finishReadWriteArea(locatorCursor);
  }
  return true;
}

// Gives a loaned sample back: its serialization buffers, its inline-QoS length, the loan.
// A negative inlineQosLength leaves the inline QoS as it is; otherwise its length and the sample's
// flags get back the values the history lent it with.
void giveBack(MIGGeneratorSample *sample, int32_t inlineQosLength, uint8_t flags, const COMMENDSrWriterRO *ro,
              const COMMENDSrWriterRW *rw, REDAWorker *worker) {
  // The order matters: serialization buffers go back first, then the lent values are restored, and
  // onDataLoanFinish comes last. After that call the sample belongs to the history again and must
  // not be touched here.
  COMMENDSrWriterService_returnLocatorsSerializedData(sample, ro, rw, worker);
  if (inlineQosLength >= 0) {
    sample->inlineQos.length = inlineQosLength;
    sample->flags = flags;
  }
  COMMENDWriterSampleListener *sl = rw->parent._sListener;
  if (sl != nullptr && sl->onDataLoanFinish != nullptr) sl->onDataLoanFinish(sl, sample, &ro->_writerInfo, worker);
}


// The reserved content-filter-information slot of a sample (16 octets in front of filterInfoOffset,
// the signature after it): written for a reader whose filter passed the sample, or turned into the
// sentinel (removing the slot, which is the last parameter) when the reader gets no filter
// information. The Q flag then follows what is left of the inline QoS.
void shapeFilterSlot(MIGGeneratorSample *sample, bool write, const uint8_t *signature) {
  // Worked example: with filterInfoOffset 40 and length 60, the head lies at 24 to 39, the
  // signature at 40 to 55 and the closing sentinel at 56 to 59. Removing the slot puts a sentinel
  // at 24 and leaves a length of 28, which ends exactly behind it.
  const int32_t offset = sample->filterInfoOffset;
  // A sample without a reserved slot, or whose inline QoS is too short to hold head and signature,
  // keeps its octets as they are. The Q flag is still brought in line with its length below.
  if (offset >= 16 && sample->inlineQos.pointer != nullptr && offset + 16 <= sample->inlineQos.length) {
    char *slot = sample->inlineQos.pointer + offset - 16;
    // The lowest flag bit gives the byte order of the submessage, and the parameters written into
    // the slot have to use the same order.
    const bool little = (sample->flags & 0x01) != 0;
    if (write) {
      COMMENDSrWriterService_putFilterInfoHead(slot, 1, 0x80000000u, little);
      std::memcpy(slot + 16, signature, 16);
    } else {
      // Only the first four octets of the slot are overwritten. When giveBack restores the length,
      // the slot can be used for the next reader, because writing filter information refills all
      // 32 octets.
      COMMENDSrWriterService_putSentinel(slot, little);
      sample->inlineQos.length -= 32;
    }
  }
  // A length of four or less is at most a lone sentinel, so there is no parameter to announce. For
  // example, offset 16 and length 36 leave 4 after the slot is removed, and the flag is cleared.
  if (sample->inlineQos.length > 4) {
    sample->flags |= MIG_RTPS_DATA_FLAG_Q;
  } else {
    sample->flags &= static_cast<uint8_t>(~MIG_RTPS_DATA_FLAG_Q);
  }
}


// One pass of a synchronous repair: the set answered to the destinations of one encapsulation.
struct RepairPass {
  // sendSyncRepairData fills these members by position, so their order must match the list there.
  // Neighbours of the same type, such as destinationCount and encapsulationIndex, could be swapped
  // without the compiler noticing. The members from loaned onwards start from their defaults.
  COMMENDSrWriterService *me;
  MIGGenerator *generator;
  const COMMENDSrWriterRO *ro;
  COMMENDSrWriterRW *rw;
  const COMMENDSrWriterRemoteReaderRO *roReader;
  COMMENDSrWriterRemoteReaderRW *rwReader;
  const uint32_t *writerKey;
  // The reader the submessages are addressed to: its own GUID for a unicast repair, GUID_UNKNOWN
  // for a multicast one.
  const MIGRtpsGuid *readerGuid;
  const REDAWeakReference *destinations;
  int32_t destinationCount;
  // Position of the pass's representation in the serializedData array of a sample. It has to
  // belong to encapsulationId, since this index picks the buffer while the id is what on-demand
  // serialization is asked for.
  int32_t encapsulationIndex;
  uint16_t encapsulationId;
  int32_t messageSizeMax;
  const QEXNtpTime *now;
  REDAWorker *worker;
  const char *method;
  // Samples put into the current message. They are kept until the message is finished, so that the
  // buffers it was built from stay on loan while it is being assembled.
  MIGGeneratorSample *loaned[LOAN_MAX] = {};
  // Inline-QoS length and flags as the history lent them, at the same index as the sample.
  // shapeFilterSlot edits the sample in place, so these copies are needed to undo that.
  int32_t loanedQosLength[LOAN_MAX] = {};
  uint8_t loanedFlags[LOAN_MAX] = {};
  int32_t loanCount = 0;

  // Resetting the count makes a second call harmless: run calls this at its end even when runLoop
  // has already returned a full set of loans.
  void returnLoans() {
    for (int32_t i = 0; i < loanCount; ++i) giveBack(loaned[i], loanedQosLength[i], loanedFlags[i], ro, rw, worker);
    loanCount = 0;
  }
  // Starts a message to the destinations of the pass and then registers the reader's secure
  // receiver with it. Both steps are repeated for every new message, including the one started
  // after the loan arrays fill up.
  bool begin() {
    if (!MIGGenerator_beginMessage(generator, MIG_GENERATOR_ENDIAN_UNKNOWN, nullptr, destinations, destinationCount,
                                   rw->parent._transportPriority, &rw->parent._secureReceivers, worker)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "beginMessage");
      return false;
    }
    MIGGeneratorSecureReceivers_addToMessage(&rw->parent._secureReceivers, &rwReader->secureReceiverInfo);
    return true;
  }
  // Adds a GAP for the numbers from lead up to but not including end. The null isMessageStarted
  // tells sendGapToRR to append to the message opened by begin, which is why no destinations are
  // passed. The GAP's size counts against the repair's byte budget.
  bool gap(int32_t *bytes, const REDASequenceNumber &lead, const REDASequenceNumber &end) {
    int32_t size = 0;
    if (!COMMENDSrWriterService_sendGapToRR(me, &size, nullptr, &lead, &end, 0, nullptr, writerKey, rw, readerGuid,
                                            roReader, rwReader, nullptr, now, worker)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "send GAP");
      return false;
    }
    *bytes += size;
    return true;
  }

  bool run(const REDASequenceNumber &firstMissingSn, const MIGRtpsBitmap &original,
           const REDASequenceNumber &bitmapLastSn, const REDASequenceNumber &highestSnAnnounced,
           const REDASequenceNumber &highestVirtualSnAnnounced, int32_t anyNack, bool *heartbeatCounted);
  bool runLoop(MIGRtpsBitmap *set, const REDASequenceNumber &bitmapLastSn, const REDASequenceNumber &highestSn,
               int32_t *bytes, bool *gapOpen, REDASequenceNumber *gapLeadSn, REDASequenceNumber *nextRelevantSn);
};

// A clear bit in the set is a number still to be answered, and a set bit is one that is done. Each
// turn takes the first clear bit and asks the history for it; the answer is a DATA submessage or a
// stretch of GAP. Irrelevant numbers are collected in an open GAP, which is sent ahead of the next
// DATA or left for run to close at nextRelevantSn. False means that a step failed and the message
// must not be finished.
bool RepairPass::runLoop(MIGRtpsBitmap *set, const REDASequenceNumber &bitmapLastSn,
                         const REDASequenceNumber &highestSn, int32_t *bytes, bool *gapOpen,
                         REDASequenceNumber *gapLeadSn, REDASequenceNumber *nextRelevantSn) {
  COMMENDWriterSampleListener *sl = rw->parent._sListener;
  const int32_t maxBytes = rw->parent._maxBytesPerNackResponse;
  // The budget is tested before each request. With a limit of zero or less nothing is requested,
  // and the message can carry only the heartbeat that run adds.
  while (*bytes < maxBytes) {
    REDASequenceNumber requestSn{};
    // Numbers above highestSn have not been announced to this reader's locators yet, so they are
    // not part of a repair.
    if (!MIGRtpsBitmap_getFirstBit(set, &requestSn, 0) || REDASequenceNumber_compare(requestSn, highestSn) > 0) break;
    bool serializeFailed = false;
    if (loanCount == LOAN_MAX) {
      // The message must be finished before its loans go back, since it was built from their
      // buffers. Only then is a fresh message begun for the samples that follow.
      if (!MIGGenerator_finishMessage(generator, worker)) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "finishMessage");
        return false;
      }
      returnLoans();
      if (!begin()) return false;
    }
    *nextRelevantSn = requestSn;
    // Kept so that the end of an open GAP can be pulled back to this number if its sample does not
    // fit the budget.
    const REDASequenceNumber oldNextRelevantSn = requestSn;
    REDASequenceNumber nextRelevantVirtualSn{};
    MIGGeneratorSample *sample = nullptr;
    int valid = 0;
    // Bit 0 of the first word says that the filter rejected the sample, and bit 0 of the second
    // word says that no filter was evaluated. The start values therefore mean unfiltered and not
    // evaluated if the listener leaves them alone.
    uint32_t filterStatus[2] = {0, 1};
    // nextRelevantSn goes in equal to requestSn, and the history may move it forward over numbers
    // it knows to be irrelevant. The code below compares the two to see whether it did.
    if (!sl->onDataRequest(sl, &sample, &valid, &rw->parent._firstAvailableSn, nextRelevantSn,
                           &rw->parent._firstAvailableVirtualSn, &nextRelevantVirtualSn, nullptr, &ro->_writerInfo,
                           &requestSn, rwReader->filterIndex, filterStatus, now, &roReader->virtualGuid, worker)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "onDataRequest");
      return false;
    }
    bool exactHit = false;
    if (!valid || sample == nullptr) {
      sample = nullptr;
      // If the history neither gave a sample nor moved the next number, it is advanced by one
      // here. Without that step, shifting the set would leave it at the same number and the loop
      // would not progress.
      if (REDASequenceNumber_compare(requestSn, *nextRelevantSn) == 0) REDASequenceNumber_plusplus(nextRelevantSn);
      // A GAP is opened only from the first available number on. For requests below the history
      // the set is shifted forward further down, without a GAP.
      if (!*gapOpen && REDASequenceNumber_compare(requestSn, rw->parent._firstAvailableSn) >= 0) {
        *gapOpen = true;
        *gapLeadSn = requestSn;
      }
    } else {
      if (REDASequenceNumber_compare(requestSn, *nextRelevantSn) == 0) {
        REDASequenceNumber_plusplus(nextRelevantSn);
        exactHit = true;
      }
      // On-demand serialization of the pass's representation.
      if ((sample->flags & (MIG_RTPS_DATA_FLAG_D | MIG_RTPS_DATA_FLAG_K)) != 0 && sample->serializedData != nullptr &&
          sample->serializedData[encapsulationIndex].buffer.pointer == nullptr &&
          (sl->onSerializeSample == nullptr ||
           !sl->onSerializeSample(sl, &ro->_writerInfo, sample, encapsulationId, worker))) {
        COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &QEX_LOG_ANY_FAILURE_s, "serialize sample");
        // The length of -1 tells giveBack to leave inline QoS and flags alone, because nothing has
        // changed them at this point.
        giveBack(sample, -1, 0, ro, rw, worker);
        if (REDASequenceNumber_compare(*nextRelevantSn, requestSn) == 0) REDASequenceNumber_plusplus(nextRelevantSn);
        sample = nullptr;
        // Kept apart from the irrelevant case, because this number existed in the history and gets
        // a GAP of its own below.
        serializeFailed = true;
      }
    }
    if (sample != nullptr) {
      // Both values are taken before shapeFilterSlot can change them. From here on, whoever gives
      // the sample back must pass them along.
      const int32_t qosLength = sample->inlineQos.length;
      const uint8_t flags = sample->flags;
      // The payload size depends on the representation, so it is read from the buffer of this
      // pass. Samples without serialized data are measured by their plain data.
      const int32_t length = sample->serializedData != nullptr
                                 ? sample->serializedData[encapsulationIndex].buffer.length
                                 : sample->data.length;
      // Worked example: with a message limit of 1400 and an overhead of 100, a payload of 1300
      // still fits, while 1301 makes 1401 and is gapped. The check comes before the length is
      // added to the budget, so a gapped sample costs nothing.
      if (length + ro->_rtpsOverhead > messageSizeMax) {
        // A sample that fits in no message is announced as irrelevant: a reader that keeps
        // asking for it would otherwise hold everything behind it back for good.
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s,
                    ro->_fragmentationEnabled == 0 ? "fragment data. Not supported by this writer."
                                                   : "write resend. Reliable large data requires asynchronous writer.");
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &LOG_TOO_LARGE_GAPPED, requestSn.high, requestSn.low, length,
                    messageSizeMax);
        giveBack(sample, qosLength, flags, ro, rw, worker);
        sample = nullptr;
        if (!*gapOpen) {
          *gapOpen = true;
          *gapLeadSn = requestSn;
        }
        // Setting the bit marks the number as answered; the open GAP will cover it.
        MIGRtpsBitmap_setBit(set, &requestSn, 1);
        REDASequenceNumber_plusplus(&requestSn);
        if (exactHit) break;
        MIGRtpsBitmap_shift(set, nextRelevantSn);
        MIGRtpsBitmap_truncate(set, &bitmapLastSn);
        continue;
      }
      sample->hasExtraInlineQos1 = roReader->preferred;
      *bytes += length;
      // Worked example: with a limit of 1000 and 900 used, a sample of 200 stays out if the
      // message already holds one. With no loan outstanding the sample is sent whatever its size,
      // so a payload larger than the whole budget can still be repaired.
      if (*bytes > maxBytes && loanCount > 0) {
        // The repair's budget is spent; this sample waits for the next NACK.
        loaned[loanCount] = sample;
        // The unsent sample is entered as a loan all the same, so that returnLoans gives it back
        // with the others. nextRelevantSn is then set back to its number: a GAP opened at 5 with
        // this sample at 7 ends as 5 up to but not including 7.
        loanedFlags[loanCount] = flags;
        loanedQosLength[loanCount++] = qosLength;
        *nextRelevantSn = oldNextRelevantSn;
        break;
      }
      bool filtered = false;
      // The status bit has inverted sense: when it is clear, the filter was evaluated for this
      // reader.
      const bool evaluated = (filterStatus[1] & 1u) == 0;
      // A sample with no inline QoS and no filter result is left untouched, including its Q flag.
      if (qosLength > 0 || evaluated) {
        if (evaluated && (filterStatus[0] & 1u) != 0) {
          filtered = true;
          shapeFilterSlot(sample, false, nullptr);
        } else {
          // A sample that passed an evaluated filter gets the reader's signature in its slot. One
          // whose filter was not evaluated has the slot removed.
          shapeFilterSlot(sample, evaluated, rwReader->filterSignature);
        }
      }
      // A sample aimed at one reader is withheld from the others. The test applies only when both
      // GUIDs are non-zero, so a repair without a particular reader does not reject targeted
      // samples here.
      const bool otherReader = !isZeroGuid(*readerGuid) && !isZeroGuid(sample->targetReaderGuid) &&
                               !sameGuid(sample->targetReaderGuid, *readerGuid);
      // A withheld sample takes back the bytes booked for it and joins the open GAP, so the reader
      // stops waiting for its number. Only filtering is counted in the statistics, not a mismatch
      // of the target.
      if (otherReader || filtered) {
        *bytes -= length;
        if (!*gapOpen) {
          *gapOpen = true;
          *gapLeadSn = requestSn;
        }
        if (filtered) {
          COMMENDStatistics_addEvent(&rw->parent._stats->filtered_sample_count, static_cast<uint64_t>(length));
          COMMENDStatistics_addEvent(&rwReader->stats->filtered_sample_count, static_cast<uint64_t>(length));
          COMMENDSrWriterServiceMatchedStats_updateLocatorFromRemoteReader(
              me, roReader, rwReader, COMMEND_SRW_STATS_EVENT_FILTERED, static_cast<uint32_t>(length), nullptr,
              worker);
        }
        // Restores the lent length and flags, since shapeFilterSlot may already have removed or
        // rewritten the slot.
        giveBack(sample, qosLength, flags, ro, rw, worker);
        sample = nullptr;
      } else {
        // The pending GAP goes into the message ahead of this sample and ends just before it. If
        // that fails, the sample has to be given back here, because it is not in the loan arrays
        // yet.
        if (*gapOpen) {
          if (!gap(bytes, *gapLeadSn, requestSn)) {
            giveBack(sample, qosLength, flags, ro, rw, worker);
            return false;
          }
          *gapOpen = false;
        }
        // The history may have skipped numbers behind this sample. With a request of 5 and a next
        // relevant number of 8, the DATA carries 5 and a GAP is opened at 6 that can later cover 6
        // and 7.
        REDASequenceNumber afterRequest = REDASequenceNumber_plusOne(requestSn);
        if (REDASequenceNumber_compare(afterRequest, *nextRelevantSn) != 0) {
          *gapOpen = true;
          *gapLeadSn = afterRequest;
        }
        int32_t dataSize = 0;
        const char *name = "DATA";
        // On failure name holds the kind of submessage that was tried, which the log line uses.
        // The sample is still this method's to return.
        if (!COMMENDSrWriterService_addDataSubmessage(generator, rw, &dataSize, readerGuid, *writerKey, sample,
                                                      encapsulationIndex, &name, worker)) {
          COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &LOG_ADD_TO_MIG_s, name);
          giveBack(sample, qosLength, flags, ro, rw, worker);
          return false;
        }
        ++rw->_periodPulledSampleCount;
        // Booked with the size that the generator reported, not with the payload length used for
        // the budget.
        COMMENDStatistics_addEvent(&rw->parent._stats->pulled_sample_count, static_cast<uint64_t>(dataSize));
        COMMENDStatistics_addEvent(&rwReader->stats->pulled_sample_count, static_cast<uint64_t>(dataSize));
        COMMENDSrWriterServiceMatchedStats_updateLocatorFromRemoteReader(
            me, roReader, rwReader, COMMEND_SRW_STATS_EVENT_PULLED, static_cast<uint32_t>(dataSize), nullptr, worker);
        COMMEND_log(SUB, QEXLog_LEVEL_STATUS_ALL, method, &LOG_RESEND, method, now->sec, now->frac, *writerKey, name,
                    readerGuid->prefix.hostId, readerGuid->prefix.appId, readerGuid->prefix.instanceId,
                    readerGuid->objectId, sample->sn.high, sample->sn.low);
        // From here on returnLoans is responsible for the sample. The exits above this point had
        // to give it back themselves.
        loaned[loanCount] = sample;
        loanedFlags[loanCount] = flags;
        loanedQosLength[loanCount++] = qosLength;
      }
      // Marks the number as answered, whether it went out as DATA or was left to the open GAP.
      MIGRtpsBitmap_setBit(set, &requestSn, 1);
      REDASequenceNumber_plusplus(&requestSn);
    } else {
      // No sample: below the history, a serialization failure, or skipped by the history.
      if (REDASequenceNumber_compare(requestSn, rw->parent._firstAvailableSn) < 0) {
        // Everything below the history is dropped from the set in one step. If 3 is requested and
        // the first available number is 10, the set continues at 10.
        MIGRtpsBitmap_shift(set, &rw->parent._firstAvailableSn);
        MIGRtpsBitmap_truncate(set, &bitmapLastSn);
        continue;
      }
      if (serializeFailed) {
        // An open GAP is closed just before the failed number, which then gets a GAP for itself
        // alone. For a failure at 7 with a GAP open since 5, the message gets 5 up to 7 and then 7
        // up to 8, both ends exclusive.
        if (*gapOpen) {
          if (!gap(bytes, *gapLeadSn, requestSn)) return false;
          *gapOpen = false;
        }
        const REDASequenceNumber end = REDASequenceNumber_plusOne(requestSn);
        if (!gap(bytes, requestSn, end)) return false;
      }
    }
    if (exactHit) break;
    // nextRelevantSn can lie several numbers ahead, so the shift drops what the history skipped
    // along with the answered number. The truncation after it keeps the set from reaching past the
    // last number asked for.
    MIGRtpsBitmap_shift(set, nextRelevantSn);
    MIGRtpsBitmap_truncate(set, &bitmapLastSn);
  }
  return true;
}

// Builds the answer in a fixed order: samples with the GAPs between them, the closing GAP, the
// heartbeat, then the end of the message. After begin has succeeded, success and failure both pass
// through returnLoans, so no sample stays on loan.
bool RepairPass::run(const REDASequenceNumber &firstMissingSn, const MIGRtpsBitmap &original,
                     const REDASequenceNumber &bitmapLastSn, const REDASequenceNumber &highestSnAnnounced,
                     const REDASequenceNumber &highestVirtualSnAnnounced, int32_t anyNack, bool *heartbeatCounted) {
  // The loop consumes the set, so it works on a copy. Passes for other encapsulations need the
  // original request again.
  MIGRtpsBitmap set = original;
  int32_t bytes = 0;
  bool gapOpen = false;
  REDASequenceNumber gapLeadSn{};
  REDASequenceNumber nextRelevantSn = firstMissingSn;
  // Returning directly is fine here, since no sample has been borrowed before the first message is
  // open.
  if (!begin()) return false;
  bool ok = runLoop(&set, bitmapLastSn, highestSnAnnounced, &bytes, &gapOpen, &gapLeadSn, &nextRelevantSn);
  // runLoop may stop with a GAP still open. It is closed at nextRelevantSn, the first number that
  // this pass has not dealt with.
  if (ok && gapOpen) ok = gap(&bytes, gapLeadSn, nextRelevantSn);
  if (ok && anyNack) {
    // The count rises once per repair, however many passes it takes. RTPS readers use it to
    // recognise repeated heartbeats, so the copies sent for different encapsulations carry the
    // same one.
    if (!*heartbeatCounted) {
      ++rw->_heartbeatCount;
      *heartbeatCounted = true;
    }
    if (!COMMENDSrWriterService_addHeartbeat(generator, 0, readerGuid, *writerKey, &rw->parent._firstAvailableSn,
                                             &highestSnAnnounced, &rw->parent._firstAvailableVirtualSn,
                                             &highestVirtualSnAnnounced, static_cast<int32_t>(rw->_heartbeatCount),
                                             COMMENDSrWriterService_heartbeatKind(rw), worker)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &LOG_ADD_TO_MIG_s, "HEARTBEAT");
      ok = false;
    } else {
      COMMEND_log(SUB, QEXLog_LEVEL_STATUS_ALL, method, &LOG_PIGGYBACK_HB, method, now->sec, now->frac, *writerKey,
                  rw->parent._firstAvailableSn.high, rw->parent._firstAvailableSn.low, highestSnAnnounced.high,
                  highestSnAnnounced.low, rw->_heartbeatEpoch);
      // The time is recorded once the heartbeat has been added, before the message is finished.
      rwReader->timeOfLastHeartbeat = *now;
      COMMENDStatistics_addEvent(&rw->parent._stats->sent_heartbeat_count, HEARTBEAT_BYTES);
      COMMENDStatistics_addEvent(&rwReader->stats->sent_heartbeat_count, HEARTBEAT_BYTES);
      COMMENDSrWriterServiceMatchedStats_updateLocatorFromRemoteReader(
          me, roReader, rwReader, COMMEND_SRW_STATS_EVENT_HEARTBEAT, HEARTBEAT_BYTES, nullptr, worker);
    }
  }
  if (ok) {
    if (!MIGGenerator_finishMessage(generator, worker)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "finishMessage");
      ok = false;
    } else {
      // Recorded only when the message was finished. onSendDataEvent measures its suppression
      // delay from this time, so a failed repair does not hold back the next request.
      rwReader->timeOfLastRepair = *now;
    }
  }
  returnLoans();
  return ok;
}

}  // namespace

// Batching takes precedence over sessions, in the same order as in heartbeatKind, so that data and
// heartbeats of one writer are of matching kinds. The name is set before the generator is called
// and is therefore valid on failure too; it must not be null.
int COMMENDSrWriterService_addDataSubmessage(MIGGenerator *generator, const COMMENDSrWriterRW *rwWriter,
                                             int32_t *size, const MIGRtpsGuid *readerGuid, uint32_t writerOid,
                                             const MIGGeneratorSample *sample, int32_t representationIndex,
                                             const char **name, REDAWorker *worker) {
  if (rwWriter->parent._batchingEnabled) {
    *name = "DATA_BATCH";
    return MIGGenerator_addDataBatch(generator, size, readerGuid, writerOid, sample, representationIndex, worker);
  }
  if (rwWriter->parent._sessionsEnabled) {
    *name = "DATA_SESSION";
    return MIGGenerator_addDataSession(generator, size, readerGuid, writerOid, sample, representationIndex, worker);
  }
  *name = "DATA";
  return MIGGenerator_addData(generator, size, readerGuid, writerOid, sample, representationIndex, worker);
}

namespace {

// The octets are computed by shifts and then copied, so the result depends neither on the host's
// byte order nor on the alignment of p. For example, 0x0055 becomes 55 00 in little-endian order
// and 00 55 in big-endian order.
void put16(char *p, uint16_t v, bool little) {
  const unsigned char b[2] = {static_cast<unsigned char>(little ? v : v >> 8),
                              static_cast<unsigned char>(little ? v >> 8 : v)};
  std::memcpy(p, b, 2);
}
void put32(char *p, uint32_t v, bool little) {
  unsigned char b[4];
  // Octet i of the value, counted from the lowest, goes to position i or, for big-endian, to 3 -
  // i. The value 1 becomes 01 00 00 00 or 00 00 00 01.
  for (int i = 0; i < 4; ++i) b[little ? i : 3 - i] = static_cast<unsigned char>(v >> (8 * i));
  std::memcpy(p, b, 4);
}

}  // namespace

// Fills exactly 16 octets; the caller appends the signatures of 16 octets each. The length field
// leaves out the four octets of id and length: one signature gives 28, so the parameter takes 32
// in total, which is the amount shapeFilterSlot cuts off.
void COMMENDSrWriterService_putFilterInfoHead(char *p, int32_t signatureCount, uint32_t bitmap, bool little) {
  put16(p, 0x0055, little);
  put16(p + 2, static_cast<uint16_t>(16 * signatureCount + 12), little);
  put32(p + 4, 1, little);
  put32(p + 8, bitmap, little);
  put32(p + 12, static_cast<uint32_t>(signatureCount), little);
}

// Ends an RTPS parameter list. It takes four octets, which is why shapeFilterSlot treats an inline
// QoS of that length as empty.
void COMMENDSrWriterService_putSentinel(char *p, bool little) {
  put16(p, 0x0001, little);
  put16(p + 2, 0, little);
}

// Must test batching before sessions, as addDataSubmessage does. Otherwise a writer with both
// enabled would announce its samples with a heartbeat of the wrong kind.
int COMMENDSrWriterService_heartbeatKind(const COMMENDSrWriterRW *rwWriter) {
  if (rwWriter->parent._batchingEnabled) return 2;
  if (rwWriter->parent._sessionsEnabled) return 3;
  return 1;
}

// Makes sure that the announced range is one RTPS accepts, where the last number may be at most
// one below the first. An empty history with first 10 and last 7 is sent as 10 and 9. The virtual
// numbers are passed on without this adjustment.
int COMMENDSrWriterService_addHeartbeat(MIGGenerator *generator, uint8_t flags, const MIGRtpsGuid *readerGuid,
                                        uint32_t writerOid, const REDASequenceNumber *firstSn,
                                        const REDASequenceNumber *lastSn, const REDASequenceNumber *firstVirtualSn,
                                        const REDASequenceNumber *lastVirtualSn, int32_t count, int kind,
                                        REDAWorker *worker) {
  // The adjusted number lives in a local copy, so the caller's value stays as it was. lastSn is
  // pointed at the copy only when both ends are given.
  REDASequenceNumber last{};
  if (firstSn != nullptr && lastSn != nullptr) {
    last = *lastSn;
    const int64_t first = REDASequenceNumber_toInt64(*firstSn);
    // The test for at least 1 keeps the result from going below zero: with a first number of 1 the
    // lowest possible last number is 0.
    if (first >= 1 && REDASequenceNumber_toInt64(last) < first - 1) last = REDASequenceNumber_fromInt64(first - 1);
    lastSn = &last;
  }
  return MIGGenerator_addHeartbeat(generator, flags, readerGuid, writerOid, firstSn, lastSn, firstVirtualSn,
                                   lastVirtualSn, count, kind, worker);
}

// ---------------------------------------------------------------------------------------------
// Announced sequence numbers

int COMMENDSrWriterService_getHighestSnAnnounced(REDASequenceNumber *highestSnAnnounced,
                                                 REDASequenceNumber *highestVirtualSnAnnounced,
                                                 int32_t trackLocatorSnState, COMMENDSrWriterRW *rwWriter,
                                                 REDACursor *locatorCursor,
                                                 const COMMENDSrWriterRemoteReaderRO *roRemoteReader,
                                                 COMMENDSrWriterRemoteReaderRW *rwRemoteReader) {
  const char *method = "COMMENDSrWriterService_getHighestSnAnnounced";
  COMMEND_precondition(SUB, method,
                       rwWriter == ((void *)0) || locatorCursor == ((void *)0) || roRemoteReader == ((void *)0),
                       return 0);
  // Without tracking per locator, everything the writer has available counts as announced, and
  // neither the locators nor the reader's state are looked at.
  if (trackLocatorSnState == 0) {
    if (highestSnAnnounced != nullptr) *highestSnAnnounced = rwWriter->parent._lastAvailableSn;
    if (highestVirtualSnAnnounced != nullptr) *highestVirtualSnAnnounced = rwWriter->parent._lastAvailableVirtualSn;
    return 1;
  }
  // The search for the highest starts at zero, so zero is the result when there is no reader state
  // or no locator that can be reached. With locators at 12 and 15 the result is 15.
  REDASequenceNumber sn{0, 0};
  REDASequenceNumber vsn{0, 0};
  if (rwRemoteReader != nullptr &&
      !forEachReaderLocator(locatorCursor, rwRemoteReader, method, [&](COMMENDSrWriterLocatorRW *l) {
        // The two maxima are found independently and may come from different locators.
        if (REDASequenceNumber_compare(l->highestSnAnnounced, sn) > 0) sn = l->highestSnAnnounced;
        if (REDASequenceNumber_compare(l->highestVirtualSnAnnounced, vsn) > 0) vsn = l->highestVirtualSnAnnounced;
      })) {
    // Neither output has been written at this point, so the caller keeps its previous values.
    return 0;
  }
  if (highestSnAnnounced != nullptr) *highestSnAnnounced = sn;
  if (highestVirtualSnAnnounced != nullptr) *highestVirtualSnAnnounced = vsn;
  return 1;
}

// Brings the locators counted for this reader up to the writer's last available numbers, as if
// everything had been announced there. A locator may serve other readers, and they see the change
// too. With no locators the call succeeds without doing anything.
int COMMENDSrWriterService_resetHighestSnAnnounced(COMMENDSrWriterRW *rwWriter, REDACursor *locatorCursor,
                                                   const COMMENDSrWriterRemoteReaderRO *roRemoteReader,
                                                   COMMENDSrWriterRemoteReaderRW *rwRemoteReader) {
  const char *method = "COMMENDSrWriterService_resetHighestSnAnnounced";
  COMMEND_precondition(SUB, method,
                       rwWriter == ((void *)0) || locatorCursor == ((void *)0) || roRemoteReader == ((void *)0) ||
                           rwRemoteReader == ((void *)0),
                       return 0);
  return forEachReaderLocator(locatorCursor, rwRemoteReader, method, [&](COMMENDSrWriterLocatorRW *l) {
           l->highestSnAnnounced = rwWriter->parent._lastAvailableSn;
           l->highestVirtualSnAnnounced = rwWriter->parent._lastAvailableVirtualSn;
           l->highestWrittenSn = rwWriter->parent._lastAvailableSn;
         })
             ? 1
             : 0;
}

// ---------------------------------------------------------------------------------------------
// GAPs

int COMMENDSrWriterService_sendGapToRR(COMMENDSrWriterService *me, int32_t *gapSize, int32_t *isMessageStarted,
                                       const REDASequenceNumber *gapLeadSn, const REDASequenceNumber *gapEnd,
                                       int32_t destinationCount, const REDAWeakReference *destinations,
                                       const uint32_t *writerKey, COMMENDSrWriterRW *rwWriter,
                                       const MIGRtpsGuid *remoteReaderGuid,
                                       const COMMENDSrWriterRemoteReaderRO *roRemoteReader,
                                       COMMENDSrWriterRemoteReaderRW *rwRemoteReader, void *,
                                       const QEXNtpTime *now, REDAWorker *worker) {
  // This method only appends: it never finishes a message, which remains the caller's task. Its
  // result covers the generator calls as well as the locator statistics.
  const char *method = "COMMENDSrWriterService_sendGapToRR";
  COMMEND_precondition(SUB, method,
                       me == ((void *)0) || gapLeadSn == ((void *)0) ||
                           ((isMessageStarted != ((void *)0) && !(*isMessageStarted)) &&
                            (destinations == ((void *)0))) ||
                           writerKey == ((void *)0) || rwWriter == ((void *)0) || remoteReaderGuid == ((void *)0) ||
                           rwRemoteReader == ((void *)0) || roRemoteReader == ((void *)0) || now == ((void *)0) ||
                           worker == ((void *)0),
                       return 0);
  // Without an end the GAP covers gapLeadSn alone: the list's base is the number after it, since
  // a GAP covers [gapStart, base) and the set bits.
  const REDASequenceNumber base = gapEnd != nullptr ? *gapEnd : REDASequenceNumber_plusOne(*gapLeadSn);
  // An empty or reversed range, such as 7 up to 7, counts as success with size 0. This returns
  // before a message is begun, so isMessageStarted can still be 0 after a successful call.
  if (REDASequenceNumber_compare(*gapLeadSn, base) >= 0) {
    if (gapSize != nullptr) *gapSize = 0;
    return 1;
  }
  MIGGenerator *generator = me->_facade->generator;
  // Three cases: a null pointer means that the caller has a message open, a zero means that one is
  // begun here, and anything else means that an earlier call began it. Setting the flag lets
  // several GAPs share one message.
  if (isMessageStarted != nullptr && !*isMessageStarted) {
    if (!MIGGenerator_beginMessage(generator, MIG_GENERATOR_ENDIAN_UNKNOWN, nullptr, destinations, destinationCount,
                                   rwWriter->parent._transportPriority, &rwWriter->parent._secureReceivers, worker)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "beginMessage");
      return 0;
    }
    MIGGeneratorSecureReceivers_addToMessage(&rwWriter->parent._secureReceivers, &rwRemoteReader->secureReceiverInfo);
    *isMessageStarted = 1;
  }
  MIGRtpsBitmap gapBitmap{};
  // The bitmap is reset with no bits, so only its base matters. With a lead of 5 and a base of 8
  // the GAP covers 5, 6 and 7.
  MIGRtpsBitmap_reset(&gapBitmap, &base, 0);
  int32_t size = 0;
  if (!MIGGenerator_addGap(generator, &size, 0, remoteReaderGuid, *writerKey, gapLeadSn, &gapBitmap, worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &LOG_ADD_TO_MIG_s, "GAP");
    return 0;
  }
  if (gapSize != nullptr) *gapSize = size;
  COMMEND_log(SUB, QEXLog_LEVEL_STATUS_ALL, method, &LOG_GAP_TO_RR, method, now->sec, now->frac, *writerKey,
              gapLeadSn->high, gapLeadSn->low, base.high, base.low, remoteReaderGuid->objectId);
  COMMENDStatistics_addEvent(&rwWriter->parent._stats->sent_gap_count, static_cast<uint64_t>(size));
  COMMENDStatistics_addEvent(&rwRemoteReader->stats->sent_gap_count, static_cast<uint64_t>(size));
  // The GAP is already in the message when this is reached. A result of 0 from here therefore does
  // not mean that it was left out.
  if (!COMMENDSrWriterServiceMatchedStats_updateLocatorFromRemoteReader(
          me, roRemoteReader, rwRemoteReader, COMMEND_SRW_STATS_EVENT_GAP, static_cast<uint32_t>(size), nullptr,
          worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "update locator statistics");
    return 0;
  }
  return 1;
}

// Sends the GAP in messages of its own to the single destination of the locator. If restartMessage
// is set, the caller's open message is finished first and a new one to this locator is left open
// at the end, so that the caller can go on adding to it. Otherwise no message is open after a
// successful return.
int COMMENDSrWriterService_sendGapToLocator(COMMENDSrWriterService *me, const uint32_t *writerKey,
                                            COMMENDSrWriterRW *rwWriter, const COMMENDSrWriterLocatorKey *keyLocator,
                                            COMMENDSrWriterLocatorRW *rwLocator, REDACursor *remoteReaderCursor,
                                            int32_t restartMessage, const REDASequenceNumber *firstSn,
                                            const REDASequenceNumber *lastSn, REDAWorker *worker) {
  const char *method = "COMMENDSrWriterService_sendGapToLocator";
  COMMEND_precondition(SUB, method,
                       me == ((void *)0) || writerKey == ((void *)0) || rwWriter == ((void *)0) ||
                           keyLocator == ((void *)0) || rwLocator == ((void *)0) ||
                           remoteReaderCursor == ((void *)0) || firstSn == ((void *)0) || worker == ((void *)0),
                       return 0);
  MIGGenerator *generator = me->_facade->generator;
  // Despite its name, lastSn is the exclusive end: 5 and 8 announce 5, 6 and 7. A null lastSn
  // announces firstSn alone. Unlike sendGapToRR, an empty range is not caught here, so the caller
  // has to pass an end beyond firstSn.
  const REDASequenceNumber last = lastSn != nullptr ? *lastSn : REDASequenceNumber_plusOne(*firstSn);
  MIGRtpsBitmap gapBitmap{};
  MIGRtpsBitmap_reset(&gapBitmap, &last, 0);
  // Unlike the begin of a repair pass, this registers no secure receiver. The loop over the
  // readers adds each one just before its GAP.
  auto begin = [&]() {
    if (!MIGGenerator_beginMessage(generator, MIG_GENERATOR_ENDIAN_UNKNOWN, nullptr, &keyLocator->destinationWR, 1,
                                   rwWriter->parent._transportPriority, &rwWriter->parent._secureReceivers, worker)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "beginMessage");
      return false;
    }
    return true;
  };
  if (restartMessage && !MIGGenerator_finishMessage(generator, worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "finishMessage");
    return 0;
  }
  if (!begin()) return 0;
  // A negative refcount selects one GAP addressed to GUID_UNKNOWN instead of one for each reader
  // in the list.
  if (rwLocator->refcount < 0) {
    int32_t size = 0;
    if (!MIGGenerator_addGap(generator, &size, 0, &GUID_UNKNOWN, *writerKey, firstSn, &gapBitmap, worker)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &LOG_ADD_TO_MIG_s, "GAP");
      return 0;
    }
    COMMEND_log(SUB, QEXLog_LEVEL_STATUS_ALL, method, &LOG_GAP_TO_LOCATOR, method, *writerKey, 0u, 0u, 0u, 0u,
                firstSn->high, firstSn->low, last.high, last.low);
    COMMENDStatistics_addEvent(&rwWriter->parent._stats->sent_gap_count, static_cast<uint64_t>(size));
    COMMENDStatistics_addEvent(&rwLocator->matchedStats->sent_gap_count, static_cast<uint64_t>(size));
    // With no loop over the readers in this branch, their statistics are updated from the locator
    // by this call.
    if (!COMMENDSrWriterServiceMatchedStats_updateRemoteReaderFromLocator(
            me, rwLocator, COMMEND_SRW_STATS_EVENT_GAP, static_cast<uint32_t>(size), remoteReaderCursor, worker)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "update remote reader statistics");
      return 0;
    }
  } else {
    int32_t gaps = 0;
    REDAInlineListNode *node = REDAInlineList_getFirst(&rwLocator->remoteReaderList);
    while (node != nullptr) {
      // The successor is read first, because the node may be unlinked and handed back to its pool
      // in this turn.
      REDAInlineListNode *next = node->next;
      // The cast relies on the list node being placed at the start of the structure that contains
      // it.
      auto *readerNode = reinterpret_cast<COMMENDSrWriterLocatorReaderNode *>(node);
      if (!REDACursor_gotoWeakReference(remoteReaderCursor, nullptr, &readerNode->remoteReaderWR)) {
        // The reader left without taking itself out of the locator.
        REDAInlineList_removeNodeEA(&rwLocator->remoteReaderList, node);
        // The node is unlinked before it goes back, so the list does not point at a buffer that
        // the pool can hand out again.
        REDAFastBufferPool_returnBuffer(me->_weakReferencePool, readerNode);
        node = next;
        continue;
      }
      const auto *key = static_cast<const COMMENDSrWriterRemoteReaderKey *>(REDACursor_getKey(remoteReaderCursor));
      auto *rr = static_cast<COMMENDSrWriterRemoteReaderRW *>(
          REDACursor_modifyReadWriteArea(remoteReaderCursor, nullptr));
      if (key == nullptr || rr == nullptr) {
        // The area may be open even though the key is missing, and it has to be closed before
        // leaving.
        if (rr != nullptr) REDACursor_finishReadWriteArea(remoteReaderCursor);
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s,
                    COMMEND_SRW_REMOTE_READER_TABLE_NAME);
        return 0;
      }
      // Comes ahead of the GAP, so that the reader is registered with the message that will carry
      // it.
      MIGGeneratorSecureReceivers_addToMessage(&rwWriter->parent._secureReceivers, &rr->secureReceiverInfo);
      int32_t size = 0;
      if (!MIGGenerator_addGap(generator, &size, 0, &key->readerGuid, *writerKey, firstSn, &gapBitmap, worker)) {
        REDACursor_finishReadWriteArea(remoteReaderCursor);
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &LOG_ADD_TO_MIG_s, "GAP");
        return 0;
      }
      // Limits a message to eight of these GAPs. The counter rises after the GAP was added, so the
      // eighth closes the first message and the ninth reader gets its GAP in the second.
      if ((++gaps % 8) == 0) {
        if (!MIGGenerator_finishMessage(generator, worker)) {
          REDACursor_finishReadWriteArea(remoteReaderCursor);
          COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "finishMessage - filter GAP");
          return 0;
        }
        if (!begin()) {
          REDACursor_finishReadWriteArea(remoteReaderCursor);
          return 0;
        }
      }
      COMMEND_log(SUB, QEXLog_LEVEL_STATUS_ALL, method, &LOG_GAP_TO_LOCATOR, method, *writerKey,
                  key->readerGuid.prefix.hostId, key->readerGuid.prefix.appId, key->readerGuid.prefix.instanceId,
                  key->readerGuid.objectId, firstSn->high, firstSn->low, last.high, last.low);
      COMMENDStatistics_addEvent(&rr->stats->sent_gap_count, static_cast<uint64_t>(size));
      COMMENDStatistics_addEvent(&rwWriter->parent._stats->sent_gap_count, static_cast<uint64_t>(size));
      COMMENDStatistics_addEvent(&rwLocator->matchedStats->sent_gap_count, static_cast<uint64_t>(size));
      // The reader's area stays open until its statistics are written and is closed before the
      // cursor moves on. The error exits above close it themselves.
      REDACursor_finishReadWriteArea(remoteReaderCursor);
      node = next;
    }
  }
  if (!MIGGenerator_finishMessage(generator, worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "finishMessage - filter GAP");
    return 0;
  }
  if (restartMessage && !begin()) return 0;
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Synchronous repair

int COMMENDSrWriterService_sendSyncRepairData(COMMENDSrWriterService *me, int32_t useMulticast, int32_t anyNack,
                                              const REDASequenceNumber *highestSnAnnounced,
                                              const REDASequenceNumber *highestVirtualSnAnnounced,
                                              const REDASequenceNumber *firstMissingSn,
                                              const MIGRtpsBitmap *missingBitmapPtr, const COMMENDSrWriterRO *roWriter,
                                              COMMENDSrWriterRW *rwWriter,
                                              const COMMENDSrWriterRemoteReaderKey *remoteReaderKey,
                                              const COMMENDSrWriterRemoteReaderRO *roRemoteReader,
                                              COMMENDSrWriterRemoteReaderRW *rwRemoteReader,
                                              const REDAWeakReference *groupDestWRs, const QEXNtpTime *now,
                                              REDAWorker *worker) {
  // Each representation has its own payload, so the destinations are sorted by encapsulation and
  // every group gets its own RepairPass with its own messages. The passes all answer the same
  // requested set.
  const char *method = "COMMENDSrWriterService_sendSyncRepairData";
  COMMEND_precondition(SUB, method,
                       me == ((void *)0) || highestSnAnnounced == ((void *)0) ||
                           highestVirtualSnAnnounced == ((void *)0) || firstMissingSn == ((void *)0) ||
                           missingBitmapPtr == ((void *)0) || roWriter == ((void *)0) || rwWriter == ((void *)0) ||
                           remoteReaderKey == ((void *)0) || roRemoteReader == ((void *)0) ||
                           rwRemoteReader == ((void *)0) || groupDestWRs == ((void *)0) || now == ((void *)0) ||
                           worker == ((void *)0),
                       return 0);
  COMMENDWriterSampleListener *sl = rwWriter->parent._sListener;
  // This path reads samples through onDataRequest alone, so a listener without it cannot be
  // repaired from.
  if (sl == nullptr || sl->onDataRequest == nullptr) return 0;
  // The destinations, each with its encapsulation; an encapsulation of 0xFFFE marks one served.
  uint16_t encapsulations[COMMEND_SRW_UNICAST_LOCATOR_MAX];
  int32_t indexes[COMMEND_SRW_UNICAST_LOCATOR_MAX];
  const REDAWeakReference *addresses[COMMEND_SRW_UNICAST_LOCATOR_MAX];
  int32_t count = 0;
  int32_t messageSizeMax = 0;
  MIGRtpsGuid readerGuid = remoteReaderKey->readerGuid;
  if (useMulticast) {
    const int32_t n = rwRemoteReader->groupCount < COMMEND_SRW_MULTICAST_LOCATOR_MAX ? rwRemoteReader->groupCount
                                                                                      : COMMEND_SRW_MULTICAST_LOCATOR_MAX;
    for (int32_t i = 0; i < n; ++i) {
      // Entries stay invalid for groups that are not to be repaired by multicast, and these are
      // left out here.
      if (isNullWR(groupDestWRs[i])) continue;
      encapsulations[count] = rwRemoteReader->multicastDesignatedEncapsulation[i];
      indexes[count] = rwRemoteReader->multicastEncapsulationIndex[i];
      addresses[count++] = &groupDestWRs[i];
    }
    messageSizeMax = rwRemoteReader->multicastMessageSizeMax;
    // A multicast message may reach several readers, so its submessages must not be addressed to
    // the one whose event is running.
    readerGuid = GUID_UNKNOWN;
  } else {
    const int32_t n = rwRemoteReader->unicastLocatorCount < COMMEND_SRW_UNICAST_LOCATOR_MAX
                          ? rwRemoteReader->unicastLocatorCount
                          : COMMEND_SRW_UNICAST_LOCATOR_MAX;
    for (int32_t i = 0; i < n; ++i) {
      if (isNullWR(rwRemoteReader->unicastDestinationWRs[i])) continue;
      encapsulations[count] = rwRemoteReader->unicastDesignatedEncapsulation[i];
      indexes[count] = rwRemoteReader->unicastEncapsulationIndex[i];
      addresses[count++] = &rwRemoteReader->unicastDestinationWRs[i];
    }
    messageSizeMax = rwRemoteReader->unicastMessageSizeMax;
  }
  // The array belongs to the worker, and onSendDataEvent takes its own from the same place. Every
  // pass overwrites it from the start.
  auto *destinations = static_cast<REDAWeakReference *>(REDAWorker_assertObject(worker, me->_destinationArrayPW));
  if (destinations == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &LOG_GET_WORKER_OBJECT);
    return 0;
  }
  const MIGRtpsBitmap original = *missingBitmapPtr;
  REDASequenceNumber bitmapLastSn = original.lead;
  // Computes lead plus bitCount minus 1: a lead of 10 with 4 bits gives 13. An empty set gives 9,
  // one below its lead.
  for (int32_t i = 0; i < original.bitCount; ++i) REDASequenceNumber_plusplus(&bitmapLastSn);
  REDASequenceNumber_minusminus(&bitmapLastSn);
  // Shared by all passes, so that the heartbeat count rises at most once in this call.
  bool heartbeatCounted = false;
  for (int32_t i = 0; i < count; ++i) {
    const uint16_t encapsulation = encapsulations[i];
    if (encapsulation == ENCAPSULATION_SERVED) continue;
    // A destination without a designated encapsulation is passed over, and the remaining ones are
    // still served.
    if (encapsulation == COMMEND_SRW_ENCAPSULATION_NONE) {
      COMMEND_log(SUB, QEXLog_LEVEL_STATUS_LOCAL, method, &QEX_LOG_ANY_s, "invalid designated encapsulation");
      continue;
    }
    int32_t index = indexes[i];
    // The stored index is only a shortcut. It is used if it lies in range and still names the
    // right encapsulation; otherwise the writer's list is searched by id.
    if (index < 0 || index >= roWriter->_encapsulationCount ||
        idOf(roWriter->_encapsulations[index]) != encapsulation) {
      index = -1;
      for (int32_t e = 0; e < roWriter->_encapsulationCount; ++e) {
        if (idOf(roWriter->_encapsulations[e]) == encapsulation) {
          index = e;
          break;
        }
      }
      if (index < 0) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_s, "write with unsupported encapsulation id");
        continue;
      }
    }
    int32_t destinationCount = 0;
    // Collects later destinations of the same encapsulation, up to the fan-out limit, and marks
    // them as served. Five equal ones with a limit of 2 are handled as 0 and 1, 2 and 3, then 4,
    // because those beyond the limit keep their encapsulation and are met again by the outer loop.
    // The limit must be at least 1.
    for (int32_t j = i; j < count && destinationCount < me->_destinationFanoutMax; ++j) {
      if (encapsulations[j] != encapsulation) continue;
      destinations[destinationCount++] = *addresses[j];
      encapsulations[j] = ENCAPSULATION_SERVED;
    }
    RepairPass pass{me,           me->_facade->generator, roWriter, rwWriter,         roRemoteReader,
                    rwRemoteReader, &remoteReaderKey->writerOid, &readerGuid, destinations, destinationCount,
                    index,        encapsulation,          messageSizeMax, now,        worker,
                    method};
    // The first failing pass ends the repair. Messages finished by earlier passes have already
    // gone their way, so a result of 0 can mean a partial repair.
    if (!pass.run(*firstMissingSn, original, bitmapLastSn, *highestSnAnnounced, *highestVirtualSnAnnounced, anyNack,
                  &heartbeatCounted)) {
      return 0;
    }
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------
// NACK response event

int32_t COMMENDSrWriterService_onSendDataEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                               QEXNtpTime *newSnooze, const QEXNtpTime *now, const QEXNtpTime *time,
                                               const QEXNtpTime *snooze, QEXEventGeneratorListenerStorage *storage,
                                               REDAWorker *worker) {
  const char *method = "COMMENDSrWriterService_onSendDataEvent";
  COMMEND_precondition(SUB, method,
                       listener == ((void *)0) || newTime == ((void *)0) || newSnooze == ((void *)0) ||
                           now == ((void *)0) || time == ((void *)0) || snooze == ((void *)0) ||
                           storage == ((void *)0) || worker == ((void *)0),
                       return 0);
  // Valid only for listeners that are embedded in a COMMENDSrWriterServiceEventListener, from
  // which the service is taken.
  COMMENDSrWriterService *me = reinterpret_cast<COMMENDSrWriterServiceEventListener *>(listener)->service;
  COMMENDSrWriterSendDataEventStorage s;
  // The storage is a general type, so the content is copied into a typed local. This avoids
  // reading it through a pointer of another type.
  std::memcpy(&s, storage, sizeof s);
  // One slot each for the reader, writer, group and locator cursors started below. Starting a
  // fifth would need a larger array.
  REDACursor *cursors[4] = {};
  int32_t cursorCount = 0;
  REDAFastBufferPool *nackPool = nullptr;
  COMMENDSrWriterPureNackBitmap *pureNack = nullptr;  // taken out of its reader's list
  // Each started cursor is recorded at once, so that the clean-up finishes it whichever way the
  // event ends.
  auto start = [&](REDACursorPerWorker *pw, const char *table) {
    REDACursor *c = COMMENDSrWriterService_startCursor(pw, worker, method, table, false);
    if (c != nullptr) cursors[cursorCount++] = c;
    return c;
  };
  // Runs the event; every way out goes through the clean-up below.
  [&]() {
    auto *destinations = static_cast<REDAWeakReference *>(REDAWorker_assertObject(worker, me->_destinationArrayPW));
    if (destinations == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &LOG_GET_WORKER_OBJECT);
      return;
    }
    REDACursor *readers = start(me->_remoteReaderCursorPW[0], COMMEND_SRW_REMOTE_READER_TABLE_NAME);
    if (readers == nullptr) return;
    int failReason = 0;
    if (!REDACursor_gotoWeakReference(readers, &failReason, &s.remoteReaderWR)) {
      // A reader that was removed between the scheduling of this event and its run is an ordinary
      // case and ends the event without a log entry.
      if (failReason != REDA_FAIL_REASON_REFERENT_GONE && failReason != REDA_FAIL_REASON_NOT_FOUND) {
        COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &COMMENDLog_GOTO_WR_FAILURE_s,
                    COMMEND_SRW_REMOTE_READER_TABLE_NAME);
      }
      return;
    }
    const auto *key = static_cast<const COMMENDSrWriterRemoteReaderKey *>(REDACursor_getKey(readers));
    const auto *roReader = static_cast<const COMMENDSrWriterRemoteReaderRO *>(REDACursor_getReadOnlyArea(readers));
    auto *rwReader = key != nullptr && roReader != nullptr
                         ? static_cast<COMMENDSrWriterRemoteReaderRW *>(REDACursor_modifyReadWriteArea(readers, nullptr))
                         : nullptr;
    if (rwReader == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, COMMEND_SRW_REMOTE_READER_TABLE_NAME);
      return;
    }
    // Leaves before the pure NACK set is unlinked, so that set stays in the reader's list.
    if ((rwReader->flags & COMMEND_SRW_RR_FLAG_VALID) == 0) return;
    REDACursor *writers = start(me->_writerCursorPW[1], COMMEND_SRW_WRITER_TABLE_NAME);
    if (writers == nullptr) return;
    if (!REDACursor_gotoKeyEqual(writers, nullptr, &key->writerOid)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_GOTO_KEY_FAILURE_s, COMMEND_SRW_WRITER_TABLE_NAME);
      return;
    }
    const auto *roWriter = static_cast<const COMMENDSrWriterRO *>(REDACursor_getReadOnlyArea(writers));
    auto *rwWriter = roWriter != nullptr
                         ? static_cast<COMMENDSrWriterRW *>(REDACursor_modifyReadWriteArea(writers, nullptr))
                         : nullptr;
    if (rwWriter == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, COMMEND_SRW_WRITER_TABLE_NAME);
      return;
    }
    // Remembered outside the lambda's scope, because the pure NACK set goes back to this pool in
    // the clean-up.
    nackPool = roWriter->_nackBitmapPool;
    // The reader is still there, so the set of its pure NACK is still listed in it.
    if (s.pureNackBitmap != nullptr && s.pureNackBitmap->node.inlineList == &rwReader->pureNackBitmaps) {
      // The set is used only if its node is found in this reader's list. Once unlinked it is owned
      // by this event, and the clean-up returns it on every path from here.
      pureNack = s.pureNackBitmap;
      REDAInlineList_removeNodeEA(&rwReader->pureNackBitmaps, &pureNack->node);
    }
    if (rwWriter->parent._sListener == nullptr || rwWriter->_aListener == nullptr) return;

    // The requested set: the groups' requests, or the reader's own.
    MIGRtpsBitmap set{};
    int32_t anyNack = 0;
    int32_t useMulticast = 0;
    MIGRtpsGuid readerGuid = key->readerGuid;
    REDAWeakReference groupDestWRs[COMMEND_SRW_MULTICAST_LOCATOR_MAX];
    for (REDAWeakReference &g : groupDestWRs) REDAWeakReference_setInvalid(&g);
    const int32_t groupCount = rwReader->groupCount < COMMEND_SRW_MULTICAST_LOCATOR_MAX
                                   ? rwReader->groupCount
                                   : COMMEND_SRW_MULTICAST_LOCATOR_MAX;
    if (groupCount > 0) {
      REDACursor *groups = start(me->_groupCursorPW, COMMEND_SRW_GROUP_TABLE_NAME);
      if (groups == nullptr) return;
      for (int32_t i = 0; i < groupCount; ++i) {
        if (!REDACursor_gotoWeakReference(groups, nullptr, &rwReader->groupWRs[i])) {
          COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_GOTO_WR_FAILURE_s, COMMEND_SRW_GROUP_TABLE_NAME);
          return;
        }
        const auto *gk = static_cast<const COMMENDSrWriterGroupKey *>(REDACursor_getKey(groups));
        auto *g = static_cast<COMMENDSrWriterGroupRW *>(REDACursor_modifyReadWriteArea(groups, nullptr));
        if (gk == nullptr || g == nullptr) {
          COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, COMMEND_SRW_GROUP_TABLE_NAME);
          return;
        }
        // The first group supplies the set and the requests of later groups are merged into it, so
        // one repair answers them together.
        if (i == 0) {
          set = g->requestedBitmap;
        } else {
          MIGRtpsBitmap_merge(&set, &g->requestedBitmap);
        }
        anyNack |= (g->flags & COMMEND_SRW_GROUP_FLAG_REPAIR_PENDING) != 0 ? 1 : 0;
        bool another = false;
        if ((g->flags & COMMEND_SRW_GROUP_FLAG_MULTICAST) != 0) {
          // Only multicast groups get a destination here. The other entries keep the invalid
          // reference set above, which sendSyncRepairData skips.
          groupDestWRs[i] = gk->destinationWR;
          useMulticast = 1;
          if (anyNack && roWriter->_tokenBucket == nullptr) g->timeOfLastMulticastRepair = *now;
        } else if (REDAWeakReference_compare(&g->repairReaderWR, &s.remoteReaderWR) != 0) {
          // The repair of a unicast group is the event of the reader named in it.
          another = true;
        }
        MIGRtpsBitmap_reset(&g->requestedBitmap, &rwWriter->_firstUnackedSn, 256);
        REDAWeakReference_setInvalid(&g->repairReaderWR);
        g->requestReaderCount = 0;
        g->flags &= ~(COMMEND_SRW_GROUP_FLAG_MULTICAST | COMMEND_SRW_GROUP_FLAG_REPAIR_PENDING);
        REDACursor_finishReadWriteArea(groups);
        if (another) return;
      }
      if (useMulticast) readerGuid = GUID_UNKNOWN;
    } else {
      // A pure NACK carries its own set and takes precedence over the one collected in the reader.
      // The reader's set and its pending flag are reset in both cases.
      set = pureNack != nullptr ? pureNack->bitmap : rwReader->nackBitmap;
      anyNack = (rwReader->flags & COMMEND_SRW_RR_FLAG_NACK_PENDING) != 0 ? 1 : 0;
      MIGRtpsBitmap_reset(&rwReader->nackBitmap, &rwReader->firstUnackedSn, 256);
      rwReader->flags &= ~COMMEND_SRW_RR_FLAG_NACK_PENDING;
    }

    REDASequenceNumber firstMissingSn{};
    // In the requested set a one means missing. This is the opposite of the form the repair works
    // with, which is produced by the inversion below.
    if (!MIGRtpsBitmap_getFirstBit(&set, &firstMissingSn, 1)) {
      // Nothing NACKed: a repair sends at most its heartbeat.
      firstMissingSn = set.lead;
      // Ends one past the requested range: a lead of 10 with 4 bits gives 14.
      for (int32_t i = 0; i < set.bitCount; ++i) REDASequenceNumber_plusplus(&firstMissingSn);
    }
    // Nothing that is available is missing and nobody asked for an answer. With a NACK pending the
    // event goes on, so that the reader gets its heartbeat.
    if (REDASequenceNumber_compare(firstMissingSn, rwWriter->parent._lastAvailableSn) > 0 && !anyNack) return;
    // Only a request that starts no later than the previous one can be held back; one that starts
    // further on shows progress and is answered at once. With a delay of 0.5 s, a repeat 0.3 s
    // after the repair is dropped and one after 0.6 s is served. The request was already taken out
    // above, so it is dropped rather than postponed.
    if (REDASequenceNumber_compare(firstMissingSn, rwReader->lastNackFirstMissingSn) <= 0) {
      // A reader never repaired is never held back by the suppression delay.
      const bool neverRepaired = rwReader->timeOfLastRepair.sec == QEX_NTP_TIME_SEC_MAX;
      if (!neverRepaired) {
        const QEXNtpTime elapsed = QEXNtpTime_subtract(*now, rwReader->timeOfLastRepair);
        if (QEXNtpTime_compare(elapsed, rwWriter->_nackSuppressionDuration) < 0) return;
      }
    }
    rwReader->lastNackFirstMissingSn = firstMissingSn;

    // Shaped: from the first missing number up to the last available, a clear bit to answer.
    MIGRtpsBitmap_shift(&set, &firstMissingSn);
    MIGRtpsBitmap_truncate(&set, &rwWriter->parent._lastAvailableSn);
    MIGRtpsBitmap_invert(&set);
    MIGRtpsBitmap_compressTrailingOnes(&set);
    REDASequenceNumber bitmapLastSn = set.lead;
    for (int32_t i = 0; i < set.bitCount; ++i) REDASequenceNumber_plusplus(&bitmapLastSn);
    REDASequenceNumber_minusminus(&bitmapLastSn);

    REDACursor *locators = start(me->_locatorCursorPW[0], COMMEND_SRW_WRITER_LOCATOR_TABLE_NAME);
    if (locators == nullptr) return;
    REDASequenceNumber highestSnAnnounced = rwWriter->parent._lastAvailableSn;
    REDASequenceNumber highestVirtualSnAnnounced = rwWriter->parent._lastAvailableVirtualSn;
    const REDAWeakReference *locatorWRs = useMulticast ? rwReader->multicastLocatorWRs : rwReader->unicastLocatorWRs;
    const REDAWeakReference *readerDestinations =
        useMulticast ? rwReader->multicastDestinationWRs : rwReader->unicastDestinationWRs;
    int32_t locatorCount = useMulticast ? rwReader->multicastLocatorCount : rwReader->unicastLocatorCount;
    const int32_t locatorMax = useMulticast ? COMMEND_SRW_MULTICAST_LOCATOR_MAX : COMMEND_SRW_UNICAST_LOCATOR_MAX;
    if (locatorCount > locatorMax) locatorCount = locatorMax;
    // The count is also held to the fan-out limit, because the destinations are copied into the
    // worker's array below.
    if (locatorCount > me->_destinationFanoutMax) locatorCount = me->_destinationFanoutMax;
    // With tracking, the repair and its heartbeat go no further than what the reader's locators
    // were told. Otherwise the writer's last available numbers set above apply.
    if (roWriter->_trackLocatorSnState &&
        !COMMENDSrWriterService_getHighestSnAnnounced(&highestSnAnnounced, &highestVirtualSnAnnounced, 1, rwWriter,
                                                      locators, roReader, rwReader)) {
      return;
    }
    // An asynchronous writer's GAPs go to the destinations of the locators its jobs are for.
    int32_t destinationCount = 0;
    if (roWriter->_tokenBucket != nullptr) {
      for (int32_t i = 0; i < locatorCount; ++i) destinations[destinationCount++] = readerDestinations[i];
    }
    // The token bucket decides the path: a writer that has one queues jobs, any other sends the
    // repair within this event. The synchronous path is given set.lead as the first missing
    // number, which the shift above has put there.
    if (roWriter->_tokenBucket != nullptr) {
      COMMENDSrWriterService_scheduleRepairJobs(me, roWriter, rwWriter, key, roReader, rwReader, &s.remoteReaderWR,
                                                &set, &bitmapLastSn, &highestSnAnnounced, &highestVirtualSnAnnounced,
                                                anyNack, &readerGuid, destinations, destinationCount, locatorWRs,
                                                locatorCount, locators, now, worker);
    } else if (!COMMENDSrWriterService_sendSyncRepairData(me, useMulticast, anyNack, &highestSnAnnounced,
                                                          &highestVirtualSnAnnounced, &set.lead, &set, roWriter,
                                                          rwWriter, key, roReader, rwReader, groupDestWRs, now,
                                                          worker)) {
      // A failed repair is only logged. The event itself ends in the same way as after a success.
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "send repair");
    }
  }();
  // Done before the cursors are finished, because the pool was obtained from the writer's record,
  // which its cursor still holds. The cursors are then finished in the reverse order of their
  // start.
  if (pureNack != nullptr) REDAFastBufferPool_returnBuffer(nackPool, pureNack);
  while (cursorCount > 0) REDACursor_finish(cursors[--cursorCount]);
  // The result is 0 on every path, and newTime and newSnooze are left unwritten.
  return 0;
}
