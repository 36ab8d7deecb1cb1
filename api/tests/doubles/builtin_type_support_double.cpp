// Test-only stand-ins for the built-in types' registration with a participant, which the
// registration of the four built-in types calls. They come with participant creation; until then no
// test may reach them, so each fails the test that does.
#include <gtest/gtest.h>

#include "korvane/dds_builtin_keyed_octets.h"
#include "korvane/dds_builtin_keyed_string.h"
#include "korvane/dds_builtin_octets.h"
#include "korvane/dds_builtin_string.h"

DDS_ReturnCode_t DDS_StringTypeSupport_register_type(DDS_DomainParticipant *, const char *) {
  ADD_FAILURE() << "DDS_StringTypeSupport_register_type is not available before participant creation exists";
  return DDS_RETCODE_ERROR;
}

DDS_ReturnCode_t DDS_OctetsTypeSupport_register_type(DDS_DomainParticipant *, const char *) {
  ADD_FAILURE() << "DDS_OctetsTypeSupport_register_type is not available before participant creation exists";
  return DDS_RETCODE_ERROR;
}

DDS_ReturnCode_t DDS_KeyedStringTypeSupport_register_type(DDS_DomainParticipant *, const char *) {
  ADD_FAILURE() << "DDS_KeyedStringTypeSupport_register_type is not available before participant creation exists";
  return DDS_RETCODE_ERROR;
}

DDS_ReturnCode_t DDS_KeyedOctetsTypeSupport_register_type(DDS_DomainParticipant *, const char *) {
  ADD_FAILURE() << "DDS_KeyedOctetsTypeSupport_register_type is not available before participant creation exists";
  return DDS_RETCODE_ERROR;
}
