// The participant's implicit publisher and subscriber, the writer and reader operations made
// through them, the look-ups by full name, and the built-in groups.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "api/domain/domain_participant.h"
#include "api/domain/entity.h"
#include "api/domain/participant_implicit.h"
#include "api/pubsub/publisher.h"
#include "api/pubsub/subscriber.h"
#include "api/pubsub/subscriber_lookup.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/pubsub/pubsub_fixture.h"
#include "korvane/dds_data_reader.h"
#include "korvane/dds_data_writer.h"
#include "korvane/dds_entity.h"
#include "korvane/dds_entity_name.h"
#include "korvane/dds_publisher_settings.h"
#include "korvane/dds_subscriber_settings.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/core/service_lookup.h"

namespace korvane::test {
namespace {

// Exercises the groups that a participant makes on first use: the implicit publisher and
// subscriber, and the built-in ones. The public getters are expected to return an enabled group,
// while the internal getters report through created and needEnable and leave the enabling to their
// caller. Failures are driven by hooks stored in the factory's listener, and vetoEnable records in
// the global g_veto what it saw. Those globals outlast a test, so a test resets the counters it
// reads, and takes its hooks out again once the failing calls are done.
class ParticipantImplicitTest : public PubSubFixture {
 protected:
  void TearDown() override {
    // The implicit groups are the participant's; deleting it deletes them.
    PubSubFixture::TearDown();
  }
  // The listener belongs to the factory, not to one participant, so a hook left in it would also
  // act on whatever is enabled or deleted later.
  DDS_FactoryParticipantListener *hooks() { return DDS_DomainParticipantFactory_get_participant_listener(factory_); }
};

// What the vetoing enable hook saw: the entity it refused and what the participant's fields
// held while the refused enabling ran.
struct VetoSeen {
  // A test that reads the two flags also requires calls to be 1. They start as false, so without
  // that count a hook that never ran would look the same as a group that stayed hidden.
  std::atomic<int> calls{0};
  std::atomic<DDS_Entity *> entity{nullptr};
  std::atomic<bool> implicitSubscriberWasSet{false};
  std::atomic<bool> builtinSubscriberWasSet{false};
};
VetoSeen g_veto;
// Set by the tests that want the participant's fields inspected during the refused enabling. While
// it is null, vetoEnable still counts and refuses but leaves both flags as they were.
DDS_DomainParticipant *g_vetoParticipant = nullptr;

// Runs in the middle of the enabling, which is the one moment when a group that was published too
// early could be seen by another thread. It therefore looks at the participant's fields first and
// refuses afterwards, by putting an error in retcode.
void *vetoEnable(DDS_Entity *entity, DDS_ReturnCode_t *retcode, void *) {
  g_veto.calls.fetch_add(1);
  g_veto.entity.store(entity);
  if (g_vetoParticipant != nullptr) {
    g_veto.implicitSubscriberWasSet.store(g_vetoParticipant->_implicitSubscriber.load() != nullptr);
    g_veto.builtinSubscriberWasSet.store(
        DDS_Builtin_lookup_subscriberI(&g_vetoParticipant->_builtin,
                                       PRES_GROUP_SUFFIX_NORMAL_USER_VIRTUAL_READER_GROUP) != nullptr);
  }
  *retcode = DDS_RETCODE_ERROR;
  return nullptr;
}

TEST_F(ParticipantImplicitTest, WriterAndReaderOperationsGoThroughTheImplicitGroups) {
  // Nothing has asked for the implicit publisher yet. Creating the writer below must make it, and
  // the getter must then return the one that the writer belongs to.
  EXPECT_EQ(participant_->_implicitPublisher.load(), nullptr);
  DDS_DataWriter *writer = DDS_DomainParticipant_create_datawriter(participant_, keyedTopic_,
                                                                   &DDS_DATAWRITER_QOS_DEFAULT, nullptr, 0);
  ASSERT_NE(writer, nullptr);
  DDS_Publisher *implicitPublisher = DDS_DomainParticipant_get_implicit_publisher(participant_);
  ASSERT_NE(implicitPublisher, nullptr);
  EXPECT_EQ(DDS_DataWriter_get_publisher(writer), implicitPublisher);
  EXPECT_TRUE(DDS_Entity_is_enabled(&implicitPublisher->_entity));
  EXPECT_EQ(DDS_DomainParticipant_get_implicit_publisher(participant_), implicitPublisher);

  // The reader side is made the same way: the subscriber getter is called only after the reader
  // exists, so it has to return the subscriber that the create call made.
  DDS_DataReader *reader = DDS_DomainParticipant_create_datareader(
      participant_, DDS_Topic_as_topicdescription(keyedTopic_), &DDS_DATAREADER_QOS_DEFAULT, nullptr, 0);
  ASSERT_NE(reader, nullptr);
  DDS_Subscriber *implicitSubscriber = DDS_DomainParticipant_get_implicit_subscriber(participant_);
  EXPECT_EQ(DDS_DataReader_get_subscriber(reader), implicitSubscriber);

  // A writer of another publisher is refused by the implicit one.
  DDS_Publisher *other = createPublisher();
  ASSERT_NE(other, nullptr);
  DDS_DataWriter *foreign = createWriter(other, stringTopic_);
  ASSERT_NE(foreign, nullptr);
  // The writer is valid and belongs to this participant, yet the participant's delete operation
  // accepts only writers of its implicit publisher. The result is a failed precondition, not a bad
  // parameter.
  EXPECT_EQ(DDS_DomainParticipant_delete_datawriter(participant_, foreign), DDS_RETCODE_PRECONDITION_NOT_MET);

  EXPECT_EQ(DDS_DomainParticipant_delete_datawriter(participant_, writer), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipant_delete_datareader(participant_, reader), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipant_delete_datawriter(nullptr, writer), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DomainParticipant_create_datawriter(participant_, nullptr, &DDS_DATAWRITER_QOS_DEFAULT, nullptr, 0),
            nullptr);
}

// Even a deletion that is bound to be refused goes through the implicit subscriber. The reader
// belongs to another subscriber, so the call fails, but the implicit subscriber that was null
// before the call exists after it.
TEST_F(ParticipantImplicitTest, DeletingAReaderFirstMakesTheImplicitSubscriber) {
  DDS_Subscriber *subscriber = createSubscriber();
  ASSERT_NE(subscriber, nullptr);
  DDS_DataReader *reader = createReader(subscriber, keyedTopic_);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(participant_->_implicitSubscriber.load(), nullptr);
  EXPECT_EQ(DDS_DomainParticipant_delete_datareader(participant_, reader), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_NE(participant_->_implicitSubscriber.load(), nullptr);
}

TEST_F(ParticipantImplicitTest, AnImplicitGroupThatFailsToEnableIsNeverPublishedAndTheNextCallMakesANewOne) {
  // The count is shared by the tests of the process, so it starts again from 0 here for the check
  // below that exactly one enabling was tried.
  g_veto.calls.store(0);
  g_vetoParticipant = participant_;
  hooks()->on_before_entity_enabled.store(&vetoEnable);
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_DomainParticipant_get_implicit_subscriber(participant_), nullptr);
    EXPECT_TRUE(log.contains("ERROR: Failed to auto-enable entity")) << log.text();
  }
  // The hook is taken out before the next get, which has to succeed with a new group.
  hooks()->on_before_entity_enabled.store(nullptr);
  g_vetoParticipant = nullptr;
  // One call means one attempt: the getter gives up after the refusal and does not try again by
  // itself.
  ASSERT_EQ(g_veto.calls.load(), 1);
  // While the refused enabling ran, no other thread could have found the group.
  EXPECT_FALSE(g_veto.implicitSubscriberWasSet.load());
  // The field must still be null after the failure. Were the refused group left in it, the next
  // get would return a disabled subscriber instead of making a new one.
  EXPECT_EQ(participant_->_implicitSubscriber.load(), nullptr);

