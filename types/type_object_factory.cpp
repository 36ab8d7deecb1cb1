// The TypeObject factory.
#include "types/type_object_factory.h"

#include <cstring>

#include "containers/buffer_manager.h"
#include "platform/heap.h"
#include "types/type_library.h"
#include "types/type_object_assignability.h"
#include "types/type_object_conversion.h"
#include "types/type_object_log.h"
#include "types/type_object_plugin.h"

namespace {

// The distance from the start of a heap or pool block to the address that callers hold. Byte
// counts for TypeObject buffers and the limit in _maxSizeDeserialized include these 8 bytes;
// deserializedSize in the header does not.
constexpr int32_t kHeader = QEX_CDR_TYPE_OBJECT_IMPL_HEADER_SIZE;
constexpr REDAFastBufferPoolProperty kSerializePoolProperty = {{1, 4, 1}, 0, 1, 0};

// Steps back from a TypeObject to its header. The arithmetic holds only for a TypeObject that lies
// inside a QEXCdrTypeObjectImpl, so one that QEXCdrTypeObject_createFromTypeCode allocated itself,
// for a null self, must not come here.
QEXCdrTypeObjectImpl *implOf(const QEXCdrTypeObject *typeObject) {
  return reinterpret_cast<QEXCdrTypeObjectImpl *>(
      reinterpret_cast<char *>(const_cast<QEXCdrTypeObject *>(typeObject)) - kHeader);
}

// The one-block operations of the TypeObject plug-in.
int deserializedSampleSize(uint32_t *size, QEXCdrStream *stream) {
  return QEXCdrTypeObjectPlugin_getDeserializedSampleSize(nullptr, size, 0, 1, 0, 0, stream, nullptr);
}
int deserializeToBuffer(QEXCdrTypeObject **typeObject, QEXCdrStream *stream, REDABufferManager *manager) {
  return QEXCdrTypeObjectPlugin_deserializeToBuffer(nullptr, typeObject, nullptr, stream, 0, 1, manager, nullptr);
}

// Writes the identifier of the top-level type at the front of the 16 key bytes, in the machine's
// own byte order: 2 bytes for a primitive type, 8 for a constructed one. The memset comes first,
// so the bytes behind the identifier are zero and keys can be compared whole. Primitive kind 5
// gives, on a little-endian machine, 05 followed by 15 zero bytes. A null key means that the
// caller does not want it.
void fillKey(unsigned char *typeIdKey, const QEXCdrTypeObject *typeObject) {
  if (typeIdKey == nullptr) {
    return;
  }
  memset(typeIdKey, 0, 16);
  if (QEXCdrTypeObjectTypeId_isPrimitive(&typeObject->the_type)) {
    memcpy(typeIdKey, &typeObject->the_type._u.primitive_type_id, 2);
  } else {
    memcpy(typeIdKey, &typeObject->the_type._u.constructed_type_id, 8);
  }
}

}  // namespace

QEXCdrTypeObjectFactory *QEXCdrTypeObjectFactory_new(int32_t maxSizeSerialized, int32_t maxSizeDeserialized,
                                                     int32_t serializedDynamicAllocationThreshold,
                                                     int32_t deserializedDynamicAllocationThreshold,
                                                     const REDAFastBufferPoolProperty *poolProperty) {
  static const char *const METHOD = "QEXCdrTypeObjectFactory_new";
  QEXCdrTypeObjectFactory *self = nullptr;
  if (QEXOsapiHeap_allocateStructure(&self, "QEXCdrTypeObjectFactory") == nullptr) {
    QEX_TO_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "TypeObjectFactory structure");
    return nullptr;
  }
  if (!QEXCdrTypeObjectFactory_initialize(self, maxSizeSerialized, maxSizeDeserialized,
                                          serializedDynamicAllocationThreshold, deserializedDynamicAllocationThreshold,
                                          poolProperty)) {
    // Frees the bare structure instead of calling QEXCdrTypeObjectFactory_delete, because
    // initialize can refuse its arguments before it has set the pool pointers that delete reads. A
    // failed initialize leaves no pool behind.
    QEXOsapiHeap_freeStructure(self);
    QEX_TO_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "TypeObjectFactory structure");
    return nullptr;
  }
  return self;
}

