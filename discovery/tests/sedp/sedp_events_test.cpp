// The plug-in's endpoint discovery listener on a real participant: the remote built-in endpoints
// a remote participant gets by its endpoint set and what reported it, a failed assertion told from
// a rejection, the remote participant's endpoints removed with it, and a local writer's deletion
// announced on the wire as a dispose keyed by its GUID.
#include <gtest/gtest.h>

#include "discovery/manager/remote_participants.h"
#include "discovery/tests/sedp/sedp_fixture.h"
#include <cstdlib>

#include "platform/heap.h"
#include "presentation/tests/type_plugins/test_type_plugins.h"
#include "presentation/participant/remote/ignore_table.h"

using namespace sedptest;

namespace {

class SedpEvents : public SedpTest {
 protected:
  // The remote built-in endpoints of a remote participant the service holds, as endpoint-set bits.
  uint32_t assertedBits(const MIGRtpsGuidPrefix &prefix = REMOTE) {
    uint32_t bits = 0;
    const struct {
      uint32_t oid, bit;
    } all[] = {{DISC_SEDP_PUBLICATION_WRITER_OID, DISC_SEDP_PUBLICATION_ANNOUNCER_BIT},
               {DISC_SEDP_PUBLICATION_READER_OID, DISC_SEDP_PUBLICATION_DETECTOR_BIT},
               {DISC_SEDP_SUBSCRIPTION_WRITER_OID, DISC_SEDP_SUBSCRIPTION_ANNOUNCER_BIT},
               {DISC_SEDP_SUBSCRIPTION_READER_OID, DISC_SEDP_SUBSCRIPTION_DETECTOR_BIT},
               {DISC_SEDP_SECURE_PUBLICATION_WRITER_OID, DISC_SEDP_SECURE_PUBLICATION_ANNOUNCER_BIT},
               {DISC_SEDP_SECURE_PUBLICATION_READER_OID, DISC_SEDP_SECURE_PUBLICATION_DETECTOR_BIT},
               {DISC_SEDP_SECURE_SUBSCRIPTION_WRITER_OID, DISC_SEDP_SECURE_SUBSCRIPTION_ANNOUNCER_BIT},
               {DISC_SEDP_SECURE_SUBSCRIPTION_READER_OID, DISC_SEDP_SECURE_SUBSCRIPTION_DETECTOR_BIT}};
    for (const auto &e : all) {
      if (serviceKnows(guidOf(prefix, e.oid))) bits |= e.bit;
    }
    return bits;
  }
};

// One table of offers: what the remote participant's endpoint set announces and what reported
// it, and which of its built-in endpoints the plug-in asserts.
TEST_F(SedpEvents, RemoteBuiltinEndpointsFollowTheEndpointSetAndTheReporter) {
  const DISCRemoteParticipantInfo spdp = {{2, 1, 0, 0, 0}};
  const DISCRemoteParticipantInfo proxy = {{2, 1, 1, 0, 0}};
  const DISCRemoteParticipantInfo other = {{5, 0, 0, 0, 0}};
  const struct Row {
    const char *name;
    uint32_t endpointSet;
    bool relyOnSpdp;
    const DISCRemoteParticipantInfo *info;
    int answer;
    uint32_t asserted;
  } rows[] = {
      {"every plain endpoint", 0x3C, false, nullptr, 1, 0x3C},
      {"a publication announcer alone", 0x04, false, nullptr, 1, 0x04},
      {"no endpoint discovery bit: accepted, nothing asserted", 0x0C01, false, nullptr, 1, 0},
      {"secure bits without an identity token", 0x000F003C, false, nullptr, 1, 0x3C},
      {"reported by the participant proxy", 0x3C, false, &proxy, 1, 0},
      {"relying on simple participant discovery, no source", 0x3C, true, nullptr, 0, 0},
      {"relying on simple participant discovery, another reporter", 0x3C, true, &other, 0, 0},
      {"relying on simple participant discovery, reported by it", 0x3C, true, &spdp, 1, 0x3C},
  };
  createAndEnable();
  uint32_t instance = 0x100;
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    sedp_->_property.sedp_rely_on_spdp_only = r.relyOnSpdp ? 1 : 0;
    const MIGRtpsGuidPrefix prefix = {REMOTE.hostId, REMOTE.appId, ++instance};
    const PRESParticipantParameter p = remoteParameter(r.endpointSet);
    ASSERT_EQ(1, assertRemoteParticipant(p, prefix)) << log_.text();
    EXPECT_EQ(r.answer, offerRemote(p, r.info, prefix)) << log_.text();
    EXPECT_EQ(r.asserted, assertedBits(prefix));
  }
}

