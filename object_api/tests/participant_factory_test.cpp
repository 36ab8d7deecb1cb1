// The object interface's participant factory: the singleton's life, the finalize record and the
// plug-in entries it installs, the participant listing's conversion to the application's
// participants, and the refusals of the profile creation.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <set>
#include <thread>

#include "api/domain/participant_factory.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/domain/participant_factory_fixture.h"
#include "api/tests/domain/participant_test_qos.h"
#include "korvane/dds_content_filter_names.h"
#include "korvane/dds_participant_lookup.h"
#include "korvane/dds_participant_default_qos.h"
#include "korvane/object_participant_factory.h"
#include "korvane/object_thread_factory.h"
#include "korvane/dds_proxy_type_support.h"
#include "korvane/object_proxy_type_support.h"
#include "object_api/domain/factory_plugin_support.h"
#include "object_api/domain/finalize_hooks.h"
#include "object_api/domain/flow_controller_impl.h"
#include "object_api/domain/participant_factory_impl.h"
#include "object_api/domain/topic_impl.h"
#include "object_api/pubsub/condition_impl.h"
#include "object_api/domain/participant_impl.h"
#include "presentation/service/core/service_listener_records.h"
#include "testsupport/test_ports.h"

namespace korvane::test {
namespace {

// Runs the singleton factory through its public calls, its implementation object and its plug-in
// table, and compares the results with the function-interface factory underneath. The fixture
// obtains the singleton for each test and finalizes it afterwards, so tests share no factory
// state. Participants come in two kinds: those from makeCParticipant have no wrapper and are
// deleted by TearDown, while those from factory_->create_participant have one and must be deleted
// by the test itself. A test that wants the second kind calls makeCParticipant first, because that
// call fills qos_.
class ParticipantFactoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    enterEmptyProfileDirectory();
    factory_ = DDSDomainParticipantFactory::get_instance();
    ASSERT_NE(factory_, nullptr);
  }
  void TearDown() override {
    // Participants go before the factory, since finalize_instance fails while one is left.
    for (DDS_DomainParticipant *p : participants_) {
      EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_->get_c_factoryI(), p), DDS_RETCODE_OK);
    }
    DDS_DomainParticipantQos_finalize(&qos_);
    EXPECT_EQ(DDSDomainParticipantFactory::finalize_instance(), DDS_RETCODE_OK);
  }

  // A participant made directly in the function-interface factory (so without a wrapper), which a
  // test may bind to an object of its own.
  DDS_DomainParticipant *makeCParticipant() {
    // The port block is claimed and qos_ filled on the first call alone; later participants of the
    // same test reuse both.
    if (base_ == 0) {
      base_ = claimTestPorts(38000, 64, 16);
      EXPECT_NE(base_, 0u);
      initializeTestParticipantQos(&qos_, factory_->get_c_factoryI(), base_);
      disableTestBuiltinEntities(&qos_);
    }
    DDS_DomainParticipant *p = DDS_DomainParticipantFactory_create_participant(factory_->get_c_factoryI(), 0, &qos_,
                                                                              nullptr, DDS_STATUS_MASK_NONE);
    // A failure is recorded without ending the helper, so callers have to check the returned
    // pointer themselves.
    EXPECT_NE(p, nullptr);
    if (p != nullptr) participants_.push_back(p);
    return p;
  }

  DDSDomainParticipantFactory *factory_ = nullptr;
  // Holds just the participants TearDown still has to delete; a test that deletes one early must
  // take it out of here.
  std::vector<DDS_DomainParticipant *> participants_;
  DDS_DomainParticipantQos qos_;
  // Zero means that no ports have been claimed yet and qos_ has not been filled by
  // makeCParticipant.
  uint32_t base_ = 0;
};

// Serves as a recognisable address: the test looks for its pointer in factory_data. It starts no
// thread and returns null for every request, so no participant is created while it is installed.
class CountingThreadFactory : public DDSThreadFactory {
 public:
  void *create_thread(const char *, const DDS_ThreadSettings_t &, DDS_ThreadFactory_OnSpawnedMethod, void *) override {
    return nullptr;
  }
  void delete_thread(void *) override {}
};

