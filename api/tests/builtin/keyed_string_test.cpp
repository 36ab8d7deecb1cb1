// The built-in KeyedString type: serialized form in both byte orders, sizes, the allocation-size
// boundaries of key and value, serialization of the key alone, the plug-in copy into pool samples,
// conversions between samples and key holders, skipping, the value functions and the static type
// code.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "api/builtin/keyed_string.h"
#include "api/tests/builtin/bkeyed_support.h"
#include "api/tests/builtin/bstring_support.h"
#include "korvane/dds_builtin_keyed_string.h"
#include "korvane/dds_string.h"
#include "types/type_code.h"

namespace korvane::test {
namespace {

constexpr int32_t kUnbounded = 0x7FFFFFFF;

const Bytes kAbcXyLittle = {0x00, 0x01, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x61, 0x62,
                            0x63, 0x00, 0x03, 0x00, 0x00, 0x00, 0x78, 0x79, 0x00};
const Bytes kAbcXyBig = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x61, 0x62,
                         0x63, 0x00, 0x00, 0x00, 0x00, 0x03, 0x78, 0x79, 0x00};

// A sample over texts the caller owns (released before the sample ends).
struct Borrowed {
  DDS_KeyedString s;
  Borrowed(const char *key, const char *value) {
    s.key = const_cast<char *>(key);
    s.value = const_cast<char *>(value);
  }
  ~Borrowed() { s.key = s.value = nullptr; }
};

// A sample with strings of the given capacities, as an endpoint's pool makes them.
struct Owned {
  DDS_KeyedString s;
  Owned(int32_t keySize, int32_t size) { EXPECT_TRUE(DDS_KeyedString_initialize_w_size(&s, keySize, size)); }
};

bool serialize(PRESTypePluginEndpointData ed, const DDS_KeyedString &s, QEXEncapsulationId id, Bytes *out,
               int withHeader = 1, size_t room = 8192) {
  StreamBuffer b(room);
  int ok = DDS_KeyedStringPlugin_serialize(ed, &s, &b.stream, withHeader, id, 1, nullptr);
  *out = b.written();
  return ok != 0;
}

bool deserialize(PRESTypePluginEndpointData ed, DDS_KeyedString *s, const Bytes &wire, int withHeader = 1) {
  StreamBuffer in(wire);
  void *sample = s;
  return DDS_KeyedStringPlugin_deserialize(ed, &sample, nullptr, &in.stream, withHeader, 1, nullptr) != 0;
}

TEST(BuiltinKeyedString, GoldenBytesInBothByteOrdersReadBack) {
  ConfiguredEndpoint ep(1024, 1024);
  Borrowed abc("abc", "xy");
  struct Case {
    QEXEncapsulationId id;
    const Bytes *body;
  } cases[] = {{0, &kAbcXyBig}, {1, &kAbcXyLittle}, {2, &kAbcXyBig}, {3, &kAbcXyLittle}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.id);
    Bytes out;
    ASSERT_TRUE(serialize(ep.ed(), abc.s, c.id, &out));
    Bytes expected = *c.body;
    expected[1] = static_cast<unsigned char>(c.id);  // 2 and 3 select the byte order only
    EXPECT_EQ(hex(expected), hex(out));
    Owned back(1024, 1024);
    ASSERT_TRUE(deserialize(ep.ed(), &back.s, out));
    EXPECT_STREQ("abc", back.s.key);
    EXPECT_STREQ("xy", back.s.value);
  }

  DDS_UnsignedLong length = 0;
  ASSERT_TRUE(DDS_KeyedStringPlugin_serialize_to_cdr_buffer(nullptr, &length, &abc.s));
  EXPECT_EQ(19u, length);
  char buffer[64];
  length = sizeof buffer;
  ASSERT_TRUE(DDS_KeyedStringPlugin_serialize_to_cdr_buffer(buffer, &length, &abc.s));
  EXPECT_EQ(hex(kAbcXyLittle), hex(Bytes(buffer, buffer + length)));
  length = 18;
  EXPECT_EQ(DDS_RETCODE_ERROR, DDS_KeyedStringTypeSupport_serialize_data_to_cdr_buffer(buffer, &length, &abc.s));

