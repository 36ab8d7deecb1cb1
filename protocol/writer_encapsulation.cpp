// The designated encapsulation of a writer locator, the writer-reader-locator records it is
// computed from, and the serialized forms of a sample in the locators' encapsulations.
#include <cstring>

#include "history/writer_history.h"
#include "protocol/commend_log.h"
#include "protocol/writer_service.h"
#include "rtps/message_format.h"

namespace {

constexpr uint32_t SUB = COMMENDLog_SUBMODULE_SR_WRITER;
const char *const RL = COMMEND_SRW_WRITER_READER_LOCATOR_TABLE_NAME;
const char *const LT = COMMEND_SRW_WRITER_LOCATOR_TABLE_NAME;

// The low 16 bits of encapsulationId are the identifier compared everywhere here, so 0x00010007
// and 0x00000007 both give 7. Compare through this function: the locator's designatedEncapsulation
// is held in 16 bits as well.
uint16_t idOf(const QEXEncapsulationInfo &e) { return static_cast<uint16_t>(e.encapsulationId & 0xFFFFu); }

// Gives the record's plug-in array back to the writer's pool and clears both fields whether or not
// a buffer was returned, so that a second call on the same record cannot return the array twice.
// The caller must have the record's read-write area open for modification.
void returnPlugins(const COMMENDSrWriterRO *roWriter, COMMENDSrWriterReaderLocatorRW *rw) {
  if (rw->plugins != nullptr && roWriter->_pluginArrayPool != nullptr) {
    REDAFastBufferPool_returnBuffer(roWriter->_pluginArrayPool, rw->plugins);
  }
  rw->plugins = nullptr;
  rw->pluginCount = 0;
}

// Makes the record {writer, reader, locator} with the plug-in list and the locator's
// encapsulations; the record takes the plug-in array over.
int assertRecord(uint32_t writerOid, const COMMENDSrWriterRO *roWriter, COMMENDTransportPluginList *plugins,
                 const QEXNetioLocator *locator, const REDAWeakReference *remoteWR, const REDAWeakReference *locatorWR,
                 REDACursor *cursor, REDAExclusiveArea *ea, const char *method) {
  COMMENDSrWriterReaderLocatorKey key{};
  key.writerOid = writerOid;
  key.remoteReaderWR = *remoteWR;
  key.locatorWR = *locatorWR;
  // An existing record still holds its previous plug-in array. That array goes back to the pool
  // first, because the replacement below overwrites the only pointer to it that the record has.
  if (REDACursor_gotoKeyEqual(cursor, nullptr, &key)) {
    auto *old = static_cast<COMMENDSrWriterReaderLocatorRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
    if (old == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, RL);
      return 0;
    }
    returnPlugins(roWriter, old);
    REDACursor_finishReadWriteArea(cursor);
  }
  COMMENDSrWriterReaderLocatorRW area{};
  area.pluginCount = plugins->pluginCount;
  area.plugins = plugins->plugins;
  uint32_t count = locator->encapsulationCount;
  // The record's array has room for COMMEND_SRW_ENCAPSULATION_MAX identifiers, so a longer list is
  // cut to its first entries. An identifier beyond that limit is not seen later, when choose
  // compares candidates with this record.
  if (count > COMMEND_SRW_ENCAPSULATION_MAX) count = COMMEND_SRW_ENCAPSULATION_MAX;
  area.encapsulationCount = static_cast<int32_t>(count);
  for (uint32_t i = 0; i < count; ++i) area.encapsulations[i] = locator->encapsulation[i];
  // A new record has no part in the designated encapsulation yet. While this is 0 the walk in
  // choose passes over the record; choose sets it to 1 once the reader has been given an
  // encapsulation.
  area.useDesignatedEncapsulation = 0;
  int existed = 0;
  REDAWeakReference wr{};
  const int asserted = REDACursor_assertAndReplaceRecord(cursor, nullptr, &existed, &wr, &key, nullptr, &area, ea);
  // Ownership of the array follows the assert alone. When the key already existed, the record has
  // been replaced and holds the array, so the list gives up ownership even though the result is 0.
  if (asserted) plugins->ownsPlugins = 0;
  if (!asserted || existed) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ASSERT_FAILURE_s, RL);
    return 0;
  }
  return 1;
}

