// The key machinery shared by KeyedString and KeyedOctets.
#include "api/builtin/keyed_common.h"

#include <cstring>

#include "api/base/api_log.h"
#include "cdr/md5.h"
#include "korvane/dds_string.h"
#include "platform/heap.h"
#include "platform/log.h"

// Handles the key string that both keyed built-in types place first in a sample: checking it,
// writing and reading it in CDR form, sizing it, copying it between samples and key holders, and
// hashing it. Attaching an endpoint prepares its key-hash stream, and the hash functions refuse to
// run without that stream. Hashing a serialized sample first reads its key into the endpoint's
// temporary sample, then goes through the same hash as an unserialized one. Each endpoint has one
// stream and one temporary sample, which its hash calls reuse and overwrite without locking here.
// Sizes count the terminating zero, and one special value means unbounded.
const QEXLogMessage DDS_KEYED_LOG_SKIP_ERROR_s = {QEXLog_makeId(QEXLog_MODULE_DDS, 0x22, 0x00), "skip error: %s\n"};

namespace {

constexpr uint32_t SUB = DDS_BUILTIN_TYPE_SUBMODULE;
constexpr int32_t UNBOUNDED = DDS_BUILTIN_TYPE_UNBOUNDED_SIZE;

// The cast is unchecked, so the handle must really be a default endpoint record. A null handle
// stays null, which the hash functions test for.
PRESTypePluginDefaultEndpointData *asEndpointData(PRESTypePluginEndpointData endpointData) {
  return static_cast<PRESTypePluginDefaultEndpointData *>(endpointData);
}

// The bounded forms copy into an existing string that holds allocKeySize bytes: a text fits when
// its length is below that.
bool fitsKey(const char *key, int32_t allocKeySize) {
  // The comparison is strict because the terminating zero takes one byte: with a size of 8, a text
  // of 7 characters fits and one of 8 does not. Unbounded skips the measurement altogether.
  return allocKeySize == UNBOUNDED || strlen(key) < static_cast<size_t>(allocKeySize);
}

}  // namespace

// Unlike the allocation key size, which governs copying and reading, this bound is used to choose
// the form of the key hash.
int32_t DDS_KeyedType_getMaxKeySizeI(PRESTypePluginEndpointData endpointData) {
  const PRESTypePluginDefaultEndpointBuiltinTypeConfigData *config = DDS_BuiltinType_getEndpointConfigI(endpointData);
  return config != nullptr ? config->maxKeySize : UNBOUNDED;
}

bool DDS_KeyedType_setBoundsI(QEXCdrTypeCode *typeCodeCopy,
                              const PRESTypePluginDefaultParticipantBuiltinTypeConfigData *config,
                              PRESTypePluginBuiltinTypeKind kind) {
  // The value member is bounded only if bounding the key member succeeded, so a false result can
  // leave the type code partly changed.
  return DDS_BuiltinType_setMemberBoundI(typeCodeCopy, 0, config->maxKeySize[kind]) &&
         DDS_BuiltinType_setMemberBoundI(typeCodeCopy, 1, config->maxSize[kind]);
}

PRESTypePluginEndpointData DDS_KeyedType_onEndpointAttachedI(
    PRESTypePluginParticipantData participantData, const PRESTypePluginEndpointInfo *endpointInfo,
    PRESTypePluginBuiltinTypeKind kind, const DDS_BuiltinTypeEndpointFunctions *functions,
    PRESTypePluginGetSerializedSampleMaxSizeFunction getSerializedKeyMaxSize, const char *method) {
  PRESTypePluginEndpointData endpointData =
      DDS_BuiltinType_onEndpointAttachedI(participantData, endpointInfo, kind, functions, method);
  if (endpointData == nullptr) {
    return nullptr;
  }
  // The size is taken without an encapsulation header, starting at offset 0, because the key hash
  // serializes the key in just that form.
  const uint32_t keyMaxSize = getSerializedKeyMaxSize(endpointData, 0, 0, 0);
  if (!PRESTypePluginDefaultEndpointData_createMD5StreamWithInfo(endpointData, endpointInfo, keyMaxSize)) {
    DDSLog_error(SUB, method, &DDS_LOG_CREATE_FAILURE_s, "endpoint data");
    // The shared attach has already succeeded here, so its work must be undone before returning
    // null; the caller gets no handle to detach later.
    DDS_BuiltinType_onEndpointDetachedI(endpointData);
    return nullptr;
  }
  // The size function takes the endpoint data, so this has to follow the attach. Endpoints of
  // other kinds keep the value the attach left.
  if (endpointInfo->endpointKind == PRES_TYPEPLUGIN_ENDPOINT_WRITER) {
    asEndpointData(endpointData)->_serializedSampleMaxSize =
        functions->getSerializedSampleMaxSize(endpointData, 0, 0, 0);
  }
  return endpointData;
}

