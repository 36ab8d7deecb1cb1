// The diagnostic report of a writer and one of its remote readers, printed when the reader is
// deactivated and when a write blocked on a full history timed out because of the reader: the
// writer's first available sequence numbers and unacknowledged count, the reader's lowest
// unacknowledged sequence numbers, its maximum samples and its locators.
#pragma once

#include <cstdint>

#include "rtps/guid.h"

struct PRESPsService;
struct PRESPsServiceWriterRW;
struct PRESPsServiceWrrRW;
struct REDAWorker;

// Why the report is printed.
constexpr int32_t PRES_PS_SERVICE_WRITER_STATUS_REASON_DEACTIVATING = 0;  // the reader stopped answering
constexpr int32_t PRES_PS_SERVICE_WRITER_STATUS_REASON_TIMEOUT = 1;       // a blocked write timed out

// Prints the report as plain log text, each line only while the module's masks have the
// remote-status level. rwWriter and rwWrr are the areas the caller holds; the remote reader's
// record is claimed here. Nothing is printed when the reliable writer service has no statistics
// for the reader.
void PRESPsService_logWriterStatusInfo(PRESPsService *service, const PRESPsServiceWriterRW *rwWriter,
                                       const PRESPsServiceWrrRW *rwWrr, const MIGRtpsGuid *readerGuid, int32_t reason,
                                       REDAWorker *worker);
