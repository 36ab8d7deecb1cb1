// TypeObjects: the type descriptions that discovery exchanges. They are made from type codes and
// turned back into them, measured, serialized as plain big-endian CDR (no encapsulation header),
// read from a buffer, copied, compared for equality and assignability, and searched by type id in
// their libraries. A TypeObject is the core's own record; the function interface adds no fields.
//
// Failures are logged (TypeObject submodule) and reported by a null, false, 0 or ERROR result.
// Nothing here takes a lock: a factory is used by one thread at a time.
#pragma once

#include "korvane/cdr/type_code.h"
#include "korvane/dds_type_object_seq.h"
#include "korvane/dds_types.h"
#include "korvane/types/type_object.h"
#include "korvane/types/type_object_assignability.h"

using DDS_TypeCode = QEXCdrTypeCode;
using DDS_TypeObject = QEXCdrTypeObject;
using DDS_TypeObjectLibrary = QEXCdrTypeObjectTypeLibrary;
using DDS_TypeObjectAssignabilityProperty = QEXCdrTypeObjectAssignabilityProperty;

// Owns the buffer pools from which its TypeObjects come; they are released only through it.
struct DDS_TypeObjectFactory;

// Null (logged) when memory runs out.
DDS_TypeObjectFactory *DDS_TypeObjectFactory_new();
void DDS_TypeObjectFactory_delete(DDS_TypeObjectFactory *self);
// A copy in one factory buffer.
DDS_TypeObject *DDS_TypeObjectFactory_clone_typeobject(DDS_TypeObjectFactory *self,
                                                       const DDS_TypeObject *src_type_object);
// Reads one TypeObject (plain big-endian CDR) from length bytes.
DDS_TypeObject *DDS_TypeObjectFactory_create_typeobject_from_serialize_buffer(DDS_TypeObjectFactory *self,
                                                                              const char *ser_buffer,
                                                                              DDS_UnsignedLong length);
void DDS_TypeObjectFactory_delete_typeobject(DDS_TypeObjectFactory *self, DDS_TypeObject *type_object);

// The element of the library, or of a library nested in its modules, whose type has type_id; null
// when none has it. Nesting deeper than the core's depth bound is not searched.
DDS_TypeLibraryElement *DDS_TypeObjectLibrary_find_type(const DDS_TypeObjectLibrary *library,
                                                        const DDS_TypeId *type_id);

// A TypeObject of its own, released with DDS_TypeObject_delete.
DDS_TypeObject *DDS_TypeObject_create_from_typecode(const DDS_TypeCode *typecode);
// A new type code that belongs to the caller.
DDS_TypeCode *DDS_TypeObject_convert_to_typecode(DDS_TypeObject *self);
void DDS_TypeObject_delete(DDS_TypeObject *self);
// Bytes of the serialization from offset 0; 0 for a null self.
DDS_UnsignedLong DDS_TypeObject_get_serialized_size(const DDS_TypeObject *self);
// *ser_buffer_size: the capacity on entry, the bytes written on success (untouched on failure).
DDS_ReturnCode_t DDS_TypeObject_serialize(const DDS_TypeObject *self, char *ser_buffer,
                                          DDS_UnsignedLong *ser_buffer_size);
DDS_Boolean DDS_TypeObject_equals(const DDS_TypeObject *self, const DDS_TypeObject *other);
// Whether the type of self (a reader's) is assignable from the type of other (a writer's).
DDS_Boolean DDS_TypeObject_is_assignable(const DDS_TypeObject *self, const DDS_TypeObject *other);
DDS_Boolean DDS_TypeObject_is_assignable_w_property(const DDS_TypeObject *self, const DDS_TypeObject *other,
                                                    const DDS_TypeObjectAssignabilityProperty *property);
