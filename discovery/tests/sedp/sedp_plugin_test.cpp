// The simple endpoint discovery plug-in's creation on a real participant: the built-in entities it
// makes, the settings its announcers and detectors get whatever the configuration asks, the
// endpoint bits it announces, and its entities enabled with the participant.
#include <gtest/gtest.h>

#include "discovery/tests/sedp/sedp_fixture.h"
#include "discovery/data/publication_data.h"
#include "discovery/data/subscription_data.h"
#include "presentation/reader/reader_status.h"
#include "presentation/service/endpoints/service_endpoints.h"
#include "presentation/writer/writer_status.h"

using namespace sedptest;

namespace {

class SedpPlugin : public SedpTest {
 protected:
  PRESPsWriterProperty writerProperty(PRESPsWriter *w) {
    PRESPsWriterProperty p;
    PRESPsWriterProperty_initialize(&p);
    p.property = PRESPropertyQosPolicy{};
    EXPECT_EQ(1, ops()->getLocalEndpointProperty(ops(), &p, reinterpret_cast<PRESLocalEndpoint *>(w), worker_))
        << log_.text();
    return p;
  }
  // Two detectors, two announcers and their topics, all enabled.
  void expectEnabled(PRESPsReader *detector1, PRESPsReader *detector2, PRESPsWriter *announcer1,
                     PRESPsWriter *announcer2, PRESTopic *topic1, PRESTopic *topic2) {
    for (PRESLocalEndpoint *e : {reinterpret_cast<PRESLocalEndpoint *>(detector1),
                                 reinterpret_cast<PRESLocalEndpoint *>(detector2),
                                 reinterpret_cast<PRESLocalEndpoint *>(announcer1),
                                 reinterpret_cast<PRESLocalEndpoint *>(announcer2)}) {
      EXPECT_EQ(PRES_ENTITY_STATE_ENABLED, e->parent.state.load()) << std::hex << e->parent.guid.objectId;
    }
    EXPECT_EQ(1, PRESTopic_isEnabled(topic1));
    EXPECT_EQ(1, PRESTopic_isEnabled(topic2));
  }
  PRESPsReaderProperty readerProperty(PRESPsReader *r) {
    PRESPsReaderProperty p;
    PRESPsReaderProperty_initialize(&p);
    p.property = PRESPropertyQosPolicy{};
    EXPECT_EQ(1, ops()->getLocalEndpointProperty(ops(), &p, reinterpret_cast<PRESLocalEndpoint *>(r), worker_))
        << log_.text();
    return p;
  }
};

// A configuration that asks best-effort, volatile, keep-all endpoints that match locally, without
// the built-in mark, still yields reliable, transient-local, keep-last-1 built-in endpoints.
TEST_F(SedpPlugin, AnnouncersAndDetectorsAreReliableTransientLocalKeepLastOneWhateverIsConfigured) {
  for (PRESPsWriterProperty *w : {&sedpProperty_.publicationWriter, &sedpProperty_.subscriptionWriter}) {
    w->reliability.kind = PRES_BEST_EFFORT_RELIABILITY_QOS;
    w->durability.kind = 0;
    w->history = {PRES_KEEP_ALL_HISTORY_QOS, 7, 0};
    w->writerKindMask = PRES_PS_SERVICE_WRITER_PROPERTY_ANON;
    w->builtinFlag = 0;
    w->carriedWordA = 1;
    w->writerResourceLimits.initialConcurrentBlockingThreads = 3;
    w->writerResourceLimits.maxConcurrentBlockingThreads = 5;
    w->protocol.rtpsReliableWriter.pushOnWrite = 0;
    w->topicQueryDispatch.enable = 1;
  }
  for (PRESPsReaderProperty *r : {&sedpProperty_.publicationReader, &sedpProperty_.subscriptionReader}) {
    r->reliability.kind = PRES_BEST_EFFORT_RELIABILITY_QOS;
    r->durability.kind = 0;
    r->history = {PRES_KEEP_ALL_HISTORY_QOS, 7, 0};
    r->readerKindMask = PRES_PS_SERVICE_READER_PROPERTY_ANON;
    r->builtinFlag = 0;
    r->carriedFlagE = 1;
    r->protocol.expectsInlineQos = 1;
  }
  ASSERT_NE(nullptr, createDiscovery()) << log_.text();

  for (PRESPsWriter *announcer : {sedp_->_publicationAnnouncer, sedp_->_subscriptionAnnouncer}) {
    ASSERT_NE(nullptr, announcer);
    const PRESPsWriterProperty p = writerProperty(announcer);
    EXPECT_EQ(PRES_RELIABLE_RELIABILITY_QOS, p.reliability.kind);
    EXPECT_EQ(1, p.durability.kind);
    EXPECT_EQ(PRES_KEEP_LAST_HISTORY_QOS, p.history.kind);
    EXPECT_EQ(1, p.history.depth);
    EXPECT_EQ(PRES_PS_SERVICE_WRITER_PROPERTY_MATCHED, p.writerKindMask);
    EXPECT_EQ(1, p.builtinFlag);
    EXPECT_EQ(0, p.carriedWordA);
    EXPECT_EQ(1, p.writerResourceLimits.initialConcurrentBlockingThreads);
    EXPECT_EQ(1, p.writerResourceLimits.maxConcurrentBlockingThreads);
    EXPECT_EQ(1, p.protocol.rtpsReliableWriter.pushOnWrite);
    EXPECT_EQ(0, p.topicQueryDispatch.enable);
  }
  for (PRESPsReader *detector : {sedp_->_publicationDetector, sedp_->_subscriptionDetector}) {
    ASSERT_NE(nullptr, detector);
    const PRESPsReaderProperty p = readerProperty(detector);
    EXPECT_EQ(PRES_RELIABLE_RELIABILITY_QOS, p.reliability.kind);
    EXPECT_EQ(1, p.durability.kind);
    EXPECT_EQ(PRES_KEEP_LAST_HISTORY_QOS, p.history.kind);
    EXPECT_EQ(1, p.history.depth);
    EXPECT_EQ(PRES_PS_SERVICE_READER_PROPERTY_MATCHED, p.readerKindMask);
    EXPECT_EQ(1, p.builtinFlag);
    EXPECT_EQ(0, p.carriedFlagE);
    EXPECT_EQ(0, p.protocol.expectsInlineQos);
  }
  // The caller's built-in publisher property is made disabled-at-creation with a shared area.
  EXPECT_EQ(0, sedpProperty_.writerGroup.entityFactory.autoenableCreatedEntities);
  EXPECT_EQ(1, sedpProperty_.writerGroup.exclusiveAreaSetting);
}

// Without authentication the plug-in has its two topics and four plain endpoints, none secure; the
// participant announces the four plain endpoint bits only (a peer takes the secure bits as
// endpoints that exist). Nothing is enabled before the participant; afterwards everything is.
TEST_F(SedpPlugin, WithoutAuthenticationOnlyThePlainEndpointsExistAndAreAnnounced) {
  ASSERT_NE(nullptr, createDiscovery()) << log_.text();
  EXPECT_NE(nullptr, sedp_->_publicationTopic);
  EXPECT_NE(nullptr, sedp_->_subscriptionTopic);
  EXPECT_EQ(nullptr, sedp_->_securePublicationTopic);
  EXPECT_EQ(nullptr, sedp_->_secureSubscriptionTopic);
  EXPECT_EQ(nullptr, sedp_->_securePublicationAnnouncer);
  EXPECT_EQ(nullptr, sedp_->_secureSubscriptionAnnouncer);
  EXPECT_EQ(nullptr, sedp_->_securePublicationDetector);
  EXPECT_EQ(nullptr, sedp_->_secureSubscriptionDetector);
  EXPECT_EQ(DISC_SEDP_PUBLICATION_READER_OID, sedp_->_publicationDetector->_parent.parent.guid.objectId);
  EXPECT_EQ(DISC_SEDP_SUBSCRIPTION_READER_OID, sedp_->_subscriptionDetector->_parent.parent.guid.objectId);
  EXPECT_EQ(DISC_SEDP_PUBLICATION_WRITER_OID,
            reinterpret_cast<PRESLocalEndpoint *>(sedp_->_publicationAnnouncer)->parent.guid.objectId);
  EXPECT_EQ(DISC_SEDP_SUBSCRIPTION_WRITER_OID,
            reinterpret_cast<PRESLocalEndpoint *>(sedp_->_subscriptionAnnouncer)->parent.guid.objectId);
  EXPECT_EQ(sedp_->_publicationDetector, DISCSimpleEndpointDiscoveryPlugin_getPublicationDetector(sedp_));
  EXPECT_EQ(sedp_->_subscriptionDetector, DISCSimpleEndpointDiscoveryPlugin_getSubscriptionDetector(sedp_));
  ASSERT_NE(nullptr, sedp_->_plugin);
  EXPECT_EQ(0x0000003Cu, manager_->builtinEndpointMask & 0x000F003Cu);

  EXPECT_EQ(0, sedp_->_enabled);
  EXPECT_NE(PRES_ENTITY_STATE_ENABLED, sedp_->_publicationDetector->_parent.parent.state.load());
  enableDiscovery();
  EXPECT_EQ(1, sedp_->_enabled) << log_.text();
  expectEnabled(sedp_->_publicationDetector, sedp_->_subscriptionDetector, sedp_->_publicationAnnouncer,
                sedp_->_subscriptionAnnouncer, sedp_->_publicationTopic, sedp_->_subscriptionTopic);
  // The announcers are not matched with the participant's own detectors (nor these with them).
  fire(participant_);
  for (uint32_t oid : {DISC_SEDP_PUBLICATION_WRITER_OID, DISC_SEDP_SUBSCRIPTION_WRITER_OID,
                       DISC_SEDP_PUBLICATION_READER_OID, DISC_SEDP_SUBSCRIPTION_READER_OID}) {
    EXPECT_FALSE(serviceKnows(guidOf(guid_.prefix, oid))) << std::hex << oid;
  }
}

// With authentication on the plug-in also has the secure twins of its topics and endpoints. When
// the participant's discovery is protected only the secure endpoints carry the protection setting
// (4), the plain ones keep what the property gave; otherwise none carries it. Every endpoint is
// enabled with the participant, and the participant announces all eight endpoint bits.
class SedpPluginWithAuthentication : public SedpPlugin {
 protected:
  SedpPluginWithAuthentication() {
    security_.forwarder = &suite_.table;
    participantSecurity_ = &security_;
  }
  korvane::test::RecordingSecurityForwarder suite_;
  PRESParticipantSecurity security_{};

