/*
 * Joins a data writer's listener and status calls to the presentation writer beneath it, in both
 * directions. Upward, the presentation layer calls a slot in one constant table; the slot takes a
 * fresh copy of the writer's listener and passes it, with the status or data, to a forwarder.
 * Downward, the set and get calls mostly go to shared endpoint templates, which learn the writer's
 * types, log messages and hooks from a Traits specialization. Statuses are converted between their
 * DDS and presentation structs on the way. Nothing here keeps mutable state of its own, so the
 * listener is looked up again through the presentation writer each time it is needed.
 */
#include "api/pubsub/data_writer_listener.h"

#include "api/base/api_log.h"
#include "api/base/base_conversions.h"
#include "api/base/listener_forwarders.h"
#include "api/base/protocol_status_conversions.h"
#include "api/base/status_conversions.h"
#include "api/domain/domain_log.h"
#include "api/domain/domain_participant.h"
#include "api/domain/entity.h"
#include "api/domain/participant_listener.h"
#include "api/domain/participant_listener_forwarders.h"
#include "api/pubsub/data_writer.h"
#include "api/pubsub/endpoint_listener_support.h"
#include "containers/logger.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_log.h"
#include "presentation/participant/participant_dispatch.h"
#include "presentation/pres_log.h"
#include "presentation/writer/ps_writer.h"
#include "presentation/writer/writer_status.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_PUBLICATION;
constexpr uint32_t M = QEXLog_MODULE_DDS;
// Message ids are built from M, G and a last number that tells this file's messages apart. 0x00 to
// 0x05 are taken, four of them inside kLogs below, so a new message needs another number.
constexpr uint32_t G = 0xA4;

// The argument completes the text: "status" gives "!get status". LOG_ANY_FAILURE_s adds no verb,
// so its argument has to name the whole failed action, as "call listener" does.
const QEXLogMessage LOG_GET_s = {QEXLog_makeId(M, G, 0x00), "!get %s\n"};
const QEXLogMessage LOG_ANY_FAILURE_s = {QEXLog_makeId(M, G, 0x05), "!%s\n"};

}  // namespace

// The shared templates find everything specific to a writer through this specialization. It has to
// stand before the first use of those templates with DDS_DataWriter, because C++ does not allow a
// specialization to be declared after the general form has been instantiated for the same type.
template <>
struct korvane_endpoint_listener::Traits<DDS_DataWriter> {
  using Listener = DDS_DataWriterListener;
  using Presentation = PRESPsWriter;
  static constexpr uint32_t kSubmodule = SUB;
  static constexpr bool kLogRefusedMask = true;
  // The messages are matched to LogSet's members by position, so their order here must follow the
  // order in which LogSet expects them. Swapping two would still compile and would log the wrong
  // text.
  static inline const LogSet kLogs = {
      {QEXLog_makeId(M, G, 0x01), "INTERNAL ERROR: illegal operation\n"},
      {QEXLog_makeId(M, G, 0x02), "ERROR: failed to lock entity\n"},
      {QEXLog_makeId(M, G, 0x03), "ERROR: failed to unlock entity\n"},
      {QEXLog_makeId(M, G, 0x04), "not enabled\n"},
      LOG_ANY_FAILURE_s,
  };
  static PRESPsWriter *presentation(DDS_DataWriter *self) { return self->_presentationWriter; }
  // One constant table serves all writers. That is why each slot is given the presentation writer
  // as an argument and leaves its first parameter, the table pointer, unnamed and unused.
  static const PRESPsWriterListener *forwarders() { return &DDS_DataWriter_listener_forwarders; }
  // The way back from a presentation writer to its DDS writer, needed where a call starts from
  // below and has only the presentation pointer.
  static DDS_DataWriter *fromPresentation(PRESPsWriter *writer) {
    return DDS_DataWriter_get_from_presentation_writerI(writer);
  }
  // The check reports its result as a DDS_Boolean; comparing with zero gives the templates a real
  // bool.
  static bool checkMask(const DDS_DataWriterListener *listener, DDS_StatusMask mask, DDS_Boolean warn) {
    return DDS_DataWriter_check_listener_maskI(listener, mask, warn) != 0;
  }
  // The three hook accessors return references to the fields of the hooks record, not copies, so
  // the caller works with the field itself and its exact function pointer type. The pointer must
  // not be null, since the field is reached through it.
  static auto &beforeHook(DDS_FactoryParticipantListener *hooks) { return hooks->on_before_datawriter_listener_set; }
  static auto &afterHook(DDS_FactoryParticipantListener *hooks) { return hooks->on_after_datawriter_listener_set; }
  static auto &getHook(DDS_FactoryParticipantListener *hooks) { return hooks->on_datawriter_listener_get; }
  // A writer logs in its own context and its publisher's only.
  static REDAWorker *enterTopic(DDS_DataWriter *, REDAWorker *) { return nullptr; }
  // Nothing to undo, because enterTopic enters no context and returns null for a writer. The pair
  // exists so that the shared templates can call both without asking which kind of endpoint they
  // serve.
  static void leaveTopic(REDAWorker *) {}
};

