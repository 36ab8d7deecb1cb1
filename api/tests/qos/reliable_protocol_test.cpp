/*
 * Tests the reliable reader and writer protocol settings, and the data reader and data writer
 * policies that hold them: defaults, consistency rules, equality, conversion to and from the
 * presentation-side records, and XML saving. The rule and equality tests are table driven: a row
 * applies a small change to a default value, and a shared runner calls the function under test.
 * Where a function reports through the log, the test captures it and compares whole lines, so
 * wording and order count as much as the return value. The conversion tests work on records
 * pre-filled with a sentinel pattern, so that a write outside the expected fields becomes visible.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/qos/reliable_protocol_conversions.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/qos/policy_rule_table.h"
#include "api/tests/save_buffer.h"
#include "api/tests/qos/twin_sentinel.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::fillSentinel;
using korvane::test::firstTouchedByte;
using korvane::test::pairLine;
using korvane::test::policyLine;
using korvane::test::resetSentinel;
using korvane::test::RuleRow;
using korvane::test::runEquality;
using korvane::test::runRules;
using korvane::test::SaveBuffer;
using Lines = std::vector<std::string>;
using Names = std::vector<std::string>;
using RR = DDS_RtpsReliableReaderProtocol_t;
using RW = DDS_RtpsReliableWriterProtocol_t;

// These are the function names that stand at the front of the expected log lines. They have to
// match the text the checkers log, so renaming a checker means changing the string here as well as
// the call.
constexpr const char *kReader = "DDS_RtpsReliableReaderProtocol_is_consistentI";
constexpr const char *kWriter = "DDS_RtpsReliableWriterProtocol_is_consistentI";

// Wraps a single line as a full list of expected output. Because whole lists are compared, a
// second line in the log fails the test just as a missing one does.
Lines one(const std::string &line) { return Lines{line}; }

// ---------------------------------------------------------------------------------------------
// Reliable reader
// ---------------------------------------------------------------------------------------------
TEST(ReliableReaderProtocol, Defaults) {
  // The struct is left unfilled on purpose of the check: the values read below can only come from
  // get_default, with no earlier initialize call to lean on.
  RR r;
  DDS_RtpsReliableReaderProtocol_get_default(&r);
  EXPECT_EQ(0, r.min_heartbeat_response_delay.sec);
  EXPECT_EQ(500000000u, r.max_heartbeat_response_delay.nanosec);
  EXPECT_EQ(62500000u, r.heartbeat_suppression_duration.nanosec);
  EXPECT_EQ(5, r.nack_period.sec);
  EXPECT_EQ(256, r.receive_window_size);
  EXPECT_EQ(0u, r.round_trip_time.nanosec);
  EXPECT_EQ(5, r.app_ack_period.sec);
  EXPECT_EQ(0, r.min_app_ack_response_keep_duration.sec);
  EXPECT_EQ(1, r.samples_per_app_ack);
}

// A row gives a label, a change made to the defaults, and the log lines expected from the check.
// An empty list stands for a setting that is accepted. Since a row starts from the defaults, it
// must also keep the rules that tie its field to others, or a different line is reported than the
// one intended.
TEST(ReliableReaderProtocol, Rules) {
  const char *M = kReader;
  // The rows fix the edges of each range. A max delay of -1 s is reported as a pair with min,
  // because the default min of 0 already exceeds it, and not as a range error on max. Equal min
  // and max (0.5 s each) pass. For samples_per_app_ack, -1 and 1000000 pass while 0 and 1000001
  // are refused.
  runRules<RR>(
      "reader", DDS_RtpsReliableReaderProtocol_is_consistentI, DDS_RtpsReliableReaderProtocol_get_default,
      {
          {"defaults", [](RR *) {}, {}},
          {"max -1 s reports the pair", [](RR *r) { r->max_heartbeat_response_delay = {-1, 0}; },
           one(pairLine(M, "min_heartbeat_response_delay", "max_heartbeat_response_delay"))},
          {"min equal to max", [](RR *r) { r->min_heartbeat_response_delay = {0, 500000000}; }, {}},
          {"min negative", [](RR *r) { r->min_heartbeat_response_delay = {-1, 0}; },
           one(policyLine(M, "min_heartbeat_response_delay"))},
          {"max above a year", [](RR *r) {
             // 31536000 s is 365 days of 86400 s, so one extra nanosecond is just over the limit.
             // Both delays are raised together to keep min equal to max. Although max is then out
             // of range too, only min is expected in the log: the check stops at its first
             // failure.
             r->min_heartbeat_response_delay = {31536000, 1};
             r->max_heartbeat_response_delay = {31536000, 1};
           }, one(policyLine(M, "min_heartbeat_response_delay"))},
          {"max alone above a year", [](RR *r) { r->max_heartbeat_response_delay = {31536001, 0}; },
           one(policyLine(M, "max_heartbeat_response_delay"))},
          {"suppression 0", [](RR *r) { r->heartbeat_suppression_duration = {0, 0}; }, {}},
          {"suppression infinite", [](RR *r) { r->heartbeat_suppression_duration = DDS_DURATION_INFINITE; },
           one(policyLine(M, "heartbeat_suppression_duration"))},
          {"nack period 0", [](RR *r) { r->nack_period = {0, 0}; }, one(policyLine(M, "nack_period"))},
          {"nack period infinite", [](RR *r) { r->nack_period = DDS_DURATION_INFINITE; },
           one(policyLine(M, "nack_period"))},
          {"receive window 0", [](RR *r) { r->receive_window_size = 0; }, one(policyLine(M, "receive_window_size"))},
          {"round trip 0", [](RR *r) { r->round_trip_time = {0, 0}; }, {}},
          {"round trip negative", [](RR *r) { r->round_trip_time = {-2, 0}; }, one(policyLine(M, "round_trip_time"))},
          {"app ack period 0", [](RR *r) { r->app_ack_period = {0, 0}; }, one(policyLine(M, "app_ack_period"))},
          {"keep duration above a year", [](RR *r) { r->min_app_ack_response_keep_duration = {31536000, 1}; },
           one(policyLine(M, "min_app_ack_response_keep_duration"))},
          {"samples per app ack -1", [](RR *r) { r->samples_per_app_ack = -1; }, {}},
          {"samples per app ack 1000000", [](RR *r) { r->samples_per_app_ack = 1000000; }, {}},
          {"samples per app ack 0", [](RR *r) { r->samples_per_app_ack = 0; }, one(policyLine(M, "samples_per_app_ack"))},
          {"samples per app ack 1000001", [](RR *r) { r->samples_per_app_ack = 1000001; },
           one(policyLine(M, "samples_per_app_ack"))},
      });
}

// One change per field, each away from the default, such as 257 against a receive window of 256.
// The string must be spelled exactly as the equality report prints it, since the loop below builds
// the expected line from it. A field added to the struct needs a row here, otherwise nothing
// notices when the comparison leaves it out.
const std::vector<std::pair<const char *, std::function<void(RR *)>>> kReaderFields = {
    {"min_heartbeat_response_delay", [](RR *r) { r->min_heartbeat_response_delay.nanosec = 1; }},
    {"max_heartbeat_response_delay", [](RR *r) { r->max_heartbeat_response_delay.sec = 1; }},
    {"heartbeat_suppression_duration", [](RR *r) { r->heartbeat_suppression_duration.nanosec = 2; }},
    {"nack_period", [](RR *r) { r->nack_period.sec = 6; }},
    {"receive_window_size", [](RR *r) { r->receive_window_size = 257; }},
    {"round_trip_time", [](RR *r) { r->round_trip_time.sec = 1; }},
    {"app_ack_period", [](RR *r) { r->app_ack_period.nanosec = 3; }},
    {"min_app_ack_response_keep_duration", [](RR *r) { r->min_app_ack_response_keep_duration.sec = 4; }},
    {"samples_per_app_ack", [](RR *r) { r->samples_per_app_ack = 2; }},
};

TEST(ReliableReaderProtocol, EqualityOverEveryFieldAndTheReportNamesIt) {
  // This runs the public equals function over the table. The loop after it repeats the changes
  // with the internal variant, whose third argument switches the report on or off.
  runEquality<RR>(DDS_RtpsReliableReaderProtocol_equals, DDS_RtpsReliableReaderProtocol_get_default, kReaderFields);
  for (const auto &[name, change] : kReaderFields) {
    // Both sides are built anew for each row, so exactly one field differs at a time. If changes
    // piled up across rows, the report could name an earlier field and the expected line would no
    // longer match.
    RR l;
    RR r;
    DDS_RtpsReliableReaderProtocol_get_default(&l);
    DDS_RtpsReliableReaderProtocol_get_default(&r);
    change(&r);
    ApiLogCapture log;
    EXPECT_FALSE(DDS_RtpsReliableReaderProtocol_equalI(&l, &r, DDS_BOOLEAN_TRUE));
    EXPECT_EQ(one(std::string("DDS_RtpsReliableReaderProtocol_equalI:!equal ") + name + "\n"), log.all());
    // The reporting call above has left its line in the capture. Without clearing it, the check
    // that the silent call logs nothing would fail on that old line.
    log.clear();
    EXPECT_FALSE(DDS_RtpsReliableReaderProtocol_equalI(&l, &r, DDS_BOOLEAN_FALSE));
    EXPECT_TRUE(log.all().empty());
  }
}

// Gives every reader field a value that differs from the other fields' values and from the
// default, for instance 7 s for nack_period and 9 s for app_ack_period, which both default to 5 s.
// A conversion that drops a field or swaps two of them therefore cannot survive the round trip
// unnoticed.
void distinctReader(RR *r) {
  r->min_heartbeat_response_delay = {0, 1000};
  r->max_heartbeat_response_delay = {1, 0};
  r->heartbeat_suppression_duration = {0, 250000000};
  r->nack_period = {7, 0};
  r->receive_window_size = 300;
  r->round_trip_time = {0, 500000000};
  r->app_ack_period = {9, 0};
  r->min_app_ack_response_keep_duration = {2, 0};
  r->samples_per_app_ack = 11;
}

// ---------------------------------------------------------------------------------------------
// Reliable writer
// ---------------------------------------------------------------------------------------------
TEST(ReliableWriterProtocol, DefaultsPassAndReadBack) {
  RW w;
  DDS_RtpsReliableWriterProtocol_get_default(&w);
  EXPECT_EQ(0, w.low_watermark);
  // Low 0 and high 1 are as close as the two marks may be: low has to stay strictly below high,
  // and the rule table shows 1 and 1 being refused.
  EXPECT_EQ(1, w.high_watermark);
  EXPECT_EQ(3, w.heartbeat_period.sec);
  EXPECT_EQ(-1, w.virtual_heartbeat_period.sec);
  // The nanosecond part matters here. Exactly {-1, 0} is the automatic virtual period; the rule
  // table shows that {-1, 1} is refused as out of range.
  EXPECT_EQ(0u, w.virtual_heartbeat_period.nanosec);
  EXPECT_EQ(-1, w.samples_per_virtual_heartbeat);
  EXPECT_EQ(10, w.max_heartbeat_retries);
  EXPECT_EQ(8, w.heartbeats_per_max_samples);
  EXPECT_EQ(200000000u, w.max_nack_response_delay.nanosec);
  EXPECT_EQ(131072, w.max_bytes_per_nack_response);
  EXPECT_EQ(1000000u, w.disable_positive_acks_min_sample_keep_duration.nanosec);
  EXPECT_EQ(1, w.disable_positive_acks_max_sample_keep_duration.sec);
  EXPECT_EQ(100000u, w.disable_positive_acks_sample_min_separation.nanosec);
  EXPECT_EQ(DDS_BOOLEAN_TRUE, w.disable_positive_acks_enable_adaptive_sample_keep_duration);
  EXPECT_EQ(95, w.disable_positive_acks_decrease_sample_keep_duration_factor);
  EXPECT_EQ(150, w.disable_positive_acks_increase_sample_keep_duration_factor);
  EXPECT_EQ(-1, w.min_send_window_size);
  EXPECT_EQ(-1, w.max_send_window_size);
  EXPECT_EQ(105, w.send_window_increase_factor);
  EXPECT_EQ(70, w.send_window_decrease_factor);
  EXPECT_EQ(2, w.multicast_resend_threshold);
  // The defaults have to pass as a whole, because the rows of the next test start from them and
  // expect only the line caused by their own change.
  EXPECT_TRUE(DDS_RtpsReliableWriterProtocol_is_consistentI(&w));
}

TEST(ReliableWriterProtocol, Rules) {
  const char *M = kWriter;
  // High watermark -1 lifts the upper bound, so a low mark of 100000000 passes with it. The range
  // of heartbeat_period is checked before the fast and late joiner periods are compared with it: a
  // period of 0 gives one range line and no pair line. The two send window sizes are not compared
  // with each other, so 64 and 8 pass. The expected text for the virtual period contains a space
  // where the field name has an underscore, and it must stay so to match the log.
  runRules<RW>(
      "writer", DDS_RtpsReliableWriterProtocol_is_consistentI, DDS_RtpsReliableWriterProtocol_get_default,
      {
          {"defaults", [](RW *) {}, {}},
          {"low -1", [](RW *w) { w->low_watermark = -1; }, one(policyLine(M, "low_watermark"))},
          {"high -1 low 100000000", [](RW *w) { w->high_watermark = -1; w->low_watermark = 100000000; }, {}},
          {"high 1 low 1", [](RW *w) { w->low_watermark = 1; }, one(pairLine(M, "high_watermark", "low_watermark"))},
          {"high 0", [](RW *w) { w->high_watermark = 0; }, one(policyLine(M, "high_watermark"))},
          {"heartbeat 0", [](RW *w) { w->heartbeat_period = {0, 0}; }, one(policyLine(M, "heartbeat_period"))},
          {"heartbeat 1 ns", [](RW *w) {
             // The fast and late joiner periods may not be longer than heartbeat_period, so all
             // three go down to 1 ns together. With only the first lowered, a longer period left
             // in either of the others would be reported as a pair, and the row could not show
             // that 1 ns itself is accepted.
             w->heartbeat_period = {0, 1};
             w->fast_heartbeat_period = {0, 1};
             w->late_joiner_heartbeat_period = {0, 1};
           }, {}},
          {"heartbeat a year", [](RW *w) { w->heartbeat_period = {31536000, 0}; }, {}},
          {"heartbeat a year and 1 ns", [](RW *w) { w->heartbeat_period = {31536000, 1}; },
           one(policyLine(M, "heartbeat_period"))},
          {"fast 0", [](RW *w) { w->fast_heartbeat_period = {0, 0}; }, one(policyLine(M, "fast_heartbeat_period"))},
          {"fast above the period", [](RW *w) { w->fast_heartbeat_period = {4, 0}; },
           one(pairLine(M, "fast_heartbeat_period", "heartbeat_period"))},
          {"late joiner 0", [](RW *w) { w->late_joiner_heartbeat_period = {0, 0}; },
           one(policyLine(M, "late_joiner_heartbeat_period"))},
          {"late joiner above the period", [](RW *w) { w->late_joiner_heartbeat_period = {3, 1}; },
           one(pairLine(M, "late_joiner_heartbeat_period", "heartbeat_period"))},
          {"virtual auto", [](RW *w) { w->virtual_heartbeat_period = {-1, 0}; }, {}},
          {"virtual -1 s 1 ns", [](RW *w) { w->virtual_heartbeat_period = {-1, 1}; },
           one(policyLine(M, "virtual heartbeat_period"))},
          {"virtual 0", [](RW *w) { w->virtual_heartbeat_period = {0, 0}; },
           one(policyLine(M, "virtual heartbeat_period"))},
          {"virtual infinite", [](RW *w) { w->virtual_heartbeat_period = DDS_DURATION_INFINITE; }, {}},
          {"samples per virtual heartbeat 0", [](RW *w) { w->samples_per_virtual_heartbeat = 0; },
           one(policyLine(M, "samples_per_virtual_heartbeat"))},
          {"retries 1000001", [](RW *w) { w->max_heartbeat_retries = 1000001; },
           one(policyLine(M, "max_heartbeat_retries"))},
          {"retries -1", [](RW *w) { w->max_heartbeat_retries = -1; }, {}},
          {"heartbeats per max samples -1", [](RW *w) { w->heartbeats_per_max_samples = -1; },
           one(policyLine(M, "heartbeats_per_max_samples"))},
          {"min nack above a day", [](RW *w) {
             // The limit here is a day, 86400 s, not a year. As with the reader's delays, max is
             // raised along with min to keep their order valid, so the line that appears is the
             // range error on min.
             w->min_nack_response_delay = {86400, 1};
             w->max_nack_response_delay = {86400, 1};
           }, one(policyLine(M, "min_nack_response_delay"))},
          {"min nack above max", [](RW *w) { w->min_nack_response_delay = {1, 0}; },
           one(pairLine(M, "min_nack_response_delay", "max_nack_response_delay"))},
          {"max nack a day", [](RW *w) { w->max_nack_response_delay = {86400, 0}; }, {}},
          {"max nack a day and 1 ns", [](RW *w) { w->max_nack_response_delay = {86400, 1}; },
           one(policyLine(M, "max_nack_response_delay"))},
          {"nack suppression negative", [](RW *w) { w->nack_suppression_duration = {-1, 0}; },
           one(policyLine(M, "nack_suppression_duration"))},
          {"bytes per nack 1073741825", [](RW *w) { w->max_bytes_per_nack_response = 1073741825; },
           one(policyLine(M, "max_bytes_per_nack_response"))},
          {"min keep negative", [](RW *w) { w->disable_positive_acks_min_sample_keep_duration = {-1, 0}; },
           one(policyLine(M, "disable_positive_acks_min_sample_keep_duration"))},
          {"max keep infinite", [](RW *w) { w->disable_positive_acks_max_sample_keep_duration = DDS_DURATION_INFINITE; },
           one(policyLine(M, "disable_positive_acks_max_sample_keep_duration"))},
          {"separation above a year", [](RW *w) { w->disable_positive_acks_sample_min_separation = {31536001, 0}; },
           one(policyLine(M, "disable_positive_acks_sample_min_separation"))},
          {"keep order with adaptive off", [](RW *w) {
             // The min and max keep durations are compared only while the adaptive flag is on.
             // Here min is 2 s against the default max of 1 s, which passes with the flag off. The
             // next row makes the same change, leaves the flag at its default of on, and gets the
             // pair line.
             w->disable_positive_acks_enable_adaptive_sample_keep_duration = DDS_BOOLEAN_FALSE;
             w->disable_positive_acks_min_sample_keep_duration = {2, 0};
           }, {}},
          {"keep order with adaptive on", [](RW *w) { w->disable_positive_acks_min_sample_keep_duration = {2, 0}; },
           one(pairLine(M, "disable_positive_acks_min_sample_keep_duration",
                        "disable_positive_acks_max_sample_keep_duration"))},
          {"decrease factor 0", [](RW *w) { w->disable_positive_acks_decrease_sample_keep_duration_factor = 0; },
           one(policyLine(M, "disable_positive_acks_decrease_sample_keep_duration_factor"))},
          {"increase factor 99", [](RW *w) { w->disable_positive_acks_increase_sample_keep_duration_factor = 99; },
           one(policyLine(M, "disable_positive_acks_increase_sample_keep_duration_factor"))},
          {"increase factor 50000", [](RW *w) { w->disable_positive_acks_increase_sample_keep_duration_factor = 50000; },
           {}},
          {"min send window -5", [](RW *w) { w->min_send_window_size = -5; }, {}},
          {"min send window 0", [](RW *w) { w->min_send_window_size = 0; }, one(policyLine(M, "min_send_window_size"))},
          {"max send window 0", [](RW *w) { w->max_send_window_size = 0; }, one(policyLine(M, "max_send_window_size"))},
          {"min window above max passes", [](RW *w) { w->min_send_window_size = 64; w->max_send_window_size = 8; }, {}},
          {"increase factor 100", [](RW *w) { w->send_window_increase_factor = 100; },
           one(policyLine(M, "send_window_increase_factor"))},
          {"increase factor 101", [](RW *w) { w->send_window_increase_factor = 101; }, {}},
          {"decrease factor 0", [](RW *w) { w->send_window_decrease_factor = 0; },
           one(policyLine(M, "send_window_decrease_factor"))},
          {"decrease factor 100", [](RW *w) { w->send_window_decrease_factor = 100; },
           one(policyLine(M, "send_window_decrease_factor"))},
          {"decrease factor 1", [](RW *w) { w->send_window_decrease_factor = 1; }, {}},
          {"decrease factor 99", [](RW *w) { w->send_window_decrease_factor = 99; }, {}},
          {"update period negative", [](RW *w) { w->send_window_update_period = {-1, 0}; },
           one(policyLine(M, "send_window_update_period"))},
          {"resend threshold 0", [](RW *w) { w->multicast_resend_threshold = 0; },
           one(policyLine(M, "multicast_resend_threshold"))},
      });
}

// The changes need only differ from the defaults; they need not be consistent. Setting
// low_watermark to 1 while high_watermark is 1 would fail the rule check, yet it is fine here
// because equality does not apply those rules. The virtual period is replaced as a whole since its
// default is the special {-1, 0}. As for the reader, the names are the text expected in the
// report.
const std::vector<std::pair<const char *, std::function<void(RW *)>>> kWriterFields = {
    {"low_watermark", [](RW *w) { w->low_watermark = 1; }},
    {"high_watermark", [](RW *w) { w->high_watermark = 2; }},
    {"heartbeat_period", [](RW *w) { w->heartbeat_period.sec = 4; }},
    {"fast_heartbeat_period", [](RW *w) { w->fast_heartbeat_period.sec = 2; }},
    {"late_joiner_heartbeat_period", [](RW *w) { w->late_joiner_heartbeat_period.sec = 2; }},
    {"virtual_heartbeat_period", [](RW *w) { w->virtual_heartbeat_period = {5, 0}; }},
    {"samples_per_virtual_heartbeat", [](RW *w) { w->samples_per_virtual_heartbeat = 7; }},
    {"max_heartbeat_retries", [](RW *w) { w->max_heartbeat_retries = 11; }},
    {"inactivate_nonprogressing_readers", [](RW *w) { w->inactivate_nonprogressing_readers = DDS_BOOLEAN_TRUE; }},
    {"heartbeats_per_max_samples", [](RW *w) { w->heartbeats_per_max_samples = 9; }},
    {"min_nack_response_delay", [](RW *w) { w->min_nack_response_delay.nanosec = 1; }},
    {"max_nack_response_delay", [](RW *w) { w->max_nack_response_delay.nanosec = 1; }},
    {"nack_suppression_duration", [](RW *w) { w->nack_suppression_duration.nanosec = 1; }},
    {"max_bytes_per_nack_response", [](RW *w) { w->max_bytes_per_nack_response = 1; }},
    {"disable_positive_acks_min_sample_keep_duration",
     [](RW *w) { w->disable_positive_acks_min_sample_keep_duration.nanosec = 2; }},
    {"disable_positive_acks_max_sample_keep_duration",
     [](RW *w) { w->disable_positive_acks_max_sample_keep_duration.sec = 2; }},
    {"disable_positive_acks_sample_min_separation",
     [](RW *w) { w->disable_positive_acks_sample_min_separation.nanosec = 2; }},
    {"disable_positive_acks_enable_adaptive_sample_keep_duration",
     [](RW *w) { w->disable_positive_acks_enable_adaptive_sample_keep_duration = DDS_BOOLEAN_FALSE; }},
    {"disable_positive_acks_enable_spin_wait",
     [](RW *w) { w->disable_positive_acks_enable_spin_wait = DDS_BOOLEAN_TRUE; }},
    {"disable_positive_acks_increase_sample_keep_duration_factor",
     [](RW *w) { w->disable_positive_acks_increase_sample_keep_duration_factor = 151; }},
    {"disable_positive_acks_decrease_sample_keep_duration_factor",
     [](RW *w) { w->disable_positive_acks_decrease_sample_keep_duration_factor = 94; }},
    {"min_send_window_size", [](RW *w) { w->min_send_window_size = 4; }},
    {"max_send_window_size", [](RW *w) { w->max_send_window_size = 128; }},
    {"send_window_update_period", [](RW *w) { w->send_window_update_period.sec = 1; }},
    {"send_window_increase_factor", [](RW *w) { w->send_window_increase_factor = 106; }},
    {"send_window_decrease_factor", [](RW *w) { w->send_window_decrease_factor = 71; }},
    {"multicast_resend_threshold", [](RW *w) { w->multicast_resend_threshold = 3; }},
    {"enable_multicast_periodic_heartbeat", [](RW *w) { w->enable_multicast_periodic_heartbeat = DDS_BOOLEAN_TRUE; }},
};

TEST(ReliableWriterProtocol, EqualityOverEveryFieldAndTheReportNamesIt) {
  runEquality<RW>(DDS_RtpsReliableWriterProtocol_equals, DDS_RtpsReliableWriterProtocol_get_default, kWriterFields);
  // The same scheme as for the reader, with fresh defaults on both sides for every row. The
  // capture is created inside the loop, so each row is compared with its own line only.
  for (const auto &[name, change] : kWriterFields) {
    RW l;
    RW r;
    DDS_RtpsReliableWriterProtocol_get_default(&l);
    DDS_RtpsReliableWriterProtocol_get_default(&r);
    change(&r);
    ApiLogCapture log;
    EXPECT_FALSE(DDS_RtpsReliableWriterProtocol_is_equalI(&l, &r, DDS_BOOLEAN_TRUE));
    // The prefix is the name of the writer's function, which is spelled is_equalI, while the
    // reader's counterpart is equalI. The two expected strings are not interchangeable.
    EXPECT_EQ(one(std::string("DDS_RtpsReliableWriterProtocol_is_equalI:!equal ") + name + "\n"), log.all());
  }
}

// Moves the writer fields away from their defaults for the round trip. Flags can only be told
// apart by being flipped, so the adaptive flag, on by default, is turned off while spin wait and
// the periodic multicast heartbeat are turned on. A field missed by the conversion would come back
// with its default and break the final equality.
void distinctWriter(RW *w) {
  w->low_watermark = 3;
  w->high_watermark = 17;
  w->heartbeat_period = {4, 0};
  w->fast_heartbeat_period = {0, 800000000};
  w->late_joiner_heartbeat_period = {2, 0};
  w->virtual_heartbeat_period = {6, 0};
  w->samples_per_virtual_heartbeat = 50;
  w->max_heartbeat_retries = 12;
  w->inactivate_nonprogressing_readers = DDS_BOOLEAN_TRUE;
  w->heartbeats_per_max_samples = 9;
  w->min_nack_response_delay = {0, 1000};
  w->max_nack_response_delay = {0, 300000000};
  w->nack_suppression_duration = {0, 2000};
  w->max_bytes_per_nack_response = 65536;
  w->disable_positive_acks_min_sample_keep_duration = {0, 5000000};
  w->disable_positive_acks_max_sample_keep_duration = {2, 0};
  w->disable_positive_acks_sample_min_separation = {0, 7000};
  w->disable_positive_acks_enable_adaptive_sample_keep_duration = DDS_BOOLEAN_FALSE;
  w->disable_positive_acks_enable_spin_wait = DDS_BOOLEAN_TRUE;
  w->disable_positive_acks_decrease_sample_keep_duration_factor = 90;
  w->disable_positive_acks_increase_sample_keep_duration_factor = 160;
  w->min_send_window_size = 32;
  w->max_send_window_size = 128;
  w->send_window_update_period = {1, 0};
  w->send_window_increase_factor = 110;
  w->send_window_decrease_factor = 60;
  w->enable_multicast_periodic_heartbeat = DDS_BOOLEAN_TRUE;
  w->multicast_resend_threshold = 4;
}

// ---------------------------------------------------------------------------------------------
// Protocol policies
// ---------------------------------------------------------------------------------------------
TEST(ProtocolPolicies, DefaultsAndTheirChecks) {
  // Initializing a policy also has to fill the reliable struct nested in it, which is why the
  // receive window of 256 is read through the outer policy here.
  DDS_DataReaderProtocolQosPolicy r;
  DDS_DataReaderProtocolQosPolicy_initialize(&r);
  EXPECT_TRUE(DDS_GUID_equals(&r.virtual_guid, &DDS_GUID_AUTO));
  EXPECT_EQ(0u, r.rtps_object_id);
  EXPECT_EQ(256, r.rtps_reliable_reader.receive_window_size);
  EXPECT_TRUE(DDS_DataReaderProtocolQosPolicy_is_consistentI(&r));
  DDS_DataWriterProtocolQosPolicy w;
  DDS_DataWriterProtocolQosPolicy_initialize(&w);
  EXPECT_EQ(DDS_BOOLEAN_TRUE, w.push_on_write);
  EXPECT_EQ(DDS_BOOLEAN_TRUE, w.propagate_app_ack_with_no_response);
  // Both halves have all their bits set. The high half is signed and reads as -1, the low half is
  // unsigned and reads as 0xFFFFFFFF; taken as one 64-bit number that is -1, which no ordinary
  // sequence number uses.
  EXPECT_EQ(-1, w.initial_virtual_sequence_number.high);
  EXPECT_EQ(0xFFFFFFFFu, w.initial_virtual_sequence_number.low);
  EXPECT_TRUE(DDS_DataWriterProtocolQosPolicy_is_consistentI(&w));

  // The capture starts only after the valid policies have been checked. From here on each policy
  // is spoiled in one nested field, so the log shows how a failure travels outwards.
  ApiLogCapture log;
  r.rtps_reliable_reader.receive_window_size = 0;
  EXPECT_FALSE(DDS_DataReaderProtocolQosPolicy_is_consistentI(&r));
  w.rtps_reliable_writer.multicast_resend_threshold = 0;
  EXPECT_FALSE(DDS_DataWriterProtocolQosPolicy_is_consistentI(&w));
  // Each failure yields two lines, inner first: the nested check names the field, then the
  // policy's own check names the nested struct that failed. The reader's pair precedes the
  // writer's because the reader is checked first.
  EXPECT_EQ((Lines{policyLine(kReader, "receive_window_size"),
                   policyLine("DDS_DataReaderProtocolQosPolicy_is_consistentI", "rtps_reliable_reader"),
                   policyLine(kWriter, "multicast_resend_threshold"),
                   policyLine("DDS_DataWriterProtocolQosPolicy_is_consistentI", "rtps_reliable_writer")}),
            log.all());
}

TEST(ProtocolPolicies, EqualityOverEveryField) {
  using R = DDS_DataReaderProtocolQosPolicy;
  // The names here are plain labels, some of them shortened, since no report text is compared for
  // the policies. The guid row changes the last octet, index 15, so a comparison that ends early
  // is caught. The nested row changes a single field inside the reliable struct, which the outer
  // comparison must reach.
  runEquality<R>(DDS_DataReaderProtocolQosPolicy_equals, DDS_DataReaderProtocolQosPolicy_initialize,
                 {
                     {"virtual_guid", [](R *p) { p->virtual_guid.value[15] = 1; }},
                     {"rtps_object_id", [](R *p) { p->rtps_object_id = 5; }},
                     {"expects_inline_qos", [](R *p) { p->expects_inline_qos = 1; }},
                     {"disable_positive_acks", [](R *p) { p->disable_positive_acks = 1; }},
                     {"propagate_dispose", [](R *p) { p->propagate_dispose_of_unregistered_instances = 1; }},
                     {"propagate_unregister", [](R *p) { p->propagate_unregister_of_disposed_instances = 1; }},
                     {"rtps_reliable_reader", [](R *p) { p->rtps_reliable_reader.samples_per_app_ack = 3; }},
                     {"vendor_specific_entity", [](R *p) { p->vendor_specific_entity = 1; }},
                     {"meta_entity", [](R *p) { p->meta_entity = 1; }},
                 });
  using W = DDS_DataWriterProtocolQosPolicy;
  // The writer's guid row changes the first octet where the reader's changes the last. The two
  // halves of the initial sequence number have a row each, so a comparison that looks at one half
  // only fails on the other.
  runEquality<W>(DDS_DataWriterProtocolQosPolicy_equals, DDS_DataWriterProtocolQosPolicy_initialize,
                 {
                     {"virtual_guid", [](W *p) { p->virtual_guid.value[0] = 1; }},
                     {"rtps_object_id", [](W *p) { p->rtps_object_id = 5; }},
                     {"push_on_write", [](W *p) { p->push_on_write = 0; }},
                     {"disable_positive_acks", [](W *p) { p->disable_positive_acks = 1; }},
                     {"disable_inline_keyhash", [](W *p) { p->disable_inline_keyhash = 1; }},
                     {"serialize_key_with_dispose", [](W *p) { p->serialize_key_with_dispose = 1; }},
                     {"propagate_app_ack", [](W *p) { p->propagate_app_ack_with_no_response = 0; }},
                     {"rtps_reliable_writer", [](W *p) { p->rtps_reliable_writer.multicast_resend_threshold = 5; }},
                     {"sequence high", [](W *p) { p->initial_virtual_sequence_number.high = 0; }},
                     {"sequence low", [](W *p) { p->initial_virtual_sequence_number.low = 1; }},
                     {"vendor_specific_entity", [](W *p) { p->vendor_specific_entity = 1; }},
                     {"meta_entity", [](W *p) { p->meta_entity = 1; }},
                 });
  // Neither w nor r is filled before its address is passed. The answer has to follow from the null
  // pointer alone: two nulls are equal, one null on either side is not.
  DDS_DataWriterProtocolQosPolicy w;
  EXPECT_TRUE(DDS_DataWriterProtocolQosPolicy_equals(nullptr, nullptr));
  EXPECT_FALSE(DDS_DataWriterProtocolQosPolicy_equals(&w, nullptr));
  EXPECT_FALSE(DDS_DataWriterProtocolQosPolicy_equals(nullptr, &w));
  DDS_DataReaderProtocolQosPolicy r;
  EXPECT_TRUE(DDS_DataReaderProtocolQosPolicy_equals(nullptr, nullptr));
  EXPECT_FALSE(DDS_DataReaderProtocolQosPolicy_equals(&r, nullptr));
  EXPECT_FALSE(DDS_DataReaderProtocolQosPolicy_equals(nullptr, &r));
}

// Whether an object id counts as reserved depends on both flags as well as on the id. The reader
// and the writer policy must give the same answers, so each row is run through both.
TEST(ProtocolPolicies, ReservedObjectIds) {
  struct Row {
    DDS_Boolean meta;
    DDS_Boolean vendor;
    DDS_UnsignedLong id;
    bool reserved;
  };
  // Without the meta flag no id in the table is reserved. With meta alone, 0x100 and 0x201 are.
  // With meta and vendor together, 0x201 still is but 0x100 is not. The neighbouring 0x202 and the
  // automatic id 0 show that the match is on exact values and not on a range.
  const Row rows[] = {
      {1, 0, 0x100, true}, {1, 0, 0x201, true}, {1, 1, 0x201, true}, {1, 1, 0x100, false},
      {0, 0, 0x100, false}, {0, 1, 0x201, false}, {1, 0, 0x202, false}, {1, 0, 0, false},
  };
  for (const Row &row : rows) {
    DDS_DataReaderProtocolQosPolicy r;
    DDS_DataReaderProtocolQosPolicy_initialize(&r);
    r.meta_entity = row.meta;
    r.vendor_specific_entity = row.vendor;
    r.rtps_object_id = row.id;
    // The result is compared with 0 first, so any nonzero answer counts as true. A failure prints
    // the id in decimal, 256 for 0x100 and 513 for 0x201; as ids occur in several rows, the flags
    // are needed to tell which row it was.
    EXPECT_EQ(row.reserved, DDS_DataReaderProtocolQosPolicy_is_reserved_object_idI(&r) != 0) << row.id;
    DDS_DataWriterProtocolQosPolicy w;
    DDS_DataWriterProtocolQosPolicy_initialize(&w);
    w.meta_entity = row.meta;
    w.vendor_specific_entity = row.vendor;
    w.rtps_object_id = row.id;
    EXPECT_EQ(row.reserved, DDS_DataWriterProtocolQosPolicy_is_reserved_object_idI(&w) != 0) << row.id;
  }
}

// ---------------------------------------------------------------------------------------------
// Conversions
// ---------------------------------------------------------------------------------------------
TEST(ProtocolPolicyConversion, ReaderRoundTripTouchesOnlyItsWords) {
  DDS_DataReaderProtocolQosPolicy p;
  DDS_DataReaderProtocolQosPolicy_initialize(&p);
  // The octets run from 1 to 16, all different, so a guid copied in another byte order or cut
  // short would not compare equal after the round trip.
  for (int i = 0; i < 16; ++i) p.virtual_guid.value[i] = static_cast<DDS_Octet>(i + 1);
  p.rtps_object_id = 0x1234;
  p.expects_inline_qos = 1;
  p.disable_positive_acks = 1;
  p.propagate_dispose_of_unregistered_instances = 1;
  p.propagate_unregister_of_disposed_instances = 1;
  distinctReader(&p.rtps_reliable_reader);
  PRESPsReaderProperty twin;
  fillSentinel(&twin);
  // The conversion back looks in this mask for the reserved mark. Left at the sentinel, the mask
  // would hold arbitrary set bits; zero makes the reader an ordinary one whose reliable settings
  // are read back.
  twin.readerKindMask = 0;
  DDS_DataReaderProtocolQosPolicy_to_presentation_qos_policy(&p, &twin);
  // A few fields are compared with fixed numbers as well. The round trip alone would accept two
  // conversions that make the same mistake in opposite directions, such as both swapping the same
  // two fields.
  EXPECT_EQ(1, twin.protocol.expectsInlineQos);
  EXPECT_EQ(300, twin.protocol.rtpsReliableReader.receiveWindowSize);
  EXPECT_EQ(7, twin.protocol.rtpsReliableReader.nackPeriod.sec);
  EXPECT_EQ(11, twin.protocol.rtpsReliableReader.samplesPerAppAck);

  DDS_DataReaderProtocolQosPolicy back;
  DDS_DataReaderProtocolQosPolicy_initialize(&back);
  // The object id has to be set by hand, or the comparison below would fail on 0 against 0x1234
  // even with every converted field right.
  back.rtps_object_id = 0x1234;  // not converted
  DDS_DataReaderProtocolQosPolicy_from_presentation_qos_policy(&back, &twin);
  EXPECT_TRUE(DDS_DataReaderProtocolQosPolicy_equals(&p, &back));

  PRESPsReaderProtocolQosPolicy &q = twin.protocol;
  // From here the fields the test or the conversion may write are turned back into the sentinel,
  // one by one. Whatever still differs afterwards was written without being expected. When the
  // conversion gains a field, it needs a reset here too.
  resetSentinel(&twin.readerKindMask);
  resetSentinel(&q.virtualGuid);
  resetSentinel(&q.expectsInlineQos);
  resetSentinel(&q.propagateDisposeOfUnregisteredInstances);
  resetSentinel(&q.propagateUnregisterOfDisposedInstances);
  resetSentinel(&q.disablePositiveAcks);
  // This must be a reference. Resetting a copy would leave the written values in twin, and the
  // final scan would stop at them.
  PRESPsReliableReaderProtocol &rr = q.rtpsReliableReader;
  resetSentinel(&rr.minHeartbeatResponseDelay);
  resetSentinel(&rr.maxHeartbeatResponseDelay);
  resetSentinel(&rr.heartbeatSuppressionDuration);
  resetSentinel(&rr.nackPeriod);
  resetSentinel(&rr.receiveWindowSize);
  resetSentinel(&rr.roundTripTime);
  resetSentinel(&rr.appAckPeriod);
  resetSentinel(&rr.minAppAckResponseKeepDuration);
  resetSentinel(&rr.samplesPerAppAck);
  // A result of -1 means the scan found no byte that departs from the sentinel, which covers the
  // neighbouring members of the record and not just the fields named above.
  EXPECT_EQ(-1, firstTouchedByte(twin));
}

TEST(ProtocolPolicyConversion, WriterRoundTripTouchesOnlyItsWords) {
  DDS_DataWriterProtocolQosPolicy p;
  DDS_DataWriterProtocolQosPolicy_initialize(&p);
  // The values fall from 0xF0 to 0xE1, again all different and unlike the guid used for the
  // reader.
  for (int i = 0; i < 16; ++i) p.virtual_guid.value[i] = static_cast<DDS_Octet>(0xF0 - i);
  p.push_on_write = 0;
  p.disable_positive_acks = 1;
  p.disable_inline_keyhash = 1;
  p.serialize_key_with_dispose = 1;
  p.propagate_app_ack_with_no_response = 0;
  p.initial_virtual_sequence_number = {3, 77};
  distinctWriter(&p.rtps_reliable_writer);
  PRESPsWriterProperty twin;
  fillSentinel(&twin);
  twin.writerKindMask = 0;
  DDS_DataWriterProtocolQosPolicy_to_presentation_qos_policy(&p, &twin);
  // A view of the record inside twin, used for reading only. As with the reader, fixed numbers are
  // checked so that matching mistakes in the two conversions cannot cancel out.
  const PRESPsReliableWriterProtocol &rw = twin.protocol.rtpsReliableWriter;
  EXPECT_EQ(17, rw.highWatermark);
  EXPECT_EQ(4, rw.heartbeatPeriod.sec);
  EXPECT_EQ(0, rw.fastHeartbeatPeriod.sec);
  EXPECT_EQ(1, rw.inactivateNonprogressingReaders);
  EXPECT_EQ(0, rw.disablePositiveAcksEnableAdaptiveSampleKeepDuration);
  EXPECT_EQ(1, rw.disablePositiveAcksEnableSpinWait);
  EXPECT_EQ(160, rw.disablePositiveAcksIncreaseSampleKeepDurationFactor);
  EXPECT_EQ(90, rw.disablePositiveAcksDecreaseSampleKeepDurationFactor);
  EXPECT_EQ(128, rw.maxSendWindowSize);
  // push_on_write and propagate_app_ack_with_no_response are members of the policy itself on the
  // API side, but on the presentation side they live in the reliable record. So they follow
  // whatever happens to that record, which matters for reserved entities.
  EXPECT_EQ(0, rw.pushOnWrite);
  EXPECT_EQ(0, rw.propagateAppAckWithNoResponse);
  EXPECT_EQ(3, twin.protocol.initialVirtualSn.high);
  EXPECT_EQ(77u, twin.protocol.initialVirtualSn.low);

  DDS_DataWriterProtocolQosPolicy back;
  DDS_DataWriterProtocolQosPolicy_initialize(&back);
  DDS_DataWriterProtocolQosPolicy_from_presentation_qos_policy(&back, &twin);
  EXPECT_TRUE(DDS_DataWriterProtocolQosPolicy_equals(&p, &back));

  PRESPsWriterProtocolQosPolicy &q = twin.protocol;
  resetSentinel(&twin.writerKindMask);
  resetSentinel(&q.virtualGuid);
  resetSentinel(&q.disablePositiveAcks);
  resetSentinel(&q.disableInlineKeyhash);
  resetSentinel(&q.serializeKeyWithDispose);
  resetSentinel(&q.initialVirtualSn);
  PRESPsReliableWriterProtocol &w = q.rtpsReliableWriter;
  // This has to be a copy, because the fill that follows overwrites the record w refers to. It
  // keeps what the conversion left there so that selected words can be put back.
  PRESPsReliableWriterProtocol saved = w;
  // Only the carried words and the anonymous writer's part keep the sentinel inside the record.
  fillSentinel(&w);
  // The carried words are restored exactly as the conversion left them. If it wrote to one of
  // them, the scan at the end finds the changed bytes. The rest of the record has just been
  // refilled, so this scan says nothing about it; those fields are covered by the comparisons
  // above.
  w.carriedMinimumDuration = saved.carriedMinimumDuration;
  w.carriedMaximumDuration = saved.carriedMaximumDuration;
  w.carriedPositiveCount = saved.carriedPositiveCount;
  w.carriedWord1 = saved.carriedWord1;
  w.carriedWord2 = saved.carriedWord2;
  EXPECT_EQ(-1, firstTouchedByte(twin));
}

TEST(ProtocolPolicyConversion, AReservedEntityKeepsItsReliableSettingsOutBothWays) {
  DDS_DataWriterProtocolQosPolicy p;
  DDS_DataWriterProtocolQosPolicy_initialize(&p);
  // Meta flag on, vendor flag at its default and id 0x201 is one of the reserved combinations in
  // the table of ReservedObjectIds. The kind mask of twin is not prepared, since on the way out
  // the policy's own flags and id decide.
  p.meta_entity = 1;
  p.rtps_object_id = 0x201;
  p.disable_inline_keyhash = 1;
  PRESPsWriterProperty twin;
  fillSentinel(&twin);
  DDS_DataWriterProtocolQosPolicy_to_presentation_qos_policy(&p, &twin);
  EXPECT_EQ(1, twin.protocol.disableInlineKeyhash);
  // The sentinel fills each byte with 0xA5, so an untouched 32-bit word reads 0xA5A5A5A5. The cast
  // is there because the fields are signed. pushOnWrite is untouched along with the watermark
  // because it sits in the reliable record, while disableInlineKeyhash, outside it, was still
  // written.
  EXPECT_EQ(static_cast<int32_t>(0xA5A5A5A5u), twin.protocol.rtpsReliableWriter.pushOnWrite);
  EXPECT_EQ(static_cast<int32_t>(0xA5A5A5A5u), twin.protocol.rtpsReliableWriter.lowWatermark);

  // Marked reserved on the presentation side: the reliable settings are not read back.
  twin.writerKindMask = DDS_PRESENTATION_RESERVED_ENTITY_MARK;
  // The object id is not converted, so back has only its default id and cannot tell that the
  // entity is reserved. The mark in the kind mask is what carries that fact on the way back.
  DDS_DataWriterProtocolQosPolicy back;
  DDS_DataWriterProtocolQosPolicy_initialize(&back);
  DDS_DataWriterProtocolQosPolicy_from_presentation_qos_policy(&back, &twin);
  // The reliable record still holds the sentinel, so reading it would give a large negative
  // watermark. Seeing 0 and a true push_on_write shows that the values set by initialize were
  // kept, whereas the keyhash flag did come across.
  EXPECT_EQ(0, back.rtps_reliable_writer.low_watermark);
  EXPECT_EQ(DDS_BOOLEAN_TRUE, back.push_on_write);
  EXPECT_EQ(1, back.disable_inline_keyhash);

  DDS_DataReaderProtocolQosPolicy r;
  DDS_DataReaderProtocolQosPolicy_initialize(&r);
  r.meta_entity = 1;
  r.rtps_object_id = 0x100;
  PRESPsReaderProperty rtwin;
  fillSentinel(&rtwin);
  DDS_DataReaderProtocolQosPolicy_to_presentation_qos_policy(&r, &rtwin);
  EXPECT_EQ(static_cast<int32_t>(0xA5A5A5A5u), rtwin.protocol.rtpsReliableReader.receiveWindowSize);
  // A further bit is set next to the mark, so the mark has to be found among other bits of the
  // mask. Comparing the whole mask with the mark would not be enough.
  rtwin.readerKindMask = DDS_PRESENTATION_RESERVED_ENTITY_MARK | 0x1;
  DDS_DataReaderProtocolQosPolicy rback;
  DDS_DataReaderProtocolQosPolicy_initialize(&rback);
  DDS_DataReaderProtocolQosPolicy_from_presentation_qos_policy(&rback, &rtwin);
  EXPECT_EQ(256, rback.rtps_reliable_reader.receive_window_size);
}

TEST(ProtocolPolicyConversion, NegativeCountsAndNonZeroFlagsReadBack) {
  PRESPsWriterProperty twin;
  // Here the record starts from valid contents, not from the sentinel: it is initialized and then
  // filled from the default settings. Only the five words altered next are unusual, so the results
  // can be traced to them.
  PRESPsWriterProperty_initialize(&twin);
  DDS_RtpsReliableWriterProtocol_t w;
  DDS_RtpsReliableWriterProtocol_get_default(&w);
  DDS_RtpsReliableWriterProtocol_to_presentation_qos_policy(&w, &twin);
  // A negative count is brought to the one value -1 when read back: -7 retries and -3 samples both
  // become -1.
  twin.protocol.rtpsReliableWriter.maxHeartbeatRetries = -7;
  twin.protocol.rtpsReliableWriter.samplesPerVirtualHeartbeat = -3;
  // These flags must be judged as nonzero over the whole word and come back as exactly
  // DDS_BOOLEAN_TRUE. The value 4 may not pass through as 4, and 0x100 has a zero low octet, so
  // narrowing it to one octet would turn it into false.
  twin.protocol.rtpsReliableWriter.enableMulticastPeriodicHeartbeat = 4;
  twin.protocol.rtpsReliableWriter.disablePositiveAcksEnableSpinWait = 0x100;
  twin.protocol.rtpsReliableWriter.inactivateNonprogressingReaders = 0x101;
  DDS_RtpsReliableWriterProtocol_from_presentation_qos_policy(&w, &twin);
  EXPECT_EQ(-1, w.max_heartbeat_retries);
  EXPECT_EQ(-1, w.samples_per_virtual_heartbeat);
  EXPECT_EQ(DDS_BOOLEAN_TRUE, w.enable_multicast_periodic_heartbeat);
  EXPECT_EQ(DDS_BOOLEAN_TRUE, w.disable_positive_acks_enable_spin_wait);
  EXPECT_EQ(1, w.inactivate_nonprogressing_readers);  // the low octet
}

// ---------------------------------------------------------------------------------------------
// XML
// ---------------------------------------------------------------------------------------------
TEST(ProtocolPolicySave, AgainstAnEqualBaseOnlyTheTags) {
  // The policy serves as its own base, which guarantees that no member differs. The outer tags are
  // written even so, and nothing appears between them. Each policy gets its own buffer so that the
  // text of one does not end up in the comparison of the other.
  DDS_DataWriterProtocolQosPolicy w;
  DDS_DataWriterProtocolQosPolicy_initialize(&w);
  SaveBuffer out;
  DDS_DataWriterProtocolQosPolicy_save(&w, &w, &out.context);
  EXPECT_EQ("<protocol>\n</protocol>\n", out.text());
  DDS_DataReaderProtocolQosPolicy r;
  DDS_DataReaderProtocolQosPolicy_initialize(&r);
  SaveBuffer rout;
  DDS_DataReaderProtocolQosPolicy_save(&r, &r, &rout.context);
  EXPECT_EQ("<protocol>\n</protocol>\n", rout.text());
}

TEST(ProtocolPolicySave, WithoutABaseEveryMemberInItsOrder) {
  DDS_DataWriterProtocolQosPolicy w;
  DDS_DataWriterProtocolQosPolicy_initialize(&w);
  SaveBuffer out;
  // A null base means there is nothing to compare with, so members are written whether or not they
  // hold their defaults.
  DDS_DataWriterProtocolQosPolicy_save(&w, nullptr, &out.context);
  const Names e = out.elements();
  // Only the first nine and the last four element names are compared; the members inside
  // rtps_reliable_writer fall in between. The iterator arithmetic needs at least nine elements to
  // be present, so output that is far too short breaks the test here and not in a comparison.
  const Names head(e.begin(), e.begin() + 9);
  EXPECT_EQ((Names{"protocol", "virtual_guid", "value", "rtps_object_id", "push_on_write", "disable_positive_acks",
                   "disable_inline_keyhash", "serialize_key_with_dispose", "rtps_reliable_writer"}),
            head);
  const Names tail(e.end() - 4, e.end());
  EXPECT_EQ((Names{"initial_virtual_sequence_number", "high", "low", "propagate_app_ack_with_no_response"}), tail);
  // The automatic values are written as symbols and not as numbers: object id 0 becomes
  // RTPS_AUTO_ID and the default guid GUID_AUTO.
  EXPECT_NE(std::string::npos, out.text().find("<rtps_object_id>RTPS_AUTO_ID</rtps_object_id>"));
  EXPECT_NE(std::string::npos, out.text().find("<value>GUID_AUTO</value>"));
  // npos means the text was not found. These members take part in equality but are left out of the
  // XML, so a change to one of them cannot be seen in the saved text.
  EXPECT_EQ(std::string::npos, out.text().find("disable_positive_acks_sample_min_separation"));
  EXPECT_EQ(std::string::npos, out.text().find("spin_wait"));
  EXPECT_EQ(std::string::npos, out.text().find("meta_entity"));

  DDS_DataReaderProtocolQosPolicy r;
  DDS_DataReaderProtocolQosPolicy_initialize(&r);
  // The top bit is set to show that the id is printed as unsigned: 0x80000001 must come out as
  // 2147483649, where a signed print would give -2147483647.
  r.rtps_object_id = 0x80000001u;
  SaveBuffer rout;
  DDS_DataReaderProtocolQosPolicy_save(&r, nullptr, &rout.context);
  // The reader's list is short enough to compare in full. Each duration adds its own name followed
  // by sec and nanosec, which is why that pair recurs.
  EXPECT_EQ((Names{"protocol", "virtual_guid", "value", "rtps_object_id", "expects_inline_qos", "disable_positive_acks",
                   "propagate_dispose_of_unregistered_instances", "propagate_unregister_of_disposed_instances",
                   "rtps_reliable_reader", "min_heartbeat_response_delay", "sec", "nanosec",
                   "max_heartbeat_response_delay", "sec", "nanosec", "heartbeat_suppression_duration", "sec", "nanosec",
                   "nack_period", "sec", "nanosec", "receive_window_size", "round_trip_time", "sec", "nanosec",
                   "app_ack_period", "sec", "nanosec", "min_app_ack_response_keep_duration", "sec", "nanosec",
                   "samples_per_app_ack"}),
            rout.elements());
  EXPECT_NE(std::string::npos, rout.text().find("<rtps_object_id>2147483649</rtps_object_id>"));
}

TEST(ProtocolPolicySave, OneChangedMemberAgainstTheDefaults) {
  DDS_DataWriterProtocolQosPolicy base;
  DDS_DataWriterProtocolQosPolicy_initialize(&base);
  DDS_DataWriterProtocolQosPolicy w = base;
  w.rtps_reliable_writer.max_send_window_size = 128;
  // The argument starts the output one level deep. Each level is four spaces, so protocol is
  // indented by 4, rtps_reliable_writer by 8 and its members by 12.
  SaveBuffer out(1);
  DDS_DataWriterProtocolQosPolicy_save(&w, &base, &out.context);
  const std::string t = out.text();
  // Position 0 means the text begins this way. The other policy members equal the base and are
  // skipped, but the reliable struct is written whole as soon as one of its fields differs:
  // low_watermark appears first although it still has its default of 0.
  EXPECT_EQ(0u, t.find("    <protocol>\n        <rtps_reliable_writer>\n            <low_watermark>0</low_watermark>\n"));
  EXPECT_NE(std::string::npos, t.find("            <max_send_window_size>128</max_send_window_size>\n"));
  EXPECT_NE(std::string::npos, t.find("            <min_send_window_size>LENGTH_UNLIMITED</min_send_window_size>\n"));
  // The automatic period is written as the plain number -1, unlike the send window size above,
  // where -1 becomes LENGTH_UNLIMITED. The search finds the text anywhere, so a deeper indentation
  // matches as well.
  EXPECT_NE(std::string::npos, t.find("            <sec>-1</sec>\n"));  // the automatic virtual period
  // Checks that the text ends with the two closing tags: the last place they occur must be the
  // total length minus their own length, leaving nothing after them.
  EXPECT_EQ(t.size() - std::string("        </rtps_reliable_writer>\n    </protocol>\n").size(),
            t.rfind("        </rtps_reliable_writer>\n    </protocol>\n"));
}

TEST(ProtocolPolicySave, MissingArgumentsQuoteThePreconditions) {
  SaveBuffer out;
  ApiLogCapture log;
  // The destination is given in both calls, so the refusal comes from the missing self, and in the
  // first call from the missing tag name as well.
  DDS_RtpsReliableWriterProtocol_save(nullptr, nullptr, nullptr, &out.context);
  DDS_DataReaderProtocolQosPolicy_save(nullptr, nullptr, &out.context);
  // The log quotes the failed condition literally, and the two functions spell it differently: one
  // writes null as ((void *)0) and also lists tag_name, the other writes (0). Rewording a
  // precondition in the code changes these strings.
  EXPECT_EQ((Lines{"DDS_RtpsReliableWriterProtocol_save:!precondition: (self == ((void *)0) || dst == ((void *)0) || "
                   "tag_name == ((void *)0))\n",
                   "DDS_DataReaderProtocolQosPolicy_save:!precondition: (self == (0) || dst == (0))\n"}),
            log.all());
  // A refused call has to return before it writes anything; even an opening tag would make the
  // length nonzero.
  EXPECT_EQ(0u, out.context.length);
}

}  // namespace
