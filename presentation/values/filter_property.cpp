/*
 * Copies, compares and releases the filter values of readers and writers, under two ownership
 * schemes. The content filter property is copied into heap memory that the destination owns, so a
 * destination ends in the finalize function, also after a copy that failed half way. The two
 * writer-side sequences are copied into room the caller has set up; their copies check it first
 * and return false when it is too small. Both count the length up entry by entry, so it covers
 * finished entries only. The comparisons return zero for equality and -1 when either argument is
 * null.
 */
#include "presentation/values/filter_property.h"

#include <cstring>

#include "platform/heap.h"
#include "presentation/pres_log.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PARTICIPANT;

// Resizes a heap string to hold the text and copies it; false when the heap has no room.
bool copyString(char **dst, const char *src) {
  // n leaves out the terminator and is what the heap call receives, so that call has to add the
  // room for it. For "abc", n is 3 and four octets are copied.
  const size_t n = strlen(src);
  // Works on a local pointer, so *dst changes only after the heap call has succeeded. A null *dst
  // is allocated afresh; anything else is resized and must already be a heap string.
  char *p = *dst;
  if (p == nullptr ? QEXOsapiHeap_allocateString(&p, n) == nullptr : QEXOsapiHeap_reallocateString(&p, n) == nullptr) {
    return false;
  }
  memcpy(p, src, n + 1);
  *dst = p;
  return true;
}

// Compares instead of subtracting, because the difference of two unsigned 32-bit values does not
// fit an int: 0xFFFFFFFF minus 0 would come out as -1 and reverse the order.
int compareUnsigned(uint32_t a, uint32_t b) { return a == b ? 0 : (a > b ? 1 : -1); }

}  // namespace

// The destination's string and parameter pointers must be null or come from an earlier copy, since
// non-null ones go to the reallocation calls. A failure returns at once and keeps the strings
// copied so far for the finalize function to release. The destination's maximum, length and buffer
// are not written.
bool PRESContentFilterProperty_copy(PRESContentFilterProperty *dst, const PRESContentFilterProperty *src) {
  static const char *const METHOD = "PRESContentFilterProperty_copy";
  PRES_precondition(SUB, METHOD, dst == nullptr, "dst == ((void *)0)", return false);
  PRES_precondition(SUB, METHOD, src == nullptr, "src == ((void *)0)", return false);
  int64_t used = 0;
  const char *const sources[] = {src->contentFilterName, src->relatedTopicName, src->filterName,
                                 src->filterExpression};
  char **const targets[] = {&dst->contentFilterName, &dst->relatedTopicName, &dst->filterName,
                            &dst->filterExpression};
  for (int i = 0; i < 4; ++i) {
    // An absent string takes no octets of the source's length, and the matching target stays as it
    // is.
    if (sources[i] == nullptr) {
      continue;
    }
    if (!copyString(targets[i], sources[i])) {
      return false;
    }
    used += static_cast<int64_t>(strlen(sources[i])) + 1;
  }
  if (src->parameters != nullptr) {
    // The parameter block has no size of its own: it is what length leaves after the strings. With
    // length 20 and the strings "f", "T", "n" and "x>1", used is 2 + 2 + 2 + 4 = 10, so 10 octets
    // are copied.
    const int64_t size = static_cast<int64_t>(src->length) - used;
    if (size < 0) {
      // The length does not even cover the strings: there is no parameter block to read.
      PRES_logError(SUB, METHOD, &PRESLog_COPY_SEQUENCE_FAILURE_s, "content filter parameters");
      return false;
    }
    void *block = dst->parameters;
    // A block that is present but empty still gets one octet, so the destination's pointer is
    // non-null like the source's.
    const size_t bytes = size > 0 ? static_cast<size_t>(size) : 1;
    if ((block == nullptr ? QEXOsapiHeap_allocateBufferAligned(&block, bytes, 8)
                          : QEXOsapiHeap_reallocateBufferAligned(&block, bytes, 8)) == nullptr) {
      return false;
    }
    dst->parameters = static_cast<char *>(block);
    if (size > 0) {
      memcpy(dst->parameters, src->parameters, static_cast<size_t>(size));
    }
  }
  dst->parameterCount = src->parameterCount;
  return true;
}

