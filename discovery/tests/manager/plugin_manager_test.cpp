// The plug-in manager: creation on a participant, registration of plug-ins and built-in topics,
// the discovery forwarder, shutdown of a whole and of a half-made manager, and its tables' orders
// and hashes.
#include <gtest/gtest.h>

#include <cstring>

#include "discovery/tests/fixtures/manager_fixture.h"
#include "platform/heap.h"
#include "presentation/participant/participant_attachments.h"
#include "presentation/participant/participant_config.h"

namespace disctest {
namespace {

// Exercises the life of a plug-in manager on a real participant: creation, registration of
// plug-ins and topics, use of its tables, and shutdown. The fixture normally supplies a finished
// manager_, and derived fixtures change managerProperty_ or postpone creation when a test needs
// other settings. Registration is possible between creation and the enabling of the participant,
// and ends once the manager is disabled. Where the outcome is not visible in a return value, the
// tests read the manager's counters, its endpoint mask, the participant's listener slots or the
// discovery log. The last tests call the hash and comparison functions directly and then store
// records in real tables.
class PluginManager : public ManagerTest {};

TEST_F(PluginManager, DefaultPropertyHasAFiniteRemoteParticipantCeiling) {
  DISCPluginManagerProperty p;
  DISCPluginManagerProperty_getDefault(&p);
  EXPECT_EQ(-1, p.endpointPluginRedundancyLevel);
  EXPECT_EQ(128, p.cookieEntityAllocation.initial);
  EXPECT_EQ(16, p.remoteParticipantAllocation.initial);
  // Other than with -1, which stands for no ceiling, DISCPluginManager_canAddRemoteParticipant
  // refuses a further record once this many exist.
  EXPECT_EQ(512, p.remoteParticipantAllocation.maximal);
  EXPECT_EQ(64, p.remoteWriterAllocation.initial);
  EXPECT_EQ(64, p.remoteReaderAllocation.initial);
  EXPECT_EQ(16, p.cookieAllocation.initial);
  EXPECT_EQ(1, p.ignoreForeignDomainParticipants);
  EXPECT_EQ(1, p.enableEndpointDiscovery);
}

TEST_F(PluginManager, CreationInstallsTheParticipantListenerAndEmptyTables) {
  EXPECT_EQ(&manager_->localParticipantConfigListener,
            PRESParticipant_getLocalParticipantConfigListener(participant_, worker_));
  // The listener is embedded in the manager and carries this pointer back to it, so the two have
  // to be taken down together.
  EXPECT_EQ(manager_, manager_->localParticipantConfigListener.listenerData);
  EXPECT_EQ(0, recordCount(manager_->remoteParticipantCursorPerWorker[0]));
  EXPECT_EQ(0, recordCount(manager_->remoteParticipantCursorPerWorker[1]));
  EXPECT_EQ(0, recordCount(manager_->remoteWriterCursorPerWorker));
  EXPECT_EQ(0, recordCount(manager_->remoteReaderCursorPerWorker));
  EXPECT_EQ(0, recordCount(manager_->cookieCursorPerWorker[0]));
  EXPECT_EQ(0, recordCount(manager_->cookieCursorPerWorker[1]));
  // Without authentication there is no forwarder and neither security flag.
  EXPECT_EQ(nullptr, participant_->builtinChannelDiscoveryForwarder.load());
  EXPECT_EQ(0, manager_->participantDiscoverySampleSignatureRequired);
  EXPECT_EQ(0, manager_->receivedDiscoveryProtectionRequired);
  // With endpoint discovery enabled for all, no participant-data pool is made.
  EXPECT_EQ(0, manager_->participantDataPoolMade);
  EXPECT_EQ(nullptr, manager_->participantDataPool.parameterPool);
  // Shutdown takes the listener away again.
  deleteManager();
  // The listener is part of the manager's own memory, so a participant that kept the pointer after
  // deletion would call into freed memory.
  EXPECT_EQ(nullptr, PRESParticipant_getLocalParticipantConfigListener(participant_, worker_));
}

// The manager's table area is the participant's: a worker that holds it (as the participant's own
// operations do when they call discovery) registers, asserts a cookie and walks a table.
TEST_F(PluginManager, WorkerHoldingTheParticipantsTableAreaReentersIt) {
  // This identity is the precondition for the rest: having the area entered beforehand tests
  // re-entry only if the manager uses the very same one.
  EXPECT_EQ(participant_->tableEa, manager_->tableEA);
  ASSERT_TRUE(REDAWorker_enterExclusiveArea(worker_, nullptr, participant_->tableEa));
  RecordingPdp *p = recordingPdp("inside");
  DISCCookieHandle h{};
  const QEXEventGeneratorListenerStorage value = storageOf(1);
  // Results are collected in locals and checked after the area is left. A failing ASSERT returns
  // from the test at once, which would leave the worker inside the area for the teardown. The null
  // test keeps a failed registration from being dereferenced.
  const int asserted = p->plugin == nullptr ? 0
                                            : DISCPluginManager_assertCookie(manager_, nullptr, &h,
                                                                             manager_->cookieCursorPerWorker[0],
                                                                             &p->plugin->_parent, &value, worker_);
  const int records = recordCount(manager_->cookieCursorPerWorker[0]);
  ASSERT_TRUE(REDAWorker_leaveExclusiveArea(worker_, nullptr, participant_->tableEa));
  EXPECT_NE(nullptr, p->plugin) << log_.text();
  EXPECT_EQ(1, asserted) << log_.text();
  EXPECT_EQ(1, records);
}

TEST_F(PluginManager, CreationRefusesAnEnabledParticipant) {
  // The fixture's own manager has to go first, so that the refusal below can be due to nothing but
  // the enabled participant.
  deleteManager();
  ASSERT_EQ(1, enable(participant_)) << log_.text();
  EXPECT_EQ(nullptr, makeManager());
  EXPECT_TRUE(discLog_.contains("PRESParticipant_isEnabled(participant)")) << discLog_.text();
}

class PluginManagerKeepingCopies : public ManagerTest {
 protected:
  // The manager already exists when a test body starts, so the setting has to be in place from the
  // constructor on.
  PluginManagerKeepingCopies() { managerProperty_.enableEndpointDiscovery = 0; }
};

TEST_F(PluginManagerKeepingCopies, MakesTheParticipantDataPoolsWithTheParticipantsLimits) {
  EXPECT_EQ(1, manager_->participantDataPoolMade);
  EXPECT_NE(nullptr, manager_->participantDataPool.parameterPool);
  // The limits come from the participant's property, not the manager's, so copied data has the
  // same bounds as the participant's own.
  EXPECT_EQ(property_.participantUserDataMaxLength, manager_->participantDataPool.userDataMaxLength);
  EXPECT_EQ(property_.participantPropertyListMaxLength, manager_->participantDataPool.propertyListMaxLength);
  EXPECT_EQ(property_.participantPropertyStringMaxLength, manager_->participantDataPool.propertyStringMaxLength);
  EXPECT_EQ(property_.transportInfoListMaxLength, manager_->participantDataPool.transportInfoListMaxLength);
  // The security-token pools are never made here.
  EXPECT_EQ(nullptr, manager_->participantDataPool.identityTokenPool);
  EXPECT_EQ(nullptr, manager_->participantDataPool.permissionsTokenPool);
}

class PluginManagerWithAuthentication : public ManagerTest {
 protected:
  // Stops the fixture from creating the manager, because the security setting must be on the
  // participant before creation looks at it.
  PluginManagerWithAuthentication() { makeManager_ = false; }
};

TEST_F(PluginManagerWithAuthentication, InstallsTheForwarderAndSetsBothSecurityFlags) {
  participant_->_property.securityEnabled = 1;
  ASSERT_NE(nullptr, makeManager()) << log_.text();
  // Switched off again right after creation. The flags checked below stay at 1 all the same, so
  // they are decided once, while the manager is being made.
  participant_->_property.securityEnabled = 0;
  const PRESParticipantBuiltinChannelDiscoveryForwarder *f = participant_->builtinChannelDiscoveryForwarder.load();
  // The participant points at a forwarder that lies inside the manager, which is why shutdown must
  // reset the pointer to null.
  ASSERT_EQ(&manager_->discoveryForwarder, f);
  EXPECT_EQ(&DISCPluginManager_transformSampleToCdr, f->transformSampleToCdr);
  EXPECT_EQ(1, manager_->participantDiscoverySampleSignatureRequired);
  EXPECT_EQ(1, manager_->receivedDiscoveryProtectionRequired);
  deleteManager();
  EXPECT_EQ(nullptr, participant_->builtinChannelDiscoveryForwarder.load());
}

// Fills both kinds to their limit of eight in alternation, then tries one more of each. The
// indexes count per kind, so the third plug-in of either kind has index 2.
TEST_F(PluginManager, EighthPluginOfAKindRegistersAndANinthIsRefused) {
  for (int i = 0; i < DISC_PLUGIN_MANAGER_MAX_PLUGINS; ++i) {
    RecordingPdp *p = recordingPdp("pdp" + std::to_string(i));
    ASSERT_NE(nullptr, p->plugin) << i << log_.text();
    EXPECT_EQ(i, p->plugin->_parent.index);
    EXPECT_EQ(manager_, p->plugin->_parent.manager);
    EXPECT_EQ(&p->listener, p->plugin->listener);
    // The storage value the fixture hands over at registration is kept in the plug-in's record and
    // starts at 0x101, so the plug-in with index 2 holds 0x103.
    EXPECT_EQ(0x101u + static_cast<uint32_t>(i), p->plugin->_parent.listenerStorage.field[0]);
    EXPECT_EQ(nullptr, p->plugin->_parent.userData);
    RecordingEdp *e = recordingEdp("edp" + std::to_string(i));
    ASSERT_NE(nullptr, e->plugin) << i << log_.text();
    EXPECT_EQ(i, e->plugin->_parent.index);
    EXPECT_EQ(DISC_PUBLISH_SUBSCRIBE_SERVICE_ID, e->plugin->serviceId);
  }
  discLog_.clear();
  EXPECT_EQ(nullptr, recordingPdp("ninth pdp")->plugin);
  EXPECT_TRUE(discLog_.contains("_numPdpPlugins exceeded maximum count 8")) << discLog_.text();
  EXPECT_EQ(nullptr, recordingEdp("ninth edp")->plugin);
  EXPECT_TRUE(discLog_.contains("_numEdpPlugins exceeded maximum count 8")) << discLog_.text();
  // A refused registration leaves the counts at eight, so no slot past the end of the tables is
  // ever counted as used.
  EXPECT_EQ(8, manager_->_numPdpPlugins);
  EXPECT_EQ(8, manager_->_numEdpPlugins);
  EXPECT_EQ(8, manager_->localEndpointConfigListener[1].pluginCount);
  // The refused ones were not even asked for their bits; the first eight keep working.
  journal_.clear();
  ASSERT_EQ(1, enableParticipant()) << log_.text();
  std::vector<std::string> expected;
  for (int i = 0; i < 8; ++i) expected.push_back("pdp" + std::to_string(i) + ":enabled");
  for (int i = 0; i < 8; ++i) expected.push_back("edp" + std::to_string(i) + ":enabled");
  // Participant plug-ins come first as a group although the two kinds were registered in turns.
  // The journal can be compared unfiltered because it was cleared after the last registration.
  EXPECT_EQ(expected, journal_);
}

TEST_F(PluginManager, RegistrationAfterTheParticipantIsEnabledIsRefused) {
  ASSERT_EQ(1, enable(participant_)) << log_.text();
  discLog_.clear();
  EXPECT_EQ(nullptr, recordingPdp("late", 0x1)->plugin);
  EXPECT_EQ(nullptr, recordingEdp("late", 1, 0x4)->plugin);
  EXPECT_EQ(2, discLog_.count("PRESParticipant_isEnabled(me->_participant)")) << discLog_.text();
  EXPECT_EQ(0, manager_->_numPdpPlugins);
  EXPECT_EQ(0, manager_->_numEdpPlugins);
  // The two plug-ins asked for 0x1 and 0x4. A mask of 0 and an empty journal show that the refusal
  // comes before they are asked for their bits.
  EXPECT_EQ(0u, manager_->builtinEndpointMask);
  EXPECT_TRUE(journal_.empty());
}

TEST_F(PluginManager, EndpointListenerIsInstalledOnceByTheFirstPluginOfItsService) {
  DISCPluginManagerLocalEndpointConfigListener &service = manager_->localEndpointConfigListener[1];
  RecordingEdp *first = recordingEdp("first");
  ASSERT_NE(nullptr, first->plugin);
  // The installed pointer equals the address of the whole service record, so from the listener the
  // manager can get to the list of plug-ins beside it.
  EXPECT_EQ(static_cast<void *>(&service), PRESParticipant_getLocalEndpointConfigListener(participant_, 1, worker_));
  // A second plug-in of the service is appended; the installed record stays the same.
  PRESParticipant_setLocalEndpointconfigListener(participant_, 1, nullptr, worker_);
  RecordingEdp *second = recordingEdp("second");
  ASSERT_NE(nullptr, second->plugin);
  EXPECT_EQ(nullptr, PRESParticipant_getLocalEndpointConfigListener(participant_, 1, worker_))
      << "the second plug-in installed the listener again";
  ASSERT_EQ(2, service.pluginCount);
  EXPECT_EQ(first->plugin, service.plugins[0]);
  EXPECT_EQ(second->plugin, service.plugins[1]);
  EXPECT_EQ(0, manager_->localEndpointConfigListener[0].pluginCount);
  // Puts back what the test removed, so that the teardown finds the participant as registration
  // had left it.
  PRESParticipant_setLocalEndpointconfigListener(participant_, 1, reinterpret_cast<PRESLocalEndpointConfigListener *>(
                                                                      &service.listener),
                                                 worker_);
}

TEST_F(PluginManager, PluginOfAServiceTheParticipantLacksStaysCountedWithItsBits) {
  RecordingEdp *p = recordingEdp("service 0", 0, 0x30);
  EXPECT_EQ(nullptr, p->plugin);
  EXPECT_TRUE(discLog_.contains("!set local endpoint config listener")) << discLog_.text();
  // Count and mask are updated before the listener is installed and are not taken back when that
  // fails. The plug-in is missing just from the service's own list, and the caller gets null.
  EXPECT_EQ(1, manager_->_numEdpPlugins);
  EXPECT_EQ(0x30u, manager_->builtinEndpointMask);
  EXPECT_EQ(0, manager_->localEndpointConfigListener[0].pluginCount);
  // A service id out of range is refused before anything changes.
  EXPECT_EQ(nullptr, recordingEdp("service 2", DISC_MAX_SERVICE_ID, 0x40)->plugin);
  EXPECT_EQ(1, manager_->_numEdpPlugins);
  EXPECT_TRUE(discLog_.contains("serviceId >= DISC_MAX_SERVICE_ID")) << discLog_.text();
}

TEST_F(PluginManager, BuiltinEndpointMaskIsTheOrOfWhatThePluginsAskFor) {
  recordingPdp("pdp", 0x183);
  recordingEdp("edp", 1, 0x000F003C);
  // Worked out, 0x183 and 0x000F003C give 0x000F01BF.
  EXPECT_EQ(0x183u | 0x000F003Cu, manager_->builtinEndpointMask);
  EXPECT_EQ((std::vector<std::string>{"pdp:beforeEnabled", "edp:beforeEnabled"}), journal_);
  // Enabling adds the mask to what the participant announces.
  participant_->_property.parameter.builtinEndpointMask = 0x1;
  ASSERT_EQ(1, enableParticipant()) << log_.text();
  EXPECT_EQ(0x1u | 0x183u | 0x000F003Cu, pdps_[0]->lastAnnouncedBuiltinMask);
  // The participant's own property is changed, not just a copy made for the plug-ins. The 0x1 set
  // above is already contained in 0x183, so the total remains 0x000F01BF.
  EXPECT_EQ(0x1u | 0x183u | 0x000F003Cu, participant_->_property.parameter.builtinEndpointMask);
}

TEST_F(PluginManager, BuiltinTopicKeepsItsFirstRegistration) {
  // Made-up addresses that are stored and compared, so nothing reached from this test may follow
  // them.
  auto *first = reinterpret_cast<PRESPsReader *>(0x1000);
  auto *second = reinterpret_cast<PRESPsReader *>(0x2000);
  DISCBuiltinTopicTransformFunction transform = [](void *, const void *, void *) { return 1; };
  DISCBuiltinTopicTransformFunction other = [](void *, const void *, void *) { return 0; };
  EXPECT_EQ(1, DISCPluginManager_registerBuiltinTopic(manager_, DISC_BUILTIN_TOPIC_KIND_PUBLICATION, first, transform,
                                                      worker_));
  // A repeated registration returns 1 like the first one, but has no effect apart from the log
  // message. A caller cannot tell from the result that its reader was ignored.
  EXPECT_EQ(1, DISCPluginManager_registerBuiltinTopic(manager_, DISC_BUILTIN_TOPIC_KIND_PUBLICATION, second, other,
                                                      worker_));
  EXPECT_TRUE(discLog_.contains("builtin topic already registered")) << discLog_.text();
  EXPECT_EQ(first, manager_->builtinTopics[1].reader);
  EXPECT_EQ(transform, manager_->builtinTopics[1].transformFnc);
  EXPECT_EQ(nullptr, manager_->builtinTopics[0].reader);
  // _DISC_BUILTIN_TOPIC_KIND comes after the valid kinds and serves as their upper limit, so it
  // must be refused before it is used as an index.
  EXPECT_EQ(0, DISCPluginManager_registerBuiltinTopic(manager_, _DISC_BUILTIN_TOPIC_KIND, first, transform, worker_));
  EXPECT_TRUE(discLog_.contains("topicKind >= _DISC_BUILTIN_TOPIC_KIND"));
}

TEST_F(PluginManager, DisabledManagerRefusesRegistrations) {
  // Called directly because this is the event that disables the manager. The participant was not
  // enabled, so the refusals below cannot come from the check for an enabled participant.
  DISCPluginManager_onBeforeLocalParticipantDeleted(&manager_->localParticipantConfigListener,
                                                    &participant_->_parent.guid, nullptr, worker_);
  EXPECT_EQ(1, manager_->disabled.load());
  discLog_.clear();
  EXPECT_EQ(nullptr, recordingPdp("late")->plugin);
  EXPECT_EQ(nullptr, recordingEdp("late")->plugin);
  DISCBuiltinTopicTransformFunction transform = [](void *, const void *, void *) { return 1; };
  EXPECT_EQ(0, DISCPluginManager_registerBuiltinTopic(manager_, 0, reinterpret_cast<PRESPsReader *>(0x1000),
                                                      transform, worker_));
  EXPECT_EQ(3, discLog_.count("Plugin manager already disabled, call has no effect")) << discLog_.text();
  EXPECT_EQ(0, manager_->_numPdpPlugins);
}

TEST_F(PluginManager, ForwarderSerializesOnlyParticipantDataOfThePublishSubscribeService) {
  const MIGRtpsGuid guid = participant_->_parent.guid;
  const PRESParticipantParameter &parameter = participant_->_property.parameter;
  uint32_t expected = 0;
  // Serialization takes two steps: a null buffer yields just the length, then a buffer of that
  // length is filled. Both steps are done directly and through the forwarder, and must agree in
  // length and in every octet.
  ASSERT_EQ(1, DISCBuiltinTopicParticipantDataPlugin_serializeToCdrBufferBigEndian(nullptr, &expected, &guid,
                                                                                   &parameter, 0));
  uint32_t length = 0;
  ASSERT_EQ(1, DISCPluginManager_transformSampleToCdr("DISCParticipant", 1, &guid, &length, nullptr, &parameter, 0));
  EXPECT_EQ(expected, length);
  std::vector<char> direct(expected), forwarded(length);
  ASSERT_EQ(1, DISCBuiltinTopicParticipantDataPlugin_serializeToCdrBufferBigEndian(direct.data(), &expected, &guid,
                                                                                   &parameter, 1));
  ASSERT_EQ(1, DISCPluginManager_transformSampleToCdr("DISCParticipant", 1, &guid, &length, forwarded.data(),
                                                      &parameter, 1));
  EXPECT_EQ(direct, forwarded);

  discLog_.clear();
  // The topic is right and the service id wrong here; the next call has it the other way round.
  // Checking that the other message is absent shows which test refused the sample.
  EXPECT_EQ(0, DISCPluginManager_transformSampleToCdr("DISCParticipant", 0, &guid, &length, nullptr, &parameter, 0));
  EXPECT_EQ(1, discLog_.count("unexpected service-id"));
  EXPECT_EQ(0, discLog_.count("unexpected channel topic name"));
  discLog_.clear();
  EXPECT_EQ(0, DISCPluginManager_transformSampleToCdr("DISCPublication", 1, &guid, &length, nullptr, &parameter, 0));
  EXPECT_EQ(1, discLog_.count("unexpected channel topic name"));
  EXPECT_EQ(0, discLog_.count("unexpected service-id"));
  // The last three calls leave out the topic name, the length and the sample in turn. A null
  // buffer, by contrast, is valid and asks for the length.
  EXPECT_EQ(0, DISCPluginManager_transformSampleToCdr(nullptr, 1, &guid, &length, nullptr, &parameter, 0));
  EXPECT_EQ(0, DISCPluginManager_transformSampleToCdr("DISCParticipant", 1, &guid, nullptr, nullptr, &parameter, 0));
  EXPECT_EQ(0, DISCPluginManager_transformSampleToCdr("DISCParticipant", 1, &guid, &length, nullptr, nullptr, 0));
}

// A manager whose creation stopped before its tables (only its record made) shuts down with 1.
TEST_F(PluginManager, ShutdownOfAHalfMadeManagerSucceeds) {
  DISCPluginManager *half = nullptr;
  // Taken from the heap the manager is normally allocated on, because DISCPluginManager_delete
  // releases it there. The memory is raw, so the placement new is what gives the members their
  // initial values.
  ASSERT_NE(nullptr, QEXOsapiHeap_allocateStructure(&half));
  new (half) DISCPluginManager();
  half->_participant = participant_;
  half->database = database_;
  EXPECT_EQ(1, DISCPluginManager_shutdown(half, worker_));
  EXPECT_EQ(1, DISCPluginManager_delete(half, worker_));
  // Null is accepted by shutdown and delete alike and counts as success, so a caller may clean up
  // without knowing how far creation got.
  EXPECT_EQ(1, DISCPluginManager_shutdown(nullptr, worker_));
  EXPECT_EQ(1, DISCPluginManager_delete(nullptr, worker_));
}

// Every allocation of the creation failing in turn: each failed creation undoes itself (the
// leak check and the teardown's table check see what it left) and leaves the participant
// without the manager's listener.
TEST_F(PluginManagerKeepingCopies, CreationFailingAtEachAllocationLeavesNothing) {
  deleteManager();
  int failures = 0;
  // Each round allows one more allocation to succeed than the last, so the failure moves step by
  // step through the whole creation. The first round that yields a manager ends the loop; 400 is
  // merely a bound against running forever.
  for (int64_t countdown = 0; countdown < 400; ++countdown) {
    QEXOsapiHeap_setFailureCountdown(countdown);
    DISCPluginManager *m = makeManager();
    // Switched off at once, so that the checks, the cleanup and the test framework can allocate
    // again.
    QEXOsapiHeap_setFailureCountdown(-1);
    if (m != nullptr) break;
    ++failures;
    EXPECT_EQ(nullptr, PRESParticipant_getLocalParticipantConfigListener(participant_, worker_)) << countdown;
    int canBeDeleted = 0;
    // Run after each failure so that leftovers of one attempt do not carry over into the next. The
    // output argument is needed for the call, but its value is not checked.
    REDADatabase_cleanup(database_, &canBeDeleted, worker_);
  }
  // If the countdown had no effect, the first round would succeed and the test would prove
  // nothing.
  EXPECT_GT(failures, 3);
  ASSERT_NE(nullptr, manager_) << "creation never succeeded";
}

TEST(PluginManagerTables, HashTakesTheFirstKeyWordUnsigned) {
  struct Case {
    uint32_t hostId;
    int32_t buckets;
  };
  // 0x80000000 in 7 buckets must give 2. Taken as a signed number the remainder would be -2, an
  // index in front of the table. A single bucket has to give 0 for any host id.
  for (const Case c : {Case{0x80000000u, 7}, Case{0x80000001u, 16}, Case{0xFFFFFFFFu, 13}, Case{5u, 16},
                       Case{0x80000000u, 1}}) {
    const MIGRtpsGuid guid = {{c.hostId, 2, 3}, 0x1C1};
    const int bucket = DISCPluginManager_hashGuid(&guid, c.buckets);
    EXPECT_EQ(static_cast<int>(c.hostId % static_cast<uint32_t>(c.buckets)), bucket) << std::hex << c.hostId;
  }
  // A cookie key hashes its plug-in's whole address.
  DISCCookieKey key{};
  // The address has bits above the low 32 so that a truncated hash shows: the whole value gives
  // bucket 6 of 13, the low word 0x12345678 alone would give 2.
  key.plugin = reinterpret_cast<const DISCPluginBase *>(uintptr_t{0x7F0012345678});
  EXPECT_EQ(static_cast<int>(uintptr_t{0x7F0012345678} % 13u), DISCPluginManager_hashCookieKey(&key, 13));
}

TEST(PluginManagerTables, AreaOrders) {
  DISCRemoteParticipantRW a, b;
  // The areas are compared octet by octet, padding included, so they are cleared with memset,
  // which also sets the padding to zero.
  memset(&a, 0, sizeof a);
  memset(&b, 0, sizeof b);
  EXPECT_EQ(0, DISCRemoteParticipantRW_compare(&a, &b));
  reinterpret_cast<unsigned char *>(&b)[sizeof b - 1] = 1;  // the last octet decides too
  EXPECT_LT(DISCRemoteParticipantRW_compare(&a, &b), 0);
  EXPECT_GT(DISCRemoteParticipantRW_compare(&b, &a), 0);
  DISCRemoteEndpointRW ea, eb;
  memset(&ea, 0, sizeof ea);
  memset(&eb, 0, sizeof eb);
  EXPECT_EQ(0, DISCRemoteEndpointRW_compare(&ea, &eb));
  // As a signed char 0x80 would be -128 and sort below zero, turning the expected order round.
  reinterpret_cast<unsigned char *>(&ea)[sizeof ea - 1] = 0x80;  // octets compare unsigned
  EXPECT_GT(DISCRemoteEndpointRW_compare(&ea, &eb), 0);
  DISCRemoteEndpointRO ra{}, rb{};
  ra.serviceId = 1;
  rb.serviceId = 0;
  // Both references are made invalid in the same way, so they compare equal and the service id
  // alone decides.
  REDAWeakReference_setInvalid(&ra.reference);
  REDAWeakReference_setInvalid(&rb.reference);
  EXPECT_GT(DISCRemoteEndpointRO_compare(&ra, &rb), 0);
  rb.serviceId = 1;
  EXPECT_EQ(0, DISCRemoteEndpointRO_compare(&ra, &rb));
}

// Remote entities whose host id is 0x80000000 and above go into and are found again in a hashed
// table (the remote writers' here: the same hash as every GUID-keyed table of the manager).
class PluginManagerHashedTable : public ManagerTest {
 protected:
  PluginManagerHashedTable() { managerProperty_.remoteWriterHashBuckets = 7; }
};

TEST_F(PluginManagerHashedTable, HighHostIdRecordIsFoundAgain) {
  REDACursor *c = startCursor(manager_->remoteWriterCursorPerWorker, true);
  ASSERT_NE(nullptr, c);
  DISCRemoteEndpointRO ro{};
  ro.serviceId = 1;
  REDAWeakReference_setInvalid(&ro.reference);
  // With 7 buckets these fall into 2, 3, 3 and 1. The second and third share a bucket, so finding
  // them also depends on comparing the full key.
  const uint32_t hosts[] = {0x80000000u, 0xFFFFFFFFu, 0x80000001u, 0x1u};
  for (uint32_t host : hosts) {
    const MIGRtpsGuid guid = {{host, 2, 3}, 0x102};
    auto *rw = static_cast<DISCRemoteEndpointRW *>(
        REDACursor_assertAndModifyReadWriteArea(c, nullptr, nullptr, nullptr, &guid, &ro, manager_->tableEA));
    ASSERT_NE(nullptr, rw) << std::hex << host;
    // Leaves a mark in the writable area that the second pass reads back: the low octet of the
    // host id, for example 255 for 0xFFFFFFFF.
    rw->_assertSerial = static_cast<int32_t>(host & 0xFF);
    REDACursor_finishReadWriteArea(c);
  }
  REDACursor_finish(c);
  c = startCursor(manager_->remoteWriterCursorPerWorker);
  ASSERT_NE(nullptr, c);
  for (uint32_t host : hosts) {
    const MIGRtpsGuid guid = {{host, 2, 3}, 0x102};
    ASSERT_TRUE(REDACursor_gotoKeyEqual(c, nullptr, &guid)) << std::hex << host;
    DISCRemoteEndpointRW rw;
    ASSERT_TRUE(REDACursor_copyReadWriteArea(c, nullptr, &rw, sizeof rw, 0, 0));
    EXPECT_EQ(static_cast<int32_t>(host & 0xFF), rw._assertSerial);
  }
  REDACursor_finish(c);
  EXPECT_EQ(4, recordCount(manager_->remoteWriterCursorPerWorker));
}

// The remote-participant table's growth maximum is what a new record is checked against (the
// table's own pool does not stop at it).
class PluginManagerWithACeiling : public ManagerTest {
 protected:
  // The 2 is the maximum that the test below runs into with its third participant.
  PluginManagerWithACeiling() { managerProperty_.remoteParticipantAllocation = {1, 2, 1}; }
};

TEST_F(PluginManagerWithACeiling, RemoteParticipantTableStopsAtItsMaximum) {
  REDACursor *c = startCursor(manager_->remoteParticipantCursorPerWorker[0], true);
  ASSERT_NE(nullptr, c);
  const DISCRemoteParticipantRO ro = DISC_REMOTE_PARTICIPANT_RO_DEFAULT;
  int made = 0;
  for (uint32_t host = 1; host <= 3; ++host) {
    const MIGRtpsGuid guid = {{host, 2, 3}, 0x1C1};
    // The caller has to ask before it adds, since the table would take the record. Hosts 1 and 2
    // pass; for host 3 two records exist already, so it is skipped.
    if (!DISCPluginManager_canAddRemoteParticipant(manager_, c)) continue;
    void *rw = REDACursor_assertAndModifyReadWriteArea(c, nullptr, nullptr, nullptr, &guid, &ro, manager_->tableEA);
    if (rw == nullptr) continue;
    ++made;
    REDACursor_finishReadWriteArea(c);
  }
  REDACursor_finish(c);
  EXPECT_EQ(2, made);
  EXPECT_EQ(2, recordCount(manager_->remoteParticipantCursorPerWorker[0]));
  // Without a maximum there is always room.
  manager_->property.remoteParticipantAllocation.maximal = -1;
  c = startCursor(manager_->remoteParticipantCursorPerWorker[0]);
  ASSERT_NE(nullptr, c);
  EXPECT_EQ(1, DISCPluginManager_canAddRemoteParticipant(manager_, c));
  REDACursor_finish(c);
}

}  // namespace
}  // namespace disctest
