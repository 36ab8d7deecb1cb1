// The receiving half of the service-request channel. A reader of service requests carries the
// channel's listener and a writer of the same participant feeds it; an isolated reader made with
// the user service-request reader's QoS stands in the participant's record as the application's
// "DDSServiceRequest" reader. The services used here (7, 8) are none the participant knows, so
// every request is dispatched and answered with the unknown-service warning.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "api/builtin/builtin_entities.h"
#include "api/builtin/service_request_channel.h"
#include "api/pubsub/data_reader.h"
#include "api/pubsub/data_writer.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/pubsub/pubsub_fixture.h"
#include "korvane/dds_data_reader_listener.h"
#include "korvane/dds_data_reader_remote_writers.h"
#include "korvane/dds_datareader_qos.h"
#include "korvane/dds_datawriter_qos.h"
#include "korvane/dds_entity.h"
#include "korvane/dds_instance_handle_seq.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_service_request_endpoints.h"
#include "presentation/reader/reader_remote_writer_queues.h"

namespace korvane::test {
namespace {

// The function interface's log and the presentation layer's (where the dispatch warns).
class ChannelLogCapture : public ApiLogCapture {
 public:
  ChannelLogCapture() { openModule(&PRESLog_getBitmaps, &PRESLog_setBitmaps); }
};

// Polls until done() holds, for at most ten seconds.
bool eventually(const std::function<bool()> &done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// No line of the function interface (the presentation layer names the missing queue it looked for).
void expectNoApiLine(const LogCapture &log) {
  for (const std::string &line : log.all()) {
    EXPECT_NE(0u, line.rfind("DDS_", 0)) << line;
  }
}

DDS_GUID_t guidOf(uint8_t seed) {
  DDS_GUID_t g{};
  for (int i = 0; i < 16; ++i) g.value[i] = static_cast<uint8_t>(seed + i);
  return g;
}

class ServiceRequestChannelTest : public PubSubFixture {
 protected:
  void SetUp() override {
    PubSubFixture::SetUp();
    if (HasFatalFailure()) return;
    record_ = &participant_->_builtin;
    channelTopic_ = createTopic(participant_, "RequestChannel", "DDS_ServiceRequest");
    copyTopic_ = createTopic(participant_, "RequestCopy", "DDS_ServiceRequest");
    ASSERT_NE(channelTopic_, nullptr);
    ASSERT_NE(copyTopic_, nullptr);

    // The channel's pair: reliable, kept by the writer for late joiners, one sample per instance.
    DDS_DataWriterQos wq;
    ASSERT_EQ(DDS_RETCODE_OK, DDS_DataWriterQos_initialize(&wq));
    wq.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
    wq.durability.kind = DDS_TRANSIENT_LOCAL_DURABILITY_QOS;
    wq.history.kind = DDS_KEEP_LAST_HISTORY_QOS;
    wq.history.depth = 1;
    // Requests have an unbounded body: the channel's endpoints keep larger ones out of their pools.
    ASSERT_EQ(DDS_RETCODE_OK, DDS_PropertyQosPolicyHelper_add_property(
                                  &wq.property, "dds.data_writer.history.memory_manager.fast_pool.pool_buffer_max_size",
                                  "512", DDS_BOOLEAN_FALSE));
    writer_ = createWriter(createPublisher(), channelTopic_, &wq);
    DDS_DataWriterQos_finalize(&wq);
    ASSERT_NE(writer_, nullptr);
    DDS_DataReaderQos rq;
    ASSERT_EQ(DDS_RETCODE_OK, DDS_DataReaderQos_initialize(&rq));
    rq.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
    rq.durability.kind = DDS_TRANSIENT_LOCAL_DURABILITY_QOS;
    rq.history.kind = DDS_KEEP_LAST_HISTORY_QOS;
    rq.history.depth = 1;
    ASSERT_EQ(DDS_RETCODE_OK, DDS_PropertyQosPolicyHelper_add_property(
                                  &rq.property, "dds.data_reader.history.memory_manager.fast_pool.pool_buffer_max_size",
                                  "512", DDS_BOOLEAN_FALSE));
    // The channel's reader sits in a subscriber that shares the participant's area, as the
    // built-in subscriber does: its listener runs under that area, which the channel's look at the
    // participant's QoS enters.
    DDS_SubscriberQos sq;
    ASSERT_EQ(DDS_RETCODE_OK, DDS_SubscriberQos_initialize(&sq));
    sq.exclusive_area.use_shared_exclusive_area = DDS_BOOLEAN_TRUE;
    DDS_Subscriber *channelSubscriber = createSubscriber(&sq);
    channel_ = createReader(channelSubscriber, channelTopic_, &rq, &DDS_ServiceRequestChannel_g_readerListener,
                            DDS_SERVICE_REQUEST_CHANNEL_STATUS_MASK);
    DDS_DataReaderQos_finalize(&rq);
    ASSERT_NE(channel_, nullptr);

    // The application's reader, in the subscriber the record names as the built-in one.
    DDS_DataReaderQos uq;
    ASSERT_EQ(DDS_RETCODE_OK, DDS_DataReaderQos_initialize(&uq));
    ASSERT_TRUE(DDS_Builtin_get_default_datareader_qosI(record_, &uq, participant_, "DDSServiceRequest"));
    userSubscriber_ = createSubscriber(&sq);
    DDS_SubscriberQos_finalize(&sq);
    user_ = createReader(userSubscriber_, copyTopic_, &uq);
    DDS_DataReaderQos_finalize(&uq);
    ASSERT_NE(user_, nullptr);
    record_->_builtinSubscriber.store(userSubscriber_);
    std::atomic_ref<DDS_DataReader *>(record_->_builtinServiceRequestUserDataReader).store(user_);
  }
  void TearDown() override {
    // The fixture deletes both; the record must not name them when the participant goes.
    if (record_ != nullptr) {
      std::atomic_ref<DDS_DataReader *>(record_->_builtinServiceRequestUserDataReader).store(nullptr);
      record_->_builtinSubscriber.store(nullptr);
      std::atomic_ref<DDS_Long>(record_->_serviceRequestServiceIdFilter).store(0);
    }
    PubSubFixture::TearDown();
  }

  DDS_ServiceRequestDataWriter *typedWriter() { return DDS_ServiceRequestDataWriter_narrow(writer_); }
  DDS_ReturnCode_t write(DDS_Long serviceId, const DDS_GUID_t &instance, int bodyLength) {
    DDS_ServiceRequest r;
    r.service_id = serviceId;
    r.instance_id = instance;
    EXPECT_TRUE(r.request_body.ensure_length(bodyLength, bodyLength));
    for (int i = 0; i < bodyLength; ++i) r.request_body[i] = static_cast<DDS_Octet>(0xA0 + i);
    return DDS_ServiceRequestDataWriter_write(typedWriter(), &r, &DDS_HANDLE_NIL);
  }
  DDS_ReturnCode_t dispose(DDS_Long serviceId, const DDS_GUID_t &instance) {
    DDS_ServiceRequest r;
    r.service_id = serviceId;
    r.instance_id = instance;
    return DDS_ServiceRequestDataWriter_dispose(typedWriter(), &r, &DDS_HANDLE_NIL);
  }
  // Whether the channel's reader holds nothing (every instance handled and taken out).
  bool channelEmpty() {
    DDS_ServiceRequestSeq data;
    DDS_SampleInfoSeq infos;
    DDS_ServiceRequestDataReader *r = DDS_ServiceRequestDataReader_narrow(channel_);
    const DDS_ReturnCode_t rc = DDS_ServiceRequestDataReader_read(r, &data, &infos, DDS_LENGTH_UNLIMITED,
                                                                  DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE,
                                                                  DDS_ANY_INSTANCE_STATE);
    if (rc == DDS_RETCODE_OK) DDS_ServiceRequestDataReader_return_loan(r, &data, &infos);
    return rc == DDS_RETCODE_NO_DATA;
  }
  // Takes (or reads) what the application's reader holds into data and infos (owning copies).
  DDS_ReturnCode_t takeUser(DDS_ServiceRequestSeq &data, DDS_SampleInfoSeq &infos, bool take = true) {
    return DDS_ServiceRequestDataReader_read_or_take(DDS_ServiceRequestDataReader_narrow(user_), &data, &infos,
                                                     DDS_LENGTH_UNLIMITED, DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE,
                                                     DDS_ANY_INSTANCE_STATE, take ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE);
  }
  DDS_InstanceHandle_t writerHandle() { return DDS_Entity_get_instance_handle(&writer_->_entity); }

  DDS_Builtin *record_ = nullptr;
  DDS_Topic *channelTopic_ = nullptr;
  DDS_Topic *copyTopic_ = nullptr;
  DDS_DataWriter *writer_ = nullptr;
  DDS_DataReader *channel_ = nullptr;
  DDS_Subscriber *userSubscriber_ = nullptr;
  DDS_DataReader *user_ = nullptr;
};

TEST_F(ServiceRequestChannelTest, RequestCopiedDispatchedTakenOutThenItsDisposeWithTheKey) {
  ChannelLogCapture log;
  const DDS_GUID_t instance = guidOf(0x40);
  ASSERT_EQ(DDS_RETCODE_OK, write(7, instance, 3));
  DDS_ServiceRequestSeq data(1);
  DDS_SampleInfoSeq infos(1);
  ASSERT_TRUE(eventually([&] { return takeUser(data, infos) == DDS_RETCODE_OK; })) << "request never copied";
  ASSERT_EQ(1, data.length());
  EXPECT_EQ(7, data[0].service_id);
  EXPECT_EQ(0, memcmp(instance.value, data[0].instance_id.value, 16));
  ASSERT_EQ(3, data[0].request_body.length());
  EXPECT_EQ(0xA2, data[0].request_body[2]);
  EXPECT_TRUE(infos[0].valid_data);
  const DDS_InstanceHandle_t handle = writerHandle();
  EXPECT_EQ(0, memcmp(handle.keyHash, infos[0].publication_handle.keyHash, 16)) << "the original writer's queue";
  ASSERT_TRUE(eventually([&] { return channelEmpty(); })) << "the handled instance stays in the channel's reader";
  EXPECT_TRUE(eventually([&] { return log.contains("Received unknown service request 7"); })) << "not dispatched";

  ASSERT_EQ(DDS_RETCODE_OK, dispose(7, instance));
  // Read, not taken: the key stays with the instance.
  ASSERT_TRUE(eventually([&] {
    return takeUser(data, infos, false) == DDS_RETCODE_OK && infos.length() == 1 && !infos[0].valid_data;
  })) << "dispose never copied";
  ASSERT_EQ(1, infos.length());
  EXPECT_FALSE(infos[0].valid_data);
  EXPECT_EQ(static_cast<int32_t>(DDS_NOT_ALIVE_DISPOSED_INSTANCE_STATE), infos[0].instance_state);
  DDS_ServiceRequest key;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_ServiceRequestDataReader_get_key_value(DDS_ServiceRequestDataReader_narrow(user_),
                                                                       &key, &infos[0].instance_handle));
  EXPECT_EQ(7, key.service_id);
  EXPECT_EQ(0, memcmp(instance.value, key.instance_id.value, 16));
  EXPECT_TRUE(eventually([&] { return channelEmpty(); }));
  EXPECT_FALSE(log.contains("!add")) << log.text();
  EXPECT_FALSE(log.contains("!precondition")) << log.text();
}

TEST_F(ServiceRequestChannelTest, ServiceIdFilterCopiesOnlyItsServiceButDispatchesEvery) {
  ChannelLogCapture log;
  std::atomic_ref<DDS_Long>(record_->_serviceRequestServiceIdFilter).store(7);
  ASSERT_EQ(DDS_RETCODE_OK, write(8, guidOf(1), 1));
  ASSERT_TRUE(eventually([&] { return log.contains("Received unknown service request 8"); }));
  ASSERT_TRUE(eventually([&] { return channelEmpty(); }));
  DDS_ServiceRequestSeq data(4);
  DDS_SampleInfoSeq infos(4);
  EXPECT_EQ(DDS_RETCODE_NO_DATA, takeUser(data, infos)) << "service 8 passed the filter of 7";

  ASSERT_EQ(DDS_RETCODE_OK, write(7, guidOf(2), 1));
  ASSERT_TRUE(eventually([&] { return takeUser(data, infos) == DDS_RETCODE_OK; }));
  ASSERT_EQ(1, data.length());
  EXPECT_EQ(7, data[0].service_id);
}

// A request read together with its instance's dispose is a real sample of an instance no longer
// alive: it is copied with its body, not reduced to its key.
TEST_F(ServiceRequestChannelTest, RealSampleOfADisposedInstanceKeepsItsBody) {
  DDS_ServiceRequestSeq requests;
  DDS_SampleInfoSeq infos;
  ASSERT_TRUE(requests.ensure_length(1, 1));
  ASSERT_TRUE(infos.ensure_length(1, 1));
  requests[0].service_id = 7;
  requests[0].instance_id = guidOf(0x60);
  ASSERT_TRUE(requests[0].request_body.ensure_length(2, 2));
  requests[0].request_body[0] = 0x11;
  requests[0].request_body[1] = 0x22;
  infos[0] = DDS_SampleInfo{};
  infos[0].valid_data = 1;
  infos[0].sample_state = 2;  // not read
  infos[0].instance_state = static_cast<int32_t>(DDS_NOT_ALIVE_DISPOSED_INSTANCE_STATE);
  infos[0].instance_handle = DDS_HANDLE_NIL;  // the reader finds the instance from the sample
  const DDS_InstanceHandle_t writer = writerHandle();
  infos[0].publication_handle = writer;
  infos[0].original_publication_virtual_sequence_number = {0, 1};
  memcpy(infos[0].original_publication_virtual_guid.value, writer.keyHash, 16);
  ASSERT_TRUE(DDS_ServiceRequestChannel_addSamplesToUserReader(
      participant_, DDS_ServiceRequestDataReader_narrow(channel_), &infos, &requests));
  DDS_ServiceRequestSeq data(1);
  DDS_SampleInfoSeq got(1);
  ASSERT_EQ(DDS_RETCODE_OK, takeUser(data, got));
  ASSERT_EQ(1, data.length());
  EXPECT_EQ(7, data[0].service_id);
  ASSERT_EQ(2, data[0].request_body.length());
  EXPECT_EQ(0x22, data[0].request_body[1]);
}

TEST_F(ServiceRequestChannelTest, DepartedWriterTakesItsQueueAlong) {
  ChannelLogCapture log;
  ASSERT_EQ(DDS_RETCODE_OK, write(7, guidOf(3), 0));
  DDS_ServiceRequestSeq data(1);
  DDS_SampleInfoSeq infos(1);
  ASSERT_TRUE(eventually([&] { return takeUser(data, infos) == DDS_RETCODE_OK; }));
  MIGRtpsGuid queueGuid{};
  {
    DDS_GUID_t writerGuid;
    const DDS_InstanceHandle_t handle = writerHandle();
    memcpy(writerGuid.value, handle.keyHash, 16);
    DDS_GUID_copy_to_pres_guid(&writerGuid, &queueGuid);
  }
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant_);
  ASSERT_NE(worker, nullptr);
  const auto queueExists = [&] {
    return PRESPsReader_remoteWriterQueueExists(user_->_presentationReader, &queueGuid, worker) != 0;
  };
  ASSERT_TRUE(queueExists()) << "the queue of the request's writer";

