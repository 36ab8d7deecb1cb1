// The participant's security entry points over a participant made of its sub-modules: without a
// suite nothing is asked of any plug-in; with an access-control plug-in standing in for a suite,
// the topic's data protection kind is the one the plug-in gives for the participant's permissions,
// and a refusal is an error; null arguments are refused with their names.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "api/domain/participant_security_hooks.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/domain/participant_factory_fixture.h"
#include "api/tests/domain/participant_modules_fixture.h"
#include "korvane/dds_domain_participant_factory_profiles.h"
#include "korvane/dds_trust_plugins.h"

namespace korvane::test {
namespace {

// What the access-control plug-in was asked, and what it answers.
struct AccessControlScript {
  // Counts the calls so that a test can prove the plug-in was left alone (0) or asked once (1).
  int calls = 0;
  DDS_PermissionsHandle permissions = nullptr;
  std::string topic;
  DDS_Long endpointKind = -1;
  bool zeroedOnEntry = false;
  bool accept = true;
  DDS_Long protectionKind = 0;
};
// The plug-in entry is a plain function pointer with no room for a fixture, so the script is
// reached through this global. SetUp points it at the fixture's script and TearDown clears it; the
// callback dereferences it unchecked, so it may run only between the two.
AccessControlScript *g_script = nullptr;

DDS_Boolean scriptedEndpointAttributes(TrustAccessControlPlugin *, DDS_EndpointTrustAttributes *attributes,
                                       DDS_PermissionsHandle permissions, const char *topic_name,
                                       DDS_Long endpoint_kind, DDS_SecurityException *) {
  AccessControlScript &s = *g_script;
  ++s.calls;
  s.permissions = permissions;
  // A null name is recorded as text because building a std::string from a null pointer is
  // undefined.
  s.topic = topic_name != nullptr ? topic_name : "(null)";
  s.endpointKind = endpoint_kind;
  // Has to be read before the writes below, or the callback would judge its own values instead of
  // what the caller handed in.
  s.zeroedOnEntry = !attributes->is_read_protected && !attributes->is_write_protected &&
                    !attributes->is_discovery_protected && !attributes->is_submessage_protected &&
                    attributes->payload_protection_kind == 0;
  attributes->is_read_protected = DDS_BOOLEAN_TRUE;
  // The attributes are filled in even when the answer is a refusal, so the refusal test can show
  // that a kind written by a refusing plug-in does not reach the caller.
  attributes->payload_protection_kind = s.protectionKind;
  return s.accept ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

class ParticipantSecurityHooksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    enterEmptyProfileDirectory();
    factory_ = DDS_DomainParticipantFactory_get_instance();
    ASSERT_NE(factory_, nullptr);
    DDS_DomainParticipantQos qos;
    DDS_DomainParticipantQos_initialize(&qos);
    ASSERT_EQ(DDS_DomainParticipantFactory_get_default_participant_qos(factory_, &qos), DDS_RETCODE_OK);
    // Zero seconds and 50000000 nanoseconds, that is 50 ms.
    qos.database.shutdown_cleanup_period = {0, 50000000};
    ASSERT_EQ(DDS_PropertyQosPolicyHelper_assert_property(
                  &qos.property, "dds.domain_participant.auto_enable_builtin_entities", "false", DDS_BOOLEAN_FALSE),
              DDS_RETCODE_OK);
    // The code is kept and asserted only after the QoS is finalized; an ASSERT placed here would
    // return from SetUp on failure and leak what the QoS holds.
    const DDS_ReturnCode_t rc = side_.create(factory_, 0, qos);
    DDS_DomainParticipantQos_finalize(&qos);
    ASSERT_EQ(rc, DDS_RETCODE_OK) << side_.failedStep();
    g_script = &script_;
  }
  void TearDown() override {
    // GoogleTest runs TearDown even after a fatal failure in SetUp, so there may be no
    // participant. The stub suite is taken out before the modules are destroyed: all its entries
    // but one are null, and the permissions handle is just the address of an int in this fixture.
    if (side_.participant() != nullptr) {
      side_.participant()->_trustPlugins.trustPlugins = nullptr;
      side_.presentationParticipant()->_security.permissionsHandle = nullptr;
    }
    g_script = nullptr;
    // The modules were created with the factory, so they go before the factory instance is
    // finalized.
    side_.destroy();
    EXPECT_EQ(DDS_DomainParticipantFactory_finalize_instance(), DDS_RETCODE_OK);
  }
  // A suite of which only access control's endpoint attributes answer.
  void installSuite() {
    suite_.access_control.get_endpoint_sec_attributes = scriptedEndpointAttributes;
    // Both pointers are written straight into the participant's sub-modules. The suite pointer is
    // what turns security on for the participant; the permissions handle is what the plug-in later
    // receives.
    side_.participant()->_trustPlugins.trustPlugins = &suite_;
    side_.presentationParticipant()->_security.permissionsHandle = &permissionsCell_;
  }

