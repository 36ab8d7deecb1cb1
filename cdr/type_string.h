// String members of samples: copying strings into members, string arrays, wide-string lengths, and
// the two string allocators of the CDR layer's own types. Narrow strings live in the heap's string
// form ("char"), wide strings in its array form ("QEXCdrWchar").
#pragma once

#include <cstdint>

#include "cdr/stream.h"

int QEXCdrType_copyStringEx(char **out, const char *in, uint32_t maximumLength, int allocateMemory);
int QEXCdrType_copyWstringEx(QEXCdrWchar **out, const QEXCdrWchar *in, uint32_t maximumLength, int allocateMemory);
int QEXCdrType_copyStringArrayEx(void *out, const void *in, uint32_t count, uint32_t maximumStringLength,
                                 int characterKind, int allocateMemory);
int QEXCdrType_copyStringArray(void *out, const void *in, uint32_t count, uint32_t maximumStringLength,
                               int characterKind);
int QEXCdrType_initStringArray(void *array, uint32_t count, uint32_t maximumStringLength, int characterKind);
int QEXCdrType_finalizeStringArray(void *array, uint32_t count, int characterKind);
uint32_t QEXCdrType_getWstringLength(const QEXCdrWchar *str);
uint32_t QEXCdrType_getCORBAWstringLength(const void *str, int memoryKind);

// A zero-filled string of length characters and its terminator; null when the heap fails.
char *QEXCdrType_allocString(uint32_t length);
// A zero-filled wide string of length characters and its terminator; null when the heap fails.
QEXCdrWchar *QEXCdrType_allocWstring(uint32_t length);
// The same two allocators under the names the TypeObject records use.
char *QEXCdrType_allocateString(uint32_t length);
QEXCdrWchar *QEXCdrType_allocateWstring(uint32_t length);

// Frees a narrow or wide string member allocated by the operations here.
void QEXCdrType_freeWstring(QEXCdrWchar *str);
