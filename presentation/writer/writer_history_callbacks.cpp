// The writer-history driver's callbacks to the service.
#include "presentation/writer/writer_history_callbacks.h"

#include <cstring>

#include "containers/logger.h"
#include "presentation/conditions/status_condition.h"
#include "presentation/entity.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/participant/topics/topic.h"
#include "presentation/pres_log.h"
#include "presentation/service/core/callback_cursor_slots.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/endpoints/endpoint_lifecycle.h"
#include "presentation/service/status/listener_dispatch.h"
#include "presentation/writer/ps_writer.h"
#include "presentation/writer/writer_record.h"

namespace {

// Turns three reports of the writer-history driver into listener calls. Each entry point checks
// its arguments, builds the value to hand over and passes notifyWriter a small description of the
// case with two lambdas: fill, which completes the value from the writer's record, and offer,
// which casts the listener's function to its real signature and calls it. notifyWriter does the
// shared work of finding the record, checking that the writer is enabled, choosing the listener
// and releasing the record in the right order.
constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr PRESStatusKind SAMPLE_REMOVED = 0x20000;
constexpr PRESStatusKind INSTANCE_REPLACED = 0x40000;
constexpr PRESStatusKind APPLICATION_ACKNOWLEDGMENT = 0x80000;
// A bit of the record's _writerKindMask; when set, the handle given for a replaced instance has
// isValid 2 instead of 1.
constexpr uint32_t KEY_HASH_HANDLE_FLAG = 0x10;

// Borrows the bytes without copying them, so the result must not outlive the buffer. A negative
// length counts as empty: -1 gives 0 and 0, while 12 gives 12 and 12.
PRESSequenceOctet octetsOf(const REDABuffer *buffer) {
  const auto length = static_cast<uint32_t>(buffer->length > 0 ? buffer->length : 0);
  return PRESSequenceOctet{length, length, reinterpret_cast<unsigned char *>(buffer->pointer)};
}

// How one callback reaches the writer and what it offers.
struct Callback {
  // Names the entry point in the logs, so that failures in the shared code can be told apart.
  const char *method;
  PRESStatusKind bit;
  bool releaseBeforeListener;  // instance replaced and acknowledgement give the record up first
  bool quietWhenDisabled;      // instance replaced gives up without a log
};

// Opens the writer record of the storage, offers the status built by fill to the listener that
// takes the bit; 1 when handled.
template <typename Fill, typename Offer>
int notifyWriter(const Callback &c, PRESWriterHistoryDriverListenerStorage *storage, REDAWorker *worker, Fill fill,
                 Offer offer) {
  // The driver's storage carries untyped pointers, so the slots must be filled in exactly this
  // order: service, then weak reference. A null in either ends the call with 0 and no log.
  auto *service = static_cast<PRESPsService *>(storage->value[0]);
  const auto *writerWR = static_cast<const REDAWeakReference *>(storage->value[1]);
  if (service == nullptr || writerWR == nullptr) return 0;
  const char *table = PRES_PS_WRITER_TABLE_NAME;
  PRESPsServiceCursors cursors(worker, c.method);
  REDACursor *cursor = cursors.start(
      PRESPsService_getEndpointCursor(service, MIG_RTPS_RW_TYPE_WRITER, PRES_PS_SERVICE_WRITER_CURSOR_NESTED_CALLBACK),
      table, false);
  if (cursor == nullptr) return 0;
  // The record may have gone since the driver got the reference. That is logged at the local
  // status level, not as an error like the failures below.
  if (!REDACursor_gotoWeakReference(cursor, nullptr, writerWR)) {
    QEXLog_emit(PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL, c.method, &PRESLog_GOTO_WR_FAILURE_s, table);
    return 0;
  }
  // Once this succeeds the area is held, and each return below has to finish it first; a new early
  // exit must do the same.
  auto *rw = static_cast<PRESPsServiceWriterRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
  if (rw == nullptr) {
    PRES_logError(SUB, c.method, &PRESLog_MODIFY_FAILURE_s, table);
    return 0;
  }
  PRESPsWriter *writer = rw->_endpoint;
  // The record can outlast the enabled state of its writer, so the state is checked again here,
  // before fill or a listener sees anything.
  if (writer == nullptr ||
      writer->_parent.parent.state.load(std::memory_order_acquire) != PRES_ENTITY_STATE_ENABLED) {
    if (!c.quietWhenDisabled) PRES_logError(SUB, c.method, &QEX_LOG_ALREADY_DESTROYED_s, table);
    REDACursor_finishReadWriteArea(cursor);
    return 0;
  }
  // Both fill and the listener choice read the record, so they have to come before the early
  // release below.
  fill(rw);
  PRESPsWriterListener *listener = PRESPsService_selectWriterListener(service, rw, c.bit);
  // For a replaced instance or an acknowledgement the listener runs after the record is unfrozen;
  // for a removed sample it is still held during the call. If unfreezing fails, the listener is
  // not called.
  if (c.releaseBeforeListener && !REDACursor_unfreezeReadWriteArea(cursor)) {
    PRES_logError(SUB, c.method, &PRESLog_UNFREEZE_FAILURE_s, table);
    REDACursor_finishReadWriteArea(cursor);
    return 0;
  }
  if (listener != nullptr) offer(listener, writer);
  // Of the three statuses only this one triggers the status condition here. The argument is 1 once
  // a listener was selected, even if its function for the status is null.
  if (c.bit == INSTANCE_REPLACED) {
    PRESStatusCondition_trigger(&writer->_parent.parent.statusCondition, c.bit, listener != nullptr ? 1 : 0, worker);
  }
  REDACursor_finishReadWriteArea(cursor);
  // Handled means the writer was found and enabled; the result is 1 even when no listener took the
  // status.
  return 1;
}

}  // namespace

