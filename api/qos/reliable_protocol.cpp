// The reliable writer and reader settings and the two protocol policies: defaults, comparison,
// checks, the reserved-id question and the presentation conversions.
#include "api/qos/qos_policy_checks.h"
#include "api/qos/reliable_protocol_conversions.h"

namespace {

// The submodule under which the warnings and errors of this file are logged.
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_INFRASTRUCTURE;

// Both ends belong to the range.
bool inRange(DDS_Long value, DDS_Long low, DDS_Long high) { return value >= low && value <= high; }
// Admits -1 as the one value outside the range. With bounds 1 and 1000000, -1 and 1 pass, while 0
// and -2 fail.
bool inRangeOrUnlimited(DDS_Long value, DDS_Long low, DDS_Long high) { return value == -1 || inRange(value, low, high); }
// Equality is the verdict of the duration comparison, the same one the ordering rules use, so
// equality and order cannot disagree.
bool same(const DDS_Duration_t &a, const DDS_Duration_t &b) { return DDS_Duration_compare(&a, &b) == 0; }
// Strictly greater, so rules written as !greater(a, b) accept equal durations.
bool greater(const DDS_Duration_t &a, const DDS_Duration_t &b) { return DDS_Duration_compare(&a, &b) > 0; }
// Both parts must carry the automatic mark. The test looks at the parts and not at the order of
// durations, because the mark is a special value and not a length of time.
bool isAuto(const DDS_Duration_t &d) { return d.sec == DDS_DURATION_AUTO_SEC && d.nanosec == DDS_DURATION_AUTO_NSEC; }

// Returns by value what the library call writes through a pointer, so that a field can be
// converted in a single assignment.
QEXNtpTime toNtp(const DDS_Duration_t &d) {
  QEXNtpTime t;
  DDS_Duration_to_ntp_time(&d, &t);
  return t;
}
// The counterpart of toNtp, used by the conversions that fill the policy structures.
DDS_Duration_t fromNtp(const QEXNtpTime &t) {
  DDS_Duration_t d;
  DDS_Duration_from_ntp_time(&d, &t);
  return d;
}

// Walks fields in order and stops at the first difference, logging it as a warning when asked.
class FieldComparison {
 public:
  // Keeps the method pointer without copying the text, so it has to outlive the object. The
  // callers here pass string literals.
  FieldComparison(const char *method, DDS_Boolean report) : method_(method), report_(report) {}
  // Hands back equal unchanged, so the callers' && chains stop at the first false. A comparison
  // therefore logs at most one warning, and fields after the first difference are not looked at.
  // With report off, the result is the same and nothing is logged.
  bool field(bool equal, const char *name) const {
    if (!equal && report_) DDSLog_warning(SUB, method_, &QEX_LOG_ANY_FAILURE_ss, "equal ", name);
    return equal;
  }

