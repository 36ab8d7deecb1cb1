// What a data writer offers around the fate of its samples: waits until the matched reliable
// readers acknowledged them (all, or one sample) or until the asynchronous publisher sent them,
// whether one sample was acknowledged by the application-acknowledging readers, the manual
// liveliness assertion, and the number of samples of one history session.
#pragma once

#include "korvane/dds_time.h"
#include "korvane/dds_types.h"

struct DDS_DataWriter;

// Blocks until the samples written so far are acknowledged by every matched reliable reader, or
// timeout passes (TIMEOUT). A writer with nothing outstanding answers OK at once.
DDS_ReturnCode_t DDS_DataWriter_wait_for_acknowledgments(DDS_DataWriter *self, const DDS_Duration_t *timeout);
// Blocks until the asynchronous publisher sent the samples written so far, or timeout passes.
DDS_ReturnCode_t DDS_DataWriter_wait_for_asynchronous_publishing(DDS_DataWriter *self,
                                                                 const DDS_Duration_t *timeout);
// Blocks until the sample of identity is acknowledged, or timeout passes. The automatic and the
// unknown identity name no sample: BAD_PARAMETER.
DDS_ReturnCode_t DDS_DataWriter_wait_for_sample_acknowledgment(DDS_DataWriter *self,
                                                               const DDS_SampleIdentity_t *identity,
                                                               const DDS_Duration_t *timeout);
// Whether every application-acknowledging reader acknowledged the sample of identity.
DDS_ReturnCode_t DDS_DataWriter_is_sample_app_acknowledged(DDS_DataWriter *self, DDS_Boolean *is_app_ack,
                                                           const DDS_SampleIdentity_t *identity);
// Asserts the writer's liveliness, as a write would.
DDS_ReturnCode_t DDS_DataWriter_assert_liveliness(DDS_DataWriter *self);
// The number of samples the writer history keeps for the history session session_id.
DDS_ReturnCode_t DDS_DataWriter_get_session_sample_count(DDS_DataWriter *self, DDS_Long *count,
                                                         DDS_Long session_id);
