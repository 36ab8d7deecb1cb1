#include "api/domain/participant_listener_forwarders.h"

#include "api/base/api_log.h"
#include "api/base/status_conversions.h"
#include "api/domain/entity.h"
#include "api/domain/topic.h"
#include "api/pubsub/data_reader.h"
#include "api/pubsub/data_writer.h"
#include "api/pubsub/subscriber.h"
#include "korvane/dds_log.h"
#include "presentation/participant/topics/topic.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
constexpr uint32_t M = QEXLog_MODULE_DDS;
// The participant listener's log group (with the listener operations' messages).
constexpr uint32_t LISTENER_GROUP = 0x9E;

const QEXLogMessage LOG_CALLBACK_NOT_CALLED = {QEXLog_makeId(M, LISTENER_GROUP, 0x06),
                                               "INTERNAL ERROR: user callback not called\n"};

// Runs call() as a callback of entity on worker, as the endpoints' own listeners run theirs: the
// callback recorded in the participant's callback information (entity, its area, the status bit),
// so that an entity operation called from inside it is judged as from inside the entity's own
// callback, the worker made the thread's participant worker, and the record cleared afterwards.
// Nothing is called when the record cannot be made: the legality checks inside rely on it.
template <typename Call>
void runCallback(const char *method, DDS_DomainParticipant *participant, DDS_Entity *entity, DDS_StatusMask bit,
                 REDAWorker *worker, Call call) {
  if (!DDS_DomainParticipant_set_callback_infoI(participant, entity, entity->_exclusiveArea, bit, DDS_BOOLEAN_FALSE,
                                                worker)) {
    DDSLog_error(SUB, method, &LOG_CALLBACK_NOT_CALLED);
    return;
  }
  (void)DDS_DomainParticipant_set_workerI(participant, worker);
  call();
  (void)DDS_DomainParticipant_clear_callback_infoI(participant, worker);
}

// The participant listener's copy, taken at the time of the call; false after a log when the
// participant or its listener cannot be had.
bool copyListener(DDS_DomainParticipant *participant, DDS_DomainParticipantListener *listener, const char *method) {
  if (participant == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, "participant");
    return false;
  }
  *listener = DDS_DomainParticipantListener{};
  if (DDS_DomainParticipant_get_listenerXI(participant, listener) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, "listener");
    return false;
  }
  return true;
}

// A conversion that cannot fail, in the form of those that can.
template <typename D, typename P, void (*Convert)(D *, const P *)>
DDS_ReturnCode_t plain(D *to, const P *from) {
  Convert(to, from);
  return DDS_RETCODE_OK;
}

// The status record's own life: the two incompatible-QoS statuses hold a policy sequence.
template <typename D>
struct LocalStatus {
  D value{};
  LocalStatus() {
    if constexpr (std::is_same_v<D, DDS_OfferedIncompatibleQosStatus>) {
      (void)DDS_OfferedIncompatibleQosStatus_initialize(&value);
    } else if constexpr (std::is_same_v<D, DDS_RequestedIncompatibleQosStatus>) {
      (void)DDS_RequestedIncompatibleQosStatus_initialize(&value);
    }
  }
  ~LocalStatus() {
    if constexpr (std::is_same_v<D, DDS_OfferedIncompatibleQosStatus>) {
      (void)DDS_OfferedIncompatibleQosStatus_finalize(&value);
    } else if constexpr (std::is_same_v<D, DDS_RequestedIncompatibleQosStatus>) {
      (void)DDS_RequestedIncompatibleQosStatus_finalize(&value);
    }
  }
  LocalStatus(const LocalStatus &) = delete;
  LocalStatus &operator=(const LocalStatus &) = delete;
};

// The common path of a status forwarder: the status is converted and the callback taken from the
// copy; a failed conversion or a callback the copy lacks (the listener was replaced after the
// service tested the mask) skips the call.
template <typename Entity, typename D, typename P, DDS_ReturnCode_t (*Convert)(D *, const P *), typename Callback>
void forwardStatus(const char *method, DDS_DomainParticipant *participant, Entity *entity, DDS_Entity *recorded,
                   DDS_StatusMask bit, const void *status, REDAWorker *worker, Callback pick) {
  if (entity == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, "entity");
    return;
  }
  if (status == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, "status");
    return;
  }
  DDS_DomainParticipantListener listener;
  if (!copyListener(participant, &listener, method)) return;
  // Nothing is converted for a listener that lacks the callback.
  void *listenerData = nullptr;
  auto callback = pick(listener, &listenerData);
  if (callback == nullptr) return;
  LocalStatus<D> local;
  if (Convert(&local.value, static_cast<const P *>(status)) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, "status");
    return;
  }
  runCallback(method, participant, recorded, bit, worker, [&] { callback(listenerData, entity, &local.value); });
}

