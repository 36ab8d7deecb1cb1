// A reader's wait for the historical data of its matched writers.
#pragma once

#include "platform/ntp_time.h"

struct PRESPsReader;
struct REDAWorker;

// Blocks the calling thread, for at most timeout, until every matched writer has delivered its
// historical data: 1 when complete (at once for a best-effort or volatile reader, or when nothing
// is owed). One thread waits per reader; failReason 0x020D100A on the time-out, 0x020D1004 when
// the reader was destroyed meanwhile, 0x020D1001 on any other failure.
int PRESPsReader_waitForHistoricalData(PRESPsReader *reader, int *failReason, const QEXNtpTime *timeout,
                                       REDAWorker *worker);
