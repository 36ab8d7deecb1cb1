// A reader's explicit application acknowledgement: the mode check and the hand-over to the store
// that keeps the acknowledgement state of the reader's virtual writers.
#include "presentation/reader/reader_app_ack.h"

#include "containers/buffer.h"
#include "presentation/collator/reader_collator.h"
#include "presentation/entity.h"
#include "presentation/pres_log.h"
#include "presentation/reader/reader_queue_operations.h"
#include "presentation/reader/reader_record.h"
#include "presentation/reader/reader_record_access.h"
#include "presentation/reader_queue/reader_queue_virtual.h"
#include "presentation/service/core/service_access.h"
#include "presentation/store/virtual_writer_list.h"

namespace {

// Passes an application's acknowledgement of received samples on to the store that holds them. The
// public functions check their arguments and name a scope; acknowledge does the rest for all of
// them. It opens the enabled reader's record through the worker's cursor, stops early when the
// reader's mode is not explicit, and then calls either the unkeyed queue or the keyed collator
// with the same view of the response data. Success is told by the return value alone, because
// failReason is set before the work starts and is not changed to an OK code afterwards.
constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr const char *READER_TABLE = "pres psReader";
// The fail reason while the arguments are being checked.
constexpr int32_t ARGUMENTS_REFUSED = 0x020D1014;

void setReason(int *failReason, int32_t reason) {
  if (failReason != nullptr) *failReason = reason;
}

// The store's view of the response data: its length and octets, or length 0 and none.
PRESAckResponseData responseViewOf(const PRESSequenceOctet *responseData) {
  // The view points into the caller's octets without copying them, so the sequence must stay
  // unchanged until the store call returns. A positive length comes only with a non-null pointer:
  // _length 5 with a buffer gives {5, buffer}, while _length 5 with a null _buffer gives {0,
  // nullptr}.
  PRESAckResponseData view{0, nullptr};
  if (responseData != nullptr && responseData->_length > 0 && responseData->_buffer != nullptr) {
    view.length = static_cast<int32_t>(responseData->_length);
    view.pointer = reinterpret_cast<char *>(responseData->_buffer);
  }
  return view;
}

// The kind is read from the object id in the reader's GUID. It decides which store member of the
// record is used: _queue for an unkeyed reader, _collator for a keyed one.
bool isUnkeyed(const PRESPsReader *me) { return PRESPsReader_isUnkeyedKind(me->_parent.parent.guid.objectId); }

// What the application acknowledges.
enum class Scope { AllRead, OneSample, UpThroughSample };

// The three operations after their argument check: the enabled reader's record, the mode gate (a
// reader that does not acknowledge explicitly is warned of and nothing is done), then the store.
int acknowledge(PRESPsReader *me, int *failReason, Scope scope, const MIGRtpsGuid *virtualWriterGuid,
                const REDASequenceNumber *sn, const PRESSequenceOctet *responseData, REDAWorker *worker,
                const char *method) {
  // From here on the arguments are accepted, so a failure to open the record or in the store is
  // reported under the general error code.
  setReason(failReason, PRES_RETCODE_ERROR);
  PRESPsServiceCursors cursors(worker, method);
  REDACursor *cursor = nullptr;
  PRESPsServiceReaderRW *rw = PRESPsReader_openEnabledRecord(cursors, me, PRES_PS_SERVICE_ENDPOINT_CURSOR_MAIN, method,
                                                             &cursor, &QEX_LOG_ALREADY_DESTROYED_s, READER_TABLE);
  if (rw == nullptr) return 0;
  // The comparison relies on the order of the mode values: the automatic mode and whatever lies
  // below it count as not explicit. Such a call returns 1, so the caller sees success although
  // nothing was acknowledged.
  if (rw->_ackMode <= PRES_APPLICATION_AUTO_ACKNOWLEDGMENT_MODE) {
    PRES_logWarning(SUB, method, &QEX_LOG_ANY_FAILURE_s, "explicit acknowlegment not enabled");
    return 1;
  }
  const PRESAckResponseData view = responseViewOf(responseData);
  // Lower end of the range for UpThroughSample. With sn {0, 7} the store is asked to acknowledge
  // {0, 1} through {0, 7} of that virtual writer.
  const REDASequenceNumber first{0, 1};
  const bool unkeyed = isUnkeyed(me);
  int ok = 0;
  // The single-sample calls need somewhere to write this result; it is not passed on to the
  // caller.
  int modified = 0;
  const char *failure = nullptr;
  // Each case picks the store by the reader's kind and sets the failure text beside the call, so
  // the one error log below can name what was tried. A new scope needs both.
  switch (scope) {
    case Scope::AllRead:
      ok = unkeyed ? PRESPsReaderQueue_acknowledgeAllReadSamples(rw->_queue, &view)
                   : PRESCstReaderCollator_acknowledgeAllReadSamples(rw->_collator, &view);
      failure = unkeyed ? "acknowledge all read samples (unkeyed)" : "acknowledge all read samples (keyed)";
      break;
    case Scope::OneSample:
      ok = unkeyed ? PRESPsReaderQueue_acknowledgeVirtualSample(rw->_queue, &modified, nullptr, virtualWriterGuid, sn,
                                                                &view, 1)
                   : PRESCstReaderCollator_acknowledgeVirtualSample(rw->_collator, &modified, nullptr,
                                                                    virtualWriterGuid, sn, &view, 1);
      failure = unkeyed ? "acknowledge unkeyed virtual sample" : "acknowledge keyed virtual sample";
      break;
    case Scope::UpThroughSample:
      ok = unkeyed ? PRESPsReaderQueue_acknowledgeVirtualSamples(rw->_queue, nullptr, virtualWriterGuid, &first, sn,
                                                                 &view)
                   : PRESCstReaderCollator_acknowledgeVirtualSamples(rw->_collator, nullptr, virtualWriterGuid,
                                                                     &first, sn, &view);
      failure = unkeyed ? "acknowledge unkeyed virtual sample" : "acknowledge keyed virtual sample";
      break;
  }
  if (!ok) {
    PRES_logError(SUB, method, &QEX_LOG_ANY_FAILURE_s, failure);
    return 0;
  }
  return 1;
}

}  // namespace

