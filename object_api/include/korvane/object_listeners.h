// The listener classes: an application derives from one, overrides the callbacks it wants and
// installs the object with an entity's set_listener. Every callback does nothing by default;
// on_data_request returns null. The first argument is the entity as the application holds it (the
// typed writer or reader that creation returned, the topic, the subscriber); the statuses are the
// middleware's own structures, valid for the call only.
//
// Ownership: the application creates, owns and deletes its listeners. An entity keeps only the
// pointer (get_listener gives it back) and never copies or deletes it; a listener must outlive
// every installation. An exception thrown from a callback is caught and logged by the middleware,
// which then goes on as if the callback had returned its default.
#pragma once

#include "korvane/dds_cookie.h"
#include "korvane/dds_domain_participant_listener.h"
#include "korvane/dds_locator.h"
#include "korvane/dds_status.h"
#include "korvane/dds_types.h"

class DDSTopic;
class DDSDataWriter;
class DDSDataReader;
class DDSSubscriber;
struct DDS_AcknowledgmentInfo;

class DDSListener {
 public:
  virtual ~DDSListener() = default;
};

class DDSTopicListener : public virtual DDSListener {
 public:
  virtual void on_inconsistent_topic(DDSTopic * /*topic*/, const DDS_InconsistentTopicStatus & /*status*/) {}
};

class DDSDataWriterListener : public virtual DDSListener {
 public:
  virtual void on_offered_deadline_missed(DDSDataWriter * /*writer*/,
                                          const DDS_OfferedDeadlineMissedStatus & /*status*/) {}
  virtual void on_liveliness_lost(DDSDataWriter * /*writer*/, const DDS_LivelinessLostStatus & /*status*/) {}
  virtual void on_offered_incompatible_qos(DDSDataWriter * /*writer*/,
                                           const DDS_OfferedIncompatibleQosStatus & /*status*/) {}
  virtual void on_publication_matched(DDSDataWriter * /*writer*/, const DDS_PublicationMatchedStatus & /*status*/) {}
  virtual void on_reliable_writer_cache_changed(DDSDataWriter * /*writer*/,
                                                const DDS_ReliableWriterCacheChangedStatus & /*status*/) {}
  virtual void on_reliable_reader_activity_changed(DDSDataWriter * /*writer*/,
                                                   const DDS_ReliableReaderActivityChangedStatus & /*status*/) {}
  virtual void on_destination_unreachable(DDSDataWriter * /*writer*/, const DDS_InstanceHandle_t & /*handle*/,
                                          const DDS_Locator_t & /*destination*/) {}
  // The sample data for cookie, or null (the default).
  virtual void *on_data_request(DDSDataWriter * /*writer*/, const DDS_Cookie_t & /*cookie*/) { return nullptr; }
  // Gives back what on_data_request returned.
  virtual void on_data_return(DDSDataWriter * /*writer*/, void * /*data*/, const DDS_Cookie_t & /*cookie*/) {}
  virtual void on_sample_removed(DDSDataWriter * /*writer*/, const DDS_Cookie_t & /*cookie*/) {}
  virtual void on_instance_replaced(DDSDataWriter * /*writer*/, const DDS_InstanceHandle_t & /*handle*/) {}
  virtual void on_application_acknowledgment(DDSDataWriter * /*writer*/, const DDS_AcknowledgmentInfo & /*info*/) {}
  virtual void on_service_request_accepted(DDSDataWriter * /*writer*/,
                                           const DDS_ServiceRequestAcceptedStatus & /*status*/) {}
};

class DDSPublisherListener : public virtual DDSDataWriterListener {};

class DDSDataReaderListener : public virtual DDSListener {
 public:
  virtual void on_requested_deadline_missed(DDSDataReader * /*reader*/,
                                            const DDS_RequestedDeadlineMissedStatus & /*status*/) {}
  virtual void on_liveliness_changed(DDSDataReader * /*reader*/, const DDS_LivelinessChangedStatus & /*status*/) {}
  virtual void on_requested_incompatible_qos(DDSDataReader * /*reader*/,
                                             const DDS_RequestedIncompatibleQosStatus & /*status*/) {}
  virtual void on_sample_rejected(DDSDataReader * /*reader*/, const DDS_SampleRejectedStatus & /*status*/) {}
  virtual void on_data_available(DDSDataReader * /*reader*/) {}
  virtual void on_sample_lost(DDSDataReader * /*reader*/, const DDS_SampleLostStatus & /*status*/) {}
  virtual void on_subscription_matched(DDSDataReader * /*reader*/,
                                       const DDS_SubscriptionMatchedStatus & /*status*/) {}
};

class DDSSubscriberListener : public virtual DDSDataReaderListener {
 public:
  virtual void on_data_on_readers(DDSSubscriber * /*subscriber*/) {}
};

class DDSDomainParticipantListener : public virtual DDSTopicListener,
                                     public virtual DDSPublisherListener,
                                     public virtual DDSSubscriberListener {};
