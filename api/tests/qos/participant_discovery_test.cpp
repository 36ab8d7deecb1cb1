// The discovery policy: its defaults from the peers file, the environment or the built-in peers;
// copies, class members, comparison, check and XML; its alias lists, the participant's metatraffic
// locators through a real configurator, and its part of the discovery plug-in properties.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "api/qos/discovery_qos.h"
#include "api/qos/transport_alias_list.h"
#include "api/tests/qos/alias_support.h"
#include "api/tests/qos/policy_test_support.h"
#include "api/tests/qos/transport_fixture.h"
#include "discovery/sedp/sedp_plugin.h"
#include "discovery/spdp/spdp_plugin.h"
#include "platform/tests/heap_failure.h"
#include "testsupport/test_env.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::SavedText;
using korvane::test::setAliases;

std::vector<std::string> strings(const DDS_StringSeq &s) {
  std::vector<std::string> out;
  auto *seq = const_cast<DDS_StringSeq *>(&s);
  for (DDS_Long i = 0; i < DDS_StringSeq_get_length(seq); ++i) {
    const char *e = DDS_StringSeq_get(seq, i);
    out.push_back(e == nullptr ? "<null>" : e);
  }
  return out;
}

// ---- Defaults: the peers file, the variable, the built-in peers ----

class ParticipantQosDiscoveryDefault : public ::testing::Test {
 protected:
  void SetUp() override {
    char cwd[4096];
    ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
    previous_ = cwd;
    dir_ = korvane::test::makeTemporaryDirectory("korvane_discovery_");
    ASSERT_FALSE(dir_.empty());
    ASSERT_EQ(0, chdir(dir_.c_str()));
    const char *old = std::getenv(kName);
    hadVariable_ = old != nullptr;
    if (hadVariable_) oldVariable_ = old;
    unsetenv(kName);
  }
  void TearDown() override {
    EXPECT_EQ(0, chdir(previous_.c_str()));
    std::filesystem::remove_all(dir_);
    if (hadVariable_) {
      setenv(kName, oldVariable_.c_str(), 1);
    } else {
      unsetenv(kName);
    }
  }
  static constexpr const char *kName = "ZOVA_DISCOVERY_PEERS";
  std::string previous_, dir_, oldVariable_;
  bool hadVariable_ = false;
  ApiLogCapture log_;
};

TEST_F(ParticipantQosDiscoveryDefault, BuiltInPeersWithoutFileOrVariable) {
  DDS_DiscoveryQosPolicy p;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DiscoveryQosPolicy_get_default(&p));
  EXPECT_EQ((std::vector<std::string>{"builtin.udpv4://239.255.0.1", "builtin.udpv4://127.0.0.1", "builtin.shmem://"}),
            strings(p.initial_peers));
  EXPECT_EQ(std::vector<std::string>{"builtin.udpv4://239.255.0.1"}, strings(p.multicast_receive_addresses));
  EXPECT_EQ(0, DDS_StringSeq_get_length(&p.enabled_transports));
  EXPECT_EQ(0, p.metatraffic_transport_priority);
  EXPECT_TRUE(p.accept_unknown_peers);
  EXPECT_TRUE(p.enable_endpoint_discovery);
  EXPECT_TRUE(log_.contains("no environment variable or file ZOVA_DISCOVERY_PEERS")) << log_.text();
  EXPECT_TRUE(log_.contains(
      "value of: initial_peers=\"builtin.udpv4://239.255.0.1,builtin.udpv4://127.0.0.1,builtin.shmem://\""))
      << log_.text();
  EXPECT_TRUE(log_.contains("value of: multicast_receive_addresses=\"builtin.udpv4://239.255.0.1\"")) << log_.text();
  EXPECT_TRUE(DDS_DiscoveryQosPolicy_is_consistentI(&p));
}

