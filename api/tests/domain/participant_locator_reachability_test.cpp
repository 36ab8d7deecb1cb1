#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "api/domain/participant_locator_reachability.h"
#include "api/tests/api_log_capture.h"
#include "containers/buffer_pool.h"
#include "netio/locator.h"
#include "platform/heap.h"
#include "platform/tests/heap_failure.h"

namespace {

using korvane::test::ApiLogCapture;

std::vector<uint8_t> bodyOf(const DDS_ServiceRequest &request) {
  auto &body = const_cast<DDS_OctetSeq &>(request.request_body);
  const DDS_Octet *b = DDS_OctetSeq_get_contiguous_buffer(&body);
  return std::vector<uint8_t>(b, b + DDS_OctetSeq_get_length(&body));
}

QEXNetioLocator locator(int32_t kind, uint32_t port, std::vector<uint8_t> address) {
  QEXNetioLocator l{};
  l.kind = kind;
  l.port = port;
  std::memcpy(l.address.network_ordered_value, address.data(), address.size());
  return l;
}

QEXNetioLocator udpv4(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint32_t port) {
  return locator(1, port, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, a, b, c, d});
}

// A presentation list of nodes the test owns.
struct NodeList {
  std::vector<QEXNetioLocatorInlineList> nodes;
  REDAInlineList list{};
  explicit NodeList(const std::vector<QEXNetioLocator> &locators) : nodes(locators.size()) {
    REDAInlineList_init(&list);
    for (size_t i = 0; i < locators.size(); ++i) {
      nodes[i] = QEXNetioLocatorInlineList{};
      nodes[i].locator = locators[i];
      REDAInlineList_addNodeToBackEA(&list, &nodes[i].node);
    }
  }
};

// A locator pool of the service's kind, with a buffer count limit.
struct Pool {
  REDAFastBufferPool *pool;
  explicit Pool(int32_t maximal = -1) {
    REDAFastBufferPoolProperty p = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
    if (maximal > 0) p.growth = {maximal, maximal, 0};
    pool = REDAFastBufferPool_new(sizeof(QEXNetioLocatorInlineList), alignof(QEXNetioLocatorInlineList), &p);
  }
  ~Pool() { REDAFastBufferPool_delete(pool); }
  int32_t inUse() const {
    REDAFastBufferPoolInfo info{};
    REDAFastBufferPool_getInfo(pool, &info);
    return info.buffersInUse;
  }
};

struct PresSample {
  PRESLocatorReachabilitySample sample{};
  PresSample() { REDAInlineList_init(&sample.reachableLocatorList.list); }
  std::vector<QEXNetioLocator> locators() const {
    std::vector<QEXNetioLocator> out;
    for (REDAInlineListNode *n = REDAInlineList_getFirst(&sample.reachableLocatorList.list); n != nullptr;
         n = n->next) {
      out.push_back(reinterpret_cast<QEXNetioLocatorInlineList *>(n)->locator);
    }
    return out;
  }
};

bool sameLocator(const QEXNetioLocator &a, const QEXNetioLocator &b) {
  return a.kind == b.kind && a.port == b.port && std::memcmp(&a.address, &b.address, 16) == 0;
}

const MIGRtpsGuid kGuid = {{0x01020304u, 0x05060708u, 0x090A0B0Cu}, 0x000001C1u};

struct Request {
  DDS_ServiceRequest *request = DDS_LocatorReachabilityPlugin_create_sample(&kGuid);
  ~Request() {
    if (request != nullptr) DDS_LocatorReachabilityPlugin_delete_sample(request);
  }
};

TEST(LocatorReachabilityPlugin, CreatedRequestCarriesServiceTwoTheGuidAndAnEmptyBody) {
  Request r;
  ASSERT_NE(r.request, nullptr);
  EXPECT_EQ(r.request->service_id, 2);
  MIGRtpsGuid back{};
  DDS_GUID_copy_to_pres_guid(&r.request->instance_id, &back);
  EXPECT_EQ(back.prefix.hostId, kGuid.prefix.hostId);
  EXPECT_EQ(back.prefix.appId, kGuid.prefix.appId);
  EXPECT_EQ(back.prefix.instanceId, kGuid.prefix.instanceId);
  EXPECT_EQ(back.objectId, kGuid.objectId);
  EXPECT_EQ(DDS_OctetSeq_get_length(&r.request->request_body), 0);
}