// ---------------------------------------------------------------------------------------------
// The key string
// ---------------------------------------------------------------------------------------------
bool DDS_KeyedType_checkKeyI(const char *key, int32_t allocKeySize, const char *method) {
  // The null test must come first, since the length check calls strlen on the key.
  if (key == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_ANY_s, "key cannot be NULL");
    return false;
  }
  if (!fitsKey(key, allocKeySize)) {
    DDSLog_error(SUB, method, &DDS_LOG_ANY_s, "key length cannot be greater or equal than alloc key size");
    return false;
  }
  return true;
}

bool DDS_KeyedType_serializeKeyStringI(QEXCdrStream *stream, const char *key, int32_t allocKeySize,
                                       const char *method) {
  if (!DDS_KeyedType_checkKeyI(key, allocKeySize, method)) {
    return false;
  }
  return QEXCdrStream_serializeString(stream, key, static_cast<uint32_t>(allocKeySize)) != 0;
}

bool DDS_KeyedType_deserializeKeyStringI(QEXCdrStream *stream, char **key, int32_t allocKeySize) {
  if (allocKeySize == UNBOUNDED) {
    // The address of the pointer is passed, not the string, because the read may put a different
    // string there. Callers must not keep an old copy of the pointer.
    return QEXCdrStream_deserializeStringEx(stream, key, static_cast<uint32_t>(UNBOUNDED), 1) != 0;
  }
  // A bounded read never allocates, so the string must exist already. A size below 1 has no room
  // even for the terminating zero, and the cast to unsigned would turn a negative one into a huge
  // limit.
  if (*key == nullptr || allocKeySize < 1) {
    return false;
  }
  return QEXCdrStream_deserializeString(stream, *key, static_cast<uint32_t>(allocKeySize)) != 0;
}

bool DDS_KeyedType_skipKeyI(QEXCdrStream *stream, int32_t allocKeySize, const char *method) {
  // The size is tested before the cast, since a negative one would become a very large unsigned
  // limit.
  if (allocKeySize < 1 || !QEXCdrStream_skipString(stream, static_cast<uint32_t>(allocKeySize))) {
    DDSLog_error(SUB, method, &DDS_KEYED_LOG_SKIP_ERROR_s, "key");
    return false;
  }
  return true;
}

bool DDS_KeyedType_skipEncapsulationI(QEXCdrStream *stream) {
  // The size check has to precede the direct reads of the header octets below, which do no bounds
  // check of their own.
  if (!QEXCdrStream_align(stream, 4) || !QEXCdrStream_checkSize(stream, 4)) {
    return false;
  }
  // The identifier gives the byte order of the lengths that follow, as it does for a read: a
  // big-endian sample is skipped by its own lengths. One that names no byte order leaves the
  // stream's.
  const auto *header = reinterpret_cast<const unsigned char *>(QEXCdrStream_getCurrentPosition(stream));
  // The identifier itself is read high octet first whatever the stream's byte order: octets 0 and
  // 3 give 3. The other two header octets are passed over unread.
  const auto id = static_cast<QEXEncapsulationId>((header[0] << 8) | header[1]);
  if (id <= 3) {
    QEXCdrStream_setEncapsulationKind(stream, id);
  }
  return QEXCdrStream_incrementCurrentPosition(stream, 4) != 0;
}

int DDS_KeyedType_serializeKeyI(PRESTypePluginEndpointData endpointData, const char *key, QEXCdrStream *stream,
                                int serializeEncapsulation, QEXEncapsulationId encapsulationId, int serializeKey,
                                const char *method) {
  const int32_t allocKeySize = DDS_BuiltinType_getAllocKeySizeI(endpointData);
  // The key is checked before the header is written, so a rejected key leaves the stream
  // untouched. When only the header is wanted, the key may be null.
  if (serializeKey && !DDS_KeyedType_checkKeyI(key, allocKeySize, method)) {
    return 0;
  }
  if (serializeEncapsulation && !DDS_BuiltinType_serializeEncapsulationI(stream, encapsulationId, method)) {
    return 0;
  }
  if (!serializeKey) {
    return 1;
  }
  // The key was already checked above, so the string is written directly instead of through
  // serializeKeyStringI, which would check it again.
  return QEXCdrStream_serializeString(stream, key, static_cast<uint32_t>(allocKeySize)) != 0;
}

