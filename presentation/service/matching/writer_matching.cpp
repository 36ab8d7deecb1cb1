// The writer side of matching: the match records of local writers and remote readers, linking a
// new remote reader with every local writer and a newly enabled writer with every remote reader,
// re-evaluating the records of a changed writer or remote reader, the iterator over a remote
// reader's active matches, and a writer's filter indexes and filtered-reader records.
#include "presentation/service/matching/writer_matching.h"

#include <cstring>
#include <vector>

#include "presentation/driver/writer_history_driver.h"
#include "presentation/entity.h"
#include "presentation/participant/filters/content_filtered_topic_table.h"
#include "presentation/participant/participant_liveliness.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/participant/topics/participant_topic_types.h"
#include "presentation/participant/topics/topic.h"
#include "presentation/pres_log.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/core/service_core.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/endpoints/endpoint_teardown.h"
#include "presentation/service/events/lease_bookkeeping.h"
#include "presentation/service/matching/endpoint_compatibility.h"
#include "presentation/service/matching/filtered_remote_reader.h"
#include "presentation/service/matching/match_security.h"
#include "presentation/service/matching/partition_table.h"
#include "presentation/service/status/listener_dispatch.h"
#include "presentation/service/status/match_status.h"
#include "presentation/service/topic_queries/remote_topic_query_dispatch.h"
#include "presentation/writer/writer_ack_callbacks.h"
#include "presentation/writer/writer_callback_scope.h"
#include "presentation/writer/writer_queue_status.h"
#include "protocol/anon_writer_service.h"
#include "protocol/be_writer_service.h"
#include "protocol/writer_service.h"
#include "rtps/filter_status.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr uint32_t M = QEXLog_MODULE_PRES;

const QEXLogMessage EXCEED_MAXIMUM_sd = {QEXLog_makeId(M, 8, 0xF41), "%s exceed maximum count %d\n"};
const QEXLogMessage LIVELINESS_CHANGE_ss = {QEXLog_makeId(M, 8, 0xF42), "%s liveliness change to %s\n"};
const QEXLogMessage ASSERT_REMOTE_sxs = {QEXLog_makeId(M, 8, 0xF43),
                                         "assert remote %s, local 0x%08X in %s service\n"};
const QEXLogMessage REMOVE_REMOTE_sxs = {QEXLog_makeId(M, 8, 0xF44),
                                         "remove remote %s, local 0x%08X in %s service\n"};
const QEXLogMessage PAIR_FAILURE_sx = {QEXLog_makeId(M, 8, 0xF45),
                                       "!link remote %s with local 0x%08X: pair left unmatched\n"};
const QEXLogMessage POLICY_FAILURE_sd = {QEXLog_makeId(M, 8, 0xF47),
                                         "failed to create a content filter policy: filter %s,compile error = %d\n"};
const QEXLogMessage LOCATOR_NODES_dd = {QEXLog_makeId(M, 8, 0xF46), "locator count %d outside the list's room of %d\n"};
const QEXLogMessage WRITER_COMPILE_ERROR_d = {QEXLog_makeId(M, 8, 0xF48), "content filter compile error %d\n"};

// Cursor slots. Linking runs inside the enabling of a writer (which holds the main writer slot)
// and at the end of a remote reader's assertion; the iterator runs inside topic-query dispatch.
constexpr int WRITER_CURSOR_MATCHING = PRES_PS_SERVICE_ENDPOINT_CURSOR_ITERATION;
constexpr int WRITER_CURSOR_ITERATOR = PRES_PS_SERVICE_ENDPOINT_CURSOR_LOOKUP;
constexpr int MATCH_CURSOR_MATCHING = 0;
constexpr int MATCH_CURSOR_ITERATOR = 1;
constexpr int REMOTE_READER_CURSOR_MATCHING = 0;
constexpr int FILTERED_CURSOR_REMOVAL = 0;
constexpr int FILTERED_CURSOR_MATCHING = 1;

// These bits are tested in the low byte of an object id, the entity kind. In 0x000201C3 that byte
// is 0xC3, so both bits are set, and the rest under the mask 0x3F is 0x03, which keyedClass counts
// as unkeyed.
constexpr uint32_t BUILTIN_BIT = 0x80;
constexpr uint32_t VENDOR_BIT = 0x40;
constexpr uint32_t STATELESS_MESSAGE_WRITER = 0x000201C3;
constexpr uint32_t STATELESS_MESSAGE_READER = 0x000201C4;
constexpr uint32_t VOLATILE_SECURE_READER = 0xFF0202C4;
// The three bits together make the mask 0x1C. A remote reader with one of them set in its security
// attributes may have to wait for its crypto tokens before its match is reported; see reportsNow.
constexpr uint32_t PROTECTED_READER_BITS = 0x4 | 0x8 | 0x10;
constexpr PRESStatusKind OFFERED_INCOMPATIBLE_QOS = 0x400;
constexpr int32_t DURABILITY_TRANSIENT = 2;
constexpr int32_t DURABILITY_PERSISTENT = 3;
constexpr uint16_t OWN_VENDOR_ID = 0x0F01;

bool sameGuid(const MIGRtpsGuid &a, const MIGRtpsGuid &b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool isZeroGuid(const MIGRtpsGuid &g) { return sameGuid(g, GUID_UNKNOWN); }

// Keyed class of an entity kind: 1 keyed, 0 unkeyed, -1 none.
int keyedClass(uint32_t kind) {
  // The mask drops the two flag bits, so user, built-in and vendor kinds share one table: 0xC7 &
  // 0x3F gives 0x07 and is keyed, just like a plain 0x07. Two kinds that both fall to -1 compare
  // equal in isKindCompatible, which leaves the decision to its bit tests.
  switch (kind & 0x3F) {
    case 0x02:
    case 0x07:
    case 0x3D:
      return 1;
    case 0x03:
    case 0x04:
    case 0x3C:
      return 0;
    default:
      return -1;
  }
}

// Both kinds must have the same keyed class and the same built-in bit. The vendor bit may differ
// only for the four kinds named at the end: writer 0x02 with reader 0x47 passes because r is 0x47,
// while writer 0xC2 with reader 0x87 fails, since the vendor bits differ and neither kind is an
// exception. Writer 0xC2 with reader 0x07 already fails on the built-in bit.
bool isKindCompatible(uint32_t w, uint32_t r) {
  if (r == 0x3C || r == 0x3D) return false;
  if (keyedClass(w) != keyedClass(r)) return false;
  if ((w & BUILTIN_BIT) != (r & BUILTIN_BIT)) return false;
  return (w & VENDOR_BIT) == (r & VENDOR_BIT) || w == 0x42 || w == 0x43 || r == 0x44 || r == 0x47;
}

// The started cursors of one linking or re-evaluation pass; the filtered-record cursor is started
// only when a writer-side filter needs it.
struct Pass {
  Pass(PRESPsService *s, REDAWorker *w, const char *m) : service(s), worker(w), method(m), cursors(w, m) {}
  PRESPsService *service;
  REDAWorker *worker;
  const char *method;
  PRESPsServiceCursors cursors;
  REDACursor *writer = nullptr;
  REDACursor *match = nullptr;
  REDACursor *reader = nullptr;
  REDACursor *filtered = nullptr;
  bool failed = false;  // a pair failed; the pass goes on and reports 0 at its end

  // The filtered-record cursor, started at its first use; null after a logged failure.
  REDACursor *filteredCursor() {
    // A failed start leaves the pointer null, so the next call tries again. Starting late spares
    // passes without writer-side filters a cursor on this table.
    if (filtered == nullptr) {
      filtered = cursors.start(service->tables.filteredWriterRemoteReaderCursor[FILTERED_CURSOR_MATCHING],
                               PRES_PS_FILTERED_WRITER_REMOTE_READER_TABLE_NAME, false);
    }
    return filtered;
  }

  // The last argument of each start tells whether the table is locked. The match table is locked
  // in each pass because passes create or change its records; the remote reader table is locked
  // only on request, by the pass that walks all of its records. The first cursor that cannot be
  // started ends the sequence, and the caller returns 0 before touching a record.
  bool start(bool lockReaders) {
    writer = cursors.start(PRESPsService_getEndpointCursor(service, MIG_RTPS_RW_TYPE_WRITER, WRITER_CURSOR_MATCHING),
                           PRES_PS_WRITER_TABLE_NAME, false);
    if (writer == nullptr) return false;
    match = cursors.start(service->tables.writerMatchCursor[MATCH_CURSOR_MATCHING], PRES_PS_WRITER_MATCH_TABLE_NAME,
                          true);
    if (match == nullptr) return false;
    reader = cursors.start(service->tables.remoteReaderCursor[REMOTE_READER_CURSOR_MATCHING],
                           PRES_PS_REMOTE_READER_TABLE_NAME, lockReaders);
    return reader != nullptr;
  }
};

// A remote reader as the pair procedure reads it: its key, read-only area, a copy of its
// read-write area, and the locator lists and writer-service properties built from them.
struct RemoteReader {
  REDAWeakReference wr{};
  MIGRtpsGuid guid{};
  // This points into the record, while rw below is a copy. The reader cursor therefore has to stay
  // on this record for as long as the structure is used, which is why the passes move only their
  // other cursors while they handle a pair.
  const PRESPsServiceRemoteReaderRO *ro = nullptr;
  PRESPsServiceRemoteReaderRW rw{};
  REDAInlineList unicast{};
  REDAInlineList multicast{};
  REDAInlineList channel{};
  // One array backs three lists: multicast nodes come first, then unicast nodes, then the nodes of
  // the channel being asserted. The lists link the nodes in place and the properties below point
  // at the lists, so the structure must not be copied or moved once its properties are built.
  COMMENDRemoteReaderLocatorNode nodes[PRES_PS_SERVICE_LOCATOR_NODE_COUNT]{};
  int32_t readerNodeCount = 0;  // the nodes of the reader's own lists; a channel's follow them
  REDAInlineList anonymousList{};
  COMMENDAnonLocatorNode anonymousNodes[PRES_LOCATOR_LIST_MAX_SIZE]{};
  COMMENDRemoteReaderProperty srw{};
  COMMENDBeRemoteReaderProperty bew{};
  COMMENDAnonRemoteReaderProperty anonymous{};

  bool isReliable() const { return ro->isReliable != 0; }
  int64_t epoch() const { return rw.vendorValue; }
  bool hasMulticast() const { return rw.multicastLocator.value.count > 0; }
  // A reader counts as filtering only when it has an expression. Null is what hasMatchingFilter
  // then receives, so a filter name without an expression has no influence on the choice of
  // channels.
  const PRESContentFilterProperty *filter() const {
    return rw.contentFilterProperty.filterExpression != nullptr ? &rw.contentFilterProperty : nullptr;
  }
};

// Reads the remote reader the cursor stands on; false after a logged failure.
bool loadRemoteReader(Pass &p, RemoteReader *r) {
  const auto *key = static_cast<const MIGRtpsGuid *>(REDACursor_getKey(p.reader));
  r->ro = static_cast<const PRESPsServiceRemoteReaderRO *>(REDACursor_getReadOnlyArea(p.reader));
  // The weak reference is first looked up and, if that gives nothing, obtained with the second
  // call; only when both fail is the reader given up. The copy of the read-write area comes last,
  // so a failure before it leaves rw at its zero values.
  if (key == nullptr || r->ro == nullptr ||
      (!REDACursor_lookupWeakReference(p.reader, nullptr, &r->wr) &&
       !REDACursor_getWeakReference(p.reader, nullptr, &r->wr)) ||
      !REDACursor_copyReadWriteArea(p.reader, nullptr, &r->rw, sizeof r->rw, 0, 0)) {
    PRES_logError(SUB, p.method, &PRESLog_COPY_IN_TABLE_FAILURE_s, PRES_PS_REMOTE_READER_TABLE_NAME);
    return false;
  }
  r->guid = *key;
  return true;
}

// The reader's multicast and unicast lists and the three properties; false (logged) when a list
// holds more locators than its room.
bool buildReaderProperties(Pass &p, RemoteReader *r) {
  REDAInlineList_init(&r->unicast);
  REDAInlineList_init(&r->multicast);
  REDAInlineList_init(&r->channel);
  REDAInlineList_init(&r->anonymousList);
  // One running index serves both calls, so the unicast nodes start where the multicast nodes end.
  // With 1 multicast and 3 unicast locators it goes from 0 to 1 to 4, provided the loss
  // probabilities exclude none of them.
  int32_t next = 0;
  if (!PRESPsService_addLocatorsToList(&r->multicast, r->nodes, &next, PRES_PS_SERVICE_LOCATOR_NODE_COUNT,
                                       &r->rw.multicastLocator.value, PRES_MULTICAST_LOCATOR_LIST_MAX_SIZE,
                                       r->rw.multicastLocatorLossProbability) ||
      !PRESPsService_addLocatorsToList(&r->unicast, r->nodes, &next, PRES_PS_SERVICE_LOCATOR_NODE_COUNT,
                                       &r->rw.unicastLocator.value, PRES_LOCATOR_LIST_MAX_SIZE,
                                       r->rw.unicastLocatorLossProbability)) {
    PRES_logError(SUB, p.method, &PRESLog_ANY_FAILURE_s, "addLocatorsToList");
    return false;
  }
  // This is the boundary that selectChannel restarts from for each channel. In the example of 1
  // multicast and 3 unicast locators, channel nodes are written from index 4 on, over those of the
  // channel before, and the reader's own four nodes stay untouched.
  r->readerNodeCount = next;
  int32_t anonymous = 0;
  // The anonymous writer service takes nodes of another type, so the unicast locators are copied
  // into a second array with a list of its own. Multicast locators are not offered to it. The copy
  // runs over the finished list, so locators dropped for their loss probability are absent here
  // too.
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&r->unicast); n != nullptr; n = n->next) {
    COMMENDAnonLocatorNode &a = r->anonymousNodes[anonymous++];
    a.locator = reinterpret_cast<COMMENDRemoteReaderLocatorNode *>(n)->locator;
    REDAInlineList_addNodeToBackEA(&r->anonymousList, &a.node);
  }
  r->anonymous.locators = &r->anonymousList;
  r->srw = COMMENDRemoteReaderProperty{};
  r->srw.unicastLocators = &r->unicast;
  r->srw.multicastLocators = &r->multicast;
  r->srw.channelLocators = &r->channel;
  r->srw.preferred = r->ro->expectsInlineQos;
  // No filter index belongs to the reader itself, because an index is given per writer.
  // setFilterOfProperties fills it in for each pair, after the writer-side filter has been
  // decided.
  r->srw.filterIndex = PRES_PS_SERVICE_NO_FILTER_INDEX;
  r->srw.passVirtualGuid = r->rw.expectsVirtualHB;
  // A reader of durability kind 0 gets mode 2, and one of any other kind gets mode 1.
  r->srw.historyMode = r->ro->durabilityQosPolicy.kind != 0 ? 1 : 2;
  r->srw.disablePositiveAcks = r->rw.disablePositiveAcks;
  const PRESProductVersion &v = r->ro->ProductVersion;
  r->srw.zeroBasedFragmentNumbers = r->ro->vendorId == OWN_VENDOR_ID && v.major < 52 && v.minor < 53 && v.release < 99;
  r->bew = COMMENDBeRemoteReaderProperty{};
  r->bew.unicastLocators = &r->unicast;
  r->bew.multicastLocators = &r->multicast;
  r->bew.sessionLocators = nullptr;
  r->bew.expectsInlineQos = r->ro->expectsInlineQos;
  r->bew.filterIndex = PRES_PS_SERVICE_NO_FILTER_INDEX;
  r->bew.minimumSeparation = r->rw.minimumSeparation;
  return true;
}

