// The writer locators of a reliable writer: one record per destination that its matched remote
// readers are reached through, shared by the readers behind it; the choice of a reader's
// candidate locators, and the bringing up to date of a known reader's locators.
#include <cstdio>
#include <cstring>

#include "containers/buffer_pool.h"
#include "netio/configurator.h"
#include "netio/sender.h"
#include "protocol/commend_log.h"
#include "protocol/unreachable_locator_log.h"
#include "protocol/writer_service.h"

namespace {

// These two ids tag the log lines written here: SUB is passed to the COMMEND_log calls and to the
// log gate, and M is built into the message ids below.
constexpr uint32_t SUB = COMMENDLog_SUBMODULE_SR_WRITER;
constexpr uint32_t M = QEXLog_MODULE_COMMEND;
// The table name put into log lines about a writer-locator record, so that lookup, change and
// removal failures name the same table.
const char *const LT = COMMEND_SRW_WRITER_LOCATOR_TABLE_NAME;
const QEXLogMessage LOG_LOCATOR_CHANGE_sssxxxx = {QEXLog_makeId(M, 10, 0x003),
                                                  "%s: locator %s %s for reader (0x%x,0x%x,0x%x,0x%x)\n"};
const QEXLogMessage LOG_GET_WR_FAILURE_s = {QEXLog_makeId(M, 10, 0x007), "!getWeakReference %s\n"};
const QEXLogMessage LOG_CANDIDATES_CUT_sd = {QEXLog_makeId(M, 10, 0x006), "%s candidates beyond %d ignored\n"};

// Decides from the 16 address bytes alone and ignores the locator's kind. An IPv4 address sits in
// the last four bytes behind twelve zero bytes and is multicast when its first octet is 224 to
// 239: 239 is 0xEF, which masks to 0xE0 and matches, while 192 is 0xC0 and does not. An IPv6
// address is multicast when its first byte is 0xFF.
bool isMulticastAddress(const QEXNetioLocator &l) {
  const uint8_t *a = l.address.network_ordered_value;
  bool zero12 = true;
  for (int i = 0; i < 12; ++i) zero12 = zero12 && a[i] == 0;
  return (zero12 && (a[12] & 0xF0) == 0xE0) || a[0] == 0xFF;
}

// A locator without encapsulation gets id 1.
void giveDefaultEncapsulation(QEXNetioLocator *l) {
  if (l->encapsulationCount == 0) {
    l->encapsulationCount = 1;
    l->encapsulation[0] = 1;
  }
}

// Takes a locator as candidate n: its plug-in list gets an array first, a locator without
// encapsulation gets id 1.
bool take(const COMMENDSrWriterRO *ro, QEXNetioLocator *out, COMMENDTransportPluginList *lists, int32_t n,
          const QEXNetioLocator &l, const char *what, const char *method) {
  // A list that already has an array keeps it, along with its ownership mark, so the caller must
  // set the plugins fields to null or to a usable array before the call.
  if (lists[n].plugins == nullptr) {
    lists[n].plugins = static_cast<void **>(REDAFastBufferPool_getBuffer(ro->_pluginArrayPool));
    if (lists[n].plugins == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_GET_FAILURE_s, what);
      return false;
    }
    // The mark is set only for an array taken from the pool here, which lets whoever releases the
    // lists tell it from an array that was already there. The count starts at 0 because
    // addDestination fills it in later.
    lists[n].ownsPlugins = 1;
    lists[n].pluginCount = 0;
  }
  // The default encapsulation goes into the copy, so the locator in the reader's property stays as
  // it was received.
  out[n] = l;
  giveDefaultEncapsulation(&out[n]);
  return true;
}

// Walks the list until f returns false, and treats a null list as empty. The cast relies on the
// list node being the first member of COMMENDRemoteReaderLocatorNode. The next pointer is read
// after f returns, so f must not unlink or free the node it is looking at.
template <typename F>
void forEachLocator(const REDAInlineList *list, F f) {
  if (list == nullptr) return;
  for (REDAInlineListNode *n = REDAInlineList_getFirst(list); n != nullptr; n = n->next) {
    if (!f(reinterpret_cast<COMMENDRemoteReaderLocatorNode *>(n)->locator)) return;
  }
}

// A writer key is handed around as an untyped pointer, and this read depends on the writer's
// object id being the first 32-bit word behind it.
uint32_t writerOidOf(const void *writerKey) { return *static_cast<const uint32_t *>(writerKey); }

// The kind is part of the key, so one destination of one writer can have a unicast record and a
// multicast record side by side. The code that asserts a record and the code that removes it must
// build the key with the same kind, or the lookup misses.
COMMENDSrWriterLocatorKey locatorKey(uint32_t oid, const REDAWeakReference *destination, int32_t multicast) {
  COMMENDSrWriterLocatorKey k{};
  k.writerOid = oid;
  k.destinationWR = *destination;
  k.isMulticast = multicast;
  return k;
}

// The locator record under key, open for change; null after logging.
COMMENDSrWriterLocatorRW *modifyLocatorAt(REDACursor *locatorCursor, const COMMENDSrWriterLocatorKey &key,
                                          const char *method) {
  if (!REDACursor_gotoKeyEqual(locatorCursor, nullptr, &key)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_GOTO_KEY_FAILURE_s, LT);
    return nullptr;
  }
  // On success the area stays open and the caller has to finish it with
  // REDACursor_finishReadWriteArea on each way out, as dropUnusedJobAgent does before it reports a
  // failure.
  auto *l = static_cast<COMMENDSrWriterLocatorRW *>(REDACursor_modifyReadWriteArea(locatorCursor, nullptr));
  if (l == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, LT);
    return nullptr;
  }
  return l;
}

// A paced writer's locator that no reader uses any more gives up its job agent; false, with the
// record's area finished, after logging.
bool dropUnusedJobAgent(COMMENDSrWriterService *me, const COMMENDSrWriterRO *roWriter, COMMENDSrWriterLocatorRW *l,
                        REDACursor *locatorCursor, const char *method, REDAWorker *worker) {
  // The caller lowers the reference count first, so 0 here means that the leaving reader was the
  // last one. The agent has to go before the record does, because its parameter holds a weak
  // reference to that record.
  if (roWriter->_tokenBucket != nullptr && l->refcount == 0 && l->jobAgent != nullptr) {
    if (!QEXEventJobDispatcher_removeAgent(me->_facade->jobDispatcher, l->jobAgent, worker)) {
      REDACursor_finishReadWriteArea(locatorCursor);
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "remove job agent");
      return false;
    }
    // Clearing the pointer keeps a record that stays in the table from handing the removed agent
    // to the dispatcher again.
    l->jobAgent = nullptr;
  }
  return true;
}

// The reader's entry for the locator leaves the writer's reader-locator table; false after logging.
bool removeReaderLocator(const void *writerKey, const COMMENDSrWriterRO *roWriter, const REDAWeakReference *readerWR,
                         const REDAWeakReference *locatorWR, REDACursor *readerLocatorCursor, const char *method) {
  if (!COMMENDSrWriterService_removeWriterReaderLocator(writerKey, roWriter, readerWR, locatorWR,
                                                        readerLocatorCursor)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "remove writer reader locator");
    return false;
  }
  return true;
}

// The index of the last of the count locators that equals nl, -1 when none does.
int32_t lastEqualLocator(const QEXNetioLocator *locators, int32_t count, const QEXNetioLocator &nl) {
  // The loop runs on after a match, so of several equal entries the highest index wins. With
  // locators A, B, A a search for A gives 2. A count of 0 gives -1.
  int32_t found = -1;
  for (int32_t i = 0; i < count; ++i) {
    if (QEXNetioLocator_compare(&locators[i], &nl) == 0) found = i;
  }
  return found;
}