TEST(LocatorReachabilityPlugin, ZeroGuidIsReportedAndStillGivesARequest) {
  ApiLogCapture log;
  const MIGRtpsGuid zero{};
  DDS_ServiceRequest *request = DDS_LocatorReachabilityPlugin_create_sample(&zero);
  ASSERT_NE(request, nullptr);
  EXPECT_TRUE(log.contains("unexpected invalid participant guid"));
  DDS_LocatorReachabilityPlugin_delete_sample(request);
}

TEST(LocatorReachabilityPlugin, NullArgumentsAreRefusedWithTheirPrecondition) {
  ApiLogCapture log;
  EXPECT_EQ(DDS_LocatorReachabilityPlugin_create_sample(nullptr), nullptr);
  EXPECT_TRUE(log.contains("participantGuid == ((void *)0)"));
  DDS_LocatorReachabilityPlugin_delete_sample(nullptr);
  EXPECT_TRUE(log.contains("serviceRequest == ((void *)0)"));
  Pool pool;
  PresSample pres;
  Request r;
  REDAInlineList empty{};
  REDAInlineList_init(&empty);
  EXPECT_FALSE(DDS_LocatorReachabilityPlugin_transform_sample_from_pres(r.request, nullptr));
  EXPECT_TRUE(log.contains("locatorList == ((void *)0)"));
  EXPECT_FALSE(DDS_LocatorReachabilityPlugin_transform_sample_to_pres(nullptr, pool.pool, r.request));
  EXPECT_TRUE(log.contains("presLocatorReachabilityData == ((void *)0)"));
  EXPECT_FALSE(DDS_LocatorReachabilityPlugin_transform_sample_to_pres(&pres.sample, nullptr, r.request));
  EXPECT_TRUE(log.contains("locatorPool == ((void *)0)"));
  EXPECT_FALSE(DDS_LocatorReachabilityPlugin_return_pres_sample(&pres.sample, nullptr));
  EXPECT_FALSE(DDS_LocatorReachabilityHelper_locator_reachability_to_octet_seq(nullptr, &r.request->request_body));
  EXPECT_TRUE(log.contains("self == ((void *)0)"));
  DDS_LocatorReachabilityData data;
  EXPECT_FALSE(DDS_LocatorReachabilityDataHelper_locator_reachability_from_octet_seq(&data, nullptr));
  EXPECT_TRUE(log.contains("seq == ((void *)0)"));
}

TEST(LocatorReachabilityPlugin, EmptyListGivesTheTwentyFourByteBody) {
  Request r;
  NodeList none({});
  ASSERT_TRUE(DDS_LocatorReachabilityPlugin_transform_sample_from_pres(r.request, &none.list));
  const std::vector<uint8_t> golden = {0x00, 0x03, 0x00, 0x00, 0x01, 0x7F, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00,
                                       0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x7F, 0x00, 0x00};
  EXPECT_EQ(bodyOf(*r.request), golden);
  EXPECT_EQ(r.request->service_id, 2);
}

TEST(LocatorReachabilityPlugin, OneUdpv4LocatorGivesTheFortyEightByteBody) {
  Request r;
  NodeList one({udpv4(10, 0, 0, 5, 7410)});
  ASSERT_TRUE(DDS_LocatorReachabilityPlugin_transform_sample_from_pres(r.request, &one.list));
  const std::vector<uint8_t> golden = {
      0x00, 0x03, 0x00, 0x00,  // parameter-list CDR, little-endian
      0x01, 0x7F, 0x08, 0x00,  // extended header
      0x00, 0x00, 0x00, 0x00,  // member id 0
      0x1C, 0x00, 0x00, 0x00,  // member length 28
      0x01, 0x00, 0x00, 0x00,  // one locator
      0x01, 0x00, 0x00, 0x00,  // kind 1
      0xF2, 0x1C, 0x00, 0x00,  // port 7410
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x0A, 0x00, 0x00, 0x05,  // 10.0.0.5
      0x02, 0x7F, 0x00, 0x00};
  EXPECT_EQ(bodyOf(*r.request), golden);
}