TEST_F(ParticipantQosDiscoveryDefault, VariableAndFile) {
  {
    setenv(kName, "udpv4://10.1.1.1,udpv4://224.1.1.1", 1);
    DDS_DiscoveryQosPolicy p;
    ASSERT_EQ(DDS_RETCODE_OK, DDS_DiscoveryQosPolicy_get_default(&p));
    EXPECT_EQ((std::vector<std::string>{"udpv4://10.1.1.1", "udpv4://224.1.1.1"}), strings(p.initial_peers));
    EXPECT_EQ(std::vector<std::string>{"udpv4://224.1.1.1"}, strings(p.multicast_receive_addresses));
  }
  {
    setenv(kName, "", 1);  // present and empty: no peer at all
    DDS_DiscoveryQosPolicy p;
    ASSERT_EQ(DDS_RETCODE_OK, DDS_DiscoveryQosPolicy_get_default(&p));
    EXPECT_EQ(0, DDS_StringSeq_get_length(&p.initial_peers));
    EXPECT_EQ(0, DDS_StringSeq_get_length(&p.multicast_receive_addresses));
  }
  {
    setenv(kName, "x", 1);
    std::ofstream(kName) << "udpv4://10.1.1.1\nudpv4://224.1.1.1 ; note\n";
    DDS_DiscoveryQosPolicy p;
    ASSERT_EQ(DDS_RETCODE_OK, DDS_DiscoveryQosPolicy_get_default(&p));
    EXPECT_EQ((std::vector<std::string>{"udpv4://10.1.1.1", "udpv4://224.1.1.1"}), strings(p.initial_peers));
    EXPECT_EQ(std::vector<std::string>{"udpv4://224.1.1.1"}, strings(p.multicast_receive_addresses));
    std::filesystem::remove(kName);
    DDS_DiscoveryQosPolicy q;
    ASSERT_EQ(DDS_RETCODE_OK, DDS_DiscoveryQosPolicy_get_default(&q));
    EXPECT_EQ(std::vector<std::string>{"x"}, strings(q.initial_peers));
  }
}

TEST_F(ParticipantQosDiscoveryDefault, CyclesAndRefusals) {
  for (int i = 0; i < 3; ++i) {
    DDS_DiscoveryQosPolicy p;
    ASSERT_EQ(DDS_RETCODE_OK, DDS_DiscoveryQosPolicy_get_default(&p));
    DDS_DiscoveryQosPolicy_finalize(&p);
    ASSERT_EQ(DDS_RETCODE_OK, DDS_DiscoveryQosPolicy_get_default(&p));
  }
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DiscoveryQosPolicy_get_default(nullptr));
  // Out of memory at every step is refused with nothing kept, never a default without its
  // peers or its multicast receive address.
  DDS_DiscoveryQosPolicy whole;
  const int64_t count =
      korvane::test::countAllocations([&] { ASSERT_EQ(DDS_RETCODE_OK, DDS_DiscoveryQosPolicy_get_default(&whole)); });
  EXPECT_EQ(3, DDS_StringSeq_get_length(&whole.initial_peers));
  EXPECT_EQ(std::vector<std::string>{"builtin.udpv4://239.255.0.1"}, strings(whole.multicast_receive_addresses));
  DDS_DiscoveryQosPolicy_finalize(&whole);
  // The peer list and its three peers, the address list and its address.
  ASSERT_EQ(6, count);
  for (int64_t n = 0; n < count; ++n) {
    DDS_DiscoveryQosPolicy p;
    DDS_ReturnCode_t rc = DDS_RETCODE_OK;
    ASSERT_TRUE(korvane::test::failAllocation(n, [&] { rc = DDS_DiscoveryQosPolicy_get_default(&p); })) << n;
    EXPECT_EQ(DDS_RETCODE_OUT_OF_RESOURCES, rc) << "allocation " << n;
    EXPECT_EQ(0, DDS_StringSeq_get_length(&p.initial_peers)) << "allocation " << n;
    EXPECT_EQ(0, DDS_StringSeq_get_length(&p.multicast_receive_addresses)) << "allocation " << n;
    DDS_DiscoveryQosPolicy_finalize(&p);
  }
}

