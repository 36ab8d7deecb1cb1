// Discovery cookies: their records in "DISC_Cookies", assertion, the lists of entities asserted
// under them, the count, and removal by handle or by value.
#include "discovery/manager/plugin_cookies.h"

#include <cstring>

#include "discovery/disc_log.h"
#include "discovery/manager/endpoint_plugin_services.h"
#include "discovery/manager/remote_participants.h"

namespace {
// Keeps, for each pair of plug-in and tag value, a record of the remote entities that plug-in
// asserted under the tag. Asserting finds or creates the record and fills a handle, whose weak
// reference later calls follow back to it; adding an entity links a pool element into the list of
// its kind. Both removals meet in one helper, which makes the entities' records forget their
// elements, returns the elements to the pool and then deletes the record. The shutdown paths share
// the emptying loop but leave the entities' records alone. An opened read-write area is closed
// before its cursor moves on or finishes.
constexpr uint32_t SUB = DISCLog_SUBMODULE_PLUGIN_MANAGER;

// The pointer is optional, so a caller with no use for the reason can pass null.
void setFailReason(int *failReason) {
  if (failReason != nullptr) *failReason = 1;
}

// The acquire load pairs with the release store made when the local participant is about to be
// deleted, so a thread that sees the flag also sees what was written before it. The two removal
// operations do not call this, so cookies can still be removed once the flag is set.
bool isDisabled(const DISCPluginManager *me, const char *method) {
  if (me->disabled.load(std::memory_order_acquire) == 0) return false;
  DISC_logWarning(SUB, method, &DISCLog_PLUGIN_MANAGER_DISABLED);
  return true;
}

// A handle reaches its record by weak reference alone, so this comparison is what keeps one
// plug-in from counting, extending or removing another's cookie. The handle is read without a null
// test; callers test it first.
bool isOwner(const DISCPluginBase *plugin, const DISCCookieHandle *cookieHandle, const char *method) {
  if (plugin == cookieHandle->_plugin) return true;
  DISC_logError(SUB, method, &DISCLog_BAD_PARAMETER_s, "cookieHandle->_plugin");
  return false;
}

// Plug-ins arrive as pointers to their base part, so the address of each entry's embedded _parent
// is compared, not the address of the entry.
bool isParticipantPlugin(const DISCPluginManager *me, const DISCPluginBase *plugin) {
  for (const DISCParticipantDiscoveryPlugin &p : me->_pdpPlugins) {
    if (&p._parent == plugin) return true;
  }
  return false;
}

// Clears, in the record of the entity an element names, the record's pointer to the element, so
// that the entity's later removal does not unlink or return the element again. A record that is
// gone has nothing to clear.
template <typename RW, size_t N>
void clearElementIn(DISCCookieAssertedEntity *element, REDACursorPerWorker *cursorPerWorker, const char *tableName,
                    DISCCookieAssertedEntity *(RW::*field)[N], const char *method, REDAWorker *worker) {
  // With no cursor for the table the record cannot be reached, and the caller goes on to unlink
  // the element all the same.
  if (cursorPerWorker == nullptr) return;
  REDACursor *cursor = DISCPluginManager_startCursor(cursorPerWorker, tableName, 0, method, worker);
  if (cursor == nullptr) return;
  // The reference stops resolving once the entity's record is removed, so a failed move is an
  // ordinary outcome here and is not logged.
  if (REDACursor_gotoWeakReference(cursor, nullptr, &element->remoteEntityWR)) {
    auto *rw = static_cast<RW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
    if (rw == nullptr) {
      DISC_logError(SUB, method, &DISCLog_MODIFY_FAILURE_s, tableName);
    } else {
      // The record has N places for elements, and a place is cleared only if it holds this very
      // address. With places {A, B} and element A the result is {null, B}, so the entity stays
      // tied to the cookie that holds B.
      for (DISCCookieAssertedEntity *&kept : rw->*field) {
        if (kept == element) kept = nullptr;
      }
      REDACursor_finishReadWriteArea(cursor);
    }
  }
  REDACursor_finish(cursor);
}

// An element does not store its kind, so the index of the list it came from decides which table
// its weak reference belongs to. Writers and readers share a record type but live in separate
// tables, so a wrong kind would search the wrong one.
void clearElementReference(DISCPluginManager *me, int32_t kind, DISCCookieAssertedEntity *element, const char *method,
                           REDAWorker *worker) {
  switch (kind) {
    case DISC_BUILTIN_TOPIC_KIND_PARTICIPANT:
      clearElementIn(element, me->remoteParticipantCursorPerWorker[0], DISC_REMOTE_PARTICIPANT_TABLE_NAME,
                     &DISCRemoteParticipantRW::_pdpAssertedEntity, method, worker);
      break;
    case DISC_BUILTIN_TOPIC_KIND_PUBLICATION:
      clearElementIn(element, me->remoteWriterCursorPerWorker, DISC_REMOTE_WRITER_TABLE_NAME,
                     &DISCRemoteEndpointRW::_edpAssertedEntity, method, worker);
      break;
    case DISC_BUILTIN_TOPIC_KIND_SUBSCRIPTION:
      clearElementIn(element, me->remoteReaderCursorPerWorker, DISC_REMOTE_READER_TABLE_NAME,
                     &DISCRemoteEndpointRW::_edpAssertedEntity, method, worker);
      break;
    default:
      break;  // no records are kept of topics
  }
}

// Unlinks every element of the four lists and gives it back to the pool; with clearReferences,
// each entity's record first forgets the element.
void emptyLists(DISCPluginManager *me, DISCCookieRW *rw, bool clearReferences, const char *method,
                REDAWorker *worker) {
  for (int32_t kind = 0; kind < _DISC_BUILTIN_TOPIC_KIND; ++kind) {
    REDAInlineList *list = &rw->entityList[kind];
    // Each round asks for the first node again instead of stepping to a successor, because the
    // body unlinks the node and gives its memory away. Three elements take three rounds; an empty
    // list takes none.
    for (REDAInlineListNode *node = REDAInlineList_getFirst(list); node != nullptr;
         node = REDAInlineList_getFirst(list)) {
      // This cast is valid only while node is the first member of DISCCookieAssertedEntity.
      auto *element = reinterpret_cast<DISCCookieAssertedEntity *>(node);
      // This has to come before the element is returned: it reads the element's remoteEntityWR,
      // and a returned buffer may be handed out again for another entity.
      if (clearReferences) clearElementReference(me, kind, element, method, worker);
      REDAInlineList_removeNodeEA(list, node);
      REDAFastBufferPool_returnBuffer(me->_cookieAssertedEntitiesPool, element);
    }
  }
}

// Empties the record the cursor stands on and removes it.
int removeCurrentCookie(DISCPluginManager *me, REDACursor *cursor, const char *method, REDAWorker *worker) {
  auto *rw = static_cast<DISCCookieRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
  if (rw == nullptr) {
    DISC_logError(SUB, method, &DISCLog_MODIFY_FAILURE_s, DISC_COOKIE_TABLE_NAME);
    return 0;
  }
  // The lists are emptied while the area is open, and the record goes afterwards. If the removal
  // below fails, the record stays with empty lists, so a later attempt returns no element twice.
  emptyLists(me, rw, true, method, worker);
  REDACursor_finishReadWriteArea(cursor);
  if (!REDACursor_removeRecord(cursor, nullptr, nullptr)) {
    DISC_logError(SUB, method, &DISCLog_REMOVE_RECORD_FAILURE_s, DISC_COOKIE_TABLE_NAME);
    return 0;
  }
  return 1;
}

// The read-write area of the cookie record a handle names, opened on the started cursor; null
// after the logged failure.
DISCCookieRW *modifyCookie(REDACursor *cursor, const DISCCookieHandle *cookieHandle, const char *method) {
  // On success the area is left open, and the caller owes a finish of the area and then of the
  // cursor. After null no area is open and just the cursor remains to be finished.
  if (!REDACursor_gotoWeakReference(cursor, nullptr, &cookieHandle->cookieWR)) {
    DISC_logError(SUB, method, &DISCLog_GOTO_WR_FAILURE_s, DISC_COOKIE_TABLE_NAME);
    return nullptr;
  }
  auto *rw = static_cast<DISCCookieRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
  if (rw == nullptr) DISC_logError(SUB, method, &DISCLog_MODIFY_FAILURE_s, DISC_COOKIE_TABLE_NAME);
  return rw;
}

// The key starts from zero octets, so none is left indeterminate, and the value is copied in by
// structure assignment. Lookup by value and assertion both build their keys here, which keeps them
// matching.
DISCCookieKey makeKey(const DISCPluginBase *plugin, const QEXEventGeneratorListenerStorage *value) {
  DISCCookieKey key;
  memset(&key, 0, sizeof key);
  key.plugin = plugin;
  key.value = *value;
  return key;
}
}  // namespace

