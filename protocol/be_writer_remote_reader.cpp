// The remote readers of the best-effort writers: the locators chosen for a reader, one sender
// destination per locator, one group per destination shared by every reader it reaches, the
// per (reader, destination) transport records, and the encapsulation each group is sent in.
#include <cstdio>
#include <cstring>

#include "containers/buffer_pool.h"
#include "history/writer_history.h"
#include "netio/configurator.h"
#include "netio/sender.h"
#include "protocol/be_writer_local.h"
#include "protocol/be_writer_service.h"
#include "protocol/commend_log.h"
#include "protocol/unreachable_locator_log.h"

namespace {

using namespace commend_bew;

// The letters at the end of each message name give its arguments in order, s for a string and x
// for a hexadecimal value. This one takes three strings and then the four words of the reader's
// GUID, so a caller that passes them in another order would break the variadic formatting.
const QEXLogMessage LOG_LOCATOR_CHANGE_sssxxxx = {QEXLog_makeId(M, 12, 0x001),
                                                  "%s: locator %s %s reader (0x%x,0x%x,0x%x,0x%x)\n"};
const QEXLogMessage LOG_LOCATORS_CHANGED_sxxxx = {QEXLog_makeId(M, 12, 0x002),
                                                  "%s: locators have changed for reader (0x%x,0x%x,0x%x,0x%x)\n"};
const QEXLogMessage LOG_REMOVE_FAILURE_s = {QEXLog_makeId(M, 12, 0x006), "!remove %s\n"};
const QEXLogMessage LOG_GET_WR_FAILURE_s = {QEXLog_makeId(M, 12, 0x007), "!getWeakReference %s\n"};

bool isMulticastLocator(const QEXNetioLocator &l) {
  const uint8_t *a = l.address.network_ordered_value;
  bool zero12 = true;
  for (int i = 0; i < 12; ++i) zero12 = zero12 && a[i] == 0;
  return (zero12 && (a[12] & 0xF0) == 0xE0) || a[0] == 0xFF;
}

// Walks the list in order until f returns false, so a callback uses true to go on and false to
// stop early. A null list counts as an empty one. The cast from node to
// COMMENDRemoteReaderLocatorNode needs the list node to be at the start of that type.
template <typename F>
void forEachLocator(const REDAInlineList *list, F f) {
  if (list == nullptr) return;
  for (REDAInlineListNode *n = REDAInlineList_getFirst(list); n != nullptr; n = n->next) {
    if (!f(reinterpret_cast<COMMENDRemoteReaderLocatorNode *>(n)->locator)) return;
  }
}

// Counts by walking the list, with a callback that returns true so that the walk reaches the end.
// A null list gives 0, which lets assertRemoteReader test the limits of lists that the property
// leaves out.
int32_t listSize(const REDAInlineList *list) {
  int32_t n = 0;
  forEachLocator(list, [&](const QEXNetioLocator &) {
    ++n;
    return true;
  });
  return n;
}

// Compares weak references by value. It also serves for references to remote readers, not just for
// destinations, as in the walks over the reader-group records.
bool sameDestination(const REDAWeakReference &a, const REDAWeakReference &b) {
  return REDAWeakReference_compare(&a, &b) == 0;
}

bool validReference(const REDAWeakReference &wr) { return COMMENDBeWriterService_isValidReference(wr); }

// The level is tested first so that the locator is not turned into text when nobody will see it.
// The caller supplies the verb phrase, such as "added to" or "deleted for", which stands between
// the locator and the word reader in the message.
void logLocatorChange(const char *method, const QEXNetioLocator &l, const char *alias, const char *what,
                      const MIGRtpsGuid &g) {
  if (!QEXLog_gate(&COMMENDLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL)) return;
  char text[QEX_NETIO_LOCATOR_STRING_BUFFER_SIZE];
  QEXNetioLocator_toString(&l, alias, text, sizeof text);
  COMMEND_log(SUB, QEXLog_LEVEL_STATUS_LOCAL, method, &LOG_LOCATOR_CHANGE_sssxxxx, method, text, what,
              g.prefix.hostId, g.prefix.appId, g.prefix.instanceId, g.objectId);
}

// A group is found by writer, message size, destination and multicast flag together, so a lookup
// must rebuild all four values as they were when the record was made. Callers take the size from
// messageSizeOf for that reason. The key starts zeroed, so no member is left undefined.
COMMENDBeGroupKey groupKeyOf(uint32_t oid, int32_t size, const REDAWeakReference &destination, int32_t multicast) {
  COMMENDBeGroupKey k{};
  k.writerOid = oid;
  k.destinationMessageSizeMax = size;
  k.destination = destination;
  k.isMulticast = multicast;
  return k;
}

// Asks the sender for the capability common to a list of one destination, which is that
// destination's own maximum message size. The gather limit comes back too but is not used. The
// destination must still be held by the sender, so this has to run before the reference to it is
// released.
bool messageSizeOf(COMMENDBeWriterService *me, int32_t *size, const REDAWeakReference &destination,
                   const char *method, REDAWorker *worker) {
  int32_t gather = 0;
  if (!QEXNetioSender_queryLeastCommonCapability(me->facade->sender, size, &gather, nullptr, &destination, 1,
                                                 worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "determine max message size");
    return false;
  }
  return true;
}

// Gives back the pool buffers that are still marked as owned. A buffer handed to a reader-group
// record has owned set to 0 and is passed over, since returning it here would pull it from under
// the record. Entries are reset afterwards, so a second call on the same array does nothing.
void returnTransports(const COMMENDBeWriterRO *ro, COMMENDBeTransportPluginInfo *infos, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    if (infos[i].owned && infos[i].transports != nullptr) {
      REDAFastBufferPool_returnBuffer(ro->transportPluginPool, infos[i].transports);
    }
    infos[i] = COMMENDBeTransportPluginInfo{};
  }
}

// The number of plugin pointers a transport buffer is taken to hold, at least one: a writer with
// no transport encapsulations gives 1, one with three gives 3. addDestination uses it both as the
// room offered to the sender and as the limit of the count it stores.
int32_t transportCapacity(const COMMENDBeWriterRO *ro) {
  return ro->transportEncapsulationCount > 0 ? ro->transportEncapsulationCount : 1;
}

// Whether the writer offers the encapsulation on one of the transports.
bool offeredOn(const COMMENDBeWriterRO *ro, uint16_t encapsulation, void *const *transports, int32_t transportCount) {
  // An encapsulation counts as offered when some entry both belongs to one of the given transports
  // and lists the id. Transports are matched by plugin pointer, and an entry for a transport that
  // does not reach the destination is passed over even if it lists the id. With no transports the
  // answer is false.
  for (int32_t t = 0; t < ro->transportEncapsulationCount; ++t) {
    const COMMENDTransportEncapsulationInfo &e = ro->transportEncapsulations[t];
    bool reaches = false;
    for (int32_t i = 0; i < transportCount && !reaches; ++i) reaches = transports[i] == e.transportPlugin;
    if (!reaches) continue;
    const int32_t n = e.encapsulationCount < COMMEND_SRW_ENCAPSULATION_MAX ? e.encapsulationCount
                                                                           : COMMEND_SRW_ENCAPSULATION_MAX;
    for (int32_t k = 0; k < n; ++k) {
      if (e.encapsulations[k] == encapsulation) return true;
    }
  }
  return false;
}

// Tests the record's own encapsulation list. The second bound keeps the loop inside the fixed
// array whatever the stored count says, and an empty record lists nothing.
bool lists(const COMMENDBeReaderGroupRW &rg, uint16_t encapsulation) {
  for (int32_t k = 0; k < rg.encapsulationCount && k < QEX_NETIO_LOCATOR_ENCAPSULATION_COUNT_MAX; ++k) {
    if (rg.encapsulationIds[k] == encapsulation) return true;
  }
  return false;
}

// True when the two records have at least one plugin pointer in common. A record with no
// transports shares nothing, so in recountEncapsulation it strikes the candidates it is compared
// on.
bool shareTransport(const COMMENDBeReaderGroupRW &a, const COMMENDBeReaderGroupRW &b) {
  for (int32_t i = 0; i < a.transportCount; ++i) {
    for (int32_t j = 0; j < b.transportCount; ++j) {
      if (a.transports[i] == b.transports[j]) return true;
    }
  }
  return false;
}

// The place of an encapsulation in the writer's own list, compared as sixteen-bit values. The
// result 0 stands both for the first entry and for an id that is not listed, so a caller must
// already know that the id was chosen.
int32_t writerEncapsulationIndex(const COMMENDBeWriterRO *ro, uint16_t encapsulation) {
  for (int32_t i = 0; i < ro->encapsulationCount; ++i) {
    if (static_cast<uint16_t>(ro->encapsulations[i].encapsulationId) == encapsulation) return i;
  }
  return 0;
}

