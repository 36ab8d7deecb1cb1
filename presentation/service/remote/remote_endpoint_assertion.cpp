// Asserting remote writers and readers in the service's remote tables.
#include "presentation/service/remote/remote_endpoint_assertion.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "containers/cursor.h"
#include "platform/heap.h"
#include "presentation/entity.h"
#include "presentation/participant/participant_core.h"
#include "presentation/participant/participant_endpoint_locators.h"
#include "presentation/participant/participant_liveliness.h"
#include "presentation/participant/participant_security_state.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/participant/participant_type_objects.h"
#include "presentation/participant/remote/ignore_table.h"
#include "presentation/participant/remote/remote_participant_channels.h"
#include "presentation/participant/remote/remote_participant_security.h"
#include "presentation/participant/topics/participant_topic_types.h"
#include "presentation/pres_log.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/core/service_core.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/endpoints/endpoint_teardown.h"
#include "presentation/service/matching/matching.h"
#include "presentation/service/matching/matching_events.h"
#include "presentation/service/matching/partition_table.h"
#include "presentation/service/records/remote_endpoint_record.h"
#include "presentation/values/pool_offsets.h"
#include "protocol/facade.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr uint32_t M = QEXLog_MODULE_PRES;

const QEXLogMessage EXCEED_MAXIMUM_sd = {QEXLog_makeId(M, 8, 0x501), "%s exceed maximum count %d\n"};
const QEXLogMessage HEAP_ARRAY_FAILURE_dd = {QEXLog_makeId(M, 8, 0x502),
                                             "no space on heap for array with %d elements of size %d bytes\n"};
const QEXLogMessage SESSION_COUNT_REFUSED_dd = {
    QEXLog_makeId(M, 8, 0x503), "announced session count %d outside 0 to %d: announcement refused\n"};
const QEXLogMessage DESTINATIONS_FAILURE_xxxxxxx = {
    QEXLog_makeId(M, 8, 0x504),
    "[Local Participant: %x %x %x] [Remote Participant: %x %x %x | Remote Endpoint: %x] Failed to assert remote "
    "endpoint destinations\n"};
const QEXLogMessage FILTER_NOT_STORED_dd = {
    QEXLog_makeId(M, 8, 0x505),
    "content filter of %d octets does not fit the %d-octet buffer: the reader filters for itself\n"};
const QEXLogMessage RETURN_BUFFER_FAILURE_s = {QEXLog_makeId(M, 8, 0x506), "!return buffer for %s\n"};
const QEXLogMessage SESSION_ARRAY_SHORT_dd = {
    QEXLog_makeId(M, 8, 0x507), "announced session count %d without its %d sequence numbers: announcement refused\n"};

const char *const WRITER_TABLE = PRES_PS_REMOTE_WRITER_TABLE_NAME;
const char *const READER_TABLE = PRES_PS_REMOTE_READER_TABLE_NAME;
// The assertion's helpers log under this one name, so a failure in any of them shows the public
// entry point; the getters and the ignore function below have names of their own.
constexpr const char *METHOD = "PRESPsService_assertRemoteEndpoint";

const char *orNA(const char *s) { return s != nullptr && s[0] != 0 ? s : "N/A"; }

// An announced octet sequence into the record's pool buffer; an empty one gives the buffer back.
bool assertOctets(PRESSequenceOctet *record, const PRESSequenceOctet &announced, REDAFastBufferPool *pool,
                  const char *table) {
  // The buffer taken by the first non-empty announcement stays with the record and is reused by
  // later ones, so the pool is asked only when _buffer is null. Without a pool such a first
  // announcement is refused.
  if (announced._length > 0) {
    if (record->_buffer == nullptr && (pool == nullptr || !PRESParticipant_getBufferForSequenceOctet(record, pool))) {
      PRES_logError(SUB, METHOD, &PRESLog_GET_BUFFER_FAILURE_s, table);
      return false;
    }
    if (!PRESSequenceOctet_copy(record, &announced)) {
      PRES_logError(SUB, METHOD, &PRESLog_COPY_SEQUENCE_FAILURE_s, table);
      return false;
    }
    return true;
  }
  if (record->_buffer != nullptr && !PRESParticipant_returnBufferFromSequenceOctet(record, pool)) {
    PRES_logError(SUB, METHOD, &RETURN_BUFFER_FAILURE_s, table);
    return false;
  }
  record->_length = 0;
  return true;
}

// Property lists go the way of octet sequences, with one difference: a list too large for the
// record is stored as far as it fits and the assertion goes on. maxLength and maxStringLength are
// used only when the buffer is first taken.
bool assertProperties(PRESPropertyQosPolicy *record, const PRESPropertyQosPolicy &announced, REDAFastBufferPool *pool,
                      int32_t maxLength, int32_t maxStringLength) {
  if (announced._length > 0) {
    if (record->_buffer == nullptr &&
        (pool == nullptr ||
         !PRESParticipant_getBufferForSequenceProperty(maxLength, maxStringLength, record, pool))) {
      PRES_logError(SUB, METHOD, &PRESLog_GET_BUFFER_FAILURE_s, "property");
      return false;
    }
    // The stored length shows whether something was dropped: 10 announced properties and a _length
    // of 8 afterwards give the warning and still return true.
    const bool copied = PRESPropertyQosPolicy_copyAtMostMaximum(record, &announced);
    if (!copied || record->_length < announced._length) {
      PRES_logWarning(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "resources to store all the properties");
    }
    return true;
  }
  if (record->_buffer != nullptr && !PRESParticipant_returnBufferFromSequenceProperty(record, pool)) {
    PRES_logError(SUB, METHOD, &RETURN_BUFFER_FAILURE_s, "property");
    return false;
  }
  record->_length = 0;
  return true;
}

size_t textLength(const char *s) { return s != nullptr ? std::strlen(s) : 0; }

// The octets of the announced expression parameters: parameterCount terminated strings.
size_t parametersLength(const PRESContentFilterProperty &p) {
  // The strings lie one behind another, each counted with its terminator. For "5" and "ab" with
  // parameterCount 2 the sum is 2 + 3 = 5. A null list gives 0.
  size_t n = 0;
  const char *s = p.parameters;
  for (int32_t i = 0; s != nullptr && i < p.parameterCount; ++i) {
    const size_t l = std::strlen(s) + 1;
    n += l;
    s += l;
  }
  return n;
}

// A parameter count below zero with empty texts still makes an empty filter, so it takes the path
// that keeps the names and not the refusal of a negative count further down.
bool isEmptyFilter(const PRESContentFilterProperty &p) {
  return textLength(p.contentFilterName) == 0 && textLength(p.relatedTopicName) == 0 &&
         textLength(p.filterName) == 0 && textLength(p.filterExpression) == 0 && p.parameterCount <= 0;
}

// Writes one terminated text and returns the place right behind its terminator, where the next one
// starts. A null or empty text takes one octet, so its field still gets a valid address in the
// buffer. The caller must have checked the total length first.
char *putText(char *at, const char *s) {
  const size_t l = textLength(s);
  if (l > 0) std::memcpy(at, s, l);
  at[l] = '\0';
  return at + l + 1;
}

