// Building messages with the generator: INFO_TS + DATA with a 64-byte payload, and a DATA_FRAG
// message. Messages go through the real network sender to a transport plug-in that only counts
// the bytes it is given.
#include <benchmark/benchmark.h>

#include <vector>

#include "rtps/generator.h"
#include "rtps/tests/sender_capture.h"

namespace {

// Members are initialised in declaration order, so capture has to come first: worker and
// destination are taken from it. The generator is made in the constructor body, after the
// capture's limits are set.
struct Setup {
  korvane::test::SenderCapture capture;
  MIGGenerator *generator = nullptr;
  REDAWorker *worker = capture.worker();
  const REDAWeakReference &destination = *capture.destination();
  Setup() {
    capture.setKeep(false);
    capture.setMessageSizeMax(65507);
    capture.setGatherCountMax(16);
    generator = MIGGenerator_new(1, 2, 3, capture.sender(), nullptr, nullptr, capture.factory());
  }
  // The destructor body runs before the members are destroyed, so the capture's worker still
  // exists when the generator is deleted.
  ~Setup() { MIGGenerator_delete(generator, worker); }
};

void BM_InfoTsAndData64(benchmark::State &state) {
  Setup s;
  if (s.generator == nullptr) {
    state.SkipWithError("no generator");
    return;
  }
  std::vector<char> payload(64, 7);
  MIGGeneratorSerializedData rep = {0, {64, payload.data()}};
  const MIGRtpsGuid reader = {{9, 9, 9}, 0x4c7};
  REDASequenceNumber sn = {0, 1};
  QEXNtpTime ts = {1, 0};
  MIGGeneratorSample sample{};
  for (auto _ : state) {
    // The sequence number and timestamp advance on each pass, so no two consecutive messages are
    // alike; the first one carries sequence number 2.
    ++sn.low;
    ++ts.sec;
    // The sample is refilled inside the loop because its number and time change, so this cost is
    // part of the measured time.
    MIGGeneratorSample_set(&sample, &sn, nullptr, nullptr, 0, nullptr, &ts, nullptr, 0x05, 0, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr, &rep);
    MIGGenerator_beginMessage(s.generator, -1, nullptr, &s.destination, 1, 0, nullptr, s.worker);
    MIGGenerator_addData(s.generator, nullptr, &reader, 0x3c2, &sample, 0, s.worker);
    MIGGenerator_finishMessage(s.generator, s.worker);
  }
  // Results are not looked at inside the loop; the transport's byte count shows afterwards whether
  // anything was sent.
  if (s.capture.bytesSent() == 0) state.SkipWithError("nothing was sent");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InfoTsAndData64);

void BM_DataFrag(benchmark::State &state) {
  Setup s;
  if (s.generator == nullptr) {
    state.SkipWithError("no generator");
    return;
  }
  std::vector<char> payload(8192, 3);
  MIGGeneratorSerializedData rep = {0, {8192, payload.data()}};
  const MIGRtpsGuid reader = {{9, 9, 9}, 0x4c7};
  const REDASequenceNumber sn = {0, 5};
  MIGGeneratorSample sample{};
  // Unlike the DATA case, the sample has no timestamp and never changes, so it is filled once
  // outside the timed loop.
  MIGGeneratorSample_set(&sample, &sn, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0x05, 0, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr, &rep);
  uint32_t first = 1;
  for (auto _ : state) {
    int32_t count = 0;
    MIGGenerator_beginMessage(s.generator, -1, nullptr, &s.destination, 1, 0, nullptr, s.worker);
    MIGGenerator_addDataFrag_new(s.generator, nullptr, &reader, 0x3c2, &sample, 4, first, 1024, &count, 0, 0,
                                 s.worker);
    MIGGenerator_finishMessage(s.generator, s.worker);
    // The 8192-octet payload makes 8 fragments of 1024, sent 4 at a time, so first alternates
    // between 1 and 5 and the range stays inside the sample.
    first = first >= 5 ? 1 : first + 4;
  }
  if (s.capture.bytesSent() == 0) state.SkipWithError("nothing was sent");
  // Each pass carries 4 fragments of 1024 octets, hence 4096; headers are not counted.
  state.SetBytesProcessed(state.iterations() * 4096);
}
BENCHMARK(BM_DataFrag);

}  // namespace