int DISCPluginManager_assertCookie(DISCPluginManager *me, int *failReason, DISCCookieHandle *cookieHandle,
                                   REDACursorPerWorker *cursorPerWorker, DISCPluginBase *plugin,
                                   const QEXEventGeneratorListenerStorage *value, REDAWorker *worker) {
  static const char *const METHOD = "DISCPluginManager_assertCookie";
  setFailReason(failReason);
  DISC_precondition(SUB, METHOD,
                    me == nullptr || cookieHandle == nullptr || cursorPerWorker == nullptr || value == nullptr,
                    "me == NULL || cookieHandle == NULL || cursorPerWorker == NULL || value == NULL", return 0);
  DISC_precondition(SUB, METHOD, plugin == nullptr || plugin->manager != me, "plugin", return 0);
  if (isDisabled(me, METHOD)) return 0;
  // The owner is stored before the record is found, so a failed call can leave a handle with an
  // owner but no usable reference. Callers must check the result before using the handle.
  cookieHandle->_plugin = plugin;
  const DISCCookieKey key = makeKey(plugin, value);
  REDACursor *cursor = DISCPluginManager_startCursor(cursorPerWorker, DISC_COOKIE_TABLE_NAME, 1, METHOD, worker);
  if (cursor == nullptr) return 0;
  int alreadyExists = 0;
  // One call finds or creates the record, opens it for writing and fills the handle's weak
  // reference. Asserting the same plug-in and value twice therefore gives two handles to one
  // record.
  auto *rw = static_cast<DISCCookieRW *>(REDACursor_assertAndModifyReadWriteArea(
      cursor, nullptr, &alreadyExists, &cookieHandle->cookieWR, &key, nullptr, me->tableEA));
  int ok = 0;
  if (rw == nullptr) {
    DISC_logError(SUB, METHOD, &QEX_LOG_ASSERT_FAILURE_s, DISC_COOKIE_TABLE_NAME);
  } else {
    // A new record's lists must be initialised before anything is linked. Doing the same to an
    // existing record would drop the elements already in it, and they would not get back to the
    // pool.
    if (!alreadyExists) {
      for (REDAInlineList &list : rw->entityList) REDAInlineList_init(&list);
    }
    REDACursor_finishReadWriteArea(cursor);
    ok = 1;
  }
  REDACursor_finish(cursor);
  return ok;
}