  DDS_DomainParticipantFactory *factory_ = nullptr;
  ParticipantModules side_;
  AccessControlScript script_;
  TrustPluginSuite suite_{};
  // Only its address matters: it gives the tests a handle they can recognise.
  int permissionsCell_ = 0;
};

TEST_F(ParticipantSecurityHooksTest, WithoutASuiteTheProtectionKindIsZeroAndNoPluginIsAsked) {
  DDS_DomainParticipant *p = side_.participant();
  EXPECT_FALSE(DDS_DomainParticipant_is_security_enabledI(p));
  EXPECT_FALSE(DDS_DomainParticipant_is_security_enabledI(nullptr));
  // Starts at 7, so the 0 expected below shows that the call wrote the result and did not merely
  // leave it.
  DDS_Long kind = 7;
  EXPECT_EQ(DDS_DomainParticipant_get_topic_data_protection_kindI(p, &kind, "Plain"), DDS_RETCODE_OK);
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(script_.calls, 0);
}

TEST_F(ParticipantSecurityHooksTest, WithASuiteTheProtectionKindIsTheAccessControlPluginsAnswer) {
  installSuite();
  DDS_DomainParticipant *p = side_.participant();
  EXPECT_TRUE(DDS_DomainParticipant_is_security_enabledI(p));
  script_.protectionKind = 3;
  DDS_Long kind = -5;
  EXPECT_EQ(DDS_DomainParticipant_get_topic_data_protection_kindI(p, &kind, "Guarded"), DDS_RETCODE_OK);
  EXPECT_EQ(kind, 3);
  EXPECT_EQ(script_.calls, 1);
  // The handle is compared by address: it went in through the presentation participant and has to
  // come out at the plug-in unchanged.
  EXPECT_EQ(script_.permissions, &permissionsCell_);
  EXPECT_EQ(script_.topic, "Guarded");
  // The script starts at -1, so this value can only have come from the call.
  EXPECT_EQ(script_.endpointKind, 1);
  EXPECT_TRUE(script_.zeroedOnEntry);

  // A refusal is an error after its message; the kind stays the 0 it was reset to.
  script_.accept = false;
  // The script still answers kind 3, so of the three possible outcomes 9 would mean untouched, 3
  // the refused answer leaking through, and 0 the reset.
  kind = 9;
  ApiLogCapture log;
  EXPECT_EQ(DDS_DomainParticipant_get_topic_data_protection_kindI(p, &kind, "Guarded"), DDS_RETCODE_ERROR);
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(log.count("!get topic security attributes"), 1) << log.text();
}

TEST_F(ParticipantSecurityHooksTest, NullArgumentsAreRefusedWithTheirNames) {
  DDS_DomainParticipant *p = side_.participant();
  DDS_Long kind = 4;
  DDS_GUID_t guid{};
  REDABuffer buffer{};
  PRESSecurityOctets octets{};
  struct Row {
    const char *what;
    std::function<bool()> call;
    const char *message;
  };
  // The rows run in order and share the locals by reference, so the kind of 4 must also survive
  // the first row for the third row's check to hold.
  const std::vector<Row> rows = {
      {"protection kind, null participant",
       [&] { return DDS_DomainParticipant_get_topic_data_protection_kindI(nullptr, &kind, "T") == DDS_RETCODE_BAD_PARAMETER; },
       "ERROR: Bad parameter: self"},
      {"protection kind, null kind",
       [&] { return DDS_DomainParticipant_get_topic_data_protection_kindI(p, nullptr, "T") == DDS_RETCODE_BAD_PARAMETER; },
       "ERROR: Bad parameter: protection_kind"},
      {"protection kind, null topic name (kind untouched)",
       [&] {
         // A missing argument is refused before the kind is reset, unlike a plug-in's refusal,
         // which leaves 0 behind.
         return DDS_DomainParticipant_get_topic_data_protection_kindI(p, &kind, nullptr) == DDS_RETCODE_BAD_PARAMETER &&
                kind == 4;
       },
       "ERROR: Bad parameter: topic_name"},
      {"signature size, null participant",
       [&] { return DDS_DomainParticipant_get_max_private_signature_sizeI(nullptr) == 0; },
       "!precondition: self == ((void *)0)"},
      {"private signing, null participant",
       [&] { return !DDS_DomainParticipant_private_signI(nullptr, &buffer, &buffer); },
       "!precondition: self == ((void *)0)"},
      {"verification, null participant",
       [&] { return !DDS_DomainParticipant_verify_remote_participant_signed_dataI(nullptr, &guid, &octets, &octets); },
       "!precondition: self == ((void *)0)"},
      {"verification, null GUID",
       [&] { return !DDS_DomainParticipant_verify_remote_participant_signed_dataI(p, nullptr, &octets, &octets); },
       "!precondition: remote_participant_guid == ((void *)0)"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    // Each row has its own capture; several rows expect the same text, and a shared one would
    // count more than the single message wanted.
    ApiLogCapture log;
    EXPECT_TRUE(row.call());
    EXPECT_EQ(log.count(row.message), 1) << log.text();
  }
  EXPECT_EQ(script_.calls, 0);
}

}  // namespace
}  // namespace korvane::test
