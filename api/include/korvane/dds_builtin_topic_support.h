// What the four built-in topic sample types (participant, topic, publication, subscription) share
// in their public interface: the type-support and plug-in-support operations, declared once per
// type by the macros below with the type's name in place of T.
//
// The samples never travel on the wire: discovery builds them locally. create_data gives a new,
// initialized sample from the heap (null when memory runs out), delete_data finalizes and frees
// it; the _ex flags and the _w_params records are accepted and ignored.
#pragma once

#include "korvane/dds_allocation_params.h"
#include "korvane/dds_builtin_topic_key.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_types.h"

// Type support: the type's name, its type code (none: null) and sample management returning
// DDS_ReturnCode_t (copy_data: 0 when the copy succeeded, else 1).
#define DDS_BUILTIN_TOPIC_TYPE_SUPPORT_DECLARE(T)                                                        \
  const char *T##TypeSupport_get_type_name();                                                           \
  DDS_TypeCode *T##TypeSupport_get_typecode();                                                          \
  T *T##TypeSupport_create_data();                                                                      \
  T *T##TypeSupport_create_data_ex(DDS_Boolean allocate_pointers);                                      \
  T *T##TypeSupport_create_data_w_params(const DDS_TypeAllocationParams_t *alloc_params);               \
  DDS_ReturnCode_t T##TypeSupport_delete_data(T *sample);                                               \
  DDS_ReturnCode_t T##TypeSupport_delete_data_ex(T *sample, DDS_Boolean delete_pointers);               \
  DDS_ReturnCode_t T##TypeSupport_delete_data_w_params(T *sample,                                       \
                                                       const DDS_TypeDeallocationParams_t *dealloc_params); \
  DDS_ReturnCode_t T##TypeSupport_initialize_data(T *sample);                                           \
  DDS_ReturnCode_t T##TypeSupport_initialize_data_ex(T *sample, DDS_Boolean allocate_pointers);         \
  DDS_ReturnCode_t T##TypeSupport_initialize_data_w_params(T *sample,                                   \
                                                           const DDS_TypeAllocationParams_t *alloc_params); \
  DDS_ReturnCode_t T##TypeSupport_finalize_data(T *sample);                                             \
  DDS_ReturnCode_t T##TypeSupport_finalize_data_ex(T *sample, DDS_Boolean delete_pointers);             \
  DDS_ReturnCode_t T##TypeSupport_finalize_data_w_params(T *sample,                                     \
                                                         const DDS_TypeDeallocationParams_t *dealloc_params); \
  DDS_ReturnCode_t T##TypeSupport_copy_data(T *dst, const T *src);                                      \
  void T##TypeSupport_print_data(const T *sample)

// Plug-in support: heap samples and keys, and the print of a sample (a label line when desc is
// not null, "NULL" one level deeper for a null sample).
#define DDS_BUILTIN_TOPIC_PLUGIN_SUPPORT_DECLARE(T)                                                      \
  T *T##PluginSupport_create_data();                                                                    \
  T *T##PluginSupport_create_data_ex(DDS_Boolean allocate_pointers);                                    \
  T *T##PluginSupport_create_data_w_params(const DDS_TypeAllocationParams_t *alloc_params);             \
  void T##PluginSupport_destroy_data(T *sample);                                                        \
  void T##PluginSupport_destroy_data_ex(T *sample, DDS_Boolean delete_pointers);                        \
  void T##PluginSupport_destroy_data_w_params(T *sample, const DDS_TypeDeallocationParams_t *dealloc_params); \
  DDS_BuiltinTopicKey_t *T##PluginSupport_create_key();                                                 \
  void T##PluginSupport_destroy_key(DDS_BuiltinTopicKey_t *key);                                        \
  void T##PluginSupport_print_data(const T *sample, const char *desc, unsigned int indent)

// The value operations every sample type has beside its own initialize, finalize and copy: the
// _ex flags and _w_params records are passed on and ignored.
#define DDS_BUILTIN_TOPIC_VALUE_FORMS_DECLARE(T)                                                         \
  DDS_Boolean T##_initialize_ex(T *sample, DDS_Boolean allocate_pointers, DDS_Boolean allocate_memory); \
  DDS_Boolean T##_initialize_w_params(T *sample, const DDS_TypeAllocationParams_t *alloc_params);       \
  void T##_finalize_ex(T *sample, DDS_Boolean delete_pointers);                                         \
  void T##_finalize_w_params(T *sample, const DDS_TypeDeallocationParams_t *dealloc_params)
