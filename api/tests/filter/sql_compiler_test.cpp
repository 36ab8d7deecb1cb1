// The SQL filter's code generator behind the real scanner and parser, with field resolution taken
// from a table of fields: the instruction words and path records it emits, the type rules, the
// flags of the program, table growth, error codes, and a seeded comparison of the emitted control
// flow with a three-valued evaluation of random condition trees.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "api/filter/sql_generator.h"
#include "api/filter/sql_parser.h"
#include "api/filter/sql_program.h"
#include "api/filter/sql_scanner.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/filter/small_stack.h"
#include "korvane/dds_typecode_factory.h"
#include "korvane/dds_typecode_member_seq.h"

namespace {

using korvane::test::ApiLogCapture;

// Compiles SQL conditions against fields that exist only in a map, then checks the program word by
// word, by error code or by executing it. A test fills a World; compileWith hands it to a
// generator as user data, runs scanner and parser, and returns the program in a Compiled that owns
// it. The lookups count the heap operands they hand out, so a count of 0 afterwards shows that
// success and failure paths alike freed them. The enumerator lookup receives no user data, so
// g_world must point to the same World before a generator runs.
DDS_SqlFilterPathStep step(uint16_t kind, uint16_t count, int16_t small, uint32_t a, int32_t c = -1) {
  DDS_SqlFilterPathStep s{};
  s.kind_and_count = DDS_SqlFilterPathStep_kindAndCount(kind, count);
  s.small_offset = small;
  s.a = a;
  s.c = c;
  return s;
}

// A user-type member at OFFSET: the "__data" slot, its pointer, the member.
std::vector<DDS_SqlFilterPathStep> dataMember(uint32_t offset) {
  // dataMember(8) gives three steps: stay at offset 0, follow one pointer, add 8 in the block it
  // points to. The index of the last step is therefore 2.
  return {step(DDS_SQLFILTER_STEP_OFFSET, 0, 0, 0), step(DDS_SQLFILTER_STEP_DEREFERENCE, 1, 0, 0),
          step(DDS_SQLFILTER_STEP_OFFSET, 0, 0, offset)};
}

// What symbolLookup reports about one name. The tests initialise it by position, so the order of
// the members matters.
struct Field {
  uint32_t kind = DDS_TK_LONG;
  std::vector<DDS_SqlFilterPathStep> steps;
  DDS_Long isKey = DDS_SQLFILTER_KEY_UNKNOWN;
  DDS_Long guid = 0;
  DDS_SqlTypeSupport_DynamicType *memberType = nullptr;
};

// The fields the lookups know, the enumerators of the enumeration nodes, and the operands alive.
struct World {
  std::map<std::string, Field> fields;
  // Keyed by the node's address, so two nodes whose type codes share a name keep separate lists.
  // An enumerator's position in its list is its ordinal.
  std::map<const DDS_SqlTypeSupport_DynamicType *, std::vector<std::string>> enumerators;
  // Raised by both lookups and lowered by freeSymbol.
  int live = 0;
  int lookups = 0;
};

// Points to a World local to the running test, so it has to be set again before a generator is
// made over another one.
World *g_world = nullptr;

// The name is the range from begin up to end, without a terminator. Null for an unknown name makes
// the compilation fail with DDS_SQLFILTER_ERROR_INVALID_SYMBOL, as the condition "nothing = 1"
// shows.
DDS_SqlFilterOperand *symbolLookup(const char *begin, const char *end, void *userData, DDS_Octet) {
  World *w = static_cast<World *>(userData);
  ++w->lookups;
  auto it = w->fields.find(std::string(begin, end));
  if (it == w->fields.end()) {
    return nullptr;
  }
  auto *o = new DDS_SqlFilterOperand{};
  o->type = it->second.kind;
  o->form = DDS_SQLFILTER_FORM_PATH;
  // This 16 is the word OperandEncodings finds after the path word of an octet comparison. Other
  // kinds get 0.
  o->length = it->second.kind == DDS_SQLFILTER_KIND_OCTETS ? 16 : 0;
  for (size_t i = 0; i < it->second.steps.size(); ++i) {
    o->path[i] = it->second.steps[i];
  }
  // A path operand holds the index of its last step here, not the number of steps: three steps
  // give 2, which the path record shows again as last_step.
  o->value.l = static_cast<DDS_Long>(it->second.steps.size()) - 1;
  o->is_key = it->second.isKey;
  o->related_guid_kind = it->second.guid;
  o->member_type = it->second.memberType;
  ++w->live;
  return o;
}

// Resolves a name against the enumeration on the other side of the comparison, so one name can
// have several ordinals: RED is 0 for colorNode and 2 for shadeNode. The match is case-sensitive,
// and a missing name or a node without a list gives null.
DDS_SqlFilterOperand *enumLookup(const char *begin, const char *end, const DDS_SqlFilterOperand *enumeration) {
  auto it = g_world->enumerators.find(enumeration->member_type);
  if (it == g_world->enumerators.end()) {
    return nullptr;
  }
  for (size_t i = 0; i < it->second.size(); ++i) {
    if (it->second[i] == std::string(begin, end)) {
      auto *o = new DDS_SqlFilterOperand{};
      o->type = DDS_TK_LONG;
      o->value.l = static_cast<DDS_Long>(i);
      ++g_world->live;
      return o;
    }
  }
  return nullptr;
}

// Undoes the new in the two lookups. Deleting without lowering the count, or the reverse, would
// break the checks for 0 at the end of the tests.
void freeSymbol(DDS_SqlFilterOperand *o) {
  --g_world->live;
  delete o;
}

// A valid baseline. SettingsAndGeneratorChecks changes one member of it per row, and
// TablesGrowInSteps lowers the sizes to force growth.
DDS_SqlFilterGeneratorQos settings() {
  DDS_SqlFilterGeneratorQos q{};
  q.initial_nodes = 256;
  q.node_increment = 32;
  q.initial_labels = 32;
  q.label_increment = 16;
  q.initial_parameters = 32;
  q.parameter_increment = 16;
  // Smaller than most string constants in the tests, so a text such as 'value number 0' makes the
  // constant area grow even with these settings.
  q.initial_data_size = 4;
  q.data_increment = 16;
  q.create_type_plugin = 0;
  q.symbol_lookup = symbolLookup;
  q.enum_lookup = enumLookup;
  q.free_symbol = freeSymbol;
  return q;
}

// The outcome of one compilation: either code is 0 and program is set, or code is the error,
// program is null and words is empty. It owns the program, which is one allocation released with
// free. Copying is deleted because two owners would free it twice, and moving clears the source
// for the same reason.
struct Compiled {
  int code = 0;
  DDS_SqlFilterProgram *program = nullptr;
  std::vector<uint32_t> words;  // up to and including the two end words
  Compiled() = default;
  Compiled(const Compiled &) = delete;
  Compiled(Compiled &&o) noexcept : code(o.code), program(o.program), words(std::move(o.words)) {
    o.program = nullptr;
  }
  ~Compiled() { std::free(program); }
  // The offset is in bytes from the start of the path area, which is what the word after a compare
  // word holds for a path operand.
  const DDS_SqlFilterPathRecord *path(uint32_t offset) const {
    return reinterpret_cast<const DDS_SqlFilterPathRecord *>(program->paths + offset);
  }
};

// Goes through creation, parameters, parsing and finishing in that order, and the first step that
// fails sets the code and returns. Each exit after creation deletes the generator, so no operand
// stays counted in the World.
Compiled compileWith(World &world, const DDS_SqlFilterGeneratorQos &qos, const std::string &expression,
                     const std::vector<std::string> &parameters = {}) {
  g_world = &world;
  Compiled r;
  int error = 0;
  DDS_SqlFilterGenerator *g = DDS_SqlFilterGenerator_new(&qos, &world, &error);
  if (g == nullptr) {
    r.code = error;
    return r;
  }
  const DDS_SqlFilterGrammarActions *actions = DDS_SqlFilterGenerator_grammarActions();
  // The values go in before the expression is parsed, since %0 refers to a slot that must already
  // be filled. A string's position in the vector is the number after the percent sign.
  for (size_t i = 0; i < parameters.size(); ++i) {
    int stopped = 0;
    if (!DDS_SqlFilterGenerator_parseParameters(actions, g, parameters[i].c_str(), static_cast<int>(i), false,
                                                &stopped)) {
      r.code = DDS_SQLFILTER_ERROR_INVALID_PARAMETER_STRING;
      DDS_SqlFilterGenerator_deleteWithProgram(g, nullptr);
      return r;
    }
  }
  yyscan_t scanner = nullptr;
  DDS_SqlFilterlex_init(&scanner);
  DDS_SqlFilterBuffer *buffer = DDS_SqlFilter_scan_bytes(expression.data(), static_cast<int>(expression.size()), scanner);
  // The root starts at -1, the same number the node calls return on failure and finish takes to
  // mean that there is no condition.
  DDS_SqlFilterParseContext context{actions, g, -1};
  const int parsed = DDS_SqlFilterparse(&context, scanner);
  // The buffer is deleted through the scanner's handle, so this has to come before the scanner is
  // destroyed.
  DDS_SqlFilter_delete_buffer(buffer, scanner);
  DDS_SqlFilterlex_destroy(scanner);
  if (parsed != 0) {
    // The generator's own code says more than the parser's refusal, so it wins. The -1 remains for
    // text the grammar rejects without the generator recording an error.
    r.code = DDS_SqlFilterGenerator_getError(g) != 0 ? DDS_SqlFilterGenerator_getError(g) : -1;
    DDS_SqlFilterGenerator_deleteWithProgram(g, nullptr);
    return r;
  }
  r.program = DDS_SqlFilterGenerator_finish(g, context.root);
  if (r.program == nullptr) {
    r.code = DDS_SqlFilterGenerator_getError(g);
    DDS_SqlFilterGenerator_deleteWithProgram(g, nullptr);
    return r;
  }
  // Until finish succeeds the program belongs to the generator, and the failure exits delete both.
  // From here on r owns the program, so only the generator may go.
  DDS_SqlFilterGenerator_delete(g, nullptr);
  // Copies until the two end words follow each other. A test constant that produced exactly these
  // two words in a row would cut the copy short, so expressions must avoid such values.
  for (size_t i = 0;; ++i) {
    r.words.push_back(r.program->code[i]);
    if (i > 0 && r.program->code[i - 1] == DDS_SQLFILTER_WORD_END_FALSE &&
        r.program->code[i] == DDS_SQLFILTER_WORD_END_TRUE) {
      break;
    }
    // A program without a condition is the single word END_TRUE. Without this exit the loop would
    // read past it, looking for a pair that does not come.
    if (i == 0 && r.program->code[0] == DDS_SQLFILTER_WORD_END_TRUE) {
      break;
    }
  }
  return r;
}

Compiled compile(World &world, const std::string &expression, const std::vector<std::string> &parameters = {}) {
  return compileWith(world, settings(), expression, parameters);
}

// Four long fields at different offsets, so their path records differ while their compare words
// are alike.
World longFields() {
  World w;
  w.fields["a"] = Field{DDS_TK_LONG, dataMember(8)};
  w.fields["b"] = Field{DDS_TK_LONG, dataMember(12)};
  w.fields["c"] = Field{DDS_TK_LONG, dataMember(16)};
  w.fields["x"] = Field{DDS_TK_LONG, dataMember(20)};
  return w;
}

// W made the current world, and a generator over it with the tests' settings.
DDS_SqlFilterGenerator *generatorOver(World &w) {
  g_world = &w;
  DDS_SqlFilterGeneratorQos q = settings();
  // The error code is dropped here; callers assert that the returned pointer is not null.
  int error = 0;
  return DDS_SqlFilterGenerator_new(&q, &w, &error);
}

// Takes the left kind, the right kind, then the left and right operand forms. In the expectations
// below form 0 is an immediate, 1 a plain offset, 3 an offset into the constant area and 4 a path.
constexpr uint32_t cmpWord(uint32_t l, uint32_t r, uint32_t opl, uint32_t opr) {
  return DDS_SqlFilterWord_compare(DDS_SQLFILTER_OP_COMPARE, l, r, opl, opr);
}
// Jumps when the last comparison satisfies the relation, or unconditionally for relation 0. The
// distance is counted in words from the branch word itself, so 1 is the next word.
constexpr uint32_t bt(uint32_t rel, uint32_t dist) {
  return DDS_SqlFilterWord_branch(DDS_SQLFILTER_OP_BRANCH_TRUE, rel, dist);
}
// Takes the negated relation: a term "b < 2" that must hold is emitted with relation 4, >=. It
// also jumps when a value was absent, which a branch on true with the same relation would not do.
constexpr uint32_t bu(uint32_t rel, uint32_t dist) {
  return DDS_SqlFilterWord_branch(DDS_SQLFILTER_OP_BRANCH_UNLESS_TRUE, rel, dist);
}

TEST(SqlCompiler, GoldenWordsOfOneComparison) {
  World w = longFields();
  Compiled c = compile(w, "a = 1");
  ASSERT_EQ(0, c.code);
  // Spelled out by hand so that the encoder is not checked against itself: opcode from bit 28,
  // left kind from bit 17, right kind from bit 6, left form from bit 3 and right form in the
  // lowest bits.
  const uint32_t compareWord = 0x30000000u | 2u << 17 | 2u << 6 | 4u << 3 | 0u;
  // If the values are equal, the branch at word 3 goes 2 words on to word 5, END_TRUE. Otherwise
  // control falls into word 4, END_FALSE.
  EXPECT_EQ((std::vector<uint32_t>{compareWord, 0, 1, bt(6, 2), 0x10000000u, 0x10000001u}), c.words);
  // The same branch in raw form: opcode 2 shifted by 28, relation 6 shifted by 25, which gives
  // 0x2C000000, and the distance 2 in the low bits.
  EXPECT_EQ(0x2C000002u, c.words[3]);
  // The path record: three steps, padding zero.
  const DDS_SqlFilterPathRecord *rec = c.path(0);
  EXPECT_EQ(2u, rec->last_step);
  EXPECT_EQ(0u, rec->padding);
  const DDS_SqlFilterPathStep *s = DDS_SqlFilterPathRecord_steps(rec);
  EXPECT_EQ(DDS_SQLFILTER_STEP_OFFSET, DDS_SqlFilterPathStep_kind(s[0]));
  EXPECT_EQ(0u, s[0].a);
  EXPECT_EQ(DDS_SQLFILTER_STEP_DEREFERENCE, DDS_SqlFilterPathStep_kind(s[1]));
  EXPECT_EQ(1u, DDS_SqlFilterPathStep_count(s[1]));
  EXPECT_EQ(DDS_SQLFILTER_STEP_OFFSET, DDS_SqlFilterPathStep_kind(s[2]));
  EXPECT_EQ(8u, s[2].a);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(0, s[i].padding[0] | s[i].padding[1] | s[i].padding[2]);
  }
  // Layout of the one allocation: constants, code 4-aligned, paths 8-aligned after the code room.
  EXPECT_EQ(DDS_SqlFilterProgram_variableArea(c.program), c.program->data);
  EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(c.program->code) % 4);
  EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(c.program->paths) % 8);
  EXPECT_GE(c.program->paths, reinterpret_cast<char *>(c.program->code + c.words.size()));
  EXPECT_EQ(0, w.live);
}

