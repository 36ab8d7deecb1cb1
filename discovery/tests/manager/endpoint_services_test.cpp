// The endpoint discovery plug-in services on a real manager, presentation participant and
// publish/subscribe service: two recording endpoint plug-ins assert, remove and unregister the
// writers and readers of remote participants the presentation participant knows, one by one, under
// cookies and per participant; the manager's records, the cookies' lists, the asserted-entities
// pool and the service's own remote-endpoint records are read back after each step.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "containers/buffer_pool.h"
#include "containers/cursor.h"
#include "discovery/manager/endpoint_plugin_services.h"
#include "discovery/manager/plugin_cookies.h"
#include "discovery/manager/plugin_manager.h"
#include "discovery/manager/remote_participant_access.h"
#include "discovery/manager/remote_participants.h"
#include "discovery/tests/fixtures/manager_fixture.h"
#include "presentation/collator/reader_collator.h"
#include "presentation/participant/remote/remote_participant_table.h"
#include "presentation/reader/reader_record.h"
#include "presentation/reader/reader_remote_writer_queues.h"
#include "presentation/reader/sample_info.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/records/remote_endpoint_record.h"
#include "presentation/service/remote/remote_endpoint_property.h"
#include "presentation/tests/test_locators.h"
#include "presentation/tests/type_plugins/test_type_plugins.h"

namespace disctest {
namespace {

using korvane::test::udpv4Locator;

constexpr MIGRtpsGuidPrefix kPeer = {0x11, 0x22, 0x33};
constexpr MIGRtpsGuidPrefix kOtherPeer = {0x11, 0x22, 0x34};
constexpr MIGRtpsGuidPrefix kUnknownPeer = {0x55, 0x66, 0x77};

// An endpoint of a participant: a keyed user writer (kind 0x02) or reader (0x07) by index.
MIGRtpsGuid writerOf(const MIGRtpsGuidPrefix &prefix, uint32_t index) { return {prefix, (index << 8) | 0x02}; }
MIGRtpsGuid readerOf(const MIGRtpsGuidPrefix &prefix, uint32_t index) { return {prefix, (index << 8) | 0x07}; }

// The discovered-by record of an announcement from the participant's publication announcer.
DISCDiscoveredBy announcedBy(const MIGRtpsGuidPrefix &prefix) { return {{prefix, 0x000003C2}, {5, 0}}; }

class EndpointServicesTest : public ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    if (HasFatalFailure()) return;
    first_ = recordingEdp("first")->plugin;
    second_ = recordingEdp("second")->plugin;
    ASSERT_TRUE(first_ != nullptr && second_ != nullptr) << log_.text();
    ASSERT_EQ(1, enableParticipant()) << log_.text();
    int failReason = 0;
    ASSERT_EQ(1, ops()->enable(ops(), &failReason, worker_)) << log_.text();
    for (const MIGRtpsGuidPrefix &peer : {kPeer, kOtherPeer}) {
      assertPeer(peer);
      if (HasFatalFailure()) return;
    }
    REDAFastBufferPoolInfo info{};
    REDAFastBufferPool_getInfo(manager_->_cookieAssertedEntitiesPool, &info);
    entriesBefore_ = info.buffersInUse;
    log_.clear();
  }

  void TearDown() override {
    // What a test left asserted goes from the service, so that its topic types go with it.
    for (const MIGRtpsGuid &g : touched_) {
      int failReason = 0;
      PRESParticipant_removeRemoteEndpoint(participant_, &failReason, DISC_PUBLISH_SUBSCRIBE_SERVICE_ID, &g, worker_);
    }
    if (builtinReader_ != nullptr) {
      // The reader goes, with its store, as the created endpoint it was made as, and its group with it.
      builtinReader_->parent.state.store(PRES_ENTITY_STATE_CREATED);
      manager_->builtinTopics[builtinKind_] = {};
      drainService();
    }
    ManagerTest::TearDown();
  }

  // Tells the presentation participant of a remote participant, as participant discovery does.
  void assertPeer(const MIGRtpsGuidPrefix &peer) {
    PRESRemoteParticipantProperty p;
    PRESRemoteParticipantProperty_initialize(&p);
    p.parameter.protocolVersion = 0x0203;
    p.parameter.vendorId = 0x0101;
    p.parameter.participantLivelinessLeaseDuration = {10, 0};
    p.parameter.metatrafficUnicastLocators.count = 1;
    p.parameter.metatrafficUnicastLocators.locators[0] = udpv4Locator(127, 0, 0, 1, 7410);
    p.parameter.defaultUnicastLocators.count = 1;
    p.parameter.defaultUnicastLocators.locators[0] = udpv4Locator(127, 0, 0, 1, 7411);
    int reason = 0;
    ASSERT_EQ(1, PRESParticipant_assertRemoteParticipantWithDefaultVerifiedProperty(participant_, &reason,
                                                                                    &p.parameter, &peer, &p, worker_))
        << std::hex << reason << "\n"
        << log_.text();
  }

  // The discovery data of a remote writer or reader: reliable, one unicast locator, topic
  // "Praline" of type "Shape".
  template <typename Parameter>
  void fill(Parameter *p, uint32_t port) {
    std::strcpy(topic_, "Praline");
    std::strcpy(type_, "Shape");
    p->topic = topic_;
    p->typeName = type_;
    p->reliabilityQosPolicy.kind = 2;
    p->unicastLocator.count = 1;
    p->unicastLocator.locators[0] = udpv4Locator(127, 0, 0, 1, port);
    p->unicastLocatorEmpty = 0;
  }
  DISCBuiltinTopicPublicationData publication(const MIGRtpsGuid &guid) {
    PRESPsRemoteWriterProperty property;
    PRESPsRemoteWriterProperty_initialize(&property);
    writerParameter_ = property.parameter;
    fill(&writerParameter_, 7411);
    touched_.push_back(guid);
    return {{guid.prefix, 0x1C1}, guid, &writerParameter_};
  }
  DISCBuiltinTopicSubscriptionData subscription(const MIGRtpsGuid &guid) {
    PRESPsRemoteReaderProperty property;
    PRESPsRemoteReaderProperty_initialize(&property);
    readerParameter_ = property.parameter;
    fill(&readerParameter_, 7412);
    touched_.push_back(guid);
    return {{guid.prefix, 0x1C1}, guid, &readerParameter_};
  }

  int assertWriter(DISCEndpointDiscoveryPlugin *plugin, const MIGRtpsGuid &guid,
                   const DISCCookieHandle *cookie = nullptr, int *failReason = nullptr) {
    const DISCBuiltinTopicPublicationData data = publication(guid);
    const DISCDiscoveredBy by = announcedBy(guid.prefix);
    return DISCEndpointDiscoveryPlugin_assertRemoteWriter(plugin, failReason, &data, &by, cookie, worker_);
  }
  int assertReader(DISCEndpointDiscoveryPlugin *plugin, const MIGRtpsGuid &guid,
                   const DISCCookieHandle *cookie = nullptr) {
    const DISCBuiltinTopicSubscriptionData data = subscription(guid);
    const DISCDiscoveredBy by = announcedBy(guid.prefix);
    return DISCEndpointDiscoveryPlugin_assertRemoteReader(plugin, nullptr, &data, &by, cookie, worker_);
  }

