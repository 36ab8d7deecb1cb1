// The DynamicData type plug-in: support object, record, pooled samples and endpoint data.
#include "api/dynamic_data/dynamic_data_plugin.h"

#include <cstring>
#include <new>

#include "api/dynamic_data/dynamic_data_buffer.h"
#include "api/dynamic_data/dynamic_data_log.h"
#include "api/dynamic_data/dynamic_data_sample.h"
#include "api/typecode/typecode_index.h"
#include "korvane/dds_log.h"
#include "korvane/dds_typecode_factory.h"
#include "korvane/dds_typecode_size.h"
#include "platform/heap.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DYNAMIC_DATA;
constexpr uint32_t M = QEXLog_MODULE_DDS;
constexpr uint32_t G = 0x4;

const QEXLogMessage LOG_NO_SPACE_STRUCTURE_d = {QEXLog_makeId(M, G, 0x60),
                                                "no space on heap for structure of size %d bytes"};

DDS_UnsignedLong smallest(DDS_UnsignedLong a, DDS_UnsignedLong b) { return a < b ? a : b; }

DDS_UnsignedLong alignUp8(DDS_UnsignedLong size) {
  const uint64_t aligned = (static_cast<uint64_t>(size) + 7) & ~static_cast<uint64_t>(7);
  return aligned > 0x7FFFFFF8u ? 0x7FFFFFF8u : static_cast<DDS_UnsignedLong>(aligned);
}

// The first size a sample or key buffer gets: the support's lowered minimum, but never the
// unbounded size a type without a finite bound reports while the property leaves the minimum
// unset. Such buffers start small and grow to what a received sample measures.
DDS_UnsignedLong initialBufferSize(const DDS_DynamicDataPluginSupport *support, DDS_UnsignedLong wanted) {
  const bool minimumUnset =
      support->property.serialization.min_size_serialized >= support->max_serialized_size &&
      wanted > DDS_DYNAMIC_DATA_PLUGIN_INITIAL_BUFFER_SIZE &&
      (support->max_serialized_size >= DDS_DYNAMIC_DATA_PLUGIN_UNBOUNDED_SIZE ||
       support->property.serialization.max_size_serialized >= DDS_DYNAMIC_DATA_PLUGIN_UNBOUNDED_SIZE);
  return minimumUnset ? DDS_DYNAMIC_DATA_PLUGIN_INITIAL_BUFFER_SIZE : wanted;
}

// Fills a support from type (kept as given) and property; false on a type-code failure.
bool fillSupport(DDS_DynamicDataPluginSupport *self, DDS_TypeCode *type, const DDS_DynamicDataTypeProperty_t *property,
                 const char *method) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  self->type = type;
  self->keyed = DDS_TypeCode_is_type_keyed(type);
  self->property = *property;
  const DDS_Boolean unbounded = DDS_TypeCode_is_unbounded(type, DDS_BOOLEAN_FALSE, &ex);
  if (DDS_DynamicDataLog_typecodeFailedI(method, ex, "is_unbounded")) return false;
  self->max_serialized_size = unbounded ? DDS_DYNAMIC_DATA_PLUGIN_UNBOUNDED_SIZE
                                        : DDS_TypeCode_get_type_serialized_max_size(type, 1, 1, 0);
  DDS_DynamicDataSerializationProperty_t &s = self->property.serialization;
  s.min_size_serialized = smallest(smallest(s.min_size_serialized, s.max_size_serialized), self->max_serialized_size);
  self->has_mutable_aggregation = DDS_TypeCode_has_mutabe_aggregation_type(type, &ex);
  if (DDS_DynamicDataLog_typecodeFailedI(method, ex, "has_mutabe_aggregation_type")) return false;
  self->has_optional_members = DDS_TypeCode_has_optional_members(type, &ex);
  if (DDS_DynamicDataLog_typecodeFailedI(method, ex, "has_optional_members")) return false;
  self->extensibility = static_cast<DDS_Long>(DDS_TypeCode_extensibility_kind(type, &ex));
  if (DDS_DynamicDataLog_typecodeFailedI(method, ex, "extensibility_kind")) return false;
  return true;
}

}  // namespace

