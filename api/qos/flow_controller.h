// Checks and presentation conversions of the flow-controller property.
#pragma once

#include "korvane/dds_flow_controller.h"
#include "presentation/participant/participant_flow_controllers.h"

// A period from 1 ns to one year or infinite; bytes_per_token unlimited, or above the
// participant's RTPS overhead (at least 1024 when it has none); max_tokens and
// tokens_added_per_period not 0. The first failure is logged.
DDS_Boolean DDS_FlowControllerProperty_is_consistentI(const DDS_FlowControllerProperty_t *property,
                                                      const DDS_DomainParticipant *participant);
// BAD_PARAMETER for an unknown scheduling policy (nothing written); negative counts become -1.
DDS_ReturnCode_t DDS_FlowControllerProperty_to_presentation_qos(const DDS_FlowControllerProperty_t *property,
                                                                PRESFlowControllerProperty *presentation);
// BAD_PARAMETER for an unknown presentation scheduling kind (nothing read).
DDS_ReturnCode_t DDS_FlowControllerProperty_from_presentation_qos(DDS_FlowControllerProperty_t *property,
                                                                  const PRESFlowControllerProperty *presentation);
