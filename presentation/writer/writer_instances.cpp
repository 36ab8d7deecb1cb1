// The instance operations of a writer. Each opens the writer's record in "pres psWriter" through
// the worker's cursor, keeps it open for modification for the whole operation, and hands the
// instance work to the writer-history driver.
#include "presentation/writer/writer_instances.h"

#include <cstring>

#include "cdr/type_plugin.h"
#include "containers/cursor.h"
#include "presentation/driver/writer_history_driver.h"
#include "presentation/participant/participant_liveliness.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/records/record_copy.h"
#include "presentation/service/status/listener_dispatch.h"
#include "presentation/writer/write_road.h"
#include "presentation/writer/writer_ack_callbacks.h"
#include "presentation/writer/writer_blocking.h"
#include "presentation/writer/writer_callback_scope.h"
#include "presentation/writer/writer_queue_status.h"
#include "presentation/writer/writer_record.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;

// Result codes for failReason. A timestamp out of order gives kGivenOrder when the caller passed
// the timestamp and kClockTimeOrder when a clock supplied it. A dispose whose sequence number is
// out of order gives kGivenOrder when an identity or group numbering settled the number, else
// kSnOrderWithoutIdentity.
constexpr int32_t kNoSuchInstance = PRES_WRITE_RETCODE_NO_INSTANCE;
constexpr int32_t kClockTimeOrder = PRES_WRITE_RETCODE_CLOCK_TIME_ORDER;
constexpr int32_t kGivenOrder = PRES_WRITE_RETCODE_GIVEN_ORDER;
constexpr int32_t kSnOrderWithoutIdentity = PRES_WRITE_RETCODE_SN_ORDER_NO_IDENTITY;

// What a writer's samples are, from the entity kind of its object id: keyed (0x02, 0x07, 0x3D),
// unkeyed (0x03, 0x04, 0x3C) or neither.
enum class WriterSampleType { Unknown, Keyed, Unkeyed };

// Goes by the low six bits of the object id, so the two bits above them play no part: 0x3C2 & 0x3F
// is 0x02, keyed, and 0x103 & 0x3F is 0x03, unkeyed. Callers treat Unknown separately from
// Unkeyed, so a test for one does not cover the other.
WriterSampleType sampleTypeOf(const PRESPsWriter *writer) {
  switch (writer->_parent.parent.guid.objectId & 0x3Fu) {
    case 0x02:
    case 0x07:
    case 0x3D:
      return WriterSampleType::Keyed;
    case 0x03:
    case 0x04:
    case 0x3C:
      return WriterSampleType::Unkeyed;
    default:
      return WriterSampleType::Unknown;
  }
}

PRESPsService *serviceOf(const PRESPsWriter *writer) {
  return reinterpret_cast<PRESPsService *>(writer->_parent.service);
}

// The writer's record, reached by its weak reference through the worker's cursor and open for
// modification while the scope lasts; rw() is null after a logged failure. With requireEnabled
// the writer must be enabled.
class WriterRecordScope {
 public:
  // Starts the cursor, moves it to the writer's own record and opens the read-write area, in that
  // order. Each failure is logged and leaves rw_ null, so callers need just the one null test on
  // rw() and log nothing themselves.
  WriterRecordScope(PRESPsWriter *writer, bool requireEnabled, const char *method, REDAWorker *worker)
      : cursors_(worker, method), method_(method) {
    const char *table = PRES_PS_WRITER_TABLE_NAME;
    cursor_ = cursors_.start(
        PRESPsService_getEndpointCursor(serviceOf(writer), MIG_RTPS_RW_TYPE_WRITER, PRES_PS_SERVICE_ENDPOINT_CURSOR_MAIN),
        table, false);
    if (cursor_ == nullptr) return;
    if (!REDACursor_gotoWeakReference(cursor_, nullptr, &writer->selfReference)) {
      PRES_logError(SUB, method, &PRESLog_GOTO_WR_FAILURE_s, table);
      return;
    }
    auto *rw = static_cast<PRESPsServiceWriterRW *>(REDACursor_modifyReadWriteArea(cursor_, nullptr));
    if (rw == nullptr) {
      PRES_logError(SUB, method, &PRESLog_MODIFY_FAILURE_s, table);
      return;
    }
    // Set before the enabled test: a writer that fails the test has its area open already, and the
    // destructor must still finish it although rw() stays null.
    open_ = true;
    if (requireEnabled && !PRESPsServiceWriterRW_isEnabled(rw)) {
      PRES_logError(SUB, method, &QEX_LOG_ALREADY_DESTROYED_s, table);
      return;
    }
    rw_ = rw;
  }
  // A copy would finish the same read-write area a second time.
  WriterRecordScope(const WriterRecordScope &) = delete;
  WriterRecordScope &operator=(const WriterRecordScope &) = delete;
  // The body runs before the members are destroyed, so the area is finished while cursors_, which
  // started the cursor, still exists.
  ~WriterRecordScope() { close(); }

  PRESPsServiceWriterRW *rw() const { return rw_; }
  REDACursor *cursor() const { return cursor_; }
  // Lets other cursors of this thread open the record while the area stays held.
  bool unfreeze() {
    // Needs a scope whose rw() is not null, since cursor_ may be null otherwise. The area remains
    // open afterwards and close() is still due.
    if (REDACursor_unfreezeReadWriteArea(cursor_)) return true;
    PRES_logError(SUB, method_, &PRESLog_UNFREEZE_FAILURE_s, PRES_PS_WRITER_TABLE_NAME);
    return false;
  }
  void close() {
    // The flag makes a repeated close harmless, which lets an operation close early and leave the
    // destructor to run as usual.
    if (open_) REDACursor_finishReadWriteArea(cursor_);
    open_ = false;
  }

