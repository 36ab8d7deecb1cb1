// Security tokens: the DataHolder values of the participant data, their exact sizes, and the
// reading of a received token into one block sized from the stream first.
#include <cstring>

#include "cdr/nonprimitive_collection.h"
#include "discovery/data/builtin.h"
#include "discovery/data/builtin_stream.h"
#include "discovery/disc_log.h"
#include "platform/heap.h"

namespace {

constexpr uint32_t SUB = DISCLog_SUBMODULE_BUILTIN;

// Logs and nothing more: the calling function still has to return its own failure value.
#define DH_ERROR(METHOD, TEXT) DISC_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, TEXT)
// A token read from a peer that does not hold what its counts and lengths declare.
#define DH_INPUT_FAULT(METHOD, TEXT) \
  DISC_logInputFault(SUB, METHOD, "security token cannot be read", &QEX_LOG_ANY_FAILURE_s, TEXT)

// The propagation test takes a PRESProperty, so the binary property is wrapped in a temporary one
// with the same name and flag and a null value. Both kinds of property thus pass through one
// filter, which the writers and the size functions share.
int binaryPropagated(const PRESBinaryProperty *p) {
  PRESProperty asProperty{p->name, nullptr, p->propagate};
  return DISCBuiltin_isPropertyPropagated(&asProperty);
}

// A string's octets as the block holds them: its length with the terminator, at least 1.
uint32_t blockStringSize(uint32_t wireLength) { return wireLength == 0 ? 1 : wireLength; }

// Skips a string of the stream: its wire length (terminator included) in *length. The bytes must
// be there and end in a zero.
int skipString(QEXCdrStream *stream, uint32_t *length) {
  if (!DISCBuiltinStream_readUnsignedLong(stream, length)) return 0;
  // The bounds come first because the next check reads the string's last byte, which must lie
  // inside the stream.
  if (*length > DISC_BUILTIN_DATA_HOLDER_STRING_READ_MAX || !QEXCdrStream_checkSize64(stream, *length)) return 0;
  // A length of 0 has no last byte to test, and *length - 1 would wrap around. For "abc" the wire
  // length is 4 and the byte at index 3 must be zero.
  if (*length > 0 && stream->_currentPosition[*length - 1] != 0) return 0;
  stream->_currentPosition += *length;
  return 1;
}

// Octets have no terminator and no length limit of their own: what bounds them here is the number
// of bytes left in the stream.
int skipOctets(QEXCdrStream *stream, uint32_t *length) {
  if (!DISCBuiltinStream_readUnsignedLong(stream, length)) return 0;
  if (!QEXCdrStream_checkSize64(stream, *length)) return 0;
  stream->_currentPosition += *length;
  return 1;
}

// Rounds up to a multiple of 8, leaving multiples as they are: 13 gives 20 with the low three bits
// cleared, so 16, and 16 gives 23, again 16.
uint64_t roundUp8(uint64_t n) { return (n + 7) & ~static_cast<uint64_t>(7); }

// The string's buffer in the block, as the size computation counted it.
char *takeString(REDABufferManager *bufferManager, QEXCdrStream *stream, const char *method, const char *skipText,
                 const char *getText) {
  uint32_t length = 0;
  if (!skipString(stream, &length)) {
    DH_INPUT_FAULT(method, skipText);
    return nullptr;
  }
  // Alignment 1 packs strings without gaps, which is why the size computation can add plain string
  // lengths. The text is not copied here; a later pass over the same bytes fills the buffer.
  char *buffer = REDABufferManager_getBuffer(bufferManager, static_cast<int32_t>(blockStringSize(length)), 1);
  if (buffer == nullptr) DH_ERROR(method, getText);
  return buffer;
}

// The limit passed is the general read bound, not the size of this buffer. The text fits because
// the buffer was sized from the same stream bytes, so the stream must be rewound to those bytes
// before reading. A null buffer counts as a failed read.
int readString(QEXCdrStream *stream, char *into) {
  return into != nullptr && QEXCdrStream_deserializeString(stream, into, DISC_BUILTIN_DATA_HOLDER_STRING_READ_MAX);
}

}  // namespace