// Used by the serialization slots for their temporary support (the type is borrowed there).
bool DDS_DynamicDataPluginSupport_fill_borrowedI(DDS_DynamicDataPluginSupport *self, const DDS_TypeCode *type,
                                                 const DDS_DynamicDataTypeProperty_t *property) {
  return fillSupport(self, const_cast<DDS_TypeCode *>(type), property, "DDS_DynamicDataPluginSupport_initialize");
}

// ---------------------------------------------------------------------------------------------
// Support object
// ---------------------------------------------------------------------------------------------
DDS_DynamicDataPluginSupport *DDS_DynamicDataPluginSupport_new(const DDS_TypeCode *type,
                                                               const DDS_DynamicDataTypeProperty_t *property) {
  DDS_DynamicDataPluginSupport *self = nullptr;
  if (QEXOsapiHeap_allocateStructure(&self, "struct DDS_DynamicDataPluginSupport") == nullptr) {
    return nullptr;
  }
  if (!DDS_DynamicDataPluginSupport_initialize(self, type, property)) {
    QEXOsapiHeap_freeStructure(self);
    return nullptr;
  }
  return self;
}

DDS_Boolean DDS_DynamicDataPluginSupport_initialize(DDS_DynamicDataPluginSupport *self, const DDS_TypeCode *type,
                                                    const DDS_DynamicDataTypeProperty_t *property) {
  static const char *const METHOD = "DDS_DynamicDataPluginSupport_initialize";
  if (self == nullptr || type == nullptr || property == nullptr) return DDS_BOOLEAN_FALSE;
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  DDS_TypeCode *clone = DDS_TypeCodeFactory_clone_tc_optimizedI(DDS_TypeCodeFactory_get_instance(), type, &ex);
  if (clone == nullptr || ex != DDS_EXCEPTION_NONE) {
    DDS_DynamicDataLog_typecodeFailedI(METHOD, ex != DDS_EXCEPTION_NONE ? ex : DDS_EXCEPTION_SYSTEM,
                                       "clone_tc_optimizedI");
    if (clone != nullptr) DDS_TypeCodeFactory_delete_tc(DDS_TypeCodeFactory_get_instance(), clone, nullptr);
    return DDS_BOOLEAN_FALSE;
  }
  if (!fillSupport(self, clone, property, METHOD)) {
    DDS_TypeCodeFactory_delete_tc(DDS_TypeCodeFactory_get_instance(), clone, nullptr);
    self->type = nullptr;
    return DDS_BOOLEAN_FALSE;
  }
  return DDS_BOOLEAN_TRUE;
}

void DDS_DynamicDataPluginSupport_finalize(DDS_DynamicDataPluginSupport *self) {
  if (self == nullptr || self->type == nullptr) return;
  DDS_TypeCodeFactory_delete_tc(DDS_TypeCodeFactory_get_instance(), self->type, nullptr);
  self->type = nullptr;
}

void DDS_DynamicDataPluginSupport_delete(DDS_DynamicDataPluginSupport *self) {
  if (self == nullptr) return;
  DDS_DynamicDataPluginSupport_finalize(self);
  QEXOsapiHeap_freeStructure(self);
}

const DDS_TypeCode *DDS_DynamicDataPluginSupport_get_type_code(const DDS_DynamicDataPluginSupport *self) {
  if (self == nullptr || self->type == nullptr || DDS_TypeCode_is_type_raw(self->type)) return nullptr;
  return self->type;
}

const char *DDS_DynamicDataPluginSupport_get_type_name(const DDS_DynamicDataPluginSupport *self) {
  if (DDS_DynamicDataPluginSupport_get_type_code(self) == nullptr) return nullptr;
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const char *name = DDS_TypeCode_name(self->type, &ex);
  if (DDS_DynamicDataLog_typecodeFailedI("DDS_DynamicDataPluginSupport_get_type_name", ex, "name")) return nullptr;
  return name;
}

