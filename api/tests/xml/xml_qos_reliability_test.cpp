// The readers of reliability, resource limits and the reader data lifecycle, called as the
// end-tag reader calls them.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "api/tests/api_log_capture.h"
#include "api/tests/xml/xml_qos_entity_record.h"
#include "api/xml/xml_reliability_limits.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::QosRecord;

// Calls end-tag handlers directly, with no parser: a test builds a QosRecord of some QoS kind,
// passes a tag and its text, then checks the policy struct, the context's error flag and the
// captured log. A leaf such as sec says nothing about which duration it belongs to, so the tests
// first set _depth and, for the lifecycle delays, the member kind of the enclosing element.
// Handlers keep no state of their own here; consecutive calls on one record build on what earlier
// calls stored. The receiver pool handler is exercised in the same way.
constexpr int32_t kNowriterDelay = 23;
constexpr int32_t kDisposedSamplesDelay = 24;
constexpr int32_t kDisposedInstancesDelay = 25;

// Only for kinds that carry reliability: anything other than topic or writer falls through to the
// reader's policy, so a publisher or participant record would yield the wrong member instead of a
// failure.
DDS_ReliabilityQosPolicy *reliabilityOf(QosRecord &r) {
  switch (r->qosKind) {
    case DDS_XML_TOPIC_QOS:
      return &r->qos.topic.reliability;
    case DDS_XML_DATAWRITER_QOS:
      return &r->qos.writer.reliability;
    default:
      return &r->qos.reader.reliability;
  }
}

TEST(XmlQosReliability, EnumeratorsDurationsAndRefusals) {
  struct Row {
    const char *tag;
    const char *text;
    const char *error;  // null: accepted
  };
  // Tags and enumerator names match whatever their case, but the enumerator has to be the full
  // name: the short form RELIABLE and plain numbers such as 1 or 3 are refused.
  const Row rows[] = {
      {"kind", "reliable_reliability_qos", nullptr},
      {"KIND", "DDS_BEST_EFFORT_RELIABILITY_QOS", nullptr},
      {"kind", "RELIABLE", "The value associated to the tag 'kind' is not valid"},
      {"Kind", "1", "The value associated to the tag 'kind' is not valid"},
      {"acknowledgment_kind", "DDS_APPLICATION_EXPLICIT_ACKNOWLEDGMENT_MODE", nullptr},
      {"ACKNOWLEDGMENT_KIND", "3", "The value associated to the tag 'acknowledgment_kind' is not valid"},
      {"sec", "abc", "integer expected"},
  };
  // The three kinds that hold a reliability policy must behave alike, so each row runs against
  // each of them.
  for (DDS_XMLQosKind kind : {DDS_XML_TOPIC_QOS, DDS_XML_DATAWRITER_QOS, DDS_XML_DATAREADER_QOS}) {
    for (const Row &row : rows) {
      SCOPED_TRACE(std::string(row.tag) + "=" + row.text + " kind " + std::to_string(kind));
      QosRecord record(kind);
      // A new context for each row, so that a refusal in one row cannot show up as an error in the
      // next.
      DDS_XMLContext context{};
      ApiLogCapture log;
      DDS_XMLQos_onEndReliabilityElement(record.get(), row.tag, row.text, &context);
      if (row.error == nullptr) {
        EXPECT_EQ(context.error, 0);
      } else {
        EXPECT_EQ(context.error, 1);
        EXPECT_TRUE(log.contains(row.error)) << row.error;
      }
    }
  }

  QosRecord record(DDS_XML_DATAWRITER_QOS);
  DDS_XMLContext context{};
  DDS_ReliabilityQosPolicy *reliability = reliabilityOf(record);
  // Values no later call writes by accident: after sec is set to 5 the pair must read {5, 777},
  // which shows that the halves are stored separately.
  reliability->max_blocking_time = {1, 777};
  DDS_XMLQos_onEndReliabilityElement(record.get(), "kind", "reliable_reliability_qos", &context);
  EXPECT_EQ(reliability->kind, DDS_RELIABLE_RELIABILITY_QOS);
  DDS_XMLQos_onEndReliabilityElement(record.get(), "acknowledgment_kind",
                                     "DDS_APPLICATION_EXPLICIT_ACKNOWLEDGMENT_MODE", &context);
  EXPECT_EQ(reliability->acknowledgment_kind, DDS_APPLICATION_EXPLICIT_ACKNOWLEDGMENT_MODE);
  // max_blocking_time/sec: nanosec keeps what the QoS held.
  record->_depth = 2;
  DDS_XMLQos_onEndReliabilityElement(record.get(), "sec", "5", &context);
  EXPECT_EQ(reliability->max_blocking_time.sec, 5);
  EXPECT_EQ(reliability->max_blocking_time.nanosec, 777u);
  // A sec written directly in reliability sets max_blocking_time too.
  record->_depth = 1;
  // The symbolic names stand in for numbers here, and both halves end up as 2147483647: INT32_MAX
  // for the signed sec and 0x7FFFFFFF for the unsigned nanosec.
  DDS_XMLQos_onEndReliabilityElement(record.get(), "sec", "DURATION_INFINITE_SEC", &context);
  DDS_XMLQos_onEndReliabilityElement(record.get(), "nanosec", "DURATION_INFINITE_NSEC", &context);
  EXPECT_EQ(reliability->max_blocking_time.sec, INT32_MAX);
  EXPECT_EQ(reliability->max_blocking_time.nanosec, 0x7FFFFFFFu);
  // The closing of the container itself changes nothing.
  DDS_XMLQos_onEndReliabilityElement(record.get(), "max_blocking_time", "", &context);
  EXPECT_EQ(reliability->max_blocking_time.sec, INT32_MAX);
  EXPECT_EQ(context.error, 0);
  // A refused enumerator leaves the field as it was.
  ApiLogCapture log;
  DDS_XMLQos_onEndReliabilityElement(record.get(), "kind", "BEST_EFFORT", &context);
  EXPECT_EQ(reliability->kind, DDS_RELIABLE_RELIABILITY_QOS);
}