int DISCPluginManager_addToCookie(DISCPluginManager *me, int *failReason, DISCCookieAssertedEntity **assertedEntity,
                                  REDACursorPerWorker *cursorPerWorker, DISCPluginBase *plugin,
                                  const DISCCookieHandle *cookieHandle, int32_t entityKind,
                                  const REDAWeakReference *remoteEntityWR, REDAWorker *worker) {
  static const char *const METHOD = "DISCPluginManager_addToCookie";
  setFailReason(failReason);
  DISC_precondition(SUB, METHOD,
                    me == nullptr || cursorPerWorker == nullptr || plugin == nullptr || cookieHandle == nullptr ||
                        entityKind < 0 || entityKind >= _DISC_BUILTIN_TOPIC_KIND || remoteEntityWR == nullptr ||
                        worker == nullptr,
                    "me == NULL || cursorPerWorker == NULL || plugin == NULL || cookieHandle == NULL || "
                    "entityKind >= _DISC_BUILTIN_TOPIC_KIND || remoteEntityWR == NULL || worker == NULL",
                    return 0);
  if (assertedEntity != nullptr) *assertedEntity = nullptr;
  if (isDisabled(me, METHOD)) return 0;
  if (!isOwner(plugin, cookieHandle, METHOD)) return 0;
  // The element is taken before the cursor is started, so an exhausted pool ends the call with
  // nothing to undo. Until it is linked, this function owns it and must return it on failure.
  auto *element = static_cast<DISCCookieAssertedEntity *>(REDAFastBufferPool_getBuffer(me->_cookieAssertedEntitiesPool));
  if (element == nullptr) {
    DISC_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "assertedEntity");
    return 0;
  }
  memset(element, 0, sizeof *element);
  REDAInlineListNode_init(&element->node);
  element->remoteEntityWR = *remoteEntityWR;
  int ok = 0;
  REDACursor *cursor = DISCPluginManager_startCursor(cursorPerWorker, DISC_COOKIE_TABLE_NAME, 0, METHOD, worker);
  if (cursor != nullptr) {
    DISCCookieRW *rw = modifyCookie(cursor, cookieHandle, METHOD);
    if (rw != nullptr) {
      // Linking hands the element over to the cookie; from here it is released by being unlinked
      // from this list, not by the failure path below.
      REDAInlineList_addNodeToFrontEA(&rw->entityList[entityKind], &element->node);
      REDACursor_finishReadWriteArea(cursor);
      ok = 1;
    }
    REDACursor_finish(cursor);
  }
  if (!ok) {
    REDAFastBufferPool_returnBuffer(me->_cookieAssertedEntitiesPool, element);
    return 0;
  }
  // The address is given out only after linking has succeeded, so the caller cannot store a
  // pointer to a buffer that went back to the pool.
  if (assertedEntity != nullptr) *assertedEntity = element;
  return 1;
}