// Frees what the copy function allocated, but neither the structure itself nor its buffer member.
// Each pointer becomes null once freed, so a second call finds nothing to free and the structure
// can take another copy.
void PRESContentFilterProperty_finalize(PRESContentFilterProperty *self) {
  PRES_precondition(SUB, "PRESContentFilterProperty_finalize", self == nullptr, "self == ((void *)0)", return);
  char **const strings[] = {&self->contentFilterName, &self->relatedTopicName, &self->filterName,
                            &self->filterExpression};
  for (char **s : strings) {
    if (*s != nullptr) {
      QEXOsapiHeap_freeString(*s);
      *s = nullptr;
    }
  }
  if (self->parameters != nullptr) {
    QEXOsapiHeap_freeBufferAligned(self->parameters);
    self->parameters = nullptr;
  }
  self->parameterCount = 0;
}

// The channel count decides first, which also lets one index run over both buffers below. Within a
// channel the locators decide, then the expression octets, then the filter value. The filter name
// and the capacities take no part.
int PRESLocatorFilterQosProperty_compare(const PRESLocatorFilterQosProperty *left,
                                         const PRESLocatorFilterQosProperty *right) {
  PRES_precondition(SUB, "PRESLocatorFilterQosProperty_compare", left == nullptr || right == nullptr,
                    "left == ((void *)0) || right == ((void *)0)", return -1);
  int c = compareUnsigned(left->_seq_length, right->_seq_length);
  if (c != 0) {
    return c;
  }
  for (uint32_t i = 0; i < left->_seq_length; ++i) {
    const PRESLocatorFilterProperty &l = left->_seq_buffer[i];
    const PRESLocatorFilterProperty &r = right->_seq_buffer[i];
    c = PRESLocatorQosPolicy_compare(&l.locators, &r.locators);
    if (c == 0) c = PRESSequenceOctet_compare(&l.filterExpression, &r.filterExpression);
    if (c == 0 && l.filterValue != r.filterValue) c = l.filterValue > r.filterValue ? 1 : -1;
    if (c != 0) {
      return c;
    }
  }
  return 0;
}

