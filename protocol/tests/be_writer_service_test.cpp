// The best-effort writer service: writers, remote readers and their groups, and the write path
// as it reaches the wire.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "protocol/tests/be_writer_fixture.h"

namespace korvane::test {
namespace {

using BeWriterService = BeWriterFixture;

TEST_F(BeWriterService, CreateAndDestroyLeaveNoRecordInAnyTable) {
  ASSERT_TRUE(createWriter());
  EXPECT_EQ(1, recordsOf(service->writerCursor));
  EXPECT_EQ(1, recordsOf(service->groupCursor)) << "the writer's own group";
  ASSERT_EQ(1, assertReader(readerGuid(1), {7500, 7501}));
  EXPECT_EQ(3, recordsOf(service->groupCursor));
  EXPECT_EQ(1, recordsOf(service->remoteReaderCursor));
  EXPECT_EQ(2, recordsOf(service->readerGroupCursor));

  BeWriterLogCapture log;
  EXPECT_FALSE(createWriter()) << "the object id is taken";
  EXPECT_TRUE(log.contains("!precondition"));

  ASSERT_EQ(1, COMMENDBeWriterService_destroyWriter(&service->methods, kWriterOid, worker));
  writerMade = false;
  for (REDACursorPerWorker *t : {service->writerCursor, service->groupCursor, service->remoteReaderCursor,
                                 service->readerGroupCursor}) {
    EXPECT_EQ(0, recordsOf(t));
  }
  log.clear();
  EXPECT_EQ(0, COMMENDBeWriterService_destroyWriter(&service->methods, kWriterOid, worker));
  EXPECT_TRUE(log.contains("!goto key 0X102"));
}

// A writer that cannot be made leaves no record behind, so that the object id can be used again.
TEST_F(BeWriterService, FailedCreateWriterReleasesEverythingItMade) {
  int tokenBucket = 0;
  property.tokenBucket = &tokenBucket;  // asynchronous, but the facade has no job dispatcher
  {
    BeWriterLogCapture log;
    EXPECT_FALSE(createWriter());
    EXPECT_TRUE(log.contains("!assert job group"));
  }
  EXPECT_EQ(0, recordsOf(service->writerCursor));
  EXPECT_EQ(0, recordsOf(service->groupCursor)) << "the writer's own group is removed again";
  property.tokenBucket = nullptr;
  EXPECT_TRUE(createWriter());
}

TEST_F(BeWriterService, TokenBucketWithoutSampleListenerFailsThePrecondition) {
  int tokenBucket = 0;
  property.tokenBucket = &tokenBucket;
  BeWriterLogCapture log;
  EXPECT_EQ(0, COMMENDBeWriterService_createWriter(&service->methods, &writer, kWriterOid, nullptr, nullptr, nullptr,
                                                   nullptr, &property, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                   capture.tableEA(), worker));
  EXPECT_TRUE(log.contains("sListener == ((void *)0)"));
  EXPECT_EQ(0, recordsOf(service->writerCursor));
}

// Readers that share a locator share one group: a sample goes out once per destination.
TEST_F(BeWriterService, ThreeReadersOnTwoLocatorsGetOneDatagramPerGroup) {
  ASSERT_TRUE(createWriter());
  ASSERT_EQ(1, assertReader(readerGuid(1), {7500}));
  ASSERT_EQ(1, assertReader(readerGuid(2), {7500}));
  ASSERT_EQ(1, assertReader(readerGuid(3), {7501}));
  EXPECT_EQ(2, listeners.newPairs) << "one writer-locator pair per group";
  COMMENDBeGroupRW g{};
  ASSERT_TRUE(groupByPort(7500, &g));
  EXPECT_EQ(2, g.readerCount);
  EXPECT_EQ(2, g.listedReaderCount);
  EXPECT_EQ(1, g.encapsulationId);

  for (int64_t sn = 1; sn <= 3; ++sn) {
    BeSample s(sn, 32);
    ASSERT_EQ(1, write(s));
    std::vector<BeDatagram> d = sent();
    ASSERT_EQ(2u, d.size()) << "sample " << sn;
    std::map<uint32_t, int> perPort;
    for (const BeDatagram &m : d) {
      ++perPort[m.port];
      EXPECT_EQ("RTPS", m.protocol);
      ASSERT_EQ(1u, m.of(0x15).size());
      const BeSubmessage &data = *m.of(0x15)[0];
      EXPECT_EQ(0u, data.readerId()) << "every reader of the destination takes it";
      EXPECT_EQ(kWriterOid, data.writerId());
      EXPECT_EQ(sn, data.sn(12));
      EXPECT_EQ(0u, m.of(0x08).size()) << "no sample was skipped";
    }
    EXPECT_EQ(1, perPort[7500]);
    EXPECT_EQ(1, perPort[7501]);
  }
  int32_t count = -1;
  ASSERT_EQ(1, COMMENDBeWriterService_getMatchedDestinations(&service->methods, &count, nullptr, &writer, worker));
  EXPECT_EQ(2, count) << "the writer's own group is not a destination";
}

// Destinations can grow between a caller's counting call and its filling call: the array's room
// bounds what is written, and the full count tells the caller how much room it needs.
TEST_F(BeWriterService, MatchedDestinationsWriteNoMoreThanTheRoomAndReportTheFullCount) {
  ASSERT_TRUE(createWriter());
  ASSERT_EQ(1, assertReader(readerGuid(1), {7500}));
  ASSERT_EQ(1, assertReader(readerGuid(2), {7501}));
  ASSERT_EQ(1, assertReader(readerGuid(3), {7502}));
  QEXNetioLocator room[2] = {};
  std::memset(static_cast<void *>(&room[1]), 0x5A, sizeof room[1]);
  const QEXNetioLocator guard = room[1];
  int32_t count = 1;
  ASSERT_EQ(1, COMMENDBeWriterService_getMatchedDestinations(&service->methods, &count, room, &writer, worker));
  EXPECT_EQ(3, count) << "the full count, beyond the room given";
  EXPECT_EQ(0, std::memcmp(&guard, &room[1], sizeof guard)) << "nothing past the room is written";
  EXPECT_TRUE(room[0].port == 7500 || room[0].port == 7501 || room[0].port == 7502) << room[0].port;
  count = -1;
  ASSERT_EQ(1, COMMENDBeWriterService_getMatchedDestinations(&service->methods, &count, room, &writer, worker));
  EXPECT_EQ(3, count);
  EXPECT_EQ(0, std::memcmp(&guard, &room[1], sizeof guard)) << "a negative room is none";
}

TEST_F(BeWriterService, GroupsFollowTheirReaders) {
  ASSERT_TRUE(createWriter());
  ASSERT_EQ(1, assertReader(readerGuid(1), {7500}));
  ASSERT_EQ(1, assertReader(readerGuid(2), {7500}));
  const MIGRtpsGuid first = readerGuid(1), second = readerGuid(2);
  ASSERT_EQ(1, COMMENDBeWriterService_removeRemoteReader(&service->methods, kWriterOid, &first, worker));
  COMMENDBeGroupRW g{};
  ASSERT_TRUE(groupByPort(7500, &g));
  EXPECT_EQ(1, g.readerCount);
  EXPECT_EQ(1, g.listedReaderCount);
  EXPECT_EQ(0, listeners.deletedPairs);
  ASSERT_EQ(1, COMMENDBeWriterService_removeRemoteReader(&service->methods, kWriterOid, &second, worker));
  EXPECT_FALSE(groupByPort(7500, &g));
  EXPECT_EQ(1, listeners.deletedPairs);
  EXPECT_EQ(1, recordsOf(service->groupCursor)) << "only the writer's own group";
  EXPECT_EQ(0, recordsOf(service->readerGroupCursor));

  // A reader asserted again with another locator leaves its old group for the new one.
  int existed = -1;
  ASSERT_EQ(1, assertReader(readerGuid(3), {7600}, 0, {0, 0}, &existed));
  EXPECT_EQ(0, existed);
  ASSERT_EQ(1, assertReader(readerGuid(3), {7601}, 0, {0, 0}, &existed));
  EXPECT_EQ(1, existed);
  EXPECT_FALSE(groupByPort(7600, &g));
  ASSERT_TRUE(groupByPort(7601, &g));
  EXPECT_EQ(1, g.readerCount);
  EXPECT_EQ(1, recordsOf(service->readerGroupCursor));
}

// Asserting a reader again counts it once for its group's encapsulation, so that the choice goes
// when the reader goes.
TEST_F(BeWriterService, ReassertedReaderSupportsTheEncapsulationOnce) {
  ASSERT_TRUE(createWriter());
  ASSERT_EQ(1, assertReader(readerGuid(1), {7500}));
  ASSERT_EQ(1, assertReader(readerGuid(1), {7500}));
  ASSERT_EQ(1, assertReader(readerGuid(1), {7500}));
  ASSERT_EQ(1, assertReader(readerGuid(2), {7500}));
  COMMENDBeGroupRW g{};
  ASSERT_TRUE(groupByPort(7500, &g));
  EXPECT_EQ(2, g.readerCount);
  EXPECT_EQ(2, g.encapsulationMatchCount);
}

TEST_F(BeWriterService, ReaderWithoutACommonEncapsulationIsReportedAndSkipped) {
  transportEncapsulations[0].encapsulations[0] = 7;  // the writer offers only encapsulation 7
  ASSERT_TRUE(createWriter());
  ASSERT_EQ(1, assertReader(readerGuid(1), {7500}));
  EXPECT_EQ(1, listeners.unreachable);
  BeSample s(1, 16);
  BeWriterLogCapture log;
  EXPECT_EQ(1, write(s));
  EXPECT_TRUE(log.contains("invalid designated encapsulation"));
  EXPECT_TRUE(sent().empty());
}

// A directed sample reaches its reader alone, addressed to it, also when other readers share its
// destination; a sample for a reader the writer does not know goes nowhere.
TEST_F(BeWriterService, DirectedSampleReachesOnlyItsReader) {
  ASSERT_TRUE(createWriter());
  ASSERT_EQ(1, assertReader(readerGuid(1, 0x000004C7u), {7500}));
  ASSERT_EQ(1, assertReader(readerGuid(2), {7500}));
  ASSERT_EQ(1, assertReader(readerGuid(3), {7501}));
  const MIGRtpsGuid target = readerGuid(1, 0x000004C7u);
  BeSample s(1, 24, {0, 0}, &target);
  ASSERT_EQ(1, write(s));
  std::vector<BeDatagram> d = sent();
  ASSERT_EQ(1u, d.size());
  EXPECT_EQ(7500u, d[0].port);
  ASSERT_EQ(1u, d[0].of(0x15).size());
  EXPECT_EQ(0x000004C7u, d[0].of(0x15)[0]->readerId());
  ASSERT_EQ(12u, d[0].infoDestination.size());
  EXPECT_EQ(0x01, d[0].infoDestination[3]) << "INFO_DST names the reader's participant";

  const MIGRtpsGuid stranger = readerGuid(9);
  BeSample t(2, 24, {0, 0}, &stranger);
  ASSERT_EQ(1, write(t));
  EXPECT_TRUE(sent().empty());
}

TEST_F(BeWriterService, DirectedSampleToAMulticastReaderGoesToItsMulticastGroupOnly) {
  ASSERT_TRUE(createWriter());
  ASSERT_EQ(1, assertReader(readerGuid(1), {7500}, 0, {0, 0}, nullptr, nullptr, {7400}));
  ASSERT_EQ(1, assertReader(readerGuid(2), {7501}));
  const MIGRtpsGuid target = readerGuid(1);
  BeSample s(1, 24, {0, 0}, &target);
  ASSERT_EQ(1, write(s));
  std::vector<BeDatagram> d = sent();
  ASSERT_EQ(1u, d.size());
  EXPECT_EQ(7400u, d[0].port);
  ASSERT_EQ(1u, d[0].of(0x15).size());
  EXPECT_EQ(target.objectId, d[0].of(0x15)[0]->readerId()) << "the other readers of the group drop it";
}

TEST_F(BeWriterService, AReaderMayAnnounceFourMulticastLocatorsButNotFive) {
  ASSERT_TRUE(createWriter());
  EXPECT_EQ(1, assertReader(readerGuid(1), {7500}, 0, {0, 0}, nullptr, nullptr, {7400, 7401, 7402, 7403}));
  EXPECT_EQ(0, assertReader(readerGuid(2), {7501}, 0, {0, 0}, nullptr, nullptr, {7400, 7401, 7402, 7403, 7404}));
}

TEST_F(BeWriterService, LargeSamplesGoInFragmentsThatReassembleExactly) {
  capture.setMessageSizeMax(8000);
  property.fragmentationAllowed = 1;
  ASSERT_TRUE(createWriter());
  ASSERT_EQ(1, assertReader(readerGuid(1), {7500}));
  BeSample s(1, 100 * 1024);
  ASSERT_EQ(1, write(s));
  std::vector<char> rebuilt(s.payload.size(), 0);
  std::vector<bool> seen;
  uint32_t fragmentSize = 0, sampleSize = 0;
  for (const BeDatagram &m : sent()) {
    EXPECT_TRUE(m.of(0x15).empty()) << "no whole DATA";
    for (const BeSubmessage *f : m.of(0x16)) {
      const uint16_t toInlineQos = f->u16(2);
      const uint32_t first = f->u32(20);
      const uint16_t count = f->u16(24);
      fragmentSize = f->u16(26);
      sampleSize = f->u32(28);
      ASSERT_EQ(28u, toInlineQos);
      ASSERT_EQ(s.payload.size(), sampleSize);
      ASSERT_GE(first, 1u) << "fragments are numbered from 1";
      const size_t at = static_cast<size_t>(first - 1) * fragmentSize;
      const size_t n = std::min<size_t>(static_cast<size_t>(count) * fragmentSize, sampleSize - at);
      ASSERT_LE(32 + n, f->body.size());
      std::memcpy(rebuilt.data() + at, f->body.data() + 32, n);
      if (seen.size() < first + count) seen.resize(first + count, false);
      for (uint32_t k = first; k < first + count; ++k) seen[k] = true;
    }
  }
  EXPECT_EQ(8000u - 512u, fragmentSize);
  const size_t expected = (s.payload.size() + fragmentSize - 1) / fragmentSize;
  for (size_t k = 1; k <= expected; ++k) EXPECT_TRUE(k < seen.size() && seen[k]) << "fragment " << k;
  EXPECT_EQ(s.payload, rebuilt);
  const COMMENDLocalWriterStatistics st = localStats();
  EXPECT_EQ(1u, st.pushed_sample_count) << "a fragmented sample counts once";
  EXPECT_GT(st.pushed_sample_bytes, s.payload.size());
}

// A writer whose transports cannot carry a fragment beside the RTPS overhead has no fragment size:
// a sample that needs fragments fails its write visibly instead of dividing by zero.
TEST_F(BeWriterService, FragmentSizeZeroFailsTheWriteVisibly) {
  capture.setMessageSizeMax(400);
  property.fragmentationAllowed = 1;
  BeWriterLogCapture log;
  ASSERT_TRUE(createWriter());
  EXPECT_TRUE(log.contains("fragment size not large enough for RTPS overhead"));
  ASSERT_EQ(1, assertReader(readerGuid(1), {7500}));
  log.clear();
  BeSample s(1, 1000);
  EXPECT_EQ(0, write(s));
  EXPECT_TRUE(log.contains("fragment data. Not supported by this writer."));
  EXPECT_TRUE(sent().empty());
}

TEST_F(BeWriterService, UnfragmentedWriterRefusesALargeSample) {
  capture.setMessageSizeMax(1400);
  ASSERT_TRUE(createWriter());
  ASSERT_EQ(1, assertReader(readerGuid(1), {7500}));
  BeWriterLogCapture log;
  BeSample big(1, 2000), small(2, 100);
  EXPECT_EQ(0, write(big));
  EXPECT_TRUE(log.contains("fragment data. Not supported by this writer."));
  EXPECT_EQ(1, write(small));
  std::vector<BeDatagram> d = sent();
  ASSERT_EQ(2u, d.size()) << "the refused sample is declared irrelevant first";
  ASSERT_EQ(1u, d[0].of(0x08).size());
  EXPECT_EQ(1, d[0].of(0x08)[0]->sn(8)) << "GAP start";
  EXPECT_EQ(2, d[0].of(0x08)[0]->sn(16)) << "bitmap base";
  EXPECT_EQ(readerGuid(1).objectId, d[0].of(0x08)[0]->readerId()) << "a unicast group's GAP names its reader";
  ASSERT_EQ(1u, d[1].of(0x15).size());
  EXPECT_EQ(2, d[1].of(0x15)[0]->sn(12));
}

// Up to maxGatherDestinations destinations share one message: 17 give two sends of the message
// builder, 16 and 1 destinations, 17 datagrams in all.
TEST_F(BeWriterService, SeventeenDestinationsAreGatheredSixteenAndOne) {
  ASSERT_TRUE(createWriter());
  for (uint32_t i = 0; i < 17; ++i) ASSERT_EQ(1, assertReader(readerGuid(100 + i), {7500 + i}));
  BeSample s(1, 16);
  ASSERT_EQ(1, write(s));
  EXPECT_EQ(17u, sent().size());
  EXPECT_EQ(2u, localStats().pushed_sample_count) << "one count per message";
}

// The readers of a group whose filters were evaluated are named in the DATA's inline QoS: one
// result word (most significant bit for the first signature) and the signatures of the readers
// that passed, before the sample's own parameters' sentinel; the sample is left as it was.
TEST_F(BeWriterService, ContentFilterInformationNamesThePassingReaders) {
  ASSERT_TRUE(createWriter());
  ASSERT_EQ(1, assertFilteredReader(readerGuid(1), 7500, 0, 0xA0));
  ASSERT_EQ(1, assertFilteredReader(readerGuid(2), 7500, 1, 0xA1));
  REDAInlineList filtered;
  REDAInlineList_init(&filtered);
  COMMENDFilterStatusEx status{};
  status.filteredReaders = &filtered;
  status.resultMask = 1u << 1;  // the second reader's filter rejects the sample, the first passes it
  BeSample s(1, 8);
  // The sample's own inline QoS: one 4-octet parameter, then the sentinel (little-endian).
  alignas(4) char qos[12] = {0x70, 0x00, 0x04, 0x00, 0x11, 0x22, 0x33, 0x44, 0x01, 0x00, 0x00, 0x00};
  s.sample.inlineQos = {12, qos};
  s.sample.flags = 0x07;
  ASSERT_EQ(1, write(s, nullptr, &status));
  std::vector<BeDatagram> d = sent();
  ASSERT_EQ(1u, d.size());
  ASSERT_EQ(1u, d[0].of(0x15).size());
  const BeSubmessage &data = *d[0].of(0x15)[0];
  EXPECT_EQ(0u, data.readerId()) << "two readers behind the destination";
  ASSERT_NE(0, data.flags & 0x02) << "inline QoS";
  const size_t q = 4 + data.u16(2);
  EXPECT_EQ(0x0070, data.u16(q)) << "the sample's own parameter first";
  EXPECT_EQ(0x44332211u, data.u32(q + 4));
  const size_t cf = q + 8;
  EXPECT_EQ(0x0055, data.u16(cf));
  EXPECT_EQ(12 + 16, data.u16(cf + 2));
  EXPECT_EQ(1u, data.u32(cf + 4)) << "one result word";
  EXPECT_EQ(0x80000000u, data.u32(cf + 8)) << "the first signature passed";
  EXPECT_EQ(1u, data.u32(cf + 12));
  for (size_t k = 0; k < 16; ++k) EXPECT_EQ(0xA0, data.body[cf + 16 + k]);
  EXPECT_EQ(0x0001, data.u16(cf + 32)) << "PID_SENTINEL";
  EXPECT_EQ(0, data.u16(cf + 34));
  EXPECT_EQ(qos, s.sample.inlineQos.pointer) << "the sample keeps its own inline QoS";
  EXPECT_EQ(12, s.sample.inlineQos.length);
  EXPECT_EQ(0x07, s.sample.flags);
  COMMENDBeGroupRW g{};
  COMMENDMatchedLocatorStats ls{};
  ASSERT_TRUE(groupByPort(7500, &g, &ls));
  EXPECT_EQ(1u, ls.pushed_sample_count);
  EXPECT_EQ(1u, localStats().pushed_sample_count);
}

}  // namespace
}  // namespace korvane::test