// Empties the reader list by taking the first node until none is left, and gives each node back to
// the pool that addRemoteReaderToLocator took it from. It has to run before the record is removed,
// since the record holds the only list head through which the nodes are found.
void returnReaderNodes(COMMENDSrWriterService *me, COMMENDSrWriterLocatorRW *l) {
  while (REDAInlineListNode *n = REDAInlineList_getFirst(&l->remoteReaderList)) {
    REDAInlineList_removeNodeEA(&l->remoteReaderList, n);
    REDAFastBufferPool_returnBuffer(me->_weakReferencePool, n);
  }
}

// A reader leaving a locator that other readers keep takes its node out of the locator's list,
// so that nothing walks to a reader that is gone.
void dropReaderNode(COMMENDSrWriterService *me, COMMENDSrWriterLocatorRW *l, const REDAWeakReference &reader) {
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&l->remoteReaderList); n != nullptr; n = n->next) {
    auto *node = reinterpret_cast<COMMENDSrWriterLocatorReaderNode *>(n);
    // Nodes are matched by the reader's weak reference. The function returns right after giving
    // the node back, because the loop step would otherwise read the next pointer of a buffer that
    // is already in the pool.
    if (REDAWeakReference_compare(&node->remoteReaderWR, &reader) == 0) {
      REDAInlineList_removeNodeEA(&l->remoteReaderList, n);
      REDAFastBufferPool_returnBuffer(me->_weakReferencePool, n);
      return;
    }
  }
}

// Withdraws one reader's share in the locator's designated encapsulation when other readers stay
// behind it. A count of 2 drops to 1 and the id stays; a count of 1 drops to 0 and the id returns
// to the none value, so that a new one can be designated. With no id set there is no share to
// withdraw, and the early return keeps the count from going below 0.
void lowerDesignatedCount(COMMENDSrWriterLocatorRW *l) {
  if (l->designatedEncapsulation == COMMEND_SRW_ENCAPSULATION_NONE) return;
  if (--l->designatedEncapsulationCount <= 0) {
    l->designatedEncapsulationCount = 0;
    l->designatedEncapsulation = COMMEND_SRW_ENCAPSULATION_NONE;
  }
}

void logLocatorChange(const char *method, const QEXNetioLocator &l, const char *what, const MIGRtpsGuid &g) {
  // The gate is asked first so that the locator is turned into text only when the line will be
  // logged.
  if (!QEXLog_gate(&COMMENDLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL)) return;
  char text[QEX_NETIO_LOCATOR_STRING_BUFFER_SIZE];
  QEXNetioLocator_toString(&l, nullptr, text, sizeof text);
  COMMEND_log(SUB, QEXLog_LEVEL_STATUS_LOCAL, method, &LOG_LOCATOR_CHANGE_sssxxxx, method, text, what,
              g.prefix.hostId, g.prefix.appId, g.prefix.instanceId, g.objectId);
}

// A locator that no transport reaches: reported (one rate-limited line for all of the
// participant's endpoints) and handed to the listener, whose refusal is the only failure.
bool reportUnreachable(COMMENDSrWriterService *me, bool multicast, const COMMENDSrWriterRO *ro,
                       const COMMENDSrWriterRW *rw, const MIGRtpsGuid *guid, const QEXNetioLocatorInfo &info,
                       const char *method, REDAWorker *worker) {
  // The log call comes before the listener, so the unreachable locator is reported even when the
  // listener then refuses it and the caller gives up.
  COMMENDFacade_logUnreachableLocator(me->_facade, SUB, method, "remote reader", guid, &info.locator, info.aliasList,
                                      multicast);
  COMMENDWriterSampleListener *sl = rw->parent._sListener;
  // Without a listener, or without this callback, the locator is simply skipped and the result is
  // true. Both update functions then go on with the next locator.
  if (sl != nullptr && sl->onDestinationUnreachable != nullptr &&
      !sl->onDestinationUnreachable(sl, &ro->_writerInfo, guid, &info.locator, worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "onDestinationUnreachable");
    return false;
  }
  return true;
}

// Bundles a locator with the writer's transport priority and alias list, the form in which the
// sender takes a destination and in which an unreachable one is reported.
QEXNetioLocatorInfo infoOf(const QEXNetioLocator &l, const COMMENDSrWriterRO *ro, const COMMENDSrWriterRW *rw) {
  QEXNetioLocatorInfo info{};
  info.locator = l;
  info.transport_priority = rw->parent._transportPriority;
  // The size comes from the target array, so the writer's alias list must be at least as long as
  // the one in the info structure.
  std::memcpy(info.aliasList, ro->_transportAliasList, sizeof info.aliasList);
  return info;
}

// A destination for the locator through the sender, in group; the plug-ins it is reached with fill
// the candidate's list. Nonzero when the locator is reached.
int addDestination(COMMENDSrWriterService *me, COMMENDTransportPluginList *plugins, const COMMENDSrWriterRO *ro,
                   REDAWeakReference *destination, QEXNetioSenderDestinationGroup *group,
                   const QEXNetioLocatorInfo &info, REDAWorker *worker) {
  int excess = 0;
  int pluginCount = 0;
  // A candidate without a plug-in array is offered with a capacity of 0, which keeps the sender
  // from writing through the null pointer. The writer's transport encapsulation count is the
  // capacity otherwise, so each array must have room for that many plug-ins.
  const int reached = QEXNetioSender_addDestination(
      me->_facade->sender, &excess, &pluginCount, reinterpret_cast<ZOVA_Transport_Plugin **>(plugins->plugins),
      plugins->plugins != nullptr ? ro->_transportEncapsulationCount : 0, destination, group, &info, worker);
  // The count is stored whether or not the locator was reached, so it replaces what an earlier use
  // of the list left there.
  plugins->pluginCount = pluginCount;
  return reached;
}

// The argument checks of the two assert operations, each null argument logged with its own
// expression.
bool argumentsPresent(const char *method, const char *outText, const void *me, const void *out, const void *writerKey,
                      const void *roWriter, const void *rwWriter, const void *roRemoteReader,
                      const void *rwRemoteReader, const void *destination, const void *locatorCursor,
                      const void *worker) {
  // The checks run in the order of this table and stop at the first null, so a call with several
  // null arguments logs just one of them. Only the expression for the output reference differs
  // between the unicast and multicast callers, which is why it is passed in.
  const struct {
    const void *value;
    const char *text;
  } checks[] = {{me, "me == ((void *)0)"},
                {out, outText},
                {writerKey, "writerKey == ((void *)0)"},
                {roWriter, "roWriter == ((void *)0)"},
                {rwWriter, "rwWriter == ((void *)0)"},
                {roRemoteReader, "roRemoteReader == ((void *)0)"},
                {rwRemoteReader, "rwRemoteReader == ((void *)0)"},
                {destination, "destination == ((void *)0)"},
                {locatorCursor, "locatorCursor == ((void *)0)"},
                {worker, "worker == ((void *)0)"}};
  for (const auto &c : checks) {
    if (c.value == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_PRECONDITION_s, c.text);
      QEXLog_onPreconditionFailed();
      return false;
    }
  }
  return true;
}

