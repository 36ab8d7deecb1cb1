/*
 * Exercises the conversions of the content filter property, the type consistency policy and the
 * service policy between the DDS API and the presentation layer, with the return codes and log
 * lines that refusals give. PresentationFilter plays the presentation side for the content filter
 * cases, which carry its texts across by allocation, through separate caller buffers, or into one
 * packed block. Where a DDS property borrows test memory, the test returns the loan and clears the
 * text pointers before the property is destroyed. The two policy tests that loop over kinds preset
 * the target to 55, so a refused conversion can be seen to leave it alone.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/qos/content_filter_property.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/qos/policy_test_support.h"
#include "korvane/dds_string.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::expectOneLine;

// A presentation property over fixed storage: the four texts and the packed parameters.
struct PresentationFilter {
  char topic[32] = "cft";
  char related[32] = "Square";
  char filterClass[32] = "DDSSQL";
  char expression[64] = "x > %0 AND y < %1";
  char parameters[64] = {};
  // Its pointers aim at the arrays of this same object, so an instance must stay where it was
  // built: a member-wise copy would still point at the first object's storage.
  PRESContentFilterProperty property{};

  explicit PresentationFilter(const std::vector<std::string> &params) {
    size_t at = 0;
    for (const std::string &p : params) {
      // Copies the terminator too, since nothing else marks where one parameter ends and the next
      // begins: {"10", "20"} takes 3 + 3 = 6 octets. The total has to stay within the 64 octets of
      // the array.
      std::memcpy(parameters + at, p.c_str(), p.size() + 1);
      at += p.size() + 1;
    }
    property.contentFilterName = topic;
    property.relatedTopicName = related;
    property.filterName = filterClass;
    property.filterExpression = expression;
    property.parameters = parameters;
    property.parameterCount = static_cast<int32_t>(params.size());
  }
  // The octets every text and parameter take with their terminators.
  size_t packedSize() const {
    // The 4 stands for the terminators of the four texts. With the default texts this gives 3 + 6
    // + 6 + 17 + 4 = 36.
    size_t n = std::strlen(topic) + std::strlen(related) + std::strlen(filterClass) + std::strlen(expression) + 4;
    // The parameters have no index, so the walk steps from terminator to terminator and relies on
    // parameterCount to stop. "10" and "'twenty'" add 3 + 9, for 48 octets in all.
    const char *p = parameters;
    for (int32_t i = 0; i < property.parameterCount; ++i) {
      n += std::strlen(p) + 1;
      p += std::strlen(p) + 1;
    }
    return n;
  }
};

TEST(ContentFilterProperty, TwoParametersToThePresentationLayerAndBackWithAllocation) {
  DDS_ContentFilterProperty_t p;
  // Each text is a heap copy, because the property owns its strings here and a later copy or
  // destruction may free them.
  p.content_filter_topic_name = DDS_String_dup("cft");
  p.related_topic_name = DDS_String_dup("Square");
  p.filter_class_name = DDS_String_dup("DDSSQL");
  p.filter_expression = DDS_String_dup("x > %0 AND y < %1");
  const char *params[] = {"10", "'twenty'"};
  ASSERT_TRUE(DDS_StringSeq_from_string_array(&p.expression_parameters, params, 2));

  PresentationFilter storage({});
  // Clears the default "cft", so the comparison below passes only if the conversion really writes
  // the topic.
  std::memset(storage.topic, 0, sizeof storage.topic);
  ASSERT_EQ(DDS_ContentFilterProperty_to_presentation_qos_policy(&p, &storage.property), DDS_RETCODE_OK);
  EXPECT_STREQ(storage.topic, "cft");
  EXPECT_STREQ(storage.expression, "x > %0 AND y < %1");
  EXPECT_EQ(storage.property.parameterCount, 2);
  // Compares raw octets rather than strings, because the terminators between the parameters are
  // part of the packed form: 3 octets for the first and 9 for the second.
  EXPECT_EQ(std::memcmp(storage.parameters, "10\0'twenty'\0", 12), 0);

  DDS_ContentFilterProperty_t back;
  ASSERT_EQ(DDS_ContentFilterProperty_from_presentation_qos_policy_w_alloc(&back, &storage.property), DDS_RETCODE_OK);
  EXPECT_TRUE(DDS_ContentFilterProperty_equals(&p, &back));
  // Compares addresses, not contents: the allocating variant must give the property its own text
  // instead of pointing into the presentation storage.
  EXPECT_NE(back.filter_expression, storage.expression);

  // Equality notices each text and the parameters; a null text never equals a present one.
  DDS_ContentFilterProperty_t other;
  ASSERT_EQ(DDS_ContentFilterProperty_t_copy(&other, &p), &other);
  EXPECT_TRUE(DDS_ContentFilterProperty_equals(&p, &other));
  // The pointer is set to null straight after the free, so that neither the comparison nor the
  // next copy into other meets a dangling string.
  DDS_String_free(other.filter_class_name);
  other.filter_class_name = nullptr;
  EXPECT_FALSE(DDS_ContentFilterProperty_equals(&p, &other));
  // Copying again restores the class name that was removed above, so that the changed parameter is
  // the only difference in the next check.
  ASSERT_EQ(DDS_ContentFilterProperty_t_copy(&other, &p), &other);
  (*DDS_StringSeq_get_reference(&other.expression_parameters, 1))[1] = 'T';
  // The second parameter now reads 'Twenty' in other alone. The check therefore shows both that
  // case matters and that the copy has its own parameter strings; shared ones would still compare
  // equal.
  EXPECT_FALSE(DDS_ContentFilterProperty_equals(&p, &other));
  EXPECT_TRUE(DDS_ContentFilterProperty_equals(nullptr, nullptr));
  EXPECT_FALSE(DDS_ContentFilterProperty_equals(&p, nullptr));
}

TEST(ContentFilterProperty, NoParametersFromThePresentationLayerGivesLengthZero) {
  PresentationFilter storage({});
  char topic[32];
  char related[32];
  char filterClass[32];
  char expression[64];
  DDS_ContentFilterProperty_t p;
  p.content_filter_topic_name = topic;
  p.related_topic_name = related;
  p.filter_class_name = filterClass;
  p.filter_expression = expression;
  // With a parameter count of zero no parameter buffer is needed, so a null pointer with size 0 is
  // accepted.
  ASSERT_EQ(DDS_ContentFilterProperty_from_presentation_qos_policy(&p, &storage.property, nullptr, 0), DDS_RETCODE_OK);
  EXPECT_STREQ(related, "Square");
  EXPECT_EQ(DDS_StringSeq_get_length(&p.expression_parameters), 0);
  for (char **text : {&p.content_filter_topic_name, &p.related_topic_name, &p.filter_class_name, &p.filter_expression}) {
    *text = nullptr;  // caller storage, not the property's
  }
}

TEST(ContentFilterProperty, ParametersThatDoNotFitTheCallersBufferAreRefused) {
  PresentationFilter storage({"10", "20"});
  char topic[32];
  char related[32];
  char filterClass[32];
  char expression[64];
  // The two parameters need 6 octets. The array has 8, filled with a marker, so a write beyond the
  // size told to the call stays inside the array and can be seen.
  char paramBuffer[8];
  std::memset(paramBuffer, '#', sizeof paramBuffer);
  char *slots[2] = {};
  DDS_ContentFilterProperty_t p;
  // Lends room for two string pointers while the length stays 0; the conversion then fills the
  // slots and sets the length.
  ASSERT_TRUE(DDS_StringSeq_loan_contiguous(&p.expression_parameters, slots, 0, 2));
  p.content_filter_topic_name = topic;
  p.related_topic_name = related;
  p.filter_class_name = filterClass;
  p.filter_expression = expression;
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_ContentFilterProperty_from_presentation_qos_policy(&p, &storage.property, paramBuffer, 5),
              DDS_RETCODE_OUT_OF_RESOURCES);
    expectOneLine(log, "DDS_ContentFilterProperty_from_presentation_qos_policy",
                  "ERROR: Out of resources for content filter property");
    // The marker survives at the start as well: the refusal comes before the first parameter is
    // written, not halfway through.
    EXPECT_EQ(paramBuffer[0], '#');
  }
  ASSERT_EQ(DDS_ContentFilterProperty_from_presentation_qos_policy(&p, &storage.property, paramBuffer, 6),
            DDS_RETCODE_OK);
  ASSERT_EQ(DDS_StringSeq_get_length(&p.expression_parameters), 2);
  // The second parameter follows the first without a gap: "10" and its terminator take offsets 0
  // to 2.
  EXPECT_EQ(slots[1], paramBuffer + 3);
  EXPECT_STREQ(slots[1], "20");
  EXPECT_EQ(paramBuffer[6], '#');
  // The slots are a local array, so the loan has to end before the sequence is destroyed.
  DDS_StringSeq_unloan(&p.expression_parameters);
  for (char **text : {&p.content_filter_topic_name, &p.related_topic_name, &p.filter_class_name, &p.filter_expression}) {
    *text = nullptr;
  }
}

// Everything packed into one buffer: exactly the size fits, one octet less is refused and nothing
// is written past the buffer (a guard area behind it stays untouched).
TEST(ContentFilterProperty, LoansOfExactSizeSucceedAndOneOctetLessFailsWithoutWritingPast) {
  PresentationFilter storage({"10", "'twenty'"});
  const size_t exact = storage.packedSize();
  // For these parameters the sizes are 48 and 47, so the second pass lacks room for just the last
  // terminator.
  for (size_t size : {exact, exact - 1}) {
    SCOPED_TRACE(size);
    // The 16 extra octets belong to the block but are not reported to the call, which makes an
    // overrun detectable without touching foreign memory.
    std::vector<char> block(size + 16, '#');
    char *slots[2] = {};
    DDS_ContentFilterProperty_t p;
    ASSERT_TRUE(DDS_StringSeq_loan_contiguous(&p.expression_parameters, slots, 0, 2));
    // The start of the block is handed over through the first text pointer. The other three are
    // outputs, which the call aims at places further inside the block.
    p.content_filter_topic_name = block.data();
    ApiLogCapture log;
    const DDS_ReturnCode_t rc = DDS_ContentFilterProperty_from_presentation_qos_policy_w_loansI(
        &p, &storage.property, static_cast<DDS_Long>(size));
    // Runs before the result is looked at, so the guard area is checked for the refused size as
    // well as for the accepted one.
    for (size_t i = size; i < block.size(); ++i) ASSERT_EQ(block[i], '#') << "written past at " << i;
    if (size == exact) {
      ASSERT_EQ(rc, DDS_RETCODE_OK);
      EXPECT_TRUE(log.all().empty()) << log.text();
      EXPECT_EQ(p.content_filter_topic_name, block.data());
      EXPECT_STREQ(p.related_topic_name, "Square");
      EXPECT_STREQ(p.filter_class_name, "DDSSQL");
      EXPECT_STREQ(p.filter_expression, "x > %0 AND y < %1");
      ASSERT_EQ(DDS_StringSeq_get_length(&p.expression_parameters), 2);
      EXPECT_STREQ(slots[0], "10");
      EXPECT_STREQ(slots[1], "'twenty'");
      // The last parameter's terminator must be the final octet of the block, which proves that
      // the packing leaves no gaps.
      EXPECT_EQ(slots[1] + std::strlen(slots[1]) + 1, block.data() + exact);
    } else {
      EXPECT_EQ(rc, DDS_RETCODE_OUT_OF_RESOURCES);
      expectOneLine(log, "DDS_ContentFilterProperty_from_presentation_qos_policy_w_loansI",
                    "ERROR: Out of resources for content filter property");
      EXPECT_EQ(DDS_StringSeq_get_length(&p.expression_parameters), 0);
    }
    // Needed on both passes, since the loan was made before the call and does not depend on its
    // result.
    DDS_StringSeq_unloan(&p.expression_parameters);
    for (char **text : {&p.content_filter_topic_name, &p.related_topic_name, &p.filter_class_name, &p.filter_expression}) {
      *text = nullptr;  // the block is the test's
    }
  }
}

TEST(ContentFilterProperty, ArgumentChecksQuoteTheirExpression) {
  ApiLogCapture log;
  PresentationFilter storage({});
  DDS_ContentFilterProperty_t p;
  // The expected line contains the checked condition with NULL already expanded to ((void *)0), so
  // rewording that condition or changing how NULL expands alters the message.
  EXPECT_EQ(DDS_ContentFilterProperty_from_presentation_qos_policy_w_loansI(&p, &storage.property, -1),
            DDS_RETCODE_BAD_PARAMETER);
  expectOneLine(log, "DDS_ContentFilterProperty_from_presentation_qos_policy_w_loansI",
                "!precondition: self == ((void *)0) || src == ((void *)0) || maximumLength < 0");
  log.clear();
  // A length of 10 passes the argument check, but p has no topic name and so no block to write to.
  // That gives the general error code, not BAD_PARAMETER.
  EXPECT_EQ(DDS_ContentFilterProperty_from_presentation_qos_policy_w_loansI(&p, &storage.property, 10),
            DDS_RETCODE_ERROR);
  expectOneLine(log, "DDS_ContentFilterProperty_from_presentation_qos_policy_w_loansI",
                "!NULL content filter topic name");
  log.clear();
  EXPECT_EQ(DDS_ContentFilterProperty_to_presentation_qos_policy(&p, nullptr), DDS_RETCODE_BAD_PARAMETER);
  expectOneLine(log, "DDS_ContentFilterProperty_to_presentation_qos_policy",
                "!precondition: self == ((void *)0) || dst == ((void *)0)");
}

// ---------------------------------------------------------------------------------------------
// Type consistency and service
// ---------------------------------------------------------------------------------------------

TEST(TypeConsistencyEnforcementQosPolicy, KindTable) {
  DDS_TypeConsistencyEnforcementQosPolicy p;
  DDS_TypeConsistencyEnforcementQosPolicy_get_default(&p);
  EXPECT_EQ(p.kind, DDS_ALLOW_TYPE_COERCION);
  EXPECT_TRUE(DDS_TypeConsistencyEnforcementQosPolicy_equals(&p, &p));
  EXPECT_FALSE(DDS_TypeConsistencyEnforcementQosPolicy_equals(&p, nullptr));
  // Kinds 0 and 1 are known; 2 is the first value past them.
  for (DDS_Long kind : {0, 1, 2}) {
    SCOPED_TRACE(kind);
    const bool known = kind != 2;
    p.kind = static_cast<DDS_TypeConsistencyKind>(kind);
    ApiLogCapture log;
    EXPECT_EQ(DDS_TypeConsistencyEnforcementQosPolicy_is_consistentI(&p), known ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE);
    if (!known) expectOneLine(log, "DDS_TypeConsistencyEnforcementQosPolicy_is_consistentI", "inconsistent QoS policy: kind");
    PRESTypeConsistencyEnforcementQosPolicy twin{55};
    EXPECT_EQ(DDS_TypeConsistencyEnforcementQosPolicy_to_presentation_qos_policy(&p, &twin),
              known ? DDS_RETCODE_OK : DDS_RETCODE_BAD_PARAMETER);
    EXPECT_EQ(twin.kind, known ? kind : 55);
    DDS_TypeConsistencyEnforcementQosPolicy back;
    back.kind = static_cast<DDS_TypeConsistencyKind>(55);
    // Set again by hand, because after a refused conversion the twin still holds 55 and the way
    // back would be tested with the wrong unknown value.
    twin.kind = kind;
    EXPECT_EQ(DDS_TypeConsistencyEnforcementQosPolicy_from_presentation_qos_policy(&back, &twin),
              known ? DDS_RETCODE_OK : DDS_RETCODE_BAD_PARAMETER);
    EXPECT_EQ(back.kind, known ? kind : 55);
  }
}

TEST(TypeConsistencyEnforcementQosPolicy, PrintShowsTheLabelAndTheKindAsItsEnumeration) {
  korvane::test::ApiLogCapture log;
  DDS_TypeConsistencyEnforcementQosPolicy p;
  p.kind = DDS_DISALLOW_TYPE_COERCION;
  DDS_TypeConsistencyEnforcementQosPolicy_print(&p, "type_consistency", 1);
  DDS_TypeConsistencyEnforcementQosPolicy_print(nullptr, "type_consistency", 0);
  std::string printed;
  // The pieces are joined first, so the test fixes the printed text but not how it is divided into
  // log calls.
  for (const std::string &piece : log.all()) printed += piece;
  // Each level indents by three spaces. Indent 1 puts the label at 3, the member at 6 and its
  // value at 9; a null policy prints its label and NULL one level deeper.
  EXPECT_EQ("   type_consistency:\n"
            "      kind:\n"
            "         DDS_TypeConsistencyKind: 0\n"
            "type_consistency:\n"
            "   NULL\n",
            printed);
}

TEST(TypeConsistencyEnforcementQosPolicy, SaveWritesTheKindAndAnUnknownOneFails) {
  DDS_TypeConsistencyEnforcementQosPolicy p{DDS_DISALLOW_TYPE_COERCION};
  korvane::test::SavedText out;
  DDS_TypeConsistencyEnforcementQosPolicy_save(&p, nullptr, &out.context);
  EXPECT_EQ(out.text(),
            "<type_consistency>\n"
            "    <kind>DISALLOW_TYPE_COERCION</kind>\n"
            "</type_consistency>\n");
  ApiLogCapture log;
  korvane::test::SavedText bad;
  p.kind = static_cast<DDS_TypeConsistencyKind>(2);
  DDS_TypeConsistencyEnforcementQosPolicy_save(&p, nullptr, &bad.context);
  // The opening tag is written before the kind is examined, so an unknown kind leaves an unclosed
  // fragment. Callers learn of it from the failed flag of the context, not from the text.
  EXPECT_EQ(bad.text(), "<type_consistency>\n");
  EXPECT_NE(bad.context.failed, 0);
  expectOneLine(log, "DDS_TypeConsistencyEnforcementQosPolicy_save",
                "found inconsistent entity type_consistency, field kind");
}

TEST(ServiceQosPolicy, KindsZeroToSevenTravelBothWaysAndEightIsRefused) {
  DDS_ServiceQosPolicy p;
  DDS_ServiceQosPolicy_get_default(&p);
  EXPECT_EQ(p.kind, DDS_NO_SERVICE_QOS);
  for (DDS_Long kind = 0; kind <= 8; ++kind) {
    SCOPED_TRACE(kind);
    const bool known = kind <= 7;
    p.kind = static_cast<DDS_ServiceQosPolicyKind>(kind);
    ApiLogCapture log;
    PRESServiceQosPolicy twin{55};
    EXPECT_EQ(DDS_ServiceQosPolicy_to_presentation_qos_policy(&p, &twin), known ? DDS_RETCODE_OK : DDS_RETCODE_BAD_PARAMETER);
    EXPECT_EQ(twin.kind, known ? kind : 55);
    if (!known) {
      expectOneLine(log, "DDS_ServiceQosPolicy_to_presentation_service_kind", "ERROR: Failed to set service (unknown kind)");
      // Both directions share one capture and each expects a single line, so the first message
      // must go before the second conversion runs.
      log.clear();
    }
    DDS_ServiceQosPolicy back;
    back.kind = static_cast<DDS_ServiceQosPolicyKind>(55);
    twin.kind = kind;
    EXPECT_EQ(DDS_ServiceQosPolicy_from_presentation_qos_policy(&back, &twin),
              known ? DDS_RETCODE_OK : DDS_RETCODE_BAD_PARAMETER);
    EXPECT_EQ(back.kind, known ? kind : 55);
    if (!known) {
      expectOneLine(log, "DDS_ServiceQosPolicy_from_presentation_service_kind", "ERROR: Failed to get service (unknown kind)");
    }
    DDS_ServiceQosPolicy copy;
    // Runs for kind 8 too: copying and comparing do not validate the kind, only the conversions
    // do.
    EXPECT_EQ(DDS_ServiceQosPolicy_copy(&copy, &p), &copy);
    EXPECT_TRUE(DDS_ServiceQosPolicy_equals(&copy, &p));
  }
  EXPECT_TRUE(DDS_ServiceQosPolicy_equals(nullptr, nullptr));
  EXPECT_FALSE(DDS_ServiceQosPolicy_equals(&p, nullptr));
}

}  // namespace
