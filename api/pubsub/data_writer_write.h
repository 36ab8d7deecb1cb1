// The untyped write, dispose, unregister and register operations of a data writer, which every
// typed writer calls with a sample (or key holder) of the writer's type. Each checks its
// arguments and the writer's state, builds the presentation write parameters on the stack and
// hands the sample to the presentation writer (its batch road when the writer batches). They keep
// no state and take no lock of their own.
//
// directed_reader_handle (may be null) names the one matched reader a sample is for; identity
// (may be null) is the original writer's identity the application gives. Handles are read, never
// kept.
#pragma once

#include "korvane/dds_data_writer_write.h"
#include "korvane/dds_time.h"
#include "korvane/dds_types.h"
#include "korvane/dds_write_params.h"

struct DDS_DataWriter;

DDS_ReturnCode_t DDS_DataWriter_write_untyped_generalI(DDS_DataWriter *self,
                                                       const DDS_InstanceHandle_t *directed_reader_handle,
                                                       const DDS_SampleIdentity_t *identity, const void *data,
                                                       const DDS_InstanceHandle_t *handle);
DDS_ReturnCode_t DDS_DataWriter_write_w_timestamp_untyped_generalI(DDS_DataWriter *self,
                                                                   const DDS_InstanceHandle_t *directed_reader_handle,
                                                                   const DDS_SampleIdentity_t *identity,
                                                                   const void *data, const DDS_InstanceHandle_t *handle,
                                                                   const DDS_Time_t *source_timestamp);
// params is in/out: with replace_auto set, a successful write leaves the identity the sample got.
DDS_ReturnCode_t DDS_DataWriter_write_w_params_untyped_generalI(DDS_DataWriter *self,
                                                                const DDS_InstanceHandle_t *directed_reader_handle,
                                                                const void *data, DDS_WriteParams_t *params);

// instance may be null when the handle names the instance.
DDS_ReturnCode_t DDS_DataWriter_dispose_untyped_generalI(DDS_DataWriter *self,
                                                         const DDS_InstanceHandle_t *directed_reader_handle,
                                                         const DDS_SampleIdentity_t *identity, const void *instance,
                                                         const DDS_InstanceHandle_t *handle);
DDS_ReturnCode_t DDS_DataWriter_dispose_w_timestamp_untyped_generalI(
    DDS_DataWriter *self, const DDS_InstanceHandle_t *directed_reader_handle, const DDS_SampleIdentity_t *identity,
    const void *instance, const DDS_InstanceHandle_t *handle, const DDS_Time_t *source_timestamp);
DDS_ReturnCode_t DDS_DataWriter_dispose_w_params_untyped_generalI(DDS_DataWriter *self,
                                                                  const DDS_InstanceHandle_t *directed_reader_handle,
                                                                  const void *instance, DDS_WriteParams_t *params);

DDS_ReturnCode_t DDS_DataWriter_unregister_instance_untyped_generalI(
    DDS_DataWriter *self, const DDS_InstanceHandle_t *directed_reader_handle, const void *instance,
    const DDS_InstanceHandle_t *handle);
DDS_ReturnCode_t DDS_DataWriter_unregister_instance_w_timestamp_untyped_generalI(
    DDS_DataWriter *self, const DDS_InstanceHandle_t *directed_reader_handle, const void *instance,
    const DDS_InstanceHandle_t *handle, const DDS_Time_t *source_timestamp);
DDS_ReturnCode_t DDS_DataWriter_unregister_instance_w_params_untyped_generalI(
    DDS_DataWriter *self, const DDS_InstanceHandle_t *directed_reader_handle, const void *instance,
    DDS_WriteParams_t *params);

// The registered instance's handle; the nil handle on every failure.
DDS_InstanceHandle_t DDS_DataWriter_register_instance_untypedI(DDS_DataWriter *self, const void *instance);
DDS_InstanceHandle_t DDS_DataWriter_register_instance_w_timestamp_untypedI(DDS_DataWriter *self,
                                                                           const void *instance,
                                                                           const DDS_Time_t *source_timestamp);
// Also leaves the handle in params->handle.
DDS_InstanceHandle_t DDS_DataWriter_register_instance_w_params_untypedI(DDS_DataWriter *self, const void *instance,
                                                                        DDS_WriteParams_t *params);

// The handle of the key's registered instance; nil when there is none or on failure.
DDS_InstanceHandle_t DDS_DataWriter_lookup_instance_untypedI(DDS_DataWriter *self, const void *key_holder);
// Fills key_holder's key fields from the registered instance the handle names.
DDS_ReturnCode_t DDS_DataWriter_get_key_value_untypedI(DDS_DataWriter *self, void *key_holder,
                                                       const DDS_InstanceHandle_t *handle);
// Releases the instance locally without telling the readers; instance may be null when the
// handle names it.
DDS_ReturnCode_t DDS_DataWriter_free_instance_untypedI(DDS_DataWriter *self, const void *instance,
                                                       const DDS_InstanceHandle_t *handle);
