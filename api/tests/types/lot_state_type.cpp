// The LotState test type: value functions, the type code, the plug-in and the type support.
#include "api/tests/types/lot_state_type.h"

#include <cstring>
#include <new>

#include "api/base/api_log.h"
#include "api/seq/sequence_template.h"
#include "cdr/endpoint_data.h"
#include "cdr/md5.h"
#include "korvane/dds_participant_types.h"
#include "korvane/dds_string.h"
#include "korvane/dds_typecode_factory.h"
#include "platform/heap.h"

const char *const LOTSTATE_TYPE_NAME = "LotState";

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_BUILTIN_TYPE_PLUGIN;

bool textFits(const char *text, DDS_UnsignedLong bound) {
  return text != nullptr && std::strlen(text) <= bound;
}

// ---------------------------------------------------------------------------------------------
// Stream helpers
// ---------------------------------------------------------------------------------------------
// Zero octets up to the next multiple of n (counted from the alignment origin).
bool padTo(QEXCdrStream *s, int n) { return QEXCdrStream_align_ex(s, n, 1) != 0; }

bool putLong(QEXCdrStream *s, uint32_t v) {
  if (!padTo(s, 4) || !QEXCdrStream_checkSize(s, 4)) return false;
  QEXCdrStream_serialize4ByteFast(s, &v);
  return true;
}

bool getLong(QEXCdrStream *s, uint32_t *v) {
  if (!QEXCdrStream_align(s, 4) || !QEXCdrStream_checkSize(s, 4)) return false;
  QEXCdrStream_deserialize4ByteFast(s, v);
  return true;
}

bool putText(QEXCdrStream *s, const char *text, DDS_UnsignedLong bound) {
  if (!textFits(text, bound)) return false;
  const uint32_t length = static_cast<uint32_t>(std::strlen(text)) + 1;
  if (!putLong(s, length) || !QEXCdrStream_checkSize(s, static_cast<int32_t>(length))) return false;
  std::memcpy(QEXCdrStream_getCurrentPosition(s), text, length);
  QEXCdrStream_incrementCurrentPosition(s, static_cast<int32_t>(length));
  return true;
}

// Reads a string of at most bound characters into *slot (replaced by a text of the received
// length). The length word counts the terminating zero, which must be there; a length of 0 (sent
// by some peers for an empty text) reads as the empty text.
bool getText(QEXCdrStream *s, char **slot, DDS_UnsignedLong bound) {
  uint32_t length = 0;
  if (!getLong(s, &length) || length > bound + 1 || !QEXCdrStream_checkSize(s, static_cast<int32_t>(length))) {
    return false;
  }
  const char *at = QEXCdrStream_getCurrentPosition(s);
  if (length > 0 && at[length - 1] != 0) return false;
  const size_t characters = length == 0 ? 0 : std::strlen(at);
  char *text = DDS_String_alloc(characters);
  if (text == nullptr) return false;
  std::memcpy(text, at, characters);
  text[characters] = 0;
  DDS_String_free(*slot);
  *slot = text;
  QEXCdrStream_incrementCurrentPosition(s, static_cast<int32_t>(length));
  return true;
}

bool writeHeader(QEXCdrStream *s, QEXEncapsulationId id) {
  if (id != ENCAPSULATION_ID_CDR_BE && id != ENCAPSULATION_ID_CDR_LE) return false;
  s->_encapsulationOptions = 0;
  if (!QEXCdrStream_setEncapsulationKind(s, id) || !QEXCdrStream_serializeEncapsulationHeader(s)) return false;
  QEXCdrStream_resetAlignment(s);
  return true;
}

// Plain CDR only: a parameter-list or any other encapsulation is refused.
bool readHeader(QEXCdrStream *s) {
  if (!QEXCdrStream_deserializeEncapsulationHeader(s)) return false;
  if (s->_encapsulationKind != ENCAPSULATION_ID_CDR_BE && s->_encapsulationKind != ENCAPSULATION_ID_CDR_LE) {
    return false;
  }
  QEXCdrStream_resetAlignment(s);
  return true;
}

