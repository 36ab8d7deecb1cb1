#include "api/domain/participant_trust_plugins.h"

#include <cstdio>
#include <cstring>

#include "api/base/api_log.h"
#include "api/builtin/participant_builtin_topic.h"
#include "api/builtin/publication_builtin_topic.h"
#include "api/builtin/subscription_builtin_topic.h"
#include "api/domain/domain_log.h"
#include "api/domain/domain_participant.h"
#include "api/domain/participant_plugin_loader.h"
#include "api/domain/participant_security_state.h"
#include "platform/heap.h"
#include "platform/library.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
constexpr uint32_t M = QEXLog_MODULE_DDS;
}  // namespace

const QEXLogMessage DDS_LOG_SECURITY_FUNCTION_FAILURE_s = {QEXLog_makeId(M, 0x8E, 0x00), "!security function %s\n"};
const QEXLogMessage DDS_LOG_FUNCTION_POINTER_NULL_s = {QEXLog_makeId(M, 0x8E, 0x01),
                                                       "function pointer %s is set to NULL\n"};
const QEXLogMessage DDS_LOG_INVALID_s = {QEXLog_makeId(M, 0x8E, 0x02), "invalid %s\n"};
const QEXLogMessage DDS_LOG_META_ENDPOINT_UNKNOWN_x = {QEXLog_makeId(M, 0x8E, 0x03),
                                                       "meta endpoint objectId 0x%x is unknown\n"};
const QEXLogMessage DDS_LOG_SEQUENCE_SET_MAXIMUM_FAILURE_sd = {QEXLog_makeId(M, 0x8E, 0x04),
                                                               "ERROR: error setting %s sequence maximum to %d\n"};

const char *const DDS_TRUST_PLUGINS_LOAD_PLUGIN_PROPERTY = "com.qex.serv.load_plugin";

namespace {

DDS_Property_t *lookup(const DDS_DomainParticipantQos *qos, const char *name) {
  return DDS_PropertyQosPolicyHelper_lookup_property(const_cast<DDS_PropertyQosPolicy *>(&qos->property), name);
}

// The create function named by the properties of suite prefix name: the address set in code
// (which must lie in a loaded object's code), else the function exported by the library. Null
// after the log of what is missing. A library the function came from is never closed.
TrustPluginSuite_CreateFunction findCreateFunction(const DDS_DomainParticipantQos *qos, const char *name,
                                                   char *buffer, size_t bufferSize, const char *METHOD,
                                                   QEXOsapiLibrary *library) {
  const DDS_PluginLoaderLog log = {
      SUB,
      METHOD,
      &DDS_LOG_GET_FAILURE_s,
      "security plugin create function pointer from property",
      &QEX_LOG_GET_FAILURE_s,
      "security plugin library from property. Check that your security plugin prefix begins with "
      "com.qex.serv.",
      &DDS_LOG_ANY_FAILURE_s,
      "failed to load library",
      &QEX_LOG_GET_FAILURE_s,
      "security plugin create function from property",
      &QEX_LOG_GET_FAILURE_s,
      "pointer to security plugin create function",
  };
  void *function = DDS_PluginLoader_findCreateFunction(&qos->property, name, buffer, bufferSize, &log, library);
  return reinterpret_cast<TrustPluginSuite_CreateFunction>(function);
}

}  // namespace

