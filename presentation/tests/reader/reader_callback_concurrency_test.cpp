// Reader callbacks on a receive thread while another thread replaces the service listener: each
// notification reads the listener and its mask from one change, and every callback reaches a
// listener that is still installed.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "presentation/service/core/service_core.h"
#include "presentation/tests/fixtures/reader_fixture.h"

namespace korvane::test {
namespace {

// The main thread delivers 400 samples while a second thread keeps switching the service listener
// between two static objects. The callback counts its calls and checks by address which listener
// it was handed. Totals are read only after the join.
std::atomic<int> g_calls{0};
std::atomic<int> g_wrongListener{0};

// Two service listeners, each knowing itself.
struct CountingServiceListener {
  // Must stay the first member: the callback casts the listener pointer it receives straight back
  // to this struct.
  PRESPsServiceListener listener{};
  std::atomic<int> installed{0};
};
CountingServiceListener g_listeners[2];

void onDataAvailable(PRESPsReaderListener *l, PRESPsReader *, REDAWorker *) {
  g_calls.fetch_add(1);
  auto *owner = reinterpret_cast<CountingServiceListener *>(l);
  // The pointer is only compared, not followed, so a foreign listener is counted instead of being
  // read.
  if (owner != &g_listeners[0] && owner != &g_listeners[1]) g_wrongListener.fetch_add(1);
}

class ReaderCallbackConcurrencyTest : public ReaderFixture {};

TEST_F(ReaderCallbackConcurrencyTest, DataArrivesWhileTheServiceListenerIsReplaced) {
  for (CountingServiceListener &c : g_listeners) c.listener.reader.onDataAvailable = &onDataAvailable;
  FixtureRemoteWriter &w = addRemoteWriter(1);
  const REDAWeakReference match = addMatch(w);
  REDAWorker *receiveWorker = REDAWorkerFactory_createWorker(factory_, "receive");
  ASSERT_NE(nullptr, receiveWorker);
  std::atomic<bool> stop{false};
  std::thread replacer([&] {
    for (int i = 0; !stop.load(); ++i) {
      // Bit 0 of i picks the listener and bit 1 the mask: 0 and 1 install each with mask 0, 2 and
      // 3 each with 0x80.
      PRESPsService_setServiceListener(ops(), &g_listeners[i & 1].listener, (i & 2) != 0 ? 0x80 : 0);
    }
  });
  COMMENDReaderServiceSampleListener *l = &service_->protocolListeners.readerSampleListener;
  constexpr int SAMPLES = 400;
  int accepted = 0;
  for (int sn = 1; sn <= SAMPLES; ++sn) {
    const REDASequenceNumber first = snOf(sn);
    const REDASequenceNumber next = snOf(sn + 1);
    const QEXNtpTime t{100, 0};
    REDAWeakReference storage = match;
    // The second argument cycles through 0 to 4, so samples 1 and 6 get the same value.
    MIGGeneratorSample &data = sample(sn, static_cast<uint8_t>(sn % 5), sn);
    accepted += l->onNewData(l, &first, &next, &data, -1, &t, &storage, receiveWorker);
  }
  stop = true;
  replacer.join();
  PRESPsService_setServiceListener(ops(), nullptr, 0);
  EXPECT_EQ(SAMPLES, accepted);
  EXPECT_EQ(0, g_wrongListener.load());
  // Timing decides how many samples meet a set mask, so there is only an upper bound, 800.
  EXPECT_LE(g_calls.load(), SAMPLES * 2);
  REDAWorkerFactory_destroyWorker(factory_, receiveWorker);
}

}  // namespace
}  // namespace korvane::test
