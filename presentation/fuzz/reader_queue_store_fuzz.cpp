// Fuzz target over the unkeyed reader queue's store: one received DATA (a single sample or a
// batch) from one remote writer turned into entries, in one pass or an allocate pass and then a
// deserialize pass, then every entry given back.
//
// The input: an 8-octet head, then the DATA's inline QoS, its batch sample information and its
// serialized payload, cut from the rest of the input by the lengths of the head.
//   octet 0  bit 0x01 little endian, 0x02 batch, 0x04 sent by this system's vendor, 0x08 no
//            payload (no D flag), 0x10 the writer is a relay, 0x20 the reader has a content filter
//            (signature of sixteen 0x5A octets), 0x40 two passes, 0x80 duplicate checks over a
//            virtual writer list
//   octet 1  the batch's declared sample count (signed)
//   octets 2-3, 4-5  the lengths of the inline QoS and of the batch information (little endian)
//   octet 6  bit 0x01 a sample-signature pool, 0x02 virtual reliability 2, 0x04 filters on the
//            serialized form only (the content filter evaluates there)
//   octet 7  the DATA's sequence number: 1 + the octet, or with bit 0x80 the largest sequence
//            number less the low seven bits
//
// Checked: nothing read outside the input (the sanitizers), no more samples kept than the DATA
// declares, the samples counted are the samples in the entries made, every entry, sample and
// signature buffer back in its pool afterwards, every block given back (LeakSanitizer), and no
// stand-in of the tests' doubles reached (the service's security and locator-ping paths, which
// this queue never takes).
//
// KORVANE_FUZZ_TEST_FIXTURES
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "presentation/fuzz/channel_type_support.h"
#include "presentation/fuzz/received_data_parts.h"
#include "presentation/participant/filters/content_filtered_topic_table.h"
#include "presentation/tests/reader_queue/reader_queue_store_program.h"

namespace {

using presfuzz::check;

int passEven(void *, void *, const void *sample, const void *) {
  return static_cast<const korvane::test::TestTypeSample *>(sample)->value % 2 == 0 ? 1 : 0;
}
int passSerialized(void *, void *, const void *stream, const void *) {
  return QEXCdrStream_getRemainder(static_cast<const QEXCdrStream *>(stream)) >= 4 ? 1 : 0;
}

uint16_t le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  constexpr size_t kHead = 8;
  if (size < kHead) return 0;
  const uint8_t mode = data[0];
  const int8_t declaredCount = static_cast<int8_t>(data[1]);
  presfuzz::ReceivedDataParts parts =
      presfuzz::cutReceivedData(data + kHead, size - kHead, le16(data + 2), le16(data + 4));
  std::vector<char> &qos = parts.qos;
  std::vector<char> &info = parts.info;
  std::vector<char> &payload = parts.payload;
  const size_t qosLength = qos.size();
  info.reserve(1);  // an empty block of a batch is still there (a null block means no batch)

  PRESPsDataReaderCacheStatus statistics{};
  auto queue = std::make_unique<PRESPsReaderQueue>();
  queue->_statistics = &statistics;
  korvane::test::ReaderQueueStoreWorld world(queue.get());
  const MIGRtpsGuid writerGuid = {{0x0D000001u, 0x0E000002u, 0x0F000003u}, 0x00000102u};
  auto writer = world.writerQueue(writerGuid, (mode & 0x10) != 0 ? PRES_PERSISTENCE_SERVICE_QOS : 0);
  if ((mode & 0x80) != 0) check(world.useVirtualWriters(writer.get()));
  if ((data[6] & 0x01) != 0) queue->_sampleSignaturePool = world.signaturePool;
  if ((data[6] & 0x02) != 0) queue->_property.virtualReliabilityKind = PRES_RELIABLE_VIRTUAL_RELIABILITY;
  PRESContentFilterPolicy filter{};
  filter.evaluate = passEven;
  filter.doFilter = 1;
  std::memset(filter.signature, 0x5A, sizeof filter.signature);
  if ((data[6] & 0x04) != 0) {
    queue->_filterOnSerializedOnly = 1;
    filter.evaluateOnSerialized = passSerialized;
    filter.evaluateOnSerializedEnabled = 1;
  }
  if ((mode & 0x20) != 0) queue->_contentFilter = &filter;

  MIGGeneratorSample sample{};
  const int64_t sn = (data[7] & 0x80) != 0 ? INT64_MAX - (data[7] & 0x7F) : 1 + data[7];
  sample.sn = REDASequenceNumber_fromInt64(sn);
  sample.virtualSn = sample.sn;
  sample.relatedSn = {-1, 0xFFFFFFFFu};
  sample.targetReaderGuid = GUID_UNKNOWN;
  sample.flags = mode & 0x01;
  sample.sourceVendorId = (mode & 0x04) != 0 ? MIG_RTPS_OWN_VENDOR_ID : 0x0101;
  if ((mode & 0x08) == 0) {
    sample.flags |= 0x04;
    sample.data = {static_cast<int32_t>(payload.size()), payload.data()};
  }
  if (qosLength > 0) {
    sample.flags |= 0x02;
    sample.inlineQos = {static_cast<int32_t>(qos.size()), qos.data()};
    sample.inlineQosLength = static_cast<int32_t>(qos.size());
  }
  const bool batch = (mode & 0x02) != 0;
  if (batch) {
    sample.batchSampleInfo = {static_cast<int32_t>(info.size()), info.data()};
    sample.batchSampleCount = declaredCount;
  }

  REDAInlineList entries;
  REDAInlineList_init(&entries);
  int failReason = 0;
  int32_t count = 0;
  const bool twoPasses = (mode & 0x40) != 0;
  int r = PRESPsReaderQueue_storeSampleToEntry(queue.get(), &failReason, &count, &entries, writer.get(), &sample,
                                               nullptr, nullptr, 0, batch ? 1 : 0, 1, 1, twoPasses ? 0 : 1, nullptr);
  if (r == 1 && twoPasses && REDAInlineList_getFirst(&entries) != nullptr) {
    r = PRESPsReaderQueue_storeSampleToEntry(queue.get(), &failReason, nullptr, &entries, writer.get(), &sample,
                                             nullptr, nullptr, 0, batch ? 1 : 0, 1, 0, 1, nullptr);
  }
  int32_t held = 0;
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&entries); n != nullptr; n = n->next) {
    const auto *entry = reinterpret_cast<const PRESPsReaderQueueEntry *>(n);
    check(entry->sampleCount == entry->sampleList._size);
    held += entry->sampleCount;
  }
  if (r == 0) check(held == 0);
  check(held == queue->_entryCount);
  check(held <= (batch ? std::max<int32_t>(declaredCount, 0) : 1));
  // A failed store counted what it made before giving it back; the caller restores its counts.
  check(r == 0 || twoPasses || held == count);
  while (REDAInlineListNode *n = REDAInlineList_getFirst(&entries)) {
    REDAInlineList_removeNodeEA(&entries, n);
    PRESPsReaderQueue_returnQueueEntry(queue.get(), reinterpret_cast<PRESPsReaderQueueEntry *>(n));
  }
  check(queue->_entryCount == 0);
  check(korvane::test::ReaderQueueStoreWorld::inUse(world.entryPool) == 0);
  check(korvane::test::ReaderQueueStoreWorld::inUse(world.samplePool) == 0);
  check(korvane::test::ReaderQueueStoreWorld::inUse(world.signaturePool) == 0);
  check(!::testing::Test::HasFailure());
  return 0;
}
