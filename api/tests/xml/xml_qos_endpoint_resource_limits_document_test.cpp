// The reader's and writer's resource limits read from whole documents: every member against QoS
// built by hand from the defaults, the other policies left as they were, and the refusals with
// the line of the offending element.
#include <gtest/gtest.h>

#include <string>

#include "api/tests/api_log_capture.h"
#include "api/tests/xml/xml_parser_fixture.h"
#include "api/tests/xml/xml_qos_publication_document.h"
#include "api/xml/xml_qos.h"
#include "korvane/dds_datareader_qos.h"
#include "korvane/dds_datawriter_qos.h"
#include "platform/heap.h"
#include "xml/object.h"

namespace {

using korvane::test::ApiLogCapture;

// Feeds whole documents to the parser and compares the resulting reader or writer QoS with one
// built in memory. The limits exist twice, as XML text in kReaderLimits and kWriterLimits and as
// assignments in setReaderLimits and setWriterLimits, and the two must be changed together. The
// tests wrap the text in a profile, parse it, and compare complete QoS objects, so a stray change
// to another policy fails them too. Inheritance and refusals use small documents of their own.
class XmlQosEndpointLimitsDocument : public korvane::test::QosDocumentTest {
 protected:
  static std::string inProfile(const std::string &elements) { return document(elements); }
};

// The plain numbers are all different, so a value that lands in the wrong member shows up in the
// comparison. The other spellings are mixed in on purpose places: 0x20 is hexadecimal for 32,
// LENGTH_UNLIMITED is stored as -1 and LENGTH_AUTO as -2.
const char *const kReaderLimits =
    "  <reader_resource_limits>\n"
    "    <max_remote_writers>LENGTH_UNLIMITED</max_remote_writers>\n"
    "    <max_remote_writers_per_instance>2</max_remote_writers_per_instance>\n"
    "    <max_samples_per_remote_writer>3</max_samples_per_remote_writer>\n"
    "    <max_infos>0x20</max_infos>\n"
    "    <initial_remote_writers>5</initial_remote_writers>\n"
    "    <initial_remote_writers_per_instance>6</initial_remote_writers_per_instance>\n"
    "    <initial_infos>7</initial_infos>\n"
    "    <initial_outstanding_reads>8</initial_outstanding_reads>\n"
    "    <max_outstanding_reads>9</max_outstanding_reads>\n"
    "    <max_samples_per_read>10</max_samples_per_read>\n"
    "    <disable_fragmentation_support>true</disable_fragmentation_support>\n"
    "    <max_fragmented_samples>11</max_fragmented_samples>\n"
    "    <initial_fragmented_samples>12</initial_fragmented_samples>\n"
    "    <max_fragmented_samples_per_remote_writer>13</max_fragmented_samples_per_remote_writer>\n"
    "    <max_fragments_per_sample>14</max_fragments_per_sample>\n"
    "    <dynamically_allocate_fragmented_samples>false</dynamically_allocate_fragmented_samples>\n"
    "    <max_total_instances>LENGTH_AUTO</max_total_instances>\n"
    "    <max_remote_virtual_writers>15</max_remote_virtual_writers>\n"
    "    <initial_remote_virtual_writers>16</initial_remote_virtual_writers>\n"
    "    <max_remote_writers_per_sample>17</max_remote_writers_per_sample>\n"
    "    <max_remote_virtual_writers_per_instance>18</max_remote_virtual_writers_per_instance>\n"
    "    <initial_remote_virtual_writers_per_instance>19</initial_remote_virtual_writers_per_instance>\n"
    "    <max_query_condition_filters>20</max_query_condition_filters>\n"
    "    <max_app_ack_response_length>21</max_app_ack_response_length>\n"
    "    <keep_minimum_state_for_instances>false</keep_minimum_state_for_instances>\n"
    "    <max_topic_queries>22</max_topic_queries>\n"
    "    <initial_topic_queries>23</initial_topic_queries>\n"
    "  </reader_resource_limits>\n";

// Mirrors kReaderLimits one assignment per element, in the same order. A member missing here would
// be expected at its default and make the comparison fail if the document sets it to something
// else.
void setReaderLimits(DDS_DataReaderResourceLimitsQosPolicy *l) {
  l->max_remote_writers = -1;
  l->max_remote_writers_per_instance = 2;
  l->max_samples_per_remote_writer = 3;
  // Written as 0x20 in the document.
  l->max_infos = 32;
  l->initial_remote_writers = 5;
  l->initial_remote_writers_per_instance = 6;
  l->initial_infos = 7;
  l->initial_outstanding_reads = 8;
  l->max_outstanding_reads = 9;
  l->max_samples_per_read = 10;
  l->disable_fragmentation_support = 1;
  l->max_fragmented_samples = 11;
  l->initial_fragmented_samples = 12;
  l->max_fragmented_samples_per_remote_writer = 13;
  l->max_fragments_per_sample = 14;
  l->dynamically_allocate_fragmented_samples = 0;
  // LENGTH_AUTO in the document, a different number from the -1 of LENGTH_UNLIMITED.
  l->max_total_instances = -2;
  l->max_remote_virtual_writers = 15;
  l->initial_remote_virtual_writers = 16;
  l->max_remote_writers_per_sample = 17;
  l->max_remote_virtual_writers_per_instance = 18;
  l->initial_remote_virtual_writers_per_instance = 19;
  l->max_query_condition_filters = 20;
  l->max_app_ack_response_length = 21;
  l->keep_minimum_state_for_instances = 0;
  l->max_topic_queries = 22;
  l->initial_topic_queries = 23;
}

// Besides decimal numbers this holds a hexadecimal one, 0x10 for 16, an enumeration name without
// prefix or suffix, and "no" as a spelling of false.
const char *const kWriterLimits =
    "  <writer_resource_limits>\n"
    "    <initial_concurrent_blocking_threads>2</initial_concurrent_blocking_threads>\n"
    "    <max_concurrent_blocking_threads>LENGTH_UNLIMITED</max_concurrent_blocking_threads>\n"
    "    <max_remote_reader_filters>3</max_remote_reader_filters>\n"
    "    <initial_batches>4</initial_batches>\n"
    "    <max_batches>0x10</max_batches>\n"
    "    <instance_replacement>DISPOSED_THEN_ALIVE</instance_replacement>\n"
    "    <replace_empty_instances>true</replace_empty_instances>\n"
    "    <autoregister_instances>no</autoregister_instances>\n"
    "    <initial_virtual_writers>5</initial_virtual_writers>\n"
    "    <max_virtual_writers>6</max_virtual_writers>\n"
    "    <max_app_ack_remote_readers>7</max_app_ack_remote_readers>\n"
    "    <max_remote_readers>8</max_remote_readers>\n"
    "    <max_active_topic_queries>9</max_active_topic_queries>\n"
    "    <initial_active_topic_queries>10</initial_active_topic_queries>\n"
    "  </writer_resource_limits>\n";

// The counterpart of kWriterLimits, also used by the inheritance test as the state a derived
// profile starts from.
void setWriterLimits(DDS_DataWriterResourceLimitsQosPolicy *l) {
  l->initial_concurrent_blocking_threads = 2;
  l->max_concurrent_blocking_threads = -1;
  l->max_remote_reader_filters = 3;
  l->initial_batches = 4;
  l->max_batches = 16;
  // The document says only DISPOSED_THEN_ALIVE; the reader of the element has to map that short
  // name to this enumerator.
  l->instance_replacement = DDS_DISPOSED_THEN_ALIVE_INSTANCE_REPLACEMENT;
  l->replace_empty_instances = 1;
  l->autoregister_instances = 0;
  l->initial_virtual_writers = 5;
  l->max_virtual_writers = 6;
  l->max_app_ack_remote_readers = 7;
  l->max_remote_readers = 8;
  l->max_active_topic_queries = 9;
  l->initial_active_topic_queries = 10;
}

// Every member of the policy, beside a policy of the core's, in both spellings of the QoS element.
TEST_F(XmlQosEndpointLimitsDocument, ReaderGetsEveryMember) {
  // The long and the short element name must lead to the same QoS, so the same limits and the same
  // expectation are used for both.
  for (const char *element : {"datareader_qos", "reader_qos"}) {
    SCOPED_TRACE(element);
    ApiLogCapture log;
    // The element name is passed twice, once inside the text and once to tell parse() which QoS to
    // return. The history element after the limits shows that reading goes on normally once they
    // are closed.
    DDS_XMLQos *qos = parse(inProfile(std::string("<") + element + ">\n" + kReaderLimits +
                                      "  <history><depth>8</depth></history>\n</" + element + ">\n"),
                            element);
    ASSERT_NE(qos, nullptr) << log.text();
    DDS_DataReaderQos expected;
    ASSERT_EQ(DDS_DataReaderQos_initialize(&expected), DDS_RETCODE_OK);
    setReaderLimits(&expected.reader_resource_limits);
    expected.history.depth = 8;
    // Compares the whole QoS. Apart from the limits and the history depth, expected still holds
    // what initialize gave it, so the document must not have altered any other policy that the
    // comparison covers.
    EXPECT_TRUE(DDS_DataReaderQos_equals(&expected, DDS_XMLDataReaderQos_get_dds_qos(qos))) << log.text();
    DDS_DataReaderQos_finalize(&expected);
    // Comes after the comparison, the last use of qos, and before the next turn parses another
    // document.
    release();
  }
}

// Does for the writer what the previous test does for the reader, again with a history depth of 8
// as the neighbouring policy.
TEST_F(XmlQosEndpointLimitsDocument, WriterGetsEveryMember) {
  for (const char *element : {"datawriter_qos", "writer_qos"}) {
    SCOPED_TRACE(element);
    ApiLogCapture log;
    DDS_XMLQos *qos = parse(inProfile(std::string("<") + element + ">\n" + kWriterLimits +
                                      "  <history><depth>8</depth></history>\n</" + element + ">\n"),
                            element);
    ASSERT_NE(qos, nullptr) << log.text();
    DDS_DataWriterQos expected;
    ASSERT_EQ(DDS_DataWriterQos_initialize(&expected), DDS_RETCODE_OK);
    setWriterLimits(&expected.writer_resource_limits);
    expected.history.depth = 8;
    EXPECT_TRUE(DDS_DataWriterQos_equals(&expected, DDS_XMLDataWriterQos_get_dds_qos(qos))) << log.text();
    DDS_DataWriterQos_finalize(&expected);
    release();
  }
}

// A profile that inherits keeps the base's limits for the members it does not give.
TEST_F(XmlQosEndpointLimitsDocument, InheritedMembersKeepTheBasesValues) {
  ApiLogCapture log;
  // Profile B sets all the writer limits and P, based on B, gives just two. max_batches goes from
  // 16 to 99. The text "bogus" names no replacement kind, yet the document still loads and B's
  // DISPOSED_THEN_ALIVE remains in force.
  const std::string document =
      "<dds>\n<qos_library name=\"L\">\n"
      "<qos_profile name=\"B\">\n<datawriter_qos>\n" + std::string(kWriterLimits) + "</datawriter_qos>\n</qos_profile>\n"
      "<qos_profile name=\"P\" base_name=\"B\">\n<datawriter_qos>\n"
      "  <writer_resource_limits><max_batches>99</max_batches>"
      "<instance_replacement>bogus</instance_replacement></writer_resource_limits>\n"
      "</datawriter_qos>\n</qos_profile>\n</qos_library>\n</dds>\n";
  DDS_XMLQos *qos = parse(document, "datawriter_qos");
  ASSERT_NE(qos, nullptr) << log.text();
  DDS_DataWriterQos expected;
  ASSERT_EQ(DDS_DataWriterQos_initialize(&expected), DDS_RETCODE_OK);
  // Laying down the base's values first and then changing one member repeats what inheritance
  // does. The 99 also shows that the QoS returned is the one from P, since B's would still hold
  // 16.
  setWriterLimits(&expected.writer_resource_limits);
  expected.writer_resource_limits.max_batches = 99;
  EXPECT_TRUE(DDS_DataWriterQos_equals(&expected, DDS_XMLDataWriterQos_get_dds_qos(qos))) << log.text();
  DDS_DataWriterQos_finalize(&expected);
}

// Each refusal fails the document and names the line of the element whose text was refused.
TEST_F(XmlQosEndpointLimitsDocument, RefusalsNameTheirLine) {
  struct Row {
    // Used for both the opening and the closing tag around the body.
    const char *qos;
    const char *body;  // inside the QoS element, which opens on line 4
    const char *message;
  };
  const Row rows[] = {
      {"datareader_qos", "<reader_resource_limits>\n<max_infos>abc</max_infos>\n</reader_resource_limits>\n",
       "Parse error at line 5: integer expected"},
      {"datareader_qos",
       "<reader_resource_limits>\n\n<disable_fragmentation_support>2</disable_fragmentation_support>"
       "</reader_resource_limits>\n",
       "Parse error at line 6: boolean expected"},
      {"datawriter_qos", "<writer_resource_limits>\n<max_remote_readers>x</max_remote_readers>\n"
       "</writer_resource_limits>\n",
       "Parse error at line 5: integer expected"},
      {"datawriter_qos", "<writer_resource_limits>\n\n\n<autoregister_instances>N</autoregister_instances>\n"
       "</writer_resource_limits>\n",
       "Parse error at line 7: boolean expected"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.body);
    ApiLogCapture log;
    // Calls the parser directly because a null root is the expected result here, and the test has
    // no QoS to look up.
    DDS_XMLObject *root = korvane::test::XmlQosParser_parseString(
        parser_, inProfile(std::string("<") + row.qos + ">" + row.body + "</" + row.qos + ">\n").c_str());
    EXPECT_EQ(root, nullptr);
    // Runs only if a document was accepted against expectation; the tree then has to be freed
    // here, as nothing else in the loop takes it over.
    if (root != nullptr) korvane::test::XmlQosParser_freeTree(parser_, root);
    // Looks for the line number and the reason in one message, so a correct reason reported for
    // the wrong line fails as well.
    EXPECT_TRUE(log.contains(row.message)) << log.text();
  }
}

}  // namespace
