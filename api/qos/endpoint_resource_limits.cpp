// Writer and reader resource limits: defaults, comparison, the range and pair rules, and the
// presentation conversions.
#include "api/qos/endpoint_resource_limits_conversions.h"
#include "api/qos/qos_policy_checks.h"

namespace {

// Carries the writer and reader resource limits from their defaults to the presentation layer.
// Both sides follow the same pattern: initialize sets values that pass the side's own check,
// equals compares field by field, the check applies ranges and initial-against-maximum rules, and
// two conversions copy to and from the presentation struct. The small helpers hold the common
// reading of -1 as unlimited. The functions share no state, and the conversions do not run the
// check, so a caller that needs valid limits has to check before converting.
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_INFRASTRUCTURE;

// Both ends belong to the range, so 1 and 10000 pass a range of 1 to 10000 while 0 and 10001 fail.
bool inRange(DDS_Long value, DDS_Long low, DDS_Long high) { return value >= low && value <= high; }
// Only -1 means unlimited here; other negative values still have to pass the range. For 1 to
// 10000, -1 is accepted, and -2 and 0 are refused. This is stricter than within, which takes any
// negative maximum as unlimited.
bool inRangeOrUnlimited(DDS_Long value, DDS_Long low, DDS_Long high) { return value == -1 || inRange(value, low, high); }
// A count within a maximum; a negative maximum is unlimited.
bool within(DDS_Long count, DDS_Long maximum) { return maximum < 0 || (count >= 0 && count <= maximum); }
// Accepts the kinds from the first to the last named enumerator by number. A kind added outside
// these two ends would be treated as unknown by both writer conversions until the bounds are
// changed.
bool knownReplacement(int32_t kind) {
  return kind >= DDS_UNREGISTERED_INSTANCE_REPLACEMENT && kind <= DDS_ALIVE_OR_DISPOSED_INSTANCE_REPLACEMENT;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Writer
// ---------------------------------------------------------------------------------------------
void DDS_DataWriterResourceLimitsQosPolicy_initialize(DDS_DataWriterResourceLimitsQosPolicy *self) {
  // The defaults pair a small initial amount with an unlimited maximum, so they pass the check and
  // a user can raise an initial value without touching its maximum.
  self->initial_concurrent_blocking_threads = 1;
  self->max_concurrent_blocking_threads = DDS_LENGTH_UNLIMITED;
  self->max_remote_reader_filters = DDS_LENGTH_UNLIMITED;
  // Lowering only max_batches can break the pair rule: with a maximum of 4, the default of 8
  // initial batches no longer fits and the check fails until initial_batches is lowered too.
  self->initial_batches = 8;
  self->max_batches = DDS_LENGTH_UNLIMITED;
  self->internal_length_limit = DDS_LENGTH_UNLIMITED;
  // This kind lies inside the bounds of knownReplacement, so a default policy hands it on in the
  // conversion.
  self->instance_replacement = DDS_UNREGISTERED_INSTANCE_REPLACEMENT;
  self->replace_empty_instances = DDS_BOOLEAN_FALSE;
  self->autoregister_instances = DDS_BOOLEAN_FALSE;
  self->initial_virtual_writers = 1;
  self->max_virtual_writers = DDS_LENGTH_UNLIMITED;
  self->max_remote_readers = DDS_LENGTH_UNLIMITED;
  self->max_app_ack_remote_readers = DDS_LENGTH_UNLIMITED;
  // One is the smallest value the check accepts here, so any valid maximum, even 1, goes with this
  // default.
  self->initial_active_topic_queries = 1;
  self->max_active_topic_queries = DDS_LENGTH_UNLIMITED;
}

// A field added to the policy must be added to this comparison as well, or two policies that
// differ only in that field would count as equal.
DDS_Boolean DDS_DataWriterResourceLimitsQosPolicy_equals(const DDS_DataWriterResourceLimitsQosPolicy *l,
                                                         const DDS_DataWriterResourceLimitsQosPolicy *r) {
  // Two null pointers are equal and one null pointer is not; past this line both can be
  // dereferenced.
  if (l == nullptr || r == nullptr) return l == r;
  // The comparison is on the stored values, without reading meaning into them: -1 equals only -1,
  // even if some finite maximum would behave the same in practice.
  return l->initial_concurrent_blocking_threads == r->initial_concurrent_blocking_threads &&
         l->max_concurrent_blocking_threads == r->max_concurrent_blocking_threads &&
         l->max_remote_reader_filters == r->max_remote_reader_filters && l->initial_batches == r->initial_batches &&
         l->max_batches == r->max_batches && l->internal_length_limit == r->internal_length_limit &&
         l->instance_replacement == r->instance_replacement &&
         l->replace_empty_instances == r->replace_empty_instances &&
         l->autoregister_instances == r->autoregister_instances &&
         l->initial_virtual_writers == r->initial_virtual_writers && l->max_virtual_writers == r->max_virtual_writers &&
         l->max_remote_readers == r->max_remote_readers &&
         l->max_app_ack_remote_readers == r->max_app_ack_remote_readers &&
         l->initial_active_topic_queries == r->initial_active_topic_queries &&
         l->max_active_topic_queries == r->max_active_topic_queries;
}

// Applies the rules from left to right and stops at the first that fails, so a policy with several
// bad fields shows them one at a time. Needs a non-null policy, which is dereferenced at once.
DDS_Boolean DDS_DataWriterResourceLimitsQosPolicy_is_consistentI(const DDS_DataWriterResourceLimitsQosPolicy *self) {
  // Ties the rules below to this submodule and method name. A range rule passes one field name; a
  // rule over a pair of fields passes both.
  const DDSQosCheck check(SUB, "DDS_DataWriterResourceLimitsQosPolicy_is_consistentI");
  const DDS_DataWriterResourceLimitsQosPolicy &p = *self;
  // Where a pair rule comes before the range of its maximum, the order decides which rule fails.
  // An initial thread count of 1 with a maximum of 0 fails the pair rule, as 1 exceeds 0. A
  // maximum of -5 passes the pair rule, since within takes negatives as unlimited, and is caught
  // by the range rule after it. So both rules are needed. max_remote_reader_filters is the one
  // maximum here that may be 0.
  return check.rule(inRange(p.initial_concurrent_blocking_threads, 1, 10000), "initial_concurrent_blocking_threads") &&
         check.rule(within(p.initial_concurrent_blocking_threads, p.max_concurrent_blocking_threads),
                    "max_concurrent_blocking_threads", "initial_concurrent_blocking_threads") &&
         check.rule(inRangeOrUnlimited(p.max_concurrent_blocking_threads, 1, 10000), "max_concurrent_blocking_threads") &&
         check.rule(inRangeOrUnlimited(p.max_remote_reader_filters, 0, 0x7FFFFFFD), "max_remote_reader_filters") &&
         check.rule(inRange(p.initial_batches, 1, 100000000), "initial_batches") &&
         check.rule(within(p.initial_batches, p.max_batches), "max_batches", "initial_batches") &&
         check.rule(inRangeOrUnlimited(p.max_batches, 1, 100000000), "max_batches") &&
         check.rule(inRangeOrUnlimited(p.initial_virtual_writers, 1, 1000000), "initial_virtual_writers") &&
         check.rule(inRangeOrUnlimited(p.max_virtual_writers, 1, 1000000), "max_virtual_writers") &&
         check.rule(inRangeOrUnlimited(p.max_remote_readers, 1, 1000000), "max_remote_readers") &&
         check.rule(inRangeOrUnlimited(p.max_app_ack_remote_readers, 1, 1000000), "max_app_ack_remote_readers") &&
         check.rule(inRangeOrUnlimited(p.max_active_topic_queries, 1, 1000000), "max_active_topic_queries") &&
         check.rule(inRange(p.initial_active_topic_queries, 1, 1000000), "initial_active_topic_queries") &&
         check.rule(within(p.initial_active_topic_queries, p.max_active_topic_queries), "max_active_topic_queries",
                    "initial_active_topic_queries");
}

// Copies values as they are, with no clamping and no translation, so -1 reaches the presentation
// struct as -1. internal_length_limit is not part of this copy or of the one back.
void DDS_DataWriterResourceLimitsQosPolicy_to_presentation_qos_policy(const DDS_DataWriterResourceLimitsQosPolicy *self,
                                                                      PRESWriterResourceLimitsQosPolicy *dst) {
  dst->initialConcurrentBlockingThreads = self->initial_concurrent_blocking_threads;
  dst->maxConcurrentBlockingThreads = self->max_concurrent_blocking_threads;
  dst->maxRemoteReaderFilters = self->max_remote_reader_filters;
  dst->initialBatches = self->initial_batches;
  dst->maxBatches = self->max_batches;
  // An unknown kind is skipped and dst keeps what it held, so dst should be initialized before the
  // call; otherwise the field could stay undefined.
  if (knownReplacement(self->instance_replacement)) dst->instanceReplacement = self->instance_replacement;
  dst->replaceEmptyInstances = self->replace_empty_instances;
  dst->autoregisterInstances = self->autoregister_instances;
  dst->initialVirtualWriters = self->initial_virtual_writers;
  dst->maxVirtualWriters = self->max_virtual_writers;
  dst->maxRemoteReaders = self->max_remote_readers;
  dst->maxAppAckRemoteReaders = self->max_app_ack_remote_readers;
  dst->initialActiveTopicQueries = self->initial_active_topic_queries;
  dst->maxActiveTopicQueries = self->max_active_topic_queries;
}

// The reverse of the conversion above. It overwrites the fields it knows in an existing policy and
// returns self, so the call can be used inside an expression. Since internal_length_limit is not
// written, self should be initialized first.
DDS_DataWriterResourceLimitsQosPolicy *DDS_DataWriterResourceLimitsQosPolicy_from_presentation_qos_policy(
    DDS_DataWriterResourceLimitsQosPolicy *self, const PRESWriterResourceLimitsQosPolicy *src) {
  self->initial_concurrent_blocking_threads = src->initialConcurrentBlockingThreads;
  self->max_concurrent_blocking_threads = src->maxConcurrentBlockingThreads;
  self->max_remote_reader_filters = src->maxRemoteReaderFilters;
  self->initial_batches = src->initialBatches;
  self->max_batches = src->maxBatches;
  // The test comes before the cast so that a number outside the known kinds never becomes a value
  // of the enumeration; self then keeps its earlier kind.
  if (knownReplacement(src->instanceReplacement)) {
    self->instance_replacement =
        static_cast<DDS_DataWriterResourceLimitsInstanceReplacementKind_t>(src->instanceReplacement);
  }
  // The cast only changes the type to that of the policy flags; it does not reduce the value to 0
  // or 1.
  self->replace_empty_instances = static_cast<DDS_Boolean>(src->replaceEmptyInstances);
  self->autoregister_instances = static_cast<DDS_Boolean>(src->autoregisterInstances);
  self->initial_virtual_writers = src->initialVirtualWriters;
  self->max_virtual_writers = src->maxVirtualWriters;
  self->max_remote_readers = src->maxRemoteReaders;
  self->max_app_ack_remote_readers = src->maxAppAckRemoteReaders;
  self->initial_active_topic_queries = src->initialActiveTopicQueries;
  self->max_active_topic_queries = src->maxActiveTopicQueries;
  return self;
}

// ---------------------------------------------------------------------------------------------
// Reader
// ---------------------------------------------------------------------------------------------
void DDS_DataReaderResourceLimitsQosPolicy_initialize(DDS_DataReaderResourceLimitsQosPolicy *self) {
  // As on the writer side, these values together pass the reader's check. Several of them depend
  // on each other, so changing one limit may require changing another, as the notes on the fields
  // below show.
  self->max_remote_writers = DDS_LENGTH_UNLIMITED;
  self->max_remote_writers_per_instance = DDS_LENGTH_UNLIMITED;
  self->max_samples_per_remote_writer = DDS_LENGTH_UNLIMITED;
  self->max_infos = DDS_LENGTH_UNLIMITED;
  // With this default, a max_remote_writers of 1 set on its own fails, because the two initial
  // writers exceed it. The same holds for the per-instance pair below.
  self->initial_remote_writers = 2;
  self->initial_remote_writers_per_instance = 2;
  // A max_infos below 32 needs a lower initial_infos as well: 10 alone is refused, because 32 does
  // not fit within 10.
  self->initial_infos = 32;
  self->initial_outstanding_reads = 2;
  self->max_outstanding_reads = DDS_LENGTH_UNLIMITED;
  // This maximum has to be a real number from 1 to 65536; the check does not accept -1 for it.
  self->max_samples_per_read = 1024;
  self->disable_fragmentation_support = DDS_BOOLEAN_FALSE;
  // Also a real number, but 0 is allowed. The two fields after it are measured against it, and as
  // it can never be negative in a valid policy, neither of them can be unlimited.
  self->max_fragmented_samples = 1024;
  self->initial_fragmented_samples = 4;
  // Lowering max_fragmented_samples to 100 alone fails on this field, since 256 exceeds 100,
  // although the 4 initial samples would still fit.
  self->max_fragmented_samples_per_remote_writer = 256;
  self->max_fragments_per_sample = DDS_LENGTH_UNLIMITED;
  self->dynamically_allocate_fragmented_samples = DDS_BOOLEAN_TRUE;
  // A named special value and not a count. The check lists it explicitly beside unlimited and the
  // general automatic value, and the conversions pass it on without resolving it.
  self->max_total_instances = DDS_AUTO_MAX_TOTAL_INSTANCES;
  self->max_remote_virtual_writers = DDS_LENGTH_UNLIMITED;
  self->initial_remote_virtual_writers = 2;
  self->max_remote_virtual_writers_per_instance = DDS_LENGTH_UNLIMITED;
  self->initial_remote_virtual_writers_per_instance = 2;
  // Checked against max_remote_writers. Setting that maximum to 2 gets past the initial writers,
  // which are also 2, but then fails here because 3 exceeds 2; both fields have to be lowered
  // together.
  self->max_remote_writers_per_sample = 3;
  self->max_query_condition_filters = 4;
  // Zero is the lower end of the valid range for this length, which reaches to 65536, so the
  // default needs no adjustment to pass.
  self->max_app_ack_response_length = 0;
  self->keep_minimum_state_for_instances = DDS_BOOLEAN_TRUE;
  self->initial_topic_queries = 1;
  self->max_topic_queries = DDS_LENGTH_UNLIMITED;
}

// Covers the same fields that initialize sets, so two freshly initialized policies are equal.
DDS_Boolean DDS_DataReaderResourceLimitsQosPolicy_equals(const DDS_DataReaderResourceLimitsQosPolicy *l,
                                                         const DDS_DataReaderResourceLimitsQosPolicy *r) {
  // Follows the writer's rule for null pointers: equal only when both are null.
  if (l == nullptr || r == nullptr) return l == r;
  // The chain ends at the first difference and does not tell which field it was; a caller that has
  // to name the field needs its own comparison.
  return l->max_remote_writers == r->max_remote_writers &&
         l->max_remote_writers_per_instance == r->max_remote_writers_per_instance &&
         l->max_samples_per_remote_writer == r->max_samples_per_remote_writer && l->max_infos == r->max_infos &&
         l->initial_remote_writers == r->initial_remote_writers &&
         l->initial_remote_writers_per_instance == r->initial_remote_writers_per_instance &&
         l->initial_infos == r->initial_infos && l->initial_outstanding_reads == r->initial_outstanding_reads &&
         l->max_outstanding_reads == r->max_outstanding_reads && l->max_samples_per_read == r->max_samples_per_read &&
         l->disable_fragmentation_support == r->disable_fragmentation_support &&
         l->max_fragmented_samples == r->max_fragmented_samples &&
         l->initial_fragmented_samples == r->initial_fragmented_samples &&
         l->max_fragmented_samples_per_remote_writer == r->max_fragmented_samples_per_remote_writer &&
         l->max_fragments_per_sample == r->max_fragments_per_sample &&
         l->dynamically_allocate_fragmented_samples == r->dynamically_allocate_fragmented_samples &&
         l->max_total_instances == r->max_total_instances &&
         l->max_remote_virtual_writers == r->max_remote_virtual_writers &&
         l->initial_remote_virtual_writers == r->initial_remote_virtual_writers &&
         l->max_remote_virtual_writers_per_instance == r->max_remote_virtual_writers_per_instance &&
         l->initial_remote_virtual_writers_per_instance == r->initial_remote_virtual_writers_per_instance &&
         l->max_remote_writers_per_sample == r->max_remote_writers_per_sample &&
         l->max_query_condition_filters == r->max_query_condition_filters &&
         l->max_app_ack_response_length == r->max_app_ack_response_length &&
         l->keep_minimum_state_for_instances == r->keep_minimum_state_for_instances &&
         l->initial_topic_queries == r->initial_topic_queries && l->max_topic_queries == r->max_topic_queries;
}

// Uses the writer's scheme with more dependent pairs. Initial amounts are held against their
// maxima, per-instance limits against the overall limits, and per-sample or per-writer limits
// against the totals they draw from.
DDS_Boolean DDS_DataReaderResourceLimitsQosPolicy_is_consistentI(const DDS_DataReaderResourceLimitsQosPolicy *self) {
  const DDSQosCheck check(SUB, "DDS_DataReaderResourceLimitsQosPolicy_is_consistentI");
  // The reference only shortens the rules; the policy is read and never changed, so nothing is
  // corrected on the caller's behalf.
  const DDS_DataReaderResourceLimitsQosPolicy &p = *self;
  // The per-instance maxima test for -1 before calling within, because there the count itself may
  // be unlimited. With -1 per instance and 10 writers overall, within(-1, 10) would be false, as a
  // count must not be negative, yet the setting is meant to be valid. With 50 per instance and 20
  // overall, the rule fails as it should. The initial and per-writer fragmented sample counts have
  // no range rule of their own: their total is first checked to be 0 to 1000000, so within holds
  // both between 0 and that total.
  return check.rule(inRangeOrUnlimited(p.max_remote_writers, 1, 1000000), "max_remote_writers") &&
         check.rule(inRangeOrUnlimited(p.max_remote_writers_per_instance, 1, 1024), "max_remote_writers_per_instance") &&
         check.rule(p.max_remote_writers_per_instance == -1 ||
                        within(p.max_remote_writers_per_instance, p.max_remote_writers),
                    "max_remote_writers_per_instance", "max_remote_writers") &&
         check.rule(inRangeOrUnlimited(p.max_samples_per_remote_writer, 1, 5000000), "max_samples_per_remote_writer") &&
         check.rule(inRangeOrUnlimited(p.max_infos, 1, 5000000), "max_info") &&
         check.rule(inRange(p.initial_remote_writers, 1, 1000000), "initial_remote_writers") &&
         check.rule(within(p.initial_remote_writers, p.max_remote_writers), "initial_remote_writers",
                    "max_remote_writers") &&
         check.rule(inRange(p.initial_remote_writers_per_instance, 1, 1024), "initial_remote_writers_per_instance") &&
         check.rule(within(p.initial_remote_writers_per_instance, p.max_remote_writers_per_instance),
                    "initial_remote_writers_per_instance", "max_remote_writers_per_instance") &&
         check.rule(inRange(p.initial_infos, 1, 1000000), "initial_infos") &&
         check.rule(within(p.initial_infos, p.max_infos), "initial_infos", "max_infos") &&
         check.rule(inRangeOrUnlimited(p.max_outstanding_reads, 1, 65536), "max_outstanding_reads") &&
         check.rule(inRange(p.initial_outstanding_reads, 1, 65536), "initial_outstanding_reads") &&
         check.rule(within(p.initial_outstanding_reads, p.max_outstanding_reads), "initial_outstanding_reads",
                    "max_outstanding_reads") &&
         check.rule(inRange(p.max_samples_per_read, 1, 65536), "max_samples_per_read") &&
         check.rule(inRange(p.max_fragmented_samples, 0, 1000000), "max_fragmented_samples") &&
         check.rule(within(p.initial_fragmented_samples, p.max_fragmented_samples), "initial_fragmented_samples",
                    "max_fragmented_samples") &&
         check.rule(within(p.max_fragmented_samples_per_remote_writer, p.max_fragmented_samples),
                    "max_fragmented_samples_per_remote_writer", "max_fragmented_samples") &&
         check.rule(p.max_fragments_per_sample != 0, "max_fragments_per_sample") &&
         check.rule(p.max_total_instances > 0 || p.max_total_instances == DDS_LENGTH_UNLIMITED ||
                        p.max_total_instances == DDS_AUTO_MAX_TOTAL_INSTANCES ||
                        p.max_total_instances == DDS_LENGTH_AUTO,
                    "max_total_instances") &&
         check.rule(inRangeOrUnlimited(p.max_remote_virtual_writers, 1, 1000000), "max_remote_virtual_writers") &&
         check.rule(inRange(p.initial_remote_virtual_writers, 1, 1000000), "initial_remote_virtual_writers") &&
         check.rule(within(p.initial_remote_virtual_writers, p.max_remote_virtual_writers),
                    "initial_remote_virtual_writers", "max_remote_virtual_writers") &&
         check.rule(inRangeOrUnlimited(p.max_remote_virtual_writers_per_instance, 1, 1024),
                    "max_remote_virtual_writers_per_instance") &&
         check.rule(inRange(p.initial_remote_virtual_writers_per_instance, 1, 1024),
                    "initial_remote_virtual_writers_per_instance") &&
         check.rule(within(p.initial_remote_virtual_writers_per_instance, p.max_remote_virtual_writers_per_instance),
                    "initial_remote_virtual_writers_per_instance", "max_remote_virtual_writers_per_instance") &&
         check.rule(p.max_remote_virtual_writers_per_instance == -1 ||
                        within(p.max_remote_virtual_writers_per_instance, p.max_remote_virtual_writers),
                    "max_remote_virtual_writers_per_instance", "max_remote_virtual_writers") &&
         check.rule(inRange(p.max_query_condition_filters, 0, 32), "max_query_condition_filters") &&
         check.rule(inRange(p.max_remote_writers_per_sample, 1, 1024), "max_remote_writers_per_sample") &&
         check.rule(within(p.max_remote_writers_per_sample, p.max_remote_writers), "max_remote_writers_per_sample",
                    "max_remote_writers") &&
         check.rule(inRange(p.max_app_ack_response_length, 0, 65536), "max_app_ack_response_length") &&
         check.rule(inRangeOrUnlimited(p.max_topic_queries, 1, 1000000), "max_topic_queries") &&
         check.rule(inRange(p.initial_topic_queries, 1, 1000000), "initial_topic_queries") &&
         check.rule(within(p.initial_topic_queries, p.max_topic_queries), "initial_topic_queries", "max_topic_queries");
}

// The presentation struct receives each field that initialize sets, so dst needs no earlier
// contents, unlike the writer version, which may skip the replacement kind.
void DDS_DataReaderResourceLimitsQosPolicy_to_presentation_qos_policy(const DDS_DataReaderResourceLimitsQosPolicy *self,
                                                                      PRESReaderResourceLimitsQosPolicy *dst) {
  // Nothing is validated on the way. Limits that break a pair rule would arrive here unchanged,
  // which is why the check belongs before this call.
  dst->maxRemoteWriters = self->max_remote_writers;
  dst->maxRemoteWritersPerInstance = self->max_remote_writers_per_instance;
  dst->maxSamplesPerRemoteWriter = self->max_samples_per_remote_writer;
  dst->maxInfos = self->max_infos;
  dst->initialRemoteWriters = self->initial_remote_writers;
  dst->initialRemoteWritersPerInstance = self->initial_remote_writers_per_instance;
  dst->initialInfos = self->initial_infos;
  dst->initialOutstandingReads = self->initial_outstanding_reads;
  dst->maxOutstandingReads = self->max_outstanding_reads;
  dst->maxSamplesPerRead = self->max_samples_per_read;
  dst->disableFragmentationSupport = self->disable_fragmentation_support;
  dst->maxFragmentedSamples = self->max_fragmented_samples;
  dst->initialFragmentedSamples = self->initial_fragmented_samples;
  dst->maxFragmentedSamplesPerRemoteWriter = self->max_fragmented_samples_per_remote_writer;
  dst->maxFragmentsPerSample = self->max_fragments_per_sample;
  dst->dynamicallyAllocateFragmentedSamples = self->dynamically_allocate_fragmented_samples;
  // The automatic and unlimited values go across as they are, so the receiving side has to know
  // them.
  dst->maxTotalInstances = self->max_total_instances;
  dst->maxRemoteVirtualWriters = self->max_remote_virtual_writers;
  dst->initialRemoteVirtualWriters = self->initial_remote_virtual_writers;
  dst->maxRemoteVirtualWritersPerInstance = self->max_remote_virtual_writers_per_instance;
  dst->initialRemoteVirtualWritersPerInstance = self->initial_remote_virtual_writers_per_instance;
  dst->maxRemoteWritersPerSample = self->max_remote_writers_per_sample;
  dst->maxQueryConditionFilters = self->max_query_condition_filters;
  dst->maxAppAckResponseLength = self->max_app_ack_response_length;
  dst->keepMinimumStateForInstances = self->keep_minimum_state_for_instances;
  dst->initialTopicQueries = self->initial_topic_queries;
  dst->maxTopicQueries = self->max_topic_queries;
}

// Copies the same fields back, so a policy converted to the presentation struct and back compares
// equal as long as the struct was not changed in between and its fields can hold the values. Both
// conversions and equals have to be extended together when a limit is added.
DDS_DataReaderResourceLimitsQosPolicy *DDS_DataReaderResourceLimitsQosPolicy_from_presentation_qos_policy(
    DDS_DataReaderResourceLimitsQosPolicy *self, const PRESReaderResourceLimitsQosPolicy *src) {
  self->max_remote_writers = src->maxRemoteWriters;
  self->max_remote_writers_per_instance = src->maxRemoteWritersPerInstance;
  self->max_samples_per_remote_writer = src->maxSamplesPerRemoteWriter;
  self->max_infos = src->maxInfos;
  self->initial_remote_writers = src->initialRemoteWriters;
  self->initial_remote_writers_per_instance = src->initialRemoteWritersPerInstance;
  self->initial_infos = src->initialInfos;
  self->initial_outstanding_reads = src->initialOutstandingReads;
  self->max_outstanding_reads = src->maxOutstandingReads;
  self->max_samples_per_read = src->maxSamplesPerRead;
  // The flags are cast because the presentation struct keeps them in its own integer type; the
  // counts are assigned directly.
  self->disable_fragmentation_support = static_cast<DDS_Boolean>(src->disableFragmentationSupport);
  self->max_fragmented_samples = src->maxFragmentedSamples;
  self->initial_fragmented_samples = src->initialFragmentedSamples;
  self->max_fragmented_samples_per_remote_writer = src->maxFragmentedSamplesPerRemoteWriter;
  self->max_fragments_per_sample = src->maxFragmentsPerSample;
  self->dynamically_allocate_fragmented_samples = static_cast<DDS_Boolean>(src->dynamicallyAllocateFragmentedSamples);
  self->max_total_instances = src->maxTotalInstances;
  self->max_remote_virtual_writers = src->maxRemoteVirtualWriters;
  self->initial_remote_virtual_writers = src->initialRemoteVirtualWriters;
  self->max_remote_virtual_writers_per_instance = src->maxRemoteVirtualWritersPerInstance;
  self->initial_remote_virtual_writers_per_instance = src->initialRemoteVirtualWritersPerInstance;
  self->max_remote_writers_per_sample = src->maxRemoteWritersPerSample;
  self->max_query_condition_filters = src->maxQueryConditionFilters;
  self->max_app_ack_response_length = src->maxAppAckResponseLength;
  self->keep_minimum_state_for_instances = static_cast<DDS_Boolean>(src->keepMinimumStateForInstances);
  self->initial_topic_queries = src->initialTopicQueries;
  self->max_topic_queries = src->maxTopicQueries;
  // Returns the caller's own policy, not a new one, so there is nothing extra to release.
  return self;
}