DDS_Boolean DDS_DynamicDataPluginSupport_initialize_data(DDS_DynamicDataPluginSupport *self, DDS_DynamicData *sample) {
  if (self == nullptr || sample == nullptr) return DDS_BOOLEAN_FALSE;
  return DDS_DynamicData_initialize(sample, self->type, &self->property.data);
}

DDS_DynamicData *DDS_DynamicDataPluginSupport_create_data(DDS_DynamicDataPluginSupport *self) {
  if (self == nullptr) return nullptr;
  const bool headerAligned = self->property.serialization.alignment_includes_header != 0;
  DDS_UnsignedLong size =
      alignUp8(initialBufferSize(self, smallest(self->max_serialized_size, self->property.serialization.min_size_serialized)));
  if (headerAligned) size += 4;
  DDS_DynamicData *block = nullptr;
  if (QEXOsapiHeap_allocateStructure(&block, "DDS_DynamicData") == nullptr) return nullptr;
  DDS_DynamicData *sample = new (block) DDS_DynamicData(self->type, self->property.data);
  if (!DDS_DynamicData_is_valid(sample)) {
    sample->~DDS_DynamicData();
    QEXOsapiHeap_freeStructure(block);
    return nullptr;
  }
  void *storage = nullptr;
  if (size != 0 && QEXOsapiHeap_allocateBufferAligned(&storage, size, 8, "unsigned char") == nullptr) {
    sample->~DDS_DynamicData();
    QEXOsapiHeap_freeStructure(block);
    return nullptr;
  }
  if (headerAligned) DDS_DynamicData_set_initial_alignment(sample, 4);
  if (storage != nullptr &&
      DDS_DynamicData_set_buffer_ex(sample, static_cast<char *>(storage), static_cast<DDS_Long>(size),
                                    DDS_BOOLEAN_TRUE, DDS_BOOLEAN_FALSE) != DDS_RETCODE_OK) {
    QEXOsapiHeap_freeBufferAligned(storage);
    sample->~DDS_DynamicData();
    QEXOsapiHeap_freeStructure(block);
    return nullptr;
  }
  sample->_buffer._property = self->property;
  return sample;
}

void DDS_DynamicDataPluginSupport_finalize_data(DDS_DynamicDataPluginSupport *, DDS_DynamicData *sample) {
  // Only storage the buffer owns is freed, by the buffer itself: memory an application handed to a
  // lent sample stays the application's.
  if (sample != nullptr) DDS_DynamicData_finalize(sample);
}

void DDS_DynamicDataPluginSupport_destroy_data(DDS_DynamicDataPluginSupport *self, DDS_DynamicData *sample) {
  if (sample == nullptr) return;
  DDS_DynamicDataPluginSupport_finalize_data(self, sample);
  sample->~DDS_DynamicData();
  QEXOsapiHeap_freeStructure(sample);
}

DDS_Boolean DDS_DynamicDataPluginSupport_needs_conversion_on_writeI(const DDS_DynamicDataPluginSupport *self) {
  return self->has_mutable_aggregation || self->has_optional_members;
}

DDS_Boolean DDS_DynamicDataPluginSupport_needs_conversion_on_readI(const DDS_DynamicDataPluginSupport *self) {
  return self->has_mutable_aggregation || self->has_optional_members || self->extensibility == 1;
}

// ---------------------------------------------------------------------------------------------
// Pool functions, copies and key kinds
// ---------------------------------------------------------------------------------------------
int DDS_DynamicDataTypePlugin_create_sample(void **sample, void *support) {
  *sample = DDS_DynamicDataPluginSupport_create_data(static_cast<DDS_DynamicDataPluginSupport *>(support));
  return 1;
}

int DDS_DynamicDataTypePlugin_create_key(void **sample, void *support) {
  *sample = DDS_DynamicDataPluginSupport_create_data(static_cast<DDS_DynamicDataPluginSupport *>(support));
  return *sample != nullptr ? 1 : 0;
}

