// The service's clean-up pass (method slot 40): drops expired samples from the enabled writers'
// histories and readers' stores on the participant's clean-up thread, and refreshes the readers'
// conditions at once.
#pragma once

struct PRESService;
struct REDAWorker;

void PRESPsService_cleanup(PRESService *service, REDAWorker *worker);  // 40
