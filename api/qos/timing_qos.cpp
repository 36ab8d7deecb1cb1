/*
 * Compares, defaults, checks, converts and writes out the small QoS policies that hold durations,
 * kinds, flags or a single number. A policy is filled by a default or a copy, checked for
 * consistency, then converted to the presentation layer's form, where durations become NTP times
 * of seconds and a 2^-32 fraction. The conversions reject unknown kinds and scopes but do not test
 * the ranges of durations and counts, so the consistency check has to run before them. Saving
 * writes one XML element for a policy: open the tag, write the fields, close the tag. No state is
 * kept between calls.
 */
#include "api/qos/timing_qos.h"

#include <algorithm>

#include "api/qos/qos_policy_support.h"
#include "platform/ntp_nanoseconds.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_INFRASTRUCTURE;
constexpr int64_t kNanosecondsPerSecond = 1000000000;

// Compares field by field without normalising: 1 s 0 ns and 0 s 1000000000 ns last equally long
// but count as different here. The deadline, lifespan, liveliness and time filter comparisons go
// through DDS_Duration_compare instead.
bool sameExactly(const DDS_Duration_t &l, const DDS_Duration_t &r) { return l.sec == r.sec && l.nanosec == r.nanosec; }

// Infinite, or within [lower, one year].
bool finiteUpToAYearOrInfinite(const DDS_Duration_t *d, const DDS_Duration_t &lower) {
  // The infinite test stands beside the range test because an infinite duration lies beyond the
  // one-year upper limit and would fail the range alone. The caller picks the lower limit:
  // DDS_DURATION_ZERO lets a zero duration through, DDS_DURATION_NANOSEC does not.
  return DDS_Duration_is_infiniteI(d) || DDS_Duration_is_in_rangeI(d, &lower, &DDS_DURATION_YEAR);
}

