// The SQL filter's evaluator on hand-assembled programs: the comparison of every pair of kinds at
// the widths the layout stores them, immediates, the three-valued rule with absent members, the
// branch shapes of AND, OR and NOT, path walks through pointers, sequences and unions (64-bit
// discriminators too), pattern lists, the related-GUID fields, and every evaluation error.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "api/filter/sql_evaluate.h"
#include "api/filter/sql_program.h"
#include "api/tests/api_log_capture.h"
#include "cdr/sequence_header.h"

namespace {

using korvane::test::ApiLogCapture;

constexpr uint32_t kNull = DDS_TK_NULL;
constexpr uint32_t kShort = DDS_TK_SHORT;
constexpr uint32_t kLong = DDS_TK_LONG;
constexpr uint32_t kUShort = DDS_TK_USHORT;
constexpr uint32_t kULong = DDS_TK_ULONG;
constexpr uint32_t kFloat = DDS_TK_FLOAT;
constexpr uint32_t kDouble = DDS_TK_DOUBLE;
constexpr uint32_t kBoolean = DDS_TK_BOOLEAN;
constexpr uint32_t kChar = DDS_TK_CHAR;
constexpr uint32_t kOctet = DDS_TK_OCTET;
constexpr uint32_t kStruct = DDS_TK_STRUCT;
constexpr uint32_t kEnum = DDS_TK_ENUM;
constexpr uint32_t kString = DDS_TK_STRING;
constexpr uint32_t kLongLong = DDS_TK_LONGLONG;
constexpr uint32_t kULongLong = DDS_TK_ULONGLONG;
constexpr uint32_t kWChar = DDS_TK_WCHAR;
constexpr uint32_t kWString = DDS_TK_WSTRING;
constexpr uint32_t kOctets = DDS_SQLFILTER_KIND_OCTETS;

constexpr uint32_t kImm = DDS_SQLFILTER_FORM_IMMEDIATE;
constexpr uint32_t kConst = DDS_SQLFILTER_FORM_CONSTANT;
constexpr uint32_t kPath = DDS_SQLFILTER_FORM_PATH;

constexpr uint32_t kEq = 6, kNe = 1, kLe = 2, kLt = 3, kGe = 4, kGt = 5;

DDS_SqlFilterPathStep step(uint16_t kind, uint16_t count, int16_t small, uint32_t a,
                           const DDS_SqlTypeSupport_DynamicTypeLabel *b = nullptr, int32_t c = -1, bool flag = false) {
  DDS_SqlFilterPathStep s{};
  s.kind_and_count = DDS_SqlFilterPathStep_kindAndCount(kind, count);
  s.small_offset = small;
  s.a = a;
  s.b = b;
  s.c = c;
  s.flag = flag ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  return s;
}
DDS_SqlFilterPathStep offsetStep(uint32_t a, int16_t small = 0) { return step(DDS_SQLFILTER_STEP_OFFSET, 0, small, a); }
DDS_SqlFilterPathStep derefStep(uint16_t n) { return step(DDS_SQLFILTER_STEP_DEREFERENCE, n, 0, 0); }
DDS_SqlFilterPathStep loadStep(int16_t small) { return step(DDS_SQLFILTER_STEP_LOAD, 0, small, 0); }
DDS_SqlFilterPathStep sequenceStep(int32_t index) { return step(DDS_SQLFILTER_STEP_SEQUENCE, 0, 0, 0, nullptr, index); }
DDS_SqlFilterPathStep unionStep(int16_t small, uint32_t kind, const DDS_SqlTypeSupport_DynamicTypeLabel *labels,
                                int32_t member, bool isDefault) {
  return step(DDS_SQLFILTER_STEP_UNION, 0, small, kind, labels, member, isDefault);
}

// The steps to a member at OFFSET of the user sample ("__data", then the member).
std::vector<DDS_SqlFilterPathStep> dataPath(uint32_t offset) {
  return {offsetStep(offsetof(FilterSample, __data)), derefStep(1), offsetStep(offset)};
}
std::vector<DDS_SqlFilterPathStep> infoPath(uint32_t offset) {
  return {offsetStep(offsetof(FilterSample, __info)), derefStep(1), offsetStep(offset)};
}

// A program assembled in place: the head, the constants, the code and the path records lie in one
// 8-byte aligned block, so that the alignment of double immediates is that of the real programs.
class Program {
 public:
  // CODESHIFT words of the code area stay unused before the first instruction.
  explicit Program(int codeShift = 0) : block_(new Block()) {
    block_->head.data = block_->data;
    block_->head.paths = block_->paths;
    block_->head.code = block_->code + codeShift;
    pc_ = block_->head.code;
  }

  uint32_t string(const std::string &text) {
    const uint32_t offset = dataFill_;
    std::memcpy(block_->data + dataFill_, text.c_str(), text.size() + 1);
    dataFill_ += static_cast<uint32_t>(text.size() + 1);
    return offset;
  }
  uint32_t octets(const std::vector<uint8_t> &bytes) {
    const uint32_t offset = dataFill_;
    std::memcpy(block_->data + dataFill_, bytes.data(), bytes.size());
    dataFill_ += static_cast<uint32_t>(bytes.size());
    return offset;
  }
  uint32_t path(const std::vector<DDS_SqlFilterPathStep> &steps) {
    const uint32_t offset = pathFill_;
    DDS_SqlFilterPathRecord record{static_cast<uint32_t>(steps.size() - 1), 0};
    std::memcpy(block_->paths + pathFill_, &record, sizeof record);
    std::memcpy(block_->paths + pathFill_ + sizeof record, steps.data(), steps.size() * sizeof(DDS_SqlFilterPathStep));
    pathFill_ += static_cast<uint32_t>(DDS_SqlFilterPathRecord_size(static_cast<uint32_t>(steps.size())));
    return offset;
  }

