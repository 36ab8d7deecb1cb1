// Times, durations, GUIDs, instance handles, sequence numbers and sample identities: the exact
// arithmetic of the core-time conversions, the special values, the orderings and the prints.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "api/tests/api_log_capture.h"
#include "korvane/dds_time.h"
#include "platform/ntp_time.h"
#include "rtps/guid.h"
#include "testsupport/test_env.h"

namespace {

using korvane::test::ApiLogCapture;

// Checks the arithmetic between the API's seconds and nanoseconds and core time, whose fraction
// counts units of 2^-32 seconds, along with the comparison, copying and printing of the small
// value types. Thin helpers turn the pointer-based conversions into calls that return a value, and
// table-driven tests feed rows of inputs through them. Expected results are written out as
// literals, so a change of rounding or carry shows up as a failed row. The tests share no state;
// those that look at messages hold a log capture for their own duration.
constexpr uint32_t kBillion = 1000000000u;

QEXNtpTime toNtp(DDS_Time_t t) {
  // The output starts at 77 in both fields, a value no expectation asks for, so a field the
  // conversion leaves unwritten shows up as a mismatch.
  QEXNtpTime n{77, 77};
  DDS_Time_to_ntp_time(&t, &n);
  return n;
}

DDS_Time_t fromNtp(QEXNtpTime n) {
  DDS_Time_t t{77, 77};
  DDS_Time_from_ntp_time(&t, &n);
  return t;
}

QEXNtpTime durationToNtp(DDS_Duration_t d) {
  QEXNtpTime n{77, 77};
  DDS_Duration_to_ntp_time(&d, &n);
  return n;
}

// Takes a pointer, unlike the other helpers, so that a test can also pass null, which the
// conversion reads as infinite.
DDS_Duration_t durationFromNtp(const QEXNtpTime *n) {
  DDS_Duration_t d{77, 77};
  DDS_Duration_from_ntp_time(&d, n);
  return d;
}

// Every nanosecond value survives the way to core time and back: exhaustively in the normal
// build, a seeded stride of them (and both ends) in the instrumented builds.
TEST(TimeConversion, EveryNanosecondValueRoundTrips) {
  uint32_t start = 0;
  uint32_t stride = 1;
  if (korvane::test::instrumentedBuild()) {
    stride = 997;
    // The start lies in 0 to 996, so different seeds visit different residues. One run then checks
    // about a million values instead of a billion.
    start = static_cast<uint32_t>(korvane::test::seed() % stride);
  }
  // Failures are counted and only the first is kept, so one expectation at the end reports them
  // rather than one for each value.
  uint64_t failures = 0;
  uint32_t firstFailure = 0;
  auto check = [&](uint32_t ns) {
    // The second is fixed at 12 so that a wrong carry shows: if 999999999 ns rounded up to a full
    // second on the way back, out.sec would be 13.
    const DDS_Time_t in{12, ns};
    QEXNtpTime n;
    DDS_Time_to_ntp_time(&in, &n);
    DDS_Time_t out;
    DDS_Time_from_ntp_time(&out, &n);
    if (out.sec != 12 || out.nanosec != ns) {
      if (failures++ == 0) firstFailure = ns;
    }
  };
  // The last step overshoots the limit by less than 997, far below the 32-bit range, so ns cannot
  // wrap and the loop ends.
  for (uint32_t ns = start; ns < kBillion; ns += stride) check(ns);
  // A strided run that starts above 0 misses the lowest value and may step over the highest, so
  // both are checked outright. In the full run this merely repeats them.
  check(0);
  check(kBillion - 1);
  EXPECT_EQ(0u, failures) << "first at " << firstFailure;
}

TEST(TimeConversion, FractionTable) {
  struct Case {
    uint32_t frac;
    uint32_t nanosec;
  };
  // A fraction f stands for f * 1000000000 / 2^32 nanoseconds. 50 ms is 214748364.8 units, so
  // neither neighbour is exact: 214748365 gives 50000000.05 and 214748364 gives 49999999.81, and
  // both round to 50000000.
  const Case cases[] = {
      // The nearest nanosecond (a fraction unit is 0.23 ns).
      {0x7FFFFFFFu, 500000000u},   // 499999999.77
      {0x80000000u, 500000000u},   // exactly half a second
      {1u, 0u},                    // 0.23
      {3u, 1u},                    // 0.70
      {0u, 0u},
      {0x89705F41u, 536870912u},   // 536870911.9
      {214748365u, 50000000u},     // 50 ms as peers send it
      {214748364u, 50000000u},     // 50 ms rounded down
  };
  for (const Case &c : cases) {
    const DDS_Time_t t = fromNtp({3, c.frac});
    EXPECT_EQ(3, t.sec) << std::hex << c.frac;
    EXPECT_EQ(c.nanosec, t.nanosec) << std::hex << c.frac;
    // The duration conversion gets the same fraction and must give the same nanoseconds as the
    // time conversion.
    const QEXNtpTime n{3, c.frac};
    const DDS_Duration_t d = durationFromNtp(&n);
    EXPECT_EQ(3, d.sec);
    EXPECT_EQ(c.nanosec, d.nanosec) << std::hex << c.frac;
  }
  const QEXNtpTime half = toNtp({0, 500000000u});
  EXPECT_EQ(0, half.sec);
  EXPECT_EQ(0x80000000u, half.frac);
  EXPECT_EQ(214748365u, toNtp({0, 50000000u}).frac) << "50 ms: the nearest fraction, as peers send it";
  // One nanosecond is 4.29 units and rounds to 4. Back again, 4 units are 0.93 ns, which rounds to
  // 1, so the error of half a unit is too small to lose a nanosecond.
  EXPECT_EQ(4u, toNtp({0, 1u}).frac);
  EXPECT_EQ(0u, toNtp({9, 0}).frac);
  EXPECT_EQ(9, toNtp({9, 0}).sec);
}

TEST(TimeConversion, CarriesInvalidTimesAndUnnormalizedNanoseconds) {
  // The largest fraction is 999999999.77 ns, which rounds to a full 1000000000 and so becomes one
  // more second and 0 ns.
  DDS_Time_t t = fromNtp({5, 0xFFFFFFFFu});
  EXPECT_EQ(6, t.sec);
  EXPECT_EQ(0u, t.nanosec);
  t = fromNtp({0x7FFFFFFF, 0xFFFFFFFFu});  // infinite seconds are never carried into
  EXPECT_EQ(0x7FFFFFFF, t.sec);
  // With no second to carry into, the rounded nanoseconds stay at a full 1000000000.
  EXPECT_EQ(kBillion, t.nanosec);

  // Negative seconds of whatever size become -1 with no nanoseconds. The fraction is dropped
  // before any rounding can count: with 0xFFFFFFFF a carry would otherwise turn -1 into 0.
  for (uint32_t frac : {0u, 1u, 0x80000000u, 0xFFFFFFFFu}) {
    t = fromNtp({-3, frac});
    EXPECT_EQ(-1, t.sec) << frac;
    EXPECT_EQ(0u, t.nanosec) << frac;
    t = fromNtp({-1, frac});
    EXPECT_EQ(-1, t.sec);
    EXPECT_EQ(0u, t.nanosec);
  }
  // The same rule holds towards core time: -3 seconds become -1 and the nanoseconds are discarded.
  for (uint32_t ns : {0u, 5u, 999999999u}) {
    const QEXNtpTime n = toNtp({-3, ns});
    EXPECT_EQ(-1, n.sec);
    EXPECT_EQ(0u, n.frac);
  }
  // Nanoseconds of a second or more are not normalized: only the low 32 bits of the fraction.
  EXPECT_EQ(1, toNtp({1, kBillion}).sec);
  EXPECT_EQ(0u, toNtp({1, kBillion}).frac);  // the low word of 0x100000000
  EXPECT_EQ(1, toNtp({1, 1500000000u}).sec);
  EXPECT_EQ(0x80000000u, toNtp({1, 1500000000u}).frac);  // 1.5 s: the low word of 0x180000000
}

TEST(DurationConversion, SpecialValuesAndCarries) {
  struct ToCase {
    DDS_Duration_t in;
    QEXNtpTime out;
  };
  // Unlike times, durations carry whole seconds out of the nanoseconds: {1, 2500000000} is 1 + 2
  // seconds with 500000000 ns left, half a second or 0x80000000. The infinite marker in either
  // field is tested before that carry; as a plain count, 0x7FFFFFFF ns would add 2 seconds to the
  // 5 in the second row.
  const ToCase to[] = {
      {{0x7FFFFFFF, 0}, {0x7FFFFFFF, 0xFFFFFFFFu}},
      {{5, 0x7FFFFFFFu}, {0x7FFFFFFF, 0xFFFFFFFFu}},
      {DDS_DURATION_INFINITE, {0x7FFFFFFF, 0xFFFFFFFFu}},
      {DDS_DURATION_AUTO, {-1, 0}},
      {DDS_DURATION_ZERO, {0, 0}},
      {{1, 2500000000u}, {3, 0x80000000u}},
      {{-1, 500000000u}, {-1, 0x80000000u}},  // other negative durations convert as they are
      {{-5, 3000000000u}, {-2, 0}},
  };
  for (const ToCase &c : to) {
    const QEXNtpTime n = durationToNtp(c.in);
    EXPECT_EQ(c.out.sec, n.sec) << c.in.sec << "," << c.in.nanosec;
    EXPECT_EQ(c.out.frac, n.frac) << c.in.sec << "," << c.in.nanosec;
  }

  EXPECT_EQ(0x7FFFFFFF, durationFromNtp(nullptr).sec);
  EXPECT_EQ(0x7FFFFFFFu, durationFromNtp(nullptr).nanosec);
  // The seconds alone make a core time infinite, even with a fraction of 0, and both fields of the
  // result are then set to the infinite marker.
  const QEXNtpTime infinite{0x7FFFFFFF, 0};
  EXPECT_EQ(0x7FFFFFFF, durationFromNtp(&infinite).sec);
  EXPECT_EQ(0x7FFFFFFFu, durationFromNtp(&infinite).nanosec);
  const QEXNtpTime automatic{-1, 0};
  EXPECT_EQ(-1, durationFromNtp(&automatic).sec);
  EXPECT_EQ(0u, durationFromNtp(&automatic).nanosec);
  // The fraction rounds up to a full second here too, so 4 becomes 5.
  const QEXNtpTime carry{4, 0xFFFFFFFFu};
  EXPECT_EQ(5, durationFromNtp(&carry).sec);
  EXPECT_EQ(0u, durationFromNtp(&carry).nanosec);
}

// Seconds carried out of the nanoseconds are added in 64 bits: a sum past the largest second is the
// largest second, never a wrapped (negative) one; the undefined-behaviour sanitizer sees no signed
// overflow.
TEST(DurationConversion, CarryPastTheLargestSecondIsClamped) {
  struct Case {
    DDS_Duration_t in;
    int32_t sec;
  };
  // 3000000000 ns carry 3 seconds and 4294967295 ns carry 4. The first two sums pass 0x7FFFFFFF
  // and are held there, while the last one, 0x7FFFFFFB + 3, stays below the limit and must come
  // through unchanged.
  const Case cases[] = {
      {{0x7FFFFFFE, 3000000000u}, 0x7FFFFFFF},
      {{0x7FFFFFFD, 4294967295u}, 0x7FFFFFFF},  // 0x7FFFFFFD + 4, nanoseconds not infinite
      {{0x7FFFFFFC, 3000000000u}, 0x7FFFFFFF},  // lands exactly on it
      {{0x7FFFFFFB, 3000000000u}, 0x7FFFFFFE},
  };
  for (const Case &c : cases) {
    const QEXNtpTime n = durationToNtp(c.in);
    EXPECT_EQ(c.sec, n.sec) << std::hex << c.in.sec << "," << std::dec << c.in.nanosec;
    // Clamping touches only the seconds; the fraction still comes from the remaining nanoseconds,
    // rounded to nearest by adding half the divisor. The remainder is widened to 64 bits before
    // the shift, because it would not fit in 32. For 3000000000 ns the remainder is 0, and so is
    // the fraction.
    EXPECT_EQ(static_cast<uint32_t>(((uint64_t{c.in.nanosec % kBillion} << 32) + kBillion / 2) / kBillion), n.frac);
  }
}

TEST(DurationCompare, InfiniteOnEitherFieldAndOrderedFields) {
  struct Case {
    DDS_Duration_t left;
    DDS_Duration_t right;
    int expected;
  };
  // Results are exactly -1, 0 or 1. A duration counts as infinite when either field holds
  // 0x7FFFFFFF, so {9, 0x7FFFFFFF} is above {0, 0} for its nanoseconds, and two infinite durations
  // are equal whatever their other fields hold.
  const Case cases[] = {
      {DDS_DURATION_INFINITE, DDS_DURATION_INFINITE, 0},
      {{0x7FFFFFFF, 5}, {3, 0x7FFFFFFFu}, 0},  // both infinite, by different fields
      {DDS_DURATION_INFINITE, {0, 0}, 1},
      {{0, 0}, {9, 0x7FFFFFFFu}, -1},
      {{-1, 0}, {0, 0}, -1},
      {{1, 5}, {1, 4}, 1},
      {{1, 4}, {1, 5}, -1},
      {{2, 0}, {1, 999999999u}, 1},
      {{1, 0x80000000u}, {1, 5}, 1},  // nanoseconds compared unsigned
      {{7, 7}, {7, 7}, 0},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.expected, DDS_Duration_compare(&c.left, &c.right))
        << c.left.sec << "," << c.left.nanosec << " vs " << c.right.sec << "," << c.right.nanosec;
  }
}

