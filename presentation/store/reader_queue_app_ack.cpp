/*
 * Applies application acknowledgements to virtual writers and works out when remote writers are
 * owed an APP_ACK. The acknowledging calls check the store record, work out the response data to
 * keep and pass the work to a virtual writer or to the whole list. Newly acknowledged samples are
 * then counted for each matching remote writer queue through the store's countFnc. When at least
 * one queue becomes due, the listener is asked once to send. A samplesPerAppAck of -1 turns off
 * the counting, not the acknowledging.
 */
#include "presentation/store/reader_queue_app_ack.h"

#include "containers/inline_list.h"
#include "presentation/collator/collator_common.h"
#include "presentation/service/records/endpoint_property.h"

namespace {

using Store = PRESReaderQueueAppAckStore;
using VW = PRESReaderQueueVirtualWriter;

// Gate for the entry points that acknowledge or confirm. A store in protocol acknowledgement mode
// is refused, as is one without a writer list or a clock. A null store is tested first, and its
// failure is logged under the collator submodule because there is no record to read one from.
bool checkStore(const Store *store, const char *method) {
  PRES_precondition(store != nullptr ? store->submodule : PRESLog_SUBMODULE_COLLATOR, method,
                    store == nullptr || store->virtualWriterList == nullptr || store->clock == nullptr ||
                        store->acknowledgmentKind == PRES_PROTOCOL_ACKNOWLEDGMENT_MODE,
                    "me->_virtualWriterList == ((void *)0) || me->_clock == ((void *)0) || "
                    "me->_property.reliabilityQos.acknowledgmentKind == PRES_PROTOCOL_ACKNOWLEDGMENT_MODE",
                    return false);
  return true;
}

// The response data kept and its expiration: now + the keep duration, or nothing without room
// for responses.
void responseOf(const Store *store, const PRESAckResponseData *in, const PRESAckResponseData **data,
                QEXNtpTime *expiration, const QEXNtpTime **expirationOut) {
  // Without room for responses the caller's data is dropped, even if it was given, and the clock
  // is not read.
  if (store->maxAppAckResponseLength == 0) {
    *data = nullptr;
    *expirationOut = nullptr;
    return;
  }
  // expirationOut will point into the caller's own expiration variable, which must therefore
  // outlive the use of the pointer. At time 100 s with a keep duration of 30 s, the response
  // expires at 130 s.
  QEXNtpTime now{};
  store->clock->getTime(store->clock, &now);
  *expiration = QEXNtpTime_add(now, store->responseKeepDuration);
  *data = in;
  *expirationOut = expiration;
}

VW *virtualWriterOf(const Store *store, VW *virtualWriter, const MIGRtpsGuid *guid, const char *method) {
  // A writer passed in wins and the GUID is then not looked at. With both null the lookup is
  // skipped, and the failure is logged like an unknown GUID.
  if (virtualWriter != nullptr) {
    return virtualWriter;
  }
  VW *found = guid != nullptr ? PRESReaderQueueVirtualWriterList_findVirtualWriter(store->virtualWriterList, guid)
                              : nullptr;
  if (found == nullptr) {
    PRES_logError(store->submodule, method, &QEX_LOG_GET_FAILURE_s, "virtual writer for guid");
  }
  return found;
}

// The count of sequence numbers first..last, 0xFFFFFFFF when it does not fit 32 bits.
uint32_t rangeCount(const REDASequenceNumber &first, const REDASequenceNumber &last) {
  // Both ends count, so 5..9 gives 5. A reversed interval such as 9..5 gives -3 and is reported as
  // 0.
  const int64_t n = REDASequenceNumber_toInt64(last) - REDASequenceNumber_toInt64(first) + 1;
  if (n < 0) return 0;
  return n > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<uint32_t>(n);
}

// Reports the acknowledged counts of the virtual writers of an update list and empties it.
void reportUpdated(const Store *store, REDAInlineList *updated, const char *method) {
  // Each node is unlinked before its writer is reported, which is what lets the loop end. The list
  // is drained even when samplesPerAppAck is -1, since its head is a local variable of the caller
  // and no writer may stay linked to it.
  while (REDAInlineListNode *n = REDAInlineList_getFirst(updated)) {
    VW *vw = PRESReaderQueueVirtualWriter_fromUpdateNode(n);
    REDAInlineList_removeNodeEA(updated, n);
    if (store->samplesPerAppAck != -1) {
      PRESReaderQueueAppAckStore_assertAckedRemoteWritersFromVirtualWriter(store, vw, vw->acknowledgedSampleCount,
                                                                          method);
    }
  }
}

}  // namespace