int DDS_KeyedType_deserializeKeyI(PRESTypePluginEndpointData endpointData, char **key, QEXCdrStream *stream,
                                  int deserializeEncapsulation, int deserializeKey, const char *method) {
  if (deserializeEncapsulation && !DDS_BuiltinType_deserializeEncapsulationI(stream, method)) {
    return 0;
  }
  if (!deserializeKey) {
    return 1;
  }
  const int32_t allocKeySize = DDS_BuiltinType_getAllocKeySizeI(endpointData);
  // A string made here stays in the holder even if the read below fails, so it is released with
  // the holder. For a bounded size of 8, 7 characters are requested, the zero being extra.
  if (*key == nullptr) {
    // Room for the allocation key size; an unbounded key is replaced by the one read.
    const size_t characters = allocKeySize == UNBOUNDED || allocKeySize < 1 ? 1 : static_cast<size_t>(allocKeySize) - 1;
    *key = DDS_String_alloc(characters);
    if (*key == nullptr) {
      DDSLog_error(SUB, method, &DDS_LOG_OUT_OF_RESOURCES_s, "sample key");
      return 0;
    }
  }
  if (!DDS_KeyedType_deserializeKeyStringI(stream, key, allocKeySize)) {
    DDSLog_error(SUB, method, &DDS_LOG_DESERIALIZATION_ERROR_s, "key");
    return 0;
  }
  return 1;
}

uint32_t DDS_KeyedType_getSerializedKeyMaxSizeI(PRESTypePluginEndpointData endpointData, int includeEncapsulation,
                                                QEXEncapsulationId encapsulationId, uint32_t currentAlignment,
                                                const char *method) {
  const int32_t allocKeySize = DDS_BuiltinType_getAllocKeySizeI(endpointData);
  if (allocKeySize == UNBOUNDED) {
    return DDS_BUILTIN_TYPE_UNBOUNDED_SERIALIZED_SIZE;
  }
  uint64_t x = 0;
  if (!DDS_BuiltinType_sizeStartI(&x, includeEncapsulation, encapsulationId, currentAlignment, method)) {
    return 1;
  }
  // The sum is kept in 64 bits so that a large key size cannot wrap. If x is 6 and the key size
  // 10, alignment gives 8, the length word 12 and the key 22. A negative size counts as 0.
  x = DDS_BuiltinType_align(x, 4) + 4 + static_cast<uint64_t>(allocKeySize < 0 ? 0 : allocKeySize);
  return DDS_BuiltinType_sizeResultI(x, currentAlignment);
}

// ---------------------------------------------------------------------------------------------
// Conversions between samples and key holders
// ---------------------------------------------------------------------------------------------
bool DDS_KeyedType_instanceToKeyI(PRESTypePluginEndpointData endpointData, char **holderKey, const char *sampleKey,
                                  const char *method) {
  const int32_t allocKeySize = DDS_BuiltinType_getAllocKeySizeI(endpointData);
  if (holderKey == nullptr || sampleKey == nullptr) {
    DDSLog_error(SUB, method, &QEX_LOG_ANY_FAILURE_s, "coping key");
    return false;
  }
  if (allocKeySize == UNBOUNDED) {
    // No bound and no string of a preset size: the holder's string is made to the text's size.
    if (DDS_String_replace(holderKey, sampleKey) == nullptr) {
      DDSLog_error(SUB, method, &QEX_LOG_ANY_FAILURE_s, "coping key");
      return false;
    }
    return true;
  }
  // A bounded holder must already own a string of the allocation key size; it is neither created
  // nor enlarged here. On failure its old text is left as it was.
  if (*holderKey == nullptr || !fitsKey(sampleKey, allocKeySize)) {
    DDSLog_error(SUB, method, &QEX_LOG_ANY_FAILURE_s, "coping key");
    return false;
  }
  // The extra byte copies the terminating zero. memmove also allows holder and sample to share the
  // same string.
  memmove(*holderKey, sampleKey, strlen(sampleKey) + 1);
  return true;
}