// Asserts a writer locator of either kind (steps shared by the unicast and multicast forms).
int assertLocator(COMMENDSrWriterService *me, REDAWeakReference *locatorWR, const void *writerKey,
                  const COMMENDSrWriterRO *roWriter, COMMENDSrWriterRW *rwWriter,
                  const COMMENDSrWriterRemoteReaderRO *roRemoteReader,
                  const COMMENDSrWriterRemoteReaderRW *rwRemoteReader, const REDAWeakReference *destination,
                  REDACursor *locatorCursor, bool multicast, const char *method, REDAWorker *worker) {
  if (!argumentsPresent(method, multicast ? "multicastLocatorWR == ((void *)0)" : "unicastLocatorWR == ((void *)0)", me,
                        locatorWR, writerKey, roWriter, rwWriter, roRemoteReader, rwRemoteReader, destination,
                        locatorCursor, worker)) {
    return 0;
  }
  const uint32_t oid = writerOidOf(writerKey);
  // Both kinds share one record type but count in opposite directions. Each unicast reader adds 1
  // to refcount and each multicast reader takes 1 away, so three readers give 3 on a unicast
  // record and -3 on a multicast one. In both cases 0 means that nobody uses the record.
  // virtualHbReaderCount follows the same sign for the readers that have locatorCounted set.
  COMMENDSrWriterLocatorKey key = locatorKey(oid, destination, multicast ? 1 : 0);
  int existed = 0;
  // Finds the record or creates it, opens it for change and fills locatorWR with its weak
  // reference. The existed flag then separates the one-time setup of a new record from the
  // counting that each joining reader needs.
  auto *area = static_cast<COMMENDSrWriterLocatorRWArea *>(REDACursor_assertAndModifyReadWriteArea(
      locatorCursor, nullptr, &existed, locatorWR, &key, nullptr, roWriter->_ea));
  if (area == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ASSERT_FAILURE_s, LT);
    return 0;
  }
  COMMENDSrWriterLocatorRW *l = &area->rw;
  // The pointer leads to the statistics stored next to the locator in the same record, so it is
  // set each time the record is asserted.
  l->matchedStats = &area->stats;
  QEXNetioLocator where{};
  if (!existed) {
    // Only a new record starts with empty statistics: a shared destination keeps its counters
    // when another reader joins it.
    std::memset(static_cast<void *>(&area->stats), 0, sizeof area->stats);
    // A new locator starts from the last sample the writer has available, not from zero. If that
    // number is 40, the record begins with 40 as both the highest announced and the highest
    // written, and samples from 41 on count as new for it.
    l->highestSnAnnounced = rwWriter->parent._lastAvailableSn;
    l->highestWrittenSn = rwWriter->parent._lastAvailableSn;
    l->highestVirtualSnAnnounced = rwWriter->parent._lastAvailableVirtualSn;
    // The fixed array is filled with invalid references, so that a slot beyond remoteReaderCount
    // cannot be taken for a reader.
    for (REDAWeakReference &r : l->remoteReaderWR) REDAWeakReference_setInvalid(&r);
    l->remoteReaderCount = 0;
    l->refcount = 0;
    l->virtualHbReaderCount = 0;
    l->filteredReaderCount = 0;
    l->frontReaderCount = 0;
    REDAInlineList_init(&l->remoteReaderList);
    l->jobAgent = nullptr;
    l->lastHbTime = {0, 0};
    l->lastVirtualHbTime = {0, 0};
    l->designatedEncapsulation = COMMEND_SRW_ENCAPSULATION_NONE;
    l->designatedEncapsulationCount = 0;
    l->designatedEncapsulationIndex = 0;
    if (multicast) {
      ++rwWriter->_activeMulticastLocatorCount;
      // The first multicast reader is counted right here as -1, while a new unicast record is left
      // at 0 and gets its first count in the step shared with existing records further down.
      l->refcount = -1;
      l->virtualHbReaderCount = rwRemoteReader->locatorCounted ? -1 : 0;
      l->usagecount = 1;
    } else {
      // On a unicast record usagecount counts the readers that have no multicast locator. A reader
      // that is also reached by multicast gives a record with usagecount 0, which exists but does
      // not add to the writer's active unicast locators.
      l->usagecount = rwRemoteReader->multicastLocatorCount == 0 ? 1 : 0;
      if (l->usagecount == 1) ++rwWriter->_activeUnicastLocatorCount;
    }
    int32_t gather = 0;
    if (!QEXNetioSender_queryLeastCommonCapability(me->_facade->sender, &l->destinationMessageSizeMax, &gather,
                                                   nullptr, destination, 1, worker)) {
      REDACursor_finishReadWriteArea(locatorCursor);
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "determine max message size");
      return 0;
    }
    // The writer keeps the smallest message size among the locators it has created, and this step
    // can only lower it. With a floor of 65000, a destination limited to 1400 brings it down to
    // 1400, and a later one with 9000 leaves it there.
    if (l->destinationMessageSizeMax < rwWriter->_locatorMessageSizeMaxFloor) {
      rwWriter->_locatorMessageSizeMaxFloor = l->destinationMessageSizeMax;
    }
    // The address is looked up for a new record only, because it serves the listener call at the
    // end, which is skipped for an existing record.
    if (!QEXNetioSender_getLocatorFromWR(me->_facade->sender, &where, destination, worker)) {
      REDACursor_finishReadWriteArea(locatorCursor);
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s,
                  multicast ? "getLocatorFromWR 3" : "getLocatorFromWR 4");
      return 0;
    }
  } else if (multicast) {
    ++l->usagecount;
    --l->refcount;
    if (rwRemoteReader->locatorCounted) --l->virtualHbReaderCount;
  } else if (rwRemoteReader->multicastLocatorCount == 0) {
    // The writer's active count moves only when usagecount goes from 0 to 1. A second reader
    // without multicast takes it from 1 to 2 and leaves the active count alone, so a locator is
    // counted once however many readers share it.
    if (++l->usagecount == 1) ++rwWriter->_activeUnicastLocatorCount;
  }
  if (!multicast) {
    ++l->refcount;
    if (rwRemoteReader->locatorCounted) ++l->virtualHbReaderCount;
  } else if (roRemoteReader->preferred) {
    ++l->frontReaderCount;
  }
  // A writer with a token bucket gets one job agent per locator record, made when the record is
  // new. Readers that join later share it, and dropUnusedJobAgent takes it away after the last one
  // has left.
  if (roWriter->_tokenBucket != nullptr && !existed) {
    QEXEventJobDispatcherParam param;
    std::memset(&param, 0, sizeof param);
    param.pointer[0] = me;
    // The agent gets the service in the first slot and the bytes of the locator's weak reference
    // in the slots after it. It is given a reference and not a pointer into the record, so the
    // record has to be looked up again when the agent runs. The reference must fit into the
    // remaining slots.
    std::memcpy(&param.pointer[1], locatorWR, sizeof *locatorWR);
    const int32_t word = 0;
    // A service without an agent function or without a dispatcher cannot pace anything. The null
    // result is handled below like a refused agent, so asserting a new locator for a paced writer
    // fails in that case.
    l->jobAgent = me->_agentFunction == nullptr || me->_facade->jobDispatcher == nullptr
                      ? nullptr
                      : QEXEventJobDispatcher_assertAgent(
                            me->_facade->jobDispatcher,
                            static_cast<QEXEventJobDispatcherTokenBucket *>(roWriter->_tokenBucket),
                            static_cast<QEXEventJobDispatcherThread *>(roWriter->_asynchPublisherThread),
                            me->_agentFunction, &param, &word, worker);
    if (l->jobAgent == nullptr) {
      REDACursor_finishReadWriteArea(locatorCursor);
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "assert job agent");
      return 0;
    }
  }
  // The area is finished before the listener is called, so the callback does not run while this
  // record is open for change.
  REDACursor_finishReadWriteArea(locatorCursor);
  COMMENDWriterStatusListener *st = rwWriter->parent._statusListener;
  if (!existed && st != nullptr && st->onNewWriterLocatorPair != nullptr) {
    st->onNewWriterLocatorPair(st, &roWriter->_writerInfo, oid, &where, worker);
  }
  return 1;
}

}  // namespace

