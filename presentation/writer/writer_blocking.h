// Blocking a writer whose history cannot take a sample: the calling thread waits on its own
// semaphore, registered in "pres semaphore" for as long as the operation blocks, until the
// history frees room (the driver serves the unblock request) or the writer's maximum blocking time
// has passed since the operation began; and the diagnostic naming the readers that hold a
// session's oldest sample unacknowledged when a writer times out.
#pragma once

#include <cstdint>

#include "containers/weak_reference.h"
#include "platform/ntp_time.h"

struct PRESPsService;
struct PRESPsServiceWriterRW;
struct QEXOsapiSemaphore;
struct REDACursor;
struct REDAWorker;

// Waits once for history room. 1: retry the history operation; 0: give up (*failReason
// 0x020D100A when the time ran out; left as it was on any other failure). writerCursor holds the
// writer's record open for modification, and does so again on return 1. now may be null.
int PRESPsReaderWriter_blockWriter(PRESPsService *service, int32_t *failReason, REDACursor *writerCursor,
                                   PRESPsServiceWriterRW *rwWriter, QEXOsapiSemaphore *semaphore,
                                   const REDAWeakReference *semaphoreWR, const QEXNtpTime *originalSendTime,
                                   const QEXNtpTime *now, REDAWorker *worker);

// The calling thread's semaphore, registered in "pres semaphore" (the record's weak reference in
// semaphoreWR), or null. The cursor it starts goes to *semaphoreCursor and onto the caller's
// cursor stack at *cursorStackIndex (which it advances); the caller finishes it.
QEXOsapiSemaphore *PRESPsReaderWriter_obtainSemaphore(PRESPsService *service, REDACursor **semaphoreCursor,
                                                      REDAWeakReference *semaphoreWR, REDACursor **cursorStack,
                                                      int32_t *cursorStackIndex, REDAWorker *worker);

// Removes the semaphore's record from "pres semaphore" (semaphoreCursor stands on it). 1 or 0.
int PRESPsReaderWriter_releaseSemaphore(PRESPsService *service, QEXOsapiSemaphore *semaphore,
                                        REDACursor *semaphoreCursor, REDAWorker *worker);

// Logs the writer's status for every matched reader that holds a session's first available
// sample unacknowledged.
void PRESPsReaderWriter_logTrailingReader(PRESPsService *service, PRESPsServiceWriterRW *rwWriter,
                                          REDAWorker *worker);
