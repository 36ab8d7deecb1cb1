// Creating, changing and destroying the reliable writers of the service, their groups, and the
// removal of a reader from a writer locator's reader list.
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "containers/buffer_pool.h"
#include "containers/job_dispatcher.h"
#include "history/writer_history.h"
#include "netio/configurator.h"
#include "netio/sender.h"
#include "platform/heap.h"
#include "protocol/commend_log.h"
#include "protocol/local_reader.h"
#include "protocol/writer_service.h"
#include "rtps/interpreter.h"

namespace {

constexpr uint32_t SUB = COMMENDLog_SUBMODULE_SR_WRITER;
constexpr uint32_t M = QEXLog_MODULE_COMMEND;
// Used by assertGroup when a group record exists but no weak reference to it can be obtained.
const QEXLogMessage LOG_CREATE_WR_s = {QEXLog_makeId(M, 10, 0x002), "!create WR %s\n"};

COMMENDSrWriterService *asService(COMMENDWriterService *me) { return reinterpret_cast<COMMENDSrWriterService *>(me); }

// Strictly greater than zero. The fraction is unsigned and adds to the seconds, so {0, 1} passes,
// while {0, 0} and {-1, 5} fail.
bool isPositive(const QEXNtpTime &t) { return t.sec > 0 || (t.sec == 0 && t.frac != 0); }

// Returns a reference to one of its arguments, the first on a tie, so the result must be copied
// while both still live. The callers here assign it straight to a field.
const QEXNtpTime &earlier(const QEXNtpTime &a, const QEXNtpTime &b) { return QEXNtpTime_compare(a, b) <= 0 ? a : b; }

// The heartbeat after a write without one: an infinite delay turns it off.
void setTrailingHeartbeat(COMMENDSrWriterRW *rw, const QEXNtpTime &delay) {
  // Infinity is recognised by the seconds alone; the fraction is not looked at.
  rw->_trailingHeartbeat = delay.sec == QEX_NTP_TIME_SEC_MAX ? 0 : 1;
  // A negative delay is stored as zero. An infinite one is stored unchanged, since the flag above
  // already turns the heartbeat off.
  rw->_trailingHeartbeatDelay = delay.sec < 0 ? QEXNtpTime{0, 0} : delay;
}

// Packs a time into unsigned 32.32 fixed point so that it can be multiplied and divided as one
// integer: {1, 0x80000000}, which is 1.5 s, becomes 0x180000000. The seconds pass through uint32_t
// first, because widening a negative value directly would spread its sign over the upper half.
uint64_t fixedPoint(const QEXNtpTime &t) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(t.sec)) << 32) | t.frac;
}
// The inverse of fixedPoint: the upper 32 bits become the seconds and the lower 32 the fraction.
QEXNtpTime fromFixedPoint(uint64_t v) {
  return {static_cast<int32_t>(static_cast<uint32_t>(v >> 32)), static_cast<uint32_t>(v)};
}

// Maps the property to the stored flag: 0 turns suppression off, 2 keeps what the writer has now,
// and other values turn it on. createWriter passes 0 as the current value, so 2 means off for a
// new writer.
int32_t suppressAppAckFrom(int32_t property, int32_t current) {
  if (property == 0) return 0;
  if (property == 2) return current;
  return 1;
}

// The jobs of the sample and repair-sample groups: the first 8 bytes of their parameter.
int compareSampleJob(const QEXEventJobDispatcherParam *stored, const QEXEventJobDispatcherParam *given) {
  // A null parameter counts as different, so it matches no stored job.
  if (given == nullptr) return 1;
  return std::memcmp(stored->octet, given->octet, 8);
}

// The jobs of the fragment-repair group: {sequence number, first fragment, last fragment}; two
// jobs of one sample are the same job when their fragment ranges overlap.
int compareFragmentJob(const QEXEventJobDispatcherParam *stored, const QEXEventJobDispatcherParam *given) {
  if (given == nullptr) return 1;
  // The keys are copied out of the octet arrays instead of being read through a cast pointer, so
  // the octets need no particular alignment.
  COMMENDSrWriterFragmentJobKey a, b;
  std::memcpy(&a, stored->octet, sizeof a);
  std::memcpy(&b, given->octet, sizeof b);
  if (int r = REDASequenceNumber_compare(a.sn, b.sn)) return r;
  // Both ends are inclusive. Stored 5 to 8 against given 8 to 10 gives 5 <= 10 and 8 <= 8, the
  // same job; against 9 to 12 the second test, 9 <= 8, fails and the jobs differ. The 1 returned
  // then says "different" whichever range is lower.
  if (a.firstFragment <= b.lastFragment && b.firstFragment <= a.lastFragment) return 0;
  return 1;
}

// What createWriter owns before the record exists.
struct WriterParts {
  // Starts out empty, so that a release after an early failure finds nothing in the places of
  // parts that were not created yet.
  COMMENDSrWriterRO ro{};
  // Set once the table has taken the parts over; until then createWriter must release them itself.
  bool made = false;
};

// Builds a pool of fixed-size buffers from the default property, changing just its growth. It
// returns null on failure without logging, so the caller has to check the result and name the pool
// in its own message.
REDAFastBufferPool *newPool(size_t bufferSize, size_t alignment, int32_t initial, int32_t increment) {
  REDAFastBufferPoolProperty p = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
  p.growth = {initial, -1, increment};
  return REDAFastBufferPool_new(static_cast<int32_t>(bufferSize), static_cast<int32_t>(alignment), &p);
}

// Reads the service's internal clock, treating a service without a clock like a failed read. It
// logs the failure itself, so callers just have to pass it on.
bool nowOf(COMMENDSrWriterService *me, QEXNtpTime *now, const char *method) {
  QEXClock *clock = me->_facade->internalClock;
  if (clock == nullptr || !clock->getTime(clock, now)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_GET_FAILURE_s, "time");
    return false;
  }
  return true;
}

}  // namespace

// Infinity absorbs: if either operand is infinite the sum is the infinite event time. A plain
// addition would push the seconds past their maximum and turn "no deadline" into some finite or
// negative time.
QEXNtpTime COMMENDSrWriterService_addTime(const QEXNtpTime &a, const QEXNtpTime &b) {
  if (a.sec == QEX_NTP_TIME_SEC_MAX || b.sec == QEX_NTP_TIME_SEC_MAX) return QEX_EVENT_TIME_INFINITE;
  return QEXNtpTime_add(a, b);
}

// Multiplies in 32.32 fixed point, so the result falls slightly short of the exact percentage: 50
// percent of 2 s is 2 * 50 * 655 / 65536, about 0.99945 s. The percentage is used as an unsigned
// number and must not be negative.
QEXNtpTime COMMENDSrWriterService_scaleTime(const QEXNtpTime &t, int32_t percent) {
  // 655/65536 stands for 1/100; the product is taken in 128 bits so long durations cannot wrap.
  unsigned __int128 v = static_cast<unsigned __int128>(fixedPoint(t)) * static_cast<uint32_t>(percent) * 655u;
  // The shift by 16 is the division by 65536 from the factor above; bits below the 32-bit fraction
  // are cut off, not rounded.
  return fromFixedPoint(static_cast<uint64_t>(v >> 16));
}

