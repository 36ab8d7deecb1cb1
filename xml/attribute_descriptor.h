// Attribute lists of start tags with their $(NAME) references expanded, the in-place expansion of
// environment-variable references, and small helpers on expat's attribute lists and on text.
//
// An attribute list is expat's form: a null-terminated array alternating names and values. A
// descriptor whose values hold no "$(" lends expat's own list (no copy, no allocation); otherwise
// it keeps its own array (up to 5 pairs inline, more on the heap) in which the expanded values are
// owned copies and every other pointer is borrowed.
#pragma once

#include <cstdint>

// The size of the text buffers that expansion works in: a text of at most 32767 characters and
// its terminator.
constexpr int QEXXMLHelper_TEXT_BUFFER_SIZE = 32768;
// At most this many references are substituted in one text; a value that refers back to itself
// through other variables would otherwise be expanded without end.
constexpr int QEXXMLHelper_MAX_SUBSTITUTIONS = 64;

constexpr int QEXXMLAttributeDescriptor_INLINE_PAIRS = 5;

struct QEXXMLAttributeDescriptor {
  uint32_t initializationMarker;  // 0x7344 while initialized, 0 after finalization
  const char **attributeList;     // expat's list, the inline storage or a heap array
  int32_t *ownershipFlags;        // null while the list is borrowed; flag i: value i is owned
  const char *inlineList[2 * QEXXMLAttributeDescriptor_INLINE_PAIRS + 1];
  int32_t inlineFlags[QEXXMLAttributeDescriptor_INLINE_PAIRS];
  int32_t usesInlineStorage;
};

// The descriptor must be zeroed before its first initialization (it is a local of its user).
bool QEXXMLAttributeDescriptor_initialize(QEXXMLAttributeDescriptor *descriptor, const char **expatAttributes);
void QEXXMLAttributeDescriptor_finalize(QEXXMLAttributeDescriptor *descriptor);
// Appends one pair (both pointers borrowed).
bool QEXXMLAttributeDescriptor_addAttribute(QEXXMLAttributeDescriptor *descriptor, const char *name,
                                            const char *value);
const char **QEXXMLAttributeDescriptor_getAttributeList(QEXXMLAttributeDescriptor *descriptor);
bool QEXXMLAttributeDescriptor_isReferencedAttributeList(const QEXXMLAttributeDescriptor *descriptor);
// Makes room for extra (at least 1) more pairs after the current ones.
bool QEXXMLAttributeDescriptor_increaseAttributeListSize(QEXXMLAttributeDescriptor *descriptor, int extra);
// Copies every pair of list into the storage from index 0 with the given flags (all 0 for null).
void QEXXMLAttributeDescriptor_copyAttributesByReference(QEXXMLAttributeDescriptor *descriptor,
                                                         const char **list, const int32_t *flags);

// Expands the $(NAME) references of text in place; text lies in a buffer of at least
// QEXXMLHelper_TEXT_BUFFER_SIZE characters. Returns text, or null (text then partly changed).
char *QEXXMLHelper_expandEnvironmentVariables(char *text);
// The number of pairs of list; -1 for a null list.
int QEXXMLHelper_getAttributeCount(const char **list);
// The value of the first pair named name, or null.
const char *QEXXMLExpatHelper_getAttribute(const char **list, const char *name);
// Removes leading and trailing white space in place; null for a null text.
char *QEXXMLExpatHelper_strTrim(char *text);
// C isspace for codes -1 to 255, false for any other code.
bool QEXXMLHelper_isspace(int character);
