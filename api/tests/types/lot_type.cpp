// The Lot test type: value functions, the type code, the plug-in and its registration.
#include "api/tests/types/lot_type.h"

#include <cstring>
#include <new>

#include "api/base/api_log.h"
#include "cdr/endpoint_data.h"
#include "cdr/md5.h"
#include "korvane/dds_participant_types.h"
#include "korvane/dds_string.h"
#include "korvane/dds_typecode_factory.h"
#include "platform/heap.h"

// Lets the middleware create, copy, serialize and key samples made of a long key and a bounded
// string. Registration builds a table of callbacks, hands it to the participant and frees it
// again. Attaching an endpoint sets up the data from which samples, key holders and a writer's
// buffers are drawn. On the wire an optional header is followed by the id, a length word and the
// characters; the sizing functions mirror this layout and must change together with the functions
// that write and read the body. The key paths use just the id, so under the same MD5 setting a
// sample and its serialized form give the same key hash.
const char *const LOT_TYPE_NAME = "Lot";

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_BUILTIN_TYPE_PLUGIN;

Lot *asLot(void *p) { return static_cast<Lot *>(p); }
const Lot *asLot(const void *p) { return static_cast<const Lot *>(p); }

// The bound leaves out the terminating zero: 16 characters pass and 17 do not. Null is refused
// too, so a Lot without a name can be neither sized nor written.
bool nameFits(const char *text) { return text != nullptr && std::strlen(text) <= LOT_NAME_MAX_LENGTH; }

// Alignment comes before the size check because the padding uses up room as well.
bool putLong(QEXCdrStream *s, uint32_t v) {
  if (QEXCdrStream_align_ex(s, 4, 1) == 0 || !QEXCdrStream_checkSize(s, 4)) return false;
  QEXCdrStream_serialize4ByteFast(s, &v);
  return true;
}

// Counterpart of putLong: the padding is skipped first, so the check covers the four bytes that
// are read. On failure v keeps its old value.
bool getLong(QEXCdrStream *s, uint32_t *v) {
  if (!QEXCdrStream_align(s, 4) || !QEXCdrStream_checkSize(s, 4)) return false;
  QEXCdrStream_deserialize4ByteFast(s, v);
  return true;
}

// An id other than the two plain CDR ones is refused before the stream is touched.
bool writeHeader(QEXCdrStream *s, QEXEncapsulationId id) {
  if (id != ENCAPSULATION_ID_CDR_BE && id != ENCAPSULATION_ID_CDR_LE) return false;
  s->_encapsulationOptions = 0;
  if (!QEXCdrStream_setEncapsulationKind(s, id) || !QEXCdrStream_serializeEncapsulationHeader(s)) return false;
  // Offsets in the body count from here, so the id needs no padding wherever the header began.
  QEXCdrStream_resetAlignment(s);
  return true;
}

// The header is consumed before its kind is judged, so a refusal leaves the stream past it.
bool readHeader(QEXCdrStream *s) {
  if (!QEXCdrStream_deserializeEncapsulationHeader(s)) return false;
  if (s->_encapsulationKind != ENCAPSULATION_ID_CDR_BE && s->_encapsulationKind != ENCAPSULATION_ID_CDR_LE) {
    return false;
  }
  // Alignment has to restart at the same point as in writeHeader, or writer and reader would
  // disagree about the padding.
  QEXCdrStream_resetAlignment(s);
  return true;
}

// The name is tested before the first body byte goes out. For the name "abc" the body is 4 bytes
// of id, a length word of 4 and the bytes a, b, c, 0: 12 bytes in all.
bool writeBody(QEXCdrStream *s, const Lot *lot) {
  if (!nameFits(lot->name) || !putLong(s, static_cast<uint32_t>(lot->id))) return false;
  const uint32_t length = static_cast<uint32_t>(std::strlen(lot->name)) + 1;
  if (!putLong(s, length) || !QEXCdrStream_checkSize(s, static_cast<int32_t>(length))) return false;
  std::memcpy(QEXCdrStream_getCurrentPosition(s), lot->name, length);
  QEXCdrStream_incrementCurrentPosition(s, static_cast<int32_t>(length));
  return true;
}

