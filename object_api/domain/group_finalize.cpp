// The subscriber's finalize entry: its wrapper owns nothing beyond the area that goes with the
// group's record.
#include "object_api/domain/finalize_hooks.h"

void DDSSubscriber_impl_finalizeI(void *, void *, REDAWorker *) {}
