// Statistics of the best-effort reader: the counters equal the events that count, the _change
// twins clear on request, records written back read back as written, and a writer that is not
// matched has no record to read.
#include <gtest/gtest.h>

#include <cstring>

#include "protocol/tests/be_reader_fixture.h"

namespace {

using namespace korvane::test;

class BeStatistics : public BeReaderFixture {};

constexpr uint64_t kData = 36;  // a DATA of the fixture with its header
constexpr uint64_t kGap = 4 + 8 + 8 + 8 + 4;  // a GAP with an empty set

TEST_F(BeStatistics, TheCountersEqualTheCountedEventsForTheReaderAndEachWriter) {
  makeBe();
  MIGRtpsGuid other = writerGuid;
  other.prefix.hostId ^= 0xFF;
  unsigned char storage[16] = {};
  ASSERT_EQ(1, COMMENDBeReaderService_assertRemoteWriter(&be->methods, readerOid, &other, storage, nullptr, nullptr,
                                                         worker));
  be_.reject = {4};
  sendData(1);
  sendData(2);
  sendData(2);  // duplicate
  sendData(1);  // duplicate
  sendGap(3, 4, {});
  sendData(4);  // rejected
  sendLiveliness(1);  // not counted
  // The other writer's DATA counts in the reader's record and in its own only.
  Datagram d(other.prefix);
  d.infoDst(localPrefix);
  Wire::data(d, 9, payloadOf(9));
  parse(d);

  const COMMENDLocalReaderStatistics l = beLocal();
  EXPECT_EQ(4u, l.received_sample_count);
  EXPECT_EQ(4 * kData, l.received_sample_bytes);
  EXPECT_EQ(2u, l.duplicate_sample_count);
  EXPECT_EQ(2 * kData, l.duplicate_sample_bytes);
  EXPECT_EQ(1u, l.received_gap_count);
  EXPECT_EQ(kGap, l.received_gap_bytes);
  EXPECT_EQ(1u, l.rejected_sample_count);
  EXPECT_EQ(0u, l.received_heartbeat_count);
  EXPECT_EQ(0u, l.filtered_sample_count);
  EXPECT_EQ(0u, l.sent_ack_count + l.sent_nack_count);

  const COMMENDMatchedPublicationStatistics m = beMatched();
  EXPECT_EQ(3u, m.received_sample_count);
  EXPECT_EQ(3 * kData, m.received_sample_bytes);
  EXPECT_EQ(2u, m.duplicate_sample_count);
  EXPECT_EQ(1u, m.received_gap_count);
  EXPECT_EQ(1u, m.rejected_sample_count);
  EXPECT_EQ(4, sn64(m.last_committed_sample_sequence_number));
  EXPECT_EQ(0, sn64(m.first_available_sample_sequence_number));
  EXPECT_EQ(0, m.uncommitted_sample_count);

  COMMENDMatchedPublicationStatistics o{};
  ASSERT_EQ(1, COMMENDBeReaderService_getMatchedPublicationStatistics(&be->methods, &o, &other, &beReaderWR, 0,
                                                                      worker));
  EXPECT_EQ(1u, o.received_sample_count);
  EXPECT_EQ(9, sn64(o.last_committed_sample_sequence_number));
}

TEST_F(BeStatistics, ReadingWithClearChangeResetsOnlyTheChangeTwins) {
  makeBe();
  sendData(1);
  sendData(1);
  const COMMENDLocalReaderStatistics kept = beLocal(0);
  EXPECT_EQ(1u, kept.received_sample_count_change);
  const COMMENDLocalReaderStatistics first = beLocal(1);
  EXPECT_EQ(1u, first.received_sample_count_change) << "the copy keeps the values it had";
  EXPECT_EQ(1u, first.duplicate_sample_count_change);
  const COMMENDLocalReaderStatistics second = beLocal(1);
  EXPECT_EQ(1u, second.received_sample_count);
  EXPECT_EQ(1u, second.duplicate_sample_count);
  const auto *words = reinterpret_cast<const uint64_t *>(&second);
  for (size_t i = 1; i < sizeof second / 8; i += 2) EXPECT_EQ(0u, words[i]) << "change twin " << i / 2;

  beMatched(1);
  const COMMENDMatchedPublicationStatistics m = beMatched(1);
  EXPECT_EQ(1u, m.received_sample_count);
  EXPECT_EQ(0u, m.received_sample_count_change);
  EXPECT_EQ(1, sn64(m.last_committed_sample_sequence_number)) << "the sequence numbers are not twins";
  sendData(2);
  EXPECT_EQ(1u, beMatched().received_sample_count_change);
}

TEST_F(BeStatistics, ARecordWrittenBackReadsBackAsWritten) {
  makeBe();
  COMMENDLocalReaderStatistics l{};
  auto *lw = reinterpret_cast<uint64_t *>(&l);
  for (size_t i = 0; i < sizeof l / 8; ++i) lw[i] = 1000 + i;
  ASSERT_EQ(1, COMMENDBeReaderService_setLocalReaderStatistics(&be->methods, &l, &beReaderWR, worker));
  const COMMENDLocalReaderStatistics rl = beLocal();
  EXPECT_EQ(0, std::memcmp(&l, &rl, sizeof l));
  EXPECT_EQ(1008u, rl.filtered_sample_count) << "the filtered pair holds what was written";

  COMMENDMatchedPublicationStatistics m{};
  m.received_gap_bytes = 77;
  m.rejected_sample_count_change = 5;
  m.last_available_sample_sequence_number = REDASequenceNumber{0, 12};
  m.uncommitted_sample_count = 3;
  ASSERT_EQ(1, COMMENDBeReaderService_setMatchedPublicationStatistics(&be->methods, &m, &writerGuid, &beReaderWR,
                                                                      worker));
  const COMMENDMatchedPublicationStatistics rm = beMatched();
  EXPECT_EQ(77u, rm.received_gap_bytes);
  EXPECT_EQ(5u, rm.rejected_sample_count_change);
  EXPECT_EQ(12, sn64(rm.last_available_sample_sequence_number));
  EXPECT_EQ(3, rm.uncommitted_sample_count);
  sendData(1);
  EXPECT_EQ(1u, beMatched().received_sample_count) << "counting goes on from the written record";
}

TEST_F(BeStatistics, AWriterThatIsNotMatchedHasNoRecordToReadOrWrite) {
  makeBe();
  sendData(1);
  MIGRtpsGuid unmatched = writerGuid;
  unmatched.objectId = 0x999;
  COMMENDMatchedPublicationStatistics status{};
  status.received_sample_count = 42;
  EXPECT_EQ(0, COMMENDBeReaderService_getMatchedPublicationStatistics(&be->methods, &status, &unmatched, &beReaderWR,
                                                                      1, worker))
      << "not found";
  EXPECT_EQ(42u, status.received_sample_count) << "the caller's record is untouched";
  EXPECT_EQ(0, COMMENDBeReaderService_setMatchedPublicationStatistics(&be->methods, &status, &unmatched, &beReaderWR,
                                                                      worker));
  EXPECT_EQ(1u, beMatched().received_sample_count) << "the matched writer's record is unchanged";
}

TEST_F(BeStatistics, TheRecordsOfARemovedReaderAreGone) {
  makeBe();
  const REDAWeakReference gone = beReaderWR;
  ASSERT_EQ(1, COMMENDBeReaderService_removeReader(&be->methods, readerOid, worker));
  beReaderMade = false;
  COMMENDMatchedPublicationStatistics m{};
  {
    CommendLogCapture log;
    EXPECT_EQ(0, COMMENDBeReaderService_getMatchedPublicationStatistics(&be->methods, &m, &writerGuid, &gone, 0,
                                                                        worker));
    EXPECT_TRUE(log.all().empty()) << "a reader that is gone is no error";
  }
  COMMENDLocalReaderStatistics l{};
  EXPECT_EQ(0, COMMENDBeReaderService_getLocalReaderStatistics(&be->methods, &l, &gone, 0, worker));
}

}  // namespace