void DDS_DynamicDataTypePlugin_destroy_sample(void **sample, void *support) {
  if (sample == nullptr) return;
  DDS_DynamicDataPluginSupport_destroy_data(static_cast<DDS_DynamicDataPluginSupport *>(support),
                                            static_cast<DDS_DynamicData *>(*sample));
  *sample = nullptr;
}

void DDS_DynamicDataTypePlugin_destroy_key(void **sample, void *support) {
  DDS_DynamicDataTypePlugin_destroy_sample(sample, support);
}

namespace {
int copyOf(void *dst, const void *src) {
  if (dst == nullptr || src == nullptr) return 0;
  return DDS_DynamicData_copy(static_cast<DDS_DynamicData *>(dst), static_cast<const DDS_DynamicData *>(src)) ==
                 DDS_RETCODE_OK
             ? 1
             : 0;
}
}  // namespace

int DDS_DynamicDataTypePlugin_copy_sample(PRESTypePluginEndpointData, void *dst, const void *src) {
  return copyOf(dst, src);
}
int DDS_DynamicDataTypePlugin_instance_to_key(PRESTypePluginEndpointData, void *key, const void *instance) {
  return copyOf(key, instance);
}
int DDS_DynamicDataTypePlugin_key_to_instance(PRESTypePluginEndpointData, void *instance, const void *key) {
  return copyOf(instance, key);
}

PRESTypePluginKeyKind DDS_DynamicDataTypePlugin_get_key_kind() { return PRES_TYPEPLUGIN_USER_KEY; }
PRESTypePluginKeyKind DDS_DynamicDataTypePlugin_get_key_kind_no_key() { return PRES_TYPEPLUGIN_NO_KEY; }

// ---------------------------------------------------------------------------------------------
// The record
// ---------------------------------------------------------------------------------------------
const char *const DDS_DYNAMIC_DATA_ENDPOINT_TYPE_NAME = "@DynamicData";