// Posts one of the service's timed events for a writer. The event carries the writer's weak
// reference and an epoch, not a pointer to the record, so it can stay pending while the record
// changes or goes. Returns 1 when the event is posted and 0, after logging, when it is refused.
int COMMENDSrWriterService_postWriterEvent(COMMENDSrWriterService *me, COMMENDSrWriterServiceEventListener *listener,
                                           const QEXNtpTime *time, const REDAWeakReference *writer, int32_t epoch,
                                           const char *method, const char *what) {
  if (listener->base.onEvent == nullptr) {
    // No handler for this event in this build: the event is refused rather than left to fire
    // into nothing.
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ADD_FAILURE_s, what);
    return 0;
  }
  QEXEventGeneratorListenerStorage storage;
  // Clears the whole storage, not just the part about to be written: the generator is given the
  // full storage size, and stray stack bytes would make two posts for one writer look different.
  std::memset(&storage, 0, sizeof storage);
  // Field by field, so that the padding of the storage stays zero and posts compare equal.
  auto *bytes = reinterpret_cast<unsigned char *>(&storage);
  // The offsets come from COMMENDSrWriterEventStorage, so code that unpacks the event has to use
  // that same layout.
  std::memcpy(bytes + offsetof(COMMENDSrWriterEventStorage, writer), writer, sizeof *writer);
  std::memcpy(bytes + offsetof(COMMENDSrWriterEventStorage, epoch), &epoch, sizeof epoch);
  const QEXNtpTime snooze = {0, 0};
  QEXEventGenerator *events = me->_facade->eventGenerator;
  // The whole storage identifies the event: a second post for the same writer and epoch re-times
  // the pending event instead of starting a second chain of it.
  if (events == nullptr ||
      !events->postEvent(events, time, &snooze, &listener->base, &storage, QEX_EVENT_LISTENER_STORAGE_SIZE)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ADD_FAILURE_s, what);
    return 0;
  }
  return 1;
}

