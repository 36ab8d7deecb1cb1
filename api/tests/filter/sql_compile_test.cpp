// The SQL filter's compile entry end to end: expressions and parameters compiled against type codes
// built with the factory, evaluated on samples laid out in memory and on the same samples
// serialized with cdr/'s stream; the failure codes and their log lines; the settings record shared
// between compilations; the FilterSample type code; finalize and the key-only query.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "api/filter/sql_deserialize.h"
#include "api/filter/sql_evaluate.h"
#include "api/filter/sql_program.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/filter/lot_type_codes.h"
#include "cdr/sequence_header.h"
#include "cdr/stream.h"
#include "korvane/dds_filter_sample_info.h"
#include "korvane/dds_sql_filter.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_typecode_factory.h"
#include "korvane/dds_typecode_member_seq.h"

namespace {

using korvane::test::ApiLogCapture;

// Checks that each type code is made and each member added.
struct ExpectTypeCodes {
  // EXPECT rather than ASSERT: a null type code is recorded as a failure, and the test goes on.
  static void made(const DDS_TypeCode *tc) { EXPECT_NE(nullptr, tc); }
  static void added(DDS_Long result) { EXPECT_GE(result, 0); }
};

// Type codes made with the factory, deleted with the fixture.
using TypeCodes = korvane::test::FactoryTypeCodes<ExpectTypeCodes>;

// The samples store these numbers (0, 1, 2) while the expressions name the enumerators, so the
// order here has to agree with the enumerators of the lot's type code.
enum Station { SUGAR_CONTROLLER, COCOA_CONTROLLER, TEMPERING_CONTROLLER };
enum LotStatus { WAITING_AT_STATION, PROCESSING, LOT_COMPLETED };

// The in-memory layout of the lot type below (64-bit).
struct Lot {
  DDS_Long lotID;
  DDS_Enum controller;
  char *recipeName;
  DDS_Enum nextController;
  DDS_Enum lotStatus;
  QEXCdrSequenceHeader ingredients;
};

using LotType = korvane::test::ChocolateLotType<ExpectTypeCodes>;

// One lot held as the filter reads it, and its serialized form.
struct LotSample {
  // Value-initialized, so header fields that the constructor does not set are zero.
  Lot lot{};
  std::string recipe;
  // Owns the characters that ingredientPointers and the sequence header refer to. Neither vector
  // may grow or be reassigned once the constructor has run, or the lot is left with stale
  // pointers.
  std::vector<std::string> ingredientTexts;
  std::vector<char *> ingredientPointers;

