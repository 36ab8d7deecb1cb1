// The publisher's and the untyped writer's wrappers: where they live, what their getters give,
// the listener records that lead the middleware's callbacks to the application's listeners,
// the writer listing, the roll-back of every failed creation, and the typed writers that the
// type supports make and the publisher deletes.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "api/domain/entity.h"
#include "api/pubsub/data_writer.h"
#include "api/pubsub/publisher.h"
#include "api/tests/api_log_capture.h"
#include "korvane/cdr/type_plugin.h"
#include "korvane/dds_acknowledgment_info.h"
#include "korvane/dds_builtin_string.h"
#include "korvane/dds_data_writer.h"
#include "korvane/dds_participant_groups.h"
#include "korvane/dds_participant_types.h"
#include "korvane/dds_publisher.h"
#include "korvane/dds_string.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_factory_qos.h"
#include "korvane/object_builtin_data_writers.h"
#include "korvane/object_string_data_writer.h"
#include "korvane/object_type_support.h"
#include "korvane/dds_domain_participant_factory.h"
#include "object_api/domain/factory_plugin_support.h"
#include "object_api/domain/participant_impl.h"
#include "object_api/pubsub/data_writer_impl.h"
#include "object_api/pubsub/publisher_impl.h"
#include "object_api/tests/failing_new.h"
#include "object_api/tests/publisher_writer_fixture.h"
#include "platform/heap.h"

