// The type library of a TypeObject: type identifiers, lookups by identifier and by name, alias
// resolution, scoped names, the constant primitive types, and the type identifier of a library
// element (the MD5 digest of its record serialized big-endian on a clean stream).
//
// TypeObjects received from peers may be malformed or cyclic: every walk here (module nesting,
// alias chains) gives up after QEX_CDR_TYPE_OBJECT_MAX_DEPTH levels.
//
// Results: integer booleans (1 true or success, 0 otherwise) or pointers that are null when nothing
// is found.
#pragma once

#include <cstdint>

#include "types/type_object.h"

// The deepest module nesting, alias chain, base-type chain and chain of nested type references that
// a walk over a TypeObject follows before it refuses the TypeObject.
constexpr int32_t QEX_CDR_TYPE_OBJECT_MAX_DEPTH = 32;

// The size of the scoped-name buffers of callers (255 characters and the terminator).
constexpr int32_t QEX_CDR_TYPE_OBJECT_QUALIFIED_NAME_SIZE = 256;

int QEXCdrTypeObjectTypeId_isPrimitive(const QEXCdrTypeObjectTypeId *self);
int QEXCdrTypeObjectTypeId_equals(const QEXCdrTypeObjectTypeId *self, const QEXCdrTypeObjectTypeId *other);

// The constant type record of a primitive kind 0 to 13 (flag final, type id {kind, kind}, no
// annotations), or null for any other kind. Never freed.
QEXCdrTypeObjectType *QEXCdrTypeObjectType_getPrimitiveType(QEXCdrTypeObjectTypeKind kind);

QEXCdrTypeObjectType *QEXCdrTypeObjectTypeLibraryElement_get_type(QEXCdrTypeObjectTypeLibraryElement *self);
int QEXCdrTypeObjectTypeLibraryElement_getTypeId(QEXCdrTypeObjectTypeLibraryElement *self, char *buffer,
                                                 int32_t bufferLength);
QEXCdrTypeObjectTypeLibraryElement *QEXCdrTypeObjectTypeLibrary_findElementByTypeId(
    QEXCdrTypeObjectTypeLibrary *self, const QEXCdrTypeObjectTypeId *typeId);
QEXCdrTypeObjectTypeLibraryElement *QEXCdrTypeObjectTypeLibrary_findElementByName(QEXCdrTypeObjectTypeLibrary *self,
                                                                                 const char *name);
int QEXCdrTypeObject_find_type_resolving_alias(QEXCdrTypeObject *self, const QEXCdrTypeObjectTypeId *typeId,
                                               QEXCdrTypeObjectTypeId *resolvedTypeId,
                                               QEXCdrTypeObjectTypeLibraryElement **element);
char *QEXCdrTypeObjectTypeLibrary_getFullyQualifiedTypeName(QEXCdrTypeObjectTypeLibrary *self, char *buffer,
                                                            int32_t bufferSize,
                                                            const QEXCdrTypeObjectTypeId *typeId);
int QEXCdrTypeObject_findQualifiedTypeName(QEXCdrTypeObjectTypeLibrary *library,
                                           const QEXCdrTypeObjectTypeId *typeId, int *nameTooLong, char *buffer,
                                           int32_t room);
int QEXCdrTypeObject_getQualifiedTypeName(QEXCdrTypeObject *self, char *buffer, int32_t room);
int QEXCdrTypeObjectTypeLibraryElement_isMutable(QEXCdrTypeObjectTypeLibraryElement *self);


// Size and serialization of a whole TypeObject: the TypeObject plug-in's, with the arguments
// passed on unchanged (discovery sizes the TypeObject parameter with encapsulation id 3 and
// registers the serializer as the parameter's).
uint32_t QEXCdrTypeObject_getSerializedSampleSize(void *endpointData, int includeEncapsulation,
                                                  uint16_t encapsulationId, uint32_t currentAlignment,
                                                  const QEXCdrTypeObject *typeObject);
int QEXCdrTypeObject_serialize(void *endpointData, const QEXCdrTypeObject *typeObject, QEXCdrStream *stream,
                               int serializeEncapsulation, uint16_t encapsulationId, int serializeSample,
                               void *endpointPluginQos);