// An all-zero holder is the empty state: null class id, no entries. Nothing is freed here, so a
// holder that owns a block has to go through DISCBuiltin_deleteDataHolder instead.
void DISCBuiltin_initializeDataHolder(PRESDataHolder *dataHolder) { memset(dataHolder, 0, sizeof *dataHolder); }

// ---------------------------------------------------------------------------------------------
// Writing and exact sizes
// ---------------------------------------------------------------------------------------------
int DISCBuiltin_serializePropertyDdsSequence(QEXCdrStream *stream, const PRESPropertyQosPolicy *sequence) {
  static const char *const METHOD = "DISCBuiltin_serializePropertyDdsSequence";
  int32_t count = 0;
  for (uint32_t i = 0; sequence->_buffer != nullptr && i < sequence->_length; ++i) {
    if (DISCBuiltin_isPropertyPropagated(&sequence->_buffer[i])) ++count;
  }
  if (!DISCBuiltinStream_writeLong(stream, count)) {
    DH_ERROR(METHOD, "serialize length");
    return 0;
  }
  // A count above 0 also proves that _buffer is not null, since the first loop counts nothing
  // without one.
  for (uint32_t i = 0; count > 0 && i < sequence->_length; ++i) {
    const PRESProperty *p = &sequence->_buffer[i];
    if (!DISCBuiltin_isPropertyPropagated(p)) continue;
    // A propagated entry without a name or value fails the whole write. It cannot be skipped at
    // this point, because the count already written includes it.
    if (p->name == nullptr || p->value == nullptr) return 0;
    if (!QEXCdrStream_serializeString(stream, p->name, DISC_BUILTIN_DATA_HOLDER_STRING_WRITE_MAX)) {
      DH_ERROR(METHOD, "serialize name");
      return 0;
    }
    if (!QEXCdrStream_serializeString(stream, p->value, DISC_BUILTIN_DATA_HOLDER_STRING_WRITE_MAX)) {
      DH_ERROR(METHOD, "serialize value");
      return 0;
    }
  }
  return 1;
}

// Works like the string property writer, with the value written as an octet sequence. Entries that
// fail the filter are left out of both the count and the data.
int DISCBuiltin_serializeBinaryPropertyDdsSequence(QEXCdrStream *stream, const PRESBinaryPropertySeq *sequence) {
  static const char *const METHOD = "DISCBuiltin_serializeBinaryPropertyDdsSequence";
  int32_t count = 0;
  for (uint32_t i = 0; sequence->_buffer != nullptr && i < sequence->_length; ++i) {
    if (binaryPropagated(&sequence->_buffer[i])) ++count;
  }
  if (!DISCBuiltinStream_writeLong(stream, count)) {
    DH_ERROR(METHOD, "serialize length");
    return 0;
  }
  for (uint32_t i = 0; count > 0 && i < sequence->_length; ++i) {
    const PRESBinaryProperty *p = &sequence->_buffer[i];
    if (!binaryPropagated(p)) continue;
    // Just the name is checked: the value is a sequence with its own length and may be empty.
    if (p->name == nullptr) return 0;
    if (!QEXCdrStream_serializeString(stream, p->name, DISC_BUILTIN_DATA_HOLDER_STRING_WRITE_MAX)) {
      DH_ERROR(METHOD, "serialize name");
      return 0;
    }
    if (!QEXCdrStream_serializePrimitiveSequence(stream, p->value._buffer, p->value._length, p->value._maximum,
                                                 QEX_CDR_OCTET_TYPE)) {
      DH_ERROR(METHOD, "serialize value");
      return 0;
    }
  }
  return 1;
}