  // The manager's record of a remote writer (kind 1) or reader (kind 2), copied out.
  bool record(int32_t kind, const MIGRtpsGuid &guid, DISCRemoteEndpointRW *rw = nullptr) {
    REDACursor *c = startCursor(kind == DISC_BUILTIN_TOPIC_KIND_PUBLICATION ? manager_->remoteWriterCursorPerWorker
                                                                            : manager_->remoteReaderCursorPerWorker);
    if (c == nullptr) return false;
    bool found = REDACursor_gotoKeyEqual(c, nullptr, &guid) != 0;
    if (found && rw != nullptr) {
      found = REDACursor_copyReadWriteArea(c, nullptr, rw, static_cast<int>(sizeof *rw), 0, 0) != 0;
    }
    REDACursor_finish(c);
    return found;
  }
  DISCRemoteEndpointRW writerRecord(const MIGRtpsGuid &guid) {
    DISCRemoteEndpointRW rw{};
    EXPECT_TRUE(record(DISC_BUILTIN_TOPIC_KIND_PUBLICATION, guid, &rw)) << log_.text();
    return rw;
  }

  // Whether the publish/subscribe service holds the remote writer.
  bool serviceKnowsWriter(const MIGRtpsGuid &guid) {
    auto *c = static_cast<REDACursor *>(
        REDAWorker_assertObject(worker_, service_->tables.remoteWriterCursor[1]->_objectPerWorker));
    if (!REDACursor_start(c, nullptr)) return false;
    const bool found = REDACursor_gotoKeyEqual(c, nullptr, &guid) != 0;
    REDACursor_finish(c);
    return found;
  }

  // The number of entries in the cookie's list of the kind (-1 when the cookie is gone).
  int32_t cookieEntries(const DISCCookieHandle &cookie, int32_t kind) {
    REDACursor *c = startCursor(manager_->cookieCursorPerWorker[0]);
    if (c == nullptr) return -1;
    int32_t n = -1;
    if (REDACursor_gotoWeakReference(c, nullptr, &cookie.cookieWR)) {
      DISCCookieRW rw;
      if (REDACursor_copyReadWriteArea(c, nullptr, &rw, static_cast<int>(sizeof rw), 0, 0)) {
        n = rw.entityList[kind]._size;
      }
    }
    REDACursor_finish(c);
    return n;
  }
  // The asserted-entities pool's buffers lent since the test's start.
  int32_t entriesLent() {
    REDAFastBufferPoolInfo info{};
    REDAFastBufferPool_getInfo(manager_->_cookieAssertedEntitiesPool, &info);
    return info.buffersInUse - entriesBefore_;
  }

  DISCCookieHandle cookie(DISCEndpointDiscoveryPlugin *plugin, uint32_t word) {
    DISCCookieHandle handle{};
    const QEXEventGeneratorListenerStorage value = storageOf(word);
    EXPECT_EQ(1, DISCEndpointDiscoveryPlugin_assertCookie(plugin, nullptr, &handle, &value, worker_)) << log_.text();
    return handle;
  }

  // A built-in reader registered with the manager for a kind: a virtual reader of the service
  // whose store keeps every sample of the keyed test type; the transform writes the announced
  // endpoint's (or participant's) GUID into the sample and notes the endpoint data it is handed.
  void makeBuiltinReader(int32_t kind, const char *topicName) {
    PRESTopic *topic = makeTopic(topicName);
    int failReason = 0;
    PRESGroup *subscriber = ops()->createGroup(ops(), &failReason, nullptr, 0x09, nullptr, nullptr, 0, nullptr, worker_);
    ASSERT_TRUE(topic != nullptr && subscriber != nullptr) << log_.text();
    builtinReader_ = ops()->createLocalEndpoint(ops(), &failReason, nullptr, subscriber, &topic->localTopicWR,
                                                &typePlugin_, 0x3D, nullptr, nullptr, 0, worker_);
    ASSERT_NE(builtinReader_, nullptr) << std::hex << failReason << log_.text();
    builtinKind_ = kind;
    auto *rw = reinterpret_cast<PRESPsServiceReaderRW *>(reinterpret_cast<char *>(builtinReader_) -
                                                         offsetof(PRESPsServiceReaderRW, endpoint));
    rw->_isReliable = 0;
    // The endpoint data enabling gives the reader (its type plug-in's attachment).
    rw->endpointData = sampleType_.endpointData();
    PRESCstReaderCollatorProperty property;
    PRESCstReaderCollatorProperty_getDefault(&property);
    property.guid = builtinReader_->parent.guid;
    property.virtualGuid = builtinReader_->parent.guid;
    property.topicName = const_cast<char *>(topicName);
    property.typeName = const_cast<char *>("TestKey8");
    property.historyQos.kind = PRES_KEEP_ALL_HISTORY_QOS;
    rw->_collator = PRESCstReaderCollator_new(&property, nullptr, nullptr, &sampleType_.plugin,
                                              sampleType_.endpointData(), clock(), nullptr, nullptr, nullptr, nullptr,
                                              nullptr, rw);
    ASSERT_NE(rw->_collator, nullptr) << log_.text();
    builtinCollator_ = rw->_collator;
    builtinEndpointData_ = rw->endpointData;
    transformEndpointData().clear();
    builtinReader_->parent.state.store(PRES_ENTITY_STATE_ENABLED);
    const DISCBuiltinTopicTransformFunction participantTransform = [](void *readerSample,
                                                                      const void *discoverySample,
                                                                      void *endpointData) {
      transformEndpointData().push_back(endpointData);
      static_cast<korvane::test::TestTypeSample *>(readerSample)->guid =
          static_cast<const DISCBuiltinTopicParticipantData *>(discoverySample)->guid;
      return 1;
    };
    const DISCBuiltinTopicTransformFunction publicationTransform = [](void *readerSample,
                                                                      const void *discoverySample,
                                                                      void *endpointData) {
      transformEndpointData().push_back(endpointData);
      static_cast<korvane::test::TestTypeSample *>(readerSample)->guid =
          static_cast<const DISCBuiltinTopicPublicationData *>(discoverySample)->guid;
      return 1;
    };
    ASSERT_EQ(1, DISCPluginManager_registerBuiltinTopic(
                     manager_, kind, reinterpret_cast<PRESPsReader *>(builtinReader_),
                     kind == DISC_BUILTIN_TOPIC_KIND_PARTICIPANT ? participantTransform : publicationTransform,
                     worker_))
        << log_.text();
  }
  void makeBuiltinPublicationReader() { makeBuiltinReader(DISC_BUILTIN_TOPIC_KIND_PUBLICATION, "DCPSPublication"); }
  // The endpoint data each call of the built-in transform was handed, in call order.
  static std::vector<void *> &transformEndpointData() {
    static std::vector<void *> seen;
    return seen;
  }
  // What the built-in reader's store holds, taken: each sample's valid-data flag and instance state.
  struct Taken {
    int32_t validData = 0;
    int32_t instanceState = 0;
    MIGRtpsGuid guid{};
    PRESDdsTime sourceTimestamp{};
  };
  std::vector<Taken> takeBuiltin() {
    std::vector<Taken> out;
    void **data = nullptr;
    void **infos = nullptr;
    int32_t dataCount = 0, infoCount = 0, success = 0;
    uint32_t readState = 0;
    uint32_t queryState[33] = {};
    if (PRESCstReaderCollator_take(builtinCollator_, &success, &data, &dataCount, &infos, &infoCount, -1,
                                   PRES_ANY_STATE_MASK, PRES_ANY_STATE_MASK, PRES_ANY_STATE_MASK, -1, nullptr,
                                   &readState, queryState, worker_) != 1) {
      ADD_FAILURE() << log_.text();
      return out;
    }
    for (int32_t i = 0; i < infoCount; ++i) {
      const auto *info = static_cast<const PRESSampleInfo *>(infos[i]);
      Taken t;
      t.validData = info->valid_data;
      t.instanceState = info->instance_state;
      t.sourceTimestamp = info->source_timestamp;
      if (info->valid_data && i < dataCount) t.guid = static_cast<const korvane::test::TestTypeSample *>(data[i])->guid;
      out.push_back(t);
    }
    if (infoCount > 0 || data != nullptr || infos != nullptr) {
      PRESCstReaderCollator_finish(builtinCollator_, data, dataCount, infos, infoCount, &readState, queryState,
                                   worker_);
    }
    return out;
  }