TEST(XmlQosReliability, KindWithoutThePolicyIsAPrecondition) {
  struct Row {
    void (*handler)(DDS_XMLQos *, const char *, const char *, DDS_XMLContext *);
    DDS_XMLQosKind kind;
    const char *tag;
    const char *expression;
  };
  // Each handler is paired with a QoS kind that lacks its policy. The expected text holds the name
  // of the handler's own pointer and the expanded null constant, so it has to agree with the
  // logged expression character by character; renaming that pointer breaks the row.
  const Row rows[] = {
      {&DDS_XMLQos_onEndReliabilityElement, DDS_XML_PUBLISHER_QOS, "kind", "reliability == ((void *)0)"},
      {&DDS_XMLQos_onEndResourceLimitsElement, DDS_XML_PARTICIPANT_QOS, "max_samples",
       "resourceLimits == ((void *)0)"},
      {&DDS_XMLQos_onEndReaderDataLifecycleElement, DDS_XML_DATAWRITER_QOS, "sec",
       "readerDataLifecycle == ((void *)0)"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.expression);
    QosRecord record(row.kind);
    DDS_XMLContext context{};
    ApiLogCapture log;
    row.handler(record.get(), row.tag, "1", &context);
    EXPECT_EQ(context.error, 1);
    // The log tells the refusals apart. In the reliability row the text 1 would be refused as an
    // enumerator anyway, so the error flag alone would not prove that the missing policy was
    // noticed.
    EXPECT_TRUE(log.contains(std::string("!precondition: ") + row.expression));
  }
}