DDS_DomainParticipant *participantOf(const DDS_Entity *entity) {
  return entity != nullptr ? DDS_Entity_get_participantI(entity) : nullptr;
}

DDS_DataWriter *writerOf(const PRESPsWriter *writer) {
  return writer != nullptr ? DDS_DataWriter_get_from_presentation_writerI(writer) : nullptr;
}
DDS_DataReader *readerOf(const PRESPsReader *reader) {
  return reader != nullptr ? DDS_DataReader_get_from_presentation_readerI(reader) : nullptr;
}

template <typename D, typename P, DDS_ReturnCode_t (*Convert)(D *, const P *), typename Pick>
void forwardWriterStatus(const char *method, DDS_StatusMask bit, PRESPsWriter *presentationWriter,
                         const void *status, REDAWorker *worker, Pick pick) {
  DDS_DataWriter *writer = writerOf(presentationWriter);
  DDS_Entity *entity = writer != nullptr ? &writer->_entity : nullptr;
  forwardStatus<DDS_DataWriter, D, P, Convert>(
      method, participantOf(entity), writer, entity, bit, status, worker,
      [&](const DDS_DomainParticipantListener &l, void **data) {
        const DDS_DataWriterListener &w = l.as_publisherlistener.as_datawriterlistener;
        *data = w.listener_data;
        return pick(w);
      });
}

template <typename D, typename P, DDS_ReturnCode_t (*Convert)(D *, const P *), typename Pick>
void forwardReaderStatus(const char *method, DDS_StatusMask bit, PRESPsReader *presentationReader,
                         const void *status, REDAWorker *worker, Pick pick) {
  DDS_DataReader *reader = readerOf(presentationReader);
  DDS_Entity *entity = reader != nullptr ? &reader->_entity : nullptr;
  forwardStatus<DDS_DataReader, D, P, Convert>(
      method, participantOf(entity), reader, entity, bit, status, worker,
      [&](const DDS_DomainParticipantListener &l, void **data) {
        const DDS_DataReaderListener &r = l.as_subscriberlistener.as_datareaderlistener;
        *data = r.listener_data;
        return pick(r);
      });
}

}  // namespace

const DDS_DomainParticipantListenerForwarders DDS_DomainParticipant_listener_forwarders = {
    {{&DDS_DomainParticipantListener_forward_onInconsistentTopic, nullptr}},
    {{
         &DDS_DomainParticipantListener_forward_onRequestedDeadlineMissed,
         &DDS_DomainParticipantListener_forward_onRequestedIncompatibleQos,
         &DDS_DomainParticipantListener_forward_onSampleRejected,
         &DDS_DomainParticipantListener_forward_onLivelinessChanged,
         &DDS_DomainParticipantListener_forward_onSampleLost,
         &DDS_DomainParticipantListener_forward_onSubscriptionMatched,
         &DDS_DomainParticipantListener_forward_onDataAvailable,
         nullptr,
         &DDS_DomainParticipantListener_forward_onDataOnReaders,
     },
     {
         &DDS_DomainParticipantListener_forward_onOfferedDeadlineMissed,
         &DDS_DomainParticipantListener_forward_onOfferedIncompatibleQos,
         &DDS_DomainParticipantListener_forward_onLivelinessLost,
         &DDS_DomainParticipantListener_forward_onReliableReaderActivityChanged,
         &DDS_DomainParticipantListener_forward_onPublicationMatched,
         &DDS_DomainParticipantListener_forward_onReliableWriterCacheChanged,
         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     }}};

void DDS_DomainParticipantListener_forward_onInconsistentTopic(void *, PRESTopic *topic,
                                                               const PRESInconsistentTopicStatus *status,
                                                               REDAWorker *worker) {
  const char *const METHOD = "DDS_DomainParticipantListener_forward_onInconsistentTopic";
  auto *ddsTopic = topic != nullptr ? static_cast<DDS_Topic *>(PRESTopic_getUserObject(topic)) : nullptr;
  DDS_DomainParticipant *participant =
      ddsTopic != nullptr ? DDS_TopicDescription_get_participant(ddsTopic->_descriptionPart) : nullptr;
  forwardStatus<DDS_Topic, DDS_InconsistentTopicStatus, PRESInconsistentTopicStatus,
                &plain<DDS_InconsistentTopicStatus, PRESInconsistentTopicStatus,
                       &DDS_InconsistentTopicStatus_from_presentation_status>>(
      METHOD, participant, ddsTopic, ddsTopic != nullptr ? &ddsTopic->_entity : nullptr,
      DDS_INCONSISTENT_TOPIC_STATUS, status, worker, [](const DDS_DomainParticipantListener &l, void **data) {
        *data = l.as_topiclistener.listener_data;
        return l.as_topiclistener.on_inconsistent_topic;
      });
}

