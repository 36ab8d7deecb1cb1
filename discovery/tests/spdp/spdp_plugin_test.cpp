// Creating the simple participant discovery plug-in on a harness participant: the entities it
// makes and their settings (the detector's limits for a finite and an unlimited maximum), the EDS
// client endpoints, repeated peers, the small accessors, the process-wide type plug-ins, and a
// creation that fails at every step leaving nothing in the participant.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

#include "discovery/spdp/spdp_listener.h"
#include "discovery/tests/spdp/spdp_fixture.h"
#include "platform/heap.h"
#include "presentation/channel_types/participant_state_sample.h"
#include "presentation/tests/test_locators.h"
#include "presentation/writer/ps_writer.h"
#include "presentation/writer/writer_record.h"

namespace korvane::test {
namespace {

QEXNetioLocator peer(uint32_t port) { return udpv4Locator(127, 0, 0, 1, port); }

TEST_F(SpdpPluginTest, CreationMakesTheTopicGroupsAnnouncerAndDetector) {
  const QEXNetioLocator peers[] = {peer(7410), peer(7412), peer(7410), peer(7410)};
  ASSERT_NE(nullptr, create(peers, 4)) << log_.text() << discLog_.text();
  DISCSimpleParticipantDiscoveryPlugin *me = plugin_;
  EXPECT_NE(nullptr, me->topic);
  EXPECT_NE(nullptr, PRESParticipant_lookupTopic(participant_, DISC_SPDP_TOPIC_NAME, worker_));
  EXPECT_NE(nullptr, me->announcer);
  EXPECT_NE(nullptr, me->detector);
  EXPECT_NE(nullptr, me->pluginHandle);
  EXPECT_EQ(manager_, me->pluginHandle->_parent.manager);
  EXPECT_EQ(&me->listener, me->pluginHandle->listener);
  EXPECT_EQ(me, me->listener.listenerData);
  EXPECT_EQ(DISC_SPDP_ANNOUNCER_OBJECT_ID, reinterpret_cast<PRESLocalEndpoint *>(me->announcer)->parent.guid.objectId);
  EXPECT_EQ(DISC_SPDP_DETECTOR_OBJECT_ID, me->detector->_parent.parent.guid.objectId);
  const MIGRtpsGuid expectedGuid{participant_->_parent.guid.prefix, DISC_SPDP_PARTICIPANT_OBJECT_ID};
  EXPECT_EQ(0, std::memcmp(&expectedGuid, &me->participantGuid, sizeof expectedGuid));
  // Repeated peers: one destination whose count is the repetitions.
  EXPECT_EQ(2, me->destinations.list._size);
  EXPECT_EQ(3, QEXNetioDestinationList_find(&me->destinations, &peers[0])->refCount);
  // Without EDS client endpoints none of theirs exist.
  EXPECT_EQ(0, me->edsClientEndpoints);
  EXPECT_EQ(nullptr, me->proxyTopic);
  EXPECT_EQ(nullptr, me->stateTopic);
  EXPECT_EQ(nullptr, me->proxyReader);
  EXPECT_EQ(nullptr, me->stateWriter);
  // The announcer's settings as kept.
  const PRESPsWriterProperty &a = me->announcerProperty;
  EXPECT_EQ(nullptr, a.anonDestinationList);
  EXPECT_EQ(PRES_PS_SERVICE_WRITER_PROPERTY_ANON | PRES_PS_SERVICE_WRITER_PROPERTY_ANON_KIND_4, a.writerKindMask);
  EXPECT_EQ(PRES_BEST_EFFORT_RELIABILITY_QOS, a.reliability.kind);
  EXPECT_EQ(1, a.durability.kind);
  EXPECT_EQ(1, a.history.depth);
  EXPECT_EQ(DISC_SPDP_DETECTOR_OBJECT_ID, a.protocol.anonymousWriter.destinationObjectId);
  EXPECT_EQ(property_.participant_liveliness_assert_period.sec, a.protocol.anonymousWriter.broadcastPeriod.sec);
  EXPECT_EQ(property_.participant_liveliness_lease_duration.sec, a.liveliness.leaseDuration.sec);
  EXPECT_EQ(&property_ != DISCSimpleParticipantDiscoveryPlugin_getProperty(me), true);
  EXPECT_EQ(&me->property, DISCSimpleParticipantDiscoveryPlugin_getProperty(me));
  EXPECT_EQ(1, DISCSimpleParticipantDiscoveryPlugin_enable(me, worker_));
  EXPECT_EQ(1, DISCSimpleParticipantDiscoveryPlugin_shutdown(me, worker_));
  EXPECT_EQ(-1, DISCSimpleParticipantDiscoveryPlugin_getAssertedCookieEntityCount(nullptr, worker_));
  EXPECT_EQ(-1, DISCSimpleParticipantDiscoveryPlugin_getAssertedCookieEntityCount(me, nullptr));
}

// The detector's limits follow the plug-in manager's remote participants (its default ceiling
// too); an unlimited maximum stays unlimited rather than doubling to -2.
TEST_F(SpdpPluginTest, DetectorLimitsFollowTheManagersRemoteParticipants) {
  const struct {
    int32_t initial, maximum, twice;
  } cases[] = {{16, DISC_PLUGIN_MANAGER_REMOTE_PARTICIPANT_MAX_DEFAULT, 1024}, {4, 16, 32}, {16, -1, -1}};
  for (const auto &c : cases) {
    deleteManager();
    managerProperty_.remoteParticipantAllocation = {c.initial, c.maximum, -1};
    ASSERT_NE(nullptr, create()) << log_.text() << discLog_.text();
    const PRESPsReaderProperty &kept = plugin_->detectorProperty;
    const PRESPsReaderProperty held = readerPropertyOf(plugin_->detector);
    for (const PRESPsReaderProperty *p : {&kept, &held}) {
      EXPECT_EQ(c.twice, p->resourceLimits.maxSamples) << c.maximum;
      EXPECT_EQ(c.twice, p->readerResourceLimits.maxInfos) << c.maximum;
      EXPECT_EQ(c.maximum, p->resourceLimits.maxInstances) << c.maximum;
      EXPECT_EQ(c.initial, p->resourceLimits.initialInstances) << c.maximum;
      EXPECT_EQ(c.maximum, p->readerResourceLimits.maxRemoteWriters) << c.maximum;
      EXPECT_EQ(1, p->history.depth);
      EXPECT_EQ(DISC_SPDP_ANNOUNCER_OBJECT_ID, p->protocol.anonSourceObjectId);
    }
    deletePlugin();
    deleteManager();
  }
}

// The participant-proxy reader keeps one relayed announcement per participant and the
// participant-state writer one message per participant, as many as the plug-in manager's remote
// participants (the reader defaults would hold four). What the caller's property says of their
// limits is replaced.
TEST_F(SpdpPluginTest, ProxyReaderAndStateWriterLimitsFollowTheManagersRemoteParticipants) {
  const struct {
    int32_t initial, maximum, initialKept, twice;
  } cases[] = {{16, DISC_PLUGIN_MANAGER_REMOTE_PARTICIPANT_MAX_DEFAULT, 16, 1024}, {16, -1, 16, -1}, {4, 16, 4, 32}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.maximum);
    deleteManager();
    managerProperty_.remoteParticipantAllocation = {c.initial, c.maximum, -1};
    DISCBuiltin_setReaderLimits(&property_.proxyReaderProperty.resourceLimits,
                                &property_.proxyReaderProperty.readerResourceLimits, {3, 3, 3, 3, 3, 3, 3});
    DISCBuiltin_setWriterLimits(&property_.stateWriterProperty.resourceLimits, 3, 3);
    ASSERT_NE(nullptr, create(nullptr, 0, 1)) << log_.text() << discLog_.text();
    const PRESPsReaderProperty proxy = readerPropertyOf(plugin_->proxyReader);
    EXPECT_EQ(c.maximum, proxy.resourceLimits.maxInstances);
    EXPECT_EQ(c.initialKept, proxy.resourceLimits.initialInstances);
    EXPECT_EQ(c.twice, proxy.resourceLimits.maxSamples);
    EXPECT_EQ(1, proxy.resourceLimits.maxSamplesPerInstance);
    EXPECT_EQ(c.twice, proxy.readerResourceLimits.maxInfos);
    EXPECT_EQ(c.twice, proxy.readerResourceLimits.maxSamplesPerRemoteWriter);
    EXPECT_EQ(c.maximum, proxy.readerResourceLimits.maxRemoteWriters);
    EXPECT_EQ(c.maximum, readerPropertyOf(plugin_->detector).resourceLimits.maxInstances);
    PRESPsWriterProperty state;
    PRESPsWriterProperty_initialize(&state);
    state.property = PRESPropertyQosPolicy{};
    ASSERT_EQ(1, ops()->getLocalEndpointProperty(ops(), &state, reinterpret_cast<PRESLocalEndpoint *>(plugin_->stateWriter),
                                                 worker_));
    EXPECT_EQ(c.maximum, state.resourceLimits.maxInstances);
    EXPECT_EQ(c.maximum, state.resourceLimits.maxSamples);
    EXPECT_EQ(c.initialKept, state.resourceLimits.initialInstances);
    deletePlugin();
  }
}

// The limits of an allocation whose initial count exceeds its maximum start at the maximum.
TEST(SpdpRemoteParticipantLimits, AnInitialCountAboveTheMaximumComesDownToIt) {
  DISCSimpleParticipantDiscoveryPluginProperty p;
  DISCSimpleParticipantDiscoveryPluginProperty_initialize(&p);
  DISCSimpleParticipantDiscoveryPluginProperty_setRemoteParticipantLimits(&p, {8, 2, -1});
  EXPECT_EQ(2, p.proxyReaderProperty.resourceLimits.initialInstances);
  EXPECT_EQ(2, p.proxyReaderProperty.resourceLimits.maxInstances);
  EXPECT_EQ(2, p.proxyReaderProperty.readerResourceLimits.initialRemoteWriters);
  EXPECT_EQ(4, p.proxyReaderProperty.resourceLimits.maxSamples);
  EXPECT_EQ(2, p.stateWriterProperty.resourceLimits.initialInstances);
  EXPECT_EQ(2, p.stateWriterProperty.resourceLimits.maxSamples);
}

TEST_F(SpdpPluginTest, EdsClientEndpointsAreReliableVolatileAndNamed) {
  ASSERT_NE(nullptr, create(nullptr, 0, 1)) << log_.text() << discLog_.text();
  EXPECT_EQ(1, plugin_->edsClientEndpoints);
  EXPECT_NE(nullptr, PRESParticipant_lookupTopic(participant_, DISC_SPDP_PROXY_TOPIC_NAME, worker_));
  EXPECT_NE(nullptr, PRESParticipant_lookupTopic(participant_, DISC_SPDP_STATE_TOPIC_NAME, worker_));
  ASSERT_NE(nullptr, plugin_->proxyReader);
  ASSERT_NE(nullptr, plugin_->stateWriter);
  EXPECT_EQ(DISC_SPDP_PROXY_READER_OBJECT_ID, plugin_->proxyReader->_parent.parent.guid.objectId);
  EXPECT_EQ(DISC_SPDP_STATE_WRITER_OBJECT_ID,
            reinterpret_cast<PRESLocalEndpoint *>(plugin_->stateWriter)->parent.guid.objectId);
  const PRESPsReaderProperty proxy = readerPropertyOf(plugin_->proxyReader);
  EXPECT_EQ(PRES_RELIABLE_RELIABILITY_QOS, proxy.reliability.kind);
  EXPECT_EQ(0, proxy.durability.kind);
}

// A creation that fails at any allocation gives back everything it made: no topic, type or group
// stays in the participant and no memory stays allocated; the manager keeps no plug-in that can
// reach the freed one.
TEST_F(SpdpPluginTest, ACreationFailingAtAnyStepLeavesNothingInTheParticipant) {
  // One full round first, so that the per-worker cursors and pools the creation uses exist.
  ASSERT_NE(nullptr, create(nullptr, 0, 1)) << log_.text() << discLog_.text();
  deletePlugin();
  deleteManager();
  // And one failure, so that what logging a failure makes on first use exists too.
  ASSERT_NE(nullptr, makeManager());
  QEXOsapiHeap_setFailureCountdown(0);
  EXPECT_EQ(nullptr, DISCSimpleParticipantDiscoveryPlugin_new(participant_, nullptr, 0, readerGroupEa_, writerGroupEa_,
                                                              &property_, 1, manager_, worker_));
  QEXOsapiHeap_setFailureCountdown(-1);
  deleteManager();
  int failures = 0;
  bool created = false;
  for (int64_t countdown = 0; countdown < 5000 && !created; ++countdown) {
    ASSERT_NE(nullptr, makeManager());
    const int64_t before = QEXOsapiHeap_g_outstandingAllocations.load();
    QEXOsapiHeap_setFailureCountdown(countdown);
    DISCSimpleParticipantDiscoveryPlugin *me = DISCSimpleParticipantDiscoveryPlugin_new(
        participant_, nullptr, 0, readerGroupEa_, writerGroupEa_, &property_, 1, manager_, worker_);
    QEXOsapiHeap_setFailureCountdown(-1);
    if (me != nullptr) {
      plugin_ = me;
      created = true;
      break;
    }
    ++failures;
    EXPECT_EQ(before, QEXOsapiHeap_g_outstandingAllocations.load()) << "allocation " << countdown << "\n"
                                                                    << discLog_.text();
    expectNothingLeft("allocation " + std::to_string(countdown));
    for (int32_t i = 0; i < manager_->_numPdpPlugins; ++i) {
      EXPECT_EQ(nullptr, manager_->_pdpPlugins[i].listener->listenerData) << "a registration left reaches the plug-in";
    }
    deleteManager();
    if (HasFailure()) break;
  }
  EXPECT_TRUE(created);
  EXPECT_GE(failures, 5);
}

// A step refused at each stage of creation undoes the steps before it: nothing stays in the
// participant, and a registration the manager keeps (the cookies come after it) reaches no freed
// plug-in.
TEST_F(SpdpPluginTest, AStepRefusedAtEachStageUndoesTheStepsBeforeIt) {
  enum Stage { TOPIC, GROUPS, DETECTOR, PROXY_READER, REGISTRATION };
  const struct {
    Stage stage;
    const char *name;
    const char *message;  // what creation logs
    int edsClient;
  } cases[] = {
      {TOPIC, "topic name taken", "!create topic", 0},
      {GROUPS, "no such service for the groups", "!create group", 0},
      {DETECTOR, "detector limits inconsistent", "!create local endpoint", 0},
      {PROXY_READER, "proxy reader limits inconsistent", "!create local endpoint", 1},
      {REGISTRATION, "manager full", "!register plugin", 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    DISCSimpleParticipantDiscoveryPluginProperty_initialize(&property_);
    property_.guidPrefix = participant_->_parent.guid.prefix;
    property_.serviceId = DISC_PUBLISH_SUBSCRIBE_SERVICE_ID;
    if (manager_ == nullptr) {
      ASSERT_NE(nullptr, makeManager());
    }
    switch (c.stage) {
      case TOPIC:
        ASSERT_NE(nullptr, makeTopic(DISC_SPDP_TOPIC_NAME));  // of another type
        break;
      case GROUPS:
        property_.serviceId = 7;
        break;
      case DETECTOR:
        // A manager is made only with consistent counts; the plug-in reads what it holds.
        manager_->property.remoteParticipantAllocation = {8, 4, -1};
        break;
      case PROXY_READER:
        property_.proxyReaderProperty.readerResourceLimits.initialTopicQueries = 8;
        property_.proxyReaderProperty.readerResourceLimits.maxTopicQueries = 4;
        break;
      case REGISTRATION:
        for (int i = 0; i < DISC_PLUGIN_MANAGER_MAX_PLUGINS; ++i) recordingPdp("full" + std::to_string(i));
        break;
    }
    discLog_.clear();
    EXPECT_EQ(nullptr, create(nullptr, 0, c.edsClient));
    EXPECT_TRUE(discLog_.contains(c.message)) << discLog_.text();
    for (PRESTopic *topic : topics_) EXPECT_EQ(1, PRESParticipant_destroyTopic(participant_, nullptr, topic, worker_));
    topics_.clear();
    expectNothingLeft(c.name);
    for (int32_t i = 0; i < manager_->_numPdpPlugins; ++i) {
      EXPECT_NE(&DISCSimpleParticipantDiscoveryPluginPDFListener_onBeforeLocalParticipantEnabled,
                manager_->_pdpPlugins[i].listener->onBeforeLocalParticipantEnabled)
          << "a registration left reaches the freed plug-in";
    }
    deletePlugin();  // when a case was not refused after all
    deleteManager();
  }
}

// A UDP socket on 127.0.0.1 standing for a peer: it counts the datagrams that reached it.
class PeerSocket {
 public:
  explicit PeerSocket(uint32_t port) : port_(port) {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bound_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
  }
  ~PeerSocket() {
    if (fd_ >= 0) close(fd_);
  }
  bool bound() const { return bound_; }
  QEXNetioLocator locator() const { return peer(port_); }
  // The datagrams waiting, taken.
  int take() {
    int n = 0;
    char buffer[65536];
    while (recv(fd_, buffer, sizeof buffer, 0) > 0) ++n;
    return n;
  }

 private:
  uint32_t port_;
  int fd_ = -1;
  bool bound_ = false;
};

// Peers added and removed reach the announcer's one remote reader: its next announcements go to
// a new peer and no longer to a removed one.
TEST_F(SpdpPluginTest, TheNextAnnouncementGoesToTheNewPeerAndNotToARemovedOne) {
  property_.initial_participant_announcements = 2;
  property_.min_initial_participant_announcement_period = {0, 0x20000000};  // 125 ms
  property_.max_initial_participant_announcement_period = {0, 0x80000000};  // 500 ms
  property_.default_domain_announcement_period = {0, 0};
  PeerSocket first(ports_ + 2), second(ports_ + 3);
  ASSERT_TRUE(first.bound() && second.bound());
  ASSERT_NE(nullptr, create()) << log_.text() << discLog_.text();
  ASSERT_EQ(1, enableAll()) << log_.text() << discLog_.text();
  auto runRepeats = [&] {
    for (int i = 0; i < 8; ++i) {
      manual_.now.sec += 1;
      fire(participant_);
    }
  };
  const QEXNetioLocator a = first.locator(), b = second.locator();
  ASSERT_EQ(1, DISCSimpleParticipantDiscoveryPlugin_assertDestinations(plugin_, &a, 1, worker_)) << discLog_.text();
  runRepeats();
  EXPECT_GE(first.take(), 1) << "the new peer is announced to\n" << discLog_.text();
  EXPECT_EQ(0, second.take());

  ASSERT_EQ(1, DISCSimpleParticipantDiscoveryPlugin_removeDestinations(plugin_, &a, 1, worker_)) << discLog_.text();
  ASSERT_EQ(1, DISCSimpleParticipantDiscoveryPlugin_assertDestinations(plugin_, &b, 1, worker_)) << discLog_.text();
  runRepeats();
  EXPECT_GE(second.take(), 1) << "the new peer is announced to";
  EXPECT_EQ(0, first.take()) << "the removed peer hears nothing more";
}

// The announcer's resend window and count as its record holds them.
struct ResendState {
  QEXNtpTime minWait{}, maxWait{};
  int32_t pending = -1;
};
ResendState resendStateOf(PRESPsService *service, PRESPsWriter *writer, REDAWorker *worker) {
  ResendState out;
  auto *c = static_cast<REDACursor *>(REDAWorker_assertObject(worker, service->tables.writerCursor[0]->_objectPerWorker));
  if (REDACursor_start(c, nullptr) && REDACursor_gotoWeakReference(c, nullptr, &writer->selfReference)) {
    const auto *rw = static_cast<const PRESPsServiceWriterRW *>(REDACursor_modifyReadWriteArea(c, nullptr));
    if (rw != nullptr) {
      out.minWait = rw->_resendMinWait;
      out.maxWait = rw->_resendMaxWait;
      out.pending = rw->_resendPendingCount;
      REDACursor_finishReadWriteArea(c);
    }
  }
  REDACursor_finish(c);
  return out;
}

// Fills the stack below the caller with a byte that no log line of the plug-in holds, so that a
// line that prints octets its writer never set shows them.
[[gnu::noinline]] void poisonStack() {
  volatile char bytes[16384];
  for (volatile char &b : bytes) b = '#';
}

// A new peer of an enabled plug-in is announced to initial_participant_announcements times,
// each after a gap between the minimum and maximum announcement periods; a peer already present
// asks for nothing.
TEST_F(SpdpPluginTest, ANewPeerIsAnnouncedToWithinTheAnnouncementGaps) {
  property_.min_initial_participant_announcement_period = {0, 0x40000000};  // 250 ms
  property_.max_initial_participant_announcement_period = {2, 0};
  property_.initial_participant_announcements = 3;
  property_.initialParticipantAnnouncementsOnEnable = 0;  // no repeats of the first announcement
  const QEXNetioLocator first = peer(7410);
  ASSERT_NE(nullptr, create(&first, 1)) << log_.text() << discLog_.text();
  ASSERT_EQ(1, enableAll()) << log_.text() << discLog_.text();
  const QEXNetioLocator present = peer(7410);
  discLog_.clear();
  DISCSimpleParticipantDiscoveryPlugin_assertDestinations(plugin_, &present, 1, worker_);
  EXPECT_EQ(0, resendStateOf(service_, plugin_->announcer, worker_).pending) << "a peer already present";
  EXPECT_FALSE(discLog_.contains("re-announcing participant self"));

  const QEXNetioLocator added = peer(7412);
  poisonStack();
  DISCSimpleParticipantDiscoveryPlugin_assertDestinations(plugin_, &added, 1, worker_);
  const ResendState r = resendStateOf(service_, plugin_->announcer, worker_);
  EXPECT_EQ(3, r.pending) << discLog_.text();
  EXPECT_EQ(0, QEXNtpTime_compare(property_.min_initial_participant_announcement_period, r.minWait));
  EXPECT_EQ(0, QEXNtpTime_compare(property_.max_initial_participant_announcement_period, r.maxWait));
  // The line names the participant by its GUID's text and nothing after it.
  char guid[MIG_RTPS_GUID_STRING_LENGTH + 1] = {};
  MIGRtpsGuid_toString(&plugin_->participantGuid, guid);
  EXPECT_TRUE(discLog_.contains(std::string("re-announcing participant self: ") + guid + "\n")) << discLog_.text();
  EXPECT_FALSE(discLog_.contains("#")) << discLog_.text();

  // The repeats are written: each firing within the gaps sends the latest announcement and uses up
  // one of the count.
  log_.clear();
  for (int i = 0; i < 12 && resendStateOf(service_, plugin_->announcer, worker_).pending > 0; ++i) {
    manual_.now.sec += 1;
    fire(participant_);
  }
  EXPECT_EQ(0, resendStateOf(service_, plugin_->announcer, worker_).pending) << log_.text();
  EXPECT_FALSE(log_.contains("precondition")) << log_.text();
  EXPECT_FALSE(log_.contains("anonw->write")) << log_.text();
}

// The process-wide type plug-ins are emptied, so that the next creation builds fresh ones.
TEST(SpdpTypePlugins, FinalizingEmptiesBothSlots) {
  PRESTypePlugin **slot = DISCBuiltinTopicParticipantDataPlugin_new();
  ASSERT_NE(nullptr, slot);
  ASSERT_NE(nullptr, *slot);
  DISCParticipantStateTypePluginHolder *holder = DISCParticipantStateTypePlugin_new();
  ASSERT_NE(nullptr, holder);
  ASSERT_NE(nullptr, holder->load());
  DISCSimpleParticipantDiscoveryPlugin_finalizeTypePlugins();
  EXPECT_EQ(nullptr, *slot);
  EXPECT_EQ(nullptr, holder->load());
  EXPECT_NE(nullptr, *DISCBuiltinTopicParticipantDataPlugin_new()) << "built again on the next use";
  DISCSimpleParticipantDiscoveryPlugin_finalizeTypePlugins();
}

}  // namespace
}  // namespace korvane::test
