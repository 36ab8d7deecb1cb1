// The reliable reader with reassembly: fragmented samples, NACK_FRAG bytes, hostile DATA_FRAG
// geometry, and the captured traffic of another implementation replayed into a reader.
#include <map>

#include "protocol/tests/sr_reader_fixture.h"
#include "rtps/tests/rtps_log_capture.h"

namespace korvane::test {
namespace {

class SrReaderFragmentTest : public SrReaderFixture {
 protected:
  void SetUp() override {
    SrReaderFixture::SetUp();
    readerProperty.common.fragmentationEnabled = 1;
  }
  static std::vector<char> sampleBytes(size_t n, int seed) {
    std::vector<char> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<char>((i * 31 + static_cast<size_t>(seed)) & 0xFF);
    return v;
  }
  // DATA_FRAG of fragments [first, first + count) of a sample cut into fragmentSize pieces.
  void sendFragments(int64_t seq, const std::vector<char> &sample, uint16_t fragmentSize, uint32_t first,
                     uint16_t count, uint16_t vendor = MIG_RTPS_OWN_VENDOR_ID) {
    const size_t begin = (first - 1) * static_cast<size_t>(fragmentSize);
    const size_t end = std::min(sample.size(), begin + static_cast<size_t>(count) * fragmentSize);
    Datagram d = datagram(vendor);
    Wire::dataFrag(d, seq, first, count, fragmentSize, static_cast<uint32_t>(sample.size()),
                   std::vector<char>(sample.begin() + static_cast<long>(begin), sample.begin() + static_cast<long>(end)));
    parse(d);
  }
  void sendHeartbeatFrag(int64_t seq, uint32_t lastFragment) {
    Datagram d = datagram();
    Wire::heartbeatFrag(d, seq, lastFragment, ++hbCount);
    parse(d);
  }
};

TEST_F(SrReaderFragmentTest, FragmentsAreReassembledAndMissingOnesNackedFromOne) {
  makeReaderAndWriter();
  const std::vector<char> sample = sampleBytes(3000, 1);
  sendFragments(1, sample, 1000, 1, 1);
  sendFragments(1, sample, 1000, 3, 1);
  EXPECT_TRUE(listeners.deliveries.empty());
  sendHeartbeat(1, 1);
  std::vector<DecodedAck> acks = sent();
  ASSERT_EQ(1u, acks.size()) << "the incomplete sample is the first available one: only a NACK_FRAG";
  EXPECT_EQ(0x12, acks[0].id);
  EXPECT_EQ(1, acks[0].writerSn);
  EXPECT_EQ(2, acks[0].base) << "fragment numbers start at 1";
  EXPECT_EQ(std::vector<int64_t>({2}), acks[0].set);
  sendFragments(1, sample, 1000, 2, 1);
  ASSERT_EQ(1u, listeners.deliveries.size());
  const Delivery &d = listeners.deliveries[0];
  EXPECT_EQ(sample, d.payload);
  EXPECT_EQ(1, d.reservedCount);
  EXPECT_EQ(1, d.nextRelSn) << "a completed fragmented sample passes the first missing number less one";
  EXPECT_EQ(0x04, d.flags & 0x0C) << "the DATA_FRAG flags become DATA flags: data, no key";
  EXPECT_EQ(2, lead());
}

// Each sample names the vendor of the message that brought it, whole or reassembled, so that
// the store reads extension meanings in it only for this system's own peers.
TEST_F(SrReaderFragmentTest, EverySampleCarriesTheVendorIdOfTheMessageThatBroughtIt) {
  makeReaderAndWriter();
  int64_t seq = 0;
  for (const uint16_t vendor : {MIG_RTPS_OWN_VENDOR_ID, kForeignVendor}) {
    SCOPED_TRACE(vendor);
    listeners.clear();
    sendData(++seq, vendor);
    const std::vector<char> sample = sampleBytes(1500, vendor);
    ++seq;
    sendFragments(seq, sample, 1000, 2, 1, vendor);
    sendFragments(seq, sample, 1000, 1, 1, vendor);
    ASSERT_EQ(2u, listeners.deliveries.size());
    EXPECT_EQ(seq - 1, listeners.deliveries[0].sn);
    EXPECT_EQ(seq, listeners.deliveries[1].sn);
    EXPECT_EQ(sample, listeners.deliveries[1].payload);
    for (const Delivery &d : listeners.deliveries) EXPECT_EQ(vendor, d.sourceVendorId) << "sn " << d.sn;
  }
}

// Batches come only from this system's own peers, and say so.
TEST_F(SrReaderFragmentTest, BatchSamplesCarryThisSystemsVendorId) {
  makeReaderAndWriter();
  sendBatch(1, 1, 1, 2, 4, kForeignVendor);
  EXPECT_TRUE(listeners.deliveries.empty()) << "another vendor's batch is not read";
  sendBatch(1, 1, 1, 2);
  ASSERT_EQ(1u, listeners.deliveries.size());
  EXPECT_EQ(1, listeners.deliveries[0].sn);
  EXPECT_EQ(MIG_RTPS_OWN_VENDOR_ID, listeners.deliveries[0].sourceVendorId);
}

TEST_F(SrReaderFragmentTest, LegacyNumberingNacksFragmentsFromZero) {
  writerProperty.legacyNackFragNumbering = 1;
  makeReaderAndWriter();
  const std::vector<char> sample = sampleBytes(3000, 2);
  sendFragments(1, sample, 1000, 1, 1);
  sendHeartbeat(1, 1);
  std::vector<DecodedAck> acks = sent();
  ASSERT_EQ(1u, acks.size());
  EXPECT_EQ(1, acks[0].base);
  EXPECT_EQ((std::vector<int64_t>{1, 2}), acks[0].set);
}

// The ACKNACK asks for nothing from the incomplete sample on: its NACK_FRAG asks for its missing
// fragments, so the writer never sends the sample whole again. Both the immediate and the delayed
// reply.
TEST_F(SrReaderFragmentTest, AckNackAndNackFragGoOutTogetherWhenEarlierSamplesAreMissing) {
  for (bool delayed : {false, true}) {
    SCOPED_TRACE(delayed ? "delayed reply" : "immediate reply");
    if (readerMade) {
      ASSERT_EQ(1, COMMENDSrReaderService_destroyReader(&service->methods, readerOid, worker));
      readerMade = false;
    }
    listeners.delayReplies = delayed;
    makeReaderAndWriter();
    const std::vector<char> sample = sampleBytes(2000, 3);
    sendFragments(2, sample, 1000, 1, 1);
    sendHeartbeat(1, 3);
    if (delayed) {
      EXPECT_TRUE(capture.messages().empty());
      advanceClock(1);
      fireEvents();
    }
    ASSERT_EQ(1u, capture.messages().size()) << "one message";
    std::vector<DecodedAck> acks = sent();
    ASSERT_EQ(2u, acks.size());
    EXPECT_EQ(0x06, acks[0].id);
    EXPECT_EQ(1, acks[0].base);
    EXPECT_EQ(std::vector<int64_t>({1}), acks[0].set) << "neither the incomplete 2 nor 3 after it";
    EXPECT_EQ(0x12, acks[1].id);
    EXPECT_EQ(2, acks[1].writerSn);
    EXPECT_EQ(std::vector<int64_t>({2}), acks[1].set);
  }
}

// The incomplete sample at the lead, the HEARTBEAT's first below it: an ACKNACK with an empty set
// acknowledges what came before, and the NACK_FRAG asks for the rest of the sample.
TEST_F(SrReaderFragmentTest, AnIncompleteSampleAtTheLeadIsAskedForOnlyByItsFragments) {
  makeReaderAndWriter();
  sendData(1);
  const std::vector<char> sample = sampleBytes(3000, 8);
  sendFragments(2, sample, 1000, 1, 1);
  sendHeartbeat(1, 3);
  std::vector<DecodedAck> acks = sent();
  ASSERT_EQ(2u, acks.size());
  EXPECT_EQ(0x06, acks[0].id);
  EXPECT_EQ(2, acks[0].base);
  EXPECT_TRUE(acks[0].set.empty());
  EXPECT_EQ(0x12, acks[1].id);
  EXPECT_EQ(2, acks[1].writerSn);
  EXPECT_EQ((std::vector<int64_t>{2, 3}), acks[1].set);
}

TEST_F(SrReaderFragmentTest, HeartbeatFragAsksOnlyForAnnouncedFragments) {
  makeReaderAndWriter();
  const std::vector<char> sample = sampleBytes(5000, 4);
  sendFragments(1, sample, 1000, 1, 1);
  sendHeartbeatFrag(1, 3);  // fragments 1 to 3 are announced; 4 and 5 are not yet sent
  std::vector<DecodedAck> acks = sent();
  ASSERT_EQ(1u, acks.size());
  EXPECT_EQ(0x12, acks[0].id);
  EXPECT_EQ((std::vector<int64_t>{2, 3}), acks[0].set);
  sendFragments(1, sample, 1000, 2, 2);
  sendHeartbeatFrag(1, 3);
  EXPECT_TRUE(sent().empty()) << "everything announced arrived";
}

TEST_F(SrReaderFragmentTest, NackFragCountsNeverGoBackwardsAcrossReplyPaths) {
  makeReaderAndWriter();
  const std::vector<char> sample = sampleBytes(5000, 5);
  sendFragments(1, sample, 1000, 1, 1);
  for (int i = 0; i < 5; ++i) {
    sendHeartbeatFrag(1, 5);
    advanceClock(1);
  }
  std::vector<DecodedAck> acks = sent();
  ASSERT_EQ(5u, acks.size());
  uint32_t last = acks.back().count;
  listeners.delayReplies = true;
  sendHeartbeat(1, 2);
  advanceClock(1);
  fireEvents();
  acks = sent();
  bool sawNackFrag = false;
  for (const DecodedAck &a : acks) {
    if (a.id != 0x12) continue;
    sawNackFrag = true;
    EXPECT_GT(a.count, last) << "the delayed reply's NACK_FRAG counts on from the others";
    last = a.count;
  }
  EXPECT_TRUE(sawNackFrag);
}

TEST_F(SrReaderFragmentTest, WithoutReassemblyAFragmentedSampleIsReportedLost) {
  readerProperty.common.fragmentationEnabled = 0;
  makeReaderAndWriter();
  const std::vector<char> sample = sampleBytes(2000, 6);
  sendFragments(1, sample, 1000, 1, 1);
  EXPECT_TRUE(listeners.deliveries.empty());
  ASSERT_EQ(1u, listeners.losses.size());
  EXPECT_EQ(1, listeners.losses[0].lostCount);
  EXPECT_EQ(2, listeners.losses[0].lead);
  EXPECT_EQ(2, lead());
}

// Geometry a peer may send: none of it delivers, reads out of bounds or takes the window along.
TEST_F(SrReaderFragmentTest, HostileFragmentGeometryDeliversNothing) {
  makeReaderAndWriter();
  const std::vector<char> body(100, 'x');
  const struct {
    const char *what;
    uint32_t first;
    uint16_t count, fragmentSize;
    uint32_t sampleSize;
    size_t bytes;
  } cases[] = {
      {"sample size 0", 1, 1, 100, 0, 100},
      {"fragment size 0", 1, 1, 0, 100, 100},
      {"fragment larger than the sample", 1, 1, 200, 100, 100},
      {"starting number 0", 0, 1, 100, 200, 100},
      {"starting number past the end", 5, 1, 100, 200, 100},
      {"count 0", 1, 0, 100, 200, 0},
      {"body shorter than claimed", 1, 2, 100, 200, 100},
      {"huge sample, one octet", 1, 1, 1, 0x7FFFFFFF, 1},
  };
  for (const auto &c : cases) {
    Datagram d = datagram();
    Wire::dataFrag(d, 1, c.first, c.count, c.fragmentSize, c.sampleSize,
                   std::vector<char>(body.begin(), body.begin() + static_cast<long>(c.bytes)));
    parse(d);
    EXPECT_TRUE(listeners.deliveries.empty()) << c.what;
  }
  // A fragment size that differs from the entry's: the entry keeps its geometry.
  const std::vector<char> sample = sampleBytes(200, 7);
  sendFragments(2, sample, 100, 1, 1);
  Datagram d = datagram();
  Wire::dataFrag(d, 2, 2, 1, 50, 200, std::vector<char>(50, 'y'));
  parse(d);
  EXPECT_TRUE(listeners.deliveries.empty()) << "sizes that differ between fragments";
  // The half-claimed run left nothing marked: its second fragment completes nothing.
  sendFragments(1, std::vector<char>(200, 'x'), 100, 2, 1);
  EXPECT_TRUE(listeners.deliveries.empty()) << "a short run marks no fragment";
  sendFragments(1, std::vector<char>(200, 'x'), 100, 1, 1);
  ASSERT_EQ(1u, listeners.deliveries.size());
  EXPECT_EQ(std::vector<char>(200, 'x'), listeners.deliveries[0].payload);
}

// ---------------------------------------------------------------------------------------------
// The capture: another implementation's writer of 30,004-octet samples in 23 fragments.
constexpr MIGRtpsGuidPrefix kCaptureReader = {0x01105d5bu, 0xc95d9b3cu, 0x47a27342u};
constexpr MIGRtpsGuidPrefix kCaptureWriter = {0x0110f3c9u, 0xb8b5c292u, 0x993231efu};

class CaptureReplayTest : public SrReaderFixture {
 protected:
  void SetUp() override {
    localPrefix = kCaptureReader;
    readerOid = 0x00000c07u;
    writerGuid = MIGRtpsGuid{kCaptureWriter, 0x00000c02u};
    SrReaderFixture::SetUp();
    readerProperty.common.fragmentationEnabled = 1;
  }
};

// The fragments of the user writer's samples, by a plain reading of the standard layout.
std::map<int64_t, std::vector<char>> expectedSamples(const std::vector<std::vector<char>> &datagrams) {
  std::map<int64_t, std::vector<char>> samples;
  for (const std::vector<char> &d : datagrams) {
    const auto *p = reinterpret_cast<const unsigned char *>(d.data());
    size_t at = 20;
    while (at + 4 <= d.size()) {
      const bool little = (p[at + 1] & 1) != 0;
      size_t n = little ? (p[at + 2] | (p[at + 3] << 8)) : ((p[at + 2] << 8) | p[at + 3]);
      if (n == 0 && p[at] != 0x01 && p[at] != 0x09) n = d.size() - at - 4;
      const unsigned char *b = p + at + 4;
      if (p[at] == 0x16 && wireWord(b + 8, false) == 0x00000c02u) {
        const int64_t seq = wireWord(b + 16, little);
        const uint32_t first = wireWord(b + 20, little);
        const uint32_t size = wireWord(b + 28, little);
        const uint16_t fragmentSize = static_cast<uint16_t>(little ? (b[26] | (b[27] << 8)) : ((b[26] << 8) | b[27]));
        std::vector<char> &s = samples[seq];
        s.resize(size);
        const size_t offset = (first - 1) * static_cast<size_t>(fragmentSize);
        std::memcpy(s.data() + offset, b + 32, std::min(n - 32, s.size() - offset));
      }
      at += 4 + n;
    }
  }
  return samples;
}

TEST_F(CaptureReplayTest, TheUserWritersNineSamplesAreReassembledAndTheRepliesDecode) {
  const std::vector<std::vector<char>> datagrams = capturedDatagrams();
  ASSERT_EQ(90u, datagrams.size());
  const std::map<int64_t, std::vector<char>> expected = expectedSamples(datagrams);
  ASSERT_EQ(9u, expected.size());
  makeReader();
  makeWriter();
  for (const std::vector<char> &d : datagrams) parse(d);
  ASSERT_EQ(9u, listeners.deliveries.size());
  int64_t seq = 2;  // the writer's first HEARTBEAT announced nothing below 2
  for (const Delivery &d : listeners.deliveries) {
    EXPECT_EQ(seq, d.sn);
    ASSERT_EQ(30004u, d.payload.size());
    EXPECT_EQ(expected.at(seq), d.payload) << "sample " << seq;
    ++seq;
  }
  EXPECT_EQ(11, lead());
  EXPECT_TRUE(listeners.losses.empty());
  // What the reader sent meanwhile: standard acknowledgements, none asking for a fragment the
  // writer had not announced yet.
  std::vector<DecodedAck> acks = sent();
  ASSERT_FALSE(acks.empty());
  for (const DecodedAck &a : acks) {
    EXPECT_EQ(0x06, a.id) << "a standard ACKNACK, never an extension kind, to another vendor's writer";
    EXPECT_GE(a.base, 1);
  }
  EXPECT_TRUE(acks.back().final());
  EXPECT_EQ(11, acks.back().base);
}

}  // namespace
}  // namespace korvane::test
