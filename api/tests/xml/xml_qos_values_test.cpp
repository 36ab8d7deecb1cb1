// The value syntax of QoS policy elements as the handlers apply it: signed and unsigned integers
// with their symbolic names, booleans and enumerator words, and the words of the refusals.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "api/tests/api_log_capture.h"
#include "api/tests/xml/xml_qos_standard_fixture.h"
#include "api/xml/xml_qos.h"
#include "api/xml/xml_qos_values.h"
#include "api/xml/xml_thread_settings.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::HandlerQos;

// The form of a row picks the handler and the field in throughHandler and, in the table test, the
// wording of the refusal. A new form needs a case in the one and a look at the prefix choice in
// the other.
enum class Form { Signed, Unsigned, Boolean, Enumerator, Mask };

struct ValueRow {
  Form form;
  // A std::string, not a literal, because padded builds some of the texts at run time.
  std::string text;
  // 64 bits wide so that INT32_MIN and 4294967295 both fit in one column without wrapping.
  int64_t expected;   // the field afterwards
  const char *error;  // the refusal's text, or null
};

// Fields start at these values, so a refusal that leaves the field alone shows it.
constexpr DDS_Long kSignedStart = 77;
// A refused integer is stored as 0, so 77 would also show a handler that refused without writing.
constexpr DDS_UnsignedLong kUnsignedStart = 77;
constexpr DDS_Boolean kBooleanStart = 2;  // neither word's value
// A bit that no accepted row expects. A handler that ORed into the old mask instead of replacing
// it would give 0x43 for "STDIO | FLOATING_POINT", not 0x03.
constexpr DDS_UnsignedLong kMaskStart = 0x40;

// A mask text of the given length: the word, then blanks.
std::string padded(const char *word, size_t length) {
  // resize would also cut a word longer than the length, so the length must be at least the
  // word's. For "STDIO" and 2047 it adds 2042 blanks.
  std::string text(word);
  text.resize(length, ' ');
  return text;
}

// Three rules are easy to break here. A number ends at the first character that does not fit, so
// "12abc" gives 12 and "0x" gives 0, both without a refusal. Values out of range are clamped, but
// a minus on an unsigned field wraps, so "-1" gives 4294967295. A symbolic name counts only for
// its own signedness. The last two rows mark the length limit of a mask: 2047 characters pass and
// 2048 are refused before any word counts.
const ValueRow kRows[] = {
    // Thread-settings kind masks: the error texts here carry their whole form.
    {Form::Signed, "lEnGtH_uNlImItEd", -1, nullptr},
    {Form::Signed, "dds_thread_priority_low", -3, nullptr},
    {Form::Signed, "DDS_LENGTH_AUTO", -2, nullptr},
    {Form::Signed, "AUTO_MAX_TOTAL_INSTANCES", 0, nullptr},
    {Form::Signed, "DURATION_INFINITE_SEC", INT32_MAX, nullptr},
    {Form::Signed, "THREAD_STACK_SIZE_DEFAULT", -1, nullptr},
    {Form::Signed, "NORM_PRIORITY", 0, nullptr},
    {Form::Signed, "0x1F", 31, nullptr},
    {Form::Signed, "0X1f", 31, nullptr},
    {Form::Signed, "010", 10, nullptr},
    {Form::Signed, "+5", 5, nullptr},
    {Form::Signed, "12abc", 12, nullptr},
    {Form::Signed, "1.5", 1, nullptr},
    {Form::Signed, "-0x10", 0, nullptr},
    {Form::Signed, "0x", 0, nullptr},
    {Form::Signed, "", 0, "integer expected"},
    {Form::Signed, "abc", 0, "integer expected"},
    {Form::Signed, "99999999999", INT32_MAX, nullptr},
    {Form::Signed, "2147483648", INT32_MAX, nullptr},
    {Form::Signed, "-2147483649", INT32_MIN, nullptr},
    {Form::Signed, "DURATION_INFINITE_NSEC", 0, "integer expected"},  // an unsigned name only
    {Form::Unsigned, "99999999999", 4294967295LL, nullptr},
    {Form::Unsigned, "4294967296", 4294967295LL, nullptr},
    {Form::Unsigned, "4294967294", 4294967294LL, nullptr},
    {Form::Unsigned, "-1", 4294967295LL, nullptr},
    {Form::Unsigned, "-2", 4294967294LL, nullptr},
    {Form::Unsigned, "Duration_Infinite_Nsec", 0x7FFFFFFF, nullptr},
    {Form::Unsigned, "DDS_RTPS_AUTO_ID", 0, nullptr},
    {Form::Unsigned, "LENGTH_UNLIMITED", 0, "integer expected"},  // a signed name only
    {Form::Unsigned, "", 0, "integer expected"},
    {Form::Boolean, "TRUE", 1, nullptr},
    {Form::Boolean, "Yes", 1, nullptr},
    {Form::Boolean, "1", 1, nullptr},
    {Form::Boolean, "dds_boolean_false", 0, nullptr},
    {Form::Boolean, "No", 0, nullptr},
    {Form::Boolean, "0", 0, nullptr},
    {Form::Boolean, "01", kBooleanStart, "boolean expected"},
    {Form::Boolean, "y", kBooleanStart, "boolean expected"},
    {Form::Boolean, "on", kBooleanStart, "boolean expected"},
    {Form::Enumerator, "keep_all_history_qos", 1, nullptr},
    {Form::Enumerator, "DDS_KEEP_ALL_HISTORY_QOS", 1, nullptr},
    {Form::Enumerator, "Dds_Keep_Last_History_Qos", 0, nullptr},
    {Form::Enumerator, "1", kSignedStart, "The value associated to the tag 'kind' is not valid"},
    {Form::Enumerator, "DDS_", kSignedStart, "The value associated to the tag 'kind' is not valid"},
    {Form::Enumerator, "", kSignedStart, "The value associated to the tag 'kind' is not valid"},
    {Form::Mask, "STDIO | FLOATING_POINT", 0x03, nullptr},
    {Form::Mask, "MASK_DEFAULT", 0, nullptr},
    {Form::Mask, "", 0, nullptr},
    {Form::Mask, "dds_thread_settings_realtime_priority|PRIORITY_ENFORCE", 0x18, nullptr},
    {Form::Mask, "STDIO | SPEED", kMaskStart, "Parse error: thread mask expected"},
    {Form::Mask, "STDIO|", kMaskStart, "Parse error: thread mask expected"},
    {Form::Mask, padded("STDIO", 2047), 0x02, nullptr},
    {Form::Mask, padded("STDIO", 2048), kMaskStart, "Internal error: thread settings kind too long"},
};

