// The data holder: the generic container of the security interface, a class identifier naming
// what it carries, text properties and binary properties. Authentication hand-shake messages and
// crypto tokens travel as sequences of data holders inside participant generic messages.
//
// DDS_DataHolder is an extensible, unkeyed structure with the generated structure support (nine
// element operations, plug-in support and plug-in operations of dds_generated_types.h) and no
// plug-in record of its own. A holder owns its class id and both sequences with all they hold, so
// copies (construction, assignment, a sequence's get) are deep copies.
#pragma once

#include "korvane/dds_generated_types.h"
#include "korvane/dds_property.h"
#include "korvane/dds_property_type.h"
#include "korvane/dds_sequence.h"
#include "korvane/dds_types.h"

struct DDS_DataHolder {
  char *class_id;
  DDS_PropertySeq properties;
  DDS_BinaryPropertySeq binary_properties;

  // A null class id and two empty sequences; allocates nothing.
  DDS_DataHolder();
  // An independent copy (DDS_DataHolder_initialize, then DDS_DataHolder_copy).
  DDS_DataHolder(const DDS_DataHolder &src);
  // DDS_DataHolder_copy; its result is dropped.
  DDS_DataHolder &operator=(const DDS_DataHolder &src);
  // Releases the class id and both sequences (DDS_DataHolder_finalize).
  ~DDS_DataHolder();
};

DDS_GENERATED_STRUCT_ELEMENT_DECLARE(DDS_DataHolder);
DDS_GENERATED_STRUCT_PLUGIN_DECLARE(DDS_DataHolder);

DDS_SEQUENCE_DECLARE(DDS_DataHolderSeq,
                     DDSHookedElementWithParams<DDS_DataHolder, &DDS_DataHolder_initialize_w_params,
                                                &DDS_DataHolder_copy, &DDS_DataHolder_finalize_w_params>);

// The whole sequence as headerless little-endian CDR: a count, then the holders. With a null
// buffer *length becomes the size (true when not 0); otherwise *length is the buffer's size on
// entry and the bytes written on return. False for a null length or a sequence whose elements
// are not in a contiguous buffer.
DDS_Boolean DDS_DataHolderSeqPlugin_serialize_to_cdr_buffer(char *buffer, unsigned int *length,
                                                            const DDS_DataHolderSeq *seq);
// Reads a headerless little-endian sequence into seq, growing it to the count read when its
// maximum is too small; the length becomes the count. A count that the buffer cannot hold is
// refused before anything is sized from it.
DDS_Boolean DDS_DataHolderSeqPlugin_deserialize_from_cdr_buffer(DDS_DataHolderSeq *seq, const char *buffer,
                                                                unsigned int length);