bool PRESLocatorFilterQosProperty_copy(PRESLocatorFilterQosProperty *out, const PRESLocatorFilterQosProperty *in) {
  static const char *const METHOD = "PRESLocatorFilterQosProperty_copy";
  PRES_precondition(SUB, METHOD, out == nullptr || in == nullptr, "out == ((void *)0) || in == ((void *)0)",
                    return false);
  const PRESLocatorFilterQosProperty *from = in;
  PRESLocatorFilterQosProperty *to = out;
  // Buffers and name are demanded only when there are channels or data, so an empty property with
  // null pointers copies successfully. The checks all run before the first write, so a refused
  // call leaves the output untouched.
  PRES_precondition(SUB, METHOD, (from->_seq_length > 0 && from->_seq_buffer == nullptr),
                    "(from->_seq_length > 0 && from->_seq_buffer == ((void *)0))", return false);
  PRES_precondition(SUB, METHOD, (from->_seq_length > 0 && to->_seq_buffer == nullptr),
                    "(from->_seq_length > 0 && to->_seq_buffer == ((void *)0))", return false);
  PRES_precondition(SUB, METHOD, (from->_seq_length > 0 && from->_filter_name == nullptr),
                    "(from->_seq_length > 0 && from->_filter_name == ((void *)0))", return false);
  PRES_precondition(SUB, METHOD, (from->_seq_length > 0 && to->_filter_name == nullptr),
                    "(from->_seq_length > 0 && to->_filter_name == ((void *)0))", return false);
  PRES_precondition(SUB, METHOD, (from->_seq_length > to->_seq_maximum), "(from->_seq_length > to->_seq_maximum)",
                    return false);
  PRES_precondition(SUB, METHOD,
                    (from->_data_length > 0 && (from->_data_buffer == nullptr || to->_data_buffer == nullptr)),
                    "(from->_data_length > 0 && (from->_data_buffer == ((void *)0) || to->_data_buffer == ((void "
                    "*)0)))",
                    return false);
  PRES_precondition(SUB, METHOD, (from->_data_length > to->_data_maximum), "(from->_data_length > to->_data_maximum)",
                    return false);
  // Counts finished channels: when a locator or expression copy fails, the length leaves out the
  // half-written channel. _data_length is not reset, so the expressions are appended behind octets
  // already counted there.
  to->_seq_length = 0;
  if (from->_seq_length > 0) {
    // The name is cut to 255 characters, so the terminator lands at index 255 at most, inside the
    // 256-octet buffer.
    const size_t n = strnlen(from->_filter_name, PRES_LOCATOR_FILTER_NAME_SIZE - 1);
    memcpy(to->_filter_name, from->_filter_name, n);
    to->_filter_name[n] = '\0';
  }
  for (uint32_t i = 0; i < from->_seq_length; ++i) {
    const PRESLocatorFilterProperty &src = from->_seq_buffer[i];
    PRESLocatorFilterProperty &dst = to->_seq_buffer[i];
    if (!PRESLocatorQosPolicy_copy(&dst.locators, &src.locators)) {
      return false;
    }
    // Each expression goes after what the data area holds, with one octet less than the space
    // left (none once the area is full).
    const uint32_t used = to->_data_length;
    dst.filterExpression._buffer = to->_data_buffer != nullptr ? to->_data_buffer + used : nullptr;
    // The test keeps the unsigned subtraction from wrapping. With a maximum of 64, used = 10
    // leaves 53 octets, while used = 64 would give 0xFFFFFFFF without it.
    dst.filterExpression._maximum = used + 1 < to->_data_maximum ? to->_data_maximum - used - 1 : 0;
    dst.filterExpression._length = 0;
    if (!PRESSequenceOctet_copy(&dst.filterExpression, &src.filterExpression)) {
      return false;
    }
    // The area advances by the octets really copied. The expression's maximum is cut to its length
    // only now, because the copy needed the wider limit; from here on it marks where the next
    // expression may begin.
    to->_data_length += dst.filterExpression._length;
    dst.filterExpression._maximum = dst.filterExpression._length;
    dst.filterValue = src.filterValue;
    ++to->_seq_length;
  }
  return true;
}