  DISCEndpointDiscoveryPlugin *first_ = nullptr;
  DISCEndpointDiscoveryPlugin *second_ = nullptr;
  PRESPsPublicationParameter writerParameter_{};
  PRESPsSubscriptionParameter readerParameter_{};
  char topic_[256] = {};
  char type_[256] = {};
  std::vector<MIGRtpsGuid> touched_;
  int32_t entriesBefore_ = 0;
  korvane::test::TestType sampleType_{korvane::test::TestTypeKind::Key8};
  PRESLocalEndpoint *builtinReader_ = nullptr;
  PRESCstReaderCollator *builtinCollator_ = nullptr;
  void *builtinEndpointData_ = nullptr;
  int32_t builtinKind_ = DISC_BUILTIN_TOPIC_KIND_PUBLICATION;
};

TEST_F(EndpointServicesTest, AssertingTwiceCountsThePluginOnceAndASecondPluginTwice) {
  const MIGRtpsGuid w = writerOf(kPeer, 1);
  int failReason = 0;
  ASSERT_EQ(1, assertWriter(first_, w, nullptr, &failReason)) << log_.text();
  EXPECT_EQ(1, failReason);
  const DISCRemoteEndpointRW once = writerRecord(w);
  EXPECT_EQ(1, once._numEdpAsserters);
  EXPECT_EQ(1, once._edpAsserted[first_->_parent.index]);
  EXPECT_TRUE(serviceKnowsWriter(w)) << log_.text();

  ASSERT_EQ(1, assertWriter(first_, w)) << log_.text();
  const DISCRemoteEndpointRW twice = writerRecord(w);
  EXPECT_EQ(1, twice._numEdpAsserters) << "a plug-in counts once however often it asserts";
  EXPECT_EQ(once._assertSerial + 1, twice._assertSerial);

  ASSERT_EQ(1, assertWriter(second_, w)) << log_.text();
  const DISCRemoteEndpointRW both = writerRecord(w);
  EXPECT_EQ(2, both._numEdpAsserters);
  EXPECT_EQ(1, both._edpAsserted[first_->_parent.index]);
  EXPECT_EQ(1, both._edpAsserted[second_->_parent.index]);

  // The read-only area names the creating plug-in's service and holds an empty reference.
  REDACursor *c = startCursor(manager_->remoteWriterCursorPerWorker);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(1, REDACursor_gotoKeyEqual(c, nullptr, &w));
  const auto *ro = static_cast<const DISCRemoteEndpointRO *>(REDACursor_getReadOnlyArea(c));
  EXPECT_EQ(DISC_PUBLISH_SUBSCRIBE_SERVICE_ID, ro->serviceId);
  EXPECT_EQ(nullptr, ro->reference._manager);
  EXPECT_EQ(0xFFFFFFFFu, ro->reference._referentIndex);
  REDACursor_finish(c);
}

TEST_F(EndpointServicesTest, TheBuiltinReaderGetsEachAssertionAndTheEndOfTheEndpoint) {
  makeBuiltinPublicationReader();
  if (HasFatalFailure()) return;
  const MIGRtpsGuid w = writerOf(kPeer, 1);
  ASSERT_EQ(1, assertWriter(first_, w)) << log_.text();
  ASSERT_EQ(1, assertWriter(first_, w)) << log_.text();
  std::vector<Taken> taken = takeBuiltin();
  ASSERT_EQ(2u, taken.size()) << "one data sample per assertion";
  // The store hands the registered transform the reader's own endpoint data (its pools live there).
  ASSERT_NE(nullptr, builtinEndpointData_);
  EXPECT_EQ((std::vector<void *>{builtinEndpointData_, builtinEndpointData_}), transformEndpointData());
  for (const Taken &t : taken) {
    EXPECT_EQ(1, t.validData);
    EXPECT_EQ(0, MIGRtpsGuid_compare(&w, &t.guid));
    EXPECT_EQ(5, t.sourceTimestamp.sec) << "the announcement's source time";
  }

  // A second plug-in's withdrawal while another asserts reaches nobody; the last one's does.
  ASSERT_EQ(1, assertWriter(second_, w)) << log_.text();
  EXPECT_EQ(1u, takeBuiltin().size());
  ASSERT_EQ(1, DISCEndpointDiscoveryPlugin_unregisterRemoteWriter(first_, nullptr, &w, nullptr, worker_));
  EXPECT_EQ(0u, takeBuiltin().size());
  ASSERT_EQ(1, DISCEndpointDiscoveryPlugin_removeRemoteWriter(second_, nullptr, &w, nullptr, worker_));
  taken = takeBuiltin();
  ASSERT_EQ(1u, taken.size());
  EXPECT_EQ(0, taken[0].validData);
  EXPECT_EQ(PRES_NOT_ALIVE_DISPOSED_INSTANCE_STATE, taken[0].instanceState);

  // A built-in endpoint never reaches the built-in reader.
  const MIGRtpsGuid builtin = {kPeer, 0x000003C2};
  ASSERT_EQ(1, assertWriter(first_, builtin)) << log_.text();
  EXPECT_EQ(0u, takeBuiltin().size());
  EXPECT_TRUE(record(DISC_BUILTIN_TOPIC_KIND_PUBLICATION, builtin));
}

