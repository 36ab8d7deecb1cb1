// Fuzz target over the keyed reader collator's receive path: one received DATA (a single sample or
// a batch) from one remote writer, stored, read and taken back; then the writer removed, what it
// left read and taken, and the collator deleted.
//
// The input: a 9-octet head, then the DATA's inline QoS, its batch sample information and its
// serialized payload, cut from the rest of the input by the lengths of the head.
//   octet 0  bit 0x01 little endian, 0x02 batch, 0x04 sent by this system's vendor, 0x08 key only
//            (K instead of D), 0x10 no payload, 0x20 the writer is a relay, 0x40 the reader has a
//            content filter (signature of sixteen 0xA5 octets), 0x80 reliable reader
//   octet 1  the batch's declared sample count (signed)
//   octets 2-3, 4-5  the lengths of the inline QoS and of the batch information (little endian)
//   octet 6  history depth (0: keep all)
//   octet 7  the DATA's sequence number: 1 + the octet, or with bit 0x80 the largest sequence
//            number less the low seven bits
//   octet 8  limits: bit 0x01 one sample per remote writer (a batch is refused and named by a key
//            hash of its records), 0x02 at most 2 samples (with KEEP_LAST the store's entry pass
//            runs before its data pass), 0x04 at most one instance; 0x08 the DATA comes from an
//            anonymous writer (no remote writer queue); 0x10 the DATA is received twice
//
// Checked: nothing read outside the input (the sanitizers), no more valid samples taken than the
// DATA carried times the number of times it was received (a repeated number is the protocol's
// to filter), no loan left after finishing, no sample or entry still counted once the writer is
// gone and everything is taken, every block given back at deletion (LeakSanitizer), and no
// stand-in of the tests' doubles reached (the service's security and locator-ping paths, which
// this reader never takes).
//
// KORVANE_FUZZ_TEST_FIXTURES
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "presentation/collator/reader_collator.h"
#include "presentation/fuzz/channel_type_support.h"
#include "presentation/fuzz/received_data_parts.h"
#include "presentation/participant/filters/content_filtered_topic_table.h"
#include "presentation/tests/collator/collator_program.h"

