// The asynchronous publisher reader: every member of a publisher QoS from a document against a
// policy built by hand, the thread members routed by their thread element, the blocking-kind
// words, the refusals with their lines, and the discovery configuration's asynchronous publisher
// of a participant QoS, reached as the discovery-configuration reader passes its members on.
#include <gtest/gtest.h>

#include <string>

#include "api/tests/api_log_capture.h"
#include "api/tests/xml/xml_qos_entity_record.h"
#include "api/tests/xml/xml_qos_publication_document.h"
#include "api/xml/xml_asynchronous_publisher.h"
#include "korvane/dds_publisher_qos.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::QosRecord;

class XmlQosAsynchronousPublisher : public korvane::test::QosDocumentTest {
 protected:
  DDS_AsynchronousPublisherQosPolicy *policyOf(const std::string &body, const std::string &base = "") {
    DDS_XMLQos *qos = parse(document("<publisher_qos>\n" + body + "</publisher_qos>\n", base), "publisher_qos");
    return qos == nullptr ? nullptr : &DDS_XMLPublisherQos_get_dds_qos(qos)->asynchronous_publisher;
  }
};

TEST_F(XmlQosAsynchronousPublisher, EveryMember) {
  ApiLogCapture log;
  DDS_XMLQos *qos = parse(document("<publisher_qos>\n"
                                   "<asynchronous_publisher>\n"
                                   "  <disable_asynchronous_write>true</disable_asynchronous_write>\n"
                                   "  <thread><mask>STDIO</mask><priority>5</priority><stack_size>65536</stack_size>\n"
                                   "    <cpu_list><element>1</element><element>3</element></cpu_list>\n"
                                   "    <cpu_rotation>THREAD_SETTINGS_CPU_RR_ROTATION</cpu_rotation></thread>\n"
                                   "  <disable_asynchronous_batch>yes</disable_asynchronous_batch>\n"
                                   "  <asynchronous_batch_thread><priority>6</priority></asynchronous_batch_thread>\n"
                                   "  <asynchronous_batch_blocking_kind>SPIN_BLOCKING_KIND"
                                   "</asynchronous_batch_blocking_kind>\n"
                                   "  <disable_topic_query_publication>1</disable_topic_query_publication>\n"
                                   "  <topic_query_publication_thread><stack_size>0x2000</stack_size>"
                                   "<cpu_list><element>2</element></cpu_list></topic_query_publication_thread>\n"
                                   "</asynchronous_publisher>\n"
                                   "<entity_factory><autoenable_created_entities>false</autoenable_created_entities>"
                                   "</entity_factory>\n"
                                   "</publisher_qos>\n"),
                          "publisher_qos");
  ASSERT_NE(qos, nullptr) << log.text();
  DDS_PublisherQos expected;
  ASSERT_EQ(DDS_PublisherQos_initialize(&expected), DDS_RETCODE_OK);
  DDS_AsynchronousPublisherQosPolicy &a = expected.asynchronous_publisher;
  ASSERT_FALSE(a.disable_asynchronous_write);
  ASSERT_EQ(a.asynchronous_batch_blocking_kind, DDS_SEMAPHORE_BLOCKING_KIND);
  a.disable_asynchronous_write = 1;
  a.thread.mask = DDS_THREAD_SETTINGS_STDIO;
  a.thread.priority = 5;
  a.thread.stack_size = 65536;
  const DDS_Long threadCpus[] = {1, 3};
  ASSERT_TRUE(a.thread.cpu_list.from_array(threadCpus, 2));
  a.thread.cpu_rotation = DDS_THREAD_SETTINGS_CPU_RR_ROTATION;
  a.disable_asynchronous_batch = 1;
  a.asynchronous_batch_thread.priority = 6;
  a.asynchronous_batch_blocking_kind = DDS_SPIN_BLOCKING_KIND;
  a.disable_topic_query_publication = 1;
  a.topic_query_publication_thread.stack_size = 0x2000;
  const DDS_Long queryCpus[] = {2};
  ASSERT_TRUE(a.topic_query_publication_thread.cpu_list.from_array(queryCpus, 1));
  expected.entity_factory.autoenable_created_entities = 0;
  EXPECT_TRUE(DDS_PublisherQos_equals(&expected, DDS_XMLPublisherQos_get_dds_qos(qos))) << log.text();
  DDS_PublisherQos_finalize(&expected);
}

