// The DynamicData type support.
#include "korvane/dds_dynamic_data_type_support.h"

#include <cstdio>

#include "api/dynamic_data/dynamic_data_log.h"
#include "api/dynamic_data/dynamic_data_plugin.h"
#include "api/dynamic_data/dynamic_data_property.h"
#include "api/dynamic_data/dynamic_data_sample.h"
#include "korvane/dds_log.h"
#include "korvane/dds_participant_types.h"
#include "korvane/dds_typecode_factory.h"
#include "platform/heap.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DYNAMIC_DATA;

bool usable(const DDS_DynamicDataTypeSupport *self) { return self != nullptr && self->_plugin_support != nullptr; }
}  // namespace

DDS_Boolean DDS_DynamicDataTypeSupport_initialize(DDS_DynamicDataTypeSupport *self, const DDS_TypeCode *type,
                                                  const DDS_DynamicDataTypeProperty_t *props) {
  static const char *const METHOD = "DDS_DynamicDataTypeSupport_initialize";
  if (self == nullptr || type == nullptr || props == nullptr) return DDS_BOOLEAN_FALSE;
  if (!DDS_DynamicData_validate_type(type, METHOD) || !DDS_DynamicData_validate_property(&props->data, METHOD)) {
    return DDS_BOOLEAN_FALSE;
  }
  if (props->serialization.max_size_serialized <= 1) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "property.serialization.max_size_serialized");
    return DDS_BOOLEAN_FALSE;
  }
  self->_plugin_support = DDS_DynamicDataPluginSupport_new(type, props);
  return self->_plugin_support != nullptr ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

DDS_Boolean DDS_DynamicDataTypeSupport_initialize_raw(DDS_DynamicDataTypeSupport *self, DDS_UnsignedLong max_size,
                                                      DDS_Boolean keyed, const DDS_DynamicDataTypeProperty_t *props) {
  static const char *const METHOD = "DDS_DynamicDataTypeSupport_initialize_raw";
  if (self == nullptr || props == nullptr) return DDS_BOOLEAN_FALSE;
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  DDS_TypeCodeFactory *factory = DDS_TypeCodeFactory_get_instance();
  DDS_TypeCode *raw = DDS_TypeCodeFactory_create_raw_bytes_tc(factory, max_size, keyed, &ex);
  if (raw == nullptr || ex != DDS_EXCEPTION_NONE) {
    DDS_DynamicDataLog_typecodeFailedI(METHOD, ex != DDS_EXCEPTION_NONE ? ex : DDS_EXCEPTION_SYSTEM,
                                       "create_raw_bytes_tc");
    return DDS_BOOLEAN_FALSE;
  }
  const DDS_Boolean ok = DDS_DynamicDataTypeSupport_initialize(self, raw, props);
  ex = DDS_EXCEPTION_NONE;
  DDS_TypeCodeFactory_delete_tc(factory, raw, &ex);
  DDS_DynamicDataLog_typecodeFailedI(METHOD, ex, "delete_tc");
  return ok;
}

namespace {
DDS_DynamicDataTypeSupport *allocate() {
  DDS_DynamicDataTypeSupport *self = nullptr;
  if (QEXOsapiHeap_allocateStructure(&self, "struct DDS_DynamicDataTypeSupport") == nullptr) return nullptr;
  self->_plugin_support = nullptr;
  return self;
}
}  // namespace

DDS_DynamicDataTypeSupport *DDS_DynamicDataTypeSupport_new(const DDS_TypeCode *type,
                                                           const DDS_DynamicDataTypeProperty_t *props) {
  DDS_DynamicDataTypeSupport *self = allocate();
  if (self == nullptr) return nullptr;
  if (!DDS_DynamicDataTypeSupport_initialize(self, type, props)) {
    QEXOsapiHeap_freeStructure(self);
    return nullptr;
  }
  return self;
}

DDS_DynamicDataTypeSupport *DDS_DynamicDataTypeSupport_new_raw(DDS_UnsignedLong max_size, DDS_Boolean keyed,
                                                               const DDS_DynamicDataTypeProperty_t *props) {
  DDS_DynamicDataTypeSupport *self = allocate();
  if (self == nullptr) return nullptr;
  if (!DDS_DynamicDataTypeSupport_initialize_raw(self, max_size, keyed, props)) {
    QEXOsapiHeap_freeStructure(self);
    return nullptr;
  }
  return self;
}

void DDS_DynamicDataTypeSupport_finalize(DDS_DynamicDataTypeSupport *self) {
  if (self == nullptr || self->_plugin_support == nullptr) return;
  DDS_DynamicDataPluginSupport_delete(self->_plugin_support);
  self->_plugin_support = nullptr;
}