 private:
  PRESPsServiceCursors cursors_;
  const char *method_;
  REDACursor *cursor_ = nullptr;
  PRESPsServiceWriterRW *rw_ = nullptr;
  bool open_ = false;
};

// The source timestamp of an operation: the given one; else now when the service stamps samples
// with its reception clock, else a reading of its timestamp clock.
QEXNtpTime settleTimestamp(PRESPsService *service, const QEXNtpTime *given, const QEXNtpTime &now) {
  // A given timestamp wins without any clock being read, so a retried operation keeps the same
  // source timestamp on each attempt.
  if (given != nullptr) return *given;
  QEXClock *clock = service->_clock;
  // With one clock for both purposes a second reading would only make the source timestamp differ
  // from the reception time, so the reading already taken is used.
  if (clock == nullptr || clock == PRESPsWriter_receptionClock(service)) return now;
  QEXNtpTime t = now;
  clock->getTime(clock, &t);
  return t;
}

// A writer without a type plugin, or whose plugin has no key-kind function, counts as having no
// key and so takes the default branch of the switches below.
int32_t keyKindOf(const PRESPsServiceWriterRW *rw) {
  return rw->_typePlugin != nullptr && rw->_typePlugin->getKeyKindFnc != nullptr ? rw->_typePlugin->getKeyKindFnc()
                                                                                 : PRES_TYPEPLUGIN_NO_KEY;
}

// failReason is optional throughout these operations. Most of them store PRES_RETCODE_ERROR first
// and overwrite it where a more exact reason is known, so an early return needs no assignment of
// its own.
void setFailReason(int *failReason, int32_t code) {
  if (failReason != nullptr) *failReason = code;
}

constexpr const char *kUnkeyedText = "writer->_sampleType == MIG_RTPS_SAMPLE_TYPE_PS";
// States the condition that makes the call fail, not the one it requires. Shared by the three
// operations that need all four pointers: register, check handle and get key.
constexpr const char *kRegisterText =
    "writer == ((void *)0) || instanceHandle == ((void *)0) || keyHolder == ((void *)0) || worker == ((void *)0)";

}  // namespace

// Picks the driver call by the key kind: a GUID key is passed as a MIGRtpsGuid, a user key as the
// untyped key holder. A writer whose samples have no key succeeds with a nil handle, so a return
// of 1 does not by itself mean that an instance was registered.
int PRESPsWriter_registerInstance(PRESPsWriter *writer, PRESTypePluginInstanceHandle *instanceHandle,
                                  const void *keyHolder, const QEXNtpTime *timestamp, REDAWorker *worker) {
  const char *const METHOD = "PRESPsWriter_registerInstance";
  PRES_precondition(SUB, METHOD,
                    writer == nullptr || instanceHandle == nullptr || keyHolder == nullptr || worker == nullptr,
                    kRegisterText, return 0);
  WriterRecordScope scope(writer, true, METHOD, worker);
  PRESPsServiceWriterRW *rw = scope.rw();
  if (rw == nullptr) return 0;
  PRESPsService *service = serviceOf(writer);
  // Read once, so that the registration's reception time and a source timestamp taken from the
  // same clock are equal.
  const QEXNtpTime now = PRESPsWriter_readReceptionClock(service);
  const QEXNtpTime sourceTimestamp = settleTimestamp(service, timestamp, now);
  if (sampleTypeOf(writer) == WriterSampleType::Unkeyed) {
    PRES_logWarning(SUB, METHOD, &QEX_LOG_ANY_s, "no registerInstance");
    PRESTypePluginInstanceHandle_setNil(instanceHandle);
    return 1;
  }
  switch (keyKindOf(rw)) {
    case PRES_TYPEPLUGIN_GUID_KEY:
      // Unlike a lookup, a registration runs with the area unfrozen, so that other cursors of this
      // thread can open the writer's record during the driver call. The scope still holds the area
      // and closes it on return.
      if (!scope.unfreeze()) return 0;
      if (!PRESWriterHistoryDriver_registerInstanceX(rw->_whDriver, nullptr, instanceHandle,
                                                     static_cast<const MIGRtpsGuid *>(keyHolder), &sourceTimestamp,
                                                     &now, worker)) {
        PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "registerInstanceX");
        return 0;
      }
      return 1;
    case PRES_TYPEPLUGIN_USER_KEY: {
      if (!scope.unfreeze()) return 0;
      PRESTypePluginInstanceHandle nil;
      PRESTypePluginInstanceHandle_setNil(&nil);
      // This call takes one instance handle more than the GUID form; it is handed a nil one, and
      // the result comes back in instanceHandle.
      if (!PRESWriterHistoryDriver_registerInstance(rw->_whDriver, nullptr, instanceHandle, keyHolder, &nil,
                                                    &sourceTimestamp, &now, worker)) {
        PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "registerInstance");
        return 0;
      }
      return 1;
    }
    // No key kind to register under: the same answer as for an unkeyed writer, but without the
    // warning.
    default:
      PRESTypePluginInstanceHandle_setNil(instanceHandle);
      return 1;
  }
}

