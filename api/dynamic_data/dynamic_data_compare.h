// Comparison and default detection of the members two (or one) stream cursors stand on, and the
// refusal every whole-sample walk shares for samples that hold a kept serialized form.
//
// The _member operations look at the member the cursors stand on and leave the cursors where they
// were; the _subtype operations enter the current member (push_state), walk its members (count 0:
// all of them) or count elements, and leave it again. Nodes are the optional member tree's nodes
// of the members (either may be null); check_optional says the trees are followed, union_branch
// that the member is the branch a union's discriminator selected. All return false on failure as
// well, so a caller cannot tell "different" from "failed".
#pragma once

#include "api/dynamic_data/dynamic_data_optional_member_tree.h"
#include "api/dynamic_data/dynamic_data_stream.h"
#include "korvane/dds_dynamic_data.h"

DDS_Boolean DDS_DynamicDataStream_equal_member(DDS_DynamicDataStream *stream1, DDS_DynamicDataStream *stream2,
                                               DDS_DynamicDataOptionalNode *node1, DDS_DynamicDataOptionalNode *node2,
                                               DDS_Boolean check_optional, DDS_Boolean union_branch);
DDS_Boolean DDS_DynamicDataStream_equal_subtype(DDS_DynamicDataStream *stream1, DDS_DynamicDataStream *stream2,
                                                DDS_UnsignedLong count, DDS_DynamicDataOptionalNode *node1,
                                                DDS_DynamicDataOptionalNode *node2, DDS_Boolean check_optional);
DDS_Boolean DDS_DynamicDataStream_is_default_member(DDS_DynamicDataStream *stream, DDS_DynamicDataOptionalNode *node,
                                                    DDS_Boolean check_optional, DDS_Boolean union_branch);
DDS_Boolean DDS_DynamicDataStream_is_default_subtype(DDS_DynamicDataStream *stream, DDS_UnsignedLong count,
                                                     DDS_DynamicDataOptionalNode *node, DDS_Boolean check_optional);

// True, with "sample holds a serialized form" logged under method, when the sample's storage is
// locked: it then holds a serialized form (encapsulation header and payload) that no member walk
// reads as the sample's members.
bool DDS_DynamicData_refusedAsSerializedI(const DDS_DynamicData *self, const char *method);
