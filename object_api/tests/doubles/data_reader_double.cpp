// The data reader's wrapper comes later: until then no test may reach a reader's typed object.
#include <gtest/gtest.h>

#include "object_api/pubsub/condition_impl.h"

DDSDataReader *DDSDataReader_impl_typed_reader_ofI(DDS_DataReader *) {
  ADD_FAILURE() << "the data reader's wrapper is not built yet";
  return nullptr;
}
