// The participant's exclusive areas: made from the exclusive-area policy at creation, handed to
// the presentation participant, the publish/subscribe service and the table database, and
// destroyed last but one when the participant goes. The policy is immutable.
#pragma once

#include "api/domain/participant_modules.h"
#include "korvane/dds_thread_settings.h"
#include "korvane/dds_types.h"

struct REDAWorkerFactory;

// The table area at the policy's level (10 when it is -1), then the record area (20), the
// remote-endpoint and blocking areas (40) and the database area (50), or the table area for all
// four when the policy shares one area. 0, or OUT_OF_RESOURCES after undoing what was made.
DDS_ReturnCode_t DDS_DomainParticipantConcurrency_initialize(DDS_DomainParticipantConcurrency *self,
                                                             REDAWorkerFactory *workerFactory,
                                                             const DDS_ExclusiveAreaQosPolicy *qos);
// Destroys the areas (a shared area once) and clears the record; a null or cleared record does
// nothing.
void DDS_DomainParticipantConcurrency_finalize(DDS_DomainParticipantConcurrency *self,
                                               REDAWorkerFactory *workerFactory);
// True when the record, remote-endpoint, blocking and database areas are one area.
DDS_Boolean DDS_DomainParticipantConcurrency_is_sharedI(const DDS_DomainParticipantConcurrency *self);
// 0, or IMMUTABLE_POLICY naming each field that differs ("use_shared_exclusive_area", "level").
DDS_ReturnCode_t DDS_DomainParticipantConcurrency_set_qos(const DDS_DomainParticipantConcurrency *self,
                                                          const DDS_ExclusiveAreaQosPolicy *qos);
// DDS_DomainParticipantConcurrency_get_qos is declared with the participant record.
