// Test-only stand-ins for finding the data writer, data reader and subscriber of a presentation
// writer, reader and reader group, which the participant listener forwarders use. They come with
// the publishers and subscribers; until then a test that reaches one fails.
#include <gtest/gtest.h>

#include "api/domain/participant_listener_forwarders.h"

DDS_Subscriber *DDS_Subscriber_get_from_presentation_reader_groupI(const PRESPsReaderGroup *) {
  ADD_FAILURE() << "DDS_Subscriber_get_from_presentation_reader_groupI is not available before the subscribers "
                   "exist";
  return nullptr;
}