// Runs the text through the handler of a field of the row's form and returns the field.
int64_t throughHandler(const ValueRow &row, DDS_XMLContext *context) {
  // Built anew for each row, so no row sees what an earlier one stored.
  HandlerQos qos(DDS_XML_DATAWRITER_QOS);
  DDS_DataWriterQos &w = qos.get()->qos.writer;
  switch (row.form) {
    case Form::Signed:
      w.ownership_strength.value = kSignedStart;
      DDS_XMLQos_onEndOwnershipStrengthElement(qos.get(), "value", row.text.c_str(), context);
      return w.ownership_strength.value;
    case Form::Unsigned:
      qos.at(2, 0);
      w.deadline.period.nanosec = kUnsignedStart;
      DDS_XMLQos_onEndDeadlineElement(qos.get(), "nanosec", row.text.c_str(), context);
      // Widening from the unsigned type keeps the value positive, which is why the "-1" row
      // expects 4294967295 and not -1.
      return w.deadline.period.nanosec;
    case Form::Boolean:
      w.durability.direct_communication = kBooleanStart;
      DDS_XMLQos_onEndDurabilityElement(qos.get(), "direct_communication", row.text.c_str(), context);
      return w.durability.direct_communication;
    case Form::Enumerator:
      // 77 is neither of the kinds the rows accept (0 and 1), so an untouched field cannot pass
      // for a parsed one.
      w.history.kind = static_cast<DDS_HistoryQosPolicyKind>(kSignedStart);
      DDS_XMLQos_onEndHistoryElement(qos.get(), "kind", row.text.c_str(), context);
      return static_cast<int64_t>(w.history.kind);
    case Form::Mask: {
      // This handler writes through the pointer it is given and not into a QoS member, so a local
      // is enough. The tag "mask" passed with it is the one the second refusal message quotes.
      DDS_ThreadSettingsKindMask mask = static_cast<DDS_ThreadSettingsKindMask>(kMaskStart);
      DDS_XMLQos_onEndThreadSettingsKindMaskElement(qos.get(), &mask, "mask", row.text.c_str(), context);
      return static_cast<int64_t>(mask);
    }
  }
  // Reached only by a form without a case above. Its 0 would satisfy any row that expects 0, so
  // give a new form its own return.
  return 0;
}

