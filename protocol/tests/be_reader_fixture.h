// Test fixture of the best-effort reader: the reliable reader's fixture (capturing sender, the
// local participant's interpreter, a settable clock, the writer's wire encoder) with a best-effort
// reader service on the same facade, and recording listeners of what the service hands over.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "protocol/be_reader_service.h"
#include "protocol/tests/facade_fixture.h"
#include "protocol/tests/sr_reader_fixture.h"

namespace korvane::test {

// What a best-effort or anonymous reader handed over.
struct BeDelivery {
  int64_t sn = 0;
  int64_t virtualSn = 0;
  uint8_t flags = 0;
  std::vector<char> payload;
  std::vector<char> inlineQos;
  bool hadStream = false;
  MIGRtpsKeyHash keyHash{};
  bool haveTimestamp = false;
  bool nullNumbers = false;    // both sequence numbers null (best-effort)
  bool sampleFirst = false;    // the sample in place of the first number (anonymous)
  int64_t nextRelevant = 0;    // anonymous: the unknown number
  int32_t batchCount = 0;
  uint16_t sourceVendorId = 0;
};

struct BeListeners {
  COMMENDReaderServiceSampleListener sample{};
  COMMENDReaderServiceActivityListener activity{};
  std::vector<BeDelivery> deliveries;
  std::vector<Loss> losses;       // lead: the first relevant number passed
  std::vector<int64_t> commits;
  int activeReports = 0;
  std::vector<int64_t> reject;  // sequence numbers to refuse once each
  // Every call in order: 'N' new data, 'L' lost, 'C' commit, 'A' active.
  std::string calls;

  BeListeners() {
    sample.onNewData = &onNewData;
    sample.onLostData = &onLostData;
    sample.onCommitData = &onCommitData;
    sample.listenerData = this;
    activity.onRemoteWriterActive = &onActive;
    activity.listenerData = this;
  }
  BeListeners(const BeListeners &) = delete;
  BeListeners &operator=(const BeListeners &) = delete;
  void clear() {
    deliveries.clear();
    losses.clear();
    commits.clear();
    activeReports = 0;
    calls.clear();
  }
  std::vector<int64_t> delivered() const {
    std::vector<int64_t> s;
    for (const BeDelivery &d : deliveries) s.push_back(d.sn);
    return s;
  }
  static BeListeners *of(COMMENDReaderServiceSampleListener *l) { return static_cast<BeListeners *>(l->listenerData); }
  static int onNewData(COMMENDReaderServiceSampleListener *l, const REDASequenceNumber *first,
                       const REDASequenceNumber *next, MIGGeneratorSample *s, int32_t, const QEXNtpTime *, void *,
                       REDAWorker *) {
    BeListeners *me = of(l);
    me->calls += 'N';
    for (size_t i = 0; i < me->reject.size(); ++i) {
      if (me->reject[i] == sn64(s->sn)) {
        me->reject.erase(me->reject.begin() + static_cast<long>(i));
        return 0;
      }
    }
    BeDelivery d;
    d.sn = sn64(s->sn);
    d.virtualSn = sn64(s->virtualSn);
    d.flags = s->flags;
    d.payload.assign(s->data.pointer, s->data.pointer + s->data.length);
    if (s->inlineQos.pointer != nullptr) {
      d.inlineQos.assign(s->inlineQos.pointer, s->inlineQos.pointer + s->inlineQos.length);
    }
    d.hadStream = s->inlineQosStream != nullptr;
    d.keyHash = s->keyHash;
    d.haveTimestamp = (s->flags2 & MIG_GENERATOR_SAMPLE_FLAGS2_TIMESTAMP_VALID) != 0;
    d.nullNumbers = first == nullptr && next == nullptr;
    d.sampleFirst = static_cast<const void *>(first) == static_cast<const void *>(s);
    if (next != nullptr) d.nextRelevant = sn64(*next);
    d.batchCount = s->batchSampleCount;
    d.sourceVendorId = s->sourceVendorId;
    me->deliveries.push_back(std::move(d));
    return 1;
  }
  static int onLostData(COMMENDReaderServiceSampleListener *l, const REDASequenceNumber *first, int32_t,
                        const QEXNtpTime *, int32_t lost, void *, REDAWorker *) {
    of(l)->calls += 'L';
    of(l)->losses.push_back(Loss{sn64(*first), lost});
    return 1;
  }
  static int onCommitData(COMMENDReaderServiceSampleListener *l, const REDASequenceNumber *first, int32_t,
                          const QEXNtpTime *, void *, REDAWorker *) {
    of(l)->calls += 'C';
    of(l)->commits.push_back(sn64(*first));
    return 1;
  }
  static int onActive(COMMENDReaderServiceActivityListener *l, void *, REDAWorker *) {
    auto *me = static_cast<BeListeners *>(l->listenerData);
    me->calls += 'A';
    ++me->activeReports;
    return 1;
  }
};

// The 16 key-hash octets of a GUID prefix and object id, each word big-endian.
inline std::vector<unsigned char> keyHashOf(const MIGRtpsGuidPrefix &p, uint32_t objectId) {
  std::vector<unsigned char> h;
  for (uint32_t w : {p.hostId, p.appId, p.instanceId, objectId}) {
    for (int b = 3; b >= 0; --b) h.push_back(static_cast<unsigned char>(w >> (8 * b)));
  }
  return h;
}
inline std::vector<unsigned char> keyHashBytes(const MIGRtpsKeyHash &k) {
  return std::vector<unsigned char>(k.value, k.value + k.length);
}

// A little-endian DATA of the fixture's writer with an inline-QoS parameter list: a parameter
// 0x0070 of valueOctets (claimedOctets in its header when given, to make it run past the end),
// then, unless it runs past, the sentinel; the payload follows.
inline Datagram &dataWithInlineQos(Datagram &d, int64_t seq, uint16_t valueOctets, const std::vector<char> &payload,
                                   int claimedOctets = -1) {
  Bytes body;
  body.u16(0, true).u16(16, true).be32(kReaderOid).be32(kWriterId).raw(Wire::sn(seq, true).v);
  body.u16(0x0070, true).u16(static_cast<uint16_t>(claimedOctets < 0 ? valueOctets : claimedOctets), true);
  body.zeros(valueOctets);
  if (claimedOctets < 0) body.u16(1, true).u16(0, true).raw(payload);
  return d.sub(MIG_RTPS_DATA, 0x01 | 0x02 | 0x04, body);
}

class BeReaderFixture : public SrReaderFixture {
 protected:
  void SetUp() override {
    SrReaderFixture::SetUp();
    if (HasFatalFailure()) return;
    be = COMMENDBeReaderService_new(capture.database(), &facade, nullptr, capture.tableEA(), worker);
    ASSERT_NE(nullptr, be);
  }
  void TearDown() override {
    if (be != nullptr) {
      if (beReaderMade) {
        EXPECT_EQ(1, COMMENDBeReaderService_removeReader(&be->methods, readerOid, worker));
      }
      COMMENDBeReaderService_shutdown(&be->methods, worker);
      COMMENDBeReaderService_delete(&be->methods, worker);
    }
    SrReaderFixture::TearDown();
  }

