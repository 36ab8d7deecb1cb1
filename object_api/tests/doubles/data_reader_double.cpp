// Until the data reader's wrapper exists: the typed reader a test bound to the reader.
#include "object_api/domain/wrapper_lookup.h"
#include "object_api/tests/doubles/wrapper_doubles.h"

DDSDataReader *DDSDataReader_impl_typed_reader_ofI(DDS_DataReader *reader) {
  return static_cast<DDSDataReader *>(korvane::test::WrapperDoubles::find(reader));
}

#include <gtest/gtest.h>

#include "object_api/domain/finalize_hooks.h"

void DDSDataReader_impl_finalizeI(void *, void *, REDAWorker *) {
  ADD_FAILURE() << "reader wrappers are not made yet";
}

#include "object_api/domain/group_routes.h"

// No reader wrapper is built yet: its area needs no bytes.
std::size_t DDSDataReader_impl_get_user_object_sizeI() { return 0; }
