// Debug printing of samples: indentation, one line per primitive member, name lines of structured
// members, the formats of every primitive kind, arrays with indexed labels, and a hexadecimal dump.
// Everything goes to the logger's print output (QEXLog_printf).
#pragma once

#include <cstdint>

#include "cdr/stream.h"

// Element print functions: (element, label, indentation level).
typedef void (*QEXCdrTypePrintFunction)(const void *element, const char *name, int indent);
// The form printArrayEx passes: the element size as a fourth argument.
typedef void (*QEXCdrTypePrintExFunction)(const void *element, const char *name, int indent, uint32_t elementSize);

void QEXCdrType_printIndent(int indent);
const void *QEXCdrType_printPrimitivePreamble(const void *value, const char *name, int indent);
const void *QEXCdrType_printNonPrimitivePreamble(const void *value, const char *name, int indent);

void QEXCdrType_printBoolean(const void *value, const char *name, int indent);
void QEXCdrType_printChar(const void *value, const char *name, int indent);
void QEXCdrType_printOctet(const void *value, const char *name, int indent);
void QEXCdrType_printShort(const void *value, const char *name, int indent);
void QEXCdrType_printUnsignedShort(const void *value, const char *name, int indent);
void QEXCdrType_printLong(const void *value, const char *name, int indent);
void QEXCdrType_printEnum(const void *value, const char *name, int indent);
void QEXCdrType_printUnsignedLong(const void *value, const char *name, int indent);
void QEXCdrType_printLongLong(const void *value, const char *name, int indent);
void QEXCdrType_printUnsignedLongLong(const void *value, const char *name, int indent);
void QEXCdrType_printFloat(const void *value, const char *name, int indent);
void QEXCdrType_printDouble(const void *value, const char *name, int indent);
void QEXCdrType_printLongDouble(const void *value, const char *name, int indent);
void QEXCdrType_printWchar(const void *value, const char *name, int indent);
void QEXCdrType_printString(const void *value, const char *name, int indent);
void QEXCdrType_printWstring(const void *value, const char *name, int indent);
void QEXCdrType_printTime(const void *value, const char *name, int indent);
void QEXCdrType_printEnumOfKind(const void *value, const char *name, int indent, int memoryKind);
void QEXCdrType_printBitfield(const void *value, const char *name, int indent, int bitCount);
void QEXCdrType_printUnsignedBitfield(const void *value, const char *name, int indent, int bitCount);

void QEXCdrType_printArray(const void *array, uint32_t length, uint32_t elementSize, QEXCdrTypePrintFunction print,
                           const char *name, int indent);
void QEXCdrType_printPointerArray(const void *const *array, uint32_t length, QEXCdrTypePrintFunction print,
                                  const char *name, int indent);
void QEXCdrType_printStringArray(const void *array, uint32_t length, const char *name, int indent,
                                 int characterKind);
void QEXCdrType_printStringPointerArray(const void *const *array, uint32_t length, const char *name, int indent,
                                        int characterKind);
void QEXCdrType_printArrayEx(const void *array, uint32_t length, uint32_t elementSize, QEXCdrTypePrintExFunction print,
                             const char *name, int indent);
void QEXCdrType_printEnumArrayInline(const void *array, uint32_t length, const char *name, int indent,
                                     int memoryKind);
void QEXCdrType_printOctetsInline(const void *bytes, const char *name, int indent, uint32_t length);
uint32_t QEXCdrType_dumpHex(const char *prefix, const void *data, uint32_t length);
int QEXCdrType_isZero(const void *data, uint32_t length);