// Looks only at the entries that fit the locator's fixed array, whatever count it announces. An
// empty list gives false.
bool listsEncapsulation(const QEXNetioLocator *locator, uint16_t id) {
  for (uint32_t i = 0; i < locator->encapsulationCount && i < QEX_NETIO_LOCATOR_ENCAPSULATION_COUNT_MAX; ++i) {
    if (locator->encapsulation[i] == id) return true;
  }
  return false;
}

// Plug-ins are matched by pointer identity, and one common entry is enough. A null or empty list
// shares nothing.
bool sharesPlugin(void *const *a, int32_t aCount, void *const *b, int32_t bCount) {
  if (a == nullptr || b == nullptr) return false;
  for (int32_t i = 0; i < aCount; ++i) {
    for (int32_t j = 0; j < bCount; ++j) {
      if (a[i] == b[j]) return true;
    }
  }
  return false;
}

// The choice of the designated encapsulation once the reader's record exists (steps 3 to 8).
// unicast: the index output starts at 0 and is always written.
int choose(uint16_t *designatedOut, int32_t *indexOut, uint32_t writerOid, const COMMENDSrWriterRO *roWriter,
           const COMMENDSrWriterRW *rwWriter, const MIGRtpsGuid *guid, const REDAWeakReference *locatorWR,
           const QEXNetioLocator *locator, const COMMENDTransportPluginList *plugins, const REDAWeakReference *readerWR,
           REDACursor *locatorCursor, REDACursor *readerLocatorCursor, bool unicast, const char *method,
           REDAWorker *worker) {
  if (!REDACursor_gotoWeakReference(locatorCursor, nullptr, locatorWR)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_GOTO_WR_FAILURE_s, LT);
    return 0;
  }
  // From here on the locator's area is open, and each later return has to pass
  // REDACursor_finishReadWriteArea for it, the failing ones included.
  auto *l = static_cast<COMMENDSrWriterLocatorRW *>(REDACursor_modifyReadWriteArea(locatorCursor, nullptr));
  if (l == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, LT);
    return 0;
  }
  // The bound protects both the reads of the locator's array and the candidates array below, which
  // has exactly this many slots.
  const uint32_t ids = locator->encapsulationCount < QEX_NETIO_LOCATOR_ENCAPSULATION_COUNT_MAX
                           ? locator->encapsulationCount
                           : QEX_NETIO_LOCATOR_ENCAPSULATION_COUNT_MAX;
  bool found = false;
  // No reader has fixed an encapsulation for this locator yet. The outer loop follows the
  // locator's own order, so its preference wins over that of the transports: with {7, 1} in the
  // locator and {1, 7} in a usable transport, 7 is taken. The transport must also be in the
  // plug-in list, since otherwise it could not serve this locator.
  if (l->designatedEncapsulation == COMMEND_SRW_ENCAPSULATION_NONE) {
    for (uint32_t e = 0; e < ids && !found; ++e) {
      for (int32_t t = 0; t < roWriter->_transportEncapsulationCount && !found; ++t) {
        const COMMENDTransportEncapsulationInfo &te = roWriter->_transportEncapsulations[t];
        const int32_t teCount = te.encapsulationCount < COMMEND_SRW_ENCAPSULATION_MAX ? te.encapsulationCount
                                                                                   : COMMEND_SRW_ENCAPSULATION_MAX;
        for (int32_t k = 0; k < teCount && !found; ++k) {
          if (te.encapsulations[k] != locator->encapsulation[e]) continue;
          for (int32_t p = 0; p < plugins->pluginCount && plugins->plugins != nullptr; ++p) {
            if (plugins->plugins[p] == te.transportPlugin) {
              l->designatedEncapsulation = locator->encapsulation[e];
              ++l->designatedEncapsulationCount;
              found = true;
              // This leaves only the plug-in loop; the three outer loops stop on found, which
              // keeps the count from rising more than once for one reader.
              break;
            }
          }
        }
      }
    }
  } else if (listsEncapsulation(locator, l->designatedEncapsulation)) {
    ++l->designatedEncapsulationCount;
    found = true;
  } else {
    // The encapsulation in use is not in this reader's list, so a change is considered for the
    // whole locator. A candidate stays live only while each reader already using the designated
    // encapsulation could follow the change.
    struct Candidate {
      uint16_t id;
      uint16_t matches;
      bool live;
    } candidates[QEX_NETIO_LOCATOR_ENCAPSULATION_COUNT_MAX];
    // Matches start at 1 to count the reader being added: its own fresh record still has
    // useDesignatedEncapsulation at 0 and is skipped by the walk.
    for (uint32_t i = 0; i < ids; ++i) candidates[i] = {locator->encapsulation[i], 1, true};
    REDAWeakReference myLocator = *locatorWR;
    COMMENDSrWriterReaderLocatorKey first{};
    first.writerOid = writerOid;
    // Invalid references with this writerOid form the lower bound for the search. The walk relies
    // on them sorting before real references and on the records of one writer lying next to each
    // other, since it ends at the first different writerOid.
    REDAWeakReference_setInvalid(&first.remoteReaderWR);
    REDAWeakReference_setInvalid(&first.locatorWR);
    REDACursor_gotoTop(readerLocatorCursor);
    bool more = REDACursor_gotoKeyLargerOrEqual(readerLocatorCursor, nullptr, &first) != 0;
    while (more) {
      const auto *key = static_cast<const COMMENDSrWriterReaderLocatorKey *>(REDACursor_getKey(readerLocatorCursor));
      if (key == nullptr || key->writerOid != writerOid) break;
      // The key orders by more than the locator, so records for other locators of this writer turn
      // up in between and are passed over.
      if (REDAWeakReference_compare(&key->locatorWR, &myLocator) == 0) {
        auto *rw = static_cast<COMMENDSrWriterReaderLocatorRW *>(
            REDACursor_modifyReadWriteArea(readerLocatorCursor, nullptr));
        // The locator's area was opened before the walk and has to be closed before giving up.
        if (rw == nullptr) {
          REDACursor_finishReadWriteArea(locatorCursor);
          COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, RL);
          return 0;
        }
        if (rw->useDesignatedEncapsulation == 1) {
          // Plug-ins are compared once for the record, not for each candidate. If the two lists
          // have nothing in common, this record rules out all candidates at once.
          const bool shares = sharesPlugin(rw->plugins, rw->pluginCount, plugins->plugins, plugins->pluginCount);
          for (uint32_t i = 0; i < ids; ++i) {
            if (!candidates[i].live) continue;
            bool holds = false;
            for (int32_t k = 0; k < rw->encapsulationCount && k < COMMEND_SRW_ENCAPSULATION_MAX; ++k) {
              if (rw->encapsulations[k] == candidates[i].id) holds = true;
            }
            // One reader that cannot follow ends the candidate for good, however many others
            // matched. With two users, a candidate held by both ends at 3 matches, while one held
            // by a single user is dropped.
            if (holds && shares) {
              ++candidates[i].matches;
            } else {
              candidates[i].live = false;
            }
          }
        }
        // The area must be closed before the cursor moves on to the next record.
        REDACursor_finishReadWriteArea(readerLocatorCursor);
      }
      more = REDACursor_gotoNext(readerLocatorCursor) != 0;
    }
    for (uint32_t i = 0; i < ids && !found; ++i) {
      // The change needs more users than the present encapsulation has. With a count of 2 and both
      // users able to follow, matches is 3 and the switch is made, with 3 as the new count. Live
      // candidates have equal matches, so the first one in the locator's order is taken.
      if (candidates[i].live && static_cast<int32_t>(candidates[i].matches) > l->designatedEncapsulationCount) {
        l->designatedEncapsulation = candidates[i].id;
        l->designatedEncapsulationCount = candidates[i].matches;
        found = true;
      }
    }
  }
  // Having no common encapsulation is reported to the listener but is not an error: the result is
  // 1 and neither output is written. A caller therefore cannot take success alone as proof that an
  // encapsulation was stored, and needs outputs set beforehand. A failing listener is only logged.
  if (!found) {
    COMMENDWriterSampleListener *sl = rwWriter->parent._sListener;
    if (sl != nullptr && sl->onDestinationUnreachable != nullptr &&
        !sl->onDestinationUnreachable(sl, &roWriter->_writerInfo, guid, locator, worker)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "onDestinationUnreachable");
    }
    REDACursor_finishReadWriteArea(locatorCursor);
    return 1;
  }
  COMMENDSrWriterReaderLocatorKey mine{};
  mine.writerOid = writerOid;
  mine.remoteReaderWR = *readerWR;
  mine.locatorWR = *locatorWR;
  // The walk may have left the cursor on another record or past the end, so the reader's own
  // record is looked up again by key. It must exist by now: the unicast path has just made it, and
  // the multicast path depends on an earlier call to
  // COMMENDSrWriterService_assertReaderWriterMulticastLocator.
  auto *own = REDACursor_gotoKeyEqual(readerLocatorCursor, nullptr, &mine)
                  ? static_cast<COMMENDSrWriterReaderLocatorRW *>(
                        REDACursor_modifyReadWriteArea(readerLocatorCursor, nullptr))
                  : nullptr;
  if (own == nullptr) {
    REDACursor_finishReadWriteArea(locatorCursor);
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, RL);
    return 0;
  }
  // From now on this reader counts as a user, and later walks require a new candidate to suit it
  // as well.
  own->useDesignatedEncapsulation = 1;
  REDACursor_finishReadWriteArea(readerLocatorCursor);
  *designatedOut = l->designatedEncapsulation;
  // The index is a position in the writer's own encapsulations, not in the locator's list: with
  // writer identifiers {1, 6, 7} and 7 designated it becomes 2. If the writer has no such entry,
  // unicast reports 0 while multicast keeps the value the caller passed in.
  if (unicast) *indexOut = 0;
  for (int32_t i = 0; i < roWriter->_encapsulationCount; ++i) {
    if (idOf(roWriter->_encapsulations[i]) == l->designatedEncapsulation) {
      *indexOut = i;
      break;
    }
  }
  REDACursor_finishReadWriteArea(locatorCursor);
  return 1;
}