  // The writer leaves the channel's reader: its queue in the application's reader goes.
  DDS_Publisher *publisher = DDS_DataWriter_get_publisher(writer_);
  forgetWriter(writer_);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_Publisher_delete_datawriter(publisher, writer_));
  writer_ = nullptr;
  EXPECT_TRUE(eventually([&] { return !queueExists(); })) << "the departed writer's queue stayed";
  EXPECT_FALSE(log.contains("ERROR: Failed to delete")) << log.text();
}

TEST_F(ServiceRequestChannelTest, MatchedStatusCases) {
  ChannelLogCapture log;
  DDS_SubscriptionMatchedStatus status;
  status.last_publication_handle = writerHandle();
  // Arrivals need nothing; a writer that leaves without a queue is accepted silently.
  for (DDS_Long change : {1, 0, -1}) {
    status.current_count_change = change;
    DDS_ServiceRequestChannel_onSubscriptionMatched(nullptr, channel_, &status);
  }
  expectNoApiLine(log);
  // Two departures in one status cannot name both writers.
  status.current_count_change = -2;
  DDS_ServiceRequestChannel_onSubscriptionMatched(nullptr, channel_, &status);
  EXPECT_TRUE(log.contains("status->current_count_change != -1"));
  // No application reader: nothing to delete.
  std::atomic_ref<DDS_DataReader *>(record_->_builtinServiceRequestUserDataReader).store(nullptr);
  log.clear();
  status.current_count_change = -1;
  DDS_ServiceRequestChannel_onSubscriptionMatched(nullptr, channel_, &status);
  EXPECT_EQ(0u, log.all().size()) << log.text();
}