// ---- Copies, class members, comparison, check, XML ----

class ParticipantQosDiscovery : public ::testing::Test {
 protected:
  ApiLogCapture log_;
};

void fill(DDS_DiscoveryQosPolicy *p) {
  setAliases(&p->enabled_transports, {"builtin.udpv4", "my.shmem"});
  setAliases(&p->initial_peers, {"2@udpv4://10.1.1.1", "udpv4://239.255.0.1"});
  setAliases(&p->multicast_receive_addresses, {"udpv4://239.255.0.1"});
  p->metatraffic_transport_priority = 7;
  p->accept_unknown_peers = DDS_BOOLEAN_FALSE;
  p->enable_endpoint_discovery = DDS_BOOLEAN_FALSE;
}

TEST_F(ParticipantQosDiscovery, ConstructorAndInitialize) {
  DDS_DiscoveryQosPolicy p;
  EXPECT_EQ(0, DDS_StringSeq_get_length(&p.enabled_transports));
  EXPECT_EQ(0, DDS_StringSeq_get_length(&p.initial_peers));
  EXPECT_EQ(0, DDS_StringSeq_get_length(&p.multicast_receive_addresses));
  EXPECT_EQ(0, DDS_StringSeq_get_maximum(&p.initial_peers));
  EXPECT_EQ(0, p.metatraffic_transport_priority);
  EXPECT_EQ(DDS_BOOLEAN_TRUE, p.accept_unknown_peers);
  EXPECT_EQ(DDS_BOOLEAN_TRUE, p.enable_endpoint_discovery);
  DDS_DiscoveryQosPolicy_initialize(nullptr);
  DDS_DiscoveryQosPolicy_finalize(nullptr);
  EXPECT_EQ(2, log_.count("ERROR: Bad parameter: self")) << log_.text();
}

TEST_F(ParticipantQosDiscovery, CopyAndAssignmentAreDeep) {
  DDS_DiscoveryQosPolicy b;
  setAliases(&b.initial_peers, {"kept?"});
  {
    DDS_DiscoveryQosPolicy a;
    fill(&a);
    ASSERT_EQ(&b, DDS_DiscoveryQosPolicy_copy(&b, &a));
    EXPECT_TRUE(DDS_DiscoveryQosPolicy_equals(&a, &b));
    EXPECT_NE(a.initial_peers[0], b.initial_peers[0]);
    DDS_DiscoveryQosPolicy c;
    c = a;
    EXPECT_TRUE(DDS_DiscoveryQosPolicy_equals(&a, &c));
    b = c;
  }
  // The sources are gone; the target reads its own strings.
  EXPECT_EQ((std::vector<std::string>{"2@udpv4://10.1.1.1", "udpv4://239.255.0.1"}), strings(b.initial_peers));
  EXPECT_EQ((std::vector<std::string>{"builtin.udpv4", "my.shmem"}), strings(b.enabled_transports));
  EXPECT_EQ(7, b.metatraffic_transport_priority);
  EXPECT_FALSE(b.accept_unknown_peers);
  EXPECT_FALSE(b.enable_endpoint_discovery);

  DDS_DiscoveryQosPolicy a;
  fill(&a);
  DDS_DiscoveryQosPolicy d;
  EXPECT_TRUE(korvane::test::failAllocation(0, [&] { EXPECT_EQ(nullptr, DDS_DiscoveryQosPolicy_copy(&d, &a)); }));
  EXPECT_TRUE(log_.contains("DDS_DiscoveryQosPolicy_copy:ERROR: Failed to copy enabled_transports")) << log_.text();
  EXPECT_EQ(nullptr, DDS_DiscoveryQosPolicy_copy(nullptr, &a));
  EXPECT_EQ(nullptr, DDS_DiscoveryQosPolicy_copy(&d, nullptr));
  EXPECT_TRUE(log_.contains("ERROR: Bad parameter: from"));
  EXPECT_EQ(&a, DDS_DiscoveryQosPolicy_copy(&a, &a));
}