TEST(SqlCompiler, ShapesOfLogicalConditions) {
  World w = longFields();
  // One word serves for a, b and c, because the fields share kind and form and differ only in the
  // path offset that follows.
  const uint32_t cmpA = cmpWord(2, 2, 4, 0);
  struct Case {
    const char *expression;
    std::vector<uint32_t> words;
  };
  // Each comparison is three words: compare, path offset, immediate.
  const uint32_t rec = static_cast<uint32_t>(DDS_SqlFilterPathRecord_size(3));
  // In the OR case the branch at word 3 goes 7 on to word 10, END_TRUE, and the jump at word 8
  // goes 1 on to END_FALSE. In the AND case the branch at word 3 goes 6 on to word 9, END_FALSE.
  // In the mixed case the branches at words 3 and 7 both reach word 9, where the comparison of c
  // begins, while the jump at word 8 goes to word 14, END_FALSE.
  const std::vector<Case> cases = {
      // OR: branch on true to the true end after each, then the jump to the false end.
      {"a = 1 OR b = 2",
       {cmpA, 0, 1, bt(6, 7), cmpA, rec, 2, bt(6, 3), bt(0, 1), 0x10000000u, 0x10000001u}},
      // AND: branch unless true with the negated relation to the false end, the last followed by
      // the jump to the true end.
      {"a = 1 AND b < 2",
       {cmpA, 0, 1, bu(1, 6), cmpA, rec, 2, bu(4, 2), bt(0, 2), 0x10000000u, 0x10000001u}},
      // (a OR b) AND c: the OR's jump lands on its false label, the AND's.
      {"(a = 1 OR b = 2) AND c > 3",
       {cmpA, 0, 1, bt(6, 6), cmpA, rec, 2, bt(6, 2), bt(0, 6), cmpA, 2 * rec, 3, bu(2, 2), bt(0, 2),
        0x10000000u, 0x10000001u}},
  };
  for (const Case &k : cases) {
    Compiled c = compile(w, k.expression);
    ASSERT_EQ(0, c.code) << k.expression;
    EXPECT_EQ(k.words, c.words) << k.expression;
  }
  EXPECT_EQ(0, w.live);
}

