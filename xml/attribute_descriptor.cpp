/*
 * Prepares the attributes of an XML start tag by replacing the $(NAME) references in their values
 * with environment settings. Initialization scans expat's list first and lends it unchanged when
 * no value needs expansion; otherwise it builds storage, copies the affected values and expands
 * the copies. The ownershipFlags pointer is the state that the other operations read: null means a
 * borrowed list, non-null means storage of the descriptor's own. Adding a pair turns a borrowed
 * list into such storage. Finalization frees only the flagged values and the heap arrays.
 */
#include "xml/attribute_descriptor.h"

#include <cctype>
#include <cstring>

#include "platform/heap.h"
#include "platform/environment.h"
#include "platform/file_utility.h"
#include "platform/string_utility.h"
#include "xml/xml_log.h"

namespace {

constexpr uint32_t kInitialized = 0x7344;
// The environment reader's buffer: a value of at most 4095 characters.
constexpr int kValueBufferSize = 4096;

// Only names are tested, so a null value does not cut the count short. The list a, 1, b, 2, null
// gives 2.
int pairCount(const char *const *list) {
  int n = 0;
  while (list[2 * n] != nullptr) {
    ++n;
  }
  return n;
}

}  // namespace

bool QEXXMLHelper_isspace(int character) {
  // The range test protects std::isspace, which is undefined for arguments other than EOF and the
  // unsigned char values. Codes 128 to 255 follow the current C locale.
  if (character < -1 || character > 255) {
    return false;
  }
  return character != -1 && std::isspace(character) != 0;
}

char *QEXXMLExpatHelper_strTrim(char *text) {
  if (text == nullptr) {
    return nullptr;
  }
  char *start = text;
  // The signed cast turns bytes from 0x80 up into negative codes, which never count as space, so
  // the bytes of a UTF-8 sequence are kept whatever the locale.
  while (*start != '\0' && QEXXMLHelper_isspace(static_cast<signed char>(*start))) {
    ++start;
  }
  size_t length = std::strlen(start);
  while (length > 0 && QEXXMLHelper_isspace(static_cast<signed char>(start[length - 1]))) {
    --length;
  }
  // Source and target can overlap, hence memmove. With two spaces, ab and one more space, start is
  // at index 2 and length is 2, so ab moves to the front and the terminator goes to index 2. A
  // text of white space alone becomes empty.
  std::memmove(text, start, length);
  text[length] = '\0';
  return text;
}

int QEXXMLHelper_getAttributeCount(const char **list) {
  if (list == nullptr) {
    return -1;
  }
  return pairCount(list);
}

const char *QEXXMLExpatHelper_getAttribute(const char **list, const char *name) {
  if (list == nullptr || name == nullptr) {
    return nullptr;
  }
  for (int i = 0; list[2 * i] != nullptr; ++i) {
    if (std::strcmp(list[2 * i], name) == 0) {
      return list[2 * i + 1];
    }
  }
  return nullptr;
}