PRESTypePlugin *DDS_DynamicDataTypePlugin_new(const char *, DDS_DynamicDataPluginSupport *support) {
  static const char *const METHOD = "DDS_DynamicDataTypePlugin_new";
  if (support == nullptr) return nullptr;
  PRESTypePlugin *plugin = nullptr;
  if (QEXOsapiHeap_allocateStructure(&plugin, "struct PRESTypePlugin") == nullptr) {
    DDSLog_error(SUB, METHOD, &LOG_NO_SPACE_STRUCTURE_d, static_cast<int>(sizeof(PRESTypePlugin)));
    return nullptr;
  }
  // The heap hands out zeroed blocks: every slot not set here is null.
  plugin->onParticipantAttached = &DDS_DynamicDataTypePlugin_on_participant_attached;
  plugin->onParticipantDetached = &DDS_DynamicDataTypePlugin_on_participant_detached;
  plugin->onEndpointAttached = &DDS_DynamicDataTypePlugin_on_endpoint_attached;
  plugin->onEndpointDetached = &DDS_DynamicDataTypePlugin_on_endpoint_detached;
  plugin->copySampleFnc = &DDS_DynamicDataTypePlugin_copy_sample;
  plugin->createSampleFnc = &PRESTypePluginDefaultEndpointData_createSample;
  plugin->destroySampleFnc = &PRESTypePluginDefaultEndpointData_deleteSample;
  plugin->instanceToKeyHashFnc = &DDS_DynamicDataTypePlugin_instance_to_keyhash;
  plugin->serializedSampleToKeyHashFnc = &DDS_DynamicDataTypePlugin_serialized_sample_to_keyhash;
  plugin->serializeFnc = &DDS_DynamicDataTypePlugin_serialize;
  plugin->deserializeFnc = &DDS_DynamicDataTypePlugin_deserialize;
  plugin->getSampleFnc = &PRESTypePluginDefaultEndpointData_getSample;
  plugin->returnSampleFnc = &PRESTypePluginDefaultEndpointData_returnSample;
  plugin->getSerializedSampleMaxSizeFnc = &DDS_DynamicDataTypePlugin_get_serialized_sample_max_size;
  plugin->getSerializedSampleMinSizeFnc = &DDS_DynamicDataTypePlugin_get_serialized_sample_min_size;
  plugin->getSerializedSampleSizeFnc = &DDS_DynamicDataTypePlugin_get_serialized_sample_size;
  plugin->getKeyKindFnc =
      support->keyed ? &DDS_DynamicDataTypePlugin_get_key_kind : &DDS_DynamicDataTypePlugin_get_key_kind_no_key;
  plugin->getKeyFnc = &PRESTypePluginDefaultEndpointData_getKey;
  plugin->returnKeyFnc = &PRESTypePluginDefaultEndpointData_returnKey;
  plugin->getSerializedKeyMaxSizeFnc = &DDS_DynamicDataTypePlugin_get_serialized_key_max_size;
  plugin->instanceToKeyFnc = &DDS_DynamicDataTypePlugin_instance_to_key;
  plugin->keyToInstanceFnc = &DDS_DynamicDataTypePlugin_key_to_instance;
  plugin->serializeKeyFnc = &DDS_DynamicDataTypePlugin_serialize_key;
  plugin->deserializeKeyFnc = &DDS_DynamicDataTypePlugin_deserialize_instance_key;
  plugin->deserializeKeySampleFnc = &DDS_DynamicDataTypePlugin_deserialize_key;
  plugin->typeCode = DDS_DynamicDataPluginSupport_get_type_code(support);
  plugin->languageKind = PRES_TYPEPLUGIN_NON_DDS_TYPE;
  plugin->typePluginVersion = PRESTypePluginVersion{2, 0, 0, 0};
  plugin->getBufferFnc = &PRESTypePluginDefaultEndpointData_getBuffer;
  plugin->returnBufferFnc = &PRESTypePluginDefaultEndpointData_returnBuffer;
  plugin->endpointTypeName = DDS_DYNAMIC_DATA_ENDPOINT_TYPE_NAME;
  plugin->typeSpecificData = support->property.serialization.keep_serialized_form ? plugin : nullptr;
  return plugin;
}

void DDS_DynamicDataTypePlugin_delete(PRESTypePlugin *plugin) {
  if (plugin != nullptr) QEXOsapiHeap_freeStructure(plugin);
}

// ---------------------------------------------------------------------------------------------
// Participants and endpoints
// ---------------------------------------------------------------------------------------------
PRESTypePluginParticipantData DDS_DynamicDataTypePlugin_on_participant_attached(
    void *registration_data, const PRESTypePluginParticipantInfo *participant_info, int, void *,
    const QEXCdrTypeCode *) {
  PRESTypePluginParticipantData data = PRESTypePluginDefaultParticipantData_new(participant_info);
  if (data != nullptr) {
    static_cast<PRESTypePluginDefaultParticipantData *>(data)->_typeSpecificData = registration_data;
  }
  return data;
}

void DDS_DynamicDataTypePlugin_on_participant_detached(PRESTypePluginParticipantData participant_data) {
  PRESTypePluginDefaultParticipantData_delete(participant_data);
}

DDS_DynamicDataTypePluginEndpointData *DDS_DynamicDataTypePlugin_get_endpoint_dataI(
    PRESTypePluginEndpointData endpoint_data) {
  if (endpoint_data == nullptr) return nullptr;
  return static_cast<DDS_DynamicDataTypePluginEndpointData *>(
      static_cast<PRESTypePluginDefaultEndpointData *>(endpoint_data)->_typeSpecificData);
}