int32_t DISCPluginManager_getAssertedCookieEntityCount(DISCPluginManager *me, int *failReason,
                                                       DISCPluginBase *plugin, const DISCCookieHandle *cookieHandle,
                                                       REDAWorker *worker) {
  static const char *const METHOD = "DISCPluginManager_getAssertedCookieEntityCount";
  setFailReason(failReason);
  DISC_precondition(SUB, METHOD, me == nullptr, "me == NULL", return -1);
  DISC_precondition(SUB, METHOD, cookieHandle == nullptr, "cookieHandle == NULL", return -1);
  DISC_precondition(SUB, METHOD, plugin == nullptr, "plugin == NULL", return -1);
  DISC_precondition(SUB, METHOD, worker == nullptr, "worker == NULL", return -1);
  if (isDisabled(me, METHOD)) return -1;
  if (!isOwner(plugin, cookieHandle, METHOD)) return -1;
  // A participant plug-in's cookie lists its participants, whatever its registration index; the
  // entities an endpoint plug-in asserts are spread over two lists, so there is no one count.
  if (!isParticipantPlugin(me, plugin)) {
    DISC_logError(SUB, METHOD, &DISCLog_BAD_PARAMETER_s, "plugin");
    return -1;
  }
  REDACursor *cursor = DISCPluginManager_startCursor(me->cookieCursorPerWorker[0], DISC_COOKIE_TABLE_NAME, 0, METHOD,
                                                     worker);
  if (cursor == nullptr) return -1;
  // Stays -1 unless the record is reached, which tells a failure apart from a cookie without
  // participants, whose count is 0.
  int32_t count = -1;
  DISCCookieRW *rw = modifyCookie(cursor, cookieHandle, METHOD);
  if (rw != nullptr) {
    // The list's own counter is read instead of walking the nodes: three participants added and
    // one since unlinked give 2.
    count = rw->entityList[DISC_BUILTIN_TOPIC_KIND_PARTICIPANT]._size;
    REDACursor_finishReadWriteArea(cursor);
  }
  REDACursor_finish(cursor);
  return count;
}

int DISCPluginManager_removeCookie(DISCPluginManager *me, int *failReason, REDACursorPerWorker *cursorPerWorker,
                                   DISCPluginBase *plugin, DISCCookieHandle *cookieHandle, REDAWorker *worker) {
  static const char *const METHOD = "DISCPluginManager_removeCookie";
  setFailReason(failReason);
  DISC_precondition(SUB, METHOD,
                    me == nullptr || cursorPerWorker == nullptr || plugin == nullptr || cookieHandle == nullptr ||
                        worker == nullptr,
                    "me == NULL || cursorPerWorker == NULL || plugin == NULL || cookieHandle == NULL || worker == NULL",
                    return 0);
  if (!isOwner(plugin, cookieHandle, METHOD)) return 0;
  REDACursor *cursor = DISCPluginManager_startCursor(cursorPerWorker, DISC_COOKIE_TABLE_NAME, 1, METHOD, worker);
  if (cursor == nullptr) return 0;
  // A reference that no longer resolves leaves this at 1, so a second removal through the same
  // handle succeeds. Only a failure inside removeCurrentCookie turns it to 0.
  int ok = 1;
  if (REDACursor_gotoWeakReference(cursor, nullptr, &cookieHandle->cookieWR)) {
    ok = removeCurrentCookie(me, cursor, METHOD, worker);
  }
  REDACursor_finish(cursor);
  return ok;
}