// A local writer as the pair procedure holds it: its record open for change.
struct LocalWriter {
  const PRESPsServiceEndpointKey *key = nullptr;
  REDAWeakReference wr{};
  PRESPsServiceWriterRW *rw = nullptr;
  uint32_t objectId() const { return rw->_endpoint->_parent.parent.guid.objectId; }
};

// Opens the writer the writer cursor stands on; false after a logged failure.
bool openWriter(Pass &p, LocalWriter *w) {
  // On success the writer's area is open and the caller has to finish it, either directly in its
  // loop or through a ClaimedWriter. On failure nothing is open, so the callers return without
  // finishing the writer.
  w->key = static_cast<const PRESPsServiceEndpointKey *>(REDACursor_getKey(p.writer));
  w->rw = w->key != nullptr ? static_cast<PRESPsServiceWriterRW *>(REDACursor_modifyReadWriteArea(p.writer, nullptr))
                            : nullptr;
  if (w->rw == nullptr) {
    PRES_logError(SUB, p.method, &PRESLog_MODIFY_FAILURE_s, PRES_PS_WRITER_TABLE_NAME);
    return false;
  }
  // Without an endpoint the reference keeps its initial value. Such a record can still be opened,
  // so callers test whether the writer is enabled before they go on to pair work, which reads the
  // endpoint's object id.
  if (w->rw->_endpoint != nullptr) w->wr = w->rw->_endpoint->selfReference;
  return true;
}

// Gives up the claim on the writer's record while the pointer to its area stays in use. This has
// to happen before the writer services, the history or a listener are called, since their
// callbacks claim the same record. The area is still finished later by whoever opened it.
bool unfreezeWriter(Pass &p) {
  if (REDACursor_unfreezeReadWriteArea(p.writer)) return true;
  PRES_logError(SUB, p.method, &PRESLog_UNFREEZE_FAILURE_s, PRES_PS_WRITER_TABLE_NAME);
  return false;
}

// The messages for asserting and removing a reader use all three values after the method name.
// PAIR_FAILURE_sx has places for two, so its caller passes a null service.
void logPeer(uint32_t level, const char *method, const QEXLogMessage *message, const MIGRtpsGuid &guid,
             uint32_t objectId, const char *service) {
  char text[32];
  MIGRtpsGuid_toString(&guid, text);
  text[28] = '\0';
  QEXLog_emit(PRESLog_g_module, SUB, level, method, message, text, objectId, service);
}

// The services that asserted the reader in each RTPS writer of one pair, so that a failure can
// take back exactly what the pair made.
constexpr uint8_t ASSERTED_BEST_EFFORT = 0x1;
constexpr uint8_t ASSERTED_RELIABLE = 0x2;
constexpr uint8_t ASSERTED_HISTORY = 0x4;

// Takes the reader out of RTPS writer i of the writer: the services of bits, and the history when
// the reader was reliably served with a virtual GUID. 0 when the history refused.
int removeFromChannel(Pass &p, PRESPsServiceWriterRW *w, const MIGRtpsGuid &readerGuid, uint8_t bits,
                      const MIGRtpsGuid &virtualGuid, int32_t ackKind, int32_t i) {
  // Each RTPS writer of a local writer has its own object id, 256 apart, which leaves the kind in
  // the low byte alone: 0x80000002 becomes 0x80000202 for i = 2. The ids reported in the log are
  // built with the same rule in assertInChannel.
  const uint32_t oid = w->_endpoint->_parent.parent.guid.objectId + static_cast<uint32_t>(i) * 256u;
  auto *bew = reinterpret_cast<COMMENDWriterService *>(p.service->_beWriterService);
  auto *srw = reinterpret_cast<COMMENDWriterService *>(p.service->_srWriterService);
  if ((bits & ASSERTED_BEST_EFFORT) != 0 && bew != nullptr) {
    bew->removeRemoteReader(bew, oid, &readerGuid, p.worker);
    logPeer(QEXLog_LEVEL_STATUS_REMOTE, p.method, &REMOVE_REMOTE_sxs, readerGuid, oid, "best effort writer");
  }
  if ((bits & ASSERTED_RELIABLE) != 0 && srw != nullptr) {
    srw->removeRemoteReader(srw, oid, &readerGuid, p.worker);
    logPeer(QEXLog_LEVEL_STATUS_REMOTE, p.method, &REMOVE_REMOTE_sxs, readerGuid, oid, "reliable writer");
  }
  // Callers that derive the bits from a match's mask set the history bit together with the
  // reliable one, without knowing whether the history was really told of the reader. These tests
  // repeat the conditions of the assertion, so a writer without a history or a reader with a zero
  // virtual GUID skips the history here.
  if ((bits & ASSERTED_HISTORY) != 0 && w->_whDriver != nullptr && !isZeroGuid(virtualGuid)) {
    int32_t before[2] = {0, 0};
    int32_t after[2] = {0, 0};
    int32_t sessions[2] = {-1, -2};
    // Removing a reader can release samples that waited for its acknowledgment. The two counts are
    // therefore taken on both sides of the removal, and the queue status check receives the values
    // before and after; one reading alone would not show the change.
    PRESWriterHistoryDriver_getNonReclaimableCount(w->_whDriver, before, 2, sessions);
    if (!PRESWriterHistoryDriver_removeRemoteReader(w->_whDriver, &readerGuid, &virtualGuid, i, ackKind, p.worker)) {
      PRES_logError(SUB, p.method, &PRESLog_ANY_FAILURE_s, "whDriver->removeRemoteReader");
      return 0;
    }
    PRESWriterHistoryDriver_getNonReclaimableCount(w->_whDriver, after, 2, sessions);
    PRESPsService_checkReliableQueueStatus(p.service, w, before[0], after[0], before[1], after[1], p.worker);
  }
  return 1;
}

// What one pair's assertion in the writer services needs beside the writer and the reader.
struct PairAssertion {
  PRESPsServiceWrrRW *match = nullptr;
  REDAWeakReference matchWR{};
  const PRESSequenceLocatorFilterMatchStatus *oldStatus = nullptr;  // re-evaluation: the status before
  int32_t filterResult = PRES_LOCATOR_FILTER_MATCH_NO_CHANNELS;
  // Set on the passes that start from a remote reader, and clear on those that start from a
  // writer. Without it the stateless message reader is handled like any other best-effort reader.
  bool allowAnonymous = false;
  // Tells the writer services to forget the reader's old filter before it is asserted again. It is
  // set when a re-evaluation took the filter index away.
  bool invalidateFilter = false;
  bool servedBestEffort = false;
  std::vector<uint8_t> asserted;  // per RTPS writer
  // What the last writer-service assertion gave back: the service's record of the reader.
  REDAWeakReference commendReaderWR{};
  int alreadyExisted = 0;
  // The reader's filter looks at key fields only, as reported by the policy's isInstanceFilter. It
  // takes effect only for a writer that has the key-only optimization switched on.
  bool keyOnly = false;
  // The reader's filter is compiled in the writer's filtered type writer, whose evaluation names
  // the readers a sample passes.
  bool writerCompiled = false;
};

// The locators of channel i for the reader into its channel list; false when channel i does not
// serve the reader.
bool selectChannel(RemoteReader &r, const PRESPsServiceWriterRW *w, const PRESPsServiceWrrRW *m, int32_t filterResult,
                   int32_t i) {
  // The list is emptied for each channel, so locators of the channel before do not leak into this
  // one. Take a writer with two locator filters, three RTPS writers and the status {1, 0}: channel
  // 0 serves the reader with its own locators, channel 1 is refused, and channel 2, beyond both
  // sequences, serves it with an empty channel list. An index outside the status counts as served.
  REDAInlineList_init(&r.channel);
  if (filterResult == PRES_LOCATOR_FILTER_MATCH_NO_CHANNELS) return true;
  const PRESSequenceLocatorFilterMatchStatus &s = m->_seqFilterMatchStatus;
  if (static_cast<uint32_t>(i) < s._length && s._buffer != nullptr && s._buffer[i].isMatched == 0) return false;
  if (static_cast<uint32_t>(i) < w->_locatorFilter._seq_length && w->_locatorFilter._seq_buffer != nullptr) {
    int32_t next = r.readerNodeCount;
    PRESPsService_addLocatorsToList(&r.channel, r.nodes, &next, PRES_PS_SERVICE_LOCATOR_NODE_COUNT,
                                    &w->_locatorFilter._seq_buffer[i].locators, PRES_LOCATOR_LIST_MAX_SIZE, nullptr);
  }
  return true;
}

