// Enabling a participant: automatic and given participant indexes, a later enabling after a
// failure once the participant counted as enabled, the message-size limit after an early
// configurator, and the on/off property reader enabling shares with type registration.
#include <gtest/gtest.h>

#include <string>

#include "api/builtin/builtin_entities.h"
#include "api/domain/participant_enable.h"
#include "api/domain/participant_properties.h"
#include "api/domain/topic.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/domain/participant_enable_fixture.h"
#include "netio/configurator.h"
#include "platform/heap.h"
#include "presentation/participant/participant_core.h"
#include "protocol/facade.h"
#include "rtps/generator.h"

namespace korvane::test {
namespace {

int32_t generatorMaximum(DDS_DomainParticipant *p) {
  MIGGeneratorProperty property{};
  EXPECT_EQ(1, MIGGenerator_getProperty(PRESParticipant_getFacade(p->_presentation._presentationParticipant)->generator,
                                         &property));
  return property.messageSizeMax;
}

void setGeneratorMaximum(DDS_DomainParticipant *p, int32_t size) {
  COMMENDFacade *facade = PRESParticipant_getFacade(p->_presentation._presentationParticipant);
  MIGGeneratorProperty property{};
  ASSERT_EQ(1, MIGGenerator_getProperty(facade->generator, &property));
  property.messageSizeMax = size;
  ASSERT_EQ(1, MIGGenerator_setProperty(facade->generator, &property));
}

int32_t smallestTransportMaximum(DDS_DomainParticipant *p) {
  int32_t size = 0;
  EXPECT_EQ(1, QEXNetioConfigurator_getMinMaxMessageSize(DDS_DomainParticipant_get_netio_configuratorI(p), nullptr,
                                                          &size, DDS_DomainParticipant_get_workerI(p)));
  return size;
}

TEST_F(ParticipantEnableTest, AutomaticIndexesZeroAndOneAndEnablingTwiceChangesNothing) {
  ApiLogCapture log;
  DDS_DomainParticipant *first = make();
  DDS_DomainParticipant *second = make();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(-1, first->_participantId.load());
  ASSERT_EQ(DDS_RETCODE_OK, enable(first)) << log.text();
  ASSERT_EQ(DDS_RETCODE_OK, enable(second)) << log.text();
  EXPECT_EQ(0, first->_participantId.load());
  EXPECT_EQ(1, second->_participantId.load());
  EXPECT_TRUE(DDS_Entity_is_enabled(&first->_entity));
  EXPECT_NE(0, first->_configurator.state);
  EXPECT_TRUE(DDS_DomainParticipantPresentation_are_entryports_reserved(&second->_presentation));
  // The index is chosen once for the participant's life.
  EXPECT_EQ(1, DDS_DomainParticipant_get_participant_indexI(second));

  log.clear();
  EXPECT_EQ(DDS_RETCODE_OK, enable(first));
  EXPECT_EQ(0, first->_participantId.load());
  EXPECT_FALSE(log.contains("is in use")) << log.text();
}

TEST_F(ParticipantEnableTest, GivenIndexInUseFailsWithItsMessageAndUndoesTheTransports) {
  DDS_DomainParticipant *first = make();
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(DDS_RETCODE_OK, enable(first));
  ASSERT_EQ(0, first->_participantId.load());

  qos_.wire_protocol.participant_id = 0;
  DDS_DomainParticipant *second = make();
  ASSERT_NE(second, nullptr);
  ApiLogCapture log;
  EXPECT_NE(DDS_RETCODE_OK, enable(second));
  EXPECT_TRUE(log.contains("Participant index 0 is in use. PLEASE SPECIFY A DIFFERENT PARTICIPANT INDEX."))
      << log.text();
  EXPECT_FALSE(DDS_Entity_is_enabled(&second->_entity));
  EXPECT_EQ(0, second->_configurator.state) << "a failure before the index undoes the transport configuration";
  EXPECT_FALSE(DDS_DomainParticipantPresentation_are_entryports_reserved(&second->_presentation));

  // With index 1 the same participant's enabling works.
  second->_participantId.store(1);
  EXPECT_EQ(DDS_RETCODE_OK, enable(second)) << log.text();
  EXPECT_EQ(1, second->_participantId.load());
}

// A topic that refuses to be enabled, planted in the built-in record: the built-in entities'
// enabling fails after the participant already counts as enabled.
DDS_ReturnCode_t refuseEnable(DDS_Entity *) { return DDS_RETCODE_OUT_OF_RESOURCES; }

TEST_F(ParticipantEnableTest, EnablingThatFailedLateStaysFailed) {
  setProperty("dds.domain_participant.auto_enable_builtin_entities", "Yes");
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  DDS_Topic refusing;
  refusing._entityPart = &refusing._entity;
  refusing._entity._enableFn = &refuseEnable;
  p->_builtin._builtinServiceRequestTopic = &refusing;

  ApiLogCapture log;
  EXPECT_EQ(DDS_RETCODE_ERROR, enable(p));
  EXPECT_TRUE(log.contains("built-in service request topic")) << log.text();
  EXPECT_TRUE(log.contains("builtin entities")) << log.text();
  EXPECT_TRUE(DDS_Entity_is_enabled(&p->_entity)) << "the presentation participant was enabled before the failure";
  // The participant is left as the failure left it; a later enabling does not report success.
  log.clear();
  EXPECT_EQ(DDS_RETCODE_ERROR, enable(p));
  EXPECT_TRUE(log.contains("an earlier enabling of this participant failed")) << log.text();
  p->_builtin._builtinServiceRequestTopic = nullptr;
}

TEST_F(ParticipantEnableTest, EarlyConfiguratorLimitsTheMessageSizeToo) {
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(0, p->_configurator.state);
  ASSERT_NO_FATAL_FAILURE(setGeneratorMaximum(p, 1 << 24));

  // What a writer created on the disabled participant does before it computes its locators.
  DDS_DomainParticipant_before_get_participant_indexI(p);
  ASSERT_NE(0, p->_configurator.state);
  const int32_t smallest = smallestTransportMaximum(p);
  ASSERT_GT(smallest, 0);
  ASSERT_LT(smallest, 1 << 24);
  EXPECT_EQ(smallest, generatorMaximum(p));
  EXPECT_EQ(0, DDS_DomainParticipant_get_participant_indexI(p));

  // Enabling skips the configurator and keeps the limit and the index.
  ASSERT_NO_FATAL_FAILURE(setGeneratorMaximum(p, 1 << 24));
  DDS_DomainParticipant_before_get_participant_indexI(p);
  EXPECT_EQ(1 << 24, generatorMaximum(p)) << "an enabled configurator is not enabled again";
  ASSERT_NO_FATAL_FAILURE(setGeneratorMaximum(p, smallest));
  ASSERT_EQ(DDS_RETCODE_OK, enable(p));
  EXPECT_EQ(smallest, generatorMaximum(p));
  EXPECT_EQ(0, p->_participantId.load());
}

TEST_F(ParticipantEnableTest, IndexOnDemandOfADisabledParticipantIsTheOneEnablingKeeps) {
  DDS_DomainParticipant *first = make();
  DDS_DomainParticipant *second = make();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  DDS_DomainParticipant_before_get_participant_indexI(second);
  EXPECT_EQ(0, DDS_DomainParticipant_get_participant_indexI(second));
  ASSERT_EQ(DDS_RETCODE_OK, enable(first));
  EXPECT_EQ(1, first->_participantId.load()) << "index 0 was taken by the disabled participant";
  ASSERT_EQ(DDS_RETCODE_OK, enable(second));
  EXPECT_EQ(0, second->_participantId.load());
}

TEST_F(ParticipantEnableTest, LivelinessOffLeavesItDisabledAndEnablingWorks) {
  setProperty("dds.domain_participant.auto_enable_liveliness", "FALSE");
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  ApiLogCapture log;
  ASSERT_EQ(DDS_RETCODE_OK, enable(p)) << log.text();
  EXPECT_FALSE(log.contains("liveliness")) << log.text();
}

// Each of the first allocations of an enabling failed in turn: the enabling fails or succeeds, but
// never reads the property list as absent (which would enable the built-in entities, whose steps
// fail the test here since they are off).
TEST_F(ParticipantEnableTest, EarlyAllocationFailuresNeverTurnTheBuiltinEntitiesOn) {
  for (int64_t n = 0; n < 12; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n) + " failed");
    DDS_DomainParticipant *p = make();
    ASSERT_NE(p, nullptr);
    ApiLogCapture log;
    QEXOsapiHeap_setFailureCountdown(n);
    const DDS_ReturnCode_t rc = enable(p);
    const bool failed = QEXOsapiHeap_getFailureCountdown() < 0;
    QEXOsapiHeap_setFailureCountdown(-1);
    EXPECT_TRUE(rc == DDS_RETCODE_OK || failed) << "an error without a failed allocation: " << log.text();
    sides_.clear();
  }
}

