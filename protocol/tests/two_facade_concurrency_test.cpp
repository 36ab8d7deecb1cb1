// The end-to-end fixture on its own: two facades over a real transport, a scripted writer on one,
// and on the other a bare listener and a hand-made reply. DATA and DATA_FRAG of the writer arrive
// through the reader facade's receive threads; an ACKNACK and a NACK_FRAG sent back are answered
// with exactly the samples and fragments they ask for; the dropping wrapper loses datagrams.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "protocol/tests/scripted_writer.h"
#include "protocol/tests/test_payloads.h"
#include "protocol/tests/two_facade_fixture.h"

namespace {

using korvane::test::cdrPayload;
using korvane::test::eventually;
using korvane::test::DroppingSend;
using korvane::test::ScriptedWriter;
using korvane::test::Transport;
using korvane::test::TwoFacadeFixture;

constexpr MIGRtpsObjectId kWriterOid = 0x00000102u;
constexpr MIGRtpsObjectId kReaderOid = 0x00000107u;

// Counts what reaches the reader's facade from the writer.
struct Arrivals {
  std::mutex mutex;
  std::map<int64_t, int> data;                          // DATA by sequence number
  std::map<int64_t, std::set<uint32_t>> fragments;      // DATA_FRAG fragments by sequence number
  MIGInterpreterListener listener{&onSubmessage, this};
  static int onSubmessage(MIGInterpreterListener *l, MIGInterpreterContext *c, const QEXNtpTime *, void *,
                          REDAWorker *) {
    auto *me = static_cast<Arrivals *>(l->listenerData);
    const int swap = (c->submessageFlags & MIG_RTPS_FLAG_E) == 0 ? 1 : 0;
    if (c->submessageId != MIG_RTPS_DATA && c->submessageId != MIG_RTPS_DATA_FRAG) return 0;
    const char *cursor = c->submessageBody;
    REDASequenceNumber sn{};
    if (c->submessageLength < 8 || !MIGRtpsSequenceNumber_deserialize(&sn, &cursor, swap)) return 0;
    std::lock_guard<std::mutex> g(me->mutex);
    if (c->submessageId == MIG_RTPS_DATA) {
      ++me->data[REDASequenceNumber_toInt64(sn)];
    } else {
      for (uint32_t f = 0; f < c->fragment.fragmentCount; ++f) {
        me->fragments[REDASequenceNumber_toInt64(sn)].insert(c->fragment.startingNumber + f);
      }
    }
    return 0;
  }
  size_t distinctData() {
    std::lock_guard<std::mutex> g(mutex);
    return data.size();
  }
  size_t fragmentsOf(int64_t sn) {
    std::lock_guard<std::mutex> g(mutex);
    return fragments[sn].size();
  }
  int copiesOf(int64_t sn) {
    std::lock_guard<std::mutex> g(mutex);
    return data.count(sn) ? data[sn] : 0;
  }
};


class TwoFacades : public TwoFacadeFixture {
 protected:
  void SetUp() override {
    TwoFacadeFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    writerGuid = {writer.prefix(), kWriterOid};
    readerGuid = {reader.prefix(), kReaderOid};
    const MIGInterpreterListenerKey key = {writer.prefix(), kWriterOid, kReaderOid};
    MIGInterpreterListenerStorage storage{};
    ASSERT_EQ(1, MIGInterpreter_assertListener(reader.facade->interpreter, &key, &arrivals.listener, &storage, worker));
    QEXNetioLocatorInfo info{};
    info.locator = writer.unicast;
    int more = 0, count = 0;
    ZOVA_Transport_Plugin *plugins[4] = {};
    ASSERT_EQ(1, QEXNetioSender_addDestination(reader.facade->sender, &more, &count, plugins, 4, &toWriter, nullptr,
                                               &info, worker));
  }
  void TearDown() override {
    // The writer hears ACKNACKs and NACK_FRAGs on the writer facade's receive threads and repairs
    // from there: a repair can still be on its way out after the test saw it counted. The receive
    // threads of both facades stop before the writer goes, so that no delivery reaches it after.
    stopThreads(reader);
    stopThreads(writer);
    if (scripted.has_value()) {
      scripted->close(worker);
      scripted.reset();
    }
    if (reader.facade != nullptr && !QEXNetioWeakReference_isInvalid(&toWriter)) {
      reader.facade->removeDestination(reader.facade, nullptr, &toWriter, worker);
    }
    TwoFacadeFixture::TearDown();
  }
  // The reader's side, by hand: an ACKNACK with the given base and asked numbers, or a NACK_FRAG.
  void acknack(int64_t base, const std::vector<int64_t> &asked) {
    MIGRtpsBitmap set{};
    const REDASequenceNumber b = REDASequenceNumber_fromInt64(base);
    MIGRtpsBitmap_reset(&set, &b, asked.empty() ? 0 : static_cast<int32_t>(asked.back() - base + 1));
    for (int64_t s : asked) {
      const REDASequenceNumber x = REDASequenceNumber_fromInt64(s);
      MIGRtpsBitmap_setBit(&set, &x, 1);
    }
    MIGGenerator *g = reader.facade->generator;
    ASSERT_EQ(1, MIGGenerator_beginMessage(g, -1, nullptr, &toWriter, 1, 0, nullptr, worker));
    ASSERT_EQ(1, MIGGenerator_addAck(g, nullptr, 0, kReaderOid, &writerGuid, &set, ++ackCount, 1, worker));
    ASSERT_EQ(1, MIGGenerator_finishMessage(g, worker));
  }
  void nackFrag(int64_t sn, uint32_t base, const std::vector<uint32_t> &asked) {
    MIGRtpsBitmap set{};
    const REDASequenceNumber b = {0, base};
    MIGRtpsBitmap_reset(&set, &b, static_cast<int32_t>(asked.back() - base + 1));
    for (uint32_t f : asked) {
      const REDASequenceNumber x = {0, f};
      MIGRtpsBitmap_setBit(&set, &x, 1);
    }
    const REDASequenceNumber s = REDASequenceNumber_fromInt64(sn);
    MIGGenerator *g = reader.facade->generator;
    ASSERT_EQ(1, MIGGenerator_beginMessage(g, -1, nullptr, &toWriter, 1, 0, nullptr, worker));
    ASSERT_EQ(1, MIGGenerator_addNackFrag(g, 0, kReaderOid, &writerGuid, &s, &set, ++ackCount, worker));
    ASSERT_EQ(1, MIGGenerator_finishMessage(g, worker));
  }

