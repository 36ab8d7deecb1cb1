// The topic built-in topic data: the sample's value operations, its plug-in and per-reader pool,
// the transform that refuses and the fill from a local topic's presentation property.
#include "api/builtin/topic_builtin_topic.h"

#include <cstring>

#include "api/builtin/builtin_topic_key.h"
#include "api/qos/data_qos.h"
#include "api/qos/delivery_qos.h"
#include "api/qos/timing_qos.h"
#include "cdr/type_print.h"
#include "korvane/dds_builtin_topic_helpers.h"
#include "korvane/dds_string.h"
#include "platform/log.h"

namespace {

constexpr uint32_t SUB = DDS_BUILTIN_TOPIC_SUBMODULE;
using Sample = DDS_TopicBuiltinTopicData;
using Pool = DDS_TopicBuiltinTopicDataPool;

// dst replaced by a copy of src: refused (null, after the bad-parameter message with name) above
// 255 characters; a null src frees dst.
bool replaceName(char **dst, const char *src, const char *name, const char *method) {
  // A null source is settled before the length check, since strnlen must not be given a null
  // pointer. The pointer is nulled after the free so that a later finalize does not free it twice.
  if (src == nullptr) {
    DDS_String_free(*dst);
    *dst = nullptr;
    return true;
  }
  // The scan stops after 256 characters, so a very long name costs no more than that. A length of
  // 255 passes, while 256 is over the limit and returns false with *dst still holding its old
  // string.
  if (strnlen(src, DDS_TOPIC_BUILTIN_TOPIC_NAME_MAX_LENGTH + 1) > static_cast<size_t>(DDS_TOPIC_BUILTIN_TOPIC_NAME_MAX_LENGTH)) {
    DDSLog_error(SUB, method, &DDS_LOG_BAD_PARAMETER_s, name);
    return false;
  }
  // *dst must be null or a string this sample owns by now, because the old value is handed over to
  // be replaced.
  if (DDS_String_replace(dst, src) == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_COPY_FAILURE_s, name);
    return false;
  }
  return true;
}

}  // namespace

// Starts with null names and default policies; DDS_TopicBuiltinTopicData_initialize is the variant
// that also gives the names buffers.
DDS_TopicBuiltinTopicData::DDS_TopicBuiltinTopicData() { DDS_TopicBuiltinTopicData_initialize_to_defaultsI(this); }

DDS_TopicBuiltinTopicData::DDS_TopicBuiltinTopicData(const DDS_TopicBuiltinTopicData &src) {
  // The defaults come first because the copy replaces or frees the strings the new object points
  // to, and its pointers hold no valid value before this line.
  DDS_TopicBuiltinTopicData_initialize_to_defaultsI(this);
  // A constructor cannot return the result of the copy. If a name is refused, the object stays
  // with the copied key and the default policies, because the copy stops before it reaches them.
  DDS_TopicBuiltinTopicData_copy(this, &src);
}

DDS_TopicBuiltinTopicData &DDS_TopicBuiltinTopicData::operator=(const DDS_TopicBuiltinTopicData &src) {
  // The copy replaces the two names in place, so nothing is finalized first; a refused name leaves
  // the old policies of this object standing.
  if (this != &src) {
    DDS_TopicBuiltinTopicData_copy(this, &src);
  }
  return *this;
}

DDS_TopicBuiltinTopicData::~DDS_TopicBuiltinTopicData() { DDS_TopicBuiltinTopicData_finalize(this); }

