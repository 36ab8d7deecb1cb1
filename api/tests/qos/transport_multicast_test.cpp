// The multicast receive and multicast mapping policies: locators through a real configurator,
// checks, comparisons, XML and copies; the mapping of topics onto addresses by the topic name's
// digest and by a mapping function from a test library loaded at run time.
#include <gtest/gtest.h>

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

// The captured log is searched for "method:line", so this name is the first half of each expected
// mapping message.
constexpr const char *MAP_METHOD = "DDS_TransportMulticastMappingQosPolicy_to_TransportMulticastSettings";
// Built once for the whole run, which lets the case tables below hold its c_str() pointer. The
// path is passed as it stands, without a file suffix.
const std::string LIBRARY = std::string(KORVANE_TEST_PLUGIN_DIR) + "/korvane_test_multicast_mapping";

// Appends one setting and keeps the earlier ones. A null address leaves receive_address as the
// element's constructor set it, which the consistency test relies on. A failing ASSERT here
// returns from this helper only, and the calling test goes on.
void addSetting(DDS_TransportMulticastQosPolicy *p, const std::vector<std::string> &aliases, const char *address,
                DDS_Long port) {
  // The old length is the index of the new element, so it has to be read before the sequence
  // grows.
  const DDS_Long n = DDS_TransportMulticastSettingsSeq_get_length(&p->value);
  ASSERT_TRUE(DDS_TransportMulticastSettingsSeq_ensure_length(&p->value, n + 1, n + 1));
  korvane::test::setAliases(&p->value[n].transports, aliases);
  if (address != nullptr) {
    ASSERT_NE(nullptr, DDS_String_replace(&p->value[n].receive_address, address));
  }
  p->value[n].receive_port = port;
}

// Appends one mapping. A null argument means "do not touch the field", which is different from
// passing an empty string: the tests use null addresses to reach the case where the string was
// never set.
void addMapping(DDS_TransportMulticastMappingQosPolicy *p, const char *addresses, const char *topics,
                const char *dll = nullptr, const char *function = nullptr) {
  const DDS_Long n = DDS_TransportMulticastMappingSeq_get_length(&p->value);
  ASSERT_TRUE(DDS_TransportMulticastMappingSeq_ensure_length(&p->value, n + 1, n + 1));
  // Taken after the sequence has grown, since growing may move the elements and leave an earlier
  // reference dangling.
  DDS_TransportMulticastMapping_t &m = p->value[n];
  if (addresses != nullptr) {
    ASSERT_NE(nullptr, DDS_String_replace(&m.addresses, addresses));
  }
  if (topics != nullptr) {
    ASSERT_NE(nullptr, DDS_String_replace(&m.topic_expression, topics));
  }
  if (dll != nullptr) {
    ASSERT_NE(nullptr, DDS_String_replace(&m.mapping_function.dll, dll));
  }
  if (function != nullptr) {
    ASSERT_NE(nullptr, DDS_String_replace(&m.mapping_function.function_name, function));
  }
}

// The address a topic maps to, or "" when the mapping failed.
std::string mapped(const DDS_TransportMulticastMappingQosPolicy &p, const char *topic, DDS_ReturnCode_t expected) {
  // The setting starts with an alias and a port of its own, so the checks after the call notice if
  // the mapping writes to either. They run for expected failures too.
  DDS_TransportMulticastSettings_t setting;
  korvane::test::setAliases(&setting.transports, {"kept"});
  setting.receive_port = 7777;
  EXPECT_EQ(expected, DDS_TransportMulticastMappingQosPolicy_to_TransportMulticastSettings(&p, topic, &setting));
  // Only the address is the mapping's.
  EXPECT_EQ(7777, setting.receive_port);
  EXPECT_EQ(1, DDS_StringSeq_get_length(&setting.transports));
  // A null address becomes "" here, because a std::string cannot be built from a null pointer.
  // Callers therefore cannot tell a null address from an empty one.
  return setting.receive_address == nullptr ? "" : setting.receive_address;
}

using TransportQosMulticastPolicyLocators = korvane::test::TransportQosFixture;