bool writeBody(QEXCdrStream *s, const LotState *sample) {
  if (!putLong(s, static_cast<uint32_t>(sample->lotID)) || !putText(s, sample->recipe, LOTSTATE_RECIPE_MAX_LENGTH)) {
    return false;
  }
  auto *ingredients = const_cast<DDS_StringSeq *>(&sample->ingredients);
  const DDS_Long count = DDS_StringSeq_get_length(ingredients);
  if (count > LOTSTATE_INGREDIENTS_MAX_COUNT || !putLong(s, static_cast<uint32_t>(count))) return false;
  for (DDS_Long i = 0; i < count; ++i) {
    if (!putText(s, DDS_StringSeq_get(ingredients, i), LOTSTATE_INGREDIENT_MAX_LENGTH)) return false;
  }
  return true;
}

bool readBody(QEXCdrStream *s, LotState *sample) {
  uint32_t word = 0;
  if (!getLong(s, &word)) return false;
  sample->lotID = static_cast<DDS_Long>(word);
  if (!getText(s, &sample->recipe, LOTSTATE_RECIPE_MAX_LENGTH) || !getLong(s, &word) ||
      word > static_cast<uint32_t>(LOTSTATE_INGREDIENTS_MAX_COUNT)) {
    return false;
  }
  const auto count = static_cast<DDS_Long>(word);
  if (!DDS_StringSeq_ensure_length(&sample->ingredients, count, LOTSTATE_INGREDIENTS_MAX_COUNT)) return false;
  for (DDS_Long i = 0; i < count; ++i) {
    if (!getText(s, DDS_StringSeq_get_reference(&sample->ingredients, i), LOTSTATE_INGREDIENT_MAX_LENGTH)) {
      return false;
    }
  }
  return true;
}

// The sizes counted from alignment a; recipe and ingredient lengths with their zeros.
uint64_t alignUp(uint64_t x, uint64_t n) { return (x + n - 1) & ~(n - 1); }

uint32_t sizeFrom(int includeEncapsulation, uint32_t currentAlignment, uint64_t recipe, DDS_Long count,
                  const uint64_t *ingredientLengths, uint64_t everyIngredient) {
  // With the header, the alignment starts again after it.
  const uint64_t header = includeEncapsulation ? alignUp(currentAlignment, 2) - currentAlignment + 4 : 0;
  const uint64_t start = includeEncapsulation ? 0 : currentAlignment;
  uint64_t x = start;
  x = alignUp(x, 4) + 4;
  x = alignUp(x, 4) + 4 + recipe;
  x = alignUp(x, 4) + 4;
  for (DDS_Long i = 0; i < count; ++i) {
    x = alignUp(x, 4) + 4 + (ingredientLengths != nullptr ? ingredientLengths[i] : everyIngredient);
  }
  return static_cast<uint32_t>(header + x - start);
}

LotState *asSample(void *p) { return static_cast<LotState *>(p); }
const LotState *asSample(const void *p) { return static_cast<const LotState *>(p); }

void hashOf(DDS_Long lotID, bool md5, PRESTypePluginKeyHash *keyHash) {
  unsigned char bytes[16] = {};
  const auto v = static_cast<uint32_t>(lotID);
  bytes[0] = static_cast<unsigned char>(v >> 24);
  bytes[1] = static_cast<unsigned char>(v >> 16);
  bytes[2] = static_cast<unsigned char>(v >> 8);
  bytes[3] = static_cast<unsigned char>(v);
  if (md5) {
    QEXCdrMD5State state;
    QEXCdrMD5_init(&state);
    QEXCdrMD5_update(&state, bytes, 4);
    QEXCdrMD5_final(&state, keyHash->value);
  } else {
    std::memcpy(keyHash->value, bytes, sizeof(bytes));
  }
  keyHash->length = 16;
}