 private:
  const char *method_;
  DDS_Boolean report_;
};

// The same rule for readers and writers: a built-in entity with one of the reserved object ids.
bool isReserved(DDS_Boolean metaEntity, DDS_Boolean vendorSpecific, DDS_UnsignedLong objectId) {
  // The object id counts for nothing unless the entity is built in: an ordinary reader with id
  // 0x100 is not reserved.
  if (!metaEntity) return false;
  // For a vendor specific entity 0x201 is the single reserved id. With 0x100 it is not reserved,
  // so its reliable settings are converted like those of an ordinary entity.
  if (vendorSpecific) return objectId == 0x201;
  // Without the vendor flag both 0x100 and 0x201 are reserved. The policy conversions to the
  // presentation layer use this answer to decide whether to write the reliable settings.
  return objectId == 0x100 || objectId == 0x201;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Reliable reader
// ---------------------------------------------------------------------------------------------
void DDS_RtpsReliableReaderProtocol_get_default(DDS_RtpsReliableReaderProtocol_t *self) {
  // The defaults satisfy DDS_RtpsReliableReaderProtocol_is_consistentI as they stand. If one is
  // changed, check it against the rules there, above all the pair of response delays, where the
  // minimum may not exceed the maximum.
  self->min_heartbeat_response_delay = {0, 0};
  // Durations are given as seconds and nanoseconds, so this is half a second and the suppression
  // duration on the next line is 62.5 milliseconds.
  self->max_heartbeat_response_delay = {0, 500000000};
  self->heartbeat_suppression_duration = {0, 62500000};
  // Zero is not accepted for this period, nor for app_ack_period below, while round_trip_time and
  // the minimum delays may be zero.
  self->nack_period = {5, 0};
  self->receive_window_size = 256;
  self->round_trip_time = {0, 0};
  self->app_ack_period = {5, 0};
  self->min_app_ack_response_keep_duration = {0, 0};
  self->samples_per_app_ack = 1;
}

// Copies by structure assignment, so a field added to the type is carried without a change here.
// The comparison, the checks and both conversions list their fields by hand and do need one.
// Neither pointer may be null.
DDS_RtpsReliableReaderProtocol_t *DDS_RtpsReliableReaderProtocol_copy(DDS_RtpsReliableReaderProtocol_t *self,
                                                                      const DDS_RtpsReliableReaderProtocol_t *src) {
  *self = *src;
  // Returning the destination lets a call be used inside a larger expression.
  return self;
}

// Compares the nine fields in the order written, which decides the field that is named when
// several differ. If nack_period and samples_per_app_ack both differ, the warning names
// nack_period. Both pointers are read without a null test.
DDS_Boolean DDS_RtpsReliableReaderProtocol_equalI(const DDS_RtpsReliableReaderProtocol_t *l,
                                                  const DDS_RtpsReliableReaderProtocol_t *r, DDS_Boolean report) {
  const FieldComparison c("DDS_RtpsReliableReaderProtocol_equalI", report);
  return c.field(same(l->min_heartbeat_response_delay, r->min_heartbeat_response_delay),
                 "min_heartbeat_response_delay") &&
         c.field(same(l->max_heartbeat_response_delay, r->max_heartbeat_response_delay),
                 "max_heartbeat_response_delay") &&
         c.field(same(l->heartbeat_suppression_duration, r->heartbeat_suppression_duration),
                 "heartbeat_suppression_duration") &&
         c.field(same(l->nack_period, r->nack_period), "nack_period") &&
         c.field(same(l->round_trip_time, r->round_trip_time), "round_trip_time") &&
         c.field(l->receive_window_size == r->receive_window_size, "receive_window_size") &&
         c.field(same(l->app_ack_period, r->app_ack_period), "app_ack_period") &&
         c.field(same(l->min_app_ack_response_keep_duration, r->min_app_ack_response_keep_duration),
                 "min_app_ack_response_keep_duration") &&
         c.field(l->samples_per_app_ack == r->samples_per_app_ack, "samples_per_app_ack");
}

// The silent form, for callers who want an answer and no log line. It adds no null test; the
// reader policy's equals handles null itself and then passes the addresses of embedded members.
DDS_Boolean DDS_RtpsReliableReaderProtocol_equals(const DDS_RtpsReliableReaderProtocol_t *left,
                                                  const DDS_RtpsReliableReaderProtocol_t *right) {
  return DDS_RtpsReliableReaderProtocol_equalI(left, right, DDS_BOOLEAN_FALSE);
}

// Applies the rules in order through &&, so one bad field gives one error line and later fields go
// untested. Suppression, round trip and keep durations may be zero, but the two periods must be
// above zero. samples_per_app_ack takes -1 or 1 to 1000000.
DDS_Boolean DDS_RtpsReliableReaderProtocol_is_consistentI(const DDS_RtpsReliableReaderProtocol_t *self) {
  const DDSQosCheck check(SUB, "DDS_RtpsReliableReaderProtocol_is_consistentI");
  const DDS_RtpsReliableReaderProtocol_t &p = *self;
  // The minimum delay is tested alone, then against the maximum, and the maximum alone last. A
  // minimum of 2 s with a maximum of 1 s is therefore reported as a pair. An infinite maximum
  // passes the pair rule and is stopped by the year limit, which names that field alone.
  return check.rule(DDSQosDuration_isWithinYear(p.min_heartbeat_response_delay), "min_heartbeat_response_delay") &&
         check.rule(!greater(p.min_heartbeat_response_delay, p.max_heartbeat_response_delay),
                    "min_heartbeat_response_delay", "max_heartbeat_response_delay") &&
         check.rule(DDSQosDuration_isWithinYear(p.max_heartbeat_response_delay), "max_heartbeat_response_delay") &&
         check.rule(DDSQosDuration_isWithinYear(p.heartbeat_suppression_duration), "heartbeat_suppression_duration") &&
         check.rule(DDSQosDuration_isPositiveWithinYear(p.nack_period), "nack_period") &&
         check.rule(p.receive_window_size > 0, "receive_window_size") &&
         check.rule(DDSQosDuration_isWithinYear(p.round_trip_time), "round_trip_time") &&
         check.rule(DDSQosDuration_isPositiveWithinYear(p.app_ack_period), "app_ack_period") &&
         check.rule(DDSQosDuration_isWithinYear(p.min_app_ack_response_keep_duration),
                    "min_app_ack_response_keep_duration") &&
         check.rule(inRangeOrUnlimited(p.samples_per_app_ack, 1, 1000000), "samples_per_app_ack");
}

// Fills the reliable reader part of the property and leaves the rest of it alone. Ranges are not
// tested here; that is the work of DDS_RtpsReliableReaderProtocol_is_consistentI.
void DDS_RtpsReliableReaderProtocol_to_presentation_qos_policy(const DDS_RtpsReliableReaderProtocol_t *self,
                                                               PRESPsReaderProperty *dst) {
  // A reference and not a copy: the assignments below write straight into the caller's property.
  PRESPsReliableReaderProtocol &p = dst->protocol.rtpsReliableReader;
  p.minHeartbeatResponseDelay = toNtp(self->min_heartbeat_response_delay);
  p.maxHeartbeatResponseDelay = toNtp(self->max_heartbeat_response_delay);
  p.heartbeatSuppressionDuration = toNtp(self->heartbeat_suppression_duration);
  p.nackPeriod = toNtp(self->nack_period);
  p.receiveWindowSize = self->receive_window_size;
  p.roundTripTime = toNtp(self->round_trip_time);
  p.appAckPeriod = toNtp(self->app_ack_period);
  p.minAppAckResponseKeepDuration = toNtp(self->min_app_ack_response_keep_duration);
  p.samplesPerAppAck = self->samples_per_app_ack;
}

// Overwrites the nine fields of self, so it needs no defaults beforehand. Durations are converted
// back and the two counts are taken as stored, without mapping negative numbers to -1 as the
// writer's counterpart does for two of its counts.
void DDS_RtpsReliableReaderProtocol_from_presentation_qos_policy(DDS_RtpsReliableReaderProtocol_t *self,
                                                                 const PRESPsReaderProperty *src) {
  const PRESPsReliableReaderProtocol &p = src->protocol.rtpsReliableReader;
  self->min_heartbeat_response_delay = fromNtp(p.minHeartbeatResponseDelay);
  self->max_heartbeat_response_delay = fromNtp(p.maxHeartbeatResponseDelay);
  self->heartbeat_suppression_duration = fromNtp(p.heartbeatSuppressionDuration);
  self->nack_period = fromNtp(p.nackPeriod);
  self->receive_window_size = p.receiveWindowSize;
  self->round_trip_time = fromNtp(p.roundTripTime);
  self->app_ack_period = fromNtp(p.appAckPeriod);
  self->min_app_ack_response_keep_duration = fromNtp(p.minAppAckResponseKeepDuration);
  self->samples_per_app_ack = p.samplesPerAppAck;
}

// ---------------------------------------------------------------------------------------------
// Reliable writer
// ---------------------------------------------------------------------------------------------
void DDS_RtpsReliableWriterProtocol_get_default(DDS_RtpsReliableWriterProtocol_t *self) {
  // The 28 defaults also satisfy the writer's consistency rules, several of which tie two fields
  // together. A caller who changes one member of such a pair may have to change the other.
  self->low_watermark = 0;
  // The lowest finite value the rules accept. The low watermark must be strictly below it, so
  // raising low_watermark to 1 while this stays at 1 makes the settings inconsistent.
  self->high_watermark = 1;
  // The three heartbeat periods start out equal, which is the limit of what the rules allow:
  // neither of the next two may exceed this one. Setting this to 1 s and leaving the others at 3 s
  // fails, with fast_heartbeat_period and heartbeat_period named as the pair.
  self->heartbeat_period = {3, 0};
  self->fast_heartbeat_period = {3, 0};
  self->late_joiner_heartbeat_period = {3, 0};
  // Not an ordinary duration; the consistency check lets this mark through by a clause of its own.
  self->virtual_heartbeat_period = DDS_DURATION_AUTO;
  // -1 is the value the check accepts outside its range of 1 to 1000000; 0 would be refused.
  self->samples_per_virtual_heartbeat = -1;
  self->max_heartbeat_retries = 10;
  self->inactivate_nonprogressing_readers = DDS_BOOLEAN_FALSE;
  self->heartbeats_per_max_samples = 8;
  self->min_nack_response_delay = {0, 0};
  // 0.2 s. Both response delays are held to a day, not to the year that bounds most of the other
  // durations.
  self->max_nack_response_delay = {0, 200000000};
  self->nack_suppression_duration = {0, 0};
  // 128 times 1024 bytes; the check accepts from 0 to 0x40000000.
  self->max_bytes_per_nack_response = 131072;
  // The three durations are 1 ms, 1 s and 0.1 ms. Because the adaptive flag below is on by
  // default, the minimum has to stay at or below the maximum.
  self->disable_positive_acks_min_sample_keep_duration = {0, 1000000};
  self->disable_positive_acks_max_sample_keep_duration = {1, 0};
  self->disable_positive_acks_sample_min_separation = {0, 100000};
  self->disable_positive_acks_enable_adaptive_sample_keep_duration = DDS_BOOLEAN_TRUE;
  self->disable_positive_acks_enable_spin_wait = DDS_BOOLEAN_FALSE;
  // The allowed ranges of the two factors meet at 100: this one may be 1 to 100, the increase
  // factor 100 to 50000.
  self->disable_positive_acks_decrease_sample_keep_duration_factor = 95;
  self->disable_positive_acks_increase_sample_keep_duration_factor = 150;
  // The check refuses nothing but 0 for the two window sizes, so -1 passes.
  self->min_send_window_size = -1;
  self->max_send_window_size = -1;
  self->send_window_update_period = {3, 0};
  // Here 100 itself is excluded on both sides: the increase factor must be above it, and the
  // decrease factor must lie between 1 and 99.
  self->send_window_increase_factor = 105;
  self->send_window_decrease_factor = 70;
  self->enable_multicast_periodic_heartbeat = DDS_BOOLEAN_FALSE;
  self->multicast_resend_threshold = 2;
}

// Structure assignment again, so new fields follow automatically. Both pointers must be valid.
DDS_RtpsReliableWriterProtocol_t *DDS_RtpsReliableWriterProtocol_copy(DDS_RtpsReliableWriterProtocol_t *self,
                                                                      const DDS_RtpsReliableWriterProtocol_t *src) {
  *self = *src;
  return self;
}

// Works like the reader's comparison: the first difference in the written order decides the result
// and is the one logged when report is set. Flags are compared as stored values and not as true or
// false. A field added to the structure must be added to this chain, or two settings that differ
// in it alone would count as equal.
DDS_Boolean DDS_RtpsReliableWriterProtocol_is_equalI(const DDS_RtpsReliableWriterProtocol_t *l,
                                                     const DDS_RtpsReliableWriterProtocol_t *r, DDS_Boolean report) {
  const FieldComparison c("DDS_RtpsReliableWriterProtocol_is_equalI", report);
  return c.field(l->low_watermark == r->low_watermark, "low_watermark") &&
         c.field(l->high_watermark == r->high_watermark, "high_watermark") &&
         c.field(same(l->heartbeat_period, r->heartbeat_period), "heartbeat_period") &&
         c.field(same(l->fast_heartbeat_period, r->fast_heartbeat_period), "fast_heartbeat_period") &&
         c.field(same(l->late_joiner_heartbeat_period, r->late_joiner_heartbeat_period),
                 "late_joiner_heartbeat_period") &&
         c.field(same(l->virtual_heartbeat_period, r->virtual_heartbeat_period), "virtual_heartbeat_period") &&
         c.field(l->samples_per_virtual_heartbeat == r->samples_per_virtual_heartbeat,
                 "samples_per_virtual_heartbeat") &&
         c.field(l->max_heartbeat_retries == r->max_heartbeat_retries, "max_heartbeat_retries") &&
         c.field(l->inactivate_nonprogressing_readers == r->inactivate_nonprogressing_readers,
                 "inactivate_nonprogressing_readers") &&
         c.field(l->heartbeats_per_max_samples == r->heartbeats_per_max_samples, "heartbeats_per_max_samples") &&
         c.field(same(l->min_nack_response_delay, r->min_nack_response_delay), "min_nack_response_delay") &&
         c.field(same(l->max_nack_response_delay, r->max_nack_response_delay), "max_nack_response_delay") &&
         c.field(same(l->nack_suppression_duration, r->nack_suppression_duration), "nack_suppression_duration") &&
         c.field(l->max_bytes_per_nack_response == r->max_bytes_per_nack_response, "max_bytes_per_nack_response") &&
         c.field(same(l->disable_positive_acks_min_sample_keep_duration,
                      r->disable_positive_acks_min_sample_keep_duration),
                 "disable_positive_acks_min_sample_keep_duration") &&
         c.field(same(l->disable_positive_acks_max_sample_keep_duration,
                      r->disable_positive_acks_max_sample_keep_duration),
                 "disable_positive_acks_max_sample_keep_duration") &&
         c.field(same(l->disable_positive_acks_sample_min_separation, r->disable_positive_acks_sample_min_separation),
                 "disable_positive_acks_sample_min_separation") &&
         c.field(l->disable_positive_acks_enable_adaptive_sample_keep_duration ==
                     r->disable_positive_acks_enable_adaptive_sample_keep_duration,
                 "disable_positive_acks_enable_adaptive_sample_keep_duration") &&
         c.field(l->disable_positive_acks_enable_spin_wait == r->disable_positive_acks_enable_spin_wait,
                 "disable_positive_acks_enable_spin_wait") &&
         c.field(l->disable_positive_acks_increase_sample_keep_duration_factor ==
                     r->disable_positive_acks_increase_sample_keep_duration_factor,
                 "disable_positive_acks_increase_sample_keep_duration_factor") &&
         c.field(l->disable_positive_acks_decrease_sample_keep_duration_factor ==
                     r->disable_positive_acks_decrease_sample_keep_duration_factor,
                 "disable_positive_acks_decrease_sample_keep_duration_factor") &&
         c.field(l->min_send_window_size == r->min_send_window_size, "min_send_window_size") &&
         c.field(l->max_send_window_size == r->max_send_window_size, "max_send_window_size") &&
         c.field(same(l->send_window_update_period, r->send_window_update_period), "send_window_update_period") &&
         c.field(l->send_window_increase_factor == r->send_window_increase_factor, "send_window_increase_factor") &&
         c.field(l->send_window_decrease_factor == r->send_window_decrease_factor, "send_window_decrease_factor") &&
         c.field(l->multicast_resend_threshold == r->multicast_resend_threshold, "multicast_resend_threshold") &&
         c.field(l->enable_multicast_periodic_heartbeat == r->enable_multicast_periodic_heartbeat,
                 "enable_multicast_periodic_heartbeat");
}

// Passes report as false, so a difference leaves no trace in the log. The writer policy's equals
// relies on this when it compares its embedded settings.
DDS_Boolean DDS_RtpsReliableWriterProtocol_equals(const DDS_RtpsReliableWriterProtocol_t *left,
                                                  const DDS_RtpsReliableWriterProtocol_t *right) {
  return DDS_RtpsReliableWriterProtocol_is_equalI(left, right, DDS_BOOLEAN_FALSE);
}

// Tests fields and pairs in one && chain, so the first broken rule is logged and ends the check. A
// pair rule mostly follows the test of at least one member, so an out-of-range value there is
// reported under its own name first. The keep duration pair is compared only when the adaptive
// flag is set: with it off, a minimum of 2 s and a maximum of 1 s pass. The virtual heartbeat
// period has a lower limit of a nanosecond but no upper one, and the automatic mark passes too.
DDS_Boolean DDS_RtpsReliableWriterProtocol_is_consistentI(const DDS_RtpsReliableWriterProtocol_t *self) {
  const DDSQosCheck check(SUB, "DDS_RtpsReliableWriterProtocol_is_consistentI");
  const DDS_RtpsReliableWriterProtocol_t &p = *self;
  // A short name for the test from one nanosecond to one year, so the three heartbeat periods
  // reject zero, negative and infinite values alike.
  const auto period = DDSQosDuration_isPeriod;
  // The low watermark is 0 to 100000000 and the high one -1 or 1 to 100000000. The rule on both
  // applies when the high one is not negative; without that exception -1 would fail against every
  // valid low watermark. The order is strict: low 5 with high 6 passes, low 5 with high 5 is
  // reported as a pair.
  return check.rule(inRange(p.low_watermark, 0, 100000000), "low_watermark") &&
         check.rule(inRangeOrUnlimited(p.high_watermark, 1, 100000000), "high_watermark") &&
         check.rule(p.high_watermark < 0 || p.low_watermark < p.high_watermark, "high_watermark", "low_watermark") &&
         check.rule(period(p.heartbeat_period), "heartbeat_period") &&
         check.rule(period(p.fast_heartbeat_period), "fast_heartbeat_period") &&
         check.rule(!greater(p.fast_heartbeat_period, p.heartbeat_period), "fast_heartbeat_period",
                    "heartbeat_period") &&
         check.rule(period(p.late_joiner_heartbeat_period), "late_joiner_heartbeat_period") &&
         check.rule(!greater(p.late_joiner_heartbeat_period, p.heartbeat_period), "late_joiner_heartbeat_period",
                    "heartbeat_period") &&
         check.rule(isAuto(p.virtual_heartbeat_period) ||
                        DDS_Duration_compare(&p.virtual_heartbeat_period, &DDS_DURATION_NANOSEC) >= 0,
                    "virtual heartbeat_period") &&
         check.rule(inRangeOrUnlimited(p.samples_per_virtual_heartbeat, 1, 1000000), "samples_per_virtual_heartbeat") &&
         check.rule(inRangeOrUnlimited(p.max_heartbeat_retries, 1, 1000000), "max_heartbeat_retries") &&
         check.rule(inRange(p.heartbeats_per_max_samples, 0, 100000000), "heartbeats_per_max_samples") &&
         check.rule(DDSQosDuration_isWithin(p.min_nack_response_delay, DDS_DURATION_DAY), "min_nack_response_delay") &&
         check.rule(!greater(p.min_nack_response_delay, p.max_nack_response_delay), "min_nack_response_delay",
                    "max_nack_response_delay") &&
         check.rule(DDSQosDuration_isWithin(p.max_nack_response_delay, DDS_DURATION_DAY), "max_nack_response_delay") &&
         check.rule(DDSQosDuration_isWithinYear(p.nack_suppression_duration), "nack_suppression_duration") &&
         check.rule(inRange(p.max_bytes_per_nack_response, 0, 0x40000000), "max_bytes_per_nack_response") &&
         check.rule(DDSQosDuration_isWithinYear(p.disable_positive_acks_min_sample_keep_duration),
                    "disable_positive_acks_min_sample_keep_duration") &&
         check.rule(DDSQosDuration_isWithinYear(p.disable_positive_acks_max_sample_keep_duration),
                    "disable_positive_acks_max_sample_keep_duration") &&
         check.rule(DDSQosDuration_isWithinYear(p.disable_positive_acks_sample_min_separation),
                    "disable_positive_acks_sample_min_separation") &&
         check.rule(!p.disable_positive_acks_enable_adaptive_sample_keep_duration ||
                        !greater(p.disable_positive_acks_min_sample_keep_duration,
                                 p.disable_positive_acks_max_sample_keep_duration),
                    "disable_positive_acks_min_sample_keep_duration",
                    "disable_positive_acks_max_sample_keep_duration") &&
         check.rule(inRange(p.disable_positive_acks_decrease_sample_keep_duration_factor, 1, 100),
                    "disable_positive_acks_decrease_sample_keep_duration_factor") &&
         check.rule(inRange(p.disable_positive_acks_increase_sample_keep_duration_factor, 100, 50000),
                    "disable_positive_acks_increase_sample_keep_duration_factor") &&
         check.rule(p.min_send_window_size != 0, "min_send_window_size") &&
         check.rule(p.max_send_window_size != 0, "max_send_window_size") &&
         check.rule(p.send_window_increase_factor > 100, "send_window_increase_factor") &&
         check.rule(inRange(p.send_window_decrease_factor, 1, 99), "send_window_decrease_factor") &&
         check.rule(DDSQosDuration_isWithinYear(p.send_window_update_period), "send_window_update_period") &&
         check.rule(p.multicast_resend_threshold > 0, "multicast_resend_threshold");
}

// Writes the 28 settings of this structure into the property's reliable writer part. That part
// also holds pushOnWrite and propagateAppAckWithNoResponse, which belong to the writer policy and
// are set by its own conversion, so calling this function alone leaves them as they were.
void DDS_RtpsReliableWriterProtocol_to_presentation_qos_policy(const DDS_RtpsReliableWriterProtocol_t *self,
                                                               PRESPsWriterProperty *dst) {
  // Refers to the caller's property, so the assignments take effect there at once.
  PRESPsReliableWriterProtocol &p = dst->protocol.rtpsReliableWriter;
  p.lowWatermark = self->low_watermark;
  p.highWatermark = self->high_watermark;
  p.heartbeatPeriod = toNtp(self->heartbeat_period);
  p.fastHeartbeatPeriod = toNtp(self->fast_heartbeat_period);
  p.lateJoinerHeartbeatPeriod = toNtp(self->late_joiner_heartbeat_period);
  p.virtualHeartbeatPeriod = toNtp(self->virtual_heartbeat_period);
  p.samplesPerVirtualHeartbeat = self->samples_per_virtual_heartbeat;
  p.maxHeartbeatRetries = self->max_heartbeat_retries;
  // Passed on as stored, whereas the other three flags of this structure are reduced to 0 or 1.
  p.inactivateNonprogressingReaders = self->inactivate_nonprogressing_readers;
  p.heartbeatsPerMaxSamples = self->heartbeats_per_max_samples;
  p.minNackResponseDelay = toNtp(self->min_nack_response_delay);
  p.maxNackResponseDelay = toNtp(self->max_nack_response_delay);
  p.nackSuppressionDuration = toNtp(self->nack_suppression_duration);
  p.maxBytesPerNackResponse = self->max_bytes_per_nack_response;
  p.disablePositiveAcksMinSampleKeepDuration = toNtp(self->disable_positive_acks_min_sample_keep_duration);
  p.disablePositiveAcksMaxSampleKeepDuration = toNtp(self->disable_positive_acks_max_sample_keep_duration);
  p.disablePositiveAcksSampleMinSeparation = toNtp(self->disable_positive_acks_sample_min_separation);
  // Any nonzero flag becomes exactly 1. The reverse conversion tests these fields against zero, so
  // the truth value survives the round trip.
  p.disablePositiveAcksEnableAdaptiveSampleKeepDuration =
      self->disable_positive_acks_enable_adaptive_sample_keep_duration ? 1 : 0;
  p.disablePositiveAcksEnableSpinWait = self->disable_positive_acks_enable_spin_wait ? 1 : 0;
  p.disablePositiveAcksDecreaseSampleKeepDurationFactor =
      self->disable_positive_acks_decrease_sample_keep_duration_factor;
  p.disablePositiveAcksIncreaseSampleKeepDurationFactor =
      self->disable_positive_acks_increase_sample_keep_duration_factor;
  p.minSendWindowSize = self->min_send_window_size;
  p.maxSendWindowSize = self->max_send_window_size;
  p.sendWindowUpdatePeriod = toNtp(self->send_window_update_period);
  p.sendWindowIncreaseFactor = self->send_window_increase_factor;
  p.sendWindowDecreaseFactor = self->send_window_decrease_factor;
  p.enableMulticastPeriodicHeartbeat = self->enable_multicast_periodic_heartbeat ? 1 : 0;
  p.multicastResendThreshold = self->multicast_resend_threshold;
}

// The reverse of the conversion above, setting each of the 28 fields, so previous contents of self
// do not matter. Two counts have negative values unified on the way; the remaining numbers are
// copied without a range test.
void DDS_RtpsReliableWriterProtocol_from_presentation_qos_policy(DDS_RtpsReliableWriterProtocol_t *self,
                                                                 const PRESPsWriterProperty *src) {
  const PRESPsReliableWriterProtocol &p = src->protocol.rtpsReliableWriter;
  self->low_watermark = p.lowWatermark;
  self->high_watermark = p.highWatermark;
  self->heartbeat_period = fromNtp(p.heartbeatPeriod);
  self->fast_heartbeat_period = fromNtp(p.fastHeartbeatPeriod);
  self->late_joiner_heartbeat_period = fromNtp(p.lateJoinerHeartbeatPeriod);
  self->virtual_heartbeat_period = fromNtp(p.virtualHeartbeatPeriod);
  // Any negative count becomes -1, the one negative value the consistency check accepts. A stored
  // -7 would otherwise be refused there and would compare unequal to a setting of -1. Zero is not
  // altered.
  self->samples_per_virtual_heartbeat = p.samplesPerVirtualHeartbeat < 0 ? -1 : p.samplesPerVirtualHeartbeat;
  self->max_heartbeat_retries = p.maxHeartbeatRetries < 0 ? -1 : p.maxHeartbeatRetries;
  // Takes the low byte, unlike the flags further down, which are compared with zero.
  self->inactivate_nonprogressing_readers = static_cast<DDS_Boolean>(p.inactivateNonprogressingReaders & 0xFF);
  self->heartbeats_per_max_samples = p.heartbeatsPerMaxSamples;
  self->min_nack_response_delay = fromNtp(p.minNackResponseDelay);
  self->max_nack_response_delay = fromNtp(p.maxNackResponseDelay);
  self->nack_suppression_duration = fromNtp(p.nackSuppressionDuration);
  self->max_bytes_per_nack_response = p.maxBytesPerNackResponse;
  self->disable_positive_acks_min_sample_keep_duration = fromNtp(p.disablePositiveAcksMinSampleKeepDuration);
  self->disable_positive_acks_max_sample_keep_duration = fromNtp(p.disablePositiveAcksMaxSampleKeepDuration);
  self->disable_positive_acks_sample_min_separation = fromNtp(p.disablePositiveAcksSampleMinSeparation);
  // The comparison yields exactly 0 or 1, so equal flags also compare equal by value in
  // DDS_RtpsReliableWriterProtocol_is_equalI.
  self->disable_positive_acks_enable_adaptive_sample_keep_duration =
      p.disablePositiveAcksEnableAdaptiveSampleKeepDuration != 0;
  self->disable_positive_acks_enable_spin_wait = p.disablePositiveAcksEnableSpinWait != 0;
  self->disable_positive_acks_decrease_sample_keep_duration_factor =
      p.disablePositiveAcksDecreaseSampleKeepDurationFactor;
  self->disable_positive_acks_increase_sample_keep_duration_factor =
      p.disablePositiveAcksIncreaseSampleKeepDurationFactor;
  // The window sizes are taken as stored, without unifying negative values, and the consistency
  // check refuses nothing but 0 for them.
  self->min_send_window_size = p.minSendWindowSize;
  self->max_send_window_size = p.maxSendWindowSize;
  self->send_window_update_period = fromNtp(p.sendWindowUpdatePeriod);
  self->send_window_increase_factor = p.sendWindowIncreaseFactor;
  self->send_window_decrease_factor = p.sendWindowDecreaseFactor;
  self->enable_multicast_periodic_heartbeat = p.enableMulticastPeriodicHeartbeat != 0;
  self->multicast_resend_threshold = p.multicastResendThreshold;
}

// ---------------------------------------------------------------------------------------------
// Reader protocol policy
// ---------------------------------------------------------------------------------------------
void DDS_DataReaderProtocolQosPolicy_initialize(DDS_DataReaderProtocolQosPolicy *self) {
  // Sets the policy's nine members, so the structure may hold anything beforehand. It allocates
  // nothing itself.
  self->virtual_guid = DDS_GUID_AUTO;
  self->rtps_object_id = DDS_RTPS_AUTO_ID;
  self->expects_inline_qos = DDS_BOOLEAN_FALSE;
  self->disable_positive_acks = DDS_BOOLEAN_FALSE;
  self->propagate_dispose_of_unregistered_instances = DDS_BOOLEAN_FALSE;
  self->propagate_unregister_of_disposed_instances = DDS_BOOLEAN_FALSE;
  // The embedded settings have their own defaults function, so their values are kept in one place.
  DDS_RtpsReliableReaderProtocol_get_default(&self->rtps_reliable_reader);
  // With both entity flags off the policy is not reserved whatever its object id, and the
  // conversion to the presentation layer includes the reliable settings.
  self->vendor_specific_entity = DDS_BOOLEAN_FALSE;
  self->meta_entity = DDS_BOOLEAN_FALSE;
}

DDS_Boolean DDS_DataReaderProtocolQosPolicy_equals(const DDS_DataReaderProtocolQosPolicy *l,
                                                   const DDS_DataReaderProtocolQosPolicy *r) {
  // Must stand before the field comparisons, which read through both pointers. Two nulls give
  // true, one null gives false.
  if (l == nullptr || r == nullptr) return l == r;
  // Flags and the object id come first, the GUID and the nested settings last, so a simple
  // difference is found without the longer comparisons. No difference is logged, because the
  // nested call is the silent one.
  return l->disable_positive_acks == r->disable_positive_acks && l->expects_inline_qos == r->expects_inline_qos &&
         l->rtps_object_id == r->rtps_object_id &&
         l->propagate_dispose_of_unregistered_instances == r->propagate_dispose_of_unregistered_instances &&
         l->propagate_unregister_of_disposed_instances == r->propagate_unregister_of_disposed_instances &&
         l->vendor_specific_entity == r->vendor_specific_entity && l->meta_entity == r->meta_entity &&
         DDS_GUID_equals(&l->virtual_guid, &r->virtual_guid) &&
         DDS_RtpsReliableReaderProtocol_equals(&l->rtps_reliable_reader, &r->rtps_reliable_reader);
}

// Tests the embedded reliable settings and nothing else of the policy.
DDS_Boolean DDS_DataReaderProtocolQosPolicy_is_consistentI(const DDS_DataReaderProtocolQosPolicy *self) {
  const DDSQosCheck check(SUB, "DDS_DataReaderProtocolQosPolicy_is_consistentI");
  // The nested check runs first, as the argument of this rule, so a failure leaves two error
  // lines. A nack_period of zero is logged as nack_period under the nested function's name, then
  // as rtps_reliable_reader under this one.
  return check.rule(DDS_RtpsReliableReaderProtocol_is_consistentI(&self->rtps_reliable_reader),
                    "rtps_reliable_reader");
}

// Reads the entity flags and object id of the policy and ignores its other members.
DDS_Boolean DDS_DataReaderProtocolQosPolicy_is_reserved_object_idI(const DDS_DataReaderProtocolQosPolicy *self) {
  return isReserved(self->meta_entity, self->vendor_specific_entity, self->rtps_object_id);
}

// Copies the GUID and four flags in all cases and the reliable settings conditionally. The object
// id and the two entity flags are not written to the property here; they serve to answer the
// reserved question.
void DDS_DataReaderProtocolQosPolicy_to_presentation_qos_policy(const DDS_DataReaderProtocolQosPolicy *self,
                                                                PRESPsReaderProperty *dst) {
  DDS_GUID_copy_to_pres_guid(&self->virtual_guid, &dst->protocol.virtualGuid);
  dst->protocol.expectsInlineQos = self->expects_inline_qos;
  dst->protocol.propagateDisposeOfUnregisteredInstances = self->propagate_dispose_of_unregistered_instances;
  dst->protocol.propagateUnregisterOfDisposedInstances = self->propagate_unregister_of_disposed_instances;
  dst->protocol.disablePositiveAcks = self->disable_positive_acks;
  // For a reserved built-in entity the property's reliable part stays as the caller left it. For
  // example, meta_entity set with object id 0x100 and no vendor flag skips the call. The caller
  // must have filled that part by other means if it is going to be read.
  if (!DDS_DataReaderProtocolQosPolicy_is_reserved_object_idI(self)) {
    DDS_RtpsReliableReaderProtocol_to_presentation_qos_policy(&self->rtps_reliable_reader, dst);
  }
}

// Leaves rtps_object_id, vendor_specific_entity and meta_entity untouched, so self should be
// initialized before the call if those members are read afterwards.
void DDS_DataReaderProtocolQosPolicy_from_presentation_qos_policy(DDS_DataReaderProtocolQosPolicy *self,
                                                                  const PRESPsReaderProperty *src) {
  DDS_GUID_copy_from_pres_guid(&self->virtual_guid, &src->protocol.virtualGuid);
  // This flag and the three after it are taken from the low byte of the presentation field.
  self->expects_inline_qos = static_cast<DDS_Boolean>(src->protocol.expectsInlineQos & 0xFF);
  self->disable_positive_acks = static_cast<DDS_Boolean>(src->protocol.disablePositiveAcks & 0xFF);
  self->propagate_dispose_of_unregistered_instances =
      static_cast<DDS_Boolean>(src->protocol.propagateDisposeOfUnregisteredInstances & 0xFF);
  self->propagate_unregister_of_disposed_instances =
      static_cast<DDS_Boolean>(src->protocol.propagateUnregisterOfDisposedInstances & 0xFF);
  // The opposite direction asks the entity flags and object id, but those are not restored here,
  // so the decision rests on a mark in the kind mask. When the mark is set, self keeps the
  // reliable settings it had before the call.
  if ((src->readerKindMask & DDS_PRESENTATION_RESERVED_ENTITY_MARK) == 0) {
    DDS_RtpsReliableReaderProtocol_from_presentation_qos_policy(&self->rtps_reliable_reader, src);
  }
}

// ---------------------------------------------------------------------------------------------
// Writer protocol policy
// ---------------------------------------------------------------------------------------------
void DDS_DataWriterProtocolQosPolicy_initialize(DDS_DataWriterProtocolQosPolicy *self) {
  // Sets the eleven members of the writer policy. As with the reader, both entity flags are off,
  // so a policy with these defaults does not count as reserved.
  self->virtual_guid = DDS_GUID_AUTO;
  self->rtps_object_id = DDS_RTPS_AUTO_ID;
  // On by default, like propagate_app_ack_with_no_response below, while the other flags start off.
  // Clearing the structure to zero is therefore no substitute for this call.
  self->push_on_write = DDS_BOOLEAN_TRUE;
  self->disable_positive_acks = DDS_BOOLEAN_FALSE;
  self->disable_inline_keyhash = DDS_BOOLEAN_FALSE;
  self->serialize_key_with_dispose = DDS_BOOLEAN_FALSE;
  self->propagate_app_ack_with_no_response = DDS_BOOLEAN_TRUE;
  DDS_RtpsReliableWriterProtocol_get_default(&self->rtps_reliable_writer);
  // The automatic mark has the same type as an ordinary sequence number and is copied and compared
  // in the same way.
  self->initial_virtual_sequence_number = DDS_AUTO_SEQUENCE_NUMBER;
  self->vendor_specific_entity = DDS_BOOLEAN_FALSE;
  self->meta_entity = DDS_BOOLEAN_FALSE;
}

DDS_Boolean DDS_DataWriterProtocolQosPolicy_equals(const DDS_DataWriterProtocolQosPolicy *l,
                                                   const DDS_DataWriterProtocolQosPolicy *r) {
  // Settles the null cases before either pointer is read: equal if both are null, different if one
  // is.
  if (l == nullptr || r == nullptr) return l == r;
  // The chain ends with the sequence number, whose high and low parts are compared separately and
  // must both match. As in the reader's version, the nested comparison is silent.
  return l->disable_positive_acks == r->disable_positive_acks && l->push_on_write == r->push_on_write &&
         l->rtps_object_id == r->rtps_object_id && l->disable_inline_keyhash == r->disable_inline_keyhash &&
         l->serialize_key_with_dispose == r->serialize_key_with_dispose &&
         l->vendor_specific_entity == r->vendor_specific_entity &&
         l->propagate_app_ack_with_no_response == r->propagate_app_ack_with_no_response &&
         l->meta_entity == r->meta_entity && DDS_GUID_equals(&l->virtual_guid, &r->virtual_guid) &&
         DDS_RtpsReliableWriterProtocol_equals(&l->rtps_reliable_writer, &r->rtps_reliable_writer) &&
         l->initial_virtual_sequence_number.high == r->initial_virtual_sequence_number.high &&
         l->initial_virtual_sequence_number.low == r->initial_virtual_sequence_number.low;
}

// A failure gives two lines here as well: the broken field from the nested check first, then
// rtps_reliable_writer under this function's name. The flags, the GUID and the initial sequence
// number are not tested.
DDS_Boolean DDS_DataWriterProtocolQosPolicy_is_consistentI(const DDS_DataWriterProtocolQosPolicy *self) {
  const DDSQosCheck check(SUB, "DDS_DataWriterProtocolQosPolicy_is_consistentI");
  return check.rule(DDS_RtpsReliableWriterProtocol_is_consistentI(&self->rtps_reliable_writer),
                    "rtps_reliable_writer");
}

// Applies the same reserved ids as the reader, so a change to isReserved affects both kinds of
// entity.
DDS_Boolean DDS_DataWriterProtocolQosPolicy_is_reserved_object_idI(const DDS_DataWriterProtocolQosPolicy *self) {
  return isReserved(self->meta_entity, self->vendor_specific_entity, self->rtps_object_id);
}

// The GUID, three flags and the initial sequence number are written for every writer. What lies in
// the reliable part, including two flags that are members of the policy itself, depends on the
// reserved question.
void DDS_DataWriterProtocolQosPolicy_to_presentation_qos_policy(const DDS_DataWriterProtocolQosPolicy *self,
                                                                PRESPsWriterProperty *dst) {
  DDS_GUID_copy_to_pres_guid(&self->virtual_guid, &dst->protocol.virtualGuid);
  dst->protocol.disablePositiveAcks = self->disable_positive_acks;
  dst->protocol.disableInlineKeyhash = self->disable_inline_keyhash;
  dst->protocol.serializeKeyWithDispose = self->serialize_key_with_dispose;
  dst->protocol.initialVirtualSn = self->initial_virtual_sequence_number;
  // For a reserved entity push_on_write and propagate_app_ack_with_no_response are skipped along
  // with the reliable settings, because their presentation fields sit inside the same reliable
  // part. That part then keeps its previous contents.
  if (!DDS_DataWriterProtocolQosPolicy_is_reserved_object_idI(self)) {
    dst->protocol.rtpsReliableWriter.pushOnWrite = self->push_on_write;
    // Does not touch the two flags set around it, so their position before and after the call does
    // not matter.
    DDS_RtpsReliableWriterProtocol_to_presentation_qos_policy(&self->rtps_reliable_writer, dst);
    dst->protocol.rtpsReliableWriter.propagateAppAckWithNoResponse = self->propagate_app_ack_with_no_response;
  }
}

// Does not restore the object id or the entity flags; they keep the values self had. Initialize
// self first if they, or the settings guarded below, are read later.
void DDS_DataWriterProtocolQosPolicy_from_presentation_qos_policy(DDS_DataWriterProtocolQosPolicy *self,
                                                                  const PRESPsWriterProperty *src) {
  self->disable_positive_acks = static_cast<DDS_Boolean>(src->protocol.disablePositiveAcks & 0xFF);
  self->disable_inline_keyhash = static_cast<DDS_Boolean>(src->protocol.disableInlineKeyhash & 0xFF);
  self->serialize_key_with_dispose = static_cast<DDS_Boolean>(src->protocol.serializeKeyWithDispose & 0xFF);
  DDS_GUID_copy_from_pres_guid(&self->virtual_guid, &src->protocol.virtualGuid);
  // Taken over as a whole, high and low parts together, without interpreting the automatic mark.
  self->initial_virtual_sequence_number = src->protocol.initialVirtualSn;
  // When the mask carries the reserved mark, three members of self stay unchanged: push_on_write,
  // rtps_reliable_writer and propagate_app_ack_with_no_response. These are the same three that the
  // opposite conversion leaves out for a reserved entity.
  if ((src->writerKindMask & DDS_PRESENTATION_RESERVED_ENTITY_MARK) == 0) {
    self->push_on_write = static_cast<DDS_Boolean>(src->protocol.rtpsReliableWriter.pushOnWrite & 0xFF);
    DDS_RtpsReliableWriterProtocol_from_presentation_qos_policy(&self->rtps_reliable_writer, src);
    // Read separately because the reliable writer conversion does not cover this flag.
    self->propagate_app_ack_with_no_response =
        static_cast<DDS_Boolean>(src->protocol.rtpsReliableWriter.propagateAppAckWithNoResponse & 0xFF);
  }
}