TEST(XmlQosValues, OneTableThroughTheHandlers) {
  for (const ValueRow &row : kRows) {
    // Cut to 60 characters because of the two padded masks. Both then print the same trace, and
    // only the expected value tells them apart.
    SCOPED_TRACE("text '" + row.text.substr(0, 60) + "'");
    // Log and context are new for each row and exist before the handler runs, so the flag and the
    // message count below belong to this row alone.
    ApiLogCapture log;
    DDS_XMLContext context{};
    EXPECT_EQ(throughHandler(row, &context), row.expected);
    EXPECT_EQ(context.error, row.error != nullptr ? 1 : 0);
    if (row.error != nullptr) {
      // Outside a parse the line-less form, except for the enumerator message, which has
      // only the form with a line (line 0 then).
      std::string expected = row.error;
      if (row.form == Form::Enumerator) {
        expected = "Parse error at line 0: " + expected;
      } else if (row.form != Form::Mask) {
        // Mask rows take no prefix because one of their texts starts with "Internal error" and not
        // with "Parse error".
        expected = "Parse error: " + expected;
      }
      EXPECT_TRUE(log.contains(expected)) << log.text();
      // A refused mask is reported a second time, naming its tag.
      if (row.form == Form::Mask) {
        EXPECT_TRUE(log.contains("Parse error at line 0: The value associated to the tag 'mask' is not valid"))
            << log.text();
      }
      // The exact count also catches a stray extra message, which the contains checks would let
      // through.
      EXPECT_EQ(log.all().size(), row.form == Form::Mask ? 2u : 1u) << log.text();
    } else {
      // Clamping is silent too: "99999999999" must leave neither a message nor an error.
      EXPECT_TRUE(log.all().empty()) << log.text();
    }
  }
}

// At most one DDS_ prefix is skipped, and the whole remainder must then match. So a doubled
// prefix, a trailing blank and a shortened word all fail.
TEST(XmlQosValues, EnumeratorWordsAreBareOrPrefixedInAnyCase) {
  struct WordRow {
    const char *text;
    bool matches;
  };
  const WordRow rows[] = {
      {"SHARED_OWNERSHIP_QOS", true},       {"shared_ownership_qos", true}, {"DDS_SHARED_OWNERSHIP_QOS", true},
      {"dds_shared_ownership_qos", true},   {"DDS-SHARED_OWNERSHIP_QOS", false}, {"DDSSHARED_OWNERSHIP_QOS", false},
      {"DDS_DDS_SHARED_OWNERSHIP_QOS", false}, {"SHARED_OWNERSHIP_QOS ", false}, {"SHARED_OWNERSHIP", false},
      {"", false},
  };
  for (const WordRow &row : rows) {
    EXPECT_EQ(DDS_XMLQos_is_enumeratorI(row.text, "SHARED_OWNERSHIP_QOS") != 0, row.matches) << row.text;
  }
  // A null text counts as no match and must not be dereferenced.
  EXPECT_FALSE(DDS_XMLQos_is_enumeratorI(nullptr, "SHARED_OWNERSHIP_QOS"));
}

TEST(XmlQosValues, EnumeratorTableTakesTheFirstMatchingWord) {
  // The first and third words differ only in case, so "dds_a_word" fits both, and getting 4 rather
  // than 6 proves that the search runs in table order. The entry with the null word ends the
  // table.
  const DDS_XMLQosEnumerator table[] = {{"A_WORD", 4}, {"B_WORD", 5}, {"a_word", 6}, {nullptr, 0}};
  ApiLogCapture log;
  DDS_XMLContext context{};
  DDS_Long value = 0;
  EXPECT_TRUE(DDS_XMLQos_str_to_enumI(&value, table, "dds_a_word", "kind", "test", &context));
  EXPECT_EQ(value, 4);
  EXPECT_TRUE(DDS_XMLQos_str_to_enumI(&value, table, "B_WORD", "kind", "test", &context));
  EXPECT_EQ(value, 5);
  EXPECT_EQ(context.error, 0);
  // A different tag from the calls above, to show that the message takes its tag from the
  // argument. The value must still be the 5 left by the previous call, so the order of these calls
  // matters.
  EXPECT_FALSE(DDS_XMLQos_str_to_enumI(&value, table, "C_WORD", "access_scope", "test", &context));
  EXPECT_EQ(value, 5);
  EXPECT_EQ(context.error, 1);
  EXPECT_TRUE(log.contains("The value associated to the tag 'access_scope' is not valid")) << log.text();
}

}  // namespace
