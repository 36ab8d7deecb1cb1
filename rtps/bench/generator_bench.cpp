// Building messages with the generator: INFO_TS + DATA with a 64-byte payload, and a DATA_FRAG
// message. The send goes to a sink that only touches the gather entries, so the numbers are the
// generator's own cost.
#include <benchmark/benchmark.h>

#include <vector>

#include "containers/worker.h"
#include "rtps/generator.h"
#include "transports/plugin.h"

struct QEXNetioSenderDestinationGroup;

namespace {
char g_sinkSender;
int64_t g_sentBytes = 0;
}  // namespace

// The sink standing in for the network sender.
int QEXNetioSender_queryLeastCommonCapability(QEXNetioSender *, int32_t *sizeMax, int32_t *gatherMax,
                                              QEXNetioSenderDestinationGroup *, const REDAWeakReference *, int,
                                              REDAWorker *) {
  *sizeMax = 65507;
  *gatherMax = 16;
  return 1;
}

int QEXNetioSender_send(QEXNetioSender *, QEXNetioSenderDestinationGroup *, const REDAWeakReference *, int,
                        const ZOVA_Transport_Buffer *buffers, int count, int32_t, REDAWorker *) {
  for (int i = 0; i < count; ++i) g_sentBytes += buffers[i].length;
  return 1;
}

namespace {

struct Setup {
  REDAWorkerFactory *factory = REDAWorkerFactory_new(8);
  REDAWorker *worker = REDAWorkerFactory_createWorker(factory, "bench");
  MIGGenerator *generator = MIGGenerator_new(1, 2, 3, reinterpret_cast<QEXNetioSender *>(&g_sinkSender), nullptr,
                                             nullptr, factory);
  REDAWeakReference destination = {};
  ~Setup() {
    MIGGenerator_delete(generator, worker);
    REDAWorkerFactory_destroyWorker(factory, worker);
    REDAWorkerFactory_delete(factory);
  }
};

void BM_InfoTsAndData64(benchmark::State &state) {
  Setup s;
  std::vector<char> payload(64, 7);
  MIGGeneratorSerializedData rep = {0, {64, payload.data()}};
  const MIGRtpsGuid reader = {{9, 9, 9}, 0x4c7};
  REDASequenceNumber sn = {0, 1};
  QEXNtpTime ts = {1, 0};
  MIGGeneratorSample sample{};
  for (auto _ : state) {
    ++sn.low;
    ++ts.sec;
    MIGGeneratorSample_set(&sample, &sn, nullptr, nullptr, 0, nullptr, &ts, nullptr, 0x05, 0, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr, &rep);
    MIGGenerator_beginMessage(s.generator, -1, nullptr, &s.destination, 1, 0, nullptr, s.worker);
    MIGGenerator_addData(s.generator, nullptr, &reader, 0x3c2, &sample, 0, s.worker);
    MIGGenerator_finishMessage(s.generator, s.worker);
  }
  benchmark::DoNotOptimize(g_sentBytes);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InfoTsAndData64);

void BM_DataFrag(benchmark::State &state) {
  Setup s;
  std::vector<char> payload(8192, 3);
  MIGGeneratorSerializedData rep = {0, {8192, payload.data()}};
  const MIGRtpsGuid reader = {{9, 9, 9}, 0x4c7};
  const REDASequenceNumber sn = {0, 5};
  MIGGeneratorSample sample{};
  MIGGeneratorSample_set(&sample, &sn, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0x05, 0, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr, &rep);
  uint32_t first = 1;
  for (auto _ : state) {
    int32_t count = 0;
    MIGGenerator_beginMessage(s.generator, -1, nullptr, &s.destination, 1, 0, nullptr, s.worker);
    MIGGenerator_addDataFrag_new(s.generator, nullptr, &reader, 0x3c2, &sample, 4, first, 1024, &count, 0, 0,
                                 s.worker);
    MIGGenerator_finishMessage(s.generator, s.worker);
    first = first >= 5 ? 1 : first + 4;
  }
  benchmark::DoNotOptimize(g_sentBytes);
  state.SetBytesProcessed(state.iterations() * 4096);
}
BENCHMARK(BM_DataFrag);

}  // namespace
