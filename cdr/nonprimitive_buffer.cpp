// Carving the element arrays of sequences of constructed elements out of one deserialization block.
#include "cdr/nonprimitive_collection.h"
#include "containers/buffer_manager.h"

namespace {

// The element array of a sequence: elementSize x length bytes, refused when the product does not
// fit the 32 bits the buffer manager takes (it then also cannot fit any block it manages).
char *carveElements(REDABufferManager *bufferManager, uint32_t elementSize, uint32_t length) {
  uint64_t bytes = static_cast<uint64_t>(elementSize) * length;
  if (bytes > INT32_MAX) {
    return nullptr;
  }
  return static_cast<char *>(REDABufferManager_getBuffer(bufferManager, static_cast<int32_t>(bytes), 8));
}

}  // namespace

int QEXCdrStream_initializeDesBufferPointersFromStreamInNonPrimitiveSeq(
    PRESTypePluginEndpointData endpointData, void **bufferPtr, uint32_t *sequenceLength,
    PRESTypePluginInitDesBufferFromStreamFunction initDesBufferFunction, uint32_t elementSize,
    REDABufferManager *bufferManager, QEXCdrStream *stream, void *endpointPluginQos) {
  QEXCdr_precondition("QEXCdrStream_initializeDesBufferPointersFromStreamInNonPrimitiveSeq",
                      bufferManager == nullptr || stream == nullptr || initDesBufferFunction == nullptr ||
                          bufferPtr == nullptr || sequenceLength == nullptr,
                      return 0);
  uint32_t length = 0;
  if (!QEXCdrStream_readLengthWord(stream, &length)) {
    return 0;
  }
  *sequenceLength = length;
  *bufferPtr = nullptr;
  if (length == 0) {
    return 1;
  }
  // A count the remaining bytes cannot carry is refused before anything is carved.
  if (!QEXCdrStream_checkSize64(stream, length)) {
    return 0;
  }
  char *elements = carveElements(bufferManager, elementSize, length);
  if (elements == nullptr) {
    return 0;
  }
  *bufferPtr = elements;
  for (uint32_t i = 0; i < length; ++i) {
    if (!initDesBufferFunction(endpointData, elements + static_cast<size_t>(i) * elementSize, 0, 1, bufferManager,
                               stream, endpointPluginQos)) {
      return 0;
    }
  }
  return 1;
}

int QEXCdrStream_initializeDesBufferPointersFromSampleInNonPrimitiveSeq(
    PRESTypePluginEndpointData endpointData, void **dstBufferPtr, const void *srcBuffer, uint32_t sequenceLength,
    PRESTypePluginInitDesBufferFromSampleFunction initDesBufferFunction, uint32_t elementSize,
    REDABufferManager *bufferManager) {
  QEXCdr_precondition("QEXCdrStream_initializeDesBufferPointersFromSampleInNonPrimitiveSeq",
                      bufferManager == nullptr || dstBufferPtr == nullptr ||
                          (srcBuffer == nullptr && sequenceLength != 0) || initDesBufferFunction == nullptr,
                      return 0);
  *dstBufferPtr = nullptr;
  if (sequenceLength == 0) {
    return 1;
  }
  char *elements = carveElements(bufferManager, elementSize, sequenceLength);
  if (elements == nullptr) {
    return 0;
  }
  *dstBufferPtr = elements;
  for (uint32_t i = 0; i < sequenceLength; ++i) {
    size_t offset = static_cast<size_t>(i) * elementSize;
    if (!initDesBufferFunction(endpointData, elements + offset, bufferManager,
                               static_cast<const char *>(srcBuffer) + offset)) {
      return 0;
    }
  }
  return 1;
}