// Asserts the reader in RTPS writer i (16.2 to 16.7 of linking); 0 after a logged failure.
int assertInChannel(Pass &p, LocalWriter &w, RemoteReader &r, PairAssertion &a, int32_t i) {
  PRESPsServiceWriterRW *rw = w.rw;
  const uint32_t oid = w.objectId() + static_cast<uint32_t>(i) * 256u;
  int incompatibleShmem = 0;
  // The result is passed on in the property of the service that takes the reader. It is asked for
  // before anything is asserted, so a failure here leaves nothing to undo for this channel.
  if (!PRESParticipant_getLocalOrRemoteParticipantShmemTransportCompatibility(p.service->_participant,
                                                                              &incompatibleShmem, &r.guid.prefix,
                                                                              p.worker)) {
    PRES_logError(SUB, p.method, &PRESLog_ANY_FAILURE_s, "getLocalOrRemoteParticipantShmemTransportCompatibility");
    return 0;
  }
  // The match reference and the channel number are packed into the service's writer information
  // and handed over as the reader's reference. This lets the service's callbacks find both the
  // match record and the RTPS writer within it; the static_assert keeps the copy inside info.
  const PRESPsServiceWriterStorage storage{a.matchWR, i};
  const COMMENDWriterInfo info = PRESPsServiceWriterStorage_toWriterInfo(&storage);
  COMMENDPresReaderRef ref{};
  static_assert(sizeof ref <= sizeof info, "the pair storage fits the writer information");
  std::memcpy(&ref, &info, sizeof ref);
  const PRESPsServiceWriterInfo &channel = PRESPsServiceWriterRW_getChannel(rw, i);
  // Reliable service needs both sides to be reliable. A reader with durability kind 2 or 3 that
  // servedBestEffort moved to the best-effort service does not come this way even when both sides
  // are reliable.
  const bool reliable = rw->_isReliable && r.isReliable() && !a.servedBestEffort;
  if (reliable) {
    auto *srw = reinterpret_cast<COMMENDWriterService *>(p.service->_srWriterService);
    r.srw.incompatibleShmemTransport = incompatibleShmem;
    PRESPsService_getInterceptorNodes(&a.match->_interceptorHandleState, &r.srw.secureReceiverInfo, i);
    // For this one reader the claim on the match record is given up before the service is called.
    // A failure returns before the assertion, so the caller's undo only has the earlier channels
    // to deal with.
    if (r.guid.objectId == VOLATILE_SECURE_READER && !REDACursor_unfreezeReadWriteArea(p.match)) {
      PRES_logError(SUB, p.method, &PRESLog_UNFREEZE_FAILURE_s, PRES_PS_WRITER_MATCH_TABLE_NAME);
      return 0;
    }
    if (a.invalidateFilter && srw->invalidateRemoteReaderFilter != nullptr) {
      srw->invalidateRemoteReaderFilter(srw, w.objectId(), &r.guid, p.worker);
    }
    REDAWeakReference &commendReaderWR = a.commendReaderWR;
    int &alreadyExisted = a.alreadyExisted;
    // The extra RTPS writer comes after the main one and those of the locator filters. With 2
    // filters it has index 3, and 3 >= 2 + 1 holds, so no reference is requested for it.
    // commendReaderWR then keeps what an earlier channel returned, which is what
    // noteFilteredReader stores in the match.
    const bool request = !(rw->_extraRtpsWriter && static_cast<uint32_t>(i) >= rw->_locatorFilter._seq_length + 1);
    const MIGRtpsGuid *virtualGuid = &r.ro->virtualGuid;
    if (srw == nullptr ||
        !srw->assertRemoteReader(srw, request ? &commendReaderWR : nullptr, &alreadyExisted, &channel.reliableWriterWR,
                                 nullptr, &r.guid, virtualGuid,
                                 r.ro->entityName.roleName != nullptr && r.ro->entityName.roleName[0] != '\0' ? 1 : 0,
                                 &ref, &r.srw, p.worker)) {
      PRES_logError(SUB, p.method, &PRESLog_ANY_FAILURE_s, "srw->assertRemoteReader");
      return 0;
    }
    // Noted right after the service accepted the reader and before the history is told. If the
    // history then refuses, assertInWriters still finds this bit and takes the reader out of the
    // reliable service again.
    a.asserted[i] |= ASSERTED_RELIABLE;
    a.match->_matchingKindMask |= PRES_PS_SERVICE_MATCHING_RELIABLE;
    logPeer(QEXLog_LEVEL_STATUS_REMOTE, p.method, &ASSERT_REMOTE_sxs, r.guid, oid, "reliable writer");
    // A reader without a virtual GUID, or a writer without a history driver, is served by the
    // reliable writer alone. The history bit stays clear in that case, so an undo does not ask the
    // history to remove a reader it was not given.
    if (!isZeroGuid(r.ro->virtualGuid) && rw->_whDriver != nullptr) {
      if (!PRESWriterHistoryDriver_assertRemoteReader(rw->_whDriver, &r.guid, &r.ro->virtualGuid,
                                                      r.ro->entityName.roleName, i, r.ro->acknowledgmentKind, 1,
                                                      p.worker)) {
        PRES_logError(SUB, p.method, &PRESLog_ANY_FAILURE_s, "whDriver->assertRemoteReader");
        return 0;
      }
      a.asserted[i] |= ASSERTED_HISTORY;
    }
    return 1;
  }
  // This branch is reached only when the pair is not served reliably. It uses the anonymous
  // property, whose list holds the unicast locators, and the writer's single anonymous RTPS writer
  // instead of the one of channel i.
  if (a.allowAnonymous && r.guid.objectId == STATELESS_MESSAGE_READER) {
    auto *anonw = reinterpret_cast<COMMENDWriterService *>(p.service->_anonWriterService);
    if (anonw == nullptr || !anonw->assertRemoteReader(anonw, nullptr, nullptr, &rw->_anonRtpsWriterWR, nullptr,
                                                       &r.guid, &r.ro->virtualGuid, 0, &ref,
                                                       reinterpret_cast<const COMMENDRemoteReaderProperty *>(&r.anonymous),
                                                       p.worker)) {
      PRES_logError(SUB, p.method, &PRESLog_ANY_FAILURE_s, "anonw->assertRemoteReader");
      return 0;
    }
    return 1;
  }
  if (r.isReliable() && !a.servedBestEffort) return 1;  // a reliable reader of a best-effort writer: not matched
  auto *bew = reinterpret_cast<COMMENDWriterService *>(p.service->_beWriterService);
  // A null pointer, not an empty list, tells the best-effort service that the channel has no
  // locators of its own.
  r.bew.sessionLocators = REDAInlineList_getFirst(&r.channel) != nullptr ? &r.channel : nullptr;
  r.bew.incompatibleShmemTransport = incompatibleShmem;
  PRESPsService_getInterceptorNodes(&a.match->_interceptorHandleState, &r.bew.secureEndpoint, i);
  // The old filter has to be dropped before the assertion below, which carries the new filter
  // index and signature. In the opposite order the invalidation would fall on the filter that was
  // just set.
  if (a.invalidateFilter && bew != nullptr && bew->invalidateRemoteReaderFilter != nullptr) {
    bew->invalidateRemoteReaderFilter(bew, w.objectId(), &r.guid, p.worker);
  }
  REDAWeakReference &commendReaderWR = a.commendReaderWR;
  int &alreadyExisted = a.alreadyExisted;
  if (bew == nullptr ||
      !bew->assertRemoteReader(bew, &commendReaderWR, &alreadyExisted, &channel.bestEffortWriterWR, nullptr, &r.guid,
                               &r.ro->virtualGuid,
                               r.ro->entityName.roleName != nullptr && r.ro->entityName.roleName[0] != '\0' ? 1 : 0,
                               &ref, reinterpret_cast<const COMMENDRemoteReaderProperty *>(&r.bew), p.worker)) {
    PRES_logError(SUB, p.method, &PRESLog_ANY_FAILURE_s, "bew->assertRemoteReader");
    return 0;
  }
  a.asserted[i] |= ASSERTED_BEST_EFFORT;
  a.match->_matchingKindMask |= PRES_PS_SERVICE_MATCHING_BEST_EFFORT;
  logPeer(QEXLog_LEVEL_STATUS_REMOTE, p.method, &ASSERT_REMOTE_sxs, r.guid, oid, "best effort writer");
  return 1;
}

// Asserts the reader in every RTPS writer that serves it. On a failure everything this pass
// asserted is taken back, the match is left INVALID with mask NONE, and 0 is returned.
int assertInWriters(Pass &p, LocalWriter &w, RemoteReader &r, PairAssertion &a) {
  PRESPsServiceWriterRW *rw = w.rw;
  const int32_t count = rw->_rtpsWriterCount;
  // There is one entry per RTPS writer, all zero at the start, so an undo touches only channels
  // that this call asserted. A negative count is treated as zero, and the loop below then does
  // nothing.
  a.asserted.assign(static_cast<size_t>(count > 0 ? count : 0), 0);
  // A durable reader is moved to the best-effort service only if the writer is set to do so and
  // neither side has service kind 1. For example, durability kind 2 with service kind 0 on both
  // sides gives true, while service kind 1 on the reader gives false and leaves the choice to the
  // reliability of the pair.
  a.servedBestEffort = rw->_forceBestEffortForDurableReaders &&
                       (r.ro->durabilityQosPolicy.kind == DURABILITY_TRANSIENT ||
                        r.ro->durabilityQosPolicy.kind == DURABILITY_PERSISTENT) &&
                       r.ro->serviceQosPolicy.kind != 1 && rw->_serviceKind != 1;
  for (int32_t i = 0; i < count; ++i) {
    if (!selectChannel(r, rw, a.match, a.filterResult, i)) continue;
    if (assertInChannel(p, w, r, a, i)) continue;
    // The failing channel is included, because it may have been accepted by the reliable service
    // before the history refused it. Channels that selectChannel skipped have no bits and are
    // passed over.
    for (int32_t k = 0; k <= i; ++k) {
      if (a.asserted[k] != 0) {
        removeFromChannel(p, rw, r.guid, a.asserted[k], r.ro->virtualGuid, r.ro->acknowledgmentKind, k);
      }
    }
    // Both fields are reset together: a re-evaluation started by the writer refuses to gain a
    // match whose mask or state says that it is still held somewhere.
    a.match->_matchingKindMask = PRES_PS_SERVICE_MATCHING_NONE;
    a.match->_state = PRES_PS_SERVICE_MATCHING_ENTITY_STATE_INVALID;
    logPeer(QEXLog_LEVEL_ERROR, p.method, &PAIR_FAILURE_sx, r.guid, w.objectId(), nullptr);
    return 0;
  }
  return 1;
}

// The match's content-filter policy from the reader's filter property. A policy that cannot be
// made is only a warning; false when no policy buffer is left (logged).
bool applyContentFilterPolicy(Pass &p, LocalWriter &w, RemoteReader &r, PRESPsServiceWrrRW *m, bool keyOnlyTest,
                              PairAssertion *a) {
  PRESContentFilterPolicy policy;
  PRESContentFilterPolicy_initialize(&policy);
  int failReason = 0;
  const PRESTypePlugin *type = w.rw->_typePlugin;
  // The policy is made in a local copy, with the one the match has so far given as an input. The
  // match's own buffer is written only after the outcome is known.
  if (!PRESParticipant_createContentFilteredTopicPolicy(p.service->_participant, &failReason, m, &r.rw.contentFilterProperty,
                                                        &policy, m->_contentFilterPolicy,
                                                        type != nullptr ? type->typeCode : nullptr,
                                                        type != nullptr ? PRESTypePlugin_getEndpointTypeName(type) : nullptr,
                                                        p.worker)) {
    const char *name = r.rw.contentFilterProperty.filterName;
    PRES_logWarning(SUB, p.method, &POLICY_FAILURE_sd, name != nullptr ? name : "", failReason);
    // With doFilter cleared, the code below takes the same path as for a reader without a filter:
    // an earlier policy is finalized and dropped, and the reader gets no writer-side filter from
    // this pass.
    policy.doFilter = 0;
  }
  REDAFastBufferPool *pool = p.service->pools.readerContentFilterPolicyBufferPool;
  if (policy.doFilter) {
    // A buffer is taken from the pool only for a match that has none. A re-evaluation writes the
    // new policy over the old one in the same buffer, so a match holds at most one buffer.
    if (m->_contentFilterPolicy == nullptr) {
      m->_contentFilterPolicy =
          pool != nullptr ? static_cast<PRESContentFilterPolicy *>(REDAFastBufferPool_getBuffer(pool)) : nullptr;
      if (m->_contentFilterPolicy == nullptr) {
        PRES_logError(SUB, p.method, &PRESLog_COPY_SEQUENCE_FAILURE_s, PRES_PS_REMOTE_READER_TABLE_NAME);
        return false;
      }
    }
    *m->_contentFilterPolicy = policy;
    // The question is put to the filter only when the caller can use the answer. Without it
    // a.keyOnly stays false and the reader is treated as having a filter on ordinary fields.
    if (keyOnlyTest && policy.isInstanceFilter != nullptr) {
      a->keyOnly = policy.isInstanceFilter(policy.filterData, policy.handle) != 0;
    }
  } else if (m->_contentFilterPolicy != nullptr) {
    // The policy's contents are finalized while the buffer still belongs to the match, then the
    // buffer goes back to the pool. Clearing the pointer last is what tells the other functions
    // that this reader has no policy any more.
    PRESParticipant_finalizeContentFilteredTopicPolicy(m->_contentFilterPolicy);
    if (pool != nullptr) REDAFastBufferPool_returnBuffer(pool, m->_contentFilterPolicy);
    m->_contentFilterPolicy = nullptr;
  }
  return true;
}

// The writer evaluates the reader's filter itself: a filter index and the filtered record, for a
// reader without multicast locators of a writer that filters and a valid policy. Without a free
// index the reader is served unfiltered. False when the filtered record cannot be made (the
// index is given back).
// The reader as its filter type's writer operations know it: its match record and its GUID.
PRESContentFilterCookieData readerCookieOf(const PairAssertion &a, const RemoteReader &r) {
  PRESContentFilterCookieData cookie{};
  cookie.matchWR = a.matchWR;
  cookie.readerGuid = r.guid;
  return cookie;
}

// Compiles the reader's filter in the writer's filtered type writer of the reader's filter class.
// A class that cannot filter for the writer, or a compile that fails, leaves the reader to the
// writer's evaluation of its policy. True when the filter type keeps the reader; *ro then holds the
// filtered type writer that compiled it.
bool compileForWriter(Pass &p, LocalWriter &w, RemoteReader &r, PairAssertion &a, PRESFilteredTypeWriterRO *ro) {
  PRESPsServiceWrrRW *m = a.match;
  const PRESContentFilterProperty &filter = r.rw.contentFilterProperty;
  // Both the filter class and the expression are needed. When one is missing the function answers
  // false, which is not a failure: assertWriterSideFilter goes on with the policy evaluated by the
  // writer.
  if (filter.filterName == nullptr || filter.filterExpression == nullptr) return false;
  if (!PRESPsService_assertFilteredTypeWriterRecord(p.service, ro, &m->_filteredTypeWriterWR, w.rw, w.key,
                                                    filter.filterName, p.worker)) {
    return false;
  }
  if (ro->presContentFilter.writerCompile == nullptr) return false;
  // The parameters one after another, each with its terminator, as the filter type reads them.
  size_t total = 0;
  // The parameters lie back to back, so the walk adds each length plus its terminator. For the two
  // parameters "A" and "BC" the total is 2 + 3 = 5 bytes. The block has to hold at least
  // parameterCount terminated strings, since nothing else bounds the walk.
  const char *at = filter.parameters;
  for (int32_t i = 0; at != nullptr && i < filter.parameterCount; ++i) {
    const size_t n = std::strlen(at) + 1;
    total += n;
    at += n;
  }
  // Both counts of this sequence are bytes, not parameters: 5 in the example of "A" and "BC". The
  // sequence borrows the reader's buffer, so it is usable only during the compile call below.
  PRESSequenceString parameters{static_cast<int32_t>(total), static_cast<uint32_t>(total), filter.parameters};
  const PRESTypePlugin *type = w.rw->_typePlugin;
  const PRESContentFilterCookieData cookie = readerCookieOf(a, r);
  // What the filter type tells of the compiled filter: key only, and whether it keeps the reader.
  int32_t expressionProperty[2] = {0, 0};
  const int errorCode = ro->presContentFilter.writerCompile(
      ro->presContentFilter.filterData, ro->reservedData, reinterpret_cast<void **>(expressionProperty),
      filter.filterExpression, &parameters, type != nullptr ? type->typeCode : nullptr,
      type != nullptr ? PRESTypePlugin_getEndpointTypeName(type) : nullptr, &cookie);
  if (errorCode != 0) {
    // Error 1 is logged. Other codes only mean that this filter type does not take the filter, and
    // in both cases the writer's own evaluation stays in charge.
    if (errorCode == 1) PRES_logError(SUB, p.method, &WRITER_COMPILE_ERROR_d, errorCode);
    return false;
  }
  // A successful compile is not enough by itself. Only a nonzero second value says that the filter
  // type keeps the reader, and only then does the filtered record carry the writer-compiled flag.
  return expressionProperty[1] != 0;
}

// The counterpart of a successful compileForWriter. The cookie is built again from the match
// reference and the reader's GUID, so it equals the one given at compile time and the filter type
// can find what it kept.
void finalizeForWriter(const PRESFilteredTypeWriterRO &ro, const PairAssertion &a, const RemoteReader &r) {
  if (ro.presContentFilter.writerFinalize == nullptr) return;
  const PRESContentFilterCookieData cookie = readerCookieOf(a, r);
  ro.presContentFilter.writerFinalize(ro.presContentFilter.filterData, ro.reservedData, &cookie);
}