// Works in two phases. First the read-only part is built in a local, and a failure there releases
// what was made so far. Then the record is asserted, its read-write area is filled, and the job
// groups and first events are set up while that area is still open. writerInfo, property,
// statusListener and the sequence number pointers may be null. Returns 1 only if the groups and
// events were set up too.
int COMMENDSrWriterService_createWriter(COMMENDWriterService *service, REDAWeakReference *recordWR,
                                        uint32_t writerOid, COMMENDWriterSampleListener *sListener,
                                        COMMENDWriterActivityListener *aListener,
                                        COMMENDWriterStatusListener *statusListener,
                                        const COMMENDWriterInfo *writerInfo,
                                        const COMMENDSrWriterServiceWriterProperty *property,
                                        const REDASequenceNumber *firstAvailableSn,
                                        const REDASequenceNumber *lastAvailableSn,
                                        const REDASequenceNumber *firstAvailableVirtualSn,
                                        const REDASequenceNumber *lastAvailableVirtualSn,
                                        const REDASequenceNumber *firstUnackedSn, REDAExclusiveArea *ea,
                                        REDAWorker *worker) {
  const char *method = "COMMENDSrWriterService_createWriter";
  COMMENDSrWriterService *me = asService(service);
  COMMEND_precondition(SUB, method,
                       me == ((void *)0) || recordWR == ((void *)0) || sListener == ((void *)0) ||
                           aListener == ((void *)0) || ea == ((void *)0) || worker == ((void *)0),
                       return 0);
  // From here on the exits go through the end of the function, where the cursor is finished; a
  // return in between would leave it open.
  REDACursor *writers = COMMENDSrWriterService_startCursor(me->_writerCursorPW[0], worker, method,
                                                           COMMEND_SRW_WRITER_TABLE_NAME, true);
  if (writers == nullptr) return 0;
  int ok = 0;
  WriterParts parts;
  COMMENDSrWriterRO &ro = parts.ro;
  COMMENDSrWriterServiceWriterProperty p;
  do {
    // An object id names one writer. The check comes before anything is allocated, so a duplicate
    // costs nothing to refuse.
    if (REDACursor_gotoKeyEqual(writers, nullptr, &writerOid)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_PRECONDITION_s, "object-id already in use");
      break;
    }
    if (property != nullptr) {
      // This copy is shallow: the arrays it points to still belong to the caller, which is why the
      // encapsulation arrays are duplicated further down.
      p = *property;
    } else {
      COMMENDSrWriterServiceWriterProperty_getDefault(&p);
    }
    // The precondition macro is a statement of its own: a break inside it would leave only it.
    const bool badCounts = p.unicastLocatorCount > COMMEND_SRW_UNICAST_LOCATOR_MAX ||
                           p.transportEncapsulationCount < 0 || p.encapsulationCount < 0;
    COMMEND_preconditionNoText(SUB, method, badCounts, (void)0);
    if (badCounts) break;
    // The rate tested is the one the writer starts with, fast or normal. A period of zero or less
    // would make the next heartbeat due at or before the current time. The virtual rate may also
    // be infinite, in which case no virtual heartbeat is posted.
    const bool badPeriod = !isPositive(p.useFastHeartbeat ? p.fastHeartbeatRate : p.heartbeatRate) ||
                           (p.virtualHeartbeatRate.sec != QEX_NTP_TIME_SEC_MAX && !isPositive(p.virtualHeartbeatRate));
    COMMEND_preconditionNoText(SUB, method, badPeriod, (void)0);
    if (badPeriod) break;

    // These settings go into the read-only area. setWriterProperty changes just the read-write
    // area, so a different value for one of them takes a new writer.
    ro._channelIndex = p.channelIndex;
    ro._keyed = p.keyed;
    ro._rtpsOverhead = p.rtpsOverhead;
    ro._ignoreRedundantUdpv4LoopbackDestinations = p.ignoreRedundantUdpv4LoopbackDestinations;
    ro._ignoreRedundantUdpv6LoopbackDestinations = p.ignoreRedundantUdpv6LoopbackDestinations;
    ro._trackLocatorSnState = p.trackLocatorSnState;
    ro._positiveAcksDisabled = p.positiveAcksDisabled;
    ro._disablePreemptiveHeartbeat = p.disablePreemptiveHeartbeat;
    ro._inactivateNonprogressingReaders = p.inactivateNonprogressingReaders;
    ro._use43LargeDataFormat = p.use43LargeDataFormat;
    ro._tokenBucket = p.tokenBucket;
    ro._asynchPublisherThread = p.asynchPublisherThread;
    ro._maxFragmentSize = p.maxFragmentSize;
    ro._startWithMinSendWindow = p.startWithMinSendWindow;
    // Kept because assertGroup later creates the writer's group records under this same exclusive
    // area.
    ro._ea = ea;
    if (writerInfo != nullptr) ro._writerInfo = *writerInfo;
    std::memcpy(ro._transportAliasList, p.transportAliasList, sizeof ro._transportAliasList);
    // The copy takes a fixed number of bytes, so a list that fills the array may arrive without a
    // terminator; the last byte is forced to zero to keep it a valid string.
    ro._transportAliasList[sizeof ro._transportAliasList - 1] = '\0';

    // The first part that has to be given back. Each failure from here to the assertion of the
    // record leaves the loop by a break, and the release at the end undoes what was made.
    ro._destinationGroup = QEXNetioSender_createDestinationGroup(me->_facade->sender);
    if (ro._destinationGroup == nullptr) break;

    ro._transportEncapsulationCount = p.transportEncapsulationCount;
    if (p.transportEncapsulationCount > 0) {
      // A positive count with a null array is refused in the same way as a failed allocation. The
      // writer keeps its own copy, so the caller's array need not outlive this call.
      if (p.transportEncapsulations == nullptr ||
          QEXOsapiHeap_allocateArray(&ro._transportEncapsulations, static_cast<size_t>(p.transportEncapsulationCount),
                                     "struct COMMENDTransportEncapsulationInfo") == nullptr) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s,
                    "alloc array for transportEncapsulationInfo");
        break;
      }
      std::memcpy(ro._transportEncapsulations, p.transportEncapsulations,
                  static_cast<size_t>(p.transportEncapsulationCount) * sizeof(COMMENDTransportEncapsulationInfo));
    }
    ro._encapsulationCount = p.encapsulationCount;
    if (p.encapsulationCount > 0) {
      // Same rule as for the transport encapsulations: a count of zero leaves the array
      // unallocated, a positive count needs a source array.
      if (p.encapsulations == nullptr ||
          QEXOsapiHeap_allocateArray(&ro._encapsulations, static_cast<size_t>(p.encapsulationCount),
                                     "struct QEXEncapsulationInfo") == nullptr) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "alloc array for encapsulationInfo");
        break;
      }
      std::memcpy(ro._encapsulations, p.encapsulations,
                  static_cast<size_t>(p.encapsulationCount) * sizeof(QEXEncapsulationInfo));
    }

    // Buffers of zero pointers are refused by the pool: a writer without transport
    // encapsulations cannot be made.
    ro._pluginArrayPool = p.transportEncapsulationCount > 0
                              ? newPool(static_cast<size_t>(p.transportEncapsulationCount) * sizeof(void *),
                                        alignof(void *), 2, -1)
                              : nullptr;
    // A buffer of this pool has room for one pointer per transport encapsulation, 24 bytes for
    // three of them on a 64-bit platform. removeReaderLocatorRecords gives such buffers back when
    // the writer is destroyed.
    if (ro._pluginArrayPool == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_CREATION_FAILURE_s, "transport plugin pool");
      break;
    }
    // A buffer holds one reference fewer than the threshold: a threshold of 4 gives room for 3
    // readers. Below 3 there is no pool at all. assertGroup makes the same test against 3 before
    // it takes a buffer, so the two must change together.
    if (p.multicastResendThreshold >= 3) {
      ro._requestReadersPool = newPool(static_cast<size_t>(p.multicastResendThreshold - 1) * sizeof(REDAWeakReference),
                                       alignof(REDAWeakReference), 4, 4);
      if (ro._requestReadersPool == nullptr) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_CREATION_FAILURE_s, "request readers pool");
        break;
      }
    }

    // A multi-channel writer gets no fragmentation even when the property allows it.
    ro._fragmentationEnabled = p.fragmentationAllowed != 0 && p.multiChannel == 0;
    ro._fragmentSize = 0;
    if (ro._fragmentationEnabled) {
      // The fragment size comes from the smallest maximum message size among the transports of the
      // alias list, so that one fragment fits whichever of them carries it.
      int32_t minMax = 0;
      if (!QEXNetioConfigurator_getMinMaxMessageSize(me->_facade->configurator, ro._transportAliasList, &minMax,
                                                     worker)) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "failed to determine fragment size");
        break;
      }
      // With a smallest maximum of 9216 and an overhead of 512 a fragment may hold 8704 bytes. If
      // the writer has a token bucket and a maxFragmentSize of 1024, the size drops to 1024;
      // without a token bucket maxFragmentSize is ignored.
      ro._fragmentSize = minMax - ro._rtpsOverhead;
      if (ro._fragmentSize <= 0) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_s,
                    "fragment size not large enough for RTPS overhead");
        // Without a fragment size large samples cannot be sent at all: fragmentation goes off, so
        // that they fail visibly when they are written instead of being dropped later.
        ro._fragmentSize = 0;
        ro._fragmentationEnabled = 0;
      } else {
        if (ro._tokenBucket != nullptr && ro._maxFragmentSize > 0 && ro._maxFragmentSize < ro._fragmentSize) {
          ro._fragmentSize = ro._maxFragmentSize;
        }
        // The wire's fragment size is 16 bits.
        if (ro._fragmentSize > COMMEND_SRW_FRAGMENT_SIZE_MAX) ro._fragmentSize = COMMEND_SRW_FRAGMENT_SIZE_MAX;
      }
    }

    ro._nackBitmapPool = newPool(sizeof(COMMENDSrWriterPureNackBitmap), alignof(COMMENDSrWriterPureNackBitmap), 4, -1);
    if (ro._nackBitmapPool == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_CREATION_FAILURE_s, "nack bitmap pool");
      break;
    }

    int existed = 0;
    // The table receives the prepared read-only part and hands back the read-write area open for
    // modification, so each path from here must finish that area before leaving.
    auto *area = static_cast<COMMENDSrWriterRWArea *>(
        REDACursor_assertAndModifyReadWriteArea(writers, nullptr, &existed, recordWR, &writerOid, &ro, ea));
    // If the record already existed, the area belongs to another writer and must not be
    // overwritten. It is closed again, and because made is still false the parts built above are
    // released.
    if (area == nullptr || existed) {
      if (area != nullptr) REDACursor_finishReadWriteArea(writers);
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ASSERT_FAILURE_s, COMMEND_SRW_WRITER_TABLE_NAME);
      break;
    }
    parts.made = true;  // the record owns the parts from here on
    // Must come before the assignments below. Fields that are not set afterwards rely on it, such
    // as the job group pointers of a writer without a token bucket, which destroyWriter expects to
    // be null, and the piggyback heartbeat counter.
    std::memset(static_cast<void *>(area), 0, sizeof *area);
    COMMENDSrWriterRW *rw = &area->rw;
    rw->_locatorMessageSizeMaxFloor = 0x7FFFFFFF;  // no locator yet

    // Covers the whole array, not just the slots about to be filled, so that an unused slot is not
    // mistaken for an open port.
    for (int32_t i = 0; i < COMMEND_SRW_UNICAST_LOCATOR_MAX; ++i) REDAWeakReference_setInvalid(&rw->_entryPorts[i]);
    rw->_entryPortCount = 0;
    // A port that cannot be opened is logged and skipped, and the writer is still created. The
    // count moves on only after a success, so the open ports stay packed at the front: if the
    // second of three locators fails, slots 0 and 1 hold the first and third and the count is 2.
    for (int32_t i = 0; i < p.unicastLocatorCount; ++i) {
      QEXNetioLocatorInfo info{};
      info.locator = p.unicastLocators[i];
      std::memcpy(info.aliasList, ro._transportAliasList, sizeof info.aliasList);
      if (me->_facade->addEntryport != nullptr &&
          me->_facade->addEntryport(me->_facade, &rw->_entryPorts[rw->_entryPortCount], &info, worker)) {
        ++rw->_entryPortCount;
      } else {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_CREATION_FAILURE_s, "entryport");
      }
    }
    rw->_suppressAppAck = suppressAppAckFrom(p.suppressAppAck, 0);
    // Points into the writer's own record, so the pointer is good just as long as that record's
    // area is.
    rw->parent._stats = &area->stats;
    COMMENDLocalWriterStatistics_initialize(&area->stats);

    rw->_heartbeatCount = p.initialHeartbeatEpoch;
    rw->_virtualHeartbeatCount = p.initialHeartbeatEpoch;
    REDAInlineList_init(&rw->_unicastPendingAckList);
    REDAInlineList_init(&rw->_multicastPendingAckList);
    // The heartbeat event is posted with this epoch, while the virtual heartbeat and send window
    // events are posted with 0, the starting value of the parent's epoch. destroyWriter raises
    // both, which leaves events that are still pending with an outdated number.
    rw->_heartbeatEpoch = 1;
    rw->parent._transportPriority = p.transportPriority;
    rw->parent._epoch = 0;
    rw->parent._heartbeatPeriod = p.heartbeatRate;
    rw->_fastHeartbeatPeriod = p.fastHeartbeatRate;
    rw->_useFastHeartbeat = p.useFastHeartbeat;
    // The period in force now. setWriterProperty compares against it to decide whether the pending
    // heartbeat has to be re-timed.
    rw->_currentHeartbeatPeriod = p.useFastHeartbeat ? p.fastHeartbeatRate : p.heartbeatRate;
    rw->_virtualHeartbeatPeriod = p.virtualHeartbeatRate;
    rw->_samplesPerVirtualHeartbeat = p.samplesPerVirtualHeartbeat;
    rw->_maxHeartbeatRetries = p.maxHeartbeatRetries;
    rw->_silentPeerMaxRequests = p.silentPeerMaxRequests;
    rw->_silentPeerMaxPeriod = p.silentPeerMaxPeriod;
    rw->parent._filterBypassTime = p.filterBypassTime;
    rw->parent._maxBytesPerNackResponse = p.maxBytesPerNackResponse;
    rw->_samplesPerPiggybackHeartbeat = p.samplesPerPiggybackHeartbeat;
    setTrailingHeartbeat(rw, p.trailingHeartbeatDelay);
    rw->_trailingHeartbeatPosted = 0;
    // Late joiners are not served more slowly than the others: a late-joiner rate of 3 s with a
    // current period of 1 s is stored as 1 s. The current period must therefore be set first.
    rw->_lateJoinerHeartbeatPeriod = earlier(p.lateJoinerHeartbeatRate, rw->_currentHeartbeatPeriod);
    rw->_nackSuppressionDuration = p.nackSuppressionDuration;
    rw->_ackDelayCheckDivisor = p.ackDelayCheckDivisor;

    // The record keeps its own copy of the reference, since recordWR is storage of the caller. The
    // send window event below is posted with this copy.
    rw->_selfWR = *recordWR;
    rw->parent._sListener = sListener;
    rw->_aListener = aListener;
    rw->parent._statusListener = statusListener;
    rw->parent._batchingEnabled = p.batchingEnabled;
    rw->parent._sessionsEnabled = p.multiChannel;
    rw->parent._jobPriority = p.jobPriority;
    rw->parent._secureReceivers = p.secureReceivers;
    // The structure copy above also copied the list heads of the property. Initialising them again
    // gives the writer empty lists of its own instead of heads tied to somebody else's nodes.
    REDAInlineList_init(&rw->parent._secureReceivers.allSubmessageReceivers);
    REDAInlineList_init(&rw->parent._secureReceivers.allMessageReceivers);
    REDAInlineList_init(&rw->parent._secureReceivers.messageSubmessageReceivers);
    REDAInlineList_init(&rw->parent._secureReceivers.messageMessageReceivers);

    rw->_adaptiveSampleKeepDuration = p.adaptiveSampleKeepDuration;
    rw->_keepDurationIncreaseFactor = p.keepDurationIncreaseFactor;
    rw->_keepDurationDecreaseFactor = p.keepDurationDecreaseFactor;
    rw->_minSampleKeepDuration = p.minSampleKeepDuration;
    rw->_maxSampleKeepDuration = p.maxSampleKeepDuration;
    // An adaptive keep duration starts halfway between its limits. With 1 s and 3 s the difference
    // is 2 s, scaleTime makes about 0.99945 s of it, and the start value is about 1.99945 s. For
    // an infinite minimum the difference is taken as zero and addTime keeps the result infinite.
    if (p.adaptiveSampleKeepDuration) {
      QEXNtpTime d = p.minSampleKeepDuration.sec == QEX_NTP_TIME_SEC_MAX
                         ? QEXNtpTime{0, 0}
                         : QEXNtpTime_subtract(p.maxSampleKeepDuration, p.minSampleKeepDuration);
      QEXNtpTime half = COMMENDSrWriterService_scaleTime(d, 50);
      rw->_sampleKeepDuration = COMMENDSrWriterService_addTime(p.minSampleKeepDuration, half);
    } else {
      rw->_sampleKeepDuration = p.minSampleKeepDuration;
    }
    rw->_keepDurationIncreaseHoldOff = {0, 0x003126E9u};
    rw->_nextKeepDurationIncreaseTime = {0, 0};
    rw->_minKeepDurationExpiryTime = {0, 0};
    // This is the floor of the check period; the quotient computed below replaces it only when it
    // is longer.
    rw->_ackDelayCheckPeriod = {0, 0x00068DB8u};
    // A divisor of zero or less keeps the floor and avoids a division by zero. A minimum keep
    // duration of 1 s with a divisor of 10 gives 2^32 / 10 = 429496729, that is {0, 0x19999999} or
    // about 0.1 s, which is above the floor and is used.
    if (rw->_ackDelayCheckDivisor > 0) {
      QEXNtpTime q = fromFixedPoint(fixedPoint(rw->_minSampleKeepDuration) /
                                    static_cast<uint64_t>(rw->_ackDelayCheckDivisor));
      if (QEXNtpTime_compare(q, rw->_ackDelayCheckPeriod) > 0) rw->_ackDelayCheckPeriod = q;
    }

    // The window starts at its maximum unless the property asks for the minimum. The size, its
    // previous value and the statistic start out equal.
    rw->_sendWindowSize = ro._startWithMinSendWindow == 1 ? p.minSendWindowSize : p.maxSendWindowSize;
    rw->_previousSendWindowSize = rw->_sendWindowSize;
    area->stats.send_window_size = rw->_sendWindowSize;
    rw->_minSendWindowSize = p.minSendWindowSize;
    rw->_maxSendWindowSize = p.maxSendWindowSize;
    // The window is adjusted only if there is a positive maximum and the minimum differs from it:
    // 32 and 256 make it dynamic, 32 and 32 fix it. A fixed window gets no update event.
    rw->_dynamicSendWindow = p.maxSendWindowSize > 0 && p.minSendWindowSize != p.maxSendWindowSize;
    rw->_sendWindowIncreaseFactor = p.sendWindowIncreaseFactor;
    rw->_sendWindowDecreaseFactor = p.sendWindowDecreaseFactor;
    rw->_sendWindowUpdatePeriod = p.sendWindowUpdatePeriod;
    rw->_sendWindowRatioThreshold = p.sendWindowRatioThreshold;

    // The defaults describe an empty history: the first available number is 1 and the last is 0,
    // so first is one above last and the range holds no sample.
    const REDASequenceNumber one = {0, 1}, zero = {0, 0};
    rw->parent._firstAvailableSn = firstAvailableSn != nullptr ? *firstAvailableSn : one;
    rw->parent._firstAvailableVirtualSn = firstAvailableVirtualSn != nullptr ? *firstAvailableVirtualSn : one;
    rw->_firstUnackedSn = firstUnackedSn != nullptr ? *firstUnackedSn : one;
    // There is no parameter for this one, so virtual acknowledgement starts at 1 even when the
    // other numbers are taken over from the caller.
    rw->_firstUnackedVirtualSn = one;
    rw->parent._lastAvailableSn = lastAvailableSn != nullptr ? *lastAvailableSn : zero;
    rw->parent._lastAvailableVirtualSn = lastAvailableVirtualSn != nullptr ? *lastAvailableVirtualSn : zero;
    // Follows the first unacknowledged number, so samples before that point are not waited for
    // again on account of their keep duration.
    rw->_firstUnelapsedKeepDurationSn = rw->_firstUnackedSn;
    // The statistics repeat the starting numbers, because the zeroing of the area would otherwise
    // leave them at 0 until something updates them.
    area->stats.first_available_sample_sequence_number = rw->parent._firstAvailableSn;
    area->stats.last_available_sample_sequence_number = rw->parent._lastAvailableSn;
    area->stats.first_unacknowledged_sample_sequence_number = rw->_firstUnackedSn;
    area->stats.first_available_sample_virtual_sequence_number = rw->parent._firstAvailableVirtualSn;
    area->stats.last_available_sample_virtual_sequence_number = rw->parent._lastAvailableVirtualSn;
    area->stats.first_unacknowledged_sample_virtual_sequence_number = rw->_firstUnackedVirtualSn;
    area->stats.first_unelapsed_keep_duration_sample_sequence_number = rw->_firstUnelapsedKeepDurationSn;

    rw->_sendMulticastPeriodicHeartbeats = p.sendMulticastPeriodicHeartbeats;
    rw->_multicastResendThreshold = p.multicastResendThreshold;

    // From here a failure is noted in a flag instead of leaving by a break: the read-write area is
    // open and must be finished below in either case.
    bool failed = false;
    // Only a writer with a token bucket sends through the job dispatcher. Its new samples, repair
    // samples and repair fragments go to three separate groups.
    if (ro._tokenBucket != nullptr) {
      QEXEventJobDispatcher *jobs = me->_facade->jobDispatcher;
      QEXEventJobDispatcherGroupProperty gp = {p.jobGroupPriority, 1, 0};
      const struct {
        int32_t kind;
        QEXEventJobDispatcherParamCompare compare;
        QEXEventJobDispatcherGroup **group;
        const char *what;
      } groups[] = {{0, &compareSampleJob, &rw->_sampleJobGroup, "assert job group"},
                    {1, &compareSampleJob, &rw->_repairSampleJobGroup, "assert repair sample group"},
                    {2, &compareFragmentJob, &rw->_repairFragmentJobGroup, "assert repair fragment group"}};
      for (const auto &g : groups) {
        QEXEventJobDispatcherParam param;
        // The parameter carries the kind and the writer's reference, which together tell one group
        // from another. Zeroing it first keeps the unused bytes the same for each call.
        std::memset(&param, 0, sizeof param);
        std::memcpy(param.octet + offsetof(COMMENDSrWriterJobGroupStorage, kind), &g.kind, sizeof g.kind);
        std::memcpy(param.octet + offsetof(COMMENDSrWriterJobGroupStorage, writer), recordWR, sizeof *recordWR);
        *g.group = jobs != nullptr ? QEXEventJobDispatcher_assertGroup(jobs, g.compare, nullptr, &param, &gp, worker)
                                   : nullptr;
        // A service without a job dispatcher ends up here as well. The break leaves just the loop
        // over the groups; the flag then keeps the events from being posted.
        if (*g.group == nullptr) {
          COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, g.what);
          failed = true;
          break;
        }
      }
    }
    QEXNtpTime now{};
    bool haveNow = false;
    if (!failed) {
      failed = !nowOf(me, &now, method);
      haveNow = !failed;
    }
    if (!failed) {
      // The first heartbeat is due one full period after creation, not at once.
      QEXNtpTime at = COMMENDSrWriterService_addTime(now, rw->_currentHeartbeatPeriod);
      failed = !COMMENDSrWriterService_postWriterEvent(me, &me->_heartbeatEventListener, &at, recordWR,
                                                      rw->_heartbeatEpoch, method, "event");
    }
    // An infinite virtual period means that no virtual heartbeat is wanted. The clock is read
    // again so that the period counts from this moment.
    if (!failed && rw->_virtualHeartbeatPeriod.sec != QEX_NTP_TIME_SEC_MAX) {
      failed = !nowOf(me, &now, method);
      if (!failed) {
        QEXNtpTime at = COMMENDSrWriterService_addTime(now, rw->_virtualHeartbeatPeriod);
        failed = !COMMENDSrWriterService_postWriterEvent(me, &me->_virtualHeartbeatEventListener, &at, recordWR, 0,
                                                        method, "event");
      }
    }
    if (!failed && rw->_dynamicSendWindow) {
      if (!haveNow) failed = !nowOf(me, &now, method);
      if (!failed) {
        QEXNtpTime at = COMMENDSrWriterService_addTime(now, rw->_sendWindowUpdatePeriod);
        failed = !COMMENDSrWriterService_postWriterEvent(me, &me->_sendWindowEventListener, &at, &rw->_selfWR, 0,
                                                        method, "send window event");
        // Set only after a successful post, so the flag does not claim an event that is not
        // pending.
        if (!failed) rw->_sendWindowEventPosted = 1;
      }
    }
    // Reached after a failure too. The record then stays in the table together with its parts, and
    // just the return value reports the failure.
    REDACursor_finishReadWriteArea(writers);
    ok = failed ? 0 : 1;
  } while (false);
  // Without a record nobody else would free the parts; with one, freeing them here would pull them
  // out from under the table.
  if (!parts.made) COMMENDSrWriterRO_release(&ro, me->_facade->sender);
  REDACursor_finish(writers);
  return ok;
}

