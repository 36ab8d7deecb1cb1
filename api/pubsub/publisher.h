// The publisher record. The presentation participant allocates it inside each writer group
// record, followed by the application's user object.
#pragma once

#include <mutex>

#include "api/domain/entity.h"
#include "api/domain/participant_modules.h"
#include "korvane/dds_datawriter_qos.h"
#include "korvane/dds_domain_participant_listener.h"
#include "korvane/dds_user_object.h"

struct PRESPsWriterGroup;

struct DDS_Publisher {
  DDS_DomainEntity _entity{};
  // Owned; the participant's default writer QoS at creation.
  DDS_DataWriterQos _defaultDataWriterQos;
  // The exclusive-area policy as created; never changes.
  DDS_Long _useSharedExclusiveArea{};
  DDS_Long _exclusiveAreaLevel{};
  // The protocol policy's vendor_specific_entity as created; never changes.
  DDS_Boolean _vendorSpecificEntity{};
  // Owned strings; null means the participant's.
  char *_defaultLibrary{};
  char *_defaultProfile{};
  char *_defaultProfileLibrary{};
  // The default writer-QoS profile and its library (owned).
  char *_defaultDataWriterProfile{};
  char *_defaultDataWriterLibrary{};
  // Non-zero: the default writer QoS comes from the profile above, not _defaultDataWriterQos.
  DDS_Long _defaultDataWriterQosFromProfile{};
  // Created and destroyed through the presentation participant; not freed by the publisher.
  PRESPsWriterGroup *_presentationWriterGroup{};
  // Held by value; all zero when none.
  DDS_PublisherListener _listener{};
  // The asynchronous publisher policy's disable_asynchronous_write at creation.
  DDS_Long _disableAsynchronousWrite{};
  // The participant's monitoring listener when its monitoring is on; not owned.
  DDS_MonitoringListener *_monitoringListener{};
  // Guards the default writer QoS, its from-profile flag and the five names.
  std::mutex _defaultsMutex;
  // Guards _listener: it is stored and copied whole under it.
  std::mutex _listenerLock;

  DDS_Publisher() = default;
  DDS_Publisher(const DDS_Publisher &) = delete;
  DDS_Publisher &operator=(const DDS_Publisher &) = delete;
};

// The allocation size and alignment of a publisher with the publisher_user_object settings.
DDS_Long DDS_Publisher_calculate_user_object_sizeI(const DDS_UserObjectSettings_t *settings);
DDS_Long DDS_Publisher_calculate_user_object_alignmentI(const DDS_UserObjectSettings_t *settings);
