// Filter sample deserialization: CDR samples of final, extensible and mutable types read into the
// filter sample layout, the buffer's growth and its limits, refusals of lengths and counts the data
// cannot hold, and evaluation on serialized samples.
#include "api/filter/sql_deserialize.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "api/filter/sql_evaluate.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/typecode/tcsize_support.h"
#include "cdr/stream.h"
#include "korvane/dds_primitive_sequences.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_typecode_factory.h"
#include "types/tests/type_code_builder.h"

namespace {

using korvane::test::ApiLogCapture;
using tcsize::Encoder;
using tctest::M;

constexpr DDS_SqlTypeSupportAlignmentQos kAlign = DDS_SQL_TYPE_SUPPORT_ALIGNMENT_DEFAULT;

// Each of these three returns the address of a global type code, not a new one, so nothing may be
// changed through the pointer.
QEXCdrTypeCode *L() { return &QEX_CDR_LONG_TYPE_CODE; }
QEXCdrTypeCode *O() { return &QEX_CDR_OCTET_TYPE_CODE; }
QEXCdrTypeCode *D() { return &QEX_CDR_DOUBLE_TYPE_CODE; }

// The length on the wire counts the terminating zero: "abc" is written as 4 followed by four
// bytes, and an empty string as 1 followed by a single zero byte.
void putString(Encoder &e, const std::string &text) {
  e.put(4, 4, text.size() + 1);
  for (char c : text) e.bytes.push_back(static_cast<uint8_t>(c));
  e.bytes.push_back(0);
}
// The count is in characters and includes the terminator, and each character takes 4 bytes. Three
// characters give a count of 4 and 16 bytes after it.
void putWstring(Encoder &e, const std::u32string &text) {
  e.put(4, 4, text.size() + 1);
  for (char32_t c : text) e.put(4, 4, c);
  e.put(4, 4, 0);
}

// A type's deserialization support over its own root (or over FilterSample's first member).
struct Support {
  // The members are built in this order before the constructor body runs, so the type code and the
  // union map exist when the dynamic type is created from them. The destructor body runs before tc
  // is destroyed, so the type never outlives its type code.
  tctest::Owned tc;
  DDS_SqlTypeSupportGlobalUnionMap *map = DDS_SqlTypeSupportGlobalUnionMap_new();
  DDS_SqlTypeSupport_DynamicType *type = nullptr;
  // Zeroed so that the destructor can finalize it even when creation failed or was never reached.
  DDS_SqlTypeSupport ts{};
  bool ok = false;

