// The type plug-ins of the production line's data model: the enumeration functions that check
// enumerator values on both sides of the wire, the plug-in of ChocolateLotState (key lotID and
// controller, hashed as the 8 big-endian key bytes and eight zeros, or their MD5 digest when the
// endpoint forces MD5), the plug-in of ChocolateRecipe (key recipeName, whose 261-byte bound makes
// the key hash always an MD5 digest) and the nested functions of RecipeStep. Plain CDR only; the
// alignment counts from after the encapsulation header.
#pragma once

#include "apps/generated/chocolate_factory.h"
#include "cdr/endpoint_data.h"
#include "cdr/stream.h"
#include "cdr/type_plugin.h"
#include "korvane/dds_print_format.h"

// The functions every serializable type of the model has; the sample argument points to a value
// of the type (for an enumeration, its 32-bit value).
#define CHOCOLATE_PLUGIN_FUNCTIONS(P)                                                                            \
  int P##_serialize(PRESTypePluginEndpointData endpoint_data, const void *sample, QEXCdrStream *stream,          \
                    int serialize_encapsulation, QEXEncapsulationId encapsulation_id, int serialize_sample,      \
                    void *endpoint_plugin_qos);                                                                   \
  int P##_deserialize_sample(PRESTypePluginEndpointData endpoint_data, void *sample, QEXCdrStream *stream,       \
                             int deserialize_encapsulation, int deserialize_sample, void *endpoint_plugin_qos);  \
  int P##_skip(PRESTypePluginEndpointData endpoint_data, QEXCdrStream *stream, int skip_encapsulation,            \
               int skip_sample, void *endpoint_plugin_qos);                                                       \
  int P##_serialize_key(PRESTypePluginEndpointData endpoint_data, const void *sample, QEXCdrStream *stream,      \
                        int serialize_encapsulation, QEXEncapsulationId encapsulation_id, int serialize_key,     \
                        void *endpoint_plugin_qos);                                                               \
  int P##_deserialize_key_sample(PRESTypePluginEndpointData endpoint_data, void *sample, QEXCdrStream *stream,   \
                                 int deserialize_encapsulation, int deserialize_key, void *endpoint_plugin_qos); \
  int P##_serialized_sample_to_key(PRESTypePluginEndpointData endpoint_data, void *sample, QEXCdrStream *stream, \
                                   int deserialize_encapsulation, int deserialize_key, void *endpoint_plugin_qos); \
  uint32_t P##_get_serialized_sample_max_size_ex(PRESTypePluginEndpointData endpoint_data, int *overflow,        \
                                                 int include_encapsulation, QEXEncapsulationId encapsulation_id, \
                                                 uint32_t current_alignment);                                     \
  uint32_t P##_get_serialized_sample_max_size(PRESTypePluginEndpointData endpoint_data, int include_encapsulation, \
                                              QEXEncapsulationId encapsulation_id, uint32_t current_alignment);   \
  uint32_t P##_get_serialized_sample_min_size(PRESTypePluginEndpointData endpoint_data, int include_encapsulation, \
                                              QEXEncapsulationId encapsulation_id, uint32_t current_alignment);   \
  uint32_t P##_get_serialized_sample_size(PRESTypePluginEndpointData endpoint_data, int include_encapsulation,    \
                                          QEXEncapsulationId encapsulation_id, uint32_t current_alignment,        \
                                          const void *sample);                                                    \
  uint32_t P##_get_serialized_key_max_size_ex(PRESTypePluginEndpointData endpoint_data, int *overflow,           \
                                              int include_encapsulation, QEXEncapsulationId encapsulation_id,    \
                                              uint32_t current_alignment);

// Declares the plug-in functions by expanding three macros over name prefixes, so that types in
// the same group share the same signatures. The five prefixes here get the wire and size
// functions, the three structures add copying, whole-sample deserializing, CDR buffer and text
// functions, and the two top-level types add creation, attachment and key conversion. Control runs
// from _new, through participant attachment, whose result endpoint attachment takes, to the
// endpoint data that the serialize, size and key functions receive. Samples travel as void
// pointers in most of them, so the compiler cannot catch a sample passed to another type's
// function.
CHOCOLATE_PLUGIN_FUNCTIONS(KeldraneKindPlugin)
CHOCOLATE_PLUGIN_FUNCTIONS(LotStatusKindPlugin)
CHOCOLATE_PLUGIN_FUNCTIONS(RecipeStepPlugin)
CHOCOLATE_PLUGIN_FUNCTIONS(ChocolateRecipePlugin)
CHOCOLATE_PLUGIN_FUNCTIONS(ChocolateLotStatePlugin)
#undef CHOCOLATE_PLUGIN_FUNCTIONS