// A member of one thread element changes that thread only; the inherited values of the other two
// stay. THREAD_STACK_SIZE_DEFAULT stands for the default policy's stack size, whatever the base had.
TEST_F(XmlQosAsynchronousPublisher, ThreadMembersGoToTheirThread) {
  const std::string base =
      "<publisher_qos><asynchronous_publisher>"
      "<thread><priority>1</priority></thread>"
      "<asynchronous_batch_thread><priority>2</priority><stack_size>4096</stack_size></asynchronous_batch_thread>"
      "<topic_query_publication_thread><priority>4</priority></topic_query_publication_thread>"
      "</asynchronous_publisher></publisher_qos>";
  struct Case {
    const char *body;
    DDS_Long priorities[3];
    DDS_Long batchStackSize;
  };
  const Case cases[] = {
      {"<thread><priority>THREAD_PRIORITY_HIGH</priority></thread>", {3, 2, 4}, 4096},
      {"<asynchronous_batch_thread><stack_size>DDS_THREAD_STACK_SIZE_DEFAULT</stack_size></asynchronous_batch_thread>",
       {1, 2, 4}, -1},
      {"<TOPIC_QUERY_PUBLICATION_THREAD><priority>9</priority></TOPIC_QUERY_PUBLICATION_THREAD>", {1, 2, 9}, 4096},
      {"<Asynchronous_Batch_Thread><priority>-7</priority></Asynchronous_Batch_Thread>", {1, -7, 4}, 4096},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.body);
    ApiLogCapture log;
    DDS_AsynchronousPublisherQosPolicy *a =
        policyOf(std::string("<asynchronous_publisher>") + c.body + "</asynchronous_publisher>\n", base);
    ASSERT_NE(a, nullptr) << log.text();
    EXPECT_EQ(a->thread.priority, c.priorities[0]);
    EXPECT_EQ(a->asynchronous_batch_thread.priority, c.priorities[1]);
    EXPECT_EQ(a->topic_query_publication_thread.priority, c.priorities[2]);
    EXPECT_EQ(a->asynchronous_batch_thread.stack_size, c.batchStackSize);
  }
}

TEST_F(XmlQosAsynchronousPublisher, BlockingKindWords) {
  struct Case {
    const char *word;
    DDS_ThreadBlockingKind expected;
  };
  const Case cases[] = {
      {"DDS_SPIN_BLOCKING_KIND", DDS_SPIN_BLOCKING_KIND},
      {"spin_blocking_kind", DDS_SPIN_BLOCKING_KIND},
      {"SEMAPHORE_BLOCKING_KIND", DDS_SEMAPHORE_BLOCKING_KIND},
      {"dds_semaphore_blocking_kind", DDS_SEMAPHORE_BLOCKING_KIND},
  };
  const std::string spinBase =
      "<publisher_qos><asynchronous_publisher><asynchronous_batch_blocking_kind>SPIN_BLOCKING_KIND"
      "</asynchronous_batch_blocking_kind></asynchronous_publisher></publisher_qos>";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.word);
    ApiLogCapture log;
    // Over a base of the other kind, so that every word changes the member.
    const std::string base = c.expected == DDS_SPIN_BLOCKING_KIND ? "" : spinBase;
    DDS_AsynchronousPublisherQosPolicy *a = policyOf(std::string("<asynchronous_publisher>"
                                                                 "<asynchronous_batch_blocking_kind>") +
                                                         c.word + "</asynchronous_batch_blocking_kind>"
                                                                  "</asynchronous_publisher>\n",
                                                     base);
    ASSERT_NE(a, nullptr) << log.text();
    EXPECT_EQ(a->asynchronous_batch_blocking_kind, c.expected);
  }
}

TEST_F(XmlQosAsynchronousPublisher, RefusalsNameTheirLine) {
  struct Row {
    const char *body;  // the asynchronous_publisher element opens on line 5
    const char *message;
  };
  const Row rows[] = {
      {"<asynchronous_publisher>\n<mask>STDIO</mask>\n</asynchronous_publisher>\n",
       "Parse error at line 6: field does not exist in qos policy"},
      {"<asynchronous_publisher>\n<receiver_thread>\n<priority>1</priority>\n</receiver_thread>\n"
       "</asynchronous_publisher>\n",
       "Parse error at line 7: field does not exist in qos policy"},
      {"<asynchronous_publisher>\n<disable_asynchronous_write>On</disable_asynchronous_write>\n"
       "</asynchronous_publisher>\n",
       "Parse error at line 6: boolean expected"},
      {"<asynchronous_publisher>\n\n<disable_topic_query_publication>2</disable_topic_query_publication>\n"
       "</asynchronous_publisher>\n",
       "Parse error at line 7: boolean expected"},
      {"<asynchronous_publisher>\n<asynchronous_batch_blocking_kind>BUSY_BLOCKING_KIND"
       "</asynchronous_batch_blocking_kind>\n</asynchronous_publisher>\n",
       "Parse error at line 6: The value associated to the tag 'asynchronous_batch_blocking_kind' is not valid"},
      {"<asynchronous_publisher>\n<thread><priority>loud</priority></thread>\n</asynchronous_publisher>\n",
       "Parse error at line 6"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.body);
    EXPECT_TRUE(refused(document(std::string("<publisher_qos>\n") + row.body + "</publisher_qos>\n"), row.message));
  }
}