  DDS_Subscriber *fresh = DDS_DomainParticipant_get_implicit_subscriber(participant_);
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(DDS_Entity_is_enabled(&fresh->_entity));
  EXPECT_EQ(participant_->_implicitSubscriber.load(), fresh);
  // The operations on the participant fail when no implicit group can be had.
  hooks()->on_before_entity_enabled.store(&vetoEnable);
  // The working subscriber is removed while the veto is in place, so creating a reader has to make
  // an implicit subscriber again and fails at that step. With fresh still there, the create call
  // would find it and never reach the message checked below.
  DDS_DomainParticipant_delete_subscriber(participant_, fresh);
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_DomainParticipant_create_datareader(participant_, DDS_Topic_as_topicdescription(keyedTopic_),
                                                      &DDS_DATAREADER_QOS_DEFAULT, nullptr, 0),
              nullptr);
    EXPECT_TRUE(log.contains("ERROR: Failed to get implicit subscriber")) << log.text();
  }
  hooks()->on_before_entity_enabled.store(nullptr);
}

TEST_F(ParticipantImplicitTest, TheInternalGetTellsWhatItMadeAndCreatesOnlyWhenAsked) {
  // Both flags start as true, so finding them false after the first call proves that the getter
  // writes them even when it finds nothing and creates nothing.
  DDS_Boolean created = DDS_BOOLEAN_TRUE;
  DDS_Boolean needEnable = DDS_BOOLEAN_TRUE;
  EXPECT_EQ(DDS_DomainParticipant_get_implicit_publisherI(participant_, &created, &needEnable, DDS_BOOLEAN_FALSE),
            nullptr);
  EXPECT_FALSE(created);
  EXPECT_FALSE(needEnable);
  DDS_Publisher *made = DDS_DomainParticipant_get_implicit_publisherI(participant_, &created, &needEnable,
                                                                      DDS_BOOLEAN_TRUE);
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(created);
  EXPECT_TRUE(needEnable);  // the participant is enabled: the caller enables it
  EXPECT_FALSE(DDS_Entity_is_enabled(&made->_entity));
  // The internal getter hands over a group that is not yet enabled, and this is the caller's half
  // of the work. Asking again afterwards must return the same publisher with created false.
  EXPECT_EQ(DDS_Entity_enable(&made->_entity), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipant_get_implicit_publisherI(participant_, &created, &needEnable, DDS_BOOLEAN_TRUE),
            made);
  EXPECT_FALSE(created);
  // A null participant gives a null result even though creation is asked for. The needEnable
  // pointer is null here as well.
  EXPECT_EQ(DDS_DomainParticipant_get_implicit_subscriberI(nullptr, &created, nullptr, DDS_BOOLEAN_TRUE), nullptr);
}