// Chooses the locators through which a reader may be reached and sorts them into multicast and
// unicast candidates. The channel locators are used first, and the reader's multicast and unicast
// lists each step in only when the channel gave no candidate of that kind. The result is 0 only
// for a null argument or when a plug-in array cannot be had.
int COMMENDSrWriterService_getCandidateRemoteReaderLocatorsFromProperty(
    COMMENDSrWriterService *me, QEXNetioLocator *multicastCandidates, int32_t *multicastCount,
    QEXNetioLocator *unicastCandidates, int32_t *unicastCount, COMMENDTransportPluginList *multicastPlugins,
    COMMENDTransportPluginList *unicastPlugins, const COMMENDSrWriterRO *roWriter, const COMMENDSrWriterRW *,
    const COMMENDRemoteReaderProperty *property, REDAWorker *worker) {
  const char *method = "COMMENDSrWriterService_getCandidateRemoteReaderLocatorsFromProperty";
  COMMEND_preconditionNoText(SUB, method,
                             me == nullptr || multicastCandidates == nullptr || multicastCount == nullptr ||
                                 unicastCandidates == nullptr || unicastCount == nullptr ||
                                 multicastPlugins == nullptr || unicastPlugins == nullptr || roWriter == nullptr ||
                                 property == nullptr || worker == nullptr,
                             return 0);
  // The counters live in locals and reach the caller's variables only on success. The flag carries
  // a failure out of the callbacks, since forEachLocator itself returns nothing.
  int32_t mc = 0, uc = 0;
  bool ok = true;
  int32_t cutMulticast = 0, cutUnicast = 0;
  // The candidate arrays have room for 4 and 16 locators; what does not fit is logged and left.
  auto takeMulticast = [&](const QEXNetioLocator &l) {
    // A full array returns true, so the walk goes on and the rest is counted. With six multicast
    // locators and room for four, the first four are taken and cutMulticast ends at 2, which leads
    // to a single warning after the walk.
    if (mc >= COMMEND_SRW_MULTICAST_LOCATOR_MAX) {
      ++cutMulticast;
      return true;
    }
    ok = take(roWriter, multicastCandidates, multicastPlugins, mc, l, "multicast transport plugin info", method);
    if (ok) ++mc;
    return ok;
  };
  auto takeUnicast = [&](const QEXNetioLocator &l) {
    if (uc >= COMMEND_SRW_UNICAST_LOCATOR_MAX) {
      ++cutUnicast;
      return true;
    }
    ok = take(roWriter, unicastCandidates, unicastPlugins, uc, l, "unicast transport plugin info", method);
    if (ok) ++uc;
    return ok;
  };
  if (property->channelLocators != nullptr) {
    // The callback returns true for a locator of the other kind, which skips it, and otherwise
    // passes on the result of taking it. The short-circuit matters: false would end the whole walk
    // and not just this step.
    forEachLocator(property->channelLocators,
                   [&](const QEXNetioLocator &l) { return !isMulticastAddress(l) || takeMulticast(l); });
    if (ok) {
      forEachLocator(property->channelLocators,
                     [&](const QEXNetioLocator &l) { return isMulticastAddress(l) || takeUnicast(l); });
    }
  }
  // The counter tells which source was used. If the channel gave even one multicast locator, the
  // reader's own multicast list is not looked at.
  if (ok && mc == 0) {
    forEachLocator(property->multicastLocators,
                   [&](const QEXNetioLocator &l) { return !isMulticastAddress(l) || takeMulticast(l); });
  }
  QEXNetioConfigurator *configurator = me->_facade->configurator;
  if (ok && uc == 0) {
    bool offersShmem = false;
    // The search for a shared-memory locator is made only when the writer is set to drop redundant
    // loopback destinations and the reader's shared memory is compatible. Otherwise offersShmem
    // stays false and each unicast locator is taken.
    if ((roWriter->_ignoreRedundantUdpv4LoopbackDestinations || roWriter->_ignoreRedundantUdpv6LoopbackDestinations) &&
        !property->incompatibleShmemTransport && configurator != nullptr) {
      forEachLocator(property->unicastLocators, [&](const QEXNetioLocator &l) {
        offersShmem = QEXNetioConfigurator_isShmemTransport(configurator, l.kind) != 0;
        // Returning false on the first shared-memory locator ends the walk, which also keeps a
        // later locator of another kind from setting the flag back to false.
        return !offersShmem;
      });
    }
    forEachLocator(property->unicastLocators, [&](const QEXNetioLocator &l) {
      // offersShmem is tested first for a reason: it can be true only when the configurator is not
      // null, so the configurator calls behind it are not reached without one. For a reader
      // offering shared memory, a UDPv4 address of this host and a UDPv4 address of another host,
      // the first and the last become candidates.
      if (offersShmem && (l.kind == QEX_NETIO_LOCATOR_KIND_UDPv4 ||
                          QEXNetioConfigurator_isUdpv6Transport(configurator, l.kind)) &&
          QEXNetioConfigurator_isLocalLocator(configurator, &l, worker)) {
        return true;  // the reader is reached through shared memory on this host
      }
      return takeUnicast(l);
    });
  }
  // A failure leaves the caller's counts unwritten, although some plug-in lists may already hold
  // arrays from the pool. Those are marked by ownsPlugins and remain with the caller.
  if (!ok) return 0;
  if (cutMulticast > 0) {
    COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &LOG_CANDIDATES_CUT_sd, "multicast",
                COMMEND_SRW_MULTICAST_LOCATOR_MAX);
  }
  if (cutUnicast > 0) {
    COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &LOG_CANDIDATES_CUT_sd, "unicast", COMMEND_SRW_UNICAST_LOCATOR_MAX);
  }
  // Finding no unicast candidate is logged as a status and not treated as an error. The call still
  // succeeds with a unicast count of 0, for example for a reader with multicast locators alone.
  if (uc == 0) {
    COMMEND_log(SUB, QEXLog_LEVEL_STATUS_LOCAL, method, &QEX_LOG_CREATION_FAILURE_s, "reachable destination");
  }
  *multicastCount = mc;
  *unicastCount = uc;
  return 1;
}

// Makes one reader count on the unicast record of a destination, creating the record if needed.
// This only does the counting; the caller adds the reader to the record's reader list afterwards
// with addRemoteReaderToLocator, using the reference returned in unicastLocatorWR.
int COMMENDSrWriterService_assertUnicastLocator(COMMENDSrWriterService *me, REDAWeakReference *unicastLocatorWR,
                                                const void *writerKey, const COMMENDSrWriterRO *roWriter,
                                                COMMENDSrWriterRW *rwWriter,
                                                const COMMENDSrWriterRemoteReaderRO *roRemoteReader,
                                                const COMMENDSrWriterRemoteReaderRW *rwRemoteReader,
                                                const REDAWeakReference *destination, REDACursor *locatorCursor,
                                                REDAWorker *worker) {
  const char *method = "COMMENDSrWriterService_assertUnicastLocator";
  return assertLocator(me, unicastLocatorWR, writerKey, roWriter, rwWriter, roRemoteReader, rwRemoteReader,
                       destination, locatorCursor, false, method, worker);
}

// The multicast counterpart, keyed by the same destination but with the multicast flag set, and
// with reference counts that run below zero. removeRemoteReaderMulticastLocator undoes the count.
int COMMENDSrWriterService_assertMulticastLocator(COMMENDSrWriterService *me, REDAWeakReference *multicastLocatorWR,
                                                  const void *writerKey, const COMMENDSrWriterRO *roWriter,
                                                  COMMENDSrWriterRW *rwWriter,
                                                  const COMMENDSrWriterRemoteReaderRO *roRemoteReader,
                                                  const COMMENDSrWriterRemoteReaderRW *rwRemoteReader,
                                                  const REDAWeakReference *destination, REDACursor *locatorCursor,
                                                  REDAWorker *worker) {
  const char *method = "COMMENDSrWriterService_assertMulticastLocator";
  return assertLocator(me, multicastLocatorWR, writerKey, roWriter, rwWriter, roRemoteReader, rwRemoteReader,
                       destination, locatorCursor, true, method, worker);
}