// The cursor must already stand on the remote reader's record, because the reference is taken from
// its current position. A null cursor is refused here, which is why the callers do not check it
// themselves.
bool readerWROf(REDACursor *remoteReaderCursor, REDAWeakReference *wr, const char *method) {
  if (remoteReaderCursor == nullptr || !REDACursor_getWeakReference(remoteReaderCursor, nullptr, wr)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "get recordWR failed");
    return false;
  }
  return true;
}

}  // namespace

// Only makes the record and chooses nothing. For multicast this is a separate step that has to
// come before COMMENDSrWriterService_calculateDesignatedEncapsulationMulticast, which looks the
// record up. On success the record owns the plug-in array, and ownsPlugins in the list is cleared.
int COMMENDSrWriterService_assertReaderWriterMulticastLocator(const void *writerKey, const COMMENDSrWriterRO *roWriter,
                                                              COMMENDTransportPluginList *multicastPlugins,
                                                              const QEXNetioLocator *multicastLocator,
                                                              const REDAWeakReference *remoteWR,
                                                              const REDAWeakReference *locatorWR,
                                                              REDACursor *readerLocatorCursor, REDAExclusiveArea *ea) {
  const char *method = "COMMENDSrWriterService_assertReaderWriterMulticastLocator";
  // The condition passed to these macros describes the violation, and the last argument is what is
  // done when it holds.
  COMMEND_precondition(SUB, method, roWriter == ((void *)0), return 0);
  COMMEND_precondition(SUB, method, multicastPlugins == ((void *)0), return 0);
  COMMEND_precondition(SUB, method, multicastLocator == ((void *)0), return 0);
  COMMEND_precondition(SUB, method, remoteWR == ((void *)0), return 0);
  COMMEND_precondition(SUB, method, locatorWR == ((void *)0), return 0);
  COMMEND_precondition(SUB, method, readerLocatorCursor == ((void *)0), return 0);
  COMMEND_precondition(SUB, method, ea == ((void *)0), return 0);
  COMMEND_preconditionNoText(SUB, method, writerKey == nullptr, return 0);
  // The writer key is read as a single 32-bit object id, so writerKey must point to storage
  // suitably aligned for one.
  return assertRecord(*static_cast<const uint32_t *>(writerKey), roWriter, multicastPlugins, multicastLocator,
                      remoteWR, locatorWR, readerLocatorCursor, ea, method);
}

