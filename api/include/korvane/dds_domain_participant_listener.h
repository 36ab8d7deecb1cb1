// The application's listeners of the entities a participant contains, and the participant's
// listener, which is the three of them in a row: topic, publisher (the writer's callbacks) and
// subscriber (the reader's callbacks and data on readers). A record of null words is no listener.
// Every callback takes its part's listener_data first, then the entity concerned.
#pragma once

#include "korvane/dds_cookie.h"
#include "korvane/dds_locator.h"
#include "korvane/dds_status_mask.h"
#include "korvane/dds_status.h"
#include "korvane/dds_time.h"
#include "korvane/dds_types.h"

struct DDS_Topic;
struct DDS_DataWriter;
struct DDS_DataReader;
struct DDS_Subscriber;
struct DDS_AcknowledgmentInfo;

typedef void (*DDS_TopicListener_InconsistentTopicCallback)(void *listener_data, DDS_Topic *topic,
                                                            const DDS_InconsistentTopicStatus *status);

struct DDS_TopicListener {
  void *listener_data;
  DDS_TopicListener_InconsistentTopicCallback on_inconsistent_topic;
};

typedef void (*DDS_DataWriterListener_OfferedDeadlineMissedCallback)(void *listener_data, DDS_DataWriter *writer,
                                                                     const DDS_OfferedDeadlineMissedStatus *status);
typedef void (*DDS_DataWriterListener_OfferedIncompatibleQosCallback)(
    void *listener_data, DDS_DataWriter *writer, const DDS_OfferedIncompatibleQosStatus *status);
typedef void (*DDS_DataWriterListener_LivelinessLostCallback)(void *listener_data, DDS_DataWriter *writer,
                                                              const DDS_LivelinessLostStatus *status);
typedef void (*DDS_DataWriterListener_PublicationMatchedCallback)(void *listener_data, DDS_DataWriter *writer,
                                                                  const DDS_PublicationMatchedStatus *status);
typedef void (*DDS_DataWriterListener_ReliableWriterCacheChangedCallback)(
    void *listener_data, DDS_DataWriter *writer, const DDS_ReliableWriterCacheChangedStatus *status);
typedef void (*DDS_DataWriterListener_ReliableReaderActivityChangedCallback)(
    void *listener_data, DDS_DataWriter *writer, const DDS_ReliableReaderActivityChangedStatus *status);
typedef void (*DDS_DataWriterListener_DestinationUnreachableCallback)(void *listener_data, DDS_DataWriter *writer,
                                                                      const DDS_InstanceHandle_t *handle,
                                                                      const DDS_Locator_t *destination);
typedef void *(*DDS_DataWriterListener_DataRequestCallback)(void *listener_data, DDS_DataWriter *writer,
                                                            const DDS_Cookie_t *cookie);
typedef void (*DDS_DataWriterListener_DataReturnCallback)(void *listener_data, DDS_DataWriter *writer, void *data,
                                                          const DDS_Cookie_t *cookie);
typedef void (*DDS_DataWriterListener_SampleRemovedCallback)(void *listener_data, DDS_DataWriter *writer,
                                                             const DDS_Cookie_t *cookie);
typedef void (*DDS_DataWriterListener_InstanceReplacedCallback)(void *listener_data, DDS_DataWriter *writer,
                                                                const DDS_InstanceHandle_t *handle);
typedef void (*DDS_DataWriterListener_OnApplicationAcknowledgmentCallback)(void *listener_data, DDS_DataWriter *writer,
                                                                           const DDS_AcknowledgmentInfo *info);
typedef void (*DDS_DataWriterListener_ServiceRequestAcceptedCallback)(
    void *listener_data, DDS_DataWriter *writer, const DDS_ServiceRequestAcceptedStatus *status);

struct DDS_DataWriterListener {
  void *listener_data;
  DDS_DataWriterListener_OfferedDeadlineMissedCallback on_offered_deadline_missed;
  DDS_DataWriterListener_OfferedIncompatibleQosCallback on_offered_incompatible_qos;
  DDS_DataWriterListener_LivelinessLostCallback on_liveliness_lost;
  DDS_DataWriterListener_PublicationMatchedCallback on_publication_matched;
  DDS_DataWriterListener_ReliableWriterCacheChangedCallback on_reliable_writer_cache_changed;
  DDS_DataWriterListener_ReliableReaderActivityChangedCallback on_reliable_reader_activity_changed;
  DDS_DataWriterListener_DestinationUnreachableCallback on_destination_unreachable;
  DDS_DataWriterListener_DataRequestCallback on_data_request;
  DDS_DataWriterListener_DataReturnCallback on_data_return;
  DDS_DataWriterListener_SampleRemovedCallback on_sample_removed;
  DDS_DataWriterListener_InstanceReplacedCallback on_instance_replaced;
  DDS_DataWriterListener_OnApplicationAcknowledgmentCallback on_application_acknowledgment;
  DDS_DataWriterListener_ServiceRequestAcceptedCallback on_service_request_accepted;
};

