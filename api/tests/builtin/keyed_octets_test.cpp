// The built-in KeyedOctets type: serialized form in both byte orders, sizes, the value's
// allocation-size boundaries, the checks of a received length before anything is stored or
// allocated, the reuse of value arrays, the plug-in copy into pool samples, skipping and the value
// functions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/builtin/keyed_octets.h"
#include "api/tests/builtin/bkeyed_support.h"
#include "api/tests/builtin/bstring_support.h"
#include "korvane/dds_builtin_keyed_octets.h"
#include "korvane/dds_string.h"
#include "types/type_code.h"

namespace korvane::test {
namespace {

// The endpoint tests treat this size as "no limit". It is the largest signed 32-bit value, so a
// claimed length of 2^31 still exceeds it while 2^31 - 16 does not.
constexpr int32_t kUnbounded = 0x7FFFFFFF;

// Layout by offset: 4 octets of encapsulation header, key length 2 ("k" plus its terminator) at 4,
// the key at 8, two octets of padding at 10, value length 3 at 12, the octets at 16. The total is
// 19.
const Bytes kKLittle = {0x00, 0x01, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x6B, 0x00,
                        0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03};
// The same layout with both length fields most significant octet first. The single octets of key
// and value do not change with the byte order.
const Bytes kKBig = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x6B, 0x00,
                     0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x01, 0x02, 0x03};

// A sample over a key and octets the caller owns (released before the sample ends).
struct Borrowed {
  DDS_KeyedOctets s;
  // The default length of -2 means "take the vector's size, or 0 without a vector". It is not -1
  // because a test passes -1 as a real, invalid length that must reach the sample unchanged.
  Borrowed(const char *key, const std::vector<DDS_Octet> *octets, DDS_Long length = -2) {
    s.key = const_cast<char *>(key);
    s.value = octets != nullptr ? const_cast<DDS_Octet *>(octets->data()) : nullptr;
    s.length = length != -2 ? length : (octets != nullptr ? static_cast<DDS_Long>(octets->size()) : 0);
  }
  // This body runs before the member s is destroyed, so the sample's own cleanup finds null
  // pointers and not a string literal or a vector's storage.
  ~Borrowed() {
    s.key = nullptr;
    s.value = nullptr;
  }
};

// A sample with a key string and a value array of the given capacities.
struct Owned {
  DDS_KeyedOctets s;
  // The key size counts the terminator. The order here is key first, then value, the reverse of
  // ConfiguredEndpoint, which takes the value size first: Owned(1024, 2048) matches
  // ConfiguredEndpoint(2048, 1024).
  Owned(int32_t keySize, int32_t size) { EXPECT_TRUE(DDS_KeyedOctets_initialize_w_size(&s, keySize, size)); }
};

// Each call writes into a fresh 8192-octet stream. *out receives whatever was written even when
// serializing fails, so callers must check the result before they use the bytes.
bool serialize(PRESTypePluginEndpointData ed, const DDS_KeyedOctets &s, QEXEncapsulationId id, Bytes *out,
               int withHeader = 1) {
  StreamBuffer b(8192);
  int ok = DDS_KeyedOctetsPlugin_serialize(ed, &s, &b.stream, withHeader, id, 1, nullptr);
  *out = b.written();
  return ok != 0;
}

// The plug-in takes the address of a sample pointer, hence the local variable. The sample behind
// it is filled in place, so storage it already has can be reused.
bool deserialize(PRESTypePluginEndpointData ed, DDS_KeyedOctets *s, const Bytes &wire) {
  StreamBuffer in(wire);
  void *sample = s;
  return DDS_KeyedOctetsPlugin_deserialize(ed, &sample, nullptr, &in.stream, 1, 1, nullptr) != 0;
}

// Reads exactly s.length octets, so the length must match the array. A sample that was finalized,
// or given a made-up length by a test, must not be passed here.
Bytes octetsOf(const DDS_KeyedOctets &s) { return Bytes(s.value, s.value + s.length); }

TEST(BuiltinKeyedOctets, GoldenBytesInBothByteOrdersReadBack) {
  ConfiguredEndpoint ep(2048, 1024);
  const std::vector<DDS_Octet> v = {1, 2, 3};
  Borrowed k("k", &v);
  for (QEXEncapsulationId id : {0, 1, 2, 3}) {
    SCOPED_TRACE(id);
    Bytes out;
    ASSERT_TRUE(serialize(ep.ed(), k.s, id, &out));
    // Identifiers 1 and 3 are little-endian, 0 and 2 big-endian. The header's second octet carries
    // the identifier itself, so patching it lets two templates cover all four forms.
    Bytes expected = (id == 1 || id == 3) ? kKLittle : kKBig;
    expected[1] = static_cast<unsigned char>(id);
    // The two octets of padding after the key are whatever the stream leaves: compare the rest.
    out[10] = out[11] = 0;
    EXPECT_EQ(hex(expected), hex(out));
    Owned back(1024, 2048);
    ASSERT_TRUE(deserialize(ep.ed(), &back.s, out));
    EXPECT_STREQ("k", back.s.key);
    EXPECT_EQ("01 02 03", hex(octetsOf(back.s)));
  }
  DDS_UnsignedLong length = 0;
  // With a null buffer the call only reports the size needed: 4 header + 4 key length + 2 key + 2
  // padding + 4 value length + 3 octets = 19.
  ASSERT_TRUE(DDS_KeyedOctetsPlugin_serialize_to_cdr_buffer(nullptr, &length, &k.s));
  EXPECT_EQ(19u, length);
  char buffer[64] = {};
  // The length goes in as the buffer's capacity and comes back as the number of octets written,
  // which then bounds the copy into flat.
  length = sizeof buffer;
  ASSERT_TRUE(DDS_KeyedOctetsPlugin_serialize_to_cdr_buffer(buffer, &length, &k.s));
  Bytes flat(buffer, buffer + length);
  flat[10] = flat[11] = 0;
  EXPECT_EQ(hex(kKLittle), hex(flat));
  // This sample starts without a value array, so the conversion has to provide the storage. The
  // big-endian input shows that the byte order is taken from the header.
  DDS_KeyedOctets back;
  ASSERT_TRUE(DDS_KeyedOctetsPlugin_deserialize_from_cdr_buffer(&back, reinterpret_cast<const char *>(kKBig.data()),
                                                               static_cast<DDS_UnsignedLong>(kKBig.size())));
  EXPECT_STREQ("k", back.key);
  EXPECT_EQ("01 02 03", hex(octetsOf(back)));
}

TEST(BuiltinKeyedOctets, Sizes) {
  ConfiguredEndpoint ep(2048, 1024);
  const std::vector<DDS_Octet> v = {1, 2, 3};
  Borrowed k("k", &v);
  // The maximum is 4 header + 4 + 1024 key + 4 + 2048 value = 3084. The minimum has an empty key,
  // which is one terminator: 4 + 4 + 1 = 9, padded to 12, plus the value length makes 16. Without
  // the header, both are 4 less.
  struct Case {
    const char *what;
    uint32_t got;
    uint32_t expected;
  } cases[] = {
      {"max with header", DDS_KeyedOctetsPlugin_get_serialized_sample_max_size(ep.ed(), 1, 1, 0), 3084},
      {"max without header", DDS_KeyedOctetsPlugin_get_serialized_sample_max_size(ep.ed(), 0, 1, 0), 3080},
      {"key max without header", DDS_KeyedOctetsPlugin_get_serialized_key_max_size(ep.ed(), 0, 1, 0), 1028},
      {"min with header", DDS_KeyedOctetsPlugin_get_serialized_sample_min_size(ep.ed(), 1, 1, 0), 16},
      {"min without header", DDS_KeyedOctetsPlugin_get_serialized_sample_min_size(ep.ed(), 0, 1, 0), 12},
      {"k/01 02 03", DDS_KeyedOctetsPlugin_get_serialized_sample_size(ep.ed(), 1, 1, 0, &k.s), 19},
  };
  for (const Case &c : cases) EXPECT_EQ(c.expected, c.got) << c.what;
  ConfiguredEndpoint unbounded(kUnbounded, 1024);
  // The plain sum of the parts would exceed 2^31 - 1. The reported maximum stays below that, at
  // 2147483647 - 1024 = 2147482623.
  EXPECT_EQ(2147482623u, DDS_KeyedOctetsPlugin_get_serialized_sample_max_size(unbounded.ed(), 1, 9, 0));
  BuiltinLogCapture log;
  Borrowed none(nullptr, &v);
  // A size of 0 is the failure result here, since even the smallest valid sample needs 16 octets
  // with its header.
  EXPECT_EQ(0u, DDS_KeyedOctetsPlugin_get_serialized_sample_size(ep.ed(), 1, 1, 0, &none.s));
  EXPECT_TRUE(log.contains("key cannot be NULL"));
}

TEST(BuiltinKeyedOctets, SerializeChecksTheValueInOrder) {
  BuiltinLogCapture log;
  ConfiguredEndpoint ep(2048, 1024);
  const std::vector<DDS_Octet> v2048(2048, 7), v2049(2049, 7);
  // Each refused row breaks one rule and names the message it must log. The size limit is
  // inclusive: 2048 octets pass and 2049 fail. A null value is valid only together with length 0.
  struct Case {
    const char *key;
    const std::vector<DDS_Octet> *octets;
    DDS_Long length;
    bool ok;
    const char *message;
  } cases[] = {
      {"k", &v2048, -1, false, "length cannot be smaller than zero"},
      {"k", nullptr, 3, false, "value can be NULL only when length is zero"},
      {nullptr, &v2048, 3, false, "key cannot be NULL"},
      {"k", &v2049, 2049, false, "value length cannot be greater than alloc size"},
      {"k", &v2048, 2048, true, nullptr},
      {"k", nullptr, 0, true, nullptr},
  };
  for (const Case &c : cases) {
    log.clear();
    Borrowed s(c.key, c.octets, c.length);
    Bytes out;
    EXPECT_EQ(c.ok, serialize(ep.ed(), s.s, 1, &out)) << c.length;
    if (c.message != nullptr) {
      EXPECT_TRUE(log.contains(c.message)) << log.text();
    }
    if (c.ok && c.length == 0) {
      out[10] = out[11] = 0;  // padding
      // An empty value ends right after its zero length, but the padding after the key stays
      // because the length field is aligned to 4.
      EXPECT_EQ("00 01 00 00 02 00 00 00 6b 00 00 00 00 00 00 00", hex(out));
    }
  }
}

// A received length is read into a local and checked (not negative, within the allocation size,
// no more octets than the stream holds) before the sample is touched or anything allocated.
TEST(BuiltinKeyedOctets, AReceivedLengthIsCheckedBeforeItIsStoredOrAllocated) {
  BuiltinLogCapture log;
  ConfiguredEndpoint bounded(2048, 1024);
  ConfiguredEndpoint unbounded(kUnbounded, kUnbounded);
  // The claimed length and the number of octets that follow are independent, so a message can
  // claim more than it holds. The length goes out least significant octet first: 2049 becomes 01
  // 08 00 00.
  auto wire = [](uint32_t length, size_t octets) {
    Bytes b = {0x00, 0x01, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x6B, 0x00, 0x00, 0x00};
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(length >> (8 * i)));
    b.insert(b.end(), octets, 0x5A);
    return b;
  };
  // The first two rows fail the allocation-size check. The last two pass it, as 2^31 - 16 is below
  // the unbounded size and 12 is below 2048, so only the comparison with the 8 octets left in the
  // stream can refuse them.
  struct Case {
    const char *what;
    ConfiguredEndpoint *ep;
    uint32_t length;
    size_t octets;
    const char *message;
  } cases[] = {
      {"2049 into 2048", &bounded, 2049, 2049, "value length is greater than alloc size"},
      {"2^31, 8 octets left", &unbounded, 0x80000000u, 8, "value length is greater than alloc size"},
      {"2^31 - 16, 8 octets left", &unbounded, 0x7FFFFFF0u, 8, "deserialization error: value"},
      {"12 claimed, 8 left", &bounded, 12, 8, "deserialization error: value"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    DDS_KeyedOctets s;
    // The key precedes the value on the wire and needs room to be read into. The length of 5 is a
    // marker that no row sends, and the value stays null so that an allocation would show.
    s.key = DDS_String_alloc(1023);
    s.length = 5;
    log.clear();
    EXPECT_FALSE(deserialize(c.ep->ed(), &s, wire(c.length, c.octets)));
    EXPECT_TRUE(log.contains(c.message)) << log.text();
    EXPECT_EQ(5, s.length) << "the sample's length is not the received one";
    EXPECT_EQ(nullptr, s.value) << "nothing allocated for it";
  }
  // Length 0 keeps the array and sets the length to 0.
  Owned pool(1024, 2048);
  pool.s.length = 9;
  // Keeping the same pointer means that an empty value does not cost a pool sample its capacity
  // for later, longer values.
  DDS_Octet *array = pool.s.value;
  ASSERT_TRUE(deserialize(bounded.ed(), &pool.s, wire(0, 0)));
  EXPECT_EQ(0, pool.s.length);
  EXPECT_EQ(array, pool.s.value);
}

TEST(BuiltinKeyedOctets, UnboundedValuesReuseAnArrayOfTheSameLength) {
  ConfiguredEndpoint unbounded(kUnbounded, kUnbounded);
  DDS_KeyedOctets s;
  const DDS_Octet *previous = nullptr;
  struct Step {
    size_t length;
    bool reused;
  } steps[] = {{10, false}, {10, true}, {20, false}};
  for (const Step &step : steps) {
    const std::vector<DDS_Octet> v(step.length, static_cast<DDS_Octet>(step.length));
    Borrowed src("key", &v);
    Bytes out;
    ASSERT_TRUE(serialize(unbounded.ed(), src.s, 1, &out));
    ASSERT_TRUE(deserialize(unbounded.ed(), &s, out));
    EXPECT_EQ(static_cast<DDS_Long>(step.length), s.length);
    EXPECT_EQ(hex(Bytes(v.begin(), v.end())), hex(octetsOf(s)));
    // Only reuse is checked by address. Where the length changes, a new array may happen to land
    // at the old address, so a different pointer cannot be demanded.
    if (step.reused) {
      EXPECT_EQ(previous, s.value) << step.length;
    }
    previous = s.value;
  }
}

TEST(BuiltinKeyedOctets, BoundedPluginCopyRefusesMoreOctetsThanThePoolSampleHolds) {
  BuiltinLogCapture log;
  ConfiguredEndpoint ep(2048, 1024);
  const std::vector<DDS_Octet> big(3000, 9);
  const std::string longKey(2000, 'k');
  // One row is too long in the value (3000 octets for 2048), the other in the key (2000 characters
  // for 1024). Each must fail before any field of the destination changes, so the old key, length
  // and octet are checked afterwards.
  struct Case {
    const char *key;
    const std::vector<DDS_Octet> *octets;
  } cases[] = {{"k", &big}, {longKey.c_str(), nullptr}};
  for (const Case &c : cases) {
    Owned pool(1024, 2048);
    std::strcpy(pool.s.key, "old");
    pool.s.length = 1;
    pool.s.value[0] = 0x11;
    Borrowed src(c.key, c.octets);
    log.clear();
    EXPECT_FALSE(DDS_KeyedOctetsPlugin_copy(ep.ed(), &pool.s, &src.s));
    EXPECT_TRUE(log.contains("ERROR: Failed to copy sample"));
    EXPECT_STREQ("old", pool.s.key);
    EXPECT_EQ(1, pool.s.length);
    EXPECT_EQ(0x11, pool.s.value[0]);
  }
  const std::vector<DDS_Octet> fits(2048, 3);
  Borrowed src("k", &fits);
  // The destination has no array yet, so the copy has to allocate one. A value of exactly 2048
  // octets is still accepted.
  DDS_KeyedOctets empty;
  ASSERT_TRUE(DDS_KeyedOctetsPlugin_copy(ep.ed(), &empty, &src.s));
  EXPECT_STREQ("k", empty.key);
  EXPECT_EQ(2048, empty.length);
  EXPECT_EQ(3, empty.value[2047]);

  ConfiguredEndpoint unbounded(kUnbounded, kUnbounded);
  // Room for one character and one octet: on an unbounded endpoint the copy must replace both with
  // larger storage where a bounded one would refuse.
  Owned small(2, 1);
  Borrowed bigSrc(longKey.c_str(), &big);
  ASSERT_TRUE(DDS_KeyedOctetsPlugin_copy(unbounded.ed(), &small.s, &bigSrc.s));
  EXPECT_EQ(longKey, small.s.key);
  EXPECT_EQ(3000, small.s.length);
  EXPECT_EQ(9, small.s.value[2999]);
}

TEST(BuiltinKeyedOctets, SkipPassesOverASampleAndRefusesAnOverlongValue) {
  BuiltinLogCapture log;
  ConfiguredEndpoint ep(4, 8);
  const std::vector<DDS_Octet> v = {1, 2, 3};
  Borrowed k("k", &v);
  Bytes out;
  ASSERT_TRUE(serialize(ep.ed(), k.s, 1, &out));
  StreamBuffer in(out);
  ASSERT_TRUE(DDS_KeyedOctetsPlugin_skip(ep.ed(), &in.stream, 1, 1, nullptr));
  // The position must be just behind the last octet, 19, or whatever is read next from the stream
  // would start in the wrong place.
  EXPECT_EQ(19, QEXCdrStream_getCurrentPositionOffset(&in.stream));

  const std::vector<DDS_Octet> five = {1, 2, 3, 4, 5};
  Borrowed overlong("k", &five);
  // The first endpoint allows 4 octets and could not serialize five, so a wider one writes the
  // sample that the first must then refuse to skip.
  ConfiguredEndpoint wide(64, 8);
  ASSERT_TRUE(serialize(wide.ed(), overlong.s, 1, &out));
  StreamBuffer w(out);
  EXPECT_FALSE(DDS_KeyedOctetsPlugin_skip(ep.ed(), &w.stream, 1, 1, nullptr));
  EXPECT_TRUE(log.contains("value length is greater than alloc size"));
  // The length still claims 5 octets but only 4 remain. The wide endpoint's limit of 64 lets the
  // length through, so the failure comes from the stream check.
  out.resize(out.size() - 1);  // one octet short
  StreamBuffer shortened(out);
  log.clear();
  EXPECT_FALSE(DDS_KeyedOctetsPlugin_skip(wide.ed(), &shortened.stream, 1, 1, nullptr));
  EXPECT_TRUE(log.contains("skip error: value"));
}

TEST(BuiltinKeyedOctets, ValueFunctions) {
  BuiltinLogCapture log;
  DDS_KeyedOctets s;
  // Both sizes are invalid, so the message that appears shows which check runs first. The next
  // call repairs only the key size to reach the second check.
  EXPECT_FALSE(DDS_KeyedOctets_initialize_w_size_ex(&s, 0, -1, 1));
  EXPECT_TRUE(log.contains("key_size must be greater than 0"));
  EXPECT_FALSE(log.contains("size must be greater or equal than 0")) << "the key size is checked first";
  log.clear();
  EXPECT_FALSE(DDS_KeyedOctets_initialize_w_size_ex(&s, 1, -1, 1));
  EXPECT_TRUE(log.contains("size must be greater or equal than 0"));
  // These are the smallest valid sizes: a key size of 1 holds just the terminator, giving an empty
  // string, and size 0 leaves the value without an array.
  ASSERT_TRUE(DDS_KeyedOctets_initialize_w_size_ex(&s, 1, 0, 1));
  EXPECT_STREQ("", s.key);
  EXPECT_EQ(nullptr, s.value);
  EXPECT_EQ(0, s.length);

  // A copy of length 0 copies key and length and leaves the destination's array alone.
  Owned dst(8, 4);
  dst.s.length = 2;
  dst.s.value[0] = 0x44;
  Borrowed empty("abc", nullptr, 0);
  ASSERT_TRUE(DDS_KeyedOctets_copy(&dst.s, &empty.s));
  EXPECT_STREQ("abc", dst.s.key);
  EXPECT_EQ(0, dst.s.length);
  EXPECT_EQ(0x44, dst.s.value[0]);

  // Finalize leaves the length as it was and both pointers null.
  dst.s.length = 3;
  DDS_KeyedOctets_finalize(&dst.s);
  EXPECT_EQ(3, dst.s.length);
  EXPECT_EQ(nullptr, dst.s.key);
  EXPECT_EQ(nullptr, dst.s.value);
  DDS_KeyedOctets_finalize(&s);

  DDS_KeyedOctets *made = DDS_KeyedOctets_new_w_size(4, 16);
  ASSERT_NE(nullptr, made);
  EXPECT_NE(nullptr, made->value);
  DDS_KeyedOctets_delete(made);
  EXPECT_STREQ("DDS::KeyedOctets", DDS_KeyedOctetsTypeSupport_get_type_name());

  const DDS_TypeCode *tc = DDS_KeyedOctets_get_typecode();
  EXPECT_STREQ("DDS::KeyedOctets", QEXCdrTypeCode_get_name(tc));
  const QEXCdrTypeCode *value = QEXCdrTypeCode_get_member_type(tc, 1);
  // Member 0 is the key and member 1 the value. The kind starts as the null kind, so a match can
  // only come from the call that fills it.
  QEXCdrTCKind kind = QEX_CDR_TK_NULL;
  ASSERT_TRUE(QEXCdrTypeCode_get_kind(value, &kind));
  EXPECT_EQ(QEX_CDR_TK_SEQUENCE, kind);
  ASSERT_TRUE(QEXCdrTypeCode_get_kind(QEXCdrTypeCode_get_member_type(tc, 0), &kind));
  EXPECT_EQ(QEX_CDR_TK_STRING, kind);
  // Two 8-byte pointers and a 4-byte length, padded to 8-byte alignment, make 24. Adding or
  // widening a member that changes this size stops the build here.
  static_assert(sizeof(DDS_KeyedOctets) == 24);
}

}  // namespace
}  // namespace korvane::test
