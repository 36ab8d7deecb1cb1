// Fuzz target over serialized TypeObjects as a peer sends them: the input is an encapsulated
// TypeObject, read in the byte order its encapsulation header names. Its block size is computed
// from the stream and it is read into one block of exactly that size. A TypeObject that reads must
// then skip, copy into a block of the recorded size, and write again within its computed sample
// size, the copy writing the same bytes; what it writes reads back and writes those bytes again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "types/fuzz/type_object_input.h"
#include "types/type_object_plugin.h"

namespace {

using korvane::type_object_input::Block;

void check(bool condition) {
  if (!condition) abort();
}

std::vector<char> written(const QEXCdrTypeObject *to) {
  const uint32_t size = QEXCdrTypeObjectPlugin_get_serialized_sample_size(nullptr, 1, 3, 0, to);
  check(size < (1u << 28));
  std::vector<char> out(size);
  QEXCdrStream s{};
  QEXCdrStream_init(&s);
  QEXCdrStream_set(&s, out.data(), static_cast<int32_t>(out.size()));
  check(QEXCdrTypeObjectPlugin_serialize(nullptr, to, &s, 1, 3, 1, nullptr) != 0);
  out.resize(static_cast<size_t>(QEXCdrStream_getCurrentPosition(&s) - out.data()));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > (1u << 20)) return 0;
  // An exact copy on the heap, so that a read past the input is caught.
  char *bytes = size == 0 ? nullptr : new char[size];
  if (size > 0) memcpy(bytes, data, size);
  QEXCdrStream s{};
  QEXCdrStream_init(&s);
  std::unique_ptr<Block> block;
  uint32_t blockSize = 0;
  QEXCdrTypeObject *to = korvane::type_object_input::readIntoBlock(&s, bytes, size, &block, &blockSize);
  if (to != nullptr) {
    korvane::type_object_input::setStreamOverInput(&s, bytes, size);
    check(QEXCdrTypeObjectPlugin_skip(nullptr, &s, 1, 1, nullptr) != 0);
    Block copyBlock(blockSize);
    QEXCdrTypeObject *copy = nullptr;
    check(QEXCdrTypeObjectPlugin_copy_sample_into_buffer(nullptr, &copy, to, &copyBlock.manager) != 0);
    const std::vector<char> out = written(to);
    check(out == written(copy));
    // What it writes reads back, and writes the same bytes again.
    QEXCdrStream back{};
    QEXCdrStream_init(&back);
    std::unique_ptr<Block> againBlock;
    uint32_t againSize = 0;
    std::vector<char> readBack(out);
    QEXCdrTypeObject *again =
        korvane::type_object_input::readIntoBlock(&back, readBack.data(), readBack.size(), &againBlock, &againSize);
    check(again != nullptr);
    check(written(again) == out);
  }
  delete[] bytes;
  return 0;
}