TEST_F(TransportQosMulticastPolicyLocators, SettingsGiveMulticastLocatorsWhateverTheKind) {
  setupUdp("builtin.udpv4");
  DDS_TransportMulticastQosPolicy p;
  p.kind = DDS_UNICAST_ONLY_TRANSPORT_MULTICAST_QOS;  // not looked at here
  // Port 0 asks for a computed port. By the default RTPS rule, user multicast in domain 0 gets
  // 7400 + 250 * 0 + 1 = 7401, the value expected below.
  addSetting(&p, {}, "239.255.1.1", 0);
  addSetting(&p, {}, "127.0.0.1", 7500);  // not multicast: left out
  const DDS_RtpsWellKnownPorts_t ports = DDS_RTPS_WELL_KNOWN_PORTS_DEFAULT;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_TransportMulticastQosPolicy_to_locators(&p, &out_, PRES_LOCATOR_LIST_MAX_SIZE, 0,
                                                                         &ports, nullptr, registry_, worker_))
      << log_.text();
  ASSERT_EQ(1, out_.count);
  EXPECT_EQ(7401u, out_.locators[0].port);
  // Addresses are held in 16 bytes with an IPv4 address in the last four, so byte 12 is the first
  // octet, 239.
  EXPECT_EQ(239, out_.locators[0].address.network_ordered_value[12]);

  // No installed plug-in has this alias; the fixture set up only builtin.udpv4. One setting
  // without a locator fails the whole call, even though the first setting still yields one.
  addSetting(&p, {"nothing.here"}, "239.255.1.2", 0);
  EXPECT_EQ(DDS_RETCODE_ERROR, DDS_TransportMulticastQosPolicy_to_locators(&p, &out_, PRES_LOCATOR_LIST_MAX_SIZE, 0,
                                                                            &ports, "", registry_, worker_));
  EXPECT_TRUE(logged("DDS_TransportMulticastQosPolicy_to_locators", "no multicast locators for")) << log_.text();
}

TEST(TransportQosMulticast, ConsistencyChecksKindAndSettings) {
  {
    // The kind alone is consistent while the value is empty. The same policy turns inconsistent as
    // soon as one setting is added.
    DDS_TransportMulticastQosPolicy p;
    p.kind = DDS_UNICAST_ONLY_TRANSPORT_MULTICAST_QOS;
    EXPECT_TRUE(DDS_TransportMulticastQosPolicy_is_consistentI(&p));
    addSetting(&p, {}, "239.255.0.1", 0);
    ApiLogCapture log;
    EXPECT_FALSE(DDS_TransportMulticastQosPolicy_is_consistentI(&p));
    // The two spaces after "==" belong to the message, and the text has to match exactly.
    korvane::test::expectOneLine(
        log, "DDS_TransportMulticastQosPolicy_is_consistentI",
        "inconsistent QoS policy: kind ==  DDS_UNICAST_ONLY_TRANSPORT_MULTICAST_QOS but value has elements");
  }
  struct Case {
    std::vector<std::string> aliases;
    DDS_Long port;
    const char *message;
  } cases[] = {
      {{"a"}, 0, nullptr},
      {{"a", ""}, 0, "value[i].transports (empty string)"},
      {{"a"}, -1, "value[i].receive_port<0"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message == nullptr ? "consistent" : c.message);
    DDS_TransportMulticastQosPolicy p;
    // The address is left null, so the consistent case can show below that the check itself fills
    // in an empty string. A policy can thus change while it is being checked.
    addSetting(&p, c.aliases, nullptr, c.port);
    ApiLogCapture log;
    // The comparison with 0 turns the DDS boolean into a bool, so that both sides of EXPECT_EQ
    // have the same type.
    EXPECT_EQ(c.message == nullptr, DDS_TransportMulticastQosPolicy_is_consistentI(&p) != 0);
    if (c.message != nullptr) {
      korvane::test::expectOneLine(log, "DDS_TransportMulticastQosPolicy_is_consistentI",
                                   std::string("inconsistent QoS policy: ") + c.message);
    } else {
      // The check leaves the empty address where there was none.
      ASSERT_NE(nullptr, p.value[0].receive_address);
      EXPECT_STREQ("", p.value[0].receive_address);
    }
  }
}