TEST_F(ParticipantQosDiscovery, EachFieldComparedInOrderAndNamed) {
  struct {
    const char *name;
    std::function<void(DDS_DiscoveryQosPolicy *)> change;
  } const cases[] = {
      {"enabled_transports", [](DDS_DiscoveryQosPolicy *p) { setAliases(&p->enabled_transports, {"other"}); }},
      {"multicast_receive_addresses",
       [](DDS_DiscoveryQosPolicy *p) { setAliases(&p->multicast_receive_addresses, {"a", "b"}); }},
      {"initial_peers", [](DDS_DiscoveryQosPolicy *p) { setAliases(&p->initial_peers, {"2@udpv4://10.1.1.2"}); }},
      {"transport_priority", [](DDS_DiscoveryQosPolicy *p) { p->metatraffic_transport_priority = 8; }},
      {"accept_unknown_peers", [](DDS_DiscoveryQosPolicy *p) { p->accept_unknown_peers = DDS_BOOLEAN_TRUE; }},
      {"enable_endpoint_discovery",
       [](DDS_DiscoveryQosPolicy *p) { p->enable_endpoint_discovery = DDS_BOOLEAN_TRUE; }},
  };
  DDS_DiscoveryQosPolicy a;
  fill(&a);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    DDS_DiscoveryQosPolicy b;
    ASSERT_NE(nullptr, DDS_DiscoveryQosPolicy_copy(&b, &a));
    c.change(&b);
    log_.clear();
    EXPECT_FALSE(DDS_DiscoveryQosPolicy_equals(&a, &b));
    EXPECT_TRUE(log_.all().empty()) << log_.text();
    EXPECT_FALSE(DDS_DiscoveryQosPolicy_is_equalI(&a, &b, DDS_BOOLEAN_TRUE));
    korvane::test::expectOneLine(log_, "DDS_DiscoveryQosPolicy_is_equalI",
                                 std::string("ERROR: Trying to change immutable policy ") + c.name);
  }
  // Several differences: the first in order is named.
  DDS_DiscoveryQosPolicy b;
  b.metatraffic_transport_priority = 1;
  setAliases(&b.multicast_receive_addresses, {"x"});
  log_.clear();
  EXPECT_FALSE(DDS_DiscoveryQosPolicy_is_equalI(&a, &b, DDS_BOOLEAN_TRUE));
  EXPECT_TRUE(log_.contains("immutable policy enabled_transports")) << log_.text();
  EXPECT_TRUE(DDS_DiscoveryQosPolicy_equals(nullptr, nullptr));
  EXPECT_FALSE(DDS_DiscoveryQosPolicy_equals(&a, nullptr));
}