// The participant kind takes the same path: the store calls the registered transform itself, with
// the reader's endpoint data, and a dispose reaches the reader without calling it.
TEST_F(EndpointServicesTest, TheBuiltinParticipantReaderGetsTheTransformedSample) {
  makeBuiltinReader(DISC_BUILTIN_TOPIC_KIND_PARTICIPANT, "DCPSParticipant");
  if (HasFatalFailure()) return;
  const MIGRtpsGuid peer = {kPeer, 0x000001C1};
  DISCBuiltinTopicParticipantData data{};
  data.guid = peer;
  DISCParticipantReport report;
  DISCParticipantReport_make(&report, manager_, nullptr);
  DISCParticipantReport_deliver(&report, manager_, &peer, &data, PRES_PS_READER_SAMPLE_KIND_DATA, "test", worker_);
  std::vector<Taken> taken = takeBuiltin();
  ASSERT_EQ(1u, taken.size()) << log_.text();
  EXPECT_EQ(1, taken[0].validData);
  EXPECT_EQ(0, MIGRtpsGuid_compare(&peer, &taken[0].guid));
  ASSERT_NE(nullptr, builtinEndpointData_);
  EXPECT_EQ((std::vector<void *>{builtinEndpointData_}), transformEndpointData());

  DISCParticipantReport_deliver(&report, manager_, &peer, nullptr, PRES_PS_READER_SAMPLE_KIND_DISPOSE, "test",
                                worker_);
  taken = takeBuiltin();
  ASSERT_EQ(1u, taken.size()) << log_.text();
  EXPECT_EQ(0, taken[0].validData);
  EXPECT_EQ(PRES_NOT_ALIVE_DISPOSED_INSTANCE_STATE, taken[0].instanceState);
  EXPECT_EQ(1u, transformEndpointData().size()) << "a dispose carries no data to transform";
}

TEST_F(EndpointServicesTest, UnregisteringByOneOfTwoPluginsKeepsTheEndpointUntilTheOtherWithdraws) {
  const MIGRtpsGuid w = writerOf(kPeer, 1);
  const DISCCookieHandle c = cookie(first_, 7);
  ASSERT_EQ(1, assertWriter(first_, w, &c)) << log_.text();
  ASSERT_EQ(1, assertWriter(second_, w)) << log_.text();
  const DISCDiscoveredBy by = announcedBy(kPeer);

  ASSERT_EQ(1, DISCEndpointDiscoveryPlugin_unregisterRemoteWriter(first_, nullptr, &w, &by, worker_)) << log_.text();
  const DISCRemoteEndpointRW left = writerRecord(w);
  EXPECT_EQ(1, left._numEdpAsserters);
  EXPECT_EQ(0, left._edpAsserted[first_->_parent.index]);
  // The withdrawing plug-in's cookie no longer lists the endpoint.
  EXPECT_EQ(nullptr, left._edpAssertedEntity[first_->_parent.index]);
  EXPECT_EQ(0, cookieEntries(c, DISC_BUILTIN_TOPIC_KIND_PUBLICATION));
  EXPECT_EQ(0, entriesLent());
  EXPECT_TRUE(serviceKnowsWriter(w)) << "nothing is reported while another plug-in asserts the endpoint";
  EXPECT_FALSE(log_.contains("fully unregistered remote endpoint")) << log_.text();

  // A plug-in that no longer asserts the endpoint changes nothing.
  ASSERT_EQ(1, DISCEndpointDiscoveryPlugin_unregisterRemoteWriter(first_, nullptr, &w, &by, worker_));
  EXPECT_TRUE(log_.contains("remote endpoint not previously asserted by plugin: 0X11,0X22,0X33,0X102")) << log_.text();
  EXPECT_EQ(1, writerRecord(w)._numEdpAsserters);

  ASSERT_EQ(1, DISCEndpointDiscoveryPlugin_unregisterRemoteWriter(second_, nullptr, &w, &by, worker_)) << log_.text();
  EXPECT_FALSE(record(DISC_BUILTIN_TOPIC_KIND_PUBLICATION, w));
  EXPECT_TRUE(log_.contains("fully unregistered remote endpoint: 0X11,0X22,0X33,0X102")) << log_.text();
  EXPECT_TRUE(log_.contains("remote entity unregistered: 0X11,0X22,0X33,0X102")) << log_.text();

  // Without a record the unregistration succeeds with its remote-status message.
  log_.clear();
  ASSERT_EQ(1, DISCEndpointDiscoveryPlugin_unregisterRemoteWriter(second_, nullptr, &w, &by, worker_));
  EXPECT_TRUE(log_.contains("remote endpoint not known by plugin: 0X11,0X22,0X33,0X102")) << log_.text();
}

TEST_F(EndpointServicesTest, RemovalByAnyPluginEndsTheEndpointForEveryPlugin) {
  const MIGRtpsGuid r = readerOf(kPeer, 3);
  const DISCCookieHandle c = cookie(first_, 7);
  ASSERT_EQ(1, assertReader(first_, r, &c)) << log_.text();
  ASSERT_EQ(1, assertReader(second_, r)) << log_.text();
  ASSERT_TRUE(record(DISC_BUILTIN_TOPIC_KIND_SUBSCRIPTION, r));
  ASSERT_EQ(1, DISCEndpointDiscoveryPlugin_removeRemoteReader(second_, nullptr, &r, nullptr, worker_)) << log_.text();
  EXPECT_FALSE(record(DISC_BUILTIN_TOPIC_KIND_SUBSCRIPTION, r));
  EXPECT_TRUE(log_.contains("remote entity removed from database: 0X11,0X22,0X33,0X307")) << log_.text();
  // The endpoint's entry under the other plug-in's cookie goes with it.
  EXPECT_EQ(0, cookieEntries(c, DISC_BUILTIN_TOPIC_KIND_SUBSCRIPTION));
  EXPECT_EQ(0, entriesLent());
  // Removing it again finds no record and succeeds.
  EXPECT_EQ(1, DISCEndpointDiscoveryPlugin_removeRemoteReader(first_, nullptr, &r, nullptr, worker_));
  EXPECT_TRUE(log_.contains("remote endpoint not previously asserted by plugin: 0X11,0X22,0X33,0X307")) << log_.text();
}

// The service no longer knowing the endpoint (0x020D1008) is no failure: the record goes all the same.
TEST_F(EndpointServicesTest, AnEndpointTheServiceNoLongerKnowsIsStillRemoved) {
  const MIGRtpsGuid w = writerOf(kPeer, 1);
  ASSERT_EQ(1, assertWriter(first_, w)) << log_.text();
  int failReason = 0;
  ASSERT_EQ(1, PRESParticipant_removeRemoteEndpoint(participant_, &failReason, DISC_PUBLISH_SUBSCRIBE_SERVICE_ID, &w,
                                                    worker_));
  ASSERT_FALSE(serviceKnowsWriter(w));
  log_.clear();
  EXPECT_EQ(1, DISCEndpointDiscoveryPlugin_removeRemoteWriter(first_, &failReason, &w, nullptr, worker_)) << log_.text();
  EXPECT_EQ(1, failReason);
  EXPECT_FALSE(record(DISC_BUILTIN_TOPIC_KIND_PUBLICATION, w));
  EXPECT_FALSE(log_.contains("!remove remote endpoint")) << log_.text();
}

