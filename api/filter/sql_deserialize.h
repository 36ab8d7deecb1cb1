// The per-kind operations of the filter sample layout's plug-ins: reading one value of a kind from
// a CDR stream into the layout, and preparing the separately stored memory a value needs, taken
// from the plug-in's buffer manager. The layout records them in every plug-in by its kind.
#pragma once

#include "api/filter/sql_layout.h"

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