  LotSample(DDS_Long id, Station at, const char *r, Station next, LotStatus s, std::vector<std::string> ingredients)
      : recipe(r), ingredientTexts(std::move(ingredients)) {
    lot.lotID = id;
    lot.controller = at;
    // Points into the recipe member, not at the caller's text, so the lot stays valid after the
    // argument is gone.
    lot.recipeName = recipe.data();
    lot.nextController = next;
    lot.lotStatus = s;
    for (std::string &t : ingredientTexts) {
      ingredientPointers.push_back(t.data());
    }
    // The buffer belongs to ingredientPointers, so the header must not claim it.
    lot.ingredients._owned = false;
    // Taken after the loop, because push_back can move the vector's storage. A lot without
    // ingredients gets a null buffer with maximum and length 0.
    lot.ingredients._contiguous_buffer = ingredientPointers.empty() ? nullptr : ingredientPointers.data();
    lot.ingredients._maximum = static_cast<uint32_t>(ingredientPointers.size());
    lot.ingredients._length = lot.ingredients._maximum;
    lot.ingredients._sequence_init = QEX_CDR_SEQUENCE_MAGIC_NUMBER;
  }
  // A copy would carry over pointers into the source's strings. Declaring the copy operations also
  // suppresses the implicit moves, which would be wrong too: a short string keeps its characters
  // inside the object itself.
  LotSample(const LotSample &) = delete;
  LotSample &operator=(const LotSample &) = delete;
  // Writes the members in the order of Lot's fields, strings and sequence elements inline instead
  // of as pointers, and returns just the bytes used.
  std::vector<char> serialize() const {
    std::vector<char> bytes(4096);
    QEXCdrStream s;
    QEXCdrStream_init(&s);
    QEXCdrStream_set(&s, bytes.data(), static_cast<int32_t>(bytes.size()));
    // The byte order is fixed, not taken from the host, and evaluateSerialized sets the same one
    // on the reading side.
    QEXCdrStream_setEndian(&s, QEX_CDR_LITTLE_ENDIAN);
    QEXCdrStream_resetAlignment(&s);
    auto put4 = [&](int32_t v) {
      // A string can end at any offset. For lot 2, "milk" starts at 8, takes 4 bytes of length and
      // 5 of text with its terminator and ends at 17, so nextController must move up to 20.
      QEXCdrStream_align(&s, 4);
      QEXCdrStream_serialize4ByteFast(&s, &v);
    };
    put4(lot.lotID);
    put4(lot.controller);
    QEXCdrStream_serializeString(&s, lot.recipeName, 257);
    put4(lot.nextController);
    put4(lot.lotStatus);
    // A sequence is its element count followed by the elements. Lot 3 has none, so the count 0 is
    // the last thing written.
    put4(static_cast<int32_t>(ingredientTexts.size()));
    for (const std::string &t : ingredientTexts) {
      QEXCdrStream_serializeString(&s, t.c_str(), 257);
    }
    // Cuts the buffer to the written bytes, since evaluateSerialized hands bytes.size() to the
    // reading stream as its length.
    bytes.resize(static_cast<size_t>(QEXCdrStream_getCurrentPositionOffset(&s)));
    return bytes;
  }
};

// The samples point into themselves: they stay where they were made.
std::vector<std::unique_ptr<LotSample>> lots() {
  std::vector<std::unique_ptr<LotSample>> v;
  v.push_back(std::make_unique<LotSample>(1, TEMPERING_CONTROLLER, "dark 70", TEMPERING_CONTROLLER, LOT_COMPLETED,
                                          std::vector<std::string>{"COCOA", "SUGAR"}));
  v.push_back(std::make_unique<LotSample>(2, COCOA_CONTROLLER, "milk", SUGAR_CONTROLLER, WAITING_AT_STATION,
                                          std::vector<std::string>{"COCOA", "MILK", "SUGAR"}));
  // The empty ingredients list makes every indexed condition on this lot meet an absent element.
  v.push_back(std::make_unique<LotSample>(3, SUGAR_CONTROLLER, "dark 85", COCOA_CONTROLLER, PROCESSING,
                                          std::vector<std::string>{}));
  return v;
}

// Lends a vector of strings to a DDS_StringSeq for the life of this object. The sequence borrows
// the pointer array, and the members own both the array and the characters.
struct StringSeq {
  DDS_StringSeq seq;
  std::vector<std::string> texts;
  std::vector<char *> pointers;
  explicit StringSeq(std::vector<std::string> t) : texts(std::move(t)) {
    for (std::string &s : texts) {
      pointers.push_back(s.data());
    }
    DDS_StringSeq_initialize(&seq);
    // An empty list makes no loan, and the destructor tests the same condition, so an unloan
    // happens just where a loan was made.
    if (!pointers.empty()) {
      DDS_StringSeq_loan_contiguous(&seq, pointers.data(), static_cast<DDS_Long>(pointers.size()),
                                    static_cast<DDS_Long>(pointers.size()));
    }
  }
  // The loan is given back before finalize, because the buffer is the vector's memory and not the
  // sequence's.
  ~StringSeq() {
    if (!pointers.empty()) {
      DDS_StringSeq_unloan(&seq);
    }
    DDS_StringSeq_finalize(&seq);
  }
};

// Owns one compiled program. The destructor finalizes it even when an ASSERT leaves the test
// early. After a refused compile data is null, which finalize accepts.
struct Program {
  void *data = nullptr;
  DDS_ReturnCode_t rc = DDS_RETCODE_OK;
  ~Program() { DDS_SqlFilter_finalize(nullptr, data); }
  DDS_SqlFilterProgram *program() const { return static_cast<DDS_SqlFilterProgram *>(data); }
};

// Runs the compile entry and leaves its return code and program in p. Without a settings argument,
// a fresh default record is used.
void compile(Program &p, const char *expression, const std::vector<std::string> &parameters,
             const DDS_TypeCode *type, DDS_SqlFilterGeneratorQos *settings = nullptr) {
  DDS_SqlFilterGeneratorQos local = DDS_SQLFILTER_GENERATOR_QOS_DEFAULT;
  // The parameter sequence and the local settings end with this call, while the tests evaluate the
  // program later. The program therefore has to work without either of them.
  StringSeq params(parameters);
  // A non-null start value makes the later checks for null meaningful: they pass because the
  // compile entry cleared the pointer, not because it was null from the start.
  p.data = reinterpret_cast<void *>(0x1);  // overwritten in every case
  p.rc = DDS_SqlFilter_compile(settings != nullptr ? settings : &local, &p.data, expression, &params.seq, type,
                               nullptr, nullptr);
}

// Serializes the lot anew and reads it through a new stream on each call, so no read position is
// carried from one evaluation to the next.
bool evaluateSerialized(const Program &p, const LotSample &s) {
  std::vector<char> bytes = s.serialize();
  QEXCdrStream stream;
  QEXCdrStream_init(&stream);
  QEXCdrStream_set(&stream, bytes.data(), static_cast<int32_t>(bytes.size()));
  QEXCdrStream_setEndian(&stream, QEX_CDR_LITTLE_ENDIAN);
  QEXCdrStream_resetAlignment(&stream);
  return DDS_SqlFilter_evaluateOnSerialized(nullptr, p.data, &stream, nullptr) != 0;
}

// Gives the first error code in the captured text, or 0 when there is none. Later codes in the
// same capture are not seen, so a test that expects a second code needs a second capture.
int loggedCode(const ApiLogCapture &log) {
  const std::string text = log.text();
  const std::string mark = "SQL compiler failed with error-code: ";
  const size_t at = text.find(mark);
  // atoi stops at the blank after the number, so "-18 (No typecode)" gives -18.
  return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + mark.size());
}