// The remote detectors are reached at the participant's metatraffic locators; the remote
// announcers send at most as many samples at once as the local detector keeps of one writer.
TEST_F(SedpEvents, RemoteDetectorsGetTheMetatrafficLocatorsAndAnnouncersTheClampedWindow) {
  sedpProperty_.publicationReader.readerResourceLimits.maxSamplesPerRemoteWriter = 10;
  sedpProperty_.subscriptionReader.readerResourceLimits.maxSamplesPerRemoteWriter = -1;
  createAndEnable();
  discoverRemote();

  PRESPsRemoteReaderProperty reader;
  PRESPsRemoteReaderProperty_initialize(&reader);
  char topic[256], type[256];
  reader.parameter.topic = topic;
  reader.parameter.typeName = type;
  int failReason = 0;
  const MIGRtpsGuid detector = guidOf(REMOTE, DISC_SEDP_SUBSCRIPTION_READER_OID);
  ASSERT_EQ(1, PRESPsService_getRemoteReaderProperty(service_, &failReason, &reader, nullptr, &detector, worker_))
      << log_.text();
  EXPECT_STREQ("DISCSubscription", topic);
  EXPECT_STREQ("DISCSubscriptionParameter", type);
  EXPECT_EQ(PRES_RELIABLE_RELIABILITY_QOS, reader.parameter.reliabilityQosPolicy.kind);
  EXPECT_EQ(1, reader.parameter.durabilityQosPolicy.kind);
  ASSERT_EQ(1, reader.parameter.unicastLocator.count);
  EXPECT_EQ(catcher_.port, reader.parameter.unicastLocator.locators[0].port);
  PRESPsService_returnRemoteReaderProperty(service_, &reader, worker_);

  const struct {
    uint32_t oid;
    int32_t window;
  } announcers[] = {{DISC_SEDP_PUBLICATION_WRITER_OID, 10}, {DISC_SEDP_SUBSCRIPTION_WRITER_OID, 256}};
  for (const auto &a : announcers) {
    PRESPsRemoteWriterProperty writer;
    PRESPsRemoteWriterProperty_initialize(&writer);
    writer.parameter.topic = topic;
    writer.parameter.typeName = type;
    const MIGRtpsGuid guid = guidOf(REMOTE, a.oid);
    ASSERT_EQ(1, PRESPsService_getRemoteWriterProperty(service_, &failReason, &writer, nullptr, &guid, worker_))
        << log_.text();
    EXPECT_EQ(a.window, writer.parameter.sendQueueSize) << std::hex << a.oid;
    EXPECT_EQ(PRES_RELIABLE_RELIABILITY_QOS, writer.parameter.reliabilityQosPolicy.kind);
    PRESPsService_returnRemoteWriterProperty(service_, &writer, worker_);
  }
}

// A built-in endpoint that could not be asserted (here: the heap gave out) is a failure, not a
// rejection: the answer tells the manager to offer the participant again, and the next offer
// asserts what is missing.
TEST_F(SedpEvents, FailedBuiltinEndpointAssertionIsReportedAsAFailureAndTheNextOfferCompletesIt) {
  createAndEnable();
  const PRESParticipantParameter p = remoteParameter(DISC_SEDP_BUILTIN_ENDPOINT_MASK);
  ASSERT_EQ(1, assertRemoteParticipant(p)) << log_.text();
  int answer = 1;
  for (int64_t n = 0; n < 400 && answer == 1 && assertedBits() == 0; ++n) {
    QEXOsapiHeap_setFailureCountdown(n);
    answer = offerRemote(p);
    QEXOsapiHeap_setFailureCountdown(-1);
    if (answer == 1) {
      // Nothing failed within n allocations: start again from nothing.
      for (uint32_t oid : {DISC_SEDP_SUBSCRIPTION_READER_OID, DISC_SEDP_PUBLICATION_READER_OID,
                           DISC_SEDP_SUBSCRIPTION_WRITER_OID, DISC_SEDP_PUBLICATION_WRITER_OID}) {
        const MIGRtpsGuid g = guidOf(REMOTE, oid);
        PRESParticipant_removeRemoteEndpoint(participant_, nullptr, SERVICE_ID, &g, worker_);
      }
    }
  }
  ASSERT_NE(1, answer) << "no allocation of the offer could be made to fail";
  EXPECT_EQ(DISC_EDP_LISTENER_RESULT_FAILED, answer);
  EXPECT_NE(0x3Cu, assertedBits());
  EXPECT_EQ(1, discLog_.count("!assert remote endpoint")) << discLog_.text();

  EXPECT_EQ(1, offerRemote(p)) << log_.text();
  EXPECT_EQ(0x3Cu, assertedBits());
}