namespace {

using presfuzz::check;

korvane::test::CollatorProgramWorld &world() {
  static korvane::test::CollatorProgramWorld w;
  return w;
}

int passEven(void *, void *, const void *sample, const void *) {
  return static_cast<const korvane::test::TestTypeSample *>(sample)->value % 2 == 0 ? 1 : 0;
}

uint16_t le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Reads everything, then takes everything, each loan returned; the valid samples taken.
int32_t readThenTake(PRESCstReaderCollator *collator, uint32_t *readState, uint32_t *queryState, REDAWorker *worker) {
  int32_t valid = 0;
  for (int take = 0; take < 2; ++take) {
    void **samples = nullptr;
    void **infos = nullptr;
    int32_t sampleCount = 0, infoCount = 0, success = 0;
    const int r =
        take != 0
            ? PRESCstReaderCollator_take(collator, &success, &samples, &sampleCount, &infos, &infoCount, -1,
                                         PRES_ANY_STATE_MASK, PRES_ANY_STATE_MASK, PRES_ANY_STATE_MASK, -1, nullptr,
                                         readState, queryState, worker)
            : PRESCstReaderCollator_read(collator, &success, &samples, &sampleCount, &infos, &infoCount, -1,
                                         PRES_ANY_STATE_MASK, PRES_ANY_STATE_MASK, PRES_ANY_STATE_MASK, -1, nullptr,
                                         readState, queryState, worker);
    if (r == 1) {
      check(sampleCount == infoCount);
      int32_t validHere = 0;
      for (int32_t i = 0; i < infoCount; ++i) {
        const auto *sampleInfo = static_cast<const PRESSampleInfo *>(infos[i]);
        if (sampleInfo->valid_data) ++validHere;
      }
      if (take != 0) valid = validHere;
      if (infoCount > 0 || samples != nullptr || infos != nullptr) {
        PRESCstReaderCollator_finish(collator, samples, sampleCount, infos, infoCount, readState, queryState, worker);
      }
    }
  }
  return valid;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  constexpr size_t kHead = 9;
  if (size < kHead) return 0;
  korvane::test::CollatorProgramWorld &w = world();
  const uint8_t mode = data[0];
  const int8_t declaredCount = static_cast<int8_t>(data[1]);
  presfuzz::ReceivedDataParts parts =
      presfuzz::cutReceivedData(data + kHead, size - kHead, le16(data + 2), le16(data + 4));
  std::vector<char> &qos = parts.qos;
  std::vector<char> &info = parts.info;
  std::vector<char> &payload = parts.payload;
  const size_t qosLength = qos.size();

  PRESCstReaderCollatorProperty prop = korvane::test::collatorProgramProperty("FuzzTopic");
  if (data[6] == 0) {
    prop.historyQos.kind = PRES_KEEP_ALL_HISTORY_QOS;
  } else {
    prop.historyQos.depth = data[6];
  }
  if (data[8] & 0x01) prop.maxSamplesPerRemoteWriter = 1;
  if (data[8] & 0x02) prop.sampleCount = {2, 2, -1};
  if (data[8] & 0x04) prop.instanceCount = {1, 1, -1};
  const bool reliable = (mode & 0x80) != 0;
  if (reliable) prop.reliabilityQos.kind = PRES_RELIABLE_RELIABILITY_QOS;
  PRESContentFilterPolicy filter{};
  filter.evaluate = passEven;
  filter.doFilter = 1;
  std::memset(filter.signature, 0xA5, sizeof filter.signature);
  PRESCstReaderCollator *collator =
      PRESCstReaderCollator_new(&prop, nullptr, nullptr, &w.type.plugin, w.type.endpointData(), w.clock,
                                (mode & 0x40) != 0 ? &filter : nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  check(collator != nullptr);

  PRESCstReaderCollatorRemoteWriterQueue *queue =
      korvane::test::collatorProgramWriter(collator, prop, (mode & 0x20) != 0 ? PRES_PERSISTENCE_SERVICE_QOS : 0);
  check(queue != nullptr);

  const int64_t sn = (data[7] & 0x80) != 0 ? INT64_MAX - (data[7] & 0x7F) : 1 + data[7];
  MIGGeneratorSample sample = korvane::test::collatorProgramData(
      sn, mode & 0x01, (mode & 0x04) != 0 ? MIG_RTPS_OWN_VENDOR_ID : 0x0101);
  if ((mode & 0x10) == 0) {
    sample.flags |= (mode & 0x08) != 0 ? 0x08 : 0x04;
    sample.data = {static_cast<int32_t>(payload.size()), payload.data()};
  }
  if (qosLength > 0) {
    sample.flags |= 0x02;
    sample.inlineQos = {static_cast<int32_t>(qos.size()), qos.data()};
    sample.inlineQosLength = static_cast<int32_t>(qos.size());
  }
  int32_t carried = 1;
  if ((mode & 0x02) != 0) {
    sample.batchSampleInfo = {static_cast<int32_t>(info.size()), info.data()};
    sample.batchSampleCount = declaredCount;
    carried = declaredCount;
  }

  // Everything below the DATA's number was received: the DATA commits at once.
  const REDASequenceNumber first = sample.sn;
  const QEXNtpTime now = {100, 0};
  int dataAvailable = 0;
  int32_t lostCount = 0, lostReason = 0, rejectedCount = 0, rejectedReason = 0;
  PRESTypePluginInstanceHandle rejectedKeyHash{};
  uint32_t readState = 0, queryState = 0;
  if (data[8] & 0x08) {
    PRESCstReaderCollator_newAnonData(collator, &dataAvailable, &lostCount, &lostReason, &rejectedCount,
                                      &rejectedReason, &rejectedKeyHash, &sample, &now, &now, &readState,
                                      &queryState);
  } else {
    PRESCstReaderCollator_newData(collator, &dataAvailable, &lostCount, &lostReason, &rejectedCount,
                                  &rejectedReason, &rejectedKeyHash, nullptr, queue, reliable ? &first : nullptr,
                                  nullptr, 1, &sample, nullptr, nullptr, 0, -1, &now, &now, &readState, &queryState,
                                  w.worker);
    if (data[8] & 0x10) {
      // The same DATA again (a repair), once the protocol has moved past it.
      const REDASequenceNumber after = REDASequenceNumber_plusOne(first);
      PRESCstReaderCollator_newData(collator, &dataAvailable, &lostCount, &lostReason, &rejectedCount,
                                    &rejectedReason, &rejectedKeyHash, nullptr, queue, reliable ? &after : nullptr,
                                    nullptr, 1, &sample, nullptr, nullptr, 0, -1, &now, &now, &readState,
                                    &queryState, w.worker);
    }
  }

  const int32_t valid = readThenTake(collator, &readState, &queryState, w.worker);
  const int32_t deliveries = (data[8] & 0x18) == 0x10 ? 2 : 1;
  check(valid <= (carried > 0 ? carried : 1) * deliveries);
  // The writer goes away; what it left is taken too, and nothing stays counted.
  if (queue != nullptr) {
    PRESCstReaderCollator_returnRemoteWriterQueue(collator, queue, &readState, &queryState, &now, &now, 1);
  }
  readThenTake(collator, &readState, &queryState, w.worker);
  check(collator->_sampleCount == 0 && collator->_entryCount == 0);
  check(PRESCstReaderCollator_hasOutstandingLoans(collator) == 0);
  PRESCstReaderCollator_delete(collator);
  check(!::testing::Test::HasFailure());
  return 0;
}
