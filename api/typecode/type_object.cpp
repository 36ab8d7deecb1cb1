// The TypeObject interface over the core's TypeObject operations.
#include "api/typecode/type_object.h"

#include "api/base/api_log.h"
#include "cdr/stream.h"
#include "platform/heap.h"
#include "types/type_library.h"
#include "types/type_object_assignability.h"
#include "types/type_object_conversion.h"
#include "types/type_object_factory.h"

// Puts a checked and logged interface in front of the core's TypeObject functions: a call tests
// its pointers, forwards to the core and turns the outcome into a pointer, a size, a DDS_Boolean
// or a return code. Objects made through a factory are handed back to a factory with
// DDS_TypeObjectFactory_delete_typeobject, while one made straight from a type code goes to
// DDS_TypeObject_delete. Serialized bytes pass through one stream setup for both reading and
// writing, so the two directions agree on byte order. Failures are logged here and reach the
// caller as null, zero, false or an error code.
struct DDS_TypeObjectFactory {
  QEXCdrTypeObjectFactory *factory;
};

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_TYPE_OBJECT;

// The core's operations take their TypeObjects as changeable; these read them only.
QEXCdrTypeObject *mutableOf(const DDS_TypeObject *t) { return const_cast<QEXCdrTypeObject *>(t); }

// A big-endian stream over a caller's buffer.
void setStream(QEXCdrStream *stream, char *buffer, int32_t length) {
  // The stream is an uninitialized local in both callers, so init must run before the buffer and
  // byte order are set on it.
  QEXCdrStream_init(stream);
  QEXCdrStream_set(stream, buffer, length);
  // The order is set explicitly instead of being left to the host, and because reading and writing
  // both come through here they cannot drift apart.
  QEXCdrStream_setEndian(stream, QEX_CDR_BIG_ENDIAN);
}

}  // namespace

DDS_TypeObjectFactory *DDS_TypeObjectFactory_new() {
  static const char *const METHOD = "DDS_TypeObjectFactory_new";
  DDS_TypeObjectFactory *self = nullptr;
  if (QEXOsapiHeap_allocateStructure(&self, "struct DDS_TypeObjectFactory") == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "TypeObject factory");
    return nullptr;
  }
  self->factory = QEXCdrTypeObjectFactory_new(0, -1, 0, 0, nullptr);
  if (self->factory == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "TypeObject factory");
    // A wrapper without a core factory is never handed out: it is freed and null is returned. The
    // other functions rely on this when they use self->factory without testing it.
    QEXOsapiHeap_freeStructure(self);
    return nullptr;
  }
  return self;
}

void DDS_TypeObjectFactory_delete(DDS_TypeObjectFactory *self) {
  DDSLog_checkParameter(SUB, "DDS_TypeObjectFactory_delete", self == nullptr, "self", return);
  // The core factory is reached through self, so it has to go before the structure that holds its
  // pointer.
  QEXCdrTypeObjectFactory_delete(self->factory);
  QEXOsapiHeap_freeStructure(self);
}

DDS_TypeObject *DDS_TypeObjectFactory_clone_typeobject(DDS_TypeObjectFactory *self,
                                                       const DDS_TypeObject *src_type_object) {
  static const char *const METHOD = "DDS_TypeObjectFactory_clone_typeobject";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, src_type_object == nullptr, "src_type_object", return nullptr);
  // A failed copy is only logged here; the null then leaves through the common return, so the
  // caller must test the result.
  DDS_TypeObject *copy = QEXCdrTypeObjectFactory_copyTypeObject(self->factory, mutableOf(src_type_object), 1);
  if (copy == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "TypeObject");
  }
  return copy;
}