TEST(SqlCompile, CaseTableInMemoryAndSerialized) {
  LotType t;
  const std::vector<std::unique_ptr<LotSample>> samples = lots();
  struct Case {
    const char *expression;
    std::vector<std::string> parameters;
    int code;                    // 0: compiles
    std::vector<bool> results;   // per lot
  };
  // Row one passes lot 1 by its status and lot 2 by its next controller; lot 3 meets neither. In
  // the row with ingredients[2] and ingredients[0], lot 1 has no third element but still passes
  // through 'COCOA', while lot 3 has neither element and fails. Enumerators and strings given as
  // parameters carry their own quotes; the row with a bare SUGAR shows the refusal.
  const std::vector<Case> cases = {
      {"lotStatus = 'LOT_COMPLETED' OR nextController = %0", {"'SUGAR_CONTROLLER'"}, 0, {true, true, false}},
      {"lotStatus = 'LOT_COMPLETED' OR nextController = %0", {"'COCOA_CONTROLLER'"}, 0, {true, false, true}},
      {"lotID > 1 AND controller <> 'SUGAR_CONTROLLER'", {}, 0, {false, true, false}},
      {"lotID BETWEEN %0 AND %1", {"2", "3"}, 0, {false, true, true}},
      {"lotID NOT BETWEEN 2 AND 3", {}, 0, {true, false, false}},
      {"recipeName MATCH 'dark*'", {}, 0, {true, false, true}},
      {"recipeName = %0", {"'milk'"}, 0, {false, true, false}},
      {"ingredients[1] = 'SUGAR'", {}, 0, {true, false, false}},
      {"ingredients[2] = 'SUGAR' OR ingredients[0] = 'COCOA'", {}, 0, {true, true, false}},
      {"NOT (lotID = 1 OR lotStatus = 'PROCESSING')", {}, 0, {false, true, false}},
      {"lotID = 3 # a comment", {}, 0, {false, false, true}},
      {"lotID = 2.", {}, 0, {false, true, false}},
      {"", {}, -1, {}},
      {"E5x = 1", {}, -1, {}},
      {"NOT NOT lotID = 1", {}, -1, {}},
      {"lotID = 'x'", {}, -2, {}},
      {"controller = lotStatus", {}, -2, {}},
      {"lotID = %1", {"1"}, -7, {}},
      {"nextController = %0", {"SUGAR"}, -13, {}},
      {"lotID = %0", {"5:6"}, -13, {}},
      {"lotStatus = 'LOT_LOST'", {}, -14, {}},
      {"nothing = 1", {}, -15, {}},
      {"ingredients[9] = 'x'", {}, -15, {}},
  };
  for (const Case &k : cases) {
    // A new capture for each case, so loggedCode cannot pick up the line of an earlier one.
    ApiLogCapture log;
    Program p;
    compile(p, k.expression, k.parameters, t.lot);
    if (k.code != 0) {
      EXPECT_EQ(DDS_RETCODE_ERROR, p.rc) << k.expression;
      EXPECT_EQ(nullptr, p.data) << k.expression;
      EXPECT_EQ(k.code, loggedCode(log)) << k.expression;
      EXPECT_TRUE(log.contains(std::string("(") + DDS_SqlFilter_error_name(k.code) + ")")) << k.expression;
      // A refused expression has no program to run, which is why those rows leave results empty.
      continue;
    }
    // Fatal, because the loop below would otherwise evaluate a program that does not exist.
    ASSERT_EQ(DDS_RETCODE_OK, p.rc) << k.expression << "\n" << log.text();
    ASSERT_NE(nullptr, p.data);
    for (size_t i = 0; i < samples.size(); ++i) {
      // The same expected value is checked for the lot in memory and for its serialized form, so a
      // difference between the two read paths shows up as one failing line.
      EXPECT_EQ(k.results[i], DDS_SqlFilter_evaluate(nullptr, p.data, &samples[i]->lot, nullptr) != 0)
          << k.expression << " lot " << i;
      EXPECT_EQ(k.results[i], evaluateSerialized(p, *samples[i])) << k.expression << " serialized lot " << i;
    }
  }
}