bool DDS_KeyedType_keyToInstanceI(PRESTypePluginEndpointData endpointData, char **sampleKey, const char *holderKey,
                                  const char *method) {
  const int32_t allocKeySize = DDS_BuiltinType_getAllocKeySizeI(endpointData);
  // sampleKey itself must not be null, as it is dereferenced before any check. Only the bounded
  // case needs a string in advance; the unbounded copy makes its own.
  if (allocKeySize != UNBOUNDED && *sampleKey == nullptr) {
    *sampleKey = DDS_String_alloc(allocKeySize < 1 ? 0 : static_cast<size_t>(allocKeySize) - 1);
    if (*sampleKey == nullptr) {
      DDSLog_error(SUB, method, &DDS_LOG_OUT_OF_RESOURCES_s, "key");
      return false;
    }
  }
  // The copy is the same in both directions, so the sample takes the holder's place here. A null
  // holder key is caught by that function.
  return DDS_KeyedType_instanceToKeyI(endpointData, sampleKey, holderKey, method);
}

// ---------------------------------------------------------------------------------------------
// Key hashes
// ---------------------------------------------------------------------------------------------
int DDS_KeyedType_instanceToKeyHashI(PRESTypePluginEndpointData endpointData, PRESTypePluginKeyHash *keyHash,
                                     const void *sample, PRESTypePluginSerializeFunction serializeKey,
                                     PRESTypePluginGetSerializedSampleSizeFunction getSerializedSampleSize,
                                     const char *method) {
  PRESTypePluginDefaultEndpointData *epd = asEndpointData(endpointData);
  DDSLog_precondition(SUB, method, keyHash == nullptr || sample == nullptr, return 0);
  // The stream is made when the endpoint is attached, so an endpoint that did not go through that
  // step cannot hash.
  if (epd == nullptr || epd->_md5Stream._buffer == nullptr) {
    DDSLog_error(SUB, method, &QEX_LOG_GET_FAILURE_s, "MD5 stream");
    return 0;
  }
  QEXCdrStream *stream = &epd->_md5Stream;
  QEXCdrStream_resetPosition(stream);
  // Taken after the rewind, this copy restores the endpoint's own buffer at its start whenever the
  // stream has been pointed at the temporary one.
  QEXCdrStream saved = *stream;
  void *temporary = nullptr;
  if (!serializeKey(endpointData, sample, stream, 0, 0, 1, nullptr)) {
    // A failed write does not say whether room was the cause, so the sizes decide. The whole
    // sample is at least as large as its key, so its size is enough for a retry. With a 16-octet
    // buffer, a sample of 40 octets is retried and one of 12 is given up.
    const uint32_t size = getSerializedSampleSize(endpointData, 0, 0, 0, sample);
    if (size == 0 || static_cast<uint32_t>(saved._bufferLength) >= size ||
        size > DDS_BUILTIN_TYPE_UNBOUNDED_SERIALIZED_SIZE) {
      // Not for lack of room: the serializer or the size function said why.
      *stream = saved;
      return 0;
    }
    if (QEXOsapiHeap_allocateBufferAligned(&temporary, size, 8) == nullptr) {
      *stream = saved;
      DDSLog_error(SUB, method, &DDS_LOG_SERIALIZATION_ERROR_s, "key");
      return 0;
    }
    QEXCdrStream_set(stream, static_cast<char *>(temporary), static_cast<int32_t>(size));
    memset(temporary, 0, size);
    QEXCdrStream_resetPosition(stream);
    QEXCdrStream_setDirtyBit(stream, 1);
    if (!serializeKey(endpointData, sample, stream, 0, 0, 1, nullptr)) {
      DDSLog_error(SUB, method, &DDS_LOG_SERIALIZATION_ERROR_s, "key");
      *stream = saved;
      QEXOsapiHeap_freeBufferAligned(temporary);
      return 0;
    }
  }
  // The offset counts from the start of whichever buffer is in use, so it is the number of key
  // octets written.
  const int32_t written = QEXCdrStream_getCurrentPositionOffset(stream);
  // The type-level bound decides, so that every endpoint of the type hashes a key alike (not the
  // endpoint's own allocation key size).
  const int64_t maxKeySize = DDS_KeyedType_getMaxKeySizeI(endpointData);
  // A maximum key size of 12 gives 4 + 12 = 16 and keeps the plain octets; 13 gives 17 and takes
  // the digest. The sum is in 64 bits so that a huge bound cannot overflow, and the test on the
  // written length keeps the copy below within 16 octets.
  if (epd->forceMd5KeyHash || 4 + maxKeySize > 16 || written > 16) {
    QEXCdrStream_computeMD5(stream, keyHash->value);
  } else {
    // Zeroing first makes short keys compare equal whatever the hash held before. The key "abc"
    // fills 8 octets, a 4-octet length, three characters and the zero, and the other 8 stay zero.
    memset(keyHash->value, 0, sizeof(keyHash->value));
    if (written > 0) {
      memcpy(keyHash->value, QEXCdrStream_getBuffer(stream), static_cast<size_t>(written));
    }
  }
  keyHash->length = 16;
  // The digest or copy reads from the temporary buffer, so it is freed only now, with the stream
  // pointed back at the endpoint's buffer first.
  if (temporary != nullptr) {
    *stream = saved;
    QEXOsapiHeap_freeBufferAligned(temporary);
  }
  return 1;
}

