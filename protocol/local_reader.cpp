/*
 * Sets up, changes and tears down what a local reader needs to receive, and sends its
 * acknowledgements. The read-only record keeps the settings, the listener and, if fragments are
 * allowed, a pool for them; the read-write record keeps the entry ports, opened and closed through
 * the facade's hooks. In each port array the used slots come first and the count says how many
 * there are, which is what the update and finalize functions rely on. The two send functions each
 * put one submessage between the begin and finish calls of the facade's generator.
 */
#include "protocol/local_reader.h"

#include <cstring>

#include "protocol/commend_log.h"

const QEXLogMessage COMMENDLog_ADD_TO_MIG_FAILURE_s = {QEXLog_makeId(QEXLog_MODULE_COMMEND, 8, 0x010),
                                                     "!add %s to MIG\n"};

namespace {

constexpr uint32_t SUB = COMMENDLog_SUBMODULE_FACADE;
// Fills each slot that holds no entry port, so that unused slots have the same content in every
// record.
constexpr REDAWeakReference EMPTY_ENTRYPORT = {nullptr, 0xFFFFFFFFu, 0};

bool isMulticastAddress(const ZOVA_Transport_Address &a) {
  const unsigned char *o = a.network_ordered_value;
  bool mapped = true;
  for (int i = 0; i < 12; ++i) {
    mapped = mapped && o[i] == 0;
  }
  if (mapped) {
    return o[12] >= 224 && o[12] <= 239;
  }
  return o[0] == 0xFF;
}

// Zeroing the whole structure also ends the alias list, because the copy below leaves out the
// terminator. A null list stays empty, and a longer one is cut at the maximum length.
void prepareInfo(QEXNetioLocatorInfo *info, const char *aliasList) {
  std::memset(info, 0, sizeof *info);
  info->transport_priority = 0;
  if (aliasList != nullptr) {
    const size_t n = strnlen(aliasList, QEX_NETIO_ALIAS_LIST_LENGTH_MAX);
    std::memcpy(info->aliasList, aliasList, n);
  }
}

// A property's locator count, clamped to the slots it can fill.
int32_t clampCount(int32_t count, int32_t max) { return count < 0 ? 0 : (count > max ? max : count); }

}  // namespace

// Returns 0 only when the fragment pool cannot be made. The listener is stored as a pointer, so it
// must outlive the record.
int COMMENDLocalReaderRO_init(COMMENDLocalReaderRO *ro, COMMENDFacade * /*facade*/, const COMMENDLocalReaderProperty *p,
                              COMMENDReaderServiceSampleListener *sampleListener, REDAWorker * /*worker*/) {
  const char *method = "COMMENDLocalReaderRO_init";
  ro->sampleListener = sampleListener;
  ro->fragmentationEnabled = p->fragmentationEnabled;
  ro->readerFlag = p->readerFlag;
  ro->use43LargeDataFormat = p->use43LargeDataFormat;
  ro->ignoreRedundantUdpv4LoopbackDestinations = p->ignoreRedundantUdpv4LoopbackDestinations;
  ro->ignoreRedundantUdpv6LoopbackDestinations = p->ignoreRedundantUdpv6LoopbackDestinations;
  // Without fragmentation the pointer stays null, and finalize takes that to mean there is no pool
  // to delete.
  ro->fstResourcePool = nullptr;
  if (p->fragmentationEnabled) {
    ro->fstResourcePool = COMMENDFragmentedSampleTableResourcePool_new(&p->fragmentPoolProperty);
    if (ro->fstResourcePool == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_CREATION_FAILURE_s, "fstResourcePool");
      return 0;
    }
  }
  return 1;
}

void COMMENDLocalReaderRO_finalize(COMMENDLocalReaderRO *ro, void * /*ignored*/, REDAWorker * /*worker*/) {
  if (ro != nullptr && ro->fstResourcePool != nullptr) {
    COMMENDFragmentedSampleTableResourcePool_delete(ro->fstResourcePool);
    // Clearing the pointer makes a second finalize do nothing.
    ro->fstResourcePool = nullptr;
  }
}