// The announced content filter into the record's pool buffer. One that does not fit clears the
// stored filter (a writer then filters nothing for the reader) with a warning, so no stale
// expression stays behind. An empty announcement keeps the names and drops the expression.
bool assertContentFilter(PRESContentFilterProperty *record, const PRESContentFilterProperty &announced,
                         REDAFastBufferPool *pool) {
  if (isEmptyFilter(announced)) {
    if (record->buffer == nullptr) return true;
    // The length shrinks to the three names and their terminators, while the buffer is kept for a
    // later expression. Names of 2, 5 and 3 characters give 2 + 5 + 3 + 3 = 13.
    record->length = static_cast<int32_t>(textLength(record->contentFilterName) + textLength(record->relatedTopicName) +
                                          textLength(record->filterName) + 3);
    record->filterExpression = nullptr;
    record->parameters = nullptr;
    record->parameterCount = 0;
    return true;
  }
  // Without a pool the room is 0 while need is at least 4, the four terminators. Such a filter is
  // turned away below, so the code after that check can rely on a pool.
  const int32_t room = pool != nullptr ? REDAFastBufferPool_getBufferSize(pool) : 0;
  // Counts the four texts, their 4 terminators and the parameter strings with theirs. Texts of 2,
  // 5, 3 and 7 characters with 5 octets of parameters need 17 + 4 + 5 = 26 octets, exactly what
  // the putText calls and the last memcpy write.
  const size_t need = textLength(announced.contentFilterName) + textLength(announced.relatedTopicName) +
                      textLength(announced.filterName) + textLength(announced.filterExpression) + 4 +
                      parametersLength(announced);
  if (announced.parameterCount < 0 || need > static_cast<size_t>(room)) {
    PRES_logWarning(SUB, METHOD, &FILTER_NOT_STORED_dd, static_cast<int32_t>(std::min<size_t>(need, INT32_MAX)), room);
    // The buffer goes back before the record is cleared, since clearing also erases the record's
    // pointer to it. The result is still true: a filter that cannot be stored does not refuse the
    // reader.
    if (record->buffer != nullptr) REDAFastBufferPool_returnBuffer(pool, record->buffer);
    *record = PRESContentFilterProperty{};
    return true;
  }
  if (record->buffer == nullptr) {
    record->buffer = static_cast<char *>(REDAFastBufferPool_getBuffer(pool));
    if (record->buffer == nullptr) {
      PRES_logError(SUB, METHOD, &PRESLog_GET_BUFFER_FAILURE_s, "content filtered property data");
      return false;
    }
    record->maximum = room;
    record->length = 0;
  }
  // The texts are laid down in a fixed order: the three names, the expression, then the
  // parameters. Each pointer is set to the current place before putText moves it on, so the
  // pointers and the texts must be handled in the same order.
  char *at = record->buffer;
  record->contentFilterName = at;
  at = putText(at, announced.contentFilterName);
  record->relatedTopicName = at;
  at = putText(at, announced.relatedTopicName);
  record->filterName = at;
  at = putText(at, announced.filterName);
  record->filterExpression = at;
  at = putText(at, announced.filterExpression);
  const size_t parameters = parametersLength(announced);
  record->parameters = parameters > 0 ? at : nullptr;
  if (parameters > 0) std::memcpy(at, announced.parameters, parameters);
  record->parameterCount = announced.parameterCount;
  record->length = static_cast<int32_t>(need);
  return true;
}

// The locator filter of a writer: a changed filter replaces the stored one; none gives the buffer back.
bool assertLocatorFilter(PRESPsService *me, PRESLocatorFilterQosProperty *record,
                         const PRESLocatorFilterQosProperty &announced) {
  REDAFastBufferPool *pool = me->pools.writerLocatorFilterPropertyBufferPool;
  if (announced._seq_length > 0) {
    if (record->_seq_buffer == nullptr &&
        (pool == nullptr || !PRESPsService_getBufferForSequenceLocatorFilterProperty(
                                record, pool, me->channelSeqMaxLength, me->channelFilterExpressionMaxLength))) {
      PRES_logError(SUB, METHOD, &PRESLog_GET_BUFFER_FAILURE_s, WRITER_TABLE);
      return false;
    }
    // The filter is copied only when it differs, so an unchanged announcement does not rewrite the
    // stored one.
    if (PRESLocatorFilterQosProperty_compare(record, &announced) != 0 &&
        !PRESLocatorFilterQosProperty_copy(record, &announced)) {
      PRES_logError(SUB, METHOD, &PRESLog_COPY_SEQUENCE_FAILURE_s, WRITER_TABLE);
      return false;
    }
    return true;
  }
  if (record->_seq_buffer != nullptr && !PRESPsService_returnBufferFromSequenceLocatorFilterProperty(record, pool)) {
    PRES_logError(SUB, METHOD, &RETURN_BUFFER_FAILURE_s, WRITER_TABLE);
    return false;
  }
  return true;
}

// Compares high first and low only between equal highs, so high 1 with low 0 is larger than high 0
// with low 900.
bool isLarger(const REDASequenceNumber &a, const REDASequenceNumber &b) {
  return a.high != b.high ? a.high > b.high : a.low > b.low;
}

// A list of an announcement no record can hold: refused before anything is stored.
template <typename List>
bool locatorCountFits(const List &list, int32_t room) {
  return list.count >= 0 && list.count <= room;
}

// Gives a locator that came without an encapsulation a single entry of value 1. The reader branch
// does this before the lists are compared with the stored ones, so that both sides of the
// comparison have gone through the same step.
void giveEncapsulation(PRESLocatorDerivableQosPolicy *list) {
  for (int32_t i = 0; i < list->value.count; ++i) {
    QEXNetioLocator &l = list->value.locators[i];
    if (l.encapsulationCount == 0) {
      l.encapsulationCount = 1;
      l.encapsulation[0] = 1;
    }
  }
}

// What both branches share: the parts of a remote endpoint's assertion around its record.
struct Assertion {
  PRESPsService *me;
  PRESParticipant *participant;
  int *failReason;
  const MIGRtpsGuid *guid;
  REDAWorker *worker;
  // Set by screen from the table lookup, and once more by assertRecord if the record turns out to
  // exist already. It decides between first-time setup and update, and between the link and the
  // modify path in startMatching.
  bool known = false;
  bool ignored = false;
  REDAWeakReference remoteWR{};
  // Filled by registerTopicAndType for a new endpoint and copied into the new record; a known
  // endpoint keeps the reference its record already has.
  REDAWeakReference typeObjectWR{};
};