TEST(ParticipantFactorySingleton, OneObjectUntilFinalizedThenAFreshOne) {
  enterEmptyProfileDirectory();
  EXPECT_EQ(DDSDomainParticipantFactory::finalize_instance(), DDS_RETCODE_OK);  // none yet
  DDSDomainParticipantFactory *first = DDSDomainParticipantFactory::get_instance();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(DDSDomainParticipantFactory::get_instance(), first);
  // Going from the application's object to its implementation and back must end at the same
  // object.
  EXPECT_EQ(first->get_implI()->get_impl2I(), first);
  // State set on the first factory is gone with it.
  CountingThreadFactory threads;
  ASSERT_EQ(first->set_thread_factory(&threads), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipantFactory_get_thread_factory(first->get_c_factoryI()).factory_data, &threads);
  EXPECT_EQ(DDSDomainParticipantFactory::finalize_instance(), DDS_RETCODE_OK);
  // With the instance already gone, finalizing again still reports success, so callers need not
  // track whether a factory exists.
  EXPECT_EQ(DDSDomainParticipantFactory::finalize_instance(), DDS_RETCODE_OK);
  DDSDomainParticipantFactory *second = DDSDomainParticipantFactory::get_instance();
  ASSERT_NE(second, nullptr);
  // The thread factory is compared rather than the two factory addresses, because the second
  // object may be allocated where the freed first one was.
  EXPECT_NE(DDS_DomainParticipantFactory_get_thread_factory(second->get_c_factoryI()).factory_data, &threads);
  EXPECT_EQ(second->set_thread_factory(nullptr), DDS_RETCODE_OK);
  EXPECT_EQ(DDSDomainParticipantFactory::finalize_instance(), DDS_RETCODE_OK);
}

TEST_F(ParticipantFactoryTest, FinalizeRecordAndPluginEntriesAreInstalled) {
  auto *impl = factory_->get_implI();
  const DDS_WrapperFinalizeListener *record = impl->get_default_finalize_listenerI();
  // Each kind's entry is its own hook, with null data.
  const struct {
    // A reference, so the loop reads the installed record itself and not a copy of it.
    const DDS_WrapperFinalizeEntry &entry;
    DDS_WrapperFinalizeFunction hook;
  } rows[] = {
      {record->topic, &DDSTopic_impl::finalizeI},
      {record->contentFilteredTopic, &DDSContentFilteredTopic_impl::finalizeI},
      {record->flowController, &DDSFlowController_impl::finalizeI},
      {record->publisher, &DDSPublisher_impl_finalizeI},
      {record->subscriber, &DDSSubscriber_impl_finalizeI},
      {record->dataReader, &DDSDataReader_impl_finalizeI},
      {record->dataWriter, &DDSDataWriter_impl_finalizeI},
      {record->readCondition, &DDSReadCondition_impl::finalizeI},
      {record->topicQuery, &DDSTopicQuery_impl_finalizeI},
  };
  int row = 0;
  for (const auto &r : rows) {
    // The hooks are distinct functions, so two entries installed the wrong way round both fail.
    // The row number gives the kind: row 4, for example, is the subscriber.
    EXPECT_EQ(r.entry.finalize, r.hook) << "row " << row;
    EXPECT_EQ(r.entry.listener_data, nullptr) << "row " << row;
    ++row;
  }
  // The function interface's finalizers are handed this record.
  PRESPsServiceEntityFinalizeListener *pairs = DDS_DomainParticipantFactory_get_finalize_listenerI(factory_->get_c_factoryI());
  ASSERT_NE(pairs, nullptr);
  // The parameter is how a finalizer of the function interface reaches the hooks above; topic,
  // writer and topic query stand for the set here.
  EXPECT_EQ(pairs->topic.parameter, record);
  EXPECT_EQ(pairs->writer.parameter, record);
  EXPECT_EQ(pairs->topicQuery.parameter, record);
}

TEST_F(ParticipantFactoryTest, FinalizeWithParticipantsLeftFailsAndKeepsTheFactory) {
  DDS_DomainParticipant *p = makeCParticipant();
  ASSERT_NE(p, nullptr);
  DDS_DomainParticipantFactory *cFactory = factory_->get_c_factoryI();
  {
    ApiLogCapture log;
    EXPECT_NE(DDSDomainParticipantFactory::finalize_instance(), DDS_RETCODE_OK);
    EXPECT_TRUE(log.contains("DDSDomainParticipantFactory::finalize_instance:!delete participant factory"))
        << log.text();
  }
  // The failed call must leave the singleton in place: the same application object, still holding
  // the same function-interface factory.
  EXPECT_EQ(DDSDomainParticipantFactory::get_instance(), factory_);
  EXPECT_EQ(factory_->get_c_factoryI(), cFactory);
  DDS_Long count = 0;
  EXPECT_EQ(DDS_DomainParticipantFactory_get_participant_count(cFactory, &count), DDS_RETCODE_OK);
  // The participant outlived the refusal too; TearDown deletes it and can then finalize
  // successfully.
  EXPECT_EQ(count, 1);
}