bool forcesMd5(PRESTypePluginEndpointData endpointData) {
  return endpointData != nullptr && static_cast<PRESTypePluginDefaultEndpointData *>(endpointData)->forceMd5KeyHash;
}

const DDS_TypeCode *buildTypeCode() {
  DDS_TypeCodeFactory *factory = DDS_TypeCodeFactory_get_instance();
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  DDS_StructMemberSeq members;
  DDS_TypeCode *tc = DDS_TypeCodeFactory_create_struct_tc(factory, LOTSTATE_TYPE_NAME, &members, &ex);
  DDS_TypeCode *recipe = DDS_TypeCodeFactory_create_string_tc(factory, LOTSTATE_RECIPE_MAX_LENGTH, &ex);
  DDS_TypeCode *ingredient = DDS_TypeCodeFactory_create_string_tc(factory, LOTSTATE_INGREDIENT_MAX_LENGTH, &ex);
  DDS_TypeCode *ingredients =
      ingredient == nullptr
          ? nullptr
          : DDS_TypeCodeFactory_create_sequence_tc(factory, LOTSTATE_INGREDIENTS_MAX_COUNT, ingredient, &ex);
  bool ok = tc != nullptr && recipe != nullptr && ingredients != nullptr;
  ok = ok && DDS_TypeCode_add_member(tc, "lotID", 0, &DDS_g_tc_long, DDS_MEMBER_FLAG_KEY, &ex) >= 0;
  ok = ok && DDS_TypeCode_add_member(tc, "recipe", 1, recipe, DDS_MEMBER_FLAG_REQUIRED, &ex) >= 0;
  ok = ok && DDS_TypeCode_add_member(tc, "ingredients", 2, ingredients, DDS_MEMBER_FLAG_REQUIRED, &ex) >= 0;
  for (DDS_TypeCode *part : {recipe, ingredient, ingredients}) {
    if (part != nullptr) DDS_TypeCodeFactory_delete_tc(factory, part, nullptr);
  }
  if (!ok) {
    if (tc != nullptr) DDS_TypeCodeFactory_delete_tc(factory, tc, nullptr);
    DDSLog_error(SUB, "LotState_get_typecode", &DDS_LOG_CREATE_FAILURE_s, "type code");
    return nullptr;
  }
  return tc;
}

// ---------------------------------------------------------------------------------------------
// Plug-in slots
// ---------------------------------------------------------------------------------------------
PRESTypePluginParticipantData onParticipantAttached(void *, const PRESTypePluginParticipantInfo *info, int, void *,
                                                    const QEXCdrTypeCode *) {
  return PRESTypePluginDefaultParticipantData_new(info);
}

void onParticipantDetached(PRESTypePluginParticipantData data) { PRESTypePluginDefaultParticipantData_delete(data); }

void *createSample() { return LotStateTypeSupport_create_data(); }
void destroySample(void *sample) { (void)LotStateTypeSupport_delete_data(asSample(sample)); }

PRESTypePluginEndpointData onEndpointAttached(PRESTypePluginParticipantData participantData,
                                              const PRESTypePluginEndpointInfo *info, int, void *) {
  static const char *const METHOD = "LotStatePlugin_on_endpoint_attached";
  PRESTypePluginEndpointData endpointData = PRESTypePluginDefaultEndpointData_newWithSampleFunctions(
      participantData, info, &createSample, &destroySample, &createSample, &destroySample);
  if (endpointData == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_FAILURE_s, "endpoint data");
    return nullptr;
  }
  auto *epd = static_cast<PRESTypePluginDefaultEndpointData *>(endpointData);
  epd->_serializedKeyMaxSize = 4;
  if (info->endpointKind == PRES_TYPEPLUGIN_ENDPOINT_WRITER) {
    epd->_serializedSampleMaxSize = LotStatePlugin_get_serialized_sample_max_size(endpointData, 0, 0, 0);
    if (!PRESTypePluginDefaultEndpointData_createWriterPool(endpointData, info,
                                                            &LotStatePlugin_get_serialized_sample_max_size,
                                                            endpointData, &LotStatePlugin_get_serialized_sample_size,
                                                            endpointData)) {
      PRESTypePluginDefaultEndpointData_delete(endpointData);
      DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_FAILURE_s, "writer pool");
      return nullptr;
    }
  }
  return endpointData;
}