// The length word counts the terminating zero, which must be there; 0 reads as the empty text.
bool readBody(QEXCdrStream *s, Lot *lot) {
  uint32_t word = 0;
  if (!getLong(s, &word)) return false;
  lot->id = static_cast<DDS_Long>(word);
  uint32_t length = 0;
  // The bound is tested before the cast to a signed size, so a word such as 0xFFFFFFFF cannot
  // reach the size check as -1.
  if (!getLong(s, &length) || length > LOT_NAME_MAX_LENGTH + 1 ||
      !QEXCdrStream_checkSize(s, static_cast<int32_t>(length))) {
    return false;
  }
  const char *at = QEXCdrStream_getCurrentPosition(s);
  // A zero as the last byte keeps the strlen below inside the bytes just checked.
  if (length > 0 && at[length - 1] != 0) return false;
  // An earlier zero ends the name: a length of 4 over a, 0, b, 0 gives "a", while the stream still
  // moves on by 4.
  const size_t characters = length == 0 ? 0 : std::strlen(at);
  char *text = DDS_String_alloc(characters);
  if (text == nullptr) return false;
  std::memcpy(text, at, characters);
  // The old name goes only after its replacement exists, so a failure above leaves the sample with
  // its former name. Its id may already be the new one by then.
  DDS_String_free(lot->name);
  lot->name = text;
  QEXCdrStream_incrementCurrentPosition(s, static_cast<int32_t>(length));
  return true;
}

// Works for powers of two only: alignUp(5, 4) is 8 and alignUp(8, 4) stays 8.
uint32_t alignUp(uint32_t x, uint32_t n) { return (x + n - 1) & ~(n - 1); }

// Walks the layout of writeBody without a stream and returns the bytes added from currentAlignment
// on. With a header the body starts at offset 0, so only the header's own padding depends on the
// alignment.
uint32_t sizeFrom(int includeEncapsulation, uint32_t currentAlignment, uint32_t nameWithZero) {
  const uint32_t header = includeEncapsulation ? alignUp(currentAlignment, 2) - currentAlignment + 4 : 0;
  const uint32_t start = includeEncapsulation ? 0 : currentAlignment;
  // Without a header, at alignment 2 and with nameWithZero 17, the id ends at 8, the length word
  // at 12 and the name at 29; less the start of 2 that makes 27, padding included.
  uint32_t x = alignUp(start, 4) + 4;
  x = alignUp(x, 4) + 4 + nameWithZero;
  return header + x - start;
}

// The shifts fix the byte order whatever the host or the stream uses: id 258 gives 0, 0, 1, 2.
void hashOf(DDS_Long id, bool md5, PRESTypePluginKeyHash *keyHash) {
  unsigned char bytes[16] = {};
  const auto v = static_cast<uint32_t>(id);
  bytes[0] = static_cast<unsigned char>(v >> 24);
  bytes[1] = static_cast<unsigned char>(v >> 16);
  bytes[2] = static_cast<unsigned char>(v >> 8);
  bytes[3] = static_cast<unsigned char>(v);
  if (md5) {
    QEXCdrMD5State state;
    QEXCdrMD5_init(&state);
    // The digest covers the four id bytes, not the zeros after them.
    QEXCdrMD5_update(&state, bytes, 4);
    QEXCdrMD5_final(&state, keyHash->value);
  } else {
    std::memcpy(keyHash->value, bytes, sizeof(bytes));
  }
  keyHash->length = 16;
}

// Without endpoint data the plain form of the hash is used.
bool forcesMd5(PRESTypePluginEndpointData endpointData) {
  return endpointData != nullptr && static_cast<PRESTypePluginDefaultEndpointData *>(endpointData)->forceMd5KeyHash;
}

