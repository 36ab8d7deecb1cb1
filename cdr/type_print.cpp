#include "cdr/type_print.h"

#include <cctype>
#include <cstdio>

#include "containers/string.h"

void QEXCdrType_printIndent(int indent) { REDAString_printIndent(indent); }

const void *QEXCdrType_printPrimitivePreamble(const void *value, const char *name, int indent) {
  QEXCdrType_printIndent(indent);
  if (name != nullptr) {
    QEXLog_printf("%s: ", name);
  }
  if (value == nullptr) {
    QEXLog_printf("NULL\n");
  }
  return value;
}

const void *QEXCdrType_printNonPrimitivePreamble(const void *value, const char *name, int indent) {
  if (name != nullptr) {
    QEXCdrType_printIndent(indent);
    QEXLog_printf("%s:\n", name);
  }
  if (value == nullptr) {
    QEXCdrType_printIndent(indent + 1);
    QEXLog_printf("NULL\n");
  }
  return value;
}

#define QEXCDR_PRINT_VALUE(TYPE, FORMAT, EXPR)                              \
  do {                                                                      \
    if (QEXCdrType_printPrimitivePreamble(value, name, indent) == nullptr) { \
      return;                                                               \
    }                                                                       \
    TYPE v;                                                                 \
    memcpy(&v, value, sizeof(v));                                           \
    QEXLog_printf(FORMAT, EXPR);                                            \
  } while (0)

void QEXCdrType_printBoolean(const void *value, const char *name, int indent) {
  QEXCDR_PRINT_VALUE(unsigned char, "%s\n", v != 0 ? "TRUE" : "FALSE");
}

void QEXCdrType_printChar(const void *value, const char *name, int indent) {
  if (QEXCdrType_printPrimitivePreamble(value, name, indent) == nullptr) {
    return;
  }
  signed char c = *static_cast<const signed char *>(value);
  if (c >= 0 && isprint(c)) {
    QEXLog_printf("'%c'\n", c);
  } else {
    QEXLog_printf("<%.2x>\n", static_cast<unsigned char>(c));
  }
}

void QEXCdrType_printOctet(const void *value, const char *name, int indent) {
  QEXCDR_PRINT_VALUE(unsigned char, "<%.2x>\n", v);
}
void QEXCdrType_printShort(const void *value, const char *name, int indent) {
  QEXCDR_PRINT_VALUE(int16_t, "%hd\n", v);
}
void QEXCdrType_printUnsignedShort(const void *value, const char *name, int indent) {
  QEXCDR_PRINT_VALUE(uint16_t, "%hu\n", v);
}
void QEXCdrType_printLong(const void *value, const char *name, int indent) {
  QEXCDR_PRINT_VALUE(int32_t, "%lld\n", static_cast<long long>(v));
}
void QEXCdrType_printEnum(const void *value, const char *name, int indent) {
  QEXCdrType_printLong(value, name, indent);
}
void QEXCdrType_printUnsignedLong(const void *value, const char *name, int indent) {
  QEXCDR_PRINT_VALUE(uint32_t, "%llu\n", static_cast<unsigned long long>(v));
}
void QEXCdrType_printLongLong(const void *value, const char *name, int indent) {
  QEXCDR_PRINT_VALUE(long long, "%lld\n", v);
}
void QEXCdrType_printUnsignedLongLong(const void *value, const char *name, int indent) {
  QEXCDR_PRINT_VALUE(unsigned long long, "%llu\n", v);
}
void QEXCdrType_printFloat(const void *value, const char *name, int indent) {
  if (QEXCdrType_printPrimitivePreamble(value, name, indent) == nullptr) return;
  float v;
  memcpy(&v, value, sizeof(v));
  QEXLog_printf("%.*g\n", 9, static_cast<double>(v));
}
void QEXCdrType_printDouble(const void *value, const char *name, int indent) {
  if (QEXCdrType_printPrimitivePreamble(value, name, indent) == nullptr) return;
  double v;
  memcpy(&v, value, sizeof(v));
  QEXLog_printf("%.*g\n", 17, v);
}
void QEXCdrType_printLongDouble(const void *value, const char *name, int indent) {
  if (QEXCdrType_printPrimitivePreamble(value, name, indent) == nullptr) return;
  const unsigned char *b = static_cast<const unsigned char *>(value);
  QEXLog_printf("<");
  for (int i = 0; i < 16; ++i) QEXLog_printf("%.2x", b[i]);
  QEXLog_printf(">\n");
}
void QEXCdrType_printWchar(const void *value, const char *name, int indent) {
  QEXCDR_PRINT_VALUE(uint32_t, "<%.8x>\n", v);
}
void QEXCdrType_printString(const void *value, const char *name, int indent) {
  if (QEXCdrType_printPrimitivePreamble(value, name, indent) == nullptr) return;
  QEXLog_printf("\"%s\"\n", static_cast<const char *>(value));
}
void QEXCdrType_printWstring(const void *value, const char *name, int indent) {
  if (QEXCdrType_printPrimitivePreamble(value, name, indent) == nullptr) return;
  const QEXCdrWchar *w = static_cast<const QEXCdrWchar *>(value);
  QEXLog_printf("<");
  for (; *w != 0; ++w) QEXLog_printf("%.8x", *w);
  QEXLog_printf(">\n");
}
void QEXCdrType_printTime(const void *value, const char *name, int indent) {
  if (QEXCdrType_printPrimitivePreamble(value, name, indent) == nullptr) return;
  uint32_t w[2];
  memcpy(w, value, sizeof(w));
  QEXLog_printf("{%08x,%08X}\n", w[0], w[1]);
}