// Assertions that store nothing: the local participant's own endpoint, an endpoint of a participant
// the presentation participant does not know, and one announced by another participant's writer.
TEST_F(EndpointServicesTest, AssertionsThatStoreNothing) {
  struct Row {
    const char *name;
    MIGRtpsGuid guid;
    DISCDiscoveredBy by;
    int result;
    int failReason;
    const char *message;
  };
  const MIGRtpsGuidPrefix own = participant_->_parent.guid.prefix;
  const Row rows[] = {
      {"own participant", writerOf(own, 1), announcedBy(own), 0, DISC_FAIL_REASON_OWN_PARTICIPANT,
       "plugin asserting participant's own entity (ignored)"},
      {"unknown participant", writerOf(kUnknownPeer, 1), announcedBy(kUnknownPeer), 1, 1,
       "remote participant of remote endpoint not previously asserted"},
      // A participant announces only its own endpoints: kPeer's writer naming kOtherPeer's endpoint.
      {"another participant's announcer", writerOf(kOtherPeer, 1), announcedBy(kPeer), 1, 1,
       "remote endpoint announced by another participant's writer (dropped)"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    log_.clear();
    const DISCBuiltinTopicPublicationData data = publication(row.guid);
    int failReason = 0;
    EXPECT_EQ(row.result,
              DISCEndpointDiscoveryPlugin_assertRemoteWriter(first_, &failReason, &data, &row.by, nullptr, worker_));
    EXPECT_EQ(row.failReason, failReason);
    EXPECT_TRUE(log_.contains(row.message)) << log_.text();
    EXPECT_FALSE(record(DISC_BUILTIN_TOPIC_KIND_PUBLICATION, row.guid));
    EXPECT_FALSE(serviceKnowsWriter(row.guid));
  }
}

TEST_F(EndpointServicesTest, AThousandReassertionsUnderOneCookieKeepOneEntry) {
  const DISCCookieHandle c = cookie(first_, 7);
  const MIGRtpsGuid w = writerOf(kPeer, 1);
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(1, assertWriter(first_, w, &c)) << i << "\n" << log_.text();
  }
  EXPECT_EQ(1, cookieEntries(c, DISC_BUILTIN_TOPIC_KIND_PUBLICATION));
  EXPECT_EQ(1, entriesLent());
  EXPECT_NE(nullptr, writerRecord(w)._edpAssertedEntity[first_->_parent.index]);
  // Under a second cookie of the same plug-in the endpoint stays listed under the first only.
  const DISCCookieHandle other = cookie(first_, 8);
  ASSERT_EQ(1, assertWriter(first_, w, &other)) << log_.text();
  EXPECT_EQ(0, cookieEntries(other, DISC_BUILTIN_TOPIC_KIND_PUBLICATION));
  // The plug-in's withdrawal gives its entry back.
  ASSERT_EQ(1, DISCEndpointDiscoveryPlugin_unregisterRemoteWriter(first_, nullptr, &w, nullptr, worker_));
  EXPECT_EQ(0, cookieEntries(c, DISC_BUILTIN_TOPIC_KIND_PUBLICATION));
  EXPECT_EQ(0, entriesLent());
}

TEST_F(EndpointServicesTest, RemovalByCookieTakesTheKindListedUnderTheCookie) {
  const DISCCookieHandle c = cookie(first_, 7);
  const MIGRtpsGuid w1 = writerOf(kPeer, 1);
  const MIGRtpsGuid w2 = writerOf(kOtherPeer, 2);
  const MIGRtpsGuid w3 = writerOf(kPeer, 3);
  const MIGRtpsGuid r1 = readerOf(kPeer, 4);
  ASSERT_EQ(1, assertWriter(first_, w1, &c)) << log_.text();
  ASSERT_EQ(1, assertWriter(first_, w2, &c)) << log_.text();
  ASSERT_EQ(1, assertWriter(first_, w3)) << log_.text();
  ASSERT_EQ(1, assertReader(first_, r1, &c)) << log_.text();
  // w2 is asserted by the other plug-in as well: removal ends it all the same.
  ASSERT_EQ(1, assertWriter(second_, w2)) << log_.text();
  ASSERT_EQ(2, cookieEntries(c, DISC_BUILTIN_TOPIC_KIND_PUBLICATION));

  // Only the plug-in that asserted the cookie may use its handle.
  EXPECT_EQ(0, DISCEndpointDiscoveryPlugin_removeRemoteWritersByCookie(second_, nullptr, &c, nullptr, worker_));
  EXPECT_TRUE(log_.contains("bad parameter cookieHandle->_plugin")) << log_.text();
  EXPECT_TRUE(record(DISC_BUILTIN_TOPIC_KIND_PUBLICATION, w1));

  log_.clear();
  ASSERT_EQ(1, DISCEndpointDiscoveryPlugin_removeRemoteWritersByCookie(first_, nullptr, &c, nullptr, worker_))
      << log_.text();
  EXPECT_TRUE(log_.contains("plugin removing 2 remote entities by cookie")) << log_.text();
  EXPECT_FALSE(record(DISC_BUILTIN_TOPIC_KIND_PUBLICATION, w1));
  EXPECT_FALSE(record(DISC_BUILTIN_TOPIC_KIND_PUBLICATION, w2));
  EXPECT_FALSE(serviceKnowsWriter(w1));
  EXPECT_FALSE(serviceKnowsWriter(w2));
  EXPECT_TRUE(record(DISC_BUILTIN_TOPIC_KIND_PUBLICATION, w3)) << "not asserted under the cookie";
  EXPECT_TRUE(record(DISC_BUILTIN_TOPIC_KIND_SUBSCRIPTION, r1)) << "another kind";
  EXPECT_EQ(0, cookieEntries(c, DISC_BUILTIN_TOPIC_KIND_PUBLICATION));
  EXPECT_EQ(1, cookieEntries(c, DISC_BUILTIN_TOPIC_KIND_SUBSCRIPTION));
  EXPECT_EQ(1, entriesLent());

  // A kind with no entries: success without a message.
  log_.clear();
  EXPECT_EQ(1, DISCEndpointDiscoveryPlugin_removeRemoteWritersByCookie(first_, nullptr, &c, nullptr, worker_));
  EXPECT_FALSE(log_.contains("by cookie")) << log_.text();

  ASSERT_EQ(1, DISCEndpointDiscoveryPlugin_removeRemoteReadersByCookie(first_, nullptr, &c, nullptr, worker_))
      << log_.text();
  EXPECT_FALSE(record(DISC_BUILTIN_TOPIC_KIND_SUBSCRIPTION, r1));
  EXPECT_EQ(0, entriesLent());
}