// The reference to an array of 16 fixes the length at compile time and still lets callers pass a
// braced list.
DDS_GUID_t guidOf(const uint8_t (&octets)[16]) {
  DDS_GUID_t g;
  memcpy(g.value, octets, 16);
  return g;
}

TEST(GuidConversion, WordsAreBigEndianOnAnyHost) {
  // The octets differ within each word, so swapped bytes or words are noticed. The first four must
  // read as 0x01020304; a plain memory copy on a little-endian host would give 0x04030201.
  const uint8_t octets[16] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
                              0x09, 0x0A, 0x0B, 0x0C, 0x00, 0x00, 0x01, 0xC2};
  const DDS_GUID_t g = guidOf(octets);
  MIGRtpsGuid words{};
  DDS_GUID_copy_to_pres_guid(&g, &words);
  EXPECT_EQ(0x01020304u, words.prefix.hostId);
  EXPECT_EQ(0x05060708u, words.prefix.appId);
  EXPECT_EQ(0x090A0B0Cu, words.prefix.instanceId);
  EXPECT_EQ(0x000001C2u, words.objectId);
  DDS_GUID_t back{};
  DDS_GUID_copy_from_pres_guid(&back, &words);
  EXPECT_EQ(0, memcmp(octets, back.value, 16));

  // The octet form keeps the order as it stands, with no words in between.
  PRESOctetGuid pres{};
  DDS_GUID_copy_to_pres_octets(&g, &pres);
  EXPECT_EQ(0, memcmp(octets, pres.value, 16));
  DDS_GUID_t fromPres{};
  DDS_GUID_copy_from_pres_octets(&fromPres, &pres);
  EXPECT_TRUE(DDS_GUID_equals(&g, &fromPres));
}