// Checks the limits, stores them and creates the pool for deserialized TypeObjects. In both
// maximum sizes -1 means no limit, and in both thresholds it means "same as the maximum". The
// serialization pool is left for QEXCdrTypeObjectFactory_getSerializationBuffer to create on first
// use.
int QEXCdrTypeObjectFactory_initialize(QEXCdrTypeObjectFactory *self, int32_t maxSizeSerialized,
                                       int32_t maxSizeDeserialized, int32_t serializedDynamicAllocationThreshold,
                                       int32_t deserializedDynamicAllocationThreshold,
                                       const REDAFastBufferPoolProperty *poolProperty) {
  static const char *const METHOD = "QEXCdrTypeObjectFactory_initialize";
  // The second argument of QEX_TO_PRECONDITION is the condition that fails the call, not the one
  // that must hold.
  QEX_TO_PRECONDITION(METHOD, self == ((void *)0), return 0);
  QEX_TO_PRECONDITION(METHOD,
                      maxSizeDeserialized != -1 && deserializedDynamicAllocationThreshold > maxSizeDeserialized,
                      return 0);
  self->_allocator = nullptr;
  self->_serializePool = nullptr;
  // With both at -1 the serialized threshold would have no value to fall back on, so the pair is
  // refused.
  if (maxSizeSerialized == -1 && serializedDynamicAllocationThreshold == -1) {
    QEX_TO_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "max serialized");
    return 0;
  }
  // The upper bound keeps the later additions of the header within int32_t: the largest accepted
  // value is 2147483639, and 8 more is exactly INT32_MAX.
  if (maxSizeDeserialized < -1 || maxSizeDeserialized > INT32_MAX - kHeader || maxSizeSerialized < -1 ||
      deserializedDynamicAllocationThreshold < -1 || deserializedDynamicAllocationThreshold > INT32_MAX - kHeader) {
    QEX_TO_ERROR(METHOD, &QEX_LOG_INVALID_s, "TypeObject length limit");
    return 0;
  }
  self->_maxSizeSerialized = maxSizeSerialized;
  self->_serializedDynamicAllocationThreshold =
      serializedDynamicAllocationThreshold == -1 ? maxSizeSerialized : serializedDynamicAllocationThreshold;
  // The stored limit includes the header, so it can be compared directly with a block's total
  // size. A maximum of 1000 is kept as 1008, a maximum of 0 as 8, and -1 stays -1.
  self->_maxSizeDeserialized = maxSizeDeserialized == -1 ? -1 : maxSizeDeserialized + kHeader;
  self->_deserializedDynamicAllocationThreshold =
      deserializedDynamicAllocationThreshold == -1 ? maxSizeDeserialized : deserializedDynamicAllocationThreshold;
  // No pool is made when TypeObjects may not be deserialized at all or when the threshold is 0 or
  // -1. A null _allocator then sends each buffer to the heap. That is the case when both the
  // maximum and the threshold are passed as -1.
  if (maxSizeDeserialized != 0 && self->_deserializedDynamicAllocationThreshold > 0) {
    self->_allocator = REDAFastBufferPool_new(self->_deserializedDynamicAllocationThreshold + kHeader, 8,
                                              poolProperty != nullptr ? poolProperty
                                                                      : &REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT);
    if (self->_allocator == nullptr) {
      QEX_TO_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "fast buffer pool");
      return 0;
    }
  }
  return 1;
}

// Takes both pools down with the factory. TypeObjects of the pool kind live in _allocator, so they
// have to be deleted before this call; those of the two heap kinds do not depend on the factory's
// memory.
void QEXCdrTypeObjectFactory_delete(QEXCdrTypeObjectFactory *self) {
  if (self == nullptr) {
    return;
  }
  if (self->_allocator != nullptr) {
    REDAFastBufferPool_delete(self->_allocator);
  }
  if (self->_serializePool != nullptr) {
    REDAFastBufferPool_delete(self->_serializePool);
  }
  QEXOsapiHeap_freeStructure(self);
}