TEST_F(EndpointServicesTest, UnregistrationByCookieWithdrawsOnlyThisPlugin) {
  const DISCCookieHandle c = cookie(first_, 7);
  const MIGRtpsGuid shared = writerOf(kPeer, 1);
  const MIGRtpsGuid alone = writerOf(kPeer, 2);
  ASSERT_EQ(1, assertWriter(first_, shared, &c)) << log_.text();
  ASSERT_EQ(1, assertWriter(second_, shared)) << log_.text();
  ASSERT_EQ(1, assertWriter(first_, alone, &c)) << log_.text();
  ASSERT_EQ(1, DISCEndpointDiscoveryPlugin_unregisterRemoteWritersByCookie(first_, nullptr, &c, nullptr, worker_))
      << log_.text();
  const DISCRemoteEndpointRW rw = writerRecord(shared);
  EXPECT_EQ(1, rw._numEdpAsserters);
  EXPECT_EQ(0, rw._edpAsserted[first_->_parent.index]);
  EXPECT_EQ(nullptr, rw._edpAssertedEntity[first_->_parent.index]);
  EXPECT_TRUE(serviceKnowsWriter(shared));
  EXPECT_FALSE(record(DISC_BUILTIN_TOPIC_KIND_PUBLICATION, alone));
  EXPECT_TRUE(log_.contains("fully unregistered remote endpoint: 0X11,0X22,0X33,0X202")) << log_.text();
  EXPECT_FALSE(log_.contains("fully unregistered remote endpoint: 0X11,0X22,0X33,0X102")) << log_.text();
  EXPECT_EQ(0, cookieEntries(c, DISC_BUILTIN_TOPIC_KIND_PUBLICATION));
  EXPECT_EQ(0, entriesLent());
}

// A cookie removed while endpoints are listed under it: their records no longer point at the
// entries it gave back, so the endpoints' later withdrawal and removal give nothing back again.
TEST_F(EndpointServicesTest, ACookieRemovedBeforeItsEndpointsLeavesThemAsserted) {
  DISCCookieHandle c = cookie(first_, 7);
  const MIGRtpsGuid w1 = writerOf(kPeer, 1);
  const MIGRtpsGuid w2 = writerOf(kPeer, 2);
  ASSERT_EQ(1, assertWriter(first_, w1, &c)) << log_.text();
  ASSERT_EQ(1, assertWriter(first_, w2, &c)) << log_.text();
  ASSERT_EQ(2, entriesLent());
  ASSERT_EQ(1, DISCEndpointDiscoveryPlugin_removeCookie(first_, nullptr, &c, worker_)) << log_.text();
  EXPECT_EQ(0, entriesLent());
  EXPECT_EQ(nullptr, writerRecord(w1)._edpAssertedEntity[first_->_parent.index]);
  EXPECT_TRUE(serviceKnowsWriter(w1)) << "forgetting a cookie leaves its endpoints asserted";

  // The pool hands its buffers out again; the old entries must not come back through the records.
  const DISCCookieHandle next = cookie(first_, 9);
  ASSERT_EQ(1, assertReader(first_, readerOf(kPeer, 3), &next)) << log_.text();
  ASSERT_EQ(1, entriesLent());
  ASSERT_EQ(1, DISCEndpointDiscoveryPlugin_unregisterRemoteWriter(first_, nullptr, &w1, nullptr, worker_));
  ASSERT_EQ(1, DISCEndpointDiscoveryPlugin_removeRemoteWriter(first_, nullptr, &w2, nullptr, worker_));
  EXPECT_EQ(1, entriesLent());
  EXPECT_EQ(1, cookieEntries(next, DISC_BUILTIN_TOPIC_KIND_SUBSCRIPTION));
  // A by-cookie operation with the dropped handle fails at the cookie's record.
  EXPECT_EQ(0, DISCEndpointDiscoveryPlugin_removeRemoteWritersByCookie(first_, nullptr, &c, nullptr, worker_));
  EXPECT_TRUE(log_.contains("!goto WR DISC_Cookies")) << log_.text();
}

// An endpoint new to the manager whose cookie entry cannot be made (the handle's cookie is gone)
// is taken back from the service, with its record and a dispose for the built-in reader: nothing
// would ever remove it otherwise. An endpoint the manager knew stays as it was.
TEST_F(EndpointServicesTest, ANewEndpointWhoseCookieEntryFailsIsTakenBack) {
  makeBuiltinPublicationReader();
  if (HasFatalFailure()) return;
  DISCCookieHandle c = cookie(first_, 7);
  const MIGRtpsGuid known = writerOf(kPeer, 1);
  ASSERT_EQ(1, assertWriter(first_, known, &c)) << log_.text();
  ASSERT_EQ(1, DISCEndpointDiscoveryPlugin_removeCookie(first_, nullptr, &c, worker_)) << log_.text();
  takeBuiltin();

  const MIGRtpsGuid fresh = writerOf(kPeer, 2);
  log_.clear();
  EXPECT_EQ(0, assertWriter(first_, fresh, &c));
  EXPECT_TRUE(log_.contains("could not assert remote entity with cookie")) << log_.text();
  EXPECT_FALSE(serviceKnowsWriter(fresh)) << log_.text();
  EXPECT_FALSE(record(DISC_BUILTIN_TOPIC_KIND_PUBLICATION, fresh));
  std::vector<Taken> taken = takeBuiltin();
  ASSERT_EQ(2u, taken.size()) << "the data sample, then its dispose";
  EXPECT_EQ(1, taken[0].validData);
  EXPECT_EQ(0, MIGRtpsGuid_compare(&fresh, &taken[0].guid));
  EXPECT_EQ(0, taken[1].validData);
  for (const Taken &t : taken) EXPECT_EQ(PRES_NOT_ALIVE_DISPOSED_INSTANCE_STATE, t.instanceState);

  EXPECT_EQ(0, assertWriter(first_, known, &c));
  EXPECT_TRUE(serviceKnowsWriter(known)) << "known before: it stays";
  EXPECT_TRUE(record(DISC_BUILTIN_TOPIC_KIND_PUBLICATION, known));
  EXPECT_EQ(0, entriesLent());
  EXPECT_FALSE(log_.contains("!remove")) << log_.text();
}

