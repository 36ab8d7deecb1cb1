// The subscription built-in topic's type plug-in: the reader's pool record, made at endpoint
// attach from the endpoint's properties, and the plug-in operations of its own.
#include <cstring>

#include "api/base/api_log.h"
#include "api/builtin/subscription_builtin_topic.h"
#include "korvane/dds_property.h"
#include "platform/heap.h"

namespace {

constexpr uint32_t SUB = DDS_BUILTIN_TOPIC_SUBMODULE;

// The endpoint properties that size the subscription reader's pools, in the order they are read,
// with the record member each one sets.
// unlimited: the property may also be -1, the unlimited length (the type object's deserialized
// length is unlimited by default, as the publication reader takes it).
struct LengthProperty {
  const char *name;
  int32_t DDS_SubscriptionBuiltinTopicDataPool::*member;
  bool unlimited = false;
};
// Attach walks this table from the top and stops at the first length it cannot read. Only the
// deserialized type object length sets unlimited, so a "-1" given for another entry goes to the
// ordinary length reader.
constexpr LengthProperty kLengthProperties[] = {
    {"DiscBuiltinTopicDataMaxLength", &DDS_SubscriptionBuiltinTopicDataPool::topicDataMaxLength},
    {"DiscBuiltinTopicGroupDataMaxLength", &DDS_SubscriptionBuiltinTopicDataPool::groupDataMaxLength},
    {"DiscBuiltinUserDataMaxLength", &DDS_SubscriptionBuiltinTopicDataPool::userDataMaxLength},
    {"DiscBuiltinPartitionMaxLength", &DDS_SubscriptionBuiltinTopicDataPool::partitionMaxLength},
    {"DiscBuiltinMaxPartitions", &DDS_SubscriptionBuiltinTopicDataPool::maxPartitions},
    {"DiscBuiltinTypeCodeMaxLength", &DDS_SubscriptionBuiltinTopicDataPool::typeCodeMaxLength},
    {"DiscBTOMSL", &DDS_SubscriptionBuiltinTopicDataPool::typeObjectMaxSerializedLength},
    {"DiscBSTODAT", &DDS_SubscriptionBuiltinTopicDataPool::serializedTypeObjectDynamicAllocationThreshold},
    {"DiscBTOMDL", &DDS_SubscriptionBuiltinTopicDataPool::typeObjectMaxDeserializedLength, true},
    {"DiscBDTODAT", &DDS_SubscriptionBuiltinTopicDataPool::deserializedTypeObjectDynamicAllocationThreshold},
    {"DiscBuiltinPropertyListMaxLength", &DDS_SubscriptionBuiltinTopicDataPool::propertyListMaxLength},
    {"DiscBuiltinPropertyStringMaxLength", &DDS_SubscriptionBuiltinTopicDataPool::propertyStringMaxLength},
    {"DiscBuiltinCFTPropertyMaxLength", &DDS_SubscriptionBuiltinTopicDataPool::contentFilterPropertyMaxLength},
};

// A plain buffer pool of count elements of elementSize bytes (plus extra), aligned to alignment.
bool createPool(REDAFastBufferPool **pool, size_t count, size_t elementSize, size_t extra, size_t alignment,
                const REDAFastBufferPoolProperty *property, const char *label, const char *method) {
  // One buffer of the pool holds the whole array for one sample: 8 pointers of 8 bytes make a
  // 64-byte buffer. When the size is refused, the failure is logged here under the pool's label
  // and *pool is left as it was.
  size_t size = 0;
  if (!DDS_BuiltinTopicSupport_bufferSizeI(&size, count, elementSize, extra)) {
    DDSLog_error(SUB, method, &QEX_LOG_CREATION_FAILURE_s, label);
    return false;
  }
  return DDS_BuiltinTopicSupport_createPoolI(pool, size, alignment, property, label, method);
}

// Serves both the detach and the failure paths of the attach, so it has to cope with a record
// whose pools are partly made. That works because the attach zeroes the record before anything can
// fail.
void deleteRecord(DDS_SubscriptionBuiltinTopicDataPool *record) {
  if (record == nullptr) return;
  DDS_BuiltinTopicSupport_deleteRecordI(record, &DDS_SubscriptionBuiltinTopicDataPlugin_finalizePool);
}

using SampleFunctions =
    DDS_BuiltinTopicSupport_SampleFunctionsI<DDS_SubscriptionBuiltinTopicData,
                                             &DDS_SubscriptionBuiltinTopicDataPluginSupport_create_data,
                                             &DDS_SubscriptionBuiltinTopicDataPluginSupport_destroy_data>;
using KeyFunctions = DDS_BuiltinTopicSupport_SampleFunctionsI<DDS_BuiltinTopicKey_t,
                                                              &DDS_SubscriptionBuiltinTopicDataPluginSupport_create_key,
                                                              &DDS_SubscriptionBuiltinTopicDataPluginSupport_destroy_key>;

}  // namespace

