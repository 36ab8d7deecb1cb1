// The property and binary-property types: golden bytes in both byte orders and their read-back,
// the shorter forms a stream that ends may hold, hostile counts, sizes, element operations, class
// members and type codes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "api/tests/api_log_capture.h"
#include "api/tests/builtin/bmessage_support.h"
#include "korvane/dds_property_type.h"
#include "types/type_code.h"

namespace korvane::test {
namespace {

constexpr unsigned int kUnbounded = 0x7FFFFBFFu;

DDS_Property_t propertyOf(const char *name, const char *value) {
  DDS_Property_t p{nullptr, nullptr, 0};
  setString(p.name, name);
  setString(p.value, value);
  return p;
}

TEST(BuiltinMessagePropertyTest, GoldenBytesInBothByteOrdersReadBackEqual) {
  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "big endian" : "little endian");
    // name "a", value "": length 2, 'a', zero, two padding bytes, length 1, zero.
    const Bytes propertyGolden = cat({word(2, big), {'a', 0, 0, 0}, word(1, big), {0}});
    ASSERT_EQ(propertyGolden.size(), 13u);
    DDS_Property_t p = propertyOf("a", "");
    Bytes buffer(32, 0xEE);
    QEXCdrStream s = streamOver(buffer, big);
    ASSERT_TRUE(DDS_Property_tPlugin_serialize(nullptr, &p, &s, DDS_BOOLEAN_FALSE, big ? 0 : 1, DDS_BOOLEAN_TRUE,
                                               nullptr));
    EXPECT_EQ(written(buffer, s), propertyGolden);
    EXPECT_EQ(DDS_Property_tPlugin_get_serialized_sample_size(nullptr, DDS_BOOLEAN_FALSE, big ? 0 : 1, 0, &p), 13u);

    Bytes in = propertyGolden;
    QEXCdrStream r = streamOver(in, big);
    DDS_Property_t back{nullptr, nullptr, 0};
    ASSERT_TRUE(DDS_Property_t_initialize(&back));
    ASSERT_TRUE(DDS_Property_tPlugin_deserialize_sample(nullptr, &back, &r, DDS_BOOLEAN_FALSE, DDS_BOOLEAN_TRUE,
                                                        nullptr));
    EXPECT_EQ(text(back.name), "a");
    EXPECT_EQ(text(back.value), "");
    EXPECT_EQ(QEXCdrStream_getCurrentPositionOffset(&r), 13);
    DDS_Property_t_finalize(&back);
    DDS_Property_t_finalize(&p);

    // name "n", value {0xAB}, after the header: 17 bytes.
    const Bytes binaryGolden = cat({{0x00, static_cast<uint8_t>(big ? 0x00 : 0x01), 0x00, 0x00},
                                    word(2, big),
                                    {'n', 0, 0, 0},
                                    word(1, big),
                                    {0xAB}});
    DDS_BinaryProperty_t b;
    setString(b.name, "n");
    setOctets(b.value, {0xAB});
    Bytes out(32, 0xEE);
    QEXCdrStream w = streamOver(out, big);
    ASSERT_TRUE(DDS_BinaryProperty_tPlugin_serialize(nullptr, &b, &w, DDS_BOOLEAN_TRUE, big ? 0 : 1,
                                                     DDS_BOOLEAN_TRUE, nullptr));
    EXPECT_EQ(written(out, w), binaryGolden);

    DDS_BinaryProperty_t decoded;
    ASSERT_TRUE(DDS_BinaryProperty_tPlugin_deserialize_from_cdr_buffer(
        &decoded, reinterpret_cast<const char *>(binaryGolden.data()), static_cast<unsigned int>(binaryGolden.size())));
    EXPECT_EQ(text(decoded.name), "n");
    EXPECT_EQ(octetsOf(decoded.value), Bytes{0xAB});
  }
}

