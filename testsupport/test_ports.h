// Ports for tests that run side by side in separate processes on one machine.
#pragma once

#include <cstdint>

namespace korvane::test {

// The first port of a block of blockSize ports in [first, first + blockCount * blockSize) for the
// running test. The block is the one the test's full name hashes to, or, when another test process
// holds that one or one of its UDP ports cannot be bound, the next free block after it (round the
// range). A block is held through an exclusive lock on a file under the temporary directory until
// this process claims another block of the same range for another test, or ends; claims made again
// during one test give the same block. 0 when no block of the range is free.
uint32_t claimTestPorts(uint32_t first, uint32_t blockCount, uint32_t blockSize);

// The block index a test's name hashes to (FNV-1a over the suite and test names).
uint32_t testPortSlot(const char *suite, const char *name, uint32_t blockCount);

}  // namespace korvane::test