// Expects the reader's record for this locator to exist already and creates none, which is why it
// takes no exclusive area and a const plug-in list. The guid is not checked, as it is only handed
// to the listener when no encapsulation fits.
int COMMENDSrWriterService_calculateDesignatedEncapsulationMulticast(
    uint16_t *designatedEncapsulation, int32_t *encapsulationIndex, const void *writerKey,
    const COMMENDSrWriterRO *roWriter, const COMMENDSrWriterRW *rwWriter, const MIGRtpsGuid *guid,
    const REDAWeakReference *multicastLocatorWR, const QEXNetioLocator *multicastLocator,
    const COMMENDTransportPluginList *multicastPlugins, REDACursor *remoteReaderCursor, REDACursor *locatorCursor,
    REDACursor *readerLocatorCursor, REDAWorker *worker) {
  const char *method = "COMMENDSrWriterService_calculateDesignatedEncapsulationMulticast";
  COMMEND_precondition(SUB, method, writerKey == ((void *)0), return 0);
  COMMEND_precondition(SUB, method, roWriter == ((void *)0), return 0);
  COMMEND_precondition(SUB, method, rwWriter == ((void *)0), return 0);
  COMMEND_precondition(SUB, method, multicastLocatorWR == ((void *)0), return 0);
  COMMEND_precondition(SUB, method, multicastLocator == ((void *)0), return 0);
  COMMEND_precondition(SUB, method, multicastPlugins == ((void *)0), return 0);
  COMMEND_precondition(SUB, method, locatorCursor == ((void *)0), return 0);
  COMMEND_precondition(SUB, method, readerLocatorCursor == ((void *)0), return 0);
  COMMEND_precondition(SUB, method, worker == ((void *)0), return 0);
  COMMEND_preconditionNoText(SUB, method, designatedEncapsulation == nullptr || encapsulationIndex == nullptr,
                             return 0);
  REDAWeakReference readerWR{};
  if (!readerWROf(remoteReaderCursor, &readerWR, method)) return 0;
  return choose(designatedEncapsulation, encapsulationIndex, *static_cast<const uint32_t *>(writerKey), roWriter,
                rwWriter, guid, multicastLocatorWR, multicastLocator, multicastPlugins, &readerWR, locatorCursor,
                readerLocatorCursor, false, method, worker);
}

