// Serializing and deserializing a sample of the shape of a lot state (a 32-bit key, an enumeration,
// a string bounded to 64 characters and a sequence of 16 strings of up to 32 characters), beside a
// plain memcpy of the same bytes as the floor.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "cdr/fuzz/cdr_decoders.h"
#include "cdr/stream.h"

namespace {

// stationPointers points into the strings of stations. The constructor therefore fills stations
// completely before taking a pointer, since a growing vector may move its strings. A copied Sample
// would still point into the original's strings.
struct Sample {
  int32_t lotId = 1234;
  int32_t status = 2;
  std::string recipeName = std::string(64, 'r');
  std::vector<std::string> stations;
  std::vector<const char *> stationPointers;
  Sample() {
    for (int i = 0; i < 16; ++i) stations.push_back(std::string(32, static_cast<char>('a' + i)));
    for (auto &s : stations) stationPointers.push_back(s.c_str());
  }
};

// Rewinds the stream first, so the same stream and buffer serve every iteration. Returns 0 as soon
// as a step does not fit.
int serialize(QEXCdrStream *s, const Sample &sample) {
  QEXCdrStream_resetPosition(s);
  if (!QEXCdrStream_serializeEncapsulationHeader(s)) return 0;
  QEXCdrStreamOrigin origin = QEXCdrStream_resetAlignment(s);
  // The two fast writes below do not report a lack of room; this one check for 8 bytes covers both
  // 4-byte values.
  if (!QEXCdrStream_checkSize(s, 8)) return 0;
  QEXCdrStream_serialize4ByteFast(s, &sample.lotId);
  QEXCdrStream_serialize4ByteFast(s, &sample.status);
  int ok = QEXCdrStream_serializeString(s, sample.recipeName.c_str(), cdrfuzz::kRecipeNameMax) &&
           QEXCdrStream_serializeStringSequence(s, sample.stationPointers.data(), 16, 16, cdrfuzz::kStationNameMax,
                                                QEX_CDR_CHAR_TYPE);
  QEXCdrStream_restoreAlignment(s, origin);
  return ok;
}

// The stream refers to the vector's memory without owning it, so the buffer must outlive the
// stream and must not be resized meanwhile.
QEXCdrStream streamOver(std::vector<char> &buffer, uint8_t endian) {
  QEXCdrStream s;
  QEXCdrStream_init(&s);
  QEXCdrStream_set(&s, buffer.data(), static_cast<int32_t>(buffer.size()));
  QEXCdrStream_setEndian(&s, endian);
  return s;
}

// Takes the bytes of one iteration and multiplies them by the iteration count, so the three
// benchmarks report comparable throughput.
void setCounters(benchmark::State &state, size_t bytes) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_SerializeLotState(benchmark::State &state) {
  Sample sample;
  std::vector<char> buffer(2048);
  QEXCdrStream s = streamOver(buffer, static_cast<uint8_t>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) {
    if (!serialize(&s, sample)) state.SkipWithError("serialize failed");
    // The distance from the buffer start to the write position is the serialized size,
    // encapsulation header included.
    bytes = static_cast<size_t>(s._currentPosition - s._buffer);
    // Without these two calls the optimizer could drop writes to a buffer that nobody reads.
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  setCounters(state, bytes);
}
// The argument is passed unchanged to the stream's endian setting, so each benchmark runs once
// with 1 and once with 0.
BENCHMARK(BM_SerializeLotState)->Arg(1)->Arg(0)->ArgName("littleEndian");

void BM_DeserializeLotState(benchmark::State &state) {
  Sample sample;
  std::vector<char> buffer(2048);
  QEXCdrStream s = streamOver(buffer, static_cast<uint8_t>(state.range(0)));
  // Serialized once, outside the timed loop; each iteration below reads the same bytes again.
  serialize(&s, sample);
  size_t bytes = static_cast<size_t>(s._currentPosition - s._buffer);
  // Preallocated members, as a reader's pooled sample has them.
  cdrfuzz::LotState lot = {};
  char recipe[cdrfuzz::kRecipeNameMax];
  char stations[16][cdrfuzz::kStationNameMax];
  lot.recipeName = recipe;
  for (int i = 0; i < 16; ++i) lot.stations[i] = stations[i];
  for (auto _ : state) {
    // A new stream per iteration starts at the first byte. Its size is the serialized length, not
    // the 2048 of the buffer, so the bounds checks see the real end of the data.
    QEXCdrStream in;
    QEXCdrStream_init(&in);
    QEXCdrStream_set(&in, buffer.data(), static_cast<int32_t>(bytes));
    if (!QEXCdrStream_deserializeEncapsulationHeader(&in)) state.SkipWithError("header");
    QEXCdrStream_resetAlignment(&in);
    // As when writing, one check for 8 bytes covers both unchecked 4-byte reads.
    if (!QEXCdrStream_align(&in, 4) || !QEXCdrStream_checkSize(&in, 8)) state.SkipWithError("room");
    QEXCdrStream_deserialize4ByteFast(&in, &lot.lotId);
    QEXCdrStream_deserialize4ByteFast(&in, &lot.status);
    if (!QEXCdrStream_deserializeString(&in, lot.recipeName, cdrfuzz::kRecipeNameMax) ||
        !QEXCdrStream_deserializeStringSequence(&in, lot.stations, &lot.stationCount, 16, cdrfuzz::kStationNameMax,
                                                QEX_CDR_CHAR_TYPE)) {
      state.SkipWithError("deserialize failed");
    }
    benchmark::DoNotOptimize(lot);
    benchmark::ClobberMemory();
  }
  setCounters(state, bytes);
}
BENCHMARK(BM_DeserializeLotState)->Arg(1)->Arg(0)->ArgName("littleEndian");

// The floor: one copy of the serialized bytes.
void BM_MemcpyFloor(benchmark::State &state) {
  Sample sample;
  std::vector<char> buffer(2048);
  QEXCdrStream s = streamOver(buffer, QEX_CDR_LITTLE_ENDIAN);
  // The copy uses the real serialized size, so its throughput can be set beside the other two
  // benchmarks.
  serialize(&s, sample);
  size_t bytes = static_cast<size_t>(s._currentPosition - s._buffer);
  std::vector<char> target(2048);
  for (auto _ : state) {
    memcpy(target.data(), buffer.data(), bytes);
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  setCounters(state, bytes);
}
BENCHMARK(BM_MemcpyFloor);

}  // namespace