namespace {

int enumValueOfKind(const void *value, int memoryKind) {
  if (memoryKind == QEX_CDR_UNSIGNED_SHORT_TYPE) {
    uint16_t v;
    memcpy(&v, value, 2);
    return v;
  }
  int32_t v;
  memcpy(&v, value, 4);
  return v;
}

}  // namespace

void QEXCdrType_printEnumOfKind(const void *value, const char *name, int indent, int memoryKind) {
  if (QEXCdrType_printPrimitivePreamble(value, name, indent) == nullptr) return;
  QEXLog_printf("%d\n", enumValueOfKind(value, memoryKind));
}

void QEXCdrType_printBitfield(const void *value, const char *name, int indent, int bitCount) {
  if (QEXCdrType_printPrimitivePreamble(value, name, indent) == nullptr) return;
  uint32_t v;
  memcpy(&v, value, 4);
  if (bitCount < 1) bitCount = 1;
  if (bitCount > 32) bitCount = 32;
  QEXLog_printf("[%d-0]:", bitCount - 1);
  for (int bit = bitCount - 1; bit >= 0; --bit) {
    if ((bitCount - 1 - bit) % 8 == 0) QEXLog_printf(" ");
    QEXLog_printf("%s", ((v >> bit) & 1u) ? "1" : "0");
  }
  QEXLog_printf("\n");
}

void QEXCdrType_printUnsignedBitfield(const void *value, const char *name, int indent, int bitCount) {
  QEXCdrType_printBitfield(value, name, indent, bitCount);
}

namespace {

// Builds the label format of an array's elements: the name (at most 63 characters, '%' made '?'
// so that the name cannot act as a directive), cut so the index fits, and "[%<width>d]".
void buildLabelFormat(char format[80], const char *name, uint32_t length, size_t nameMax) {
  char copy[64];
  size_t n = 0;
  if (name != nullptr) {
    for (; name[n] != 0 && n < 63 && n < nameMax; ++n) {
      copy[n] = (name[n] == '%') ? '?' : name[n];
    }
  }
  copy[n] = 0;
  uint32_t last = (length == 0) ? 0 : length - 1;
  int width = 1;
  for (uint32_t v = last; v >= 10; v /= 10) ++width;
  size_t room = static_cast<size_t>(width > 3 ? width : 3);
  if (n + room + 3 > 64) {
    n = 61 - room;
    copy[n] = 0;
  }
  snprintf(format, 80, "%s[%%%dd]", copy, width);
}

void formatLabel(char label[96], const char *format, uint32_t i) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  snprintf(label, 96, format, static_cast<int>(i));
#pragma GCC diagnostic pop
}

void printStringOfKind(const void *string, const char *label, int indent, int characterKind) {
  if (characterKind == 1) {
    QEXCdrType_printWstring(string, label, indent);
  } else {
    QEXCdrType_printString(string, label, indent);
  }
}

// The element walk of the pointer forms: a null pointer prints "NULL", every other element is
// printed under its indexed label.
template <typename PrintElement>
void printPointerElements(const void *const *array, uint32_t length, const char *name, PrintElement printElement,
                          int indent) {
  char format[80];
  buildLabelFormat(format, name, length, 64);
  for (uint32_t i = 0; i < length; ++i) {
    if (array[i] == nullptr) {
      QEXCdrType_printIndent(indent + 1);
      QEXLog_printf("NULL\n");
      continue;
    }
    char label[96];
    formatLabel(label, format, i);
    printElement(array[i], label);
  }
}

}  // namespace

void QEXCdrType_printArray(const void *array, uint32_t length, uint32_t elementSize, QEXCdrTypePrintFunction print,
                           const char *name, int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(array, name, indent) == nullptr || print == nullptr) return;
  char format[80];
  buildLabelFormat(format, name, length, 64);
  bool isEnumOfKind = reinterpret_cast<void *>(print) == reinterpret_cast<void *>(&QEXCdrType_printEnumOfKind);
  for (uint32_t i = 0; i < length; ++i) {
    char label[96];
    formatLabel(label, format, i);
    const char *element = static_cast<const char *>(array) + static_cast<size_t>(i) * elementSize;
    if (isEnumOfKind) {
      QEXCdrType_printEnumOfKind(element, label, indent + 1,
                                 elementSize == 2 ? QEX_CDR_UNSIGNED_SHORT_TYPE : QEX_CDR_UNSIGNED_LONG_TYPE);
    } else {
      print(element, label, indent + 1);
    }
  }
}

