// The unicast receive policy: its locators through a real configurator with UDPv4 on the
// loopback interface (well-known and given ports, duplicates, unknown aliases, a full list, ports
// outside 16 bits), its checks, comparisons, XML, copies and class members.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "api/qos/transport_qos.h"
#include "api/seq/transport_seq.h"
#include "api/tests/qos/policy_test_support.h"
#include "api/tests/qos/transport_fixture.h"
#include "platform/tests/heap_failure.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::SavedText;

// The method name that the log lines of the default conversion carry; the tests match it together
// with the message.
constexpr const char *DEFAULT_METHOD = "DDS_TransportUnicastQosPolicy_to_default_locators";
// The mapping behind the expected ports: base 7400, 250 per domain, 2 per participant index, and
// an offset of 10 for built-in or 11 for user unicast traffic.
constexpr DDS_RtpsWellKnownPorts_t PORTS = DDS_RTPS_WELL_KNOWN_PORTS_DEFAULT;

// Appends one setting: n is the old length and so the index of the new element. The aliases are
// std::string values, so a null alias cannot be passed in and has to be planted afterwards by the
// test that needs one. Port 0 asks for the port computed from the mapping.
void addSetting(DDS_TransportUnicastQosPolicy *p, const std::vector<std::string> &aliases, DDS_Long port) {
  const DDS_Long n = DDS_TransportUnicastSettingsSeq_get_length(&p->value);
  ASSERT_TRUE(DDS_TransportUnicastSettingsSeq_ensure_length(&p->value, n + 1, n + 1));
  korvane::test::setAliases(&p->value[n].transports, aliases);
  p->value[n].receive_port = port;
}

// Runs the locator conversion against the registry, worker and log of the base fixture. Until
// setupUdp is called no transport is installed, which one test relies on. GoogleTest builds a new
// fixture for each test, so settings pile up in policy_ within a test but not across tests.
class TransportQosUnicastLocators : public korvane::test::TransportQosFixture {
 protected:
  // Every argument has a default, so a test spells out only what it varies: domain 0, index 0,
  // user traffic, a full-size list, no restriction on enabled transports and the default port
  // mapping. Results go to out_, and repeated calls reuse it.
  DDS_ReturnCode_t toDefault(DDS_Long domain = 0, DDS_Long index = 0, DDS_Boolean builtin = DDS_BOOLEAN_FALSE,
                             DDS_Long capacity = PRES_LOCATOR_LIST_MAX_SIZE, const char *enabled = "",
                             const DDS_RtpsWellKnownPorts_t &ports = PORTS) {
    return DDS_TransportUnicastQosPolicy_to_default_locators(&policy_, &out_, capacity, domain, index, &ports, enabled,
                                                              registry_, builtin, worker_);
  }
  // The IPv4 address occupies the last four of the 16 address bytes, so bytes 12 and 15 identify
  // 127.x.x.1. out_.count is not looked at, so a test that cares how many locators there are
  // checks that itself.
  bool loopbackOn(int i, uint32_t port) const {
    const QEXNetioLocator &l = out_.locators[i];
    return l.port == port && l.address.network_ordered_value[12] == 127 && l.address.network_ordered_value[15] == 1;
  }
  DDS_TransportUnicastQosPolicy policy_;
};

// Without settings, the port is 7400 + 250 * domain + 2 * index + offset, where the built-in flag
// selects offset 10 in place of 11.
TEST_F(TransportQosUnicastLocators, NoSettingsGiveTheWellKnownPortOfEveryTransport) {
  setupUdp("builtin.udpv4");
  // A stale count shows that the conversion starts the list afresh and does not append to it.
  out_.count = 7;
  ASSERT_EQ(DDS_RETCODE_OK, toDefault()) << log_.text();
  ASSERT_EQ(1, out_.count);
  EXPECT_TRUE(loopbackOn(0, 7411));
  ASSERT_EQ(DDS_RETCODE_OK, toDefault(0, 0, DDS_BOOLEAN_TRUE));
  ASSERT_EQ(1, out_.count);
  EXPECT_TRUE(loopbackOn(0, 7410));  // the built-in offset
  // Domain 3 adds 750 and index 2 adds 4, which gives 8165.
  ASSERT_EQ(DDS_RETCODE_OK, toDefault(3, 2));
  EXPECT_TRUE(loopbackOn(0, 7400 + 750 + 4 + 11));
  // An endpoint whose enabled transports name none of them gets none, and that is no failure.
  ASSERT_EQ(DDS_RETCODE_OK, toDefault(0, 0, DDS_BOOLEAN_FALSE, PRES_LOCATOR_LIST_MAX_SIZE, "other.transport"));
  EXPECT_EQ(0, out_.count);
}

