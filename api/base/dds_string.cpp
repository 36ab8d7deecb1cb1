/*
 * Allocates, copies, measures, replaces and frees the narrow and wide strings that DDS records
 * own. Narrow strings mostly go straight to the shared string and heap helpers, while the wide
 * ones are handled here, unit by unit up to a zero unit. The replace functions take the address of
 * the owner's pointer and may change it, so other copies of that pointer can go stale. Each string
 * must go back through the free function of its own width.
 */
#include "korvane/dds_string.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "api/base/api_log.h"
#include "containers/string.h"
#include "platform/heap.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_STRING;

// Whether value lies inside the old text, terminator included: such a replacement is moved to the
// front of the buffer, where a reallocation could move or free the block it lies in.
bool inside(const DDS_Wchar *old, size_t oldLength, const DDS_Wchar *value) {
  // The addresses are compared as integers because C++ leaves the order of pointers into unrelated
  // blocks unspecified.
  const uintptr_t begin = reinterpret_cast<uintptr_t>(old);
  const uintptr_t at = reinterpret_cast<uintptr_t>(value);
  // The upper end is included: for an old text of 3 units, old + 3 is its terminator, and a value
  // pointing there is an empty string inside the buffer.
  return at >= begin && at <= reinterpret_cast<uintptr_t>(old + oldLength);
}

// A new wide string of length units filled by copy from source; null after the out-of-resources
// message under method.
template <typename Source>
DDS_Wchar *duplicate(const char *method, size_t length, DDS_Wchar *(*copy)(DDS_Wchar *, const Source *),
                     const Source *source) {
  // The length leaves out the terminator, which the allocator adds room for and both copy
  // functions write.
  DDS_Wchar *s = DDS_Wstring_alloc(length);
  if (s == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_OUT_OF_RESOURCES_s, "allocating string");
    return nullptr;
  }
  return copy(s, source);
}

// Counts units before the zero unit; the caller must have ruled out null.
size_t wideLength(const DDS_Wchar *s) {
  size_t n = 0;
  while (s[n] != 0) {
    ++n;
  }
  return n;
}

}  // namespace

char *DDS_String_alloc(size_t length) {
  char *s = nullptr;
  return QEXOsapiHeap_allocateString(&s, length);
}

DDS_Boolean DDS_String_alloc_if_necessary(char **string_ptr, size_t length, const char *log_method_name,
                                          const char *log_field_name) {
  DDSLog_precondition(SUB, "DDS_String_alloc_if_necessary",
                      string_ptr == ((void *)0) || log_method_name == ((void *)0) || log_field_name == ((void *)0),
                      return DDS_BOOLEAN_FALSE);
  // An existing buffer is kept whatever its size, since length matters only for a new one. The
  // caller must know that the old buffer is large enough.
  if (*string_ptr != nullptr) {
    return DDS_BOOLEAN_TRUE;
  }
  *string_ptr = DDS_String_alloc(length);
  if (*string_ptr == nullptr) {
    DDSLog_error(SUB, log_method_name, &QEX_LOG_CREATION_FAILURE_s, log_field_name);
    return DDS_BOOLEAN_FALSE;
  }
  return DDS_BOOLEAN_TRUE;
}

char *DDS_String_dup(const char *string) { return REDAString_duplicate(string); }

void DDS_String_free(char *string) {
  if (string != nullptr) {
    QEXOsapiHeap_freeString(string);
  }
}

char *DDS_String_replace(char **string_ptr, const char *value) { return REDAString_replace(string_ptr, value); }

// The outcome depends on which side is null: without a buffer the value is duplicated and capacity
// is not looked at, with both the text is written into the existing buffer, and with no value the
// pointer is given up.
DDS_Boolean DDS_String_safe_replace(char **string_ptr, const char *value, size_t capacity,
                                    const char *log_method_name, const char *log_field_name) {
  DDSLog_precondition(SUB, "DDS_String_safe_replace",
                      string_ptr == ((void *)0) || log_method_name == ((void *)0) || log_field_name == ((void *)0),
                      return DDS_BOOLEAN_FALSE);
  if (*string_ptr == nullptr) {
    if (value != nullptr) {
      *string_ptr = DDS_String_dup(value);
    }
    return DDS_BOOLEAN_TRUE;
  }
  if (value != nullptr) {
    // The buffer keeps its size: a text that does not fit it (terminator included) is refused
    // and the buffer left as it was. An overlapping text is moved as a whole.
    const size_t bytes = strlen(value) + 1;
    // Capacity counts bytes with the terminator: a capacity of 4 takes "abc" and refuses "abcd",
    // which needs 5.
    if (bytes > capacity) {
      DDSLog_error(SUB, log_method_name, &DDS_LOG_OUT_OF_RESOURCES_s, log_field_name);
      return DDS_BOOLEAN_FALSE;
    }
    memmove(*string_ptr, value, bytes);
    return DDS_BOOLEAN_TRUE;
  }
  // The buffer is not freed on this path, only forgotten, so whoever has to release it needs a
  // pointer of its own. The warning is printed only when the log's level mask includes warnings.
  uint32_t submodules = 0;
  uint32_t levels = 0;
  DDS_Log_get_bitmaps(&submodules, &levels);
  if ((levels & QEXLog_LEVEL_WARNING) != 0) {
    QEXLog_printf("%s: potentially leaking %s (%d bytes)\n", log_method_name, log_field_name,
                  static_cast<int>(strlen(*string_ptr) + 1));
  }
  *string_ptr = nullptr;
  return DDS_BOOLEAN_TRUE;
}

