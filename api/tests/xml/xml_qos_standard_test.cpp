// The end-element handlers of the standard policies, called directly with the element path the
// end-tag reader leaves: each member tag, value form and enumerator word, and the refusals.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>

#include "api/tests/api_log_capture.h"
#include "api/tests/xml/xml_qos_standard_fixture.h"
#include "api/xml/xml_qos.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::HandlerQos;

using Field = std::function<int64_t(DDS_XMLQos *)>;

// The field the row looks at, in the object's QoS structure.
#define WRITER(member) [](DDS_XMLQos *q) -> int64_t { return static_cast<int64_t>(q->qos.writer.member); }
#define READER(member) [](DDS_XMLQos *q) -> int64_t { return static_cast<int64_t>(q->qos.reader.member); }
#define TOPIC(member) [](DDS_XMLQos *q) -> int64_t { return static_cast<int64_t>(q->qos.topic.member); }

// The field keeps the kind's default.
constexpr int64_t kDefault = INT64_MIN;

struct Row {
  const char *name;
  DDS_XMLQosKind kind;
  DDS_XMLQosEndElementHandler handler;
  const char *tag;
  const char *text;
  int32_t depth;          // the enclosing element's depth (1: directly in the policy element)
  int32_t enclosingKind;  // its member kind
  Field field;
  int64_t expected;       // or kDefault
  const char *error;      // a text of the logged refusal, or null when nothing is logged
};

constexpr int32_t kTolerance = DDS_XMLQos_MEMBER_SOURCE_TIMESTAMP_TOLERANCE;

