/*
 * Packs a sequence of strings into one heap block for hand-over. Creation runs over the sequence
 * twice: the first pass measures the block and rejects null elements, the second copies the texts
 * behind the pointer table. The sequence must not change between the passes, since the copy relies
 * on the measured size.
 */
#include "api/filter/filter_parameter_block.h"

#include <cstdint>
#include <cstring>
#include <limits>

#include "api/seq/string_seq.h"
#include "platform/heap.h"

bool DDS_FilterParameterBlock_sizeI(const DDS_StringSeq *parameters, size_t *size) {
  auto *seq = const_cast<DDS_StringSeq *>(parameters);
  const DDS_Long count = DDS_StringSeq_get_length(seq);
  size_t total = 0;
  for (DDS_Long i = 0; i < count; ++i) {
    const char *text = DDS_StringSeq_get(seq, i);
    if (text == nullptr) return false;
    const size_t length = std::strlen(text);
    constexpr size_t kPerParameter = sizeof(char *) + 1;
    if (length > std::numeric_limits<size_t>::max() - kPerParameter - total) return false;
    // With 8-byte pointers, the parameters "10" and "abc" add 2 + 9 and 3 + 9, which makes 23
    // octets.
    total += length + kPerParameter;
  }
  *size = total;
  return true;
}

DDS_ReturnCode_t DDS_FilterParameterBlock_createI(const DDS_StringSeq *parameters, char ***block, DDS_Long *count) {
  *block = nullptr;
  *count = 0;
  auto *seq = const_cast<DDS_StringSeq *>(parameters);
  const DDS_Long n = DDS_StringSeq_get_length(seq);
  size_t size = 0;
  if (!DDS_FilterParameterBlock_sizeI(parameters, &size)) return DDS_RETCODE_BAD_PARAMETER;
  if (n <= 0) return DDS_RETCODE_OK;
  void *buffer = nullptr;
  if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max()) ||
      QEXOsapiHeap_allocateBufferAligned(&buffer, size, static_cast<int>(alignof(char *))) == nullptr) {
    return DDS_RETCODE_OUT_OF_RESOURCES;
  }
  auto **pointers = static_cast<char **>(buffer);
  // The texts start right behind the pointer table, at offset 16 for two 8-byte pointers;
  // characters need no alignment of their own.
  char *text = static_cast<char *>(buffer) + static_cast<size_t>(n) * sizeof(char *);
  for (DDS_Long i = 0; i < n; ++i) {
    const char *value = DDS_StringSeq_get(seq, i);
    const size_t length = std::strlen(value) + 1;
    std::memcpy(text, value, length);
    pointers[i] = text;
    text += length;
  }
  *block = pointers;
  *count = n;
  return DDS_RETCODE_OK;
}

void DDS_FilterParameterBlock_deleteI(char **block) {
  if (block != nullptr) QEXOsapiHeap_freeBufferAligned(block);
}