TEST(SqlCompile, GoldenWordsThroughTheLayout) {
  TypeCodes t;
  DDS_TypeCode *type = t.structure("A", DDS_FINAL_EXTENSIBILITY, {{"a", t.primitive(DDS_TK_LONG)}});
  Program p;
  compile(p, "a = 1", {}, type);
  ASSERT_EQ(DDS_RETCODE_OK, p.rc);
  const DDS_UnsignedLong *code = p.program()->code;
  // Copies exactly the six words expected below; the comparison says nothing about anything stored
  // after them.
  const std::vector<uint32_t> words(code, code + 6);
  // The first word is written out by its parts, which combine to 0x300400A0. A change to the
  // instruction encoding has to be matched here.
  EXPECT_EQ((std::vector<uint32_t>{0x30000000u | 2u << 17 | 2u << 6 | 4u << 3 | 0u, 0, 1, 0x2C000002u, 0x10000000u,
                                   0x10000001u}),
            words);
  // The record: the "__data" slot, its pointer, the member at offset 0.
  const auto *record = reinterpret_cast<const DDS_SqlFilterPathRecord *>(p.program()->paths);
  // last_step is an index, not a count: 2 means three steps. The check is fatal because steps[0]
  // to steps[2] are read next.
  ASSERT_EQ(2u, record->last_step);
  const DDS_SqlFilterPathStep *steps = DDS_SqlFilterPathRecord_steps(record);
  EXPECT_EQ(DDS_SQLFILTER_STEP_OFFSET, DDS_SqlFilterPathStep_kind(steps[0]));
  EXPECT_EQ(DDS_SQLFILTER_STEP_DEREFERENCE, DDS_SqlFilterPathStep_kind(steps[1]));
  EXPECT_EQ(DDS_SQLFILTER_STEP_OFFSET, DDS_SqlFilterPathStep_kind(steps[2]));
  EXPECT_EQ(0u, steps[2].a);
}

// A chain of nested sequences long enough to need more path steps than an operand holds.
TEST(SqlCompile, PathsBeyondThirtyTwoStepsAreRefused) {
  TypeCodes t;
  const DDS_TypeCode *inner = t.structure("T0", DDS_FINAL_EXTENSIBILITY, {{"x", t.primitive(DDS_TK_LONG)}});
  std::string name = "x";
  std::vector<std::string> accepted;
  // Each round wraps the previous struct in a sequence inside a new struct and puts "s[0]." in
  // front of the path. After round 2 the type is T2 and the path "s[0].s[0].x"; accepted[i - 1] is
  // the path with i levels.
  for (int i = 1; i <= 12; ++i) {
    DDS_TypeCode *seq = t.keep(DDS_TypeCodeFactory_create_sequence_tc(t.f, 4, inner, &t.ex));
    inner = t.structure(("T" + std::to_string(i)).c_str(), DDS_FINAL_EXTENSIBILITY, {{"s", seq}});
    name = "s[0]." + name;
    accepted.push_back(name);
  }
  {
    Program p;
    // Five levels down from T12 is T7, whose member is s and not x.
    compile(p, (accepted[4] + " = 1").c_str(), {}, inner);  // too shallow for T12: unknown member
    EXPECT_EQ(DDS_RETCODE_ERROR, p.rc);
  }
  ApiLogCapture log;
  Program p;
  // This path fits T12 exactly, twelve levels down to x, so its length is what gets it refused.
  // The code is the same -15 that an unknown member gives.
  compile(p, (accepted.back() + " = 1").c_str(), {}, inner);
  EXPECT_EQ(DDS_RETCODE_ERROR, p.rc);
  EXPECT_EQ(-15, loggedCode(log));
  // Five levels of a five-level type compile.
  TypeCodes u;
  const DDS_TypeCode *small = u.structure("U0", DDS_FINAL_EXTENSIBILITY, {{"x", u.primitive(DDS_TK_LONG)}});
  for (int i = 1; i <= 5; ++i) {
    DDS_TypeCode *seq = u.keep(DDS_TypeCodeFactory_create_sequence_tc(u.f, 4, small, &u.ex));
    small = u.structure(("U" + std::to_string(i)).c_str(), DDS_FINAL_EXTENSIBILITY, {{"s", seq}});
  }
  Program q;
  // The path built for the first family fits here as well, because both use the member names s and
  // x.
  compile(q, (accepted[4] + " = 1").c_str(), {}, small);
  EXPECT_EQ(DDS_RETCODE_OK, q.rc);
}

