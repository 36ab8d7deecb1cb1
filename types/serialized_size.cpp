// Serialized sizes of arrays and sequences of strings and of non-primitive elements.
#include "types/serialized_size.h"

#include <cstring>

#include "cdr/type_string.h"

namespace {

constexpr uint64_t LIMIT = UINT32_MAX;

uint64_t pad4(uint64_t x) { return (4 - (x & 3)) & 3; }

int fail(const char *method, const char *text) {
  QEXCdrLog_preconditionFailed(method, text);
  return 0;
}

// The 32-bit result of a 64-bit sum started at ca: 0 when the end does not fit.
uint32_t result(uint64_t ca, uint64_t size, bool ok) {
  return ok && ca + size <= LIMIT ? static_cast<uint32_t>(size) : 0;
}

// Current size of length elements; element(i, alignment) gives element i's size from there.
template <typename Element>
bool sumElements(uint64_t ca, uint32_t length, Element element, uint64_t *out) {
  uint64_t s = 0;
  for (uint32_t i = 0; i < length; ++i) {
    if (ca + s > LIMIT) {
      return false;
    }
    uint32_t size = 0;
    if (!element(i, static_cast<uint32_t>(ca + s), &size)) {
      return false;
    }
    s += size;
  }
  *out = s;
  return ca + s <= LIMIT;
}

// Maximum size of length elements whose size depends only on their start modulo 8: the sizes repeat
// with a period of at most 8 elements, found with the phase table and extrapolated.
template <typename Element>
bool maxElements(uint64_t ca, uint32_t length, Element element, uint64_t *out) {
  int64_t firstIndex[8];
  uint64_t sizeAt[8] = {};
  for (int64_t &f : firstIndex) f = -1;
  uint64_t i = 0, s = 0;
  unsigned phase = static_cast<unsigned>(ca % 8);
  auto step = [&]() {
    if (ca + s > LIMIT) {
      return false;
    }
    s += element(static_cast<uint32_t>(ca + s));
    ++i;
    phase = static_cast<unsigned>((ca + s) % 8);
    return true;
  };
  while (firstIndex[phase] == -1 && i < length) {
    firstIndex[phase] = static_cast<int64_t>(i);
    sizeAt[phase] = s;
    if (!step()) {
      return false;
    }
  }
  if (i < length) {
    const uint64_t p = i - static_cast<uint64_t>(firstIndex[phase]);
    const uint64_t q = s - sizeAt[phase];
    const uint64_t r = (length - i) / p;
    if (q != 0 && r > (LIMIT - s) / q) {
      return false;
    }
    s += q * r;
    i += p * r;
  }
  while (i < length) {
    if (!step()) {
      return false;
    }
  }
  *out = s;
  return ca + s <= LIMIT;
}

bool nonPrimitiveArray(uint64_t ca, uint32_t length, uint32_t elementSize,
                       PRESTypePluginGetSerializedSampleSizeFunction fn, int include, QEXEncapsulationId encapsulationId,
                       const void *in, void *endpointData, uint64_t *out) {
  const char *base = static_cast<const char *>(in);
  return sumElements(ca, length,
                     [&](uint32_t i, uint32_t alignment, uint32_t *size) {
                       *size = fn(endpointData, include, encapsulationId, alignment,
                                  base + static_cast<size_t>(i) * elementSize);
                       return true;
                     },
                     out);
}

bool nonPrimitivePointerArray(const char *method, uint64_t ca, uint32_t length,
                              PRESTypePluginGetSerializedSampleSizeFunction fn, int include,
                              QEXEncapsulationId encapsulationId, const void *const *in, void *endpointData,
                              uint64_t *out) {
  return sumElements(ca, length,
                     [&](uint32_t i, uint32_t alignment, uint32_t *size) {
                       if (in[i] == nullptr) {
                         return fail(method, "in[i] == ((void *)0)") != 0;
                       }
                       *size = fn(endpointData, include, encapsulationId, alignment, in[i]);
                       return true;
                     },
                     out);
}

// One string from alignment: n characters (wide: 4 bytes each) with or without the terminator.
uint64_t stringSize(uint64_t alignment, uint64_t characters, bool wide, bool terminated) {
  const uint64_t unit = wide ? 4 : 1;
  return pad4(alignment) + 4 + unit * (characters + (terminated ? 1 : 0));
}

bool stringArray(const char *method, uint64_t ca, uint32_t length, const void *in, QEXCdrPrimitiveType type,
                 uint64_t *out) {
  const bool wide = type == QEX_CDR_WCHAR_TYPE;
  return sumElements(ca, length,
                     [&](uint32_t i, uint32_t alignment, uint32_t *size) {
                       uint64_t n = 0;
                       if (wide) {
                         const QEXCdrWchar *text = static_cast<const QEXCdrWchar *const *>(in)[i];
                         if (text == nullptr) {
                           return fail(method, "((const QEXCdrWchar **)in)[i] == ((void *)0)") != 0;
                         }
                         n = QEXCdrType_getWstringLength(text);
                       } else {
                         const char *text = static_cast<const char *const *>(in)[i];
                         if (text == nullptr) {
                           return fail(method, "((const QEXCdrChar **)in)[i] == ((void *)0)") != 0;
                         }
                         n = strlen(text);
                       }
                       uint64_t s = stringSize(alignment, n, wide, true);
                       if (s > LIMIT) {
                         return false;
                       }
                       *size = static_cast<uint32_t>(s);
                       return true;
                     },
                     out);
}

bool stringPointerArray(const char *method, uint64_t ca, uint32_t length, const void *in, QEXCdrPrimitiveType type,
                        uint64_t *out) {
  const bool wide = type == QEX_CDR_WCHAR_TYPE;
  return sumElements(ca, length,
                     [&](uint32_t i, uint32_t alignment, uint32_t *size) {
                       const void *holder = static_cast<const void *const *>(in)[i];
                       if (holder == nullptr) {
                         return fail(method, wide ? "wcharStringPtr == ((void *)0)" : "charStringPtr == ((void *)0)") !=
                                0;
                       }
                       uint64_t s;
                       if (wide) {
                         const QEXCdrWchar *text = *static_cast<const QEXCdrWchar *const *>(holder);
                         s = text == nullptr ? stringSize(alignment, 1, true, false)
                                             : stringSize(alignment, QEXCdrType_getWstringLength(text), true, true);
                       } else {
                         const char *text = *static_cast<const char *const *>(holder);
                         // A null string counts its length word only.
                         s = text == nullptr ? stringSize(alignment, 0, false, false)
                                             : stringSize(alignment, strlen(text), false, true);
                       }
                       if (s > LIMIT) {
                         return false;
                       }
                       *size = static_cast<uint32_t>(s);
                       return true;
                     },
                     out);
}

bool stringArrayMax(uint64_t ca, uint32_t length, uint32_t maximumStringLength, QEXCdrPrimitiveType type,
                    uint64_t *out) {
  if (length == 0) {
    *out = 0;
    return true;
  }
  const uint64_t w = type == QEX_CDR_WCHAR_TYPE ? 4ull * maximumStringLength : maximumStringLength;
  const uint64_t a = pad4(ca) + 4 + w;
  // Every string after the first starts at the same position modulo 4.
  const uint64_t b = pad4(ca + a) + 4 + w;
  const uint64_t rest = static_cast<uint64_t>(length - 1);
  if (rest != 0 && b > (LIMIT - a) / rest) {
    return false;
  }
  *out = a + b * rest;
  return ca + *out <= LIMIT;
}

}  // namespace

