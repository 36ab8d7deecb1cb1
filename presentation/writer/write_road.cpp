// The write road of a writer that does not batch.
#include "presentation/writer/write_road.h"

#include <cstring>
#include <new>
#include <vector>

#include "cdr/stream.h"
#include "containers/buffer_pool.h"
#include "containers/cursor.h"
#include "containers/inline_list.h"
#include "containers/worker.h"
#include "history/writer_history.h"
#include "netio/locator.h"
#include "platform/clock.h"
#include "platform/heap.h"
#include "platform/log.h"
#include "presentation/driver/remote_reader_filter.h"
#include "presentation/driver/writer_history_driver.h"
#include "presentation/participant/participant_liveliness.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/events/service_event_time.h"
#include "presentation/service/records/record_copy.h"
#include "presentation/values/worker_stat.h"
#include "presentation/writer/writer_ack_callbacks.h"
#include "presentation/writer/writer_blocking.h"
#include "presentation/writer/writer_callback_scope.h"
#include "presentation/writer/writer_loaned_sample.h"
#include "presentation/writer/writer_queue_status.h"
#include "presentation/writer/writer_record.h"
#include "presentation/writer/writer_resend_events.h"
#include "protocol/anon_writer_service.h"
#include "protocol/be_writer_service.h"
#include "protocol/writer_service.h"
#include "rtps/filter_status.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr uint32_t ANONYMOUS_WRITER_KIND = 0x2;  // PRES_PS_SERVICE_WRITER_PROPERTY_ANON
// Compared with the record's _groupAccessScope in groupRecordOf; a writer with another scope takes
// no number from its group.
constexpr int32_t GROUP_ACCESS_SCOPE = 2;
// Index into tables.filteredWriterRemoteReaderCursor for the cursor that a write uses while it
// filters.
constexpr int FILTERED_CURSOR_WRITE = 0;

const QEXLogMessage SPIN_INCREASED_d = {QEXLog_makeId(QEXLog_MODULE_PRES, 4, 0x0B1), "increased spin time to %d\n"};
const QEXLogMessage SPIN_DECREASED_d = {QEXLog_makeId(QEXLog_MODULE_PRES, 4, 0x0B2), "decreased spin time to %d\n"};

// Every bit set. In an identity without a GUID it means that the caller gave no number, so the
// group's own next number is used.
constexpr REDASequenceNumber UNKNOWN_SN = {-1, 0xFFFFFFFFu};

}  // namespace

// What is left of a blocking allowance that began at originalSendTime. With 5 s allowed and a
// start at 100 s, a call at 102 s gets 3 s and a call at 106 s gets zero. An infinite allowance
// comes back unchanged, and an infinite start counts as no time spent, so the whole allowance
// remains.
QEXNtpTime PRESPsWriter_remainingBlockTime(const QEXNtpTime &maxBlockingTime, const QEXNtpTime &originalSendTime,
                                           const QEXNtpTime &now) {
  if (QEXNtpTime_isInfinite(&maxBlockingTime)) return maxBlockingTime;
  const QEXNtpTime elapsed =
      QEXNtpTime_isInfinite(&originalSendTime) ? QEXNtpTime{0, 0} : QEXNtpTime_subtract(now, originalSendTime);
  // Compared before the subtraction so that an overdue write yields zero and not a negative time.
  if (QEXNtpTime_compare(elapsed, maxBlockingTime) >= 0) return QEXNtpTime{0, 0};
  return QEXNtpTime_subtract(maxBlockingTime, elapsed);
}

// Reads the key hash as GUID octets and converts them to the protocol's form. It checks nothing
// itself, so the handle must first pass PRESPsWriter_isValidDirectedHandle; the write entry points
// test that in their preconditions.
MIGRtpsGuid PRESPsWriter_directedReaderGuid(const PRESInstanceHandle &handle) {
  PRESOctetGuid octets{};
  std::memcpy(octets.value, handle.keyHash, sizeof octets.value);
  MIGRtpsGuid guid{};
  PRESOctetGuid_toRtpsGuid(&octets, &guid);
  return guid;
}

// Dereferences the handle, so callers test for null first; to them a null handle means a write
// that is not directed to one reader. The length must be 16 because the key hash is then read as a
// whole GUID.
bool PRESPsWriter_isValidDirectedHandle(const PRESInstanceHandle *handle) {
  return handle->isValid != 0 && handle->length == 16;
}

namespace {

// The per-channel sequence numbers of the record: first, last, first virtual (by result index or
// session id as the caller uses them).
REDASequenceNumber *firstSnAt(PRESPsServiceWriterRW *rw, int32_t i) {
  // Without an allocated array the number lives inline in the record and i is ignored. Index 0
  // also yields the array's base, which is how the history calls receive the whole array, while
  // writeCommend asks for the entry of one result.
  return rw->_rtpsWriters.firstSn != nullptr ? &rw->_rtpsWriters.firstSn[i] : &rw->_rtpsWriters.inlineSn[0];
}
REDASequenceNumber *firstVirtualSnAt(PRESPsServiceWriterRW *rw, int32_t i) {
  return rw->_rtpsWriters.firstVirtualSn != nullptr ? &rw->_rtpsWriters.firstVirtualSn[i]
                                                    : &rw->_rtpsWriters.inlineSn[2];
}

// The cursors one write starts, finished last first whatever the outcome: three table cursors
// and two filter cursors.
struct WriteCursors {
  // start() appends without testing the capacity. The writer's cursor takes one table slot, and
  // obtainSemaphore is given this array and its count to add to. The filter slots are filled once
  // per write, by startFilterCursors.
  REDACursor *table[3] = {};
  int32_t tableCount = 0;
  REDACursor *filter[2] = {};
  int32_t filterCount = 0;
  REDAWorker *worker;
  const char *method;