// Giving back false after logging lets a check end in one expression, either as a returned call or
// behind ||, where it runs only once the test has failed. The text in field goes into the message
// as given, so it can be a member name or a longer phrase.
bool refuse(const char *method, const char *field) {
  DDSLog_error(SUB, method, &DDS_LOG_INCONSISTENT_POLICY_s, field);
  return false;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Equality, copies and defaults
// ---------------------------------------------------------------------------------------------
DDS_Boolean DDS_DeadlineQosPolicy_equals(const DDS_DeadlineQosPolicy *left, const DDS_DeadlineQosPolicy *right) {
  // The null handling has to come before the members are read, because the next statement
  // dereferences both pointers.
  DDS_EQUALS_NULLS(left, right);
  return DDS_Duration_compare(&left->period, &right->period) == 0;
}

DDS_Boolean DDS_LatencyBudgetQosPolicy_equals(const DDS_LatencyBudgetQosPolicy *left,
                                              const DDS_LatencyBudgetQosPolicy *right) {
  // Both pointers are dereferenced directly, so neither may be null. DDS_TopicQos_equals keeps to
  // this by passing the addresses of embedded members.
  return sameExactly(left->duration, right->duration);
}

DDS_Boolean DDS_LifespanQosPolicy_equals(const DDS_LifespanQosPolicy *left, const DDS_LifespanQosPolicy *right) {
  DDS_EQUALS_NULLS(left, right);
  return DDS_Duration_compare(&left->duration, &right->duration) == 0;
}

DDS_Boolean DDS_LivelinessQosPolicy_equals(const DDS_LivelinessQosPolicy *left, const DDS_LivelinessQosPolicy *right) {
  DDS_EQUALS_NULLS(left, right);
  // The assertion count takes part even when the lease is infinite and there is no rate to limit:
  // two infinite leases with 3 and 4 assertions are unequal.
  return left->kind == right->kind && DDS_Duration_compare(&left->lease_duration, &right->lease_duration) == 0 &&
         left->assertions_per_lease_duration == right->assertions_per_lease_duration;
}

DDS_Boolean DDS_TimeBasedFilterQosPolicy_equals(const DDS_TimeBasedFilterQosPolicy *left,
                                                const DDS_TimeBasedFilterQosPolicy *right) {
  DDS_EQUALS_NULLS(left, right);
  return DDS_Duration_compare(&left->minimum_separation, &right->minimum_separation) == 0;
}

DDS_Boolean DDS_OwnershipQosPolicy_equals(const DDS_OwnershipQosPolicy *left, const DDS_OwnershipQosPolicy *right) {
  DDS_EQUALS_NULLS(left, right);
  return left->kind == right->kind;
}

DDS_Boolean DDS_OwnershipStrengthQosPolicy_equals(const DDS_OwnershipStrengthQosPolicy *left,
                                                  const DDS_OwnershipStrengthQosPolicy *right) {
  DDS_EQUALS_NULLS(left, right);
  return left->value == right->value;
}

DDS_Boolean DDS_PresentationQosPolicy_equals(const DDS_PresentationQosPolicy *left,
                                             const DDS_PresentationQosPolicy *right) {
  DDS_EQUALS_NULLS(left, right);
  return left->access_scope == right->access_scope && left->coherent_access == right->coherent_access &&
         left->ordered_access == right->ordered_access;
}

DDS_Boolean DDS_TransportPriorityQosPolicy_equals(const DDS_TransportPriorityQosPolicy *left,
                                                  const DDS_TransportPriorityQosPolicy *right) {
  DDS_EQUALS_NULLS(left, right);
  return left->value == right->value;
}

DDS_Boolean DDS_EntityFactoryQosPolicy_equals(const DDS_EntityFactoryQosPolicy *left,
                                              const DDS_EntityFactoryQosPolicy *right) {
  DDS_EQUALS_NULLS(left, right);
  return left->autoenable_created_entities == right->autoenable_created_entities;
}

DDS_Boolean DDS_WriterDataLifecycleQosPolicy_equals(const DDS_WriterDataLifecycleQosPolicy *left,
                                                    const DDS_WriterDataLifecycleQosPolicy *right) {
  DDS_EQUALS_NULLS(left, right);
  // The delays are compared with sameExactly, so two delays of the same length that are split
  // differently between sec and nanosec make the policies unequal.
  return left->autodispose_unregistered_instances == right->autodispose_unregistered_instances &&
         sameExactly(left->autopurge_unregistered_instances_delay, right->autopurge_unregistered_instances_delay) &&
         sameExactly(left->autopurge_disposed_instances_delay, right->autopurge_disposed_instances_delay);
}

DDS_Boolean DDS_ReaderDataLifecycleQosPolicy_equals(const DDS_ReaderDataLifecycleQosPolicy *left,
                                                    const DDS_ReaderDataLifecycleQosPolicy *right) {
  DDS_EQUALS_NULLS(left, right);
  // As in the writer's comparison, the split between sec and nanosec matters, and one differing
  // delay is enough to make the policies unequal.
  return sameExactly(left->autopurge_nowriter_samples_delay, right->autopurge_nowriter_samples_delay) &&
         sameExactly(left->autopurge_disposed_samples_delay, right->autopurge_disposed_samples_delay) &&
         sameExactly(left->autopurge_disposed_instances_delay, right->autopurge_disposed_instances_delay);
}

DDS_Boolean DDS_TopicProtocolQosPolicy_equals(const DDS_TopicProtocolQosPolicy *left,
                                              const DDS_TopicProtocolQosPolicy *right) {
  // Neither pointer may be null, as the flag is read at once. The same precondition holds for the
  // publisher and subscriber versions that follow.
  return left->vendor_specific_entity == right->vendor_specific_entity;
}
DDS_Boolean DDS_PublisherProtocolQosPolicy_equals(const DDS_PublisherProtocolQosPolicy *left,
                                                  const DDS_PublisherProtocolQosPolicy *right) {
  return left->vendor_specific_entity == right->vendor_specific_entity;
}
DDS_Boolean DDS_SubscriberProtocolQosPolicy_equals(const DDS_SubscriberProtocolQosPolicy *left,
                                                   const DDS_SubscriberProtocolQosPolicy *right) {
  return left->vendor_specific_entity == right->vendor_specific_entity;
}

DDS_LatencyBudgetQosPolicy *DDS_LatencyBudgetQosPolicy_copy(DDS_LatencyBudgetQosPolicy *self,
                                                            const DDS_LatencyBudgetQosPolicy *src) {
  // A plain assignment that cannot fail, so the returned pointer is always self.
  self->duration = src->duration;
  return self;
}

// Copies member by member rather than assigning the whole struct, so a member added to the policy
// must be added here and to the equality function as well. None of the steps can fail, and self is
// always what comes back.
DDS_WriterDataLifecycleQosPolicy *DDS_WriterDataLifecycleQosPolicy_copy(DDS_WriterDataLifecycleQosPolicy *self,
                                                                        const DDS_WriterDataLifecycleQosPolicy *src) {
  self->autodispose_unregistered_instances = src->autodispose_unregistered_instances;
  self->autopurge_unregistered_instances_delay = src->autopurge_unregistered_instances_delay;
  self->autopurge_disposed_instances_delay = src->autopurge_disposed_instances_delay;
  return self;
}

// These defaults pass the full consistency check: an infinite lease is accepted, 3 lies within [2,
// 100000000], and the rate test is skipped when the lease is infinite.
void DDS_LivelinessQosPolicy_get_default(DDS_LivelinessQosPolicy *self) {
  self->kind = DDS_AUTOMATIC_LIVELINESS_QOS;
  self->lease_duration = DDS_DURATION_INFINITE;
  self->assertions_per_lease_duration = 3;
}
void DDS_TimeBasedFilterQosPolicy_get_default(DDS_TimeBasedFilterQosPolicy *self) {
  // Zero is the lower end of the range the consistency check accepts. An infinite separation would
  // be refused there, so it could not serve as the default as it does for the reader's delays.
  self->minimum_separation = DDS_DURATION_ZERO;
}
void DDS_OwnershipQosPolicy_get_default(DDS_OwnershipQosPolicy *self) { self->kind = DDS_SHARED_OWNERSHIP_QOS; }
// Zero is also the lowest strength that the consistency check accepts.
void DDS_OwnershipStrengthQosPolicy_get_default(DDS_OwnershipStrengthQosPolicy *self) { self->value = 0; }
void DDS_PresentationQosPolicy_get_default(DDS_PresentationQosPolicy *self) {
  self->access_scope = DDS_INSTANCE_PRESENTATION_QOS;
  self->coherent_access = DDS_BOOLEAN_FALSE;
  self->ordered_access = DDS_BOOLEAN_FALSE;
}
void DDS_ReaderDataLifecycleQosPolicy_get_default(DDS_ReaderDataLifecycleQosPolicy *self) {
  // The consistency check accepts infinite for all three delays. For the disposed instances delay
  // the one other accepted value is zero.
  self->autopurge_nowriter_samples_delay = DDS_DURATION_INFINITE;
  self->autopurge_disposed_samples_delay = DDS_DURATION_INFINITE;
  self->autopurge_disposed_instances_delay = DDS_DURATION_INFINITE;
}
void DDS_TopicProtocolQosPolicy_get_default(DDS_TopicProtocolQosPolicy *self) {
  self->vendor_specific_entity = DDS_BOOLEAN_FALSE;
}
void DDS_PublisherProtocolQosPolicy_get_default(DDS_PublisherProtocolQosPolicy *self) {
  self->vendor_specific_entity = DDS_BOOLEAN_FALSE;
}
void DDS_SubscriberProtocolQosPolicy_get_default(DDS_SubscriberProtocolQosPolicy *self) {
  self->vendor_specific_entity = DDS_BOOLEAN_FALSE;
}

// ---------------------------------------------------------------------------------------------
// Consistency
// ---------------------------------------------------------------------------------------------
DDS_Boolean DDS_DeadlineQosPolicy_is_consistentI(const DDS_DeadlineQosPolicy *self) {
  static const char *const METHOD = "DDS_DeadlineQosPolicy_is_consistentI";
  // The null test must come before the first read of the policy. A null policy is answered with
  // false, the same result as an inconsistent one.
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return false);
  // With DDS_DURATION_NANOSEC as the lower limit a zero period is refused, while an infinite one,
  // the topic's default, passes. The message is logged only if the test on the left fails.
  return finiteUpToAYearOrInfinite(&self->period, DDS_DURATION_NANOSEC) || refuse(METHOD, "period");
}

