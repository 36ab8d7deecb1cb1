/*
 * Stores the text of one closing XML member into the reliable reader or writer settings that the
 * caller passes in. Each handler compares the tag with small tables that pair a tag with the
 * address of a field, and converts the text straight into the field that matches. The tags sec and
 * nanosec are shared by all the durations, so they go through a common step that picks the
 * duration from the member kind of the enclosing element. The result tells the caller whether the
 * tag was taken, not whether its value was good; a refused value shows in the context's error.
 */
#include "api/xml/xml_reliable_protocol.h"

#include "api/base/api_log.h"
#include "api/xml/xml_helper.h"
#include "api/xml/xml_qos.h"
#include "api/xml/xml_qos_values.h"
#include "containers/string.h"
#include "korvane/dds_xml_helper.h"
#include "xml/object.h"
#include "xml/parser.h"

namespace {

constexpr uint32_t kSubmodule = DDS_SUBMODULE_MASK_XML;

// The comparison ignores case and gives 0 for equal names, so "Low_Watermark" matches
// "low_watermark".
bool tagIs(const char *tag, const char *name) { return REDAString_compareIgnoreCase(tag, name) == 0; }

// A member of a settings structure that is read straight into its field.
struct LongMember {
  const char *tag;
  // Points into the caller's settings structure, so an entry is usable only as long as that
  // structure lives.
  DDS_Long *field;
};
// The same pairing for a switch; it is a type of its own because the boolean converter writes
// through a DDS_Boolean pointer.
struct BooleanMember {
  const char *tag;
  DDS_Boolean *field;
};
// A duration of a settings structure and the member kind of its element.
struct DurationMember {
  // Compared with the kind that DDS_XMLQos_memberKindAtI gives for the element around the sec or
  // nanosec.
  int32_t kind;
  DDS_Duration_t *field;
};

// Reads a closing sec or nanosec into the duration that the member kind of the enclosing
// element selects among durations. The text is converted before the kind is looked at, so a bad
// number is reported as such wherever it stands; a refusal leaves every duration unchanged.
void readDurationHalf(DDS_XMLQos *self, bool isSec, const char *text, const DurationMember *durations, size_t count,
                      const char *method, DDS_XMLContext *context) {
  // The condition names the failing case, and the last argument runs when it holds. Below depth 2
  // there is no duration element around the half, so nothing is converted.
  DDSLog_precondition(kSubmodule, method, self->_depth < 2, context->error = 1; return);

  // The converters report through the context; an earlier failure of the document must not be
  // taken for this one's, nor be forgotten.
  const int32_t errorBefore = context->error;
  // Cleared so that a nonzero value after the conversion can only come from this conversion.
  context->error = 0;
  DDS_Long sec = 0;
  DDS_UnsignedLong nanosec = 0;
  if (isSec) {
    DDS_XMLHelper_str_to_int(&sec, text, context);
  } else {
    DDS_XMLHelper_str_to_unsigned_int(&nanosec, text, context);
  }
  // Must be taken before the earlier error is put back. With an earlier error of 1 and a good
  // number, refused is false, the error returns to 1 and the value is still stored.
  const bool refused = context->error != 0;
  if (errorBefore != 0) {
    context->error = errorBefore;
  }
  if (refused) {
    return;
  }

  // The kind decides the target: in the reader settings a sec of "3" under kind 19 sets
  // nack_period.sec to 3.
  const int32_t kind = DDS_XMLQos_memberKindAtI(self, self->_depth);
  for (size_t i = 0; i < count; ++i) {
    if (durations[i].kind == kind) {
      // Only the half that closed is written; the other half keeps the value it had.
      if (isSec) {
        durations[i].field->sec = sec;
      } else {
        durations[i].field->nanosec = nanosec;
      }
      return;
    }
  }
  // Reached when the enclosing element is none of the given durations. The callers still return 1,
  // so the tag counts as taken.
  DDS_XMLQos_report_line_parse_errorI(method, context, "field does not exist in qos policy");
}

}  // namespace

// Tries the plain members first and the two duration halves last; any other tag falls through to
// 0, which leaves it to the caller.
int32_t DDS_XMLQos_onEndRtpsReliableReaderProtocolElement(DDS_XMLQos *self,
                                                          DDS_RtpsReliableReaderProtocol_t *settings,
                                                          const char *tag, const char *text,
                                                          const char *settings_name, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLQos_onEndRtpsReliableReaderProtocolElement";
  (void)settings_name;
  // A missing argument gives the same result as an unknown tag.
  DDSLog_precondition(kSubmodule, METHOD_NAME,
                      self == nullptr || settings == nullptr || tag == nullptr || text == nullptr ||
                          context == nullptr,
                      return 0);

  // Built anew on each call because the entries hold addresses inside *settings.
  const LongMember longs[] = {
      {"receive_window_size", &settings->receive_window_size},
      {"samples_per_app_ack", &settings->samples_per_app_ack},
  };
  for (const LongMember &m : longs) {
    if (tagIs(tag, m.tag)) {
      // The outcome of the conversion is left in the context; the tag is taken either way.
      DDS_XMLHelper_str_to_int(m.field, text, context);
      return 1;
    }
  }

  const bool isSec = tagIs(tag, "sec");
  if (!isSec && !tagIs(tag, "nanosec")) {
    return 0;
  }
  // Kind 18 is absent because it stands for a writer duration; a sec under it is reported here
  // instead of stored. A new duration needs only a new row, since the count is worked out from the
  // array.
  const DurationMember durations[] = {
      {15, &settings->min_heartbeat_response_delay},
      {16, &settings->max_heartbeat_response_delay},
      {17, &settings->heartbeat_suppression_duration},
      {19, &settings->nack_period},
      {20, &settings->round_trip_time},
      {21, &settings->app_ack_period},
      {22, &settings->min_app_ack_response_keep_duration},
  };
  readDurationHalf(self, isSec, text, durations, sizeof(durations) / sizeof(durations[0]), METHOD_NAME, context);
  return 1;
}