// Has no return value: the answer is the handle, which is nil unless the driver fills it in. A
// failed precondition on the writer or key holder returns before the handle is touched.
void PRESPsWriter_lookupInstance(PRESPsWriter *writer, const void *keyHolder, PRESTypePluginInstanceHandle *handle,
                                 REDAWorker *worker) {
  const char *const METHOD = "PRESPsWriter_lookupInstance";
  PRES_precondition(SUB, METHOD, writer == nullptr || keyHolder == nullptr,
                    "(writer == ((void *)0) || key_holder == ((void *)0))", return);
  // The handle is required; without one there is nothing to answer in.
  PRES_precondition(SUB, METHOD, handle == nullptr, "handle == ((void *)0)", return);
  // Done before the writer is opened, so that a disabled writer, a failed cursor or a writer
  // without a key leaves nil rather than the caller's old contents.
  PRESTypePluginInstanceHandle_setNil(handle);
  WriterRecordScope scope(writer, true, METHOD, worker);
  PRESPsServiceWriterRW *rw = scope.rw();
  if (rw == nullptr) return;
  const WriterSampleType type = sampleTypeOf(writer);
  // Asking an unkeyed writer for an instance counts as a broken precondition here, while
  // registerInstance only warns and succeeds. An Unknown type passes this test and is turned away
  // quietly by the next line.
  PRES_precondition(SUB, METHOD, type == WriterSampleType::Unkeyed, kUnkeyedText, return);
  if (type != WriterSampleType::Keyed) return;
  switch (keyKindOf(rw)) {
    case PRES_TYPEPLUGIN_GUID_KEY:
      PRESWriterHistoryDriver_lookupInstanceX(rw->_whDriver, static_cast<const MIGRtpsGuid *>(keyHolder), handle);
      break;
    case PRES_TYPEPLUGIN_USER_KEY:
      PRESWriterHistoryDriver_lookupInstance(rw->_whDriver, keyHolder, handle);
      break;
    default:
      break;
  }
}

// Tests whether a handle and a key name the same instance. The comparison is made for user keys
// alone; the other cases are accepted, since they give nothing to compare. On success failReason
// is set to PRES_RETCODE_OK.
int PRESPsWriter_checkInstanceHandle(PRESPsWriter *writer, int *failReason, const void *keyHolder,
                                     const PRESTypePluginInstanceHandle *instanceHandle, REDAWorker *worker) {
  const char *const METHOD = "PRESPsWriter_checkInstanceHandle";
  setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD,
                    writer == nullptr || instanceHandle == nullptr || keyHolder == nullptr || worker == nullptr,
                    kRegisterText, return 0);
  // Decided before the record is opened, so a nil handle is accepted even when the writer is not
  // enabled.
  if (PRESTypePluginInstanceHandle_isNil(instanceHandle) || sampleTypeOf(writer) != WriterSampleType::Keyed) {
    setFailReason(failReason, PRES_RETCODE_OK);
    return 1;
  }
  WriterRecordScope scope(writer, true, METHOD, worker);
  PRESPsServiceWriterRW *rw = scope.rw();
  if (rw == nullptr) return 0;
  if (keyKindOf(rw) != PRES_TYPEPLUGIN_USER_KEY) {
    setFailReason(failReason, PRES_RETCODE_OK);
    return 1;
  }
  // The driver answers in three ways: 1 for a match, 0 for a handle of another instance, and
  // anything else for a comparison that failed. The last falls through to return 0 with
  // PRES_RETCODE_ERROR still in failReason.
  const int named = PRESWriterHistoryDriver_handleNamesKey(rw->_whDriver, instanceHandle, keyHolder);
  if (named == 1) {
    setFailReason(failReason, PRES_RETCODE_OK);
    return 1;
  }
  if (named == 0) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_s, "the instance handle names another instance than the sample's key");
    setFailReason(failReason, PRES_RETCODE_PRECONDITION_NOT_MET);
  }
  return 0;
}

// The reverse of a lookup: fills keyHolder from an instance handle. failReason is not set to OK on
// success, so callers must go by the return value and read the reason after a 0.
int PRESPsWriter_getWriterKey(PRESPsWriter *writer, int *failReason, void *keyHolder,
                              const PRESTypePluginInstanceHandle *instanceHandle, REDAWorker *worker) {
  const char *const METHOD = "PRESPsWriter_getWriterKey";
  setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD,
                    writer == nullptr || instanceHandle == nullptr || keyHolder == nullptr || worker == nullptr,
                    kRegisterText, return 0);
  WriterRecordScope scope(writer, true, METHOD, worker);
  PRESPsServiceWriterRW *rw = scope.rw();
  if (rw == nullptr) return 0;
  const WriterSampleType type = sampleTypeOf(writer);
  PRES_precondition(SUB, METHOD, type == WriterSampleType::Unkeyed, kUnkeyedText, return 0);
  // An entity kind that is neither keyed nor unkeyed reports success and leaves keyHolder as the
  // caller passed it.
  if (type != WriterSampleType::Keyed) return 1;
  // Starts as OK so that the test after the switch sees NOT_REGISTERED only when the driver itself
  // reported it.
  int32_t fr = PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_OK;
  int ok;
  switch (keyKindOf(rw)) {
    case PRES_TYPEPLUGIN_GUID_KEY:
      ok = PRESWriterHistoryDriver_getKeyX(rw->_whDriver, &fr, static_cast<MIGRtpsGuid *>(keyHolder), instanceHandle,
                                           worker);
      break;
    case PRES_TYPEPLUGIN_USER_KEY:
      ok = PRESWriterHistoryDriver_getKey(rw->_whDriver, &fr, keyHolder, instanceHandle, worker);
      break;
    default:
      return 0;
  }
  if (ok) return 1;
  // An unregistered handle is the one driver failure with a reason of its own; others return 0
  // with PRES_RETCODE_ERROR.
  if (fr == PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_NOT_REGISTERED) {
    PRES_logWarning(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "collator getKey no instance");
    setFailReason(failReason, kNoSuchInstance);
  }
  return 0;
}

