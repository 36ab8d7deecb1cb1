// The reader-side match table and the linking of local readers with remote writers.
#include "presentation/service/matching/reader_matching.h"

#include <algorithm>
#include <cstring>

#include "containers/ordered_data_type.h"
#include "platform/log.h"
#include "presentation/collator/reader_collator.h"
#include "presentation/conditions/status_condition.h"
#include "presentation/entity.h"
#include "presentation/participant/participant_core.h"
#include "presentation/participant/participant_liveliness.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/participant/topics/participant_topic_types.h"
#include "presentation/participant/topics/topic.h"
#include "presentation/pres_log.h"
#include "presentation/reader/reader_queue_operations.h"
#include "presentation/reader/reader_sample_listener.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/core/service_core.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/events/lease_bookkeeping.h"
#include "presentation/service/matching/endpoint_compatibility.h"
#include "presentation/service/matching/filtered_remote_reader.h"
#include "presentation/service/matching/match_security.h"
#include "presentation/service/matching/matching.h"
#include "presentation/service/matching/matching_remote_writer_queues.h"
#include "presentation/service/matching/partition_table.h"
#include "presentation/service/matching/reader_matching_walk.h"
#include "presentation/service/status/listener_dispatch.h"
#include "presentation/service/status/match_status.h"
#include "protocol/be_reader_service.h"
#include "protocol/sr_reader_service.h"