void onEndpointDetached(PRESTypePluginEndpointData endpointData) {
  PRESTypePluginDefaultEndpointData_delete(endpointData);
}

int copySample(PRESTypePluginEndpointData, void *dst, const void *src) {
  return dst != nullptr && src != nullptr && LotState_copy(asSample(dst), asSample(src)) ? 1 : 0;
}

uint32_t keyMaxSize(PRESTypePluginEndpointData, int includeEncapsulation, QEXEncapsulationId, uint32_t) {
  return includeEncapsulation ? 8u : 4u;
}

int instanceToKey(PRESTypePluginEndpointData, void *key, const void *instance) {
  if (key == nullptr || instance == nullptr) return 0;
  asSample(key)->lotID = asSample(instance)->lotID;
  return 1;
}

int keyToInstance(PRESTypePluginEndpointData, void *instance, const void *key) {
  if (key == nullptr || instance == nullptr) return 0;
  asSample(instance)->lotID = asSample(key)->lotID;
  return 1;
}

int readKeyInto(LotState *sample, QEXCdrStream *stream, int deserializeEncapsulation, int deserializeKey,
                const char *method) {
  if (sample == nullptr || stream == nullptr) return 0;
  uint32_t word = 0;
  if ((deserializeEncapsulation && !readHeader(stream)) || (deserializeKey && !getLong(stream, &word))) {
    DDSLog_error(SUB, method, &DDS_LOG_DESERIALIZATION_ERROR_s, "key");
    return 0;
  }
  if (deserializeKey) sample->lotID = static_cast<DDS_Long>(word);
  return 1;
}

