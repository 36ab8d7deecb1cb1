/*
 * Supplies compare, print, text and search functions for keys stored as runs of machine words. The
 * exported word functions are thin wrappers that fix a word type, a word count and, for output, a
 * format, and leave the work to three shared templates that read through wordAt.
 * REDAOrderedDataType_define records the functions chosen for a value, and
 * REDAOrderedDataType_binarySearch takes a compare function of the same type as its argument.
 * Nothing is kept between calls.
 */
#include "containers/ordered_data_type.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "containers/string.h"

namespace {

constexpr uint32_t SUB = REDALog_SUBMODULE_ORDERED_DATA_TYPE;

// Copying with memcpy lets value have any alignment and any declared type; a cast to Word* and a
// read through it would need both to fit.
template <typename Word>
inline Word wordAt(const void *value, int index) {
  Word w;
  std::memcpy(&w, static_cast<const char *>(value) + index * sizeof(Word), sizeof w);
  return w;
}

// Lexicographic compare of N words, word 0 first; exactly -1, 0 or 1.
template <typename Word, int N>
inline int32_t compareWords(const void *a, const void *b) {
  for (int i = 0; i < N; ++i) {
    const Word x = wordAt<Word>(a, i);
    const Word y = wordAt<Word>(b, i);
    // Words are compared as numbers, not subtracted: for the unsigned words 1 and 0xFFFFFFFF the
    // difference wraps to 2 and would give the wrong sign. memcmp would not do either, as on a
    // little-endian host it looks at the low byte first.
    if (x != y) {
      return x > y ? 1 : -1;
    }
  }
  return 0;
}

// N may be at most 9, the size of w, and format must consume no more than N words. The caller must
// pass a value of at least 4 * N readable bytes.
template <int N>
void printWords(const void *value, const char *description, int32_t indent, const char *format) {
  uint32_t w[9] = {};
  for (int i = 0; i < N; ++i) {
    w[i] = wordAt<uint32_t>(value, i);
  }
  REDAString_printLabel(description, indent);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  // The format is one of this file's constants; unused words are passed but not printed.
  QEXLog_printf(format, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8]);
#pragma GCC diagnostic pop
  QEXLog_printf("\n");
}

template <int N>
char *wordsToString(const void *value, REDABuffer *buffer, const char *format) {
  // Each word needs at most ten characters, "0X" and eight digits, plus one for the comma or,
  // after the last word, the terminator. Two words give 10 + 1 + 10 + 1 = 22 = 11 * 2, so the text
  // is not cut. A longer separator in a format would break this sum.
  constexpr int32_t TEXT_SIZE = 11 * N;
  if (buffer == nullptr || buffer->pointer == nullptr || buffer->length < TEXT_SIZE) {
    return nullptr;
  }
  uint32_t w[9] = {};
  for (int i = 0; i < N; ++i) {
    w[i] = wordAt<uint32_t>(value, i);
  }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  std::snprintf(buffer->pointer, static_cast<size_t>(TEXT_SIZE), format, w[0], w[1], w[2], w[3], w[4], w[5],
                w[6], w[7], w[8]);
#pragma GCC diagnostic pop
  // The length is the fixed text size, not the length of the string. It also replaces the
  // capacity: a buffer of 99 used for one word comes back with 11, and a two-word call then
  // returns null unless the caller sets length again.
  buffer->length = TEXT_SIZE;
  return buffer->pointer;
}

}  // namespace

void REDAOrderedDataType_define(REDAOrderedDataType *dataType, int32_t size, int32_t alignment,
                                REDAOrderedDataTypeCompareFunction compareFnc,
                                REDAOrderedDataTypePrintFunction printFnc) {
  const char *const METHOD_NAME = "REDAOrderedDataType_define";
  // Both checks stand before the first write, so a call they reject leaves the structure as it
  // was. The alignment and the two function pointers are stored as given.
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME, dataType == ((void *)0), return);
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME, size < 0, return);
  dataType->size = size;
  dataType->alignment = alignment;
  dataType->compareFnc = compareFnc;
  dataType->printFnc = printFnc;
}

