// A reader's explicit application acknowledgement: the mode check and the hand-over to the store
// that keeps the acknowledgement state of the reader's virtual writers.
#include "presentation/reader/reader_app_ack.h"

#include "containers/buffer.h"
#include "presentation/collator/reader_collator.h"
#include "presentation/collator/virtual_writer_list.h"
#include "presentation/entity.h"
#include "presentation/pres_log.h"
#include "presentation/reader/reader_queue_operations.h"
#include "presentation/reader/reader_record_access.h"
#include "presentation/reader_queue/reader_queue_virtual.h"
#include "presentation/service/reader_record.h"
#include "presentation/service/service_access.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr const char *READER_TABLE = "pres psReader";
// The fail reason while the arguments are being checked.
constexpr int32_t ARGUMENTS_REFUSED = 0x020D1014;

void setReason(int *failReason, int32_t reason) {
  if (failReason != nullptr) *failReason = reason;
}

// The store's view of the response data: its length and octets, or length 0 and none.
PRESAckResponseData responseViewOf(const PRESSequenceOctet *responseData) {
  PRESAckResponseData view{0, nullptr};
  if (responseData != nullptr && responseData->_length > 0 && responseData->_buffer != nullptr) {
    view.length = static_cast<int32_t>(responseData->_length);
    view.pointer = reinterpret_cast<char *>(responseData->_buffer);
  }
  return view;
}

// The acknowledgement's common part: the record reached with the reader enabled, and whether the
// reader acknowledges explicitly (a reader that does not is warned of and nothing is done).
enum class Reach { Failed, NotExplicit, Explicit };

Reach reachExplicitReader(PRESPsServiceCursors &cursors, PRESPsReader *me, int *failReason, const char *method,
                          PRESPsServiceReaderRW **rwOut) {
  setReason(failReason, PRES_RETCODE_ERROR);
  REDACursor *cursor = nullptr;
  PRESPsServiceReaderRW *rw = PRESPsReader_openEnabledRecord(cursors, me, PRES_PS_SERVICE_ENDPOINT_CURSOR_MAIN, method,
                                                             &cursor, &QEX_LOG_ALREADY_DESTROYED_s, READER_TABLE);
  if (rw == nullptr) return Reach::Failed;
  if (rw->_ackMode <= PRES_APPLICATION_AUTO_ACKNOWLEDGMENT_MODE) {
    PRES_logWarning(SUB, method, &QEX_LOG_ANY_FAILURE_s, "explicit acknowlegment not enabled");
    return Reach::NotExplicit;
  }
  *rwOut = rw;
  return Reach::Explicit;
}

bool isUnkeyed(const PRESPsReader *me) { return PRESPsReader_isUnkeyedKind(me->_parent.parent.guid.objectId); }

}  // namespace

int PRESPsReader_acknowledgeAll(PRESPsReader *me, int *failReason, const PRESSequenceOctet *responseData,
                                REDAWorker *worker) {
  const char *const METHOD = "PRESPsReader_acknowledgeAll";
  setReason(failReason, ARGUMENTS_REFUSED);
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr, "me == ((void *)0) || worker == ((void *)0)",
                    return 0);
  PRESPsServiceCursors cursors(worker, METHOD);
  PRESPsServiceReaderRW *rw = nullptr;
  const Reach reach = reachExplicitReader(cursors, me, failReason, METHOD, &rw);
  if (reach != Reach::Explicit) return reach == Reach::NotExplicit ? 1 : 0;
  const PRESAckResponseData view = responseViewOf(responseData);
  if (isUnkeyed(me)) {
    if (!PRESPsReaderQueue_acknowledgeAllReadSamples(rw->_queue, &view)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "acknowledge all read samples (unkeyed)");
      return 0;
    }
  } else if (!PRESCstReaderCollator_acknowledgeAllReadSamples(rw->_collator, &view)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "acknowledge all read samples (keyed)");
    return 0;
  }
  return 1;
}

int PRESPsReader_acknowledgeSample(PRESPsReader *me, int *failReason, const MIGRtpsGuid *virtualWriterGuid,
                                   const REDASequenceNumber *sn, const PRESSequenceOctet *responseData,
                                   REDAWorker *worker) {
  const char *const METHOD = "PRESPsReader_acknowledgeSample";
  setReason(failReason, ARGUMENTS_REFUSED);
  PRES_precondition(SUB, METHOD,
                    me == nullptr || virtualWriterGuid == nullptr || sn == nullptr || worker == nullptr,
                    "me == ((void *)0) || virtualWriterGuid == ((void *)0) || sn == ((void *)0) || "
                    "worker == ((void *)0)",
                    return 0);
  PRESPsServiceCursors cursors(worker, METHOD);
  PRESPsServiceReaderRW *rw = nullptr;
  const Reach reach = reachExplicitReader(cursors, me, failReason, METHOD, &rw);
  if (reach != Reach::Explicit) return reach == Reach::NotExplicit ? 1 : 0;
  const PRESAckResponseData view = responseViewOf(responseData);
  int modified = 0;
  if (isUnkeyed(me)) {
    if (!PRESPsReaderQueue_acknowledgeVirtualSample(rw->_queue, &modified, nullptr, virtualWriterGuid, sn, &view, 1)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "acknowledge unkeyed virtual sample");
      return 0;
    }
  } else if (!PRESCstReaderCollator_acknowledgeVirtualSample(rw->_collator, &modified, nullptr, virtualWriterGuid, sn,
                                                             &view, 1)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "acknowledge keyed virtual sample");
    return 0;
  }
  return 1;
}

int PRESPsReader_acknowledgeUpThroughSample(PRESPsReader *me, int *failReason, const MIGRtpsGuid *virtualWriterGuid,
                                            const REDASequenceNumber *sn, const PRESSequenceOctet *responseData,
                                            REDAWorker *worker) {
  const char *const METHOD = "PRESPsReader_acknowledgeUpThroughSample";
  setReason(failReason, ARGUMENTS_REFUSED);
  PRES_precondition(SUB, METHOD,
                    me == nullptr || virtualWriterGuid == nullptr || sn == nullptr || worker == nullptr,
                    "me == ((void *)0) || virtualWriterGuid == ((void *)0) || sn == ((void *)0) || "
                    "worker == ((void *)0)",
                    return 0);
  PRESPsServiceCursors cursors(worker, METHOD);
  PRESPsServiceReaderRW *rw = nullptr;
  const Reach reach = reachExplicitReader(cursors, me, failReason, METHOD, &rw);
  if (reach != Reach::Explicit) return reach == Reach::NotExplicit ? 1 : 0;
  const PRESAckResponseData view = responseViewOf(responseData);
  const REDASequenceNumber first{0, 1};
  if (isUnkeyed(me)) {
    if (!PRESPsReaderQueue_acknowledgeVirtualSamples(rw->_queue, nullptr, virtualWriterGuid, &first, sn, &view)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "acknowledge unkeyed virtual sample");
      return 0;
    }
  } else if (!PRESCstReaderCollator_acknowledgeVirtualSamples(rw->_collator, nullptr, virtualWriterGuid, &first, sn,
                                                              &view)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "acknowledge keyed virtual sample");
    return 0;
  }
  return 1;
}