// Writes over the members without releasing anything, so the storage must be raw or already
// finalized; names still held there would be lost.
void DDS_TopicBuiltinTopicData_initialize_to_defaultsI(DDS_TopicBuiltinTopicData *self) {
  DDSLog_precondition(SUB, "DDS_TopicBuiltinTopicData_initialize_to_defaultsI", self == ((void *)0), return);
  DDS_BuiltinTopicKey_initializeI(&self->key);
  self->name = nullptr;
  self->type_name = nullptr;
  DDS_DurabilityQosPolicy_get_default(&self->durability);
  DDS_DurabilityServiceQosPolicy_get_default(&self->durability_service);
  // An infinite deadline period demands no update rate, and the infinite lifespan below means that
  // samples do not expire.
  self->deadline.period = DDS_DURATION_INFINITE;
  self->latency_budget.duration.sec = 0;
  self->latency_budget.duration.nanosec = 0;
  DDS_LivelinessQosPolicy_get_default(&self->liveliness);
  DDS_ReliabilityQosPolicy_get_default(&self->reliability);
  self->transport_priority.value = 0;
  self->lifespan.duration = DDS_DURATION_INFINITE;
  DDS_DestinationOrderQosPolicy_get_default(&self->destination_order);
  DDS_HistoryQosPolicy_get_default(&self->history);
  DDS_ResourceLimitsQosPolicy_get_default(&self->resource_limits);
  DDS_OwnershipQosPolicy_get_default(&self->ownership);
  // The topic data holds an octet sequence, which must be set up before a copy, a fill or a
  // finalize works on it.
  DDS_TopicDataQosPolicy_initialize(&self->topic_data);
}

DDS_Boolean DDS_TopicBuiltinTopicData_initialize(DDS_TopicBuiltinTopicData *self) {
  const char *const METHOD_NAME = "DDS_TopicBuiltinTopicData_initialize";
  DDSLog_checkParameter(SUB, METHOD_NAME, self == nullptr, "self", return DDS_BOOLEAN_FALSE);
  // This must run before the two allocations: it sets both name pointers to null and would lose
  // buffers assigned earlier. Each name then gets room for the longest one allowed, 255
  // characters.
  DDS_TopicBuiltinTopicData_initialize_to_defaultsI(self);
  self->name = DDS_String_alloc(DDS_TOPIC_BUILTIN_TOPIC_NAME_MAX_LENGTH);
  if (self->name == nullptr) {
    DDSLog_error(SUB, METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "allocate name");
  }
  self->type_name = DDS_String_alloc(DDS_TOPIC_BUILTIN_TOPIC_NAME_MAX_LENGTH);
  if (self->type_name == nullptr) {
    DDSLog_error(SUB, METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "allocate type_name");
  }
  return DDS_BOOLEAN_TRUE;
}

// Leaves the names null, so that a later finalize, such as the one in the destructor, finds no
// name to free. The plain policy values stay as they were.
void DDS_TopicBuiltinTopicData_finalize(DDS_TopicBuiltinTopicData *self) {
  DDSLog_checkParameter(SUB, "DDS_TopicBuiltinTopicData_finalize", self == nullptr, "self", return);
  DDS_String_free(self->name);
  self->name = nullptr;
  DDS_String_free(self->type_name);
  self->type_name = nullptr;
  DDS_TopicDataQosPolicy_finalize(&self->topic_data);
}

// Deep copy that returns self on success and null at the first failure. What was copied before the
// failure stays: a type_name of 300 characters leaves self with the new key and name but its old
// type_name, policies and topic data.
DDS_TopicBuiltinTopicData *DDS_TopicBuiltinTopicData_copy(DDS_TopicBuiltinTopicData *self,
                                                          const DDS_TopicBuiltinTopicData *src) {
  const char *const METHOD_NAME = "DDS_TopicBuiltinTopicData_copy";
  DDSLog_checkParameter(SUB, METHOD_NAME, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD_NAME, src == nullptr, "src", return nullptr);
  // Without this, replaceName would be asked to replace a string with itself.
  if (self == src) {
    return self;
  }
  DDS_BuiltinTopicKey_copy(&self->key, &src->key);
  if (!replaceName(&self->name, src->name, "name", METHOD_NAME) ||
      !replaceName(&self->type_name, src->type_name, "type_name", METHOD_NAME)) {
    return nullptr;
  }
  self->durability = src->durability;
  self->durability_service = src->durability_service;
  self->deadline = src->deadline;
  self->latency_budget = src->latency_budget;
  self->liveliness = src->liveliness;
  self->reliability = src->reliability;
  self->transport_priority = src->transport_priority;
  self->lifespan = src->lifespan;
  self->destination_order = src->destination_order;
  self->history = src->history;
  self->resource_limits = src->resource_limits;
  self->ownership = src->ownership;
  // The octets belong to one sample, so they go through the policy's own copy, which can fail,
  // instead of the assignment used for the policies above.
  if (DDS_TopicDataQosPolicy_copy(&self->topic_data, &src->topic_data) == nullptr) {
    DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_COPY_FAILURE_s, "topic_data");
    return nullptr;
  }
  return self;
}