namespace {

using namespace korvane_endpoint_listener;

// A slot function's body: a copy of the writer's listener as stored now, handed to forward.
// Whether the status's callback is there, and the writer itself, are the forwarder's to check.
template <typename Forward>
auto withListenerCopy(PRESPsWriter *writer, Forward forward) -> decltype(forward(nullptr)) {
  // Zeroed first, so that no callback pointer in the copy holds stack contents before the lookup
  // fills it.
  DDS_DataWriterListener listener{};
  // The lookup starts from the presentation writer and runs for each callback, so a listener
  // replaced between two events takes effect at the next one. If it fails, forward is not called
  // and the event ends here.
  if (DDS_DataWriter_get_listener_from_presentationI(writer, &listener) != DDS_RETCODE_OK) {
    // Builds an empty value of whatever type forward returns. For the status slots that type is
    // void and the expression simply returns; for onDataRequest it is a void pointer and the
    // caller receives null. One body can thus serve both kinds of slot.
    return decltype(forward(nullptr))();
  }
  // The copy lives on this call's stack, so the pointer is good only until forward returns. A
  // forwarder must not keep it.
  return forward(&listener);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The presentation listener table

const PRESPsWriterListener DDS_DataWriter_listener_forwarders = {
    &DDS_DataWriter_onOfferedDeadlineMissedI,
    &DDS_DataWriter_onOfferedIncompatibleQosI,
    &DDS_DataWriter_onLivelinessLostI,
    &DDS_DataWriter_onReliableReaderActivityChangedI,
    &DDS_DataWriter_onPublicationMatchedI,
    &DDS_DataWriter_onReliableWriterCacheChangedI,
    reinterpret_cast<PRESPsWriterListener_Operation>(&DDS_DataWriter_onDataRequestI),
    reinterpret_cast<PRESPsWriterListener_Operation>(&DDS_DataWriter_onDataReturnI),
    reinterpret_cast<PRESPsWriterListener_Operation>(&DDS_DataWriter_onSampleRemovedI),
    reinterpret_cast<PRESPsWriterListener_Operation>(&DDS_DataWriter_onDestinationUnreachableI),
    reinterpret_cast<PRESPsWriterListener_Operation>(&DDS_DataWriter_onInstanceReplacedI),
    reinterpret_cast<PRESPsWriterListener_Operation>(&DDS_DataWriter_onApplicationAcknowledgmentI),
    &DDS_DataWriter_onServiceRequestAcceptedI,
};

// The listener is copied at each call: a set_listener that replaced it after the service tested
// the old mask may have left the status's callback null, which the forwarder then does not call.
void DDS_DataWriter_onOfferedDeadlineMissedI(PRESPsWriterListener *, PRESPsWriter *writer, const void *status,
                                             REDAWorker *worker) {
  // The slot receives its status as a const void pointer, the type it shares with the other status
  // slots in the table. The compiler therefore cannot check the cast: it must name the struct that
  // the presentation layer passes for this very slot. The forwarder's result is dropped because
  // the slot returns nothing.
  withListenerCopy(writer, [&](const DDS_DataWriterListener *l) {
    (void)DDS_DataWriterListener_forward_onOfferedDeadlineMissedI(
        l, writer, static_cast<const PRESOfferedDeadlineMissedStatus *>(status), worker);
  });
}

void DDS_DataWriter_onOfferedIncompatibleQosI(PRESPsWriterListener *, PRESPsWriter *writer, const void *status,
                                              REDAWorker *worker) {
  withListenerCopy(writer, [&](const DDS_DataWriterListener *l) {
    (void)DDS_DataWriterListener_forward_onOfferedIncompatibleQosI(
        l, writer, static_cast<const PRESOfferedIncompatibleQosStatus *>(status), worker);
  });
}

void DDS_DataWriter_onLivelinessLostI(PRESPsWriterListener *, PRESPsWriter *writer, const void *status,
                                      REDAWorker *worker) {
  withListenerCopy(writer, [&](const DDS_DataWriterListener *l) {
    (void)DDS_DataWriterListener_forward_onLivelinessLostI(
        l, writer, static_cast<const PRESLivelinessLostStatus *>(status), worker);
  });
}

// Reader activity travels as a liveliness status below the DDS layer: this slot casts to
// PRESLivelinessChangedStatus and uses the onLivelinessChanged forwarder. The getter and setter
// for the same status use the same struct, so the three have to change together.
void DDS_DataWriter_onReliableReaderActivityChangedI(PRESPsWriterListener *, PRESPsWriter *writer,
                                                     const void *status, REDAWorker *worker) {
  withListenerCopy(writer, [&](const DDS_DataWriterListener *l) {
    (void)DDS_DataWriterListener_forward_onLivelinessChangedI(
        l, writer, static_cast<const PRESLivelinessChangedStatus *>(status), worker);
  });
}

void DDS_DataWriter_onPublicationMatchedI(PRESPsWriterListener *, PRESPsWriter *writer, const void *status,
                                          REDAWorker *worker) {
  withListenerCopy(writer, [&](const DDS_DataWriterListener *l) {
    (void)DDS_DataWriterListener_forward_onPublicationMatchedI(
        l, writer, static_cast<const PRESPublicationMatchStatus *>(status), worker);
  });
}

// The DDS cache-changed status has PRESPublicationReliableQueueStatus as its presentation form,
// here and in the matching getter and setter, although the names share little.
void DDS_DataWriter_onReliableWriterCacheChangedI(PRESPsWriterListener *, PRESPsWriter *writer, const void *status,
                                                  REDAWorker *worker) {
  withListenerCopy(writer, [&](const DDS_DataWriterListener *l) {
    (void)DDS_DataWriterListener_forward_onPublicationReliableQueueI(
        l, writer, static_cast<const PRESPublicationReliableQueueStatus *>(status), worker);
  });
}

// Among the slots, only this one returns a value. Its own parameter list differs from the status
// slots, so the table stores it through a cast to PRESPsWriterListener_Operation, and the compiler
// no longer compares the signature with what the table expects. A change to the parameters here
// has to be matched by hand where the slot is called. The same holds for the other slots that the
// table casts.
void *DDS_DataWriter_onDataRequestI(PRESPsWriterListener *, PRESPsWriter *writer, const PRESSequenceOctet *cookie,
                                    REDAWorker *worker) {
  return withListenerCopy(writer, [&](const DDS_DataWriterListener *l) {
    // The forwarder's pointer goes back to the presentation layer as it is. Null is also what the
    // caller gets when the listener could not be read, so null alone does not tell the two cases
    // apart.
    return DDS_DataWriterListener_forward_onDataRequestI(l, writer, cookie, worker);
  });
}

void DDS_DataWriter_onDataReturnI(PRESPsWriterListener *, PRESPsWriter *writer, void *data,
                                  const PRESSequenceOctet *cookie, REDAWorker *worker) {
  withListenerCopy(writer, [&](const DDS_DataWriterListener *l) {
    // The data pointer and the cookie are passed on exactly as received; the slot itself neither
    // frees nor stores them.
    DDS_DataWriterListener_forward_onDataReturnI(l, writer, data, cookie, worker);
  });
}

void DDS_DataWriter_onSampleRemovedI(PRESPsWriterListener *, PRESPsWriter *writer, const PRESSequenceOctet *cookie,
                                     REDAWorker *worker) {
  withListenerCopy(writer, [&](const DDS_DataWriterListener *l) {
    DDS_DataWriterListener_forward_onSampleRemovedI(l, writer, cookie, worker);
  });
}

void DDS_DataWriter_onDestinationUnreachableI(PRESPsWriterListener *, PRESPsWriter *writer,
                                              const PRESInstanceHandle *handle, const QEXNetioLocator *destination,
                                              REDAWorker *worker) {
  withListenerCopy(writer, [&](const DDS_DataWriterListener *l) {
    // Both pointers belong to the caller and are only handed through, so they need to stay valid
    // just for the length of this call.
    DDS_DataWriterListener_forward_onDestinationUnreachableI(l, writer, handle, destination, worker);
  });
}

void DDS_DataWriter_onInstanceReplacedI(PRESPsWriterListener *, PRESPsWriter *writer,
                                        const PRESInstanceHandle *handle, REDAWorker *worker) {
  withListenerCopy(writer, [&](const DDS_DataWriterListener *l) {
    DDS_DataWriterListener_forward_onInstanceReplacedI(l, writer, handle, worker);
  });
}

void DDS_DataWriter_onApplicationAcknowledgmentI(PRESPsWriterListener *, PRESPsWriter *writer, const void *ackInfo,
                                                 REDAWorker *worker) {
  withListenerCopy(writer, [&](const DDS_DataWriterListener *l) {
    // The information arrives untyped, like a status, and gets its real type only here. The cast
    // must stay in step with the struct that the presentation layer sends.
    DDS_DataWriter_forward_onApplicationAcknowledgmentI(
        l, writer, static_cast<const PRESPsWriterAcknowledgmentInfo *>(ackInfo), worker);
  });
}

void DDS_DataWriter_onServiceRequestAcceptedI(PRESPsWriterListener *, PRESPsWriter *writer, const void *status,
                                              REDAWorker *worker) {
  withListenerCopy(writer, [&](const DDS_DataWriterListener *l) {
    (void)DDS_DataWriterListener_forward_onServiceRequestAcceptedI(
        l, writer, static_cast<const PRESServiceRequestAcceptedStatus *>(status), worker);
  });
}

// ---------------------------------------------------------------------------------------------
// Listener

DDS_ReturnCode_t DDS_DataWriter_set_listenerI(DDS_DataWriter *self, const DDS_DataWriterListener *listener,
                                              DDS_StatusMask mask, DDS_Boolean warn_on_empty_mask) {
  // The method name is passed down for the log. Since set_listener comes through here too, its
  // failures are reported under DDS_DataWriter_set_listenerI.
  return setListener(self, listener, mask, warn_on_empty_mask, "DDS_DataWriter_set_listenerI");
}

DDS_ReturnCode_t DDS_DataWriter_set_listener(DDS_DataWriter *self, const DDS_DataWriterListener *listener,
                                             DDS_StatusMask mask) {
  return DDS_DataWriter_set_listenerI(self, listener, mask, DDS_BOOLEAN_TRUE);
}

DDS_ReturnCode_t DDS_DataWriter_get_listenerXI(DDS_DataWriter *self, DDS_DataWriterListener *listener) {
  return getStoredListener(self, listener, "DDS_DataWriter_get_listenerXI");
}

DDS_ReturnCode_t DDS_DataWriter_get_listenerX(DDS_DataWriter *self, DDS_DataWriterListener *listener) {
  return getListener(self, listener, "DDS_DataWriter_get_listenerX");
}

// Returns the listener by value, so there is no room for a return code. An empty result can mean
// that no listener is set or that the call failed; a caller who must know which should use
// DDS_DataWriter_get_listenerX and look at its code.
DDS_DataWriterListener DDS_DataWriter_get_listener(DDS_DataWriter *self) {
  DDS_DataWriterListener listener{};
  // Tested here so that a null writer is logged under the name of the function the user called,
  // and not under that of the X form.
  if (self == nullptr) {
    DDSLog_error(SUB, "DDS_DataWriter_get_listener", &DDS_LOG_BAD_PARAMETER_s, "self");
    return listener;
  }
  (void)DDS_DataWriter_get_listenerX(self, &listener);
  return listener;
}

DDS_ReturnCode_t DDS_DataWriter_get_listener_from_presentationI(PRESPsWriter *writer,
                                                                DDS_DataWriterListener *listener) {
  // The endpoint type is written out because it cannot be deduced: the only arguments are a
  // presentation writer and a listener. The slots above reach this function through
  // withListenerCopy at each callback.
  return listenerOfPresentation<DDS_DataWriter>(writer, listener, "DDS_DataWriter_get_listener_from_presentationI",
                                                "writer");
}

// Makes the presentation writer call its listener for the statuses in the mask. Those calls come
// back up through the slot table, so they take the same path as callbacks raised by real events.
DDS_ReturnCode_t DDS_DataWriter_call_listenerT(DDS_DataWriter *self, DDS_StatusMask mask) {
  static const char *const METHOD = "DDS_DataWriter_call_listenerT";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participantOf(self));
  // Set to an error before the call because a null worker skips PRESPsWriter_callListener
  // altogether, and nothing else would then fill it in. With a null worker the return code is
  // therefore the conversion of PRES_RETCODE_ERROR.
  int failReason = PRES_RETCODE_ERROR;
  // The order of the two tests matters: the worker is needed by the call on the right, which runs
  // only when the worker is not null. The mask is translated because the presentation layer has
  // its own status bits.
  if (worker == nullptr || !PRESPsWriter_callListener(self->_presentationWriter, &failReason,
                                                      DDS_StatusMask_to_presentation_maskI(mask), worker)) {
    DDSLog_error(SUB, METHOD, &LOG_ANY_FAILURE_s, "call listener");
    return DDS_ReturnCode_from_presentation_return_codeI(failReason);
  }
  return DDS_RETCODE_OK;
}

// Takes the base entity, not the writer, and can report only a mask. DDS_STATUS_MASK_NONE
// therefore stands both for a writer without changes and for a call that was refused.
DDS_StatusMask DDS_DataWriter_get_status_changesI(DDS_Entity *entity) {
  static const char *const METHOD = "DDS_DataWriter_get_status_changesI";
  DDSLog_precondition(SUB, METHOD, entity == ((void *)0), return DDS_STATUS_MASK_NONE);
  // The entity record begins the writer record.
  DDS_DataWriter *self = reinterpret_cast<DDS_DataWriter *>(entity);
  // Receives the reason when no worker is given. It goes unused after that, since a status mask
  // has no place for a return code.
  DDS_ReturnCode_t refused = DDS_RETCODE_OK;
  REDAWorker *worker = legalWorkerOf(self, METHOD, &refused);
  if (worker == nullptr) {
    return DDS_STATUS_MASK_NONE;
  }
  return DDS_StatusMask_from_presentation_maskI(PRESPsWriter_getStatusChange(self->_presentationWriter, worker));
}

// ---------------------------------------------------------------------------------------------
// Status getters

DDS_ReturnCode_t DDS_DataWriter_get_offered_deadline_missed_status_ex(DDS_DataWriter *self,
                                                                      DDS_OfferedDeadlineMissedStatus *status,
                                                                      DDS_Boolean clear_change) {
  // The template argument names the presentation struct, the first function fills it from the
  // writer, and the second converts it into the caller's status. All three must belong to the same
  // status. The message and its argument are read together, here as "!get status".
  return getPlainStatus<PRESOfferedDeadlineMissedStatus>(
      self, status, clear_change, "DDS_DataWriter_get_offered_deadline_missed_status_ex", &LOG_GET_s, "status",
      &PRESPsWriter_getOfferedDeadlineMissedStatus, &DDS_OfferedDeadlineMissedStatus_from_presentation_status);
}

// Uses getStatus with its own steps because this conversion returns a code and can fail, so its
// result has to be checked before the caller is told that the status is good.
DDS_ReturnCode_t DDS_DataWriter_get_offered_incompatible_qos_status_ex(DDS_DataWriter *self,
                                                                       DDS_OfferedIncompatibleQosStatus *status,
                                                                       DDS_Boolean clear_change) {
  static const char *const METHOD = "DDS_DataWriter_get_offered_incompatible_qos_status_ex";
  // Declared outside both lambdas because they share it by reference: the first fills it from the
  // writer and the second reads it into the caller's status.
  PRESOfferedIncompatibleQosStatus p{};
  return getStatus(
      self, status, clear_change, METHOD, &LOG_GET_s, "status",
      [&](PRESPsWriter *w, int clear, REDAWorker *worker) {
        return PRESPsWriter_getOfferedIncompatibleQosStatus(w, &p, clear, worker) != 0;
      },
      [&] {
        // Any conversion failure becomes DDS_RETCODE_ERROR, whatever the code was. The setter for
        // this status differs: it passes the conversion's own code on.
        if (DDS_OfferedIncompatibleQosStatus_from_presentation_status(status, &p) != DDS_RETCODE_OK) {
          DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "status");
          return DDS_RETCODE_ERROR;
        }
        return DDS_RETCODE_OK;
      });
}