// Conditions that must compile to the same program.
TEST(SqlCompiler, NegationIsPushedToTheComparisons) {
  World w = longFields();
  // Equal words mean that a negation leaves no instruction behind: it swaps = with <>, < with >=,
  // > with <=, and AND with OR. This also keeps absent values right, since an absent value
  // satisfies neither a relation nor its complement.
  const std::vector<std::pair<const char *, const char *>> same = {
      {"NOT (a = 1 AND b < 2)", "a <> 1 OR b >= 2"},
      {"x NOT BETWEEN 1 AND 5", "x < 1 OR x > 5"},
      {"x BETWEEN 1 AND 5", "x >= 1 AND x <= 5"},
      {"NOT (NOT (a = 1 OR b <= 2))", "a = 1 OR b <= 2"},
      {"NOT a > 1", "a <= 1"},
      {"NOT (a = 1 OR NOT (b = 2 AND c <> 3))", "a <> 1 AND (b = 2 AND c <> 3)"},
  };
  for (const auto &[left, right] : same) {
    Compiled l = compile(w, left);
    Compiled r = compile(w, right);
    ASSERT_EQ(0, l.code) << left;
    ASSERT_EQ(0, r.code) << right;
    // The words include path offsets and immediates, so equality covers the operands as well as
    // the control flow.
    EXPECT_EQ(r.words, l.words) << left << " vs " << right;
  }
  EXPECT_EQ(0, w.live);
}

TEST(SqlCompiler, OperandEncodings) {
  World w = longFields();
  w.fields["d"] = Field{DDS_TK_DOUBLE, dataMember(24)};
  w.fields["ll"] = Field{DDS_TK_LONGLONG, dataMember(32)};
  w.fields["flag"] = Field{DDS_TK_BOOLEAN, dataMember(40)};
  w.fields["s"] = Field{DDS_TK_STRING, dataMember(48)};
  w.fields["key"] = Field{DDS_SQLFILTER_KIND_OCTETS, dataMember(56)};
  w.fields["direct"] = Field{DDS_TK_LONG, {step(DDS_SQLFILTER_STEP_OFFSET, 0, 0, 12)}};

  {  // A double right after a compare word and a path word lies 8-aligned: no padding word.
    Compiled c = compile(w, "d = 1.5");
    ASSERT_EQ(0, c.code);
    ASSERT_EQ(0u, reinterpret_cast<uintptr_t>(c.program->code) % 8);
    double v = 0;
    std::memcpy(&v, &c.words[2], sizeof(v));
    EXPECT_EQ(1.5, v);
    EXPECT_EQ(cmpWord(6, 6, 4, 0), c.words[0]);
    EXPECT_EQ(bt(6, 2), c.words[4]);
  }
  {  // After a string constant of three bytes the code starts 4 bytes past an 8-byte boundary: the
     // double then needs one zero padding word, and the branch distance counts it.
    Compiled c = compile(w, "d = 2.5 AND s = 'ab'");
    ASSERT_EQ(0, c.code);
    // 'ab' and its terminator take 3 bytes, rounded up to 4 for the code. Word 2 then lies at byte
    // 12 from the aligned start and word 3 at byte 16, the first place a double fits.
    ASSERT_EQ(4u, reinterpret_cast<uintptr_t>(c.program->code) % 8);
    EXPECT_EQ(0u, c.words[2]);
    double v = 0;
    std::memcpy(&v, &c.words[3], sizeof(v));
    EXPECT_EQ(2.5, v);
    // From word 5 a distance of 6 reaches word 11, END_FALSE: words 6 to 8 compare s, word 9 is
    // its branch and word 10 the jump to the true end.
    EXPECT_EQ(bu(1, 6), c.words[5]);
    // The string constant: form 3, the offset from the program's data.
    EXPECT_EQ(cmpWord(13, 13, 4, 3), c.words[6]);
    EXPECT_STREQ("ab", c.program->data + c.words[8]);
  }
  {  // 64-bit immediates: low word first; booleans in the low byte; an integer for a double field.
    Compiled c = compile(w, "ll = 4294967298L OR flag = TRUE OR d > 3");
    ASSERT_EQ(0, c.code);
    EXPECT_EQ(cmpWord(17, 17, 4, 0), c.words[0]);
    // 4294967298 is 2 to the power of 32 plus 2, so the low word is 2 and the high word 1.
    EXPECT_EQ(2u, c.words[2]);
    EXPECT_EQ(1u, c.words[3]);
    EXPECT_EQ(cmpWord(7, 7, 4, 0), c.words[5]);
    EXPECT_EQ(1u, c.words[7]);
    // The literal 3 keeps its own kind, 2, beside the field's kind, 6. It is not converted to a
    // double during compilation.
    EXPECT_EQ(cmpWord(6, 2, 4, 0), c.words[10]);
    EXPECT_EQ(3u, c.words[12]);
  }
  {  // A hex constant: octets in the constant area, its count after the constant word.
    Compiled c = compile(w, "key = &hex(0a1B2c3)");
    ASSERT_EQ(0, c.code);
    EXPECT_EQ(cmpWord(0x409, 0x409, 4, 3), c.words[0]);
    EXPECT_EQ(16u, c.words[2]);  // the field's length
    const uint32_t at = c.words[3];
    // Seven digits make four octets: the odd last digit, 3, becomes the high half of 0x30. The
    // count need not equal the field's length of 16.
    EXPECT_EQ(4u, c.words[4]);
    EXPECT_EQ(0, std::memcmp(c.program->data + at, "\x0a\x1b\x2c\x30", 4));
  }
  {  // A path of a single offset step becomes an offset operand.
    Compiled c = compile(w, "direct <> 7");
    ASSERT_EQ(0, c.code);
    // Word 1 is the member's offset, 12, itself and not the place of a path record, which is what
    // form 1 tells the reader of the code.
    EXPECT_EQ((std::vector<uint32_t>{cmpWord(2, 2, 1, 0), 12, 7, bt(1, 2), 0x10000000u, 0x10000001u}), c.words);
  }
  {  // A pattern comparison: opcode 4, even on a long field (the evaluator refuses it).
    Compiled c = compile(w, "x LIKE 5");
    ASSERT_EQ(0, c.code);
    EXPECT_EQ(DDS_SqlFilterWord_compare(DDS_SQLFILTER_OP_PATTERN, 2, 2, 4, 0), c.words[0]);
  }
  {  // NULL: kind 0, value 0.
    Compiled c = compile(w, "s <> NULL");
    ASSERT_EQ(0, c.code);
    EXPECT_EQ((std::vector<uint32_t>{cmpWord(13, 0, 4, 0), 0, 0, bt(1, 2), 0x10000000u, 0x10000001u}), c.words);
  }
  EXPECT_EQ(0, w.live);
}