// Enters a reader into a locator record that has been asserted before. The record knows its
// readers in two ways: a fixed array that holds the first of them, with preferred readers in
// front, and a linked list that takes each reader in order of arrival.
int COMMENDSrWriterService_addRemoteReaderToLocator(COMMENDSrWriterService *me, const REDAWeakReference *remoteReaderWR,
                                                    const COMMENDSrWriterRemoteReaderRO *roRemoteReader,
                                                    const COMMENDSrWriterRemoteReaderRW *rwRemoteReader,
                                                    const REDAWeakReference *locatorWR, REDACursor *locatorCursor) {
  const char *method = "COMMENDSrWriterService_addRemoteReaderToLocator";
  COMMEND_preconditionNoText(SUB, method,
                             me == nullptr || remoteReaderWR == nullptr || roRemoteReader == nullptr ||
                                 rwRemoteReader == nullptr || locatorWR == nullptr || locatorCursor == nullptr,
                             return 0);
  if (!REDACursor_gotoWeakReference(locatorCursor, nullptr, locatorWR)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_GOTO_WR_FAILURE_s, "locator");
    return 0;
  }
  auto *l = static_cast<COMMENDSrWriterLocatorRW *>(REDACursor_modifyReadWriteArea(locatorCursor, nullptr));
  if (l == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, LT);
    return 0;
  }
  // A reader that finds the array full is left out of the array but still goes into the list
  // below, so code that has to see each reader must walk the list and not the array.
  if (l->remoteReaderCount < COMMEND_SRW_LOCATOR_READER_MAX) {
    if (roRemoteReader->preferred) {
      // The shift runs from the back so that no entry is overwritten before it has been moved.
      // With three readers, slot 2 goes to 3, 1 to 2 and 0 to 1, and then slot 0 takes the new
      // reader. The highest index written equals the old count, which the check above keeps inside
      // the array.
      for (int32_t i = l->remoteReaderCount; i > 0; --i) l->remoteReaderWR[i] = l->remoteReaderWR[i - 1];
      l->remoteReaderWR[0] = *remoteReaderWR;
      ++l->frontReaderCount;
    } else {
      l->remoteReaderWR[l->remoteReaderCount] = *remoteReaderWR;
    }
    ++l->remoteReaderCount;
  }
  if (rwRemoteReader->filterIndex != COMMEND_SRW_FILTER_INDEX_NONE) ++l->filteredReaderCount;
  auto *node = static_cast<COMMENDSrWriterLocatorReaderNode *>(REDAFastBufferPool_getBuffer(me->_weakReferencePool));
  if (node == nullptr) {
    REDACursor_finishReadWriteArea(locatorCursor);
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_GET_FAILURE_s, "weak reference node");
    return 0;
  }
  // The node comes from a pool of reused buffers, so its links are reset before it is put into a
  // list.
  REDAInlineListNode_init(&node->node);
  node->remoteReaderWR = *remoteReaderWR;
  REDAInlineList_addNodeToBackEA(&l->remoteReaderList, &node->node);
  REDACursor_finishReadWriteArea(locatorCursor);
  return 1;
}

// Takes one reader off a unicast locator in the reverse of how it was added: the destination is
// released, the filter index is freed, the counts go down, and the record is removed with its
// reader nodes when the last reader has left. If others remain, just this reader's node and its
// share in the designated encapsulation go.
int COMMENDSrWriterService_removeRemoteReaderLocator(COMMENDSrWriterService *me, const REDAWeakReference *destination,
                                                     const void *writerKey, const COMMENDSrWriterRO *roWriter,
                                                     COMMENDSrWriterRW *rwWriter,
                                                     const COMMENDSrWriterRemoteReaderRO *roRemoteReader,
                                                     COMMENDSrWriterRemoteReaderRW *rwRemoteReader,
                                                     REDACursor *remoteReaderCursor, REDACursor *locatorCursor,
                                                     REDAWorker *worker) {
  const char *method = "COMMENDSrWriterService_removeRemoteReaderLocator";
  COMMEND_preconditionNoText(SUB, method,
                             me == nullptr || destination == nullptr || writerKey == nullptr || roWriter == nullptr ||
                                 rwWriter == nullptr || roRemoteReader == nullptr || rwRemoteReader == nullptr ||
                                 remoteReaderCursor == nullptr || locatorCursor == nullptr || worker == nullptr,
                             return 0);
  const uint32_t oid = writerOidOf(writerKey);
  COMMENDSrWriterLocatorKey key = locatorKey(oid, destination, 0);
  // The address is read while the destination is still held, because the listener needs it at the
  // end, after the destination has been released and the record may be gone.
  QEXNetioLocator where{};
  if (!QEXNetioSender_getLocatorFromWR(me->_facade->sender, &where, destination, worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "getLocatorFromWR");
    return 0;
  }
  if (me->_facade->removeDestination != nullptr) {
    // The group has to match the one used when the destination was added.
    // updateRemoteReaderUnicastLocators puts a unicast destination into the writer's group only
    // for a reader without groups, so a reader with groups passes null here.
    me->_facade->removeDestination(me->_facade, rwRemoteReader->groupCount <= 0 ? roWriter->_destinationGroup : nullptr,
                                   destination, worker);
  }
  // The filter index is freed while the locator record still exists, since the call works with the
  // record's key and the same cursor. The cursor is placed again by modifyLocatorAt afterwards, so
  // its position after this call does not matter.
  if (!COMMENDSrWriterService_freeFilterIndex(&key, roRemoteReader, rwRemoteReader, remoteReaderCursor, locatorCursor,
                                              worker)) {
    return 0;
  }
  rwRemoteReader->filterIndex = COMMEND_SRW_FILTER_INDEX_NONE;
  // The reader's weak reference is what its node in the locator's list is found by if the record
  // stays.
  REDAWeakReference reader{};
  REDACursor_getWeakReference(remoteReaderCursor, nullptr, &reader);
  COMMENDSrWriterLocatorRW *l = modifyLocatorAt(locatorCursor, key, method);
  if (l == nullptr) return 0;
  --l->refcount;
  if (rwRemoteReader->locatorCounted) --l->virtualHbReaderCount;
  // The order of the two tests counts: usagecount is lowered only for a reader without multicast
  // locators, the same condition under which assertLocator raised it. When two such readers share
  // the locator, the first to leave takes it from 2 to 1, and the second takes it to 0 and lowers
  // the writer's active count.
  if (rwRemoteReader->multicastLocatorCount == 0 && --l->usagecount == 0) --rwWriter->_activeUnicastLocatorCount;
  if (!dropUnusedJobAgent(me, roWriter, l, locatorCursor, method, worker)) return 0;
  bool removed = false;
  if (l->refcount == 0) {
    // The nodes go back to the pool while the area is still open, then the area is finished, and
    // then the record is removed. After the removal neither the list nor the pointer l may be
    // used.
    returnReaderNodes(me, l);
    REDACursor_finishReadWriteArea(locatorCursor);
    removed = REDACursor_removeRecord(locatorCursor, nullptr, nullptr) != 0;
    if (!removed) COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_REMOVE_RECORD_FAILURE_s, LT);
  } else {
    lowerDesignatedCount(l);
    dropReaderNode(me, l, reader);
    REDACursor_finishReadWriteArea(locatorCursor);
  }
  COMMENDWriterStatusListener *st = rwWriter->parent._statusListener;
  // The listener hears of a deletion only when the record has really gone. A reader leaving a
  // locator that others still share causes no call.
  if (removed && st != nullptr && st->onDeletedWriterLocatorPair != nullptr) {
    st->onDeletedWriterLocatorPair(st, &roWriter->_writerInfo, oid, &where, worker);
  }
  return 1;
}

