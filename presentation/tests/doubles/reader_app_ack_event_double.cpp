// Test-only stand-in for posting a reader's immediate application-acknowledgement send event,
// which the messaging work provides. Reaching it fails the test and reports a failed post.
#include <gtest/gtest.h>

#include "presentation/service/reader_queue_listener.h"

int PRESPsService_postReaderImmediateAppAckSendEvent(PRESPsService *, const REDAWeakReference *) {
  ADD_FAILURE() << "PRESPsService_postReaderImmediateAppAckSendEvent reached";
  return 0;
}