TEST(LocatorReachabilityPlugin, ABodyConvertsBackWithTheLocatorsInReverseOrderAndGoesBackToThePool) {
  Request r;
  const std::vector<QEXNetioLocator> sent = {udpv4(10, 0, 0, 5, 7410),
                                             locator(2, 7411, {0xfe, 0x80, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}),
                                             locator(0x1000000, 1, {1})};
  NodeList list(sent);
  ASSERT_TRUE(DDS_LocatorReachabilityPlugin_transform_sample_from_pres(r.request, &list.list));
  EXPECT_EQ(bodyOf(*r.request).size(), 24u + 24u * sent.size());
  Pool pool;
  PresSample pres;
  ASSERT_TRUE(DDS_LocatorReachabilityPlugin_transform_sample_to_pres(&pres.sample, pool.pool, r.request));
  EXPECT_EQ(pres.sample.participantGuid.prefix.hostId, kGuid.prefix.hostId);
  EXPECT_EQ(pres.sample.participantGuid.objectId, kGuid.objectId);
  const std::vector<QEXNetioLocator> got = pres.locators();
  ASSERT_EQ(got.size(), sent.size());
  for (size_t i = 0; i < sent.size(); ++i) {
    EXPECT_TRUE(sameLocator(got[i], sent[sent.size() - 1 - i])) << i;
  }
  EXPECT_EQ(pool.inUse(), 3);
  ASSERT_TRUE(DDS_LocatorReachabilityPlugin_return_pres_sample(&pres.sample, pool.pool));
  EXPECT_EQ(pool.inUse(), 0);
  EXPECT_EQ(REDAInlineList_getFirst(&pres.sample.reachableLocatorList.list), nullptr);
}

TEST(LocatorReachabilityPlugin, BigEndianParameterListBodyReadsBack) {
  // The same two locators written by a big-endian peer (encapsulation 0x0002).
  const std::vector<uint8_t> body = {
      0x00, 0x02, 0x00, 0x00,  // parameter-list CDR, big-endian
      0x7F, 0x01, 0x00, 0x08,  // extended header
      0x00, 0x00, 0x00, 0x00,  // member id 0
      0x00, 0x00, 0x00, 0x34,  // member length 4 + 48
      0x00, 0x00, 0x00, 0x02,  // two locators
      0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x1C, 0xF2,  // kind 1, port 7410
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 0, 0, 5,
      0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00,  // kind 2, port 65536
      0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1,
      0x7F, 0x02, 0x00, 0x00};
  Request r;
  ASSERT_TRUE(DDS_OctetSeq_from_array(&r.request->request_body, body.data(), static_cast<DDS_Long>(body.size())));
  Pool pool;
  PresSample pres;
  ASSERT_TRUE(DDS_LocatorReachabilityPlugin_transform_sample_to_pres(&pres.sample, pool.pool, r.request));
  const std::vector<QEXNetioLocator> got = pres.locators();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_TRUE(sameLocator(got[1], udpv4(10, 0, 0, 5, 7410)));
  EXPECT_TRUE(sameLocator(got[0], locator(2, 65536, {0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1})));
  EXPECT_TRUE(DDS_LocatorReachabilityPlugin_return_pres_sample(&pres.sample, pool.pool));
  EXPECT_EQ(pool.inUse(), 0);

  // The helper reads it into the data form too, in sequence order.
  DDS_LocatorReachabilityData data;
  ASSERT_TRUE(DDS_LocatorReachabilityDataHelper_locator_reachability_from_octet_seq(&data, &r.request->request_body));
  ASSERT_EQ(data.locator_list.length(), 2);
  EXPECT_EQ(data.locator_list[0].port, 7410u);
  EXPECT_EQ(data.locator_list[1].kind, 2);
}

