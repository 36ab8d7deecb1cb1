// Test helpers of the typed getters, setters and string operations: a type with one member of each
// primitive kind, every value getter behind one call (for case tables), and a probe of the largest
// block the heap handed out during a call.
//
//   E           enum { A = 3, B = 7 }
//   AllKinds    struct { boolean b; char c; octet o; short s; unsigned short us; long l;
//                        unsigned long ul; long long ll; unsigned long long ull; float f; double d;
//                        long double ld; wchar wc; E e; }
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "api/dynamic_data/dynamic_data_sample.h"
#include "api/tests/dynamic_data/dynamic_data_buffer_test_support.h"
#include "korvane/dds_dynamic_data.h"
#include "platform/heap_monitor.h"

namespace korvane::test::dd::access {

struct AccessTypes {
  Types types;
  DDS_TypeCode *e = types.enumeration("E", {{"A", 3}, {"B", 7}});
  DDS_TypeCode *allKinds = types.structure(
      "AllKinds", {{"b", primitive(DDS_TK_BOOLEAN)},  {"c", primitive(DDS_TK_CHAR)},
                   {"o", primitive(DDS_TK_OCTET)},    {"s", primitive(DDS_TK_SHORT)},
                   {"us", primitive(DDS_TK_USHORT)},  {"l", primitive(DDS_TK_LONG)},
                   {"ul", primitive(DDS_TK_ULONG)},   {"ll", primitive(DDS_TK_LONGLONG)},
                   {"ull", primitive(DDS_TK_ULONGLONG)}, {"f", primitive(DDS_TK_FLOAT)},
                   {"d", primitive(DDS_TK_DOUBLE)},   {"ld", primitive(DDS_TK_LONGDOUBLE)},
                   {"wc", primitive(DDS_TK_WCHAR)},   {"e", e}});
};

// The long double value whose byte i is first + i.
inline DDS_LongDouble longDouble(uint8_t first) {
  DDS_LongDouble v{};
  for (int i = 0; i < 16; ++i) v.bytes[i] = static_cast<char>(first + i);
  return v;
}

inline Bytes &f32(Bytes &b, float f) {
  uint32_t bits = 0;
  memcpy(&bits, &f, 4);
  return b.u32(bits);
}

// The value getters, and the three signed-only ones.
enum class Getter {
  BOOLEAN, CHAR, OCTET, SHORT, USHORT, LONG, ULONG, LONGLONG, ULONGLONG, FLOAT, DOUBLE, LONGDOUBLE, WCHAR,
  SHORT_JAVA, LONG_JAVA, LONGLONG_JAVA
};

inline const char *getterName(Getter g) {
  static const char *const names[] = {"boolean", "char", "octet", "short", "ushort", "long", "ulong", "longlong",
                                      "ulonglong", "float", "double", "longdouble", "wchar", "short_java",
                                      "long_java", "longlong_java"};
  return names[static_cast<int>(g)];
}

// What a getter gave: its result, the value's bits widened as the getter's type is (integers), the
// value (floating point) or the 16 bytes (long double).
struct Got {
  DDS_ReturnCode_t rc = DDS_RETCODE_ERROR;
  int64_t bits = 0;
  double real = 0.0;
  DDS_LongDouble extended{};
};

template <typename T, typename F>
Got call(F f, DDS_DynamicData *sample, const char *name, DDS_Long id) {
  Got got;
  T value{};
  got.rc = f(sample, &value, name, id);
  if constexpr (std::is_same_v<T, DDS_LongDouble>) {
    got.extended = value;
  } else if constexpr (std::is_floating_point_v<T>) {
    got.real = value;
  } else {
    got.bits = static_cast<int64_t>(value);
  }
  return got;
}

inline Got get(Getter g, DDS_DynamicData *sample, const char *name, DDS_Long id = 0) {
  switch (g) {
    case Getter::BOOLEAN: return call<DDS_Boolean>(DDS_DynamicData_get_boolean, sample, name, id);
    case Getter::CHAR: return call<DDS_Char>(DDS_DynamicData_get_char, sample, name, id);
    case Getter::OCTET: return call<DDS_Octet>(DDS_DynamicData_get_octet, sample, name, id);
    case Getter::SHORT: return call<DDS_Short>(DDS_DynamicData_get_short, sample, name, id);
    case Getter::USHORT: return call<DDS_UnsignedShort>(DDS_DynamicData_get_ushort, sample, name, id);
    case Getter::LONG: return call<DDS_Long>(DDS_DynamicData_get_long, sample, name, id);
    case Getter::ULONG: return call<DDS_UnsignedLong>(DDS_DynamicData_get_ulong, sample, name, id);
    case Getter::LONGLONG: return call<DDS_LongLong>(DDS_DynamicData_get_longlong, sample, name, id);
    case Getter::ULONGLONG: return call<DDS_UnsignedLongLong>(DDS_DynamicData_get_ulonglong, sample, name, id);
    case Getter::FLOAT: return call<DDS_Float>(DDS_DynamicData_get_float, sample, name, id);
    case Getter::DOUBLE: return call<DDS_Double>(DDS_DynamicData_get_double, sample, name, id);
    case Getter::LONGDOUBLE: return call<DDS_LongDouble>(DDS_DynamicData_get_longdouble, sample, name, id);
    case Getter::WCHAR: return call<DDS_Wchar>(DDS_DynamicData_get_wchar, sample, name, id);
    case Getter::SHORT_JAVA: return call<DDS_Short>(DDS_DynamicData_get_short_java, sample, name, id);
    case Getter::LONG_JAVA: return call<DDS_Long>(DDS_DynamicData_get_long_java, sample, name, id);
    case Getter::LONGLONG_JAVA: return call<DDS_LongLong>(DDS_DynamicData_get_longlong_java, sample, name, id);
  }
  return Got{};
}

// The largest heap block handed out while call() ran is at most limit bytes (the watermark above
// the usage at its start, or above the earlier watermark, tells).
template <typename Call>
bool allocatesAtMost(int64_t limit, Call &&call) {
  const QEXOsapiHeapStat before = heapStat();
  call();
  const QEXOsapiHeapStat after = heapStat();
  return after.highWatermark <= std::max(before.highWatermark, before.currentUsage + limit);
}

// A sample of type holding bytes in the byte order of encapsulation_kind, its members stored in
// compact form (count of them).
inline DDS_DynamicData *sampleOf(const DDS_TypeCode *type, const Bytes &bytes, DDS_Long count,
                                 DDS_Long encapsulation_kind = DDS_DYNAMIC_DATA_CDR_LE_ENCAPSULATION_KIND) {
  DDS_DynamicData *sample = DDS_DynamicData_new(type, &DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
  EXPECT_NE(sample, nullptr);
  if (sample != nullptr && bytes.size() > 0) {
    EXPECT_EQ(DDS_DynamicData_initialize_from_bufferI(sample, bytes.bytes().data(), static_cast<DDS_Long>(bytes.size()),
                                                      0, encapsulation_kind, DDS_DYNAMIC_DATA_SECTION_KIND_COMPACT),
              DDS_RETCODE_OK);
    sample->_cache.count = count;
    sample->_buffer._member_count = count;
  }
  return sample;
}

// Deletes a sample at the end of the scope.
struct Owned {
  explicit Owned(DDS_DynamicData *s) : data(s) {}
  ~Owned() {
    if (data != nullptr) DDS_DynamicData_delete(data);
  }
  Owned(const Owned &) = delete;
  Owned &operator=(const Owned &) = delete;
  DDS_DynamicData *get() const { return data; }
  DDS_DynamicData *data;
};

}  // namespace korvane::test::dd::access