uint32_t QEXCdrType_getNonPrimitiveArraySerializedSize(
    uint32_t currentAlignment, uint32_t length, uint32_t elementSize,
    PRESTypePluginGetSerializedSampleSizeFunction getSerializedSampleSizeFunction, int includeEncapsulation,
    QEXEncapsulationId encapsulationId, const void *in, void *endpointData) {
  QEXCdr_precondition("QEXCdrType_getNonPrimitiveArraySerializedSize",
                      in == ((void *)0) || getSerializedSampleSizeFunction == ((void *)0), return 0);
  uint64_t s = 0;
  bool ok = nonPrimitiveArray(currentAlignment, length, elementSize, getSerializedSampleSizeFunction,
                              includeEncapsulation, encapsulationId, in, endpointData, &s);
  return result(currentAlignment, s, ok);
}

uint32_t QEXCdrStream_getNonPrimitivePointerArraySerializedSize(
    uint32_t currentAlignment, uint32_t length, uint32_t elementSize,
    PRESTypePluginGetSerializedSampleSizeFunction getSerializedSampleSizeFunction, int includeEncapsulation,
    QEXEncapsulationId encapsulationId, const void *const *in, void *endpointData) {
  static const char *const METHOD = "QEXCdrStream_getNonPrimitivePointerArraySerializedSize";
  (void)elementSize;
  QEXCdr_precondition(METHOD, (in == ((void *)0) && length > 0) || getSerializedSampleSizeFunction == ((void *)0),
                      return 0);
  uint64_t s = 0;
  bool ok = nonPrimitivePointerArray(METHOD, currentAlignment, length, getSerializedSampleSizeFunction,
                                     includeEncapsulation, encapsulationId, in, endpointData, &s);
  return result(currentAlignment, s, ok);
}