DDS_ReturnCode_t DDS_DomainParticipantTrustPlugins_initialize(DDS_DomainParticipantTrustPlugins *self,
                                                              const DDS_DomainParticipantQos *qos) {
  const char *const METHOD = "DDS_DomainParticipantTrustPlugins_initialize";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_RETCODE_ERROR);
  DDSLog_precondition(SUB, METHOD, qos == ((void *)0), return DDS_RETCODE_ERROR);
  self->trustPlugins = nullptr;
  DDS_PropertyQosPolicy suiteProperties;
  const DDS_Property_t *loadPlugin = lookup(qos, DDS_TRUST_PLUGINS_LOAD_PLUGIN_PROPERTY);
  DDSLog_precondition(SUB, METHOD, loadPlugin == ((void *)0), return DDS_RETCODE_ERROR);
  const char *name = loadPlugin->value != nullptr ? loadPlugin->value : "";
  const size_t bufferSize = std::strlen(name) + 128 + 1;
  char *buffer = nullptr;
  if (QEXOsapiHeap_allocateString(&buffer, bufferSize - 1) == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "security plugin string");
    return DDS_RETCODE_ERROR;
  }
  DDS_ReturnCode_t result = DDS_RETCODE_ERROR;
  // The library the create function came from (null for an address set in code): a suite that
  // was made keeps it open for the process's life; without one it is closed again.
  QEXOsapiLibrary library = nullptr;
  do {
    TrustPluginSuite_CreateFunction create = findCreateFunction(qos, name, buffer, bufferSize, METHOD, &library);
    if (create == nullptr) {
      break;
    }
    std::snprintf(buffer, bufferSize, "%s.", name);
    if (DDS_PropertyQosPolicyHelper_get_properties_without_prefix(&qos->property, &suiteProperties.value, buffer,
                                                                  DDS_BOOLEAN_TRUE) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "plugin specific properties from property qos");
      if (library != nullptr) QEXOsapiLibrary_close(library);
      break;
    }
    create(&self->trustPlugins, &suiteProperties);
    if (self->trustPlugins == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "security plugin");
      if (library != nullptr) QEXOsapiLibrary_close(library);
      break;
    }
    // A suite found invalid stays in the record: the participant's clean-up deletes it.
    if (!DDS_DomainParticipantTrustPlugins_checkValidity(self->trustPlugins)) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_INVALID_s, "security plugin");
      break;
    }
    result = DDS_RETCODE_OK;
  } while (false);
  QEXOsapiHeap_freeString(buffer);
  return result;
}

