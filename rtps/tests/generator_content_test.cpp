// The submessages whose contents come from writer-info lists and application-acknowledgement
// records (HEARTBEAT_VIRTUAL, APP_ACK, APP_ACK_CONF): byte-exact layouts in both byte orders, the
// flags computed from the content, and the bounds of the 16-bit APP_ACK fields.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "containers/buffer_pool.h"
#include "containers/sequence_number_interval_list.h"
#include "rtps/app_ack.h"
#include "rtps/generator.h"
#include "rtps/tests/generator_fixture.h"
#include "rtps/writer_info.h"

using namespace korvane::test;

namespace {

// The two GUIDs differ only in instanceId, so a comparison that skipped the last word of the
// prefix would take them for the same writer.
const MIGRtpsGuid kVirtualA = {{7, 8, 9}, 0x3c2};
const MIGRtpsGuid kVirtualB = {{7, 8, 10}, 0x3c2};

void append(std::vector<F> &to, const std::vector<F> &more) { to.insert(to.end(), more.begin(), more.end()); }
// GUID words use 'W', which stays big-endian in both byte orders, while the counts and sequence
// numbers use 'w' and follow the byte order of the message.
std::vector<F> guid(const MIGRtpsGuid &g) {
  return {{'W', g.prefix.hostId}, {'W', g.prefix.appId}, {'W', g.prefix.instanceId}, {'W', g.objectId}};
}
std::vector<F> sn(uint32_t high, uint32_t low) { return {{'w', high}, {'w', low}}; }
// Sets a layout's octetsToNextHeader (its third field) from the size of the layout.
void setLength(std::vector<F> &submessage) {
  // The layout is hex text with two digits per octet and one space between octets, so n octets
  // take 3n - 1 characters: 59 characters give (59 + 1) / 3 = 20 octets. The byte order does not
  // change the size. The 4 octets of the submessage header are not counted, which leaves 16, and
  // the call must come after the last field is appended.
  const size_t octets = (layout(submessage, false).size() + 1) / 3;
  submessage[2].v = static_cast<uint32_t>(octets - 4);
}

// A writer-info list of up to two writers; entry i carries the sequence numbers 10i+1 .. 10i+4.
struct WriterInfos {
  // The members point at one another (wil at list, info at entries, the lists at their nodes), so
  // an object must stay where it was built and not be copied. There is room for two writers and
  // three entries.
  REDAInlineList list{}, entries[2]{};
  MIGRtpsWriterInfo info[2] = {};
  MIGRtpsVirtualWriterInfo v[3] = {};
  MIGRtpsWriterInfoList wil = {};
  // owner[i]: the writer of entry i (-1: none).
  WriterInfos(int writers, std::vector<int> owner, std::vector<MIGRtpsGuid> guids) {
    REDAInlineList_init(&list);
    MIGRtpsWriterInfoList_initFromInlineList(&wil, &list);
    for (int w = 0; w < writers; ++w) {
      REDAInlineList_init(&entries[w]);
      REDAInlineListNode_init(&info[w].node);
      // The writers get the object ids 0x100 and 0x101, which the expected two-writer layouts
      // name.
      info[w].writerGuid = {{1, 2, 3}, 0x100u + static_cast<uint32_t>(w)};
      info[w].virtualWriterInfoList = &entries[w];
      MIGRtpsWriterInfoList_addWriterInfo(&wil, &info[w]);
    }
    for (size_t i = 0; i < owner.size(); ++i) {
      const uint32_t base = 10u * static_cast<uint32_t>(i);
      v[i].virtualGuid = guids[i];
      v[i].lastReceivedVirtualSn = {0, base + 1};
      v[i].lastAvailableVirtualSn = {0, base + 2};
      v[i].lastReceivedRtpsSn = {0, base + 3};
      // Only this number has a non-zero high word, so swapped words or fields in the wrong order
      // show up in the comparison. Entry 2, for instance, carries 21, 22, 23 and then high 1, low
      // 24.
      v[i].lastAvailableRtpsSn = {1, base + 4};
      REDAInlineListNode_init(&v[i].node);
      // An entry goes to the back of its writer's list, so the order within a writer is the order
      // of the owner vector.
      if (owner[i] >= 0) REDAInlineList_addNodeToBackEA(&entries[owner[i]], &v[i].node);
    }
  }
  // The expected octets of entry i, four sequence numbers of 8 octets each. The values must match
  // those the constructor stores, so change both together.
  static std::vector<F> entry(int i) {
    const uint32_t base = 10u * static_cast<uint32_t>(i);
    std::vector<F> f = sn(0, base + 1);
    append(f, sn(0, base + 2));
    append(f, sn(0, base + 3));
    append(f, sn(1, base + 4));
    return f;
  }
};

// An interval record for the inline APP_ACK forms.
REDASequenceNumberListInterval interval(uint32_t first, uint32_t last, char *userData = nullptr, int32_t length = 0,
                                        int32_t valid = 1) {
  // Validity is kept apart from the buffer: a record may have a pointer and a length and still be
  // marked as having no valid user data.
  REDASequenceNumberListInterval i{};
  i.firstSn = {0, first};
  i.lastSn = {0, last};
  i.userData = {length, userData};
  i.userDataValid = valid;
  return i;
}

// An inline APP_ACK record over per-writer records.
struct AppAck {
  // The record is set up over the list member next to it, so the object stays in place while ack
  // is in use, and the per-writer records handed in must live as long.
  REDAInlineList list{};
  MIGRtpsAppAck ack = {};
  explicit AppAck(std::vector<MIGRtpsAppAckPerVirtualWriter *> writers) {
    REDAInlineList_init(&list);
    MIGRtpsAppAck_setFromList(&ack, &list);
    for (MIGRtpsAppAckPerVirtualWriter *w : writers) MIGRtpsAppAck_assertVirtualWriter(&ack, w);
  }
};

// An interval list of `count` separate single numbers 1, 3, 5, ..., without user data.
struct IntervalList {
  // Skiplist nodes vary in size with their level, so the size is asked for each node; calloc pairs
  // with the free in destroyNode.
  static void *createNode(uint8_t level, void *) { return std::calloc(1, REDASkiplistNode_getSize(level)); }
  static void destroyNode(void *, REDASkiplistNode *node) { std::free(node); }
  REDASkiplistDescription desc{};
  REDAFastBufferPool *pool = nullptr;
  REDASequenceNumberIntervalList list{};
  explicit IntervalList(int count) {
    REDASkiplistDescription_init(&desc, 16, &createNode, nullptr, &destroyNode, nullptr, nullptr, nullptr);
    pool = REDAFastBufferPool_new(sizeof(REDASequenceNumberListInterval), alignof(REDASequenceNumberListInterval),
                                  &REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT);
    REDASequenceNumberIntervalList_initialize(&list, &desc, pool, nullptr, 0);
    for (int i = 0; i < count; ++i) {
      // Odd numbers leave a gap after each one, so neighbours cannot join into a single interval
      // and the list really holds `count` of them. With count 3276 the last number is 6551. A
      // count of 0 gives an empty list for a test to fill itself.
      const REDASequenceNumber s = {0, 2u * static_cast<uint32_t>(i) + 1};
      REDASequenceNumberIntervalList_assertInterval(&list, nullptr, &s, &s, nullptr, nullptr);
    }
  }
  ~IntervalList() {
    // The list goes first because its interval records come from the pool.
    REDASequenceNumberIntervalList_finalize(&list);
    REDAFastBufferPool_delete(pool);
  }
};

class GeneratorContentTest : public GeneratorTest {
 protected:
  // Builds one message with the submessage and returns its submessages after the INFO_DST.
  std::vector<Submessage> build(int endianness, const std::function<int()> &add) {
    // Earlier messages are dropped so that the count below sees just this one.
    capture.clear();
    EXPECT_TRUE(begin(endianness));
    EXPECT_EQ(1, add());
    EXPECT_EQ(1, MIGGenerator_finishMessage(generator, worker));
    const std::vector<CapturedMessage> m = sent();
    // An ASSERT cannot be used in a function that returns a value, so a wrong count is reported by
    // hand and an empty result returned, which the callers' own size check then stops on.
    if (m.size() != 1) {
      ADD_FAILURE() << m.size() << " messages sent";
      return {};
    }
    // The INFO_DST is expected in front of the submessage; it is checked here and removed so that
    // callers compare index 0 with their own layout.
    std::vector<Submessage> subs = splitMessage(m[0].bytes);
    EXPECT_EQ(MIG_RTPS_INFO_DST, subs.at(0).id);
    subs.erase(subs.begin());
    return subs;
  }
};

constexpr int kByteOrders[] = {MIG_GENERATOR_ENDIAN_BIG, MIG_GENERATOR_ENDIAN_LITTLE};

}  // namespace

