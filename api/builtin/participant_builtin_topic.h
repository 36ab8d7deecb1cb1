// The participant built-in topic's plug-in, its per-reader pool record and the conversions between
// discovery's participant data and a sample.
#pragma once

#include <cstdint>

#include "api/builtin/builtin_topic_support.h"
#include "containers/buffer_pool.h"
#include "discovery/data/participant_data.h"
#include "korvane/dds_participant_builtin_topic.h"
#include "presentation/participant/participant_types.h"

// The buffers one reader lends to the samples it holds, one of each kind per sample.
struct DDS_ParticipantBuiltinTopicDataPool {
  PRESTypePluginEndpointData endpointData;  // the default endpoint data
  REDAFastBufferPool *userDataPool;         // userDataMaxLength bytes; null when that is 0
  REDAFastBufferPool *propertyPool;         // propertyListMaxLength properties and their strings
  REDAFastBufferPool *metatrafficUnicastLocatorsPool;
  REDAFastBufferPool *metatrafficMulticastLocatorsPool;
  REDAFastBufferPool *defaultUnicastLocatorsPool;
  REDAFastBufferPool *participantNamePool;  // 256 characters
  REDAFastBufferPool *transportInfoPool;    // transportInfoListMaxLength entries; null when that is 0
  int32_t propertyListMaxLength;
  int32_t propertyStringMaxLength;
  int32_t userDataMaxLength;
  int32_t transportInfoListMaxLength;
};

DDS_BUILTIN_TOPIC_PLUGIN_DECLARE(DDS_ParticipantBuiltinTopicData);

// Creates the buffer pools of a record whose limits are set: none when the property allows no
// buffer; user data, property and transport info pools only for a limit of at least 1.
DDS_Boolean DDS_ParticipantBuiltinTopicDataPlugin_initializePool(DDS_ParticipantBuiltinTopicDataPool *pool,
                                                                 const REDAFastBufferPoolProperty *poolP);
// Deletes every pool of the record; null: nothing.
void DDS_ParticipantBuiltinTopicDataPlugin_finalizePool(DDS_ParticipantBuiltinTopicDataPool *pool);

// Fills a sample of the reader whose pool record is endpointData from a
// DISCBuiltinTopicParticipantData, lending the record's buffers (no heap allocation beyond the
// property strings). After a failure the sample holds the buffers lent so far; returning it
// (T##Plugin_returnSample or the finalize below) gives them back.
int DDS_ParticipantBuiltinTopicDataTransform(void *sample, const void *discoveryData, void *endpointData);
// Gives back every buffer of pool that sample holds.
void DDS_ParticipantBuiltinTopicDataTransform_finalize(DDS_ParticipantBuiltinTopicData *sample,
                                                       DDS_ParticipantBuiltinTopicDataPool *pool);
// The same conversion with heap buffers sized to the data; the finalize releases them (also after
// a failure), before DDS_ParticipantBuiltinTopicData_finalize.
DDS_Boolean DDS_ParticipantBuiltinTopicDataTransform_NoPool(DDS_ParticipantBuiltinTopicData *sample,
                                                            const DISCBuiltinTopicParticipantData *data);
void DDS_ParticipantBuiltinTopicDataTransform_NoPool_finalize(DDS_ParticipantBuiltinTopicData *sample);
// Writes a sample into discovery data whose parameter the caller has allocated and set to its
// defaults. False at the first failure; the finalize releases what was written (property array,
// name strings).
DDS_Boolean DDS_ParticipantBuiltinTopicDataReverseTransform_NoPool(const DDS_ParticipantBuiltinTopicData *sample,
                                                                   DISCBuiltinTopicParticipantData *data);
void DDS_ParticipantBuiltinTopicDataReverseTransform_NoPool_finalize(DISCBuiltinTopicParticipantData *data);

// Every member but the key from a presentation participant parameter into the sample's own
// storage; the code of the first failing conversion, else OK.
DDS_ReturnCode_t DDS_ParticipantBuiltinTopicData_copy_from_presentation_propertyI(
    DDS_ParticipantBuiltinTopicData *self, const PRESParticipantParameter *parameter);
