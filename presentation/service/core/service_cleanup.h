// The service's clean-up pass (method slot 40): drops expired samples from the enabled writers'
// histories and readers' stores on the participant's clean-up thread, and refreshes the readers'
// conditions at once.
#pragma once

struct PRESService;
struct REDAWorker;

void PRESPsService_cleanup(PRESService *service, REDAWorker *worker);  // 40

struct PRESPsService;
struct PRESPsServiceReaderRW;
struct QEXNtpTime;

// The participant's time: the receive facade's clock, else the service's own.
QEXNtpTime PRESPsService_getParticipantTime(PRESPsService *service);
// Prunes the enabled reader's store (its queue when unkeyed, else its collator) at now and brings
// its conditions up to date at once from what the store reports.
void PRESPsService_pruneReaderStoreAndUpdateConditions(PRESPsServiceReaderRW *rw, const QEXNtpTime *now,
                                                       REDAWorker *worker);
