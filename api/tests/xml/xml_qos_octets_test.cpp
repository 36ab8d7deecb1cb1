// The octet value readers: comma-separated symbolic integers into a fixed array and into an octet
// sequence.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "api/xml/xml_octets.h"
#include "korvane/dds_primitive_sequences.h"
#include "platform/heap.h"
#include "xml/parser.h"

namespace {

using korvane::test::ApiLogCapture;

// Calls the two octet end-of-element handlers directly, each with a zeroed context and a text, and
// checks the context's error flag, the captured log and the destination. The array handler
// converts item by item in place, so octets before a bad item stay written; the sequence handler
// keeps the old contents when the text is refused. The fill value marks octets that a call must
// leave untouched.
constexpr DDS_Octet kFill = 0xAA;

std::vector<int> seqValues(DDS_OctetSeq *seq) {
  std::vector<int> out;
  for (DDS_Long i = 0; i < DDS_OctetSeq_get_length(seq); ++i) {
    // Octets are widened to int so that they compare with the expected vectors and print as
    // numbers instead of characters.
    out.push_back(*DDS_OctetSeq_get_reference(seq, i));
  }
  return out;
}

void setSeq(DDS_OctetSeq *seq, const std::vector<DDS_Octet> &values) {
  // A failed ASSERT_TRUE returns from this helper only; the calling test carries on.
  ASSERT_TRUE(DDS_OctetSeq_from_array(seq, values.data(), static_cast<DDS_Long>(values.size())));
}

// "1,2,...,n" as text.
std::string counting(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) {
    text += (i > 1 ? "," : "") + std::to_string(i);
  }
  return text;
}

struct ArrayRow {
  const char *name;
  std::string text;
  int converted;      // octets 1..converted hold 1..converted, the rest the fill
  const char *error;  // expected message text, or null
};

TEST(XmlQosOctets, ArrayTakesItemsUpToItsSize) {
  const std::string seventeenth = counting(16) + ",not a number";
  std::string longest = counting(16) + ",";
  // The sixteen items with their commas take 39 characters, so 2008 times x fill the text up to
  // 2047, the longest length accepted. The x run would be a seventeenth item and is not read.
  longest += std::string(2047 - longest.size(), 'x');
  ASSERT_EQ(longest.size(), 2047u);
  std::string tooLong = longest + "x";
  const ArrayRow rows[] = {
      {"sixteen", counting(16), 16, nullptr},
      {"fifteen", counting(15), 15, "Internal error while parsing line 0: unexpected array size"},
      {"seventeen, the last unread", seventeenth, 16, nullptr},
      {"empty", "", 0, "Internal error while parsing line 0: unexpected array size"},
      {"2047 characters", longest, 16, nullptr},
      {"2048 characters", tooLong, 0, "Parse error at line 0: octet array too long"},
      {"bad third item", "1,2,x,4", 2, "integer expected"},
      {"empty item", "1,,3", 1, "integer expected"},
  };
  for (const ArrayRow &row : rows) {
    SCOPED_TRACE(row.name);
    ApiLogCapture log;
    DDS_XMLContext context{};
    // One octet more than the 16 passed as the size: the last one must keep the fill, which shows
    // that nothing is written past the end.
    DDS_Octet array[17];
    std::fill(std::begin(array), std::end(array), kFill);
    DDS_XMLQos_onEndOctetArrayElement(nullptr, 16, array, "value", row.text.c_str(), &context);
    EXPECT_EQ(context.error, row.error != nullptr ? 1 : 0);
    if (row.error != nullptr) {
      EXPECT_TRUE(log.contains(row.error)) << log.text();
    } else {
      EXPECT_EQ(log.all().size(), 0u) << log.text();
    }
    for (int i = 0; i < 17; ++i) {
      EXPECT_EQ(array[i], i < row.converted ? i + 1 : kFill) << "octet " << i;
    }
  }
}

TEST(XmlQosOctets, ItemsAreSymbolicIntegersCutToTheirLowOctet) {
  ApiLogCapture log;
  DDS_XMLContext context{};
  DDS_Octet array[6] = {};
  // The low octet of -1 is 0xFF and that of 256 (0x100) is 0. A leading space is accepted before a
  // decimal number, but " 0x10" gives 0 while "0x1F" without the space gives 31.
  DDS_XMLQos_onEndOctetArrayElement(nullptr, 6, array, "value", "255, -1,LENGTH_UNLIMITED,256, 0x10,0x1F", &context);
  EXPECT_EQ(context.error, 0) << log.text();
  const DDS_Octet expected[6] = {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x1F};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(array[i], expected[i]) << "octet " << i;
  }
}