TEST_F(ParticipantImplicitTest, FullNamesFindWritersAndReadersByOneOrTwoLevels) {
  // One level searches only the implicit subscriber, and does not make it.
  EXPECT_EQ(DDS_DomainParticipant_lookup_datareader_by_name(participant_, "r1"), nullptr);
  EXPECT_EQ(participant_->_implicitSubscriber.load(), nullptr);

  DDS_DataReaderQos readerQos;
  DDS_DataReaderQos_initialize(&readerQos);
  // Asking for the default QoS through the getter is what makes the implicit subscriber, so this
  // must come after the check above that the look-up left the field null.
  ASSERT_EQ(DDS_Subscriber_get_default_datareader_qos(DDS_DomainParticipant_get_implicit_subscriber(participant_),
                                                      &readerQos),
            DDS_RETCODE_OK);
  ASSERT_EQ(DDS_EntityNameHelper_setEntityNameInEntityNameQosPolicy(&readerQos.subscription_name, "r1"),
            DDS_RETCODE_OK);
  // This reader lands in the implicit subscriber and carries the name r1, so a name of one level
  // is enough to find it.
  DDS_DataReader *implicitReader = DDS_DomainParticipant_create_datareader(
      participant_, DDS_Topic_as_topicdescription(keyedTopic_), &readerQos, nullptr, 0);
  ASSERT_NE(implicitReader, nullptr);

  DDS_SubscriberQos subscriberQos;
  DDS_SubscriberQos_initialize(&subscriberQos);
  ASSERT_EQ(DDS_DomainParticipant_get_default_subscriber_qos(participant_, &subscriberQos), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_EntityNameHelper_setEntityNameInEntityNameQosPolicy(&subscriberQos.subscriber_name, "S"),
            DDS_RETCODE_OK);
  DDS_Subscriber *named = createSubscriber(&subscriberQos);
  ASSERT_NE(named, nullptr);
  // The same QoS object is renamed for the second reader. The first reader must still be found as
  // r1 in the cases below, so it cannot depend on this object after its creation.
  ASSERT_EQ(DDS_EntityNameHelper_setEntityNameInEntityNameQosPolicy(&readerQos.subscription_name, "r2"),
            DDS_RETCODE_OK);
  // The named reader is on another topic than the implicit one. Only the subscriber name S and the
  // reader name r2 lead to it.
  DDS_DataReader *namedReader = createReader(named, stringTopic_, &readerQos);
  ASSERT_NE(namedReader, nullptr);

  // A null logged means that the log is not checked for the case, not that it must be empty.
  struct Case {
    const char *name;
    DDS_DataReader *expected;
    const char *logged;
  };
  // A name is cut at each double colon. S::r2 gives the subscriber S and the reader r2 and finds
  // namedReader, while r2 alone is looked for in the implicit subscriber, which holds only r1.
  // S::r2::x gives three names, one more than the two levels allow, so it finds nothing although
  // its first two parts do exist.
  const Case cases[] = {
      {"r1", implicitReader, nullptr},
      {"S::r2", namedReader, nullptr},
      {"r2", nullptr, nullptr},          // not in the implicit subscriber
      {"S::r1", nullptr, nullptr},       // not in S
      {"T::r2", nullptr, nullptr},       // no subscriber T
      {"R1", nullptr, nullptr},          // names compare exactly
      {"S::r2::x", nullptr, "Found more than two names in the data reader full name."},
      {"a::b::c::d", nullptr, "Parse data reader full name: a::b::c::d"},
  };
  for (const Case &c : cases) {
    // Each case has a log of its own, so a message from one bad name cannot satisfy the check of
    // the next.
    ApiLogCapture log;
    EXPECT_EQ(DDS_DomainParticipant_lookup_datareader_by_name(participant_, c.name), c.expected) << c.name;
    if (c.logged != nullptr) {
      EXPECT_TRUE(log.contains(c.logged)) << c.name << ": " << log.text();
    }
  }
  EXPECT_EQ(DDS_DomainParticipant_lookup_datareader_by_name(participant_, nullptr), nullptr);
  EXPECT_EQ(DDS_DomainParticipant_lookup_datareader_by_name(nullptr, "r1"), nullptr);

  // Writers alike, through publishers.
  DDS_DataWriterQos writerQos;
  DDS_DataWriterQos_initialize(&writerQos);
  // The getter makes the implicit publisher at this point, and its default writer QoS is the base
  // to which the name w1 is added.
  DDS_Publisher *implicitPublisher = DDS_DomainParticipant_get_implicit_publisher(participant_);
  ASSERT_EQ(DDS_Publisher_get_default_datawriter_qos(implicitPublisher, &writerQos), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_EntityNameHelper_setEntityNameInEntityNameQosPolicy(&writerQos.publication_name, "w1"),
            DDS_RETCODE_OK);
  DDS_DataWriter *writer =
      DDS_DomainParticipant_create_datawriter(participant_, keyedTopic_, &writerQos, nullptr, 0);
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(DDS_DomainParticipant_lookup_datawriter_by_name(participant_, "w1"), writer);
  // The writer w1 exists, but no publisher in this test is named P. The first level has to match
  // too, and there is no falling back to the implicit publisher.
  EXPECT_EQ(DDS_DomainParticipant_lookup_datawriter_by_name(participant_, "P::w1"), nullptr);
  EXPECT_EQ(DDS_DomainParticipant_delete_datawriter(participant_, writer), DDS_RETCODE_OK);

  EXPECT_EQ(DDS_DomainParticipant_delete_datareader(participant_, implicitReader), DDS_RETCODE_OK);
  // The three QoS objects are finalized only here because they are reused until the last create
  // call. An ASSERT that fails earlier leaves the test without reaching these lines.
  DDS_DataWriterQos_finalize(&writerQos);
  DDS_SubscriberQos_finalize(&subscriberQos);
  DDS_DataReaderQos_finalize(&readerQos);
}

