// Topic queries: a data reader asks the writers it matches for the samples they already hold
// (historical data) that pass a selection. A query has a GUID computed from its selection, the
// reader's GUID, the GUID of the reader it is made for and the reader's count of queries made so
// far; while the reader is enabled the query is announced to the other participants as a service
// request (service id 1, the query's GUID as instance) on the built-in "DDSServiceRequest" topic,
// and deleting it disposes that instance. Samples sent in answer arrive through the reader's
// ordinary read and take, each with the query's GUID in its sample information.
#pragma once

#include "korvane/dds_entity_sequences.h"
#include "korvane/dds_time.h"
#include "korvane/dds_topic_query_types.h"
#include "korvane/dds_types.h"

struct DDS_DataReader;
struct DDS_TopicQuery;

// The selection of the reader's own content filter: a reader of a content-filtered topic asks
// with that topic's filter class, expression and parameters, any other reader with
// DDS_TOPIC_QUERY_ALL_SELECTION. Recognised by address.
extern const DDS_TopicQuerySelection &DDS_TOPIC_QUERY_READER_FILTER_SELECTION;
// Every sample: the SQL filter's expression "1 = 1" without parameters. Recognised by address.
extern const DDS_TopicQuerySelection &DDS_TOPIC_QUERY_ALL_SELECTION;

// A new topic query of the reader, announced at once when the reader is enabled; null when the
// selection is inconsistent (a null expression in neither constant) or the query cannot be made.
DDS_TopicQuery *DDS_DataReader_create_topic_query(DDS_DataReader *self, const DDS_TopicQuerySelection *selection);
// Deletes the reader's query (its announcement is disposed); PRECONDITION_NOT_MET for a query of
// another reader.
DDS_ReturnCode_t DDS_DataReader_delete_topic_query(DDS_DataReader *self, DDS_TopicQuery *topic_query);
// The reader's query with that GUID, or null.
DDS_TopicQuery *DDS_DataReader_lookup_topic_query(DDS_DataReader *self, const DDS_GUID_t *guid);
// Fills the sequence with the reader's queries in creation order.
DDS_ReturnCode_t DDS_DataReader_get_all_topic_queries(DDS_DataReader *self, DDS_TopicQuerySeq *topic_queries);

// The query's GUID.
DDS_ReturnCode_t DDS_TopicQuery_get_guid(DDS_TopicQuery *self, DDS_GUID_t *guid);
// Copies the query's selection (as it was made, the reader's filter resolved) into selection.
DDS_ReturnCode_t DDS_TopicQuery_get_selection(DDS_TopicQuery *self, DDS_TopicQuerySelection *selection);
// The reader that owns the query.
DDS_DataReader *DDS_TopicQuery_get_datareader(DDS_TopicQuery *self);
void *DDS_TopicQuery_get_user_object(DDS_TopicQuery *self);
void DDS_TopicQuery_set_user_object(DDS_TopicQuery *self, void *object);

// Two null selections are equal, one null is not; strings compare as texts (both null is equal).
DDS_Boolean DDS_TopicQuerySelection_equals(const DDS_TopicQuerySelection *a, const DDS_TopicQuerySelection *b);
DDS_Boolean DDS_TopicQueryData_equals(const DDS_TopicQueryData *a, const DDS_TopicQueryData *b);
