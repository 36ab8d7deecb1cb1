// The record finalizers of the service's tables of groups, local endpoints and remote endpoints,
// with the service as their parameter.
#pragma once

#include "presentation/service/core/service_listener_records.h"

struct PRESPsService;
struct REDAWorker;

// Tells the function interface that the entity of the kind can be finalized: the service's entity
// finalize listener's callback for the kind, with the user object; nothing without either.
void PRESPsService_finalizeUserObject(PRESPsService *service,
                                      PRESPsServiceEntityFinalizer PRESPsServiceEntityFinalizeListener::*kind,
                                      void *userObject, REDAWorker *worker);

void PRESPsService_writerGroupTableRecordFinalize(void *service, void *key, void *readOnlyArea, void *rw,
                                                  REDAWorker *worker);
void PRESPsService_readerGroupTableRecordFinalize(void *service, void *key, void *readOnlyArea, void *rw,
                                                  REDAWorker *worker);
void PRESPsService_writerTableRecordFinalize(void *service, void *key, void *readOnlyArea, void *rw,
                                             REDAWorker *worker);
void PRESPsService_readerTableRecordFinalize(void *service, void *key, void *readOnlyArea, void *rw,
                                             REDAWorker *worker);
void PRESPsService_remoteWriterTableRecordFinalize(void *service, void *key, void *readOnlyArea, void *rw,
                                                   REDAWorker *worker);
void PRESPsService_remoteReaderTableRecordFinalize(void *service, void *key, void *readOnlyArea, void *rw,
                                                   REDAWorker *worker);