// Registers a new endpoint's topic and type and its TypeObject in the participant.
template <typename Parameter>
bool registerTopicAndType(Assertion &a, REDAWeakReference *topicTypeWR, const Parameter &p, const char *typeObjectText) {
  if (!PRESParticipant_addRemoteTopicType(a.participant, nullptr, topicTypeWR, p.topic, p.typeName, a.worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "addRemoteTopicType");
    return false;
  }
  if (!PRESParticipant_assertTypeObject(a.participant, nullptr, &a.typeObjectWR, p.typeId, p.typeObject, 1,
                                        a.worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, typeObjectText);
    return false;
  }
  // A null _manager means that no TypeObject was stored. The three outcomes, stored, announced but
  // not stored, and not announced, differ only in their message; the endpoint is accepted in each.
  const bool stored = a.typeObjectWR._manager != nullptr;
  if (stored) {
    if (QEXLog_gate(&PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_REMOTE)) {
      QEXLog_printf("%s:TypeObject succesfully stored (topic: '%s', type: '%s')\n", METHOD, orNA(p.topic),
                    orNA(p.typeName));
    }
  } else if (p.typeObject != nullptr) {
    if (QEXLog_gate(&PRESLog_g_module, SUB, QEXLog_LEVEL_WARNING)) {
      QEXLog_printf("%s:TypeObject could not be stored (topic: '%s', type: '%s')\n", METHOD, orNA(p.topic),
                    orNA(p.typeName));
    }
  } else if (QEXLog_gate(&PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_REMOTE)) {
    QEXLog_printf("%s:TypeObject not received (topic: '%s', type: '%s')\n", METHOD, orNA(p.topic), orNA(p.typeName));
  }
  return true;
}

// Known endpoint: the topic/type of the announcement, which may be ignored.
template <typename Parameter>
bool lookupTopicAndType(Assertion &a, REDAWeakReference *topicTypeWR, const Parameter &p) {
  if (!PRESParticipant_lookupRemoteTopicType(a.participant, topicTypeWR, p.topic, p.typeName, a.worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "lookupRemoteTopicType");
    return false;
  }
  // A topic or type can become ignored after the endpoint was first accepted, so a known endpoint
  // is checked again at each announcement and reports PRES_RETCODE_IGNORED instead of the general
  // error.
  if (PRESParticipant_isRemoteTopicTypeIgnored(a.participant, topicTypeWR, a.worker)) {
    PRESParticipantTable_setFailReason(a.failReason, PRES_RETCODE_IGNORED);
    a.ignored = true;
    return false;
  }
  return true;
}

// The record's screening before it is asserted: the ignore table, the security attributes, and for
// a new endpoint the counted limit and the registrations. *exists tells whether the GUID has a record.
template <typename Parameter>
bool screen(Assertion &a, REDACursor *cursor, REDAWeakReference *topicTypeWR, uint32_t *securityAttributes,
            const Parameter &p, const char *table, int32_t maximum, int32_t count, const char *attributesText,
            const char *typeObjectText) {
  // The ignore table is asked first, so an ignored endpoint registers no topic or type and touches
  // no record.
  if (PRESParticipant_isEndpointIgnored(a.participant, a.guid, a.worker)) {
    PRESParticipantTable_setFailReason(a.failReason, PRES_RETCODE_IGNORED);
    a.ignored = true;
    return false;
  }
  // Writes the decided mask straight into the caller's read-only image; for a known endpoint
  // assertRecord later puts the stored one back over it.
  if (!PRESPsService_getEndpointSecurityAttributes(a.me, securityAttributes, &p.securityAttributes, a.guid, p.topic,
                                                   a.worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, attributesText);
    return false;
  }
  REDAWeakReference_setInvalid(topicTypeWR);
  // Leaves the cursor on the record when the GUID has one. assertRecord reads the read-only area
  // from that position, so the cursor must not be moved in between.
  a.known = REDACursor_gotoKeyEqual(cursor, nullptr, a.guid) != 0;
  if (a.known) return lookupTopicAndType(a, topicTypeWR, p);
  // The limit concerns only counted kinds and new endpoints, and a negative maximum means no
  // limit. With a maximum of 2 and a count of 2 a third endpoint is refused, while a known one has
  // already left through the line above and can still be updated.
  if (PRESEntity_isCountedKind(a.guid->objectId) && maximum >= 0 && count >= maximum) {
    PRES_logError(SUB, METHOD, &EXCEED_MAXIMUM_sd, table, maximum);
    return false;
  }
  return registerTopicAndType(a, topicTypeWR, p, typeObjectText);
}

// The record asserted with its read-only image; null after "!assert %s". A record that existed
// keeps its own read-only area, so the image's name buffers go back.
template <typename RO>
void *assertRecord(Assertion &a, REDACursor *cursor, RO *ro, REDAFastBufferPool *namePool, const char *table) {
  if (a.known) {
    // A known record keeps the read-only area it was made with (the cursor is still on it).
    const void *stored = REDACursor_getReadOnlyArea(cursor);
    if (stored == nullptr) {
      PRES_logError(SUB, METHOD, &REDA_LOG_CURSOR_GET_READ_ONLY_AREA_FAILURE_s, table);
      return nullptr;
    }
    // The stored image replaces the whole of the caller's, including the values just filled from
    // the announcement, so a changed reliability or durability does not reach the record. The name
    // pointers in ro are then those of the record itself.
    std::memcpy(static_cast<void *>(ro), stored, sizeof(RO));
  }
  int alreadyExisted = 0;
  void *rw = REDACursor_assertAndModifyReadWriteArea(cursor, nullptr, &alreadyExisted, &a.remoteWR, a.guid, ro,
                                                     a.me->_remoteEa);
  // The name buffers go back only if they were taken for this call and no new record took them
  // over. For a known endpoint ro holds the record's own buffers, and returning them would release
  // names still in use.
  if (!a.known && (rw == nullptr || alreadyExisted)) {
    PRESPsService_returnNameBuffer(&ro->entityName.name, namePool);
    PRESPsService_returnNameBuffer(&ro->entityName.roleName, namePool);
  }
  if (rw == nullptr) PRES_logError(SUB, METHOD, &QEX_LOG_ASSERT_FAILURE_s, table);
  // From here on a record found by the assertion itself counts as known. This must follow the
  // release above, which needs the earlier value.
  if (alreadyExisted) a.known = true;
  return rw;
}

// The name buffers of a new record's image with the announced name.
bool takeName(PRESEntityNameQosPolicy *name, const PRESEntityNameQosPolicy &announced, REDAFastBufferPool *pool,
              const char *failureText) {
  // On failure one buffer may already have been taken; it is not given back here, so the caller
  // must return both.
  if (!PRESPsService_takeNameBuffer(&name->name, announced.name, pool) ||
      !PRESPsService_takeNameBuffer(&name->roleName, announced.roleName, pool)) {
    PRES_logError(SUB, METHOD, &PRESLog_GET_BUFFER_FAILURE_s,
                  pool == nullptr ? "name" : failureText);
    return false;
  }
  if ((announced.name != nullptr || announced.roleName != nullptr) &&
      !PRESEntityNameQosPolicy_copy(name, &announced)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, failureText);
    return false;
  }
  return true;
}

// Starts matching: the modify event for a known endpoint, the link event or the link at once for
// The assertion holds the remote table's second cursor (and its lock) while it links a new
// endpoint at once: linking walks the same table with the first.
constexpr int ASSERTION_CURSOR = 1;

