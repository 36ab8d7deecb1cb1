// The test type "LotState", made as generated code makes a user type, for tests and tools that
// trade samples with other implementations:
//
//   struct LotState {
//     @key long lotID;
//     string<64> recipe;
//     sequence<string<32>, 16> ingredients;
//   };
//
// The sample layout is the generated one (DDS_Long, a heap string, a DDS_StringSeq). Samples travel
// as plain CDR (identifier CDR_LE or CDR_BE, the writer's choice; this host writes CDR_LE), the
// alignment counted from after the encapsulation header. The key hash is the key serialized
// big-endian in 16 zeroed octets (lotID 8: 00 00 00 08 and twelve zeros), or its MD5 digest when
// the endpoint forces MD5 key hashes; a sample received without one gets it from its payload.
// Texts and sequences over their bounds are refused both when writing and when reading.
//
// The type code is built once through the type-code factory and kept for the process's life.
#pragma once

#include "cdr/stream.h"
#include "cdr/type_plugin.h"
#include "korvane/dds_sequence.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_types.h"

struct DDS_DomainParticipant;

// The bounds of the type (characters, without the terminating zero; elements).
inline constexpr DDS_UnsignedLong LOTSTATE_RECIPE_MAX_LENGTH = 64;
inline constexpr DDS_UnsignedLong LOTSTATE_INGREDIENT_MAX_LENGTH = 32;
inline constexpr DDS_Long LOTSTATE_INGREDIENTS_MAX_COUNT = 16;

// The type name "LotState".
extern const char *const LOTSTATE_TYPE_NAME;

// A sample, which is also the key holder (only lotID counts there). It owns recipe (a DDS_String
// heap string, null when not allocated) and the ingredient strings.
struct LotState {
  DDS_Long lotID;
  char *recipe;
  DDS_StringSeq ingredients;

  // lotID 0, recipe null, no ingredients.
  LotState() : lotID(0), recipe(nullptr), ingredients() {}
  LotState(const LotState &src);
  // A deep copy (LotState_copy); nothing for self-assignment.
  LotState &operator=(const LotState &src);
  ~LotState();
};

// ---------------------------------------------------------------------------------------------
// Value functions
// ---------------------------------------------------------------------------------------------
// lotID 0, recipe the empty string, an empty owning ingredient sequence. The memory must hold no
// allocated members (raw or freshly constructed).
DDS_Boolean LotState_initialize(LotState *self);
// allocate_memory false leaves recipe null; allocate_pointers is accepted and not used.
DDS_Boolean LotState_initialize_ex(LotState *self, DDS_Boolean allocate_pointers, DDS_Boolean allocate_memory);
// Frees recipe and the ingredients; the sample is initialized-empty afterwards (recipe null).
void LotState_finalize(LotState *self);
void LotState_finalize_ex(LotState *self, DDS_Boolean delete_pointers);
// dst becomes a deep copy of src (texts of exactly the source's lengths). FALSE when a text cannot
// be allocated; dst then holds a valid, possibly partial value.
DDS_Boolean LotState_copy(LotState *dst, const LotState *src);
// TRUE when every text is set and within its bound and there are at most 16 ingredients.
DDS_Boolean LotState_is_within_bounds(const LotState *self);
// The type code (struct "LotState": lotID long key member id 0, recipe string<64> id 1,
// ingredients sequence<string<32>,16> id 2), made by the factory on first use; null when the
// factory fails.
const DDS_TypeCode *LotState_get_typecode();

DDS_SEQUENCE_DECLARE(LotStateSeq, DDSHookedElementWithFlags<LotState, &LotState_initialize_ex, &LotState_copy,
                                                            &LotState_finalize_ex>);

// ---------------------------------------------------------------------------------------------
// The type plug-in (samples and key holders are LotState; the endpoint data is
// PRESTypePluginDefaultEndpointData)
// ---------------------------------------------------------------------------------------------
PRESTypePlugin *LotStatePlugin_new();
void LotStatePlugin_delete(PRESTypePlugin *plugin);
int LotStatePlugin_serialize(PRESTypePluginEndpointData endpoint_data, const void *sample, QEXCdrStream *stream,
                             int serialize_encapsulation, QEXEncapsulationId encapsulation_id, int serialize_sample,
                             void *endpoint_plugin_qos);