// Chooses again the encapsulation every reader of the destination reads: the candidates of one
// reader's record (the single reader's when set) that every other record lists on a common
// transport; the first with more supporters than the current choice wins.
bool recountEncapsulation(COMMENDBeGroupRW *g, uint32_t oid, const REDAWeakReference &destination,
                          REDACursor *readerGroups) {
  // A struck candidate is one that some reader of the destination cannot take. It stays in the
  // array so that the indexes hold, but it is no longer counted and cannot win.
  struct Candidate {
    uint16_t id;
    int32_t count;
    bool struck;
  } candidates[COMMEND_SRW_ENCAPSULATION_MAX] = {};
  int32_t candidateCount = 0;
  COMMENDBeReaderGroupRW supplier{};
  bool haveSupplier = false;
  REDAWeakReference supplierReader{};
  // Makes one record the source of the candidates. The start count depends on the caller: 0 when
  // the walk below will meet this record again and count it then, 1 when the walk skips it, so
  // that the supplier supports each of its own candidates once either way.
  auto take = [&](const COMMENDBeReaderGroupRW &rg, int32_t initial) {
    supplier = rg;
    haveSupplier = true;
    candidateCount = rg.encapsulationCount < COMMEND_SRW_ENCAPSULATION_MAX ? rg.encapsulationCount
                                                                           : COMMEND_SRW_ENCAPSULATION_MAX;
    for (int32_t k = 0; k < candidateCount; ++k) candidates[k] = {rg.encapsulationIds[k], initial, false};
  };
  // The single reader's record is preferred as supplier. If it is gone or cannot be opened,
  // haveSupplier stays false and the walk takes the first record it meets for this destination
  // instead.
  if (validReference(g->singleReader)) {
    COMMENDBeReaderGroupKey k{oid, g->singleReader, destination};
    if (REDACursor_gotoKeyEqual(readerGroups, nullptr, &k)) {
      if (const auto *rg = static_cast<const COMMENDBeReaderGroupRW *>(REDACursor_modifyReadWriteArea(readerGroups,
                                                                                                     nullptr))) {
        take(*rg, 0);
        REDACursor_finishReadWriteArea(readerGroups);
        supplierReader = g->singleReader;
      }
    }
  }
  bool supplierIsFirstMet = false;
  COMMENDBeReaderGroupKey first{};
  first.writerOid = oid;
  // Keys are ordered with the writer first, so the walk can stop at the first key of another
  // writer. Records of other destinations lie in between and are passed over. Each record is
  // copied and closed at once, because the comparison needs it next to the supplier's.
  for (int more = REDACursor_gotoKeyLargerOrEqual(readerGroups, nullptr, &first); more;
       more = REDACursor_gotoNext(readerGroups)) {
    const auto *key = static_cast<const COMMENDBeReaderGroupKey *>(REDACursor_getKey(readerGroups));
    if (key == nullptr || key->writerOid != oid) break;
    if (!sameDestination(key->destination, destination)) continue;
    const auto *rg = static_cast<const COMMENDBeReaderGroupRW *>(REDACursor_modifyReadWriteArea(readerGroups, nullptr));
    if (rg == nullptr) return false;
    const COMMENDBeReaderGroupRW copy = *rg;
    REDACursor_finishReadWriteArea(readerGroups);
    if (!haveSupplier) {
      take(copy, 1);
      supplierIsFirstMet = true;
      supplierReader = key->remoteReader;
      continue;
    }
    if (supplierIsFirstMet && sameDestination(key->remoteReader, supplierReader)) continue;
    // Example: the group uses id 1 with one supporter, the single reader lists 1 and 7, and a
    // newcomer lists 7. The single reader's own record brings both counts to 1. The newcomer then
    // strikes 1 and raises 7 to 2, given a common transport. Since 2 exceeds the old count of 1,
    // the group changes to 7 with a match count of 2.
    for (int32_t c = 0; c < candidateCount; ++c) {
      if (candidates[c].struck) continue;
      if (lists(copy, candidates[c].id) && shareTransport(copy, supplier)) {
        ++candidates[c].count;
      } else {
        candidates[c].struck = true;
      }
    }
  }
  // Candidates are tried in the supplier's order. If none beats the present count, the group keeps
  // its choice and the result is still true, so the caller has to test again whether its reader
  // lists the group's encapsulation. False is returned only when a record could not be opened.
  for (int32_t c = 0; c < candidateCount; ++c) {
    if (!candidates[c].struck && candidates[c].count > g->encapsulationMatchCount) {
      g->encapsulationId = candidates[c].id;
      g->encapsulationMatchCount = candidates[c].count;
      return true;
    }
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Locator choice

int COMMENDBeWriterService_calculateRemoteReaderLocatorsFromProperty(
    COMMENDBeWriterService *me, QEXNetioLocator *multicastLocators, int32_t *multicastLocatorCount,
    QEXNetioLocator *unicastLocators, int32_t *unicastLocatorCount, COMMENDBeTransportPluginInfo *multicastPlugins,
    COMMENDBeTransportPluginInfo *unicastPlugins, const COMMENDBeWriterRO *roWriter, const COMMENDBeWriterRW *rwWriter,
    const COMMENDBeRemoteReaderProperty *property, REDAWorker *worker) {
  // Chooses up to the destination limits of each kind and takes one pool buffer per chosen locator
  // for the plugins that will reach it. Session locators come first; the reader's multicast and
  // unicast lists serve only for a kind the session gave nothing for. On failure the counts are
  // not written, and buffers already taken stay in the plugin arrays, from where
  // assertRemoteReader returns them.
  const char *method = "COMMENDBeWriterService_calculateRemoteReaderLocatorsFromProperty";
  const COMMENDBeWriterServiceArgument checks[] = {{me, "me == ((void *)0)"},
                                                   {roWriter, "roWriter == ((void *)0)"},
                                                   {rwWriter, "rwWriter == ((void *)0)"},
                                                   {multicastPlugins, "multicastPlugins == ((void *)0)"},
                                                   {unicastPlugins, "unicastPlugins == ((void *)0)"},
                                                   {worker, "worker == ((void *)0)"}};
  if (!COMMENDBeWriterService_checkArguments(method, checks)) return 0;
  int32_t mc = 0, uc = 0;
  bool ok = true;
  // Returns true to let the walk go on, even when the arrays are full and the locator is ignored.
  // False means that the pool had no buffer; the shared ok flag records this, because the walk
  // itself has no result. The count n rises only after the slot is complete.
  auto take = [&](QEXNetioLocator *out, COMMENDBeTransportPluginInfo *infos, int32_t &n, int32_t max,
                  const QEXNetioLocator &l, const char *what) {
    if (n >= max) return true;  // further locators are not used
    if (infos[n].transports == nullptr) {
      infos[n].transports = static_cast<void **>(REDAFastBufferPool_getBuffer(roWriter->transportPluginPool));
      if (infos[n].transports == nullptr) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_GET_FAILURE_s, what);
        ok = false;
        return false;
      }
      infos[n].owned = 1;
      infos[n].transportCount = 0;
    }
    out[n] = l;
    // A locator that names no encapsulation is given the single id 1, so the reader-group record
    // made from it has an entry to match against the writer's offers. Without this the reader
    // could not get an encapsulation for the destination.
    if (out[n].encapsulationCount == 0) {
      out[n].encapsulationCount = 1;
      out[n].encapsulation[0] = 1;
    }
    ++n;
    return true;
  };
  auto takeMulticast = [&](const QEXNetioLocator &l) {
    return take(multicastLocators, multicastPlugins, mc, COMMEND_BEW_MULTICAST_DESTINATION_MAX, l,
                "multicast transport plugin info");
  };
  auto takeUnicast = [&](const QEXNetioLocator &l) {
    return take(unicastLocators, unicastPlugins, uc, COMMEND_BEW_UNICAST_DESTINATION_MAX, l,
                "unicast transport plugin info");
  };
  // One session list may hold both kinds, so each locator is sorted by its address. With one
  // multicast and two unicast session locators, mc becomes 1 and uc 2, and neither of the reader's
  // own lists is read.
  forEachLocator(property->sessionLocators,
                 [&](const QEXNetioLocator &l) { return isMulticastLocator(l) ? takeMulticast(l) : takeUnicast(l); });
  if (ok && mc == 0) {
    forEachLocator(property->multicastLocators,
                   [&](const QEXNetioLocator &l) { return !isMulticastLocator(l) || takeMulticast(l); });
  }
  QEXNetioConfigurator *configurator = me->facade->configurator;
  if (ok && uc == 0) {
    // Set when the reader's unicast list holds a shared-memory locator and the property does not
    // call that transport incompatible. The search stops at the first hit. The configurator is
    // tested for null here, and the later walk calls it only when this flag is set, so a null one
    // is not used.
    bool onThisHost = false;
    if ((roWriter->ignoreRedundantUdpv4LoopbackDestinations || roWriter->ignoreRedundantUdpv6LoopbackDestinations) &&
        !property->incompatibleShmemTransport && configurator != nullptr) {
      forEachLocator(property->unicastLocators, [&](const QEXNetioLocator &l) {
        onThisHost = QEXNetioConfigurator_isShmemTransport(configurator, l.kind) != 0;
        return !onThisHost;
      });
    }
    // Example: with a shared-memory locator, a UDPv4 locator of this host and one of another host
    // in the list, the first and the third are taken when redundant loopback destinations are to
    // be ignored. Returning true for the dropped locator continues the walk; false would end it
    // and lose the rest.
    forEachLocator(property->unicastLocators, [&](const QEXNetioLocator &l) {
      if (onThisHost &&
          (l.kind == QEX_NETIO_LOCATOR_KIND_UDPv4 || QEXNetioConfigurator_isUdpv6Transport(configurator, l.kind)) &&
          QEXNetioConfigurator_isLocalLocator(configurator, &l, worker)) {
        return true;  // reached through shared memory on this host
      }
      return takeUnicast(l);
    });
  }
  if (!ok) return 0;
  // Having no unicast destination is logged but is not an error, since the reader may be reached
  // by multicast or may have locators that become usable in a later assertion.
  if (uc == 0) {
    COMMEND_log(SUB, QEXLog_LEVEL_STATUS_LOCAL, method, &QEX_LOG_CREATION_FAILURE_s, "reachable destination");
  }
  *multicastLocatorCount = mc;
  *unicastLocatorCount = uc;
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Groups

int COMMENDBeWriterService_removeRemoteReaderFromGroup(COMMENDBeGroupRW *g, const COMMENDBeRemoteReaderRW *rr,
                                                       const REDAWeakReference *readerWR) {
  // Takes the reader out of the group's ordered array and its counts, not out of readerList or
  // readerCount, which removeGroup handles. Multicast readers are not entered in the array, and
  // neither are readers beyond COMMEND_BEW_GROUP_READER_MAX. For those nothing is found and the
  // call succeeds without change.
  int32_t hole = -1;
  for (int32_t i = 0; i < g->listedReaderCount && i < COMMEND_BEW_GROUP_READER_MAX; ++i) {
    if (REDAWeakReference_compare(&g->readers[i], readerWR) == 0) {
      hole = i;
      break;
    }
  }
  if (hole < 0) return 1;
  // The order of the listed readers matters (those that expect inline QoS come first): the
  // entries behind the hole move up one place.
  for (int32_t i = hole; i + 1 < g->listedReaderCount; ++i) g->readers[i] = g->readers[i + 1];
  // The last place still holds a copy of its neighbour after the move, so it is cleared before the
  // count drops. From A, B, C with A removed, the array becomes B, C and an invalid reference,
  // with a count of 2.
  REDAWeakReference_setInvalid(&g->readers[g->listedReaderCount - 1]);
  --g->listedReaderCount;
  // Readers that expect inline QoS fill the first expectsInlineQosCount places, so the old
  // position alone tells whether the leaving reader was one of them. With a count of 1, removing
  // place 0 lowers it to 0, while removing place 2 leaves it.
  if (hole < g->expectsInlineQosCount) --g->expectsInlineQosCount;
  // The reader's filter index must still be the one it had as a listed reader. A caller that
  // clears the index has to do so after this call, or the filtered count would stay too high.
  if (rr->filterIndex != COMMEND_BEW_FILTER_INDEX_NONE && g->filteredReaderCount > 0) --g->filteredReaderCount;
  return 1;
}

// Takes one reader out of the group under the cursor and removes the group's record only when that
// was its last reader. The cursor must stand on the group, and the destination must still be held
// by the sender, since its locator is looked up for the listener. The caller releases the reader's
// reference to the destination afterwards.
int COMMENDBeWriterService_removeGroup(COMMENDBeWriterService *me, uint32_t writerObjectId,
                                       const COMMENDBeWriterRO *roWriter, COMMENDBeWriterRW *rwWriter,
                                       const COMMENDBeRemoteReaderRW *rr, const REDAWeakReference *readerWR,
                                       REDACursor *groupCursor, REDAWorker *worker) {
  const char *method = "COMMENDBeWriterService_removeGroup";
  const auto *key = static_cast<const COMMENDBeGroupKey *>(REDACursor_getKey(groupCursor));
  if (key == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDBeWriterLog_GET_KEY_s, "groupKey");
    return 0;
  }
  const COMMENDBeGroupKey k = *key;
  // Multicast groups count their readers downwards, so taking one away adds one: a group of two
  // goes from -2 to -1. Unicast groups go from 2 to 1. Zero means empty for both kinds.
  const int32_t step = k.isMulticast ? -1 : 1;
  auto *g = static_cast<COMMENDBeGroupRW *>(REDACursor_modifyReadWriteArea(groupCursor, nullptr));
  if (g == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, "rwGroup");
    return 0;
  }
  COMMENDBeWriterService_removeRemoteReaderFromGroup(g, rr, readerWR);
  // The reader's node leaves the group's list now, so that nothing walks to a reader that is gone.
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&g->readerList); n != nullptr; n = n->next) {
    if (REDAWeakReference_compare(&reinterpret_cast<COMMENDBeWriterReaderNode *>(n)->remoteReaderWR, readerWR) == 0) {
      REDAInlineList_removeNodeEA(&g->readerList, n);
      REDAFastBufferPool_returnBuffer(me->weakReferencePool, n);
      break;
    }
  }
  g->readerCount -= step;
  int ok = 1;
  if (g->readerCount != 0) {
    // The group keeps the smallest separation of its readers. If the leaving reader's value is
    // larger than the group's, it did not set that minimum and nothing changes. Otherwise it may
    // have been the one that set it, and the value has to be worked out again from the readers
    // that remain.
    if (QEXNtpTime_compare(g->minimumSeparation, rr->minimumSeparation) >= 0) {
      QEXNtpTime ms{};
      REDACursor_unfreezeReadWriteArea(groupCursor);
      if (!COMMENDBeWriterService_calculateMinMs(me, &ms, writerObjectId, &k.destination, worker)) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "calculateMinMs");
        ok = 0;
      } else {
        g->minimumSeparation = ms;
      }
    }
    if (ok && g->encapsulationId != COMMEND_BEW_ENCAPSULATION_NONE && --g->encapsulationMatchCount <= 0) {
      g->encapsulationMatchCount = 0;
      g->encapsulationId = COMMEND_BEW_ENCAPSULATION_NONE;
    }
    REDACursor_finishReadWriteArea(groupCursor);
    return ok;
  }
  // The agent was created with this group's reference in its storage, so it is taken away before
  // the record. If the dispatcher refuses, the record stays and the call fails, which keeps the
  // agent from outliving its group.
  if (roWriter->tokenBucket != nullptr && g->jobAgent != nullptr) {
    if (!QEXEventJobDispatcher_removeAgent(me->facade->jobDispatcher, g->jobAgent, worker)) {
      REDACursor_finishReadWriteArea(groupCursor);
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "remove job agent");
      return 0;
    }
    g->jobAgent = nullptr;
  }
  // Nodes still in the list belong to weakReferencePool and have to go back one by one. Removing
  // the record would drop the list head and with it the way to reach them.
  while (REDAInlineListNode *n = REDAInlineList_getFirst(&g->readerList)) {
    REDAInlineList_removeNodeEA(&g->readerList, n);
    REDAFastBufferPool_returnBuffer(me->weakReferencePool, n);
  }
  REDACursor_finishReadWriteArea(groupCursor);
  // The locator is read while the reference in the key can still be resolved, because the listener
  // below needs it. Failing here leaves the record in place.
  QEXNetioLocator locator{};
  if (!QEXNetioSender_getLocatorFromWR(me->facade->sender, &locator, &k.destination, worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "getLocatorFromWR");
    return 0;
  }
  if (!REDACursor_removeRecord(groupCursor, nullptr, nullptr)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_REMOVE_RECORD_FAILURE_s, GT);
    return 0;
  }
  // The listener hears of the deleted pair only after the record is gone, and only when the last
  // reader has left. It is the counterpart of onNewWriterLocatorPair, which assertRemoteReader
  // calls when it makes a group.
  COMMENDWriterStatusListener *sl = rwWriter->statusListener;
  if (sl != nullptr && sl->onDeletedWriterLocatorPair != nullptr) {
    sl->onDeletedWriterLocatorPair(sl, &roWriter->listenerStorage, writerObjectId, &locator, worker);
  }
  return 1;
}

