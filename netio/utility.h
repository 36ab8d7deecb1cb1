// Small utilities the core offers to the layers above it: 16- and 32-bit byte order, a delimiter
// skipper, a store helper and the release of an array of list-linked entries. The integer/pointer
// conversions, ntohl, the byte reversal of QEXOsapiUtility_hostToNetworkByteOrder and the tokenizer
// live in the OS layer (platform/utility_conversion.h, platform/string_utility.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "containers/inline_list.h"
#include "platform/string_utility.h"
#include "platform/utility_conversion.h"

// One entry of an array released by QEXOsapiUtility_releaseNodeArray.
struct QEXOsapiUtilityNodeEntry {
  REDAInlineListNode node;
  int32_t ownerWord;
};

uint32_t QEXOsapiUtility_htonl(uint32_t value);
uint16_t QEXOsapiUtility_htons(uint16_t value);
uint16_t QEXOsapiUtility_ntohs(uint16_t value);
// The first character of text (of *cursor when text is null) that is not a delimiter.
char *QEXOsapiUtility_skipDelimiters(char *text, const char *delimiters, char **cursor);
int32_t QEXOsapiUtility_storeInt(int32_t value, int32_t *pointer);
// Clears each entry's owner word and unlinks it from its list; frees the array (heap array form)
// when the count is above 2. The caller holds the lists' exclusive area.
void QEXOsapiUtility_releaseNodeArray(QEXOsapiUtilityNodeEntry *entries, int count);
