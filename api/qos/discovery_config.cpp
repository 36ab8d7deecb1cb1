// The discovery configuration policy: defaults, copy, the two comparisons, the checks, the XML
// form and the conversions into the participant's creation properties; with the built-in reader
// limits and the participant proxy reader's fragmentation limits it holds.
#include "api/qos/discovery_config.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "api/qos/publication_qos_policies.h"
#include "api/qos/qos_policy_checks.h"
#include "api/qos/qos_policy_support.h"
#include "api/qos/reliable_protocol_conversions.h"
#include "api/qos/timing_qos.h"
#include "discovery/sedp/sedp_plugin.h"
#include "discovery/spdp/spdp_plugin.h"
#include "presentation/participant/inter_participant_channel.h"
#include "presentation/participant/participant_core.h"
#include "presentation/service/core/ps_service.h"

namespace {

// The infrastructure submodule mask, passed to the parameter checks, the consistency checkers and
// the log calls below, so that their messages share one submodule and obey the same log filter.
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_INFRASTRUCTURE;
// Both words carry their infinite marker, so a field set from this constant satisfies isInfinite
// as well as a word-by-word comparison with another infinite duration.
constexpr DDS_Duration_t kInfinite = {DDS_DURATION_INFINITE_SEC, DDS_DURATION_INFINITE_NSEC};

// Exact comparison of the two stored words with no normalization: {1, 0} and {0, 1000000000}
// differ here although they describe the same length of time. DDS_DiscoveryConfigQosPolicy_equals
// relies on this strictness.
bool sameWords(const DDS_Duration_t &a, const DDS_Duration_t &b) { return a.sec == b.sec && a.nanosec == b.nanosec; }
// Leaves the verdict to DDS_Duration_compare, the same ordering that the consistency rules use,
// instead of looking at the words. The reporting comparison uses this for most of its durations.
bool sameTime(const DDS_Duration_t &a, const DDS_Duration_t &b) { return DDS_Duration_compare(&a, &b) == 0; }
// Used where an infinite value needs its own branch: the two durations that the consistency check
// accepts as infinite, and the default domain announcement period on its way into the participant
// discovery property.
bool isInfinite(const DDS_Duration_t &d) { return DDS_Duration_is_infiniteI(&d) != 0; }

// Returns the result by value so that a conversion fits in a single assignment. The local starts
// without a value and relies on DDS_Duration_to_ntp_time to fill it.
QEXNtpTime toNtp(const DDS_Duration_t &d) {
  QEXNtpTime t;
  DDS_Duration_to_ntp_time(&d, &t);
  return t;
}
// Counterpart of toNtp for the conversions that read presentation properties back into the policy.
// As there, the local has no value until the library call has filled it.
DDS_Duration_t fromNtp(const QEXNtpTime &t) {
  DDS_Duration_t d;
  DDS_Duration_from_ntp_time(&d, &t);
  return d;
}

// Takes references and yields a real bool, so the same helper fits both the silent && chain and
// FieldComparison::field. It has no log flag, so in the reporting comparison a difference shows
// under the name of the whole lifecycle member, not of the field inside it.
bool lifecycleEqual(const DDS_WriterDataLifecycleQosPolicy &a, const DDS_WriterDataLifecycleQosPolicy &b) {
  return DDS_WriterDataLifecycleQosPolicy_equals(&a, &b) != 0;
}
// The same adaptation for latency budgets. Their durations are therefore judged by the rule of
// DDS_LatencyBudgetQosPolicy_equals, not by sameWords or sameTime.
bool budgetEqual(const DDS_LatencyBudgetQosPolicy &a, const DDS_LatencyBudgetQosPolicy &b) {
  return DDS_LatencyBudgetQosPolicy_equals(&a, &b) != 0;
}

// Common starting point of the publication, subscription, participant message, service request and
// participant proxy readers. The general protocol defaults go in first and the override second; in
// the other order the defaults would wipe out the override.
void discoveryReaderDefaults(DDS_RtpsReliableReaderProtocol_t *r) {
  DDS_RtpsReliableReaderProtocol_get_default(r);
  // With no response delay a reader can answer a heartbeat at once, so missing discovery samples
  // are requested without an added wait.
  r->max_heartbeat_response_delay = {0, 0};
}

// Common starting point of the publication, subscription, participant message, service request and
// participant state writers. Callers that want other values, such as the participant message
// writer, must change them after this call, since it rewrites the protocol settings.
void discoveryWriterDefaults(DDS_RtpsReliableWriterProtocol_t *w) {
  DDS_RtpsReliableWriterProtocol_get_default(w);
  // An infinite period means that no virtual heartbeat comes due on a timer.
  w->virtual_heartbeat_period = kInfinite;
  // Matches the zero response delay of the discovery readers: a repair can follow a negative
  // acknowledgment without an added wait, so neither side slows down the recovery of lost
  // discovery data.
  w->max_nack_response_delay = {0, 0};
  w->send_window_decrease_factor = 50;
}

// Shared by the publication, subscription and service request writers, the three built-in writers
// for which the policy holds a lifecycle. An unregistered instance is also disposed and may be
// purged at once, while the infinite delay keeps time from purging a disposed one.
void lifecycleDefaults(DDS_WriterDataLifecycleQosPolicy *l) {
  l->autodispose_unregistered_instances = DDS_BOOLEAN_TRUE;
  l->autopurge_unregistered_instances_delay = {0, 0};
  l->autopurge_disposed_instances_delay = kInfinite;
}

// Every field but the four publish modes and the asynchronous publisher, which the callers set
// through their own operations.
void storeDefaults(DDS_DiscoveryConfigQosPolicy *p) {
  // The lease must stay longer than the assert period, because the consistency check demands
  // assert < lease. With 100 s and 30 s, assertions fall at 30, 60 and 90 s after a renewal, so
  // two in a row can be lost and the third still arrives before the lease runs out. Change either
  // value with the other in mind.
  p->participant_liveliness_lease_duration = {100, 0};
  p->participant_liveliness_assert_period = {30, 0};
  p->remote_participant_purge_kind = DDS_LIVELINESS_BASED_REMOTE_PARTICIPANT_PURGE;
  p->max_liveliness_loss_detection_period = {60, 0};
  // Five announcements with the shortest and longest gap both at 1 s, which leaves no spread
  // between them. Equal bounds pass the consistency check, whose rule for this pair is min <= max.
  p->initial_participant_announcements = 5;
  p->min_initial_participant_announcement_period = {1, 0};
  p->max_initial_participant_announcement_period = {1, 0};
  // Here and for the two readers below, the sample, info, read and fragmentation limits come from
  // the limits type's own initializer, so a changed default there reaches all three built-in topic
  // readers.
  DDS_BuiltinTopicReaderResourceLimits_initialize(&p->participant_reader_resource_limits);
  discoveryReaderDefaults(&p->publication_reader);
  DDS_BuiltinTopicReaderResourceLimits_initialize(&p->publication_reader_resource_limits);
  discoveryReaderDefaults(&p->subscription_reader);
  DDS_BuiltinTopicReaderResourceLimits_initialize(&p->subscription_reader_resource_limits);
  discoveryWriterDefaults(&p->publication_writer);
  lifecycleDefaults(&p->publication_writer_data_lifecycle);
  discoveryWriterDefaults(&p->subscription_writer);
  lifecycleDefaults(&p->subscription_writer_data_lifecycle);
  p->redundant_edp_plugins = -1;
  p->builtin_discovery_plugins = DDS_DISCOVERYCONFIG_BUILTIN_PLUGIN_MASK_DEFAULT;
  // Reliable: the participant-message endpoints are announced as the standard built-in ones,
  // which peers take to be reliable; a best-effort reader leaves their heartbeats unanswered.
  p->participant_message_reader_reliability_kind = DDS_RELIABLE_RELIABILITY_QOS;
  // These settings matter because the kind above is reliable: the consistency check looks at them
  // in that case and skips them for a best-effort reader.
  discoveryReaderDefaults(&p->participant_message_reader);
  discoveryWriterDefaults(&p->participant_message_writer);
  // The assignments from here to the byte limit must follow discoveryWriterDefaults, which would
  // overwrite them. The normal, fast and late-joiner heartbeat periods are all 1 s, so the writer
  // keeps a single heartbeat rate whichever of the three applies.
  p->participant_message_writer.heartbeat_period = {1, 0};
  p->participant_message_writer.fast_heartbeat_period = {1, 0};
  p->participant_message_writer.late_joiner_heartbeat_period = {1, 0};
  p->participant_message_writer.send_window_update_period = {1, 0};
  p->participant_message_writer.heartbeats_per_max_samples = 1;
  p->participant_message_writer.max_bytes_per_nack_response = 9216;
  // A finite period, so the conversion for participant discovery passes it on as 30 s. An infinite
  // one is also accepted by the consistency check and takes a separate branch in that conversion.
  p->default_domain_announcement_period = {30, 0};
  p->ignore_default_domain_announcements = DDS_BOOLEAN_TRUE;
  discoveryWriterDefaults(&p->service_request_writer);
  lifecycleDefaults(&p->service_request_writer_data_lifecycle);
  discoveryReaderDefaults(&p->service_request_reader);
  p->locator_reachability_assert_period = {20, 0};
  // Infinite is a legal value for this lease, unlike for the assert and change detection periods
  // beside it, for which the consistency check requires an ordinary period.
  p->locator_reachability_lease_duration = kInfinite;
  p->locator_reachability_change_detection_period = {60, 0};
  p->sedp_rely_on_spdp_only = DDS_BOOLEAN_FALSE;
  // Zero budget together with push-on-write: discovery data is sent when it is written and is not
  // held back for batching or for a reader to ask. The subscription and participant state writers
  // get the same pair of values.
  p->publication_writer_latency_budget.duration = {0, 0};
  p->publication_writer_push_on_write = DDS_BOOLEAN_TRUE;
  p->subscription_writer_latency_budget.duration = {0, 0};
  p->subscription_writer_push_on_write = DDS_BOOLEAN_TRUE;
  // Sets the whole writer protocol, including the heartbeat retry count that
  // DDS_DiscoveryConfigQosPolicy_get_default replaces after storeDefaults has returned.
  discoveryWriterDefaults(&p->participant_state_writer);
  p->participant_state_writer_latency_budget.duration = {0, 0};
  p->participant_state_writer_push_on_write = DDS_BOOLEAN_TRUE;
  discoveryReaderDefaults(&p->participant_proxy_reader);
  // An alias into the policy, so the assignments below write its nested limits in place.
  DDS_DiscoveryBuiltinReaderFragmentationResourceLimits_t &f = p->participant_proxy_reader_fragmentation_resource_limits;
  f.disable_fragmentation_support = DDS_BOOLEAN_FALSE;
  // The limits are nested: 4 samples at the start, at most 256 for one remote writer, at most 1024
  // in total. Four remote writers that each reach their own limit therefore use up the total (4 *
  // 256 = 1024). Keep initial <= per writer <= total when changing one of them.
  f.max_fragmented_samples = 1024;
  f.initial_fragmented_samples = 4;
  f.max_fragmented_samples_per_remote_writer = 256;
  // -1 is the DDS value for an unlimited length, so the number of fragments in one sample is not
  // capped here.
  f.max_fragments_per_sample = -1;
  f.dynamically_allocate_fragmented_samples = DDS_BOOLEAN_TRUE;
  p->plugin_promiscuity_kind = DDS_DISCOVERYCONFIG_PLUGIN_PROMISCUITY_DEFAULT;
}

// Walks fields in order and stops at the first difference, logging it as a warning when asked.
class FieldComparison {
 public:
  // Keeps the method pointer without copying the text, so the string must outlive the object. The
  // callers here pass literals and hold the object as a local, which meets that.
  FieldComparison(const char *method, bool report) : method_(method), report_(report) {}
  // Hands the verdict back unchanged, which lets calls be chained with &&. The chain's short
  // circuit is what stops the walk: once one call gives false, later fields are neither compared
  // nor logged, so one comparison logs at most one line through this object.
  bool field(bool equal, const char *name) const {
    // The prefix and the field name are separate arguments because this message template takes two
    // strings; the template used by bare() takes one.
    if (!equal && report_) DDSLog_warning(SUB, method_, &QEX_LOG_ANY_FAILURE_ss, "equal ", name);
    return equal;
  }
  // A difference logged with its text as given (no "equal " prefix).
  bool bare(bool equal, const char *text) const {
    // The same flow as in field(), with the one-string template. The reporting policy comparison
    // uses it for plugin_promiscuity_kind, its last field.
    if (!equal && report_) DDSLog_warning(SUB, method_, &QEX_LOG_ANY_FAILURE_s, text);
    return equal;
  }

