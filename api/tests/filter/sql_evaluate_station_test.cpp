// Expressions compiled and evaluated end to end: one table {expression, parameters, samples} ->
// {compile result, answers}, each answer taken on the sample in memory and on its CDR bytes, over
// a type shaped like the station programs' lot state (extensible; long and enumeration keys, a
// bounded string, two enumerations, a bounded sequence of bounded strings).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "api/filter/sql_deserialize.h"
#include "api/filter/sql_evaluate.h"
#include "api/filter/sql_program.h"
#include "api/tests/api_log_capture.h"
#include "cdr/sequence_header.h"
#include "cdr/stream.h"
#include "korvane/dds_sql_filter.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_typecode_factory.h"

namespace {

using korvane::test::ApiLogCapture;

// The position in each of these arrays is the enumerator's ordinal, because enumType() numbers the
// names from 0. The constants below repeat those positions and must follow any reordering.
const char *const kStations[] = {"COCOA_CONTROLLER", "SUGAR_CONTROLLER", "MILK_CONTROLLER", "TEMPERING_CONTROLLER"};
const char *const kStatus[] = {"WAITING_AT_RECIPE_CONTROLLER", "LOT_PROCESSING", "LOT_COMPLETED"};
constexpr int32_t kSugar = 1, kMilk = 2, kTempering = 3;
constexpr int32_t kProcessing = 1, kCompleted = 2;

// The lot in the filter sample layout.
struct Lot {
  int32_t lotID;
  int32_t controller;
  char *recipeName;
  int32_t nextController;
  int32_t lotStatus;
  QEXCdrSequenceHeader ingredients;  // sequence<string<256>, 9>
};

// Makes an enumeration whose ordinals run from 0 to count - 1 in the order of the names. The
// caller deletes it.
DDS_TypeCode *enumType(const char *name, const char *const *names, int count) {
  DDS_EnumMemberSeq none;
  DDS_TypeCode *tc = DDS_TypeCodeFactory_create_enum_tc(DDS_TypeCodeFactory_get_instance(), name, &none, nullptr);
  for (int i = 0; i < count; ++i) {
    EXPECT_GE(DDS_TypeCode_add_member_to_enum(tc, names[i], i, nullptr), 0);
  }
  return tc;
}

DDS_TypeCode *lotType() {
  DDS_TypeCodeFactory *f = DDS_TypeCodeFactory_get_instance();
  DDS_TypeCode *station = enumType("StationKind", kStations, 4);
  DDS_TypeCode *status = enumType("LotStatusKind", kStatus, 3);
  DDS_TypeCode *name = DDS_TypeCodeFactory_create_string_tc(f, 256, nullptr);
  DDS_TypeCode *ingredients = DDS_TypeCodeFactory_create_sequence_tc(f, 9, name, nullptr);
  DDS_StructMemberSeq none;
  DDS_TypeCode *tc =
      DDS_TypeCodeFactory_create_struct_tc_ex(f, "ChocolateLotState", DDS_EXTENSIBLE_EXTENSIBILITY, &none, nullptr);
  // The order here is shared by three places: this table, the members of Lot and the writes in
  // serialize(). A member moved in one of them has to move in the others, or the two ways of
  // evaluating read different values.
  const struct {
    const char *name;
    const DDS_TypeCode *type;
    DDS_Octet flags;
  } members[] = {
      {"lotID", &DDS_g_tc_long, DDS_MEMBER_FLAG_KEY},
      {"controller", station, DDS_MEMBER_FLAG_KEY},
      {"recipeName", name, DDS_MEMBER_FLAG_REQUIRED},
      {"nextController", station, DDS_MEMBER_FLAG_REQUIRED},
      {"lotStatus", status, DDS_MEMBER_FLAG_REQUIRED},
      {"ingredients", ingredients, DDS_MEMBER_FLAG_REQUIRED},
  };
  for (const auto &m : members) {
    EXPECT_GE(DDS_TypeCode_add_member(tc, m.name, 0x7FFFFFFF, m.type, m.flags, nullptr), 0) << m.name;
  }
  for (DDS_TypeCode *t : {station, status, name, ingredients}) DDS_TypeCodeFactory_delete_tc(f, t, nullptr);
  return tc;
}

// A lot as the test writes it.
struct LotValue {
  int32_t lotID;
  int32_t controller;
  std::string recipeName;
  int32_t nextController;
  int32_t lotStatus;
  std::vector<std::string> ingredients;
};

// The lot in memory, pointing into VALUE's strings.
struct InMemory {
  Lot lot{};
  std::vector<char *> names;
  // Takes a non-const reference because the lot needs char pointers into the strings. The value
  // must outlive this object and its strings must stay unchanged meanwhile.
  explicit InMemory(LotValue &value) {
    lot.lotID = value.lotID;
    lot.controller = value.controller;
    lot.recipeName = value.recipeName.data();
    lot.nextController = value.nextController;
    lot.lotStatus = value.lotStatus;
    // All pointers are collected before names.data() is taken below, since a growing vector may
    // move its storage.
    for (std::string &s : value.ingredients) names.push_back(s.data());
    QEXCdrSequenceHeader_reset(&lot.ingredients);
    lot.ingredients._owned = false;
    // A lot without ingredients, such as the third one of the test, gets a null buffer with length
    // 0.
    lot.ingredients._contiguous_buffer = names.empty() ? nullptr : names.data();
    lot.ingredients._maximum = static_cast<uint32_t>(names.size());
    lot.ingredients._length = static_cast<uint32_t>(names.size());
  }
};

// The lot's members in CDR (little-endian, alignment from the first member).
std::vector<char> serialize(const LotValue &v) {
  std::vector<char> bytes(4096);
  QEXCdrStream s{};
  QEXCdrStream_init(&s);
  QEXCdrStream_set(&s, bytes.data(), static_cast<int32_t>(bytes.size()));
  QEXCdrStream_setEndian(&s, 1);
  // Aligns before each write because a string can end at any offset. For the recipe dark, the
  // string starts at 8 and takes 4 bytes of length and 5 of text with its terminator, so it ends
  // at 17 and the next long goes to 20.
  auto long4 = [&](int32_t x) {
    EXPECT_TRUE(QEXCdrStream_align(&s, 4));
    QEXCdrStream_serialize4ByteFast(&s, &x);
  };
  long4(v.lotID);
  long4(v.controller);
  // The limit of 257 is the string bound of 256 plus the terminating zero.
  EXPECT_TRUE(QEXCdrStream_serializeString(&s, v.recipeName.c_str(), 257));
  long4(v.nextController);
  long4(v.lotStatus);
  // A sequence is its element count followed by the elements, so an empty one is just the count 0.
  long4(static_cast<int32_t>(v.ingredients.size()));
  for (const std::string &i : v.ingredients) EXPECT_TRUE(QEXCdrStream_serializeString(&s, i.c_str(), 257));
  // Cuts the 4096-byte work buffer down to what was written, so that the reader's stream ends with
  // the last member.
  bytes.resize(static_cast<size_t>(QEXCdrStream_getCurrentPositionOffset(&s)));
  return bytes;
}

struct Case {
  const char *expression;
  std::vector<const char *> parameters;
  DDS_Long code;              // the compile error code logged, 0 when it compiles
  std::vector<bool> answers;  // for the lots of the table, when it compiles
};

TEST(SqlEvaluateStation, CompiledExpressionsAnswerAlikeInMemoryAndOnBytes) {
  // Not const, because InMemory points into the strings of these lots.
  std::vector<LotValue> lots = {
      {1, 0, "dark", kTempering, kCompleted, {"cocoa", "sugar"}},  // a completed lot
      {2, 0, "milk", kSugar, kProcessing, {"cocoa"}},              // a lot for the sugar station
      {3, 1, "white", kMilk, kProcessing, {}},                     // a lot for another station
  };
  // Each answer list follows the order of the lots. In the first row lot 1 passes as completed,
  // lot 2 through its next station, and lot 3 fails both. Parameters count from %0, and a text
  // parameter carries its own quotes: the bare SUGAR_CONTROLLER in the last row is refused.
  // ingredients[1] is absent in lots 2 and 3, which makes the comparison false. LIKE 'mil_' does
  // not match milk, so the underscore is no wildcard here.
  const std::vector<Case> cases = {
      {"lotStatus = 'LOT_COMPLETED' OR nextController = %0", {"'SUGAR_CONTROLLER'"}, 0, {true, true, false}},
      {"lotStatus = 'LOT_COMPLETED' OR nextController = %0", {"'MILK_CONTROLLER'"}, 0, {true, false, true}},
      {"NOT (lotStatus = 'LOT_COMPLETED') AND nextController <> 'SUGAR_CONTROLLER'", {}, 0, {false, false, true}},
      {"lotID BETWEEN 2 AND %0", {"5"}, 0, {false, true, true}},
      {"lotID NOT BETWEEN 2 AND 3", {}, 0, {true, false, false}},
      {"recipeName MATCH 'd*,white'", {}, 0, {true, false, true}},
      {"recipeName LIKE 'mil_'", {}, 0, {false, false, false}},
      {"ingredients[1] = 'sugar'", {}, 0, {true, false, false}},
      {"ingredients[0] = 'cocoa' AND controller = 'COCOA_CONTROLLER'", {}, 0, {true, true, false}},
      {"lotID = 1 # comment", {}, 0, {true, false, false}},
      {"lotID = 5.", {}, 0, {false, false, false}},
      {"recipeName = %1", {"x", "'milk'"}, -13, {}},
      {"E5x = 1", {}, -1, {}},
      {"NOT NOT lotID = 1", {}, -1, {}},
      {"lotID = 'x'", {}, -2, {}},
      {"lotID = %1", {"1"}, -7, {}},
      {"nextController = 'NO_SUCH_CONTROLLER'", {}, -14, {}},
      {"unknownField = 1", {}, -15, {}},
      {"nextController = %0", {"SUGAR_CONTROLLER"}, -13, {}},
  };
  DDS_TypeCode *type = lotType();
  ASSERT_NE(nullptr, type);
  DDS_SqlFilterGeneratorQos qos = DDS_SQLFILTER_GENERATOR_QOS_DEFAULT;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.expression);
    DDS_StringSeq parameters;
    if (!c.parameters.empty()) {
      ASSERT_TRUE(DDS_StringSeq_from_string_array(&parameters, c.parameters.data(),
                                                  static_cast<DDS_Long>(c.parameters.size())));
    }
    void *program = nullptr;
    // Created inside the loop and ahead of the compile call, so that the message is captured and
    // belongs to this case alone.
    ApiLogCapture log;
    const DDS_ReturnCode_t rc = DDS_SqlFilter_compile(&qos, &program, c.expression, &parameters, type, "", nullptr);
    // A refused expression must return the error, leave the program null and log its code once.
    // There is then nothing to evaluate or finalize, hence the continue.
    if (c.code != 0) {
      EXPECT_EQ(DDS_RETCODE_ERROR, rc);
      EXPECT_EQ(nullptr, program);
      // The trailing space and parenthesis close the number: without them a case expecting -1
      // would also accept -13, -14 or -15.
      EXPECT_EQ(1, log.count("SQL compiler failed with error-code: " + std::to_string(c.code) + " (")) << log.text();
      continue;
    }
    ASSERT_EQ(DDS_RETCODE_OK, rc) << log.text();
    // Stops the test before answers is indexed by lot, in case a row of the table has too few
    // entries.
    ASSERT_EQ(lots.size(), c.answers.size());
    for (size_t i = 0; i < lots.size(); ++i) {
      InMemory memory(lots[i]);
      EXPECT_EQ(c.answers[i], DDS_SqlFilter_evaluate(&qos, program, &memory.lot, nullptr) == DDS_BOOLEAN_TRUE)
          << "lot " << i << " in memory";
      // The same lot is now read from its CDR form and held to the same expected answer, so a
      // difference between the two readers fails one of the two checks.
      std::vector<char> bytes = serialize(lots[i]);
      QEXCdrStream s{};
      QEXCdrStream_init(&s);
      QEXCdrStream_set(&s, bytes.data(), static_cast<int32_t>(bytes.size()));
      QEXCdrStream_setEndian(&s, 1);
      DDS_FilterSampleInfo info;
      EXPECT_EQ(c.answers[i], DDS_SqlFilter_evaluateOnSerialized(&qos, program, &s, &info) == DDS_BOOLEAN_TRUE)
          << "lot " << i << " on bytes";
      // Evaluating must leave the stream at the position where it found it, here the start, so the
      // caller can still read the sample from there.
      EXPECT_EQ(0, QEXCdrStream_getCurrentPositionOffset(&s));
    }
    // One program serves all lots in both forms and is released only after the last of them.
    DDS_SqlFilter_finalize(&qos, program);
  }
  DDS_TypeCodeFactory_delete_tc(DDS_TypeCodeFactory_get_instance(), type, nullptr);
}

}  // namespace
