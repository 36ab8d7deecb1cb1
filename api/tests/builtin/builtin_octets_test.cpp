// The built-in Octets type and the octet buffers: serialized form in both byte orders, sizes, the
// allocation-size boundaries, the checks of a received length, the unbounded reallocation, the
// value and plug-in-support functions and the plug-in copy into pool samples.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "api/tests/builtin/bstring_support.h"
#include "korvane/dds_builtin_octets.h"
#include "platform/heap.h"

namespace korvane::test {
namespace {

// Samples with known octets are written and read through an endpoint whose allocation size each
// test picks, because that size decides the behaviour: a bounded size limits the length and gives
// a sample one array of that size, while 0x7FFFFFFF means unbounded and arrays follow the length
// of the data. The two helpers build a fresh endpoint and stream for each call, so no state
// carries over between reads and writes. Refusals are checked three ways: by the return value, by
// the captured log text, and by the sample or output being left as it was.
const Bytes kLittle = {0x00, 0x01, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03};
// The same three octets with the length in the other byte order; the octets themselves do not
// change.
const Bytes kBig = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x01, 0x02, 0x03};

// A sample over a copy of the given octets, freed with the sample.
struct Sample {
  DDS_Octets o;
  // Empty content leaves the value null and the length 0, which is the valid form of an empty
  // sample. Otherwise the sample owns a duplicate of the octets and the argument can go away.
  explicit Sample(const Bytes &content = {}) {
    if (!content.empty()) {
      o.value = DDS_OctetBuffer_dup(content.data(), static_cast<DDS_Long>(content.size()));
      o.length = static_cast<DDS_Long>(content.size());
    }
  }
  // Reads exactly length octets, so the tests that set a length by hand must not call it while
  // that length disagrees with the array.
  Bytes bytes() const { return o.value == nullptr ? Bytes{} : Bytes(o.value, o.value + o.length); }
};

// The output is assigned on failure too, so a caller can check that a refused sample left nothing
// in the stream. The default room exceeds the largest sample used, which keeps a refusal from
// being a mere lack of space.
bool serialize(int32_t allocSize, const DDS_Octets *o, QEXEncapsulationId id, Bytes *out, size_t room = 8192) {
  ConfiguredEndpoint ep(allocSize);
  StreamBuffer b(room);
  int ok = DDS_OctetsPlugin_serialize(ep.ed(), o, &b.stream, 1, id, 1, nullptr);
  *out = b.written();
  return ok != 0;
}

// The plug-in receives the address of the sample pointer, as it does from pooled samples. The
// header is always expected here, so every wire image has to begin with one.
bool deserialize(int32_t allocSize, DDS_Octets *o, const Bytes &wire) {
  ConfiguredEndpoint ep(allocSize);
  StreamBuffer in(wire);
  void *sample = o;
  return DDS_OctetsPlugin_deserialize(ep.ed(), &sample, nullptr, &in.stream, 1, 1, nullptr) != 0;
}

TEST(BuiltinOctets, GoldenBytesInBothByteOrdersReadBack) {
  Sample s({1, 2, 3});
  // Identifiers 1 and 3 are little-endian, 0 and 2 big-endian. Within a pair the bytes differ only
  // in the identifier itself.
  for (QEXEncapsulationId id : {1, 0, 3, 2}) {
    SCOPED_TRACE(id);
    Bytes out;
    ASSERT_TRUE(serialize(2048, &s.o, id, &out));
    Bytes expected = (id == 1 || id == 3) ? kLittle : kBig;
    // The second byte is the low half of the identifier, which is big-endian in either form;
    // patching it lets two constants serve four cases.
    expected[1] = static_cast<unsigned char>(id);
    EXPECT_EQ(hex(expected), hex(out));
    Sample back;
    ASSERT_TRUE(DDS_OctetsPlugin_deserialize_from_cdr_buffer(&back.o, reinterpret_cast<const char *>(out.data()),
                                                             static_cast<DDS_UnsignedLong>(out.size())));
    EXPECT_EQ(hex(Bytes{1, 2, 3}), hex(back.bytes()));
  }
  DDS_UnsignedLong length = 0;
  ASSERT_TRUE(DDS_OctetsPlugin_serialize_to_cdr_buffer(nullptr, &length, &s.o));
  EXPECT_EQ(11u, length);
  char buffer[16];
  // On the way in this is the room in the buffer, 16; on return it is the number of bytes written,
  // 11.
  length = sizeof buffer;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_OctetsTypeSupport_serialize_data_to_cdr_buffer(buffer, &length, &s.o));
  EXPECT_EQ(hex(kLittle), hex(Bytes(buffer, buffer + length)));
}