TEST_F(ParticipantQosDiscovery, Consistency) {
  struct {
    std::function<void(DDS_DiscoveryQosPolicy *)> change;
    const char *message;  // null: consistent
  } const cases[] = {
      {[](DDS_DiscoveryQosPolicy *) {}, nullptr},
      {[](DDS_DiscoveryQosPolicy *p) { setAliases(&p->multicast_receive_addresses, {"a", "b", "c", "d"}); },
       nullptr},
      {[](DDS_DiscoveryQosPolicy *p) { setAliases(&p->initial_peers, {"", "x"}); }, nullptr},
      {[](DDS_DiscoveryQosPolicy *p) { p->metatraffic_transport_priority = -5; }, nullptr},
      {[](DDS_DiscoveryQosPolicy *p) { setAliases(&p->multicast_receive_addresses, {"a", "b", "c", "d", "e"}); },
       "multicast_receive_addresses length"},
      {[](DDS_DiscoveryQosPolicy *p) {
         setAliases(&p->enabled_transports, {"a", "b"});
         DDS_String_free(p->enabled_transports[1]);
         p->enabled_transports[1] = nullptr;
       },
       "enabled_transports (null string)"},
      {[](DDS_DiscoveryQosPolicy *p) { setAliases(&p->enabled_transports, {"a", ""}); },
       "enabled_transports (empty string)"},
      {[](DDS_DiscoveryQosPolicy *p) {
         setAliases(&p->multicast_receive_addresses, {"a"});
         DDS_String_free(p->multicast_receive_addresses[0]);
         p->multicast_receive_addresses[0] = nullptr;
       },
       "multicast_receive_addresses (null string)"},
      {[](DDS_DiscoveryQosPolicy *p) { setAliases(&p->multicast_receive_addresses, {"", "b", "c", "d", "e"}); },
       "multicast_receive_addresses (empty string)"},  // the element checks come before the length
      {[](DDS_DiscoveryQosPolicy *p) {
         setAliases(&p->enabled_transports, {""});
         setAliases(&p->multicast_receive_addresses, {""});
       },
       "enabled_transports (empty string)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.message == nullptr ? "consistent" : c.message);
    DDS_DiscoveryQosPolicy p;
    c.change(&p);
    log_.clear();
    EXPECT_EQ(c.message == nullptr, DDS_DiscoveryQosPolicy_is_consistentI(&p) != 0);
    if (c.message == nullptr) {
      EXPECT_TRUE(log_.all().empty()) << log_.text();
    } else {
      korvane::test::expectOneLine(log_, "DDS_DiscoveryQosPolicy_is_consistentI",
                                   std::string("inconsistent QoS policy: ") + c.message);
    }
  }
}

TEST_F(ParticipantQosDiscovery, Xml) {
  DDS_DiscoveryQosPolicy p;
  fill(&p);
  SavedText out;
  DDS_DiscoveryQosPolicy_save(&p, nullptr, &out.context);
  EXPECT_EQ(std::string("<discovery>\n"
                        "    <enabled_transports>\n"
                        "        <element>builtin.udpv4</element>\n"
                        "        <element>my.shmem</element>\n"
                        "    </enabled_transports>\n"
                        "    <initial_peers>\n"
                        "        <element>2@udpv4://10.1.1.1</element>\n"
                        "        <element>udpv4://239.255.0.1</element>\n"
                        "    </initial_peers>\n"
                        "    <multicast_receive_addresses>\n"
                        "        <element>udpv4://239.255.0.1</element>\n"
                        "    </multicast_receive_addresses>\n"
                        "    <metatraffic_transport_priority>7</metatraffic_transport_priority>\n"
                        "    <accept_unknown_peers>false</accept_unknown_peers>\n"
                        "    <enable_endpoint_discovery>false</enable_endpoint_discovery>\n"
                        "</discovery>\n"),
            out.text());
  // The base is ignored: an equal base writes the same.
  SavedText same;
  DDS_DiscoveryQosPolicy_save(&p, &p, &same.context);
  EXPECT_EQ(out.text(), same.text());
  SavedText failed;
  failed.context.failed = 1;
  DDS_DiscoveryQosPolicy_save(&p, nullptr, &failed.context);
  EXPECT_EQ(0u, failed.context.length);
  DDS_DiscoveryQosPolicy_save(nullptr, nullptr, &failed.context);
  EXPECT_TRUE(log_.contains("!precondition: (self == (0) || dst == (0))")) << log_.text();
}

TEST_F(ParticipantQosDiscovery, FinalizeReleasesWhatItOwnsAndReportsALoan) {
  DDS_DiscoveryQosPolicy p;
  setAliases(&p.initial_peers, {"a", "b"});
  setAliases(&p.multicast_receive_addresses, {"239.255.0.1"});
  char *slots[1] = {nullptr};
  ASSERT_TRUE(DDS_StringSeq_loan_contiguous(&p.enabled_transports, slots, 0, 1));
  log_.clear();
  DDS_DiscoveryQosPolicy_finalize(&p);
  EXPECT_EQ(1, log_.count("DDS_DiscoveryQosPolicy_finalize:ERROR: Sequence does not own element buffer"))
      << log_.text();
  // The other two were released all the same.
  EXPECT_EQ(0, DDS_StringSeq_get_length(&p.initial_peers));
  EXPECT_EQ(0, DDS_StringSeq_get_length(&p.multicast_receive_addresses));
  EXPECT_TRUE(DDS_StringSeq_unloan(&p.enabled_transports));
}

TEST_F(ParticipantQosDiscovery, AliasLists) {
  DDS_DiscoveryQosPolicy p;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DiscoveryQosPolicy_from_alias_list(&p, "builtin.udpv4,my.shmem"));
  EXPECT_EQ((std::vector<std::string>{"builtin.udpv4", "my.shmem"}), strings(p.enabled_transports));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DiscoveryQosPolicy_from_alias_list(&p, nullptr));
  EXPECT_EQ(2, DDS_StringSeq_get_length(&p.enabled_transports));
  char list[DDS_TRANSPORT_ALIAS_LIST_SIZE];
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DiscoveryQosPolicy_to_alias_list(&p, list));
  EXPECT_STREQ("builtin.udpv4,my.shmem", list);
  setAliases(&p.enabled_transports, {std::string(100, 'a'), std::string(40, 'b')});
  EXPECT_NE(DDS_RETCODE_OK, DDS_DiscoveryQosPolicy_to_alias_list(&p, list));
  EXPECT_STREQ("", list);
}