  // From a buffer the strings are replaced by ones of the received sizes, in either byte order.
  for (const Bytes *wire : {&kAbcXyLittle, &kAbcXyBig}) {
    DDS_KeyedString back;
    back.key = DDS_String_dup("a much longer previous key");
    ASSERT_EQ(DDS_RETCODE_OK, DDS_KeyedStringTypeSupport_deserialize_data_from_cdr_buffer(
                                  &back, reinterpret_cast<const char *>(wire->data()),
                                  static_cast<DDS_UnsignedLong>(wire->size())));
    EXPECT_STREQ("abc", back.key);
    EXPECT_STREQ("xy", back.value);
  }
}

TEST(BuiltinKeyedString, Sizes) {
  BuiltinLogCapture log;
  ConfiguredEndpoint ep(1024, 1024);
  Borrowed abc("abc", "xy");
  struct Case {
    const char *what;
    uint32_t got;
    uint32_t expected;
  } cases[] = {
      {"max with header", DDS_KeyedStringPlugin_get_serialized_sample_max_size(ep.ed(), 1, 1, 0), 2060},
      {"max without header", DDS_KeyedStringPlugin_get_serialized_sample_max_size(ep.ed(), 0, 1, 0), 2056},
      {"min with header", DDS_KeyedStringPlugin_get_serialized_sample_min_size(ep.ed(), 1, 1, 0), 17},
      {"min without header", DDS_KeyedStringPlugin_get_serialized_sample_min_size(ep.ed(), 0, 1, 0), 13},
      {"key max without header", DDS_KeyedStringPlugin_get_serialized_key_max_size(ep.ed(), 0, 1, 0), 1028},
      {"key max with header", DDS_KeyedStringPlugin_get_serialized_key_max_size(ep.ed(), 1, 1, 0), 1032},
      {"abc/xy", DDS_KeyedStringPlugin_get_serialized_sample_size(ep.ed(), 1, 1, 0, &abc.s), 19},
      // From alignment 1: three octets of padding before the key's length word.
      {"abc/xy at 1", DDS_KeyedStringPlugin_get_serialized_sample_size(ep.ed(), 0, 1, 1, &abc.s), 3 + 15},
  };
  for (const Case &c : cases) EXPECT_EQ(c.expected, c.got) << c.what;

  ConfiguredEndpoint unboundedValue(kUnbounded, 1024);
  ConfiguredEndpoint unboundedKey(1024, kUnbounded);
  for (QEXEncapsulationId id : {0, 1, 7}) {
    EXPECT_EQ(2147482623u, DDS_KeyedStringPlugin_get_serialized_sample_max_size(unboundedValue.ed(), 1, id, 0));
    EXPECT_EQ(2147482623u, DDS_KeyedStringPlugin_get_serialized_sample_max_size(unboundedKey.ed(), 1, id, 0));
    EXPECT_EQ(2147482623u, DDS_KeyedStringPlugin_get_serialized_key_max_size(unboundedKey.ed(), 1, id, 0));
  }
  ConfiguredEndpoint huge(0x7FFFFFFE, 0x7FFFFFFE);
  EXPECT_EQ(2147482623u, DDS_KeyedStringPlugin_get_serialized_sample_max_size(huge.ed(), 1, 1, 0));
  EXPECT_EQ(2147482623u, DDS_KeyedStringPlugin_get_serialized_key_max_size(huge.ed(), 1, 1, 0));

  EXPECT_EQ(1u, DDS_KeyedStringPlugin_get_serialized_sample_min_size(ep.ed(), 1, 4, 0));
  EXPECT_TRUE(log.contains("invalid encapsulation id 4"));
  Borrowed none(nullptr, nullptr);
  log.clear();
  EXPECT_EQ(0u, DDS_KeyedStringPlugin_get_serialized_sample_size(ep.ed(), 1, 1, 0, &none.s));
  EXPECT_TRUE(log.contains("key cannot be NULL"));
  EXPECT_FALSE(log.contains("value cannot be NULL")) << "the key is checked first";
}