int PRESPsService_writerHistoryDriverListenerOnSampleRemoved(PRESWriterHistoryDriverListener *listener,
                                                             const REDABuffer *cookie,
                                                             PRESWriterHistoryDriverListenerStorage *storage) {
  const Callback c = {"PRESPsService_writerHistoryDriverListenerOnSampleRemoved", SAMPLE_REMOVED, false, false};
  PRES_precondition(SUB, c.method, listener == nullptr || cookie == nullptr || storage == nullptr,
                    "listener == ((void *)0) || cookie == ((void *)0) || storage == ((void *)0)", return 0);
  // A sample without a cookie has nothing to identify it to the listener, so this counts as
  // handled and the record is not even looked up.
  if (cookie->length == 0) return 1;
  // The driver passes no worker to this callback, so the calling thread's current one is used;
  // without it no cursor can be opened.
  REDAWorker *worker = ADVLOGLogger_getCurrentWorker();
  if (worker == nullptr) {
    PRES_logError(SUB, c.method, &QEX_LOG_ANY_FAILURE_s, "get worker");
    return 0;
  }
  const PRESSequenceOctet value = octetsOf(cookie);
  return notifyWriter(
      c, storage, worker, [](PRESPsServiceWriterRW *) {},
      [&](PRESPsWriterListener *l, PRESPsWriter *writer) {
        // The listener keeps its function under another type, so it must be cast back to the
        // signature it was written for before the call.
        auto f = reinterpret_cast<PRESPsWriterListener_SampleRemovedFunction>(l->onSampleRemoved);
        if (f != nullptr) f(l, writer, &value, worker);
      });
}

int PRESPsService_writerHistoryDriverListenerOnInstanceReplaced(PRESWriterHistoryDriverListener *listener,
                                                                const MIGRtpsKeyHash *keyHash,
                                                                PRESWriterHistoryDriverListenerStorage *storage) {
  const Callback c = {"PRESPsService_writerHistoryDriverListenerOnInstanceReplaced", INSTANCE_REPLACED, true, true};
  PRES_precondition(SUB, c.method, listener == nullptr || keyHash == nullptr || storage == nullptr,
                    "listener == ((void *)0) || keyHash == ((void *)0) || storage == ((void *)0)", return 0);
  REDAWorker *worker = ADVLOGLogger_getCurrentWorker();
  if (worker == nullptr) {
    PRES_logError(SUB, c.method, &QEX_LOG_ANY_FAILURE_s, "get worker");
    return 0;
  }
  // Declared outside the lambdas because fill writes it and offer reads it; it is a local, so the
  // listener gets a pointer that is good only during the call.
  PRESInstanceHandle handle{};
  return notifyWriter(
      c, storage, worker,
      [&](PRESPsServiceWriterRW *rw) {
        static_assert(sizeof handle.keyHash == sizeof keyHash->value, "a key hash fills a handle's key");
        std::memcpy(handle.keyHash, keyHash->value, sizeof handle.keyHash);
        handle.length = keyHash->length;
        // The endpoint's flags word tells handles built from stored key hashes apart.
        handle.isValid = (rw->_writerKindMask & KEY_HASH_HANDLE_FLAG) != 0 ? 2 : 1;
      },
      [&](PRESPsWriterListener *l, PRESPsWriter *writer) {
        auto f = reinterpret_cast<PRESPsWriterListener_InstanceReplacedFunction>(l->onInstanceReplaced);
        if (f != nullptr) f(l, writer, &handle, worker);
      });
}

int PRESPsService_writerHistoryDriverListenerOnApplicationAcknowledgement(
    PRESWriterHistoryDriverListener *listener, const MIGRtpsGuid *writerGuid, const REDASequenceNumber *virtualSn,
    const REDABuffer *cookie, const REDABuffer *response, int32_t responseValid, const MIGRtpsGuid *readerVirtualGuid,
    int32_t /*sessionId*/, ZOVA_WriterHistory_Sample * /*sessionSample*/, PRESWriterHistoryDriverListenerStorage *storage,
    REDAWorker *worker) {
  const Callback c = {"PRESPsService_writerHistoryDriverListenerOnApplicationAcknowledgement",
                      APPLICATION_ACKNOWLEDGMENT, true, false};
  PRES_precondition(SUB, c.method,
                    listener == nullptr || cookie == nullptr || response == nullptr || storage == nullptr ||
                        writerGuid == nullptr || virtualSn == nullptr || readerVirtualGuid == nullptr ||
                        worker == nullptr,
                    "listener == ((void *)0) || cookie == ((void *)0) || response == ((void *)0) || "
                    "storage == ((void *)0)",
                    return 0);
  PRESPsWriterAcknowledgmentInfo info{};
  // The listener is told the reader by its virtual GUID, in the form of an instance handle.
  PRESTopic_guidToInstanceHandle(&info.subscriptionHandle, readerVirtualGuid);
  info.writerGuid = *writerGuid;
  info.sequenceNumber = *virtualSn;
  info.cookie = octetsOf(cookie);
  // Passed on as received. The response bytes are filled in whatever this says, so a listener has
  // to look here before using them.
  info.validResponse = responseValid;
  info.response = octetsOf(response);
  // Nothing is needed from the record, so fill is empty; info is complete before the record is
  // opened.
  return notifyWriter(
      c, storage, worker, [](PRESPsServiceWriterRW *) {},
      [&](PRESPsWriterListener *l, PRESPsWriter *writer) {
        auto f = reinterpret_cast<PRESPsWriterListener_ApplicationAcknowledgmentFunction>(l->onApplicationAcknowledgment);
        if (f != nullptr) f(l, writer, &info, worker);
      });
}
