// Participant creation from profiles and from XML participant configurations, and the parameter
// record of the latter.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>

#include "api/tests/api_log_capture.h"
#include "api/tests/domain/xml_config_fixture.h"
#include "korvane/dds_string.h"
#include "platform/heap.h"
#include "platform/heap_monitor.h"
#include "platform/tests/heap_failure.h"

namespace korvane::test {
namespace {

// Monitoring is turned on before anything is allocated.
const bool g_monitoring = QEXOsapiHeap_enableMonitoring() == 1;

using Params = DDS_DomainParticipantConfigParams_t;

// An all-null record.
Params emptyParams() {
  // Null texts mean the record owns no string yet, so a test can hand it to initialize or copy
  // without any earlier contents in play.
  Params p;
  p.domain_id = 0;
  p.participant_name = nullptr;
  p.participant_qos_library_name = nullptr;
  p.participant_qos_profile_name = nullptr;
  p.domain_entity_qos_library_name = nullptr;
  p.domain_entity_qos_profile_name = nullptr;
  return p;
}

// Compares addresses, not characters: a heap copy with the marker's text gives false. The tests
// below use this to tell a borrowed marker from a string the record owns.
bool isMarker(const char *field) {
  return field == DDS_ENTITY_NAME_XML_CONFIG_MARKER || field == DDS_QOS_ELEMENT_NAME_XML_CONFIG_MARKER;
}

// ---------------------------------------------------------------------------------------------
// The parameter record
// ---------------------------------------------------------------------------------------------

TEST(ParticipantConfigParamsTest, InitializeGivesHeapCopiesEqualToTheDefault) {
  Params p = emptyParams();
  DDS_DomainParticipantConfigParams_t_initialize(&p);
  EXPECT_TRUE(DDS_DomainParticipantConfigParams_t_equals(&p, &DDS_PARTICIPANT_CONFIG_PARAMS_DEFAULT_VALUE));
  // In the default record -1 names no domain of its own; the creations from a configuration below
  // then use the domain of the configuration.
  EXPECT_EQ(p.domain_id, -1);
  // Equality by content would also hold if the fields pointed at the markers, so the address of
  // each of the five texts is checked as well.
  for (char *field : {p.participant_name, p.participant_qos_library_name, p.participant_qos_profile_name,
                      p.domain_entity_qos_library_name, p.domain_entity_qos_profile_name}) {
    ASSERT_NE(field, nullptr);
    EXPECT_FALSE(isMarker(field)) << "a heap copy, not the marker itself";
  }
  EXPECT_STREQ(p.participant_name, DDS_ENTITY_NAME_XML_CONFIG_MARKER);
  EXPECT_STREQ(p.domain_entity_qos_profile_name, DDS_QOS_ELEMENT_NAME_XML_CONFIG_MARKER);
  // Fields that hold heap copies are null after finalizing, unlike fields that hold a marker
  // itself, which the next test finds unchanged.
  DDS_DomainParticipantConfigParams_t_finalize(&p);
  EXPECT_EQ(p.participant_name, nullptr);
  EXPECT_EQ(p.domain_entity_qos_profile_name, nullptr);
}

TEST(ParticipantConfigParamsTest, FinalizingAnAssignedDefaultFreesNothing) {
  // The block counts compared below mean something only while heap monitoring is on, so the test
  // stops here without it.
  ASSERT_TRUE(g_monitoring);
  const int64_t before = heapBlocksInUse();
  // A struct assignment copies the pointers alone, so the texts of p are the markers themselves
  // and p owns nothing.
  Params p = DDS_PARTICIPANT_CONFIG_PARAMS_DEFAULT_VALUE;
  DDS_DomainParticipantConfigParams_t_finalize(&p);
  // On char pointers EXPECT_EQ compares addresses: finalizing must leave the marker in place,
  // neither freed nor set to null.
  EXPECT_EQ(p.participant_name, DDS_ENTITY_NAME_XML_CONFIG_MARKER);
  EXPECT_EQ(p.participant_qos_library_name, DDS_QOS_ELEMENT_NAME_XML_CONFIG_MARKER);
  EXPECT_EQ(p.domain_id, -1);
  EXPECT_EQ(heapBlocksInUse(), before);
  // Copying into it drops the markers without freeing them.
  ASSERT_EQ(DDS_DomainParticipantConfigParams_t_copy(&p, &DDS_PARTICIPANT_CONFIG_PARAMS_DEFAULT_VALUE), &p);
  // The copy has put a string of the record's own where the marker was, with the same text. The
  // finalize below therefore has real blocks to free before the count is back at its start.
  EXPECT_FALSE(isMarker(p.participant_name));
  EXPECT_STREQ(p.participant_name, DDS_ENTITY_NAME_XML_CONFIG_MARKER);
  DDS_DomainParticipantConfigParams_t_finalize(&p);
  EXPECT_EQ(heapBlocksInUse(), before);
}

TEST(ParticipantConfigParamsTest, CopyRefusesNullsAndItself) {
  Params p = emptyParams();
  ApiLogCapture log;
  // Source and destination being one record is refused with a message of its own, before the null
  // checks on either side are tried below.
  EXPECT_EQ(DDS_DomainParticipantConfigParams_t_copy(&p, &p), nullptr);
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: self and src cannot be the same pointer"));
  EXPECT_EQ(DDS_DomainParticipantConfigParams_t_copy(nullptr, &p), nullptr);
  EXPECT_EQ(DDS_DomainParticipantConfigParams_t_copy(&p, nullptr), nullptr);
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: src"));
}

TEST(ParticipantConfigParamsTest, EqualsComparesDomainAndTextsByContent) {
  char name[] = "n";
  char otherName[] = "m";
  // Holds the marker's characters at another address, so a comparison by pointer would call the
  // two different where one by content calls them equal.
  std::string markerText = DDS_QOS_ELEMENT_NAME_XML_CONFIG_MARKER;
  const Params base = DDS_PARTICIPANT_CONFIG_PARAMS_DEFAULT_VALUE;
  struct Case {
    const char *what;
    // Lambdas without captures convert to this plain function pointer, so the texts a change may
    // need come in as arguments.
    void (*change)(Params *, char *, char *, char *);
    bool equal;
  };
  const Case cases[] = {
      {"the same", [](Params *, char *, char *, char *) {}, true},
      {"a heap-like copy of a marker",
       [](Params *p, char *, char *, char *marker) { p->participant_qos_profile_name = marker; }, true},
      {"another domain", [](Params *p, char *, char *, char *) { p->domain_id = 5; }, false},
      {"a null name", [](Params *p, char *, char *, char *) { p->participant_name = nullptr; }, false},
      {"another text", [](Params *p, char *n, char *, char *) { p->domain_entity_qos_library_name = n; }, false},
  };
  for (const Case &c : cases) {
    // Each case changes a new copy of the default, so one row's change can't carry over into the
    // next.
    Params changed = base;
    c.change(&changed, name, otherName, markerText.data());
    EXPECT_EQ(DDS_DomainParticipantConfigParams_t_equals(&base, &changed) != 0, c.equal) << c.what;
    // The same pair with its sides exchanged: a null name, for example, must make the records
    // unequal whether it stands on the left or on the right.
    EXPECT_EQ(DDS_DomainParticipantConfigParams_t_equals(&changed, &base) != 0, c.equal) << c.what;
  }
  // Two null records count as equal, while a record and a null do not.
  EXPECT_TRUE(DDS_DomainParticipantConfigParams_t_equals(nullptr, nullptr));
  EXPECT_FALSE(DDS_DomainParticipantConfigParams_t_equals(&base, nullptr));
}

// A copy whose field allocation fails reports it: null, and the destination is still finalizable
// (no leak, no double free).
TEST(ParticipantConfigParamsTest, CopyWithAFailedFieldGivesNullAndStaysFinalizable) {
  ASSERT_TRUE(g_monitoring);
  // Arrays on the stack, so the source adds nothing to the heap count and needs no finalizing.
  char a[] = "participant", b[] = "plib", c[] = "pprof", d[] = "elib", e[] = "eprof";
  Params src = emptyParams();
  src.domain_id = 5;
  src.participant_name = a;
  src.participant_qos_library_name = b;
  src.participant_qos_profile_name = c;
  src.domain_entity_qos_library_name = d;
  src.domain_entity_qos_profile_name = e;
  const int64_t before = heapBlocksInUse();
  // A run without failures first counts the allocations of one copy: five, one for each text. That
  // count is then the bound of the loop that makes them fail.
  const int64_t made = countAllocations([&] {
    Params dst = emptyParams();
    EXPECT_EQ(DDS_DomainParticipantConfigParams_t_copy(&dst, &src), &dst);
    EXPECT_TRUE(DDS_DomainParticipantConfigParams_t_equals(&dst, &src));
    DDS_DomainParticipantConfigParams_t_finalize(&dst);
  });
  EXPECT_EQ(made, 5);
  // Each pass fails another allocation, 0 to 4, so the copy breaks off once at each of its five
  // texts.
  for (int64_t n = 0; n < made; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    // Starting from markers is the harder case: after a failed copy the record may hold a mixture
    // of texts, and finalize has to tell what it owns from what it doesn't.
    Params dst = DDS_PARTICIPANT_CONFIG_PARAMS_DEFAULT_VALUE;
    // Starts as non-null, so that a null afterwards can only have come from the copy.
    Params *result = &dst;
    ApiLogCapture log;
    ASSERT_TRUE(failAllocation(n, [&] { result = DDS_DomainParticipantConfigParams_t_copy(&dst, &src); }));
    EXPECT_EQ(result, nullptr);
    EXPECT_TRUE(log.contains("ERROR: Failed to copy")) << log.text();
    // The domain id arrives even though a text failed: a failed copy leaves the destination partly
    // changed, not as it was.
    EXPECT_EQ(dst.domain_id, 5);
    DDS_DomainParticipantConfigParams_t_finalize(&dst);
    // Checked in every pass, since a string left behind by a copy that failed late, say at n = 4,
    // would not show at n = 0.
    EXPECT_EQ(heapBlocksInUse(), before);
  }
}

// ---------------------------------------------------------------------------------------------
// From a profile
// ---------------------------------------------------------------------------------------------

class ParticipantWithProfileTest : public XmlConfigFixture {
 protected:
  // A failed ASSERT in here returns from this helper only; callers wrap the call in
  // ASSERT_NO_FATAL_FAILURE so that the test stops too.
  void loadProfiles() {
    ASSERT_NO_FATAL_FAILURE(load(R"(<qos_library name="Q">
      <qos_profile name="Default" is_default_qos="true">)" + testParticipantQos("from-default") + R"(</qos_profile>
      <qos_profile name="Other">)" + testParticipantQos("from-other") + R"(</qos_profile>
      <participant_qos name="Bare"><participant_name><name>bare</name></participant_name></participant_qos>
      <datawriter_qos name="WriterOnly"/>
    </qos_library>
    <qos_library name="Elsewhere"><qos_profile name="X"/></qos_library>)"));
    // With this default profile a null profile name still finds a QoS, though the next step takes
    // the default library away.
    ASSERT_EQ(DDS_DomainParticipantFactory_set_default_profile(factory_, "Q", "Default"), DDS_RETCODE_OK);
    // Only a default library stands for a null library name.
    ASSERT_EQ(DDS_DomainParticipantFactory_set_default_library(factory_, nullptr), DDS_RETCODE_OK);
  }
  DDS_DomainParticipant *withProfile(const char *library, const char *profile) {
    DDS_DomainParticipant *p = DDS_DomainParticipantFactory_create_participant_with_profile(
        factory_, 0, library, profile, nullptr, DDS_STATUS_MASK_NONE);
    keep(p);
    return p;
  }
  // True when another thread can take the factory lock within a few seconds.
  bool lockIsFree() {
    // The lock is tried on a thread of its own, so that a lock the test thread still held would
    // not count as free.
    auto taken = std::async(std::launch::async, [this] {
      if (DDS_DomainParticipantFactory_lockI(factory_) != DDS_RETCODE_OK) return false;
      return DDS_DomainParticipantFactory_unlockI(factory_) == DDS_RETCODE_OK;
    });
    return taken.wait_for(std::chrono::seconds(5)) == std::future_status::ready && taken.get();
  }
};

TEST_F(ParticipantWithProfileTest, ProfileNamesChooseTheQos) {
  ASSERT_NO_FATAL_FAILURE(loadProfiles());
  struct Case {
    const char *library;
    const char *profile;
    const char *name;  // the participant's name, or null when creation fails
  };
  const Case cases[] = {
      {"Q", "Other", "from-other"},
      // No profile: the default profile in its own library, whatever library is given.
      {"Elsewhere", nullptr, "from-default"},
      {nullptr, nullptr, "from-default"},
      // A participant QoS element of the library.
      {"Q", "Bare", "bare"},
      // Neither a profile nor a participant QoS: the built-in default QoS, no name.
      {"Q", "WriterOnly", "(none)"},
      {"Q", "Missing", nullptr},
  };
  // Each source of QoS carries a different participant name, so the name of the participant made
  // tells which one was chosen: Q with Other gives "from-other", while Elsewhere with no profile
  // gives "from-default".
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.library ? c.library : "null") + "::" + (c.profile ? c.profile : "null"));
    ApiLogCapture log;
    DDS_DomainParticipant *p = withProfile(c.library, c.profile);
    if (c.name == nullptr) {
      EXPECT_EQ(p, nullptr);
      // The message is spelled out for Q::Missing, the only row that expects a failure; another
      // failing row would need a text of its own.
      EXPECT_TRUE(log.contains("ERROR: Profile 'Q::Missing' not found")) << log.text();
    } else {
      ASSERT_NE(p, nullptr) << log.text();
      EXPECT_EQ(participantName(p), c.name);
    }
    // Checked after the failed creation as well as the successful ones, since an early return is
    // where a lock is easily left held.
    EXPECT_TRUE(lockIsFree());
  }
}