DDS_ReturnCode_t DDS_DataWriter_get_liveliness_lost_status_ex(DDS_DataWriter *self, DDS_LivelinessLostStatus *status,
                                                              DDS_Boolean clear_change) {
  return getPlainStatus<PRESLivelinessLostStatus>(
      self, status, clear_change, "DDS_DataWriter_get_liveliness_lost_status_ex", &LOG_GET_s, "status",
      &PRESPsWriter_getLivelinessLostStatus, &DDS_LivelinessLostStatus_from_presentation_status);
}

DDS_ReturnCode_t DDS_DataWriter_get_publication_matched_status_ex(DDS_DataWriter *self,
                                                                  DDS_PublicationMatchedStatus *status,
                                                                  DDS_Boolean clear_change) {
  return getPlainStatus<PRESPublicationMatchStatus>(
      self, status, clear_change, "DDS_DataWriter_get_publication_matched_status_ex", &DDS_LOG_GET_FAILURE_s,
      "status",
      &PRESPsWriter_getPublicationMatchStatus, &DDS_PublicationMatchedStatus_from_presentation_status);
}

DDS_ReturnCode_t DDS_DataWriter_get_reliable_writer_cache_changed_status_ex(
    DDS_DataWriter *self, DDS_ReliableWriterCacheChangedStatus *status, DDS_Boolean clear_change) {
  return getPlainStatus<PRESPublicationReliableQueueStatus>(
      self, status, clear_change, "DDS_DataWriter_get_reliable_writer_cache_changed_status_ex",
      &DDS_LOG_GET_FAILURE_s, "status",
      &PRESPsWriter_getPublicationReliableQueueStatus, &DDS_ReliableWriterCacheChangedStatus_from_presentation_status);
}