DDS_BUILTIN_TOPIC_PLUGIN_DEFINE(DDS_SubscriptionBuiltinTopicData, "DDS_SubscriptionBuiltinTopicData");

// ---------------------------------------------------------------------------------------------
// Pools
// ---------------------------------------------------------------------------------------------

bool DDS_SubscriptionBuiltinTopicDataPlugin_initializePool(DDS_SubscriptionBuiltinTopicDataPool *pool,
                                                           const REDAFastBufferPoolProperty *poolP) {
  // Makes the pools one after another from the lengths already stored in the record. The pool
  // pointers must come in null, since a failure part way runs finalizePool over made and unmade
  // pools alike.
  static const char *const METHOD = "DDS_SubscriptionBuiltinTopicDataPlugin_initializePool";
  DDSLog_precondition(SUB, METHOD, pool == ((void *)0), return false);
  DDSLog_precondition(SUB, METHOD, poolP == ((void *)0), return false);
  // A maximum of zero buffers means no pools at all, which counts as success. The pool pointers
  // stay null, and the pooled transform then refuses data that would need one of them.
  if (poolP->growth.maximal == 0) return true;
  auto fail = [&]() {
    DDS_SubscriptionBuiltinTopicDataPlugin_finalizePool(pool);
    return false;
  };
  // Called only after a length has been tested to be at least 1. A -1 put through this cast would
  // become the largest size_t.
  auto bytes = [](int32_t n) { return static_cast<size_t>(n); };
  // A length of 0 makes no pool. A reader set up that way still takes samples with empty user
  // data, but the transform fails on the first one that carries some. The group data and topic
  // data below follow the same rule.
  if (pool->userDataMaxLength >= 1 &&
      !createPool(&pool->userDataPool, bytes(pool->userDataMaxLength), 1, 0, 1, poolP, "user data pool", METHOD)) {
    return fail();
  }
  if (pool->groupDataMaxLength >= 1 &&
      !createPool(&pool->groupDataPool, bytes(pool->groupDataMaxLength), 1, 0, 1, poolP, "group data pool", METHOD)) {
    return fail();
  }
  if (pool->topicDataMaxLength >= 1 &&
      !createPool(&pool->topicDataPool, bytes(pool->topicDataMaxLength), 1, 0, 1, poolP, "topic data pool", METHOD)) {
    return fail();
  }
  // Partitions need two pools: this one for the array of name pointers and the next for the
  // characters. The transform takes one buffer from each for a sample with partitions.
  if (pool->maxPartitions >= 1 &&
      !createPool(&pool->partitionStringPtrPool, bytes(pool->maxPartitions), sizeof(char *), 0, alignof(char *), poolP,
                  "partition string ptr pool", METHOD)) {
    return fail();
  }
  // This length includes the terminator, because the transform compares it with the string's
  // length plus one: a limit of 256 admits 255 characters, separators included.
  if (pool->partitionMaxLength >= 1 &&
      !createPool(&pool->partitionPool, bytes(pool->partitionMaxLength), 1, 0, 1, poolP, "partition strings pool",
                  METHOD)) {
    return fail();
  }
  // Type codes are written into their buffers in serialized form, read by words.
  if (pool->typeCodeMaxLength >= 1 &&
      !createPool(&pool->typeCodePool, bytes(pool->typeCodeMaxLength), 1, 0, alignof(max_align_t), poolP,
                  "type code pool", METHOD)) {
    return fail();
  }
  // The test is for non-zero and not for at least 1, so that -1, the unlimited length, also gets a
  // factory. With 0 there is none, and a sample that brings a type object is refused by the
  // transform.
  if (pool->typeObjectMaxDeserializedLength != 0) {
    pool->typeObjectFactory = QEXCdrTypeObjectFactory_new(
        pool->typeObjectMaxSerializedLength, pool->typeObjectMaxDeserializedLength,
        pool->serializedTypeObjectDynamicAllocationThreshold, pool->deserializedTypeObjectDynamicAllocationThreshold,
        poolP);
    if (pool->typeObjectFactory == nullptr) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "TypeObjectFactory");
      return fail();
    }
  }
  if (pool->propertyListMaxLength >= 1) {
    // The list's elements only: the conversion duplicates each property's strings to the heap.
    if (pool->propertyStringMaxLength < 0 ||
        !createPool(&pool->propertyPool, bytes(pool->propertyListMaxLength), sizeof(DDS_Property_t), 0,
                    alignof(DDS_Property_t), poolP, "property pool", METHOD)) {
      // createPool logs its own failures. A negative string length stops the condition before
      // createPool runs, so that case alone is logged here.
      if (pool->propertyStringMaxLength < 0) DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "property pool");
      return fail();
    }
  }
  // The locator pools depend on no property: each buffer has room for the fixed maximum of
  // locators, the same limit the transform tests a list against.
  if (!DDS_BuiltinTopicSupport_createLocatorPoolI(&pool->unicastLocatorsPool, DDS_SUBSCRIPTION_BUILTIN_TOPIC_LOCATOR_MAX,
                                                  poolP, "unicast locators pool", METHOD) ||
      !DDS_BuiltinTopicSupport_createLocatorPoolI(&pool->multicastLocatorsPool,
                                                  DDS_SUBSCRIPTION_BUILTIN_TOPIC_LOCATOR_MAX, poolP,
                                                  "multicast locators pool", METHOD)) {
    return fail();
  }
  // A filter's texts share one buffer of this length, which is why the finalize of the transform
  // returns just the topic name's pointer. The pointer array for the parameters has a fixed number
  // of slots instead.
  if (pool->contentFilterPropertyMaxLength >= 1) {
    if (!createPool(&pool->contentFilterTopicNamePool, bytes(pool->contentFilterPropertyMaxLength), 1, 0, 1, poolP,
                    "content filter property pool", METHOD) ||
        !createPool(&pool->expressionParametersPtrPool,
                    static_cast<size_t>(DDS_SUBSCRIPTION_BUILTIN_TOPIC_EXPRESSION_PARAMETER_MAX), sizeof(char *), 0,
                    alignof(char *), poolP, "expression parameters ptr pool", METHOD)) {
      return fail();
    }
  }
  // A sample holds two name strings, its name and its role name: two buffers per sample.
  REDAFastBufferPoolProperty namesP = *poolP;
  // An initial count of 32 and a maximum of 1024 become 64 and 2048. A negative maximum is not
  // doubled and keeps the value copied from poolP. A product that overflows fails the call before
  // the pool is made.
  if (__builtin_mul_overflow(poolP->growth.initial, 2, &namesP.growth.initial) ||
      (poolP->growth.maximal > 0 && __builtin_mul_overflow(poolP->growth.maximal, 2, &namesP.growth.maximal))) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "subscription name pool");
    return fail();
  }
  if (!createPool(&pool->subscriptionNamePool, static_cast<size_t>(DDS_BUILTIN_TOPIC_NAME_BUFFER_SIZE), 1, 0, 1,
                  &namesP, "subscription name pool", METHOD)) {
    return fail();
  }
  return true;
}

