// Until the topic's wrapper exists: the topic a test bound to the function-interface topic.
#include "object_api/domain/wrapper_lookup.h"
#include "object_api/tests/doubles/wrapper_doubles.h"

DDSTopic *DDSTopic_impl_interface_ofI(DDS_Topic *topic) {
  return static_cast<DDSTopic *>(korvane::test::WrapperDoubles::find(topic));
}