DDS_Boolean DDS_LifespanQosPolicy_is_consistentI(const DDS_LifespanQosPolicy *self) {
  static const char *const METHOD = "DDS_LifespanQosPolicy_is_consistentI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return false);
  // The limits are those of the deadline period: zero is refused, as is a finite duration of more
  // than a year.
  return finiteUpToAYearOrInfinite(&self->duration, DDS_DURATION_NANOSEC) || refuse(METHOD, "duration");
}

// Tests the lease range, then the count, then the rate that combines the two. The order matters,
// because the rate is found by dividing by the count, which must already be known to be at least
// 2. The first test that fails decides the result, so at most one of them is logged.
DDS_Boolean DDS_LivelinessQosPolicy_is_consistentI(const DDS_LivelinessQosPolicy *self, DDS_Boolean check_assertions) {
  static const char *const METHOD = "DDS_LivelinessQosPolicy_is_consistentI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return false);
  // The lower limit is zero here, so a zero lease gets past this test. With check_assertions set,
  // the rate test refuses it later, since zero ticks divided by the count give 0.
  if (!finiteUpToAYearOrInfinite(&self->lease_duration, DDS_DURATION_ZERO)) {
    return refuse(METHOD, "lease_duration");
  }
  // Without check_assertions a true result says nothing about the count, which may still be out of
  // range.
  if (!check_assertions) {
    return true;
  }
  // Both ends of the range are allowed. The lower one also keeps the divisor below positive, so
  // its cast to an unsigned type does not change its value.
  if (self->assertions_per_lease_duration < 2 || self->assertions_per_lease_duration > 100000000) {
    return refuse(METHOD, "assertions_per_lease_duration is not in the range [2, 100000000]");
  }
  // An infinite lease has no assertion rate, so the conversion and the division are skipped and
  // the count's own range is the only limit.
  if (!DDS_Duration_is_infiniteI(&self->lease_duration)) {
    QEXNtpTime lease;
    DDS_Duration_to_ntp_time(&self->lease_duration, &lease);
    // Joins seconds and fraction into one count of 2^-32 s units: 1.5 s is sec 1 and frac
    // 0x80000000, giving 6442450944. The seconds pass through uint32_t first so that no sign bits
    // spread into the upper half, and are widened before the shift so that they are not shifted
    // out.
    const uint64_t ticks = (static_cast<uint64_t>(static_cast<uint32_t>(lease.sec)) << 32) | lease.frac;
    // One microsecond in 2^-32 seconds.
    if (ticks / static_cast<uint64_t>(self->assertions_per_lease_duration) < 4294u) {
      // The quotient is the time between two assertions, rounded down. A lease of 1 s has
      // 4294967296 ticks: 1000000 assertions give 4294 and pass, 2000000 give 2147 and are
      // refused. As both the quotient and the limit are rounded down, the quotient for that lease
      // first drops to 4293 at 1000226 assertions.
      return refuse(METHOD, "assertions_per_lease_duration is set to more than 1000000 assertions per second");
    }
  }
  return true;
}

