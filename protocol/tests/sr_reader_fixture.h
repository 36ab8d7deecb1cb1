// Test fixture of the reliable reader: the reader service over a hand-made facade whose sender is
// the capturing transport, the local participant's interpreter and generator, a passive event
// generator on a settable clock, recording listeners, an RTPS encoder of the writer's side and a
// decoder of the acknowledgements the reader sends, both written from the RTPS standard's wire
// forms and not from the message layer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "rtps/tests/interpreter_feed.h"
#include "containers/passive_generator.h"
#include "protocol/sr_reader_service.h"
#include "rtps/tests/interpreter_fixture.h"
#include "rtps/tests/sender_capture.h"

namespace korvane::test {

// Wire always writes these two ids into its submessages, in network byte order whatever the
// submessage's own byte order is.
inline constexpr uint32_t kReaderOid = 0x00000107u;
inline constexpr uint32_t kWriterId = 0x00000102u;
inline const MIGRtpsGuid kWriterGuid = {REMOTE_PREFIX, kWriterId};
inline constexpr uint16_t kForeignVendor = 0x0110;

// ---------------------------------------------------------------------------------------------
// The writer's side: submessages in the standard wire form.
struct Wire {
  // The high half is signed and goes first, the low half is unsigned; each is written in the
  // chosen byte order. For example 4294967301 becomes high 1 and low 5, and -1 becomes high -1 and
  // low 0xFFFFFFFF.
  static Bytes sn(int64_t v, bool little) {
    return Bytes().sn(static_cast<int32_t>(v >> 32), static_cast<uint32_t>(v), little);
  }
  // Flag 0x04 says that a serialized payload follows. The 16 is the distance from just behind that
  // field to where inline QoS would start: two ids of 4 octets and a sequence number of 8.
  static Datagram &data(Datagram &d, int64_t seq, const std::vector<char> &payload, bool little = true) {
    Bytes body;
    body.u16(0, little).u16(16, little).be32(kReaderOid).be32(kWriterId).raw(sn(seq, little).v).raw(payload);
    return d.sub(MIG_RTPS_DATA, static_cast<uint8_t>((little ? 1 : 0) | 0x04), body);
  }
  // The distance is 28 here: the 16 octets of ids and sequence number, then 4 for the first
  // fragment's number, 2 for the count, 2 for the fragment size and 4 for the sample size. Nothing
  // checks that the bytes match those figures, so a test can also build a fragment that
  // contradicts itself.
  static Datagram &dataFrag(Datagram &d, int64_t seq, uint32_t first, uint16_t count, uint16_t fragmentSize,
                            uint32_t sampleSize, const std::vector<char> &bytes, bool little = true) {
    Bytes body;
    body.u16(0, little).u16(28, little).be32(kReaderOid).be32(kWriterId).raw(sn(seq, little).v);
    body.u32(first, little).u16(count, little).u16(fragmentSize, little).u32(sampleSize, little).raw(bytes);
    return d.sub(MIG_RTPS_DATA_FRAG, static_cast<uint8_t>(little ? 1 : 0), body);
  }
  // The flags are merged with the byte order bit, so a caller passes only the others, such as 0x02
  // for final. The count is the caller's to raise: by the standard a reader uses it to tell a new
  // heartbeat from a repeated one.
  static Datagram &heartbeat(Datagram &d, int64_t first, int64_t last, uint32_t count, uint8_t flags = 0,
                             bool little = true) {
    Bytes body;
    body.be32(kReaderOid).be32(kWriterId).raw(sn(first, little).v).raw(sn(last, little).v).u32(count, little);
    return d.sub(MIG_RTPS_HEARTBEAT, static_cast<uint8_t>((little ? 1 : 0) | flags), body);
  }
  static Datagram &heartbeatFrag(Datagram &d, int64_t seq, uint32_t lastFragment, uint32_t count,
                                 bool little = true) {
    Bytes body;
    body.be32(kReaderOid).be32(kWriterId).raw(sn(seq, little).v).u32(lastFragment, little).u32(count, little);
    return d.sub(MIG_RTPS_HEARTBEAT_FRAG, static_cast<uint8_t>(little ? 1 : 0), body);
  }
  // GAP: gapStart and the gapList set {base, numBits, bits (most significant bit first)}.
  static Datagram &gap(Datagram &d, int64_t start, int64_t base, const std::vector<bool> &bits, bool little = true) {
    // The numbers from start up to base - 1 are irrelevant as a run, and after them each base + i
    // whose bit is set. With start 5, base 8 and bits {false, true}, the gap covers 5, 6, 7 and 9.
    Bytes body;
    body.be32(kReaderOid).be32(kWriterId).raw(sn(start, little).v).raw(sn(base, little).v);
    body.u32(static_cast<uint32_t>(bits.size()), little);
    // The word count is rounded up, so 33 bits take two words; an empty vector writes a bit count
    // of 0 and no words at all.
    for (size_t w = 0; w < (bits.size() + 31) / 32; ++w) {
      uint32_t word = 0;
      for (size_t b = 0; b < 32 && 32 * w + b < bits.size(); ++b) {
        // Bit 33 lands in word 1 under the mask 0x40000000. The second loop condition stops at the
        // end of the vector, which leaves the unused low bits of the last word zero.
        if (bits[32 * w + b]) word |= 0x80000000u >> b;
      }
      body.u32(word, little);
    }
    return d.sub(MIG_RTPS_GAP, static_cast<uint8_t>(little ? 1 : 0), body);
  }
};

// ---------------------------------------------------------------------------------------------
// The reader's replies, decoded from the standard.
struct DecodedAck {
  uint8_t id = 0;
  uint8_t flags = 0;
  uint32_t readerId = 0;
  uint32_t writerId = 0;
  int64_t base = 0;          // ACKNACK: bitmapBase; NACK_FRAG: fragment bitmapBase
  uint32_t numBits = 0;
  // Absolute numbers, base already added: sequence numbers for an ACKNACK, fragment numbers for a
  // NACK_FRAG. Ascending, since the bitmap is read from its first bit on.
  std::vector<int64_t> set;  // the numbers whose bits are set
  uint32_t count = 0;
  int64_t writerSn = 0;      // NACK_FRAG
  MIGRtpsGuidPrefix destination{};
  // By the standard a final ACKNACK does not require a heartbeat in answer.
  bool final() const { return (flags & 0x02) != 0; }
};

struct DecodedMessage {
  // True only when the walk ended exactly at the last octet. After a failure the acknowledgements
  // decoded up to that point are still in the list, so look at this first.
  bool valid = false;
  uint16_t vendor = 0;
  std::vector<DecodedAck> acks;  // ACKNACK, NACK_FRAG and the extension kinds, in order
};

// The octet that moves up by 24 is widened to unsigned first: as a plain int, a value of 0x80 or
// more would be shifted into the sign bit.
inline uint32_t wireWord(const unsigned char *p, bool little) {
  return little ? (p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24))
                : ((static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]);
}