TEST_F(EndpointServicesTest, UnregisteringAParticipantsEndpointsLeavesTheNextParticipantsAlone) {
  const MIGRtpsGuid mine1 = writerOf(kPeer, 1);
  const MIGRtpsGuid mine2 = writerOf(kPeer, 2);
  const MIGRtpsGuid next = writerOf(kOtherPeer, 1);
  const MIGRtpsGuid reader = readerOf(kPeer, 3);
  for (const MIGRtpsGuid &g : {mine1, mine2, next}) ASSERT_EQ(1, assertWriter(first_, g)) << log_.text();
  ASSERT_EQ(1, assertReader(first_, reader)) << log_.text();
  const MIGRtpsGuid participantGuid = {kPeer, 0x1C1};

  for (int32_t kind : {DISC_BUILTIN_TOPIC_KIND_PARTICIPANT, DISC_BUILTIN_TOPIC_KIND_TOPIC}) {
    log_.clear();
    EXPECT_EQ(0, DISCEndpointDiscoveryPlugin_unregisterParticipantRemoteEndpoints(first_, nullptr, kind,
                                                                                 &participantGuid, nullptr, worker_));
    EXPECT_TRUE(log_.contains("!precondition: kind != DISC_BUILTIN_TOPIC_KIND_PUBLICATION && kind != "
                              "DISC_BUILTIN_TOPIC_KIND_SUBSCRIPTION"))
        << log_.text();
  }
  EXPECT_TRUE(record(DISC_BUILTIN_TOPIC_KIND_PUBLICATION, mine1));

  ASSERT_EQ(1, DISCEndpointDiscoveryPlugin_unregisterParticipantRemoteEndpoints(
                   first_, nullptr, DISC_BUILTIN_TOPIC_KIND_PUBLICATION, &participantGuid, nullptr, worker_))
      << log_.text();
  EXPECT_FALSE(record(DISC_BUILTIN_TOPIC_KIND_PUBLICATION, mine1));
  EXPECT_FALSE(record(DISC_BUILTIN_TOPIC_KIND_PUBLICATION, mine2));
  EXPECT_TRUE(record(DISC_BUILTIN_TOPIC_KIND_PUBLICATION, next));
  EXPECT_FALSE(log_.contains("0X11,0X22,0X34,0X102")) << log_.text();
  EXPECT_TRUE(record(DISC_BUILTIN_TOPIC_KIND_SUBSCRIPTION, reader)) << "another kind";

  // No record at or after the participant's first key: a warning and success.
  const MIGRtpsGuid last = {{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}, 0x1C1};
  log_.clear();
  EXPECT_EQ(1, DISCEndpointDiscoveryPlugin_unregisterParticipantRemoteEndpoints(
                   first_, nullptr, DISC_BUILTIN_TOPIC_KIND_PUBLICATION, &last, nullptr, worker_));
  EXPECT_TRUE(log_.contains("remote endpoint not previously asserted by plugin: 0XFFFFFFFF,0XFFFFFFFF,0XFFFFFFFF,0"))
      << log_.text();
}

// The remote writers and readers a peer can make the manager keep are bounded by default, and a
// new endpoint beyond the ceiling is refused: the first refusal is a line that names the endpoint
// and the ceiling, later ones are counted into one line at most every 10 s; a known endpoint is
// still re-asserted, and once one has gone the next new endpoint, of another peer, takes its place.
TEST_F(EndpointServicesTest, ANewEndpointBeyondTheCeilingIsRefusedWithOneLinePlusACount) {
  EXPECT_EQ(DISC_PLUGIN_MANAGER_REMOTE_ENDPOINT_MAX_DEFAULT, DISC_PLUGIN_MANAGER_PROPERTY_DEFAULT.remoteWriterAllocation.maximal);
  EXPECT_EQ(DISC_PLUGIN_MANAGER_REMOTE_ENDPOINT_MAX_DEFAULT, DISC_PLUGIN_MANAGER_PROPERTY_DEFAULT.remoteReaderAllocation.maximal);
  EXPECT_GT(DISC_PLUGIN_MANAGER_REMOTE_ENDPOINT_MAX_DEFAULT, 0);
  struct Row {
    const char *name;
    int32_t kind;
    const char *text;
  };
  const Row rows[] = {{"writers", DISC_BUILTIN_TOPIC_KIND_PUBLICATION, "remote writer "},
                      {"readers", DISC_BUILTIN_TOPIC_KIND_SUBSCRIPTION, "remote reader "}};
  constexpr int kCeiling = 3, kAnnounced = 40;
  manager_->property.remoteWriterAllocation.maximal = kCeiling;
  manager_->property.remoteReaderAllocation.maximal = kCeiling;
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const bool writers = row.kind == DISC_BUILTIN_TOPIC_KIND_PUBLICATION;
    auto guidOf = [&](const MIGRtpsGuidPrefix &p, uint32_t i) { return writers ? writerOf(p, i) : readerOf(p, i); };
    auto assertOne = [&](const MIGRtpsGuid &g) { return writers ? assertWriter(first_, g) : assertReader(first_, g); };
    log_.clear();
    int refused = 0;
    for (uint32_t i = 1; i <= kAnnounced; ++i) refused += assertOne(guidOf(kPeer, i)) == 0 ? 1 : 0;
    EXPECT_EQ(kAnnounced - kCeiling, refused);
    for (uint32_t i = 1; i <= kAnnounced; ++i) {
      EXPECT_EQ(i <= kCeiling, record(row.kind, guidOf(kPeer, i))) << "endpoint " << i;
    }
    char line[96];
    std::snprintf(line, sizeof line, "%s0X%X,0X%X,0X%X,0X", row.text, kPeer.hostId, kPeer.appId, kPeer.instanceId);
    EXPECT_EQ(1, log_.count("remote endpoint maximum 3 reached")) << log_.text();
    EXPECT_EQ(1, log_.count(line)) << log_.text();
    EXPECT_EQ(0, log_.count("!assert remote endpoint")) << log_.text();
    // A known endpoint is re-asserted at the ceiling.
    EXPECT_EQ(1, assertOne(guidOf(kPeer, 1))) << log_.text();
    // Room made: an endpoint of another peer is taken.
    int failReason = 0;
    const MIGRtpsGuid gone = guidOf(kPeer, 2);
    ASSERT_EQ(1, writers ? DISCEndpointDiscoveryPlugin_removeRemoteWriter(first_, &failReason, &gone, nullptr, worker_)
                         : DISCEndpointDiscoveryPlugin_removeRemoteReader(first_, &failReason, &gone, nullptr, worker_))
        << log_.text();
    const MIGRtpsGuid other = guidOf(kOtherPeer, 1);
    EXPECT_EQ(1, assertOne(other)) << log_.text();
    EXPECT_TRUE(record(row.kind, other));
    // The refusals after the first are reported with the next one after the period.
    manual_.now.sec += QEX_LOG_RATE_PERIOD_SEC + 1;
    EXPECT_EQ(0, assertOne(guidOf(kPeer, kAnnounced + 1)));
    EXPECT_EQ(1, log_.count(std::to_string(kAnnounced - kCeiling) + " times in the last")) << log_.text();
    EXPECT_EQ(2, log_.count("remote endpoint maximum 3 reached")) << log_.text();
  }
}