void DDS_DomainParticipantListener_forward_onRequestedDeadlineMissed(PRESPsReaderListener *, PRESPsReader *reader,
                                                                     const void *status, REDAWorker *worker) {
  forwardReaderStatus<DDS_RequestedDeadlineMissedStatus, PRESRequestedDeadlineMissedStatus,
                      &plain<DDS_RequestedDeadlineMissedStatus, PRESRequestedDeadlineMissedStatus,
                             &DDS_RequestedDeadlineMissedStatus_from_presentation_status>>(
      "DDS_DomainParticipantListener_forward_onRequestedDeadlineMissed", DDS_REQUESTED_DEADLINE_MISSED_STATUS,
      reader, status, worker,
      [](const DDS_DataReaderListener &r) { return r.on_requested_deadline_missed; });
}

void DDS_DomainParticipantListener_forward_onRequestedIncompatibleQos(PRESPsReaderListener *, PRESPsReader *reader,
                                                                      const void *status, REDAWorker *worker) {
  forwardReaderStatus<DDS_RequestedIncompatibleQosStatus, PRESRequestedIncompatibleQosStatus,
                      &DDS_RequestedIncompatibleQosStatus_from_presentation_status>(
      "DDS_DomainParticipantListener_forward_onRequestedIncompatibleQos", DDS_REQUESTED_INCOMPATIBLE_QOS_STATUS,
      reader, status, worker,
      [](const DDS_DataReaderListener &r) { return r.on_requested_incompatible_qos; });
}

void DDS_DomainParticipantListener_forward_onSampleRejected(PRESPsReaderListener *, PRESPsReader *reader,
                                                            const void *status, REDAWorker *worker) {
  forwardReaderStatus<DDS_SampleRejectedStatus, PRESSampleRejectedStatus,
                      &DDS_SampleRejectedStatus_from_presentation_status>(
      "DDS_DomainParticipantListener_forward_onSampleRejected", DDS_SAMPLE_REJECTED_STATUS,
      reader, status, worker,
      [](const DDS_DataReaderListener &r) { return r.on_sample_rejected; });
}

void DDS_DomainParticipantListener_forward_onLivelinessChanged(PRESPsReaderListener *, PRESPsReader *reader,
                                                               const void *status, REDAWorker *worker) {
  forwardReaderStatus<DDS_LivelinessChangedStatus, PRESLivelinessChangedStatus,
                      &plain<DDS_LivelinessChangedStatus, PRESLivelinessChangedStatus,
                             &DDS_LivelinessChangedStatus_from_presentation_status>>(
      "DDS_DomainParticipantListener_forward_onLivelinessChanged", DDS_LIVELINESS_CHANGED_STATUS,
      reader, status, worker,
      [](const DDS_DataReaderListener &r) { return r.on_liveliness_changed; });
}

void DDS_DomainParticipantListener_forward_onSampleLost(PRESPsReaderListener *, PRESPsReader *reader,
                                                        const void *status, REDAWorker *worker) {
  forwardReaderStatus<DDS_SampleLostStatus, PRESSampleLostStatus, &DDS_SampleLostStatus_from_presentation_status>(
      "DDS_DomainParticipantListener_forward_onSampleLost", DDS_SAMPLE_LOST_STATUS,
      reader, status, worker,
      [](const DDS_DataReaderListener &r) { return r.on_sample_lost; });
}

void DDS_DomainParticipantListener_forward_onSubscriptionMatched(PRESPsReaderListener *, PRESPsReader *reader,
                                                                 const void *status, REDAWorker *worker) {
  forwardReaderStatus<DDS_SubscriptionMatchedStatus, PRESSubscriptionMatchStatus,
                      &plain<DDS_SubscriptionMatchedStatus, PRESSubscriptionMatchStatus,
                             &DDS_SubscriptionMatchedStatus_from_presentation_status>>(
      "DDS_DomainParticipantListener_forward_onSubscriptionMatched", DDS_SUBSCRIPTION_MATCHED_STATUS,
      reader, status, worker,
      [](const DDS_DataReaderListener &r) { return r.on_subscription_matched; });
}