// The order is class id, properties, binary properties. The size functions and the three reading
// passes walk the same order, so a change here has to be made in all of them.
int DISCBuiltin_serializeDataHolder(DISC_BUILTIN_SERIALIZE_ARGS) {
  static const char *const METHOD = "DISCBuiltin_serializeDataHolder";
  const auto *dh = static_cast<const PRESDataHolder *>(value);
  if (!QEXCdrStream_serializeString(stream, dh->classId, DISC_BUILTIN_DATA_HOLDER_STRING_WRITE_MAX)) {
    DH_ERROR(METHOD, "serialize class_id");
    return 0;
  }
  if (!DISCBuiltin_serializePropertyDdsSequence(stream, &dh->properties)) {
    DH_ERROR(METHOD, "serialize properties");
    return 0;
  }
  if (!DISCBuiltin_serializeBinaryPropertyDdsSequence(stream, &dh->binaryProperties)) {
    DH_ERROR(METHOD, "serialize binary_properties");
    return 0;
  }
  return 1;
}

// The argument o is the offset at which the entry starts. Padding depends on it, so the value is
// measured from o plus the size of the name. An entry that is not propagated adds 0, matching the
// writer, which skips it.
uint32_t DISCBuiltin_getPropertySerializedSize(uint32_t o, const PRESProperty *property) {
  if (property == nullptr || !DISCBuiltin_isPropertyPropagated(property)) return 0;
  uint32_t size = DISCBuiltinStream_stringSize(o, property->name);
  return size + DISCBuiltinStream_stringSize(o + size, property->value);
}

uint32_t DISCBuiltin_getBinaryPropertySerializedSize(uint32_t o, const PRESBinaryProperty *property) {
  if (property == nullptr || !binaryPropagated(property)) return 0;
  uint32_t size = DISCBuiltinStream_stringSize(o, property->name);
  // The value is a 4-aligned length word followed by its octets, hence 4 plus the length: 10
  // octets count as 14, plus any padding in front of the length word.
  return size + DISCBuiltinStream_alignedSize(o + size, 4, 4 + property->value._length);
}

// Returns the bytes added from offset o onwards, not the end offset. The first 4 aligned bytes are
// the entry count, which is written even for an empty sequence.
uint32_t DISCBuiltin_getBinaryPropertyDdsSequenceSerializedSizeEx(uint32_t o, const PRESBinaryPropertySeq *sequence) {
  uint32_t size = DISCBuiltinStream_alignedSize(o, 4, 4);
  for (uint32_t i = 0; sequence->_buffer != nullptr && i < sequence->_length; ++i) {
    size += DISCBuiltin_getBinaryPropertySerializedSize(o + size, &sequence->_buffer[i]);
  }
  return size;
}

// Measures as if the sequence began at offset 0, so the result holds for a sequence that starts on
// a 4-byte boundary.
uint32_t DISCBuiltin_getBinaryPropertyDdsSequenceSerializedSize(const PRESBinaryPropertySeq *sequence) {
  return DISCBuiltin_getBinaryPropertyDdsSequenceSerializedSizeEx(0, sequence);
}

// The running size doubles as the offset of the next item, so the padding inside the token comes
// out as the writer produces it, provided the token starts aligned. The items must be added in
// wire order.
uint32_t DISCBuiltin_getDataHolderSerializedSize(const PRESDataHolder *dataHolder) {
  if (dataHolder == nullptr) return 0;
  uint32_t size = DISCBuiltinStream_stringSize(0, dataHolder->classId);
  size += DISCBuiltinStream_alignedSize(size, 4, 4);
  const PRESPropertyQosPolicy *properties = &dataHolder->properties;
  for (uint32_t i = 0; properties->_buffer != nullptr && i < properties->_length; ++i) {
    size += DISCBuiltin_getPropertySerializedSize(size, &properties->_buffer[i]);
  }
  return size + DISCBuiltin_getBinaryPropertyDdsSequenceSerializedSizeEx(size, &dataHolder->binaryProperties);
}

