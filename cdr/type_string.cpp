#include "cdr/type_string.h"

#include "platform/heap.h"

#define QEXCDR_TYPE_PRECONDITION(METHOD, COND, ACTION) QEXCdr_precondition(METHOD, COND, ACTION)

namespace {

QEXCdrWchar *allocateWchars(QEXCdrWchar **out, size_t count) {
  return QEXOsapiHeap_allocateArray(out, count, "QEXCdrWchar");
}

}  // namespace

int QEXCdrType_copyStringEx(char **out, const char *in, uint32_t maximumLength, int allocateMemory) {
  QEXCDR_TYPE_PRECONDITION("QEXCdrType_copyStringEx", in == nullptr, return 0);
  QEXCDR_TYPE_PRECONDITION("QEXCdrType_copyStringEx", out == nullptr, return 0);
  size_t length = strlen(in);
  if (allocateMemory) {
    if (*out == nullptr) {
      QEXOsapiHeap_allocateString(out, length);
    } else {
      QEXOsapiHeap_reallocateString(out, length);
    }
    if (*out == nullptr) {
      return 0;
    }
  }
  if (length + 1 <= maximumLength && *out != nullptr) {
    memcpy(*out, in, length + 1);
    return 1;
  }
  return 0;
}

int QEXCdrType_copyWstringEx(QEXCdrWchar **out, const QEXCdrWchar *in, uint32_t maximumLength, int allocateMemory) {
  QEXCDR_TYPE_PRECONDITION("QEXCdrType_copyWstringEx", in == nullptr, return 0);
  QEXCDR_TYPE_PRECONDITION("QEXCdrType_copyWstringEx", out == nullptr, return 0);
  uint32_t length = QEXCdrType_getWstringLength(in);
  if (allocateMemory) {
    if (*out != nullptr) {
      QEXOsapiHeap_freeArray(*out);
      *out = nullptr;
    }
    if (allocateWchars(out, static_cast<size_t>(length) + 1) == nullptr) {
      return 0;
    }
  }
  if (static_cast<uint64_t>(length) + 1 > maximumLength || *out == nullptr) {
    return 0;
  }
  memcpy(*out, in, (static_cast<size_t>(length) + 1) * sizeof(QEXCdrWchar));
  return 1;
}

int QEXCdrType_copyStringArrayEx(void *out, const void *in, uint32_t count, uint32_t maximumStringLength,
                                 int characterKind, int allocateMemory) {
  QEXCDR_TYPE_PRECONDITION("QEXCdrType_copyStringArrayEx", out == nullptr, return 0);
  QEXCDR_TYPE_PRECONDITION("QEXCdrType_copyStringArrayEx", in == nullptr, return 0);
  for (uint32_t i = 0; i < count; ++i) {
    int ok;
    if (characterKind == 1) {
      ok = QEXCdrType_copyWstringEx(&static_cast<QEXCdrWchar **>(out)[i],
                                    static_cast<QEXCdrWchar *const *>(in)[i], maximumStringLength, allocateMemory);
    } else {
      ok = QEXCdrType_copyStringEx(&static_cast<char **>(out)[i], static_cast<char *const *>(in)[i],
                                   maximumStringLength, allocateMemory);
    }
    if (!ok) {
      return 0;
    }
  }
  return 1;
}

int QEXCdrType_copyStringArray(void *out, const void *in, uint32_t count, uint32_t maximumStringLength,
                               int characterKind) {
  return QEXCdrType_copyStringArrayEx(out, in, count, maximumStringLength, characterKind, 0);
}

int QEXCdrType_initStringArray(void *array, uint32_t count, uint32_t maximumStringLength, int characterKind) {
  QEXCDR_TYPE_PRECONDITION("QEXCdrType_initStringArray", array == nullptr, return 0);
  QEXCDR_TYPE_PRECONDITION("QEXCdrType_initStringArray", maximumStringLength<1, return 0);
  void **slots = static_cast<void **>(array);
  for (uint32_t i = 0; i < count; ++i) {
    slots[i] = nullptr;
  }
  for (uint32_t i = 0; i < count; ++i) {
    void *p = nullptr;
    if (characterKind == 1) {
      QEXCdrWchar *w = nullptr;
      p = allocateWchars(&w, maximumStringLength);
    } else {
      char *s = nullptr;
      p = QEXOsapiHeap_allocateString(&s, static_cast<size_t>(maximumStringLength) - 1);
    }
    if (p == nullptr) {
      QEXCdrType_finalizeStringArray(array, count, characterKind);
      return 0;
    }
    slots[i] = p;
  }
  return 1;
}

int QEXCdrType_finalizeStringArray(void *array, uint32_t count, int characterKind) {
  QEXCDR_TYPE_PRECONDITION("QEXCdrType_finalizeStringArray", array == nullptr, return 0);
  void **slots = static_cast<void **>(array);
  for (uint32_t i = 0; i < count; ++i) {
    if (slots[i] != nullptr) {
      if (characterKind == 1) {
        QEXOsapiHeap_freeArray(slots[i]);
      } else {
        QEXOsapiHeap_freeString(static_cast<char *>(slots[i]));
      }
      slots[i] = nullptr;
    }
  }
  return 1;
}

uint32_t QEXCdrType_getWstringLength(const QEXCdrWchar *str) {
  QEXCDR_TYPE_PRECONDITION("QEXCdrType_getWstringLength", str == nullptr, return 0);
  uint32_t n = 0;
  while (str[n] != 0) {
    ++n;
  }
  return n;
}

uint32_t QEXCdrType_getCORBAWstringLength(const void *str, int memoryKind) {
  QEXCDR_TYPE_PRECONDITION("QEXCdrType_getCORBAWstringLength", str == nullptr, return 0);
  if (memoryKind == QEX_CDR_UNSIGNED_LONG_TYPE) {
    return QEXCdrType_getWstringLength(static_cast<const QEXCdrWchar *>(str));
  }
  const uint16_t *s = static_cast<const uint16_t *>(str);
  uint32_t n = 0;
  while (s[n] != 0) {
    ++n;
  }
  return n;
}

char *QEXCdrType_allocString(uint32_t length) {
  char *s = nullptr;
  QEXOsapiHeap_allocateString(&s, length);
  return s;
}

QEXCdrWchar *QEXCdrType_allocWstring(uint32_t length) {
  QEXCdrWchar *w = nullptr;
  QEXOsapiHeap_allocateArray(&w, static_cast<size_t>(length) + 1, "DDS_Wchar");
  return w;
}

char *QEXCdrType_allocateString(uint32_t length) { return QEXCdrType_allocString(length); }

QEXCdrWchar *QEXCdrType_allocateWstring(uint32_t length) { return QEXCdrType_allocWstring(length); }

void QEXCdrType_freeWstring(QEXCdrWchar *str) { QEXOsapiHeap_freeArray(str); }
