/*
 * Carries events of the presentation layer's readers and writers to the callbacks of an
 * application listener. A status event passes through forwardReader or forwardWriter, which find
 * the entity and pick the callback, and then through forwardStatus, which converts the status. The
 * other events prepare their arguments in their own forwarder. Both ways end in runCallback, which
 * keeps the running callback recorded on the entity during the call. Records and loans made for a
 * callback last only until it returns, so it must not keep pointers to them. Failures are logged,
 * and the return codes do not report a skipped callback.
 */
#include "api/base/listener_forwarders.h"

#include <cstring>
#include <type_traits>

#include "api/base/api_log.h"
#include "api/base/cookie_conversions.h"
#include "api/base/status_conversions.h"
#include "api/domain/entity.h"
#include "api/domain/participant_listener_forwarders.h"
#include "api/pubsub/data_reader.h"
#include "api/pubsub/data_writer.h"
#include "korvane/dds_acknowledgment_info.h"
#include "korvane/dds_log.h"
#include "korvane/dds_status_mask.h"
#include "presentation/writer/writer_history_callbacks.h"

namespace {

constexpr uint32_t READER_SUB = DDS_SUBMODULE_MASK_SUBSCRIPTION;
constexpr uint32_t WRITER_SUB = DDS_SUBMODULE_MASK_PUBLICATION;
constexpr uint32_t M = QEXLog_MODULE_DDS;
constexpr uint32_t G = 0xA3;

const QEXLogMessage LOG_GET_s = {QEXLog_makeId(M, G, 0x00), "!get %s\n"};
// Logged when the callback record cannot be set, the one case in which runCallback skips an
// existing callback of a known entity.
const QEXLogMessage LOG_CALLBACK_NOT_CALLED = {QEXLog_makeId(M, G, 0x01),
                                               "INTERNAL ERROR: user callback not called\n"};
// The argument is the whole text, so a refused cookie loan prints "!Failed to convert cookie".
const QEXLogMessage LOG_FAILURE_s = {QEXLog_makeId(M, G, 0x02), "!%s\n"};

// The status record of one callback: initialized before the conversion, finalized after the
// call, whatever happened in between.
template <typename D>
struct LocalStatus {
  // Value initialization gives a defined start to the statuses that have no initialize operation,
  // which matters when the callback runs after a conversion that failed.
  D value{};
  LocalStatus() {
    // Only the two incompatible QoS statuses have to be initialized and finalized, because they
    // carry a sequence of policy counts. The compile-time test also keeps the call out of the
    // other instantiations, for which no overload of initialize exists.
    if constexpr (std::is_same_v<D, DDS_OfferedIncompatibleQosStatus> ||
                  std::is_same_v<D, DDS_RequestedIncompatibleQosStatus>) {
      (void)initialize(&value);
    }
  }
  // Runs after an explicit finalize as well, so the finalize operations have to accept a record
  // that is already finalized. The result is dropped, since a destructor has no caller to give it
  // to.
  ~LocalStatus() { (void)finalize(); }
  DDS_ReturnCode_t finalize() {
    if constexpr (std::is_same_v<D, DDS_OfferedIncompatibleQosStatus>) {
      return DDS_OfferedIncompatibleQosStatus_finalize(&value);
    } else if constexpr (std::is_same_v<D, DDS_RequestedIncompatibleQosStatus>) {
      return DDS_RequestedIncompatibleQosStatus_finalize(&value);
    } else {
      return DDS_RETCODE_OK;
    }
  }
  // Copying is ruled out so that one object alone answers for finalizing the record.
  LocalStatus(const LocalStatus &) = delete;
  LocalStatus &operator=(const LocalStatus &) = delete;

