// The service's read side: local groups and endpoints found by GUID, remote endpoints checked by
// GUID, the walk over a kind of group, the walks over remote readers and writers, and the
// properties of one remote endpoint read back.
#pragma once

#include <cstdint>

#include "cdr/type_plugin.h"
#include "containers/cursor.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/remote/remote_endpoint_property.h"
#include "rtps/guid.h"

// Slot 18: the group, writer or reader with that GUID (not destroyed), or null.
void *PRESPsService_lookupEntity(PRESService *me, int *failReason, const MIGRtpsGuid *guid, REDAWorker *worker);

// True when a remote endpoint record with that GUID is asserted.
int PRESPsService_lookupRemoteEntity(PRESService *me, int *failReason, const MIGRtpsGuid *guid, REDAWorker *worker);

// The walk over the groups of one kind (1 reader groups, 2 writer groups): the worker's cursor,
// started before the first record; the caller holds the service lock from before the iterator to
// after its return.
REDACursor *PRESPsService_getIterator(PRESPsService *service, int *failReason, int32_t kind, REDAWorker *worker);
void PRESPsService_returnIterator(PRESPsService *service, REDACursor *iterator);

// The walks over the remote readers and writers: the table stays locked from begin to end; each
// next fills the handle of the next asserted, non-built-in endpoint (the own participant's only
// with includeOwnEndpoints) and answers false at the end.
int PRESPsService_beginGetRemoteReaders(PRESPsService *self, REDACursor **iterator, int32_t *recordCount,
                                        REDAWorker *worker);
int PRESPsService_getNextRemoteReader(PRESPsService *self, int *failReason, int includeOwnEndpoints,
                                      REDACursor **iterator, PRESTypePluginInstanceHandle *handle, REDAWorker *worker);
int PRESPsService_endGetRemoteReaders(PRESPsService *self, REDACursor **iterator, REDAWorker *worker);
int PRESPsService_beginGetRemoteWriters(PRESPsService *self, REDACursor **iterator, int32_t *recordCount,
                                        REDAWorker *worker);
int PRESPsService_getNextRemoteWriter(PRESPsService *self, int *failReason, int includeOwnEndpoints,
                                      REDACursor **iterator, PRESTypePluginInstanceHandle *handle, REDAWorker *worker);
int PRESPsService_endGetRemoteWriters(PRESPsService *self, REDACursor **iterator, REDAWorker *worker);

// What the service keeps of a remote endpoint, copied into the caller's property and its buffers
// (the topic and type name buffers of at least 256 characters are required). With a local endpoint
// GUID the pair must be matched (0x020D1008 otherwise). The TypeObject copy (and a reader's
// content filter copy) are the caller's until the return operation; a failed get has returned
// them already.
int PRESPsService_getRemoteWriterProperty(PRESPsService *me, int *failReason, PRESPsRemoteWriterProperty *property,
                                          const MIGRtpsGuid *localReaderGuid, const MIGRtpsGuid *remoteWriterGuid,
                                          REDAWorker *worker);
int PRESPsService_getRemoteReaderProperty(PRESPsService *me, int *failReason, PRESPsRemoteReaderProperty *property,
                                          const MIGRtpsGuid *localWriterGuid, const MIGRtpsGuid *remoteReaderGuid,
                                          REDAWorker *worker);
void PRESPsService_returnRemoteWriterProperty(PRESPsService *me, PRESPsRemoteWriterProperty *property,
                                              REDAWorker *worker);
void PRESPsService_returnRemoteReaderProperty(PRESPsService *me, PRESPsRemoteReaderProperty *property,
                                              REDAWorker *worker);
