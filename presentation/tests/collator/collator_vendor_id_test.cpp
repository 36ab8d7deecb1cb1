// The sender's vendor id reaches the type plug-in: the collator hands the vendor id of the
// message that carried a sample to the plug-in's stream before it deserializes the sample or its
// key, so a plug-in reads extension values only from this system's own senders.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "presentation/tests/collator/collator_fixture.h"

namespace korvane::test {
namespace {

// What the stand-in plug-in saw on the stream of each deserialize call.
struct SeenVendor {
  bool key = false;
  uint16_t vendorId = 0;
};

std::vector<SeenVendor> seen;
PRESTypePluginDeserializeFunction realDeserialize = nullptr;
PRESTypePluginDeserializeFunction realDeserializeKey = nullptr;

int recordingDeserialize(PRESTypePluginEndpointData data, void **sample, int *drop, QEXCdrStream *stream,
                         int encapsulation, int deserializeSample, void *qos) {
  seen.push_back({false, QEXCdrStream_getSourceVendorId(stream)});
  return realDeserialize(data, sample, drop, stream, encapsulation, deserializeSample, qos);
}

int recordingDeserializeKey(PRESTypePluginEndpointData data, void **sample, int *drop, QEXCdrStream *stream,
                            int encapsulation, int deserializeSample, void *qos) {
  seen.push_back({true, QEXCdrStream_getSourceVendorId(stream)});
  return realDeserializeKey(data, sample, drop, stream, encapsulation, deserializeSample, qos);
}

class CollatorVendorId : public CollatorTest {
 protected:
  void SetUp() override {
    CollatorTest::SetUp();
    if (HasFatalFailure()) return;
    seen.clear();
    realDeserialize = type_.plugin.deserializeFnc;
    realDeserializeKey = type_.plugin.deserializeKeyFnc;
    type_.plugin.deserializeFnc = &recordingDeserialize;
    type_.plugin.deserializeKeyFnc = &recordingDeserializeKey;
  }
};

// Samples and keys from another vendor's writer and from our own: each deserialize call sees the
// vendor of its own message, and the collator's stream keeps none of them afterwards.
TEST_F(CollatorVendorId, ThePlugInSeesTheSendersVendorOnItsStream) {
  ASSERT_TRUE(create());
  PRESCstReaderCollatorRemoteWriterQueue *queue = addWriter(1);
  ASSERT_NE(nullptr, queue);
  // The disposes name the instances the two samples made.
  struct Case {
    uint16_t vendorId;
    uint8_t keyByte;
    bool keyOnly;
    uint32_t statusInfo;
  } cases[] = {
      {0x0110, 1, false, 0},
      {MIG_RTPS_OWN_VENDOR_ID, 2, false, 0},
      {0x0110, 1, true, kStatusDisposed},
      {MIG_RTPS_OWN_VENDOR_ID, 2, true, kStatusDisposed},
  };
  int64_t sn = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << "vendor " << std::hex << c.vendorId << (c.keyOnly ? " key" : " sample"));
    seen.clear();
    ++sn;
    DataSpec spec = dataSpec(sn, c.keyByte, static_cast<int32_t>(10 * sn));
    spec.vendorId = c.vendorId;
    spec.keyOnly = c.keyOnly;
    spec.statusInfo = c.statusInfo;
    const StoreOutcome o = write(queue, spec);
    ASSERT_EQ(1, o.result);
    EXPECT_EQ(1, o.dataAvailable);
    ASSERT_FALSE(seen.empty()) << "the plug-in deserialized the sample";
    const SeenVendor &last = seen.back();
    EXPECT_EQ(c.keyOnly, last.key);
    EXPECT_EQ(c.vendorId, last.vendorId);
    EXPECT_EQ(0, QEXCdrStream_getSourceVendorId(collator_->_stream)) << "the sender's id stays with its sample";
    const std::vector<TakenSample> taken = takeAll();
    ASSERT_EQ(1u, taken.size());
    EXPECT_EQ(!c.keyOnly, taken[0].validData);
    EXPECT_EQ(c.keyOnly ? PRES_NOT_ALIVE_DISPOSED_INSTANCE_STATE : PRES_ALIVE_INSTANCE_STATE, taken[0].instanceState);
    if (!c.keyOnly) {
      EXPECT_EQ(10 * sn, taken[0].value);
    }
  }
}

}  // namespace
}  // namespace korvane::test
