// Test-only stand-ins for the DynamicData type support operations that the DynamicData proxy type
// support calls. They come with the DynamicData type support; until then no test may reach them,
// so each fails the test that does.
#include <gtest/gtest.h>

#include "api/base/proxy_type_support.h"

DDS_DynamicDataTypeSupport *DDS_DynamicDataTypeSupport_new(const DDS_TypeCode *, const DDS_DynamicDataTypeProperty_t *) {
  ADD_FAILURE() << "DDS_DynamicDataTypeSupport_new is not available before the DynamicData type support exists";
  return nullptr;
}

void DDS_DynamicDataTypeSupport_delete(DDS_DynamicDataTypeSupport *) {
  ADD_FAILURE() << "DDS_DynamicDataTypeSupport_delete is not available before the DynamicData type support exists";
}

DDS_ReturnCode_t DDS_DynamicDataTypeSupport_register_type(DDS_DynamicDataTypeSupport *, DDS_DomainParticipant *,
                                                          const char *) {
  ADD_FAILURE() << "DDS_DynamicDataTypeSupport_register_type is not available before the DynamicData type support "
                   "exists";
  return DDS_RETCODE_ERROR;
}
