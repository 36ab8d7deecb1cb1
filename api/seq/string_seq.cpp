/*
 * Gives a sequence of C strings its element initialize, copy and finalize functions, and converts
 * such sequences from and to delimited text and from string arrays. The environment reader fills a
 * local buffer and hands it to the delimited-text parser, while the allocating joiner sizes a
 * buffer and lets the plain joiner fill it. The parser and the array import consult the sequence's
 * ownership flag, because strings on loan belong to the lender and are not freed here. Read-only
 * walks go through readableLength and elementAt, which cope with missing slots.
 */
#include "api/seq/string_seq.h"

#include <cstring>

#include "containers/string.h"
#include "platform/environment.h"

void DDS_StringSeq_initialize_stringI(char **slot) {
  // A fresh slot holds null, so a later finalize does not pass leftover memory to DDS_String_free.
  if (slot != nullptr) *slot = nullptr;
}

char **DDS_StringSeq_copy_stringI(char **dst, char *const *src) {
  // A null result of the replacement is a failure only when there was a text to copy.
  if (DDS_String_replace(dst, *src) == nullptr && *src != nullptr) return nullptr;
  return dst;
}

void DDS_StringSeq_finalize_stringI(char **slot) {
  // Here slot itself must not be null, unlike in initialize. Clearing the pointer afterwards means
  // a repeated finalize meets null instead of freed memory.
  DDS_String_free(*slot);
  *slot = nullptr;
}

DDS_SEQUENCE_DEFINE(DDS_StringSeq);

namespace {

using Ops = DDSSequenceOps<DDS_StringSeq>;
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_INFRASTRUCTURE;
// Tokens shorter than this are staged on the stack, longer ones in one heap string.
constexpr size_t kStackToken = 4096;

// The pieces of a delimited text. With the zero character as delimiter the text is a list of
// zero-terminated strings that ends at the first empty one.
struct Tokens {
  // Borrowed, not copied. With the zero delimiter, a non-empty text must end in two zero
  // characters, because the walk reads the character after each terminator.
  const char *text;
  char delimiter;

  // The number of pieces.
  int32_t count() const {
    // The n > 0 test comes before the look at the last character, so a text with no pieces never
    // causes an index below zero.
    if (delimiter != '\0') {
      const int32_t n = REDAString_getTokenCount(text, delimiter);
      const size_t length = std::strlen(text);
      // A delimiter at the very end closes one more, empty piece.
      return n > 0 && text[length - 1] == delimiter ? n + 1 : n;
    }
    int32_t n = 0;
    // For "a", zero, "b", zero, zero the walk stops at a, then b, then the empty string, which
    // gives 2.
    for (const char *p = text; *p != '\0'; p += std::strlen(p) + 1) ++n;
    return n;
  }
  // The length of the piece at p, and where the next one starts (null after the last).
  static const char *next(const char *p, char delimiter, int32_t *length) {
    if (delimiter != '\0') return REDAString_getToken(length, p, delimiter);
    *length = static_cast<int32_t>(std::strlen(p));
    const char *after = p + *length + 1;
    return *after != '\0' ? after : nullptr;
  }
};

// Element i's string; null also for a missing loaned element.
const char *elementAt(const DDS_StringSeq *s, DDS_Long i) {
  char *const *slot = Ops::slot(s, static_cast<uint32_t>(i));
  return slot != nullptr ? *slot : nullptr;
}

// The number of elements that can be read: the length, never past the slots.
DDS_Long readableLength(DDS_StringSeq *s) {
  // A length of 5 over a maximum of 3 yields 3. The null test keeps _maximum from being read
  // through a null pointer.
  const DDS_Long n = DDS_StringSeq_get_length(s);
  return s != nullptr && static_cast<uint32_t>(n) > s->_maximum ? static_cast<DDS_Long>(s->_maximum) : n;
}

}  // namespace