namespace {

// Links local readers with discovered remote writers, one match record per session of a writer and
// reader. The two entry points walk opposite tables: PRESPsService_linkToLocalReader takes one
// writer through the readers, PRESPsService_linkToRemoteWriter one reader through the writers.
// Both hand open records to PRESPsService_linkRrwPair, which screens the pair, tests partitions,
// durability, filter and QoS, then makes the match records. A matching session goes to
// PRESPsService_linkRrwSession, which obtains queues before asserting the session in the reliable
// or best effort reader service. Records opened through a cursor must be finished on every path,
// and the return values say who still has to do it.
constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr uint32_t M = QEXLog_MODULE_PRES;

const QEXLogMessage LIVELINESS_CHANGE_ss = {QEXLog_makeId(M, 8, 0xF21), "%s liveliness change to %s\n"};
const QEXLogMessage ASSERT_REMOTE_sxs = {QEXLog_makeId(M, 8, 0xF22),
                                         "assert remote %s, local 0x%08X in %s service\n"};
const QEXLogMessage EXCEED_MAXIMUM_sd = {QEXLog_makeId(M, 8, 0xF24), "%s exceed maximum count %d\n"};

constexpr const char *READER_TEXT = "reader";
constexpr const char *RELIABLE_READER = "reliable reader";
constexpr const char *BEST_EFFORT_READER = "best effort reader";

// These two bits are tested in the low byte of an object id, the entity kind.
// PRESPsService_getRrwSessionKey adds the session above that byte, so a session's id keeps the
// kind of its writer.
constexpr uint32_t BUILTIN_KIND_BIT = 0x80;
constexpr uint32_t VENDOR_KIND_BIT = 0x40;
constexpr uint32_t SECURE_VOLATILE_MESSAGE_READER = 0xFF0202C4u;
// A remote writer with any one of these three bits in its security attributes is passed to the
// match security step as protected.
constexpr uint32_t PROTECTED_ATTRIBUTES = 0x4u | 0x8u | 0x10u;
// Read as a high and a low word this is -1, which lies below {0, 1}, the first number a new match
// record expects next. It therefore cannot be mistaken for a real sample's number.
constexpr REDASequenceNumber UNKNOWN_SN = {-1, 0xFFFFFFFFu};

// The sample type of an entity kind: 1 keyed, 2 unkeyed, 0 neither.
int32_t sampleTypeOf(uint32_t objectId) {
  // The mask drops the built-in and vendor bits, so 0xC2, 0x42 and 0x02 all give 1. Those two bits
  // are compared separately in kindsMayPair.
  switch (objectId & 0x3F) {
    case 0x02:
    case 0x07:
    case 0x3D:
      return 1;
    case 0x03:
    case 0x04:
    case 0x3C:
      return 2;
    default:
      return 0;
  }
}

// Whether the remote writer's and the reader's entity kinds may be paired.
bool kindsMayPair(uint32_t writerObjectId, uint32_t readerObjectId) {
  // Keyed must meet keyed, and built-in must meet built-in. The vendor bits may differ only for
  // four listed kinds. For example writer 0x02 and reader 0x47 both have sample type 1 and no
  // built-in bit; their vendor bits differ, but reader 0x47 is listed, so they pair.
  const uint32_t w = writerObjectId & 0xFF;
  const uint32_t r = readerObjectId & 0xFF;
  if (r == 0x3C || r == 0x3D) return false;
  if (sampleTypeOf(w) != sampleTypeOf(r)) return false;
  if ((w & BUILTIN_KIND_BIT) != (r & BUILTIN_KIND_BIT)) return false;
  if ((w & VENDOR_KIND_BIT) != (r & VENDOR_KIND_BIT)) {
    return w == 0x42 || w == 0x43 || r == 0x44 || r == 0x47;
  }
  return true;
}

void setLocators(QEXNetioLocator *to, int32_t *count, int32_t room, const PRESLocatorQosPolicy &from) {
  // The count comes from the writer's record, so it is clamped to what both arrays can hold, and a
  // negative count becomes 0. Entries past the count are not touched; the callers have already set
  // their kind to -1.
  const int32_t n = std::clamp<int32_t>(from.count, 0, std::min<int32_t>(room, PRES_LOCATOR_LIST_MAX_SIZE));
  for (int32_t i = 0; i < n; ++i) to[i] = from.locators[i];
  *count = n;
}

// The locators of the session's channel, or none past the channels.
const PRESLocatorQosPolicy *channelLocatorsOf(const PRESPsServiceRemoteWriterRW *w, int32_t session) {
  // The session number doubles as the channel index. With two channels, sessions 0 and 1 have
  // locators of their own and session 2 gets null. The sign is tested first because the cast would
  // turn a negative session into a huge index.
  const PRESLocatorFilterQosProperty &f = w->locatorFilter;
  if (f._seq_buffer == nullptr || session < 0 || static_cast<uint32_t>(session) >= f._seq_length) return nullptr;
  return &f._seq_buffer[session].locators;
}

// A writer of this system's vendor from before its 4.5c release.
bool isLegacyWriter(const PRESPsServiceRemoteWriterRO *ro) {
  const PRESProductVersion &v = ro->ProductVersion;
  return ro->vendorId == MIG_RTPS_OWN_VENDOR_ID && v.major < 0x34 && v.minor < 0x35 && v.release < 0x63;
}

// Without a clock the time stays zero rather than being an error, so giving back queues does not
// depend on one.
QEXNtpTime serviceNow(PRESPsService *service) {
  QEXNtpTime t{};
  if (service->_clock != nullptr) service->_clock->getTime(service->_clock, &t);
  return t;
}

// What one session obtained, given back: its queues, its mask, its state.
void undoSession(PRESPsService *service, PRESPsServiceRrwSession *s) {
  // Both time arguments of the return call get this one reading. The match record itself stays in
  // the table; it goes back to the unlinked state that PRESPsService_linkRrwPair gives a new
  // record.
  const QEXNtpTime t = serviceNow(service);
  // The list can be empty here, as when obtaining the queues failed or the session needed none,
  // and then there is nothing to return.
  if (REDAInlineList_getFirst(&s->rwRrw->_remoteWriterQueueList) != nullptr) {
    PRESPsService_returnMatchingRemoteWriterQueues(nullptr, nullptr, nullptr, s->rwRrw, &t, &t,
                                                   PRESPsReader_isUnkeyedKind(s->readerObjectId) ? 0 : 1, 0);
  }
  // These pointers must not outlive the queues returned above, so they are cleared together with
  // the mask and the state.
  s->rwRrw->_readerQueueRemoteWriterQueue = nullptr;
  s->rwRrw->_collatorRemoteWriterQueue = nullptr;
  s->rwRrw->_matchingKindMask = PRES_PS_SERVICE_MATCHING_NONE;
  s->rwRrw->_state = PRES_PS_SERVICE_MATCHING_ENTITY_STATE_INVALID;
}

// The reliable reader service's remote-writer property of the session.
void fillReliableProperty(COMMENDSrReaderServiceRemoteWriterProperty *p, const PRESPsServiceRrwSession *s,
                          const REDASequenceNumber &lastAppProcessedSn, int shmemIncompatible) {
  // After the zero fill the locator kinds are set to -1, since setLocators writes just the entries
  // it has and the rest must not read as locators of kind 0.
  std::memset(static_cast<void *>(p), 0, sizeof *p);
  for (QEXNetioLocator &l : p->unicastLocators) l.kind = -1;
  for (QEXNetioLocator &l : p->multicastLocators) l.kind = -1;
  p->windowSize = 32;
  p->ackBitmapMaxBits = 32;
  p->highestSn = UNKNOWN_SN;
  p->lastCommittedSn = UNKNOWN_SN;
  const PRESPsServiceRemoteWriterRO *ro = s->roRemoteWriter;
  const PRESPsServiceRemoteWriterRW *rw = s->rwRemoteWriter;
  // Both window words follow the writer's send queue size when a session is first linked.
  // PRESPsService_refreshRrwSession replaces them after this function returns.
  p->windowSize = ro->sendQueueSize;
  p->ackBitmapMaxBits = ro->sendQueueSize;
  setLocators(p->unicastLocators, &p->unicastLocatorCount, COMMEND_SRR_REMOTE_LOCATOR_MAX, rw->unicastLocator.value);
  // A session with a channel takes the channel's locators as its multicast ones. Any other session
  // keeps a multicast count of 0 from the zero fill.
  if (const PRESLocatorQosPolicy *channel = channelLocatorsOf(rw, s->session)) {
    setLocators(p->multicastLocators, &p->multicastLocatorCount, COMMEND_SRR_REMOTE_LOCATOR_MAX, *channel);
  }
  // Only the entries the record was made with are read.
  if (rw->sessionSn != nullptr && s->session < rw->_sessionCapacity) p->highestSn = rw->sessionSn[s->session];
  // For a topic query session the last committed number stays unknown, even if the queues supplied
  // one.
  if (!s->topicQuerySession) p->lastCommittedSn = lastAppProcessedSn;
  p->applySnOffset = ro->serviceQosPolicy.kind == 1 ? 1 : 0;
  p->treatHeartbeatsAsFinal = rw->disablePositiveAcks;
  p->legacyNackFragNumbering = isLegacyWriter(ro) ? 1 : 0;
  p->shmemIncompatible = shmemIncompatible;
  PRESPsService_getInterceptorNodes(&s->rwRrw->_interceptorHandleState, &p->secureReceiverNode, 0);
}

void logAssertedSession(const PRESPsServiceRrwSession *s, const char *serviceName, const char *method) {
  char text[64] = "";
  // The text buffer lives on the stack and is large enough for the GUID as four hexadecimal words.
  // The GUID printed is the session's, not the writer's own.
  REDABuffer b{static_cast<int32_t>(sizeof text), text};
  REDAOrderedDataType_toStringQuadUInt(&s->key->remoteGuid, &b);
  QEXLog_emit(PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_REMOTE, method, &ASSERT_REMOTE_sxs, text, s->readerObjectId,
              serviceName);
}

// The session asserted in one reader service with the match record's reference as both
// storages, and the service's bit set; a failure gives back what the session obtained (a session
// is held by one service only, so nothing else was asserted).
bool assertInService(PRESPsService *service, COMMENDReaderService *readerService, const void *property,
                     const char *failureText, const char *serviceName, uint32_t maskBit, PRESPsServiceRrwSession *s,
                     const char *method, REDAWorker *worker) {
  // A service that is absent or lacks the function is handled like a refused assertion, so the
  // caller sees one kind of failure. The undo has already run when false comes back, and the
  // caller just returns.
  if (readerService == nullptr || readerService->assertRemoteWriter == nullptr ||
      !readerService->assertRemoteWriter(readerService, s->readerObjectId, &s->key->remoteGuid, &s->rrwWR, &s->rrwWR,
                                         property, worker)) {
    PRES_logError(SUB, method, &PRESLog_ANY_FAILURE_s, failureText);
    undoSession(service, s);
    return false;
  }
  logAssertedSession(s, serviceName, method);
  // The bit is set after the service has accepted the session, because
  // PRESPsService_refreshRrwSession relies on it to know that the reliable service holds the
  // session.
  s->rwRrw->_matchingKindMask |= maskBit;
  return true;
}

void tellStatusListener(PRESPsService *service, PRESPsServiceReaderRW *rwReader, const MIGRtpsGuid *remoteWriterGuid,
                        bool added, REDAWorker *worker) {
  const MIGRtpsGuid &readerGuid = rwReader->_endpoint->_parent.parent.guid;
  // Matches of built-in readers are kept from the status listener; they are told apart by the top
  // bit of the reader's entity kind.
  if ((readerGuid.objectId & BUILTIN_KIND_BIT) != 0) return;
  // The listener pointer is loaded once and used from the local copy, so the null test and the
  // call see the same listener. The acquire order makes the fields written before it was published
  // visible here. Either callback may be absent.
  PRESPsServiceStatusListener *l = service->_statusListener.load(std::memory_order_acquire);
  if (l == nullptr) return;
  PRESPsServiceStatusListener_MatchingPairFunction f = added ? l->onNewMatchingPair : l->onDeletedMatchingPair;
  if (f != nullptr) f(l->listenerData, &readerGuid, remoteWriterGuid, worker);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The table and the durability rule.
// ---------------------------------------------------------------------------------------------
int PRESPsService_assertRemoteWriterInRrwTable(PRESPsServiceRrwRW **rwRrwOut, int *alreadyExisted,
                                               PRESPsServiceReaderRW *rwReader, REDACursor *rrwCursor,
                                               REDAWeakReference *rrwWR, const PRESPsServiceMatchingKey *matchingKey,
                                               const PRESPsServiceRrwRO *roRrw, REDAExclusiveArea *readerEA) {
  const char *const METHOD = "PRESPsService_assertRemoteWriterInRrwTable";
  PRES_precondition(SUB, METHOD, rwReader == nullptr, "rwReader == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, rwRrwOut == nullptr || rrwCursor == nullptr || matchingKey == nullptr ||
                                     roRrw == nullptr,
                    "rwRrwOut == ((void *)0) || rrwCursor == ((void *)0) || matchingKey == ((void *)0) || roRrw == "
                    "((void *)0)",
                    return 0);
  int existed = 0;
  // On success the match record is left open for modification, whether it is new or was already
  // there, and the caller must finish it on rrwCursor. On a null result nothing is open, so the
  // caller must not finish anything.
  auto *rw = static_cast<PRESPsServiceRrwRW *>(
      REDACursor_assertAndModifyReadWriteArea(rrwCursor, nullptr, &existed, rrwWR, matchingKey, roRrw, readerEA));
  if (rw == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_ASSERT_FAILURE_s, PRES_PS_READER_MATCH_TABLE_NAME);
    return 0;
  }
  // The reader's record count grows for a new record alone, so asserting the same key twice counts
  // once.
  if (!existed) ++rwReader->_matchRecordCount;
  if (alreadyExisted != nullptr) *alreadyExisted = existed;
  *rwRrwOut = rw;
  return 1;
}

int PRESPsService_isReaderDurabilityServiceCompatible(const PRESPsServiceReaderRW *rwReader,
                                                      const PRESPsServiceRemoteWriterRO *roRemoteWriter) {
  // Any one of these early returns settles compatibility. What remains is a reader of durability
  // kind 2 or 3 without direct communication, where neither side is of service kind 1. It is
  // refused unless the writer's product version is below 5.1: version 5.0 is accepted, while 5.1
  // and 6.0 are refused.
  if (rwReader->_durability.direct_communication != 0) return 1;
  if (rwReader->_serviceKind == 1) return 1;
  if (roRemoteWriter->serviceQosPolicy.kind == 1) return 1;
  const int32_t kind = rwReader->_durability.kind;
  if (kind != 2 && kind != 3) return 1;
  const PRESProductVersion &v = roRemoteWriter->ProductVersion;
  if (v.major < 5 || (v.major == 5 && v.minor < 1)) return 1;
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Sessions and pairs.
// ---------------------------------------------------------------------------------------------
int32_t PRESPsService_getRemoteWriterSessionCount(const PRESPsServiceRemoteWriterRW *rwRemoteWriter) {
  // The announced session count is limited to the range from 0 to the match maximum, then to the
  // record's session capacity if it has one. An announced 5 with capacity 3 gives 3; with capacity
  // 0 the 5 stands, provided the maximum allows it.
  int32_t n = std::clamp<int32_t>(rwRemoteWriter->sessionCount, 0, PRES_MAX_MATCH_SESSION_COUNT);
  if (rwRemoteWriter->_sessionCapacity > 0) n = std::min(n, rwRemoteWriter->_sessionCapacity);
  return n;
}

bool PRESPsService_isTopicQuerySession(const PRESPsServiceRemoteWriterRO *roRemoteWriter,
                                       const PRESPsServiceRemoteWriterRW *rwRemoteWriter, int32_t session) {
  // Sessions 0 up to the channel count are ordinary ones, and topic query sessions follow. With
  // two channels session 3 is the first topic query session; with none it is session 1. The 64-bit
  // type keeps the addition and the comparison with a signed session from wrapping.
  const auto channels = static_cast<int64_t>(rwRemoteWriter->locatorFilter._seq_length);
  return roRemoteWriter->_topicQuerySessionCount != 0 && session >= channels + 1;
}

PRESPsServiceMatchingKey PRESPsService_getRrwSessionKey(const MIGRtpsGuid *remoteWriterGuid, int32_t session,
                                                        uint32_t readerObjectId) {
  // Each session looks like a writer of its own: its number is added above the low byte of the
  // object id. Object id 0x00000102 with session 2 gives 0x00000302, and session 0 gives the
  // writer's own GUID. The same key serves the match table and the reader services, so both must
  // get it from here.
  PRESPsServiceMatchingKey key{};
  key.remoteGuid = *remoteWriterGuid;
  key.remoteGuid.objectId += static_cast<uint32_t>(session) << 8;
  key.localObjectId = readerObjectId;
  return key;
}

bool PRESPsService_isDelegatedReliabilityPair(const PRESPsServiceReaderRW *rwReader,
                                              const PRESPsServiceRemoteWriterRO *roRemoteWriter) {
  // For such a pair a reliable reader is asserted in the best effort service instead of the
  // reliable one. The rule is applied in PRESPsService_linkRrwSession to choose the service and in
  // PRESPsService_linkRrwPair to set the historical wait, so the two stay in step.
  return rwReader->_delegateReliability != 0 &&
         (rwReader->_durability.kind == 2 || rwReader->_durability.kind == 3) && rwReader->_serviceKind != 1 &&
         roRemoteWriter->serviceQosPolicy.kind != 1;
}

int PRESPsService_linkRrwSession(PRESPsService *service, PRESPsServiceRrwSession *s, const char *method,
                                 REDAWorker *worker) {
  // Returns 1 with the session linked, or 0 after undoing what it obtained. The match record stays
  // open in both cases and the caller finishes it. The two service branches exclude each other:
  // the first needs a reliable reader and no delegation, the second an unreliable reader or
  // delegation.
  PRESPsServiceReaderRW *r = s->rwReader;
  const bool readerReliable = r->_isReliable != 0;
  const bool writerReliable = s->roRemoteWriter->isReliable != 0;
  const bool delegated = PRESPsService_isDelegatedReliabilityPair(r, s->roRemoteWriter);
  const int keyed = PRESPsReader_isUnkeyedKind(s->readerObjectId) ? 0 : 1;
  REDASequenceNumber lastAppProcessedSn = UNKNOWN_SN;
  // The queues come first because this call also yields the last number the application has
  // processed, which the reliable service needs in its property. A reliable reader facing a best
  // effort writer gets no queues.
  if (!readerReliable || writerReliable) {
    if (!PRESPsService_getMatchingRemoteWriterQueues(service, &lastAppProcessedSn, s->topicQuerySession, keyed, r,
                                                     &s->key->remoteGuid, s->roRemoteWriter, s->rwRemoteWriter,
                                                     s->rwRrw)) {
      PRES_logError(SUB, method, &PRESLog_GET_FAILURE_s, "remoteWriterQueue");
      undoSession(service, s);
      return 0;
    }
  }
  if (writerReliable && readerReliable && !delegated) {
    int shmemIncompatible = 0;
    // Compatibility is asked for the writer's participant, so the prefix is taken from the
    // writer's GUID. A failed lookup is not read as "compatible": it fails the session.
    if (!PRESParticipant_getLocalOrRemoteParticipantShmemTransportCompatibility(
            service->_participant, &shmemIncompatible, &s->remoteWriterGuid->prefix, worker)) {
      PRES_logError(SUB, method, &PRESLog_ANY_FAILURE_s, "getLocalOrRemoteParticipantShmemTransportCompatibility");
      undoSession(service, s);
      return 0;
    }
    COMMENDSrReaderServiceRemoteWriterProperty p;
    fillReliableProperty(&p, s, lastAppProcessedSn, shmemIncompatible);
    // For this one reader the match record is unfrozen before the service is called, so that it is
    // open to other cursors during the assertion. The record is still held open and is finished by
    // the caller as usual.
    if (s->readerObjectId == SECURE_VOLATILE_MESSAGE_READER && !REDACursor_unfreezeReadWriteArea(s->rrwCursor)) {
      PRES_logError(SUB, method, &PRESLog_UNFREEZE_FAILURE_s, PRES_PS_READER_MATCH_TABLE_NAME);
      undoSession(service, s);
      return 0;
    }
    if (!assertInService(service, reinterpret_cast<COMMENDReaderService *>(service->_srReaderService), &p,
                         "srr->assertRemoteWriter", RELIABLE_READER, PRES_PS_SERVICE_MATCHING_RELIABLE, s, method,
                         worker)) {
      return 0;
    }
  }
  if (!readerReliable || delegated) {
    COMMENDBeReaderServiceLocatorList p{};
    // The best effort service is given just the channel's locators. A session without a channel
    // passes a count of 0 with each entry marked -1.
    for (QEXNetioLocator &l : p.locators) l.kind = -1;
    if (const PRESLocatorQosPolicy *channel = channelLocatorsOf(s->rwRemoteWriter, s->session)) {
      setLocators(p.locators, &p.count, COMMEND_BER_ENTRYPORT_MAX, *channel);
    }
    if (!assertInService(service, reinterpret_cast<COMMENDReaderService *>(service->_beReaderService), &p,
                         "ber->assertRemoteWriter", BEST_EFFORT_READER, PRES_PS_SERVICE_MATCHING_BEST_EFFORT, s, method,
                         worker)) {
      return 0;
    }
  }
  return 1;
}

int PRESPsService_refreshRrwSession(PRESPsService *service, PRESPsServiceRrwSession *s, const char *method,
                                    REDAWorker *worker) {
  // A session that the reliable service does not hold has nothing to refresh, and that counts as
  // success. The best effort service is not told of changes here.
  if ((s->rwRrw->_matchingKindMask & PRES_PS_SERVICE_MATCHING_RELIABLE) == 0) return 1;
  int shmemIncompatible = 0;
  if (!PRESParticipant_getLocalOrRemoteParticipantShmemTransportCompatibility(
          service->_participant, &shmemIncompatible, &s->remoteWriterGuid->prefix, worker)) {
    PRES_logError(SUB, method, &PRESLog_ANY_FAILURE_s, "getLocalOrRemoteParticipantShmemTransportCompatibility");
    return 0;
  }
  COMMENDSrReaderServiceRemoteWriterProperty p;
  // The property is rebuilt from the writer's current record, so changed locators, session numbers
  // or acknowledgement settings reach the service. The last committed number is passed as unknown,
  // since no queues are obtained on this path.
  fillReliableProperty(&p, s, UNKNOWN_SN, shmemIncompatible);
  // The send-queue-size words keep their defaults on a refresh.
  p.windowSize = 32;
  p.ackBitmapMaxBits = 32;
  COMMENDReaderService *srr = reinterpret_cast<COMMENDReaderService *>(service->_srReaderService);
  // Null takes the place of the two reference storages, as the session already has them from its
  // first assertion. A failure is returned without an undo, so the existing link and its queues
  // stay as they were.
  if (srr == nullptr || srr->assertRemoteWriter == nullptr ||
      !srr->assertRemoteWriter(srr, s->readerObjectId, &s->key->remoteGuid, nullptr, nullptr, &p, worker)) {
    PRES_logError(SUB, method, &PRESLog_ANY_FAILURE_s, "assertRemoteWriter");
    return 0;
  }
  logAssertedSession(s, RELIABLE_READER, method);
  return 1;
}

void PRESPsService_countRrwPair(PRESPsService *service, uint32_t readerObjectId, PRESPsServiceRrwRW *rwRrw) {
  // The flag on the record makes the count safe to repeat: a second call adds nothing.
  // PRESPsService_linkRrwPair calls this for the first session it links, so a pair of five
  // sessions adds 1 to the total that the pair limit is compared with.
  if (!PRESEntity_isCountedKind(readerObjectId) || rwRrw->_isPairCounted) return;
  ++service->_userRrwCount;
  rwRrw->_isPairCounted = 1;
}

void PRESPsService_uncountRrwPair(PRESPsService *service, PRESPsServiceRrwRW *rwRrw) {
  // The flag is the sole evidence that this record was counted. Dropping the total without testing
  // it would take it down once per session instead of once per pair.
  if (!rwRrw->_isPairCounted) return;
  --service->_userRrwCount;
  rwRrw->_isPairCounted = 0;
}

void PRESPsService_reportNewRrwPair(PRESPsService *service, PRESPsServiceReaderRW *rwReader,
                                    const MIGRtpsGuid *remoteWriterGuid, REDAWorker *worker) {
  // The reader's own match status is brought up to date before the service's listener is told, so
  // a listener that looks at the reader finds the new match already counted.
  PRESPsService_updateLocalReaderMatchStatus(service, rwReader, remoteWriterGuid, PRES_PS_SERVICE_MATCH_NEW_ACTIVE,
                                             worker);
  QEXLog_emit(PRESLog_g_module, SUB, QEXLog_LEVEL_TRACE_PRES, "PRESPsService_reportNewRrwPair", &LIVELINESS_CHANGE_ss,
              READER_TEXT, "NEW ACTIVE");
  tellStatusListener(service, rwReader, remoteWriterGuid, true, worker);
}

void PRESPsService_reportDeletedRrwPair(PRESPsService *service, PRESPsServiceReaderRW *rwReader,
                                        const MIGRtpsGuid *remoteWriterGuid, bool wasActive, REDAWorker *worker) {
  // The caller must say whether the match was still active, because the status change differs: an
  // active match is deleted, an inactive one is merely dropped. The status listener gets the same
  // call in both cases.
  PRESPsService_updateLocalReaderMatchStatus(
      service, rwReader, remoteWriterGuid,
      wasActive ? PRES_PS_SERVICE_MATCH_ACTIVE_DELETED : PRES_PS_SERVICE_MATCH_INACTIVE_DROPPED, worker);
  QEXLog_emit(PRESLog_g_module, SUB, QEXLog_LEVEL_TRACE_PRES, "PRESPsService_reportDeletedRrwPair",
              &LIVELINESS_CHANGE_ss, READER_TEXT, wasActive ? "ACTIVE_DELETED" : "INACTIVE_DROPPED");
  tellStatusListener(service, rwReader, remoteWriterGuid, false, worker);
}

void PRESPsService_reportRequestedIncompatibleQos(PRESPsService *service, PRESPsServiceReaderRW *rwReader,
                                                  const PRESRequestedIncompatibleQosStatus *status,
                                                  REDAWorker *worker) {
  // The whole stored status is replaced, so the caller must build its copy from the reader's
  // current status, as PRESPsService_linkRrwPair does, or earlier totals would be lost. It is
  // stored before the notification so that whoever is notified can read it.
  rwReader->statuses.requestedIncompatibleQos = *status;
  PRESPsService_notifyReaderStatus(service, rwReader, static_cast<PRESStatusKind>(PRES_REQUESTED_INCOMPATIBLE_QOS_STATUS), worker);
}

// ---------------------------------------------------------------------------------------------
// The walks.
// ---------------------------------------------------------------------------------------------
bool PRESPsService_isLinkableReader(const PRESPsServiceReaderRW *rwReader) {
  // A reader without an endpoint, or one not enabled yet or no longer, takes no matches. The
  // endpoint is tested first because the state is reached through it.
  return rwReader->_endpoint != nullptr &&
         rwReader->_endpoint->_parent.parent.state.load(std::memory_order_acquire) == PRES_ENTITY_STATE_ENABLED;
}

PRESPsServiceRrwWalk::PRESPsServiceRrwWalk(PRESPsService *service, const char *method, REDAWorker *worker)
    : service_(service), method_(method), worker_(worker), cursors_(worker, method) {}

PRESPsServiceRrwWalk::~PRESPsServiceRrwWalk() {
  // The status buffer is shared by all pairs of one walk and goes back to its pool once, here. It
  // is null if no buffer was obtained. A destructor cannot report failure, so the failure is
  // logged.
  if (filterStatus_._buffer != nullptr &&
      !PRESPsService_returnBufferFromSequenceLocatorFilterMatchStatus(
          &filterStatus_, service_->pools.locatorFilterMatchStatusBufferPool)) {
    PRES_logError(SUB, method_, &PRESLog_ANY_FAILURE_s, "return locator filter match status buffer");
  }
}

bool PRESPsServiceRrwWalk::start(bool lockMatches, bool lockRemoteWriters) {
  // The flags choose which tables are locked for the walk. Both linking functions lock the
  // matches, and the one that iterates over remote writers locks those too. The reader table is
  // started without a lock. A false return means the walk must be given up.
  readerCursor = cursors_.start(service_->tables.readerCursor[PRES_PS_SERVICE_ENDPOINT_CURSOR_ITERATION],
                                PRES_PS_READER_TABLE_NAME, false);
  if (readerCursor == nullptr) return false;
  matchCursor = cursors_.start(service_->tables.readerMatchCursor[0], PRES_PS_READER_MATCH_TABLE_NAME, lockMatches);
  if (matchCursor == nullptr) return false;
  remoteWriterCursor =
      cursors_.start(service_->tables.remoteWriterCursor[0], PRES_PS_REMOTE_WRITER_TABLE_NAME, lockRemoteWriters);
  return remoteWriterCursor != nullptr;
}

PRESPsServiceRrwReaderOpening PRESPsServiceRrwWalk::openCurrentReader(uint32_t destroyedLevel,
                                                                      const QEXLogMessage *modifyFailure,
                                                                      PRESPsServiceReaderRW **rwReader,
                                                                      REDAExclusiveArea **readerEA) {
  // OPEN leaves the reader record open and the caller must finish it. With FAILED and
  // NOTHING_TO_DO the record is already closed, so the caller must not finish it again.
  auto *r = static_cast<PRESPsServiceReaderRW *>(REDACursor_modifyReadWriteArea(readerCursor, nullptr));
  if (r == nullptr) {
    PRES_logError(SUB, method_, modifyFailure, PRES_PS_READER_TABLE_NAME);
    return PRESPsServiceRrwReaderOpening::FAILED;
  }
  if (!PRESPsService_isLinkableReader(r)) {
    // Level 0 means a reader that cannot be linked is passed over silently, as suits a walk over
    // the whole table; a caller that asked for one particular reader gives a level and has it
    // logged.
    if (destroyedLevel != 0) {
      QEXLog_emit(PRESLog_g_module, SUB, destroyedLevel, method_, &QEX_LOG_ALREADY_DESTROYED_s,
                  PRES_PS_READER_TABLE_NAME);
    }
    REDACursor_finishReadWriteArea(readerCursor);
    return PRESPsServiceRrwReaderOpening::NOTHING_TO_DO;
  }
  // The reader stays open for its matches; callees may open it through their own cursors.
  if (!REDACursor_unfreezeReadWriteArea(readerCursor)) {
    PRES_logError(SUB, method_, &PRESLog_UNFREEZE_FAILURE_s, PRES_PS_READER_TABLE_NAME);
    REDACursor_finishReadWriteArea(readerCursor);
    return PRESPsServiceRrwReaderOpening::FAILED;
  }
  *rwReader = r;
  *readerEA = REDACursor_getRecordEA(readerCursor);
  return PRESPsServiceRrwReaderOpening::OPEN;
}

PRESPsServiceRemoteWriterRW *PRESPsServiceRrwWalk::openCurrentWriter() {
  auto *w = static_cast<PRESPsServiceRemoteWriterRW *>(REDACursor_modifyReadWriteArea(remoteWriterCursor, nullptr));
  if (w == nullptr) {
    PRES_logError(SUB, method_, &PRESLog_MODIFY_FAILURE_s, PRES_PS_REMOTE_WRITER_TABLE_NAME);
    // The reader is closed as well when the writer cannot be opened. A caller that gets null can
    // therefore leave its loop at once, with neither record open.
    REDACursor_finishReadWriteArea(readerCursor);
  }
  return w;
}

PRESPsServiceRrwReaderOpening PRESPsServiceRrwWalk::findWriter(const REDAWeakReference *remoteWriterWR,
                                                               const MIGRtpsGuid **guid,
                                                               const PRESPsServiceRemoteWriterRO **roRemoteWriter) {
  // A reference that no longer leads to a record means the writer has gone in the meantime. That
  // is an ordinary race, logged as status and reported as nothing to do rather than as a failure.
  if (!REDACursor_gotoWeakReference(remoteWriterCursor, nullptr, remoteWriterWR)) {
    QEXLog_emit(PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL, method_, &PRESLog_GOTO_WR_FAILURE_s,
                PRES_PS_REMOTE_WRITER_TABLE_NAME);
    return PRESPsServiceRrwReaderOpening::NOTHING_TO_DO;
  }
  *guid = static_cast<const MIGRtpsGuid *>(REDACursor_getKey(remoteWriterCursor));
  *roRemoteWriter = static_cast<const PRESPsServiceRemoteWriterRO *>(REDACursor_getReadOnlyArea(remoteWriterCursor));
  // Both pointers lead into the record under remoteWriterCursor, so the caller must keep that
  // cursor on this writer for as long as it uses them.
  if (*guid == nullptr || *roRemoteWriter == nullptr) {
    PRES_logError(SUB, method_, &PRESLog_GET_FAILURE_s, PRES_PS_REMOTE_WRITER_TABLE_NAME);
    return PRESPsServiceRrwReaderOpening::FAILED;
  }
  return PRESPsServiceRrwReaderOpening::OPEN;
}

PRESPsServiceRrwReaderOpening PRESPsServiceRrwWalk::openReader(const REDAWeakReference *readerWR,
                                                               bool destroyedIsError, PRESPsServiceReaderRW **rwReader,
                                                               REDAExclusiveArea **readerEA) {
  if (!REDACursor_gotoWeakReference(readerCursor, nullptr, readerWR)) {
    QEXLog_emit(PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL, method_, &PRESLog_GOTO_WR_FAILURE_s,
                PRES_PS_READER_TABLE_NAME);
    return PRESPsServiceRrwReaderOpening::NOTHING_TO_DO;
  }
  // The flag changes just the log level for a reader that cannot be linked. The result is the same
  // NOTHING_TO_DO either way.
  const PRESPsServiceRrwReaderOpening opened = openCurrentReader(
      destroyedIsError ? QEXLog_LEVEL_ERROR : QEXLog_LEVEL_STATUS_LOCAL, &PRESLog_MODIFY_FAILURE_s, rwReader, readerEA);
  if (opened != PRESPsServiceRrwReaderOpening::OPEN) return opened;
  PRESPsServiceReaderRW *r = *rwReader;
  // A deadline update left over from earlier is made up now that the reader is open. The mark is
  // cleared after the update succeeds, so a failed one is tried again the next time the reader is
  // opened this way.
  if (r->_deadlineUpdatePending) {
    if (!PRESPsService_updateDeadline(service_, r, MIG_RTPS_RW_TYPE_READER, worker_)) {
      PRES_logError(SUB, method_, &PRESLog_ANY_FAILURE_s, "updateDeadline");
      REDACursor_finishReadWriteArea(readerCursor);
      return PRESPsServiceRrwReaderOpening::FAILED;
    }
    r->_deadlineUpdatePending = 0;
  }
  return PRESPsServiceRrwReaderOpening::OPEN;
}

// ---------------------------------------------------------------------------------------------
// Linking.
// ---------------------------------------------------------------------------------------------
namespace {

// The reader's virtual writer list (a group-ordered subscriber's), or null.
PRESReaderQueueVirtualWriterList *virtualWriterListOf(PRESPsServiceReaderRW *r, uint32_t readerObjectId) {
  // Unkeyed readers keep their samples in a queue and keyed ones in a collator, so the list comes
  // from whichever the reader has. Null, when that store is missing or has no list, makes the
  // caller skip the registration.
  if (PRESPsReader_isUnkeyedKind(readerObjectId)) {
    return r->_queue != nullptr ? PRESPsReaderQueue_getVirtualWriterList(r->_queue) : nullptr;
  }
  return r->_collator != nullptr ? PRESCstReaderCollator_getVirtualWriterList(r->_collator) : nullptr;
}

}  // namespace

PRESPsServiceRrwPairOutcome PRESPsService_linkRrwPair(PRESPsService *service, const PRESPsServiceRrwPair *pair,
                                                      PRESSequenceLocatorFilterMatchStatus *filterStatus,
                                                      const char *method, REDAWorker *worker) {
  // Expects the reader and the writer record open and leaves both open. Each session is handled by
  // itself: a failure ends that session, the others go on, and FAILED is returned at the end.
  // Match records are made for unmatched sessions too, with _isMatched at 0, so an existing record
  // does not by itself mean a link.
  PRESPsServiceReaderRW *r = pair->rwReader;
  PRESPsReader *reader = r->_endpoint;
  const uint32_t readerOid = reader->_parent.parent.guid.objectId;
  const PRESPsServiceRemoteWriterRO *wro = pair->roRemoteWriter;
  PRESPsServiceRemoteWriterRW *w = pair->rwRemoteWriter;
  const MIGRtpsGuid *writerGuid = pair->remoteWriterGuid;
  const int32_t sessionCount = PRESPsService_getRemoteWriterSessionCount(w);
  // Only readers with an RTPS reader of their own take remote writers.
  if ((r->_readerKindMask & 0x1) == 0) return PRESPsServiceRrwPairOutcome::DONE;

  // Screening: topic name, entity kinds, group-ordered registration, type.
  const bool sameTopic = PRESParticipant_equalTopicName(service->_participant, &wro->topicTypeWR,
                                                        &reader->topicTypeWR, nullptr, worker) != 0;
  const bool kinds = kindsMayPair(writerGuid->objectId, readerOid);
  // This registration comes before the return for a different topic, so a group-ordered reader
  // also learns of writers on other topics. Moving the topic test up would leave those writers out
  // of its list. Topic query sessions are not registered.
  if (kinds && r->_groupAccessScope > 1 && wro->presentationQosPolicy.accessScope == 2) {
    if (PRESReaderQueueVirtualWriterList *list = virtualWriterListOf(r, readerOid)) {
      for (int32_t s = 0; s < sessionCount; ++s) {
        if (PRESPsService_isTopicQuerySession(wro, w, s)) continue;
        const PRESPsServiceMatchingKey key = PRESPsService_getRrwSessionKey(writerGuid, s, readerOid);
        PRESReaderQueueVirtualWriterList_assertRemoteWriter(list, &key.remoteGuid);
      }
    }
  }
  // A writer of another topic is no conflict and is passed over quietly. From here on the names
  // agree, so unpaired kinds or types that do not match count as an inconsistent topic.
  if (!sameTopic) return PRESPsServiceRrwPairOutcome::DONE;
  const QEXCdrTypeObjectAssignabilityProperty assignability = {r->_assignabilityIgnoreMemberNames,
                                                               r->_assignabilityIgnoreSequenceBounds};
  // Kinds that cannot pair are decided without the costlier type comparison, because the second
  // test runs only if the first one holds.
  if (!kinds || !PRESPsService_matchTopics(service, &wro->topicTypeWR, &w->typeObjectWR, &reader->topicTypeWR,
                                           &r->typeObjectWR, &reader->localTopicWR, r->_typeConsistency,
                                           &assignability, 1, nullptr, nullptr, worker)) {
    PRESParticipant_incrementInconsistentTopicCount(service->_participant, &reader->localTopicWR, worker);
    return PRESPsServiceRrwPairOutcome::DONE;
  }

  // Pair tests, once per pair.
  const bool partitions = PRESPsService_matchPartitions(service, &w->partitionWR, &r->_groupPartition, worker) != 0;
  const bool durability = PRESPsService_isReaderDurabilityServiceCompatible(r, wro) != 0;
  bool matched = partitions && durability;
  int filterResult = PRES_LOCATOR_FILTER_MATCH_NO_CHANNELS;
  // The buffer still holds results for the previous pair of this walk. With the length at 0, the
  // per-session test below cannot read them when no filter is evaluated for this pair.
  filterStatus->_length = 0;
  if (matched) {
    // Filters are evaluated only after partitions and durability agree. If those fail,
    // filterResult keeps its "no channels" value and the pair is already unmatched.
    filterResult = PRESPsService_hasMatchingFilter(service, &w->locatorFilter, &r->_contentFilterProperty, filterStatus);
    matched = filterResult != PRES_LOCATOR_FILTER_MATCH_NONE;
  }

  PRESPsServiceRrwRO ro{};
  ro.readerWR = reader->selfReference;
  ro.remoteWriterWR = pair->remoteWriterWR;
  PRESRequestedIncompatibleQosStatus qosStatus{};
  bool qosTested = false;
  bool anyLinked = false;
  bool toReport = false;
  bool pairFailed = false;
  const bool counted = PRESEntity_isCountedKind(readerOid);
  const int32_t pairMaximum = service->readerMatchAllocation.maximal;
  const bool remoteProtected = (wro->securityAttributes & PROTECTED_ATTRIBUTES) != 0;

  for (int32_t s = 0; s < sessionCount; ++s) {
    const PRESPsServiceMatchingKey key = PRESPsService_getRrwSessionKey(writerGuid, s, readerOid);
    const int topicQuerySession = PRESPsService_isTopicQuerySession(wro, w, s) ? 1 : 0;
    ro.topicQuerySession = topicQuerySession;
    // The pair limit: a pair counted in this pass takes its further sessions.
    if (counted && !anyLinked && pairMaximum >= 0 && service->_userRrwCount >= pairMaximum) {
      // The limit applies to pairs, not sessions, and a negative maximum means none. With a
      // maximum of 10 and 9 pairs counted, the first session links and raises the count to 10;
      // further sessions of this pair still pass because anyLinked is set, while the next pair is
      // stopped. A session whose record is already there is skipped without the error, and
      // reaching the limit does not make the pair FAILED.
      if (!REDACursor_gotoKeyEqual(pair->matchCursor, nullptr, &key)) {
        PRES_logError(SUB, method, &EXCEED_MAXIMUM_sd, PRES_PS_READER_MATCH_TABLE_NAME, pairMaximum);
      }
      continue;
    }
    PRESPsServiceRrwRW *m = nullptr;
    int existed = 0;
    REDAWeakReference matchWR{};
    if (!PRESPsService_assertRemoteWriterInRrwTable(&m, &existed, r, pair->matchCursor, &matchWR, &key, &ro,
                                                    pair->readerEA)) {
      // No record was opened, so there is nothing to finish before going on to the next session.
      pairFailed = true;
      continue;
    }
    // An existing record is left untouched, whatever its state. This makes linking repeatable: if
    // the walk from the writer's side and the one from the reader's side meet the same pair, the
    // second changes nothing.
    if (existed) {
      REDACursor_finishReadWriteArea(pair->matchCursor);
      continue;
    }
    // A new record must be in a defined unlinked state before any step that can fail, since
    // undoSession looks at the queue list.
    REDAInlineList_init(&m->_remoteWriterQueueList);
    m->_readerQueueRemoteWriterQueue = nullptr;
    m->_collatorRemoteWriterQueue = nullptr;
    m->_state = PRES_PS_SERVICE_MATCHING_ENTITY_STATE_INVALID;
    m->_matchingKindMask = PRES_PS_SERVICE_MATCHING_NONE;
    // This is the writer's own GUID, not the session's from the key, so records of different
    // sessions can be traced back to one writer.
    m->_remoteWriterGuid = *writerGuid;
    m->_firstHeartbeatSn = UNKNOWN_SN;
    m->_nextSn = {0, 1};
    m->_noHistoricalWait = topicQuerySession || PRESPsService_isDelegatedReliabilityPair(r, wro) ? 1 : 0;
    // Marked only while the pair is counted among those owing historical data.
    m->_historicalCounted = 0;

    if (matched && !qosTested) {
      // The test starts from a copy of the reader's current status, so its result can replace the
      // stored one. It runs once, at the first new record of a pair that has matched so far, and
      // its answer in matched holds for the later sessions.
      qosStatus = r->statuses.requestedIncompatibleQos;
      // A writer that announced what this system cannot understand matches nobody.
      matched = w->_isIncompatible == 0 &&
                PRESPsService_isRemoteWriterLocalReaderCompatible(&qosStatus, writerGuid, wro, w, r) != 0;
      qosTested = true;
    }
    // The pair's result is the starting point, and the filter can then rule out single sessions.
    // If the filter status has three entries and entry 1 did not match, sessions 0 and 2 link and
    // session 1 does not. A session past the last entry keeps the pair's result.
    m->_isMatched = matched ? 1 : 0;
    if ((filterResult == PRES_LOCATOR_FILTER_MATCH_NONE || filterResult == PRES_LOCATOR_FILTER_MATCH_ANY_CHANNEL) &&
        filterStatus->_buffer != nullptr && static_cast<uint32_t>(s) < filterStatus->_length) {
      m->_isMatched = m->_isMatched && filterStatus->_buffer[s].isMatched != 0 ? 1 : 0;
    }
    // The record stays in the table unlinked, with no queues and no service holding the session.
    if (!m->_isMatched) {
      REDACursor_finishReadWriteArea(pair->matchCursor);
      continue;
    }
    const PRESPsServiceMatchSecurity security = PRESPsServiceRrwRW_getMatchSecurity(m);
    // Security is settled before the session is linked, so no queue or service entry has to be
    // taken back if this step fails. The session is skipped and the rest go on.
    if (!PRESPsService_assertMatchSecurity(service, &reader->security, remoteProtected ? 1 : 0, &key, s, &security,
                                           worker)) {
      REDACursor_finishReadWriteArea(pair->matchCursor);
      PRES_logError(SUB, method, &PRESLog_ANY_FAILURE_s, "process match security");
      continue;
    }
    // This holds pointers to the key, the open match record and other values of this pass, so it
    // must not be kept beyond the iteration.
    PRESPsServiceRrwSession session{r,   readerOid, writerGuid, wro, w, &key, s, topicQuerySession,
                                    m,   matchWR,   pair->matchCursor};
    if (!PRESPsService_linkRrwSession(service, &session, method, worker)) {
      // This session stays unlinked; the pair's other sessions and the walk go on.
      REDACursor_finishReadWriteArea(pair->matchCursor);
      pairFailed = true;
      continue;
    }
    // The first session linked in this pass speaks for the whole pair, so that a writer with
    // several sessions is reported as one match and not as several.
    if (!anyLinked) m->_isReportingSession = 1;
    // The state becomes active only after linking has succeeded; undoSession has set it to invalid
    // otherwise.
    m->_state = PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE;
    if (!r->_takeSnapshot) PRESPsService_countOwingHistoricalData(r, &ro, m);
    // This count goes up for each linked session, unlike the pair count on the next line, which
    // takes the first one alone. A writer with three linked sessions adds 3 here and 1 there.
    ++w->_matchedReaderCount;
    if (!anyLinked) PRESPsService_countRrwPair(service, readerOid, m);
    // A session with a security handle for the remote endpoint is reported here only if the remote
    // crypto tokens have already been set. Without them the link is made, but _isMatchReported is
    // not set and no new match is announced in this pass.
    if (m->_isReportingSession && (m->_interceptorHandleState.remoteEndpointHandle == nullptr ||
                                   m->remoteCryptoTokensSet == 1)) {
      m->_isMatchReported = 1;
      toReport = true;
    }
    anyLinked = true;
    REDACursor_finishReadWriteArea(pair->matchCursor);
  }

  // The report waits until the loop has closed the match records, and it is made once for the
  // pair.
  if (anyLinked && toReport) PRESPsService_reportNewRrwPair(service, r, writerGuid, worker);
  // A gained match starts (or restarts) the reader's deadline checks; a failure is logged and
  // leaves the match as it is.
  if (anyLinked && !PRESPsService_updateDeadline(service, r, PRES_PS_SERVICE_LEASE_ENDPOINT_READER, worker)) {
    PRES_logError(SUB, method, &PRESLog_ANY_FAILURE_s, "updateDeadline");
  }
  // Incompatible QoS is reported only when it was the sole obstacle: partitions, durability and
  // filter all agreed. If every session already had a record, the QoS was not tested, so linking
  // again does not report the same conflict twice.
  if (!matched && qosTested && partitions && durability && filterResult != PRES_LOCATOR_FILTER_MATCH_NONE) {
    PRESPsService_reportRequestedIncompatibleQos(service, r, &qosStatus, worker);
  }
  return pairFailed ? PRESPsServiceRrwPairOutcome::FAILED : PRESPsServiceRrwPairOutcome::DONE;
}

namespace {
bool linkPair(PRESPsService *service, PRESPsServiceRrwWalk &walk, const PRESPsServiceRrwPair &pair,
              const char *method, REDAWorker *worker) {
  return PRESPsService_linkRrwPair(service, &pair, walk.filterStatus(), method, worker) !=
         PRESPsServiceRrwPairOutcome::FAILED;
}
}  // namespace

int PRESPsService_linkToLocalReader(PRESPsService *me, const REDAWeakReference *remoteWriterWR, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_linkToLocalReader";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, remoteWriterWR == nullptr, "remoteWriterWRPt == ((void *)0)", return 0);
  // Returns 1 when there is nothing to link, as for a writer that is gone or not asserted, and 0
  // when a step failed. The walk's destructor gives back the shared filter buffer on each of these
  // paths.
  PRESPsServiceRrwWalk walk(me, METHOD, worker);
  if (!walk.start(true, false)) return 0;
  const MIGRtpsGuid *writerGuid = nullptr;
  const PRESPsServiceRemoteWriterRO *wro = nullptr;
  const PRESPsServiceRrwReaderOpening found = walk.findWriter(remoteWriterWR, &writerGuid, &wro);
  if (found != PRESPsServiceRrwReaderOpening::OPEN) return found == PRESPsServiceRrwReaderOpening::FAILED ? 0 : 1;
  {
    auto *w = static_cast<PRESPsServiceRemoteWriterRW *>(
        REDACursor_modifyReadWriteArea(walk.remoteWriterCursor, nullptr));
    if (w == nullptr) {
      PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, PRES_PS_REMOTE_WRITER_TABLE_NAME);
      return 0;
    }
    // The writer is opened just to read this flag and closed again, because the loop opens it anew
    // for each reader, after the reader itself.
    const bool asserted = w->isAsserted != 0;
    REDACursor_finishReadWriteArea(walk.remoteWriterCursor);
    if (!asserted) return 1;
  }
  int result = 1;
  REDACursor_gotoTop(walk.readerCursor);
  while (REDACursor_gotoNext(walk.readerCursor)) {
    PRESPsServiceReaderRW *r = nullptr;
    REDAExclusiveArea *readerEA = nullptr;
    const PRESPsServiceRrwReaderOpening opened = walk.openCurrentReader(0, &PRESLog_MODIFY_FAILURE_s, &r, &readerEA);
    if (opened == PRESPsServiceRrwReaderOpening::NOTHING_TO_DO) continue;
    // Both ways to a null writer leave the reader closed: openCurrentReader on its own failure,
    // openCurrentWriter by finishing it. That is why the break below needs no clean-up.
    PRESPsServiceRemoteWriterRW *w = opened == PRESPsServiceRrwReaderOpening::OPEN ? walk.openCurrentWriter() : nullptr;
    if (w == nullptr) {
      result = 0;
      break;
    }
    // A pair that fails to link spoils the result but not the walk, so the remaining readers still
    // get their chance at this writer.
    if (!linkPair(me, walk, {r, readerEA, writerGuid, wro, w, *remoteWriterWR, walk.matchCursor}, METHOD, worker)) {
      result = 0;
    }
    // The records are closed in the reverse of the order they were opened in, and before the
    // reader cursor moves on.
    REDACursor_finishReadWriteArea(walk.remoteWriterCursor);
    REDACursor_finishReadWriteArea(walk.readerCursor);
  }
  return result;
}

int PRESPsService_linkToRemoteWriter(PRESPsService *me, const REDAWeakReference *readerWR, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_linkToRemoteWriter";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, readerWR == nullptr, "readerWR == ((void *)0)", return 0);
  PRESPsServiceRrwWalk walk(me, METHOD, worker);
  if (!walk.start(true, true)) return 0;
  PRESPsServiceReaderRW *r = nullptr;
  REDAExclusiveArea *readerEA = nullptr;
  // The reader stays open during the whole walk over the writers and is finished once, after the
  // loop. A reader that cannot be linked is logged as an error because the caller named it, yet
  // the result is 1.
  const PRESPsServiceRrwReaderOpening opened = walk.openReader(readerWR, true, &r, &readerEA);
  if (opened != PRESPsServiceRrwReaderOpening::OPEN) return opened == PRESPsServiceRrwReaderOpening::FAILED ? 0 : 1;
  // PRESPsService_linkRrwPair would turn down each pair of such a reader, so the walk is saved
  // altogether.
  if ((r->_readerKindMask & 0x1) == 0) {
    REDACursor_finishReadWriteArea(walk.readerCursor);
    return 1;
  }
  int result = 1;
  REDACursor_gotoTop(walk.remoteWriterCursor);
  while (REDACursor_gotoNext(walk.remoteWriterCursor)) {
    const auto *writerGuid = static_cast<const MIGRtpsGuid *>(REDACursor_getKey(walk.remoteWriterCursor));
    const auto *wro =
        static_cast<const PRESPsServiceRemoteWriterRO *>(REDACursor_getReadOnlyArea(walk.remoteWriterCursor));
    REDAWeakReference writerWR{};
    // The weak reference is needed for each writer, as new match records store it to find their
    // writer again. Without it the walk stops; the break still passes the line that closes the
    // reader.
    if (writerGuid == nullptr || wro == nullptr ||
        !REDACursor_getWeakReference(walk.remoteWriterCursor, nullptr, &writerWR)) {
      PRES_logError(SUB, METHOD, &PRESLog_GET_FAILURE_s, PRES_PS_REMOTE_WRITER_TABLE_NAME);
      result = 0;
      break;
    }
    auto *w = static_cast<PRESPsServiceRemoteWriterRW *>(
        REDACursor_modifyReadWriteArea(walk.remoteWriterCursor, nullptr));
    if (w == nullptr) {
      PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, PRES_PS_REMOTE_WRITER_TABLE_NAME);
      result = 0;
      break;
    }
    // Writers not asserted are passed over without an error. The writer opened above is finished
    // below in either case, before the cursor moves to the next one.
    if (w->isAsserted && !linkPair(me, walk, {r, readerEA, writerGuid, wro, w, writerWR, walk.matchCursor}, METHOD,
                                   worker)) {
      result = 0;
    }
    REDACursor_finishReadWriteArea(walk.remoteWriterCursor);
  }
  REDACursor_finishReadWriteArea(walk.readerCursor);
  return result;
}
