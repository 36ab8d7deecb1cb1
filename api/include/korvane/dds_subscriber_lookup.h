// Finding a subscriber's readers again: by state, by topic name (the built-in subscriber creates
// its built-in readers on first look-up), by subscription name and by built-in topic key; telling
// its readers of new data; and the subscriber's coherent-access brackets.
#pragma once

#include "korvane/dds_builtin_topic_key.h"
#include "korvane/dds_types.h"

struct DDS_Subscriber;
struct DDS_DataReader;
struct DDS_DataReaderSeq;

// The enabled readers holding at least one sample whose sample, view and instance states lie in
// the masks (0xFFFF: any state). An owning sequence is grown; a loaned one too short keeps what
// fits and gives OUT_OF_RESOURCES. NOT_ENABLED on a subscriber that is not enabled.
DDS_ReturnCode_t DDS_Subscriber_get_datareaders(DDS_Subscriber *self, DDS_DataReaderSeq *readers,
                                                DDS_UnsignedLong sample_states, DDS_UnsignedLong view_states,
                                                DDS_UnsignedLong instance_states);
// A reader of that topic (or content-filtered topic) name; on the built-in subscriber the built-in
// reader of a built-in topic name, created and enabled on first look-up. Null when none.
DDS_DataReader *DDS_Subscriber_lookup_datareader(DDS_Subscriber *self, const char *topic_name);
// The first reader whose subscription name equals name exactly; null when none.
DDS_DataReader *DDS_Subscriber_lookup_datareader_by_name(DDS_Subscriber *self, const char *name);
DDS_DataReader *DDS_Subscriber_get_builtin_datareader_by_builtin_topic_key(DDS_Subscriber *self,
                                                                          const DDS_BuiltinTopicKey_t *key);
// Posts one data-available notification of the readers that received new data.
DDS_ReturnCode_t DDS_Subscriber_notify_datareaders(DDS_Subscriber *self);
// Coherent-access brackets, counted per calling thread; an end without a begin on a group of
// GROUP access scope and ordered access gives PRECONDITION_NOT_MET.
DDS_ReturnCode_t DDS_Subscriber_begin_access(DDS_Subscriber *self);
DDS_ReturnCode_t DDS_Subscriber_end_access(DDS_Subscriber *self);