TEST(GuidOperations, CompareEqualsCopyZero) {
  const DDS_GUID_t a = guidOf({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  // Differs from a only in the last octet, so the comparison has to look at all 16 to tell them
  // apart.
  const DDS_GUID_t high = guidOf({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0x80});
  EXPECT_EQ(0, DDS_GUID_compare(&a, &a));
  EXPECT_LT(DDS_GUID_compare(&a, &high), 0);  // 0x80 compares as an unsigned byte
  EXPECT_GT(DDS_GUID_compare(&high, &a), 0);
  EXPECT_FALSE(DDS_GUID_equals(&a, &high));
  DDS_GUID_t c{};
  DDS_GUID_copy(&c, &a);
  EXPECT_TRUE(DDS_GUID_equals(&a, &c));
  DDS_GUID_zero(&c);
  // A zeroed GUID equals the automatic one, and so does the unknown one, so these two constants
  // cannot be told apart by value.
  EXPECT_TRUE(DDS_GUID_equals(&c, &DDS_GUID_AUTO));
  EXPECT_TRUE(DDS_GUID_equals(&DDS_GUID_UNKNOWN, &DDS_GUID_AUTO));
}

TEST(GuidAndInstanceHandle, CopiesTouchOnlyTheOctetsOrSetValid) {
  const DDS_GUID_t g = guidOf({9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6});
  DDS_InstanceHandle_t h = DDS_HANDLE_NIL;
  // A length other than 16 reveals whether the plain copy writes to it.
  h.length = 12;
  DDS_GUID_copy_to_instance_handle(&g, &h);
  EXPECT_EQ(0, memcmp(g.value, h.keyHash, 16));
  EXPECT_EQ(12u, h.length);
  EXPECT_EQ(0, h.isValid);

  DDS_InstanceHandle_t nil = DDS_HANDLE_NIL;
  // This conversion also marks the handle valid, which the plain copy above leaves alone.
  DDS_GUID_to_instance_handle(&g, &nil);
  EXPECT_EQ(16u, nil.length);
  EXPECT_EQ(1, nil.isValid);
  EXPECT_EQ(0, memcmp(g.value, nil.keyHash, 16));

  DDS_GUID_t out{};
  DDS_GUID_copy_from_instance_handle(&out, &nil);
  EXPECT_TRUE(DDS_GUID_equals(&g, &out));
  // Cleared between the two reads, so the second cannot pass on what the first left behind.
  DDS_GUID_zero(&out);
  DDS_GUID_from_instance_handle(&out, &nil);
  EXPECT_TRUE(DDS_GUID_equals(&g, &out));
}

DDS_InstanceHandle_t handle(int32_t valid, uint32_t length, uint8_t first) {
  DDS_InstanceHandle_t h{};
  h.isValid = valid;
  h.length = length;
  // The octets count up from first, so each position holds its own value and a shifted copy is
  // noticed.
  for (int i = 0; i < 16; ++i) h.keyHash[i] = static_cast<unsigned char>(first + i);
  return h;
}

TEST(InstanceHandleCompare, ValidFlagThenLengthThenOctets) {
  struct Case {
    DDS_InstanceHandle_t left;
    DDS_InstanceHandle_t right;
    int sign;
    int exact;  // the exact result where it is fixed, else 99
  };
  const Case cases[] = {
      {handle(1, 16, 0), DDS_HANDLE_NIL, 1, 1},      // valid against nil, whatever the octets
      {handle(1, 16, 200), DDS_HANDLE_NIL, 1, 1},
      {DDS_HANDLE_NIL, handle(2, 16, 0), -1, -2},    // the difference of the flags
      {handle(1, 0, 1), handle(1, 0, 9), 0, 0},      // no meaningful octets
      {handle(1, 12, 9), handle(1, 16, 1), -1, -1},  // shorter first, regardless of the octets
      {handle(1, 16, 1), handle(1, 12, 9), 1, 1},
      {handle(1, 16, 1), handle(1, 16, 2), -1, 99},
      {handle(1, 16, 3), handle(1, 16, 3), 0, 0},
      {handle(1, 16, 0x7F), handle(1, 16, 0x80), -1, 99},  // unsigned octets
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case &c = cases[i];
    const int r = DDS_InstanceHandle_compare(&c.left, &c.right);
    // Where octets decide, only the sign of the result is fixed, so it is reduced to -1, 0 or 1
    // before the comparison.
    EXPECT_EQ(c.sign, (r > 0) - (r < 0)) << i;
    if (c.exact != 99) {
      EXPECT_EQ(c.exact, r) << i;
    }
    // Equality has to agree with a comparison result of 0 in every row.
    EXPECT_EQ(c.sign == 0, DDS_InstanceHandle_equals(&c.left, &c.right) != 0) << i;
  }
  // Only the first length octets count, and a length past 16 reads no further than the 16 held.
  DDS_InstanceHandle_t a = handle(1, 4, 0);
  DDS_InstanceHandle_t b = handle(1, 4, 0);
  b.keyHash[5] = 0xEE;
  EXPECT_TRUE(DDS_InstanceHandle_equals(&a, &b));
  // With the longer length, octet 5 now counts: a holds 5 there and b holds 0xEE, so a comes
  // first.
  a.length = b.length = 1000;
  EXPECT_LT(DDS_InstanceHandle_compare(&a, &b), 0);
  // A zero-filled slot is not valid, yet unequal to the nil handle (length 0 against 16).
  const DDS_InstanceHandle_t zero{};
  EXPECT_FALSE(DDS_InstanceHandle_equals(&zero, &DDS_HANDLE_NIL));
  EXPECT_EQ(16u, DDS_HANDLE_NIL.length);
  EXPECT_EQ(0, DDS_HANDLE_NIL.isValid);
}

TEST(InstanceHandleCopy, PresentationHandlesBothWaysAndTheNullChecks) {
  ApiLogCapture log;
  // Source and destination octets start at 0x40 and 0x10, so each octet of the result shows which
  // side it came from.
  PRESTypePluginInstanceHandle pres = handle(2, 5, 0x40);
  DDS_InstanceHandle_t mine = handle(0, 16, 0x10);
  EXPECT_TRUE(DDS_InstanceHandle_tcopy_from_pres_instance_handle(&mine, &pres));
  EXPECT_EQ(2, mine.isValid);
  EXPECT_EQ(5u, mine.length);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(0x40 + i, mine.keyHash[i]);
  for (int i = 5; i < 16; ++i) EXPECT_EQ(0x10 + i, mine.keyHash[i]) << "past the length, kept";

  PRESTypePluginInstanceHandle back = handle(0, 0, 0);
  mine.length = 1000;  // a length past 16 copies the 16 held octets only
  EXPECT_TRUE(DDS_InstanceHandle_tcopy_to_pres_instance_handle(&mine, &back));
  // The limit of 16 applies to the octets copied; the length itself is handed on as it is.
  EXPECT_EQ(1000u, back.length);
  EXPECT_EQ(0, memcmp(mine.keyHash, back.keyHash, 16));
  EXPECT_TRUE(log.all().empty());

  // A null argument on either side makes the copy return false and log one message that names the
  // function and the parameter.
  EXPECT_FALSE(DDS_InstanceHandle_tcopy_from_pres_instance_handle(nullptr, &pres));
  EXPECT_FALSE(DDS_InstanceHandle_tcopy_from_pres_instance_handle(&mine, nullptr));
  EXPECT_FALSE(DDS_InstanceHandle_tcopy_to_pres_instance_handle(nullptr, &back));
  EXPECT_FALSE(DDS_InstanceHandle_tcopy_to_pres_instance_handle(&mine, nullptr));
  EXPECT_EQ(1, log.count("DDS_InstanceHandle_tcopy_from_pres_instance_handle:!precondition: self == ((void *)0)"));
  EXPECT_EQ(1, log.count("DDS_InstanceHandle_tcopy_from_pres_instance_handle:!precondition: other == ((void *)0)"));
  EXPECT_EQ(1, log.count("DDS_InstanceHandle_tcopy_to_pres_instance_handle:!precondition: self == ((void *)0)"));
  EXPECT_EQ(1, log.count("DDS_InstanceHandle_tcopy_to_pres_instance_handle:!precondition: other == ((void *)0)"));
  log.clear();
  // Masking out the infrastructure submodule silences the message, but the call still returns
  // false.
  DDS_Log_set_bitmaps(~DDS_SUBMODULE_MASK_INFRASTRUCTURE, 0xFFFFFFFFu);
  EXPECT_FALSE(DDS_InstanceHandle_tcopy_to_pres_instance_handle(&mine, nullptr));
  EXPECT_EQ(0, log.count("precondition"));
}

TEST(SampleIdentity, InitializeCopyAndEquals) {
  DDS_SampleIdentity_t id;
  EXPECT_TRUE(DDS_SampleIdentity_equals(&id, &DDS_UNKNOWN_SAMPLE_IDENTITY));  // construction initializes
  // Moves the identity away from its initial value, so that the initializer has something to
  // reset.
  id.sequence_number = {4, 5};
  DDS_SampleIdentity_t_initialize(&id);
  EXPECT_TRUE(DDS_SampleIdentity_equals(&id, &DDS_UNKNOWN_SAMPLE_IDENTITY));
  EXPECT_TRUE(DDS_SampleIdentity_equals(&id, &DDS_AUTO_SAMPLE_IDENTITY));
  EXPECT_EQ(-1, id.sequence_number.high);
  EXPECT_EQ(0xFFFFFFFFu, id.sequence_number.low);

  DDS_SampleIdentity_t other(guidOf({1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 0, 0, 1, 2}), {7, 9});
  EXPECT_FALSE(DDS_SampleIdentity_equals(&id, &other));
  // The copy returns its destination.
  EXPECT_EQ(&id, DDS_SampleIdentity_t_copy(&id, &other));
  EXPECT_TRUE(DDS_SampleIdentity_equals(&id, &other));
  DDS_SampleIdentity_t_finalize(&id);

  // Each change below alters one field of a fresh copy, since every field alone has to break
  // equality.
  DDS_SampleIdentity_t d = other;
  d.sequence_number.low = 10;
  EXPECT_FALSE(DDS_SampleIdentity_equals(&d, &other));
  d = other;
  d.sequence_number.high = -7;
  EXPECT_FALSE(DDS_SampleIdentity_equals(&d, &other));
  d = other;
  d.writer_guid.value[15] = 0;
  EXPECT_FALSE(DDS_SampleIdentity_equals(&d, &other));
}

TEST(ValuePrints, HandleSequenceNumberAndGuid) {
  ApiLogCapture log;
  DDS_InstanceHandle_t h = DDS_HANDLE_NIL;
  h.keyHash[0] = 0xAB;
  h.isValid = 1;
  DDS_InstanceHandle_print(&h, "handle", 0);
  const std::string text = log.text();
  // Position 0 means the text begins with the title line.
  EXPECT_EQ(0u, text.find("handle:\n")) << text;
  EXPECT_NE(std::string::npos, text.find("value")) << text;
  EXPECT_NE(std::string::npos, text.find("length: 16\n")) << text;
  EXPECT_NE(std::string::npos, text.find("isValid: TRUE\n")) << text;

  log.clear();
  DDS_InstanceHandle_print(nullptr, nullptr, 0);
  // A null title leaves an empty first line, and a null handle prints NULL one level in.
  EXPECT_EQ("\n   NULL\n", log.text());

  log.clear();
  const DDS_SequenceNumber_t sn{-2, 7};
  DDS_SequenceNumber_print(&sn, "sn", 1);
  // One indent level is three spaces, and the fields stand one level deeper than the title.
  EXPECT_EQ("   sn:\n      high: -2\n      low: 7\n", log.text());

  log.clear();
  DDS_GUID_print(&DDS_GUID_AUTO, "guid", 0);
  std::string expected = "guid:\n";
  // The index is padded to two places, as in guid[ 0], so the lines align. Each line takes 18
  // characters and fits the buffer.
  for (int i = 0; i < 16; ++i) {
    char line[32];
    snprintf(line, sizeof line, "   guid[%2d]: <00>\n", i);
    expected += line;
  }
  EXPECT_EQ(expected, log.text());
}

}  // namespace