// Applies the settings that may change during a writer's life; all of them are in the read-write
// area. The heartbeat event is re-timed first, so a failure there leaves the record as it was. A
// failure with the entry ports comes last and leaves the other new settings in force.
int COMMENDSrWriterService_setWriterProperty(COMMENDWriterService *service, const REDAWeakReference *writer,
                                             const COMMENDSrWriterServiceWriterProperty *property,
                                             REDAWorker *worker) {
  const char *method = "COMMENDSrWriterService_setWriterProperty";
  COMMENDSrWriterService *me = asService(service);
  const COMMENDSrWriterServiceWriterProperty *p = property;
  // The rate is tested last on purpose: the conditions are evaluated from left to right, so the
  // property is not dereferenced when it is null.
  COMMEND_precondition(SUB, method,
                       me == ((void *)0) || writer == ((void *)0) || p == ((void *)0) || worker == ((void *)0) ||
                           !isPositive(property->heartbeatRate),
                       return 0);
  REDACursor *writers = COMMENDSrWriterService_startCursor(me->_writerCursorPW[0], worker, method,
                                                           COMMEND_SRW_WRITER_TABLE_NAME, false);
  if (writers == nullptr) return 0;
  int ok = 0;
  do {
    if (!REDACursor_gotoWeakReference(writers, nullptr, writer)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_GOTO_WR_FAILURE_s, COMMEND_SRW_WRITER_TABLE_NAME);
      break;
    }
    const auto *ro = static_cast<const COMMENDSrWriterRO *>(REDACursor_getReadOnlyArea(writers));
    auto *rw = static_cast<COMMENDSrWriterRW *>(REDACursor_modifyReadWriteArea(writers, nullptr));
    if (rw == nullptr || ro == nullptr) {
      // When just the read-only area is missing, the read-write area is already open and has to be
      // closed before leaving.
      if (rw != nullptr) REDACursor_finishReadWriteArea(writers);
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, COMMEND_SRW_WRITER_TABLE_NAME);
      break;
    }
    const QEXNtpTime period = p->useFastHeartbeat ? p->fastHeartbeatRate : p->heartbeatRate;
    // With a pending heartbeat 3 s away, a new period of 1 s would take effect only after those 3
    // s. Posting again at time zero under the same epoch moves the pending event to now instead of
    // starting a second chain.
    if (QEXNtpTime_compare(period, rw->_currentHeartbeatPeriod) != 0) {
      const QEXNtpTime atOnce = {0, 0};
      if (!COMMENDSrWriterService_postWriterEvent(me, &me->_heartbeatEventListener, &atOnce, writer,
                                                  rw->_heartbeatEpoch, method, "event")) {
        REDACursor_finishReadWriteArea(writers);
        break;
      }
      // Stored only once the event is posted. If the post fails the old period stays, and a later
      // call with the same property sees the difference again and retries.
      rw->_currentHeartbeatPeriod = period;
    }
    rw->_suppressAppAck = suppressAppAckFrom(p->suppressAppAck, rw->_suppressAppAck);
    // Uses the period just stored, so it has to follow the block above; otherwise the late-joiner
    // period could end up longer than the new one.
    rw->_lateJoinerHeartbeatPeriod = earlier(p->lateJoinerHeartbeatRate, rw->_currentHeartbeatPeriod);
    rw->parent._transportPriority = p->transportPriority;
    rw->parent._heartbeatPeriod = p->heartbeatRate;
    rw->_fastHeartbeatPeriod = p->fastHeartbeatRate;
    rw->_useFastHeartbeat = p->useFastHeartbeat;
    rw->_maxHeartbeatRetries = p->maxHeartbeatRetries;
    // The silent-peer settings are the participant's, kept from the writer's creation.
    rw->parent._filterBypassTime = p->filterBypassTime;
    rw->parent._maxBytesPerNackResponse = p->maxBytesPerNackResponse;
    // The counter starts over only when the interval really changes. Applying the same property
    // repeatedly does not keep putting off the next piggyback heartbeat.
    if (p->samplesPerPiggybackHeartbeat != rw->_samplesPerPiggybackHeartbeat) {
      rw->_samplesPerPiggybackHeartbeat = p->samplesPerPiggybackHeartbeat;
      rw->_piggybackHeartbeatCounter = 0;
    }
    setTrailingHeartbeat(rw, p->trailingHeartbeatDelay);
    rw->_minSampleKeepDuration = p->minSampleKeepDuration;
    rw->_maxSampleKeepDuration = p->maxSampleKeepDuration;
    rw->_keepDurationIncreaseFactor = p->keepDurationIncreaseFactor;
    rw->_keepDurationDecreaseFactor = p->keepDurationDecreaseFactor;
    rw->_adaptiveSampleKeepDuration = p->adaptiveSampleKeepDuration;
    // Set before the entry ports are touched: the result is a success unless their update takes it
    // back.
    ok = 1;
    // A count of -1 leaves the ports as they are. Zero is different: it is passed on as an empty
    // list of locators.
    if (p->unicastLocatorCount != -1) {
      int32_t count = p->unicastLocatorCount;
      // The count is checked before the call, so a number beyond the size of the port array does
      // not reach the update.
      if (count < 0 || count > COMMEND_SRW_UNICAST_LOCATOR_MAX ||
          !COMMENDFacade_updateEntryPorts(me->_facade, rw->_entryPorts, &rw->_entryPortCount, p->unicastLocators,
                                          count, ro->_transportAliasList, worker)) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_GET_FAILURE_s, "entryports");
        ok = 0;
      }
    }
    REDACursor_finishReadWriteArea(writers);
  } while (false);
  REDACursor_finish(writers);
  return ok;
}