TEST_F(ParticipantWithProfileTest, NoDefaultLibraryFailsWithTheLockFree) {
  ASSERT_NO_FATAL_FAILURE(loadProfiles());
  // Confirms the premise: without a default library, a null library name beside a named profile
  // has nothing to stand for it.
  ASSERT_EQ(DDS_DomainParticipantFactory_get_default_library(factory_), nullptr);
  ApiLogCapture log;
  EXPECT_EQ(withProfile(nullptr, "Other"), nullptr);
  EXPECT_TRUE(log.contains("ERROR: library not found")) << log.text();
  EXPECT_TRUE(lockIsFree());
  EXPECT_EQ(participantCount(), 0);
  // Called directly because withProfile passes the fixture's factory, and here the factory itself
  // is null.
  EXPECT_EQ(DDS_DomainParticipantFactory_create_participant_with_profile(nullptr, 0, "Q", "Other", nullptr,
                                                                         DDS_STATUS_MASK_NONE),
            nullptr);
}

// ---------------------------------------------------------------------------------------------
// From a configuration
// ---------------------------------------------------------------------------------------------

class ParticipantFromConfigTest : public XmlConfigFixture {
 protected:
  // P leaves naming to the configuration, Named carries the text "EntityName", and Roled gives a
  // role but no name. The profile Real is there for the parameters that replace the
  // configuration's QoS.
  void loadConfigurations() {
    ASSERT_NO_FATAL_FAILURE(load(R"(<qos_library name="Q">
        <qos_profile name="Real">)" + testParticipantQos("from-profile") + R"(</qos_profile></qos_library>
      <domain_participant_library name="L">
        <domain_participant name="P" domain_ref="DL::D">)" + testParticipantQos() + R"(</domain_participant>
        <domain_participant name="Named" domain_ref="DL::D">)" + testParticipantQos("EntityName") + R"(
        </domain_participant>
        <domain_participant name="Roled" domain_ref="DL::D">)" +
                                 testParticipantQos(nullptr, "<participant_name><role_name>keeper</role_name>"
                                                             "</participant_name>") + R"(
        </domain_participant>
      </domain_participant_library>)"));
  }
};