TEST_F(ParticipantImplicitTest, BuiltinSubscribersAreOnePerSuffixAndOtherSuffixesAreRefused) {
  DDS_Boolean created = DDS_BOOLEAN_FALSE;
  // The suffix selects which built-in subscriber is meant. This one and the one for the
  // metatraffic suffix must be two separate objects, and asking again for the first suffix must
  // return user with created set back to false.
  DDS_Subscriber *user = DDS_DomainParticipant_get_builtin_subscriberI(
      participant_, &created, nullptr, DDS_BOOLEAN_TRUE, PRES_GROUP_SUFFIX_NORMAL_USER_VIRTUAL_READER_GROUP);
  ASSERT_NE(user, nullptr);
  EXPECT_TRUE(created);
  DDS_Subscriber *meta = DDS_DomainParticipant_get_builtin_subscriberI(
      participant_, &created, nullptr, DDS_BOOLEAN_TRUE, PRES_GROUP_SUFFIX_NORMAL_META_READER_GROUP);
  ASSERT_NE(meta, nullptr);
  EXPECT_NE(user, meta);
  EXPECT_EQ(DDS_DomainParticipant_get_builtin_subscriberI(participant_, &created, nullptr, DDS_BOOLEAN_TRUE,
                                                          PRES_GROUP_SUFFIX_NORMAL_USER_VIRTUAL_READER_GROUP),
            user);
  EXPECT_FALSE(created);
  EXPECT_TRUE(DDS_Subscriber_is_builtinI(user));
  {
    ApiLogCapture log;
    // The value 9 is neither of the two suffixes used above, so the getter refuses it although
    // creation is asked for. The log then holds the text of the condition that failed. Both output
    // pointers are null here.
    EXPECT_EQ(DDS_DomainParticipant_get_builtin_subscriberI(participant_, nullptr, nullptr, DDS_BOOLEAN_TRUE, 9),
              nullptr);
    EXPECT_TRUE(log.contains("suffix != PRES_GROUP_SUFFIX_NORMAL_META_READER_GROUP")) << log.text();
  }
  // The public get gives the suffix-62 one, enabled by its internal caller here.
  EXPECT_EQ(DDS_Entity_enable(&user->_entity), DDS_RETCODE_OK);
  // The public getter must find the subscriber that the internal one made, not make a second one
  // for the same suffix.
  EXPECT_EQ(DDS_DomainParticipant_get_builtin_subscriber(participant_), user);

  DDS_Publisher *publisher = DDS_DomainParticipant_get_builtin_publisher(participant_);
  ASSERT_NE(publisher, nullptr);
  EXPECT_TRUE(DDS_Entity_is_enabled(&publisher->_entity));
  // Creation is not allowed in this call, so the result can only be the publisher that the public
  // getter has already recorded. Null is passed for both output flags.
  EXPECT_EQ(DDS_DomainParticipant_get_builtin_publisherI(participant_, nullptr, nullptr, DDS_BOOLEAN_FALSE), publisher);
  // The built-in publisher's identity ends in its group kind.
  DDS_BuiltinTopicKey_t key{};
  ASSERT_EQ(DDS_Publisher_get_builtin_topic_key(publisher, &key), DDS_RETCODE_OK);
  // Only the low octet of the fourth key word is compared, since the mask 0xFF drops the 24 bits
  // above it. That octet holds the kind of the group.
  EXPECT_EQ(static_cast<uint32_t>(key.value[3]) & 0xFFu, PRES_GROUP_SUFFIX_NORMAL_META_WRITER_GROUP);
  // Built-in groups are not the application's.
  DDS_SubscriberSeq subscribers;
  DDS_SubscriberSeq_initialize(&subscribers);
  ASSERT_EQ(DDS_DomainParticipant_get_subscribers(participant_, &subscribers), DDS_RETCODE_OK);
  // Two built-in subscribers exist by now, user and meta, and still the participant's list of
  // subscribers has length 0.
  EXPECT_EQ(DDS_SubscriberSeq_get_length(&subscribers), 0);
  DDS_SubscriberSeq_finalize(&subscribers);
}

