// The subscriber record. The presentation participant allocates it inside each reader group
// record, followed by the application's user object.
#pragma once

#include <mutex>

#include "api/domain/entity.h"
#include "api/domain/participant_modules.h"
#include "korvane/dds_datareader_qos.h"
#include "korvane/dds_domain_participant_listener.h"
#include "korvane/dds_user_object.h"

struct PRESPsReaderGroup;

struct DDS_Subscriber {
  DDS_DomainEntity _entity{};
  // Created and destroyed through the presentation participant; not freed by the subscriber.
  PRESPsReaderGroup *_presentationReaderGroup{};
  // Owned; the participant's default reader QoS at creation.
  DDS_DataReaderQos _defaultDataReaderQos;
  // The exclusive-area policy as created; never changes.
  DDS_Long _useSharedExclusiveArea{};
  DDS_Long _exclusiveAreaLevel{};
  // The protocol policy's vendor_specific_entity as created; never changes.
  DDS_Boolean _vendorSpecificEntity{};
  // Owned strings; null means the participant's.
  char *_defaultProfile{};
  char *_defaultProfileLibrary{};
  char *_defaultLibrary{};
  // The default reader-QoS profile's library and name (owned).
  char *_defaultDataReaderLibrary{};
  char *_defaultDataReaderProfile{};
  // Non-zero: the default reader QoS comes from the profile above, not _defaultDataReaderQos.
  DDS_Long _defaultDataReaderQosFromProfile{};
  // The participant's monitoring listener when its monitoring is on; not owned.
  DDS_MonitoringListener *_monitoringListener{};
  // Held by value; all zero when none.
  DDS_SubscriberListener _listener{};
  // Guards the default reader QoS, its from-profile flag and the five names.
  std::mutex _defaultsMutex;
  // Guards _listener: it is stored and copied whole under it.
  std::mutex _listenerLock;

  DDS_Subscriber() = default;
  DDS_Subscriber(const DDS_Subscriber &) = delete;
  DDS_Subscriber &operator=(const DDS_Subscriber &) = delete;
};

// The allocation size and alignment of a subscriber with the subscriber_user_object settings.
DDS_Long DDS_Subscriber_calculate_user_object_sizeI(const DDS_UserObjectSettings_t *settings);
DDS_Long DDS_Subscriber_calculate_user_object_alignmentI(const DDS_UserObjectSettings_t *settings);