TEST_F(ServiceRequestChannelTest, OtherTypesAndMissingArgumentsAreRefused) {
  ChannelLogCapture log;
  // A reader of another type is not a channel reader.
  DDS_DataReader *keyed = createReader(createSubscriber(), keyedTopic_);
  ASSERT_NE(keyed, nullptr);
  DDS_ServiceRequest_onDataAvailable(nullptr, keyed);
  EXPECT_TRUE(log.contains("narrow reader"));

  DDS_ServiceRequestDataReader *typed = DDS_ServiceRequestDataReader_narrow(channel_);
  DDS_ServiceRequestSeq data;
  DDS_SampleInfoSeq infos;
  EXPECT_FALSE(DDS_ServiceRequestChannel_addSamplesToUserReader(nullptr, typed, &infos, &data));
  EXPECT_FALSE(DDS_ServiceRequestChannel_addSamplesToUserReader(participant_, nullptr, &infos, &data));
  EXPECT_FALSE(DDS_ServiceRequestChannel_addSamplesToUserReader(participant_, typed, nullptr, &data));
  EXPECT_FALSE(DDS_ServiceRequestChannel_addSamplesToUserReader(participant_, typed, &infos, nullptr));
  EXPECT_FALSE(DDS_ServiceRequestChannel_removeSampleFromReader(nullptr, &DDS_HANDLE_NIL));
  EXPECT_FALSE(DDS_ServiceRequestChannel_removeSampleFromReader(typed, nullptr));
  for (const char *text : {"participant == ((void *)0)", "reader == ((void *)0)", "infoSeq == ((void *)0)",
                           "dataSeq == ((void *)0)", "instanceHandle == ((void *)0)"}) {
    EXPECT_TRUE(log.contains(text)) << text;
  }
  // Nothing to copy into without the built-in subscriber: success, nothing done.
  record_->_builtinSubscriber.store(nullptr);
  EXPECT_TRUE(DDS_ServiceRequestChannel_addSamplesToUserReader(participant_, typed, &infos, &data));
}