TEST(BuiltinMessagePropertyTest, CdrBufferConversionsMeasureAndWriteLittleEndian) {
  DDS_BinaryProperty_t b;
  setString(b.name, "n");
  setOctets(b.value, {0xAB});
  unsigned int length = 0;
  ASSERT_TRUE(DDS_BinaryProperty_tPlugin_serialize_to_cdr_buffer(nullptr, &length, &b));
  EXPECT_EQ(length, 17u);
  Bytes buffer(17);
  length = 17;
  ASSERT_TRUE(DDS_BinaryProperty_tPlugin_serialize_to_cdr_buffer(reinterpret_cast<char *>(buffer.data()), &length, &b));
  EXPECT_EQ(buffer, cat({{0x00, 0x01, 0x00, 0x00}, word(2, false), {'n', 0, 0, 0}, word(1, false), {0xAB}}));
  length = 16;
  EXPECT_FALSE(DDS_BinaryProperty_tPlugin_serialize_to_cdr_buffer(reinterpret_cast<char *>(buffer.data()), &length, &b));
}

TEST(BuiltinMessagePropertyTest, DeserializingSetsTheValueMaximumToTheCount) {
  const Bytes golden = cat({cdrString("k", false), word(3, false), {1, 2, 3}});
  DDS_BinaryProperty_t b;
  ASSERT_TRUE(DDS_BinaryProperty_t_initialize(&b));
  ASSERT_TRUE(DDS_OctetSeq_set_maximum(&b.value, 10));
  Bytes in = golden;
  QEXCdrStream s = streamOver(in, false);
  ASSERT_TRUE(DDS_BinaryProperty_tPlugin_deserialize_sample(nullptr, &b, &s, DDS_BOOLEAN_FALSE, DDS_BOOLEAN_TRUE,
                                                            nullptr));
  EXPECT_EQ(DDS_OctetSeq_get_maximum(&b.value), 3);
  EXPECT_EQ(DDS_OctetSeq_get_length(&b.value), 3);
  EXPECT_EQ(octetsOf(b.value), (Bytes{1, 2, 3}));
}