  WriteCursors(REDAWorker *w, const char *m) : worker(w), method(m) {}
  WriteCursors(const WriteCursors &) = delete;
  WriteCursors &operator=(const WriteCursors &) = delete;
  // Finishing counts down to zero, so a road that has already finished its cursors by hand leaves
  // nothing to do here. On an early return this is what ends them, filters before tables.
  ~WriteCursors() {
    finishFilters();
    finishTables();
  }
  // Takes the worker's own cursor object for the table, creating it if needed, and starts it. It
  // is recorded only once started, so a failed start leaves nothing to finish. Returns null after
  // logging.
  REDACursor *start(REDACursorPerWorker *perWorker, const char *tableName, bool filterStack) {
    auto *c = perWorker != nullptr ? static_cast<REDACursor *>(REDAWorker_assertObject(worker, perWorker->_objectPerWorker))
                                   : nullptr;
    if (c == nullptr || !REDACursor_start(c, nullptr)) {
      PRES_logError(SUB, method, &PRESLog_START_CURSOR_FAILURE_s, tableName);
      return nullptr;
    }
    if (filterStack) {
      filter[filterCount++] = c;
    } else {
      table[tableCount++] = c;
    }
    return c;
  }
  void finishFilters() {
    while (filterCount > 0) REDACursor_finish(filter[--filterCount]);
  }
  void finishTables() {
    while (tableCount > 0) REDACursor_finish(table[--tableCount]);
  }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// The writer's result arrays
// ---------------------------------------------------------------------------------------------
int PRESPsWriter_assertResultArrays(PRESPsServiceWriterRW *rwWriter) {
  PRESPsWriterWriteState &state = rwWriter->endpoint.writeState;
  // Both arrays are set together or not at all, so later calls of a write cost only this test.
  if (state.historySamples != nullptr && state.historySessionIds != nullptr) return 1;
  // The arrays keep the size of the first call, while loops elsewhere run up to
  // PRESPsWriter_sessionCount. That count must therefore not grow while the arrays exist; finalize
  // them first.
  const size_t count = static_cast<size_t>(PRESPsWriter_sessionCount(rwWriter));
  // The trailing parentheses zero the slots. A null slot means "no loan here" to the finishing
  // loops, so uninitialized slots would be handed back as samples.
  auto *samples = new (std::nothrow) ZOVA_WriterHistory_Sample *[count]();
  auto *ids = new (std::nothrow) int32_t[count]();
  // If one allocation fails the other is freed (deleting null is harmless) and the state stays
  // untouched, so a later write tries again.
  if (samples == nullptr || ids == nullptr) {
    delete[] samples;
    delete[] ids;
    PRES_logError(SUB, "PRESPsWriter_assertResultArrays", &QEX_LOG_CREATION_FAILURE_s, "write result arrays");
    return 0;
  }
  state.historySamples = samples;
  state.historySessionIds = ids;
  return 1;
}

// Frees the arrays but not the samples in them; loans must already have gone back to the history.
// The pointers are cleared, so a second call does nothing and a later assert allocates anew.
void PRESPsWriter_finalizeResultArrays(PRESPsServiceWriterRW *rwWriter) {
  PRESPsWriterWriteState &state = rwWriter->endpoint.writeState;
  delete[] state.historySamples;
  delete[] state.historySessionIds;
  state.historySamples = nullptr;
  state.historySessionIds = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Hand-over to the protocol writers
// ---------------------------------------------------------------------------------------------
namespace {
// The reliable writer shapes the lent inline QoS in place while it filters for its readers: the
// filter information goes where the sentinel was, and one signature stays there for its repairs.
// The block and its length are the history's, and a stored sample is lent again (a repair, a
// resend) with the history's length and no filter slot: the block ends with its sentinel at that
// length again.
// A sample lent without inline QoS gets a block of its pool from the reliable writer for the filter
// information; the lent view ends with the hand-over, so the block goes back to the pool here.
void restoreInlineQos(MIGGeneratorSample *sample, const REDABuffer &inlineQos, uint8_t flags) {
  // The pointer comparison tells whether the sample still holds the history's own block. The
  // sentinel is the last four octets: with a length of 36 it is written at offset 32. A shorter
  // block has no room for one and is left alone. Bit 0 of the flags selects the byte order of the
  // sentinel.
  if (inlineQos.pointer != nullptr && sample->inlineQos.pointer == inlineQos.pointer && inlineQos.length >= 4) {
    COMMENDSrWriterService_putSentinel(inlineQos.pointer + inlineQos.length - 4, (flags & 0x01) != 0);
  } else if (inlineQos.pointer == nullptr && sample->inlineQos.pointer != nullptr && sample->inlineQosPool != nullptr) {
    REDAFastBufferPool_returnBuffer(sample->inlineQosPool, sample->inlineQos.pointer);
  }
  // Done in every case, also after a block went back to the pool, so that the view no longer
  // points at it. An offset of -1 means that no filter slot is reserved.
  sample->inlineQos = inlineQos;
  sample->flags = flags;
  sample->filterInfoOffset = -1;
}
}  // namespace

// Sends one lent sample through the protocol services. An anonymous writer goes through its single
// service and returns; any other writer goes through the best-effort service first and then, if it
// is reliable, through the reliable one. A best-effort failure ends the hand-over before the
// reliable write. removeSnOut is filled by the best-effort write and firstUnackedSnOut by the
// reliable one, so the caller sets both to zero beforehand and reads zero as "nothing reported".
int PRESPsWriter_handOverSample(PRESPsService *service, REDASequenceNumber *firstUnackedSnOut,
                                PRESPsServiceWriterRW *rwWriter, MIGGeneratorSample *sample, int32_t sessionId,
                                const REDASequenceNumber *firstSn, const REDASequenceNumber *firstVirtualSn,
                                const QEXNtpTime *now, const QEXNtpTime *blockTime, COMMENDFilterStatusEx *filterStatus,
                                REDASequenceNumber *removeSnOut, const char *method, REDAWorker *worker) {
  if ((rwWriter->_writerKindMask & ANONYMOUS_WRITER_KIND) != 0) {
    // An anonymous writer has one protocol writer and no channels, so session 0 is the one it can
    // use.
    if (sessionId != 0) {
      PRES_logError(SUB, method, &QEX_LOG_PRECONDITION_s, "sessionId != 0");
      return 0;
    }
    COMMENDWriterService *anonw = PRESPsService_getWriterServiceOperations(service->_anonWriterService);
    if (anonw == nullptr || anonw->write == nullptr ||
        !anonw->write(anonw, nullptr, &rwWriter->_anonRtpsWriterWR, firstSn, firstVirtualSn, sample, now, blockTime,
                      nullptr, worker)) {
      PRES_logError(SUB, method, &PRESLog_ANY_FAILURE_s, "anonw->write");
      return 0;
    }
    return 1;
  }
  const PRESPsServiceWriterInfo &session = PRESPsServiceWriterRW_getChannel(rwWriter, sessionId);
  // Remembered before the best-effort write, which may change the length in the shared view.
  const int32_t inlineQosLength = sample->inlineQos.length;
  COMMENDWriterService *bew = PRESPsService_getWriterServiceOperations(service->_beWriterService);
  if (bew == nullptr || bew->write == nullptr ||
      !bew->write(bew, removeSnOut, &session.bestEffortWriterWR, firstSn, firstVirtualSn, sample, now, blockTime,
                  filterStatus, worker)) {
    PRES_logError(SUB, method, &PRESLog_ANY_FAILURE_s, "bew->write");
    return 0;
  }
  if (!rwWriter->_isReliable) return 1;
  // The reliable writer is given the inline QoS the best-effort writer was given.
  if (inlineQosLength != 0) sample->inlineQos.length = inlineQosLength;
  // Taken after the length was put back and before the reliable write reshapes the block;
  // restoreInlineQos needs exactly this state.
  const REDABuffer inlineQos = sample->inlineQos;
  const uint8_t flags = sample->flags;
  COMMENDWriterService *srw = PRESPsService_getWriterServiceOperations(service->_srWriterService);
  // The outcome is kept in a variable so that the inline QoS is restored on failure as well: the
  // block belongs to the history and outlives this call.
  const bool written = srw != nullptr && srw->write != nullptr &&
                       srw->write(srw, firstUnackedSnOut, &session.reliableWriterWR, firstSn, firstVirtualSn, sample,
                                  now, blockTime, filterStatus, worker);
  restoreInlineQos(sample, inlineQos, flags);
  if (!written) {
    PRES_logError(SUB, method, &PRESLog_ANY_FAILURE_s, "srw->write");
    return 0;
  }
  return 1;
}

// Sends the sample in result slot index. The add filled historySamples and historySessionIds in
// parallel, and the first sequence numbers are read with the same index, so the slot must still
// hold its loan. The loan is not given back here; the caller finishes it after success and failure
// alike. firstUnackedSnOut must start at zero.
int PRESPsWriter_writeCommend(PRESPsService *service, REDASequenceNumber *firstUnackedSnOut,
                              PRESPsServiceWriterRW *rwWriter, int32_t index, int passFilterStatus,
                              const QEXNtpTime *blockTime, const QEXNtpTime *now, REDAWorker *worker) {
  const char *const METHOD = "PRESPsWriter_writeCommend";
  PRES_precondition(SUB, METHOD,
                    service == nullptr || rwWriter == nullptr || now == nullptr || blockTime == nullptr ||
                        rwWriter->endpoint.writeState.historySamples == nullptr || index < 0 ||
                        index >= PRESPsWriter_sessionCount(rwWriter),
                    "service == ((void *)0) || rwWriter == ((void *)0) || index out of range", return 0);
  PRESPsWriterWriteState &state = rwWriter->endpoint.writeState;
  ZOVA_WriterHistory_Sample *sample = state.historySamples[index];
  const int32_t sessionId = state.historySessionIds[index];
  PRES_precondition(SUB, METHOD, sample == nullptr, "sample == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, sessionId < 0 || sessionId >= PRESPsWriter_sessionCount(rwWriter),
                    "sessionId >= rwWriter->_sessionCount", return 0);
  // Points at the writer's own buffer without copying it; null stands for an empty block.
  sample->writerInlineQos =
      rwWriter->immutableInlineQos._length >= 1 ? reinterpret_cast<const char *>(rwWriter->immutableInlineQos._buffer)
                                                : nullptr;
  // The protocol writers are done with the view when their write returns (the resends and the
  // protocol's own requests are lent views of the pool): it is held here, without a pool round
  // trip and its lock per sample.
  PRESPsServiceLoanedSample held;
  PRESPsServiceLoanedSample *view = &held;
  // Nothing has been handed over yet when the fill fails, so a plain return is enough.
  if (!PRESPsServiceLoanedSample_fillHeld(view, rwWriter, sample, METHOD)) return 0;
  REDASequenceNumber removeSn{0, 0};
  // Without passFilterStatus the protocol writers get a null filter status, so filter results of
  // another sample are not applied to this one.
  int ok = PRESPsWriter_handOverSample(service, firstUnackedSnOut, rwWriter, &view->generator, sessionId,
                                       firstSnAt(rwWriter, index), firstVirtualSnAt(rwWriter, index), now, blockTime,
                                       passFilterStatus ? rwWriter->_filterStatus : nullptr, &removeSn, METHOD, worker);
  // A non-zero removeSn comes from the best-effort write. With asynchronous publishing the sample
  // is then reported as completed for this session; if that report fails the whole hand-over
  // counts as failed, although the sample was written.
  if (ok && (rwWriter->_writerKindMask & ANONYMOUS_WRITER_KIND) == 0 && (removeSn.high != 0 || removeSn.low != 0) &&
      state.asynchronousPublishing &&
      !PRESPsService_beAsynchPubCompletedBySample(service, rwWriter, sample, sessionId, worker)) {
    PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "bew remove no reader sn");
    ok = 0;
  }
  return ok;
}

// ---------------------------------------------------------------------------------------------
// Auto-throttle
// ---------------------------------------------------------------------------------------------
namespace {
// A sink the spin loop writes, so that the loop is not removed.
std::atomic<uint64_t> spinSink{0};

// The fraction of a second in microseconds, as f x 1000000 / 2^32 without a wide product.
uint32_t microsecondsOfFraction(uint32_t f) {
  // The shifts add up to the exact factor 1000000 / 2^20 = 0.95367431640625, and the final shift
  // by 12 supplies the rest of the 2^32. Adding 2048 first rounds to the nearest microsecond. For
  // f = 0x80000000, half a second, the sum is 2048000000 and the result 500000. A fraction close
  // to one rounds up to 1000000, which the caller must carry into the seconds.
  return (f - f / 32 - f / 128 - f / 256 - f / 512 - f / 1024 - f / 4096 - f / 8192 - f / 16384 + 2048) >> 12;
}
}  // namespace

// Delays a reliable writer by a busy loop that grows while many samples are unacknowledged and
// shrinks while few are. A call first decides from the time since the previous write whether to
// spin, then, once per update interval, adjusts the spin time, and last runs the loop.
// unackedCount is compared with state.reliableQueueSize, and spinPerMicrosecond turns microseconds
// into loop turns.
void PRESPsWriter_spin(PRESPsServiceWriterRW *rwWriter, int32_t unackedCount, int64_t spinPerMicrosecond,
                       const QEXNtpTime *now) {
  const char *const METHOD = "PRESPsWriter_spin";
  PRES_precondition(SUB, METHOD, rwWriter == nullptr || now == nullptr,
                    "rwWriter == ((void *)0) || now == ((void *)0)", return);
  PRESPsWriterWriteState &state = rwWriter->endpoint.writeState;
  // An interval of zero or less becomes 1, so the modulo below never divides by zero and the spin
  // time is then reconsidered on every call.
  const int32_t interval = rwWriter->_autoThrottleSpinUpdateSampleCount > 0 ? rwWriter->_autoThrottleSpinUpdateSampleCount : 1;
  // Computed unsigned so that a counter that wrapped to negative still gives a phase from 0 to
  // interval - 1.
  const int32_t phase = static_cast<int32_t>(static_cast<uint32_t>(state.autoThrottleSampleCounter) %
                                             static_cast<uint32_t>(interval));
  // The unsigned addition makes the wrap after 2147483647 well defined; a signed one would
  // overflow.
  state.autoThrottleSampleCounter = static_cast<int32_t>(static_cast<uint32_t>(state.autoThrottleSampleCounter) + 1u);
  bool spinNow = true;
  int64_t elapsed = 0;
  if (rwWriter->_autoThrottleSlowThroughputDetection) {
    // An infinite last write time means there is no earlier write to measure from; elapsed then
    // stays 0 and the first write is not taken for a slow one.
    if (!QEXNtpTime_isInfinite(&state.autoThrottleLastWriteTime)) {
      const QEXNtpTime d = QEXNtpTime_subtract(*now, state.autoThrottleLastWriteTime);
      int64_t sec = d.sec;
      int64_t micro = microsecondsOfFraction(d.frac);
      // microsecondsOfFraction can round up to a full second, which is carried here.
      if (micro >= 1000000) {
        micro -= 1000000;
        sec += 1;
      }
      elapsed = sec * 1000000 + micro;
    }
    // Spinning is skipped when the gap since the last write exceeds the current spin time, the gap
    // recorded at the last spin and a tolerance together. With 10, 50 and 20 microseconds, a gap
    // of 80 still spins and one of 81 does not: the application is slow enough by itself.
    spinNow = elapsed <= state.autoThrottleCurrentSpinTime + state.autoThrottleLastElapsed +
                             rwWriter->_autoThrottleSlowThroughputDelta;
    // Updated whether or not this call spins, so the next gap is measured between neighbouring
    // writes.
    state.autoThrottleLastWriteTime = *now;
  }
  const int64_t queueSize = state.reliableQueueSize;
  if (phase == 0 && queueSize > 0) {
    // The thresholds are percentages of the queue size. With a queue of 100 and a high threshold
    // of 80, 81 unacknowledged samples lengthen the spin and exactly 80 do not. Between the low
    // and the high threshold the spin time stays as it is.
    if (queueSize * rwWriter->_autoThrottleHighSpinThreshold / 100 < unackedCount) {
      int64_t t = state.autoThrottleCurrentSpinTime + rwWriter->_autoThrottleSpinIncrement;
      if (t > rwWriter->_autoThrottleMaxSpinTime) t = rwWriter->_autoThrottleMaxSpinTime;
      state.autoThrottleCurrentSpinTime = t;
      QEXLog_emit(PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL, METHOD, &SPIN_INCREASED_d, static_cast<int>(t));
      // Pressure on the queue overrides the slow-throughput decision above, so the longer spin
      // takes effect in this very call.
      spinNow = true;
    } else if (unackedCount < queueSize * rwWriter->_autoThrottleLowSpinThreshold / 100) {
      int64_t t = state.autoThrottleCurrentSpinTime;
      // A factor of 100 or more would not shrink the time, so it selects a fixed step down, held
      // at zero. Below 100 it is the percentage kept: a spin time of 200 with a factor of 75
      // becomes 150. The integer division rounds down, so small values can reach zero.
      if (rwWriter->_autoThrottleSpinFactorDecrement >= 100) {
        t -= rwWriter->_autoThrottleSpinDecrement;
        if (t < 0) t = 0;
      } else {
        t = t * rwWriter->_autoThrottleSpinFactorDecrement / 100;
      }
      state.autoThrottleCurrentSpinTime = t;
      QEXLog_emit(PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL, METHOD, &SPIN_DECREASED_d, static_cast<int>(t));
    }
  }
  if (spinNow) {
    // Stored only when this call spins. A skipped spin keeps the older gap, so one long pause does
    // not raise the limit for the following writes.
    state.autoThrottleLastElapsed = elapsed;
    // A spin time of 10 microseconds at 300 turns per microsecond gives 3000 turns. The loop reads
    // no clock, so its real length depends on how well spinPerMicrosecond fits the machine.
    const uint64_t loops =
        static_cast<uint64_t>(state.autoThrottleCurrentSpinTime) * static_cast<uint64_t>(spinPerMicrosecond);
    uint64_t x = 1;
    // Each turn depends on the one before, and the result is stored in spinSink afterwards, so the
    // work cannot be dropped.
    for (uint64_t i = 0; i < loops; ++i) x = (x + i) / 3 + 7;
    spinSink.store(x, std::memory_order_relaxed);
  }
}

// ---------------------------------------------------------------------------------------------
// Writing one sample
// ---------------------------------------------------------------------------------------------
namespace {

// One write's state: what the steps share from the cursors' start to the exit.
struct WriteRoad {
  PRESPsService *service;
  PRESPsWriter *writer;
  int32_t *failReason;
  REDAWorker *worker;
  const char *method;
  // Owns the cursors started through it and finishes them when the road goes out of scope, so the
  // steps below can simply return after a failure. It cannot be copied, and so neither can the
  // road, whose passingReaders may be pointed at from the writer's filter status.
  WriteCursors cursors;
  REDACursor *writerCursor = nullptr;
  REDACursor *remoteReaderCursor = nullptr;
  REDACursor *filteredCursor = nullptr;
  // Null until open() succeeds. The methods that wait, set filter lists or finish samples
  // dereference it without a test, so they may run only after that.
  PRESPsServiceWriterRW *rw = nullptr;
  // Refreshed before each attempt, because waiting for room can take long; timestamp() hands out a
  // pointer to it.
  QEXNtpTime now{0, 0};
  // Set once at the start of the write, so that repeated waits and the final hand-over draw on one
  // blocking allowance and not on a fresh one each time.
  QEXNtpTime originalSendTime{0, 0};
  // Blocking: the worker's semaphore, obtained once per write.
  QEXOsapiSemaphore *semaphore = nullptr;
  REDACursor *semaphoreCursor = nullptr;
  REDAWeakReference semaphoreWR{};
  // Filtering.
  REDAInlineList passingReaders{};
  // Whether the filter status gets lists to fill; kept here because the choice must be applied
  // again after a wait.
  bool filterLists = false;
  ZOVA_WriterHistory_Sample *relent = nullptr;  // the sample lent again for serialized filtering