// Type codes and nodes for three enumerations, two of which share the name Color. The object owns
// the type codes, and install stores pointers to the nodes inside it, so it must stay in place for
// as long as the World is used.
struct Enums {
  DDS_TypeCode *color = nullptr;
  DDS_TypeCode *shade = nullptr;
  DDS_SqlTypeSupport_DynamicType colorNode{};
  DDS_SqlTypeSupport_DynamicType shadeNode{};
  DDS_SqlTypeSupport_DynamicType otherColorNode{};
  DDS_TypeCode *otherColor = nullptr;
  Enums() {
    DDS_TypeCodeFactory *f = DDS_TypeCodeFactory_get_instance();
    DDS_StructMemberSeq none;
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    // Empty struct type codes are enough here, because the checks on them need only types that are
    // alike or differ in name: "a = a2" compiles and "a = b" does not.
    color = DDS_TypeCodeFactory_create_struct_tc(f, "Color", &none, &ex);
    shade = DDS_TypeCodeFactory_create_struct_tc(f, "Shade", &none, &ex);
    otherColor = DDS_TypeCodeFactory_create_struct_tc(f, "Color", &none, &ex);
    colorNode.type_code = color;
    shadeNode.type_code = shade;
    otherColorNode.type_code = otherColor;
  }
  ~Enums() {
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    DDS_TypeCodeFactory_delete_tc(DDS_TypeCodeFactory_get_instance(), color, &ex);
    DDS_TypeCodeFactory_delete_tc(DDS_TypeCodeFactory_get_instance(), shade, &ex);
    DDS_TypeCodeFactory_delete_tc(DDS_TypeCodeFactory_get_instance(), otherColor, &ex);
  }
  void install(World &w) {
    w.fields["a"] = Field{DDS_TK_ENUM, dataMember(0), -1, 0, &colorNode};
    w.fields["b"] = Field{DDS_TK_ENUM, dataMember(4), -1, 0, &shadeNode};
    w.fields["a2"] = Field{DDS_TK_ENUM, dataMember(8), -1, 0, &otherColorNode};
    w.enumerators[&colorNode] = {"RED", "GREEN"};
    // The reverse of the list for colorNode, although both type codes are named Color: RED is 0
    // for a and 1 for a2.
    w.enumerators[&otherColorNode] = {"GREEN", "RED"};
    w.enumerators[&shadeNode] = {"X", "Y", "RED"};
  }
};

TEST(SqlCompiler, EnumeratorNamesBecomeOrdinalsPerComparison) {
  // Declared before the World, so it is destroyed after it and the node pointers in the World's
  // maps stay valid.
  Enums e;
  ASSERT_NE(nullptr, e.color);
  World w;
  e.install(w);
  {  // A literal name: the ordinal as a long immediate.
    Compiled c = compile(w, "b = 'RED'");
    ASSERT_EQ(0, c.code);
    EXPECT_EQ((std::vector<uint32_t>{cmpWord(12, 2, 4, 0), 0, 2, bt(6, 2), 0x10000000u, 0x10000001u}), c.words);
  }
  {  // One parameter compared with two enumerations: each comparison gets its own ordinal.
    // Turning the name into a's ordinal must leave the parameter itself as text. Were the
    // parameter overwritten, b would be compared with 0 and not with 2.
    Compiled c = compile(w, "a = %0 OR b = %0", {"'RED'"});
    ASSERT_EQ(0, c.code);
    EXPECT_EQ(cmpWord(12, 2, 4, 0), c.words[0]);
    EXPECT_EQ(0u, c.words[2]);
    EXPECT_EQ(cmpWord(12, 2, 4, 0), c.words[4]);
    EXPECT_EQ(2u, c.words[6]);
  }
  {  // The name on the left.
    Compiled c = compile(w, "%0 <> b", {"'Y'"});
    ASSERT_EQ(0, c.code);
    EXPECT_EQ(cmpWord(2, 12, 0, 4), c.words[0]);
    // Operand words follow the order of the expression, so here the immediate comes before the
    // path offset: Y is ordinal 1 of shade.
    EXPECT_EQ(1u, c.words[1]);
  }
  struct Refused {
    const char *expression;
    std::vector<std::string> parameters;
    int code;
  };
  // A name that fails in one comparison refuses the whole condition: in the third row X is found
  // for b, yet the program is not built.
  const std::vector<Refused> refused = {
      {"a = 'BLUE'", {}, DDS_SQLFILTER_ERROR_INVALID_EXPRESSION},
      {"a = 'red'", {}, DDS_SQLFILTER_ERROR_INVALID_EXPRESSION},
      {"b = %0 OR a = %0", {"'X'"}, DDS_SQLFILTER_ERROR_INVALID_EXPRESSION},  // X is no Color
      {"a = b", {}, DDS_SQLFILTER_ERROR_TYPES_NOT_COMPATIBLE},
  };
  for (const Refused &r : refused) {
    EXPECT_EQ(r.code, compile(w, r.expression, r.parameters).code) << r.expression;
  }
  // Two enumeration types of one name pair.
  EXPECT_EQ(0, compile(w, "a = a2").code);
  EXPECT_EQ(0, w.live);
}