TEST(XmlQosReliability, ResourceLimitsMembers) {
  QosRecord record(DDS_XML_TOPIC_QOS);
  DDS_XMLContext context{};
  // A reference into the record, so the checks below see what the handler wrote; the line after it
  // takes a copy that stays at the starting values.
  DDS_ResourceLimitsQosPolicy &limits = record->qos.topic.resource_limits;
  const DDS_ResourceLimitsQosPolicy before = limits;
  // One context serves the six calls, and a single check of its flag afterwards covers them all.
  // The texts mix a symbolic length, decimal, hexadecimal and a negative number.
  DDS_XMLQos_onEndResourceLimitsElement(record.get(), "max_samples", "LENGTH_UNLIMITED", &context);
  DDS_XMLQos_onEndResourceLimitsElement(record.get(), "MAX_INSTANCES", "12", &context);
  DDS_XMLQos_onEndResourceLimitsElement(record.get(), "max_samples_per_instance", "7", &context);
  DDS_XMLQos_onEndResourceLimitsElement(record.get(), "initial_samples", "0x20", &context);
  DDS_XMLQos_onEndResourceLimitsElement(record.get(), "initial_instances", "3", &context);
  DDS_XMLQos_onEndResourceLimitsElement(record.get(), "instance_hash_buckets", "-5", &context);
  EXPECT_EQ(context.error, 0);
  EXPECT_EQ(limits.max_samples, -1);
  EXPECT_EQ(limits.max_instances, 12);
  EXPECT_EQ(limits.max_samples_per_instance, 7);
  // The text 0x20 is read as hexadecimal: 2 * 16 = 32.
  EXPECT_EQ(limits.initial_samples, 32);
  EXPECT_EQ(limits.initial_instances, 3);
  EXPECT_EQ(limits.instance_hash_buckets, -5);  // no range check here

  // A participant resource-limits member changes nothing.
  QosRecord other(DDS_XML_DATAWRITER_QOS);
  DDS_XMLQos_onEndResourceLimitsElement(other.get(), "max_partitions", "9", &context);
  EXPECT_EQ(context.error, 0);
  // The copy came from a topic record while this is a writer record, so the comparison also relies
  // on both kinds starting with the same resource limits.
  EXPECT_TRUE(DDS_ResourceLimitsQosPolicy_equals(&other->qos.writer.resource_limits, &before));

  ApiLogCapture log;
  DDS_XMLQos_onEndResourceLimitsElement(record.get(), "max_samples", "many", &context);
  EXPECT_EQ(context.error, 1);
  EXPECT_TRUE(log.contains("Parse error: integer expected"));
}

TEST(XmlQosReliability, ReaderDataLifecycleDelaysByEnclosingKind) {
  QosRecord record(DDS_XML_DATAREADER_QOS);
  DDS_XMLContext context{};
  // Bound by reference to follow the handler's writes, with a separate copy below to prove that
  // the delays not addressed stay put.
  DDS_ReaderDataLifecycleQosPolicy &lifecycle = record->qos.reader.reader_data_lifecycle;
  const DDS_ReaderDataLifecycleQosPolicy before = lifecycle;

  record->_depth = 2;
  // The handler chooses the delay from the member kind stored for the enclosing level, here level
  // 2. Changing this number between calls redirects the same sec and nanosec tags to another
  // delay.
  record.setMemberKind(2, kDisposedSamplesDelay);
  DDS_XMLQos_onEndReaderDataLifecycleElement(record.get(), "sec", "DURATION_INFINITE_SEC", &context);
  DDS_XMLQos_onEndReaderDataLifecycleElement(record.get(), "NANOSEC", "DURATION_INFINITE_NSEC", &context);
  EXPECT_EQ(context.error, 0);
  EXPECT_EQ(lifecycle.autopurge_disposed_samples_delay.sec, INT32_MAX);
  EXPECT_EQ(lifecycle.autopurge_disposed_samples_delay.nanosec, 0x7FFFFFFFu);
  // Only that delay changed.
  EXPECT_EQ(lifecycle.autopurge_nowriter_samples_delay.sec, before.autopurge_nowriter_samples_delay.sec);
  EXPECT_EQ(lifecycle.autopurge_disposed_instances_delay.sec, before.autopurge_disposed_instances_delay.sec);

  record.setMemberKind(2, kNowriterDelay);
  DDS_XMLQos_onEndReaderDataLifecycleElement(record.get(), "sec", "4", &context);
  record.setMemberKind(2, kDisposedInstancesDelay);
  DDS_XMLQos_onEndReaderDataLifecycleElement(record.get(), "nanosec", "-1", &context);
  EXPECT_EQ(lifecycle.autopurge_nowriter_samples_delay.sec, 4);
  // A negative nanosec is accepted and wraps in the unsigned field: -1 becomes 2^32 - 1 =
  // 4294967295.
  EXPECT_EQ(lifecycle.autopurge_disposed_instances_delay.nanosec, 4294967295u);
  // The delay's own closing changes nothing.
  DDS_XMLQos_onEndReaderDataLifecycleElement(record.get(), "autopurge_disposed_instances_delay", "", &context);
  EXPECT_EQ(context.error, 0);

  struct Row {
    int32_t depth;
    // Stored at level 2 in every row, whatever depth the row gives.
    int32_t enclosingKind;
    const char *text;
    const char *error;
  };
  // These rows fix the order of the checks: depth, then number, then enclosing kind. The value 82
  // is none of the three delay kinds 23, 24 and 25, so a valid number still finds no field to go
  // to.
  const Row refusals[] = {
      {1, 0, "abc", "!precondition: self->_depth < 2"},  // the depth is tested before the text
      {1, 0, "3", "!precondition: self->_depth < 2"},
      {2, 82, "abc", "integer expected"},                 // the text before the kind
      {2, 82, "1", "Parse error at line 0: field does not exist in qos policy"},
      {3, 0, "1", "Parse error at line 0: field does not exist in qos policy"},
  };
  for (const Row &row : refusals) {
    SCOPED_TRACE(row.error);
    QosRecord r(DDS_XML_DATAREADER_QOS);
    // Taken before the call, because a refused value must leave the delays as they were.
    const DDS_ReaderDataLifecycleQosPolicy untouched = r->qos.reader.reader_data_lifecycle;
    r->_depth = row.depth;
    r.setMemberKind(2, row.enclosingKind);
    DDS_XMLContext c{};
    ApiLogCapture log;
    DDS_XMLQos_onEndReaderDataLifecycleElement(r.get(), "sec", row.text, &c);
    EXPECT_EQ(c.error, 1);
    EXPECT_TRUE(log.contains(row.error));
    EXPECT_EQ(r->qos.reader.reader_data_lifecycle.autopurge_nowriter_samples_delay.sec,
              untouched.autopurge_nowriter_samples_delay.sec);
    EXPECT_EQ(r->qos.reader.reader_data_lifecycle.autopurge_disposed_samples_delay.sec,
              untouched.autopurge_disposed_samples_delay.sec);
  }
}