uint32_t QEXCdrStream_getNonPrimitiveSequenceSerializedSize(
    uint32_t currentAlignment, uint32_t length, uint32_t elementSize,
    PRESTypePluginGetSerializedSampleSizeFunction getSerializedSampleSizeFunction, int includeEncapsulation,
    QEXEncapsulationId encapsulationId, const void *in, void *endpointData) {
  static const char *const METHOD = "QEXCdrStream_getNonPrimitiveSequenceSerializedSize";
  QEXCdr_precondition(METHOD, in == ((void *)0) && length > 0, return 0);
  QEXCdr_precondition(METHOD, getSerializedSampleSizeFunction == ((void *)0), return 0);
  const uint64_t h = pad4(currentAlignment) + 4;
  uint64_t s = 0;
  // A failing element fails the sequence: its length bytes alone would size buffers too small.
  bool ok = length == 0 || nonPrimitiveArray(currentAlignment + h, length, elementSize,
                                             getSerializedSampleSizeFunction, includeEncapsulation, encapsulationId,
                                             in, endpointData, &s);
  return result(currentAlignment, h + s, ok);
}

uint32_t QEXCdrStream_getNonPrimitivePointerSequenceSerializedSize(
    uint32_t currentAlignment, uint32_t length, uint32_t elementSize,
    PRESTypePluginGetSerializedSampleSizeFunction getSerializedSampleSizeFunction, int includeEncapsulation,
    QEXEncapsulationId encapsulationId, const void *const *in, void *endpointData) {
  static const char *const METHOD = "QEXCdrStream_getNonPrimitivePointerSequenceSerializedSize";
  (void)elementSize;
  QEXCdr_precondition(METHOD, (in == ((void *)0) && length > 0) || getSerializedSampleSizeFunction == ((void *)0),
                      return 0);
  const uint64_t h = pad4(currentAlignment) + 4;
  uint64_t s = 0;
  bool ok = nonPrimitivePointerArray("QEXCdrStream_getNonPrimitivePointerArraySerializedSize", currentAlignment + h,
                                     length, getSerializedSampleSizeFunction, includeEncapsulation, encapsulationId, in,
                                     endpointData, &s);
  return result(currentAlignment, h + s, ok);
}