 private:
  static DDS_ReturnCode_t initialize(DDS_OfferedIncompatibleQosStatus *s) {
    return DDS_OfferedIncompatibleQosStatus_initialize(s);
  }
  static DDS_ReturnCode_t initialize(DDS_RequestedIncompatibleQosStatus *s) {
    return DDS_RequestedIncompatibleQosStatus_initialize(s);
  }
};

// A null reader gives a null entity, which runCallback reports, so the forwarders need no test of
// their own. writerOf does the same for writers.
DDS_DataReader *readerOf(PRESPsReader *reader) {
  return reader != nullptr ? DDS_DataReader_get_from_presentation_readerI(reader) : nullptr;
}
DDS_DataWriter *writerOf(PRESPsWriter *writer) {
  return writer != nullptr ? DDS_DataWriter_get_from_presentation_writerI(writer) : nullptr;
}

// Runs call() as a listener callback of entity on worker: the callback recorded (entity
// operations forbidden unless allowRecursion), the worker made the thread's participant worker,
// and the record cleared afterwards. False, with nothing called, when the entity is unknown or
// the record cannot be made.
// A callback the copy lacks is not called: the listener was replaced by one without it after the
// presentation layer had chosen this level by the mask of before.
template <typename Callback, typename Call>
bool runCallback(uint32_t submodule, const char *method, DDS_Entity *entity, DDS_StatusMask status,
                 bool allowRecursion, REDAWorker *worker, Callback callback, Call call) {
  // Tested before the entity, so an absent callback is passed over without a log entry even when
  // the entity is unknown too.
  if (callback == nullptr) return false;
  if (entity == nullptr) {
    DDSLog_error(submodule, method, &DDS_LOG_GET_FAILURE_s, "entity");
    return false;
  }
  // A refusal returns from here, so the clearing below never touches an entity on which no record
  // was made.
  if (!DDS_Entity_set_callback_infoI(entity, status, allowRecursion ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE,
                                     worker)) {
    DDSLog_error(submodule, method, &LOG_CALLBACK_NOT_CALLED);
    return false;
  }
  (void)DDS_DomainParticipant_set_workerI(DDS_Entity_get_participantI(entity), worker);
  // Runs in this thread and before the function returns, which is why the lambdas may capture the
  // forwarder's locals by reference.
  call();
  (void)DDS_Entity_clear_callback_infoI(entity, worker);
  // True says that the callback was called, not that the record was cleared. The forwarders here
  // drop the result.
  return true;
}

// How a failed conversion is handled by a status forwarder.
enum class OnFailure {
  Ignore,      // the callback runs with what the conversion left
  SkipGet,     // "!get %s" with the status's name, no callback
  SkipFailed,  // "ERROR: Failed to get %s" with "status", no callback
};

// The choice follows the target type D, not the source P: a PRESLivelinessChangedStatus becomes a
// DDS_LivelinessChangedStatus for a reader but a DDS_ReliableReaderActivityChangedStatus for a
// writer. Four conversions, those of the rejected, lost and two incompatible QoS statuses, return
// a code of their own; the rest return nothing and reach the DDS_RETCODE_OK at the end.
template <typename D, typename P>
DDS_ReturnCode_t convert(D *to, const P *from) {
  if constexpr (std::is_same_v<D, DDS_SampleRejectedStatus>) {
    return DDS_SampleRejectedStatus_from_presentation_status(to, from);
  } else if constexpr (std::is_same_v<D, DDS_SampleLostStatus>) {
    return DDS_SampleLostStatus_from_presentation_status(to, from);
  } else if constexpr (std::is_same_v<D, DDS_RequestedIncompatibleQosStatus>) {
    return DDS_RequestedIncompatibleQosStatus_from_presentation_status(to, from);
  } else if constexpr (std::is_same_v<D, DDS_OfferedIncompatibleQosStatus>) {
    return DDS_OfferedIncompatibleQosStatus_from_presentation_status(to, from);
  } else if constexpr (std::is_same_v<D, DDS_RequestedDeadlineMissedStatus>) {
    DDS_RequestedDeadlineMissedStatus_from_presentation_status(to, from);
  } else if constexpr (std::is_same_v<D, DDS_LivelinessChangedStatus>) {
    DDS_LivelinessChangedStatus_from_presentation_status(to, from);
  } else if constexpr (std::is_same_v<D, DDS_SubscriptionMatchedStatus>) {
    DDS_SubscriptionMatchedStatus_from_presentation_status(to, from);
  } else if constexpr (std::is_same_v<D, DDS_OfferedDeadlineMissedStatus>) {
    DDS_OfferedDeadlineMissedStatus_from_presentation_status(to, from);
  } else if constexpr (std::is_same_v<D, DDS_LivelinessLostStatus>) {
    DDS_LivelinessLostStatus_from_presentation_status(to, from);
  } else if constexpr (std::is_same_v<D, DDS_PublicationMatchedStatus>) {
    DDS_PublicationMatchedStatus_from_presentation_status(to, from);
  } else if constexpr (std::is_same_v<D, DDS_ReliableWriterCacheChangedStatus>) {
    DDS_ReliableWriterCacheChangedStatus_from_presentation_status(to, from);
  } else if constexpr (std::is_same_v<D, DDS_ReliableReaderActivityChangedStatus>) {
    DDS_ReliableReaderActivityChangedStatus_from_presentation_status(to, from);
  } else {
    // A status type added without a branch of its own stops the build here instead of falling into
    // the wrong conversion.
    static_assert(std::is_same_v<D, DDS_ServiceRequestAcceptedStatus>);
    DDS_ServiceRequestAcceptedStatus_from_presentation_status(to, from);
  }
  return DDS_RETCODE_OK;
}

// The status forwarders of both kinds of endpoint: convert, find the entity, run the callback,
// finalize the record.
template <typename D, typename P, typename Entity, typename Callback>
DDS_ReturnCode_t forwardStatus(uint32_t submodule, const char *method, OnFailure onFailure, const char *statusName,
                               Entity *entity, const P *status, DDS_StatusMask bit, void *listenerData,
                               Callback callback, REDAWorker *worker) {
  // Lives in this frame, so the address given to the callback is good only during the call, and
  // each way out of the function destroys it.
  LocalStatus<D> local;
  // The code returned here is that of finalizing the untouched record, so it does not tell the
  // caller that the status was missing.
  if (status == nullptr) {
    DDSLog_error(submodule, method, &DDS_LOG_GET_FAILURE_s, "status");
    return local.finalize();
  }
  const DDS_ReturnCode_t converted = convert(&local.value, status);
  // With Ignore the test is false whatever the code, and the callback still runs. The other two
  // modes leave the callback out and differ only in their log text.
  if (converted != DDS_RETCODE_OK && onFailure != OnFailure::Ignore) {
    if (onFailure == OnFailure::SkipGet) {
      DDSLog_error(submodule, method, &LOG_GET_s, statusName);
    } else {
      DDSLog_error(submodule, method, &DDS_LOG_GET_FAILURE_s, "status");
    }
    return local.finalize();
  }
  (void)runCallback(submodule, method, entity != nullptr ? &entity->_entity : nullptr, bit, true, worker, callback,
                    [&] { callback(listenerData, entity, &local.value); });
  // Only the finalize code is returned. For a status without a finalize operation that is
  // DDS_RETCODE_OK, whether or not the callback ran.
  return local.finalize();
}

// pick is a function that selects one callback from the listener, not the callback itself. The
// selected pointer is passed on by value, so the null test in runCallback and the call that
// follows use the same one even if the listener record changes in between.
template <typename D, typename P, typename Callback>
DDS_ReturnCode_t forwardReader(const char *method, OnFailure onFailure, const char *statusName,
                               const DDS_DataReaderListener *listener, PRESPsReader *reader, const P *status,
                               DDS_StatusMask bit, Callback pick, REDAWorker *worker) {
  // Has to come before pick and listener_data read the listener. A missing listener is logged and
  // still answered with DDS_RETCODE_OK.
  if (listener == nullptr) {
    DDSLog_error(READER_SUB, method, &DDS_LOG_GET_FAILURE_s, "listener");
    return DDS_RETCODE_OK;
  }
  return forwardStatus<D>(READER_SUB, method, onFailure, statusName, readerOf(reader), status, bit,
                          listener->listener_data, pick(*listener), worker);
}

// Takes no status name and passes null for it. That works only while no writer forwarder uses
// OnFailure::SkipGet, the one mode that prints the name.
template <typename D, typename P, typename Callback>
DDS_ReturnCode_t forwardWriter(const char *method, OnFailure onFailure, const DDS_DataWriterListener *listener,
                               PRESPsWriter *writer, const P *status, DDS_StatusMask bit, Callback pick,
                               REDAWorker *worker) {
  if (listener == nullptr) {
    DDSLog_error(WRITER_SUB, method, &DDS_LOG_GET_FAILURE_s, "listener");
    return DDS_RETCODE_OK;
  }
  return forwardStatus<D>(WRITER_SUB, method, onFailure, nullptr, writerOf(writer), status, bit,
                          listener->listener_data, pick(*listener), worker);
}

// A cookie of the presentation layer lent to a local cookie for one callback; empty when the loan
// is refused (logged).
struct LentCookie {
  DDS_Cookie_t cookie;
  bool lent = false;
  LentCookie(const PRESSequenceOctet *source, const char *method) {
    // The null test comes first, so the conversion is not given a null source. Zero from the
    // conversion means success. After a refusal the object stays usable: the data request, data
    // return and sample removed callbacks still run, with a cookie to which nothing was lent.
    lent = source != nullptr && DDS_Cookie_from_presentation_cookieI(&cookie, source) == 0;
    if (!lent) DDSLog_error(WRITER_SUB, method, &LOG_FAILURE_s, "Failed to convert cookie");
  }
  // The octets belong to the presentation layer, so the loan is ended before the cookie member
  // goes away. The flag keeps unloan from a sequence that never received a loan.
  ~LentCookie() {
    if (lent) (void)DDS_OctetSeq_unloan(&cookie.value);
  }
  // A copy would carry the lent flag along and end the same loan a second time.
  LentCookie(const LentCookie &) = delete;
  LentCookie &operator=(const LentCookie &) = delete;
};

// Serves the writer forwarders that do not go through forwardWriter. On false the caller must
// return at once, because its next steps read the listener's members.
bool writerListenerPresent(const DDS_DataWriterListener *listener, const char *method) {
  if (listener != nullptr) return true;
  DDSLog_error(WRITER_SUB, method, &DDS_LOG_GET_FAILURE_s, "listener");
  return false;
}

}  // namespace

