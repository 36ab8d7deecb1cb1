// Test-only stand-ins for the deletions the built-in entities' shutdown asks of the built-in
// groups and readers. They come with the publishers, subscribers and readers; until then a test
// that reaches one fails (no built-in group or reader exists in tests).
#include <gtest/gtest.h>

#include "api/builtin/builtin_entities.h"

DDS_ReturnCode_t DDS_DataReader_delete_all_remote_writer_queues(DDS_DataReader *) {
  ADD_FAILURE() << "DDS_DataReader_delete_all_remote_writer_queues is not available before the data readers exist";
  return DDS_RETCODE_ERROR;
}
