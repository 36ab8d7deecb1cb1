// The typed reader, writer and type support of the virtual-subscription sample.
#include "api/builtin/typed_endpoints.h"
#include "api/domain/participant_types.h"
#include "api/seq/virtual_subscription_seq.h"
#include "korvane/dds_virtual_subscription.h"

namespace {
struct VirtualSubscriptionReaderTraits {
  using Reader = DDS_VirtualSubscriptionBuiltinTopicDataDataReader;
  using Sample = DDS_VirtualSubscriptionBuiltinTopicData;
  using Seq = DDS_VirtualSubscriptionBuiltinTopicDataSeq;
  static constexpr const char *kTypeName = DDS_VIRTUAL_SUBSCRIPTION_TYPE_NAME;
  static constexpr const TDataReaderLogNames *kLogNames = &kTDataReaderLogNames;
  static constexpr bool kNextSampleIsText = false;
  DDS_TYPED_SEQUENCE_TRAITS(DDS_VirtualSubscriptionBuiltinTopicDataSeq)
};

struct VirtualSubscriptionWriterTraits {
  using Writer = DDS_VirtualSubscriptionBuiltinTopicDataDataWriter;
  using Sample = DDS_VirtualSubscriptionBuiltinTopicData;
  static constexpr const char *kTypeName = DDS_VIRTUAL_SUBSCRIPTION_TYPE_NAME;
};

using Sample = DDS_VirtualSubscriptionBuiltinTopicData;

DDS_ReturnCode_t fromInitialize(DDS_Boolean ok) { return ok ? DDS_RETCODE_OK : DDS_RETCODE_ERROR; }
}  // namespace

DDS_TYPED_DATA_READER_DEFINE_COMMON(DDS_VirtualSubscriptionBuiltinTopicDataDataReader, VirtualSubscriptionReaderTraits)
DDS_TYPED_DATA_READER_REMOTE_WRITER_QUEUE_DEFINE(DDS_VirtualSubscriptionBuiltinTopicDataDataReader,
                                                 VirtualSubscriptionReaderTraits)
DDS_TYPED_DATA_WRITER_DEFINE(DDS_VirtualSubscriptionBuiltinTopicDataDataWriter, VirtualSubscriptionWriterTraits)

// ---------------------------------------------------------------------------------------------
// Type support
// ---------------------------------------------------------------------------------------------
DDS_ReturnCode_t DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_register_type(DDS_DomainParticipant *participant,
                                                                                  const char *type_name) {
  if (participant == nullptr) return DDS_RETCODE_ERROR;
  PRESTypePlugin *plugin = DDS_VirtualSubscriptionBuiltinTopicDataPlugin_new();
  if (plugin == nullptr) return DDS_RETCODE_ERROR;
  const DDS_ReturnCode_t result = DDS_DomainParticipant_register_type(participant, type_name, plugin, nullptr);
  DDS_VirtualSubscriptionBuiltinTopicDataPlugin_delete(plugin);
  return result;
}

DDS_ReturnCode_t DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_unregister_type(DDS_DomainParticipant *participant,
                                                                                    const char *type_name) {
  if (participant == nullptr) return DDS_RETCODE_ERROR;
  return DDS_DomainParticipant_unregister_type(participant, type_name);
}

const char *DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_get_type_name() {
  return DDS_VIRTUAL_SUBSCRIPTION_TYPE_NAME;
}

DDS_TypeCode *DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_get_typecode() { return nullptr; }

Sample *DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_create_data() {
  return DDS_VirtualSubscriptionBuiltinTopicDataPluginSupport_create_data();
}
Sample *DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_create_data_ex(DDS_Boolean allocate_pointers) {
  return DDS_VirtualSubscriptionBuiltinTopicDataPluginSupport_create_data_ex(allocate_pointers);
}
Sample *DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_create_data_w_params(
    const DDS_TypeAllocationParams_t *alloc_params) {
  return DDS_VirtualSubscriptionBuiltinTopicDataPluginSupport_create_data_w_params(alloc_params);
}

DDS_ReturnCode_t DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_delete_data(Sample *sample) {
  DDS_VirtualSubscriptionBuiltinTopicDataPluginSupport_destroy_data(sample);
  return DDS_RETCODE_OK;
}
DDS_ReturnCode_t DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_delete_data_ex(Sample *sample,
                                                                                   DDS_Boolean delete_pointers) {
  DDS_VirtualSubscriptionBuiltinTopicDataPluginSupport_destroy_data_ex(sample, delete_pointers);
  return DDS_RETCODE_OK;
}
DDS_ReturnCode_t DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_delete_data_w_params(
    Sample *sample, const DDS_TypeDeallocationParams_t *dealloc_params) {
  DDS_VirtualSubscriptionBuiltinTopicDataPluginSupport_destroy_data_w_params(sample, dealloc_params);
  return DDS_RETCODE_OK;
}

// A failed initialization is passed on: the caller must not take such a sample for a usable one.
DDS_ReturnCode_t DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_initialize_data(Sample *sample) {
  return fromInitialize(DDS_VirtualSubscriptionBuiltinTopicData_initialize(sample));
}
DDS_ReturnCode_t DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_initialize_data_ex(Sample *sample,
                                                                                       DDS_Boolean allocate_pointers) {
  return fromInitialize(
      DDS_VirtualSubscriptionBuiltinTopicData_initialize_ex(sample, allocate_pointers, DDS_BOOLEAN_TRUE));
}
DDS_ReturnCode_t DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_initialize_data_w_params(
    Sample *sample, const DDS_TypeAllocationParams_t *alloc_params) {
  return fromInitialize(DDS_VirtualSubscriptionBuiltinTopicData_initialize_w_params(sample, alloc_params));
}

DDS_ReturnCode_t DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_finalize_data(Sample *sample) {
  DDS_VirtualSubscriptionBuiltinTopicData_finalize(sample);
  return DDS_RETCODE_OK;
}
DDS_ReturnCode_t DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_finalize_data_ex(Sample *sample,
                                                                                     DDS_Boolean delete_pointers) {
  DDS_VirtualSubscriptionBuiltinTopicData_finalize_ex(sample, delete_pointers);
  return DDS_RETCODE_OK;
}
DDS_ReturnCode_t DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_finalize_data_w_params(
    Sample *sample, const DDS_TypeDeallocationParams_t *dealloc_params) {
  DDS_VirtualSubscriptionBuiltinTopicData_finalize_w_params(sample, dealloc_params);
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_copy_data(Sample *dst, const Sample *src) {
  return DDS_VirtualSubscriptionBuiltinTopicData_copy(dst, src) != nullptr ? DDS_RETCODE_OK : DDS_RETCODE_ERROR;
}

void DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_print_data(const Sample *sample) {
  DDS_VirtualSubscriptionBuiltinTopicDataPluginSupport_print_data(sample, nullptr, 0);
}

DDS_ReturnCode_t DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_data_to_string(Sample *, char *,
                                                                                   DDS_UnsignedLong *,
                                                                                   const DDS_PrintFormatProperty *) {
  return DDS_RETCODE_UNSUPPORTED;
}
DDS_ReturnCode_t DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_serialize_data_to_cdr_buffer(char *,
                                                                                                 unsigned int *,
                                                                                                 const Sample *) {
  return DDS_RETCODE_UNSUPPORTED;
}
DDS_ReturnCode_t DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_deserialize_data_from_cdr_buffer(Sample *,
                                                                                                     const char *,
                                                                                                     unsigned int) {
  return DDS_RETCODE_UNSUPPORTED;
}

void DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_finalize() {}