// Takes one reader off a multicast locator. The steps follow the unicast form, but no filter index
// is freed here and the counts run the other way.
int COMMENDSrWriterService_removeRemoteReaderMulticastLocator(COMMENDSrWriterService *me,
                                                              const REDAWeakReference *destination,
                                                              const void *writerKey, const COMMENDSrWriterRO *roWriter,
                                                              COMMENDSrWriterRW *rwWriter,
                                                              const COMMENDSrWriterRemoteReaderRO *roRemoteReader,
                                                              const COMMENDSrWriterRemoteReaderRW *rwRemoteReader,
                                                              REDACursor *locatorCursor, REDAWorker *worker) {
  const char *method = "COMMENDSrWriterService_removeRemoteReaderMulticastLocator";
  COMMEND_precondition(SUB, method, me == ((void *)0), return 0);
  COMMEND_precondition(SUB, method, writerKey == ((void *)0), return 0);
  COMMEND_precondition(SUB, method, roWriter == ((void *)0), return 0);
  COMMEND_precondition(SUB, method, rwWriter == ((void *)0), return 0);
  COMMEND_precondition(SUB, method, roRemoteReader == ((void *)0), return 0);
  COMMEND_precondition(SUB, method, rwRemoteReader == ((void *)0), return 0);
  COMMEND_precondition(SUB, method, locatorCursor == ((void *)0), return 0);
  COMMEND_precondition(SUB, method, worker == ((void *)0), return 0);
  COMMEND_preconditionNoText(SUB, method, destination == nullptr, return 0);
  const uint32_t oid = writerOidOf(writerKey);
  QEXNetioLocator where{};
  if (!QEXNetioSender_getLocatorFromWR(me->_facade->sender, &where, destination, worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "getLocatorFromWR 1");
    return 0;
  }
  if (me->_facade->removeDestination != nullptr) {
    // Group choice is the opposite of the unicast form: a reader with groups has its multicast
    // destinations in the writer's destination group. groupCount must therefore still hold its old
    // value when this is called, and the update function changes it only at its very end.
    me->_facade->removeDestination(me->_facade, rwRemoteReader->groupCount > 0 ? roWriter->_destinationGroup : nullptr,
                                   destination, worker);
  }
  // An invalid destination reference cannot lead to a locator record, so there is nothing to count
  // down and the call ends as a success.
  if (destination->_manager == nullptr || destination->_referentIndex == REDA_WEAK_REFERENCE_INDEX_INVALID) return 1;
  COMMENDSrWriterLocatorKey key = locatorKey(oid, destination, 1);
  COMMENDSrWriterLocatorRW *l = modifyLocatorAt(locatorCursor, key, method);
  if (l == nullptr) return 0;
  // Adding brings a multicast count closer to 0. With two readers it stands at -2, the first
  // removal makes it -1 and the record stays, and the second makes it 0 and the record is removed.
  ++l->refcount;
  if (rwRemoteReader->locatorCounted) ++l->virtualHbReaderCount;
  if (roRemoteReader->preferred) --l->frontReaderCount;
  if (!dropUnusedJobAgent(me, roWriter, l, locatorCursor, method, worker)) return 0;
  bool removed = false;
  if (l->refcount == 0) {
    // The writer's count of active multicast locators follows the records themselves: it goes up
    // when one is created and down here when the last reader leaves.
    --rwWriter->_activeMulticastLocatorCount;
    returnReaderNodes(me, l);
    REDACursor_finishReadWriteArea(locatorCursor);
    if (!REDACursor_removeRecord(locatorCursor, nullptr, nullptr)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_REMOVE_RECORD_FAILURE_s, LT);
      return 0;
    }
    removed = true;
  } else {
    lowerDesignatedCount(l);
    REDACursor_finishReadWriteArea(locatorCursor);
  }
  COMMENDWriterStatusListener *st = rwWriter->parent._statusListener;
  if (removed && st != nullptr && st->onDeletedWriterLocatorPair != nullptr) {
    st->onDeletedWriterLocatorPair(st, &roWriter->_writerInfo, oid, &where, worker);
  }
  return 1;
}

