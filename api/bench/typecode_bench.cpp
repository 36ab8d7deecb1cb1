// Two measurements, each against its reference in the same benchmark, alternately:
// - member lookup by name in a struct of 1,000 members: every member's name looked up once through
//   the member index of the indexed form (binary search, about 10 comparisons) and once member by
//   member in the plain record (500 comparisons on average); "ratio" is the linear time over the
//   indexed time (the index is meant to be at least 20 times faster);
// - the Octets plug-in's serialization of a 64 KiB sample (a length word and one block copy) against
//   memcpy of the same bytes; "ratio" is the plug-in's time over memcpy's (meant to stay within 1.5).
// KORVANE_BENCH_TEST_FIXTURES: the function interface's test doubles link in while it has some.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "api/builtin/builtin_common.h"
#include "cdr/stream.h"
#include "korvane/dds_builtin_octets.h"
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

void octetsSerializeAgainstMemcpy(benchmark::State &state) {
  constexpr int32_t SIZE = 64 * 1024;
  // One block holds the sample's bytes and, half a page further than a page multiple, the stream
  // both write into: the plug-in writes the length word and then the bytes at offset 4, memcpy copies
  // the same bytes to the same place. (Source and destination a page multiple plus a few bytes
  // apart would slow every store of both through false dependencies, whatever the code.)
  std::vector<char> arena(2 * static_cast<size_t>(SIZE) + 4096 + 64);
  DDS_Octet *bytes = reinterpret_cast<DDS_Octet *>(arena.data());
  char *out = arena.data() + SIZE + 2048;
  for (int32_t i = 0; i < SIZE; ++i) bytes[i] = static_cast<DDS_Octet>(i * 31 + 7);
  DDS_Octets sample;
  sample.length = SIZE;
  sample.value = bytes;
  DDS_BuiltinTypeTemporaryEndpoint endpoint;
  DDS_BuiltinTypeTemporaryEndpoint_initialize(&endpoint, DDS_OctetsPlugin_get_serialized_sample_max_size);
  std::vector<char> expected(reinterpret_cast<char *>(bytes), reinterpret_cast<char *>(bytes) + SIZE);
  // Enough copies per measurement that the clock's own cost does not count.
  constexpr int REPEATS = 16;
  double pluginNs = 0;
  double memcpyNs = 0;
  bool ok = true;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (int r = 0; r < REPEATS; ++r) {
      QEXCdrStream stream;
      QEXCdrStream_init(&stream);
      QEXCdrStream_set(&stream, out, SIZE + 64);
      ok = ok && DDS_OctetsPlugin_serialize(&endpoint.endpointData, &sample, &stream, 0, 1, 1, nullptr) != 0;
      benchmark::DoNotOptimize(out);
      benchmark::ClobberMemory();
    }
    const auto t1 = Clock::now();
    for (int r = 0; r < REPEATS; ++r) {
      std::memcpy(out + 4, bytes, SIZE);
      benchmark::DoNotOptimize(out);
      benchmark::ClobberMemory();
    }
    const auto t2 = Clock::now();
    pluginNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
    memcpyNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
  }
  // The plug-in wrote the length word and then the very bytes memcpy copied.
  uint32_t written = 0;
  std::memcpy(&written, out, 4);
  if (!ok || written != static_cast<uint32_t>(SIZE) || std::memcmp(out + 4, expected.data(), SIZE) != 0) {
    state.SkipWithError("serialization failed");
  }
  sample.value = nullptr;  // the arena's
  sample.length = 0;
  const double copies = static_cast<double>(state.iterations()) * REPEATS;
  state.counters["plugin_ns"] = pluginNs / copies;
  state.counters["memcpy_ns"] = memcpyNs / copies;
  state.counters["ratio"] = memcpyNs > 0 ? pluginNs / memcpyNs : 0;
  state.SetBytesProcessed(static_cast<int64_t>(copies) * SIZE);
}

}  // namespace

static void BM_OctetsSerialize64KiBAgainstMemcpy(benchmark::State &state) { octetsSerializeAgainstMemcpy(state); }
BENCHMARK(BM_OctetsSerialize64KiBAgainstMemcpy);

static void BM_FindMemberByName1000IndexedAgainstLinear(benchmark::State &state) {
  lookupByNameIndexedAgainstLinear(state);
}
BENCHMARK(BM_FindMemberByName1000IndexedAgainstLinear);