// Only unsigned compares are chosen here; a key with signed words, or one of nine words, must name
// its compare function itself.
REDAOrderedDataTypeCompareFunction REDAOrderedDataType_defineCompareFromSize(int32_t size) {
  switch (size) {
    case 4:
      return &REDAOrderedDataType_compareUInt;
    case 8:
      return &REDAOrderedDataType_compareDoubleUInt;
    case 12:
      return &REDAOrderedDataType_compareTripleUInt;
    case 16:
      return &REDAOrderedDataType_compareQuadUInt;
    case 20:
      return &REDAOrderedDataType_compareQuintUInt;
    case 24:
      return &REDAOrderedDataType_compareSextUInt;
    default:
      QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, "REDAOrderedDataType_defineCompareFromSize",
                  &QEX_LOG_CREATION_FAILURE_s, "unsupported size");
      // The result is never null, so a caller can store and call it without a test.
      return &REDAOrderedDataType_compareUnsupported;
  }
}

int32_t REDAOrderedDataType_compareInt(const void *a, const void *b) { return compareWords<int32_t, 1>(a, b); }
int32_t REDAOrderedDataType_compareUInt(const void *a, const void *b) { return compareWords<uint32_t, 1>(a, b); }
// Here every word is signed, the lower ones too. With equal first words, a second word of
// 0x80000000 orders before 1, while compareSequenceNumber orders it after.
int32_t REDAOrderedDataType_compareDoubleInt(const void *a, const void *b) {
  return compareWords<int32_t, 2>(a, b);
}
int32_t REDAOrderedDataType_compareDoubleUInt(const void *a, const void *b) {
  return compareWords<uint32_t, 2>(a, b);
}
int32_t REDAOrderedDataType_compareTripleInt(const void *a, const void *b) {
  return compareWords<int32_t, 3>(a, b);
}
int32_t REDAOrderedDataType_compareTripleUInt(const void *a, const void *b) {
  return compareWords<uint32_t, 3>(a, b);
}
int32_t REDAOrderedDataType_compareQuadInt(const void *a, const void *b) { return compareWords<int32_t, 4>(a, b); }
int32_t REDAOrderedDataType_compareQuadUInt(const void *a, const void *b) {
  return compareWords<uint32_t, 4>(a, b);
}
int32_t REDAOrderedDataType_compareQuintInt(const void *a, const void *b) {
  return compareWords<int32_t, 5>(a, b);
}
int32_t REDAOrderedDataType_compareQuintUInt(const void *a, const void *b) {
  return compareWords<uint32_t, 5>(a, b);
}
int32_t REDAOrderedDataType_compareSextUInt(const void *a, const void *b) {
  return compareWords<uint32_t, 6>(a, b);
}
int32_t REDAOrderedDataType_compareNonupleUInt(const void *a, const void *b) {
  return compareWords<uint32_t, 9>(a, b);
}

// The low words count only when the high words are equal: {-1, 0xFFFFFFFF} orders before {0, 0},
// and {0, 0x80000000} after {0, 0x7FFFFFFF}.
int32_t REDAOrderedDataType_compareSequenceNumber(const void *a, const void *b) {
  const int32_t highA = wordAt<int32_t>(a, 0);
  const int32_t highB = wordAt<int32_t>(b, 0);
  if (highA != highB) {
    return highA > highB ? 1 : -1;
  }
  const uint32_t lowA = wordAt<uint32_t>(a, 1);
  const uint32_t lowB = wordAt<uint32_t>(b, 1);
  if (lowA != lowB) {
    return lowA > lowB ? 1 : -1;
  }
  return 0;
}

// The arguments are the addresses of the stored handles, not the handles themselves, and what a
// handle points to is never read.
int32_t REDAOrderedDataType_comparePointer(const void *a, const void *b) {
  return compareWords<uintptr_t, 1>(a, b);
}

// Neither argument is dereferenced, so two set pointers give 0 even when the values behind them
// differ.
int32_t REDAOrderedDataType_comparePresence(const void *a, const void *b) {
  if (a == nullptr) {
    return b == nullptr ? 0 : -1;
  }
  return b == nullptr ? 1 : 0;
}

