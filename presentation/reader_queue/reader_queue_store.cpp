// Storing received data in the unkeyed reader queue: the serialized-sample buffers.
#include <cstdint>

#include "presentation/collator/reader_collator_internal.h"
#include "presentation/pres_log.h"
#include "presentation/reader_queue/reader_queue.h"

#define PRES_QUEUE_PRECONDITION(METHOD, COND, TEXT, ACTION) \
  PRES_precondition(PRESLog_SUBMODULE_READER_QUEUE, (METHOD), (COND), (TEXT), ACTION)

char *PRESPsReaderQueue_getSampleBuffer(PRESPsReaderQueue *me, int32_t *sizeOut, const void *sample, int32_t size,
                                        int encode) {
  PRES_QUEUE_PRECONDITION("PRESPsReaderQueue_getSampleBuffer", me == nullptr || sizeOut == nullptr,
                          "me == ((void *)0) || size == ((void *)0)", return nullptr);
  return PRESStore_getSampleBuffer(me, sizeOut, sample, size, encode);
}

char *PRESPsReaderQueue_getSampleBufferWithSize(PRESPsReaderQueue *me, int32_t size) {
  PRES_QUEUE_PRECONDITION("PRESPsReaderQueue_getSampleBufferWithSize", me == nullptr || size < 0,
                          "me == ((void *)0)", return nullptr);
  return PRESStore_getSampleBufferWithSize(me, size);
}

void PRESPsReaderQueue_returnSampleBuffer(PRESPsReaderQueue *me, char *buffer) {
  constexpr const char *METHOD = "PRESPsReaderQueue_returnSampleBuffer";
  PRES_QUEUE_PRECONDITION(METHOD, me == nullptr, "me == ((void *)0)", return);
  PRES_QUEUE_PRECONDITION(METHOD, buffer == nullptr, "buffer == ((void *)0)", return);
  PRESStore_returnSampleBuffer(me, buffer);
}
