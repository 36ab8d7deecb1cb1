// The TypeObject factory: TypeObjects kept in one contiguous buffer each (from a fast buffer pool
// under a size threshold, else from the heap), or built from a TypeCode as a tree of heap blocks;
// and the participant's limits on the serialized and deserialized length of TypeObjects.
//
// Every TypeObject the factory hands out sits 8 bytes after a header that records how it was
// allocated and how many bytes it occupies; callers see only the TypeObject. A factory has no lock:
// its owner uses it under its own exclusive area.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cdr/stream.h"
#include "cdr/type_code.h"
#include "containers/buffer_pool.h"
#include "types/type_object.h"

enum QEXCdrTypeObjectAllocationKind : int32_t {
  QEX_CDR_TYPE_OBJECT_BUFFER_DYNAMIC_ALLOCATION_KIND = 0,
  QEX_CDR_TYPE_OBJECT_BUFFER_POOL_ALLOCATION_KIND = 1,
  QEX_CDR_TYPE_OBJECT_STRUCTURE_ALLOCATION_KIND = 2,
};

struct QEXCdrTypeObjectImpl {
  QEXCdrTypeObjectAllocationKind allocationKind;
  uint32_t deserializedSize;  // bytes after this header; 0xFFFFFFFF for a TypeObject built from a TypeCode
  QEXCdrTypeObject typeObject;
};

// The header in front of every TypeObject of the factory.
constexpr int32_t QEX_CDR_TYPE_OBJECT_IMPL_HEADER_SIZE = 8;
static_assert(offsetof(QEXCdrTypeObjectImpl, typeObject) == QEX_CDR_TYPE_OBJECT_IMPL_HEADER_SIZE);

struct QEXCdrTypeObjectFactory {
  REDAFastBufferPool *_allocator;
  REDAFastBufferPool *_serializePool;
  int32_t _maxSizeSerialized;
  int32_t _maxSizeDeserialized;  // the maximum plus the header, or -1 for no limit
  int32_t _serializedDynamicAllocationThreshold;
  int32_t _deserializedDynamicAllocationThreshold;
};

QEXCdrTypeObjectFactory *QEXCdrTypeObjectFactory_new(int32_t maxSizeSerialized, int32_t maxSizeDeserialized,
                                                     int32_t serializedDynamicAllocationThreshold,
                                                     int32_t deserializedDynamicAllocationThreshold,
                                                     const REDAFastBufferPoolProperty *poolProperty);
int QEXCdrTypeObjectFactory_initialize(QEXCdrTypeObjectFactory *self, int32_t maxSizeSerialized,
                                       int32_t maxSizeDeserialized, int32_t serializedDynamicAllocationThreshold,
                                       int32_t deserializedDynamicAllocationThreshold,
                                       const REDAFastBufferPoolProperty *poolProperty);
void QEXCdrTypeObjectFactory_delete(QEXCdrTypeObjectFactory *self);
int QEXCdrTypeObjectFactory_checkTypeObjectImpl(const QEXCdrTypeObject *typeObject);
QEXCdrTypeObject *QEXCdrTypeObjectFactory_createTypeObjectBuffer(QEXCdrTypeObjectFactory *self,
                                                                 int32_t deserializedSize, int forceDynamic);
// The type-id key is 16 bytes: the top-level type's identifier value, zero-filled.
QEXCdrTypeObject *QEXCdrTypeObjectFactory_deserializeTypeObject(QEXCdrTypeObjectFactory *self, unsigned char *typeIdKey,
                                                                QEXCdrStream *stream, void *context1, void *context2);
QEXCdrTypeObject *QEXCdrTypeObjectFactory_copyTypeObject(QEXCdrTypeObjectFactory *self, QEXCdrTypeObject *from,
                                                         int forceDynamic);
int QEXCdrTypeObjectFactory_deleteTypeObject(QEXCdrTypeObjectFactory *self, QEXCdrTypeObject *typeObject);
int32_t QEXCdrTypeObjectFactory_getTypeObjectDeserializedSize(QEXCdrTypeObjectFactory *self,
                                                              const QEXCdrTypeObject *typeObject);
QEXCdrTypeObject *QEXCdrTypeObjectFactory_createTypeObjectFromTypeCode(QEXCdrTypeObjectFactory *self,
                                                                       const QEXCdrTypeCode *typeCode);
QEXCdrTypeObject *QEXCdrTypeObjectFactory_createTypeObjectBufferFromTypeCode(QEXCdrTypeObjectFactory *self,
                                                                             unsigned char *typeIdKey,
                                                                             const QEXCdrTypeCode *typeCode);
char *QEXCdrTypeObjectFactory_getSerializationBuffer(QEXCdrTypeObjectFactory *self);
void QEXCdrTypeObjectFactory_returnSerializationBuffer(QEXCdrTypeObjectFactory *self, char *buffer);
