// The subscriber's finalize entry: its wrapper owns nothing beyond the area that goes with the
// group's record; the area is marked as holding no wrapper any more.
#include "object_api/domain/finalize_hooks.h"
#include "object_api/pubsub/subscriber_impl.h"
#include "object_api/pubsub/wrapper_area.h"

void DDSSubscriber_impl_finalizeI(void *, void *user_object, REDAWorker *) {
  if (WrapperArea<DDSSubscriber_impl>::built(user_object) != nullptr) WrapperArea<DDSSubscriber_impl>::clear(user_object);
}
