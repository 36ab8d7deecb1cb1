// The limit properties of the discovery endpoints and the topic names applications may not use.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "containers/buffer_pool.h"

#include "discovery/tests/fixtures/discovery_fixture.h"

using namespace disctest;

namespace {

std::vector<std::pair<std::string, std::string>> entries(const PRESPropertyQosPolicy &q) {
  std::vector<std::pair<std::string, std::string>> out;
  for (uint32_t i = 0; i < q._length; ++i) {
    EXPECT_EQ(0, q._buffer[i].propagate) << q._buffer[i].name;
    out.emplace_back(q._buffer[i].name, q._buffer[i].value);
  }
  return out;
}

}  // namespace

TEST(DiscoveryEndpointProperties, ParticipantList) {
  PRESPropertyQosPolicy q;
  ASSERT_TRUE(DISCSimpleParticipantDiscoveryPlugin_createProperties(&q, 256, 32, 4096, 8, 0, -5));
  EXPECT_EQ(6u, q._maximum);
  EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"DiscBuiltinUserDataMaxLength", "256"},
                                                              {"DiscBuiltinPropertyListMaxLength", "32"},
                                                              {"DiscBuiltinPropertyStringMaxLength", "4096"},
                                                              {"DiscTransportInfoListMaxLength", "8"},
                                                              {"DiscIdentityTokenLength", "0"},
                                                              {"DiscPermissionsTokenLength", "-5"}}),
            entries(q));
  // None of them travels: a list of them writes no property.
  int32_t limit = 1024;
  Stream s(64);
  ASSERT_TRUE(DISCBuiltin_serializePropertyQosPolicyParameter(&limit, &q, &s.s, 0, 0, 1, nullptr));
  EXPECT_EQ("0000000000000000", hex(s.written()));
  DISCBuiltin_deleteProperties(&q);
  EXPECT_EQ(0u, q._maximum);
  EXPECT_EQ(0u, q._length);
  EXPECT_EQ(0u, q._string_maximum);
  EXPECT_EQ(0u, q._string_length);
  EXPECT_EQ(nullptr, q._buffer);
}

TEST(DiscoveryEndpointProperties, EndpointLists) {
  LogCapture log;
  PRESPropertyQosPolicy publication, subscription, none;
  ASSERT_TRUE(DISCSimpleEndpointDiscoveryPlugin_createProperties(&publication, 1, 2, 3, 99, 4, 5, 6, 7, 8, 9, 10, 11,
                                                                 12, 13, 14, 15, 2));
  ASSERT_TRUE(DISCSimpleEndpointDiscoveryPlugin_createProperties(&subscription, 1, 2, 3, 99, 4, 5, 6, 7, 8, 9, 10, 11,
                                                                 12, 13, 14, 15, 1));
  EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{
                {"DiscBuiltinUserDataMaxLength", "1"},         {"DiscBuiltinTopicDataMaxLength", "3"},
                {"DiscBuiltinTopicGroupDataMaxLength", "2"},   {"DiscBuiltinPartitionMaxLength", "4"},
                {"DiscBuiltinTypeCodeMaxLength", "6"},         {"DiscBuiltinPropertyListMaxLength", "11"},
                {"DiscBuiltinPropertyStringMaxLength", "12"},  {"DiscBuiltinMaxPartitions", "13"},
                {"DiscBuiltinLocatorFilterSeqMaxLength", "14"}, {"DiscBuiltinLocatorFilterExpMaxLength", "15"},
                {"DiscBTOMSL", "7"},                           {"DiscBSTODAT", "8"},
                {"DiscBTOMDL", "9"},                           {"DiscBDTODAT", "10"}}),
            entries(publication));
  EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{
                {"DiscBuiltinUserDataMaxLength", "1"},        {"DiscBuiltinTopicDataMaxLength", "3"},
                {"DiscBuiltinTopicGroupDataMaxLength", "2"},  {"DiscBuiltinPartitionMaxLength", "4"},
                {"DiscBuiltinTypeCodeMaxLength", "6"},        {"DiscBuiltinPropertyListMaxLength", "11"},
                {"DiscBuiltinPropertyStringMaxLength", "12"}, {"DiscBuiltinCFTPropertyMaxLength", "5"},
                {"DiscBuiltinMaxPartitions", "13"},           {"DiscBTOMSL", "7"},
                {"DiscBSTODAT", "8"},                         {"DiscBTOMDL", "9"},
                {"DiscBDTODAT", "10"}}),
            entries(subscription));
  EXPECT_FALSE(DISCSimpleEndpointDiscoveryPlugin_createProperties(&none, 1, 2, 3, 99, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13,
                                                                  14, 15, 3));
  EXPECT_TRUE(log.contains("Unknown endpoint type"));
  DISCBuiltin_deleteProperties(&publication);
  DISCBuiltin_deleteProperties(&subscription);
}