// A remote built-in endpoint the participant was told to ignore is no failure: the others are
// asserted and the participant is accepted.
TEST_F(SedpEvents, IgnoredRemoteBuiltinEndpointIsNoFailure) {
  createAndEnable();
  const PRESParticipantParameter p = remoteParameter(DISC_SEDP_BUILTIN_ENDPOINT_MASK);
  ASSERT_EQ(1, assertRemoteParticipant(p)) << log_.text();
  const MIGRtpsGuid ignored = guidOf(REMOTE, DISC_SEDP_SUBSCRIPTION_READER_OID);
  ASSERT_EQ(1, PRESParticipant_ignoreRemoteEndpoint(participant_, SERVICE_ID, &ignored, worker_)) << log_.text();
  EXPECT_EQ(1, offerRemote(p)) << log_.text();
  EXPECT_EQ(0x3Cu & ~DISC_SEDP_SUBSCRIPTION_DETECTOR_BIT, assertedBits());
  EXPECT_EQ(0, discLog_.count("!assert remote endpoint")) << discLog_.text();
}

// A remote participant's built-in endpoints go when the last participant plug-in lets it go, or
// when it is deleted; endpoints it never announced are no error.
TEST_F(SedpEvents, RemoteBuiltinEndpointsGoWithTheirParticipant) {
  createAndEnable();
  discoverRemote(DISC_SEDP_PUBLICATION_ANNOUNCER_BIT | DISC_SEDP_SUBSCRIPTION_DETECTOR_BIT);
  ASSERT_EQ(DISC_SEDP_PUBLICATION_ANNOUNCER_BIT | DISC_SEDP_SUBSCRIPTION_DETECTOR_BIT, assertedBits());
  const MIGRtpsGuid participant = guidOf(REMOTE, 0x000001C1);
  DISCEndpointDiscoveryPluginPDFListener *l = &sedp_->_listener;

  // Another participant plug-in still asserts it: nothing goes.
  l->onBeforeRemoteParticipantUnregistered(l, sedp_->_plugin, &participant, 1, 0, nullptr, nullptr, worker_);
  EXPECT_NE(0u, assertedBits());
  discLog_.clear();
  l->onBeforeRemoteParticipantUnregistered(l, sedp_->_plugin, &participant, 1, 1, nullptr, nullptr, worker_);
  EXPECT_EQ(0u, assertedBits());
  EXPECT_EQ(0, discLog_.count("!remove remote endpoint")) << discLog_.text();

  ASSERT_EQ(1, offerRemote(remoteParameter(DISC_SEDP_BUILTIN_ENDPOINT_MASK))) << log_.text();
  ASSERT_EQ(0x3Cu, assertedBits());
  l->onBeforeRemoteParticipantDeleted(l, sedp_->_plugin, &participant, 1, nullptr, nullptr, worker_);
  EXPECT_EQ(0u, assertedBits());
  EXPECT_EQ(0, discLog_.count("!remove remote endpoint")) << discLog_.text();
}