// One read of an instance is consistent with one sample, or two of which the first is gone.
TEST(ServiceRequestChannelRead, ConsistencyOfOneInstancesRead) {
  struct Row {
    int count;
    int32_t firstState;
    bool consistent;
  };
  const Row rows[] = {
      {0, 1, false}, {1, 1, true}, {1, 2, true}, {2, 1, false}, {2, 2, true}, {2, 4, true}, {3, 2, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message() << row.count << " samples, first state " << row.firstState);
    DDS_SampleInfoSeq infos;
    ASSERT_TRUE(infos.ensure_length(row.count, row.count));
    if (row.count > 0) infos[0].instance_state = row.firstState;
    for (int i = 1; i < row.count; ++i) infos[i].instance_state = 1;
    EXPECT_EQ(row.consistent, DDS_ServiceRequestChannel_checkConsistentReadInstance(&infos) != DDS_BOOLEAN_FALSE);
  }
  EXPECT_FALSE(DDS_ServiceRequestChannel_checkConsistentReadInstance(nullptr));
}

// The mask the listeners are installed with refuses a listener with an empty slot; the writer's
// data request answers null.
TEST(ServiceRequestChannelListeners, EverySlotIsACallbackAndTheDataIsNull) {
  const DDS_DataReaderListener &r = DDS_ServiceRequestChannel_g_readerListener;
  EXPECT_EQ(nullptr, r.listener_data);
  EXPECT_EQ(&DDS_ServiceRequest_onDataAvailable, r.on_data_available);
  EXPECT_EQ(&DDS_ServiceRequestChannel_onSubscriptionMatched, r.on_subscription_matched);
  for (const void *slot : {(const void *)r.on_requested_deadline_missed, (const void *)r.on_requested_incompatible_qos,
                           (const void *)r.on_sample_rejected, (const void *)r.on_liveliness_changed,
                           (const void *)r.on_sample_lost}) {
    EXPECT_NE(nullptr, slot);
  }
  r.on_sample_lost(nullptr, nullptr, nullptr);
  const DDS_DataWriterListener &w = DDS_ServiceRequestChannel_g_writerListener;
  EXPECT_EQ(nullptr, w.listener_data);
  const void *slots[] = {(const void *)w.on_offered_deadline_missed,  (const void *)w.on_offered_incompatible_qos,
                         (const void *)w.on_liveliness_lost,          (const void *)w.on_publication_matched,
                         (const void *)w.on_reliable_writer_cache_changed,
                         (const void *)w.on_reliable_reader_activity_changed,
                         (const void *)w.on_destination_unreachable, (const void *)w.on_data_request,
                         (const void *)w.on_data_return,             (const void *)w.on_sample_removed,
                         (const void *)w.on_instance_replaced,       (const void *)w.on_application_acknowledgment,
                         (const void *)w.on_service_request_accepted};
  for (const void *slot : slots) EXPECT_NE(nullptr, slot);
  EXPECT_EQ(nullptr, w.on_data_request(nullptr, nullptr, nullptr));
  w.on_publication_matched(nullptr, nullptr, nullptr);
  EXPECT_EQ(0xBFFFFFFFu, DDS_SERVICE_REQUEST_CHANNEL_STATUS_MASK);
}

}  // namespace
}  // namespace korvane::test
