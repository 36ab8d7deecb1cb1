/*
 * Defines the writer-history warning messages and the helpers that search and order attribute
 * sequences. The value lookup goes through the attribute lookup, so both follow the same matching
 * rule. The comparison walks two sequences in step and uses a null-tolerant text comparison. The
 * helpers keep no state and change nothing in the sequences they read.
 */
#include "history/writer_history.h"

#include <cstring>

#include "containers/string.h"

namespace {
constexpr uint32_t M = QEXLog_MODULE_WRITER_HISTORY;
}  // namespace

// A const at namespace scope has internal linkage by default. The extern declarations in the
// header, included above, are what make these messages visible to other source files. Each id
// takes its own number, 0x001 to 0x00C, under the module M.
const QEXLogMessage WriterHistoryLog_INSTANCE_NOT_FOUND = {QEXLog_makeId(M, 3, 0x001), "instance not found\n"};
const QEXLogMessage WriterHistoryLog_OUT_OF_ORDER = {QEXLog_makeId(M, 3, 0x002), "out of order\n"};
const QEXLogMessage WriterHistoryLog_LIFESPAN_EXPIRED = {QEXLog_makeId(M, 3, 0x003), "lifespan expired\n"};
const QEXLogMessage WriterHistoryLog_HISTORY_FULL = {QEXLog_makeId(M, 3, 0x004), "writer history full\n"};
const QEXLogMessage WriterHistoryLog_RESOURCE_CONTENTION = {QEXLog_makeId(M, 3, 0x005), "resource contention\n"};
const QEXLogMessage WriterHistoryLog_OUT_OF_RESOURCES = {QEXLog_makeId(M, 3, 0x006), "out of resources\n"};
const QEXLogMessage WriterHistoryLog_EMPTY_COHERENT_SET = {QEXLog_makeId(M, 3, 0x007), "empty coherent set\n"};
const QEXLogMessage WriterHistoryLog_SAMPLE_DISCARDED = {QEXLog_makeId(M, 3, 0x008),
                                                         "Sample discarded (no matching sessions)\n"};
const QEXLogMessage WriterHistoryLog_EXCEEDED_MAX_ENTRIES = {QEXLog_makeId(M, 3, 0x009), "exceeded max entries\n"};
const QEXLogMessage WriterHistoryLog_LOANED_ENTRY = {QEXLog_makeId(M, 3, 0x00A), "loaned entry\n"};
const QEXLogMessage WriterHistoryLog_UNREGISTERED_NOT_ACKED = {QEXLog_makeId(M, 3, 0x00B),
                                                               "unregistered instances not fully acked\n"};
const QEXLogMessage WriterHistoryLog_NO_UNREGISTERED = {QEXLog_makeId(M, 3, 0x00C), "no unregistered instances\n"};

// Scans from the front, so the first of several matching names wins. The result points into the
// sequence's own array, not to a copy: it is valid only as long as that array, and writing through
// it changes the sequence.
ZOVA_WriterHistory_Attribute *ZOVA_WriterHistory_AttributeSeq_get_attribute(const ZOVA_WriterHistory_AttributeSeq *self,
                                                                            const char *name) {
  const char *const METHOD_NAME = "ZOVA_WriterHistory_AttributeSeq_get_attribute";
  QEXLog_precondition(WriterHistoryLog_g_module, WriterHistoryLog_SUBMODULE_COMMON, METHOD_NAME,
                      self == ((void *)0) || name == ((void *)0), return nullptr);
  for (int32_t i = 0; i < self->length; ++i) {
    ZOVA_WriterHistory_Attribute *a = &self->attributes[i];
    // An attribute without a name can never match; the null test keeps it out of the string
    // comparison.
    if (a->name != nullptr && REDAString_compareIgnoreCase(a->name, name) == 0) {
      return a;
    }
  }
  return nullptr;
}

// Null does not tell a missing attribute from one that is present with a null value.
const char *ZOVA_WriterHistory_AttributeSeq_get_attribute_value(const ZOVA_WriterHistory_AttributeSeq *self,
                                                                const char *name) {
  const char *const METHOD_NAME = "ZOVA_WriterHistory_AttributeSeq_get_attribute_value";
  QEXLog_precondition(WriterHistoryLog_g_module, WriterHistoryLog_SUBMODULE_COMMON, METHOD_NAME,
                      self == ((void *)0) || name == ((void *)0), return nullptr);
  ZOVA_WriterHistory_Attribute *a = ZOVA_WriterHistory_AttributeSeq_get_attribute(self, name);
  return a != nullptr ? a->value : nullptr;
}

namespace {
// strcmp that orders a null string before every other.
int compareText(const char *a, const char *b) {
  if (a == nullptr || b == nullptr) {
    // Two nulls are equal, and null sorts even before "": compareText(nullptr, "") gives -1.
    return a == b ? 0 : (a == nullptr ? -1 : 1);
  }
  return std::strcmp(a, b);
}
}  // namespace

int ZOVA_WriterHistory_AttributeSeq_compare(const ZOVA_WriterHistory_AttributeSeq *left,
                                            const ZOVA_WriterHistory_AttributeSeq *right) {
  const char *const METHOD_NAME = "ZOVA_WriterHistory_AttributeSeq_compare";
  QEXLog_precondition(WriterHistoryLog_g_module, WriterHistoryLog_SUBMODULE_COMMON, METHOD_NAME,
                      left == ((void *)0) || right == ((void *)0), return -1);
  // Length decides before any content: one attribute named "z" sorts before two named "a" and "b".
  // Equal lengths also let the loop index both arrays with one bound.
  if (left->length != right->length) {
    return left->length > right->length ? 1 : -1;
  }
  for (int32_t i = 0; i < left->length; ++i) {
    // Position matters, so the same attributes in another order compare as different. For {a=1,
    // b=2} against {a=1, b=3}, index 0 ties, then the names at index 1 tie and "2" against "3"
    // gives a negative result.
    int r = compareText(left->attributes[i].name, right->attributes[i].name);
    if (r == 0) {
      r = compareText(left->attributes[i].value, right->attributes[i].value);
    }
    if (r != 0) {
      return r;
    }
  }
  return 0;
}