TEST(BuiltinKeyedString, AllocationSizesBoundKeyAndValue) {
  BuiltinLogCapture log;
  ConfiguredEndpoint ep(1024, 1024);
  const std::string k1023(1023, 'k'), k1024(1024, 'k');
  struct Case {
    const std::string *key;
    const std::string *value;
    bool ok;
    const char *message;
  } cases[] = {
      {&k1023, &k1023, true, nullptr},
      {&k1024, &k1023, false, "key length cannot be greater or equal than alloc key size"},
      {&k1023, &k1024, false, "value length cannot be greater or equal than alloc size"},
  };
  for (const Case &c : cases) {
    log.clear();
    Borrowed s(c.key->c_str(), c.value->c_str());
    Bytes out;
    EXPECT_EQ(c.ok, serialize(ep.ed(), s.s, 1, &out)) << c.key->size() << "/" << c.value->size();
    if (c.message != nullptr) {
      EXPECT_TRUE(log.contains(c.message)) << log.text();
    }
  }

  // Received strings longer than the allocation sizes are refused.
  ConfiguredEndpoint wide(2048, 2048);
  Bytes longKey, longValue;
  {
    Borrowed s(k1024.c_str(), "v");
    ASSERT_TRUE(serialize(wide.ed(), s.s, 1, &longKey));
    Borrowed t("k", k1024.c_str());
    ASSERT_TRUE(serialize(wide.ed(), t.s, 1, &longValue));
  }
  Owned pool(1024, 1024);
  log.clear();
  EXPECT_FALSE(deserialize(ep.ed(), &pool.s, longKey));
  EXPECT_TRUE(log.contains("deserialization error: key"));
  log.clear();
  EXPECT_FALSE(deserialize(ep.ed(), &pool.s, longValue));
  EXPECT_TRUE(log.contains("deserialization error: value"));

  // A null value is reported before a null key; the empty key is 00 00 00 01 00.
  Borrowed nulls(nullptr, nullptr);
  log.clear();
  Bytes out;
  EXPECT_FALSE(serialize(ep.ed(), nulls.s, 1, &out));
  EXPECT_TRUE(log.contains("value cannot be NULL"));
  EXPECT_FALSE(log.contains("key cannot be NULL"));
  Borrowed empty("", "");
  ASSERT_TRUE(serialize(ep.ed(), empty.s, 0, &out));
  ASSERT_EQ(17u, out.size());
  out[9] = out[10] = out[11] = 0;  // padding, as the stream leaves it
  EXPECT_EQ("00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 01 00", hex(out));
}

TEST(BuiltinKeyedString, KeyAloneSerializesAndReadsIntoAHolder) {
  BuiltinLogCapture log;
  ConfiguredEndpoint ep(1024, 8);
  Borrowed abc("abc", "ignored");
  StreamBuffer b(64);
  ASSERT_TRUE(DDS_KeyedStringPlugin_serialize_key(ep.ed(), &abc.s, &b.stream, 1, 0, 1, nullptr));
  EXPECT_EQ("00 00 00 00 00 00 00 04 61 62 63 00", hex(b.written()));

  // A key holder without strings gets a key string; its value is not touched.
  DDS_KeyedString *holder = DDS_KeyedStringPluginSupport_create_key();
  ASSERT_NE(nullptr, holder);
  EXPECT_EQ(nullptr, holder->key);
  StreamBuffer in(b.written());
  void *h = holder;
  ASSERT_TRUE(DDS_KeyedStringPlugin_deserialize_key(ep.ed(), &h, nullptr, &in.stream, 1, 1, nullptr));
  EXPECT_STREQ("abc", holder->key);
  EXPECT_EQ(nullptr, holder->value);
  DDS_KeyedStringPluginSupport_destroy_key(holder);

  // A key of the allocation key size fails before anything is written, header included.
  Borrowed longKey("12345678", "v");
  StreamBuffer c(64);
  log.clear();
  EXPECT_FALSE(DDS_KeyedStringPlugin_serialize_key(ep.ed(), &longKey.s, &c.stream, 1, 1, 1, nullptr));
  EXPECT_TRUE(log.contains("key length cannot be greater or equal than alloc key size"));
  EXPECT_EQ(0, QEXCdrStream_getCurrentPositionOffset(&c.stream));
  Borrowed noKey(nullptr, "v");
  log.clear();
  EXPECT_FALSE(DDS_KeyedStringPlugin_serialize_key(ep.ed(), &noKey.s, &c.stream, 1, 1, 1, nullptr));
  EXPECT_TRUE(log.contains("key cannot be NULL"));
  EXPECT_EQ(0, QEXCdrStream_getCurrentPositionOffset(&c.stream));
}