DDS_Boolean DDS_StringSeq_equals(DDS_StringSeq *left, DDS_StringSeq *right) {
  const DDS_Long n = readableLength(left);
  if (n != readableLength(right)) return DDS_BOOLEAN_FALSE;
  for (DDS_Long i = 0; i < n; ++i) {
    const char *a = elementAt(left, i);
    const char *b = elementAt(right, i);
    // Equal pointers cover two null elements as well as a shared string, so past this line at most
    // one side is null. A null element differs from an empty string.
    if (a == b) continue;
    if (a == nullptr || b == nullptr || std::strcmp(a, b) != 0) return DDS_BOOLEAN_FALSE;
  }
  return DDS_BOOLEAN_TRUE;
}

DDS_Boolean DDS_StringSeq_contains_null_string(DDS_StringSeq *self) {
  // A missing loaned slot counts as a null string too, since elementAt reports both alike. With
  // nothing to read the answer is false.
  const DDS_Long n = readableLength(self);
  for (DDS_Long i = 0; i < n; ++i) {
    if (elementAt(self, i) == nullptr) return DDS_BOOLEAN_TRUE;
  }
  return DDS_BOOLEAN_FALSE;
}

DDS_Boolean DDS_StringSeq_contains_empty_string(DDS_StringSeq *self) {
  const DDS_Long n = readableLength(self);
  for (DDS_Long i = 0; i < n; ++i) {
    const char *s = elementAt(self, i);
    // A null element is not an empty string, and testing for it first keeps it from being
    // dereferenced.
    if (s != nullptr && *s == '\0') return DDS_BOOLEAN_TRUE;
  }
  return DDS_BOOLEAN_FALSE;
}

// Splits the text and stores one token per element; a null text, or one without pieces, sets the
// length to zero. A failure partway stops the loop without rollback: the new length and the tokens
// already stored remain.
DDS_ReturnCode_t DDS_StringSeq_from_delimited_string(DDS_StringSeq *self, const char *text, char delimiter) {
  static const char *const METHOD = "DDS_StringSeq_from_delimited_string";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  if (text == nullptr) {
    return DDS_StringSeq_set_length(self, 0) ? DDS_RETCODE_OK : DDS_RETCODE_OUT_OF_RESOURCES;
  }
  const Tokens tokens{text, delimiter};
  const int32_t count = tokens.count();
  if (count == 0) {
    return DDS_StringSeq_set_length(self, 0) ? DDS_RETCODE_OK : DDS_RETCODE_OUT_OF_RESOURCES;
  }
  const int32_t n = count;
  // The message names the count of tokens the text holds before its closing empty piece.
  const int32_t named = delimiter != '\0' && text[std::strlen(text) - 1] == delimiter ? n - 1 : n;
  if (!DDS_StringSeq_ensure_length(self, n, n)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SEQUENCE_SET_LENGTH_FAILURE_sd, text, static_cast<int>(named));
    return DDS_RETCODE_OUT_OF_RESOURCES;
  }
  // Chooses how tokens are stored: an owning sequence has its string replaced, a loaned one is
  // overwritten in place.
  const bool owned = self->_owned;
  char stackToken[kStackToken];
  char *heapToken = nullptr;
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  const char *p = text;
  for (int32_t i = 0; i < n && p != nullptr; ++i) {
    int32_t length = 0;
    const char *following = Tokens::next(p, delimiter, &length);
    const size_t tokenLength = static_cast<size_t>(length);
    char **slot = Ops::slot(self, static_cast<uint32_t>(i));
    if (owned) {
      char *staged = stackToken;
      // A token of 4095 characters plus its terminator just fills the stack buffer; one of 4096
      // goes to the heap.
      if (tokenLength >= kStackToken) {
        char *grown = heapToken;
        // Working on grown leaves heapToken unchanged if the call fails, so the earlier buffer is
        // still released at the end. The length passed excludes the terminator, for which the
        // allocator must leave room.
        if ((heapToken == nullptr ? QEXOsapiHeap_allocateString(&grown, tokenLength)
                                  : QEXOsapiHeap_reallocateString(&grown, tokenLength)) == nullptr) {
          DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "heapToken");
          result = DDS_RETCODE_OUT_OF_RESOURCES;
          break;
        }
        heapToken = grown;
        staged = heapToken;
      }
      // The token in the text ends at a delimiter, not a zero, so it needs a terminated copy
      // before DDS_String_replace can take it.
      std::memcpy(staged, p, tokenLength);
      staged[tokenLength] = '\0';
      if (DDS_String_replace(slot, staged) == nullptr) {
        DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "element");
        result = DDS_RETCODE_OUT_OF_RESOURCES;
        break;
      }
    } else {
      // The lender's string takes the token only when it is long enough for it.
      char *lent = slot != nullptr ? *slot : nullptr;
      // The current text length is the only capacity known here. A lent "abcdef" accepts "xy", but
      // from then on counts as two characters long.
      if (lent == nullptr || std::strlen(lent) < tokenLength) {
        DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "loaned element");
        result = DDS_RETCODE_OUT_OF_RESOURCES;
        break;
      }
      std::memcpy(lent, p, tokenLength);
      lent[tokenLength] = '\0';
    }
    p = following;
  }
  // Every break above leads here, so the staging string is released on failure as well; it is null
  // if no token was long.
  QEXOsapiHeap_freeString(heapToken);
  return result;
}

