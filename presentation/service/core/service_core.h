// The operations of the publish/subscribe service on itself: creation from a description and its
// undo, deletion and the service lock; enabling (the six protocol services) and enabling every
// group; reading the property back and the small getters; the writer-history plug-in registry; the
// buffers of locator-filter sequences; shutdown; the listener setters and the two unregistration
// slots; the object ids of new groups and endpoints; and the encode and decode forwarders the
// service installs in the participant's message generator and interpreter.
//
// The operations that fill a slot of the method table take the table (PRESService) as their first
// argument, as the participant calls them; the others take the service record.
#pragma once

#include <cstdint>

#include "containers/buffer.h"
#include "containers/inline_list.h"
#include "history/writer_history.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/values/filter_property.h"
#include "rtps/generator.h"
#include "rtps/interpreter.h"

struct PRESSequenceLocatorFilterMatchStatus;

// ---------------------------------------------------------------------------------------------
// Creation, deletion, lock
// ---------------------------------------------------------------------------------------------
// The service, not enabled and without protocol services; null after the failing step's message,
// with everything made so far released.
PRESPsService *PRESPsService_new(const PRESPsServiceDescription *serviceDescription, REDAWorker *worker);
PRESPsService *PRESPsService_new_deprecated(PRESParticipant *participant, QEXNetioConfigurator *configuratorIn,
                                            const PRESPsServiceProperty *property, REDAWorkerFactory *workerFactory,
                                            REDADatabase *db, QEXClock *clock, REDAExclusiveArea *tableEa,
                                            REDAExclusiveArea *remoteEndpointEa, REDAExclusiveArea *blockingWriteEa,
                                            PRESPsServiceStatusListener *statusListener,
                                            const PRESPsServiceEntityFinalizeListener *entityFinalizeListener,
                                            void *factoryValue, const PRESPsServiceListener *serviceListener,
                                            PRESStatusKind serviceListenerMask, REDAWorker *worker);
// Slot 27: releases everything creation made but the tables (shutdown removes them). A null
// service is ignored.
void PRESPsService_delete(PRESService *service, REDAWorker *worker);
int PRESPsService_lock(PRESPsService *me, int *failReason, void *unused, REDAWorker *worker);
int PRESPsService_unlock(PRESPsService *me, int *failReason, void *unused, REDAWorker *worker);

// Fills the 43 slots with the service's operations (empty for the operations it does not have).
void PRESPsService_fillMethodTable(PRESService *methods);

// ---------------------------------------------------------------------------------------------
// Enabling and accessors
// ---------------------------------------------------------------------------------------------
int PRESPsService_enable(PRESService *service, int *failReason, REDAWorker *worker);                // slot 24
int PRESPsService_enableAllEntities(PRESService *service, int *failReason, REDAWorker *worker);     // slot 25
int PRESPsService_getProperty(PRESPsService *me, PRESPsServiceProperty *property, REDAWorker *worker);
// Counted writer groups (kind 2), reader groups (kind 1); 0 for another kind.
int32_t PRESPsService_getUserGroupCount(PRESPsService *service, int32_t kind);
int PRESPsService_setLocalEndpointConfigListener(PRESService *service, void *listener, REDAWorker *worker);  // 12
void *PRESPsService_getLocalEndpointConfigListener(PRESService *service);                                // 13
void *PRESPsService_getRemoteEndpointConfigListener(PRESService *service);                               // 15
const PRESPsServiceBuiltinChannelForwarder *PRESPsService_getBuiltinChannelForwarder(PRESService *service);  // 16
const PRESPsServiceListener *PRESPsService_getServiceListener(PRESService *service);                        // 23
// The service listener and its mask as one setter left them.
void PRESPsService_getServiceListenerAndMask(PRESPsService *me, const PRESPsServiceListener **listener,
                                             PRESStatusKind *mask);
int PRESPsService_registerWriterHistoryPlugin(PRESPsService *me, int *failReason, const char *pluginName,
                                              ZOVA_WriterHistory_Plugin *plugin, REDAWorker *worker);
ZOVA_WriterHistory_Plugin *PRESPsService_getWriterHistoryPlugin(PRESPsService *me, const char *name,
                                                                REDAWorker *worker);

// Locator-filter sequences: an empty sequence gets one pool buffer (0 when the pool has none).
int PRESPsService_getBufferForSequenceLocatorFilterMatchStatus(PRESSequenceLocatorFilterMatchStatus *seq,
                                                               REDAFastBufferPool *fastBufferPool,
                                                               int32_t maxSeqLength);