int deserializeKeySample(PRESTypePluginEndpointData, void *sample, QEXCdrStream *stream, int deserializeEncapsulation,
                         int deserializeKey, void *) {
  return readKeyInto(asSample(sample), stream, deserializeEncapsulation, deserializeKey,
                     "LotStatePlugin_deserialize_key_sample");
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Value functions
// ---------------------------------------------------------------------------------------------
LotState::LotState(const LotState &src) : LotState() { (void)LotState_copy(this, &src); }

LotState &LotState::operator=(const LotState &src) {
  (void)LotState_copy(this, &src);
  return *this;
}

LotState::~LotState() { DDS_String_free(recipe); }

DDS_Boolean LotState_initialize(LotState *self) { return LotState_initialize_ex(self, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE); }

DDS_Boolean LotState_initialize_ex(LotState *self, DDS_Boolean, DDS_Boolean allocate_memory) {
  DDSLog_precondition(SUB, "LotState_initialize_ex", self == nullptr, return DDS_BOOLEAN_FALSE);
  self->lotID = 0;
  self->recipe = nullptr;
  if (!DDS_StringSeq_initialize(&self->ingredients)) return DDS_BOOLEAN_FALSE;
  if (allocate_memory) {
    self->recipe = DDS_String_alloc(0);
    if (self->recipe == nullptr) {
      DDSLog_error(SUB, "LotState_initialize_ex", &DDS_LOG_OUT_OF_RESOURCES_s, "recipe");
      return DDS_BOOLEAN_FALSE;
    }
  }
  return DDS_BOOLEAN_TRUE;
}

void LotState_finalize(LotState *self) { LotState_finalize_ex(self, DDS_BOOLEAN_TRUE); }

void LotState_finalize_ex(LotState *self, DDS_Boolean) {
  if (self == nullptr) return;
  DDS_String_free(self->recipe);
  self->recipe = nullptr;
  (void)DDS_StringSeq_finalize(&self->ingredients);
}

DDS_Boolean LotState_copy(LotState *dst, const LotState *src) {
  DDSLog_precondition(SUB, "LotState_copy", dst == nullptr || src == nullptr, return DDS_BOOLEAN_FALSE);
  if (dst == src) return DDS_BOOLEAN_TRUE;
  dst->lotID = src->lotID;
  if (src->recipe == nullptr) {
    DDS_String_free(dst->recipe);
    dst->recipe = nullptr;
  } else if (DDS_String_replace(&dst->recipe, src->recipe) == nullptr) {
    DDSLog_error(SUB, "LotState_copy", &DDS_LOG_COPY_FAILURE_s, "recipe");
    return DDS_BOOLEAN_FALSE;
  }
  if (DDS_StringSeq_copy(&dst->ingredients, &src->ingredients) == nullptr) {
    DDSLog_error(SUB, "LotState_copy", &DDS_LOG_COPY_FAILURE_s, "ingredients");
    return DDS_BOOLEAN_FALSE;
  }
  return DDS_BOOLEAN_TRUE;
}

DDS_Boolean LotState_is_within_bounds(const LotState *self) {
  if (self == nullptr || !textFits(self->recipe, LOTSTATE_RECIPE_MAX_LENGTH)) return DDS_BOOLEAN_FALSE;
  auto *ingredients = const_cast<DDS_StringSeq *>(&self->ingredients);
  const DDS_Long count = DDS_StringSeq_get_length(ingredients);
  if (count > LOTSTATE_INGREDIENTS_MAX_COUNT) return DDS_BOOLEAN_FALSE;
  for (DDS_Long i = 0; i < count; ++i) {
    if (!textFits(DDS_StringSeq_get(ingredients, i), LOTSTATE_INGREDIENT_MAX_LENGTH)) return DDS_BOOLEAN_FALSE;
  }
  return DDS_BOOLEAN_TRUE;
}

const DDS_TypeCode *LotState_get_typecode() {
  static const DDS_TypeCode *const typeCode = buildTypeCode();
  return typeCode;
}

DDS_SEQUENCE_DEFINE(LotStateSeq);

// ---------------------------------------------------------------------------------------------
// The plug-in
// ---------------------------------------------------------------------------------------------
int LotStatePlugin_serialize(PRESTypePluginEndpointData, const void *sample, QEXCdrStream *stream,
                             int serialize_encapsulation, QEXEncapsulationId encapsulation_id, int serialize_sample,
                             void *) {
  static const char *const METHOD = "LotStatePlugin_serialize";
  DDSLog_precondition(SUB, METHOD, stream == nullptr, return 0);
  const LotState *s = asSample(sample);
  if (serialize_sample && !LotState_is_within_bounds(s)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SERIALIZATION_ERROR_s, "sample outside the bounds of LotState");
    return 0;
  }
  if (serialize_encapsulation && !writeHeader(stream, encapsulation_id)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SERIALIZATION_ERROR_s, "cdr encapsulation");
    return 0;
  }
  if (!serialize_sample) return 1;
  if (!writeBody(stream, s)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SERIALIZATION_ERROR_s, "sample");
    return 0;
  }
  return 1;
}

int LotStatePlugin_deserialize(PRESTypePluginEndpointData, void **sample, int *, QEXCdrStream *stream,
                               int deserialize_encapsulation, int deserialize_sample, void *) {
  static const char *const METHOD = "LotStatePlugin_deserialize";
  DDSLog_precondition(SUB, METHOD, stream == nullptr, return 0);
  if (deserialize_encapsulation && !readHeader(stream)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_DESERIALIZATION_ERROR_s, "cdr encapsulation");
    return 0;
  }
  if (!deserialize_sample) return 1;
  DDSLog_precondition(SUB, METHOD, sample == nullptr || *sample == nullptr, return 0);
  if (!readBody(stream, asSample(*sample))) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_DESERIALIZATION_ERROR_s, "sample");
    return 0;
  }
  return 1;
}