// Converts policy by policy and returns at the first failing one, so a failure leaves earlier
// members converted and later ones as they were. The sample must already be initialized, since its
// topic data storage is grown and not created.
DDS_ReturnCode_t DDS_TopicBuiltinTopicData_copy_from_presentation_propertyI(DDS_TopicBuiltinTopicData *self,
                                                                            const PRESTopicProperty *property) {
  const char *const METHOD_NAME = "DDS_TopicBuiltinTopicData_copy_from_presentation_propertyI";
  DDSLog_precondition(SUB, METHOD_NAME, self == ((void *)0) || property == ((void *)0),
                      return DDS_RETCODE_BAD_PARAMETER);
  // The deadline, latency budget, transport priority, lifespan and topic data come from the
  // mutable half of the property, the other policies from the immutable half.
  const PRESTopicImmutableProperty &fixed = property->immutable_part;
  const PRESTopicMutableProperty &changing = property->mutable_part;
  // Logs which policy failed and hands the code back unchanged, so that an early return below is
  // one statement.
  const auto fail = [&](DDS_ReturnCode_t rc, const char *name) {
    DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_GET_FAILURE_s, name);
    return rc;
  };
  DDS_ReturnCode_t rc = DDS_DurabilityQosPolicy_from_presentation_qos_policy(&self->durability, &fixed.durability);
  if (rc != DDS_RETCODE_OK) return fail(rc, "durability");
  rc = DDS_DurabilityServiceQosPolicy_from_presentation_qos_policy(&self->durability_service, &fixed.durabilityService);
  if (rc != DDS_RETCODE_OK) return fail(rc, "durability_service");
  // The duration conversions give no result that is tested here, so these steps have no failure
  // branch.
  DDS_Duration_from_ntp_time(&self->deadline.period, &changing.deadline);
  DDS_Duration_from_ntp_time(&self->latency_budget.duration, &changing.latencyBudget);
  rc = LivelinessQosPolicy_from_presentation_qos_policy(&self->liveliness, &fixed.liveliness);
  if (rc != DDS_RETCODE_OK) return fail(rc, "liveliness");
  rc = DDS_ReliabilityQosPolicy_from_presentation_qos_policy(&self->reliability, &fixed.reliability);
  if (rc != DDS_RETCODE_OK) return fail(rc, "reliability");
  self->transport_priority.value = changing.transportPriority;
  DDS_Duration_from_ntp_time(&self->lifespan.duration, &changing.lifespan);
  rc = DDS_DestinationOrderQosPolicy_from_presentation_qos_policy(&self->destination_order, &fixed.destinationOrder);
  if (rc != DDS_RETCODE_OK) return fail(rc, "destination_order");
  rc = DDS_HistoryQosPolicy_from_presentation_qos_policy(&self->history, &fixed.history);
  if (rc != DDS_RETCODE_OK) return fail(rc, "history");
  rc = DDS_ResourceLimitsQosPolicy_from_presentation_qos_policy(&self->resource_limits, &fixed.resourceLimits);
  if (rc != DDS_RETCODE_OK) return fail(rc, "resource_limits");
  rc = OwnershipQosPolicy_from_presentation_qos_policy(&self->ownership, &fixed.ownership);
  if (rc != DDS_RETCODE_OK) return fail(rc, "ownership");
  // The topic data takes the octets into the sample's own storage, grown to hold them.
  if (DDS_TopicDataQosPolicy_ensure_maximumI(&self->topic_data, static_cast<DDS_Long>(changing.topicData._length)) !=
      0) {
    // The result of the growth call is not passed on; the caller gets the out-of-resources code
    // instead.
    return fail(DDS_RETCODE_OUT_OF_RESOURCES, "topic_data");
  }
  // Relies on the capacity made above: 40 octets in the property need a maximum of at least 40
  // here first.
  rc = DDS_TopicDataQosPolicy_from_presentation_qos_policy(&self->topic_data, &changing.topicData);
  if (rc != DDS_RETCODE_OK) return fail(rc, "topic_data");
  return DDS_RETCODE_OK;
}

