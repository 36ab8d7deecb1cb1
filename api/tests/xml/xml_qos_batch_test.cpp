// The batch reader of a data writer QoS: every member from a document against a policy built by
// hand, the value forms, and the refusals with the line of the offending element.
#include <gtest/gtest.h>

#include <string>

#include "api/tests/api_log_capture.h"
#include "api/tests/xml/xml_qos_entity_record.h"
#include "api/tests/xml/xml_qos_publication_document.h"
#include "api/xml/xml_batch.h"
#include "korvane/dds_datawriter_qos.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::QosRecord;

// Feeds datawriter_qos documents through the parser and checks the batch policy that comes out
// against values set by hand. The fixture tests go from text to parsed element to the policy
// inside it; two of them also demand an empty log, so a stray warning fails them as well. Refusals
// are matched by message and, where the message has one, by line. The last test skips the parser
// and calls the end-tag handler on a prepared record, which lets it look at the policy after a
// failed conversion.
class XmlQosBatch : public korvane::test::QosDocumentTest {
 protected:
  // The pointer leads to the QoS held for the parsed element, not to a copy made here. A failed
  // parse passes through as null, and callers assert on that before reading a member.
  DDS_BatchQosPolicy *batchOf(const std::string &body, const std::string &base = "") {
    DDS_XMLQos *qos = parse(document("<datawriter_qos>\n" + body + "</datawriter_qos>\n", base), "datawriter_qos");
    return qos == nullptr ? nullptr : &DDS_XMLDataWriterQos_get_dds_qos(qos)->batch;
  }
};

// Comparing the entire writer QoS, not just the batch, also catches a value that lands in a wrong
// policy. The deadline after the batch shows that reading goes on correctly once the batch element
// has closed.
TEST_F(XmlQosBatch, EveryMember) {
  ApiLogCapture log;
  DDS_XMLQos *qos = parse(document("<datawriter_qos>\n"
                                   "<batch>\n"
                                   "  <enable>true</enable>\n"
                                   "  <max_data_bytes>2048</max_data_bytes>\n"
                                   "  <max_meta_data_bytes>0x40</max_meta_data_bytes>\n"
                                   "  <max_samples>LENGTH_UNLIMITED</max_samples>\n"
                                   "  <max_flush_delay><sec>1</sec><nanosec>2</nanosec></max_flush_delay>\n"
                                   "  <source_timestamp_resolution><sec>3</sec><nanosec>4</nanosec>"
                                   "</source_timestamp_resolution>\n"
                                   "  <thread_safe_write>false</thread_safe_write>\n"
                                   "</batch>\n"
                                   "<deadline><period><sec>9</sec></period></deadline>\n"
                                   "</datawriter_qos>\n"),
                          "datawriter_qos");
  ASSERT_NE(qos, nullptr) << log.text();
  DDS_DataWriterQos expected;
  ASSERT_EQ(DDS_DataWriterQos_initialize(&expected), DDS_RETCODE_OK);
  // The defaults differ from every value the document sets.
  ASSERT_FALSE(expected.batch.enable);
  ASSERT_TRUE(expected.batch.thread_safe_write);
  ASSERT_NE(expected.batch.max_data_bytes, 2048);
  expected.batch.enable = 1;
  expected.batch.max_data_bytes = 2048;
  expected.batch.max_meta_data_bytes = 64;
  expected.batch.max_samples = -1;
  expected.batch.max_flush_delay = {1, 2};
  expected.batch.source_timestamp_resolution = {3, 4};
  expected.batch.thread_safe_write = 0;
  // The document gives no nanosec here, so that half has to stay at its default.
  expected.deadline.period.sec = 9;
  EXPECT_TRUE(DDS_DataWriterQos_equals(&expected, DDS_XMLDataWriterQos_get_dds_qos(qos))) << log.text();
  EXPECT_TRUE(log.all().empty()) << log.text();
  DDS_DataWriterQos_finalize(&expected);
}

