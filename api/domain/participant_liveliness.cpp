/*
 * Creates, enables, stops and destroys two channels of a participant, one for liveliness and one
 * for locator pings, each held as a pointer in a small record. Initialization turns the QoS into a
 * property structure, adds the service id and hands both to the presentation layer's constructor.
 * A null channel afterwards means there is nothing to run or free. The expected order is
 * initialize, enable, shutdown, finalize; shutdown and finalize accept an empty record, so they
 * can follow a failed initialization. Enable and shutdown pass the channel function, the log
 * message and the method name to one shared runner.
 */
#include "api/domain/participant_liveliness.h"

#include "api/base/api_log.h"
#include "api/domain/domain_log.h"
#include "api/domain/domain_participant.h"
#include "api/domain/participant_channel_steps.h"
#include "api/domain/participant_properties.h"
#include "api/qos/participant_qos_conversions.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_time.h"
#include "presentation/participant/inter_participant_channel.h"
#include "presentation/participant/locator_ping_channel.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
constexpr const char *kAutoEnableLiveliness = "dds.domain_participant.auto_enable_liveliness";
// The longest assert and change-detection period: 365 days.
constexpr DDS_Long kMaxPeriodSeconds = 31536000;

// Between 1 ns and 365 days, both included.
bool isPeriodInRange(const DDS_Duration_t &period) {
  // Seconds come first, then nanoseconds. {0, 1} makes a zero period fail, and {31536000, 0} is
  // 365 * 86400 s, so exactly 31536000 s passes while one nanosecond more does not. An infinite
  // duration lies above the upper bound and fails as well.
  const DDS_Duration_t shortest{0, 1};
  const DDS_Duration_t longest{kMaxPeriodSeconds, 0};
  return DDS_Duration_compare(&period, &shortest) >= 0 && DDS_Duration_compare(&period, &longest) <= 0;
}
}  // namespace

DDS_ReturnCode_t DDS_DomainParticipantLiveliness_initialize(DDS_DomainParticipantLiveliness *self,
                                                            const DDS_DomainParticipantQos *qos, DDS_Long serviceId,
                                                            PRESParticipant *participant, COMMENDFacade *facade,
                                                            REDAExclusiveArea *readerGroupEA,
                                                            REDAExclusiveArea *writerGroupEA, REDAWorker *worker) {
  static const char *const METHOD = "DDS_DomainParticipantLiveliness_initialize";
  // The condition given to the check is the one that makes it fail, not the one that must hold;
  // the last argument is the statement run in that case.
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_RETCODE_ERROR);
  DDSLog_precondition(SUB, METHOD, qos == ((void *)0), return DDS_RETCODE_ERROR);
  // Cleared before the conversion can fail, so that shutdownI and finalizeI find an empty record
  // instead of an unset pointer.
  self->channel = nullptr;
  // Stored in the record because get_qos answers from here and not from the channel. It is set
  // before the conversion, so it is valid even when no channel gets made.
  self->keptResourceLimit = qos->resource_limits.inter_participant_data_max_length;
  PRESInterParticipantProperty property;
  PRESInterParticipantProperty_initialize(&property);
  // Each failing part is logged by the conversion; a channel built from a policy it could not
  // take would run with settings nobody asked for, so the creation fails.
  if (DDS_DomainParticipantQos_to_liveliness_property(qos, &property) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "liveliness");
    return DDS_RETCODE_ERROR;
  }
  // Written after the conversion, so the caller's id stands whatever the conversion put in the
  // property.
  property.serviceId = serviceId;
  self->channel = PRESInterParticipant_new(participant, facade, readerGroupEA, writerGroupEA, &property, worker);
  if (self->channel == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "liveliness");
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

// A missing channel is an error here, unlike in shutdownI and finalizeI: enabling needs a channel
// that initialize made. The participant parameter is unnamed because it is not needed.
DDS_ReturnCode_t DDS_DomainParticipantLiveliness_enableI(DDS_DomainParticipantLiveliness *self,
                                                         DDS_DomainParticipant *, REDAWorker *worker) {
  static const char *const METHOD = "DDS_DomainParticipantLiveliness_enableI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0) || self->channel == ((void *)0), return DDS_RETCODE_ERROR);
  return DDS_DomainParticipantChannel_runI(PRESInterParticipant_enable, self->channel, worker,
                                           &QEX_LOG_ENABLE_FAILURE_s, "liveliness", METHOD);
}