TEST(XmlQosReliability, ReceiverPoolMembersAndItsThread) {
  QosRecord record(DDS_XML_PARTICIPANT_QOS);
  DDS_XMLContext context{};
  // The thread settings are nested in this policy, so one handler serves both the pool's own
  // members and those of its thread.
  DDS_ReceiverPoolQosPolicy &pool = record->qos.participant.receiver_pool;
  record->_depth = 2;  // inside thread
  DDS_XMLQos_onEndReceiverPoolElement(record.get(), "priority", "THREAD_PRIORITY_ABOVE_NORMAL", &context);
  DDS_XMLQos_onEndReceiverPoolElement(record.get(), "mask", "STDIO | FLOATING_POINT", &context);
  // Closing the thread element is accepted with empty text; the priority and mask stored just
  // before must survive it.
  DDS_XMLQos_onEndReceiverPoolElement(record.get(), "thread", "", &context);
  record->_depth = 1;  // a stack_size directly in receiver_pool reaches the thread too
  DDS_XMLQos_onEndReceiverPoolElement(record.get(), "STACK_SIZE", "THREAD_STACK_SIZE_DEFAULT", &context);
  DDS_XMLQos_onEndReceiverPoolElement(record.get(), "buffer_size", "LENGTH_AUTO", &context);
  DDS_XMLQos_onEndReceiverPoolElement(record.get(), "buffer_alignment", "16", &context);
  EXPECT_EQ(context.error, 0);
  // Fetched from the library so that the stack size constant and the untouched max_receive_threads
  // are compared with the real defaults, not with numbers copied into the test.
  DDS_ReceiverPoolQosPolicy defaults;
  DDS_ReceiverPoolQosPolicy_get_default(&defaults);
  EXPECT_EQ(pool.thread.priority, 2);
  // The mask names are separated by a bar and combined: the two flags together give 0x3.
  EXPECT_EQ(pool.thread.mask, 0x3);
  EXPECT_EQ(pool.thread.stack_size, defaults.thread.stack_size);
  EXPECT_EQ(pool.buffer_size, -2);
  EXPECT_EQ(pool.buffer_alignment, 16);
  EXPECT_EQ(pool.max_receive_threads, defaults.max_receive_threads);

  ApiLogCapture log;
  DDS_XMLQos_onEndReceiverPoolElement(record.get(), "buffer_size", "big", &context);
  EXPECT_EQ(context.error, 1);
  EXPECT_TRUE(log.contains("integer expected"));

  QosRecord topic(DDS_XML_TOPIC_QOS);
  // The first context already carries an error from the refused buffer_size, so a second one is
  // needed to show that this call raises its own. The log capture is still the earlier one and
  // collects both messages.
  DDS_XMLContext other{};
  DDS_XMLQos_onEndReceiverPoolElement(topic.get(), "buffer_size", "1", &other);
  EXPECT_EQ(other.error, 1);
  EXPECT_TRUE(log.contains("!precondition: receiverPool == ((void *)0)"));
}

}  // namespace
