// The typed DynamicData reader and writer come with the typed endpoint classes: no test may reach
// the DynamicData type support's creation slots until then (no writer or reader wrapper exists).
#include <gtest/gtest.h>

#include "object_api/typesupport/dynamic_data_endpoints.h"

DDSDataReader *DDSDynamicDataTypedReader_createI(DDSDataReader *) {
  ADD_FAILURE() << "typed DynamicData readers are not made yet";
  return nullptr;
}
DDSDataWriter *DDSDynamicDataTypedWriter_createI(DDSDataWriter *) {
  ADD_FAILURE() << "typed DynamicData writers are not made yet";
  return nullptr;
}
void DDSDynamicDataTypedReader_deleteI(DDSDataReader *) { ADD_FAILURE() << "typed DynamicData readers are not made yet"; }
void DDSDynamicDataTypedWriter_deleteI(DDSDataWriter *) { ADD_FAILURE() << "typed DynamicData writers are not made yet"; }