// Tests that the header holds one of the three known allocation kinds. The test itself reads the 8
// bytes in front of the pointer, so the caller must already know that they are readable. Null
// gives 0.
int QEXCdrTypeObjectFactory_checkTypeObjectImpl(const QEXCdrTypeObject *typeObject) {
  if (typeObject == nullptr) {
    return 0;
  }
  const QEXCdrTypeObjectAllocationKind kind = implOf(typeObject)->allocationKind;
  return kind == QEX_CDR_TYPE_OBJECT_BUFFER_DYNAMIC_ALLOCATION_KIND ||
         kind == QEX_CDR_TYPE_OBJECT_BUFFER_POOL_ALLOCATION_KIND || kind == QEX_CDR_TYPE_OBJECT_STRUCTURE_ALLOCATION_KIND;
}

// Allocates header and TypeObject as one block, fills in the header and returns the address behind
// it; the content is still to be written by the caller. A null self is accepted only together with
// forceDynamic, and then no size limit applies. With a factory the limit applies to forced heap
// buffers too. Null is returned when the size is refused or the allocation fails.
QEXCdrTypeObject *QEXCdrTypeObjectFactory_createTypeObjectBuffer(QEXCdrTypeObjectFactory *self,
                                                                 int32_t deserializedSize, int forceDynamic) {
  static const char *const METHOD = "QEXCdrTypeObjectFactory_createTypeObjectBuffer";
  QEX_TO_PRECONDITION(METHOD, self == ((void *)0) && !forceDynamic, return nullptr);
  // Added in 64 bits, since a size near INT32_MAX plus 8 would overflow int32_t before it could be
  // checked.
  const int64_t total64 = static_cast<int64_t>(deserializedSize) + kHeader;
  if (total64 > INT32_MAX) {
    QEX_TO_WARN(METHOD, &QEXCdrTypeObjectLog_SIZE_EXCEEDS_sdd, METHOD, INT32_MAX,
                self != nullptr ? self->_maxSizeDeserialized : -1);
    return nullptr;
  }
  const int32_t total = static_cast<int32_t>(total64);
  if (total < 0) {
    QEX_TO_ERROR(METHOD, &QEXCdrTypeObjectLog_SIZE_NEGATIVE_sd, METHOD, total);
    return nullptr;
  }
  if (self != nullptr && self->_maxSizeDeserialized != -1 && total > self->_maxSizeDeserialized) {
    QEX_TO_WARN(METHOD, &QEXCdrTypeObjectLog_SIZE_EXCEEDS_sdd, METHOD, total, self->_maxSizeDeserialized);
    return nullptr;
  }
  QEXCdrTypeObjectImpl *impl = nullptr;
  // The total, header included, is compared with the threshold. With a threshold of 1000, a
  // TypeObject of 992 bytes makes a total of 1000 and comes from the pool, while one of 993 bytes
  // goes to the heap. The kind written to the header in each branch is what
  // QEXCdrTypeObjectFactory_deleteTypeObject later uses to give the block back to the right place.
  if (forceDynamic || self == nullptr || self->_allocator == nullptr ||
      total > self->_deserializedDynamicAllocationThreshold) {
    void *block = nullptr;
    if (QEXOsapiHeap_allocateBufferAligned(&block, static_cast<size_t>(total), 8, "QEXCdrTypeObjectImpl") == nullptr) {
      QEX_TO_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "TypeObject dynamic buffer");
      return nullptr;
    }
    impl = static_cast<QEXCdrTypeObjectImpl *>(block);
    impl->allocationKind = QEX_CDR_TYPE_OBJECT_BUFFER_DYNAMIC_ALLOCATION_KIND;
  } else {
    impl = static_cast<QEXCdrTypeObjectImpl *>(REDAFastBufferPool_getBuffer(self->_allocator));
    if (impl == nullptr) {
      QEX_TO_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "TypeObject fast buffer");
      return nullptr;
    }
    impl->allocationKind = QEX_CDR_TYPE_OBJECT_BUFFER_POOL_ALLOCATION_KIND;
  }
  impl->deserializedSize = static_cast<uint32_t>(deserializedSize);
  return &impl->typeObject;
}