  void checkSecureEndpoints(int32_t protectedDiscovery) {
    participant_->_security.isDiscoveryProtected = protectedDiscovery;
    sedpProperty_ = defaultSedpProperty();
    sedpProperty_.publicationWriter.endpointSecurityAttributes.endpointSecurityAttributes = 0x40;
    sedpProperty_.subscriptionReader.endpointSecurityAttributes.endpointSecurityAttributes = 0x40;
    ASSERT_NE(nullptr, createDiscovery()) << log_.text();
    ASSERT_NE(nullptr, sedp_->_securePublicationTopic);
    ASSERT_NE(nullptr, sedp_->_secureSubscriptionTopic);
    EXPECT_STREQ("DISCPublicationsSecure", PRESTopic_getTopicName(sedp_->_securePublicationTopic, worker_));
    EXPECT_STREQ("DISCSubscriptionSecure", PRESTopic_getTopicName(sedp_->_secureSubscriptionTopic, worker_));
    const uint32_t expected = protectedDiscovery ? 4u : 0x40u;
    struct Writer {
      PRESPsWriter *writer;
      uint32_t oid;
      uint32_t attributes;
    };
    for (const Writer &w : {Writer{sedp_->_securePublicationAnnouncer, DISC_SEDP_SECURE_PUBLICATION_WRITER_OID, expected},
                            Writer{sedp_->_secureSubscriptionAnnouncer, DISC_SEDP_SECURE_SUBSCRIPTION_WRITER_OID,
                                   protectedDiscovery ? 4u : 0u},
                            Writer{sedp_->_publicationAnnouncer, DISC_SEDP_PUBLICATION_WRITER_OID, 0x40u},
                            Writer{sedp_->_subscriptionAnnouncer, DISC_SEDP_SUBSCRIPTION_WRITER_OID, 0u}}) {
      SCOPED_TRACE(w.oid);
      ASSERT_NE(nullptr, w.writer);
      EXPECT_EQ(w.oid, reinterpret_cast<PRESLocalEndpoint *>(w.writer)->parent.guid.objectId);
      EXPECT_EQ(w.attributes, writerProperty(w.writer).endpointSecurityAttributes.endpointSecurityAttributes);
    }
    struct Reader {
      PRESPsReader *reader;
      uint32_t oid;
      uint32_t attributes;
    };
    for (const Reader &r : {Reader{sedp_->_securePublicationDetector, DISC_SEDP_SECURE_PUBLICATION_READER_OID,
                                   protectedDiscovery ? 4u : 0u},
                            Reader{sedp_->_secureSubscriptionDetector, DISC_SEDP_SECURE_SUBSCRIPTION_READER_OID,
                                   expected},
                            Reader{sedp_->_publicationDetector, DISC_SEDP_PUBLICATION_READER_OID, 0u},
                            Reader{sedp_->_subscriptionDetector, DISC_SEDP_SUBSCRIPTION_READER_OID, 0x40u}}) {
      SCOPED_TRACE(r.oid);
      ASSERT_NE(nullptr, r.reader);
      EXPECT_EQ(r.oid, r.reader->_parent.parent.guid.objectId);
      EXPECT_EQ(r.attributes, readerProperty(r.reader).endpointSecurityAttributes.endpointSecurityAttributes);
    }
    EXPECT_EQ(0x000F003Cu, manager_->builtinEndpointMask & 0x000F003Cu);
    if (protectedDiscovery) {
      enableDiscovery();
      ASSERT_EQ(1, sedp_->_enabled) << log_.text();
      expectEnabled(sedp_->_securePublicationDetector, sedp_->_secureSubscriptionDetector,
                    sedp_->_securePublicationAnnouncer, sedp_->_secureSubscriptionAnnouncer,
                    sedp_->_securePublicationTopic, sedp_->_secureSubscriptionTopic);
    }
  }
};

TEST_F(SedpPluginWithAuthentication, WithProtectedDiscoveryOnlyTheSecureEndpointsAreProtected) {
  checkSecureEndpoints(1);
}
TEST_F(SedpPluginWithAuthentication, WithoutProtectedDiscoveryTheSecureEndpointsKeepTheirProperty) {
  checkSecureEndpoints(0);
}

// Deleting the participant before it was enabled destroys the built-in entities; the record goes
// with its own delete.
TEST_F(SedpPlugin, ParticipantDeletedBeforeEnableDestroysTheBuiltinEntities) {
  ASSERT_NE(nullptr, createDiscovery()) << log_.text();
  ASSERT_EQ(1, PRESParticipant_preShutdown(participant_, worker_));
  EXPECT_EQ(nullptr, sedp_->_publicationAnnouncer);
  EXPECT_EQ(nullptr, sedp_->_subscriptionDetector);
  EXPECT_EQ(nullptr, sedp_->_readerGroup);
  EXPECT_EQ(nullptr, sedp_->_publicationTopic);
  EXPECT_EQ(0, discLog_.count("!destroy")) << discLog_.text();
  EXPECT_EQ(0, discLog_.count("!remove remote endpoint")) << discLog_.text();
}

TEST_F(SedpPlugin, EnableAndShutdownOnlyCheckTheirArguments) {
  ASSERT_NE(nullptr, createDiscovery()) << log_.text();
  EXPECT_EQ(1, DISCSimpleEndpointDiscoveryPlugin_enable(sedp_, worker_));
  EXPECT_EQ(1, DISCSimpleEndpointDiscoveryPlugin_shutdown(sedp_, worker_));
  EXPECT_EQ(0, sedp_->_enabled);
  discLog_.clear();
  EXPECT_EQ(0, DISCSimpleEndpointDiscoveryPlugin_enable(nullptr, worker_));
  EXPECT_EQ(0, DISCSimpleEndpointDiscoveryPlugin_shutdown(sedp_, nullptr));
  EXPECT_EQ(2, discLog_.count("!precondition: me == NULL || worker == NULL")) << discLog_.text();
}

// The detectors' limits follow the plug-in manager's remote participants, writers and readers,
// whatever the plug-in's property held for them; the announcers' follow the local allocations of
// the property. By default the detectors hold the manager's remote participants and any number of
// remote endpoints, and the announcers any number of local ones, where the presentation defaults
// would hold four endpoints; a maximum bounds them, each detector keeping one sample per remote
// endpoint and sharing twice its maximum among the remote participants' announcers, rounded up.
struct DetectorLimits {
  int32_t initialInstances, maxInstances, maxSamples, perRemoteWriter, maxRemoteWriters, maxOutstandingReads;
};
struct AnnouncerLimits {
  int32_t initial, maximum;
};

class SedpPluginLimits : public SedpPlugin {
 protected:
  void expectLimits(const DetectorLimits &publications, const DetectorLimits &subscriptions,
                    const AnnouncerLimits &publicationAnnouncer, const AnnouncerLimits &subscriptionAnnouncer) {
    ASSERT_NE(nullptr, createDiscovery()) << log_.text() << discLog_.text();
    const std::pair<PRESPsReader *, const DetectorLimits *> detectors[] = {
        {sedp_->_publicationDetector, &publications}, {sedp_->_subscriptionDetector, &subscriptions}};
    for (const auto &[reader, expected] : detectors) {
      SCOPED_TRACE(reader == sedp_->_publicationDetector ? "publication detector" : "subscription detector");
      const PRESPsReaderProperty p = readerProperty(reader);
      EXPECT_EQ(expected->initialInstances, p.resourceLimits.initialInstances);
      EXPECT_EQ(expected->maxInstances, p.resourceLimits.maxInstances);
      EXPECT_EQ(expected->maxSamples, p.resourceLimits.maxSamples);
      EXPECT_EQ(1, p.resourceLimits.maxSamplesPerInstance);
      EXPECT_EQ(expected->maxSamples, p.readerResourceLimits.maxInfos);
      EXPECT_EQ(expected->perRemoteWriter, p.readerResourceLimits.maxSamplesPerRemoteWriter);
      EXPECT_EQ(expected->maxRemoteWriters, p.readerResourceLimits.maxRemoteWriters);
      EXPECT_EQ(expected->maxRemoteWriters, p.readerResourceLimits.maxRemoteWritersPerInstance);
      EXPECT_EQ(expected->maxOutstandingReads, p.readerResourceLimits.maxOutstandingReads);
    }
    const std::pair<PRESPsWriter *, const AnnouncerLimits *> announcers[] = {
        {sedp_->_publicationAnnouncer, &publicationAnnouncer}, {sedp_->_subscriptionAnnouncer, &subscriptionAnnouncer}};
    for (const auto &[writer, expected] : announcers) {
      SCOPED_TRACE(writer == sedp_->_publicationAnnouncer ? "publication announcer" : "subscription announcer");
      const PRESPsWriterProperty p = writerProperty(writer);
      EXPECT_EQ(expected->initial, p.resourceLimits.initialInstances);
      EXPECT_EQ(expected->maximum, p.resourceLimits.maxInstances);
      EXPECT_EQ(expected->maximum, p.resourceLimits.maxSamples);
      EXPECT_EQ(1, p.resourceLimits.maxSamplesPerInstance);
    }
  }
};

// By default the manager's remote participants, writers and readers each have a finite ceiling,
// which the detectors follow; the local announcers have none.
TEST_F(SedpPluginLimits, ByDefaultTheManagersRemoteEntitiesHaveAMaximum) {
  constexpr int32_t participants = DISC_PLUGIN_MANAGER_REMOTE_PARTICIPANT_MAX_DEFAULT;
  constexpr int32_t endpoints = DISC_PLUGIN_MANAGER_REMOTE_ENDPOINT_MAX_DEFAULT;
  // Each announcer holds its share of twice the endpoints in the detector.
  constexpr int32_t perAnnouncer = 2 * endpoints / participants;
  expectLimits({64, endpoints, 2 * endpoints, perAnnouncer, participants, -1},
               {64, endpoints, 2 * endpoints, perAnnouncer, participants, 1}, {16, -1}, {16, -1});
}

TEST_F(SedpPluginLimits, MaximaOfTheAllocationsBoundTheEndpoints) {
  deleteManager();
  managerProperty_.remoteParticipantAllocation = {3, 10, -1};
  managerProperty_.remoteWriterAllocation = {5, 21, -1};
  managerProperty_.remoteReaderAllocation = {2, -1, -1};
  ASSERT_NE(nullptr, makeManager()) << log_.text();
  // Limits of the property's own for the detectors are not what they get.
  for (PRESPsReaderProperty *detector : {&sedpProperty_.publicationReader, &sedpProperty_.subscriptionReader}) {
    DISCBuiltin_setReaderLimits(&detector->resourceLimits, &detector->readerResourceLimits, {4, 4, 4, 4, 4, 4, 4});
  }
  DISCSimpleEndpointDiscoveryPluginProperty_setAnnouncerLimits(&sedpProperty_, {2, 8, -1}, {3, 3, -1});
  expectLimits({5, 21, 42, 5, 10, -1}, {2, -1, -1, -1, 10, 1}, {2, 8}, {3, 3});
}

// Publication data is bounded by the announcer (writer-side) limits and subscription data by the
// detector (reader-side) ones, on both the announcing and the detecting endpoint of each kind: the
// limits each of the four endpoints' type plug-in gets when enabled.
TEST_F(SedpPlugin, EachEndpointKindTakesItsOwnSidesLimitsOnBothEnds) {
  sedpProperty_.announcerUserDataMaxLength = 111;
  sedpProperty_.announcerGroupDataMaxLength = 112;
  sedpProperty_.announcerPropertyListMaxLength = 13;
  sedpProperty_.announcerPropertyStringMaxLength = 114;
  sedpProperty_.detectorUserDataMaxLength = 221;
  sedpProperty_.detectorGroupDataMaxLength = 222;
  sedpProperty_.detectorPropertyListMaxLength = 23;
  sedpProperty_.detectorPropertyStringMaxLength = 224;
  ASSERT_NO_FATAL_FAILURE(createAndEnable());
  struct Limits {
    int32_t userData, groupData, propertyList, propertyString;
  };
  auto expectLimits = [](const char *endpoint, const auto *pool, const Limits &expected) {
    SCOPED_TRACE(endpoint);
    ASSERT_NE(nullptr, pool);
    EXPECT_EQ(expected.userData, pool->userDataMaxLength);
    EXPECT_EQ(expected.groupData, pool->groupDataMaxLength);
    EXPECT_EQ(expected.propertyList, pool->propertyListMaxLength);
    EXPECT_EQ(expected.propertyString, pool->propertyStringMaxLength);
  };
  const Limits writerSide = {111, 112, 13, 114};
  const Limits readerSide = {221, 222, 23, 224};
  auto publications = [](void *data) {
    return data == nullptr ? nullptr : static_cast<DISCBuiltinTopicPublicationDataPluginEndpointData *>(data)->pool;
  };
  auto subscriptions = [](void *data) {
    return data == nullptr ? nullptr : static_cast<DISCBuiltinTopicSubscriptionDataPluginEndpointData *>(data)->pool;
  };
  expectLimits("publication announcer", publications(PRESPsWriter_getEndpointData(sedp_->_publicationAnnouncer, worker_)),
               writerSide);
  expectLimits("publication detector", publications(PRESPsReader_getEndpointData(sedp_->_publicationDetector, worker_)),
               writerSide);
  expectLimits("subscription announcer",
               subscriptions(PRESPsWriter_getEndpointData(sedp_->_subscriptionAnnouncer, worker_)), readerSide);
  expectLimits("subscription detector",
               subscriptions(PRESPsReader_getEndpointData(sedp_->_subscriptionDetector, worker_)), readerSide);
}

// The most samples a local detector keeps per remote announcer: unlimited and above 256 give 256.
TEST(SedpSamplesPerRemoteAnnouncer, ClampedTo256) {
  const struct {
    int32_t configured, expected;
  } rows[] = {{-1, 256}, {300, 256}, {257, 256}, {256, 256}, {10, 10}, {0, 0}};
  for (const auto &r : rows) {
    EXPECT_EQ(r.expected, DISCSimpleEndpointDiscoveryPlugin_samplesPerRemoteAnnouncer(r.configured)) << r.configured;
  }
}

}  // namespace