// Writes each element followed by the delimiter, then turns the last delimiter into the
// terminator: "a" and "bc" with a comma pass through "a,bc," to "a,bc". With the zero delimiter
// the result ends in two zeros, the form that Tokens reads.
DDS_ReturnCode_t DDS_StringSeq_to_delimited_string(DDS_StringSeq *self, char *dst, DDS_UnsignedLong size,
                                                   char delimiter) {
  static const char *const METHOD = "DDS_StringSeq_to_delimited_string";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0) || dst == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  if (size == 0) {
    // Not even the empty text fits.
    DDSLog_error(SUB, METHOD, &QEX_LOG_INSUFFICIENT_SPACE_dd, 0, 1);
    return DDS_RETCODE_OUT_OF_RESOURCES;
  }
  const DDS_Long n = readableLength(self);
  size_t p = 0;
  for (DDS_Long i = 0; i < n; ++i) {
    const char *element = elementAt(self, i);
    // Delimited text cannot tell null from empty, so a null element is an error. Both failure
    // exits in this loop leave dst as an empty string rather than a partial list.
    if (element == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "NULL string");
      dst[0] = '\0';
      return DDS_RETCODE_BAD_PARAMETER;
    }
    const size_t length = std::strlen(element);
    // The 2 covers the delimiter and the zero stored after the loop. So "a" and "bc" need a size
    // of 6, although the final text takes 5.
    if (p + length + 2 > size) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_INSUFFICIENT_SPACE_dd, static_cast<int>(size),
                   static_cast<int>(p + length + 1));
      dst[0] = '\0';
      return DDS_RETCODE_OUT_OF_RESOURCES;
    }
    std::memcpy(dst + p, element, length);
    dst[p + length] = delimiter;
    p += length + 1;
  }
  dst[p] = '\0';
  // The last delimiter becomes the terminator; an empty sequence has none.
  if (p > 0) dst[p - 1] = '\0';
  return DDS_RETCODE_OK;
}