// With a threshold of 10 and 7 unreported, n = 2 gives 9 and returns 0; a further n = 3 would make
// 12, is capped at 10, resets the count to 0 and returns 1. The excess of 2 is not carried over.
int PRESReaderQueueAppAckStore_countAcknowledged(int32_t *unreported, int32_t threshold, uint32_t n) {
  // A negative threshold means never due, and the count is left alone. A threshold of 0 makes
  // every call due, even with n = 0.
  if (threshold < 0) {
    return 0;
  }
  const uint32_t t = static_cast<uint32_t>(threshold);
  if (n > t) {
    *unreported = threshold;
  } else {
    // Added in 64 bits, so the sum cannot wrap; the cap then keeps the result within int32_t.
    const uint64_t sum = static_cast<uint64_t>(static_cast<uint32_t>(*unreported)) + n;
    *unreported = sum > t ? threshold : static_cast<int32_t>(sum);
  }
  if (static_cast<uint32_t>(*unreported) >= t) {
    *unreported = 0;
    return 1;
  }
  return 0;
}

int PRESReaderQueueAppAckStore_acknowledgeVirtualSample(const Store *store, int *modified, VW *virtualWriter,
                                                        const MIGRtpsGuid *virtualWriterGuid,
                                                        const REDASequenceNumber *virtualSn,
                                                        const PRESAckResponseData *responseData, int persistNow,
                                                        const char *method) {
  // The store check must come first, because everything after it reads the store. A null sequence
  // number fails without a log entry, and *modified is left as it was in either case.
  if (!checkStore(store, method) || virtualSn == nullptr) {
    return 0;
  }
  int ignored = 0;
  int *changed = modified != nullptr ? modified : &ignored;
  *changed = 0;
  VW *vw = virtualWriterOf(store, virtualWriter, virtualWriterGuid, method);
  if (vw == nullptr) {
    return 0;
  }
  const PRESAckResponseData *data = nullptr;
  QEXNtpTime expiration{};
  const QEXNtpTime *expirationOut = nullptr;
  responseOf(store, responseData, &data, &expiration, &expirationOut);
  if (!PRESReaderQueueVirtualWriter_acknowledgeVirtualSample(vw, store->virtualReader, changed, virtualSn, data,
                                                             expirationOut, persistNow)) {
    PRES_logError(store->submodule, method, &QEX_LOG_ANY_FAILURE_s, "acknowledge virtual sample on virtual writer");
    return 0;
  }
  // Acknowledging a number again changes nothing and must not be counted twice towards the
  // threshold.
  if (*changed && store->samplesPerAppAck != -1) {
    PRESReaderQueueAppAckStore_assertAckedRemoteWritersFromVirtualWriter(store, vw, 1, method);
  }
  // Runs even when nothing changed, but not after a failed acknowledgement, which has returned
  // above.
  PRESReaderQueueVirtualWriterList_deleteReadSequenceNumber(vw, virtualSn);
  return 1;
}

int PRESReaderQueueAppAckStore_acknowledgeVirtualSamples(const Store *store, VW *virtualWriter,
                                                         const MIGRtpsGuid *virtualWriterGuid,
                                                         const REDASequenceNumber *firstSn,
                                                         const REDASequenceNumber *lastSn,
                                                         const PRESAckResponseData *responseData, const char *method) {
  if (!checkStore(store, method) || firstSn == nullptr || lastSn == nullptr) {
    return 0;
  }
  VW *vw = virtualWriterOf(store, virtualWriter, virtualWriterGuid, method);
  if (vw == nullptr) {
    return 0;
  }
  const PRESAckResponseData *data = nullptr;
  QEXNtpTime expiration{};
  const QEXNtpTime *expirationOut = nullptr;
  responseOf(store, responseData, &data, &expiration, &expirationOut);
  int changed = 0;
  if (!PRESReaderQueueVirtualWriter_acknowledgeVirtualSamples(vw, &changed, store->virtualReader, firstSn, lastSn,
                                                              data, expirationOut)) {
    PRES_logError(store->submodule, method, &QEX_LOG_ANY_FAILURE_s, "acknowledge virtual samples on virtual writer");
    return 0;
  }
  // changed is a flag and not a count, so the number passed on is the length of the interval,
  // capped at 32 bits.
  if (changed && store->samplesPerAppAck != -1) {
    PRESReaderQueueAppAckStore_assertAckedRemoteWritersFromVirtualWriter(store, vw, rangeCount(*firstSn, *lastSn),
                                                                        method);
  }
  return 1;
}