namespace {

// Removes the writer's records of the writer-reader-locator table, giving their plug-in arrays
// back to the writer's pool while it still exists.
bool removeReaderLocatorRecords(COMMENDSrWriterService *me, uint32_t writerOid, REDAFastBufferPool *pluginPool,
                                const char *method, REDAWorker *worker) {
  // Scans a range of the table: it starts at the first key not below {writerOid, invalid, invalid}
  // and ends at the first key of another writer. That relies on the keys being ordered by writer
  // object id first.
  REDACursor *c = COMMENDSrWriterService_startCursor(me->_readerLocatorCursorPW, worker, method,
                                                     COMMEND_SRW_WRITER_READER_LOCATOR_TABLE_NAME, true);
  if (c == nullptr) return false;
  COMMENDSrWriterReaderLocatorKey first{};
  first.writerOid = writerOid;
  REDAWeakReference_setInvalid(&first.remoteReaderWR);
  REDAWeakReference_setInvalid(&first.locatorWR);
  bool ok = true;
  bool more = REDACursor_gotoKeyLargerOrEqual(c, nullptr, &first) != 0;
  while (more) {
    const auto *key = static_cast<const COMMENDSrWriterReaderLocatorKey *>(REDACursor_getKey(c));
    if (key == nullptr || key->writerOid != writerOid) break;
    auto *rw = static_cast<COMMENDSrWriterReaderLocatorRW *>(REDACursor_modifyReadWriteArea(c, nullptr));
    // If the area cannot be opened the array is not returned, but the removal of the record is
    // still attempted.
    if (rw != nullptr) {
      if (rw->plugins != nullptr && pluginPool != nullptr) REDAFastBufferPool_returnBuffer(pluginPool, rw->plugins);
      rw->plugins = nullptr;
      rw->pluginCount = 0;
      REDACursor_finishReadWriteArea(c);
    }
    // A record that cannot be removed is remembered in the result, and the scan goes on, so that
    // one failure does not keep the arrays of the remaining records out of the pool.
    if (!REDACursor_removeRecord(c, nullptr, nullptr)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_REMOVE_RECORD_FAILURE_s,
                  COMMEND_SRW_WRITER_READER_LOCATOR_TABLE_NAME);
      ok = false;
    }
    more = REDACursor_gotoNext(c) != 0;
  }
  REDACursor_finish(c);
  return ok;
}

}  // namespace

