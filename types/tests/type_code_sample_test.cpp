// Default samples of types, written or sized, and the default discriminator of unions.
#include <gtest/gtest.h>

#include "testsupport/hex.h"
#include "types/tests/type_code_builder.h"
#include "types/type_code.h"

namespace {

using tctest::M;
using tctest::Owned;

// The buffer starts out filled with 0x55, so padding that the call skips without clearing shows up
// as 55 in the hex text. The text covers just the bytes up to the stream's position after the
// call, and a refusal gives "failed", which no expected hex string matches.
std::string written(const QEXCdrTypeCode *tc, uint8_t endian = QEX_CDR_LITTLE_ENDIAN) {
  std::vector<char> buffer(256, '\x55');
  QEXCdrStream stream;
  QEXCdrStream_init(&stream);
  QEXCdrStream_set(&stream, buffer.data(), static_cast<int32_t>(buffer.size()));
  QEXCdrStream_setEndian(&stream, endian);
  if (!QEXCdrTypeCode_initSerializedSample(tc, 0, nullptr, &stream)) return "failed";
  return korvane::test::hexOf(buffer.data(), static_cast<size_t>(stream._currentPosition - buffer.data()), "");
}

// The size is both input and output: it goes in as the offset where the sample would start and
// comes back as the offset of its end. The difference therefore includes any alignment padding
// before the first value. 0xFFFFFFFF stands for a refused call.
uint32_t sized(const QEXCdrTypeCode *tc, uint8_t header, uint32_t from = 0) {
  uint32_t size = from;
  return QEXCdrTypeCode_initSerializedSample(tc, header, &size, nullptr) ? size - from : 0xFFFFFFFFu;
}

TEST(TypeCodeDefaultSample, StructsArraysStringsAndEnums) {
  Owned s(tctest::structOf("S", {M{"a", &QEX_CDR_SHORT_TYPE_CODE}, M{"b", &QEX_CDR_DOUBLE_TYPE_CODE}}));
  // The short ends at offset 2 and the double starts at a multiple of 8, hence six zero bytes
  // between them and 16 bytes in all.
  EXPECT_EQ("0000" "000000000000" "0000000000000000", written(s.get()));
  EXPECT_EQ(16u, sized(s.get(), 0));
  Owned e(tctest::enumOf("E", {{"FIRST", 7}, {"SECOND", 9}}));
  EXPECT_EQ("00000007", written(e.get(), QEX_CDR_BIG_ENDIAN));
  Owned text(tctest::structOf("T", {M{"c", &QEX_CDR_CHAR_TYPE_CODE}, M{"s", tctest::stringOf(8)},
                                    M{"w", tctest::stringOf(8, true)}, M{"q", tctest::sequenceOf(&QEX_CDR_LONG_TYPE_CODE, 3)},
                                    M{"d", &QEX_CDR_LONGDOUBLE_TYPE_CODE}}));
  // char, padding, string length 1 and its zero, padding, wide length 1 and its zero, sequence
  // length 0 at 20, long double at 24.
  EXPECT_EQ("00" "000000" "01000000" "00" "000000" "01000000" "00000000" "00000000"
            "00000000000000000000000000000000",
            written(text.get()));
  // The long double adds its 16 bytes at offset 24, which is a multiple of 8 but not of 16;
  // aligning it to 16 would give 48 here.
  EXPECT_EQ(40u, sized(text.get(), 0));
  Owned array(tctest::arrayOf(&QEX_CDR_SHORT_TYPE_CODE, {2, 3}));
  EXPECT_EQ(std::string(24, '0'), written(array.get()));
  EXPECT_EQ(13u, sized(array.get(), 0, 1));  // one byte of padding, then 12
  // A huge array is sized without a walk per element; past 32 bits it fails.
  Owned huge(tctest::arrayOf(&QEX_CDR_LONG_TYPE_CODE, {1000, 1000, 1000}));
  // 1000 * 1000 * 1000 elements of 4 bytes make 4000000000, still below 2^32 = 4294967296. The
  // same count of 8-byte elements does not fit, so the next case expects the helper's failure
  // value.
  EXPECT_EQ(4000000000u, sized(huge.get(), 0));
  Owned tooHuge(tctest::arrayOf(&QEX_CDR_LONGLONG_TYPE_CODE, {1000, 1000, 1000}));
  EXPECT_EQ(0xFFFFFFFFu, sized(tooHuge.get(), 0));
  tctest::LogCapture log;
  uint32_t size = 0;
  QEXCdrStream stream;
  // The stream is not initialized here, so this call and the next rely on the arguments being
  // checked before the stream is touched. Member headers can be asked for in size mode alone, and
  // a size and a stream exclude each other.
  EXPECT_FALSE(QEXCdrTypeCode_initSerializedSample(s.get(), 1, nullptr, &stream));
  EXPECT_TRUE(log.contains("considerMemberHeader && cdrSize == ((void *)0)"));
  EXPECT_FALSE(QEXCdrTypeCode_initSerializedSample(s.get(), 0, &size, &stream));
  EXPECT_TRUE(log.contains("cdrSize != ((void *)0) && stream != ((void *)0)"));
  Owned alias(tctest::aliasOf("A", &QEX_CDR_LONG_TYPE_CODE));
  EXPECT_FALSE(QEXCdrTypeCode_initPrimitiveSampleToDefault(alias.get(), &size, nullptr));
  EXPECT_TRUE(log.contains("kind == QEX_CDR_TK_ALIAS"));
  EXPECT_EQ(4u, sized(alias.get(), 0));
}

TEST(TypeCodeDefaultSample, MemberHeadersOfMutableTypes) {
  M optional{"o", &QEX_CDR_LONG_TYPE_CODE};
  optional.flags = 0;
  Owned s(tctest::structOf("S", {M{"a", &QEX_CDR_LONG_TYPE_CODE}, optional, M{"b", &QEX_CDR_LONG_TYPE_CODE}},
                           QEX_CDR_TYPE_CODE_MUTABLE));
  // Two required longs with 4-byte headers, one optional long without, the list end.
  EXPECT_EQ(8u + 4u + 8u + 4u, sized(s.get(), 1));
  EXPECT_EQ(12u, sized(s.get(), 0));
  // An id above 0x3F00, and a string member, take the extended header.
  Owned far(tctest::structOf("F", {M{"a", &QEX_CDR_LONG_TYPE_CODE}, M{"s", tctest::stringOf(4)}}, QEX_CDR_TYPE_CODE_MUTABLE));
  far->_members[0]._id = 0x3F01;
  // The string of bound 4 counts as 4 bytes of length plus its closing zero, 5 in all. The 3 bytes
  // after it align the list end, which brings the total to 40.
  EXPECT_EQ((12u + 4u) + (12u + 5u) + 3u + 4u, sized(far.get(), 1));
  EXPECT_TRUE(QEXCdrTypeCode_needsExtendedMemberHeader(QEX_CDR_TK_LONG, 0x3F01));
  EXPECT_FALSE(QEXCdrTypeCode_needsExtendedMemberHeader(QEX_CDR_TK_ENUM, 0x3F00));
  EXPECT_TRUE(QEXCdrTypeCode_needsExtendedMemberHeader(QEX_CDR_TK_STRING, 1));
  // A mutable union: a short header for the discriminator, a header for the member, the list end.
  M a{"a", &QEX_CDR_LONG_TYPE_CODE};
  a.labels = {0};
  Owned u(tctest::unionOf("U", &QEX_CDR_LONG_TYPE_CODE, -1, {a}, QEX_CDR_TYPE_CODE_MUTABLE));
  EXPECT_EQ(8u + 8u + 4u, sized(u.get(), 1));
}

struct DiscriminatorCase {
  const char *what;
  QEXCdrTypeCode *discriminator;
  int32_t defaultIndex;
  std::vector<std::vector<int32_t>> labels;  // per member
  int32_t value;
  int32_t member;
};

TEST(TypeCodeDefaultDiscriminator, Table) {
  auto rgb = [] { return tctest::enumOf("RGB", {{"R", 5}, {"G", 6}, {"B", 7}}); };
  // With a default member, the answer is a value no label uses: labels 0, 1 and 3 give 2, and an
  // enum gives its first free enumerator, so with R = 5 taken the answer is G = 6. If every enum
  // or boolean value is taken, or there is no default member (index -1), the smallest label and
  // its member win. In the tie, -4 occurs in members 0 and 1, and member 0 is kept.
  const DiscriminatorCase table[] = {
      {"labels 1 and 2 with a default member", &QEX_CDR_LONG_TYPE_CODE, 1, {{1}, {2}}, 0, 1},
      {"labels 0, 1 and 3", &QEX_CDR_LONG_TYPE_CODE, 2, {{0, 1}, {3}, {}}, 2, 2},
      {"enum with every ordinal used", tctest::enumOf("E", {{"A", 0}, {"B", 1}, {"C", 2}}), 0, {{1, 0}, {2}}, 0, 0},
      {"enum with a free enumerator", rgb(), 1, {{5}, {}, {6}}, 7, 1},
      {"enum whose free value is not 0", rgb(), 0, {{}, {5}}, 6, 0},
      {"no default member: the smallest label", &QEX_CDR_LONG_TYPE_CODE, -1, {{5}, {-1}}, -1, 1},
      {"a tie keeps the earlier member", &QEX_CDR_LONG_TYPE_CODE, -1, {{3, -4}, {-4}}, -4, 0},
      {"boolean with both values used", &QEX_CDR_BOOLEAN_TYPE_CODE, 1, {{1}, {}, {0}}, 0, 2},
      {"boolean with a free value", &QEX_CDR_BOOLEAN_TYPE_CODE, 1, {{0}, {}}, 1, 1},
      {"through an alias", tctest::aliasOf("D", &QEX_CDR_SHORT_TYPE_CODE), 0, {{}, {0, 1}}, 2, 0},
  };
  for (const DiscriminatorCase &c : table) {
    SCOPED_TRACE(c.what);
    std::vector<M> members;
    const char *names[] = {"m0", "m1", "m2"};
    // The member types differ in kind, so comparing the kind of the returned type shows which
    // member was really selected.
    QEXCdrTypeCode *types[] = {&QEX_CDR_LONG_TYPE_CODE, &QEX_CDR_SHORT_TYPE_CODE, &QEX_CDR_OCTET_TYPE_CODE};
    for (size_t i = 0; i < c.labels.size(); ++i) {
      M m{names[i], types[i]};
      m.labels = c.labels[i];
      members.push_back(m);
    }
    Owned u(tctest::unionOf("U", c.discriminator, c.defaultIndex, members));
    std::vector<char> bytes = tctest::serialize(u.get(), QEX_CDR_BIG_ENDIAN);
    for (const QEXCdrTypeCode *tc : {static_cast<const QEXCdrTypeCode *>(u.get()), tctest::asTypeCode(bytes)}) {
      const QEXCdrTypeCode *type = nullptr;
      int32_t value = 99, id = 99;
      ASSERT_TRUE(QEXCdrTypeCode_selectDefaultDiscriminator(tc, &type, &value, &id));
      EXPECT_EQ(c.value, value);
      // Union member ids start at 1, while the table gives the member's index from 0.
      EXPECT_EQ(c.member + 1, id);
      QEXCdrTCKind kind, expected;
      ASSERT_TRUE(QEXCdrTypeCode_get_kind(type, &kind));
      ASSERT_TRUE(QEXCdrTypeCode_get_kind(types[c.member], &expected));
      EXPECT_EQ(expected, kind);
    }
  }
  // The default sample of a union: the discriminator, then the selected member's default.
  M a{"a", &QEX_CDR_OCTET_TYPE_CODE};
  a.labels = {0};
  M b{"b", &QEX_CDR_LONG_TYPE_CODE};
  b.labels = {1};
  Owned u(tctest::unionOf("U", &QEX_CDR_SHORT_TYPE_CODE, 1, {a, b}));
  // Labels 0 and 1 are taken, so the short discriminator becomes 2. Two bytes of padding then
  // align the long of b, the default member, which is zero.
  EXPECT_EQ("0200" "0000" "00000000", written(u.get()));
  Owned empty(tctest::unionOf("U", &QEX_CDR_LONG_TYPE_CODE, -1, {}));
  int32_t value = 0;
  EXPECT_FALSE(QEXCdrTypeCode_selectDefaultDiscriminator(empty.get(), nullptr, &value, nullptr));
}

}  // namespace