// The local participant announces its writer; the writer's deletion reaches the remote
// participant's publication detector as DATA with status info 1 (disposed) and the writer's GUID
// as key hash.
TEST_F(SedpEvents, DeletedLocalWriterIsAnnouncedAsADisposeKeyedByItsGuid) {
  createAndEnable();
  discoverRemote();
  catcher_.receive(200);  // what the matching sent
  DISCEndpointDiscoveryPluginPDFListener *l = &sedp_->_listener;
  disctest::FullPublication pub;
  pub.sample.guid = guidOf(guid_.prefix, 0x00000102);
  pub.sample.participantGuid = guidOf(guid_.prefix, 0x000001C1);
  l->onAfterLocalWriterEnabled(l, sedp_->_plugin, &pub.sample, 0, nullptr, worker_);
  EXPECT_EQ(1, discLog_.count("announcing new publication: ")) << discLog_.text();

  auto announcerData = [&](std::vector<SentData> *found) {
    fire(participant_);
    for (const std::vector<uint8_t> &m : catcher_.receive(2000)) {
      for (const SentData &d : dataOf(m)) {
        if (d.writerId == DISC_SEDP_PUBLICATION_WRITER_OID) found->push_back(d);
      }
    }
  };
  std::vector<SentData> written;
  announcerData(&written);
  ASSERT_FALSE(written.empty()) << "the announcement did not reach the remote detector\n" << discLog_.text();
  EXPECT_TRUE((written.back().flags & 0x04) != 0) << "with data";

  l->onAfterLocalWriterDeleted(l, sedp_->_plugin, &pub.sample.guid, 0, nullptr, worker_);
  EXPECT_EQ(1, discLog_.count("announcing disposed publication: ")) << discLog_.text();
  std::vector<SentData> disposed;
  announcerData(&disposed);
  ASSERT_FALSE(disposed.empty()) << "the dispose did not reach the remote detector\n" << discLog_.text();
  const SentData &d = disposed.back();
  ASSERT_TRUE(d.hasStatusInfo);
  EXPECT_EQ(1u, d.statusInfo);
  ASSERT_TRUE(d.hasKeyHash);
  const disctest::Bytes expected = disctest::guidOctets(pub.sample.guid);
  EXPECT_EQ(disctest::hex(expected), disctest::hex(disctest::Bytes(d.keyHash, d.keyHash + 16)));
}

// Every local writer and reader is announced, however many there are: the announcers keep one
// instance per local endpoint, with no maximum by default.
TEST_F(SedpEvents, EveryLocalEndpointIsAnnounced) {
  createAndEnable();
  discoverRemote();
  DISCEndpointDiscoveryPluginPDFListener *l = &sedp_->_listener;
  for (uint32_t i = 1; i <= 8; ++i) {
    disctest::FullPublication pub;
    pub.sample.guid = guidOf(guid_.prefix, (i << 8) | 0x02);
    pub.sample.participantGuid = guidOf(guid_.prefix, 0x000001C1);
    l->onAfterLocalWriterEnabled(l, sedp_->_plugin, &pub.sample, 0, nullptr, worker_);
    disctest::FullSubscription sub;
    sub.sample.guid = guidOf(guid_.prefix, (i << 8) | 0x07);
    sub.sample.participantGuid = guidOf(guid_.prefix, 0x000001C1);
    l->onAfterLocalReaderEnabled(l, sedp_->_plugin, &sub.sample, 0, nullptr, worker_);
  }
  EXPECT_EQ(8, discLog_.count("announcing new publication: ")) << discLog_.text();
  EXPECT_EQ(8, discLog_.count("announcing new subscription: ")) << discLog_.text();
  EXPECT_EQ(0, discLog_.count("!register instance")) << discLog_.text();
  EXPECT_EQ(0, discLog_.count("!write")) << discLog_.text();
}