// Opens one entry port per usable locator. When one cannot be opened it returns 0 at once and
// leaves the earlier ones open; they are already counted, so COMMENDLocalReaderRW_finalize can
// still remove them.
int COMMENDLocalReaderRW_init(COMMENDLocalReaderRW *rw, COMMENDFacade *facade, const COMMENDLocalReaderProperty *p,
                              REDAWorker *worker) {
  const char *method = "COMMENDLocalReaderRW_init";
  rw->lossSettings = p->lossSettings;
  rw->lossModeR = p->lossModeR;
  rw->timestampFirstFragOnly = p->timestampFirstFragOnly;
  rw->unicastEntryportCount = 0;
  rw->multicastEntryportCount = 0;
  // Every slot is emptied before the early return below, since COMMENDLocalReaderRW_compare reads
  // the whole record, unused slots included.
  for (REDAWeakReference &e : rw->unicastEntryports) e = EMPTY_ENTRYPORT;
  for (REDAWeakReference &e : rw->multicastEntryports) e = EMPTY_ENTRYPORT;
  if (p->noEntryports) {
    return 1;
  }
  QEXNetioLocatorInfo info;
  prepareInfo(&info, p->aliasList);
  const int32_t unicastCount = clampCount(p->unicastLocatorCount, COMMEND_LOCAL_READER_UNICAST_ENTRYPORT_MAX);
  for (int32_t i = 0; i < unicastCount; ++i) {
    // Only kind, address and port are taken from a unicast locator; its other fields are reset.
    // Multicast locators further down are copied whole.
    info.locator = QEXNetioLocator{};
    info.locator.kind = p->unicastLocators[i].kind;
    info.locator.address = p->unicastLocators[i].address;
    info.locator.port = p->unicastLocators[i].port;
    if (!facade->addEntryport(facade, &rw->unicastEntryports[rw->unicastEntryportCount], &info, worker)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_CREATION_FAILURE_s, "unicast entryPort");
      return 0;
    }
    // The count grows only after a success, so it is both the next free slot and the number of
    // ports to remove later.
    ++rw->unicastEntryportCount;
  }
  const int32_t multicastCount = clampCount(p->multicastLocatorCount, COMMEND_LOCAL_READER_MULTICAST_ENTRYPORT_MAX);
  for (int32_t i = 0; i < multicastCount; ++i) {
    if (!isMulticastAddress(p->multicastLocators[i].address)) {
      continue;
    }
    info.locator = p->multicastLocators[i];
    if (!facade->addEntryport(facade, &rw->multicastEntryports[rw->multicastEntryportCount], &info, worker)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_CREATION_FAILURE_s, "multicast entryPort");
      return 0;
    }
    ++rw->multicastEntryportCount;
  }
  return 1;
}

// Replaces the unicast ports, then the multicast ports. A count of -1 leaves that kind as it is,
// while 0 removes all its ports, and so does any other negative count, which is clamped to 0. If
// the multicast step fails, the unicast ports have already been replaced.
int COMMENDLocalReaderRW_updateEntryports(COMMENDLocalReaderRW *me, COMMENDFacade *facade,
                                          const COMMENDLocalReaderProperty *p, REDAWorker *worker) {
  const char *method = "COMMENDLocalReaderRW_updateEntryports";
  COMMEND_precondition(SUB, method, me == (0), return 0);
  COMMEND_precondition(SUB, method, facade == (0), return 0);
  COMMEND_precondition(SUB, method, p == (0), return 0);
  COMMEND_precondition(SUB, method, worker == (0), return 0);
  if (p->unicastLocatorCount != -1 &&
      !COMMENDFacade_updateEntryPorts(facade, me->unicastEntryports, &me->unicastEntryportCount, p->unicastLocators,
                                      clampCount(p->unicastLocatorCount, COMMEND_LOCAL_READER_UNICAST_ENTRYPORT_MAX),
                                      p->aliasList, worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_GET_FAILURE_s, "unicast entryports");
    return 0;
  }
  // The multicast slots hold 4 entry ports: a larger count from the property is cut to them.
  if (p->multicastLocatorCount != -1 &&
      !COMMENDFacade_updateEntryPorts(
          facade, me->multicastEntryports, &me->multicastEntryportCount, p->multicastLocators,
          clampCount(p->multicastLocatorCount, COMMEND_LOCAL_READER_MULTICAST_ENTRYPORT_MAX), p->aliasList, worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_GET_FAILURE_s, "multicast entryports");
    return 0;
  }
  return 1;
}

