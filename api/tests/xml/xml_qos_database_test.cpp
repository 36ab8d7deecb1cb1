// The participant's database element: the handler called as the end-tag reader calls it, and whole
// documents read against a policy built by hand.
#include <gtest/gtest.h>

#include <string>

#include "api/tests/api_log_capture.h"
#include "api/tests/xml/xml_parser_fixture.h"
#include "api/tests/xml/xml_qos_entity_record.h"
#include "api/tests/xml/xml_qos_publication_document.h"
#include "api/xml/xml_database.h"
#include "api/xml/xml_qos.h"
#include "korvane/dds_participant_qos.h"
#include "korvane/dds_thread_settings.h"
#include "platform/heap.h"
#include "xml/object.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::QosRecord;

// Drives the end-tag handler of the database element directly, then reads entire participant
// documents, and compares both results with expected values. In the direct tests a helper sets the
// record's depth and enclosing kind, from which the handler decides where a sec, nanosec or thread
// member goes; the value then lands in the policy inside the same record. The document tests go
// through the parser, so they also cover the nesting that the helper imitates and the line numbers
// in messages. These three constants are the kinds of the duration elements and have to agree with
// the handler's own numbering.
constexpr int32_t kShutdownTimeout = 44;
constexpr int32_t kCleanupPeriod = 45;
constexpr int32_t kShutdownCleanupPeriod = 46;

// Calls the handler as the end tag of an element whose enclosing element opened at depth with kind.
void end(QosRecord &r, int32_t depth, int32_t enclosingKind, const char *tag, const char *text,
         DDS_XMLContext *context) {
  // Depth is set anew on each call because a test may reuse one record for many end tags.
  r->_depth = depth;
  // Depth 1 means directly in database, where there is no enclosing member to name. Slots set by
  // earlier calls are left alone, so a kind at depth 2 is still there when a later call works at
  // depth 3.
  if (depth >= 2) {
    r.setMemberKind(depth, enclosingKind);
  }
  DDS_XMLQos_onEndDatabaseElement(r.get(), tag, text, context);
}

// One record and one context serve the entire run, so the error flag and the log are examined
// after a long series of calls, and a value written to a wrong field shows up in the comparisons
// that follow.
TEST(XmlQosDatabase, MembersReachTheirFields) {
  QosRecord r(DDS_XML_PARTICIPANT_QOS);
  DDS_DatabaseQosPolicy &db = r->qos.participant.database;
  DDS_XMLContext context{};
  ApiLogCapture log;

  // Durations: the enclosing element picks the field; the infinite words are the value forms'.
  end(r, 2, kShutdownTimeout, "sec", "20", &context);
  end(r, 2, kShutdownTimeout, "NANOSEC", "500000000", &context);
  end(r, 2, kCleanupPeriod, "sec", "DURATION_INFINITE_SEC", &context);
  end(r, 2, kCleanupPeriod, "nanosec", "DURATION_INFINITE_NSEC", &context);
  end(r, 2, kShutdownCleanupPeriod, "sec", "3", &context);
  end(r, 2, kShutdownCleanupPeriod, "nanosec", "1999999999", &context);  // range not checked
  // Counts with the symbolic integer vocabulary.
  end(r, 1, 0, "initial_records", "0x400", &context);
  end(r, 1, 0, "Max_Skiplist_Level", "9", &context);
  end(r, 1, 0, "max_weak_references", "LENGTH_UNLIMITED", &context);
  end(r, 1, 0, "initial_weak_references", "77", &context);
  // Thread members, with the database defaults behind THREAD_STACK_SIZE_DEFAULT.
  end(r, 2, DDS_XMLQos_MEMBER_THREAD, "stack_size", "8192", &context);
  end(r, 2, DDS_XMLQos_MEMBER_THREAD, "priority", "12", &context);
  // The thread kind that the priority call left in slot 2 is still there, so these two calls look
  // like elements of a list inside the thread. Each appends, and the list ends up as 4, 5.
  end(r, 3, 0, "element", "4", &context);
  end(r, 3, 0, "element", "5", &context);
  // Containers and the unread policy member are ignored.
  end(r, 1, 0, "thread", "", &context);
  // A container's end tag arrives with empty text, which an integer member refuses, so these tags
  // must be passed over before any conversion.
  end(r, 1, 0, "shutdown_timeout", "", &context);
  end(r, 1, 0, "cleanup_period", "", &context);
  end(r, 1, 0, "shutdown_cleanup_period", "", &context);
  // Remembered instead of written as a number, so the check does not depend on what the default
  // is.
  const DDS_Long blockSize = db.table_allocation_block_size;
  end(r, 1, 0, "table_allocation_block_size", "123", &context);
  EXPECT_EQ(context.error, 0) << log.text();
  EXPECT_FALSE(log.contains("error")) << log.text();
  EXPECT_FALSE(log.contains("!precondition")) << log.text();

  EXPECT_EQ(db.shutdown_timeout.sec, 20);
  EXPECT_EQ(db.shutdown_timeout.nanosec, 500000000u);
  EXPECT_EQ(db.cleanup_period.sec, 2147483647);
  EXPECT_EQ(db.cleanup_period.nanosec, 2147483647u);
  EXPECT_EQ(db.shutdown_cleanup_period.sec, 3);
  EXPECT_EQ(db.shutdown_cleanup_period.nanosec, 1999999999u);
  EXPECT_EQ(db.initial_records, 1024);
  EXPECT_EQ(db.max_skiplist_level, 9);
  EXPECT_EQ(db.max_weak_references, -1);
  EXPECT_EQ(db.initial_weak_references, 77);
  EXPECT_EQ(db.table_allocation_block_size, blockSize);
  EXPECT_EQ(db.thread.stack_size, 8192);
  EXPECT_EQ(db.thread.priority, 12);
  // Asserted, since the next line takes a reference to index 1 and needs two elements.
  ASSERT_EQ(DDS_LongSeq_get_length(&db.thread.cpu_list), 2);
  EXPECT_EQ(*DDS_LongSeq_get_reference(&db.thread.cpu_list, 1), 5);

  // The field holds 8192 by now, so -1 proves that the word was converted and stored.
  end(r, 2, DDS_XMLQos_MEMBER_THREAD, "stack_size", "THREAD_STACK_SIZE_DEFAULT", &context);
  EXPECT_EQ(db.thread.stack_size, -1);
  EXPECT_EQ(context.error, 0);
}