int PRESPsWriter_freeInstance(PRESPsWriter *writer, int *failReason, const void *keyHolder,
                              const PRESTypePluginInstanceHandle *instanceHandle, REDAWorker *worker) {
  const char *const METHOD = "PRESPsWriter_freeInstance";
  setFailReason(failReason, PRES_RETCODE_ERROR);
  // keyHolder is left out of the test on purpose of the signature: a null one is passed on to the
  // driver unchanged.
  PRES_precondition(SUB, METHOD, writer == nullptr || instanceHandle == nullptr || worker == nullptr,
                    "writer == ((void *)0) || instanceHandle == ((void *)0) || worker == ((void *)0)", return 0);
  WriterRecordScope scope(writer, true, METHOD, worker);
  PRESPsServiceWriterRW *rw = scope.rw();
  if (rw == nullptr) return 0;
  if (sampleTypeOf(writer) == WriterSampleType::Unkeyed) {
    PRES_logWarning(SUB, METHOD, &QEX_LOG_ANY_s, "freeInstance unnecessary");
    return 1;
  }
  // The driver's reason stays with the driver: the caller sees error whatever the outcome.
  int32_t fr = PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_OK;
  return PRESWriterHistoryDriver_freeInstance(rw->_whDriver, &fr, keyHolder, instanceHandle, worker);
}

// ---------------------------------------------------------------------------------------------
// Dispose and unregister
// ---------------------------------------------------------------------------------------------
namespace {


// The reader a directed operation is for: the handle's octets as a GUID.
MIGRtpsGuid readerGuidOf(const PRESTypePluginInstanceHandle *directedReaderHandle) {
  // Zero-initialised, so without a directed reader the result is the zero GUID. Callers still pass
  // the driver a null pointer in that case rather than this value.
  MIGRtpsGuid guid{};
  if (directedReaderHandle == nullptr) return guid;
  PRESOctetGuid octets;
  // The length comes from the GUID's octet array, not from the key hash. Callers have tested
  // isValid beforehand; it is not looked at here.
  std::memcpy(octets.value, directedReaderHandle->keyHash, sizeof octets.value);
  PRESOctetGuid_toRtpsGuid(&octets, &guid);
  return guid;
}

// The related sample identity of the parameters, when it names a writer.
const PRESOriginalWriterInfo *relatedIdentityOf(const PRESPsWriterWriteParams *writeParams) {
  // The result points into writeParams, which must therefore outlive the operation it is passed
  // to. A zero writer GUID means that no related sample was named.
  return PRESPsServiceRecord_isZeroGuid(writeParams->relatedIdentity.writerGuid) ? nullptr : &writeParams->relatedIdentity;
}

// Whether the add may skip the send-window check: a writer that does not enforce the window skips
// it when it cannot block at all, and after a wait for a full window.
int skipWindowCheckBeforeAdd(const PRESPsServiceWriterRW *rw) {
  // Without enforcement and with a maximum blocking time of zero this gives 1, so a full window
  // cannot fail a writer that has no time to wait. Without enforcement but with 100 ms to wait it
  // gives 0: the window is checked first. With enforcement it gives 0 whatever the time.
  return rw->endpoint.writeState.sendWindowEnforcement == 0 && PRESPsWriter_isZeroTime(rw->_maxBlockingTime) ? 1 : 0;
}
int skipWindowCheckAfterBlock(const PRESPsServiceWriterRW *rw, int32_t fr) {
  // Looks at the reason for the latest wait alone. Without enforcement, an attempt that met a full
  // send window waits once and is then added whatever the window; if the next attempt meets a full
  // history instead, the value goes back to 0 and the window is checked again.
  return rw->endpoint.writeState.sendWindowEnforcement == 0 && fr == PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_SEND_WINDOW_FULL
             ? 1
             : 0;
}

// The writer's per-session sequence numbers: its channel arrays, or with one channel the record's
// own entries (first, last, first virtual).
REDASequenceNumber *channelSns(PRESPsServiceWriterRW *rw, int which) {
  // which is 0 for first, 1 for last and 2 for first virtual. Each array falls back by itself to
  // its entry in inlineSn, so the driver gets a usable pointer whether or not the channel arrays
  // exist.
  PRESPsServiceWriterChannels &c = rw->_rtpsWriters;
  REDASequenceNumber *arrays[3] = {c.firstSn, c.lastSn, c.firstVirtualSn};
  return arrays[which] != nullptr ? arrays[which] : &c.inlineSn[which];
}

// The pause of a writer without positive acknowledgements after a dispose or an unregister, on the
// reception clock: the record is closed first (closeRecord).
template <typename Close>
void positiveAckSpin(PRESPsService *service, PRESPsServiceWriterRW *rw, Close closeRecord) {
  if (!PRESPsWriter_positiveAckSpinDue(rw)) return;
  // Closing comes before the pause so that the writer's record is not held for as long as the spin
  // lasts.
  closeRecord();
  PRESPsWriter_spinPerSample(PRESPsWriter_receptionClock(service), rw);
}

// How one kind of road names its failures.
struct InstanceRoadTexts {
  const char *noInstance;         // the history holds no such instance
  const char *outstandingLoans;   // samples on loan keep the history from taking one more
  const QEXLogMessage *otherFailure;
  const char *otherFailureText;
};

// One dispose or unregister after its writer is open: the add loop over the history, blocking on a
// full history, and the hand-over of what the add produced. Every produced sample not yet given
// back is finished, the semaphore record released and the cursors it started finished when the
// road ends.
class InstanceSampleRoad {
 public:
  // Stores the pointers only. The writer's record must be open, its area unfrozen and its result
  // arrays asserted before run() is called, because samples and session ids are written into
  // arrays of the record.
  InstanceSampleRoad(PRESPsService *service, PRESPsServiceWriterRW *rw, REDACursor *writerCursor, const char *method,
                     REDAWorker *worker)
      : service_(service), rw_(rw), writerCursor_(writerCursor), method_(method), worker_(worker) {}
  InstanceSampleRoad(const InstanceSampleRoad &) = delete;
  InstanceSampleRoad &operator=(const InstanceSampleRoad &) = delete;
  ~InstanceSampleRoad() {
    finishSamples();
    // Finishes the cursors in the reverse order of their start, after the samples. The semaphore's
    // own cursor is among what the semaphore calls use, so this waits until finish() has released
    // the semaphore.
    for (int32_t i = stackIndex_; i > 0; --i) REDACursor_finish(stack_[i - 1]);
  }