DDS_Wchar *DDS_Wstring_alloc(size_t length) {
  DDS_Wchar *s = nullptr;
  // Adding the terminator to SIZE_MAX would wrap to a request for 0 units, so that length skips
  // the allocation and gives null.
  if (length != SIZE_MAX) {
    QEXOsapiHeap_allocateArray(&s, length + 1, "DDS_Wchar");
  }
  // Room for the 20 digits of the largest 64-bit length and the terminator. The length is logged
  // whether or not the allocation succeeded.
  char text[24];
  snprintf(text, sizeof text, "%zu", length);
  DDSLog_local(SUB, "DDS_Wstring_alloc", &DDS_LOG_ANY_s, text);
  return s;
}

DDS_UnsignedLong DDS_Wstring_length(const DDS_Wchar *string) {
  DDSLog_checkParameter(SUB, "DDS_Wstring_length", string == nullptr, "string", return 0);
  return static_cast<DDS_UnsignedLong>(wideLength(string));
}

DDS_Wchar *DDS_Wstring_copy(DDS_Wchar *dst, const DDS_Wchar *src) {
  DDSLog_checkParameter(SUB, "DDS_Wstring_copy", dst == nullptr, "dst", return nullptr);
  DDSLog_checkParameter(SUB, "DDS_Wstring_copy", src == nullptr, "src", return nullptr);
  // The added unit is the terminator, so dst needs room for one unit more than the length. memmove
  // allows source and destination to overlap.
  memmove(dst, src, (wideLength(src) + 1) * sizeof(DDS_Wchar));
  return dst;
}

DDS_Wchar *DDS_Wstring_copy_and_widen(DDS_Wchar *dst, const char *src) {
  DDSLog_checkParameter(SUB, "DDS_Wstring_copy_and_widen", dst == nullptr, "dst", return nullptr);
  DDSLog_checkParameter(SUB, "DDS_Wstring_copy_and_widen", src == nullptr, "src", return nullptr);
  // Each byte is the code point of its value (Latin-1), whatever the signedness of char.
  size_t i = 0;
  // The test comes after the copy so that the terminator is written too; an empty source still
  // stores one zero unit.
  do {
    dst[i] = static_cast<unsigned char>(src[i]);
  } while (src[i++] != '\0');
  return dst;
}

DDS_Wchar *DDS_Wstring_dup(const DDS_Wchar *string) {
  // A null source gives null without a message, so null alone does not prove that memory ran out.
  return string == nullptr ? nullptr : duplicate("DDS_Wstring_dup", wideLength(string), &DDS_Wstring_copy, string);
}

DDS_Wchar *DDS_Wstring_dup_and_widen(const char *string) {
  return string == nullptr ? nullptr
                           : duplicate("DDS_Wstring_dup_and_widen", strlen(string), &DDS_Wstring_copy_and_widen, string);
}

void DDS_Wstring_free(DDS_Wchar *string) {
  if (string != nullptr) {
    QEXOsapiHeap_freeArray(string);
  }
}

DDS_Wchar *DDS_Wstring_replace(DDS_Wchar **string_ptr, const DDS_Wchar *value) {
  DDSLog_checkParameter(SUB, "DDS_Wstring_replace", string_ptr == nullptr, "string_ptr", return nullptr);
  if (value == nullptr) {
    // A null value means no string: the old one is freed and the owner's pointer cleared. Null is
    // then the normal result and not a failure.
    DDS_Wstring_free(*string_ptr);
    *string_ptr = nullptr;
    return nullptr;
  }
  const size_t n = wideLength(value);
  DDS_Wchar *old = *string_ptr;
  // With the old text "hello" and a value pointing at its third unit, "llo" and its terminator, 4
  // units, move to the front. The block keeps its size and address.
  if (old != nullptr && inside(old, wideLength(old), value)) {
    // As for narrow strings: the new text is part of the old one.
    memmove(old, value, (n + 1) * sizeof(DDS_Wchar));
    return old;
  }
  // The heap works on this local pointer, so the owner's pointer changes only after success.
  DDS_Wchar *grown = old;
  if ((old == nullptr ? QEXOsapiHeap_allocateArray(&grown, n + 1, "DDS_Wchar")
                      : QEXOsapiHeap_reallocateArray(&grown, n + 1, "DDS_Wchar")) == nullptr) {
    DDSLog_error(SUB, "DDS_Wstring_replace", &DDS_LOG_OUT_OF_RESOURCES_s, "reallocating string");
    return nullptr;
  }
  // A value inside the old text was dealt with above, which keeps memcpy clear of that overlap and
  // keeps the reallocation from pulling the source away.
  memcpy(grown, value, (n + 1) * sizeof(DDS_Wchar));
  *string_ptr = grown;
  return grown;
}