// The record owns its transport buffer, so the buffer goes back to the writer's pool before the
// record is removed. Pointer and count are cleared in the same step, so the record does not refer
// to a returned buffer if the removal then fails.
int COMMENDBeWriterService_removeReaderGroup(COMMENDBeWriterService *, REDACursor *readerGroupCursor,
                                             const COMMENDBeWriterRO *roWriter) {
  const char *method = "COMMENDBeWriterService_removeReaderGroup";
  auto *rg = static_cast<COMMENDBeReaderGroupRW *>(REDACursor_modifyReadWriteArea(readerGroupCursor, nullptr));
  if (rg == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, RGT);
    return 0;
  }
  if (rg->transports != nullptr && roWriter->transportPluginPool != nullptr) {
    REDAFastBufferPool_returnBuffer(roWriter->transportPluginPool, rg->transports);
  }
  rg->transports = nullptr;
  rg->transportCount = 0;
  REDACursor_finishReadWriteArea(readerGroupCursor);
  if (!REDACursor_removeRecord(readerGroupCursor, nullptr, nullptr)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_REMOVE_RECORD_FAILURE_s, RGT);
    return 0;
  }
  return 1;
}

// Undoes one destination of a reader that goes on existing: first its place in the group, then its
// reader-group record, last its reference to the destination. The reference comes last because the
// message size and the locator are looked up through it. A missing group is an error here, while a
// missing reader-group record is accepted.
int COMMENDBeWriterService_unregisterRemoteReaderLocator(
    COMMENDBeWriterService *me, COMMENDBeRemoteReaderRW *rr, uint32_t writerObjectId, const COMMENDBeWriterRO *roWriter,
    COMMENDBeWriterRW *rwWriter, const MIGRtpsGuid *, const REDAWeakReference *destinationWR, int32_t isMulticast,
    REDACursor *remoteReaderCursor, REDACursor *groupCursor, REDACursor *readerGroupCursor, REDAWorker *worker) {
  const char *method = "COMMENDBeWriterService_unregisterRemoteReaderLocator";
  int32_t size = 0;
  if (!messageSizeOf(me, &size, *destinationWR, method, worker)) return 0;
  const COMMENDBeGroupKey k = groupKeyOf(writerObjectId, size, *destinationWR, isMulticast);
  if (!REDACursor_gotoKeyEqual(groupCursor, nullptr, &k)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "group not found\n");
    return 0;
  }
  // The group's array, its node list and the reader-group key all identify the reader by this weak
  // reference, so it is fetched from the reader cursor, which must stand on the reader's record.
  REDAWeakReference readerWR{};
  if (!REDACursor_getWeakReference(remoteReaderCursor, nullptr, &readerWR)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &LOG_GET_WR_FAILURE_s, "remoteWR\n");
    return 0;
  }
  if (!COMMENDBeWriterService_removeGroup(me, writerObjectId, roWriter, rwWriter, rr, &readerWR, groupCursor, worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &LOG_REMOVE_FAILURE_s, "group not found\n");
    return 0;
  }
  const COMMENDBeReaderGroupKey rk{writerObjectId, readerWR, *destinationWR};
  if (REDACursor_gotoKeyEqual(readerGroupCursor, nullptr, &rk) &&
      !COMMENDBeWriterService_removeReaderGroup(me, readerGroupCursor, roWriter)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "remove readerGroup record");
    return 0;
  }
  me->facade->removeDestination(me->facade, nullptr, destinationWR, worker);
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Assertion

