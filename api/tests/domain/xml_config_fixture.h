// Participants made from XML configurations of one document the test writes: the process's
// factory with enabling off (nothing created here touches the network until a test enables it),
// the type "Lot" recorded as a user type, the test's participant QoS text for the documents, and
// a teardown that deletes what is left and finalizes the factory.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/domain/domain_participant.h"
#include "api/domain/participant_factory.h"
#include "api/tests/domain/factory_autoenable.h"
#include "api/tests/domain/participant_factory_fixture.h"
#include "api/tests/domain/participant_factory_profiles_fixture.h"
#include "api/tests/types/lot_type.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_domain_participant_factory_profiles.h"
#include "korvane/dds_participant_config_params.h"
#include "korvane/dds_participant_deletion.h"
#include "korvane/dds_participant_qos.h"
#include "testsupport/test_ports.h"

namespace korvane::test {

class XmlConfigFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.ready());
    base_ = claimTestPorts(39000, 64, 16);
    ASSERT_NE(base_, 0u) << "no free block of test ports";
    dir_.write("<dds/>\n");
    factory_ = DDS_DomainParticipantFactory_get_instance();
    ASSERT_NE(factory_, nullptr);
    ASSERT_NO_FATAL_FAILURE(setFactoryAutoenable(factory_, false));
    ASSERT_EQ(DDS_DomainParticipantFactory_register_type_support(factory_, &LotTypeSupport_register_type,
                                                                  LOT_TYPE_NAME),
              DDS_RETCODE_OK);
  }
  void TearDown() override {
    for (DDS_DomainParticipant *p : participants_) drop(p);
    participants_.clear();
    EXPECT_EQ(DDS_DomainParticipantFactory_finalize_instance(), DDS_RETCODE_OK);
  }

  // The participant QoS element of the test participants: the test block of ports, loopback only,
  // built-in entities off. name, when given, names the participant; more is added inside.
  std::string testParticipantQos(const char *name = nullptr, const std::string &more = "") const {
    std::string qos = "<participant_qos>" + more;
    if (name != nullptr) qos += std::string("<participant_name><name>") + name + "</name></participant_name>";
    qos += "<wire_protocol><rtps_well_known_ports><port_base>" + std::to_string(base_) +
           "</port_base></rtps_well_known_ports></wire_protocol>"
           "<property><value>"
           "<element><name>dds.domain_participant.auto_enable_builtin_entities</name><value>false</value></element>"
           "<element><name>dds.transport.UDPv4.builtin.parent.allow_interfaces</name><value>127.0.0.1</value>"
           "</element></value></property></participant_qos>";
    return qos;
  }
  // Writes <dds> with the type Lot, the domain DL::D (domain 3) and body, and loads it anew.
  void load(const std::string &body) {
    dir_.write(R"(<dds>
  <types><struct name="Lot"><member name="id" type="long" key="true"/>
    <member name="name" type="string" stringMaxLength="16"/></struct></types>
  <domain_library name="DL"><domain name="D" domain_id="3"/></domain_library>
)" + body + "\n</dds>\n");
    ASSERT_EQ(DDS_DomainParticipantFactory_reload_profiles(factory_), DDS_RETCODE_OK);
  }
  // A participant made from the configuration, kept for the teardown (null stays null).
  DDS_DomainParticipant *fromConfig(const char *name,
                                    const DDS_DomainParticipantConfigParams_t *params =
                                        &DDS_PARTICIPANT_CONFIG_PARAMS_DEFAULT_VALUE) {
    DDS_DomainParticipant *p =
        DDS_DomainParticipantFactory_create_participant_from_config_w_params(factory_, name, params);
    if (p != nullptr) participants_.push_back(p);
    return p;
  }
  void keep(DDS_DomainParticipant *p) {
    if (p != nullptr) participants_.push_back(p);
  }
  void drop(DDS_DomainParticipant *p) {
    EXPECT_EQ(DDS_DomainParticipant_delete_contained_entities(p), DDS_RETCODE_OK);
    EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, p), DDS_RETCODE_OK);
  }
  DDS_Long participantCount() {
    DDS_Long count = -1;
    EXPECT_EQ(DDS_DomainParticipantFactory_get_participant_count(factory_, &count), DDS_RETCODE_OK);
    return count;
  }

  ProfileDirectory dir_;
  uint32_t base_ = 0;
  DDS_DomainParticipantFactory *factory_ = nullptr;
  std::vector<DDS_DomainParticipant *> participants_;
};

// The names of a participant's QoS.
inline std::string participantName(DDS_DomainParticipant *p) {
  OwnedParticipantQos qos;
  if (DDS_DomainParticipant_get_qos(p, &qos.q) != DDS_RETCODE_OK) return "(error)";
  return qos.q.participant_name.name == nullptr ? "(none)" : qos.q.participant_name.name;
}
inline std::string participantRoleName(DDS_DomainParticipant *p) {
  OwnedParticipantQos qos;
  if (DDS_DomainParticipant_get_qos(p, &qos.q) != DDS_RETCODE_OK) return "(error)";
  return qos.q.participant_name.role_name == nullptr ? "(none)" : qos.q.participant_name.role_name;
}

}  // namespace korvane::test