char *QEXXMLHelper_expandEnvironmentVariables(char *text) {
  const char *const METHOD_NAME = "QEXXMLHelper_expandEnvironmentVariables";
  QEXXMLLog_precondition(METHOD_NAME, text == nullptr, return nullptr);
  size_t total = std::strlen(text);
  QEXXMLLog_precondition(METHOD_NAME, total >= static_cast<size_t>(QEXXMLHelper_TEXT_BUFFER_SIZE), return nullptr);

  char value[kValueBufferSize];
  int substitutions = 0;
  for (;;) {
    // The search starts over at the beginning, so references inside substituted values are
    // expanded as well.
    char *reference = std::strstr(text, "$(");
    if (reference == nullptr) {
      return text;
    }
    char *close = std::strchr(reference + 2, ')');
    // An unclosed reference is a failure and is not kept as literal text.
    if (close == nullptr) {
      return nullptr;
    }
    char *name = reference + 2;
    if (++substitutions > QEXXMLHelper_MAX_SUBSTITUTIONS) {
      *close = '\0';
      if (QEXLog_gate(&QEXXMLLog_g_module, QEXXMLLog_SUBMODULE_PARSER, QEXLog_LEVEL_ERROR)) {
        QEXLog_printf("%s: more than %d substitutions, last of '%s'\n", METHOD_NAME,
                      QEXXMLHelper_MAX_SUBSTITUTIONS, name);
      }
      *close = ')';
      return nullptr;
    }
    // total now counts the text without the reference. For a$(X)b with X set to 12, the 6
    // characters less the 4 of the reference leave 2, and the value makes it 4, as in a12b.
    total -= static_cast<size_t>(close - reference) + 1;

    // The name is terminated in place for the lookup and the messages, then restored.
    *close = '\0';
    if (QEXOsapi_envVarOrFileGet(value, kValueBufferSize, name, nullptr, 0, 0) == nullptr) {
      QEXXMLLog_error(METHOD_NAME, &QEXXML_LOG_UNDEFINED_ENVIRONMENT_VARIABLE_s, name);
      *close = ')';
      return nullptr;
    }
    size_t valueLength = std::strlen(value);
    // Tested before anything is moved, so that the text and its terminator stay within the buffer
    // the caller guarantees: a sum of 32767 passes, 32768 does not.
    if (total + valueLength >= static_cast<size_t>(QEXXMLHelper_TEXT_BUFFER_SIZE)) {
      if (QEXLog_gate(&QEXXMLLog_g_module, QEXXMLLog_SUBMODULE_PARSER, QEXLog_LEVEL_ERROR)) {
        QEXLog_printf("%s: value of '%s' too long\n", METHOD_NAME, name);
      }
      *close = ')';
      return nullptr;
    }
    *close = ')';
    // The tail moves first, terminator included, because a value longer than the reference would
    // overwrite it.
    std::memmove(reference + valueLength, close + 1, std::strlen(close + 1) + 1);
    std::memcpy(reference, value, valueLength);
    total += valueLength;
  }
}

// Copies pointers only; the strings stay where they are. No terminator is written, so the storage
// must have room for every pair and hold a null name after the last one. Passing the old flags
// along moves ownership with the pointers.
void QEXXMLAttributeDescriptor_copyAttributesByReference(QEXXMLAttributeDescriptor *descriptor,
                                                         const char **list, const int32_t *flags) {
  QEXXMLLog_precondition("QEXXMLAttributeDescriptor_copyAttributesByReference",
                         descriptor == nullptr || list == nullptr || descriptor->attributeList == nullptr ||
                             descriptor->ownershipFlags == nullptr,
                         return);
  for (int i = 0; list[2 * i] != nullptr; ++i) {
    descriptor->attributeList[2 * i] = list[2 * i];
    descriptor->attributeList[2 * i + 1] = list[2 * i + 1];
    descriptor->ownershipFlags[i] = flags != nullptr ? flags[i] : 0;
  }
}

