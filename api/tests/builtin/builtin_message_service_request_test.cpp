// The service request: its CDR form against hand-written bytes in both byte orders, the shorter
// forms and hostile counts a peer can send (with the heap each one holds), the MD5 key hash on
// endpoints attached through the plug-in record, the record's slots, the value operations, the
// class members and the sequence.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <memory>
#include <vector>

#include "api/tests/builtin/bheap_support.h"
#include "api/tests/builtin/bkeyed_support.h"
#include "api/tests/builtin/bstring_support.h"
#include "korvane/dds_service_request.h"
#include "korvane/dds_typecode_factory.h"
#include "platform/heap.h"
#include "platform/heap_monitor.h"
#include "types/type_code.h"

namespace korvane::test {
namespace {

// Tests that need a sample with contents call fill, then drive the plug-in functions directly or
// through the slots of the plug-in record. Expected bytes are laid out by hand with cat and
// guidBytes, so a mistake shared by writer and reader cannot cancel itself out. The stream helpers
// pass a null endpoint; tests that need endpoint state, for key hashes or pooled samples, build
// ServiceRequestEndpoints, which attaches a participant, a writer and a reader and releases them
// before the record. Heap limits are checked by running the call inside peakHeapOf, so the tests
// that do this first insist on heap monitoring.
constexpr int64_t kSixtyFourKiB = 64 * 1024;
// ServiceRequestEndpoints sets this on its writer and the next one on its reader; each name
// applies to one kind of endpoint, so both are needed to bound both pools.
constexpr const char *kWriterPoolProperty = "dds.data_writer.history.memory_manager.fast_pool.pool_buffer_max_size";
constexpr const char *kReaderPoolProperty = "dds.data_reader.history.memory_manager.fast_pool.pool_buffer_max_size";

// MD5 of 00 00 00 01 10 11 ... 1f (service 1, instance 0x10..0x1f), computed apart from this code.
const char *const kKeyHashOfService1 = "cd b2 71 1b ce 5d 55 41 ed 5f 9e 59 06 cc f0 b9";

// The instance is the same 0x10 to 0x1f in every sample, so tests vary only the service and the
// body. The ASSERT returns from this helper alone: a failure marks the test as failed but does not
// stop the caller.
void fill(DDS_ServiceRequest *s, DDS_Long serviceId, std::vector<DDS_Octet> body) {
  s->service_id = serviceId;
  for (int i = 0; i < 16; ++i) s->instance_id.value[i] = static_cast<DDS_Octet>(0x10 + i);
  ASSERT_TRUE(DDS_OctetSeq_from_array(&s->request_body, body.data(), static_cast<DDS_Long>(body.size())));
}

// These are the 16 octets that fill stores. They are single octets, so the same run is expected in
// both byte orders.
Bytes guidBytes() {
  Bytes b;
  for (int i = 0; i < 16; ++i) b.push_back(static_cast<unsigned char>(0x10 + i));
  return b;
}

// Joins the parts with no padding between them, so each brace group in a case can stand for one
// CDR field and any alignment bytes would have to be written out.
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The 256-byte stream leaves 228 octets for a body after the 4-byte header, 20 key bytes and
// 4-byte length. A failed write is recorded by EXPECT and whatever was written is still returned,
// so the caller's comparison shows how far it got.
Bytes serialize(const DDS_ServiceRequest &s, DDS_Boolean header, QEXEncapsulationId id) {
  StreamBuffer b(256);
  EXPECT_TRUE(DDS_ServiceRequestPlugin_serialize(nullptr, &s, &b.stream, header, id, DDS_BOOLEAN_TRUE, nullptr));
  return b.written();
}

// Returns the plug-in's verdict instead of asserting it, because the truncated and oversized
// inputs expect a refusal. With header false nothing in the bytes names their byte order, so the
// caller has to supply bytes in the order the stream starts with.
bool deserialize(DDS_ServiceRequest *s, const Bytes &bytes, DDS_Boolean header = DDS_BOOLEAN_TRUE) {
  StreamBuffer in(bytes);
  return DDS_ServiceRequestPlugin_deserialize_sample(nullptr, s, &in.stream, header, DDS_BOOLEAN_TRUE, nullptr) != 0;
}

// A body that never had storage has a null buffer; it is turned into an empty vector so that it
// compares equal to a body that has storage but length 0.
Bytes bodyOf(const DDS_ServiceRequest &s) {
  const auto *p = static_cast<const unsigned char *>(s.request_body._contiguous_buffer);
  return p == nullptr ? Bytes() : Bytes(p, p + s.request_body._length);
}

// Compares the body through its octets and length, not its capacity or address, so a deep copy
// with a larger buffer still counts as equal. The hex text makes a mismatch readable in the test
// output.
void expectEqual(const DDS_ServiceRequest &a, const DDS_ServiceRequest &b) {
  EXPECT_EQ(a.service_id, b.service_id);
  EXPECT_EQ(0, memcmp(a.instance_id.value, b.instance_id.value, 16));
  EXPECT_EQ(hex(bodyOf(a)), hex(bodyOf(b)));
}

// ---------------------------------------------------------------------------------------------
// The CDR form
// ---------------------------------------------------------------------------------------------
TEST(BuiltinMessageServiceRequest, EncodesAsTheHandWrittenBytesInBothByteOrdersAndDecodesBack) {
  // Each case pairs a sample with its whole wire image. For the three-octet body that is 4 header
  // bytes, 4 for service_id, 16 for the instance, 4 for the length and 3 octets, 31 in all, with
  // no padding at the end.
  struct Case {
    const char *what;
    // The value 0x01020304 has four different bytes, so a swapped or partly swapped service_id
    // shows up; the value 1 is enough where only the body is of interest.
    DDS_Long serviceId;
    std::vector<DDS_Octet> body;
    DDS_Boolean header;
    QEXEncapsulationId id;
    Bytes expected;
  } cases[] = {
      {"empty body, little-endian, header", 1, {}, 1, 1,
       cat({{0x00, 0x01, 0x00, 0x00}, {0x01, 0, 0, 0}, guidBytes(), {0, 0, 0, 0}})},
      {"empty body, big-endian, header", 1, {}, 1, 0,
       cat({{0x00, 0x00, 0x00, 0x00}, {0, 0, 0, 0x01}, guidBytes(), {0, 0, 0, 0}})},
      {"empty body, little-endian, no header", 1, {}, 0, 1, cat({{0x01, 0, 0, 0}, guidBytes(), {0, 0, 0, 0}})},
      {"three octets, little-endian", 0x01020304, {0xAA, 0xBB, 0xCC}, 1, 1,
       cat({{0x00, 0x01, 0x00, 0x00}, {0x04, 0x03, 0x02, 0x01}, guidBytes(), {3, 0, 0, 0}, {0xAA, 0xBB, 0xCC}})},
      {"three octets, big-endian", 0x01020304, {0xAA, 0xBB, 0xCC}, 1, 0,
       cat({{0x00, 0x00, 0x00, 0x00}, {0x01, 0x02, 0x03, 0x04}, guidBytes(), {0, 0, 0, 3}, {0xAA, 0xBB, 0xCC}})},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    DDS_ServiceRequest s;
    fill(&s, c.serviceId, c.body);
    const Bytes written = serialize(s, c.header, c.id);
    EXPECT_EQ(hex(c.expected), hex(written));
    // The computed size has to equal the bytes really written, since callers size buffers from it:
    // 28 for an empty body with a header, 24 without one.
    EXPECT_EQ(c.expected.size(),
              DDS_ServiceRequestPlugin_get_serialized_sample_size(nullptr, c.header, c.id, 0, &s));
    if (c.header && c.id == 1) {
      // The buffer conversions write exactly this (little-endian CDR with its header).
      unsigned int length = 0;
      // With a null buffer the call only reports the length it needs. That length then sizes the
      // buffer and goes back in with the second call.
      ASSERT_TRUE(DDS_ServiceRequestPlugin_serialize_to_cdr_buffer(nullptr, &length, &s));
      EXPECT_EQ(c.expected.size(), length) << "size query counts the 4-byte header";
      std::vector<char> buffer(length);
      ASSERT_TRUE(DDS_ServiceRequestPlugin_serialize_to_cdr_buffer(buffer.data(), &length, &s));
      EXPECT_EQ(hex(c.expected), hex(Bytes(buffer.begin(), buffer.end())));
    }
    DDS_ServiceRequest back;
    // Seven stale octets are longer than the body of any case, so a reader that failed to shorten
    // the sequence would leave a wrong length behind.
    fill(&back, 77, {9, 9, 9, 9, 9, 9, 9});  // overwritten whole
    // Reads the hand-written bytes and not the ones just produced, which keeps the decoding check
    // independent of the encoder.
    ASSERT_TRUE(deserialize(&back, c.expected, c.header));
    expectEqual(s, back);
  }
}

// The body here has 5 octets. Without a header the minimum is 4 + 16 + 4 = 24, the sample 29 and
// the key 20; a header adds 4 to each.
TEST(BuiltinMessageServiceRequest, SizesCountFromTheCallersAlignmentAndRefuseUnknownIdentifiers) {
  DDS_ServiceRequest s;
  fill(&s, 1, {1, 2, 3, 4, 5});
  // The sizes include the padding needed from the caller's starting offset. At offset 1 with a
  // header, 1 byte of padding and 4 of header end at offset 6, yet no more padding is counted
  // before service_id: alignment starts afresh after the header, giving 1 + 4 + 24 = 29. An
  // identifier that is not supported yields 1 from each query.
  struct Case {
    DDS_Boolean header;
    QEXEncapsulationId id;
    unsigned int alignment;
    unsigned int min, size, key;
  } cases[] = {
      {0, 0, 0, 24, 29, 20},
      {1, 1, 0, 28, 33, 24},
      {0, 0, 1, 27, 32, 23},  // 3 bytes of padding first
      {1, 1, 1, 29, 34, 25},  // 1 byte to the header's 2-byte boundary
      {1, 5, 0, 1, 1, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "header " << int(c.header) << " id " << c.id << " at " << c.alignment);
    EXPECT_EQ(c.min, DDS_ServiceRequestPlugin_get_serialized_sample_min_size(nullptr, c.header, c.id, c.alignment));
    EXPECT_EQ(c.size, DDS_ServiceRequestPlugin_get_serialized_sample_size(nullptr, c.header, c.id, c.alignment, &s));
    // The key (service_id and instance_id) is bounded though the body is not.
    EXPECT_EQ(c.key, DDS_ServiceRequestPlugin_get_serialized_key_max_size(nullptr, c.header, c.id, c.alignment));
    // Starts false so that the check below shows the call never raises it: the key has a finite
    // size even though the sample does not.
    DDS_Boolean keyOverflow = DDS_BOOLEAN_FALSE;
    EXPECT_EQ(c.key, DDS_ServiceRequestPlugin_get_serialized_key_max_size_ex(nullptr, &keyOverflow, c.header, c.id,
                                                                            c.alignment));
    EXPECT_FALSE(keyOverflow);
  }
  // A null sample has size 0, unlike an unknown identifier, which gives 1.
  EXPECT_EQ(0u, DDS_ServiceRequestPlugin_get_serialized_sample_size(nullptr, 0, 0, 0, nullptr));
  // The unbounded body has no true maximum, so this cap is returned in its place. The plain call
  // gives no sign of that; the _ex form returns the same number and also sets its overflow flag.
  EXPECT_EQ(0x7FFFFBFFu, DDS_ServiceRequestPlugin_get_serialized_sample_max_size(nullptr, 0, 0, 0));
  DDS_Boolean overflow = DDS_BOOLEAN_FALSE;
  EXPECT_EQ(0x7FFFFBFFu, DDS_ServiceRequestPlugin_get_serialized_sample_max_size_ex(nullptr, &overflow, 0, 0, 0));
  EXPECT_TRUE(overflow);

  // Identifier 5 fails before anything is written.
  StreamBuffer b(64);
  EXPECT_FALSE(DDS_ServiceRequestPlugin_serialize(nullptr, &s, &b.stream, 1, 5, 1, nullptr));
  EXPECT_EQ(0, QEXCdrStream_getCurrentPositionOffset(&b.stream));
  // A stream too short for the body fails.
  StreamBuffer small(30);
  // The sample needs 33 bytes. The 30 given here hold the header, the key and the body length, 28
  // together, so the write runs out inside the octets themselves.
  EXPECT_FALSE(DDS_ServiceRequestPlugin_serialize(nullptr, &s, &small.stream, 1, 1, 1, nullptr));
}

// A sample that ends right after instance_id (0 to 3 bytes left) is an older form with an empty
// body; a body length the rest cannot hold fails when 4 or more bytes remain.
TEST(BuiltinMessageServiceRequest, ShorterFormsReadAsEmptyAndTruncatedBodiesFail) {
  // The common prefix is 24 bytes, up to the last octet of instance_id, with service 7 so that the
  // final check can tell a value that was read from a default.
  const Bytes key = cat({{0x00, 0x01, 0x00, 0x00}, {0x07, 0, 0, 0}, guidBytes()});
  // What decides a case is how many bytes remain. Two octets of instance_id left after service_id
  // are taken as an early end, while 15 are refused; likewise 2 or 3 stray bytes are ignored, but
  // 4 bytes are read as a length and must then be backed by octets.
  struct Case {
    const char *what;
    Bytes bytes;
    bool accepted;
  } cases[] = {
      {"ends after instance_id", key, true},
      {"2 stray bytes after instance_id", cat({key, {0xEE, 0xEE}}), true},
      {"3 stray bytes after instance_id", cat({key, {0xEE, 0xEE, 0xEE}}), true},
      {"length 5 with 4 octets", cat({key, {5, 0, 0, 0}, {1, 2, 3, 4}}), false},
      {"length 8 with nothing after", cat({key, {8, 0, 0, 0}}), false},
      {"ends 2 octets into instance_id", Bytes(key.begin(), key.end() - 14), true},
      {"ends 15 octets into instance_id", Bytes(key.begin(), key.end() - 1), false},
      {"bad encapsulation", cat({{0x00, 0x09, 0x00, 0x00}, {0x07, 0, 0, 0}, guidBytes(), {0, 0, 0, 0}}), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    DDS_ServiceRequest s;
    // The sample starts with three octets so that an empty body afterwards proves a reset and not
    // merely a sequence that was never filled.
    fill(&s, 3, {4, 4, 4});
    EXPECT_EQ(c.accepted, deserialize(&s, c.bytes));
    // Nothing is claimed about the contents of a sample whose read was refused; callers should not
    // count on it being either kept or cleared.
    if (c.accepted) {
      EXPECT_EQ(0, s.request_body._length) << "the body was reset";
    }
  }
  // A fresh sample shows that the shorter form still delivers its key, and not just an empty body
  // with a success code.
  DDS_ServiceRequest s;
  ASSERT_TRUE(deserialize(&s, key));
  EXPECT_EQ(7, s.service_id);
  EXPECT_EQ(0x1F, s.instance_id.value[15]);
}

// A peer's body length is believed only when the bytes after it can hold it: nothing is sized
// from a length the datagram cannot carry.
TEST(BuiltinMessageServiceRequest, HostileBodyLengthsAreRefusedWithoutSizingStorage) {
  // The peak limits below carry meaning only while heap use is being monitored, so the test stops
  // here if it is not.
  ASSERT_TRUE(g_heapMonitoring);
  const Bytes key = cat({{0x00, 0x01, 0x00, 0x00}, {0x01, 0, 0, 0}, guidBytes()});
  // Only 64 octets follow each of these lengths. The first is -16 when taken as a signed 32-bit
  // number, the next is close to the largest positive one, and the last is exactly 64 KiB, so
  // storage sized from it would by itself break the strict limit below.
  for (uint32_t length : {0xFFFFFFF0u, 0x7FFFFFF0u, 0x10000000u, 0x00010000u}) {
    SCOPED_TRACE(length);
    // The length goes out lowest byte first to match the header: 0x00010000 becomes 00 00 01 00.
    Bytes bytes = cat({key, {static_cast<unsigned char>(length), static_cast<unsigned char>(length >> 8),
                             static_cast<unsigned char>(length >> 16), static_cast<unsigned char>(length >> 24)},
                       Bytes(64, 0xAB)});
    DDS_ServiceRequest s;
    // Starts true so that the false expected below can come only from the read itself.
    bool ok = true;
    const int64_t peak = peakHeapOf([&] { ok = deserialize(&s, bytes); });
    EXPECT_FALSE(ok);
    EXPECT_LT(peak, kSixtyFourKiB);
    // The capacity is checked as well as the peak: the sequence must not have been given storage
    // of any size.
    EXPECT_EQ(0, s.request_body._maximum);
  }
  // The largest body that fits is read.
  Bytes bytes = cat({key, {64, 0, 0, 0}, Bytes(64, 0xAB)});
  // The same 64 octets with a length of 64 are accepted, so the refusals above come from the
  // length and not from the layout of the test bytes. This is the exact boundary, with nothing
  // left over.
  DDS_ServiceRequest s;
  ASSERT_TRUE(deserialize(&s, bytes));
  EXPECT_EQ(64, s.request_body._length);
}

TEST(BuiltinMessageServiceRequest, SkipAndKeyFormsReadTheKeyAndPassTheBody) {
  DDS_ServiceRequest s;
  fill(&s, 9, {1, 2, 3, 4, 5, 6});
  const Bytes bytes = serialize(s, 1, 1);
  // A skip walks the body length in the byte order the header names, whatever the stream's own.
  for (QEXEncapsulationId id : {QEXEncapsulationId{0}, QEXEncapsulationId{1}}) {
    const Bytes ordered = serialize(s, 1, id);
    StreamBuffer in(ordered);
    EXPECT_TRUE(DDS_ServiceRequestPlugin_skip(nullptr, &in.stream, 1, 1, nullptr)) << "identifier " << id;
    // The position has to reach the end, 4 + 4 + 16 + 4 + 6 = 34 bytes, because whatever is read
    // next from the stream would start there.
    EXPECT_EQ(static_cast<int32_t>(ordered.size()), QEXCdrStream_getCurrentPositionOffset(&in.stream))
        << "identifier " << id;
  }
  {
    DDS_ServiceRequest key;
    StreamBuffer in(bytes);
    // Extracting a key from a full sample must also step over the body that it does not store; the
    // position check below covers that.
    EXPECT_TRUE(DDS_ServiceRequestPlugin_serialized_sample_to_key(nullptr, &key, &in.stream, 1, 1, nullptr));
    EXPECT_EQ(9, key.service_id);
    EXPECT_EQ(0, memcmp(key.instance_id.value, s.instance_id.value, 16));
    EXPECT_EQ(0, key.request_body._length);
    EXPECT_EQ(static_cast<int32_t>(bytes.size()), QEXCdrStream_getCurrentPositionOffset(&in.stream));
  }
  // The key alone: 4 + 16 bytes after the header.
  StreamBuffer b(64);
  ASSERT_TRUE(DDS_ServiceRequestPlugin_serialize_key(nullptr, &s, &b.stream, 1, 1, 1, nullptr));
  EXPECT_EQ(hex(cat({{0x00, 0x01, 0x00, 0x00}, {9, 0, 0, 0}, guidBytes()})), hex(b.written()));
  DDS_ServiceRequest key;
  const Bytes keyBytes = b.written();
  StreamBuffer in(keyBytes);
  ASSERT_TRUE(DDS_ServiceRequestPlugin_deserialize_key_sample(nullptr, &key, &in.stream, 1, 1, nullptr));
  EXPECT_EQ(9, key.service_id);
  // This entry point takes the address of a sample pointer, unlike deserialize_key_sample, which
  // takes the sample itself.
  DDS_ServiceRequest *target = &key;
  // Drops the last octet of instance_id. A full sample cut two octets into the instance is
  // accepted, but a bare key has to be complete.
  StreamBuffer cut(Bytes(keyBytes.begin(), keyBytes.end() - 1));
  EXPECT_FALSE(DDS_ServiceRequestPlugin_deserialize_key(nullptr, &target, nullptr, &cut.stream, 1, 1, nullptr))
      << "the key has no shorter form";
}

// ---------------------------------------------------------------------------------------------
// Endpoints, key hashes and the record
// ---------------------------------------------------------------------------------------------
struct ServiceRequestEndpoints {
  // Declared first and therefore destroyed last: the endpoints are built with this record, and the
  // destructor still calls its detach slot.
  PluginPtr plugin{DDS_ServiceRequestPlugin_new()};
  Attributes noProperties{};
  PRESTypePluginParticipantData participant = nullptr;
  std::unique_ptr<KeyedEndpoint> writer, reader;
  // The participant comes first because both endpoints are created from its data. A constructor
  // cannot use ASSERT to stop a test, so the tests check for null pointers before they use the
  // endpoints.
  ServiceRequestEndpoints() {
    PRESTypePluginParticipantInfo info{};
    info.properties = noProperties.list;
    participant = plugin->onParticipantAttached(nullptr, &info, 1, nullptr, nullptr);
    // The built-in endpoints bound their pools this way; without it an unbounded type's pools
    // and key-hash stream would be sized to its 2 GiB maximum.
    writer = std::make_unique<KeyedEndpoint>(plugin.get(), participant, PRES_TYPEPLUGIN_ENDPOINT_WRITER,
                                             Pairs{{kWriterPoolProperty, "512"}});
    reader = std::make_unique<KeyedEndpoint>(plugin.get(), participant, PRES_TYPEPLUGIN_ENDPOINT_READER,
                                             Pairs{{kReaderPoolProperty, "512"}});
  }
  // Takes things down in the opposite direction to attachment: the endpoints go before the
  // participant data they were made from. Leaving them to the member destructors would detach the
  // participant first.
  ~ServiceRequestEndpoints() {
    writer.reset();
    reader.reset();
    if (participant != nullptr) plugin->onParticipantDetached(participant);
  }
};

// Uses the length in the hash, so a hash of the wrong length fails the comparison even if its
// leading octets are right.
Bytes hashBytes(const PRESTypePluginKeyHash &h) { return Bytes(h.value, h.value + h.length); }

TEST(BuiltinMessageServiceRequest, KeyHashIsTheMd5OfTheBigEndianKeyOnEveryEndpointAndForm) {
  ASSERT_TRUE(g_heapMonitoring);
  // Held by pointer so that construction can run inside the measured call while the endpoints stay
  // alive for the rest of the test.
  std::unique_ptr<ServiceRequestEndpoints> attached;
  // With the built-in endpoints' 512-byte bound, attaching holds no buffer near the type's
  // unbounded maximum.
  EXPECT_LT(peakHeapOf([&] { attached = std::make_unique<ServiceRequestEndpoints>(); }), 1 << 20);
  ServiceRequestEndpoints &eps = *attached;
  ASSERT_NE(nullptr, eps.participant);
  ASSERT_NE(nullptr, eps.writer->ed);
  ASSERT_NE(nullptr, eps.reader->ed);
  const PRESTypePlugin *plugin = eps.plugin.get();
  DDS_ServiceRequest s;
  fill(&s, 1, {5, 6, 7});
  // Writer and reader must agree on the hash of an instance, so the same fixed text is expected
  // from both, from the sample and from its serialized form.
  for (PRESTypePluginEndpointData ed : {eps.writer->ed, eps.reader->ed}) {
    PRESTypePluginKeyHash hash{};
    ASSERT_TRUE(plugin->instanceToKeyHashFnc(ed, &hash, &s));
    EXPECT_EQ(kKeyHashOfService1, hex(hashBytes(hash)));
    // The sample is read in either byte order, but the hash is taken over the big-endian key, so
    // both forms give the same 16 octets.
    for (QEXEncapsulationId id : {0, 1}) {
      StreamBuffer in(serialize(s, 1, id));
      PRESTypePluginKeyHash fromStream{};
      ASSERT_TRUE(plugin->serializedSampleToKeyHashFnc(ed, &in.stream, &fromStream, 1, nullptr));
      EXPECT_EQ(kKeyHashOfService1, hex(hashBytes(fromStream))) << "identifier " << id;
    }
  }
  // The body plays no part; the service and every octet of the instance do.
  PRESTypePluginKeyHash base{}, other{};
  DDS_ServiceRequest t;
  // A body of 300 octets against the earlier 3 must leave the hash unchanged.
  fill(&t, 1, std::vector<DDS_Octet>(300, 0x42));
  ASSERT_TRUE(DDS_ServiceRequestPlugin_instance_to_keyhash(eps.reader->ed, &base, &t));
  EXPECT_EQ(kKeyHashOfService1, hex(hashBytes(base)));
  t.service_id = 2;
  ASSERT_TRUE(DDS_ServiceRequestPlugin_instance_to_keyhash(eps.reader->ed, &other, &t));
  EXPECT_EQ("75 6d e8 14 d2 e5 7c ed 01 c6 58 6f 06 16 72 db", hex(hashBytes(other)));
  t.service_id = 1;
  // Flips the top bit of one octet, compares and flips it back, so each round differs from the
  // base in that octet alone. An octet left out of the hashed key would show up by its index.
  for (int i = 0; i < 16; ++i) {
    t.instance_id.value[i] ^= 0x80;
    ASSERT_TRUE(DDS_ServiceRequestPlugin_instance_to_keyhash(eps.reader->ed, &other, &t));
    EXPECT_NE(hex(hashBytes(base)), hex(hashBytes(other))) << "octet " << i;
    t.instance_id.value[i] ^= 0x80;
  }
  EXPECT_FALSE(DDS_ServiceRequestPlugin_instance_to_keyhash(nullptr, &base, &t)) << "no key-hash stream";
}

TEST(BuiltinMessageServiceRequest, PluginRecordCarriesTheTypesOperationsAndNoTypeCode) {
  PluginPtr plugin(DDS_ServiceRequestPlugin_new());
  ASSERT_NE(nullptr, plugin);
  EXPECT_STREQ("DDS_ServiceRequest", plugin->endpointTypeName);
  EXPECT_EQ(nullptr, plugin->typeCode);
  EXPECT_EQ(0x561234u, plugin->languageKind);
  EXPECT_EQ(2, plugin->typePluginVersion.major);
  EXPECT_EQ(0, plugin->typePluginVersion.minor);
  EXPECT_EQ(nullptr, plugin->_unusedSlot25);
  EXPECT_EQ(nullptr, plugin->userData);
  EXPECT_EQ(PRES_TYPEPLUGIN_USER_KEY, plugin->getKeyKindFnc());
  // Checks the slots as a group; the two comparisons after it pin down which default functions
  // fill the key and buffer slots.
  EXPECT_TRUE(PRESTypePlugin_hasRequiredSlots(plugin.get()));
  EXPECT_EQ(PRESTypePluginDefaultEndpointData_getKey, plugin->getKeyFnc);
  EXPECT_EQ(PRESTypePluginDefaultEndpointData_getBuffer, plugin->getBufferFnc);

  // Through the record's slots: a sample out of the reader's pool, copied, written and read back,
  // and its key moved to a holder and back.
  ServiceRequestEndpoints eps;
  ASSERT_NE(nullptr, eps.reader->ed);
  void *handle = nullptr;
  // The sample is on loan from the reader's pool. The handle filled in here has to go back
  // together with it.
  auto *pooled = static_cast<DDS_ServiceRequest *>(plugin->getSampleFnc(eps.reader->ed, &handle));
  ASSERT_NE(nullptr, pooled);
  DDS_ServiceRequest s;
  fill(&s, 4, {1, 2});
  ASSERT_TRUE(plugin->copySampleFnc(eps.reader->ed, pooled, &s));
  StreamBuffer b(128);
  ASSERT_TRUE(plugin->serializeFnc(eps.writer->ed, pooled, &b.stream, 1, 1, 1, nullptr));
  DDS_ServiceRequest back;
  // The slot works on an untyped sample pointer and takes its address, hence the extra variable.
  void *target = &back;
  StreamBuffer in(b.written());
  ASSERT_TRUE(plugin->deserializeFnc(eps.reader->ed, &target, nullptr, &in.stream, 1, 1, nullptr));
  expectEqual(s, back);
  DDS_ServiceRequest holder;
  ASSERT_TRUE(plugin->instanceToKeyFnc(eps.reader->ed, &holder, &s));
  EXPECT_EQ(4, holder.service_id);
  EXPECT_EQ(0, holder.request_body._length) << "the body is not part of the key";
  DDS_ServiceRequest restored;
  // Moves only the key back: the holder has no body to restore, so the check is on the instance.
  ASSERT_TRUE(plugin->keyToInstanceFnc(eps.reader->ed, &restored, &holder));
  EXPECT_EQ(0, memcmp(restored.instance_id.value, s.instance_id.value, 16));
  EXPECT_FALSE(plugin->instanceToKeyFnc(eps.reader->ed, nullptr, &s));
  // Returned before eps goes out of scope, while the reader's pool still exists.
  plugin->returnSampleFnc(eps.reader->ed, pooled, handle);
  // The fixed part with a header is 28 bytes and the body adds its 2 octets.
  EXPECT_EQ(28u + 2u, plugin->getSerializedSampleSizeFnc(eps.writer->ed, 1, 1, 0, &s));
}

// ---------------------------------------------------------------------------------------------
// Value operations, class members, type code and sequence
// ---------------------------------------------------------------------------------------------
TEST(BuiltinMessageServiceRequest, ValueOperationsResetCopyDeeplyAndGrowTheDestination) {
  DDS_ServiceRequest src;
  fill(&src, 6, {1, 2, 3, 4, 5, 6, 7, 8});
  DDS_ServiceRequest dst;
  // Room for 2 octets against a source of 8 forces the copy to enlarge the destination.
  ASSERT_TRUE(DDS_OctetSeq_set_maximum(&dst.request_body, 2));
  ASSERT_TRUE(DDS_ServiceRequest_copy(&dst, &src));
  expectEqual(src, dst);
  EXPECT_NE(src.request_body._contiguous_buffer, dst.request_body._contiguous_buffer);
  EXPECT_FALSE(DDS_ServiceRequest_copy(nullptr, &src));
  EXPECT_FALSE(DDS_ServiceRequest_copy(&dst, nullptr));

  // Without memory allocation only the length goes: the buffer stays for the next read.
  void *buffer = dst.request_body._contiguous_buffer;
  ASSERT_TRUE(DDS_ServiceRequest_initialize_ex(&dst, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_FALSE));
  EXPECT_EQ(0, dst.service_id);
  EXPECT_EQ(0, dst.instance_id.value[0]);
  EXPECT_EQ(0, dst.request_body._length);
  // The same address shows that the buffer was neither freed nor replaced, so a sample that is
  // reused can take its next body without a new allocation.
  EXPECT_EQ(buffer, dst.request_body._contiguous_buffer);
  EXPECT_FALSE(DDS_ServiceRequest_initialize(nullptr));
  DDS_ServiceRequest_finalize(nullptr);  // ignored

  // Plug-in support samples and key holders.
  DDS_ServiceRequest *created = DDS_ServiceRequestPluginSupport_create_data();
  ASSERT_NE(nullptr, created);
  EXPECT_TRUE(DDS_ServiceRequestPluginSupport_copy_data(created, &src));
  DDS_ServiceRequestPluginSupport_destroy_data(created);
  // Objects made by each create function go back through the destroy function of the same family:
  // data, key, or the form with parameters.
  DDS_ServiceRequest *key = DDS_ServiceRequestPluginSupport_create_key_ex(DDS_BOOLEAN_FALSE);
  ASSERT_NE(nullptr, key);
  DDS_ServiceRequestPluginSupport_destroy_key(key);
  DDS_TypeAllocationParams_t params;
  DDS_ServiceRequest *withParams = DDS_ServiceRequestPluginSupport_create_data_w_params(&params);
  ASSERT_NE(nullptr, withParams);
  DDS_TypeDeallocationParams_t dparams;
  DDS_ServiceRequestPluginSupport_destroy_data_w_params(withParams, &dparams);
  EXPECT_EQ(nullptr, DDS_ServiceRequestPluginSupport_create_data_w_params(nullptr));

  // A loaned body cannot be resized, so reading into it fails.
  DDS_Octet lent[2];
  DDS_ServiceRequest loaned;
  // The sequence gives up any storage of its own before it takes the loan. The loan has length 0
  // and room for 2, while the sample read into it carries 8 octets.
  ASSERT_TRUE(DDS_OctetSeq_finalize(&loaned.request_body));
  ASSERT_TRUE(DDS_OctetSeq_loan_contiguous(&loaned.request_body, lent, 0, 2));
  EXPECT_FALSE(deserialize(&loaned, serialize(src, 1, 1)));
  // The array lives on the stack, so the loan ends before the destructor of loaned runs on the
  // sequence.
  ASSERT_TRUE(DDS_OctetSeq_unloan(&loaned.request_body));
}

TEST(BuiltinMessageServiceRequest, ClassMembersCopyIndependently) {
  DDS_ServiceRequest a;
  fill(&a, 2, {1, 2, 3});
  DDS_ServiceRequest b(a);
  EXPECT_NE(a.request_body._contiguous_buffer, b.request_body._contiguous_buffer);
  expectEqual(a, b);
  DDS_ServiceRequest c;
  // Kept apart from the declaration so that the assignment operator runs; written as one statement
  // it would be the copy constructor again.
  c = a;
  EXPECT_NE(a.request_body._contiguous_buffer, c.request_body._contiguous_buffer);
  expectEqual(a, c);
  c = c;  // self-assignment keeps the value
  expectEqual(a, c);
  // Changing the source after both copies were made shows that neither shares its buffer.
  a.request_body[0] = 9;
  EXPECT_EQ(1, b.request_body[0]);
  EXPECT_EQ(1, c.request_body[0]);
}

TEST(BuiltinMessageServiceRequest, TypeCodeIsOneRecordWithTheKeyMembers) {
  DDS_TypeCode *tc = DDS_ServiceRequest_get_typecode();
  ASSERT_NE(nullptr, tc);
  // Repeated calls return the same record, so callers can compare type codes by address.
  EXPECT_EQ(tc, DDS_ServiceRequest_get_typecode());
  EXPECT_EQ(static_cast<uint32_t>(QEX_CDR_TK_STRUCT), tc->_kind);
  EXPECT_STREQ("DDS::ServiceRequest", tc->_name);
  ASSERT_EQ(3u, tc->_memberCount);
  // A null type marks the one member whose type code has no accessor to compare with; it is
  // examined field by field after the loop.
  struct Member {
    const char *name;
    int32_t id;
    QEXCdrTypeCode *type;
    uint8_t flags;
  } expected[] = {
      {"service_id", 0, &DDS_g_tc_long, QEX_CDR_TYPE_CODE_KEY_MEMBER},
      {"instance_id", 1, DDS_GUID_t_get_typecode(), QEX_CDR_TYPE_CODE_KEY_MEMBER},
      {"request_body", 2, nullptr, QEX_CDR_TYPE_CODE_NONKEY_REQUIRED_MEMBER},
  };
  for (uint32_t i = 0; i < 3; ++i) {
    const QEXCdrTypeCodeMember &m = tc->_members[i];
    SCOPED_TRACE(expected[i].name);
    EXPECT_STREQ(expected[i].name, m._name);
    EXPECT_EQ(expected[i].id, m._id);
    EXPECT_EQ(expected[i].flags, m._flags);
    EXPECT_EQ(0, m._isPointer);
    EXPECT_EQ(QEX_CDR_NOT_BITFIELD, m._bits);
    if (expected[i].type != nullptr) {
      EXPECT_EQ(expected[i].type, m._typeCode);
    }
  }
  const QEXCdrTypeCode *body = tc->_members[2]._typeCode;
  ASSERT_NE(nullptr, body);
  EXPECT_EQ(static_cast<uint32_t>(QEX_CDR_TK_SEQUENCE), body->_kind);
  // The largest positive 32-bit value serves as the bound of a sequence that has no declared
  // limit.
  EXPECT_EQ(0x7FFFFFFFu, body->_length);
  EXPECT_EQ(&DDS_g_tc_octet, body->_typeCode);
}

TEST(BuiltinMessageServiceRequest, SequenceElementsAreDeepCopiesThatOutliveTheSequence) {
  DDS_ServiceRequest one;
  fill(&one, 1, {1, 2, 3});
  // Declared outside the block so that it lives longer than both sequences.
  DDS_ServiceRequest copyOut;
  {
    DDS_ServiceRequestSeq seq;
    ASSERT_TRUE(DDS_ServiceRequestSeq_set_maximum(&seq, 3));
    // Two elements in a capacity of three, so the later cut to one has to remove both a used slot
    // and a spare one.
    ASSERT_TRUE(DDS_ServiceRequestSeq_set_length(&seq, 2));
    seq.set_at(0, one);
    EXPECT_NE(one.request_body._contiguous_buffer, seq[0].request_body._contiguous_buffer);
    expectEqual(one, seq[0]);
    DDS_ServiceRequestSeq other;
    ASSERT_NE(nullptr, DDS_ServiceRequestSeq_copy(&other, &seq));
    EXPECT_NE(seq[0].request_body._contiguous_buffer, other[0].request_body._contiguous_buffer);
    expectEqual(one, other[0]);
    copyOut = DDS_ServiceRequestSeq_get(&seq, 0);
    ASSERT_TRUE(DDS_ServiceRequestSeq_set_maximum(&seq, 1));  // drops slots 1 and 2
    // Lowering the capacity below the length also shortens the sequence, from 2 to 1, and the
    // element that remains keeps its value.
    EXPECT_EQ(1, seq.length());
    expectEqual(one, seq[0]);
  }
  expectEqual(one, copyOut);  // read after the sequence freed its slots (ASan)
}

}  // namespace
}  // namespace korvane::test

namespace korvane::test {
namespace {

TEST(BuiltinMessageServiceRequest, PrintShowsEveryMemberOneLevelDeeper) {
  DDS_ServiceRequest s;
  fill(&s, 4, {0xAB, 0x01});
  // Has to exist before the first print call, since the text is read back from it.
  BuiltinLogCapture capture;
  DDS_ServiceRequestPluginSupport_print_data(&s, "request", 0);
  // With neither a sample nor a description, the output is an empty line at the given indentation
  // followed by NULL, which the last fragment matches.
  DDS_ServiceRequestPluginSupport_print_data(nullptr, nullptr, 1);
  const std::string text = capture.text();
  // The fragments include newlines and leading spaces, so they fix the nesting too: 3 spaces for
  // each level, hence 6 before the body's octets. The last instance octet is 0x10 + 15, printed as
  // 1f.
  for (const char *line : {"request:\n", "\n   service_id: 4\n", "\n   instance_id:\n", "value[15]: <1f>\n",
                           "\n   request_body:\n      request_body[0]: <ab>\n      request_body[1]: <01>\n",
                           "\n   \nNULL\n"}) {
    EXPECT_NE(std::string::npos, text.find(line)) << line << " in\n" << text;
  }
}

}  // namespace
}  // namespace korvane::test