TEST_F(EndpointServicesTest, TheParticipantAssertersAreCountedWithinTheCapacity) {
  const MIGRtpsGuid asserted = {kPeer, 0x1C1};
  // A remote participant asserted by the participant plug-ins at indexes 1 and 4.
  {
    REDACursor *c = startCursor(manager_->remoteParticipantCursorPerWorker[0], true);
    ASSERT_NE(c, nullptr);
    const DISCRemoteParticipantRO ro = DISC_REMOTE_PARTICIPANT_RO_DEFAULT;
    REDAWeakReference wr{};
    auto *rw = static_cast<DISCRemoteParticipantRW *>(
        REDACursor_assertAndModifyReadWriteArea(c, nullptr, nullptr, &wr, &asserted, &ro, manager_->tableEA));
    ASSERT_NE(rw, nullptr) << log_.text();
    rw->_assertSerial = 1;
    rw->_numPdpAsserters = 2;
    rw->_pdpAsserted[1] = 1;
    rw->_pdpAsserted[4] = 1;
    REDACursor_finish(c);
  }
  DISCParticipantDiscoveryPlugin *asserters[8] = {};
  int32_t count = -1;
  int failReason = 0;
  EXPECT_EQ(0, DISCEndpointDiscoveryPlugin_getRemoteParticipantAsserters(first_, &failReason, asserters, &count,
                                                                         &asserted, 1, worker_));
  EXPECT_EQ(DISC_FAIL_REASON_ARRAY_TOO_SMALL, failReason);

  EXPECT_EQ(1, DISCEndpointDiscoveryPlugin_getRemoteParticipantAsserters(first_, &failReason, asserters, &count,
                                                                         &asserted, 8, worker_));
  EXPECT_EQ(1, failReason);
  EXPECT_EQ(2, count);
  EXPECT_EQ(&manager_->_pdpPlugins[1], asserters[0]);
  EXPECT_EQ(&manager_->_pdpPlugins[4], asserters[1]);

  const MIGRtpsGuid unknown = {kUnknownPeer, 0x1C1};
  EXPECT_EQ(1, DISCEndpointDiscoveryPlugin_getRemoteParticipantAsserters(first_, &failReason, asserters, &count,
                                                                         &unknown, 8, worker_));
  EXPECT_EQ(0, count);
  EXPECT_EQ(0, DISCEndpointDiscoveryPlugin_getRemoteParticipantAsserters(first_, &failReason, asserters, &count,
                                                                         &unknown, 0, worker_));
  EXPECT_TRUE(log_.contains("maxPdpAsserters <= 0")) << log_.text();
}

// With the protection of received discovery on: the kinds without a topic of their own are not
// asserted, and an announcement from an ordinary announcer is judged by the endpoint's security
// attributes (none without authentication), as is one that names no announcer at all.
TEST_F(EndpointServicesTest, TheProtectionCheckOfReceivedDiscovery) {
  manager_->receivedDiscoveryProtectionRequired = 1;
  const MIGRtpsGuid w = writerOf(kPeer, 1);
  ASSERT_EQ(1, assertWriter(first_, w)) << log_.text();
  EXPECT_TRUE(record(DISC_BUILTIN_TOPIC_KIND_PUBLICATION, w)) << "no attribute asks for protection";

  const DISCBuiltinTopicPublicationData data = publication(writerOf(kPeer, 2));
  PRESPsRemoteWriterProperty property;
  PRESPsRemoteWriterProperty_initialize(&property);
  property.parameter = *data.parameter;
  const DISCDiscoveredBy plain = announcedBy(kPeer);
  for (int32_t kind : {DISC_BUILTIN_TOPIC_KIND_PARTICIPANT, DISC_BUILTIN_TOPIC_KIND_TOPIC}) {
    for (const DISCDiscoveredBy *by : {&plain, static_cast<const DISCDiscoveredBy *>(nullptr)}) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << (by == nullptr ? " without announcer" : ""));
      log_.clear();
      REDACursor *c = startCursor(manager_->remoteWriterCursorPerWorker, true);
      ASSERT_NE(c, nullptr);
      EXPECT_EQ(1, DISCEndpointDiscoveryPlugin_assertRemoteEndpoint(first_, nullptr, kind, c, &data, &property, by,
                                                                    nullptr, worker_));
      REDACursor_finish(c);
      EXPECT_TRUE(log_.contains("!unexpected entity kind")) << log_.text();
      EXPECT_FALSE(serviceKnowsWriter(data.guid));
      EXPECT_FALSE(record(DISC_BUILTIN_TOPIC_KIND_PUBLICATION, data.guid));
    }
  }
}

TEST_F(EndpointServicesTest, AMissingArgumentFailsTheCheckWithItsExpression) {
  const MIGRtpsGuid w = writerOf(kPeer, 1);
  struct Row {
    const char *expression;
    std::function<int()> call;
  };
  const Row rows[] = {
      {"me == NULL || publicationData == NULL || worker == NULL",
       [&] { return DISCEndpointDiscoveryPlugin_assertRemoteWriter(first_, nullptr, nullptr, nullptr, nullptr, worker_); }},
      {"me == NULL || subscriptionData == NULL || worker == NULL",
       [&] { return DISCEndpointDiscoveryPlugin_assertRemoteReader(first_, nullptr, nullptr, nullptr, nullptr, worker_); }},
      {"me == NULL || guid == NULL || worker == NULL",
       [&] { return DISCEndpointDiscoveryPlugin_removeRemoteReader(first_, nullptr, nullptr, nullptr, worker_); }},
      {"me == NULL || guid == NULL || worker == NULL",
       [&] { return DISCEndpointDiscoveryPlugin_unregisterRemoteWriter(first_, nullptr, &w, nullptr, nullptr); }},
      {"me == NULL || cookieHandle == NULL || worker == NULL",
       [&] { return DISCEndpointDiscoveryPlugin_unregisterRemoteWritersByCookie(first_, nullptr, nullptr, nullptr, worker_); }},
      {"me == NULL || participantGuid == NULL || worker == NULL",
       [&] { return DISCEndpointDiscoveryPlugin_unregisterParticipantRemoteEndpoints(first_, nullptr, 1, nullptr, nullptr,
                                                                                     worker_); }},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.expression);
    log_.clear();
    EXPECT_EQ(0, row.call());
    EXPECT_TRUE(log_.contains(std::string("!precondition: ") + row.expression)) << log_.text();
  }
}

TEST_F(EndpointServicesTest, UserDataIsThePluginsOwn) {
  int value = 0;
  EXPECT_EQ(nullptr, DISCEndpointDiscoveryPlugin_getUserData(first_));
  DISCEndpointDiscoveryPlugin_setUserData(first_, &value);
  EXPECT_EQ(&value, DISCEndpointDiscoveryPlugin_getUserData(first_));
  EXPECT_EQ(nullptr, DISCEndpointDiscoveryPlugin_getUserData(second_));
  EXPECT_EQ(nullptr, DISCEndpointDiscoveryPlugin_getUserData(nullptr));
  EXPECT_TRUE(log_.contains("!precondition: me == NULL")) << log_.text();
}

}  // namespace
}  // namespace disctest