void DDS_SubscriptionBuiltinTopicDataPlugin_finalizePool(DDS_SubscriptionBuiltinTopicDataPool *pool) {
  // Can run twice on one record: once from the failure path of initializePool and again through
  // deleteRecord in the attach. A pool pointer must therefore not outlive its pool, and the
  // helpers are given the pointer's address.
  if (pool == nullptr) return;
  DDS_BuiltinTopicSupport_finalizeEndpointPoolsI(pool);
  DDS_BuiltinTopicSupport_deletePoolI(&pool->multicastLocatorsPool);
  DDS_BuiltinTopicSupport_deletePoolI(&pool->contentFilterTopicNamePool);
  DDS_BuiltinTopicSupport_deletePoolI(&pool->expressionParametersPtrPool);
  DDS_BuiltinTopicSupport_deletePoolI(&pool->subscriptionNamePool);
}

// ---------------------------------------------------------------------------------------------
// The plug-in operations of this type
// ---------------------------------------------------------------------------------------------

PRESTypePluginEndpointData DDS_SubscriptionBuiltinTopicDataPlugin_onEndpointAttached(
    PRESTypePluginParticipantData participantData, const PRESTypePluginEndpointInfo *endpointInfo, int, void *) {
  static const char *const METHOD = "DDS_SubscriptionBuiltinTopicDataPlugin_onEndpointAttached";
  DDSLog_precondition(SUB, METHOD, endpointInfo == ((void *)0), return nullptr);
  // The steps build on each other: zero the record, read the lengths, create the endpoint data,
  // then size the pools from the lengths. After the allocation, each failure releases the record
  // and returns null, so the caller gets a complete record or none.
  DDS_SubscriptionBuiltinTopicDataPool *record = nullptr;
  if (QEXOsapiHeap_allocateStructure(&record, "struct DDS_SubscriptionBuiltinTopicDataPool") == nullptr) {
    return nullptr;
  }
  // Gives deleteRecord null pointers for what has not been made yet. It must come before the loop
  // below, whose failure path already deletes the record.
  std::memset(static_cast<void *>(record), 0, sizeof *record);
  for (const LengthProperty &p : kLengthProperties) {
    // The raw text is looked up for unlimited entries only. Only the exact text "-1" is taken here
    // and stored as -1; another spelling goes on to the length reader, as does a property that is
    // not set.
    const char *text = p.unlimited && endpointInfo != nullptr
                           ? PRESTypePluginAttributeListHelper_getPropertyValue(&endpointInfo->properties, p.name)
                           : nullptr;
    if (text != nullptr && std::strcmp(text, "-1") == 0) {
      record->*p.member = -1;
      continue;
    }
    if (!DDS_BuiltinTopicSupport_getEndpointLengthI(&(record->*p.member), endpointInfo, p.name, METHOD)) {
      deleteRecord(record);
      return nullptr;
    }
  }
  REDAFastBufferPoolProperty poolProperty{};
  DDS_BuiltinTopicSupport_getPoolPropertyI(&poolProperty, endpointInfo);
  // Samples and keys are created and destroyed through the two function sets given here; the pools
  // made next only hold the variable-size parts of a sample.
  if (!DDS_BuiltinTopicSupport_createEndpointDataI(&record->endpointData, participantData, endpointInfo,
                                                   &SampleFunctions::create, &SampleFunctions::destroy,
                                                   &KeyFunctions::create, &KeyFunctions::destroy,
                                                   DDS_SubscriptionBuiltinTopicDataPlugin_getSerializedSampleMaxSize)) {
    deleteRecord(record);
    return nullptr;
  }
  // initializePool has already released its pools when it fails, but the record and its endpoint
  // data still exist and are released by deleteRecord.
  if (!DDS_SubscriptionBuiltinTopicDataPlugin_initializePool(record, &poolProperty)) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "DDS_SubscriptionBuiltinTopicDataPool");
    deleteRecord(record);
    return nullptr;
  }
  // This pointer is the endpoint data the other operations receive and cast back to the record
  // type.
  return record;
}