DDS_TypeObject *DDS_TypeObjectFactory_create_typeobject_from_serialize_buffer(DDS_TypeObjectFactory *self,
                                                                              const char *ser_buffer,
                                                                              DDS_UnsignedLong length) {
  static const char *const METHOD = "DDS_TypeObjectFactory_create_typeobject_from_serialize_buffer";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, ser_buffer == nullptr, "ser_buffer", return nullptr);
  // The stream's length is signed: a length beyond it cannot be a TypeObject we would read.
  if (length > static_cast<DDS_UnsignedLong>(INT32_MAX)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_DESERIALIZATION_ERROR_s, "TypeObject");
    return nullptr;
  }
  QEXCdrStream stream;
  // The range check above makes this cast exact: 0x7FFFFFFF stays 2147483647, while 0x80000000
  // would have turned negative. A length of zero is not stopped here and is left to the
  // deserializer. The const is cast away because the stream setup shared with serialization takes
  // a changeable buffer.
  setStream(&stream, const_cast<char *>(ser_buffer), static_cast<int32_t>(length));
  DDS_TypeObject *t = QEXCdrTypeObjectFactory_deserializeTypeObject(self->factory, nullptr, &stream, nullptr, nullptr);
  if (t == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_DESERIALIZATION_ERROR_s, "TypeObject");
  }
  return t;
}

void DDS_TypeObjectFactory_delete_typeobject(DDS_TypeObjectFactory *self, DDS_TypeObject *type_object) {
  static const char *const METHOD = "DDS_TypeObjectFactory_delete_typeobject";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return);
  DDSLog_checkParameter(SUB, METHOD, type_object == nullptr, "type_object", return);
  // The function returns nothing, so the log entry is the only sign this function gives that the
  // deletion failed.
  if (!QEXCdrTypeObjectFactory_deleteTypeObject(self->factory, type_object)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_DELETE_FAILURE_s, "TypeObject");
  }
}

// Null has two meanings: a missing argument, which is logged, or a search without a result, which
// this function does not log. A caller can therefore probe for an id without raising an error
// here.
DDS_TypeLibraryElement *DDS_TypeObjectLibrary_find_type(const DDS_TypeObjectLibrary *library,
                                                        const DDS_TypeId *type_id) {
  static const char *const METHOD = "DDS_TypeObjectLibrary_find_type";
  DDSLog_checkParameter(SUB, METHOD, library == nullptr, "library", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, type_id == nullptr, "type_id", return nullptr);
  // Libraries come from peers: the core's search stops at its depth bound.
  return QEXCdrTypeObjectTypeLibrary_findElementByTypeId(const_cast<DDS_TypeObjectLibrary *>(library), type_id);
}

// A null element is accepted silently, so the result of DDS_TypeObjectLibrary_find_type can be
// passed in without a test in between.
QEXCdrTypeObjectType *DDS_TypeObjectLibraryElement_get_typeI(DDS_TypeLibraryElement *element) {
  return element == nullptr ? nullptr : QEXCdrTypeObjectTypeLibraryElement_get_type(element);
}

// No factory takes part here, so the result is released with DDS_TypeObject_delete, as
// DDS_TypeCode_get_type_object_serialized_size does.
DDS_TypeObject *DDS_TypeObject_create_from_typecode(const DDS_TypeCode *typecode) {
  static const char *const METHOD = "DDS_TypeObject_create_from_typecode";
  DDSLog_checkParameter(SUB, METHOD, typecode == nullptr, "typecode", return nullptr);
  DDS_TypeObject *t = QEXCdrTypeObject_createFromTypeCode(nullptr, typecode);
  if (t == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_FAILURE_s, "TypeObject");
  }
  return t;
}

DDS_TypeCode *DDS_TypeObject_convert_to_typecode(DDS_TypeObject *self) {
  static const char *const METHOD = "DDS_TypeObject_convert_to_typecode";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDS_TypeCode *tc = nullptr;
  // The new type code arrives through tc, but the returned flag decides whether it is handed on.
  if (!QEXCdrTypeObject_convertToTypeCode(self, &tc)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_FAILURE_s, "TypeCode");
    return nullptr;
  }
  return tc;
}

void DDS_TypeObject_delete(DDS_TypeObject *self) {
  DDSLog_checkParameter(SUB, "DDS_TypeObject_delete", self == nullptr, "self", return);
  // Two steps are needed: the first tears down the object's contents, the second frees the
  // structure itself. They cannot be swapped, since the contents are reached through self.
  QEXCdrTypeObject_destroyTypeObject(self);
  QEXOsapiHeap_freeStructure(self);
}