// The high word passes through int32_t so that its sign carries into the 64 bits, while the low
// word stays unsigned and cannot smear its top bit over the high half. High -1 with low 0 gives
// -4294967296.
inline int64_t wireSn(const unsigned char *p, bool little) {
  return (static_cast<int64_t>(static_cast<int32_t>(wireWord(p, little))) << 32) | wireWord(p + 4, little);
}

// The kind, flags, destination and the reader's and writer's ids that an ACKNACK and a NACK_FRAG
// open with.
inline DecodedAck decodeAckHead(uint8_t id, uint8_t flags, const MIGRtpsGuidPrefix &destination,
                                const unsigned char *b) {
  DecodedAck a;
  a.id = id;
  a.flags = flags;
  a.destination = destination;
  // Entity ids are octet strings on the wire, so they are read in network order even in a little
  // endian submessage.
  a.readerId = wireWord(b, false);
  a.writerId = wireWord(b + 4, false);
  return a;
}

// The bit count at b + at, the set bits of the bitmap after it and the count after that; false
// when they do not fit in the submessage's length.
inline bool decodeAckBitmap(DecodedAck *a, const unsigned char *b, uint32_t at, uint32_t length, bool little) {
  a->numBits = wireWord(b + at, little);
  const uint32_t words = (a->numBits + 31) / 32;
  // The standard allows at most 256 bits in a set. The length must hold everything before the
  // bitmap, the bit count, the words and the final count: with at = 16 and 33 bits that is 16 + 4
  // + 8 + 4 = 32 octets.
  if (a->numBits > 256 || length < at + 4 + 4 * words + 4) return false;
  for (uint32_t i = 0; i < a->numBits; ++i) {
    uint32_t word = wireWord(b + at + 4 + 4 * (i / 32), little);
    // The base must be filled in before this call, as the numbers are computed from it. Base 10
    // with 3 bits and the word 0xA0000000 yields 10 and 12.
    if (word & (0x80000000u >> (i % 32))) a->set.push_back(a->base + i);
  }
  a->count = wireWord(b + at + 4 + 4 * words, little);
  return true;
}