DDS_ReturnCode_t DDS_DomainParticipantLiveliness_shutdownI(DDS_DomainParticipantLiveliness *self,
                                                           REDAWorker *worker) {
  static const char *const METHOD = "DDS_DomainParticipantLiveliness_shutdownI";
  // A participant whose creation stopped before this channel was made has nothing to shut down, so
  // that counts as success. The channel pointer is left in place after a shutdown, since finalizeI
  // still has to delete it.
  if (self == nullptr || self->channel == nullptr) {
    return DDS_RETCODE_OK;
  }
  return DDS_DomainParticipantChannel_runI(PRESInterParticipant_shutdown, self->channel, worker,
                                           &QEX_LOG_DESTRUCTION_FAILURE_s, "liveliness", METHOD);
}

void DDS_DomainParticipantLiveliness_finalizeI(DDS_DomainParticipantLiveliness *self, REDAWorker *) {
  if (self == nullptr || self->channel == nullptr) {
    return;
  }
  PRESInterParticipant_delete(self->channel);
  // Forgetting the pointer makes a second finalizeI return at once and a later shutdownI report
  // success, instead of using a deleted channel.
  self->channel = nullptr;
}

// Writes this one limit into qos and leaves its other fields as they are. Neither pointer is
// checked, so both must be valid.
void DDS_DomainParticipantLiveliness_get_qos(DDS_DomainParticipantLiveliness *self, DDS_DomainParticipantQos *qos,
                                             REDAWorker *) {
  qos->resource_limits.inter_participant_data_max_length = self->keptResourceLimit;
}

DDS_Boolean DDS_DomainParticipantLiveliness_is_auto_enabledI(const DDS_PropertyQosPolicy *property) {
  return DDS_DomainParticipant_get_boolean_propertyI(property, kAutoEnableLiveliness, DDS_BOOLEAN_TRUE,
                                                     DDS_BOOLEAN_FALSE);
}