// The filter type forgets the reader's filter it compiled for the writer, when it compiled one;
// the match no longer names the filtered type writer.
void releaseForWriter(Pass &p, PRESPsServiceWrrRW *m, const PairAssertion &a, const RemoteReader &r) {
  const REDAWeakReference &ftw = m->_filteredTypeWriterWR;
  // A match that has no filtered type writer holds an invalid reference, and there is nothing to
  // release.
  if (ftw._manager == nullptr || ftw._referentIndex == 0xFFFFFFFFu) return;
  REDACursor *c = PRESParticipantTable_startCursor(p.service->tables.filteredTypeWriterCursor, p.worker, p.method,
                                                   "pres filtered type writer", false);
  if (c != nullptr) {
    if (REDACursor_gotoWeakReference(c, nullptr, &m->_filteredTypeWriterWR)) {
      const auto *ro = static_cast<const PRESFilteredTypeWriterRO *>(REDACursor_getReadOnlyArea(c));
      if (ro != nullptr) finalizeForWriter(*ro, a, r);
    }
    REDACursor_finish(c);
  }
  // Done even when the cursor could not be started or the record is gone. The match no longer
  // refers to the filtered type writer afterwards, so a second release returns at the top.
  REDAWeakReference_setInvalid(&m->_filteredTypeWriterWR);
}

// Gives the pair what writer-side filtering needs, in order: a filter index, a compile in the
// filter type where the writer has one, and a record in the filtered table. It runs after
// applyContentFilterPolicy, whose policy it requires, and before setFilterOfProperties, which
// passes the index on. A true result does not mean that the writer filters; m->_filterIndex tells
// that.
bool assertWriterSideFilter(Pass &p, LocalWriter &w, RemoteReader &r, PairAssertion &a) {
  PRESPsServiceWrrRW *m = a.match;
  // A sample sent by multicast goes to several readers at once, so it cannot be left out for one
  // of them. Such a reader, a reader without a policy, and a reader of a writer that does not
  // filter all leave here without an index.
  if (r.hasMulticast() || !w.rw->_writerSideFiltering || m->_contentFilterPolicy == nullptr) return true;
  const bool reused = m->_filterIndex != PRES_PS_SERVICE_NO_FILTER_INDEX;
  if (reused && !PRESPsService_updateFilterStatus(nullptr, p.filteredCursor(), w.rw, m, &r.wr, w.key)) return false;
  int32_t index = m->_filterIndex;
  // getFilterIndex can answer 0, or answer 1 with no index when the status could not grow. Both
  // mean the same here: the reader is matched and served without a writer-side filter, and the
  // pair does not fail.
  if (!reused &&
      (!PRESPsService_getFilterIndex(w.rw, m, &index) || index == PRES_PS_SERVICE_NO_FILTER_INDEX)) {
    return true;
  }
  PRESFilteredTypeWriterRO ro{};
  a.writerCompiled = w.rw->_filteredTypeWriter != 0 && compileForWriter(p, w, r, a, &ro);
  if (reused) {
    // The reader's record stays while the filter type keeps (or still does not keep) the reader;
    // otherwise it is made again under its new key.
    PRESFilteredWrrKey found{};
    // Whether the filter type keeps the reader is part of the record's key. When that has not
    // changed the existing record is still right and its index stays; when it has changed the key
    // would be wrong, so the record is removed and made again with the same index.
    if (PRESPsService_lookupFilteredWrrRecord(&found, p.filteredCursor(), w.key, &r.wr) &&
        found.notWriterCompiled == (a.writerCompiled ? 0 : 1)) {
      return true;
    }
    if (!PRESPsService_remoteFilteredwrrRecord(p.service, w.key, &r.wr, nullptr, p.worker)) {
      PRES_logError(SUB, p.method, &PRESLog_DELETE_FAILURE_s, "filtered wrr record");
      if (a.writerCompiled) finalizeForWriter(ro, a, r);
      a.writerCompiled = false;
      return false;
    }
  }
  // Both conditions count: a filter on key fields is marked as such only if the writer has the
  // optimization switched on. noteFilteredReader combines the same two values, and the two places
  // have to agree because the result becomes part of the record's key.
  const bool keyOnly = w.rw->_keyOnlyFilterOptimization && a.keyOnly;
  const int32_t flags =
      (keyOnly ? PRES_FILTERED_WRR_FLAG_KEY_ONLY : 0) | (a.writerCompiled ? PRES_FILTERED_WRR_FLAG_WRITER_COMPILED : 0);
  if (!PRESPsService_assertFilteredwrrRecord(p.service, w.key, &r.wr, &a.matchWR, static_cast<uint32_t>(index),
                                             REDACursor_getRecordEA(p.writer), flags, r.isReliable() ? 1 : 0,
                                             p.worker)) {
    // The record could not be made, so what was acquired for it is given back: the index goes to
    // the writer and the match is told that it has none. A filter compiled above is finalized as
    // well, otherwise the filter type would go on keeping a reader without a record.
    PRESPsService_freeFilterIndex(w.rw, index);
    m->_filterIndex = PRES_PS_SERVICE_NO_FILTER_INDEX;
    if (reused) a.invalidateFilter = true;
    if (a.writerCompiled) finalizeForWriter(ro, a, r);
    a.writerCompiled = false;
    return false;
  }
  // The match takes the index only after the filtered record exists. An index found in a match
  // therefore implies that a record was made for it.
  m->_filterIndex = index;
  // The write road evaluates the readers' filters from now on.
  w.rw->_endpoint->writeState.hasFilteredReaders = 1;
  return true;
}

// Both writer-service properties carry the match's filter index and signature.
void setFilterOfProperties(RemoteReader &r, const PRESPsServiceWrrRW *m) {
  r.srw.filterIndex = m->_filterIndex;
  r.bew.filterIndex = m->_filterIndex;
  // The signature is sent only together with an index. The other branch has to clear it, because a
  // pass that starts from a remote reader uses the same properties for many writers, and the
  // signature of one pair would otherwise remain for the next.
  if (m->_contentFilterPolicy != nullptr && m->_filterIndex != PRES_PS_SERVICE_NO_FILTER_INDEX) {
    std::memcpy(r.srw.filterSignature, m->_contentFilterPolicy->signature, sizeof r.srw.filterSignature);
    std::memcpy(r.bew.contentFilterSignature, m->_contentFilterPolicy->signature, sizeof r.bew.contentFilterSignature);
  } else {
    std::memset(r.srw.filterSignature, 0, sizeof r.srw.filterSignature);
    std::memset(r.bew.contentFilterSignature, 0, sizeof r.bew.contentFilterSignature);
  }
}

// The writer's bookkeeping of readers it filters itself, and of those it cannot.
void noteFilteredReader(Pass &p, LocalWriter &w, RemoteReader &r, PairAssertion &a) {
  PRESPsServiceWriterRW *rw = w.rw;
  PRESPsServiceWrrRW *m = a.match;
  // Nothing is noted for a writer that has neither feature, nor when the last writer service
  // reported the reader as already there; the match then keeps the reference and list membership
  // of its first assertion.
  if ((!rw->_keyOnlyFilterOptimization && rw->_filteredTypeWriter == 0) || a.alreadyExisted) return;
  m->_commendRemoteReaderWR = a.commendReaderWR;
  // Records how the reader is actually served. A reliable reader moved to best effort because of
  // its durability is stored as 0.
  m->_isReliablyServed = a.servedBestEffort ? 0 : r.ro->isReliable;
  const bool keyOnly = rw->_keyOnlyFilterOptimization && a.keyOnly;
  // The third field is 1 because a writer-compiled reader leaves before the key is used, and the
  // last one is 0 for a key-only filter and 1 otherwise. Without an index the key is not used,
  // since the cursor below is then null.
  const PRESFilteredWrrKey key{*w.key, static_cast<uint32_t>(m->_filterIndex), 1, keyOnly ? 0 : 1};
  // A reader the filter type evaluates reaches the protocol through the type's evaluation: it is
  // neither in the unfiltered list nor a reader the writer evaluates one by one.
  if (a.writerCompiled) return;
  REDACursor *c = m->_filterIndex != PRES_PS_SERVICE_NO_FILTER_INDEX ? p.filteredCursor() : nullptr;
  if (c != nullptr && PRESPsService_updateFilteredWrrRecord(nullptr, c, &r.wr, &a.commendReaderWR, &key)) {
    // Raised only for a key-only filter. The writer's cached results for its instances were made
    // without this reader, and a new epoch makes them outdated.
    if (keyOnly) ++rw->_filterEpoch;
    // The node is part of the match record itself, so a match can be in the list at most once. The
    // test comes first because the node may or may not be linked, for example when a reader gains
    // a filter after it was served unfiltered.
    if (REDAInlineList_isNodeInList(&rw->_unfilteredReaderList, &m->_writerFilterNode)) {
      REDAInlineList_removeNodeEA(&rw->_unfilteredReaderList, &m->_writerFilterNode);
    }
  } else if (!r.hasMulticast() && !REDAInlineList_isNodeInList(&rw->_unfilteredReaderList, &m->_writerFilterNode)) {
    // Reached when there is no index or when the filtered record could not be updated. Readers
    // with multicast locators are kept out of the list, and the membership test prevents linking
    // the same node twice.
    REDAInlineList_addNodeToFrontEA(&rw->_unfilteredReaderList, &m->_writerFilterNode);
  }
}

// Whether the match is reported now, or waits for the reader's crypto tokens.
bool reportsNow(const PRESPsServiceWrrRW *m, const RemoteReader &r) {
  // A match waits only if it has a remote security handle, its tokens are missing and the reader
  // is protected. With a nonzero handle, no tokens and attributes 0x8, 0x8 & 0x1C is nonzero and
  // the report waits; with attributes 0x1 the result is 0 and it is made at once.
  return m->_interceptorHandleState.remoteEndpointHandle == 0 || m->remoteCryptoTokensSet == 1 ||
         (r.ro->securityAttributes & PROTECTED_READER_BITS) == 0;
}

PRESPsServiceStatusListener *statusListenerOf(PRESPsService *service) {
  return service->_statusListener.load(std::memory_order_acquire);
}

// A gained match starts (or restarts) the writer's deadline checks; a failure is logged and
// leaves the match as it is.
void startDeadline(Pass &p, LocalWriter &w) {
  if (!PRESPsService_updateDeadline(p.service, w.rw, PRES_PS_SERVICE_LEASE_ENDPOINT_WRITER, p.worker)) {
    PRES_logError(SUB, p.method, &PRESLog_ANY_FAILURE_s, "updateDeadline");
  }
}

void reportNewMatch(Pass &p, LocalWriter &w, RemoteReader &r) {
  PRESPsService_reportNewWrrPair(p.service, p.writer, w.rw, &r.guid, r.isReliable() ? 1 : 0, r.epoch(), p.method,
                                 p.worker);
}

// The caller passes the state from before the record was set to INVALID, since that decides
// between the loss of an active match and that of an inactive one. The match status is updated for
// every writer, but the listener hears only of writers without the built-in bit. The match area is
// already closed when this runs.
void reportLostMatch(Pass &p, LocalWriter &w, const MIGRtpsGuid &readerGuid, int reliable, int32_t oldState) {
  const bool active = oldState == PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE;
  PRESPsService_updateLocalWriterMatchStatus(
      p.service, w.rw, &readerGuid, reliable,
      active ? PRES_PS_SERVICE_MATCH_ACTIVE_DELETED : PRES_PS_SERVICE_MATCH_INACTIVE_DROPPED, p.worker);
  QEXLog_emit(PRESLog_g_module, SUB, QEXLog_LEVEL_TRACE_PRES, p.method, &LIVELINESS_CHANGE_ss, "writer",
              active ? "ACTIVE_DELETED" : "INACTIVE_DROPPED");
  const MIGRtpsGuid &writerGuid = w.rw->_endpoint->_parent.parent.guid;
  // Loaded once into a local, so the null test, the callback and its data refer to the same
  // listener even if the service's pointer changes meanwhile.
  PRESPsServiceStatusListener *l = statusListenerOf(p.service);
  if ((writerGuid.objectId & BUILTIN_BIT) == 0 && l != nullptr && l->onDeletedMatchingPair != nullptr) {
    l->onDeletedMatchingPair(l->listenerData, &writerGuid, &readerGuid, p.worker);
  }
}

// The offered-incompatible status of the writer takes the counted copy, and its listener (or
// status condition) hears of it.
void notifyOfferedIncompatible(Pass &p, PRESPsServiceWriterRW *rw, const PRESOfferedIncompatibleQosStatus &copy) {
  rw->statuses.offeredIncompatibleQos = copy;
  PRESPsService_notifyWriterStatus(p.service, rw, OFFERED_INCOMPATIBLE_QOS, p.worker);
}

enum PairResult { PAIR_NEXT, PAIR_ABORT };

