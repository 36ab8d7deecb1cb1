// Durations between the interface's seconds and nanoseconds and the core's 2^-32 s fraction, the
// form they take on the wire: every policy that holds a duration gives back the same value after
// the presentation form (and, for those discovery announces, the 8 octets of the parameter), and
// the values other implementations send for 50 ms read back as 50 ms.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "api/qos/reliable_protocol_conversions.h"
#include "api/qos/timing_qos.h"
#include "discovery/data/builtin.h"
#include "korvane/dds_time.h"

namespace korvane::test {
namespace {

// A little-endian stream over a buffer of its own.
struct Octets {
  std::vector<char> bytes;
  QEXCdrStream s;
  explicit Octets(std::vector<char> in) : bytes(std::move(in)) {
    QEXCdrStream_init(&s);
    QEXCdrStream_set(&s, bytes.data(), static_cast<int32_t>(bytes.size()));
    QEXCdrStream_setEndian(&s, QEX_CDR_LITTLE_ENDIAN);
  }
  std::vector<char> written() const {
    return {bytes.begin(), bytes.begin() + QEXCdrStream_getCurrentPositionOffset(&s)};
  }
};

// The 8 octets a writer of discovery puts on the wire for value, read back by its reader.
template <typename Policy>
Policy throughTheWire(const Policy &value, PRESTypePluginSerializeFunction serialize,
                      int (*deserialize)(void *, Policy *, QEXCdrStream *, int, int, void *)) {
  Octets out(std::vector<char>(64, 0));
  EXPECT_TRUE(serialize(nullptr, &value, &out.s, 0, 0, 1, nullptr));
  Octets in(out.written());
  Policy back{};
  EXPECT_TRUE(deserialize(nullptr, &back, &in.s, 0, 1, nullptr));
  return back;
}

using RoundTrip = std::function<DDS_Duration_t(const DDS_Duration_t &)>;

struct PolicyRoad {
  const char *name;
  RoundTrip run;
};

std::vector<PolicyRoad> roads() {
  return {
      {"deadline",
       [](const DDS_Duration_t &d) {
         PRESDeadlineQosPolicy p{};
         DDS_Duration_to_ntp_time(&d, &p.period);
         p = throughTheWire(p, &DISCBuiltin_serializeDeadlineQosPolicy, &DISCBuiltin_deserializeDeadlineQosPolicy);
         DDS_Duration_t back{};
         DDS_Duration_from_ntp_time(&back, &p.period);
         return back;
       }},
      {"latency budget",
       [](const DDS_Duration_t &d) {
         PRESLatencyBudgetQosPolicy p{};
         DDS_Duration_to_ntp_time(&d, &p.duration);
         p = throughTheWire(p, &DISCBuiltin_serializeLatencyBudgetQosPolicy,
                            &DISCBuiltin_deserializeLatencyBudgetQosPolicy);
         DDS_Duration_t back{};
         DDS_Duration_from_ntp_time(&back, &p.duration);
         return back;
       }},
      {"lifespan",
       [](const DDS_Duration_t &d) {
         PRESLifespanQosPolicy p{};
         DDS_Duration_to_ntp_time(&d, &p.duration);
         p = throughTheWire(p, &DISCBuiltin_serializeLifespanQosPolicy, &DISCBuiltin_deserializeLifespanQosPolicy);
         DDS_Duration_t back{};
         DDS_Duration_from_ntp_time(&back, &p.duration);
         return back;
       }},
      {"liveliness lease",
       [](const DDS_Duration_t &d) {
         const DDS_LivelinessQosPolicy l{DDS_AUTOMATIC_LIVELINESS_QOS, d, 3};
         PRESLivelinessQosPolicy p{};
         EXPECT_EQ(LivelinessQosPolicy_to_presentation_qos_policy(&l, &p), DDS_RETCODE_OK);
         p = throughTheWire(p, &DISCBuiltin_serializeLivelinessQosPolicy, &DISCBuiltin_deserializeLivelinessQosPolicy);
         DDS_LivelinessQosPolicy back{};
         EXPECT_EQ(LivelinessQosPolicy_from_presentation_qos_policy(&back, &p), DDS_RETCODE_OK);
         return back.lease_duration;
       }},
      {"time-based filter",
       [](const DDS_Duration_t &d) {
         const DDS_TimeBasedFilterQosPolicy f{d};
         PRESTimeBasedFilterQosPolicy p{};
         EXPECT_EQ(DDS_TimeBasedFilterQosPolicy_to_presentation_qos_policy(&f, &p), DDS_RETCODE_OK);
         // Announced in the same 8-octet form as the deadline.
         const PRESDeadlineQosPolicy wire = throughTheWire(PRESDeadlineQosPolicy{p.minimumSeparation},
                                                           &DISCBuiltin_serializeDeadlineQosPolicy,
                                                           &DISCBuiltin_deserializeDeadlineQosPolicy);
         p.minimumSeparation = wire.period;
         DDS_TimeBasedFilterQosPolicy back{};
         EXPECT_EQ(DDS_TimeBasedFilterQosPolicy_from_presentation_qos_policy(&back, &p), DDS_RETCODE_OK);
         return back.minimum_separation;
       }},
      {"heartbeat period",
       [](const DDS_Duration_t &d) {
         DDS_RtpsReliableWriterProtocol_t w;
         w.heartbeat_period = d;
         w.fast_heartbeat_period = d;
         w.late_joiner_heartbeat_period = d;
         PRESPsWriterProperty p;
         PRESPsWriterProperty_initialize(&p);
         DDS_RtpsReliableWriterProtocol_to_presentation_qos_policy(&w, &p);
         DDS_RtpsReliableWriterProtocol_t back;
         DDS_RtpsReliableWriterProtocol_from_presentation_qos_policy(&back, &p);
         EXPECT_EQ(DDS_Duration_compare(&back.fast_heartbeat_period, &d), 0) << "fast heartbeat period";
         EXPECT_EQ(DDS_Duration_compare(&back.late_joiner_heartbeat_period, &d), 0) << "late joiner period";
         return back.heartbeat_period;
       }},
  };
}

// Every policy and value: the interface's form, the core's and the wire's, and back, unchanged.
TEST(DurationRoundTrip, EveryPolicyGivesBackItsValue) {
  struct Value {
    const char *name;
    DDS_Duration_t d;
  };
  const Value values[] = {
      {"1 ns", {0, 1u}},
      {"50 ms", {0, 50000000u}},
      {"0.1 s", {0, 100000000u}},
      {"1 s", {1, 0u}},
      {"999,999,999 ns", {0, 999999999u}},
      {"12 s and 345,678,901 ns", {12, 345678901u}},
      {"infinite", DDS_DURATION_INFINITE},
  };
  for (const PolicyRoad &road : roads()) {
    for (const Value &v : values) {
      SCOPED_TRACE(std::string(road.name) + ", " + v.name);
      const DDS_Duration_t back = road.run(v.d);
      EXPECT_EQ(DDS_Duration_compare(&back, &v.d), 0) << back.sec << " s " << back.nanosec << " ns";
      if (v.d.sec != DDS_DURATION_INFINITE_SEC) {
        EXPECT_EQ(back.sec, v.d.sec);
        EXPECT_EQ(back.nanosec, v.d.nanosec);
      }
    }
  }
}

// 50 ms is the fraction other implementations send, 214748365 (the nearest); the one below it,
// which a sender rounding down gives, reads as 50 ms too.
TEST(DurationRoundTrip, FiftyMillisecondsIsThePeersFraction) {
  QEXNtpTime t{};
  const DDS_Duration_t fifty{0, 50000000u};
  DDS_Duration_to_ntp_time(&fifty, &t);
  EXPECT_EQ(t.sec, 0);
  EXPECT_EQ(t.frac, 214748365u);

  // A peer's deadline parameter: seconds 0, fraction 0x0CCCCCCD (214748365), little-endian.
  Octets wire(std::vector<char>{0, 0, 0, 0, '\xCD', '\xCC', '\xCC', '\x0C'});
  PRESDeadlineQosPolicy peer{};
  ASSERT_TRUE(DISCBuiltin_deserializeDeadlineQosPolicy(nullptr, &peer, &wire.s, 0, 1, nullptr));
  EXPECT_EQ(peer.period.frac, 214748365u);
  for (const uint32_t frac : {214748365u, 214748364u}) {
    SCOPED_TRACE(frac);
    const QEXNtpTime sent{0, frac};
    DDS_Duration_t read{};
    DDS_Duration_from_ntp_time(&read, &sent);
    EXPECT_EQ(read.sec, 0);
    EXPECT_EQ(read.nanosec, 50000000u);
    EXPECT_EQ(DDS_Duration_compare(&read, &fifty), 0);
  }
}

}  // namespace
}  // namespace korvane::test