void DDS_DomainParticipantListener_forward_onDataAvailable(PRESPsReaderListener *, PRESPsReader *presentationReader,
                                                           REDAWorker *worker) {
  const char *const METHOD = "DDS_DomainParticipantListener_forward_onDataAvailable";
  DDS_DataReader *reader = readerOf(presentationReader);
  if (reader == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "entity");
    return;
  }
  DDS_DomainParticipant *participant = participantOf(&reader->_entity);
  DDS_DomainParticipantListener listener;
  if (!copyListener(participant, &listener, METHOD)) return;
  const DDS_DataReaderListener &r = listener.as_subscriberlistener.as_datareaderlistener;
  if (r.on_data_available == nullptr) return;
  runCallback(METHOD, participant, &reader->_entity, DDS_DATA_AVAILABLE_STATUS, worker,
              [&] { r.on_data_available(r.listener_data, reader); });
}

void DDS_DomainParticipantListener_forward_onDataOnReaders(PRESPsReaderListener *, PRESPsReaderGroup *group,
                                                           REDAWorker *worker) {
  const char *const METHOD = "DDS_DomainParticipantListener_forward_onDataOnReaders";
  DDS_Subscriber *subscriber = group != nullptr ? DDS_Subscriber_get_from_presentation_subscriberI(group) : nullptr;
  if (subscriber == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "entity");
    return;
  }
  DDS_DomainParticipant *participant = participantOf(&subscriber->_entity);
  DDS_DomainParticipantListener listener;
  if (!copyListener(participant, &listener, METHOD)) return;
  const DDS_SubscriberListener &s = listener.as_subscriberlistener;
  if (s.on_data_on_readers == nullptr) return;
  runCallback(METHOD, participant, &subscriber->_entity, DDS_DATA_ON_READERS_STATUS, worker,
              [&] { s.on_data_on_readers(s.as_datareaderlistener.listener_data, subscriber); });
}

void DDS_DomainParticipantListener_forward_onOfferedDeadlineMissed(PRESPsWriterListener *, PRESPsWriter *writer,
                                                                   const void *status, REDAWorker *worker) {
  forwardWriterStatus<DDS_OfferedDeadlineMissedStatus, PRESOfferedDeadlineMissedStatus,
                      &plain<DDS_OfferedDeadlineMissedStatus, PRESOfferedDeadlineMissedStatus,
                             &DDS_OfferedDeadlineMissedStatus_from_presentation_status>>(
      "DDS_DomainParticipantListener_forward_onOfferedDeadlineMissed", DDS_OFFERED_DEADLINE_MISSED_STATUS,
      writer, status, worker,
      [](const DDS_DataWriterListener &w) { return w.on_offered_deadline_missed; });
}

void DDS_DomainParticipantListener_forward_onOfferedIncompatibleQos(PRESPsWriterListener *, PRESPsWriter *writer,
                                                                    const void *status, REDAWorker *worker) {
  forwardWriterStatus<DDS_OfferedIncompatibleQosStatus, PRESOfferedIncompatibleQosStatus,
                      &DDS_OfferedIncompatibleQosStatus_from_presentation_status>(
      "DDS_DomainParticipantListener_forward_onOfferedIncompatibleQos", DDS_OFFERED_INCOMPATIBLE_QOS_STATUS,
      writer, status, worker,
      [](const DDS_DataWriterListener &w) { return w.on_offered_incompatible_qos; });
}

void DDS_DomainParticipantListener_forward_onLivelinessLost(PRESPsWriterListener *, PRESPsWriter *writer,
                                                            const void *status, REDAWorker *worker) {
  forwardWriterStatus<DDS_LivelinessLostStatus, PRESLivelinessLostStatus,
                      &plain<DDS_LivelinessLostStatus, PRESLivelinessLostStatus,
                             &DDS_LivelinessLostStatus_from_presentation_status>>(
      "DDS_DomainParticipantListener_forward_onLivelinessLost", DDS_LIVELINESS_LOST_STATUS,
      writer, status, worker,
      [](const DDS_DataWriterListener &w) { return w.on_liveliness_lost; });
}

