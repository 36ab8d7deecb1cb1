// The per-kind operations of the filter sample layout's plug-ins: reading one value of a kind from
// a CDR stream into the layout, and preparing the separately stored memory a value needs, taken
// from the plug-in's buffer manager. The layout records them in every plug-in by its kind.
#pragma once

#include "api/filter/sql_layout.h"
#include "api/filter/sql_program.h"
#include "korvane/dds_filter_sample_info.h"
#include "korvane/dds_sql_filter.h"

// The two operations of a kind; false for a kind that has none (null, raw bytes, anything unknown).
bool DDS_SqlTypePlugin_get_kind_operations(DDS_TCKind kind, DDS_SqlTypePlugin_DeserializeFunction *deserialize,
                                           DDS_SqlTypePlugin_GetBufferFunction *get_buffer);

// The parse state of a parameter list: the stream, the member id and length of the header found,
// and the stream state saved when the header's length bounded the stream.
struct DDS_SqlTypePlugin_CdrParseParam {
  QEXCdrStream *stream;
  DDS_UnsignedLong member_id;
  DDS_UnsignedLong length;
  QEXCdrStreamState *state;
};

// Moves to the next parameter header of a parameter list (past the current parameter unless
// firstCall): *elemHeaderRead tells whether one was found, *end whether the list's end mark was
// met. A found parameter's length bounds the stream (its state saved in cdrParseParam->state).
// 1, or 0 on null arguments.
int DDS_SqlTypePlugin_gotoNextMember(DDS_Boolean *elemHeaderRead, DDS_Boolean *end,
                                     DDS_SqlTypePlugin_CdrParseParam *cdrParseParam, DDS_Boolean firstCall);

// ---------------------------------------------------------------------------------------------
// The deserialization buffer of a program (or of any holder of a DDS_SqlTypeSupport)
// ---------------------------------------------------------------------------------------------
// Lays out the plug-in tree of TYPE (the dynamic type tree, kept by the caller) over the record's
// buffer manager, sizes the buffer (the memory-management setting's initial size, 0xFFFFFFFF for the
// maximum, at least the sample's inline size) and takes the sample's room. The sample plug-in is the
// root's first member (the user type inside FilterSample) with deserialize_first_member, else the
// root. UNION_MAP is stored, not owned. False (logged, nothing kept) on failure.
DDS_Boolean DDS_SqlTypeSupport_create(DDS_SqlTypeSupport *self, DDS_SqlTypeSupportGlobalUnionMap *union_map,
                                      DDS_SqlTypeSupport_DynamicType *type,
                                      const DDS_SqlFilterMemoryManagementQos *memory_management,
                                      DDS_Boolean deserialize_first_member);
// The compiler's form: the user type inside FilterSample deserializes.
DDS_Boolean DDS_SqlTypeSupport_create_for_filter_sample(DDS_SqlTypeSupport *self,
                                                        DDS_SqlTypeSupportGlobalUnionMap *union_map,
                                                        DDS_SqlTypeSupport_DynamicType *type,
                                                        const DDS_SqlFilterMemoryManagementQos *memory_management);
// Deletes the plug-in tree and finalizes the buffer manager (the union map stays the caller's).
// Idempotent.
void DDS_SqlTypeSupport_finalize(DDS_SqlTypeSupport *self);

// Reads one sample from STREAM into the buffer (self->sample then points to it), growing the buffer
// by doubling up to its maximum while the sample does not fit. Lengths and counts that the bytes
// left cannot hold are refused before anything is reserved. False when the data is malformed or
// the sample exceeds the maximum (self->sample null). The stream is left after the sample on success.
DDS_Boolean DDS_SqlFilter_deserialize(DDS_SqlTypeSupport *self, QEXCdrStream *stream);
// Doubles the buffer's capacity (32 bytes from none), at most to the maximum; false (logged) when it
// is at the maximum already or memory runs out.
DDS_Boolean DDS_SqlFilter_grow_deserialization_buffer(DDS_SqlTypeSupport *self);

// The evaluate-on-serialized operation of the SQL filter class: STREAM is positioned at the first
// member of the serialized sample (byte order and alignment origin set by the caller) and is left
// unmoved when the sample could be read. COMPILE_DATA is the DDS_SqlFilterProgram; FILTER_DATA is not
// read. A program that reads only a related GUID of the information is run without the data. False
// for a null program, a program without deserialization support, or a sample that cannot be read.
// Calls on one program must not overlap (they share its buffer).
DDS_Boolean DDS_SqlFilter_evaluateOnSerialized(void *filter_data, void *compile_data, QEXCdrStream *stream,
                                               const DDS_FilterSampleInfo *meta_data);