// ---- Discovery plug-in properties ----

TEST_F(ParticipantQosDiscovery, ParticipantDiscoveryProperty) {
  DISCSimpleParticipantDiscoveryPluginProperty spdp;
  DISCSimpleParticipantDiscoveryPluginProperty_initialize(&spdp);
  const int32_t proxyPriority = spdp.proxyReaderProperty.transportPriority.value;
  DDS_DiscoveryQosPolicy p;
  fill(&p);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DiscoveryQosPolicy_to_spdp_property(&p, &spdp)) << log_.text();
  EXPECT_EQ(0, spdp.accept_unknown_peers);
  EXPECT_EQ(7, spdp.metatraffic_transport_priority);
  EXPECT_EQ(7, spdp.stateWriterProperty.transportPriority.value);
  EXPECT_EQ(proxyPriority, spdp.proxyReaderProperty.transportPriority.value);  // left alone
  EXPECT_STREQ("builtin.udpv4,my.shmem", spdp.enabledTransports);
  EXPECT_STREQ("builtin.udpv4,my.shmem", spdp.stateWriterProperty.enabledTransports);
  EXPECT_STREQ("builtin.udpv4,my.shmem", spdp.proxyReaderProperty.enabledTransports);

  // The defaults: unknown peers accepted, priority 0, every transport.
  DDS_DiscoveryQosPolicy d;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DiscoveryQosPolicy_to_spdp_property(&d, &spdp));
  EXPECT_EQ(1, spdp.accept_unknown_peers);
  EXPECT_EQ(0, spdp.metatraffic_transport_priority);
  EXPECT_STREQ("", spdp.enabledTransports);
  EXPECT_STREQ("", spdp.proxyReaderProperty.enabledTransports);

  // Enabled transports longer than an alias list: the join's code, logged.
  setAliases(&p.enabled_transports, {std::string(129, 'a')});
  log_.clear();
  EXPECT_NE(DDS_RETCODE_OK, DDS_DiscoveryQosPolicy_to_spdp_property(&p, &spdp));
  EXPECT_TRUE(log_.contains("DDS_DiscoveryQosPolicy_to_spdp_property:!determine enabled transport plugins"))
      << log_.text();
}