void DDS_DomainParticipantListener_forward_onReliableReaderActivityChanged(PRESPsWriterListener *,
                                                                           PRESPsWriter *writer, const void *status,
                                                                           REDAWorker *worker) {
  forwardWriterStatus<DDS_ReliableReaderActivityChangedStatus, PRESLivelinessChangedStatus,
                      &plain<DDS_ReliableReaderActivityChangedStatus, PRESLivelinessChangedStatus,
                             &DDS_ReliableReaderActivityChangedStatus_from_presentation_status>>(
      "DDS_DomainParticipantListener_forward_onReliableReaderActivityChanged",
      DDS_RELIABLE_READER_ACTIVITY_CHANGED_STATUS, writer, status, worker,
      [](const DDS_DataWriterListener &w) { return w.on_reliable_reader_activity_changed; });
}

void DDS_DomainParticipantListener_forward_onPublicationMatched(PRESPsWriterListener *, PRESPsWriter *writer,
                                                                const void *status, REDAWorker *worker) {
  forwardWriterStatus<DDS_PublicationMatchedStatus, PRESPublicationMatchStatus,
                      &plain<DDS_PublicationMatchedStatus, PRESPublicationMatchStatus,
                             &DDS_PublicationMatchedStatus_from_presentation_status>>(
      "DDS_DomainParticipantListener_forward_onPublicationMatched", DDS_PUBLICATION_MATCHED_STATUS,
      writer, status, worker,
      [](const DDS_DataWriterListener &w) { return w.on_publication_matched; });
}

void DDS_DomainParticipantListener_forward_onReliableWriterCacheChanged(PRESPsWriterListener *, PRESPsWriter *writer,
                                                                        const void *status, REDAWorker *worker) {
  forwardWriterStatus<DDS_ReliableWriterCacheChangedStatus, PRESPublicationReliableQueueStatus,
                      &plain<DDS_ReliableWriterCacheChangedStatus, PRESPublicationReliableQueueStatus,
                             &DDS_ReliableWriterCacheChangedStatus_from_presentation_status>>(
      "DDS_DomainParticipantListener_forward_onReliableWriterCacheChanged", DDS_RELIABLE_WRITER_CACHE_CHANGED_STATUS,
      writer, status, worker,
      [](const DDS_DataWriterListener &w) { return w.on_reliable_writer_cache_changed; });
}

// ---------------------------------------------------------------------------------------------
// Protocol status
// ---------------------------------------------------------------------------------------------
DDS_ReturnCode_t DDS_DomainParticipantProtocolStatus_initialize(DDS_DomainParticipantProtocolStatus *self) {
  DDSLog_checkParameter(SUB, "DDS_DomainParticipantProtocolStatus_initialize", self == nullptr, "self",
                        return DDS_RETCODE_BAD_PARAMETER);
  self->corrupted_message_count = 0;
  self->corrupted_message_count_change = 0;
  self->last_corrupted_message_timestamp.sec = -1;
  self->last_corrupted_message_timestamp.nanosec = 0;
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DomainParticipantProtocolStatus_copy(DDS_DomainParticipantProtocolStatus *self,
                                                          const DDS_DomainParticipantProtocolStatus *source) {
  const char *const METHOD = "DDS_DomainParticipantProtocolStatus_copy";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, source == nullptr, "source", return DDS_RETCODE_BAD_PARAMETER);
  self->corrupted_message_count = source->corrupted_message_count;
  self->corrupted_message_count_change = source->corrupted_message_count_change;
  self->last_corrupted_message_timestamp = source->last_corrupted_message_timestamp;
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DomainParticipantProtocolStatus_finalize(DDS_DomainParticipantProtocolStatus *self) {
  DDSLog_checkParameter(SUB, "DDS_DomainParticipantProtocolStatus_finalize", self == nullptr, "self",
                        return DDS_RETCODE_BAD_PARAMETER);
  return DDS_RETCODE_OK;
}

void DDS_DomainParticipantProtocolStatus_from_presentation_status(DDS_DomainParticipantProtocolStatus *self,
                                                                  const MIGInterpreterStat *statistics) {
  DDSLog_precondition(SUB, "DDS_DomainParticipantProtocolStatus_from_presentation_status",
                      self == ((void *)0) || statistics == ((void *)0), return);
  self->corrupted_message_count = static_cast<DDS_LongLong>(statistics->corruptedMessageCount);
  self->corrupted_message_count_change = static_cast<DDS_LongLong>(statistics->corruptedMessageCountChange);
  DDS_Time_from_ntp_time(&self->last_corrupted_message_timestamp, &statistics->lastCorruptedMessageTime);
}