// On success the caller owns *dst, which comes from QEXOsapiHeap_allocateArray, and *length is the
// size of that buffer, not the text length. For "a" and "bc" it is 7.
DDS_ReturnCode_t DDS_StringSeq_to_delimited_string_w_alloc(DDS_StringSeq *self, char **dst, DDS_Long *length,
                                                           char delimiter) {
  static const char *const METHOD = "DDS_StringSeq_to_delimited_string_w_alloc";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_precondition(SUB, METHOD, dst == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_precondition(SUB, METHOD, length == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  const DDS_Long n = readableLength(self);
  size_t size = 2;
  for (DDS_Long i = 0; i < n; ++i) {
    const char *element = elementAt(self, i);
    // Null elements add nothing here; the join below rejects them, and the buffer is then freed.
    if (element != nullptr) size += std::strlen(element) + 1;
  }
  // The size is returned through a signed 32-bit length, so a larger one is refused before
  // anything is allocated.
  if (size > static_cast<size_t>(INT32_MAX) || QEXOsapiHeap_allocateArray(dst, size, "char") == nullptr) {
    DDSLog_error(SUB, METHOD, &QEXOsapiHeap_LOG_NO_SPACE_ARRAY_dd, static_cast<int>(size > INT32_MAX ? INT32_MAX : size),
                 1);
    return DDS_RETCODE_OUT_OF_RESOURCES;
  }
  const DDS_ReturnCode_t joined =
      DDS_StringSeq_to_delimited_string(self, *dst, static_cast<DDS_UnsignedLong>(size), delimiter);
  if (joined != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "string value");
    QEXOsapiHeap_freeArray(*dst);
    *dst = nullptr;
    return joined;
  }
  *length = static_cast<DDS_Long>(size);
  return DDS_RETCODE_OK;
}

DDS_Boolean DDS_StringSeq_from_string_array(DDS_StringSeq *self, const char *const *strings, DDS_Long size) {
  static const char *const METHOD = "DDS_StringSeq_from_string_array";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, strings == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, size < 0, return DDS_BOOLEAN_FALSE);
  // A size of zero succeeds and leaves the sequence, including its length, as it was.
  if (size == 0) return DDS_BOOLEAN_TRUE;
  if (!DDS_StringSeq_ensure_length(self, size, size)) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "resize string sequence");
    return DDS_BOOLEAN_FALSE;
  }
  for (DDS_Long i = 0; i < size; ++i) {
    char **slot = Ops::slot(self, static_cast<uint32_t>(i));
    if (slot == nullptr) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "copy string");
      return DDS_BOOLEAN_FALSE;
    }
    char *copy = nullptr;
    // A null input string becomes a null element, so a null copy means failure only inside this
    // branch. Duplicating before the old string is freed leaves the slot intact when memory runs
    // out.
    if (strings[i] != nullptr) {
      copy = DDS_String_dup(strings[i]);
      if (copy == nullptr) {
        DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "copy string");
        return DDS_BOOLEAN_FALSE;
      }
    }
    // An owning sequence frees what the slot held; a lender's string stays the lender's.
    if (self->_owned) DDS_String_free(*slot);
    *slot = copy;
  }
  return DDS_BOOLEAN_TRUE;
}

DDS_ReturnCode_t DDS_StringSeq_from_environment_variable_or_file(DDS_StringSeq *self, const char *variable_name,
                                                                 const char *file_name, char delimiter,
                                                                 char comment) {
  static const char *const METHOD = "DDS_StringSeq_from_environment_variable_or_file";
  char text[QEXOsapi_ENV_VALUE_BUFFER_SIZE] = {};
  // Without a value the sequence is left untouched.
  if (QEXOsapi_envVarOrFileGet(text, sizeof text, variable_name, file_name, delimiter, comment) == nullptr) {
    return DDS_RETCODE_NO_DATA;
  }
  // Tokens are copied into the elements, so the local buffer may vanish on return. Whatever the
  // parser's error, the caller gets NO_DATA, and the warning is logged here.
  if (DDS_StringSeq_from_delimited_string(self, text, delimiter) != DDS_RETCODE_OK) {
    DDSLog_warning(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, variable_name != nullptr ? variable_name : "");
    return DDS_RETCODE_NO_DATA;
  }
  return DDS_RETCODE_OK;
}