// Every form of HEARTBEAT_VIRTUAL: the V, W and N flags and the fields each one brings.
TEST_F(GeneratorContentTest, HeartbeatVirtualLayouts) {
  struct Case {
    const char *what;
    int writers;
    std::vector<int> owner;
    std::vector<MIGRtpsGuid> guids;
    uint8_t callerFlags;
    uint8_t flags;  // expected, without E
    std::vector<F> content;
  };
  // With one GUID for all entries it is written once, in front of the entry count.
  std::vector<F> shared = guid(kVirtualA);
  append(shared, {{'w', 2}});
  append(shared, WriterInfos::entry(0));
  append(shared, WriterInfos::entry(1));
  // With differing GUIDs each entry brings its own, so the count comes first: 4 + 2 * (16 + 32) =
  // 100 octets.
  std::vector<F> perEntry = {{'w', 2}};
  append(perEntry, guid(kVirtualA));
  append(perEntry, WriterInfos::entry(0));
  append(perEntry, guid(kVirtualB));
  append(perEntry, WriterInfos::entry(1));
  // With two writers the first count is the number of writers, and each writer then gives its id
  // and its own entry count. The GUID is still written once for both: 16 + 4 + (8 + 64) + (8 + 32)
  // = 132 octets.
  std::vector<F> twoWriters = guid(kVirtualA);
  append(twoWriters, {{'w', 2}, {'W', 0x100}, {'w', 2}});
  append(twoWriters, WriterInfos::entry(0));
  append(twoWriters, WriterInfos::entry(1));
  append(twoWriters, {{'W', 0x101}, {'w', 1}});
  append(twoWriters, WriterInfos::entry(2));
  // Here nothing is shared, so the writer count leads and a GUID stands before each entry: 4 + 2 *
  // (8 + 16 + 32) = 116 octets.
  std::vector<F> twoWritersPerEntry = {{'w', 2}, {'W', 0x100}, {'w', 1}};
  append(twoWritersPerEntry, guid(kVirtualA));
  append(twoWritersPerEntry, WriterInfos::entry(0));
  append(twoWritersPerEntry, {{'W', 0x101}, {'w', 1}});
  append(twoWritersPerEntry, guid(kVirtualB));
  append(twoWritersPerEntry, WriterInfos::entry(1));
  const Case cases[] = {
      // 16 + 84 octets: the shared GUID once, one entry count, 32 octets per entry. The caller's V,
      // W and N bits give way to the computed ones; its other bits stay.
      {"one writer, one shared GUID", 1, {0, 0}, {kVirtualA, kVirtualA}, 0x0E | 0x40, 0x40, shared},
      {"one writer, two GUIDs: V", 1, {0, 0}, {kVirtualA, kVirtualB}, 0, 0x02, perEntry},
      {"two writers, one GUID: W", 2, {0, 0, 1}, {kVirtualA, kVirtualA, kVirtualA}, 0, 0x04, twoWriters},
      {"two writers, two GUIDs: V and W", 2, {0, 1}, {kVirtualA, kVirtualB}, 0, 0x06, twoWritersPerEntry},
      {"one writer without entries: N", 1, {}, {}, 0, 0x08, {}},
      {"two writers without entries: W and N", 2, {}, {}, 0, 0x0C, {{'w', 2}, {'W', 0x100}, {'W', 0x101}}},
  };
  for (int endianness : kByteOrders) {
    const bool little = endianness == MIG_GENERATOR_ENDIAN_LITTLE;
    for (const Case &c : cases) {
      // The lists are built afresh for each case and byte order, since the nodes are linked into
      // the object itself.
      WriterInfos w(c.writers, c.owner, c.guids);
      const std::vector<Submessage> subs = build(endianness, [&] {
        return MIGGenerator_addHeartbeatVirtual(generator, c.callerFlags, &kReader, kLocalWriter, &w.wil, 9, worker);
      });
      ASSERT_EQ(1u, subs.size()) << c.what;
      // The length starts as 0 and is filled in by setLength once the closing word, the 9 passed
      // above, is in place. For the shared GUID that is 4 + 8 + 84 + 4 = 100 octets, so the field
      // holds 96.
      std::vector<F> expected = {{'b', MIG_RTPS_HEARTBEAT_VIRTUAL}, {'f', c.flags}, {'h', 0}};
      append(expected, {{'W', kLocalReader}, {'W', kLocalWriter}});
      append(expected, c.content);
      append(expected, {{'w', 9}});
      setLength(expected);
      EXPECT_EQ(layout(expected, little), hexOfBytes(subs[0].bytes)) << c.what << (little ? " LE" : " BE");
    }
  }
  // The size of the edge cases named for the writer-info list: 84 and 100 octets of content.
  WriterInfos same(1, {0, 0}, {kVirtualA, kVirtualA});
  EXPECT_EQ(84, MIGRtpsWriterInfoList_getSerializedSizeAndFlags(&same.wil, nullptr));
  WriterInfos different(1, {0, 0}, {kVirtualA, kVirtualB});
  EXPECT_EQ(100, MIGRtpsWriterInfoList_getSerializedSizeAndFlags(&different.wil, nullptr));
}

