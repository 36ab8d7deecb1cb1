// Properties: name/value pairs with a propagate flag, and their sequence. A property is the
// presentation layer's own record, so lists can be lent to the core without copying them. In a
// buffer the sequence owns, each element owns its name and value (DDS_String heap strings); a
// new element holds two null strings and propagate 0. The sequence's get and the members'
// set_at copy an element as it is: the result shares the slot's strings.
#pragma once

#include "korvane/dds_sequence.h"
#include "korvane/dds_types.h"
#include "korvane/presentation/property.h"

typedef PRESProperty DDS_Property_t;

// The element hooks of the property sequence: a new slot is empty, a copy duplicates both
// strings (reusing the target's buffers where they are long enough), an old slot frees them.
struct DDSPropertyElement {
  using Element = DDS_Property_t;
  static constexpr bool hooked = true;
  static bool initialize(DDS_Property_t *slot, const QEXCdrSequenceHeader &header);
  static bool copy(DDS_Property_t *dst, const DDS_Property_t *src);
  static void finalize(DDS_Property_t *slot, const QEXCdrSequenceHeader &header);
};

struct DDS_PropertySeq;  // declared ahead; defined by the declaration below
DDS_SEQUENCE_DECLARE(DDS_PropertySeq, DDSPropertyElement);

// Both null: true; one null: false. With ignore_unpropagated false: equal lengths and, position
// by position, equal names, values (byte-wise; a missing string equals only a missing string) and
// propagate flags. With it true the two lists are walked side by side, an element whose flag
// differs from its counterpart's and is unset is stepped over, and the walk ends (equal) when
// either list is exhausted.
DDS_Boolean DDS_PropertySeq_equals(const DDS_PropertySeq *left, const DDS_PropertySeq *right,
                                   DDS_Boolean ignore_unpropagated);