TEST(TransportQosMulticast, ComparisonsLogOnlyTheLength) {
  DDS_TransportMulticastQosPolicy a, b;
  addSetting(&a, {"x"}, "239.255.0.1", 1);
  addSetting(&b, {"x"}, "239.255.0.1", 1);
  EXPECT_TRUE(DDS_TransportMulticastQosPolicy_equals(&a, &b));

  ApiLogCapture log;
  b.kind = DDS_UNICAST_ONLY_TRANSPORT_MULTICAST_QOS;
  EXPECT_FALSE(DDS_TransportMulticastQosPolicy_equals(&a, &b));
  // The kind is put back first, so the address is the only difference left for the next
  // comparison.
  b.kind = DDS_AUTOMATIC_TRANSPORT_MULTICAST_QOS;
  ASSERT_NE(nullptr, DDS_String_replace(&b.value[0].receive_address, "239.255.0.2"));
  EXPECT_FALSE(DDS_TransportMulticastQosPolicy_is_equalI(&a, &b));
  EXPECT_TRUE(log.all().empty()) << log.text();

  // Now b has two settings against one in a. The address still differs as well, but only the
  // length is reported.
  addSetting(&b, {}, nullptr, 0);
  log.clear();
  EXPECT_FALSE(DDS_TransportMulticastQosPolicy_equals(&a, &b));  // logged even so
  // The line carries the name of is_equalI although equals was called, so equals has no silent way
  // of comparing lengths.
  korvane::test::expectOneLine(log, "DDS_TransportMulticastQosPolicy_is_equalI",
                               "ERROR: Trying to change immutable policy sequence length");

  // The settings' own comparison names the difference when asked to.
  struct Case {
    // The lambdas capture nothing, which is what lets them convert to a plain function pointer.
    void (*change)(DDS_TransportMulticastSettings_t *);
    const char *field;  // null: unequal and never logged
  } cases[] = {
      {[](DDS_TransportMulticastSettings_t *s) { s->receive_port = 9; }, "default_unicast value.receive_port"},
      {[](DDS_TransportMulticastSettings_t *s) { (void)DDS_String_replace(&s->receive_address, "239.0.0.9"); },
       "default_unicast value.receive_address"},
      {[](DDS_TransportMulticastSettings_t *s) {
         // The pointer is cleared after the free because the destructor of the changed copy will
         // release the address again, and a stale pointer would be freed twice.
         DDS_String_free(s->receive_address);
         s->receive_address = nullptr;
       },
       nullptr},
      {[](DDS_TransportMulticastSettings_t *s) { korvane::test::setAliases(&s->transports, {"y"}); },
       "default_unicast value.transports"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.field == nullptr ? "address on one side" : c.field);
    // Each case changes its own deep copy, so a.value[0] stays intact as the reference for the
    // next case.
    DDS_TransportMulticastSettings_t changed = a.value[0];
    c.change(&changed);
    log.clear();
    // The last argument switches logging. Each pair is compared twice, first silently and then
    // with logging, and the result must be 0 both times.
    EXPECT_EQ(0, DDS_TransportMulticastSettings_is_equal(&a.value[0], &changed, DDS_BOOLEAN_FALSE));
    EXPECT_TRUE(log.all().empty());
    EXPECT_EQ(0, DDS_TransportMulticastSettings_is_equal(&a.value[0], &changed, DDS_BOOLEAN_TRUE));
    if (c.field == nullptr) {
      EXPECT_TRUE(log.all().empty()) << log.text();
    } else {
      korvane::test::expectOneLine(log, "DDS_TransportMulticastSettings_is_equal",
                                   std::string("ERROR: Trying to change immutable policy ") + c.field);
    }
  }
}