int LotStatePlugin_serialize_key(PRESTypePluginEndpointData, const void *sample, QEXCdrStream *stream,
                                 int serialize_encapsulation, QEXEncapsulationId encapsulation_id, int serialize_key,
                                 void *) {
  static const char *const METHOD = "LotStatePlugin_serialize_key";
  DDSLog_precondition(SUB, METHOD, stream == nullptr || (serialize_key && sample == nullptr), return 0);
  if ((serialize_encapsulation && !writeHeader(stream, encapsulation_id)) ||
      (serialize_key && !putLong(stream, static_cast<uint32_t>(asSample(sample)->lotID)))) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SERIALIZATION_ERROR_s, "key");
    return 0;
  }
  return 1;
}

int LotStatePlugin_deserialize_key(PRESTypePluginEndpointData, void **key_holder, int *, QEXCdrStream *stream,
                                   int deserialize_encapsulation, int deserialize_key, void *) {
  return readKeyInto(key_holder != nullptr ? asSample(*key_holder) : nullptr, stream, deserialize_encapsulation,
                     deserialize_key, "LotStatePlugin_deserialize_key");
}

int LotStatePlugin_instance_to_keyhash(PRESTypePluginEndpointData endpoint_data, PRESTypePluginKeyHash *key_hash,
                                       const void *sample) {
  DDSLog_precondition(SUB, "LotStatePlugin_instance_to_keyhash", key_hash == nullptr || sample == nullptr, return 0);
  hashOf(asSample(sample)->lotID, forcesMd5(endpoint_data), key_hash);
  return 1;
}

int LotStatePlugin_serialized_sample_to_keyhash(PRESTypePluginEndpointData endpoint_data, QEXCdrStream *stream,
                                                PRESTypePluginKeyHash *key_hash, int deserialize_encapsulation,
                                                void *) {
  static const char *const METHOD = "LotStatePlugin_serialized_sample_to_keyhash";
  DDSLog_precondition(SUB, METHOD, stream == nullptr || key_hash == nullptr, return 0);
  uint32_t word = 0;
  if ((deserialize_encapsulation && !readHeader(stream)) || !getLong(stream, &word)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_DESERIALIZATION_ERROR_s, "key");
    return 0;
  }
  hashOf(static_cast<DDS_Long>(word), forcesMd5(endpoint_data), key_hash);
  return 1;
}

uint32_t LotStatePlugin_get_serialized_sample_max_size(PRESTypePluginEndpointData, int include_encapsulation,
                                                       QEXEncapsulationId, uint32_t current_alignment) {
  return sizeFrom(include_encapsulation, current_alignment, LOTSTATE_RECIPE_MAX_LENGTH + 1,
                  LOTSTATE_INGREDIENTS_MAX_COUNT, nullptr, LOTSTATE_INGREDIENT_MAX_LENGTH + 1);
}

uint32_t LotStatePlugin_get_serialized_sample_min_size(PRESTypePluginEndpointData, int include_encapsulation,
                                                       QEXEncapsulationId, uint32_t current_alignment) {
  return sizeFrom(include_encapsulation, current_alignment, 1, 0, nullptr, 0);
}

uint32_t LotStatePlugin_get_serialized_sample_size(PRESTypePluginEndpointData, int include_encapsulation,
                                                   QEXEncapsulationId, uint32_t current_alignment,
                                                   const void *sample) {
  const LotState *s = asSample(sample);
  if (!LotState_is_within_bounds(s)) return 0;
  auto *ingredients = const_cast<DDS_StringSeq *>(&s->ingredients);
  uint64_t lengths[LOTSTATE_INGREDIENTS_MAX_COUNT] = {};
  const DDS_Long count = DDS_StringSeq_get_length(ingredients);
  for (DDS_Long i = 0; i < count; ++i) lengths[i] = std::strlen(DDS_StringSeq_get(ingredients, i)) + 1;
  return sizeFrom(include_encapsulation, current_alignment, std::strlen(s->recipe) + 1, count, lengths, 0);
}

PRESTypePluginKeyKind LotStatePlugin_get_key_kind() { return PRES_TYPEPLUGIN_USER_KEY; }

