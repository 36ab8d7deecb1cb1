// The subscriber as the application holds it: its binding, the readers it makes, lists, finds and
// deletes (always the typed readers), the refusals of creation, a reader whose type has no type
// support in this interface, and creations failing at every allocation in turn.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "api/domain/entity.h"
#include "api/pubsub/subscriber.h"
#include "api/tests/api_log_capture.h"
#include "korvane/cdr/type_plugin.h"
#include "korvane/dds_builtin_string.h"
#include "korvane/object_type_support.h"
#include "korvane/dds_subscriber_lookup.h"
#include "korvane/object_string_data_reader.h"
#include "korvane/dds_topic.h"
#include "object_api/domain/factory_plugin_support.h"
#include "object_api/pubsub/subscriber_impl.h"
#include "object_api/tests/failing_new.h"
#include "object_api/tests/reader_fixture.h"
#include "korvane/object_entity_sequences.h"
#include "platform/heap.h"

namespace korvane::test {
namespace {

using korvane::test::FailingNew;

class SubscriberTest : public ReaderFixture {
 protected:
  void SetUp() override {
    ReaderFixture::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    p_ = participant();
    ASSERT_NE(p_, nullptr);
    topic_ = stringTopic(p_, "Texts");
    ASSERT_NE(topic_, nullptr);
  }
  DDSSubscriber *subscriber(bool autoenable = true) {
    DDS_SubscriberQos qos;
    EXPECT_EQ(p_->get_default_subscriber_qos(qos), DDS_RETCODE_OK);
    qos.entity_factory.autoenable_created_entities = autoenable ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
    return p_->create_subscriber(qos, nullptr, DDS_STATUS_MASK_NONE);
  }
  DDSDataReader *reader(DDSSubscriber *s) {
    return s->create_datareader(topic_, DDS_DATAREADER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
  }

  DDSDomainParticipant *p_ = nullptr;
  DDSTopic *topic_ = nullptr;
};

TEST_F(SubscriberTest, ItsWrapperIsItsUserObjectAndItsReadersAreTyped) {
  DDSSubscriber *s = subscriber();
  ASSERT_NE(s, nullptr);
  DDS_Subscriber *c = s->get_c_subscriberI();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(DDS_Entity_get_user_objectI(&c->_entity), static_cast<void *>(DDSSubscriber_impl::get_wrapperI(c)));
  EXPECT_EQ(DDSSubscriber_impl::as_application_subscriberI(DDSSubscriber_impl::get_wrapperI(c)), s);
  EXPECT_EQ(s->get_participant(), p_);
  ASSERT_NE(s->get_statuscondition(), nullptr);
  EXPECT_EQ(s->get_statuscondition()->get_entity(), static_cast<DDSEntity *>(s));
  DDSDataReader *r = reader(s);
  ASSERT_NE(r, nullptr);
  EXPECT_NE(DDSStringDataReader::narrow(r), nullptr);
  EXPECT_EQ(s->lookup_datareader("Texts"), r);
  EXPECT_EQ(s->lookup_datareader("NoSuchTopic"), nullptr);
  EXPECT_EQ(s->delete_datareader(nullptr), DDS_RETCODE_OK);
  EXPECT_EQ(s->delete_datareader(r), DDS_RETCODE_OK);
  EXPECT_EQ(s->lookup_datareader("Texts"), nullptr);
  EXPECT_EQ(p_->delete_subscriber(s), DDS_RETCODE_OK);
}

TEST_F(SubscriberTest, ListingsGiveTheTypedReadersAndALoanedSequenceWhatFits) {
  DDSSubscriber *s = subscriber();
  ASSERT_NE(s, nullptr);
  DDSDataReader *readers[3] = {reader(s), reader(s), reader(s)};
  for (DDSDataReader *r : readers) ASSERT_NE(r, nullptr);
  // An owning sequence grows to the count.
  DDSDataReaderSeq owned(2);
  ASSERT_EQ(s->get_all_datareaders(owned), DDS_RETCODE_OK);
  ASSERT_EQ(owned.length(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(owned[i] == readers[0] || owned[i] == readers[1] || owned[i] == readers[2]) << i;
  }
  // A loaned sequence of two: the two that fit, then OUT_OF_RESOURCES.
  DDSDataReader *slots[2] = {nullptr, nullptr};
  DDSDataReaderSeq loaned;
  ASSERT_TRUE(loaned.loan_contiguous(slots, 0, 2));
  EXPECT_EQ(s->get_all_datareaders(loaned), DDS_RETCODE_OUT_OF_RESOURCES);
  EXPECT_EQ(loaned.length(), 2);
  EXPECT_NE(slots[0], nullptr);
  EXPECT_NE(slots[1], nullptr);
  EXPECT_TRUE(loaned.unloan());
  // By state: no reader holds a sample.
  DDSDataReaderSeq byState;
  EXPECT_EQ(s->get_datareaders(byState, DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE, DDS_ANY_INSTANCE_STATE),
            DDS_RETCODE_OK);
  EXPECT_EQ(byState.length(), 0);
  EXPECT_EQ(s->delete_contained_entities(), DDS_RETCODE_OK);
  EXPECT_EQ(s->get_all_datareaders(owned), DDS_RETCODE_OK);
  EXPECT_EQ(owned.length(), 0);
}

TEST_F(SubscriberTest, ADisabledSubscriberListsAllButRefusesTheListingByState) {
  DDSDomainParticipant *quiet = participant(false, [](DDS_DomainParticipantQos *q) {
    q->entity_factory.autoenable_created_entities = DDS_BOOLEAN_FALSE;
  });
  ASSERT_NE(quiet, nullptr);
  DDSSubscriber *s = quiet->create_subscriber(DDS_SUBSCRIBER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(s, nullptr);
  DDSDataReaderSeq readers(4);
  ASSERT_TRUE(readers.length(1));
  EXPECT_EQ(s->get_datareaders(readers, DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE, DDS_ANY_INSTANCE_STATE),
            DDS_RETCODE_NOT_ENABLED);
  EXPECT_EQ(readers.length(), 1) << "the sequence is left as it was";
  EXPECT_EQ(s->get_all_datareaders(readers), DDS_RETCODE_OK);
  EXPECT_EQ(readers.length(), 0);
}

TEST_F(SubscriberTest, RefusedCreationsGiveNullAndNamesWhatWasMissing) {
  DDSSubscriber *s = subscriber();
  ASSERT_NE(s, nullptr);
  ApiLogCapture log;
  EXPECT_EQ(s->create_datareader(nullptr, DDS_DATAREADER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE), nullptr);
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: a_topic")) << log.text();
  // No profile name and no default profile: the library given does not help.
  EXPECT_EQ(s->create_datareader_with_profile(topic_, "SomeLibrary", nullptr, nullptr, DDS_STATUS_MASK_NONE),
            nullptr);
  EXPECT_TRUE(log.contains("ERROR: Failed to create profile")) << log.text();
  DDSDataReaderSeq readers;
  EXPECT_EQ(s->get_all_datareaders(readers), DDS_RETCODE_OK);
  EXPECT_EQ(readers.length(), 0);
}

// The typed reader cannot be made (its allocation fails): the reader goes again.
TEST_F(SubscriberTest, AReaderWhoseTypedReaderCannotBeMadeIsNotLeftBehind) {
  DDSSubscriber *s = subscriber();
  ASSERT_NE(s, nullptr);
  DDSDataReader *r = nullptr;
  {
    FailingNew failing(1);
    r = reader(s);
    EXPECT_TRUE(failing.fired());
  }
  EXPECT_EQ(r, nullptr);
  DDSDataReaderSeq readers;
  EXPECT_EQ(s->get_all_datareaders(readers), DDS_RETCODE_OK);
  EXPECT_EQ(readers.length(), 0);
  EXPECT_EQ(p_->delete_subscriber(s), DDS_RETCODE_OK);
}

// Typed readers that count their constructions and destructions, made by a type support that the
// participant owns once registered. A deleted reader's record (and with it its typed reader) goes
// when the middleware releases the endpoint, soon after the deletion.
std::atomic<int> g_readersMade{0};
std::atomic<int> g_readersDestroyed{0};
class CountingReader : public DDSDataReader {
 public:
  explicit CountingReader(DDSDataReader *untyped) : DDSDataReader(untyped) { ++g_readersMade; }
  ~CountingReader() override { ++g_readersDestroyed; }
};
class CountingReaderTypeSupport : public DDSTypeSupport {
 public:
  DDSDataReader *create_datareaderI(DDSDataReader *reader) override { return new CountingReader(reader); }
  DDS_ReturnCode_t delete_datareaderI(DDSDataReader *reader) override {
    delete reader;
    return DDS_RETCODE_OK;
  }
  DDSDataWriter *create_datawriterI(DDSDataWriter *) override { return nullptr; }
  DDS_ReturnCode_t delete_datawriterI(DDSDataWriter *) override { return DDS_RETCODE_OK; }
};

// A deleted reader's record (and its typed reader) goes at a cleanup of the participant's tables
// that no cursor started before the deletion holds back. When one does (the event thread removes
// a deleted reader's matches with cursors of its own), the record waits for the periodic cleanup,
// every 61 s by default; this participant's every 50 ms bounds the release.
TEST_F(SubscriberTest, ContainedEntitiesDestroyEachTypedReaderOnce) {
  p_ = participant(false, [](DDS_DomainParticipantQos *q) { q->database.cleanup_period = {0, 50000000}; });
  ASSERT_NE(p_, nullptr);
  PRESTypePlugin *plugin = DDS_StringPlugin_new();
  ASSERT_NE(plugin, nullptr);
  PRESTypePlugin_setUserData(plugin, static_cast<DDSTypeSupport *>(new CountingReaderTypeSupport()));
  ASSERT_EQ(p_->register_type("Counted", plugin, nullptr, DDS_BOOLEAN_TRUE), DDS_RETCODE_OK);
  DDS_StringPlugin_delete(plugin);
  DDSTopic *counted = p_->create_topic("CountedTopic", "Counted", DDS_TOPIC_QOS_DEFAULT, nullptr,
                                       DDS_STATUS_MASK_NONE);
  ASSERT_NE(counted, nullptr);
  g_readersMade = 0;
  g_readersDestroyed = 0;
  // A bound on a wait that ends as the count is reached.
  auto destroyedReaches = [](int n) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (g_readersDestroyed.load() < n && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return g_readersDestroyed.load();
  };
  DDSSubscriber *s = subscriber();
  ASSERT_NE(s, nullptr);
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(s->create_datareader(counted, DDS_DATAREADER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE), nullptr);
  }
  ASSERT_NE(p_->create_datareader(counted, DDS_DATAREADER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE), nullptr);
  EXPECT_EQ(g_readersMade, 4);
  EXPECT_EQ(s->delete_contained_entities(), DDS_RETCODE_OK);
  EXPECT_EQ(destroyedReaches(3), 3);
  EXPECT_EQ(p_->delete_contained_entities(), DDS_RETCODE_OK);
  EXPECT_EQ(destroyedReaches(4), 4);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(g_readersDestroyed.load(), 4) << "each once";
  EXPECT_EQ(g_readersMade.load(), 4);
}

// The plug-in entries a configured participant's subscribers and readers are made through: each
// gives the function-interface entity of an object made as the application would make it.
TEST_F(SubscriberTest, ThePlugInEntriesMakeWrappedSubscribersAndTypedReaders) {
  DDS_DomainParticipant *c = p_->get_c_participantI();
  DDS_SubscriberQos qos;
  ASSERT_EQ(p_->get_default_subscriber_qos(qos), DDS_RETCODE_OK);
  DDS_Subscriber *cs = DDSFactoryPluginSupport::createSubscriber(c, &qos, nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(cs, nullptr);
  DDSSubscriber_impl *wrapper = DDSSubscriber_impl::get_wrapperI(cs);
  ASSERT_NE(wrapper, nullptr);
  EXPECT_EQ(wrapper->get_c_subscriberI(), cs);
  DDS_Subscriber *implicit = DDSFactoryPluginSupport::getImplicitSubscriber(c);
  ASSERT_NE(implicit, nullptr);
  EXPECT_EQ(DDSSubscriber_impl::as_application_subscriberI(DDSSubscriber_impl::get_wrapperI(implicit)),
            p_->get_implicit_subscriber());
  DDS_DataReaderQos rq;
  ASSERT_EQ(DDS_DataReaderQos_initialize(&rq), DDS_RETCODE_OK);
  DDS_TopicDescription *description = DDS_Topic_as_topicdescription(topic_->get_c_topicI());
  DDS_DataReader *cr = DDSFactoryPluginSupport::createDataReader(cs, description, &rq, nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(cr, nullptr);
  DDSDataReader *typed = wrapper->lookup_datareader("Texts");
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(typed->get_c_datareaderI(), cr);
  EXPECT_NE(DDSStringDataReader::narrow(typed), nullptr);
  ApiLogCapture log;
  EXPECT_EQ(DDSFactoryPluginSupport::createSubscriber(nullptr, &qos, nullptr, DDS_STATUS_MASK_NONE), nullptr);
  EXPECT_EQ(DDSFactoryPluginSupport::getImplicitSubscriber(nullptr), nullptr);
  EXPECT_EQ(log.count("ERROR: Failed to get DomainParticipant_Impl"), 2) << log.text();
  EXPECT_EQ(DDSFactoryPluginSupport::createDataReader(nullptr, description, &rq, nullptr, DDS_STATUS_MASK_NONE),
            nullptr);
  EXPECT_TRUE(log.contains("ERROR: Failed to get Subscriber")) << log.text();
  DDS_DataReaderQos_finalize(&rq);
}

// A type registered through the function interface alone has no type support here: the reader
// is made and deleted again, so the subscriber's listing still works and it can be deleted.
TEST_F(SubscriberTest, AReaderOfATypeWithoutTypeSupportIsNotLeftBehind) {
  ASSERT_EQ(DDS_StringTypeSupport_register_type(p_->get_c_participantI(), "PlainString"), DDS_RETCODE_OK);
  DDSTopic *plain = p_->create_topic("Plain", "PlainString", DDS_TOPIC_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(plain, nullptr);
  DDSSubscriber *s = subscriber();
  ASSERT_NE(s, nullptr);
  {
    ApiLogCapture log;
    EXPECT_EQ(s->create_datareader(plain, DDS_DATAREADER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE), nullptr);
    EXPECT_TRUE(log.contains("user type not registered with participant")) << log.text();
  }
  EXPECT_EQ(DDS_Subscriber_lookup_datareader(s->get_c_subscriberI(), "Plain"), nullptr);
  DDSDataReaderSeq readers;
  EXPECT_EQ(s->get_all_datareaders(readers), DDS_RETCODE_OK);
  EXPECT_EQ(readers.length(), 0);
  EXPECT_EQ(p_->delete_subscriber(s), DDS_RETCODE_OK);
  EXPECT_EQ(p_->delete_topic(plain), DDS_RETCODE_OK);
}

// Every allocation of the middleware heap in a subscriber's and in a reader's creation failing in
// turn: each gives its entity or null, never a crash or an entity half made, and what was made is
// deleted again (the address build sees no leak once the participant has gone).
TEST_F(SubscriberTest, EachFailedAllocationOfASubscriberOrReaderCreationLeavesNothing) {
  DDSSubscriber *kept = subscriber();
  ASSERT_NE(kept, nullptr);
  for (int kind = 0; kind < 2; ++kind) {
    const bool readers = kind == 1;
    SCOPED_TRACE(readers ? "reader" : "subscriber");
    int failures = 0;
    for (int64_t nth = 0; nth < 400; ++nth) {
      SCOPED_TRACE(nth);
      QEXOsapiHeap_setFailureCountdown(nth);
      DDSSubscriber *s = readers ? kept : subscriber();
      DDSDataReader *r = readers ? reader(kept) : nullptr;
      const bool fired = QEXOsapiHeap_getFailureCountdown() == -1;
      QEXOsapiHeap_setFailureCountdown(-1);
      if (readers ? r == nullptr : s == nullptr) ++failures;
      if (r != nullptr) {
        EXPECT_EQ(kept->delete_datareader(r), DDS_RETCODE_OK);
      }
      if (!readers && s != nullptr) {
        EXPECT_EQ(p_->delete_subscriber(s), DDS_RETCODE_OK);
      }
      // Nothing half-made stays behind: the kept subscriber has no reader, the participant no
      // other subscriber.
      DDSDataReaderSeq left;
      EXPECT_EQ(kept->get_all_datareaders(left), DDS_RETCODE_OK);
      EXPECT_EQ(left.length(), 0);
      DDSSubscriberSeq subscribers;
      EXPECT_EQ(p_->get_subscribers(subscribers), DDS_RETCODE_OK);
      EXPECT_EQ(subscribers.length(), 1);
      if (!fired) break;
    }
    EXPECT_GT(failures, 0);
  }
}

}  // namespace
}  // namespace korvane::test
