// Until the subscriber's wrapper exists: the subscriber a test bound to the function-interface
// subscriber.
#include "object_api/domain/wrapper_lookup.h"
#include "object_api/tests/doubles/wrapper_doubles.h"

DDSSubscriber *DDSSubscriber_impl_interface_ofI(DDS_Subscriber *subscriber) {
  return static_cast<DDSSubscriber *>(korvane::test::WrapperDoubles::find(subscriber));
}
