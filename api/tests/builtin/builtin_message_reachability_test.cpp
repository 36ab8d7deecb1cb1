// The locator reachability data: its parameter-list form against hand-written bytes in both byte
// orders and both header forms, the lists a peer can send (unknown members, missing list end,
// parameters shorter than their value, hostile counts, with the heap they hold), sizes, the type
// code, the value operations, the class members and the sequence.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/tests/builtin/bheap_support.h"
#include "api/tests/builtin/bstring_support.h"
#include "korvane/dds_locator_reachability.h"
#include "platform/heap.h"
#include "platform/heap_monitor.h"
#include "types/type_code.h"

namespace korvane::test {
namespace {

constexpr int64_t kSixtyFourKiB = 64 * 1024;

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes le32(uint32_t v) {
  return {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v >> 16),
          static_cast<unsigned char>(v >> 24)};
}
Bytes be32(uint32_t v) {
  return {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
          static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
}

// Locator i: kind 1 (UDPv4), port 7400 + i, address 00 .. 00 7f 00 00 (i + 1).
void addLocators(DDS_LocatorReachabilityData *d, int count) {
  ASSERT_TRUE(DDS_LocatorSeq_set_maximum(&d->locator_list, count));
  ASSERT_TRUE(DDS_LocatorSeq_set_length(&d->locator_list, count));
  for (int i = 0; i < count; ++i) {
    DDS_Locator_t &l = d->locator_list[i];
    l.kind = 1;
    l.port = static_cast<DDS_UnsignedLong>(7400 + i);
    for (auto &o : l.address) o = 0;
    l.address[12] = 0x7F;
    l.address[15] = static_cast<DDS_Octet>(i + 1);
  }
}

Bytes addressBytes(int i) {
  Bytes a(16, 0);
  a[12] = 0x7F;
  a[15] = static_cast<unsigned char>(i + 1);
  return a;
}
Bytes locatorLe(int i) { return cat({le32(1), le32(static_cast<uint32_t>(7400 + i)), addressBytes(i)}); }
Bytes locatorBe(int i) { return cat({be32(1), be32(static_cast<uint32_t>(7400 + i)), addressBytes(i)}); }

// The extended header of member 0 and the list end, as the writer puts them (the extended
// parameter id carries the must-understand bit).
Bytes member0Le(uint32_t length) { return cat({{0x01, 0x7F, 0x08, 0x00}, le32(0), le32(length)}); }
Bytes member0Be(uint32_t length) { return cat({{0x7F, 0x01, 0x00, 0x08}, be32(0), be32(length)}); }
const Bytes kListEndLe = {0x02, 0x7F, 0x00, 0x00};
const Bytes kListEndBe = {0x7F, 0x02, 0x00, 0x00};
const Bytes kHeaderPlLe = {0x00, 0x03, 0x00, 0x00};
const Bytes kHeaderPlBe = {0x00, 0x02, 0x00, 0x00};

bool deserialize(DDS_LocatorReachabilityData *d, const Bytes &bytes) {
  return DDS_LocatorReachabilityDataPlugin_deserialize_from_cdr_buffer(
             d, reinterpret_cast<const char *>(bytes.data()), static_cast<unsigned int>(bytes.size())) != 0;
}

bool skip(const Bytes &bytes) {
  StreamBuffer in(bytes);
  return DDS_LocatorReachabilityDataPlugin_skip(nullptr, &in.stream, 1, 1, nullptr) != 0;
}

void expectLocators(const DDS_LocatorReachabilityData &d, int count) {
  ASSERT_EQ(count, d.locator_list.length());
  for (int i = 0; i < count; ++i) {
    const DDS_Locator_t &l = d.locator_list[i];
    EXPECT_EQ(1, l.kind);
    EXPECT_EQ(static_cast<DDS_UnsignedLong>(7400 + i), l.port);
    EXPECT_EQ(hex(addressBytes(i)), hex(Bytes(l.address, l.address + 16)));
  }
}

// ---------------------------------------------------------------------------------------------
// The parameter-list form
// ---------------------------------------------------------------------------------------------
TEST(BuiltinMessageReachability, EncodesAsTheHandWrittenParameterListAndDecodesBack) {
  struct Case {
    const char *what;
    int locators;
    QEXEncapsulationId id;
    Bytes expected;
  } cases[] = {
      {"no locators, little-endian", 0, 1, cat({kHeaderPlLe, member0Le(4), le32(0), kListEndLe})},
      {"two locators, little-endian", 2, 1,
       cat({kHeaderPlLe, member0Le(52), le32(2), locatorLe(0), locatorLe(1), kListEndLe})},
      {"no locators, big-endian", 0, 0, cat({kHeaderPlBe, member0Be(4), be32(0), kListEndBe})},
      {"two locators, big-endian", 2, 0,
       cat({kHeaderPlBe, member0Be(52), be32(2), locatorBe(0), locatorBe(1), kListEndBe})},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    DDS_LocatorReachabilityData d;
    addLocators(&d, c.locators);
    // An endpoint of unbounded samples: the extended header.
    PRESTypePluginDefaultEndpointData ed{};
    ed._serializedSampleMaxSize = 0x7FFFFBFF;
    StreamBuffer b(256);
    ASSERT_TRUE(DDS_LocatorReachabilityDataPlugin_serialize(&ed, &d, &b.stream, 1, c.id, 1, nullptr));
    EXPECT_EQ(hex(c.expected), hex(b.written()));
    EXPECT_EQ(c.expected.size(), DDS_LocatorReachabilityDataPlugin_get_serialized_sample_size(nullptr, 1, c.id, 0, &d));
    if (c.id == 1) {
      unsigned int length = 0;
      ASSERT_TRUE(DDS_LocatorReachabilityDataPlugin_serialize_to_cdr_buffer(nullptr, &length, &d));
      EXPECT_EQ(c.expected.size(), length);
      std::vector<char> buffer(length);
      ASSERT_TRUE(DDS_LocatorReachabilityDataPlugin_serialize_to_cdr_buffer(buffer.data(), &length, &d));
      EXPECT_EQ(hex(c.expected), hex(Bytes(buffer.begin(), buffer.end())));
    }
    DDS_LocatorReachabilityData back;
    addLocators(&back, 3);  // replaced whole
    ASSERT_TRUE(deserialize(&back, c.expected));
    expectLocators(back, c.locators);
    // Skipping reads in the stream's own order (little-endian here).
    if (c.id == 1) {
      EXPECT_TRUE(skip(c.expected));
    }
  }
}

TEST(BuiltinMessageReachability, SmallEndpointsWriteTheShortParameterHeader) {
  DDS_LocatorReachabilityData d;
  addLocators(&d, 1);
  PRESTypePluginDefaultEndpointData ed{};
  ed._serializedSampleMaxSize = 1000;
  StreamBuffer b(128);
  ASSERT_TRUE(DDS_LocatorReachabilityDataPlugin_serialize(&ed, &d, &b.stream, 1, 1, 1, nullptr));
  const Bytes expected = cat({kHeaderPlLe, {0x00, 0x00, 28, 0x00}, le32(1), locatorLe(0), kListEndLe});
  EXPECT_EQ(hex(expected), hex(b.written()));
  DDS_LocatorReachabilityData back;
  ASSERT_TRUE(deserialize(&back, expected));
  expectLocators(back, 1);
}

TEST(BuiltinMessageReachability, ReadsTheListsPeersSendAndRefusesWhatItCannotTrust) {
  const Bytes member0 = cat({{0x00, 0x00, 28, 0x00}, le32(1), locatorLe(0)});  // short header
  const Bytes locator0 = locatorLe(0);
  const Bytes cutLocator(locator0.begin(), locator0.end() - 4);
  struct Case {
    const char *what;
    Bytes bytes;
    bool accepted;
    int locators;
  } cases[] = {
      {"unknown member before member 0", cat({kHeaderPlLe, {0x05, 0x00, 0x04, 0x00, 0xAA, 0xBB, 0xCC, 0xDD}, member0,
                                             kListEndLe}),
       true, 1},
      {"unknown must-understand member", cat({kHeaderPlLe, {0x05, 0x40, 0x04, 0x00, 0xAA, 0xBB, 0xCC, 0xDD}, member0,
                                              kListEndLe}),
       false, 0},
      {"unknown extended must-understand member",
       cat({kHeaderPlLe, {0x01, 0x7F, 0x08, 0x00}, le32(0x40000009), le32(0), member0, kListEndLe}), false, 0},
      {"ignore parameter", cat({kHeaderPlLe, {0x03, 0x3F, 0x04, 0x00, 1, 2, 3, 4}, member0, kListEndLe}), true, 1},
      {"no list end", cat({kHeaderPlLe, member0}), true, 1},
      {"bytes after the list end", cat({kHeaderPlLe, member0, kListEndLe, {0xFF, 0xFF, 0xFF, 0xFF}}), true, 1},
      {"extended header without must-understand bit", cat({kHeaderPlLe, {0x01, 0x3F, 0x08, 0x00}, le32(0), le32(28),
                                                           le32(1), locatorLe(0), kListEndLe}),
       true, 1},
      {"plain CDR header, big-endian list", cat({{0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 28}, be32(1),
                                                 locatorBe(0), kListEndBe}),
       true, 1},
      // The parameter's value is read within its length: a count the parameter cannot hold
      // does not read into the parameters after it.
      {"member 0 shorter than its locators",
       cat({kHeaderPlLe, {0x00, 0x00, 28, 0x00}, le32(2), locatorLe(0), {0x00, 0x00, 24, 0x00}, locatorLe(1),
            kListEndLe}),
       false, 0},
      {"member 0 length past the end", cat({kHeaderPlLe, {0x00, 0x00, 60, 0x00}, le32(1), locatorLe(0)}), false, 0},
      {"member 0 with a cut locator", cat({kHeaderPlLe, {0x00, 0x00, 24, 0x00}, le32(1),
                                           cutLocator}),
       false, 0},
      {"header cut", cat({kHeaderPlLe, {0x00, 0x00}}), false, 0},
      {"unknown encapsulation", cat({{0x00, 0x07, 0x00, 0x00}, member0, kListEndLe}), false, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    DDS_LocatorReachabilityData d;
    EXPECT_EQ(c.accepted, deserialize(&d, c.bytes));
    if (c.accepted) {
      expectLocators(d, c.locators);
    }
    // Skipping reads in the stream's own order and passes any header: the little-endian lists.
    if (c.bytes[1] == 0x03) {
      EXPECT_EQ(c.accepted, skip(c.bytes)) << "skip decides alike";
    }
  }
}

// A peer's locator count is believed only when the parameter can hold that many locators.
TEST(BuiltinMessageReachability, HostileLocatorCountsAreRefusedWithoutSizingStorage) {
  ASSERT_TRUE(g_heapMonitoring);
  for (uint32_t count : {0x10000000u, 0x7FFFFFFFu, 0xFFFFFFFFu, 0x1000u, 3u}) {
    SCOPED_TRACE(count);
    const Bytes bytes = cat({kHeaderPlLe, member0Le(4 + 48), le32(count), locatorLe(0), locatorLe(1), kListEndLe});
    DDS_LocatorReachabilityData d;
    bool ok = true;
    const int64_t peak = peakHeapOf([&] { ok = deserialize(&d, bytes); });
    EXPECT_FALSE(ok);
    EXPECT_LT(peak, kSixtyFourKiB);
    EXPECT_EQ(0, d.locator_list.maximum());
    EXPECT_FALSE(skip(bytes));
  }
}

TEST(BuiltinMessageReachability, SizesCountTheExtendedHeaderAndEveryLocator) {
  DDS_LocatorReachabilityData d;
  EXPECT_EQ(20u, DDS_LocatorReachabilityDataPlugin_get_serialized_sample_min_size(nullptr, 0, 0, 0));
  EXPECT_EQ(24u, DDS_LocatorReachabilityDataPlugin_get_serialized_sample_min_size(nullptr, 1, 1, 0));
  EXPECT_EQ(23u, DDS_LocatorReachabilityDataPlugin_get_serialized_sample_min_size(nullptr, 0, 0, 1));
  EXPECT_EQ(1u, DDS_LocatorReachabilityDataPlugin_get_serialized_sample_min_size(nullptr, 1, 4, 0));
  for (int m : {0, 1, 2, 5}) {
    DDS_LocatorReachabilityData s;
    addLocators(&s, m);
    EXPECT_EQ(static_cast<unsigned int>(20 + 24 * m),
              DDS_LocatorReachabilityDataPlugin_get_serialized_sample_size(nullptr, 0, 0, 0, &s));
  }
  EXPECT_EQ(0u, DDS_LocatorReachabilityDataPlugin_get_serialized_sample_size(nullptr, 0, 0, 0, nullptr));
  EXPECT_EQ(1u, DDS_LocatorReachabilityDataPlugin_get_serialized_sample_size(nullptr, 1, 9, 0, &d));
  EXPECT_EQ(0x7FFFFBFFu, DDS_LocatorReachabilityDataPlugin_get_serialized_sample_max_size(nullptr, 1, 1, 0));
  EXPECT_EQ(0x7FFFFBFFu, DDS_LocatorReachabilityDataPlugin_get_serialized_key_max_size(nullptr, 0, 0, 0));
  DDS_Boolean overflow = DDS_BOOLEAN_FALSE;
  EXPECT_EQ(0x7FFFFBFFu, DDS_LocatorReachabilityDataPlugin_get_serialized_key_max_size_ex(nullptr, &overflow, 0, 0, 0));
  EXPECT_TRUE(overflow);
  EXPECT_EQ(PRES_TYPEPLUGIN_NO_KEY, DDS_LocatorReachabilityDataPlugin_get_key_kind());
  // Identifier 5 writes nothing; a buffer too short fails.
  StreamBuffer b(64);
  EXPECT_FALSE(DDS_LocatorReachabilityDataPlugin_serialize(nullptr, &d, &b.stream, 1, 5, 1, nullptr));
  EXPECT_EQ(0, QEXCdrStream_getCurrentPositionOffset(&b.stream));
  std::vector<char> small(20);
  unsigned int length = 20;
  EXPECT_FALSE(DDS_LocatorReachabilityDataPlugin_serialize_to_cdr_buffer(small.data(), &length, &d));
  EXPECT_FALSE(DDS_LocatorReachabilityDataPlugin_serialize_to_cdr_buffer(small.data(), nullptr, &d));
}

TEST(BuiltinMessageReachability, KeyFormsAreTheWholeSample) {
  DDS_LocatorReachabilityData d;
  addLocators(&d, 2);
  StreamBuffer b(256);
  ASSERT_TRUE(DDS_LocatorReachabilityDataPlugin_serialize_key(nullptr, &d, &b.stream, 1, 1, 1, nullptr));
  const Bytes bytes = b.written();
  EXPECT_EQ(hex(cat({kHeaderPlLe, member0Le(52), le32(2), locatorLe(0), locatorLe(1), kListEndLe})), hex(bytes));
  DDS_LocatorReachabilityData back;
  StreamBuffer in(bytes);
  ASSERT_TRUE(DDS_LocatorReachabilityDataPlugin_serialized_sample_to_key(nullptr, &back, &in.stream, 1, 1, nullptr));
  expectLocators(back, 2);
  DDS_LocatorReachabilityData *target = &back;
  StreamBuffer again(bytes);
  ASSERT_TRUE(DDS_LocatorReachabilityDataPlugin_deserialize_key(nullptr, &target, nullptr, &again.stream, 1, 1, nullptr));
  expectLocators(back, 2);
}

// ---------------------------------------------------------------------------------------------
// Type code, value operations, class members and sequence
// ---------------------------------------------------------------------------------------------
TEST(BuiltinMessageReachability, TypeCodeIsOneMutableRecordOfALocatorSequence) {
  DDS_TypeCode *tc = DDS_LocatorReachabilityData_get_typecode();
  ASSERT_NE(nullptr, tc);
  EXPECT_EQ(tc, DDS_LocatorReachabilityData_get_typecode());
  EXPECT_EQ(0x200Au, tc->_kind) << "a structure, mutable";
  EXPECT_STREQ("DDS::LocatorReachabilityData", tc->_name);
  ASSERT_EQ(1u, tc->_memberCount);
  const QEXCdrTypeCodeMember &m = tc->_members[0];
  EXPECT_STREQ("locator_list", m._name);
  EXPECT_EQ(0, m._id);
  EXPECT_EQ(QEX_CDR_TYPE_CODE_NONKEY_REQUIRED_MEMBER, m._flags);
  EXPECT_EQ(QEX_CDR_PUBLIC_MEMBER, m._visibility);
  EXPECT_EQ(0, m._isPointer);
  EXPECT_EQ(QEX_CDR_NOT_BITFIELD, m._bits);
  ASSERT_NE(nullptr, m._typeCode);
  EXPECT_EQ(static_cast<uint32_t>(QEX_CDR_TK_SEQUENCE), m._typeCode->_kind);
  EXPECT_EQ(0x7FFFFFFFu, m._typeCode->_length);
  EXPECT_EQ(DDS_Locator_t_get_typecode(), m._typeCode->_typeCode);
}

TEST(BuiltinMessageReachability, ValueOperationsAndClassMembersCopyIndependently) {
  DDS_LocatorReachabilityData a;
  addLocators(&a, 2);
  DDS_LocatorReachabilityData b(a);
  EXPECT_NE(a.locator_list._contiguous_buffer, b.locator_list._contiguous_buffer);
  expectLocators(b, 2);
  DDS_LocatorReachabilityData c;
  c = a;
  expectLocators(c, 2);
  a.locator_list[0].port = 1;
  EXPECT_EQ(7400u, b.locator_list[0].port);
  EXPECT_EQ(7400u, c.locator_list[0].port);
  EXPECT_FALSE(DDS_LocatorReachabilityData_copy(nullptr, &a));
  EXPECT_FALSE(DDS_LocatorReachabilityData_copy(&c, nullptr));

  // Without memory allocation the list keeps its buffer, empty.
  void *buffer = c.locator_list._contiguous_buffer;
  ASSERT_TRUE(DDS_LocatorReachabilityData_initialize_ex(&c, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_FALSE));
  EXPECT_EQ(0, c.locator_list.length());
  EXPECT_EQ(buffer, c.locator_list._contiguous_buffer);
  DDS_LocatorReachabilityData_finalize_optional_members(&b, DDS_BOOLEAN_TRUE);
  expectLocators(b, 2);
  DDS_LocatorReachabilityData_finalize(nullptr);  // ignored

  DDS_LocatorReachabilityData *created = DDS_LocatorReachabilityDataPluginSupport_create_data();
  ASSERT_NE(nullptr, created);
  ASSERT_TRUE(DDS_LocatorReachabilityDataPluginSupport_copy_data(created, &b));
  expectLocators(*created, 2);
  DDS_LocatorReachabilityDataPluginSupport_destroy_data(created);
  EXPECT_EQ(nullptr, DDS_LocatorReachabilityDataPluginSupport_create_data_w_params(nullptr));

  // A loaned list cannot be resized, so reading into it fails.
  DDS_Locator_t lent[1];
  DDS_LocatorReachabilityData loaned;
  ASSERT_TRUE(DDS_LocatorSeq_finalize(&loaned.locator_list));
  ASSERT_TRUE(DDS_LocatorSeq_loan_contiguous(&loaned.locator_list, lent, 0, 1));
  EXPECT_FALSE(deserialize(&loaned, cat({kHeaderPlLe, member0Le(52), le32(2), locatorLe(0), locatorLe(1)})));
  ASSERT_TRUE(DDS_LocatorSeq_unloan(&loaned.locator_list));
}

TEST(BuiltinMessageReachability, SequenceElementsAreDeepCopies) {
  DDS_LocatorReachabilityData one;
  addLocators(&one, 2);
  DDS_LocatorReachabilityData out;
  {
    DDS_LocatorReachabilityDataSeq seq;
    ASSERT_TRUE(DDS_LocatorReachabilityDataSeq_set_maximum(&seq, 2));
    ASSERT_TRUE(DDS_LocatorReachabilityDataSeq_set_length(&seq, 1));
    seq.set_at(0, one);
    EXPECT_NE(one.locator_list._contiguous_buffer, seq[0].locator_list._contiguous_buffer);
    DDS_LocatorReachabilityDataSeq other;
    ASSERT_NE(nullptr, DDS_LocatorReachabilityDataSeq_copy(&other, &seq));
    EXPECT_NE(seq[0].locator_list._contiguous_buffer, other[0].locator_list._contiguous_buffer);
    expectLocators(other[0], 2);
    out = DDS_LocatorReachabilityDataSeq_get(&seq, 0);
  }
  expectLocators(out, 2);
}

}  // namespace
}  // namespace korvane::test

namespace korvane::test {
namespace {

TEST(BuiltinMessageReachability, PrintShowsEveryLocatorOneLevelDeeper) {
  DDS_LocatorReachabilityData d;
  addLocators(&d, 2);
  BuiltinLogCapture capture;
  DDS_LocatorReachabilityDataPluginSupport_print_data(&d, "report", 0);
  DDS_LocatorReachabilityDataPluginSupport_print_data(nullptr, "none", 0);
  const std::string text = capture.text();
  for (const char *line : {"report:\n   locator_list:\n      locator_list[0]:\n         kind: 1\n         port: 7400\n",
                           "\n      locator_list[1]:\n         kind: 1\n         port: 7401\n",
                           "            address[15]: <02>\n", "none:\nNULL\n"}) {
    EXPECT_NE(std::string::npos, text.find(line)) << line << " in\n" << text;
  }
}

}  // namespace
}  // namespace korvane::test