  WriteRoad(PRESPsService *s, PRESPsWriter *w, int32_t *fr, REDAWorker *wk, const char *m)
      : service(s), writer(w), failReason(fr), worker(wk), method(m), cursors(wk, m) {
    REDAInlineList_init(&passingReaders);
  }
  // failReason may be null, as everywhere in this road.
  void fail(int32_t reason) {
    if (failReason != nullptr) *failReason = reason;
  }
  // Starts the writer's cursor and opens its record; false after the logged failure.
  bool open() {
    writerCursor = cursors.start(service->tables.writerCursor[PRES_PS_SERVICE_ENDPOINT_CURSOR_MAIN],
                                 PRES_PS_WRITER_TABLE_NAME, false);
    if (writerCursor == nullptr) return false;
    if (!REDACursor_gotoWeakReference(writerCursor, nullptr, &writer->selfReference)) {
      PRES_logError(SUB, method, &PRESLog_GOTO_WR_FAILURE_s, PRES_PS_WRITER_TABLE_NAME);
      return false;
    }
    rw = static_cast<PRESPsServiceWriterRW *>(REDACursor_modifyReadWriteArea(writerCursor, nullptr));
    if (rw == nullptr) {
      PRES_logError(SUB, method, &PRESLog_MODIFY_FAILURE_s, PRES_PS_WRITER_TABLE_NAME);
      return false;
    }
    // A record can still be found while its writer is being disabled or after its history driver
    // is gone. It is treated as destroyed, and rw is cleared so that the road does not look open.
    if (!PRESPsServiceWriterRW_isEnabled(rw) || rw->_whDriver == nullptr) {
      PRES_logError(SUB, method, &QEX_LOG_ALREADY_DESTROYED_s, PRES_PS_WRITER_TABLE_NAME);
      rw = nullptr;
      return false;
    }
    return true;
  }
  // Starts the cursors of writer-side filtering, only for a write that filters (starting a cursor
  // holds no area, so it may come after the writer's record is open); false after the logged
  // failure.
  bool startFilterCursors() {
    // If the second cursor fails to start, the first is already recorded in cursors and is
    // finished from there.
    remoteReaderCursor = cursors.start(service->tables.remoteReaderCursor[PRES_PS_SERVICE_REMOTE_READER_CURSOR_WRITE],
                                       PRES_PS_REMOTE_READER_TABLE_NAME, true);
    if (remoteReaderCursor == nullptr) return false;
    filteredCursor = cursors.start(service->tables.filteredWriterRemoteReaderCursor[FILTERED_CURSOR_WRITE],
                                   PRES_PS_FILTERED_WRITER_REMOTE_READER_TABLE_NAME, true);
    return filteredCursor != nullptr;
  }
  // Points the writer's filter status at the lists a filter optimization fills.
  void setFilterLists() {
    COMMENDFilterStatusEx *status = rw->_filterStatus;
    if (status == nullptr) return;
    // Cleared first, because the status outlives the write and could still name the passingReaders
    // list of an earlier road, which is gone.
    status->filteredReaders = nullptr;
    status->notFilteredReaders = nullptr;
    if (filterLists) {
      // The readers that pass go into a list of this write, the others into the list kept in the
      // writer's record.
      status->filteredReaders = &passingReaders;
      status->notFilteredReaders = &rw->_unfilteredReaderList;
    }
  }
  // Waits for history room once; true when the caller should try again.
  bool block() {
    // A writer with no blocking time does not wait at all: the attempt ends with a timeout reason
    // and the semaphore is never obtained.
    if (PRESPsWriter_isZeroTime(rw->_maxBlockingTime)) {
      PRES_logWarning(SUB, method, &PRESLog_TEXT_s, "max blocking time expired");
      fail(PRES_RETCODE_TIMEOUT);
      // The gate is tested first so that the trailing reader is looked up only when the message
      // would be logged.
      if (QEXLog_gate(&PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_REMOTE)) {
        PRESPsReaderWriter_logTrailingReader(service, rw, worker);
      }
      return false;
    }
    // Later waits of the same write reuse the semaphore. The cursor that obtainSemaphore starts
    // joins the table cursors, so it is finished with them.
    if (semaphore == nullptr) {
      semaphore = PRESPsReaderWriter_obtainSemaphore(service, &semaphoreCursor, &semaphoreWR, cursors.table,
                                                     &cursors.tableCount, worker);
      if (semaphore == nullptr) {
        PRES_logError(SUB, method, &PRESLog_GET_FAILURE_s, "semaphore");
        return false;
      }
    }
    // After false the writer's record may be gone, so callers leave through abandon() and not
    // through finishSamples().
    if (!PRESPsReaderWriter_blockWriter(service, failReason, writerCursor, rw, semaphore, &semaphoreWR,
                                        &originalSendTime, &now, worker)) {
      return false;
    }
    // The record was open to other workers during the wait, and another write may have set the
    // shared filter status up for itself.
    setFilterLists();
    return true;
  }
  // The time stamp of the sample: the application's, else now.
  const QEXNtpTime *timestamp(const PRESPsWriterWriteParams *params) const {
    return params->timestamp != nullptr ? params->timestamp : &now;
  }
  // Finishes every produced sample and clears its slot.
  void finishSamples(int32_t count) {
    PRESPsWriterWriteState &state = rw->_endpoint->writeState;
    // The second loan of the stored sample goes back before the first, and is cleared so that it
    // is not finished twice.
    if (relent != nullptr) {
      PRESWriterHistoryDriver_finish(rw->_whDriver, relent, &now, worker);
      relent = nullptr;
    }
    // Clearing a slot right after finishing it makes a repeated call harmless and keeps the next
    // write from seeing an old loan.
    for (int32_t i = 0; i < count; ++i) {
      if (state.historySamples[i] == nullptr) continue;
      PRESWriterHistoryDriver_finish(rw->_whDriver, state.historySamples[i], &now, worker);
      state.historySamples[i] = nullptr;
    }
    // A refused add may leave what it undid in the slots past its count: never a loan.
    for (int32_t i = count; i < PRESPsWriter_sessionCount(rw); ++i) state.historySamples[i] = nullptr;
  }
  // Gives up after a wait that failed: the add that asked for it left no loan, and a writer
  // deleted meanwhile must not be touched again; only the semaphore record goes.
  int abandon() {
    releaseSemaphore();
    return 0;
  }
  // Releases the semaphore record; false after "return semaphore".
  bool releaseSemaphore() {
    // Nothing to release counts as success, so a write that never waited can call this freely. The
    // pointer is cleared even when the release fails, so no exit releases it a second time.
    if (semaphore == nullptr) return true;
    const int ok = PRESPsReaderWriter_releaseSemaphore(service, semaphore, semaphoreCursor, worker);
    semaphore = nullptr;
    if (!ok) PRES_logError(SUB, method, &PRESLog_ANY_FAILURE_s, "return semaphore");
    return ok != 0;
  }
};

// Writer-side filtering of the sample just added (one produced sample only).
bool filterNewSample(WriteRoad &road, const PRESPsServiceEndpointKey *writerKey, bool serializedFiltering,
                     const void *instanceData, const PRESFilterSampleInfo *metaData,
                     ZOVA_WriterHistory_Instance *instance, int32_t sampleCount) {
  // Evaluates the remote readers' filters for the sample in slot 0, on the application's data or,
  // for serialized filtering, on the stored sample that the history lends again. The outcome is
  // then saved with the sample. False leaves the sample in the history; the caller returns the
  // loans, including road.relent.
  PRESPsServiceWriterRW *rw = road.rw;
  PRESWriterHistoryDriver *driver = rw->_whDriver;
  // The filter status describes one sample, so an add that produced several cannot be filtered
  // here.
  if (sampleCount > 1) {
    PRES_logError(SUB, road.method, &QEX_LOG_PRECONDITION_s, "sampleCount_out > 1");
    return false;
  }
  ZOVA_WriterHistory_Sample *sample = rw->_endpoint->writeState.historySamples[0];
  // The add succeeded without lending a sample, so there is nothing to filter and the write goes
  // on.
  if (sample == nullptr) return true;
  if (!road.startFilterCursors()) return false;
  if (!serializedFiltering) {
    if (!PRESPsService_filterRemoteReaders(road.service, writerKey, road.remoteReaderCursor, road.filteredCursor, 0,
                                           instanceData, nullptr, metaData, rw, instance, road.worker)) {
      PRES_logError(SUB, road.method, &PRESLog_ANY_FAILURE_s, "filter remote readers (unkeyed)");
      return false;
    }
  } else {
    ZOVA_WriterHistory_Sample *stored = nullptr;
    int dataValid = 0;
    REDASequenceNumber firstRelevant{}, nextRelevant{}, firstRelevantVirtual{}, nextRelevantVirtual{};
    if (!PRESWriterHistoryDriver_requestData(driver, &stored, &dataValid, &firstRelevant, &nextRelevant,
                                             &firstRelevantVirtual, &nextRelevantVirtual, &sample->sn, nullptr,
                                             PRES_WRITER_HISTORY_DRIVER_NO_FILTER_INDEX, nullptr, nullptr,
                                             rw->_endpoint->writeState.historySessionIds[0], &road.now, road.worker)) {
      return false;
    }
    // Recorded before its contents are checked, so that finishSamples returns this loan on each of
    // the failing paths below.
    road.relent = stored;
    if (!dataValid || stored == nullptr || stored->serializedData == nullptr) return false;
    const int32_t index = rw->_plainCdrIndex;
    const REDABuffer &buffer = stored->serializedData[index].buffer;
    QEXCdrStream serialized;
    QEXCdrStream_init(&serialized);
    // The stream lies directly over the stored buffer, without a copy, so the loan must last until
    // filtering is done. Its byte order comes from bit 0 of the stored flags, not from the
    // machine.
    QEXCdrStream_set(&serialized, buffer.pointer, buffer.length);
    QEXCdrStream_setEndian(&serialized, (stored->flags & 0x1) != 0 ? QEX_CDR_LITTLE_ENDIAN : QEX_CDR_BIG_ENDIAN);
    QEXCdrStream tmp;
    QEXCdrStream_init(&tmp);
    QEXCdrStream *plain = nullptr;
    if (!PRESWriterHistoryDriver_assertDecodedStream(driver, &plain, &tmp, &serialized) || plain == nullptr) {
      PRES_logError(SUB, road.method, &PRESLog_ANY_FAILURE_s, "decode");
      return false;
    }
    // The start value makes a stream shorter than the four-octet header fail the range test below,
    // just as an identifier above 3 does.
    uint16_t identifier = 0xFFFF;
    uint16_t options = 0;
    if (QEXCdrStream_checkSize(plain, 4)) {
      QEXCdrStream_deserialize2ByteFast(plain, &identifier);
      QEXCdrStream_deserialize2ByteFast(plain, &options);
    }
    if (identifier > 3) {
      PRES_logError(SUB, road.method, &PRESLog_ANY_FAILURE_s, "deserialize");
      // From a successful decode on, every exit must release the decode buffer, since the plain
      // stream may lie in it.
      PRESWriterHistoryDriver_releaseDecodeBuffer(driver);
      road.cursors.finishFilters();
      return false;
    }
    // Among the encapsulation identifiers 0 to 3, the odd ones mark little-endian data. The
    // header's own octets were read before this, so the order set here applies to the sample's
    // body.
    QEXCdrStream_setEndian(plain, identifier == 1 || identifier == 3 ? QEX_CDR_LITTLE_ENDIAN : QEX_CDR_BIG_ENDIAN);
    // The reader now stands behind the four header octets. Unless the driver is set to the other
    // alignment rule, alignment is counted from this point; a wrong origin would misplace members
    // that need more than four-octet alignment.
    if (!PRESWriterHistoryDriver_getUse42eAlignment(driver)) QEXCdrStream_resetAlignment(plain);
    if (!PRESPsService_filterRemoteReaders(road.service, writerKey, road.remoteReaderCursor, road.filteredCursor, 1,
                                           instanceData, plain, metaData, rw, instance, road.worker)) {
      PRES_logError(SUB, road.method, &PRESLog_ANY_FAILURE_s, "filter remote readers (unkeyed)");
      PRESWriterHistoryDriver_releaseDecodeBuffer(driver);
      road.cursors.finishFilters();
      return false;
    }
    PRESWriterHistoryDriver_releaseDecodeBuffer(driver);
  }
  road.cursors.finishFilters();
  // Saved with the stored sample, so that the result is kept beyond this write's shared filter
  // status.
  if (rw->_filterStatus != nullptr) PRESWriterHistoryDriver_saveSampleFilterStatus(driver, sample, rw->_filterStatus);
  return true;
}

}  // namespace

// Covers the exits that do not settle the claim themselves: a number that was not kept goes back
// when the claim leaves scope.
PRESPsWriterGroupClaim::~PRESPsWriterGroupClaim() { PRESPsWriterGroupClaim_giveBack(this); }

void PRESPsWriterGroupClaim_giveBack(PRESPsWriterGroupClaim *claim) {
  if (claim->kept || claim->group == nullptr) return;
  // The counter is set back only while it still shows the number this claim took. With before 7
  // and taken 8, a group now at 9 stays at 9, because going back would hand out 8 or 9 twice.
  if (REDASequenceNumber_compare(claim->group->sn, claim->taken) == 0) claim->group->sn = claim->before;
  // Makes the claim inert, so the destructor after an explicit give-back changes nothing.
  claim->group = nullptr;
}

namespace {
// The gate of group numbering: null for another access scope or for an exempted writer, and
// otherwise the group's shared counter and GUID as the history driver holds them. A null result
// switches all group handling off for the write.
ZOVA_WriterHistory_OriginalWriterInfo *groupRecordOf(const PRESPsServiceWriterRW *rw) {
  if (rw->_groupAccessScope != GROUP_ACCESS_SCOPE || rw->endpoint.writeState.groupNumberingExemption == 1) {
    return nullptr;
  }
  return PRESWriterHistoryDriver_getGroupInfo(rw->_whDriver);
}
}  // namespace

bool PRESPsWriter_numbersInGroup(const PRESPsServiceWriterRW *rw) { return groupRecordOf(rw) != nullptr; }

// Chooses the identity that an attempt gives the history and advances the group counter. With the
// counter at 7, no identity yields the group's GUID with 8; a number of 20 without a GUID moves
// the counter to 20; an identity with a GUID is returned as it is, though the counter still goes
// to 8. The result may point to groupIdentity, which must therefore outlive the add.
const PRESOriginalWriterInfo *PRESPsWriter_settleGroupIdentity(PRESPsServiceWriterRW *rw,
                                                               const PRESOriginalWriterInfo *identity,
                                                               PRESOriginalWriterInfo *groupIdentity,
                                                               PRESPsWriterGroupClaim *claim) {
  // A writer outside group numbering keeps the caller's identity, possibly null, and the claim
  // stays empty.
  ZOVA_WriterHistory_OriginalWriterInfo *group = groupRecordOf(rw);
  if (group == nullptr) return identity;
  const REDASequenceNumber before = group->sn;
  REDASequenceNumber_plusplus(&group->sn);
  const PRESOriginalWriterInfo *settled = groupIdentity;
  if (identity != nullptr && !PRESPsServiceRecord_isZeroGuid(identity->writerGuid)) {
    settled = identity;
  } else {
    // An explicit number replaces the increment, so the following writes of the group continue
    // from it.
    if (identity != nullptr && REDASequenceNumber_compare(identity->sn, UNKNOWN_SN) != 0) group->sn = identity->sn;
    groupIdentity->writerGuid = group->writerGuid;
    groupIdentity->sn = group->sn;
  }
  if (claim != nullptr) {
    // Filled in last, because taken must be the final value of the counter; a give-back compares
    // against it.
    claim->group = group;
    claim->before = before;
    claim->taken = group->sn;
    claim->kept = false;
  }
  return settled;
}

// Runs one write from start to end: check the arguments, open the writer's record, refuse
// oversized samples, prepare filtering, add to the history with waits for room, hand each produced
// sample to the protocol, and return the loans. The road carries the cursors, clock and semaphore
// between these steps. Once road.block() fails the record must not be used again, hence abandon();
// other failures after the setup leave through giveUp().
int PRESPsWriter_writeInternal(PRESPsWriter *writer, int32_t *failReason, int32_t endianness,
                               const PRESInstanceHandle *directedReaderHandle, const PRESOriginalWriterInfo *identity,
                               const void *instanceData, PRESPsWriterWriteParams *writeParams, REDAWorker *worker) {
  const char *const METHOD = "PRESPsWriter_writeInternal";
  // Set first, so that a path that names no particular reason still reports a general error.
  if (failReason != nullptr) *failReason = PRES_RETCODE_ERROR;
  PRES_precondition(SUB, METHOD,
                    writer == nullptr || instanceData == nullptr || worker == nullptr || writeParams == nullptr ||
                        writeParams->handle == nullptr ||
                        (directedReaderHandle != nullptr && !PRESPsWriter_isValidDirectedHandle(directedReaderHandle)),
                    "writer == ((void *)0) || instanceData == ((void *)0) || worker == ((void *)0) || "
                    "writeParams == ((void *)0) || writeParams->handle == ((void *)0) || "
                    "(directedReaderHandle != ((void *)0) && !directedReaderHandle->isValid)",
                    return 0);
  PRESPsService *service = PRESPsService_fromService(writer->_parent.service);
  PRES_precondition(SUB, METHOD, service == nullptr, "service == ((void *)0)", return 0);
  // A view of the caller's buffer, not a copy; writeParams must stay unchanged until the write
  // returns.
  REDABuffer cookie{0, nullptr};
  if (writeParams->cookie != nullptr) {
    cookie.length = static_cast<int32_t>(writeParams->cookie->_length);
    cookie.pointer = reinterpret_cast<char *>(writeParams->cookie->_buffer);
  }
  MIGRtpsGuid readerGuid{};
  if (directedReaderHandle != nullptr) readerGuid = PRESPsWriter_directedReaderGuid(*directedReaderHandle);

  WriteRoad road(service, writer, failReason, worker, METHOD);
  road.now = PRESPsWriter_readServiceClock(service);
  road.originalSendTime = road.now;
  PRESWorkerStat *stat = nullptr;
  if (!PRESWorkerStat_assertForWorker(worker, &stat, METHOD)) return 0;
  if (stat != nullptr) stat->writeRequested = road.now;
  if (!road.open()) return 0;
  PRESPsServiceWriterRW *rw = road.rw;
  PRESPsWriterWriteState &state = writer->writeState;
  PRESWriterHistoryDriver *driver = rw->_whDriver;
  if (!PRESPsWriter_assertResultArrays(rw)) return 0;

  // A synchronous reliable writer can neither send nor later repair a sample larger than one
  // message. It is refused here, before the history numbers it or registers its instance, so that
  // nothing of it is announced, counted as acknowledged or disposed later.
  if (rw->_synchronousSampleSizeMax >= 0 && driver != nullptr) {
    int32_t size = 0;
    PRESWriterHistoryDriver_getSampleSerializedSize(&driver->_historyListener, &size, instanceData);
    // A size equal to the limit is accepted. A negative limit switches the check off.
    if (size > rw->_synchronousSampleSizeMax) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "write. Reliable large data requires asynchronous writer.");
      return 0;
    }
  }

