// The internal side of the subscription built-in topic data: the pool record of the subscription
// reader, the type plug-in's operations and the conversions between discovery's subscription data,
// the remote reader property of the publish/subscribe service and the sample.
#pragma once

#include <cstdint>

#include "api/builtin/builtin_topic_support.h"
#include "cdr/endpoint_data.h"
#include "cdr/type_plugin.h"
#include "containers/buffer_pool.h"
#include "discovery/data/subscription_data.h"
#include "korvane/dds_subscription_builtin_topic.h"
#include "presentation/service/remote/remote_endpoint_property.h"
#include "types/type_object_factory.h"

// The buffers that the reader's samples borrow, one of each kind per sample the reader can hold.
// Made at endpoint attach from the endpoint's properties; a null pool was not asked for.
struct DDS_SubscriptionBuiltinTopicDataPool {
  PRESTypePluginEndpointData endpointData;  // the reader's sample pool, key pool and temporary sample
  REDAFastBufferPool *userDataPool;         // userDataMaxLength octets
  REDAFastBufferPool *groupDataPool;        // groupDataMaxLength octets
  REDAFastBufferPool *topicDataPool;        // topicDataMaxLength octets
  REDAFastBufferPool *partitionStringPtrPool;  // maxPartitions string pointers
  REDAFastBufferPool *partitionPool;           // partitionMaxLength octets of names
  REDAFastBufferPool *typeCodePool;            // typeCodeMaxLength octets
  QEXCdrTypeObjectFactory *typeObjectFactory;
  REDAFastBufferPool *propertyPool;  // propertyListMaxLength properties and their strings
  REDAFastBufferPool *unicastLocatorsPool;    // 16 initialized locators
  REDAFastBufferPool *multicastLocatorsPool;  // 16 initialized locators
  REDAFastBufferPool *contentFilterTopicNamePool;  // contentFilterPropertyMaxLength octets: every string
  REDAFastBufferPool *expressionParametersPtrPool;  // 100 string pointers
  REDAFastBufferPool *subscriptionNamePool;         // 256 octets, one name string
  int32_t propertyListMaxLength;
  int32_t propertyStringMaxLength;
  int32_t typeCodeMaxLength;
  int32_t typeObjectMaxSerializedLength;
  int32_t serializedTypeObjectDynamicAllocationThreshold;
  int32_t typeObjectMaxDeserializedLength;
  int32_t deserializedTypeObjectDynamicAllocationThreshold;
  int32_t userDataMaxLength;
  int32_t groupDataMaxLength;
  int32_t topicDataMaxLength;
  int32_t maxPartitions;
  int32_t partitionMaxLength;
  int32_t contentFilterPropertyMaxLength;
};

// The most locators a locator buffer of the pools holds, and the most expression parameters.
inline constexpr int32_t DDS_SUBSCRIPTION_BUILTIN_TOPIC_LOCATOR_MAX = 16;
inline constexpr int32_t DDS_SUBSCRIPTION_BUILTIN_TOPIC_EXPRESSION_PARAMETER_MAX = 100;

// The pools the record's maxima ask for, with initial and maximal counts of the pool property;
// false (logged with the failing pool's label) after deleting what was made. A maximal count of 0
// makes nothing and is true.
bool DDS_SubscriptionBuiltinTopicDataPlugin_initializePool(DDS_SubscriptionBuiltinTopicDataPool *pool,
                                                           const REDAFastBufferPoolProperty *poolP);
// Deletes every pool and the TypeObject factory, each set null; a null record: nothing.
void DDS_SubscriptionBuiltinTopicDataPlugin_finalizePool(DDS_SubscriptionBuiltinTopicDataPool *pool);

// The pooled transform registered for "DCPSSubscription": TransformI with the names copied.
// discoveryData is a DISCBuiltinTopicSubscriptionData, endpointData the reader's pool record.
int DDS_SubscriptionBuiltinTopicDataTransform(void *sample, const void *discoveryData, void *endpointData);
// Fills the sample from discovery data with buffers of the pool record; copyNames false points the
// two names at the parameter's strings (for a sample without name strings of its own; its caller
// sets them null again before the sample is finalized). A failure leaves lent what was lent so
// far.
bool DDS_SubscriptionBuiltinTopicDataTransformI(DDS_SubscriptionBuiltinTopicData *out,
                                                const DISCBuiltinTopicSubscriptionData *in,
                                                DDS_SubscriptionBuiltinTopicDataPool *pool, bool copyNames);
// Gives back to the pools everything the pooled transform lent the sample.
void DDS_SubscriptionBuiltinTopicDataTransform_finalize(DDS_SubscriptionBuiltinTopicData *sample,
                                                        DDS_SubscriptionBuiltinTopicDataPool *pool);
// Fills an initialized sample from discovery data with heap buffers sized exactly.
bool DDS_SubscriptionBuiltinTopicDataTransform_NoPool(DDS_SubscriptionBuiltinTopicData *out,
                                                      const DISCBuiltinTopicSubscriptionData *in);
// Releases what the unpooled transform gave the sample, also after a partial failure; the caller
// then finalizes the sample.
void DDS_SubscriptionBuiltinTopicDataTransform_NoPool_finalize(DDS_SubscriptionBuiltinTopicData *sample);
// Builds discovery data from a sample. The caller allocated the parameter, set it to its defaults
// and gave it 256-byte buffers for topic and typeName.
bool DDS_SubscriptionBuiltinTopicDataReverseTransform_NoPool(const DDS_SubscriptionBuiltinTopicData *in,
                                                             DISCBuiltinTopicSubscriptionData *out);
// Releases what the reverse transform allocated in the parameter, each member set null.
void DDS_SubscriptionBuiltinTopicDataReverseTransform_NoPool_finalize(DISCBuiltinTopicSubscriptionData *data);
// Fills the sample's own storage from the property's parameter; OK or the first failing
// conversion's code. key, participant_key and the prefix of subscriber_key are the caller's.
DDS_ReturnCode_t DDS_SubscriptionBuiltinTopicData_copy_from_presentation_propertyI(
    DDS_SubscriptionBuiltinTopicData *self, const PRESPsRemoteReaderProperty *property);

// The plug-in operations; every one receives the pool record as its endpoint data.
DDS_BUILTIN_TOPIC_PLUGIN_DECLARE(DDS_SubscriptionBuiltinTopicData);
