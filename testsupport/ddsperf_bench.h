// The counters a stream benchmark sets from ddsperf's stream beside it: its rate, ours over
// theirs, its datagrams per sample.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>

#include "testsupport/ddsperf_pair.h"

namespace korvane::test {

// Runs ddsperf's stream of size octets with its publisher on pubCpu and its subscriber on subCpu
// (-1: unpinned) for seconds, and sets cyclone_samples_per_s, over_cyclone (our median rate over
// its) and cyclone_datagrams_per_sample; says why on standard error and sets nothing when its
// stream cannot run.
inline void setDdsperfStreamCounters(benchmark::State &state, DdsperfPair &ddsperf, int64_t size, int pubCpu,
                                     int subCpu, int seconds, double median) {
  DdsperfStreamSpec spec;
  spec.size = size;
  spec.pubCpu = pubCpu;
  spec.subCpu = subCpu;
  spec.seconds = seconds;
  const DdsperfStream c = ddsperf.stream(spec);
  if (!c.valid) {
    std::fprintf(stderr, "ddsperf's stream of %lld octets: %s; over_cyclone is left out\n",
                 static_cast<long long>(size), c.why.c_str());
    return;
  }
  state.counters["cyclone_samples_per_s"] = c.samplesPerSecond;
  state.counters["over_cyclone"] = median / c.samplesPerSecond;
  if (c.datagramsPerSample > 0) state.counters["cyclone_datagrams_per_sample"] = c.datagramsPerSample;
}

}  // namespace korvane::test
