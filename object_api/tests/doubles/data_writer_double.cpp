// Until the data writer's wrapper exists: the typed writer a test bound to the writer.
#include "object_api/domain/wrapper_lookup.h"
#include "object_api/tests/doubles/wrapper_doubles.h"

DDSDataWriter *DDSDataWriter_impl_typed_writer_ofI(DDS_DataWriter *writer) {
  return static_cast<DDSDataWriter *>(korvane::test::WrapperDoubles::find(writer));
}

#include <gtest/gtest.h>

#include "object_api/domain/finalize_hooks.h"

void DDSDataWriter_impl_finalizeI(void *, void *, REDAWorker *) {
  ADD_FAILURE() << "writer wrappers are not made yet";
}

#include "object_api/domain/group_routes.h"

// No writer wrapper is built yet: its area needs no bytes.
std::size_t DDSDataWriter_impl_get_user_object_sizeI() { return 0; }