int LotStatePlugin_deserialize(PRESTypePluginEndpointData endpoint_data, void **sample, int *drop_sample,
                               QEXCdrStream *stream, int deserialize_encapsulation, int deserialize_sample,
                               void *endpoint_plugin_qos);
int LotStatePlugin_serialize_key(PRESTypePluginEndpointData endpoint_data, const void *sample, QEXCdrStream *stream,
                                 int serialize_encapsulation, QEXEncapsulationId encapsulation_id, int serialize_key,
                                 void *endpoint_plugin_qos);
int LotStatePlugin_deserialize_key(PRESTypePluginEndpointData endpoint_data, void **key_holder, int *drop_sample,
                                   QEXCdrStream *stream, int deserialize_encapsulation, int deserialize_key,
                                   void *endpoint_plugin_qos);
// The key hash of a sample (forceMd5KeyHash of a default endpoint data is honoured; a null
// endpoint data hashes as an endpoint that does not force MD5).
int LotStatePlugin_instance_to_keyhash(PRESTypePluginEndpointData endpoint_data, PRESTypePluginKeyHash *key_hash,
                                       const void *sample);
// The key hash of a serialized sample, from its lotID.
int LotStatePlugin_serialized_sample_to_keyhash(PRESTypePluginEndpointData endpoint_data, QEXCdrStream *stream,
                                                PRESTypePluginKeyHash *key_hash, int deserialize_encapsulation,
                                                void *endpoint_plugin_qos);
uint32_t LotStatePlugin_get_serialized_sample_max_size(PRESTypePluginEndpointData endpoint_data,
                                                       int include_encapsulation, QEXEncapsulationId encapsulation_id,
                                                       uint32_t current_alignment);
uint32_t LotStatePlugin_get_serialized_sample_min_size(PRESTypePluginEndpointData endpoint_data,
                                                       int include_encapsulation, QEXEncapsulationId encapsulation_id,
                                                       uint32_t current_alignment);
// 0 for a sample outside the bounds.
uint32_t LotStatePlugin_get_serialized_sample_size(PRESTypePluginEndpointData endpoint_data,
                                                   int include_encapsulation, QEXEncapsulationId encapsulation_id,
                                                   uint32_t current_alignment, const void *sample);
PRESTypePluginKeyKind LotStatePlugin_get_key_kind();

// ---------------------------------------------------------------------------------------------
// Flat CDR buffers and the type support
// ---------------------------------------------------------------------------------------------
// Writes sample with its CDR_LE header into buffer of *length octets; a null buffer asks for the
// size into *length. FALSE (logged) for a sample outside the bounds or a buffer too short.
DDS_Boolean LotState_to_cdr_buffer(char *buffer, DDS_UnsignedLong *length, const LotState *sample);
// Reads a header and a sample from buffer into sample (an initialized one; its texts are
// replaced). Octets after the sample are allowed. FALSE (logged) for a malformed or out-of-bounds
// payload; sample then holds a valid, possibly partial value.
DDS_Boolean LotState_from_cdr_buffer(LotState *sample, const char *buffer, DDS_UnsignedLong length);

// Registers the type under type_name (LOTSTATE_TYPE_NAME when null); ERROR for a null participant.
DDS_ReturnCode_t LotStateTypeSupport_register_type(DDS_DomainParticipant *participant, const char *type_name);
DDS_ReturnCode_t LotStateTypeSupport_unregister_type(DDS_DomainParticipant *participant, const char *type_name);
const char *LotStateTypeSupport_get_type_name();
// A new initialized sample (null when the heap refuses); delete_data finalizes and frees it.
LotState *LotStateTypeSupport_create_data();
DDS_ReturnCode_t LotStateTypeSupport_delete_data(LotState *sample);
DDS_ReturnCode_t LotStateTypeSupport_copy_data(LotState *dst, const LotState *src);