void DDS_TopicBuiltinTopicDataPluginSupport_print_data(const DDS_TopicBuiltinTopicData *sample, const char *desc,
                                                       unsigned int indent) {
  const int level = static_cast<int>(indent);
  // A null result from the heading ends the print before the sample's members are read.
  if (QEXCdrType_printNonPrimitivePreamble(sample, desc, level) == nullptr) {
    return;
  }
  const int inner = level + 1;
  DDS_BuiltinTopicKey_tPlugin_print(&sample->key, "key", inner);
  QEXCdrType_printString(sample->name, "name", inner);
  QEXCdrType_printString(sample->type_name, "type_name", inner);
  DDS_DurabilityQosPolicyPlugin_print(&sample->durability, "durability", inner);
  DDS_DurabilityServiceQosPolicyPlugin_print(&sample->durability_service, "durability_service", inner);
  DDS_DeadlineQosPolicyPlugin_print(&sample->deadline, "deadline", inner);
  DDS_LatencyBudgetQosPolicyPlugin_print(&sample->latency_budget, "latency_budget", inner);
  DDS_LivelinessQosPolicyPlugin_print(&sample->liveliness, "liveliness", inner);
  DDS_ReliabilityQosPolicyPlugin_print(&sample->reliability, "reliability", inner);
  DDS_TransportPriorityQosPolicyPlugin_print(&sample->transport_priority, "transport_priority", inner);
  DDS_LifespanQosPolicyPlugin_print(&sample->lifespan, "lifespan", inner);
  DDS_DestinationOrderQosPolicyPlugin_print(&sample->destination_order, "destination_order", inner);
  DDS_HistoryQosPolicyPlugin_print(&sample->history, "history", inner);
  DDS_ResourceLimitsQosPolicyPlugin_print(&sample->resource_limits, "resource_limits", inner);
  DDS_OwnershipQosPolicyPlugin_print(&sample->ownership, "ownership", inner);
  DDS_TopicDataQosPolicyPlugin_print(&sample->topic_data, "topic_data", inner);
}

DDS_BUILTIN_TOPIC_SUPPORT_DEFINE(DDS_TopicBuiltinTopicData, DDS_TOPIC_BUILTIN_TOPIC_TYPE_NAME);

// ---------------------------------------------------------------------------------------------
// Plug-in and pool
// ---------------------------------------------------------------------------------------------
DDS_BUILTIN_TOPIC_PLUGIN_DEFINE(DDS_TopicBuiltinTopicData, DDS_TOPIC_BUILTIN_TOPIC_TYPE_NAME);

// Allocates the endpoint's record, then fills it in three steps: the topic data limit, the default
// endpoint data with its sample and key callbacks, and the pool of topic data buffers. A failed
// step returns null.
PRESTypePluginEndpointData DDS_TopicBuiltinTopicDataPlugin_onEndpointAttached(
    PRESTypePluginParticipantData participantData, const PRESTypePluginEndpointInfo *endpointInfo, int, void *) {
  const char *const METHOD_NAME = "DDS_TopicBuiltinTopicDataPlugin_onEndpointAttached";
  DDSLog_precondition(SUB, METHOD_NAME, endpointInfo == ((void *)0), return nullptr);
  Pool *pool = nullptr;
  if (QEXOsapiHeap_allocateStructure(&pool, "struct DDS_TopicBuiltinTopicDataPool") == nullptr) {
    return nullptr;
  }
  // The second call is skipped when the limit cannot be worked out. The lambdas capture nothing
  // and just adapt typed functions to the void pointers that the callbacks use.
  if (!DDS_BuiltinTopicSupport_getEndpointLengthI(&pool->topicDataMaxLength, endpointInfo,
                                                  DDS_BUILTIN_TOPIC_TOPIC_DATA_MAX_LENGTH, METHOD_NAME) ||
      !DDS_BuiltinTopicSupport_createEndpointDataI(
          &pool->endpointData, participantData, endpointInfo,
          []() -> void * { return DDS_TopicBuiltinTopicDataPluginSupport_create_data(); },
          [](void *sample) { DDS_TopicBuiltinTopicDataPluginSupport_destroy_data(static_cast<Sample *>(sample)); },
          []() -> void * { return DDS_TopicBuiltinTopicDataPluginSupport_create_key(); },
          [](void *key) {
            DDS_TopicBuiltinTopicDataPluginSupport_destroy_key(static_cast<DDS_BuiltinTopicKey_t *>(key));
          },
          DDS_TopicBuiltinTopicDataPlugin_getSerializedSampleMaxSize)) {
    // Failures after the record exists go through the detach function, so a half-built record is
    // taken apart the same way as a complete one.
    DDS_TopicBuiltinTopicDataPlugin_onEndpointDetached(pool);
    return nullptr;
  }
  // A pool is made only when the endpoint may hold samples and the limit is at least one octet.
  // With a limit of 0 there is nothing to lend, and attaching still succeeds.
  if (endpointInfo->maxSamples != 0 && pool->topicDataMaxLength >= 1) {
    REDAFastBufferPoolProperty poolProperty{};
    DDS_BuiltinTopicSupport_getPoolPropertyI(&poolProperty, endpointInfo);
    if (!DDS_BuiltinTopicSupport_createPoolI(&pool->topicDataPool, static_cast<size_t>(pool->topicDataMaxLength), 1,
                                             &poolProperty, "topic data pool", METHOD_NAME)) {
      DDS_TopicBuiltinTopicDataPlugin_onEndpointDetached(pool);
      return nullptr;
    }
  }
  return pool;
}