#define DDS_TRUST_CHECK_OPERATION(PLUGIN, OPERATION)                                       \
  do {                                                                                    \
    if ((PLUGIN)->OPERATION == nullptr) {                                                 \
      DDSLog_error(SUB, METHOD, &DDS_LOG_FUNCTION_POINTER_NULL_s, #OPERATION);           \
      valid = DDS_BOOLEAN_FALSE;                                                          \
    }                                                                                     \
  } while (0)

DDS_Boolean DDS_DomainParticipantTrustPlugins_checkLoggingValidity(const TrustLoggingPlugin *plugin) {
  const char *const METHOD = "DDS_DomainParticipantTrustPlugins_checkLoggingValidity";
  DDSLog_precondition(SUB, METHOD, plugin == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDS_Boolean valid = DDS_BOOLEAN_TRUE;
  DDS_TRUST_CHECK_OPERATION(plugin, log);
  DDS_TRUST_CHECK_OPERATION(plugin, set_domain_participant);
  DDS_TRUST_CHECK_OPERATION(plugin, delete_function);
  return valid;
}

DDS_Boolean DDS_DomainParticipantTrustPlugins_checkAuthenticationValidity(const TrustAuthenticationPlugin *plugin) {
  const char *const METHOD = "DDS_DomainParticipantTrustPlugins_checkAuthenticationValidity";
  DDSLog_precondition(SUB, METHOD, plugin == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDS_Boolean valid = DDS_BOOLEAN_TRUE;
  DDS_TRUST_CHECK_OPERATION(plugin, begin_handshake_request);
  DDS_TRUST_CHECK_OPERATION(plugin, begin_handshake_reply);
  DDS_TRUST_CHECK_OPERATION(plugin, process_handshake);
  DDS_TRUST_CHECK_OPERATION(plugin, return_handshake_message_token);
  DDS_TRUST_CHECK_OPERATION(plugin, get_authenticated_peer_credential_token);
  DDS_TRUST_CHECK_OPERATION(plugin, get_shared_secret);
  DDS_TRUST_CHECK_OPERATION(plugin, return_sharedsecret_handle);
  DDS_TRUST_CHECK_OPERATION(plugin, return_authenticated_peer_credential_token);
  DDS_TRUST_CHECK_OPERATION(plugin, return_handshake_handle);
  DDS_TRUST_CHECK_OPERATION(plugin, validate_local_identity);
  DDS_TRUST_CHECK_OPERATION(plugin, get_identity_token);
  DDS_TRUST_CHECK_OPERATION(plugin, set_permissions_credential_and_token);
  DDS_TRUST_CHECK_OPERATION(plugin, return_identity_token);
  DDS_TRUST_CHECK_OPERATION(plugin, return_identity_handle);
  DDS_TRUST_CHECK_OPERATION(plugin, validate_remote_identity);
  return valid;
}

DDS_Boolean DDS_DomainParticipantTrustPlugins_checkAccessControlValidity(const TrustAccessControlPlugin *plugin) {
  const char *const METHOD = "DDS_DomainParticipantTrustPlugins_checkAccessControlValidity";
  DDSLog_precondition(SUB, METHOD, plugin == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDS_Boolean valid = DDS_BOOLEAN_TRUE;
  DDS_TRUST_CHECK_OPERATION(plugin, validate_local_permissions);
  DDS_TRUST_CHECK_OPERATION(plugin, return_permissions_handle);
  DDS_TRUST_CHECK_OPERATION(plugin, check_create_participant);
  DDS_TRUST_CHECK_OPERATION(plugin, get_permissions_token);
  DDS_TRUST_CHECK_OPERATION(plugin, get_permissions_credential_token);
  DDS_TRUST_CHECK_OPERATION(plugin, return_permissions_token);
  DDS_TRUST_CHECK_OPERATION(plugin, return_permissions_credential_token);
  DDS_TRUST_CHECK_OPERATION(plugin, validate_remote_permissions);
  DDS_TRUST_CHECK_OPERATION(plugin, check_remote_participant);
  DDS_TRUST_CHECK_OPERATION(plugin, check_create_datawriter);
  DDS_TRUST_CHECK_OPERATION(plugin, check_create_datareader);
  DDS_TRUST_CHECK_OPERATION(plugin, check_create_topic);
  DDS_TRUST_CHECK_OPERATION(plugin, check_remote_datawriter);
  DDS_TRUST_CHECK_OPERATION(plugin, check_remote_datareader);
  DDS_TRUST_CHECK_OPERATION(plugin, check_local_datawriter_match);
  DDS_TRUST_CHECK_OPERATION(plugin, check_local_datareader_match);
  DDS_TRUST_CHECK_OPERATION(plugin, get_participant_sec_attributes);
  DDS_TRUST_CHECK_OPERATION(plugin, get_endpoint_sec_attributes);
  return valid;
}

DDS_Boolean DDS_DomainParticipantTrustPlugins_checkInterceptorValidity(const TrustInterceptorPlugin *plugin) {
  const char *const METHOD = "DDS_DomainParticipantTrustPlugins_checkInterceptorValidity";
  DDSLog_precondition(SUB, METHOD, plugin == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDS_Boolean valid = DDS_BOOLEAN_TRUE;
  DDS_TRUST_CHECK_OPERATION(plugin, register_local_participant);
  DDS_TRUST_CHECK_OPERATION(plugin, unregister_participant);
  DDS_TRUST_CHECK_OPERATION(plugin, register_matched_remote_participant);
  DDS_TRUST_CHECK_OPERATION(plugin, register_local_datawriter);
  DDS_TRUST_CHECK_OPERATION(plugin, unregister_datawriter);
  DDS_TRUST_CHECK_OPERATION(plugin, register_local_datareader);
  DDS_TRUST_CHECK_OPERATION(plugin, unregister_datareader);
  DDS_TRUST_CHECK_OPERATION(plugin, register_matched_remote_datareader);
  DDS_TRUST_CHECK_OPERATION(plugin, register_matched_remote_datawriter);
  DDS_TRUST_CHECK_OPERATION(plugin, create_local_participant_interceptor_state);
  DDS_TRUST_CHECK_OPERATION(plugin, return_interceptor_state);
  DDS_TRUST_CHECK_OPERATION(plugin, set_remote_participant_interceptor_state);
  DDS_TRUST_CHECK_OPERATION(plugin, create_local_datawriter_interceptor_state);
  DDS_TRUST_CHECK_OPERATION(plugin, set_remote_datawriter_interceptor_state);
  DDS_TRUST_CHECK_OPERATION(plugin, create_local_datareader_interceptor_state);
  DDS_TRUST_CHECK_OPERATION(plugin, set_remote_datareader_interceptor_state);
  DDS_TRUST_CHECK_OPERATION(plugin, set_local_datawriter_interceptor_state);
  DDS_TRUST_CHECK_OPERATION(plugin, transform_outgoing_local_datawriter_interceptor_state);
  DDS_TRUST_CHECK_OPERATION(plugin, transform_incoming_local_datawriter_interceptor_state);
  DDS_TRUST_CHECK_OPERATION(plugin, transform_outgoing_rtps_message);
  DDS_TRUST_CHECK_OPERATION(plugin, transform_incoming_rtps_message);
  DDS_TRUST_CHECK_OPERATION(plugin, transform_outgoing_serialized_data);
  DDS_TRUST_CHECK_OPERATION(plugin, transform_incoming_serialized_data);
  DDS_TRUST_CHECK_OPERATION(plugin, get_transformed_outgoing_serialized_sample_size);
  DDS_TRUST_CHECK_OPERATION(plugin, transform_outgoing_datawriter_submessage);
  DDS_TRUST_CHECK_OPERATION(plugin, transform_outgoing_datareader_submessage);
  DDS_TRUST_CHECK_OPERATION(plugin, preprocess_interceptor_submsg);
  DDS_TRUST_CHECK_OPERATION(plugin, transform_incoming_datawriter_submessage);
  DDS_TRUST_CHECK_OPERATION(plugin, transform_incoming_datareader_submessage);
  return valid;
}

#undef DDS_TRUST_CHECK_OPERATION

DDS_Boolean DDS_DomainParticipantTrustPlugins_checkValidity(const TrustPluginSuite *trustPlugins) {
  const char *const METHOD = "DDS_DomainParticipantTrustPlugins_checkValidity";
  DDSLog_precondition(SUB, METHOD, trustPlugins == ((void *)0), return DDS_BOOLEAN_FALSE);
  // Every check runs, so that one load names every missing operation.
  DDS_Boolean valid = DDS_BOOLEAN_TRUE;
  if (trustPlugins->delete_function == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_FUNCTION_POINTER_NULL_s, "TrustPluginSuite delete_function");
    valid = DDS_BOOLEAN_FALSE;
  }
  if (!DDS_DomainParticipantTrustPlugins_checkLoggingValidity(&trustPlugins->logging)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_INVALID_s, "logging plugin");
    valid = DDS_BOOLEAN_FALSE;
  }
  if (!DDS_DomainParticipantTrustPlugins_checkAuthenticationValidity(&trustPlugins->authentication)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_INVALID_s, "authentication plugin");
    valid = DDS_BOOLEAN_FALSE;
  }
  if (!DDS_DomainParticipantTrustPlugins_checkAccessControlValidity(&trustPlugins->access_control)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_INVALID_s, "access control plugin");
    valid = DDS_BOOLEAN_FALSE;
  }
  if (!DDS_DomainParticipantTrustPlugins_checkInterceptorValidity(&trustPlugins->interceptor)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_INVALID_s, "interceptor plugin");
    valid = DDS_BOOLEAN_FALSE;
  }
  return valid;
}