  // Whether the sample's instance is registered before this write: a write that fails without
  // adding its sample takes back the registration its attempt made, so that no later dispose or
  // unregistration announces an instance that no reader ever received.
  bool instanceNewToHistory = false;
  // A handle given by the caller names an instance it registered earlier, and an unkeyed type has
  // none; in both cases there is nothing to take back.
  if (driver != nullptr && driver->_pluginKeyKind != PRES_TYPEPLUGIN_NO_KEY &&
      PRESTypePluginInstanceHandle_isNil(writeParams->handle)) {
    ZOVA_WriterHistory_Instance *before = nullptr;
    instanceNewToHistory = !PRESWriterHistoryDriver_getInstance(driver, instanceData, writeParams->handle, &before, 1);
  }
  bool blocked = false;  // the area was left while waiting: another write may have registered it
  auto forgetNewInstance = [&]() {
    ZOVA_WriterHistory_Instance *after = nullptr;
    // The registration is undone only if the instance was absent before, is present now and this
    // write never left the area for the add's waits. Otherwise it could belong to another write
    // that still needs it.
    if (!instanceNewToHistory || blocked ||
        !PRESWriterHistoryDriver_getInstance(driver, instanceData, writeParams->handle, &after, 1)) {
      return;
    }
    int32_t ignored = 0;
    // A failure is merely logged: the write is already failing for its own reason, which must stay
    // the one reported.
    if (!PRESWriterHistoryDriver_freeInstance(driver, &ignored, instanceData, writeParams->handle, worker)) {
      PRES_logWarning(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "forget the failed write's instance");
    }
  };

