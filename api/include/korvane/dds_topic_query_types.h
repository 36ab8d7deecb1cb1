// The two value types of a topic query and their sequences.
//
// DDS_TopicQuerySelection is what a topic query selects: an optional content-filter class name,
// the filter expression and its parameters. DDS_TopicQueryData is a topic query as it travels in a
// service request: the selection, a synchronization sequence number, the queried topic's name and
// the GUID of the reader that issued the query.
//
// Element operations: initialize gives the required strings as empty heap strings and leaves the
// optional class name null (the allocation record decides: allocate optional members gives an
// empty class name too; allocate memory false empties the strings in place and the parameters to
// length 0, keeping their storage). Finalize frees every string (the class name only with delete
// optional members) and the parameters; it may be called again. Copy overwrites the destination's
// members in order and stops, false, at the first that cannot be copied; a null source topic name
// fails the data's copy.
//
// On the wire both are mutable structures: a parameter list with one parameter per member (member
// ids 0 to 3) and a list end, after a parameter-list encapsulation header. The writer never sets a
// must-understand bit; a reader skips unknown members unless they carry it.
//
// Sequences: a new slot is initialized with the sequence's element allocation parameters, an old
// one finalized with its deallocation parameters, elements are copied deeply, and get returns an
// independent copy. With delete optional members false, an old slot's class name is left to
// whoever holds it.
#pragma once

#include "korvane/dds_allocation_params.h"
#include "korvane/dds_generated_types.h"
#include "korvane/dds_sequence.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_time.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_types.h"

struct DDS_TopicQuerySelection {
  char *filter_class_name;
  char *filter_expression;
  DDS_StringSeq filter_parameters;

  // Every field zero: null strings, and a parameter sequence whose header is all zero (not owning,
  // no marker), which the first sequence operation initializes. Allocates nothing.
  DDS_TopicQuerySelection();
  // The default state, then DDS_TopicQuerySelection_copy (its result dropped).
  DDS_TopicQuerySelection(const DDS_TopicQuerySelection &src);
  // DDS_TopicQuerySelection_finalize, then DDS_TopicQuerySelection_copy (its result dropped).
  DDS_TopicQuerySelection &operator=(const DDS_TopicQuerySelection &src);
  // DDS_TopicQuerySelection_finalize; then the parameter sequence's own destructor.
  ~DDS_TopicQuerySelection();
};

struct DDS_TopicQueryData {
  DDS_TopicQuerySelection topic_query_selection;
  DDS_SequenceNumber_t sync_sequence_number;
  char *topic_name;
  DDS_GUID_t original_related_reader_guid;

  // The zero selection, a zero sequence number and GUID, a null topic name.
  DDS_TopicQueryData();
  DDS_TopicQueryData(const DDS_TopicQueryData &src);
  DDS_TopicQueryData &operator=(const DDS_TopicQueryData &src);
  ~DDS_TopicQueryData();
};

DDS_GENERATED_STRUCT_ELEMENT_DECLARE(DDS_TopicQuerySelection);
DDS_GENERATED_STRUCT_PLUGIN_DECLARE(DDS_TopicQuerySelection);

DDS_GENERATED_STRUCT_ELEMENT_DECLARE(DDS_TopicQueryData);
DDS_GENERATED_STRUCT_PLUGIN_DECLARE(DDS_TopicQueryData);

// The element kinds of the two sequences: the hooks take the sequence's element parameters.
struct DDS_TopicQuerySelectionSeqElement {
  using Element = DDS_TopicQuerySelection;
  static constexpr bool hooked = true;
  static bool initialize(DDS_TopicQuerySelection *slot, const QEXCdrSequenceHeader &h);
  static bool copy(DDS_TopicQuerySelection *dst, const DDS_TopicQuerySelection *src);
  static void finalize(DDS_TopicQuerySelection *slot, const QEXCdrSequenceHeader &h);
};

struct DDS_TopicQueryDataSeqElement {
  using Element = DDS_TopicQueryData;
  static constexpr bool hooked = true;
  static bool initialize(DDS_TopicQueryData *slot, const QEXCdrSequenceHeader &h);
  static bool copy(DDS_TopicQueryData *dst, const DDS_TopicQueryData *src);
  static void finalize(DDS_TopicQueryData *slot, const QEXCdrSequenceHeader &h);
};

DDS_SEQUENCE_DECLARE(DDS_TopicQuerySelectionSeq, DDS_TopicQuerySelectionSeqElement);
DDS_SEQUENCE_DECLARE(DDS_TopicQueryDataSeq, DDS_TopicQueryDataSeqElement);