PRESTypePlugin *LotStatePlugin_new() {
  const DDS_TypeCode *typeCode = LotState_get_typecode();
  if (typeCode == nullptr) return nullptr;
  PRESTypePlugin *plugin = nullptr;
  if (QEXOsapiHeap_allocateStructure(&plugin, "struct PRESTypePlugin") == nullptr) {
    DDSLog_error(SUB, "LotStatePlugin_new", &DDS_LOG_OUT_OF_RESOURCES_s, "plugin");
    return nullptr;
  }
  // The heap hands out zeroed blocks: every slot not set here is null.
  plugin->onParticipantAttached = &onParticipantAttached;
  plugin->onParticipantDetached = &onParticipantDetached;
  plugin->onEndpointAttached = &onEndpointAttached;
  plugin->onEndpointDetached = &onEndpointDetached;
  plugin->copySampleFnc = &copySample;
  plugin->createSampleFnc = &PRESTypePluginDefaultEndpointData_createSample;
  plugin->destroySampleFnc = &PRESTypePluginDefaultEndpointData_deleteSample;
  plugin->instanceToKeyHashFnc = &LotStatePlugin_instance_to_keyhash;
  plugin->serializedSampleToKeyHashFnc = &LotStatePlugin_serialized_sample_to_keyhash;
  plugin->serializeFnc = &LotStatePlugin_serialize;
  plugin->deserializeFnc = &LotStatePlugin_deserialize;
  plugin->getSampleFnc = &PRESTypePluginDefaultEndpointData_getSample;
  plugin->returnSampleFnc = &PRESTypePluginDefaultEndpointData_returnSample;
  plugin->getSerializedSampleMaxSizeFnc = &LotStatePlugin_get_serialized_sample_max_size;
  plugin->getSerializedSampleMinSizeFnc = &LotStatePlugin_get_serialized_sample_min_size;
  plugin->getSerializedSampleSizeFnc = &LotStatePlugin_get_serialized_sample_size;
  plugin->getKeyKindFnc = &LotStatePlugin_get_key_kind;
  plugin->getKeyFnc = &PRESTypePluginDefaultEndpointData_getKey;
  plugin->returnKeyFnc = &PRESTypePluginDefaultEndpointData_returnKey;
  plugin->getSerializedKeyMaxSizeFnc = &keyMaxSize;
  plugin->instanceToKeyFnc = &instanceToKey;
  plugin->keyToInstanceFnc = &keyToInstance;
  plugin->serializeKeyFnc = &LotStatePlugin_serialize_key;
  plugin->deserializeKeyFnc = &LotStatePlugin_deserialize_key;
  plugin->deserializeKeySampleFnc = &deserializeKeySample;
  plugin->typeCode = typeCode;
  plugin->languageKind = PRES_TYPEPLUGIN_GENERATED_TYPE;
  plugin->typePluginVersion = PRESTypePluginVersion{2, 0, 0, 0};
  plugin->getBufferFnc = &PRESTypePluginDefaultEndpointData_getBuffer;
  plugin->returnBufferFnc = &PRESTypePluginDefaultEndpointData_returnBuffer;
  plugin->endpointTypeName = LOTSTATE_TYPE_NAME;
  return plugin;
}

void LotStatePlugin_delete(PRESTypePlugin *plugin) {
  if (plugin != nullptr) QEXOsapiHeap_freeStructure(plugin);
}