const Row kRows[] = {
    // deadline: a sec or nanosec anywhere in the element sets its period.
    {"deadline sec infinite", DDS_XML_DATAWRITER_QOS, DDS_XMLQos_onEndDeadlineElement, "sec", "DURATION_INFINITE_SEC", 2,
     0, WRITER(deadline.period.sec), 0x7FFFFFFF, nullptr},
    {"deadline nanosec infinite", DDS_XML_DATAREADER_QOS, DDS_XMLQos_onEndDeadlineElement, "NanoSec",
     "DURATION_INFINITE_NSEC", 2, 0, READER(deadline.period.nanosec), 0x7FFFFFFF, nullptr},
    {"deadline sec without period", DDS_XML_TOPIC_QOS, DDS_XMLQos_onEndDeadlineElement, "sec", "7", 1, 0,
     TOPIC(deadline.period.sec), 7, nullptr},
    {"deadline closing period", DDS_XML_TOPIC_QOS, DDS_XMLQos_onEndDeadlineElement, "period", "", 1, 0,
     TOPIC(deadline.period.sec), kDefault, nullptr},
    // latency_budget, lifespan.
    {"latency budget sec", DDS_XML_DATAREADER_QOS, DDS_XMLQos_onEndLatencyBudgetElement, "sec", "5", 2, 0,
     READER(latency_budget.duration.sec), 5, nullptr},
    {"latency budget closing duration", DDS_XML_DATAREADER_QOS, DDS_XMLQos_onEndLatencyBudgetElement, "duration", "",
     1, 0, READER(latency_budget.duration.sec), kDefault, nullptr},
    {"lifespan nanosec -1", DDS_XML_TOPIC_QOS, DDS_XMLQos_onEndLifespanElement, "nanosec", "-1", 2, 0,
     TOPIC(lifespan.duration.nanosec), 4294967295LL, nullptr},
    {"lifespan sec bad", DDS_XML_DATAWRITER_QOS, DDS_XMLQos_onEndLifespanElement, "sec", "abc", 2, 0,
     WRITER(lifespan.duration.sec), 0, "integer expected"},
    // liveliness.
    {"liveliness kind lower case", DDS_XML_DATAWRITER_QOS, DDS_XMLQos_onEndLivelinessElement, "kind",
     "manual_by_topic_liveliness_qos", 1, 0, WRITER(liveliness.kind), 2, nullptr},
    {"liveliness kind prefixed", DDS_XML_DATAREADER_QOS, DDS_XMLQos_onEndLivelinessElement, "KIND",
     "DDS_MANUAL_BY_PARTICIPANT_LIVELINESS_QOS", 1, 0, READER(liveliness.kind), 1, nullptr},
    {"liveliness kind automatic", DDS_XML_TOPIC_QOS, DDS_XMLQos_onEndLivelinessElement, "kind",
     "AUTOMATIC_LIVELINESS_QOS", 1, 0, TOPIC(liveliness.kind), 0, nullptr},
    {"liveliness assertions", DDS_XML_DATAWRITER_QOS, DDS_XMLQos_onEndLivelinessElement,
     "assertions_per_lease_duration", "0x10", 1, 0, WRITER(liveliness.assertions_per_lease_duration), 16, nullptr},
    {"liveliness lease sec", DDS_XML_DATAWRITER_QOS, DDS_XMLQos_onEndLivelinessElement, "sec", "LENGTH_UNLIMITED", 2,
     0, WRITER(liveliness.lease_duration.sec), -1, nullptr},
    {"liveliness kind doubled prefix", DDS_XML_DATAWRITER_QOS, DDS_XMLQos_onEndLivelinessElement, "kind",
     "DDS_DDS_AUTOMATIC_LIVELINESS_QOS", 1, 0, WRITER(liveliness.kind), kDefault,
     "The value associated to the tag 'kind' is not valid"},
    // ownership, ownership_strength.
    {"ownership exclusive", DDS_XML_DATAREADER_QOS, DDS_XMLQos_onEndOwnershipElement, "kind",
     "EXCLUSIVE_OWNERSHIP_QOS", 1, 0, READER(ownership.kind), 1, nullptr},
    {"ownership as a number", DDS_XML_DATAREADER_QOS, DDS_XMLQos_onEndOwnershipElement, "kind", "1", 1, 0,
     READER(ownership.kind), kDefault, "The value associated to the tag 'kind' is not valid"},
    {"ownership strength hexadecimal", DDS_XML_DATAWRITER_QOS, DDS_XMLQos_onEndOwnershipStrengthElement, "value",
     "0x20", 1, 0, WRITER(ownership_strength.value), 32, nullptr},
    {"ownership strength trailing letters", DDS_XML_DATAWRITER_QOS, DDS_XMLQos_onEndOwnershipStrengthElement, "value",
     "12abc", 1, 0, WRITER(ownership_strength.value), 12, nullptr},
    {"ownership strength other tag", DDS_XML_DATAWRITER_QOS, DDS_XMLQos_onEndOwnershipStrengthElement, "strength",
     "5", 1, 0, WRITER(ownership_strength.value), kDefault, nullptr},
    // history.
    {"history keep all lower case", DDS_XML_TOPIC_QOS, DDS_XMLQos_onEndHistoryElement, "kind", "keep_all_history_qos",
     1, 0, TOPIC(history.kind), 1, nullptr},
    {"history KEEP_ALL alone", DDS_XML_DATAWRITER_QOS, DDS_XMLQos_onEndHistoryElement, "kind", "KEEP_ALL", 1, 0,
     WRITER(history.kind), kDefault, "The value associated to the tag 'kind' is not valid"},
    {"history depth eleven nines", DDS_XML_DATAREADER_QOS, DDS_XMLQos_onEndHistoryElement, "depth", "99999999999", 1,
     0, READER(history.depth), INT32_MAX, nullptr},
    {"history refilter", DDS_XML_DATAREADER_QOS, DDS_XMLQos_onEndHistoryElement, "refilter",
     "DDS_ON_DEMAND_REFILTER_QOS", 1, 0, READER(history.refilter), 2, nullptr},
    {"history refilter bad", DDS_XML_DATAREADER_QOS, DDS_XMLQos_onEndHistoryElement, "refilter", "ALL", 1, 0,
     READER(history.refilter), kDefault, "The value associated to the tag 'refilter' is not valid"},
    // destination_order: its duration only from inside source_timestamp_tolerance.
    {"destination order kind", DDS_XML_DATAREADER_QOS, DDS_XMLQos_onEndDestinationOrderElement, "kind",
     "BY_SOURCE_TIMESTAMP_DESTINATIONORDER_QOS", 1, 0, READER(destination_order.kind), 1, nullptr},
    {"destination order scope", DDS_XML_TOPIC_QOS, DDS_XMLQos_onEndDestinationOrderElement, "scope",
     "dds_topic_scope_destinationorder_qos", 1, 0, TOPIC(destination_order.scope), 1, nullptr},
    {"destination order tolerance sec", DDS_XML_DATAWRITER_QOS, DDS_XMLQos_onEndDestinationOrderElement, "sec", "1",
     2, kTolerance, WRITER(destination_order.source_timestamp_tolerance.sec), 1, nullptr},
    {"destination order tolerance nanosec", DDS_XML_DATAWRITER_QOS, DDS_XMLQos_onEndDestinationOrderElement,
     "nanosec", "DURATION_INFINITE_NSEC", 2, kTolerance,
     WRITER(destination_order.source_timestamp_tolerance.nanosec), 0x7FFFFFFF, nullptr},
    {"destination order sec directly", DDS_XML_DATAWRITER_QOS, DDS_XMLQos_onEndDestinationOrderElement, "sec", "1", 1,
     0, WRITER(destination_order.source_timestamp_tolerance.sec), kDefault, "self->_depth < 2"},
    {"destination order bad sec directly", DDS_XML_DATAWRITER_QOS, DDS_XMLQos_onEndDestinationOrderElement, "sec",
     "abc", 1, 0, WRITER(destination_order.source_timestamp_tolerance.sec), kDefault, "self->_depth < 2"},
    {"destination order sec elsewhere", DDS_XML_DATAWRITER_QOS, DDS_XMLQos_onEndDestinationOrderElement, "sec", "1",
     2, DDS_XMLQos_MEMBER_MAX_FLUSH_DELAY, WRITER(destination_order.source_timestamp_tolerance.sec), kDefault,
     "Parse error at line 0: field does not exist in qos policy"},
    {"destination order bad nanosec inside", DDS_XML_DATAWRITER_QOS, DDS_XMLQos_onEndDestinationOrderElement,
     "nanosec", "x", 2, kTolerance, WRITER(destination_order.source_timestamp_tolerance.nanosec), kDefault,
     "integer expected"},
    {"destination order sec at the deepest level", DDS_XML_DATAWRITER_QOS, DDS_XMLQos_onEndDestinationOrderElement,
     "sec", "3", 10, kTolerance, WRITER(destination_order.source_timestamp_tolerance.sec), 3, nullptr},
    {"destination order sec past the path", DDS_XML_DATAWRITER_QOS, DDS_XMLQos_onEndDestinationOrderElement, "sec",
     "3", 12, kTolerance, WRITER(destination_order.source_timestamp_tolerance.sec), kDefault,
     "field does not exist in qos policy"},
    // durability, durability_service.
    {"durability persistent", DDS_XML_DATAREADER_QOS, DDS_XMLQos_onEndDurabilityElement, "kind",
     "PERSISTENT_DURABILITY_QOS", 1, 0, READER(durability.kind), 3, nullptr},
    {"durability transient local", DDS_XML_TOPIC_QOS, DDS_XMLQos_onEndDurabilityElement, "kind",
     "DDS_TRANSIENT_LOCAL_DURABILITY_QOS", 1, 0, TOPIC(durability.kind), 1, nullptr},
    {"direct communication 0", DDS_XML_DATAWRITER_QOS, DDS_XMLQos_onEndDurabilityElement, "direct_communication", "0",
     1, 0, WRITER(durability.direct_communication), 0, nullptr},
    {"direct communication YES", DDS_XML_DATAWRITER_QOS, DDS_XMLQos_onEndDurabilityElement, "direct_communication",
     "YES", 1, 0, WRITER(durability.direct_communication), 1, nullptr},
    {"direct communication 2", DDS_XML_DATAWRITER_QOS, DDS_XMLQos_onEndDurabilityElement, "direct_communication", "2",
     1, 0, WRITER(durability.direct_communication), kDefault, "boolean expected"},
    {"durability service history kind", DDS_XML_TOPIC_QOS, DDS_XMLQos_onEndDurabilityServiceElement, "history_kind",
     "KEEP_ALL_HISTORY_QOS", 1, 0, TOPIC(durability_service.history_kind), 1, nullptr},
    {"durability service max samples", DDS_XML_TOPIC_QOS, DDS_XMLQos_onEndDurabilityServiceElement, "max_samples",
     "LENGTH_UNLIMITED", 1, 0, TOPIC(durability_service.max_samples), -1, nullptr},
    {"durability service history depth", DDS_XML_DATAWRITER_QOS, DDS_XMLQos_onEndDurabilityServiceElement,
     "history_depth", "4", 1, 0, WRITER(durability_service.history_depth), 4, nullptr},
    {"durability service max instances", DDS_XML_DATAWRITER_QOS, DDS_XMLQos_onEndDurabilityServiceElement,
     "max_instances", "8", 1, 0, WRITER(durability_service.max_instances), 8, nullptr},
    {"durability service per instance", DDS_XML_DATAWRITER_QOS, DDS_XMLQos_onEndDurabilityServiceElement,
     "max_samples_per_instance", "2", 1, 0, WRITER(durability_service.max_samples_per_instance), 2, nullptr},
    {"durability service cleanup sec", DDS_XML_DATAWRITER_QOS, DDS_XMLQos_onEndDurabilityServiceElement, "sec",
     "DURATION_AUTO_SEC", 2, 0, WRITER(durability_service.service_cleanup_delay.sec), -1, nullptr},
    {"durability service cleanup nanosec", DDS_XML_DATAWRITER_QOS, DDS_XMLQos_onEndDurabilityServiceElement,
     "nanosec", "DURATION_AUTO_NSEC", 2, 0, WRITER(durability_service.service_cleanup_delay.nanosec), 0, nullptr},
    {"durability service closing delay", DDS_XML_DATAWRITER_QOS, DDS_XMLQos_onEndDurabilityServiceElement,
     "service_cleanup_delay", "", 1, 0, WRITER(durability_service.service_cleanup_delay.sec), kDefault, nullptr},
};