void QEXCdrType_printPointerArray(const void *const *array, uint32_t length, QEXCdrTypePrintFunction print,
                                  const char *name, int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(array, name, indent) == nullptr || print == nullptr) return;
  printPointerElements(array, length, name,
                       [&](const void *element, const char *label) { print(element, label, indent + 1); }, indent);
}

void QEXCdrType_printStringArray(const void *array, uint32_t length, const char *name, int indent,
                                 int characterKind) {
  if (QEXCdrType_printNonPrimitivePreamble(array, name, indent) == nullptr) return;
  char format[80];
  buildLabelFormat(format, name, length, 64);
  const void *const *strings = static_cast<const void *const *>(array);
  for (uint32_t i = 0; i < length; ++i) {
    char label[96];
    formatLabel(label, format, i);
    printStringOfKind(strings[i], label, indent + 1, characterKind);
  }
}

void QEXCdrType_printStringPointerArray(const void *const *array, uint32_t length, const char *name, int indent,
                                        int characterKind) {
  if (QEXCdrType_printNonPrimitivePreamble(array, name, indent) == nullptr) return;
  printPointerElements(array, length, name, [&](const void *slot, const char *label) {
    printStringOfKind(*static_cast<const void *const *>(slot), label, indent + 1, characterKind);
  }, indent);
}

void QEXCdrType_printArrayEx(const void *array, uint32_t length, uint32_t elementSize,
                             QEXCdrTypePrintExFunction print, const char *name, int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(array, name, indent) == nullptr || print == nullptr) return;
  char format[80];
  buildLabelFormat(format, name, length, 48);
  for (uint32_t i = 0; i < length; ++i) {
    char label[96];
    formatLabel(label, format, i);
    print(static_cast<const char *>(array) + static_cast<size_t>(i) * elementSize, label, indent + 1, elementSize);
  }
}

void QEXCdrType_printEnumArrayInline(const void *array, uint32_t length, const char *name, int indent,
                                     int memoryKind) {
  if (QEXCdrType_printPrimitivePreamble(array, name, indent) == nullptr) return;
  size_t width = (memoryKind == QEX_CDR_UNSIGNED_SHORT_TYPE) ? 2 : 4;
  QEXLog_printf("< ");
  for (uint32_t i = 0; i < length; ++i) {
    QEXLog_printf("%d ", enumValueOfKind(static_cast<const char *>(array) + i * width, memoryKind));
  }
  QEXLog_printf(">\n");
}

void QEXCdrType_printOctetsInline(const void *bytes, const char *name, int indent, uint32_t length) {
  if (QEXCdrType_printPrimitivePreamble(bytes, name, indent) == nullptr) return;
  const unsigned char *b = static_cast<const unsigned char *>(bytes);
  QEXLog_printf("<");
  for (uint32_t i = 0; i < length; ++i) QEXLog_printf("%2x", b[i]);
  QEXLog_printf(">\n");
}

uint32_t QEXCdrType_dumpHex(const char *prefix, const void *data, uint32_t length) {
  if (data == nullptr) return 0;
  const unsigned char *b = static_cast<const unsigned char *>(data);
  for (uint32_t line = 0; line < length; line += 16) {
    if (prefix != nullptr) {
      QEXLog_printf("%s:%08x:  ", prefix, line);
    } else {
      QEXLog_printf("%08x:  ", line);
    }
    uint32_t count = (length - line < 16) ? length - line : 16;
    for (uint32_t i = 0; i < 16; ++i) {
      if (i < count) {
        QEXLog_printf(i + 1 < count ? "%02x " : "%02x", b[line + i]);
      } else {
        QEXLog_printf("   ");
      }
    }
    QEXLog_printf(" |");
    for (uint32_t i = 0; i < 16; ++i) {
      if (i < count) {
        unsigned char c = b[line + i];
        QEXLog_printf("%c", isprint(c) ? c : '.');
      } else {
        QEXLog_printf(" ");
      }
    }
    QEXLog_printf("|\n");
  }
  return length;
}

int QEXCdrType_isZero(const void *data, uint32_t length) {
  static const unsigned char kZeros[32] = {0};
  const unsigned char *b = static_cast<const unsigned char *>(data);
  uint32_t i = 0;
  for (; i + 32 <= length; i += 32) {
    if (memcmp(b + i, kZeros, 32) != 0) return 0;
  }
  return (length - i == 0 || memcmp(b + i, kZeros, length - i) == 0) ? 1 : 0;
}