// Unlike the multicast form, this makes the reader's record itself and then chooses, so one call
// does both steps. A key that is already in the table makes it fail before any choice is made.
int COMMENDSrWriterService_calculateDesignatedEncapsulationUnicast(
    uint16_t *designatedEncapsulation, int32_t *encapsulationIndex, const void *writerKey,
    const COMMENDSrWriterRO *roWriter, const COMMENDSrWriterRW *rwWriter, const MIGRtpsGuid *guid,
    const REDAWeakReference *unicastLocatorWR, const QEXNetioLocator *unicastLocator,
    COMMENDTransportPluginList *unicastPlugins, REDACursor *remoteReaderCursor, REDACursor *locatorCursor,
    REDACursor *readerLocatorCursor, REDAExclusiveArea *ea, REDAWorker *worker) {
  const char *method = "COMMENDSrWriterService_calculateDesignatedEncapsulationUnicast";
  // Null arguments are the callers' to rule out; the ones read here are still refused.
  COMMEND_preconditionNoText(SUB, method,
                             designatedEncapsulation == nullptr || encapsulationIndex == nullptr ||
                                 writerKey == nullptr || roWriter == nullptr || rwWriter == nullptr ||
                                 unicastLocatorWR == nullptr || unicastLocator == nullptr ||
                                 unicastPlugins == nullptr || locatorCursor == nullptr ||
                                 readerLocatorCursor == nullptr || ea == nullptr,
                             return 0);
  REDAWeakReference readerWR{};
  if (!readerWROf(remoteReaderCursor, &readerWR, method)) return 0;
  const uint32_t writerOid = *static_cast<const uint32_t *>(writerKey);
  if (!assertRecord(writerOid, roWriter, unicastPlugins, unicastLocator, &readerWR, unicastLocatorWR,
                    readerLocatorCursor, ea, method)) {
    return 0;
  }
  // The record stays in the table if the choice fails, together with the plug-in array it has
  // taken over. COMMENDSrWriterService_removeWriterReaderLocator is what releases both.
  return choose(designatedEncapsulation, encapsulationIndex, writerOid, roWriter, rwWriter, guid, unicastLocatorWR,
                unicastLocator, unicastPlugins, &readerWR, locatorCursor, readerLocatorCursor, true, method, worker);
}