namespace {

// Releases everything an attachment obtained, the default endpoint data last.
void undoAttachment(PRESTypePluginDefaultEndpointData *epd) {
  auto *dd = static_cast<DDS_DynamicDataTypePluginEndpointData *>(epd->_typeSpecificData);
  if (dd != nullptr) {
    if (dd->work_pool_buffer.pointer != nullptr) {
      PRESTypePluginDefaultEndpointData_returnWriterPoolBuffer(epd, &dd->work_pool_buffer, ENCAPSULATION_ID_CDR_LE);
    } else if (dd->work_buffer != nullptr) {
      QEXOsapiHeap_freeBufferAligned(dd->work_buffer);
    }
    if (dd->key_buffer != nullptr) QEXOsapiHeap_freeBufferAligned(dd->key_buffer);
    if (dd->stream_type_info.entries != nullptr) QEXOsapiHeap_freeBufferAligned(dd->stream_type_info.entries);
    QEXOsapiHeap_freeStructure(dd);
    epd->_typeSpecificData = nullptr;
  }
  PRESTypePluginDefaultEndpointData_delete(epd);
}

bool allocateAligned4(char **out, DDS_UnsignedLong size) {
  void *block = nullptr;
  if (QEXOsapiHeap_allocateBufferAligned(&block, size, 4, "unsigned char") == nullptr) return false;
  *out = static_cast<char *>(block);
  return true;
}

}  // namespace