// A publisher's listener is its writers' listener.
struct DDS_PublisherListener {
  DDS_DataWriterListener as_datawriterlistener;
};

typedef void (*DDS_DataReaderListener_RequestedDeadlineMissedCallback)(
    void *listener_data, DDS_DataReader *reader, const DDS_RequestedDeadlineMissedStatus *status);
typedef void (*DDS_DataReaderListener_RequestedIncompatibleQosCallback)(
    void *listener_data, DDS_DataReader *reader, const DDS_RequestedIncompatibleQosStatus *status);
typedef void (*DDS_DataReaderListener_SampleRejectedCallback)(void *listener_data, DDS_DataReader *reader,
                                                              const DDS_SampleRejectedStatus *status);
typedef void (*DDS_DataReaderListener_LivelinessChangedCallback)(void *listener_data, DDS_DataReader *reader,
                                                                 const DDS_LivelinessChangedStatus *status);
typedef void (*DDS_DataReaderListener_DataAvailableCallback)(void *listener_data, DDS_DataReader *reader);
typedef void (*DDS_DataReaderListener_SubscriptionMatchedCallback)(void *listener_data, DDS_DataReader *reader,
                                                                   const DDS_SubscriptionMatchedStatus *status);
typedef void (*DDS_DataReaderListener_SampleLostCallback)(void *listener_data, DDS_DataReader *reader,
                                                          const DDS_SampleLostStatus *status);

struct DDS_DataReaderListener {
  void *listener_data;
  DDS_DataReaderListener_RequestedDeadlineMissedCallback on_requested_deadline_missed;
  DDS_DataReaderListener_RequestedIncompatibleQosCallback on_requested_incompatible_qos;
  DDS_DataReaderListener_SampleRejectedCallback on_sample_rejected;
  DDS_DataReaderListener_LivelinessChangedCallback on_liveliness_changed;
  DDS_DataReaderListener_DataAvailableCallback on_data_available;
  DDS_DataReaderListener_SubscriptionMatchedCallback on_subscription_matched;
  DDS_DataReaderListener_SampleLostCallback on_sample_lost;
};

typedef void (*DDS_SubscriberListener_DataOnReadersCallback)(void *listener_data, DDS_Subscriber *subscriber);

// A subscriber's listener is its readers' listener and data on readers.
struct DDS_SubscriberListener {
  DDS_DataReaderListener as_datareaderlistener;
  DDS_SubscriberListener_DataOnReadersCallback on_data_on_readers;
};

struct DDS_DomainParticipantListener {
  DDS_TopicListener as_topiclistener;
  DDS_PublisherListener as_publisherlistener;
  DDS_SubscriberListener as_subscriberlistener;
};

struct DDS_DomainParticipant;
struct DDS_MonitoringListener;

// Installs listener (null: none) for the statuses of mask that no closer entity takes; a listener
// with an empty mask is installed with a warning. BAD_PARAMETER when a bit of mask names a null
// callback that the mask rules test; ILLEGAL_OPERATION from inside a listener that forbids it.
DDS_ReturnCode_t DDS_DomainParticipant_set_listener(DDS_DomainParticipant *self,
                                                    const DDS_DomainParticipantListener *listener,
                                                    DDS_StatusMask mask);
// The participant's listener (the factory's listener-get hook's when one is set); all null words
// for a null participant.
DDS_DomainParticipantListener DDS_DomainParticipant_get_listener(DDS_DomainParticipant *self);
DDS_ReturnCode_t DDS_DomainParticipant_get_listenerX(DDS_DomainParticipant *self,
                                                     DDS_DomainParticipantListener *listener);

// A monitoring plug-in's listener, copied in; only once and only while the participant is not
// enabled (ERROR otherwise).
DDS_ReturnCode_t DDS_DomainParticipant_set_monitoring_listener(DDS_DomainParticipant *self,
                                                               const DDS_MonitoringListener *listener);
DDS_ReturnCode_t DDS_DomainParticipant_unset_monitoring_listener(DDS_DomainParticipant *self);