DDS_ReturnCode_t DDS_DataWriter_get_reliable_reader_activity_changed_status_ex(
    DDS_DataWriter *self, DDS_ReliableReaderActivityChangedStatus *status, DDS_Boolean clear_change) {
  return getPlainStatus<PRESLivelinessChangedStatus>(
      self, status, clear_change, "DDS_DataWriter_get_reliable_reader_activity_changed_status_ex",
      &DDS_LOG_GET_FAILURE_s, "status",
      &PRESPsWriter_getLivelinessChangedStatus, &DDS_ReliableReaderActivityChangedStatus_from_presentation_status);
}

DDS_ReturnCode_t DDS_DataWriter_get_datawriter_cache_status_ex(DDS_DataWriter *self,
                                                               DDS_DataWriterCacheStatus *status,
                                                               DDS_Boolean clear_change) {
  // LOG_ANY_FAILURE_s has no verb of its own, so the argument carries it and the line reads
  // "!getDataWriterCacheStatus". Replacing the message with one of the get messages would mean
  // shortening the argument to "status".
  return getPlainStatus<PRESPsDataWriterCacheStatus>(
      self, status, clear_change, "DDS_DataWriter_get_datawriter_cache_status_ex", &LOG_ANY_FAILURE_s,
      "getDataWriterCacheStatus",
      &PRESPsWriter_getDataWriterCacheStatus, &DDS_DataWriterCacheStatus_from_presentation_status);
}