TEST(XmlQosStandardPolicies, EveryMemberFormAndRefusal) {
  for (const Row &row : kRows) {
    SCOPED_TRACE(row.name);
    HandlerQos fresh(row.kind);
    const int64_t defaultValue = row.field(fresh.get());
    HandlerQos qos(row.kind);
    qos.at(row.depth, row.enclosingKind);
    ApiLogCapture log;
    DDS_XMLContext context{};
    row.handler(qos.get(), row.tag, row.text, &context);
    EXPECT_EQ(row.field(qos.get()), row.expected == kDefault ? defaultValue : row.expected);
    EXPECT_EQ(context.error, row.error != nullptr ? 1 : 0);
    if (row.error != nullptr) {
      EXPECT_TRUE(log.contains(row.error)) << log.text();
      EXPECT_EQ(log.all().size(), 1u) << log.text();
    } else {
      EXPECT_TRUE(log.all().empty()) << log.text();
    }
  }
}

TEST(XmlQosStandardPolicies, DurationsCanBeInfiniteOrAuto) {
  HandlerQos qos(DDS_XML_DATAWRITER_QOS);
  qos.at(2, 0);
  DDS_XMLContext context{};
  DDS_XMLQos_onEndDeadlineElement(qos.get(), "sec", "DURATION_INFINITE_SEC", &context);
  DDS_XMLQos_onEndDeadlineElement(qos.get(), "nanosec", "DURATION_INFINITE_NSEC", &context);
  DDS_XMLQos_onEndLatencyBudgetElement(qos.get(), "sec", "DURATION_AUTO_SEC", &context);
  DDS_XMLQos_onEndLatencyBudgetElement(qos.get(), "nanosec", "DURATION_AUTO_NSEC", &context);
  EXPECT_EQ(context.error, 0);
  EXPECT_EQ(qos.get()->qos.writer.deadline.period.sec, 0x7FFFFFFF);
  EXPECT_EQ(qos.get()->qos.writer.deadline.period.nanosec, 0x7FFFFFFFu);
  EXPECT_EQ(qos.get()->qos.writer.latency_budget.duration.sec, -1);
  EXPECT_EQ(qos.get()->qos.writer.latency_budget.duration.nanosec, 0u);
}