namespace korvane::test {
namespace {

using PublisherTest = PublisherWriterFixture;

// Exercises the C++ wrappers around publishers and data writers together with the C entities they
// belong to. Creation goes from a publisher wrapper to a C writer and its implementation object,
// then to the typed writer that the type support makes and the application receives; lookups,
// listings and callbacks must lead back to that same typed pointer. Callbacks are tested by
// calling the C listener records directly, without any traffic. Failed creations are checked by
// counting the entities that remain, and deletion by counting the typed writers destroyed.
class PublisherListener : public DDSPublisherListener {};
class WriterListener : public DDSDataWriterListener {};

TEST_F(PublisherTest, WrappersLiveInTheirEntitiesAndGettersGiveTheCreatingPointers) {
  PublisherListener publisherListener;
  DDSPublisher *publisher = p_->create_publisher(DDS_PUBLISHER_QOS_DEFAULT, &publisherListener, DDS_STATUS_MASK_NONE);
  ASSERT_NE(publisher, nullptr);
  DDS_Publisher *cPublisher = publisher->get_c_publisherI();
  ASSERT_NE(cPublisher, nullptr);
  DDSPublisher_impl *publisherImpl = DDSPublisher_impl::from_publisherI(publisher);
  ASSERT_NE(publisherImpl, nullptr);
  // The C entity holds its wrapper as an untyped user object, so the implementation's own address
  // must be stored there for the way back from the C layer to work.
  EXPECT_EQ(DDS_Entity_get_user_objectI(&cPublisher->_entity), static_cast<void *>(publisherImpl));
  EXPECT_EQ(publisher->get_participant(), p_);
  EXPECT_EQ(publisher->get_listener(), &publisherListener);
  EXPECT_EQ(publisher->set_listener(nullptr, DDS_STATUS_MASK_NONE), DDS_RETCODE_OK);
  EXPECT_EQ(publisher->get_listener(), nullptr);
  DDS_StatusCondition *publisherCondition = DDS_Entity_get_statuscondition(&cPublisher->_entity);
  ASSERT_NE(publisherCondition, nullptr);
  // The inner cast selects the DDSCondition base before the address becomes void *. With more than
  // one base class the two addresses could differ, and a void * comparison would not correct for
  // that.
  EXPECT_EQ(DDS_Condition_get_user_objectI(&publisherCondition->_base),
            static_cast<void *>(static_cast<DDSCondition *>(publisher->get_statuscondition())));

  WriterListener writerListener;
  DDSDataWriter *writer =
      publisher->create_datawriter(topic_, DDS_DATAWRITER_QOS_DEFAULT, &writerListener, DDS_STATUS_MASK_NONE);
  ASSERT_NE(writer, nullptr);
  DDSDataWriter_impl *writerImpl = DDSDataWriter_impl::from_writerI(writer);
  ASSERT_NE(writerImpl, nullptr);
  DDS_DataWriter *cWriter = writer->get_c_datawriterI();
  ASSERT_NE(cWriter, nullptr);
  EXPECT_EQ(DDS_Entity_get_user_objectI(&cWriter->_entity), static_cast<void *>(writerImpl));
  // What creation returns is the typed writer, never the implementation's own interface.
  EXPECT_NE(writer, writerImpl->as_interfaceI());
  EXPECT_EQ(writerImpl->get_typed_datawriterI(), writer);
  EXPECT_EQ(DDSStringDataWriter::narrow(writer), writer);
  EXPECT_EQ(writer->get_publisher(), publisher);
  EXPECT_EQ(writer->get_topic(), topic_);
  // The condition names the typed writer as its entity, so code woken by it gets the pointer the
  // application knows and not the implementation's interface.
  EXPECT_EQ(writer->get_statuscondition()->get_entity(), writer);
  EXPECT_EQ(writer->get_listener(), &writerListener);
  EXPECT_EQ(writer->set_listener(nullptr, DDS_STATUS_MASK_NONE), DDS_RETCODE_OK);
  EXPECT_EQ(writer->get_listener(), nullptr);
  // The listener is set again after being cleared, so the getter is seen to follow both directions
  // of the change.
  EXPECT_EQ(writer->set_listener(&writerListener, DDS_STATUS_MASK_NONE), DDS_RETCODE_OK);
  EXPECT_EQ(writer->get_listener(), &writerListener);
  EXPECT_EQ(publisher->lookup_datawriter("WriterTopic"), writer);
  EXPECT_EQ(publisher->lookup_datawriter("NoSuchTopic"), nullptr);
  EXPECT_EQ(writer->reserved1(writer), nullptr);
  EXPECT_FALSE(writer->reserved2(writer));
  EXPECT_FALSE(writer->reserved3(writer));
  EXPECT_FALSE(writer->reserved4(writer));
  // The typed writer's entity operations reach the same entity.
  const DDS_InstanceHandle_t viaTyped = writer->get_instance_handle();
  const DDS_InstanceHandle_t viaEntity = DDS_Entity_get_instance_handle(&cWriter->_entity);
  EXPECT_TRUE(DDS_InstanceHandle_equals(&viaTyped, &viaEntity));
  DDS_DataWriterQos qos;
  EXPECT_EQ(writer->get_qos(qos), DDS_RETCODE_OK);

  // Deleting null counts as success and leaves the real writer in place for the next call.
  EXPECT_EQ(publisher->delete_datawriter(nullptr), DDS_RETCODE_OK);
  // The writer goes before its publisher, since DDS refuses to delete a publisher that still
  // contains writers.
  EXPECT_EQ(publisher->delete_datawriter(writer), DDS_RETCODE_OK);
  EXPECT_EQ(publisher->lookup_datawriter("WriterTopic"), nullptr);
  EXPECT_EQ(p_->delete_publisher(publisher), DDS_RETCODE_OK);
}

// Narrowing is tried in both directions between a string writer and an octets writer of the same
// publisher. A match returns the very pointer passed in; a mismatch or a null gives null, with a
// different log text for each.
TEST_F(PublisherTest, NarrowAcceptsOnlyWritersOfItsOwnType) {
  ApiLogCapture log;
  DDSPublisher *pub = publisher();
  ASSERT_NE(pub, nullptr);
  DDSTopic *octetsTopic =
      p_->create_topic("OctetsTopic", "DDS::Octets", DDS_TOPIC_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(octetsTopic, nullptr);
  DDSDataWriter *stringWriter = writer(pub);
  DDSDataWriter *octetsWriter = writer(pub, octetsTopic);
  ASSERT_NE(stringWriter, nullptr);
  ASSERT_NE(octetsWriter, nullptr);
  EXPECT_EQ(DDSOctetsDataWriter::narrow(octetsWriter), octetsWriter);
  EXPECT_EQ(DDSOctetsDataWriter::narrow(stringWriter), nullptr);
  EXPECT_TRUE(log.contains("wrong type writer"));
  // Without this the "wrong type writer" text of the octets attempt would satisfy the check on the
  // string attempt as well.
  log.clear();
  EXPECT_EQ(DDSStringDataWriter::narrow(octetsWriter), nullptr);
  EXPECT_TRUE(log.contains("DDSStringDataWriter::narrow"));
  EXPECT_TRUE(log.contains("wrong type writer"));
  log.clear();
  EXPECT_EQ(DDSStringDataWriter::narrow(nullptr), nullptr);
  EXPECT_TRUE(log.contains("null writer"));
  EXPECT_EQ(DDSDummyDataWriter::narrow(stringWriter), nullptr);
  EXPECT_EQ(DDSServiceRequestDataWriter::narrow(nullptr), nullptr);
  // deleteI accepts null as success, unlike narrow, which logs a null writer.
  EXPECT_EQ(DDSStringDataWriter::deleteI(nullptr), DDS_RETCODE_OK);
  EXPECT_EQ(DDSKeyedStringDataWriter::deleteI(nullptr), DDS_RETCODE_OK);
}

// The typed template hands the caller's sample down unchanged: the instance registered from a
// keyed sample is the one its key finds, and its key comes back; a disabled writer answers with
// the nil handle and NOT_ENABLED.
TEST_F(PublisherTest, TypedOperationsReachTheUntypedWriterWithTheCallersSample) {
  DDSPublisher *pub = publisher();
  ASSERT_NE(pub, nullptr);
  DDSTopic *keyed =
      p_->create_topic("KeyedTopic", "DDS::KeyedString", DDS_TOPIC_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(keyed, nullptr);
  DDSKeyedStringDataWriter *w = DDSKeyedStringDataWriter::narrow(writer(pub, keyed));
  ASSERT_NE(w, nullptr);
  DDS_KeyedString sample;
  sample.key = DDS_String_dup("lot 7");
  sample.value = DDS_String_dup("tempered");
  const DDS_InstanceHandle_t handle = w->register_instance(sample);
  EXPECT_TRUE(handle.isValid);
  // Looks the instance up by the sample's key alone. An equal handle shows that registration and
  // lookup both read the key "lot 7" from the sample they were given.
  const DDS_InstanceHandle_t found = w->lookup_instance(sample);
  EXPECT_TRUE(DDS_InstanceHandle_equals(&found, &handle));
  // Starts without the key, so the text found in it afterwards can only have come from the handle.
  DDS_KeyedString keyHolder;
  ASSERT_EQ(w->get_key_value(keyHolder, handle), DDS_RETCODE_OK);
  ASSERT_NE(keyHolder.key, nullptr);
  EXPECT_STREQ(keyHolder.key, "lot 7");
  EXPECT_EQ(w->write(sample, handle), DDS_RETCODE_OK);
  // With the nil handle the writer works out the instance from the key in the sample; the write
  // before it named the instance outright.
  EXPECT_EQ(w->write(sample, DDS_HANDLE_NIL), DDS_RETCODE_OK);
  const DDS_Time_t now = {100, 0};
  EXPECT_EQ(w->write_w_timestamp(sample, handle, now), DDS_RETCODE_OK);
  // Disposing comes before unregistering because both are given the registered handle, and after
  // unregistering the writer no longer holds that registration.
  EXPECT_EQ(w->dispose(sample, handle), DDS_RETCODE_OK);
  EXPECT_EQ(w->unregister_instance(sample, handle), DDS_RETCODE_OK);
  EXPECT_STREQ(sample.key, "lot 7") << "the caller's sample stays as it was";

  DDS_PublisherQos quietQos;
  ASSERT_EQ(p_->get_default_publisher_qos(quietQos), DDS_RETCODE_OK);
  // Writers of this publisher start disabled, which gives the test a writer that exists but cannot
  // yet write.
  quietQos.entity_factory.autoenable_created_entities = DDS_BOOLEAN_FALSE;
  DDSPublisher *quiet = p_->create_publisher(quietQos, nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(quiet, nullptr);
  DDSKeyedStringDataWriter *disabled = DDSKeyedStringDataWriter::narrow(writer(quiet, keyed));
  ASSERT_NE(disabled, nullptr);
  // register_instance returns a handle and has no room for a return code, so the nil handle is its
  // only sign of refusal; write can answer NOT_ENABLED.
  const DDS_InstanceHandle_t nil = disabled->register_instance(sample);
  EXPECT_FALSE(nil.isValid);
  EXPECT_TRUE(DDS_InstanceHandle_equals(&nil, &DDS_HANDLE_NIL));
  EXPECT_EQ(disabled->write(sample, DDS_HANDLE_NIL), DDS_RETCODE_NOT_ENABLED);
  // The same write with the same sample now succeeds, so the earlier refusal came from the
  // disabled state and not from the data.
  EXPECT_EQ(disabled->enable(), DDS_RETCODE_OK);
  EXPECT_EQ(disabled->write(sample, DDS_HANDLE_NIL), DDS_RETCODE_OK);
}

TEST_F(PublisherTest, ProfileFormWithoutADefaultProfileCreatesNothing) {
  ApiLogCapture log;
  DDSPublisher *pub = publisher();
  ASSERT_NE(pub, nullptr);
  // A library name without a profile name is not enough: this publisher has no default profile to
  // fall back on.
  EXPECT_EQ(pub->create_datawriter_with_profile(topic_, "SomeLibrary", nullptr, nullptr, DDS_STATUS_MASK_NONE),
            nullptr);
  EXPECT_TRUE(log.contains("profile"));
  // The null topic is refused too, and the log names the parameter a_topic.
  EXPECT_EQ(pub->create_datawriter_with_profile(nullptr, nullptr, nullptr, nullptr, DDS_STATUS_MASK_NONE), nullptr);
  EXPECT_TRUE(log.contains("a_topic"));
  EXPECT_EQ(pub->create_datawriter(nullptr, DDS_DATAWRITER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE), nullptr);
  // Counts what is left after the three refused creations: none may have left a writer in the
  // publisher.
  DDSDataWriterSeq writers;
  EXPECT_EQ(pub->get_all_datawriters(writers), DDS_RETCODE_OK);
  EXPECT_EQ(writers.length(), 0);
}

// With no profile name the publisher's default profile and that profile's library are used, not
// the library the caller named.
TEST_F(PublisherTest, ProfileFormWithoutAProfileNameTakesTheDefaultProfileAndItsLibrary) {
  DDS_DomainParticipantFactoryQos factoryQos;
  ASSERT_EQ(factory_->get_qos(factoryQos), DDS_RETCODE_OK);
  // The two adjacent literals join into a single string, so the array has one element and the
  // count passed below is 1.
  const char *document[] = {
      "<dds><qos_library name=\"WriterLib\"><qos_profile name=\"KeepAll\"><datawriter_qos>"
      "<history><kind>KEEP_ALL_HISTORY_QOS</kind></history></datawriter_qos></qos_profile></qos_library></dds>"};
  ASSERT_TRUE(DDS_StringSeq_from_string_array(&factoryQos.profile.string_profile, document, 1));
  // The profile text has to be in the factory's QoS before load_profiles is called, as that is
  // where the text is placed for loading.
  ASSERT_EQ(factory_->set_qos(factoryQos), DDS_RETCODE_OK);
  ASSERT_EQ(factory_->load_profiles(), DDS_RETCODE_OK);
  DDSPublisher *pub = publisher();
  ASSERT_NE(pub, nullptr);
  {
    ApiLogCapture log;
    // The control case: with a profile name given, the unknown library is used and creation fails.
    // The same library name in the later call therefore can only succeed because it is ignored.
    EXPECT_EQ(pub->create_datawriter_with_profile(topic_, "NoSuchLibrary", "KeepAll", nullptr, DDS_STATUS_MASK_NONE),
              nullptr);
  }
  ASSERT_EQ(pub->set_default_profile("WriterLib", "KeepAll"), DDS_RETCODE_OK);
  DDSDataWriter *w = pub->create_datawriter_with_profile(topic_, "NoSuchLibrary", nullptr, nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(w, nullptr);
  DDS_DataWriterQos qos;
  ASSERT_EQ(w->get_qos(qos), DDS_RETCODE_OK);
  // KEEP_ALL differs from the DDS default of KEEP_LAST, so it shows that the writer took the
  // profile's settings and not the default ones.
  EXPECT_EQ(qos.history.kind, DDS_KEEP_ALL_HISTORY_QOS);
  EXPECT_EQ(w->get_publisher(), pub);
}

// The listing over an owning and a loaned sequence: the owning one grows, the loaned one takes
// what fits and reports OUT_OF_RESOURCES with the writers it took.
TEST_F(PublisherTest, GetAllDatawritersGrowsAnOwnedSequenceAndFillsALoanedOneAsFarAsItGoes) {
  DDSPublisher *pub = publisher();
  ASSERT_NE(pub, nullptr);
  // Three topics give three writers to list, enough for one loan that is too small, one that fits
  // exactly and one with no room at all.
  DDSTopic *topics[3] = {topic_,
                         p_->create_topic("Second", "DDS::String", DDS_TOPIC_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE),
                         p_->create_topic("Third", "DDS::String", DDS_TOPIC_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE)};
  std::vector<DDSDataWriter *> made;
  for (DDSTopic *t : topics) {
    ASSERT_NE(t, nullptr);
    made.push_back(writer(pub, t));
    ASSERT_NE(made.back(), nullptr);
  }
  auto isMade = [&](DDSDataWriter *w) { return std::find(made.begin(), made.end(), w) != made.end(); };

  // One way of supplying the sequence and the outcome expected with three writers. For "loaned 2"
  // the call returns OUT_OF_RESOURCES with length 2; for "owned, maximum 0" the sequence grows and
  // holds all 3.
  struct Case {
    const char *name;
    // Zero or more is the size of the lent buffer, and zero is a real loan without room; that is
    // why an owning sequence is marked by -1 and not by 0.
    DDS_Long loanMaximum;  // -1: an owning sequence
    // Starting capacity of an owning sequence; not used when a buffer is lent.
    DDS_Long ownedMaximum;
    DDS_ReturnCode_t result;
    DDS_Long length;
  } cases[] = {
      {"owned, maximum 0", -1, 0, DDS_RETCODE_OK, 3},
      {"owned, maximum 5", -1, 5, DDS_RETCODE_OK, 3},
      {"loaned 2", 2, 0, DDS_RETCODE_OUT_OF_RESOURCES, 2},
      {"loaned 3", 3, 0, DDS_RETCODE_OK, 3},
      {"loaned 0", 0, 0, DDS_RETCODE_OUT_OF_RESOURCES, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    DDSDataWriterSeq writers;
    // Four slots, one more than the largest loan, so the slot just after the loan exists in each
    // case and can be checked for stray writes.
    DDSDataWriter *buffer[4] = {};
    if (c.loanMaximum >= 0) {
      // Lends the buffer with length 0, so the length seen afterwards is the one the listing set.
      ASSERT_TRUE(writers.loan_contiguous(buffer, 0, c.loanMaximum));
    } else {
      ASSERT_TRUE(writers.maximum(c.ownedMaximum));
    }
    EXPECT_EQ(pub->get_all_datawriters(writers), c.result);
    // Fatal, because the loop below indexes up to this length and a wrong one would make the
    // element checks meaningless.
    ASSERT_EQ(writers.length(), c.length);
    std::vector<DDSDataWriter *> seen;
    for (DDS_Long i = 0; i < writers.length(); ++i) {
      EXPECT_TRUE(isMade(writers[i])) << i;
      // Each writer must be absent from those already seen. Together with isMade and a length of 3
      // this means all three writers are listed, once each.
      EXPECT_EQ(std::count(seen.begin(), seen.end(), writers[i]), 0) << i;
      seen.push_back(writers[i]);
    }
    if (c.loanMaximum >= 0) {
      EXPECT_EQ(buffer[c.loanMaximum], nullptr) << "nothing written beyond the loan";
      // The buffer belongs to this loop body, so the sequence gives it back before either is
      // destroyed.
      writers.unloan();
    }
  }
}

// A type registered with the middleware alone has no type support of this interface: a writer of
// it cannot be made, and the writer the middleware made for the attempt goes again, so the
// listing and the publisher's deletion still work.
TEST_F(PublisherTest, WriterOfATypeWithoutTypeSupportIsDeletedAgain) {
  ApiLogCapture log;
  DDS_DomainParticipant *c = p_->get_c_participantI();
  // The plugin is registered through the C function and carries no type support object of this
  // interface. It is deleted right after registration, and the topic made afterwards shows that
  // the registration does not need the caller's plugin.
  PRESTypePlugin *plugin = DDS_StringPlugin_new();
  ASSERT_NE(plugin, nullptr);
  ASSERT_EQ(DDS_DomainParticipant_register_type(c, "MiddlewareOnly", plugin, nullptr), DDS_RETCODE_OK);
  DDS_StringPlugin_delete(plugin);
  DDSTopic *topic =
      p_->create_topic("MiddlewareOnlyTopic", "MiddlewareOnly", DDS_TOPIC_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(topic, nullptr);
  DDSPublisher *pub = publisher();
  ASSERT_NE(pub, nullptr);
  EXPECT_EQ(writer(pub, topic), nullptr);
  EXPECT_TRUE(log.contains("user type not registered with participant"));
  // The same failure by the other route, through the participant and its implicit publisher.
  EXPECT_EQ(p_->create_datawriter(topic, DDS_DATAWRITER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE), nullptr);
  EXPECT_EQ(pub->lookup_datawriter("MiddlewareOnlyTopic"), nullptr);
  DDSDataWriterSeq writers;
  EXPECT_EQ(pub->get_all_datawriters(writers), DDS_RETCODE_OK);
  EXPECT_EQ(writers.length(), 0);
  // Succeeds only if the failed attempt left no writer inside, as a publisher with writers cannot
  // be deleted.
  EXPECT_EQ(p_->delete_publisher(pub), DDS_RETCODE_OK);
  // Removes the topic, which still uses the type, so that the type can be unregistered on the next
  // line.
  EXPECT_EQ(p_->delete_contained_entities(), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipant_unregister_type(c, "MiddlewareOnly"), DDS_RETCODE_OK);
}

// The entries a configured participant's publishers and writers are made through: each entity
// gets its wrapper and typed writer; an entity without a wrapper makes nothing.
TEST_F(PublisherTest, PlugInEntriesMakePublishersAndWritersWithTheirWrappers) {
  DDS_DomainParticipant *c = p_->get_c_participantI();
  DDS_Publisher *cPublisher =
      DDSFactoryPluginSupport::createPublisher(c, &DDS_PUBLISHER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(cPublisher, nullptr);
  // The entry returns a C publisher, so the test goes back through the wrapper stored with it to
  // reach the object an application would hold.
  DDSPublisher *publisher = DDSPublisher_impl::as_application_publisherI(DDSPublisher_impl::get_wrapperI(cPublisher));
  ASSERT_NE(publisher, nullptr);
  EXPECT_EQ(publisher->get_c_publisherI(), cPublisher);
  EXPECT_EQ(publisher->get_participant(), p_);

  DDS_Publisher *implicit = DDSFactoryPluginSupport::getImplicitPublisher(c);
  ASSERT_NE(implicit, nullptr);
  // The entry and the participant wrapper must agree on one implicit publisher, and asking again
  // must not make a second.
  EXPECT_EQ(p_->get_implicit_publisher()->get_c_publisherI(), implicit);
  EXPECT_EQ(DDSFactoryPluginSupport::getImplicitPublisher(c), implicit);

  DDS_DataWriter *cWriter = DDSFactoryPluginSupport::createDataWriter(cPublisher, topic_->get_c_topicI(),
                                                                     &DDS_DATAWRITER_QOS_DEFAULT, nullptr,
                                                                     DDS_STATUS_MASK_NONE);
  ASSERT_NE(cWriter, nullptr);
  // Goes from the C writer to its wrapper and on to the typed writer, which has to be the one that
  // lookup by topic name gives below.
  DDSDataWriter *typed = DDSDataWriter_impl::typed_writer_ofI(DDSDataWriter_impl::get_wrapperI(cWriter));
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(DDSStringDataWriter::narrow(typed), typed);
  EXPECT_EQ(publisher->lookup_datawriter("WriterTopic"), typed);

  // A participant of the function interface alone has no wrappers to make entities through.
  ApiLogCapture log;
  // Created directly through the C factory function, so no C++ wrapper was attached. Both entries
  // must refuse it, as they need the wrapper to make anything.
  DDS_DomainParticipant *bare = DDS_DomainParticipantFactory_create_participant(
      factory_->get_c_factoryI(), 0, &qos_, nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(DDSFactoryPluginSupport::createPublisher(bare, &DDS_PUBLISHER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE),
            nullptr);
  EXPECT_TRUE(log.contains("DomainParticipant_Impl")) << log.text();
  EXPECT_EQ(DDSFactoryPluginSupport::getImplicitPublisher(bare), nullptr);
  EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_->get_c_factoryI(), bare), DDS_RETCODE_OK);
  log.clear();
  // The publisher is missing here and the topic in the next call. The log is cleared in between,
  // so each refusal must name the object it lacked.
  EXPECT_EQ(DDSFactoryPluginSupport::createDataWriter(nullptr, topic_->get_c_topicI(), &DDS_DATAWRITER_QOS_DEFAULT,
                                                      nullptr, DDS_STATUS_MASK_NONE),
            nullptr);
  EXPECT_TRUE(log.contains("Publisher_Impl")) << log.text();
  log.clear();
  EXPECT_EQ(DDSFactoryPluginSupport::createDataWriter(cPublisher, nullptr, &DDS_DATAWRITER_QOS_DEFAULT, nullptr,
                                                      DDS_STATUS_MASK_NONE),
            nullptr);
  EXPECT_TRUE(log.contains("Topic_Impl")) << log.text();
}

// ---------------------------------------------------------------------------------------------
// Listener records

enum class Cb {
  // The resting value: still finding it after a call means that no callback ran.
  None,
  DeadlineMissed,
  LivelinessLost,
  IncompatibleQos,
  PublicationMatched,
  CacheChanged,
  ActivityChanged,
  Unreachable,
  DataRequest,
  DataReturn,
  SampleRemoved,
  InstanceReplaced,
  Acknowledgment,
  RequestAccepted
};

// Notes the last callback, its writer and the address of its status; can be told to throw.
class RecordingListener : public DDSDomainParticipantListener {
 public:
  // Shared by all the callbacks. The fields are stored before the throw, so a test can still see
  // which callback was reached when the exception is swallowed further up.
  void note(Cb cb, DDSDataWriter *w, const void *arg) {
    last = cb;
    writer = w;
    argument = arg;
    // The address as seen inside the object, used to compare the this pointers that different
    // records arrive with.
    self = this;
    if (throwing) throw std::runtime_error("listener failure");
  }
  void on_offered_deadline_missed(DDSDataWriter *w, const DDS_OfferedDeadlineMissedStatus &s) override {
    note(Cb::DeadlineMissed, w, &s);
  }
  void on_liveliness_lost(DDSDataWriter *w, const DDS_LivelinessLostStatus &s) override {
    note(Cb::LivelinessLost, w, &s);
  }
  void on_offered_incompatible_qos(DDSDataWriter *w, const DDS_OfferedIncompatibleQosStatus &s) override {
    note(Cb::IncompatibleQos, w, &s);
  }
  void on_publication_matched(DDSDataWriter *w, const DDS_PublicationMatchedStatus &s) override {
    note(Cb::PublicationMatched, w, &s);
  }
  void on_reliable_writer_cache_changed(DDSDataWriter *w, const DDS_ReliableWriterCacheChangedStatus &s) override {
    note(Cb::CacheChanged, w, &s);
  }
  void on_reliable_reader_activity_changed(DDSDataWriter *w,
                                           const DDS_ReliableReaderActivityChangedStatus &s) override {
    note(Cb::ActivityChanged, w, &s);
  }
  // Two values arrive besides the writer; only the locator's address is noted, so the row for this
  // callback expects the locator.
  void on_destination_unreachable(DDSDataWriter *w, const DDS_InstanceHandle_t &, const DDS_Locator_t &l) override {
    note(Cb::Unreachable, w, &l);
  }
  // Returns the listener itself as a recognisable pointer, which callEveryField compares with what
  // came out of the record. When note throws, the return is not reached.
  void *on_data_request(DDSDataWriter *w, const DDS_Cookie_t &c) override {
    note(Cb::DataRequest, w, &c);
    return this;
  }
  void on_data_return(DDSDataWriter *w, void *, const DDS_Cookie_t &c) override { note(Cb::DataReturn, w, &c); }
  void on_sample_removed(DDSDataWriter *w, const DDS_Cookie_t &c) override { note(Cb::SampleRemoved, w, &c); }
  void on_instance_replaced(DDSDataWriter *w, const DDS_InstanceHandle_t &h) override {
    note(Cb::InstanceReplaced, w, &h);
  }
  void on_application_acknowledgment(DDSDataWriter *w, const DDS_AcknowledgmentInfo &i) override {
    note(Cb::Acknowledgment, w, &i);
  }
  void on_service_request_accepted(DDSDataWriter *w, const DDS_ServiceRequestAcceptedStatus &s) override {
    note(Cb::RequestAccepted, w, &s);
  }

  Cb last = Cb::None;
  DDSDataWriter *writer = nullptr;
  const void *argument = nullptr;
  const void *self = nullptr;
  // Makes each callback throw after it has noted its arguments.
  bool throwing = false;
};

// Calls every field of record once with a sentinel argument; checks which callback ran, with
// which writer and argument, and what on_data_request gave.
void callEveryField(const DDS_DataWriterListener &record, DDS_DataWriter *cWriter, DDSDataWriter *typed,
                    RecordingListener &listener) {
  // These objects serve only as distinct addresses. Nothing here looks at their contents; a
  // callback given a copy, or the argument of another field, would show a different address.
  DDS_OfferedDeadlineMissedStatus deadline;
  DDS_OfferedIncompatibleQosStatus incompatible;
  DDS_LivelinessLostStatus liveliness;
  DDS_PublicationMatchedStatus matched;
  DDS_ReliableWriterCacheChangedStatus cache;
  DDS_ReliableReaderActivityChangedStatus activity;
  DDS_InstanceHandle_t handle = DDS_HANDLE_NIL;
  DDS_Locator_t locator{};
  DDS_Cookie_t cookie;
  DDS_AcknowledgmentInfo info;
  DDS_ServiceRequestAcceptedStatus accepted;
  // Receives the result of the on_data_request row, the one callback here whose return value is
  // checked.
  void *requested = nullptr;
  // The record's own listener_data is handed back as the first argument, just as a caller holding
  // only the record would do.
  void *data = record.listener_data;
  // Joins a field's call with what it must cause. For example, on_data_return is called with the
  // cookie's address and must leave Cb::DataReturn and that same address in the listener.
  struct Row {
    const char *field;
    std::function<void()> call;
    Cb expected;
    const void *argument;
  } rows[] = {
      {"on_offered_deadline_missed", [&] { record.on_offered_deadline_missed(data, cWriter, &deadline); },
       Cb::DeadlineMissed, &deadline},
      {"on_offered_incompatible_qos", [&] { record.on_offered_incompatible_qos(data, cWriter, &incompatible); },
       Cb::IncompatibleQos, &incompatible},
      {"on_liveliness_lost", [&] { record.on_liveliness_lost(data, cWriter, &liveliness); }, Cb::LivelinessLost,
       &liveliness},
      {"on_publication_matched", [&] { record.on_publication_matched(data, cWriter, &matched); },
       Cb::PublicationMatched, &matched},
      {"on_reliable_writer_cache_changed", [&] { record.on_reliable_writer_cache_changed(data, cWriter, &cache); },
       Cb::CacheChanged, &cache},
      {"on_reliable_reader_activity_changed",
       [&] { record.on_reliable_reader_activity_changed(data, cWriter, &activity); }, Cb::ActivityChanged, &activity},
      {"on_destination_unreachable", [&] { record.on_destination_unreachable(data, cWriter, &handle, &locator); },
       Cb::Unreachable, &locator},
      {"on_data_request", [&] { requested = record.on_data_request(data, cWriter, &cookie); }, Cb::DataRequest,
       &cookie},
      {"on_data_return", [&] { record.on_data_return(data, cWriter, nullptr, &cookie); }, Cb::DataReturn, &cookie},
      {"on_sample_removed", [&] { record.on_sample_removed(data, cWriter, &cookie); }, Cb::SampleRemoved, &cookie},
      {"on_instance_replaced", [&] { record.on_instance_replaced(data, cWriter, &handle); }, Cb::InstanceReplaced,
       &handle},
      {"on_application_acknowledgment", [&] { record.on_application_acknowledgment(data, cWriter, &info); },
       Cb::Acknowledgment, &info},
      {"on_service_request_accepted", [&] { record.on_service_request_accepted(data, cWriter, &accepted); },
       Cb::RequestAccepted, &accepted},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.field);
    // Cleared before each call so that a field which reaches nothing cannot pass on the values
    // left by the row before.
    listener.last = Cb::None;
    listener.writer = nullptr;
    listener.argument = nullptr;
    row.call();
    EXPECT_EQ(listener.last, row.expected);
    // The call passes the C writer, yet the listener must receive the typed one.
    EXPECT_EQ(listener.writer, typed);
    EXPECT_EQ(listener.argument, row.argument);
  }
  // A throwing listener produces no value, so the record gives null; otherwise the pointer must be
  // the one on_data_request returned.
  EXPECT_EQ(requested, listener.throwing ? nullptr : static_cast<void *>(&listener));
}

TEST_F(PublisherTest, EveryRecordFieldReachesItsOwnCallbackWithTheTypedWriter) {
  DDSPublisher *pub = publisher();
  ASSERT_NE(pub, nullptr);
  DDSDataWriter *w = writer(pub);
  ASSERT_NE(w, nullptr);
  RecordingListener listener;
  {
    SCOPED_TRACE("writer record");
    const DDS_DataWriterListener record = DDSDataWriter_impl::listener_recordI(&listener);
    // listener_data is untyped, so it must hold exactly the DDSDataWriterListener base address
    // that the record's functions convert it back to. The object has several listener bases in its
    // hierarchy, so the cast is spelled out.
    ASSERT_EQ(record.listener_data, static_cast<void *>(static_cast<DDSDataWriterListener *>(&listener)));
    callEveryField(record, w->get_c_datawriterI(), w, listener);
  }
  {
    SCOPED_TRACE("publisher record");
    // Made for a publisher's listener, but filling the same fields, so the same rows apply to it.
    const DDS_DataWriterListener record = DDSDataWriter_impl::publisher_listener_recordI(&listener);
    callEveryField(record, w->get_c_datawriterI(), w, listener);
  }
  {
    SCOPED_TRACE("a throwing listener is caught");
    ApiLogCapture log;
    // Each callback still notes its arguments before throwing, so the full set of rows holds; only
    // the on_data_request result changes, to null.
    listener.throwing = true;
    callEveryField(DDSDataWriter_impl::listener_recordI(&listener), w->get_c_datawriterI(), w, listener);
    EXPECT_TRUE(log.contains("exception thrown by a listener"));
  }
  // The record of no listener has no callbacks; a writer without a wrapper reaches none.
  const DDS_DataWriterListener none = DDSDataWriter_impl::listener_recordI(nullptr);
  EXPECT_EQ(none.listener_data, nullptr);
  EXPECT_EQ(none.on_publication_matched, nullptr);
  // Throwing is turned off and the last callback reset, so an unchanged Cb::None below means that
  // the call with a null writer was dropped and not caught.
  listener.throwing = false;
  listener.last = Cb::None;
  DDS_PublicationMatchedStatus matched;
  DDSDataWriter_impl::listener_recordI(&listener).on_publication_matched(&listener, nullptr, &matched);
  EXPECT_EQ(listener.last, Cb::None);
}

// One object installed as the participant's listener and as the writer's: both records give the
// callback the same this.
TEST_F(PublisherTest, OneObjectAsParticipantAndWriterListenerSeesOneThis) {
  RecordingListener listener;
  DDS_DomainParticipantListener participantRecord{};
  // Fills the caller's record in place; a null result would mean there is no usable record to call
  // through.
  ASSERT_NE(DDSDomainParticipant_impl::fill_c_listenerI(&listener, &participantRecord), nullptr);
  DDSPublisher *pub = publisher();
  ASSERT_NE(pub, nullptr);
  DDSDataWriter *w = writer(pub);
  ASSERT_NE(w, nullptr);
  DDS_PublicationMatchedStatus matched;
  // The participant's record contains a publisher record, which in turn contains the writer
  // record. The callback is taken from the innermost one with that record's own listener_data.
  const DDS_DataWriterListener &viaParticipant = participantRecord.as_publisherlistener.as_datawriterlistener;
  viaParticipant.on_publication_matched(viaParticipant.listener_data, w->get_c_datawriterI(), &matched);
  const void *first = listener.self;
  // Cleared so that the second call has to set it again.
  listener.self = nullptr;
  const DDS_DataWriterListener viaWriter = DDSDataWriter_impl::listener_recordI(&listener);
  viaWriter.on_publication_matched(viaWriter.listener_data, w->get_c_datawriterI(), &matched);
  // Two records may hold different base addresses of one object. Once inside the listener both
  // must have become the address of the complete object.
  EXPECT_EQ(first, static_cast<const void *>(&listener));
  EXPECT_EQ(listener.self, first);
  EXPECT_EQ(listener.writer, w);
}

// ---------------------------------------------------------------------------------------------
// Roll-back

// Every allocation of a publisher's and then a writer's creation failing in turn, on the
// middleware heap and through operator new: each creation gives its entity or null, and null
// leaves nothing behind in the participant or the publisher.
TEST_F(PublisherTest, EachFailedAllocationOfPublisherOrWriterCreationLeavesNothing) {
  // Both sweeps make enabled writers: a failed allocation in the layers below is a failed enable,
  // never an exception through this interface.
  DDSPublisher *enabling = publisher();
  ASSERT_NE(enabling, nullptr);
  DDSPublisher *keep = nullptr;
  // Counts the publishers in the participant. The one in enabling is there throughout, so 1 means
  // the new publisher left nothing behind and 2 means it was made.
  auto publisherCount = [&] {
    DDSPublisherSeq publishers;
    EXPECT_EQ(p_->get_publishers(publishers), DDS_RETCODE_OK);
    return publishers.length();
  };
  auto writerCount = [&] {
    DDSDataWriterSeq writers;
    EXPECT_EQ(keep->get_all_datawriters(writers), DDS_RETCODE_OK);
    return writers.length();
  };
  // One sweep for each allocator, as a failure in one is reported by null and in the other by an
  // exception, and both must end in the same clean state.
  for (bool heap : {true, false}) {
    keep = enabling;
    int failures = 0;
    // Each round moves the failing allocation one further. If both creations together took 30
    // allocations, rounds 1 to 30 would each hit one and round 31 would complete untouched and end
    // the sweep; 400 is only an upper limit.
    for (long nth = 1; nth <= 400; ++nth) {
      SCOPED_TRACE(std::string(heap ? "heap " : "new ") + std::to_string(nth));
      bool fired = false;
      DDSPublisher *made = nullptr;
      DDSDataWriter *w = nullptr;
      {
        FailingNew failing(heap ? 0 : nth);
        if (heap) QEXOsapiHeap_setFailureCountdown(nth);
        // The countdown runs on across both creations: small values of nth strike while the
        // publisher is made, larger ones while the writer is made.
        made = publisher();
        // The writer is made in the lasting publisher and not in the new one, so writerCount can
        // examine its roll-back and the new publisher stays empty and deletable.
        if (made != nullptr) w = writer(keep);
        // Read before the countdown is reset on the next line, which would lose the answer.
        fired = heap ? QEXOsapiHeap_getFailureCountdown() <= 0 : failing.fired();
        // Ends the failure injection before the checks, whose own allocations must not fail.
        QEXOsapiHeap_setFailureCountdown(-1);
      }
      if (made == nullptr) {
        ++failures;
        // The failed publisher must not appear in the participant's list.
        EXPECT_EQ(publisherCount(), 1);
      } else {
        EXPECT_EQ(publisherCount(), 2);
        EXPECT_EQ(p_->delete_publisher(made), DDS_RETCODE_OK);
      }
      if (w == nullptr) {
        EXPECT_EQ(writerCount(), 0);
        // Without a publisher no writer was attempted, and that round is already counted above;
        // this avoids counting it twice.
        if (made != nullptr) ++failures;
      } else {
        EXPECT_EQ(writerCount(), 1);
        // A writer that survives a round must be complete, with its typed object in place, and not
        // merely non-null.
        EXPECT_EQ(DDSStringDataWriter::narrow(w), w);
        EXPECT_EQ(keep->delete_datawriter(w), DDS_RETCODE_OK);
      }
      // This round ran without an injected failure, so later positions would not be reached
      // either.
      if (!fired) break;
    }
    // Guards against a sweep that passes without having made a single creation fail.
    EXPECT_GT(failures, 0);
  }
}

// ---------------------------------------------------------------------------------------------
// Typed writers of an application's type support

std::atomic<int> g_made{0};
// Kept apart from the count of constructions, so a missed and a doubled destruction both show as a
// difference from it.
std::atomic<int> g_destroyed{0};

// A string writer that counts its own construction and destruction, which makes ownership mistakes
// visible as numbers.
class CountingWriter : public DDSStringDataWriter {
 public:
  explicit CountingWriter(DDSDataWriter *untyped) : DDSStringDataWriter(untyped) { ++g_made; }
  ~CountingWriter() override { ++g_destroyed; }
};

// Supplies CountingWriter for the type it is attached to. Creation and deletion are a pair here:
// what create_datawriterI allocates, delete_datawriterI releases. The reader half makes nothing.
class CountingTypeSupport : public DDSTypeSupport {
 public:
  DDSDataReader *create_datareaderI(DDSDataReader *) override { return nullptr; }
  DDS_ReturnCode_t delete_datareaderI(DDSDataReader *) override { return DDS_RETCODE_OK; }
  DDSDataWriter *create_datawriterI(DDSDataWriter *writer) override {
    // The nothrow form turns a failed allocation into null instead of an exception.
    return new (std::nothrow) CountingWriter(writer);
  }
  DDS_ReturnCode_t delete_datawriterI(DDSDataWriter *writer) override {
    // Deletes through the base pointer; the virtual destructor makes ~CountingWriter run and
    // count.
    delete writer;
    return DDS_RETCODE_OK;
  }
};

TEST_F(PublisherTest, DeleteContainedEntitiesDestroysEachTypedWriterOnce) {
  g_made = 0;
  g_destroyed = 0;
  PRESTypePlugin *plugin = DDS_StringPlugin_new();
  ASSERT_NE(plugin, nullptr);
  // Cast to DDSTypeSupport before it is stored as untyped data, so that reading it back as that
  // base gives a valid pointer. It is attached before registration, so the type is registered with
  // its type support in place.
  PRESTypePlugin_setUserData(plugin, static_cast<DDSTypeSupport *>(new CountingTypeSupport()));
  ASSERT_EQ(p_->register_type("Counted", plugin, nullptr, DDS_BOOLEAN_TRUE), DDS_RETCODE_OK);
  DDS_StringPlugin_delete(plugin);
  DDSTopic *topic = p_->create_topic("CountedTopic", "Counted", DDS_TOPIC_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(topic, nullptr);
  DDSPublisher *first = publisher();
  DDSPublisher *second = publisher();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  DDSDataWriter *a = writer(first, topic);
  ASSERT_NE(a, nullptr);
  // Shows that the application receives the object this type support made and not a plain string
  // writer.
  EXPECT_NE(dynamic_cast<CountingWriter *>(a), nullptr);
  ASSERT_NE(writer(first, topic), nullptr);
  ASSERT_NE(writer(second, topic), nullptr);
  // The fourth writer goes to the implicit publisher: two in first, one in second and one here
  // make the 4 expected below.
  ASSERT_NE(p_->create_datawriter(topic, DDS_DATAWRITER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE), nullptr);
  EXPECT_EQ(g_made.load(), 4);
  // The middleware finalizes deleted writers when it purges their records; once the participant
  // is gone, each typed writer has been destroyed exactly once.
  EXPECT_EQ(first->delete_contained_entities(), DDS_RETCODE_OK);
  // Covers what the first call left: second with its writer, the implicit publisher with its
  // writer, and the topic.
  EXPECT_EQ(p_->delete_contained_entities(), DDS_RETCODE_OK);
  EXPECT_EQ(factory_->delete_participant(p_), DDS_RETCODE_OK);
  // The participant was deleted in this test, so the fixture is told not to keep it.
  forget(p_);
  EXPECT_EQ(g_made.load(), 4);
  // Equal to the number made: 3 would mean a leaked typed writer and 5 one destroyed twice.
  EXPECT_EQ(g_destroyed.load(), 4);
}

}  // namespace
}  // namespace korvane::test