TEST(ParticipantBooleanProperty, ValuesAsEnablingAndTypeRegistrationReadThem) {
  struct Row {
    const char *value;  // null: the property is absent
    bool enablingReads;        // absent on, other values off
    bool registrationReads;    // absent on, other values on
  };
  const Row rows[] = {
      {nullptr, true, true}, {"true", true, true},  {"TRUE", true, true},   {"Yes", true, true},
      {"yes", true, true},   {"1", true, true},     {"FALSE", false, false}, {"No", false, false},
      {"0", false, false},   {"false", false, false}, {"off", false, true},  {"", false, true},
      {"2", false, true},    {"yes ", false, true}, {"truex", false, true},
  };
  const char *name = "dds.domain_participant.auto_enable_builtin_entities";
  for (const Row &row : rows) {
    SCOPED_TRACE(row.value == nullptr ? std::string("absent") : "\"" + std::string(row.value) + "\"");
    DDS_PropertyQosPolicy policy;
    if (row.value != nullptr) {
      ASSERT_EQ(DDS_RETCODE_OK, DDS_PropertyQosPolicyHelper_add_property(&policy, name, row.value, DDS_BOOLEAN_FALSE));
    }
    EXPECT_EQ(row.enablingReads,
              DDS_DomainParticipant_get_boolean_propertyI(&policy, name, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_FALSE) != 0);
    EXPECT_EQ(row.registrationReads,
              DDS_DomainParticipant_get_boolean_propertyI(&policy, name, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE) != 0);
  }
  EXPECT_FALSE(DDS_DomainParticipant_get_boolean_propertyI(nullptr, name, DDS_BOOLEAN_FALSE, DDS_BOOLEAN_TRUE));
}

}  // namespace
}  // namespace korvane::test
