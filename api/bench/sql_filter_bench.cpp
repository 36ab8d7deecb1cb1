// The station's filter on received bytes: "lotStatus = 'LOT_COMPLETED' OR nextController = %0"
// with 'SUGAR_CONTROLLER', evaluated on 10,000 serialized lot samples through the SQL filter's
// evaluate-on-serialized entry, beside a hand-written function that decodes each whole sample with
// cdr/'s stream into a struct of the same members (no heap) and tests the same condition. Both run
// in the same benchmark, alternately; the counter "ratio" is the filter's time over the hand-written
// one's. With the filter's buffer at the type's maximum the filter adds one zeroing pass and a few
// program words to the same member walk (goal: ratio within 3, counter "goal" 1 when met); the
// default 32 KiB buffer is reported beside it without a goal.
// Built with the layer's test fixtures (KORVANE_BENCH_TEST_FIXTURES): the library's programs link
// its doubles.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "api/filter/sql_deserialize.h"
#include "api/tests/filter/lot_type_codes.h"
#include "cdr/stream.h"
#include "korvane/dds_sql_filter.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_typecode_factory.h"
#include "korvane/dds_typecode_member_seq.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSamples = 10000;
constexpr uint32_t kNameBound = korvane::test::kLotNameBound;
constexpr uint32_t kIngredients = korvane::test::kLotIngredients;

using LotType = korvane::test::ChocolateLotType<korvane::test::NoTypeCodeChecks>;

// The serialized samples, one after another, with their offsets.
struct Samples {
  std::vector<char> bytes;
  std::vector<size_t> starts;
  Samples() {
    bytes.resize(static_cast<size_t>(kSamples) * 256);
    QEXCdrStream s;
    QEXCdrStream_init(&s);
    const char *recipes[] = {"dark 70", "milk", "white with a rather long recipe name", "dark 85"};
    const char *ingredients[] = {"COCOA", "SUGAR", "MILK", "VANILLA", "HAZELNUT"};
    size_t at = 0;
    for (int i = 0; i < kSamples; ++i) {
      QEXCdrStream_set(&s, bytes.data() + at, static_cast<int32_t>(bytes.size() - at));
      QEXCdrStream_setEndian(&s, QEX_CDR_LITTLE_ENDIAN);
      QEXCdrStream_resetAlignment(&s);
      auto put4 = [&](int32_t v) {
        QEXCdrStream_align(&s, 4);
        QEXCdrStream_serialize4ByteFast(&s, &v);
      };
      put4(i);
      put4(i % 3);
      QEXCdrStream_serializeString(&s, recipes[i % 4], kNameBound + 1);
      put4((i / 3) % 3);
      put4((i / 7) % 3);
      const int count = 1 + i % 5;
      put4(count);
      for (int k = 0; k < count; ++k) {
        QEXCdrStream_serializeString(&s, ingredients[(i + k) % 5], kNameBound + 1);
      }
      starts.push_back(at);
      // Every sample starts 8-aligned, as received samples do.
      at += (static_cast<size_t>(QEXCdrStream_getCurrentPositionOffset(&s)) + 7) & ~static_cast<size_t>(7);
    }
    starts.push_back(at);
  }
  void stream(int i, QEXCdrStream *s) {
    QEXCdrStream_init(s);
    QEXCdrStream_set(s, bytes.data() + starts[static_cast<size_t>(i)],
                     static_cast<int32_t>(starts[static_cast<size_t>(i) + 1] - starts[static_cast<size_t>(i)]));
    QEXCdrStream_setEndian(s, QEX_CDR_LITTLE_ENDIAN);
    QEXCdrStream_resetAlignment(s);
  }
};

// The hand-written reader: the whole sample into a struct of the same members, then the condition.
struct Lot {
  int32_t lotID;
  int32_t controller;
  char recipeName[kNameBound + 1];
  int32_t nextController;
  int32_t lotStatus;
  uint32_t ingredientCount;
  char ingredients[kIngredients][kNameBound + 1];
};