// The same through the participant: a user writer enabled and then deleted reaches the plug-in
// through the manager, and the remote detector receives its announcement and then its dispose.
TEST_F(SedpEvents, UserWriterDeletionReachesThePeerAsADispose) {
  createAndEnable();
  discoverRemote();
  catcher_.receive(200);
  // A user type whose operations work: its endpoint data reaches them through the registration.
  korvane::test::TestType type(korvane::test::TestTypeKind::Unkeyed);
  type.plugin.onParticipantAttached = [](void *registrationData, const PRESTypePluginParticipantInfo *, int, void *,
                                         const QEXCdrTypeCode *) -> PRESTypePluginParticipantData {
    return registrationData;
  };
  type.plugin.onParticipantDetached = [](PRESTypePluginParticipantData) {};
  type.plugin.onEndpointAttached = [](PRESTypePluginParticipantData participantData, const PRESTypePluginEndpointInfo *,
                                      int, void *) -> PRESTypePluginEndpointData { return participantData; };
  type.plugin.onEndpointDetached = [](PRESTypePluginEndpointData) {};
  type.plugin.getSampleFnc = [](PRESTypePluginEndpointData, void **) -> void * {
    return std::calloc(1, sizeof(korvane::test::TestTypeSample));
  };
  type.plugin.returnSampleFnc = [](PRESTypePluginEndpointData, void *sample, void *) { std::free(sample); };
  ASSERT_EQ(1, PRESParticipant_registerType(participant_, nullptr, &type.plugin, "Square", type.endpointData(),
                                            worker_))
      << log_.text();
  PRESTopic *topic = PRESParticipant_createTopic(participant_, nullptr, nullptr, "Squares", "Square",
                                                 PRES_TOPIC_KIND_USER, nullptr, nullptr, 0, worker_);
  ASSERT_NE(nullptr, topic) << log_.text();
  int failReason = 0;
  ASSERT_EQ(1, PRESTopic_enable(topic, &failReason, worker_)) << log_.text();
  PRESPsWriterGroupProperty g;
  PRESPsWriterGroupProperty_initialize(&g);
  PRESGroup *group = ops()->createGroup(ops(), &failReason, nullptr, 0x08, &g, nullptr, 0, nullptr, worker_);
  ASSERT_NE(nullptr, group) << log_.text();
  PRESPsWriterProperty w;
  PRESPsWriterProperty_initialize(&w);
  PRESLocalEndpoint *writer = ops()->createLocalEndpoint(ops(), &failReason, nullptr, group, &topic->localTopicWR,
                                                         &type.plugin, 0x03, &w, nullptr, 0, worker_);
  ASSERT_NE(nullptr, writer) << log_.text();
  ASSERT_EQ(1, ops()->enableGroup(ops(), &failReason, group, worker_)) << log_.text();
  if (writer->parent.state.load() != PRES_ENTITY_STATE_ENABLED) {
    ASSERT_EQ(1, ops()->enableLocalEndpoint(ops(), &failReason, writer, worker_)) << log_.text();
  }
  const MIGRtpsGuid guid = writer->parent.guid;
  EXPECT_EQ(1, discLog_.count("announcing new publication: ")) << discLog_.text();
  ASSERT_EQ(1, ops()->destroyLocalEndpoint(ops(), &failReason, group, writer, worker_)) << log_.text();
  EXPECT_EQ(1, discLog_.count("announcing disposed publication: ")) << discLog_.text();
  EXPECT_EQ(1, ops()->destroyGroup(ops(), &failReason, group, worker_)) << log_.text();
  EXPECT_EQ(1, PRESParticipant_destroyTopic(participant_, nullptr, topic, worker_)) << log_.text();
  PRESParticipant_unregisterType(participant_, nullptr, "Square", worker_);

  fire(participant_);
  std::vector<SentData> sent;
  for (const std::vector<uint8_t> &m : catcher_.receive(2000)) {
    for (const SentData &d : dataOf(m)) {
      if (d.writerId == DISC_SEDP_PUBLICATION_WRITER_OID) sent.push_back(d);
    }
  }
  ASSERT_EQ(2u, sent.size()) << discLog_.text();
  const std::string key = disctest::hex(disctest::guidOctets(guid));
  EXPECT_FALSE(sent[0].hasStatusInfo);
  EXPECT_TRUE((sent[0].flags & 0x04) != 0) << "the announcement carries its data";
  ASSERT_TRUE(sent[1].hasStatusInfo);
  EXPECT_EQ(1u, sent[1].statusInfo);
  ASSERT_TRUE(sent[1].hasKeyHash);
  EXPECT_EQ(key, disctest::hex(disctest::Bytes(sent[1].keyHash, sent[1].keyHash + 16)));
}

// A protected writer is never announced in the clear: without a secure announcer nothing is sent.
TEST_F(SedpEvents, ProtectedEndpointWithoutSecureAnnouncerIsNotAnnounced) {
  createAndEnable();
  discoverRemote();
  catcher_.receive(200);
  DISCEndpointDiscoveryPluginPDFListener *l = &sedp_->_listener;
  disctest::FullPublication pub;
  pub.sample.guid = guidOf(guid_.prefix, 0x00000202);
  l->onAfterLocalWriterEnabled(l, sedp_->_plugin, &pub.sample, 1, nullptr, worker_);
  EXPECT_EQ(1, discLog_.count("no announcer for the endpoint")) << discLog_.text();
  for (const std::vector<uint8_t> &m : catcher_.receive(300)) {
    for (const SentData &d : dataOf(m)) EXPECT_NE(DISC_SEDP_PUBLICATION_WRITER_OID, d.writerId);
  }
}

}  // namespace