int DISCPluginManager_removeCookieByValue(DISCPluginManager *me, int *failReason,
                                          REDACursorPerWorker *cursorPerWorker, DISCPluginBase *plugin,
                                          const QEXEventGeneratorListenerStorage *value, REDAWorker *worker) {
  static const char *const METHOD = "DISCPluginManager_removeCookieByValue";
  setFailReason(failReason);
  DISC_precondition(SUB, METHOD, me == nullptr || cursorPerWorker == nullptr || plugin == nullptr || value == nullptr,
                    "me == NULL || cursorPerWorker == NULL || plugin == NULL || value == NULL", return 0);
  // The plug-in is part of the key, so no ownership test is needed: one value asserted by two
  // plug-ins makes two records, and just the caller's own is found.
  const DISCCookieKey key = makeKey(plugin, value);
  REDACursor *cursor = DISCPluginManager_startCursor(cursorPerWorker, DISC_COOKIE_TABLE_NAME, 1, METHOD, worker);
  if (cursor == nullptr) return 0;
  int ok = 1;
  if (REDACursor_gotoKeyEqual(cursor, nullptr, &key)) ok = removeCurrentCookie(me, cursor, METHOD, worker);
  REDACursor_finish(cursor);
  return ok;
}

int32_t DISCCookieKey_compare(const void *left, const void *right) {
  const auto *l = static_cast<const DISCCookieKey *>(left);
  const auto *r = static_cast<const DISCCookieKey *>(right);
  // Addresses are compared as integers because the language does not define an order with < for
  // pointers to unrelated objects, while the table needs a consistent one. Plug-ins at 0x1000 and
  // 0x2000 give -1 without a look at the values.
  const auto a = reinterpret_cast<uintptr_t>(l->plugin);
  const auto b = reinterpret_cast<uintptr_t>(r->plugin);
  if (a != b) return a < b ? -1 : 1;
  int c = 0;
  // Both keys have the same plug-in by now, so one compare function, given that plug-in's own
  // listener storage, serves both values. A plug-in without such a function has its values
  // compared over all their octets.
  if (l->plugin != nullptr && l->plugin->compareCookieValue != nullptr) {
    c = l->plugin->compareCookieValue(const_cast<QEXEventGeneratorListenerStorage *>(&l->plugin->listenerStorage),
                                      &l->value, &r->value);
  } else {
    c = memcmp(&l->value, &r->value, sizeof l->value);
  }
  // Brings a result of any size down to its sign, so a compare that returns -7 yields -1.
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int32_t DISCCookieRW_compare(const void *left, const void *right) {
  const int c = memcmp(left, right, sizeof(DISCCookieRW));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void DISCCookieRW_finalize(void *manager, void * /*key*/, void * /*readOnlyArea*/, void *readWriteArea,
                           REDAWorker *worker) {
  static const char *const METHOD = "DISCCookieRW_finalize";
  // The elements go back to the manager's pool, so the manager and that pool must still exist when
  // the table finalizes its records.
  DISC_precondition(SUB, METHOD, manager == nullptr, "param == NULL", return);
  DISC_precondition(SUB, METHOD, readWriteArea == nullptr, "readWriteArea == NULL", return);
  // The remote-entity tables are gone before the cookies, so no record is left to clear.
  emptyLists(static_cast<DISCPluginManager *>(manager), static_cast<DISCCookieRW *>(readWriteArea), false, METHOD,
             worker);
}

void DISCPluginManager_emptyCookies(DISCPluginManager *me, REDACursor *cursor, REDAWorker *worker) {
  static const char *const METHOD = "DISCPluginManager_emptyCookies";
  // Rewinds first, so the walk covers the whole table wherever the cursor stood before.
  REDACursor_gotoTop(cursor);
  while (REDACursor_gotoNext(cursor)) {
    auto *rw = static_cast<DISCCookieRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
    if (rw == nullptr) {
      DISC_logError(SUB, METHOD, &DISCLog_MODIFY_FAILURE_s, DISC_COOKIE_TABLE_NAME);
      // A record that cannot be opened keeps its elements, and the walk still empties the others.
      continue;
    }
    // The record itself stays in the table. When it is finalized later, its lists have no first
    // node, so no element is returned a second time.
    emptyLists(me, rw, false, METHOD, worker);
    REDACursor_finishReadWriteArea(cursor);
  }
}
