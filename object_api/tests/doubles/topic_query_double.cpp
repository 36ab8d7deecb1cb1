// A reader's topic queries come with the topic-query wrapper; no test here makes one.
#include <gtest/gtest.h>

#include "object_api/domain/finalize_hooks.h"

void DDSTopicQuery_impl_finalizeI(void *, void *, REDAWorker *) {
  ADD_FAILURE() << "topic-query wrappers are not made yet";
}