TEST(BuiltinOctets, Sizes) {
  BuiltinLogCapture log;
  ConfiguredEndpoint ep(2048);
  Sample three({1, 2, 3});
  Sample empty;
  // The header and the length take 4 bytes each, so the sizes are 8 + 2048, 8 with no octets, and
  // 8 + 3 for this sample.
  EXPECT_EQ(2056u, DDS_OctetsPlugin_get_serialized_sample_max_size(ep.ed(), 1, 1, 0));
  EXPECT_EQ(8u, DDS_OctetsPlugin_get_serialized_sample_min_size(ep.ed(), 1, 1, 0));
  EXPECT_EQ(11u, DDS_OctetsPlugin_get_serialized_sample_size(ep.ed(), 1, 1, 0, &three.o));
  EXPECT_EQ(8u, DDS_OctetsPlugin_get_serialized_sample_size(ep.ed(), 1, 1, 0, &empty.o));
  // Starting at offset 1 without a header, 3 bytes of padding bring the length to a 4-byte
  // boundary.
  EXPECT_EQ(3u + 4 + 3, DDS_OctetsPlugin_get_serialized_sample_size(ep.ed(), 0, 1, 1, &three.o));
  ConfiguredEndpoint unbounded(0x7FFFFFFF);
  // With no bound the capped maximum is returned even though 9 is not a usable identifier. The
  // sample size query below does look at its identifier: for 6 it logs and returns 1.
  EXPECT_EQ(2147482623u, DDS_OctetsPlugin_get_serialized_sample_max_size(unbounded.ed(), 1, 9, 0));
  EXPECT_EQ(1u, DDS_OctetsPlugin_get_serialized_sample_size(ep.ed(), 1, 6, 0, &three.o));
  EXPECT_TRUE(log.contains("invalid encapsulation id 6"));
}

TEST(BuiltinOctets, EmptySampleWritesTheLengthOnlyAndReadsBackWithItsArrayUntouched) {
  Sample empty;
  Bytes out;
  ASSERT_TRUE(serialize(2048, &empty.o, 1, &out));
  EXPECT_EQ("00 01 00 00 00 00 00 00", hex(out));
  // The old octets show whether a read of length 0 touches the array. It only sets the length, so
  // the storage stays available for the next sample.
  Sample target({9, 9});
  DDS_Octet *array = target.o.value;
  ASSERT_TRUE(deserialize(2048, &target.o, out));
  EXPECT_EQ(0, target.o.length);
  EXPECT_EQ(array, target.o.value);
  EXPECT_EQ(9, array[0]);
}

TEST(BuiltinOctets, SampleChecksComeBeforeAnythingIsWritten) {
  BuiltinLogCapture log;
  // Exactly the allocation size, the largest length accepted; one more octet below makes 2049 and
  // is refused.
  Bytes full(2048, 0xAB);
  Sample fits(full);
  Bytes out;
  ASSERT_TRUE(serialize(2048, &fits.o, 1, &out));
  EXPECT_EQ(8u + 2048, out.size());

  full.push_back(0xCD);
  Sample tooLong(full);
  EXPECT_FALSE(serialize(2048, &tooLong.o, 1, &out));
  EXPECT_TRUE(log.contains("value length cannot be greater than alloc size"));
  EXPECT_TRUE(out.empty());

  DDS_Octets nullValue;
  nullValue.length = 3;
  EXPECT_FALSE(serialize(2048, &nullValue, 1, &out));
  EXPECT_TRUE(log.contains("value can be NULL only when length is zero"));
  nullValue.length = 0;

  Sample negative({1});
  // The array is valid, so the negative length is the only thing wrong. It is set back afterwards
  // so that the sample is consistent again when it goes out of scope.
  negative.o.length = -1;
  EXPECT_FALSE(serialize(2048, &negative.o, 1, &out));
  EXPECT_TRUE(log.contains("length cannot be smaller than zero"));
  negative.o.length = 1;

  Sample some({1, 2, 3});
  // The sample is valid and only identifier 4 is not, so this message belongs to the header step.
  EXPECT_FALSE(serialize(2048, &some.o, 4, &out));
  EXPECT_TRUE(log.contains("serialization error: cdr encapsulation"));
}