// A handler reached for a kind without its policy refuses instead of writing into another kind's
// structure.
TEST(XmlQosStandardPolicies, KindWithoutThePolicyIsAPrecondition) {
  struct KindRow {
    DDS_XMLQosKind kind;
    DDS_XMLQosEndElementHandler handler;
    const char *test;
  };
  const KindRow rows[] = {
      {DDS_XML_DATAREADER_QOS, DDS_XMLQos_onEndOwnershipStrengthElement, "ownershipStrength == ((void *)0)"},
      {DDS_XML_TOPIC_QOS, DDS_XMLQos_onEndOwnershipStrengthElement, "ownershipStrength == ((void *)0)"},
      {DDS_XML_DATAREADER_QOS, DDS_XMLQos_onEndLifespanElement, "lifespan == ((void *)0)"},
      {DDS_XML_DATAREADER_QOS, DDS_XMLQos_onEndDurabilityServiceElement, "durabilityService == ((void *)0)"},
  };
  for (const KindRow &row : rows) {
    SCOPED_TRACE(row.test);
    HandlerQos qos(row.kind);
    ApiLogCapture log;
    DDS_XMLContext context{};
    row.handler(qos.get(), "value", "1", &context);
    EXPECT_EQ(context.error, 1);
    EXPECT_TRUE(log.contains(row.test)) << log.text();
  }
  // The participant kind has none of them; its union member is never touched.
  auto object = std::make_unique<DDS_XMLQos>();
  object->qosKind = DDS_XML_PARTICIPANT_QOS;
  const DDS_XMLQosEndElementHandler all[] = {
      DDS_XMLQos_onEndDeadlineElement,         DDS_XMLQos_onEndLatencyBudgetElement,
      DDS_XMLQos_onEndLifespanElement,         DDS_XMLQos_onEndLivelinessElement,
      DDS_XMLQos_onEndOwnershipElement,        DDS_XMLQos_onEndOwnershipStrengthElement,
      DDS_XMLQos_onEndHistoryElement,          DDS_XMLQos_onEndDestinationOrderElement,
      DDS_XMLQos_onEndDurabilityElement,       DDS_XMLQos_onEndDurabilityServiceElement,
  };
  ApiLogCapture log;
  for (DDS_XMLQosEndElementHandler handler : all) {
    DDS_XMLContext context{};
    handler(object.get(), "kind", "1", &context);
    EXPECT_EQ(context.error, 1);
  }
  EXPECT_EQ(log.count("!precondition"), 10) << log.text();
  EXPECT_TRUE(log.contains("durability == ((void *)0)")) << log.text();
}

}  // namespace
