// The subscriber's walk over its readers and its internal look-up by topic name, which on the
// built-in subscriber creates the built-in readers.
#pragma once

#include "korvane/dds_subscriber.h"
#include "korvane/dds_subscriber_lookup.h"

struct DDS_TopicDescription;
struct PRESLocalEndpoint;

// Opens the walk (the reader group stays locked until the end call); *reader_count (may be null)
// is the number of readers to expect.
DDS_ReturnCode_t DDS_Subscriber_begin_get_datareadersI(DDS_Subscriber *self, void **iterator,
                                                       DDS_Long *reader_count);
// The next reader (with filter_by_state, only enabled readers holding a sample in the masks), or
// null with *rc OK at the end of the readers.
DDS_DataReader *DDS_Subscriber_get_next_readerI(DDS_Subscriber *self, DDS_ReturnCode_t *rc, void *iterator,
                                                DDS_Boolean filter_by_state, DDS_UnsignedLong sample_states,
                                                DDS_UnsignedLong view_states, DDS_UnsignedLong instance_states);
DDS_ReturnCode_t DDS_Subscriber_end_get_datareadersI(DDS_Subscriber *self, void *iterator);
// The look-up by topic name; on the built-in subscriber with a topic description it creates the
// missing built-in reader (disabled; *enable_out tells whether to enable it now).
DDS_DataReader *DDS_Subscriber_lookup_datareaderI(DDS_Subscriber *self, DDS_Boolean *created_out,
                                                  DDS_Boolean *enable_out, DDS_TopicDescription *topic,
                                                  const char *topic_name);
DDS_DataReader *DDS_Subscriber_create_builtin_datareader_disabledI(DDS_Subscriber *self, DDS_Boolean *enable_out,
                                                                   DDS_TopicDescription *topic,
                                                                   DDS_DomainParticipant *participant,
                                                                   const char *topic_name);
// True when the participant's built-in reader registry records `reader` (null: any reader) as a
// reader of this subscriber. Such a reader lives until the participant is deleted: the registry,
// discovery and the service-request channel hold it.
DDS_Boolean DDS_Subscriber_holds_recorded_builtin_datareaderI(DDS_Subscriber *self, DDS_DataReader *reader);
// The reader of a presentation endpoint of a reader group; null for none.
DDS_DataReader *DDS_Subscriber_reader_of_endpointI(PRESLocalEndpoint *endpoint);