// a new one.
bool startMatching(Assertion &a, int linkThroughEvent, bool writer) {
  const PRESPsServiceEndpointEventStorage storage{a.remoteWR, a.guid->objectId};
  // A known endpoint goes through the modify event whatever linkThroughEvent says; the flag only
  // matters for a new one. Known with 0 posts modifyRemoteEndpoint, new with 1 posts
  // linkToLocalEndpoint, and new with 0 links within this call.
  if (a.known || linkThroughEvent) {
    PRESPsServiceEventListener &listener =
        a.known ? a.me->eventListeners.modifyRemoteEndpoint : a.me->eventListeners.linkToLocalEndpoint;
    if (!PRESPsService_postEndpointEvent(a.me, &listener, storage)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ADD_FAILURE_s, "event");
      return false;
    }
    return true;
  }
  // A remote writer is matched with local readers and a remote reader with local writers, hence
  // the crossed names.
  const int linked = writer ? PRESPsService_linkToLocalReader(a.me, &a.remoteWR, a.worker)
                            : PRESPsService_linkToLocalWriter(a.me, &a.remoteWR, a.worker);
  if (!linked) {
    PRES_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, writer ? "linkToLocalReader" : "linkToLocalWriter");
    return false;
  }
  return true;
}


// The read-write area of the asserted record, closed when the branch leaves.
class OpenArea {
 public:
  // Has to be built after the read-write area was opened and after the PRESPsServiceCursors
  // object: locals are destroyed in reverse order, so the area is closed before the cursor holder
  // goes.
  explicit OpenArea(REDACursor *cursor) : cursor_(cursor) {}
  OpenArea(const OpenArea &) = delete;
  OpenArea &operator=(const OpenArea &) = delete;
  ~OpenArea() { close(); }
  // A second call does nothing because the pointer is cleared. The branches close explicitly
  // before matching and leave their error returns to the destructor.
  void close() {
    if (cursor_ != nullptr) REDACursor_finishReadWriteArea(cursor_);
    cursor_ = nullptr;
  }

 private:
  REDACursor *cursor_;
};

// A stored locator list replaced by the completed one. The loss probability of each locator starts
// at 0 and is kept while the list stays the same.
bool replaceLocators(PRESLocatorDerivableQosPolicy *stored, float *lossProbability,
                     const PRESLocatorDerivableQosPolicy &completed) {
  // Must be worked out before the copy, after which both lists would be equal. A change of the
  // derived flag alone counts as a change too.
  const bool changed = stored->isDerived != completed.isDerived ||
                       PRESLocatorQosPolicy_compare(&stored->value, &completed.value) != 0;
  if (!PRESLocatorDerivableQosPolicy_copy(stored, &completed)) return false;
  // The whole array is cleared, because entry i belongs to locator i and a changed list may put
  // another locator in each place.
  if (changed) std::fill(lossProbability, lossProbability + PRES_LOCATOR_LIST_MAX_SIZE, 0.0f);
  return true;
}

// The read-only values both kinds of endpoint announce alike.
template <typename RO, typename Parameter>
void fillCommonReadOnly(RO *ro, const Parameter &p) {
  // Kind 2 gives 1 and each other kind 0. These assignments take effect only for a new endpoint,
  // since assertRecord overwrites the image of a known one with the stored area.
  ro->isReliable = p.reliabilityQosPolicy.kind == 2 ? 1 : 0;
  ro->maxBlockingTime = p.reliabilityQosPolicy.maxBlockingTime;
  ro->acknowledgmentKind = p.reliabilityQosPolicy.acknowledgmentKind;
  ro->livelinessQosPolicy = p.livelinessQosPolicy;
  ro->durabilityQosPolicy = p.durabilityQosPolicy;
  ro->ownershipQosPolicy = p.ownershipQosPolicy;
  ro->presentationQosPolicy = p.presentationQosPolicy;
  ro->destinationOrderQosPolicy = p.destinationOrderQosPolicy;
  ro->groupObjectID = p.groupObjectID;
  ro->serviceQosPolicy = p.serviceQosPolicy;
  ro->virtualGuid = p.virtualGuid;
  ro->protocolVersion = p.protocolVersion;
  ro->vendorId = p.vendorId;
  ro->ProductVersion = p.productVersion;
}

// The pooled sequences and the partition of a record, which every announcement rewrites.
struct SharedPools {
  REDAFastBufferPool *userData;
  REDAFastBufferPool *groupData;
  REDAFastBufferPool *topicData;
  REDAFastBufferPool *properties;
  int32_t propertyListMaxLength;
  int32_t propertyStringMaxLength;
};

