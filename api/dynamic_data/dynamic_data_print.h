// The sample printer's walkers: three mutually recursive walks over a read-only stream cursor that
// write a sample's members through a print format's callbacks into an output context.
//
// print false makes a walker consume the bytes without writing anything; present false marks an
// optional member without a value. Stored bytes are checked as they are read (lengths against the
// type's bounds and against the bytes that remain, strings for their terminator): a walker that
// meets malformed bytes returns false, and the enclosing walks stop in turn.
#pragma once

#include "api/dynamic_data/dynamic_data_optional_member_tree.h"
#include "api/dynamic_data/dynamic_data_stream.h"
#include "korvane/dds_print_format.h"

struct QEXXMLSaveContext;

// The members (count 0: as many as the stream holds) or elements of the container the stream has
// entered, starting at level.
DDS_Boolean DDS_DynamicDataStream_print_container(DDS_DynamicDataStream *stream, DDS_DynamicDataOptionalNode *node,
                                                  QEXXMLSaveContext *dst, DDS_Long level, DDS_UnsignedLong count,
                                                  DDS_Boolean print, const DDS_PrintFormat *printFormat);
// The member the stream stands on, with its decorations; complex members are walked.
DDS_Boolean DDS_DynamicDataStream_print_member(DDS_DynamicDataStream *stream, DDS_DynamicDataOptionalNode *node,
                                               QEXXMLSaveContext *dst, DDS_Long level, DDS_Boolean present,
                                               DDS_Boolean print, const DDS_PrintFormat *printFormat);
// One value of member_type (a primitive, enumeration, string or wide string) read at the stream's
// position, which moves past it, and written.
DDS_Boolean DDS_DynamicDataStream_print_primitive_member(QEXCdrStream *cdr_stream, QEXXMLSaveContext *dst,
                                                         const DDS_TypeCode *member_type, DDS_Boolean present,
                                                         DDS_Boolean print, const DDS_PrintFormat *printFormat);
