// Word conversions: an integer kept in a pointer-sized slot (thread-specific values) and the
// network-to-host byte order of 32-bit words.
#pragma once

#include <cstdint>

// A pointer-sized value holding the integer's bits (the rest of the word zero).
void *QEXOsapiUtility_intToPointer(int32_t value);
// The integer held in the low bits of a value made by QEXOsapiUtility_intToPointer.
int32_t QEXOsapiUtility_pointerToInt(const void *value);
// A 32-bit word in network byte order, in host order.
uint32_t QEXOsapiUtility_ntohl(uint32_t value);