TEST(SqlCompile, ArgumentFailuresAndTheirLines) {
  LotType t;
  {  // No type code: the -18 line, BAD_PARAMETER.
    ApiLogCapture log;
    Program p;
    // The type is checked as an argument: unlike the failures in the blocks below, this one
    // returns BAD_PARAMETER instead of ERROR.
    compile(p, "lotID = 1", {}, nullptr);
    EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, p.rc);
    EXPECT_EQ(nullptr, p.data);
    EXPECT_TRUE(log.contains("SQL compiler failed with error-code: -18 (No typecode)"));
  }
  {  // No expression: -14.
    ApiLogCapture log;
    Program p;
    compile(p, nullptr, {}, t.lot);
    EXPECT_EQ(DDS_RETCODE_ERROR, p.rc);
    EXPECT_TRUE(log.contains("SQL compiler failed with error-code: -14 (Invalid expression)"));
  }
  {  // An unquoted enumerator as parameter: its text, then -13.
    ApiLogCapture log;
    Program p;
    compile(p, "nextController = %0", {"SUGAR"}, t.lot);
    EXPECT_EQ(DDS_RETCODE_ERROR, p.rc);
    EXPECT_TRUE(log.contains("SQL compiler failed to parse parameter string 'SUGAR'"));
    EXPECT_TRUE(log.contains("error-code: -13 (Invalid parameter string)"));
  }
  {  // Each parameter string is read alone: a ":" inside one is refused, not split into two.
    ApiLogCapture log;
    Program p;
    compile(p, "lotID = %0 OR lotID = %1", {"5:6", "7"}, t.lot);
    EXPECT_EQ(DDS_RETCODE_ERROR, p.rc);
    EXPECT_TRUE(log.contains("SQL compiler failed to parse parameter string '5:6'"));
    // Shares the capture with the compile above, whose code is -13, so the text searched for below
    // can come from this compile alone.
    Program q;
    compile(q, "lotID = %0 OR lotID = %1", {"5", "'a:b'"}, t.lot);
    EXPECT_EQ(DDS_RETCODE_ERROR, q.rc);  // a string for a long: -2, the parameters were read
    EXPECT_TRUE(log.contains("error-code: -2"));
  }
  {  // A null parameter string: ERROR, no line at all.
    ApiLogCapture log;
    // Built by hand because the StringSeq helper holds std::string values and cannot carry a null.
    // The null is the second parameter while the expression uses just %0, so an unreferenced null
    // is refused too.
    char *texts[] = {const_cast<char *>("1"), nullptr};
    DDS_StringSeq seq;
    DDS_StringSeq_initialize(&seq);
    DDS_StringSeq_loan_contiguous(&seq, texts, 2, 2);
    DDS_SqlFilterGeneratorQos q = DDS_SQLFILTER_GENERATOR_QOS_DEFAULT;
    void *data = nullptr;
    EXPECT_EQ(DDS_RETCODE_ERROR, DDS_SqlFilter_compile(&q, &data, "lotID = %0", &seq, t.lot, nullptr, nullptr));
    EXPECT_EQ(nullptr, data);
    EXPECT_TRUE(log.all().empty()) << log.text();
    // The buffer is the local array, so it is taken back before the sequence is finalized.
    DDS_StringSeq_unloan(&seq);
    DDS_StringSeq_finalize(&seq);
  }
  {  // Settings that break their rules: -9 and -11.
    ApiLogCapture log;
    DDS_SqlFilterGeneratorQos q = DDS_SQLFILTER_GENERATOR_QOS_DEFAULT;
    q.enum_lookup = nullptr;
    Program p;
    compile(p, "lotID = 1", {}, t.lot, &q);
    EXPECT_EQ(DDS_RETCODE_ERROR, p.rc);
    EXPECT_EQ(-9, loggedCode(log));
    // A second capture, because loggedCode would find the -9 of the first compile again.
    ApiLogCapture log2;
    // Restores enum_lookup, so that data_increment is the one setting out of order.
    q = DDS_SQLFILTER_GENERATOR_QOS_DEFAULT;
    q.data_increment = 4;
    Program r;
    compile(r, "lotID = 1", {}, t.lot, &q);
    EXPECT_EQ(-11, loggedCode(log2));
  }
  {  // No settings.
    ApiLogCapture log;
    void *data = nullptr;
    // Calls the entry directly, since the compile helper replaces null settings with defaults.
    EXPECT_EQ(DDS_RETCODE_ERROR, DDS_SqlFilter_compile(nullptr, &data, "lotID = 1", nullptr, t.lot, nullptr, nullptr));
  }
}

TEST(SqlCompile, ErrorNames) {
  // The last three codes, 0, -19 and 5, stand for values outside the known errors and share one
  // fallback name.
  const std::vector<std::pair<DDS_Long, const char *>> names = {
      {-1, "Syntax error"},          {-2, "Types not compatible"},      {-6, "Program exhausted"},
      {-7, "Unknown param used"},    {-10, "Inalid free"},              {-13, "Invalid parameter string"},
      {-15, "Invalid symbol"},       {-17, "Empty expression"},         {-18, "No typecode"},
      {0, "Unknown error"},          {-19, "Unknown error"},            {5, "Unknown error"},
  };
  for (const auto &[code, text] : names) {
    EXPECT_STREQ(text, DDS_SqlFilter_error_name(code)) << code;
  }
}

