// Turns the factory's enabling of the participants it creates on or off, for the tests of
// participants that stay disabled until enabled by hand.
#pragma once

#include <gtest/gtest.h>

#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_factory_qos.h"

namespace korvane::test {

// A fatal failure when the factory's QoS cannot be read or set.
inline void setFactoryAutoenable(DDS_DomainParticipantFactory *factory, bool on) {
  DDS_DomainParticipantFactoryQos qos;
  ASSERT_EQ(DDS_DomainParticipantFactoryQos_initialize(&qos), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DomainParticipantFactory_get_qos(factory, &qos), DDS_RETCODE_OK);
  qos.entity_factory.autoenable_created_entities = on ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  const DDS_ReturnCode_t rc = DDS_DomainParticipantFactory_set_qos(factory, &qos);
  DDS_DomainParticipantFactoryQos_finalize(&qos);
  ASSERT_EQ(rc, DDS_RETCODE_OK);
}

}  // namespace korvane::test