  Program &word(uint32_t w) {
    *pc_++ = w;
    return *this;
  }
  Program &compare(uint32_t typel, uint32_t typer, uint32_t opl, uint32_t opr, bool pattern = false) {
    return word(DDS_SqlFilterWord_compare(pattern ? DDS_SQLFILTER_OP_PATTERN : DDS_SQLFILTER_OP_COMPARE, typel, typer,
                                          opl, opr));
  }
  // A double immediate at the next 8-byte aligned address (a padding word first when needed).
  Program &immediateDouble(double value) {
    if ((reinterpret_cast<uintptr_t>(pc_) & 7) != 0) {
      word(0);
    }
    std::memcpy(pc_, &value, sizeof value);
    pc_ += 2;
    return *this;
  }
  Program &immediate64(uint64_t value) {
    word(static_cast<uint32_t>(value));
    return word(static_cast<uint32_t>(value >> 32));
  }
  Program &branch(uint32_t opcode, uint32_t relation, const std::string &label) {
    fixups_.push_back({pc_, label});
    return word(DDS_SqlFilterWord_branch(opcode, relation, 0));
  }
  Program &branchTrue(uint32_t relation, const std::string &label) {
    return branch(DDS_SQLFILTER_OP_BRANCH_TRUE, relation, label);
  }
  Program &branchUnless(uint32_t relation, const std::string &label) {
    return branch(DDS_SQLFILTER_OP_BRANCH_UNLESS_TRUE, relation, label);
  }
  Program &label(const std::string &name) {
    labels_[name] = pc_;
    return *this;
  }
  // The two ends of a compiled program: label F, end false; label T, end true.
  Program &ends() {
    label("F").word(DDS_SQLFILTER_WORD_END_FALSE);
    return label("T").word(DDS_SQLFILTER_WORD_END_TRUE);
  }
  // The single comparison's tail as the compiler writes it: a branch on true to the true end.
  Program &rootTail(uint32_t relation) { return branchTrue(relation, "T").ends(); }

  DDS_SqlFilterProgram *get() {
    for (const Fixup &f : fixups_) {
      const auto it = labels_.find(f.label);
      EXPECT_NE(it, labels_.end()) << f.label;
      if (it != labels_.end()) {
        *f.at |= static_cast<uint32_t>(it->second - f.at);
      }
    }
    fixups_.clear();
    return &block_->head;
  }
  bool run(const void *sample, const DDS_FilterSampleInfo *info = nullptr) {
    return DDS_SqlFilter_evaluate(nullptr, get(), sample, info) == DDS_BOOLEAN_TRUE;
  }