DDS_Boolean DDS_TimeBasedFilterQosPolicy_is_consistentI(const DDS_TimeBasedFilterQosPolicy *self) {
  static const char *const METHOD = "DDS_TimeBasedFilterQosPolicy_is_consistentI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return false);
  // A minimum separation must be finite, so the shared helper that also accepts infinite is not
  // used here. Zero, the default, stays valid.
  if (DDS_Duration_is_infiniteI(&self->minimum_separation) ||
      !DDS_Duration_is_in_rangeI(&self->minimum_separation, &DDS_DURATION_ZERO, &DDS_DURATION_YEAR)) {
    return refuse(METHOD, "minimum_separation");
  }
  return true;
}

DDS_Boolean DDS_OwnershipStrengthQosPolicy_is_consistentI(const DDS_OwnershipStrengthQosPolicy *self) {
  static const char *const METHOD = "DDS_OwnershipStrengthQosPolicy_is_consistentI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return false);
  // Both ends are included: 0 and 1000000 pass, while -1 and 1000001 are logged and refused.
  return (self->value >= 0 && self->value <= 1000000) || refuse(METHOD, "value");
}

DDS_Boolean DDS_ReaderDataLifecycleQosPolicy_is_consistentI(const DDS_ReaderDataLifecycleQosPolicy *self) {
  static const char *const METHOD = "DDS_ReaderDataLifecycleQosPolicy_is_consistentI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return false);
  // Zero is refused for this delay and the next one, because their range starts at
  // DDS_DURATION_NANOSEC. Returning at the first bad member means that a policy with several bad
  // delays logs just one of them.
  if (!finiteUpToAYearOrInfinite(&self->autopurge_nowriter_samples_delay, DDS_DURATION_NANOSEC)) {
    return refuse(METHOD, "autopurge_nowriter_samples_delay");
  }
  if (!finiteUpToAYearOrInfinite(&self->autopurge_disposed_samples_delay, DDS_DURATION_NANOSEC)) {
    return refuse(METHOD, "autopurge_disposed_samples_delay");
  }
  const DDS_Duration_t &d = self->autopurge_disposed_instances_delay;
  // This delay is a choice between two values, infinite or zero, and not a range. A delay of 5 s
  // would be fine for the two members above but is refused here.
  if (!DDS_Duration_is_infiniteI(&d) && DDS_Duration_compare(&d, &DDS_DURATION_ZERO) != 0) {
    return refuse(METHOD, "autopurge_disposed_instances_delay");
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Conversions
// ---------------------------------------------------------------------------------------------
DDS_ReturnCode_t LivelinessQosPolicy_to_presentation_qos_policy(const DDS_LivelinessQosPolicy *self,
                                                                PRESLivelinessQosPolicy *dst) {
  // The lease and the count are stored before the kind is tested. When the kind is refused, dst
  // therefore holds the new lease and count beside its earlier kind, and the caller must not use
  // it as a complete policy.
  DDS_Duration_to_ntp_time(&self->lease_duration, &dst->leaseDuration);
  dst->assertionsPerLeaseDuration = self->assertions_per_lease_duration;
  // Testing the two ends relies on the kinds being numbered without gaps. A kind added beyond the
  // last one is refused until this limit is moved.
  if (self->kind < DDS_AUTOMATIC_LIVELINESS_QOS || self->kind > DDS_MANUAL_BY_TOPIC_LIVELINESS_QOS) {
    DDSLog_error(SUB, "LivelinessQosPolicy_to_presentation_qos_policy", &DDS_LOG_SET_FAILURE_s,
                 "livliness (unknown kind)");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  // The number is carried over unchanged, so both layers must number the kinds alike. The reverse
  // conversion accepts 0 to 2.
  dst->kind = self->kind;
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t LivelinessQosPolicy_from_presentation_qos_policy(DDS_LivelinessQosPolicy *self,
                                                                  const PRESLivelinessQosPolicy *src) {
  DDS_Duration_from_ntp_time(&self->lease_duration, &src->leaseDuration);
  self->assertions_per_lease_duration = src->assertionsPerLeaseDuration;
  // The range is tested before the cast, so self->kind never receives a number outside 0 to 2. The
  // lease and the count have already been replaced by then, even if the kind is refused.
  if (src->kind < 0 || src->kind > 2) {
    DDSLog_error(SUB, "LivelinessQosPolicy_from_presentation_qos_policy", &DDS_LOG_GET_FAILURE_s,
                 "livliness (unknown kind)");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  self->kind = static_cast<DDS_LivelinessQosPolicyKind>(src->kind);
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t OwnershipQosPolicy_to_presentation_qos_policy(const DDS_OwnershipQosPolicy *self,
                                                               PRESOwnershipQosPolicy *dst) {
  // The kind is tested before anything is written, so dst is unchanged on failure, unlike in the
  // liveliness conversion.
  if (self->kind != DDS_SHARED_OWNERSHIP_QOS && self->kind != DDS_EXCLUSIVE_OWNERSHIP_QOS) {
    DDSLog_error(SUB, "OwnershipQosPolicy_to_presentation_qos_policy", &DDS_LOG_SET_FAILURE_s,
                 "ownership (unknown kind)");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  dst->kind = self->kind;
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t OwnershipQosPolicy_from_presentation_qos_policy(DDS_OwnershipQosPolicy *self,
                                                                 const PRESOwnershipQosPolicy *src) {
  // Tested before the cast to the enum, so self keeps its earlier kind when the number is unknown.
  if (src->kind != 0 && src->kind != 1) {
    DDSLog_error(SUB, "OwnershipQosPolicy_from_presentation_qos_policy", &DDS_LOG_GET_FAILURE_s,
                 "ownership (unknown kind)");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  self->kind = static_cast<DDS_OwnershipQosPolicyKind>(src->kind);
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t PresentationQosPolicy_to_presentation_qos_policy(const DDS_PresentationQosPolicy *self,
                                                                  PRESPresentationQosPolicy *dst) {
  // The two flags are written before the scope is tested. A refused scope leaves dst with new
  // flags and its old scope.
  dst->coherentAccess = self->coherent_access;
  dst->orderedAccess = self->ordered_access;
  if (self->access_scope < DDS_INSTANCE_PRESENTATION_QOS || self->access_scope > DDS_HIGHEST_OFFERED_PRESENTATION_QOS) {
    DDSLog_error(SUB, "PresentationQosPolicy_to_presentation_qos_policy", &DDS_LOG_SET_FAILURE_s,
                 "presentation (unknown kind)");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  dst->accessScope = self->access_scope;
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t PresentationQosPolicy_from_presentation_qos_policy(DDS_PresentationQosPolicy *self,
                                                                    const PRESPresentationQosPolicy *src) {
  // Keeps the low byte of each flag: 1 stays 1, while a value such as 0x100 would become 0. The
  // flags are replaced even if the scope is then refused.
  self->coherent_access = static_cast<DDS_Boolean>(src->coherentAccess & 0xFF);
  self->ordered_access = static_cast<DDS_Boolean>(src->orderedAccess & 0xFF);
  // The four accepted values match the four names in kAccessScopes, so a further scope needs a
  // change in both places.
  if (src->accessScope < 0 || src->accessScope > 3) {
    DDSLog_error(SUB, "PresentationQosPolicy_from_presentation_qos_policy", &DDS_LOG_GET_FAILURE_s,
                 "presentation (unknown kind)");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  self->access_scope = static_cast<DDS_PresentationQosPolicyAccessScopeKind>(src->accessScope);
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_TimeBasedFilterQosPolicy_to_presentation_qos_policy(const DDS_TimeBasedFilterQosPolicy *self,
                                                                         PRESTimeBasedFilterQosPolicy *dst) {
  // Nanoseconds of a second or more would not fit the fraction: they go to the seconds, as the
  // duration conversion carries them (the sum capped at the largest second).
  const uint64_t ns = self->minimum_separation.nanosec;
  // The sum is formed in 64 bits so that the carry cannot overflow near the largest 32-bit second.
  // A 32-bit nanosecond count holds at most 4 whole seconds. For example, 2 s and 2500000000 ns
  // carry 2, which gives 4 s with 500000000 ns left, or half a second of fraction.
  const int64_t sec = int64_t{self->minimum_separation.sec} + static_cast<int64_t>(ns / kNanosecondsPerSecond);
  const uint64_t rest = ns % kNanosecondsPerSecond;
  // The cap limits the seconds alone. The fraction is still taken from the remaining nanoseconds,
  // even when the seconds have been cut to the maximum.
  dst->minimumSeparation.sec = static_cast<int32_t>(std::min<int64_t>(sec, QEX_NTP_TIME_SEC_MAX));
  // The remainder is below 1000000000, so the cast to 32 bits loses nothing.
  dst->minimumSeparation.frac = QEXNtpTime_fractionFromNanoseconds(static_cast<uint32_t>(rest));
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_TimeBasedFilterQosPolicy_from_presentation_qos_policy(DDS_TimeBasedFilterQosPolicy *self,
                                                                           const PRESTimeBasedFilterQosPolicy *src) {
  const uint32_t frac = src->minimumSeparation.frac;
  DDS_Long sec = src->minimumSeparation.sec;
  uint64_t ns = QEXNtpTime_nanosecondsFromFraction(frac);
  // If the fraction converts to a full second, that second is carried: 4 s and 1000000000 ns
  // become 5 s and 0 ns. Seconds equal to DDS_DURATION_INFINITE_SEC are left alone, because adding
  // one would destroy the infinite marker, and the nanoseconds then stay as converted.
  if (ns >= static_cast<uint64_t>(kNanosecondsPerSecond) && sec != DDS_DURATION_INFINITE_SEC) {
    ns -= kNanosecondsPerSecond;
    sec += 1;
  }
  // The results are written from local copies once the carry is settled, so self never holds
  // seconds without their matching nanoseconds adjustment.
  self->minimum_separation.sec = sec;
  self->minimum_separation.nanosec = static_cast<DDS_UnsignedLong>(ns);
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_WriterDataLifecycleQosPolicy_to_presentation_qos_policy(
    const DDS_WriterDataLifecycleQosPolicy *self, PRESWriterDataLifecycleQosPolicy *dst) {
  dst->autodisposeUnregisteredInstances = self->autodispose_unregistered_instances;
  // No result is taken from the duration conversions, so this function reports success for
  // whatever delays it is given. The limits on the values have to be checked elsewhere.
  DDS_Duration_to_ntp_time(&self->autopurge_unregistered_instances_delay, &dst->autopurgeUnregisteredInstancesDelay);
  DDS_Duration_to_ntp_time(&self->autopurge_disposed_instances_delay, &dst->autopurgeDisposedInstancesDelay);
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_ReaderDataLifecycleQosPolicy_to_presentation_qos_policy(
    const DDS_ReaderDataLifecycleQosPolicy *self, PRESReaderDataLifecycleQosPolicy *dst) {
  // The three delays are converted independently and there is no kind to refuse, hence the
  // constant DDS_RETCODE_OK.
  DDS_Duration_to_ntp_time(&self->autopurge_nowriter_samples_delay, &dst->autopurgeNowriterSamplesDelay);
  DDS_Duration_to_ntp_time(&self->autopurge_disposed_samples_delay, &dst->autopurgeDisposedSamplesDelay);
  DDS_Duration_to_ntp_time(&self->autopurge_disposed_instances_delay, &dst->autopurgeDisposedInstancesDelay);
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_ReaderDataLifecycleQosPolicy_from_presentation_qos_policy(
    DDS_ReaderDataLifecycleQosPolicy *self, const PRESReaderDataLifecycleQosPolicy *src) {
  // Mirrors the conversion above member for member. A delay added to one direction has to be added
  // to the other, or it would be lost on a round trip.
  DDS_Duration_from_ntp_time(&self->autopurge_nowriter_samples_delay, &src->autopurgeNowriterSamplesDelay);
  DDS_Duration_from_ntp_time(&self->autopurge_disposed_samples_delay, &src->autopurgeDisposedSamplesDelay);
  DDS_Duration_from_ntp_time(&self->autopurge_disposed_instances_delay, &src->autopurgeDisposedInstancesDelay);
  return DDS_RETCODE_OK;
}

// ---------------------------------------------------------------------------------------------
// XML output
// ---------------------------------------------------------------------------------------------
namespace {
// This and the next string are texts handed to DDS_QosPolicy_save_openI and are not evaluated
// here. The null test itself is done by each save function and passed along as a flag.
constexpr const char *kVoidPrecondition = "(self == ((void *)0) || dst == ((void *)0))";
constexpr const char *kZeroPrecondition = "(self == (0) || dst == (0))";
// The names stand in the order of the kind values, 0 to 2, which is the range the conversions
// accept. Reordering them would write the wrong name for a kind.
constexpr const char *const kLivelinessKinds[] = {"AUTOMATIC_LIVELINESS_QOS", "MANUAL_BY_PARTICIPANT_LIVELINESS_QOS",
                                                  "MANUAL_BY_TOPIC_LIVELINESS_QOS"};
// Shared comes first and exclusive second, matching the values 0 and 1 that the ownership
// conversion accepts.
constexpr const char *const kOwnershipKinds[] = {"SHARED_OWNERSHIP_QOS", "EXCLUSIVE_OWNERSHIP_QOS"};
// One name for each scope from 0 to 3, in the order of the values.
constexpr const char *const kAccessScopes[] = {"INSTANCE_PRESENTATION_QOS", "TOPIC_PRESENTATION_QOS",
                                               "GROUP_PRESENTATION_QOS", "HIGHEST_OFFERED_PRESENTATION_QOS"};

// A policy of one duration field.
void saveOneDuration(const char *method, const char *tag, const char *field, const DDS_Duration_t *value,
                     bool missing, QEXXMLSaveContext *dst) {
  // The callers derive both value and missing from self, so value is null only when missing is
  // true. The function relies on the open step giving false in that case, which ends it before
  // value is used or a closing tag is written.
  if (!DDS_QosPolicy_save_openI(method, missing, kZeroPrecondition, tag, dst)) {
    return;
  }
  DDS_Duration_save(field, value, dst);
  DDS_QosPolicy_save_closeI(tag, dst);
}

// A policy of one integer field.
void saveOneLong(const char *method, const char *precondition, const char *tag, DDS_Long value, bool missing,
                 QEXXMLSaveContext *dst) {
  // When self is null the callers pass 0 as value together with missing set. That 0 is just a
  // filler and is not written, because a failed open returns first.
  if (!DDS_QosPolicy_save_openI(method, missing, precondition, tag, dst)) {
    return;
  }
  DDS_XMLHelper_save_long("value", value, dst);
  DDS_QosPolicy_save_closeI(tag, dst);
}
}  // namespace

void DDS_DeadlineQosPolicy_save(const DDS_DeadlineQosPolicy *self, const DDS_DeadlineQosPolicy *,
                                QEXXMLSaveContext *dst) {
  // The test of self avoids forming a member's address through a null pointer before the open step
  // has seen the missing flag. The second parameter is unnamed because the whole policy is
  // written: DDS_TopicQos_save has already decided, by comparing with its base, whether to call
  // this at all.
  saveOneDuration("DDS_DeadlineQosPolicy_save", "deadline", "period", self != nullptr ? &self->period : nullptr,
                  self == nullptr || dst == nullptr, dst);
}

void DDS_LatencyBudgetQosPolicy_save(const DDS_LatencyBudgetQosPolicy *self, const DDS_LatencyBudgetQosPolicy *,
                                     QEXXMLSaveContext *dst) {
  saveOneDuration("DDS_LatencyBudgetQosPolicy_save", "latency_budget", "duration",
                  self != nullptr ? &self->duration : nullptr, self == nullptr || dst == nullptr, dst);
}

void DDS_LifespanQosPolicy_save(const DDS_LifespanQosPolicy *self, const DDS_LifespanQosPolicy *,
                                QEXXMLSaveContext *dst) {
  saveOneDuration("DDS_LifespanQosPolicy_save", "lifespan", "duration", self != nullptr ? &self->duration : nullptr,
                  self == nullptr || dst == nullptr, dst);
}

void DDS_TimeBasedFilterQosPolicy_save(const DDS_TimeBasedFilterQosPolicy *self,
                                       const DDS_TimeBasedFilterQosPolicy *, QEXXMLSaveContext *dst) {
  // The same helper serves this policy, so a separation of zero is handed on for output like any
  // other value.
  saveOneDuration("DDS_TimeBasedFilterQosPolicy_save", "time_based_filter", "minimum_separation",
                  self != nullptr ? &self->minimum_separation : nullptr, self == nullptr || dst == nullptr, dst);
}

void DDS_LivelinessQosPolicy_save(const DDS_LivelinessQosPolicy *self, const DDS_LivelinessQosPolicy *,
                                  QEXXMLSaveContext *dst) {
  static const char *const METHOD = "DDS_LivelinessQosPolicy_save";
  constexpr const char *TAG = "liveliness";
  // A false result stops here, before self is dereferenced for its kind, so the null test passed
  // in must cover both self and dst.
  if (!DDS_QosPolicy_save_openI(METHOD, self == nullptr || dst == nullptr, kVoidPrecondition, TAG, dst)) {
    return;
  }
  // The kind is written first. If it cannot be written, the lease, the count and the closing call
  // of this function are all skipped.
  if (!DDS_QosPolicy_save_enumI(METHOD, TAG, "kind", self->kind, kLivelinessKinds, dst)) {
    return;
  }
  DDS_Duration_save("lease_duration", &self->lease_duration, dst);
  DDS_XMLHelper_save_long("assertions_per_lease_duration", self->assertions_per_lease_duration, dst);
  DDS_QosPolicy_save_closeI(TAG, dst);
}

void DDS_OwnershipQosPolicy_save(const DDS_OwnershipQosPolicy *self, const DDS_OwnershipQosPolicy *,
                                 QEXXMLSaveContext *dst) {
  static const char *const METHOD = "DDS_OwnershipQosPolicy_save";
  constexpr const char *TAG = "ownership";
  if (!DDS_QosPolicy_save_openI(METHOD, self == nullptr || dst == nullptr, kZeroPrecondition, TAG, dst)) {
    return;
  }
  // The array is passed along with the kind so that the name is written instead of the number. A
  // false result returns without the closing call.
  if (!DDS_QosPolicy_save_enumI(METHOD, TAG, "kind", self->kind, kOwnershipKinds, dst)) {
    return;
  }
  DDS_QosPolicy_save_closeI(TAG, dst);
}

void DDS_OwnershipStrengthQosPolicy_save(const DDS_OwnershipStrengthQosPolicy *self,
                                         const DDS_OwnershipStrengthQosPolicy *, QEXXMLSaveContext *dst) {
  // The value is read only when self is not null, since arguments are evaluated before saveOneLong
  // can look at the missing flag.
  saveOneLong("DDS_OwnershipStrengthQosPolicy_save", kVoidPrecondition, "ownership_strength",
              self != nullptr ? self->value : 0, self == nullptr || dst == nullptr, dst);
}

void DDS_TransportPriorityQosPolicy_save(const DDS_TransportPriorityQosPolicy *self,
                                         const DDS_TransportPriorityQosPolicy *, QEXXMLSaveContext *dst) {
  saveOneLong("DDS_TransportPriorityQosPolicy_save", kZeroPrecondition, "transport_priority",
              self != nullptr ? self->value : 0, self == nullptr || dst == nullptr, dst);
}

void DDS_PresentationQosPolicy_save(const DDS_PresentationQosPolicy *self, const DDS_PresentationQosPolicy *,
                                    QEXXMLSaveContext *dst) {
  static const char *const METHOD = "DDS_PresentationQosPolicy_save";
  constexpr const char *TAG = "presentation";
  if (!DDS_QosPolicy_save_openI(METHOD, self == nullptr || dst == nullptr, kZeroPrecondition, TAG, dst)) {
    return;
  }
  // The scope goes first because it is the one field that can be refused. The two flags follow
  // only when it was written.
  if (!DDS_QosPolicy_save_enumI(METHOD, TAG, "access_scope", self->access_scope, kAccessScopes, dst)) {
    return;
  }
  DDS_XMLHelper_save_bool("coherent_access", self->coherent_access, dst);
  DDS_XMLHelper_save_bool("ordered_access", self->ordered_access, dst);
  DDS_QosPolicy_save_closeI(TAG, dst);
}

void DDS_EntityFactoryQosPolicy_save(const DDS_EntityFactoryQosPolicy *self, const DDS_EntityFactoryQosPolicy *,
                                     QEXXMLSaveContext *dst) {
  constexpr const char *TAG = "entity_factory";
  if (!DDS_QosPolicy_save_openI("DDS_EntityFactoryPolicy_save", self == nullptr || dst == nullptr, kZeroPrecondition,
                                TAG, dst)) {
    return;
  }
  DDS_XMLHelper_save_bool("autoenable_created_entities", self->autoenable_created_entities, dst);
  DDS_QosPolicy_save_closeI(TAG, dst);
}

// The element name comes from the caller instead of being fixed, so a null tag is treated as a
// failed precondition like a null self or dst.
void DDS_WriterDataLifecycleQosPolicy_save(const char *tag, const DDS_WriterDataLifecycleQosPolicy *self,
                                           const DDS_WriterDataLifecycleQosPolicy *, QEXXMLSaveContext *dst) {
  if (!DDS_QosPolicy_save_openI("DDS_WriterDataLifecycleQosPolicy_save",
                                tag == nullptr || self == nullptr || dst == nullptr, kZeroPrecondition, tag, dst)) {
    return;
  }
  // A delay is left out of the output as soon as either of its fields holds the infinite marker. A
  // delay of 10 s and 0 ns is written, while one with the infinite seconds value is omitted
  // whatever its nanoseconds are.
  auto written = [](const DDS_Duration_t &d) {
    return d.sec != DDS_DURATION_INFINITE_SEC && d.nanosec != DDS_DURATION_INFINITE_NSEC;
  };
  DDS_XMLHelper_save_bool("autodispose_unregistered_instances", self->autodispose_unregistered_instances, dst);
  // An omitted delay leaves no trace in the element, so a reader of the XML has to take a missing
  // delay as not set to a finite value.
  if (written(self->autopurge_unregistered_instances_delay)) {
    DDS_Duration_save("autopurge_unregistered_instances_delay", &self->autopurge_unregistered_instances_delay, dst);
  }
  if (written(self->autopurge_disposed_instances_delay)) {
    DDS_Duration_save("autopurge_disposed_instances_delay", &self->autopurge_disposed_instances_delay, dst);
  }
  DDS_QosPolicy_save_closeI(tag, dst);
}

void DDS_ReaderDataLifecycleQosPolicy_save(const DDS_ReaderDataLifecycleQosPolicy *self,
                                           const DDS_ReaderDataLifecycleQosPolicy *, QEXXMLSaveContext *dst) {
  constexpr const char *TAG = "reader_data_lifecycle";
  if (!DDS_QosPolicy_save_openI("DDS_ReaderDataLifecycleQosPolicy_save", self == nullptr || dst == nullptr,
                                kZeroPrecondition, TAG, dst)) {
    return;
  }
  // Unlike the writer's version, all three delays are handed on for output even when they are
  // infinite, so an element with default values still lists them.
  DDS_Duration_save("autopurge_nowriter_samples_delay", &self->autopurge_nowriter_samples_delay, dst);
  DDS_Duration_save("autopurge_disposed_samples_delay", &self->autopurge_disposed_samples_delay, dst);
  DDS_Duration_save("autopurge_disposed_instances_delay", &self->autopurge_disposed_instances_delay, dst);
  DDS_QosPolicy_save_closeI(TAG, dst);
}
