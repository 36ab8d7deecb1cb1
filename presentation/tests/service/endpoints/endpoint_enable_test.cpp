// Enabling local writers and readers over the service's recording protocol services: the RTPS
// writers and readers made per kind and channel, the stores, the link event, the configuration
// listener's final property, the checks and settings read at enable, and failures that leave
// nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/tests/heap_failure.h"
#include "presentation/service/endpoints/endpoint_enable.h"
#include "presentation/service/endpoints/endpoint_lifecycle.h"
#include "presentation/service/events/service_events.h"
#include "presentation/service/matching/matching_events.h"
#include "presentation/tests/service/endpoints/endpoint_enable_fixture.h"
#include "presentation/writer/write_road.h"

namespace korvane::test {
namespace {

using EndpointEnableTest = EndpointEnableFixture;

bool contains(const std::vector<std::string> &names, const std::string &name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// ---------------------------------------------------------------------------------------------
// What each kind of endpoint gets
// ---------------------------------------------------------------------------------------------

// A reliable keyed writer with two channels (its own and the topic-query channel) gets a reliable
// and a best-effort RTPS writer per channel, object ids X and X + 256, a history driver, the
// enabled state, one link event for its record and one call of the configuration listener.
TEST_F(EndpointEnableTest, AReliableWriterWithTwoChannelsGetsReliableAndBestEffortWritersPerChannel) {
  PRESGroup *publisher = makeGroup(true);
  PRESLocalEndpoint *e = makeWriter(publisher, [](PRESPsWriterProperty &p) { p.topicQueryDispatch.enable = 1; });
  ASSERT_NE(nullptr, e);
  const uint32_t x = e->parent.guid.objectId;
  ASSERT_EQ(1, enable(e)) << log_.text();
  EXPECT_EQ(PRES_ENTITY_STATE_ENABLED, e->parent.state.load());
  EXPECT_EQ((std::vector<uint32_t>{x, x + 256}), calls("srw", "createWriter"));
  EXPECT_EQ((std::vector<uint32_t>{x, x + 256}), calls("bew", "createWriter"));
  EXPECT_TRUE(calls("anonw", "createWriter").empty());
  PRESPsServiceWriterRW *rw = writerRecord(e);
  EXPECT_EQ(2, rw->_rtpsWriterCount);
  EXPECT_NE(nullptr, rw->_whDriver);
  EXPECT_NE(nullptr, rw->_rtpsWriters.writerInfo) << "two channels keep their values in heap arrays";
  EXPECT_EQ(1, srWriter_.lastProperty.multiChannel);
  EXPECT_EQ(1, srWriter_.lastProperty.channelIndex);
  const auto posts = linkPosts();
  ASSERT_EQ(1u, posts.size());
  const auto link = PRESPsServiceEvent_fromStorage<PRESPsServiceEndpointEventStorage>(&posts[0].storage);
  EXPECT_EQ(x, link.objectId);
  EXPECT_EQ(0, std::memcmp(&link.endpointWR, &reinterpret_cast<PRESPsWriter *>(e)->selfReference,
                           sizeof link.endpointWR));
  ASSERT_EQ(1u, configListener_.enabled.size());
  EXPECT_EQ(x, configListener_.enabled[0].guid.objectId);
  EXPECT_EQ("Squares", configListener_.enabled[0].topic);

  // Destroying it removes every RTPS writer it made.
  protocolCalls_.clear();
  destroyAll();
  EXPECT_EQ((std::vector<uint32_t>{x, x + 256}), calls("srw", "destroyWriter"));
  EXPECT_EQ((std::vector<uint32_t>{x, x + 256}), calls("bew", "destroyWriter"));
  ASSERT_EQ(1u, configListener_.destroyed.size());
}

// An anonymous writer is made in the anonymous writer service only, and a writer that does not
// take part in matching is neither linked nor asserted, but still announced.
TEST_F(EndpointEnableTest, AnAnonymousWriterGetsOnlyAnAnonymousWriter) {
  PRESGroup *publisher = makeGroup(true);
  PRESLocalEndpoint *e = makeWriter(publisher, [](PRESPsWriterProperty &p) {
    p.writerKindMask = PRES_PS_SERVICE_WRITER_PROPERTY_ANON | PRES_PS_SERVICE_WRITER_PROPERTY_ANON_KIND_10;
    p.protocol.anonymousWriter.destinationObjectId = 0x00010007;
    p.reliability.kind = PRES_BEST_EFFORT_RELIABILITY_QOS;
  });
  ASSERT_NE(nullptr, e);
  ASSERT_EQ(1, enable(e)) << log_.text();
  EXPECT_EQ((std::vector<uint32_t>{e->parent.guid.objectId}), calls("anonw", "createWriter"));
  EXPECT_TRUE(calls("srw", "createWriter").empty());
  EXPECT_TRUE(calls("bew", "createWriter").empty());
  EXPECT_TRUE(linkPosts().empty());
  EXPECT_FALSE(selfAsserted(e));
  EXPECT_EQ(1u, configListener_.enabled.size());
}

// A best-effort writer has one best-effort RTPS writer and no reliable one.
TEST_F(EndpointEnableTest, ABestEffortWriterGetsOneBestEffortWriter) {
  PRESGroup *publisher = makeGroup(true);
  PRESLocalEndpoint *e =
      makeWriter(publisher, [](PRESPsWriterProperty &p) { p.reliability.kind = PRES_BEST_EFFORT_RELIABILITY_QOS; });
  ASSERT_NE(nullptr, e);
  ASSERT_EQ(1, enable(e)) << log_.text();
  EXPECT_EQ((std::vector<uint32_t>{e->parent.guid.objectId}), calls("bew", "createWriter"));
  EXPECT_TRUE(calls("srw", "createWriter").empty());
  EXPECT_EQ(nullptr, writerRecord(e)->_rtpsWriters.writerInfo) << "one channel lives in the record";
}

// A keyed reliable reader gets its collator and a reliable RTPS reader, and is announced once.
TEST_F(EndpointEnableTest, AReliableKeyedReaderGetsACollatorAndAReliableReader) {
  PRESGroup *subscriber = makeGroup(false);
  PRESLocalEndpoint *e = makeReader(subscriber);
  ASSERT_NE(nullptr, e);
  const uint32_t x = e->parent.guid.objectId;
  ASSERT_EQ(1, enable(e)) << log_.text();
  PRESPsServiceReaderRW *rw = readerRecord(e);
  EXPECT_NE(nullptr, rw->_collator);
  EXPECT_EQ(nullptr, rw->_queue);
  EXPECT_EQ((std::vector<uint32_t>{e->parent.guid.objectId}), calls("srr", "createReader"));
  EXPECT_TRUE(calls("ber", "createReader").empty());
  EXPECT_EQ(1u, linkPosts().size());
  EXPECT_EQ(1u, configListener_.enabled.size());
  protocolCalls_.clear();
  destroyAll();
  EXPECT_EQ((std::vector<uint32_t>{x}), calls("srr", "destroyReader"));
}

// An isolated reader gets its store but no RTPS reader, no link, no announcement and no local
// assertion.
TEST_F(EndpointEnableTest, AnIsolatedReaderGetsAStoreAndNoRtpsReader) {
  PRESGroup *subscriber = makeGroup(false);
  PRESLocalEndpoint *e = makeReader(subscriber, {}, 0x3D);
  ASSERT_NE(nullptr, e);
  ASSERT_EQ(1, enable(e)) << log_.text();
  EXPECT_EQ(PRES_ENTITY_STATE_ENABLED, e->parent.state.load());
  EXPECT_NE(nullptr, readerRecord(e)->_collator);
  EXPECT_TRUE(protocolCalls_.calls.empty());
  EXPECT_TRUE(linkPosts().empty());
  EXPECT_TRUE(configListener_.enabled.empty());
  EXPECT_FALSE(selfAsserted(e));
}

// Enabling every entity of the service enables its groups and, as their entity factories ask,
// the endpoints created in them before.
TEST_F(EndpointEnableTest, EnablingAllEntitiesEnablesTheEndpointsOfEveryGroup) {
  PRESGroup *publisher = makeGroup(true, {}, false);
  PRESGroup *subscriber = makeGroup(false, {}, false);
  PRESLocalEndpoint *w = makeWriter(publisher);
  PRESLocalEndpoint *r = makeReader(subscriber);
  ASSERT_TRUE(w != nullptr && r != nullptr);
  EXPECT_EQ(PRES_ENTITY_STATE_CREATED, w->parent.state.load());
  int failReason = 0;
  ASSERT_EQ(1, ops()->enableAllEntities(ops(), &failReason, worker_)) << log_.text();
  EXPECT_EQ(PRES_ENTITY_STATE_ENABLED, w->parent.state.load());
  EXPECT_EQ(PRES_ENTITY_STATE_ENABLED, r->parent.state.load());
  EXPECT_EQ((std::vector<uint32_t>{w->parent.guid.objectId}), calls("srw", "createWriter"));
  EXPECT_EQ((std::vector<uint32_t>{r->parent.guid.objectId}), calls("srr", "createReader"));
  EXPECT_EQ(2u, configListener_.enabled.size());
}

// The writers of a publisher of GROUP access scope number their samples across the publisher
// from the group's original-writer record, which enabling gives their history drivers: the
// samples of two writers take the group's numbers in turn, under the group's virtual GUID.
TEST_F(EndpointEnableTest, TheWritersOfAGroupScopePublisherNumberFromTheGroupsRecord) {
  PRESGroup *publisher =
      makeGroup(true, [](void *p) { static_cast<PRESPsWriterGroupProperty *>(p)->presentation = {2, 0, 0}; });
  ASSERT_NE(nullptr, publisher);
  PRESLocalEndpoint *writers[2] = {makeWriter(publisher), makeWriter(publisher)};
  ASSERT_TRUE(writers[0] != nullptr && writers[1] != nullptr);
  auto *group = reinterpret_cast<PRESPsWriterGroup *>(publisher);
  for (PRESLocalEndpoint *w : writers) {
    ASSERT_EQ(1, enable(w)) << log_.text();
    EXPECT_EQ(&group->originalWriterInfo, PRESWriterHistoryDriver_getGroupInfo(writerRecord(w)->_whDriver));
  }
  for (uint32_t n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    PRESOriginalWriterInfo groupIdentity{};
    const PRESOriginalWriterInfo *identity =
        PRESPsWriter_settleGroupIdentity(writerRecord(writers[n % 2]), nullptr, &groupIdentity, nullptr);
    ASSERT_EQ(&groupIdentity, identity) << "a sample without identity takes the group's";
    EXPECT_EQ(0, MIGRtpsGuid_compare(&group->originalWriterInfo.writerGuid, &identity->writerGuid));
    EXPECT_EQ(0, REDASequenceNumber_compare(REDASequenceNumber{0, n}, identity->sn));
  }
}

// A matching endpoint is asserted among its service's own remote endpoints.
TEST_F(EndpointEnableTest, AMatchingEndpointIsAssertedAmongItsServicesRemoteEndpoints) {
  PRESGroup *publisher = makeGroup(true);
  PRESLocalEndpoint *e = makeWriter(publisher);
  ASSERT_NE(nullptr, e);
  EXPECT_FALSE(selfAsserted(e));
  ASSERT_EQ(1, enable(e)) << log_.text();
  EXPECT_TRUE(selfAsserted(e)) << log_.text();
}

// Enabling twice changes nothing the second time.
TEST_F(EndpointEnableTest, EnablingTwiceChangesNothing) {
  PRESGroup *publisher = makeGroup(true);
  PRESLocalEndpoint *e = makeWriter(publisher);
  ASSERT_NE(nullptr, e);
  ASSERT_EQ(1, enable(e)) << log_.text();
  PRESWriterHistoryDriver *driver = writerRecord(e)->_whDriver;
  protocolCalls_.clear();
  generator_->posts.clear();
  ASSERT_EQ(1, enable(e));
  EXPECT_TRUE(protocolCalls_.calls.empty());
  EXPECT_TRUE(linkPosts().empty());
  EXPECT_EQ(1u, configListener_.enabled.size());
  EXPECT_EQ(driver, writerRecord(e)->_whDriver);
}

// ---------------------------------------------------------------------------------------------
// The final property
// ---------------------------------------------------------------------------------------------

// The configuration listener is told once, with a property list that holds neither the durable
// history's key nor any password, whatever their propagate flags.
TEST_F(EndpointEnableTest, TheAnnouncedPropertiesHoldNoKeyAndNoPassword) {
  Properties writerProperties({{"dds.data_writer.history.key_material_key", "secret key"},
                               {"app.database.password", "secret"},
                               {"app.visible", "1"}});
  for (PRESProperty &p : writerProperties.entries) p.propagate = 1;
  Properties readerProperties({{"dds.data_reader.state.odbc.password", "secret"}, {"app.visible", "1"}});
  for (PRESProperty &p : readerProperties.entries) p.propagate = 1;
  PRESLocalEndpoint *w =
      makeWriter(makeGroup(true), [&](PRESPsWriterProperty &p) { p.property = writerProperties.policy; });
  PRESLocalEndpoint *r =
      makeReader(makeGroup(false), [&](PRESPsReaderProperty &p) { p.property = readerProperties.policy; });
  ASSERT_TRUE(w != nullptr && r != nullptr);
  ASSERT_EQ(1, enable(w)) << log_.text();
  ASSERT_EQ(1, enable(r)) << log_.text();
  ASSERT_EQ(2u, configListener_.enabled.size());
  for (const EnabledEndpointNote &note : configListener_.enabled) {
    EXPECT_TRUE(contains(note.announcedProperties, "app.visible"));
    EXPECT_FALSE(contains(note.announcedProperties, "dds.data_writer.history.key_material_key"));
    EXPECT_FALSE(contains(note.announcedProperties, "app.database.password"));
    EXPECT_FALSE(contains(note.announcedProperties, "dds.data_reader.state.odbc.password"));
  }
  EXPECT_FALSE(log_.contains("secret")) << log_.text();
  // The type plug-in and the record keep the whole list.
  EXPECT_EQ(3u, writerRecord(w)->_propertyList._length);
}

// ---------------------------------------------------------------------------------------------
// Settings read at enable
// ---------------------------------------------------------------------------------------------

// The encapsulations of the writer's transport settings: at most eight per transport and eight
// distinct ones; one more refuses the enable instead of writing past the lists.
TEST_F(EndpointEnableTest, MoreThanEightEncapsulationsAreRefused) {
  struct Row {
    uint16_t first;  // the transport's own list: first, first + 1, ... eight ids
    int ownCount;
    uint16_t all;    // the all-transports setting's id
    int expected;
  };
  for (const Row &row : {Row{2, 7, 1, 1}, Row{2, 8, 1, 0}, Row{2, 8, 2, 1}}) {
    SCOPED_TRACE(testing::Message() << "own " << row.ownCount << " all " << row.all);
    std::vector<PRESTransportEncapsulationProperty> settings(2);
    settings[0].transport = plugin_;
    settings[0].encapsulationCount = static_cast<uint32_t>(row.ownCount);
    for (int i = 0; i < row.ownCount; ++i) settings[0].encapsulations[i] = static_cast<uint16_t>(row.first + i);
    settings[1].allTransports = 1;
    settings[1].encapsulationCount = 1;
    settings[1].encapsulations[0] = row.all;
    PRESLocalEndpoint *e = makeWriter(makeGroup(true), [&](PRESPsWriterProperty &p) {
      p.encapsulations = {2, 2, settings.data()};
    });
    ASSERT_NE(nullptr, e);
    log_.clear();
    protocolCalls_.clear();
    EXPECT_EQ(row.expected, enable(e)) << log_.text();
    if (row.expected == 0) {
      EXPECT_TRUE(log_.contains("more than eight encapsulations")) << log_.text();
      EXPECT_TRUE(calls("srw", "createWriter").empty());
    } else {
      EXPECT_EQ(std::min(8, row.ownCount + 1), srWriter_.lastProperty.encapsulationCount);
    }
    destroyAll();
  }
}

// The products of a reader's limits that size its type plug-in's pools are taken in 64 bits: one
// beyond the 32-bit range is unlimited (-1), not a wrapped small or negative count.
TEST_F(EndpointEnableTest, PoolSizeProductsBeyondThirtyTwoBitsAreUnlimited) {
  struct Row {
    int32_t outstandingReads, instances, samples, topicQueries, expected;
  };
  for (const Row &row : {Row{1, 10, 5, 2, 50}, Row{100000, 100000, 1000, 1, -1}, Row{1, 60000, 1, 30000, -1},
                         Row{-1, 10, 5, 2, -1}, Row{1, 10, 5, -1, -1}}) {
    SCOPED_TRACE(testing::Message() << row.outstandingReads << " " << row.instances << " " << row.samples << " "
                                    << row.topicQueries);
    PRESLocalEndpoint *e = makeReader(makeGroup(false), [&](PRESPsReaderProperty &p) {
      p.readerResourceLimits.maxOutstandingReads = row.outstandingReads;
      p.resourceLimits.maxInstances = row.instances;
      p.resourceLimits.maxSamples = row.samples;
      p.readerResourceLimits.maxTopicQueries = row.topicQueries;
    }, 0x3D);
    ASSERT_NE(nullptr, e);
    attachedInfos_.clear();
    ASSERT_EQ(1, enable(e)) << log_.text();
    ASSERT_EQ(1u, attachedInfos_.size());
    EXPECT_EQ(row.expected, attachedInfos_[0].maxSamples);
    destroyAll();
  }
  EXPECT_EQ(-1, PRESPsService_unlimitedProduct(int64_t{0x10000} * 0x10000, 1));
  EXPECT_EQ(-1, PRESPsService_unlimitedProduct(65536, 65536));
  EXPECT_EQ(0x7FFFFFFF, PRESPsService_unlimitedProduct(0x7FFFFFFF, 1));
  EXPECT_EQ(-1, PRESPsService_unlimitedProduct(-1, 0));
}

// A partition of 255 characters (with its terminator it fills the 256-octet buffer) enables the
// endpoints of the group and is announced whole.
TEST_F(EndpointEnableTest, APartitionOf255CharactersEnables) {
  std::string name(255, 'p');
  auto withPartition = [&](void *property, bool writer) {
    PRESPartitionQosPolicy &partition = writer ? static_cast<PRESPsWriterGroupProperty *>(property)->partition
                                               : static_cast<PRESPsReaderGroupProperty *>(property)->partition;
    partition = {static_cast<uint32_t>(name.size() + 1), static_cast<uint32_t>(name.size()), name.data()};
  };
  PRESLocalEndpoint *w = makeWriter(makeGroup(true, [&](void *p) { withPartition(p, true); }));
  PRESLocalEndpoint *r = makeReader(makeGroup(false, [&](void *p) { withPartition(p, false); }));
  ASSERT_TRUE(w != nullptr && r != nullptr);
  ASSERT_EQ(1, enable(w)) << log_.text();
  ASSERT_EQ(1, enable(r)) << log_.text();
  ASSERT_EQ(2u, configListener_.enabled.size());
  EXPECT_EQ(name, configListener_.enabled[0].partition);
  EXPECT_EQ(name, configListener_.enabled[1].partition);
}

// The test property "dds.data_writer.test.endpoint_link_event_delay" posts the link that many
// seconds after the enable; without it the link is due at once.
TEST_F(EndpointEnableTest, TheLinkEventDelayPropertyPostsTheLinkLater) {
  Properties delayed({{"dds.data_writer.test.endpoint_link_event_delay", "5"}});
  PRESGroup *publisher = makeGroup(true);
  PRESLocalEndpoint *plain = makeWriter(publisher);
  PRESLocalEndpoint *later = makeWriter(publisher, [&](PRESPsWriterProperty &p) { p.property = delayed.policy; });
  ASSERT_TRUE(plain != nullptr && later != nullptr);
  ASSERT_EQ(1, enable(plain)) << log_.text();
  ASSERT_EQ(1, enable(later)) << log_.text();
  const auto posts = linkPosts();
  ASSERT_EQ(2u, posts.size());
  EXPECT_EQ(0, posts[0].time.sec);
  EXPECT_EQ(now().sec + 5, posts[1].time.sec);
  EXPECT_EQ(now().frac, posts[1].time.frac);
}

// The type-consistency flags: "dds.type_consistency.ignore_member_names" and
// "...ignore_sequence_bounds" as booleans in any letter case; anything else leaves 0.
TEST_F(EndpointEnableTest, TheTypeConsistencyPropertiesSetTheAssignabilityFlags) {
  struct Row {
    const char *value;
    int32_t expected;
  };
  for (const Row &row : {Row{"YES", 1}, Row{"true", 1}, Row{"1", 1}, Row{"No", 0}, Row{"maybe", 0}}) {
    SCOPED_TRACE(row.value);
    Properties list({{"dds.type_consistency.ignore_member_names", row.value},
                     {"dds.type_consistency.ignore_sequence_bounds", row.value}});
    PRESLocalEndpoint *w = makeWriter(makeGroup(true), [&](PRESPsWriterProperty &p) { p.property = list.policy; });
    PRESLocalEndpoint *r = makeReader(makeGroup(false), [&](PRESPsReaderProperty &p) { p.property = list.policy; });
    ASSERT_TRUE(w != nullptr && r != nullptr);
    ASSERT_EQ(1, enable(w)) << log_.text();
    ASSERT_EQ(1, enable(r)) << log_.text();
    EXPECT_EQ(row.expected, writerRecord(w)->_assignabilityIgnoreMemberNames);
    EXPECT_EQ(row.expected, writerRecord(w)->_assignabilityIgnoreSequenceBounds);
    EXPECT_EQ(row.expected, readerRecord(r)->_assignabilityIgnoreMemberNames);
    EXPECT_EQ(row.expected, readerRecord(r)->_assignabilityIgnoreSequenceBounds);
    destroyAll();
  }
}

// A writer without the publisher's asynchronous settings is refused by the precondition; the
// type plug-in is told the writer's settings when it is attached.
TEST_F(EndpointEnableTest, AWriterWithoutPublisherSettingsIsRefused) {
  PRESSequenceOctet groupData{};
  REDAWeakReference partition{};
  PRESPresentationQosPolicy presentation{};
  int cursorStandIn = 0;
  auto *cursor = reinterpret_cast<REDACursor *>(&cursorStandIn);
  EXPECT_EQ(0, PRESPsService_enableLocalEndpointWithCursor(service_, 2, &groupData, &partition, &presentation, nullptr,
                                                           nullptr, cursor, worker_));
  EXPECT_TRUE(log_.contains("(rwType==MIG_RTPS_RW_TYPE_WRITER && asynchronousPublisher==((void *)0))"))
      << log_.text();
}

// The reader protocol values read from the reader's properties: the loss simulation packed into
// one word (percentage, duration, last lost sequence number; out-of-range values clamped), the
// round-trip time's nanoseconds as a fraction, and the receive window.
TEST_F(EndpointEnableTest, TheReaderProtocolTakesItsPropertyValues) {
  struct Row {
    const char *loss;
    int32_t packed;
    int32_t random;
  };
  for (const Row &row : {Row{"R,10,100,5,", 5 * 256 + 10 + 100 * 65536, 1}, Row{"S,150,100,5,", 5 * 256 + 100 + 100 * 65536, 0},
                         Row{"R,10,70000,300,", static_cast<int32_t>(255u * 256u + 10u + 0xFFFFu * 65536u), 1}}) {
    SCOPED_TRACE(row.loss);
    Properties list({{"dds.data_reader.loss_percentage", row.loss},
                     {"dds.data_reader.protocol.round_trip_time_nanosec", "500000000"},
                     {"dds.data_reader.protocol.receive_window_size", "64"},
                     {"dds.data_reader.initial_ack_epoch", "7"}});
    PRESLocalEndpoint *r = makeReader(makeGroup(false), [&](PRESPsReaderProperty &p) { p.property = list.policy; });
    ASSERT_NE(nullptr, r);
    ASSERT_EQ(1, enable(r)) << log_.text();
    const COMMENDSrReaderServiceReaderProperty &p = srReader_.lastProperty;
    EXPECT_EQ(row.packed, p.common.lossSettings);
    EXPECT_EQ(row.random, p.common.lossModeR);
    EXPECT_EQ(0x7FFFFFFFu, p.roundTripTime.frac);
    EXPECT_EQ(64, p.receiveWindowSize);
    EXPECT_EQ(7u, p.initialAckEpoch);
    destroyAll();
  }
}

// Turbo mode batches a writer that does not batch: its flush delay in microseconds (negative:
// infinite) and the driver's turbo values from the writer's list.
TEST_F(EndpointEnableTest, TurboModeSetsTheEffectiveBatchSettings) {
  struct Row {
    const char *enable;
    const char *delay;
    int32_t batching;
    QEXNtpTime flushDelay;
  };
  for (const Row &row : {Row{"true", "-5", 1, {0x7FFFFFFF, 0xFFFFFFFFu}}, Row{"1", "500000", 1, {0, 0x80000000u}},
                         Row{"false", "500000", 0, {0x7FFFFFFF, 0xFFFFFFFFu}}}) {
    SCOPED_TRACE(row.delay);
    Properties list({{"dds.data_writer.enable_turbo_mode", row.enable},
                     {"dds.data_writer.turbo_mode.max_flush_delay_microsec", row.delay},
                     {"dds.data_writer.turbo_mode.frequency_max", "0x100"}});
    PRESLocalEndpoint *e = makeWriter(makeGroup(true), [&](PRESPsWriterProperty &p) { p.property = list.policy; });
    ASSERT_NE(nullptr, e);
    PRESWriterHistoryDriverProperty driver;
    PRESWriterHistoryDriverProperty_getDefault(&driver);
    PRESBatchQosPolicy batch{};
    PRESPsService_setTurboModeProperties(writerRecord(e), &driver, &batch);
    EXPECT_EQ(row.batching, batch.enable);
    EXPECT_EQ(row.batching, driver.turboMode.enabled);
    EXPECT_EQ(row.flushDelay.sec, batch.maxFlushDelay.sec);
    EXPECT_EQ(row.flushDelay.frac, batch.maxFlushDelay.frac);
    if (row.batching) {
      EXPECT_EQ(0x100, driver.turboMode.frequencyMax);
      EXPECT_EQ(32725, batch.maxDataBytes);
      EXPECT_EQ(-1, batch.maxSamples);
    }
    destroyAll();
  }
}

TEST_F(EndpointEnableTest, TheTypePluginIsAttachedWithTheWritersSettings) {
  Properties list({{"dds.type_plugin.force_md5_keyhash", "1"}});
  PRESLocalEndpoint *e = makeWriter(makeGroup(true), [&](PRESPsWriterProperty &p) {
    p.property = list.policy;
    p.resourceLimits.initialSamples = 7;
    p.resourceLimits.maxSamples = 70;
    p.resourceLimits.maxInstances = 9;
  });
  ASSERT_NE(nullptr, e);
  ASSERT_EQ(1, enable(e)) << log_.text();
  ASSERT_EQ(1u, attachedInfos_.size());
  const PRESTypePluginEndpointInfo &info = attachedInfos_[0];
  EXPECT_EQ(PRES_TYPEPLUGIN_ENDPOINT_WRITER, info.endpointKind);
  EXPECT_EQ(7, info.initialSamples);
  EXPECT_EQ(70, info.maxSamples);
  EXPECT_EQ(9, info.maxInstances);
  EXPECT_EQ(1, info.isKeyed);
  EXPECT_EQ(1, info.forceMd5KeyHash);
  EXPECT_EQ(1, info.encapsulationCount);
  EXPECT_EQ((std::vector<std::string>{"dds.type_plugin.force_md5_keyhash"}), attachedProperties_);
  EXPECT_EQ(keyed_.endpointData(), writerRecord(e)->endpointData);
  // The GUID as 16 octets, each 32-bit part most significant octet first.
  const uint32_t objectId = e->parent.guid.objectId;
  EXPECT_EQ(static_cast<unsigned char>(objectId >> 24), info.guidHandle.keyHash[12]);
  EXPECT_EQ(static_cast<unsigned char>(objectId), info.guidHandle.keyHash[15]);
  destroyAll();
  EXPECT_EQ(1, detached_);
}

}  // namespace
}  // namespace korvane::test
