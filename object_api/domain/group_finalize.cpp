// The groups' finalize entries: a publisher's or subscriber's wrapper owns nothing beyond the area
// that goes with the group's record.
#include "object_api/domain/finalize_hooks.h"

void DDSPublisher_impl_finalizeI(void *, void *, REDAWorker *) {}
void DDSSubscriber_impl_finalizeI(void *, void *, REDAWorker *) {}