TEST_F(ParticipantQosDiscovery, EndpointDiscoveryProperty) {
  DISCSimpleEndpointDiscoveryPluginProperty sedp;
  DISCSimpleEndpointDiscoveryPluginProperty_initialize(&sedp);
  DDS_DiscoveryQosPolicy p;
  fill(&p);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DiscoveryQosPolicy_to_sedp_property(&p, &sedp)) << log_.text();
  for (const auto *list : {sedp.publicationReader.enabledTransports, sedp.subscriptionReader.enabledTransports,
                           sedp.publicationWriter.enabledTransports, sedp.subscriptionWriter.enabledTransports}) {
    EXPECT_STREQ("builtin.udpv4,my.shmem", list);
  }
  for (int32_t v : {sedp.publicationReader.transportPriority.value, sedp.subscriptionReader.transportPriority.value,
                    sedp.publicationWriter.transportPriority.value, sedp.subscriptionWriter.transportPriority.value}) {
    EXPECT_EQ(7, v);
  }
  DDS_DiscoveryQosPolicy d;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DiscoveryQosPolicy_to_sedp_property(&d, &sedp));
  EXPECT_STREQ("", sedp.subscriptionWriter.enabledTransports);
  EXPECT_EQ(0, sedp.subscriptionWriter.transportPriority.value);
  // A failed join stops before the priorities.
  setAliases(&p.enabled_transports, {std::string(129, 'a')});
  log_.clear();
  EXPECT_NE(DDS_RETCODE_OK, DDS_DiscoveryQosPolicy_to_sedp_property(&p, &sedp));
  EXPECT_EQ(0, sedp.publicationReader.transportPriority.value);
  EXPECT_TRUE(log_.contains("!determine enabled transport plugins")) << log_.text();
}

// ---- Metatraffic locators through a real configurator ----

class ParticipantQosDiscoveryLocators : public korvane::test::TransportQosFixture {
 protected:
  DDS_ReturnCode_t unicast(DDS_Long domain, DDS_Long index, char *transports = nullptr,
                           DDS_Long max = PRES_LOCATOR_LIST_MAX_SIZE) {
    return DDS_DiscoveryQosPolicy_to_unicast_locators(&policy_, &out_, transports, &ports_, max, domain, index,
                                                      registry_, worker_);
  }
  DDS_ReturnCode_t multicast(DDS_Long domain, char *transports = nullptr, DDS_Long max = 1) {
    return DDS_DiscoveryQosPolicy_to_multicast_locators(&policy_, &out_, transports, &ports_, max, domain, registry_,
                                                        worker_);
  }
  DDS_DiscoveryQosPolicy policy_;
  DDS_RtpsWellKnownPorts_t ports_ = DDS_RTPS_WELL_KNOWN_PORTS_DEFAULT;
};