// The pair procedure of both link operations. The writer's area is open (frozen or not); the
// match record is closed on every way out.
PairResult linkPair(Pass &p, LocalWriter &w, RemoteReader &r, bool fromRemoteReader) {
  PRESPsService *service = p.service;
  PRESParticipant *participant = service->_participant;
  PRESPsWriter *writer = w.rw->_endpoint;
  // 1. Topic names.
  if (!PRESParticipant_equalTopicName(participant, &r.ro->topicTypeWR, &writer->topicTypeWR, nullptr, p.worker)) {
    return PAIR_NEXT;
  }
  // 3. Entity kinds and types.
  const uint32_t wk = w.objectId() & 0xFF;
  // The kind is the low byte of an object id; the rest identifies the entity and plays no part in
  // the compatibility of kinds.
  const uint32_t rk = r.guid.objectId & 0xFF;
  const QEXCdrTypeObjectAssignabilityProperty assignability{w.rw->_assignabilityIgnoreMemberNames,
                                                            w.rw->_assignabilityIgnoreSequenceBounds};
  if (!isKindCompatible(wk, rk) ||
      !PRESPsService_matchTopics(service, &r.ro->topicTypeWR, &r.rw.typeObjectWR, &writer->topicTypeWR,
                                 &w.rw->typeObjectWR, &writer->localTopicWR, r.ro->typeConsistency, &assignability, 0,
                                 nullptr, nullptr, p.worker)) {
    // Counted only here, after the topic names were found equal. Two endpoints of the same topic
    // that disagree in kind or type are inconsistent, while different topics simply have nothing
    // to do with each other and leave earlier without a count.
    PRESParticipant_incrementInconsistentTopicCount(participant, &writer->localTopicWR, p.worker);
    return PAIR_NEXT;
  }
  // 4, 5. Key and the record limit.
  const PRESPsServiceMatchingKey key{r.guid, w.objectId()};
  const PRESPsServiceWrrRO ro{w.wr, r.wr, 0};
  // Only ordinary user readers count against the maximum; destruction lowers by the same rule.
  const bool counted = PRESEntity_isCountedKind(rk);
  const int32_t maximum = service->writerMatchAllocation.maximal;
  // A negative maximum means no limit. With a maximum of 2 and two user matches, a third pair is
  // refused and logged; if the pair already has its record, the limit is not the reason for
  // skipping it and nothing is logged.
  if (counted && maximum >= 0 && service->_userWrrCount >= maximum) {
    if (!REDACursor_gotoKeyEqual(p.match, nullptr, &key)) {
      PRES_logError(SUB, p.method, &EXCEED_MAXIMUM_sd, PRES_PS_WRITER_MATCH_TABLE_NAME, maximum);
    }
    return PAIR_NEXT;
  }
  // 6. The record, under the writer record's area.
  int alreadyExisted = 0;
  PairAssertion a;
  a.match = static_cast<PRESPsServiceWrrRW *>(REDACursor_assertAndModifyReadWriteArea(
      p.match, nullptr, &alreadyExisted, &a.matchWR, &key, &ro, REDACursor_getRecordEA(p.writer)));
  if (a.match == nullptr) {
    PRES_logError(SUB, p.method, &PRESLog_ASSERT_FAILURE_s, PRES_PS_WRITER_MATCH_TABLE_NAME);
    return PAIR_ABORT;
  }
  PRESPsServiceWrrRW *m = a.match;
  // Writer enabling and reader assertion can both come to the same pair. The one that finds the
  // record leaves it as it is, and returns before the counter and the field setup below, which
  // would otherwise count the pair twice and wipe a working match.
  if (alreadyExisted) {
    REDACursor_finishReadWriteArea(p.match);
    return PAIR_NEXT;
  }
  // 7, 8.
  if (counted) ++service->_userWrrCount;
  // A new record starts empty: no channel status, no index, no policy and invalid references. The
  // functions below read these fields to tell a first match from a renewed one, so they have to be
  // set before any of them runs.
  m->_seqFilterMatchStatus = PRESSequenceLocatorFilterMatchStatus{0, 0, nullptr};
  m->_state = PRES_PS_SERVICE_MATCHING_ENTITY_STATE_INVALID;
  m->_filterIndex = PRES_PS_SERVICE_NO_FILTER_INDEX;
  m->_contentFilterPolicy = nullptr;
  REDAWeakReference_setInvalid(&m->_filteredTypeWriterWR);
  REDAWeakReference_setInvalid(&m->_commendRemoteReaderWR);
  m->_writerFilterNode = REDAInlineListNode{};
  // The acknowledgment kind and the virtual GUID are stored in the match because taking the reader
  // out of the writer's history later needs both.
  m->_remoteReaderAckKind = r.ro->acknowledgmentKind;
  m->_remoteReaderVirtualGuid = r.ro->virtualGuid;
  // 9, 10. Partitions, durability, the writer's locator filter.
  m->_isMatched = PRESPsService_matchPartitions(service, &r.rw.partitionWR, &w.rw->_groupPartition, p.worker) &&
                  PRESPsService_isDurabilityServiceCompatible(w.rw, r.ro);
  if (m->_isMatched) {
    a.filterResult = PRESPsService_hasMatchingFilter(service, &w.rw->_locatorFilter, r.filter(),
                                                     &m->_seqFilterMatchStatus);
    if (a.filterResult == PRES_LOCATOR_FILTER_MATCH_NONE) m->_isMatched = 0;
  }
  // The record stays in the table although the pair does not match. A later change of the writer
  // or of the reader finds it there, and reevaluatePair can turn it into a match without linking
  // the two again.
  if (!m->_isMatched) {
    REDACursor_finishReadWriteArea(p.match);
    return PAIR_NEXT;
  }
  // 11. QoS.
  PRESOfferedIncompatibleQosStatus copy = w.rw->statuses.offeredIncompatibleQos;
  m->_isMatched = PRESPsService_isLocalWriterRemoteReaderCompatible(&copy, w.rw, &r.guid, r.ro, &r.rw);
  if (!m->_isMatched) {
    REDACursor_finishReadWriteArea(p.match);
    // The writer's claim is given up, and the match closed, before the listener is called, since
    // it may come back into the service for this same writer.
    if (!unfreezeWriter(p)) return PAIR_ABORT;
    notifyOfferedIncompatible(p, w.rw, copy);
    return PAIR_NEXT;
  }
  // 12, 13. The reader's content filter, evaluated by the writer where it can.
  if (!applyContentFilterPolicy(p, w, r, m, !fromRemoteReader || w.rw->_keyOnlyFilterOptimization, &a)) {
    REDACursor_finishReadWriteArea(p.match);
    return PAIR_ABORT;
  }
  // 14. The properties of this pair. A reader whose lists cannot be built, or whose filtered
  // record cannot be made, is left unmatched; the other pairs go on.
  if ((fromRemoteReader && !buildReaderProperties(p, &r)) || !assertWriterSideFilter(p, w, r, a)) {
    REDACursor_finishReadWriteArea(p.match);
    p.failed = true;
    return PAIR_NEXT;
  }
  setFilterOfProperties(r, m);
  // 15. Security.
  if (!unfreezeWriter(p)) {
    REDACursor_finishReadWriteArea(p.match);
    return PAIR_ABORT;
  }
  // From here on the writer's record is no longer claimed. The security handles have to exist
  // before assertInWriters, because each channel's assertion takes its interceptor nodes from the
  // match's handle state.
  const PRESPsServiceMatchSecurity security = PRESPsServiceWrrRW_getMatchSecurity(m);
  if (!PRESPsService_assertMatchSecurity(service, &writer->security,
                                         (r.ro->securityAttributes & PROTECTED_READER_BITS) != 0 ? 1 : 0, &key,
                                         w.rw->_rtpsWriterCount, &security, p.worker)) {
    REDACursor_finishReadWriteArea(p.match);
    PRES_logError(SUB, p.method, &PRESLog_ANY_FAILURE_s, "process match security");
    return PAIR_NEXT;
  }
  // 16. The writer services.
  a.allowAnonymous = !fromRemoteReader;
  if (!assertInWriters(p, w, r, a)) {
    REDACursor_finishReadWriteArea(p.match);
    p.failed = true;
    return PAIR_NEXT;
  }
  // 17.
  noteFilteredReader(p, w, r, a);
  // 18, 19.
  m->_state = PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE;
  const bool report = reportsNow(m, r);
  // The flag is set while the match is open, but the report is made after the match is closed.
  // Reporting dispatches topic queries, and the iterator used for that opens match records itself.
  if (report) m->_isMatchReported = 1;
  REDACursor_finishReadWriteArea(p.match);
  if (report) reportNewMatch(p, w, r);
  startDeadline(p, w);
  return PAIR_NEXT;
}

// The stateless message writer may lack the mask bit and still be matched, but only on request.
// linkToLocalWriter makes that request, while linkToRemoteReader tests the bit alone, so such a
// writer gets its readers when they are asserted.
bool writerIsMatchable(const PRESPsServiceWriterRW *rw, bool anonymousAllowed) {
  if (!PRESPsServiceWriterRW_isEnabled(rw)) return false;
  if ((rw->_writerKindMask & 0x1) != 0) return true;
  return anonymousAllowed && rw->_endpoint->_parent.parent.guid.objectId == STATELESS_MESSAGE_WRITER;
}

// ---------------------------------------------------------------------------------------------
// Re-evaluation of one record.
// ---------------------------------------------------------------------------------------------
// Lost: the reader leaves every RTPS writer that held it, the record goes INVALID with mask NONE,
// and a reported match is reported gone.
int loseMatch(Pass &p, LocalWriter &w, RemoteReader &r, PRESPsServiceWrrRW *m,
              const PRESSequenceLocatorFilterMatchStatus &oldStatus, bool qosAlone,
              const PRESOfferedIncompatibleQosStatus &copy) {
  // The mask records which services took the reader, and here it is turned back into the bits that
  // removeFromChannel understands. A reliable match includes the history bit; removeFromChannel
  // itself checks whether there is a history to tell.
  const uint8_t bits = static_cast<uint8_t>(
      ((m->_matchingKindMask & PRES_PS_SERVICE_MATCHING_BEST_EFFORT) ? ASSERTED_BEST_EFFORT : 0) |
      ((m->_matchingKindMask & PRES_PS_SERVICE_MATCHING_RELIABLE) ? ASSERTED_RELIABLE | ASSERTED_HISTORY : 0));
  for (int32_t i = 0; i < w.rw->_rtpsWriterCount; ++i) {
    // The status from before the change is what counts, because the reader was asserted by it.
    // With an old status of {1, 0} channel 1 is skipped; a channel beyond the old status was
    // served and is cleaned up.
    if (static_cast<uint32_t>(i) < oldStatus._length && oldStatus._buffer != nullptr &&
        oldStatus._buffer[i].isMatched == 0) {
      continue;
    }
    if (bits != 0 && !removeFromChannel(p, w.rw, r.guid, bits, m->_remoteReaderVirtualGuid, m->_remoteReaderAckKind, i)) {
      REDACursor_finishReadWriteArea(p.match);
      return 0;
    }
  }
  // The cookie given to the filter type needs the match reference, so a PairAssertion is filled
  // with just that. If the reference cannot be had, the filter type is not called.
  if (w.rw->_filteredTypeWriter != 0 && m->_contentFilterPolicy != nullptr) {
    PairAssertion a;
    if (REDACursor_getWeakReference(p.match, nullptr, &a.matchWR)) releaseForWriter(p, m, a, r);
  }
  if ((w.rw->_keyOnlyFilterOptimization || w.rw->_filteredTypeWriter != 0) &&
      REDAInlineList_isNodeInList(&w.rw->_unfilteredReaderList, &m->_writerFilterNode)) {
    // The node is unlinked while the match is still open. Left in the list, it would keep offering
    // the writer a reader that no longer belongs to it.
    REDAInlineList_removeNodeEA(&w.rw->_unfilteredReaderList, &m->_writerFilterNode);
  }
  m->_matchingKindMask = PRES_PS_SERVICE_MATCHING_NONE;
  // Both values are read before the record is closed, and the old state before it is overwritten:
  // reportLostMatch needs it to tell an active match from an inactive one. A match that was not
  // reported is also not reported as lost.
  const int32_t oldState = m->_state;
  m->_state = PRES_PS_SERVICE_MATCHING_ENTITY_STATE_INVALID;
  const bool reported = m->_isMatchReported != 0;
  REDACursor_finishReadWriteArea(p.match);
  if (qosAlone) notifyOfferedIncompatible(p, w.rw, copy);
  if (reported) reportLostMatch(p, w, r.guid, r.isReliable() ? 1 : 0, oldState);
  return 1;
}