// The conversion of this status returns no code, so convert gives DDS_RETCODE_OK and the choice of
// Ignore has no effect on what happens.
DDS_ReturnCode_t DDS_DataReaderListener_forward_onRequestedDeadlineMissed(
    const DDS_DataReaderListener *listener, PRESPsReader *reader, const PRESRequestedDeadlineMissedStatus *status,
    REDAWorker *worker) {
  return forwardReader<DDS_RequestedDeadlineMissedStatus>(
      "DDS_DataReaderListener_forward_onRequestedDeadlineMissed", OnFailure::Ignore, nullptr, listener, reader,
      status, DDS_REQUESTED_DEADLINE_MISSED_STATUS,
      [](const DDS_DataReaderListener &l) { return l.on_requested_deadline_missed; }, worker);
}

// A failed conversion logs the status name given here and skips the callback, so the application
// is not shown a policy sequence that may be incomplete.
DDS_ReturnCode_t DDS_DataReaderListener_forward_onRequestedIncompatibleQos(
    const DDS_DataReaderListener *listener, PRESPsReader *reader, const PRESRequestedIncompatibleQosStatus *status,
    REDAWorker *worker) {
  return forwardReader<DDS_RequestedIncompatibleQosStatus>(
      "DDS_DataReaderListener_forward_onRequestedIncompatibleQos()", OnFailure::SkipGet,
      "DDS_RequestedIncompatibleQosStatus", listener, reader, status, DDS_REQUESTED_INCOMPATIBLE_QOS_STATUS,
      [](const DDS_DataReaderListener &l) { return l.on_requested_incompatible_qos; }, worker);
}

