// The participant's side of its contained entities' defaults that the publisher and subscriber
// creation and the participant's deletion use.
#pragma once

#include "korvane/dds_participant_default_qos.h"

// The writer (reader) default's profile reference for a new publisher (subscriber): the mode flag
// into from_profile; the strings library and profile hold are freed and replaced by copies of the
// reference (null in value mode). OK, or OUT_OF_RESOURCES ("library name", "profile name").
DDS_ReturnCode_t DDS_DomainParticipant_get_default_datawriter_qos_profile_infoI(DDS_DomainParticipant *self,
                                                                                DDS_Long *from_profile,
                                                                                char **library, char **profile);
DDS_ReturnCode_t DDS_DomainParticipant_get_default_datareader_qos_profile_infoI(DDS_DomainParticipant *self,
                                                                                DDS_Long *from_profile,
                                                                                char **library, char **profile);
// Frees the nine default names (participant deletion; idempotent).
void DDS_DomainParticipant_free_default_namesI(DDS_DomainParticipant *self);
