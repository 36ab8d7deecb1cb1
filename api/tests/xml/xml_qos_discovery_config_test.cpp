// The participant's discovery_config element: its own members called as the end-tag reader calls
// them, the plug-in mask, the hand-off to the readers of the nested endpoint settings, and whole
// documents read against a policy built by hand.
#include <gtest/gtest.h>

#include <string>

#include "api/tests/api_log_capture.h"
#include "api/tests/xml/xml_parser_fixture.h"
#include "api/tests/xml/xml_qos_entity_record.h"
#include "api/tests/xml/xml_qos_publication_document.h"
#include "api/xml/xml_discovery_config.h"
#include "api/xml/xml_qos.h"
#include "korvane/dds_discovery_config.h"
#include "korvane/dds_participant_qos.h"
#include "korvane/dds_string.h"
#include "platform/heap.h"
#include "xml/object.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::QosRecord;

// Calls the handler for the end tag of an element inside the member element of kind member (directly
// in discovery_config) whose enclosing element is of kind enclosing at depth.
void end(QosRecord &r, int32_t depth, int32_t member, int32_t enclosing, const char *tag, const char *text,
         DDS_XMLContext *context) {
  // Sets up in the record the nesting the parser would have built, then calls the handler. Slot 2
  // says which member of discovery_config the tag is in, and the slot at depth says which element
  // directly encloses it. At depth 2 both are the same slot, so enclosing is ignored and callers
  // pass 0; at depth 1 neither is set.
  r->_depth = depth;
  // Clears the slots from 2 upwards because one record serves many calls. Without this a kind left
  // in slot 2 or 3 by the call before could send the next tag to the wrong settings.
  for (int32_t d = 2; d < DDS_XMLQos_MEMBER_KIND_COUNT + 2; ++d) r.setMemberKind(d, 0);
  if (depth >= 2) r.setMemberKind(2, member);
  if (depth >= 3) r.setMemberKind(depth, enclosing);
  DDS_XMLQos_onEndDiscoveryConfigElement(r.get(), tag, text, context);
}

// Refers into the record, so a test sees later writes by the handler without asking again. It
// reads the participant QoS and is meant for records of that kind only.
DDS_DiscoveryConfigQosPolicy &policyOf(QosRecord &r) { return r->qos.participant.discovery_config; }