  // Filtering setup.
  const auto *writerKey = static_cast<const PRESPsServiceEndpointKey *>(REDACursor_getKey(road.writerCursor));
  const bool serializedFiltering = PRESWriterHistoryDriver_isFilterOnSerializedData(driver) != 0;
  // Types outside the DDS type system can be filtered only when they support CDR encapsulation;
  // for the others the write goes on unfiltered.
  const bool canFilter = !(rw->_typePlugin != nullptr && rw->_typePlugin->languageKind == PRES_TYPEPLUGIN_NON_DDS_TYPE &&
                           rw->_supportsCdrEncapsulation == 0);
  const bool filtering = state.hasFilteredReaders != 0 && canFilter;
  // The lists are needed only by the optimized filters; plain filtering works without them.
  road.filterLists = (rw->_keyOnlyFilterOptimization || rw->_filterOptimization) && filtering;
  road.setFilterLists();

  const PRESTypePluginInstanceHandle *handle = writeParams->handle;
  ZOVA_WriterHistory_Instance *instance = nullptr;
  int32_t sampleCount = 0;
  int result = 0;
  // Every way out after the cursors started returns the add's loans and the semaphore record.
  auto giveUp = [&]() {
    road.finishSamples(sampleCount);
    road.releaseSemaphore();
    return 0;
  };

