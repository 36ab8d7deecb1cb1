// The event fan-out: the local participant's and local endpoints' events and departing remote
// participants reach every registered plug-in's slot in registration order, participant plug-ins
// first; a disabled manager drops them.
#include <gtest/gtest.h>

#include <memory>

#include "discovery/tests/fixtures/manager_fixture.h"
#include "presentation/service/endpoints/final_reader_property.h"
#include "presentation/service/endpoints/final_writer_property.h"

namespace disctest {
namespace {

// Registers recording plug-ins with the manager, then calls the manager's event callbacks
// directly, as the participant or a service would, and compares the calls that arrived. Each
// recorder appends a name:event entry to the shared journal_ and keeps the last arguments it was
// given, so the tests can check both the order of the fan-out and what was passed. Plug-ins have
// to be registered before the participant is enabled or the first callback is made. The journal
// and the discovery log both accumulate, so a test with several steps clears them in between.
class PluginEvents : public ManagerTest {
 protected:
  // Index 1 is the service that recordingEdp registers with when a test names none, so these
  // callbacks reach those recorders.
  PRESPsServiceLocalEndpointConfigListener *service1() { return &manager_->localEndpointConfigListener[1].listener; }
  PRESLocalParticipantConfigListener *participantListener() { return &manager_->localParticipantConfigListener; }
  const MIGRtpsGuid *ownGuid() { return &participant_->_parent.guid; }
  // Borrows the participant's own prefix, so the result counts as one of its endpoints. The kind
  // goes into the low octet and must fit there: endpoint(0x03) gives object id 0x00001203.
  MIGRtpsGuid endpoint(uint32_t kind) {
    MIGRtpsGuid g = *ownGuid();
    g.objectId = 0x00001200u | kind;
    return g;
  }
  // The journal without the registration's calls.
  std::vector<std::string> events() {
    std::vector<std::string> out;
    for (const std::string &j : journal_) {
      // Registering a plug-in already journals a beforeEnabled entry, which would otherwise
      // precede the events under test. The filter works on a copy, so journal_ itself still needs
      // clearing between steps.
      if (j.find(":beforeEnabled") == std::string::npos) out.push_back(j);
    }
    return out;
  }
  // Both properties live as long as the fixture because the recorders keep bare pointers into
  // them, which the tests compare by address afterwards.
  std::unique_ptr<PRESPsSrWriterProperty> writerProperty_ = std::make_unique<PRESPsSrWriterProperty>();
  std::unique_ptr<PRESPsAnonReaderProperty> readerProperty_ = std::make_unique<PRESPsAnonReaderProperty>();
};

TEST_F(PluginEvents, EnabledParticipantReachesEveryPluginInRegistrationOrder) {
  RecordingPdp *p1 = recordingPdp("p1", 0x3);
  recordingPdp("p2");
  recordingEdp("e1", 1, 0x3C);
  recordingEdp("e2");
  ASSERT_EQ(1, enableParticipant()) << log_.text();
  EXPECT_EQ((std::vector<std::string>{"p1:enabled", "p2:enabled", "e1:enabled", "e2:enabled"}), events());
  EXPECT_EQ(ownGuid()->objectId, p1->lastGuid.objectId);
  // The plug-in is handed the address of the storage inside its own registration record, not a
  // copy of it.
  EXPECT_EQ(&p1->plugin->_parent.listenerStorage, p1->lastStorage);
  // The 0x3 from p1 and the 0x3C from e1 combine to 0x3F, so even the first plug-in called sees
  // the bits of all of them. The AND leaves out any other bits the participant announces.
  EXPECT_EQ(0x3Fu, p1->lastAnnouncedBuiltinMask & 0x3Fu);
  EXPECT_TRUE(discLog_.contains("announcing new local participant: ")) << discLog_.text();
  EXPECT_TRUE(discLog_.contains("at {")) << discLog_.text();
  EXPECT_FALSE(discLog_.contains("no PDPs installed"));
  EXPECT_FALSE(discLog_.contains("no EDPs installed"));
}

TEST_F(PluginEvents, MissingKindsOfPluginAreWarnedOfAndTheOthersStillCalled) {
  recordingPdp("p1");
  // A missing kind of plug-in costs a warning and no more: enabling still returns 1.
  ASSERT_EQ(1, enableParticipant()) << log_.text();
  EXPECT_TRUE(discLog_.contains("no EDPs installed")) << discLog_.text();
  EXPECT_FALSE(discLog_.contains("no PDPs installed"));
  EXPECT_EQ((std::vector<std::string>{"p1:enabled"}), events());
}

TEST_F(PluginEvents, NoPluginsAtAllAreBothWarnedOf) {
  ASSERT_EQ(1, enableParticipant()) << log_.text();
  EXPECT_TRUE(discLog_.contains("no PDPs installed")) << discLog_.text();
  EXPECT_TRUE(discLog_.contains("no EDPs installed")) << discLog_.text();
}

TEST_F(PluginEvents, ChangedParticipantReachesOnlyTheParticipantPluginsWithTheMaskAdded) {
  RecordingPdp *p1 = recordingPdp("p1", 0x100);
  recordingEdp("e1");
  // Set directly on the participant's property so that the sum can be followed: 0x1 here and 0x100
  // from p1 give the 0x101 expected below. The participant is not enabled; the callback alone has
  // to add the mask.
  participant_->_property.parameter.builtinEndpointMask = 0x1;
  DISCPluginManager_onAfterLocalParticipantPropertyChanged(participantListener(), ownGuid(), &participant_->_property,
                                                           worker_);
  EXPECT_EQ((std::vector<std::string>{"p1:changed"}), events());
  EXPECT_EQ(0x101u, p1->lastAnnouncedBuiltinMask);
  EXPECT_TRUE(discLog_.contains("announcing modified local participant: ")) << discLog_.text();
}

TEST_F(PluginEvents, WriterEventsReachTheEndpointPluginsOfItsServiceOnly) {
  RecordingEdp *e1 = recordingEdp("e1");
  recordingEdp("other service", 0);  // counted, but the participant has no service 0
  RecordingEdp *e2 = recordingEdp("e2");
  // The plug-in for service 0 was registered between the other two, yet service 1 lists just e1
  // and e2, which keep their order.
  ASSERT_EQ(2, manager_->localEndpointConfigListener[1].pluginCount);
  const MIGRtpsGuid writer = endpoint(0x03);
  DISCPluginManager_onAfterLocalEndpointEnabled(service1(), &writer, writerProperty_.get(), worker_);
  EXPECT_EQ((std::vector<std::string>{"e1:writerEnabled", "e2:writerEnabled"}), events());
  EXPECT_EQ(writer.objectId, e1->lastGuid.objectId);
  // The callback receives just the endpoint's GUID. The participant's GUID is derived from it by
  // keeping the prefix and replacing the object id with 0x1C1.
  EXPECT_EQ(0x1C1u, e1->lastParticipantGuid.objectId);
  EXPECT_EQ(writer.prefix.hostId, e1->lastParticipantGuid.prefix.hostId);
  EXPECT_EQ(writer.prefix.instanceId, e1->lastParticipantGuid.prefix.instanceId);
  // Endpoint plug-ins get a pointer to the parameter part inside the property rather than to the
  // property as a whole.
  EXPECT_EQ(&writerProperty_->parameter, e2->lastParameter);
  EXPECT_EQ(0, e2->lastProtectedFlag);
  EXPECT_TRUE(discLog_.contains("announcing new local publication: ")) << discLog_.text();
  journal_.clear();
  DISCPluginManager_onAfterLocalEndpointPropertyChanged(service1(), &writer, writerProperty_.get(), worker_);
  EXPECT_EQ((std::vector<std::string>{"e1:writerChanged", "e2:writerChanged"}), events());
  EXPECT_TRUE(discLog_.contains("announcing modified local publication: ")) << discLog_.text();
  journal_.clear();
  // The 1 is the protected flag. A deletion brings no property to read it from, so the caller
  // supplies it and it is passed on unchanged.
  DISCPluginManager_onAfterLocalEndpointDeleted(service1(), &writer, 1, worker_);
  EXPECT_EQ((std::vector<std::string>{"e1:writerDeleted", "e2:writerDeleted"}), events());
  EXPECT_EQ(1, e2->lastProtectedFlag);
  // What the service calls on a deletion carries no flag.
  journal_.clear();
  DISCPluginManager_onAfterLocalEndpointDestruction(service1(), &writer, worker_);
  EXPECT_EQ((std::vector<std::string>{"e1:writerDeleted", "e2:writerDeleted"}), events());
  // The recorder still held 1 from the deletion before, so the 0 shows that the destruction
  // callback passes a flag of its own.
  EXPECT_EQ(0, e2->lastProtectedFlag);
}

// Sends the same three events for each kind of endpoint and checks which slot, if any, was called.
// The kind in the low octet of the object id is all that differs between the rounds.
TEST_F(PluginEvents, EndpointKindsDecideTheSlot) {
  RecordingEdp *e = recordingEdp("e");
  struct Case {
    uint32_t kind;
    const char *enabled;  // null: no call
    const char *deleted;
  };
  // Adding 0x40 to a kind does not change its slot: 0x42 goes the way of 0x02, and 0x47 that of
  // 0x07. With both top bits set, as in 0xC2 and 0xC7, nothing is called. 0x01 is the uneven case:
  // enabling and changing it reach nobody, while its deletion goes to the reader slot.
  const Case cases[] = {
      {0x02, "e:writerEnabled", "e:writerDeleted"}, {0x42, "e:writerEnabled", "e:writerDeleted"},
      {0x43, "e:writerEnabled", "e:writerDeleted"}, {0x04, "e:readerEnabled", "e:readerDeleted"},
      {0x07, "e:readerEnabled", "e:readerDeleted"}, {0x44, "e:readerEnabled", "e:readerDeleted"},
      {0x47, "e:readerEnabled", "e:readerDeleted"}, {0x01, nullptr, "e:readerDeleted"},
      {0xC2, nullptr, nullptr},                     {0xC7, nullptr, nullptr},
  };
  for (const Case &c : cases) {
    journal_.clear();
    const MIGRtpsGuid guid = endpoint(c.kind);
    // The callbacks take the property as an untyped pointer, so its real type has to match the
    // kind of the endpoint. Kinds without an enabled call get the reader property, which keeps the
    // argument from being null and failing the precondition instead.
    const bool writer = c.enabled != nullptr && std::string(c.enabled).find("writer") != std::string::npos;
    const void *property = writer ? static_cast<const void *>(writerProperty_.get())
                                  : static_cast<const void *>(readerProperty_.get());
    DISCPluginManager_onAfterLocalEndpointEnabled(service1(), &guid, property, worker_);
    DISCPluginManager_onAfterLocalEndpointPropertyChanged(service1(), &guid, property, worker_);
    DISCPluginManager_onAfterLocalEndpointDeleted(service1(), &guid, 0, worker_);
    std::vector<std::string> expected;
    if (c.enabled != nullptr) {
      expected.push_back(c.enabled);
      std::string changed = c.enabled;
      // Both words have seven letters, so "e:writerEnabled" becomes "e:writerChanged". A kind that
      // is not announced when enabled is expected to stay silent on a change as well.
      changed.replace(changed.find("Enabled"), 7, "Changed");
      expected.push_back(changed);
    }
    if (c.deleted != nullptr) expected.push_back(c.deleted);
    EXPECT_EQ(expected, events()) << std::hex << c.kind;
  }
  (void)e;
}

TEST_F(PluginEvents, ProtectedDiscoveryIsBitOneOfTheEndpointsSecurityAttributes) {
  RecordingEdp *e = recordingEdp("e");
  const MIGRtpsGuid reader = endpoint(0x07);
  // 0x2 has bit one set, so the flag is 1. The 0x5 further down has bits zero and two set but not
  // bit one, so the flag must fall back to 0, which also shows that other attributes do not count.
  readerProperty_->reader.endpointSecurityAttributes.endpointSecurityAttributes = 0x2;
  DISCPluginManager_onAfterLocalEndpointEnabled(service1(), &reader, readerProperty_.get(), worker_);
  EXPECT_EQ(1, e->lastProtectedFlag);
  EXPECT_EQ(&readerProperty_->parameter, e->lastParameter);
  readerProperty_->reader.endpointSecurityAttributes.endpointSecurityAttributes = 0x5;
  DISCPluginManager_onAfterLocalEndpointEnabled(service1(), &reader, readerProperty_.get(), worker_);
  EXPECT_EQ(0, e->lastProtectedFlag);
  const MIGRtpsGuid writer = endpoint(0x02);
  // 0x3 has bit one set beside bit zero. The recorder held 0 from the previous call, so the 1 must
  // come from the writer's own attributes.
  writerProperty_->writer.endpointSecurityAttributes.endpointSecurityAttributes = 0x3;
  DISCPluginManager_onAfterLocalEndpointEnabled(service1(), &writer, writerProperty_.get(), worker_);
  EXPECT_EQ(1, e->lastProtectedFlag);
}

TEST_F(PluginEvents, RemovedRemoteParticipantSkipsPluginsWithoutTheSlot) {
  RecordingPdp *p1 = recordingPdp("p1");
  // Placed between two plug-ins that do have the slot: a fan-out that stopped at the empty one
  // would lose p3, and one that called it blindly would crash.
  recordingPdp("no slot", 0, false);
  RecordingPdp *p3 = recordingPdp("p3");
  recordingEdp("e");
  const MIGRtpsGuidPrefix remote = {0x80000000u, 7, 8};
  const PRESMulticastLocatorQosPolicy multicast{};
  const PRESLocatorQosPolicy unicast{};
  DISCPluginManager_onBeforeRemoteParticipantRemoved(participantListener(), &remote, &multicast, &unicast, worker_);
  EXPECT_EQ((std::vector<std::string>{"p1:remoteRemoved", "p3:remoteRemoved"}), events());
  EXPECT_EQ(0x80000000u, p3->lastGuid.prefix.hostId);
  EXPECT_EQ(8u, p3->lastGuid.prefix.instanceId);
  // The event names the remote participant by prefix alone; the manager completes the GUID with
  // the participant object id 0x1C1 before handing it to the plug-ins.
  EXPECT_EQ(0x1C1u, p3->lastGuid.objectId);
  EXPECT_EQ(&p1->plugin->_parent.listenerStorage, p1->lastStorage);
}

TEST_F(PluginEvents, AfterTheParticipantIsAboutToGoOnlyItsDeletionIsHeard) {
  recordingPdp("p1");
  recordingEdp("e1");
  DISCPluginManager_onBeforeLocalParticipantDeleted(participantListener(), ownGuid(), nullptr, worker_);
  EXPECT_EQ((std::vector<std::string>{"p1:beforeDeleted", "e1:beforeDeleted"}), events());
  // The manager disables itself in this callback, yet both plug-ins heard it, so the event that
  // switches the manager off is itself still delivered.
  EXPECT_EQ(1, manager_->disabled.load());
  journal_.clear();
  // Clearing both records here lets the checks below cover just the six calls that follow.
  discLog_.clear();
  const MIGRtpsGuid writer = endpoint(0x02);
  const MIGRtpsGuidPrefix remote = {5, 6, 7};
  const PRESMulticastLocatorQosPolicy multicast{};
  const PRESLocatorQosPolicy unicast{};
  DISCPluginManager_onAfterLocalEndpointEnabled(service1(), &writer, writerProperty_.get(), worker_);
  DISCPluginManager_onAfterLocalEndpointPropertyChanged(service1(), &writer, writerProperty_.get(), worker_);
  DISCPluginManager_onAfterLocalEndpointDeleted(service1(), &writer, 0, worker_);
  DISCPluginManager_onAfterLocalParticipantEnabled(participantListener(), ownGuid(), &participant_->_property,
                                                   worker_);
  DISCPluginManager_onAfterLocalParticipantPropertyChanged(participantListener(), ownGuid(), &participant_->_property,
                                                           worker_);
  DISCPluginManager_onBeforeRemoteParticipantRemoved(participantListener(), &remote, &multicast, &unicast, worker_);
  EXPECT_TRUE(events().empty());
  // One message for each of the six calls, so none of them is dropped silently.
  EXPECT_EQ(6, discLog_.count("Plugin manager already disabled, call has no effect")) << discLog_.text();
  // This event passes although the manager is disabled, and it goes to the participant plug-in
  // alone: e1 records nothing.
  DISCPluginManager_onAfterLocalParticipantDeleted(participantListener(), ownGuid(), nullptr, worker_);
  EXPECT_EQ((std::vector<std::string>{"p1:afterDeleted"}), events());
  EXPECT_TRUE(discLog_.contains("announcing after disposed local participant: ")) << discLog_.text();
}

TEST_F(PluginEvents, MissingArgumentsReachNoPlugin) {
  recordingPdp("p1");
  recordingEdp("e1");
  const MIGRtpsGuid writer = endpoint(0x02);
  DISCPluginManager_onAfterLocalParticipantEnabled(participantListener(), nullptr, &participant_->_property, worker_);
  DISCPluginManager_onAfterLocalParticipantPropertyChanged(participantListener(), ownGuid(), nullptr, worker_);
  // The null worker is what is refused here. The null before it is acceptable, as the same call
  // with a worker goes through in the test above.
  DISCPluginManager_onBeforeLocalParticipantDeleted(participantListener(), ownGuid(), nullptr, nullptr);
  DISCPluginManager_onAfterLocalEndpointEnabled(service1(), &writer, nullptr, worker_);
  DISCPluginManager_onAfterLocalEndpointDeleted(service1(), nullptr, 0, worker_);
  DISCPluginManager_onBeforeRemoteParticipantRemoved(participantListener(), nullptr, nullptr, nullptr, worker_);
  EXPECT_TRUE(events().empty());
  // The refused deletion call must not have disabled the manager, or later events would be lost
  // while the participant lives on.
  EXPECT_EQ(0, manager_->disabled.load());
  // Each of the six calls stops at its first failed check and logs one message, whatever else is
  // missing: the last one lacks three arguments and still counts once.
  EXPECT_EQ(6, discLog_.count("!precondition")) << discLog_.text();
}

}  // namespace
}  // namespace disctest
