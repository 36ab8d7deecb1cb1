// The statistics of the best-effort writer: every counted event shows in the writer's, the
// readers' and the destinations' records, and the records are read, cleared and written back.
#include <gtest/gtest.h>

#include "protocol/tests/be_writer_fixture.h"

namespace korvane::test {
namespace {

using BeWriterStatistics = BeWriterFixture;

COMMENDMatchedSubscriptionStats matched(COMMENDBeWriterService *service, const REDAWeakReference &writer,
                                        const MIGRtpsGuid &guid, REDAWorker *worker, int32_t clear = 0) {
  COMMENDMatchedSubscriptionStats s{};
  EXPECT_EQ(1, COMMENDBeWriterService_getMatchedSubscriptionStatistics(&service->methods, &s, &guid, &writer, clear,
                                                                       worker));
  return s;
}

TEST_F(BeWriterStatistics, CountersEqualTheCountedEvents) {
  ASSERT_TRUE(createWriter());
  const MIGRtpsGuid a = readerGuid(1), b = readerGuid(2), c = readerGuid(3);
  ASSERT_EQ(1, assertReader(a, {7500}));
  ASSERT_EQ(1, assertReader(b, {7500}));
  ASSERT_EQ(1, assertReader(c, {7501, 7502}));
  uint64_t bytes = 0;
  for (int64_t sn = 1; sn <= 4; ++sn) {
    BeSample s(sn, 40);
    ASSERT_EQ(1, write(s));
    EXPECT_EQ(3u, sent().size());
  }
  const COMMENDLocalWriterStatistics w = localStats();
  EXPECT_EQ(4u, w.pushed_sample_count) << "one message per sample, gathered to three destinations";
  EXPECT_EQ(4u, w.pushed_sample_count_change);
  bytes = w.pushed_sample_bytes;
  EXPECT_GT(bytes, 4u * 40u);
  EXPECT_EQ(bytes, w.pushed_sample_bytes_change);
  EXPECT_EQ(0u, w.sent_gap_count);
  EXPECT_EQ(0, w.send_window_size);
  EXPECT_EQ(0xFFFFFFFFu, static_cast<uint32_t>(w.first_available_sample_sequence_number.high))
      << "the best-effort writer never sets the sequence numbers";

  // A reader with two destinations counts each sample once; each of its groups counts it too.
  EXPECT_EQ(4u, matched(service, writer, c, worker).pushed_sample_count);
  EXPECT_EQ(4u, matched(service, writer, a, worker).pushed_sample_count);
  for (uint32_t port : {7500u, 7501u, 7502u}) {
    COMMENDMatchedLocatorStats ls{};
    const QEXNetioLocator l = locator(port);
    ASSERT_EQ(1, COMMENDBeWriterService_getMatchedSubscriptionStatisticsByLocator(&service->methods, &ls, &l, &writer,
                                                                                  0, worker));
    EXPECT_EQ(4u, ls.pushed_sample_count) << port;
    EXPECT_EQ(bytes, ls.pushed_sample_bytes) << port;
  }

  // Clearing the changes leaves the counters.
  localStats(1);
  const COMMENDLocalWriterStatistics after = localStats();
  EXPECT_EQ(4u, after.pushed_sample_count);
  EXPECT_EQ(0u, after.pushed_sample_count_change);
  EXPECT_EQ(0u, after.pushed_sample_bytes_change);
  matched(service, writer, a, worker, 1);
  EXPECT_EQ(0u, matched(service, writer, a, worker).pushed_sample_count_change);
  EXPECT_EQ(4u, matched(service, writer, a, worker).pushed_sample_count);

  // Asserting a reader again starts its record afresh; the writer's and the groups' keep theirs.
  ASSERT_EQ(1, assertReader(a, {7500}));
  EXPECT_EQ(0u, matched(service, writer, a, worker).pushed_sample_count);
  EXPECT_EQ(4u, localStats().pushed_sample_count);
}

// A GUID the writer is not matched with is reported as not found, its output untouched.
TEST_F(BeWriterStatistics, MatchedStatisticsOfAnUnmatchedGuidReportNotFound) {
  ASSERT_TRUE(createWriter());
  ASSERT_EQ(1, assertReader(readerGuid(1), {7500}));
  const MIGRtpsGuid stranger = readerGuid(77);
  COMMENDMatchedSubscriptionStats s{};
  s.pushed_sample_count = 12345;
  EXPECT_EQ(0, COMMENDBeWriterService_getMatchedSubscriptionStatistics(&service->methods, &s, &stranger, &writer, 0,
                                                                       worker));
  EXPECT_EQ(12345u, s.pushed_sample_count);
  EXPECT_EQ(0, COMMENDBeWriterService_setMatchedSubscriptionStatistics(&service->methods, &s, &stranger, &writer,
                                                                       worker));
  const MIGRtpsGuid known = readerGuid(1);
  EXPECT_EQ(1, COMMENDBeWriterService_setMatchedSubscriptionStatistics(&service->methods, &s, &known, &writer, worker));
  EXPECT_EQ(12345u, matched(service, writer, known, worker).pushed_sample_count);
}

TEST_F(BeWriterStatistics, LocatorRecordsAreReadAsASumAndWrittenWhole) {
  ASSERT_TRUE(createWriter());
  ASSERT_EQ(1, assertReader(readerGuid(1), {7500}));
  BeSample s(1, 8);
  ASSERT_EQ(1, write(s));
  const QEXNetioLocator l = locator(7500), none = locator(7999);
  COMMENDMatchedLocatorStats ls{};
  ls.pushed_sample_count = 10;  // the record is added to what the caller gives
  ASSERT_EQ(1, COMMENDBeWriterService_getMatchedSubscriptionStatisticsByLocator(&service->methods, &ls, &l, &writer, 1,
                                                                                worker));
  EXPECT_EQ(11u, ls.pushed_sample_count);
  COMMENDMatchedLocatorStats zero{};
  ASSERT_EQ(1, COMMENDBeWriterService_getMatchedSubscriptionStatisticsByLocator(&service->methods, &zero, &none,
                                                                                &writer, 0, worker));
  EXPECT_EQ(0u, zero.pushed_sample_count) << "a locator of no group leaves the caller's record";
  COMMENDMatchedLocatorStats set{};
  set.sent_gap_count = 9;
  ASSERT_EQ(1, COMMENDBeWriterService_setMatchedSubscriptionStatisticsByLocator(&service->methods, &set, &l, &writer,
                                                                                worker));
  COMMENDBeGroupRW g{};
  COMMENDMatchedLocatorStats stored{};
  ASSERT_TRUE(groupByPort(7500, &g, &stored));
  EXPECT_EQ(9u, stored.sent_gap_count);
  EXPECT_EQ(0u, stored.pushed_sample_count);

  COMMENDLocalWriterStatistics local = localStats();
  local.pushed_sample_count = 77;
  ASSERT_EQ(1, COMMENDBeWriterService_setLocalWriterStatistics(&service->methods, &local, &writer, worker));
  EXPECT_EQ(77u, localStats().pushed_sample_count);
}

// The time-based filter: samples closer than the group's minimum separation are not sent, counted
// as filtered for the writer and each listed reader; the next sample sent declares them
// irrelevant with a GAP, counted as sent GAPs.
TEST_F(BeWriterStatistics, TimeBasedFilterAndLazyGapAreCounted) {
  ASSERT_TRUE(createWriter());
  const MIGRtpsGuid a = readerGuid(1);
  ASSERT_EQ(1, assertReader(a, {7500}, 0, {1, 0}));
  BeSample s1(1, 8, {10, 0}), s2(2, 8, {10, 0x80000000u}), s3(3, 8, {11, 0});
  ASSERT_EQ(1, write(s1));
  ASSERT_EQ(1u, sent().size());
  ASSERT_EQ(1, write(s2));
  EXPECT_TRUE(sent().empty()) << "0.5 s after the last sample";
  COMMENDBeGroupRW g{};
  ASSERT_TRUE(groupByPort(7500, &g));
  EXPECT_EQ(1, g.livelinessPending);
  ASSERT_EQ(1, write(s3));
  std::vector<BeDatagram> d = sent();
  ASSERT_EQ(2u, d.size());
  ASSERT_EQ(1u, d[0].of(0x08).size());
  EXPECT_EQ(2, d[0].of(0x08)[0]->sn(8));
  EXPECT_EQ(3, d[0].of(0x08)[0]->sn(16));
  EXPECT_EQ(3, d[1].of(0x15)[0]->sn(12));

  const COMMENDLocalWriterStatistics w = localStats();
  EXPECT_EQ(2u, w.pushed_sample_count);
  EXPECT_EQ(1u, w.filtered_sample_count);
  EXPECT_EQ(0u, w.filtered_sample_bytes) << "filtered samples are counted, not their bytes";
  EXPECT_EQ(1u, w.sent_gap_count);
  EXPECT_GT(w.sent_gap_bytes, 0u);
  const COMMENDMatchedSubscriptionStats r = matched(service, writer, a, worker);
  EXPECT_EQ(1u, r.filtered_sample_count);
  EXPECT_EQ(1u, r.sent_gap_count);
  EXPECT_EQ(w.sent_gap_bytes, r.sent_gap_bytes);
  COMMENDMatchedLocatorStats ls{};
  ASSERT_TRUE(groupByPort(7500, &g, &ls));
  EXPECT_EQ(1u, ls.sent_gap_count);
  EXPECT_EQ(0, g.livelinessPending) << "the group got a sample";
}

TEST_F(BeWriterStatistics, ContentFilterThatRejectsEveryListedReaderDropsTheGroup) {
  ASSERT_TRUE(createWriter());
  const MIGRtpsGuid a = readerGuid(1);
  ASSERT_EQ(1, assertFilteredReader(a, 7500, 3, 0));
  REDAInlineList filtered;
  REDAInlineList_init(&filtered);
  COMMENDFilterStatusEx status{};
  status.filteredReaders = &filtered;
  status.resultMask = 1u << 3;  // reader 3 rejected the sample
  BeSample s(1, 8);
  ASSERT_EQ(1, write(s, nullptr, &status));
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(1u, localStats().filtered_sample_count);
  EXPECT_EQ(1u, matched(service, writer, a, worker).filtered_sample_count);
  status.resultMask = 0;  // it passed
  BeSample t(2, 8);
  ASSERT_EQ(1, write(t, nullptr, &status));
  std::vector<BeDatagram> d = sent();
  ASSERT_EQ(2u, d.size()) << "the GAP for the filtered sample, then the sample";
  EXPECT_EQ(1u, d[0].of(0x08).size());
  EXPECT_EQ(1u, d[1].of(0x15).size());
}

}  // namespace
}  // namespace korvane::test