  // The add loop. add(&fr, sourceTimestamp, now, skipWindowCheck) is the history operation;
  // snOrderReason is the result of a sequence number out of order. 1 on success.
  template <typename Add>
  int run(const InstanceRoadTexts &texts, int *failReason, int32_t snOrderReason, const QEXNtpTime *timestamp,
          bool cannotBlock, const QEXNtpTime &originalSendTime, Add add) {
    // Applies to the first attempt; after a wait the value is worked out anew from the reason for
    // that wait.
    int skipWindowCheck = skipWindowCheckBeforeAdd(rw_);
    for (;;) {
      // Read again on each pass, since a wait may have gone by: the retry then carries the current
      // reception time and, if no timestamp was given, a fresh source timestamp.
      now_ = PRESPsWriter_readReceptionClock(service_);
      const QEXNtpTime sourceTimestamp = settleTimestamp(service_, timestamp, now_);
      int32_t oldCounts[2] = {0, 0};
      // Taken before the add so that checkHistoryAttempt has the earlier counts to go with the
      // state after it. A writer that is not reliable passes zeros.
      if (rw_->_isReliable) PRESPsService_getWriterNonReclaimableCounts(rw_, oldCounts);
      int32_t fr = PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_OK;
      const int added = add(&fr, sourceTimestamp, now_, skipWindowCheck);
      // Runs for failed attempts too, before fr is looked at.
      PRESPsWriter_checkHistoryAttempt(service_, rw_, oldCounts, worker_);
      // The sample is in the history by now, so a failed hand-over returns 0 without undoing the
      // add. Each return of this loop goes through finish(), which gives back the samples and the
      // semaphore.
      if (added) return finish(handOver() ? 1 : 0);
      switch (fr) {
        case PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_INSTANCE_NOT_FOUND:
          PRES_logWarning(SUB, method_, &QEX_LOG_ANY_FAILURE_s, texts.noInstance);
          setFailReason(failReason, kNoSuchInstance);
          return finish(0);
        case PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_SEQUENCE_NUMBER_ORDER:
          setFailReason(failReason, snOrderReason);
          PRES_logWarning(SUB, method_, &QEX_LOG_ANY_FAILURE_s, "sequence number order");
          return finish(0);
        case PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_TIMESTAMP_ORDER:
          // The same driver failure has two causes: with a timestamp from the caller the caller's
          // value was too old, without one the clock reading was.
          setFailReason(failReason, timestamp != nullptr ? kGivenOrder : kClockTimeOrder);
          PRES_logWarning(SUB, method_, &QEX_LOG_ANY_FAILURE_s, "timestamp order");
          return finish(0);
        case PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_OUT_OF_RESOURCES:
          PRES_logWarning(SUB, method_, &QEX_LOG_ANY_s, "collator out of resources");
          setFailReason(failReason, PRES_RETCODE_OUT_OF_RESOURCES);
          return finish(0);
        case PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_RESOURCE_CONTENTION:
          PRES_logWarning(SUB, method_, &QEX_LOG_ANY_s, texts.outstandingLoans);
          // Samples on loan are handled like a full history after their own log line: wait for
          // room and try again.
          [[fallthrough]];
        case PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_HISTORY_FULL:
        case PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_INSTANCE_HISTORY_FULL:
        case PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_SEND_WINDOW_FULL:
          // block() returns false on a time-out, a missing semaphore or a failed wait, and the
          // road ends there. On true the loop tries the add again from the start.
          if (!block(failReason, cannotBlock, originalSendTime)) return finish(0);
          skipWindowCheck = skipWindowCheckAfterBlock(rw_, fr);
          break;
        // failReason is left alone here, so the caller keeps the PRES_RETCODE_ERROR stored before
        // the road began.
        default:
          PRES_logError(SUB, method_, texts.otherFailure, texts.otherFailureText);
          return finish(0);
      }
    }
  }

  // The end of a road: every sample given back, the semaphore record released (a failure turns
  // the result into 0).
  int finish(int result) {
    // Also resets the count, so the destructor's second call finds nothing to do. That matters
    // because the writer's record may be closed between the two.
    finishSamples();
    if (semaphore_ != nullptr) {
      if (!PRESPsReaderWriter_releaseSemaphore(service_, semaphore_, semaphoreCursor_, worker_)) {
        PRES_logError(SUB, method_, &QEX_LOG_ANY_FAILURE_s, "return semaphore");
        result = 0;
      }
      semaphore_ = nullptr;
    }
    return result;
  }

