// Fuzz target over two readers of the writer side that take octets they did not write: the
// partition value of an inline QoS, read into a pool buffer, and the walk over a batch's sample
// informations that marks samples invalid. The first octet selects the reader, the second its
// variant (byte order, pool buffer size, encapsulations), the rest is the data.
//
// Partition: a value read is a terminated string of its length, inside its buffer.
// Batch walk: every octet changed lies inside the sample-information buffers, only I flags are
// set, and the batch's sample count never drops below 0 or by more than the samples invalidated.
// Neither reaches a stand-in of the tests' doubles (the security paths the driver links).
//
// KORVANE_FUZZ_TEST_FIXTURES
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "presentation/driver/writer_history_driver.h"
#include "presentation/fuzz/channel_type_support.h"
#include "presentation/writer/inline_qos.h"

namespace {

using presfuzz::check;

REDAFastBufferPool *g_pools[4] = {};
constexpr int32_t kPoolSizes[4] = {1, 8, 64, 256};

PRESWriterHistoryDriver *g_driver = nullptr;
QEXCdrStream g_walkStream;

void partition(uint8_t variant, const uint8_t *data, size_t size) {
  std::vector<char> bytes(data, data + size);
  QEXCdrStream s = presfuzz::streamOver(bytes.data(), bytes.size());
  QEXCdrStream_setEndian(&s, (variant & 1) != 0 ? QEX_CDR_LITTLE_ENDIAN : QEX_CDR_BIG_ENDIAN);
  REDAFastBufferPool *pool = g_pools[(variant >> 1) & 3];
  PRESPartitionQosPolicy p{};
  if (PRESPsService_deserializePartitionQosPolicy(nullptr, &p, &s, 0, 1, nullptr, pool) != 1) {
    check(p.str == nullptr);
    return;
  }
  check(p.str != nullptr);
  check(p._length < p._maximum);
  check(p.str[p._length] == 0 && std::strlen(p.str) == p._length);
  // The value written again fits the maximum size of its names.
  std::vector<char> out(static_cast<size_t>(
      PRESPsService_getPartitionQosPolicyMaxSizeSerialized(nullptr, 0, p._length + 1, p._length) + 8));
  QEXCdrStream w = presfuzz::streamOver(out.data(), out.size());
  check(PRESPsService_serializePartitionQosPolicy(nullptr, &p, &w, 0, ENCAPSULATION_ID_PL_CDR_LE, 1, nullptr) == 1);
  REDAFastBufferPool_returnBuffer(pool, p.str);
}

// The data: a 12-octet head (offset, length, count and skip, 16 bits each in host order, then the
// sample count of the batch as 32 bits), then the first encapsulation's sample-information buffer.
void batchWalk(uint8_t variant, const uint8_t *data, size_t size) {
  if (size < 12) return;
  uint16_t head[4];
  std::memcpy(head, data, sizeof head);
  int32_t batchCount = 0;
  std::memcpy(&batchCount, data + 8, 4);
  std::vector<char> info(data + 12, data + size);
  const int32_t encapsulations = (variant & 2) != 0 ? 2 : 1;
  std::vector<char> second(info);
  REDABuffer buffers[2] = {{static_cast<int32_t>(info.size()), info.data()},
                           {static_cast<int32_t>(second.size()), second.data()}};
  g_driver->_encapsulationCount = encapsulations;
  g_driver->_sampleInfoBufferSize = static_cast<int32_t>(info.size());
  ZOVA_WriterHistory_Sample batch{};
  batch.kind = ZOVA_WRITERHISTORY_BATCH_SAMPLE;
  batch.flags = (variant & 1) != 0 ? ZOVA_WRITERHISTORY_SAMPLE_FLAG_LITTLE_ENDIAN : 0;
  batch.batchSampleInfo = info.empty() ? nullptr : buffers;
  batch.batchSampleCount = batchCount;
  PRESWriterHistoryDriverBatchPosition position{head[0], head[1]};
  const int32_t count = head[2] % 64, skip = head[3] % 64;
  const std::vector<char> before(info);
  PRESWriterHistoryDriver_finalizeBatchSample(&g_driver->_historyListener, &batch, &position, count, skip);
  check(batch.batchSampleCount >= 0 || batch.batchSampleCount == batchCount);
  check(batch.batchSampleCount <= batchCount && batchCount - batch.batchSampleCount <= count);
  for (size_t i = 0; i < info.size(); ++i) {
    check((info[i] & ~0x10) == (before[i] & ~0x10));
    check(encapsulations == 1 || second[i] == info[i] || second[i] == before[i]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  QEXLog_setOutputFunction(&presfuzz::discard);
  for (int i = 0; i < 4; ++i) {
    REDAFastBufferPoolProperty property = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
    g_pools[i] = REDAFastBufferPool_new(kPoolSizes[i], 1, &property);
    check(g_pools[i] != nullptr);
  }
  // A driver record holding what the walk reads: its history listener, its encapsulations, its
  // sample-information buffer size and its patch stream.
  g_driver = new PRESWriterHistoryDriver();
  g_driver->_historyListener.listener_data = g_driver;
  QEXCdrStream_init(&g_walkStream);
  g_driver->finalizeBatchSampleInfoStream = &g_walkStream;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  if ((data[0] & 1) == 0) {
    partition(data[1], data + 2, size - 2);
  } else {
    batchWalk(data[1], data + 2, size - 2);
  }
  check(!::testing::Test::HasFailure());
  return 0;
}
