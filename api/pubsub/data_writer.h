// The data writer record. The presentation service allocates it with every presentation writer,
// followed by the application's user object.
#pragma once

#include "api/domain/entity.h"
#include "api/domain/participant_modules.h"
#include "korvane/dds_channel_settings.h"
#include "korvane/dds_data_writer.h"
#include "korvane/dds_domain_participant_listener.h"
#include "korvane/dds_transport_qos.h"
#include "korvane/dds_user_object.h"
#include "presentation/values/filter_property.h"

struct PRESPsWriter;
struct PRESPsWriterListener;
struct DDS_Publisher;
struct DDS_Topic;

struct DDS_DataWriter {
  DDS_DomainEntity _entity{};
  // Set at creation, never null afterwards.
  PRESPsWriter *_presentationWriter{};
  // The creation QoS's protocol.rtps_object_id was 0: the id was given automatically.
  DDS_Boolean _isAutomaticObjectId{};
  DDS_Publisher *_publisher{};
  DDS_Topic *_topic{};
  // Copied by value; all zero when none was given.
  DDS_DataWriterListener _listener{};
  // Copies of the creation QoS's policies, which set_qos refuses to change.
  DDS_TransportSelectionQosPolicy _transportSelection;
  DDS_TransportUnicastQosPolicy _unicast;
  DDS_TransportEncapsulationQosPolicy _encapsulation;
  DDS_MultiChannelQosPolicy _multiChannel;
  // The compiled multi-channel filters taken over from the presentation property; released by
  // the finalize entry.
  PRESSequenceLocatorFilterPolicy _channelFilters{};
  // The protocol policy at creation.
  DDS_Boolean _vendorSpecificEntity{};
  DDS_Boolean _metaEntity{};
  DDS_Boolean _statelessEntity{};
  // The participant's monitoring listener as the publisher passes it; null when none.
  DDS_MonitoringListener *_monitoringListener{};

  DDS_DataWriter() = default;
  DDS_DataWriter(const DDS_DataWriter &) = delete;
  DDS_DataWriter &operator=(const DDS_DataWriter &) = delete;
};

// The allocation size and alignment of a data writer with the data_writer_user_object settings.
DDS_Long DDS_DataWriter_calculate_user_object_sizeI(const DDS_UserObjectSettings_t *settings);
DDS_Long DDS_DataWriter_calculate_user_object_alignmentI(const DDS_UserObjectSettings_t *settings);

// A new writer of the publisher on topic with a resolved, consistent QoS; *autoenable (when
// given) tells whether the caller enables it now. Null on failure, logged.
DDS_DataWriter *DDS_DataWriter_createI(DDS_Boolean *autoenable, DDS_Publisher *publisher, DDS_Topic *topic,
                                       const DDS_DataWriterQos *qos, const DDS_DataWriterListener *listener,
                                       DDS_StatusMask mask, DDS_MonitoringListener *monitoring_listener);
// The presentation writer for the QoS, its record placed in its user-data area.
PRESPsWriter *DDS_DataWriter_create_presentation_writerI(int *autoenable_out, DDS_Publisher *publisher,
                                                         DDS_Topic *topic, const DDS_DataWriterQos *qos,
                                                         const DDS_DataWriterListener *listener,
                                                         DDS_StatusMask mask);
// The entity operations of a writer.
DDS_ReturnCode_t DDS_DataWriter_enableI(DDS_Entity *self);
DDS_Boolean DDS_DataWriter_is_enabledI(DDS_Entity *self);
DDS_InstanceHandle_t DDS_DataWriter_get_instance_handleI(DDS_Entity *self);
// Destroys the presentation writer (the record goes with it); a null writer gives OK.
DDS_ReturnCode_t DDS_DataWriter_destroyI(DDS_DataWriter *self);
// The finalize entry of the factory's writer finalizer: the wrapper-release callback of
// finalize_record (a PRESPsServiceEntityFinalizer) for a user writer, then the writer's own parts.
void DDS_DataWriter_finalizeI(void *finalize_record, void *writer_record, REDAWorker *worker);
// 2 when the writer protects its keys, 1 when it protects its payload only, else 0.
DDS_ReturnCode_t DDS_DataWriter_get_data_protection_kindI(DDS_DataWriter *self, DDS_Long *protection_kind);
// Whether the writer's topic has that endpoint type name.
DDS_Boolean DDS_DataWriter_check_type_nameI(DDS_DataWriter *self, const char *type_name);
// The publisher, without checks.
DDS_Publisher *DDS_DataWriter_get_publisherI(DDS_DataWriter *self);
// The writer whose presentation writer this is; null for a null presentation writer.
DDS_DataWriter *DDS_DataWriter_get_from_presentation_writerI(const PRESPsWriter *writer);
