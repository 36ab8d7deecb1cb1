// The internal operations of the TypeObject record sequences, and the ordering of type ids.
#pragma once

#include "api/seq/sequence_template.h"
#include "korvane/dds_type_object_seq.h"

DDS_SEQUENCE_DECLARE_INTERNAL(DDS_MemberSeq);
DDS_SEQUENCE_DECLARE_INTERNAL(DDS_TypeLibraryElementSeq);
DDS_SEQUENCE_DECLARE_INTERNAL(DDS_TypeObjectUnionMemberSeq);

// Orders two type ids: by kind first, then by the identifier the kind selects (the 16-bit
// primitive id for the primitive kinds 0 to 13, the unsigned 64-bit constructed id for every other
// kind). 0 when equal, negative when left orders before right, positive after it. Only the sign of
// a result between two constructed ids carries meaning. Both arguments must point to valid ids.
DDS_Long DDS_TypeId_compareI(const DDS_TypeId *left, const DDS_TypeId *right);