// A setting with a port of its own keeps it for any domain and index, while one with port 0 takes
// the computed user port. Locators come out in the order of the settings.
TEST_F(TransportQosUnicastLocators, SettingsTakeTheirOwnPortsAndTheUserOffset) {
  setupUdp("builtin.udpv4");
  addSetting(&policy_, {"builtin.udpv4"}, 7777);
  addSetting(&policy_, {}, 0);
  for (DDS_Long domain : {0, 5}) {
    SCOPED_TRACE(domain);
    // The built-in flag has no effect once there are settings.
    ASSERT_EQ(DDS_RETCODE_OK, toDefault(domain, 1, DDS_BOOLEAN_TRUE)) << log_.text();
    ASSERT_EQ(2, out_.count);
    EXPECT_TRUE(loopbackOn(0, 7777));
    // Index 1 adds 2, so the port is 7413 in domain 0 and 8663 in domain 5. The offset is 11
    // although the built-in flag is set.
    EXPECT_TRUE(loopbackOn(1, static_cast<uint32_t>(7400 + 250 * domain + 2 + 11)));
  }
  // The variant without defaults has no built-in flag. Given the same settings it also yields two
  // locators and also overwrites the old count.
  out_.count = 9;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_TransportUnicastQosPolicy_to_locators_without_default(
                                &policy_, &out_, PRES_LOCATOR_LIST_MAX_SIZE, 0, 0, &PORTS, "", registry_, worker_));
  EXPECT_EQ(2, out_.count);
}

// Both settings resolve to the loopback address on port 7411, and an address and port pair already
// in the list is not added again. The setting that finds nothing new is the one naming no
// transports, which is allowed to give nothing.
TEST_F(TransportQosUnicastLocators, ALocatorIsAddedOnce) {
  setupUdp("builtin.udpv4");
  addSetting(&policy_, {"builtin.udpv4"}, 0);
  addSetting(&policy_, {}, 0);  // admits the same interface: adds nothing, which it may
  ASSERT_EQ(DDS_RETCODE_OK, toDefault()) << log_.text();
  EXPECT_EQ(1, out_.count);
}

// A setting that names transports fails the conversion when none of them gives a locator; a
// setting without names may come up empty. The transport is installed halfway through the test, so
// both situations use the same first setting.
TEST_F(TransportQosUnicastLocators, ASettingNamingTransportsMustGiveALocator) {
  addSetting(&policy_, {}, 0);
  // No transport installed: a setting without transports gives nothing and passes.
  ASSERT_EQ(DDS_RETCODE_OK, toDefault());
  EXPECT_EQ(0, out_.count);

  // From here the first setting does produce a locator, so the failure can only come from the
  // second one.
  setupUdp("builtin.udpv4");
  addSetting(&policy_, {"nothing.here"}, 0);
  log_.clear();
  EXPECT_EQ(DDS_RETCODE_ERROR, toDefault());
  EXPECT_EQ(1, out_.count);  // what the first setting gave stays
  EXPECT_TRUE(logged(DEFAULT_METHOD, "no unicast locators for: transports = \"nothing.here\", "
                                     "enabled_transports = \"\"\n"))
      << log_.text();
}