// Walks the submessages one after the other, remembering the last INFO_DST and collecting the
// acknowledgements. Kinds it does not know are stepped over by their length, so other submessages
// in a reply do no harm.
inline DecodedMessage decodeMessage(const std::vector<char> &bytes) {
  DecodedMessage m;
  const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
  const size_t n = bytes.size();
  // An RTPS header is 20 octets: the four letters, 2 for the version, 2 for the vendor and 12 for
  // the sender's prefix. The first submessage therefore starts at 20.
  if (n < 20 || std::memcmp(p, "RTPS", 4) != 0) return m;
  m.vendor = static_cast<uint16_t>((p[6] << 8) | p[7]);
  // Holds for every submessage after an INFO_DST until the next one; it is all zeros until the
  // first.
  MIGRtpsGuidPrefix destination{};
  size_t at = 20;
  while (at + 4 <= n) {
    const uint8_t id = p[at];
    const uint8_t flags = p[at + 1];
    const bool little = (flags & 1) != 0;
    // The length field is in the byte order given by the submessage's own flag, which can differ
    // from one submessage to the next.
    const uint32_t length = little ? (p[at + 2] | (p[at + 3] << 8)) : ((p[at + 2] << 8) | p[at + 3]);
    const unsigned char *b = p + at + 4;
    if (at + 4 + length > n) return m;
    if (id == 0x0e && length >= 12) {
      destination = {wireWord(b, false), wireWord(b + 4, false), wireWord(b + 8, false)};
    } else if (id == 0x06 || id == 0x17 || id == 0x1a) {
      DecodedAck a = decodeAckHead(id, flags, destination, b);
      a.base = wireSn(b + 8, little);
      if (!decodeAckBitmap(&a, b, 16, length, little)) return m;
      m.acks.push_back(a);
    } else if (id == 0x12) {
      // NACK_FRAG has the sample's sequence number at 8 and a base of only 4 octets at 16, as it
      // counts fragments, so its bitmap starts at 20.
      DecodedAck a = decodeAckHead(id, flags, destination, b);
      a.writerSn = wireSn(b + 8, little);
      a.base = wireWord(b + 16, little);
      if (!decodeAckBitmap(&a, b, 20, length, little)) return m;
      m.acks.push_back(a);
    }
    at += 4 + length;
  }
  // One to three octets left over end the loop without reaching n, and the message then counts as
  // invalid.
  m.valid = at == n;
  return m;
}

// ---------------------------------------------------------------------------------------------
// Recording listeners.
struct Delivery {
  int64_t sn = 0;
  int64_t lead = 0;
  int64_t nextRelSn = 0;
  int32_t reservedCount = 0;
  uint8_t flags = 0;
  std::vector<char> payload;
  uint16_t sourceVendorId = 0;
};
struct Loss {
  int64_t lead = 0;
  int32_t lostCount = 0;
};

inline int64_t sn64(const REDASequenceNumber &s) { return REDASequenceNumber_toInt64(s); }

// Stands in for the layer above the reader: the callbacks record what the reader reports, and a
// few fields steer what they answer. There is no lock here, so the vectors rely on the reader's
// calls not overlapping, and a test reads them once its threads are joined.
struct ReaderListeners {
  COMMENDReaderServiceSampleListener sample{};
  COMMENDReaderServiceActivityListener activity{};
  std::vector<Delivery> deliveries;
  std::vector<Loss> losses;
  std::vector<int64_t> commits;  // leads reported by onCommitData
  std::vector<int32_t> commitReserved;
  int firstHeartbeats = 0;
  int activeReports = 0;
  // The largest int32_t, so that by default room never limits the reader; a test lowers it to play
  // a full queue.
  int32_t freeCount = 0x7FFFFFFF;
  std::vector<int64_t> reject;  // sequence numbers to refuse once each
  bool delayReplies = false;     // onStateRequest answers "later"
  // A quarter of a second: the fraction counts in units of 2^-32 s, and 0x40000000 is 2^30.
  QEXNtpTime replyDelay{0, 0x40000000u};