// The bounded plug-in copy writes into the destination's strings of the allocation sizes: a
// longer source is refused before anything is written.
TEST(BuiltinKeyedString, BoundedPluginCopyRefusesTextsLongerThanThePoolSample) {
  BuiltinLogCapture log;
  ConfiguredEndpoint ep(1024, 1024);
  const std::string longText(2000, 'x');
  struct Case {
    const char *key;
    const char *value;
  } cases[] = {{longText.c_str(), "v"}, {"k", longText.c_str()}};
  for (const Case &c : cases) {
    Owned pool(1024, 1024);
    std::strcpy(pool.s.key, "old key");
    std::strcpy(pool.s.value, "old value");
    Borrowed src(c.key, c.value);
    log.clear();
    EXPECT_FALSE(DDS_KeyedStringPlugin_copy(ep.ed(), &pool.s, &src.s));
    EXPECT_TRUE(log.contains("ERROR: Failed to copy sample")) << log.text();
    EXPECT_STREQ("old key", pool.s.key);
    EXPECT_STREQ("old value", pool.s.value);
  }
  // What fits is copied; a destination without strings gets strings of the allocation sizes.
  const std::string k1023(1023, 'k');
  Borrowed fits(k1023.c_str(), "xy");
  DDS_KeyedString empty;
  ASSERT_TRUE(DDS_KeyedStringPlugin_copy(ep.ed(), &empty, &fits.s));
  EXPECT_EQ(k1023, empty.key);
  EXPECT_STREQ("xy", empty.value);
  Borrowed noValue("k", nullptr);
  EXPECT_FALSE(DDS_KeyedStringPlugin_copy(ep.ed(), &empty, &noValue.s));

  // Unbounded: the destination's strings are replaced by ones of the source's sizes.
  ConfiguredEndpoint unbounded(kUnbounded, kUnbounded);
  Owned small(2, 2);
  Borrowed big(longText.c_str(), longText.c_str());
  ASSERT_TRUE(DDS_KeyedStringPlugin_copy(unbounded.ed(), &small.s, &big.s));
  EXPECT_EQ(longText, small.s.key);
  EXPECT_EQ(longText, small.s.value);
}

TEST(BuiltinKeyedString, ConversionsBetweenSamplesAndKeyHolders) {
  BuiltinLogCapture log;
  ConfiguredEndpoint bounded(1024, 8);
  Owned holder(8, 1);
  Borrowed sample("abc", "value");
  ASSERT_TRUE(DDS_KeyedStringPlugin_instance_to_key(bounded.ed(), &holder.s, &sample.s));
  EXPECT_STREQ("abc", holder.s.key);
  EXPECT_STREQ("", holder.s.value) << "only the key is copied";
  Borrowed tooLong("12345678", "v");
  log.clear();
  EXPECT_FALSE(DDS_KeyedStringPlugin_instance_to_key(bounded.ed(), &holder.s, &tooLong.s));
  EXPECT_TRUE(log.contains("!coping key"));
  EXPECT_STREQ("abc", holder.s.key);

  // A sample without key string gets one of the allocation key size.
  DDS_KeyedString target;
  ASSERT_TRUE(DDS_KeyedStringPlugin_key_to_instance(bounded.ed(), &target, &holder.s));
  EXPECT_STREQ("abc", target.key);
  EXPECT_EQ(nullptr, target.value);
  log.clear();
  EXPECT_FALSE(DDS_KeyedStringPlugin_key_to_instance(bounded.ed(), nullptr, &holder.s));
  EXPECT_TRUE(log.contains("ERROR: Failed to copy key"));

  // Unbounded keys: key holders come without key string, and both directions size the key to
  // the text.
  ConfiguredEndpoint unbounded(1024, kUnbounded);
  const std::string longKey(5000, 'q');
  Borrowed longSample(longKey.c_str(), "v");
  DDS_KeyedString *bare = DDS_KeyedStringPluginSupport_create_key_exI(
      1, static_cast<const PRESTypePluginDefaultEndpointBuiltinTypeConfigData *>(
             static_cast<PRESTypePluginDefaultEndpointData *>(unbounded.ed())->_typeSpecificData));
  ASSERT_NE(nullptr, bare);
  EXPECT_EQ(nullptr, bare->key);
  ASSERT_TRUE(DDS_KeyedStringPlugin_instance_to_key(unbounded.ed(), bare, &longSample.s));
  EXPECT_EQ(longKey, bare->key);
  DDS_KeyedString back;
  ASSERT_TRUE(DDS_KeyedStringPlugin_key_to_instance(unbounded.ed(), &back, bare));
  EXPECT_EQ(longKey, back.key);
  Borrowed shortSample("s", "v");
  ASSERT_TRUE(DDS_KeyedStringPlugin_instance_to_key(unbounded.ed(), bare, &shortSample.s));
  EXPECT_STREQ("s", bare->key);
  DDS_KeyedStringPluginSupport_destroy_key_exI(bare, 1);
}

