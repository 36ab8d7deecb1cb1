// The participant's life on the active facade: enable (once, only from created, with the masks of
// authentication), the configuration listener's calls, enabling and destroying all entities with
// topics and a recording service, local endpoints created through the service with the topic's
// plug-in, and shutdown refused while topics, flow controllers or services remain.
#include "presentation/participant/participant_lifecycle.h"

#include "containers/cursor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "presentation/participant/participant_attachments.h"
#include "presentation/participant/filters/content_filtered_topic_table.h"
#include "presentation/participant/participant_config.h"
#include "presentation/participant/participant_dispatch.h"
#include "presentation/participant/participant_flow_controllers.h"
#include "presentation/participant/topics/participant_local_topics.h"
#include "presentation/participant/participant_local_types.h"
#include "presentation/participant/participant_new.h"
#include "presentation/participant/remote/participant_purge.h"
#include "presentation/participant/participant_services.h"
#include "presentation/tests/participant_harness.h"
#include "presentation/tests/participant/topics/topic_fixture.h"
#include "presentation/participant/topics/topic.h"

namespace korvane::test {
namespace {

using Journal = std::vector<std::string>;

// Base for tests on one participant, me_, made by make() and taken down by TearDown unless the
// test has already deleted it and set me_ to null. Topics made through topic() are remembered
// along with their names, so a test may destroy them or leave them.
class ParticipantLifecycleTest : public ParticipantTest {
 protected:
  // Follows the order that shutdown demands: topics first, because shutdown is refused while one
  // remains, then the wake-up, then the service, whose removal is refused before the wake-up, and
  // the participant last.
  void TearDown() override {
    if (me_ != nullptr) {
      for (PRESTopic *t : topics_) {
        // A test may have destroyed the topic already, so its pointer cannot be read. The lookup
        // goes by the name stored in names_, and a topic no longer found is skipped.
        if (PRESParticipant_lookupTopic(me_, name(t).c_str(), worker_) != nullptr) {
          PRESParticipant_destroyTopic(me_, nullptr, t, worker_);
        }
      }
      // A test that has already woken the participant has moved its state on, and the wake-up is
      // then not repeated.
      if (me_->_parent.state.load() < PRES_ENTITY_STATE_SHUTDOWN_WOKEN) {
        EXPECT_EQ(1, PRESParticipant_preShutdownWakeup(me_, nullptr, worker_));
      }
      // The result is ignored, as a test may not have added the service or may have removed it
      // already.
      PRESParticipant_removeService(me_, nullptr, 1, worker_);
      destroy(me_);
    }
    ParticipantTest::TearDown();
  }
  // Uses the fixture's property_ unless the test passes its own. Changes to property_ have to be
  // made before this call.
  void make(PRESParticipantProperty *p = nullptr, const PRESParticipantSecurity *security = nullptr) {
    me_ = create(p != nullptr ? p : &property_, security);
    ASSERT_NE(me_, nullptr) << log_.text();
  }
  // topic() creates its topics with the type name "Shape", so a test registers the type before its
  // first topic.
  void registerShape() {
    const PRESTypePlugin plugin = topicFixturePlugin();
    ASSERT_EQ(1, PRESParticipant_registerType(me_, nullptr, &plugin, "Shape", nullptr, worker_));
  }
  // Creates a user topic of type "Shape" and notes it for TearDown. A failure is reported with
  // EXPECT, since ASSERT cannot be used in a function that returns a value; the caller has to
  // check for null.
  PRESTopic *topic(const char *topicName, bool vendorSpecific) {
    PRESTopicProperty p;
    PRESTopicProperty_getDefault(&p);
    p.immutable_part.vendorSpecificEntity = vendorSpecific ? 1 : 0;
    PRESTopic *t = PRESParticipant_createTopic(me_, nullptr, nullptr, topicName, "Shape", PRES_TOPIC_KIND_USER, &p,
                                               nullptr, 0, worker_);
    EXPECT_NE(t, nullptr) << log_.text();
    if (t != nullptr) {
      // topics_ and names_ run in parallel, so both grow together, and only for a topic that was
      // created.
      topics_.push_back(t);
      names_.emplace_back(topicName);
    }
    return t;
  }
  // Compares pointers without reading the topic, so it also works for one that has been destroyed.
  // An unknown topic gives an empty string.
  std::string name(PRESTopic *t) {
    for (size_t i = 0; i < topics_.size(); ++i) {
      if (topics_[i] == t) return names_[i];
    }
    return {};
  }
  // The service goes in at index 1, the same index that the tests and TearDown pass to
  // PRESParticipant_removeService.
  void addService() { ASSERT_EQ(1, PRESParticipant_assertService(me_, 1, service_.service(), worker_)); }