int PRESReaderQueueAppAckStore_acknowledgeAllReadSamples(const Store *store, const PRESAckResponseData *responseData,
                                                         const char *method) {
  if (!checkStore(store, method)) {
    return 0;
  }
  // Relies on the order of the acknowledgement kinds: only a kind that ranks above automatic
  // application acknowledgement gets past this check.
  PRES_precondition(store->submodule, method, store->acknowledgmentKind <= PRES_APPLICATION_AUTO_ACKNOWLEDGMENT_MODE,
                    "self->_property.reliabilityQos.acknowledgmentKind <= PRES_APPLICATION_AUTO_ACKNOWLEDGMENT_MODE",
                    return 0);
  const PRESAckResponseData *data = nullptr;
  QEXNtpTime expiration{};
  const QEXNtpTime *expirationOut = nullptr;
  responseOf(store, responseData, &data, &expiration, &expirationOut);
  REDAInlineList updated;
  REDAInlineList_init(&updated);
  if (!PRESReaderQueueVirtualWriterList_acknowledgeAllReadSamples(store->virtualWriterList, &updated,
                                                                  store->virtualReader, data, expirationOut)) {
    PRES_logError(store->submodule, method, &QEX_LOG_ANY_FAILURE_s, "acknowledge all read samples");
    // Writers may already be linked when the call fails. They must be taken off before the local
    // list head goes out of scope; they are not reported.
    REDAInlineList_removeAllNodesEA(&updated);
    return 0;
  }
  reportUpdated(store, &updated, method);
  return 1;
}

// A confirmation can itself leave writers to report, so it ends like the acknowledge-all method
// and may make another APP_ACK due. The time comes from the caller here, not from the store's
// clock.
int PRESReaderQueueAppAckStore_confirmAcknowledgement(const Store *store, const MIGRtpsGuid *remoteWriterGuid,
                                                      MIGRtpsAppAck *appAckConf, const QEXNtpTime *now,
                                                      const char *method) {
  if (!checkStore(store, method)) {
    return 0;
  }
  REDAInlineList updated;
  REDAInlineList_init(&updated);
  if (!PRESReaderQueueVirtualWriterList_confirmAcknowledgement(store->virtualWriterList, &updated,
                                                               store->virtualReader, remoteWriterGuid, appAckConf,
                                                               now)) {
    REDAInlineList_removeAllNodesEA(&updated);
    return 0;
  }
  reportUpdated(store, &updated, method);
  return 1;
}

void PRESReaderQueueAppAckStore_assertAckedRemoteWritersFromVirtualWriter(const Store *store, VW *virtualWriter,
                                                                          uint32_t n, const char *method) {
  if (store == nullptr || virtualWriter == nullptr || store->countFnc == nullptr) {
    return;
  }
  bool due = false;
  REDASkiplistNode *node = nullptr;
  REDASkiplist_gotoTopNode(&virtualWriter->physicalWriterList, &node);
  while (REDASkiplist_gotoNextNode(&virtualWriter->physicalWriterList, &node)) {
    auto *pw = static_cast<PRESReaderQueuePhysicalWriter *>(node->userData);
    // countFnc receives the queue as an untyped pointer and knows only its own store's kind, so
    // queues of other stores must not reach it.
    if (pw->ownerKind != store->ownerKind) {
      continue;
    }
    // The cast below needs the list node to be the first member of PRESReaderQueueWriterNode.
    for (REDAInlineListNode *w = REDAInlineList_getFirst(&pw->writerList); w != nullptr; w = w->next) {
      void *writerQueue = reinterpret_cast<PRESReaderQueueWriterNode *>(w)->writer;
      // No early exit once one queue is due: each queue keeps its own count and has to see these n
      // samples.
      if (writerQueue != nullptr && store->countFnc(writerQueue, n)) {
        virtualWriter->waitingForAppAckConf = 1;
        due = true;
      }
    }
  }
  // Called after the walk, so three due queues still cause one call. A listener that fails is only
  // logged; the acknowledgement has already been made and the callers still return 1.
  if (due && store->listenerSet && store->listener != nullptr && store->listener->onSendAppAck != nullptr &&
      !store->listener->onSendAppAck(store->listener, store->listenerParam)) {
    PRES_logError(store->submodule, method, &QEX_LOG_ANY_FAILURE_s, "sent AppAck message");
  }
}
