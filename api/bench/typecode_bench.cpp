// Member lookup by name in a struct of 1,000 members: every member's name looked up once through the
// member index of the indexed form (binary search, about 10 comparisons) and once member by member
// in the plain record (500 comparisons on average). Both run in the same benchmark, alternately; the
// counter "ratio" is the linear time over the indexed time (the index is meant to be at least 20
// times faster).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "api/typecode/typecode_factory.h"
#include "api/typecode/typecode_index.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_typecode_factory.h"
#include "korvane/dds_typecode_index.h"

namespace {

using Clock = std::chrono::steady_clock;

void lookupByNameIndexedAgainstLinear(benchmark::State &state) {
  constexpr int MEMBERS = 1000;
  DDS_TypeCodeFactory *factory = DDS_TypeCodeFactory_get_instance();
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  DDS_StructMemberSeq none;
  DDS_TypeCode *plain = DDS_TypeCodeFactory_create_struct_tc(factory, "Wide", &none, &ex);
  std::vector<std::string> names;
  for (int i = 0; i < MEMBERS; ++i) {
    // Names in an order unlike their sorted one, so neither search meets them in sequence.
    char name[32];
    std::snprintf(name, sizeof(name), "field_%03d_%d", (i * 617) % MEMBERS, i);
    names.emplace_back(name);
    DDS_TypeCode_add_member(plain, name, i, DDS_TypeCodeFactory_get_primitive_tc(factory, DDS_TK_LONG),
                            DDS_MEMBER_FLAG_REQUIRED, &ex);
  }
  DDS_TypeCode *indexed = DDS_TypeCodeFactory_clone_tc_optimizedI(factory, plain, &ex);
  if (plain == nullptr || indexed == nullptr || DDS_TypeCode_get_indexI(indexed) == nullptr) {
    state.SkipWithError("type codes not built");
    return;
  }
  double indexedNs = 0;
  double linearNs = 0;
  int64_t wrong = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (int i = 0; i < MEMBERS; ++i) {
      DDS_Long found = DDS_TypeCode_find_member_by_name(indexed, names[i].c_str(), &ex);
      wrong += found != i;
      benchmark::DoNotOptimize(found);
    }
    const auto t1 = Clock::now();
    for (int i = 0; i < MEMBERS; ++i) {
      DDS_Long found = DDS_TypeCode_find_member_by_name(plain, names[i].c_str(), &ex);
      wrong += found != i;
      benchmark::DoNotOptimize(found);
    }
    const auto t2 = Clock::now();
    indexedNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
    linearNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
  }
  if (wrong != 0) state.SkipWithError("a lookup found the wrong member");
  const double lookups = static_cast<double>(state.iterations()) * MEMBERS;
  state.counters["indexed_ns"] = indexedNs / lookups;
  state.counters["linear_ns"] = linearNs / lookups;
  state.counters["ratio"] = indexedNs > 0 ? linearNs / indexedNs : 0;
  DDS_TypeCodeFactory_delete_tc(factory, indexed, nullptr);
  DDS_TypeCodeFactory_delete_tc(factory, plain, nullptr);
}

}  // namespace

static void BM_FindMemberByName1000IndexedAgainstLinear(benchmark::State &state) {
  lookupByNameIndexedAgainstLinear(state);
}
BENCHMARK(BM_FindMemberByName1000IndexedAgainstLinear);
