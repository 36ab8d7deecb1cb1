/*
 * Checks the writer-info list and the APP_ACK record, each in a serialized and an inline form. The
 * serialized tests compose octets by hand with the small builders below, pass them to an init or
 * set call and read them back through the first/next iterators. The inline tests link stack
 * records into lists and expect those same addresses back. Damaged contents should end an
 * iteration with a null pointer and a log line, while an APP_ACK too short for its leading count
 * is refused at once. The iterators keep their place inside the records, so the order of calls
 * within a test matters.
 */
#include "rtps/writer_info.h"

#include <gtest/gtest.h>

#include <vector>

#include "rtps/app_ack.h"
#include "rtps/primitives.h"
#include "rtps/tests/interpreter_fixture.h"

namespace korvane::test {
namespace {

// The three GUIDs differ in prefix and in object id, so mistaking a writer's GUID for a virtual
// one shows up in a comparison.
const MIGRtpsGuid SENDER = {{1, 2, 3}, 0x00000102};
const MIGRtpsGuid VG1 = {{9, 9, 9}, 0x00000A02};
const MIGRtpsGuid VG2 = {{8, 8, 8}, 0x00000B02};

// Appends 16 octets. GUID words are big-endian even in little-endian contents; only counts,
// lengths, epochs and sequence numbers follow the byte-order flag.
Bytes &guid(Bytes &b, const MIGRtpsGuid &g) {
  return b.be32(g.prefix.hostId).be32(g.prefix.appId).be32(g.prefix.instanceId).be32(g.objectId);
}
// Four sequence numbers whose low words are base, base + 1, base + 2, base + 3.
Bytes &entry(Bytes &b, uint32_t base, bool little) {
  // The 32 octets carry four different low words, so a swapped field is noticed: base 40 gives
  // last received virtual 40, last available virtual 41, last received RTPS 42 and last available
  // RTPS 43.
  return b.sn(0, base, little).sn(0, base + 1, little).sn(0, base + 2, little).sn(0, base + 3, little);
}

// Holds copies of the values, because a serialized walk refills one record and earlier results
// would otherwise be overwritten.
struct Walked {
  uint32_t writerId;
  std::vector<std::pair<MIGRtpsGuid, uint32_t>> entries;  // GUID, low word of the first SN
};

// Drives the nested iteration in the order the list requires: a writer first, then that writer's
// entries, then the next writer.
std::vector<Walked> walk(MIGRtpsWriterInfoList *list) {
  std::vector<Walked> out;
  for (MIGRtpsWriterInfo *w = MIGRtpsWriterInfoList_getFirstWriterInfo(list); w != nullptr;
       w = MIGRtpsWriterInfoList_getNextWriterInfo(list)) {
    Walked one{w->writerGuid.objectId, {}};
    for (MIGRtpsVirtualWriterInfo *v = MIGRtpsWriterInfo_getFirstVirtualWriterInfo(w); v != nullptr;
         v = MIGRtpsWriterInfo_getNextVirtualWriterInfo(w)) {
      one.entries.push_back({v->virtualGuid, v->lastReceivedVirtualSn.low});
      // entry() puts base + 3 in the fourth number, so this holds only if all four were read
      // without slipping by a word.
      EXPECT_EQ(v->lastReceivedVirtualSn.low + 3, v->lastAvailableRtpsSn.low);
    }
    out.push_back(one);
  }
  return out;
}

TEST(WriterInfoList, SerializedContentsInEveryLayout) {
  for (bool little : {false, true}) {
    SCOPED_TRACE(little ? "little-endian" : "big-endian");
    // No flags: one writer (the sender), a shared GUID, its count and entries.
    {
      Bytes b;
      guid(b, VG1).u32(2, little);
      entry(b, 10, little);
      entry(b, 20, little);
      MIGRtpsWriterInfoList list;
      // Only bit 0, the byte order, is set here; the absence of W, V and N selects the layout with
      // a shared GUID.
      ASSERT_EQ(1, MIGRtpsWriterInfoList_initFromBuffer(&list, b.v.data(), static_cast<int32_t>(b.size()),
                                                        little ? 1 : 0, &SENDER));
      std::vector<Walked> w = walk(&list);
      ASSERT_EQ(1u, w.size());
      EXPECT_EQ(SENDER.objectId, w[0].writerId);
      ASSERT_EQ(2u, w[0].entries.size());
      // The second entry carries no GUID of its own, so the shared one must still be in the record
      // after the first entry has been read.
      EXPECT_EQ(0, MIGRtpsGuid_compare(&VG1, &w[0].entries[1].first));
      EXPECT_EQ(20u, w[0].entries[1].second);
    }
    // W and V: two writers with ids, per-entry GUIDs; the first writer's entries are skipped
    // unread when only the second is walked.
    {
      Bytes b;
      // Number of writers, then the first writer's id and its entry count. The id is big-endian in
      // both runs, unlike the counts around it.
      b.u32(2, little).be32(0x00000C02).u32(2, little);
      guid(b, VG1);
      entry(b, 30, little);
      guid(b, VG2);
      entry(b, 40, little);
      b.be32(0x00000D02).u32(1, little);
      guid(b, VG2);
      entry(b, 50, little);
      uint8_t flags = static_cast<uint8_t>((little ? 1 : 0) | MIG_RTPS_HEARTBEAT_VIRTUAL_FLAG_W |
                                           MIG_RTPS_HEARTBEAT_VIRTUAL_FLAG_V);
      MIGRtpsWriterInfoList list;
      ASSERT_EQ(1, MIGRtpsWriterInfoList_initFromBuffer(&list, b.v.data(), static_cast<int32_t>(b.size()), flags,
                                                        &SENDER));
      std::vector<Walked> w = walk(&list);
      ASSERT_EQ(2u, w.size());
      EXPECT_EQ(0x00000C02u, w[0].writerId);
      EXPECT_EQ(0x00000D02u, w[1].writerId);
      ASSERT_EQ(2u, w[0].entries.size());
      EXPECT_EQ(0, MIGRtpsGuid_compare(&VG2, &w[0].entries[1].first));
      ASSERT_EQ(1u, w[1].entries.size());
      EXPECT_EQ(50u, w[1].entries[0].second);

      MIGRtpsWriterInfo *first = MIGRtpsWriterInfoList_getFirstWriterInfo(&list);
      ASSERT_NE(nullptr, first);
      // None of the first writer's entries has been read, so this step has to jump over 2 * 48 =
      // 96 octets to reach the second id.
      MIGRtpsWriterInfo *second = MIGRtpsWriterInfoList_getNextWriterInfo(&list);
      ASSERT_EQ(first, second);  // one record, refilled
      MIGRtpsVirtualWriterInfo *v = MIGRtpsWriterInfo_getFirstVirtualWriterInfo(second);
      ASSERT_NE(nullptr, v);
      EXPECT_EQ(50u, v->lastReceivedVirtualSn.low);
      EXPECT_EQ(nullptr, MIGRtpsWriterInfoList_getNextWriterInfo(&list));

      // A stale copy of the first writer's record fails the writer-id check.
      MIGRtpsWriterInfo *again = MIGRtpsWriterInfoList_getFirstWriterInfo(&list);
      // Copied by value: the list's own record will be refilled with id 0x0D02 by the next step,
      // while the copy keeps 0x0C02.
      MIGRtpsWriterInfo stale = *again;
      MIGRtpsWriterInfoList_getNextWriterInfo(&list);
      RtpsLogCapture log;
      // The check looks up the id in the stream in front of the current entries, finds 0x0D02 and
      // refuses the copy.
      EXPECT_EQ(nullptr, MIGRtpsWriterInfo_getFirstVirtualWriterInfo(&stale));
      EXPECT_TRUE(log.contains("called with wrong writerInfo"));

      REDASequenceNumber sn;
      // The list stands on its second writer at this point, yet the query has to cover both
      // writers.
      ASSERT_EQ(1, MIGRtpsWriterInfoList_getLastAvailableVirtualSn(&list, &sn, &VG2));
      EXPECT_EQ(51u, sn.low);  // the larger of writer 0x0C02's 41 and writer 0x0D02's 51
    }
    // N alone: one writer, no entries.
    {
      MIGRtpsWriterInfoList list;
      char none = 0;
      // With N and without W there is no shared GUID, writer count, id or entry count to read, so
      // zero octets still describe one writer.
      ASSERT_EQ(1, MIGRtpsWriterInfoList_initFromBuffer(&list, &none, 0,
                                                        static_cast<uint8_t>((little ? 1 : 0) |
                                                                             MIG_RTPS_HEARTBEAT_VIRTUAL_FLAG_N),
                                                        &SENDER));
      MIGRtpsWriterInfo *w = MIGRtpsWriterInfoList_getFirstWriterInfo(&list);
      ASSERT_NE(nullptr, w);
      EXPECT_EQ(0, w->numVirtualWriters);
      EXPECT_EQ(nullptr, MIGRtpsWriterInfo_getFirstVirtualWriterInfo(w));
      EXPECT_EQ(nullptr, MIGRtpsWriterInfoList_getNextWriterInfo(&list));
    }
  }
}

// Counts are not trusted against the content's length at init, so the damage must surface as a
// null pointer during iteration.
TEST(WriterInfoList, TruncatedAndOversizedContentsEndTheWalk) {
  RtpsLogCapture log;
  Bytes b;
  // Also claims three writers, of which only the first has a header.
  b.u32(3, false).be32(0x00000C02).u32(1000000, false);  // a million entries that are not there
  guid(b, VG1);
  entry(b, 1, false);
  MIGRtpsWriterInfoList list;
  ASSERT_EQ(1, MIGRtpsWriterInfoList_initFromBuffer(
                   &list, b.v.data(), static_cast<int32_t>(b.size()),
                   MIG_RTPS_HEARTBEAT_VIRTUAL_FLAG_W | MIG_RTPS_HEARTBEAT_VIRTUAL_FLAG_V,
                   &SENDER));
  MIGRtpsWriterInfo *w = MIGRtpsWriterInfoList_getFirstWriterInfo(&list);
  ASSERT_NE(nullptr, w);
  // The one entry that is present is still delivered; the huge count matters only when the walk
  // moves on.
  EXPECT_NE(nullptr, MIGRtpsWriterInfo_getFirstVirtualWriterInfo(w));
  EXPECT_EQ(nullptr, MIGRtpsWriterInfo_getNextVirtualWriterInfo(w));
  // One of the million entries was read, so the skip would be 999999 * 48 octets with nothing left
  // in the buffer.
  EXPECT_EQ(nullptr, MIGRtpsWriterInfoList_getNextWriterInfo(&list));  // cannot skip past the end
  // Every prefix of a sound content ends the walk cleanly.
  Bytes sound;
  guid(sound, VG1).u32(1, false);
  entry(sound, 1, false);
  // The content is 16 + 4 + 32 = 52 octets. Cuts below 20 lose the GUID or the count and give no
  // writer; cuts from 20 to 51 give a writer whose single entry is incomplete.
  for (size_t n = 0; n < sound.size(); ++n) {
    MIGRtpsWriterInfoList cut;
    ASSERT_EQ(1, MIGRtpsWriterInfoList_initFromBuffer(&cut, sound.v.data(), static_cast<int32_t>(n), 0, &SENDER));
    std::vector<Walked> walked = walk(&cut);
    EXPECT_TRUE(walked.empty() || walked[0].entries.empty());
  }
  EXPECT_TRUE(log.contains("error occurred getting"));
}

// The steps build on each other: flags written by one size query are passed into the next, and
// v2's GUID changes midway.
TEST(WriterInfoList, InlineListsGiveSizeFlagsAndTheirNodes) {
  REDAInlineList writers, entriesA, entriesB;
  REDAInlineList_init(&writers);
  REDAInlineList_init(&entriesA);
  REDAInlineList_init(&entriesB);
  MIGRtpsVirtualWriterInfo v1{}, v2{};
  REDAInlineListNode_init(&v1.node);
  REDAInlineListNode_init(&v2.node);
  v1.virtualGuid = VG1;
  // Both entries start with the same GUID so that the first size query can choose the shared-GUID
  // layout.
  v2.virtualGuid = VG1;
  v1.lastAvailableVirtualSn = {0, 7};
  v2.lastAvailableVirtualSn = {0, 5};
  REDAInlineList_addNodeToBackEA(&entriesA, &v1.node);
  REDAInlineList_addNodeToBackEA(&entriesA, &v2.node);
  MIGRtpsWriterInfo a{};
  REDAInlineListNode_init(&a.node);
  a.writerGuid = SENDER;
  // The record points at the list of entries rather than holding it, so entriesA can still change
  // after the record is added.
  a.virtualWriterInfoList = &entriesA;

  MIGRtpsWriterInfoList list;
  ASSERT_EQ(1, MIGRtpsWriterInfoList_initFromInlineList(&list, &writers));
  uint8_t flags = 0x01;
  // A list without writers needs no octets, whatever flags come in.
  EXPECT_EQ(0, MIGRtpsWriterInfoList_getSerializedSizeAndFlags(&list, &flags));
  ASSERT_EQ(1, MIGRtpsWriterInfoList_addWriterInfo(&list, &a));
  ASSERT_EQ(1, MIGRtpsWriterInfoList_addWriterInfo(&list, &a));  // stays where it is
  EXPECT_EQ(1, MIGRtpsWriterInfoList_getWriterInfoListSize(&list));
  EXPECT_EQ(&list, a.parent);

  // W is set beforehand to show that a wrong incoming flag is cleared, as there is only one
  // writer.
  flags = 0x01 | MIG_RTPS_HEARTBEAT_VIRTUAL_FLAG_W;
  // 16 for the shared GUID, 4 for the entry count and 2 * 32 for the entries make 84.
  EXPECT_EQ(84, MIGRtpsWriterInfoList_getSerializedSizeAndFlags(&list, &flags));
  EXPECT_EQ(0x01, flags);
  // A second GUID forces one GUID per entry: 4 + 2 * 48 = 100.
  v2.virtualGuid = VG2;
  EXPECT_EQ(100, MIGRtpsWriterInfoList_getSerializedSizeAndFlags(&list, &flags));
  EXPECT_EQ(0x01 | MIG_RTPS_HEARTBEAT_VIRTUAL_FLAG_V, flags);

  MIGRtpsWriterInfo b{};
  REDAInlineListNode_init(&b.node);
  b.writerGuid = {{1, 2, 3}, 0x00000202};
  // An empty entry list still costs this writer its 8 octets of id and count, because the other
  // writer's entries keep N off.
  b.virtualWriterInfoList = &entriesB;
  ASSERT_EQ(1, MIGRtpsWriterInfoList_addWriterInfo(&list, &b));
  // W: a count, per writer its id and entry count; V: 48 per entry.
  EXPECT_EQ(4 + 2 * 8 + 2 * 48, MIGRtpsWriterInfoList_getSerializedSizeAndFlags(&list, &flags));

  // The inline iterators give the nodes; the highest announced SN leaves an iteration alone.
  MIGRtpsWriterInfo *w = MIGRtpsWriterInfoList_getFirstWriterInfo(&list);
  ASSERT_EQ(&a, w);
  // Leaves both iterators in mid-walk, so that the queries below could disturb them if they used
  // them.
  ASSERT_EQ(&v1, MIGRtpsWriterInfo_getFirstVirtualWriterInfo(w));
  REDASequenceNumber sn;
  ASSERT_EQ(1, MIGRtpsWriterInfoList_getLastAvailableVirtualSn(&list, &sn, &VG1));
  EXPECT_EQ(7u, sn.low);
  // No entry has this GUID. That counts as success with SN_UNKNOWN, unlike the empty list further
  // down, which fails.
  ASSERT_EQ(1, MIGRtpsWriterInfoList_getLastAvailableVirtualSn(&list, &sn, &GUID_UNKNOWN));
  EXPECT_EQ(SN_UNKNOWN.high, sn.high);
  EXPECT_EQ(SN_UNKNOWN.low, sn.low);
  // The walk goes on from v1 as if no query had been made.
  EXPECT_EQ(&v2, MIGRtpsWriterInfo_getNextVirtualWriterInfo(w));
  EXPECT_EQ(&b, MIGRtpsWriterInfoList_getNextWriterInfo(&list));
  EXPECT_EQ(nullptr, MIGRtpsWriterInfoList_getNextWriterInfo(&list));

  ASSERT_EQ(1, MIGRtpsWriterInfoList_removeAllWriterInfo(&list));
  RtpsLogCapture log;
  // A list without writers is an error here, not an unknown number.
  EXPECT_EQ(0, MIGRtpsWriterInfoList_getLastAvailableVirtualSn(&list, &sn, &VG1));
  EXPECT_TRUE(log.contains("expected at least one writer info in virtual HB"));
  MIGRtpsWriterInfoList serialized;
  char none = 0;
  MIGRtpsWriterInfoList_initFromBuffer(&serialized, &none, 0, 0, &SENDER);
  // Adding and sizing work on nodes, which a list over a buffer does not have.
  EXPECT_EQ(0, MIGRtpsWriterInfoList_addWriterInfo(&serialized, &a));
  EXPECT_EQ(-1, MIGRtpsWriterInfoList_getSerializedSizeAndFlags(&serialized, &flags));
  EXPECT_TRUE(log.contains("not supported for serialized list"));
}

// ------------------------------------------------------------------------------------------------
// APP_ACK

Bytes &interval(Bytes &b, uint32_t first, uint32_t last, int userData, bool little) {
  // An interval has 20 fixed octets: two sequence numbers, a zero octet, a flag octet and the
  // 16-bit user data length.
  b.sn(0, first, little).sn(0, last, little).u8(0);
  // A negative length stands for the flag that says there is no user data, which is distinct from
  // user data of length 0.
  if (userData < 0) {
    return b.u8(MIG_RTPS_APP_ACK_INTERVAL_FLAG_NO_USER_DATA).u16(0, little);
  }
  b.u8(0).u16(static_cast<uint16_t>(userData), little);
  for (int i = 0; i < userData; ++i) b.u8(static_cast<uint8_t>(0xA0 + i));
  // Pads to a multiple of 4: 5 octets get 3 more, and the outer modulo makes 0 or 4 octets get
  // none.
  return b.zeros((4 - userData % 4) % 4);
}

TEST(AppAck, SerializedContentWithAndWithoutUserData) {
  for (bool little : {false, true}) {
    SCOPED_TRACE(little ? "little-endian" : "big-endian");
    Bytes intervals;
    interval(intervals, 1, 4, -1, little);
    interval(intervals, 6, 6, 5, little);  // 5 octets and 3 of padding
    interval(intervals, 9, 12, 0, little);
    Bytes b;
    b.u32(2, little);
    // The block length covers the intervals and the 4-octet epoch after them: 20 + 28 + 20 + 4 =
    // 72.
    guid(b, VG1).u16(3, little).u16(static_cast<uint16_t>(intervals.size() + 4), little).raw(intervals.v).u32(77, little);
    // No intervals, but 12 filler octets before the epoch. Reading 78 shows that the epoch is not
    // simply taken from right behind the header.
    guid(b, VG2).u16(0, little).u16(16, little).zeros(12).u32(78, little);
    MIGRtpsAppAck ack;
    char *p = b.v.data();
    ASSERT_EQ(1, MIGRtpsAppAck_setFromBuffer(&ack, &p, static_cast<int32_t>(b.size()), little ? 1 : 0));
    // The caller's pointer must have moved past the whole content.
    EXPECT_EQ(b.v.data() + b.size(), p);
    MIGRtpsAppAckPerVirtualWriter *w = MIGRtpsAppAck_getFirstVirtualWriter(&ack);
    ASSERT_NE(nullptr, w);
    EXPECT_EQ(0, MIGRtpsGuid_compare(&VG1, &w->virtualGuid));
    EXPECT_EQ(77u, w->epoch);
    REDASequenceNumberListInterval *i = MIGRtpsAppAckPerVirtualWriter_getFirstInterval(w);
    ASSERT_NE(nullptr, i);
    EXPECT_EQ(1u, i->firstSn.low);
    EXPECT_EQ(4u, i->lastSn.low);
    // Without user data the interval is marked invalid with a null pointer; the third interval, of
    // length 0, is marked valid.
    EXPECT_EQ(0, i->userDataValid);
    EXPECT_EQ(nullptr, i->userData.pointer);
    i = MIGRtpsAppAckPerVirtualWriter_getNextInterval(w);
    ASSERT_NE(nullptr, i);
    EXPECT_EQ(1, i->userDataValid);
    ASSERT_EQ(5, i->userData.length);
    EXPECT_EQ(static_cast<char>(0xA4), i->userData.pointer[4]);
    i = MIGRtpsAppAckPerVirtualWriter_getNextInterval(w);
    ASSERT_NE(nullptr, i);
    EXPECT_EQ(12u, i->lastSn.low);
    EXPECT_EQ(1, i->userDataValid);
    EXPECT_EQ(0, i->userData.length);
    EXPECT_EQ(nullptr, MIGRtpsAppAckPerVirtualWriter_getNextInterval(w));
    w = MIGRtpsAppAck_getNextVirtualWriter(&ack);
    ASSERT_NE(nullptr, w);
    EXPECT_EQ(78u, w->epoch);
    EXPECT_EQ(nullptr, MIGRtpsAppAckPerVirtualWriter_getFirstInterval(w));
    EXPECT_EQ(nullptr, MIGRtpsAppAck_getNextVirtualWriter(&ack));
  }
}

TEST(AppAck, MalformedContentsAreRefused) {
  RtpsLogCapture log;
  // The two flags tell how far iteration should get: to a first virtual writer, and to that
  // writer's first interval.
  struct Case {
    const char *name;
    Bytes content;
    bool writerFound;
    bool intervalFound;
  };
  std::vector<Case> cases;
  {
    Bytes b;
    b.u32(1, false);
    // The 12 octets are all there, so it is the length itself that is refused; 16 is accepted in
    // the cases below.
    guid(b, VG1).u16(1, false).u16(12, false).zeros(12);
    cases.push_back({"block length 12", b, false, false});
  }
  {
    Bytes b;
    b.u32(1, false);
    guid(b, VG1).u16(1, false).u16(200, false).zeros(20);
    cases.push_back({"block past the content", b, false, false});
  }
  {
    Bytes inner;
    inner.sn(0, 1, false).sn(0, 2, false).u8(0).u8(0).u16(9, false).zeros(8);  // 9 octets, 8 there
    Bytes b;
    b.u32(1, false);
    // The block length is consistent with the 28 inner octets; only the user data length inside
    // the interval overruns it.
    guid(b, VG1).u16(1, false).u16(static_cast<uint16_t>(inner.size() + 4), false).raw(inner.v).u32(1, false);
    cases.push_back({"user data past the block", b, true, false});
  }
  {
    Bytes b;
    b.u32(1, false);
    // Leaves 12 octets ahead of the epoch, fewer than the 20 fixed octets of a single interval.
    guid(b, VG1).u16(5, false).u16(16, false).zeros(12).u32(1, false);
    cases.push_back({"more intervals than octets", b, true, false});
  }
  {
    Bytes b;
    b.u32(1000, false);
    // Only one of the announced 1000 blocks exists. It is delivered, has no intervals, and the
    // next step must end the walk.
    guid(b, VG1).u16(0, false).u16(16, false).zeros(12).u32(1, false);
    cases.push_back({"count larger than the content", b, true, false});
  }
  for (Case &c : cases) {
    SCOPED_TRACE(c.name);
    MIGRtpsAppAck ack;
    char *p = c.content.v.data();
    // Setting succeeds in each of these cases, since the blocks are examined only when they are
    // iterated.
    ASSERT_EQ(1, MIGRtpsAppAck_setFromBuffer(&ack, &p, static_cast<int32_t>(c.content.size()), 0));
    MIGRtpsAppAckPerVirtualWriter *w = MIGRtpsAppAck_getFirstVirtualWriter(&ack);
    EXPECT_EQ(c.writerFound, w != nullptr);
    if (w != nullptr) {
      EXPECT_EQ(c.intervalFound, MIGRtpsAppAckPerVirtualWriter_getFirstInterval(w) != nullptr);
      EXPECT_EQ(nullptr, MIGRtpsAppAck_getNextVirtualWriter(&ack));
    }
  }
  EXPECT_TRUE(log.contains("!invalid APP_ACK message"));
  // Contents of 1 to 3 octets: no count to read.
  Bytes three;
  three.zeros(3);
  MIGRtpsAppAck ack;
  char *p = three.v.data();
  EXPECT_EQ(0, MIGRtpsAppAck_setFromBuffer(&ack, &p, 3, 0));
  // The pointer moves to the end even though the content was refused.
  EXPECT_EQ(three.v.data() + 3, p);
  EXPECT_EQ(nullptr, MIGRtpsAppAck_getFirstVirtualWriter(&ack));
  EXPECT_EQ(0, MIGRtpsAppAck_setConfFromBuffer(&ack, &p, 0, 0));
}

TEST(AppAck, ConfirmationContent) {
  Bytes b;
  b.u32(2, true);
  guid(b, VG1).u32(5, true);
  guid(b, VG2).u32(6, true);
  // 4 for the count and 20 for each writer's GUID and epoch.
  ASSERT_EQ(44u, b.size());
  MIGRtpsAppAck ack;
  char *p = b.v.data();
  ASSERT_EQ(1, MIGRtpsAppAck_setConfFromBuffer(&ack, &p, 44, 1));
  EXPECT_EQ(0, ack.hasIntervals);
  std::vector<uint32_t> epochs;
  for (MIGRtpsAppAckPerVirtualWriter *w = MIGRtpsAppAck_getFirstVirtualWriter(&ack); w != nullptr;
       w = MIGRtpsAppAck_getNextVirtualWriter(&ack)) {
    epochs.push_back(w->epoch);
    // A confirmation has no intervals, so asking for one must give null without disturbing the
    // outer walk.
    EXPECT_EQ(nullptr, MIGRtpsAppAckPerVirtualWriter_getFirstInterval(w));
  }
  EXPECT_EQ((std::vector<uint32_t>{5, 6}), epochs);
}

TEST(AppAck, InlineRecords) {
  REDAInlineList list;
  REDAInlineList_init(&list);
  MIGRtpsAppAck ack;
  ASSERT_EQ(1, MIGRtpsAppAck_setFromList(&ack, &list));
  REDASequenceNumberListInterval single{};
  single.firstSn = {0, 3};
  single.lastSn = {0, 8};
  MIGRtpsAppAckPerVirtualWriter a, b;
  RtpsLogCapture log;
  // With neither of the two interval arguments given there is nothing to report, and
  // initialization is refused.
  EXPECT_EQ(0, MIGRtpsAppAckPerVirtualWriter_initialize(&a, &VG1, nullptr, nullptr, 1));
  ASSERT_EQ(1, MIGRtpsAppAckPerVirtualWriter_initialize(&a, &VG1, nullptr, &single, 1));
  ASSERT_EQ(1, MIGRtpsAppAckPerVirtualWriter_initialize(&b, &VG2, nullptr, &single, 2));
  ASSERT_EQ(1, MIGRtpsAppAck_assertVirtualWriter(&ack, &a));
  // Asserting the same record twice must not link it twice, as the size check below confirms.
  ASSERT_EQ(1, MIGRtpsAppAck_assertVirtualWriter(&ack, &a));
  // The parent is set by hand because addToParent takes no target list as an argument.
  b.parent = &ack;
  ASSERT_EQ(1, MIGRtpsAppAckPerVirtualWriter_addToParent(&b));
  EXPECT_EQ(2, list._size);
  EXPECT_EQ(&a, MIGRtpsAppAck_getFirstVirtualWriter(&ack));
  // The caller's own interval comes back by address, so it has to outlive the record; a and b even
  // share it.
  EXPECT_EQ(&single, MIGRtpsAppAckPerVirtualWriter_getFirstInterval(&a));
  EXPECT_EQ(nullptr, MIGRtpsAppAckPerVirtualWriter_getNextInterval(&a));
  EXPECT_EQ(&b, MIGRtpsAppAck_getNextVirtualWriter(&ack));
  EXPECT_EQ(nullptr, MIGRtpsAppAck_getNextVirtualWriter(&ack));
  ASSERT_EQ(1, MIGRtpsAppAckPerVirtualWriter_removeFromParent(&a));
  // Removing a record that is no longer linked also succeeds.
  ASSERT_EQ(1, MIGRtpsAppAckPerVirtualWriter_removeFromParent(&a));
  EXPECT_EQ(1, list._size);
  EXPECT_EQ(&b, MIGRtpsAppAck_getFirstVirtualWriter(&ack));
}

}  // namespace
}  // namespace korvane::test