// List pointers obtained earlier may be stale afterwards, because the pairs can move to other
// storage.
bool QEXXMLAttributeDescriptor_increaseAttributeListSize(QEXXMLAttributeDescriptor *descriptor, int extra) {
  const char *const METHOD_NAME = "QEXXMLAttributeDescriptor_increaseAttributeListSize";
  QEXXMLLog_precondition(METHOD_NAME, descriptor == nullptr || extra < 1, return false);

  const char **old = descriptor->attributeList;
  const int n = old != nullptr ? pairCount(old) : 0;
  QEXXMLLog_precondition(METHOD_NAME, extra > (1 << 24) || n > (1 << 24), return false);
  const int m = n + extra;
  const bool heapOwned = old != nullptr && descriptor->ownershipFlags != nullptr && !descriptor->usesInlineStorage;

  if (m <= QEXXMLAttributeDescriptor_INLINE_PAIRS) {
    if (descriptor->usesInlineStorage) {
      return true;
    }
    // Pairs do not move from the heap back into the inline arrays: a heap list whose pairs plus
    // extra come to 5 or fewer is refused.
    QEXXMLLog_precondition(METHOD_NAME, heapOwned, return false);
    std::memset(descriptor->inlineList, 0, sizeof(descriptor->inlineList));
    std::memset(descriptor->inlineFlags, 0, sizeof(descriptor->inlineFlags));
    descriptor->attributeList = descriptor->inlineList;
    descriptor->ownershipFlags = descriptor->inlineFlags;
    descriptor->usesInlineStorage = 1;
    if (old != nullptr) {
      QEXXMLAttributeDescriptor_copyAttributesByReference(descriptor, old, nullptr);
    }
    return true;
  }

  const size_t listLength = 2 * static_cast<size_t>(m) + 1;
  if (heapOwned) {
    if (QEXOsapiHeap_reallocateArray(&descriptor->ownershipFlags, static_cast<size_t>(m), "RTIBool") == nullptr) {
      return false;
    }
    if (QEXOsapiHeap_reallocateArray(&descriptor->attributeList, listLength, "char *") == nullptr) {
      return false;
    }
    for (int i = n; i < m; ++i) {
      descriptor->attributeList[2 * i] = nullptr;
      descriptor->attributeList[2 * i + 1] = nullptr;
      descriptor->ownershipFlags[i] = 0;
    }
    descriptor->attributeList[2 * m] = nullptr;
    return true;
  }

  int32_t *flags = nullptr;
  const char **list = nullptr;
  if (QEXOsapiHeap_allocateArray(&flags, static_cast<size_t>(m), "RTIBool") == nullptr) {
    return false;
  }
  if (QEXOsapiHeap_allocateArray(&list, listLength, "char *") == nullptr) {
    QEXOsapiHeap_freeArray(flags);
    return false;
  }
  // When 5 inline pairs grow to 6, values owned inline stay owned in the heap array. A borrowed
  // list has no flags, so its values come in unowned.
  const int32_t *oldFlags = descriptor->usesInlineStorage ? descriptor->inlineFlags : nullptr;
  descriptor->attributeList = list;
  descriptor->ownershipFlags = flags;
  descriptor->usesInlineStorage = 0;
  if (old != nullptr) {
    QEXXMLAttributeDescriptor_copyAttributesByReference(descriptor, old, oldFlags);
  }
  return true;
}

void QEXXMLAttributeDescriptor_finalize(QEXXMLAttributeDescriptor *descriptor) {
  if (descriptor == nullptr || descriptor->initializationMarker != kInitialized) {
    return;
  }
  // Clearing the marker turns a second call into a no-op and lets the descriptor be initialized
  // again.
  descriptor->initializationMarker = 0;
  // Without flags the list is borrowed or was never set, so it is dropped and not freed.
  if (descriptor->ownershipFlags == nullptr) {
    descriptor->attributeList = nullptr;
    return;
  }
  if (descriptor->attributeList != nullptr) {
    const int n = pairCount(descriptor->attributeList);
    for (int i = 0; i < n; ++i) {
      if (descriptor->ownershipFlags[i]) {
        QEXOsapiHeap_freeString(const_cast<char *>(descriptor->attributeList[2 * i + 1]));
      }
    }
  }
  if (!descriptor->usesInlineStorage) {
    QEXOsapiHeap_freeArray(descriptor->ownershipFlags);
    QEXOsapiHeap_freeArray(descriptor->attributeList);
  }
  descriptor->attributeList = nullptr;
  descriptor->ownershipFlags = nullptr;
  descriptor->usesInlineStorage = 0;
}