// Works like the reader's handler, with more tables because its long and boolean members
// alternate. The tags are all different, so the order of the tests affects only the number of
// comparisons, not the result.
int32_t DDS_XMLQos_onEndRtpsReliableWriterProtocolElement(DDS_XMLQos *self,
                                                          DDS_RtpsReliableWriterProtocol_t *settings,
                                                          const char *tag, const char *text,
                                                          const char *settings_name, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLQos_onEndRtpsReliableWriterProtocolElement";
  (void)settings_name;
  DDSLog_precondition(kSubmodule, METHOD_NAME,
                      self == nullptr || settings == nullptr || tag == nullptr || text == nullptr ||
                          context == nullptr,
                      return 0);

  // The members in the order their tags are tested.
  const LongMember firstLongs[] = {
      {"low_watermark", &settings->low_watermark},
      {"high_watermark", &settings->high_watermark},
      {"samples_per_virtual_heartbeat", &settings->samples_per_virtual_heartbeat},
      {"max_heartbeat_retries", &settings->max_heartbeat_retries},
  };
  const BooleanMember inactivate = {"inactivate_nonprogressing_readers", &settings->inactivate_nonprogressing_readers};
  const LongMember middleLongs[] = {
      {"heartbeats_per_max_samples", &settings->heartbeats_per_max_samples},
      {"max_bytes_per_nack_response", &settings->max_bytes_per_nack_response},
      {"disable_positive_acks_decrease_sample_keep_duration_factor",
       &settings->disable_positive_acks_decrease_sample_keep_duration_factor},
      {"disable_positive_acks_increase_sample_keep_duration_factor",
       &settings->disable_positive_acks_increase_sample_keep_duration_factor},
  };
  const BooleanMember positiveAckSwitches[] = {
      {"disable_positive_acks_enable_adaptive_sample_keep_duration",
       &settings->disable_positive_acks_enable_adaptive_sample_keep_duration},
      {"disable_positive_acks_enable_spin_wait", &settings->disable_positive_acks_enable_spin_wait},
  };
  const LongMember windowLongs[] = {
      {"min_send_window_size", &settings->min_send_window_size},
      {"max_send_window_size", &settings->max_send_window_size},
      {"send_window_increase_factor", &settings->send_window_increase_factor},
      {"send_window_decrease_factor", &settings->send_window_decrease_factor},
  };
  const BooleanMember multicastHeartbeat = {"enable_multicast_periodic_heartbeat",
                                            &settings->enable_multicast_periodic_heartbeat};
  const LongMember resendThreshold = {"multicast_resend_threshold", &settings->multicast_resend_threshold};

  // True means that the tag matched, even if the converter refused the text; the loops below stop
  // on it.
  auto readLong = [&](const LongMember &m) {
    if (!tagIs(tag, m.tag)) {
      return false;
    }
    DDS_XMLHelper_str_to_int(m.field, text, context);
    return true;
  };
  auto readBoolean = [&](const BooleanMember &m) {
    if (!tagIs(tag, m.tag)) {
      return false;
    }
    DDS_XMLHelper_str_to_boolean(m.field, text, context);
    return true;
  };

  for (const LongMember &m : firstLongs) {
    if (readLong(m)) return 1;
  }
  if (readBoolean(inactivate)) return 1;
  for (const LongMember &m : middleLongs) {
    if (readLong(m)) return 1;
  }
  for (const BooleanMember &m : positiveAckSwitches) {
    if (readBoolean(m)) return 1;
  }
  for (const LongMember &m : windowLongs) {
    if (readLong(m)) return 1;
  }
  // The || stops at the first match, so the threshold is not tested once the switch has been read.
  if (readBoolean(multicastHeartbeat) || readLong(resendThreshold)) {
    return 1;
  }

  // Only tags that matched no plain member get here.
  const bool isSec = tagIs(tag, "sec");
  if (!isSec && !tagIs(tag, "nanosec")) {
    return 0;
  }
  // These kinds and those of the reader table do not overlap, so a reader duration's kind finds no
  // row here and is reported.
  const DurationMember durations[] = {
      {3, &settings->heartbeat_period},
      {4, &settings->fast_heartbeat_period},
      {5, &settings->late_joiner_heartbeat_period},
      {6, &settings->virtual_heartbeat_period},
      {7, &settings->min_nack_response_delay},
      {8, &settings->max_nack_response_delay},
      {9, &settings->disable_positive_acks_min_sample_keep_duration},
      {10, &settings->disable_positive_acks_max_sample_keep_duration},
      {11, &settings->disable_positive_acks_sample_min_separation},
      {12, &settings->send_window_update_period},
      {18, &settings->nack_suppression_duration},
  };
  readDurationHalf(self, isSec, text, durations, sizeof(durations) / sizeof(durations[0]), METHOD_NAME, context);
  return 1;
}