// ---------------------------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------------------------
int DISCBuiltin_getDataHolderDeserializedSize(uint32_t *size, QEXCdrStream *stream) {
  static const char *const METHOD = "DISCBuiltin_getDataHolderDeserializedSize";
  // The block starts with a 4-byte word for the allocation kind. The sum is kept in 64 bits so
  // that large lengths cannot wrap before the final limit check.
  uint64_t total = 4;
  uint32_t length = 0;
  if (!skipString(stream, &length)) {
    DH_INPUT_FAULT(METHOD, "skip class_id");
    return 0;
  }
  total += blockStringSize(length);
  uint32_t count = 0;
  // Every entry takes at least two length words on the wire: a count the bytes left cannot carry
  // is refused before it sizes anything.
  if (!DISCBuiltinStream_readUnsignedLong(stream, &count) || !QEXCdrStream_checkSize64(stream, 8ull * count)) {
    DH_INPUT_FAULT(METHOD, "get number of properties");
    return 0;
  }
  // The record array needs alignment, so the sum is rounded up before the records are added. A
  // class id of wire length 6 gives 4 + 6 = 10, and the records start at 16. The strings of the
  // entries follow behind the array.
  total = roundUp8(total) + static_cast<uint64_t>(count) * sizeof(PRESProperty);
  for (uint32_t i = 0; i < count; ++i) {
    if (!skipString(stream, &length)) {
      DH_INPUT_FAULT(METHOD, "skip property name");
      return 0;
    }
    total += blockStringSize(length);
    if (!skipString(stream, &length)) {
      DH_INPUT_FAULT(METHOD, "skip property value");
      return 0;
    }
    total += blockStringSize(length);
  }
  if (!DISCBuiltinStream_readUnsignedLong(stream, &count) || !QEXCdrStream_checkSize64(stream, 8ull * count)) {
    DH_INPUT_FAULT(METHOD, "get number of binary_properties");
    return 0;
  }
  // The property strings may have ended at an odd offset, so the sum is rounded again for the
  // second record array. The smallest token, with an empty class id and no entries, comes to 4 + 1
  // = 5, rounded to 8.
  total = roundUp8(total) + static_cast<uint64_t>(count) * sizeof(PRESBinaryProperty);
  for (uint32_t i = 0; i < count; ++i) {
    if (!skipString(stream, &length)) {
      DH_INPUT_FAULT(METHOD, "skip binary_property name");
      return 0;
    }
    total += blockStringSize(length);
    if (!skipOctets(stream, &length)) {
      DH_INPUT_FAULT(METHOD, "skip binary_property value");
      return 0;
    }
    // An empty value adds 0, and the pointer pass likewise takes no buffer for it. Strings differ:
    // they occupy at least the terminator.
    total += length;
  }
  // The buffer manager takes its size as an int32_t, so a larger total is refused here rather than
  // truncated later.
  if (total > INT32_MAX) return 0;
  *size = static_cast<uint32_t>(total);
  return 1;
}

// Takes a pool buffer when the size fits one, otherwise a heap block. The kind is stored in the
// block itself, so that deletion can tell later where it has to go.
char *DISCBuiltin_createDataHolderBuffer(REDAFastBufferPool *pool, uint32_t size) {
  static const char *const METHOD = "DISCBuiltin_createDataHolderBuffer";
  char *block = nullptr;
  int32_t kind = DISC_BUILTIN_DATA_HOLDER_FROM_POOL;
  if (pool != nullptr && static_cast<uint32_t>(REDAFastBufferPool_getBufferSize(pool)) >= size) {
    block = static_cast<char *>(REDAFastBufferPool_getBuffer(pool));
    // An exhausted pool is a failure; there is no fallback to the heap for a size that fits the
    // pool.
    if (block == nullptr) {
      DISC_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "DataHolder fast buffer");
      return nullptr;
    }
  } else {
    void *heap = nullptr;
    // At least 4 bytes, so that the kind word fits, and 8-aligned, because the record arrays are
    // placed at offsets rounded to 8.
    if (QEXOsapiHeap_allocateBufferAligned(&heap, size < 4 ? 4 : size, 8) == nullptr) {
      DISC_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "DataHolder dynamic buffer");
      return nullptr;
    }
    block = static_cast<char *>(heap);
    kind = DISC_BUILTIN_DATA_HOLDER_FROM_HEAP;
  }
  memcpy(block, &kind, sizeof kind);
  return block;
}