void DDS_DynamicDataTypeSupport_delete(DDS_DynamicDataTypeSupport *self) {
  if (self == nullptr) return;
  DDS_DynamicDataTypeSupport_finalize(self);
  QEXOsapiHeap_freeStructure(self);
}

DDS_ReturnCode_t DDS_DynamicDataTypeSupport_register_type(DDS_DynamicDataTypeSupport *self,
                                                          DDS_DomainParticipant *participant, const char *type_name) {
  if (!usable(self) || participant == nullptr || type_name == nullptr) return DDS_RETCODE_ERROR;
  PRESTypePlugin *plugin = DDS_DynamicDataTypePlugin_new(type_name, self->_plugin_support);
  if (plugin == nullptr) return DDS_RETCODE_ERROR;
  const DDS_ReturnCode_t result =
      DDS_DomainParticipant_register_type(participant, type_name, plugin, self->_plugin_support);
  DDS_DynamicDataTypePlugin_delete(plugin);
  return result;
}

DDS_ReturnCode_t DDS_DynamicDataTypeSupport_unregister_type(DDS_DynamicDataTypeSupport *,
                                                            DDS_DomainParticipant *participant,
                                                            const char *type_name) {
  return DDS_DomainParticipant_unregister_type(participant, type_name);
}

const char *DDS_DynamicDataTypeSupport_get_type_name(const DDS_DynamicDataTypeSupport *self) {
  return self != nullptr ? DDS_DynamicDataPluginSupport_get_type_name(self->_plugin_support) : nullptr;
}

const DDS_TypeCode *DDS_DynamicDataTypeSupport_get_data_type(const DDS_DynamicDataTypeSupport *self) {
  return self != nullptr ? DDS_DynamicDataPluginSupport_get_type_code(self->_plugin_support) : nullptr;
}

DDS_DynamicData *DDS_DynamicDataTypeSupport_create_data(DDS_DynamicDataTypeSupport *self) {
  if (!usable(self)) return nullptr;
  return DDS_DynamicData_new(self->_plugin_support->type, &self->_plugin_support->property.data);
}

DDS_ReturnCode_t DDS_DynamicDataTypeSupport_delete_data(DDS_DynamicDataTypeSupport *self, DDS_DynamicData *sample) {
  if (!usable(self) || sample == nullptr) return DDS_RETCODE_BAD_PARAMETER;
  DDS_DynamicData_delete(sample);
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DynamicDataTypeSupport_initialize_data(DDS_DynamicDataTypeSupport *self,
                                                            DDS_DynamicData *sample) {
  if (!usable(self) || sample == nullptr) return DDS_RETCODE_BAD_PARAMETER;
  return DDS_DynamicData_initialize(sample, self->_plugin_support->type, &self->_plugin_support->property.data)
             ? DDS_RETCODE_OK
             : DDS_RETCODE_ERROR;
}

DDS_ReturnCode_t DDS_DynamicDataTypeSupport_finalize_data(DDS_DynamicDataTypeSupport *self, DDS_DynamicData *sample) {
  if (!usable(self) || sample == nullptr) return DDS_RETCODE_BAD_PARAMETER;
  DDS_DynamicData_finalize(sample);
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DynamicDataTypeSupport_copy_data(DDS_DynamicDataTypeSupport *, DDS_DynamicData *dst,
                                                      const DDS_DynamicData *src) {
  return DDS_DynamicData_copy(dst, src);
}

void DDS_DynamicDataTypeSupport_print_data(DDS_DynamicDataTypeSupport *, DDS_DynamicData *sample) {
  static const char *const METHOD = "DDS_DynamicDataTypeSupport_print_data";
  if (DDS_DynamicData_print(sample, stdout, 0) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "!Output failure");
  }
}

DDS_DynamicData *DDS_DynamicDataTypeSupport_create_data_ex(DDS_DynamicDataTypeSupport *self, DDS_Boolean) {
  return DDS_DynamicDataTypeSupport_create_data(self);
}
DDS_ReturnCode_t DDS_DynamicDataTypeSupport_delete_data_ex(DDS_DynamicDataTypeSupport *self, DDS_DynamicData *sample,
                                                           DDS_Boolean) {
  return DDS_DynamicDataTypeSupport_delete_data(self, sample);
}
DDS_ReturnCode_t DDS_DynamicDataTypeSupport_initialize_data_ex(DDS_DynamicDataTypeSupport *self,
                                                               DDS_DynamicData *sample, DDS_Boolean) {
  return DDS_DynamicDataTypeSupport_initialize_data(self, sample);
}
DDS_ReturnCode_t DDS_DynamicDataTypeSupport_finalize_data_ex(DDS_DynamicDataTypeSupport *self,
                                                             DDS_DynamicData *sample, DDS_Boolean) {
  return DDS_DynamicDataTypeSupport_finalize_data(self, sample);
}