TEST_F(ParticipantFactoryTest, ListingsAndLookupsGiveTheApplicationsParticipants) {
  ASSERT_NE(makeCParticipant(), nullptr);  // for its QoS: the test block of ports
  // Left alive, this participant would be a fourth entry in the listings below, and a null one.
  ASSERT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_->get_c_factoryI(), participants_.back()),
            DDS_RETCODE_OK);
  // Without this, TearDown would delete the same participant a second time.
  participants_.clear();
  std::set<DDSDomainParticipant *> made;
  for (int i = 0; i < 3; ++i) {
    DDSDomainParticipant *p = factory_->create_participant(0, qos_, nullptr, DDS_STATUS_MASK_NONE);
    ASSERT_NE(p, nullptr);
    made.insert(p);
  }
  // An owned sequence grows to hold all three.
  DDSDomainParticipantSeq owned;
  ASSERT_EQ(factory_->get_participants(owned), DDS_RETCODE_OK);
  ASSERT_EQ(DDSDomainParticipantSeq_get_length(&owned), 3);
  std::set<DDSDomainParticipant *> got;
  for (DDS_Long i = 0; i < 3; ++i) got.insert(*DDSDomainParticipantSeq_get_reference(&owned, i));
  // Sets are compared because the test relies on no listing order. Equality also rules out
  // duplicates: a pointer listed twice would leave got with two elements against the three in
  // made.
  EXPECT_EQ(got, made);
  // A loaned one of two keeps two, each converted.
  DDSDomainParticipant *buffer[2] = {nullptr, nullptr};
  DDSDomainParticipantSeq loaned;
  // The loan starts at length 0 with room for 2, and a sequence cannot enlarge a buffer it does
  // not own.
  ASSERT_TRUE(DDSDomainParticipantSeq_loan_contiguous(&loaned, buffer, 0, 2));
  // Three participants meet two slots, so the call reports the shortage yet still fills both
  // slots; a caller must not take this code to mean an empty result.
  EXPECT_EQ(factory_->get_participants(loaned), DDS_RETCODE_OUT_OF_RESOURCES);
  EXPECT_EQ(DDSDomainParticipantSeq_get_length(&loaned), 2);
  EXPECT_EQ(made.count(buffer[0]), 1u);
  EXPECT_EQ(made.count(buffer[1]), 1u);
  // Both pointers are known to be in made; being different as well, they are two separate
  // participants and not one listed twice.
  EXPECT_NE(buffer[0], buffer[1]);
  EXPECT_TRUE(DDSDomainParticipantSeq_unloan(&loaned));
  // Lookups go through the wrapper too.
  EXPECT_EQ(made.count(factory_->lookup_participant(0)), 1u);
  // The participants are all in domain 0, so domain 7 has nothing to find.
  EXPECT_EQ(factory_->lookup_participant(7), nullptr);
  EXPECT_EQ(factory_->lookup_participant_by_name("no such participant"), nullptr);
  // TearDown knows nothing of these, and one left behind would make its finalize_instance fail.
  for (DDSDomainParticipant *p : made) EXPECT_EQ(factory_->delete_participant(p), DDS_RETCODE_OK);
  // A participant made directly in the function interface has no wrapper: listed as null, not
  // found by a lookup.
  ASSERT_NE(makeCParticipant(), nullptr);
  EXPECT_EQ(factory_->lookup_participant(0), nullptr);
  // The sequence still has length 3 from the first listing, so this also shows that a listing
  // shortens it, here to 1.
  ASSERT_EQ(factory_->get_participants(owned), DDS_RETCODE_OK);
  ASSERT_EQ(DDSDomainParticipantSeq_get_length(&owned), 1);
  EXPECT_EQ(*DDSDomainParticipantSeq_get_reference(&owned, 0), nullptr);
}