// In a participant QoS the element is a member of discovery_config (depth 2), its thread elements
// sit at depth 3; the discovery-configuration reader passes every end tag below it on.
class DiscoveryConfigAsynchronousPublisher {
 public:
  DiscoveryConfigAsynchronousPublisher() : record_(DDS_XML_PARTICIPANT_QOS) {
    record_.setMemberKind(2, DDS_XMLQos_MEMBER_ASYNCHRONOUS_PUBLISHER);
  }
  DDS_AsynchronousPublisherQosPolicy &policy() {
    return record_->qos.participant.discovery_config.asynchronous_publisher;
  }
  // A member directly inside asynchronous_publisher closes.
  void member(const char *tag, const char *text) {
    record_.setMemberKind(3, DDS_XMLQos_member_kind_of_tagI(tag));
    record_->_depth = 2;
    DDS_XMLQos_onEndAsynchronousPublisherElement(record_.get(), tag, text, &context);
  }
  // A member of the thread element threadTag closes.
  void threadMember(const char *threadTag, const char *tag, const char *text) {
    record_.setMemberKind(3, DDS_XMLQos_member_kind_of_tagI(threadTag));
    record_.setMemberKind(4, 0);
    record_->_depth = 3;
    DDS_XMLQos_onEndAsynchronousPublisherElement(record_.get(), tag, text, &context);
  }
  DDS_XMLContext context{};

 private:
  QosRecord record_;
};

TEST(XmlQosAsynchronousPublisherDiscoveryConfig, FillsTheDiscoveryConfigurationsPolicy) {
  DiscoveryConfigAsynchronousPublisher r;
  ApiLogCapture log;
  r.member("disable_asynchronous_write", "true");
  r.member("disable_asynchronous_batch", "true");
  r.member("disable_topic_query_publication", "true");
  r.member("asynchronous_batch_blocking_kind", "SPIN_BLOCKING_KIND");
  r.threadMember("thread", "priority", "THREAD_PRIORITY_HIGH");
  r.threadMember("asynchronous_batch_thread", "stack_size", "4096");
  r.threadMember("topic_query_publication_thread", "priority", "-3");
  EXPECT_EQ(r.context.error, 0) << log.text();
  EXPECT_TRUE(log.all().empty()) << log.text();

  DDS_AsynchronousPublisherQosPolicy expected;
  DDS_AsynchronousPublisherQosPolicy_get_default(&expected);
  expected.disable_asynchronous_write = 1;
  expected.disable_asynchronous_batch = 1;
  expected.disable_topic_query_publication = 1;
  expected.asynchronous_batch_blocking_kind = DDS_SPIN_BLOCKING_KIND;
  expected.thread.priority = 3;
  expected.asynchronous_batch_thread.stack_size = 4096;
  expected.topic_query_publication_thread.priority = -3;
  EXPECT_TRUE(DDS_AsynchronousPublisherQosPolicy_equals(&expected, &r.policy()));

  // A thread member directly inside the element has no thread to go to.
  r.member("mask", "STDIO");
  EXPECT_EQ(r.context.error, 1);
  EXPECT_TRUE(log.contains("field does not exist in qos policy")) << log.text();
  EXPECT_TRUE(DDS_AsynchronousPublisherQosPolicy_equals(&expected, &r.policy()));
}

TEST(XmlQosAsynchronousPublisherHandler, OtherKindsAreRefused) {
  const DDS_XMLQosKind others[] = {DDS_XML_TOPIC_QOS, DDS_XML_SUBSCRIBER_QOS, DDS_XML_DATAWRITER_QOS,
                                   DDS_XML_DATAREADER_QOS};
  for (DDS_XMLQosKind kind : others) {
    SCOPED_TRACE(kind);
    QosRecord record(kind);
    DDS_XMLContext context{};
    ApiLogCapture log;
    DDS_XMLQos_onEndAsynchronousPublisherElement(record.get(), "disable_asynchronous_write", "true", &context);
    EXPECT_EQ(context.error, 1);
    EXPECT_TRUE(log.contains("!precondition: asynchronousPublisher == ((void *)0)")) << log.text();
  }
}

}  // namespace