int DDS_KeyedType_serializedSampleToKeyHashI(PRESTypePluginEndpointData endpointData, QEXCdrStream *stream,
                                             PRESTypePluginKeyHash *keyHash, int deserializeEncapsulation,
                                             PRESTypePluginInstanceToKeyHashFunction instanceToKeyHash,
                                             const char *method) {
  if (deserializeEncapsulation && !DDS_BuiltinType_deserializeEncapsulationI(stream, method)) {
    return 0;
  }
  PRESTypePluginDefaultEndpointData *epd = asEndpointData(endpointData);
  // The endpoint's key holder: a sample of the type, whose first field is its key.
  char **holderKey = epd != nullptr ? static_cast<char **>(epd->_tempSample) : nullptr;
  if (holderKey == nullptr) {
    DDSLog_error(SUB, method, &QEX_LOG_GET_FAILURE_s, "sample");
    return 0;
  }
  // This overwrites the key from any earlier call on the endpoint. Bounded reads reuse the
  // holder's string, while unbounded ones replace it.
  if (!DDS_KeyedType_deserializeKeyStringI(stream, holderKey, DDS_BuiltinType_getAllocKeySizeI(endpointData))) {
    DDSLog_error(SUB, method, &DDS_LOG_DESERIALIZATION_ERROR_s, "key");
    return 0;
  }
  if (!instanceToKeyHash(endpointData, keyHash, epd->_tempSample)) {
    DDSLog_error(SUB, method, &QEX_LOG_ANY_FAILURE_s, "instance to keyhash");
    return 0;
  }
  return 1;
}

// The text must not be null, and a bounded size must not be negative, since the cast would make it
// huge. A size of 1 accepts only the empty text.
bool DDS_KeyedType_fitsI(const char *text, int32_t size) {
  return size == DDS_BUILTIN_TYPE_UNBOUNDED_SIZE || strlen(text) < static_cast<size_t>(size);
}

// This only provides the room; the caller copies the text. In the bounded case the source is not
// looked at, so its length has to be checked separately, as fitsI does.
bool DDS_KeyedType_prepareStringCopyI(char *&destination, const char *source, int32_t size, const char *method,
                                      const char *what) {
  size_t characters = 0;
  if (size == DDS_BUILTIN_TYPE_UNBOUNDED_SIZE) {
    // The old string is freed before the source is measured, so for an unbounded copy the source
    // must not be the destination's own string. Clearing the pointer leads to the allocation below
    // and leaves null, not a freed address, if that fails.
    if (destination != nullptr) {
      DDS_String_free(destination);
      destination = nullptr;
    }
    characters = strlen(source);
  } else {
    // One byte is set aside for the terminating zero: a size of 8 asks for 7 characters. Sizes
    // below 1 ask for an empty string instead of wrapping around.
    characters = size < 1 ? 0 : static_cast<size_t>(size) - 1;
  }
  if (destination == nullptr) {
    destination = DDS_String_alloc(characters);
    if (destination == nullptr) {
      DDSLog_error(DDS_BUILTIN_TYPE_SUBMODULE, method, &DDS_LOG_OUT_OF_RESOURCES_s, what);
      return false;
    }
  }
  return true;
}