TEST_F(ParticipantFactoryTest, RefusalsBeforeAnyParticipantIsMade) {
  EXPECT_EQ(factory_->register_type_supportI(nullptr, "T"), DDS_RETCODE_BAD_PARAMETER);
  // Deleting null counts as success, whereas a null registration function just above is a bad
  // parameter.
  EXPECT_EQ(factory_->delete_participant(nullptr), DDS_RETCODE_OK);
  {
    // No default profile: a null profile name cannot be resolved, whatever library is given.
    ApiLogCapture log;
    EXPECT_EQ(factory_->create_participant_with_profile(0, "SomeLibrary", nullptr, nullptr, DDS_STATUS_MASK_NONE),
              nullptr);
    EXPECT_TRUE(log.contains("ERROR: Failed to create profile")) << log.text();
  }
  {
    // Here the library is the null argument and the call goes straight to the implementation
    // object, whose log message names the method that refused.
    ApiLogCapture log;
    EXPECT_EQ(factory_->get_implI()->create_participant_disabled_with_profile(0, nullptr, DDS_BOOLEAN_TRUE, "Lib",
                                                                              nullptr, nullptr, DDS_STATUS_MASK_NONE),
              nullptr);
    EXPECT_TRUE(log.contains("create_participant_disabled_with_profile()")) << log.text();
  }
  EXPECT_EQ(factory_->create_participant_from_config("NoLibrary::NoParticipant"), nullptr);
}

// It is never called here; its address is what passes through the plug-in table, cast to the
// function interface's signature.
DDS_ReturnCode_t registerNothing(DDSDomainParticipant *, const char *) { return DDS_RETCODE_OK; }

TEST_F(ParticipantFactoryTest, PluginEntriesOfTheFactoryItself) {
  const DDS_FactoryPluginSupport table = DDSFactoryPluginSupport::get_plugin_supportI();
  EXPECT_EQ(table.createParticipant, &DDSFactoryPluginSupport::createParticipant);
  EXPECT_EQ(table.createDataReader, &DDSFactoryPluginSupport::createDataReader);
  EXPECT_EQ(table.createDynamicDataProxyTypeSupport,
            &DDSDynamicDataProxyTypeSupport::createDynamicDataProxyTypeSupport);
  // The application's function comes back as the object-interface function it was.
  DDS_ProxyTypeSupport *record = table.createUserProxyTypeSupport(
      reinterpret_cast<DDS_UserProxyTypeSupport_RegisterTypeFunction>(&registerNothing));
  ASSERT_NE(record, nullptr);
  // userData is an untyped pointer, so it is first cast to the ProxyTypeSupport base; only then
  // can dynamic_cast check that the object behind it is the one for user functions.
  EXPECT_NE(dynamic_cast<UserProxyTypeSupport *>(static_cast<ProxyTypeSupport *>(record->userData)), nullptr);
  // The record belongs to whoever asked the table for it, so the test deletes it.
  DDS_ProxyTypeSupport_delete(record);
  // A participant without a wrapper is not deleted through the entry.
  DDS_DomainParticipant *p = makeCParticipant();
  ASSERT_NE(p, nullptr);
  {
    ApiLogCapture log;
    EXPECT_EQ(table.deleteParticipant(p), DDS_RETCODE_ERROR);
    EXPECT_TRUE(log.contains("DDSFactoryPluginSupport::deleteParticipant:ERROR: Failed to get DomainParticipant_Impl"))
        << log.text();
  }
  DDS_Long count = 0;
  EXPECT_EQ(DDS_DomainParticipantFactory_get_participant_count(factory_->get_c_factoryI(), &count), DDS_RETCODE_OK);
  // The refused participant still exists and stays in participants_ for TearDown to delete.
  EXPECT_EQ(count, 1);
}

