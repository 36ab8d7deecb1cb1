// Test-only stand-ins for finding the data writer and data reader of a presentation writer and
// reader, which the participant listener forwarders use. They come with
// the publishers and subscribers; until then a test that reaches one fails.
#include <gtest/gtest.h>

#include "api/domain/participant_listener_forwarders.h"

DDS_DataWriter *DDS_DataWriter_get_from_presentation_writerI(const PRESPsWriter *) {
  ADD_FAILURE() << "DDS_DataWriter_get_from_presentation_writerI is not available before the data writers exist";
  return nullptr;
}

DDS_DataReader *DDS_DataReader_get_from_presentation_readerI(const PRESPsReader *) {
  ADD_FAILURE() << "DDS_DataReader_get_from_presentation_readerI is not available before the data readers exist";
  return nullptr;
}