template <typename RW, typename Parameter>
bool assertSharedReadWrite(PRESPsService *me, RW *rw, const Parameter &p, const SharedPools &pools,
                           const char *table, REDAWorker *worker) {
  if (!assertOctets(&rw->userDataQosPolicy, p.userDataQosPolicy, pools.userData, table) ||
      !assertOctets(&rw->groupDataQosPolicy, p.groupDataQosPolicy, pools.groupData, table) ||
      !assertOctets(&rw->topicDataQosPolicy, p.topicDataQosPolicy, pools.topicData, table) ||
      !assertProperties(&rw->propertyQosPolicy, p.propertyQosPolicy, pools.properties, pools.propertyListMaxLength,
                        pools.propertyStringMaxLength)) {
    return false;
  }
  if (!PRESPsService_updateGroupPartition(me, &rw->partitionWR, &p.partitionQosPolicy, worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "partition");
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Writer branch
// ---------------------------------------------------------------------------------------------
bool assertWriter(Assertion &a, const PRESPsRemoteWriterProperty &property, int linkThroughEvent) {
  // The branch refuses bad counts, screens the endpoint, completes its locators, takes name
  // buffers, asserts the record, rewrites the read-write area, closes it and starts matching.
  // Steps that can fail without a record come first, so a failure in them leaves the table as it
  // was.
  PRESPsService *me = a.me;
  const PRESPsPublicationParameter &p = property.parameter;
  // Announcements no record can hold are refused before anything is stored.
  if (!locatorCountFits(p.unicastLocator, PRES_LOCATOR_LIST_MAX_SIZE)) {
    PRES_precondition(SUB, METHOD, true, "(remoteWriterProp->parameter.unicastLocator.count > ((2*(8))))",
                      return false);
  }
  // A count of 0 is accepted and later treated as one session, since capacity is at least 1.
  if (property.sessionCount < 0 || property.sessionCount > PRES_REMOTE_WRITER_MAX_SESSION_COUNT) {
    PRES_logError(SUB, METHOD, &SESSION_COUNT_REFUSED_dd, property.sessionCount, PRES_REMOTE_WRITER_MAX_SESSION_COUNT);
    return false;
  }
  PRESPsServiceCursors cursors(a.worker, METHOD);
  REDACursor *cursor = cursors.start(me->tables.remoteWriterCursor[ASSERTION_CURSOR], WRITER_TABLE, true);
  if (cursor == nullptr) return false;

  PRESPsServiceRemoteWriterRO ro{};
  if (!screen(a, cursor, &ro.topicTypeWR, &ro.securityAttributes, p, WRITER_TABLE, me->remoteWriterAllocation.maximal,
              me->_userRemoteWriterCount, "remote writer security attributes", "assert remote writer's TypeObject")) {
    return false;
  }
  fillCommonReadOnly(&ro, p);
  PRESLocatorDerivableQosPolicy unicastCached{};
  if (!PRESParticipant_fillRemoteEndpointUnicastLocator(a.participant, &unicastCached, &p.unicastLocator, a.guid,
                                                        a.worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "fillLocalEndpointUnicastLocatorQos");
    return false;
  }
  ro.sendQueueSize = p.sendQueueSize;
  ro.maxSampleSerializedSize = p.maxSampleSerializedSize;
  ro.durabilityServiceQosPolicy = p.durabilityServiceQosPolicy;
  ro.groupVirtualGuid = p.groupVirtualGuid;
  ro.vendorValue = p.topicQueryPublicationProperty;
  // Sessions beyond the channels (at least one) and the extra writer of a multi-channel writer
  // are the writer's topic-query sessions.
  const int32_t channels = static_cast<int32_t>(std::min<uint32_t>(p.locatorFilterQosProperty._seq_length, 1024));
  // With 3 channels and 6 sessions this gives 6 - 3 - 1 = 2; with no channels and 3 sessions 3 - 1
  // - 0 = 2; with no channels and 1 session 0. The outer max covers an announcement with fewer
  // sessions than its channels account for.
  ro._topicQuerySessionCount = std::max(0, property.sessionCount - std::max(channels, 1) - (channels > 0 ? 1 : 0));
  REDAFastBufferPool *namePool = me->pools.remoteWriterPublicationNameBufferPool;
  // Names are taken only for a new endpoint, as a known one keeps the buffers of its stored
  // read-only area. After a failure both are returned, because the first may have been taken
  // before the second failed.
  if (!a.known && !takeName(&ro.entityName, p.publicationName, namePool, "copyPublicationName")) {
    PRESPsService_returnNameBuffer(&ro.entityName.name, namePool);
    PRESPsService_returnNameBuffer(&ro.entityName.roleName, namePool);
    return false;
  }
  auto *rw = static_cast<PRESPsServiceRemoteWriterRW *>(assertRecord(a, cursor, &ro, namePool, WRITER_TABLE));
  if (rw == nullptr) return false;
  OpenArea area(cursor);

  if (!replaceLocators(&rw->unicastLocator, rw->unicastLocatorLossProbability, unicastCached)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "copyUnicastLocator");
    return false;
  }
  // Must come before the new strength is stored, or previousStrength would equal it and a change
  // could not be seen.
  rw->previousStrength = rw->strength;
  rw->strength = p.strength;
  rw->persistence = p.persistence;
  rw->deadlineQosPolicy = p.deadlineQosPolicy.period;
  rw->latencyBudgetQosPolicy = p.latencyBudgetQosPolicy.duration;
  rw->_isIncompatible = p.unknownMustUnderstandParameter;
  rw->disablePositiveAcks = p.disableAcks;
  if (!a.known) {
    // The session arrays are sized once and the count is fixed with them, so that no later
    // announcement makes anyone read or write past them.
    const int32_t capacity = std::max(property.sessionCount, 1);
    // The inline entries are set up first, so if the heap refuses the larger arrays the record
    // still has two arrays of one entry with a matching capacity of 1, and the finalizer finds no
    // session array to free.
    rw->inlineSessionSn[0] = REDASequenceNumber{};
    rw->inlineSessionSn[1] = REDASequenceNumber{};
    rw->sessionSn = &rw->inlineSessionSn[0];
    rw->sessionSnMirror = &rw->inlineSessionSn[1];
    rw->_sessionCapacity = 1;
    rw->sessionCount = 1;
    rw->typeObjectWR = a.typeObjectWR;
    if (capacity > 1) {
      REDASequenceNumber *sn = nullptr;
      REDASequenceNumber *mirror = nullptr;
      // The second allocation is tried only if the first worked. When the mirror fails, sn is
      // released here, since the record does not point at it yet.
      if (QEXOsapiHeap_allocateArray(&sn, static_cast<size_t>(capacity), "struct REDASequenceNumber") == nullptr ||
          QEXOsapiHeap_allocateArray(&mirror, static_cast<size_t>(capacity), "struct REDASequenceNumber") ==
              nullptr) {
        PRES_logError(SUB, METHOD, &HEAP_ARRAY_FAILURE_dd, capacity, static_cast<int32_t>(sizeof(REDASequenceNumber)));
        if (sn != nullptr) QEXOsapiHeap_freeArray(sn);
        return false;
      }
      std::fill(sn, sn + capacity, REDASequenceNumber{});
      std::fill(mirror, mirror + capacity, REDASequenceNumber{});
      rw->sessionSn = sn;
      rw->sessionSnMirror = mirror;
    }
    rw->_sessionCapacity = capacity;
    rw->sessionCount = capacity;
  }
  // The loop is bound by what the record holds, not by what is announced. A record made with 2
  // sessions that hears of 4 takes only the first 2 numbers.
  const int32_t sessions = std::min(rw->_sessionCapacity, rw->sessionCount);
  const int32_t announced = property.sessionSns != nullptr ? std::min(property.sessionCount, sessions) : 0;
  for (int32_t i = 0; i < sessions; ++i) {
    // Stored numbers only rise: stored 5, 7, 0 and announced 6, 4 give 6, 7, 0, as 4 is below 7
    // and the third session was not announced. An older announcement therefore cannot turn a
    // session back. The mirror then takes the result for each session, announced or not.
    if (i < announced && isLarger(property.sessionSns[i], rw->sessionSn[i])) rw->sessionSn[i] = property.sessionSns[i];
    rw->sessionSnMirror[i] = rw->sessionSn[i];
  }
  // Compared before the assignment below, which would make both equal. The flag describes the
  // latest announcement alone and falls back to 0 with the next unchanged one.
  rw->lifespanChanged = QEXNtpTime_compare(rw->lifespanQosPolicy, p.lifespanQosPolicy.duration) != 0 ? 1 : 0;
  rw->lifespanQosPolicy = p.lifespanQosPolicy.duration;
  if (!a.known) {
    // A new record's partition reference must be marked invalid before assertSharedReadWrite hands
    // it to PRESPsService_updateGroupPartition.
    REDAWeakReference_setInvalid(&rw->partitionWR);
    // This is the count that screen holds against the maximum. It rises once for a record, not
    // with each announcement.
    if (PRESEntity_isCountedKind(a.guid->objectId)) ++me->_userRemoteWriterCount;
  }
  const SharedPools pools{me->pools.remoteWriterUserDataBufferPool,  me->pools.remoteWriterGroupDataBufferPool,
                          me->pools.remoteWriterTopicDataBufferPool, me->pools.remoteWriterPropertyBufferPool,
                          me->writerPropertyListMaxLength,           me->writerPropertyStringMaxLength};
  if (!assertSharedReadWrite(me, rw, p, pools, WRITER_TABLE, a.worker)) return false;
  if (!assertLocatorFilter(me, &rw->locatorFilter, p.locatorFilterQosProperty)) return false;
  // Set after the pooled parts were stored, so a new record whose announcement fails earlier is
  // not marked as asserted.
  rw->isAsserted = 1;
  if (!a.known) {
    // The first activity time is taken when the record is made and left alone by later
    // announcements. Without a facade, a clock or a readable time it starts at zero.
    COMMENDFacade *facade = PRESParticipant_getFacade(a.participant);
    QEXClock *clock = facade != nullptr ? facade->internalClock : nullptr;
    if (clock == nullptr || !clock->getTime(clock, &rw->lastActivityTime)) rw->lastActivityTime = QEXNtpTime{};
  }
  // The area must be closed before matching starts, because an immediate link goes back to this
  // record through its weak reference.
  area.close();
  return startMatching(a, linkThroughEvent, true);
}

// ---------------------------------------------------------------------------------------------
// Reader branch
// ---------------------------------------------------------------------------------------------
bool assertReader(Assertion &a, const PRESPsRemoteReaderProperty &property, int linkThroughEvent) {
  // Follows the writer's steps with the reader's table and pools; what differs is the second
  // locator list, the content filter and the absence of session arrays.
  PRESPsService *me = a.me;
  const PRESPsSubscriptionParameter &p = property.parameter;
  // Each list has its own limit. The multicast list is stored in a structure with unicast room,
  // but PRESPsService_getRemoteReaderLocators applies the smaller limit again on the way out.
  if (!locatorCountFits(p.unicastLocator, PRES_LOCATOR_LIST_MAX_SIZE) ||
      !locatorCountFits(p.multicastLocator, PRES_MULTICAST_LOCATOR_LIST_MAX_SIZE)) {
    PRES_precondition(SUB, METHOD, true,
                      "(remoteReaderProp->parameter.unicastLocator.policy.count > ((2*(8)))) || "
                      "(remoteReaderProp->parameter.multicastLocator.count > (((8)/2)))",
                      return false);
  }
  PRESPsServiceCursors cursors(a.worker, METHOD);
  REDACursor *cursor = cursors.start(me->tables.remoteReaderCursor[ASSERTION_CURSOR], READER_TABLE, true);
  if (cursor == nullptr) return false;

  PRESPsServiceRemoteReaderRO ro{};
  if (!screen(a, cursor, &ro.topicTypeWR, &ro.securityAttributes, p, READER_TABLE, me->remoteReaderAllocation.maximal,
              me->_userRemoteReaderCount, "remote reader security attributes", "assert remote reader's TypeObject")) {
    return false;
  }
  fillCommonReadOnly(&ro, p);
  PRESLocatorDerivableQosPolicy multicastCached{};
  PRESLocatorDerivableQosPolicy unicastCached{};
  if (!PRESParticipant_fillRemoteEndpointMulticastLocatorQos(a.participant, &multicastCached, &p.multicastLocator,
                                                             a.guid, a.worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "fillLocalEndpointMulticastLocatorQos");
    return false;
  }
  if (!PRESParticipant_fillRemoteEndpointUnicastLocator(a.participant, &unicastCached, &p.unicastLocator, a.guid,
                                                        a.worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "fillLocalEndpointUnicastLocatorQos");
    return false;
  }
  giveEncapsulation(&unicastCached);
  giveEncapsulation(&multicastCached);
  ro.expectsInlineQos = p.expectsInlineQos;
  ro.recvQueueSize = p.recvQueueSize;
  ro.typeConsistency = p.typeConsistency.kind;
  REDAFastBufferPool *namePool = me->pools.remoteReaderSubscriptionNameBufferPool;
  if (!a.known && !takeName(&ro.entityName, p.subscriptionName, namePool, "copySubscriptionName")) {
    PRESPsService_returnNameBuffer(&ro.entityName.name, namePool);
    PRESPsService_returnNameBuffer(&ro.entityName.roleName, namePool);
    return false;
  }
  auto *rw = static_cast<PRESPsServiceRemoteReaderRW *>(assertRecord(a, cursor, &ro, namePool, READER_TABLE));
  if (rw == nullptr) return false;
  OpenArea area(cursor);
  if (!a.known) {
    // Comes before the rest of the area is written: the partition reference is used by
    // assertSharedReadWrite, and vendorValue needs its zero start because an announced epoch of 0
    // does not write it.
    REDAWeakReference_setInvalid(&rw->partitionWR);
    if (PRESEntity_isCountedKind(a.guid->objectId)) ++me->_userRemoteReaderCount;
    rw->typeObjectWR = a.typeObjectWR;
    rw->vendorValue = 0;
  }
  if (!replaceLocators(&rw->multicastLocator, rw->multicastLocatorLossProbability, multicastCached) ||
      !replaceLocators(&rw->unicastLocator, rw->unicastLocatorLossProbability, unicastCached)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "copyLocatoryPolicy");
    return false;
  }
  rw->minimumSeparation = p.minimumSeparation;
  rw->deadlineQosPolicy = p.deadlineQosPolicy.period;
  rw->latencyBudgetQosPolicy = p.latencyBudgetQosPolicy.duration;
  rw->disablePositiveAcks = p.disableAcks;
  rw->expectsVirtualHB = p.expectsVirtualHB;
  const SharedPools pools{me->pools.remoteReaderUserDataBufferPool,  me->pools.remoteReaderGroupDataBufferPool,
                          me->pools.remoteReaderTopicDataBufferPool, me->pools.remoteReaderPropertyBufferPool,
                          me->readerPropertyListMaxLength,           me->readerPropertyStringMaxLength};
  if (!assertContentFilter(&rw->contentFilterProperty, p.contentFilterProperty,
                           me->pools.readerFilterPropertyBufferPool) ||
      !assertSharedReadWrite(me, rw, p, pools, READER_TABLE, a.worker)) {
    return false;
  }
  // With 7 stored, an announced 0 leaves 7 and an announced 9 replaces it.
  if (p._propertyChangeEpoch != 0) rw->vendorValue = p._propertyChangeEpoch;
  rw->isAsserted = 1;
  area.close();
  return startMatching(a, linkThroughEvent, false);
}