void DDS_TopicBuiltinTopicDataPlugin_onEndpointDetached(PRESTypePluginEndpointData endpointData) {
  auto *pool = static_cast<Pool *>(endpointData);
  if (pool == nullptr) {
    return;
  }
  // The callback releases the buffer pool while the record that points to it still exists. The
  // unary plus turns the lambda into a plain function pointer.
  DDS_BuiltinTopicSupport_deleteRecordI(
      pool, +[](Pool *record) { DDS_BuiltinTopicSupport_deletePoolI(&record->topicDataPool); });
}

int DDS_TopicBuiltinTopicDataPlugin_copy(PRESTypePluginEndpointData, void *dst, const void *src) {
  auto *to = static_cast<Sample *>(dst);
  // A null destination is caught here and a null source by the copy, which returns null; both end
  // in the same message and a result of 0.
  if (to == nullptr || DDS_TopicBuiltinTopicData_copy(to, static_cast<const Sample *>(src)) != to) {
    DDSLog_error(SUB, "DDS_TopicBuiltinTopicDataPlugin_copy", &DDS_LOG_COPY_FAILURE_s, "topic built-in topic data");
    return 0;
  }
  return 1;
}

void *DDS_TopicBuiltinTopicDataPlugin_getSample(PRESTypePluginEndpointData endpointData, void **handle) {
  void *sample =
      PRESTypePluginDefaultEndpointData_getSample(DDS_BuiltinTopicSupport_getDefaultEndpointDataI(endpointData), handle);
  // A failure is logged and the null still goes back to the caller, which has to test for it.
  if (sample == nullptr) {
    DDSLog_error(SUB, "DDS_TopicBuiltinTopicDataDataPool_getSample", &QEX_LOG_CREATION_FAILURE_s, "sample");
  }
  return sample;
}

void DDS_TopicBuiltinTopicDataPlugin_returnSample(PRESTypePluginEndpointData endpointData, void *sampleIn,
                                                  void *handle) {
  auto *sample = static_cast<Sample *>(sampleIn);
  auto *pool = static_cast<Pool *>(endpointData);
  if (sample != nullptr && pool != nullptr) {
    // The topic data buffer goes back to the pool while the sequence still refers to it; the
    // finalize that follows ends the sequence and frees the names.
    DDS_BuiltinTopicSupport_giveBackI(&sample->topic_data.value, pool->topicDataPool);
    DDS_TopicBuiltinTopicData_finalize(sample);
  }
  // Runs even when the cleanup above was left out, with the handle that getSample gave out for
  // this sample.
  PRESTypePluginDefaultEndpointData_returnSample(DDS_BuiltinTopicSupport_getDefaultEndpointDataI(endpointData),
                                                 sampleIn, handle);
}

int DDS_TopicBuiltinTopicDataTransform(void *, const void *, void *) { return 0; }