// Takes a writer down from the outside in: entry ports, reader-locator records, pools and job
// groups, then its remote readers, its groups, the writer record itself and finally its locators.
// The order matters because later steps need what earlier ones leave in place, such as the
// destination group. A failure ends the sequence and returns 0; the steps already done are not
// undone.
int COMMENDSrWriterService_destroyWriter(COMMENDWriterService *service, uint32_t writerOid, REDAWorker *worker) {
  const char *method = "COMMENDSrWriterService_destroyWriter";
  COMMENDSrWriterService *me = asService(service);
  COMMEND_preconditionNoText(SUB, method, me == nullptr || worker == nullptr, return 0);
  REDACursor *writers = COMMENDSrWriterService_startCursor(me->_writerCursorPW[0], worker, method,
                                                           COMMEND_SRW_WRITER_TABLE_NAME, true);
  if (writers == nullptr) return 0;
  REDACursor *readers = nullptr, *groups = nullptr, *locators = nullptr;
  int ok = 0;
  do {
    if (!REDACursor_gotoKeyEqual(writers, nullptr, &writerOid)) {
      // Sixteen bytes are enough: a 32-bit value prints as at most ten characters, 0XFFFFFFFF,
      // plus the terminator.
      char text[16];
      std::snprintf(text, sizeof text, "%#X", writerOid);
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_GOTO_KEY_FAILURE_s, text);
      break;
    }
    // The const is cast away because destruction has to take the owned parts out of the read-only
    // area.
    auto *ro =
        const_cast<COMMENDSrWriterRO *>(static_cast<const COMMENDSrWriterRO *>(REDACursor_getReadOnlyArea(writers)));
    auto *rw = static_cast<COMMENDSrWriterRW *>(REDACursor_modifyReadWriteArea(writers, nullptr));
    if (ro == nullptr || rw == nullptr) {
      if (rw != nullptr) REDACursor_finishReadWriteArea(writers);
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, COMMEND_SRW_WRITER_TABLE_NAME);
      break;
    }
    // Bounded by the array size as well as by the stored count, so a count that is too large
    // cannot lead past the array.
    for (int32_t i = 0; i < rw->_entryPortCount && i < COMMEND_SRW_UNICAST_LOCATOR_MAX; ++i) {
      if (me->_facade->removeEntryport != nullptr)
        me->_facade->removeEntryport(me->_facade, &rw->_entryPorts[i], worker);
    }
    rw->_entryPortCount = 0;
    // The records of this writer that hold plug-in arrays go before the pool of those arrays.
    removeReaderLocatorRecords(me, writerOid, ro->_pluginArrayPool, method, worker);
    // The listeners are dropped while the area is held, so whoever opens the record afterwards
    // finds null instead of a listener that may soon be gone.
    rw->parent._sListener = nullptr;
    rw->_aListener = nullptr;
    // Events already posted carry the epochs from before this step, so they no longer agree with
    // the record.
    ++rw->_heartbeatEpoch;
    ++rw->parent._epoch;
    // The pools and encapsulation copies go now; the destination group stays until the record
    // is reclaimed (its finalizer).
    QEXNetioSenderDestinationGroup *destinationGroup = ro->_destinationGroup;
    // The group is hidden from the release by a null and put back afterwards. The local copy is
    // also needed below, when the readers' destinations are taken out of the group.
    ro->_destinationGroup = nullptr;
    COMMENDSrWriterRO_release(ro, nullptr);
    ro->_destinationGroup = destinationGroup;
    // Remembered in a local because the locator loop needs the answer after the writer record has
    // been removed.
    const bool asynchronous = ro->_tokenBucket != nullptr;
    if (asynchronous && me->_facade->jobDispatcher != nullptr) {
      for (QEXEventJobDispatcherGroup **g : {&rw->_sampleJobGroup, &rw->_repairSampleJobGroup,
                                             &rw->_repairFragmentJobGroup}) {
        if (*g != nullptr) QEXEventJobDispatcher_removeGroup(me->_facade->jobDispatcher, *g, worker);
        *g = nullptr;
      }
    }
    // The writer's area is closed before the other tables are worked on. The cursor finds the
    // record again by its key when its turn to be removed comes.
    REDACursor_finishReadWriteArea(writers);

    readers = COMMENDSrWriterService_startCursor(me->_remoteReaderCursorPW[0], worker, method,
                                                 COMMEND_SRW_REMOTE_READER_TABLE_NAME, true);
    if (readers == nullptr) break;
    COMMENDSrWriterRemoteReaderKey first{};
    first.writerOid = writerOid;
    bool readersOk = true;
    bool more = REDACursor_gotoKeyLargerOrEqual(readers, nullptr, &first) != 0;
    while (more) {
      const auto *key = static_cast<const COMMENDSrWriterRemoteReaderKey *>(REDACursor_getKey(readers));
      if (key == nullptr || key->writerOid != writerOid) break;
      // A copy, because the key lives in the record that is removed below, while the interpreter
      // entry is looked up by this identifier afterwards.
      const MIGRtpsGuid guid = key->readerGuid;
      auto *rr = static_cast<COMMENDSrWriterRemoteReaderRW *>(REDACursor_modifyReadWriteArea(readers, nullptr));
      if (REDACursor_getReadOnlyArea(readers) == nullptr || rr == nullptr) {
        if (rr != nullptr) REDACursor_finishReadWriteArea(readers);
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s,
                    COMMEND_SRW_REMOTE_READER_TABLE_NAME);
        readersOk = false;
        break;
      }
      if (me->_facade->removeDestination != nullptr) {
        // The counts are limited to the array sizes before they are used as loop bounds.
        const int32_t mc = rr->multicastLocatorCount < COMMEND_SRW_MULTICAST_LOCATOR_MAX
                               ? rr->multicastLocatorCount
                               : COMMEND_SRW_MULTICAST_LOCATOR_MAX;
        const int32_t uc = rr->unicastLocatorCount < COMMEND_SRW_UNICAST_LOCATOR_MAX ? rr->unicastLocatorCount
                                                                                   : COMMEND_SRW_UNICAST_LOCATOR_MAX;
        for (int32_t i = 0; i < mc; ++i) {
          me->_facade->removeDestination(me->_facade, destinationGroup, &rr->multicastDestinationWRs[i], worker);
        }
        for (int32_t i = 0; i < uc; ++i) {
          // A reader's unicast destinations are taken from the group only if it has no multicast
          // locators. For a reader with one multicast and two unicast locators the multicast
          // destination leaves the group and the two unicast ones are removed with a null group.
          me->_facade->removeDestination(me->_facade, mc == 0 ? destinationGroup : nullptr,
                                         &rr->unicastDestinationWRs[i], worker);
        }
      }
      // A null list means that the node is not linked. A linked node is embedded in the record
      // about to be removed, so it must be unlinked first or the list would point into freed
      // memory.
      if (rr->pendingAckNode.inlineList != nullptr) {
        REDAInlineList_removeNodeEA(rr->pendingAckNode.inlineList, &rr->pendingAckNode);
      }
      rr->keyPtr = nullptr;
      rr->roPtr = nullptr;
      rr->rwPtr = nullptr;
      REDACursor_finishReadWriteArea(readers);
      if (!REDACursor_removeRecord(readers, nullptr, nullptr)) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_REMOVE_RECORD_FAILURE_s,
                    COMMEND_SRW_REMOTE_READER_TABLE_NAME);
        readersOk = false;
        break;
      }
      // The interpreter's entry is identified by the reader's prefix and object id together with
      // the writer's object id.
      MIGInterpreterListenerKey lk{guid.prefix, guid.objectId, writerOid};
      if (me->_facade->interpreter != nullptr && !MIGInterpreter_remove(me->_facade->interpreter, &lk, worker)) {
        // Four values of at most ten characters, three commas and the terminator make 44 bytes,
        // which fits.
        char text[64];
        std::snprintf(text, sizeof text, "%#X,%#X,%#X,%#X", guid.prefix.hostId, guid.prefix.appId,
                      guid.prefix.instanceId, guid.objectId);
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_DESTRUCTION_FAILURE_s, text);
        readersOk = false;
        break;
      }
      more = REDACursor_gotoNext(readers) != 0;
    }
    // The writer record stays in the table if one of its readers could not be taken down
    // completely.
    if (!readersOk) break;

    groups = COMMENDSrWriterService_startCursor(me->_groupCursorPW, worker, method, COMMEND_SRW_GROUP_TABLE_NAME,
                                                true);
    if (groups == nullptr) break;
    COMMENDSrWriterGroupKey firstGroup{};
    firstGroup.writerOid = writerOid;
    // The smallest 32-bit value places the start key ahead of the writer's groups of whatever
    // kind, so the scan begins at the first of them.
    firstGroup.kindWord = INT32_MIN;
    REDAWeakReference_setInvalid(&firstGroup.destinationWR);
    bool groupsOk = true;
    more = REDACursor_gotoKeyLargerOrEqual(groups, nullptr, &firstGroup) != 0;
    while (more) {
      const auto *key = static_cast<const COMMENDSrWriterGroupKey *>(REDACursor_getKey(groups));
      if (key == nullptr || key->writerOid != writerOid) break;
      auto *g = static_cast<COMMENDSrWriterGroupRW *>(REDACursor_modifyReadWriteArea(groups, nullptr));
      // A group whose area cannot be opened is still removed; there is nothing in it to give back
      // at this point.
      if (g != nullptr) {
        g->requestReaders = nullptr;  // its pool went with the writer's pools
        REDACursor_finishReadWriteArea(groups);
      }
      if (!REDACursor_removeRecord(groups, nullptr, nullptr)) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_REMOVE_RECORD_FAILURE_s, COMMEND_SRW_GROUP_TABLE_NAME);
        groupsOk = false;
        break;
      }
      more = REDACursor_gotoNext(groups) != 0;
    }
    if (!groupsOk) break;

    // The cursor is positioned again by key. The writer goes after its readers and groups, so that
    // none of those records outlives it after a success.
    if (!REDACursor_gotoKeyEqual(writers, nullptr, &writerOid) || !REDACursor_removeRecord(writers, nullptr, nullptr)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_REMOVE_RECORD_FAILURE_s, COMMEND_SRW_WRITER_TABLE_NAME);
      break;
    }

    locators = COMMENDSrWriterService_startCursor(me->_locatorCursorPW[0], worker, method,
                                                  COMMEND_SRW_WRITER_LOCATOR_TABLE_NAME, true);
    if (locators == nullptr) break;
    COMMENDSrWriterLocatorKey firstLocator{};
    firstLocator.writerOid = writerOid;
    // As with the groups, the smallest value puts the start key before both unicast and multicast
    // locators.
    firstLocator.isMulticast = INT32_MIN;
    REDAWeakReference_setInvalid(&firstLocator.destinationWR);
    bool locatorsOk = true;
    more = REDACursor_gotoKeyLargerOrEqual(locators, nullptr, &firstLocator) != 0;
    while (more) {
      const auto *key = static_cast<const COMMENDSrWriterLocatorKey *>(REDACursor_getKey(locators));
      if (key == nullptr || key->writerOid != writerOid) break;
      auto *l = static_cast<COMMENDSrWriterLocatorRW *>(REDACursor_modifyReadWriteArea(locators, nullptr));
      if (l == nullptr) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s,
                    COMMEND_SRW_WRITER_LOCATOR_TABLE_NAME);
        locatorsOk = false;
        break;
      }
      // Only an asynchronous writer has job agents to remove. If the dispatcher refuses, the
      // locator keeps its record and its agent pointer, and the destruction stops.
      if (asynchronous && l->jobAgent != nullptr) {
        if (!QEXEventJobDispatcher_removeAgent(me->_facade->jobDispatcher, l->jobAgent, worker)) {
          REDACursor_finishReadWriteArea(locators);
          COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "remove job agent");
          locatorsOk = false;
          break;
        }
        l->jobAgent = nullptr;
      }
      // The reader nodes of the locator go back to the service's pool.
      while (REDAInlineListNode *n = REDAInlineList_getFirst(&l->remoteReaderList)) {
        // Unlinks the node before its buffer is returned: the node itself lies in that buffer, and
        // the list must not lead into memory the pool may hand out again. Taking the first node
        // until none is left empties the list.
        REDAInlineList_removeNodeEA(&l->remoteReaderList, n);
        REDAFastBufferPool_returnBuffer(me->_weakReferencePool, n);
      }
      REDACursor_finishReadWriteArea(locators);
      if (!REDACursor_removeRecord(locators, nullptr, nullptr)) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_REMOVE_RECORD_FAILURE_s,
                    COMMEND_SRW_WRITER_LOCATOR_TABLE_NAME);
      }
      more = REDACursor_gotoNext(locators) != 0;
    }
    if (!locatorsOk) break;
    ok = 1;
  } while (false);
  // Cursors that were not reached are still null and are skipped; the others are finished in the
  // reverse of the order in which they were opened.
  if (locators != nullptr) REDACursor_finish(locators);
  if (groups != nullptr) REDACursor_finish(groups);
  if (readers != nullptr) REDACursor_finish(readers);
  REDACursor_finish(writers);
  return ok;
}