TEST_F(XmlQosBatch, ValueForms) {
  DDS_BatchQosPolicy defaults;
  DDS_BatchQosPolicy_initialize(&defaults);
  struct Case {
    const char *body;
    DDS_BatchQosPolicy expected;
  };
  // Copies the defaults, lets the lambda change the copy and returns it, so an expected policy
  // differs from the defaults only in the members its row names. It captures by reference, so
  // defaults must be initialised before the table is built.
  auto with = [&](auto change) {
    DDS_BatchQosPolicy p = defaults;
    change(p);
    return p;
  };
  // Numbers may be hexadecimal (0x400 is 4 * 256 = 1024) and end at the first character that is no
  // digit (12k gives 12). In the flush delay row 4 and 5 are stored first, the longer unknown tag
  // is skipped, and the upper-case element then replaces both halves with 2147483647. A duration
  // with one half leaves the other at its default, and an unknown member changes nothing.
  const Case cases[] = {
      {"<max_samples>LENGTH_UNLIMITED</max_samples><max_data_bytes>7</max_data_bytes>",
       with([](DDS_BatchQosPolicy &p) { p.max_samples = -1, p.max_data_bytes = 7; })},
      {"<max_data_bytes>0x400</max_data_bytes><max_samples>5</max_samples>",
       with([](DDS_BatchQosPolicy &p) { p.max_data_bytes = 1024, p.max_samples = 5; })},
      {"<max_meta_data_bytes>12k</max_meta_data_bytes>",
       with([](DDS_BatchQosPolicy &p) { p.max_meta_data_bytes = 12; })},
      {"<max_flush_delay><sec>4</sec><nanosec>5</nanosec></max_flush_delay>"
       "<max_flush_delay_ignored/><MAX_FLUSH_DELAY><sec>DURATION_INFINITE_SEC</sec>"
       "<nanosec>DURATION_INFINITE_NSEC</nanosec></MAX_FLUSH_DELAY>",
       with([](DDS_BatchQosPolicy &p) { p.max_flush_delay = {2147483647, 2147483647}; })},
      {"<source_timestamp_resolution><nanosec>1000</nanosec></source_timestamp_resolution>",
       with([](DDS_BatchQosPolicy &p) { p.source_timestamp_resolution.nanosec = 1000; })},
      {"<source_timestamp_resolution><sec>6</sec></source_timestamp_resolution>",
       with([](DDS_BatchQosPolicy &p) { p.source_timestamp_resolution.sec = 6; })},
      {"<Enable>yes</Enable><THREAD_SAFE_WRITE>DDS_BOOLEAN_FALSE</THREAD_SAFE_WRITE>",
       with([](DDS_BatchQosPolicy &p) { p.enable = 1, p.thread_safe_write = 0; })},
      {"<unknown_member>1</unknown_member>", defaults},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.body);
    ApiLogCapture log;
    DDS_BatchQosPolicy *batch = batchOf(std::string("<batch>") + c.body + "</batch>\n");
    ASSERT_NE(batch, nullptr) << log.text();
    EXPECT_TRUE(DDS_BatchQosPolicy_equals(&c.expected, batch));
    // Checked again one by one so that a failure prints the two numbers, which the equality call
    // cannot do.
    EXPECT_EQ(batch->max_flush_delay.sec, c.expected.max_flush_delay.sec);
    EXPECT_EQ(batch->max_meta_data_bytes, c.expected.max_meta_data_bytes);
    EXPECT_TRUE(log.all().empty()) << log.text();
  }
}

// Inherited durations keep the half that the document does not set.
TEST_F(XmlQosBatch, DurationHalvesOverABase) {
  ApiLogCapture log;
  // The base holds 3 s and 4 ns and the document on top sets only nanosec 8, so the merged delay
  // is 3 s and 8 ns. max_samples stays 11 because the upper batch does not mention it.
  DDS_BatchQosPolicy *batch =
      batchOf("<batch><max_flush_delay><nanosec>8</nanosec></max_flush_delay></batch>\n",
              "<datawriter_qos><batch><max_flush_delay><sec>3</sec><nanosec>4</nanosec></max_flush_delay>"
              "<max_samples>11</max_samples></batch></datawriter_qos>");
  ASSERT_NE(batch, nullptr) << log.text();
  EXPECT_EQ(batch->max_flush_delay.sec, 3);
  EXPECT_EQ(batch->max_flush_delay.nanosec, 8u);
  EXPECT_EQ(batch->max_samples, 11);
}

