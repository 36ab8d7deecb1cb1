// The subscriber's finalize entry: its wrapper owns nothing beyond the area that goes with the
// group's record; the area is marked as holding no wrapper any more.
#include "object_api/domain/finalize_hooks.h"
#include "object_api/pubsub/subscriber_impl.h"
#include "object_api/pubsub/wrapper_area.h"

void DDSSubscriber_impl_finalizeI(void *, void *user_object, REDAWorker *) {
  using Area = WrapperArea<DDSSubscriber_impl>;
  if (Area::built(user_object) != nullptr) Area::clear(user_object);
}