namespace {

// One destination of the reader in this assertion: its reference, its locator, its transports
// and whether it is new for the reader.
struct Destination {
  REDAWeakReference wr;
  QEXNetioLocator locator;
  // Points into the caller's plugin array, at the entry of the chosen locator. Its index can
  // differ from that of this destination when an earlier locator was unreachable.
  COMMENDBeTransportPluginInfo *plugins;
  bool added;  // new for the reader in this call
  // Filled when the groups are made and used again when their encapsulation is set, so that both
  // steps build the same group key.
  int32_t size;
};

// What the two helpers below need from one call of assertRemoteReader. The pointers are borrowed:
// the writer's areas stay open in the caller while the context is in use, and nothing here is
// released by the helpers.
struct AssertContext {
  COMMENDBeWriterService *me;
  const COMMENDBeWriterRO *ro;
  COMMENDBeWriterRW *rw;
  uint32_t oid;
  const MIGRtpsGuid *guid;
  const char *method;
  REDAWorker *worker;
};

// Adds a destination for the locator through the sender; an unreachable one is reported and
// handed to the listener, whose refusal is the only failure. *reached tells whether it was added.
bool addDestination(AssertContext &c, const QEXNetioLocator &l, COMMENDBeTransportPluginInfo *plugins, bool multicast,
                    REDAWeakReference *out, bool *reached) {
  // The writer's transport priority and alias list go to the sender together with the locator. The
  // sender fills the plugin buffer and reports how many plugins it found; that count is cut to the
  // buffer's capacity below, so later loops do not run past the end.
  QEXNetioLocatorInfo info{};
  info.locator = l;
  info.transport_priority = c.rw->transportPriority;
  std::memcpy(info.aliasList, c.ro->aliasList, sizeof info.aliasList);
  int excess = 0, count = 0;
  *reached = QEXNetioSender_addDestination(c.me->facade->sender, &excess, &count,
                                           reinterpret_cast<ZOVA_Transport_Plugin **>(plugins->transports),
                                           plugins->transports != nullptr ? transportCapacity(c.ro) : 0, out, nullptr,
                                           &info, c.worker) != 0;
  if (*reached) {
    plugins->transportCount = count < transportCapacity(c.ro) ? count : transportCapacity(c.ro);
    return true;
  }
  plugins->transportCount = 0;
  QEXNetioConfigurator *configurator = c.me->facade->configurator;
  // This locator is skipped without a log entry or a call to the listener, as it is an expected
  // case and the reader can have other locators. The result is true with *reached false, so
  // destinationsOf simply moves on.
  if (!multicast && configurator != nullptr && QEXNetioConfigurator_isShmemTransport(configurator, l.kind)) {
    return true;  // a shared-memory locator of another host
  }
  COMMENDFacade_logUnreachableLocator(c.me->facade, SUB, c.method, "remote reader", c.guid, &l, info.aliasList,
                                      multicast);
  // The listener can turn an unreachable locator into a failure of the whole assertion by
  // returning zero. With no listener or no callback the locator is just left out.
  COMMENDWriterSampleListener *sl = c.rw->sampleListener;
  if (sl != nullptr && sl->onDestinationUnreachable != nullptr &&
      !sl->onDestinationUnreachable(sl, &c.ro->listenerStorage, c.guid, &l, c.worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, c.method, &QEX_LOG_ANY_FAILURE_s, "onDestinationUnreachable");
    return false;
  }
  return true;
}

// The destinations of chosen locators; a locator that is already a destination of the reader
// (among old) keeps it.
bool destinationsOf(AssertContext &c, const QEXNetioLocator *chosen, int32_t chosenCount,
                    COMMENDBeTransportPluginInfo *plugins, bool multicast, const REDAWeakReference *old,
                    const QEXNetioLocator *oldLocators, int32_t oldCount, Destination *out, int32_t *outCount,
                    bool *changed) {
  *outCount = 0;
  // For each chosen locator, looks for an equal old one first and asks the sender only for the
  // others. Adding a kept destination again would take a second reference to it, while the reader
  // releases one reference per destination when it leaves.
  for (int32_t i = 0; i < chosenCount; ++i) {
    int32_t kept = -1;
    for (int32_t j = 0; j < oldCount && kept < 0; ++j) {
      if (QEXNetioLocator_compare(&oldLocators[j], &chosen[i]) == 0) kept = j;
    }
    // The slot is counted only once the destination is known to be usable; otherwise the next
    // locator overwrites it. With three chosen locators and the second unreachable, out[0] goes
    // with plugins[0] and out[1] with plugins[2].
    Destination &d = out[*outCount];
    d.locator = chosen[i];
    d.plugins = &plugins[i];
    d.size = 0;
    if (kept >= 0) {
      d.wr = old[kept];
      d.added = false;
      // The sender was not asked, so the buffer for this locator holds no plugins. It stays owned
      // by the array and goes back to the pool at the end, while the existing reader-group record
      // keeps its own.
      plugins[i].transportCount = 0;
      ++*outCount;
      continue;
    }
    bool reached = false;
    if (!addDestination(c, chosen[i], &plugins[i], multicast, &d.wr, &reached)) return false;
    if (!reached) continue;
    // A new reader passes a null old array, so its first destinations are not logged as changes.
    // An existing reader passes its array even when it has no destinations, which is why the count
    // alone would not do.
    if (oldCount > 0 || old != nullptr) {
      logLocatorChange(c.method, chosen[i], c.ro->aliasList, multicast ? "added for" : "added to", *c.guid);
    }
    d.added = true;
    *changed = true;
    ++*outCount;
  }
  return true;
}

}  // namespace

