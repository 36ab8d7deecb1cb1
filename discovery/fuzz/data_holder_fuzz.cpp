// Fuzz target over the security-token reader, with a pool and with the heap: a token read writes
// again with its exact size, and its block goes back where it came from.
// KORVANE_FUZZ_TIME_FACTOR 2: what any peer on the network sends first, through readers with the most
// forms to cover, so fuzzed twice as long as the other targets.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "discovery/fuzz/discovery_fuzz_support.h"

namespace {
REDAFastBufferPool *g_pool = nullptr;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  discfuzz::quiet();
  REDAFastBufferPoolProperty property{{1, 2, -1}, 0, 0, 0};
  g_pool = REDAFastBufferPool_new(512, 8, &property);
  discfuzz::check(g_pool != nullptr, "pool");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<char> input(reinterpret_cast<const char *>(data), reinterpret_cast<const char *>(data) + size);
  for (REDAFastBufferPool *pool : {g_pool, static_cast<REDAFastBufferPool *>(nullptr)}) {
    QEXCdrStream in = discfuzz::streamOver(input, discfuzz::FOREIGN);
    PRESDataHolder token{};
    if (DISCBuiltin_deserializeDataHolder(&token, pool, &in)) {
      std::vector<char> out(DISCBuiltin_getDataHolderSerializedSize(&token) + 8);
      QEXCdrStream writer = discfuzz::streamOver(out, discfuzz::FOREIGN);
      discfuzz::check(DISCBuiltin_serializeDataHolder(nullptr, &token, &writer, 0, 0, 1, nullptr) == 1, "writes");
      discfuzz::check(static_cast<uint32_t>(QEXCdrStream_getCurrentPositionOffset(&writer)) ==
                          DISCBuiltin_getDataHolderSerializedSize(&token),
                      "exact size");
      discfuzz::check(DISCBuiltin_deleteDataHolder(pool, &token) == 1, "release");
    } else {
      discfuzz::check(PRESDataHolder_isEmpty(&token), "a refused token is empty");
    }
  }
  REDAFastBufferPoolInfo info;
  REDAFastBufferPool_getInfo(g_pool, &info);
  discfuzz::check(info.buffersInUse == 0, "every block back");
  return 0;
}