// Each step runs only if the ones before it succeeded, and a partly built type code is deleted
// rather than returned. Member order and the key flag must match what writeBody and the key
// functions do.
const DDS_TypeCode *buildTypeCode() {
  DDS_TypeCodeFactory *factory = DDS_TypeCodeFactory_get_instance();
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  DDS_StructMemberSeq members;
  DDS_TypeCode *tc = DDS_TypeCodeFactory_create_struct_tc(factory, LOT_TYPE_NAME, &members, &ex);
  DDS_TypeCode *name = DDS_TypeCodeFactory_create_string_tc(factory, LOT_NAME_MAX_LENGTH, &ex);
  bool ok = tc != nullptr && name != nullptr;
  ok = ok && DDS_TypeCode_add_member(tc, "id", 0, &DDS_g_tc_long, DDS_MEMBER_FLAG_KEY, &ex) >= 0;
  ok = ok && DDS_TypeCode_add_member(tc, "name", 1, name, 0, &ex) >= 0;
  // The string type code is needed just for adding the member, so it goes on success and on
  // failure alike.
  if (name != nullptr) DDS_TypeCodeFactory_delete_tc(factory, name, nullptr);
  if (!ok) {
    if (tc != nullptr) DDS_TypeCodeFactory_delete_tc(factory, tc, nullptr);
    DDSLog_error(SUB, "Lot_get_typecode", &DDS_LOG_CREATE_FAILURE_s, "type code");
    return nullptr;
  }
  return tc;
}

// The object is built in place in heap memory, so a failed initialization has to undo both steps
// by hand: the destructor, then the block.
Lot *createLot() {
  void *memory = nullptr;
  if (QEXOsapiHeap_allocateBufferAligned(&memory, sizeof(Lot), alignof(Lot)) == nullptr) return nullptr;
  auto *lot = new (memory) Lot();
  if (!Lot_initialize(lot)) {
    lot->~Lot();
    QEXOsapiHeap_freeBufferAligned(memory);
    return nullptr;
  }
  return lot;
}

void *createSample() { return createLot(); }
// Must mirror createLot: the destructor releases the name before the block holding the pointer is
// freed.
void destroySample(void *sample) {
  if (sample == nullptr) return;
  asLot(sample)->~Lot();
  QEXOsapiHeap_freeBufferAligned(sample);
}

PRESTypePluginParticipantData onParticipantAttached(void *, const PRESTypePluginParticipantInfo *info, int, void *,
                                                    const QEXCdrTypeCode *) {
  return PRESTypePluginDefaultParticipantData_new(info);
}
void onParticipantDetached(PRESTypePluginParticipantData data) { PRESTypePluginDefaultParticipantData_delete(data); }

// The longest name plus its zero: 25 bytes at alignment 0 without a header, 29 with one.
uint32_t maxSize(PRESTypePluginEndpointData, int includeEncapsulation, QEXEncapsulationId, uint32_t alignment) {
  return sizeFrom(includeEncapsulation, alignment, LOT_NAME_MAX_LENGTH + 1);
}
// The empty name still sends its zero, which gives 9 bytes at alignment 0 without a header.
uint32_t minSize(PRESTypePluginEndpointData, int includeEncapsulation, QEXEncapsulationId, uint32_t alignment) {
  return sizeFrom(includeEncapsulation, alignment, 1);
}
// Returns 0 for a sample that writeBody would refuse, as no real sample has that size.
uint32_t sampleSize(PRESTypePluginEndpointData, int includeEncapsulation, QEXEncapsulationId, uint32_t alignment,
                    const void *sample) {
  const Lot *lot = asLot(sample);
  if (lot == nullptr || !nameFits(lot->name)) return 0;
  return sizeFrom(includeEncapsulation, alignment, static_cast<uint32_t>(std::strlen(lot->name)) + 1);
}

