// The participant's two thin channel owners: liveliness owns the inter-participant channel over
// which participants assert their liveliness, locator ping the channel that checks that a remote
// participant's locators are reachable. Each turns the participant QoS into its channel's
// property, hands over the participant's areas and maps the channel's results to return codes.
#pragma once

#include "api/domain/participant_modules.h"
#include "korvane/dds_domain_participant.h"
#include "korvane/dds_participant_qos.h"
#include "korvane/dds_types.h"

struct COMMENDFacade;
struct DDS_PropertyQosPolicy;

// Makes the channel from the QoS's liveliness conversions: 0, or ERROR (a failed conversion, after
// its log, or a channel that cannot be made); on failure channel stays null.
DDS_ReturnCode_t DDS_DomainParticipantLiveliness_initialize(DDS_DomainParticipantLiveliness *self,
                                                            const DDS_DomainParticipantQos *qos, DDS_Long serviceId,
                                                            PRESParticipant *participant, COMMENDFacade *facade,
                                                            REDAExclusiveArea *readerGroupEA,
                                                            REDAExclusiveArea *writerGroupEA, REDAWorker *worker);
DDS_ReturnCode_t DDS_DomainParticipantLiveliness_enableI(DDS_DomainParticipantLiveliness *self,
                                                         DDS_DomainParticipant *participant, REDAWorker *worker);
// 0 for a null record or one without channel.
DDS_ReturnCode_t DDS_DomainParticipantLiveliness_shutdownI(DDS_DomainParticipantLiveliness *self,
                                                           REDAWorker *worker);
void DDS_DomainParticipantLiveliness_finalizeI(DDS_DomainParticipantLiveliness *self, REDAWorker *worker);
// DDS_DomainParticipantLiveliness_get_qos is declared with the participant record.

// Whether enabling enables the liveliness channel: unless "dds.domain_participant.auto_enable_liveliness"
// is present and not true ("true" or "yes" in any letter case, or "1").
DDS_Boolean DDS_DomainParticipantLiveliness_is_auto_enabledI(const DDS_PropertyQosPolicy *property);

// The assert and change-detection periods must lie between 1 ns and 31536000 s: 0, ERROR or
// BAD_PARAMETER (a null argument).
DDS_ReturnCode_t DDS_DomainParticipantLocatorPing_initialize(DDS_DomainParticipantLocatorPing *self,
                                                             const DDS_DomainParticipantQos *qos, DDS_Long serviceId,
                                                             PRESParticipant *participant, COMMENDFacade *facade,
                                                             REDAExclusiveArea *readerGroupEA,
                                                             REDAExclusiveArea *writerGroupEA, REDAWorker *worker);
DDS_ReturnCode_t DDS_DomainParticipantLocatorPing_enableI(DDS_DomainParticipantLocatorPing *self,
                                                          DDS_DomainParticipant *participant, REDAWorker *worker);
DDS_ReturnCode_t DDS_DomainParticipantLocatorPing_suspendI(DDS_DomainParticipantLocatorPing *self);
DDS_ReturnCode_t DDS_DomainParticipantLocatorPing_resumeI(DDS_DomainParticipantLocatorPing *self);
DDS_ReturnCode_t DDS_DomainParticipantLocatorPing_shutdownI(DDS_DomainParticipantLocatorPing *self,
                                                            REDAWorker *worker);
void DDS_DomainParticipantLocatorPing_finalizeI(DDS_DomainParticipantLocatorPing *self, REDAWorker *worker);

// The participant's own entries to pausing and restarting locator pinging: BAD_PARAMETER for a
// null participant, ERROR when it has no locator ping channel or the channel refuses.
DDS_ReturnCode_t DDS_DomainParticipant_suspend_locator_pingI(DDS_DomainParticipant *self);
DDS_ReturnCode_t DDS_DomainParticipant_resume_locator_pingI(DDS_DomainParticipant *self);
