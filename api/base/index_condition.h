// The index condition: a read condition record whose presentation condition is an index
// condition of the presentation reader.
#pragma once

#include "api/pubsub/read_condition.h"
#include "korvane/dds_user_object.h"
#include "korvane/dds_sample_info_seq.h"

// The allocation size and alignment of an index condition with the index_condition_user_object
// settings.
DDS_Long DDS_IndexCondition_calculate_user_object_sizeI(const DDS_UserObjectSettings_t *settings);
DDS_Long DDS_IndexCondition_calculate_user_object_alignmentI(const DDS_UserObjectSettings_t *settings);

struct DDS_DomainParticipantFactoryImpl;

// A new index condition over the reader's index of that name, selecting the entries that
// sample_info gives (masks in the function interface's bits); or null.
DDS_ReadCondition *DDS_IndexCondition_createI(DDS_DataReader *reader, const char *index_name,
                                              DDS_UnsignedLong sample_states, DDS_UnsignedLong view_states,
                                              DDS_UnsignedLong instance_states, const DDS_SampleInfo *sample_info);
// Deletes the index condition through its presentation reader; the record goes with it.
DDS_ReturnCode_t DDS_IndexCondition_deleteI(DDS_ReadCondition *condition);
void DDS_IndexCondition_initializeI(DDS_ReadCondition *condition, DDS_DomainParticipantFactoryImpl *factory,
                                    DDS_DataReader *reader, PRESCondition *presentationCondition, void *userObject);