// Removes just the counted ports; the second loop condition keeps the index inside the array.
// Counts and slots are not reset, so a second call would hand the same references to
// removeEntryport again.
void COMMENDLocalReaderRW_finalize(COMMENDLocalReaderRW *rw, COMMENDFacade *facade, REDAWorker *worker) {
  if (rw == nullptr || facade == nullptr) {
    return;
  }
  for (int32_t i = 0; i < rw->unicastEntryportCount && i < COMMEND_LOCAL_READER_UNICAST_ENTRYPORT_MAX; ++i) {
    facade->removeEntryport(facade, &rw->unicastEntryports[i], worker);
  }
  for (int32_t i = 0; i < rw->multicastEntryportCount && i < COMMEND_LOCAL_READER_MULTICAST_ENTRYPORT_MAX; ++i) {
    facade->removeEntryport(facade, &rw->multicastEntryports[i], worker);
  }
}

// Compares the raw bytes of the whole record, so 0 means that settings, counts and every slot
// agree. The same ports in another order count as different, and the sign gives a byte order with
// no further meaning.
int32_t COMMENDLocalReaderRW_compare(const void *left, const void *right) {
  return std::memcmp(left, right, sizeof(COMMENDLocalReaderRW));
}

void COMMENDLocalReaderRW_print(const void *, const char *, int32_t) {}

// Builds the new set aside, then removes the old one and copies the new one in. A locator found in
// both sets is thus requested again before its old reference is given up. Once the arguments pass
// the checks it returns 1, even if some ports could not be opened.
int COMMENDFacade_updateEntryPorts(COMMENDFacade *me, REDAWeakReference *entryportArrayInOut,
                                   int32_t *entryportCountInOut, const QEXNetioLocator *locatorArrayIn,
                                   int32_t locatorCount, const char *transportAliasListIn, REDAWorker *worker) {
  const char *method = "COMMENDFacade_updateEntryPorts";
  COMMEND_precondition(SUB, method, me == (0), return 0);
  COMMEND_precondition(SUB, method, entryportArrayInOut == (0), return 0);
  COMMEND_precondition(SUB, method, entryportCountInOut == (0), return 0);
  COMMEND_precondition(SUB, method, locatorArrayIn == (0), return 0);
  COMMEND_precondition(SUB, method, transportAliasListIn == (0), return 0);
  COMMEND_precondition(SUB, method, worker == (0), return 0);
  REDAWeakReference fresh[COMMEND_LOCAL_READER_UNICAST_ENTRYPORT_MAX];
  for (REDAWeakReference &e : fresh) e = EMPTY_ENTRYPORT;
  QEXNetioLocatorInfo info;
  prepareInfo(&info, transportAliasListIn);
  int32_t made = 0;
  // The count is limited here by the unicast size alone. A caller with a shorter array has to cut
  // it beforehand, as the multicast update does, or the copy at the end could run past its slots.
  const int32_t count = clampCount(locatorCount, COMMEND_LOCAL_READER_UNICAST_ENTRYPORT_MAX);
  for (int32_t i = 0; i < count; ++i) {
    info.locator = QEXNetioLocator{};
    info.locator.kind = locatorArrayIn[i].kind;
    info.locator.address = locatorArrayIn[i].address;
    info.locator.port = locatorArrayIn[i].port;
    // A port that fails is logged and left out, and the next one takes its place. If the second of
    // three locators fails, the first and third land in slots 0 and 1 and made ends at 2.
    if (me->addEntryport(me, &fresh[made], &info, worker)) {
      ++made;
    } else {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_CREATION_FAILURE_s, "entryport");
    }
  }
  const int32_t old = clampCount(*entryportCountInOut, COMMEND_LOCAL_READER_UNICAST_ENTRYPORT_MAX);
  for (int32_t i = 0; i < old; ++i) {
    me->removeEntryport(me, &entryportArrayInOut[i], worker);
    // Emptying every old slot matters when the set shrinks: going from four ports to two, slots 2
    // and 3 stay empty instead of keeping removed references.
    entryportArrayInOut[i] = EMPTY_ENTRYPORT;
  }
  for (int32_t i = 0; i < made; ++i) {
    entryportArrayInOut[i] = fresh[i];
  }
  *entryportCountInOut = made;
  return 1;
}

