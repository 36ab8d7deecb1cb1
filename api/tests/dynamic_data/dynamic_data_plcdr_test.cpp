// Conversion between plain CDR and parameter-list CDR: golden bytes written by hand from the
// extended CDR rules (first encoding version), both byte orders, both directions.
#include "api/dynamic_data/dynamic_data_plcdr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "api/tests/dynamic_data/dynamic_data_types.h"
#include "korvane/dds_typecode_member_seq.h"
#include "types/type_code.h"

namespace {

using Bytes = std::vector<uint8_t>;
using ddtest::add;
using ddtest::factory;
using ddtest::KEY;
using ddtest::OPTIONAL;
using ddtest::REQUIRED;

// Types of these tests (the fixture types of the other DynamicData tests beside them):
//   Mut     @mutable struct { long a (id 0); short b (id 1); }
//   Opt     @final struct { long x (id 1); @optional long y (id 2); }
//   MU      @mutable union switch(long) { 1: long a; 2: short b; }
//   Big     @mutable struct { long v (id 0x3F01); }
//   E, ME   enum E { A = 3, B = 5 }; @mutable struct { E e (id 1); }
//   Ext     struct { long a; long b; }                      (extensible)
//   MSeq    @mutable struct { sequence<long> values (id 1); }
//   MStr    @mutable struct { string<8> s (id 1); }
//   MPts    @mutable struct { sequence<Point> pts (id 1); }
//   MShorts @mutable struct { sequence<short,10> pts (id 1); }
struct PlTypes : ddtest::Types {
  // Runs after the base ddtest::Types is built, so point, string8, unboundedLongSeq and shortSeq10
  // can be used here. Types that others contain are created first: e before me, pointSeq before
  // mpts.
  PlTypes() {
    DDS_TypeCodeFactory *f = factory();
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    mut = keep(DDS_TypeCodeFactory_create_struct_tc_ex(f, "Mut", DDS_MUTABLE_EXTENSIBILITY, nullptr, &ex));
    add(mut, "a", 0, &DDS_g_tc_long, REQUIRED);
    add(mut, "b", 1, &DDS_g_tc_short, REQUIRED);
    opt = keep(DDS_TypeCodeFactory_create_struct_tc_ex(f, "Opt", DDS_FINAL_EXTENSIBILITY, nullptr, &ex));
    add(opt, "x", 1, &DDS_g_tc_long, REQUIRED);
    add(opt, "y", 2, &DDS_g_tc_long, OPTIONAL);
    // The -1 says that no member is the default, so discriminators other than 1 and 2 select
    // nothing. unionOf is given no extensibility, hence the separate call that makes the union
    // mutable.
    mu = keep(ddtest::unionOf("MU", &DDS_g_tc_long, -1, {{"a", {1}, &DDS_g_tc_long}, {"b", {2}, &DDS_g_tc_short}}));
    DDS_TypeCode_set_extensibility_kindI(mu, DDS_MUTABLE_EXTENSIBILITY);
    big = keep(DDS_TypeCodeFactory_create_struct_tc_ex(f, "Big", DDS_MUTABLE_EXTENSIBILITY, nullptr, &ex));
    // 0x3F00 is the highest member id a short parameter header can carry, so this member needs the
    // extended header whatever the size of its value.
    add(big, "v", 0x3F01, &DDS_g_tc_long, REQUIRED);
    DDS_EnumMemberSeq enumerators;
    enumerators.ensure_length(2, 2);
    enumerators[0].name = const_cast<char *>("A");
    // Ordinals 3 and 5 leave 0 without an enumerator, so a defaulted enum (3) can be told from
    // bytes that were merely zeroed.
    enumerators[0].ordinal = 3;
    enumerators[1].name = const_cast<char *>("B");
    enumerators[1].ordinal = 5;
    e = keep(DDS_TypeCodeFactory_create_enum_tc(f, "E", &enumerators, &ex));
    // The literals were only lent for the call above. Without this the sequence's destructor would
    // try to free them.
    enumerators[0].name = nullptr;
    enumerators[1].name = nullptr;
    me = keep(DDS_TypeCodeFactory_create_struct_tc_ex(f, "ME", DDS_MUTABLE_EXTENSIBILITY, nullptr, &ex));
    add(me, "e", 1, e, REQUIRED);
    // No extensibility is passed, which leaves the type extensible: its members follow each other
    // without parameter headers, and a sample may end early.
    ext = keep(DDS_TypeCodeFactory_create_struct_tc(f, "Ext", nullptr, &ex));
    add(ext, "a", 1, &DDS_g_tc_long, REQUIRED);
    add(ext, "b", 2, &DDS_g_tc_long, REQUIRED);
    mseq = keep(DDS_TypeCodeFactory_create_struct_tc_ex(f, "MSeq", DDS_MUTABLE_EXTENSIBILITY, nullptr, &ex));
    add(mseq, "values", 1, unboundedLongSeq, REQUIRED);
    mstr = keep(DDS_TypeCodeFactory_create_struct_tc_ex(f, "MStr", DDS_MUTABLE_EXTENSIBILITY, nullptr, &ex));
    add(mstr, "s", 1, string8, REQUIRED);
    // The bound is the largest DDS_Long, so a huge count is within it and has to be refused by
    // comparing it with the bytes available.
    pointSeq = keep(DDS_TypeCodeFactory_create_sequence_tc(f, 0x7FFFFFFF, point, &ex));
    mpts = keep(DDS_TypeCodeFactory_create_struct_tc_ex(f, "MPts", DDS_MUTABLE_EXTENSIBILITY, nullptr, &ex));
    add(mpts, "pts", 1, pointSeq, REQUIRED);
    mshorts = keep(DDS_TypeCodeFactory_create_struct_tc_ex(f, "MShorts", DDS_MUTABLE_EXTENSIBILITY, nullptr, &ex));
    // Bound 10, the limit that overBound() exceeds with 11 elements.
    add(mshorts, "pts", 1, shortSeq10, REQUIRED);
  }
  // The null initialisers run before the constructor body, so they do not undo its assignments.
  DDS_TypeCode *mshorts = nullptr;
  DDS_TypeCode *mut = nullptr;
  DDS_TypeCode *opt = nullptr;
  DDS_TypeCode *mu = nullptr;
  DDS_TypeCode *big = nullptr;
  DDS_TypeCode *e = nullptr;
  DDS_TypeCode *me = nullptr;
  DDS_TypeCode *ext = nullptr;
  DDS_TypeCode *mseq = nullptr;
  DDS_TypeCode *mstr = nullptr;
  DDS_TypeCode *pointSeq = nullptr;
  DDS_TypeCode *mpts = nullptr;
};

// A stream over bytes in a byte order.
struct Stream {
  // Borrows the bytes: the vector must outlive the stream and must not be resized meanwhile,
  // because the stream keeps its data pointer. Init has to come first, as it would reset what the
  // other two calls set.
  Stream(Bytes &bytes, uint8_t endian) {
    QEXCdrStream_init(&s);
    QEXCdrStream_set(&s, reinterpret_cast<char *>(bytes.data()), static_cast<int32_t>(bytes.size()));
    // Set explicitly, so the vectors of both byte orders do not depend on the host.
    QEXCdrStream_setEndian(&s, endian);
  }
  // Copies the buffer up to the stream's position. The argument must be the vector the stream was
  // made over; what lies behind the position is still filler.
  Bytes written(const Bytes &bytes) const {
    return Bytes(bytes.begin(), bytes.begin() + QEXCdrStream_getCurrentPositionOffset(&s));
  }
  QEXCdrStream s;
};

constexpr uint8_t LE = QEX_CDR_LITTLE_ENDIAN;
constexpr uint8_t BE = QEX_CDR_BIG_ENDIAN;

// Both helpers take their input by value, since a stream needs modifiable bytes, and return false
// on failure so that tests can expect it. Without a tree, optional members count as unset when
// writing and go unrecorded when reading.
class DynamicDataPlCdrTest : public ddtest::HeapCheckedTest {
 protected:
  // Plain to parameter list; nullopt-like empty result with ok false on failure.
  bool toPl(const DDS_TypeCode *type, Bytes plain, uint8_t endian, Bytes *out,
            DDS_DynamicDataOptionalMemberTree *tree = nullptr, const PRESTypePluginDefaultEndpointData *ep = nullptr) {
    // Leaves room for the headers: Mut's 6 plain bytes get 88 here, while its parameter list needs
    // 20. The 0xEE filler reveals padding that was skipped and not written, because the expected
    // vectors have zeros there.
    Bytes buffer(plain.size() * 4 + 64, 0xEE);
    Stream src(plain, endian);
    Stream dst(buffer, endian);
    DDS_DynamicDataTypePluginLoggingContext lc{type, type, type, 1};
    DDS_DynamicDataTypePluginOptionalInfo info{};
    if (tree != nullptr) {
      // Writing follows a tree that is already filled, so it starts at the root's first child.
      // toPlain adds nodes and therefore starts at the root itself.
      info = {tree, nullptr, DDS_DynamicDataOptionalMemberTree_getRoot(tree)->child, 1, 0};
    }
    const bool ok = DDS_DynamicDataTypePlugin_cdr_to_parametrized_cdr(ep, 0, 1, nullptr, &src.s, &dst.s,
                                                                     tree != nullptr ? &info : nullptr, &lc, 1);
    *out = dst.written(buffer);
    // After a failure out holds whatever was written up to that point, so the result has to be
    // looked at first.
    return ok;
  }