// Key holders are made by the same functions as samples, so a key is a whole Lot of which the id
// counts. A writer also gets a buffer pool, sized through maxSize and sampleSize.
PRESTypePluginEndpointData onEndpointAttached(PRESTypePluginParticipantData participantData,
                                              const PRESTypePluginEndpointInfo *info, int, void *) {
  PRESTypePluginEndpointData endpointData = PRESTypePluginDefaultEndpointData_newWithSampleFunctions(
      participantData, info, &createSample, &destroySample, &createSample, &destroySample);
  if (endpointData == nullptr) return nullptr;
  auto *epd = static_cast<PRESTypePluginDefaultEndpointData *>(endpointData);
  // The id alone, without the encapsulation header.
  epd->_serializedKeyMaxSize = 4;
  if (info->endpointKind == PRES_TYPEPLUGIN_ENDPOINT_WRITER) {
    epd->_serializedSampleMaxSize = maxSize(endpointData, 0, 0, 0);
    if (!PRESTypePluginDefaultEndpointData_createWriterPool(endpointData, info, &maxSize, endpointData, &sampleSize,
                                                            endpointData)) {
      // The caller sees only null, so the endpoint data must be released here.
      PRESTypePluginDefaultEndpointData_delete(endpointData);
      return nullptr;
    }
  }
  return endpointData;
}
void onEndpointDetached(PRESTypePluginEndpointData endpointData) { PRESTypePluginDefaultEndpointData_delete(endpointData); }

int copySample(PRESTypePluginEndpointData, void *dst, const void *src) {
  return dst != nullptr && src != nullptr && Lot_copy(asLot(dst), asLot(src)) ? 1 : 0;
}

// Header and body are asked for separately. A call for the header alone may pass a null sample,
// since the sample is looked at only when the body is wanted.
int serialize(PRESTypePluginEndpointData, const void *sample, QEXCdrStream *stream, int serializeEncapsulation,
              QEXEncapsulationId encapsulationId, int serializeSample, void *) {
  if (stream == nullptr) return 0;
  if (serializeEncapsulation && !writeHeader(stream, encapsulationId)) return 0;
  if (!serializeSample) return 1;
  if (sample == nullptr || !writeBody(stream, asLot(sample))) {
    DDSLog_error(SUB, "LotPlugin_serialize", &DDS_LOG_SERIALIZATION_ERROR_s, "sample");
    return 0;
  }
  return 1;
}

// Fills the sample the caller provides and never creates one. As in serialize, the header can be
// read without the body.
int deserialize(PRESTypePluginEndpointData, void **sample, int *, QEXCdrStream *stream, int deserializeEncapsulation,
                int deserializeSample, void *) {
  if (stream == nullptr) return 0;
  if (deserializeEncapsulation && !readHeader(stream)) return 0;
  if (!deserializeSample) return 1;
  if (sample == nullptr || *sample == nullptr || !readBody(stream, asLot(*sample))) {
    DDSLog_error(SUB, "LotPlugin_deserialize", &DDS_LOG_DESERIALIZATION_ERROR_s, "sample");
    return 0;
  }
  return 1;
}

// Four bytes of id, and four more for the header when it is asked for.
uint32_t keyMaxSize(PRESTypePluginEndpointData, int includeEncapsulation, QEXEncapsulationId, uint32_t) {
  return includeEncapsulation ? 8u : 4u;
}

// The name of the key holder is left alone, so it must not be taken for the instance's name.
int instanceToKey(PRESTypePluginEndpointData, void *key, const void *instance) {
  if (key == nullptr || instance == nullptr) return 0;
  asLot(key)->id = asLot(instance)->id;
  return 1;
}
int keyToInstance(PRESTypePluginEndpointData, void *instance, const void *key) {
  if (key == nullptr || instance == nullptr) return 0;
  asLot(instance)->id = asLot(key)->id;
  return 1;
}

