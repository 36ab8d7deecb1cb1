// Type codes as a whole: the writer (round trip, byte order, the 16-bit limit), stream-form blocks,
// equality, the serializable and inheritance tests, and the destroyer.
#include "types/type_code.h"

#include <gtest/gtest.h>

#include <functional>

#include "types/tests/type_code_builder.h"

namespace {

using tctest::M;
using tctest::Owned;

TEST(TypeCodeWriter, RoundTripGivesTheStaticAnswers) {
  tctest::LogCapture quiet;
  M key{"id", &QEX_CDR_LONG_TYPE_CODE};
  key.flags = QEX_CDR_TYPE_CODE_KEY_MEMBER;
  M choice{"c", tctest::enumOf("E", {{"A", 0}, {"B", 1}})};
  M a{"a", &QEX_CDR_LONG_TYPE_CODE};
  a.labels = {1, 2};
  M b{"b", tctest::stringOf(5)};
  b.labels = {3};
  Owned tc(tctest::structOf(
      "m::S", {key, choice, M{"u", tctest::unionOf("U", &QEX_CDR_SHORT_TYPE_CODE, -1, {a, b})},
               M{"s", tctest::sequenceOf(tctest::arrayOf(&QEX_CDR_OCTET_TYPE_CODE, {3, 4}), 7)}}));
  for (uint8_t endian : {QEX_CDR_LITTLE_ENDIAN, QEX_CDR_BIG_ENDIAN}) {
    std::vector<char> bytes = tctest::serialize(tc.get(), endian);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(tctest::dump(tc.get()), tctest::dump(tctest::asTypeCode(bytes)));
    uint8_t equal = 0;
    ASSERT_TRUE(QEXCdrTypeCode_equal(tctest::asTypeCode(bytes), tc.get(), &equal));
    EXPECT_TRUE(equal);
    // A stream-form type code is copied as it stands, whatever the output stream's byte order.
    std::vector<char> again = tctest::serialize(tctest::asTypeCode(bytes), endian ? 0 : 1);
    EXPECT_EQ(bytes, again);
    // The sizes the writer announces are the ones it writes.
    uint32_t body = 0;
    // The body starts after 6 bytes, the 4-byte kind word and the 2-byte body length. The 6 passed
    // in is that starting offset and is not part of the result, so it has to be added again to
    // compare with the whole size.
    ASSERT_TRUE(QEXCdrTypeCode_getSerializedBodySize(tc.get(), 6, &body));
    EXPECT_EQ(bytes.size(), 6u + body);
  }
  // A maximum size one byte short refuses the write.
  std::vector<char> bytes = tctest::serialize(tc.get(), QEX_CDR_LITTLE_ENDIAN);
  // Eight spare bytes make sure that a refusal below comes from the maximum size and not from a
  // buffer that is too small.
  std::vector<char> buffer(bytes.size() + 8);
  QEXCdrStream stream;
  QEXCdrStream_init(&stream);
  QEXCdrStream_set(&stream, buffer.data(), static_cast<int32_t>(buffer.size()));
  uint32_t maxSize = static_cast<uint32_t>(bytes.size()) - 1;
  EXPECT_FALSE(QEXCdrTypeCode_serializeTypeCode(nullptr, tc.get(), &stream, 0, 3, 1, &maxSize));
  // A null maximum size is refused as well; it does not mean that there is no limit.
  EXPECT_FALSE(QEXCdrTypeCode_serializeTypeCode(nullptr, tc.get(), &stream, 0, 3, 1, nullptr));
}

// A struct with members whose names add up to the given size of serialized body.
QEXCdrTypeCode *bigStruct(size_t members, size_t nameLength) {
  // The names are all built before the second loop takes their c_str pointers. Growing this vector
  // while pointers are held could move the strings, and the characters of a short string move with
  // it. The appended index keeps the member names distinct.
  std::vector<std::string> names;
  for (size_t i = 0; i < members; ++i) {
    std::string n(nameLength, 'n');
    n += std::to_string(i);
    names.push_back(n);
  }
  std::vector<M> ms;
  for (const std::string &n : names) ms.push_back(M{n.c_str(), &QEX_CDR_LONG_TYPE_CODE});
  return tctest::structOf("Big", ms);
}

TEST(TypeCodeWriter, MoreThan65535BytesIsRefusedNotTruncated) {
  // 300 members of about 220 bytes each: the body passes 65535 while every member stays small.
  Owned big(bigStruct(300, 200));
  // The flags start at 1 so that the refusal has to write them. The serializable query itself
  // succeeds and answers no, whereas the body size query below fails outright.
  int ok = 1;
  std::vector<char> bytes = tctest::serialize(big.get(), QEX_CDR_LITTLE_ENDIAN, &ok);
  EXPECT_FALSE(ok);
  uint8_t serializable = 1;
  ASSERT_TRUE(QEXCdrTypeCode_is_serializable(big.get(), &serializable));
  EXPECT_FALSE(serializable);
  uint32_t body = 0;
  EXPECT_FALSE(QEXCdrTypeCode_getSerializedBodySize(big.get(), 6, &body));
  // One member of more than 65535 bytes (a long name) inside a body that would still fit 32 bits.
  Owned wide(bigStruct(1, 70000));
  tctest::serialize(wide.get(), QEX_CDR_LITTLE_ENDIAN, &ok);
  EXPECT_FALSE(ok);
  ASSERT_TRUE(QEXCdrTypeCode_is_serializable(wide.get(), &serializable));
  EXPECT_FALSE(serializable);
  // A nested struct over the limit inside a small one.
  Owned outer(tctest::structOf("O", {M{"inner", bigStruct(300, 200)}}));
  tctest::serialize(outer.get(), QEX_CDR_LITTLE_ENDIAN, &ok);
  EXPECT_FALSE(ok);
  ASSERT_TRUE(QEXCdrTypeCode_is_serializable(outer.get(), &serializable));
  EXPECT_FALSE(serializable);
  // Just below the limit it is written.
  Owned fits(bigStruct(250, 200));
  bytes = tctest::serialize(fits.get(), QEX_CDR_LITTLE_ENDIAN, &ok);
  EXPECT_TRUE(ok);
  // At about 220 bytes a member, 250 members make some 55000 bytes. The lower bound shows that the
  // type really comes near the limit of 65535, so the success says something about the limit.
  EXPECT_GT(bytes.size(), 50000u);
  ASSERT_TRUE(QEXCdrTypeCode_is_serializable(fits.get(), &serializable));
  EXPECT_TRUE(serializable);
}

TEST(TypeCodeStreamBlocks, InitializeCreateAndCopy) {
  tctest::LogCapture log;
  // Six bytes hold the kind word and a body length, the smallest possible type code in stream
  // form. Its length counts this header, so an empty body gives 6, not 0.
  char six[6];
  ASSERT_TRUE(QEXCdrTypeCode_initialize_stream(reinterpret_cast<QEXCdrTypeCode *>(six), 6));
  QEXCdrTCKind kind;
  ASSERT_TRUE(QEXCdrTypeCode_get_kind(reinterpret_cast<QEXCdrTypeCode *>(six), &kind));
  EXPECT_EQ(QEX_CDR_TK_NULL, kind);
  EXPECT_EQ(6, QEXCdrTypeCode_length(reinterpret_cast<QEXCdrTypeCode *>(six)));
  EXPECT_FALSE(QEXCdrTypeCode_initialize_stream(reinterpret_cast<QEXCdrTypeCode *>(six), 5));
  EXPECT_TRUE(log.contains("length < (sizeof (QEXCdrLong) + sizeof (QEXCdrUnsignedShort))"));

  Owned p(tctest::structOf("P", {M{"x", &QEX_CDR_LONG_TYPE_CODE}}));
  std::vector<char> small = tctest::serialize(p.get(), QEX_CDR_BIG_ENDIAN);
  Owned big(bigStruct(4, 20));
  std::vector<char> large = tctest::serialize(big.get(), QEX_CDR_LITTLE_ENDIAN);
  ASSERT_GT(large.size(), 100u);
  QEXCdrTypeCode *dst = QEXCdrTypeCode_create_stream(100);
  ASSERT_NE(nullptr, dst);
  // A new block reports its whole size as its length. The copy has no separate capacity argument,
  // so this length is what tells it how much room the destination has.
  EXPECT_EQ(100, QEXCdrTypeCode_length(dst));
  ASSERT_TRUE(QEXCdrTypeCode_copy_stream(dst, tctest::asTypeCode(small)));
  EXPECT_EQ(42, QEXCdrTypeCode_length(dst));
  EXPECT_EQ(0, memcmp(dst, small.data(), 42));
  QEXOsapiHeap_freeArray(dst);
  // After the copy the first block reports 42 bytes, no longer 100, so it could not show what a
  // copy into 100 bytes does. A fresh block is needed for the size check.
  dst = QEXCdrTypeCode_create_stream(100);
  log.clear();
  EXPECT_FALSE(QEXCdrTypeCode_copy_stream(dst, tctest::asTypeCode(large)));
  EXPECT_TRUE(log.contains("dst type code size < src type code size"));
  // The source here is in static form, whose length is -1, so the copy is refused before any sizes
  // are compared.
  EXPECT_FALSE(QEXCdrTypeCode_copy_stream(dst, p.get()));
  EXPECT_TRUE(log.contains("lengthSrc < 0 || lengthDst < 0"));
  QEXOsapiHeap_freeArray(dst);
  EXPECT_EQ(nullptr, QEXCdrTypeCode_create_stream(5));
}

TEST(TypeCodeReader, TakesTheTypeCodeIntoAPoolBuffer) {
  tctest::LogCapture log;
  Owned p(tctest::structOf("P", {M{"x", &QEX_CDR_LONG_TYPE_CODE}}));
  std::vector<char> bytes = tctest::serialize(p.get(), QEX_CDR_BIG_ENDIAN);
  // After a 4-byte prefix of the parameter, in a little-endian stream.
  std::vector<char> parameter(4, 0);
  parameter.insert(parameter.end(), bytes.begin(), bytes.end());
  // The type code takes 42 bytes, so buffers of 40 are just too small and must lead to a refusal,
  // while those of 256 suffice.
  REDAFastBufferPool *small = REDAFastBufferPool_new(40, 8, &REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT);
  REDAFastBufferPool *pool = REDAFastBufferPool_new(256, 8, &REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT);
  QEXCdrStream stream;
  QEXCdrStream_init(&stream);
  QEXCdrStream_set(&stream, parameter.data(), static_cast<int32_t>(parameter.size()));
  stream._currentPosition += 4;
  QEXCdrTypeCode *tc = nullptr;
  EXPECT_FALSE(QEXCdrTypeCode_deserializeTypeCode(nullptr, &tc, &stream, small));
  EXPECT_TRUE(log.contains("unmatched type code"));
  EXPECT_EQ(0, stream._needByteSwap);  // restored on every exit
  // The position is set again before each further attempt, because a refused read may already have
  // moved it.
  stream._currentPosition = parameter.data() + 4;
  EXPECT_FALSE(QEXCdrTypeCode_deserializeTypeCode(nullptr, &tc, &stream, nullptr));
  stream._currentPosition = parameter.data() + 4;
  ASSERT_TRUE(QEXCdrTypeCode_deserializeTypeCode(nullptr, &tc, &stream, pool));
  // The prefix of 4 plus the 6 bytes of header give 10. The whole type code is in the pool buffer
  // by now, but the stream has not passed the body, so a caller that reads on must skip it first.
  EXPECT_EQ(parameter.data() + 10, stream._currentPosition);  // just after the body length
  EXPECT_EQ(0, stream._needByteSwap);
  EXPECT_EQ(42, QEXCdrTypeCode_length(tc));
  EXPECT_EQ(0, memcmp(tc, bytes.data(), 42));
  // The buffer has to go back before its pool is deleted.
  REDAFastBufferPool_returnBuffer(pool, tc);
  REDAFastBufferPool_delete(pool);
  REDAFastBufferPool_delete(small);
}

// ---------------------------------------------------------------------------------------------
// Equality
// ---------------------------------------------------------------------------------------------
struct EqualityCase {
  const char *what;
  // Factories rather than pointers: each side of a comparison gets its own type, so two equal
  // structs are compared by content and not by address.
  std::function<QEXCdrTypeCode *()> a;
  std::function<QEXCdrTypeCode *()> b;
  int result;  // 1 answered, 0 failed
  // The value expected after the call, also when it fails: the row that fails expects 0, although
  // the loop presets 7, so a failing call must still clear the answer.
  uint8_t equal;
};

QEXCdrTypeCode *structS() { return tctest::structOf("S", {M{"x", &QEX_CDR_LONG_TYPE_CODE}}); }
QEXCdrTypeCode *valueS() { return tctest::valueOf("S", nullptr, QEX_CDR_VM_NONE, {M{"x", &QEX_CDR_LONG_TYPE_CODE}}); }
// The labels belong to member 0, while member 1 keeps label 2. An empty list leaves member 0
// without labels, which makes the comparison fail instead of answering "not equal".
QEXCdrTypeCode *unionWith(int32_t defaultIndex, std::vector<int32_t> labels = {1}) {
  M a{"a", &QEX_CDR_LONG_TYPE_CODE};
  a.labels = labels;
  M b{"b", &QEX_CDR_SHORT_TYPE_CODE};
  b.labels = {2};
  return tctest::unionOf("U", &QEX_CDR_LONG_TYPE_CODE, defaultIndex, {a, b});
}

TEST(TypeCodeEquality, Table) {
  tctest::LogCapture quiet;
  const EqualityCase table[] = {
      {"struct and value of the same shape", structS, valueS, 1, 1},
      {"same struct", structS, structS, 1, 1},
      {"struct and union", structS, [] { return unionWith(-1); }, 1, 0},
      {"extensibility differs", structS,
       [] { return tctest::structOf("S", {M{"x", &QEX_CDR_LONG_TYPE_CODE}}, QEX_CDR_TYPE_CODE_FINAL); }, 1, 0},
      {"name differs", structS, [] { return tctest::structOf("T", {M{"x", &QEX_CDR_LONG_TYPE_CODE}}); }, 1, 0},
      {"member name differs", structS, [] { return tctest::structOf("S", {M{"y", &QEX_CDR_LONG_TYPE_CODE}}); }, 1, 0},
      {"member type differs", structS, [] { return tctest::structOf("S", {M{"x", &QEX_CDR_SHORT_TYPE_CODE}}); }, 1, 0},
      {"key flag differs", structS,
       [] {
         // The flags are replaced and the name and type stay the same, so the key flag has to
         // decide the result.
         M x{"x", &QEX_CDR_LONG_TYPE_CODE};
         x.flags = QEX_CDR_TYPE_CODE_KEY_MEMBER;
         return tctest::structOf("S", {x});
       },
       1, 0},
      {"arrays [2][3] and [2][4]", [] { return tctest::arrayOf(&QEX_CDR_LONG_TYPE_CODE, {2, 3}); },
       [] { return tctest::arrayOf(&QEX_CDR_LONG_TYPE_CODE, {2, 4}); }, 1, 0},
      {"same arrays", [] { return tctest::arrayOf(&QEX_CDR_LONG_TYPE_CODE, {2, 3}); },
       [] { return tctest::arrayOf(&QEX_CDR_LONG_TYPE_CODE, {2, 3}); }, 1, 1},
      {"sequence bounds differ", [] { return tctest::sequenceOf(&QEX_CDR_LONG_TYPE_CODE, 3); },
       [] { return tctest::sequenceOf(&QEX_CDR_LONG_TYPE_CODE, 4); }, 1, 0},
      {"union default indices differ", [] { return unionWith(0); }, [] { return unionWith(1); }, 1, 0},
      {"union labels differ", [] { return unionWith(-1, {1}); }, [] { return unionWith(-1, {3}); }, 1, 0},
      {"same union", [] { return unionWith(1, {1, 5}); }, [] { return unionWith(1, {1, 5}); }, 1, 1},
      {"union member without labels fails", [] { return unionWith(-1, {}); }, [] { return unionWith(-1, {}); }, 0, 0},
      {"enum ordinals differ", [] { return tctest::enumOf("E", {{"A", 0}, {"B", 1}}); },
       [] { return tctest::enumOf("E", {{"A", 0}, {"B", 2}}); }, 1, 0},
      {"alias pointer flags differ", [] { return tctest::aliasOf("A", &QEX_CDR_LONG_TYPE_CODE, 0); },
       [] { return tctest::aliasOf("A", &QEX_CDR_LONG_TYPE_CODE, 1); }, 1, 0},
      {"primitives by kind", [] { return &QEX_CDR_LONG_TYPE_CODE; }, [] { return &QEX_CDR_LONG_TYPE_CODE; }, 1, 1},
      {"different primitives", [] { return &QEX_CDR_LONG_TYPE_CODE; }, [] { return &QEX_CDR_ULONG_TYPE_CODE; }, 1, 0},
      {"value bases differ",
       [] { return tctest::valueOf("V", valueS(), QEX_CDR_VM_NONE, {M{"y", &QEX_CDR_LONG_TYPE_CODE}}, 1); },
       [] { return tctest::valueOf("V", nullptr, QEX_CDR_VM_NONE, {M{"y", &QEX_CDR_LONG_TYPE_CODE}}, 1); }, 1, 0},
  };
  for (const EqualityCase &c : table) {
    SCOPED_TRACE(c.what);
    Owned a(c.a());
    Owned b(c.b());
    // Every pairing of forms gives the same answer.
    std::vector<char> sa = tctest::serialize(a.get(), QEX_CDR_LITTLE_ENDIAN);
    // The two sides are written in opposite byte orders, so comparing their serialized forms also
    // shows that each side is read by its own marker and not by a shared setting.
    std::vector<char> sb = tctest::serialize(b.get(), QEX_CDR_BIG_ENDIAN);
    std::vector<const QEXCdrTypeCode *> as = {a.get()}, bs = {b.get()};
    // An empty result means that the type could not be written. Such a row is then tested with its
    // static forms alone; otherwise there are four pairings.
    if (!sa.empty()) as.push_back(tctest::asTypeCode(sa));
    if (!sb.empty()) bs.push_back(tctest::asTypeCode(sb));
    for (const QEXCdrTypeCode *x : as) {
      for (const QEXCdrTypeCode *y : bs) {
        uint8_t equal = 7;
        EXPECT_EQ(c.result, QEXCdrTypeCode_equal(x, y, &equal));
        EXPECT_EQ(c.equal, equal);
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Whole-type tests
// ---------------------------------------------------------------------------------------------
TEST(TypeCodeSerializable, Table) {
  // Overwrites the ids of the first members in place and returns the same pointer, so that it can
  // wrap a builder call inside the table. The list must not be longer than the member list, as
  // nothing checks it here.
  auto withIds = [](QEXCdrTypeCode *tc, std::vector<int32_t> ids) {
    for (size_t i = 0; i < ids.size(); ++i) tc->_members[i]._id = ids[i];
    return tc;
  };
  auto threeLongs = [] {
    return std::vector<M>{M{"a", &QEX_CDR_LONG_TYPE_CODE}, M{"b", &QEX_CDR_LONG_TYPE_CODE},
                          M{"c", &QEX_CDR_LONG_TYPE_CODE}};
  };
  // The rows hold plain pointers; the loop below hands each one to an Owned when its turn comes.
  struct Row {
    const char *what;
    QEXCdrTypeCode *tc;
    uint8_t serializable;
  };
  M optional{"o", &QEX_CDR_LONG_TYPE_CODE};
  optional.flags = 0;
  M a{"a", &QEX_CDR_LONG_TYPE_CODE};
  a.labels = {1};
  M b{"b", &QEX_CDR_LONG_TYPE_CODE};
  b.labels = {2};
  // The stream form stores no ids for these kinds and derives them from the position, so a type
  // qualifies if its ids can be derived again. A struct counts from 0, so ids 0, 1, 3 would read
  // back as 0, 1, 2. A union counts from 1. A value goes on after its base: three base members
  // take 0 to 2, so its own first id must be 3, not 4. Optional members and mutable types are
  // refused too, even as the element of a sequence.
  const Row rows[] = {
      {"struct with ids 0, 1, 2", withIds(tctest::structOf("S", threeLongs()), {0, 1, 2}), 1},
      {"struct with ids 0, 1, 3", withIds(tctest::structOf("S", threeLongs()), {0, 1, 3}), 0},
      {"union with ids 1, 2", tctest::unionOf("U", &QEX_CDR_LONG_TYPE_CODE, -1, {a, b}), 1},
      {"union with ids 1, 3", withIds(tctest::unionOf("U", &QEX_CDR_LONG_TYPE_CODE, -1, {a, b}), {1, 3}), 0},
      {"struct with an optional member", tctest::structOf("S", {M{"a", &QEX_CDR_LONG_TYPE_CODE}, optional}), 0},
      {"mutable struct", tctest::structOf("S", threeLongs(), QEX_CDR_TYPE_CODE_MUTABLE), 0},
      {"sequence of a mutable struct", tctest::sequenceOf(tctest::structOf("S", {}, QEX_CDR_TYPE_CODE_MUTABLE), 2), 0},
      {"value continuing its base's ids",
       tctest::valueOf("V", tctest::valueOf("B", nullptr, 0, threeLongs()), 0, {M{"d", &QEX_CDR_LONG_TYPE_CODE}}, 3), 1},
      {"value skipping an id after its base",
       tctest::valueOf("V", tctest::valueOf("B", nullptr, 0, threeLongs()), 0, {M{"d", &QEX_CDR_LONG_TYPE_CODE}}, 4), 0},
      {"long", &QEX_CDR_LONG_TYPE_CODE, 1},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    Owned owned(r.tc);
    uint8_t serializable = 7;
    ASSERT_TRUE(QEXCdrTypeCode_is_serializable(r.tc, &serializable));
    EXPECT_EQ(r.serializable, serializable);
  }
}

TEST(TypeCodeInheritance, ValueWithABaseInsideASequence) {
  Owned base(tctest::valueOf("B", nullptr, 0, {M{"b", &QEX_CDR_LONG_TYPE_CODE}}));
  // release() ends the hold of the first Owned, so the base belongs to the derived value and is
  // not destroyed twice. The base's member has id 0, so the derived ids start at 1.
  QEXCdrTypeCode *derived = tctest::valueOf("D", base.release(), 0, {M{"d", &QEX_CDR_LONG_TYPE_CODE}}, 1);
  Owned holder(tctest::structOf("H", {M{"x", &QEX_CDR_LONG_TYPE_CODE}, M{"s", tctest::sequenceOf(derived, 3)}}));
  uint8_t answer = 0;
  ASSERT_TRUE(QEXCdrTypeCodeUtils_type_uses_inheritance(holder.get(), &answer));
  EXPECT_TRUE(answer);
  std::vector<char> bytes = tctest::serialize(holder.get(), QEX_CDR_BIG_ENDIAN);
  // Cleared because the first query left it true, and an answer left over from there would hide a
  // query that writes nothing.
  answer = 0;
  ASSERT_TRUE(QEXCdrTypeCodeUtils_type_uses_inheritance(tctest::asTypeCode(bytes), &answer));
  EXPECT_TRUE(answer);
  // Being a value type is not enough: without a base there is no inheritance. The answer is still
  // true from the query before, so the call has to write false.
  Owned plain(tctest::structOf("P", {M{"v", tctest::valueOf("V", nullptr, 0, {})}}));
  ASSERT_TRUE(QEXCdrTypeCodeUtils_type_uses_inheritance(plain.get(), &answer));
  EXPECT_FALSE(answer);
  tctest::LogCapture log;
  // The record is zeroed, so its one member has neither a type nor representations. The query must
  // pass on the failed lookup as an error and not answer "no inheritance". The records live on the
  // stack and therefore are not given to an Owned.
  QEXCdrTypeCode sparse{};
  sparse._kind = QEX_CDR_TK_SPARSE;
  QEXCdrTypeCodeMember m{};
  sparse._members = &m;
  sparse._memberCount = 1;
  EXPECT_FALSE(QEXCdrTypeCodeUtils_type_uses_inheritance(&sparse, &answer));
  EXPECT_TRUE(log.contains("!get member type"));
}

TEST(TypeCodeInheritance, WrittenValueWithABaseComparesEqual) {
  Owned base(tctest::valueOf("B", nullptr, 0, {M{"b", &QEX_CDR_LONG_TYPE_CODE}}));
  Owned derived(tctest::valueOf("D", base.release(), 0, {M{"d", &QEX_CDR_LONG_TYPE_CODE}}, 1));
  for (uint8_t endian : {QEX_CDR_LITTLE_ENDIAN, QEX_CDR_BIG_ENDIAN}) {
    std::vector<char> bytes = tctest::serialize(derived.get(), endian);
    // This has to stop the test before the bytes are viewed as a type code, since an empty vector
    // has no header to read.
    ASSERT_FALSE(bytes.empty());
    uint8_t equal = 0;
    ASSERT_TRUE(QEXCdrTypeCode_equal(tctest::asTypeCode(bytes), derived.get(), &equal));
    EXPECT_TRUE(equal) << tctest::dump(derived.get()) << "\n" << tctest::dump(tctest::asTypeCode(bytes));
  }
}

}  // namespace