// Undoes assertRecord for one reader and locator. Only the writer-reader-locator record is
// touched; the locator's designatedEncapsulation and its count stay as they are. A missing record
// is an error, so a second removal with the same key returns 0.
int COMMENDSrWriterService_removeWriterReaderLocator(const void *writerKey, const COMMENDSrWriterRO *roWriter,
                                                     const REDAWeakReference *remoteReaderWR,
                                                     const REDAWeakReference *locatorWR,
                                                     REDACursor *readerLocatorCursor) {
  const char *method = "COMMENDSrWriterService_removeWriterReaderLocator";
  COMMEND_preconditionNoText(SUB, method,
                             writerKey == nullptr || roWriter == nullptr || remoteReaderWR == nullptr ||
                                 locatorWR == nullptr || readerLocatorCursor == nullptr,
                             return 0);
  COMMENDSrWriterReaderLocatorKey key{};
  key.writerOid = *static_cast<const uint32_t *>(writerKey);
  key.remoteReaderWR = *remoteReaderWR;
  key.locatorWR = *locatorWR;
  if (!REDACursor_gotoKeyEqual(readerLocatorCursor, nullptr, &key)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_GOTO_KEY_FAILURE_s, RL);
    return 0;
  }
  auto *rw =
      static_cast<COMMENDSrWriterReaderLocatorRW *>(REDACursor_modifyReadWriteArea(readerLocatorCursor, nullptr));
  if (rw == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, RL);
    return 0;
  }
  // The array has to go back while the record can still be reached, since removing the record
  // would lose the pointer. The area is then closed before the removal.
  returnPlugins(roWriter, rw);
  REDACursor_finishReadWriteArea(readerLocatorCursor);
  if (!REDACursor_removeRecord(readerLocatorCursor, nullptr, nullptr)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_REMOVE_RECORD_FAILURE_s, RL);
    return 0;
  }
  return 1;
}