// ---------------------------------------------------------------------------------------------
// Flat CDR buffers and the type support
// ---------------------------------------------------------------------------------------------
DDS_Boolean LotState_to_cdr_buffer(char *buffer, DDS_UnsignedLong *length, const LotState *sample) {
  static const char *const METHOD = "LotState_to_cdr_buffer";
  DDSLog_precondition(SUB, METHOD, length == nullptr || sample == nullptr, return DDS_BOOLEAN_FALSE);
  if (!LotState_is_within_bounds(sample)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SERIALIZATION_ERROR_s, "sample outside the bounds of LotState");
    return DDS_BOOLEAN_FALSE;
  }
  if (buffer == nullptr) {
    *length = LotStatePlugin_get_serialized_sample_size(nullptr, 1, ENCAPSULATION_ID_CDR_LE, 0, sample);
    return DDS_BOOLEAN_TRUE;
  }
  QEXCdrStream stream{};
  QEXCdrStream_init(&stream);
  QEXCdrStream_set(&stream, buffer, static_cast<int32_t>(*length));
  QEXCdrStream_resetPosition(&stream);
  if (!LotStatePlugin_serialize(nullptr, sample, &stream, 1, ENCAPSULATION_ID_CDR_LE, 1, nullptr)) {
    return DDS_BOOLEAN_FALSE;
  }
  *length = static_cast<DDS_UnsignedLong>(QEXCdrStream_getCurrentPositionOffset(&stream));
  return DDS_BOOLEAN_TRUE;
}

DDS_Boolean LotState_from_cdr_buffer(LotState *sample, const char *buffer, DDS_UnsignedLong length) {
  DDSLog_precondition(SUB, "LotState_from_cdr_buffer", sample == nullptr || buffer == nullptr,
                      return DDS_BOOLEAN_FALSE);
  if (length > 0x7FFFFFFFu) return DDS_BOOLEAN_FALSE;
  QEXCdrStream stream{};
  QEXCdrStream_init(&stream);
  QEXCdrStream_set(&stream, const_cast<char *>(buffer), static_cast<int32_t>(length));
  QEXCdrStream_resetPosition(&stream);
  void *target = sample;
  return LotStatePlugin_deserialize(nullptr, &target, nullptr, &stream, 1, 1, nullptr) ? DDS_BOOLEAN_TRUE
                                                                                        : DDS_BOOLEAN_FALSE;
}

DDS_ReturnCode_t LotStateTypeSupport_register_type(DDS_DomainParticipant *participant, const char *type_name) {
  if (participant == nullptr) return DDS_RETCODE_ERROR;
  PRESTypePlugin *plugin = LotStatePlugin_new();
  if (plugin == nullptr) return DDS_RETCODE_ERROR;
  const DDS_ReturnCode_t result = DDS_DomainParticipant_register_type(
      participant, type_name != nullptr ? type_name : LOTSTATE_TYPE_NAME, plugin, nullptr);
  LotStatePlugin_delete(plugin);
  return result;
}

DDS_ReturnCode_t LotStateTypeSupport_unregister_type(DDS_DomainParticipant *participant, const char *type_name) {
  if (participant == nullptr) return DDS_RETCODE_ERROR;
  return DDS_DomainParticipant_unregister_type(participant, type_name != nullptr ? type_name : LOTSTATE_TYPE_NAME);
}

const char *LotStateTypeSupport_get_type_name() { return LOTSTATE_TYPE_NAME; }

LotState *LotStateTypeSupport_create_data() {
  void *memory = nullptr;
  if (QEXOsapiHeap_allocateBufferAligned(&memory, sizeof(LotState), alignof(LotState)) == nullptr) {
    DDSLog_error(SUB, "LotStateTypeSupport_create_data", &DDS_LOG_OUT_OF_RESOURCES_s, "sample");
    return nullptr;
  }
  auto *sample = new (memory) LotState();
  if (!LotState_initialize(sample)) {
    sample->~LotState();
    QEXOsapiHeap_freeBufferAligned(memory);
    return nullptr;
  }
  return sample;
}

DDS_ReturnCode_t LotStateTypeSupport_delete_data(LotState *sample) {
  if (sample == nullptr) return DDS_RETCODE_BAD_PARAMETER;
  LotState_finalize(sample);
  sample->~LotState();
  QEXOsapiHeap_freeBufferAligned(sample);
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t LotStateTypeSupport_copy_data(LotState *dst, const LotState *src) {
  if (dst == nullptr || src == nullptr) return DDS_RETCODE_BAD_PARAMETER;
  return LotState_copy(dst, src) ? DDS_RETCODE_OK : DDS_RETCODE_ERROR;
}
