// CRC-32 of IEEE 802.3 (CRC-32/ISO-HDLC: reflected polynomial 0xEDB88320, register preset to all
// ones, result complemented), computed eight bytes per step with eight lookup tables.
#pragma once

#include <cstdint>

// The CRC of length bytes at buffer, continued from previous: pass 0 for the first block and the
// last result for each further one, so that the CRC of several buffers equals the CRC of their
// concatenation.
uint32_t REDACrc32_compute(const void *buffer, uint32_t length, uint32_t previous);