// The built-in counterpart of the veto test for the implicit subscriber. The record examined is
// the participant's built-in table, looked up by suffix, both from inside the hook and again after
// the failed call.
TEST_F(ParticipantImplicitTest, ABuiltinSubscriberThatFailsToEnableIsNeverRecordedAndTheNextCallMakesANewOne) {
  g_veto.calls.store(0);
  g_vetoParticipant = participant_;
  hooks()->on_before_entity_enabled.store(&vetoEnable);
  EXPECT_EQ(DDS_DomainParticipant_get_builtin_subscriber(participant_), nullptr);
  hooks()->on_before_entity_enabled.store(nullptr);
  g_vetoParticipant = nullptr;
  ASSERT_EQ(g_veto.calls.load(), 1);
  EXPECT_FALSE(g_veto.builtinSubscriberWasSet.load());
  // The direct look-up creates nothing, so a null result shows that the failed group left no entry
  // behind. The getter called next would hide such an entry by returning it.
  EXPECT_EQ(DDS_Builtin_lookup_subscriberI(&participant_->_builtin, PRES_GROUP_SUFFIX_NORMAL_USER_VIRTUAL_READER_GROUP),
            nullptr);
  DDS_Subscriber *fresh = DDS_DomainParticipant_get_builtin_subscriber(participant_);
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(DDS_Entity_is_enabled(&fresh->_entity));
}