// Brings a known reader's unicast locators in line with a new list. The old state is copied,
// locators that are no longer listed are removed, the new list is walked to keep or add each
// entry, and the result is stored in the reader's record. The caller gets the accepted locators
// and their number.
int COMMENDSrWriterService_updateRemoteReaderUnicastLocators(
    COMMENDSrWriterService *me, QEXNetioLocator *updatedUnicastLocators, int32_t *updatedUnicastLocatorsCount,
    const QEXNetioLocator *newUnicastLocators, int32_t newCount, const void *writerKey,
    const COMMENDSrWriterRO *roWriter, COMMENDSrWriterRW *rwWriter, const MIGRtpsGuid *guid,
    const COMMENDSrWriterRemoteReaderRO *roRemoteReader, COMMENDSrWriterRemoteReaderRW *rwRemoteReader,
    COMMENDTransportPluginList *unicastPlugins, REDACursor *remoteReaderCursor, REDACursor *locatorCursor,
    REDACursor *readerLocatorCursor, REDAExclusiveArea *ea, int32_t, REDAWorker *worker) {
  const char *method = "COMMENDSrWriterService_updateRemoteReaderUnicastLocators";
  COMMEND_preconditionNoText(SUB, method,
                             me == nullptr || updatedUnicastLocators == nullptr ||
                                 updatedUnicastLocatorsCount == nullptr || newUnicastLocators == nullptr ||
                                 writerKey == nullptr || roWriter == nullptr || rwWriter == nullptr ||
                                 guid == nullptr || roRemoteReader == nullptr || rwRemoteReader == nullptr ||
                                 unicastPlugins == nullptr || remoteReaderCursor == nullptr ||
                                 locatorCursor == nullptr || readerLocatorCursor == nullptr || ea == nullptr ||
                                 worker == nullptr,
                             return 0);
  // The array belongs to the calling worker, so it needs no lock of its own. The loop below fills
  // it in step with updatedUnicastLocators, so that entry j of both describes the same accepted
  // locator.
  auto *destinations = static_cast<REDAWeakReference *>(REDAWorker_assertObject(worker, me->_destinationArrayPW));
  if (destinations == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_GET_FAILURE_s, "worker-specific object");
    return 0;
  }
  const uint32_t oid = writerOidOf(writerKey);
  // Both counts are cut to the size of the fixed arrays below, since a larger count would run past
  // their ends.
  if (newCount > COMMEND_SRW_UNICAST_LOCATOR_MAX) newCount = COMMEND_SRW_UNICAST_LOCATOR_MAX;
  const int32_t oldCount = rwRemoteReader->unicastLocatorCount < COMMEND_SRW_UNICAST_LOCATOR_MAX
                               ? rwRemoteReader->unicastLocatorCount
                               : COMMEND_SRW_UNICAST_LOCATOR_MAX;
  // The old state is copied because the second loop writes into the reader's arrays while it still
  // looks up old entries. When the old list is A, B and the new one B, A, slot 0 is overwritten
  // with B's encapsulation before A's is needed for slot 1.
  QEXNetioLocator old[COMMEND_SRW_UNICAST_LOCATOR_MAX]{};
  REDAWeakReference oldDestinations[COMMEND_SRW_UNICAST_LOCATOR_MAX], oldLocators[COMMEND_SRW_UNICAST_LOCATOR_MAX];
  uint16_t oldDesignated[COMMEND_SRW_UNICAST_LOCATOR_MAX];
  int32_t oldIndex[COMMEND_SRW_UNICAST_LOCATOR_MAX];
  for (int32_t i = 0; i < oldCount; ++i) {
    QEXNetioSender_getLocatorFromWR(me->_facade->sender, &old[i], &rwRemoteReader->unicastDestinationWRs[i], worker);
    oldDestinations[i] = rwRemoteReader->unicastDestinationWRs[i];
    oldLocators[i] = rwRemoteReader->unicastLocatorWRs[i];
    oldDesignated[i] = rwRemoteReader->unicastDesignatedEncapsulation[i];
    oldIndex[i] = rwRemoteReader->unicastEncapsulationIndex[i];
  }
  REDAWeakReference readerWR{};
  REDACursor_getWeakReference(remoteReaderCursor, nullptr, &readerWR);

  for (int32_t i = 0; i < oldCount; ++i) {
    const bool kept = lastEqualLocator(newUnicastLocators, newCount, old[i]) >= 0;
    // An unchanged locator is passed over only for a reader without multicast locators. With
    // multicast locators, even one that is listed again goes through the removal below.
    if (kept && rwRemoteReader->multicastLocatorCount == 0) continue;
    logLocatorChange(method, old[i], "deleted", *guid);
    COMMENDSrWriterLocatorKey key = locatorKey(oid, &oldDestinations[i], 0);
    // A missing record is normal and not a failure: a reader with multicast locators gets no
    // unicast record from an unpaced writer, so there is nothing to count down.
    if (!REDACursor_gotoKeyEqual(locatorCursor, nullptr, &key)) continue;
    if (!COMMENDSrWriterService_removeRemoteReaderLocator(me, &oldDestinations[i], writerKey, roWriter, rwWriter,
                                                          roRemoteReader, rwRemoteReader, remoteReaderCursor,
                                                          locatorCursor, worker)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_s, "!removing locator associated to remote reader");
      return 0;
    }
    if (!removeReaderLocator(writerKey, roWriter, &readerWR, &oldLocators[i], readerLocatorCursor, method)) return 0;
  }

  REDAWeakReference newDestinations[COMMEND_SRW_UNICAST_LOCATOR_MAX], newLocators[COMMEND_SRW_UNICAST_LOCATOR_MAX];
  // The arrays are copied into the reader's record in full at the end, so the slots that stay
  // unused must hold invalid references and not leftover memory.
  for (int32_t i = 0; i < COMMEND_SRW_UNICAST_LOCATOR_MAX; ++i) {
    REDAWeakReference_setInvalid(&newDestinations[i]);
    REDAWeakReference_setInvalid(&newLocators[i]);
  }
  // j counts accepted locators and k walks the new list. Results go to slot j so that they lie
  // without gaps, but plug-in lists stay at k, where they were handed in. If the second of three
  // new locators cannot be reached, the third is stored in slot 1 and still uses plug-in list 2.
  int32_t j = 0;
  for (int32_t k = 0; k < newCount; ++k) {
    const QEXNetioLocator &nl = newUnicastLocators[k];
    const int32_t found = lastEqualLocator(old, oldCount, nl);
    if (found >= 0) {
      COMMENDSrWriterLocatorKey key = locatorKey(oid, &oldDestinations[found], 0);
      // An old locator is carried over only if its record is still in the table. If the first loop
      // removed it, or it had none, the locator goes through the same steps as one seen for the
      // first time.
      if (REDACursor_gotoKeyEqual(locatorCursor, nullptr, &key)) {
        newDestinations[j] = oldDestinations[found];
        newLocators[j] = oldLocators[found];
        rwRemoteReader->unicastDesignatedEncapsulation[j] = oldDesignated[found];
        rwRemoteReader->unicastEncapsulationIndex[j] = oldIndex[found];
        destinations[j] = oldDestinations[found];
        updatedUnicastLocators[j] = nl;
        ++j;
        continue;
      }
    }
    logLocatorChange(method, nl, "added", *guid);
    QEXNetioLocatorInfo info = infoOf(nl, roWriter, rwWriter);
    const int reached =
        addDestination(me, &unicastPlugins[k], roWriter, &newDestinations[j],
                       rwRemoteReader->groupCount <= 0 ? roWriter->_destinationGroup : nullptr, info, worker);
    if (reached) {
      destinations[j] = newDestinations[j];
      updatedUnicastLocators[j] = nl;
      giveDefaultEncapsulation(&updatedUnicastLocators[j]);
      // A reader with multicast locators needs no unicast record unless the writer is paced, where
      // the job agent hangs on the record. Without a record the destination is still kept, and the
      // locator reference in the slot stays invalid.
      if (rwRemoteReader->multicastLocatorCount == 0 || roWriter->_tokenBucket != nullptr) {
        if (!COMMENDSrWriterService_assertUnicastLocator(me, &newLocators[j], writerKey, roWriter, rwWriter,
                                                         roRemoteReader, rwRemoteReader, &newDestinations[j],
                                                         locatorCursor, worker)) {
          COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_s,
                      "!asserting locator associated to remote reader");
          return 0;
        }
        if (!COMMENDSrWriterService_addRemoteReaderToLocator(me, &readerWR, roRemoteReader, rwRemoteReader,
                                                             &newLocators[j], locatorCursor)) {
          COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_s, "!failed to associate remote reader to locator");
          return 0;
        }
        // This step comes last because it works on the locator record that was asserted above and
        // that the reader has just joined.
        if (!COMMENDSrWriterService_calculateDesignatedEncapsulationUnicast(
                &rwRemoteReader->unicastDesignatedEncapsulation[j], &rwRemoteReader->unicastEncapsulationIndex[j],
                writerKey, roWriter, rwWriter, guid, &newLocators[j], &updatedUnicastLocators[j], &unicastPlugins[k],
                remoteReaderCursor, locatorCursor, readerLocatorCursor, ea, worker)) {
          COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_s,
                      "!failed to calculate the designated encapsulation for remote reader");
          return 0;
        }
      }
      ++j;
    } else if (QEXNetioConfigurator_isShmemTransport(me->_facade->configurator, nl.kind) == 0) {
      if (!reportUnreachable(me, false, roWriter, rwWriter, guid, info, method, worker)) {
        return 0;
      }
    }
  }
  // For a writer without a token bucket, each accepted locator ends with its first listed
  // encapsulation id as the designated one, replacing what the loop put there. A locator listing
  // ids 3 and 1 gets 3, and one listing none gets 1.
  if (roWriter->_tokenBucket == nullptr) {
    for (int32_t p = 0; p < j; ++p) {
      rwRemoteReader->unicastDesignatedEncapsulation[p] =
          updatedUnicastLocators[p].encapsulationCount > 0 ? updatedUnicastLocators[p].encapsulation[0] : 1;
    }
  }
  // The references and the count are stored together after the loop, so that the calls made on the
  // way still see the reader's previous ones.
  std::memcpy(rwRemoteReader->unicastDestinationWRs, newDestinations, sizeof newDestinations);
  std::memcpy(rwRemoteReader->unicastLocatorWRs, newLocators, sizeof newLocators);
  rwRemoteReader->unicastLocatorCount = j;
  *updatedUnicastLocatorsCount = j;
  return 1;
}