// The class's settings record is read, never written: its zero alignments stay zero, and the
// program gets the defaults all the same (pointers 8-aligned).
TEST(SqlCompile, SettingsRecordIsNotWritten) {
  LotType t;
  DDS_SqlFilterGeneratorQos shared = DDS_SQLFILTER_GENERATOR_QOS_DEFAULT;
  const DDS_SqlFilterGeneratorQos before = shared;
  // The second round compiles with the record the first has already used, so anything left in it
  // would be met here.
  for (int round = 0; round < 2; ++round) {
    Program p;
    compile(p, "recipeName = 'milk'", {}, t.lot, &shared);
    ASSERT_EQ(DDS_RETCODE_OK, p.rc);
    LotSample s(2, COCOA_CONTROLLER, "milk", SUGAR_CONTROLLER, WAITING_AT_STATION, {});
    EXPECT_TRUE(DDS_SqlFilter_evaluate(nullptr, p.data, &s.lot, nullptr));
  }
  EXPECT_EQ(0, std::memcmp(&before, &shared, sizeof(shared)));
  // The byte comparison shows that nothing changed; this loop also shows that the alignments were
  // zero to begin with.
  for (DDS_UnsignedShort a : shared.align_qos) {
    EXPECT_EQ(0, a);
  }
}

TEST(SqlCompile, KeyOnlyAndFinalize) {
  LotType t;
  struct Case {
    const char *expression;
    bool keyOnly;
  };
  // One condition on a non-key member is enough to lose the property: lotStatus turns the third
  // case false. The fourth reads the related reader's guid, which is not a key member of the lot.
  const std::vector<Case> cases = {
      {"lotID = 1", true},
      {"lotID = 1 AND controller = 'SUGAR_CONTROLLER'", true},
      {"lotID = 1 AND lotStatus = 'PROCESSING'", false},
      {"lotID = 1 OR @related_reader_guid.value = &hex(00000000000000000000000000000000)", false},
  };
  for (const Case &k : cases) {
    Program p;
    compile(p, k.expression, {}, t.lot);
    ASSERT_EQ(DDS_RETCODE_OK, p.rc) << k.expression;
    EXPECT_EQ(k.keyOnly, DDS_SqlFilter_is_key_only(nullptr, p.data) != 0) << k.expression;
  }
  EXPECT_FALSE(DDS_SqlFilter_is_key_only(nullptr, nullptr));
  DDS_SqlFilter_finalize(nullptr, nullptr);
  // Without deserialization support: no plug-in tree, an empty buffer, the union map kept.
  DDS_SqlFilterGeneratorQos q = DDS_SQLFILTER_GENERATOR_QOS_DEFAULT;
  // Turns off the support for serialized samples for this compile alone; q is a local record.
  q.create_type_plugin = 0;
  Program p;
  compile(p, "lotID = 2", {}, t.lot, &q);
  ASSERT_EQ(DDS_RETCODE_OK, p.rc);
  EXPECT_EQ(nullptr, p.program()->type_support.type_plugin);
  EXPECT_EQ(nullptr, p.program()->type_support.sample);
  EXPECT_NE(nullptr, p.program()->type_support.union_map);
  LotSample s(2, COCOA_CONTROLLER, "milk", SUGAR_CONTROLLER, WAITING_AT_STATION, {});
  EXPECT_TRUE(DDS_SqlFilter_evaluate(nullptr, p.data, &s.lot, nullptr));
  // The lot does match, as the in-memory evaluation above shows, yet without a plug-in the
  // serialized form yields false.
  EXPECT_FALSE(evaluateSerialized(p, s));
  // With it: a buffer and a sample.
  Program r;
  compile(r, "lotID = 2", {}, t.lot);
  ASSERT_EQ(DDS_RETCODE_OK, r.rc);
  EXPECT_NE(nullptr, r.program()->type_support.type_plugin);
  EXPECT_NE(nullptr, r.program()->type_support.sample);
  EXPECT_TRUE(evaluateSerialized(r, s));
}

TEST(SqlCompile, FilterSampleTypeCode) {
  LotType t;
  // The returned type code belongs to the caller, so the test deletes it below.
  DDS_TypeCode *tc = DDS_SqlFilter_create_filter_sample_typecode(t.lot);
  ASSERT_NE(nullptr, tc);
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  EXPECT_EQ(DDS_TK_STRUCT, DDS_TypeCode_kind(tc, &ex));
  EXPECT_STREQ("FilterSample", DDS_TypeCode_name(tc, &ex));
  EXPECT_EQ(DDS_EXTENSIBLE_EXTENSIBILITY, DDS_TypeCode_extensibility_kind(tc, &ex));
  // Fatal, because the checks that follow use the member indexes 0 and 1.
  ASSERT_EQ(2u, DDS_TypeCode_member_count(tc, &ex));
  EXPECT_STREQ("__data", DDS_TypeCode_member_name(tc, 0, &ex));
  EXPECT_STREQ("__info", DDS_TypeCode_member_name(tc, 1, &ex));
  for (DDS_UnsignedLong i = 0; i < 2; ++i) {
    // Both members are pointers, which is why a path to a data member begins with a slot and a
    // dereference, as the golden words test checks.
    EXPECT_TRUE(DDS_TypeCode_is_member_pointer(tc, i, &ex));
    EXPECT_FALSE(DDS_TypeCode_is_member_key(tc, i, &ex));
  }
  EXPECT_STREQ("ChocolateLotState", DDS_TypeCode_name(DDS_TypeCode_member_type(tc, 0, &ex), &ex));
  EXPECT_TRUE(DDS_TypeCode_equal(DDS_TypeCode_member_type(tc, 1, &ex), DDS_FilterSampleInfo_get_typecode(), &ex));
  DDS_TypeCodeFactory_delete_tc(DDS_TypeCodeFactory_get_instance(), tc, &ex);

  ApiLogCapture log;
  EXPECT_EQ(nullptr, DDS_SqlFilter_create_filter_sample_typecode(nullptr));
  EXPECT_TRUE(log.contains("!precondition: typeCode == ((void *)0)"));
}

}  // namespace

