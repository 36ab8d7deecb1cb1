// The data writer record. The presentation service allocates it with every presentation writer,
// followed by the application's user object.
#pragma once

#include "api/domain/entity.h"
#include "api/domain/participant_modules.h"
#include "korvane/dds_channel_settings.h"
#include "korvane/dds_domain_participant_listener.h"
#include "korvane/dds_transport_qos.h"
#include "korvane/dds_user_object.h"

struct PRESPsWriter;
struct DDS_Publisher;
struct DDS_Topic;

// One compiled multi-channel filter, one per channel.
struct DDS_DataWriterChannelFilter {
  void *compiledFilter;
};

// The multi-channel filters the writer takes over from its presentation property.
typedef void (*DDS_DataWriterChannelFilter_FinalizeFn)(void *filterContext, void *finalizeParam,
                                                      DDS_DataWriterChannelFilter *filter);
struct DDS_DataWriterChannelFilters {
  void *filterContext{};
  DDS_DataWriterChannelFilter_FinalizeFn finalize{};
  void *finalizeParam{};
  DDS_Long allocatedCount{};
  DDS_Long channelCount{};
  DDS_DataWriterChannelFilter *filters{};
};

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
  DDS_DataWriterChannelFilters _channelFilters{};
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