int PRESPsService_getBufferForSequenceLocatorFilterPolicy(PRESSequenceLocatorFilterPolicy *policy,
                                                          REDAFastBufferPool *fastBufferPool, int32_t maxSeqLength);
// The buffer holds the 256-octet filter name, then the maxSeqLength entries, then the room for
// their expressions, maxLocatorFilterStringLength characters and a terminator each.
int PRESPsService_getBufferForSequenceLocatorFilterProperty(PRESLocatorFilterQosProperty *seq,
                                                            REDAFastBufferPool *fastBufferPool, int32_t maxSeqLength,
                                                            int32_t maxLocatorFilterStringLength);
int PRESPsService_returnBufferFromSequenceLocatorFilterMatchStatus(PRESSequenceLocatorFilterMatchStatus *seq,
                                                                   REDAFastBufferPool *fastBufferPool);
int PRESPsService_returnBufferFromSequenceLocatorFilterPolicy(PRESSequenceLocatorFilterPolicy *policy,
                                                              REDAFastBufferPool *fastBufferPool);
int PRESPsService_returnBufferFromSequenceLocatorFilterProperty(PRESLocatorFilterQosProperty *seq,
                                                                REDAFastBufferPool *fastBufferPool);
// The octets of a pool buffer that getBufferForSequenceLocatorFilterProperty fills: the name, the
// entries and their expressions.
int64_t PRESPsService_getLocatorFilterPropertyBufferSize64(int32_t maxSeqLength, int32_t maxLocatorFilterStringLength);

// ---------------------------------------------------------------------------------------------
// Shutdown
// ---------------------------------------------------------------------------------------------
// Slot 28: refused (0x020D1007) while a group exists; otherwise retires the liveliness events,
// clears the enabled flag, shuts the protocol services down, gives the message generator and
// interpreter their forwarders back and removes every table.
int PRESPsService_shutdown(PRESService *service, int *failReason, REDAWorker *worker);

// ---------------------------------------------------------------------------------------------
// Listeners, setters, unregistration
// ---------------------------------------------------------------------------------------------
int PRESPsService_setRemoteEndpointConfigListener(PRESService *service, void *listener, REDAWorker *worker);  // 14
// Slot 22: an enabled service with a listener and a mask posts one notification of the statuses
// already pending.
int PRESPsService_setServiceListener(PRESService *service, const PRESPsServiceListener *listener,
                                     PRESStatusKind mask);
void PRESPsService_setSpinPerMicrosecond(PRESPsService *me, uint64_t spinPerMicrosecond);
void PRESPsService_setStatusListener(PRESPsService *me, PRESPsServiceStatusListener *listener, REDAWorker *worker);
int PRESPsService_unregisterRemoteEndpoint(PRESService *service, int *failReason, const MIGRtpsGuid *guid,
                                           REDAWorker *worker);  // slot 9
int PRESPsService_unregisterMatchingRemoteEndpoints(PRESService *service, const MIGRtpsGuid *remoteGuid,
                                                    REDAWorker *worker);  // slot 10

// ---------------------------------------------------------------------------------------------
// Object ids and forwarders
// ---------------------------------------------------------------------------------------------
// The next free object id of the entity kind, or 0. Once a kind's counter has wrapped, or once a
// creator chose an id of that kind itself, every candidate is looked up and skipped while in use.
uint32_t PRESPsService_getUniqueObjectId(PRESPsService *service, uint32_t entityKind, REDAWorker *worker);
// Tells the counters that a creator chose an id of the kind itself.
void PRESPsService_noteChosenObjectId(PRESPsService *service, uint32_t objectId);
int PRESPsService_forwardEncode(MIGGeneratorEncoder *migForwarder, REDABuffer *encodedBuffer,
                                const REDABuffer *plainBuffers, int plainBufferCount, MIGRtpsObjectId senderObjectId,
                                void *cryptoHandle, REDAInlineList *receiverCryptoHandles, REDAWorker *worker);
int PRESPsService_forwardDecode(MIGInterpreterDecoder *migForwarder, REDABuffer *plainBuffer,
                                const REDABuffer *encodedBuffer, int wholeMessage,
                                const MIGRtpsGuidPrefix *sourceGuidPrefix, REDAWorker *worker);
// Puts the generator's and interpreter's forwarders of before the service back, where the
// service's own are still installed.
void PRESPsService_uninstallForwarders(PRESPsService *me);
