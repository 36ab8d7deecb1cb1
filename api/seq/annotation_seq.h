// The internal operations of the annotation sequences.
#pragma once

#include "api/seq/sequence_template.h"
#include "korvane/dds_annotation_seq.h"

DDS_SEQUENCE_DECLARE_INTERNAL(DDS_AnnotationMemberSeq);
DDS_SEQUENCE_DECLARE_INTERNAL(DDS_AnnotationUsageMemberSeq);
DDS_SEQUENCE_DECLARE_INTERNAL(DDS_AnnotationUsageSeq);
