// The participant and endpoint attach and detach of the four built-in data types: the
// configuration records read from the properties, the participant's copy of the type code with
// the configured bounds, and the default participant and endpoint data that hold the records.
#include "api/builtin/builtin_common.h"

#include "korvane/dds_typecode_factory.h"
#include "platform/heap.h"

namespace {
constexpr uint32_t SUB = DDS_BUILTIN_TYPE_SUBMODULE;

void deleteTypeCode(const QEXCdrTypeCode *typeCode) {
  DDS_TypeCodeFactory *factory = DDS_TypeCodeFactory_get_instance();
  if (typeCode != nullptr && factory != nullptr) {
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    DDS_TypeCodeFactory_delete_tc(factory, const_cast<QEXCdrTypeCode *>(typeCode), &ex);
  }
}
}  // namespace

PRESTypePluginParticipantData DDS_BuiltinType_onParticipantAttachedI(
    const PRESTypePluginParticipantInfo *participantInfo, const QEXCdrTypeCode *typeCode,
    PRESTypePluginBuiltinTypeKind kind, DDS_BuiltinTypeSetBoundsFunction setBounds, const char *method) {
  DDSLog_precondition(SUB, method, participantInfo == ((void *)0) || setBounds == ((void *)0), return nullptr);
  PRESTypePluginDefaultParticipantBuiltinTypeConfigData *config = nullptr;
  if (QEXOsapiHeap_allocateStructure(&config, DDS_BUILTIN_PARTICIPANT_CONFIG_TYPE_NAME) == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_OUT_OF_RESOURCES_s, "participant data");
    return nullptr;
  }
  if (!PRESTypePluginDefaultParticipantBuiltinTypeConfigData_initialize(config, &participantInfo->properties, kind)) {
    QEXOsapiHeap_freeStructure(config);
    DDSLog_error(SUB, method, &DDS_LOG_INITIALIZE_FAILURE_s, "participant data");
    return nullptr;
  }
  DDS_TypeCodeFactory *factory = DDS_TypeCodeFactory_get_instance();
  if (factory == nullptr || typeCode == nullptr) {
    QEXOsapiHeap_freeStructure(config);
    DDSLog_error(SUB, method, &DDS_LOG_INITIALIZE_FAILURE_s, "participant data");
    return nullptr;
  }
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  DDS_TypeCode *copy = DDS_TypeCodeFactory_clone_tc(factory, typeCode, &ex);
  if (ex != DDS_EXCEPTION_NONE || copy == nullptr || !setBounds(copy, config, kind)) {
    deleteTypeCode(copy);
    QEXOsapiHeap_freeStructure(config);
    DDSLog_error(SUB, method, &DDS_LOG_INITIALIZE_FAILURE_s, "participant data");
    return nullptr;
  }
  config->typeCode = copy;
  auto *participantData =
      static_cast<PRESTypePluginDefaultParticipantData *>(PRESTypePluginDefaultParticipantData_new(participantInfo));
  if (participantData == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_CREATE_FAILURE_s, "participant data");
    deleteTypeCode(copy);
    QEXOsapiHeap_freeStructure(config);
    return nullptr;
  }
  participantData->_typeSpecificData = config;
  return participantData;
}

void DDS_BuiltinType_onParticipantDetachedI(PRESTypePluginParticipantData participantData) {
  if (participantData == nullptr) {
    return;
  }
  auto *data = static_cast<PRESTypePluginDefaultParticipantData *>(participantData);
  auto *config = static_cast<PRESTypePluginDefaultParticipantBuiltinTypeConfigData *>(data->_typeSpecificData);
  if (config != nullptr) {
    deleteTypeCode(config->typeCode);
    config->typeCode = nullptr;
    QEXOsapiHeap_freeStructure(config);
    data->_typeSpecificData = nullptr;
  }
  PRESTypePluginDefaultParticipantData_delete(participantData);
}

PRESTypePluginEndpointData DDS_BuiltinType_onEndpointAttachedI(PRESTypePluginParticipantData participantData,
                                                               const PRESTypePluginEndpointInfo *endpointInfo,
                                                               PRESTypePluginBuiltinTypeKind kind,
                                                               const DDS_BuiltinTypeEndpointFunctions *functions,
                                                               const char *method) {
  DDSLog_precondition(SUB, method,
                      participantData == ((void *)0) || endpointInfo == ((void *)0) || functions == ((void *)0),
                      return nullptr);
  const PRESTypePluginDefaultParticipantBuiltinTypeConfigData *participantConfig =
      DDS_BuiltinType_getParticipantConfigI(participantData);
  PRESTypePluginDefaultEndpointBuiltinTypeConfigData *config = nullptr;
  if (QEXOsapiHeap_allocateStructure(&config, DDS_BUILTIN_ENDPOINT_CONFIG_TYPE_NAME) == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_OUT_OF_RESOURCES_s, "endpoint data");
    return nullptr;
  }
  if (participantConfig == nullptr ||
      !PRESTypePluginDefaultEndpointBuiltinTypeConfigData_initialize(config, participantConfig, endpointInfo, kind)) {
    QEXOsapiHeap_freeStructure(config);
    DDSLog_error(SUB, method, &DDS_LOG_INITIALIZE_FAILURE_s, "endpoint data");
    return nullptr;
  }
  PRESTypePluginEndpointData endpointData = PRESTypePluginDefaultEndpointData_newWithSampleParams(
      participantData, endpointInfo, functions->createSample, config, functions->destroySample, nullptr,
      functions->createKey, functions->createKey != nullptr ? config : nullptr, functions->destroyKey, nullptr);
  if (endpointData == nullptr) {
    QEXOsapiHeap_freeStructure(config);
    DDSLog_error(SUB, method, &DDS_LOG_CREATE_FAILURE_s, "endpoint data");
    return nullptr;
  }
  static_cast<PRESTypePluginDefaultEndpointData *>(endpointData)->_typeSpecificData = config;
  if (endpointInfo->endpointKind == PRES_TYPEPLUGIN_ENDPOINT_WRITER &&
      !PRESTypePluginDefaultEndpointData_createWriterPool(endpointData, endpointInfo,
                                                          functions->getSerializedSampleMaxSize, endpointData,
                                                          functions->getSerializedSampleSize, endpointData)) {
    DDS_BuiltinType_onEndpointDetachedI(endpointData);
    DDSLog_error(SUB, method, &DDS_LOG_CREATE_FAILURE_s, "endpoint data");
    return nullptr;
  }
  return endpointData;
}

void DDS_BuiltinType_onEndpointDetachedI(PRESTypePluginEndpointData endpointData) {
  if (endpointData == nullptr) {
    return;
  }
  auto *data = static_cast<PRESTypePluginDefaultEndpointData *>(endpointData);
  // The samples of the pool were made with the record: they go first, the record after them.
  void *config = data->_typeSpecificData;
  data->_typeSpecificData = nullptr;
  PRESTypePluginDefaultEndpointData_delete(endpointData);
  if (config != nullptr) {
    QEXOsapiHeap_freeStructure(config);
  }
}
