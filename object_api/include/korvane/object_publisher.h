// The publisher of the object interface: the group through which an application creates its
// data writers.
//
// Ownership: a publisher is created and deleted by its participant (create_publisher,
// delete_publisher, delete_contained_entities), never through this pointer. A writer that
// create_datawriter or create_datawriter_with_profile returns is the typed writer of its type; it
// belongs to the publisher and is deleted with delete_datawriter or delete_contained_entities.
// lookup_* and get_all_datawriters give the publisher's own writers, never to be deleted by the
// caller; the sequence is filled with pointers only. get_participant gives the creating
// participant. Names returned are the publisher's (or its participant's) own. A listener stays
// the application's.
#pragma once

#include "korvane/dds_datawriter_qos.h"
#include "korvane/dds_publisher_qos.h"
#include "korvane/dds_status_mask.h"
#include "korvane/dds_time.h"
#include "korvane/dds_topic_qos.h"
#include "korvane/dds_types.h"
#include "korvane/object_entity.h"
#include "korvane/object_entity_sequences.h"
#include "korvane/object_listeners.h"

struct DDS_Publisher;
class DDSDataWriter;
class DDSDomainParticipant;
class DDSTopic;

class DDSPublisher : public DDSDomainEntity {
 public:
  virtual DDS_ReturnCode_t get_default_datawriter_qos(DDS_DataWriterQos &qos) = 0;
  virtual DDS_ReturnCode_t get_default_datawriter_qos_w_topic_name(DDS_DataWriterQos &qos,
                                                                   const char *topic_name) = 0;
  virtual DDS_ReturnCode_t set_default_datawriter_qos(const DDS_DataWriterQos &qos) = 0;
  virtual DDS_ReturnCode_t set_default_datawriter_qos_with_profile(const char *library_name,
                                                                   const char *profile_name) = 0;
  virtual DDS_ReturnCode_t set_default_library(const char *library_name) = 0;
  virtual const char *get_default_library() = 0;
  virtual DDS_ReturnCode_t set_default_profile(const char *library_name, const char *profile_name) = 0;
  virtual const char *get_default_profile() = 0;
  virtual const char *get_default_profile_library() = 0;

  // The typed writer of topic's type, or null. With a null profile name the publisher's default
  // profile and that profile's library are used (a library given is then ignored).
  virtual DDSDataWriter *create_datawriter(DDSTopic *topic, const DDS_DataWriterQos &qos,
                                           DDSDataWriterListener *listener, DDS_StatusMask mask) = 0;
  virtual DDSDataWriter *create_datawriter_with_profile(DDSTopic *topic, const char *library_name,
                                                        const char *profile_name, DDSDataWriterListener *listener,
                                                        DDS_StatusMask mask) = 0;
  // OK for null.
  virtual DDS_ReturnCode_t delete_datawriter(DDSDataWriter *writer) = 0;
  virtual DDSDataWriter *lookup_datawriter(const char *topic_name) = 0;
  // Every writer of the publisher; a sequence that owns its buffer grows as needed, a loaned one
  // too short takes what fits and gives OUT_OF_RESOURCES.
  virtual DDS_ReturnCode_t get_all_datawriters(DDSDataWriterSeq &writers) = 0;
  virtual DDS_ReturnCode_t suspend_publications() = 0;
  virtual DDS_ReturnCode_t resume_publications() = 0;
  virtual DDS_ReturnCode_t begin_coherent_changes() = 0;
  virtual DDS_ReturnCode_t end_coherent_changes() = 0;
  virtual DDSDomainParticipant *get_participant() = 0;
  virtual DDS_ReturnCode_t delete_contained_entities() = 0;
  virtual DDS_ReturnCode_t copy_from_topic_qos(DDS_DataWriterQos &datawriter_qos, const DDS_TopicQos &topic_qos) = 0;
  virtual DDS_ReturnCode_t wait_for_acknowledgments(const DDS_Duration_t &max_wait) = 0;
  virtual DDS_ReturnCode_t wait_for_asynchronous_publishing(const DDS_Duration_t &max_wait) = 0;
  virtual DDS_ReturnCode_t set_qos(const DDS_PublisherQos &qos) = 0;
  virtual DDS_ReturnCode_t set_qos_with_profile(const char *library_name, const char *profile_name) = 0;
  virtual DDS_ReturnCode_t get_qos(DDS_PublisherQos &qos) = 0;
  // The listener's writer callbacks get the typed writers; null removes it.
  virtual DDS_ReturnCode_t set_listener(DDSPublisherListener *listener, DDS_StatusMask mask) = 0;
  virtual DDSPublisherListener *get_listener() = 0;
  // The middleware's publisher.
  virtual DDS_Publisher *get_c_publisherI() = 0;
  virtual DDSDataWriter *lookup_datawriter_by_name(const char *datawriter_name) = 0;

 protected:
  ~DDSPublisher() override = default;
};