 private:
  // Borrowed pointer to the name of the comparing function, which opens the log line.
  const char *method_;
  // When false the object is a silent pass-through. That is how one fragmentation comparison
  // serves both the quiet and the reporting policy comparison.
  bool report_;
};

// Passes a false log flag and so keeps DDS_DiscoveryConfigQosPolicy_equals silent. The reporting
// comparison calls the underlying function itself, with logging on.
bool fragmentationEqual(const DDS_DiscoveryBuiltinReaderFragmentationResourceLimits_t &a,
                        const DDS_DiscoveryBuiltinReaderFragmentationResourceLimits_t &b) {
  return DDS_DiscoveryBuiltinReaderFragmentationResourceLimits_equalI(&a, &b, DDS_BOOLEAN_FALSE) != 0;
}

// A participant property read as a decimal integer: an optional sign and the leading digits, 0
// for text that does not begin with a number. A value beyond 32 bits is reported as out of range.
bool readIntegerProperty(const DDS_PropertyQosPolicy *properties, const char *name, bool *present, long long *value) {
  *present = false;
  // A participant without a property list counts as one where the property is absent: the result
  // is true, present stays false and value is not written. Callers must therefore look at present
  // before they use value.
  if (properties == nullptr) return true;
  // The lookup takes a non-const list; the cast lets this function keep a const parameter. The
  // property found is only read.
  const DDS_Property_t *p =
      DDS_PropertyQosPolicyHelper_lookup_property(const_cast<DDS_PropertyQosPolicy *>(properties), name);
  // Absence is no error, which lets the caller keep the value its target already holds.
  if (p == nullptr) return true;
  *present = true;
  // A property that exists without a value is read like empty text and yields 0, which avoids
  // handing strtoll a null pointer.
  const char *text = p->value != nullptr ? p->value : "";
  // strtoll sets errno on overflow but does not clear it on success. Without this reset an ERANGE
  // left by some earlier call would make a good value look out of range.
  errno = 0;
  char *end = nullptr;
  // Base 10 keeps a leading zero from selecting octal: "010" is 10. Parsing stops at the first
  // character that is not a digit, so "12abc" gives 12.
  long long v = std::strtoll(text, &end, 10);
  // No digits were consumed, so the result is pinned to 0, as described above.
  if (end == text) v = 0;
  *value = v;
  // Two checks for two sizes of overflow. Text too large for long long sets ERANGE, while
  // 3000000000 parses without an error and is caught by the comparison with INT32_MAX. The value
  // has been stored by then, so the caller must test this result before narrowing to 32 bits.
  return errno != ERANGE && v >= INT32_MIN && v <= INT32_MAX;
}

// The one place that writes fragmentation limits into a reader property, shared by the two
// endpoint discovery readers and the participant proxy reader. Four neighbouring parameters have
// the same type and the initial count comes before the maximum, while the policy structures are
// usually listed the other way round. The compiler will not notice swapped arguments, so check
// their order at each call.
void fragmentationInto(DDS_Boolean disable, DDS_Long initial, DDS_Long max, DDS_Long perRemoteWriter,
                       DDS_Long perSample, DDS_Boolean dynamic, PRESPsReaderProperty *dst) {
  // Six fields of the reader's resource limits are set through this reference; its other limits
  // keep what the target already held.
  PRESReaderResourceLimitsQosPolicy &r = dst->readerResourceLimits;
  // The policy's boolean may be any nonzero value; the property gets exactly 0 or 1. The dynamic
  // allocation flag below is treated the same way.
  r.disableFragmentationSupport = disable ? 1 : 0;
  r.initialFragmentedSamples = initial;
  r.maxFragmentedSamples = max;
  r.maxFragmentedSamplesPerRemoteWriter = perRemoteWriter;
  r.maxFragmentsPerSample = perSample;
  r.dynamicallyAllocateFragmentedSamples = dynamic ? 1 : 0;
}

// The writer settings, lifecycle and publish mode of one built-in writer; the first failing code.
DDS_ReturnCode_t writerInto(const DDS_RtpsReliableWriterProtocol_t &protocol,
                            const DDS_WriterDataLifecycleQosPolicy &lifecycle, const DDS_PublishModeQosPolicy &mode,
                            PRESPsWriterProperty *dst, const DDS_DomainParticipant *participant) {
  // The protocol goes in first, then the lifecycle, then the publish mode. A failure returns at
  // once, so the target may be partly written and the caller should drop the property. The latency
  // budget is not a parameter here; the caller stores it itself.
  DDS_RtpsReliableWriterProtocol_to_presentation_qos_policy(&protocol, dst);
  DDS_ReturnCode_t rc = DDS_WriterDataLifecycleQosPolicy_to_presentation_qos_policy(&lifecycle, &dst->writerDataLifecycle);
  if (rc != DDS_RETCODE_OK) return rc;
  // The participant is handed on because the publish mode conversion takes it as context; the
  // other two conversions work from the policy values alone.
  return DDS_PublishModeQosPolicy_to_presentation_qos_policy(&mode, &dst->publishMode, participant);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Structure members
// ---------------------------------------------------------------------------------------------
DDS_DiscoveryConfigQosPolicy::DDS_DiscoveryConfigQosPolicy()
    : participant_liveliness_lease_duration(),
      participant_liveliness_assert_period(),
      remote_participant_purge_kind(),
      max_liveliness_loss_detection_period(),
      initial_participant_announcements(),
      min_initial_participant_announcement_period(),
      max_initial_participant_announcement_period(),
      participant_reader_resource_limits(),
      publication_reader(),
      publication_reader_resource_limits(),
      subscription_reader(),
      subscription_reader_resource_limits(),
      publication_writer(),
      publication_writer_data_lifecycle(),
      subscription_writer(),
      subscription_writer_data_lifecycle(),
      redundant_edp_plugins(),
      builtin_discovery_plugins(),
      participant_message_reader_reliability_kind(),
      participant_message_reader(),
      participant_message_writer(),
      default_domain_announcement_period(),
      ignore_default_domain_announcements(),
      service_request_writer(),
      service_request_writer_data_lifecycle(),
      service_request_reader(),
      locator_reachability_assert_period(),
      locator_reachability_lease_duration(),
      locator_reachability_change_detection_period(),
      sedp_rely_on_spdp_only(),
      publication_writer_latency_budget(),
      publication_writer_push_on_write(),
      subscription_writer_latency_budget(),
      subscription_writer_push_on_write(),
      participant_state_writer(),
      participant_state_writer_latency_budget(),
      participant_state_writer_push_on_write(),
      participant_proxy_reader(),
      participant_proxy_reader_fragmentation_resource_limits(),
      plugin_promiscuity_kind() {
  // The list above leaves out the four publish modes and the asynchronous publisher. Their
  // contents come from their own initialize operations, which this call runs after storing the
  // plain defaults. A new member therefore needs an entry in the list and a default in
  // storeDefaults, or an initialize call of its own.
  DDS_DiscoveryConfigQosPolicy_initialize(this);
}

// Pairs with the initialize call in the constructor, so what the nested policies hold is released
// together with the object.
DDS_DiscoveryConfigQosPolicy::~DDS_DiscoveryConfigQosPolicy() { DDS_DiscoveryConfigQosPolicy_finalize(this); }

// Keeps the C++ operator and the C-style copy in step by forwarding to it. An assignment can only
// give back *this; code that must learn whether the copy succeeded calls
// DDS_DiscoveryConfigQosPolicy_copy and tests for null.
DDS_DiscoveryConfigQosPolicy &DDS_DiscoveryConfigQosPolicy::operator=(const DDS_DiscoveryConfigQosPolicy &src) {
  if (this != &src) DDS_DiscoveryConfigQosPolicy_copy(this, &src);
  return *this;
}

// ---------------------------------------------------------------------------------------------
// Defaults, copy, finalize
// ---------------------------------------------------------------------------------------------
void DDS_DiscoveryConfigQosPolicy_get_default(DDS_DiscoveryConfigQosPolicy *self) {
  // The last macro argument is the statement to run when the check fails, so a null self is
  // reported and the function returns before anything is written.
  DDSLog_checkParameter(SUB, "DDS_DiscoveryConfigQosPolicy_get_default", self == nullptr, "self", return);
  // The plain fields first, then the exceptions to them, then the nested policies that
  // storeDefaults leaves out. DDS_DiscoveryConfigQosPolicy_initialize has the same shape but calls
  // the nested initialize operations; the constructor goes through that one, not this.
  storeDefaults(self);
  // Has to come after storeDefaults, which fills the whole participant state writer protocol and
  // would replace this value. DDS_DiscoveryConfigQosPolicy_initialize has no such line and keeps
  // the retry count of the protocol defaults.
  self->participant_state_writer.max_heartbeat_retries = -1;
  DDS_PublishModeQosPolicy_get_default(&self->publication_writer_publish_mode);
  DDS_PublishModeQosPolicy_get_default(&self->subscription_writer_publish_mode);
  DDS_PublishModeQosPolicy_get_default(&self->service_request_writer_publish_mode);
  DDS_PublishModeQosPolicy_get_default(&self->participant_state_writer_publish_mode);
  DDS_AsynchronousPublisherQosPolicy_get_default(&self->asynchronous_publisher);
}

// Runs from the constructor and sets up the five nested policies that have a matching finalize
// call below. Keep the two lists equal: a nested policy initialized here and not finalized there
// would keep whatever it acquired.
void DDS_DiscoveryConfigQosPolicy_initialize(DDS_DiscoveryConfigQosPolicy *self) {
  DDSLog_checkParameter(SUB, "DDS_DiscoveryConfigQosPolicy_initialize", self == nullptr, "self", return);
  storeDefaults(self);
  DDS_PublishModeQosPolicy_initialize(&self->publication_writer_publish_mode);
  DDS_PublishModeQosPolicy_initialize(&self->subscription_writer_publish_mode);
  DDS_PublishModeQosPolicy_initialize(&self->service_request_writer_publish_mode);
  DDS_PublishModeQosPolicy_initialize(&self->participant_state_writer_publish_mode);
  DDS_AsynchronousPublisherQosPolicy_initialize(&self->asynchronous_publisher);
}

// Undoes the nested part of initialize for the four publish modes and the asynchronous publisher.
// The other members get no finalize call here, so a member added later that owns memory needs a
// line of its own.
void DDS_DiscoveryConfigQosPolicy_finalize(DDS_DiscoveryConfigQosPolicy *self) {
  DDSLog_checkParameter(SUB, "DDS_DiscoveryConfigQosPolicy_finalize", self == nullptr, "self", return);
  DDS_PublishModeQosPolicy_finalize(&self->publication_writer_publish_mode);
  DDS_PublishModeQosPolicy_finalize(&self->subscription_writer_publish_mode);
  DDS_PublishModeQosPolicy_finalize(&self->participant_state_writer_publish_mode);
  DDS_PublishModeQosPolicy_finalize(&self->service_request_writer_publish_mode);
  DDS_AsynchronousPublisherQosPolicy_finalize(&self->asynchronous_publisher);
}

// Copies field by field and returns self, or null on failure. The nested policies whose copy
// result is tested come last, so a null return means that the target already holds the source's
// plain fields and perhaps some of its nested ones. It should then be finalized or overwritten,
// not used as either the old or the new policy.
DDS_DiscoveryConfigQosPolicy *DDS_DiscoveryConfigQosPolicy_copy(DDS_DiscoveryConfigQosPolicy *self,
                                                                const DDS_DiscoveryConfigQosPolicy *src) {
  // A null on either side gives null without a message, unlike the logged parameter checks in the
  // functions above.
  if (self == nullptr || src == nullptr) return nullptr;
  // Copying a policy onto itself succeeds without touching it, so the nested copy operations do
  // not meet a source that is also their target.
  if (self == src) return self;
  self->participant_liveliness_lease_duration = src->participant_liveliness_lease_duration;
  self->participant_liveliness_assert_period = src->participant_liveliness_assert_period;
  self->remote_participant_purge_kind = src->remote_participant_purge_kind;
  self->max_liveliness_loss_detection_period = src->max_liveliness_loss_detection_period;
  self->initial_participant_announcements = src->initial_participant_announcements;
  self->min_initial_participant_announcement_period = src->min_initial_participant_announcement_period;
  self->max_initial_participant_announcement_period = src->max_initial_participant_announcement_period;
  // The built-in reader limits are copied by plain assignment, here and below, whereas the reader
  // and writer protocols go through their types' own copy functions.
  self->participant_reader_resource_limits = src->participant_reader_resource_limits;
  DDS_RtpsReliableReaderProtocol_copy(&self->publication_reader, &src->publication_reader);
  self->publication_reader_resource_limits = src->publication_reader_resource_limits;
  DDS_RtpsReliableReaderProtocol_copy(&self->subscription_reader, &src->subscription_reader);
  self->subscription_reader_resource_limits = src->subscription_reader_resource_limits;
  DDS_RtpsReliableWriterProtocol_copy(&self->publication_writer, &src->publication_writer);
  DDS_WriterDataLifecycleQosPolicy_copy(&self->publication_writer_data_lifecycle,
                                        &src->publication_writer_data_lifecycle);
  DDS_RtpsReliableWriterProtocol_copy(&self->subscription_writer, &src->subscription_writer);
  DDS_WriterDataLifecycleQosPolicy_copy(&self->subscription_writer_data_lifecycle,
                                        &src->subscription_writer_data_lifecycle);
  self->redundant_edp_plugins = src->redundant_edp_plugins;
  self->builtin_discovery_plugins = src->builtin_discovery_plugins;
  self->participant_message_reader_reliability_kind = src->participant_message_reader_reliability_kind;
  DDS_RtpsReliableReaderProtocol_copy(&self->participant_message_reader, &src->participant_message_reader);
  DDS_RtpsReliableWriterProtocol_copy(&self->participant_message_writer, &src->participant_message_writer);
  self->default_domain_announcement_period = src->default_domain_announcement_period;
  self->ignore_default_domain_announcements = src->ignore_default_domain_announcements;
  DDS_RtpsReliableWriterProtocol_copy(&self->service_request_writer, &src->service_request_writer);
  DDS_WriterDataLifecycleQosPolicy_copy(&self->service_request_writer_data_lifecycle,
                                        &src->service_request_writer_data_lifecycle);
  DDS_RtpsReliableReaderProtocol_copy(&self->service_request_reader, &src->service_request_reader);
  self->locator_reachability_assert_period = src->locator_reachability_assert_period;
  self->locator_reachability_lease_duration = src->locator_reachability_lease_duration;
  self->locator_reachability_change_detection_period = src->locator_reachability_change_detection_period;
  self->sedp_rely_on_spdp_only = src->sedp_rely_on_spdp_only;
  DDS_LatencyBudgetQosPolicy_copy(&self->publication_writer_latency_budget, &src->publication_writer_latency_budget);
  self->publication_writer_push_on_write = src->publication_writer_push_on_write;
  DDS_LatencyBudgetQosPolicy_copy(&self->subscription_writer_latency_budget, &src->subscription_writer_latency_budget);
  self->subscription_writer_push_on_write = src->subscription_writer_push_on_write;
  DDS_RtpsReliableWriterProtocol_copy(&self->participant_state_writer, &src->participant_state_writer);
  DDS_LatencyBudgetQosPolicy_copy(&self->participant_state_writer_latency_budget,
                                  &src->participant_state_writer_latency_budget);
  self->participant_state_writer_push_on_write = src->participant_state_writer_push_on_write;
  DDS_RtpsReliableReaderProtocol_copy(&self->participant_proxy_reader, &src->participant_proxy_reader);
  self->participant_proxy_reader_fragmentation_resource_limits =
      src->participant_proxy_reader_fragmentation_resource_limits;
  self->plugin_promiscuity_kind = src->plugin_promiscuity_kind;
  // The || chain stops at the first copy that returns null. If the asynchronous publisher fails,
  // for example, both endpoint writers' publish modes have been replaced, while the service
  // request and participant state publish modes still hold their earlier contents.
  if (DDS_PublishModeQosPolicy_copy(&self->publication_writer_publish_mode, &src->publication_writer_publish_mode) ==
          nullptr ||
      DDS_PublishModeQosPolicy_copy(&self->subscription_writer_publish_mode, &src->subscription_writer_publish_mode) ==
          nullptr ||
      DDS_AsynchronousPublisherQosPolicy_copy(&self->asynchronous_publisher, &src->asynchronous_publisher) == nullptr ||
      DDS_PublishModeQosPolicy_copy(&self->service_request_writer_publish_mode,
                                    &src->service_request_writer_publish_mode) == nullptr ||
      DDS_PublishModeQosPolicy_copy(&self->participant_state_writer_publish_mode,
                                    &src->participant_state_writer_publish_mode) == nullptr) {
    return nullptr;
  }
  return self;
}

// ---------------------------------------------------------------------------------------------
// Comparisons
// ---------------------------------------------------------------------------------------------
DDS_Boolean DDS_DiscoveryConfigQosPolicy_equals(const DDS_DiscoveryConfigQosPolicy *left,
                                                const DDS_DiscoveryConfigQosPolicy *right) {
  // Settles the cases with a null pointer before the next line binds references to both arguments.
  DDS_EQUALS_NULLS(left, right);
  const DDS_DiscoveryConfigQosPolicy &l = *left, &r = *right;
  // Handed to the nested comparisons as their log flag, so that an ordinary inequality leaves no
  // trace in the log.
  const DDS_Boolean no = DDS_BOOLEAN_FALSE;
  // True when all fields match, stopping at the first that does not. Durations stored directly in
  // the policy are compared word by word. A new policy field has to be added to this chain, to the
  // reporting comparison below and to the copy; otherwise two policies that differ in it would
  // count as equal.
  return sameWords(l.participant_liveliness_lease_duration, r.participant_liveliness_lease_duration) &&
         sameWords(l.participant_liveliness_assert_period, r.participant_liveliness_assert_period) &&
         l.remote_participant_purge_kind == r.remote_participant_purge_kind &&
         sameWords(l.max_liveliness_loss_detection_period, r.max_liveliness_loss_detection_period) &&
         l.initial_participant_announcements == r.initial_participant_announcements &&
         sameWords(l.min_initial_participant_announcement_period, r.min_initial_participant_announcement_period) &&
         sameWords(l.max_initial_participant_announcement_period, r.max_initial_participant_announcement_period) &&
         DDS_BuiltinTopicReaderResourceLimits_is_equal(&l.participant_reader_resource_limits,
                                                       &r.participant_reader_resource_limits, no) &&
         DDS_RtpsReliableReaderProtocol_equalI(&l.publication_reader, &r.publication_reader, no) &&
         DDS_BuiltinTopicReaderResourceLimits_is_equal(&l.publication_reader_resource_limits,
                                                       &r.publication_reader_resource_limits, no) &&
         DDS_RtpsReliableReaderProtocol_equalI(&l.subscription_reader, &r.subscription_reader, no) &&
         DDS_BuiltinTopicReaderResourceLimits_is_equal(&l.subscription_reader_resource_limits,
                                                       &r.subscription_reader_resource_limits, no) &&
         DDS_RtpsReliableWriterProtocol_is_equalI(&l.publication_writer, &r.publication_writer, no) &&
         lifecycleEqual(l.publication_writer_data_lifecycle, r.publication_writer_data_lifecycle) &&
         DDS_RtpsReliableWriterProtocol_is_equalI(&l.subscription_writer, &r.subscription_writer, no) &&
         lifecycleEqual(l.subscription_writer_data_lifecycle, r.subscription_writer_data_lifecycle) &&
         l.redundant_edp_plugins == r.redundant_edp_plugins &&
         l.builtin_discovery_plugins == r.builtin_discovery_plugins &&
         l.participant_message_reader_reliability_kind == r.participant_message_reader_reliability_kind &&
         DDS_RtpsReliableReaderProtocol_equalI(&l.participant_message_reader, &r.participant_message_reader, no) &&
         DDS_RtpsReliableWriterProtocol_is_equalI(&l.participant_message_writer, &r.participant_message_writer, no) &&
         DDS_PublishModeQosPolicy_equals(&l.publication_writer_publish_mode, &r.publication_writer_publish_mode) &&
         DDS_PublishModeQosPolicy_equals(&l.subscription_writer_publish_mode, &r.subscription_writer_publish_mode) &&
         DDS_AsynchronousPublisherQosPolicy_equals(&l.asynchronous_publisher, &r.asynchronous_publisher) &&
         sameWords(l.default_domain_announcement_period, r.default_domain_announcement_period) &&
         l.ignore_default_domain_announcements == r.ignore_default_domain_announcements &&
         DDS_RtpsReliableWriterProtocol_is_equalI(&l.service_request_writer, &r.service_request_writer, no) &&
         lifecycleEqual(l.service_request_writer_data_lifecycle, r.service_request_writer_data_lifecycle) &&
         DDS_PublishModeQosPolicy_equals(&l.service_request_writer_publish_mode,
                                         &r.service_request_writer_publish_mode) &&
         DDS_RtpsReliableReaderProtocol_equalI(&l.service_request_reader, &r.service_request_reader, no) &&
         sameWords(l.locator_reachability_assert_period, r.locator_reachability_assert_period) &&
         sameWords(l.locator_reachability_lease_duration, r.locator_reachability_lease_duration) &&
         sameWords(l.locator_reachability_change_detection_period, r.locator_reachability_change_detection_period) &&
         l.sedp_rely_on_spdp_only == r.sedp_rely_on_spdp_only &&
         budgetEqual(l.publication_writer_latency_budget, r.publication_writer_latency_budget) &&
         l.publication_writer_push_on_write == r.publication_writer_push_on_write &&
         budgetEqual(l.subscription_writer_latency_budget, r.subscription_writer_latency_budget) &&
         l.subscription_writer_push_on_write == r.subscription_writer_push_on_write &&
         DDS_RtpsReliableWriterProtocol_is_equalI(&l.participant_state_writer, &r.participant_state_writer, no) &&
         budgetEqual(l.participant_state_writer_latency_budget, r.participant_state_writer_latency_budget) &&
         l.participant_state_writer_push_on_write == r.participant_state_writer_push_on_write &&
         DDS_PublishModeQosPolicy_equals(&l.participant_state_writer_publish_mode,
                                         &r.participant_state_writer_publish_mode) &&
         DDS_RtpsReliableReaderProtocol_equalI(&l.participant_proxy_reader, &r.participant_proxy_reader, no) &&
         fragmentationEqual(l.participant_proxy_reader_fragmentation_resource_limits,
                            r.participant_proxy_reader_fragmentation_resource_limits) &&
         l.plugin_promiscuity_kind == r.plugin_promiscuity_kind;
}

// The reporting counterpart of DDS_DiscoveryConfigQosPolicy_equals: the same fields in a slightly
// different order, with a warning that names the first difference. It binds references straight
// away, so both pointers must be valid; null is not handled as in the silent version.
DDS_Boolean DDS_DiscoveryConfigQosPolicy_is_discovery_qos_equalI(const DDS_DiscoveryConfigQosPolicy *left,
                                                                 const DDS_DiscoveryConfigQosPolicy *right) {
  // The object has no state that changes, so one constant instance serves the whole chain.
  const FieldComparison c("DDS_DiscoveryConfigQosPolicy_is_discovery_qos_equalI", true);
  const DDS_DiscoveryConfigQosPolicy &l = *left, &r = *right;
  // Turns on logging inside the nested comparisons that accept a flag. A difference in a reader
  // protocol can thus produce two messages: one from the nested comparison and then the warning
  // naming the member that contains it.
  const DDS_Boolean yes = DDS_BOOLEAN_TRUE;
  // Each operand does its comparison inside its own call, so && also keeps the later nested
  // comparisons from running and logging. Most durations go through sameTime, but the three
  // locator reachability ones use sameWords and must match word for word.
  return c.field(sameTime(l.participant_liveliness_lease_duration, r.participant_liveliness_lease_duration),
                 "participant_liveliness_lease_duration") &&
         c.field(sameTime(l.participant_liveliness_assert_period, r.participant_liveliness_assert_period),
                 "participant_liveliness_assert_period") &&
         c.field(l.remote_participant_purge_kind == r.remote_participant_purge_kind, "remote_participant_purge_kind") &&
         c.field(sameTime(l.max_liveliness_loss_detection_period, r.max_liveliness_loss_detection_period),
                 "max_liveliness_loss_detection_period") &&
         c.field(l.initial_participant_announcements == r.initial_participant_announcements,
                 "initial_participant_announcements") &&
         c.field(sameTime(l.min_initial_participant_announcement_period, r.min_initial_participant_announcement_period),
                 "min_initial_participant_announcement_period") &&
         c.field(sameTime(l.max_initial_participant_announcement_period, r.max_initial_participant_announcement_period),
                 "max_initial_participant_announcement_period") &&
         c.field(DDS_BuiltinTopicReaderResourceLimits_is_equal(&l.participant_reader_resource_limits,
                                                               &r.participant_reader_resource_limits, yes),
                 "participant_reader_reesource_limits") &&
         c.field(DDS_RtpsReliableReaderProtocol_equalI(&l.publication_reader, &r.publication_reader, yes),
                 "publication_reader") &&
         c.field(DDS_BuiltinTopicReaderResourceLimits_is_equal(&l.publication_reader_resource_limits,
                                                               &r.publication_reader_resource_limits, yes),
                 "publication_reader_reesource_limits") &&
         c.field(DDS_RtpsReliableReaderProtocol_equalI(&l.subscription_reader, &r.subscription_reader, yes),
                 "subscription_reader") &&
         c.field(DDS_BuiltinTopicReaderResourceLimits_is_equal(&l.subscription_reader_resource_limits,
                                                               &r.subscription_reader_resource_limits, yes),
                 "subscription_reader_reesource_limits") &&
         c.field(DDS_RtpsReliableWriterProtocol_is_equalI(&l.publication_writer, &r.publication_writer, yes),
                 "publication_writer") &&
         c.field(lifecycleEqual(l.publication_writer_data_lifecycle, r.publication_writer_data_lifecycle),
                 "publication_writer_data_lifecycle") &&
         c.field(DDS_RtpsReliableWriterProtocol_is_equalI(&l.subscription_writer, &r.subscription_writer, yes),
                 "subscription_writer") &&
         c.field(lifecycleEqual(l.subscription_writer_data_lifecycle, r.subscription_writer_data_lifecycle),
                 "subscription_writer_data_lifecycle") &&
         c.field(l.redundant_edp_plugins == r.redundant_edp_plugins, "redundant_edp_plugins") &&
         c.field(l.builtin_discovery_plugins == r.builtin_discovery_plugins, "builtin_discovery_plugins") &&
         c.field(DDS_PublishModeQosPolicy_equals(&l.publication_writer_publish_mode,
                                                 &r.publication_writer_publish_mode) != 0,
                 "publication_writer_publish_mode") &&
         c.field(DDS_PublishModeQosPolicy_equals(&l.subscription_writer_publish_mode,
                                                 &r.subscription_writer_publish_mode) != 0,
                 "subscription_writer_publish_mode") &&
         c.field(DDS_AsynchronousPublisherQosPolicy_equals(&l.asynchronous_publisher, &r.asynchronous_publisher) != 0,
                 "asynchronous_publisher") &&
         c.field(sameTime(l.default_domain_announcement_period, r.default_domain_announcement_period),
                 "default_domain_announcement_period") &&
         c.field(l.ignore_default_domain_announcements == r.ignore_default_domain_announcements,
                 "ignore_default_domain_announcements") &&
         c.field(l.participant_message_reader_reliability_kind == r.participant_message_reader_reliability_kind,
                 "participant_message_reader_reliability_kind") &&
         c.field(DDS_RtpsReliableReaderProtocol_equalI(&l.participant_message_reader, &r.participant_message_reader,
                                                       yes),
                 "participant_message_reader") &&
         c.field(DDS_RtpsReliableWriterProtocol_is_equalI(&l.participant_message_writer, &r.participant_message_writer,
                                                          yes),
                 "participant_message_writer") &&
         c.field(DDS_RtpsReliableReaderProtocol_equalI(&l.service_request_reader, &r.service_request_reader, yes),
                 "service_request_reader") &&
         c.field(DDS_RtpsReliableWriterProtocol_is_equalI(&l.service_request_writer, &r.service_request_writer, yes),
                 "service_request_writer") &&
         c.field(DDS_PublishModeQosPolicy_equals(&l.service_request_writer_publish_mode,
                                                 &r.service_request_writer_publish_mode) != 0,
                 "service_request_writer_publish_mode") &&
         c.field(lifecycleEqual(l.service_request_writer_data_lifecycle, r.service_request_writer_data_lifecycle),
                 "service_request_writer_data_lifecycle") &&
         c.field(sameWords(l.locator_reachability_assert_period, r.locator_reachability_assert_period),
                 "locator_reachability_assert_period") &&
         c.field(sameWords(l.locator_reachability_lease_duration, r.locator_reachability_lease_duration),
                 "locator_reachability_lease_duration") &&
         c.field(sameWords(l.locator_reachability_change_detection_period, r.locator_reachability_change_detection_period),
                 "locator_reachability_change_detection_period") &&
         c.field(l.sedp_rely_on_spdp_only == r.sedp_rely_on_spdp_only, "sedp_rely_on_spdp_only") &&
         c.field(budgetEqual(l.publication_writer_latency_budget, r.publication_writer_latency_budget),
                 "publication_writer_latency_budget") &&
         c.field(l.publication_writer_push_on_write == r.publication_writer_push_on_write,
                 "publication_writer_push_on_write") &&
         c.field(budgetEqual(l.subscription_writer_latency_budget, r.subscription_writer_latency_budget),
                 "subscription_writer_latency_budget") &&
         c.field(l.subscription_writer_push_on_write == r.subscription_writer_push_on_write,
                 "subscription_writer_push_on_write") &&
         c.field(DDS_RtpsReliableWriterProtocol_is_equalI(&l.participant_state_writer, &r.participant_state_writer, yes),
                 "participant_state_writer") &&
         c.field(budgetEqual(l.participant_state_writer_latency_budget, r.participant_state_writer_latency_budget),
                 "participant_state_writer_latency_budget") &&
         c.field(l.participant_state_writer_push_on_write == r.participant_state_writer_push_on_write,
                 "participant_state_writer_push_on_write") &&
         c.field(DDS_PublishModeQosPolicy_equals(&l.participant_state_writer_publish_mode,
                                                 &r.participant_state_writer_publish_mode) != 0,
                 "participant_state_writer_publish_mode") &&
         c.field(DDS_RtpsReliableReaderProtocol_equalI(&l.participant_proxy_reader, &r.participant_proxy_reader, yes),
                 "participant_proxy_reader") &&
         c.field(DDS_DiscoveryBuiltinReaderFragmentationResourceLimits_equalI(
                     &l.participant_proxy_reader_fragmentation_resource_limits,
                     &r.participant_proxy_reader_fragmentation_resource_limits, yes) != 0,
                 "participant_proxy_reader_fragmentation_resource_limits") &&
         c.bare(l.plugin_promiscuity_kind == r.plugin_promiscuity_kind, "plugin_promiscuity_kind");
}

// ---------------------------------------------------------------------------------------------
// Consistency
// ---------------------------------------------------------------------------------------------
DDS_Boolean DDS_DiscoveryConfigQosPolicy_is_consistent(const DDS_DiscoveryConfigQosPolicy *self,
                                                       const DDS_DomainParticipant *participant) {
  // Carries the function name for the messages. Its rule calls return the condition they are
  // given, so they can be chained; the form with two names is for a rule that relates two fields.
  const DDSQosCheck check(SUB, "DDS_DiscoveryConfigQosPolicy_is_consistent");
  // Dereferenced without a test, so the caller must pass a valid policy. The participant is not
  // used here beyond being handed to the publish mode checks.
  const DDS_DiscoveryConfigQosPolicy &p = *self;
  // Single values come before the rules that relate them: by the time two durations are compared,
  // both have passed as periods. The assert period must be strictly shorter than the lease, so 30
  // s against 30 s fails, while equal minimum and maximum announcement periods pass. The default
  // domain announcement period and the reachability lease may also be infinite. The participant
  // message reader's protocol is checked only if that reader is reliable.
  return check.rule(DDSQosDuration_isPeriod(p.participant_liveliness_lease_duration),
                    "participant_liveliness_lease_duration") &&
         check.rule(DDSQosDuration_isPeriod(p.participant_liveliness_assert_period),
                    "participant_liveliness_assert_period") &&
         check.rule(p.remote_participant_purge_kind == DDS_LIVELINESS_BASED_REMOTE_PARTICIPANT_PURGE ||
                        p.remote_participant_purge_kind == DDS_NO_REMOTE_PARTICIPANT_PURGE,
                    "remote_participant_purge_kind") &&
         check.rule(DDSQosDuration_isPeriod(p.max_liveliness_loss_detection_period),
                    "max_liveliness_loss_detection_period") &&
         check.rule(DDS_Duration_compare(&p.participant_liveliness_assert_period,
                                         &p.participant_liveliness_lease_duration) < 0,
                    "participant_liveliness_assert_period", "participant_liveliness_lease_duration") &&
         check.rule(DDSQos_inRange(p.initial_participant_announcements, 0, 1000000), "initial_participant_announcements") &&
         check.rule(DDSQosDuration_isPeriod(p.min_initial_participant_announcement_period),
                    "min_initial_participant_announcement_period") &&
         check.rule(DDSQosDuration_isPeriod(p.max_initial_participant_announcement_period),
                    "max_initial_participant_announcement_period") &&
         check.rule(DDS_Duration_compare(&p.min_initial_participant_announcement_period,
                                         &p.max_initial_participant_announcement_period) <= 0,
                    "min_initial_participant_announcement_period", "max_initial_participant_announcement_period") &&
         check.rule(DDS_BuiltinTopicReaderResourceLimits_is_consistent(&p.participant_reader_resource_limits),
                    "participant_reader_resource_limits") &&
         check.rule(DDS_RtpsReliableReaderProtocol_is_consistentI(&p.publication_reader), "publication_reader") &&
         check.rule(DDS_BuiltinTopicReaderResourceLimits_is_consistent(&p.publication_reader_resource_limits),
                    "publication_reader_resource_limits") &&
         check.rule(DDS_RtpsReliableReaderProtocol_is_consistentI(&p.subscription_reader), "subscription_reader") &&
         check.rule(DDS_BuiltinTopicReaderResourceLimits_is_consistent(&p.subscription_reader_resource_limits),
                    "subscription_reader_resource_limits") &&
         check.rule(DDS_RtpsReliableWriterProtocol_is_consistentI(&p.publication_writer), "publication_writer") &&
         check.rule(DDS_RtpsReliableWriterProtocol_is_consistentI(&p.subscription_writer), "subscription_writer") &&
         check.rule(DDS_PublishModeQosPolicy_is_consistentI(&p.publication_writer_publish_mode, participant),
                    "publication_writer_publish_mode") &&
         check.rule(DDS_PublishModeQosPolicy_is_consistentI(&p.subscription_writer_publish_mode, participant),
                    "subscription_writer_publish_mode") &&
         check.rule(isInfinite(p.default_domain_announcement_period) ||
                        DDSQosDuration_isPeriod(p.default_domain_announcement_period),
                    "default_domain_announcement_period") &&
         check.rule(p.participant_message_reader_reliability_kind != DDS_RELIABLE_RELIABILITY_QOS ||
                        DDS_RtpsReliableReaderProtocol_is_consistentI(&p.participant_message_reader),
                    "participant_message_reader") &&
         check.rule(DDS_RtpsReliableWriterProtocol_is_consistentI(&p.participant_message_writer),
                    "participant_message_writer") &&
         check.rule(DDS_RtpsReliableReaderProtocol_is_consistentI(&p.service_request_reader), "service_request_reader") &&
         check.rule(DDS_RtpsReliableWriterProtocol_is_consistentI(&p.service_request_writer), "service_request_writer") &&
         check.rule(DDS_PublishModeQosPolicy_is_consistentI(&p.service_request_writer_publish_mode, participant),
                    "service_request_writer_publish_mode") &&
         check.rule(DDSQosDuration_isPeriod(p.locator_reachability_assert_period), "locator_reachability_assert_period") &&
         check.rule(isInfinite(p.locator_reachability_lease_duration) ||
                        DDSQosDuration_isPeriod(p.locator_reachability_lease_duration),
                    "locator_reachability_lease_duration") &&
         check.rule(DDSQosDuration_isPeriod(p.locator_reachability_change_detection_period),
                    "locator_reachability_change_detection_period") &&
         check.rule(DDS_RtpsReliableWriterProtocol_is_consistentI(&p.participant_state_writer),
                    "participant_state_writer") &&
         check.rule(DDS_PublishModeQosPolicy_is_consistentI(&p.participant_state_writer_publish_mode, participant),
                    "participant_state_writer_publish_mode") &&
         check.rule(DDS_RtpsReliableReaderProtocol_is_consistentI(&p.participant_proxy_reader),
                    "participant_proxy_reader");
}

// ---------------------------------------------------------------------------------------------
// XML form
// ---------------------------------------------------------------------------------------------
namespace {

// The reader of this element takes "SDP" for both participant and endpoint discovery, each bit's
// own name otherwise, the names joined by "|", and "MASK_NONE" for no plug-in.
std::string pluginMaskText(DDS_DiscoveryConfigBuiltinPluginKindMask mask) {
  // Exact matches for the combined masks come before the bit loop. Without this test, participant
  // plus endpoint discovery would be written as two names joined by a bar instead of the one short
  // name.
  if (mask == DDS_DISCOVERYCONFIG_BUILTIN_SDP) return "DISCOVERYCONFIG_BUILTIN_SDP";
  // Likewise tested ahead of the loop, so that the full mask keeps its own name and is not spelled
  // out bit by bit.
  if (mask == DDS_DISCOVERYCONFIG_BUILTIN_PLUGIN_MASK_ALL) return "DISCOVERYCONFIG_BUILTIN_PLUGIN_MASK_ALL";
  std::string text;
  // The order of the table fixes the order of the names in the text. A mask with the SEDP and EDS
  // bits gives "DISCOVERYCONFIG_BUILTIN_SEDP | DISCOVERYCONFIG_BUILTIN_EDS". A new plug-in bit
  // needs a row here to appear in the saved text.
  const struct {
    DDS_DiscoveryConfigBuiltinPluginKindMask bit;
    const char *name;
  } kBits[] = {{DDS_DISCOVERYCONFIG_BUILTIN_SPDP, "DISCOVERYCONFIG_BUILTIN_SPDP"},
               {DDS_DISCOVERYCONFIG_BUILTIN_SEDP, "DISCOVERYCONFIG_BUILTIN_SEDP"},
               {DDS_DISCOVERYCONFIG_BUILTIN_EDS, "DISCOVERYCONFIG_BUILTIN_EDS"}};
  for (const auto &b : kBits) {
    if ((mask & b.bit) == 0) continue;
    // The separator goes in front of every name but the first, so the text neither starts nor ends
    // with a bar.
    if (!text.empty()) text += " | ";
    text += b.name;
  }
  // Empty text means that no bit of the table was set, which is the case for a zero mask.
  return text.empty() ? "MASK_NONE" : text;
}

}  // namespace

// Writes the policy as one discovery_config element. The base reaches only the nested asynchronous
// publisher, lifecycle and publish mode saves; the fields written directly here, the protocols and
// the reader limits do not take it into account. The closing call is reached only if no step
// before it has failed.
void DDS_DiscoveryConfigQosPolicy_save(const DDS_DiscoveryConfigQosPolicy *self,
                                       const DDS_DiscoveryConfigQosPolicy *base, QEXXMLSaveContext *dst) {
  static const char *const METHOD = "DDS_DiscoveryConfigQosPolicy_save";
  static const char *const TAG = "discovery_config";
  // Receives the outcome of the null test together with its text for the message. A false result
  // ends the save, and this must happen before the next statement dereferences self.
  if (!DDS_QosPolicy_save_openI(METHOD, self == nullptr || dst == nullptr,
                                "(self == ((void *)0) || dst == ((void *)0))", TAG, dst)) {
    return;
  }
  const DDS_DiscoveryConfigQosPolicy &p = *self;
  // Looked up by the numeric value of the enum, so the names must stay in the order of the enum's
  // values. The reliability names below follow the same rule.
  static const char *const kPurgeNames[] = {"LIVELINESS_BASED_REMOTE_PARTICIPANT_PURGE",
                                            "NO_REMOTE_PARTICIPANT_PURGE"};
  static const char *const kReliabilityNames[] = {"BEST_EFFORT_RELIABILITY_QOS", "RELIABLE_RELIABILITY_QOS"};
  DDS_Duration_save("participant_liveliness_lease_duration", &p.participant_liveliness_lease_duration, dst);
  DDS_Duration_save("participant_liveliness_assert_period", &p.participant_liveliness_assert_period, dst);
  // Unlike the plain field writers, this one reports back. A kind it cannot name ends the save
  // here, with the discovery_config element left open.
  if (!DDS_QosPolicy_save_enumI(METHOD, TAG, "remote_participant_purge_kind", p.remote_participant_purge_kind,
                                kPurgeNames, dst)) {
    return;
  }
  DDS_Duration_save("max_liveliness_loss_detection_period", &p.max_liveliness_loss_detection_period, dst);
  DDS_XMLHelper_save_long("initial_participant_announcements", p.initial_participant_announcements, dst);
  DDS_Duration_save("min_initial_participant_announcement_period", &p.min_initial_participant_announcement_period,
                    dst);
  DDS_Duration_save("max_initial_participant_announcement_period", &p.max_initial_participant_announcement_period,
                    dst);
  // The null argument is the base, so the limits are written in full whatever base the caller
  // supplied. The reader and writer protocols below are handled the same way.
  DDS_BuiltinTopicReaderResourceLimits_save("participant_reader_resource_limits", &p.participant_reader_resource_limits,
                                            nullptr, dst);
  DDS_RtpsReliableReaderProtocol_save("publication_reader", &p.publication_reader, nullptr, dst);
  DDS_BuiltinTopicReaderResourceLimits_save("publication_reader_resource_limits", &p.publication_reader_resource_limits,
                                            nullptr, dst);
  DDS_RtpsReliableReaderProtocol_save("subscription_reader", &p.subscription_reader, nullptr, dst);
  DDS_BuiltinTopicReaderResourceLimits_save("subscription_reader_resource_limits",
                                            &p.subscription_reader_resource_limits, nullptr, dst);
  // The nested part of the base is passed on when there is one. Testing base first matters, since
  // taking a member's address through a null pointer is not allowed.
  DDS_AsynchronousPublisherQosPolicy_save(&p.asynchronous_publisher,
                                          base != nullptr ? &base->asynchronous_publisher : nullptr, dst);
  DDS_Duration_save("default_domain_announcement_period", &p.default_domain_announcement_period, dst);
  DDS_XMLHelper_save_bool("ignore_default_domain_announcements", p.ignore_default_domain_announcements, dst);
  DDS_RtpsReliableWriterProtocol_save("publication_writer", &p.publication_writer, nullptr, dst);
  DDS_WriterDataLifecycleQosPolicy_save("publication_writer_data_lifecycle", &p.publication_writer_data_lifecycle,
                                        base != nullptr ? &base->publication_writer_data_lifecycle : nullptr, dst);
  DDS_PublishModeQosPolicy_save("publication_writer_publish_mode", &p.publication_writer_publish_mode,
                                base != nullptr ? &base->publication_writer_publish_mode : nullptr, dst);
  DDS_RtpsReliableWriterProtocol_save("subscription_writer", &p.subscription_writer, nullptr, dst);
  DDS_WriterDataLifecycleQosPolicy_save("subscription_writer_data_lifecycle", &p.subscription_writer_data_lifecycle,
                                        base != nullptr ? &base->subscription_writer_data_lifecycle : nullptr, dst);
  DDS_PublishModeQosPolicy_save("subscription_writer_publish_mode", &p.subscription_writer_publish_mode,
                                base != nullptr ? &base->subscription_writer_publish_mode : nullptr, dst);
  // The nested saves above give no result to test here; a failure shows in the context's flag
  // instead. It is tested after a group of them, before more elements are added, and once more
  // further down.
  if (dst->failed) return;
  // The temporary string lives until the end of this statement, so its c_str() pointer is valid
  // for the whole call but must not be kept for later.
  DDS_XMLHelper_save_string("builtin_discovery_plugins", pluginMaskText(p.builtin_discovery_plugins).c_str(), dst);
  if (!DDS_QosPolicy_save_enumI(METHOD, TAG, "participant_message_reader_reliability_kind",
                                p.participant_message_reader_reliability_kind, kReliabilityNames, dst)) {
    return;
  }
  DDS_RtpsReliableReaderProtocol_save("participant_message_reader", &p.participant_message_reader, nullptr, dst);
  DDS_RtpsReliableWriterProtocol_save("participant_message_writer", &p.participant_message_writer, nullptr, dst);
  DDS_RtpsReliableReaderProtocol_save("service_request_reader", &p.service_request_reader, nullptr, dst);
  DDS_RtpsReliableWriterProtocol_save("service_request_writer", &p.service_request_writer, nullptr, dst);
  DDS_WriterDataLifecycleQosPolicy_save("service_request_writer_data_lifecycle",
                                        &p.service_request_writer_data_lifecycle,
                                        base != nullptr ? &base->service_request_writer_data_lifecycle : nullptr, dst);
  DDS_PublishModeQosPolicy_save("service_request_writer_publish_mode", &p.service_request_writer_publish_mode,
                                base != nullptr ? &base->service_request_writer_publish_mode : nullptr, dst);
  // Covers the nested saves since the previous test, so that the closing call at the end is not
  // made on a context that has already failed.
  if (dst->failed) return;
  DDS_Duration_save("locator_reachability_assert_period", &p.locator_reachability_assert_period, dst);
  DDS_Duration_save("locator_reachability_lease_duration", &p.locator_reachability_lease_duration, dst);
  DDS_Duration_save("locator_reachability_change_detection_period", &p.locator_reachability_change_detection_period,
                    dst);
  // Balances the successful open at the top and therefore uses the same tag.
  DDS_QosPolicy_save_closeI(TAG, dst);
}

// ---------------------------------------------------------------------------------------------
// Conversions
// ---------------------------------------------------------------------------------------------
void DDS_DiscoveryConfigQosPolicy_to_presentation_qos_policy(const DDS_DiscoveryConfigQosPolicy *self,
                                                             PRESParticipantProperty *dst) {
  // The participant property takes four settings of the policy: the lease, the loss detection
  // period, the purge choice and the promiscuity kind. The remaining fields travel through the
  // service, liveliness, endpoint discovery and participant discovery conversions below.
  dst->parameter.participantLivelinessLeaseDuration = toNtp(self->participant_liveliness_lease_duration);
  dst->maxLivelinessLossDetectionPeriod = toNtp(self->max_liveliness_loss_detection_period);
  // Two purge kinds collapse into one flag: the liveliness-based kind gives 1, anything else 0.
  // The consistency check admits just the two named kinds, so nothing is lost for a policy that
  // passed it.
  dst->remoteParticipantPurgeEnabled =
      self->remote_participant_purge_kind == DDS_LIVELINESS_BASED_REMOTE_PARTICIPANT_PURGE ? 1 : 0;
  // Anything other than the ALL kind is stored as DEFAULT, so an unexpected value in the policy
  // does not travel on into the property.
  dst->parameter.pluginPromiscuityKind = self->plugin_promiscuity_kind == DDS_DISCOVERYCONFIG_PLUGIN_PROMISCUITY_ALL
                                             ? DDS_DISCOVERYCONFIG_PLUGIN_PROMISCUITY_ALL
                                             : DDS_DISCOVERYCONFIG_PLUGIN_PROMISCUITY_DEFAULT;
}

// Reads back the same four settings and leaves the other policy fields as they are. A caller that
// wants a complete policy must have filled the rest beforehand, for example with the defaults.
void DDS_DiscoveryConfigQosPolicy_from_presentation_qos_policy(DDS_DiscoveryConfigQosPolicy *self,
                                                               const PRESParticipantProperty *src) {
  self->participant_liveliness_lease_duration = fromNtp(src->parameter.participantLivelinessLeaseDuration);
  self->max_liveliness_loss_detection_period = fromNtp(src->maxLivelinessLossDetectionPeriod);
  // Any nonzero flag counts as enabled, so this direction accepts more than the 0 and 1 that the
  // forward conversion writes.
  self->remote_participant_purge_kind = src->remoteParticipantPurgeEnabled != 0
                                            ? DDS_LIVELINESS_BASED_REMOTE_PARTICIPANT_PURGE
                                            : DDS_NO_REMOTE_PARTICIPANT_PURGE;
  self->plugin_promiscuity_kind = src->parameter.pluginPromiscuityKind == DDS_DISCOVERYCONFIG_PLUGIN_PROMISCUITY_ALL
                                      ? DDS_DISCOVERYCONFIG_PLUGIN_PROMISCUITY_ALL
                                      : DDS_DISCOVERYCONFIG_PLUGIN_PROMISCUITY_DEFAULT;
}

// The service property needs a single field, which the participant property also carries. Convert
// both from the same policy, or the two layers will work with different loss detection periods.
void DDS_DiscoveryConfigQosPolicy_to_service_property(const DDS_DiscoveryConfigQosPolicy *self,
                                                      PRESPsServiceProperty *dst) {
  dst->maxLivelinessLossDetectionPeriod = toNtp(self->max_liveliness_loss_detection_period);
}

// Writes the same policy field as the conversion from the participant property. If both are
// applied to one policy, the later call decides its value.
void DDS_DiscoveryConfigQosPolicy_from_service_property(DDS_DiscoveryConfigQosPolicy *self,
                                                        const PRESPsServiceProperty *src) {
  self->max_liveliness_loss_detection_period = fromNtp(src->maxLivelinessLossDetectionPeriod);
}

// Fills the channel between participants from the participant message writer and reader. It has no
// failing step and returns OK in all cases; the return code gives it the same form as the endpoint
// and participant discovery conversions.
DDS_ReturnCode_t DDS_DiscoveryConfigQosPolicy_to_liveliness_property(const DDS_DiscoveryConfigQosPolicy *self,
                                                                     PRESInterParticipantProperty *dst) {
  DDS_RtpsReliableWriterProtocol_to_presentation_qos_policy(&self->participant_message_writer, &dst->writerProperty);
  DDS_RtpsReliableReaderProtocol_to_presentation_qos_policy(&self->participant_message_reader, &dst->readerProperty);
  // The reader's protocol settings are converted above whatever the kind is; this flag tells the
  // receiving side whether the reader is reliable. Kinds other than reliable give 0.
  dst->isReaderReliable = self->participant_message_reader_reliability_kind == DDS_RELIABLE_RELIABILITY_QOS ? 1 : 0;
  return DDS_RETCODE_OK;
}

// Fills the endpoint discovery property: both readers, both writers and the writer group they
// share. The steps that can fail come last and the first failing code is returned, so after an
// error the readers and latency budgets are already set while the writers may be incomplete.
DDS_ReturnCode_t DDS_DiscoveryConfigQosPolicy_to_sedp_property(const DDS_DiscoveryConfigQosPolicy *self,
                                                               DISCSimpleEndpointDiscoveryPluginProperty *dst,
                                                               const DDS_DomainParticipant *participant) {
  dst->sedp_rely_on_spdp_only = self->sedp_rely_on_spdp_only ? 1 : 0;
  DDS_RtpsReliableReaderProtocol_to_presentation_qos_policy(&self->publication_reader, &dst->publicationReader);
  DDS_RtpsReliableReaderProtocol_to_presentation_qos_policy(&self->subscription_reader, &dst->subscriptionReader);
  // Supplies the fragmentation part of both readers' limits, which the two protocol conversions
  // above take no argument for.
  DDS_BuiltinTopicReaderResourceLimits_to_sedp_property(&self->publication_reader_resource_limits,
                                                        &self->subscription_reader_resource_limits, dst);
  // The budgets are stored here because writerInto takes a protocol, a lifecycle and a publish
  // mode, but no latency budget.
  dst->publicationWriter.latencyBudget.duration = toNtp(self->publication_writer_latency_budget.duration);
  dst->subscriptionWriter.latencyBudget.duration = toNtp(self->subscription_writer_latency_budget.duration);
  // If the publication writer fails, the subscription writer and the asynchronous publisher are
  // not converted at all.
  DDS_ReturnCode_t rc = writerInto(self->publication_writer, self->publication_writer_data_lifecycle,
                                   self->publication_writer_publish_mode, &dst->publicationWriter, participant);
  if (rc != DDS_RETCODE_OK) return rc;
  rc = writerInto(self->subscription_writer, self->subscription_writer_data_lifecycle,
                  self->subscription_writer_publish_mode, &dst->subscriptionWriter, participant);
  if (rc != DDS_RETCODE_OK) return rc;
  // One asynchronous publisher setting for the writer group, not one per writer. Its result
  // becomes the result of the whole conversion.
  return DDS_AsynchronousPublisherQosPolicy_to_presentation_qos_policy(&self->asynchronous_publisher,
                                                                      &dst->writerGroup.asynchronousPublisher);
}

// Fills the participant discovery property in three stages: announcement counts and the properties
// that may replace them, then the periods, then the participant state writer and the proxy reader.
// A bad property value or publish mode ends it early with a partly filled target, so use the
// target only after an OK result.
DDS_ReturnCode_t DDS_DiscoveryConfigQosPolicy_to_spdp_property(const DDS_DiscoveryConfigQosPolicy *self,
                                                               DISCSimpleParticipantDiscoveryPluginProperty *dst,
                                                               const DDS_PropertyQosPolicy *properties,
                                                               const DDS_DomainParticipant *participant) {
  static const char *const METHOD = "DDS_DiscoveryConfigQosPolicy_to_spdp_property";
  dst->initial_participant_announcements = self->initial_participant_announcements;
  // The count on enable starts out equal to the general one. With a policy value of 5 and the
  // property set to "2", the general count stays 5 and the count on enable becomes 2.
  dst->initialParticipantAnnouncementsOnEnable = self->initial_participant_announcements;

  // Each row ties a property name to its target field and largest allowed value; the smallest is 0
  // for all of them. The last two act as switches, so their maximum is 1. The field pointers lead
  // into dst, which lets the loop below store without knowing which property it handles.
  const struct {
    const char *name;
    int32_t *field;
    long long max;
  } kProperties[] = {
      {DDS_DISCOVERY_CONFIG_ANNOUNCEMENTS_ON_ENABLE_PROPERTY, &dst->initialParticipantAnnouncementsOnEnable, INT32_MAX},
      {DDS_DISCOVERY_CONFIG_SEND_ANNOUNCEMENT_PROPERTY, &dst->sendAnnouncementOnDiscovery, 1},
      {DDS_DISCOVERY_CONFIG_BROADCAST_ANNOUNCEMENT_PROPERTY, &dst->broadcastAnnouncementOnDiscovery, 1},
  };
  for (const auto &entry : kProperties) {
    bool present = false;
    long long value = 0;
    // The readable flag is kept aside and judged only after the test for presence, since an absent
    // property also counts as readable.
    const bool readable = readIntegerProperty(properties, entry.name, &present, &value);
    // An absent property leaves its field alone: the count on enable keeps the policy's value, and
    // the two switches keep what the caller had put in the property structure.
    if (!present) continue;
    // The first test catches numbers beyond 32 bits, the others the range of the row. For a switch
    // "1" passes, while "2" and "-1" are refused. After this test the cast to int32_t cannot lose
    // anything.
    if (!readable || value < 0 || value > entry.max) {
      // The gate is asked first, so the message is formatted only if errors of this submodule are
      // being logged. The return below does not depend on it.
      if (QEXLog_gate(&DDSLog_g_module, SUB, QEXLog_LEVEL_ERROR)) {
        QEXLog_printf("%s: the value of the property '%s' is not valid\n", METHOD, entry.name);
      }
      // The standard DDS code for a general error. Fields stored by earlier rows stay changed, and
      // the periods and endpoints further down have not been converted yet.
      return 1;
    }
    *entry.field = static_cast<int32_t>(value);
  }

  dst->participant_liveliness_lease_duration = toNtp(self->participant_liveliness_lease_duration);
  dst->participant_liveliness_assert_period = toNtp(self->participant_liveliness_assert_period);
  dst->min_initial_participant_announcement_period = toNtp(self->min_initial_participant_announcement_period);
  dst->max_initial_participant_announcement_period = toNtp(self->max_initial_participant_announcement_period);
  // An infinite period is handed over as a zero time and not as a converted infinite one, so code
  // that reads the property sees zero for it. Keep this branch ahead of the plain conversion.
  if (isInfinite(self->default_domain_announcement_period)) {
    dst->default_domain_announcement_period = QEXNtpTime{};
  } else {
    dst->default_domain_announcement_period = toNtp(self->default_domain_announcement_period);
  }
  // Set separately for the same reason as for the endpoint writers: the protocol conversion
  // receives only the reliable writer settings.
  dst->stateWriterProperty.latencyBudget.duration = toNtp(self->participant_state_writer_latency_budget.duration);
  DDS_RtpsReliableWriterProtocol_to_presentation_qos_policy(&self->participant_state_writer, &dst->stateWriterProperty);
  // writerInto is not used for this writer because the policy holds no lifecycle for it. A failure
  // returns before the proxy reader has been converted.
  const DDS_ReturnCode_t rc = DDS_PublishModeQosPolicy_to_presentation_qos_policy(
      &self->participant_state_writer_publish_mode, &dst->stateWriterProperty.publishMode, participant);
  if (rc != DDS_RETCODE_OK) return rc;
  DDS_RtpsReliableReaderProtocol_to_presentation_qos_policy(&self->participant_proxy_reader, &dst->proxyReaderProperty);
  // Adds the fragmentation limits to the same reader property that the line above has just given
  // its protocol settings.
  DDS_DiscoveryBuiltinReaderFragmentationResourceLimits_to_spdp_property(
      &self->participant_proxy_reader_fragmentation_resource_limits, &dst->proxyReaderProperty);
  return DDS_RETCODE_OK;
}

// ---------------------------------------------------------------------------------------------
// Built-in reader limits and the proxy reader's fragmentation limits
// ---------------------------------------------------------------------------------------------
DDS_Boolean DDS_BuiltinTopicReaderResourceLimits_is_consistent(const DDS_BuiltinTopicReaderResourceLimits_t *self) {
  // Collects the messages under this function's name. When the policy check calls it, the inner
  // failure is logged first and the policy's rule then names the member that holds the limits.
  const DDSQosCheck check(SUB, "DDS_BuiltinTopicReaderResourceLimits_is_consistent");
  const DDS_BuiltinTopicReaderResourceLimits_t &l = *self;
  // Samples, infos and outstanding reads follow one pattern: the initial count in range, the
  // maximum in range or unlimited, then initial <= maximum. The third rule is skipped for a
  // negative maximum, which at that point can only mean unlimited. So 64 with -1 passes, 64 with
  // 32 fails as a pair, and a maximum of 0 already fails its range. Samples per read has no
  // unlimited form.
  return check.rule(DDSQos_inRange(l.initial_samples, 1, 1000000), "initial_samples") &&
         check.rule(DDSQos_inRangeOrUnlimited(l.max_samples, 1, 1000000), "max_samples") &&
         check.rule(l.max_samples < 0 || l.initial_samples <= l.max_samples, "initial_samples", "max_samples") &&
         check.rule(DDSQos_inRange(l.initial_infos, 1, 1000000), "initial_infos") &&
         check.rule(DDSQos_inRangeOrUnlimited(l.max_infos, 1, 1000000), "max_infos") &&
         check.rule(l.max_infos < 0 || l.initial_infos <= l.max_infos, "initial_infos", "max_infos") &&
         check.rule(DDSQos_inRange(l.initial_outstanding_reads, 1, 1024), "initial_outstanding_reads") &&
         check.rule(DDSQos_inRangeOrUnlimited(l.max_outstanding_reads, 1, 1024), "max_outstanding_reads") &&
         check.rule(l.max_outstanding_reads < 0 || l.initial_outstanding_reads <= l.max_outstanding_reads,
                    "initial_outstanding_reads", "max_outstanding_reads") &&
         check.rule(DDSQos_inRange(l.max_samples_per_read, 1, 1024), "max_samples_per_read");
}

DDS_Boolean DDS_BuiltinTopicReaderResourceLimits_is_equal(const DDS_BuiltinTopicReaderResourceLimits_t *left,
                                                          const DDS_BuiltinTopicReaderResourceLimits_t *right,
                                                          DDS_Boolean log) {
  static const char *const METHOD = "DDS_BuiltinTopicReaderResourceLimits_is_equal";
  // One object compared with itself is equal. This also covers two null pointers, so the next test
  // only has to deal with a single null.
  if (left == right) return DDS_BOOLEAN_TRUE;
  if (left == nullptr || right == nullptr) {
    // The message depends on the flag, the result does not: a null on one side is a difference
    // either way.
    if (log) DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "NULL parameter");
    return DDS_BOOLEAN_FALSE;
  }
  const DDS_BuiltinTopicReaderResourceLimits_t &l = *left, &r = *right;
  // All the comparisons are made while the table is built; the loop then looks for the first false
  // entry. A new limit needs one row here, and its place in the table decides which name is logged
  // when several limits differ.
  const struct {
    bool equal;
    const char *name;
  } fields[] = {
      {l.initial_samples == r.initial_samples, "initial_samples"},
      {l.max_samples == r.max_samples, "max_samples"},
      {l.initial_infos == r.initial_infos, "initial_infos"},
      {l.max_infos == r.max_infos, "max_infos"},
      {l.initial_outstanding_reads == r.initial_outstanding_reads, "initial_outstanding_reads"},
      {l.max_outstanding_reads == r.max_outstanding_reads, "max_outstanding_reads"},
      {l.max_samples_per_read == r.max_samples_per_read, "max_samples_per_read"},
      {l.disable_fragmentation_support == r.disable_fragmentation_support, "disable_fragmentation_support"},
      {l.max_fragmented_samples == r.max_fragmented_samples, "max_fragmented_samples"},
      {l.initial_fragmented_samples == r.initial_fragmented_samples, "initial_fragmented_samples"},
      {l.max_fragmented_samples_per_remote_writer == r.max_fragmented_samples_per_remote_writer,
       "max_fragmented_samples_per_remote_writer"},
      {l.max_fragments_per_sample == r.max_fragments_per_sample, "max_fragments_per_sample"},
      {l.dynamically_allocate_fragmented_samples == r.dynamically_allocate_fragmented_samples,
       "dynamically_allocate_fragmented_samples"},
  };
  for (const auto &f : fields) {
    if (!f.equal) {
      // Reported as an error about a policy that cannot be changed, whereas FieldComparison gives
      // a warning. When the reporting policy comparison is the caller, its own warning follows
      // this message.
      if (log) DDSLog_error(SUB, METHOD, &DDS_LOG_IMMUTABLE_POLICY_s, f.name);
      return DDS_BOOLEAN_FALSE;
    }
  }
  return DDS_BOOLEAN_TRUE;
}

void DDS_BuiltinTopicReaderResourceLimits_save(const char *tag_name, const DDS_BuiltinTopicReaderResourceLimits_t *self,
                                               const DDS_BuiltinTopicReaderResourceLimits_t *base,
                                               QEXXMLSaveContext *dst) {
  (void)base;
  // The tag name is part of the null test because the caller chooses it: the same layout is
  // written for the participant, publication and subscription readers under different names.
  if (!DDS_QosPolicy_save_openI("DDS_BuiltinTopicReaderResourceLimits_save",
                                self == nullptr || dst == nullptr || tag_name == nullptr,
                                "(self == ((void *)0) || dst == ((void *)0) || tag_name == ((void *)0))", tag_name,
                                dst)) {
    return;
  }
  DDS_XMLHelper_save_long("initial_samples", self->initial_samples, dst);
  // The length form is used for the maxima that the consistency check allows to be unlimited; the
  // initial counts have no such value and are written as plain numbers.
  DDS_XMLHelper_save_length("max_samples", self->max_samples, dst);
  DDS_XMLHelper_save_long("initial_infos", self->initial_infos, dst);
  DDS_XMLHelper_save_length("max_infos", self->max_infos, dst);
  DDS_XMLHelper_save_long("initial_outstanding_reads", self->initial_outstanding_reads, dst);
  DDS_XMLHelper_save_length("max_outstanding_reads", self->max_outstanding_reads, dst);
  DDS_XMLHelper_save_long("max_samples_per_read", self->max_samples_per_read, dst);
  DDS_XMLHelper_save_bool("disable_fragmentation_support", self->disable_fragmentation_support, dst);
  DDS_XMLHelper_save_long("max_fragmented_samples", self->max_fragmented_samples, dst);
  DDS_XMLHelper_save_long("initial_fragmented_samples", self->initial_fragmented_samples, dst);
  DDS_XMLHelper_save_long("max_fragmented_samples_per_remote_writer", self->max_fragmented_samples_per_remote_writer,
                          dst);
  DDS_XMLHelper_save_length("max_fragments_per_sample", self->max_fragments_per_sample, dst);
  DDS_XMLHelper_save_bool("dynamically_allocate_fragmented_samples", self->dynamically_allocate_fragmented_samples,
                          dst);
  // Must repeat the tag given at the open, which here is the caller's name and not a fixed one.
  DDS_QosPolicy_save_closeI(tag_name, dst);
}

void DDS_BuiltinTopicReaderResourceLimits_to_sedp_property(const DDS_BuiltinTopicReaderResourceLimits_t *publication,
                                                           const DDS_BuiltinTopicReaderResourceLimits_t *subscription,
                                                           DISCSimpleEndpointDiscoveryPluginProperty *dst) {
  // Pairs each set of limits with its target so that both readers go through the same call. The
  // order of the first two parameters matters: they have the same type, and swapping them would
  // exchange the limits of the two readers without a compiler error.
  const struct {
    const DDS_BuiltinTopicReaderResourceLimits_t *limits;
    PRESPsReaderProperty *reader;
  } readers[] = {{publication, &dst->publicationReader}, {subscription, &dst->subscriptionReader}};
  for (const auto &r : readers) {
    // Passes the initial count before the maximum, as fragmentationInto expects. The sample, info
    // and read limits of the structure are not among the values handed over here.
    fragmentationInto(r.limits->disable_fragmentation_support, r.limits->initial_fragmented_samples,
                      r.limits->max_fragmented_samples, r.limits->max_fragmented_samples_per_remote_writer,
                      r.limits->max_fragments_per_sample, r.limits->dynamically_allocate_fragmented_samples, r.reader);
  }
}

// Serves both policy comparisons, silently through fragmentationEqual and with warnings from the
// reporting one. Neither pointer is tested, so both must be valid; the callers here pass the
// addresses of policy members.
DDS_Boolean DDS_DiscoveryBuiltinReaderFragmentationResourceLimits_equalI(
    const DDS_DiscoveryBuiltinReaderFragmentationResourceLimits_t *left,
    const DDS_DiscoveryBuiltinReaderFragmentationResourceLimits_t *right, DDS_Boolean log) {
  // The DDS_Boolean flag becomes the bool that switches reporting on, so the chain below is the
  // same for the silent and the logging case.
  const FieldComparison c("DDS_DiscoveryBuiltinReaderFragmentationResourceLimits_equalI", log != 0);
  const DDS_DiscoveryBuiltinReaderFragmentationResourceLimits_t &l = *left, &r = *right;
  return c.field(l.disable_fragmentation_support == r.disable_fragmentation_support,
                 "disable_fragmentation_support") &&
         c.field(l.max_fragmented_samples == r.max_fragmented_samples, "max_fragmented_samples") &&
         c.field(l.initial_fragmented_samples == r.initial_fragmented_samples, "initial_fragmented_samples") &&
         c.field(l.max_fragmented_samples_per_remote_writer == r.max_fragmented_samples_per_remote_writer,
                 "max_fragmented_samples_per_remote_writer") &&
         c.field(l.max_fragments_per_sample == r.max_fragments_per_sample, "max_fragments_per_sample") &&
         c.field(l.dynamically_allocate_fragmented_samples == r.dynamically_allocate_fragmented_samples,
                 "dynamically_allocate_fragmented_samples");
}

// The proxy reader's limits have a type of their own without the sample and read limits of the
// built-in topic readers, but go through the same helper. All three discovery readers thus get
// their fragmentation settings by the same rules.
void DDS_DiscoveryBuiltinReaderFragmentationResourceLimits_to_spdp_property(
    const DDS_DiscoveryBuiltinReaderFragmentationResourceLimits_t *self, PRESPsReaderProperty *dst) {
  fragmentationInto(self->disable_fragmentation_support, self->initial_fragmented_samples,
                    self->max_fragmented_samples, self->max_fragmented_samples_per_remote_writer,
                    self->max_fragments_per_sample, self->dynamically_allocate_fragmented_samples, dst);
}
