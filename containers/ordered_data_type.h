// Ordered data types: the size, alignment, compare and print function of a table's key or area,
// and the ready-made functions for keys made of 32-bit words.
//
// Word keys are read as consecutive 32-bit words in host order from the start of the value; word 0
// is the most significant. The word compares return exactly -1, 0 or 1. The skip lists recognise
// compareUInt, compareDoubleUInt, compareTripleUInt, compareQuadUInt and compareSextUInt by address
// and evaluate them inline, so these must keep exactly this order.
#pragma once

#include <cstdint>

#include "containers/buffer.h"
#include "platform/log.h"

// Submodule bit of ordered data types in the containers module's mask pair.
constexpr uint32_t REDALog_SUBMODULE_ORDERED_DATA_TYPE = 0x80;

// Negative when a orders before b, 0 when equal, positive when after.
typedef int32_t (*REDAOrderedDataTypeCompareFunction)(const void *a, const void *b);
// Prints one value on one line (description may be null).
typedef void (*REDAOrderedDataTypePrintFunction)(const void *value, const char *description, int32_t indent);

struct REDAOrderedDataType {
  int32_t size;       // bytes of one value, 0 or more
  int32_t alignment;  // alignment of a value in bytes
  REDAOrderedDataTypeCompareFunction compareFnc;
  REDAOrderedDataTypePrintFunction printFnc;  // may be null
};

void REDAOrderedDataType_define(REDAOrderedDataType *dataType, int32_t size, int32_t alignment,
                                REDAOrderedDataTypeCompareFunction compareFnc,
                                REDAOrderedDataTypePrintFunction printFnc);
// The unsigned word compare for a key of 4, 8, 12, 16, 20 or 24 bytes; any other size logs and
// yields compareUnsupported.
REDAOrderedDataTypeCompareFunction REDAOrderedDataType_defineCompareFromSize(int32_t size);

int32_t REDAOrderedDataType_compareInt(const void *a, const void *b);
int32_t REDAOrderedDataType_compareUInt(const void *a, const void *b);
int32_t REDAOrderedDataType_compareDoubleInt(const void *a, const void *b);
int32_t REDAOrderedDataType_compareDoubleUInt(const void *a, const void *b);
int32_t REDAOrderedDataType_compareTripleInt(const void *a, const void *b);
int32_t REDAOrderedDataType_compareTripleUInt(const void *a, const void *b);
int32_t REDAOrderedDataType_compareQuadInt(const void *a, const void *b);
int32_t REDAOrderedDataType_compareQuadUInt(const void *a, const void *b);
int32_t REDAOrderedDataType_compareQuintInt(const void *a, const void *b);
int32_t REDAOrderedDataType_compareQuintUInt(const void *a, const void *b);
int32_t REDAOrderedDataType_compareSextUInt(const void *a, const void *b);
int32_t REDAOrderedDataType_compareNonupleUInt(const void *a, const void *b);
// A 64-bit sequence number: word 0 (the high word) signed, word 1 unsigned.
int32_t REDAOrderedDataType_compareSequenceNumber(const void *a, const void *b);
// Keys that hold a pointer or another pointer-sized handle: one unsigned pointer-wide word
// (a 32-bit word compare would cut 64-bit addresses and let two handles collide).
int32_t REDAOrderedDataType_comparePointer(const void *a, const void *b);
// Looks only at the pointers: null orders first, every set pointer equals every other.
int32_t REDAOrderedDataType_comparePresence(const void *a, const void *b);
// Logs and reports every pair as equal.
int32_t REDAOrderedDataType_compareUnsupported(const void *a, const void *b);

void REDAOrderedDataType_printUInt(const void *value, const char *description, int32_t indent);
void REDAOrderedDataType_printDoubleUInt(const void *value, const char *description, int32_t indent);
void REDAOrderedDataType_printTripleUInt(const void *value, const char *description, int32_t indent);
void REDAOrderedDataType_printQuadUInt(const void *value, const char *description, int32_t indent);
void REDAOrderedDataType_printQuintUInt(const void *value, const char *description, int32_t indent);
void REDAOrderedDataType_printNonupleUInt(const void *value, const char *description, int32_t indent);

// The word key as text in buffer->pointer: null, with the buffer untouched, when buffer->length
// is below the function's text size (11 characters per word); else buffer->length becomes that
// size.
char *REDAOrderedDataType_toStringUInt(const void *value, REDABuffer *buffer);
char *REDAOrderedDataType_toStringDoubleUInt(const void *value, REDABuffer *buffer);
char *REDAOrderedDataType_toStringTripleUInt(const void *value, REDABuffer *buffer);
char *REDAOrderedDataType_toStringQuadUInt(const void *value, REDABuffer *buffer);
char *REDAOrderedDataType_toStringQuintUInt(const void *value, REDABuffer *buffer);
char *REDAOrderedDataType_toStringNonupleUInt(const void *value, REDABuffer *buffer);

// An element of the array (sorted in ascending order of compareFnc) equal to key, or null.
void *REDAOrderedDataType_binarySearch(const void *key, const void *base, int32_t count, int32_t elementSize,
                                       REDAOrderedDataTypeCompareFunction compareFnc);