// Reads the stream twice: the first pass finds out how many bytes the TypeObject needs in memory,
// the second writes it into one buffer of exactly that size. Null is returned if the data cannot
// be read, the size is over a limit or no buffer can be had, and the key is then left untouched.
QEXCdrTypeObject *QEXCdrTypeObjectFactory_deserializeTypeObject(QEXCdrTypeObjectFactory *self, unsigned char *typeIdKey,
                                                                QEXCdrStream *stream, void *, void *) {
  static const char *const METHOD = "QEXCdrTypeObjectFactory_deserializeTypeObject";
  QEX_TO_PRECONDITION(METHOD, self == ((void *)0), return nullptr);
  QEX_TO_PRECONDITION(METHOD, stream == ((void *)0), return nullptr);
  char *start = QEXCdrStream_getCurrentPosition(stream);
  if (start == nullptr) {
    return nullptr;  // a stream without a buffer holds no TypeObject
  }
  const int dirty = QEXCdrStream_isDirty(stream);
  QEXCdrStreamState state;
  QEXCdrStream_pushState(stream, &state, -1);
  QEXCdrStream_setDirtyBit(stream, 0);
  uint32_t size = 0;
  const int sized = deserializedSampleSize(&size, stream);
  // The measuring pass has moved the stream, so its state, position and dirty bit are put back
  // before the second pass reads the same bytes again.
  QEXCdrStream_popState(stream, &state);
  QEXCdrStream_setCurrentPosition(stream, start);
  QEXCdrStream_setDirtyBit(stream, dirty);
  // The size is unsigned and comes from the data. The bound makes the cast to int32_t below exact
  // and leaves room for the header.
  if (!sized || size > static_cast<uint32_t>(INT32_MAX - kHeader)) {
    return nullptr;
  }
  QEXCdrTypeObject *typeObject = QEXCdrTypeObjectFactory_createTypeObjectBuffer(self, static_cast<int32_t>(size), 0);
  if (typeObject == nullptr) {
    return nullptr;
  }
  REDABufferManager manager;
  // The manager starts at the TypeObject, not at the block, and gets the size without the header,
  // so what is carved from it lies behind the header.
  REDABufferManager_init(&manager, reinterpret_cast<char *>(typeObject), static_cast<int32_t>(size));
  QEXCdrStream_pushState(stream, &state, -1);
  QEXCdrStream_setDirtyBit(stream, 0);
  QEXCdrTypeObject *read = nullptr;
  const int ok = deserializeToBuffer(&read, stream, &manager);
  QEXCdrStream_popState(stream, &state);
  // The root must be the first thing placed in the buffer. At another address it would not have
  // the header directly in front of it, and later calls on it would read the wrong bytes as the
  // header.
  if (!ok || read != typeObject) {
    QEXCdrTypeObjectFactory_deleteTypeObject(self, typeObject);
    return nullptr;
  }
  QEXCdrStream_setDirtyBit(stream, dirty);
  // Looks at the header again after the content has been written, to catch a write that ran over
  // it.
  if (!QEXCdrTypeObjectFactory_checkTypeObjectImpl(typeObject)) {
    QEX_TO_ERROR(METHOD, &QEX_LOG_PRECONDITION_s, "!QEXCdrTypeObjectFactory_checkTypeObjectImpl(typeObject)");
    QEXCdrTypeObjectFactory_deleteTypeObject(self, typeObject);
    return nullptr;
  }
  fillKey(typeIdKey, typeObject);
  return typeObject;
}