// Makes sure the sample has a serialized form in the locator's designated encapsulation. A result
// of 1 also covers the cases with nothing to do, so it does not promise that a buffer exists.
int COMMENDSrWriterService_getLocatorSerializedData(MIGGeneratorSample *sample, COMMENDSrWriterLocatorRW *rwLocator,
                                                    const COMMENDSrWriterRO *roWriter,
                                                    const COMMENDSrWriterRW *rwWriter, REDAWorker *worker) {
  const char *method = "COMMENDSrWriterService_getLocatorSerializedData";
  COMMEND_precondition(SUB, method,
                       sample == ((void *)0) || rwLocator == ((void *)0) || roWriter == ((void *)0) ||
                           rwWriter == ((void *)0) || worker == ((void *)0),
                       return 0);
  const int32_t count = roWriter->_encapsulationCount;
  int32_t index = rwLocator->designatedEncapsulationIndex;
  // The stored index is a cache and is trusted only if it is in range and still names the
  // designated identifier. With writer identifiers {1, 7}, index 0 and 7 designated, slot 0 holds
  // 1, so the scan stores index 1. If nothing matches, the stored index is left unchanged.
  if (index < 0 || index >= count || idOf(roWriter->_encapsulations[index]) != rwLocator->designatedEncapsulation) {
    for (int32_t i = 0; i < count; ++i) {
      if (idOf(roWriter->_encapsulations[i]) == rwLocator->designatedEncapsulation) {
        rwLocator->designatedEncapsulationIndex = i;
        break;
      }
    }
    index = rwLocator->designatedEncapsulationIndex;
  }
  // Without either flag there is nothing to serialize. The test comes after the index update, so
  // the locator's index is refreshed even for such a sample.
  if ((sample->flags & (MIG_RTPS_DATA_FLAG_D | MIG_RTPS_DATA_FLAG_K)) == 0) return 1;
  // An index outside the writer's encapsulations names no serialized form to make.
  if (index < 0 || index >= count || sample->serializedData == nullptr) return 1;
  // A filled slot is reused, so locators that share an encapsulation cause one serialization of
  // the sample, not one each.
  if (sample->serializedData[index].buffer.pointer != nullptr) return 1;
  COMMENDWriterSampleListener *sl = rwWriter->parent._sListener;
  // A missing listener or callback ends in the same warning and result 0 as a callback that
  // reports failure.
  if (sl != nullptr && sl->onSerializeSample != nullptr &&
      sl->onSerializeSample(sl, &roWriter->_writerInfo, sample, idOf(roWriter->_encapsulations[index]), worker)) {
    return 1;
  }
  COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &QEX_LOG_ANY_FAILURE_s, "serialize sample");
  return 0;
}

// Counterpart of COMMENDSrWriterService_getLocatorSerializedData: goes through all the writer's
// encapsulations, not just one locator's, and hands the filled buffers back to the listener. It
// needs the same writer encapsulation list, because slots are matched by position.
void COMMENDSrWriterService_returnLocatorsSerializedData(MIGGeneratorSample *sample, const COMMENDSrWriterRO *roWriter,
                                                         const COMMENDSrWriterRW *rwWriter, REDAWorker *worker) {
  const char *method = "COMMENDSrWriterService_returnLocatorsSerializedData";
  COMMEND_precondition(SUB, method,
                       sample == ((void *)0) || roWriter == ((void *)0) || rwWriter == ((void *)0) ||
                           worker == ((void *)0),
                       return);
  if ((sample->flags & (MIG_RTPS_DATA_FLAG_D | MIG_RTPS_DATA_FLAG_K)) == 0 || sample->serializedData == nullptr) {
    return;
  }
  COMMENDWriterSampleListener *sl = rwWriter->parent._sListener;
  for (int32_t i = 0; i < roWriter->_encapsulationCount; ++i) {
    const QEXEncapsulationInfo &e = roWriter->_encapsulations[i];
    MIGGeneratorSerializedData &d = sample->serializedData[i];
    // Slots that were never filled are skipped, and so are encapsulations with flags2 at zero,
    // whose pointer and length are left untouched.
    if (e.flags2 == 0 || d.buffer.pointer == nullptr) continue;
    // A failed return is logged and the loop goes on, so one failure does not keep the remaining
    // buffers from being handed back.
    if (sl == nullptr || sl->onReturnSerializationBuffer == nullptr ||
        !sl->onReturnSerializationBuffer(sl, &roWriter->_writerInfo, sample, idOf(e), worker)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "return serialization buffer");
    }
    // The slot is cleared even when the return failed. A null pointer marks it as not serialized,
    // so a later request serializes again and a repeated call here does not return the same buffer
    // twice.
    d.buffer.length = 0;
    d.buffer.pointer = nullptr;
  }
}
