// The read condition record, also the record of every query and index condition. The
// presentation reader allocates it in the user-object area of each of its read, query and index
// conditions, followed by the application's user object.
#pragma once

#include <cstdint>

#include "api/pubsub/condition.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_user_object.h"

struct DDS_DataReader;

struct DDS_ReadCondition {
  DDS_Condition _base{};
  // The reader that owns the condition.
  DDS_DataReader *_reader{};
  // The owning reader is vendor-specific: finalizing skips the object interface's callback.
  DDS_Boolean _isVendorSpecific{};
};

// The allocation size and alignment of a read and of a query condition with the
// read_condition_user_object and query_condition_user_object settings.
DDS_Long DDS_ReadCondition_calculate_user_object_sizeI(const DDS_UserObjectSettings_t *settings);
DDS_Long DDS_ReadCondition_calculate_user_object_alignmentI(const DDS_UserObjectSettings_t *settings);
DDS_Long DDS_QueryCondition_calculate_user_object_sizeI(const DDS_UserObjectSettings_t *settings);
DDS_Long DDS_QueryCondition_calculate_user_object_alignmentI(const DDS_UserObjectSettings_t *settings);

struct PRESPsReadCondition;
struct PRESPsIndexCondition;

// Whether the condition is an index condition; false with a logged error for null.
DDS_Boolean DDS_Condition_is_index_conditionI(DDS_Condition *self);
// The condition's presentation condition, seen as a read or query condition and as an index
// condition; null for a null condition.
PRESPsReadCondition *DDS_ReadCondition_get_presentation_read_conditionI(DDS_ReadCondition *self);
PRESPsIndexCondition *DDS_ReadCondition_get_presentation_index_conditionI(DDS_ReadCondition *self);

struct DDS_DomainParticipantFactoryImpl;
struct DDS_ReadConditionSeq;
struct REDAWorker;

// A new read or query condition of the reader (masks in the function interface's bits), or null.
DDS_ReadCondition *DDS_ReadCondition_createI(DDS_DataReader *reader, DDS_UnsignedLong sample_states,
                                             DDS_UnsignedLong view_states, DDS_UnsignedLong instance_states,
                                             DDS_UnsignedLong stream_kinds);
DDS_ReadCondition *DDS_QueryCondition_createI(DDS_DataReader *reader, DDS_UnsignedLong sample_states,
                                              DDS_UnsignedLong view_states, DDS_UnsignedLong instance_states,
                                              DDS_UnsignedLong stream_kinds, const char *query_expression,
                                              const DDS_StringSeq *query_parameters);
// Fills the record that lies in the presentation condition's user-object area.
void DDS_ReadCondition_initializeI(DDS_DomainParticipantFactoryImpl *factory, DDS_ReadCondition *self,
                                   DDS_DataReader *reader, PRESCondition *presentationCondition, void *userObject);
void DDS_QueryCondition_initializeI(DDS_DomainParticipantFactoryImpl *factory, DDS_ReadCondition *self,
                                    DDS_DataReader *reader, PRESCondition *presentationCondition, void *userObject);
// Deletes a read or query condition through its presentation reader; the record goes with it.
DDS_ReturnCode_t DDS_ReadCondition_deleteI(DDS_ReadCondition *self);
// The finalize entry of the factory's read-condition finalizer: the wrapper-release callback of
// finalize_record (a PRESPsServiceEntityFinalizer) unless the reader is vendor-specific.
void DDS_ReadCondition_finalizeI(void *finalize_record, void *condition_record, REDAWorker *worker);
// The reader's read then query conditions into the sequence; the caller holds the reader's lock.
DDS_ReturnCode_t DDS_ReadCondition_getAllReadConditionsI(DDS_ReadConditionSeq *read_conditions,
                                                         DDS_DataReader *reader);

// The mask conversions of the conditions: 0xFFFF (any) is the presentation layer's all ones, any
// other mask keeps only known_bits; all ones reads back as 0xFFFF.
uint32_t DDS_ReadCondition_mask_to_presentationI(DDS_UnsignedLong mask, DDS_UnsignedLong known_bits);
DDS_UnsignedLong DDS_ReadCondition_mask_from_presentationI(uint32_t mask);
// The sample, view and instance state masks of a read, a take or a condition as the presentation
// reader takes them, each converted with the known bits of its own states.
struct DDS_ReadConditionStateMasks {
  uint32_t sample;
  uint32_t view;
  uint32_t instance;
};
DDS_ReadConditionStateMasks DDS_ReadCondition_state_masks_to_presentationI(DDS_UnsignedLong sample_states,
                                                                          DDS_UnsignedLong view_states,
                                                                          DDS_UnsignedLong instance_states);
// The application's user object behind a condition record placed by the presentation reader,
// with the participant's settings of that condition kind; null when the settings' size is 0.
void *DDS_ReadCondition_place_user_objectI(DDS_ReadCondition *record, DDS_DataReader *reader,
                                           DDS_UserObjectSettings_t DDS_UserObjectQosPolicy::*entry);
// The calling thread's worker of the reader's factory (both logged when missing), or null.
REDAWorker *DDS_ReadCondition_get_reader_workerI(DDS_DataReader *reader, DDS_DomainParticipantFactoryImpl **factory,
                                                  const char *method);
struct PRESPsReader;
// Deletes the condition's presentation condition with deletePresentation, the presentation
// reader and the worker it needs found first (each logged under method when missing: ERROR).
DDS_ReturnCode_t DDS_ReadCondition_delete_presentation_conditionI(
    DDS_ReadCondition *self, const char *method,
    int32_t (*deletePresentation)(PRESPsReader *, PRESCondition *, REDAWorker *));
