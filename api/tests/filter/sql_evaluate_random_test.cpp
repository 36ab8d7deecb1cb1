// Compiled expressions against a reference: random conditions over a structure with members of
// every comparable kind (an optional member, a string that may be null and a sequence among them)
// are compiled and evaluated on random samples in memory, and each answer is checked against a
// small tree-walking evaluator with the filter's three-valued rule (a comparison with an absent
// value is neither true nor false; NOT is pushed down to the comparisons). It catches faults of the
// branches, labels, negation and kind rules of the compiler and the evaluator together.
// The seed is printed; KORVANE_TEST_SEED repeats a run.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "api/filter/sql_evaluate.h"
#include "api/filter/sql_program.h"
#include "cdr/sequence_header.h"
#include "korvane/dds_sql_filter.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_typecode_factory.h"

namespace {

// The sample in the filter sample layout (default alignments: the natural ones).
struct Row {
  int32_t a;
  int16_t s;
  uint16_t us;
  uint32_t u;
  float f;
  double d;
  int64_t ll;
  uint64_t ull;
  uint8_t b;
  char c;
  uint8_t o;
  int32_t e;  // Color
  char *name;
  int32_t *opt;
  QEXCdrSequenceHeader seq;  // sequence<long, 4>
};

const char *const kColors[] = {"RED", "GREEN", "BLUE"};
// Several names are prefixes of others (a, ab, abc), so ordering and prefix patterns meet near
// misses as well as plain differences.
const char *const kNames[] = {"", "a", "ab", "abc", "b", "ba", "choc", "mint"};
const char kChars[] = {'a', 'b', 'c'};

// Builds the type code that describes Row to the compiler. The members must stand in the order and
// with the kinds of Row, because the evaluator reads the structure in memory by this description.
// The caller deletes the result.
DDS_TypeCode *rowType() {
  DDS_TypeCodeFactory *f = DDS_TypeCodeFactory_get_instance();
  DDS_EnumMemberSeq noEnumerators;
  DDS_TypeCode *color = DDS_TypeCodeFactory_create_enum_tc(f, "Color", &noEnumerators, nullptr);
  for (int i = 0; i < 3; ++i) {
    // The ordinal equals the index in kColors, so Row::e, the literal index drawn in predicate()
    // and the enumerator's name all mean the same colour.
    EXPECT_GE(DDS_TypeCode_add_member_to_enum(color, kColors[i], i, nullptr), 0);
  }
  DDS_TypeCode *name = DDS_TypeCodeFactory_create_string_tc(f, 16, nullptr);
  DDS_TypeCode *seq = DDS_TypeCodeFactory_create_sequence_tc(f, 4, &DDS_g_tc_long, nullptr);
  DDS_StructMemberSeq none;
  DDS_TypeCode *tc = DDS_TypeCodeFactory_create_struct_tc_ex(f, "Row", DDS_FINAL_EXTENSIBILITY, &none, nullptr);
  struct Member {
    const char *name;
    const DDS_TypeCode *type;
    bool optional;
  } members[] = {
      {"a", &DDS_g_tc_long, false},       {"s", &DDS_g_tc_short, false},     {"us", &DDS_g_tc_ushort, false},
      {"u", &DDS_g_tc_ulong, false},      {"f", &DDS_g_tc_float, false},     {"d", &DDS_g_tc_double, false},
      {"ll", &DDS_g_tc_longlong, false},  {"ull", &DDS_g_tc_ulonglong, false}, {"b", &DDS_g_tc_boolean, false},
      {"c", &DDS_g_tc_char, false},       {"o", &DDS_g_tc_octet, false},     {"e", color, false},
      {"name", name, false},              {"opt", &DDS_g_tc_long, true},     {"seq", seq, false},
  };
  for (const Member &m : members) {
    EXPECT_GE(DDS_TypeCode_add_member_ex(tc, m.name, 0x7FFFFFFF, m.type,
                                         m.optional ? 0 : DDS_MEMBER_FLAG_REQUIRED, 1,
                                         m.optional ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE, -1, DDS_BOOLEAN_TRUE,
                                         nullptr),
              0)
        << m.name;
  }
  // Only the helper types are released here; tc lives on and goes to the caller.
  for (DDS_TypeCode *t : {color, name, seq}) DDS_TypeCodeFactory_delete_tc(f, t, nullptr);
  return tc;
}

// One value of a comparison in the reference: absent, an integer, a floating value or a text.
struct Value {
  // The kind tells which of the members below counts: i for Integer, d for Floating, t for Text,
  // none for Absent.
  enum Kind { Absent, Integer, Floating, Text } kind = Absent;
  int64_t i = 0;
  double d = 0.0;
  std::string t;
};

// The condition tree.
struct Node {
  enum Kind { Compare, Like, IsNull, And, Or, Not } kind;
  int field = 0;           // comparisons: the field
  int relation = 6;        // comparisons: 1..6
  Value literal;           // comparisons: the right side
  // And and Or use both children, Not uses left alone, and the leaf kinds leave both null.
  std::unique_ptr<Node> left, right;
};

// A relation and its negation add up to 7: 3 (<) becomes 4 (>=), and 1 (<>) becomes 6 (=). Slot 0
// is filler, as relations run from 1 to 6.
int negate(int relation) {
  static const int n[] = {0, 6, 5, 4, 3, 2, 1};
  return n[relation];
}
// The sign is that of left compared with right, as order() returns it. Relation 2 (<=) holds for
// -1 and 0, and relation 6 (=) falls to the default and holds for 0 alone.
bool holds(int relation, int sign) {
  switch (relation) {
    case 1: return sign != 0;
    case 2: return sign <= 0;
    case 3: return sign < 0;
    case 4: return sign >= 0;
    case 5: return sign > 0;
    default: return sign == 0;
  }
}
const char *relationText(int relation) {
  static const char *const t[] = {"", "<>", "<=", "<", ">=", ">", "="};
  return t[relation];
}

// The order must match kFieldNames, which is indexed by these values. kFields stays last, since it
// sizes that array and bounds the random choice of a field.
enum Field { A, S, US, U, F, D, LL, ULL, B, C, O, E, NAME, OPT, SEQ1, kFields };
const char *const kFieldNames[kFields] = {"a", "s", "us", "u", "f", "d", "ll", "ull", "b", "c", "o", "e", "name", "opt",
                                          "seq[1]"};

// Reads one field as a reference value. The kind starts as Integer, so just the floating, text and
// absent cases have to change it.
Value fieldValue(const Row &r, int field) {
  Value v;
  v.kind = Value::Integer;
  switch (field) {
    case A: v.i = r.a; break;
    case S: v.i = r.s; break;
    case US: v.i = r.us; break;
    case U: v.i = r.u; break;
    case F: v.kind = Value::Floating; v.d = r.f; break;
    case D: v.kind = Value::Floating; v.d = r.d; break;
    case LL: v.i = r.ll; break;
    // The cast keeps the value because sample() draws no more than 10 here; a number above the
    // int64_t range would turn negative and order wrongly.
    case ULL: v.i = static_cast<int64_t>(r.ull); break;
    case B: v.i = r.b != 0; break;
    case C: v.kind = Value::Text; v.t = std::string(1, r.c); break;
    case O: v.i = r.o; break;
    case E: v.i = r.e; break;
    case NAME:
      if (r.name == nullptr) v.kind = Value::Absent; else { v.kind = Value::Text; v.t = r.name; }
      break;
    case OPT:
      if (r.opt == nullptr) v.kind = Value::Absent; else v.i = *r.opt;
      break;
    case SEQ1:
      // Indexes count from zero, so seq[1] needs a length of at least 2. The buffer still holds
      // numbers beyond the length, hence the test of the length and not of the buffer.
      if (r.seq._length < 2) v.kind = Value::Absent; else v.i = static_cast<const int32_t *>(r.seq._contiguous_buffer)[1];
      break;
  }
  return v;
}

// Compares two present values and returns -1, 0 or 1. The left kind alone selects the text
// comparison, so a text field needs a text literal, which predicate() provides. If either side is
// floating, both are compared as double.
int order(const Value &l, const Value &r) {
  if (l.kind == Value::Text) {
    const int c = std::strcmp(l.t.c_str(), r.t.c_str());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  if (l.kind == Value::Floating || r.kind == Value::Floating) {
    const double x = l.kind == Value::Floating ? l.d : static_cast<double>(l.i);
    const double y = r.kind == Value::Floating ? r.d : static_cast<double>(r.i);
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  return l.i < r.i ? -1 : (l.i > r.i ? 1 : 0);
}

bool likeMatches(const std::string &text, const std::string &pattern) {
  // Patterns here are a prefix followed by '*', or a plain text.
  if (!pattern.empty() && pattern.back() == '*') {
    // A text shorter than the prefix compares as different, so it needs no check of its own. For
    // a* the prefix length is 1: abc matches and ba does not.
    return text.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
  }
  return text == pattern;
}

// The reference: NOT pushed down; a comparison with an absent value is false either way.
bool reference(const Node &n, const Row &r, bool negated) {
  switch (n.kind) {
    case Node::And:
      // De Morgan's rule: a negated AND is an OR of negated parts. With opt null and a = 3, NOT
      // (opt = 1 AND a = 2) is true through the second part, although the first answers false.
      return negated ? (reference(*n.left, r, true) || reference(*n.right, r, true))
                     : (reference(*n.left, r, false) && reference(*n.right, r, false));
    case Node::Or:
      return negated ? (reference(*n.left, r, true) && reference(*n.right, r, true))
                     : (reference(*n.left, r, false) || reference(*n.right, r, false));
    case Node::Not:
      // The flag is flipped and the result is not inverted. With opt null, opt = 1 and NOT (opt =
      // 1) must both be false; inverting the result would make the second one true.
      return reference(*n.left, r, !negated);
    case Node::IsNull: {
      // A null test has an answer for absent values too, so there is no early return here. Absent
      // counts as sign 0, which satisfies = NULL, and a present value as -1, which satisfies <>
      // NULL.
      const bool absent = fieldValue(r, n.field).kind == Value::Absent;
      return holds(negated ? negate(n.relation) : n.relation, absent ? 0 : -1);
    }
    case Node::Like: {
      const Value v = fieldValue(r, n.field);
      // This comes before any negation is applied, which is what keeps an absent value false in
      // both directions.
      if (v.kind == Value::Absent) return false;
      // LIKE is stored as relation 6 and its negation is 1, so it matters only whether the sign is
      // zero, not which way it points.
      return holds(negated ? negate(n.relation) : n.relation, likeMatches(v.t, n.literal.t) ? 0 : 1);
    }
    case Node::Compare: {
      const Value v = fieldValue(r, n.field);
      if (v.kind == Value::Absent) return false;
      return holds(negated ? negate(n.relation) : n.relation, order(v, n.literal));
    }
  }
  return false;
}

class Generator {
 public:
  explicit Generator(uint32_t seed) : rng_(seed) {}
  // Returns 0 to n - 1, and n must be positive. The output of mt19937 is fixed by the standard,
  // while that of the library's distributions is not, so a plain remainder keeps a seed repeatable
  // across platforms.
  int pick(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }

  // Builds a random tree and its SQL text side by side. Of ten draws, 0 to 3 give a predicate, 4
  // and 5 NOT, 6 and 7 AND, 8 and 9 OR; at depth 0 it is a predicate without a draw. The
  // parentheses make the compiler group the text exactly as the tree does.
  std::unique_ptr<Node> condition(int depth, std::string *text) {
    const int choice = depth <= 0 ? 0 : pick(10);
    if (choice < 4) return predicate(text);
    auto n = std::make_unique<Node>();
    if (choice < 6) {
      n->kind = Node::Not;
      std::string inner;
      n->left = condition(depth - 1, &inner);
      *text = "NOT (" + inner + ")";
      return n;
    }
    n->kind = choice < 8 ? Node::And : Node::Or;
    std::string l, r;
    // Left is drawn before right in separate statements, so the sequence of random numbers, and
    // with it the tree for a seed, is fixed.
    n->left = condition(depth - 1, &l);
    n->right = condition(depth - 1, &r);
    *text = "(" + l + (n->kind == Node::And ? " AND " : " OR ") + r + ")";
    return n;
  }

  // Fills a row from narrow ranges, so that equal values come up often. The row keeps pointers to
  // opt and elements, which belong to the caller and must live as long as the row is used.
  void sample(Row *r, int32_t *opt, int32_t *elements) {
    r->a = pick(11) - 5;
    r->s = static_cast<int16_t>(pick(11) - 5);
    r->us = static_cast<uint16_t>(pick(11));
    r->u = static_cast<uint32_t>(pick(11));
    r->f = static_cast<float>(pick(11) - 5) / 2.0f;
    r->d = static_cast<double>(pick(11) - 5) / 2.0;
    r->ll = pick(11) - 5;
    r->ull = static_cast<uint64_t>(pick(11));
    r->b = static_cast<uint8_t>(pick(2));
    r->c = kChars[pick(3)];
    r->o = static_cast<uint8_t>(pick(11));
    r->e = pick(3);
    // One row in five has a null name. The others point at string literals, which must not be
    // written through this pointer.
    r->name = pick(5) == 0 ? nullptr : const_cast<char *>(kNames[pick(8)]);
    *opt = pick(11) - 5;
    r->opt = pick(3) == 0 ? nullptr : opt;
    for (int i = 0; i < 4; ++i) elements[i] = pick(11) - 5;
    QEXCdrSequenceHeader_reset(&r->seq);
    // The buffer is the caller's array, so the header must not count as its owner.
    r->seq._owned = false;
    r->seq._contiguous_buffer = elements;
    r->seq._maximum = 4;
    // Lengths 0 to 4 are drawn, and 0 and 1 leave seq[1] absent.
    r->seq._length = static_cast<uint32_t>(pick(5));
  }

 private:
  // Draws one leaf and writes the same field, relation and literal into the node and into the
  // text. Any later change of the node has to be matched in the text, or the reference answers a
  // different question from the compiled program.
  std::unique_ptr<Node> predicate(std::string *text) {
    auto n = std::make_unique<Node>();
    n->kind = Node::Compare;
    n->field = pick(kFields);
    n->relation = 1 + pick(6);
    const std::string field = kFieldNames[n->field];
    Value &v = n->literal;
    switch (n->field) {
      case F:
      case D:
        v.kind = Value::Floating;
        // Multiples of one half are exact in float, in double and in the six decimals of
        // std::to_string, so -1.5 is written -1.500000 and reads back unchanged.
        v.d = static_cast<double>(pick(11) - 5) / 2.0;
        *text = field + " " + relationText(n->relation) + " " + std::to_string(v.d);
        break;
      case B:
        v.kind = Value::Integer;
        v.i = pick(2);
        // Replaces the relation drawn above, as booleans are compared here with = and <> only.
        n->relation = pick(2) == 0 ? 6 : 1;
        *text = field + " " + relationText(n->relation) + (v.i ? " TRUE" : " FALSE");
        break;
      case C:
        v.kind = Value::Text;
        v.t = std::string(1, kChars[pick(3)]);
        *text = field + " " + relationText(n->relation) + " '" + v.t + "'";
        break;
      case E:
        v.kind = Value::Integer;
        // The node keeps the ordinal and the text gets the name, so e < 'BLUE' is checked as e <
        // 2.
        v.i = pick(3);
        *text = field + " " + relationText(n->relation) + " '" + kColors[v.i] + "'";
        break;
      case NAME:
        v.kind = Value::Text;
        if (pick(3) == 0) {
          n->kind = Node::Like;
          n->relation = 6;
          // Half of the patterns are a first letter and a star, so choc gives c*, and the others
          // are a whole name: the two shapes likeMatches() handles.
          v.t = pick(2) == 0 ? std::string(kNames[1 + pick(7)]).substr(0, 1) + "*" : kNames[1 + pick(7)];
          *text = field + " LIKE '" + v.t + "'";
        } else {
          v.t = kNames[pick(8)];
          *text = field + " " + relationText(n->relation) + " '" + v.t + "'";
        }
        break;
      case US:
      case U:
      case ULL:
      case O:
        v.kind = Value::Integer;
        // Literals for the unsigned fields stay at 0 to 10, while the default case below draws -5
        // to 5 for the signed ones.
        v.i = pick(11);
        *text = field + " " + relationText(n->relation) + " " + std::to_string(v.i);
        break;
      default:
        v.kind = Value::Integer;
        v.i = pick(11) - 5;
        *text = field + " " + relationText(n->relation) + " " + std::to_string(v.i);
        break;
    }
    if (n->field == OPT || n->field == NAME) {
      // Turns a quarter of the leaves on the two nullable fields into null tests. The literal
      // drawn before stays in the node, but reference() does not look at it for this kind.
      if (pick(4) == 0) {
        n->kind = Node::IsNull;
        n->relation = pick(2) == 0 ? 6 : 1;
        *text = field + (n->relation == 6 ? " = NULL" : " <> NULL");
      }
    } else if (n->field == A && pick(3) == 0) {
      // a BETWEEN lo AND hi: (a >= lo AND a <= hi)
      const int lo = pick(7) - 4;
      // hi is never below lo, so the range holds at least one number; with lo = 2 it can reach 6,
      // one above the largest a.
      const int hi = lo + pick(5);
      auto between = std::make_unique<Node>();
      between->kind = Node::And;
      between->left = std::make_unique<Node>();
      between->left->kind = Node::Compare;
      between->left->field = A;
      between->left->relation = 4;
      between->left->literal.kind = Value::Integer;
      between->left->literal.i = lo;
      between->right = std::make_unique<Node>();
      between->right->kind = Node::Compare;
      between->right->field = A;
      between->right->relation = 2;
      between->right->literal.kind = Value::Integer;
      between->right->literal.i = hi;
      const bool negatedForm = pick(2) == 0;
      *text = std::string("a ") + (negatedForm ? "NOT " : "") + "BETWEEN " + std::to_string(lo) + " AND " +
              std::to_string(hi);
      if (!negatedForm) return between;
      // NOT BETWEEN is a Not over the same And. For 1 to 3 and a = 4, the pushed-down form is a <
      // 1 OR a > 3, which is true.
      auto no = std::make_unique<Node>();
      no->kind = Node::Not;
      no->left = std::move(between);
      return no;
    }
    return n;
  }

  std::mt19937 rng_;
};

uint32_t seed() {
  const char *text = std::getenv("KORVANE_TEST_SEED");
  // A set variable is read as a decimal number, and text that does not start with one gives seed
  // 0.
  const uint32_t s = text != nullptr ? static_cast<uint32_t>(std::strtoul(text, nullptr, 10))
                                     : static_cast<uint32_t>(std::random_device{}());
  std::printf("KORVANE_TEST_SEED=%u\n", s);
  return s;
}

TEST(SqlEvaluateRandom, CompiledConditionsAgreeWithTheReference) {
  const uint32_t s = seed();
  // Adds the seed to each failure message in this scope, next to the line printed by seed().
  SCOPED_TRACE(s);
  DDS_TypeCode *type = rowType();
  ASSERT_NE(nullptr, type);
  DDS_SqlFilterGeneratorQos qos = DDS_SQLFILTER_GENERATOR_QOS_DEFAULT;
  qos.create_type_plugin = 0;  // samples are evaluated in memory only
  DDS_StringSeq noParameters;
  Generator g(s);
  int compiled = 0;
  int passed = 0;
  for (int round = 0; round < 400; ++round) {
    std::string text;
    const std::unique_ptr<Node> tree = g.condition(4, &text);
    void *program = nullptr;
    ASSERT_EQ(DDS_RETCODE_OK, DDS_SqlFilter_compile(&qos, &program, text.c_str(), &noParameters, type, "", nullptr))
        << text;
    ++compiled;
    for (int k = 0; k < 25; ++k) {
      // The row points at opt and elements, so all three are made anew for each sample and stay in
      // scope through the evaluation and the failure message.
      Row row{};
      int32_t opt = 0;
      int32_t elements[4] = {};
      g.sample(&row, &opt, elements);
      const bool expected = reference(*tree, row, false);
      const bool got = DDS_SqlFilter_evaluate(nullptr, program, &row, nullptr) == DDS_BOOLEAN_TRUE;
      passed += got ? 1 : 0;
      ASSERT_EQ(expected, got) << text << "\n a=" << row.a << " s=" << row.s << " us=" << row.us << " u=" << row.u
                               << " f=" << row.f << " d=" << row.d << " ll=" << row.ll << " ull=" << row.ull
                               << " b=" << int(row.b) << " c=" << row.c << " o=" << int(row.o) << " e=" << row.e
                               << " name=" << (row.name ? row.name : "(null)")
                               << " opt=" << (row.opt ? std::to_string(*row.opt) : "(null)")
                               << " seq length " << row.seq._length << " seq[1]=" << elements[1];
    }
    DDS_SqlFilter_finalize(&qos, program);
  }
  EXPECT_EQ(400, compiled);
  // Both answers occur often enough for the comparison to mean something.
  EXPECT_GT(passed, 400 * 25 / 10);
  // Of 10000 answers, between 1001 and 8999 must be true. An evaluator and a reference that both
  // gave one constant answer would agree everywhere and be caught only here.
  EXPECT_LT(passed, 400 * 25 * 9 / 10);
  DDS_TypeCodeFactory_delete_tc(DDS_TypeCodeFactory_get_instance(), type, nullptr);
}

}  // namespace
