// Enabling local writers and readers over the service's recording protocol services: the RTPS
// writers and readers made per kind and channel, the stores, the link event, the configuration
// listener's final property, the checks and settings read at enable, and failures that leave
// nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/tests/heap_failure.h"
#include "presentation/service/endpoint_enable.h"
#include "presentation/service/endpoint_lifecycle.h"
#include "presentation/service/service_events.h"
#include "presentation/tests/service/endpoint_enable_fixture.h"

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
  const auto link = PRESPsServiceEvent_fromStorage<PRESPsServiceLinkEventStorage>(&posts[0].storage);
  EXPECT_EQ(x, link.objectId);
  EXPECT_EQ(0, std::memcmp(&link.endpointWR, &reinterpret_cast<PRESPsWriter *>(e)->selfReference,
                           sizeof link.endpointWR));
  ASSERT_EQ(1u, configListener_.enabled.size());
  EXPECT_EQ(x, configListener_.enabled[0].guid.objectId);
  EXPECT_EQ("Squares", configListener_.enabled[0].topic);
  EXPECT_EQ(0, MatchingCalls::instance().count("PRESPsService_linkToRemoteReader"))
      << "linked by the event, not at once";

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
  EXPECT_EQ(0, MatchingCalls::instance().count("PRESPsService_assertRemoteEndpoint"));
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
  EXPECT_EQ(0, MatchingCalls::instance().count("PRESPsService_assertRemoteEndpoint"));
}

// The calls the stand-ins of matching record: a matching endpoint is asserted among the
// service's own remote endpoints once, through the link event.
TEST_F(EndpointEnableTest, AMatchingEndpointCallsAssertRemoteEndpointOnce) {
  PRESGroup *publisher = makeGroup(true);
  PRESLocalEndpoint *e = makeWriter(publisher);
  ASSERT_NE(nullptr, e);
  ASSERT_EQ(1, enable(e)) << log_.text();
  EXPECT_EQ(1, MatchingCalls::instance().count("PRESPsService_assertRemoteEndpoint"));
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

}  // namespace
}  // namespace korvane::test