TEST(BuiltinOctets, ReceivedLengthChecks) {
  // The expected messages also fix the order of the checks. 01 08 00 00 is 2049, one over the
  // limit, and is refused for its size although no octets follow. 2^31 already fails as a length,
  // whereas 2^31 - 16 passes as one and fails because only 8 octets remain.
  struct Case {
    const char *name;
    int32_t allocSize;
    Bytes wire;
    const char *message;
  } cases[] = {
      {"ends before the length", 2048, {0x00, 0x01, 0x00, 0x00, 0x03, 0x00}, "deserialization error: length"},
      {"ends after the length", 2048, {0x00, 0x01, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00}, "deserialization error: value"},
      {"above the allocation size", 2048, {0x00, 0x01, 0x00, 0x00, 0x01, 0x08, 0x00, 0x00}, "value length is greater than alloc size"},
      {"2^31 with 8 bytes left", 0x7FFFFFFF,
       {0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 1, 2, 3, 4, 5, 6, 7, 8}, "deserialization error: length"},
      {"2^31-16 with 8 bytes left", 0x7FFFFFFF,
       {0x00, 0x01, 0x00, 0x00, 0xF0, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4, 5, 6, 7, 8}, "deserialization error: value"},
      {"bad identifier", 2048, {0x00, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, "deserialization error: cdr encapsulation"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    BuiltinLogCapture log;
    Sample target({4, 5, 6});
    DDS_Octet *array = target.o.value;
    // Taken once the target exists. The helper's endpoint and stream are gone by the second
    // reading, so a difference would mean that the sample held on to something.
    int64_t before = QEXOsapiHeap_g_outstandingAllocations.load();
    EXPECT_FALSE(deserialize(c.allocSize, &target.o, c.wire));
    EXPECT_EQ(before, QEXOsapiHeap_g_outstandingAllocations.load()) << "nothing is allocated for a refused length";
    EXPECT_TRUE(log.contains(c.message)) << log.text();
    // A refused read leaves the sample as it was: length, array and octets are all compared with
    // their values from before the call.
    EXPECT_EQ(3, target.o.length) << "the sample keeps its length";
    EXPECT_EQ(array, target.o.value);
    EXPECT_EQ(hex(Bytes{4, 5, 6}), hex(target.bytes()));
  }
}

TEST(BuiltinOctets, UnboundedReadsReallocateOnlyWhenTheLengthChanges) {
  Sample five({1, 2, 3, 4, 5});
  Bytes wire;
  ASSERT_TRUE(serialize(0x7FFFFFFF, &five.o, 1, &wire));

  // Three octets of storage cannot hold the five on the wire, so this read has to replace the
  // array.
  Sample three({7, 7, 7});
  ASSERT_TRUE(deserialize(0x7FFFFFFF, &three.o, wire));
  EXPECT_EQ(hex(Bytes{1, 2, 3, 4, 5}), hex(three.bytes()));

  // Already the right length, so the address has to stay the same while the octets are
  // overwritten.
  Sample same({9, 9, 9, 9, 9});
  DDS_Octet *array = same.o.value;
  ASSERT_TRUE(deserialize(0x7FFFFFFF, &same.o, wire));
  EXPECT_EQ(array, same.o.value);
  EXPECT_EQ(hex(Bytes{1, 2, 3, 4, 5}), hex(same.bytes()));

  // A sample that claims the length but has no array gets one.
  DDS_Octets noArray;
  // Equal lengths alone are no reason to keep the array: the length is 5 like the one on the wire,
  // but there is nothing to write into.
  noArray.length = 5;
  ASSERT_TRUE(deserialize(0x7FFFFFFF, &noArray, wire));
  ASSERT_NE(nullptr, noArray.value);
  EXPECT_EQ(0, std::memcmp(noArray.value, five.o.value, 5));
  // Bounded, a sample without an array gets one of the allocation size.
  DDS_Octets bounded;
  ASSERT_TRUE(deserialize(16, &bounded, wire));
  // The length is that of the data, 5, and not the 16 octets of room.
  EXPECT_EQ(5, bounded.length);
}

TEST(BuiltinOctets, ValueFunctions) {
  BuiltinLogCapture log;
  DDS_Octets o;
  // Size 0 is valid and makes no array, while a negative size is refused.
  ASSERT_TRUE(DDS_Octets_initialize_w_size(&o, 0));
  EXPECT_EQ(0, o.length);
  EXPECT_EQ(nullptr, o.value);
  EXPECT_FALSE(DDS_Octets_initialize_w_size(&o, -1));
  EXPECT_TRUE(log.contains("size must be greater or equal than 0"));
  ASSERT_TRUE(DDS_Octets_initialize_w_size(&o, 4));
  ASSERT_NE(nullptr, o.value);
  // The size given is room, not content, so the length stays 0 until something is copied in.
  EXPECT_EQ(0, o.length);

  Sample src({1, 2, 3});
  // This copy writes into the array that is already there, here 4 octets of room for 3. It makes
  // none of its own, so below a destination without one accepts only an empty source.
  ASSERT_TRUE(DDS_Octets_copy(&o, &src.o));
  EXPECT_EQ(3, o.length);
  EXPECT_EQ(0, std::memcmp(o.value, src.o.value, 3));
  Sample empty;
  ASSERT_TRUE(DDS_Octets_copy(&o, &empty.o));
  EXPECT_EQ(0, o.length);
  DDS_Octets noArray;
  EXPECT_TRUE(DDS_Octets_copy(&noArray, &empty.o));
  EXPECT_FALSE(DDS_Octets_copy(&noArray, &src.o));
  EXPECT_FALSE(DDS_Octets_copy(nullptr, &src.o));
  EXPECT_TRUE(log.contains("ERROR: Failed to copy sample"));

  // The copy of the empty sample left the length at 0; a nonzero value is needed to see that
  // finalize does not clear it.
  o.length = 3;
  DDS_Octets_finalize(&o);
  EXPECT_EQ(nullptr, o.value);
  EXPECT_EQ(3, o.length) << "finalize keeps the length";
  DDS_Octets_finalize(&o);  // idempotent
  o.length = 0;

  EXPECT_FALSE(DDS_Octets_initialize_ex(nullptr, 1, 1));
  EXPECT_TRUE(log.contains("ERROR: Failed to initialize sample"));

  // The allocation size decides the preparation of a pool sample: with 16 the array is made in
  // advance, and with the unbounded value it is left null until a length is known.
  PRESTypePluginDefaultEndpointBuiltinTypeConfigData config{16, -1, 16, -1};
  DDS_Octets pooled;
  ASSERT_TRUE(DDS_Octets_initializeI(&pooled, &config));
  EXPECT_NE(nullptr, pooled.value);
  config.allocSize = 0x7FFFFFFF;
  DDS_Octets unboundedSample;
  ASSERT_TRUE(DDS_Octets_initializeI(&unboundedSample, &config));
  EXPECT_EQ(nullptr, unboundedSample.value);

  EXPECT_STREQ("DDS::Octets", DDS_OctetsTypeSupport_get_type_name());
  // The plain initializers report OK whatever happened; the sized ones report failures.
  EXPECT_EQ(DDS_RETCODE_OK, DDS_OctetsTypeSupport_initialize_data(nullptr));
  // The negative size makes the initializer fail, and unlike the plain form above this one passes
  // the failure on.
  EXPECT_EQ(DDS_RETCODE_ERROR, DDS_OctetsTypeSupport_initialize_data_w_size(&o, -2));
}

TEST(BuiltinOctets, PluginSupportSamplesAndKeyHolders) {
  BuiltinLogCapture log;
  DDS_Octets *o = DDS_OctetsPluginSupport_create_data();
  ASSERT_NE(nullptr, o);
  EXPECT_EQ(0, o->length);
  EXPECT_EQ(nullptr, o->value) << "no preallocation";
  DDS_OctetsPluginSupport_destroy_data(o);
  // The sized form does make an array in advance, in contrast to the plain one, and delete
  // releases it along with the sample.
  o = DDS_Octets_new_w_size(32);
  ASSERT_NE(nullptr, o);
  EXPECT_NE(nullptr, o->value);
  EXPECT_EQ(DDS_RETCODE_OK, DDS_Octets_delete(o));
  EXPECT_EQ(nullptr, DDS_OctetsPluginSupport_create_data_w_size(-1));
  EXPECT_TRUE(log.contains("ERROR: Failed to initialize sample"));

  // The pool forms take their sizes from this record and hand the sample over through an untyped
  // pointer, which the matching destroy call sets back to null.
  PRESTypePluginDefaultEndpointBuiltinTypeConfigData config{64, -1, 64, -1};
  void *pooled = nullptr;
  ASSERT_TRUE(DDS_OctetsPluginSupport_create_dataI(&pooled, &config));
  EXPECT_NE(nullptr, static_cast<DDS_Octets *>(pooled)->value);
  DDS_OctetsPluginSupport_destroy_dataI(&pooled, nullptr);
  EXPECT_EQ(nullptr, pooled);
  void *key = nullptr;
  ASSERT_TRUE(DDS_OctetsPluginSupport_create_keyI(&key, &config));
  DDS_OctetsPluginSupport_destroy_keyI(&key, nullptr);
  DDS_OctetsKeyHolder *k = DDS_OctetsPluginSupport_create_key();
  ASSERT_NE(nullptr, k);
  DDS_OctetsPluginSupport_destroy_key(k);
  DDS_OctetsPluginSupport_destroy_data(nullptr);

  // Drops the earlier messages so that the matches below can come only from the print calls.
  log.clear();
  Sample s({0xAB, 0x01});
  DDS_OctetsPluginSupport_print_data(&s.o, "octets", 0);
  EXPECT_TRUE(log.contains("octets:")) << log.text();
  EXPECT_TRUE(log.contains("<ab>")) << log.text();
  DDS_OctetsPluginSupport_print_data(nullptr, nullptr, 0);
  EXPECT_TRUE(log.contains("NULL"));
}

// A pool sample holds the allocation size: the bounded plug-in copy refuses a longer source
// before writing into it.
TEST(BuiltinOctets, BoundedPluginCopyRefusesSourcesLongerThanThePoolSample) {
  BuiltinLogCapture log;
  ConfiguredEndpoint ep(2048);
  void *sample = nullptr;
  // Made from the same configuration as the endpoint, so the array has exactly the 2048 octets
  // that the copy takes as its limit.
  ASSERT_TRUE(DDS_OctetsPluginSupport_create_dataI(&sample, &ep.config));
  auto *pooled = static_cast<DDS_Octets *>(sample);
  Sample big(Bytes(3000, 0x11));
  EXPECT_FALSE(DDS_OctetsPlugin_copy(ep.ed(), pooled, &big.o));
  EXPECT_TRUE(log.contains("ERROR: Failed to copy sample"));
  // The length is still 0, so the refused copy changed nothing that a later user of the pool
  // sample would see.
  EXPECT_EQ(0, pooled->length);

  // The largest source that fits, filled with another octet so that leftovers would be visible.
  Sample fits(Bytes(2048, 0x22));
  ASSERT_TRUE(DDS_OctetsPlugin_copy(ep.ed(), pooled, &fits.o));
  EXPECT_EQ(fits.bytes(), Bytes(pooled->value, pooled->value + pooled->length));

  // Unbounded: the destination gets an array of exactly the source's length.
  ConfiguredEndpoint unbounded(0x7FFFFFFF);
  ASSERT_TRUE(DDS_OctetsPlugin_copy(unbounded.ed(), pooled, &big.o));
  EXPECT_EQ(big.bytes(), Bytes(pooled->value, pooled->value + pooled->length));
  Sample empty;
  // Without a bound an empty source also takes the array away, leaving the value null. This sets
  // up the next step, where the bounded copy meets a destination with no array.
  ASSERT_TRUE(DDS_OctetsPlugin_copy(unbounded.ed(), pooled, &empty.o));
  EXPECT_EQ(0, pooled->length);
  EXPECT_EQ(nullptr, pooled->value);
  // Bounded, a destination without an array gets one of the allocation size.
  ASSERT_TRUE(DDS_OctetsPlugin_copy(ep.ed(), pooled, &fits.o));
  EXPECT_EQ(2048, pooled->length);
  EXPECT_FALSE(DDS_OctetsPlugin_copy(ep.ed(), nullptr, &fits.o));
  // Frees whichever array the sample has now; the copies above replaced the one it was created
  // with.
  DDS_OctetsPluginSupport_destroy_dataI(&sample, nullptr);
}

TEST(BuiltinOctets, OctetBuffers) {
  BuiltinLogCapture log;
  // A null source is not treated as an error: the result is null and nothing is logged, even with
  // a length of 4.
  EXPECT_EQ(nullptr, DDS_OctetBuffer_dup(nullptr, 4));
  EXPECT_TRUE(log.all().empty()) << log.text();
  const DDS_Octet src[3] = {1, 2, 3};
  // Zero octets still give a real buffer, which has to be freed like any other; null is kept for a
  // missing source or a failure.
  DDS_Octet *empty = DDS_OctetBuffer_dup(src, 0);
  EXPECT_NE(nullptr, empty);
  DDS_OctetBuffer_free(empty);
  DDS_Octet *copy = DDS_OctetBuffer_dup(src, 3);
  ASSERT_NE(nullptr, copy);
  EXPECT_EQ(0, std::memcmp(copy, src, 3));
  DDS_OctetBuffer_free(copy);
  DDS_Octet *zeroed = DDS_OctetBuffer_alloc(8);
  ASSERT_NE(nullptr, zeroed);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(0, zeroed[i]);
  DDS_OctetBuffer_free(zeroed);
  DDS_OctetBuffer_free(nullptr);
  EXPECT_EQ(nullptr, DDS_OctetBuffer_alloc(-1));
  // A countdown of 0 makes the very next allocation fail. Setting it to -1 afterwards turns this
  // off; left in place, it would also affect allocations outside this check.
  QEXOsapiHeap_setFailureCountdown(0);
  EXPECT_EQ(nullptr, DDS_OctetBuffer_alloc(8));
  QEXOsapiHeap_setFailureCountdown(-1);
  EXPECT_TRUE(log.contains("ERROR: Out of resources for octet buffer"));
}

TEST(BuiltinOctets, StaticTypeCodeIsCompleteFromTheStart) {
  const DDS_TypeCode *tc = DDS_Octets_get_typecode();
  // Both accessors return the same record, so type codes obtained either way compare equal by
  // address.
  ASSERT_EQ(tc, DDS_OctetsTypeSupport_get_typecode());
  EXPECT_STREQ("DDS::Octets", tc->_name);
  ASSERT_EQ(1u, tc->_memberCount);
  EXPECT_STREQ("value", tc->_members[0]._name);
  // The member and element types are followed without any earlier call that would link them, so
  // the pointers must already be set in the record.
  const QEXCdrTypeCode *seq = tc->_members[0]._typeCode;
  ASSERT_NE(nullptr, seq);
  EXPECT_EQ(static_cast<uint32_t>(QEX_CDR_TK_SEQUENCE), seq->_kind);
  EXPECT_EQ(0x7FFFFFFFu, seq->_length);
  ASSERT_NE(nullptr, seq->_typeCode);
  EXPECT_EQ(static_cast<uint32_t>(QEX_CDR_TK_OCTET), seq->_typeCode->_kind);

}

}  // namespace
}  // namespace korvane::test
