// Reception of the best-effort reader: new samples are handed over at once with the numbers
// skipped before them reported lost; repeats are counted and not delivered; GAPs, batches and
// liveliness heartbeats; fragment reassembly and what it does with short or lying DATA_FRAGs; the
// loss emulation shared with the reliable reader.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <numeric>

#include "protocol/tests/be_reader_fixture.h"

namespace {

using namespace korvane::test;

class BeReception : public BeReaderFixture {};

std::vector<std::pair<int64_t, int32_t>> lossesOf(const BeListeners &l) {
  std::vector<std::pair<int64_t, int32_t>> v;
  for (const Loss &x : l.losses) v.emplace_back(x.lead, x.lostCount);
  return v;
}

using Losses = std::vector<std::pair<int64_t, int32_t>>;

// A DATA of this fixture: a 4-byte header, reader and writer ids, sn and a 12-byte payload.
constexpr uint64_t kDataSubmessageSize = 4 + 12 + 8 + 12;

// The GAP set both readers read: base, bit count and words after the gap start, never read past
// the body (an exact-size heap copy, so a read past it is out of the buffer).
TEST(GapList, IsReadOnlyWhenItLiesWhollyInsideTheBody) {
  struct Case {
    const char *what;
    int32_t bitCount;
    int32_t length;
    int ok;
  };
  const std::vector<Case> cases = {
      {"one word, whole", 32, 24, 1},          {"one word, a byte short", 32, 23, 0},
      {"one word, the word missing", 32, 20, 0}, {"no bits", 0, 20, 1},
      {"no bits, bit count short", 0, 19, 0},  {"eight words, whole", 256, 52, 1},
      {"eight words, one missing", 256, 48, 0}, {"no bit count checked", -1, 52, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<char> wire(52, 0);
    const uint32_t base[2] = {0, 7};
    std::memcpy(wire.data() + 8, base, sizeof base);
    const uint32_t bits = static_cast<uint32_t>(c.bitCount < 0 ? 0 : c.bitCount);
    std::memcpy(wire.data() + 16, &bits, sizeof bits);
    for (int w = 0; w < 8; ++w) wire[20 + 4 * w] = static_cast<char>(0x80);
    std::unique_ptr<char[]> body(new char[static_cast<size_t>(c.length)]);
    std::memcpy(body.get(), wire.data(), static_cast<size_t>(c.length));
    MIGRtpsBitmap set{};
    EXPECT_EQ(c.ok, COMMENDBeReaderService_readGapList(&set, body.get(), c.length, c.bitCount, 0, &QEX_LOG_ANY_s,
                                                        COMMENDLog_SUBMODULE_BE_READER, "test"));
    if (c.ok) {
      EXPECT_EQ(c.bitCount, set.bitCount);
      EXPECT_EQ(7u, set.lead.low);
    }
  }
}

TEST_F(BeReception, NewSamplesAreDeliveredAtOnceWithTheSkippedNumbersReportedLostFirst) {
  makeBe();
  sendData(2);  // the first sample: no loss, whatever its number
  sendData(5);
  EXPECT_EQ((std::vector<int64_t>{2, 5}), be_.delivered());
  EXPECT_EQ((Losses{{5, 2}}), lossesOf(be_));
  EXPECT_EQ("NLN", be_.calls) << "the loss precedes the sample";
  const BeDelivery &d = be_.deliveries[1];
  EXPECT_TRUE(d.nullNumbers) << "a best-effort reader passes no sequence numbers";
  EXPECT_EQ(payloadOf(5), d.payload);
  EXPECT_EQ(keyHashOf(REMOTE_PREFIX, kWriterId), keyHashBytes(d.keyHash)) << "the writer's GUID";
  EXPECT_FALSE(d.hadStream) << "no inline QoS, no stream";

  be_.clear();
  sendData(5);  // the last one again: a duplicate that still shows the writer alive
  sendData(3);  // older: a duplicate only
  EXPECT_TRUE(be_.deliveries.empty());
  EXPECT_EQ("A", be_.calls);

  const COMMENDLocalReaderStatistics local = beLocal();
  EXPECT_EQ(2u, local.received_sample_count);
  EXPECT_EQ(2 * kDataSubmessageSize, local.received_sample_bytes);
  EXPECT_EQ(2u, local.duplicate_sample_count);
  EXPECT_EQ(2 * kDataSubmessageSize, local.duplicate_sample_bytes);
  const COMMENDMatchedPublicationStatistics matched = beMatched();
  EXPECT_EQ(2u, matched.received_sample_count);
  EXPECT_EQ(2u, matched.duplicate_sample_count);
  EXPECT_EQ(5, sn64(matched.last_committed_sample_sequence_number));
}

TEST_F(BeReception, NumbersAtTheEndsOfTheRangeCountAsTooManyLost) {
  makeBe();
  sendData(1);
  Datagram d = datagram();
  Wire::data(d, INT64_MAX, payloadOf(1));  // a peer's number: the count of the numbers skipped does not fit
  parse(d);
  EXPECT_EQ((Losses{{INT64_MAX, -1}}), lossesOf(be_));
  sendGap(INT64_MAX, INT64_MIN, {});  // a set based at the lowest number ends below everything
  EXPECT_EQ((std::vector<int64_t>{1, INT64_MAX}), be_.delivered());
  EXPECT_EQ(1u, beLocal().received_gap_count);
}

// A batch whose last virtual number is the top of the range: the number expected next wraps to
// the bottom instead of overflowing, and the next sample's loss count is too many to count.
TEST_F(BeReception, TheNumberExpectedAfterTheTopOfTheRangeWraps) {
  makeBe();
  sendBatch(1, INT64_MAX, 0, 1);
  sendData(2);
  EXPECT_EQ((std::vector<int64_t>{1, 2}), be_.delivered());
  EXPECT_EQ((Losses{{2, -1}}), lossesOf(be_));
}

TEST_F(BeReception, RejectedSamplesAreCountedAndNotOfferedAgain) {
  makeBe();
  be_.reject = {2};
  sendData(1);
  sendData(2);
  sendData(2);
  sendData(3);
  EXPECT_EQ((std::vector<int64_t>{1, 3}), be_.delivered());
  EXPECT_TRUE(be_.losses.empty());
  EXPECT_EQ(1u, beLocal().rejected_sample_count);
  EXPECT_EQ(1u, beMatched().rejected_sample_count);
  EXPECT_EQ(1u, beLocal().duplicate_sample_count);
}

TEST_F(BeReception, InlineQosIsHandedOverWithAStreamAndAListRunningPastTheEndIsDropped) {
  makeBe();
  Datagram d = datagram();
  dataWithInlineQos(d, 1, 16, payloadOf(1));
  parse(d);
  ASSERT_EQ(1u, be_.deliveries.size());
  EXPECT_TRUE(be_.deliveries[0].hadStream);
  EXPECT_EQ(24u, be_.deliveries[0].inlineQos.size()) << "the parameter and the sentinel";
  EXPECT_EQ(payloadOf(1), be_.deliveries[0].payload);

  CommendLogCapture log;
  Datagram e = datagram();
  dataWithInlineQos(e, 2, 8, {}, 64);  // claims more than the submessage holds
  parse(e);
  EXPECT_EQ(1u, be_.deliveries.size());
  EXPECT_TRUE(log.contains("skip error: protocol parameters"));
}

struct GapCase {
  const char *name;
  int64_t lastSn;  // received before the GAP (0: none)
  int64_t start, base;
  std::vector<bool> bits;
  Losses losses;
  std::vector<int64_t> commits;
};

TEST_F(BeReception, GapsReportTheNumbersSkippedBeforeThemAndMoveTheLastNumber) {
  const std::vector<GapCase> cases = {
      {"range after 4 loses 5 and 6", 4, 7, 8, {}, {{7, 2}}, {8}},
      {"range starting at the next number loses nothing", 4, 5, 7, {}, {}, {7}},
      {"clear bits of the set are lost", 4, 5, 5, {true, false, true}, {{5, 1}}, {8}},
      {"a GAP below the last number is only counted", 4, 2, 4, {}, {}, {}},
      {"before any sample nothing is lost", 0, 3, 6, {}, {}, {6}},
  };
  makeBe();
  uint64_t gaps = 0;
  for (const GapCase &c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh writer record for every case.
    ASSERT_EQ(1, COMMENDBeReaderService_removeRemoteWriter(&be->methods, readerOid, &writerGuid, worker));
    makeBeWriter();
    if (c.lastSn != 0) sendData(c.lastSn);
    be_.clear();
    sendGap(c.start, c.base, c.bits);
    ++gaps;
    EXPECT_EQ(c.losses, lossesOf(be_));
    EXPECT_EQ(c.commits, be_.commits);
    EXPECT_EQ(gaps, beLocal().received_gap_count);
    // Even a GAP that moves nothing is the writer's own traffic.
    EXPECT_EQ(1, be_.activeReports) << "the GAP did not show its writer active";
    EXPECT_EQ('A', be_.calls.back()) << "reported after the losses and commits: " << be_.calls;
  }
}

TEST_F(BeReception, AfterAGapTheNextSampleIsExpectedBehindIt) {
  makeBe();
  sendData(4);
  sendGap(5, 7, {});  // 5 and 6 irrelevant
  be_.clear();
  sendData(7);
  EXPECT_TRUE(be_.losses.empty());
  EXPECT_EQ((std::vector<int64_t>{7}), be_.delivered());
}

TEST_F(BeReception, BatchesMoveTheExpectedVirtualNumberAndSilenceGapLosses) {
  makeBe();
  sendBatch(1, 10, 4, 5);  // virtual 10 to 14
  ASSERT_EQ(1u, be_.deliveries.size());
  EXPECT_EQ(5, be_.deliveries[0].batchCount);
  EXPECT_EQ(10, be_.deliveries[0].virtualSn);
  sendBatch(2, 15, 0, 1);
  EXPECT_TRUE(be_.losses.empty()) << "15 follows the batch's last virtual number 14";
  sendBatch(3, 17, 0, 1);
  EXPECT_EQ((Losses{{3, 1}}), lossesOf(be_)) << "virtual 16 skipped";
  be_.clear();
  sendGap(5, 10, {});
  EXPECT_TRUE(be_.losses.empty()) << "a writer in batch mode reports no GAP losses";
  EXPECT_EQ((std::vector<int64_t>{10}), be_.commits);
}

TEST_F(BeReception, AVirtualNumberGoingBackwardsReportsNoLoss) {
  makeBe();
  sendBatch(1, 10, 4, 5);  // the next virtual number expected is 15
  sendBatch(2, 5, 0, 1);
  EXPECT_EQ((std::vector<int64_t>{1, 2}), be_.delivered());
  EXPECT_TRUE(be_.losses.empty()) << "nothing lies between a number and one below it";
}

TEST_F(BeReception, ExtensionSubmessagesOfOtherVendorsAreIgnored) {
  makeBe();
  sendSession(1, 1, kForeignVendor);
  EXPECT_TRUE(be_.deliveries.empty());
  sendData(1, kForeignVendor);
  EXPECT_EQ((std::vector<int64_t>{1}), be_.delivered());
}

TEST_F(BeReception, LivelinessHeartbeatsReportTheWriterActiveOnlyWhenTheirCountIsNewer) {
  makeBe();
  struct Step {
    uint32_t count;
    bool liveliness;
    int active;  // reports so far
  };
  const std::vector<Step> steps = {
      {0, true, 0},            // the stored count starts at 0: not newer
      {5, true, 1},
      {5, true, 1},            // the same count
      {3, true, 1},            // older
      {0x80000004u, true, 2},  // newer by serial arithmetic
      {0xFFFFFFFFu, true, 3},
      {1, true, 4},            // wraps: 1 is newer than 0xFFFFFFFF
      {9, false, 4},           // no liveliness flag: ignored
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(s.count);
    Datagram d = datagram();
    Wire::heartbeat(d, 1, 1, s.count, s.liveliness ? 0x04 : 0);
    parse(d);
    EXPECT_EQ(s.active, be_.activeReports);
  }
  EXPECT_TRUE(be_.deliveries.empty());
  EXPECT_TRUE(sent().empty()) << "a best-effort reader never answers";
  EXPECT_EQ(0u, beLocal().received_heartbeat_count);
}

TEST_F(BeReception, AWriterWithoutActivityStorageIsNotReportedActive) {
  makeBeReader();
  makeBeWriter(false);
  sendLiveliness(1);
  sendData(1);
  sendData(1);
  EXPECT_EQ(0, be_.activeReports);
  EXPECT_EQ(1u, be_.deliveries.size());
}

// ---------------------------------------------------------------------------------------------
// Fragments

std::vector<char> patterned(size_t n, uint32_t seed) {
  std::vector<char> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<char>((i * 131 + seed * 7 + i / 251) & 0xFF);
  return v;
}

TEST_F(BeReception, FragmentsInAnyOrderAreReassembledByteForByte) {
  makeBe(true);
  const std::vector<char> sample = patterned(2500, 1);
  sendFrag(1, 2, 1, 1000, 2500, fragmentsOf(sample, 2, 1, 1000));
  sendFrag(1, 3, 1, 1000, 2500, fragmentsOf(sample, 3, 1, 1000));
  EXPECT_TRUE(be_.deliveries.empty());
  sendFrag(1, 2, 1, 1000, 2500, fragmentsOf(sample, 2, 1, 1000));  // a repeat
  sendFrag(1, 1, 1, 1000, 2500, fragmentsOf(sample, 1, 1, 1000));
  ASSERT_EQ(1u, be_.deliveries.size());
  const BeDelivery &d = be_.deliveries[0];
  EXPECT_EQ(sample, d.payload);
  EXPECT_EQ(0x01 | 0x04, d.flags) << "a DATA_FRAG without K becomes a DATA with D";
  std::vector<unsigned char> prefixKey = keyHashOf(REMOTE_PREFIX, 0);
  EXPECT_EQ(prefixKey, keyHashBytes(d.keyHash)) << "the sender's prefix and four zero octets";
  // Later fragments of the delivered sample only show the writer alive.
  sendFrag(1, 3, 1, 1000, 2500, fragmentsOf(sample, 3, 1, 1000));
  EXPECT_EQ(1u, be_.deliveries.size());
  EXPECT_EQ(1, be_.activeReports);
  const COMMENDLocalReaderStatistics s = beLocal();
  EXPECT_EQ(0u, s.received_sample_count) << "fragments are not counted as samples";
  EXPECT_EQ(0u, s.duplicate_sample_count);
}

struct HostileFragment {
  const char *name;
  uint32_t first;
  uint16_t count;
  uint16_t fragmentSize;
  uint32_t sampleSize;
  size_t octets;  // sent after the header
};

TEST_F(BeReception, AShortOrLyingDataFragDeliversNothingAndMarksNothingReceived) {
  const std::vector<HostileFragment> cases = {
      {"two fragments claimed, one present", 1, 2, 1000, 3000, 1000},
      {"a fragment cut short", 1, 1, 1000, 3000, 600},
      {"the last fragment claimed longer than the sample", 3, 1, 1000, 3000, 0},
      {"fragment size 0", 1, 1, 0, 3000, 1000},
      {"sample size 0", 1, 1, 1000, 0, 1000},
      {"fragment larger than the sample", 1, 1, 4000, 3000, 3000},
      {"starting number 0", 0, 1, 1000, 3000, 1000},
      {"starting number past the end", 4, 1, 1000, 3000, 1000},
      {"no fragments", 1, 0, 1000, 3000, 1000},
      {"a huge sample with one octet", 1, 1, 1000, 0x7FFFFFF0u, 1},
  };
  makeBe(true);
  const std::vector<char> sample = patterned(3000, 2);
  for (const HostileFragment &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<char> bytes = patterned(c.octets, 9);
    sendFrag(1, c.first, c.count, c.fragmentSize, c.sampleSize, bytes);
    EXPECT_TRUE(be_.deliveries.empty());
  }
  // The real fragments 3 and 1 do not complete the sample: no lie marked fragment 2 received.
  sendFrag(1, 3, 1, 1000, 3000, fragmentsOf(sample, 3, 1, 1000));
  sendFrag(1, 1, 1, 1000, 3000, fragmentsOf(sample, 1, 1, 1000));
  EXPECT_TRUE(be_.deliveries.empty());
  sendFrag(1, 2, 1, 1000, 3000, fragmentsOf(sample, 2, 1, 1000));
  ASSERT_EQ(1u, be_.deliveries.size());
  EXPECT_EQ(sample, be_.deliveries[0].payload);
}

// Each sample names the vendor of the message that brought it, whole or reassembled, so that
// the store reads extension meanings in it only for this system's own peers. Batches come only
// from those.
TEST_F(BeReception, EverySampleCarriesTheVendorIdOfTheMessageThatBroughtIt) {
  makeBe(true);
  int64_t seq = 0;
  for (const uint16_t vendor : {MIG_RTPS_OWN_VENDOR_ID, kForeignVendor}) {
    SCOPED_TRACE(vendor);
    be_.clear();
    sendData(++seq, vendor);
    const std::vector<char> sample = patterned(1500, static_cast<uint32_t>(vendor));
    ++seq;
    sendFrag(seq, 2, 1, 1000, 1500, fragmentsOf(sample, 2, 1, 1000), vendor);
    sendFrag(seq, 1, 1, 1000, 1500, fragmentsOf(sample, 1, 1, 1000), vendor);
    ASSERT_EQ((std::vector<int64_t>{seq - 1, seq}), be_.delivered());
    EXPECT_EQ(sample, be_.deliveries[1].payload);
    for (const BeDelivery &d : be_.deliveries) EXPECT_EQ(vendor, d.sourceVendorId) << "sn " << d.sn;
  }
  be_.clear();
  sendBatch(++seq, 10, 1, 2);
  ASSERT_EQ((std::vector<int64_t>{seq}), be_.delivered());
  EXPECT_EQ(MIG_RTPS_OWN_VENDOR_ID, be_.deliveries[0].sourceVendorId);
}

TEST_F(BeReception, AFragmentedSampleWithoutReassemblyIsReportedLostWithTheNumbersBeforeIt) {
  makeBe(false);
  sendData(1);
  sendFrag(3, 1, 1, 1000, 2000, patterned(1000, 3));
  EXPECT_EQ((Losses{{4, 2}}), lossesOf(be_)) << "2 skipped and 3 never to be delivered";
  sendFrag(3, 2, 1, 1000, 2000, patterned(1000, 3));  // the rest of it: reported once only
  sendData(4);
  EXPECT_EQ((Losses{{4, 2}}), lossesOf(be_));
  EXPECT_EQ((std::vector<int64_t>{1, 4}), be_.delivered());
}

TEST_F(BeReception, AFullFragmentTableGivesUpItsLowestSampleAsLost) {
  makeBe(true);  // two incomplete samples per writer
  sendData(4);
  be_.clear();
  const std::vector<char> s5 = patterned(2000, 5), s6 = patterned(2000, 6), s7 = patterned(2000, 7);
  sendFrag(5, 1, 1, 1000, 2000, fragmentsOf(s5, 1, 1, 1000));
  sendFrag(6, 1, 1, 1000, 2000, fragmentsOf(s6, 1, 1, 1000));
  sendFrag(7, 1, 1, 1000, 2000, fragmentsOf(s7, 1, 1, 1000));
  EXPECT_EQ((Losses{{6, 1}}), lossesOf(be_)) << "5 is evicted";
  sendFrag(5, 2, 1, 1000, 2000, fragmentsOf(s5, 2, 1, 1000));  // too late
  sendFrag(6, 2, 1, 1000, 2000, fragmentsOf(s6, 2, 1, 1000));
  sendFrag(7, 2, 1, 1000, 2000, fragmentsOf(s7, 2, 1, 1000));
  ASSERT_EQ((std::vector<int64_t>{6, 7}), be_.delivered());
  EXPECT_EQ(s6, be_.deliveries[0].payload);
  EXPECT_EQ(s7, be_.deliveries[1].payload);
  EXPECT_EQ((Losses{{6, 1}}), lossesOf(be_));
}

TEST_F(BeReception, WithTimestampFirstFragOnlyALaterFragmentClearsTheMessageTimestamp) {
  readerProperty.common.timestampFirstFragOnly = 1;
  makeBe(true);
  const std::vector<char> sample = patterned(2000, 8);
  sendFrag(2, 1, 1, 1000, 2000, fragmentsOf(sample, 1, 1, 1000));
  Datagram d = datagram();
  d.infoTs(50, 0);
  Wire::dataFrag(d, 2, 2, 1, 1000, 2000, fragmentsOf(sample, 2, 1, 1000));
  Wire::data(d, 3, payloadOf(3));
  parse(d);
  ASSERT_EQ((std::vector<int64_t>{2, 3}), be_.delivered());
  EXPECT_FALSE(be_.deliveries[1].haveTimestamp);
  Datagram e = datagram();
  e.infoTs(60, 0);
  Wire::data(e, 4, payloadOf(4));
  parse(e);
  ASSERT_EQ(3u, be_.deliveries.size());
  EXPECT_TRUE(be_.deliveries[2].haveTimestamp);
}

// ---------------------------------------------------------------------------------------------
// Loss emulation

constexpr int32_t lossSettings(uint32_t percentage, uint32_t duration, uint32_t highest) {
  return static_cast<int32_t>(percentage | (duration << 8) | (highest << 16));
}

TEST_F(BeReception, DeterministicLossEmulationDropsEveryFourthSampleAndReportsExactlyThose) {
  makeBe(false, lossSettings(25, 255, 0xFFFF));
  for (int64_t s = 1; s <= 20; ++s) sendData(s);
  std::vector<int64_t> expected;
  for (int64_t s = 1; s <= 20; ++s) {
    if (s % 4 != 0) expected.push_back(s);
  }
  EXPECT_EQ(expected, be_.delivered());
  EXPECT_EQ((Losses{{5, 1}, {9, 1}, {13, 1}, {17, 1}}), lossesOf(be_)) << "4, 8, 12 and 16; 20 not yet";
  EXPECT_EQ(15u, beLocal().received_sample_count) << "dropped samples are not counted";
  EXPECT_EQ(0u, beLocal().duplicate_sample_count);
}

TEST_F(BeReception, ADroppedSampleChangesNoStateSoALaterCopyIsDelivered) {
  // Drops every sample up to number 2, for two seconds.
  makeBe(false, lossSettings(100, 2, 2));
  sendData(1);
  sendData(3);
  EXPECT_EQ((std::vector<int64_t>{3}), be_.delivered());
  EXPECT_TRUE(be_.losses.empty()) << "1 was dropped before anything was received";
  advanceClock(2);
  sendData(2);  // the window is over: below the last number, a duplicate
  EXPECT_EQ(1u, beLocal().duplicate_sample_count);
}

struct LossCase {
  const char *name;
  int32_t settings;
  int32_t random;
  int32_t secondsLater;  // since the first test
  uint32_t sn;
  int drop;
};

TEST(BeLossEmulation, TheTestIsTheOneTheReliableReaderUses) {
  const std::vector<LossCase> cases = {
      {"off", 0, 0, 0, 4, 0},
      {"percentage 0", lossSettings(0, 255, 0xFFFF), 0, 0, 4, 0},
      {"duration 0", lossSettings(25, 0, 0xFFFF), 0, 0, 4, 0},
      {"highest 0", lossSettings(25, 255, 0), 0, 0, 4, 0},
      {"25 %: a multiple of 4", lossSettings(25, 255, 0xFFFF), 0, 0, 8, 1},
      {"25 %: not a multiple of 4", lossSettings(25, 255, 0xFFFF), 0, 0, 9, 0},
      {"30 %: every third", lossSettings(30, 255, 0xFFFF), 0, 0, 9, 1},
      {"100 %", lossSettings(100, 255, 0xFFFF), 0, 0, 7, 1},
      {"100 % random", lossSettings(100, 255, 0xFFFF), 1, 0, 7, 1},
      {"above the highest number", lossSettings(100, 255, 10), 0, 0, 11, 0},
      {"at the highest number", lossSettings(100, 255, 10), 0, 0, 10, 1},
      {"inside the duration", lossSettings(100, 3, 0xFFFF), 0, 2, 7, 1},
      {"after the duration", lossSettings(100, 3, 0xFFFF), 0, 3, 7, 0},
      {"duration 255 never ends", lossSettings(100, 255, 0xFFFF), 0, 100000, 7, 1},
  };
  for (const LossCase &c : cases) {
    SCOPED_TRACE(c.name);
    COMMENDBeReaderServiceReaderRW reader{};
    reader.common.lossSettings = c.settings;
    reader.common.lossModeR = c.random;
    COMMENDBeReaderServiceRemoteWriterRW writer{};
    COMMENDSrReaderServiceReaderRW srReader{};
    srReader.common = reader.common;
    COMMENDSrReaderServiceRemoteWriterRW srWriter{};
    const QEXNtpTime start{100, 0x40000000u};
    const REDASequenceNumber first{0, 1};
    // The first test starts the duration window.
    COMMENDBeReaderService_emulateLoss(&reader, &writer, &start, &first);
    COMMENDSrReaderService_emulateLoss(&srReader, &srWriter, &start, &first);
    const QEXNtpTime now{100 + c.secondsLater, 0x40000000u};
    const REDASequenceNumber s{0, c.sn};
    EXPECT_EQ(c.drop, COMMENDBeReaderService_emulateLoss(&reader, &writer, &now, &s));
    EXPECT_EQ(c.drop, COMMENDSrReaderService_emulateLoss(&srReader, &srWriter, &now, &s));
  }
}

}  // namespace