void DDS_SubscriptionBuiltinTopicDataPlugin_onEndpointDetached(PRESTypePluginEndpointData endpointData) {
  deleteRecord(static_cast<DDS_SubscriptionBuiltinTopicDataPool *>(endpointData));
}

// Returns 1 for success and 0 for failure, the reverse of the conversions that return 0 when they
// succeed. The endpoint data is not used.
int DDS_SubscriptionBuiltinTopicDataPlugin_copy(PRESTypePluginEndpointData, void *dst, const void *src) {
  if (DDS_SubscriptionBuiltinTopicData_copy(static_cast<DDS_SubscriptionBuiltinTopicData *>(dst),
                                            static_cast<const DDS_SubscriptionBuiltinTopicData *>(src)) == nullptr) {
    DDSLog_error(SUB, "DDS_SubscriptionBuiltinTopicDataPlugin_copy", &DDS_LOG_COPY_FAILURE_s,
                 "subscription built-in topic data");
    return 0;
  }
  return 1;
}

// The sample comes from the default endpoint data inside the record, not from the pools of this
// file. An exhausted supply is logged and handed on as null, so the caller has to test for it.
void *DDS_SubscriptionBuiltinTopicDataPlugin_getSample(PRESTypePluginEndpointData endpointData, void **handle) {
  void *sample =
      PRESTypePluginDefaultEndpointData_getSample(DDS_BuiltinTopicSupport_getDefaultEndpointDataI(endpointData), handle);
  if (sample == nullptr) {
    DDSLog_error(SUB, "DDS_SubscriptionBuiltinTopicDataPlugin_getSample", &QEX_LOG_CREATION_FAILURE_s, "sample");
  }
  return sample;
}

void DDS_SubscriptionBuiltinTopicDataPlugin_returnSample(PRESTypePluginEndpointData endpointData, void *sample,
                                                         void *handle) {
  // The lent buffers go back to the record's pools first, while the sample still belongs to this
  // caller. Returned the other way round, the sample could be handed out again with loans still
  // attached.
  DDS_SubscriptionBuiltinTopicDataTransform_finalize(static_cast<DDS_SubscriptionBuiltinTopicData *>(sample),
                                                     static_cast<DDS_SubscriptionBuiltinTopicDataPool *>(endpointData));
  PRESTypePluginDefaultEndpointData_returnSample(DDS_BuiltinTopicSupport_getDefaultEndpointDataI(endpointData),
                                                 sample, handle);
}