// Treated like the incompatible QoS status: a rejection that cannot be converted is withheld,
// while the sample lost forwarder lets a failed conversion through to the callback.
DDS_ReturnCode_t DDS_DataReaderListener_forward_onSampleRejected(const DDS_DataReaderListener *listener,
                                                                 PRESPsReader *reader,
                                                                 const PRESSampleRejectedStatus *status,
                                                                 REDAWorker *worker) {
  return forwardReader<DDS_SampleRejectedStatus>(
      "DDS_DataReaderListener_forward_onSampleRejected()", OnFailure::SkipGet, "DDS_SampleRejectedStatus", listener,
      reader, status, DDS_SAMPLE_REJECTED_STATUS,
      [](const DDS_DataReaderListener &l) { return l.on_sample_rejected; }, worker);
}

DDS_ReturnCode_t DDS_DataReaderListener_forward_onLivelinessChanged(const DDS_DataReaderListener *listener,
                                                                    PRESPsReader *reader,
                                                                    const PRESLivelinessChangedStatus *status,
                                                                    REDAWorker *worker) {
  return forwardReader<DDS_LivelinessChangedStatus>(
      "DDS_DataReaderListener_forward_onLivelinessChanged()", OnFailure::Ignore, nullptr, listener, reader, status,
      DDS_LIVELINESS_CHANGED_STATUS, [](const DDS_DataReaderListener &l) { return l.on_liveliness_changed; },
      worker);
}