// Frees the one block that holds the class id, both record arrays and all their strings. It must
// be given a holder whose block came from DISCBuiltin_createDataHolderBuffer, together with the
// pool used then.
int DISCBuiltin_deleteDataHolder(REDAFastBufferPool *pool, PRESDataHolder *dataHolder) {
  static const char *const METHOD = "DISCBuiltin_deleteDataHolder";
  DISC_precondition(SUB, METHOD, dataHolder == nullptr, "dataHolder == NULL", return 0);
  // No class id means no block is held, so deleting an empty holder succeeds.
  if (dataHolder->classId == nullptr) return 1;
  // The class id is placed directly behind the kind word, so stepping back 4 bytes gives the start
  // of the block. Replacing the classId pointer in a received holder would break this.
  char *block = dataHolder->classId - sizeof(int32_t);
  int32_t kind = -1;
  memcpy(&kind, block, sizeof kind);
  // A pool block passed without its pool ends in the error branch below, and the holder is left as
  // it was.
  if (kind == DISC_BUILTIN_DATA_HOLDER_FROM_POOL && pool != nullptr) {
    REDAFastBufferPool_returnBuffer(pool, block);
  } else if (kind == DISC_BUILTIN_DATA_HOLDER_FROM_HEAP) {
    QEXOsapiHeap_freeBufferAligned(block);
  } else {
    DH_ERROR(METHOD, "unexpected allocationKind");
    return 0;
  }
  // Clears the pointers into the released block, which also makes a second delete a harmless
  // success.
  DISCBuiltin_initializeDataHolder(dataHolder);
  return 1;
}

// Callback for one record of the sequence. It moves over the entry on the wire and reserves
// buffers of matching size; DISCBuiltin_deserializeProperty fills them on the next pass.
int DISCBuiltin_initializePropertyDeserializationBufferPointersFromStream(PRESTypePluginEndpointData, void *property,
                                                                          int, int, REDABufferManager *bufferManager,
                                                                          QEXCdrStream *stream, void *) {
  static const char *const METHOD = "DISCBuiltin_initializePropertyDeserializationBufferPointersFromStream";
  auto *p = static_cast<PRESProperty *>(property);
  memset(p, 0, sizeof *p);
  p->name = takeString(bufferManager, stream, METHOD, "skip name", "get name buffer");
  if (p->name == nullptr) return 0;
  p->value = takeString(bufferManager, stream, METHOD, "skip value", "get value buffer");
  return p->value != nullptr;
}

int DISCBuiltin_initializeBinaryPropertyDeserializationBufferPointersFromStream(PRESTypePluginEndpointData,
                                                                                void *property, int, int,
                                                                                REDABufferManager *bufferManager,
                                                                                QEXCdrStream *stream, void *) {
  static const char *const METHOD = "DISCBuiltin_initializeBinaryPropertyDeserializationBufferPointersFromStream";
  auto *p = static_cast<PRESBinaryProperty *>(property);
  memset(p, 0, sizeof *p);
  p->name = takeString(bufferManager, stream, METHOD, "skip name", "get name buffer");
  if (p->name == nullptr) return 0;
  uint32_t length = 0;
  if (!skipOctets(stream, &length)) {
    DH_INPUT_FAULT(METHOD, "skip value");
    return 0;
  }
  // An empty value keeps the null _buffer set by the memset above.
  if (length > 0) {
    p->value._buffer = reinterpret_cast<uint8_t *>(
        REDABufferManager_getBuffer(bufferManager, static_cast<int32_t>(length), 1));
    if (p->value._buffer == nullptr) {
      DH_ERROR(METHOD, "get value buffer");
      return 0;
    }
  }
  // _maximum records the wire length seen in this pass. DISCBuiltin_deserializeBinaryProperty
  // compares it with the length it meets when it reads the same bytes again.
  p->value._maximum = p->value._length = length;
  return 1;
}

