/*
 * Implements the byte-order wrappers over the system's own functions, a delimiter skipper, a store
 * that also returns its value, and the release of an array of list entries.
 */
#include "netio/utility.h"

#include <arpa/inet.h>

#include <cstring>

#include "netio/netio_log.h"
#include "platform/heap.h"

namespace {
constexpr uint32_t SUB = QEXNetioLog_SUBMODULE_COMMON;
}  // namespace

uint32_t QEXOsapiUtility_htonl(uint32_t value) { return htonl(value); }
uint16_t QEXOsapiUtility_htons(uint16_t value) { return htons(value); }
uint16_t QEXOsapiUtility_ntohs(uint16_t value) { return ntohs(value); }

char *QEXOsapiUtility_skipDelimiters(char *text, const char *delimiters, char **cursor) {
  // The condition describes the bad input: no delimiters, or neither a text nor a cursor to start
  // from.
  QEXLog_precondition(QEXNetioLog_g_module, SUB, "QEXOsapiUtility_skipDelimiters",
                      delimiters == nullptr || (text == nullptr && (cursor == nullptr || *cursor == nullptr)),
                      return nullptr);
  char *p = text != nullptr ? text : *cursor;
  // Text made up of delimiters alone yields a pointer to its terminator, not null. The cursor is
  // read but not moved.
  return p + std::strspn(p, delimiters);
}

int32_t QEXOsapiUtility_storeInt(int32_t value, int32_t *pointer) {
  *pointer = value;
  return value;
}

void QEXOsapiUtility_releaseNodeArray(QEXOsapiUtilityNodeEntry *entries, int count) {
  QEXLog_precondition(QEXNetioLog_g_module, SUB, "QEXOsapiUtility_releaseNodeArray",
                      entries == nullptr && count > 0, return);
  for (int i = 0; i < count; ++i) {
    entries[i].ownerWord = 0;
    // An entry in no list has a null list pointer and needs no unlinking. This must come before
    // the free, or lists would keep nodes in released memory.
    if (entries[i].node.inlineList != nullptr) {
      REDAInlineList_removeNodeEA(entries[i].node.inlineList, &entries[i].node);
    }
  }
  if (count > 2) {
    QEXOsapiHeap_freeArray(entries);
  }
}