struct SeqRow {
  const char *name;
  std::string text;
  std::vector<int> expected;  // the sequence afterwards
  const char *error;
};

TEST(XmlQosOctets, SequenceIsReplacedWholeOrLeftAlone) {
  std::string longest = "1";
  // 1024 digits and 1023 commas make 2047 characters, the limit again.
  for (int i = 1; i < 1024; ++i) longest += ",1";
  ASSERT_EQ(longest.size(), 2047u);
  const std::vector<int> inherited = {9, 8};
  const SeqRow rows[] = {
      {"three", "1,2,300", {1, 2, 44}, nullptr},
      {"space before 0x", "7, 0x10", {7, 0}, nullptr},
      {"empty", "", {}, nullptr},
      {"1024 items in 2047 characters", longest, std::vector<int>(1024, 1), nullptr},
      {"2048 characters", longest + "0", inherited, "Parse error at line 0: octet sequence too long"},
      {"two commas", "1,,2", inherited, "integer expected"},
      {"comma at the end", "1,2,", inherited, "integer expected"},
      {"not a number", "abc", inherited, "integer expected"},
  };
  for (const SeqRow &row : rows) {
    SCOPED_TRACE(row.name);
    ApiLogCapture log;
    DDS_XMLContext context{};
    DDS_OctetSeq seq;
    // The same values as inherited, so a refused text must leave exactly these, and an accepted
    // one must replace them instead of appending. 300 comes back as 300 - 256 = 44.
    setSeq(&seq, {9, 8});
    DDS_XMLQos_onEndOctetSequenceElement(nullptr, &seq, "value", row.text.c_str(), &context);
    EXPECT_EQ(context.error, row.error != nullptr ? 1 : 0);
    if (row.error != nullptr) {
      EXPECT_TRUE(log.contains(row.error)) << log.text();
    } else {
      EXPECT_EQ(log.all().size(), 0u) << log.text();
    }
    EXPECT_EQ(seqValues(&seq), row.expected);
    if (row.expected.empty()) {
      // Empty text must also bring the maximum down to 0, not just the length.
      EXPECT_EQ(DDS_OctetSeq_get_maximum(&seq), 0);
    }
    DDS_OctetSeq_finalize(&seq);
  }
}

TEST(XmlQosOctets, FailedGrowthIsAnInternalError) {
  ApiLogCapture log;
  DDS_XMLContext context{};
  DDS_OctetSeq seq;
  QEXOsapiHeap_setFailureCountdown(0);
  DDS_XMLQos_onEndOctetSequenceElement(nullptr, &seq, "value", "1,2,3", &context);
  // The countdown reads -1 once the armed failure has been used, which proves that the call did
  // reach an allocation.
  bool failed = QEXOsapiHeap_getFailureCountdown() == -1;
  // Disarmed before the assertion, since a failing ASSERT_TRUE leaves the test at once and would
  // let the countdown reach later code.
  QEXOsapiHeap_setFailureCountdown(-1);
  ASSERT_TRUE(failed);
  EXPECT_EQ(context.error, 1);
  EXPECT_TRUE(log.contains("Internal error while parsing line 0: failed to set sequence maximum")) << log.text();
  EXPECT_EQ(DDS_OctetSeq_get_length(&seq), 0);
  DDS_OctetSeq_finalize(&seq);
}

TEST(XmlQosOctets, MissingArgumentsAreRefused) {
  ApiLogCapture log;
  DDS_XMLContext context{};
  DDS_XMLQos_onEndOctetSequenceElement(nullptr, nullptr, "value", "1", &context);
  EXPECT_EQ(context.error, 1);
  // The flag is cleared between calls so that each refusal has to set it anew.
  context.error = 0;
  DDS_XMLQos_onEndOctetArrayElement(nullptr, 4, nullptr, "value", "1", &context);
  EXPECT_EQ(context.error, 1);
  context.error = 0;
  DDS_Octet octet = 0;
  DDS_XMLQos_onEndOctetArrayElement(nullptr, -1, &octet, "value", "1", &context);
  EXPECT_EQ(context.error, 1);
  // One message for each of the null sequence, the null array and the negative size.
  EXPECT_EQ(log.count("!precondition"), 3) << log.text();
}

}  // namespace