// After the cursors are finished: the locator ping channel and the configuration listener.
void completeAssertion(Assertion &a, const void *property, const void *oldProperty) {
  // A failure in here does not change the assertion's result, which the caller has already
  // settled; a failed ping channel step does skip the configuration listener, though.
  PRESParticipant *participant = a.participant;
  PRESLocatorPingChannel *ping = participant->_locatorPingChannel.load(std::memory_order_acquire);
  // The old locators are passed only for a known endpoint; for a new one the channel gets null, as
  // there is nothing earlier to compare with.
  if (ping != nullptr &&
      !PRESLocatorPingChannel_assertRemoteEndpointDestinations(ping, a.guid, property, a.known ? oldProperty : nullptr,
                                                               a.worker)) {
    const MIGRtpsGuid &local = participant->_parent.guid;
    PRES_logError(SUB, METHOD, &DESTINATIONS_FAILURE_xxxxxxx, local.prefix.hostId, local.prefix.appId,
                  local.prefix.instanceId, a.guid->prefix.hostId, a.guid->prefix.appId, a.guid->prefix.instanceId,
                  a.guid->objectId);
    return;
  }
  // A first look without the area spares entering it when no listener is set. The pointer is
  // loaded again inside, because it may have changed while the area was being entered.
  if (a.me->_remoteEndpointConfigListener.load(std::memory_order_acquire) == nullptr) return;
  PRESPsServiceArea area(a.me, a.worker, METHOD);
  if (!area.entered()) return;
  PRESPsServiceRemoteEndpointConfigListener *listener =
      a.me->_remoteEndpointConfigListener.load(std::memory_order_acquire);
  if (listener == nullptr || PRESParticipant_isBuiltinEndpoint(a.guid->objectId)) return;
  if (!a.known) {
    if (listener->onAfterRemoteEndpointCreation != nullptr) {
      listener->onAfterRemoteEndpointCreation(listener, a.guid, property, a.worker);
    }
  } else if (listener->onAfterRemoteEndpointPropertyChanged != nullptr) {
    listener->onAfterRemoteEndpointPropertyChanged(listener, a.guid, oldProperty, property, a.worker);
  }
}

}  // namespace