bool QEXXMLAttributeDescriptor_initialize(QEXXMLAttributeDescriptor *descriptor, const char **expatAttributes) {
  const char *const METHOD_NAME = "QEXXMLAttributeDescriptor_initialize";
  QEXXMLLog_precondition(METHOD_NAME, descriptor == nullptr, return false);
  // An initialized descriptor keeps its present list and ignores expatAttributes; finalize it
  // before giving it the attributes of another tag.
  if (descriptor->initializationMarker == kInitialized) {
    return true;
  }
  std::memset(descriptor, 0, sizeof(*descriptor));
  descriptor->initializationMarker = kInitialized;
  QEXXMLLog_precondition(METHOD_NAME, expatAttributes == nullptr, QEXXMLAttributeDescriptor_finalize(descriptor);
                         return false);

  int n = 0;
  bool expand = false;
  for (; expatAttributes[2 * n] != nullptr; ++n) {
    const char *value = expatAttributes[2 * n + 1];
    QEXXMLLog_precondition(METHOD_NAME, value == nullptr, QEXXMLAttributeDescriptor_finalize(descriptor);
                           return false);
    if (std::strstr(value, "$(") != nullptr) {
      expand = true;
    }
  }
  if (!expand) {
    // Expat's strings last only for the start-tag callback, so the descriptor must not outlive it.
    // The same holds for the borrowed pointers in its own array.
    descriptor->attributeList = expatAttributes;
    return true;
  }

  if (!QEXXMLAttributeDescriptor_increaseAttributeListSize(descriptor, n)) {
    QEXXMLLog_error(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "initialize attribute list");
    QEXXMLAttributeDescriptor_finalize(descriptor);
    return false;
  }
  for (int i = 0; i < n; ++i) {
    const char *value = expatAttributes[2 * i + 1];
    descriptor->attributeList[2 * i] = expatAttributes[2 * i];
    if (std::strstr(value, "$(") == nullptr) {
      descriptor->attributeList[2 * i + 1] = value;
      descriptor->ownershipFlags[i] = 0;
      continue;
    }
    size_t length = std::strlen(value);
    char *copy = nullptr;
    // The copy needs the full working size and not just the present length, since expansion can
    // lengthen it in place. A longer value gets its own length and is then refused by the
    // expansion.
    size_t room = length > static_cast<size_t>(QEXXMLHelper_TEXT_BUFFER_SIZE) ? length
                                                                              : QEXXMLHelper_TEXT_BUFFER_SIZE;
    if (QEXOsapiHeap_allocateString(&copy, room) == nullptr) {
      // The pairs after this one are not filled yet; the list ends here for the release.
      descriptor->attributeList[2 * i] = nullptr;
      QEXXMLAttributeDescriptor_finalize(descriptor);
      return false;
    }
    std::memcpy(copy, value, length + 1);
    descriptor->attributeList[2 * i + 1] = copy;
    // Marked as owned before the expansion, so that finalization frees the copy if the expansion
    // fails.
    descriptor->ownershipFlags[i] = 1;
    if (QEXXMLHelper_expandEnvironmentVariables(copy) == nullptr) {
      QEXXMLLog_error(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "expand environment variables");
      // Pairs after this one still hold nothing owned: end the list after it for the release.
      descriptor->attributeList[2 * (i + 1)] = nullptr;
      QEXXMLAttributeDescriptor_finalize(descriptor);
      return false;
    }
  }
  return true;
}

bool QEXXMLAttributeDescriptor_addAttribute(QEXXMLAttributeDescriptor *descriptor, const char *name,
                                            const char *value) {
  const char *const METHOD_NAME = "QEXXMLAttributeDescriptor_addAttribute";
  QEXXMLLog_precondition(METHOD_NAME, descriptor == nullptr || name == nullptr || value == nullptr, return false);
  const int n = descriptor->attributeList != nullptr ? pairCount(descriptor->attributeList) : 0;
  // Growing also copies a borrowed list, so the new pair is never written into expat's array.
  if (!QEXXMLAttributeDescriptor_increaseAttributeListSize(descriptor, 1)) {
    QEXXMLLog_error(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "increase attribute list");
    return false;
  }
  descriptor->attributeList[2 * n] = name;
  descriptor->attributeList[2 * n + 1] = value;
  descriptor->ownershipFlags[n] = 0;
  return true;
}

const char **QEXXMLAttributeDescriptor_getAttributeList(QEXXMLAttributeDescriptor *descriptor) {
  QEXXMLLog_precondition("QEXXMLAttributeDescriptor_getAttributeList", descriptor == nullptr, return nullptr);
  return descriptor->attributeList;
}

bool QEXXMLAttributeDescriptor_isReferencedAttributeList(const QEXXMLAttributeDescriptor *descriptor) {
  QEXXMLLog_precondition("QEXXMLAttributeDescriptor_isReferencedAttributeList", descriptor == nullptr,
                         return false);
  return descriptor->ownershipFlags == nullptr;
}