TEST(XmlQosDatabase, Refusals) {
  struct Row {
    DDS_XMLQosKind kind;
    int32_t depth;
    int32_t enclosingKind;
    const char *tag;
    const char *text;
    const char *message;
  };
  // A sec at depth 1 fails the depth check; at depth 2 under the thread or kind 54 the lookup
  // fails, as neither is a database duration. The last two rows have valid text and fail because
  // the record's kind has no database policy.
  const Row rows[] = {
      {DDS_XML_PARTICIPANT_QOS, 1, 0, "sec", "1", "!precondition: self->_depth < 2"},
      {DDS_XML_PARTICIPANT_QOS, 1, 0, "nanosec", "1", "!precondition: self->_depth < 2"},
      {DDS_XML_PARTICIPANT_QOS, 2, DDS_XMLQos_MEMBER_THREAD, "sec", "1", "field does not exist in qos policy"},
      {DDS_XML_PARTICIPANT_QOS, 2, 54, "nanosec", "1", "field does not exist in qos policy"},
      // The text is converted before the enclosing element is looked at.
      {DDS_XML_PARTICIPANT_QOS, 2, DDS_XMLQos_MEMBER_THREAD, "sec", "x", "integer expected"},
      {DDS_XML_PARTICIPANT_QOS, 2, kShutdownTimeout, "nanosec", "-", "integer expected"},
      {DDS_XML_PARTICIPANT_QOS, 1, 0, "initial_records", "many", "integer expected"},
      {DDS_XML_PARTICIPANT_QOS, 1, 0, "max_weak_references", "", "integer expected"},
      {DDS_XML_PARTICIPANT_QOS, 2, DDS_XMLQos_MEMBER_THREAD, "priority", "nope", "integer expected"},
      {DDS_XML_TOPIC_QOS, 1, 0, "initial_records", "1", "!precondition: database == ((void *)0)"},
      {DDS_XML_DATAWRITER_QOS, 2, kShutdownTimeout, "sec", "1", "!precondition: database == ((void *)0)"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(std::string(row.tag) + " " + row.text);
    QosRecord r(row.kind);
    // shutdown_timeout is the probe for unwanted writes, and the row with nanosec "-" aims
    // straight at it. It is read only for the participant kind, as the other records hold a
    // different QoS.
    DDS_Duration_t before{};
    if (row.kind == DDS_XML_PARTICIPANT_QOS) {
      before = r->qos.participant.database.shutdown_timeout;
    }
    DDS_XMLContext context{};
    ApiLogCapture log;
    end(r, row.depth, row.enclosingKind, row.tag, row.text, &context);
    EXPECT_EQ(context.error, 1);
    EXPECT_TRUE(log.contains(row.message)) << log.text();
    if (row.kind == DDS_XML_PARTICIPANT_QOS) {
      EXPECT_EQ(r->qos.participant.database.shutdown_timeout.sec, before.sec);
      EXPECT_EQ(r->qos.participant.database.shutdown_timeout.nanosec, before.nanosec);
    }
  }
}

class XmlQosDatabaseDocument : public korvane::test::QosDocumentTest {
 protected:
  // The body as the participant_qos of profile L::P; that element, or null.
  DDS_XMLQos *parse(const std::string &body) {
    // This parse hides the inherited one, so the two-argument call must be qualified to compile.
    return QosDocumentTest::parse(document("<participant_qos>\n" + body + "</participant_qos>\n"), "participant_qos");
  }
};

TEST_F(XmlQosDatabaseDocument, EveryMemberAgainstAHandBuiltQos) {
  ApiLogCapture log;
  DDS_XMLQos *qos = parse(
      "<database>\n"
      "  <thread><mask>STDIO|FLOATING_POINT</mask><priority>THREAD_PRIORITY_HIGH</priority>\n"
      "    <stack_size>65536</stack_size><cpu_list><element>1</element><element>3</element></cpu_list>\n"
      "    <cpu_rotation>THREAD_SETTINGS_CPU_RR_ROTATION</cpu_rotation></thread>\n"
      "  <shutdown_timeout><sec>20</sec><nanosec>500000000</nanosec></shutdown_timeout>\n"
      "  <cleanup_period><sec>DURATION_INFINITE_SEC</sec><nanosec>DURATION_INFINITE_NSEC</nanosec></cleanup_period>\n"
      "  <shutdown_cleanup_period><sec>7</sec><nanosec>8</nanosec></shutdown_cleanup_period>\n"
      "  <initial_records>0x400</initial_records><max_skiplist_level>11</max_skiplist_level>\n"
      "  <max_weak_references>LENGTH_UNLIMITED</max_weak_references>\n"
      "  <initial_weak_references>300</initial_weak_references>\n"
      "</database>\n"
      "<event><initial_count>5</initial_count></event>\n");
  ASSERT_NE(qos, nullptr) << log.text();

  DDS_DomainParticipantQos expected;
  DDS_DomainParticipantQos_initialize(&expected);
  // Fills in the participant defaults, so that members the document leaves out compare equal.
  DDS_DomainParticipantQos_get_defaultI(&expected);
  DDS_DatabaseQosPolicy &db = expected.database;
  db.thread.mask = DDS_THREAD_SETTINGS_STDIO | DDS_THREAD_SETTINGS_FLOATING_POINT;
  db.thread.priority = DDS_THREAD_PRIORITY_HIGH;
  db.thread.stack_size = 65536;
  // The list must have two elements before the references below can be written through.
  ASSERT_TRUE(DDS_LongSeq_ensure_length(&db.thread.cpu_list, 2, 2));
  *DDS_LongSeq_get_reference(&db.thread.cpu_list, 0) = 1;
  *DDS_LongSeq_get_reference(&db.thread.cpu_list, 1) = 3;
  db.thread.cpu_rotation = DDS_THREAD_SETTINGS_CPU_RR_ROTATION;
  db.shutdown_timeout = {20, 500000000u};
  // 0x7FFFFFFF is 2147483647, the value both infinite words give.
  db.cleanup_period = {0x7FFFFFFF, 0x7FFFFFFFu};
  db.shutdown_cleanup_period = {7, 8u};
  db.initial_records = 1024;
  db.max_skiplist_level = 11;
  db.max_weak_references = -1;
  db.initial_weak_references = 300;
  expected.event.initial_count = 5;  // the policy after it is still read
  // Compared alone first, so that a failure tells whether the database or another policy differs.
  EXPECT_TRUE(DDS_DatabaseQosPolicy_equals(&expected.database, &DDS_XMLParticipantQos_get_dds_qos(qos)->database));
  EXPECT_TRUE(DDS_DomainParticipantQos_equals(&expected, DDS_XMLParticipantQos_get_dds_qos(qos))) << log.text();
  DDS_DomainParticipantQos_finalize(&expected);
}

TEST_F(XmlQosDatabaseDocument, RefusalsNameTheLine) {
  struct Row {
    const char *body;  // inside <participant_qos>, which opens on line 4
    const char *message;
  };
  const Row rows[] = {
      {"<database>\n<sec>1</sec></database>\n", "!precondition: self->_depth < 2"},
      {"<database>\n<thread>\n<sec>1</sec></thread></database>\n",
       "Parse error at line 7: field does not exist in qos policy"},
      {"<database>\n<cleanup_period>\n\n<nanosec>abc</nanosec></cleanup_period></database>\n",
       "Parse error at line 8: integer expected"},
      {"<database>\n\n<initial_records>x</initial_records></database>\n", "Parse error at line 7: integer expected"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.body);
    ApiLogCapture log;
    DDS_XMLObject *tree = korvane::test::XmlQosParser_parseString(
        parser_, (std::string("<dds>\n<qos_library name=\"L\">\n<qos_profile name=\"P\">\n<participant_qos>\n") +
                  row.body + "</participant_qos>\n</qos_profile>\n</qos_library>\n</dds>\n")
                     .c_str());
    EXPECT_EQ(tree, nullptr);
    // Frees the tree should a refusal not happen, so that the failure above does not also leak.
    if (tree != nullptr) korvane::test::XmlQosParser_freeTree(parser_, tree);
    EXPECT_TRUE(log.contains(row.message)) << log.text();
  }
}

}  // namespace
