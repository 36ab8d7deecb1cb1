// The record finalizers of the service's tables of groups, local endpoints and remote endpoints,
// with the service as their parameter.
#pragma once

// Gives six record tables one cleanup function each, all with the same signature, so a single
// function pointer type fits them all. The service, key and record areas arrive as untyped
// pointers, so the compiler accepts a finalizer paired with the wrong table or arguments in the
// wrong order; whoever pairs them must keep table and function matched.
struct REDAWorker;

void PRESPsService_writerGroupTableRecordFinalize(void *service, void *key, void *readOnlyArea, void *rw,
                                                  REDAWorker *worker);
void PRESPsService_readerGroupTableRecordFinalize(void *service, void *key, void *readOnlyArea, void *rw,
                                                  REDAWorker *worker);
void PRESPsService_writerTableRecordFinalize(void *service, void *key, void *readOnlyArea, void *rw,
                                             REDAWorker *worker);
void PRESPsService_readerTableRecordFinalize(void *service, void *key, void *readOnlyArea, void *rw,
                                             REDAWorker *worker);
// Swapping this with the remote reader's finalizer would still compile, since their types are
// identical.
void PRESPsService_remoteWriterTableRecordFinalize(void *service, void *key, void *readOnlyArea, void *rw,
                                                   REDAWorker *worker);
void PRESPsService_remoteReaderTableRecordFinalize(void *service, void *key, void *readOnlyArea, void *rw,
                                                   REDAWorker *worker);