TEST(SqlCompiler, ErrorCodes) {
  ApiLogCapture log;
  World w = longFields();
  w.fields["f1"] = Field{DDS_TK_BOOLEAN, dataMember(0)};
  w.fields["f2"] = Field{DDS_TK_BOOLEAN, dataMember(1)};
  w.fields["ll"] = Field{DDS_TK_LONGLONG, dataMember(8)};
  w.fields["us"] = Field{DDS_TK_USHORT, dataMember(16)};
  w.fields["ul"] = Field{DDS_TK_ULONG, dataMember(20)};
  w.fields["d"] = Field{DDS_TK_DOUBLE, dataMember(24)};
  w.fields["o"] = Field{DDS_TK_OCTET, dataMember(32)};
  w.fields["ull"] = Field{DDS_TK_ULONGLONG, dataMember(40)};
  w.fields["s"] = Field{DDS_TK_STRING, dataMember(48)};
  w.fields["ws"] = Field{DDS_TK_WSTRING, dataMember(56)};
  w.fields["ch"] = Field{DDS_TK_CHAR, dataMember(64)};
  w.fields["key"] = Field{DDS_SQLFILTER_KIND_OCTETS, dataMember(72)};
  struct Case {
    const char *expression;
    std::vector<std::string> parameters;
    int code;
  };
  // Width alone does not decide which numbers may be compared: ull = us, ul = a and a = ll
  // compile, while ll = us, ul = ll and d = ul do not. Booleans can be equal or different but have
  // no order. A mismatched operand of = reports TYPES_NOT_COMPATIBLE, but a mismatched bound of
  // BETWEEN reports COMPARISON_INVALID. NOT NOT is refused, although NOT (NOT (...)) compiles.
  const std::vector<Case> cases = {
      {"f1 = f2", {}, 0},
      {"f1 <> TRUE", {}, 0},
      {"f1 > f2", {}, DDS_SQLFILTER_ERROR_INVALID_EXPRESSION},
      {"a = 'x'", {}, DDS_SQLFILTER_ERROR_TYPES_NOT_COMPATIBLE},
      {"ll = us", {}, DDS_SQLFILTER_ERROR_TYPES_NOT_COMPATIBLE},
      {"ul = ll", {}, DDS_SQLFILTER_ERROR_TYPES_NOT_COMPATIBLE},
      {"d = ul", {}, DDS_SQLFILTER_ERROR_TYPES_NOT_COMPATIBLE},
      {"d = 5L", {}, DDS_SQLFILTER_ERROR_TYPES_NOT_COMPATIBLE},
      {"key = 2", {}, DDS_SQLFILTER_ERROR_TYPES_NOT_COMPATIBLE},
      {"o = us AND ul = a AND ull = us AND ull = ll AND a = ll AND d = a AND d = 1.0", {}, 0},
      {"s = ch AND ws = 'w' AND s = ws", {}, 0},
      {"a = NULL", {}, 0},  // the lookup decides what may be compared with NULL
      {"a = %1", {"1"}, DDS_SQLFILTER_ERROR_UNKNOWN_PARAM},
      {"a = %0", {}, DDS_SQLFILTER_ERROR_UNKNOWN_PARAM},
      {"nothing = 1", {}, DDS_SQLFILTER_ERROR_INVALID_SYMBOL},
      {"a = 1 OR nothing = 1", {}, DDS_SQLFILTER_ERROR_INVALID_SYMBOL},
      {"a BETWEEN 1 AND 'x'", {}, DDS_SQLFILTER_ERROR_COMPARISON_INVALID},
      {"a BETWEEN 'x' AND 2", {}, DDS_SQLFILTER_ERROR_COMPARISON_INVALID},
      {"a LIKE 'x'", {}, -1},  // a quoted pattern needs a string field
      {"a = 1 AND", {}, -1},
      {"NOT NOT a = 1", {}, -1},
  };
  for (const Case &k : cases) {
    EXPECT_EQ(k.code, compile(w, k.expression, k.parameters).code) << k.expression;
  }
  EXPECT_EQ(0, w.live);
}

TEST(SqlCompiler, UnsetParameterSlotIsUnknown) {
  World w = longFields();
  DDS_SqlFilterGenerator *g = generatorOver(w);
  ASSERT_NE(nullptr, g);
  ASSERT_TRUE(DDS_SqlFilterGenerator_setLongParameter(g, 0, 1));
  // Setting slot 2 after slot 0 leaves slot 1 within the table but without a value, which must
  // count as unknown just like an index past the end.
  ASSERT_TRUE(DDS_SqlFilterGenerator_setLongParameter(g, 2, 3));
  EXPECT_NE(nullptr, DDS_SqlFilterGenerator_parameter(g, 2));
  // Still 0 here, so the error checked below can only come from asking for slot 1.
  EXPECT_EQ(0, DDS_SqlFilterGenerator_getError(g));
  EXPECT_EQ(nullptr, DDS_SqlFilterGenerator_parameter(g, 1));
  EXPECT_EQ(DDS_SQLFILTER_ERROR_UNKNOWN_PARAM, DDS_SqlFilterGenerator_getError(g));
  DDS_SqlFilterGenerator_deleteWithProgram(g, nullptr);
}

TEST(SqlCompiler, HexConstants) {
  World w = longFields();
  g_world = &w;
  DDS_SqlFilterGeneratorQos q = settings();
  struct Case {
    const char *digits;
    std::vector<uint8_t> octets;  // empty: refused with -1
  };
  // The text begins after the opening parenthesis and includes the closing one. Blanks between
  // digits are skipped, so " 1 2 3 )" pairs 1 with 2 and pads the 3 to 0x30. No digit at all, or a
  // foreign character, is refused.
  const std::vector<Case> cases = {
      {"00ff)", {0x00, 0xFF}},     {"a)", {0xA0}},      {" 1 2 3 )", {0x12, 0x30}},
      {"\tDEADbeef)", {0xDE, 0xAD, 0xBE, 0xEF}}, {")", {}}, {"  \t)", {}},
      {"0g)", {}},                 {"12-34)", {}},
  };
  for (const Case &k : cases) {
    int error = 0;
    DDS_SqlFilterGenerator *g = DDS_SqlFilterGenerator_new(&q, &w, &error);
    ASSERT_NE(nullptr, g);
    DDS_SqlFilterOperand *o = DDS_SqlFilterGenerator_hexLiteral(g, k.digits);
    if (k.octets.empty()) {
      EXPECT_EQ(nullptr, o) << k.digits;
      EXPECT_EQ(DDS_SQLFILTER_ERROR_SYNTAX, DDS_SqlFilterGenerator_getError(g)) << k.digits;
    } else {
      ASSERT_NE(nullptr, o) << k.digits;
      EXPECT_EQ(DDS_SQLFILTER_KIND_OCTETS | DDS_SQLFILTER_TYPE_LITERAL, o->type);
      EXPECT_EQ(static_cast<DDS_Long>(DDS_SQLFILTER_FORM_CONSTANT), o->form);
      ASSERT_EQ(k.octets.size(), o->length) << k.digits;
      // The constant lies in the program under construction; finish it to read it.
      DDS_SqlFilterProgram *p = DDS_SqlFilterGenerator_finish(g, -1);
      ASSERT_NE(nullptr, p);
      // value.ul is the constant's offset in the program's data. The operand is still read here,
      // after finish, so the generator is deleted only further down.
      EXPECT_EQ(0, std::memcmp(p->data + o->value.ul, k.octets.data(), k.octets.size())) << k.digits;
      // Finishing with root -1 means no condition, and the program accepts everything with its
      // first word.
      EXPECT_EQ(DDS_SQLFILTER_WORD_END_TRUE, p->code[0]);
      std::free(p);
      DDS_SqlFilterGenerator_delete(g, nullptr);
      // Program and generator are already released here, so the cleanup at the end of the loop
      // must be skipped.
      continue;
    }
    DDS_SqlFilterGenerator_deleteWithProgram(g, nullptr);
  }
}

