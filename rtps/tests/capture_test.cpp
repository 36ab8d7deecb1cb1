// Real traffic of an independent implementation (see data/cyclonedds-0.10-ddsperf-30kB.README.md):
// every datagram is read without a malformed submessage, the per-id counts match what a standard
// dissector finds, and with listeners registered for the entities of the capture the entity
// submessages reach them with the sequence numbers and lengths the capture holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "rtps/interpreter.h"
#include "rtps/tests/interpreter_fixture.h"

namespace korvane::test {
namespace {

uint32_t be32(const char *p) {
  const auto *u = reinterpret_cast<const unsigned char *>(p);
  return (uint32_t{u[0]} << 24) | (uint32_t{u[1]} << 16) | (uint32_t{u[2]} << 8) | u[3];
}

// One entity submessage as a plain reading of the standard layout finds it.
struct Expected {
  MIGRtpsGuidPrefix source;
  MIGRtpsGuidPrefix dst;  // all zero when no INFO_DST preceded it
  int id;
  uint32_t readerId, writerId;
  std::vector<char> body;  // after writerId
};

// A straightforward walk of the standard layout, independent of the interpreter.
void referenceWalk(const std::vector<char> &d, std::map<int, uint32_t> &counts, std::vector<Expected> &entities) {
  MIGRtpsGuidPrefix source = {be32(&d[8]), be32(&d[12]), be32(&d[16])};
  MIGRtpsGuidPrefix dst = {0, 0, 0};
  size_t p = 20;
  while (p + 4 <= d.size()) {
    int id = static_cast<unsigned char>(d[p]);
    bool little = (d[p + 1] & 1) != 0;
    auto *u = reinterpret_cast<const unsigned char *>(&d[p + 2]);
    size_t n = little ? (u[0] | (u[1] << 8)) : ((u[0] << 8) | u[1]);
    if (n == 0 && id != 0x01 && id != 0x09) n = d.size() - p - 4;
    ++counts[id];
    const char *body = &d[p + 4];
    if (id == 0x0e) dst = {be32(body), be32(body + 4), be32(body + 8)};
    if (id == 0x06 || id == 0x07 || id == 0x08 || id == 0x13 || id == 0x15 || id == 0x16) {
      size_t skip = (id == 0x15 || id == 0x16) ? 4 : 0;
      Expected e{source, dst, id, be32(body + skip), be32(body + skip + 4),
                 std::vector<char>(body + skip + 8, body + n)};
      entities.push_back(e);
    }
    p += 4 + n;
  }
}

bool remoteIsReader(int id) { return id == 0x06 || id == 0x12; }

using Key = std::tuple<uint32_t, uint32_t, uint32_t, uint32_t, uint32_t>;
Key keyTuple(const MIGInterpreterListenerKey &k) {
  return {k.remotePrefix.hostId, k.remotePrefix.appId, k.remotePrefix.instanceId, k.remoteObjectId, k.localObjectId};
}

// The reader id that stands for "some local reader" where the capture names none.
constexpr uint32_t STAND_IN_READER = 0x00009907;

class CaptureTest : public InterpreterFixture {};

TEST_F(CaptureTest, EveryDatagramIsReadAndCountedAsADissectorCountsIt) {
  std::vector<std::vector<char>> datagrams = capturedDatagrams();
  ASSERT_EQ(90u, datagrams.size());
  makeInterpreter();
  for (const auto &d : datagrams) parse(d);
  MIGInterpreterStat s = stat();
  EXPECT_EQ(90u, s.parsedMessageCount);
  EXPECT_EQ(0u, s.malformedSubmessageCount);
  EXPECT_EQ(0u, s.shortMessageCount + s.badProtocolCount + s.badVersionCount);
  // The table of the capture's README.
  const std::map<int, uint32_t> table = {{0x06, 30}, {0x07, 30}, {0x09, 64}, {0x0e, 29},
                                         {0x13, 18}, {0x15, 55}, {0x16, 27}};
  for (int id = 0; id < MIG_INTERPRETER_SUBMESSAGE_ID_COUNT; ++id) {
    auto it = table.find(id);
    EXPECT_EQ(it == table.end() ? 0u : it->second, s.submessageCount[id]) << "submessage id " << id;
  }
  std::map<int, uint32_t> reference;
  std::vector<Expected> entities;
  for (const auto &d : datagrams) referenceWalk(d, reference, entities);
  for (const auto &[id, n] : table) EXPECT_EQ(n, reference[id]) << "reference walk, id " << id;
}

TEST_F(CaptureTest, EntitySubmessagesReachTheirListeners) {
  std::vector<std::vector<char>> datagrams = capturedDatagrams();
  std::map<int, uint32_t> counts;
  std::vector<Expected> entities;
  for (const auto &d : datagrams) referenceWalk(d, counts, entities);

  std::set<std::tuple<uint32_t, uint32_t, uint32_t>> targets;
  for (const Expected &e : entities) {
    if (!MIGRtpsGuidPrefix_isUnknown(e.dst)) targets.insert({e.dst.hostId, e.dst.appId, e.dst.instanceId});
  }
  ASSERT_EQ(2u, targets.size());

  size_t checkedData = 0, checkedFrag = 0, checkedHeartbeat = 0, checkedAck = 0;
  for (const auto &[h, a, i] : targets) {
    MIGRtpsGuidPrefix local = {h, a, i};
    SCOPED_TRACE(testing::Message() << "local prefix " << std::hex << h << "," << a << "," << i);
    makeInterpreter(nullptr, nullptr, local);

    // One listener per entity pair of the capture; a stand-in reader where a writer sends to all.
    std::map<Key, std::unique_ptr<Recorder>> recorders;
    std::vector<Call> calls;
    auto keyFor = [&](const Expected &e) {
      MIGInterpreterListenerKey k;
      k.remotePrefix = e.source;
      k.remoteObjectId = remoteIsReader(e.id) ? e.readerId : e.writerId;
      k.localObjectId = remoteIsReader(e.id) ? e.writerId : e.readerId;
      if (k.localObjectId == 0) k.localObjectId = STAND_IN_READER;
      return k;
    };
    for (const Expected &e : entities) {
      MIGInterpreterListenerKey k = keyFor(e);
      if (recorders.count(keyTuple(k))) continue;
      std::ostringstream tag;
      tag << std::hex << k.remotePrefix.hostId << "," << k.remotePrefix.appId << "," << k.remotePrefix.instanceId
          << "," << k.remoteObjectId << "," << k.localObjectId;
      auto r = std::make_unique<Recorder>(tag.str(), &calls);
      ASSERT_TRUE(listen(*r, k));
      recorders.emplace(keyTuple(k), std::move(r));
    }

    // What must arrive, in order: the submessages meant for this participant, each at its
    // listener, or with reader 0 at every listener of its writer in key order.
    std::vector<std::pair<std::string, const Expected *>> expected;
    for (const Expected &e : entities) {
      if (!MIGRtpsGuidPrefix_isUnknown(e.dst) && !MIGRtpsGuidPrefix_equals(e.dst, local)) continue;
      MIGInterpreterListenerKey k = keyFor(e);
      bool toAll = (remoteIsReader(e.id) ? e.writerId : e.readerId) == 0;
      if (!toAll) {
        expected.emplace_back(recorders[keyTuple(k)]->tag, &e);
        continue;
      }
      for (auto &[kt, r] : recorders) {
        if (std::get<0>(kt) == e.source.hostId && std::get<1>(kt) == e.source.appId &&
            std::get<2>(kt) == e.source.instanceId && std::get<3>(kt) == k.remoteObjectId) {
          expected.emplace_back(r->tag, &e);
        }
      }
    }

    for (const auto &d : datagrams) parse(d);
    ASSERT_EQ(expected.size(), calls.size());
    for (size_t n = 0; n < calls.size(); ++n) {
      const Call &c = calls[n];
      const Expected &e = *expected[n].second;
      SCOPED_TRACE(testing::Message() << "call " << n << " of id " << e.id);
      EXPECT_EQ(expected[n].first, c.tag);
      EXPECT_EQ(e.id, c.id);
      EXPECT_EQ(e.readerId, c.readerId);
      EXPECT_EQ(e.writerId, c.writerId);
      ASSERT_EQ(static_cast<int32_t>(e.body.size()), c.length);
      EXPECT_TRUE(e.body == c.body);
      bool little = (c.flags & 1) != 0;
      auto word = [&](const std::vector<char> &b, size_t at) {
        auto *u = reinterpret_cast<const unsigned char *>(&b[at]);
        return little ? (uint32_t{u[0]} | (uint32_t{u[1]} << 8) | (uint32_t{u[2]} << 16) | (uint32_t{u[3]} << 24))
                      : be32(&b[at]);
      };
      // The sequence numbers as the capture holds them (low words; none here passes 2^32).
      if (e.id == 0x15 || e.id == 0x16) {
        EXPECT_EQ(word(e.body, 4), word(c.body, 4));
        EXPECT_GE(word(c.body, 4), 1u);
        EXPECT_EQ(c.octetsToInlineQos, e.id == 0x15 ? 8 : 20);
        (e.id == 0x15 ? checkedData : checkedFrag)++;
      } else if (e.id == 0x07) {
        EXPECT_LE(word(c.body, 4), word(c.body, 12) + 1);
        ++checkedHeartbeat;
      } else if (e.id == 0x06) {
        EXPECT_EQ(word(e.body, 4), word(c.body, 4));
        ++checkedAck;
      }
    }
    destroyInterpreter();
  }
  // Both targets together saw every DATA, DATA_FRAG, HEARTBEAT and ACKNACK at least once.
  EXPECT_GE(checkedData, 55u);
  EXPECT_GE(checkedFrag, 27u);
  EXPECT_GE(checkedHeartbeat, 30u);
  EXPECT_GE(checkedAck, 30u);
}

}  // namespace
}  // namespace korvane::test