TEST(TransportQosMulticast, SaveWritesTheKindAndStopsAtAnUnknownOne) {
  DDS_TransportMulticastQosPolicy p;
  addSetting(&p, {}, "239.255.0.1", 0);
  SavedText out;
  DDS_TransportMulticastQosPolicy_save("multicast", &p, nullptr, &out.context);
  // The text up to the end of value is the same for all three saves, since value is written before
  // kind. That is also why the unknown kind below still leaves this much behind.
  const std::string value =
      "<multicast>\n"
      "    <value>\n"
      "        <element>\n"
      "            <transports>\n"
      "            </transports>\n"
      "            <receive_address>239.255.0.1</receive_address>\n"
      "            <receive_port>0</receive_port>\n"
      "        </element>\n"
      "    </value>\n";
  // This kind is written without the DDS_ prefix, while the unicast-only kind below keeps it. Both
  // spellings are pinned here.
  EXPECT_EQ(value + "    <kind>AUTOMATIC_TRANSPORT_MULTICAST_QOS</kind>\n</multicast>\n", out.text());

  p.kind = DDS_UNICAST_ONLY_TRANSPORT_MULTICAST_QOS;
  SavedText one;
  DDS_TransportMulticastQosPolicy_save("multicast", &p, nullptr, &one.context);
  EXPECT_EQ(value + "    <kind>DDS_UNICAST_ONLY_TRANSPORT_MULTICAST_QOS</kind>\n</multicast>\n", one.text());

  // A number that save has no name for. It stops there: the value is already out, but neither a
  // kind nor the closing tag follows, and the context is marked as failed.
  p.kind = static_cast<DDS_TransportMulticastQosPolicyKind>(7);
  SavedText bad;
  ApiLogCapture log;
  DDS_TransportMulticastQosPolicy_save("multicast", &p, nullptr, &bad.context);
  EXPECT_EQ(value, bad.text());
  EXPECT_NE(0, bad.context.failed);
  korvane::test::expectOneLine(log, "DDS_TransportMulticastQosPolicy_save",
                               "found inconsistent entity multicast, field kind");
  // A failed context stays failed. Had this second save written anything, the text would now be
  // longer than value.
  DDS_TransportMulticastQosPolicy_save("multicast", &p, nullptr, &bad.context);  // writes nothing more
  EXPECT_EQ(value, bad.text());
}

TEST(TransportQosMulticast, CopiesFinalizeAndFailedCopies) {
  DDS_TransportMulticastQosPolicy src;
  src.kind = DDS_UNICAST_ONLY_TRANSPORT_MULTICAST_QOS;
  addSetting(&src, {"a"}, "239.255.0.1", 3);
  {
    DDS_TransportMulticastQosPolicy dst;
    ASSERT_EQ(&dst, DDS_TransportMulticastQosPolicy_copy(&dst, &src));
    EXPECT_TRUE(DDS_TransportMulticastQosPolicy_equals(&dst, &src));
    // Equal content behind different pointers: each policy owns its own string and can release it
    // without harming the other.
    EXPECT_NE(dst.value[0].receive_address, src.value[0].receive_address);
    // Finalize does more than free the settings: it also sets the kind back to its default, which
    // differs from the kind just copied.
    DDS_TransportMulticastQosPolicy_finalize(&dst);
    EXPECT_EQ(DDS_AUTOMATIC_TRANSPORT_MULTICAST_QOS, dst.kind);
    EXPECT_EQ(0, DDS_TransportMulticastSettingsSeq_get_maximum(&dst.value));
  }
  // A trial run counts the allocations of one successful copy. Constructing the destination makes
  // none, so they all belong to the copy itself.
  const int64_t made = korvane::test::countAllocations([&] {
    DDS_TransportMulticastQosPolicy dst;
    (void)DDS_TransportMulticastQosPolicy_copy(&dst, &src);
  });
  // Fails each allocation in turn. If the trial counted 4, the rounds run with n = 0, 1, 2 and 3,
  // so every point where the copy can run out of memory is reached.
  for (int64_t n = 0; n < made; ++n) {
    SCOPED_TRACE(n);
    DDS_TransportMulticastQosPolicy dst;
    // Starts as a non-null pointer, so the null checked below can only have come from the copy.
    // The destination's destructor then runs on whatever the failed copy left, which therefore has
    // to be releasable.
    DDS_TransportMulticastQosPolicy *result = &dst;
    ASSERT_TRUE(korvane::test::failAllocation(n, [&] { result = DDS_TransportMulticastQosPolicy_copy(&dst, &src); }));
    EXPECT_EQ(nullptr, result);
  }
}