TEST(SqlCompiler, SettingsAndGeneratorChecks) {
  World w = longFields();
  g_world = &w;
  struct Case {
    std::function<void(DDS_SqlFilterGeneratorQos &)> change;
    int code;
  };
  // Each row changes one member of valid settings. The rows on both sides of a limit fix it: 8
  // initial nodes, 0 parameters, 0 bytes of data and a data increment of 8 are accepted, one less
  // is refused.
  const std::vector<Case> cases = {
      {[](DDS_SqlFilterGeneratorQos &) {}, 0},
      {[](DDS_SqlFilterGeneratorQos &q) { q.symbol_lookup = nullptr; }, DDS_SQLFILTER_ERROR_INVALID_LOOKUP},
      {[](DDS_SqlFilterGeneratorQos &q) { q.enum_lookup = nullptr; }, DDS_SQLFILTER_ERROR_INVALID_LOOKUP},
      {[](DDS_SqlFilterGeneratorQos &q) { q.free_symbol = nullptr; }, DDS_SQLFILTER_ERROR_INVALID_FREE},
      {[](DDS_SqlFilterGeneratorQos &q) { q.initial_nodes = 7; }, DDS_SQLFILTER_ERROR_INVALID_QOS},
      {[](DDS_SqlFilterGeneratorQos &q) { q.initial_nodes = 8; }, 0},
      {[](DDS_SqlFilterGeneratorQos &q) { q.node_increment = 0; }, DDS_SQLFILTER_ERROR_INVALID_QOS},
      {[](DDS_SqlFilterGeneratorQos &q) { q.initial_labels = 1; }, DDS_SQLFILTER_ERROR_INVALID_QOS},
      {[](DDS_SqlFilterGeneratorQos &q) { q.label_increment = 0; }, DDS_SQLFILTER_ERROR_INVALID_QOS},
      {[](DDS_SqlFilterGeneratorQos &q) { q.initial_parameters = -1; }, DDS_SQLFILTER_ERROR_INVALID_QOS},
      {[](DDS_SqlFilterGeneratorQos &q) { q.initial_parameters = 0; }, 0},
      {[](DDS_SqlFilterGeneratorQos &q) { q.parameter_increment = 0; }, DDS_SQLFILTER_ERROR_INVALID_QOS},
      {[](DDS_SqlFilterGeneratorQos &q) { q.initial_data_size = -1; }, DDS_SQLFILTER_ERROR_INVALID_QOS},
      {[](DDS_SqlFilterGeneratorQos &q) { q.initial_data_size = 0; }, 0},
      {[](DDS_SqlFilterGeneratorQos &q) { q.data_increment = 7; }, DDS_SQLFILTER_ERROR_INVALID_QOS},
      {[](DDS_SqlFilterGeneratorQos &q) { q.data_increment = 8; }, 0},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    DDS_SqlFilterGeneratorQos q = settings();
    cases[i].change(q);
    // Starts at 99 so that the rows expecting 0 pass only if the error is written on success too.
    int error = 99;
    DDS_SqlFilterGenerator *g = DDS_SqlFilterGenerator_new(&q, &w, &error);
    EXPECT_EQ(cases[i].code, error) << i;
    EXPECT_EQ(cases[i].code == 0, g != nullptr) << i;
    // In the refused rows g is null, so this call has to accept null.
    DDS_SqlFilterGenerator_deleteWithProgram(g, nullptr);
  }
  int error = 0;
  EXPECT_EQ(nullptr, DDS_SqlFilterGenerator_new(nullptr, &w, &error));
  EXPECT_EQ(DDS_SQLFILTER_ERROR_INVALID_QOS, error);
  EXPECT_EQ(DDS_SQLFILTER_ERROR_INVALID_COMPILER, DDS_SqlFilterGenerator_getError(nullptr));
  DDS_SqlFilterGenerator_delete(nullptr, &error);
  EXPECT_EQ(DDS_SQLFILTER_ERROR_INVALID_COMPILER, error);
  // Node operations on a part that failed.
  DDS_SqlFilterGeneratorQos q = settings();
  DDS_SqlFilterGenerator *g = DDS_SqlFilterGenerator_new(&q, &w, &error);
  // A part number of -1 gives -1 again, so one failed part makes the whole condition built on it
  // fail.
  EXPECT_EQ(-1, DDS_SqlFilterGenerator_logical(g, -1, 0, DDS_SQLFILTER_LOGICAL_OR));
  EXPECT_EQ(DDS_SQLFILTER_ERROR_INVALID_NODE, DDS_SqlFilterGenerator_getError(g));
  EXPECT_EQ(-1, DDS_SqlFilterGenerator_negate(g, -1));
  EXPECT_EQ(-1, DDS_SqlFilterGenerator_compare(g, nullptr, DDS_SqlFilterGenerator_longLiteral(g, 1), 6, 1, 0));
  // The reported code has moved on from INVALID_NODE, so an earlier error does not hide this one.
  EXPECT_EQ(DDS_SQLFILTER_ERROR_INVALID_SYMBOL, DDS_SqlFilterGenerator_getError(g));
  EXPECT_EQ(-1, DDS_SqlFilterGenerator_between(g, DDS_SqlFilterGenerator_longLiteral(g, 1), nullptr));
  EXPECT_EQ(DDS_SQLFILTER_ERROR_INVALID_SYMBOL, DDS_SqlFilterGenerator_getError(g));
  DDS_SqlFilterGenerator_deleteWithProgram(g, nullptr);
}