 private:
  ZOVA_WriterHistory_Sample **samples() { return rw_->endpoint.writeState.historySamples; }
  int32_t *sessionIds() { return rw_->endpoint.writeState.historySessionIds; }

  // Waits once for room. cannotBlock and a zero maximum blocking time give the time-out at once.
  bool block(int *failReason, bool cannotBlock, const QEXNtpTime &originalSendTime) {
    // The two causes share a result code and differ in the log text: cannotBlock is the caller's
    // wish, a zero time the writer's setting.
    if (cannotBlock || PRESPsWriter_isZeroTime(rw_->_maxBlockingTime)) {
      PRES_logWarning(SUB, method_, &QEX_LOG_ANY_s, cannotBlock ? "would have blocked" : "max blocking time expired");
      setFailReason(failReason, PRES_RETCODE_TIMEOUT);
      // The trailing reader is looked for just when this log level is on, which spares the
      // time-out path that work otherwise.
      if (QEXLog_gate(&PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_REMOTE)) {
        PRESPsReaderWriter_logTrailingReader(service_, rw_, worker_);
      }
      return false;
    }
    // Obtained at the first wait and kept for later ones; a road that never has to wait takes no
    // semaphore. The call also records in stack_ and stackIndex_ the cursors it starts, which the
    // destructor finishes.
    if (semaphore_ == nullptr) {
      semaphore_ = PRESPsReaderWriter_obtainSemaphore(service_, &semaphoreCursor_, &semaphoreWR_, stack_, &stackIndex_,
                                                      worker_);
      if (semaphore_ == nullptr) {
        PRES_logError(SUB, method_, &QEX_LOG_GET_FAILURE_s, "semaphore");
        return false;
      }
    }
    // originalSendTime stays the same across retries while now_ moves on, so the wait can be
    // measured from the start of the operation instead of starting afresh each time. blockWriter
    // receives failReason to report its own reason.
    return PRESPsReaderWriter_blockWriter(service_, failReason, writerCursor_, rw_, semaphore_, &semaphoreWR_,
                                          &originalSendTime, &now_, worker_) == 1;
  }

  // Hands every produced sample to the protocol writers, as a write does.
  bool handOver() {
    rw_->_lastWriteTime = now_;
    // A dispose or unregister counts as activity of the participant just as a write does, except
    // for builtin writers.
    if (!PRESEntity_isBuiltinKind(rw_->endpoint._parent.parent.guid.objectId)) {
      PRESParticipant_updateLiveliness(service_->_participant, &now_, worker_);
    }
    // The waiting has been done in the add loop; the hand-over itself is given a zero blocking
    // time.
    const QEXNtpTime noBlocking{0, 0};
    return PRESPsWriter_handOverHistorySamples(service_, rw_, sampleCount_, now_, noBlocking, method_, worker_);
  }

  void finishSamples() {
    for (int32_t i = 0; i < sampleCount_; ++i) {
      // An entry may be null already, when its sample was given back earlier; those are skipped.
      if (samples()[i] == nullptr) continue;
      PRESWriterHistoryDriver_finish(rw_->_whDriver, samples()[i], &now_, worker_);
      // Cleared at once, because the array belongs to the writer's record and outlives this road;
      // a stale pointer could be finished again by a later one.
      samples()[i] = nullptr;
    }
    sampleCount_ = 0;
  }

 public:
  // What the history operation fills.
  REDASequenceNumber *firstSns() { return channelSns(rw_, 0); }
  REDASequenceNumber *firstVirtualSns() { return channelSns(rw_, 2); }
  ZOVA_WriterHistory_Sample **resultSamples() { return samples(); }
  int32_t *resultSessionIds() { return sessionIds(); }
  // Points at the road's own counter, so whatever count the history operation stores is what
  // handOver() and finishSamples() work through.
  int32_t *sampleCount() { return &sampleCount_; }

 private:
  PRESPsService *service_;
  PRESPsServiceWriterRW *rw_;
  REDACursor *writerCursor_;
  const char *method_;
  REDAWorker *worker_;
  // Reception time of the latest attempt; waiting, handing over and finishing samples use the same
  // value.
  QEXNtpTime now_{0, 0};
  int32_t sampleCount_ = 0;
  QEXOsapiSemaphore *semaphore_ = nullptr;
  REDACursor *semaphoreCursor_ = nullptr;
  REDAWeakReference semaphoreWR_{};
  // Room for the two cursors that obtaining the semaphore may start; stackIndex_ counts those in
  // use.
  REDACursor *stack_[2] = {};
  int32_t stackIndex_ = 0;
};

constexpr InstanceRoadTexts kDisposeTexts = {"collator dispose no instance", "outstanding loans", &QEX_LOG_ADD_FAILURE_s,
                                             "dispose"};
constexpr InstanceRoadTexts kUnregisterTexts = {"collator unregisterInstance no instance",
                                                "unexpected outstanding loans", &QEX_LOG_ANY_FAILURE_s,
                                                "collator unregisterInstance"};

}  // namespace