TEST(TransportQosMapping, TopicsMapByTheirDigest) {
  DDS_TransportMulticastMappingQosPolicy p;
  // With the digest's words read low byte first, 0x98500190 + 0xB04FD23C + 0x7D3F96D6 + 0x727FE128
  // = 0x2385F4BCA. Kept to 32 bits that is 0x385F4BCA, or 945769418, which leaves 2 when divided
  // by 3 and 3 when divided by 5.
  addMapping(&p, "239.255.0.1,239.255.0.2,239.255.0.3", "abc");
  // This mapping matches "abc" too. Its addresses have a different third octet, so the result
  // tells which mapping was used.
  addMapping(&p, "239.255.9.1,239.255.9.2,239.255.9.3,239.255.9.4,239.255.9.5", "abc,Other");
  // The four words of MD5("abc") add up to 0x385F4BCA: index 2 of three, 3 of five.
  EXPECT_EQ("239.255.0.3", mapped(p, "abc", DDS_RETCODE_OK));  // the first match wins
  // Searching backwards from position 0 can only match at the start, so this is a prefix test. The
  // exact address for "Other" is left open.
  EXPECT_EQ(0u, mapped(p, "Other", DDS_RETCODE_OK).rfind("239.255.9.", 0));  // only the second matches

  DDS_TransportMulticastMappingQosPolicy five;
  // The expression is now a pattern, yet the index is again 3, the fourth address: the digest is
  // taken of the topic name, not of the expression that matched it.
  addMapping(&five, "239.255.9.1,239.255.9.2,239.255.9.3,239.255.9.4,239.255.9.5", "a*");
  EXPECT_EQ("239.255.9.4", mapped(five, "abc", DDS_RETCODE_OK));
}

TEST(TransportQosMapping, TopicExpressionsAreListsOfPatterns) {
  DDS_TransportMulticastMappingQosPolicy p;
  // With a single address the index is 0 whatever the digest, so only the matching is under test.
  addMapping(&p, "239.255.0.1", "Sq*,Other");
  EXPECT_EQ("239.255.0.1", mapped(p, "Square", DDS_RETCODE_OK));
  EXPECT_EQ("239.255.0.1", mapped(p, "Other", DDS_RETCODE_OK));
  ApiLogCapture log;
  EXPECT_EQ("", mapped(p, "Circle", DDS_RETCODE_ERROR));
  EXPECT_EQ(1, log.count(std::string(MAP_METHOD) + ":ERROR: Failed to set : topic does not match any topic_expression"))
      << log.text();
  // A policy without any mapping fails in the same way as one whose expressions do not match;
  // there is no default address.
  DDS_TransportMulticastMappingQosPolicy none;
  EXPECT_EQ("", mapped(none, "Square", DDS_RETCODE_ERROR));
}