bool handWritten(QEXCdrStream *s, Lot *lot) {
  auto get4 = [&](void *out) {
    if (!QEXCdrStream_align(s, 4) || !QEXCdrStream_checkSize(s, 4)) return false;
    QEXCdrStream_deserialize4ByteFast(s, out);
    return true;
  };
  if (!get4(&lot->lotID) || !get4(&lot->controller) ||
      !QEXCdrStream_deserializeString(s, lot->recipeName, kNameBound + 1) || !get4(&lot->nextController) ||
      !get4(&lot->lotStatus) || !get4(&lot->ingredientCount) || lot->ingredientCount > kIngredients) {
    return false;
  }
  for (uint32_t k = 0; k < lot->ingredientCount; ++k) {
    if (!QEXCdrStream_deserializeString(s, lot->ingredients[k], kNameBound + 1)) return false;
  }
  return lot->lotStatus == 2 || lot->nextController == 0;
}

void stationFilter(benchmark::State &state, DDS_UnsignedLong minBufferSize, bool withGoal) {
  LotType type;
  Samples samples;
  DDS_SqlFilterGeneratorQos settings = DDS_SQLFILTER_GENERATOR_QOS_DEFAULT;
  settings.deserialized_sample.min_buffer_size = minBufferSize;
  char parameter[] = "'SUGAR_CONTROLLER'";
  char *parameters[] = {parameter};
  DDS_StringSeq seq;
  DDS_StringSeq_initialize(&seq);
  DDS_StringSeq_loan_contiguous(&seq, parameters, 1, 1);
  void *program = nullptr;
  if (DDS_SqlFilter_compile(&settings, &program, "lotStatus = 'LOT_COMPLETED' OR nextController = %0", &seq,
                            type.lot, nullptr, nullptr) != DDS_RETCODE_OK) {
    state.SkipWithError("compile failed");
    DDS_StringSeq_unloan(&seq);
    DDS_StringSeq_finalize(&seq);
    return;
  }
  Lot lot{};
  double filterNs = 0;
  double handNs = 0;
  int64_t filterPassed = 0;
  int64_t handPassed = 0;
  QEXCdrStream s;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (int i = 0; i < kSamples; ++i) {
      samples.stream(i, &s);
      filterPassed += DDS_SqlFilter_evaluateOnSerialized(&settings, program, &s, nullptr) ? 1 : 0;
    }
    const auto t1 = Clock::now();
    for (int i = 0; i < kSamples; ++i) {
      samples.stream(i, &s);
      handPassed += handWritten(&s, &lot) ? 1 : 0;
      benchmark::DoNotOptimize(lot);
    }
    const auto t2 = Clock::now();
    filterNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
    handNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
  }
  if (filterPassed != handPassed) {
    state.SkipWithError("the filter and the hand-written condition disagree");
  }
  const double ratio = handNs > 0 ? filterNs / handNs : 0;
  state.counters["ratio"] = ratio;
  state.counters["filter_ns_per_sample"] = filterNs / static_cast<double>(state.iterations() * kSamples);
  state.counters["hand_ns_per_sample"] = handNs / static_cast<double>(state.iterations() * kSamples);
  if (withGoal) {
    state.counters["goal"] = ratio <= 3.0 ? 1 : 0;
  }
  DDS_SqlFilter_finalize(&settings, program);
  DDS_StringSeq_unloan(&seq);
  DDS_StringSeq_finalize(&seq);
}

void BM_StationFilterBufferAtTypeMaximum(benchmark::State &state) { stationFilter(state, 0xFFFFFFFFu, true); }
void BM_StationFilterDefaultBuffer(benchmark::State &state) { stationFilter(state, 32768, false); }

BENCHMARK(BM_StationFilterBufferAtTypeMaximum)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StationFilterDefaultBuffer)->Unit(benchmark::kMillisecond);

}  // namespace
