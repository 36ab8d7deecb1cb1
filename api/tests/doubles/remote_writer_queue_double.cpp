// Test-only stand-ins for the data reader's remote-writer-queue changes, which only the
// service-request channel reaches. They come with that channel; until then a test that reaches
// one fails.
#include <gtest/gtest.h>

#include "api/builtin/typed_endpoints.h"

DDS_ReturnCode_t DDS_DataReader_add_sample_to_remote_writer_queue_untypedI(DDS_DataReader *, const void *,
                                                                          const DDS_GUID_t *,
                                                                          const DDS_WriteParams_t *) {
  ADD_FAILURE() << "DDS_DataReader_add_sample_to_remote_writer_queue_untypedI is not available before the "
                   "remote-writer queues exist";
  return DDS_RETCODE_ERROR;
}

DDS_ReturnCode_t DDS_DataReader_add_dispose_to_remote_writer_queue(DDS_DataReader *, const DDS_GUID_t *,
                                                                   const DDS_WriteParams_t *) {
  ADD_FAILURE() << "DDS_DataReader_add_dispose_to_remote_writer_queue is not available before the remote-writer "
                   "queues exist";
  return DDS_RETCODE_ERROR;
}

DDS_ReturnCode_t DDS_DataReader_add_unregister_to_remote_writer_queue(DDS_DataReader *, const DDS_GUID_t *,
                                                                      const DDS_WriteParams_t *) {
  ADD_FAILURE() << "DDS_DataReader_add_unregister_to_remote_writer_queue is not available before the "
                   "remote-writer queues exist";
  return DDS_RETCODE_ERROR;
}