int DISCBuiltin_initializeDataHolderDeserializationBufferPointersFromStream(PRESDataHolder *dataHolder,
                                                                            REDABufferManager *bufferManager,
                                                                            QEXCdrStream *stream) {
  static const char *const METHOD = "DISCBuiltin_initializeDataHolderDeserializationBufferPointersFromStream";
  DISCBuiltin_initializeDataHolder(dataHolder);
  // Reserves the kind word so that the class id lands at offset 4. The word is not written here:
  // DISCBuiltin_createDataHolderBuffer has stored it before the manager is set up.
  if (REDABufferManager_getBuffer(bufferManager, 4, 4) == nullptr) {
    DH_ERROR(METHOD, "get allocationKind buffer");
    return 0;
  }
  dataHolder->classId = takeString(bufferManager, stream, METHOD, "skip class_id", "get class_id buffer");
  if (dataHolder->classId == nullptr) return 0;
  void *records = nullptr;
  uint32_t count = 0;
  // Hands back the record array and its count, and runs the callback for the records. The array
  // comes from the same block, which is why the size computation rounds before counting it.
  if (!QEXCdrStream_initializeDesBufferPointersFromStreamInNonPrimitiveSeq(
          nullptr, &records, &count, &DISCBuiltin_initializePropertyDeserializationBufferPointersFromStream,
          sizeof(PRESProperty), bufferManager, stream, nullptr)) {
    DH_ERROR(METHOD, "initialize properties buffer pointers");
    return 0;
  }
  // Stored before the next call, because records and count are reused for the binary properties.
  dataHolder->properties._buffer = static_cast<PRESProperty *>(records);
  dataHolder->properties._maximum = dataHolder->properties._length = count;
  if (!QEXCdrStream_initializeDesBufferPointersFromStreamInNonPrimitiveSeq(
          nullptr, &records, &count, &DISCBuiltin_initializeBinaryPropertyDeserializationBufferPointersFromStream,
          sizeof(PRESBinaryProperty), bufferManager, stream, nullptr)) {
    DH_ERROR(METHOD, "initialize binary_properties buffer pointers");
    return 0;
  }
  dataHolder->binaryProperties._buffer = static_cast<PRESBinaryProperty *>(records);
  dataHolder->binaryProperties._maximum = dataHolder->binaryProperties._length = count;
  return 1;
}

int DISCBuiltin_deserializeProperty(PRESTypePluginEndpointData, void *property, QEXCdrStream *stream, int, int,
                                    void *) {
  static const char *const METHOD = "DISCBuiltin_deserializeProperty";
  auto *p = static_cast<PRESProperty *>(property);
  if (!readString(stream, p->name)) {
    DH_INPUT_FAULT(METHOD, "deserialize name");
    return 0;
  }
  if (!readString(stream, p->value)) {
    DH_INPUT_FAULT(METHOD, "deserialize value");
    return 0;
  }
  // The flag is not on the wire. The writer sends propagated entries alone, so a received one is
  // marked as such and will be included if the token is written again.
  p->propagate = 1;
  return 1;
}