  // The instance first, for the per-instance reader cache of the key-only filters.
  if (rw->_keyOnlyFilterOptimization && filtering) {
    REDACursor_unfreezeReadWriteArea(road.writerCursor);
    // An unknown handle is an error unless the writer registers instances by itself. Nothing is
    // lent and no semaphore is held yet, so a plain return suffices. A nil handle skips the lookup
    // and goes to the registration below.
    if (!PRESTypePluginInstanceHandle_isNil(handle) &&
        !PRESWriterHistoryDriver_getInstance(driver, instanceData, handle, &instance, 1) && !state.autoRegister) {
      PRES_logWarning(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "collator write no instance");
      road.fail(PRES_WRITE_RETCODE_NO_INSTANCE);
      return 0;
    }
    road.now = PRESPsWriter_readServiceClock(service);
    // Skipped when the lookup found the instance. Otherwise it registers until that succeeds, and
    // goes round again only after a successful wait for history room.
    while (instance == nullptr) {
      road.now = PRESPsWriter_readServiceClock(service);
      int32_t fr = 0;
      PRESTypePluginInstanceHandle newHandle{};
      if (!PRESWriterHistoryDriver_registerInstance(driver, &fr, &newHandle, instanceData, handle,
                                                    road.timestamp(writeParams), &road.now, worker)) {
        // The reason tells whether the rejected time came from the application or from the clock.
        if (fr == PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_TIMESTAMP_ORDER) {
          road.fail(writeParams->timestamp != nullptr ? PRES_WRITE_RETCODE_GIVEN_ORDER
                                                      : PRES_WRITE_RETCODE_CLOCK_TIME_ORDER);
          PRES_logWarning(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "timestamp order");
          return giveUp();
        }
        if (fr == PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_OUT_OF_RESOURCES) {
          PRES_logWarning(SUB, METHOD, &PRESLog_TEXT_s, "collator out of resources");
          road.fail(PRES_RETCODE_OUT_OF_RESOURCES);
          return giveUp();
        }
        if (fr == PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_HISTORY_FULL) {
          if (!road.block()) return road.abandon();
          continue;
        }
        PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "collator addWrite");
        return giveUp();
      }
      // The handle returned by the registration is used, since the caller's may be nil.
      if (!PRESWriterHistoryDriver_getInstance(driver, instanceData, &newHandle, &instance, 1)) {
        PRES_logWarning(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "collator write no instance");
        road.fail(PRES_WRITE_RETCODE_NO_INSTANCE);
        return giveUp();
      }
    }
  }

  PRESFilterSampleInfo metaData{};
  if (filtering) {
    MIGRtpsGuid relatedSource{}, relatedReader{};
    PRESOctetGuid_toRtpsGuid(&writeParams->relatedSourceGuid, &relatedSource);
    PRESOctetGuid_toRtpsGuid(&writeParams->relatedReaderGuid, &relatedReader);
    PRESFilterSampleInfo_initialize(&metaData, &writeParams->relatedIdentity.writerGuid,
                                    &writeParams->relatedIdentity.sn, &relatedSource, &relatedReader,
                                    writeParams->priority);
  }
  // A zero GUID means that the sample is related to no other, which the history is told by a null
  // pointer.
  const PRESOriginalWriterInfo *relatedIdentity =
      PRESPsServiceRecord_isZeroGuid(writeParams->relatedIdentity.writerGuid) ? nullptr : &writeParams->relatedIdentity;
  REDACursor_unfreezeReadWriteArea(road.writerCursor);
  // A writer that may not wait and does not enforce its send window adds its sample even when the
  // window is full, instead of failing with a timeout at once.
  int skipWindowCheck = state.sendWindowEnforcement == 0 && PRESPsWriter_isZeroTime(rw->_maxBlockingTime) ? 1 : 0;

  // The add, retried after each wait for room.
  bool spun = false;
  bool added = false;
  while (!added) {
    road.now = PRESPsWriter_readServiceClock(service);
    int32_t oldCounts[2] = {0, 0};
    // The counts are taken before the add and compared after it in checkHistoryAttempt. spun lives
    // outside the loop, so a write that has to retry is throttled once.
    PRESPsWriter_prepareHistoryAttempt(service, rw, oldCounts, &spun, &road.now);
    int32_t fr = 0;
    sampleCount = 0;
    if (stat != nullptr) stat->sampleAddStarted = road.now;
    // Group sequence numbering: the number is taken for this attempt and goes back unless the
    // sample is added, before any wait for room.
    PRESOriginalWriterInfo groupIdentity{};
    PRESPsWriterGroupClaim groupClaim;
    const PRESOriginalWriterInfo *attemptIdentity =
        PRESPsWriter_settleGroupIdentity(rw, identity, &groupIdentity, &groupClaim);
    // Fills the result slots, their session ids and sampleCount, from which all later steps and
    // the cleanup work. The history receives the filter status by pointer.
    const int ok = PRESWriterHistoryDriver_addWrite(
        driver, &fr, &writeParams->identity, firstSnAt(rw, 0), firstVirtualSnAt(rw, 0), state.historySamples,
        &sampleCount, state.historySessionIds, endianness, directedReaderHandle != nullptr ? &readerGuid : nullptr,
        attemptIdentity, relatedIdentity, instanceData, handle, road.timestamp(writeParams), &road.now,
        rw->_filterStatus, &cookie, skipWindowCheck, writeParams->priority, writeParams->flags, writeParams, worker);
    // Done here and not left to the destructor, because the claim is still in scope while the
    // switch below waits, and other writers may number samples in that time.
    if (!ok) PRESPsWriterGroupClaim_giveBack(&groupClaim);
    bool filterFailed = false;
    if (ok && filtering) {
      // The failure is only noted at first: the sample is already in the history, so the queue
      // counts must be checked and its group number kept before the write gives up.
      filterFailed = !filterNewSample(road, writerKey, serializedFiltering, instanceData, &metaData, instance, sampleCount);
    }
    PRESPsWriter_checkHistoryAttempt(service, rw, oldCounts, worker);
    if (ok) {
      PRESPsWriterGroupClaim_keep(&groupClaim);
      if (filterFailed) return giveUp();
      added = true;
      break;
    }
    // An expired sample counts as accepted, so the instance it registered stays.
    if (fr != PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_LIFESPAN_EXPIRED) forgetNewInstance();
    switch (fr) {
      case PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_SEQUENCE_NUMBER_ORDER:
        // A rejected number is blamed on the given identity whenever one went to the history,
        // including one that the group numbering supplied.
        road.fail(attemptIdentity != nullptr ? PRES_WRITE_RETCODE_GIVEN_ORDER : PRES_WRITE_RETCODE_SN_ORDER_NO_IDENTITY);
        PRES_logWarning(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "sequence number order");
        return giveUp();
      case PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_TIMESTAMP_ORDER:
        road.fail(writeParams->timestamp != nullptr ? PRES_WRITE_RETCODE_GIVEN_ORDER
                                                    : PRES_WRITE_RETCODE_CLOCK_TIME_ORDER);
        PRES_logWarning(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "timestamp order");
        return giveUp();
      case PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_LIFESPAN_EXPIRED:
        // Accepted, and sent to nobody.
        road.finishSamples(sampleCount);
        return road.releaseSemaphore() ? 1 : 0;
      case PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_OUT_OF_RESOURCES:
        PRES_logWarning(SUB, METHOD, &PRESLog_TEXT_s, "collator out of resources");
        road.fail(PRES_RETCODE_OUT_OF_RESOURCES);
        return giveUp();
      case PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_INSTANCE_NOT_FOUND:
        PRES_logWarning(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "collator write no instance");
        road.fail(PRES_WRITE_RETCODE_NO_INSTANCE);
        return giveUp();
      case PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_KEY_HASH:
        // The sample's key cannot be read (a missing key member): the application's argument.
        road.fail(PRES_RETCODE_BAD_PARAMETER);
        return giveUp();
      case PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_RESOURCE_CONTENTION:
        PRES_logWarning(SUB, METHOD, &PRESLog_TEXT_s, "unexpected outstanding loans");
        [[fallthrough]];
      case PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_HISTORY_FULL:
      case PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_INSTANCE_HISTORY_FULL:
      case PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_SEND_WINDOW_FULL:
        // From here on forgetNewInstance does nothing for the rest of this write.
        blocked = true;
        if (!road.block()) return road.abandon();
        // After a wait for the send window a writer that does not enforce it goes ahead even if
        // the window is still full. After a wait for history room the check is on again.
        skipWindowCheck =
            state.sendWindowEnforcement == 0 && fr == PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_SEND_WINDOW_FULL ? 1 : 0;
        break;
      default:
        PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "collator addWrite");
        return giveUp();
    }
  }

  // Hand-over to the protocol.
  result = 1;
  rw->_lastWriteTime = road.now;
  const uint32_t objectId = writer->_parent.parent.guid.objectId;
  // Writes of the built-in writers do not count as a sign of life of the participant.
  if (!PRESEntity_isBuiltinKind(objectId) && service->_participant != nullptr) {
    PRESParticipant_updateLiveliness(service->_participant, &road.now, worker);
  }
  // Time spent waiting for room has already used up part of the allowance, so the protocol gets
  // the remainder.
  const QEXNtpTime blockTime = PRESPsWriter_remainingBlockTime(rw->_maxBlockingTime, road.originalSendTime, road.now);
  const bool anonymous = (rw->_writerKindMask & ANONYMOUS_WRITER_KIND) != 0;
  if (anonymous && sampleCount > 1) {
    PRES_logError(SUB, METHOD, &QEX_LOG_PRECONDITION_s,
                  "(rwWriter->_writerKindMask & PRES_PS_SERVICE_WRITER_PROPERTY_ANON) && sampleCount_out > 1");
    result = 0;
  }
  // A contiguous copy of the caller's list, which the samples point into during their hand-over.
  // It must not grow once the loop below has started.
  std::vector<QEXNetioLocator> locators;
  if (result && writeParams->locatorList != nullptr) {
    for (REDAInlineListNode *n = REDAInlineList_getFirst(writeParams->locatorList); n != nullptr; n = n->next) {
      // The cast relies on the list node being at the start of the locator entry.
      locators.push_back(reinterpret_cast<QEXNetioLocatorInlineList *>(n)->locator);
    }
  }
  // Stops at the first failure. Samples already sent stay sent, and the loans of all of them go
  // back in finishSamples after the loop.
  for (int32_t i = 0; result && i < sampleCount; ++i) {
    ZOVA_WriterHistory_Sample *sample = state.historySamples[i];
    if (sample == nullptr) continue;
    const int32_t s = state.historySessionIds[i];
    if (state.asynchronousPublishing) {
      sample->receptionTime = PRESPsServiceTime_add(road.now, state.asynchronousSampleDuration);
    }
    if (stat != nullptr) stat->sampleAdded = PRESPsWriter_readServiceClock(service);
    if (writeParams->locatorList != nullptr) {
      sample->destinationLocators = locators.data();
      sample->destinationLocatorCount = static_cast<int32_t>(locators.size());
    }
    // With a historical session, the sessions above the base one are sent without the filter
    // status of this write.
    const int passFilterStatus = state.historicalSession && s > state.baseSessionId ? 0 : 1;
    REDASequenceNumber firstUnackedSn{0, 0};
    const int sent = PRESPsWriter_writeCommend(service, &firstUnackedSn, rw, i, passFilterStatus, &blockTime,
                                               &road.now, worker);
    // Cleared before the outcome is looked at, since the history keeps the sample after the vector
    // is gone.
    if (writeParams->locatorList != nullptr) {
      sample->destinationLocators = nullptr;
      sample->destinationLocatorCount = 0;
    }
    if (!sent) {
      PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "failed to write sample in Commend");
      result = 0;
      break;
    }
    // Zero means that the reliable writer reported no first unacknowledged number, so the
    // acknowledgement state has nothing to update.
    if (!anonymous && rw->_isReliable && (firstUnackedSn.high != 0 || firstUnackedSn.low != 0) &&
        !PRESPsService_firstUnackedSnChanged(service, nullptr, rw, &firstUnackedSn, s, nullptr, 0, worker)) {
      PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "srw update first unacked sn");
      result = 0;
      break;
    }
    if (s >= 0 && s < PRESPsWriter_sessionCount(rw)) PRESPsServiceWriterRW_raiseLastSn(rw, s, sample->sn);
    // Only ever raised, as an identity given by the application can carry a lower virtual number
    // than one written before.
    if (REDASequenceNumber_compare(rw->_highestVirtualSn, sample->virtualSn) < 0) rw->_highestVirtualSn = sample->virtualSn;
  }

  // Exit.
  road.finishSamples(sampleCount);
  if (result && PRESPsWriter_positiveAckSpinDue(rw)) {
    // The record's area is left before the busy wait, so other workers are not held up for its
    // duration.
    REDACursor_finishReadWriteArea(road.writerCursor);
    PRESPsWriter_spinPerSample(service->_clock, rw);
  }
  road.cursors.finishFilters();
  // Must precede finishTables, because the semaphore's cursor is among the table cursors. A failed
  // release turns the result into 0 even when the samples were sent.
  if (!road.releaseSemaphore()) result = 0;
  road.cursors.finishTables();
  if (result && stat != nullptr) stat->readerNotified = PRESPsWriter_readServiceClock(service);
  return result;
}