// A deletion hook that refuses every deletion and counts what it was asked to delete.
std::atomic<int> g_deletionsAsked{0};
// Stands for an application that forbids deletions. If the clean-up of a failed group consulted
// it, the count would rise and the refusal would stand in the way of the removal.
void *refuseDeletion(void *, void *, DDS_StatusMask *, DDS_ReturnCode_t *retcode, void *) {
  g_deletionsAsked.fetch_add(1);
  *retcode = DDS_RETCODE_ERROR;
  return nullptr;
}

TEST_F(ParticipantImplicitTest, ABuiltinGroupThatFailsToEnableIsRemovedWithoutTheApplicationsDeletionHooks) {
  g_deletionsAsked.store(0);
  // Cleared so that a pointer recorded by an earlier test cannot pass for the entity refused in
  // this one.
  g_veto.entity.store(nullptr);
  // Both hooks are needed together: the veto makes the getter fail and clean up, and the deletion
  // hook shows whether that clean-up asks the application.
  hooks()->on_before_subscriber_deleted.store(&refuseDeletion);
  hooks()->on_before_entity_enabled.store(&vetoEnable);
  // Declared outside the block because the identity is needed after the log capture has ended, to
  // ask the presentation service for the group.
  MIGRtpsGuid refused = GUID_UNKNOWN;
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_DomainParticipant_get_builtin_subscriber(participant_), nullptr);
    DDS_Entity *entity = g_veto.entity.load();
    ASSERT_NE(entity, nullptr);
    // The refused group's presentation group, looked for again once the call has returned.
    refused = reinterpret_cast<DDS_Subscriber *>(entity)->_presentationReaderGroup->_parent._parent.guid;
    // The log must hold no failed deletion, so the removal itself is expected to succeed and not
    // just to be attempted.
    EXPECT_FALSE(log.contains("!delete")) << log.text();
  }
  hooks()->on_before_entity_enabled.store(nullptr);
  hooks()->on_before_subscriber_deleted.store(nullptr);
  // The application never heard of the group, so it is not asked about its removal; it is gone.
  EXPECT_EQ(g_deletionsAsked.load(), 0);
  int failReason = 0;
  // The look-up goes by GUID in the presentation layer's own service. A null result shows that the
  // group is gone there too, which the participant's table alone could not tell.
  EXPECT_EQ(PRESPsService_lookupEntity(PRESPsService_asService(DDS_DomainParticipant_get_publish_subscribe_serviceI(
                                           participant_)),
                                       &failReason, &refused, DDS_DomainParticipant_get_workerI(participant_)),
            nullptr);
  // With both hooks out, the getter must be able to start again after the clean-up.
  EXPECT_NE(DDS_DomainParticipant_get_builtin_subscriber(participant_), nullptr);
}