uint32_t QEXCdrType_getNonPrimitiveArrayMaxSizeSerialized(
    uint32_t currentAlignment, uint32_t length,
    PRESTypePluginGetSerializedSampleMaxSizeFunction getSerializedSampleMaxSizeFunction, int includeEncapsulation,
    QEXEncapsulationId encapsulationId, void *endpointData) {
  QEXCdr_precondition("QEXCdrType_getNonPrimitiveArrayMaxSizeSerialized",
                      getSerializedSampleMaxSizeFunction == ((void *)0), return 0);
  uint64_t s = 0;
  bool ok = maxElements(currentAlignment, length,
                        [&](uint32_t alignment) {
                          return getSerializedSampleMaxSizeFunction(endpointData, includeEncapsulation,
                                                                    encapsulationId, alignment);
                        },
                        &s);
  return result(currentAlignment, s, ok);
}

uint32_t QEXCdrType_getNonPrimitiveArrayMaxSizeSerializedEx(
    void *param, uint32_t currentAlignment, uint32_t length,
    QEXCdrTypeGetSerializedSampleMaxSizeExFunction getSerializedSampleMaxSizeFunction, int includeEncapsulation,
    QEXEncapsulationId encapsulationId, void *endpointData) {
  QEXCdr_precondition("QEXCdrType_getNonPrimitiveArrayMaxSizeSerializedEx",
                      getSerializedSampleMaxSizeFunction == ((void *)0), return 0);
  uint64_t s = 0;
  bool ok = maxElements(currentAlignment, length,
                        [&](uint32_t alignment) {
                          return getSerializedSampleMaxSizeFunction(endpointData, param, includeEncapsulation,
                                                                    encapsulationId, alignment);
                        },
                        &s);
  return result(currentAlignment, s, ok);
}

uint32_t QEXCdrType_getNonPrimitiveSequenceMaxSizeSerialized(
    uint32_t currentAlignment, uint32_t maximumLength,
    PRESTypePluginGetSerializedSampleMaxSizeFunction getSerializedSampleMaxSizeFunction, int includeEncapsulation,
    QEXEncapsulationId encapsulationId, void *endpointData) {
  QEXCdr_precondition("QEXCdrType_getNonPrimitiveSequenceMaxSizeSerialized",
                      getSerializedSampleMaxSizeFunction == ((void *)0), return 0);
  const uint64_t h = pad4(currentAlignment) + 4;
  uint64_t s = 0;
  bool ok = maxElements(currentAlignment + h, maximumLength,
                        [&](uint32_t alignment) {
                          return getSerializedSampleMaxSizeFunction(endpointData, includeEncapsulation,
                                                                    encapsulationId, alignment);
                        },
                        &s);
  return result(currentAlignment, h + s, ok);
}

uint32_t QEXCdrType_getNonPrimitiveSequenceMaxSizeSerializedEx(
    void *param, uint32_t currentAlignment, uint32_t maximumLength,
    QEXCdrTypeGetSerializedSampleMaxSizeExFunction getSerializedSampleMaxSizeFunction, int includeEncapsulation,
    QEXEncapsulationId encapsulationId, void *endpointData) {
  QEXCdr_precondition("QEXCdrType_getNonPrimitiveSequenceMaxSizeSerializedEx",
                      getSerializedSampleMaxSizeFunction == ((void *)0), return 0);
  const uint64_t h = pad4(currentAlignment) + 4;
  uint64_t s = 0;
  bool ok = maxElements(currentAlignment + h, maximumLength,
                        [&](uint32_t alignment) {
                          return getSerializedSampleMaxSizeFunction(endpointData, param, includeEncapsulation,
                                                                    encapsulationId, alignment);
                        },
                        &s);
  return result(currentAlignment, h + s, ok);
}

uint32_t QEXCdrType_getStringArraySerializedSize(uint32_t currentAlignment, uint32_t length, const void *in,
                                                 QEXCdrPrimitiveType type) {
  static const char *const METHOD = "QEXCdrType_getStringArraySerializedSize";
  QEXCdr_precondition(METHOD, in == ((void *)0) || (type!=QEX_CDR_WCHAR_TYPE && type!=QEX_CDR_CHAR_TYPE), return 0);
  uint64_t s = 0;
  bool ok = stringArray(METHOD, currentAlignment, length, in, type, &s);
  return result(currentAlignment, s, ok);
}