// ---------------------------------------------------------------------------------------------
// A topic-query reply sample
// ---------------------------------------------------------------------------------------------
int PRESPsWriter_writeHistoricalWithCursor(PRESPsWriter *writer, int32_t *failReason, PRESPsServiceWriterRW *rwWriter,
                                           REDACursor *writerCursor, int32_t endianness,
                                           const PRESOctetGuid *topicQueryGuid,
                                           const PRESInstanceHandle *directedReaderHandle, int isLastSample,
                                           ZOVA_WriterHistory_Sample *existingSample, REDAWorker *worker) {
  // Sends an existing sample again for a topic query, on a writer record that the caller has
  // opened. The caller's cursor is neither started nor finished here, the add is tried once, and
  // no group number is taken.
  const char *const METHOD = "PRESPsWriter_writeHistoricalWithCursor";
  if (failReason != nullptr) *failReason = PRES_RETCODE_ERROR;
  PRES_precondition(SUB, METHOD,
                    writer == nullptr || existingSample == nullptr || worker == nullptr || rwWriter == nullptr ||
                        writerCursor == nullptr ||
                        (directedReaderHandle != nullptr && !PRESPsWriter_isValidDirectedHandle(directedReaderHandle)),
                    "writer == ((void *)0) || existingSample == ((void *)0) || worker == ((void *)0) || "
                    "(directedReaderHandle != ((void *)0) && !directedReaderHandle->isValid)",
                    return 0);
  PRESPsService *service = PRESPsService_fromService(writer->_parent.service);
  PRES_precondition(SUB, METHOD, service == nullptr, "service == ((void *)0)", return 0);
  MIGRtpsGuid readerGuid{};
  if (directedReaderHandle != nullptr) readerGuid = PRESPsWriter_directedReaderGuid(*directedReaderHandle);
  QEXNtpTime now = PRESPsWriter_readServiceClock(service);
  if (!PRESPsServiceWriterRW_isEnabled(rwWriter) || rwWriter->_whDriver == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ALREADY_DESTROYED_s, PRES_PS_WRITER_TABLE_NAME);
    return 0;
  }
  PRESPsServiceWriterRW *rw = rwWriter;
  PRESPsWriterWriteState &state = writer->writeState;
  PRESWriterHistoryDriver *driver = rw->_whDriver;
  if (!PRESPsWriter_assertResultArrays(rw)) return 0;
  REDACursor_unfreezeReadWriteArea(writerCursor);
  // Same rule as for a normal write: without blocking time and without enforcement, a full send
  // window does not stop the sample.
  const int skipWindowCheck = state.sendWindowEnforcement == 0 && PRESPsWriter_isZeroTime(rw->_maxBlockingTime) ? 1 : 0;
  now = PRESPsWriter_readServiceClock(service);
  const QEXNtpTime originalSendTime = now;
  int32_t oldCounts[2] = {0, 0};
  int32_t newCounts[2] = {0, 0};
  int32_t countIds[2] = {-1, -2};
  if (rw->_isReliable) {
    // Read before the spin, so that the comparison after the add covers the whole attempt. The
    // second count is the unacknowledged one that steers the spin.
    PRESWriterHistoryDriver_getNonReclaimableCount(driver, oldCounts, 2, countIds);
    const uint64_t spinPerMicrosecond = service->spinPerMicrosecond.load(std::memory_order_relaxed);
    if (rw->_autoThrottleEnabled && spinPerMicrosecond != 0) {
      PRESPsWriter_spin(rw, oldCounts[1], static_cast<int64_t>(spinPerMicrosecond), &now);
    }
  }
  int32_t fr = 0;
  const int added = PRESWriterHistoryDriver_addHistorical(
      driver, &fr, state.historySamples, firstSnAt(rw, 0), firstVirtualSnAt(rw, 0), state.historySessionIds,
      existingSample, &existingSample->timestamp, endianness, topicQueryGuid,
      directedReaderHandle != nullptr ? &readerGuid : nullptr, isLastSample, &now, skipWindowCheck, worker);
  // Runs before the result of the add is looked at, since a refused add may also have changed the
  // queue by making room.
  if (rw->_isReliable) {
    countIds[0] = -1;
    countIds[1] = -2;
    PRESWriterHistoryDriver_getNonReclaimableCount(driver, newCounts, 2, countIds);
    PRESPsService_checkReliableQueueStatus(service, rw, oldCounts[0], newCounts[0], oldCounts[1], newCounts[1], worker);
  }
  if (!added) {
    switch (fr) {
      case PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_SEQUENCE_NUMBER_ORDER:
        if (failReason != nullptr) *failReason = PRES_WRITE_RETCODE_SN_ORDER_NO_IDENTITY;
        PRES_logWarning(SUB, METHOD, &PRESLog_TEXT_s, "sequence number order");
        return 0;
      case PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_TIMESTAMP_ORDER:
        if (failReason != nullptr) *failReason = PRES_WRITE_RETCODE_CLOCK_TIME_ORDER;
        PRES_logWarning(SUB, METHOD, &PRESLog_TEXT_s, "timestamp order");
        return 0;
      case PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_LIFESPAN_EXPIRED:
        // An expired sample is a success with nothing sent; no loan is taken from slot 0 on this
        // path.
        return 1;
      case PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_OUT_OF_RESOURCES:
        PRES_logWarning(SUB, METHOD, &PRESLog_TEXT_s, "collator out of resources");
        if (failReason != nullptr) *failReason = PRES_RETCODE_OUT_OF_RESOURCES;
        return 0;
      case PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_INSTANCE_NOT_FOUND:
        PRES_logWarning(SUB, METHOD, &PRESLog_TEXT_s, "collator write no instance");
        if (failReason != nullptr) *failReason = PRES_WRITE_RETCODE_NO_INSTANCE;
        return 0;
      case PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_RESOURCE_CONTENTION:
        PRES_logWarning(SUB, METHOD, &PRESLog_TEXT_s, "unexpected outstanding loans");
        [[fallthrough]];
      case PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_HISTORY_FULL:
      case PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_INSTANCE_HISTORY_FULL:
      case PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_SEND_WINDOW_FULL:
        // A historical write never blocks.
        PRES_logWarning(SUB, METHOD, &PRESLog_TEXT_s, "max blocking time expired");
        if (failReason != nullptr) *failReason = PRES_RETCODE_TIMEOUT;
        return 0;
      default:
        PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "collator addHistorical");
        return 0;
    }
  }
  int result = 0;
  rw->_lastWriteTime = now;
  if (!PRESEntity_isBuiltinKind(writer->_parent.parent.guid.objectId) && service->_participant != nullptr) {
    PRESParticipant_updateLiveliness(service->_participant, &now, worker);
  }
  const QEXNtpTime blockTime = PRESPsWriter_remainingBlockTime(rw->_maxBlockingTime, originalSendTime, now);
  // One historical sample goes to one session, so just the first slot is used.
  ZOVA_WriterHistory_Sample *sample = state.historySamples[0];
  if (sample == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_PRECONDITION_s, "singleSample == ((void *)0)");
  } else {
    const int32_t s = state.historySessionIds[0];
    REDASequenceNumber firstUnackedSn{0, 0};
    // No filter status is passed: the one in the record belongs to normal writes.
    if (!PRESPsWriter_writeCommend(service, &firstUnackedSn, rw, 0, 0, &blockTime, &now, worker)) {
      PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "failed to write sample in Commend");
    } else if ((rw->_writerKindMask & ANONYMOUS_WRITER_KIND) == 0 && rw->_isReliable &&
               (firstUnackedSn.high != 0 || firstUnackedSn.low != 0) &&
               !PRESPsService_firstUnackedSnChanged(service, nullptr, rw, &firstUnackedSn, s, nullptr, 0, worker)) {
      PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "srw update first unacked sn");
    } else {
      if (s >= 0 && s < PRESPsWriter_sessionCount(rw)) PRESPsServiceWriterRW_raiseLastSn(rw, s, sample->sn);
      if (REDASequenceNumber_compare(rw->_highestVirtualSn, sample->virtualSn) < 0) {
        rw->_highestVirtualSn = sample->virtualSn;
      }
      result = 1;
    }
    // The loan goes back after success and after either failure above, and the slot is cleared for
    // the next write.
    PRESWriterHistoryDriver_finish(driver, sample, &now, worker);
    state.historySamples[0] = nullptr;
  }
  return result;
}

