// Conversions between TypeCodes and TypeObjects.
//
// From a TypeCode: a depth-first walk that adds one library element for each constructed type
// (named types in the modules of their scoped names, unnamed ones at the top level under generated
// names), reuses a type already present under the same name, and gives every element its type
// identifier once the types it refers to have theirs. Every block of the result is a separate heap
// block, freed by QEXCdrTypeObject_destroyTypeObject.
//
// To a TypeCode: a tree of static TypeCode records, each nested type in its own record (primitives
// are the shared constants). TypeObjects come from peers: a conversion that nests deeper than the
// depth cap, or that would make more than QEX_CDR_TYPE_OBJECT_CONVERSION_MAX_NODES records (a type
// that refers to another several times is converted each time), is refused.
#pragma once

#include <cstdint>

#include "cdr/type_code.h"
#include "types/type_object.h"

// The most TypeCode records one conversion of a TypeObject makes.
constexpr int32_t QEX_CDR_TYPE_OBJECT_CONVERSION_MAX_NODES = 10000;
// The longest TypeCode name taken into a TypeObject, and the size of the name buffers.
constexpr int32_t QEX_CDR_TYPE_OBJECT_TYPE_CODE_NAME_MAX_LENGTH = 257;

// TypeCode to TypeObject.
QEXCdrTypeObject *QEXCdrTypeObject_createFromTypeCode(QEXCdrTypeObject *self, const QEXCdrTypeCode *typeCode);
void QEXCdrTypeObject_destroyTypeObject(QEXCdrTypeObject *self);
QEXCdrTypeObjectType *QEXCdrTypeObject_assertTypeFromTypeCode(QEXCdrTypeObject *self, int *supported,
                                                              int32_t *memberCount, const QEXCdrTypeCode *typeCode,
                                                              char *buffer, int32_t bufferLength);
QEXCdrTypeObjectModule *QEXCdrTypeObject_assertModule(QEXCdrTypeObjectTypeLibrary *library, const char *moduleName);
int QEXCdrTypeObject_fillType(QEXCdrTypeObjectTypeLibraryElement *libraryElement, const QEXCdrTypeCode *tc,
                              char *buffer, int32_t bufferLength);
// typeName holds QEX_CDR_TYPE_OBJECT_TYPE_CODE_NAME_MAX_LENGTH characters and the terminator.
int QEXCdrTypeObject_getNameFromTypeCode(char *typeName, const QEXCdrTypeCode *typeCode, int scoped);
int QEXCdrTypeObject_getPrimitiveType(QEXCdrTypeObjectType **type, const QEXCdrTypeCode *typeCode);

// TypeObject to TypeCode.
int QEXCdrTypeObject_convertToTypeCode(QEXCdrTypeObject *self, QEXCdrTypeCode **typeCode);
int QEXCdrTypeObjectTypeLibrary_convertElementToTypeCode(QEXCdrTypeObjectTypeLibrary *self, QEXCdrTypeCode *typeCode,
                                                         const QEXCdrTypeObjectTypeId *typeId);
int QEXCdrTypeObject_get_primitive_typecode(QEXCdrTypeCode **primitiveTypeCode, const QEXCdrTypeObjectTypeId *typeId);
void QEXCdrTypeObjectType_setTypeCodeExtensibilityFlag(const QEXCdrTypeObjectTypeFlag *self, QEXCdrTypeCode *typeCode);