// Copies a TypeObject into a new buffer of the same size and compares the two before handing the
// copy out. With forceDynamic, self may be null; the copy is then a heap block that can also be
// deleted without a factory.
QEXCdrTypeObject *QEXCdrTypeObjectFactory_copyTypeObject(QEXCdrTypeObjectFactory *self, QEXCdrTypeObject *from,
                                                         int forceDynamic) {
  static const char *const METHOD = "QEXCdrTypeObjectFactory_copyTypeObject";
  QEX_TO_PRECONDITION(METHOD, from == ((void *)0), return nullptr);
  QEX_TO_PRECONDITION(METHOD, !QEXCdrTypeObjectFactory_checkTypeObjectImpl(from), return nullptr);
  QEXCdrTypeObjectImpl *typeObject = implOf(from);
  // A tree built from a TypeCode is refused: it is spread over many blocks, and its recorded size
  // of 0xFFFFFFFF is a marker, not a length.
  QEX_TO_PRECONDITION(METHOD,
                      typeObject->allocationKind != QEX_CDR_TYPE_OBJECT_BUFFER_DYNAMIC_ALLOCATION_KIND && typeObject->allocationKind != QEX_CDR_TYPE_OBJECT_BUFFER_POOL_ALLOCATION_KIND,
                      return nullptr);
  const int32_t size = static_cast<int32_t>(typeObject->deserializedSize);
  QEXCdrTypeObject *typeObjectCopy = QEXCdrTypeObjectFactory_createTypeObjectBuffer(self, size, forceDynamic);
  if (typeObjectCopy == nullptr) {
    QEX_TO_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "TypeObject buffer");
    return nullptr;
  }
  REDABufferManager manager;
  REDABufferManager_init(&manager, reinterpret_cast<char *>(typeObjectCopy), size);
  QEXCdrTypeObject *copied = nullptr;
  if (!QEXCdrTypeObjectPlugin_copyToBuffer(nullptr, &copied, from, &manager) ||
      copied != typeObjectCopy) {
    QEXCdrTypeObjectFactory_deleteTypeObject(self, typeObjectCopy);
    QEX_TO_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "copy TypeObject");
    return nullptr;
  }
  // The checks run in this order because the later ones rely on a sound header: first the kind,
  // then the size, then the content. The first one that fails is logged and the copy is deleted.
  const char *failed = nullptr;
  if (!QEXCdrTypeObjectFactory_checkTypeObjectImpl(typeObjectCopy)) {
    failed = "!QEXCdrTypeObjectFactory_checkTypeObjectImpl(typeObjectCopy)";
  } else if (implOf(typeObjectCopy)->deserializedSize != typeObject->deserializedSize) {
    failed = "typeObjectCopy->deserializedSize != typeObject->deserializedSize";
  } else if (!QEXCdrTypeObject_equalsNoLog(from, typeObjectCopy)) {
    failed = "!QEXCdrTypeObject_equals(from, typeObjectCopy)";
  }
  if (failed != nullptr) {
    QEX_TO_ERROR(METHOD, &QEX_LOG_PRECONDITION_s, failed);
    QEXCdrTypeObjectFactory_deleteTypeObject(self, typeObjectCopy);
    return nullptr;
  }
  return typeObjectCopy;
}

// Releases a TypeObject in the way its header says. A pool buffer must come back to the factory
// that made it, so self is required there; the other two kinds do not use self.
int QEXCdrTypeObjectFactory_deleteTypeObject(QEXCdrTypeObjectFactory *self, QEXCdrTypeObject *typeObject) {
  static const char *const METHOD = "QEXCdrTypeObjectFactory_deleteTypeObject";
  QEX_TO_PRECONDITION(METHOD, typeObject == ((void *)0), return 0);
  QEX_TO_PRECONDITION(METHOD, !QEXCdrTypeObjectFactory_checkTypeObjectImpl(typeObject), return 0);
  QEXCdrTypeObjectImpl *impl = implOf(typeObject);
  switch (impl->allocationKind) {
    case QEX_CDR_TYPE_OBJECT_BUFFER_POOL_ALLOCATION_KIND:
      QEX_TO_PRECONDITION(METHOD, self == ((void *)0), return 0);
      QEX_TO_PRECONDITION(METHOD, self->_allocator == ((void *)0), return 0);
      REDAFastBufferPool_returnBuffer(self->_allocator, impl);
      return 1;
    case QEX_CDR_TYPE_OBJECT_BUFFER_DYNAMIC_ALLOCATION_KIND:
      QEXOsapiHeap_freeBufferAligned(impl);
      return 1;
    // The structure kind takes two steps: QEXCdrTypeObject_destroyTypeObject releases the tree
    // below the TypeObject, and then the block that holds header and TypeObject is freed. The
    // reverse order would read freed memory.
    default:
      QEXCdrTypeObject_destroyTypeObject(typeObject);
      QEXOsapiHeap_freeStructure(impl);
      return 1;
  }
}