int PRESPsService_assertRemoteEndpoint(PRESPsService *me, int *failReason, const MIGRtpsGuid *guid,
                                       const void *property, int linkThroughEvent, REDAWorker *worker) {
  // Starts with the general error, so that an exit which names no closer reason still reports one;
  // the ignore paths overwrite it.
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, me == nullptr, "me == (0)", return 0);
  PRES_precondition(SUB, METHOD, guid == nullptr, "guid == (0)", return 0);
  PRES_precondition(SUB, METHOD, property == nullptr, "p == (0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return 0);
  PRES_precondition(SUB, METHOD, me->_participant == nullptr, "participant == (0)", return 0);
  PRESParticipant *participant = me->_participant;
  // Permissions are checked before locators are read or a record is made. A refused endpoint goes
  // into the ignore table and loses its record if it has one. The result is 0 either way; the
  // reason becomes PRES_RETCODE_IGNORED only if ignoring worked.
  if (!PRESParticipant_checkRemoteEndpoint(participant, guid, property, worker)) {
    if (PRESParticipant_isAuthenticationEnabled(participant)) {
      PRESPsService_removeRemoteEndpointPendingMatches(me, guid, 0, worker);
    }
    if (PRESPsService_ignoreRemoteEndpoint(me, guid, worker)) {
      PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_IGNORED);
    }
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "check remote endpoint permissions");
    return 0;
  }
  const int32_t type = PRESParticipant_getEndpointType(guid->objectId);
  // An unknown type is refused here, so the else branch below can take what is not a writer as a
  // reader.
  PRES_precondition(SUB, METHOD, type == MIG_RTPS_RW_TYPE_UNKNOWN, "kind", return 0);
  Assertion a{me, participant, failReason, guid, worker};
  bool ok;
  if (type == MIG_RTPS_RW_TYPE_WRITER) {
    // The locators of before, for the ping channel and the listener; nothing for a new endpoint.
    PRESPsRemoteWriterProperty old;
    PRESPsRemoteWriterProperty_initialize(&old);
    PRESLocatorDerivableQosPolicy oldUnicast{};
    // A reason of its own keeps the expected lookup failure of a new endpoint out of the caller's
    // failReason.
    int reason = 0;
    // Has to run before assertWriter, which overwrites the stored list. The getter works with the
    // same cursor index as the assertion, and its cursor holder is gone once it returns.
    if (PRESPsService_getRemoteWriterLocators(me, &reason, &oldUnicast, guid, worker)) {
      old.parameter.unicastLocator = oldUnicast.value;
      old.parameter.unicastLocatorEmpty = oldUnicast.isDerived;
    }
    const auto &p = *static_cast<const PRESPsRemoteWriterProperty *>(property);
    ok = assertWriter(a, p, linkThroughEvent);
    // assertWriter has returned, so its cursors are finished before the listener's callbacks run.
    if (ok) completeAssertion(a, property, &old);
  } else {
    PRESPsRemoteReaderProperty old;
    PRESPsRemoteReaderProperty_initialize(&old);
    PRESLocatorDerivableQosPolicy oldUnicast{};
    int reason = 0;
    // The multicast list goes straight into old, while the unicast one passes through oldUnicast,
    // because the property keeps the list and the derived flag in two separate members.
    if (PRESPsService_getRemoteReaderLocators(me, &reason, &old.parameter.multicastLocator, &oldUnicast, guid,
                                              worker)) {
      old.parameter.unicastLocator = oldUnicast.value;
      old.parameter.unicastLocatorEmpty = oldUnicast.isDerived;
    }
    const auto &p = *static_cast<const PRESPsRemoteReaderProperty *>(property);
    ok = assertReader(a, p, linkThroughEvent);
    if (ok) completeAssertion(a, property, &old);
  }
  return ok ? 1 : 0;
}

int PRESPsService_assertRemoteEndpointWithLinkEvent(PRESService *service, int *failReason, const MIGRtpsGuid *guid,
                                                    const void *property, REDAWorker *worker) {
  // The 1 asks for linking through an event, so a new endpoint is matched by the event listener
  // and not inside this call.
  return PRESPsService_assertRemoteEndpoint(PRESPsService_fromService(service), failReason, guid, property, 1, worker);
}

int PRESPsService_ignoreRemoteEndpoint(PRESPsService *me, const MIGRtpsGuid *guidIn, REDAWorker *worker) {
  constexpr const char *IGNORE = "PRESPsService_ignoreRemoteEndpoint";
  PRES_precondition(SUB, IGNORE, me == nullptr, "me == (0)", return 0);
  PRES_precondition(SUB, IGNORE, guidIn == nullptr, "guidIn == (0)", return 0);
  PRES_precondition(SUB, IGNORE, worker == nullptr, "worker == (0)", return 0);
  PRES_precondition(SUB, IGNORE,
                    me->_participant == nullptr ||
                        me->_participant->_parent.state.load(std::memory_order_acquire) != PRES_ENTITY_STATE_ENABLED,
                    "!((me->_participant->_parent).state == PRES_ENTITY_STATE_ENABLED)", return 0);
  // The ignore entry is made before the record is removed. In the other order an announcement
  // arriving in between could create the record anew.
  if (!PRESParticipant_assertEntityToIgnoreTable(me->_participant, guidIn, worker)) {
    PRES_logError(SUB, IGNORE, &QEX_LOG_ANY_FAILURE_s, "assert entity to ignore table");
    return 0;
  }
  int reason = PRES_RETCODE_OK;
  // A missing record is a normal case, for instance for an endpoint refused by the permission
  // check on its first announcement, so PRES_RETCODE_NOT_FOUND counts as success.
  if (!PRESPsService_removeRemoteEndpoint(&me->_parent, &reason, guidIn, worker) &&
      reason != PRES_RETCODE_NOT_FOUND) {
    PRES_logError(SUB, IGNORE, &QEX_LOG_ANY_FAILURE_s, "remove remote endpoint");
    return 0;
  }
  return 1;
}

