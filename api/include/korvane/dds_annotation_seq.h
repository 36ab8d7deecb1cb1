// Annotations of the TypeObject model: the members of an annotation type, the member values of one
// applied annotation, and applied annotations, each with its sequence. The records are the core's
// own (types/type_object.h); the sequences move them as whole values and never look inside them,
// so a copy shares what a record refers to (names, default values, member-value lists) and
// neither sequence releases it.
#pragma once

#include "korvane/dds_sequence.h"
#include "korvane/dds_types.h"
#include "korvane/types/type_object.h"

using DDS_AnnotationMember = QEXCdrTypeObjectAnnotationMember;
using DDS_AnnotationUsageMember = QEXCdrTypeObjectAnnotationUsageMember;
using DDS_AnnotationUsage = QEXCdrTypeObjectAnnotationUsage;

struct DDS_AnnotationMemberSeq;
DDS_SEQUENCE_DECLARE(DDS_AnnotationMemberSeq, DDSPlainElement<DDS_AnnotationMember>);
struct DDS_AnnotationUsageMemberSeq;
DDS_SEQUENCE_DECLARE(DDS_AnnotationUsageMemberSeq, DDSPlainElement<DDS_AnnotationUsageMember>);
struct DDS_AnnotationUsageSeq;
DDS_SEQUENCE_DECLARE(DDS_AnnotationUsageSeq, DDSPlainElement<DDS_AnnotationUsage>);