int PRESPsReader_acknowledgeAll(PRESPsReader *me, int *failReason, const PRESSequenceOctet *responseData,
                                REDAWorker *worker) {
  const char *const METHOD = "PRESPsReader_acknowledgeAll";
  // Set before the check, so that a refused argument leaves this reason behind.
  setReason(failReason, ARGUMENTS_REFUSED);
  // responseData is left out of the check on purpose: null is a valid way to acknowledge without a
  // response.
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr, "me == ((void *)0) || worker == ((void *)0)",
                    return 0);
  return acknowledge(me, failReason, Scope::AllRead, nullptr, nullptr, responseData, worker, METHOD);
}

int PRESPsReader_acknowledgeSample(PRESPsReader *me, int *failReason, const MIGRtpsGuid *virtualWriterGuid,
                                   const REDASequenceNumber *sn, const PRESSequenceOctet *responseData,
                                   REDAWorker *worker) {
  const char *const METHOD = "PRESPsReader_acknowledgeSample";
  setReason(failReason, ARGUMENTS_REFUSED);
  PRES_precondition(SUB, METHOD, me == nullptr || virtualWriterGuid == nullptr || sn == nullptr || worker == nullptr,
                    "me == ((void *)0) || virtualWriterGuid == ((void *)0) || sn == ((void *)0) || "
                    "worker == ((void *)0)",
                    return 0);
  return acknowledge(me, failReason, Scope::OneSample, virtualWriterGuid, sn, responseData, worker, METHOD);
}

int PRESPsReader_acknowledgeUpThroughSample(PRESPsReader *me, int *failReason, const MIGRtpsGuid *virtualWriterGuid,
                                            const REDASequenceNumber *sn, const PRESSequenceOctet *responseData,
                                            REDAWorker *worker) {
  const char *const METHOD = "PRESPsReader_acknowledgeUpThroughSample";
  setReason(failReason, ARGUMENTS_REFUSED);
  PRES_precondition(SUB, METHOD, me == nullptr || virtualWriterGuid == nullptr || sn == nullptr || worker == nullptr,
                    "me == ((void *)0) || virtualWriterGuid == ((void *)0) || sn == ((void *)0) || "
                    "worker == ((void *)0)",
                    return 0);
  return acknowledge(me, failReason, Scope::UpThroughSample, virtualWriterGuid, sn, responseData, worker, METHOD);
}