DDS_ReturnCode_t DDS_DataReaderListener_forward_onSampleLost(const DDS_DataReaderListener *listener,
                                                             PRESPsReader *reader, const PRESSampleLostStatus *status,
                                                             REDAWorker *worker) {
  // A reason the application does not know reaches it as 0.
  return forwardReader<DDS_SampleLostStatus>(
      "DDS_DataReaderListener_forward_onSampleLost()", OnFailure::Ignore, nullptr, listener, reader, status,
      DDS_SAMPLE_LOST_STATUS, [](const DDS_DataReaderListener &l) { return l.on_sample_lost; }, worker);
}

DDS_ReturnCode_t DDS_DataReaderListener_forward_onSubscriptionMatched(const DDS_DataReaderListener *listener,
                                                                      PRESPsReader *reader,
                                                                      const PRESSubscriptionMatchStatus *status,
                                                                      REDAWorker *worker) {
  return forwardReader<DDS_SubscriptionMatchedStatus>(
      "DDS_DataReaderListener_forward_onSubscriptionMatched()", OnFailure::Ignore, nullptr, listener, reader, status,
      DDS_SUBSCRIPTION_MATCHED_STATUS, [](const DDS_DataReaderListener &l) { return l.on_subscription_matched; },
      worker);
}

// There is no status to convert and no code to return, so this forwarder calls runCallback itself
// instead of going through forwardStatus.
void DDS_DataReaderListener_forward_onDataAvailable(const DDS_DataReaderListener *listener, PRESPsReader *reader,
                                                    REDAWorker *worker) {
  static const char *const METHOD = "DDS_DataReaderListener_forward_onDataAvailable()";
  // Must precede the runCallback call, whose arguments already read on_data_available from the
  // listener.
  if (listener == nullptr) {
    DDSLog_error(READER_SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "listener");
    return;
  }
  DDS_DataReader *ddsReader = readerOf(reader);
  (void)runCallback(READER_SUB, METHOD, ddsReader != nullptr ? &ddsReader->_entity : nullptr,
                    DDS_DATA_AVAILABLE_STATUS, true, worker, listener->on_data_available,
                    [&] { listener->on_data_available(listener->listener_data, ddsReader); });
}

DDS_ReturnCode_t DDS_DataWriterListener_forward_onOfferedDeadlineMissedI(
    const DDS_DataWriterListener *listener, PRESPsWriter *writer, const PRESOfferedDeadlineMissedStatus *status,
    REDAWorker *worker) {
  return forwardWriter<DDS_OfferedDeadlineMissedStatus>(
      "DDS_DataWriterListener_forward_onOfferedDeadlineMissedI", OnFailure::Ignore, listener, writer, status,
      DDS_OFFERED_DEADLINE_MISSED_STATUS,
      [](const DDS_DataWriterListener &l) { return l.on_offered_deadline_missed; }, worker);
}

// The only forwarder that uses SkipFailed: a failed conversion is logged with the plain word
// "status" instead of the type's name, and the callback is left out.
DDS_ReturnCode_t DDS_DataWriterListener_forward_onOfferedIncompatibleQosI(
    const DDS_DataWriterListener *listener, PRESPsWriter *writer, const PRESOfferedIncompatibleQosStatus *status,
    REDAWorker *worker) {
  return forwardWriter<DDS_OfferedIncompatibleQosStatus>(
      "DDS_DataWriterListener_forward_onOfferedIncompatibleQosI", OnFailure::SkipFailed, listener, writer, status,
      DDS_OFFERED_INCOMPATIBLE_QOS_STATUS,
      [](const DDS_DataWriterListener &l) { return l.on_offered_incompatible_qos; }, worker);
}