TEST_F(GeneratorContentTest, HeartbeatVirtualRefusesAnEmptyOrSerializedList) {
  RtpsLogCapture log;
  WriterInfos none(0, {}, {});
  ASSERT_TRUE(begin());
  EXPECT_EQ(0, MIGGenerator_addHeartbeatVirtual(generator, 0, &kReader, kLocalWriter, &none.wil, 1, worker));
  char content[4] = {};
  MIGRtpsWriterInfoList serialized = {};
  // This list is made from already serialized content rather than from writer records, and the
  // generator refuses that form, as it does a list without writers and a null list.
  ASSERT_EQ(1, MIGRtpsWriterInfoList_initFromBuffer(&serialized, content, 0, 0x08, &kWriter));
  EXPECT_EQ(0, MIGGenerator_addHeartbeatVirtual(generator, 0, &kReader, kLocalWriter, &serialized, 1, worker));
  EXPECT_EQ(0, MIGGenerator_addHeartbeatVirtual(generator, 0, &kReader, kLocalWriter, nullptr, 1, worker));
  EXPECT_EQ(3, log.count("!precondition"));
  // The refused calls leave the message open, so finishing it still succeeds, but with no
  // submessage added nothing is sent.
  ASSERT_EQ(1, MIGGenerator_finishMessage(generator, worker));
  EXPECT_EQ(0u, capture.count()) << "no INFO_DST is left behind alone";
}