namespace {

REDAFastBufferPoolProperty poolGrowth(const DDS_AllocationSettings_t &allocation) {
  REDAFastBufferPoolProperty property = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
  property.growth.initial = allocation.initial_count;
  property.growth.maximal = allocation.max_count;
  property.growth.increment = -1;
  return property;
}

// Frees the pool in slot (after finalize gives back its buffers) and leaves the slot null.
template <typename Pool, typename Finalize>
void destroySamplePool(Pool **slot, Finalize finalize) {
  if (*slot == nullptr) {
    return;
  }
  finalize(*slot);
  QEXOsapiHeap_freeStructure(*slot);
  *slot = nullptr;
}

// Allocates the pool into slot, lets fill set its limits and initializes it to grow as
// allocation says; on failure the slot is null again after the log (what names the pool).
template <typename Pool, typename Fill, typename Initialize, typename Finalize>
DDS_Boolean createSamplePool(Pool **slot, const char *structName, const char *what,
                             const DDS_AllocationSettings_t &allocation, Fill fill, Initialize initialize,
                             Finalize finalize, const char *METHOD) {
  *slot = nullptr;
  Pool *pool = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&pool, structName, DDSLog_g_module, SUB, METHOD) == nullptr) {
    return DDS_BOOLEAN_FALSE;
  }
  *slot = pool;
  const REDAFastBufferPoolProperty growth = poolGrowth(allocation);
  fill(pool);
  if (!initialize(pool, &growth)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, what);
    destroySamplePool(slot, finalize);
    return DDS_BOOLEAN_FALSE;
  }
  return DDS_BOOLEAN_TRUE;
}

// The limits publication and subscription samples share: topic data, partitions and types.
template <typename Pool>
void fillEndpointLimits(Pool *pool, const DDS_DomainParticipantResourceLimitsQosPolicy &limits) {
  pool->topicDataMaxLength = limits.topic_data_max_length;
  pool->maxPartitions = limits.max_partitions;
  pool->partitionMaxLength = limits.max_partition_cumulative_characters;
  pool->typeCodeMaxLength = limits.type_code_max_serialized_length;
  pool->typeObjectMaxSerializedLength = limits.type_object_max_serialized_length;
  pool->serializedTypeObjectDynamicAllocationThreshold = limits.serialized_type_object_dynamic_allocation_threshold;
  pool->typeObjectMaxDeserializedLength = limits.type_object_max_deserialized_length;
  pool->deserializedTypeObjectDynamicAllocationThreshold = limits.deserialized_type_object_dynamic_allocation_threshold;
}

}  // namespace