DDS_ReturnCode_t DDS_DataWriter_get_datawriter_protocol_status_ex(DDS_DataWriter *self,
                                                                  DDS_DataWriterProtocolStatus *status,
                                                                  DDS_Boolean clear_change) {
  PRESDataWriterProtocolStatus p;
  // The struct has its own initializer and is declared without one, so this call must come before
  // the writer fills it. That need is why the getter does not use getPlainStatus.
  PRESDataWriterProtocolStatus_initialize(&p);
  return getStatus(
      self, status, clear_change, "DDS_DataWriter_get_datawriter_protocol_status_ex", &LOG_ANY_FAILURE_s,
      "getDataWriterProtocolStatus",
      [&](PRESPsWriter *w, int clear, REDAWorker *worker) {
        return PRESPsWriter_getDataWriterProtocolStatus(w, &p, clear, worker) != 0;
      },
      [&] {
        // This conversion is not checked for failure, so once the status has been fetched the step
        // reports success.
        DDS_DataWriterProtocolStatus_from_presentation_status(status, &p);
        return DDS_RETCODE_OK;
      });
}

DDS_ReturnCode_t DDS_DataWriter_get_service_request_accepted_status_ex(DDS_DataWriter *self,
                                                                       DDS_ServiceRequestAcceptedStatus *status,
                                                                       DDS_Boolean clear_change) {
  return getPlainStatus<PRESServiceRequestAcceptedStatus>(
      self, status, clear_change, "DDS_DataWriter_get_service_request_accepted_status_ex", &LOG_ANY_FAILURE_s,
      "PRESPsWriter_getServiceRequestAcceptedStatus",
      &PRESPsWriter_getServiceRequestAcceptedStatus, &DDS_ServiceRequestAcceptedStatus_from_presentation_status);
}