  explicit Support(QEXCdrTypeCode *t, DDS_UnsignedLong minSize = 32768, bool trim = false, bool firstMember = false)
      : tc(t) {
    type = DDS_SqlTypeSupport_create_dynamic_type(tc.get(), &kAlign, map);
    DDS_SqlFilterMemoryManagementQos mm{minSize, trim ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE};
    // Creation is skipped when there is no dynamic type. A constructor cannot report this, so a
    // test has to check ok before it reads anything.
    ok = type != nullptr && DDS_SqlTypeSupport_create(&ts, map, type, &mm, firstMember ? 1 : 0);
  }
  // Takes things down in the reverse order of their creation: the support first, then the dynamic
  // type it was made from, then the map both were given.
  ~Support() {
    DDS_SqlTypeSupport_finalize(&ts);
    if (type != nullptr) DDS_SqlTypeSupport_delete_dynamic_type(type);
    DDS_SqlTypeSupportGlobalUnionMap_delete(map);
  }
  int32_t capacity() const { return REDADynamicBufferManager_getCapacity(&ts.buffer_manager); }
  // Deserializes the bytes; *end gets the stream's offset afterwards.
  bool read(std::vector<uint8_t> bytes, int32_t *end = nullptr) {
    char none = 0;  // a buffer address even for no bytes
    QEXCdrStream stream;
    QEXCdrStream_init(&stream);
    QEXCdrStream_set(&stream, bytes.empty() ? &none : reinterpret_cast<char *>(bytes.data()),
                     static_cast<int32_t>(bytes.size()));
    bool r = DDS_SqlFilter_deserialize(&ts, &stream) != 0;
    // The offset is stored after a failed read too, and there it need not be the end of a sample.
    if (end != nullptr) *end = QEXCdrStream_getCurrentPositionOffset(&stream);
    return r;
  }
  template <typename T>
  const T *sample() const {
    return reinterpret_cast<const T *>(ts.sample);
  }
};

// ---------------------------------------------------------------------------------------------
// A final type of many kinds, read whole
// ---------------------------------------------------------------------------------------------
struct CU {
  int32_t _d;
  // A struct and not a C union: each union member has storage of its own in the sample. With _d at
  // 0, x lies at 8, y at 16 and z at 24, so members that were not selected can be checked for
  // their defaults.
  struct {
    uint8_t x;
    double y;
    uint8_t z;
  } _u;
};
struct CS {
  int32_t id;
  char *name;
  DDS_ShortSeq q;
  uint8_t o;
  double d;
  int32_t e;
  DDS_Wchar *w;
  int32_t arr[3];
  CU u;
  int64_t ll;
};

// The union's labels are 1 for x and 2 for y, and index 2 makes z the default member. The first
// enumerator of e is 3, so a defaulted enum can be told from memory that is merely zeroed. The
// bounds 20 and 5 are the ones the mutation test checks again.
QEXCdrTypeCode *manyKinds(uint32_t extensibility = QEX_CDR_TYPE_CODE_FINAL) {
  return tctest::structOf(
      "S",
      {M{"id", L()}, M{"name", tctest::stringOf(20)}, M{"q", tctest::sequenceOf(&QEX_CDR_SHORT_TYPE_CODE, 5)},
       M{"o", O()}, M{"d", D()}, M{"e", tctest::enumOf("E", {{"A", 3}, {"B", 7}})},
       M{"w", tctest::stringOf(4, true)}, M{"arr", tctest::arrayOf(L(), {3})},
       M{"u", tctest::unionOf("U", L(), 2, {tctest::label("x", O(), 1), tctest::label("y", D(), 2), M{"z", O()}})},
       M{"ll", &QEX_CDR_LONGLONG_TYPE_CODE}},
      extensibility);
}

// With disc 2 the parts start at: id 0, name length 4, text 8, count 16, shorts 20, octet 26,
// double 32 after 5 bytes of padding, enum 40, wide string 44, array 64, discriminator 76, y 80
// and ll 88, for 96 bytes in all. The short data table relies on these offsets.
Encoder manyKindsBytes(int32_t disc = 2) {
  Encoder e;
  e.put(4, 4, 42);
  putString(e, "station");
  e.put(4, 4, 3);
  // The cast keeps the 16-bit pattern, so -1 goes out as 0xFFFF and has to come back as -1.
  for (int v : {-1, 2, 300}) e.put(2, 2, static_cast<uint16_t>(v));
  e.put(1, 1, 0xAB);
  double d = 2.5;
  uint64_t bits;
  memcpy(&bits, &d, 8);
  e.put(8, 8, bits);
  e.put(4, 4, 7);
  putWstring(e, U"\u00e9t\u00e9");
  for (int v : {10, 20, 30}) e.put(4, 4, v);
  e.put(4, 4, static_cast<uint32_t>(disc));
  double y = -4.0;
  memcpy(&bits, &y, 8);
  // Any disc other than 2 writes one octet, which fits x for 1 and the default z for a value
  // without a label. The total stays 96 bytes, because ll is aligned to 88 either way.
  if (disc == 2) e.put(8, 8, bits); else e.put(1, 1, 9);
  e.put(8, 8, 0x0102030405060708ull);
  return e;
}

TEST(SqlDeserialize, FinalSampleOfManyKindsIsReadWhole) {
  Support s(manyKinds());
  ASSERT_TRUE(s.ok);
  // Guards the casts below: if the layout computed by the plug-in and CS drift apart, the test
  // stops here instead of reading members at wrong offsets.
  ASSERT_EQ(sizeof(CS), s.ts.type_plugin->size);
  Encoder e = manyKindsBytes();
  int32_t end = 0;
  ASSERT_TRUE(s.read(e.bytes, &end));
  EXPECT_EQ(static_cast<int32_t>(e.bytes.size()), end) << "the stream is left after the sample";
  const CS *v = s.sample<CS>();
  EXPECT_EQ(42, v->id);
  EXPECT_STREQ("station", v->name);
  // The length and the buffer are read through the sequence header type, whose fields the
  // deserializer fills in, so the sequence API is not involved.
  const QEXCdrSequenceHeader *q = reinterpret_cast<const QEXCdrSequenceHeader *>(&v->q);
  ASSERT_EQ(3u, q->_length);
  const int16_t *qs = static_cast<const int16_t *>(q->_contiguous_buffer);
  EXPECT_EQ(-1, qs[0]);
  EXPECT_EQ(300, qs[2]);
  EXPECT_EQ(0xAB, v->o);
  EXPECT_EQ(2.5, v->d);
  EXPECT_EQ(7, v->e);
  ASSERT_NE(nullptr, v->w);
  EXPECT_EQ(0xE9u, v->w[0]);
  // The text has three characters, so index 3 holds the terminator.
  EXPECT_EQ(0u, v->w[3]);
  EXPECT_EQ(30, v->arr[2]);
  EXPECT_EQ(2, v->u._d);
  EXPECT_EQ(-4.0, v->u._u.y);
  EXPECT_EQ(0x0102030405060708ll, v->ll);

  // A discriminator without a label selects the default member.
  Encoder other = manyKindsBytes(77);
  ASSERT_TRUE(s.read(other.bytes));
  EXPECT_EQ(77, s.sample<CS>()->u._d);
  // y was -4.0 after the first read into this same support. Zero here shows that the buffer was
  // reset and that the octet was not taken for y.
  EXPECT_EQ(0.0, s.sample<CS>()->u._u.y);
}

// The station's lot state, written by the CDR stream's own serializers in either byte order.
TEST(SqlDeserialize, LotStateFromCdrStreamBytes) {
  struct CLot {
    int32_t lotID;
    int32_t controller;
    char *recipeName;
    int32_t nextController;
    int32_t lotStatus;
    DDS_StringSeq ingredients;
  };
  // A function and not a value, so the two controller members each get an enum type code of their
  // own.
  auto controllers = [] { return tctest::enumOf("StationControllerKind", {{"INVALID_CONTROLLER", 0}, {"SUGAR_CONTROLLER", 1}, {"COCOA_CONTROLLER", 2}}); };
  Support s(tctest::structOf(
      "ChocolateLotState",
      {tctest::key("lotID", L()), tctest::key("controller", controllers()), M{"recipeName", tctest::stringOf(256)},
       M{"nextController", controllers()},
       M{"lotStatus", tctest::enumOf("LotStatusKind", {{"WAITING", 0}, {"PROCESSING", 1}, {"LOT_COMPLETED", 2}})},
       M{"ingredients", tctest::sequenceOf(tctest::stringOf(256), 9)}}));
  ASSERT_TRUE(s.ok);
  ASSERT_EQ(sizeof(CLot), s.ts.type_plugin->size);
  // Writer and reader are set to the same byte order in each round, and one support serves both
  // rounds, so the order belongs to the stream and not to the support.
  for (uint8_t endian : {uint8_t{0}, uint8_t{1}}) {
    std::vector<char> bytes(512, 0);
    QEXCdrStream out;
    QEXCdrStream_init(&out);
    QEXCdrStream_set(&out, bytes.data(), static_cast<int32_t>(bytes.size()));
    QEXCdrStream_setEndian(&out, endian);
    // The fast serializer is called only after the alignment and size checks. The alignment
    // matters here: "Dark" with its terminator ends at offset 17, so nextController goes to 20.
    auto put4 = [&](int32_t v) {
      ASSERT_TRUE(QEXCdrStream_align(&out, 4) && QEXCdrStream_checkSize(&out, 4));
      QEXCdrStream_serialize4ByteFast(&out, &v);
    };
    put4(17);
    put4(1);
    // The maximum of 257 is the bound of 256 characters plus the terminator.
    ASSERT_TRUE(QEXCdrStream_serializeString(&out, "Dark", 257));
    put4(2);
    put4(1);
    const char *ingredients[] = {"Sugar", "Cocoa"};
    put4(2);
    for (const char *i : ingredients) ASSERT_TRUE(QEXCdrStream_serializeString(&out, i, 257));
    const int32_t length = QEXCdrStream_getCurrentPositionOffset(&out);

    QEXCdrStream in;
    QEXCdrStream_init(&in);
    // The reader gets the length actually written and not the 512 bytes of the buffer, so the
    // final offset check shows that the sample was used up exactly.
    QEXCdrStream_set(&in, bytes.data(), length);
    QEXCdrStream_setEndian(&in, endian);
    ASSERT_TRUE(DDS_SqlFilter_deserialize(&s.ts, &in)) << int{endian};
    const CLot *v = s.sample<CLot>();
    EXPECT_EQ(17, v->lotID);
    EXPECT_EQ(1, v->controller);
    EXPECT_STREQ("Dark", v->recipeName);
    EXPECT_EQ(2, v->nextController);
    EXPECT_EQ(1, v->lotStatus);
    const QEXCdrSequenceHeader *q = reinterpret_cast<const QEXCdrSequenceHeader *>(&v->ingredients);
    ASSERT_EQ(2u, q->_length);
    EXPECT_STREQ("Cocoa", static_cast<char *const *>(q->_contiguous_buffer)[1]);
    EXPECT_EQ(length, QEXCdrStream_getCurrentPositionOffset(&in));
  }
}

TEST(SqlDeserialize, ShortDataCaseTable) {
  struct Row {
    const char *what;
    uint32_t extensibility;
    size_t keep;  // bytes of the full sample kept
    bool passes;
  };
  const size_t full = manyKindsBytes().bytes.size();
  // Data may stop between members, but a final type refuses a cut inside one. Keeping 10 bytes
  // leaves 2 characters of the name. Keeping 91 of 96 leaves 3 of the 8 bytes of ll, which starts
  // at 88: the final type fails, while the extensible one takes fewer than 4 leftover bytes as the
  // end of the data.
  const std::vector<Row> rows = {
      {"final, data ends after the id: the rest keeps its defaults", QEX_CDR_TYPE_CODE_FINAL, 4, true},
      {"final, data ends inside the name", QEX_CDR_TYPE_CODE_FINAL, 10, false},
      {"extensible, data ends after the name", 0, 16, true},
      {"extensible, last member cut with fewer than 4 bytes left", 0, full - 5, true},
      {"final, last member cut", QEX_CDR_TYPE_CODE_FINAL, full - 5, false},
      {"final, empty", QEX_CDR_TYPE_CODE_FINAL, 0, true},
  };
  for (const Row &row : rows) {
    Support s(manyKinds(row.extensibility));
    ASSERT_TRUE(s.ok) << row.what;
    std::vector<uint8_t> bytes = manyKindsBytes().bytes;
    bytes.resize(row.keep);
    EXPECT_EQ(row.passes, s.read(bytes)) << row.what;
    // Just the row cut after the id is looked at in detail, since there every later member must
    // hold its default. Strings default to empty text and not to null, unlike absent optional
    // ones.
    if (row.passes && row.keep == 4) {
      const CS *v = s.sample<CS>();
      EXPECT_EQ(42, v->id);
      EXPECT_STREQ("", v->name);
      EXPECT_EQ(3, v->e) << "the first enumerator";
      EXPECT_EQ(0u, reinterpret_cast<const QEXCdrSequenceHeader *>(&v->q)->_length);
      ASSERT_NE(nullptr, v->w);
      EXPECT_EQ(0u, v->w[0]);
      // Zero is not among the labels 1 and 2, so it selects the default member z.
      EXPECT_EQ(0, v->u._d) << "the default member's discriminator";
    }
  }
}

TEST(SqlDeserialize, StringsAndSequencesAtTheirLimits) {
  struct CQ {
    char *s;
    DDS_LongSeq q;
  };
  // Each block and row gets a new type and support, so no buffer state carries over from one to
  // the next.
  auto make = [] {
    return tctest::structOf("S", {M{"s", tctest::stringOf(4)}, M{"q", tctest::sequenceOf(L(), 3)}},
                            QEX_CDR_TYPE_CODE_FINAL);
  };
  {
    Support s(make());
    ASSERT_TRUE(s.ok);
    Encoder e;
    putString(e, "");
    e.put(4, 4, 0);
    ASSERT_TRUE(s.read(e.bytes));
    EXPECT_STREQ("", s.sample<CQ>()->s) << "a string of length 1 is empty";
  }
  struct Row {
    const char *what;
    std::string text;
    uint32_t count;
    bool passes;
  };
  // A bound counts characters without the terminator: "abcd" has length 5 on the wire and fits a
  // bound of 4, while "abcde" does not. Each failing row breaks one bound and keeps within the
  // other.
  const std::vector<Row> rows = {
      {"at both bounds", "abcd", 3, true},
      {"string above its bound", "abcde", 3, false},
      {"sequence above its bound", "ab", 4, false},
  };
  for (const Row &row : rows) {
    Support s(make());
    ASSERT_TRUE(s.ok);
    Encoder e;
    putString(e, row.text);
    e.put(4, 4, row.count);
    // The elements claimed are really written, even for a count of 4, so that row fails because of
    // the bound of 3 and not for lack of data.
    for (uint32_t i = 0; i < row.count; ++i) e.put(4, 4, i + 1);
    const int32_t before = s.capacity();
    EXPECT_EQ(row.passes, s.read(e.bytes)) << row.what;
    // The starting 32768 bytes hold any sample of this type, so neither success nor refusal may
    // change the capacity.
    EXPECT_EQ(before, s.capacity()) << row.what;
    if (row.passes) {
      EXPECT_STREQ("abcd", s.sample<CQ>()->s);
      EXPECT_EQ(3u, reinterpret_cast<const QEXCdrSequenceHeader *>(&s.sample<CQ>()->q)->_length);
    }
  }
}

// Lengths and counts are checked against the bytes that follow before anything is reserved: a
// short sample that claims a huge string or sequence fails at once, the buffer stays small.
TEST(SqlDeserialize, HugeClaimsInShortSamplesFailWithoutGrowing) {
  struct Row {
    const char *what;
    QEXCdrTypeCode *(*make)();
    uint32_t claim;
  };
  // The types' bounds are 0x7FFFFFFF, above every claim, so the bound checks let the claims
  // through and the comparison with the bytes left has to refuse them. The wide string also tests
  // the arithmetic: 0x7FFFFFF0 characters of 4 bytes do not fit in 32 bits.
  const std::vector<Row> rows = {
      {"string of 0x7FFFFFF0 characters",
       [] { return tctest::structOf("S", {M{"id", L()}, M{"s", tctest::stringOf(0x7FFFFFFF)}}, QEX_CDR_TYPE_CODE_FINAL); },
       0x7FFFFFF0},
      {"wide string of 0x7FFFFFF0 characters",
       [] { return tctest::structOf("S", {M{"id", L()}, M{"s", tctest::stringOf(0x7FFFFFFF, true)}}, QEX_CDR_TYPE_CODE_FINAL); },
       0x7FFFFFF0},
      {"sequence of 10^8 octets",
       [] { return tctest::structOf("S", {M{"id", L()}, M{"q", tctest::sequenceOf(O(), 0x7FFFFFFF)}}, QEX_CDR_TYPE_CODE_FINAL); },
       100000000},
      {"sequence of 10^8 strings",
       [] {
         return tctest::structOf("S", {M{"id", L()}, M{"q", tctest::sequenceOf(tctest::stringOf(0x7FFFFFFF), 0x7FFFFFFF)}},
                                 QEX_CDR_TYPE_CODE_FINAL);
       },
       100000000},
  };
  for (const Row &row : rows) {
    Support s(row.make(), 32768);
    ASSERT_TRUE(s.ok) << row.what;
    Encoder e;
    e.put(4, 4, 1);
    // The claim stands where the length or count is read. Filling up to 24 bytes leaves 16 behind
    // it, far fewer than any row asks for.
    e.put(4, 4, row.claim);
    while (e.bytes.size() < 24) e.bytes.push_back('x');
    ApiLogCapture log;
    EXPECT_FALSE(s.read(e.bytes)) << row.what;
    EXPECT_LT(s.capacity(), 1 << 20) << row.what;
    // A growth step logs its new size, so the missing text shows that the refusal came before any
    // growth and not after some doubling.
    EXPECT_FALSE(log.contains("new size")) << row.what << "\n" << log.text();
  }
}

// ---------------------------------------------------------------------------------------------
// Optional members and parameter lists
// ---------------------------------------------------------------------------------------------

// A final struct of a long, an optional long, an optional bounded string and a long.
QEXCdrTypeCode *optionalsType() {
  return tctest::structOf("S", {M{"a", L()}, tctest::optional("b", L()), tctest::optional("s", tctest::stringOf(8)), M{"c", L()}},
                          QEX_CDR_TYPE_CODE_FINAL);
}

// A sample of optionalsType() with both optional members present: 1, 7, "abc", 9.
Encoder optionalsPresent() {
  Encoder e;
  e.put(4, 4, 1);
  e.header(false, 1, 4);
  e.put(4, 4, 7);
  // The string is encoded apart because its header comes first and must state its size: 4 bytes of
  // length and 4 of text make 8.
  Encoder str;
  putString(str, "abc");
  e.header(false, 2, str.bytes.size());
  e.append(str);
  e.put(4, 4, 9);
  return e;
}

TEST(SqlDeserialize, OptionalMembersPresentAndAbsent) {
  // An optional member is a pointer in the sample. For b this adds a level, and s stays a char
  // pointer that is null when absent, which differs from an empty string.
  struct CO {
    int32_t a;
    int32_t *b;
    char *s;
    int32_t c;
  };
  Support s(optionalsType());
  ASSERT_TRUE(s.ok);
  ASSERT_EQ(sizeof(CO), s.ts.type_plugin->size);
  Encoder absent;
  absent.put(4, 4, 1);
  // A header with length 0 marks the member as absent. The header still has to be there, because a
  // final type gives each optional member its place in the order.
  absent.header(false, 1, 0);
  absent.header(false, 2, 0);
  absent.put(4, 4, 9);
  {
    ASSERT_TRUE(s.read(absent.bytes));
    EXPECT_EQ(nullptr, s.sample<CO>()->b);
    EXPECT_EQ(nullptr, s.sample<CO>()->s);
    EXPECT_EQ(9, s.sample<CO>()->c);
  }
  {
    Encoder e = optionalsPresent();
    ASSERT_TRUE(s.read(e.bytes));
    ASSERT_NE(nullptr, s.sample<CO>()->b);
    EXPECT_EQ(7, *s.sample<CO>()->b);
    EXPECT_STREQ("abc", s.sample<CO>()->s);
    EXPECT_EQ(9, s.sample<CO>()->c);
  }
  {
    // Nothing of the previous sample survives in the reused buffer.
    ASSERT_TRUE(s.read(absent.bytes));
    EXPECT_EQ(nullptr, s.sample<CO>()->b);
    EXPECT_EQ(nullptr, s.sample<CO>()->s);
  }
  {
    Encoder e;  // an optional member without a whole header
    e.put(4, 4, 1);
    // Two bytes after a are less than a header. Data that ends exactly after a member passes
    // elsewhere, but a started and unfinished header must fail.
    e.put(2, 2, 5);
    EXPECT_FALSE(s.read(e.bytes)) << "no header where the optional member lies";
  }
}

TEST(SqlDeserialize, MutableStructReadsMembersByIdAndSkipsUnknownOnes) {
  struct CM {
    uint8_t a;
    int32_t b;
    double c;
  };
  QEXCdrTypeCode *tc = tctest::structOf("S", {M{"a", O()}, M{"b", L()}, M{"c", D()}}, QEX_CDR_TYPE_CODE_MUTABLE);
  // The ids are neither the member positions nor in ascending order, so a reader that went by
  // index or by declaration order would fill the wrong members.
  tc->_members[0]._id = 30;
  tc->_members[1]._id = 10;
  tc->_members[2]._id = 20;
  Support s(tc);
  ASSERT_TRUE(s.ok);
  Encoder e;
  e.header(false, 20, 8);
  double c = 1.25;
  uint64_t bits;
  memcpy(&bits, &c, 8);
  // Encoded alone, the double starts at offset 0 and takes exactly the 8 bytes its header
  // announces. Written straight behind the header it could need padding that the length does not
  // count.
  Encoder v;
  v.put(8, 8, bits);
  e.append(v);
  // The length in the header lets the reader step over a value whose type it does not know. The
  // members with ids 10 and 30 come later, so a wrong step would spoil them.
  e.header(false, 99, 4);  // unknown
  e.put(4, 4, 0xDEAD);
  e.header(false, 0x3F03, 4);  // ignored
  e.put(4, 4, 0xBEEF);
  e.header(true, 10, 4);
  e.put(4, 4, 1234);
  e.header(false, 30, 1);
  e.put(1, 1, 5);
  e.sentinel();
  int32_t end = 0;
  ASSERT_TRUE(s.read(e.bytes, &end));
  // The offset includes the end marker, so the reader has consumed it and did not stop after the
  // last member.
  EXPECT_EQ(static_cast<int32_t>(e.bytes.size()), end);
  EXPECT_EQ(5, s.sample<CM>()->a);
  EXPECT_EQ(1234, s.sample<CM>()->b);
  EXPECT_EQ(1.25, s.sample<CM>()->c);
}

TEST(SqlDeserialize, MutableUnionTakesOneMemberParameter) {
  struct CMU {
    int32_t _d;
    struct {
      int32_t x;
      double y;
    } _u;
  };
  auto make = [] {
    return tctest::unionOf("U", L(), -1, {tctest::label("x", L(), 1), tctest::label("y", D(), 2)}, QEX_CDR_TYPE_CODE_MUTABLE);
  };
  // Builds the discriminator as parameter 0 with value 1, then the given number of parameters for
  // x with id 1, holding 77, 78 and so on. With two of them, each parameter is well formed and
  // just their number is wrong.
  auto bytes = [](int members) {
    Encoder e;
    e.header(false, 0, 4);
    e.put(4, 4, 1);
    for (int i = 0; i < members; ++i) {
      e.header(false, 1, 4);
      e.put(4, 4, 77 + i);
    }
    e.sentinel();
    return e.bytes;
  };
  {
    Support s(make());
    ASSERT_TRUE(s.ok);
    ASSERT_TRUE(s.read(bytes(1)));
    EXPECT_EQ(1, s.sample<CMU>()->_d);
    EXPECT_EQ(77, s.sample<CMU>()->_u.x);
  }
  {
    Support s(make());
    ASSERT_TRUE(s.ok);
    ApiLogCapture log;
    EXPECT_FALSE(s.read(bytes(2)));
    EXPECT_TRUE(log.contains("!deserializing union type")) << log.text();
  }
}

// A 64-bit discriminator is read and matched in 64 bits: 2^32 + 1 is not the label 1.
TEST(SqlDeserialize, LongLongDiscriminatorsSelectIn64Bits) {
  struct CLL {
    int64_t _d;
    struct {
      int32_t x;
      int32_t y;
    } _u;
  };
  Support s(tctest::unionOf("U", &QEX_CDR_LONGLONG_TYPE_CODE, -1, {tctest::label("x", L(), 1), tctest::label("y", L(), -2)},
                            QEX_CDR_TYPE_CODE_FINAL));
  ASSERT_TRUE(s.ok);
  ASSERT_EQ(sizeof(CLL), s.ts.type_plugin->size);
  struct Row {
    uint64_t disc;
    int32_t x, y;
    int32_t end;
  };
  // The first two rows match labels 1 and -2, so 8 bytes of discriminator and 4 of member end at
  // 12. Cut to 32 bits, 0x100000001 would become 1 and 0xFFFFFFFE would become -2. In 64 bits
  // neither has a label and there is no default member, so the read succeeds, stops at 8 and
  // leaves x and y zero.
  for (const Row &row : {Row{1, 11, 0, 12}, Row{0xFFFFFFFFFFFFFFFEull, 0, 11, 12}, Row{0x100000001ull, 0, 0, 8},
                         Row{0xFFFFFFFEull, 0, 0, 8}}) {
    Encoder e;
    e.put(8, 8, row.disc);
    e.put(4, 4, 11);
    int32_t end = 0;
    ASSERT_TRUE(s.read(e.bytes, &end)) << row.disc;
    EXPECT_EQ(static_cast<int64_t>(row.disc), s.sample<CLL>()->_d);
    EXPECT_EQ(row.x, s.sample<CLL>()->_u.x) << row.disc;
    EXPECT_EQ(row.y, s.sample<CLL>()->_u.y) << row.disc;
    EXPECT_EQ(row.end, end) << "no member is read for a value without a label";
  }
}

TEST(SqlDeserialize, SparseMembersAreFoundByTheirIds) {
  struct CP {
    uint8_t a;
    int32_t b;
  };
  DDS_ExceptionCode_t ex = 0;
  DDS_TypeCodeFactory *f = DDS_TypeCodeFactory_get_instance();
  DDS_TypeCode *sparse = DDS_TypeCodeFactory_create_sparse_tc(f, "P", DDS_VALUE_MODIFIER_NONE, nullptr, &ex);
  ASSERT_NE(nullptr, sparse);
  DDS_TypeCode_add_member(sparse, "a", 5, &DDS_g_tc_octet, DDS_MEMBER_FLAG_REQUIRED, &ex);
  DDS_TypeCode_add_member(sparse, "b", 7, &DDS_g_tc_long, DDS_MEMBER_FLAG_REQUIRED, &ex);
  ASSERT_EQ(0, ex);
  // The support is given the clone and the original is deleted before use, so the type support has
  // to work from the copy alone.
  DDS_TypeCode *copy = DDS_TypeCodeFactory_clone_tc(f, sparse, &ex);
  DDS_TypeCodeFactory_delete_tc(f, sparse, nullptr);
  Support s(copy);
  ASSERT_TRUE(s.ok);
  // Records in the order b, a (the reader finds each by id), then the end marker.
  Encoder e;
  // A record is a 2-byte id, a 2-byte length and the value, and an id of 0 ends the list without a
  // length. Here b starts at 0 with its value at 4, a starts at 8 with its octet at 12, and the
  // marker lies at 14 after a byte of padding.
  e.put(2, 2, 7);
  e.put(2, 2, 4);
  e.put(4, 4, 0x01020304);
  e.put(2, 2, 5);
  e.put(2, 2, 1);
  e.put(1, 1, 0x2A);
  e.put(2, 2, 0);
  int32_t end = 0;
  ASSERT_TRUE(s.read(e.bytes, &end));
  EXPECT_EQ(0x2A, s.sample<CP>()->a);
  EXPECT_EQ(0x01020304, s.sample<CP>()->b);
  EXPECT_EQ(static_cast<int32_t>(e.bytes.size()), end) << "after the end marker";

  // Both members are required, so a well-formed list without id 5 is refused. No default is filled
  // in, unlike a final sample that ends early.
  Encoder missing;  // only b
  missing.put(2, 2, 7);
  missing.put(2, 2, 4);
  missing.put(4, 4, 9);
  missing.put(2, 2, 0);
  ApiLogCapture log;
  EXPECT_FALSE(s.read(missing.bytes));
  EXPECT_TRUE(log.contains("!CAN'T FIND MEMBER ID!!!!"));
}

// ---------------------------------------------------------------------------------------------
// The buffer
// ---------------------------------------------------------------------------------------------
TEST(SqlDeserialize, BufferGrowsByDoublingAndTrimsWhenAsked) {
  // Inline size 8 plus a heap maximum of 199990 + 2: the maximum is 200000.
  for (bool trim : {false, true}) {
    Support s(tctest::structOf("S", {M{"s", tctest::stringOf(199990)}}, QEX_CDR_TYPE_CODE_FINAL), 32768, trim);
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(200000u, s.ts.max_buffer_size);
    EXPECT_EQ(32768, s.capacity());
    // The text needs 99991 bytes beside the 8 inline ones. That is too much for 32768 and 65536
    // but fits 131072, hence exactly two growth steps, both below the maximum of 200000.
    Encoder big;
    putString(big, std::string(99990, 'z'));
    ApiLogCapture log;
    ASSERT_TRUE(s.read(big.bytes));
    EXPECT_EQ(99990u, strlen(s.sample<char *>()[0]));
    EXPECT_EQ(131072, s.capacity());
    EXPECT_TRUE(log.contains("DDS_SqlFilter_grow_deserialization_buffer: new size is 65536 bytes")) << log.text();
    EXPECT_TRUE(log.contains("DDS_SqlFilter_grow_deserialization_buffer: new size is 131072 bytes"));
    EXPECT_EQ(2, log.count("new size"));
    // Cleared so that the last check sees the lines of the second read alone.
    log.clear();
    Encoder small;
    putString(small, "a");
    ASSERT_TRUE(s.read(small.bytes));
    EXPECT_STREQ("a", s.sample<char *>()[0]);
    // With trimming the next read starts again from the initial 32768 bytes. Without it the buffer
    // keeps the size it has reached.
    EXPECT_EQ(trim ? 32768 : 131072, s.capacity()) << "trim " << trim;
    EXPECT_FALSE(log.contains("new size")) << "a sample that fits takes one attempt";
  }
}

TEST(SqlDeserialize, InitialSizeAndMaximum) {
  // A setting below the inline size: the inline size, with a status line.
  {
    ApiLogCapture log;
    Support s(tctest::structOf("S", {M{"a", D()}, M{"b", D()}}), 3);
    ASSERT_TRUE(s.ok);
    // Two doubles take 16 bytes inline, and the buffer can never be smaller than the inline part.
    EXPECT_EQ(16, s.capacity());
    EXPECT_TRUE(log.contains("DDS_SqlTypeSupport_create:Buffer max size of 3 is too small; using 16")) << log.text();
  }
  // 0xFFFFFFFF stands for the maximum, from which the buffer cannot grow.
  {
    Support s(tctest::structOf("S", {M{"s", tctest::stringOf(10)}}), 0xFFFFFFFF);
    ASSERT_TRUE(s.ok);
    // The same sum as for the large string above: 8 inline plus 10 + 2 for the text.
    EXPECT_EQ(20, s.capacity());
    ApiLogCapture log;
    EXPECT_FALSE(DDS_SqlFilter_grow_deserialization_buffer(&s.ts));
    EXPECT_TRUE(log.contains("!sample exceeds maximum total length"));
  }
  // A buffer grown to the maximum still too small (the sample lies about its bounds only in ways
  // the bound checks do not see: here the maximum is a setting below the true need).
  {
    Support s(tctest::structOf("S", {M{"s", tctest::stringOf(100)}}), 16);
    ASSERT_TRUE(s.ok);
    // Set after creation, which computes the true maximum. The 60 characters need 69 bytes with
    // the terminator and the inline pointer. The buffer goes from 16 to 32, then to 40 because
    // doubling to 64 is capped, and the next attempt to grow fails.
    s.ts.max_buffer_size = 40;
    Encoder e;
    putString(e, std::string(60, 'q'));
    ApiLogCapture log;
    EXPECT_FALSE(s.read(e.bytes));
    EXPECT_TRUE(log.contains("new size is 32 bytes"));
    EXPECT_TRUE(log.contains("new size is 40 bytes"));
    EXPECT_TRUE(log.contains("!sample exceeds maximum total length"));
    // A failed read leaves no sample behind, so a caller cannot mistake a partly filled one for a
    // result.
    EXPECT_EQ(nullptr, s.ts.sample);
  }
  ApiLogCapture log;
  EXPECT_FALSE(DDS_SqlFilter_deserialize(nullptr, nullptr));
  EXPECT_TRUE(log.contains("!precondition: type_plugin == ((void *)0)"));
  // Several arguments are null at once. The union map is the one reported for creation, and the
  // structure is left zeroed with nothing to finalize.
  DDS_SqlTypeSupport empty{};
  EXPECT_FALSE(DDS_SqlTypeSupport_create(&empty, nullptr, nullptr, nullptr, 0));
  EXPECT_TRUE(log.contains("!precondition: union_map == (0)"));
}

// ---------------------------------------------------------------------------------------------
// Evaluation on serialized samples
// ---------------------------------------------------------------------------------------------
// "id = 5" over FilterSample {__data: the user type through a pointer; __info}.
struct IdProgram {
  struct Block {
    DDS_SqlFilterProgram head{};
    alignas(8) DDS_UnsignedLong code[16]{};
    alignas(8) char paths[256]{};
  } block;