  // The scripted writer of a test, on the writer facade; it goes in TearDown.
  ScriptedWriter &scriptedWriter(int32_t fragmentSize) {
    return scripted.emplace(writer.facade, writerGuid, readerGuid, readerDestination(), fragmentSize, worker);
  }

  MIGRtpsGuid writerGuid{}, readerGuid{};
  Arrivals arrivals;
  std::optional<ScriptedWriter> scripted;
  REDAWeakReference toWriter{nullptr, REDA_WEAK_REFERENCE_INDEX_INVALID, 0};
  int32_t ackCount = 0;
};

TEST_P(TwoFacades, SamplesFragmentsAndRepairsTravelBetweenTheFacades) {
  ScriptedWriter &w = scriptedWriter(1024);
  for (int i = 0; i < 20; ++i) w.write(cdrPayload(64, static_cast<char>(i)), worker);
  const int64_t big = w.write(cdrPayload(20 * 1024, 'f'), worker);
  ASSERT_TRUE(w.heartbeat(worker));
  ASSERT_TRUE(eventually([&] { return arrivals.distinctData() == 20 && arrivals.fragmentsOf(big) == 20; }))
      << nameOf(transport) << ": " << arrivals.distinctData() << " samples, " << arrivals.fragmentsOf(big)
      << " fragments";
  // Repairs: exactly what is asked for.
  acknack(3, {3, 5});
  ASSERT_TRUE(eventually([&] { return arrivals.copiesOf(3) == 2 && arrivals.copiesOf(5) == 2; }));
  EXPECT_EQ(1, arrivals.copiesOf(4));
  EXPECT_EQ(1, w.negativeAcknacks.load());
  EXPECT_EQ(2, w.nackedSamples.load());
  EXPECT_EQ(3, w.acknowledgedBase());
  nackFrag(big, 7, {7, 9});
  ASSERT_TRUE(eventually([&] { return w.nackedFragments.load() == 2; }));
  EXPECT_EQ(1, w.nackFrags.load());
  EXPECT_EQ(0, w.badRequests.load());
}

TEST_P(TwoFacades, DroppingWrapperLosesAShareOfTheDatagrams) {
  DroppingSend drop(writer.plugin, 25, 7);
  ScriptedWriter &w = scriptedWriter(0);
  for (int i = 0; i < 400; ++i) {
    w.write(cdrPayload(32, 'x'), worker);
    // Paced, so that the receiving queue of a loaded machine keeps up.
    if (i % 10 == 9) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(eventually([&] { return drop.sent() + drop.dropped() == 400; }));
  EXPECT_GT(drop.dropped(), 40);
  EXPECT_GT(drop.sent(), 200);
  // What was not dropped arrives, short of what a full transport queue may lose under load.
  ASSERT_TRUE(eventually([&] { return arrivals.distinctData() >= static_cast<size_t>(drop.sent()) / 2; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_LE(arrivals.distinctData(), static_cast<size_t>(drop.sent())) << "nothing dropped arrives";
}

INSTANTIATE_TEST_SUITE_P(Transports, TwoFacades, korvane::test::allTransports(), korvane::test::transportTestName);

}  // namespace