// APP_ACK: per virtual writer its GUID, interval count, octets to the next writer, the intervals
// (user data padded to whole words, or the no-user-data flag) and its epoch; and APP_ACK_CONF.
TEST_F(GeneratorContentTest, AppAckAndConfirmationLayouts) {
  char five[5] = {1, 2, 3, 4, 5};
  char stale[3] = {9, 9, 9};
  REDASequenceNumberListInterval withData = interval(1, 4, five, 5);
  REDASequenceNumberListInterval invalidated = interval(9, 12, stale, 3, 0);
  // A list carries two intervals for the second virtual writer.
  IntervalList two(0);
  // The gap between 30 and 40 keeps [20,30] and [40,40] as two intervals.
  const REDASequenceNumber s20 = {0, 20}, s30 = {0, 30}, s40 = {0, 40};
  ASSERT_EQ(1, REDASequenceNumberIntervalList_assertInterval(&two.list, nullptr, &s20, &s30, nullptr, nullptr));
  ASSERT_EQ(1, REDASequenceNumberIntervalList_assertInterval(&two.list, nullptr, &s40, &s40, nullptr, nullptr));
  MIGRtpsAppAckPerVirtualWriter vw[3];
  // Each virtual writer takes its intervals either from a list or from one single record, with
  // null for the other. The last argument is the epoch that closes its block.
  ASSERT_EQ(1, MIGRtpsAppAckPerVirtualWriter_initialize(&vw[0], &kVirtualA, nullptr, &withData, 11));
  ASSERT_EQ(1, MIGRtpsAppAckPerVirtualWriter_initialize(&vw[1], &kVirtualB, &two.list, nullptr, 12));
  ASSERT_EQ(1, MIGRtpsAppAckPerVirtualWriter_initialize(&vw[2], &kWriter, nullptr, &invalidated, 13));
  AppAck record({&vw[0], &vw[1], &vw[2]});

  std::vector<F> ack = {{'b', MIG_RTPS_APP_ACK}, {'f', 0}, {'h', 0}, {'W', kLocalReader}, {'W', kLocalWriter}};
  append(ack, {{'w', 3}});
  // [1,4] with 5 octets of user data and 3 of padding: 4 + 20 + 8 octets after the counts.
  append(ack, guid(kVirtualA));
  append(ack, {{'h', 1}, {'h', 32}});
  append(ack, sn(0, 1));
  append(ack, sn(0, 4));
  // The word after the two sequence numbers has the flags in its second octet and the user-data
  // length in its low half. The length stays 5; the three padding octets are not counted in it.
  append(ack, {{'b', 0}, {'b', 0}, {'h', 5}, {'b', 1}, {'b', 2}, {'b', 3}, {'b', 4}, {'b', 5}, {'b', 0}, {'b', 0},
               {'b', 0}, {'w', 11}});
  // Two intervals of the list, no user data: flags octet 0x01 and length 0.
  append(ack, guid(kVirtualB));
  // 44 is two intervals of 20 octets (16 of sequence numbers and 4 of flags and length) plus the 4
  // of the epoch.
  append(ack, {{'h', 2}, {'h', 44}});
  append(ack, sn(0, 20));
  append(ack, sn(0, 30));
  append(ack, {{'b', 0}, {'b', 1}, {'h', 0}});
  append(ack, sn(0, 40));
  append(ack, sn(0, 40));
  append(ack, {{'b', 0}, {'b', 1}, {'h', 0}, {'w', 12}});
  // Invalidated user data goes as none.
  append(ack, guid(kWriter));
  // One interval without user data: 20 + 4 = 24, even though the record still has a length of 3.
  append(ack, {{'h', 1}, {'h', 24}});
  append(ack, sn(0, 9));
  append(ack, sn(0, 12));
  append(ack, {{'b', 0}, {'b', 1}, {'h', 0}, {'w', 13}});

  setLength(ack);
  // The confirmation repeats only the GUID and epoch of each virtual writer, without its
  // intervals.
  std::vector<F> conf = {{'b', MIG_RTPS_APP_ACK_CONF}, {'f', 0}, {'h', 0}};
  append(conf, {{'W', kLocalReader}, {'W', kLocalWriter}, {'w', 3}});
  append(conf, guid(kVirtualA));
  append(conf, {{'w', 11}});
  append(conf, guid(kVirtualB));
  append(conf, {{'w', 12}});
  append(conf, guid(kWriter));
  append(conf, {{'w', 13}});
  setLength(conf);
  // The 16 are the submessage header, two entity ids and the writer count; each writer adds 16 + 4
  // octets, and the header's 4 come off, which gives 72.
  EXPECT_EQ(16u + 3 * 20 - 4, conf[2].v);
  // Each writer takes 20 octets of GUID and counts plus its block: 20 + 32, 20 + 44 and 20 + 24.
  // The total is 172.
  EXPECT_EQ(16u + 52 + 64 + 44 - 4, ack[2].v);

  for (int endianness : kByteOrders) {
    const bool little = endianness == MIG_GENERATOR_ENDIAN_LITTLE;
    // The same record serves both submessages in both byte orders, so writing it must leave it
    // unchanged.
    std::vector<Submessage> subs = build(endianness, [&] {
      return MIGGenerator_addAppAck(generator, 0, kLocalReader, &kWriter, &record.ack, worker);
    });
    ASSERT_EQ(1u, subs.size());
    EXPECT_EQ(layout(ack, little), hexOfBytes(subs[0].bytes)) << (little ? "LE" : "BE");
    EXPECT_EQ(kLocalReader, MIGRtps_readBigEndian32(subs[0].bytes.data() + 4)) << "sender id: the reader";

    subs = build(endianness, [&] {
      return MIGGenerator_addAppAckConf(generator, 0, &kReader, kLocalWriter, &record.ack, worker);
    });
    ASSERT_EQ(1u, subs.size());
    EXPECT_EQ(layout(conf, little), hexOfBytes(subs[0].bytes)) << (little ? "LE" : "BE");
  }
}

