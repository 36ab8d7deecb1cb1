// Wire-level additions to the collator fixture: DATA carrying a batch (the per-sample information
// records and the serialized samples behind one encapsulation header, written from the RTPS batch
// layout, with every length and offset open to a hostile value), a content filter that counts its
// evaluations, and the GUID and sequence-number values of inline-QoS parameters.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "presentation/participant/filters/content_filtered_topic_table.h"
#include "presentation/tests/collator/collator_fixture.h"

namespace korvane::test {

// A DATA that carries a batch: batchSampleCount is the count the submessage declares.
struct BatchSpec {
  int64_t sn = 1;
  std::optional<int32_t> batchSampleCount;  // none: the number of samples
  std::vector<BatchSampleSpec> samples;
  InlineQos qos;                  // the DATA's own inline QoS
  uint16_t vendorId = MIG_RTPS_OWN_VENDOR_ID;
  int32_t payloadCut = 0;         // octets taken off the end of the serialized samples
};

// A stand-in content filter with a signature of sixteen 0xA5 octets: it passes the samples whose
// value is even and counts its evaluations.
struct CountingContentFilter {
  PRESContentFilterPolicy policy{};
  int evaluations = 0;

  CountingContentFilter() {
    policy.evaluate = &evaluate;
    policy.filterData = this;
    policy.doFilter = 1;
    std::memset(policy.signature, 0xA5, sizeof policy.signature);
  }
  static int evaluate(void *filterData, void *, const void *sample, const void *) {
    auto *self = static_cast<CountingContentFilter *>(filterData);
    ++self->evaluations;
    return static_cast<const TestTypeSample *>(sample)->value % 2 == 0 ? 1 : 0;
  }
};

inline MIGRtpsGuid guidOfOctets(const PRESOctetGuid &octets) {
  MIGRtpsGuid g{};
  PRESOctetGuid_toRtpsGuid(&octets, &g);
  return g;
}

class CollatorWireTest : public CollatorTest {
 protected:
  // The serialized sample (or key) of a batch sample: no encapsulation header of its own.
  std::vector<char> batchPayloadOf(uint8_t keyByte, int32_t value, bool keyOnly) {
    auto sample = makeTestSample(keyByte, value);
    std::vector<char> out(sizeof(TestTypeSample));
    QEXCdrStream s;
    QEXCdrStream_init(&s);
    QEXCdrStream_set(&s, out.data(), static_cast<int32_t>(out.size()));
    QEXCdrStream_setEndian(&s, QEX_CDR_LITTLE_ENDIAN);
    const int ok = keyOnly ? type_.plugin.serializeKeyFnc(type_.endpointData(), sample.get(), &s, 0,
                                                          ENCAPSULATION_ID_CDR_LE, 1, nullptr)
                           : type_.plugin.serializeFnc(type_.endpointData(), sample.get(), &s, 0,
                                                       ENCAPSULATION_ID_CDR_LE, 1, nullptr);
    EXPECT_EQ(ok, 1);
    out.resize(static_cast<size_t>(QEXCdrStream_getCurrentPositionOffset(&s)));
    return out;
  }

  // Builds the DATA of a batch into the fixture's batch buffers (valid until the next call).
  MIGGeneratorSample &buildBatch(const BatchSpec &spec) {
    batch_ = MIGGeneratorSample{};
    batch_.sn = snOf(spec.sn);
    batch_.virtualSn = batch_.sn;
    batch_.relatedSn = kSnUnknownValue;
    batch_.targetReaderGuid = GUID_UNKNOWN;
    batch_.flags = 0x01 | 0x04;  // little endian, serialized data
    batch_.sourceVendorId = spec.vendorId;
    batchPayload_ = {0x00, 0x01, 0x00, 0x00};  // one CDR_LE header for every sample
    batchInfo_.clear();
    for (const BatchSampleSpec &s : spec.samples) {
      std::vector<char> payload;
      if ((s.flags & kRecordDropped) == 0 && (s.flags & (kRecordData | kRecordKey)) != 0) {
        payload = batchPayloadOf(s.keyByte, s.value, (s.flags & kRecordKey) != 0);
      }
      appendBatchSample(&batchInfo_, s, payload);
      batchPayload_.insert(batchPayload_.end(), payload.begin(), payload.end());
    }
    batchPayload_.resize(batchPayload_.size() - std::min<size_t>(batchPayload_.size(), spec.payloadCut));
    batch_.data = {static_cast<int32_t>(batchPayload_.size()), batchPayload_.data()};
    batch_.batchSampleInfo = {static_cast<int32_t>(batchInfo_.size()), batchInfo_.data()};
    batch_.batchSampleCount = spec.batchSampleCount.value_or(static_cast<int32_t>(spec.samples.size()));
    if (!spec.qos.empty()) {
      batchQos_ = spec.qos.finished();
      batch_.flags |= 0x02;
      batch_.inlineQos = {static_cast<int32_t>(batchQos_.size()), batchQos_.data()};
      batch_.inlineQosLength = static_cast<int32_t>(batchQos_.size());
    }
    return batch_;
  }
  StoreOutcome writeBatch(PRESCstReaderCollatorRemoteWriterQueue *queue, const BatchSpec &spec) {
    return store(queue, buildBatch(spec));
  }

  MIGGeneratorSample batch_{};
  std::vector<char> batchPayload_;
  std::vector<char> batchInfo_;
  std::vector<char> batchQos_;
};

}  // namespace korvane::test