TEST_F(ParticipantQosDiscoveryLocators, UnicastPortsFromDomainAndIndex) {
  setupUdp("builtin.udpv4");
  out_.count = 9;
  ASSERT_EQ(DDS_RETCODE_OK, unicast(0, 0)) << log_.text();
  ASSERT_EQ(1, out_.count);
  EXPECT_EQ(7410u, out_.locators[0].port);
  char transports[DDS_TRANSPORT_ALIAS_LIST_SIZE];
  std::memset(transports, 'z', sizeof transports);
  setAliases(&policy_.enabled_transports, {"builtin.udpv4"});
  ASSERT_EQ(DDS_RETCODE_OK, unicast(3, 2, transports)) << log_.text();
  ASSERT_EQ(1, out_.count);
  EXPECT_EQ(8164u, out_.locators[0].port);  // 7400 + 750 + 4 + 10
  EXPECT_EQ(127, out_.locators[0].address.network_ordered_value[12]);
  EXPECT_STREQ("builtin.udpv4", transports);

  log_.clear();
  EXPECT_EQ(DDS_RETCODE_ERROR, unicast(0, -1, transports));
  EXPECT_TRUE(log_.contains("INTERNAL ERROR: precondition not met")) << log_.text();

  setAliases(&policy_.enabled_transports, {"nothing.here"});
  log_.clear();
  ASSERT_EQ(DDS_RETCODE_OK, unicast(0, 0, transports));
  EXPECT_EQ(0, out_.count);
  EXPECT_TRUE(log_.contains("no unicast locators for: transports = \"nothing.here\", enabled_transports = \"\""))
      << log_.text();
  EXPECT_STREQ("nothing.here", transports);

  // Ports beyond 16 bits are no ports, and sums beyond 32 bits do not wrap into the range:
  // 2000000000 + 2 x 1073741824 + 2 x 1 + 10 is 4294967308, 12 in 32 bits.
  setAliases(&policy_.enabled_transports, {});
  ports_.port_base = 65530;
  log_.clear();
  EXPECT_EQ(DDS_RETCODE_ERROR, unicast(0, 0));
  EXPECT_TRUE(log_.contains("!unicast port 65540 outside 0..65535: domain_id = 0, participant_index = 0, port_base = "
                            "65530"))
      << log_.text();
  ports_.port_base = 2000000000;
  ports_.domain_id_gain = 1073741824;
  ports_.participant_id_gain = 1;
  EXPECT_EQ(DDS_RETCODE_ERROR, unicast(2, 2));
  ports_ = DDS_RTPS_WELL_KNOWN_PORTS_DEFAULT;

  setAliases(&policy_.enabled_transports, {std::string(129, 'a')});
  EXPECT_NE(DDS_RETCODE_OK, unicast(0, 0, transports));
  EXPECT_STREQ("", transports);
}

TEST_F(ParticipantQosDiscoveryLocators, MulticastPortsFromTheDomain) {
  setupUdp("builtin.udpv4");
  setAliases(&policy_.multicast_receive_addresses, {"builtin.udpv4://239.255.0.1"});
  ASSERT_EQ(DDS_RETCODE_OK, multicast(0)) << log_.text();
  ASSERT_EQ(1, out_.count);
  EXPECT_EQ(7400u, out_.locators[0].port);
  EXPECT_EQ(239, out_.locators[0].address.network_ordered_value[12]);
  ASSERT_EQ(DDS_RETCODE_OK, multicast(3)) << log_.text();
  ASSERT_EQ(1, out_.count);
  EXPECT_EQ(8150u, out_.locators[0].port);
  ports_.domain_id_gain = 1073741824;  // 7400 + 4 x 2^30 is 7400 in 32 bits
  log_.clear();
  EXPECT_EQ(DDS_RETCODE_ERROR, multicast(4));
  EXPECT_EQ(0, out_.count);
  EXPECT_TRUE(log_.contains("!multicast port 4294974696 outside 0..65535")) << log_.text();
  ports_ = DDS_RTPS_WELL_KNOWN_PORTS_DEFAULT;

  // A second address beyond the one-locator room: the warning, and no more addresses taken.
  setAliases(&policy_.multicast_receive_addresses, {"239.255.0.1", "239.255.0.2"});
  log_.clear();
  ASSERT_EQ(DDS_RETCODE_OK, multicast(0));
  EXPECT_EQ(1, out_.count);
  EXPECT_TRUE(log_.contains("too many (> 1) multicast transport locators")) << log_.text();

  setAliases(&policy_.multicast_receive_addresses, {"nothing.here://239.255.0.1", "239.255.0.3"});
  log_.clear();
  ASSERT_EQ(DDS_RETCODE_OK, multicast(0, nullptr, 4)) << log_.text();
  EXPECT_EQ(1, out_.count);
  EXPECT_TRUE(log_.contains("no multicast locators for: multicast address = \"nothing.here://239.255.0.1\""))
      << log_.text();
}

}  // namespace