// Creates the reader or brings an existing one up to date. Locators are chosen and turned into
// destinations, and old destinations no longer wanted are released. Then come the groups, the
// reader-group records and the encapsulation, in that order, because each step reads what the one
// before has stored. Asserting the same reader again must not count it twice, which the added flag
// and newHere take care of.
int COMMENDBeWriterService_assertRemoteReader(COMMENDWriterService *service, REDAWeakReference *remoteReaderWROut,
                                              int *alreadyExistedOut, const REDAWeakReference *writerWR, void *,
                                              const MIGRtpsGuid *remoteReaderGuid, const MIGRtpsGuid *, int32_t,
                                              const COMMENDPresReaderRef *, const COMMENDRemoteReaderProperty *slotProperty,
                                              REDAWorker *worker) {
  const char *method = "COMMENDBeWriterService_assertRemoteReader";
  COMMENDBeWriterService *me = asService(service);
  const auto *property = reinterpret_cast<const COMMENDBeRemoteReaderProperty *>(slotProperty);
  // The unicast and multicast lists must fit the fixed arrays as a whole. The session list is not
  // measured here, since the locator choice ignores what exceeds the limits.
  COMMEND_preconditionNoText(SUB, method,
                             me == nullptr || writerWR == nullptr || remoteReaderGuid == nullptr ||
                                 property == nullptr || worker == nullptr ||
                                 listSize(property->unicastLocators) > COMMEND_BEW_UNICAST_DESTINATION_MAX ||
                                 listSize(property->multicastLocators) > COMMEND_BEW_MULTICAST_DESTINATION_MAX,
                             return 0);
  REDACursor *readers =
      COMMENDBeWriterService_startCursor(me->remoteReaderCursor3, worker, method, RT, true);
  if (readers == nullptr) return 0;
  REDACursor *writers = COMMENDBeWriterService_startCursor(me->writerCursor3, worker, method, WT, false);
  REDACursor *groups = writers != nullptr ? COMMENDBeWriterService_startCursor(me->groupCursor3, worker, method, GT, false)
                                          : nullptr;
  REDACursor *readerGroups =
      groups != nullptr ? COMMENDBeWriterService_startCursor(me->readerGroupCursor, worker, method, RGT, false)
                        : nullptr;
  // Zeroed at the start so that the clean-up at the end can run from any exit: entries without a
  // buffer are passed over.
  COMMENDBeTransportPluginInfo unicastPlugins[COMMEND_BEW_UNICAST_DESTINATION_MAX] = {};
  COMMENDBeTransportPluginInfo multicastPlugins[COMMEND_BEW_MULTICAST_DESTINATION_MAX] = {};
  const COMMENDBeWriterRO *ro = nullptr;
  COMMENDBeWriterRW *rw = nullptr;
  int ok = 0;
  bool groupsLocked = false;
  // The loop body runs once. A break leaves for the common clean-up, which returns transport
  // buffers, closes the writer's area and finishes the cursors; an open reader or group area has
  // to be closed before the break.
  do {
    if (readerGroups == nullptr) break;
    if (!REDACursor_gotoWeakReference(writers, nullptr, writerWR)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_PRECONDITION);
      QEXLog_onPreconditionFailed();
      break;
    }
    // The writer's exclusive area is used for the reader, group and reader-group records created
    // below, so they come under the same lock as the writer they belong to.
    REDAExclusiveArea *ea = REDACursor_getRecordEA(writers);
    const auto *writerKey = static_cast<const uint32_t *>(REDACursor_getKey(writers));
    if (writerKey == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDBeWriterLog_GET_KEY_s, WT);
      break;
    }
    const uint32_t oid = *writerKey;
    ro = static_cast<const COMMENDBeWriterRO *>(REDACursor_getReadOnlyArea(writers));
    rw = static_cast<COMMENDBeWriterRW *>(REDACursor_modifyReadWriteArea(writers, nullptr));
    if (ro == nullptr || rw == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, WT);
      break;
    }
    QEXNetioLocator mcChosen[COMMEND_BEW_MULTICAST_DESTINATION_MAX] = {};
    QEXNetioLocator ucChosen[COMMEND_BEW_UNICAST_DESTINATION_MAX] = {};
    int32_t mcCount = 0, ucCount = 0;
    if (!COMMENDBeWriterService_calculateRemoteReaderLocatorsFromProperty(me, mcChosen, &mcCount, ucChosen, &ucCount,
                                                                          multicastPlugins, unicastPlugins, ro, rw,
                                                                          property, worker)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "calculate remote reader locators failed");
      break;
    }
    AssertContext c{me, ro, rw, oid, remoteReaderGuid, method, worker};
    const COMMENDBeRemoteReaderKey key{oid, *remoteReaderGuid};
    const bool existed = REDACursor_gotoKeyEqual(readers, nullptr, &key) != 0;
    COMMENDBeRemoteReaderRW *rr = nullptr;
    REDAWeakReference readerWR{};
    Destination mc[COMMEND_BEW_MULTICAST_DESTINATION_MAX] = {};
    Destination uc[COMMEND_BEW_UNICAST_DESTINATION_MAX] = {};
    int32_t mcDest = 0, ucDest = 0;
    bool changed = false;
    // Replaced by the reader's stored value if it already exists. The group step compares it with
    // the group's minimum and looks at it only for such a reader.
    QEXNtpTime oldMinimumSeparation = {QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};
    bool failed = false;
    // A new reader has no old destinations to compare with, so destinations of both kinds are made
    // at once. Both are stored, but only one kind gets groups further down: multicast if there is
    // any.
    if (!existed) {
      if (!destinationsOf(c, mcChosen, mcCount, multicastPlugins, true, nullptr, nullptr, 0, mc, &mcDest, &changed) ||
          !destinationsOf(c, ucChosen, ucCount, unicastPlugins, false, nullptr, nullptr, 0, uc, &ucDest, &changed)) {
        // The destinations made so far are given back: the reader does not exist.
        for (int32_t i = 0; i < mcDest; ++i) me->facade->removeDestination(me->facade, nullptr, &mc[i].wr, worker);
        for (int32_t i = 0; i < ucDest; ++i) me->facade->removeDestination(me->facade, nullptr, &uc[i].wr, worker);
        break;
      }
      const COMMENDBeRemoteReaderRO rro{property->expectsInlineQos};
      // The lookup above did not find this key, so a record that exists now is treated as an error
      // in the same way as a failed insertion. The destinations are given back because no reader
      // record holds them.
      int already = 0;
      auto *area = static_cast<COMMENDBeRemoteReaderRWArea *>(
          REDACursor_assertAndModifyReadWriteArea(readers, nullptr, &already, &readerWR, &key, &rro, ea));
      if (area == nullptr || already) {
        if (area != nullptr) REDACursor_finishReadWriteArea(readers);
        for (int32_t i = 0; i < mcDest; ++i) me->facade->removeDestination(me->facade, nullptr, &mc[i].wr, worker);
        for (int32_t i = 0; i < ucDest; ++i) me->facade->removeDestination(me->facade, nullptr, &uc[i].wr, worker);
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ASSERT_FAILURE_s, RT);
        break;
      }
      // The area holds the reader's data and its statistics side by side, and the statistics
      // pointer refers to the second part of that same area. It has to be set after the zeroing.
      // References are then marked invalid explicitly instead of relying on zeros to mean none.
      std::memset(static_cast<void *>(area), 0, sizeof *area);
      rr = &area->rw;
      rr->statistics = &area->stats;
      for (REDAWeakReference &r : rr->unicastGroups) REDAWeakReference_setInvalid(&r);
      for (REDAWeakReference &r : rr->unicastDestinations) REDAWeakReference_setInvalid(&r);
      for (REDAWeakReference &r : rr->multicastDestinations) REDAWeakReference_setInvalid(&r);
      rr->filterIndex = COMMEND_BEW_FILTER_INDEX_NONE;
      for (int32_t i = 0; i < mcDest; ++i) rr->multicastDestinations[i] = mc[i].wr;
      rr->multicastDestinationCount = mcDest;
      for (int32_t i = 0; i < ucDest; ++i) rr->unicastDestinations[i] = uc[i].wr;
      rr->unicastDestinationCount = ucDest;
    } else {
      rr = static_cast<COMMENDBeRemoteReaderRW *>(REDACursor_modifyReadWriteArea(readers, nullptr));
      if (rr == nullptr) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ASSERT_FAILURE_s, RT);
        break;
      }
      if (!REDACursor_getWeakReference(readers, nullptr, &readerWR)) {
        REDACursor_finishReadWriteArea(readers);
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "get remoteWR failed");
        break;
      }
      // Kept before the new value is stored, because the groups need to know whether this reader
      // was the one that set their minimum.
      oldMinimumSeparation = rr->minimumSeparation;
      // The locators of the reader's current destinations.
      QEXNetioLocator oldMc[COMMEND_BEW_MULTICAST_DESTINATION_MAX] = {};
      QEXNetioLocator oldUc[COMMEND_BEW_UNICAST_DESTINATION_MAX] = {};
      // Destinations are stored as references, so their locators are fetched from the sender to
      // compare them with the chosen ones. If one cannot be resolved the update stops before
      // anything about the reader has changed.
      for (int32_t i = 0; i < rr->multicastDestinationCount && !failed; ++i) {
        failed = !QEXNetioSender_getLocatorFromWR(me->facade->sender, &oldMc[i], &rr->multicastDestinations[i], worker);
      }
      for (int32_t i = 0; i < rr->unicastDestinationCount && !failed; ++i) {
        failed = !QEXNetioSender_getLocatorFromWR(me->facade->sender, &oldUc[i], &rr->unicastDestinations[i], worker);
      }
      if (failed) {
        REDACursor_finishReadWriteArea(readers);
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "getLocatorFromWR");
        break;
      }
      if (!REDACursor_lockTable(groups, nullptr)) {
        REDACursor_finishReadWriteArea(readers);
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_LOCK_FAILURE_s, GT);
        break;
      }
      groupsLocked = true;
      // Example for the unicast call below: a reader with destinations A and B is now chosen B and
      // C. B is kept with its old reference, C is added, and A is found missing by release, which
      // drops it. The reader then holds B and C, in the order of the new locators.
      if (!destinationsOf(c, mcChosen, mcCount, multicastPlugins, true, rr->multicastDestinations, oldMc,
                          rr->multicastDestinationCount, mc, &mcDest, &changed)) {
        REDACursor_finishReadWriteArea(readers);
        break;
      }
      // With a multicast destination, the reader keeps no unicast one.
      if (mcDest == 0 &&
          !destinationsOf(c, ucChosen, ucCount, unicastPlugins, false, rr->unicastDestinations, oldUc,
                          rr->unicastDestinationCount, uc, &ucDest, &changed)) {
        REDACursor_finishReadWriteArea(readers);
        break;
      }
      if (ucDest != rr->unicastDestinationCount && QEXLog_gate(&COMMENDLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL)) {
        COMMEND_log(SUB, QEXLog_LEVEL_STATUS_LOCAL, method, &LOG_LOCATORS_CHANGED_sxxxx, method,
                    remoteReaderGuid->prefix.hostId, remoteReaderGuid->prefix.appId,
                    remoteReaderGuid->prefix.instanceId, remoteReaderGuid->objectId);
        changed = true;
      }
      // The destinations the reader gives up: it leaves their groups and reader groups, and its
      // reference to the destination is released.
      auto release = [&](const REDAWeakReference *olds, const QEXNetioLocator *oldLocators, int32_t oldCount,
                         const Destination *news, int32_t newCount, int32_t multicast) {
        // Old destinations are matched with the new ones by reference, which works because
        // destinationsOf copies the old reference for a kept locator. When the reader now has a
        // multicast destination, newCount is 0 for the unicast call and all its old unicast
        // destinations are released.
        for (int32_t i = 0; i < oldCount; ++i) {
          bool keptNow = false;
          for (int32_t j = 0; j < newCount && !keptNow; ++j) keptNow = sameDestination(news[j].wr, olds[i]);
          if (keptNow) continue;
          logLocatorChange(method, oldLocators[i], ro->aliasList, "deleted for", *remoteReaderGuid);
          changed = true;
          int32_t size = 0;
          if (!messageSizeOf(me, &size, olds[i], method, worker)) return false;
          const COMMENDBeGroupKey gk = groupKeyOf(oid, size, olds[i], multicast);
          // Locked while the groups table is already locked, the same order as in the later steps
          // of this method. Taking the two tables the other way round in one place would open the
          // door to a deadlock.
          if (!REDACursor_lockTable(readerGroups, nullptr)) {
            COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_LOCK_FAILURE_s, RGT);
            return false;
          }
          bool done = true;
          if (REDACursor_gotoKeyEqual(groups, nullptr, &gk)) {
            done = COMMENDBeWriterService_unregisterRemoteReaderLocator(me, rr, oid, ro, rw, remoteReaderGuid, &olds[i],
                                                                       multicast, readers, groups, readerGroups,
                                                                       worker) != 0;
            if (!done) COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s,
                                   "unregister remote reader locators");
          } else {
            // Reached for a destination without a group, such as the unicast ones of a reader
            // first asserted with both kinds. There is no membership to undo, but the reference
            // still has to be released.
            me->facade->removeDestination(me->facade, nullptr, &olds[i], worker);
          }
          REDACursor_unlockTable(readerGroups);
          if (!done) return false;
        }
        return true;
      };
      if (!release(rr->multicastDestinations, oldMc, rr->multicastDestinationCount, mc, mcDest, 1) ||
          !release(rr->unicastDestinations, oldUc, rr->unicastDestinationCount, uc, ucDest, 0)) {
        REDACursor_finishReadWriteArea(readers);
        break;
      }
      // The arrays are emptied before they are filled, so a shorter new list leaves no stale
      // reference behind its end. The unicast group references are set again by the group loop,
      // and stay invalid for a multicast reader.
      for (REDAWeakReference &r : rr->unicastGroups) REDAWeakReference_setInvalid(&r);
      for (REDAWeakReference &r : rr->multicastDestinations) REDAWeakReference_setInvalid(&r);
      for (REDAWeakReference &r : rr->unicastDestinations) REDAWeakReference_setInvalid(&r);
      for (int32_t i = 0; i < mcDest; ++i) rr->multicastDestinations[i] = mc[i].wr;
      rr->multicastDestinationCount = mcDest;
      for (int32_t i = 0; i < ucDest; ++i) rr->unicastDestinations[i] = uc[i].wr;
      rr->unicastDestinationCount = ucDest;
      // Unlocked so that the lock below is taken the same way for new and existing readers.
      REDACursor_unlockTable(groups);
      groupsLocked = false;
    }
    // Both results are written before the groups are handled, so they may be set even when the
    // call later returns 0.
    if (remoteReaderWROut != nullptr) *remoteReaderWROut = readerWR;
    if (alreadyExistedOut != nullptr) *alreadyExistedOut = existed ? 1 : 0;

    // Every assertion: the reader's filter and security data, fresh statistics.
    rr->minimumSeparation = property->minimumSeparation;
    std::memcpy(rr->contentFilterSignature, property->contentFilterSignature, sizeof rr->contentFilterSignature);
    rr->secureEndpoint = property->secureEndpoint;
    MIGGeneratorSecureReceivers_addRemoteEndpoint(&rw->secureReceivers, &rr->secureEndpoint);
    COMMENDMatchedSubscriptionStats_initialize(rr->statistics);
    // The unchanged marker leaves an existing reader's filter index alone. For a new reader it
    // leaves the none value set when the record was made.
    if (property->filterIndex != COMMEND_BEW_FILTER_INDEX_UNCHANGED) rr->filterIndex = property->filterIndex;
    if (!REDACursor_lockTable(groups, nullptr)) {
      REDACursor_finishReadWriteArea(readers);
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_LOCK_FAILURE_s, GT);
      break;
    }
    groupsLocked = true;
    // One kind serves the reader: with a multicast destination its unicast ones get no groups
    // here. forEachReaderGroup makes the same choice from the same count, and the two have to
    // agree for the removal to find the groups.
    const bool multicast = rr->multicastDestinationCount > 0;
    Destination *dests = multicast ? mc : uc;
    const int32_t destCount = multicast ? mcDest : ucDest;
    const int32_t step = multicast ? -1 : 1;
    // Read from the record and not from the property, because the read-only part is written when
    // the record is created. A later assertion with another inline QoS setting does not change it,
    // so the reader's place in the groups' arrays stays right.
    const COMMENDBeRemoteReaderRO *rro = static_cast<const COMMENDBeRemoteReaderRO *>(REDACursor_getReadOnlyArea(readers));
    const bool expectsInlineQos = rro != nullptr && rro->expectsInlineQos != 0;

    // The groups of the reader's destinations.
    for (int32_t i = 0; i < destCount && !failed; ++i) {
      Destination &d = dests[i];
      if (!messageSizeOf(me, &d.size, d.wr, method, worker)) {
        failed = true;
        break;
      }
      // True when the reader joins this destination now. For a kept destination it is false, and
      // the reader count, the array and the node list are left as they are.
      const bool newHere = !existed || d.added;
      const COMMENDBeGroupKey gk = groupKeyOf(oid, d.size, d.wr, multicast ? 1 : 0);
      int groupExisted = 0;
      REDAWeakReference groupWR{};
      auto *area = static_cast<COMMENDBeGroupRWArea *>(
          REDACursor_assertAndModifyReadWriteArea(groups, nullptr, &groupExisted, &groupWR, &gk, nullptr, ea));
      if (area == nullptr) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ASSERT_FAILURE_s, GT);
        failed = true;
        break;
      }
      rw->destinationGroupMade = 1;
      COMMENDBeGroupRW *g = &area->rw;
      QEXNetioLocator groupLocator{};
      bool destinationNew = false;
      if (groupExisted) {
        // A smaller separation lowers the group's minimum directly. If the reader's old value
        // equalled the minimum, the reader may have been holding it down, so it is worked out
        // again. Example: with readers at 10 and 50 and a group value of 10, raising the first to
        // 100 must not leave 10 in place.
        if (QEXNtpTime_compare(rr->minimumSeparation, g->minimumSeparation) < 0) {
          g->minimumSeparation = rr->minimumSeparation;
        } else if (existed && QEXNtpTime_compare(oldMinimumSeparation, g->minimumSeparation) == 0) {
          QEXNtpTime ms{};
          REDACursor_unfreezeReadWriteArea(readers);
          if (!COMMENDBeWriterService_calculateMinMs(me, &ms, oid, &d.wr, worker)) {
            COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "calculateMinMs");
            REDACursor_finishReadWriteArea(groups);
            failed = true;
            break;
          }
          g->minimumSeparation = ms;
        }
        if (newHere) g->readerCount += step;
      } else {
        // The statistics pointer refers into the group's own area, as with the reader, so it
        // follows the zeroing. The count starts at 1 for unicast and -1 for multicast, the joining
        // reader included.
        std::memset(static_cast<void *>(area), 0, sizeof *area);
        g->statistics = &area->stats;
        g->minimumSeparation = rr->minimumSeparation;
        g->lastSentTimestamp = {QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};
        g->readerCount = step;
        for (REDAWeakReference &r : g->readers) REDAWeakReference_setInvalid(&r);
        REDAInlineList_init(&g->readerList);
        g->encapsulationId = COMMEND_BEW_ENCAPSULATION_NONE;
        REDAWeakReference_setInvalid(&g->singleReader);
        // With a token bucket, the group gets its own job agent. The agent's storage is a plain
        // byte array, so the service pointer and the group's weak reference are copied in as
        // bytes; together they must fit in it. removeGroup takes the agent away again under the
        // same condition.
        if (ro->tokenBucket != nullptr) {
          QEXEventJobDispatcherParam storage;
          std::memset(&storage, 0, sizeof storage);
          const COMMENDBeWriterAgentStorage s{me, groupWR};
          std::memcpy(storage.octet, &s, sizeof s);
          const int32_t agentValue = 0;
          g->jobAgent = QEXEventJobDispatcher_assertAgent(
              me->facade->jobDispatcher, static_cast<QEXEventJobDispatcherTokenBucket *>(ro->tokenBucket),
              static_cast<QEXEventJobDispatcherThread *>(ro->asynchPubThread), &COMMENDBeWriterService_agentFunction,
              &storage, &agentValue, worker);
          // The group was made a moment ago and has no other reader, so its record is removed
          // again instead of staying without an agent.
          if (g->jobAgent == nullptr) {
            REDACursor_finishReadWriteArea(groups);
            REDACursor_removeRecord(groups, nullptr, nullptr);
            COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "assert job agent");
            failed = true;
            break;
          }
        }
        if (!QEXNetioSender_getLocatorFromWR(me->facade->sender, &groupLocator, &d.wr, worker)) {
          REDACursor_finishReadWriteArea(groups);
          COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "getLocatorFromWR");
          failed = true;
          break;
        }
        destinationNew = true;
      }
      if (newHere && !multicast) {
        // A full array does not stop the reader from joining: it is still counted in readerCount
        // and gets a node in readerList, but listedReaderCount stays behind. The test also keeps
        // the shift below within bounds, since it writes to index listedReaderCount.
        if (g->listedReaderCount < COMMEND_BEW_GROUP_READER_MAX) {
          if (expectsInlineQos) {
            // A reader that expects inline QoS goes to the front and the others move back one
            // place. Inserting A before P and Q gives A, P, Q and an inline count of 1, so the
            // count still marks the end of the first part. Other readers are added at the back.
            for (int32_t k = g->listedReaderCount; k > 0; --k) g->readers[k] = g->readers[k - 1];
            g->readers[0] = readerWR;
            ++g->expectsInlineQosCount;
          } else {
            g->readers[g->listedReaderCount] = readerWR;
          }
          ++g->listedReaderCount;
          if (rr->filterIndex != COMMEND_BEW_FILTER_INDEX_NONE) ++g->filteredReaderCount;
        }
        // The node carries the reader's reference in the group's list, which has no fixed limit
        // unlike the array. It comes from the service's pool and returns there in removeGroup.
        auto *node = static_cast<COMMENDBeWriterReaderNode *>(REDAFastBufferPool_getBuffer(me->weakReferencePool));
        if (node == nullptr) {
          REDACursor_finishReadWriteArea(groups);
          COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_GET_FAILURE_s, "weak reference node");
          failed = true;
          break;
        }
        REDAInlineListNode_init(&node->node);
        node->remoteReaderWR = readerWR;
        REDAInlineList_addNodeToBackEA(&g->readerList, &node->node);
      }
      REDACursor_finishReadWriteArea(groups);
      // Stored under the index of the destination, so that the group, destination and
      // encapsulation arrays of the reader line up.
      if (!multicast) rr->unicastGroups[i] = groupWR;
      // Called after the group's area is closed, and only when this assertion created the group.
      // Another reader joining an existing group does not report the locator again.
      COMMENDWriterStatusListener *sl = rw->statusListener;
      if (destinationNew && sl != nullptr && sl->onNewWriterLocatorPair != nullptr) {
        sl->onNewWriterLocatorPair(sl, &ro->listenerStorage, oid, &groupLocator, worker);
      }
    }

    // The reader-group records: the transports that reach each destination, and the reader's
    // encapsulations there. A kept destination keeps the transports its record already has.
    if (!failed && !REDACursor_lockTable(readerGroups, nullptr)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_LOCK_FAILURE_s, RGT);
      failed = true;
    }
    for (int32_t i = 0; i < destCount && !failed; ++i) {
      Destination &d = dests[i];
      const COMMENDBeReaderGroupKey rk{oid, readerWR, d.wr};
      int rgExisted = 0;
      auto *rg = static_cast<COMMENDBeReaderGroupRW *>(
          REDACursor_assertAndModifyReadWriteArea(readerGroups, nullptr, &rgExisted, nullptr, &rk, nullptr, ea));
      if (rg == nullptr) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ASSERT_FAILURE_s, RGT);
        failed = true;
        break;
      }
      if (!rgExisted) std::memset(static_cast<void *>(rg), 0, sizeof *rg);
      // The plugin buffer moves from the local array to the record. Any buffer the record had goes
      // back first, and the owned mark is cleared so that the clean-up does not return the same
      // buffer a second time. Skipping this for a kept destination matters, because its local
      // buffer was not filled.
      if (d.added || !rgExisted) {
        if (rg->transports != nullptr) REDAFastBufferPool_returnBuffer(ro->transportPluginPool, rg->transports);
        rg->transports = d.plugins->transports;
        rg->transportCount = d.plugins->transportCount;
        d.plugins->owned = 0;  // the record owns the buffer now
        if (rg->transports == nullptr) rg->transportCount = 0;
      }
      // The encapsulations are written on each assertion, for kept destinations too, so a reader
      // can change them without changing its locator. The count is limited to the size of the
      // array.
      rg->encapsulationCount = static_cast<int32_t>(d.locator.encapsulationCount) <
                                       QEX_NETIO_LOCATOR_ENCAPSULATION_COUNT_MAX
                                   ? static_cast<int32_t>(d.locator.encapsulationCount)
                                   : QEX_NETIO_LOCATOR_ENCAPSULATION_COUNT_MAX;
      for (int32_t k = 0; k < rg->encapsulationCount; ++k) rg->encapsulationIds[k] = d.locator.encapsulation[k];
      REDACursor_finishReadWriteArea(readerGroups);
    }

    // The encapsulation of each group.
    for (int32_t i = 0; i < destCount && !failed; ++i) {
      Destination &d = dests[i];
      const bool newHere = !existed || d.added;
      const COMMENDBeReaderGroupKey rk{oid, readerWR, d.wr};
      // A copy of the reader's own record, taken so that the table can be walked by the recount.
      // If the record cannot be read the copy stays empty, lists nothing, and the reader ends up
      // without an encapsulation here.
      COMMENDBeReaderGroupRW mine{};
      if (REDACursor_gotoKeyEqual(readerGroups, nullptr, &rk)) {
        if (const auto *p = static_cast<const COMMENDBeReaderGroupRW *>(
                REDACursor_modifyReadWriteArea(readerGroups, nullptr))) {
          mine = *p;
          REDACursor_finishReadWriteArea(readerGroups);
        }
      }
      const COMMENDBeGroupKey gk = groupKeyOf(oid, d.size, d.wr, multicast ? 1 : 0);
      if (!REDACursor_gotoKeyEqual(groups, nullptr, &gk)) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_GOTO_KEY_FAILURE_s, "groupKey");
        failed = true;
        break;
      }
      auto *g = static_cast<COMMENDBeGroupRW *>(REDACursor_modifyReadWriteArea(groups, nullptr));
      if (g == nullptr) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ASSERT_FAILURE_s, GT);
        failed = true;
        break;
      }
      bool found = false;
      // A group without a choice takes the first id, in the reader's order, that the writer offers
      // on a transport reaching this destination. If the reader lists 7 and 1 and the writer
      // offers just 1 there, the group gets 1 with a match count of 1.
      if (g->encapsulationId == COMMEND_BEW_ENCAPSULATION_NONE) {
        for (int32_t k = 0; k < mine.encapsulationCount && !found; ++k) {
          if (offeredOn(ro, mine.encapsulationIds[k], mine.transports, mine.transportCount)) {
            g->encapsulationId = mine.encapsulationIds[k];
            g->encapsulationMatchCount = 1;
            found = true;
          }
        }
      } else if (lists(mine, g->encapsulationId)) {
        // Each reader supports the choice once per destination, however often it is asserted.
        if (newHere) ++g->encapsulationMatchCount;
        found = true;
      } else {
        // This reader cannot take the present choice, so one that suits all readers of the
        // destination is looked for. The recount already includes this reader, which is why the
        // count is not raised here.
        if (!recountEncapsulation(g, oid, d.wr, readerGroups)) {
          REDACursor_finishReadWriteArea(groups);
          COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, RGT);
          failed = true;
          break;
        }
        found = lists(mine, g->encapsulationId);
      }
      // Finding no encapsulation does not fail the assertion by itself. The reader is marked as
      // having none for this destination, and the locator is reported to the listener, which may
      // refuse it and so cause the failure.
      if (!found) {
        if (!multicast) {
          rr->unicastEncapsulationIds[i] = COMMEND_BEW_ENCAPSULATION_NONE;
          rr->unicastEncapsulationIndexes[i] = 0;
        }
        COMMENDWriterSampleListener *sl = rw->sampleListener;
        if (sl != nullptr && sl->onDestinationUnreachable != nullptr &&
            !sl->onDestinationUnreachable(sl, &ro->listenerStorage, remoteReaderGuid, &d.locator, worker)) {
          REDACursor_finishReadWriteArea(groups);
          COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "onDestinationUnreachable");
          failed = true;
          break;
        }
      } else {
        // With one supporter, that supporter is this reader. It is remembered so that a later
        // recount can start from its list.
        if (g->encapsulationMatchCount == 1) g->singleReader = readerWR;
        if (!multicast) {
          rr->unicastEncapsulationIds[i] = g->encapsulationId;
          rr->unicastEncapsulationIndexes[i] = writerEncapsulationIndex(ro, g->encapsulationId);
        }
      }
      REDACursor_finishReadWriteArea(groups);
    }
    if (!failed) REDACursor_unlockTable(readerGroups);
    REDACursor_finishReadWriteArea(readers);
    ok = failed ? 0 : 1;
  } while (false);
  if (ro != nullptr) {
    // Goes through the whole arrays, not just the used entries. What is still owned here belongs
    // to kept or unreachable locators, or to a call that failed before the buffers were handed
    // over.
    returnTransports(ro, unicastPlugins, COMMEND_BEW_UNICAST_DESTINATION_MAX);
    returnTransports(ro, multicastPlugins, COMMEND_BEW_MULTICAST_DESTINATION_MAX);
  }
  if (rw != nullptr) REDACursor_finishReadWriteArea(writers);
  (void)groupsLocked;
  if (readerGroups != nullptr) REDACursor_finish(readerGroups);
  if (groups != nullptr) REDACursor_finish(groups);
  if (writers != nullptr) REDACursor_finish(writers);
  REDACursor_finish(readers);
  return ok;
}