// Gives the length without the header, or -1 on a refused argument. Trees are refused because
// their size field holds no length.
int32_t QEXCdrTypeObjectFactory_getTypeObjectDeserializedSize(QEXCdrTypeObjectFactory *self,
                                                              const QEXCdrTypeObject *typeObject) {
  static const char *const METHOD = "QEXCdrTypeObjectFactory_getTypeObjectDeserializedSize";
  QEX_TO_PRECONDITION(METHOD, self == ((void *)0), return -1);
  QEX_TO_PRECONDITION(METHOD, typeObject == ((void *)0), return -1);
  QEX_TO_PRECONDITION(METHOD, !QEXCdrTypeObjectFactory_checkTypeObjectImpl(typeObject), return -1);
  const QEXCdrTypeObjectImpl *typeObjectImpl = implOf(typeObject);
  QEX_TO_PRECONDITION(METHOD,
                      typeObjectImpl->allocationKind != QEX_CDR_TYPE_OBJECT_BUFFER_DYNAMIC_ALLOCATION_KIND && typeObjectImpl->allocationKind != QEX_CDR_TYPE_OBJECT_BUFFER_POOL_ALLOCATION_KIND,
                      return -1);
  return static_cast<int32_t>(typeObjectImpl->deserializedSize);
}

// Builds the TypeObject as a tree of heap blocks inside a structure that has the usual header. The
// factory argument is not used, so the size limits and pools play no part.
QEXCdrTypeObject *QEXCdrTypeObjectFactory_createTypeObjectFromTypeCode(QEXCdrTypeObjectFactory *,
                                                                       const QEXCdrTypeCode *typeCode) {
  static const char *const METHOD = "QEXCdrTypeObjectFactory_createTypeObjectFromTypeCode";
  QEXCdrTypeObjectImpl *impl = nullptr;
  if (QEXOsapiHeap_allocateStructure(&impl, "struct QEXCdrTypeObjectImpl") == nullptr) {
    QEX_TO_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "TypeObject structure");
    return nullptr;
  }
  impl->allocationKind = QEX_CDR_TYPE_OBJECT_STRUCTURE_ALLOCATION_KIND;
  impl->deserializedSize = 0xFFFFFFFFu;
  if (QEXCdrTypeObject_createFromTypeCode(&impl->typeObject, typeCode) == nullptr) {
    QEX_TO_WARN(METHOD, &QEX_LOG_ANY_FAILURE_s, "Convert from TypeCode");
    // With a non-null target, QEXCdrTypeObject_createFromTypeCode cleans up what it built but
    // leaves the target itself alone, so only this block remains to be freed.
    QEXOsapiHeap_freeStructure(impl);
    return nullptr;
  }
  return &impl->typeObject;
}