  // A best-effort reader; fragmentation on with fragments, loss emulation with lossSettings.
  void makeBeReader(bool fragments = false, int32_t lossSettings = 0, int32_t randomLoss = 0) {
    readerProperty.common.fragmentationEnabled = fragments ? 1 : 0;
    readerProperty.common.lossSettings = lossSettings;
    readerProperty.common.lossModeR = randomLoss;
    ASSERT_EQ(1, COMMENDBeReaderService_createReader(&be->methods, &beReaderWR, readerOid, &be_.sample,
                                                     &be_.activity, nullptr, &readerProperty, capture.tableEA(),
                                                     worker));
    beReaderMade = true;
  }
  void makeBeWriter(bool activity = true, const COMMENDBeReaderServiceLocatorList *locators = nullptr) {
    unsigned char storage[16] = {1, 2, 3};
    ASSERT_EQ(1, COMMENDBeReaderService_assertRemoteWriter(&be->methods, readerOid, &writerGuid, storage,
                                                           activity ? storage : nullptr, locators, worker));
  }
  void makeBe(bool fragments = false, int32_t lossSettings = 0) {
    makeBeReader(fragments, lossSettings);
    makeBeWriter();
  }

  void sendGap(int64_t start, int64_t base, const std::vector<bool> &bits) {
    Datagram d = datagram();
    Wire::gap(d, start, base, bits);
    parse(d);
  }
  void sendLiveliness(uint32_t count, uint16_t vendor = MIG_RTPS_OWN_VENDOR_ID) {
    Datagram d = datagram(vendor);
    Wire::heartbeat(d, 1, 1, count, 0x04);
    parse(d);
  }
  // DATA_SESSION (little endian): sn, virtual sn, payload.
  void sendSession(int64_t seq, int64_t virtualSeq, uint16_t vendor = MIG_RTPS_OWN_VENDOR_ID) {
    Bytes body;
    body.u16(0, true).u16(24, true).be32(kReaderOid).be32(kWriterId).raw(Wire::sn(seq, true).v);
    body.raw(Wire::sn(virtualSeq, true).v).raw(payloadOf(seq));
    Datagram d = datagram(vendor);
    d.sub(MIG_RTPS_DATA_SESSION, 0x01, body);
    parse(d);
  }
  void sendFrag(int64_t seq, uint32_t first, uint16_t count, uint16_t fragmentSize, uint32_t sampleSize,
                const std::vector<char> &bytes, uint16_t vendor = MIG_RTPS_OWN_VENDOR_ID) {
    Datagram d = datagram(vendor);
    Wire::dataFrag(d, seq, first, count, fragmentSize, sampleSize, bytes);
    parse(d);
  }
  // The fragments first .. first + count - 1 of sample, of fragmentSize octets (the last one short).
  static std::vector<char> fragmentsOf(const std::vector<char> &sample, uint32_t first, uint32_t count,
                                       uint32_t fragmentSize) {
    const size_t begin = static_cast<size_t>(first - 1) * fragmentSize;
    const size_t end = std::min(sample.size(), begin + static_cast<size_t>(count) * fragmentSize);
    return std::vector<char>(sample.begin() + static_cast<long>(begin), sample.begin() + static_cast<long>(end));
  }

  COMMENDLocalReaderStatistics beLocal(int clear = 0) {
    COMMENDLocalReaderStatistics s{};
    EXPECT_EQ(1, COMMENDBeReaderService_getLocalReaderStatistics(&be->methods, &s, &beReaderWR, clear, worker));
    return s;
  }
  COMMENDMatchedPublicationStatistics beMatched(int clear = 0) {
    COMMENDMatchedPublicationStatistics s{};
    EXPECT_EQ(1, COMMENDBeReaderService_getMatchedPublicationStatistics(&be->methods, &s, &writerGuid, &beReaderWR,
                                                                        clear, worker));
    return s;
  }

  COMMENDBeReaderService *be = nullptr;
  REDAWeakReference beReaderWR{};
  BeListeners be_;
  bool beReaderMade = false;
};

}  // namespace korvane::test