TEST_F(XmlQosBatch, RefusalsNameTheirLine) {
  struct Row {
    const char *body;  // the batch element opens on line 5
    const char *message;
  };
  const Row rows[] = {
      {"<batch>\n<sec>1</sec>\n</batch>\n", "!precondition: self->_depth < 2"},
      {"<batch>\n<nanosec>1</nanosec>\n</batch>\n", "!precondition: self->_depth < 2"},
      {"<batch>\n<max_blocking_time>\n<sec>1</sec>\n</max_blocking_time>\n</batch>\n",
       "Parse error at line 7: field does not exist in qos policy"},
      {"<batch>\n<source_timestamp_tolerance><nanosec>1</nanosec></source_timestamp_tolerance>\n</batch>\n",
       "Parse error at line 6: field does not exist in qos policy"},
      {"<batch>\n\n<enable>enabled</enable>\n</batch>\n", "Parse error at line 7: boolean expected"},
      {"<batch>\n<thread_safe_write>2</thread_safe_write>\n</batch>\n", "Parse error at line 6: boolean expected"},
      {"<batch>\n<max_samples>many</max_samples>\n</batch>\n", "Parse error at line 6: integer expected"},
      {"<batch>\n<max_flush_delay><sec>x</sec></max_flush_delay>\n</batch>\n",
       "Parse error at line 6: integer expected"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.body);
    EXPECT_TRUE(refused(document(std::string("<datawriter_qos>\n") + row.body + "</datawriter_qos>\n"), row.message));
  }
}

// Called as the end-tag reader calls it: a value that fails to convert is not stored into a
// duration, and a kind without the policy is refused.
TEST(XmlQosBatchHandler, FailedDurationStoresNothingAndOtherKindsAreRefused) {
  QosRecord writer(DDS_XML_DATAWRITER_QOS);
  // Non-zero halves, so that a failed conversion stored as 0 would show.
  writer->qos.writer.batch.max_flush_delay = {3, 4};
  // With the depth set to 2, this slot names the element around sec and nanosec, and from it the
  // handler picks the duration to write.
  writer.setMemberKind(2, DDS_XMLQos_MEMBER_MAX_FLUSH_DELAY);
  writer->_depth = 2;
  {
    DDS_XMLContext context{};
    ApiLogCapture log;
    DDS_XMLQos_onEndBatchElement(writer.get(), "sec", "seven", &context);
    EXPECT_EQ(context.error, 1);
    EXPECT_TRUE(log.contains("integer expected")) << log.text();
    DDS_XMLQos_onEndBatchElement(writer.get(), "nanosec", "-", &context);
    EXPECT_EQ(writer->qos.writer.batch.max_flush_delay.sec, 3);
    EXPECT_EQ(writer->qos.writer.batch.max_flush_delay.nanosec, 4u);
  }
  const DDS_XMLQosKind others[] = {DDS_XML_PARTICIPANT_QOS, DDS_XML_TOPIC_QOS, DDS_XML_PUBLISHER_QOS,
                                   DDS_XML_SUBSCRIBER_QOS, DDS_XML_DATAREADER_QOS};
  for (DDS_XMLQosKind kind : others) {
    SCOPED_TRACE(kind);
    QosRecord record(kind);
    DDS_XMLContext context{};
    ApiLogCapture log;
    // The text is a valid boolean, so the refusal can only come from the record's kind.
    DDS_XMLQos_onEndBatchElement(record.get(), "enable", "true", &context);
    EXPECT_EQ(context.error, 1);
    EXPECT_TRUE(log.contains("!precondition: batch == ((void *)0)")) << log.text();
  }
}

}  // namespace