DDS_Boolean DDS_DomainParticipantTrustPlugins_initializeParticipantPool(
    DDS_DomainParticipantTrustPlugins *self, const DDS_DomainParticipantResourceLimitsQosPolicy *limits) {
  const char *const METHOD = "DDS_DomainParticipantTrustPlugins_initializeParticipantPool";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, limits == ((void *)0), return DDS_BOOLEAN_FALSE);
  return createSamplePool(
      &self->participantPool, "struct DDS_ParticipantBuiltinTopicDataPool", "participant builtin topic data pool",
      limits->remote_participant_allocation,
      [limits](DDS_ParticipantBuiltinTopicDataPool *pool) {
        pool->propertyListMaxLength = limits->participant_property_list_max_length;
        pool->propertyStringMaxLength = limits->participant_property_string_max_length;
        pool->userDataMaxLength = limits->participant_user_data_max_length;
        pool->transportInfoListMaxLength = limits->transport_info_list_max_length;
      },
      DDS_ParticipantBuiltinTopicDataPlugin_initializePool, DDS_ParticipantBuiltinTopicDataPlugin_finalizePool,
      METHOD);
}

DDS_Boolean DDS_DomainParticipantTrustPlugins_initializePublicationPool(
    DDS_DomainParticipantTrustPlugins *self, const DDS_DomainParticipantResourceLimitsQosPolicy *limits) {
  const char *const METHOD = "DDS_DomainParticipantTrustPlugins_initializePublicationPool";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, limits == ((void *)0), return DDS_BOOLEAN_FALSE);
  return createSamplePool(
      &self->publicationPool, "struct DDS_PublicationBuiltinTopicDataPool", "publication builtin topic data pool",
      limits->remote_writer_allocation,
      [limits](DDS_PublicationBuiltinTopicDataPool *pool) {
        fillEndpointLimits(pool, *limits);
        pool->groupDataMaxLength = limits->publisher_group_data_max_length;
        pool->userDataMaxLength = limits->writer_user_data_max_length;
        pool->propertyListMaxLength = limits->writer_property_list_max_length;
        pool->propertyStringMaxLength = limits->writer_property_string_max_length;
        pool->locatorFilterSeqMaxLength = limits->channel_seq_max_length;
        pool->locatorFilterExpMaxLength = limits->channel_filter_expression_max_length;
      },
      DDS_PublicationBuiltinTopicDataPlugin_initializePool, DDS_PublicationBuiltinTopicDataPlugin_finalizePool,
      METHOD);
}

DDS_Boolean DDS_DomainParticipantTrustPlugins_initializeSubscriptionPool(
    DDS_DomainParticipantTrustPlugins *self, const DDS_DomainParticipantResourceLimitsQosPolicy *limits) {
  const char *const METHOD = "DDS_DomainParticipantTrustPlugins_initializeSubscriptionPool";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, limits == ((void *)0), return DDS_BOOLEAN_FALSE);
  return createSamplePool(
      &self->subscriptionPool, "struct DDS_SubscriptionBuiltinTopicDataPool", "subscription builtin topic data pool",
      limits->remote_reader_allocation,
      [limits](DDS_SubscriptionBuiltinTopicDataPool *pool) {
        fillEndpointLimits(pool, *limits);
        pool->groupDataMaxLength = limits->subscriber_group_data_max_length;
        pool->userDataMaxLength = limits->reader_user_data_max_length;
        pool->propertyListMaxLength = limits->reader_property_list_max_length;
        pool->propertyStringMaxLength = limits->reader_property_string_max_length;
        pool->contentFilterPropertyMaxLength = limits->contentfilter_property_max_length;
      },
      DDS_SubscriptionBuiltinTopicDataPlugin_initializePool, DDS_SubscriptionBuiltinTopicDataPlugin_finalizePool,
      METHOD);
}