  ReaderListeners() {
    sample.onNewData = &onNewData;
    sample.onLostData = &onLostData;
    sample.onCommitData = &onCommitData;
    sample.onGetFreeCount = &onGetFreeCount;
    sample.listenerData = this;
    activity.onRemoteWriterActive = &onActive;
    // Both changes go to the same callback, so activeReports counts a writer becoming active and
    // becoming inactive alike.
    activity.onRemoteWriterInactive = &onActive;
    activity.onStateRequest = &onStateRequest;
    activity.onFirstHeartbeat = &onFirstHeartbeat;
    activity.listenerData = this;
  }
  // Both listener structs hold a pointer to this object; a copy's callbacks would record into the
  // original.
  ReaderListeners(const ReaderListeners &) = delete;
  ReaderListeners &operator=(const ReaderListeners &) = delete;
  // Forgets what was recorded; the records keep pointing here.
  void clear() {
    // Only the records go. The settings freeCount, reject, delayReplies and replyDelay stay as the
    // test left them.
    deliveries.clear();
    losses.clear();
    commits.clear();
    commitReserved.clear();
    firstHeartbeats = 0;
    activeReports = 0;
  }
  static ReaderListeners *of(COMMENDReaderServiceSampleListener *l) {
    return static_cast<ReaderListeners *>(l->listenerData);
  }
  static int onNewData(COMMENDReaderServiceSampleListener *l, const REDASequenceNumber *lead,
                       const REDASequenceNumber *next, MIGGeneratorSample *s, int32_t reserved, const QEXNtpTime *,
                       void *, REDAWorker *) {
    ReaderListeners *me = of(l);
    for (size_t i = 0; i < me->reject.size(); ++i) {
      if (me->reject[i] == sn64(s->sn)) {
        // The entry is used up by the refusal, so the same sample is taken when it is offered
        // again; a number listed twice is refused twice. A refused sample leaves no delivery
        // record.
        me->reject.erase(me->reject.begin() + static_cast<long>(i));
        return 0;
      }
    }
    Delivery d;
    d.sn = sn64(s->sn);
    d.lead = sn64(*lead);
    d.nextRelSn = sn64(*next);
    d.reservedCount = reserved;
    d.flags = s->flags;
    // Copied octet by octet, so the record does not depend on the sample's buffer after the call
    // returns.
    d.payload.assign(s->data.pointer, s->data.pointer + s->data.length);
    d.sourceVendorId = s->sourceVendorId;
    me->deliveries.push_back(std::move(d));
    return 1;
  }
  static int onLostData(COMMENDReaderServiceSampleListener *l, const REDASequenceNumber *lead, int32_t,
                        const QEXNtpTime *, int32_t lost, void *, REDAWorker *) {
    of(l)->losses.push_back(Loss{sn64(*lead), lost});
    return 1;
  }
  static int onCommitData(COMMENDReaderServiceSampleListener *l, const REDASequenceNumber *lead, int32_t reserved,
                          const QEXNtpTime *, void *, REDAWorker *) {
    of(l)->commits.push_back(sn64(*lead));
    of(l)->commitReserved.push_back(reserved);
    return 1;
  }
  static int32_t onGetFreeCount(COMMENDReaderServiceSampleListener *l, void *, REDAWorker *) {
    return of(l)->freeCount;
  }
  static int onActive(COMMENDReaderServiceActivityListener *l, void *, REDAWorker *) {
    ++static_cast<ReaderListeners *>(l->listenerData)->activeReports;
    return 1;
  }
  static int onStateRequest(COMMENDReaderServiceActivityListener *l, QEXNtpTime *next, QEXNtpTime *snooze,
                            const QEXNtpTime *now, void *, REDAWorker *) {
    auto *me = static_cast<ReaderListeners *>(l->listenerData);
    // By default the answer is 0 and both times are left untouched. With delayReplies set, the
    // answer is 1 and the next time is replyDelay after the reader's present time.
    if (!me->delayReplies) return 0;
    *next = QEXNtpTime_add(*now, me->replyDelay);
    *snooze = QEXNtpTime{0, 0};
    return 1;
  }
  static int onFirstHeartbeat(COMMENDReaderServiceActivityListener *l, void *, const REDASequenceNumber *,
                              REDAWorker *) {
    ++static_cast<ReaderListeners *>(l->listenerData)->firstHeartbeats;
    return 1;
  }
};