DDS_ReturnCode_t DDS_DataWriter_get_offered_deadline_missed_status(DDS_DataWriter *self,
                                                                   DDS_OfferedDeadlineMissedStatus *status) {
  // The forms without the ex suffix pass true for clear_change, so reading a status also clears
  // its change. Two reads in a row therefore differ in what they report as new. Code that only
  // wants to look should call the ex form with false. The same holds for the short getters that
  // follow.
  return DDS_DataWriter_get_offered_deadline_missed_status_ex(self, status, DDS_BOOLEAN_TRUE);
}
DDS_ReturnCode_t DDS_DataWriter_get_offered_incompatible_qos_status(DDS_DataWriter *self,
                                                                    DDS_OfferedIncompatibleQosStatus *status) {
  return DDS_DataWriter_get_offered_incompatible_qos_status_ex(self, status, DDS_BOOLEAN_TRUE);
}
DDS_ReturnCode_t DDS_DataWriter_get_liveliness_lost_status(DDS_DataWriter *self, DDS_LivelinessLostStatus *status) {
  return DDS_DataWriter_get_liveliness_lost_status_ex(self, status, DDS_BOOLEAN_TRUE);
}
DDS_ReturnCode_t DDS_DataWriter_get_publication_matched_status(DDS_DataWriter *self,
                                                               DDS_PublicationMatchedStatus *status) {
  return DDS_DataWriter_get_publication_matched_status_ex(self, status, DDS_BOOLEAN_TRUE);
}
DDS_ReturnCode_t DDS_DataWriter_get_reliable_writer_cache_changed_status(
    DDS_DataWriter *self, DDS_ReliableWriterCacheChangedStatus *status) {
  return DDS_DataWriter_get_reliable_writer_cache_changed_status_ex(self, status, DDS_BOOLEAN_TRUE);
}
DDS_ReturnCode_t DDS_DataWriter_get_reliable_reader_activity_changed_status(
    DDS_DataWriter *self, DDS_ReliableReaderActivityChangedStatus *status) {
  return DDS_DataWriter_get_reliable_reader_activity_changed_status_ex(self, status, DDS_BOOLEAN_TRUE);
}
DDS_ReturnCode_t DDS_DataWriter_get_datawriter_cache_status(DDS_DataWriter *self, DDS_DataWriterCacheStatus *status) {
  return DDS_DataWriter_get_datawriter_cache_status_ex(self, status, DDS_BOOLEAN_TRUE);
}
DDS_ReturnCode_t DDS_DataWriter_get_datawriter_protocol_status(DDS_DataWriter *self,
                                                               DDS_DataWriterProtocolStatus *status) {
  return DDS_DataWriter_get_datawriter_protocol_status_ex(self, status, DDS_BOOLEAN_TRUE);
}
DDS_ReturnCode_t DDS_DataWriter_get_service_request_accepted_status(DDS_DataWriter *self,
                                                                    DDS_ServiceRequestAcceptedStatus *status) {
  return DDS_DataWriter_get_service_request_accepted_status_ex(self, status, DDS_BOOLEAN_TRUE);
}