// The text is split at the bars, and each word is looked up by itself and adds its bits. A bad
// word sets the error but does not discard the good ones: SPDP|bogus still stores 0x1.
TEST(XmlQosDiscoveryConfig, PluginMaskWords) {
  struct Row {
    const char *text;
    DDS_DiscoveryConfigBuiltinPluginKindMask mask;
    int invalidReports;
  };
  // SPDP is 0x1, SEDP 0x2 and EDS 0x4, so SDP, which stands for the first two, is 0x3, and adding
  // EDS makes 0x7. Case and surrounding spaces do not matter, and the long prefix may be left out.
  // MASK_ALL has the low sixteen bits except 0x1000. An empty word is invalid too: the empty text
  // and the gap in SPDP||SEDP count as one report each.
  const Row rows[] = {
      {"SPDP|SEDP", 0x3, 0},
      {"SDP", 0x3, 0},
      {" sdp | eds ", 0x7, 0},
      {"MASK_DEFAULT|EDS", 0x7, 0},
      {"MASK_ALL", 0xEFFF, 0},
      {"DDS_DISCOVERYCONFIG_BUILTIN_PLUGIN_MASK_ALL", 0xEFFF, 0},
      {"discoveryconfig_builtin_spdp|DDS_DISCOVERYCONFIG_BUILTIN_EDS", 0x5, 0},
      {"MASK_NONE", 0x0, 0},
      {"SPDP|bogus", 0x1, 1},
      {"", 0x0, 1},
      {"SPDP||SEDP", 0x3, 1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(std::string("'") + row.text + "'");
    QosRecord r(DDS_XML_PARTICIPANT_QOS);
    policyOf(r).builtin_discovery_plugins = 0x1234;  // replaced, never or-ed into
    DDS_XMLContext context{};
    ApiLogCapture log;
    end(r, 1, 0, 0, "Builtin_Discovery_Plugins", row.text, &context);
    EXPECT_EQ(policyOf(r).builtin_discovery_plugins, row.mask);
    EXPECT_EQ(context.error, row.invalidReports == 0 ? 0 : 1);
    // The message spells the tag in lower case although the call used capitals, so it does not
    // echo the tag as written.
    EXPECT_EQ(log.count("The value associated to the tag 'builtin_discovery_plugins' is not valid"),
              row.invalidReports)
        << log.text();
  }

  // A text of 2048 characters is refused whole; one of 2047 is read.
  QosRecord r(DDS_XML_PARTICIPANT_QOS);
  // Kept because a text that is too long must leave the mask as it was, unlike a text with a bad
  // word, which still replaces it.
  const DDS_DiscoveryConfigBuiltinPluginKindMask before = policyOf(r).builtin_discovery_plugins;
  DDS_XMLContext context{};
  ApiLogCapture log;
  // Four letters and 2044 spaces make 2048 characters. The padding is spaces so that removing one
  // gives a text of 2047 that still reads as plain SPDP.
  std::string longText = "SPDP" + std::string(2044, ' ');
  ASSERT_EQ(longText.size(), 2048u);
  end(r, 1, 0, 0, "builtin_discovery_plugins", longText.c_str(), &context);
  EXPECT_EQ(context.error, 1);
  EXPECT_TRUE(log.contains("Parse error at line 0: builtin_discovery_plugins too long")) << log.text();
  EXPECT_EQ(policyOf(r).builtin_discovery_plugins, before);
  longText.pop_back();
  // A new context, since the error of the refused text is still set in the first.
  DDS_XMLContext context2{};
  end(r, 1, 0, 0, "builtin_discovery_plugins", longText.c_str(), &context2);
  EXPECT_EQ(context2.error, 0);
  EXPECT_EQ(policyOf(r).builtin_discovery_plugins, 0x1);
}

TEST(XmlQosDiscoveryConfig, OwnMembersAndDurations) {
  QosRecord r(DDS_XML_PARTICIPANT_QOS);
  DDS_DiscoveryConfigQosPolicy &dc = policyOf(r);
  DDS_XMLContext context{};
  ApiLogCapture log;

  // Two different values of each enumeration are written in turn, so at least one call has to
  // change the field whatever its default. The words are taken in either case, with or without the
  // DDS_ prefix.
  end(r, 1, 0, 0, "remote_participant_purge_kind", "no_remote_participant_purge", &context);
  EXPECT_EQ(dc.remote_participant_purge_kind, DDS_NO_REMOTE_PARTICIPANT_PURGE);
  end(r, 1, 0, 0, "REMOTE_PARTICIPANT_PURGE_KIND", "DDS_LIVELINESS_BASED_REMOTE_PARTICIPANT_PURGE", &context);
  EXPECT_EQ(dc.remote_participant_purge_kind, DDS_LIVELINESS_BASED_REMOTE_PARTICIPANT_PURGE);
  end(r, 1, 0, 0, "participant_message_reader_reliability_kind", "DDS_BEST_EFFORT_RELIABILITY_QOS", &context);
  EXPECT_EQ(dc.participant_message_reader_reliability_kind, DDS_BEST_EFFORT_RELIABILITY_QOS);
  end(r, 1, 0, 0, "participant_message_reader_reliability_kind", "reliable_reliability_qos", &context);
  EXPECT_EQ(dc.participant_message_reader_reliability_kind, DDS_RELIABLE_RELIABILITY_QOS);

  // Exact case only: the capitalised tags are ignored without a message.
  end(r, 1, 0, 0, "initial_participant_announcements", "0x20", &context);
  end(r, 1, 0, 0, "INITIAL_PARTICIPANT_ANNOUNCEMENTS", "99", &context);
  // 0x20 is 32. If the capitalised tag were taken, 99 would be here.
  EXPECT_EQ(dc.initial_participant_announcements, 32);
  end(r, 1, 0, 0, "ignore_default_domain_announcements", "false", &context);
  end(r, 1, 0, 0, "Ignore_Default_Domain_Announcements", "true", &context);
  EXPECT_EQ(dc.ignore_default_domain_announcements, DDS_BOOLEAN_FALSE);
  end(r, 1, 0, 0, "ignore_default_domain_announcements", "true", &context);
  EXPECT_EQ(dc.ignore_default_domain_announcements, DDS_BOOLEAN_TRUE);

  // Each duration member by its kind.
  struct Duration {
    int32_t kind;
    DDS_Duration_t *field;
  };
  // Kinds 54 to 62 in sequence, with the field each must reach. The pointers go into the record's
  // own policy, so r must outlive the table.
  const Duration durations[] = {
      {54, &dc.participant_liveliness_lease_duration},
      {55, &dc.participant_liveliness_assert_period},
      {56, &dc.max_liveliness_loss_detection_period},
      {57, &dc.min_initial_participant_announcement_period},
      {58, &dc.max_initial_participant_announcement_period},
      {59, &dc.default_domain_announcement_period},
      {60, &dc.locator_reachability_assert_period},
      {61, &dc.locator_reachability_lease_duration},
      {62, &dc.locator_reachability_change_detection_period},
  };
  for (const Duration &d : durations) {
    SCOPED_TRACE(d.kind);
    // Values come from the kind: 54 gives 154 s and 1054 ns. No two rows and no two halves share a
    // number, so a swapped field or half fails.
    const std::string sec = std::to_string(100 + d.kind);
    const std::string nanosec = std::to_string(1000 + d.kind);
    end(r, 2, d.kind, 0, "sec", sec.c_str(), &context);
    // Unlike the exact-case members above, the halves of a duration are taken in mixed case.
    end(r, 2, d.kind, 0, "NanoSec", nanosec.c_str(), &context);
    EXPECT_EQ(d.field->sec, 100 + d.kind);
    EXPECT_EQ(d.field->nanosec, static_cast<DDS_UnsignedLong>(1000 + d.kind));
  }
  end(r, 2, 59, 0, "sec", "DURATION_INFINITE_SEC", &context);
  EXPECT_EQ(dc.default_domain_announcement_period.sec, 0x7FFFFFFF);
  // Other tags and the containers are ignored.
  end(r, 1, 0, 0, "participant_liveliness_lease_duration", "", &context);
  end(r, 1, 0, 0, "no_such_member", "1", &context);
  EXPECT_EQ(context.error, 0) << log.text();
  // Leaves out the first letter so that both Error and error match.
  EXPECT_FALSE(log.contains("rror")) << log.text();
}

// Slot 2 selects the nested settings and the tag selects the member inside them. The rows of a
// table use the same tags, with a value made from the kind, so that only correct routing by kind
// can put each value in its place.
TEST(XmlQosDiscoveryConfig, NestedSettingsReachTheirOwnFields) {
  QosRecord r(DDS_XML_PARTICIPANT_QOS);
  DDS_DiscoveryConfigQosPolicy &dc = policyOf(r);
  DDS_XMLContext context{};
  ApiLogCapture log;

  // Built-in reader limits, each to its own field.
  end(r, 2, 63, 0, "max_samples", "11", &context);
  end(r, 2, 64, 0, "max_samples", "12", &context);
  end(r, 2, 65, 0, "max_samples", "13", &context);
  // The three limits share one tag, so 11, 12 and 13 in their fields prove that slot 2 chose
  // between them.
  EXPECT_EQ(dc.participant_reader_resource_limits.max_samples, 11);
  EXPECT_EQ(dc.publication_reader_resource_limits.max_samples, 12);
  EXPECT_EQ(dc.subscription_reader_resource_limits.max_samples, 13);

  // Reliable reader settings: a plain member and a duration inside one.
  struct ReaderRow {
    int32_t kind;
    DDS_RtpsReliableReaderProtocol_t *field;
  };
  const ReaderRow readers[] = {{66, &dc.publication_reader},
                               {67, &dc.subscription_reader},
                               {68, &dc.participant_message_reader},
                               {69, &dc.participant_proxy_reader},
                               {70, &dc.service_request_reader}};
  // Kind of nack_period inside a reader's settings, placed in slot 3 while slot 2 holds the
  // reader.
  const int32_t kNackPeriod = 19;
  for (const ReaderRow &row : readers) {
    SCOPED_TRACE(row.kind);
    const std::string value = std::to_string(200 + row.kind);
    // publication_reader, kind 66, gets 266 here at depth 2; the next call goes one level deeper
    // and puts the same number in the period's seconds.
    end(r, 2, row.kind, 0, "receive_window_size", value.c_str(), &context);
    end(r, 3, row.kind, kNackPeriod, "sec", value.c_str(), &context);
    EXPECT_EQ(row.field->receive_window_size, 200 + row.kind);
    EXPECT_EQ(row.field->nack_period.sec, 200 + row.kind);
  }
  struct WriterRow {
    int32_t kind;
    DDS_RtpsReliableWriterProtocol_t *field;
  };
  // The kinds are not consecutive: 72 and 74 lie between the writers and belong to data
  // lifecycles, which have their own table below. A loop over a range would hit them.
  const WriterRow writers[] = {{71, &dc.publication_writer},
                               {73, &dc.subscription_writer},
                               {75, &dc.participant_message_writer},
                               {76, &dc.participant_state_writer},
                               {77, &dc.service_request_writer}};
  const int32_t kHeartbeatPeriod = 3;
  for (const WriterRow &row : writers) {
    SCOPED_TRACE(row.kind);
    const std::string value = std::to_string(300 + row.kind);
    end(r, 2, row.kind, 0, "low_watermark", value.c_str(), &context);
    // The reader rows used sec, so nanosec here covers the other half of a nested duration. Writer
    // 71 gets 371.
    end(r, 3, row.kind, kHeartbeatPeriod, "nanosec", value.c_str(), &context);
    EXPECT_EQ(row.field->low_watermark, 300 + row.kind);
    EXPECT_EQ(row.field->heartbeat_period.nanosec, static_cast<DDS_UnsignedLong>(300 + row.kind));
  }
  // The three writer data lifecycles, their delays stored by the lifecycle reader without a
  // complaint from this one.
  struct LifecycleRow {
    int32_t kind;
    DDS_WriterDataLifecycleQosPolicy *field;
  };
  const LifecycleRow lifecycles[] = {{72, &dc.publication_writer_data_lifecycle},
                                     {74, &dc.subscription_writer_data_lifecycle},
                                     {78, &dc.service_request_writer_data_lifecycle}};
  for (const LifecycleRow &row : lifecycles) {
    SCOPED_TRACE(row.kind);
    const std::string value = std::to_string(400 + row.kind);
    end(r, 2, row.kind, 0, "autodispose_unregistered_instances", "false", &context);
    // The seconds go to one delay and the nanoseconds to the other, kind 25 for disposed
    // instances, so the checks below fail if the delays are mixed up. For lifecycle 72 both values
    // are 472.
    end(r, 3, row.kind, DDS_XMLQos_MEMBER_AUTOPURGE_UNREGISTERED_INSTANCES_DELAY, "sec", value.c_str(), &context);
    end(r, 3, row.kind, 25, "nanosec", value.c_str(), &context);
    EXPECT_EQ(row.field->autodispose_unregistered_instances, DDS_BOOLEAN_FALSE);
    EXPECT_EQ(row.field->autopurge_unregistered_instances_delay.sec, 400 + row.kind);
    EXPECT_EQ(row.field->autopurge_disposed_instances_delay.nanosec, static_cast<DDS_UnsignedLong>(400 + row.kind));
  }
  // The asynchronous publisher (member 53).
  end(r, 2, 53, 0, "disable_asynchronous_write", "true", &context);
  EXPECT_EQ(dc.asynchronous_publisher.disable_asynchronous_write, DDS_BOOLEAN_TRUE);
  // A tag the nested reader does not take falls through: the mask is still read there.
  end(r, 2, 71, 0, "builtin_discovery_plugins", "SPDP", &context);
  // Kind 71 is publication_writer, whose settings do not take this tag, so it goes on to
  // discovery_config's own members.
  EXPECT_EQ(dc.builtin_discovery_plugins, 0x1);
  EXPECT_EQ(context.error, 0) << log.text();
}

// The handler turns the kind in slot 2 into an index in _publishModeTarget, and the value then
// reaches the publish mode that belongs to it.
TEST(XmlQosDiscoveryConfig, PublishModesThroughTheTarget) {
  QosRecord r(DDS_XML_PARTICIPANT_QOS);
  DDS_DiscoveryConfigQosPolicy &dc = policyOf(r);
  DDS_XMLContext context{};
  ApiLogCapture log;
  struct Row {
    int32_t kind;
    int32_t target;
    DDS_PublishModeQosPolicy *field;
    const char *priority;
  };
  // Kinds and targets run in different orders: 51 is target 0, 50 is 1 and 52 is 2. An index
  // computed as kind minus 50 would swap the publication and subscription writers.
  const Row rows[] = {{51, 0, &dc.publication_writer_publish_mode, "5"},
                      {50, 1, &dc.subscription_writer_publish_mode, "6"},
                      {52, 2, &dc.service_request_writer_publish_mode, "7"}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.kind);
    end(r, 2, row.kind, 0, "kind", "ASYNCHRONOUS_PUBLISH_MODE_QOS", &context);
    EXPECT_EQ(r->_publishModeTarget, row.target);
    end(r, 2, row.kind, 0, "priority", row.priority, &context);
    EXPECT_EQ(row.field->kind, DDS_ASYNCHRONOUS_PUBLISH_MODE_QOS);
    EXPECT_EQ(row.field->priority, std::stoi(row.priority));
  }
  EXPECT_EQ(context.error, 0) << log.text();
  // This publish mode has no row in the table and must still be synchronous; a write meant for one
  // of the others would turn it asynchronous.
  EXPECT_EQ(dc.participant_state_writer_publish_mode.kind, DDS_SYNCHRONOUS_PUBLISH_MODE_QOS);
}

