// A participant's publishers and subscribers through its own operations: creation with the
// default, given and refused QoS, the factory's hooks and the monitoring listener around creation
// and deletion, the refusals of deletion, the implicit-group field, the areas groups run under,
// the listings into owning and loaned sequences, the look-ups by name, contains_entity and the
// lock of all groups.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "api/domain/entity.h"
#include "api/domain/participant_groups.h"
#include "api/domain/topic.h"
#include "api/pubsub/publisher.h"
#include "api/pubsub/subscriber.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/domain/participant_factory_profiles_fixture.h"
#include "containers/worker.h"
#include "presentation/participant/area_levels.h"
#include "api/tests/pubsub/pubsub_fixture.h"
#include "korvane/dds_entity.h"
#include "korvane/dds_publisher_settings.h"
#include "korvane/dds_subscriber_settings.h"
#include "presentation/participant/participant_dispatch.h"
#include "presentation/participant/participant_types.h"
#include "presentation/service/records/local_endpoint.h"

namespace korvane::test {
namespace {

// Adds nothing to PubSubFixture but a suite name. The cases lean on the fixture for participant_,
// factory_, keyedTopic_ and the create and forget helpers, and GroupHooksTest builds on this class
// in turn.
class ParticipantGroupsTest : public PubSubFixture {};

// A publisher QoS initialized to the participant's default and finalized on every path.
struct PublisherQos {
  DDS_PublisherQos qos;
  // The struct is initialized before the getter writes into it, because the getter fills an
  // existing QoS. A failure is reported with EXPECT, since gtest's fatal ASSERT macros return from
  // the function and cannot be used in a constructor.
  explicit PublisherQos(DDS_DomainParticipant *p) {
    DDS_PublisherQos_initialize(&qos);
    EXPECT_EQ(DDS_DomainParticipant_get_default_publisher_qos(p, &qos), DDS_RETCODE_OK);
  }
  // Runs on whatever the case left in qos, so a case that finalizes the struct by hand has to
  // initialize it again before the scope ends.
  ~PublisherQos() { DDS_PublisherQos_finalize(&qos); }
};
// The subscriber counterpart, with the same rule for its lifetime. Both structs are used in place
// and handed on by address; a plain copy would share the QoS's pointers and finalize them twice.
struct SubscriberQos {
  DDS_SubscriberQos qos;
  explicit SubscriberQos(DDS_DomainParticipant *p) {
    DDS_SubscriberQos_initialize(&qos);
    EXPECT_EQ(DDS_DomainParticipant_get_default_subscriber_qos(p, &qos), DDS_RETCODE_OK);
  }
  ~SubscriberQos() { DDS_SubscriberQos_finalize(&qos); }
};

// Returns the listing as a vector, so that a case can compare it whole and has no sequence to
// finalize. The order is the one the participant reported. A failed listing is recorded by EXPECT,
// and whatever the sequence then holds is still returned.
std::vector<DDS_Publisher *> listedPublishers(DDS_DomainParticipant *p) {
  DDS_PublisherSeq seq;
  DDS_PublisherSeq_initialize(&seq);
  std::vector<DDS_Publisher *> out;
  EXPECT_EQ(DDS_DomainParticipant_get_publishers(p, &seq), DDS_RETCODE_OK);
  for (DDS_Long i = 0; i < DDS_PublisherSeq_get_length(&seq); ++i) out.push_back(DDS_PublisherSeq_get(&seq, i));
  // The sequence holds pointers, so finalizing it gives up its array and not the publishers, which
  // the returned vector still points to.
  DDS_PublisherSeq_finalize(&seq);
  return out;
}

// Works as listedPublishers does, for subscribers: an owning sequence that starts empty, copied
// out in listing order and then finalized.
std::vector<DDS_Subscriber *> listedSubscribers(DDS_DomainParticipant *p) {
  DDS_SubscriberSeq seq;
  DDS_SubscriberSeq_initialize(&seq);
  std::vector<DDS_Subscriber *> out;
  EXPECT_EQ(DDS_DomainParticipant_get_subscribers(p, &seq), DDS_RETCODE_OK);
  for (DDS_Long i = 0; i < DDS_SubscriberSeq_get_length(&seq); ++i) out.push_back(DDS_SubscriberSeq_get(&seq, i));
  DDS_SubscriberSeq_finalize(&seq);
  return out;
}

TEST_F(ParticipantGroupsTest, GroupsAreCreatedEnabledListedAndDeleted) {
  DDS_Publisher *publisher = createPublisher();
  ASSERT_NE(publisher, nullptr);
  DDS_Subscriber *subscriber = createSubscriber();
  ASSERT_NE(subscriber, nullptr);
  EXPECT_TRUE(DDS_Entity_is_enabled(&publisher->_entity));
  EXPECT_TRUE(DDS_Entity_is_enabled(&subscriber->_entity));
  EXPECT_EQ(publisher->_entity._participant, participant_);
  EXPECT_EQ(subscriber->_entity._participant, participant_);
  // Comparing with a one-element vector checks more than presence: it also shows that no other
  // group of the participant turns up in the listing.
  EXPECT_EQ(listedPublishers(participant_), std::vector<DDS_Publisher *>{publisher});
  EXPECT_EQ(listedSubscribers(participant_), std::vector<DDS_Subscriber *>{subscriber});
  // The second argument selects the side. 1 counts subscribers, as the lock case at the end shows
  // with a subscriber as its only group, and 0 counts publishers.
  EXPECT_EQ(DDS_DomainParticipant_get_user_group_countI(participant_, 0), 1);
  EXPECT_EQ(DDS_DomainParticipant_get_user_group_countI(participant_, 1), 1);

  // Groups made by the fixture's helpers are dropped from its care before a case deletes them
  // itself. Cases that call the DDS create functions directly delete their groups without this
  // step.
  forgetPublisher(publisher);
  forgetSubscriber(subscriber);
  {
    // The capture is confined to this block, so each count of 1 stands for the one deletion made
    // inside it.
    ApiLogCapture log;
    EXPECT_EQ(DDS_DomainParticipant_delete_publisher(participant_, publisher), DDS_RETCODE_OK);
    EXPECT_EQ(DDS_DomainParticipant_delete_subscriber(participant_, subscriber), DDS_RETCODE_OK);
    EXPECT_EQ(log.count("deleted publisher"), 1) << log.text();
    EXPECT_EQ(log.count("deleted subscriber"), 1) << log.text();
  }
  EXPECT_TRUE(listedPublishers(participant_).empty());
  EXPECT_TRUE(listedSubscribers(participant_).empty());
  EXPECT_EQ(DDS_DomainParticipant_get_user_group_countI(participant_, 0), 0);
  // Deleting a null group succeeds and does nothing, whereas a null participant or a null sequence
  // is refused as a bad parameter elsewhere in these cases.
  EXPECT_EQ(DDS_DomainParticipant_delete_publisher(participant_, nullptr), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipant_delete_subscriber(participant_, nullptr), DDS_RETCODE_OK);
}

TEST_F(ParticipantGroupsTest, AParticipantThatDoesNotEnableCreatedEntitiesLeavesTheGroupDisabled) {
  // The flag has to be off while makeParticipant runs and is restored straight after, so that a
  // participant made later from qos_ enables its entities again.
  qos_.entity_factory.autoenable_created_entities = DDS_BOOLEAN_FALSE;
  DDS_DomainParticipant *manual = makeParticipant();
  qos_.entity_factory.autoenable_created_entities = DDS_BOOLEAN_TRUE;
  ASSERT_NE(manual, nullptr);
  // The last argument names the participant to create under; without it the group would belong to
  // participant_, which enables what it creates.
  DDS_Publisher *publisher = createPublisher(&DDS_PUBLISHER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE, manual);
  DDS_Subscriber *subscriber = createSubscriber(&DDS_SUBSCRIBER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE, manual);
  ASSERT_TRUE(publisher != nullptr && subscriber != nullptr);
  EXPECT_FALSE(DDS_Entity_is_enabled(&publisher->_entity));
  EXPECT_FALSE(DDS_Entity_is_enabled(&subscriber->_entity));
  // A group left disabled is enabled by an explicit call. In DDS that works only while the
  // participant that made the group is itself enabled.
  EXPECT_EQ(DDS_Entity_enable(&publisher->_entity), DDS_RETCODE_OK);
  EXPECT_TRUE(DDS_Entity_is_enabled(&publisher->_entity));
}

// Each refused creation returns null with its message and leaves no group.
TEST_F(ParticipantGroupsTest, RefusedCreationsNameTheirReason) {
  // Asks for asynchronous batching with a spinning wait, by clearing the disable flag and setting
  // the blocking kind. The table below points at this struct, so it has to outlive the loop; it is
  // altered again at the end for the accepted case.
  PublisherQos spin(participant_);
  spin.qos.asynchronous_publisher.disable_asynchronous_batch = DDS_BOOLEAN_FALSE;
  spin.qos.asynchronous_publisher.asynchronous_batch_blocking_kind = DDS_SPIN_BLOCKING_KIND;
  // Value initialization leaves every callback null, so any status named in a mask has nothing to
  // call.
  DDS_PublisherListener noCallbacks{};
  DDS_SubscriberListener noReaderCallbacks{};
  // One refused call: its arguments, and a fragment of the log text that has to accompany the
  // refusal.
  struct Row {
    const char *what;
    DDS_DomainParticipant *self;
    const DDS_PublisherQos *qos;
    const DDS_PublisherListener *listener;
    DDS_StatusMask mask;
    const char *message;
  };
  const Row rows[] = {
      {"no participant", nullptr, &DDS_PUBLISHER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE, "self"},
      {"no qos", participant_, nullptr, nullptr, DDS_STATUS_MASK_NONE, "qos"},
      {"mask without callback", participant_, &DDS_PUBLISHER_QOS_DEFAULT, &noCallbacks,
       DDS_PUBLICATION_MATCHED_STATUS, "listener"},
      {"spinning batch", participant_, &spin.qos, nullptr, DDS_STATUS_MASK_NONE, "unsupported batch blocking kind"},
  };
  // Each row gets a capture of its own, so a message from one refusal cannot satisfy the next. The
  // check is for at least one match because short fragments such as "self" or "qos" may occur more
  // than once.
  for (const Row &row : rows) {
    ApiLogCapture log;
    EXPECT_EQ(DDS_DomainParticipant_create_publisher(row.self, row.qos, row.listener, row.mask), nullptr) << row.what;
    EXPECT_GE(log.count(row.message), 1) << row.what << "\n" << log.text();
  }
  {
    ApiLogCapture log;
    // The subscriber side of the "mask without callback" row: the mask names data-on-readers while
    // the listener's callback for it is null.
    EXPECT_EQ(DDS_DomainParticipant_create_subscriber(participant_, &DDS_SUBSCRIBER_QOS_DEFAULT, &noReaderCallbacks,
                                                      DDS_DATA_ON_READERS_STATUS),
              nullptr);
    EXPECT_GE(log.count("listener"), 1) << log.text();
    EXPECT_EQ(DDS_DomainParticipant_create_subscriber(participant_, nullptr, nullptr, DDS_STATUS_MASK_NONE), nullptr);
  }
  // Checked before the accepted creations below, so an empty list here means that none of the
  // refusals left a group behind.
  EXPECT_TRUE(listedPublishers(participant_).empty());
  EXPECT_TRUE(listedSubscribers(participant_).empty());

  // The same batching without a batch thread is accepted; so is a listener with an empty mask.
  spin.qos.asynchronous_publisher.disable_asynchronous_batch = DDS_BOOLEAN_TRUE;
  // The blocking kind is still the spinning one. Only the disable flag differs from the refused
  // row, so it is the combination that is refused and not the kind alone.
  EXPECT_NE(createPublisher(&spin.qos), nullptr);
  // This is the listener that the table shows being refused with a matched-status mask; with no
  // status selected, its missing callbacks do not matter.
  EXPECT_NE(createPublisher(&DDS_PUBLISHER_QOS_DEFAULT, &noCallbacks, DDS_STATUS_MASK_NONE), nullptr);
}

TEST_F(ParticipantGroupsTest, TheDefaultMarkerTakesTheParticipantsCurrentDefault) {
  PublisherQos named(participant_);
  ASSERT_EQ(DDS_EntityNameHelper_setPublisherEntityName(&named.qos, "FromDefault"), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DomainParticipant_set_default_publisher_qos(participant_, &named.qos), DDS_RETCODE_OK);
  DDS_Publisher *publisher = createPublisher();
  ASSERT_NE(publisher, nullptr);
  // No QoS is given to this creation, so a match on the name proves that the default set just
  // before was the one read.
  EXPECT_EQ(DDS_DomainParticipant_lookup_publisher_by_name(participant_, "FromDefault"), publisher);
}

TEST_F(ParticipantGroupsTest, AGroupTakesItsQosFromANamedProfile) {
  ProfileDirectory profiles;
  ASSERT_TRUE(profiles.ready());
  profiles.write(R"(<dds>
  <qos_library name="GroupLib">
    <qos_profile name="Named">
      <publisher_qos><publisher_name><name>ProfiledPub</name></publisher_name></publisher_qos>
      <subscriber_qos><subscriber_name><name>ProfiledSub</name></subscriber_name></subscriber_qos>
    </qos_profile>
  </qos_library>
</dds>
)");
  // The profile file was written after the factory already existed, so the names in it resolve
  // only once the factory has reloaded its profiles.
  ASSERT_EQ(DDS_DomainParticipantFactory_reload_profiles(factory_), DDS_RETCODE_OK);
  DDS_Publisher *publisher = DDS_DomainParticipant_create_publisher_with_profile(participant_, "GroupLib", "Named",
                                                                                  nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(publisher, nullptr);
  DDS_Subscriber *subscriber = DDS_DomainParticipant_create_subscriber_with_profile(
      participant_, "GroupLib", "Named", nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(subscriber, nullptr);
  // The entity names stand only in the XML, so finding each group by its name shows that the
  // profile's QoS reached it, on the publisher and the subscriber side separately.
  EXPECT_EQ(DDS_DomainParticipant_lookup_publisher_by_name(participant_, "ProfiledPub"), publisher);
  EXPECT_EQ(DDS_DomainParticipant_lookup_subscriber_by_name(participant_, "ProfiledSub"), subscriber);
  EXPECT_EQ(DDS_DomainParticipant_delete_publisher(participant_, publisher), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipant_delete_subscriber(participant_, subscriber), DDS_RETCODE_OK);
  // Opened after the successful calls, so the two messages looked for below come from the failing
  // ones. They differ: a named profile is reported as library::profile, while null names get the
  // general text.
  ApiLogCapture log;
  EXPECT_EQ(DDS_DomainParticipant_create_publisher_with_profile(participant_, "GroupLib", "Nope", nullptr,
                                                                DDS_STATUS_MASK_NONE),
            nullptr);
  EXPECT_TRUE(log.contains("Profile 'GroupLib::Nope' not found")) << log.text();
  EXPECT_EQ(DDS_DomainParticipant_create_subscriber_with_profile(participant_, nullptr, nullptr, nullptr,
                                                                 DDS_STATUS_MASK_NONE),
            nullptr);
  EXPECT_TRUE(log.contains("ERROR: profile not found")) << log.text();
  EXPECT_TRUE(listedPublishers(participant_).empty());
}

TEST_F(ParticipantGroupsTest, NoGroupIsCreatedWhileTheParticipantIsBeingDestroyed) {
  // Sets the state by hand, without starting a real deletion, so that the same participant can be
  // used again afterwards.
  participant_->_isBeingDestroyed.store(1);
  {
    ApiLogCapture log;
    EXPECT_EQ(createPublisher(), nullptr);
    EXPECT_EQ(createSubscriber(), nullptr);
    EXPECT_GE(log.count("!create publisher"), 1) << log.text();
    EXPECT_GE(log.count("!create subscriber"), 1) << log.text();
  }
  // The refusal depends on the flag's current value: once it is 0 again, the last creation of this
  // case succeeds on the same participant.
  participant_->_isBeingDestroyed.store(0);
  EXPECT_TRUE(listedPublishers(participant_).empty());
  EXPECT_NE(createPublisher(), nullptr);
}

// What the factory's group hooks saw.
struct HookRecord {
  // Counts calls over every slot the recorder is stored in, so one record can add up publisher and
  // subscriber hooks.
  int before = 0;
  int after = 0;
  void *beforeEntity = nullptr;
  // Starts as a non-null marker that is never dereferenced. A later check for nullptr can then
  // pass only if the after hook ran and was given null.
  void *afterEntity = reinterpret_cast<void *>(1);
  DDS_ReturnCode_t afterCode = DDS_RETCODE_OK;
  // What the after hook received as the before hook's return value.
  void *beforeValue = nullptr;
  // The code the before hook answers with. DDS_RETCODE_OK lets the operation go on; any other code
  // used here stops it and comes back to the after hook.
  DDS_ReturnCode_t veto = DDS_RETCODE_OK;
};
// Global because the hooks are plain function pointers and the recorders ignore their context
// argument. GroupHooksTest::TearDown resets it between cases.
HookRecord g_hooks;
// Only its address matters: a value that the after hook can have received from nowhere but
// recordBefore.
int g_beforeToken;

// Serves creation and deletion on both sides. It notes the entity, answers through retcode with
// the code set in g_hooks.veto, and returns a token that the middleware passes on to the after
// hook.
void *recordBefore(void *entity, void *, DDS_StatusMask *, DDS_ReturnCode_t *retcode, void *) {
  ++g_hooks.before;
  g_hooks.beforeEntity = entity;
  *retcode = g_hooks.veto;
  return &g_beforeToken;
}
// Keeps the outcome and the token. It is called for a vetoed operation too, in which case retcode
// carries the veto.
void recordAfter(void *entity, DDS_ReturnCode_t retcode, void *before_value, void *) {
  ++g_hooks.after;
  g_hooks.afterEntity = entity;
  g_hooks.afterCode = retcode;
  g_hooks.beforeValue = before_value;
}

// For cases that install hooks on the factory's listener. Those slots lie outside any participant,
// so they have to be emptied when a case ends.
class GroupHooksTest : public ParticipantGroupsTest {
 protected:
  // The hooks come off before the base teardown, which deletes the participant. Left in place with
  // a veto still set, recordBefore would go on refusing deletions, as it does in
  // AVetoedDeletionKeepsTheGroup.
  void TearDown() override {
    // Null when a case stopped before it fetched the listener; no slot was filled then.
    if (hooks_ != nullptr) {
      hooks_->on_before_publisher_created.store(nullptr);
      hooks_->on_after_publisher_created.store(nullptr);
      hooks_->on_before_subscriber_created.store(nullptr);
      hooks_->on_before_subscriber_deleted.store(nullptr);
      hooks_->on_after_subscriber_deleted.store(nullptr);
    }
    // Clears the counts and the veto, so the next case starts with hooks that let operations
    // through.
    g_hooks = HookRecord{};
    ParticipantGroupsTest::TearDown();
  }
  // Borrowed from the factory and never freed here. Each case sets it before filling a slot,
  // because TearDown empties slots through it.
  DDS_FactoryParticipantListener *hooks_ = nullptr;
};

TEST_F(GroupHooksTest, AVetoOfTheBeforeHookReachesTheAfterHookAndCreatesNothing) {
  hooks_ = DDS_DomainParticipantFactory_get_participant_listener(factory_);
  ASSERT_NE(hooks_, nullptr);
  hooks_->on_before_publisher_created.store(&recordBefore);
  hooks_->on_after_publisher_created.store(&recordAfter);
  g_hooks.veto = DDS_RETCODE_UNSUPPORTED;
  EXPECT_EQ(createPublisher(), nullptr);
  EXPECT_EQ(g_hooks.before, 1);
  EXPECT_EQ(g_hooks.after, 1);
  EXPECT_EQ(g_hooks.afterEntity, nullptr);
  EXPECT_EQ(g_hooks.afterCode, DDS_RETCODE_UNSUPPORTED);
  // The token made the whole way from the before hook's return value to the after hook, although
  // the creation between them was vetoed.
  EXPECT_EQ(g_hooks.beforeValue, &g_beforeToken);
  EXPECT_TRUE(listedPublishers(participant_).empty());

  // The same hooks stay installed and only the answer changes, so the creation now succeeds and
  // the after hook is given the new publisher in place of null.
  g_hooks.veto = DDS_RETCODE_OK;
  DDS_Publisher *publisher = createPublisher();
  ASSERT_NE(publisher, nullptr);
  EXPECT_EQ(g_hooks.afterEntity, publisher);
  EXPECT_EQ(g_hooks.afterCode, DDS_RETCODE_OK);
}

// A group created without a listener gets none, whether or not a create hook is installed, so
// its statuses stay with the participant.
TEST_F(GroupHooksTest, ACreateHookLeavesAGroupWithoutAListenerWithoutOne) {
  hooks_ = DDS_DomainParticipantFactory_get_participant_listener(factory_);
  ASSERT_NE(hooks_, nullptr);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant_);
  ASSERT_NE(worker, nullptr);
  // The two passes differ only in the hooks. The veto keeps its initial DDS_RETCODE_OK, so the
  // hooked pass creates its groups as well.
  for (const bool hooked : {false, true}) {
    SCOPED_TRACE(hooked ? "with a create hook" : "without a create hook");
    hooks_->on_before_publisher_created.store(hooked ? &recordBefore : nullptr);
    hooks_->on_before_subscriber_created.store(hooked ? &recordBefore : nullptr);
    // A null listener goes with a full mask, unlike an installed listener that lacks a callback
    // for a masked status, which is refused.
    DDS_Publisher *publisher = createPublisher(&DDS_PUBLISHER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_ALL);
    DDS_Subscriber *subscriber = createSubscriber(&DDS_SUBSCRIBER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_ALL);
    ASSERT_NE(publisher, nullptr);
    ASSERT_NE(subscriber, nullptr);
    // The listener is asked of the presentation layer, whose service functions take the common
    // PRESGroup; both group kinds embed it as _parent.
    PRESGroup *writers = &publisher->_presentationWriterGroup->_parent;
    PRESGroup *readers = &subscriber->_presentationReaderGroup->_parent;
    EXPECT_EQ(writers->service->getGroupListener(writers->service, writers, worker), nullptr);
    EXPECT_EQ(readers->service->getGroupListener(readers->service, readers, worker), nullptr);
  }
  // The first pass stores null in the slots and adds nothing. The second adds one call for the
  // publisher and one for the subscriber: 0 + 2 = 2.
  EXPECT_EQ(g_hooks.before, 2);
}

TEST_F(GroupHooksTest, AVetoedDeletionKeepsTheGroup) {
  DDS_Subscriber *subscriber = createSubscriber();
  ASSERT_NE(subscriber, nullptr);
  hooks_ = DDS_DomainParticipantFactory_get_participant_listener(factory_);
  ASSERT_NE(hooks_, nullptr);
  hooks_->on_before_subscriber_deleted.store(&recordBefore);
  hooks_->on_after_subscriber_deleted.store(&recordAfter);
  g_hooks.veto = DDS_RETCODE_PRECONDITION_NOT_MET;
  // The deletion returns the hook's own code unchanged, the same one the after hook sees below.
  EXPECT_EQ(DDS_DomainParticipant_delete_subscriber(participant_, subscriber), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_EQ(g_hooks.before, 1);
  EXPECT_EQ(g_hooks.beforeEntity, subscriber) << "the hooks of a deletion are given the group deleted";
  EXPECT_EQ(g_hooks.after, 1);
  EXPECT_EQ(g_hooks.afterEntity, subscriber);
  EXPECT_EQ(g_hooks.afterCode, DDS_RETCODE_PRECONDITION_NOT_MET);
  // The subscriber stays in the listing after the veto, so it is left for the teardown, which
  // takes the hooks off first.
  EXPECT_EQ(listedSubscribers(participant_), std::vector<DDS_Subscriber *>{subscriber});
}

// What the monitoring listener was told, by slot.
std::vector<std::pair<int, void *>> g_monitored;
// The callback's arguments do not tell which slot it was called from, so each slot gets its own
// instantiation with the number built in. A call through slot 7 appends {7, entity}.
template <int Slot>
void recordMonitoring(void *entity, void *) {
  g_monitored.emplace_back(Slot, entity);
}

TEST_F(ParticipantGroupsTest, TheMonitoringListenerHearsOfEachGroupCreatedAndDeleted) {
  // The record is global and no teardown empties it, so the case does so before installing
  // anything.
  g_monitored.clear();
  // Going by the expected list below, 7 and 10 report a publisher's creation and deletion, and 12
  // and 15 a subscriber's. Slots left out of this list are not recorded.
  participant_->_monitoringListener.callbacks[7] = &recordMonitoring<7>;
  participant_->_monitoringListener.callbacks[10] = &recordMonitoring<10>;
  participant_->_monitoringListener.callbacks[12] = &recordMonitoring<12>;
  participant_->_monitoringListener.callbacks[15] = &recordMonitoring<15>;
  // Raised only after the four slots are filled, so no group is created with the listener marked
  // as installed but not yet set up.
  participant_->_monitoringListenerInstalled.store(1);
  DDS_Publisher *publisher = DDS_DomainParticipant_create_publisher(participant_, &DDS_PUBLISHER_QOS_DEFAULT,
                                                                     nullptr, DDS_STATUS_MASK_NONE);
  DDS_Subscriber *subscriber = DDS_DomainParticipant_create_subscriber(participant_, &DDS_SUBSCRIBER_QOS_DEFAULT,
                                                                        nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(publisher, nullptr);
  ASSERT_NE(subscriber, nullptr);
  // The publisher refers to the participant's listener itself and holds no copy, so it relies on
  // the participant outliving it.
  EXPECT_EQ(publisher->_monitoringListener, &participant_->_monitoringListener);
  EXPECT_EQ(DDS_DomainParticipant_delete_publisher(participant_, publisher), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipant_delete_subscriber(participant_, subscriber), DDS_RETCODE_OK);
  participant_->_monitoringListenerInstalled.store(0);
  // Order counts in the comparison: both creations (7, 12) come before both deletions (10, 15), as
  // in the calls above. The groups are already gone, so their pointers serve only as values to
  // compare.
  const std::vector<std::pair<int, void *>> expected = {
      {7, publisher}, {12, subscriber}, {10, publisher}, {15, subscriber}};
  EXPECT_EQ(g_monitored, expected);
}

TEST_F(ParticipantGroupsTest, AGroupOfAnotherParticipantIsNotDeleted) {
  DDS_DomainParticipant *other = makeParticipant();
  ASSERT_NE(other, nullptr);
  DDS_Publisher *publisher = createPublisher(&DDS_PUBLISHER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE, other);
  DDS_Subscriber *subscriber = createSubscriber(&DDS_SUBSCRIBER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE, other);
  ASSERT_NE(publisher, nullptr);
  ASSERT_NE(subscriber, nullptr);
  // A group can be deleted only through the participant that made it. The refusal changes nothing:
  // the publisher is still listed by its owner below.
  EXPECT_EQ(DDS_DomainParticipant_delete_publisher(participant_, publisher), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_EQ(DDS_DomainParticipant_delete_subscriber(participant_, subscriber), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_EQ(listedPublishers(other), std::vector<DDS_Publisher *>{publisher});
  EXPECT_TRUE(listedPublishers(participant_).empty());
}

// A group is not deleted from inside its own callback (here recorded as a listener would have it).
TEST_F(ParticipantGroupsTest, AGroupIsNotDeletedFromItsOwnCallback) {
  DDS_Publisher *publisher = createPublisher();
  DDS_Subscriber *subscriber = createSubscriber();
  ASSERT_TRUE(publisher != nullptr && subscriber != nullptr);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant_);
  ASSERT_NE(worker, nullptr);
  // Marks the publisher as being inside its matched-status callback on this worker. That mark
  // alone makes the deletion below illegal, without a real listener having to run.
  ASSERT_TRUE(DDS_Entity_set_callback_infoI(&publisher->_entity, DDS_PUBLICATION_MATCHED_STATUS, DDS_BOOLEAN_TRUE,
                                            worker));
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_DomainParticipant_delete_publisher(participant_, publisher), DDS_RETCODE_ILLEGAL_OPERATION);
    EXPECT_GE(log.count("!delete publisher"), 1) << log.text();
  }
  // The mark has to come off before the case ends, or it would stand in the way of the publisher's
  // deletion later on.
  ASSERT_TRUE(DDS_Entity_clear_callback_infoI(&publisher->_entity, worker));
  ASSERT_TRUE(DDS_Entity_set_callback_infoI(&subscriber->_entity, DDS_DATA_ON_READERS_STATUS, DDS_BOOLEAN_TRUE,
                                            worker));
  EXPECT_EQ(DDS_DomainParticipant_delete_subscriber(participant_, subscriber), DDS_RETCODE_ILLEGAL_OPERATION);
  ASSERT_TRUE(DDS_Entity_clear_callback_infoI(&subscriber->_entity, worker));
  EXPECT_EQ(listedPublishers(participant_), std::vector<DDS_Publisher *>{publisher});
  EXPECT_EQ(listedSubscribers(participant_), std::vector<DDS_Subscriber *>{subscriber});
}

// A group runs under an area of its own at its side's default level, or at the level its QoS
// names, unless its QoS shares the participant's table area; each group's own area is its alone,
// and its QoS reads back as it was set.
TEST_F(ParticipantGroupsTest, GroupsRunUnderAnAreaOfTheirOwnUnlessTheyShareTheTableArea) {
  PublisherQos own(participant_);
  own.qos.exclusive_area.use_shared_exclusive_area = DDS_BOOLEAN_FALSE;
  // -1 asks for the side's default level. The area made for it reports PRES_AREA_LEVEL_PUBLISHER,
  // while the QoS itself keeps -1.
  own.qos.exclusive_area.level = -1;
  PublisherQos shared(participant_);
  shared.qos.exclusive_area.use_shared_exclusive_area = DDS_BOOLEAN_TRUE;
  SubscriberQos level(participant_);
  level.qos.exclusive_area.level = 12;
  // Five groups cover the choices: own area at the default level, shared area, own area at level
  // 12, and one group per side with the default QoS, which also leads to an own area.
  DDS_Publisher *a = createPublisher(&own.qos);
  DDS_Publisher *b = createPublisher(&shared.qos);
  DDS_Subscriber *c = createSubscriber(&level.qos);
  DDS_Subscriber *d = createSubscriber();
  DDS_Publisher *e = createPublisher();
  ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr && d != nullptr && e != nullptr);
  REDAExclusiveArea *table = participant_->_concurrency.tableEA;
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(b->_entity._exclusiveArea, table);
  for (REDAExclusiveArea *area : {a->_entity._exclusiveArea, c->_entity._exclusiveArea, d->_entity._exclusiveArea,
                                  e->_entity._exclusiveArea}) {
    EXPECT_NE(area, table);
  }
  // Both publishers leave the level to the default and still get separate areas, so one can be
  // held without holding the other.
  EXPECT_NE(a->_entity._exclusiveArea, e->_entity._exclusiveArea);
  EXPECT_EQ(REDAExclusiveArea_getLevel(a->_entity._exclusiveArea), PRES_AREA_LEVEL_PUBLISHER);
  // A level named in the QoS is taken as given: 12 here, in place of the subscriber default that
  // the next line checks.
  EXPECT_EQ(REDAExclusiveArea_getLevel(c->_entity._exclusiveArea), 12);
  EXPECT_EQ(REDAExclusiveArea_getLevel(d->_entity._exclusiveArea), PRES_AREA_LEVEL_SUBSCRIBER);
  // A reader's listener (under its subscriber's area) may enter a publisher's; both rank above the
  // table area and below the record areas that their endpoints' operations enter.
  EXPECT_LT(REDAExclusiveArea_getLevel(table), PRES_AREA_LEVEL_SUBSCRIBER);
  EXPECT_LT(PRES_AREA_LEVEL_SUBSCRIBER, PRES_AREA_LEVEL_PUBLISHER);
  EXPECT_LT(PRES_AREA_LEVEL_PUBLISHER, REDAExclusiveArea_getLevel(participant_->_concurrency.recordEA));

  // Clears out the values set for the creation, so what is read back can come only from the
  // publisher. Initializing again also leaves the struct fit for its destructor.
  DDS_PublisherQos_finalize(&own.qos);
  DDS_PublisherQos_initialize(&own.qos);
  ASSERT_EQ(DDS_Publisher_get_qos(a, &own.qos), DDS_RETCODE_OK);
  EXPECT_FALSE(own.qos.exclusive_area.use_shared_exclusive_area);
  // The QoS returns the level as requested and not the one it resolved to.
  EXPECT_EQ(own.qos.exclusive_area.level, -1);
  DDS_SubscriberQos_finalize(&level.qos);
  DDS_SubscriberQos_initialize(&level.qos);
  ASSERT_EQ(DDS_Subscriber_get_qos(c, &level.qos), DDS_RETCODE_OK);
  EXPECT_EQ(level.qos.exclusive_area.level, 12);

  // Endpoints are made and deleted in groups of their own area.
  EXPECT_NE(createWriter(a, keyedTopic_), nullptr);
  EXPECT_NE(createReader(d, keyedTopic_), nullptr);

  // Deleting a group leaves the shared area in place for the others.
  forgetPublisher(b);
  EXPECT_EQ(DDS_DomainParticipant_delete_publisher(participant_, b), DDS_RETCODE_OK);
  EXPECT_EQ(participant_->_concurrency.tableEA, table);
}

// A group whose presentation group cannot be made (here its partition list does not fit the
// conversion's buffer) gives its own area back: the participant's deletion in the teardown waits
// for every area of its database and fails with "!database shutdown timeout" on one left behind.
TEST_F(ParticipantGroupsTest, AGroupThatCannotBeMadeGivesItsAreaBack) {
  // Two names of 200 characters make a partition list of at least 400 characters, more than the
  // conversion accepts.
  const std::string longName(200, 'p');
  PublisherQos publisherQos(participant_);
  SubscriberQos subscriberQos(participant_);
  for (DDS_PartitionQosPolicy *partition : {&publisherQos.qos.partition, &subscriberQos.qos.partition}) {
    // The length has to be 2 before the names are written, since the loop below reaches the
    // elements by index.
    ASSERT_TRUE(DDS_StringSeq_ensure_length(&partition->name, 2, 2));
    for (int i = 0; i < 2; ++i) DDS_String_replace(&partition->name[i], longName.c_str());
  }
  DDS_Boolean needEnable = DDS_BOOLEAN_FALSE;
  ApiLogCapture log;
  // Calls the function underneath the participant's create operation. It fails after the area
  // exists, so this is the path that has to undo it; with null returned, there is no group for the
  // case to delete.
  EXPECT_EQ(DDS_Publisher_createI(&needEnable, participant_, &publisherQos.qos, DDS_BOOLEAN_FALSE, nullptr,
                                  DDS_STATUS_MASK_NONE, 0, nullptr),
            nullptr);
  EXPECT_EQ(DDS_Subscriber_createI(&needEnable, participant_, &subscriberQos.qos, DDS_BOOLEAN_FALSE, nullptr,
                                   DDS_STATUS_MASK_NONE, 0, nullptr),
            nullptr);
}

// In a participant whose QoS shares its area, every group runs under the table area whatever its
// own QoS asks.
class SharedAreaParticipantGroupsTest : public PubSubFixture {
 protected:
  // The choice has to be made here because participant_ already exists when a case body runs, and
  // its areas are set up with it.
  void customizeParticipantQos(DDS_DomainParticipantQos *qos) override {
    qos->exclusive_area.use_shared_exclusive_area = DDS_BOOLEAN_TRUE;
  }
};

TEST_F(SharedAreaParticipantGroupsTest, EveryGroupRunsUnderTheTableArea) {
  PublisherQos own(participant_);
  // In a participant with the default QoS this request yields an own area; here the participant's
  // sharing overrides it. The subscriber beside it makes no request and ends up in the same place.
  own.qos.exclusive_area.use_shared_exclusive_area = DDS_BOOLEAN_FALSE;
  DDS_Publisher *a = createPublisher(&own.qos);
  DDS_Subscriber *b = createSubscriber();
  ASSERT_TRUE(a != nullptr && b != nullptr);
  EXPECT_EQ(a->_entity._exclusiveArea, participant_->_concurrency.tableEA);
  EXPECT_EQ(b->_entity._exclusiveArea, participant_->_concurrency.tableEA);
  // Endpoints have to work as well when their group, and every other group, runs under the one
  // table area.
  EXPECT_NE(createWriter(a, keyedTopic_), nullptr);
  EXPECT_NE(createReader(b, keyedTopic_), nullptr);
}

TEST_F(ParticipantGroupsTest, AListingFillsAnOwningSequenceAndStopsAtALoanedOnesEnd) {
  DDS_Publisher *made[3] = {createPublisher(), createPublisher(), createPublisher()};
  for (DDS_Publisher *p : made) ASSERT_NE(p, nullptr);
  // Serves as the reference order for the loaned sequence below. The case does not assume that it
  // is the creation order, hence the search for each publisher.
  const std::vector<DDS_Publisher *> all = listedPublishers(participant_);
  ASSERT_EQ(all.size(), 3u);
  for (DDS_Publisher *p : made) EXPECT_NE(std::find(all.begin(), all.end(), p), all.end());

  DDS_Publisher *buffer[2] = {nullptr, nullptr};
  DDS_PublisherSeq loaned;
  DDS_PublisherSeq_initialize(&loaned);
  // A loan of length 0 and maximum 2. The sequence does not own this array and so cannot replace
  // it with a larger one, which leaves room for two of the three publishers.
  ASSERT_TRUE(DDS_PublisherSeq_loan_contiguous(&loaned, buffer, 0, 2));
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_DomainParticipant_get_publishers(participant_, &loaned), DDS_RETCODE_OUT_OF_RESOURCES);
    EXPECT_EQ(log.count("sequence out of space"), 1) << log.text();
  }
  // The error comes with a partial result: the first two publishers of the listing are in the
  // buffer, the length says 2, and the third is left out.
  EXPECT_EQ(DDS_PublisherSeq_get_length(&loaned), 2);
  EXPECT_EQ(DDS_PublisherSeq_get_maximum(&loaned), 2);
  EXPECT_EQ(buffer[0], all[0]);
  EXPECT_EQ(buffer[1], all[1]);
  // The array lives on this function's stack, so the loan is ended before the sequence is
  // finalized.
  ASSERT_TRUE(DDS_PublisherSeq_unloan(&loaned));
  DDS_PublisherSeq_finalize(&loaned);