  // Parameter list to plain: measured first, then written; both must agree.
  bool toPlain(const DDS_TypeCode *type, Bytes pl, uint8_t endian, Bytes *out,
               DDS_DynamicDataOptionalMemberTree *tree = nullptr, bool acceptEnum = false, bool acceptUnion = false) {
    // This count sizes the table handed to the reader. It is 0 for a type such as Opt, and the
    // extra slot below keeps table.data() a usable pointer in that case.
    const DDS_Long entries = DDS_DynamicDataTypePlugin_get_maximum_member_count_across_level(type);
    EXPECT_LE(0, entries);
    std::vector<DDS_DynamicDataTypePluginStreamMemberPositionInfo> table(static_cast<size_t>(entries) + 1);
    uint64_t epoch = 0;
    // One table and one epoch serve both passes, so the write pass has to cope with what the
    // measuring pass left in them.
    DDS_DynamicDataTypePluginStreamTypeInfo sti{&epoch, entries, table.data()};
    PRESTypePluginSampleAssignabilityProperty assign{acceptEnum ? 1 : 0, acceptUnion ? 1 : 0};
    DDS_DynamicDataTypePluginLoggingContext lc{type, type, type, 1};
    DDS_UnsignedLong size = 0;
    {
      Stream src(pl, endian);
      // The measuring pass gets a size pointer but no destination and no tree, so nothing is
      // recorded yet. A failure returns here with out unchanged, and the write pass does not run.
      if (!DDS_DynamicDataTypePlugin_parametrized_cdr_to_cdr(&size, &sti, nullptr, 0, &src.s, nullptr, &lc, &assign)) {
        return false;
      }
    }
    // The 16 spare bytes let a write beyond the measured size show up in the comparison below
    // instead of failing for lack of room.
    Bytes buffer(size + 16, 0xEE);
    // Needs a new source stream, since the measuring pass has moved its own forward.
    Stream src(pl, endian);
    Stream dst(buffer, endian);
    DDS_DynamicDataTypePluginOptionalInfo info{};
    if (tree != nullptr) {
      DDS_DynamicDataOptionalNode *root = DDS_DynamicDataOptionalMemberTree_getRoot(tree);
      info = {tree, root, root, 1, 0};
    }
    const bool ok = DDS_DynamicDataTypePlugin_parametrized_cdr_to_cdr(nullptr, &sti, tree != nullptr ? &info : nullptr,
                                                                     0, &src.s, &dst.s, &lc, &assign);
    *out = dst.written(buffer);
    // The sizes have to agree only on success; a failed pass may stop anywhere before the end.
    EXPECT_EQ(!ok || out->size() == size, true) << "measured " << size << " wrote " << out->size();
    return ok;
  }