// ---------------------------------------------------------------------------------------------
// Removal and filters

namespace {

// The groups of a reader's destinations of its kind, each visited with the group cursor on it.
template <typename F>
bool forEachReaderGroup(COMMENDBeWriterService *me, uint32_t oid, const COMMENDBeRemoteReaderRW *rr,
                        REDACursor *groups, const char *method, REDAWorker *worker, F f) {
  // Uses multicast destinations if there are any, otherwise unicast, matching the choice made when
  // the groups were built. The callback may remove the group under the cursor, because the next
  // round looks up its own key afresh. A missing group or a false from the callback ends the walk
  // with false.
  const bool multicast = rr->multicastDestinationCount > 0;
  const REDAWeakReference *dests = multicast ? rr->multicastDestinations : rr->unicastDestinations;
  const int32_t count = multicast ? rr->multicastDestinationCount : rr->unicastDestinationCount;
  for (int32_t i = 0; i < count; ++i) {
    int32_t size = 0;
    if (!messageSizeOf(me, &size, dests[i], method, worker)) return false;
    const COMMENDBeGroupKey gk = groupKeyOf(oid, size, dests[i], multicast ? 1 : 0);
    if (!REDACursor_gotoKeyEqual(groups, nullptr, &gk)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_GOTO_KEY_FAILURE_s, GT);
      return false;
    }
    if (!f()) return false;
  }
  return true;
}

