// Type-code accessors over both forms: the serialized example byte for byte, one table of types whose
// static and serialized forms (in both byte orders) answer every accessor alike, the accessors' own
// rules, and the check of serialized type codes received from a peer.
#include "types/type_code.h"

#include <gtest/gtest.h>

#include <functional>

#include "testsupport/hex.h"
#include "types/tests/type_code_builder.h"

namespace {

using tctest::M;
using tctest::Owned;

// struct P { long x; } as the format lays it out, little-endian.
const std::string EXAMPLE_LE =
    "0a000080" "2400" "0000" "02000000" "5000" "0000" "01000000" "1400" "0000" "02000000" "7800" "00" "00" "ffff"
    "00" "00" "02000080" "0000";
const std::string EXAMPLE_BE =
    "8000000a" "0024" "0000" "00000002" "5000" "0000" "00000001" "0014" "0000" "00000002" "7800" "00" "00" "ffff"
    "00" "00" "80000002" "0000";

std::string hex(const std::vector<char> &bytes) { return korvane::test::hexOf(bytes.data(), bytes.size(), ""); }
using korvane::test::fromHex;

TEST(TypeCodeFormat, FortyTwoByteExampleInBothByteOrders) {
  Owned p(tctest::structOf("P", {M{"x", &QEX_CDR_LONG_TYPE_CODE}}));
  std::vector<char> le = tctest::serialize(p.get(), QEX_CDR_LITTLE_ENDIAN);
  std::vector<char> be = tctest::serialize(p.get(), QEX_CDR_BIG_ENDIAN);
  ASSERT_EQ(42u, le.size());
  EXPECT_EQ(EXAMPLE_LE, hex(le));
  EXPECT_EQ(EXAMPLE_BE, hex(be));
  EXPECT_EQ(42, QEXCdrTypeCode_length(tctest::asTypeCode(le)));
  EXPECT_EQ(42, QEXCdrTypeCode_length(tctest::asTypeCode(be)));
  EXPECT_EQ(-1, QEXCdrTypeCode_length(p.get()));
  // The given bytes read back as the type they describe.
  for (const std::string &text : {EXAMPLE_LE, EXAMPLE_BE}) {
    std::vector<char> bytes = fromHex(text);
    const QEXCdrTypeCode *tc = tctest::asTypeCode(bytes);
    ASSERT_TRUE(QEXCdrTypeCode_validateStream(bytes.data(), 42, nullptr));
    EXPECT_STREQ("P", QEXCdrTypeCode_get_name(tc));
    EXPECT_STREQ("x", QEXCdrTypeCode_get_member_name(tc, 0));
    QEXCdrTCKind kind;
    ASSERT_TRUE(QEXCdrTypeCode_get_kind(QEXCdrTypeCode_get_member_type(tc, 0), &kind));
    EXPECT_EQ(QEX_CDR_TK_LONG, kind);
    uint8_t equal = 0;
    ASSERT_TRUE(QEXCdrTypeCode_equal(tc, p.get(), &equal));
    EXPECT_TRUE(equal);
  }
}

// The types of the parity table: each built statically as the serialized form gives it back.
struct Case {
  const char *what;
  std::function<QEXCdrTypeCode *()> build;
};

QEXCdrTypeCode *colour() { return tctest::enumOf("Colour", {{"RED", 7}, {"GREEN", 8}, {"BLUE", 20}}, QEX_CDR_TYPE_CODE_FINAL); }

QEXCdrTypeCode *sparseType() {
  QEXCdrTypeCode *tc = tctest::newTypeCode(QEX_CDR_TK_SPARSE, "Sp");
  tc->_typeCode = &QEX_CDR_NULL_TYPE_CODE;
  tc->_typeModifier = QEX_CDR_VM_CUSTOM;
  M a{"a", &QEX_CDR_LONG_TYPE_CODE};
  a.id = 4;
  a.flags = QEX_CDR_TYPE_CODE_KEY_MEMBER;
  a.visibility = QEX_CDR_PRIVATE_MEMBER;
  M b{"b", &QEX_CDR_SHORT_TYPE_CODE};
  b.id = 9;
  b.flags = 0;
  b.bits = 3;
  tctest::setMembers(tc, {a, b});
  return tc;
}

const std::vector<Case> &cases() {
  static const std::vector<Case> table = {
      {"long", [] { return &QEX_CDR_LONG_TYPE_CODE; }},
      {"struct P", [] { return tctest::structOf("P", {M{"x", &QEX_CDR_LONG_TYPE_CODE}}); }},
      {"mutable struct with key, pointer and bitfield",
       [] {
         M key{"id", &QEX_CDR_ULONGLONG_TYPE_CODE};
         key.flags = QEX_CDR_TYPE_CODE_KEY_MEMBER;
         M ptr{"next", tctest::stringOf(32)};
         ptr.isPointer = 1;
         M bits{"flags", &QEX_CDR_OCTET_TYPE_CODE};
         bits.bits = 5;
         return tctest::structOf("m::S", {key, ptr, bits, M{"w", tctest::stringOf(9, true)}}, QEX_CDR_TYPE_CODE_MUTABLE);
       }},
      {"final enum", colour},
      {"union over an enum",
       [] {
         M a{"a", &QEX_CDR_LONG_TYPE_CODE};
         a.labels = {7};
         M b{"b", tctest::sequenceOf(&QEX_CDR_DOUBLE_TYPE_CODE, 4)};
         b.labels = {8, 20};
         b.isPointer = 1;
         return tctest::unionOf("U", colour(), 1, {a, b});
       }},
      {"sequence of arrays",
       [] { return tctest::sequenceOf(tctest::arrayOf(&QEX_CDR_SHORT_TYPE_CODE, {2, 3, 4}), 100); }},
      {"one-dimensional array", [] { return tctest::arrayOf(&QEX_CDR_CHAR_TYPE_CODE, {16}); }},
      {"alias pointer of a final struct",
       [] {
         return tctest::aliasOf("A", tctest::structOf("F", {M{"f", &QEX_CDR_FLOAT_TYPE_CODE}}, QEX_CDR_TYPE_CODE_FINAL),
                                1);
       }},
      {"value with a base through an alias",
       [] {
         QEXCdrTypeCode *base = tctest::valueOf("B", nullptr, QEX_CDR_VM_NONE,
                                                {M{"b0", &QEX_CDR_LONG_TYPE_CODE}, M{"b1", &QEX_CDR_LONG_TYPE_CODE},
                                                 M{"b2", &QEX_CDR_LONG_TYPE_CODE}});
         M k{"k", &QEX_CDR_BOOLEAN_TYPE_CODE};
         k.flags = QEX_CDR_TYPE_CODE_KEY_MEMBER;
         k.visibility = QEX_CDR_PRIVATE_MEMBER;
         return tctest::valueOf("D", tctest::aliasOf("BA", base), QEX_CDR_VM_TRUNCATABLE,
                                {M{"d0", &QEX_CDR_WCHAR_TYPE_CODE}, M{"d1", &QEX_CDR_LONGDOUBLE_TYPE_CODE}, k}, 3);
       }},
      {"sparse with inline representations", sparseType},
      {"struct without members", [] { return tctest::structOf("E", {}); }},
  };
  return table;
}

TEST(TypeCodeAccessors, StaticAndStreamFormsAnswerAlike) {
  tctest::LogCapture quiet;  // the accessors' refusals of other kinds are logged
  for (const Case &c : cases()) {
    SCOPED_TRACE(c.what);
    Owned tc(c.build());
    const std::string expected = tctest::dump(tc.get());
    for (uint8_t endian : {QEX_CDR_LITTLE_ENDIAN, QEX_CDR_BIG_ENDIAN}) {
      int ok = 0;
      std::vector<char> bytes = tctest::serialize(tc.get(), endian, &ok);
      ASSERT_TRUE(ok);
      ASSERT_TRUE(QEXCdrTypeCode_validateStream(bytes.data(), static_cast<uint32_t>(bytes.size()), nullptr));
      EXPECT_EQ(expected, tctest::dump(tctest::asTypeCode(bytes))) << "byte order " << int(endian);
    }
  }
}

TEST(TypeCodeAccessors, StreamFormRules) {
  tctest::LogCapture log;
  Owned value(cases()[8].build());
  std::vector<char> bytes = tctest::serialize(value.get(), QEX_CDR_BIG_ENDIAN);
  const QEXCdrTypeCode *tc = tctest::asTypeCode(bytes);
  // Member 2 of a value whose base (through an alias) has 3 members has id 5.
  int32_t id = 0;
  ASSERT_TRUE(QEXCdrTypeCode_get_representation_id(tc, 2, 0, &id));
  EXPECT_EQ(5, id);
  // Non-key members of the stream form are required; the flags say so.
  uint8_t flags = 0;
  ASSERT_TRUE(QEXCdrTypeCode_get_member_flags(tc, 0, &flags));
  EXPECT_EQ(0x2, flags);
  // No member records in the stream form, without a log; names point into the bytes.
  log.clear();
  EXPECT_EQ(nullptr, QEXCdrTypeCode_get_member(tc, 0));
  EXPECT_TRUE(log.all().empty());
  const char *name = QEXCdrTypeCode_get_member_name(tc, 0);
  EXPECT_TRUE(name > bytes.data() && name < bytes.data() + bytes.size());

  Owned u(cases()[4].build());
  std::vector<char> ub = tctest::serialize(u.get(), QEX_CDR_LITTLE_ENDIAN);
  ASSERT_TRUE(QEXCdrTypeCode_get_representation_id(tctest::asTypeCode(ub), 0, 0, &id));
  EXPECT_EQ(1, id);
  ASSERT_TRUE(QEXCdrTypeCode_get_member_flags(tctest::asTypeCode(ub), 1, &flags));
  EXPECT_EQ(0, flags);
  // Label index out of range, member index out of range.
  int32_t label = 0;
  EXPECT_FALSE(QEXCdrTypeCode_get_member_label(tctest::asTypeCode(ub), 1, 2, &label));
  EXPECT_TRUE(log.contains("labelCount <=0 || labelIndex<0 || labelIndex>=labelCount"));
  EXPECT_FALSE(QEXCdrTypeCode_get_member_label(tctest::asTypeCode(ub), 2, 0, &label));
  EXPECT_TRUE(log.contains("memberCount <=0 || memberIndex<0 || memberIndex>=memberCount"));
}

TEST(TypeCodeAccessors, KindsLengthsAndChecks) {
  tctest::LogCapture log;
  QEXCdrExtensibilityKind ext;
  Owned seq(tctest::sequenceOf(&QEX_CDR_LONG_TYPE_CODE, 3));
  ASSERT_TRUE(QEXCdrTypeCode_get_extensibility_kind(seq.get(), &ext));
  EXPECT_EQ(MUTABLE_EXTENSIBILITY, ext);
  ASSERT_TRUE(QEXCdrTypeCode_get_extensibility_kind(&QEX_CDR_LONG_TYPE_CODE, &ext));
  EXPECT_EQ(FINAL_EXTENSIBILITY, ext);
  Owned alias(cases()[7].build());
  ASSERT_TRUE(QEXCdrTypeCode_get_extensibility_kind(alias.get(), &ext));
  EXPECT_EQ(FINAL_EXTENSIBILITY, ext);
  Owned both(tctest::structOf("B", {}, QEX_CDR_TYPE_CODE_FINAL | QEX_CDR_TYPE_CODE_MUTABLE));
  ASSERT_TRUE(QEXCdrTypeCode_get_extensibility_kind(both.get(), &ext));
  EXPECT_EQ(FINAL_EXTENSIBILITY, ext);

  Owned array(tctest::arrayOf(&QEX_CDR_LONG_TYPE_CODE, {2, 3, 4}));
  uint32_t length = 0;
  ASSERT_TRUE(QEXCdrTypeCode_get_length(array.get(), &length));
  EXPECT_EQ(2u, length);
  EXPECT_FALSE(QEXCdrTypeCode_get_array_dimension(array.get(), 3, &length));
  EXPECT_TRUE(log.contains("dimensionCount <=0 || index<0 || index>=dimensionCount"));

  Owned empty(tctest::structOf("E", {}));
  const char *name = QEXCdrTypeCode_get_member_name(empty.get(), 0);
  EXPECT_EQ(nullptr, name);
  EXPECT_TRUE(log.contains("memberCount <=0 || memberIndex<0 || memberIndex>=memberCount"));
  QEXCdrTCKind kind;
  const QEXCdrTypeCode *base = QEXCdrTypeCode_get_concrete_base_type(empty.get());
  ASSERT_TRUE(base != nullptr && QEXCdrTypeCode_get_kind(base, &kind));
  EXPECT_EQ(QEX_CDR_TK_NULL, kind);

  log.clear();
  EXPECT_EQ(nullptr, QEXCdrTypeCode_get_member_type(&QEX_CDR_LONG_TYPE_CODE, 0));
  EXPECT_TRUE(log.contains("kind != QEX_CDR_TK_STRUCT && kind != QEX_CDR_TK_UNION && kind != QEX_CDR_TK_VALUE"));
  uint32_t count = 0;
  EXPECT_FALSE(QEXCdrTypeCode_get_member_count(nullptr, &count));
  EXPECT_TRUE(log.contains("self == ((void *)0) || count == ((void *)0)"));

  // Raw bytes carry no length in the serialized form.
  QEXCdrTypeCode raw{};
  raw._kind = QEX_CDR_TK_RAW_BYTES;
  raw._length = 12;
  ASSERT_TRUE(QEXCdrTypeCode_get_length(&raw, &length));
  EXPECT_EQ(12u, length);
  std::vector<char> rawBytes = tctest::serialize(&raw, QEX_CDR_LITTLE_ENDIAN);
  EXPECT_EQ(6u, rawBytes.size());
  EXPECT_FALSE(QEXCdrTypeCode_get_length(tctest::asTypeCode(rawBytes), &length));

  uint8_t keyed = 1;
  Owned sparse(sparseType());
  ASSERT_TRUE(QEXCdrTypeCode_is_keyed(sparse.get(), &keyed));
  EXPECT_TRUE(keyed);
  Owned p(tctest::structOf("P", {M{"x", &QEX_CDR_LONG_TYPE_CODE}}));
  ASSERT_TRUE(QEXCdrTypeCode_is_keyed(p.get(), &keyed));
  EXPECT_FALSE(keyed);
}

TEST(TypeCodeAccessors, SparseRepresentations) {
  tctest::LogCapture quiet;
  Owned tc(sparseType());
  QEXCdrTypeCodeRepresentation reps[2] = {{4, 0, -1, &QEX_CDR_LONG_TYPE_CODE}, {0x10005, 1, 7, &QEX_CDR_OCTET_TYPE_CODE}};
  tc->_members[0]._representations = reps;
  tc->_members[0]._representationCount = 2;
  std::vector<char> bytes = tctest::serialize(tc.get(), QEX_CDR_BIG_ENDIAN);
  const QEXCdrTypeCode *stream = tctest::asTypeCode(bytes);
  int32_t id = 0;
  ASSERT_TRUE(QEXCdrTypeCode_get_representation_id(tc.get(), 0, 1, &id));
  EXPECT_EQ(0x10005, id);
  // The serialized form keeps the low 16 bits of an id.
  ASSERT_TRUE(QEXCdrTypeCode_get_representation_id(stream, 0, 1, &id));
  EXPECT_EQ(5, id);
  uint8_t pointer = 0;
  int16_t bits = 0;
  ASSERT_TRUE(QEXCdrTypeCode_is_representation_pointer(stream, 0, 1, &pointer));
  ASSERT_TRUE(QEXCdrTypeCode_get_representation_bitfield_bits(stream, 0, 1, &bits));
  EXPECT_EQ(1, pointer);
  EXPECT_EQ(7, bits);
  QEXCdrStream s;
  QEXCdrTypeCode_initStreamReader(stream, &s);
  ASSERT_TRUE(QEXCdrTypeCode_gotoStreamRepresentation(&s, 0, 1));
  uint16_t rawId = 0;
  QEXCdrStream_deserialize2ByteFast(&s, &rawId);
  EXPECT_EQ(5, rawId);
  tc->_members[0]._representations = nullptr;  // not the destroyer's to free
}

// ---------------------------------------------------------------------------------------------
// Type codes from a peer
// ---------------------------------------------------------------------------------------------
std::vector<std::vector<char>> examples() {
  std::vector<std::vector<char>> out;
  for (const Case &c : cases()) {
    Owned tc(c.build());
    for (uint8_t endian : {QEX_CDR_LITTLE_ENDIAN, QEX_CDR_BIG_ENDIAN}) {
      out.push_back(tctest::serialize(tc.get(), endian));
    }
  }
  return out;
}

// Every query that a consumer of a checked type code may make, so that a missed bound shows.
void exercise(const QEXCdrTypeCode *tc) {
  (void)tctest::dump(tc);
  uint8_t answer = 0;
  QEXCdrTypeCode_equal(tc, tc, &answer);
  QEXCdrTypeCode_is_serializable(tc, &answer);
  QEXCdrTypeCodeUtils_type_uses_inheritance(tc, &answer);
}

TEST(TypeCodeFromPeer, EveryTruncatedPrefixIsRefusedInsideItsBlock) {
  tctest::LogCapture quiet;
  REDAFastBufferPool *pool = REDAFastBufferPool_new(70000, 8, &REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT);
  ASSERT_NE(nullptr, pool);
  for (const std::vector<char> &full : examples()) {
    for (size_t length = 0; length <= full.size(); ++length) {
      tctest::ExactBlock block(full.data(), length);
      uint32_t total = 0;
      const int valid = QEXCdrTypeCode_validateStream(block.data.get(), static_cast<uint32_t>(length), &total);
      EXPECT_EQ(length == full.size(), valid != 0) << "prefix of " << length << " of " << full.size();
      // The reader takes the stream's window as the parameter that carried the type code.
      QEXCdrStream stream;
      QEXCdrStream_init(&stream);
      QEXCdrStream_set(&stream, block.data.get(), static_cast<int32_t>(length));
      QEXCdrTypeCode *copy = nullptr;
      const int read = QEXCdrTypeCode_deserializeTypeCode(nullptr, &copy, &stream, pool);
      EXPECT_EQ(valid, read);
      if (read) {
        EXPECT_EQ(full.size(), total);
        EXPECT_EQ(0, memcmp(copy, full.data(), full.size()));
        exercise(copy);
        REDAFastBufferPool_returnBuffer(pool, copy);
      }
    }
  }
  REDAFastBufferPool_delete(pool);
}

// Rewrites the 16-bit field at offset in the byte order of the bytes.
void put16(std::vector<char> &bytes, size_t offset, uint16_t value, bool bigEndian) {
  if (bigEndian) value = __builtin_bswap16(value);
  memcpy(bytes.data() + offset, &value, 2);
}

TEST(TypeCodeFromPeer, NestedLengthsPastTheirParentAreRefused) {
  for (bool big : {false, true}) {
    std::vector<char> bytes = fromHex(big ? EXAMPLE_BE : EXAMPLE_LE);
    ASSERT_TRUE(QEXCdrTypeCode_validateStream(bytes.data(), 42, nullptr));
    struct Mutation {
      const char *what;
      size_t offset;
      uint16_t value;
    };
    const Mutation mutations[] = {
        {"body length past the parameter", 4, 37},
        {"member length past the body", 20, 21},
        {"nested body past the member and the parent", 40, 4},
        {"name length past the member", 24, 0},  // rewritten below as a 32-bit length
    };
    for (const Mutation &m : mutations) {
      SCOPED_TRACE(m.what);
      std::vector<char> bad = bytes;
      if (m.offset == 24) {
        uint32_t len = big ? __builtin_bswap32(30u) : 30u;
        memcpy(bad.data() + 24, &len, 4);
      } else {
        put16(bad, m.offset, m.value, big);
      }
      // The parameter is larger than the type code: the nested lengths alone must not be trusted.
      std::vector<char> parameter = bad;
      parameter.resize(64, 0);
      tctest::ExactBlock block(parameter.data(), m.offset == 4 ? bad.size() : parameter.size());
      EXPECT_FALSE(QEXCdrTypeCode_validateStream(block.data.get(), static_cast<uint32_t>(block.size), nullptr));
    }
    // A nested type code must be serialized: bytes that read as a static record are refused.
    std::vector<char> bad = bytes;
    memset(bad.data() + 36, 0, 4);
    bad[big ? 39 : 36] = 2;
    EXPECT_FALSE(QEXCdrTypeCode_validateStream(bad.data(), 42, nullptr));
    // A nested type code in the other byte order is read by its own marker.
    std::vector<char> mixed = bytes;
    uint32_t swappedKind = big ? 0x80000002u : __builtin_bswap32(0x80000002u);
    memcpy(mixed.data() + 36, &swappedKind, 4);
    ASSERT_TRUE(QEXCdrTypeCode_validateStream(mixed.data(), 42, nullptr));
    QEXCdrTCKind kind;
    ASSERT_TRUE(QEXCdrTypeCode_get_kind(QEXCdrTypeCode_get_member_type(tctest::asTypeCode(mixed), 0), &kind));
    EXPECT_EQ(QEX_CDR_TK_LONG, kind);
    // A kind word with bits outside the kind, the modifier byte and the marker is refused.
    bad = bytes;
    uint32_t oddKind = big ? __builtin_bswap32(0x80010002u) : 0x80010002u;
    memcpy(bad.data() + 36, &oddKind, 4);
    EXPECT_FALSE(QEXCdrTypeCode_validateStream(bad.data(), 42, nullptr));
  }
}

TEST(TypeCodeFromPeer, DeepNestingAndMemberCountsAreBounded) {
  // A chain of sequences deeper than the limit.
  QEXCdrTypeCode *chain = &QEX_CDR_LONG_TYPE_CODE;
  for (int i = 0; i < QEX_CDR_TYPE_CODE_MAX_DEPTH + 5; ++i) chain = tctest::sequenceOf(chain, 1);
  Owned owned(chain);
  // The writer refuses it too: a self-describing type code cannot nest that deep.
  int ok = 1;
  tctest::serialize(chain, QEX_CDR_LITTLE_ENDIAN, &ok);
  EXPECT_FALSE(ok);
  // Hand-made: sequences nested n times around a long, each level 12 bytes of header and bound.
  auto nestedSequences = [](int n) {
    std::vector<char> bytes;
    for (int i = 0; i < n; ++i) {
      uint32_t kind = 0x80000000u | QEX_CDR_TK_SEQUENCE;
      uint16_t body = static_cast<uint16_t>(12 * (n - i));
      bytes.insert(bytes.end(), reinterpret_cast<char *>(&kind), reinterpret_cast<char *>(&kind) + 4);
      bytes.insert(bytes.end(), reinterpret_cast<char *>(&body), reinterpret_cast<char *>(&body) + 2);
      bytes.insert(bytes.end(), {0, 0, 1, 0, 0, 0});
    }
    uint32_t kind = 0x80000000u | QEX_CDR_TK_LONG;
    bytes.insert(bytes.end(), reinterpret_cast<char *>(&kind), reinterpret_cast<char *>(&kind) + 4);
    bytes.insert(bytes.end(), {0, 0});
    return bytes;
  };
  std::vector<char> shallow = nestedSequences(50);
  EXPECT_TRUE(QEXCdrTypeCode_validateStream(shallow.data(), static_cast<uint32_t>(shallow.size()), nullptr));
  std::vector<char> deep = nestedSequences(120);
  EXPECT_FALSE(QEXCdrTypeCode_validateStream(deep.data(), static_cast<uint32_t>(deep.size()), nullptr));
  // A struct that claims more members than its bytes can hold is refused before any walk.
  std::vector<char> example = fromHex(EXAMPLE_LE);
  uint32_t many = 0x7fffffff;
  memcpy(example.data() + 16, &many, 4);
  EXPECT_FALSE(QEXCdrTypeCode_validateStream(example.data(), 42, nullptr));
}

}  // namespace
