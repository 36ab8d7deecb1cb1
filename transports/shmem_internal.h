// Helpers that only the shared-memory transport's files and the intra-process transport share:
// the take-over of a dead receiver's segment, the segment layout check, the traffic copy's send,
// and the helpers of the queue-based transports. Not part of the transport's surface.
#pragma once

#include <atomic>
#include <cstdint>

#include "transports/shmem.h"

// The steps of a send between which a test may hold its writer: the entry reserved (the port mutex
// given back), and the entry marked as being copied, just before the copy.
enum ZOVA_Transport_Shmem_SendStep : int32_t {
  ZOVA_TRANSPORT_SHMEM_SEND_STEP_RESERVED = 1,
  ZOVA_TRANSPORT_SHMEM_SEND_STEP_COPYING = 2,
};
typedef void (*ZOVA_Transport_Shmem_SendStepHook)(ZOVA_Transport_Shmem_SendStep step);
// Called at each of those steps when set; only tests set it.
extern std::atomic<ZOVA_Transport_Shmem_SendStepHook> ZOVA_Transport_Shmem_g_sendStepHook;

// Takes the mapped segment of a receiver that is gone over into the resource: it must be
// compatible (at least neededSize bytes, 0: any) and its queue must attach and be usable; it is
// then cleaned. False, logged, when it cannot be used.
bool ZOVA_Transport_Shmem_takeOverSegment(ZOVA_Transport_Shmem *me, ZOVA_Transport_Shmem_RecvResource *rr,
                                          uint32_t neededSize, const char *method);

// Checks that a mapped segment's header describes a queue inside the mapping, and gives the
// mapping's user bytes and the queue offset it checked: the header lies in memory that other
// processes write, so the caller uses that offset and never reads it again. Logs what it refuses.
bool ZOVA_Transport_Shmem_segmentLayoutIsSound(const QEXOsapiSharedMemorySegment *segment, const char *method,
                                               uint32_t *userSize_out, uint32_t *queueOffset_out);

// Sends a copy of the message to the traffic copy's destination when the copy is on.
void ZOVA_Transport_Shmem_sniff(ZOVA_Transport_Shmem *me, const ZOVA_Transport_Buffer buffer_in[],
                                int buffer_count_in, REDAWorker *worker);

// Helpers that the queue-based transports (shared memory and intra-process) share.

// The checks after the common property check: each failing rule is logged as "%s" at error level
// and makes the result false while the checks go on.
int ZOVA_Transport_QueueProperty_verify(const ZOVA_Transport_Property *common, bool classIdAllowed,
                                        int32_t receivedMessageCountMax, int32_t receiveBufferSize, uint32_t submodule,
                                        const char *method);
// The total of the gather list's lengths; false when a length is negative, the total passes
// INT32_MAX or is 0.
bool ZOVA_Transport_Queue_totalLength(const ZOVA_Transport_Buffer buffer_in[], int buffer_count_in,
                                      int32_t *total_out);
// Copies the gather list's buffers one after another to destination.
void ZOVA_Transport_Queue_copyBuffers(char *destination, const ZOVA_Transport_Buffer buffer_in[],
                                      int buffer_count_in);
// The receive interfaces of a transport with one interface of the class id.
int ZOVA_Transport_Queue_reportSingleInterface(ZOVA_Transport_ClassId_t classid, int *found_more_than_provided_for_out,
                                               int *interface_reported_count_out,
                                               ZOVA_Transport_Interface interface_array_inout[],
                                               int interface_array_size_in);