  // An owning sequence grows from any maximum, and keeps a larger one.
  DDS_PublisherSeq owning;
  DDS_PublisherSeq_initialize(&owning);
  // Room for 8 is more than the 3 publishers need, so the listing sets the length to 3 and leaves
  // the maximum at 8.
  ASSERT_TRUE(DDS_PublisherSeq_set_maximum(&owning, 8));
  EXPECT_EQ(DDS_DomainParticipant_get_publishers(participant_, &owning), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_PublisherSeq_get_length(&owning), 3);
  EXPECT_EQ(DDS_PublisherSeq_get_maximum(&owning), 8);
  DDS_PublisherSeq_finalize(&owning);

  EXPECT_EQ(DDS_DomainParticipant_get_publishers(nullptr, &owning), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DomainParticipant_get_publishers(participant_, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DomainParticipant_get_subscribers(participant_, nullptr), DDS_RETCODE_BAD_PARAMETER);
}

TEST_F(ParticipantGroupsTest, ALookupByNameTakesTheFirstExactMatch) {
  PublisherQos named(participant_);
  // Two publishers are going to carry this name: names need not be unique, and creation does not
  // refuse the second.
  ASSERT_EQ(DDS_EntityNameHelper_setPublisherEntityName(&named.qos, "A"), DDS_RETCODE_OK);
  DDS_Publisher *unnamed = createPublisher();
  DDS_Publisher *first = createPublisher(&named.qos);
  DDS_Publisher *second = createPublisher(&named.qos);
  ASSERT_TRUE(unnamed != nullptr && first != nullptr && second != nullptr);
  const std::vector<DDS_Publisher *> order = listedPublishers(participant_);
  // Finds the expected answer from the listing itself. Leaving out the unnamed publisher, the
  // first one met is the match, whether that is the one created first or second.
  const auto firstListed = std::find_if(order.begin(), order.end(), [&](DDS_Publisher *p) { return p != unnamed; });
  ASSERT_NE(firstListed, order.end());
  EXPECT_EQ(DDS_DomainParticipant_lookup_publisher_by_name(participant_, "A"), *firstListed);
  // Names are compared with case, so "a" does not find "A"; the subscriber look-up below behaves
  // the same way.
  EXPECT_EQ(DDS_DomainParticipant_lookup_publisher_by_name(participant_, "a"), nullptr);
  EXPECT_EQ(DDS_DomainParticipant_lookup_publisher_by_name(participant_, ""), nullptr);
  EXPECT_EQ(DDS_DomainParticipant_lookup_publisher_by_name(participant_, nullptr), nullptr);
  EXPECT_EQ(DDS_DomainParticipant_lookup_publisher_by_name(nullptr, "A"), nullptr);

  SubscriberQos subNamed(participant_);
  ASSERT_EQ(DDS_EntityNameHelper_setSubscriberEntityName(&subNamed.qos, "Reading"), DDS_RETCODE_OK);
  DDS_Subscriber *subscriber = createSubscriber(&subNamed.qos);
  ASSERT_NE(subscriber, nullptr);
  EXPECT_EQ(DDS_DomainParticipant_lookup_subscriber_by_name(participant_, "Reading"), subscriber);
  EXPECT_EQ(DDS_DomainParticipant_lookup_subscriber_by_name(participant_, "reading"), nullptr);
}

TEST_F(ParticipantGroupsTest, ContainsEntityAnswersForTheParticipantsOwnEntitiesOnly) {
  DDS_DomainParticipant *other = makeParticipant();
  ASSERT_NE(other, nullptr);
  DDS_Publisher *publisher = createPublisher();
  DDS_Publisher *foreign = createPublisher(&DDS_PUBLISHER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE, other);
  ASSERT_TRUE(publisher != nullptr && foreign != nullptr);
  // Handles are copied by value, which lets the case ask about this publisher after it has been
  // deleted.
  const DDS_InstanceHandle_t own = DDS_Entity_get_instance_handle(&publisher->_entity);
  const DDS_InstanceHandle_t theirs = DDS_Entity_get_instance_handle(&foreign->_entity);
  const DDS_InstanceHandle_t self = DDS_Entity_get_instance_handle(&participant_->_entity);
  const DDS_InstanceHandle_t topic = DDS_Entity_get_instance_handle(&keyedTopic_->_entity);
  EXPECT_TRUE(DDS_DomainParticipant_contains_entity(participant_, &own));
  // Topics count as contained as well as groups.
  EXPECT_TRUE(DDS_DomainParticipant_contains_entity(participant_, &topic));
  EXPECT_FALSE(DDS_DomainParticipant_contains_entity(participant_, &theirs));
  EXPECT_TRUE(DDS_DomainParticipant_contains_entity(other, &theirs));
  // The participant does not contain itself, although its own handle is a valid one.
  EXPECT_FALSE(DDS_DomainParticipant_contains_entity(participant_, &self));
  // A deleted entity was still the participant's.
  forgetPublisher(publisher);
  ASSERT_EQ(DDS_DomainParticipant_delete_publisher(participant_, publisher), DDS_RETCODE_OK);
  // The publisher is gone and the answer stays the same, so a true result must not be taken to
  // mean that the entity still exists.
  EXPECT_TRUE(DDS_DomainParticipant_contains_entity(participant_, &own));
  // Differs from the handle just accepted only in isValid, so the refusal below rests on that
  // field alone.
  DDS_InstanceHandle_t invalid = own;
  invalid.isValid = 0;
  ApiLogCapture log;
  EXPECT_FALSE(DDS_DomainParticipant_contains_entity(participant_, &invalid));
  EXPECT_FALSE(DDS_DomainParticipant_contains_entity(participant_, nullptr));
  // One message for the invalid handle and one for the null one. The false answers for foreign
  // entities came before this capture.
  EXPECT_EQ(log.count("a-handle"), 2) << log.text();
}

TEST_F(ParticipantGroupsTest, LockingAllGroupsHoldsTheServiceForTheListing) {
  DDS_Subscriber *subscriber = createSubscriber();
  ASSERT_NE(subscriber, nullptr);
  // Only 0 and 1 select a side. 2 and -1 test the bounds from above and below, and the third call
  // has a valid side but no participant.
  EXPECT_EQ(DDS_DomainParticipant_lock_all_groupsI(participant_, 2), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DomainParticipant_unlock_all_groupsI(participant_, -1), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DomainParticipant_lock_all_groupsI(nullptr, 0), DDS_RETCODE_BAD_PARAMETER);
  // The count has no return code to carry an error, so an unknown side simply yields 0.
  EXPECT_EQ(DDS_DomainParticipant_get_user_group_countI(participant_, 2), 0);
  // A successful lock is held until the matching unlock, so everything up to that call runs with
  // the subscribers locked.
  ASSERT_EQ(DDS_DomainParticipant_lock_all_subscribersI(participant_), DDS_RETCODE_OK);
  // The listing re-enters the area the caller holds.
  EXPECT_EQ(DDS_DomainParticipant_get_user_group_countI(participant_, 1), 1);
  EXPECT_EQ(listedSubscribers(participant_), std::vector<DDS_Subscriber *>{subscriber});
  // Gives the subscribers back before the publishers are locked, so the case holds one side at a
  // time and nothing at its end.
  EXPECT_EQ(DDS_DomainParticipant_unlock_all_subscribersI(participant_), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DomainParticipant_lock_all_publishersI(participant_), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipant_unlock_all_publishersI(participant_), DDS_RETCODE_OK);
}

}  // namespace
}  // namespace korvane::test