// Works on a writer record that the caller has opened and will close. It is used both for a plain
// dispose and for the automatic dispose before an unregister. identityOut and keyHolder may be
// null as far as the tests here go; writeParams, instanceHandle and originalSendTime may not.
int PRESPsWriter_disposeWithCursor(int *failReason, PRESOriginalWriterInfo *identityOut, PRESPsService *service,
                                   PRESPsServiceWriterRW *rwWriter, REDACursor *writerCursor,
                                   const PRESTypePluginInstanceHandle *directedReaderHandle,
                                   const PRESOriginalWriterInfo *identity,
                                   const PRESOriginalWriterInfo *relatedIdentity,
                                   const PRESTypePluginInstanceHandle *instanceHandle, const void *keyHolder,
                                   const QEXNtpTime *originalSendTime, const QEXNtpTime *timestamp, int cannotBlock,
                                   int32_t priority, int32_t flags, const PRESPsWriterWriteParams *writeParams,
                                   REDAWorker *worker) {
  const char *const METHOD = "PRESPsWriter_disposeWithCursor";
  setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD,
                    writerCursor == nullptr || instanceHandle == nullptr ||
                        (directedReaderHandle != nullptr && !directedReaderHandle->isValid),
                    "writerCursor == ((void *)0) || instanceHandleIn == ((void *)0) || (directedReaderHandle != "
                    "((void *)0) && !directedReaderHandle->isValid)",
                    return 0);
  PRES_precondition(SUB, METHOD, writeParams == nullptr, "writeParams == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, service == nullptr || rwWriter == nullptr || originalSendTime == nullptr,
                    "service == ((void *)0) || rwWriter == ((void *)0) || originalSendTime == ((void *)0)", return 0);
  // Tested here because disposeInternal opens the record without requiring an enabled writer.
  if (!PRESPsServiceWriterRW_isEnabled(rwWriter)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ALREADY_DESTROYED_s, PRES_PS_WRITER_TABLE_NAME);
    return 0;
  }
  const MIGRtpsGuid readerGuid = readerGuidOf(directedReaderHandle);
  const MIGRtpsGuid *directedTo = directedReaderHandle != nullptr ? &readerGuid : nullptr;
  // The history operation writes its samples and session ids into these arrays, so they must exist
  // before the road starts.
  if (!PRESPsWriter_assertResultArrays(rwWriter)) return 0;
  if (sampleTypeOf(&rwWriter->endpoint) == WriterSampleType::Unkeyed) {
    PRES_logWarning(SUB, METHOD, &QEX_LOG_ADD_FAILURE_s, "dispose");
    return 1;
  }
  if (!REDACursor_unfreezeReadWriteArea(writerCursor)) {
    PRES_logError(SUB, METHOD, &PRESLog_UNFREEZE_FAILURE_s, PRES_PS_WRITER_TABLE_NAME);
    return 0;
  }
  InstanceSampleRoad road(service, rwWriter, writerCursor, METHOD, worker);
  // With an identity or group numbering the number was settled before the driver saw it, so an
  // order failure is reported as one of a given number.
  const bool identityInHand = identity != nullptr || PRESPsWriter_numbersInGroup(rwWriter);
  // Only a cannotBlock of exactly 1 forbids waiting.
  return road.run(kDisposeTexts, failReason, identityInHand ? kGivenOrder : kSnOrderWithoutIdentity, timestamp,
                  cannotBlock == 1, *originalSendTime,
                  [&](int32_t *fr, const QEXNtpTime &sourceTimestamp, const QEXNtpTime &now, int skipWindowCheck) {
                    // The group number is taken for this attempt, given back unless the dispose is added.
                    PRESOriginalWriterInfo groupIdentity{};
                    // Lives for one attempt: if the add fails, the claim ends with this lambda and
                    // gives the number back, so a wait does not hold on to it and the retry
                    // settles a new one.
                    PRESPsWriterGroupClaim groupClaim;
                    const PRESOriginalWriterInfo *attemptIdentity =
                        PRESPsWriter_settleGroupIdentity(rwWriter, identity, &groupIdentity, &groupClaim);
                    const int added = PRESWriterHistoryDriver_addDispose(
                        rwWriter->_whDriver, fr, identityOut, road.firstSns(), road.firstVirtualSns(),
                        road.resultSamples(), road.sampleCount(), road.resultSessionIds(), directedTo,
                        attemptIdentity, relatedIdentity, keyHolder, instanceHandle, &sourceTimestamp, &now,
                        skipWindowCheck, priority, flags, writeParams, worker);
                    // Must follow a successful add and come before the hand-over, since the number
                    // now belongs to a sample in the history.
                    if (added) PRESPsWriterGroupClaim_keep(&groupClaim);
                    return added;
                  });
}

int PRESPsWriter_disposeInternal(PRESPsWriter *writer, int *failReason,
                                 const PRESTypePluginInstanceHandle *directedReaderHandle,
                                 const PRESOriginalWriterInfo *identity, const void *keyHolder,
                                 PRESPsWriterWriteParams *writeParams, REDAWorker *worker) {
  const char *const METHOD = "PRESPsWriter_disposeInternal";
  setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, writer == nullptr || worker == nullptr, "writer == ((void *)0) || worker == ((void *)0)",
                    return 0);
  PRES_precondition(SUB, METHOD, writeParams == nullptr, "writeParams == ((void *)0)", return 0);
  PRESPsService *service = serviceOf(writer);
  // Start of the operation for measuring the blocking time, taken before the record is opened so
  // that the opening counts too.
  const QEXNtpTime now = PRESPsWriter_readReceptionClock(service);
  // The enabled test is the dispose's own.
  WriterRecordScope scope(writer, false, METHOD, worker);
  PRESPsServiceWriterRW *rw = scope.rw();
  if (rw == nullptr) return 0;
  // writeParams is both input and output: the identity given to the dispose comes back in
  // writeParams->identity. The 0 for cannotBlock lets the dispose wait within the writer's maximum
  // blocking time.
  if (!PRESPsWriter_disposeWithCursor(failReason, &writeParams->identity, service, rw, scope.cursor(),
                                      directedReaderHandle, identity, relatedIdentityOf(writeParams),
                                      writeParams->handle, keyHolder, &now, writeParams->timestamp, 0,
                                      writeParams->priority, writeParams->flags, writeParams, worker)) {
    return 0;
  }
  positiveAckSpin(service, rw, [&] { scope.close(); });
  // Does nothing when the pause has closed the record already.
  scope.close();
  return 1;
}