// Finds the writer's group for the key or creates it, and returns a weak reference to it through
// groupWR. The group cursor belongs to the caller and is not finished here. alreadyExisted may be
// null.
int COMMENDSrWriterService_assertGroup(COMMENDSrWriterService *me, REDAWeakReference *groupWR, int *alreadyExisted,
                                       const COMMENDSrWriterGroupKey *key, const COMMENDSrWriterRO *roWriter,
                                       const COMMENDSrWriterRW *rwWriter, REDACursor *groupCursor,
                                       REDAWorker *worker) {
  const char *method = "COMMENDSrWriterService_assertGroup";
  COMMEND_precondition(SUB, method,
                       me == ((void *)0) || groupWR == ((void *)0) || key == ((void *)0) || roWriter == ((void *)0) ||
                           rwWriter == ((void *)0) || groupCursor == ((void *)0) || worker == ((void *)0),
                       return 0);
  // An existing group is handed out unchanged. Going further would take a second request buffer
  // and overwrite the repair state the group has gathered.
  if (REDACursor_gotoKeyEqual(groupCursor, nullptr, key)) {
    if (alreadyExisted != nullptr) *alreadyExisted = 1;
    if (!REDACursor_getWeakReference(groupCursor, nullptr, groupWR)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &LOG_CREATE_WR_s, COMMEND_SRW_GROUP_TABLE_NAME);
      return 0;
    }
    return 1;
  }
  COMMENDSrWriterGroupRW area{};
  const REDASequenceNumber base = {0, 0};
  // A new group starts with no requests: the bitmap is reset to base 0 at its full size, and the
  // repair reader is marked invalid.
  MIGRtpsBitmap_reset(&area.requestedBitmap, &base, MIG_RTPS_BITMAP_SIZE_MAX);
  REDAWeakReference_setInvalid(&area.repairReaderWR);
  // Has to agree with the test in createWriter that makes the pool. Below 3 the pointer stays
  // null; from 3 on, a missing pool or an exhausted one makes the call fail.
  if (rwWriter->_multicastResendThreshold >= 3) {
    area.requestReaders =
        roWriter->_requestReadersPool != nullptr
            ? static_cast<REDAWeakReference *>(REDAFastBufferPool_getBuffer(roWriter->_requestReadersPool))
            : nullptr;
    if (area.requestReaders == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_GET_FAILURE_s, "request readers buffer");
      return 0;
    }
  }
  int existed = 0;
  // The null stands for the read-only area, as a group has read-write data only. After a success
  // the record holds the request buffer; after a failure it goes straight back to the pool so that
  // it is not lost.
  if (!REDACursor_assertAndReplaceRecord(groupCursor, nullptr, &existed, groupWR, key, nullptr, &area,
                                         roWriter->_ea)) {
    if (area.requestReaders != nullptr)
      REDAFastBufferPool_returnBuffer(roWriter->_requestReadersPool, area.requestReaders);
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ASSERT_FAILURE_s, COMMEND_SRW_GROUP_TABLE_NAME);
    return 0;
  }
  if (alreadyExisted != nullptr) *alreadyExisted = existed;
  return 1;
}