// Builds the key text for error messages. Five 32-bit values take at most ten characters each and
// the four separators two each, 58 in all, so the 80-byte buffers of the callers have room for it
// and the terminator.
void keyText(char *text, size_t size, uint32_t oid, const MIGRtpsGuid &g) {
  std::snprintf(text, size, "%#x, %#X, %#X, %#X, %#X", oid, g.prefix.hostId, g.prefix.appId, g.prefix.instanceId,
                g.objectId);
}

}  // namespace

// Removes the reader's record first, then its place in the groups, then its reader-group records,
// and last its references to the destinations. The references go last because the group keys and
// the deleted locator are worked out through them. A copy of the reader's data carries the method
// through the steps after the record is gone.
int COMMENDBeWriterService_removeRemoteReader(COMMENDWriterService *service, uint32_t writerObjectId,
                                              const MIGRtpsGuid *remoteReaderGuid, REDAWorker *worker) {
  const char *method = "COMMENDBeWriterService_removeRemoteReader";
  COMMENDBeWriterService *me = asService(service);
  COMMEND_preconditionNoText(SUB, method, me == nullptr || remoteReaderGuid == nullptr || worker == nullptr, return 0);
  REDACursor *writers = COMMENDBeWriterService_startCursor(me->writerCursor3, worker, method, WT, false);
  if (writers == nullptr) return 0;
  REDACursor *readers = nullptr, *groups = nullptr, *readerGroups = nullptr;
  int ok = 0;
  COMMENDBeRemoteReaderRW rr{};
  bool haveReader = false;
  do {
    if (!REDACursor_gotoKeyEqual(writers, nullptr, &writerObjectId)) {
      char text[16];
      std::snprintf(text, sizeof text, "%#X", writerObjectId);
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_GOTO_KEY_FAILURE_s, text);
      break;
    }
    const auto *ro = static_cast<const COMMENDBeWriterRO *>(REDACursor_getReadOnlyArea(writers));
    if (ro == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_GET_FAILURE_s, WT);
      break;
    }
    readers = COMMENDBeWriterService_startCursor(me->remoteReaderCursor3, worker, method, RT, true);
    if (readers == nullptr) break;
    const COMMENDBeRemoteReaderKey key{writerObjectId, *remoteReaderGuid};
    if (!REDACursor_gotoKeyEqual(readers, nullptr, &key)) {
      char text[80];
      keyText(text, sizeof text, writerObjectId, *remoteReaderGuid);
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_GOTO_KEY_FAILURE_s, text);
      break;
    }
    auto *area = static_cast<COMMENDBeRemoteReaderRW *>(REDACursor_modifyReadWriteArea(readers, nullptr));
    if (area == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, RT);
      break;
    }
    rr = *area;  // the reader's data stays at hand after its record is gone
    haveReader = true;
    REDACursor_finishReadWriteArea(readers);
    // Has to be taken before the record is removed, as the cursor can no longer give it
    // afterwards. The groups and the reader-group records know the reader by this reference.
    REDAWeakReference readerWR{};
    if (!REDACursor_getWeakReference(readers, nullptr, &readerWR)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "failed to get remoteWR");
      break;
    }
    auto *rw = static_cast<COMMENDBeWriterRW *>(REDACursor_modifyReadWriteArea(writers, nullptr));
    if (rw == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "Modify writer RW area");
      break;
    }
    MIGGeneratorSecureReceivers_removeRemoteEndpoint(&rw->secureReceivers, &rr.secureEndpoint);
    REDACursor_finishReadWriteArea(writers);
    if (!REDACursor_removeRecord(readers, nullptr, nullptr)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_REMOVE_RECORD_FAILURE_s, RT);
      break;
    }
    groups = COMMENDBeWriterService_startCursor(me->groupCursor3, worker, method, GT, true);
    if (groups == nullptr) break;
    // The writer's area is opened anew for each group and closed again before the result is
    // examined, so a failed removal does not leave it open. removeGroup needs it for the status
    // listener.
    const bool leftGroups = forEachReaderGroup(me, writerObjectId, &rr, groups, method, worker, [&] {
      auto *wrw = static_cast<COMMENDBeWriterRW *>(REDACursor_modifyReadWriteArea(writers, nullptr));
      if (wrw == nullptr) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "Modify RW area");
        return false;
      }
      REDACursor_unfreezeReadWriteArea(writers);
      const int removed =
          COMMENDBeWriterService_removeGroup(me, writerObjectId, ro, wrw, &rr, &readerWR, groups, worker);
      REDACursor_finishReadWriteArea(writers);
      if (!removed) COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &LOG_REMOVE_FAILURE_s, "group");
      return removed != 0;
    });
    if (!leftGroups) break;
    readerGroups = COMMENDBeWriterService_startCursor(me->readerGroupCursor, worker, method, RGT, true);
    if (readerGroups == nullptr) break;
    // Starts at the reader's part of the writer's records, with an invalid destination as the
    // lowest point. The walk ends at the first key of another writer, and records of other readers
    // met on the way are passed over.
    COMMENDBeReaderGroupKey first{};
    first.writerOid = writerObjectId;
    first.remoteReader = readerWR;
    REDAWeakReference_setInvalid(&first.destination);
    bool failed = false;
    for (int more = REDACursor_gotoKeyLargerOrEqual(readerGroups, nullptr, &first); more;
         more = REDACursor_gotoNext(readerGroups)) {
      const auto *k = static_cast<const COMMENDBeReaderGroupKey *>(REDACursor_getKey(readerGroups));
      if (k == nullptr) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_GET_FAILURE_s, RGT);
        failed = true;
        break;
      }
      if (k->writerOid != writerObjectId) break;
      if (!sameDestination(k->remoteReader, readerWR)) continue;
      if (!COMMENDBeWriterService_removeReaderGroup(me, readerGroups, ro)) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &LOG_REMOVE_FAILURE_s, "readerGroup record");
        failed = true;
        break;
      }
    }
    if (failed) break;
    ok = 1;
  } while (false);
  if (haveReader) {
    // The reader's references to its destinations are released whatever else failed.
    for (int32_t i = 0; i < rr.multicastDestinationCount; ++i) {
      me->facade->removeDestination(me->facade, nullptr, &rr.multicastDestinations[i], worker);
    }
    // Both kinds are released even though only one of them had groups, because a reader first
    // asserted with both holds a reference to each.
    for (int32_t i = 0; i < rr.unicastDestinationCount; ++i) {
      me->facade->removeDestination(me->facade, nullptr, &rr.unicastDestinations[i], worker);
    }
  }
  if (readerGroups != nullptr) REDACursor_finish(readerGroups);
  if (groups != nullptr) REDACursor_finish(groups);
  if (readers != nullptr) REDACursor_finish(readers);
  REDACursor_finish(writers);
  return ok;
}