TEST(TransportQosMapping, AMappingFunctionFromALibraryPicksTheIndex) {
  DDS_TransportMulticastMappingQosPolicy p;
  addMapping(&p, "239.255.0.1,[239.255.1.1,239.255.1.3]", "*", LIBRARY.c_str(), "korvane_test_mapping_last");
  // Four addresses, the range counted inclusively: the last is 239.255.1.3.
  EXPECT_EQ("239.255.1.3", mapped(p, "Square", DDS_RETCODE_OK));
  EXPECT_TRUE(DDS_TransportMulticastMappingQosPolicy_is_consistentI(&p));

  struct Case {
    const char *dll;
    const char *function;
    const char *message;
  } refusals[] = {
      {LIBRARY.c_str(), "korvane_test_mapping_count", "plugin function returned invalid value"},
      {LIBRARY.c_str(), "korvane_test_mapping_negative", "plugin function returned invalid value"},
      {LIBRARY.c_str(), "no_such_function", "ERROR: Failed to set load plugin's create function from library"},
      {"/nonexistent/korvane_no_library", "f", "ERROR: Failed to set load plugin shared library library"},
  };
  // An index outside 0 to 3 is refused rather than wrapped into range, and a library or function
  // that cannot be loaded does not fall back to the digest. In each case the address stays unset.
  for (const Case &c : refusals) {
    SCOPED_TRACE(c.function);
    DDS_TransportMulticastMappingQosPolicy q;
    addMapping(&q, "239.255.0.1,[239.255.1.1,239.255.1.3]", "*", c.dll, c.function);
    ApiLogCapture log;
    EXPECT_EQ("", mapped(q, "Square", DDS_RETCODE_ERROR));
    // Counts the expected line alone, so further lines in the log do not fail the case.
    EXPECT_EQ(1, log.count(std::string(MAP_METHOD) + ":" + c.message)) << log.text();
  }
}

TEST(TransportQosMapping, AMappingWithoutAddressesFails) {
  for (const char *addresses : {"", "not an address", "[239.255.0.1"}) {
    SCOPED_TRACE(addresses);
    DDS_TransportMulticastMappingQosPolicy p;
    // The expression "*" matches the topic, so the failure can only come from the addresses: an
    // empty list, text that is no address, or a range that is never closed.
    addMapping(&p, addresses, "*");
    EXPECT_EQ("", mapped(p, "Square", DDS_RETCODE_ERROR));
  }
  DDS_TransportMulticastMappingQosPolicy p;
  // Null is tried outside the loop: here the field is never written, whereas the loop always
  // stores a string.
  addMapping(&p, nullptr, "*");
  EXPECT_EQ("", mapped(p, "Square", DDS_RETCODE_ERROR));
}

TEST(TransportQosMapping, ConsistencyOpensTheNamedLibrary) {
  struct Case {
    const char *addresses;
    const char *dll;
    const char *function;
    const char *message;
  } cases[] = {
      {"239.255.0.1", nullptr, nullptr, nullptr},
      {"239.255.0.1", "/nonexistent/korvane_no_library", nullptr, nullptr},  // no function named: not opened
      {nullptr, nullptr, nullptr, "ERROR: Failed to set addresses string cannot be null"},
      {"[239.255.0.1", nullptr, nullptr, "ERROR: Failed to set incorrect addresses string"},
      {"239.255.0.1", "/nonexistent/korvane_no_library", "f", "ERROR: Failed to set load plugin shared library library"},
      {"239.255.0.1", LIBRARY.c_str(), "none", "ERROR: Failed to set load plugin's create function from library"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message == nullptr ? "consistent" : c.message);
    DDS_TransportMulticastMappingQosPolicy p;
    // A valid mapping comes first, so a check that looked only at the first element would miss the
    // faults in the second.
    addMapping(&p, "239.255.9.9", "*");
    addMapping(&p, c.addresses, "*", c.dll, c.function);
    ApiLogCapture log;
    // Being consistent thus depends on the machine as well: with a function named, the library
    // must load and contain that function at the time of the check.
    EXPECT_EQ(c.message == nullptr, DDS_TransportMulticastMappingQosPolicy_is_consistentI(&p) != 0);
    if (c.message != nullptr) {
      EXPECT_EQ(1, log.count(std::string("DDS_TransportMulticastMappingQosPolicy_is_consistentI:") + c.message))
          << log.text();
    }
  }
}