DDS_ReturnCode_t DDS_DataWriterListener_forward_onLivelinessLostI(const DDS_DataWriterListener *listener,
                                                                  PRESPsWriter *writer,
                                                                  const PRESLivelinessLostStatus *status,
                                                                  REDAWorker *worker) {
  return forwardWriter<DDS_LivelinessLostStatus>(
      "DDS_DataWriterListener_forward_onLivelinessLostI", OnFailure::Ignore, listener, writer, status,
      DDS_LIVELINESS_LOST_STATUS, [](const DDS_DataWriterListener &l) { return l.on_liveliness_lost; }, worker);
}

DDS_ReturnCode_t DDS_DataWriterListener_forward_onPublicationMatchedI(const DDS_DataWriterListener *listener,
                                                                      PRESPsWriter *writer,
                                                                      const PRESPublicationMatchStatus *status,
                                                                      REDAWorker *worker) {
  return forwardWriter<DDS_PublicationMatchedStatus>(
      "DDS_DataWriterListener_forward_onPublicationMatchedI", OnFailure::Ignore, listener, writer, status,
      DDS_PUBLICATION_MATCHED_STATUS, [](const DDS_DataWriterListener &l) { return l.on_publication_matched; },
      worker);
}

// What the presentation layer reports as the state of the reliable queue reaches the application
// as the reliable writer cache status.
DDS_ReturnCode_t DDS_DataWriterListener_forward_onPublicationReliableQueueI(
    const DDS_DataWriterListener *listener, PRESPsWriter *writer, const PRESPublicationReliableQueueStatus *status,
    REDAWorker *worker) {
  return forwardWriter<DDS_ReliableWriterCacheChangedStatus>(
      "DDS_DataWriterListener_forward_onPublicationReliableQueueI", OnFailure::Ignore, listener, writer, status,
      DDS_RELIABLE_WRITER_CACHE_CHANGED_STATUS,
      [](const DDS_DataWriterListener &l) { return l.on_reliable_writer_cache_changed; }, worker);
}

// Shares its source type with the reader's liveliness forwarder; the explicit template argument is
// what makes it a report on the activity of reliable readers.
DDS_ReturnCode_t DDS_DataWriterListener_forward_onLivelinessChangedI(const DDS_DataWriterListener *listener,
                                                                     PRESPsWriter *writer,
                                                                     const PRESLivelinessChangedStatus *status,
                                                                     REDAWorker *worker) {
  return forwardWriter<DDS_ReliableReaderActivityChangedStatus>(
      "DDS_DataWriterListener_forward_onLivelinessChangedI", OnFailure::Ignore, listener, writer, status,
      DDS_RELIABLE_READER_ACTIVITY_CHANGED_STATUS,
      [](const DDS_DataWriterListener &l) { return l.on_reliable_reader_activity_changed; }, worker);
}

DDS_ReturnCode_t DDS_DataWriterListener_forward_onServiceRequestAcceptedI(
    const DDS_DataWriterListener *listener, PRESPsWriter *writer, const PRESServiceRequestAcceptedStatus *status,
    REDAWorker *worker) {
  return forwardWriter<DDS_ServiceRequestAcceptedStatus>(
      "DDS_DataWriterListener_forward_onServiceRequestAcceptedI", OnFailure::Ignore, listener, writer, status,
      DDS_SERVICE_REQUEST_ACCEPTED_STATUS,
      [](const DDS_DataWriterListener &l) { return l.on_service_request_accepted; }, worker);
}