TEST(BuiltinKeyedString, SkipPassesOverASampleAndRefusesOverlongTexts) {
  BuiltinLogCapture log;
  ConfiguredEndpoint ep(8, 8);
  Borrowed s("abc", "xy");
  Bytes one;
  ASSERT_TRUE(serialize(ep.ed(), s.s, 1, &one));
  Bytes two = one;
  Bytes second;
  ASSERT_TRUE(serialize(ep.ed(), s.s, 0, &second, 0));
  two.push_back(0);  // padding to 4 after the 19 octets
  two.insert(two.end(), second.begin(), second.end());
  StreamBuffer in(two);
  ASSERT_TRUE(DDS_KeyedStringPlugin_skip(ep.ed(), &in.stream, 1, 1, nullptr));
  EXPECT_EQ(19, QEXCdrStream_getCurrentPositionOffset(&in.stream));
  ASSERT_TRUE(DDS_KeyedStringPlugin_skip(ep.ed(), &in.stream, 0, 1, nullptr));
  EXPECT_EQ(static_cast<int32_t>(two.size()), QEXCdrStream_getCurrentPositionOffset(&in.stream));
  EXPECT_FALSE(DDS_KeyedStringPlugin_skip(ep.ed(), &in.stream, 1, 0, nullptr)) << "no header left";

  // A big-endian sample is skipped by its own lengths: the header's identifier sets the order.
  for (const Bytes *wire : {&kAbcXyBig, &kAbcXyLittle}) {
    StreamBuffer b(*wire);
    ASSERT_TRUE(DDS_KeyedStringPlugin_skip(ep.ed(), &b.stream, 1, 1, nullptr));
    EXPECT_EQ(19, QEXCdrStream_getCurrentPositionOffset(&b.stream));
  }

  ConfiguredEndpoint wide(64, 64);
  struct Case {
    const char *key;
    const char *value;
    const char *message;
  } cases[] = {{"12345678", "v", "skip error: key"}, {"k", "12345678", "skip error: value"}};
  for (const Case &c : cases) {
    Borrowed t(c.key, c.value);
    Bytes wire;
    ASSERT_TRUE(serialize(wide.ed(), t.s, 1, &wire));
    StreamBuffer w(wire);
    log.clear();
    EXPECT_FALSE(DDS_KeyedStringPlugin_skip(ep.ed(), &w.stream, 1, 1, nullptr));
    EXPECT_TRUE(log.contains(c.message)) << log.text();
  }
}