TEST_F(GeneratorContentTest, AppAckConfirmationNeedsAVirtualWriter) {
  RtpsLogCapture log;
  AppAck empty({});
  ASSERT_TRUE(begin());
  // A record without virtual writers has no first one to confirm, so the call returns 0 and logs
  // both the failed lookup and one precondition line.
  EXPECT_EQ(0, MIGGenerator_addAppAckConf(generator, 0, &kReader, kLocalWriter, &empty.ack, worker));
  EXPECT_TRUE(log.contains("!get first virtual writer"));
  EXPECT_EQ(1, log.count("!precondition"));
  ASSERT_EQ(1, MIGGenerator_finishMessage(generator, worker));
  EXPECT_EQ(0u, capture.count()) << "the message is left as it was";
}

// The 16-bit fields of APP_ACK: user data over 65535 octets, more than 65535 intervals and a
// virtual writer's block over 65535 octets are refused (they would wrap on the wire); a block of
// 65524 octets, the largest whole-interval block below the limit, goes out.
TEST_F(GeneratorContentTest, AppAckFieldBounds) {
  MIGGeneratorProperty p = MIG_GENERATOR_PROPERTY_DEFAULT;
  // The limit is raised above 65536 octets so that the accepted blocks fit and the refusals come
  // from the 16-bit fields, not from the message size.
  p.messageSizeMax = 70000;
  recreate(p);
  const MIGRtpsGuid g = kVirtualA;
  std::vector<char> big(65536, 1);
  IntervalList fits(3276);     // 4 + 3276 * 20 = 65524
  IntervalList tooLong(3277);  // 65544
  // A 16-bit count of 65536 would read as 0.
  IntervalList tooMany(65536);
  // A case with a list leaves the single interval unused. For a single interval the block is 4 +
  // 20 octets plus the user data padded to a multiple of 4: 65508 gives 65532, while 65509 is
  // padded to 65512 and gives 65536, one over the field's range.
  struct Case {
    const char *what;
    REDASequenceNumberIntervalList *list;
    REDASequenceNumberListInterval single;
    bool accepted;
  } cases[] = {
      {"65536 octets of user data", nullptr, interval(1, 1, big.data(), 65536), false},
      {"65508 octets of user data: a block of 65532", nullptr, interval(1, 1, big.data(), 65508), true},
      {"65509 octets of user data: a padded block of 65536", nullptr, interval(1, 1, big.data(), 65509), false},
      {"user data with a length but no octets", nullptr, interval(1, 1, nullptr, 4), false},
      {"a negative user-data length", nullptr, interval(1, 1, big.data(), -1), false},
      {"3276 intervals", &fits.list, {}, true},
      {"3277 intervals: a block of 65544", &tooLong.list, {}, false},
      {"65536 intervals", &tooMany.list, {}, false},
  };
  // Makes sure no intervals were merged; otherwise the last case would not reach the count it is
  // about.
  ASSERT_EQ(65536, REDASequenceNumberIntervalList_getIntervalCount(&tooMany.list));
  for (Case &c : cases) {
    RtpsLogCapture log;
    MIGRtpsAppAckPerVirtualWriter vw;
    ASSERT_EQ(1, MIGRtpsAppAckPerVirtualWriter_initialize(&vw, &g, c.list, c.list ? nullptr : &c.single, 1));
    AppAck record({&vw});
    capture.clear();
    // Big-endian is fixed here because the count and block length are put together by hand from
    // their octets below.
    ASSERT_TRUE(begin(MIG_GENERATOR_ENDIAN_BIG));
    EXPECT_EQ(c.accepted ? 1 : 0, MIGGenerator_addAppAck(generator, 0, kLocalReader, &kWriter, &record.ack, worker))
        << c.what;
    ASSERT_EQ(1, MIGGenerator_finishMessage(generator, worker));
    if (!c.accepted) {
      EXPECT_EQ(1, log.count("!precondition")) << c.what;
      EXPECT_EQ(0u, capture.count()) << c.what << ": the message is left as it was";
      continue;
    }
    const std::vector<CapturedMessage> m = sent();
    ASSERT_EQ(1u, m.size()) << c.what;
    const std::vector<Submessage> subs = splitMessage(m[0].bytes);
    // The INFO_DST and the APP_ACK.
    ASSERT_EQ(2u, subs.size()) << c.what;
    const std::vector<char> &a = subs[1].bytes;
    ASSERT_GE(a.size(), 36u);
    // The count stands at offset 32, after the header (4), two entity ids (8), the writer count
    // (4) and the GUID (16); the block length follows at 34 and the block itself at 36.
    const uint16_t count = static_cast<uint16_t>((static_cast<uint8_t>(a[32]) << 8) | static_cast<uint8_t>(a[33]));
    const uint16_t block = static_cast<uint16_t>((static_cast<uint8_t>(a[34]) << 8) | static_cast<uint8_t>(a[35]));
    EXPECT_EQ(a.size() - 36, block) << c.what;
    EXPECT_EQ(c.list ? 3276 : 1, count) << c.what;
    // The accepted submessages are too long for this field as well: with 3276 intervals 36 + 65524
    // - 4 = 65556 octets follow the header. A 0 means that the submessage runs to the end of the
    // message, which works because it is the last one.
    EXPECT_EQ("00 00", hexOf(a.data() + 2, 2)) << c.what << ": above 65535 octets, octetsToNextHeader is 0";
  }
}
