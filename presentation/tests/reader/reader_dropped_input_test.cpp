// What a keyed reader does with received samples it cannot keep, through the service's reader
// sample listener as the reliable protocol calls it: a sample that cannot be read is dropped with
// one error line per kind of fault (the first, then a count at most every 10 s) naming the fault
// and the writer, and nothing else at the default level; a reliable writer's sample refused for a
// resource limit is not taken, so that the protocol asks for it again instead of acknowledging it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "presentation/reader/reader_sample_listener.h"
#include "presentation/tests/fixtures/reader_fixture.h"

namespace korvane::test {
namespace {

class ReaderDroppedInputTest : public ReaderFixture {
 protected:
  // The DATA of the match's writer with its payload cut after `keep` octets; with keyHash, its key
  // hash comes in the inline QoS, so that the key is not read from the payload.
  int deliverCut(const REDAWeakReference &match, int64_t sn, uint8_t key, size_t keep, bool keyHash) {
    COMMENDReaderServiceSampleListener *l = &service_->protocolListeners.readerSampleListener;
    MIGGeneratorSample &s = sample(sn, key, 1);
    s.data.length = static_cast<int32_t>(keep);
    if (keyHash) {
      inlineQos_.assign({0x70, 0x00, 0x10, 0x00});
      for (int i = 0; i < 16; ++i) inlineQos_.push_back(static_cast<char>(key + i));
      for (char c : {0x01, 0x00, 0x00, 0x00}) inlineQos_.push_back(c);
      s.inlineQos = {static_cast<int32_t>(inlineQos_.size()), inlineQos_.data()};
      s.flags |= 0x02;
    }
    const REDASequenceNumber first = snOf(sn);
    const REDASequenceNumber next = snOf(sn + 1);
    const QEXNtpTime t = now();
    REDAWeakReference storage = match;
    return l->onNewData(l, &first, &next, &s, -1, &t, &storage, worker_);
  }
  std::vector<char> inlineQos_;
};

// Payloads cut short: without their encapsulation, and inside the sample. Each is given up (the
// protocol may acknowledge it: sent again, it would be just as unreadable) with one line.
TEST_F(ReaderDroppedInputTest, AnUnreadableSampleIsDroppedWithOneLinePerFaultAndACount) {
  FixtureRemoteWriter &w = addRemoteWriter(1);
  const REDAWeakReference match = addMatch(w);
  const std::string writer = "PRESPsService_readerSampleListenerOnNewData:dropped DATA of writer "
                             "0x0A0B0C0D,0x00000007,0x00000001,0x00000102 for reader 0x80000007: ";
  struct Cut {
    size_t keep;
    bool keyHash;
    const char *fault;
  };
  const std::vector<Cut> cuts = {{2, false, "key hash cannot be computed from the serialized sample"},
                                 {6, true, "serialized sample cannot be read"}};
  int64_t sn = 1;
  for (const Cut &c : cuts) {
    SCOPED_TRACE(c.fault);
    std::vector<std::string> lines;
    {
      ErrorLevelsOnly errors;
      log_.clear();
      for (int i = 0; i < 100; ++i, ++sn) EXPECT_EQ(1, deliverCut(match, sn, 3, c.keep, c.keyHash));
      lines = log_.all();
    }
    EXPECT_EQ(0, takeAllCount());
    ASSERT_EQ(1u, lines.size()) << log_.text();
    EXPECT_EQ(0u, lines[0].find(writer)) << lines[0];
    EXPECT_NE(std::string::npos, lines[0].find(std::string(": ") + c.fault + "\n")) << lines[0];

    manual_.now.sec += 10;
    {
      ErrorLevelsOnly errors;
      log_.clear();
      EXPECT_EQ(1, deliverCut(match, sn++, 3, c.keep, c.keyHash));
      lines = log_.all();
    }
    ASSERT_EQ(1u, lines.size()) << log_.text();
    EXPECT_NE(std::string::npos, lines[0].find(std::string(": ") + c.fault + " (100 times in the last 10 s)"))
        << lines[0];
  }
  // A readable sample of the writer is taken after them.
  EXPECT_EQ(1, deliver(match, sn, 3, 33));
  EXPECT_EQ(1, takeAllCount());
}

// max_instances 1: the second writer's sample of another instance is refused (the protocol then
// clears its number and asks for it again) and reported as rejected for the instance limit; the
// first writer's samples go on.
TEST_F(ReaderDroppedInputTest, AReliableSampleWithoutRoomForItsInstanceIsNotTaken) {
  ASSERT_NE(nullptr, remakeCollator(reader_, [](PRESCstReaderCollatorProperty &p) { p.instanceCount = {1, 1, -1}; }));
  FixtureRemoteWriter &a = addRemoteWriter(1);
  FixtureRemoteWriter &b = addRemoteWriter(2);
  const REDAWeakReference first = addMatch(a);
  const REDAWeakReference second = addMatch(b);
  EXPECT_EQ(1, deliver(first, 1, 1, 10));
  EXPECT_EQ(1, takeAllCount());
  EXPECT_EQ(0, deliver(second, 1, 2, 20)) << log_.text();
  const PRESSampleRejectedStatus &rejected = reader()->statuses.sampleRejected;
  EXPECT_EQ(1, rejected.totalCount);
  EXPECT_EQ(PRES_SAMPLE_REJECTED_BY_INSTANCES_LIMIT, rejected.lastReason);
  EXPECT_EQ(0, reader()->statuses.sampleLost.totalCount) << "nothing is lost: it comes again";
  EXPECT_EQ(1, deliver(first, 2, 1, 11));
  EXPECT_EQ(1, takeAllCount());
}

}  // namespace
}  // namespace korvane::test
