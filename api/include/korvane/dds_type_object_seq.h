// The TypeObject model's records under the function interface's names, and the sequences of
// structure members, union members and type-library elements. The records are the core's own
// (types/type_object.h): a sequence moves them as whole values and never looks inside them, so
// what a record refers to (names, annotation lists, nested libraries) is shared by a copy and
// released by neither.
#pragma once

#include "korvane/dds_sequence.h"
#include "korvane/dds_types.h"
#include "korvane/types/type_object.h"

using DDS_TypeId = QEXCdrTypeObjectTypeId;
using DDS_Member = QEXCdrTypeObjectMember;
using DDS_TypeObjectUnionMember = QEXCdrTypeObjectUnionMember;
using DDS_TypeLibraryElement = QEXCdrTypeObjectTypeLibraryElement;

struct DDS_MemberSeq;
DDS_SEQUENCE_DECLARE(DDS_MemberSeq, DDSPlainElement<DDS_Member>);
struct DDS_TypeLibraryElementSeq;
DDS_SEQUENCE_DECLARE(DDS_TypeLibraryElementSeq, DDSPlainElement<DDS_TypeLibraryElement>);
struct DDS_TypeObjectUnionMemberSeq;
DDS_SEQUENCE_DECLARE(DDS_TypeObjectUnionMemberSeq, DDSPlainElement<DDS_TypeObjectUnionMember>);