uint32_t QEXCdrType_getStringPointerArraySerializedSize(uint32_t currentAlignment, uint32_t length,
                                                        const void *in, QEXCdrPrimitiveType type) {
  static const char *const METHOD = "QEXCdrType_getStringPointerArraySerializedSize";
  QEXCdr_precondition(METHOD,
                      (in == ((void *)0) && length != 0) || (type!=QEX_CDR_WCHAR_TYPE && type!=QEX_CDR_CHAR_TYPE),
                      return 0);
  uint64_t s = 0;
  bool ok = stringPointerArray(METHOD, currentAlignment, length, in, type, &s);
  return result(currentAlignment, s, ok);
}

uint32_t QEXCdrStream_getStringSequenceSerializedSize(uint32_t currentAlignment, const void *in, uint32_t length,
                                                      QEXCdrPrimitiveType type) {
  QEXCdr_precondition("QEXCdrStream_getStringSequenceSerializedSize",
                      in == ((void *)0) || (type!=QEX_CDR_WCHAR_TYPE && type!=QEX_CDR_CHAR_TYPE), return 0);
  const uint64_t h = pad4(currentAlignment) + 4;
  uint64_t s = 0;
  bool ok = stringArray("QEXCdrType_getStringArraySerializedSize", currentAlignment + h, length, in, type, &s);
  return result(currentAlignment, h + s, ok);
}

uint32_t QEXCdrStream_getStringPointerSequenceSerializedSize(uint32_t currentAlignment, const void *in,
                                                             uint32_t length, QEXCdrPrimitiveType type) {
  QEXCdr_precondition("QEXCdrStream_getStringPointerSequenceSerializedSize",
                      (in == ((void *)0) && length != 0) || (type!=QEX_CDR_WCHAR_TYPE && type!=QEX_CDR_CHAR_TYPE),
                      return 0);
  const uint64_t h = pad4(currentAlignment) + 4;
  uint64_t s = 0;
  bool ok =
      stringPointerArray("QEXCdrType_getStringPointerArraySerializedSize", currentAlignment + h, length, in, type, &s);
  return result(currentAlignment, h + s, ok);
}

uint32_t QEXCdrType_getStringArrayMaxSizeSerialized(uint32_t currentAlignment, uint32_t length,
                                                    uint32_t maximumStringLength, QEXCdrPrimitiveType type) {
  static const char *const METHOD = "QEXCdrType_getStringArrayMaxSizeSerialized";
  QEXCdr_precondition(METHOD, maximumStringLength <1, return 0);
  QEXCdr_precondition(METHOD, type!=QEX_CDR_WCHAR_TYPE && type!=QEX_CDR_CHAR_TYPE, return 0);
  uint64_t s = 0;
  bool ok = stringArrayMax(currentAlignment, length, maximumStringLength, type, &s);
  return result(currentAlignment, s, ok);
}

uint32_t QEXCdrType_getStringSequenceMaxSizeSerialized(uint32_t currentAlignment, uint32_t maximumLength,
                                                       uint32_t maximumStringLength, QEXCdrPrimitiveType type) {
  static const char *const METHOD = "QEXCdrType_getStringSequenceMaxSizeSerialized";
  QEXCdr_precondition(METHOD, maximumStringLength <1, return 0);
  QEXCdr_precondition(METHOD, type!=QEX_CDR_WCHAR_TYPE && type!=QEX_CDR_CHAR_TYPE, return 0);
  const uint64_t h = pad4(currentAlignment) + 4;
  uint64_t s = 0;
  bool ok = stringArrayMax(currentAlignment + h, maximumLength, maximumStringLength, type, &s);
  return result(currentAlignment, h + s, ok);
}