// Running out of room is a warning and not an error: the conversion keeps what fits, stops and
// returns OK. This holds for the defaults with capacity 0 as well as for settings with capacity 1.
TEST_F(TransportQosUnicastLocators, AFullListStopsWithAWarningAndSucceeds) {
  setupUdp("builtin.udpv4");
  ASSERT_EQ(DDS_RETCODE_OK, toDefault(0, 0, DDS_BOOLEAN_FALSE, 0));
  EXPECT_EQ(0, out_.count);
  EXPECT_TRUE(logged(DEFAULT_METHOD, "too many (> 0) unicast transport locators, ignoring some; transports = \"\", "
                                     "enabled_transports = \"\"\n"))
      << log_.text();

  // The first setting fills the only slot and the second triggers the warning. The third names an
  // unknown transport and would turn the result into an error if the loop went on.
  addSetting(&policy_, {}, 7777);
  addSetting(&policy_, {}, 7778);               // no room left for it
  addSetting(&policy_, {"nothing.here"}, 7779);  // would fail, but is never reached
  log_.clear();
  ASSERT_EQ(DDS_RETCODE_OK, toDefault(0, 0, DDS_BOOLEAN_FALSE, 1));
  ASSERT_EQ(1, out_.count);
  EXPECT_TRUE(loopbackOn(0, 7777));
  EXPECT_TRUE(log_.contains("too many (> 1) unicast transport locators")) << log_.text();
  // The failure message for the third setting would quote its alias, so its absence shows that the
  // setting was not processed.
  EXPECT_FALSE(log_.contains("nothing.here"));
}

// Goes through the refusals one by one: a negative participant index, computed ports above 65535,
// a given port above 65535 and an alias list that does not fit. The log is cleared only where a
// later check could match an earlier line.
TEST_F(TransportQosUnicastLocators, RefusalsOfIndexAliasesAndPorts) {
  setupUdp("builtin.udpv4");
  EXPECT_EQ(DDS_RETCODE_ERROR, toDefault(0, -1));
  EXPECT_TRUE(logged(DEFAULT_METHOD, "INTERNAL ERROR: precondition not met")) << log_.text();
  log_.clear();
  // The variant without defaults makes the same index check, even though the policy has no
  // settings to convert.
  EXPECT_EQ(DDS_RETCODE_ERROR, DDS_TransportUnicastQosPolicy_to_locators_without_default(
                                   &policy_, &out_, PRES_LOCATOR_LIST_MAX_SIZE, 0, -1, &PORTS, "", registry_, worker_));
  EXPECT_TRUE(log_.contains("INTERNAL ERROR: precondition not met"));

  // Domain 300: 7400 + 75000 + 11 does not fit 16 bits.
  log_.clear();
  EXPECT_EQ(DDS_RETCODE_ERROR, toDefault(300, 0));
  EXPECT_EQ(0, out_.count);
  EXPECT_TRUE(logged(DEFAULT_METHOD,
                     "!unicast port 82411 outside 0..65535: receive_port = 0, domain_id = 300, participant_index = 0, "
                     "port_base = 7400, domain_id_gain = 250, participant_id_gain = 2, port_offset = 11, transports = "
                     "\"\", enabled_transports = \"\"\n"))
      << log_.text();
  // Gains whose products overflow 32 bits are refused the same way, never wrapped.
  DDS_RtpsWellKnownPorts_t huge = PORTS;
  // 2 * 2147483647 + 7400 + 11 is 4294974705. Wrapped to 32 bits it would become 7409, which looks
  // like a perfectly valid port, so the range check must see the wide value.
  huge.participant_id_gain = INT_MAX;
  EXPECT_EQ(DDS_RETCODE_ERROR, toDefault(0, 2, DDS_BOOLEAN_FALSE, PRES_LOCATOR_LIST_MAX_SIZE, "", huge));
  EXPECT_TRUE(log_.contains("!unicast port 4294974705 outside 0..65535")) << log_.text();

  addSetting(&policy_, {}, 70000);
  EXPECT_EQ(DDS_RETCODE_ERROR, toDefault());
  EXPECT_TRUE(log_.contains("!unicast port 70000 outside 0..65535: receive_port = 70000")) << log_.text();
  // The same setting with the highest valid port is accepted, which pins the upper bound as
  // inclusive.
  policy_.value[0].receive_port = 65535;
  EXPECT_EQ(DDS_RETCODE_OK, toDefault());
  EXPECT_TRUE(loopbackOn(0, 65535));

  // Aliases that make no list.
  log_.clear();
  // Two aliases of 64 characters and a comma make 129 characters, too many for the list. The port
  // is still the valid 65535, so the aliases alone cause the refusal.
  korvane::test::setAliases(&policy_.value[0].transports,
                                                 {std::string(64, 'a'), std::string(64, 'b')});
  EXPECT_EQ(DDS_RETCODE_OUT_OF_RESOURCES, toDefault());
  EXPECT_TRUE(logged(DEFAULT_METHOD, "!determine enabled transport plugins")) << log_.text();
}