// Does for multicast locators what the unicast update does, with two differences: each locator
// also has a group record, and a locator that is listed again is kept without looking up its
// record.
int COMMENDSrWriterService_updateRemoteReaderMulticastLocators(
    COMMENDSrWriterService *me, QEXNetioLocator *updatedMulticastLocators, int32_t *updatedMulticastLocatorsCount,
    const QEXNetioLocator *newMulticastLocators, int32_t newCount, const void *writerKey,
    const COMMENDSrWriterRO *roWriter, COMMENDSrWriterRW *rwWriter, const MIGRtpsGuid *guid,
    const COMMENDSrWriterRemoteReaderRO *roRemoteReader, COMMENDSrWriterRemoteReaderRW *rwRemoteReader,
    COMMENDTransportPluginList *multicastPlugins, REDACursor *remoteReaderCursor, REDACursor *groupCursor,
    REDACursor *locatorCursor, REDACursor *readerLocatorCursor, REDAExclusiveArea *ea, REDAWorker *worker) {
  const char *method = "COMMENDSrWriterService_updateRemoteReaderMulticastLocators";
  COMMEND_preconditionNoText(SUB, method,
                             me == nullptr || updatedMulticastLocators == nullptr ||
                                 updatedMulticastLocatorsCount == nullptr || newMulticastLocators == nullptr ||
                                 writerKey == nullptr || roWriter == nullptr || rwWriter == nullptr ||
                                 guid == nullptr || roRemoteReader == nullptr || rwRemoteReader == nullptr ||
                                 multicastPlugins == nullptr || remoteReaderCursor == nullptr ||
                                 groupCursor == nullptr || locatorCursor == nullptr || readerLocatorCursor == nullptr ||
                                 ea == nullptr || worker == nullptr,
                             return 0);
  REDAWeakReference readerWR{};
  // The reader's reference is fetched first because both removing and adding entries depend on it.
  // A failure here ends the call before anything has been changed.
  if (!REDACursor_getWeakReference(remoteReaderCursor, nullptr, &readerWR)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &LOG_GET_WR_FAILURE_s, "remote reader");
    return 0;
  }
  const uint32_t oid = writerOidOf(writerKey);
  if (newCount > COMMEND_SRW_MULTICAST_LOCATOR_MAX) newCount = COMMEND_SRW_MULTICAST_LOCATOR_MAX;
  const int32_t oldCount = rwRemoteReader->multicastLocatorCount < COMMEND_SRW_MULTICAST_LOCATOR_MAX
                               ? rwRemoteReader->multicastLocatorCount
                               : COMMEND_SRW_MULTICAST_LOCATOR_MAX;
  // As in the unicast update, a copy is needed because slots are rewritten in the order of the new
  // list. The group references are part of it, so a kept locator moves to its new slot together
  // with its group.
  QEXNetioLocator old[COMMEND_SRW_MULTICAST_LOCATOR_MAX]{};
  REDAWeakReference oldDestinations[COMMEND_SRW_MULTICAST_LOCATOR_MAX], oldLocators[COMMEND_SRW_MULTICAST_LOCATOR_MAX],
      oldGroups[COMMEND_SRW_MULTICAST_LOCATOR_MAX];
  uint16_t oldDesignated[COMMEND_SRW_MULTICAST_LOCATOR_MAX];
  int32_t oldIndex[COMMEND_SRW_MULTICAST_LOCATOR_MAX];
  for (int32_t i = 0; i < oldCount; ++i) {
    QEXNetioSender_getLocatorFromWR(me->_facade->sender, &old[i], &rwRemoteReader->multicastDestinationWRs[i],
                                    worker);
    oldDestinations[i] = rwRemoteReader->multicastDestinationWRs[i];
    oldLocators[i] = rwRemoteReader->multicastLocatorWRs[i];
    oldGroups[i] = rwRemoteReader->groupWRs[i];
    oldDesignated[i] = rwRemoteReader->multicastDesignatedEncapsulation[i];
    oldIndex[i] = rwRemoteReader->multicastEncapsulationIndex[i];
  }
  for (int32_t i = 0; i < oldCount; ++i) {
    const bool kept = lastEqualLocator(newMulticastLocators, newCount, old[i]) >= 0;
    // A listed locator is left alone here, and its counts stay as they are. The second loop then
    // just moves its entries, so it is not counted twice.
    if (kept) continue;
    logLocatorChange(method, old[i], "deleted", *guid);
    if (!COMMENDSrWriterService_removeRemoteReaderMulticastLocator(me, &oldDestinations[i], writerKey, roWriter,
                                                                   rwWriter, roRemoteReader, rwRemoteReader,
                                                                   locatorCursor, worker)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_s, "!removing locator associated to remote reader");
      return 0;
    }
    if (!removeReaderLocator(writerKey, roWriter, &readerWR, &oldLocators[i], readerLocatorCursor, method)) return 0;
  }
  REDAWeakReference newDestinations[COMMEND_SRW_MULTICAST_LOCATOR_MAX], newLocators[COMMEND_SRW_MULTICAST_LOCATOR_MAX],
      newGroups[COMMEND_SRW_MULTICAST_LOCATOR_MAX];
  for (int32_t i = 0; i < COMMEND_SRW_MULTICAST_LOCATOR_MAX; ++i) {
    REDAWeakReference_setInvalid(&newDestinations[i]);
    REDAWeakReference_setInvalid(&newLocators[i]);
    REDAWeakReference_setInvalid(&newGroups[i]);
  }
  int32_t j = 0;
  for (int32_t k = 0; k < newCount; ++k) {
    const QEXNetioLocator &nl = newMulticastLocators[k];
    const int32_t found = lastEqualLocator(old, oldCount, nl);
    if (found >= 0) {
      // All entries of the old slot move together, so that destination, locator, group and
      // encapsulation at index j keep describing the same address.
      newDestinations[j] = oldDestinations[found];
      newLocators[j] = oldLocators[found];
      newGroups[j] = oldGroups[found];
      rwRemoteReader->multicastDesignatedEncapsulation[j] = oldDesignated[found];
      rwRemoteReader->multicastEncapsulationIndex[j] = oldIndex[found];
      updatedMulticastLocators[j] = nl;
      ++j;
      continue;
    }
    logLocatorChange(method, nl, "added", *guid);
    QEXNetioLocatorInfo info = infoOf(nl, roWriter, rwWriter);
    const int reached = addDestination(me, &multicastPlugins[k], roWriter, &newDestinations[j],
                                       roWriter->_destinationGroup, info, worker);
    // Unlike the unicast update, a shared-memory kind gets no exception here: each unreachable
    // multicast locator is reported. A listener that accepts it lets the loop go on, with slot j
    // left for the next one.
    if (!reached) {
      if (!reportUnreachable(me, true, roWriter, rwWriter, guid, info, method, worker)) {
        return 0;
      }
      continue;
    }
    // The group record is keyed by the writer and the destination, so it can be asserted only
    // after addDestination has filled newDestinations[j].
    COMMENDSrWriterGroupKey gk{};
    gk.writerOid = oid;
    gk.kindWord = -1;
    gk.destinationWR = newDestinations[j];
    gk.flagWord = 0;
    if (!COMMENDSrWriterService_assertGroup(me, &newGroups[j], nullptr, &gk, roWriter, rwWriter, groupCursor, worker)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "asserting GROUP");
      return 0;
    }
    updatedMulticastLocators[j] = nl;
    giveDefaultEncapsulation(&updatedMulticastLocators[j]);
    // The three steps form a chain in which each uses the locator reference that the first one
    // fills in. The chain stops at the first failure, so the text names that step and the log gets
    // one line for it.
    const char *failure = nullptr;
    if (!COMMENDSrWriterService_assertMulticastLocator(me, &newLocators[j], writerKey, roWriter, rwWriter,
                                                       roRemoteReader, rwRemoteReader, &newDestinations[j],
                                                       locatorCursor, worker)) {
      failure = "asserting multicast locator";
    } else if (!COMMENDSrWriterService_addRemoteReaderToLocator(me, &readerWR, roRemoteReader, rwRemoteReader,
                                                                &newLocators[j], locatorCursor)) {
      failure = "adding remote reader to multicast locator";
    } else if (!COMMENDSrWriterService_assertReaderWriterMulticastLocator(writerKey, roWriter, &multicastPlugins[k],
                                                                          &updatedMulticastLocators[j], &readerWR,
                                                                          &newLocators[j], readerLocatorCursor, ea)) {
      failure = "asserting remote reader multicast locator";
    }
    if (failure != nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, failure);
      return 0;
    }
    // The designated encapsulation is worked out after the reader's entry for this locator has
    // been asserted, as the calculation is given the cursor of that same table.
    if (!COMMENDSrWriterService_calculateDesignatedEncapsulationMulticast(
            &rwRemoteReader->multicastDesignatedEncapsulation[j], &rwRemoteReader->multicastEncapsulationIndex[j],
            writerKey, roWriter, rwWriter, guid, &newLocators[j], &updatedMulticastLocators[j], &multicastPlugins[k],
            remoteReaderCursor, locatorCursor, readerLocatorCursor, worker)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_s,
                  "!failed to calculate the designated encapsulation for remote reader");
      return 0;
    }
    ++j;
  }
  std::memcpy(rwRemoteReader->multicastDestinationWRs, newDestinations, sizeof newDestinations);
  std::memcpy(rwRemoteReader->multicastLocatorWRs, newLocators, sizeof newLocators);
  std::memcpy(rwRemoteReader->groupWRs, newGroups, sizeof newGroups);
  // Both counts change only after the loops, because the calls above read them: removal chooses
  // the destination group by groupCount. They are equal since each accepted locator has one group,
  // and a reader whose last multicast locator is gone ends with 0 in both.
  rwRemoteReader->multicastLocatorCount = j;
  rwRemoteReader->groupCount = j;
  *updatedMulticastLocatorsCount = j;
  return 1;
}
