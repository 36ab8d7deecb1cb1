// A content-filtered topic: a topic description over a related topic of the same participant
// whose readers receive only the samples that pass a filter expression with parameters. Its
// expression and parameters may change at any time; the readers made on it follow the change.
#pragma once

#include "korvane/dds_string_seq.h"
#include "korvane/dds_types.h"

struct DDS_ContentFilteredTopic;
struct DDS_DomainParticipant;
struct DDS_Topic;
struct DDS_TopicDescription;

// The content-filtered topic of a description of that kind, else null.
DDS_ContentFilteredTopic *DDS_ContentFilteredTopic_narrow(DDS_TopicDescription *description);
// The topic's own description, its related topic and its participant.
DDS_TopicDescription *DDS_ContentFilteredTopic_as_topicdescription(DDS_ContentFilteredTopic *self);
DDS_Topic *DDS_ContentFilteredTopic_get_related_topic(DDS_ContentFilteredTopic *self);
DDS_DomainParticipant *DDS_ContentFilteredTopic_get_participant(DDS_ContentFilteredTopic *self);

// The filter class name and the current expression, owned by the topic: valid while it lives
// and, for the expression, until it is changed. Null for a null topic.
const char *DDS_ContentFilteredTopic_get_filter_class_name(DDS_ContentFilteredTopic *self);
const char *DDS_ContentFilteredTopic_get_filter_expression(DDS_ContentFilteredTopic *self);

// The current parameters. A sequence that lends its element strings must lend long enough ones.
DDS_ReturnCode_t DDS_ContentFilteredTopic_get_expression_parameters(DDS_ContentFilteredTopic *self,
                                                                    DDS_StringSeq *parameters);
// A new expression (required) with its parameters, or new parameters for the current expression
// (0 to 100 of them). The filter is compiled again; when that fails the topic and its readers keep
// the previous expression and parameters, and the result is ERROR.
DDS_ReturnCode_t DDS_ContentFilteredTopic_set_expression(DDS_ContentFilteredTopic *self, const char *expression,
                                                         const DDS_StringSeq *parameters);
DDS_ReturnCode_t DDS_ContentFilteredTopic_set_expression_parameters(DDS_ContentFilteredTopic *self,
                                                                    const DDS_StringSeq *parameters);
// Edit the list-valued parameter at index (a comma-separated list, quoted or not, as the string
// match filter takes it): append one item, or remove one. A null value changes nothing.
DDS_ReturnCode_t DDS_ContentFilteredTopic_append_to_expression_parameter(DDS_ContentFilteredTopic *self,
                                                                         DDS_Long index, const char *value);
DDS_ReturnCode_t DDS_ContentFilteredTopic_remove_from_expression_parameter(DDS_ContentFilteredTopic *self,
                                                                           DDS_Long index, const char *value);