TEST(BuiltinKeyedString, ValueAndPluginSupportFunctions) {
  BuiltinLogCapture log;
  DDS_KeyedString s;
  s.key = DDS_String_dup("keep");
  struct Case {
    DDS_Long keySize, size;
  } refused[] = {{0, 1}, {1, 0}, {-1, 5}};
  for (const Case &c : refused) {
    log.clear();
    EXPECT_FALSE(DDS_KeyedString_initialize_w_size_ex(&s, c.keySize, c.size, 1));
    EXPECT_TRUE(log.contains("key_size and size must be greater than 0"));
    EXPECT_STREQ("keep", s.key) << "left unchanged";
    EXPECT_EQ(DDS_RETCODE_ERROR, DDS_KeyedStringTypeSupport_initialize_data_w_size(&s, c.keySize, c.size));
  }
  DDS_KeyedString_finalize(&s);
  EXPECT_EQ(nullptr, s.key);
  EXPECT_EQ(nullptr, s.value);
  DDS_KeyedString_finalize(&s);  // again: nothing left to free

  DDS_KeyedString *sized = DDS_KeyedStringTypeSupport_create_data_w_size(4, 10);
  ASSERT_NE(nullptr, sized);
  EXPECT_STREQ("", sized->key);
  EXPECT_STREQ("", sized->value);
  Borrowed src("abc", "123456789");
  ASSERT_EQ(DDS_RETCODE_OK, DDS_KeyedStringTypeSupport_copy_data(sized, &src.s));
  EXPECT_STREQ("abc", sized->key);
  EXPECT_STREQ("123456789", sized->value);
  EXPECT_EQ(DDS_RETCODE_OK, DDS_KeyedStringTypeSupport_delete_data(sized));

  DDS_KeyedString *plain = DDS_KeyedString_new();
  ASSERT_NE(nullptr, plain);
  EXPECT_EQ(nullptr, plain->key);
  log.clear();
  EXPECT_FALSE(DDS_KeyedString_copy(plain, &src.s)) << "no strings to copy into";
  EXPECT_TRUE(log.contains("ERROR: Failed to copy sample"));
  DDS_KeyedString_delete(plain);

  log.clear();
  EXPECT_FALSE(DDS_KeyedString_initialize_ex(nullptr, 1, 1));
  EXPECT_TRUE(log.contains("ERROR: Failed to initialize sample"));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_KeyedStringTypeSupport_initialize_data(nullptr)) << "the plain forms report OK";
  EXPECT_STREQ("DDS::KeyedString", DDS_KeyedStringTypeSupport_get_type_name());
  EXPECT_EQ(PRES_TYPEPLUGIN_USER_KEY, DDS_KeyedStringPlugin_get_key_kind());
}

TEST(BuiltinKeyedString, StaticTypeCodeIsCompleteFromTheStart) {
  const DDS_TypeCode *tc = DDS_KeyedString_get_typecode();
  ASSERT_EQ(tc, DDS_KeyedStringTypeSupport_get_typecode());
  EXPECT_STREQ("DDS::KeyedString", QEXCdrTypeCode_get_name(tc));
  uint32_t count = 0;
  ASSERT_TRUE(QEXCdrTypeCode_get_member_count(tc, &count));
  ASSERT_EQ(2u, count);
  const char *names[] = {"key", "value"};
  for (int32_t i = 0; i < 2; ++i) {
    const QEXCdrTypeCodeMember *m = QEXCdrTypeCode_get_member(tc, i);
    ASSERT_NE(nullptr, m);
    EXPECT_STREQ(names[i], QEXCdrTypeCodeMember_get_name(m));
    int32_t id = -1;
    ASSERT_TRUE(QEXCdrTypeCodeMember_get_id(m, 0, &id));
    EXPECT_EQ(i, id);
    uint8_t key = 9;
    ASSERT_TRUE(QEXCdrTypeCodeMember_is_key(m, &key));
    EXPECT_EQ(i == 0 ? 1 : 0, key);
    const QEXCdrTypeCode *type = QEXCdrTypeCode_get_member_type(tc, i);
    QEXCdrTCKind kind = QEX_CDR_TK_NULL;
    ASSERT_TRUE(QEXCdrTypeCode_get_kind(type, &kind));
    EXPECT_EQ(QEX_CDR_TK_STRING, kind);
    uint32_t bound = 0;
    ASSERT_TRUE(QEXCdrTypeCode_get_length(type, &bound));
    EXPECT_EQ(0x7FFFFFFFu, bound);
  }
}

}  // namespace
}  // namespace korvane::test
