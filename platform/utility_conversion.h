// Word conversions: an integer kept in a pointer-sized slot (thread-specific values) and network
// byte order. Where the other QEXOsapiUtility_ functions live: platform/string_utility.h.
#pragma once

#include <cstdint>

// A pointer-sized value holding the integer's bits (the rest of the word zero).
void *QEXOsapiUtility_intToPointer(int32_t value);
// The integer held in the low bits of a value made by QEXOsapiUtility_intToPointer.
int32_t QEXOsapiUtility_pointerToInt(const void *value);
// A 32-bit word in network byte order, in host order.
uint32_t QEXOsapiUtility_ntohl(uint32_t value);
// Writes the size source bytes into the destination in reverse order (the hosts are
// little-endian); size 1, 2, 4, 8 or 16. Source and destination may be the same.
int QEXOsapiUtility_hostToNetworkByteOrder(void *destination, const void *source, int size);