// Rebuilds the presentation locator as an interface locator on the stack for the length of one
// callback. The handle is passed through as received.
void DDS_DataWriterListener_forward_onDestinationUnreachableI(const DDS_DataWriterListener *listener,
                                                              PRESPsWriter *writer, const PRESInstanceHandle *handle,
                                                              const QEXNetioLocator *locator, REDAWorker *worker) {
  static const char *const METHOD = "DDS_DataWriterListener_forward_onDestinationUnreachableI";
  if (!writerListenerPresent(listener, METHOD)) return;
  // Checked before the first field is read. Unlike a refused cookie, a missing locator leaves the
  // callback out, as there would be no destination to report.
  if (locator == nullptr) {
    DDSLog_error(WRITER_SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "locator");
    return;
  }
  DDS_Locator_t destination;
  destination.kind = locator->kind;
  destination.port = locator->port;
  // Copied byte for byte, so the address stays in network order. The length is that of the
  // destination array, which the source has to fill.
  std::memcpy(destination.address, locator->address.network_ordered_value, sizeof destination.address);
  // At most the eight ids a locator can list, lent to the locator for the call.
  constexpr DDS_Long kMaxIds = QEX_NETIO_LOCATOR_ENCAPSULATION_COUNT_MAX;
  // Backing store of the lent sequence. It is declared outside the block below because the
  // callback reads it after that block has ended.
  DDS_EncapsulationId_t ids[kMaxIds] = {};
  bool lent = false;
  if (locator->encapsulationCount > 0) {
    // The count is cut to kMaxIds before it becomes signed: 10 listed ids give 8, and 3 give 3.
    // Without the cut the loop would write past the end of ids.
    const DDS_Long count =
        locator->encapsulationCount < static_cast<uint32_t>(kMaxIds) ? static_cast<DDS_Long>(locator->encapsulationCount)
                                                                     : kMaxIds;
    for (DDS_Long i = 0; i < count; ++i) ids[i] = locator->encapsulation[i];
    // count is the length and kMaxIds the capacity, which matches the real size of ids. With no
    // ids listed the loan is skipped and the sequence stays as it was constructed.
    lent = DDS_EncapsulationIdSeq_loan_contiguous(&destination.encapsulations, ids, count, kMaxIds) != 0;
  }
  DDS_DataWriter *ddsWriter = writerOf(writer);
  (void)runCallback(WRITER_SUB, METHOD, ddsWriter != nullptr ? &ddsWriter->_entity : nullptr,
                    DDS_DESTINATION_UNREACHABLE_STATUS, true, worker, listener->on_destination_unreachable,
                    [&] { listener->on_destination_unreachable(listener->listener_data, ddsWriter, handle, &destination); });
  // The loan ends only after the callback has returned, and before destination and ids go out of
  // scope.
  if (lent) (void)DDS_EncapsulationIdSeq_unloan(&destination.encapsulations);
}

void *DDS_DataWriterListener_forward_onDataRequestI(const DDS_DataWriterListener *listener, PRESPsWriter *writer,
                                                    const PRESSequenceOctet *cookie, REDAWorker *worker) {
  static const char *const METHOD = "DDS_DataWriterListener_forward_onDataRequestI";
  if (!writerListenerPresent(listener, METHOD)) return nullptr;
  LentCookie local(cookie, METHOD);
  DDS_DataWriter *ddsWriter = writerOf(writer);
  // Stays null when the callback is absent, the entity is unknown or the callback record cannot be
  // made, so the caller cannot tell these cases from a callback that returned null itself.
  void *result = nullptr;
  (void)runCallback(WRITER_SUB, METHOD, ddsWriter != nullptr ? &ddsWriter->_entity : nullptr,
                    DDS_DESTINATION_UNREACHABLE_STATUS, true, worker, listener->on_data_request,
                    [&] { result = listener->on_data_request(listener->listener_data, ddsWriter, &local.cookie); });
  return result;
}

// data is handed to the callback untouched; it is neither read nor freed here. A refused cookie
// does not hold it back, so the callback still learns of the returned data.
void DDS_DataWriterListener_forward_onDataReturnI(const DDS_DataWriterListener *listener, PRESPsWriter *writer,
                                                  void *data, const PRESSequenceOctet *cookie, REDAWorker *worker) {
  static const char *const METHOD = "DDS_DataWriterListener_forward_onDataReturnI";
  if (!writerListenerPresent(listener, METHOD)) return;
  LentCookie local(cookie, METHOD);
  DDS_DataWriter *ddsWriter = writerOf(writer);
  (void)runCallback(WRITER_SUB, METHOD, ddsWriter != nullptr ? &ddsWriter->_entity : nullptr,
                    DDS_DESTINATION_UNREACHABLE_STATUS, true, worker, listener->on_data_return,
                    [&] { listener->on_data_return(listener->listener_data, ddsWriter, data, &local.cookie); });
}