// Turns a TypeCode into a contiguous TypeObject in three steps: build the tree, serialize it into
// a pool buffer, and deserialize those bytes into one block. The caller gets the block and, if
// asked for, its key. The tree and the serialization buffer are temporary.
QEXCdrTypeObject *QEXCdrTypeObjectFactory_createTypeObjectBufferFromTypeCode(QEXCdrTypeObjectFactory *self,
                                                                             unsigned char *typeIdKey,
                                                                             const QEXCdrTypeCode *typeCode) {
  static const char *const METHOD = "QEXCdrTypeObjectFactory_createTypeObjectBufferFromTypeCode";
  QEX_TO_PRECONDITION(METHOD, self == ((void *)0), return nullptr);
  QEX_TO_PRECONDITION(METHOD, typeCode == ((void *)0), return nullptr);
  if (self->_maxSizeSerialized == 0) {
    QEX_TO_WARN(METHOD, &QEXCdrTypeObjectLog_CANNOT_SERIALIZE_sd, METHOD, self->_maxSizeSerialized);
    return nullptr;
  }
  // The stored limit contains the header, so a value of 8 stands for a configured maximum of 0.
  if (self->_maxSizeDeserialized == kHeader) {
    QEX_TO_WARN(METHOD, &QEXCdrTypeObjectLog_CANNOT_DESERIALIZE_sd, METHOD, 0);
    return nullptr;
  }
  QEXCdrTypeObject *structure = QEXCdrTypeObjectFactory_createTypeObjectFromTypeCode(self, typeCode);
  if (structure == nullptr) {
    QEX_TO_WARN(METHOD, &QEX_LOG_CREATION_FAILURE_s, "TypeObject from TypeCode");
    return nullptr;
  }
  QEXCdrTypeObject *result = nullptr;
  char *buffer = QEXCdrTypeObjectFactory_getSerializationBuffer(self);
  if (buffer == nullptr) {
    QEX_TO_ERROR(METHOD, &QEX_LOG_GET_FAILURE_s, "serialization buffer");
  } else {
    QEXCdrStream stream;
    QEXCdrStream_init(&stream);
    QEXCdrStream_set(&stream, buffer, self->_maxSizeSerialized);
    QEXCdrStream_setDirtyBit(&stream, 0);
    QEXCdrStreamState state;
    QEXCdrStream_pushState(&stream, &state, -1);
    const int written = QEXCdrTypeObjectPlugin_serialize(nullptr, structure, &stream, 0, 3, 1, nullptr);
    if (!written) {
      QEX_TO_WARN(METHOD, &QEXCdrTypeObjectLog_CANNOT_SERIALIZE_sd, METHOD, self->_maxSizeSerialized);
    } else {
      // The length is read while the stream still stands behind the last written byte. The stream
      // is then cut to that length and rewound, so the reader sees the written bytes and not the
      // unused rest of the buffer.
      const int32_t length = QEXCdrStream_getCurrentPositionOffset(&stream);
      QEXCdrStream_popState(&stream, &state);
      QEXCdrStream_setBufferLength(&stream, length);
      QEXCdrStream_resetPosition(&stream);
      QEXCdrStream_setDirtyBit(&stream, 0);
      result = QEXCdrTypeObjectFactory_deserializeTypeObject(self, typeIdKey, &stream, nullptr, nullptr);
      if (result == nullptr) {
        QEX_TO_WARN(METHOD, &QEX_LOG_ANY_FAILURE_s, "deserialize TypeObject");
      }
    }
    // The cleanup from here on is shared by success and failure: the buffer goes back whenever one
    // was obtained, and the tree is deleted in either case.
    QEXCdrTypeObjectFactory_returnSerializationBuffer(self, buffer);
  }
  QEXCdrTypeObjectFactory_deleteTypeObject(self, structure);
  return result;
}

// Hands out a buffer of _maxSizeSerialized bytes, to be given back with
// QEXCdrTypeObjectFactory_returnSerializationBuffer. A maximum of 0 or -1 gives no size to
// allocate, so the result is null; callers must test for it.
char *QEXCdrTypeObjectFactory_getSerializationBuffer(QEXCdrTypeObjectFactory *self) {
  static const char *const METHOD = "QEXCdrTypeObjectFactory_getSerializationBuffer";
  QEX_TO_PRECONDITION(METHOD, self == ((void *)0), return nullptr);
  if (self->_maxSizeSerialized <= 0) {
    return nullptr;
  }
  // Created on first use, so a factory that does no conversions from TypeCodes does not pay for
  // the pool. A failed creation leaves the pointer null, and the next call tries again.
  if (self->_serializePool == nullptr) {
    self->_serializePool = REDAFastBufferPool_new(self->_maxSizeSerialized, 8, &kSerializePoolProperty);
    if (self->_serializePool == nullptr) {
      QEX_TO_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "fast buffer pool");
      return nullptr;
    }
  }
  return static_cast<char *>(REDAFastBufferPool_getBuffer(self->_serializePool));
}

// The buffer must come from QEXCdrTypeObjectFactory_getSerializationBuffer of the same factory.
// Without a pool no buffer can have been handed out, so that case is refused.
void QEXCdrTypeObjectFactory_returnSerializationBuffer(QEXCdrTypeObjectFactory *self, char *buffer) {
  static const char *const METHOD = "QEXCdrTypeObjectFactory_returnSerializationBuffer";
  QEX_TO_PRECONDITION(METHOD, self == ((void *)0), return);
  QEX_TO_PRECONDITION(METHOD, self->_serializePool == ((void *)0), return);
  REDAFastBufferPool_returnBuffer(self->_serializePool, buffer);
}