TEST(TransportQosMapping, ComparisonsSaveAndCopies) {
  DDS_TransportMulticastMappingQosPolicy a;
  addMapping(&a, "239.255.0.1", "A&B", "lib", "fn");
  DDS_TransportMulticastMappingQosPolicy b;
  b = a;  // the assignment member is the deep copy
  EXPECT_TRUE(DDS_TransportMulticastMappingQosPolicy_equals(&a, &b));
  EXPECT_NE(a.value[0].addresses, b.value[0].addresses);
  EXPECT_TRUE(DDS_TransportMulticastMapping_t_is_equal(&a.value[0], &b.value[0]));
  // Changes a string inside the nested mapping_function, so a comparison of addresses and topic
  // expressions alone would not see it.
  ASSERT_NE(nullptr, DDS_String_replace(&b.value[0].mapping_function.function_name, "other"));
  EXPECT_FALSE(DDS_TransportMulticastMapping_t_is_equal(&a.value[0], &b.value[0]));

  ApiLogCapture log;
  addMapping(&b, "239.255.0.2", "*");
  // The log was opened before b grew, so it is emptied to hold only what the comparison writes.
  log.clear();
  // Unlike equals of the multicast policy, this one stays silent about different lengths. The line
  // appears only when is_equalI is asked for it through its last argument.
  EXPECT_FALSE(DDS_TransportMulticastMappingQosPolicy_equals(&a, &b));
  EXPECT_TRUE(log.all().empty()) << log.text();
  EXPECT_FALSE(DDS_TransportMulticastMappingQosPolicy_is_equalI(&a, &b, DDS_BOOLEAN_TRUE));
  korvane::test::expectOneLine(log, "DDS_TransportMulticastMappingQosPolicy_is_equalI",
                               "ERROR: Trying to change immutable policy sequence length");

  SavedText out;
  // No element name is passed: the tag multicast_mapping is fixed in the function. The "&" in the
  // topic expression must come out escaped, or the XML could not be read back.
  DDS_TransportMulticastMappingQosPolicy_save(&a, nullptr, &out.context);
  EXPECT_EQ(
      "<multicast_mapping>\n"
      "    <value>\n"
      "        <element>\n"
      "            <addresses>239.255.0.1</addresses>\n"
      "            <topic_expression>A&amp;B</topic_expression>\n"
      "            <mapping_function>\n"
      "                <dll>lib</dll>\n"
      "                <function_name>fn</function_name>\n"
      "            </mapping_function>\n"
      "        </element>\n"
      "    </value>\n"
      "</multicast_mapping>\n",
      out.text());

  // Same procedure as for the multicast policy: count the allocations of a good copy, then fail
  // them one at a time and expect null each time.
  const int64_t made = korvane::test::countAllocations([&] {
    DDS_TransportMulticastMappingQosPolicy dst;
    (void)DDS_TransportMulticastMappingQosPolicy_copy(&dst, &a);
  });
  for (int64_t n = 0; n < made; ++n) {
    SCOPED_TRACE(n);
    DDS_TransportMulticastMappingQosPolicy dst;
    DDS_TransportMulticastMappingQosPolicy *result = &dst;
    ASSERT_TRUE(
        korvane::test::failAllocation(n, [&] { result = DDS_TransportMulticastMappingQosPolicy_copy(&dst, &a); }));
    EXPECT_EQ(nullptr, result);
  }
}

TEST(TransportQosMapping, ALentValueStaysWithItsLender) {
  // Declared outside the inner block, so the lent element outlives the policy and can be examined
  // after the policy is gone.
  DDS_TransportMulticastMapping_t lent[1];
  ASSERT_NE(nullptr, DDS_String_replace(&lent[0].addresses, "239.255.0.1"));
  {
    DDS_TransportMulticastMappingQosPolicy p;
    ASSERT_TRUE(DDS_TransportMulticastMappingSeq_loan_contiguous(&p.value, lent, 1, 1));
    ApiLogCapture log;
    DDS_TransportMulticastMappingQosPolicy_finalize(&p);
    // Finalize leaves the loan alone without a message here, where the other policies' finalize
    // logs an error.
    EXPECT_TRUE(log.all().empty()) << log.text();
    EXPECT_EQ(1, DDS_TransportMulticastMappingSeq_get_length(&p.value));
    // The loan has to end before the block does, so that the policy's destructor finds nothing of
    // the lender's.
    ASSERT_TRUE(DDS_TransportMulticastMappingSeq_unloan(&p.value));
  }
  // The string is still readable after finalize and the destructor have both run, so neither of
  // them released it.
  EXPECT_STREQ("239.255.0.1", lent[0].addresses);
}

}  // namespace
