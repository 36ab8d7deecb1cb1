// The input of the TypeObject fuzz target, read as a peer's TypeObject is read: an encapsulated
// TypeObject whose block size is computed from the stream, then read into one block of exactly
// that size. Shared by the target and the test that checks its committed seeds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "cdr/stream.h"
#include "containers/buffer_manager.h"
#include "types/type_object_plugin.h"

namespace korvane::type_object_input {

struct Block {
  std::vector<uint64_t> memory;  // 8-byte aligned
  REDABufferManager manager{};
  explicit Block(uint32_t size) : memory(size / 8 + 1) {
    REDABufferManager_init(&manager, reinterpret_cast<char *>(memory.data()), static_cast<int32_t>(size));
  }
};

// Sets the stream over the input in the byte order that the input's encapsulation header names.
// Sizing from a stream passes over the header without reading it, so the order must be set
// before: a big-endian TypeObject sized in the host's order reads as nonsense. A header that names
// no CDR encapsulation leaves the stream's order as it was.
inline void setStreamOverInput(QEXCdrStream *stream, char *bytes, size_t size) {
  QEXCdrStream_set(stream, bytes, static_cast<int32_t>(size));
  if (bytes != nullptr) {
    (void)QEXCdrStream_deserializeEncapsulationHeader(stream);
  }
  QEXCdrStream_resetPosition(stream);
}

// The TypeObject held in the input, read into a block of exactly the size computed from the
// stream; null when it cannot be sized or read. The stream is left set over the input.
inline QEXCdrTypeObject *readIntoBlock(QEXCdrStream *stream, char *bytes, size_t size, std::unique_ptr<Block> *block,
                                       uint32_t *blockSize) {
  setStreamOverInput(stream, bytes, size);
  *blockSize = 0;
  if (bytes == nullptr ||
      !QEXCdrTypeObjectPlugin_get_buffer_size_from_stream(nullptr, blockSize, 1, 1, 0, 0, stream, nullptr)) {
    return nullptr;
  }
  QEXCdrStream_resetPosition(stream);
  *block = std::make_unique<Block>(*blockSize);
  QEXCdrTypeObject *to = nullptr;
  if (!QEXCdrTypeObjectPlugin_deserialize_into_buffer(nullptr, &to, nullptr, stream, 1, 1, &(*block)->manager,
                                                       nullptr)) {
    return nullptr;
  }
  return to;
}

}  // namespace korvane::type_object_input