// Equality means the same operations, filter objects and compiled filters by address, not filters
// that behave alike. The order follows addresses, so it has no meaning outside the running
// process.
int PRESSequenceLocatorFilterPolicy_compare(const PRESSequenceLocatorFilterPolicy *left,
                                            const PRESSequenceLocatorFilterPolicy *right) {
  PRES_precondition(SUB, "PRESSequenceLocatorFilterPolicy_compare", left == nullptr || right == nullptr,
                    "left == ((void *)0) || right == ((void *)0)", return -1);
  // The filter data and the five operations, by address.
  const uintptr_t l[] = {reinterpret_cast<uintptr_t>(left->filterData), reinterpret_cast<uintptr_t>(left->compile),
                         reinterpret_cast<uintptr_t>(left->evaluate),
                         reinterpret_cast<uintptr_t>(left->evaluateOnSerialized),
                         reinterpret_cast<uintptr_t>(left->perFilter), reinterpret_cast<uintptr_t>(left->finalize)};
  // Lists the members in the same order as l, since the loop pairs them by index.
  const uintptr_t r[] = {reinterpret_cast<uintptr_t>(right->filterData), reinterpret_cast<uintptr_t>(right->compile),
                         reinterpret_cast<uintptr_t>(right->evaluate),
                         reinterpret_cast<uintptr_t>(right->evaluateOnSerialized),
                         reinterpret_cast<uintptr_t>(right->perFilter), reinterpret_cast<uintptr_t>(right->finalize)};
  for (size_t i = 0; i < sizeof(l) / sizeof(l[0]); ++i) {
    if (l[i] != r[i]) {
      return l[i] > r[i] ? 1 : -1;
    }
  }
  const uintptr_t lc = reinterpret_cast<uintptr_t>(left->classFilterData);
  const uintptr_t rc = reinterpret_cast<uintptr_t>(right->classFilterData);
  if (lc != rc) {
    return lc > rc ? 1 : -1;
  }
  int c = compareUnsigned(left->_seq_length, right->_seq_length);
  if (c != 0) {
    return c;
  }
  // Unsigned subtraction wraps where a signed one could overflow, and it is zero only for equal
  // flags: 0 against 1 gives 0xFFFFFFFF, read back as -1.
  c = static_cast<int32_t>(static_cast<uint32_t>(left->classFlag) - static_cast<uint32_t>(right->classFlag));
  if (c != 0) {
    return c;
  }
  for (uint32_t i = 0; i < left->_seq_length; ++i) {
    const PRESLocatorFilterPolicyEntry &a = left->_seq_buffer[i];
    const PRESLocatorFilterPolicyEntry &b = right->_seq_buffer[i];
    if (a.compiledFilter != b.compiledFilter) {
      return reinterpret_cast<uintptr_t>(a.compiledFilter) > reinterpret_cast<uintptr_t>(b.compiledFilter) ? 1 : -1;
    }
    const int32_t av[] = {a.matchesAll, a.perFilterValue, a.priorityMarker};
    const int32_t bv[] = {b.matchesAll, b.perFilterValue, b.priorityMarker};
    for (int k = 0; k < 3; ++k) {
      if (av[k] != bv[k]) {
        return av[k] > bv[k] ? 1 : -1;
      }
    }
  }
  return 0;
}

// A shallow copy: both sequences then refer to the same filter objects and compiled filters, so a
// compiled filter finalized through one is gone for the other too. The target keeps its own entry
// buffer and capacity.
bool PRESSequenceLocatorFilterPolicy_copy(PRESSequenceLocatorFilterPolicy *to,
                                          const PRESSequenceLocatorFilterPolicy *from) {
  static const char *const METHOD = "PRESSequenceLocatorFilterPolicy_copy";
  PRES_precondition(SUB, METHOD, to == nullptr || from == nullptr, "to == ((void *)0) || from == ((void *)0)",
                    return false);
  PRES_precondition(SUB, METHOD,
                    (from->_seq_length > 0 && from->_seq_buffer == nullptr) ||
                        (from->_seq_length > 0 && to->_seq_buffer == nullptr) ||
                        (from->_seq_length > to->_seq_maximum),
                    "from == ((void *)0) || to == ((void *)0) || (from->_seq_length > 0 && from->_seq_buffer == "
                    "((void *)0)) || (from->_seq_length > 0 && to->_seq_buffer == ((void *)0)) || "
                    "(from->_seq_length > to->_seq_maximum)",
                    return false);
  // These members are copied even when the source has no entries, so an empty sequence still
  // carries its operations.
  to->filterData = from->filterData;
  to->compile = from->compile;
  to->evaluate = from->evaluate;
  to->evaluateOnSerialized = from->evaluateOnSerialized;
  to->perFilter = from->perFilter;
  to->finalize = from->finalize;
  to->classFlag = from->classFlag;
  to->classFilterData = from->classFilterData;
  to->_seq_length = 0;
  for (uint32_t i = 0; i < from->_seq_length; ++i) {
    to->_seq_buffer[i] = from->_seq_buffer[i];
    ++to->_seq_length;
  }
  return true;
}