// Sends one ACK as a message of its own. Having no destination is logged as a warning but counts
// as success, and ackSize is then left untouched, so a caller that reads it should set it
// beforehand.
int COMMENDFacade_sendAck(COMMENDFacade *me, int32_t *ackSize, const REDAWeakReference *destinations,
                          int32_t destinationCount, int32_t transportPriority, uint8_t flags,
                          MIGRtpsObjectId readerId, const MIGRtpsGuid *writerGuid, const MIGRtpsBitmap *bitmap,
                          int32_t count, int32_t ackKind, MIGGeneratorSecureReceivers *secureReceivers,
                          REDAWorker *worker) {
  const char *method = "COMMENDFacade_sendAck";
  if (destinationCount <= 0) {
    COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &QEX_LOG_PRECONDITION);
    return 1;
  }
  if (!MIGGenerator_beginMessage(me->generator, MIG_GENERATOR_ENDIAN_UNKNOWN, nullptr, destinations,
                                 destinationCount, transportPriority, secureReceivers, worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "beginMessage");
    return 0;
  }
  int32_t size = 0;
  if (!MIGGenerator_addAck(me->generator, &size, flags, readerId, writerGuid, bitmap, count, ackKind, worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_ADD_TO_MIG_FAILURE_s, "ACK");
    return 0;
  }
  if (!MIGGenerator_finishMessage(me->generator, worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "finishMessage");
    return 0;
  }
  // The size is handed out only after the message was finished, so a failed send never changes the
  // caller's value. A caller with no use for it passes null.
  if (ackSize != nullptr) {
    *ackSize = size;
  }
  return 1;
}

// Takes the same path as COMMENDFacade_sendAck, including success without destinations, but
// reports no size. The content in appAck has to be filled in before the call.
int COMMENDFacade_sendAppAck(COMMENDFacade *me, void * /*ignored*/, const REDAWeakReference *destinations,
                             int32_t destinationCount, int32_t transportPriority, uint8_t flags,
                             MIGRtpsObjectId readerId, const MIGRtpsGuid *writerGuid, MIGRtpsAppAck *appAck,
                             MIGGeneratorSecureReceivers *secureReceivers, REDAWorker *worker) {
  const char *method = "COMMENDFacade_sendAppAck";
  if (destinationCount <= 0) {
    COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &QEX_LOG_PRECONDITION);
    return 1;
  }
  if (!MIGGenerator_beginMessage(me->generator, MIG_GENERATOR_ENDIAN_UNKNOWN, nullptr, destinations,
                                 destinationCount, transportPriority, secureReceivers, worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "beginMessage");
    return 0;
  }
  if (!MIGGenerator_addAppAck(me->generator, flags, readerId, writerGuid, appAck, worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_ADD_TO_MIG_FAILURE_s, "APP_ACK");
    return 0;
  }
  if (!MIGGenerator_finishMessage(me->generator, worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "finishMessage");
    return 0;
  }
  return 1;
}