PRESTypePluginEndpointData DDS_DynamicDataTypePlugin_on_endpoint_attached(
    PRESTypePluginParticipantData participant_data, const PRESTypePluginEndpointInfo *endpoint_info, int, void *) {
  if (participant_data == nullptr || endpoint_info == nullptr) return nullptr;
  auto *support = static_cast<DDS_DynamicDataPluginSupport *>(
      static_cast<PRESTypePluginDefaultParticipantData *>(participant_data)->_typeSpecificData);
  if (support == nullptr) return nullptr;
  PRESTypePluginEndpointData data = PRESTypePluginDefaultEndpointData_newWithSampleParams(
      participant_data, endpoint_info, &DDS_DynamicDataTypePlugin_create_sample, support,
      &DDS_DynamicDataTypePlugin_destroy_sample, support, &DDS_DynamicDataTypePlugin_create_key, support,
      &DDS_DynamicDataTypePlugin_destroy_key, support);
  if (data == nullptr) return nullptr;
  auto *epd = static_cast<PRESTypePluginDefaultEndpointData *>(data);
  DDS_DynamicDataTypePluginEndpointData *dd = nullptr;
  if (QEXOsapiHeap_allocateStructure(&dd, "struct DDS_DynamicDataTypePluginEndpointData") == nullptr) {
    PRESTypePluginDefaultEndpointData_delete(data);
    return nullptr;
  }
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  dd->support = support;
  dd->endpoint_kind = endpoint_info->endpointKind;
  dd->keeps_serialized_samples = support->property.serialization.keep_serialized_form ? 1 : 0;
  dd->sample_unbounded = DDS_TypeCode_is_unbounded(support->type, DDS_BOOLEAN_FALSE, &ex);
  dd->key_unbounded = DDS_TypeCode_is_unbounded(support->type, DDS_BOOLEAN_TRUE, &ex);
  epd->_typeSpecificData = dd;

  const uint32_t keyMax = DDS_DynamicDataTypePlugin_get_serialized_key_max_size(data, 0, 0, 0);
  if (endpoint_info->isKeyed &&
      !PRESTypePluginDefaultEndpointData_createMD5StreamWithInfo(data, endpoint_info, keyMax)) {
    undoAttachment(epd);
    return nullptr;
  }
  epd->_serializedKeyMaxSize = keyMax;
  epd->_serializedSampleMaxSize = DDS_DynamicDataTypePlugin_get_serialized_sample_max_size(data, 0, 0, 0);
  const bool convertOnWrite = DDS_DynamicDataPluginSupport_needs_conversion_on_writeI(support);
  if (endpoint_info->endpointKind == PRES_TYPEPLUGIN_ENDPOINT_WRITER) {
    PRESTypePluginEndpointInfo info = *endpoint_info;
    if (convertOnWrite) {
      if (info.initialSamples >= 0) ++info.initialSamples;
      if (info.maxSamples >= 0) ++info.maxSamples;
    }
    if (!PRESTypePluginDefaultEndpointData_createWriterPool(data, &info,
                                                            &DDS_DynamicDataTypePlugin_get_serialized_sample_max_size,
                                                            data, &DDS_DynamicDataTypePlugin_get_serialized_sample_size,
                                                            data)) {
      undoAttachment(epd);
      return nullptr;
    }
    if (convertOnWrite) {
      // A pool without a buffer of its own for this size (large types allocate per write) leaves
      // the writer without a work buffer: each converted write then takes a temporary one.
      REDABuffer buffer{0, nullptr};
      if (PRESTypePluginDefaultEndpointData_getWriterPoolBuffer(data, &buffer, ENCAPSULATION_ID_CDR_LE) &&
          buffer.pointer != nullptr) {
        dd->work_pool_buffer = buffer;
        dd->work_buffer = buffer.pointer;
        dd->work_buffer_size = static_cast<DDS_UnsignedLong>(buffer.length);
      }
    }
  } else if (endpoint_info->endpointKind == PRES_TYPEPLUGIN_ENDPOINT_READER && endpoint_info->isKeyed &&
             convertOnWrite) {
    DDS_UnsignedLong size = keyMax;
    const int32_t poolMax = PRESTypePlugin_getPoolBufferMaxSize(&endpoint_info->properties, PRES_TYPEPLUGIN_ENDPOINT_READER);
    if (poolMax >= 0) size = smallest(size, static_cast<DDS_UnsignedLong>(poolMax));
    if (dd->key_unbounded) size = smallest(size, DDS_DYNAMIC_DATA_PLUGIN_INITIAL_BUFFER_SIZE);
    if (size != 0) {
      if (!allocateAligned4(&dd->work_buffer, size)) {
        undoAttachment(epd);
        return nullptr;
      }
      dd->work_buffer_size = size;
    }
  }
  if (!support->has_mutable_aggregation && support->extensibility != 1 && !support->has_optional_members) {
    return data;
  }
  if (endpoint_info->isKeyed) {
    DDS_UnsignedLong size = smallest(smallest(DDS_DynamicDataTypePlugin_get_serialized_key_max_size(data, 1, 2, 0),
                                              support->property.serialization.max_size_serialized),
                                     support->property.serialization.min_size_serialized);
    if (dd->key_unbounded) size = smallest(size, DDS_DYNAMIC_DATA_PLUGIN_INITIAL_BUFFER_SIZE);
    if (size != 0) {
      if (!allocateAligned4(&dd->key_buffer, size)) {
        undoAttachment(epd);
        return nullptr;
      }
      dd->key_buffer_size = size;
    }
  }
  const DDS_Long n = DDS_DynamicDataTypePlugin_get_maximum_member_count_across_level(support->type);
  if (n < 0) {
    undoAttachment(epd);
    return nullptr;
  }
  if (n > 0) {
    void *entries = nullptr;
    const size_t bytes = static_cast<size_t>(n) * sizeof(DDS_DynamicDataTypePluginStreamMemberPositionInfo);
    if (QEXOsapiHeap_allocateBufferAligned(&entries, bytes, alignof(DDS_DynamicDataTypePluginStreamMemberPositionInfo),
                                           "struct DDS_DynamicDataTypePluginStreamMemberPositionInfo") == nullptr) {
      undoAttachment(epd);
      return nullptr;
    }
    std::memset(entries, 0, bytes);
    dd->stream_type_epoch = 0;
    dd->stream_type_info.epoch = &dd->stream_type_epoch;
    dd->stream_type_info.count = n;
    dd->stream_type_info.entries = static_cast<DDS_DynamicDataTypePluginStreamMemberPositionInfo *>(entries);
  }
  return data;
}

void DDS_DynamicDataTypePlugin_on_endpoint_detached(PRESTypePluginEndpointData endpoint_data) {
  if (endpoint_data == nullptr) return;
  undoAttachment(static_cast<PRESTypePluginDefaultEndpointData *>(endpoint_data));
}