// Notes the reliable queue counts for checkHistoryAttempt and throttles the writer at most once
// per write. The caller keeps spun across its retries and sets it to false before the first. A
// writer that is not reliable gets zero counts.
void PRESPsWriter_prepareHistoryAttempt(PRESPsService *service, PRESPsServiceWriterRW *rw, int32_t oldCounts[2],
                                        bool *spun, const QEXNtpTime *now) {
  oldCounts[0] = 0;
  oldCounts[1] = 0;
  if (rw->_isReliable) PRESPsService_getWriterNonReclaimableCounts(rw, oldCounts);
  // Zero means there is no usable loop rate, and throttling is then skipped. A relaxed load is
  // enough, since no other data depends on this value.
  const uint64_t spinPerMicrosecond = service->spinPerMicrosecond.load(std::memory_order_relaxed);
  if (rw->_autoThrottleEnabled && spinPerMicrosecond != 0 && !*spun) {
    PRESPsWriter_spin(rw, oldCounts[1], static_cast<int64_t>(spinPerMicrosecond), now);
    *spun = true;
  }
}

// Second half of prepareHistoryAttempt: call it after the add, successful or not, with the same
// oldCounts and before any wait. It compares the counts around the attempt so that a crossed queue
// threshold is noticed.
void PRESPsWriter_checkHistoryAttempt(PRESPsService *service, PRESPsServiceWriterRW *rw, const int32_t oldCounts[2],
                                      REDAWorker *worker) {
  if (!rw->_isReliable) return;
  int32_t newCounts[2] = {0, 0};
  PRESPsService_getWriterNonReclaimableCounts(rw, newCounts);
  PRESPsService_checkReliableQueueStatus(service, rw, oldCounts[0], newCounts[0], oldCounts[1], newCounts[1], worker);
}

// At least 1, also for a writer without separate channels: counts of 0 and 1 both give 1, and 4
// gives 4. It sizes the result arrays and bounds every session id.
int32_t PRESPsWriter_sessionCount(const PRESPsServiceWriterRW *rw) {
  return rw->_rtpsWriterCount > 1 ? rw->_rtpsWriterCount : 1;
}

// Sends the samples of an add made elsewhere and finishes each one right after it was sent. On
// false, the failed sample and those behind it still sit in their slots, and the caller must
// return them with PRESPsWriter_finishHistorySamples. The result arrays must exist.
bool PRESPsWriter_handOverHistorySamples(PRESPsService *service, PRESPsServiceWriterRW *rw, int32_t sampleCount,
                                         const QEXNtpTime &now, const QEXNtpTime &blockTime, const char *method,
                                         REDAWorker *worker) {
  PRESPsWriterWriteState &state = rw->endpoint.writeState;
  const bool anonymous = (rw->_writerKindMask & ANONYMOUS_WRITER_KIND) != 0;
  for (int32_t i = 0; i < sampleCount; ++i) {
    ZOVA_WriterHistory_Sample *sample = state.historySamples[i];
    if (sample == nullptr) continue;
    const int32_t s = state.historySessionIds[i];
    // An anonymous writer can send one sample on session 0; anything else is refused before it
    // reaches the protocol.
    if (anonymous && (sampleCount > 1 || s != 0)) {
      PRES_logError(SUB, method, &QEX_LOG_PRECONDITION_s, "sampleCount_out > 1 || tmpSessionId != 0");
      return false;
    }
    if (state.asynchronousPublishing) {
      sample->receptionTime = PRESPsServiceTime_add(now, state.asynchronousSampleDuration);
    }
    REDASequenceNumber firstUnackedSn{0, 0};
    // Sent without a filter status, as no filter was evaluated for these samples here.
    if (!PRESPsWriter_writeCommend(service, &firstUnackedSn, rw, i, 0, &blockTime, &now, worker)) {
      PRES_logError(SUB, method, &PRESLog_ANY_FAILURE_s, "failed to write sample in Commend");
      return false;
    }
    if (!anonymous && rw->_isReliable && (firstUnackedSn.high != 0 || firstUnackedSn.low != 0) &&
        !PRESPsService_firstUnackedSnChanged(service, nullptr, rw, &firstUnackedSn, s, nullptr, 0, worker)) {
      PRES_logError(SUB, method, &PRESLog_ANY_FAILURE_s, "srw update first unacked sn");
      return false;
    }
    if (s >= 0 && s < PRESPsWriter_sessionCount(rw)) PRESPsServiceWriterRW_raiseLastSn(rw, s, sample->sn);
    if (REDASequenceNumber_compare(rw->_highestVirtualSn, sample->virtualSn) < 0) {
      rw->_highestVirtualSn = sample->virtualSn;
    }
    PRESWriterHistoryDriver_finish(rw->_whDriver, sample, &now, worker);
    state.historySamples[i] = nullptr;
  }
  return true;
}

// Walks all session slots, not just those of the last add, and skips empty ones, so it can follow
// a partly finished hand-over or run twice. Without arrays there are no loans to return.
void PRESPsWriter_finishHistorySamples(PRESPsServiceWriterRW *rw, const QEXNtpTime &now, REDAWorker *worker) {
  PRESPsWriterWriteState &state = rw->endpoint.writeState;
  if (state.historySamples == nullptr) return;
  for (int32_t i = 0; i < PRESPsWriter_sessionCount(rw); ++i) {
    if (state.historySamples[i] == nullptr) continue;
    PRESWriterHistoryDriver_finish(rw->_whDriver, state.historySamples[i], &now, worker);
    state.historySamples[i] = nullptr;
  }
}

namespace {

// A missing clock gives time zero instead of a failure.
QEXNtpTime readClock(QEXClock *clock) {
  QEXNtpTime now{0, 0};
  if (clock != nullptr) clock->getTime(clock, &now);
  return now;
}

}  // namespace

QEXNtpTime PRESPsWriter_readServiceClock(const PRESPsService *service) { return readClock(service->_clock); }

// Falls back to the service clock, so times read through it stay comparable with that clock when
// no separate one is set.
QEXClock *PRESPsWriter_receptionClock(const PRESPsService *service) {
  return service->_receptionClock != nullptr ? service->_receptionClock : service->_clock;
}

QEXNtpTime PRESPsWriter_readReceptionClock(const PRESPsService *service) {
  return readClock(PRESPsWriter_receptionClock(service));
}

// True when positive acknowledgements are disabled, the spin is enabled and the unacknowledged
// samples have reached the threshold; a threshold of -1 turns it off. With a threshold of 10, the
// tenth unacknowledged sample already makes it due.
bool PRESPsWriter_positiveAckSpinDue(const PRESPsServiceWriterRW *rw) {
  const PRESPsWriterWriteState &state = rw->endpoint.writeState;
  return rw->_disablePositiveAcks && state.positiveAckSpinWaitEnabled && state.positiveAckSpinThreshold != -1 &&
         rw->_unacknowledgedSampleCount >= state.positiveAckSpinThreshold;
}

// Busy-waits by reading the clock until the configured time has passed, unlike PRESPsWriter_spin,
// which counts loop turns. The calling thread stays occupied throughout.
void PRESPsWriter_spinPerSample(QEXClock *clock, const PRESPsServiceWriterRW *rw) {
  const QEXNtpTime start = readClock(clock);
  const QEXNtpTime until = PRESPsServiceTime_add(start, rw->endpoint.writeState.positiveAckPerSampleSpinTime);
  // Both cases would loop forever: a missing clock stays at zero, and an infinite end is never
  // reached.
  if (clock == nullptr || PRESPsServiceTime_isInfinite(until)) return;
  for (QEXNtpTime t = start; QEXNtpTime_compare(t, until) < 0;) t = readClock(clock);
}