// Takes the reader out of the ordered arrays of its groups and clears its filter index. Its
// record, its nodes, the groups' reader counts and its destinations stay, so it remains matched.
// Repeating the call does no harm: a reader that is no longer listed is left alone.
int COMMENDBeWriterService_invalidateRemoteReaderFilter(COMMENDWriterService *service, uint32_t writerObjectId,
                                                        const MIGRtpsGuid *remoteReaderGuid, REDAWorker *worker) {
  const char *method = "COMMENDBeWriterService_invalidateRemoteReaderFilter";
  COMMENDBeWriterService *me = asService(service);
  COMMEND_preconditionNoText(SUB, method, me == nullptr || remoteReaderGuid == nullptr || worker == nullptr, return 0);
  REDACursor *readers = COMMENDBeWriterService_startCursor(me->remoteReaderCursor, worker, method, RT, true);
  if (readers == nullptr) return 0;
  REDACursor *groups = nullptr;
  int ok = 0;
  COMMENDBeRemoteReaderRW *rr = nullptr;
  do {
    const COMMENDBeRemoteReaderKey key{writerObjectId, *remoteReaderGuid};
    if (!REDACursor_gotoKeyEqual(readers, nullptr, &key)) {
      char text[80];
      keyText(text, sizeof text, writerObjectId, *remoteReaderGuid);
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_GOTO_KEY_FAILURE_s, text);
      break;
    }
    rr = static_cast<COMMENDBeRemoteReaderRW *>(REDACursor_modifyReadWriteArea(readers, nullptr));
    if (rr == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, RT);
      break;
    }
    REDAWeakReference readerWR{};
    if (!REDACursor_getWeakReference(readers, nullptr, &readerWR)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "failed to get remoteWR");
      break;
    }
    groups = COMMENDBeWriterService_startCursor(me->groupCursor, worker, method, GT, true);
    if (groups == nullptr) break;
    const bool done = forEachReaderGroup(me, writerObjectId, rr, groups, method, worker, [&] {
      auto *g = static_cast<COMMENDBeGroupRW *>(REDACursor_modifyReadWriteArea(groups, nullptr));
      if (g == nullptr) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, GT);
        return false;
      }
      COMMENDBeWriterService_removeRemoteReaderFromGroup(g, rr, &readerWR);
      REDACursor_finishReadWriteArea(groups);
      return true;
    });
    if (!done) break;
    // Cleared after the groups are done, because removeRemoteReaderFromGroup reads the index to
    // decide whether to lower the filtered count. If a group fails, the index keeps its old value.
    rr->filterIndex = COMMEND_BEW_FILTER_INDEX_NONE;
    ok = 1;
  } while (false);
  if (rr != nullptr) REDACursor_finishReadWriteArea(readers);
  if (groups != nullptr) REDACursor_finish(groups);
  REDACursor_finish(readers);
  return ok;
}

// Lists the locators of the writer's groups and reports how many there are, which may exceed the
// number stored. With room for two and three destinations, two locators are written and the count
// comes back as 3. After a failure the count and the array hold only what was found before it.
int COMMENDBeWriterService_getMatchedDestinations(COMMENDWriterService *service, int32_t *matchedLocatorCount,
                                                  QEXNetioLocator *locators, const REDAWeakReference *writerWR,
                                                  REDAWorker *worker) {
  const char *method = "COMMENDBeWriterService_getMatchedDestinations";
  COMMENDBeWriterService *me = asService(service);
  COMMEND_precondition(SUB, method,
                       me == ((void *)0) || writerWR == ((void *)0) || matchedLocatorCount == ((void *)0) ||
                           worker == ((void *)0),
                       return 0);
  // The caller's room, given on entry with an array; destinations beyond it are only counted.
  const int32_t capacity = COMMENDWriterService_getDestinationCapacity(matchedLocatorCount, locators);
  *matchedLocatorCount = 0;
  REDACursor *writers = COMMENDBeWriterService_startCursor(me->writerCursor, worker, method, WT, false);
  if (writers == nullptr) return 0;
  int ok = 0;
  REDACursor *groups = nullptr;
  do {
    if (!REDACursor_gotoWeakReference(writers, nullptr, writerWR)) break;
    const auto *key = static_cast<const uint32_t *>(REDACursor_getKey(writers));
    if (key == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, WT);
      break;
    }
    const uint32_t oid = *key;
    groups = COMMENDBeWriterService_startCursor(me->groupCursor, worker, method, GT, false);
    if (groups == nullptr) break;
    COMMENDBeGroupKey first{};
    first.writerOid = oid;
    // A size of -1 sorts before the message size of a real destination, so the walk starts at the
    // writer's first group and ends at the first key of another writer.
    first.destinationMessageSizeMax = -1;
    REDAWeakReference_setInvalid(&first.destination);
    bool failed = false;
    for (int more = REDACursor_gotoKeyLargerOrEqual(groups, nullptr, &first); more; more = REDACursor_gotoNext(groups)) {
      const auto *gk = static_cast<const COMMENDBeGroupKey *>(REDACursor_getKey(groups));
      if (gk == nullptr || gk->writerOid != oid) break;
      if (!validReference(gk->destination)) continue;  // the writer's own group
      // Once the array is full, the locator is fetched into this scratch variable instead. The
      // loop then needs no second path, and the destination is still counted.
      QEXNetioLocator scratch{};
      QEXNetioLocator *out = *matchedLocatorCount < capacity ? &locators[*matchedLocatorCount] : &scratch;
      if (!QEXNetioSender_getLocatorFromWR(me->facade->sender, out, &gk->destination, worker)) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "getLocatorFromWR");
        failed = true;
        break;
      }
      ++*matchedLocatorCount;
    }
    ok = failed ? 0 : 1;
  } while (false);
  if (groups != nullptr) REDACursor_finish(groups);
  REDACursor_finish(writers);
  return ok;
}