int DISCBuiltin_deserializeBinaryProperty(PRESTypePluginEndpointData, void *property, QEXCdrStream *stream, int, int,
                                          void *) {
  static const char *const METHOD = "DISCBuiltin_deserializeBinaryProperty";
  auto *p = static_cast<PRESBinaryProperty *>(property);
  if (!readString(stream, p->name)) {
    DH_INPUT_FAULT(METHOD, "deserialize name");
    return 0;
  }
  uint32_t length = 0;
  // Only a look: the sequence read below consumes the length word itself. The length has to equal
  // the one the buffer was reserved for in the pointer pass.
  if (!QEXCdrStream_lookUnsignedLong(stream, &length) || length != p->value._maximum) {
    DH_INPUT_FAULT(METHOD, "look at value length");
    return 0;
  }
  if (!QEXCdrStream_deserializePrimitiveSequence(stream, p->value._buffer, &p->value._length, p->value._maximum,
                                                 QEX_CDR_OCTET_TYPE)) {
    DH_INPUT_FAULT(METHOD, "deserialize value");
    return 0;
  }
  p->propagate = 1;
  return 1;
}

// Fills buffers that already exist. The holder must have been prepared by the pointer pass over
// the same bytes, and the stream must stand at the start of the token again.
int DISCBuiltin_deserializeDataHolderNoAlloc(PRESDataHolder *dataHolder, QEXCdrStream *stream) {
  static const char *const METHOD = "DISCBuiltin_deserializeDataHolderNoAlloc";
  // Every step must succeed: a token that ends early is no token (the block's unread strings
  // would otherwise be taken for values).
  if (!readString(stream, dataHolder->classId)) {
    DH_ERROR(METHOD, "deserialize class_id");
    return 0;
  }
  uint32_t count = 0;
  // Compares the count with the one the record array was sized for. An empty sequence passes as 0
  // against 0, and the read below still has its count word to consume.
  if (!QEXCdrStream_lookUnsignedLong(stream, &count) || count != dataHolder->properties._maximum) {
    DH_ERROR(METHOD, "look at properties length");
    return 0;
  }
  if (!QEXCdrStream_deserializeNonPrimitiveSequece(stream, dataHolder->properties._buffer,
                                                   &dataHolder->properties._length, dataHolder->properties._maximum,
                                                   sizeof(PRESProperty), &DISCBuiltin_deserializeProperty, 0, 1,
                                                   nullptr, nullptr)) {
    DH_ERROR(METHOD, "deserialize properties");
    return 0;
  }
  if (!QEXCdrStream_lookUnsignedLong(stream, &count) || count != dataHolder->binaryProperties._maximum) {
    DH_ERROR(METHOD, "look at binary_properties length");
    return 0;
  }
  if (!QEXCdrStream_deserializeNonPrimitiveSequece(
          stream, dataHolder->binaryProperties._buffer, &dataHolder->binaryProperties._length,
          dataHolder->binaryProperties._maximum, sizeof(PRESBinaryProperty), &DISCBuiltin_deserializeBinaryProperty,
          0, 1, nullptr, nullptr)) {
    DH_ERROR(METHOD, "deserialize binary_properties");
    return 0;
  }
  return 1;
}

// Two passes over the same bytes: the first places the pointers in the caller's buffer, the second
// reads the values into them. The buffer's first 4 bytes are reserved but not filled here, so a
// caller that wants to use DISCBuiltin_deleteDataHolder must have stored the kind there.
int DISCBuiltin_deserializeDataHolderToBuffer(PRESDataHolder *dataHolder, QEXCdrStream *stream,
                                              REDABufferManager *bufferManager) {
  static const char *const METHOD = "DISCBuiltin_deserializeDataHolderToBuffer";
  DISC_precondition(SUB, METHOD, dataHolder == nullptr, "sample == NULL", return 0);
  DISC_precondition(SUB, METHOD, stream == nullptr, "stream == NULL", return 0);
  DISC_precondition(SUB, METHOD, bufferManager == nullptr, "bufferManager == NULL", return 0);
  char *start = stream->_currentPosition;
  if (!DISCBuiltin_initializeDataHolderDeserializationBufferPointersFromStream(dataHolder, bufferManager, stream)) {
    DH_ERROR(METHOD, "initialize buffer pointers");
    return 0;
  }
  // Back to the first byte of the token, with the dirty bit cleared so that nothing set during the
  // first pass carries into the second.
  stream->_currentPosition = start;
  QEXCdrStream_setDirtyBit(stream, 0);
  if (!DISCBuiltin_deserializeDataHolderNoAlloc(dataHolder, stream)) {
    DH_ERROR(METHOD, "deserialize sample");
    return 0;
  }
  return 1;
}