DDS_Boolean DDS_DomainParticipantTrustPlugins_initializePools(DDS_DomainParticipantTrustPlugins *self,
                                                              const DDS_DomainParticipantResourceLimitsQosPolicy *limits) {
  const char *const METHOD = "DDS_DomainParticipantTrustPlugins_initializePools";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, limits == ((void *)0), return DDS_BOOLEAN_FALSE);
  if (!DDS_DomainParticipantTrustPlugins_initializeParticipantPool(self, limits)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "remote participant permissions checking pool");
    return DDS_BOOLEAN_FALSE;
  }
  if (!DDS_DomainParticipantTrustPlugins_initializePublicationPool(self, limits)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "remote datawriter permissions checking pool");
    return DDS_BOOLEAN_FALSE;
  }
  if (!DDS_DomainParticipantTrustPlugins_initializeSubscriptionPool(self, limits)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "remote datareader permissions checking pool");
    return DDS_BOOLEAN_FALSE;
  }
  return DDS_BOOLEAN_TRUE;
}

void DDS_DomainParticipantTrustPlugins_finalizeParticipantPool(DDS_DomainParticipantTrustPlugins *self) {
  DDSLog_precondition(SUB, "DDS_DomainParticipantTrustPlugins_finalizeParticipantPool", self == ((void *)0), return);
  destroySamplePool(&self->participantPool, DDS_ParticipantBuiltinTopicDataPlugin_finalizePool);
}

void DDS_DomainParticipantTrustPlugins_finalizePublicationPool(DDS_DomainParticipantTrustPlugins *self) {
  DDSLog_precondition(SUB, "DDS_DomainParticipantTrustPlugins_finalizePublicationPool", self == ((void *)0), return);
  destroySamplePool(&self->publicationPool, DDS_PublicationBuiltinTopicDataPlugin_finalizePool);
}

void DDS_DomainParticipantTrustPlugins_finalizeSubscriptionPool(DDS_DomainParticipantTrustPlugins *self) {
  DDSLog_precondition(SUB, "DDS_DomainParticipantTrustPlugins_finalizeSubscriptionPool", self == ((void *)0),
                      return);
  destroySamplePool(&self->subscriptionPool, DDS_SubscriptionBuiltinTopicDataPlugin_finalizePool);
}

void DDS_DomainParticipantTrustPlugins_finalize(DDS_DomainParticipantTrustPlugins *self) {
  if (self == nullptr) {
    return;
  }
  DDS_DomainParticipantTrustPlugins_finalizeSubscriptionPool(self);
  DDS_DomainParticipantTrustPlugins_finalizePublicationPool(self);
  DDS_DomainParticipantTrustPlugins_finalizeParticipantPool(self);
  delete self->localTokens;
  self->localTokens = nullptr;
  TrustPluginSuite *suite = self->trustPlugins;
  if (suite == nullptr) {
    return;
  }
  if (suite->access_control.return_permissions_credential_token != nullptr) {
    suite->access_control.return_permissions_credential_token(&suite->access_control,
                                                              &self->permissionsCredentialToken, nullptr);
  }
  if (suite->delete_function != nullptr) {
    suite->delete_function(suite);
  }
  self->trustPlugins = nullptr;
}

void DDS_SecurityException_log(const char *message, const char *functionName, const char *operation) {
  if (message != nullptr) {
    DDSLog_error(SUB, functionName, &DDS_LOG_ANY_FAILURE_s, message);
  } else {
    DDSLog_error(SUB, functionName, &DDS_LOG_SECURITY_FUNCTION_FAILURE_s, operation);
  }
}

void DDS_SecurityException_logStatus(const char *message, const char *functionName, const char *operation) {
  if (message != nullptr) {
    DDSLog_emit(SUB, QEXLog_LEVEL_STATUS_REMOTE, functionName, &DDS_LOG_ANY_FAILURE_s, message);
  } else {
    DDSLog_emit(SUB, QEXLog_LEVEL_STATUS_REMOTE, functionName, &DDS_LOG_SECURITY_FUNCTION_FAILURE_s, operation);
  }
}

DDS_DomainParticipantTrustPlugins *DDS_DomainParticipant_getTrustPlugins(DDS_DomainParticipant *self) {
  DDSLog_checkParameter(SUB, "DDS_DomainParticipant_getTrustPlugins", self == nullptr, "self", return nullptr);
  return &self->_trustPlugins;
}

DDS_DomainParticipantTrustPluginsChannel *DDS_DomainParticipant_getTrustPluginsChannel(DDS_DomainParticipant *self) {
  DDSLog_checkParameter(SUB, "DDS_DomainParticipant_getTrustPluginsChannel", self == nullptr, "self",
                        return nullptr);
  return &self->_trustPluginsChannel;
}
