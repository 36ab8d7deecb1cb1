// What the monitoring entry points hand the registry when a library is first named: the factory
// (passed to the plug-in's create function) and the participant's properties, from which the
// create function is found.
#pragma once

#include "korvane/dds_property_qos_policy.h"

struct DDS_DomainParticipantFactoryImpl;
typedef DDS_DomainParticipantFactoryImpl DDS_DomainParticipantFactory;

struct DDS_DomainParticipantMonitoringCreateParameter {
  DDS_DomainParticipantFactory *factory;
  const DDS_PropertyQosPolicy *properties;
};