  PRESParticipant *me_ = nullptr;
  std::vector<PRESTopic *> topics_;
  std::vector<std::string> names_;
  // Declared before service_, which is given its address, so it is constructed first and destroyed
  // last.
  Journal journal_;
  // The tag "ps" is what stands before the colon in the journal, as in "ps:enableAllEntities".
  RecordingPubSubService service_{"ps", &journal_};
  RecordingConfigListener config_;
};

TEST_F(ParticipantLifecycleTest, EnableSetsTheBuiltinEndpointBitsOfAuthentication) {
  struct Case {
    bool security;
    uint32_t builtinBefore, vendorBefore;
    uint32_t builtinAfter, vendorAfter;
  };
  // Enabling adds bits and clears none. Without security the vendor mask gains 0x3, so 0x100
  // becomes 0x103, and the built-in mask stays at 0x7. With security the built-in mask gains
  // 0x03C00000 and the vendor mask 0x33. In the last row those bits are already set, and the masks
  // come out unchanged.
  const Case cases[] = {
      {false, 0, 0, 0, 0x3},
      {false, 0x7, 0x100, 0x7, 0x103},
      {true, 0, 0, 0x03C00000, 0x33},
      {true, 0x03C00000, 0x33, 0x03C00000, 0x33},
  };
  for (const Case &c : cases) {
    RecordingSecurityForwarder recorder;
    PRESParticipantSecurity security{};
    security.forwarder = &recorder.table;
    // A fresh copy for each case, so that one case's masks do not carry over into the next.
    PRESParticipantProperty p = property_;
    p.securityEnabled = c.security ? 1 : 0;
    p.parameter.builtinEndpointMask = c.builtinBefore;
    p.parameter.vendorBuiltinEndpointMask = c.vendorBefore;
    make(&p, c.security ? &security : nullptr);
    ASSERT_EQ(1, enable(me_));
    EXPECT_EQ(c.builtinAfter, me_->_property.parameter.builtinEndpointMask) << c.security << " " << c.builtinBefore;
    EXPECT_EQ(c.vendorAfter, me_->_property.parameter.vendorBuiltinEndpointMask) << c.security << " " << c.vendorBefore;
    // The recorder and the security structure live for one pass of the loop, so the participant
    // that was given them goes before they do. Clearing me_ keeps TearDown from destroying it
    // again.
    destroy(me_);
    me_ = nullptr;
  }
}

TEST_F(ParticipantLifecycleTest, EnableRunsOnceAndNeverAfterTheWakeUp) {
  make();
  // Starts at a value that enable does not report, so the 1 below must have been written by the
  // call.
  int autoenable = -1;
  PRESTransportInfoSeq tooLong{};
  PRESTransportInfo entries[13] = {};
  // All 13 entries are zero; what counts is the length. Such a list does not make enable fail, it
  // is left out and the participant's own list stays empty.
  tooLong._maximum = tooLong._length = 13;
  tooLong._buffer = entries;
  ASSERT_EQ(1, enable(me_, &autoenable, &tooLong));
  EXPECT_EQ(1, autoenable);
  EXPECT_EQ(PRES_ENTITY_STATE_ENABLED, me_->_parent.state.load());
  EXPECT_EQ(1, me_->_property.parameter.defaultUnicastLocators.count);
  // The locator's port follows ports_, which lets the second enable below show whether locators
  // were taken again.
  EXPECT_EQ(ports_, me_->_property.parameter.defaultUnicastLocators.locators[0].port);
  EXPECT_EQ(0u, me_->_property.parameter.transportInfo._length) << "a list longer than the record's is not taken";
  EXPECT_NE(0, me_->manualLivelinessTs.sec);
  EXPECT_EQ(1, me_->remoteParticipantPurgeListener->started);

  // Again: success without effect.
  ports_ += 2;
  EXPECT_EQ(1, enable(me_, &autoenable));
  // The second call reports 0 although the property still asks for automatic enabling, so a caller
  // does not enable the entities twice.
  EXPECT_EQ(0, autoenable);
  EXPECT_EQ(ports_ - 2, me_->_property.parameter.defaultUnicastLocators.locators[0].port);

  // Woken for shutdown, a participant is not enabled again.
  ASSERT_EQ(1, PRESParticipant_preShutdownWakeup(me_, nullptr, worker_));
  // Set directly, so the check below starts from exactly this state whatever the wake-up left.
  me_->_parent.state = PRES_ENTITY_STATE_SHUTDOWN_WOKEN;
  log_.clear();
  EXPECT_EQ(0, enable(me_, &autoenable));
  EXPECT_EQ(PRES_ENTITY_STATE_SHUTDOWN_WOKEN, me_->_parent.state.load());
  EXPECT_TRUE(log_.contains("!precondition"));
}

TEST_F(ParticipantLifecycleTest, AutoenableOffIsReported) {
  // Has to precede make(), because the participant is created from this property.
  property_.autoenableCreatedEntities = 0;
  make();
  int autoenable = -1;
  ASSERT_EQ(1, enable(me_, &autoenable));
  EXPECT_EQ(0, autoenable);
}

TEST_F(ParticipantLifecycleTest, TheConfigurationListenerHearsEachStageOnce) {
  make();
  // Set before enable, so that the listener is in place for the first stage.
  ASSERT_EQ(1, PRESParticipant_setLocalParticipantConfigListener(me_, &config_.listener, worker_));
  ASSERT_EQ(1, enable(me_));
  ASSERT_EQ(1, PRESParticipant_postEnable(me_, worker_));
  EXPECT_EQ(1, me_->postEnabled.load());
  EXPECT_EQ(1, PRESParticipant_preShutdown(me_, worker_));
  // The repeated call succeeds too, but the journal below holds a single "beforeDeleted".
  EXPECT_EQ(1, PRESParticipant_preShutdown(me_, worker_));
  EXPECT_EQ((Journal{"enabled", "beforeDeleted"}), config_.calls);
}

TEST_F(ParticipantLifecycleTest, TopicsAreEnabledBeforeTheServicesEntities) {
  make();
  registerShape();
  addService();
  PRESTopic *t = topic("Square", false);
  ASSERT_NE(t, nullptr);
  int failReason = 0;
  // The participant is still only created, and its entities cannot be enabled before it is.
  EXPECT_EQ(0, PRESParticipant_enableAllEntities(me_, &failReason, worker_));
  EXPECT_TRUE(log_.contains("!((me->_parent).state == PRES_ENTITY_STATE_ENABLED)"));
  ASSERT_EQ(1, enable(me_));
  // Static because the lambda below becomes a plain function pointer and so cannot capture. Both
  // are set again before use.
  static PRESTopic *watched;
  static int32_t stateSeen;
  watched = t;
  stateSeen = -1;
  // Stands in for the service's entry: it notes the topic's state at the moment of the call, then
  // passes on to the usual recording, so the journal and the configured result still work.
  service_.ops.enableAllEntities = [](PRESService *s, int *, REDAWorker *) {
    stateSeen = watched->parent.state.load();
    return RecordingPubSubService::note(s, "enableAllEntities");
  };
  EXPECT_EQ(1, PRESParticipant_enableAllEntities(me_, &failReason, worker_));
  EXPECT_EQ(PRES_RETCODE_OK, failReason);
  EXPECT_EQ(PRES_ENTITY_STATE_ENABLED, stateSeen) << "the topic was enabled when the service was asked";
  EXPECT_EQ((Journal{"ps:enableAllEntities"}), journal_);

  // Makes the service report failure, which must come through as the failure of the whole call.
  service_.result = 0;
  EXPECT_EQ(0, PRESParticipant_enableAllEntities(me_, &failReason, worker_));
  EXPECT_TRUE(log_.contains("!enable service"));
}

TEST_F(ParticipantLifecycleTest, DestroyAllKeepsVendorSpecificTopicsTypesAndFlowControllers) {
  make();
  registerShape();
  addService();
  PRESTopic *user = topic("User", false);
  PRESTopic *builtin = topic("Builtin", true);
  ASSERT_NE(user, nullptr);
  ASSERT_NE(builtin, nullptr);
  ASSERT_NE(nullptr, PRESParticipant_createFlowController(me_, nullptr, "fc", 0, &PRES_FLOW_CONTROLLER_PROPERTY_DEFAULT,
                                                          worker_));
  // Content-filtered topics on both, marked vendor-specific as the function interface marks the
  // one on a vendor-specific topic.
  PRESContentFilteredTopicProperty cftProperty;
  // The default leaves the first filtered topic unmarked. The mark is set on the same property
  // afterwards, so it applies to the second one only.
  PRESParticipant_getDefaultContentFilteredTopicProperty(&cftProperty);
  ASSERT_NE(nullptr, PRESParticipant_createContentFilteredTopic(me_, nullptr, "UserFiltered", user, "x > 1", nullptr,
                                                                0, nullptr, &cftProperty, worker_))
      << log_.text();
  cftProperty.imutable.vendorSpecificEntity = 1;
  PRESContentFilteredTopic *kept = PRESParticipant_createContentFilteredTopic(
      me_, nullptr, "BuiltinFiltered", builtin, "x > 1", nullptr, 0, nullptr, &cftProperty, worker_);
  ASSERT_NE(nullptr, kept) << log_.text();
  ASSERT_EQ(1, enable(me_));
  int failReason = 0;
  // What goes and what stays depends on the vendor-specific mark: "User" and "UserFiltered" are
  // destroyed, while "Builtin" and "BuiltinFiltered" remain. The type and the flow controller
  // remain as well, although neither carries such a mark here.
  EXPECT_EQ(1, PRESParticipant_destroyAllEntities(me_, &failReason, worker_));
  EXPECT_EQ(PRES_RETCODE_OK, failReason);
  EXPECT_EQ(nullptr, PRESParticipant_lookupTopic(me_, "User", worker_));
  EXPECT_NE(nullptr, PRESParticipant_lookupTopic(me_, "Builtin", worker_));
  EXPECT_EQ(nullptr, PRESParticipant_lookupContentFilteredTopic(me_, "UserFiltered", worker_));
  EXPECT_EQ(kept, PRESParticipant_lookupContentFilteredTopic(me_, "BuiltinFiltered", worker_));
  EXPECT_NE(nullptr, PRESParticipant_lookupTypePlugin(me_, "Shape", worker_));
  EXPECT_NE(nullptr, PRESParticipant_lookupFlowController(me_, nullptr, "fc", worker_));
  EXPECT_EQ((Journal{"ps:destroyAllEntities"}), journal_);
  // TearDown knows about topics only, so the remaining filtered topic is destroyed here, before
  // the topic it is based on.
  ASSERT_EQ(1, PRESParticipant_destroyContentFilteredTopic(me_, nullptr, kept, worker_));
}

// Removes the obstacles one after the other, so each attempt at shutdown meets exactly one: a
// topic, then a flow controller, then a service. A refused attempt leaves the participant in a
// state where the next obstacle can still be created and removed, and the last attempt succeeds.
TEST_F(ParticipantLifecycleTest, ShutdownIsRefusedWhileTopicsFlowControllersOrServicesRemain) {
  make();
  ASSERT_EQ(1, PRESParticipant_setLocalParticipantConfigListener(me_, &config_.listener, worker_));
  registerShape();
  PRESTopic *t = topic("Square", false);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(1, enable(me_));
  addService();
  int failReason = 0;
  EXPECT_EQ(0, PRESParticipant_removeService(me_, &failReason, 1, worker_))
      << "the receive threads that read the service list still run";
  EXPECT_TRUE(log_.contains("PRES_ENTITY_STATE_SHUTDOWN_WOKEN"));
  ASSERT_EQ(1, PRESParticipant_preShutdown(me_, worker_));
  // After the wake-up the same removal that was refused above is allowed.
  ASSERT_EQ(1, PRESParticipant_preShutdownWakeup(me_, nullptr, worker_));
  ASSERT_EQ(1, PRESParticipant_removeService(me_, &failReason, 1, worker_));
  EXPECT_EQ(0, PRESParticipant_shutdown(me_, &failReason, worker_));
  EXPECT_EQ(PRES_RETCODE_PRECONDITION_NOT_MET, failReason);
  EXPECT_TRUE(log_.contains("has 1 topics on participant"));
  EXPECT_NE(PRES_ENTITY_STATE_DESTROYED, me_->_parent.state.load());
  EXPECT_EQ((Journal{"beforeDeleted", "afterDeleted"}), config_.calls) << "told even when shutdown fails";
  ASSERT_EQ(1, PRESParticipant_destroyTopic(me_, nullptr, t, worker_));

  PRESFlowController *fc =
      PRESParticipant_createFlowController(me_, nullptr, "fc", 0, &PRES_FLOW_CONTROLLER_PROPERTY_DEFAULT, worker_);
  ASSERT_NE(fc, nullptr);
  // Emptied before each further attempt, so the message found belongs to that attempt.
  log_.clear();
  EXPECT_EQ(0, PRESParticipant_shutdown(me_, &failReason, worker_));
  EXPECT_TRUE(log_.contains("has 1 flow controllers on participant"));
  ASSERT_EQ(1, PRESParticipant_destroyFlowController(me_, nullptr, fc, worker_));

  // A service can still be added after the wake-up, and it blocks shutdown just as the topic did.
  addService();
  log_.clear();
  EXPECT_EQ(0, PRESParticipant_shutdown(me_, &failReason, worker_));
  EXPECT_TRUE(log_.contains("has 1 services on participant"));
  EXPECT_EQ(PRES_RETCODE_PRECONDITION_NOT_MET, failReason);
  ASSERT_EQ(1, PRESParticipant_removeService(me_, nullptr, 1, worker_));

  EXPECT_EQ(1, PRESParticipant_shutdown(me_, &failReason, worker_)) << log_.text();
  // Shutdown takes down the contents but does not free the participant, so its state and tables
  // can still be read until PRESParticipant_delete.
  EXPECT_EQ(PRES_ENTITY_STATE_DESTROYED, me_->_parent.state.load());
  EXPECT_EQ(nullptr, me_->stringTable._manager) << "the tables are gone";
  ASSERT_EQ(1, PRESParticipant_delete(me_, &failReason, worker_));
  // The participant no longer exists; TearDown skips its work when it finds null.
  me_ = nullptr;
}

TEST_F(ParticipantLifecycleTest, LocalEndpointsAreCreatedByTheGroupsServiceWithTheTopicsPlugin) {
  make();
  registerShape();
  addService();
  PRESTopic *t = topic("Square", false);
  ASSERT_NE(t, nullptr);
  // A group filled in by hand with just its participant and its service, the two things this test
  // relies on.
  PRESGroup group{};
  group._parent.participant = me_;
  group.service = service_.service();
  PRESLocalEndpoint endpoint{};
  // The endpoint that the recording service hands back, so the pointer returned below shows that
  // the call reached it.
  service_.endpoint = &endpoint;
  int failReason = 0;
  // Before enable, as the function interface creates them.
  EXPECT_EQ(&endpoint, PRESParticipant_createLocalEndpoint(me_, &failReason, nullptr, &group, t, 0x02, nullptr,
                                                           nullptr, 0, worker_));
  EXPECT_EQ(PRES_RETCODE_OK, failReason);
  // Compares addresses: the service must be given the plug-in held in the participant's own type
  // record, not the local structure that registerShape passed in.
  EXPECT_EQ(&PRESParticipant_lookupTypePlugin(me_, "Shape", worker_)->typePlugin, service_.lastTypePlugin);
  EXPECT_EQ(0, REDAWeakReference_compare(&t->localTopicWR, &service_.lastLocalTopicWR));
  EXPECT_EQ((Journal{"ps:createLocalEndpoint"}), journal_);

  // An arbitrary value that is not null, so the null found afterwards must have been written by
  // the lookup.
  PRESTypePluginParticipantData participantData = reinterpret_cast<PRESTypePluginParticipantData>(0x77);
  EXPECT_EQ(1, PRESParticipant_lookupTypePluginParticipantData(me_, &t->localTopicWR, &participantData, worker_));
  EXPECT_EQ(nullptr, participantData) << "what the fixture's plug-in attached";

  // A topic of another participant is refused.
  PRESTopic foreign{};
  // Any address other than me_ serves here, since the refusal comes from comparing the two
  // pointers.
  foreign.parent.participant = reinterpret_cast<PRESParticipant *>(&group);
  EXPECT_EQ(nullptr, PRESParticipant_createLocalEndpoint(me_, &failReason, nullptr, &group, &foreign, 0x02, nullptr,
                                                         nullptr, 0, worker_));
  EXPECT_TRUE(log_.contains("topic->parent.participant != me"));

  // Topic GUIDs are looked up in the topic table only.
  journal_.clear();
  EXPECT_EQ(t, PRESParticipant_lookupEntity(me_, nullptr, &t->parent.guid, worker_));
  MIGRtpsGuid unknownTopic = t->parent.guid;
  // Adding 0x100 leaves the low octet alone, which in RTPS holds the kind of entity. The id is
  // thus still a topic's, and the empty journal shows that the service was not asked even when the
  // table had no match.
  unknownTopic.objectId += 0x100;
  EXPECT_EQ(nullptr, PRESParticipant_lookupEntity(me_, nullptr, &unknownTopic, worker_));
  EXPECT_TRUE(journal_.empty());
  service_.entity = &endpoint;
  // The low octet is 0x02, the kind also used for the endpoint above, so this lookup goes to the
  // service.
  const MIGRtpsGuid writer{me_->_parent.guid.prefix, 0x102};
  EXPECT_EQ(&endpoint, PRESParticipant_lookupEntity(me_, nullptr, &writer, worker_));
  EXPECT_EQ((Journal{"ps:lookupEntity"}), journal_);
}

// Prints one table: its status, then every record's key and areas with the table's printers.
void dumpTable(REDACursorPerWorker *perWorker, REDAWorker *worker) {
  auto *c = static_cast<REDACursor *>(REDAWorker_assertObject(worker, perWorker->_objectPerWorker));
  ASSERT_TRUE(REDACursor_start(c, nullptr));
  // Printed before the walk, so a table without records still leaves its name in the log.
  REDACursor_printTableStatus(c, 0, 1);
  // REDACursor_gotoTop places the cursor before the first record and each REDACursor_gotoNext
  // moves on by one, so the first record is not missed and an empty table skips the body.
  for (REDACursor_gotoTop(c); REDACursor_gotoNext(c);) {
    REDACursor_printKey(c, 1);
    REDACursor_printReadOnlyArea(c, 1);
    REDACursor_printReadWriteArea(c, 1);
  }
  REDACursor_finish(c);
}

// A participant made from the default property with a type, a topic and a flow controller, and a
// dump of its fourteen tables that runs the printers of every record.
TEST_F(ParticipantLifecycleTest, EveryTableOfADefaultParticipantDumps) {
  make();
  registerShape();
  ASSERT_NE(topic("Square", false), nullptr);
  ASSERT_NE(nullptr, PRESParticipant_createFlowController(me_, nullptr, "fc", 0, &PRES_FLOW_CONTROLLER_PROPERTY_DEFAULT,
                                                          worker_));
  ASSERT_EQ(1, enable(me_));
  ASSERT_EQ(1, PRESParticipant_enableAllEntities(me_, nullptr, worker_));
  // From here on the log holds only what the dumps print, which the checks below depend on.
  log_.clear();
  // The loop over PRES_PARTICIPANT_TABLE_NAMES below checks this list: a name whose table is
  // missing here is reported as not dumped.
  REDACursorPerWorker *tables[] = {me_->stringCursorPerWorker,
                                   me_->typeObjectCursorPerWorker,
                                   me_->localTypeCursorPerWorker,
                                   me_->localTopicCursorPerWorker,
                                   me_->flowControllerCursorPerWorker,
                                   me_->contentFilteredTopicCursorPerWorker,
                                   me_->contentFilterTypeCursorPerWorker,
                                   me_->contentFilteredGroupCursorPerWorker,
                                   me_->topicTypeCursorPerWorker,
                                   me_->remoteParticipantCursorPerWorker,
                                   me_->ignoredEntityCursorPerWorker,
                                   me_->ignoredLocatorCursorPerWorker,
                                   me_->topicSemaphoreCursorPerWorker,
                                   me_->locatorRemoteParticipantCursorPerWorker};
  for (REDACursorPerWorker *t : tables) dumpTable(t, worker_);
  for (const char *name : PRES_PARTICIPANT_TABLE_NAMES) {
    // The space in front and the line break behind make the whole name match, so a table whose
    // name is part of a longer one is not taken as dumped by mistake.
    EXPECT_TRUE(log_.contains(std::string(" ") + name + "\n")) << name << " was not dumped";
  }
  EXPECT_TRUE(log_.contains("Square")) << "the string table's printer shows its names";
  EXPECT_TRUE(log_.contains("Registration data = NULL")) << "the local type's printer ran";
  // Topics and flow controllers both block shutdown, so they are destroyed before TearDown runs.
  // Its lookup of "Square" then finds nothing and moves on.
  ASSERT_EQ(1, PRESParticipant_destroyTopic(me_, nullptr, topics_.back(), worker_));
  ASSERT_EQ(1, PRESParticipant_destroyUserFlowControllers(me_, nullptr, worker_));
}

// With authentication, postEnable signs the participant's discovery data into the trusted state
// in the byte order of "dds.data_writer.history.endianness": little endian when absent, big
// endian with 0, and no signature at all with -1 (unknown), which fails postEnable.
TEST_F(ParticipantLifecycleTest, PostEnableSignsTheTrustedStateInTheConfiguredByteOrder) {
  struct Case {
    const char *endianness;  // null: absent
    int result;
    std::vector<int> serializations;  // the little-endian flag of each serialization
  };
  // The discovery forwarder records the byte order of each serialization of the discovery data.
  static std::vector<int> orders;
  // Works in two steps: with a null buffer it gives the length of 4, and with a buffer it fills
  // those bytes with the byte-order flag. Only the second step is recorded, so asking for the
  // length does not count as a serialization.
  PRESParticipantBuiltinChannelDiscoveryForwarder discovery{
      [](const char *, int32_t, const MIGRtpsGuid *, uint32_t *length, char *buffer, const PRESParticipantParameter *,
         int littleEndian) {
        if (buffer == nullptr) {
          *length = 4;
        } else {
          std::memset(buffer, littleEndian, 4);
          *length = 4;
          orders.push_back(littleEndian);
        }
        return 1;
      }};
  // In both cases that succeed the data is serialized in big endian; when the property is absent a
  // little-endian pass follows, giving {0, 1}, while "0" needs no second pass. With "-1" the
  // failure comes before any serialization, so the list stays empty.
  for (const Case &c : {Case{nullptr, 1, {0, 1}}, Case{"0", 1, {0}}, Case{"-1", 0, {}}}) {
    RecordingSecurityForwarder recorder;
    PRESParticipantSecurity security{};
    security.forwarder = &recorder.table;
    PRESParticipantProperty p = property_;
    p.securityEnabled = 1;
    PRESProperty entry{const_cast<char *>("dds.data_writer.history.endianness"), const_cast<char *>(c.endianness), 0};
    // One property in a sequence of length 1. In the absent case the sequence is left as it was in
    // property_, so the name itself is missing and not merely its value.
    if (c.endianness != nullptr) p.parameter.properties = {1, 1, &entry, 0, 0, nullptr};
    make(&p, &security);
    ASSERT_EQ(1, PRESParticipant_setParticipantBuiltinChannelDiscoveryForwarder(me_, &discovery, worker_));
    ASSERT_EQ(1, enable(me_));
    // Enabling may have logged and called the recorder as well. Emptying all three leaves only
    // what postEnable does.
    log_.clear();
    recorder.calls.clear();
    orders.clear();
    EXPECT_EQ(c.result, PRESParticipant_postEnable(me_, worker_)) << (c.endianness ? c.endianness : "absent");
    const bool signed_ = std::find(recorder.calls.begin(), recorder.calls.end(), "setLocalParticipantTrustedState") !=
                         recorder.calls.end();
    // The trusted state must be handed over exactly when postEnable succeeds; a failed one must
    // not pass on an unsigned state.
    EXPECT_EQ(c.result == 1, signed_) << (c.endianness ? c.endianness : "absent");
    if (c.result == 0) {
      EXPECT_TRUE(log_.contains("!update trusted state"));
    }
    EXPECT_EQ(c.serializations, orders) << (c.endianness ? c.endianness : "absent");
    if (signed_) {
      // The state handed over carries the participant's own session nonce.
      EXPECT_EQ(me_->sessionNonce, recorder.trustedState.nonce);
    }
    // The recorder, the security structure and the property entry end with this pass, so the
    // participant that was given them is destroyed first.
    destroy(me_);
    me_ = nullptr;
  }
}

}  // namespace
}  // namespace korvane::test