 private:
  struct Block {
    DDS_SqlFilterProgram head{};
    alignas(8) char data[4096]{};
    alignas(8) DDS_UnsignedLong code[1024]{};
    alignas(8) char paths[8192]{};
  };
  struct Fixup {
    DDS_UnsignedLong *at;
    std::string label;
  };
  std::unique_ptr<Block> block_;
  DDS_UnsignedLong *pc_;
  uint32_t dataFill_ = 0;
  uint32_t pathFill_ = 0;
  std::vector<Fixup> fixups_;
  std::map<std::string, DDS_UnsignedLong *> labels_;
};

bool holds(uint32_t relation, int sign) {
  switch (relation) {
    case kNe:
      return sign != 0;
    case kLe:
      return sign <= 0;
    case kLt:
      return sign < 0;
    case kGe:
      return sign >= 0;
    case kGt:
      return sign > 0;
    default:
      return sign == 0;
  }
}

// One side of a comparison: a kind and its value.
struct Side {
  uint32_t kind;
  int64_t i = 0;
  double d = 0.0;
  const void *text = nullptr;  // strings (char or char32_t), octet blocks
  uint32_t count = 0;          // octet blocks
};
Side I(uint32_t kind, int64_t v) { return Side{kind, v}; }
Side D(uint32_t kind, double v) { return Side{kind, 0, v}; }
Side S(const char *t) { return Side{kString, 0, 0.0, t}; }
Side W(const char32_t *t) { return Side{kWString, 0, 0.0, t}; }
Side O(const uint8_t *bytes, uint32_t count) { return Side{kOctets, 0, 0.0, bytes, count}; }

// Writes a side's value into a 16-byte slot at the width the layout stores its kind.
void put(unsigned char *slot, const Side &s) {
  std::memset(slot, 0xAB, 16);  // bytes beyond the value's width must not be read
  switch (s.kind) {
    case kShort:
    case kUShort: {
      const uint16_t v = static_cast<uint16_t>(s.i);
      std::memcpy(slot, &v, 2);
      break;
    }
    case kLong:
    case kULong:
    case kEnum:
    case kWChar: {
      const uint32_t v = static_cast<uint32_t>(s.i);
      std::memcpy(slot, &v, 4);
      break;
    }
    case kLongLong:
    case kULongLong:
      std::memcpy(slot, &s.i, 8);
      break;
    case kFloat: {
      const float v = static_cast<float>(s.d);
      std::memcpy(slot, &v, 4);
      break;
    }
    case kDouble:
      std::memcpy(slot, &s.d, 8);
      break;
    case kBoolean:
    case kOctet:
    case kChar:
      slot[0] = static_cast<unsigned char>(s.i);
      break;
    case kString:
    case kWString:
      std::memcpy(slot, &s.text, sizeof s.text);
      break;
    case kOctets:
      std::memcpy(slot, s.text, s.count);
      break;
    default:
      break;
  }
}

struct PairCase {
  const char *name;
  Side left;
  Side right;
  int sign;  // the ordering of left and right
};

const uint8_t kBytes123[] = {1, 2, 3};
const uint8_t kBytes124[] = {1, 2, 4};
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Pairs of sample values (left at offset 0, right at offset 16), under each of the six relations.
TEST(SqlEvaluate, EveryPairOfKindsComparesByItsRule) {
  const PairCase cases[] = {
      {"long < long", I(kLong, -1), I(kLong, 5), -1},
      {"short is 16 bits, sign-extended", I(kShort, -2), I(kShort, -1), -1},
      {"short -1 against unsigned long 5 is unsigned", I(kShort, -1), I(kULong, 5), 1},
      {"long -1 against enumeration 5 is unsigned", I(kLong, -1), I(kEnum, 5), 1},
      {"long against octet", I(kLong, 200), I(kOctet, 200), 0},
      {"unsigned short is zero-extended", I(kUShort, 0xFFFF), I(kLong, 65535), 0},
      {"unsigned against a signed right side", I(kUShort, 0xFFFF), I(kShort, -1), -1},
      {"enumeration > unsigned long", I(kEnum, 3), I(kULong, 2), 1},
      {"octet is 8 bits", I(kOctet, 0xFF), I(kULong, 255), 0},
      {"unsigned long against long long", I(kULong, 0xFFFFFFFF), I(kLongLong, 0xFFFFFFFF), 0},
      {"long -1 against long long -1", I(kLong, -1), I(kLongLong, -1), 0},
      {"long -1 against unsigned long long 5", I(kLong, -1), I(kULongLong, 5), 1},
      {"long long signed", I(kLongLong, -1), I(kLongLong, 5), -1},
      {"long long against unsigned long long", I(kLongLong, -1), I(kULongLong, 5), 1},
      {"long long against unsigned long", I(kLongLong, -1), I(kULong, 5), 1},
      {"long long against short", I(kLongLong, -5), I(kShort, 3), -1},
      {"long long beyond 32 bits", I(kLongLong, 0x100000000LL), I(kLong, 0), 1},
      {"unsigned long long top bit", I(kULongLong, INT64_MIN), I(kULongLong, 1), 1},
      {"long long top bit", I(kLongLong, INT64_MIN), I(kLongLong, 1), -1},
      {"unsigned long long against long long -1", I(kULongLong, -1), I(kLongLong, -1), 0},
      {"unsigned long long against short -1", I(kULongLong, 5), I(kShort, -1), -1},
      {"unsigned long long against octet", I(kULongLong, 7), I(kOctet, 9), -1},
      {"double 0.1 and float 0.1 in single precision", D(kDouble, 0.1), D(kFloat, 0.1), 0},
      {"float 0.1 and double 0.1", D(kFloat, 0.1), D(kDouble, 0.1), 0},
      {"double 0.1 and the double of float 0.1", D(kDouble, 0.1), D(kDouble, static_cast<float>(0.1)), -1},
      {"long against double", I(kLong, 3), D(kDouble, 2.5), 1},
      {"long converted to float", I(kLong, 16777217), D(kFloat, 16777216.0), 0},
      {"double against short", D(kDouble, -1.5), I(kShort, -1), -1},
      {"float against long", D(kFloat, 2.0), I(kLong, 2), 0},
      {"NaN against a number", D(kDouble, kNaN), D(kDouble, 1.0), 1},
      {"a number against NaN", D(kDouble, 1.0), D(kDouble, kNaN), 1},
      {"NaN against NaN", D(kFloat, kNaN), D(kFloat, kNaN), 1},
      {"true and true", I(kBoolean, 1), I(kBoolean, 1), 0},
      {"true and false", I(kBoolean, 1), I(kBoolean, 0), 1},
      {"false and false", I(kBoolean, 0), I(kBoolean, 0), 0},
      {"char and a one-character string", I(kChar, 'a'), S("a"), 0},
      {"char and a longer string", I(kChar, 'a'), S("ab"), -1},
      {"case-sensitive", S("B"), S("a"), -1},
      {"bytes from 0x80 sort first", S("\xE9t\xE9"), S("a"), -1},
      {"left ends first", S("ab"), S("abc"), -1},
      {"right ends first", S("abc"), S("ab"), 1},
      {"empty strings", S(""), S(""), 0},
      {"wide string and string", W(U"abc"), S("abc"), 0},
      {"wide strings", W(U"ab"), W(U"abd"), -1},
      {"wide char and string", I(kWChar, 'x'), S("x"), 0},
      {"string and wide char", S("y"), I(kWChar, 'x'), 1},
      {"octet blocks, last octet", O(kBytes123, 3), O(kBytes124, 3), -1},
      {"octet blocks, equal", O(kBytes124, 3), O(kBytes124, 3), 0},
      {"octet blocks, counts first", O(kBytes123, 3), O(kBytes124, 2), 1},
  };
  for (const PairCase &c : cases) {
    alignas(8) unsigned char sample[32];
    put(sample, c.left);
    put(sample + 16, c.right);
    for (uint32_t relation : {kEq, kNe, kLe, kLt, kGe, kGt}) {
      Program p;
      const uint32_t l = p.path(dataPath(0));
      const uint32_t r = p.path(dataPath(16));
      p.compare(c.left.kind, c.right.kind, kPath, kPath).word(l);
      if (c.left.kind == kOctets) p.word(c.left.count);
      p.word(r);
      if (c.right.kind == kOctets) p.word(c.right.count);
      p.rootTail(relation);
      EXPECT_EQ(holds(relation, c.sign), p.run(sample)) << c.name << ", relation " << relation;
    }
  }
}

// Immediates: one word (low byte for booleans and chars), 64-bit values low word first, doubles at
// the next 8-byte aligned address whether or not a padding word is needed, constants by offset.
TEST(SqlEvaluate, ImmediatesAndConstantsAreReadFromTheirWords) {
  struct Sample {
    int32_t l;
    double d;
    int64_t ll;
    const char *s;
    uint8_t bytes[4];
    bool b;
  } sample{-7, 2.5, 0x100000002LL, "station", {9, 8, 7, 6}, true};
  for (int shift = 0; shift < 2; ++shift) {
    SCOPED_TRACE(shift);
    {
      Program p(shift);
      p.compare(kDouble, kDouble, kPath, kImm).word(p.path(dataPath(offsetof(Sample, d)))).immediateDouble(2.5);
      p.rootTail(kEq);
      EXPECT_TRUE(p.run(&sample));
    }
    {
      Program p(shift);
      p.compare(kLong, kDouble, kPath, kImm).word(p.path(dataPath(offsetof(Sample, l)))).immediateDouble(-7.5);
      p.rootTail(kGt);
      EXPECT_TRUE(p.run(&sample));
    }
    {
      // A double stored for a float operand is taken in single precision.
      Program p(shift);
      p.compare(kDouble, kFloat, kImm, kImm).immediateDouble(0.1).immediateDouble(0.1);
      p.rootTail(kEq);
      EXPECT_TRUE(p.run(&sample));
    }
  }
  {
    Program p;
    p.compare(kLongLong, kLongLong, kPath, kImm).word(p.path(dataPath(offsetof(Sample, ll)))).immediate64(0x100000002ULL);
    p.rootTail(kEq);
    EXPECT_TRUE(p.run(&sample));
  }
  {
    Program p;
    p.compare(kLongLong, kLongLong, kPath, kImm).word(p.path(dataPath(offsetof(Sample, ll)))).immediate64(0x200000001ULL);
    p.rootTail(kLt);
    EXPECT_TRUE(p.run(&sample));
  }
  {
    Program p;
    p.compare(kLong, kLong, kPath, kImm).word(p.path(dataPath(offsetof(Sample, l)))).word(static_cast<uint32_t>(-7));
    p.rootTail(kEq);
    EXPECT_TRUE(p.run(&sample));
  }
  {
    Program p;
    p.compare(kBoolean, kBoolean, kPath, kImm).word(p.path(dataPath(offsetof(Sample, b)))).word(1);
    p.rootTail(kEq);
    EXPECT_TRUE(p.run(&sample));
  }
  {
    Program p;
    const uint32_t text = p.string("other");
    const uint32_t station = p.string("station");
    p.compare(kString, kString, kPath, kConst).word(p.path(dataPath(offsetof(Sample, s)))).word(station);
    p.rootTail(kEq);
    EXPECT_TRUE(p.run(&sample));
    (void)text;
  }
  {
    Program p;
    p.string("x");
    const uint32_t block = p.octets({9, 8, 7, 6});
    p.compare(kOctets, kOctets, kPath, kConst).word(p.path(dataPath(offsetof(Sample, bytes)))).word(4);
    p.word(block).word(4).rootTail(kEq);
    EXPECT_TRUE(p.run(&sample));
  }
}

// A sample whose members can be absent: x and y held by pointer (optional), s a string.
struct Optional {
  int32_t *x;
  int32_t *y;
  const char *s;
  uint8_t *key;  // 4 octets
  int32_t c;
};
constexpr uint32_t kX = offsetof(Optional, x);
constexpr uint32_t kY = offsetof(Optional, y);

std::vector<DDS_SqlFilterPathStep> pointerPath(uint32_t offset) {
  std::vector<DDS_SqlFilterPathStep> p = dataPath(offset);
  p.push_back(derefStep(1));
  return p;
}

// x RELATION VALUE as the compiler writes a single comparison.
bool compareX(const Optional &sample, uint32_t relation, int32_t value) {
  Program p;
  p.compare(kLong, kLong, kPath, kImm).word(p.path(pointerPath(kX))).word(static_cast<uint32_t>(value));
  p.rootTail(relation);
  return p.run(&sample);
}
bool xIsNull(const Optional &sample, uint32_t relation) {
  Program p;
  p.compare(kLong, kNull, kPath, kImm).word(p.path(pointerPath(kX))).word(0);
  p.rootTail(relation);
  return p.run(&sample);
}

TEST(SqlEvaluate, AnAbsentMemberIsNullAndMakesEveryOrderingUnknown) {
  int32_t five = 5;
  Optional absent{nullptr, nullptr, nullptr, nullptr, 0};
  Optional present{&five, nullptr, "a", nullptr, 0};
  EXPECT_TRUE(xIsNull(absent, kEq));
  EXPECT_FALSE(xIsNull(absent, kNe));
  EXPECT_FALSE(xIsNull(present, kEq));
  EXPECT_TRUE(xIsNull(present, kNe));
  for (uint32_t relation : {kEq, kNe, kLe, kLt, kGe, kGt}) {
    EXPECT_FALSE(compareX(absent, relation, 5)) << relation;
    EXPECT_EQ(holds(relation, 0), compareX(present, relation, 5)) << relation;
  }
  // A null string pointer is an absent string.
  for (const Optional *sample : {&absent, &present}) {
    Program p;
    const uint32_t a = p.string("a");
    p.compare(kString, kString, kPath, kConst).word(p.path(dataPath(offsetof(Optional, s)))).word(a);
    p.rootTail(kNe);
    EXPECT_FALSE(p.run(sample));
    Program q;
    q.compare(kString, kNull, kPath, kImm).word(q.path(dataPath(offsetof(Optional, s)))).word(0);
    q.rootTail(kEq);
    EXPECT_EQ(sample == &absent, q.run(sample));
  }
  // A null sample: every member is absent; a program of one end word passes it.
  {
    Program p;
    p.compare(kLong, kNull, kPath, kImm).word(p.path(pointerPath(kX))).word(0).rootTail(kEq);
    EXPECT_TRUE(p.run(nullptr));
    Program q;
    q.word(DDS_SQLFILTER_WORD_END_TRUE);
    EXPECT_TRUE(q.run(nullptr));
    Program r;
    r.word(DDS_SQLFILTER_WORD_END_FALSE);
    EXPECT_FALSE(r.run(&present));
  }
  // A null program: false, and nothing is logged.
  ApiLogCapture log;
  EXPECT_FALSE(DDS_SqlFilter_evaluate(nullptr, nullptr, &present, nullptr));
  EXPECT_TRUE(log.all().empty());
}

// The branch shapes of AND, OR and NOT with unknown comparisons:
// (x = 1 OR y = 2) AND c = 3, each comparison's operands a path and an immediate.
bool orAnd(const Optional &sample) {
  Program p;
  p.compare(kLong, kLong, kPath, kImm).word(p.path(pointerPath(kX))).word(1).branchTrue(kEq, "M");
  p.compare(kLong, kLong, kPath, kImm).word(p.path(pointerPath(kY))).word(2).branchTrue(kEq, "M").branchTrue(0, "F");
  p.label("M");
  p.compare(kLong, kLong, kPath, kImm).word(p.path(dataPath(offsetof(Optional, c)))).word(3);
  p.branchUnless(kNe, "F").branchTrue(0, "T").ends();
  return p.run(&sample);
}
// NOT (x = 5 AND y = 5), compiled as x <> 5 OR y <> 5.
bool notAnd(const Optional &sample) {
  Program p;
  p.compare(kLong, kLong, kPath, kImm).word(p.path(pointerPath(kX))).word(5).branchTrue(kNe, "T");
  p.compare(kLong, kLong, kPath, kImm).word(p.path(pointerPath(kY))).word(5).branchTrue(kNe, "T").branchTrue(0, "F");
  p.ends();
  return p.run(&sample);
}

TEST(SqlEvaluate, UnknownComparisonsMakeTheirPredicateFalseInEveryShape) {
  int32_t zero = 0, one = 1, two = 2, five = 5;
  EXPECT_FALSE(orAnd(Optional{&zero, nullptr, nullptr, nullptr, 3}));
  EXPECT_TRUE(orAnd(Optional{&zero, &two, nullptr, nullptr, 3}));
  EXPECT_TRUE(orAnd(Optional{&one, nullptr, nullptr, nullptr, 3}));
  EXPECT_FALSE(orAnd(Optional{&one, nullptr, nullptr, nullptr, 4}));
  EXPECT_FALSE(orAnd(Optional{nullptr, nullptr, nullptr, nullptr, 3}));
  EXPECT_FALSE(notAnd(Optional{nullptr, nullptr, nullptr, nullptr, 0}));
  EXPECT_FALSE(notAnd(Optional{&five, &five, nullptr, nullptr, 0}));
  EXPECT_TRUE(notAnd(Optional{&five, &one, nullptr, nullptr, 0}));
  EXPECT_FALSE(notAnd(Optional{nullptr, &five, nullptr, nullptr, 0}));
  EXPECT_TRUE(notAnd(Optional{nullptr, &one, nullptr, nullptr, 0}));
}

// An absent operand still advances past exactly its encoded words: one for a NULL literal, two for
// an octet block; whatever follows is read as the instruction it is.
TEST(SqlEvaluate, AbsentOperandsAdvancePastTheirWords) {
  int32_t two = 2;
  uint8_t key[4] = {1, 2, 3, 4};
  const Optional sample{nullptr, &two, nullptr, nullptr, 0};
  // x = NULL AND y = 2
  {
    Program p;
    p.compare(kLong, kNull, kPath, kImm).word(p.path(pointerPath(kX))).word(0).branchUnless(kNe, "F");
    p.compare(kLong, kLong, kPath, kImm).word(p.path(pointerPath(kY))).word(2).branchUnless(kNe, "F");
    p.branchTrue(0, "T").ends();
    EXPECT_TRUE(p.run(&sample));
  }
  // key = &hex(01020304) OR y = 2: the key absent (its pointer null) or present, y 2 or 3.
  int32_t three = 3;
  const struct {
    Optional sample;
    bool passes;
  } rows[] = {
      {{nullptr, &two, nullptr, nullptr, 0}, true},
      {{nullptr, &three, nullptr, nullptr, 0}, false},
      {{nullptr, &three, nullptr, key, 0}, true},
  };
  for (const auto &row : rows) {
    Program p;
    const uint32_t block = p.octets({1, 2, 3, 4});
    p.compare(kOctets, kOctets, kPath, kConst).word(p.path(pointerPath(offsetof(Optional, key)))).word(4);
    p.word(block).word(4).branchTrue(kEq, "T");
    p.compare(kLong, kLong, kPath, kImm).word(p.path(pointerPath(kY))).word(2).branchTrue(kEq, "T");
    p.branchTrue(0, "F").ends();
    ApiLogCapture log;
    EXPECT_EQ(row.passes, p.run(&row.sample));
    EXPECT_TRUE(log.all().empty());
  }
}

// A sequence of longs and a nested structure through pointers.
struct Walk {
  QEXCdrSequenceHeader values;
  Walk *next;
  int32_t id;
};

std::vector<DDS_SqlFilterPathStep> elementPath(int32_t index) {
  return {offsetStep(offsetof(FilterSample, __data)), derefStep(1), offsetStep(offsetof(Walk, values)),
          sequenceStep(index), loadStep(DDS_SQL_LAYOUT_SEQUENCE_BUFFER_OFFSET),
          offsetStep(static_cast<uint32_t>(index) * 4)};
}

bool elementIs(const Walk &w, int32_t index, int32_t value) {
  Program p;
  p.compare(kLong, kLong, kPath, kImm).word(p.path(elementPath(index))).word(static_cast<uint32_t>(value));
  p.rootTail(kEq);
  return p.run(&w);
}

TEST(SqlEvaluate, PathsThroughSequencesAndPointersEndAbsentWhereTheSampleEnds) {
  int32_t elements[3] = {10, 20, 30};
  Walk inner{};
  inner.id = 42;
  Walk w{};
  w.values._contiguous_buffer = elements;
  w.values._maximum = 3;
  w.values._length = 3;
  w.next = &inner;
  EXPECT_TRUE(elementIs(w, 2, 30));
  EXPECT_TRUE(elementIs(w, 0, 10));
  w.values._length = 2;  // element 2 lies beyond the length
  EXPECT_FALSE(elementIs(w, 2, 30));
  EXPECT_TRUE(elementIs(w, 1, 20));
  w.values._contiguous_buffer = nullptr;  // a length without a buffer
  EXPECT_FALSE(elementIs(w, 1, 20));
  // next->id through a second dereference; absent when next is null.
  for (Walk *next : {&inner, static_cast<Walk *>(nullptr)}) {
    w.next = next;
    Program p;
    p.compare(kLong, kNull, kPath, kImm)
        .word(p.path({offsetStep(0), derefStep(1), offsetStep(offsetof(Walk, next)), derefStep(1),
                      offsetStep(offsetof(Walk, id))}))
        .word(0);
    p.rootTail(kNe);
    EXPECT_EQ(next != nullptr, p.run(&w));
  }
  // The presence test of an aggregate member reached through a pointer.
  for (Walk *next : {&inner, static_cast<Walk *>(nullptr)}) {
    w.next = next;
    Program p;
    p.compare(kStruct, kNull, kPath, kImm).word(p.path({offsetStep(0), derefStep(1), offsetStep(offsetof(Walk, next)), derefStep(1)})).word(0);
    p.rootTail(kEq);
    EXPECT_EQ(next == nullptr, p.run(&w)) << "= NULL";
  }
}

// A union laid out as the filter sample layout does: the discriminator at 0, the members one after
// the other from the union's alignment on.
template <typename Discriminator>
struct Union {
  Discriminator d;
  int32_t a;   // labels 1 and 7
  double b;    // label 2 (or -1), or the default member
};

// The label table: the count in entry 0, then (label, member index) sorted by label.
template <typename Discriminator>
bool member(const Union<Discriminator> &u, uint32_t kind, const DDS_SqlTypeSupport_DynamicTypeLabel *labels,
            int memberIndex, bool isDefault) {
  using U = Union<Discriminator>;
  const uint32_t area = offsetof(U, a);
  const uint32_t at = memberIndex == 0 ? 0 : offsetof(U, b) - area;
  Program p;
  p.compare(memberIndex == 0 ? kLong : kDouble, kNull, kPath, kImm)
      .word(p.path({offsetStep(0), derefStep(1), offsetStep(area),
                    unionStep(static_cast<int16_t>(area), kind, labels, memberIndex, isDefault), offsetStep(at)}))
      .word(0);
  p.rootTail(kNe);
  return p.run(&u);
}

TEST(SqlEvaluate, UnionChecksFollowTheSelectedMemberOnly) {
  const DDS_SqlTypeSupport_DynamicTypeLabel labels[] = {{3, 0}, {1, 0}, {2, 1}, {7, 0}};
  Union<int32_t> u{1, 5, 2.5};
  EXPECT_TRUE(member(u, kLong, labels, 0, false));
  EXPECT_FALSE(member(u, kLong, labels, 1, false));
  u.d = 7;
  EXPECT_TRUE(member(u, kLong, labels, 0, false));
  u.d = 2;
  EXPECT_FALSE(member(u, kLong, labels, 0, false));
  EXPECT_TRUE(member(u, kLong, labels, 1, false));
  // A value no label holds selects the default member only.
  u.d = 5;
  EXPECT_FALSE(member(u, kLong, labels, 0, false));
  EXPECT_FALSE(member(u, kLong, labels, 1, false));
  EXPECT_TRUE(member(u, kLong, labels, 1, true));
  // A member selected by its label is not the default member's.
  u.d = 1;
  EXPECT_FALSE(member(u, kLong, labels, 1, true));
  // Discriminators of other widths: unsigned short 0xFFFF, char -1 (signed 8 bits), octet 0xFF.
  const DDS_SqlTypeSupport_DynamicTypeLabel wide[] = {{1, 0}, {65535, 0}};
  const DDS_SqlTypeSupport_DynamicTypeLabel minusOne[] = {{2, 1}, {-1, 1}, {1, 0}};
  const DDS_SqlTypeSupport_DynamicTypeLabel full[] = {{1, 0}, {255, 0}};
  EXPECT_TRUE(member(Union<uint16_t>{0xFFFF, 0, 0}, kUShort, wide, 0, false));
  EXPECT_TRUE(member(Union<int8_t>{-1, 0, 0}, kChar, minusOne, 1, false));
  EXPECT_TRUE(member(Union<uint8_t>{0xFF, 0, 0}, kOctet, full, 0, false));
  // An unsigned long discriminator of 0xFFFFFFFF is the label -1 of the table.
  EXPECT_TRUE(member(Union<uint32_t>{0xFFFFFFFFu, 0, 0}, kULong, minusOne, 1, false));
  // A discriminator kind without a reader ends the walk.
  EXPECT_FALSE(member(u, kString, labels, 0, false));
}

// Discriminators of 64 bits are read whole and compared with the sign-extended labels.
TEST(SqlEvaluate, SixtyFourBitDiscriminatorsAreReadWhole) {
  const DDS_SqlTypeSupport_DynamicTypeLabel labels[] = {{2, 0}, {-1, 1}, {1, 0}};
  for (uint32_t kind : {kLongLong, kULongLong}) {
    SCOPED_TRACE(kind);
    EXPECT_TRUE(member(Union<int64_t>{1, 0, 0}, kind, labels, 0, false));
    EXPECT_FALSE(member(Union<int64_t>{0x100000001LL, 0, 0}, kind, labels, 0, false));
    EXPECT_TRUE(member(Union<int64_t>{0x100000001LL, 0, 0}, kind, labels, 1, true));
    EXPECT_TRUE(member(Union<int64_t>{-1, 0, 0}, kind, labels, 1, false));
    EXPECT_FALSE(member(Union<int64_t>{0xFFFFFFFFLL, 0, 0}, kind, labels, 1, false));
  }
}

bool matches(const char *text, const char *pattern) {
  Program p;
  const uint32_t at = p.string(pattern);
  p.compare(kString, kString, kPath, kConst, true).word(p.path(dataPath(0))).word(at);
  p.rootTail(kEq);
  const char *sample = text;
  return p.run(&sample);
}

// LIKE and MATCH: lists of elements on both sides, shell patterns with '/' as a separator, plain
// elements compared exactly, '%' and '_' ordinary characters.
TEST(SqlEvaluate, PatternComparesMatchListsOfElements) {
  const std::string a300(300, 'a');
  const std::string b300 = std::string(299, 'a') + "b";
  const struct {
    std::string text;
    std::string pattern;
    bool match;
  } cases[] = {
      {"foobar", "foo*,bar", true},
      {"bar", "foo*,bar", true},
      {"baz", "foo*,bar", false},
      {"x,bar", "foo*,bar", true},
      {"a/b", "a*", false},
      {"a/b", "a/*", true},
      {"abc", "a*", true},
      {"a%", "a%", true},
      {"abc", "a%", false},
      {"abc", "a_c", false},
      {"abc", "a?c", true},
      {"ABC", "abc", false},
      {"b", "[abc]", true},
      {"'bar", "'foo,bar", true},
      {a300, "x," + a300, true},
      {a300, b300, false},
      {"q," + b300, "*b," + a300.substr(1), true},
      {a300, a300 + "*", true},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(c.match, matches(c.text.c_str(), c.pattern.c_str())) << c.text << " / " << c.pattern;
  }
  // A char and a wide string on the left, a wide pattern on the right.
  {
    Program p;
    const uint32_t at = p.string("b,c");
    p.compare(kChar, kString, kPath, kConst, true).word(p.path(dataPath(0))).word(at).rootTail(kEq);
    const char c = 'c';
    EXPECT_TRUE(p.run(&c));
  }
  {
    const char32_t *text = U"caf\u00e9";
    const char32_t *pattern = U"caf*";
    alignas(8) unsigned char sample[16];
    std::memcpy(sample, &text, sizeof text);
    std::memcpy(sample + 8, &pattern, sizeof pattern);
    Program p;
    p.compare(kWString, kWString, kPath, kPath, true).word(p.path(dataPath(0))).word(p.path(dataPath(8)));
    p.rootTail(kEq);
    EXPECT_TRUE(p.run(sample));
  }
}

// The related GUIDs of the filter sample information, and the accessor the writer side uses.
TEST(SqlEvaluate, InformationFieldsAreReadThroughTheSecondPointer) {
  DDS_FilterSampleInfo info;
  for (int i = 0; i < 16; ++i) {
    info.related_reader_guid.value[i] = static_cast<DDS_Octet>(i + 1);
  }
  std::vector<uint8_t> guid(16);
  for (int i = 0; i < 16; ++i) guid[i] = static_cast<uint8_t>(i + 1);
  Program p;
  const uint32_t block = p.octets(guid);
  p.compare(kOctets, kOctets, kPath, kConst)
      .word(p.path(infoPath(offsetof(DDS_FilterSampleInfo, related_reader_guid))))
      .word(16)
      .word(block)
      .word(16);
  p.rootTail(kEq);
  EXPECT_TRUE(p.run(nullptr, &info));
  info.related_reader_guid.value[15] = 0;
  EXPECT_FALSE(p.run(nullptr, &info));
  EXPECT_FALSE(p.run(nullptr, nullptr));

  EXPECT_EQ(&info.related_sample_identity.writer_guid, DDS_FilterSampleInfo_getGuid(&info, 1));
  EXPECT_EQ(&info.related_source_guid, DDS_FilterSampleInfo_getGuid(&info, 2));
  EXPECT_EQ(&info.related_reader_guid, DDS_FilterSampleInfo_getGuid(&info, 3));
  ApiLogCapture log;
  EXPECT_EQ(nullptr, DDS_FilterSampleInfo_getGuid(&info, 0));
  EXPECT_EQ(nullptr, DDS_FilterSampleInfo_getGuid(&info, 4));
  EXPECT_TRUE(log.all().empty());
  EXPECT_EQ(nullptr, DDS_FilterSampleInfo_getGuid(nullptr, 3));
  EXPECT_EQ(1, log.count("DDS_FilterSampleInfo_getGuid:!precondition: meta_data == ((void *)0)"));
}

// Every evaluation error: false and one error line under the evaluator's name.
TEST(SqlEvaluate, ErrorsFailTheSampleWithOneLine) {
  alignas(8) const unsigned char value[32] = {5};
  const struct {
    const char *text;
    void (*build)(Program &);
  } cases[] = {
      {"unrecognized opcode", [](Program &p) { p.word(0x00000000); }},
      {"unrecognized opcode", [](Program &p) { p.word(0x60000000); }},
      {"unrecognized opcode", [](Program &p) { p.word(0xF0000001); }},
      {"unknown compare relationship",
       [](Program &p) { p.compare(kLong, kLong, kImm, kImm).word(1).word(1).rootTail(7); }},
      {"unknown compare relationship",
       [](Program &p) { p.compare(kLong, kLong, kImm, kImm).word(1).word(1).branchUnless(7, "T").ends(); }},
      {"special compare on non-string operand",
       [](Program &p) { p.compare(kLong, kLong, kPath, kImm, true).word(p.path(dataPath(0))).word(5).rootTail(kEq); }},
      {"unrecognized right operand",
       [](Program &p) { p.compare(kString, kLong, kPath, kImm).word(p.path(dataPath(0))).word(5).rootTail(kEq); }},
      {"unrecognized right operand",
       [](Program &p) { p.compare(kLongLong, kDouble, kPath, kImm).word(p.path(dataPath(0))).immediateDouble(1).rootTail(kEq); }},
      {"unrecognized right operand",
       [](Program &p) { p.compare(kULong, kFloat, kPath, kImm).word(p.path(dataPath(0))).immediateDouble(1).rootTail(kEq); }},
      {"!precondition: (typel == DDS_TK_NULL)",
       [](Program &p) { p.compare(kNull, kLong, kImm, kImm).word(0).word(5).rootTail(kEq); }},
      {"!precondition: opl != 4",
       [](Program &p) { p.compare(kStruct, kNull, DDS_SQLFILTER_FORM_OFFSET, kImm).word(0).word(0).rootTail(kEq); }},
      {"!precondition: !(typer == DDS_TK_NULL)",
       [](Program &p) { p.compare(kStruct, kLong, kPath, kImm).word(p.path(dataPath(0))).word(0).rootTail(kEq); }},
      {"unrecognized operand form",
       [](Program &p) { p.compare(kLong, kLong, kPath, DDS_SQLFILTER_FORM_ADDRESS).word(p.path(dataPath(0))).word(0).rootTail(kEq); }},
      {"unrecognized operand form",
       [](Program &p) { p.compare(kLong, kLong, 5, kImm).word(0).word(0).rootTail(kEq); }},
      {"unrecognized operand form",
       [](Program &p) { p.compare(kString, kString, kPath, kImm).word(p.path(dataPath(0))).word(0).rootTail(kEq); }},
  };
  for (const auto &c : cases) {
    Program p;
    c.build(p);
    ApiLogCapture log;
    EXPECT_FALSE(p.run(value)) << c.text;
    const std::vector<std::string> lines = log.all();
    ASSERT_EQ(1u, lines.size()) << c.text;
    EXPECT_EQ(std::string("DDS_SqlFilter_evaluate:") + c.text + "\n", lines[0]);
  }
  // Relation 7 after an unknown comparison: "branch on true" goes on, "branch unless true" jumps.
  const Optional absent{nullptr, nullptr, nullptr, nullptr, 0};
  {
    Program p;
    p.compare(kLong, kLong, kPath, kImm).word(p.path(pointerPath(kX))).word(5).branchTrue(7, "F");
    p.word(DDS_SQLFILTER_WORD_END_TRUE).ends();
    ApiLogCapture log;
    EXPECT_TRUE(p.run(&absent));
    EXPECT_TRUE(log.all().empty());
  }
  // A NULL operand is no error.
  {
    ApiLogCapture log;
    EXPECT_FALSE(compareX(absent, kEq, 5));
    EXPECT_TRUE(log.all().empty());
  }
}

}  // namespace