TEST(SqlCompiler, ProgramFlags) {
  World w;
  w.fields["k1"] = Field{DDS_TK_LONG, dataMember(0), DDS_SQLFILTER_KEY_YES};
  w.fields["k2"] = Field{DDS_TK_LONG, dataMember(4), DDS_SQLFILTER_KEY_YES};
  w.fields["v"] = Field{DDS_TK_LONG, dataMember(8), DDS_SQLFILTER_KEY_NO};
  w.fields["@related_reader_guid.value"] = Field{DDS_SQLFILTER_KIND_OCTETS, dataMember(40), DDS_SQLFILTER_KEY_NO, 3};
  w.fields["@related_source_guid.value"] = Field{DDS_SQLFILTER_KIND_OCTETS, dataMember(24), DDS_SQLFILTER_KEY_NO, 2};
  struct Case {
    const char *expression;
    bool keyOnly;
    bool writerSide;
    DDS_Long guidKind;
  };
  // 32 digits make 16 octets, the length symbolLookup gives an octet field.
  const char *hex = "&hex(000102030405060708090a0b0c0d0e0f)";
  // A program is key-only when no compared field lies outside the key, so one use of v ends it.
  // The GUID kind follows the leftmost comparison: with v first it is 0, with the reader GUID
  // first it is 3 whatever comes after. Writer-side evaluation needs all comparisons to use one
  // GUID kind, which the OR of reader and source GUID breaks.
  const std::vector<Case> cases = {
      {"k1 = 1 AND k2 > 2", true, false, 0},
      {"k1 = 1 OR v = 2", false, false, 0},
      {"k1 = k2", true, false, 0},
      {"@related_reader_guid.value = HEX", false, true, 3},
      {"@related_reader_guid.value = HEX OR @related_reader_guid.value <> HEX", false, true, 3},
      {"@related_reader_guid.value = HEX AND v = 1", false, false, 3},
      {"v = 1 AND @related_reader_guid.value = HEX", false, false, 0},
      {"@related_reader_guid.value = HEX OR @related_source_guid.value = HEX", false, false, 3},
      {"@related_source_guid.value = HEX", false, true, 2},
  };
  for (const Case &k : cases) {
    std::string text = k.expression;
    // Replaces from the start until no HEX is left. This ends because the inserted text has only
    // lower-case letters.
    for (size_t at; (at = text.find("HEX")) != std::string::npos;) {
      text.replace(at, 3, hex);
    }
    Compiled c = compile(w, text);
    ASSERT_EQ(0, c.code) << k.expression;
    EXPECT_EQ(k.keyOnly, c.program->key_only != 0) << k.expression;
    EXPECT_EQ(k.writerSide, c.program->writer_side_optimizable != 0) << k.expression;
    EXPECT_EQ(k.guidKind, c.program->related_guid_kind) << k.expression;
  }
  EXPECT_EQ(0, w.live);
}

// Tables that start at their minimum and grow one step at a time give the same program.
TEST(SqlCompiler, TablesGrowInSteps) {
  World w = longFields();
  w.fields["s"] = Field{DDS_TK_STRING, dataMember(48)};
  std::string text;
  std::vector<std::string> parameters;
  // Gives 30 different strings, which fill the constant area, and 30 comparisons with parameters.
  // From i = 41 on, i % 40 returns to slots 1 to 19, so those are used twice.
  for (int i = 0; i < 60; ++i) {
    if (i > 0) {
      text += i % 3 == 0 ? " AND " : " OR ";
    }
    text += i % 2 == 0 ? "s = 'value number " + std::to_string(i) + "'" : "(a > %" + std::to_string(i % 40) + ")";
  }
  for (int i = 0; i < 40; ++i) {
    parameters.push_back(std::to_string(i * 7));
  }
  // The smallest sizes and increments the settings check accepts, so the tables must be enlarged
  // again and again. Enlarging can move a table, and an address or offset kept across it would
  // show up as a difference between the two programs.
  DDS_SqlFilterGeneratorQos small = settings();
  small.initial_nodes = 8;
  small.node_increment = 1;
  small.initial_labels = 2;
  small.label_increment = 1;
  small.initial_parameters = 0;
  small.parameter_increment = 1;
  small.initial_data_size = 0;
  small.data_increment = 8;
  Compiled a = compileWith(w, small, text, parameters);
  Compiled b = compile(w, text, parameters);
  ASSERT_EQ(0, a.code);
  ASSERT_EQ(0, b.code);
  EXPECT_EQ(b.words, a.words);
  // The 30 strings hold more than 400 bytes, so the first 100 lie within both constant areas.
  EXPECT_EQ(0, std::memcmp(a.program->data, b.program->data, 100));
  EXPECT_EQ(0, w.live);
}

// Deep nesting is generated and negated without recursion: compiled on a thread with a small stack.
void *compileDeep(void *arg) {
  // The result goes back through the pair, and the test checks it after the thread has ended.
  auto *c = static_cast<std::pair<std::string, int> *>(arg);
  World w = longFields();
  Compiled r = compile(w, c->first);
  c->second = r.code;
  if (r.code == 0 && r.words.back() != DDS_SQLFILTER_WORD_END_TRUE) {
    c->second = 1;
  }
  return nullptr;
}

TEST(SqlCompiler, DeepConditionsOnASmallStack) {
  std::string text;
  const int depth = 2000;
  for (int i = 0; i < depth; ++i) {
    // The negations cancel in pairs on the way down: NOT (a = 0 OR NOT (a = 1 OR b = 1)) becomes a
    // <> 0 AND (a = 1 OR b = 1). Every level therefore changes operator, the hardest case for
    // pushing a negation down.
    text += "NOT (a = " + std::to_string(i) + " OR ";
  }
  text += "b = 1";
  text += std::string(depth, ')');
  // -99 remains if the thread's function never stores a result.
  std::pair<std::string, int> c{text, -99};
  ASSERT_EQ(0, korvane::test::runOnSmallStack(&compileDeep, &c));
  EXPECT_EQ(0, c.second);
}

// ---- the emitted control flow against a three-valued evaluation ----

// A comparison's outcome: absent, or the ordering of its two values.
enum Outcome { kAbsent = 0, kLess, kEqual, kGreater };

// Uses the relation numbers of the branch words, where a relation and its complement add up to 7:
// 6 is = and 1 is <>, 3 is < and 4 is >=. Callers must deal with kAbsent first, because it would
// count as greater here.
bool satisfies(uint32_t relation, Outcome o) {
  const int ord = o == kLess ? -1 : o == kEqual ? 0 : 1;
  switch (relation) {
    case 0:
      return true;
    case 1:
      return ord != 0;
    case 2:
      return ord <= 0;
    case 3:
      return ord < 0;
    case 4:
      return ord >= 0;
    case 5:
      return ord > 0;
    case 6:
      return ord == 0;
    default:
      return false;
  }
}

// Runs the code with each comparison's outcome chosen by its immediate (the comparison's number).
int run(const std::vector<uint32_t> &code, const std::vector<Outcome> &outcomes) {
  // Returns 1 or 0 from the end word reached, -1 for an opcode it does not know and -2 if the code
  // does not end within the step limit. A jump out of the program makes at() throw.
  size_t pc = 0;
  Outcome last = kAbsent;
  for (int guard = 0; guard < 100000; ++guard) {
    const uint32_t w = code.at(pc);
    switch (DDS_SqlFilterWord_opcode(w)) {
      case DDS_SQLFILTER_OP_END:
        return static_cast<int>(DDS_SqlFilterWord_result(w));
      case DDS_SQLFILTER_OP_COMPARE:
        // The immediate is the third word and the comparison three words long. That holds because
        // the random conditions compare only the long field a with constants that fit one word.
        last = outcomes.at(code.at(pc + 2));
        pc += 3;
        break;
      case DDS_SQLFILTER_OP_BRANCH_TRUE:
      case DDS_SQLFILTER_OP_BRANCH_UNLESS_TRUE: {
        const uint32_t rel = DDS_SqlFilterWord_relation(w);
        bool jump;
        if (rel == 0) {
          jump = true;
        } else if (last == kAbsent) {
          // With a value missing the relation is neither true nor false, so branch-on-true falls
          // through and branch-unless-true jumps. Both lead away from accepting the term.
          jump = DDS_SqlFilterWord_opcode(w) == DDS_SQLFILTER_OP_BRANCH_UNLESS_TRUE;
        } else {
          jump = satisfies(rel, last);
        }
        pc += jump ? DDS_SqlFilterWord_distance(w) : 1;
        break;
      }
      default:
        return -1;
    }
  }
  return -2;
}