// Re-evaluates the match the match cursor stands on (its area open) of the writer (open) and the
// remote reader (loaded). writerSide: the writer changed; else the reader did. The match area is
// closed on every way out.
PairResult reevaluatePair(Pass &p, LocalWriter &w, RemoteReader &r, PRESPsServiceWrrRW *m, bool writerSide) {
  PRESPsService *service = p.service;
  // 1. The new match value.
  const int partitions = PRESPsService_matchPartitions(service, &r.rw.partitionWR, &w.rw->_groupPartition, p.worker);
  const int durability = PRESPsService_isDurabilityServiceCompatible(w.rw, r.ro);
  // The checks run from cheap to detailed. QoS is examined only if partitions and durability
  // agree, so a pair kept apart by its partitions does not raise the incompatible-QoS count.
  int now = partitions && durability;
  PRESOfferedIncompatibleQosStatus copy = w.rw->statuses.offeredIncompatibleQos;
  bool qosAlone = false;
  if (now) {
    now = PRESPsService_isLocalWriterRemoteReaderCompatible(&copy, w.rw, &r.guid, r.ro, &r.rw);
    // Remembers that QoS was the one reason for the mismatch. loseMatch uses it to decide whether
    // the writer's incompatible-QoS status takes the counted copy.
    qosAlone = !now;
  }
  // 2. The locator filter, against the per-channel status of before.
  PRESSequenceLocatorFilterMatchStatus oldStatus = m->_seqFilterMatchStatus;
  m->_seqFilterMatchStatus = PRESSequenceLocatorFilterMatchStatus{0, 0, nullptr};
  int32_t filterResult = PRES_LOCATOR_FILTER_MATCH_NO_CHANNELS;
  if (now) {
    filterResult = PRESPsService_hasMatchingFilter(service, &w.rw->_locatorFilter, r.filter(), &m->_seqFilterMatchStatus);
    if (filterResult == PRES_LOCATOR_FILTER_MATCH_NONE) {
      now = 0;
      qosAlone = false;
    }
  }
  // 3.
  const int before = m->_isMatched;
  m->_isMatched = now;
  m->_remoteReaderAckKind = r.ro->acknowledgmentKind;
  m->_remoteReaderVirtualGuid = r.ro->virtualGuid;
  PairResult result = PAIR_NEXT;
  auto returnOld = [&]() {
    if (oldStatus._buffer != nullptr) {
      PRESPsService_returnBufferFromSequenceLocatorFilterMatchStatus(&oldStatus,
                                                                     service->pools.locatorFilterMatchStatusBufferPool);
    }
  };
  // The reader's re-evaluation holds the writer's record claimed so far; what follows calls the
  // writer services and the history, whose callbacks claim it themselves.
  if (!writerSide && !unfreezeWriter(p)) {
    REDACursor_finishReadWriteArea(p.match);
    returnOld();
    return PAIR_ABORT;
  }
  if (before && !now) {
    if (!loseMatch(p, w, r, m, oldStatus, qosAlone, copy)) result = PAIR_ABORT;
    returnOld();
    return result;
  }
  if (!before && !now) {
    REDACursor_finishReadWriteArea(p.match);
    returnOld();
    return PAIR_NEXT;
  }
  // A change of the writer that keeps the match needs no new assertion, because the reader's
  // locators and filter are what they were. A kept match goes on only when the reader changed.
  if (before && now && writerSide) {
    REDACursor_finishReadWriteArea(p.match);
    returnOld();
    return PAIR_NEXT;
  }
  // Gained, or kept on the reader's side.
  const bool gained = !before;
  // A match gained by a writer change must not be held by a writer service yet. A set mask or
  // another state would mean that an earlier loss was not completed, and asserting on top of it
  // could register the reader twice; the pass ends instead.
  if (gained && writerSide &&
      (m->_matchingKindMask != PRES_PS_SERVICE_MATCHING_NONE || m->_state != PRES_PS_SERVICE_MATCHING_ENTITY_STATE_INVALID)) {
    PRES_logError(SUB, p.method, &QEX_LOG_PRECONDITION_s,
                  "(rwWrr->_matchingKindMask != PRES_PS_SERVICE_MATCHING_NONE) || rwWrr->_state != "
                  "PRES_PS_SERVICE_MATCHING_ENTITY_STATE_INVALID");
    REDACursor_finishReadWriteArea(p.match);
    returnOld();
    return PAIR_ABORT;
  }
  PairAssertion a;
  a.match = m;
  a.filterResult = filterResult;
  a.allowAnonymous = !writerSide;
  if (!REDACursor_getWeakReference(p.match, nullptr, &a.matchWR)) {
    PRES_logError(SUB, p.method, &PRESLog_GET_WEAK_REFERENCE_FAILURE_s, PRES_PS_WRITER_MATCH_TABLE_NAME);
    REDACursor_finishReadWriteArea(p.match);
    returnOld();
    return PAIR_ABORT;
  }
  // The content filter: a reader that dropped its filter loses its filtered record and index, and
  // the writer services forget its old filter.
  const bool hadPolicy = m->_contentFilterPolicy != nullptr;
  // The sizeof does not evaluate its operand, so this line is valid even when the match has no
  // policy. The signature has to be saved now, because applyContentFilterPolicy may write the new
  // policy into the same buffer.
  unsigned char oldSignature[sizeof m->_contentFilterPolicy->signature] = {};
  if (hadPolicy) std::memcpy(oldSignature, m->_contentFilterPolicy->signature, sizeof oldSignature);
  if (!applyContentFilterPolicy(p, w, r, m, !writerSide || w.rw->_keyOnlyFilterOptimization, &a)) {
    REDACursor_finishReadWriteArea(p.match);
    returnOld();
    return PAIR_ABORT;
  }
  // A kept reader whose filter changed: the instances' caches of the readers that passed were
  // made with its old filter and are rebuilt.
  const bool hasPolicy = m->_contentFilterPolicy != nullptr;
  // The epoch rises if a filter appeared, disappeared or has another signature. A gained match is
  // left out here; for it noteFilteredReader raises the epoch when its filter is key-only.
  if (!gained && (hadPolicy != hasPolicy ||
                  (hasPolicy && std::memcmp(oldSignature, m->_contentFilterPolicy->signature, sizeof oldSignature) != 0))) {
    ++w.rw->_filterEpoch;
  }
  if (hadPolicy && m->_contentFilterPolicy == nullptr && m->_filterIndex != PRES_PS_SERVICE_NO_FILTER_INDEX) {
    // The filter type is told first, while the match still names its filtered type writer. Then
    // the filtered record is removed, and the index is freed last, so it cannot be given to
    // another reader while the old record still carries it.
    if (w.rw->_filteredTypeWriter != 0) releaseForWriter(p, m, a, r);
    int32_t removed = PRES_PS_SERVICE_NO_FILTER_INDEX;
    if (!PRESPsService_remoteFilteredwrrRecord(service, w.key, &r.wr, &removed, p.worker)) {
      PRES_logError(SUB, p.method, &PRESLog_DELETE_FAILURE_s, "filtered wrr record");
      REDACursor_finishReadWriteArea(p.match);
      returnOld();
      return PAIR_ABORT;
    }
    PRESPsService_freeFilterIndex(w.rw, m->_filterIndex);
    m->_filterIndex = PRES_PS_SERVICE_NO_FILTER_INDEX;
    a.invalidateFilter = true;
  }
  if (!assertWriterSideFilter(p, w, r, a)) {
    REDACursor_finishReadWriteArea(p.match);
    returnOld();
    p.failed = true;
    return PAIR_NEXT;
  }
  setFilterOfProperties(r, m);
  if (!unfreezeWriter(p)) {
    REDACursor_finishReadWriteArea(p.match);
    returnOld();
    return PAIR_ABORT;
  }
  // The security step is repeated only for a match without a remote handle. One that already has
  // it keeps its handle through the re-evaluation.
  if (m->_interceptorHandleState.remoteEndpointHandle == 0) {
    const PRESPsServiceMatchingKey key{r.guid, w.objectId()};
    const PRESPsServiceMatchSecurity security = PRESPsServiceWrrRW_getMatchSecurity(m);
    if (!PRESPsService_assertMatchSecurity(service, &w.rw->_endpoint->security,
                                           (r.ro->securityAttributes & PROTECTED_READER_BITS) != 0 ? 1 : 0, &key,
                                           w.rw->_rtpsWriterCount, &security, p.worker)) {
      REDACursor_finishReadWriteArea(p.match);
      PRES_logError(SUB, p.method, &PRESLog_ANY_FAILURE_s, "process match security");
      returnOld();
      return PAIR_NEXT;
    }
  }
  // Kept: channels that no longer serve the reader give it up first.
  if (!gained) {
    const uint8_t bits = static_cast<uint8_t>(
        ((m->_matchingKindMask & PRES_PS_SERVICE_MATCHING_BEST_EFFORT) ? ASSERTED_BEST_EFFORT : 0) |
        ((m->_matchingKindMask & PRES_PS_SERVICE_MATCHING_RELIABLE) ? ASSERTED_RELIABLE | ASSERTED_HISTORY : 0));
    const PRESSequenceLocatorFilterMatchStatus &s = m->_seqFilterMatchStatus;
    for (int32_t i = 0; i < w.rw->_rtpsWriterCount; ++i) {
      // Compares the two statuses channel by channel, with an index outside a status counting as
      // served. For old {1, 1} and new {1, 0}, channel 0 is left alone and channel 1 gives the
      // reader up; a channel that is new to the reader is handled by assertInWriters below.
      const bool servedBefore = !(static_cast<uint32_t>(i) < oldStatus._length && oldStatus._buffer != nullptr &&
                                  oldStatus._buffer[i].isMatched == 0);
      const bool servedNow = !(static_cast<uint32_t>(i) < s._length && s._buffer != nullptr && s._buffer[i].isMatched == 0);
      if (servedBefore && !servedNow && bits != 0 &&
          !removeFromChannel(p, w.rw, r.guid, bits, m->_remoteReaderVirtualGuid, m->_remoteReaderAckKind, i)) {
        REDACursor_finishReadWriteArea(p.match);
        returnOld();
        return PAIR_ABORT;
      }
    }
  }
  // A kept reader is asserted again as well. That is how the services receive its changed
  // locators, filter index and signature.
  if (!assertInWriters(p, w, r, a)) {
    REDACursor_finishReadWriteArea(p.match);
    returnOld();
    p.failed = true;
    return PAIR_NEXT;
  }
  noteFilteredReader(p, w, r, a);
  m->_state = PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE;
  bool report = false;
  // The area is still open here, so the flag and the state change together. A gained match that
  // waits for its tokens keeps the flag clear, and loseMatch would then drop it without a report.
  if (gained && reportsNow(m, r)) {
    m->_isMatchReported = 1;
    report = true;
  }
  REDACursor_finishReadWriteArea(p.match);
  if (report) {
    reportNewMatch(p, w, r);
  } else if (!gained) {
    // A gained match dispatches topic queries through its report. A kept one has no report, so its
    // changed reader needs this separate call, made after the match is closed.
    PRESPsService_dispatchTopicQueriesOnReaderChange(service, p.writer, w.rw, &r.guid, r.epoch(), p.worker);
  }
  if (gained) startDeadline(p, w);
  returnOld();
  return result;
}

// The deadline of a writer whose QoS changed before it could be matched.
bool applyPendingDeadline(Pass &p, PRESPsServiceWriterRW *rw) {
  if (!rw->_deadlineUpdatePending) return true;
  if (!PRESPsService_updateDeadline(p.service, rw, MIG_RTPS_RW_TYPE_WRITER, p.worker)) {
    PRES_logError(SUB, p.method, &PRESLog_ANY_FAILURE_s, "updateDeadline");
    return false;
  }
  // Cleared only after the update succeeded. After a failure the flag remains set and the next
  // pass over this writer tries again.
  rw->_deadlineUpdatePending = 0;
  return true;
}

// Moves the cursor to the record of wr; false (logged at level) when it is gone.
bool gotoRecord(REDACursor *c, const REDAWeakReference *wr, const char *table, uint32_t level, const char *method) {
  if (REDACursor_gotoWeakReference(c, nullptr, wr)) return true;
  QEXLog_emit(PRESLog_g_module, SUB, level, method, &PRESLog_GOTO_WR_FAILURE_s, table);
  return false;
}

// The writer's area, held open from its claim to the end of the pass.
struct ClaimedWriter {
  REDACursor *cursor = nullptr;
  // The destructor finishes the area on each return of the calling function, so the early returns
  // need no code of their own. The object has to be declared after the Pass, because locals are
  // destroyed in reverse order and the writer cursor is needed here while the Pass still exists.
  ~ClaimedWriter() {
    if (cursor != nullptr) REDACursor_finishReadWriteArea(cursor);
  }
};

// Reaches and claims the one writer of a pass, gives its claim up for the calls that follow and
// applies a pending deadline: 1 ready; 0 nothing to do (the writer is gone, or destroyed, logged
// at destroyedLevel); -1 after a logged failure.
int openPassWriter(Pass &p, const REDAWeakReference *writerWR, LocalWriter *w, ClaimedWriter *claim,
                   uint32_t destroyedLevel) {
  if (!gotoRecord(p.writer, writerWR, PRES_PS_WRITER_TABLE_NAME, QEXLog_LEVEL_STATUS_LOCAL, p.method)) return 0;
  if (!openWriter(p, w)) return -1;
  // The claim is recorded before the enabled test, so the return for a destroyed writer also
  // finishes the area that openWriter opened.
  claim->cursor = p.writer;
  if (!PRESPsServiceWriterRW_isEnabled(w->rw)) {
    QEXLog_emit(PRESLog_g_module, SUB, destroyedLevel, p.method, &QEX_LOG_ALREADY_DESTROYED_s,
                PRES_PS_WRITER_TABLE_NAME);
    return 0;
  }
  // The order matters: updateDeadline is called with the writer's claim already given up. If
  // unfreezing fails, the deadline is not touched.
  return unfreezeWriter(p) && applyPendingDeadline(p, w->rw) ? 1 : -1;
}

// The one remote reader of a pass, read with its lists and properties: 1 ready; 0 nothing to do
// (gone, logged at goneLevel, or not completely asserted); -1 after a logged failure.
int openPassReader(Pass &p, const REDAWeakReference *readerWR, RemoteReader *r, uint32_t goneLevel) {
  if (!gotoRecord(p.reader, readerWR, PRES_PS_REMOTE_READER_TABLE_NAME, goneLevel, p.method)) return 0;
  if (!loadRemoteReader(p, r)) return -1;
  // A reader whose assertion is not complete is left alone without a message. Linking runs at the
  // end of that assertion and will then see the finished reader.
  if (!r->rw.isAsserted) return 0;
  return buildReaderProperties(p, r) ? 1 : -1;
}