TEST(LocatorReachabilityPlugin, UndecodableBodyFailsAndLeavesTheListEmpty) {
  struct Case {
    const char *what;
    std::vector<uint8_t> body;
  };
  const Case cases[] = {
      {"empty", {}},
      {"member cut short", {0x00, 0x03, 0x00, 0x00, 0x01, 0x7F, 0x08, 0x00, 0, 0, 0, 0, 28, 0, 0, 0, 1, 0, 0, 0}},
      {"unknown encapsulation", {0x00, 0x09, 0x00, 0x00, 0x01, 0x7F, 0x08, 0x00, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0}},
      {"count beyond the member", {0x00, 0x03, 0x00, 0x00, 0x01, 0x7F, 0x08, 0x00, 0, 0, 0, 0, 4, 0, 0, 0, 0xFF, 0xFF,
                                   0xFF, 0x0F, 0x02, 0x7F, 0x00, 0x00}},
  };
  for (const Case &c : cases) {
    ApiLogCapture log;
    Request r;
    if (!c.body.empty()) {
      ASSERT_TRUE(DDS_OctetSeq_from_array(&r.request->request_body, c.body.data(), static_cast<DDS_Long>(c.body.size())));
    }
    Pool pool;
    PresSample pres;
    EXPECT_FALSE(DDS_LocatorReachabilityPlugin_transform_sample_to_pres(&pres.sample, pool.pool, r.request)) << c.what;
    EXPECT_TRUE(log.contains("deserialize the LocatorReachabilityData")) << c.what;
    EXPECT_TRUE(pres.locators().empty()) << c.what;
    EXPECT_EQ(pool.inUse(), 0) << c.what;
  }
}

TEST(LocatorReachabilityPlugin, MoreLocatorsThanThePoolGivesFailsWithTheFirstNodesListed) {
  Request r;
  NodeList three({udpv4(10, 0, 0, 1, 1), udpv4(10, 0, 0, 2, 2), udpv4(10, 0, 0, 3, 3)});
  ASSERT_TRUE(DDS_LocatorReachabilityPlugin_transform_sample_from_pres(r.request, &three.list));
  Pool pool(2);
  PresSample pres;
  ApiLogCapture log;
  EXPECT_FALSE(DDS_LocatorReachabilityPlugin_transform_sample_to_pres(&pres.sample, pool.pool, r.request));
  EXPECT_TRUE(log.contains("!get locator node buffer"));
  const std::vector<QEXNetioLocator> got = pres.locators();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].port, 2u);
  EXPECT_EQ(got[1].port, 1u);
  EXPECT_TRUE(DDS_LocatorReachabilityPlugin_return_pres_sample(&pres.sample, pool.pool));
  EXPECT_EQ(pool.inUse(), 0);
}

TEST(LocatorReachabilityPlugin, EveryAllocationFailureOfCreateSerializeAndReadIsReportedWithoutALeak) {
  NodeList two({udpv4(10, 0, 0, 5, 7410), udpv4(127, 0, 0, 1, 7411)});
  Pool pool;
  auto run = [&]() {
    DDS_ServiceRequest *request = DDS_LocatorReachabilityPlugin_create_sample(&kGuid);
    if (request == nullptr) return;
    if (DDS_LocatorReachabilityPlugin_transform_sample_from_pres(request, &two.list)) {
      PresSample pres;
      const bool converted = DDS_LocatorReachabilityPlugin_transform_sample_to_pres(&pres.sample, pool.pool, request);
      // A failed conversion holds no node; a successful one holds both.
      EXPECT_EQ(pool.inUse(), converted ? 2 : 0);
      EXPECT_TRUE(DDS_LocatorReachabilityPlugin_return_pres_sample(&pres.sample, pool.pool));
    }
    DDS_LocatorReachabilityPlugin_delete_sample(request);
    EXPECT_EQ(pool.inUse(), 0);
  };
  const int64_t count = korvane::test::countAllocations(run);
  ASSERT_GT(count, 1);
  for (int64_t n = 0; n < count; ++n) {
    ApiLogCapture log;
    ASSERT_TRUE(korvane::test::failAllocation(n, run)) << n;
    EXPECT_FALSE(log.all().empty()) << n;
  }
}

}  // namespace
