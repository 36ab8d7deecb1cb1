// The publication built-in topic type inside the middleware: the pool record of a publication
// built-in reader, the type plug-in, and the conversions between discovery's publication data and
// the sample.
//
// The pool record is the endpoint data of the reader: one buffer of each kind per reader sample,
// sized once at attach from the endpoint's properties, so that filling a sample from discovery data
// needs no heap allocation. Larger discovery data is refused, never allocated.
#pragma once

#include <cstdint>

#include "api/builtin/builtin_topic_support.h"
#include "cdr/endpoint_data.h"
#include "cdr/type_plugin.h"
#include "containers/buffer_pool.h"
#include "discovery/data/publication_data.h"
#include "korvane/dds_publication_builtin_topic.h"
#include "presentation/service/remote/remote_endpoint_property.h"
#include "types/type_object_factory.h"

struct DDS_PublicationBuiltinTopicDataPool {
  PRESTypePluginEndpointData endpointData;  // the default endpoint data: first, as every slot reads it
  REDAFastBufferPool *userDataPool;
  REDAFastBufferPool *groupDataPool;
  REDAFastBufferPool *topicDataPool;
  REDAFastBufferPool *partitionStringPtrPool;
  REDAFastBufferPool *partitionPool;
  REDAFastBufferPool *typeCodePool;
  QEXCdrTypeObjectFactory *typeObjectFactory;
  REDAFastBufferPool *propertyPool;
  REDAFastBufferPool *unicastLocatorsPool;
  REDAFastBufferPool *locatorFilterPool;
  REDAFastBufferPool *locatorFilterLocatorsPool;
  REDAFastBufferPool *publicationNamePool;
  int32_t userDataMaxLength;
  int32_t groupDataMaxLength;
  int32_t topicDataMaxLength;
  int32_t maxPartitions;
  int32_t partitionMaxLength;
  int32_t typeCodeMaxLength;
  int32_t typeObjectMaxSerializedLength;
  int32_t serializedTypeObjectDynamicAllocationThreshold;
  int32_t typeObjectMaxDeserializedLength;
  int32_t deserializedTypeObjectDynamicAllocationThreshold;
  int32_t propertyListMaxLength;
  int32_t propertyStringMaxLength;
  int32_t locatorFilterSeqMaxLength;
  int32_t locatorFilterExpMaxLength;
};

// The endpoint properties that size the pools.
inline constexpr const char *DDS_PUBLICATION_BUILTIN_TOPIC_POOL_PROPERTY_NAMES[14] = {
    "DiscBuiltinUserDataMaxLength",     "DiscBuiltinTopicGroupDataMaxLength",
    "DiscBuiltinTopicDataMaxLength",    "DiscBuiltinMaxPartitions",
    "DiscBuiltinPartitionMaxLength",    "DiscBuiltinTypeCodeMaxLength",
    "DiscBTOMSL",                       "DiscBSTODAT",
    "DiscBTOMDL",                       "DiscBDTODAT",
    "DiscBuiltinPropertyListMaxLength", "DiscBuiltinPropertyStringMaxLength",
    "DiscBuiltinLocatorFilterSeqMaxLength", "DiscBuiltinLocatorFilterExpMaxLength"};

// ---------------------------------------------------------------------------------------------
// The type plug-in
// ---------------------------------------------------------------------------------------------
DDS_BUILTIN_TOPIC_PLUGIN_DECLARE(DDS_PublicationBuiltinTopicData);
// The record's get-sample: the default get-sample, "!create %s" with "sample" when it gives none.
void *DDS_PublicationBuiltinTopicDataDataPool_getSample(PRESTypePluginEndpointData endpointData, void **handle);

// ---------------------------------------------------------------------------------------------
// The pools
// ---------------------------------------------------------------------------------------------
// Creates the buffer pools the limits ask for (none when the property's maximal count is 0);
// false, with every pool made so far deleted, when one cannot be made.
DDS_Boolean DDS_PublicationBuiltinTopicDataPlugin_initializePool(DDS_PublicationBuiltinTopicDataPool *pool,
                                                                 const REDAFastBufferPoolProperty *poolP);
// Deletes every pool of the record and sets it null; a null record: nothing.
void DDS_PublicationBuiltinTopicDataPlugin_finalizePool(DDS_PublicationBuiltinTopicDataPool *pool);
// Gives every buffer the pooled transform lent to the sample back to its pool.
void DDS_PublicationBuiltinTopicDataPlugin_returnSampleBuffers(DDS_PublicationBuiltinTopicData *sample,
                                                               DDS_PublicationBuiltinTopicDataPool *pool);

// ---------------------------------------------------------------------------------------------
// Conversions
// ---------------------------------------------------------------------------------------------
// The transform registered for "DCPSPublication" (sample, DISCBuiltinTopicPublicationData, pool
// record): the pooled transform with the names copied.
int DDS_PublicationBuiltinTopicDataTransform(void *sample, const void *discoveryData, void *endpointData);
// Fills a pooled sample from discovery data with buffers lent by the pool record. With copyNames
// false the sample's names (and the locator filter's name) refer to the discovery data's strings.
// False after the first failure; the buffers lent so far stay in the sample.
DDS_Boolean DDS_PublicationBuiltinTopicDataTransformI(DDS_PublicationBuiltinTopicData *out,
                                                      const DISCBuiltinTopicPublicationData *in,
                                                      DDS_PublicationBuiltinTopicDataPool *pool,
                                                      DDS_Boolean copyNames);
// Fills an initialized sample with exactly sized heap buffers; released by the finalize below.
DDS_Boolean DDS_PublicationBuiltinTopicDataTransform_NoPool(DDS_PublicationBuiltinTopicData *out,
                                                            const DISCBuiltinTopicPublicationData *in);
void DDS_PublicationBuiltinTopicDataTransform_NoPool_finalize(DDS_PublicationBuiltinTopicData *sample);
// Discovery data from a sample: the parameter must be set to defaults with topic and type name
// buffers. It refers to the sample's user, topic and group data afterwards.
DDS_Boolean DDS_PublicationBuiltinTopicDataReverseTransform_NoPool(const DDS_PublicationBuiltinTopicData *in,
                                                                   DISCBuiltinTopicPublicationData *out);
void DDS_PublicationBuiltinTopicDataReverseTransform_NoPool_finalize(DISCBuiltinTopicPublicationData *data);
// An application's sample from a remote writer property; the keys but the publisher's object id and
// the names are the caller's. 0, or the code of the first failed conversion.
DDS_ReturnCode_t DDS_PublicationBuiltinTopicData_copy_from_presentation_propertyI(
    DDS_PublicationBuiltinTopicData *self, const PRESPsRemoteWriterProperty *property);