int serializeKey(PRESTypePluginEndpointData, const void *sample, QEXCdrStream *stream, int serializeEncapsulation,
                 QEXEncapsulationId encapsulationId, int serializeKeyFlag, void *) {
  if (stream == nullptr || (serializeKeyFlag && sample == nullptr)) return 0;
  if (serializeEncapsulation && !writeHeader(stream, encapsulationId)) return 0;
  // The sample is reached only when the key is wanted; the check at the top has then ruled out
  // null.
  return !serializeKeyFlag || putLong(stream, static_cast<uint32_t>(asLot(sample)->id)) ? 1 : 0;
}

// Shared by both key readers. The word is read into a local first, so the id changes only once
// everything has succeeded.
int readKey(Lot *lot, QEXCdrStream *stream, int deserializeEncapsulation, int deserializeKeyFlag) {
  if (lot == nullptr || stream == nullptr) return 0;
  uint32_t word = 0;
  if ((deserializeEncapsulation && !readHeader(stream)) || (deserializeKeyFlag && !getLong(stream, &word))) return 0;
  if (deserializeKeyFlag) lot->id = static_cast<DDS_Long>(word);
  return 1;
}
int deserializeKey(PRESTypePluginEndpointData, void **keyHolder, int *, QEXCdrStream *stream,
                   int deserializeEncapsulation, int deserializeKeyFlag, void *) {
  // A null holder pointer is passed on as a null Lot, which readKey refuses.
  return readKey(keyHolder != nullptr ? asLot(*keyHolder) : nullptr, stream, deserializeEncapsulation,
                 deserializeKeyFlag);
}
int deserializeKeySample(PRESTypePluginEndpointData, void *sample, QEXCdrStream *stream, int deserializeEncapsulation,
                         int deserializeKeyFlag, void *) {
  return readKey(asLot(sample), stream, deserializeEncapsulation, deserializeKeyFlag);
}

int instanceToKeyHash(PRESTypePluginEndpointData endpointData, PRESTypePluginKeyHash *keyHash, const void *sample) {
  if (keyHash == nullptr || sample == nullptr) return 0;
  hashOf(asLot(sample)->id, forcesMd5(endpointData), keyHash);
  return 1;
}

// The id is the first member, so its word is enough and the name is neither read nor checked. A
// reordering of the members would break this.
int serializedSampleToKeyHash(PRESTypePluginEndpointData endpointData, QEXCdrStream *stream,
                              PRESTypePluginKeyHash *keyHash, int deserializeEncapsulation, void *) {
  if (stream == nullptr || keyHash == nullptr) return 0;
  uint32_t word = 0;
  if ((deserializeEncapsulation && !readHeader(stream)) || !getLong(stream, &word)) return 0;
  hashOf(static_cast<DDS_Long>(word), forcesMd5(endpointData), keyHash);
  return 1;
}

PRESTypePluginKeyKind keyKind() { return PRES_TYPEPLUGIN_USER_KEY; }

}  // namespace

Lot::~Lot() { DDS_String_free(name); }

