// The participant's listener record: each of its callbacks reaches the callback of the same name
// on the application's listener, with the object the application holds for the entity and the
// middleware's own status; defaults, entities without a wrapper and throwing listeners.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "api/tests/pubsub/pubsub_fixture.h"
#include "korvane/dds_acknowledgment_info.h"
#include "korvane/object_listeners.h"
#include "object_api/domain/participant_listener.h"
#include "korvane/cdr/type_plugin.h"
#include "korvane/dds_builtin_string.h"
#include "korvane/dds_participant_types.h"
#include "api/domain/participant_types.h"
#include "object_api/domain/topic_impl.h"
#include "object_api/pubsub/data_reader_impl.h"
#include "object_api/pubsub/data_writer_impl.h"
#include "object_api/pubsub/subscriber_impl.h"
#include "korvane/object_string_data_reader.h"
#include "korvane/object_string_data_writer.h"
#include "korvane/object_type_support.h"
#include "object_api/tests/reader_callbacks_noted.h"

namespace korvane::test {
namespace {

struct Seen {
  std::string callback;
  const void *entity;
  const void *argument;
  const void *self;
};

// Records every callback with the entity, the address of its first argument after the entity,
// and the listener part the call came through (as a participant listener).
class RecordingListener : public ReaderCallbacksNoted<RecordingListener, DDSDomainParticipantListener> {
 public:
  void note(const char *callback, const void *entity, const void *argument) {
    seen.push_back({callback, entity, argument, static_cast<DDSDomainParticipantListener *>(this)});
    if (throws) throw std::runtime_error("listener failure");
  }
  void on_inconsistent_topic(DDSTopic *t, const DDS_InconsistentTopicStatus &s) override {
    note("on_inconsistent_topic", t, &s);
  }
  void on_offered_deadline_missed(DDSDataWriter *w, const DDS_OfferedDeadlineMissedStatus &s) override {
    note("on_offered_deadline_missed", w, &s);
  }
  void on_liveliness_lost(DDSDataWriter *w, const DDS_LivelinessLostStatus &s) override {
    note("on_liveliness_lost", w, &s);
  }
  void on_offered_incompatible_qos(DDSDataWriter *w, const DDS_OfferedIncompatibleQosStatus &s) override {
    note("on_offered_incompatible_qos", w, &s);
  }
  void on_publication_matched(DDSDataWriter *w, const DDS_PublicationMatchedStatus &s) override {
    note("on_publication_matched", w, &s);
  }
  void on_reliable_writer_cache_changed(DDSDataWriter *w, const DDS_ReliableWriterCacheChangedStatus &s) override {
    note("on_reliable_writer_cache_changed", w, &s);
  }
  void on_reliable_reader_activity_changed(DDSDataWriter *w,
                                           const DDS_ReliableReaderActivityChangedStatus &s) override {
    note("on_reliable_reader_activity_changed", w, &s);
  }
  void on_destination_unreachable(DDSDataWriter *w, const DDS_InstanceHandle_t &h, const DDS_Locator_t &l) override {
    note("on_destination_unreachable", w, &h);
    locator = &l;
  }
  void *on_data_request(DDSDataWriter *w, const DDS_Cookie_t &c) override {
    note("on_data_request", w, &c);
    return &requested;
  }
  void on_data_return(DDSDataWriter *w, void *data, const DDS_Cookie_t &c) override {
    note("on_data_return", w, data);
    cookie = &c;
  }
  void on_sample_removed(DDSDataWriter *w, const DDS_Cookie_t &c) override { note("on_sample_removed", w, &c); }
  void on_instance_replaced(DDSDataWriter *w, const DDS_InstanceHandle_t &h) override {
    note("on_instance_replaced", w, &h);
  }
  void on_application_acknowledgment(DDSDataWriter *w, const DDS_AcknowledgmentInfo &i) override {
    note("on_application_acknowledgment", w, &i);
  }
  void on_service_request_accepted(DDSDataWriter *w, const DDS_ServiceRequestAcceptedStatus &s) override {
    note("on_service_request_accepted", w, &s);
  }

