// DATA per second through the keyed reader collator: 64-octet keyed samples received from one
// best-effort writer, stored (inline QoS walk, key hash from the payload, deserialization,
// instance lookup, commit) and taken back in blocks of 1,000, over 1 instance and over 1,000
// instances; beside the bare deserialization of the same serialized samples by the type plug-in,
// which the store does once per DATA. The difference is the collator's own cost per sample.
// Built on the tests' fixtures and doubles; a stand-in reached ends the run with an error.
// KORVANE_BENCH_TEST_FIXTURES
#include <benchmark/benchmark.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "presentation/tests/collator/collator_program.h"

namespace {

using korvane::test::makeTestSample;
using korvane::test::TestType;
using korvane::test::TestTypeKind;
using korvane::test::TestTypeSample;

constexpr int kBlock = 1000;          // DATA stored, then taken, per round
constexpr uint32_t kSerialized = 64;  // header 4, key 8, value 4, payload length 4, payload 44

// The serialized samples of one round: sample i of instance i % instances.
struct Samples {
  TestType type{TestTypeKind::Key8};
  std::vector<std::vector<char>> serialized;

  explicit Samples(int instances) {
    for (int i = 0; i < kBlock; ++i) {
      auto sample = makeTestSample(0x10, i, kSerialized - 20);
      const uint32_t instance = static_cast<uint32_t>(i % instances);
      std::memcpy(sample->key, &instance, sizeof instance);
      std::vector<char> out(kSerialized + 16);
      QEXCdrStream s;
      QEXCdrStream_init(&s);
      QEXCdrStream_set(&s, out.data(), static_cast<int32_t>(out.size()));
      QEXCdrStream_setEndian(&s, QEX_CDR_LITTLE_ENDIAN);
      type.plugin.serializeFnc(type.endpointData(), sample.get(), &s, 1, ENCAPSULATION_ID_CDR_LE, 1, nullptr);
      out.resize(static_cast<size_t>(QEXCdrStream_getCurrentPositionOffset(&s)));
      serialized.push_back(std::move(out));
    }
  }
};

// A keep-all best-effort keyed reader with one remote writer.
struct Reader {
  korvane::test::CollatorProgramWorld world;
  PRESCstReaderCollator *collator = nullptr;
  PRESCstReaderCollatorRemoteWriterQueue *queue = nullptr;
  uint32_t readState = 0, queryState = 0;
  int64_t sn = 0;

  explicit Reader(Samples *samples) {
    PRESCstReaderCollatorProperty prop = korvane::test::collatorProgramProperty("BenchTopic");
    prop.historyQos.kind = PRES_KEEP_ALL_HISTORY_QOS;
    collator = PRESCstReaderCollator_new(&prop, nullptr, nullptr, &samples->type.plugin, samples->type.endpointData(),
                                         world.clock, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (collator != nullptr) queue = korvane::test::collatorProgramWriter(collator, prop, 0);
  }
  ~Reader() {
    if (collator != nullptr) PRESCstReaderCollator_delete(collator);
  }

  // Stores one received DATA; 1 when it became visible.
  int store(std::vector<char> *payload) {
    MIGGeneratorSample data = korvane::test::collatorProgramData(++sn, 0x01 | 0x04, MIG_RTPS_OWN_VENDOR_ID);
    data.data = {static_cast<int32_t>(payload->size()), payload->data()};
    const QEXNtpTime now = {100, 0};
    int dataAvailable = 0;
    int32_t lost = 0, lostReason = 0, rejected = 0, rejectedReason = 0;
    PRESTypePluginInstanceHandle rejectedKeyHash{};
    PRESCstReaderCollator_newData(collator, &dataAvailable, &lost, &lostReason, &rejected, &rejectedReason,
                                  &rejectedKeyHash, nullptr, queue, nullptr, nullptr, 1, &data, nullptr, nullptr, 0,
                                  -1, &now, &now, &readState, &queryState, world.worker);
    return dataAvailable;
  }
  // Takes what one take lends (at most the reader's samples per read) and returns the loan; the
  // number of samples taken.
  int32_t takeSome() {
    void **samples = nullptr;
    void **infos = nullptr;
    int32_t sampleCount = 0, infoCount = 0, success = 0;
    if (PRESCstReaderCollator_take(collator, &success, &samples, &sampleCount, &infos, &infoCount, -1,
                                   PRES_ANY_STATE_MASK, PRES_ANY_STATE_MASK, PRES_ANY_STATE_MASK, -1, nullptr,
                                   &readState, &queryState, world.worker) != 1) {
      return 0;
    }
    PRESCstReaderCollator_finish(collator, samples, sampleCount, infos, infoCount, &readState, &queryState,
                                 world.worker);
    return infoCount;
  }
  int32_t takeAll() {
    int32_t taken = 0;
    for (int32_t n = takeSome(); n > 0; n = takeSome()) taken += n;
    return taken;
  }
};

void BM_CollatorStoreAndTake(benchmark::State &state) {
  Samples samples(static_cast<int>(state.range(0)));
  Reader reader(&samples);
  if (reader.queue == nullptr) {
    state.SkipWithError("no collator");
    return;
  }
  for (auto _ : state) {
    int stored = 0;
    for (std::vector<char> &payload : samples.serialized) stored += reader.store(&payload);
    const int32_t taken = reader.takeAll();
    if (stored != kBlock || taken != kBlock) {
      state.SkipWithError("a DATA was not delivered");
      break;
    }
  }
  if (::testing::Test::HasFailure()) state.SkipWithError("a test stand-in was reached");
  state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_CollatorStoreAndTake)->ArgName("instances")->Arg(1)->Arg(1000);

// The type plug-in's deserialization of the same serialized samples into one sample, as the store
// calls it (encapsulation header read, sample read).
void BM_DeserializeOnly(benchmark::State &state) {
  Samples samples(static_cast<int>(state.range(0)));
  void *into = samples.type.plugin.createSampleFnc(samples.type.endpointData());
  for (auto _ : state) {
    int ok = 0;
    for (std::vector<char> &payload : samples.serialized) {
      QEXCdrStream s;
      QEXCdrStream_init(&s);
      QEXCdrStream_set(&s, payload.data(), static_cast<int32_t>(payload.size()));
      int drop = 0;
      void *sample = into;
      ok += samples.type.plugin.deserializeFnc(samples.type.endpointData(), &sample, &drop, &s, 1, 1, nullptr);
    }
    benchmark::DoNotOptimize(ok);
    if (ok != kBlock) {
      state.SkipWithError("a sample did not deserialize");
      break;
    }
  }
  samples.type.plugin.destroySampleFnc(samples.type.endpointData(), into);
  state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_DeserializeOnly)->ArgName("instances")->Arg(1)->Arg(1000);

}  // namespace