// The one forwarder that passes false for allowRecursion: entity operations are forbidden inside
// this callback, while the other callbacks here may use them.
void DDS_DataWriterListener_forward_onSampleRemovedI(const DDS_DataWriterListener *listener, PRESPsWriter *writer,
                                                     const PRESSequenceOctet *cookie, REDAWorker *worker) {
  static const char *const METHOD = "DDS_DataWriterListener_forward_onSampleRemovedI";
  if (!writerListenerPresent(listener, METHOD)) return;
  LentCookie local(cookie, METHOD);
  DDS_DataWriter *ddsWriter = writerOf(writer);
  (void)runCallback(WRITER_SUB, METHOD, ddsWriter != nullptr ? &ddsWriter->_entity : nullptr,
                    DDS_SAMPLE_REMOVED_STATUS, false, worker, listener->on_sample_removed,
                    [&] { listener->on_sample_removed(listener->listener_data, ddsWriter, &local.cookie); });
}

// The handle goes to the callback as the pointer received, without conversion, copy or null test,
// so the application sees the presentation layer's own handle.
void DDS_DataWriterListener_forward_onInstanceReplacedI(const DDS_DataWriterListener *listener, PRESPsWriter *writer,
                                                        const PRESInstanceHandle *handle, REDAWorker *worker) {
  static const char *const METHOD = "DDS_DataWriterListener_forward_onInstanceReplacedI";
  if (!writerListenerPresent(listener, METHOD)) return;
  DDS_DataWriter *ddsWriter = writerOf(writer);
  (void)runCallback(WRITER_SUB, METHOD, ddsWriter != nullptr ? &ddsWriter->_entity : nullptr,
                    DDS_INSTANCE_REPLACED_STATUS, true, worker, listener->on_instance_replaced,
                    [&] { listener->on_instance_replaced(listener->listener_data, ddsWriter, handle); });
}

// Assembles the acknowledgment record on the stack from info. The handle, sequence number and
// writer GUID are copied, while the response data and the cookie are lent and must be given back
// after the callback.
void DDS_DataWriter_forward_onApplicationAcknowledgmentI(const DDS_DataWriterListener *listener,
                                                         PRESPsWriter *writer,
                                                         const PRESPsWriterAcknowledgmentInfo *info,
                                                         REDAWorker *worker) {
  static const char *const METHOD = "DDS_DataWriter_forward_onApplicationAcknowledgmentI";
  if (!writerListenerPresent(listener, METHOD)) return;
  if (info == nullptr) {
    DDSLog_error(WRITER_SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "info");
    return;
  }
  DDS_AcknowledgmentInfo ack;
  ack.subscription_handle = info->subscriptionHandle;
  // The two loans are made independently and a refusal is only logged, so the callback may receive
  // the cookie without the response data, or the reverse. Each result is kept to decide later
  // which loan to end.
  const bool responseLent =
      DDS_AckResponseData_t_loan_from_presentation_dataI(&ack.response_data, &info->response) == DDS_RETCODE_OK;
  if (!responseLent) DDSLog_error(WRITER_SUB, METHOD, &LOG_FAILURE_s, "Failed to convert response data");
  // Success is 0 here, whereas the response data above reports it as DDS_RETCODE_OK.
  const bool cookieLent = DDS_Cookie_from_presentation_cookieI(&ack.cookie, &info->cookie) == 0;
  if (!cookieLent) DDSLog_error(WRITER_SUB, METHOD, &LOG_FAILURE_s, "Failed to convert cookie");
  ack.sample_identity.sequence_number = info->sequenceNumber;
  DDS_GUID_copy_from_pres_guid(&ack.sample_identity.writer_guid, &info->writerGuid);
  // Only the exact value 1 counts as valid; 0 and 2 both give DDS_BOOLEAN_FALSE.
  ack.valid_response_data = info->validResponse == 1 ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  DDS_DataWriter *ddsWriter = writerOf(writer);
  (void)runCallback(WRITER_SUB, METHOD, ddsWriter != nullptr ? &ddsWriter->_entity : nullptr,
                    DDS_APPLICATION_ACKNOWLEDGMENT_STATUS, true, worker, listener->on_application_acknowledgment,
                    [&] { listener->on_application_acknowledgment(listener->listener_data, ddsWriter, &ack); });
  // The loans end after the callback and before ack is destroyed, in the reverse of the order they
  // were made, and each only if it was made.
  if (cookieLent) (void)DDS_OctetSeq_unloan(&ack.cookie.value);
  if (responseLent) (void)DDS_OctetSeq_unloan(&ack.response_data.value);
}
