/*
 * Defines the operations of the three annotation sequences through one shared macro.
 */
#include "api/seq/annotation_seq.h"

DDS_SEQUENCE_DEFINE(DDS_AnnotationMemberSeq);
DDS_SEQUENCE_DEFINE(DDS_AnnotationUsageMemberSeq);
DDS_SEQUENCE_DEFINE(DDS_AnnotationUsageSeq);