// An alias may not be null or empty and a port may not be negative. The message contains the
// literal text "value[i]", so it does not tell which setting is at fault.
TEST(TransportQosUnicast, ConsistencyReportsTheFirstBadSetting) {
  struct Case {
    std::vector<std::string> aliases;
    bool nullAlias;
    DDS_Long port;
    const char *message;
  } cases[] = {
      {{"builtin.udpv4"}, false, 7777, nullptr},
      {{"a", ""}, false, 0, "value[i].transports (empty string)"},
      {{"a", ""}, true, 0, "value[i].transports (null string)"},
      {{"a"}, false, -1, "value[i].receive_port<0"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message == nullptr ? "consistent" : c.message);
    DDS_TransportUnicastQosPolicy p;
    // A valid setting goes first, so a check that looked only at element 0 would miss the bad one.
    addSetting(&p, {"fine"}, 0);
    addSetting(&p, c.aliases, c.port);
    if (c.nullAlias) {
      // Replaces "a" by null, leaving a null alias in front of the empty one; the null is what
      // gets reported. The old string is freed first because its pointer is lost.
      DDS_String_free(p.value[1].transports[0]);
      p.value[1].transports[0] = nullptr;
    }
    ApiLogCapture log;
    EXPECT_EQ(c.message == nullptr, DDS_TransportUnicastQosPolicy_is_consistentI(&p) != 0);
    if (c.message == nullptr) {
      EXPECT_TRUE(log.all().empty()) << log.text();
    } else {
      korvane::test::expectOneLine(log, "DDS_TransportUnicastQosPolicy_is_consistentI",
                                   std::string("inconsistent QoS policy: ") + c.message);
    }
  }
}

// Each case changes a single thing in a copy of the policy. The plain comparison must notice it
// silently, and the logging one must name the field in exactly one line.
TEST(TransportQosUnicast, ComparisonsNameTheFirstDifference) {
  DDS_TransportUnicastQosPolicy a, b;
  addSetting(&a, {"x", "y"}, 1);
  addSetting(&b, {"x", "y"}, 1);
  EXPECT_TRUE(DDS_TransportUnicastQosPolicy_equals(&a, &b));
  EXPECT_TRUE(DDS_TransportUnicastSettings_t_equals(&a.value[0], &b.value[0]));
  struct Case {
    void (*change)(DDS_TransportUnicastQosPolicy *);
    const char *field;
  } cases[] = {
      {[](DDS_TransportUnicastQosPolicy *p) { addSetting(p, {}, 0); }, "sequence length"},
      {[](DDS_TransportUnicastQosPolicy *p) { p->value[0].receive_port = 2; }, "default_unicast value.receive_port"},
      {[](DDS_TransportUnicastQosPolicy *p) { korvane::test::setAliases(&p->value[0].transports, {"x"}); },
       "default_unicast value.transports"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.field);
    DDS_TransportUnicastQosPolicy changed;
    ASSERT_NE(nullptr, DDS_TransportUnicastQosPolicy_copy(&changed, &a));
    c.change(&changed);
    // Opened after the change and separately for each case, so the line count covers the
    // comparisons alone.
    ApiLogCapture log;
    EXPECT_FALSE(DDS_TransportUnicastQosPolicy_equals(&a, &changed));
    EXPECT_TRUE(log.all().empty()) << log.text();
    EXPECT_EQ(0, DDS_TransportUnicastQosPolicy_is_equalI(&a, &changed, DDS_BOOLEAN_TRUE));
    ASSERT_EQ(1u, log.all().size()) << log.text();
    EXPECT_TRUE(log.contains(std::string("ERROR: Trying to change immutable policy ") + c.field)) << log.text();
  }
  ApiLogCapture log;
  // A missing setting differs as a whole, so the message ends at the value and names no field.
  EXPECT_EQ(0, DDS_TransportUnicastSettings_is_equal(&a.value[0], nullptr, DDS_BOOLEAN_TRUE));
  korvane::test::expectOneLine(log, "DDS_TransportUnicastSettings_is_equal",
                               "ERROR: Trying to change immutable policy default_unicast value");
}