// The match record the match cursor stands on, opened for change; null after a logged failure.
PRESPsServiceWrrRW *openMatch(Pass &p, const PRESPsServiceWrrRO **ro) {
  *ro = static_cast<const PRESPsServiceWrrRO *>(REDACursor_getReadOnlyArea(p.match));
  // On success the match's area is open. The caller has to finish it, or hand it to
  // reevaluatePair, which closes it on each of its ways out.
  auto *m = *ro != nullptr ? static_cast<PRESPsServiceWrrRW *>(REDACursor_modifyReadWriteArea(p.match, nullptr))
                           : nullptr;
  if (m == nullptr) PRES_logError(SUB, p.method, &PRESLog_MODIFY_FAILURE_s, PRES_PS_WRITER_MATCH_TABLE_NAME);
  return m;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Rules and lists
// ---------------------------------------------------------------------------------------------
int PRESPsService_isDurabilityServiceCompatible(const PRESPsServiceWriterRW *rwWriter,
                                                const PRESPsServiceRemoteReaderRO *roRemoteReader) {
  // Service kind 1 on either side, or direct communication allowed by the reader, settles the
  // question at once. Without these a reader of durability 2 or 3 is not compatible, while kinds 0
  // and 1 are; for example, kind 3 with direct communication gives 1 and without it gives 0.
  if (roRemoteReader->durabilityQosPolicy.direct_communication || roRemoteReader->serviceQosPolicy.kind == 1 ||
      rwWriter->_serviceKind == 1) {
    return 1;
  }
  const int32_t kind = roRemoteReader->durabilityQosPolicy.kind;
  return kind == DURABILITY_TRANSIENT || kind == DURABILITY_PERSISTENT ? 0 : 1;
}

// Appends the policy's locators to a list whose nodes come from the caller's array, starting at
// *nodeIndex and leaving it behind the last node used. The nodes stay the property of that array,
// which must outlive the list. All limits are checked before the first node is linked, so a
// failure changes neither the list nor the index.
int PRESPsService_addLocatorsToList(REDAInlineList *list, COMMENDRemoteReaderLocatorNode *nodeArray,
                                    int32_t *nodeIndex, int32_t nodeCapacity, const PRESLocatorQosPolicy *locatorPolicy,
                                    int32_t maxCount, const float *lossProbability) {
  const char *const METHOD = "PRESPsService_addLocatorsToList";
  PRES_precondition(SUB, METHOD, list == nullptr || nodeArray == nullptr || nodeIndex == nullptr || locatorPolicy == nullptr,
                    "list == ((void *)0) || nodeArray == ((void *)0) || nodeIndex == ((void *)0) || locatorPolicy == "
                    "((void *)0)",
                    return 0);
  const int32_t count = locatorPolicy->count;
  const int32_t room = maxCount < PRES_LOCATOR_LIST_MAX_SIZE ? maxCount : PRES_LOCATOR_LIST_MAX_SIZE;
  if (count < 0 || count > room) {
    PRES_logError(SUB, METHOD, &LOCATOR_NODES_dd, count, room);
    return 0;
  }
  // Compares against what is left of the array, not its full size: with room for 10 nodes and an
  // index of 8, two locators fit and three are refused. The comparison is written as a subtraction
  // so that it cannot overflow for a large count.
  if (*nodeIndex < 0 || count > nodeCapacity - *nodeIndex) {
    PRES_logError(SUB, METHOD, &LOCATOR_NODES_dd, count, nodeCapacity - *nodeIndex);
    return 0;
  }
  for (int32_t i = 0; i < count; ++i) {
    // A locator on which everything would be lost, at 1.0 or more, is left out and uses up no
    // node. The negated form also leaves out a value that is not a number. The array needs as many
    // entries as the policy has locators; a null pointer keeps them all.
    if (lossProbability != nullptr && !(lossProbability[i] < 1.0f)) continue;
    COMMENDRemoteReaderLocatorNode &n = nodeArray[(*nodeIndex)++];
    n.node = REDAInlineListNode{};
    n.locator = locatorPolicy->locators[i];
    REDAInlineList_addNodeToBackEA(list, &n.node);
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Linking
// ---------------------------------------------------------------------------------------------
int PRESPsService_linkToLocalWriter(PRESPsService *me, const REDAWeakReference *remoteReaderWRPt, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_linkToLocalWriter";
  PRES_precondition(SUB, METHOD, me == nullptr || remoteReaderWRPt == nullptr || worker == nullptr,
                    "me == ((void *)0) || remoteReaderWRPt == ((void *)0) || worker == ((void *)0)", return 0);
  Pass p(me, worker, METHOD);
  if (!p.start(false)) return 0;
  RemoteReader r;
  const int ready = openPassReader(p, remoteReaderWRPt, &r, QEXLog_LEVEL_STATUS_LOCAL);
  // A reader that has gone, or is not completely asserted, counts as success because there is
  // nothing to link; only a logged failure gives 0.
  if (ready <= 0) return ready == 0 ? 1 : 0;
  REDACursor_gotoTop(p.writer);
  while (REDACursor_gotoNext(p.writer)) {
    LocalWriter w;
    if (!openWriter(p, &w)) return 0;
    if (!writerIsMatchable(w.rw, true)) {
      REDACursor_finishReadWriteArea(p.writer);
      continue;
    }
    // The writer's area stays open across the whole pair and is finished right after it, whatever
    // the result. That has to come before the test for an abort, or the return would leave the
    // record open.
    const PairResult result = linkPair(p, w, r, false);
    REDACursor_finishReadWriteArea(p.writer);
    if (result == PAIR_ABORT) return 0;
  }
  return p.failed ? 0 : 1;
}

// Links one newly enabled writer with the remote readers known so far. The writer is opened once
// and kept for the whole pass, while the reader table is locked and walked. Each reader is loaded
// first and its properties are built later, inside linkPair, so readers of other topics cost
// little. A failed pair does not stop the pass but makes it return 0 at its end.
int PRESPsService_linkToRemoteReader(PRESPsService *me, const REDAWeakReference *writerWR, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_linkToRemoteReader";
  PRES_precondition(SUB, METHOD, me == nullptr || writerWR == nullptr || worker == nullptr,
                    "me == ((void *)0) || writerWR == ((void *)0) || worker == ((void *)0)", return 0);
  Pass p(me, worker, METHOD);
  if (!p.start(true)) return 0;
  LocalWriter w;
  // Declared after the Pass, so it finishes the writer's area before the Pass goes away.
  ClaimedWriter claim;
  const int ready = openPassWriter(p, writerWR, &w, &claim, QEXLog_LEVEL_ERROR);
  if (ready <= 0) return ready == 0 ? 1 : 0;
  if ((w.rw->_writerKindMask & 0x1) == 0) return 1;
  REDACursor_gotoTop(p.reader);
  while (REDACursor_gotoNext(p.reader)) {
    // A fresh object for each record: its lists are linked through its own nodes, and nothing of
    // the reader before may remain in them.
    RemoteReader r;
    if (!loadRemoteReader(p, &r)) return 0;
    if (!r.rw.isAsserted) continue;
    if (linkPair(p, w, r, true) == PAIR_ABORT) return 0;
  }
  return p.failed ? 0 : 1;
}

// ---------------------------------------------------------------------------------------------
// Re-evaluation
// ---------------------------------------------------------------------------------------------
int PRESPsService_modifyLocalWriterInWrrTable(PRESPsService *me, const REDAWeakReference *localWriterWR,
                                              REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_modifyLocalWriterInWrrTable";
  PRES_precondition(SUB, METHOD, me == nullptr || localWriterWR == nullptr || worker == nullptr,
                    "service == ((void *)0) || localWriterWR == ((void *)0) || worker == ((void *)0)", return 0);
  Pass p(me, worker, METHOD);
  if (!p.start(false)) return 0;
  LocalWriter w;
  ClaimedWriter claim;
  const int ready = openPassWriter(p, localWriterWR, &w, &claim, QEXLog_LEVEL_STATUS_LOCAL);
  if (ready <= 0) return ready == 0 ? 1 : 0;
  const uint32_t oid = w.objectId();
  REDACursor_gotoTop(p.match);
  // The match key starts with the remote reader's GUID, so the matches of one writer are scattered
  // over the table. The whole table is walked and compared by object id, unlike in
  // modifyRemoteReaderInWrrTable.
  while (REDACursor_gotoNext(p.match)) {
    const auto *key = static_cast<const PRESPsServiceMatchingKey *>(REDACursor_getKey(p.match));
    if (key == nullptr || key->localObjectId != oid) continue;
    const PRESPsServiceWrrRO *ro = nullptr;
    PRESPsServiceWrrRW *m = openMatch(p, &ro);
    if (m == nullptr) return 0;
    // A match marked DELETED is on its way out and must not be revived by a re-evaluation.
    if (m->_state == PRES_PS_SERVICE_MATCHING_ENTITY_STATE_DELETED) {
      REDACursor_finishReadWriteArea(p.match);
      continue;
    }
    if (!gotoRecord(p.reader, &ro->remoteReaderWR, PRES_PS_REMOTE_READER_TABLE_NAME, QEXLog_LEVEL_STATUS_REMOTE,
                    METHOD)) {
      REDACursor_finishReadWriteArea(p.match);
      continue;
    }
    RemoteReader r;
    if (!loadRemoteReader(p, &r)) {
      REDACursor_finishReadWriteArea(p.match);
      return 0;
    }
    if (!r.rw.isAsserted) {
      REDACursor_finishReadWriteArea(p.match);
      continue;
    }
    // The properties are built for each match here, because each one has a different reader. A
    // failure has to close the match before it returns, since reevaluatePair, which would close
    // it, has not been called.
    if (!buildReaderProperties(p, &r)) {
      REDACursor_finishReadWriteArea(p.match);
      return 0;
    }
    if (reevaluatePair(p, w, r, m, true) == PAIR_ABORT) return 0;
  }
  return p.failed ? 0 : 1;
}

// Re-evaluates the matches of one changed remote reader. The reader is loaded once and serves all
// pairs, while the writer of each match is opened, examined and finished in turn. Both areas are
// open when reevaluatePair starts; it closes the match, and this function closes the writer.
int PRESPsService_modifyRemoteReaderInWrrTable(PRESPsService *me, const REDAWeakReference *remoteReaderWR,
                                               REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_modifyRemoteReaderInWrrTable";
  PRES_precondition(SUB, METHOD, me == nullptr || remoteReaderWR == nullptr || worker == nullptr,
                    "service == ((void *)0) || remoteReaderWR == ((void *)0) || worker == ((void *)0)", return 0);
  Pass p(me, worker, METHOD);
  if (!p.start(false)) return 0;
  RemoteReader r;
  const int ready = openPassReader(p, remoteReaderWR, &r, QEXLog_LEVEL_STATUS_REMOTE);
  if (ready <= 0) return ready == 0 ? 1 : 0;
  // Object id 0 is the smallest unsigned value, so this key comes before those of the reader's
  // real matches. The search stops at the first of them, and the loop ends as soon as another GUID
  // appears.
  const PRESPsServiceMatchingKey first{r.guid, 0};
  for (int more = REDACursor_gotoKeyLargerOrEqual(p.match, nullptr, &first); more; more = REDACursor_gotoNext(p.match)) {
    const auto *key = static_cast<const PRESPsServiceMatchingKey *>(REDACursor_getKey(p.match));
    if (key == nullptr || !sameGuid(key->remoteGuid, r.guid)) break;
    const PRESPsServiceWrrRO *ro = nullptr;
    PRESPsServiceWrrRW *m = openMatch(p, &ro);
    if (m == nullptr) return 0;
    if (m->_state == PRES_PS_SERVICE_MATCHING_ENTITY_STATE_DELETED ||
        !gotoRecord(p.writer, &ro->writerWR, PRES_PS_WRITER_TABLE_NAME, QEXLog_LEVEL_STATUS_LOCAL, METHOD)) {
      REDACursor_finishReadWriteArea(p.match);
      continue;
    }
    LocalWriter w;
    if (!openWriter(p, &w)) {
      REDACursor_finishReadWriteArea(p.match);
      return 0;
    }
    PairResult result = PAIR_NEXT;
    if (PRESPsServiceWriterRW_isEnabled(w.rw)) {
      result = reevaluatePair(p, w, r, m, false);
    } else {
      // reevaluatePair closes the match itself, so it is closed here only for a writer that is not
      // enabled. Finishing it after both branches would do it twice for an enabled writer.
      REDACursor_finishReadWriteArea(p.match);
    }
    REDACursor_finishReadWriteArea(p.writer);
    if (result == PAIR_ABORT) return 0;
  }
  return p.failed ? 0 : 1;
}

// ---------------------------------------------------------------------------------------------
// The iterator
// ---------------------------------------------------------------------------------------------
int PRESPsService_getWriterMatchingRemoteReaderIterator(PRESPsService *service,
                                                        PRESPsServiceWriterMatchingRemoteReaderIterator *iterator,
                                                        const MIGRtpsGuid *remoteReaderGuid, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_getWriterMatchingRemoteReaderIterator";
  PRES_precondition(SUB, METHOD, service == nullptr, "service == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, iterator == nullptr, "iterator == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, remoteReaderGuid == nullptr, "remoteReaderGuid == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == ((void *)0)", return 0);
  *iterator = PRESPsServiceWriterMatchingRemoteReaderIterator{};
  iterator->matchCursor = PRESParticipantTable_startCursor(service->tables.writerMatchCursor[MATCH_CURSOR_ITERATOR],
                                                           worker, METHOD, PRES_PS_WRITER_MATCH_TABLE_NAME, false);
  if (iterator->matchCursor == nullptr) return 0;
  // Each cursor goes onto the stack as soon as it is started. If the second one fails, finish then
  // gives back exactly the first, and the caller has nothing to clean up.
  iterator->cursorStack[iterator->cursorStackCount++] = iterator->matchCursor;
  REDACursor_gotoTop(iterator->matchCursor);
  iterator->writerCursor = PRESParticipantTable_startCursor(
      PRESPsService_getEndpointCursor(service, MIG_RTPS_RW_TYPE_WRITER, WRITER_CURSOR_ITERATOR), worker, METHOD,
      PRES_PS_WRITER_TABLE_NAME, false);
  if (iterator->writerCursor == nullptr) {
    PRESPsServiceWriterMatchingRemoteReaderIterator_finish(iterator);
    return 0;
  }
  iterator->cursorStack[iterator->cursorStackCount++] = iterator->writerCursor;
  iterator->remoteReaderGuid = *remoteReaderGuid;
  return 1;
}

// Moves on to the next active match of the iterator's remote reader and leaves the writer cursor
// on that match's writer, ready for getWriterCursor. It continues from the present position, so
// repeated calls go through the table once. The result 0 stands both for the end and for a logged
// failure.
int PRESPsServiceWriterMatchingRemoteReaderIterator_findNext(PRESPsServiceWriterMatchingRemoteReaderIterator *iterator) {
  const char *const METHOD = "PRESPsServiceWriterMatchingRemoteReaderIterator_findNext";
  PRES_precondition(SUB, METHOD, iterator == nullptr || iterator->matchCursor == nullptr,
                    "iterator == ((void *)0)", return 0);
  REDACursor *c = iterator->matchCursor;
  while (REDACursor_gotoNext(c)) {
    const auto *key = static_cast<const PRESPsServiceMatchingKey *>(REDACursor_getKey(c));
    if (key == nullptr || !sameGuid(key->remoteGuid, iterator->remoteReaderGuid)) continue;
    const auto *ro = static_cast<const PRESPsServiceWrrRO *>(REDACursor_getReadOnlyArea(c));
    if (ro == nullptr) {
      PRES_logError(SUB, METHOD, &PRESLog_GET_READ_ONLY_AREA_FAILURE_s, PRES_PS_WRITER_MATCH_TABLE_NAME);
      return 0;
    }
    if (!REDACursor_gotoWeakReference(iterator->writerCursor, nullptr, &ro->writerWR)) {
      PRES_logError(SUB, METHOD, &PRESLog_GOTO_WR_FAILURE_s, PRES_PS_WRITER_TABLE_NAME);
      return 0;
    }
    const auto *m = static_cast<const PRESPsServiceWrrRW *>(REDACursor_modifyReadWriteArea(c, nullptr));
    if (m == nullptr) {
      PRES_logError(SUB, METHOD, &PRESLog_GET_FAILURE_s, "current RW");
      return 0;
    }
    // A match that has a remote security handle but no crypto tokens yet is passed over, even if
    // its state is ACTIVE. The test does not look at the reader's protection bits as reportsNow
    // does.
    const bool active = m->_isMatched && m->_state == PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE &&
                        (m->_interceptorHandleState.remoteEndpointHandle == 0 || m->remoteCryptoTokensSet == 1);
    // The area is opened only to read these fields and closed again before returning. A caller
    // that wants to change the match opens it again through getMatchRW.
    REDACursor_finishReadWriteArea(c);
    if (active) return 1;
  }
  return 0;
}

REDACursor *PRESPsServiceWriterMatchingRemoteReaderIterator_getWriterCursor(
    PRESPsServiceWriterMatchingRemoteReaderIterator *iterator) {
  return iterator != nullptr ? iterator->writerCursor : nullptr;
}

// Opens the match that findNext stopped at. The area is still open on return, so the caller has to
// finish it through the match cursor; null means that it could not be opened or that the iterator
// is not set up.
PRESPsServiceWrrRW *PRESPsServiceWriterMatchingRemoteReaderIterator_getMatchRW(
    PRESPsServiceWriterMatchingRemoteReaderIterator *iterator) {
  if (iterator == nullptr || iterator->matchCursor == nullptr) return nullptr;
  auto *m = static_cast<PRESPsServiceWrrRW *>(REDACursor_modifyReadWriteArea(iterator->matchCursor, nullptr));
  if (m == nullptr) {
    PRES_logError(SUB, "PRESPsServiceWriterMatchingRemoteReaderIterator_getMatchRW", &PRESLog_GET_FAILURE_s,
                  "current RW");
  }
  return m;
}

// Gives the cursors back in the reverse order of their start. The count drops to zero, so a second
// call does nothing. The iterator has to be set up again before it is used for another search.
void PRESPsServiceWriterMatchingRemoteReaderIterator_finish(PRESPsServiceWriterMatchingRemoteReaderIterator *iterator) {
  if (iterator == nullptr) return;
  while (iterator->cursorStackCount > 0) {
    const int32_t top = --iterator->cursorStackCount;
    REDACursor_finish(iterator->cursorStack[top]);
    iterator->cursorStack[top] = nullptr;
  }
}

// ---------------------------------------------------------------------------------------------
// Filter indexes and filtered records
// ---------------------------------------------------------------------------------------------
int PRESPsService_getFilterIndex(PRESPsServiceWriterRW *rwWriter, PRESPsServiceWrrRW *rwMatch,
                                 int32_t *filterIndexOut) {
  const char *const METHOD = "PRESPsService_getFilterIndex";
  PRES_precondition(SUB, METHOD, rwWriter == nullptr || filterIndexOut == nullptr || rwWriter->_filterStatus == nullptr,
                    "rwWriter == ((void *)0) || filterIndexOut == ((void *)0)", return 0);
  *filterIndexOut = PRES_PS_SERVICE_NO_FILTER_INDEX;
  // For a type of this language kind the writer has to support CDR encapsulation; without it no
  // index is given, and the reader is served unfiltered by assertWriterSideFilter.
  if (rwWriter->_typePlugin != nullptr && rwWriter->_typePlugin->languageKind == PRES_TYPEPLUGIN_NON_DDS_TYPE &&
      !rwWriter->_supportsCdrEncapsulation) {
    PRES_logError(SUB, METHOD, &QEX_LOG_PRECONDITION_s,
                  "rwWriter->_typePlugin->languageKind == PRES_TYPEPLUGIN_NON_DDS_TYPE && "
                  "!rwWriter->_supportsCdrEncapsulation");
    return 0;
  }
  COMMENDFilterStatusEx *status = rwWriter->_filterStatus;
  const int32_t maximum = PRESPsServiceWriterRW_getEffectiveMaxRemoteReaderFilters(rwWriter, nullptr);
  int32_t index = COMMENDFilterStatusEx_allocateIndex(status, rwWriter->_filterIndexCapacity);
  // The status grows only when the writer has no fixed limit, shown by a negative maximum, and is
  // still below the largest capacity. With a fixed limit a full status means that the reader gets
  // no index.
  if (index == COMMEND_FILTER_STATUS_EX_NO_INDEX && maximum < 0 &&
      rwWriter->_filterIndexCapacity < PRES_PS_SERVICE_FILTER_INDEX_CAPACITY_MAX) {
    // The sum is made in 64 bits and then capped, so a capacity close to the largest value can
    // neither overflow nor pass it.
    const int64_t grown = static_cast<int64_t>(rwWriter->_filterIndexCapacity) + PRES_PS_SERVICE_FILTER_INDEX_GROWTH;
    const auto capacity = static_cast<int32_t>(grown < PRES_PS_SERVICE_FILTER_INDEX_CAPACITY_MAX
                                                   ? grown
                                                   : PRES_PS_SERVICE_FILTER_INDEX_CAPACITY_MAX);
    // Returns 1 while the output still says that there is no index. The caller therefore has to
    // look at the index as well as at the result; assertWriterSideFilter does, and goes on
    // unfiltered.
    if (!COMMENDFilterStatusEx_resize(status, capacity)) return 1;
    rwWriter->_filterIndexCapacity = capacity;
    index = COMMENDFilterStatusEx_allocateIndex(status, capacity);
  }
  if (index == COMMEND_FILTER_STATUS_EX_NO_INDEX) return 0;
  ++rwWriter->_filterIndexInUseCount;
  // An index may have belonged to another reader, so its result bit is cleared before use. Indexes
  // below 32 are in the status itself and later ones in the extension: index 37 is bit 5 of entry
  // 1.
  if (index < 32) {
    status->resultMask &= ~(1u << index);
  } else if (status->extension != nullptr) {
    status->extension[index / 32].resultMask &= ~(1u << (index % 32));
  }
  if (rwWriter->_whDriver != nullptr) {
    int32_t session = 0;
    // The policy is passed only if the writer refilters its whole history and has a fixed filter
    // limit. Otherwise the history is called with a null policy for this index.
    const bool withPolicy = rwWriter->_history.refilter == PRES_PS_SERVICE_REFILTER_ALL && maximum >= 0;
    PRESWriterHistoryDriver_refilter(rwWriter->_whDriver, index,
                                     withPolicy && rwMatch != nullptr ? rwMatch->_contentFilterPolicy : nullptr, 1,
                                     &session);
  }
  *filterIndexOut = index;
  return 1;
}

// Gives an index back by setting its unknown bit, in the status itself for indexes below 32 and in
// the extension above. An index of 70 lies in entry 2 and is accepted only if the resultMask of
// entry 0 is larger than 2. When nothing is marked the count of used indexes is left alone too, so
// the two stay in step.
void PRESPsService_freeFilterIndex(PRESPsServiceWriterRW *rwWriter, int32_t filterIndex) {
  if (rwWriter == nullptr || rwWriter->_filterStatus == nullptr || filterIndex == PRES_PS_SERVICE_NO_FILTER_INDEX ||
      filterIndex < 0) {
    return;
  }
  COMMENDFilterStatusEx *status = rwWriter->_filterStatus;
  if (filterIndex < 32) {
    status->unknownMask |= 1u << filterIndex;
  } else if (status->extension != nullptr &&
             static_cast<uint32_t>(filterIndex / 32) < status->extension[0].resultMask) {
    status->extension[filterIndex / 32].unknownMask |= 1u << (filterIndex % 32);
  } else {
    return;
  }
  --rwWriter->_filterIndexInUseCount;
}

namespace {

bool sameWriterKey(const PRESPsServiceEndpointKey &a, const PRESPsServiceEndpointKey &b) {
  return a.groupObjectId == b.groupObjectId && a.objectId == b.objectId;
}

// Walks the writer's records of "pres filtered writer remote reader" (the table locked) until
// visit answers 0 (stop, success) or -1 (failure); 0 when the cursor cannot be had or a visit failed.
template <typename Visit>
int walkFilteredRecords(PRESPsService *service, const PRESPsServiceEndpointKey *writerKey, const char *method,
                        REDAWorker *worker, Visit visit) {
  PRESPsServiceCursors cursors(worker, method);
  REDACursor *c = cursors.start(service->tables.filteredWriterRemoteReaderCursor[FILTERED_CURSOR_REMOVAL],
                                PRES_PS_FILTERED_WRITER_REMOTE_READER_TABLE_NAME, true);
  if (c == nullptr) return 0;
  // The zeros make this the smallest key of the writer, so the search lands on its first record.
  // The writer's records are expected to follow one another, which lets the loop end at the first
  // foreign writer key.
  const PRESFilteredWrrKey first{*writerKey, 0, 0, 0};
  for (int more = REDACursor_gotoKeyLargerOrEqual(c, nullptr, &first); more; more = REDACursor_gotoNext(c)) {
    const auto *key = static_cast<const PRESFilteredWrrKey *>(REDACursor_getKey(c));
    if (key == nullptr || !sameWriterKey(key->writerKey, *writerKey)) break;
    const int next = visit(c, *key);
    if (next < 0) {
      PRES_logError(SUB, method, &PRESLog_REMOVE_RECORD_FAILURE_s, PRES_PS_FILTERED_WRITER_REMOTE_READER_TABLE_NAME);
      return 0;
    }
    if (next == 0) break;
  }
  return 1;
}

}  // namespace

// Removes the record of one remote reader from the writer's filtered records. The records are
// keyed by filter index, not by reader, so each one is compared by its reference to the reader,
// and the walk stops after the first hit. When there is none the result is still 1 and
// *filterIndexOut keeps the caller's value. The index itself is not freed here.
int PRESPsService_remoteFilteredwrrRecord(PRESPsService *me, const PRESPsServiceEndpointKey *writerKey,
                                          const REDAWeakReference *remoteReaderWR, int32_t *filterIndexOut,
                                          REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_remoteFilteredwrrRecord";
  PRES_precondition(SUB, METHOD, me == nullptr, "service == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, remoteReaderWR == nullptr, "readerWR == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, writerKey == nullptr, "writerKey == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == ((void *)0)", return 0);
  return walkFilteredRecords(me, writerKey, METHOD, worker, [&](REDACursor *c, const PRESFilteredWrrKey &key) {
    const auto *ro = static_cast<const PRESFilteredWrrRO *>(REDACursor_getReadOnlyArea(c));
    if (ro == nullptr || REDAWeakReference_compare(&ro->remoteReaderWR, remoteReaderWR) != 0) return 1;
    if (!REDACursor_removeRecord(c, nullptr, nullptr)) return -1;
    if (filterIndexOut != nullptr) *filterIndexOut = static_cast<int32_t>(key.filterIndex);
    return 0;
  });
}

// Removes each filtered record of the writer; the visitor answers 1 after a removal so that the
// walk goes on to the next. A writer without records gives 1. A failed removal ends the walk, and
// the records removed until then stay removed.
int PRESPsService_remoteAllFilteredwrrRecord(PRESPsService *service, const PRESPsServiceEndpointKey *writerKey,
                                             REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_remoteAllFilteredwrrRecord";
  PRES_precondition(SUB, METHOD, service == nullptr || writerKey == nullptr || worker == nullptr,
                    "service == ((void *)0) || worker == ((void *)0)", return 0);
  return walkFilteredRecords(service, writerKey, METHOD, worker, [](REDACursor *c, const PRESFilteredWrrKey &) {
    return REDACursor_removeRecord(c, nullptr, nullptr) ? 1 : -1;
  });
}

// Announces a new match in a fixed order: the writer's match status first, then the service's
// listener, and the topic queries last, so that the match is already known when queries are
// dispatched for it. Writers with the built-in bit are not announced to the listener, but their
// status and queries are still handled. In linkPair and reevaluatePair the match area is closed
// before this is called.
void PRESPsService_reportNewWrrPair(PRESPsService *service, REDACursor *writerCursor, PRESPsServiceWriterRW *rwWriter,
                                    const MIGRtpsGuid *remoteReaderGuid, int reliable, int64_t remoteReaderEpoch,
                                    const char *method, REDAWorker *worker) {
  PRESPsService_updateLocalWriterMatchStatus(service, rwWriter, remoteReaderGuid, reliable,
                                             PRES_PS_SERVICE_MATCH_NEW_ACTIVE, worker);
  QEXLog_emit(PRESLog_g_module, SUB, QEXLog_LEVEL_TRACE_PRES, method, &LIVELINESS_CHANGE_ss, "writer", "NEW_ACTIVE");
  const MIGRtpsGuid &writerGuid = rwWriter->_endpoint->_parent.parent.guid;
  PRESPsServiceStatusListener *l = statusListenerOf(service);
  if ((writerGuid.objectId & BUILTIN_BIT) == 0 && l != nullptr && l->onNewMatchingPair != nullptr) {
    l->onNewMatchingPair(l->listenerData, &writerGuid, remoteReaderGuid, worker);
  }
  PRESPsService_dispatchTopicQueriesOnMatch(service, writerCursor, rwWriter, remoteReaderGuid, remoteReaderEpoch,
                                            worker);
}
