// The instance operations of a writer. Each opens the writer's record in "pres psWriter" through
// the worker's cursor, keeps it open for modification for the whole operation, and hands the
// instance work to the writer-history driver.
#include "presentation/writer/writer_instances.h"

#include "cdr/type_plugin.h"
#include "containers/cursor.h"
#include "presentation/driver/writer_history_driver.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"
#include "presentation/service/listener_dispatch.h"
#include "presentation/service/ps_service.h"
#include "presentation/service/service_access.h"
#include "presentation/service/service_tables.h"
#include "presentation/service/writer_callback_scope.h"
#include "presentation/service/writer_record.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;

// Result codes beside the common ones.
constexpr int32_t kNoSuchInstance = 0x020D1009;

// What a writer's samples are, from the entity kind of its object id: keyed (0x02, 0x07, 0x3D),
// unkeyed (0x03, 0x04, 0x3C) or neither.
enum class WriterSampleType { Unknown, Keyed, Unkeyed };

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
    open_ = true;
    if (requireEnabled && !PRESPsServiceWriterRW_isEnabled(rw)) {
      PRES_logError(SUB, method, &QEX_LOG_ALREADY_DESTROYED_s, table);
      return;
    }
    rw_ = rw;
  }
  WriterRecordScope(const WriterRecordScope &) = delete;
  WriterRecordScope &operator=(const WriterRecordScope &) = delete;
  ~WriterRecordScope() { close(); }

  PRESPsServiceWriterRW *rw() const { return rw_; }
  REDACursor *cursor() const { return cursor_; }
  // Lets other cursors of this thread open the record while the area stays held.
  bool unfreeze() {
    if (REDACursor_unfreezeReadWriteArea(cursor_)) return true;
    PRES_logError(SUB, method_, &PRESLog_UNFREEZE_FAILURE_s, PRES_PS_WRITER_TABLE_NAME);
    return false;
  }
  void close() {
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

// Now on the service's reception clock.
QEXNtpTime receptionNow(PRESPsService *service) {
  QEXNtpTime now{0, 0};
  QEXClock *clock = service->_receptionClock;
  if (clock != nullptr) clock->getTime(clock, &now);
  return now;
}

// The source timestamp of an operation: the given one; else now when the service stamps samples
// with its reception clock, else a reading of its timestamp clock.
QEXNtpTime settleTimestamp(PRESPsService *service, const QEXNtpTime *given, const QEXNtpTime &now) {
  if (given != nullptr) return *given;
  QEXClock *clock = service->_clock;
  if (clock == nullptr || clock == service->_receptionClock) return now;
  QEXNtpTime t = now;
  clock->getTime(clock, &t);
  return t;
}

int32_t keyKindOf(const PRESPsServiceWriterRW *rw) {
  return rw->_typePlugin != nullptr && rw->_typePlugin->getKeyKindFnc != nullptr ? rw->_typePlugin->getKeyKindFnc()
                                                                                 : PRES_TYPEPLUGIN_NO_KEY;
}

void setFailReason(int *failReason, int32_t code) {
  if (failReason != nullptr) *failReason = code;
}

constexpr const char *kUnkeyedText = "writer->_sampleType == MIG_RTPS_SAMPLE_TYPE_PS";
constexpr const char *kRegisterText =
    "writer == ((void *)0) || instanceHandle == ((void *)0) || keyHolder == ((void *)0) || worker == ((void *)0)";

}  // namespace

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
  const QEXNtpTime now = receptionNow(service);
  const QEXNtpTime sourceTimestamp = settleTimestamp(service, timestamp, now);
  if (sampleTypeOf(writer) == WriterSampleType::Unkeyed) {
    PRES_logWarning(SUB, METHOD, &QEX_LOG_ANY_s, "no registerInstance");
    PRESTypePluginInstanceHandle_setNil(instanceHandle);
    return 1;
  }
  switch (keyKindOf(rw)) {
    case PRES_TYPEPLUGIN_GUID_KEY:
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
      if (!PRESWriterHistoryDriver_registerInstance(rw->_whDriver, nullptr, instanceHandle, keyHolder, &nil,
                                                    &sourceTimestamp, &now, worker)) {
        PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "registerInstance");
        return 0;
      }
      return 1;
    }
    default:
      PRESTypePluginInstanceHandle_setNil(instanceHandle);
      return 1;
  }
}

void PRESPsWriter_lookupInstance(PRESPsWriter *writer, const void *keyHolder, PRESTypePluginInstanceHandle *handle,
                                 REDAWorker *worker) {
  const char *const METHOD = "PRESPsWriter_lookupInstance";
  PRES_precondition(SUB, METHOD, writer == nullptr || keyHolder == nullptr,
                    "(writer == ((void *)0) || key_holder == ((void *)0))", return);
  // The handle is required; without one there is nothing to answer in.
  PRES_precondition(SUB, METHOD, handle == nullptr, "handle == ((void *)0)", return);
  PRESTypePluginInstanceHandle_setNil(handle);
  WriterRecordScope scope(writer, true, METHOD, worker);
  PRESPsServiceWriterRW *rw = scope.rw();
  if (rw == nullptr) return;
  const WriterSampleType type = sampleTypeOf(writer);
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
  if (type != WriterSampleType::Keyed) return 1;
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