  // Returns an empty tree that the caller owns and has to delete with
  // DDS_DynamicDataOptionalMemberTree_delete.
  DDS_DynamicDataOptionalMemberTree *newTree() {
    DDS_DynamicDataOptionalMemberTreeProperty property{4, -1, -1, 1};
    return DDS_DynamicDataOptionalMemberTree_new(&property);
  }

  PlTypes t;
};

struct Golden {
  const char *name;
  // A pointer to member lets a table row name a type without a fixture object; t.*(g.type) picks
  // it in the test. Members inherited from ddtest::Types, such as m, convert to this pointer type
  // too.
  DDS_TypeCode *PlTypes::*type;
  uint8_t endian;
  Bytes plain;
  Bytes pl;
};

// Each vector both ways, and plain -> PL -> plain byte-identical.
TEST_F(DynamicDataPlCdrTest, GoldenVectorsBothWaysAndByteOrders) {
  // In "mutable LE" a goes out as id 0, length 4, value 1. The short b has 2 bytes but length 4,
  // padded so that the next header is aligned. 0x7F02 with length 0 ends the list. Id 0x3F01 takes
  // the extended form: 0x7F01 with length 8, then a 4-byte id and a 4-byte length before the
  // value.
  const std::vector<Golden> table = {
      {"mutable LE", &PlTypes::mut, LE, {0x01, 0, 0, 0, 0x02, 0},
       {0x00, 0x00, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x04, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x7F,
        0x00, 0x00}},
      {"mutable BE", &PlTypes::mut, BE, {0, 0, 0, 0x01, 0, 0x02},
       {0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x04, 0x00, 0x02, 0x00, 0x00, 0x7F, 0x02,
        0x00, 0x00}},
      {"optional absent LE", &PlTypes::opt, LE, {5, 0, 0, 0, 0, 0, 0, 0}, {5, 0, 0, 0, 0x02, 0x00, 0x00, 0x00}},
      {"optional absent BE", &PlTypes::opt, BE, {0, 0, 0, 5, 0, 0, 0, 0}, {0, 0, 0, 5, 0x00, 0x02, 0x00, 0x00}},
      {"mutable union LE", &PlTypes::mu, LE, {0x02, 0, 0, 0, 0x07, 0},
       {0x00, 0x00, 0x04, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x00, 0x04, 0x00, 0x07, 0x00, 0x00, 0x00, 0x02, 0x7F,
        0x00, 0x00}},
      {"mutable union BE", &PlTypes::mu, BE, {0, 0, 0, 0x02, 0, 0x07},
       {0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x02, 0x00, 0x02, 0x00, 0x04, 0x00, 0x07, 0x00, 0x00, 0x7F, 0x02,
        0x00, 0x00}},
      {"extended id LE", &PlTypes::big, LE, {0x2A, 0, 0, 0},
       {0x01, 0x7F, 0x08, 0x00, 0x01, 0x3F, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x2A, 0x00, 0x00, 0x00, 0x02, 0x7F,
        0x00, 0x00}},
      {"extended id BE", &PlTypes::big, BE, {0, 0, 0, 0x2A},
       {0x7F, 0x01, 0x00, 0x08, 0x00, 0x00, 0x3F, 0x01, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x2A, 0x7F, 0x02,
        0x00, 0x00}},
      {"nested mutable LE", &PlTypes::m, LE,
       {0x07, 0, 0, 0, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       // inner is no primitive: without endpoint data it takes the extended header
       {0x0A, 0x00, 0x04, 0x00, 0x07, 0x00, 0x00, 0x00, 0x01, 0x7F, 0x08, 0x00, 0x14, 0x00, 0x00, 0x00, 0x0C, 0x00,
        0x00, 0x00, 0x64, 0x00, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x7F, 0x00, 0x00, 0x02, 0x7F, 0x00, 0x00}},
  };
  // In the nested vector inner's length is 12: 8 bytes for the header and value of its member a,
  // and 4 for the end marker of inner's own list.
  for (const Golden &g : table) {
    SCOPED_TRACE(g.name);
    const DDS_TypeCode *type = t.*(g.type);
    Bytes pl;
    // No tree is passed, so optional members count as unset. The final Opt still writes a header
    // with length 0 for y, while the mutable m leaves its unset members out altogether.
    ASSERT_TRUE(toPl(type, g.plain, g.endian, &pl));
    EXPECT_EQ(g.pl, pl);
    Bytes plain;
    // Reads the hand-written bytes, so the reader is tested without relying on the writer.
    ASSERT_TRUE(toPlain(type, g.pl, g.endian, &plain));
    EXPECT_EQ(g.plain, plain);
    Bytes again;
    // Reads the writer's own output, which still shows whether the two directions agree when the
    // comparison with g.pl has failed.
    ASSERT_TRUE(toPlain(type, pl, g.endian, &again));
    EXPECT_EQ(g.plain, again);
  }
}

// A set optional member carries its header and value; reading records it in the tree, and an
// absent one (length 0) leaves it unset with 0 in the plain form.
TEST_F(DynamicDataPlCdrTest, OptionalMemberPresentAndAbsentFollowTheTree) {
  struct Case {
    uint8_t endian;
    Bytes plain;
    Bytes pl;
  };
  // In the little-endian row the header 02 00 04 00 is id 2 and length 4, followed by the value 7.
  // The 5 in front is x, which has no header because it is a required member of a final type.
  for (const Case &c : {Case{LE, {5, 0, 0, 0, 7, 0, 0, 0}, {5, 0, 0, 0, 0x02, 0x00, 0x04, 0x00, 7, 0, 0, 0}},
                        Case{BE, {0, 0, 0, 5, 0, 0, 0, 7}, {0, 0, 0, 5, 0x00, 0x02, 0x00, 0x04, 0, 0, 0, 7}}}) {
    DDS_DynamicDataOptionalMemberTree *tree = newTree();
    ASSERT_NE(nullptr, tree);
    DDS_DynamicDataOptionalNode *root = DDS_DynamicDataOptionalMemberTree_getRoot(tree);
    // Marks y as set. The tree decides whether y is written; the plain bytes cannot, as they have
    // room for y either way.
    ASSERT_NE(nullptr, DDS_DynamicDataOptionalMemberTree_assertChild(tree, root, root, 2, 1, 0));
    Bytes pl;
    EXPECT_TRUE(toPl(t.opt, c.plain, c.endian, &pl, tree));
    EXPECT_EQ(c.pl, pl);
    DDS_DynamicDataOptionalMemberTree_delete(tree);

    // A second, empty tree, so the node looked up below can come only from the reader.
    DDS_DynamicDataOptionalMemberTree *read = newTree();
    Bytes plain;
    EXPECT_TRUE(toPlain(t.opt, c.pl, c.endian, &plain, read));
    EXPECT_EQ(c.plain, plain);
    DDS_DynamicDataOptionalNode *y =
        DDS_DynamicDataOptionalMemberTree_getNode(read, DDS_DynamicDataOptionalMemberTree_getRoot(read), 2);
    ASSERT_NE(nullptr, y);
    EXPECT_TRUE(y->is_set);
    DDS_DynamicDataOptionalMemberTree_delete(read);
  }
  DDS_DynamicDataOptionalMemberTree *read = newTree();
  Bytes plain;
  // Length 0 still yields four zero bytes in the plain form, so the missing node is what tells an
  // absent y from one set to 0.
  EXPECT_TRUE(toPlain(t.opt, {5, 0, 0, 0, 0x02, 0x00, 0x00, 0x00}, LE, &plain, read));
  EXPECT_EQ((Bytes{5, 0, 0, 0, 0, 0, 0, 0}), plain);
  EXPECT_EQ(nullptr, DDS_DynamicDataOptionalMemberTree_getNode(read, DDS_DynamicDataOptionalMemberTree_getRoot(read), 2));
  DDS_DynamicDataOptionalMemberTree_delete(read);
}

// Optional members at two levels of a mutable type: written where the tree sets them, read back
// into the same tree.
TEST_F(DynamicDataPlCdrTest, NestedOptionalMembersOfAMutableType) {
  // id is 7, inner is {1, 5} and the last member is the double 2.5. The 6 zero bytes after b's 05
  // 00 are padding that brings the double to offset 16.
  const Bytes plain = {0x07, 0, 0, 0, 0x01, 0, 0, 0, 0x05, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x04, 0x40};
  // inner's extended header gives id 20 (0x14) and length 20: 8 bytes each for a and b, and 4 for
  // its end marker. The double's value starts at offset 44, which is no multiple of 8, so its
  // alignment is not counted from the start of the sample.
  const Bytes expected = {0x0A, 0x00, 0x04, 0x00, 0x07, 0x00, 0x00, 0x00, 0x01, 0x7F, 0x08, 0x00, 0x14, 0x00,
                          0x00, 0x00, 0x14, 0x00, 0x00, 0x00, 0x64, 0x00, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0xC8, 0x00, 0x04, 0x00, 0x05, 0x00, 0x00, 0x00,
                          0x02, 0x7F, 0x00, 0x00, 0x1E, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                          0x04, 0x40, 0x02, 0x7F, 0x00, 0x00};
  DDS_DynamicDataOptionalMemberTree *tree = newTree();
  ASSERT_NE(nullptr, tree);
  DDS_DynamicDataOptionalNode *root = DDS_DynamicDataOptionalMemberTree_getRoot(tree);
  // Nodes are numbered by member position and not by parameter id: inner is node 2 although it
  // goes out with id 20. It passes 0 where the set members pass 1, but it needs a node to carry b.
  DDS_DynamicDataOptionalNode *inner = DDS_DynamicDataOptionalMemberTree_assertChild(tree, root, root, 2, 0, 0);
  ASSERT_NE(nullptr, inner);
  ASSERT_NE(nullptr, DDS_DynamicDataOptionalMemberTree_assertChild(tree, inner, inner, 2, 1, 0));
  // The third argument names the node this one follows: inner here, and the parent itself for a
  // first child.
  ASSERT_NE(nullptr, DDS_DynamicDataOptionalMemberTree_assertChild(tree, root, inner, 3, 1, 0));
  Bytes pl;
  ASSERT_TRUE(toPl(t.m, plain, LE, &pl, tree));
  EXPECT_EQ(expected, pl);

  DDS_DynamicDataOptionalMemberTree *read = newTree();
  Bytes back;
  ASSERT_TRUE(toPlain(t.m, pl, LE, &back, read));
  EXPECT_EQ(plain, back);
  // Compares from the roots down, so the reader has to recreate inner's node as well as those of
  // the two set members.
  EXPECT_TRUE(DDS_DynamicDataOptionalMemberTree_equals(tree, read, DDS_DynamicDataOptionalMemberTree_getRoot(tree),
                                                       DDS_DynamicDataOptionalMemberTree_getRoot(read)));
  DDS_DynamicDataOptionalMemberTree_delete(read);
  DDS_DynamicDataOptionalMemberTree_delete(tree);
}

// The fixture S (extensible, strings, sequence, array, union, optional struct) plain -> PL -> plain.
TEST_F(DynamicDataPlCdrTest, FixtureRoundTripIsByteIdentical) {
  // id lies at offset 0, the string at 4 with length 3 and one padding byte, the sequence at 12
  // with count 2 and the values 1 and -2. Six longs start at 20, the discriminator is at 44 with
  // its double 1.5 at 48, and p = {3, 4} takes the last 8 of the 64 bytes.
  const Bytes withP = {0x07, 0, 0, 0, 0x03, 0, 0, 0, 'a', 'b', 0, 0, 0x02, 0, 0, 0, 0x01, 0, 0xFE, 0xFF,
                       1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0,
                       0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F, 0x03, 0, 0, 0, 0x04, 0, 0, 0};
  DDS_DynamicDataOptionalMemberTree *tree = newTree();
  DDS_DynamicDataOptionalNode *root = DDS_DynamicDataOptionalMemberTree_getRoot(tree);
  // p is the sixth member. S is extensible and not mutable, so its required members gain no
  // headers and the result grows from 64 to 76 bytes.
  ASSERT_NE(nullptr, DDS_DynamicDataOptionalMemberTree_assertChild(tree, root, root, 6, 1, 0));
  Bytes pl;
  ASSERT_TRUE(toPl(t.s, withP, LE, &pl, tree));
  EXPECT_EQ(withP.size() + 12, pl.size());  // p's extended parameter header
  Bytes back;
  DDS_DynamicDataOptionalMemberTree *read = newTree();
  ASSERT_TRUE(toPlain(t.s, pl, LE, &back, read));
  EXPECT_EQ(withP, back);
  EXPECT_NE(nullptr, DDS_DynamicDataOptionalMemberTree_getNode(read, DDS_DynamicDataOptionalMemberTree_getRoot(read), 6));
  DDS_DynamicDataOptionalMemberTree_delete(read);
  DDS_DynamicDataOptionalMemberTree_delete(tree);
  // Without p set its plain value goes out as an absent member and comes back as the default.
  ASSERT_TRUE(toPl(t.s, withP, LE, &pl));
  ASSERT_TRUE(toPlain(t.s, pl, LE, &back));
  Bytes withoutP = withP;
  // p is two longs at the very end, so its default clears exactly these 8 bytes.
  std::fill(withoutP.end() - 8, withoutP.end(), 0);
  EXPECT_EQ(withoutP, back);
}

// Parameters in any order, unknown ones skipped by their length, missing ones defaulted.
TEST_F(DynamicDataPlCdrTest, OrderUnknownAndMissingParameters) {
  struct Case {
    const char *name;
    Bytes pl;
    Bytes plain;
  };
  // The flag bits belong to the id. 0x8001 has the implementation-specific bit 0x8000; masking it
  // away would leave id 1 and put the 9 into b. The extended id 0x80000001 is the same case in 32
  // bits. 0x3F03 marks a parameter to ignore. The unknown id 5 has length 8, which moves the
  // reader on to the header of a.
  const std::vector<Case> table = {
      {"reverse order",
       {0x01, 0x00, 0x04, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x7F,
        0x00, 0x00},
       {1, 0, 0, 0, 2, 0}},
      {"unknown id 5 skipped",
       {0x05, 0x00, 0x08, 0x00, 0xAA, 0xBB, 0xCC, 0xDD, 0xAA, 0xBB, 0xCC, 0xDD, 0x00, 0x00, 0x04, 0x00, 0x01, 0x00,
        0x00, 0x00, 0x01, 0x00, 0x04, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x7F, 0x00, 0x00},
       {1, 0, 0, 0, 2, 0}},
      {"unknown extended id skipped",
       {0x01, 0x7F, 0x08, 0x00, 0x77, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0xAA, 0xBB, 0xCC, 0xDD, 0x01, 0x00,
        0x04, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x7F, 0x00, 0x00},
       {0, 0, 0, 0, 2, 0}},
      {"implementation-specific id 0x8001 is not member 1",
       {0x01, 0x80, 0x04, 0x00, 0x09, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x7F,
        0x00, 0x00},
       {1, 0, 0, 0, 0, 0}},
      {"implementation-specific extended id is not member 1",
       {0x01, 0x7F, 0x08, 0x00, 0x01, 0x00, 0x00, 0x80, 0x04, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00, 0x02, 0x7F,
        0x00, 0x00},
       {0, 0, 0, 0, 0, 0}},
      {"ignored parameter", {0x03, 0x3F, 0x04, 0x00, 1, 2, 3, 4, 0x02, 0x7F, 0x00, 0x00}, {0, 0, 0, 0, 0, 0}},
      {"b missing", {0x00, 0x00, 0x04, 0x00, 0x09, 0x00, 0x00, 0x00, 0x02, 0x7F, 0x00, 0x00}, {9, 0, 0, 0, 0, 0}},
  };
  for (const Case &c : table) {
    SCOPED_TRACE(c.name);
    Bytes plain;
    // The plain form comes out in declaration order whatever the order of arrival, with 0 for a
    // member that did not come.
    ASSERT_TRUE(toPlain(t.mut, c.pl, LE, &plain));
    EXPECT_EQ(c.plain, plain);
  }
  // An extensible sample cut short: the trailing member gets its default.
  Bytes plain;
  // Ext has no parameter headers, so its members are known by position and can be missing only
  // from the end: the 4 bytes are a, and b becomes 0.
  ASSERT_TRUE(toPlain(t.ext, {1, 0, 0, 0}, LE, &plain));
  EXPECT_EQ((Bytes{1, 0, 0, 0, 0, 0, 0, 0}), plain);
}

// A 20-byte sample whose sequence claims 2^28 elements: refused before anything is measured,
// written or recorded in the tree for it, in both passes.
TEST_F(DynamicDataPlCdrTest, CountBeyondTheSourceIsRefusedBeforeUse) {
  struct Case {
    const char *name;
    DDS_TypeCode *PlTypes::*type;
    Bytes pl;
  };
  // The count bytes 00 00 00 10 are 0x10000000, 2^28, with 8 bytes of elements behind them. As
  // longs this would need 2^30 bytes, as 8-byte points 2^31, which no longer fits a signed 32-bit
  // size. The 1000 points need just 8000 bytes, so that row must be refused without any overflow
  // being involved.
  const std::vector<Case> table = {
      {"2^28 longs", &PlTypes::mseq,
       {0x01, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x10, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x7F,
        0x00, 0x00}},
      {"2^28 points", &PlTypes::mpts,
       {0x01, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x10, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x7F,
        0x00, 0x00}},
      {"1000 points in 8 bytes", &PlTypes::mpts,
       {0x01, 0x00, 0x0C, 0x00, 0xE8, 0x03, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x7F,
        0x00, 0x00}},
  };
  for (const Case &c : table) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(20u, c.pl.size());
    // Sets up the converter's arguments directly, because toPlain returns after a failed measuring
    // pass and here the write pass has to refuse the input by itself too.
    const DDS_TypeCode *type = t.*(c.type);
    const DDS_Long entries = DDS_DynamicDataTypePlugin_get_maximum_member_count_across_level(type);
    std::vector<DDS_DynamicDataTypePluginStreamMemberPositionInfo> table(static_cast<size_t>(entries));
    uint64_t epoch = 0;
    DDS_DynamicDataTypePluginStreamTypeInfo sti{&epoch, entries, table.data()};
    DDS_DynamicDataTypePluginLoggingContext lc{type, type, type, 1};
    PRESTypePluginSampleAssignabilityProperty assign{0, 0};
    // Taken before the tree exists; the tree is deleted before the count is compared at the end of
    // the round.
    const int64_t blocks = ddtest::heapBlocksInUse();

    Bytes pl = c.pl;
    Stream measureSrc(pl, LE);
    DDS_UnsignedLong size = 0;
    EXPECT_FALSE(DDS_DynamicDataTypePlugin_parametrized_cdr_to_cdr(&size, &sti, nullptr, 0, &measureSrc.s, nullptr,
                                                                   &lc, &assign));
    EXPECT_EQ(0u, size) << "measured before the count was checked";

    DDS_DynamicDataOptionalMemberTree *tree = newTree();
    ASSERT_NE(nullptr, tree);
    DDS_DynamicDataOptionalNode *root = DDS_DynamicDataOptionalMemberTree_getRoot(tree);
    // The starting point for reading, as in toPlain: the root both as the parent and as the
    // current node.
    DDS_DynamicDataTypePluginOptionalInfo info{tree, root, root, 1, 0};
    // Has room for the count itself, so position 0 after the failure means that the refusal came
    // before the first write.
    Bytes out(64, 0xEE);
    Stream writeSrc(pl, LE);
    Stream dst(out, LE);
    EXPECT_FALSE(DDS_DynamicDataTypePlugin_parametrized_cdr_to_cdr(nullptr, &sti, &info, 0, &writeSrc.s, &dst.s, &lc,
                                                                   &assign));
    EXPECT_EQ(0, QEXCdrStream_getCurrentPositionOffset(&dst.s)) << "written before the count was checked";
    // At most the member's own node: none for the claimed elements.
    EXPECT_TRUE(root->child == nullptr || root->child->child == nullptr) << "tree nodes made for the elements";
    DDS_DynamicDataOptionalMemberTree_delete(tree);
    EXPECT_EQ(blocks, ddtest::heapBlocksInUse());
  }
  // The same count in the sample's own plain form is refused on the way out too.
  Bytes plainIn = {0x00, 0x00, 0x00, 0x10, 1, 0, 0, 0};
  Bytes out;
  // The plain input has a single long behind the count of 2^28.
  EXPECT_FALSE(toPl(t.mseq, plainIn, LE, &out));
  // Two elements that are there are fine.
  const Bytes two = {0x01, 0x00, 0x0C, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00,
                     0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x7F, 0x00, 0x00};
  Bytes plain;
  // The parameter length 12 covers the count and two longs, and the plain form is these same 12
  // bytes.
  ASSERT_TRUE(toPlain(t.mseq, two, LE, &plain));
  EXPECT_EQ((Bytes{2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}), plain);
}

// sequence<short,10> holding 11 elements, all of them there.
Bytes overBound() {
  // The count is 11, one above the bound. The elements are really there and the length is correct,
  // so the bound alone is the reason to refuse it.
  Bytes body = {0x0B, 0x00, 0x00, 0x00};
  for (int i = 0; i < 11; ++i) {
    body.push_back(static_cast<uint8_t>(i));
    body.push_back(0);
  }
  // The count and the elements make 4 + 22 = 26 bytes; two more bring the value to 28, a multiple
  // of 4, so the end marker stays aligned.
  body.push_back(0);
  body.push_back(0);
  // 28 fits in one byte, so the high byte of the length can be a constant 0; a body above 255
  // bytes would need both.
  Bytes pl = {0x01, 0x00, static_cast<uint8_t>(body.size()), 0x00};
  pl.insert(pl.end(), body.begin(), body.end());
  pl.insert(pl.end(), {0x02, 0x7F, 0x00, 0x00});
  return pl;
}

// Malformed input: each a clear failure, in both passes, never a read outside the bytes.
TEST_F(DynamicDataPlCdrTest, MalformedInputFails) {
  struct Case {
    const char *name;
    DDS_TypeCode *PlTypes::*type;
    Bytes pl;
  };
  // Length 0x40 claims 64 bytes with 8 left. 0x4005 is id 5 with the must-understand bit 0x4000,
  // so it cannot be skipped the way a plain unknown id 5 is. string<8> allows a length of 9 with
  // its terminator, so 10 fails. Length 7 with 4 bytes left in the parameter would run into the
  // end marker. Two points need 16 bytes where 8 are given.
  const std::vector<Case> table = {
      {"length past the end", &PlTypes::mut, {0x00, 0x00, 0x40, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x7F, 0x00, 0x00}},
      {"zero length for a long", &PlTypes::mut,
       {0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x04, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x7F, 0x00, 0x00}},
      {"no sentinel", &PlTypes::mut,
       {0x00, 0x00, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x04, 0x00, 0x02, 0x00, 0x00, 0x00}},
      {"cut header", &PlTypes::mut, {0x00, 0x00, 0x04}},
      {"extended header cut", &PlTypes::mut, {0x01, 0x7F, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {"extended length past the end", &PlTypes::mut,
       {0x01, 0x7F, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x7F, 0x00, 0x00}},
      {"must-understand unknown", &PlTypes::mut, {0x05, 0x40, 0x04, 0x00, 1, 2, 3, 4, 0x02, 0x7F, 0x00, 0x00}},
      {"string bound + 2", &PlTypes::mstr,
       {0x01, 0x00, 0x10, 0x00, 0x0A, 0x00, 0x00, 0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 0, 0, 0, 0x02,
        0x7F, 0x00, 0x00}},
      {"string without terminator", &PlTypes::mstr,
       {0x01, 0x00, 0x08, 0x00, 0x03, 0x00, 0x00, 0x00, 'a', 'b', 'c', 0, 0x02, 0x7F, 0x00, 0x00}},
      {"string length 0", &PlTypes::mstr, {0x01, 0x00, 0x04, 0x00, 0, 0, 0, 0, 0x02, 0x7F, 0x00, 0x00}},
      {"string past its parameter", &PlTypes::mstr,
       {0x01, 0x00, 0x08, 0x00, 0x07, 0x00, 0x00, 0x00, 'a', 'b', 'c', 0, 0x02, 0x7F, 0x00, 0x00}},
      {"sequence over its bound", &PlTypes::mshorts, overBound()},
      {"sequence element cut short", &PlTypes::mpts,
       {0x01, 0x00, 0x0C, 0x00, 0x02, 0x00, 0x00, 0x00, 1, 0, 0, 0, 2, 0, 0, 0, 0x02, 0x7F, 0x00, 0x00}},
      {"short mutable union", &PlTypes::mu, {0x00, 0x00, 0x00, 0x00, 0x02, 0x7F, 0x00, 0x00}},
  };
  for (const Case &c : table) {
    SCOPED_TRACE(c.name);
    Bytes plain;
    // False from either pass counts as refused; a row that already fails while measuring does not
    // reach the write pass.
    EXPECT_FALSE(toPlain(t.*(c.type), c.pl, LE, &plain));
  }
  // A string of bound + 1 (terminator included) is accepted.
  Bytes plain;
  // 4 bytes of string length, 9 of text and 3 of padding make the parameter length 16. The padding
  // is dropped in the plain form, which ends after the terminator at 13 bytes.
  ASSERT_TRUE(toPlain(t.mstr,
                      {0x01, 0x00, 0x10, 0x00, 0x09, 0x00, 0x00, 0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0, 0, 0,
                       0, 0x02, 0x7F, 0x00, 0x00},
                      LE, &plain));
  EXPECT_EQ((Bytes{9, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0}), plain);
}

// Unknown enumerators and union members against the two assignability settings.
TEST_F(DynamicDataPlCdrTest, AssignabilitySettings) {
  const Bytes unknownEnum = {0x01, 0x00, 0x04, 0x00, 0x09, 0x00, 0x00, 0x00, 0x02, 0x7F, 0x00, 0x00};
  Bytes plain;
  // The two flags after the tree are acceptEnum and acceptUnion. The value 9 is neither of E's
  // ordinals, so with both off it is refused.
  EXPECT_FALSE(toPlain(t.me, unknownEnum, LE, &plain, nullptr, false, false));
  ASSERT_TRUE(toPlain(t.me, unknownEnum, LE, &plain, nullptr, true, false));
  // The unknown 9 turns into 3, the ordinal of the first enumerator, and not into 0, which E does
  // not have.
  EXPECT_EQ((Bytes{3, 0, 0, 0}), plain);
  const Bytes knownEnum = {0x01, 0x00, 0x04, 0x00, 0x05, 0x00, 0x00, 0x00, 0x02, 0x7F, 0x00, 0x00};
  // A known ordinal needs neither setting.
  ASSERT_TRUE(toPlain(t.me, knownEnum, LE, &plain));
  EXPECT_EQ((Bytes{5, 0, 0, 0}), plain);

  // A member parameter the union does not know.
  const Bytes unknownMember = {0x00, 0x00, 0x04, 0x00, 0x02, 0x00, 0x00, 0x00, 0x09, 0x00,
                               0x04, 0x00, 0x07, 0x00, 0x00, 0x00, 0x02, 0x7F, 0x00, 0x00};
  // Discriminator 2 selects b, but the parameter that follows has id 9 and not b's id 2.
  EXPECT_FALSE(toPlain(t.mu, unknownMember, LE, &plain, nullptr, false, false));
  DDS_UnsignedLong defaultSize = 0;
  // The expected bytes are computed and not written by hand: one call measures the default sample,
  // the next writes it into a buffer of that size.
  ASSERT_TRUE(QEXCdrTypeCode_initSerializedSample(t.mu, 0, &defaultSize, nullptr));
  Bytes expected(defaultSize, 0);
  {
    Stream d(expected, LE);
    ASSERT_TRUE(QEXCdrTypeCode_initSerializedSample(t.mu, 0, nullptr, &d.s));
  }
  // With acceptUnion the sample is accepted, and the union as a whole takes its default value.
  ASSERT_TRUE(toPlain(t.mu, unknownMember, LE, &plain, nullptr, false, true));
  EXPECT_EQ(expected, plain);
}

// A structure member of a writer whose samples may exceed 65535 bytes takes the extended header.
TEST_F(DynamicDataPlCdrTest, LargeWritersUseTheExtendedHeaderForNonPrimitiveMembers) {
  // Zero-initialised, so the maximum sample size is the one setting that differs between the two
  // halves of the test.
  PRESTypePluginDefaultEndpointData endpoint{};
  endpoint._serializedSampleMaxSize = 65536;
  Bytes pl;
  // The value takes 8 bytes: the string length 2, 'a', the terminator and 2 of padding. The
  // extended header puts 12 bytes in front of it and the short one 4, so the lists are 24 and 16
  // bytes long with their end markers.
  ASSERT_TRUE(toPl(t.mstr, {2, 0, 0, 0, 'a', 0}, LE, &pl, nullptr, &endpoint));
  const Bytes expected = {0x01, 0x7F, 0x08, 0x00, 0x01, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00,
                          0x02, 0x00, 0x00, 0x00, 'a',  0x00, 0x00, 0x00, 0x02, 0x7F, 0x00, 0x00};
  EXPECT_EQ(expected, pl);
  Bytes plain;
  // The reader gets no endpoint data, so it has to recognise the header form from the bytes
  // themselves.
  ASSERT_TRUE(toPlain(t.mstr, pl, LE, &plain));
  EXPECT_EQ((Bytes{2, 0, 0, 0, 'a', 0}), plain);
  // 65535 is the largest length a 16-bit field can hold, so the short header is enough again.
  endpoint._serializedSampleMaxSize = 65535;
  ASSERT_TRUE(toPl(t.mstr, {2, 0, 0, 0, 'a', 0}, LE, &pl, nullptr, &endpoint));
  EXPECT_EQ((Bytes{0x01, 0x00, 0x08, 0x00, 0x02, 0x00, 0x00, 0x00, 'a', 0x00, 0x00, 0x00, 0x02, 0x7F, 0x00, 0x00}), pl);
}

// The whole-sample form without endpoint data: the same bytes, and its exception codes.
TEST_F(DynamicDataPlCdrTest, WholeSampleConversion) {
  Bytes plain = {0x01, 0, 0, 0, 0x02, 0};
  Bytes buffer(32, 0xEE);
  Stream src(plain, LE);
  Stream dst(buffer, LE);
  // Starts as an error code so that DDS_EXCEPTION_NONE has to come from the call.
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_BAD_KIND;
  ASSERT_TRUE(DDS_DynamicData_cdr_to_parametrized_cdr(&src.s, &dst.s, t.mut, &ex));
  EXPECT_EQ(DDS_EXCEPTION_NONE, ex);
  EXPECT_EQ((Bytes{0x00, 0x00, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x04, 0x00, 0x02, 0x00, 0x00, 0x00,
                   0x02, 0x7F, 0x00, 0x00}),
            dst.written(buffer));
  // src has already been read by the first call; the null destination is what decides the code
  // here.
  EXPECT_FALSE(DDS_DynamicData_cdr_to_parametrized_cdr(&src.s, nullptr, t.mut, &ex));
  EXPECT_EQ(DDS_EXCEPTION_BAD_PARAMETER, ex);
  // 8 bytes hold the parameter of a and nothing more, while the whole list needs 20.
  Bytes small(8, 0);
  // Starts again at the first byte, so the failure below comes from the small destination and not
  // from a used-up source.
  Stream again(plain, LE);
  Stream tooSmall(small, LE);
  EXPECT_FALSE(DDS_DynamicData_cdr_to_parametrized_cdr(&again.s, &tooSmall.s, t.mut, &ex));
  EXPECT_EQ(DDS_EXCEPTION_SYSTEM, ex);
}

// The input is four zero bytes, and it is the sparse type that both directions refuse.
TEST_F(DynamicDataPlCdrTest, SparseTypesAreRefusedBothWays) {
  Bytes bytes = {0, 0, 0, 0};
  Bytes out;
  EXPECT_FALSE(toPl(t.sp, bytes, LE, &out));
  EXPECT_FALSE(toPlain(t.sp, bytes, LE, &out));
}

// This count sizes the position table that toPlain hands to the reader, so a value too low would
// leave parameters without an entry.
TEST_F(DynamicDataPlCdrTest, MemberCountAcrossLevels) {
  EXPECT_EQ(2, DDS_DynamicDataTypePlugin_get_maximum_member_count_across_level(t.mut));
  // The discriminator travels as a parameter of its own, so the union counts 1 + 2 members.
  EXPECT_EQ(3, DDS_DynamicDataTypePlugin_get_maximum_member_count_across_level(t.mu));
  // Opt is final, so its members are read in order and need no entries, even though y carries a
  // header.
  EXPECT_EQ(0, DDS_DynamicDataTypePlugin_get_maximum_member_count_across_level(t.opt));
  EXPECT_EQ(5, DDS_DynamicDataTypePlugin_get_maximum_member_count_across_level(t.m));  // 3 + Inner's 2
}

}  // namespace