// Three-valued truth: 0 false, 1 true, 2 unknown.
int and3(int a, int b) { return (a == 0 || b == 0) ? 0 : (a == 1 && b == 1) ? 1 : 2; }
// One true side decides the result even when the other is unknown: or3(2, 1) is 1, but or3(2, 0)
// stays 2.
int or3(int a, int b) { return (a == 1 || b == 1) ? 1 : (a == 0 && b == 0) ? 0 : 2; }
// The negation of unknown is unknown, so NOT cannot turn an absent value into a match.
int not3(int a) { return a == 2 ? 2 : 1 - a; }

// Writes a random condition and, alongside it, a function that computes its truth directly from
// the comparison outcomes, without the generator.
struct RandomTree {
  std::mt19937 rng;
  // The next comparison's number. It appears in the text as the constant, so it becomes the
  // immediate, and run uses it as index into the same outcomes the reference reads.
  int leaves = 0;

  static int leaf(uint32_t relation, Outcome o) { return o == kAbsent ? 2 : satisfies(relation, o) ? 1 : 0; }

  // Builds text and its evaluation.
  std::string build(int depth, std::function<int(const std::vector<Outcome> &)> *out) {
    // Indexed by relation number. Slot 0, the unconditional jump, is empty because comparisons
    // draw 1 to 6.
    static const char *const relText[] = {"", "<>", "<=", "<", ">=", ">", "="};
    // 0 is a comparison, 1 a BETWEEN, 2 a NOT, 4 an AND, and 3 and 5 an OR. At depth 0 only the
    // first two remain, which ends the recursion.
    const int pick = depth <= 0 ? static_cast<int>(rng() % 2) : static_cast<int>(rng() % 6);
    if (pick == 0) {
      const uint32_t rel = 1 + rng() % 6;
      const int id = leaves++;
      *out = [rel, id](const std::vector<Outcome> &o) { return leaf(rel, o[static_cast<size_t>(id)]); };
      return "a " + std::string(relText[rel]) + " " + std::to_string(id);
    }
    if (pick == 1) {
      // A BETWEEN takes two numbers because it compiles to two comparisons, whose outcomes are
      // drawn independently. Both combinations, possible and impossible for real values, exercise
      // the branches.
      const int lo = leaves++;
      const int hi = leaves++;
      const bool negated = rng() % 2 == 0;
      *out = [lo, hi, negated](const std::vector<Outcome> &o) {
        // At least the low bound and at most the high one. With the low outcome absent and the
        // high one greater this is and3(2, 0), 0, and its negation is 1, just as x > high alone
        // satisfies the NOT BETWEEN.
        int v = and3(leaf(4, o[static_cast<size_t>(lo)]), leaf(2, o[static_cast<size_t>(hi)]));
        return negated ? not3(v) : v;
      };
      return "a " + std::string(negated ? "NOT " : "") + "BETWEEN " + std::to_string(lo) + " AND " +
             std::to_string(hi);
    }
    if (pick == 2) {
      // Local to this call, so the function built from it keeps a copy and not a reference.
      std::function<int(const std::vector<Outcome> &)> inner;
      std::string t = build(depth - 1, &inner);
      *out = [inner](const std::vector<Outcome> &o) { return not3(inner(o)); };
      // The parentheses are needed, since the grammar refuses two NOTs in a row.
      return "NOT (" + t + ")";
    }
    std::function<int(const std::vector<Outcome> &)> l;
    std::function<int(const std::vector<Outcome> &)> r;
    std::string lt = build(depth - 1, &l);
    std::string rt = build(depth - 1, &r);
    const bool isAnd = pick % 2 == 0;
    *out = [l, r, isAnd](const std::vector<Outcome> &o) { return isAnd ? and3(l(o), r(o)) : or3(l(o), r(o)); };
    // Full parentheses make the parser build the same tree as the reference, whatever precedence
    // AND and OR have.
    return "(" + lt + (isAnd ? " AND " : " OR ") + rt + ")";
  }
};

TEST(SqlCompiler, RandomConditionsAgainstThreeValuedEvaluation) {
  World w = longFields();
  // A fixed seed repeats the same conditions and outcomes in each run, so a failure can be
  // reproduced.
  RandomTree tree{std::mt19937(20261229u), 0};
  for (int round = 0; round < 400; ++round) {
    // The numbers must start at 0 again, because the outcomes below have one entry per comparison
    // of this condition.
    tree.leaves = 0;
    std::function<int(const std::vector<Outcome> &)> reference;
    const std::string text = tree.build(5, &reference);
    Compiled c = compile(w, text);
    ASSERT_EQ(0, c.code) << text;
    std::vector<Outcome> outcomes(static_cast<size_t>(tree.leaves));
    for (int trial = 0; trial < 30; ++trial) {
      for (Outcome &o : outcomes) {
        // Relies on the enumerators being 0 to 3 in order, so that absent is drawn as often as
        // each ordering.
        o = static_cast<Outcome>(tree.rng() % 4);
      }
      // A program ends only in true or false, so unknown counts as false. For NOT (a = 0) with an
      // absent value, the reference gives 2 and the code, compiled as a <> 0, must end with 0.
      const int expected = reference(outcomes) == 1 ? 1 : 0;
      ASSERT_EQ(expected, run(c.words, outcomes)) << text << " trial " << trial;
    }
  }
  EXPECT_EQ(0, w.live);
}

}  // namespace

namespace {

// The diagnostic print shows the tree's shape and nothing of the expression's text.
TEST(SqlCompiler, PrintShowsTheTreeShape) {
  World w = longFields();
  DDS_SqlFilterGenerator *g = generatorOver(w);
  ASSERT_NE(nullptr, g);
  // Both operands are literals, so no field lookup takes part. The differing values would show up
  // in the output if print wrote operands.
  auto leaf = [&](int32_t v) {
    return DDS_SqlFilterGenerator_compare(g, DDS_SqlFilterGenerator_longLiteral(g, v),
                                          DDS_SqlFilterGenerator_longLiteral(g, v), DDS_SQLFILTER_RELATION_EQ, 1, 0);
  };
  const int a = leaf(1);
  const int b = leaf(2);
  const int c = leaf(3);
  const int orNode = DDS_SqlFilterGenerator_logical(g, a, b, DDS_SQLFILTER_LOGICAL_OR);
  const int root = DDS_SqlFilterGenerator_logical(g, orNode, c, DDS_SQLFILTER_LOGICAL_AND);
  ASSERT_GE(root, 0);
  char buffer[128] = {};
  // One byte less than the buffer keeps its last zero, so the text stays terminated.
  FILE *out = fmemopen(buffer, sizeof(buffer) - 1, "w");
  ASSERT_NE(nullptr, out);
  DDS_SqlFilterGenerator_print(g, root, out);
  // Closing flushes the stream, so the buffer may be read only after it.
  std::fclose(out);
  // One pair of parentheses surrounds the whole: the OR below the AND gets none of its own, and
  // each comparison is just P.
  EXPECT_STREQ("( P  or  P  and  P )", buffer);
  DDS_SqlFilterGenerator_deleteWithProgram(g, nullptr);
}

}  // namespace