// The operations of the structures (RecipeStep has no record, attach, key-holder or key-hash
// operations).
#define CHOCOLATE_STRUCT_PLUGIN_FUNCTIONS(P, T)                                                                   \
  int P##_copy_sample(PRESTypePluginEndpointData endpoint_data, void *dst, const void *src);                      \
  int P##_deserialize(PRESTypePluginEndpointData endpoint_data, void **sample, int *drop_sample,                  \
                      QEXCdrStream *stream, int deserialize_encapsulation, int deserialize_sample,                \
                      void *endpoint_plugin_qos);                                                                 \
  int P##_deserialize_key(PRESTypePluginEndpointData endpoint_data, void **sample, int *drop_sample,              \
                          QEXCdrStream *stream, int deserialize_encapsulation, int deserialize_key,               \
                          void *endpoint_plugin_qos);                                                             \
  PRESTypePluginKeyKind P##_get_key_kind();                                                                       \
  uint32_t P##_get_serialized_key_max_size(PRESTypePluginEndpointData endpoint_data, int include_encapsulation,   \
                                           QEXEncapsulationId encapsulation_id, uint32_t current_alignment);      \
  DDS_Boolean P##_serialize_to_cdr_buffer(char *buffer, DDS_UnsignedLong *length, const T *sample);              \
  DDS_Boolean P##_deserialize_from_cdr_buffer(T *sample, const char *buffer, DDS_UnsignedLong length);           \
  /* The sample's text in the form property describes, read through a DynamicData sample of the   */           \
  /* type; str (may be null) and *str_size follow the DynamicData formatter's size protocol. A    */           \
  /* null sample, str_size or property, or a sample that does not serialize: ERROR.               */           \
  DDS_ReturnCode_t P##_data_to_string(const T *sample, char *str, DDS_UnsignedLong *str_size,                    \
                                      const DDS_PrintFormatProperty *property);

CHOCOLATE_STRUCT_PLUGIN_FUNCTIONS(RecipeStepPlugin, RecipeStep)
CHOCOLATE_STRUCT_PLUGIN_FUNCTIONS(ChocolateRecipePlugin, ChocolateRecipe)
CHOCOLATE_STRUCT_PLUGIN_FUNCTIONS(ChocolateLotStatePlugin, ChocolateLotState)
#undef CHOCOLATE_STRUCT_PLUGIN_FUNCTIONS

#define CHOCOLATE_TOP_PLUGIN_FUNCTIONS(P)                                                                         \
  PRESTypePlugin *P##_new();                                                                                      \
  void P##_delete(PRESTypePlugin *plugin);                                                                        \
  PRESTypePluginParticipantData P##_on_participant_attached(void *registration_data,                              \
                                                            const PRESTypePluginParticipantInfo *participant_info, \
                                                            int top_level_registration,                           \
                                                            void *container_plugin_context,                       \
                                                            const QEXCdrTypeCode *type_code);                     \
  void P##_on_participant_detached(PRESTypePluginParticipantData participant_data);                               \
  PRESTypePluginEndpointData P##_on_endpoint_attached(PRESTypePluginParticipantData participant_data,             \
                                                      const PRESTypePluginEndpointInfo *endpoint_info,            \
                                                      int top_level_registration, void *container_plugin_context); \
  void P##_on_endpoint_detached(PRESTypePluginEndpointData endpoint_data);                                        \
  void P##_return_sample(PRESTypePluginEndpointData endpoint_data, void *sample, void *handle);                   \
  int P##_instance_to_key(PRESTypePluginEndpointData endpoint_data, void *key, const void *instance);             \
  int P##_key_to_instance(PRESTypePluginEndpointData endpoint_data, void *instance, const void *key);             \
  int P##_instance_to_keyhash(PRESTypePluginEndpointData endpoint_data, PRESTypePluginKeyHash *key_hash,          \
                              const void *instance);                                                              \
  int P##_serialized_sample_to_keyhash(PRESTypePluginEndpointData endpoint_data, QEXCdrStream *stream,            \
                                       PRESTypePluginKeyHash *key_hash, int deserialize_encapsulation,            \
                                       void *endpoint_plugin_qos);

CHOCOLATE_TOP_PLUGIN_FUNCTIONS(ChocolateRecipePlugin)
CHOCOLATE_TOP_PLUGIN_FUNCTIONS(ChocolateLotStatePlugin)
#undef CHOCOLATE_TOP_PLUGIN_FUNCTIONS