  // The path leads from the filter sample to its __data pointer, through that pointer, and on to
  // the offset of id in the user type. The record and its three steps are copied back to back into
  // the byte array.
  explicit IdProgram(uint32_t idOffset) {
    DDS_SqlFilterPathStep steps[3]{};
    steps[0].kind_and_count = DDS_SqlFilterPathStep_kindAndCount(DDS_SQLFILTER_STEP_OFFSET, 0);
    steps[0].a = offsetof(FilterSample, __data);
    steps[1].kind_and_count = DDS_SqlFilterPathStep_kindAndCount(DDS_SQLFILTER_STEP_DEREFERENCE, 1);
    steps[2].kind_and_count = DDS_SqlFilterPathStep_kindAndCount(DDS_SQLFILTER_STEP_OFFSET, 0);
    steps[2].a = idOffset;
    for (auto &st : steps) st.c = -1;
    DDS_SqlFilterPathRecord record{2, 0};
    memcpy(block.paths, &record, sizeof record);
    memcpy(block.paths + sizeof record, steps, sizeof steps);
    DDS_UnsignedLong *c = block.code;
    // Word 0 compares a long found by a path with an immediate long, word 1 is the path's position
    // in paths, and word 2 is the immediate 5. A true result must branch to word 5, which ends
    // with true, and a false one falls through to word 4.
    c[0] = DDS_SqlFilterWord_compare(DDS_SQLFILTER_OP_COMPARE, DDS_TK_LONG, DDS_TK_LONG, DDS_SQLFILTER_FORM_PATH,
                                     DDS_SQLFILTER_FORM_IMMEDIATE);
    c[1] = 0;
    c[2] = 5;
    c[3] = DDS_SqlFilterWord_branch(DDS_SQLFILTER_OP_BRANCH_TRUE, 6, 2);
    c[4] = DDS_SQLFILTER_WORD_END_FALSE;
    c[5] = DDS_SQLFILTER_WORD_END_TRUE;
    // The head points into its own block, so an IdProgram must not be copied or moved: the copy
    // would still use the arrays of the original.
    block.head.code = block.code;
    block.head.data = nullptr;
    block.head.paths = block.paths;
  }
};

TEST(SqlDeserialize, EvaluateOnSerializedReadsTheUserTypeInsideFilterSample) {
  M data{"__data", tctest::structOf("S", {M{"o", O()}, M{"id", L()}, M{"s", tctest::stringOf(8)}})};
  // Makes __data a pointer in the sample, which is what the dereference step of the program
  // expects.
  data.isPointer = 1;
  tctest::Owned tc(tctest::structOf("FilterSample", {data, M{"__info", L()}}));
  DDS_SqlTypeSupportGlobalUnionMap *map = DDS_SqlTypeSupportGlobalUnionMap_new();
  DDS_SqlTypeSupport_DynamicType *type = DDS_SqlTypeSupport_create_dynamic_type(tc.get(), &kAlign, map);
  ASSERT_NE(nullptr, type);
  // The octet o takes offset 0 and the long is aligned to 4, so id lies at 4 and the string
  // pointer at 8. The checks on ts.sample below use the same offsets.
  IdProgram program(4);
  // The support lives in the program: its plug-ins take memory from the program's buffer manager.
  DDS_SqlTypeSupport &ts = program.block.head.type_support;
  DDS_SqlFilterMemoryManagementQos mm{64, DDS_BOOLEAN_FALSE};
  ASSERT_TRUE(DDS_SqlTypeSupport_create_for_filter_sample(&ts, map, type, &mm));
  // The stream carries the user type alone and not the filter sample around it, so the plug-in
  // that reads samples must be that of the first member.
  EXPECT_EQ(ts.type_plugin->member[0]->type_plugin, ts.type_plugin->sample_plugin);
  struct Case {
    uint32_t id;
    bool malformed;
    bool passes;
  };
  // The malformed case has id 5, which would pass if it were evaluated, so false can come only
  // from the failed read. The last case repeats the first to show that the support still works
  // after that failure.
  for (const Case &c : {Case{5, false, true}, Case{6, false, false}, Case{5, true, false}, Case{5, false, true}}) {
    Encoder e;
    e.put(1, 1, 1);
    e.put(4, 4, c.id);
    // Twelve characters exceed the bound of 8, so the string is refused although its bytes are
    // complete.
    putString(e, c.malformed ? "far too long" : "ok");
    QEXCdrStream stream;
    QEXCdrStream_init(&stream);
    QEXCdrStream_set(&stream, reinterpret_cast<char *>(e.bytes.data()), static_cast<int32_t>(e.bytes.size()));
    ApiLogCapture log;
    EXPECT_EQ(c.passes, DDS_SqlFilter_evaluateOnSerialized(nullptr, &program.block.head, &stream, nullptr) != 0)
        << c.id << " " << c.malformed;
    if (c.malformed) {
      EXPECT_TRUE(log.contains("deserialization error: sample")) << log.text();
    } else {
      EXPECT_EQ(0, QEXCdrStream_getCurrentPositionOffset(&stream)) << "the caller's stream is unmoved";
      ASSERT_NE(nullptr, ts.sample);
      EXPECT_EQ(static_cast<int32_t>(c.id), reinterpret_cast<const int32_t *>(ts.sample)[1]);
      EXPECT_STREQ("ok", reinterpret_cast<char *const *>(ts.sample)[1]);
    }
  }
  // A program that reads only a related GUID needs no data: no stream is read.
  ts.same_guid_only = 1;
  // The program has to change too: the comparison would follow a path into a sample that does not
  // exist here.
  program.block.code[0] = DDS_SQLFILTER_WORD_END_TRUE;
  EXPECT_TRUE(DDS_SqlFilter_evaluateOnSerialized(nullptr, &program.block.head, nullptr, nullptr));
  EXPECT_EQ(nullptr, ts.sample);
  EXPECT_FALSE(DDS_SqlFilter_evaluateOnSerialized(nullptr, nullptr, nullptr, nullptr));
  // The support is finalized while the dynamic type and the map still exist, the same order as in
  // Support.
  DDS_SqlTypeSupport_finalize(&ts);
  DDS_SqlTypeSupport_finalize(&ts);  // idempotent
  DDS_SqlTypeSupport_delete_dynamic_type(type);
  DDS_SqlTypeSupportGlobalUnionMap_delete(map);
}

// Seeded mutations of valid samples (bytes flipped, cut short, lengths replaced): each either
// fails or gives a sample within its type's bounds; the address build checks every read.
TEST(SqlDeserialize, MutatedSamplesFailOrStayWithinBounds) {
  struct CO {
    int32_t a;
    int32_t *b;
    char *s;
    int32_t c;
  };
  Support final(manyKinds());
  // Both supports are reused over all rounds, so reads also follow failed ones and buffers left by
  // damaged samples.
  Support optional(optionalsType());
  ASSERT_TRUE(final.ok && optional.ok);
  Encoder opt = optionalsPresent();
  // The fixed seed gives the same generator sequence in every run, so a failure can be repeated.
  std::mt19937 rng(4711);
  int passed = 0, failed = 0;
  for (int round = 0; round < 4000; ++round) {
    const bool useFinal = round % 2 == 0;
    // Even rounds use the final type and odd ones the optional members. Every sixth round selects
    // the octet x in the union instead of the double y.
    std::vector<uint8_t> bytes = useFinal ? manyKindsBytes(round % 3 == 0 ? 1 : 2).bytes : opt.bytes;
    switch (rng() % 3) {
      case 0: bytes[rng() % bytes.size()] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
      // The remainder is below the current size, so the sample always loses at least one byte and
      // may become empty.
      case 1: bytes.resize(rng() % bytes.size()); break;
      default: {
        // The position is a multiple of 4, where lengths, counts and headers lie, and the 4 bytes
        // stay inside the vector. Half of the replacements are below 64 and so close to the bounds
        // of these types, where a slip by one would show.
        size_t at = (rng() % (bytes.size() / 4)) * 4;
        uint32_t v = rng() % 2 ? rng() : rng() % 64;
        memcpy(bytes.data() + at, &v, 4);
      }
    }
    Support &s = useFinal ? final : optional;
    if (!s.read(bytes)) {
      ++failed;
      continue;
    }
    ++passed;
    if (useFinal) {
      const CS *v = s.sample<CS>();
      ASSERT_NE(nullptr, v->name);
      EXPECT_LE(strlen(v->name), 20u);
      EXPECT_LE(reinterpret_cast<const QEXCdrSequenceHeader *>(&v->q)->_length, 5u);
      ASSERT_NE(nullptr, v->w);
    } else {
      const CO *v = s.sample<CO>();
      // Null is a valid result here, since a mutation can turn a present optional member into an
      // absent one.
      if (v->s != nullptr) {
        EXPECT_LE(strlen(v->s), 8u);
      }
    }
  }
  // Without these two counts the loop would also succeed if every sample failed, or if the
  // mutations did no damage at all.
  EXPECT_GT(passed, 100);
  EXPECT_GT(failed, 100);
}

// Every allocation of the set-up failing in turn: false, nothing leaked.
TEST(SqlDeserialize, SetUpAllocationFailuresGiveFalse) {
  tctest::Owned tc(manyKinds());
  ApiLogCapture log;
  bool built = false;
  // Each round lets the failure strike one allocation later, until creation gets through. The
  // limit of 500 ends the loop if that never happens, and the last check then fails.
  for (int64_t n = 0; n < 500 && !built; ++n) {
    DDS_SqlTypeSupportGlobalUnionMap *map = DDS_SqlTypeSupportGlobalUnionMap_new();
    DDS_SqlTypeSupport_DynamicType *t = DDS_SqlTypeSupport_create_dynamic_type(tc.get(), &kAlign, map);
    ASSERT_NE(nullptr, t);
    DDS_SqlTypeSupport ts{};
    DDS_SqlFilterMemoryManagementQos mm{1024, 0};
    // Armed only after the map and the dynamic type exist, so the failures hit creation of the
    // support alone. It is switched off right after the call, before checks and clean-up can
    // allocate.
    QEXOsapiHeap_setFailureCountdown(n);
    built = DDS_SqlTypeSupport_create(&ts, map, t, &mm, 0) != 0;
    QEXOsapiHeap_setFailureCountdown(-1);
    if (built) {
      EXPECT_NE(nullptr, ts.sample);
    }
    // Runs after a failed creation as well and has to release whatever was made up to the failing
    // allocation. This relies on ts having been zeroed, so parts never reached are recognized as
    // absent.
    DDS_SqlTypeSupport_finalize(&ts);
    DDS_SqlTypeSupport_delete_dynamic_type(t);
    DDS_SqlTypeSupportGlobalUnionMap_delete(map);
  }
  EXPECT_TRUE(built);
}

}  // namespace