// ---------------------------------------------------------------------------------------------
// Status setters

DDS_ReturnCode_t DDS_DataWriter_set_offered_deadline_missed_statusT(DDS_DataWriter *self,
                                                                    const DDS_OfferedDeadlineMissedStatus *status) {
  // The functions come in the opposite order to the getters: first the conversion from the DDS
  // status, then the call that stores the result in the presentation writer.
  return setPlainEnabledStatus<PRESOfferedDeadlineMissedStatus>(
      self, status, "DDS_DataWriter_set_offered_deadline_missed_statusT", &LOG_GET_s,
      "PRESOfferedDeadlineMissedStatus",
      &DDS_OfferedDeadlineMissedStatus_to_presentation_status, &PRESPsWriter_setOfferedDeadlineMissedStatus);
}

DDS_ReturnCode_t DDS_DataWriter_set_offered_incompatible_qos_statusT(DDS_DataWriter *self,
                                                                     const DDS_OfferedIncompatibleQosStatus *status) {
  static const char *const METHOD = "DDS_DataWriter_set_offered_incompatible_qos_statusT";
  // Shared by the two lambdas below, so it has to outlive both; the conversion writes it and the
  // store reads it.
  PRESOfferedIncompatibleQosStatus p{};
  return setEnabledStatus(
      self, status, METHOD, &LOG_GET_s, "PRESOfferedIncompatibleQosStatus",
      [&] {
        const DDS_ReturnCode_t code = DDS_OfferedIncompatibleQosStatus_to_presentation_status(status, &p);
        if (code != DDS_RETCODE_OK) {
          // Logs the DDS struct's name, while setEnabledStatus is given the presentation struct's
          // name. The log thus shows whether the conversion or the later step failed.
          DDSLog_error(SUB, METHOD, &LOG_GET_s, "DDS_OfferedIncompatibleQosStatus");
        }
        return code;
      },
      [&](PRESPsWriter *w, int *failReason, REDAWorker *worker) {
        // The store reports its reason through failReason, which the template supplies, and
        // success as a nonzero int, turned into a bool here.
        return PRESPsWriter_setOfferedIncompatibleQosStatus(w, failReason, &p, worker) != 0;
      });
}