int32_t REDAOrderedDataType_compareUnsupported(const void *, const void *) {
  QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, "REDAOrderedDataType_compareUnsupported",
              &QEX_LOG_ANY_s, "NULL REDAOrderedDataType_compare - unsupported size");
  return 0;
}

// In these formats "#" adds the prefix only to a nonzero word, so 0 prints as "0" and 255 as
// "0XFF".
void REDAOrderedDataType_printUInt(const void *value, const char *description, int32_t indent) {
  printWords<1>(value, description, indent, "%#X");
}
void REDAOrderedDataType_printDoubleUInt(const void *value, const char *description, int32_t indent) {
  printWords<2>(value, description, indent, "%#X,%#X");
}
void REDAOrderedDataType_printTripleUInt(const void *value, const char *description, int32_t indent) {
  printWords<3>(value, description, indent, "%#x, %#X, %#X");
}
void REDAOrderedDataType_printQuadUInt(const void *value, const char *description, int32_t indent) {
  printWords<4>(value, description, indent, "%#x, %#X, %#X, %#X");
}
void REDAOrderedDataType_printQuintUInt(const void *value, const char *description, int32_t indent) {
  printWords<5>(value, description, indent, "%#x, %#X, %#X, %#X, %#X");
}
void REDAOrderedDataType_printNonupleUInt(const void *value, const char *description, int32_t indent) {
  printWords<9>(value, description, indent, "%#x, %#X, %#X, %#X, %#X, %#X, %#X, %#X, %#X");
}

char *REDAOrderedDataType_toStringUInt(const void *value, REDABuffer *buffer) {
  return wordsToString<1>(value, buffer, "%#X");
}
char *REDAOrderedDataType_toStringDoubleUInt(const void *value, REDABuffer *buffer) {
  return wordsToString<2>(value, buffer, "%#X,%#X");
}
char *REDAOrderedDataType_toStringTripleUInt(const void *value, REDABuffer *buffer) {
  // This format pads with zeros, so the text has one fixed width: three words of ten characters
  // and two commas make 32, and the terminator fills the 33 bytes exactly.
  return wordsToString<3>(value, buffer, "0x%08X,0x%08X,0x%08X");
}
char *REDAOrderedDataType_toStringQuadUInt(const void *value, REDABuffer *buffer) {
  return wordsToString<4>(value, buffer, "%#X,%#X,%#X,%#X");
}
char *REDAOrderedDataType_toStringQuintUInt(const void *value, REDABuffer *buffer) {
  return wordsToString<5>(value, buffer, "%#X,%#X,%#X,%#X,%#X");
}
char *REDAOrderedDataType_toStringNonupleUInt(const void *value, REDABuffer *buffer) {
  return wordsToString<9>(value, buffer, "%#X,%#X,%#X,%#X,%#X,%#X,%#X,%#X,%#X");
}

// The array must already be in the order of compareFnc, which is not checked. Among equal elements
// the one probed first is returned, not necessarily the first in the array.
void *REDAOrderedDataType_binarySearch(const void *key, const void *base, int32_t count, int32_t elementSize,
                                       REDAOrderedDataTypeCompareFunction compareFnc) {
  if (key == nullptr || base == nullptr || compareFnc == nullptr || count <= 0 || elementSize < 0) {
    return nullptr;
  }
  int32_t low = 0;
  int32_t high = count - 1;
  while (low <= high) {
    // Written this way, the midpoint cannot overflow as low + high could. With five elements and
    // the key at index 3, mid is 2, low becomes 3, and the next mid is 3.
    const int32_t mid = low + (high - low) / 2;
    // The product is formed in ptrdiff_t, since a large array's byte offset may not fit in 32
    // bits.
    const char *element = static_cast<const char *>(base) +
                          static_cast<ptrdiff_t>(elementSize) * static_cast<ptrdiff_t>(mid);
    // The element comes first and the key second, so a negative result means the element lies
    // before the key and the search goes on to its right. Swapping them would reverse the search.
    const int32_t r = compareFnc(element, key);
    if (r < 0) {
      low = mid + 1;
    } else if (r > 0) {
      high = mid - 1;
    } else {
      // The pointer leads into the caller's own array; changing the compared bytes through it can
      // break the sort order.
      return const_cast<char *>(element);
    }
  }
  return nullptr;
}