  std::vector<Seen> seen;
  bool throws = false;
  int requested = 0;
  const DDS_Locator_t *locator = nullptr;
  const DDS_Cookie_t *cookie = nullptr;
};

// The entities the records are called with: a real topic, writer, subscriber and reader with
// their wrappers (the reader's typed object a stand-in made by a test type support).
struct Sentinels {
  char bytes[8] = {};
  DDS_Topic *realTopic = nullptr;
  void *realTopicObject = nullptr;
  DDS_DataWriter *realWriter = nullptr;
  void *realWriterObject = nullptr;
  DDS_DataReader *realReader = nullptr;
  void *realReaderObject = nullptr;
  DDS_Subscriber *realSubscriber = nullptr;
  void *realSubscriberObject = nullptr;
  DDS_Topic *cTopic() { return realTopic; }
  DDS_DataWriter *cWriter() { return realWriter; }
  DDS_DataReader *cReader() { return realReader; }
  DDS_Subscriber *cSubscriber() { return realSubscriber; }
  void *topic() { return realTopicObject; }
  void *writer() { return realWriterObject; }
  void *reader() { return realReaderObject; }
  void *subscriber() { return realSubscriberObject; }
};

// Makes the stand-in typed reader the reader's wrapper keeps (the test deletes it).
class StandInTypeSupport : public DDSTypeSupport {
 public:
  DDSDataReader *create_datareaderI(DDSDataReader *reader) override {
    made = new DDSStringDataReader(reader);
    return made;
  }
  DDS_ReturnCode_t delete_datareaderI(DDSDataReader *) override { return DDS_RETCODE_OK; }
  DDSDataWriter *create_datawriterI(DDSDataWriter *) override { return nullptr; }
  DDS_ReturnCode_t delete_datawriterI(DDSDataWriter *) override { return DDS_RETCODE_OK; }
  DDSDataReader *made = nullptr;
};

// Makes String writers; no reader.
class WriterTypeSupport : public DDSTypeSupport {
 public:
  DDSDataReader *create_datareaderI(DDSDataReader *) override { return nullptr; }
  DDS_ReturnCode_t delete_datareaderI(DDSDataReader *) override { return DDS_RETCODE_OK; }
  DDSDataWriter *create_datawriterI(DDSDataWriter *writer) override { return DDSStringDataWriter::createI(writer); }
  DDS_ReturnCode_t delete_datawriterI(DDSDataWriter *writer) override { return DDSStringDataWriter::deleteI(writer); }
};

class ParticipantListenerForwardingTest : public PubSubFixture {
 protected:
  void customizeParticipantQos(DDS_DomainParticipantQos *qos) override {
    qos->user_object.topic_user_object = {static_cast<DDS_Long>(DDSTopic_impl::get_user_object_sizeI()), 8};
    qos->user_object.data_writer_user_object = {
        static_cast<DDS_Long>(DDSDataWriter_impl::get_user_object_sizeI()), 8};
    qos->user_object.subscriber_user_object = {static_cast<DDS_Long>(DDSSubscriber_impl::get_user_object_sizeI()), 8};
    qos->user_object.data_reader_user_object = {static_cast<DDS_Long>(DDSDataReader_impl::get_user_object_sizeI()),
                                                8};
  }
  void SetUp() override {
    PubSubFixture::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    DDSTopic_impl *topic = DDSTopic_impl::wrapI(keyedTopic_);
    ASSERT_NE(topic, nullptr);
    s_.realTopic = keyedTopic_;
    s_.realTopicObject = DDSTopic_impl::as_application_topicI(topic);
    // A writer with its wrapper and typed writer, of a type whose plug-in names a type support.
    PRESTypePlugin *plugin = DDS_StringPlugin_new();
    ASSERT_NE(plugin, nullptr);
    PRESTypePlugin_setUserData(plugin, static_cast<DDSTypeSupport *>(&typeSupport_));
    ASSERT_EQ(DDS_DomainParticipant_register_type(participant_, "ForwardedString", plugin, nullptr), DDS_RETCODE_OK);
    DDS_StringPlugin_delete(plugin);
    DDS_Topic *writerTopic = createTopic(participant_, "ForwardedTopic", "ForwardedString");
    ASSERT_NE(writerTopic, nullptr);
    writerPublisher_ = createPublisher();
    ASSERT_NE(writerPublisher_, nullptr);
    DDSDataWriter *typed = DDSDataWriter_impl::createI(
        writerPublisher_, DDSTopic_impl::as_application_topicI(DDSTopic_impl::wrapI(writerTopic)),
        DDS_DATAWRITER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
    ASSERT_NE(typed, nullptr);
    s_.realWriter = typed->get_c_datawriterI();
    s_.realWriterObject = typed;
    typedWriter_ = typed;
    DDS_Subscriber *subscriber = createQuietSubscriber();
    ASSERT_NE(subscriber, nullptr);
    s_.realSubscriber = subscriber;
    s_.realSubscriberObject = DDSSubscriber_impl::as_application_subscriberI(DDSSubscriber_impl::wrapI(subscriber));
    DDS_DataReader *reader = createReader(subscriber, stringTopic_);
    ASSERT_NE(reader, nullptr);
    // The reader's type support is found through its type's plug-in.
    auto *readerPlugin = const_cast<PRESTypePlugin *>(DDS_DomainParticipant_get_type_pluginI(participant_, kStringType));
    ASSERT_NE(readerPlugin, nullptr);
    PRESTypePlugin_setUserData(readerPlugin, static_cast<DDSTypeSupport *>(&readerTypeSupport_));
    s_.realReader = reader;
    s_.realReaderObject = DDSDataReader_impl::initializeI(reader);
    PRESTypePlugin_setUserData(readerPlugin, nullptr);
    ASSERT_NE(s_.realReaderObject, nullptr);
    EXPECT_EQ(s_.realReaderObject, readerTypeSupport_.made);
  }
  void unbindSentinels() {
    // Nothing reaches a callback through a null entity.
    s_.realReader = nullptr;
    s_.realSubscriber = nullptr;
  }
  void TearDown() override {
    unbindSentinels();
    // No object-interface factory runs here, so no finalize hook deletes the typed writer.
    if (typedWriter_ != nullptr) {
      EXPECT_EQ(DDS_Publisher_delete_datawriter(writerPublisher_, typedWriter_->get_c_datawriterI()), DDS_RETCODE_OK);
      delete typedWriter_;
    }
    // No object-interface factory runs the reader's finalize hook here: the stand-in goes by hand.
    PubSubFixture::TearDown();
    delete readerTypeSupport_.made;
  }

  // One row per callback field of the record: the call with the given entities, the callback
  // expected, the entity object expected and the argument address expected.
  struct Row {
    const char *callback;
    std::function<void(const DDS_DomainParticipantListener &, Sentinels &)> call;
    void *(Sentinels::*entity)();
    const void *argument;
  };
  std::vector<Row> rows() {
    const DDS_DataWriterListener DDS_PublisherListener::*w = &DDS_PublisherListener::as_datawriterlistener;
    const DDS_DataReaderListener DDS_SubscriberListener::*r = &DDS_SubscriberListener::as_datareaderlistener;
    auto W = [w](const DDS_DomainParticipantListener &l) -> const DDS_DataWriterListener & {
      return l.as_publisherlistener.*w;
    };
    auto R = [r](const DDS_DomainParticipantListener &l) -> const DDS_DataReaderListener & {
      return l.as_subscriberlistener.*r;
    };
    return {
        {"on_inconsistent_topic",
         [this](auto &l, auto &s) { l.as_topiclistener.on_inconsistent_topic(l.as_topiclistener.listener_data, s.cTopic(), &inconsistent_); },
         &Sentinels::topic, &inconsistent_},
        {"on_offered_deadline_missed",
         [this, W](auto &l, auto &s) { W(l).on_offered_deadline_missed(W(l).listener_data, s.cWriter(), &offeredDeadline_); },
         &Sentinels::writer, &offeredDeadline_},
        {"on_offered_incompatible_qos",
         [this, W](auto &l, auto &s) { W(l).on_offered_incompatible_qos(W(l).listener_data, s.cWriter(), &offeredQos_); },
         &Sentinels::writer, &offeredQos_},
        {"on_liveliness_lost",
         [this, W](auto &l, auto &s) { W(l).on_liveliness_lost(W(l).listener_data, s.cWriter(), &livelinessLost_); },
         &Sentinels::writer, &livelinessLost_},
        {"on_publication_matched",
         [this, W](auto &l, auto &s) { W(l).on_publication_matched(W(l).listener_data, s.cWriter(), &publication_); },
         &Sentinels::writer, &publication_},
        {"on_reliable_writer_cache_changed",
         [this, W](auto &l, auto &s) { W(l).on_reliable_writer_cache_changed(W(l).listener_data, s.cWriter(), &cache_); },
         &Sentinels::writer, &cache_},
        {"on_reliable_reader_activity_changed",
         [this, W](auto &l, auto &s) { W(l).on_reliable_reader_activity_changed(W(l).listener_data, s.cWriter(), &activity_); },
         &Sentinels::writer, &activity_},
        {"on_destination_unreachable",
         [this, W](auto &l, auto &s) { W(l).on_destination_unreachable(W(l).listener_data, s.cWriter(), &handle_, &locator_); },
         &Sentinels::writer, &handle_},
        {"on_data_request",
         [this, W](auto &l, auto &s) { requestResult_ = W(l).on_data_request(W(l).listener_data, s.cWriter(), &cookie_); },
         &Sentinels::writer, &cookie_},
        {"on_data_return",
         [this, W](auto &l, auto &s) { W(l).on_data_return(W(l).listener_data, s.cWriter(), &returned_, &cookie_); },
         &Sentinels::writer, &returned_},
        {"on_sample_removed",
         [this, W](auto &l, auto &s) { W(l).on_sample_removed(W(l).listener_data, s.cWriter(), &cookie_); },
         &Sentinels::writer, &cookie_},
        {"on_instance_replaced",
         [this, W](auto &l, auto &s) { W(l).on_instance_replaced(W(l).listener_data, s.cWriter(), &handle_); },
         &Sentinels::writer, &handle_},
        {"on_application_acknowledgment",
         [this, W](auto &l, auto &s) { W(l).on_application_acknowledgment(W(l).listener_data, s.cWriter(), &ack_); },
         &Sentinels::writer, &ack_},
        {"on_service_request_accepted",
         [this, W](auto &l, auto &s) { W(l).on_service_request_accepted(W(l).listener_data, s.cWriter(), &accepted_); },
         &Sentinels::writer, &accepted_},
        {"on_requested_deadline_missed",
         [this, R](auto &l, auto &s) { R(l).on_requested_deadline_missed(R(l).listener_data, s.cReader(), &requestedDeadline_); },
         &Sentinels::reader, &requestedDeadline_},
        {"on_requested_incompatible_qos",
         [this, R](auto &l, auto &s) { R(l).on_requested_incompatible_qos(R(l).listener_data, s.cReader(), &requestedQos_); },
         &Sentinels::reader, &requestedQos_},
        {"on_sample_rejected",
         [this, R](auto &l, auto &s) { R(l).on_sample_rejected(R(l).listener_data, s.cReader(), &rejected_); },
         &Sentinels::reader, &rejected_},
        {"on_liveliness_changed",
         [this, R](auto &l, auto &s) { R(l).on_liveliness_changed(R(l).listener_data, s.cReader(), &livelinessChanged_); },
         &Sentinels::reader, &livelinessChanged_},
        {"on_data_available",
         [R](auto &l, auto &s) { R(l).on_data_available(R(l).listener_data, s.cReader()); },
         &Sentinels::reader, nullptr},
        {"on_subscription_matched",
         [this, R](auto &l, auto &s) { R(l).on_subscription_matched(R(l).listener_data, s.cReader(), &subscription_); },
         &Sentinels::reader, &subscription_},
        {"on_sample_lost",
         [this, R](auto &l, auto &s) { R(l).on_sample_lost(R(l).listener_data, s.cReader(), &lost_); },
         &Sentinels::reader, &lost_},
        {"on_data_on_readers",
         [](auto &l, auto &s) { l.as_subscriberlistener.on_data_on_readers(l.as_subscriberlistener.as_datareaderlistener.listener_data, s.cSubscriber()); },
         &Sentinels::subscriber, nullptr},
    };
  }

  Sentinels s_;
  WriterTypeSupport typeSupport_;
  StandInTypeSupport readerTypeSupport_;
  DDS_Publisher *writerPublisher_ = nullptr;
  DDSDataWriter *typedWriter_ = nullptr;
  DDS_InconsistentTopicStatus inconsistent_{};
  DDS_OfferedDeadlineMissedStatus offeredDeadline_{};
  DDS_OfferedIncompatibleQosStatus offeredQos_{};
  DDS_LivelinessLostStatus livelinessLost_{};
  DDS_PublicationMatchedStatus publication_{};
  DDS_ReliableWriterCacheChangedStatus cache_{};
  DDS_ReliableReaderActivityChangedStatus activity_{};
  DDS_InstanceHandle_t handle_{};
  DDS_Locator_t locator_{};
  DDS_Cookie_t cookie_{};
  int returned_ = 0;
  void *requestResult_ = nullptr;
  DDS_AcknowledgmentInfo ack_{};
  DDS_ServiceRequestAcceptedStatus accepted_{};
  DDS_RequestedDeadlineMissedStatus requestedDeadline_{};
  DDS_RequestedIncompatibleQosStatus requestedQos_{};
  DDS_SampleRejectedStatus rejected_{};
  DDS_LivelinessChangedStatus livelinessChanged_{};
  DDS_SubscriptionMatchedStatus subscription_{};
  DDS_SampleLostStatus lost_{};
};

TEST_F(ParticipantListenerForwardingTest, EveryFieldReachesItsOwnCallbackWithTheApplicationsObjects) {
  RecordingListener listener;
  const DDS_DomainParticipantListener record = DDSDomainParticipant_listener_recordI(&listener);
  // The three parts carry the listener as the one class stored.
  void *expected = static_cast<DDSDomainParticipantListener *>(&listener);
  EXPECT_EQ(record.as_topiclistener.listener_data, expected);
  EXPECT_EQ(record.as_publisherlistener.as_datawriterlistener.listener_data, expected);
  EXPECT_EQ(record.as_subscriberlistener.as_datareaderlistener.listener_data, expected);
  EXPECT_EQ(DDSDomainParticipant_listener_of_recordI(record), &listener);
  const std::vector<Row> table = rows();
  EXPECT_EQ(table.size(), 22u);
  for (const Row &row : table) {
    SCOPED_TRACE(row.callback);
    listener.seen.clear();
    row.call(record, s_);
    ASSERT_EQ(listener.seen.size(), 1u);
    EXPECT_EQ(listener.seen[0].callback, row.callback);
    EXPECT_EQ(listener.seen[0].entity, (s_.*row.entity)());
    EXPECT_EQ(listener.seen[0].argument, row.argument);
    EXPECT_EQ(listener.seen[0].self, expected);
  }
  // The arguments after the first also pass unchanged, and a data request's result comes back.
  EXPECT_EQ(listener.locator, &locator_);
  EXPECT_EQ(listener.cookie, &cookie_);
  table[8].call(record, s_);
  EXPECT_EQ(requestResult_, &listener.requested);
}

TEST_F(ParticipantListenerForwardingTest, AListenerThatOverridesNothingDoesNothingAndRequestsNoData) {
  DDSDomainParticipantListener quiet;
  const DDS_DomainParticipantListener record = DDSDomainParticipant_listener_recordI(&quiet);
  requestResult_ = &returned_;
  for (const Row &row : rows()) row.call(record, s_);
  EXPECT_EQ(requestResult_, nullptr);
}

TEST_F(ParticipantListenerForwardingTest, EntitiesWithoutAWrapperReachNoCallback) {
  RecordingListener listener;
  const DDS_DomainParticipantListener record = DDSDomainParticipant_listener_recordI(&listener);
  unbindSentinels();
  s_.realTopic = nullptr;
  s_.realWriter = nullptr;
  requestResult_ = &returned_;
  for (const Row &row : rows()) row.call(record, s_);
  EXPECT_TRUE(listener.seen.empty());
  EXPECT_EQ(requestResult_, nullptr);
}

TEST_F(ParticipantListenerForwardingTest, WhatAListenerThrowsIsCaughtAndLogged) {
  RecordingListener listener;
  listener.throws = true;
  const DDS_DomainParticipantListener record = DDSDomainParticipant_listener_recordI(&listener);
  const std::vector<Row> table = rows();
  ApiLogCapture log;
  for (const Row &row : table) {
    SCOPED_TRACE(row.callback);
    requestResult_ = &returned_;
    EXPECT_NO_THROW(row.call(record, s_));
  }
  EXPECT_EQ(listener.seen.size(), table.size());
  EXPECT_EQ(log.count("exception thrown by a listener"), static_cast<int>(table.size())) << log.text();
  // The data request that threw gives the default.
  table[8].call(record, s_);
  EXPECT_EQ(requestResult_, nullptr);
}

TEST(ParticipantListenerRecord, ANullListenerIsARecordOfNullWords) {
  const DDS_DomainParticipantListener record = DDSDomainParticipant_listener_recordI(nullptr);
  EXPECT_EQ(record.as_topiclistener.listener_data, nullptr);
  EXPECT_EQ(record.as_topiclistener.on_inconsistent_topic, nullptr);
  EXPECT_EQ(record.as_publisherlistener.as_datawriterlistener.on_publication_matched, nullptr);
  EXPECT_EQ(record.as_subscriberlistener.as_datareaderlistener.on_data_available, nullptr);
  EXPECT_EQ(record.as_subscriberlistener.on_data_on_readers, nullptr);
  EXPECT_EQ(DDSDomainParticipant_listener_of_recordI(record), nullptr);
}

// The class tree holds one DDSListener and one writer and reader listener part: the object seen
// through any of its listener bases is one object, and an override is found through each.
TEST(ListenerClasses, OneObjectThroughEveryBase) {
  RecordingListener listener;
  DDSDataWriterListener *asWriter = &listener;
  DDSPublisherListener *asPublisher = &listener;
  DDSDataReaderListener *asReader = &listener;
  DDSSubscriberListener *asSubscriber = &listener;
  DDSListener *asListener = &listener;
  EXPECT_EQ(static_cast<DDSDataWriterListener *>(asPublisher), asWriter);
  EXPECT_EQ(static_cast<DDSDataReaderListener *>(asSubscriber), asReader);
  EXPECT_EQ(dynamic_cast<DDSDomainParticipantListener *>(asListener), &listener);
  DDS_PublicationMatchedStatus status{};
  asPublisher->on_publication_matched(nullptr, status);
  asWriter->on_publication_matched(nullptr, status);
  ASSERT_EQ(listener.seen.size(), 2u);
  EXPECT_EQ(listener.seen[0].self, listener.seen[1].self);
  EXPECT_EQ(listener.seen[0].argument, &status);
}

}  // namespace
}  // namespace korvane::test