// Takes the reader on which remoteReaderCursor stands out of the reader array of one locator and
// lowers the locator's counters. The locator cursor is moved to that locator. A reader that is not
// in the array changes nothing and still counts as success.
int COMMENDSrWriterService_freeFilterIndex(const COMMENDSrWriterLocatorKey *locatorKey,
                                           const COMMENDSrWriterRemoteReaderRO *roRemoteReader,
                                           const COMMENDSrWriterRemoteReaderRW *rwRemoteReader,
                                           REDACursor *remoteReaderCursor, REDACursor *locatorCursor,
                                           REDAWorker *worker) {
  const char *method = "COMMENDSrWriterService_freeFilterIndex";
  COMMEND_precondition(SUB, method,
                       locatorKey == ((void *)0) || roRemoteReader == ((void *)0) || rwRemoteReader == ((void *)0) ||
                           remoteReaderCursor == ((void *)0) || locatorCursor == ((void *)0) || worker == ((void *)0),
                       return 0);
  if (!REDACursor_gotoKeyEqual(locatorCursor, nullptr, locatorKey)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_GOTO_KEY_FAILURE_s, COMMEND_SRW_WRITER_LOCATOR_TABLE_NAME);
    return 0;
  }
  auto *l = static_cast<COMMENDSrWriterLocatorRW *>(REDACursor_modifyReadWriteArea(locatorCursor, nullptr));
  if (l == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, COMMEND_SRW_WRITER_LOCATOR_TABLE_NAME);
    return 0;
  }
  // The array holds weak references, so the reader's own reference is needed for the comparison.
  // The locator's area is already open here and must be closed if the reference cannot be had.
  REDAWeakReference reader{};
  if (!REDACursor_getWeakReference(remoteReaderCursor, nullptr, &reader)) {
    REDACursor_finishReadWriteArea(locatorCursor);
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_GOTO_WR_FAILURE_s, COMMEND_SRW_WRITER_LOCATOR_TABLE_NAME);
    return 0;
  }
  int32_t used = l->remoteReaderCount;
  // Keeps the search inside the array even if the count is larger than it.
  if (used > COMMEND_SRW_LOCATOR_READER_MAX) used = COMMEND_SRW_LOCATOR_READER_MAX;
  int32_t i = 0;
  while (i < used && REDAWeakReference_compare(&l->remoteReaderWR[i], &reader) != 0) ++i;
  if (i < used) {
    // Fills the gap with the last live entry instead of shifting the rest. Removing B from [A, B,
    // C, D] moves D into its place and then clears D's old slot, giving [A, D, C] and a count of
    // 3. If D were invalid, C would move instead. The order of the readers is not kept.
    for (int32_t j = used - 1; j > i; --j) {
      const REDAWeakReference &w = l->remoteReaderWR[j];
      if (w._manager != nullptr && w._referentIndex != REDA_WEAK_REFERENCE_INDEX_INVALID) {
        l->remoteReaderWR[i] = w;
        i = j;
        break;
      }
    }
    // Here i is the slot the moved entry came from, or the reader's own slot if no live entry
    // followed it.
    REDAWeakReference_setInvalid(&l->remoteReaderWR[i]);
    --l->remoteReaderCount;
    // The two partial counts follow the reader's present state, so the caller must pass the areas
    // of the same reader that the cursor stands on, with the filter index not yet reset.
    if (roRemoteReader->preferred) --l->frontReaderCount;
    if (rwRemoteReader->filterIndex != COMMEND_SRW_FILTER_INDEX_NONE) --l->filteredReaderCount;
  }
  REDACursor_finishReadWriteArea(locatorCursor);
  return 1;
}