// A stream that ends after the name is an older, shorter form; a value that claims more than the
// stream holds is not.
TEST(BuiltinMessagePropertyTest, StreamEndingAfterTheNameIsAShorterForm) {
  struct Case {
    const char *what;
    Bytes bytes;
    bool accepted;
  };
  const Case cases[] = {
      {"property ends after name", cdrString("a", false), true},
      {"binary ends after name", cdrString("a", false), true},
      {"binary value longer than the stream", cat({cdrString("a", false), word(100, false), {1, 2, 3, 4}}), false},
      {"property value longer than the stream", cat({cdrString("a", false), word(100, false), {'x', 'y', 'z', 0}}),
       false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Bytes in = c.bytes;
    QEXCdrStream s = streamOver(in, false);
    if (std::string(c.what).rfind("property", 0) == 0) {
      DDS_Property_t p{nullptr, nullptr, 0};
      ASSERT_TRUE(DDS_Property_t_initialize(&p));
      EXPECT_EQ(DDS_Property_tPlugin_deserialize_sample(nullptr, &p, &s, DDS_BOOLEAN_FALSE, DDS_BOOLEAN_TRUE, nullptr) != 0,
                c.accepted);
      if (c.accepted) {
        EXPECT_EQ(text(p.name), "a");
        EXPECT_EQ(text(p.value), "");
      }
      DDS_Property_t_finalize(&p);
    } else {
      DDS_BinaryProperty_t b;
      ASSERT_TRUE(DDS_BinaryProperty_t_initialize(&b));
      EXPECT_EQ(DDS_BinaryProperty_tPlugin_deserialize_sample(nullptr, &b, &s, DDS_BOOLEAN_FALSE, DDS_BOOLEAN_TRUE,
                                                              nullptr) != 0,
                c.accepted);
      if (c.accepted) {
        EXPECT_EQ(text(b.name), "a");
        EXPECT_EQ(DDS_OctetSeq_get_length(&b.value), 0);
      }
    }
  }
}

// A binary value's count is believed only when the stream could hold that many octets: nothing is
// sized from a count that cannot fit.
TEST(BuiltinMessagePropertyTest, HostileValueCountsAreRefusedBeforeAnyStorage) {
  ASSERT_TRUE(g_heapMonitoring);
  for (uint32_t count : {0x7FFFFFFFu, 0x00100000u, 0x1000u}) {
    SCOPED_TRACE(count);
    Bytes in = cat({cdrString("n", false), word(count, false), Bytes(16, 0)});
    DDS_BinaryProperty_t b;
    ASSERT_TRUE(DDS_BinaryProperty_t_initialize(&b));
    DDS_Boolean ok = DDS_BOOLEAN_TRUE;
    const int64_t peak = peakHeapOf([&] {
      QEXCdrStream s = streamOver(in, false);
      ok = DDS_BinaryProperty_tPlugin_deserialize_sample(nullptr, &b, &s, DDS_BOOLEAN_FALSE, DDS_BOOLEAN_TRUE, nullptr);
    });
    EXPECT_FALSE(ok);
    EXPECT_LT(peak, 1024);
    EXPECT_EQ(DDS_OctetSeq_get_maximum(&b.value), 0);
  }
}

TEST(BuiltinMessagePropertyTest, NullNameIsALoneZeroLengthThatSkipRefuses) {
  DDS_BinaryProperty_t b;
  ASSERT_TRUE(DDS_BinaryProperty_t_initialize(&b));
  DDS_String_free(b.name);
  b.name = nullptr;
  setOctets(b.value, {7});
  Bytes buffer(16, 0xEE);
  QEXCdrStream w = streamOver(buffer, false);
  ASSERT_TRUE(DDS_BinaryProperty_tPlugin_serialize(nullptr, &b, &w, DDS_BOOLEAN_FALSE, 1, DDS_BOOLEAN_TRUE, nullptr));
  const Bytes bytes = written(buffer, w);
  EXPECT_EQ(bytes, cat({word(0, false), word(1, false), {7}}));

  DDS_BinaryProperty_t back;
  ASSERT_TRUE(DDS_BinaryProperty_t_initialize(&back));
  Bytes in = bytes;
  QEXCdrStream r = streamOver(in, false);
  ASSERT_TRUE(DDS_BinaryProperty_tPlugin_deserialize_sample(nullptr, &back, &r, DDS_BOOLEAN_FALSE, DDS_BOOLEAN_TRUE,
                                                            nullptr));
  EXPECT_EQ(text(back.name), "");
  EXPECT_EQ(octetsOf(back.value), Bytes{7});

  ApiLogCapture log;
  Bytes skipped = bytes;
  QEXCdrStream k = streamOver(skipped, false);
  EXPECT_FALSE(DDS_BinaryProperty_tPlugin_skip(nullptr, &k, DDS_BOOLEAN_FALSE, DDS_BOOLEAN_TRUE, nullptr));
  Bytes twoNull = cat({word(0, false), word(0, false), Bytes(4, 0)});
  QEXCdrStream k2 = streamOver(twoNull, false);
  EXPECT_FALSE(DDS_Property_tPlugin_skip(nullptr, &k2, DDS_BOOLEAN_FALSE, DDS_BOOLEAN_TRUE, nullptr));
  Bytes good = cat({cdrString("a", false), cdrString("bc", false, false)});
  QEXCdrStream k3 = streamOver(good, false);
  EXPECT_TRUE(DDS_Property_tPlugin_skip(nullptr, &k3, DDS_BOOLEAN_FALSE, DDS_BOOLEAN_TRUE, nullptr));
  EXPECT_EQ(QEXCdrStream_getCurrentPositionOffset(&k3), static_cast<int64_t>(good.size()));
}

TEST(BuiltinMessagePropertyTest, CreatedSamplesAreEmptyAndPropagateIsFalse) {
  DDS_Property_t *p = DDS_Property_tPluginSupport_create_data();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(text(p->name), "");
  EXPECT_EQ(text(p->value), "");
  EXPECT_EQ(p->propagate, 0);
  DDS_Property_tPluginSupport_destroy_data(p);

  DDS_BinaryProperty_t *b = DDS_BinaryProperty_tPluginSupport_create_data();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(text(b->name), "");
  EXPECT_EQ(DDS_OctetSeq_get_maximum(&b->value), 0);
  EXPECT_EQ(DDS_OctetSeq_get_length(&b->value), 0);
  EXPECT_FALSE(b->propagate);
  DDS_BinaryProperty_tPluginSupport_destroy_data(b);

  // Creation fails whole (nothing left allocated) when the structure or the name cannot be made.
  for (int countdown = 0; countdown < 3; ++countdown) {
    QEXOsapiHeap_setFailureCountdown(countdown);
    DDS_BinaryProperty_t *c = DDS_BinaryProperty_tPluginSupport_create_data();
    QEXOsapiHeap_setFailureCountdown(-1);
    EXPECT_EQ(c == nullptr, countdown < 2) << countdown;
    if (c != nullptr) DDS_BinaryProperty_tPluginSupport_destroy_data(c);
  }
}

TEST(BuiltinMessagePropertyTest, InitializeWithoutMemoryEmptiesInPlace) {
  DDS_BinaryProperty_t b;
  setString(b.name, "abc");
  setOctets(b.value, {1, 2});
  char *const name = b.name;
  ASSERT_TRUE(DDS_BinaryProperty_t_initialize_ex(&b, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_FALSE));
  EXPECT_EQ(b.name, name);
  EXPECT_EQ(text(b.name), "");
  EXPECT_EQ(DDS_OctetSeq_get_length(&b.value), 0);
  EXPECT_EQ(DDS_OctetSeq_get_maximum(&b.value), 2);

  DDS_Property_t p{nullptr, nullptr, 0};
  ASSERT_TRUE(DDS_Property_t_initialize_ex(&p, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_FALSE));
  EXPECT_EQ(p.name, nullptr);
  EXPECT_EQ(p.value, nullptr);
}

TEST(BuiltinMessagePropertyTest, CopyNeedsANameAndLeavesPropagate) {
  ApiLogCapture log;
  DDS_Property_t src = propertyOf(nullptr, "v");
  src.propagate = 1;
  DDS_Property_t dst{nullptr, nullptr, 0};
  EXPECT_FALSE(DDS_Property_t_copy(&dst, &src));
  setString(src.name, "n");
  ASSERT_TRUE(DDS_Property_t_copy(&dst, &src));
  EXPECT_EQ(text(dst.name), "n");
  EXPECT_EQ(text(dst.value), "v");
  EXPECT_NE(dst.name, src.name);
  EXPECT_EQ(dst.propagate, 0);
  DDS_Property_t_finalize(&src);
  DDS_Property_t_finalize(&dst);

  DDS_BinaryProperty_t b;
  setString(b.name, "bn");
  setOctets(b.value, {9, 8});
  b.propagate = DDS_BOOLEAN_TRUE;
  DDS_BinaryProperty_t c(b);
  EXPECT_EQ(text(c.name), "bn");
  EXPECT_NE(c.name, b.name);
  EXPECT_NE(c.value._contiguous_buffer, b.value._contiguous_buffer);
  EXPECT_EQ(octetsOf(c.value), (Bytes{9, 8}));
  EXPECT_FALSE(c.propagate);
  DDS_BinaryProperty_t d;
  d = b;
  EXPECT_EQ(octetsOf(d.value), (Bytes{9, 8}));
  EXPECT_NE(d.name, b.name);
  EXPECT_FALSE(DDS_BinaryProperty_t_copy(nullptr, &b));
}

TEST(BuiltinMessagePropertyTest, SizesAreUnboundedWithFixedMinima) {
  DDS_Boolean overflow = DDS_BOOLEAN_FALSE;
  EXPECT_EQ(DDS_Property_tPlugin_get_serialized_sample_max_size(nullptr, DDS_BOOLEAN_FALSE, 1, 0), kUnbounded);
  EXPECT_EQ(DDS_BinaryProperty_tPlugin_get_serialized_sample_max_size(nullptr, DDS_BOOLEAN_TRUE, 0, 3), kUnbounded);
  EXPECT_EQ(DDS_Property_tPlugin_get_serialized_sample_max_size_ex(nullptr, &overflow, DDS_BOOLEAN_FALSE, 1, 0),
            kUnbounded);
  EXPECT_TRUE(overflow);
  overflow = DDS_BOOLEAN_FALSE;
  EXPECT_EQ(DDS_BinaryProperty_tPlugin_get_serialized_key_max_size_ex(nullptr, &overflow, DDS_BOOLEAN_FALSE, 1, 0),
            kUnbounded);
  EXPECT_TRUE(overflow);
  EXPECT_EQ(DDS_Property_tPlugin_get_serialized_sample_min_size(nullptr, DDS_BOOLEAN_FALSE, 1, 0), 13u);
  EXPECT_EQ(DDS_Property_tPlugin_get_serialized_sample_min_size(nullptr, DDS_BOOLEAN_TRUE, 1, 0), 17u);
  EXPECT_EQ(DDS_BinaryProperty_tPlugin_get_serialized_sample_min_size(nullptr, DDS_BOOLEAN_FALSE, 1, 0), 12u);
  EXPECT_EQ(DDS_BinaryProperty_tPlugin_get_serialized_sample_min_size(nullptr, DDS_BOOLEAN_TRUE, 1, 0), 16u);
  // From alignment 1 the first length waits for 3 padding bytes.
  EXPECT_EQ(DDS_Property_tPlugin_get_serialized_sample_min_size(nullptr, DDS_BOOLEAN_FALSE, 1, 1), 16u);
  EXPECT_EQ(DDS_Property_tPlugin_get_serialized_sample_min_size(nullptr, DDS_BOOLEAN_TRUE, 7, 0), 1u);
  EXPECT_EQ(DDS_BinaryProperty_tPlugin_get_key_kind(), PRES_TYPEPLUGIN_NO_KEY);
}

TEST(BuiltinMessagePropertyTest, TypeCodesAreUnboundedExtensibleStructures) {
  struct Case {
    QEXCdrTypeCode *tc;
    const char *name;
    uint32_t valueKind;
  };
  const Case cases[] = {{DDS_Property_t_get_typecode(), "DDS::Property_t", QEX_CDR_TK_STRING},
                        {DDS_BinaryProperty_t_get_typecode(), "DDS::BinaryProperty_t", QEX_CDR_TK_SEQUENCE}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.tc, nullptr);
    EXPECT_EQ(c.tc->_kind, static_cast<uint32_t>(QEX_CDR_TK_STRUCT));
    EXPECT_STREQ(c.tc->_name, c.name);
    ASSERT_EQ(c.tc->_memberCount, 2u);
    EXPECT_STREQ(c.tc->_members[0]._name, "name");
    EXPECT_STREQ(c.tc->_members[1]._name, "value");
    EXPECT_EQ(c.tc->_members[0]._typeCode->_kind, static_cast<uint32_t>(QEX_CDR_TK_STRING));
    EXPECT_EQ(c.tc->_members[1]._typeCode->_kind, c.valueKind);
    EXPECT_EQ(c.tc->_members[0]._typeCode->_length, 0x7FFFFFFFu);
    EXPECT_EQ(c.tc->_members[1]._typeCode->_length, 0x7FFFFFFFu);
    EXPECT_EQ(c.tc->_members[1]._id, 1);
  }
}

TEST(BuiltinMessagePropertyTest, PrintShowsNameAndValueButNotPropagate) {
  ApiLogCapture log;
  DDS_BinaryProperty_t b;
  setString(b.name, "nm");
  setOctets(b.value, {0xAB});
  b.propagate = DDS_BOOLEAN_TRUE;
  DDS_BinaryProperty_tPluginSupport_print_data(&b, "bp", 0);
  EXPECT_TRUE(log.contains("bp:"));
  EXPECT_TRUE(log.contains("\"nm\""));
  EXPECT_TRUE(log.contains("value"));
  EXPECT_FALSE(log.contains("propagate"));
}

}  // namespace
}  // namespace korvane::test