TEST_F(ParticipantFromConfigTest, DomainNameAndRoleComeFromTheConfiguration) {
  ASSERT_NO_FATAL_FAILURE(loadConfigurations());
  DDS_DomainParticipant *p = DDS_DomainParticipantFactory_create_participant_from_config(factory_, "L::P");
  keep(p);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(DDS_DomainParticipant_get_domain_id(p), 3);
  EXPECT_EQ(participantName(p), "P");
  // The configuration gives no role either, so the element's name serves for both.
  EXPECT_EQ(participantRoleName(p), "P");
  // A second one takes the next free name; "EntityName" in the QoS asks for the composed one too.
  DDS_DomainParticipant *second = fromConfig("L::P");
  ASSERT_NE(second, nullptr);
  // The first participant still exists and holds "P", so the composed name gets the suffix "#1".
  EXPECT_EQ(participantName(second), "P#1");
  DDS_DomainParticipant *named = fromConfig("L::Named");
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(participantName(named), "Named");
}

TEST_F(ParticipantFromConfigTest, ParametersOverrideDomainNameAndQos) {
  ASSERT_NO_FATAL_FAILURE(loadConfigurations());
  char explicitName[] = "chosen";
  char library[] = "Q";
  char profile[] = "Real";
  // The record's text fields are pointers to non-const char, hence the cast; the address must stay
  // that of the marker.
  char *qosMarker = const_cast<char *>(DDS_QOS_ELEMENT_NAME_XML_CONFIG_MARKER);
  struct Case {
    const char *what;
    DDS_Long domain;
    char *name;
    char *participantLibrary;
    char *participantProfile;
    DDS_Long wantDomain;
    const char *wantName;
    const char *wantNote;  // a text the log must hold, or null
  };
  // Domain -1 keeps the configuration's 3, while 5 replaces it. A real library and profile replace
  // the QoS and bring the name "from-profile"; a marker in either place, as in the last row, keeps
  // the configuration's QoS and the name "P".
  const Case cases[] = {
      {"domain -1", -1, nullptr, qosMarker, qosMarker, 3, "P", nullptr},
      {"domain 5", 5, nullptr, qosMarker, qosMarker, 5, "P", nullptr},
      {"explicit name", -1, explicitName, qosMarker, qosMarker, 3, "chosen", nullptr},
      {"both QoS names real", -1, nullptr, library, profile, 3, "from-profile", nullptr},
      {"marker beside a real profile", -1, nullptr, qosMarker, profile, 3, "P",
       "The content of participant_qos_profile_name will be ignored"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Starting from the default keeps the two entity QoS names at their markers, so only the four
    // fields set below vary.
    Params params = DDS_PARTICIPANT_CONFIG_PARAMS_DEFAULT_VALUE;
    params.domain_id = c.domain;
    params.participant_name = c.name;
    params.participant_qos_library_name = c.participantLibrary;
    params.participant_qos_profile_name = c.participantProfile;
    ApiLogCapture log;
    DDS_DomainParticipant *p = fromConfig("L::P", &params);
    ASSERT_NE(p, nullptr) << log.text();
    EXPECT_EQ(DDS_DomainParticipant_get_domain_id(p), c.wantDomain);
    EXPECT_EQ(participantName(p), c.wantName);
    if (c.wantNote != nullptr) {
      EXPECT_TRUE(log.contains(c.wantNote)) << log.text();
    }
    // Taken off the fixture's list before it is dropped by hand, so it isn't dropped twice.
    // Dropping it in each round also frees the name "P"; otherwise the next round would get "P#1".
    participants_.pop_back();
    drop(p);
  }
}

// An explicit name is taken as it is, even when a participant already has it; a role name of the
// configuration's QoS stays, else the role is the configuration element's name.
TEST_F(ParticipantFromConfigTest, ExplicitNamesAndRoleNames) {
  ASSERT_NO_FATAL_FAILURE(loadConfigurations());
  char explicitName[] = "P";
  Params params = DDS_PARTICIPANT_CONFIG_PARAMS_DEFAULT_VALUE;
  params.participant_name = explicitName;
  DDS_DomainParticipant *first = fromConfig("L::P");
  ASSERT_NE(first, nullptr);
  // Made while the first still holds "P": the explicit name gets no "#1", unlike a composed one.
  DDS_DomainParticipant *second = fromConfig("L::P", &params);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(participantName(first), "P");
  EXPECT_EQ(participantName(second), "P");
  EXPECT_EQ(participantRoleName(second), "P");
  // Only the role comes from the QoS here, so the name falls back to the element's, "Roled", while
  // the role stays "keeper".
  DDS_DomainParticipant *roled = fromConfig("L::Roled");
  ASSERT_NE(roled, nullptr);
  EXPECT_EQ(participantName(roled), "Roled");
  EXPECT_EQ(participantRoleName(roled), "keeper");
}

TEST_F(ParticipantFromConfigTest, WhatIsNotAParticipantConfigurationGivesNull) {
  ASSERT_NO_FATAL_FAILURE(loadConfigurations());
  ApiLogCapture log;
  // Q exists but is a QoS library, which is reported differently from L::Nothing below, a name
  // that finds no element.
  EXPECT_EQ(fromConfig("Q"), nullptr);
  EXPECT_TRUE(log.contains("the element 'Q' is not a participant configuration")) << log.text();
  EXPECT_EQ(fromConfig("L::Nothing"), nullptr);
  EXPECT_TRUE(log.contains("ERROR: Profile library 'L::Nothing' not found")) << log.text();
  EXPECT_EQ(fromConfig(nullptr), nullptr);
  // Null parameters are an error; they don't stand for the default record.
  EXPECT_EQ(DDS_DomainParticipantFactory_create_participant_from_config_w_params(factory_, "L::P", nullptr), nullptr);
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: params"));
  EXPECT_EQ(participantCount(), 0);
}

}  // namespace
}  // namespace korvane::test
