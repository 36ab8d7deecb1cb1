// The typed readers as the application holds them: a String reader of an object-interface
// participant receives what a function-interface String writer of another participant writes,
// its listener gets the pointer creation returned, and loans go out and come back by the rules of
// the two sequences. Also the reader's bindings, its null-argument answers and its conditions.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "api/domain/entity.h"
#include "api/pubsub/data_reader.h"
#include "api/tests/api_log_capture.h"
#include "korvane/dds_condition.h"
#include "korvane/dds_data_writer_acknowledgments.h"
#include "korvane/object_string_data_reader.h"
#include "korvane/object_topic_query.h"
#include "object_api/pubsub/condition_impl.h"
#include "object_api/pubsub/data_reader_impl.h"
#include "object_api/tests/reader_fixture.h"

namespace korvane::test {
namespace {

class DataAvailableRecorder : public DDSDataReaderListener {
 public:
  void on_data_available(DDSDataReader *reader) override {
    last.store(reader);
    if (participant != nullptr && calls.load() == 0) {
      // Asked on the thread that runs a reader's listener: the participant's lock is taken there
      // only when the middleware allows it.
      builtinInListener.store(participant->get_builtin_subscriber());
      askedInListener.store(true);
    }
    calls.fetch_add(1);
  }
  DDSDomainParticipant *participant = nullptr;
  std::atomic<bool> askedInListener{false};
  std::atomic<DDSSubscriber *> builtinInListener{nullptr};
  std::atomic<DDSDataReader *> last{nullptr};
  std::atomic<int> calls{0};
};

class DataReaderTest : public ReaderFixture {};

TEST_F(DataReaderTest, TenTextsArriveInOrderThroughTheListenerAndALoan) {
  DDSDomainParticipant *b = participant(true);
  ASSERT_NE(b, nullptr);
  DDS_DomainParticipant *a = peer();
  ASSERT_NE(a, nullptr);
  DDS_DataWriter *writer = peerStringWriter(a, "ObjectHello");
  ASSERT_NE(writer, nullptr);
  DDSTopic *topic = stringTopic(b, "ObjectHello");
  ASSERT_NE(topic, nullptr);
  DDSSubscriber *subscriber = b->create_subscriber(DDS_SUBSCRIBER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(subscriber, nullptr);
  DataAvailableRecorder listener;
  listener.participant = b;
  DDS_DataReaderQos rq;
  reliableQos(rq);
  DDSDataReader *reader = subscriber->create_datareader(topic, rq, &listener, DDS_DATA_AVAILABLE_STATUS);
  DDS_DataReaderQos_finalize(&rq);
  ASSERT_NE(reader, nullptr);

  // Bindings: the reader is its typed String reader, its wrapper is its reader's user object, and
  // what it leads to is what the application created.
  DDSStringDataReader *typed = DDSStringDataReader::narrow(reader);
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(static_cast<DDSDataReader *>(typed), reader);
  DDSDataReader_impl *impl = DDSDataReader_impl::from_readerI(reader);
  ASSERT_NE(impl, nullptr);
  EXPECT_EQ(DDS_Entity_get_user_objectI(&reader->get_c_datareaderI()->_entity), static_cast<void *>(impl));
  EXPECT_EQ(impl->get_typed_datareaderI(), reader);
  EXPECT_NE(static_cast<void *>(impl), static_cast<void *>(reader));
  ASSERT_NE(reader->get_statuscondition(), nullptr);
  EXPECT_EQ(reader->get_statuscondition()->get_entity(), static_cast<DDSEntity *>(reader));
  EXPECT_EQ(reader->get_subscriber(), subscriber);
  EXPECT_EQ(reader->get_topicdescription(), static_cast<DDSTopicDescription *>(topic));
  EXPECT_EQ(reader->get_listener(), &listener);
  EXPECT_EQ(subscriber->lookup_datareader("ObjectHello"), reader);

  ASSERT_NO_FATAL_FAILURE(awaitMatch(writer, reader));
  for (int i = 1; i <= 10; ++i) {
    ASSERT_EQ(writeText(writer, ("hello " + std::to_string(i)).c_str()), DDS_RETCODE_OK);
  }
  const DDS_Duration_t wait = {10, 0};
  ASSERT_EQ(DDS_DataWriter_wait_for_acknowledgments(writer, &wait), DDS_RETCODE_OK);
  EXPECT_GE(listener.calls.load(), 1);
  EXPECT_EQ(listener.last.load(), reader);
  // In the listener the answer is the one built-in subscriber (or null had the lock been
  // refused), and the participant's lock is as balanced as before.
  EXPECT_TRUE(listener.askedInListener.load());
  DDSSubscriber *builtin = b->get_builtin_subscriber();
  EXPECT_NE(builtin, nullptr);
  EXPECT_TRUE(listener.builtinInListener.load() == nullptr || listener.builtinInListener.load() == builtin);
  EXPECT_EQ(b->lock(), DDS_RETCODE_OK);
  EXPECT_EQ(b->unlock(), DDS_RETCODE_OK);

  DDS_StringSeq texts;
  DDS_SampleInfoSeq infos;
  ASSERT_EQ(typed->take(texts, infos, DDS_LENGTH_UNLIMITED, DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE,
                        DDS_ANY_INSTANCE_STATE),
            DDS_RETCODE_OK);
  ASSERT_EQ(texts.length(), 10);
  EXPECT_FALSE(texts.has_ownership());
  EXPECT_FALSE(infos.has_ownership());
  EXPECT_EQ(infos.length(), 10);
  for (int i = 0; i < 10; ++i) {
    EXPECT_STREQ(texts[i], ("hello " + std::to_string(i + 1)).c_str());
  }

  // A second take into the lent pair is refused and leaves the loan as it was.
  EXPECT_EQ(typed->take(texts, infos, DDS_LENGTH_UNLIMITED, DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE,
                        DDS_ANY_INSTANCE_STATE),
            DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_EQ(texts.length(), 10);
  EXPECT_STREQ(texts[0], "hello 1");

  // The loan comes back only with the info sequence it went out with.
  DDS_SampleInfoSeq foreign;
  EXPECT_EQ(typed->return_loan(texts, foreign), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_FALSE(texts.has_ownership());
  EXPECT_EQ(typed->return_loan(texts, infos), DDS_RETCODE_OK);
  EXPECT_TRUE(texts.has_ownership());
  EXPECT_TRUE(infos.has_ownership());
  EXPECT_EQ(texts.maximum(), 0);
  EXPECT_EQ(infos.maximum(), 0);

  // Everything was taken.
  EXPECT_EQ(typed->take(texts, infos, DDS_LENGTH_UNLIMITED, DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE,
                        DDS_ANY_INSTANCE_STATE),
            DDS_RETCODE_NO_DATA);
  EXPECT_EQ(texts.length(), 0);
  // The listener lives on this stack: it goes before the peer's writer does.
  EXPECT_EQ(reader->set_listener(nullptr, DDS_STATUS_MASK_NONE), DDS_RETCODE_OK);
  EXPECT_EQ(reader->get_listener(), nullptr);
}

TEST_F(DataReaderTest, NullArgumentsAndReservedSlotsAnswerWithoutReachingTheMiddleware) {
  DDSDomainParticipant *p = participant();
  ASSERT_NE(p, nullptr);
  DDSTopic *topic = stringTopic(p, "Nulls");
  ASSERT_NE(topic, nullptr);
  DDSDataReader *reader = p->create_datareader(topic, DDS_DATAREADER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(reader, nullptr);
  DDSStringDataReader *typed = DDSStringDataReader::narrow(reader);
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(reader->delete_readcondition(nullptr), DDS_RETCODE_OK);
  EXPECT_EQ(reader->delete_topic_query(nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(reader->reserved1(), nullptr);
  int anything = 0;
  EXPECT_FALSE(reader->reserved2(&anything));
  EXPECT_FALSE(reader->reserved3(nullptr));
  EXPECT_FALSE(reader->reserved4(&anything));

  DDS_StringSeq texts;
  DDS_SampleInfoSeq infos;
  const DDS_InstanceHandle_t handle = DDS_HANDLE_NIL;
  EXPECT_EQ(typed->read_w_condition(texts, infos, 1, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(typed->take_instance_w_condition(texts, infos, 1, handle, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(typed->take_next_instance_w_condition(texts, infos, 1, handle, nullptr), DDS_RETCODE_BAD_PARAMETER);
  DDS_Boolean isLoan = DDS_BOOLEAN_FALSE;
  void **received = nullptr;
  DDS_Long count = 0;
  {
    ApiLogCapture log;
    EXPECT_EQ(reader->read_or_take_w_condition_untypedI(isLoan, received, count, infos, 0, 0, DDS_BOOLEAN_TRUE,
                                                        nullptr, sizeof(char *), 1, nullptr, DDS_BOOLEAN_TRUE),
              DDS_RETCODE_BAD_PARAMETER);
    EXPECT_TRUE(log.contains("DDSDataReader_impl::read_or_take_w_condition_untypedI")) << log.text();
  }
  // Nothing was lent.
  EXPECT_TRUE(texts.has_ownership());
  EXPECT_EQ(texts.maximum(), 0);

  // An empty reader: NO_DATA, both lengths 0.
  EXPECT_EQ(typed->read(texts, infos, DDS_LENGTH_UNLIMITED, DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE,
                        DDS_ANY_INSTANCE_STATE),
            DDS_RETCODE_NO_DATA);
  EXPECT_EQ(texts.length(), 0);
  EXPECT_EQ(infos.length(), 0);
  EXPECT_EQ(p->delete_datareader(reader), DDS_RETCODE_OK);
}

// A query condition's handler is given the condition pointer creation returned, and the
// reader's conditions go with delete_readcondition.
class CountingHandler : public DDSConditionHandler {
 public:
  void on_condition_triggered(DDSCondition *condition) override { seen.push_back(condition); }
  std::vector<DDSCondition *> seen;
};

TEST_F(DataReaderTest, ConditionsAreTheReadersAndTheirHandlersGetTheCreatedPointers) {
  DDSDomainParticipant *p = participant();
  ASSERT_NE(p, nullptr);
  DDSTopic *topic =
      p->create_topic("Conditions", "DDS::KeyedString", DDS_TOPIC_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(topic, nullptr);
  DDSDataReader *reader = p->create_datareader(topic, DDS_DATAREADER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(reader, nullptr);
  DDS_StringSeq parameters;
  DDSQueryCondition *query = reader->create_querycondition(DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE,
                                                           DDS_ANY_INSTANCE_STATE, "key = 'k1'", parameters);
  ASSERT_NE(query, nullptr);
  DDSReadCondition *read = reader->create_readcondition(DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE,
                                                        DDS_ANY_INSTANCE_STATE);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(query->get_datareader(), reader);
  EXPECT_EQ(read->get_datareader(), reader);
  CountingHandler handler;
  ASSERT_EQ(query->set_handler(&handler), DDS_RETCODE_OK);
  // The function interface's trampoline reaches the handler with the condition's user object.
  auto *cCondition = query->get_c_conditionI();
  ASSERT_NE(cCondition, nullptr);
  EXPECT_EQ(DDSCondition_impl::from_c_conditionI(cCondition), static_cast<DDSCondition *>(query));
  const DDS_ConditionHandler record = DDS_Condition_get_handler(cCondition);
  ASSERT_NE(record.on_condition_triggered, nullptr);
  record.on_condition_triggered(record.handler_data, cCondition);
  ASSERT_EQ(handler.seen.size(), 1u);
  EXPECT_EQ(handler.seen[0], static_cast<DDSCondition *>(query));
  EXPECT_EQ(reader->delete_readcondition(read), DDS_RETCODE_OK);
  EXPECT_EQ(reader->delete_readcondition(query), DDS_RETCODE_OK);
  EXPECT_EQ(p->delete_datareader(reader), DDS_RETCODE_OK);
}

}  // namespace
}  // namespace korvane::test
