// The data reader record. The presentation layer allocates it with every presentation reader,
// followed by the application's user object.
#pragma once

#include "api/domain/entity.h"
#include "api/domain/participant_modules.h"
#include "containers/worker.h"
#include "korvane/dds_domain_participant_listener.h"
#include "korvane/dds_transport_qos.h"
#include "korvane/dds_user_object.h"

struct PRESPsReader;
struct DDS_Subscriber;
struct DDS_TopicDescription;

struct DDS_DataReader {
  DDS_DomainEntity _entity{};
  PRESPsReader *_presentationReader{};
  DDS_Subscriber *_subscriber{};
  // The description read: a content-filtered topic when the application named one.
  DDS_TopicDescription *_topicDescription{};
  // The participant's monitoring listener, or null.
  DDS_MonitoringListener *_monitoringListener{};
  // Copied by value; all null when none was given.
  DDS_DataReaderListener _listener{};
  // The values that decide the reader's transports and identity, which set_qos refuses to change.
  DDS_TransportSelectionQosPolicy _transportSelection;
  DDS_TransportUnicastQosPolicy _unicast;
  // As the QoS conversion resolved it.
  DDS_TransportMulticastQosPolicy _multicast;
  DDS_TransportEncapsulationQosPolicy _encapsulation;
  DDS_Boolean _vendorSpecificEntity{};
  DDS_Boolean _metaEntity{};
  DDS_Boolean _statelessEntity{};
  // Its topic queries go out on the secure built-in service-request writer.
  DDS_Boolean _secureServiceRequest{};
  // Numbers the reader's topic queries; guarded by the reader's area.
  REDAAtomicLongLong _topicQueryCount{};

  DDS_DataReader() = default;
  DDS_DataReader(const DDS_DataReader &) = delete;
  DDS_DataReader &operator=(const DDS_DataReader &) = delete;
};

// The allocation size and alignment of a data reader with the data_reader_user_object settings.
DDS_Long DDS_DataReader_calculate_user_object_sizeI(const DDS_UserObjectSettings_t *settings);
DDS_Long DDS_DataReader_calculate_user_object_alignmentI(const DDS_UserObjectSettings_t *settings);
