// Writers and readers made directly on a participant (through its implicit publisher and
// subscriber), the look-ups of writers and readers by full name, and the participant's built-in
// publisher and subscriber.
#pragma once

#include "korvane/dds_data_reader_listener.h"
#include "korvane/dds_data_writer_listener.h"
#include "korvane/dds_datareader_qos.h"
#include "korvane/dds_datawriter_qos.h"
#include "korvane/dds_status_mask.h"
#include "korvane/dds_types.h"

struct DDS_DomainParticipant;
struct DDS_Publisher;
struct DDS_Subscriber;
struct DDS_DataWriter;
struct DDS_DataReader;
struct DDS_Topic;
struct DDS_TopicDescription;
struct DDS_DataWriterSeq;
struct DDS_DataReaderSeq;

// A writer (reader) of the participant's implicit publisher (subscriber), which the first call of
// any of these operations creates; null on failure.
DDS_DataWriter *DDS_DomainParticipant_create_datawriter(DDS_DomainParticipant *self, DDS_Topic *topic,
                                                        const DDS_DataWriterQos *qos,
                                                        const DDS_DataWriterListener *listener, DDS_StatusMask mask);
DDS_DataWriter *DDS_DomainParticipant_create_datawriter_with_profile(DDS_DomainParticipant *self, DDS_Topic *topic,
                                                                     const char *library_name,
                                                                     const char *profile_name,
                                                                     const DDS_DataWriterListener *listener,
                                                                     DDS_StatusMask mask);
DDS_DataReader *DDS_DomainParticipant_create_datareader(DDS_DomainParticipant *self, DDS_TopicDescription *topic,
                                                        const DDS_DataReaderQos *qos,
                                                        const DDS_DataReaderListener *listener, DDS_StatusMask mask);
DDS_DataReader *DDS_DomainParticipant_create_datareader_with_profile(DDS_DomainParticipant *self,
                                                                     DDS_TopicDescription *topic,
                                                                     const char *library_name,
                                                                     const char *profile_name,
                                                                     const DDS_DataReaderListener *listener,
                                                                     DDS_StatusMask mask);
// Deletes a writer (reader) of the implicit group; a writer of another publisher gives that
// publisher's refusal.
// The writers (readers) of a data_writer (data_reader) element of the loaded documents, named by
// its path, created in the implicit publisher (subscriber) and appended to writers (readers)
// when given; ERROR without implicit group, else as the group's operation.
DDS_ReturnCode_t DDS_DomainParticipant_create_datawriter_from_config(DDS_DomainParticipant *self,
                                                                    DDS_DataWriterSeq *writers,
                                                                    const char *configuration_name);
DDS_ReturnCode_t DDS_DomainParticipant_create_datareaders_from_config(DDS_DomainParticipant *self,
                                                                     DDS_DataReaderSeq *readers,
                                                                     const char *configuration_name);
DDS_ReturnCode_t DDS_DomainParticipant_delete_datawriter(DDS_DomainParticipant *self, DDS_DataWriter *writer);
DDS_ReturnCode_t DDS_DomainParticipant_delete_datareader(DDS_DomainParticipant *self, DDS_DataReader *reader);

// "<publisher_name>::<writer_name>" or "<writer_name>" (searched in the implicit publisher only,
// which is not created for it); null when none matches or the name has more than two levels.
DDS_DataWriter *DDS_DomainParticipant_lookup_datawriter_by_name(DDS_DomainParticipant *self,
                                                                const char *datawriter_full_name);
DDS_DataReader *DDS_DomainParticipant_lookup_datareader_by_name(DDS_DomainParticipant *self,
                                                                const char *datareader_full_name);

// The participant's built-in subscriber (whose look-ups of built-in topic names create the
// built-in readers) and built-in publisher, created on first use; null on failure.
DDS_Subscriber *DDS_DomainParticipant_get_builtin_subscriber(DDS_DomainParticipant *self);
DDS_Publisher *DDS_DomainParticipant_get_builtin_publisher(DDS_DomainParticipant *self);