// The topic entries a configuration's creation calls: each goes through the participant's wrapper,
// so the description made has its wrapper and is what the participant's lookup gives; whatever
// listener record comes down, none is installed.
TEST_F(ParticipantFactoryTest, TopicEntriesMakeWrappedDescriptionsOfTheParticipant) {
  // It stays alive through the test as the participant without a wrapper in the refusal cases.
  DDS_DomainParticipant *bare = makeCParticipant();  // also gives qos_ its block of ports
  ASSERT_NE(bare, nullptr);
  DDSDomainParticipant *p = factory_->create_participant(0, qos_, nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(p, nullptr);
  const DDS_FactoryPluginSupport table = DDSFactoryPluginSupport::get_plugin_supportI();
  EXPECT_EQ(table.createTopic, &DDSFactoryPluginSupport::createTopic);
  EXPECT_EQ(table.createContentFilteredTopic, &DDSFactoryPluginSupport::createContentFilteredTopic);
  DDS_TopicListener ignored{};
  // A record that is visibly not empty, passed with a full mask, gives the null listener checked
  // below its meaning.
  ignored.listener_data = &ignored;
  DDS_Topic *cTopic = table.createTopic(p->get_c_participantI(), "Configured", "DDS::String", &DDS_TOPIC_QOS_DEFAULT,
                                        &ignored, DDS_STATUS_MASK_ALL);
  ASSERT_NE(cTopic, nullptr);
  // The entry returns a function-interface topic; its wrapper leads to the application's object,
  // which is what lookups hand out.
  DDSTopic *topic = DDSTopic_impl::as_application_topicI(DDSTopic_impl::get_wrapperI(cTopic));
  ASSERT_NE(topic, nullptr);
  EXPECT_EQ(p->lookup_topicdescription("Configured"), static_cast<DDSTopicDescription *>(topic));
  EXPECT_EQ(topic->get_listener(), nullptr);
  EXPECT_EQ(topic->get_participant(), p);

  DDS_StringSeq parameters;
  DDS_TopicDescription *cFiltered = table.createContentFilteredTopic(
      p->get_c_participantI(), "ConfiguredFiltered", cTopic, "value = 'x'", &parameters, DDS_SQLFILTER_NAME);
  ASSERT_NE(cFiltered, nullptr);
  DDSTopicDescription *filtered = p->lookup_topicdescription("ConfiguredFiltered");
  ASSERT_NE(filtered, nullptr);
  // The filtered topic comes back as a plain description, so both sides are compared at their
  // common implementation object.
  EXPECT_EQ(DDSTopicDescription_impl::from_c_descriptionI(cFiltered), filtered->get_implI());
  DDSContentFilteredTopic *narrowed = DDSContentFilteredTopic::narrow(filtered);
  ASSERT_NE(narrowed, nullptr);
  // The relation was made with the function-interface topic, yet the application gets back its own
  // topic object.
  EXPECT_EQ(narrowed->get_related_topic(), topic);

  // The refusals, each naming the first thing missing.
  struct Case {
    const char *what;
    // Returns true when the entry refused, that is, when it returned null.
    std::function<bool()> call;
    const char *message;
  };
  // The lambdas capture by reference and run in the loop below, while the participants, cTopic and
  // parameters still exist. Each row passes the checks of the rows before it for the same entry:
  // an unknown type is reached only with a wrapped participant, a bad expression only with a valid
  // related topic as well.
  const Case cases[] = {
      {"topic, participant without wrapper",
       [&] { return table.createTopic(bare, "T", "DDS::String", &DDS_TOPIC_QOS_DEFAULT, nullptr, 0) == nullptr; },
       "DDSFactoryPluginSupport::createTopic:ERROR: Failed to get DomainParticipant_Impl"},
      {"topic, unknown type",
       [&] { return table.createTopic(p->get_c_participantI(), "T", "NoType", &DDS_TOPIC_QOS_DEFAULT, nullptr, 0) ==
                    nullptr; },
       "DDSFactoryPluginSupport::createTopic:ERROR: Failed to create Topic"},
      {"filtered, participant without wrapper",
       [&] { return table.createContentFilteredTopic(bare, "F", cTopic, "value = 'x'", &parameters, nullptr) ==
                    nullptr; },
       "DDSFactoryPluginSupport::createContentFilteredTopic:ERROR: Failed to get DomainParticipant_Impl"},
      {"filtered, no related topic",
       [&] { return table.createContentFilteredTopic(p->get_c_participantI(), "F", nullptr, "value = 'x'", &parameters,
                                                     DDS_SQLFILTER_NAME) == nullptr; },
       "DDSFactoryPluginSupport::createContentFilteredTopic:ERROR: Failed to get Topic_Impl"},
      {"filtered, bad expression",
       [&] { return table.createContentFilteredTopic(p->get_c_participantI(), "F", cTopic, "value ===", &parameters,
                                                     DDS_SQLFILTER_NAME) == nullptr; },
       "DDSFactoryPluginSupport::createContentFilteredTopic:ERROR: Failed to create Topic"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A new capture for each case keeps one row's message from satisfying the next row's check.
    ApiLogCapture log;
    EXPECT_TRUE(c.call());
    EXPECT_TRUE(log.contains(c.message)) << log.text();
  }
  // Clears the topic and its filtered topic in one call, so the test need not order their
  // deletion; the participant follows, and bare is left to TearDown.
  EXPECT_EQ(p->delete_contained_entities(), DDS_RETCODE_OK);
  EXPECT_EQ(factory_->delete_participant(p), DDS_RETCODE_OK);
}

}  // namespace
}  // namespace korvane::test