// Reads the token three times: to size the block, to place the pointers, and to copy the values.
// On success the holder owns the block and is released with DISCBuiltin_deleteDataHolder and the
// same pool. If sizing or allocation fails, the holder is not touched and keeps what it held.
int DISCBuiltin_deserializeDataHolder(PRESDataHolder *dataHolder, REDAFastBufferPool *pool, QEXCdrStream *stream) {
  static const char *const METHOD = "DISCBuiltin_deserializeDataHolder";
  DISC_precondition(SUB, METHOD, dataHolder == nullptr, "dataHolder == NULL", return 0);
  DISC_precondition(SUB, METHOD, stream == nullptr, "stream == NULL", return 0);
  char *start = stream->_currentPosition;
  // The caller's dirty bit is saved because the passes below clear it; the exits after this point
  // put it back.
  const int dirty = QEXCdrStream_isDirty(stream);
  QEXCdrStreamState state;
  QEXCdrStream_pushState(stream, &state, -1);
  QEXCdrStream_setDirtyBit(stream, 0);
  uint32_t size = 0;
  const int sized = DISCBuiltin_getDataHolderDeserializedSize(&size, stream);
  QEXCdrStream_popState(stream, &state);
  // The sizing pass moved the stream, and the pointer pass has to begin at the same byte, or the
  // sizes would not match the block.
  stream->_currentPosition = start;
  if (!sized) {
    DH_ERROR(METHOD, "get deserialized sample size of DataHolder");
    QEXCdrStream_setDirtyBit(stream, dirty);
    return 0;
  }
  char *block = DISCBuiltin_createDataHolderBuffer(pool, size);
  if (block == nullptr) {
    DH_ERROR(METHOD, "create DataHolder buffer");
    QEXCdrStream_setDirtyBit(stream, dirty);
    return 0;
  }
  REDABufferManager manager;
  // Uses the same minimum of 4 as the allocation, so the manager covers no more than was obtained.
  REDABufferManager_init(&manager, block, static_cast<int32_t>(size < 4 ? 4 : size));
  QEXCdrStream_pushState(stream, &state, -1);
  QEXCdrStream_setDirtyBit(stream, 0);
  const int ok = DISCBuiltin_deserializeDataHolderToBuffer(dataHolder, stream, &manager);
  QEXCdrStream_popState(stream, &state);
  QEXCdrStream_setDirtyBit(stream, dirty);
  // The holder is zeroed before any step of the pointer pass can fail, so here classId is either
  // null or points into this block, not to older data.
  if (!ok) {
    DH_ERROR(METHOD, "deserialize DataHolder");
    // The block goes back through the kind word in front of the class id, or directly when the
    // class id was never placed.
    if (dataHolder->classId != nullptr) {
      DISCBuiltin_deleteDataHolder(pool, dataHolder);
    } else if (pool != nullptr && static_cast<uint32_t>(REDAFastBufferPool_getBufferSize(pool)) >= size) {
      REDAFastBufferPool_returnBuffer(pool, block);
    } else {
      QEXOsapiHeap_freeBufferAligned(block);
    }
    // After this failure the caller holds an empty holder with no pointers into the released
    // block, and deleting it is allowed.
    DISCBuiltin_initializeDataHolder(dataHolder);
    return 0;
  }
  return 1;
}