// Overwrites name without freeing it, so it is meant for a new or finalized Lot.
DDS_Boolean Lot_initialize(Lot *self) {
  if (self == nullptr) return DDS_BOOLEAN_FALSE;
  self->id = 0;
  self->name = DDS_String_alloc(0);
  return self->name != nullptr ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

// Clearing the pointer keeps the destructor from freeing the same string again.
void Lot_finalize(Lot *self) {
  if (self == nullptr) return;
  DDS_String_free(self->name);
  self->name = nullptr;
}

DDS_Boolean Lot_copy(Lot *dst, const Lot *src) {
  if (dst == nullptr || src == nullptr) return DDS_BOOLEAN_FALSE;
  // A copy onto itself ends here, before the name could be replaced by itself.
  if (dst == src) return DDS_BOOLEAN_TRUE;
  dst->id = src->id;
  // A missing name is copied as missing, not turned into the empty string.
  if (src->name == nullptr) {
    DDS_String_free(dst->name);
    dst->name = nullptr;
    return DDS_BOOLEAN_TRUE;
  }
  return DDS_String_replace(&dst->name, src->name) != nullptr ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

// The language runs this initialization once even when threads race for it. A null from a failed
// build is kept too, so later calls do not try again.
const DDS_TypeCode *Lot_get_typecode() {
  static const DDS_TypeCode *const typeCode = buildTypeCode();
  return typeCode;
}

// The type code is obtained first, so its failure leaves no table to free.
PRESTypePlugin *LotPlugin_new() {
  const DDS_TypeCode *typeCode = Lot_get_typecode();
  if (typeCode == nullptr) return nullptr;
  PRESTypePlugin *plugin = nullptr;
  if (QEXOsapiHeap_allocateStructure(&plugin, "struct PRESTypePlugin") == nullptr) return nullptr;
  // The heap hands out zeroed blocks: every slot not set here is null.
  plugin->onParticipantAttached = &onParticipantAttached;
  plugin->onParticipantDetached = &onParticipantDetached;
  plugin->onEndpointAttached = &onEndpointAttached;
  plugin->onEndpointDetached = &onEndpointDetached;
  plugin->copySampleFnc = &copySample;
  // The default functions work on the endpoint data made in onEndpointAttached, and so end up in
  // createSample and destroySample.
  plugin->createSampleFnc = &PRESTypePluginDefaultEndpointData_createSample;
  plugin->destroySampleFnc = &PRESTypePluginDefaultEndpointData_deleteSample;
  plugin->instanceToKeyHashFnc = &instanceToKeyHash;
  plugin->serializedSampleToKeyHashFnc = &serializedSampleToKeyHash;
  plugin->serializeFnc = &serialize;
  plugin->deserializeFnc = &deserialize;
  plugin->getSampleFnc = &PRESTypePluginDefaultEndpointData_getSample;
  plugin->returnSampleFnc = &PRESTypePluginDefaultEndpointData_returnSample;
  plugin->getSerializedSampleMaxSizeFnc = &maxSize;
  plugin->getSerializedSampleMinSizeFnc = &minSize;
  plugin->getSerializedSampleSizeFnc = &sampleSize;
  plugin->getKeyKindFnc = &keyKind;
  plugin->getKeyFnc = &PRESTypePluginDefaultEndpointData_getKey;
  plugin->returnKeyFnc = &PRESTypePluginDefaultEndpointData_returnKey;
  plugin->getSerializedKeyMaxSizeFnc = &keyMaxSize;
  plugin->instanceToKeyFnc = &instanceToKey;
  plugin->keyToInstanceFnc = &keyToInstance;
  plugin->serializeKeyFnc = &serializeKey;
  plugin->deserializeKeyFnc = &deserializeKey;
  plugin->deserializeKeySampleFnc = &deserializeKeySample;
  plugin->typeCode = typeCode;
  plugin->languageKind = PRES_TYPEPLUGIN_GENERATED_TYPE;
  plugin->typePluginVersion = PRESTypePluginVersion{2, 0, 0, 0};
  plugin->getBufferFnc = &PRESTypePluginDefaultEndpointData_getBuffer;
  plugin->returnBufferFnc = &PRESTypePluginDefaultEndpointData_returnBuffer;
  plugin->endpointTypeName = LOT_TYPE_NAME;
  return plugin;
}

// Frees the table alone; the type code it points to is shared and stays.
void LotPlugin_delete(PRESTypePlugin *plugin) {
  if (plugin != nullptr) QEXOsapiHeap_freeStructure(plugin);
}

DDS_ReturnCode_t LotTypeSupport_register_type(DDS_DomainParticipant *participant, const char *type_name) {
  if (participant == nullptr) return DDS_RETCODE_ERROR;
  PRESTypePlugin *plugin = LotPlugin_new();
  if (plugin == nullptr) return DDS_RETCODE_ERROR;
  const DDS_ReturnCode_t result = DDS_DomainParticipant_register_type(
      participant, type_name != nullptr ? type_name : LOT_TYPE_NAME, plugin, nullptr);
  // The table is needed for the call only and is freed whatever the result.
  LotPlugin_delete(plugin);
  return result;
}