// ---------------------------------------------------------------------------------------------
class SrReaderFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(capture.ok());
    worker = capture.worker();
    // localPrefix is read here and for the generator below, which is why a test must change it
    // before SetUp runs.
    interpreter = MIGInterperter_new(capture.database(), capture.tableEA(), localPrefix.hostId, localPrefix.appId,
                                     localPrefix.instanceId, nullptr, nullptr, &clock.clock, worker);
    ASSERT_NE(nullptr, interpreter);
    generator = MIGGenerator_new(localPrefix.hostId, localPrefix.appId, localPrefix.instanceId, capture.sender(),
                                 nullptr, &clock.clock, capture.factory());
    ASSERT_NE(nullptr, generator);
    events = QEXEventPassiveGenerator_new(&clock.clock, nullptr);
    ASSERT_NE(nullptr, events);
    facade.addEntryport = &addEntryport;
    facade.removeEntryport = &removeEntryport;
    facade.removeDestination = &removeDestination;
    facade.workerFactory = capture.factory();
    facade.exclusiveArea = capture.tableEA();
    facade.database = capture.database();
    facade.internalClock = &clock.clock;
    facade.externalClock = &clock.clock;
    facade.eventGenerator = events;
    facade.sender = capture.sender();
    facade.configurator = capture.configurator();
    facade.interpreter = interpreter;
    facade.generator = generator;
    // The list is static and outlives a test, so ports left over from an earlier failure must not
    // be charged to this one.
    entryports().clear();
    service = COMMENDSrReaderService_new(capture.database(), &facade, nullptr, capture.tableEA(), worker);
    ASSERT_NE(nullptr, service);
    // Defaults only: a test adjusts readerProperty and writerProperty after SetUp and before
    // makeReader and makeWriter, which pass them on.
    COMMENDSrReaderServiceReaderProperty_getDefault(&readerProperty);
    std::memset(static_cast<void *>(&writerProperty), 0, sizeof writerProperty);
    writerProperty.windowSize = 256;
    // The same limit as the decoder's: it rejects a bitmap of more than 256 bits.
    writerProperty.ackBitmapMaxBits = 256;
    writerProperty.unicastLocatorCount = 1;
    // The locator has the capturing transport's kind, so that replies to this writer end up where
    // sent() reads them.
    writerProperty.unicastLocators[0].kind = SenderCapture::kClassId;
    writerProperty.unicastLocators[0].address.network_ordered_value[15] = 1;
    writerProperty.unicastLocators[0].port = 7500;
    writerProperty.highestSn = SN_UNKNOWN;
    writerProperty.lastCommittedSn = SN_UNKNOWN;
  }

  void TearDown() override {
    // The service uses the interpreter, generator and event generator through the facade, so it
    // goes before them. The null checks let this run after a SetUp that stopped halfway.
    if (service != nullptr) {
      if (readerMade) {
        EXPECT_EQ(1, COMMENDSrReaderService_destroyReader(&service->methods, readerOid, worker));
      }
      COMMENDSrReaderService_shutdown(&service->methods, worker);
      COMMENDSrReaderService_delete(&service->methods, worker);
    }
    if (interpreter != nullptr) {
      MIGInterpreter_shutdown(interpreter, worker);
      REDADatabase_cleanup(capture.database(), nullptr, worker);
      MIGInterpreter_delete(interpreter, worker);
    }
    if (generator != nullptr) MIGGenerator_delete(generator, worker);
    if (events != nullptr) QEXEventPassiveGenerator_delete(events);
    // Checked last, when the reader and the service have had their chance to close every port they
    // opened.
    EXPECT_TRUE(entryports().empty()) << "entry ports left open";
  }

  void makeReader() {
    ASSERT_EQ(1, COMMENDSrReaderService_createReader(&service->methods, &readerWR, readerOid, &listeners.sample,
                                                     &listeners.activity, nullptr, &readerProperty,
                                                     capture.tableEA(), worker));
    // Not reached when the assertion fails, so TearDown does not try to destroy a reader that was
    // never made. A failed assertion leaves only this helper; the calling test goes on unless it
    // checks.
    readerMade = true;
  }
  void makeWriter() {
    unsigned char storage[16] = {};
    // Names the reader by readerOid, so makeReader comes first.
    ASSERT_EQ(1, COMMENDSrReaderService_assertRemoteWriter(&service->methods, readerOid, &writerGuid, storage,
                                                           storage, &writerProperty, worker));
  }
  // A reader with one matched writer, the preemptive ACKNACK taken away.
  void makeReaderAndWriter() {
    makeReader();
    makeWriter();
    // Called for its side effect of emptying the capture, so that a test's first sent() shows only
    // replies to what the test did.
    sent();
  }

  void parse(const Datagram &d) { parse(d.b.v); }
  void parse(const std::vector<char> &octets) { korvane::test::parseDatagram(interpreter, octets, clock.now, worker); }
  Datagram datagram(uint16_t vendor = MIG_RTPS_OWN_VENDOR_ID) {
    // The source is REMOTE_PREFIX whatever writerGuid says, while the INFO_DST follows
    // localPrefix.
    Datagram d(REMOTE_PREFIX, vendor);
    d.infoDst(localPrefix);
    return d;
  }
  void sendData(int64_t seq, uint16_t vendor = MIG_RTPS_OWN_VENDOR_ID) {
    Datagram d = datagram(vendor);
    Wire::data(d, seq, payloadOf(seq));
    parse(d);
  }
  void sendHeartbeat(int64_t first, int64_t last, uint8_t flags = 0, uint16_t vendor = MIG_RTPS_OWN_VENDOR_ID) {
    Datagram d = datagram(vendor);
    // Raised before use, so the counts run 1, 2, 3 and each heartbeat looks new. A test that also
    // calls Wire::heartbeat itself has to choose counts that fit in with these.
    Wire::heartbeat(d, first, last, ++hbCount, flags);
    parse(d);
  }
  // DATA_BATCH (little endian): sn, first virtual sn, batch offset, sample count, no inline QoS,
  // octetsToSLEncapsulationId and that much sample information, then the samples.
  void sendBatch(int64_t seq, int64_t firstVirtual, uint32_t offset, uint32_t count, uint32_t infoOctets = 4,
                 uint16_t vendor = MIG_RTPS_OWN_VENDOR_ID) {
    Bytes body;
    // The 32 covers two ids (8), the batch's sequence number (8), the first virtual one (8), the
    // offset (4) and the sample count (4).
    body.u16(0, true).u16(32, true).be32(kReaderOid).be32(kWriterId).raw(Wire::sn(seq, true).v);
    body.raw(Wire::sn(firstVirtual, true).v).u32(offset, true).u32(count, true).u32(infoOctets, true);
    body.zeros(infoOctets).raw(payloadOf(seq));
    Datagram d = datagram(vendor);
    d.sub(MIG_RTPS_DATA_BATCH, 0x01, body);
    parse(d);
  }
  static std::vector<char> payloadOf(int64_t seq) {
    std::vector<char> p = {0, 1, 0, 0};  // CDR_LE encapsulation
    // Each octet keeps only the low 8 bits, so samples 1 and 257 have equal payloads: a match
    // proves the sequence number only modulo 256.
    for (int i = 0; i < 8; ++i) p.push_back(static_cast<char>(seq + i));
    return p;
  }

  // The decoded acknowledgement submessages sent since the last call.
  std::vector<DecodedAck> sent() {
    std::vector<DecodedAck> all;
    // Every captured message must decode in full, and each acknowledgement must run from this
    // reader to this writer. These are expectations, so a mismatch fails the test but the list is
    // still returned.
    for (const CapturedMessage &m : capture.messages()) {
      DecodedMessage d = decodeMessage(m.bytes);
      EXPECT_TRUE(d.valid) << "reply decodes";
      for (const DecodedAck &a : d.acks) {
        EXPECT_TRUE(MIGRtpsGuidPrefix_equals(a.destination, writerGuid.prefix)) << "INFO_DST names the writer";
        EXPECT_EQ(readerOid, a.readerId);
        EXPECT_EQ(writerGuid.objectId, a.writerId);
        all.push_back(a);
      }
    }
    capture.clear();
    return all;
  }

  // Moves the time and nothing else; whatever falls due runs only at the next fireEvents(). A frac
  // of 0x80000000 is half a second.
  void advanceClock(int32_t seconds, uint32_t frac = 0) { clock.now = QEXNtpTime_add(clock.now, QEXNtpTime{seconds, frac}); }
  void fireEvents() { QEXEventPassiveGenerator_fire(events, worker); }

  COMMENDMatchedPublicationStatistics matched() {
    COMMENDMatchedPublicationStatistics s{};
    EXPECT_EQ(1, COMMENDSrReaderService_getMatchedPublicationStatistics(&service->methods, &s, &writerGuid, &readerWR,
                                                                        0, worker));
    return s;
  }
  COMMENDLocalReaderStatistics local() {
    COMMENDLocalReaderStatistics s{};
    EXPECT_EQ(1, COMMENDSrReaderService_getLocalReaderStatistics(&service->methods, &s, &readerWR, 0, worker));
    return s;
  }
  // The lead of the writer's window: one above the last committed number.
  int64_t lead() { return sn64(matched().last_committed_sample_sequence_number) + 1; }

  // The facade's entry ports: counted so that a test sees every port closed again.
  static std::vector<uint32_t> &entryports() {
    static std::vector<uint32_t> open;
    return open;
  }
  static int addEntryport(COMMENDFacade *, REDAWeakReference *out, const QEXNetioLocatorInfo *info, REDAWorker *) {
    // Static and never reset, so no two ports in the process get the same index and a stale
    // reference cannot match a newer port.
    static uint32_t next = 1;
    // A made-up value that is only there to be non-null; removeEntryport compares the index alone.
    out->_manager = reinterpret_cast<REDAWeakReferenceManager *>(0x1000);
    out->_referentIndex = next++;
    out->_referentEpochAtCreation = info->locator.port;
    entryports().push_back(out->_referentIndex);
    return 1;
  }
  static int removeEntryport(COMMENDFacade *, const REDAWeakReference *e, REDAWorker *) {
    auto &open = entryports();
    for (size_t i = 0; i < open.size(); ++i) {
      if (open[i] == e->_referentIndex) {
        open.erase(open.begin() + static_cast<long>(i));
        return 1;
      }
    }
    // Reached for a port closed twice or never opened; the test fails even if the caller ignores
    // the 0.
    ADD_FAILURE() << "closing an entry port that is not open";
    return 0;
  }
  static int removeDestination(COMMENDFacade *f, QEXNetioSenderDestinationGroup *group, const REDAWeakReference *d,
                               REDAWorker *w) {
    QEXNetioSender_removeDestination(f->sender, group, d, w);
    return 1;
  }

  // Who is who; a test may change them before SetUp.
  MIGRtpsGuidPrefix localPrefix = LOCAL_PREFIX;
  // The Wire helpers keep writing kReaderOid and kWriterId; a test that changes this or
  // writerGuid's id has to build matching submessages itself.
  uint32_t readerOid = kReaderOid;
  MIGRtpsGuid writerGuid = kWriterGuid;
  SenderCapture capture;
  REDAWorker *worker = nullptr;
  TestClock clock;
  MIGInterpreter *interpreter = nullptr;
  MIGGenerator *generator = nullptr;
  QEXEventPassiveGenerator *events = nullptr;
  COMMENDFacade facade{};
  COMMENDSrReaderService *service = nullptr;
  COMMENDSrReaderServiceReaderProperty readerProperty{};
  COMMENDSrReaderServiceRemoteWriterProperty writerProperty{};
  REDAWeakReference readerWR{};
  // The reader holds pointers into this object, so it has to outlive the reader; TearDown destroys
  // the reader before the members go.
  ReaderListeners listeners;
  // A test that destroys the reader itself must clear this, or TearDown destroys it a second time.
  bool readerMade = false;
  uint32_t hbCount = 0;
};

}  // namespace korvane::test
