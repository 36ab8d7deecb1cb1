// Locators of the function interface and their sequence. A locator names where an endpoint can be
// reached: the transport kind, a port, a 16-octet address and the encapsulation ids the transport
// carries there. It owns its encapsulation list, so copies (construction, assignment, the
// sequence's get) are deep copies.
#pragma once

#include "korvane/dds_encapsulation_id.h"
#include "korvane/dds_sequence.h"
#include "korvane/dds_types.h"

inline constexpr DDS_Long DDS_LOCATOR_KIND_INVALID = -1;
inline constexpr DDS_UnsignedLong DDS_LOCATOR_PORT_INVALID = 0u;
inline constexpr int DDS_LOCATOR_ADDRESS_LENGTH_MAX = 16;

// The two encapsulations a locator without ids is taken to carry (big and little endian CDR).
inline constexpr DDS_EncapsulationId_t DDS_ENCAPSULATION_ID_CDR_BE = 0;
inline constexpr DDS_EncapsulationId_t DDS_ENCAPSULATION_ID_CDR_LE = 1;

struct DDS_Locator_t {
  DDS_Long kind;
  DDS_UnsignedLong port;
  DDS_Octet address[DDS_LOCATOR_ADDRESS_LENGTH_MAX];
  DDS_EncapsulationIdSeq encapsulations;

  // The invalid locator (DDS_Locator_t_initialize); allocates nothing.
  DDS_Locator_t();
  // An independent copy (DDS_Locator_t_initialize, then DDS_Locator_t_copy).
  DDS_Locator_t(const DDS_Locator_t &src);
  DDS_Locator_t &operator=(const DDS_Locator_t &src);
  // Releases the encapsulation list (DDS_Locator_t_finalize).
  ~DDS_Locator_t();
};

// Kind -1, port 0, a zero address, an empty owning encapsulation list.
void DDS_Locator_t_initialize(DDS_Locator_t *self);
void DDS_Locator_t_finalize(DDS_Locator_t *self);
// Kind, port, address, then the encapsulation list; null when that list cannot be copied.
DDS_Locator_t *DDS_Locator_t_copy(DDS_Locator_t *self, const DDS_Locator_t *src);

DDS_SEQUENCE_DECLARE(DDS_LocatorSeq,
                     DDSHookedElement<DDS_Locator_t, &DDS_Locator_t_initialize, &DDS_Locator_t_copy,
                                      &DDS_Locator_t_finalize>);

// Raises the maximum to exactly n when it is below n: OK, or ERROR when the maximum cannot change.
DDS_ReturnCode_t DDS_LocatorSeq_ensure_maximum(DDS_LocatorSeq *self, DDS_Long n);
// Element by element: kind, port, address, encapsulations. An empty encapsulation list equals a
// list holding only CDR_BE or only CDR_LE. Both null: true; one null: false.
DDS_Boolean DDS_LocatorSeq_equals(const DDS_LocatorSeq *left, const DDS_LocatorSeq *right);