TEST(XmlQosDiscoveryConfig, Refusals) {
  struct Row {
    DDS_XMLQosKind kind;
    int32_t depth;
    int32_t member;
    int32_t enclosing;
    const char *tag;
    const char *text;
    const char *message;
  };
  const Row rows[] = {
      {DDS_XML_PARTICIPANT_QOS, 1, 0, 0, "remote_participant_purge_kind", "SOMETIMES",
       "The value associated to the tag 'remote_participant_purge_kind' is not valid"},
      {DDS_XML_PARTICIPANT_QOS, 1, 0, 0, "participant_message_reader_reliability_kind", "RELIABLE",
       "The value associated to the tag 'participant_message_reader_reliability_kind' is not valid"},
      {DDS_XML_PARTICIPANT_QOS, 1, 0, 0, "initial_participant_announcements", "x", "integer expected"},
      {DDS_XML_PARTICIPANT_QOS, 1, 0, 0, "ignore_default_domain_announcements", "maybe", "boolean expected"},
      // A sec directly in discovery_config, and under elements that have no duration here.
      {DDS_XML_PARTICIPANT_QOS, 1, 0, 0, "sec", "1", "Parse error at line 0: field does not exist in qos policy"},
      {DDS_XML_PARTICIPANT_QOS, 2, 53, 0, "nanosec", "1",
       "Parse error at line 0: field does not exist in qos policy"},
      {DDS_XML_PARTICIPANT_QOS, 3, 53, DDS_XMLQos_MEMBER_THREAD, "sec", "1",
       "Parse error at line 0: field does not exist in qos policy"},
      {DDS_XML_PARTICIPANT_QOS, 2, 54, 0, "sec", "soon", "integer expected"},
      {DDS_XML_PARTICIPANT_QOS, 2, 54, 0, "nanosec", "-", "integer expected"},
      // Errors of the nested readers are theirs; this reader stops after them.
      {DDS_XML_PARTICIPANT_QOS, 2, 63, 0, "max_samples", "lots", "integer expected"},
      {DDS_XML_PARTICIPANT_QOS, 2, 53, 0, "disable_asynchronous_write", "perhaps", "boolean expected"},
      {DDS_XML_PARTICIPANT_QOS, 2, 51, 0, "kind", "NO_SUCH_PUBLISH_MODE", "not valid"},
      {DDS_XML_PUBLISHER_QOS, 1, 0, 0, "builtin_discovery_plugins", "SDP",
       "!precondition: discoveryConfig == ((void *)0)"},
      {DDS_XML_DATAREADER_QOS, 2, 54, 0, "sec", "1", "!precondition: discoveryConfig == ((void *)0)"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(std::string(row.tag) + " " + row.text);
    QosRecord r(row.kind);
    DDS_XMLContext context{};
    ApiLogCapture log;
    end(r, row.depth, row.member, row.enclosing, row.tag, row.text, &context);
    EXPECT_EQ(context.error, 1);
    EXPECT_TRUE(log.contains(row.message)) << log.text();
    // This reader's own refusals store nothing (the nested readers' conversions, and the
    // count converted straight into its field, hold the failed conversion's result).
    if (row.kind == DDS_XML_PARTICIPANT_QOS && row.member != 63 && row.member != 53 && row.member != 51 &&
        std::string(row.tag) != "initial_participant_announcements") {
      // The record is new and the row is its only call, so equality with the defaults means that
      // nothing at all was stored.
      DDS_DiscoveryConfigQosPolicy defaults;
      DDS_DiscoveryConfigQosPolicy_get_default(&defaults);
      EXPECT_TRUE(DDS_DiscoveryConfigQosPolicy_equals(&defaults, &policyOf(r)));
      DDS_DiscoveryConfigQosPolicy_finalize(&defaults);
    }
  }
}

// A duration of a built-in writer's data lifecycle belongs to the lifecycle's reader alone: a
// refused half is reported once, not again by this reader's own duration table.
TEST(XmlQosDiscoveryConfig, LifecycleDurationRefusedOnce) {
  for (int32_t lifecycle : {72, 74, 78}) {
    SCOPED_TRACE(lifecycle);
    QosRecord r(DDS_XML_PARTICIPANT_QOS);
    DDS_XMLContext context{};
    ApiLogCapture log;
    // Kind 85 sits in slot 3 and the lifecycle in slot 2. The text fails as an integer wherever it
    // is converted, so it is the number of reports that tells whether the tag went on to a second
    // conversion.
    end(r, 3, lifecycle, 85, "sec", "soon", &context);
    EXPECT_EQ(context.error, 1);
    EXPECT_EQ(log.count("integer expected"), 1u) << log.text();
  }
}

class XmlQosDiscoveryConfigDocument : public korvane::test::QosDocumentTest {
 protected:
  // Hides the inherited document, so that parse and the refusal test below wrap their body in the
  // same participant_qos. That keeps the lines of refusals fixed: participant_qos is on 4 and the
  // body begins on 5.
  static std::string document(const std::string &body) {
    return QosDocumentTest::document("<participant_qos>\n" + body + "</participant_qos>\n");
  }
  DDS_XMLQos *parse(const std::string &body) { return QosDocumentTest::parse(document(body), "participant_qos"); }
};

// Writes the element with both halves given, so the arguments 101 and 1 yield 101 seconds and 1
// nanosecond, in the order of the initialiser {101, 1} used for the expected policy.
std::string duration(const char *tag, int sec, int nanosec) {
  return std::string("  <") + tag + "><sec>" + std::to_string(sec) + "</sec><nanosec>" + std::to_string(nanosec) +
         "</nanosec></" + tag + ">\n";
}

// The nine durations run from {101, 1} to {109, 9}, and settings of the same type get different
// numbers, so a value that reaches a neighbouring field breaks the comparison. Members not in the
// document must keep their defaults.
TEST_F(XmlQosDiscoveryConfigDocument, EveryMemberAgainstAHandBuiltQos) {
  std::string body = "<discovery_config>\n";
  body += duration("participant_liveliness_lease_duration", 101, 1);
  body += duration("participant_liveliness_assert_period", 102, 2);
  body += "  <remote_participant_purge_kind>NO_REMOTE_PARTICIPANT_PURGE</remote_participant_purge_kind>\n";
  body += duration("max_liveliness_loss_detection_period", 103, 3);
  body += "  <initial_participant_announcements>9</initial_participant_announcements>\n";
  body += duration("min_initial_participant_announcement_period", 104, 4);
  body += duration("max_initial_participant_announcement_period", 105, 5);
  body += "  <participant_reader_resource_limits><initial_samples>3</initial_samples>\n"
          "    <disable_fragmentation_support>true</disable_fragmentation_support></participant_reader_resource_limits>\n";
  // Mixes a plain member with a nested duration, the two depths for which the direct test fills
  // the slots by hand; here the parser has to build them.
  body += "  <publication_reader><receive_window_size>33</receive_window_size>\n"
          "    <nack_period><sec>6</sec><nanosec>7</nanosec></nack_period></publication_reader>\n";
  body += "  <publication_reader_resource_limits><max_samples>500</max_samples></publication_reader_resource_limits>\n";
  body += "  <subscription_reader><samples_per_app_ack>4</samples_per_app_ack></subscription_reader>\n";
  body += "  <subscription_reader_resource_limits><max_infos>600</max_infos></subscription_reader_resource_limits>\n";
  body += "  <publication_writer><low_watermark>1</low_watermark><high_watermark>2</high_watermark>\n"
          "    <heartbeat_period><sec>8</sec><nanosec>9</nanosec></heartbeat_period></publication_writer>\n";
  body += "  <publication_writer_data_lifecycle><autodispose_unregistered_instances>false</autodispose_unregistered_instances>\n"
          "    <autopurge_unregistered_instances_delay><sec>10</sec><nanosec>11</nanosec></autopurge_unregistered_instances_delay>\n"
          "  </publication_writer_data_lifecycle>\n";
  body += "  <subscription_writer><max_heartbeat_retries>12</max_heartbeat_retries></subscription_writer>\n";
  body += "  <subscription_writer_data_lifecycle>\n"
          "    <autopurge_disposed_instances_delay><sec>13</sec><nanosec>14</nanosec></autopurge_disposed_instances_delay>\n"
          "  </subscription_writer_data_lifecycle>\n";
  body += "  <builtin_discovery_plugins>SPDP|SEDP|EDS</builtin_discovery_plugins>\n";
  body += "  <participant_message_reader_reliability_kind>BEST_EFFORT_RELIABILITY_QOS"
          "</participant_message_reader_reliability_kind>\n";
  body += "  <participant_message_reader><receive_window_size>15</receive_window_size></participant_message_reader>\n";
  body += "  <participant_message_writer><heartbeats_per_max_samples>16</heartbeats_per_max_samples>"
          "</participant_message_writer>\n";
  // The two publish modes stand next to each other, so the target has to change from one element
  // to the next: 17 belongs to the publication writer, 18 to the subscription writer.
  body += "  <publication_writer_publish_mode><kind>ASYNCHRONOUS_PUBLISH_MODE_QOS</kind>\n"
          "    <flow_controller_name>my.flow</flow_controller_name><priority>17</priority>"
          "</publication_writer_publish_mode>\n";
  body += "  <subscription_writer_publish_mode><kind>ASYNCHRONOUS_PUBLISH_MODE_QOS</kind><priority>18</priority>"
          "</subscription_writer_publish_mode>\n";
  body += "  <asynchronous_publisher><disable_asynchronous_write>true</disable_asynchronous_write>\n"
          "    <thread><priority>19</priority></thread></asynchronous_publisher>\n";
  body += duration("default_domain_announcement_period", 106, 6);
  body += "  <ignore_default_domain_announcements>false</ignore_default_domain_announcements>\n";
  body += "  <service_request_writer><low_watermark>20</low_watermark></service_request_writer>\n";
  body += "  <service_request_writer_data_lifecycle><autodispose_unregistered_instances>true"
          "</autodispose_unregistered_instances></service_request_writer_data_lifecycle>\n";
  body += "  <service_request_writer_publish_mode><kind>ASYNCHRONOUS_PUBLISH_MODE_QOS</kind><priority>21</priority>"
          "</service_request_writer_publish_mode>\n";
  body += "  <service_request_reader><receive_window_size>22</receive_window_size></service_request_reader>\n";
  body += duration("locator_reachability_assert_period", 107, 7);
  body += duration("locator_reachability_lease_duration", 108, 8);
  body += duration("locator_reachability_change_detection_period", 109, 9);
  body += "  <participant_state_writer><low_watermark>23</low_watermark></participant_state_writer>\n";
  body += "  <participant_proxy_reader><receive_window_size>24</receive_window_size></participant_proxy_reader>\n";
  // The event policy follows the closing tag, to show that reading returns properly to the
  // participant's other policies.
  body += "</discovery_config>\n<event><max_count>25</max_count></event>\n";

  ApiLogCapture log;
  DDS_XMLQos *qos = parse(body);
  ASSERT_NE(qos, nullptr) << log.text();

  DDS_DomainParticipantQos expected;
  DDS_DomainParticipantQos_initialize(&expected);
  // The participant defaults come first, and the assignments below then mirror the document.
  DDS_DomainParticipantQos_get_defaultI(&expected);
  DDS_DiscoveryConfigQosPolicy &dc = expected.discovery_config;
  dc.participant_liveliness_lease_duration = {101, 1};
  dc.participant_liveliness_assert_period = {102, 2};
  dc.remote_participant_purge_kind = DDS_NO_REMOTE_PARTICIPANT_PURGE;
  dc.max_liveliness_loss_detection_period = {103, 3};
  dc.initial_participant_announcements = 9;
  dc.min_initial_participant_announcement_period = {104, 4};
  dc.max_initial_participant_announcement_period = {105, 5};
  dc.participant_reader_resource_limits.initial_samples = 3;
  dc.participant_reader_resource_limits.disable_fragmentation_support = DDS_BOOLEAN_TRUE;
  dc.publication_reader.receive_window_size = 33;
  dc.publication_reader.nack_period = {6, 7};
  dc.publication_reader_resource_limits.max_samples = 500;
  dc.subscription_reader.samples_per_app_ack = 4;
  dc.subscription_reader_resource_limits.max_infos = 600;
  dc.publication_writer.low_watermark = 1;
  dc.publication_writer.high_watermark = 2;
  dc.publication_writer.heartbeat_period = {8, 9};
  dc.publication_writer_data_lifecycle.autodispose_unregistered_instances = DDS_BOOLEAN_FALSE;
  dc.publication_writer_data_lifecycle.autopurge_unregistered_instances_delay = {10, 11};
  dc.subscription_writer.max_heartbeat_retries = 12;
  dc.subscription_writer_data_lifecycle.autopurge_disposed_instances_delay = {13, 14};
  dc.builtin_discovery_plugins = 0x7;
  dc.participant_message_reader_reliability_kind = DDS_BEST_EFFORT_RELIABILITY_QOS;
  dc.participant_message_reader.receive_window_size = 15;
  dc.participant_message_writer.heartbeats_per_max_samples = 16;
  dc.publication_writer_publish_mode.kind = DDS_ASYNCHRONOUS_PUBLISH_MODE_QOS;
  // The default name is one of the flow-controller constants: it is replaced, never freed.
  dc.publication_writer_publish_mode.flow_controller_name = DDS_String_dup("my.flow");
  dc.publication_writer_publish_mode.priority = 17;
  dc.subscription_writer_publish_mode.kind = DDS_ASYNCHRONOUS_PUBLISH_MODE_QOS;
  dc.subscription_writer_publish_mode.priority = 18;
  dc.asynchronous_publisher.disable_asynchronous_write = DDS_BOOLEAN_TRUE;
  dc.asynchronous_publisher.thread.priority = 19;
  dc.default_domain_announcement_period = {106, 6};
  dc.ignore_default_domain_announcements = DDS_BOOLEAN_FALSE;
  dc.service_request_writer.low_watermark = 20;
  dc.service_request_writer_data_lifecycle.autodispose_unregistered_instances = DDS_BOOLEAN_TRUE;
  dc.service_request_writer_publish_mode.kind = DDS_ASYNCHRONOUS_PUBLISH_MODE_QOS;
  dc.service_request_writer_publish_mode.priority = 21;
  dc.service_request_reader.receive_window_size = 22;
  dc.locator_reachability_assert_period = {107, 7};
  dc.locator_reachability_lease_duration = {108, 8};
  dc.locator_reachability_change_detection_period = {109, 9};
  dc.participant_state_writer.low_watermark = 23;
  dc.participant_proxy_reader.receive_window_size = 24;
  expected.event.max_count = 25;
  // Compared on its own first: if this passes and the next check fails, the difference lies
  // outside discovery_config.
  EXPECT_TRUE(DDS_DiscoveryConfigQosPolicy_equals(&dc, &DDS_XMLParticipantQos_get_dds_qos(qos)->discovery_config))
      << log.text();
  EXPECT_TRUE(DDS_DomainParticipantQos_equals(&expected, DDS_XMLParticipantQos_get_dds_qos(qos))) << log.text();
  // The duplicated flow controller name is part of expected by now, so it is left to this call to
  // release it.
  DDS_DomainParticipantQos_finalize(&expected);
}

TEST_F(XmlQosDiscoveryConfigDocument, RefusalsNameTheLine) {
  struct Row {
    const char *body;  // inside <participant_qos>, which opens on line 4
    const char *message;
  };
  const Row rows[] = {
      {"<discovery_config>\n\n<sec>1</sec></discovery_config>\n",
       "Parse error at line 7: field does not exist in qos policy"},
      {"<discovery_config>\n<builtin_discovery_plugins>SPDP|\nnope</builtin_discovery_plugins></discovery_config>\n",
       "Parse error at line 7: The value associated to the tag 'builtin_discovery_plugins' is not valid"},
      {"<discovery_config>\n<participant_liveliness_lease_duration>\n<sec>x</sec>"
       "</participant_liveliness_lease_duration></discovery_config>\n",
       "Parse error at line 7: integer expected"},
      {"<discovery_config>\n\n<remote_participant_purge_kind>X</remote_participant_purge_kind></discovery_config>\n",
       "Parse error at line 7: The value associated to the tag 'remote_participant_purge_kind' is not valid"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.body);
    ApiLogCapture log;
    // Goes to the parser directly, since what is expected is no tree at all and there is no
    // element to pick out of it.
    DDS_XMLObject *tree = korvane::test::XmlQosParser_parseString(parser_, document(row.body).c_str());
    EXPECT_EQ(tree, nullptr);
    if (tree != nullptr) korvane::test::XmlQosParser_freeTree(parser_, tree);
    EXPECT_TRUE(log.contains(row.message)) << log.text();
  }
}

}  // namespace