TEST_F(ParticipantImplicitTest, BuiltinLookupsAndStatusGettersCheckTheirArguments) {
  ApiLogCapture log;
  EXPECT_EQ(DDS_DomainParticipant_get_builtin_datareaderI(participant_, nullptr), nullptr);
  // The log shows the condition with NULL already expanded, hence the cast of 0 in the expected
  // text.
  EXPECT_TRUE(log.contains("topic_name == ((void *)0)")) << log.text();
  // KeyedTopic is not the name of a built-in topic, so a name that is well formed is still
  // refused.
  EXPECT_EQ(DDS_DomainParticipant_get_builtin_datareaderI(participant_, "KeyedTopic"), nullptr);
  EXPECT_EQ(DDS_DomainParticipant_get_builtin_datawriterI(participant_, "DCPSParticipant", DDS_BOOLEAN_FALSE),
            nullptr);
  EXPECT_EQ(DDS_DomainParticipant_get_core_service_request_reader(nullptr, DDS_BOOLEAN_FALSE), nullptr);
  EXPECT_EQ(DDS_DomainParticipant_get_builtin_publication_reader_cache_statusI(participant_, nullptr,
                                                                               DDS_BOOLEAN_FALSE),
            DDS_RETCODE_BAD_PARAMETER);
  DDS_DataReaderProtocolStatus status;
  EXPECT_EQ(DDS_DomainParticipant_get_builtin_subscription_reader_protocol_statusI(nullptr, &status,
                                                                                   DDS_BOOLEAN_FALSE),
            DDS_RETCODE_BAD_PARAMETER);
  // A reader of a topic that is not one of the four discovery topics is not handed to discovery.
  EXPECT_FALSE(DDS_DomainParticipant_register_builtin_topic_datareaderI(participant_, nullptr));
  {
    // A separate capture, because calls above also pass a null participant and their messages must
    // not enter the count below.
    ApiLogCapture nulls;
    EXPECT_EQ(DDS_DomainParticipant_get_builtin_subscriberI(nullptr, nullptr, nullptr, DDS_BOOLEAN_TRUE,
                                                            PRES_GROUP_SUFFIX_NORMAL_USER_VIRTUAL_READER_GROUP),
              nullptr);
    EXPECT_EQ(DDS_DomainParticipant_get_builtin_publisherI(nullptr, nullptr, nullptr, DDS_BOOLEAN_TRUE), nullptr);
    EXPECT_EQ(DDS_Subscriber_end_get_datareadersI(nullptr, nullptr), DDS_RETCODE_BAD_PARAMETER);
    // Three calls with a null object give three messages: the subscriber getter, the publisher
    // getter and the end of the reader access log one each.
    EXPECT_EQ(nulls.count("ERROR: Bad parameter: self"), 3) << nulls.text();
  }
}

}  // namespace
}  // namespace korvane::test
