// The DynamicData type support: made for one type code (or a raw-bytes type of a maximum size), it
// registers that type with participants, so that ordinary writers and readers of the type exchange
// DDS_DynamicData samples, and it creates, initializes, copies and destroys samples of the type.
//
// A type support must outlive every registration made with it: unregister the type (or delete the
// participant) before deleting the support. Deleting a registered support is the caller's error.
#pragma once

#include "korvane/dds_dynamic_data.h"
#include "korvane/dds_dynamic_data_property.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_types.h"

struct DDS_DomainParticipant;
struct DDS_DynamicDataPluginSupport;

// Heap type name "struct DDS_DynamicDataTypeSupport".
struct DDS_DynamicDataTypeSupport {
  // The per-type state of the DynamicData type plug-in, owned; null while not initialized.
  DDS_DynamicDataPluginSupport *_plugin_support;
};

// A support for type (which it copies) with the property (whose max_size_serialized must be above
// 1); null when the type cannot be held by a sample, the property is invalid or memory runs out.
DDS_DynamicDataTypeSupport *DDS_DynamicDataTypeSupport_new(const DDS_TypeCode *type,
                                                           const DDS_DynamicDataTypeProperty_t *props);
// A support over a raw-bytes type of at most max_size bytes, keyed or not.
DDS_DynamicDataTypeSupport *DDS_DynamicDataTypeSupport_new_raw(DDS_UnsignedLong max_size, DDS_Boolean keyed,
                                                               const DDS_DynamicDataTypeProperty_t *props);
DDS_Boolean DDS_DynamicDataTypeSupport_initialize(DDS_DynamicDataTypeSupport *self, const DDS_TypeCode *type,
                                                  const DDS_DynamicDataTypeProperty_t *props);
DDS_Boolean DDS_DynamicDataTypeSupport_initialize_raw(DDS_DynamicDataTypeSupport *self, DDS_UnsignedLong max_size,
                                                      DDS_Boolean keyed, const DDS_DynamicDataTypeProperty_t *props);
void DDS_DynamicDataTypeSupport_finalize(DDS_DynamicDataTypeSupport *self);
// Finalizes and frees; nothing for null.
void DDS_DynamicDataTypeSupport_delete(DDS_DynamicDataTypeSupport *self);

// Registers the type under type_name; ERROR for a null argument, else the participant's result.
DDS_ReturnCode_t DDS_DynamicDataTypeSupport_register_type(DDS_DynamicDataTypeSupport *self,
                                                          DDS_DomainParticipant *participant, const char *type_name);
DDS_ReturnCode_t DDS_DynamicDataTypeSupport_unregister_type(DDS_DynamicDataTypeSupport *self,
                                                            DDS_DomainParticipant *participant,
                                                            const char *type_name);
// The type's name and type code; null for a raw-bytes type.
const char *DDS_DynamicDataTypeSupport_get_type_name(const DDS_DynamicDataTypeSupport *self);
const DDS_TypeCode *DDS_DynamicDataTypeSupport_get_data_type(const DDS_DynamicDataTypeSupport *self);

// Samples of the type. A missing self, support or sample gives BAD_PARAMETER (create: null).
DDS_DynamicData *DDS_DynamicDataTypeSupport_create_data(DDS_DynamicDataTypeSupport *self);
DDS_ReturnCode_t DDS_DynamicDataTypeSupport_delete_data(DDS_DynamicDataTypeSupport *self, DDS_DynamicData *sample);
DDS_ReturnCode_t DDS_DynamicDataTypeSupport_initialize_data(DDS_DynamicDataTypeSupport *self,
                                                            DDS_DynamicData *sample);
DDS_ReturnCode_t DDS_DynamicDataTypeSupport_finalize_data(DDS_DynamicDataTypeSupport *self, DDS_DynamicData *sample);
DDS_ReturnCode_t DDS_DynamicDataTypeSupport_copy_data(DDS_DynamicDataTypeSupport *self, DDS_DynamicData *dst,
                                                      const DDS_DynamicData *src);
// The sample in the default print format on standard output (self is not used); a failure is
// logged ("!Output failure").
void DDS_DynamicDataTypeSupport_print_data(DDS_DynamicDataTypeSupport *self, DDS_DynamicData *sample);
// The same; the trailing flag is not used.
DDS_DynamicData *DDS_DynamicDataTypeSupport_create_data_ex(DDS_DynamicDataTypeSupport *self, DDS_Boolean flag);
DDS_ReturnCode_t DDS_DynamicDataTypeSupport_delete_data_ex(DDS_DynamicDataTypeSupport *self, DDS_DynamicData *sample,
                                                           DDS_Boolean flag);
DDS_ReturnCode_t DDS_DynamicDataTypeSupport_initialize_data_ex(DDS_DynamicDataTypeSupport *self,
                                                               DDS_DynamicData *sample, DDS_Boolean flag);
DDS_ReturnCode_t DDS_DynamicDataTypeSupport_finalize_data_ex(DDS_DynamicDataTypeSupport *self,
                                                             DDS_DynamicData *sample, DDS_Boolean flag);