namespace {

// A known remote endpoint's record through the worker's second cursor of its table, without the
// table lock; its read-write area is copied out. 0 with the table's own reason when the GUID has
// no record.
template <typename RW>
bool readRemoteRecord(PRESPsService *me, int *failReason, REDACursorPerWorker *handle, const char *table,
                      const MIGRtpsGuid *guid, RW *rw, const char *propertyText, const char *method,
                      REDAWorker *worker) {
  PRESPsServiceCursors cursors(worker, method);
  REDACursor *cursor = cursors.start(handle, table, false);
  if (cursor == nullptr) return false;
  int reason = PRES_RETCODE_ERROR;
  // A failed lookup passes the table's reason on to the caller. The other failures in here leave
  // failReason alone, which both getters have set to PRES_RETCODE_ERROR beforehand.
  if (!REDACursor_gotoKeyEqual(cursor, &reason, guid)) {
    PRESParticipantTable_setFailReason(failReason, reason);
    return false;
  }
  // The copy takes sizeof(RW) octets, so RW must be the read-write type of the very table that
  // handle belongs to.
  if (REDACursor_getReadOnlyArea(cursor) == nullptr ||
      !REDACursor_copyReadWriteArea(cursor, nullptr, rw, static_cast<int>(sizeof(RW)), 0, 0)) {
    PRES_logError(SUB, method, &QEX_LOG_ANY_FAILURE_s, propertyText);
    return false;
  }
  (void)me;
  return true;
}

}  // namespace

namespace {

// The stored unicast list of a remote record, derived flag included, into the caller's; 0 after
// "!%s" with the count or the copy text.
int copyUnicastOut(PRESLocatorDerivableQosPolicy *out, const PRESLocatorDerivableQosPolicy &stored, int *failReason,
                   const char *countText, const char *copyText, const char *method) {
  if (!locatorCountFits(stored.value, PRES_LOCATOR_LIST_MAX_SIZE)) {
    PRES_logError(SUB, method, &QEX_LOG_ANY_FAILURE_s, countText);
    return 0;
  }
  if (!PRESLocatorDerivableQosPolicy_copy(out, &stored)) {
    PRES_logError(SUB, method, &QEX_LOG_ANY_FAILURE_s, copyText);
    return 0;
  }
  // The getters report PRES_RETCODE_OK only from here; their earlier exits keep the error set on
  // entry or the reason of the lookup.
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
  return 1;
}

}  // namespace

int PRESPsService_getRemoteReaderLocators(PRESPsService *me, int *failReason,
                                          PRESMulticastLocatorQosPolicy *multicastLocators,
                                          PRESLocatorDerivableQosPolicy *unicastLocators,
                                          const MIGRtpsGuid *remoteReaderGuid, REDAWorker *worker) {
  constexpr const char *GET = "PRESPsService_getRemoteReaderLocators";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, GET, me == nullptr, "me == (0)", return 0);
  PRES_precondition(SUB, GET, remoteReaderGuid == nullptr, "remoteReaderGuid == (0)", return 0);
  PRES_precondition(SUB, GET, multicastLocators == nullptr || unicastLocators == nullptr || worker == nullptr,
                    "locators == (0) || worker == (0)", return 0);
  // The record copy goes on the heap because it carries whole locator lists and their
  // probabilities, a lot for a thread's stack. With nothrow a lack of memory gives a null pointer
  // and a result of 0 instead of an exception.
  std::unique_ptr<PRESPsServiceRemoteReaderRW> rw(new (std::nothrow) PRESPsServiceRemoteReaderRW());
  if (rw == nullptr) {
    PRES_logError(SUB, GET, &QEX_LOG_ANY_FAILURE_s, "allocate remote endpoint record");
    return 0;
  }
  if (!readRemoteRecord(me, failReason, me->tables.remoteReaderCursor[1], READER_TABLE, remoteReaderGuid, rw.get(),
                        "remote reader property", GET, worker)) {
    return 0;
  }
  // The stored multicast list has the room of a unicast one; what goes out has four places.
  if (!locatorCountFits(rw->multicastLocator.value, PRES_MULTICAST_LOCATOR_LIST_MAX_SIZE) ||
      !PRESLocatorQosPolicy_copy(multicastLocators, &rw->multicastLocator.value)) {
    PRES_logError(SUB, GET, &QEX_LOG_ANY_FAILURE_s, "copy multicastLocator");
    return 0;
  }
  return copyUnicastOut(unicastLocators, rw->unicastLocator, failReason, "unicast locator count",
                        "unicast locator copy", GET);
}

int PRESPsService_getRemoteWriterLocators(PRESPsService *me, int *failReason,
                                          PRESLocatorDerivableQosPolicy *unicastLocators,
                                          const MIGRtpsGuid *remoteWriterGuid, REDAWorker *worker) {
  constexpr const char *GET = "PRESPsService_getRemoteWriterLocators";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, GET, me == nullptr, "me == (0)", return 0);
  PRES_precondition(SUB, GET, remoteWriterGuid == nullptr, "remoteWriterGuid == (0)", return 0);
  PRES_precondition(SUB, GET, unicastLocators == nullptr || worker == nullptr, "locators == (0) || worker == (0)",
                    return 0);
  std::unique_ptr<PRESPsServiceRemoteWriterRW> rw(new (std::nothrow) PRESPsServiceRemoteWriterRW());
  if (rw == nullptr) {
    PRES_logError(SUB, GET, &QEX_LOG_ANY_FAILURE_s, "allocate remote endpoint record");
    return 0;
  }
  if (!readRemoteRecord(me, failReason, me->tables.remoteWriterCursor[1], WRITER_TABLE, remoteWriterGuid, rw.get(),
                        "remote writer property", GET, worker)) {
    return 0;
  }
  return copyUnicastOut(unicastLocators, rw->unicastLocator, failReason, "unicast address count",
                        "unicast address copy", GET);
}

int PRESPsService_getEndpointSecurityAttributes(PRESPsService *me, uint32_t *finalSecurityAttributes,
                                                const uint32_t *receivedSecurityAttributes, const MIGRtpsGuid *guid,
                                                const char *topicName, REDAWorker *worker) {
  constexpr const char *GET = "PRESPsService_getEndpointSecurityAttributes";
  PRES_precondition(SUB, GET, me == nullptr, "me == (0)", return 0);
  PRES_precondition(SUB, GET, finalSecurityAttributes == nullptr, "finalSecurityAttributes == (0)", return 0);
  PRES_precondition(SUB, GET, receivedSecurityAttributes == nullptr, "receivedSecurityAttributes == (0)", return 0);
  PRES_precondition(SUB, GET, guid == nullptr, "guid == (0)", return 0);
  PRES_precondition(SUB, GET, worker == nullptr, "worker == (0)", return 0);
  // Three cases are tried in order. A mask received without the unset flag is taken as it is, so 5
  // stays 5. An unset one becomes 0 when authentication is off or the endpoint is built in.
  // Otherwise the participant decides from the GUID and the topic.
  if ((*receivedSecurityAttributes & PRES_ENDPOINT_SECURITY_ATTRIBUTES_UNSET) == 0) {
    *finalSecurityAttributes = *receivedSecurityAttributes;
    return 1;
  }
  if (!PRESParticipant_isAuthenticationEnabled(me->_participant) || PRESParticipant_isBuiltinEndpoint(guid->objectId)) {
    *finalSecurityAttributes = 0;
    return 1;
  }
  // A failure here refuses the endpoint: screen returns false, and no record is made or updated.
  if (!PRESParticipant_getEndpointSecAttributes(me->_participant, finalSecurityAttributes, guid, topicName, worker)) {
    PRES_logError(SUB, GET, &QEX_LOG_GET_FAILURE_s, "remote endpoint security attributes");
    return 0;
  }
  return 1;
}