// The plug-ins take their pool limits from these lists; a negative limit reads back as the number
// it names and makes no pool.
TEST(DiscoveryEndpointProperties, AttachReadsTheLimits) {
  Endpoint participants(participantPlugin(), participantLimits(100, 4, 50, 2, 0, -5));
  const auto *pp = static_cast<DISCBuiltinTopicParticipantDataPluginEndpointData *>(participants.data())->pool;
  EXPECT_EQ(100, pp->userDataMaxLength);
  EXPECT_EQ(4, pp->propertyListMaxLength);
  EXPECT_EQ(50, pp->propertyStringMaxLength);
  EXPECT_EQ(2, pp->transportInfoListMaxLength);
  EXPECT_EQ(0, pp->identityTokenLength);
  EXPECT_EQ(-5, pp->permissionsTokenLength);
  EXPECT_EQ(100, REDAFastBufferPool_getBufferSize(pp->userDataPool));
  EXPECT_EQ(16, REDAFastBufferPool_getBufferSize(pp->transportInfoPool));
  EXPECT_EQ(nullptr, pp->identityTokenPool);
  // 4 entries, 50 octets of text and a terminator per name and value (rounded to the entries'
  // alignment).
  EXPECT_EQ(static_cast<int32_t>((4 * sizeof(PRESProperty) + 50 + 8 + 7) / 8 * 8),
            REDAFastBufferPool_getBufferSize(pp->propertyListPool));
  EXPECT_EQ(static_cast<int32_t>(DISCBuiltin_getPropertyQosPolicyMaxSizeSerialized(0, 4, 50)),
            pp->propertyListSerializedMaxLength);
  Endpoint publications(publicationPlugin(), endpointLimits(PRES_TYPEPLUGIN_ENDPOINT_WRITER));
  const auto *wp = static_cast<DISCBuiltinTopicPublicationDataPluginEndpointData *>(publications.data())->pool;
  EXPECT_EQ(64, REDAFastBufferPool_getBufferSize(wp->partitionPool));
  EXPECT_EQ(1024, wp->typeCodeMaxLength);
  EXPECT_EQ(4, wp->locatorFilterSeqMaxLength);
  EXPECT_EQ(nullptr, wp->typeObjectFactory) << "no deserialized TypeObject limit";
  Endpoint subscriptions(subscriptionPlugin(), endpointLimits(PRES_TYPEPLUGIN_ENDPOINT_READER, 8192));
  const auto *rp = static_cast<DISCBuiltinTopicSubscriptionDataPluginEndpointData *>(subscriptions.data())->pool;
  EXPECT_EQ(256, REDAFastBufferPool_getBufferSize(rp->contentFilterPool));
  EXPECT_NE(nullptr, rp->typeObjectFactory);
  EXPECT_EQ(8192, rp->typeObjectMaxDeserializedLength);
}

// The pools of an endpoint sized for many remote endpoints make a page of buffers at once and the
// rest as they are discovered, up to the endpoint's maximum of samples.
TEST(DiscoveryEndpointProperties, PoolsStartWithAPageAndGrowToTheMaximum) {
  constexpr int32_t kInitial = 256;
  constexpr int32_t kMax = 400;
  Endpoint subscriptions(subscriptionPlugin(), endpointLimits(PRES_TYPEPLUGIN_ENDPOINT_READER, 8192),
                         PRES_TYPEPLUGIN_ENDPOINT_READER, kInitial, kMax);
  const auto *rp = static_cast<DISCBuiltinTopicSubscriptionDataPluginEndpointData *>(subscriptions.data())->pool;
  ASSERT_NE(nullptr, rp->typeObjectFactory);
  for (REDAFastBufferPool *pool : {rp->parameterPool, rp->topicNamePool, rp->partitionPool, rp->contentFilterPool,
                                   rp->typeCodePool, rp->typeObjectFactory->_allocator}) {
    ASSERT_NE(nullptr, pool);
    REDAFastBufferPoolInfo info{};
    REDAFastBufferPool_getInfo(pool, &info);
    EXPECT_LT(info.bufferCount, kInitial) << info.bufferSize << "-byte buffers";
    EXPECT_LE(static_cast<int64_t>(info.bufferCount) * info.bufferSize,
              std::max<int64_t>(REDA_FAST_BUFFER_POOL_ON_DEMAND_INITIAL_BYTES, info.bufferSize));
    EXPECT_EQ(kMax, info.maximalCount) << info.bufferSize << "-byte buffers";
  }
  // The maximum holds: the TypeObject pool hands out kMax buffers and refuses the next.
  REDAFastBufferPool *objects = rp->typeObjectFactory->_allocator;
  std::vector<void *> taken;
  for (int32_t i = 0; i < kMax; ++i) {
    void *b = REDAFastBufferPool_getBuffer(objects);
    ASSERT_NE(nullptr, b) << i;
    taken.push_back(b);
  }
  EXPECT_EQ(nullptr, REDAFastBufferPool_getBuffer(objects));
  for (void *b : taken) REDAFastBufferPool_returnBuffer(objects, b);
}

TEST(DiscoveryEndpointProperties, ReservedTopicNames) {
  for (const char *name : {"DISCParticipant", "DISCParticipantProxy", "DISCParticipantState", "DISCPublication",
                           "DISCSubscription", "DISCPublicationsSecure", "DISCSubscriptionSecure"}) {
    EXPECT_EQ(1, DISCBuiltin_isReservedTopicName(name)) << name;
  }
  for (const char *name : {"DISCPublicationSecure", "discparticipant", "DISCParticipant ", "LineStatus", ""}) {
    EXPECT_EQ(0, DISCBuiltin_isReservedTopicName(name)) << name;
  }
  EXPECT_EQ(0, DISCBuiltin_isReservedTopicName(nullptr));
}
