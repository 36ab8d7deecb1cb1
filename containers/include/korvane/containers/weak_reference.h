// A weak reference as a value: the manager, the slot and the slot's epoch when the reference was
// made. It resolves only while its record lives.
#pragma once

#include <cstdint>

struct REDAWeakReferenceManager;

// The slot index of no slot (and of the invalid reference).
constexpr uint32_t REDA_WEAK_REFERENCE_INDEX_INVALID = 0xFFFFFFFFu;

// A reference (a value). The invalid reference is {null, 0xFFFFFFFF, 0}.
struct REDAWeakReference {
  REDAWeakReferenceManager *_manager;
  uint32_t _referentIndex;            // row in the top 4 bits, column in the low 28 bits
  uint32_t _referentEpochAtCreation;  // a slot handed out never has epoch 0
};