int PRESPsWriter_unregisterInstanceInternal(PRESPsWriter *writer, int *failReason,
                                            const PRESTypePluginInstanceHandle *directedReaderHandle,
                                            const void *keyHolder, const PRESOriginalWriterInfo *identity,
                                            PRESPsWriterWriteParams *writeParams, REDAWorker *worker) {
  // Runs up to two roads on one open record: an automatic dispose when the writer's lifecycle
  // setting asks for it, then the unregister. If the second fails, the first is not taken back.
  const char *const METHOD = "PRESPsWriter_unregisterInstanceInternal";
  setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD,
                    writer == nullptr || writeParams == nullptr || worker == nullptr ||
                        (directedReaderHandle != nullptr && !directedReaderHandle->isValid),
                    "writer == ((void *)0) || writeParams == ((void *)0) || worker == ((void *)0) || "
                    "(directedReaderHandle != ((void *)0) && !directedReaderHandle->isValid)",
                    return 0);
  const QEXNtpTime *timestamp = writeParams->timestamp;
  const int32_t priority = writeParams->priority;
  const PRESTypePluginInstanceHandle *handle = writeParams->handle;
  // The caller's identity is copied: an automatic dispose takes its sequence number, and the
  // unregister then carries the copy with the number left to the history, so that the two samples
  // get consecutive numbers.
  PRESOriginalWriterInfo identityCopy{};
  const PRESOriginalWriterInfo *ownIdentity = nullptr;
  if (identity != nullptr) {
    identityCopy = *identity;
    ownIdentity = &identityCopy;
  }
  const MIGRtpsGuid readerGuid = readerGuidOf(directedReaderHandle);
  const MIGRtpsGuid *directedTo = directedReaderHandle != nullptr ? &readerGuid : nullptr;
  PRESPsService *service = serviceOf(writer);
  // Passed to both the automatic dispose and the unregister, so time spent waiting in the first is
  // not granted again to the second.
  const QEXNtpTime originalSendTime = PRESPsWriter_readReceptionClock(service);
  WriterRecordScope scope(writer, true, METHOD, worker);
  PRESPsServiceWriterRW *rw = scope.rw();
  if (rw == nullptr) return 0;
  const PRESOriginalWriterInfo *relatedIdentity = relatedIdentityOf(writeParams);
  int disposed = 0;
  if (rw->_writerDataLifecycle.autodisposeUnregisteredInstances) {
    // No identityOut is passed, so writeParams->identity is left for the unregister to fill. A
    // failed dispose ends the operation with its own failReason and the instance stays registered.
    if (!PRESPsWriter_disposeWithCursor(failReason, nullptr, service, rw, scope.cursor(), directedReaderHandle,
                                        ownIdentity, relatedIdentity, handle, keyHolder, &originalSendTime, timestamp,
                                        0, priority, writeParams->flags, writeParams, worker)) {
      return 0;
    }
    disposed = 1;
    // ownIdentity points at this copy, so the change reaches the unregister. For a caller's number
    // 10 the dispose carries 10, and the unregister then carries this marker in its place. Without
    // a caller's identity ownIdentity is null and the assignment has no effect.
    identityCopy.sn = REDASequenceNumber{-1, 0xFFFFFFFFu};
  }
  if (!PRESPsWriter_assertResultArrays(rw)) return 0;
  if (!scope.unfreeze()) return 0;
  if (sampleTypeOf(writer) == WriterSampleType::Unkeyed) {
    // A preceding automatic dispose has been written already.
    PRES_logWarning(SUB, METHOD, &QEX_LOG_ANY_s, "unregisterInstance unnecessary");
    return 1;
  }
  InstanceSampleRoad road(service, rw, scope.cursor(), METHOD, worker);
  // The road has been through finish() when this returns, so its sample count is zero and its
  // destructor no longer touches the record, even if the pause below closes it first.
  const int result = road.run(kUnregisterTexts, failReason, kSnOrderWithoutIdentity, timestamp, false, originalSendTime,
                  [&](int32_t *fr, const QEXNtpTime &sourceTimestamp, const QEXNtpTime &now, int skipWindowCheck) {
                    // The group number is taken for this attempt, given back unless the unregister is added.
                    PRESOriginalWriterInfo groupIdentity{};
                    PRESPsWriterGroupClaim groupClaim;
                    const PRESOriginalWriterInfo *unregisterIdentity =
                        PRESPsWriter_settleGroupIdentity(rw, ownIdentity, &groupIdentity, &groupClaim);
                    // disposed tells the driver whether an automatic dispose went before this
                    // unregister.
                    const int added = PRESWriterHistoryDriver_unregisterInstance(
                        rw->_whDriver, fr, &writeParams->identity, road.firstSns(), road.firstVirtualSns(),
                        road.resultSamples(), road.sampleCount(), road.resultSessionIds(), directedTo, keyHolder,
                        handle, unregisterIdentity, relatedIdentity, &sourceTimestamp, &now, skipWindowCheck,
                        priority, disposed, writeParams->flags, writeParams, worker);
                    if (added) PRESPsWriterGroupClaim_keep(&groupClaim);
                    return added;
                  });
  // The pause follows a success alone; otherwise the scope's destructor closes the record.
  if (result) positiveAckSpin(service, rw, [&] { scope.close(); });
  return result;
}
