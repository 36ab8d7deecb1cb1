// The discovery configuration policy: defaults (and the one value in which get_default and
// initialize differ), deep copies, both comparisons over every field, the checks, the XML form
// and the conversions into real discovery, liveliness, service and participant properties.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "api/qos/discovery_config.h"
#include "api/qos/qos_policy.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/qos/saved_text.h"
#include "discovery/sedp/sedp_plugin.h"
#include "discovery/spdp/spdp_plugin.h"
#include "korvane/dds_string.h"
#include "presentation/participant/inter_participant_channel.h"
#include "presentation/participant/participant_core.h"
#include "presentation/service/core/ps_service.h"

namespace korvane::test {
namespace {

// Exercises the discovery configuration policy as a value: its defaults, copying, comparing,
// checking, saving as XML and converting into the properties of other layers. Most tests start
// from a freshly constructed policy, change one or a few fields and read back a result, a log line
// or a converted property. ApiLogCapture collects the log for the scope it lives in, so its
// placement decides which calls a log assertion covers. Durations have more than one spelling of
// infinity; the constant here has both words at 0x7FFFFFFF, and several tests set it against
// {0x7FFFFFFF, 0}.
constexpr DDS_Duration_t kInfinite = {0x7FFFFFFF, 0x7FFFFFFFu};

// Gives the expected fraction through the library's own conversion, so tests need not hard-code
// its rounding. Where that would compare the conversion with itself, the tests add an absolute
// lower bound.
QEXNtpTime ntp(const DDS_Duration_t &d) {
  QEXNtpTime t;
  DDS_Duration_to_ntp_time(&d, &t);
  return t;
}

// Releases the old name before storing an owned duplicate. A caller that also wants another kind
// sets it after this call, since finalize runs first here.
void setName(DDS_PublishModeQosPolicy *policy, const char *name) {
  DDS_PublishModeQosPolicy_finalize(policy);
  policy->flow_controller_name = DDS_String_dup(name);
}

// Saves with a null tag name, for which the policy writes its own element, discovery_config. The
// text comes back even when the save stopped halfway, which the tests of unknown kinds depend on.
std::string saved(const DDS_DiscoveryConfigQosPolicy &p) {
  return savedText([&](QEXXMLSaveContext *dst) { DDS_DiscoveryConfigQosPolicy_save(&p, nullptr, dst); });
}

// ---------------------------------------------------------------------------------------------
// Defaults and copies
// ---------------------------------------------------------------------------------------------
TEST(ParticipantQosDiscoveryConfig, GetDefaultAndInitializeDifferOnlyInTheStateWritersRetries) {
  // Both objects are already initialized by their constructor, so the two calls below run on live
  // policies rather than on raw memory.
  DDS_DiscoveryConfigQosPolicy byDefault, initialized;
  DDS_DiscoveryConfigQosPolicy_get_default(&byDefault);
  DDS_DiscoveryConfigQosPolicy_initialize(&initialized);
  EXPECT_EQ(byDefault.participant_state_writer.max_heartbeat_retries, -1);
  EXPECT_EQ(initialized.participant_state_writer.max_heartbeat_retries, 10);
  // One differing field deep in a nested record, -1 against 10, is enough to make the policies
  // unequal.
  EXPECT_FALSE(DDS_DiscoveryConfigQosPolicy_equals(&byDefault, &initialized));
  // Levelling that one field must make the policies equal, which shows that the comparison finds
  // no second difference between the two ways of setting defaults.
  byDefault.participant_state_writer.max_heartbeat_retries = 10;
  EXPECT_TRUE(DDS_DiscoveryConfigQosPolicy_equals(&byDefault, &initialized));

  // A constructed policy is the initialized one.
  DDS_DiscoveryConfigQosPolicy constructed;
  EXPECT_TRUE(DDS_DiscoveryConfigQosPolicy_equals(&constructed, &initialized));
}

TEST(ParticipantQosDiscoveryConfig, DefaultValues) {
  // No initialize call is needed: the constructor fills in the values, and they are those of
  // initialize, not of get_default.
  DDS_DiscoveryConfigQosPolicy p;
  EXPECT_EQ(p.participant_liveliness_lease_duration.sec, 100);
  EXPECT_EQ(p.participant_liveliness_assert_period.sec, 30);
  EXPECT_EQ(p.remote_participant_purge_kind, DDS_LIVELINESS_BASED_REMOTE_PARTICIPANT_PURGE);
  EXPECT_EQ(p.max_liveliness_loss_detection_period.sec, 60);
  EXPECT_EQ(p.initial_participant_announcements, 5);
  EXPECT_EQ(p.participant_reader_resource_limits.initial_samples, 64);
  EXPECT_EQ(p.subscription_reader_resource_limits.max_samples_per_read, 1024);
  // Discovery readers: the reader defaults with no heartbeat response delay.
  for (const DDS_RtpsReliableReaderProtocol_t *r :
       {&p.publication_reader, &p.subscription_reader, &p.participant_message_reader, &p.service_request_reader,
        &p.participant_proxy_reader}) {
    EXPECT_EQ(r->max_heartbeat_response_delay.sec, 0);
    EXPECT_EQ(r->max_heartbeat_response_delay.nanosec, 0u);
    // 62500000 ns is 62.5 ms. The five discovery readers share these values, so a change to the
    // default of one reader shows up here.
    EXPECT_EQ(r->heartbeat_suppression_duration.nanosec, 62500000u);
    EXPECT_EQ(r->nack_period.sec, 5);
  }
  // Discovery writers: infinite virtual heartbeats, no NACK response delay, decrease factor 50.
  for (const DDS_RtpsReliableWriterProtocol_t *w :
       {&p.publication_writer, &p.subscription_writer, &p.service_request_writer, &p.participant_state_writer,
        &p.participant_message_writer}) {
    // Tested with the predicate because infinity has several spellings; comparing the seconds and
    // nanoseconds would tie the test to one of them.
    EXPECT_TRUE(DDS_Duration_is_infiniteI(&w->virtual_heartbeat_period));
    EXPECT_EQ(w->max_nack_response_delay.sec, 0);
    EXPECT_EQ(w->max_nack_response_delay.nanosec, 0u);
    EXPECT_EQ(w->send_window_decrease_factor, 50);
    // The state writer is in this list too and has 10 here, because the policy was constructed.
    // After get_default the same field would be -1.
    EXPECT_EQ(w->max_heartbeat_retries, 10);
  }
  EXPECT_EQ(p.publication_writer.heartbeat_period.sec, 3);
  EXPECT_EQ(p.publication_writer.heartbeats_per_max_samples, 8);
  EXPECT_EQ(p.publication_writer.max_bytes_per_nack_response, 131072);
  // The participant message writer departs from the other writers: its four periods are 1 s where
  // the publication writer's heartbeat period is 3 s, and one NACK response carries at most 9216
  // bytes instead of 131072.
  EXPECT_EQ(p.participant_message_writer.heartbeat_period.sec, 1);
  EXPECT_EQ(p.participant_message_writer.fast_heartbeat_period.sec, 1);
  EXPECT_EQ(p.participant_message_writer.late_joiner_heartbeat_period.sec, 1);
  EXPECT_EQ(p.participant_message_writer.send_window_update_period.sec, 1);
  EXPECT_EQ(p.participant_message_writer.heartbeats_per_max_samples, 1);
  EXPECT_EQ(p.participant_message_writer.max_bytes_per_nack_response, 9216);
  for (const DDS_WriterDataLifecycleQosPolicy *l : {&p.publication_writer_data_lifecycle,
                                                    &p.subscription_writer_data_lifecycle,
                                                    &p.service_request_writer_data_lifecycle}) {
    // Disposal is automatic, yet disposed instances stay for an infinite delay, while unregistered
    // ones may be purged after 0 s.
    EXPECT_TRUE(l->autodispose_unregistered_instances);
    EXPECT_EQ(l->autopurge_unregistered_instances_delay.sec, 0);
    EXPECT_TRUE(DDS_Duration_is_infiniteI(&l->autopurge_disposed_instances_delay));
  }
  EXPECT_EQ(p.redundant_edp_plugins, -1);
  EXPECT_EQ(p.builtin_discovery_plugins, DDS_DISCOVERYCONFIG_BUILTIN_SDP);
  EXPECT_EQ(p.participant_message_reader_reliability_kind, DDS_RELIABLE_RELIABILITY_QOS);
  for (const DDS_PublishModeQosPolicy *m :
       {&p.publication_writer_publish_mode, &p.subscription_writer_publish_mode,
        &p.service_request_writer_publish_mode, &p.participant_state_writer_publish_mode}) {
    EXPECT_EQ(m->kind, DDS_SYNCHRONOUS_PUBLISH_MODE_QOS);
    // EXPECT_EQ on two char pointers compares addresses, not text. The default name is therefore
    // the shared constant itself and not a duplicate, unlike a name stored by setName.
    EXPECT_EQ(m->flow_controller_name, DDS_DEFAULT_FLOW_CONTROLLER_NAME);
  }
  EXPECT_EQ(p.default_domain_announcement_period.sec, 30);
  EXPECT_TRUE(p.ignore_default_domain_announcements);
  EXPECT_EQ(p.locator_reachability_assert_period.sec, 20);
  EXPECT_TRUE(DDS_Duration_is_infiniteI(&p.locator_reachability_lease_duration));
  EXPECT_EQ(p.locator_reachability_change_detection_period.sec, 60);
  EXPECT_FALSE(p.sedp_rely_on_spdp_only);
  EXPECT_TRUE(p.publication_writer_push_on_write && p.subscription_writer_push_on_write &&
              p.participant_state_writer_push_on_write);
  EXPECT_EQ(p.participant_proxy_reader_fragmentation_resource_limits.max_fragmented_samples, 1024);
  // The three sample limits nest: 4 allocated at first, at most 256 for one remote writer, 1024 in
  // total.
  EXPECT_EQ(p.participant_proxy_reader_fragmentation_resource_limits.initial_fragmented_samples, 4);
  EXPECT_EQ(p.participant_proxy_reader_fragmentation_resource_limits.max_fragmented_samples_per_remote_writer, 256);
  EXPECT_EQ(p.participant_proxy_reader_fragmentation_resource_limits.max_fragments_per_sample, -1);
  EXPECT_TRUE(p.participant_proxy_reader_fragmentation_resource_limits.dynamically_allocate_fragmented_samples);
  EXPECT_EQ(p.plugin_promiscuity_kind, 1);

  ApiLogCapture log;
  // The defaults must pass their own rules without a log line; the later rule tests rely on this,
  // since they break a default policy in one place and expect that place to be reported.
  EXPECT_TRUE(DDS_DiscoveryConfigQosPolicy_is_consistent(&p, nullptr));
  EXPECT_TRUE(log.all().empty()) << log.text();
}

TEST(ParticipantQosDiscoveryConfig, CopiesOwnTheirNamesAndThreads) {
  // Declared outside the block so that it outlives the source; a copy that shared pointers would
  // read released memory after the block.
  DDS_DiscoveryConfigQosPolicy target;
  {
    DDS_DiscoveryConfigQosPolicy source;
    setName(&source.service_request_writer_publish_mode, "paced");
    setName(&source.participant_state_writer_publish_mode, "state");
    // Set after setName, whose finalize would otherwise run later than this assignment.
    source.service_request_writer_publish_mode.kind = DDS_ASYNCHRONOUS_PUBLISH_MODE_QOS;
    source.initial_participant_announcements = 9;
    source.participant_proxy_reader_fragmentation_resource_limits.max_fragments_per_sample = 17;
    // Plain numbers, a nested record and the asynchronous publisher settings are changed along
    // with the names, so the copy is tested on each kind of content.
    source.asynchronous_publisher.disable_asynchronous_batch = DDS_BOOLEAN_TRUE;
    target = source;
    EXPECT_TRUE(DDS_DiscoveryConfigQosPolicy_equals(&target, &source));
    // Equal text at different addresses: the assignment duplicated the name instead of taking over
    // the pointer.
    EXPECT_NE(target.service_request_writer_publish_mode.flow_controller_name,
              source.service_request_writer_publish_mode.flow_controller_name);
  }
  // The source is gone: the target reads its own copies.
  EXPECT_STREQ(target.service_request_writer_publish_mode.flow_controller_name, "paced");
  EXPECT_STREQ(target.participant_state_writer_publish_mode.flow_controller_name, "state");
  EXPECT_EQ(target.initial_participant_announcements, 9);
  EXPECT_EQ(target.participant_proxy_reader_fragmentation_resource_limits.max_fragments_per_sample, 17);
  EXPECT_TRUE(target.asynchronous_publisher.disable_asynchronous_batch);

  // Finalize twice and re-initialize: nothing is released twice or left behind.
  DDS_DiscoveryConfigQosPolicy_finalize(&target);
  // The second call finds a policy that holds no name of its own any more and must cope with that.
  // The destructor at the end of the test is one more release to survive.
  DDS_DiscoveryConfigQosPolicy_finalize(&target);
  DDS_DiscoveryConfigQosPolicy_initialize(&target);
  // The address of the shared default name is back, so no trace of "paced" remains after the new
  // initialize.
  EXPECT_EQ(target.service_request_writer_publish_mode.flow_controller_name, DDS_DEFAULT_FLOW_CONTROLLER_NAME);

  // A null on either side makes the copy return null, so a caller can detect the failure from the
  // result alone.
  EXPECT_EQ(DDS_DiscoveryConfigQosPolicy_copy(nullptr, &target), nullptr);
  EXPECT_EQ(DDS_DiscoveryConfigQosPolicy_copy(&target, nullptr), nullptr);
}

TEST(ParticipantQosDiscoveryConfig, NullPolicyIsABadParameter) {
  // The three functions have the same signature, which lets the braced list deduce one function
  // pointer type and the body run once for each.
  for (auto op : {DDS_DiscoveryConfigQosPolicy_get_default, DDS_DiscoveryConfigQosPolicy_initialize,
                  DDS_DiscoveryConfigQosPolicy_finalize}) {
    ApiLogCapture log;
    // These functions return nothing that is tested here, so the log line naming the parameter
    // self is the evidence that null was noticed.
    op(nullptr);
    EXPECT_NE(log.text().find("ERROR: Bad parameter: self"), std::string::npos) << log.text();
  }
}

// ---------------------------------------------------------------------------------------------
// Comparisons: every field, changed alone
// ---------------------------------------------------------------------------------------------
struct FieldChange {
  // It is matched against log text, so it keeps the log's spelling even where the member is
  // spelled differently: participant_reader_reesource_limits stands for
  // participant_reader_resource_limits.
  const char *field;  // the name the reporting comparison logs
  // Applied to a default policy. It has to set a value other than the default, or the two policies
  // would stay equal and the comparison tests would fail.
  std::function<void(DDS_DiscoveryConfigQosPolicy &)> change;
};

// The table is a function-local static, built on the first call and then shared, so callers get a
// reference that stays valid for the whole run.
const std::vector<FieldChange> &everyFieldChange() {
  using P = DDS_DiscoveryConfigQosPolicy;
  // For a nested record, changing one inner field is enough to prove that the outer comparison
  // descends into it. Values are picked against the defaults, such as 99 s for a lease of 100 s.
  // The reachability lease changes only its nanoseconds to 0: it is still infinite as a time but
  // differs as a pair of words, which both comparisons must notice.
  static const std::vector<FieldChange> changes = {
      {"participant_liveliness_lease_duration", [](P &p) { p.participant_liveliness_lease_duration.sec = 99; }},
      {"participant_liveliness_assert_period", [](P &p) { p.participant_liveliness_assert_period.nanosec = 1; }},
      {"remote_participant_purge_kind", [](P &p) { p.remote_participant_purge_kind = DDS_NO_REMOTE_PARTICIPANT_PURGE; }},
      {"max_liveliness_loss_detection_period", [](P &p) { p.max_liveliness_loss_detection_period.sec = 61; }},
      {"initial_participant_announcements", [](P &p) { p.initial_participant_announcements = 6; }},
      {"min_initial_participant_announcement_period",
       [](P &p) { p.min_initial_participant_announcement_period.sec = 0; }},
      {"max_initial_participant_announcement_period",
       [](P &p) { p.max_initial_participant_announcement_period.sec = 2; }},
      {"participant_reader_reesource_limits", [](P &p) { p.participant_reader_resource_limits.max_samples = 7; }},
      {"publication_reader", [](P &p) { p.publication_reader.receive_window_size = 7; }},
      {"publication_reader_reesource_limits",
       [](P &p) { p.publication_reader_resource_limits.dynamically_allocate_fragmented_samples = DDS_BOOLEAN_FALSE; }},
      {"subscription_reader", [](P &p) { p.subscription_reader.samples_per_app_ack = 2; }},
      {"subscription_reader_reesource_limits", [](P &p) { p.subscription_reader_resource_limits.initial_infos = 3; }},
      {"publication_writer", [](P &p) { p.publication_writer.high_watermark = 2; }},
      {"publication_writer_data_lifecycle",
       [](P &p) { p.publication_writer_data_lifecycle.autodispose_unregistered_instances = DDS_BOOLEAN_FALSE; }},
      {"subscription_writer", [](P &p) { p.subscription_writer.multicast_resend_threshold = 3; }},
      {"subscription_writer_data_lifecycle",
       [](P &p) { p.subscription_writer_data_lifecycle.autopurge_unregistered_instances_delay.sec = 4; }},
      {"redundant_edp_plugins", [](P &p) { p.redundant_edp_plugins = 2; }},
      {"builtin_discovery_plugins", [](P &p) { p.builtin_discovery_plugins = 1; }},
      {"publication_writer_publish_mode", [](P &p) { p.publication_writer_publish_mode.priority = 3; }},
      {"subscription_writer_publish_mode", [](P &p) { setName(&p.subscription_writer_publish_mode, "other"); }},
      {"asynchronous_publisher",
       [](P &p) { p.asynchronous_publisher.disable_topic_query_publication = DDS_BOOLEAN_TRUE; }},
      {"default_domain_announcement_period", [](P &p) { p.default_domain_announcement_period.sec = 31; }},
      {"ignore_default_domain_announcements",
       [](P &p) { p.ignore_default_domain_announcements = DDS_BOOLEAN_FALSE; }},
      {"participant_message_reader_reliability_kind",
       [](P &p) { p.participant_message_reader_reliability_kind = DDS_BEST_EFFORT_RELIABILITY_QOS; }},
      {"participant_message_reader", [](P &p) { p.participant_message_reader.nack_period.sec = 6; }},
      {"participant_message_writer", [](P &p) { p.participant_message_writer.low_watermark = 1; }},
      {"service_request_reader", [](P &p) { p.service_request_reader.round_trip_time.nanosec = 5; }},
      {"service_request_writer", [](P &p) { p.service_request_writer.min_send_window_size = 4; }},
      {"service_request_writer_publish_mode",
       [](P &p) { p.service_request_writer_publish_mode.kind = DDS_ASYNCHRONOUS_PUBLISH_MODE_QOS; }},
      {"service_request_writer_data_lifecycle",
       [](P &p) { p.service_request_writer_data_lifecycle.autopurge_disposed_instances_delay = {8, 0}; }},
      {"locator_reachability_assert_period", [](P &p) { p.locator_reachability_assert_period.sec = 21; }},
      {"locator_reachability_lease_duration", [](P &p) { p.locator_reachability_lease_duration.nanosec = 0; }},
      {"locator_reachability_change_detection_period",
       [](P &p) { p.locator_reachability_change_detection_period.sec = 59; }},
      {"sedp_rely_on_spdp_only", [](P &p) { p.sedp_rely_on_spdp_only = DDS_BOOLEAN_TRUE; }},
      {"publication_writer_latency_budget", [](P &p) { p.publication_writer_latency_budget.duration.sec = 1; }},
      {"publication_writer_push_on_write", [](P &p) { p.publication_writer_push_on_write = DDS_BOOLEAN_FALSE; }},
      {"subscription_writer_latency_budget",
       [](P &p) { p.subscription_writer_latency_budget.duration.nanosec = 1; }},
      {"subscription_writer_push_on_write", [](P &p) { p.subscription_writer_push_on_write = DDS_BOOLEAN_FALSE; }},
      {"participant_state_writer", [](P &p) { p.participant_state_writer.max_heartbeat_retries = 11; }},
      {"participant_state_writer_latency_budget",
       [](P &p) { p.participant_state_writer_latency_budget.duration.sec = 2; }},
      {"participant_state_writer_push_on_write",
       [](P &p) { p.participant_state_writer_push_on_write = DDS_BOOLEAN_FALSE; }},
      {"participant_state_writer_publish_mode",
       [](P &p) { setName(&p.participant_state_writer_publish_mode, "state"); }},
      {"participant_proxy_reader", [](P &p) { p.participant_proxy_reader.app_ack_period.sec = 9; }},
      {"participant_proxy_reader_fragmentation_resource_limits",
       [](P &p) { p.participant_proxy_reader_fragmentation_resource_limits.initial_fragmented_samples = 5; }},
      {"plugin_promiscuity_kind", [](P &p) { p.plugin_promiscuity_kind = 0xFFFF; }},
  };
  return changes;
}

TEST(ParticipantQosDiscoveryConfig, EveryFieldChangedAloneIsUnequalForBothComparisons) {
  // 45 fields besides the nested records' own fields; each one is seen by both comparisons.
  EXPECT_EQ(everyFieldChange().size(), 45u);
  // Nothing derives the table from the policy's declaration. A new policy field needs an entry
  // there and a new count above, otherwise it goes untested here.
  for (const FieldChange &c : everyFieldChange()) {
    SCOPED_TRACE(c.field);
    // Two default policies start out equal, so whatever the comparisons report comes from the
    // single change.
    DDS_DiscoveryConfigQosPolicy base, changed;
    c.change(changed);
    {
      // This comparison is the silent one: it must find the difference in both argument orders and
      // log nothing. The inner scope ends this capture before the next begins, which keeps the
      // lines read below to the reporting comparison.
      ApiLogCapture log;
      EXPECT_FALSE(DDS_DiscoveryConfigQosPolicy_equals(&base, &changed));
      EXPECT_FALSE(DDS_DiscoveryConfigQosPolicy_equals(&changed, &base));
      EXPECT_TRUE(log.all().empty()) << log.text();
    }
    ApiLogCapture log;
    EXPECT_FALSE(DDS_DiscoveryConfigQosPolicy_is_discovery_qos_equalI(&base, &changed));
    // The reporting comparison writes "!equal " and the field name, except for
    // plugin_promiscuity_kind, where the line has just "!" and the name.
    const std::string expected = std::string(strcmp(c.field, "plugin_promiscuity_kind") == 0 ? "!" : "!equal ") +
                                 c.field;
    const std::vector<std::string> lines = log.all();
    // Stops the test here when nothing was logged, because back() on an empty vector is undefined.
    ASSERT_FALSE(lines.empty());
    // The nested comparisons log their field first; the policy's own line comes last.
    EXPECT_NE(lines.back().find(expected), std::string::npos) << log.text();
    // Pins the exception from the other side: the line for this field must not contain "!equal "
    // anywhere, so a change to the common wording would be caught.
    if (strcmp(c.field, "plugin_promiscuity_kind") == 0) {
      EXPECT_EQ(lines.back().find("!equal "), std::string::npos) << log.text();
    }
  }
  DDS_DiscoveryConfigQosPolicy a, b;
  // The counterpart of the loop: with no change both comparisons must say equal, so a comparison
  // that returned false throughout would not pass.
  EXPECT_TRUE(DDS_DiscoveryConfigQosPolicy_equals(&a, &b));
  EXPECT_TRUE(DDS_DiscoveryConfigQosPolicy_is_discovery_qos_equalI(&a, &b));
  // Two nulls count as equal, and a policy against null as unequal, without dereferencing the
  // null.
  EXPECT_TRUE(DDS_DiscoveryConfigQosPolicy_equals(nullptr, nullptr));
  EXPECT_FALSE(DDS_DiscoveryConfigQosPolicy_equals(&a, nullptr));
}

TEST(ParticipantQosDiscoveryConfig, TwoInfiniteLeasesAreTheSameTimeButNotTheSameWords) {
  DDS_DiscoveryConfigQosPolicy a, b;
  // Same seconds, different nanoseconds: 0 here against 0x7FFFFFFF in kInfinite. Either one counts
  // as infinite.
  a.participant_liveliness_lease_duration = {0x7FFFFFFF, 0};
  b.participant_liveliness_lease_duration = kInfinite;
  // The reporting comparison treats the leases as times, so the two infinities match. The silent
  // one compares the stored words and sees 0 against 0x7FFFFFFF.
  EXPECT_TRUE(DDS_DiscoveryConfigQosPolicy_is_discovery_qos_equalI(&a, &b));
  EXPECT_FALSE(DDS_DiscoveryConfigQosPolicy_equals(&a, &b));
  // The locator reachability lease compares word by word in both.
  a.participant_liveliness_lease_duration = b.participant_liveliness_lease_duration;
  // The participant leases were made identical just above, so this is now the sole difference. The
  // same pair of infinities that matched before must be reported here.
  a.locator_reachability_lease_duration = {0x7FFFFFFF, 0};
  ApiLogCapture log;
  EXPECT_FALSE(DDS_DiscoveryConfigQosPolicy_is_discovery_qos_equalI(&a, &b));
  EXPECT_NE(log.text().find("!equal locator_reachability_lease_duration"), std::string::npos) << log.text();
}

// ---------------------------------------------------------------------------------------------
// Consistency
// ---------------------------------------------------------------------------------------------
TEST(ParticipantQosDiscoveryConfig, ConsistencyRules) {
  using P = DDS_DiscoveryConfigQosPolicy;
  // Each row breaks or stretches a single rule from the defaults. The assert period must be below
  // the lease: 100 s against a lease of 100 s fails, 99 s passes. The lease has to be positive and
  // at most 365 * 86400 = 31536000 s, so one nanosecond more fails and so does infinity.
  // Announcements run from 0 to 1000000, with the values just outside both ends refused.
  const struct {
    const char *what;
    std::function<void(P &)> change;
    // For a nested record the text names the policy's field, not the inner field that was wrong:
    // max_samples_per_read = 0 is reported as publication_reader_resource_limits.
    const char *message;  // null: consistent
  } cases[] = {
      {"assert period equal to the lease",
       [](P &p) { p.participant_liveliness_assert_period = {100, 0}; },
       "inconsistent QoS policies: participant_liveliness_assert_period and participant_liveliness_lease_duration"},
      {"assert period just below the lease", [](P &p) { p.participant_liveliness_assert_period = {99, 0}; }, nullptr},
      {"lease of a year", [](P &p) { p.participant_liveliness_lease_duration = {31536000, 0}; }, nullptr},
      {"lease of a year and 1 ns", [](P &p) { p.participant_liveliness_lease_duration = {31536000, 1}; },
       "inconsistent QoS policy: participant_liveliness_lease_duration"},
      {"infinite lease", [](P &p) { p.participant_liveliness_lease_duration = kInfinite; },
       "inconsistent QoS policy: participant_liveliness_lease_duration"},
      {"zero lease", [](P &p) { p.participant_liveliness_lease_duration = {0, 0}; },
       "inconsistent QoS policy: participant_liveliness_lease_duration"},
      {"purge kind 2", [](P &p) { p.remote_participant_purge_kind = static_cast<DDS_RemoteParticipantPurgeKind>(2); },
       "inconsistent QoS policy: remote_participant_purge_kind"},
      {"0 announcements", [](P &p) { p.initial_participant_announcements = 0; }, nullptr},
      {"1000000 announcements", [](P &p) { p.initial_participant_announcements = 1000000; }, nullptr},
      {"-1 announcements", [](P &p) { p.initial_participant_announcements = -1; },
       "inconsistent QoS policy: initial_participant_announcements"},
      {"1000001 announcements", [](P &p) { p.initial_participant_announcements = 1000001; },
       "inconsistent QoS policy: initial_participant_announcements"},
      {"announcement periods out of order", [](P &p) { p.min_initial_participant_announcement_period = {2, 0}; },
       "inconsistent QoS policies: min_initial_participant_announcement_period and "
       "max_initial_participant_announcement_period"},
      {"publication reader limits", [](P &p) { p.publication_reader_resource_limits.max_samples_per_read = 0; },
       "inconsistent QoS policy: publication_reader_resource_limits"},
      {"subscription writer", [](P &p) { p.subscription_writer.heartbeats_per_max_samples = -5; },
       "inconsistent QoS policy: subscription_writer"},
      {"infinite domain announcements", [](P &p) { p.default_domain_announcement_period = kInfinite; }, nullptr},
      {"domain announcements of 0x7FFFFFFF s 0 ns",
       [](P &p) { p.default_domain_announcement_period = {0x7FFFFFFF, 0}; }, nullptr},
      {"zero domain announcements", [](P &p) { p.default_domain_announcement_period = {0, 0}; },
       "inconsistent QoS policy: default_domain_announcement_period"},
      {"best-effort message reader with a bad reader",
       [](P &p) {
         // The message reader's settings are checked only when the reader is reliable. This row
         // and the next use the same bad NACK period of 0 s: it passes with best effort and fails
         // with the default reliable kind.
         p.participant_message_reader_reliability_kind = DDS_BEST_EFFORT_RELIABILITY_QOS;
         p.participant_message_reader.nack_period = {0, 0};
       },
       nullptr},
      {"reliable message reader with a bad reader", [](P &p) { p.participant_message_reader.nack_period = {0, 0}; },
       "inconsistent QoS policy: participant_message_reader"},
      {"service request publish mode",
       [](P &p) { p.service_request_writer_publish_mode.priority = 4; },
       "inconsistent QoS policy: service_request_writer_publish_mode"},
      {"infinite reachability lease", [](P &p) { p.locator_reachability_lease_duration = {0x7FFFFFFF, 0}; }, nullptr},
      {"infinite reachability assert period", [](P &p) { p.locator_reachability_assert_period = kInfinite; },
       "inconsistent QoS policy: locator_reachability_assert_period"},
      {"state writer publish mode kind",
       [](P &p) { p.participant_state_writer_publish_mode.kind = static_cast<DDS_PublishModeQosPolicyKind>(7); },
       "inconsistent QoS policy: participant_state_writer_publish_mode"},
      {"proxy reader", [](P &p) { p.participant_proxy_reader.receive_window_size = 0; },
       "inconsistent QoS policy: participant_proxy_reader"},
      {"fragmentation limits take no part",
       [](P &p) { p.participant_proxy_reader_fragmentation_resource_limits.max_fragmented_samples = -9; }, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Constructed anew for each row, so a bad value from one row cannot fail the next.
    DDS_DiscoveryConfigQosPolicy p;
    c.change(p);
    ApiLogCapture log;
    // With no participant, flow controller names are not resolved; the publish mode rows fail on
    // their kind or priority alone. A priority of 4 is refused there because the mode is still
    // synchronous.
    const bool ok = DDS_DiscoveryConfigQosPolicy_is_consistent(&p, nullptr);
    if (c.message == nullptr) {
      EXPECT_TRUE(ok) << log.text();
    } else {
      EXPECT_FALSE(ok);
      const std::vector<std::string> lines = log.all();
      ASSERT_FALSE(lines.empty());
      // The nested checks may log first, so the policy's own message is looked for in the last
      // line, together with the function name that begins it.
      EXPECT_NE(lines.back().find(std::string("DDS_DiscoveryConfigQosPolicy_is_consistent:") + c.message),
                std::string::npos)
          << log.text();
    }
  }
}

TEST(ParticipantQosDiscoveryConfig, BuiltinReaderLimits) {
  using L = DDS_BuiltinTopicReaderResourceLimits_t;
  // The rows rely on the defaults. With 64 initial samples, max_samples = 10 is in range but below
  // the initial count, so the message names the pair. The default of 1024 samples per read is also
  // the ceiling, so 1025 fails. A million initial samples pass because the default maximum is
  // unlimited. The row with -50 passes since the fragmentation fields are not checked.
  const struct {
    std::function<void(L &)> change;
    const char *message;
  } cases[] = {
      {[](L &l) { l.initial_samples = 1000000; }, nullptr},
      {[](L &l) { l.max_samples = 10; }, "inconsistent QoS policies: initial_samples and max_samples"},
      {[](L &l) { l.max_samples_per_read = 1025; }, "inconsistent QoS policy: max_samples_per_read"},
      {[](L &l) { l.initial_samples = 0; }, "inconsistent QoS policy: initial_samples"},
      {[](L &l) { l.max_infos = -2; }, "inconsistent QoS policy: max_infos"},
      {[](L &l) { l.max_outstanding_reads = 1; }, "inconsistent QoS policies: initial_outstanding_reads and "
                                                  "max_outstanding_reads"},
      {[](L &l) { l.initial_outstanding_reads = 1025; }, "inconsistent QoS policy: initial_outstanding_reads"},
      {[](L &l) { l.max_fragmented_samples = -50; }, nullptr},
  };
  for (const auto &c : cases) {
    L l;
    // Must run before the change is applied, since it would overwrite the changed field.
    DDS_BuiltinTopicReaderResourceLimits_initialize(&l);
    c.change(l);
    ApiLogCapture log;
    const bool ok = DDS_BuiltinTopicReaderResourceLimits_is_consistent(&l);
    if (c.message == nullptr) {
      EXPECT_TRUE(ok) << log.text();
    } else {
      EXPECT_FALSE(ok);
      // Searches the whole log rather than the last line, because this function is called directly
      // and not through the policy's check.
      EXPECT_NE(log.text().find(c.message), std::string::npos) << log.text();
    }
  }

  L a, b;
  DDS_BuiltinTopicReaderResourceLimits_initialize(&a);
  DDS_BuiltinTopicReaderResourceLimits_initialize(&b);
  // A record is compared with itself and then with an equal second record, so neither a shared
  // address nor matching contents may be reported as a difference.
  EXPECT_TRUE(DDS_BuiltinTopicReaderResourceLimits_is_equal(&a, &a, DDS_BOOLEAN_TRUE));
  EXPECT_TRUE(DDS_BuiltinTopicReaderResourceLimits_is_equal(&a, &b, DDS_BOOLEAN_TRUE));
  {
    ApiLogCapture log;
    // The result is false and, with the last argument true, the null is logged as well.
    EXPECT_FALSE(DDS_BuiltinTopicReaderResourceLimits_is_equal(&a, nullptr, DDS_BOOLEAN_TRUE));
    EXPECT_NE(log.text().find("NULL parameter"), std::string::npos) << log.text();
  }
  // Two fields are made to differ, the one later in field order assigned first, so that the report
  // below shows the order of comparison and not the order of assignment.
  b.max_fragments_per_sample = 3;
  b.max_samples_per_read = 3;
  {
    ApiLogCapture log;
    EXPECT_FALSE(DDS_BuiltinTopicReaderResourceLimits_is_equal(&a, &b, DDS_BOOLEAN_FALSE));
    // Silence has to be checked before the next call, because both calls write into the same
    // capture and the second one does log.
    EXPECT_TRUE(log.all().empty());
    EXPECT_FALSE(DDS_BuiltinTopicReaderResourceLimits_is_equal(&a, &b, DDS_BOOLEAN_TRUE));
    // The first difference in field order only.
    EXPECT_NE(log.text().find("ERROR: Trying to change immutable policy max_samples_per_read"), std::string::npos)
        << log.text();
    // The comparison stops at the first difference, so the other changed field must be missing
    // from the log.
    EXPECT_EQ(log.text().find("max_fragments_per_sample"), std::string::npos) << log.text();
  }
}

// ---------------------------------------------------------------------------------------------
// XML form
// ---------------------------------------------------------------------------------------------
TEST(ParticipantQosDiscoveryConfig, SaveWritesTheXmlFieldsInOrder) {
  DDS_DiscoveryConfigQosPolicy p;
  const std::string text = saved(p);
  // Checks tags and nesting over the whole text first; the position search below would not notice
  // a tag left open.
  EXPECT_TRUE(wellFormedInRoot(text)) << text;
  // Entries with a closing angle bracket keep similar names apart: <publication_reader> cannot
  // match inside <publication_reader_resource_limits>. Some entries include the value too, which
  // pins how kinds, counts and an unlimited maximum are written.
  const char *order[] = {"<discovery_config>",
                         "<participant_liveliness_lease_duration>",
                         "<participant_liveliness_assert_period>",
                         "<remote_participant_purge_kind>LIVELINESS_BASED_REMOTE_PARTICIPANT_PURGE<",
                         "<max_liveliness_loss_detection_period>",
                         "<initial_participant_announcements>5<",
                         "<min_initial_participant_announcement_period>",
                         "<max_initial_participant_announcement_period>",
                         "<participant_reader_resource_limits>",
                         "<max_samples>LENGTH_UNLIMITED<",
                         "<dynamically_allocate_fragmented_samples>",
                         "<publication_reader>",
                         "<publication_reader_resource_limits>",
                         "<subscription_reader>",
                         "<subscription_reader_resource_limits>",
                         "<asynchronous_publisher>",
                         "<default_domain_announcement_period>",
                         "<ignore_default_domain_announcements>",
                         "<publication_writer>",
                         "<publication_writer_data_lifecycle>",
                         "<publication_writer_publish_mode>",
                         "<subscription_writer>",
                         "<subscription_writer_data_lifecycle>",
                         "<subscription_writer_publish_mode>",
                         "<builtin_discovery_plugins>DISCOVERYCONFIG_BUILTIN_SDP</builtin_discovery_plugins>\n",
                         "<participant_message_reader_reliability_kind>RELIABLE_RELIABILITY_QOS<",
                         "<participant_message_reader>",
                         "<participant_message_writer>",
                         "<service_request_reader>",
                         "<service_request_writer>",
                         "<service_request_writer_data_lifecycle>",
                         "<service_request_writer_publish_mode>",
                         "<locator_reachability_assert_period>",
                         "<locator_reachability_lease_duration>",
                         "<locator_reachability_change_detection_period>",
                         "</discovery_config>"};
  size_t at = 0;
  for (const char *item : order) {
    // The search starts at the previous hit, so an element written too early lies behind the
    // cursor and is not found. Starting at the hit itself does no harm, as no entry is a prefix of
    // the one before it.
    const size_t found = text.find(item, at);
    // A missing entry ends the test, because npos as the next starting point would make the
    // remaining searches fail as well and hide the cause.
    ASSERT_NE(found, std::string::npos) << item << "\n" << text;
    at = found;
  }
  // These policy fields have no XML element. The names are searched as substrings, so
  // "push_on_write" covers all three writers and "participant_state_writer" covers that writer's
  // publish mode too.
  for (const char *absent : {"redundant_edp_plugins", "sedp_rely_on_spdp_only", "push_on_write", "latency_budget",
                             "participant_state_writer", "participant_proxy_reader", "plugin_promiscuity_kind"}) {
    EXPECT_EQ(text.find(absent), std::string::npos) << absent;
  }
}

TEST(ParticipantQosDiscoveryConfig, PluginMaskIsSavedAsTheNamesTheReaderAccepts) {
  // Bits 1, 2 and 4 have names of their own. The value 3 is written with the combined name SDP,
  // but only when it is the whole mask: 7 comes out as three separate names, not as SDP joined
  // with EDS. Zero and 0xEFFF have special words.
  const struct {
    DDS_DiscoveryConfigBuiltinPluginKindMask mask;
    const char *text;
  } cases[] = {
      {0, "MASK_NONE"},
      {1, "DISCOVERYCONFIG_BUILTIN_SPDP"},
      {2, "DISCOVERYCONFIG_BUILTIN_SEDP"},
      {3, "DISCOVERYCONFIG_BUILTIN_SDP"},
      {4, "DISCOVERYCONFIG_BUILTIN_EDS"},
      {5, "DISCOVERYCONFIG_BUILTIN_SPDP | DISCOVERYCONFIG_BUILTIN_EDS"},
      {7, "DISCOVERYCONFIG_BUILTIN_SPDP | DISCOVERYCONFIG_BUILTIN_SEDP | DISCOVERYCONFIG_BUILTIN_EDS"},
      {0xEFFF, "DISCOVERYCONFIG_BUILTIN_PLUGIN_MASK_ALL"},
  };
  for (const auto &c : cases) {
    DDS_DiscoveryConfigQosPolicy p;
    p.builtin_discovery_plugins = c.mask;
    const std::string text = saved(p);
    // Both tags belong to the search string, so the whole content must match. Without the closing
    // tag, a mask of 5 would also satisfy the text expected for 1.
    EXPECT_NE(text.find(std::string("<builtin_discovery_plugins>") + c.text + "</builtin_discovery_plugins>\n"),
              std::string::npos)
        << c.mask << "\n"
        << text;
  }
}

TEST(ParticipantQosDiscoveryConfig, AnUnknownKindStopsTheSave) {
  {
    DDS_DiscoveryConfigQosPolicy p;
    // The cast makes a kind outside the two known ones, for which there is no name to write.
    p.remote_participant_purge_kind = static_cast<DDS_RemoteParticipantPurgeKind>(2);
    ApiLogCapture log;
    QEXXMLSaveContext dst;
    // The context is built by hand here because the test reads its failed flag, which the saved()
    // helper does not hand back.
    QEXXMLSaveContext_initialize(&dst);
    DDS_DiscoveryConfigQosPolicy_save(&p, nullptr, &dst);
    EXPECT_NE(dst.failed, 0);
    EXPECT_NE(log.text().find("found inconsistent entity discovery_config, field remote_participant_purge_kind"),
              std::string::npos)
        << log.text();
    // A second save of the same policy yields the partial text. The assert period precedes the bad
    // field and is present; the loss detection period follows it and is absent, as is the closing
    // tag. Such output is not well-formed, so a caller has to look at the failed flag.
    const std::string text = saved(p);
    EXPECT_NE(text.find("<participant_liveliness_assert_period>"), std::string::npos) << text;
    EXPECT_EQ(text.find("max_liveliness_loss_detection_period"), std::string::npos) << text;
    EXPECT_EQ(text.find("</discovery_config>"), std::string::npos) << text;
  }
  {
    DDS_DiscoveryConfigQosPolicy p;
    // The same rule with a bad kind further along: the plugin mask written just before it
    // survives, and the message reader that would follow it is missing.
    p.participant_message_reader_reliability_kind = static_cast<DDS_ReliabilityQosPolicyKind>(5);
    ApiLogCapture log;
    const std::string text = saved(p);
    EXPECT_NE(log.text().find("field participant_message_reader_reliability_kind"), std::string::npos) << log.text();
    EXPECT_NE(text.find("<builtin_discovery_plugins>"), std::string::npos);
    EXPECT_EQ(text.find("<participant_message_reader>"), std::string::npos) << text;
  }
  {
    ApiLogCapture log;
    QEXXMLSaveContext dst;
    QEXXMLSaveContext_initialize(&dst);
    // A null policy is reported as a broken precondition. The expected text contains ((void *)0)
    // because the logged condition has the NULL macro already expanded.
    DDS_DiscoveryConfigQosPolicy_save(nullptr, nullptr, &dst);
    EXPECT_NE(log.text().find("!precondition: (self == ((void *)0) || dst == ((void *)0))"), std::string::npos)
        << log.text();
    // The nested record needs a tag name from its caller, so null is refused here, while the
    // policy's save accepts a null tag name.
    DDS_BuiltinTopicReaderResourceLimits_save(nullptr, nullptr, nullptr, &dst);
    EXPECT_NE(log.text().find("tag_name == ((void *)0))"), std::string::npos) << log.text();
  }
}

// ---------------------------------------------------------------------------------------------
// Conversions into real properties
// ---------------------------------------------------------------------------------------------
TEST(ParticipantQosDiscoveryConfig, PresentationParticipantAndServiceProperties) {
  // The purge kind becomes a flag, 1 for liveliness based and 0 for none. Of the promiscuity
  // kinds, 1 and 0xFFFF pass through, and 7 turns into 1. The last column is what returns from the
  // property, so the 7 is lost on the round trip.
  const struct {
    DDS_RemoteParticipantPurgeKind purge;
    DDS_Long promiscuity;
    int32_t purgeFlag;
    int32_t presentationPromiscuity;
    DDS_Long back;
  } cases[] = {
      {DDS_LIVELINESS_BASED_REMOTE_PARTICIPANT_PURGE, 1, 1, 1, 1},
      {DDS_NO_REMOTE_PARTICIPANT_PURGE, 0xFFFF, 0, 0xFFFF, 0xFFFF},
      {DDS_NO_REMOTE_PARTICIPANT_PURGE, 7, 0, 1, 1},
  };
  for (const auto &c : cases) {
    DDS_DiscoveryConfigQosPolicy p;
    p.remote_participant_purge_kind = c.purge;
    p.plugin_promiscuity_kind = c.promiscuity;
    // 42.5 s is used so that the fraction matters: half a second in NTP form is half of 2^32,
    // close to 0x80000000.
    p.participant_liveliness_lease_duration = {42, 500000000};
    p.max_liveliness_loss_detection_period = {7, 0};
    PRESParticipantProperty pp{};
    DDS_DiscoveryConfigQosPolicy_to_presentation_qos_policy(&p, &pp);
    EXPECT_EQ(pp.remoteParticipantPurgeEnabled, c.purgeFlag);
    EXPECT_EQ(pp.parameter.pluginPromiscuityKind, c.presentationPromiscuity);
    EXPECT_EQ(pp.parameter.participantLivelinessLeaseDuration.sec, 42);
    EXPECT_EQ(pp.parameter.participantLivelinessLeaseDuration.frac, ntp(p.participant_liveliness_lease_duration).frac);
    // An absolute bound next to the comparison with ntp(). If the shared conversion dropped the
    // fraction, both sides of that comparison would be 0 and agree, but this line would fail.
    EXPECT_GT(pp.parameter.participantLivelinessLeaseDuration.frac, 0x7FFFFF00u);
    EXPECT_EQ(pp.maxLivelinessLossDetectionPeriod.sec, 7);

    // Starts from the defaults, which differ from the lease and loss detection values in the
    // property, so a field that was not converted back would show its default.
    DDS_DiscoveryConfigQosPolicy back;
    DDS_DiscoveryConfigQosPolicy_from_presentation_qos_policy(&back, &pp);
    EXPECT_EQ(back.remote_participant_purge_kind, c.purge);
    EXPECT_EQ(back.plugin_promiscuity_kind, c.back);
    EXPECT_EQ(back.participant_liveliness_lease_duration.sec, 42);
    // The nanoseconds must return exactly, so the rounding of the two directions has to cancel
    // out, although the binary fraction is only an approximation in general.
    EXPECT_EQ(back.participant_liveliness_lease_duration.nanosec, 500000000u);
    EXPECT_EQ(back.max_liveliness_loss_detection_period.sec, 7);
    // Nothing else is touched.
    EXPECT_EQ(back.participant_liveliness_assert_period.sec, 30);
  }

  // The service property takes the loss detection period, here a value other than the 60 s
  // default.
  DDS_DiscoveryConfigQosPolicy p;
  p.max_liveliness_loss_detection_period = {9, 0};
  PRESPsServiceProperty sp{};
  DDS_DiscoveryConfigQosPolicy_to_service_property(&p, &sp);
  EXPECT_EQ(sp.maxLivelinessLossDetectionPeriod.sec, 9);
  // Changed between the two directions, so the 12 read back can come only from the property and
  // not from the 9 still in the policy.
  sp.maxLivelinessLossDetectionPeriod.sec = 12;
  DDS_DiscoveryConfigQosPolicy_from_service_property(&p, &sp);
  EXPECT_EQ(p.max_liveliness_loss_detection_period.sec, 12);
}

TEST(ParticipantQosDiscoveryConfig, LivelinessChannelIsReliableByDefault) {
  const struct {
    DDS_ReliabilityQosPolicyKind kind;
    int32_t reliable;
  } cases[] = {{DDS_RELIABLE_RELIABILITY_QOS, 1}, {DDS_BEST_EFFORT_RELIABILITY_QOS, 0}};
  for (const auto &c : cases) {
    DDS_DiscoveryConfigQosPolicy p;
    // The kind is assigned only for best effort; the reliable row runs on the untouched default
    // and so tests that default as well.
    if (c.kind == DDS_BEST_EFFORT_RELIABILITY_QOS) p.participant_message_reader_reliability_kind = c.kind;
    p.participant_message_reader.nack_period = {4, 0};
    PRESInterParticipantProperty lp;
    PRESInterParticipantProperty_initialize(&lp);
    // A value that neither row expects, so the assertion below proves that the conversion wrote
    // the field and did not just leave what initialize put there.
    lp.isReaderReliable = 77;
    EXPECT_EQ(DDS_DiscoveryConfigQosPolicy_to_liveliness_property(&p, &lp), DDS_RETCODE_OK);
    EXPECT_EQ(lp.isReaderReliable, c.reliable);
    // 1 s is the policy's default heartbeat period for the message writer.
    EXPECT_EQ(lp.writerProperty.protocol.rtpsReliableWriter.heartbeatPeriod.sec, 1);
    // The reader's NACK period is converted in both rows, also when the reader is best effort and
    // the consistency check would ignore it.
    EXPECT_EQ(lp.readerProperty.protocol.rtpsReliableReader.nackPeriod.sec, 4);
  }
}

TEST(ParticipantQosDiscoveryConfig, EndpointDiscoveryProperty) {
  // The publication and subscription sides get different values, such as 11 and 12 or 2 s and 3 s,
  // so a conversion that swapped the sides would fail.
  DDS_DiscoveryConfigQosPolicy p;
  p.sedp_rely_on_spdp_only = DDS_BOOLEAN_TRUE;
  p.publication_reader.nack_period = {6, 0};
  p.subscription_reader.receive_window_size = 33;
  p.publication_reader_resource_limits.max_fragmented_samples = 11;
  p.publication_reader_resource_limits.disable_fragmentation_support = DDS_BOOLEAN_TRUE;
  p.subscription_reader_resource_limits.max_fragments_per_sample = 12;
  p.subscription_reader_resource_limits.dynamically_allocate_fragmented_samples = DDS_BOOLEAN_FALSE;
  p.subscription_reader_resource_limits.max_samples = 999;  // not a fragmentation field: not converted
  p.publication_writer_latency_budget.duration = {2, 0};
  p.subscription_writer_latency_budget.duration = {3, 0};
  p.publication_writer.heartbeat_period = {4, 0};
  p.subscription_writer_data_lifecycle.autodispose_unregistered_instances = DDS_BOOLEAN_FALSE;
  p.asynchronous_publisher.disable_asynchronous_write = DDS_BOOLEAN_TRUE;

  DISCSimpleEndpointDiscoveryPluginProperty sp;
  DISCSimpleEndpointDiscoveryPluginProperty_initialize(&sp);
  // A snapshot taken after initialize and before the conversion, to show later which reader limits
  // the conversion leaves alone.
  const PRESReaderResourceLimitsQosPolicy untouched = sp.subscriptionReader.readerResourceLimits;
  ApiLogCapture log;
  // A null participant is accepted because both publish modes are synchronous and need no
  // controller.
  ASSERT_EQ(DDS_DiscoveryConfigQosPolicy_to_sedp_property(&p, &sp, nullptr), DDS_RETCODE_OK) << log.text();
  EXPECT_EQ(sp.sedp_rely_on_spdp_only, 1);
  EXPECT_EQ(sp.publicationReader.protocol.rtpsReliableReader.nackPeriod.sec, 6);
  EXPECT_EQ(sp.subscriptionReader.protocol.rtpsReliableReader.receiveWindowSize, 33);
  EXPECT_EQ(sp.publicationReader.readerResourceLimits.maxFragmentedSamples, 11);
  EXPECT_EQ(sp.publicationReader.readerResourceLimits.disableFragmentationSupport, 1);
  EXPECT_EQ(sp.publicationReader.readerResourceLimits.initialFragmentedSamples, 4);
  EXPECT_EQ(sp.subscriptionReader.readerResourceLimits.maxFragmentsPerSample, 12);
  EXPECT_EQ(sp.subscriptionReader.readerResourceLimits.dynamicallyAllocateFragmentedSamples, 0);
  // Still the value from the snapshot: besides the fragmentation fields, the reader limits of the
  // property are not taken from the policy.
  EXPECT_EQ(sp.subscriptionReader.readerResourceLimits.maxSamplesPerRead, untouched.maxSamplesPerRead);
  EXPECT_EQ(sp.publicationWriter.latencyBudget.duration.sec, 2);
  EXPECT_EQ(sp.subscriptionWriter.latencyBudget.duration.sec, 3);
  EXPECT_EQ(sp.publicationWriter.protocol.rtpsReliableWriter.heartbeatPeriod.sec, 4);
  // One writer was changed and the other left at its default, so the two assertions together show
  // that each writer gets its own lifecycle record.
  EXPECT_EQ(sp.subscriptionWriter.writerDataLifecycle.autodisposeUnregisteredInstances, 0);
  EXPECT_EQ(sp.publicationWriter.writerDataLifecycle.autodisposeUnregisteredInstances, 1);
  EXPECT_EQ(sp.publicationWriter.publishMode.flowController, nullptr);
  // The asynchronous publisher settings go to the writer group and not to either writer. The test
  // asks for non-zero only, so it does not fix which true value is stored.
  EXPECT_NE(sp.writerGroup.asynchronousPublisher.disableAsynchronousWrite, 0);
}

TEST(ParticipantQosDiscoveryConfig, ParticipantDiscoveryPropertyAndTheAnnouncementProperties) {
  // The value is read as leading digits: "12xyz" gives 12 and "abc" gives 0, both without an
  // error. Negative numbers are refused, and so is 99999999999, which exceeds the 32-bit maximum
  // of 2147483647. The send flag accepts 0 and refuses 2. When a row is refused, onEnable is still
  // 5, the policy's own announcement count.
  const struct {
    const char *name;
    const char *value;
    DDS_ReturnCode_t rc;
    int32_t onEnable;
  } cases[] = {
      {nullptr, nullptr, 0, 5},
      {DDS_DISCOVERY_CONFIG_ANNOUNCEMENTS_ON_ENABLE_PROPERTY, "3", 0, 3},
      {DDS_DISCOVERY_CONFIG_ANNOUNCEMENTS_ON_ENABLE_PROPERTY, "-1", 1, 5},
      {DDS_DISCOVERY_CONFIG_ANNOUNCEMENTS_ON_ENABLE_PROPERTY, "abc", 0, 0},
      {DDS_DISCOVERY_CONFIG_ANNOUNCEMENTS_ON_ENABLE_PROPERTY, "12xyz", 0, 12},
      // Beyond 32 bits: refused, not wrapped.
      {DDS_DISCOVERY_CONFIG_ANNOUNCEMENTS_ON_ENABLE_PROPERTY, "99999999999", 1, 5},
      {DDS_DISCOVERY_CONFIG_SEND_ANNOUNCEMENT_PROPERTY, "2", 1, 5},
      {DDS_DISCOVERY_CONFIG_SEND_ANNOUNCEMENT_PROPERTY, "0", 0, 5},
      {DDS_DISCOVERY_CONFIG_BROADCAST_ANNOUNCEMENT_PROPERTY, "1", 0, 5},
      {DDS_DISCOVERY_CONFIG_BROADCAST_ANNOUNCEMENT_PROPERTY, "-3", 1, 5},
  };
  for (const auto &c : cases) {
    // The first row has no value, and a null char pointer must not be used as trace text.
    SCOPED_TRACE(c.value != nullptr ? c.value : "(none)");
    DDS_DiscoveryConfigQosPolicy p;
    DDS_PropertyQosPolicy properties;
    // The row without a name leaves the property list empty, which tests a list that is present
    // but has no matching entry.
    if (c.name != nullptr) {
      ASSERT_EQ(DDS_PropertyQosPolicyHelper_add_property(&properties, c.name, c.value, DDS_BOOLEAN_FALSE),
                DDS_RETCODE_OK);
    }
    DISCSimpleParticipantDiscoveryPluginProperty sp;
    DISCSimpleParticipantDiscoveryPluginProperty_initialize(&sp);
    // A negative lease cannot come from the default policy, so it marks whether the conversion got
    // as far as writing this field.
    sp.participant_liveliness_lease_duration = {-5, 0};
    // The two flags start at the opposite of what their accepted rows ask for: send goes from 1 to
    // 0, broadcast from 0 to 1. A conversion that ignored the property would leave them as they
    // are.
    sp.sendAnnouncementOnDiscovery = 1;
    sp.broadcastAnnouncementOnDiscovery = 0;
    ApiLogCapture log;
    EXPECT_EQ(DDS_DiscoveryConfigQosPolicy_to_spdp_property(&p, &sp, &properties, nullptr), c.rc);
    // Holds for refused rows too, so the announcement count is written before a property value can
    // end the conversion. The property changes the separate on-enable count and leaves this one
    // alone.
    EXPECT_EQ(sp.initial_participant_announcements, 5);
    EXPECT_EQ(sp.initialParticipantAnnouncementsOnEnable, c.onEnable);
    if (c.rc != 0) {
      EXPECT_NE(log.text().find(std::string("DDS_DiscoveryConfigQosPolicy_to_spdp_property: the value of the "
                                            "property '") +
                                c.name + "' is not valid"),
                std::string::npos)
          << log.text();
      // The later steps are not done.
      EXPECT_EQ(sp.participant_liveliness_lease_duration.sec, -5);
    } else {
      EXPECT_TRUE(log.all().empty()) << log.text();
      // The marker of -5 has been replaced by the default lease of 100 s, so an accepted row runs
      // through to the later steps.
      EXPECT_EQ(sp.participant_liveliness_lease_duration.sec, 100);
    }
    if (c.name == DDS_DISCOVERY_CONFIG_SEND_ANNOUNCEMENT_PROPERTY && c.rc == 0) {
      EXPECT_EQ(sp.sendAnnouncementOnDiscovery, 0);
    }
    if (c.name == DDS_DISCOVERY_CONFIG_BROADCAST_ANNOUNCEMENT_PROPERTY && c.rc == 0) {
      EXPECT_EQ(sp.broadcastAnnouncementOnDiscovery, 1);
    }
  }
}

TEST(ParticipantQosDiscoveryConfig, ParticipantDiscoveryPropertyValues) {
  DDS_DiscoveryConfigQosPolicy p;
  p.participant_liveliness_assert_period = {20, 0};
  // A quarter of a second, for which the NTP fraction is near 0x40000000. The seconds are 0, so
  // the fraction carries the whole value.
  p.min_initial_participant_announcement_period = {0, 250000000};
  p.max_initial_participant_announcement_period = {2, 0};
  p.participant_state_writer_latency_budget.duration = {1, 0};
  p.participant_state_writer.heartbeat_period = {8, 0};
  p.participant_proxy_reader.nack_period = {9, 0};
  p.participant_proxy_reader_fragmentation_resource_limits.max_fragmented_samples = 21;
  p.participant_proxy_reader_fragmentation_resource_limits.disable_fragmentation_support = DDS_BOOLEAN_TRUE;
  DISCSimpleParticipantDiscoveryPluginProperty sp;
  DISCSimpleParticipantDiscoveryPluginProperty_initialize(&sp);
  ASSERT_EQ(DDS_DiscoveryConfigQosPolicy_to_spdp_property(&p, &sp, nullptr, nullptr), 0);
  EXPECT_EQ(sp.participant_liveliness_assert_period.sec, 20);
  EXPECT_EQ(sp.min_initial_participant_announcement_period.sec, 0);
  EXPECT_EQ(sp.min_initial_participant_announcement_period.frac, ntp(p.min_initial_participant_announcement_period).frac);
  // The bound sits just below a quarter of 2^32 and allows for rounding, but not for a fraction
  // lost by the conversion and the helper alike.
  EXPECT_GT(sp.min_initial_participant_announcement_period.frac, 0x3FFFFF00u);
  EXPECT_EQ(sp.max_initial_participant_announcement_period.sec, 2);
  EXPECT_EQ(sp.default_domain_announcement_period.sec, 30);
  EXPECT_EQ(sp.stateWriterProperty.latencyBudget.duration.sec, 1);
  EXPECT_EQ(sp.stateWriterProperty.protocol.rtpsReliableWriter.heartbeatPeriod.sec, 8);
  // The default state writer mode is synchronous, so no controller is set and no participant is
  // needed.
  EXPECT_EQ(sp.stateWriterProperty.publishMode.flowController, nullptr);
  EXPECT_EQ(sp.proxyReaderProperty.protocol.rtpsReliableReader.nackPeriod.sec, 9);
  EXPECT_EQ(sp.proxyReaderProperty.readerResourceLimits.maxFragmentedSamples, 21);
  EXPECT_EQ(sp.proxyReaderProperty.readerResourceLimits.disableFragmentationSupport, 1);
  // Not changed above, so this is the policy's default of 256 arriving next to the two changed
  // limits.
  EXPECT_EQ(sp.proxyReaderProperty.readerResourceLimits.maxFragmentedSamplesPerRemoteWriter, 256);

  // An infinite domain announcement period reaches the property as zero.
  for (const DDS_Duration_t infinite : {kInfinite, DDS_Duration_t{0x7FFFFFFF, 0}, DDS_Duration_t{3, 0x7FFFFFFF}}) {
    // Three spellings of infinity are tried: both words at the maximum, only the seconds, and only
    // the nanoseconds. The last one, 3 s with 0x7FFFFFFF ns, is also treated as infinite and not
    // as a little over 5 s.
    p.default_domain_announcement_period = infinite;
    ASSERT_EQ(DDS_DiscoveryConfigQosPolicy_to_spdp_property(&p, &sp, nullptr, nullptr), 0);
    // The property is reused and held 30 s before the loop, so the first round shows that zero is
    // really written. Code that reads this property has to take zero as no period, not as a very
    // short one.
    EXPECT_EQ(sp.default_domain_announcement_period.sec, 0);
    EXPECT_EQ(sp.default_domain_announcement_period.frac, 0u);
  }
}

}  // namespace
}  // namespace korvane::test