// Null arguments are tested together and give BAD_PARAMETER, whereas the liveliness counterpart
// answers ERROR for a null record or QoS.
DDS_ReturnCode_t DDS_DomainParticipantLocatorPing_initialize(DDS_DomainParticipantLocatorPing *self,
                                                             const DDS_DomainParticipantQos *qos, DDS_Long serviceId,
                                                             PRESParticipant *participant, COMMENDFacade *facade,
                                                             REDAExclusiveArea *readerGroupEA,
                                                             REDAExclusiveArea *writerGroupEA, REDAWorker *worker) {
  static const char *const METHOD = "DDS_DomainParticipantLocatorPing_initialize";
  if (DDS_DomainParticipantChannel_argumentsMissingI(METHOD, self, qos, participant, facade, readerGroupEA,
                                                     writerGroupEA, worker)) {
    return DDS_RETCODE_BAD_PARAMETER;
  }
  // Set before the period checks, so a rejected period leaves a record that shutdownI and
  // finalizeI treat as empty.
  self->channel = nullptr;
  PRESLocatorPingChannelProperty property{};
  property.serviceId = serviceId;
  // The service id is already in the property at this point, so this conversion has to leave it
  // alone. The two periods are filled in afterwards, once each has passed its range check.
  DDS_DomainParticipantQos_to_locator_ping_property(qos, &property);
  const DDS_DiscoveryConfigQosPolicy &config = qos->discovery_config;
  // Checked before the conversion to NTP time, so an out-of-range period does not reach the
  // channel. {0, 0} is below 1 ns and returns ERROR with the field named in the log; {10, 0}
  // passes.
  if (!isPeriodInRange(config.locator_reachability_assert_period)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_INCONSISTENT_POLICY_s, "locator_reachability_assert_period");
    return DDS_RETCODE_ERROR;
  }
  // An NTP fraction unit is 2^-32 s, about 0.23 ns, so the shortest period allowed can still be
  // expressed in that format.
  DDS_Duration_to_ntp_time(&config.locator_reachability_assert_period, &property.assertPeriod);
  // Each period is judged on its own; no order between the two is required here.
  if (!isPeriodInRange(config.locator_reachability_change_detection_period)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_INCONSISTENT_POLICY_s, "locator_reachability_change_detection_period");
    return DDS_RETCODE_ERROR;
  }
  DDS_Duration_to_ntp_time(&config.locator_reachability_change_detection_period, &property.changeDetectionPeriod);
  self->channel =
      PRESLocatorPingChannel_new(participant, facade, readerGroupEA, writerGroupEA, &property, worker);
  if (self->channel == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "locator ping channel");
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DomainParticipantLocatorPing_enableI(DDS_DomainParticipantLocatorPing *self,
                                                          DDS_DomainParticipant *participant, REDAWorker *worker) {
  static const char *const METHOD = "DDS_DomainParticipantLocatorPing_enableI";
  DDSLog_precondition(SUB, METHOD, self == (0), return DDS_RETCODE_BAD_PARAMETER);
  // Has to follow the check of self, which this line dereferences.
  DDSLog_precondition(SUB, METHOD, self->channel == (0), return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_precondition(SUB, METHOD, participant == (0), return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_precondition(SUB, METHOD, worker == (0), return DDS_RETCODE_BAD_PARAMETER);
  return DDS_DomainParticipantChannel_runI(PRESLocatorPingChannel_enable, self->channel, worker,
                                           &QEX_LOG_ENABLE_FAILURE_s, "locator ping channel", METHOD);
}

DDS_ReturnCode_t DDS_DomainParticipantLocatorPing_suspendI(DDS_DomainParticipantLocatorPing *self) {
  if (self == nullptr) {
    return DDS_RETCODE_BAD_PARAMETER;
  }
  // The conjunction is the whole condition of the conditional operator, and it stops at a null
  // channel before the call. A missing channel and a refusal by the channel therefore give the
  // same ERROR.
  return self->channel != nullptr && PRESLocatorPingChannel_suspendPingI(self->channel) ? DDS_RETCODE_OK
                                                                                       : DDS_RETCODE_ERROR;
}

DDS_ReturnCode_t DDS_DomainParticipantLocatorPing_resumeI(DDS_DomainParticipantLocatorPing *self) {
  if (self == nullptr) {
    return DDS_RETCODE_BAD_PARAMETER;
  }
  return self->channel != nullptr && PRESLocatorPingChannel_resumePingI(self->channel) ? DDS_RETCODE_OK
                                                                                      : DDS_RETCODE_ERROR;
}

DDS_ReturnCode_t DDS_DomainParticipantLocatorPing_shutdownI(DDS_DomainParticipantLocatorPing *self,
                                                            REDAWorker *worker) {
  static const char *const METHOD = "DDS_DomainParticipantLocatorPing_shutdownI";
  if (self == nullptr || self->channel == nullptr) {
    return DDS_RETCODE_OK;
  }
  // Placed after the test for an empty record, so a participant without a ping channel can be shut
  // down without a worker.
  DDSLog_precondition(SUB, METHOD, worker == (0), return DDS_RETCODE_BAD_PARAMETER);
  return DDS_DomainParticipantChannel_runI(PRESLocatorPingChannel_shutdown, self->channel, worker,
                                           &QEX_LOG_DESTRUCTION_FAILURE_s, "locator ping channel", METHOD);
}

void DDS_DomainParticipantLocatorPing_finalizeI(DDS_DomainParticipantLocatorPing *self, REDAWorker *worker) {
  static const char *const METHOD = "DDS_DomainParticipantLocatorPing_finalizeI";
  if (self == nullptr || self->channel == nullptr) {
    return;
  }
  // Returning here leaves the channel in the record, so finalizeI can be called again with a
  // worker.
  DDSLog_precondition(SUB, METHOD, worker == (0), return);
  PRESLocatorPingChannel_delete(self->channel, worker);
  self->channel = nullptr;
}

DDS_ReturnCode_t DDS_DomainParticipant_suspend_locator_pingI(DDS_DomainParticipant *self) {
  static const char *const METHOD = "DDS_DomainParticipant_suspend_locator_pingI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  // The record is embedded in the participant, so its address is valid once self is. A participant
  // without a ping channel gets its ERROR from the null channel inside the record.
  return DDS_DomainParticipantLocatorPing_suspendI(&self->_locatorPing);
}

DDS_ReturnCode_t DDS_DomainParticipant_resume_locator_pingI(DDS_DomainParticipant *self) {
  static const char *const METHOD = "DDS_DomainParticipant_resume_locator_pingI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  return DDS_DomainParticipantLocatorPing_resumeI(&self->_locatorPing);
}