// ---- random conditions, compiled and evaluated, against a tree-walking evaluation ----

namespace {

// The in-memory layout of the type below.
struct Mixed {
  // On a 64-bit platform four bytes of padding follow, since d needs 8-byte alignment. The order
  // and types of the fields must follow the "Mixed" type code built in the test.
  DDS_Long a;
  DDS_Double d;
  char *s;
  QEXCdrSequenceHeader q;
};

// Three-valued truth: 0 false, 1 true, 2 unknown (a value absent).
int and3(int x, int y) { return (x == 0 || y == 0) ? 0 : (x == 1 && y == 1) ? 1 : 2; }
// One true side decides whatever the other is: or3(1, 2) is 1, while or3(0, 2) stays 2.
int or3(int x, int y) { return (x == 1 || y == 1) ? 1 : (x == 0 && y == 0) ? 0 : 2; }
// Negating an unknown keeps it unknown, so both q[2] = 1 and NOT (q[2] = 1) fail to hold for a
// sample with two elements.
int not3(int x) { return x == 2 ? 2 : 1 - x; }

struct MixedSample {
  Mixed m{};
  std::string text;
  std::vector<DDS_Long> values;
  // relation is an index into Generator::kRelations, and the cases must stay in step with that
  // table. ordering is the sign of left against right: relation 3 is "<" and holds for -1; 6 falls
  // to the default, "=".
  bool holds(int relation, int ordering) const {
    switch (relation) {
      case 1: return ordering != 0;
      case 2: return ordering <= 0;
      case 3: return ordering < 0;
      case 4: return ordering >= 0;
      case 5: return ordering > 0;
      default: return ordering == 0;
    }
  }
};

template <typename T>
int order(T x, T y) {
  return x < y ? -1 : x > y ? 1 : 0;
}

// Produces a random condition twice over: as expression text for the compiler and as a function
// that computes the expected truth directly. Both come from the same draws, so they describe the
// same condition.
struct Generator {
  std::mt19937 rng;
  using Eval = std::function<int(const MixedSample &)>;
  // The empty first entry lets relation numbers start at 1, as leaf draws them.
  static constexpr const char *kRelations[] = {"", "<>", "<=", "<", ">=", ">", "="};
  // Few and short, so equal values turn up often, along with the empty string and prefixes such as
  // "a" and "ab".
  const std::vector<std::string> texts = {"", "a", "ab", "b", "ba"};