DDS_ReturnCode_t DDS_DataWriter_set_liveliness_lost_statusT(DDS_DataWriter *self,
                                                            const DDS_LivelinessLostStatus *status) {
  return setPlainEnabledStatus<PRESLivelinessLostStatus>(
      self, status, "DDS_DataWriter_set_liveliness_lost_statusT", &LOG_GET_s, "PRESLivelinessLostStatus",
      &DDS_LivelinessLostStatus_to_presentation_status, &PRESPsWriter_setLivelinessLostStatus);
}

DDS_ReturnCode_t DDS_DataWriter_set_publication_matched_statusT(DDS_DataWriter *self,
                                                                const DDS_PublicationMatchedStatus *status) {
  return setPlainEnabledStatus<PRESPublicationMatchStatus>(
      self, status, "DDS_DataWriter_set_publication_matched_statusT", &DDS_LOG_SET_FAILURE_s, "status",
      &DDS_PublicationMatchedStatus_to_presentation_status, &PRESPsWriter_setPublicationMatchStatus);
}

DDS_ReturnCode_t DDS_DataWriter_set_reliable_writer_cache_changed_statusT(
    DDS_DataWriter *self, const DDS_ReliableWriterCacheChangedStatus *status) {
  return setPlainEnabledStatus<PRESPublicationReliableQueueStatus>(
      self, status, "DDS_DataWriter_set_reliable_writer_cache_changed_statusT", &DDS_LOG_SET_FAILURE_s, "status",
      &DDS_ReliableWriterCacheChangedStatus_to_presentation_status, &PRESPsWriter_setPublicationReliableQueueStatus);
}

DDS_ReturnCode_t DDS_DataWriter_set_reliable_reader_activity_changed_statusT(
    DDS_DataWriter *self, const DDS_ReliableReaderActivityChangedStatus *status) {
  // Stores the liveliness struct, the same one the getter reads and the slot receives for this
  // status.
  return setPlainEnabledStatus<PRESLivelinessChangedStatus>(
      self, status, "DDS_DataWriter_set_reliable_reader_activity_changed_statusT", &DDS_LOG_SET_FAILURE_s, "status",
      &DDS_ReliableReaderActivityChangedStatus_to_presentation_status, &PRESPsWriter_setLivelinessChangedStatus);
}

DDS_ReturnCode_t DDS_DataWriter_set_datawriter_cache_statusT(DDS_DataWriter *self,
                                                             const DDS_DataWriterCacheStatus *status) {
  // This setter and the two below give the template a single step that converts and stores. The
  // presentation call has no failReason parameter, so all the step can report is success or
  // failure. The struct can be local to the lambda because no later step reads it.
  return setLegalStatus(self, status, "DDS_DataWriter_set_datawriter_cache_statusT", "setDataWriterCacheStatus",
                        [&](PRESPsWriter *w, REDAWorker *worker) {
                          PRESPsDataWriterCacheStatus p{};
                          DDS_DataWriterCacheStatus_to_presentation_status(status, &p);
                          return PRESPsWriter_setDataWriterCacheStatus(w, &p, worker) != 0;
                        });
}

DDS_ReturnCode_t DDS_DataWriter_set_datawriter_protocol_statusT(DDS_DataWriter *self,
                                                                const DDS_DataWriterProtocolStatus *status) {
  return setLegalStatus(self, status, "DDS_DataWriter_set_datawriter_protocol_statusT",
                        "setDataWriterProtocolStatus", [&](PRESPsWriter *w, REDAWorker *worker) {
                          PRESDataWriterProtocolStatus p;
                          // Initialize, convert, store: the order is fixed. The initializer has to
                          // come before the conversion, or it would overwrite the values just
                          // converted.
                          PRESDataWriterProtocolStatus_initialize(&p);
                          DDS_DataWriterProtocolStatus_to_presentation_status(status, &p);
                          return PRESPsWriter_setDataWriterProtocolStatus(w, &p, worker) != 0;
                        });
}

DDS_ReturnCode_t DDS_DataWriter_set_service_request_accepted_statusT(DDS_DataWriter *self,
                                                                     const DDS_ServiceRequestAcceptedStatus *status) {
  return setLegalStatus(self, status, "DDS_DataWriter_set_service_request_accepted_statusT",
                        "setServiceRequestAcceptedStatus", [&](PRESPsWriter *w, REDAWorker *worker) {
                          // Zeroed so that a field the conversion does not write is stored as zero
                          // and not as whatever was on the stack.
                          PRESServiceRequestAcceptedStatus p{};
                          DDS_ServiceRequestAcceptedStatus_to_presentation_status(status, &p);
                          return PRESPsWriter_setServicerequestAcceptedStatus(w, &p, worker) != 0;
                        });
}
