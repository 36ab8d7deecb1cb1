// Discovery cookies: a 32-octet tag a plug-in chooses (the source it learned remote entities from).
// The plug-in asserts the cookie once; the plug-in services then record each remote participant,
// writer and reader they assert for the plug-in under the cookie, so that the plug-in can later
// remove every entity of one source in one call, and finally remove the cookie.
//
// The cookies live in the manager's table "DISC_Cookies", keyed by (plug-in, value); each record
// holds one list per built-in topic kind of the entities asserted under it. Every list element
// comes from the manager's asserted-entities pool, and the remote entity's record keeps the
// element's address. Removing a cookie clears that address in each entity's record (reached
// through the element's weak reference) before the element goes back to the pool, so a later
// removal of the entity does not unlink or return the element a second time.
#pragma once

#include <cstdint>

#include "containers/inline_list.h"
#include "discovery/manager/plugin_manager.h"

// The record key: the asserting plug-in (compared as an address), then the value (compared by the
// plug-in's own cookie-value compare).
struct DISCCookieKey {
  const DISCPluginBase *plugin;
  QEXEventGeneratorListenerStorage value;
};

// A list element: the weak reference of one remote entity's record (in "DISC_RemoteParticipants",
// "DISC_RemoteWriters" or "DISC_RemoteReaders").
struct DISCCookieAssertedEntity {
  REDAInlineListNode node;  // first: the lists hold the element's address
  REDAWeakReference remoteEntityWR;
};

// The record's read-write area: the elements of each built-in topic kind, newest first.
struct DISCCookieRW {
  REDAInlineList entityList[_DISC_BUILTIN_TOPIC_KIND];
};

// What a plug-in holds of an asserted cookie.
struct DISCCookieHandle {
  DISCPluginBase *_plugin;  // the plug-in that asserted it
  REDAWeakReference cookieWR;
};

// Every operation takes the manager first and the worker last; a fail reason, when given, is set
// to 1 on entry and left so (callers look at the result). cursorPerWorker is one of the manager's
// two cookie cursors: the participant plug-in services pass the first, the endpoint ones the second.

// Finds or creates the record of (plugin, value) and fills cookieHandle; 1 or 0 (0 also while the
// manager is disabled).
int DISCPluginManager_assertCookie(DISCPluginManager *me, int *failReason, DISCCookieHandle *cookieHandle,
                                   REDACursorPerWorker *cursorPerWorker, DISCPluginBase *plugin,
                                   const QEXEventGeneratorListenerStorage *value, REDAWorker *worker);
// Records a remote entity under the cookie (at the front of the list of entityKind) and stores the
// new element in *assertedEntity when given (null on failure); 1 or 0.
int DISCPluginManager_addToCookie(DISCPluginManager *me, int *failReason, DISCCookieAssertedEntity **assertedEntity,
                                  REDACursorPerWorker *cursorPerWorker, DISCPluginBase *plugin,
                                  const DISCCookieHandle *cookieHandle, int32_t entityKind,
                                  const REDAWeakReference *remoteEntityWR, REDAWorker *worker);
// The number of participants recorded under a participant plug-in's cookie; -1 on failure, for an
// endpoint plug-in, or while the manager is disabled.
int32_t DISCPluginManager_getAssertedCookieEntityCount(DISCPluginManager *me, int *failReason,
                                                       DISCPluginBase *plugin, const DISCCookieHandle *cookieHandle,
                                                       REDAWorker *worker);
// Removes the cookie (its elements back to the pool); the remote entities and their records stay.
// 1 also when the cookie is gone already.
int DISCPluginManager_removeCookie(DISCPluginManager *me, int *failReason, REDACursorPerWorker *cursorPerWorker,
                                   DISCPluginBase *plugin, DISCCookieHandle *cookieHandle, REDAWorker *worker);
int DISCPluginManager_removeCookieByValue(DISCPluginManager *me, int *failReason,
                                          REDACursorPerWorker *cursorPerWorker, DISCPluginBase *plugin,
                                          const QEXEventGeneratorListenerStorage *value, REDAWorker *worker);

// Gives back every element of every cookie (the cursor stands on "DISC_Cookies", started and
// locked), so that removing the table later finds the lists empty: the shutdown's step before
// the cookie table goes, when the remote-entity tables are gone already.
void DISCPluginManager_emptyCookies(DISCPluginManager *me, REDACursor *cursor, REDAWorker *worker);

// The cookie table's key order, read-write area order (octet by octet) and record finalizer
// (recordFinalizeParam: the manager; its elements go back to the pool).
int32_t DISCCookieKey_compare(const void *left, const void *right);
int32_t DISCCookieRW_compare(const void *left, const void *right);
void DISCCookieRW_finalize(void *manager, void *key, void *readOnlyArea, void *readWriteArea, REDAWorker *worker);