// The caller supplies the outer tag name. A setting without aliases still gets its opening and
// closing transports tags, and a port of 0 is written out too.
TEST(TransportQosUnicast, SaveWritesEverySetting) {
  DDS_TransportUnicastQosPolicy p;
  addSetting(&p, {"builtin.udpv4"}, 7777);
  addSetting(&p, {}, 0);
  SavedText out;
  DDS_TransportUnicastQosPolicy_save("unicast", &p, nullptr, &out.context);
  EXPECT_EQ(
      "<unicast>\n"
      "    <value>\n"
      "        <element>\n"
      "            <transports>\n"
      "                <element>builtin.udpv4</element>\n"
      "            </transports>\n"
      "            <receive_port>7777</receive_port>\n"
      "        </element>\n"
      "        <element>\n"
      "            <transports>\n"
      "            </transports>\n"
      "            <receive_port>0</receive_port>\n"
      "        </element>\n"
      "    </value>\n"
      "</unicast>\n",
      out.text());
  ApiLogCapture log;
  // The tag name is a required argument just like the policy and the context.
  DDS_TransportUnicastQosPolicy_save(nullptr, &p, nullptr, &out.context);
  korvane::test::expectOneLine(log, "DDS_TransportUnicastQosPolicy_save",
                               "!precondition: (self == (0) || dst == (0) || tag_name == (0))");
}

// Counts the allocations of a successful copy and then repeats the copy once per allocation,
// failing a different one each time. Every such failure must yield null and a log line.
TEST(TransportQosUnicast, AFailedCopyIsReported) {
  DDS_TransportUnicastQosPolicy src;
  addSetting(&src, {"a", "b"}, 1);
  addSetting(&src, {"c"}, 2);
  // The destination is constructed inside the counted call here but outside the failing one below,
  // so the two line up only as long as constructing an empty policy allocates nothing.
  const int64_t made = korvane::test::countAllocations([&] {
    DDS_TransportUnicastQosPolicy dst;
    ASSERT_NE(nullptr, DDS_TransportUnicastQosPolicy_copy(&dst, &src));
  });
  // With a count of zero the loop below would pass without having tested anything.
  ASSERT_GT(made, 0);
  for (int64_t n = 0; n < made; ++n) {
    SCOPED_TRACE(n);
    DDS_TransportUnicastQosPolicy dst;
    ApiLogCapture log;
    // Starts out non-null so that the null checked below can only come from the copy.
    DDS_TransportUnicastQosPolicy *result = &dst;
    ASSERT_TRUE(korvane::test::failAllocation(n, [&] { result = DDS_TransportUnicastQosPolicy_copy(&dst, &src); }));
    EXPECT_EQ(nullptr, result);
    EXPECT_TRUE(log.contains("DDS_TransportUnicastQosPolicy_copy:ERROR: Failed to copy value")) << log.text();
  }
  // The assignment member is the copy.
  DDS_TransportUnicastQosPolicy assigned;
  assigned = src;
  EXPECT_TRUE(DDS_TransportUnicastQosPolicy_equals(&assigned, &src));
  // Different string addresses show that assignment duplicates the aliases and does not share
  // them.
  EXPECT_NE(assigned.value[0].transports[0], src.value[0].transports[0]);
}

}  // namespace
