// The stored form of an interval list comes back from a database: any bytes given to fromBuffer
// must be refused or read into a sound list, and such a list stored again and read back must give
// the same buffer.
// Input: the stored bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "containers/buffer_pool.h"
#include "containers/sequence_number_interval_list.h"
#include "platform/heap.h"

namespace {

void *createNode(uint8_t level, void *) { return std::calloc(1, REDASkiplistNode_getSize(level)); }
void destroyNode(void *, REDASkiplistNode *node) { std::free(node); }

// Stores the list with touching intervals merged, so that the result does not depend on how the
// entries were split.
std::vector<char> store(REDASequenceNumberIntervalList *list) {
  std::vector<char> bytes(static_cast<size_t>(16 * (REDASequenceNumberIntervalList_getIntervalCount(list) + 1)));
  REDABuffer buffer = {0, bytes.data()};
  if (!REDASequenceNumberIntervalList_toBuffer(list, &buffer, static_cast<int32_t>(bytes.size()), 1, 0)) {
    std::abort();
  }
  bytes.resize(static_cast<size_t>(buffer.length));
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  // Refused buffers are expected here; keep the output quiet.
  REDALog_setBitmaps(0, 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 1 << 14) {
    return 0;
  }
  REDASkiplistDescription desc;
  REDASkiplistDescription_init(&desc, 16, createNode, nullptr, destroyNode, nullptr, nullptr, nullptr);
  REDAFastBufferPool *pool = REDAFastBufferPool_new(sizeof(REDASequenceNumberListInterval),
                                                    alignof(REDASequenceNumberListInterval),
                                                    &REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT);
  REDASequenceNumberIntervalList first;
  REDASequenceNumberIntervalList second;
  REDASequenceNumberIntervalList_initialize(&first, &desc, pool, nullptr, 0);
  REDASequenceNumberIntervalList_initialize(&second, &desc, pool, nullptr, 0);
  std::vector<char> input(data, data + size);
  REDABuffer buffer = {static_cast<int32_t>(size), input.empty() ? nullptr : input.data()};
  if (REDASequenceNumberIntervalList_fromBuffer(&first, &buffer)) {
    std::vector<char> stored = store(&first);
    REDABuffer again = {static_cast<int32_t>(stored.size()), stored.empty() ? nullptr : stored.data()};
    if (!REDASequenceNumberIntervalList_fromBuffer(&second, &again) || store(&second) != stored ||
        REDASequenceNumberIntervalList_getSampleCount(&first) != REDASequenceNumberIntervalList_getSampleCount(&second)) {
      std::abort();
    }
  }
  REDASequenceNumberIntervalList_finalize(&first);
  REDASequenceNumberIntervalList_finalize(&second);
  REDAFastBufferPool_delete(pool);
  return 0;
}