DDS_UnsignedLong DDS_TypeObject_get_serialized_size(const DDS_TypeObject *self) {
  // Zero stands for a null argument, so a caller that sizes a buffer from this result should treat
  // zero as a failure.
  DDSLog_checkParameter(SUB, "DDS_TypeObject_get_serialized_size", self == nullptr, "self", return 0);
  return QEXCdrTypeObject_getSerializedSampleSize(nullptr, 0, 0, 0, self);
}

// The size parameter works both ways: on entry it holds the buffer's capacity, and on success it
// is overwritten with the bytes used. With a capacity of 1024 and an object that takes 300 bytes,
// it comes back as 300. On failure it keeps the value the caller gave.
DDS_ReturnCode_t DDS_TypeObject_serialize(const DDS_TypeObject *self, char *ser_buffer,
                                          DDS_UnsignedLong *ser_buffer_size) {
  static const char *const METHOD = "DDS_TypeObject_serialize";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_ERROR);
  DDSLog_checkParameter(SUB, METHOD, ser_buffer == nullptr, "ser_buffer", return DDS_RETCODE_ERROR);
  DDSLog_checkParameter(SUB, METHOD, ser_buffer_size == nullptr, "ser_buffer_size", return DDS_RETCODE_ERROR);
  // A capacity beyond the stream's signed length is used up to what the stream can address.
  const int32_t capacity =
      *ser_buffer_size > static_cast<DDS_UnsignedLong>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(*ser_buffer_size);
  QEXCdrStream stream;
  setStream(&stream, ser_buffer, capacity);
  // Asks for zeros in the gaps skipped for alignment; otherwise those bytes would keep whatever
  // the caller's buffer held before.
  QEXCdrStream_setZeroOnAlign(&stream, 1);
  if (!QEXCdrTypeObject_serialize(nullptr, self, &stream, 0, 0, 1, nullptr)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SERIALIZATION_ERROR_s, "TypeObject");
    return DDS_RETCODE_ERROR;
  }
  *ser_buffer_size = static_cast<DDS_UnsignedLong>(QEXCdrStream_getCurrentPositionOffset(&stream));
  return DDS_RETCODE_OK;
}

DDS_Boolean DDS_TypeObject_equals(const DDS_TypeObject *self, const DDS_TypeObject *other) {
  static const char *const METHOD = "DDS_TypeObject_equals";
  // False is also the answer for a null argument, so it does not by itself prove that two types
  // differ.
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_BOOLEAN_FALSE);
  DDSLog_checkParameter(SUB, METHOD, other == nullptr, "other", return DDS_BOOLEAN_FALSE);
  return QEXCdrTypeObject_equalsNoLog(mutableOf(self), mutableOf(other)) ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

DDS_Boolean DDS_TypeObject_is_assignable(const DDS_TypeObject *self, const DDS_TypeObject *other) {
  static const char *const METHOD = "DDS_TypeObject_is_assignable";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_BOOLEAN_FALSE);
  DDSLog_checkParameter(SUB, METHOD, other == nullptr, "other", return DDS_BOOLEAN_FALSE);
  // Assignability is not symmetric, so self and other must be forwarded in this order.
  return QEXCdrTypeObject_is_assignable(mutableOf(self), mutableOf(other)) ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

DDS_Boolean DDS_TypeObject_is_assignable_w_property(const DDS_TypeObject *self, const DDS_TypeObject *other,
                                                    const DDS_TypeObjectAssignabilityProperty *property) {
  static const char *const METHOD = "DDS_TypeObject_is_assignable_w_property";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_BOOLEAN_FALSE);
  DDSLog_checkParameter(SUB, METHOD, other == nullptr, "other", return DDS_BOOLEAN_FALSE);
  // A null property is refused instead of being read as a request for defaults; a caller without a
  // property uses DDS_TypeObject_is_assignable.
  DDSLog_checkParameter(SUB, METHOD, property == nullptr, "property", return DDS_BOOLEAN_FALSE);
  return QEXCdrTypeObject_is_assignable_w_property(mutableOf(self), mutableOf(other), property) ? DDS_BOOLEAN_TRUE
                                                                                               : DDS_BOOLEAN_FALSE;
}