  std::string leaf(Eval *out) {
    const int rel = 1 + static_cast<int>(rng() % 6);
    const std::string r = kRelations[rel];
    switch (rng() % 5) {
      case 0: {
        // The cast comes before the subtraction because the generator's result is unsigned and
        // would wrap below zero. The range is -3 to 3, the same as the samples' a.
        const int k = static_cast<int>(rng() % 7) - 3;
        *out = [rel, k](const MixedSample &s) { return s.holds(rel, order<DDS_Long>(s.m.a, k)) ? 1 : 0; };
        return "a " + r + " " + std::to_string(k);
      }
      case 1: {
        // Constants run from -2.5 to 3.5 in whole steps. The samples' d moves in halves from -2 to
        // 2, so equality does occur, for example at 0.5. Halves also survive the six decimals of
        // to_string exactly.
        const double k = static_cast<double>(static_cast<int>(rng() % 7) - 3) + 0.5;
        *out = [rel, k](const MixedSample &s) { return s.holds(rel, order<double>(s.m.d, k)) ? 1 : 0; };
        return "d " + r + " " + std::to_string(k);
      }
      case 2: {
        const std::string k = texts[rng() % texts.size()];
        *out = [rel, k](const MixedSample &s) {
          // strcmp promises just a sign, so the result is folded to -1, 0 or 1.
          const int c = std::strcmp(s.m.s, k.c_str());
          return s.holds(rel, c < 0 ? -1 : c > 0 ? 1 : 0) ? 1 : 0;
        };
        return "s " + r + " '" + k + "'";
      }
      case 3: {
        const uint32_t i = rng() % 3;
        const int k = static_cast<int>(rng() % 5) - 2;
        *out = [rel, i, k](const MixedSample &s) {
          // An index at or past the sample's length has no value, so the comparison is unknown and
          // not false. The difference shows under NOT.
          if (i >= s.values.size()) return 2;
          return s.holds(rel, order<DDS_Long>(s.values[i], k)) ? 1 : 0;
        };
        return "q[" + std::to_string(i) + "] " + r + " " + std::to_string(k);
      }
      default: {
        int lo = static_cast<int>(rng() % 5) - 2;
        // hi is lo plus 0 to 2, so the range is never reversed.
        int hi = lo + static_cast<int>(rng() % 3);
        const bool negated = rng() % 2 == 0;
        *out = [lo, hi, negated](const MixedSample &s) {
          const int v = (s.m.a >= lo && s.m.a <= hi) ? 1 : 0;
          return negated ? 1 - v : v;
        };
        return "a " + std::string(negated ? "NOT " : "") + "BETWEEN " + std::to_string(lo) + " AND " +
               std::to_string(hi);
      }
    }
  }
  // Returns the text of a random condition and stores its evaluation in out. At depth 0 it must be
  // a leaf; above that, one draw in four gives a leaf, one a NOT, one an AND and one an OR.
  std::string tree(int depth, Eval *out) {
    const int pick = depth <= 0 ? 0 : static_cast<int>(rng() % 4);
    if (pick == 0) return leaf(out);
    if (pick == 1) {
      Eval inner;
      std::string t = tree(depth - 1, &inner);
      *out = [inner](const MixedSample &s) { return not3(inner(s)); };
      // The parentheses are required: the grammar refuses NOT NOT, as the case table shows, but a
      // nested NOT in parentheses compiles.
      return "NOT (" + t + ")";
    }
    Eval l;
    Eval r;
    // Separate statements fix the order of the random draws. Inside one expression the order of
    // the two calls could differ between compilers, and so could the conditions.
    std::string lt = tree(depth - 1, &l);
    std::string rt = tree(depth - 1, &r);
    const bool isAnd = pick == 2;
    *out = [l, r, isAnd](const MixedSample &s) { return isAnd ? and3(l(s), r(s)) : or3(l(s), r(s)); };
    // The outer parentheses make the text group as the tree does, whatever the precedence of AND
    // and OR.
    return "(" + lt + (isAnd ? " AND " : " OR ") + rt + ")";
  }
};

TEST(SqlCompile, RandomConditionsAgainstATreeWalk) {
  TypeCodes t;
  DDS_TypeCode *str = t.keep(DDS_TypeCodeFactory_create_string_tc(t.f, 8, &t.ex));
  DDS_TypeCode *seq = t.keep(DDS_TypeCodeFactory_create_sequence_tc(t.f, 3, t.primitive(DDS_TK_LONG), &t.ex));
  DDS_TypeCode *type = t.structure("Mixed", DDS_FINAL_EXTENSIBILITY,
                                   {{"a", t.primitive(DDS_TK_LONG)}, {"d", t.primitive(DDS_TK_DOUBLE)}, {"s", str},
                                    {"q", seq}});
  // The fixed seed repeats the same run each time. Samples and conditions draw from one generator,
  // so changing the samples below also changes every condition.
  Generator gen{std::mt19937(4242u)};
  std::vector<std::unique_ptr<MixedSample>> samples;
  for (int i = 0; i < 24; ++i) {
    auto s = std::make_unique<MixedSample>();
    s->m.a = static_cast<DDS_Long>(gen.rng() % 7) - 3;
    s->m.d = static_cast<double>(static_cast<int>(gen.rng() % 9) - 4) * 0.5;
    s->text = gen.texts[gen.rng() % gen.texts.size()];
    // Points into the sample itself. Moving the unique_ptr into the vector later leaves the sample
    // where it is, so the pointer holds.
    s->m.s = s->text.data();
    const size_t n = gen.rng() % 4;
    for (size_t k = 0; k < n; ++k) s->values.push_back(static_cast<DDS_Long>(gen.rng() % 5) - 2);
    // Taken after the last push_back, which could still have moved the storage. n runs from 0 to
    // 3, the sequence's bound.
    s->m.q._contiguous_buffer = s->values.empty() ? nullptr : s->values.data();
    s->m.q._maximum = static_cast<uint32_t>(n);
    s->m.q._length = static_cast<uint32_t>(n);
    s->m.q._sequence_init = QEX_CDR_SEQUENCE_MAGIC_NUMBER;
    samples.push_back(std::move(s));
  }
  for (int round = 0; round < 300; ++round) {
    Generator::Eval reference;
    // Depth 4 allows at most 16 leaves.
    const std::string text = gen.tree(4, &reference);
    Program p;
    compile(p, text.c_str(), {}, type);
    ASSERT_EQ(DDS_RETCODE_OK, p.rc) << text;
    for (const auto &s : samples) {
      // The filter answers yes or no, so false (0) and unknown (2) both have to come out as not
      // passing.
      ASSERT_EQ(reference(*s) == 1, DDS_SqlFilter_evaluate(nullptr, p.data, &s->m, nullptr) != 0)
          << text << " on a=" << s->m.a << " d=" << s->m.d << " s='" << s->text << "' q has " << s->values.size();
    }
  }
}

}  // namespace
