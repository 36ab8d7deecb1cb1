// Listing and finding the participant's publishers and subscribers: the listings into sequences,
// the look-ups by QoS name, whether a handle names one of the participant's entities, and the
// counts and locks of all groups of a kind.
#include <cstring>

#include "api/base/api_log.h"
#include "api/domain/domain_log.h"
#include "api/domain/domain_participant.h"
#include "api/domain/entity_listing.h"
#include "api/domain/participant_groups.h"
#include "api/domain/participant_operation_context.h"
#include "api/pubsub/publisher.h"
#include "api/pubsub/subscriber.h"
#include "containers/logger.h"
#include "korvane/dds_publisher_settings.h"
#include "korvane/dds_subscriber_settings.h"
#include "presentation/entity.h"
#include "presentation/participant/participant_attachments.h"
#include "presentation/participant/participant_dispatch.h"
#include "presentation/pres_log.h"
#include "presentation/service/core/service_core.h"
#include "presentation/service/core/service_lookup.h"
#include "presentation/service/endpoints/service_groups.h"
#include "rtps/guid.h"

namespace {
// Answers questions about the groups a participant already has and makes none itself.
// PublisherList and SubscriberList supply the types and calls that differ, so that listGroups and
// lookupByName are written once for both kinds. A listing holds the service lock while an iterator
// walks the groups, and appends the DDS object each one carries to the caller's sequence. The
// look-up by name runs that public listing into a sequence of its own and compares QoS names under
// the participant's lock. The group lock functions take the same service lock as a listing and
// leave it held, so their caller has to pair them.
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
constexpr uint32_t GROUP = 0xAF;
// Combines the module, this file's group number and a message's own number into one id, so the
// numbers given to the messages below have to stay distinct from each other.
constexpr uint32_t msg(uint32_t n) { return QEXLog_makeId(QEXLog_MODULE_DDS, GROUP, n); }
const QEXLogMessage ILLEGAL_OPERATION = {msg(0x00), "INTERNAL ERROR: illegal operation\n"};
const QEXLogMessage LOCK_ENTITY_FAILED = {msg(0x01), "ERROR: failed to lock entity\n"};
const QEXLogMessage UNLOCK_ENTITY_FAILED = {msg(0x02), "ERROR: failed to unlock entity\n"};

// The service's group kinds and the RTPS entity kinds of user groups.
constexpr int32_t kServiceWriterGroup = 2;
// Like the writer value this is not 0, because serviceKindOf answers 0 for an argument it does not
// know.
constexpr int32_t kServiceReaderGroup = 1;
constexpr uint32_t kUserWriterGroupKind = 0x08;
constexpr uint32_t kUserReaderGroupKind = 0x09;

// What differs between the publisher and the subscriber forms.
struct PublisherList {
  using Group = DDS_Publisher;
  using Seq = DDS_PublisherSeq;
  using Qos = DDS_PublisherQos;
  static constexpr int32_t kServiceKind = kServiceWriterGroup;
  // Handed to PRESPsService_getNextGroup with an iterator opened for kServiceKind, so the two
  // constants have to name the same side.
  static constexpr uint32_t kEntityKind = kUserWriterGroupKind;
  static constexpr const char *kSequenceName = "publishers";
  static constexpr const char *kElementName = "ddsPublisher";
  static constexpr const char *kListingName = "Publishers";
  static constexpr const char *kQosName = "PublisherQos";
  static constexpr const char *kNameParameter = "publisher_name";
  static const QEXLogMessage *activity() { return &DDS_ACTIVITY_GET_PUBS; }
  static DDS_Boolean hasOwnership(Seq *seq) { return DDS_PublisherSeq_has_ownership(seq); }
  static DDS_Long getMaximum(Seq *seq) { return DDS_PublisherSeq_get_maximum(seq); }
  static DDS_Boolean setMaximum(Seq *seq, DDS_Long m) { return DDS_PublisherSeq_set_maximum(seq, m); }
  static DDS_Boolean setLength(Seq *seq, DDS_Long l) { return DDS_PublisherSeq_set_length(seq, l); }
  static Group **getReference(Seq *seq, DDS_Long i) { return DDS_PublisherSeq_get_reference(seq, i); }
  static DDS_Long getLength(Seq *seq) { return DDS_PublisherSeq_get_length(seq); }
  static Group *get(Seq *seq, DDS_Long i) { return DDS_PublisherSeq_get(seq, i); }
  static void initializeSeq(Seq *seq) { DDS_PublisherSeq_initialize(seq); }
  static void finalizeSeq(Seq *seq) { DDS_PublisherSeq_finalize(seq); }
  static void initializeQos(Qos *qos) { DDS_PublisherQos_initialize(qos); }
  static void finalizeQos(Qos *qos) { DDS_PublisherQos_finalize(qos); }
  static DDS_ReturnCode_t getQos(Group *group, Qos *qos) { return DDS_Publisher_get_qos(group, qos); }
  static const char *nameOf(const Qos *qos) { return qos->publisher_name.name; }
  // Goes through the public listing, so a look-up by name also passes that call's legality check
  // and takes the service lock.
  static DDS_ReturnCode_t list(DDS_DomainParticipant *p, Seq *seq) { return DDS_DomainParticipant_get_publishers(p, seq); }
};

// Has to offer the same member names as PublisherList: the templates bind to them at compile time,
// so a member that a template starts to use is needed in both structs.
struct SubscriberList {
  using Group = DDS_Subscriber;
  using Seq = DDS_SubscriberSeq;
  using Qos = DDS_SubscriberQos;
  static constexpr int32_t kServiceKind = kServiceReaderGroup;
  static constexpr uint32_t kEntityKind = kUserReaderGroupKind;
  static constexpr const char *kSequenceName = "subscribers";
  static constexpr const char *kElementName = "ddsSubscriber";
  static constexpr const char *kListingName = "Subscribers";
  static constexpr const char *kQosName = "SubscriberQos";
  static constexpr const char *kNameParameter = "subscriber_name";
  static const QEXLogMessage *activity() { return &DDS_ACTIVITY_GET_SUBS; }
  static DDS_Boolean hasOwnership(Seq *seq) { return DDS_SubscriberSeq_has_ownership(seq); }
  static DDS_Long getMaximum(Seq *seq) { return DDS_SubscriberSeq_get_maximum(seq); }
  static DDS_Boolean setMaximum(Seq *seq, DDS_Long m) { return DDS_SubscriberSeq_set_maximum(seq, m); }
  static DDS_Boolean setLength(Seq *seq, DDS_Long l) { return DDS_SubscriberSeq_set_length(seq, l); }
  static Group **getReference(Seq *seq, DDS_Long i) { return DDS_SubscriberSeq_get_reference(seq, i); }
  static DDS_Long getLength(Seq *seq) { return DDS_SubscriberSeq_get_length(seq); }
  static Group *get(Seq *seq, DDS_Long i) { return DDS_SubscriberSeq_get(seq, i); }
  static void initializeSeq(Seq *seq) { DDS_SubscriberSeq_initialize(seq); }
  static void finalizeSeq(Seq *seq) { DDS_SubscriberSeq_finalize(seq); }
  static void initializeQos(Qos *qos) { DDS_SubscriberQos_initialize(qos); }
  static void finalizeQos(Qos *qos) { DDS_SubscriberQos_finalize(qos); }
  static DDS_ReturnCode_t getQos(Group *group, Qos *qos) { return DDS_Subscriber_get_qos(group, qos); }
  static const char *nameOf(const Qos *qos) { return qos->subscriber_name.name; }
  static DDS_ReturnCode_t list(DDS_DomainParticipant *p, Seq *seq) {
    return DDS_DomainParticipant_get_subscribers(p, seq);
  }
};

// The function-interface group a presentation group carries as its user object.
template <typename Group>
Group *userObjectOf(PRESGroup *group) {
  // The cast is unchecked, so Group has to be the type that belongs to the entity kind the
  // iterator was asked for. A null group gives a null object.
  return group != nullptr ? static_cast<Group *>(PRESEntity_getUserObject(&group->_parent)) : nullptr;
}

// Fills seq with the participant's user groups of one kind. Up to the service lock a failure
// returns at once; after it a failure is kept in result, so that the iterator and the lock are
// given back on the common way out. A sequence that owns its memory is grown to fit first, while
// one that does not keeps the maximum it came with.
template <typename Kind>
DDS_ReturnCode_t listGroups(const char *method, DDS_DomainParticipant *self, typename Kind::Seq *seq) {
  DDS_DomainParticipantOperationContext context(self, Kind::activity(), 0, "");
  DDSLog_checkParameter(SUB, method, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, method, seq == nullptr, Kind::kSequenceName, return DDS_RETCODE_BAD_PARAMETER);
  PRESPsService *service = DDS_DomainParticipant_get_publish_subscribe_serviceI(self);
  if (service == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, "service");
    return DDS_RETCODE_ERROR;
  }
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(self);
  if (worker == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, "worker");
    return DDS_RETCODE_ERROR;
  }
  // Asked before the service lock is taken, so a refused call has nothing to give back.
  if (!DDS_DomainParticipant_is_operation_legalI(self, self->_entity._exclusiveArea, DDS_BOOLEAN_TRUE, nullptr,
                                                 worker)) {
    DDSLog_error(SUB, method, &ILLEGAL_OPERATION);
    return DDS_RETCODE_ILLEGAL_OPERATION;
  }
  // Both are read once here; maximum is a local copy that has to follow when the sequence is grown
  // below, because each append is given this copy.
  const bool owner = Kind::hasOwnership(seq) != DDS_BOOLEAN_FALSE;
  DDS_Long maximum = Kind::getMaximum(seq);
  int failReason = 0;
  if (!PRESPsService_lock(service, &failReason, nullptr, worker)) {
    DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, "lock");
    return DDS_RETCODE_ERROR;
  }
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  if (owner) {
    // Counted under the service lock, the same lock the walk runs under, so that the room made
    // fits the groups walked. With room for 2 and 5 groups the maximum becomes 5; with room for 8
    // it stays 8, since the sequence is not shrunk.
    const DDS_Long count = PRESPsService_getUserGroupCount(service, Kind::kServiceKind);
    if (maximum < count) {
      if (!Kind::setMaximum(seq, count)) {
        DDSLog_error(SUB, method, &DDS_LOG_SET_FAILURE_s, "maximum");
        result = DDS_RETCODE_ERROR;
      } else {
        maximum = count;
      }
    }
  }
  // Stays null when growing the sequence failed, which is what the test before returnIterator
  // relies on.
  REDACursor *iterator = nullptr;
  if (result == DDS_RETCODE_OK) {
    iterator = PRESPsService_getIterator(service, &failReason, Kind::kServiceKind, worker);
    if (iterator == nullptr) {
      DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, "iterator");
      result = DDS_RETCODE_ERROR;
    } else if (!Kind::setLength(seq, 0)) {
      // The iterator is already open at this point, so the failure is recorded instead of
      // returned; the loop is then skipped and the iterator handed back.
      DDSLog_error(SUB, method, &DDS_LOG_SET_FAILURE_s, "length");
      result = DDS_RETCODE_ERROR;
    }
  }
  // Number of entries placed so far, passed by address to each append so that it carries over from
  // one group to the next.
  DDS_Long length = 0;
  while (result == DDS_RETCODE_OK) {
    // A null group has two meanings, told apart by failReason: PRES_RETCODE_OK is the normal end
    // of the walk, and another value is a failure that makes the whole listing fail.
    PRESGroup *group = PRESPsService_getNextGroup(service, &failReason, iterator, Kind::kEntityKind, worker);
    if (group == nullptr) {
      if (failReason != PRES_RETCODE_OK) {
        DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, "group");
        result = DDS_RETCODE_ERROR;
      }
      break;
    }
    // The result of the append is also the loop's condition, so the first append that fails ends
    // the walk with its own return code.
    result = DDSEntityListing_appendI(
        SUB, method, seq, &Kind::setLength, &Kind::getReference, &length, maximum, owner,
        [group] { return userObjectOf<typename Kind::Group>(group); }, Kind::kElementName, "userdata");
  }
  // Given back before the lock, in the reverse of the order they were taken, so the iterator does
  // not outlive the lock that covers it.
  if (iterator != nullptr) {
    PRESPsService_returnIterator(service, iterator);
  }
  // A failed unlock turns even a complete listing into an error, so a caller can get
  // DDS_RETCODE_ERROR with the sequence already filled.
  if (!PRESPsService_unlock(service, &failReason, nullptr, worker)) {
    DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, "unlock");
    result = DDS_RETCODE_ERROR;
  }
  return result;
}

// Returns the first group, in the listing's order, whose QoS name equals name exactly, case
// included; if two groups share a name, that order decides. Null covers bad arguments, a failed
// lock, listing or QoS read, and no match, which differ only in what is logged. The lock is given
// back before returning, so the pointer is good only while nobody deletes the group.
template <typename Kind>
typename Kind::Group *lookupByName(const char *method, DDS_DomainParticipant *self, const char *name) {
  DDSLog_checkParameter(SUB, method, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, method, name == nullptr, Kind::kNameParameter, return nullptr);
  // Group creation takes this same lock, so no group is added between the listing and the
  // comparison. The listing takes the service lock inside it, which sets the order: participant
  // first, then service.
  if (DDS_Entity_lock(&self->_entity) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &LOCK_ENTITY_FAILED);
    return nullptr;
  }
  // Set up after the early returns, which therefore have nothing to finalize; each path from here
  // on reaches the finalizers at the end.
  typename Kind::Seq groups;
  Kind::initializeSeq(&groups);
  typename Kind::Qos qos;
  // One QoS object serves for all the groups, filled anew on each turn and finalized once.
  Kind::initializeQos(&qos);
  typename Kind::Group *found = nullptr;
  if (Kind::list(self, &groups) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, Kind::kListingName);
  } else {
    const DDS_Long count = Kind::getLength(&groups);
    for (DDS_Long i = 0; i < count; ++i) {
      typename Kind::Group *group = Kind::get(&groups, i);
      // A QoS that cannot be read ends the search instead of skipping the group, so a matching
      // group later in the list is then not found.
      if (Kind::getQos(group, &qos) != DDS_RETCODE_OK) {
        DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, Kind::kQosName);
        break;
      }
      // Points into the reused qos, so it has to be compared before the next turn fills that
      // object again.
      const char *groupName = Kind::nameOf(&qos);
      // A group without a name (none, or empty) never matches.
      if (groupName != nullptr && groupName[0] != '\0' && std::strcmp(groupName, name) == 0) {
        found = group;
        break;
      }
    }
  }
  // Only logged: a group that was found is still returned when the unlock fails.
  if (DDS_Entity_unlock(&self->_entity) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &UNLOCK_ENTITY_FAILED);
  }
  Kind::finalizeQos(&qos);
  // The sequence holds pointers to groups, and found is a copy of one of them, so finalizing the
  // sequence leaves the answer usable.
  Kind::finalizeSeq(&groups);
  return found;
}

// The service's group kind of a group kind argument; 0 for an unknown one.
int32_t serviceKindOf(DDS_Long group_kind) {
  switch (group_kind) {
    case DDS_DOMAINPARTICIPANT_GROUP_KIND_PUBLISHER:
      return kServiceWriterGroup;
    case DDS_DOMAINPARTICIPANT_GROUP_KIND_SUBSCRIBER:
      return kServiceReaderGroup;
    default:
      // Both lockOrUnlock and the group count refuse 0 as a bad "groupKind" before they ask for
      // the service.
      return 0;
  }
}

// One body for both directions, so that the checks and error codes stay alike. After a successful
// lock the service lock is still held on return, and the caller owes the matching unlock.
DDS_ReturnCode_t lockOrUnlock(const char *method, DDS_DomainParticipant *self, DDS_Long group_kind, bool lock) {
  DDSLog_checkParameter(SUB, method, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  const int32_t kind = serviceKindOf(group_kind);
  DDSLog_checkParameter(SUB, method, kind == 0, "groupKind", return DDS_RETCODE_BAD_PARAMETER);
  PRESPsService *service = DDS_DomainParticipant_get_publish_subscribe_serviceI(self);
  if (service == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, "service");
    return DDS_RETCODE_ERROR;
  }
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(self);
  if (worker == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, "worker");
    return DDS_RETCODE_ERROR;
  }
  int failReason = 0;
  // The service has one group area; the kind only names which groups the caller means.
  const int ok = lock ? PRESPsService_lock(service, &failReason, nullptr, worker)
                      : PRESPsService_unlock(service, &failReason, nullptr, worker);
  if (!ok) {
    DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, lock ? "lock" : "unlock");
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

// Joins four octets, most significant first: 00 00 01 02 gives 0x00000102, which is 258. Shifting
// makes the value independent of the host's byte order, and the cast comes first because an octet
// of 0x80 or more shifted by 24 would not fit a signed int. The caller has to supply at least four
// octets.
uint32_t bigEndianWord(const unsigned char *octets) {
  return (static_cast<uint32_t>(octets[0]) << 24) | (static_cast<uint32_t>(octets[1]) << 16) |
         (static_cast<uint32_t>(octets[2]) << 8) | static_cast<uint32_t>(octets[3]);
}
}  // namespace

DDS_ReturnCode_t DDS_DomainParticipant_get_publishers(DDS_DomainParticipant *self, DDS_PublisherSeq *publishers) {
  return listGroups<PublisherList>("DDS_DomainParticipant_get_publishers", self, publishers);
}

DDS_ReturnCode_t DDS_DomainParticipant_get_subscribers(DDS_DomainParticipant *self, DDS_SubscriberSeq *subscribers) {
  return listGroups<SubscriberList>("DDS_DomainParticipant_get_subscribers", self, subscribers);
}

DDS_Publisher *DDS_DomainParticipant_lookup_publisher_by_name(DDS_DomainParticipant *self,
                                                              const char *publisher_name) {
  return lookupByName<PublisherList>("DDS_DomainParticipant_lookup_publisher_by_name", self, publisher_name);
}

DDS_Subscriber *DDS_DomainParticipant_lookup_subscriber_by_name(DDS_DomainParticipant *self,
                                                                const char *subscriber_name) {
  return lookupByName<SubscriberList>("DDS_DomainParticipant_lookup_subscriber_by_name", self, subscriber_name);
}

// Turns the handle's key hash back into an RTPS GUID and asks the presentation participant for it.
// False also covers a null or invalid handle and a call that is not legal at this point, so it
// does not prove that the entity is absent.
DDS_Boolean DDS_DomainParticipant_contains_entity(DDS_DomainParticipant *self, const DDS_InstanceHandle_t *a_handle) {
  const char *const METHOD = "DDS_DomainParticipant_contains_entity";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_BOOLEAN_FALSE);
  DDSLog_checkParameter(SUB, METHOD, a_handle == nullptr || a_handle->isValid == 0, "a-handle",
                        return DDS_BOOLEAN_FALSE);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(self);
  if (!DDS_DomainParticipant_is_operation_legalI(self, self->_entity._exclusiveArea, DDS_BOOLEAN_FALSE, nullptr,
                                                 worker)) {
    DDSLog_error(SUB, METHOD, &ILLEGAL_OPERATION);
    return DDS_BOOLEAN_FALSE;
  }
  // The 16 octets split into four words: 0 to 3, 4 to 7 and 8 to 11 make the prefix, and 12 to 15
  // the object id.
  MIGRtpsGuid guid{};
  guid.prefix.hostId = bigEndianWord(&a_handle->keyHash[0]);
  guid.prefix.appId = bigEndianWord(&a_handle->keyHash[4]);
  guid.prefix.instanceId = bigEndianWord(&a_handle->keyHash[8]);
  guid.objectId = bigEndianWord(&a_handle->keyHash[12]);
  return PRESParticipant_containsEntity(DDS_DomainParticipant_get_presentation_participantI(self), &guid)
             ? DDS_BOOLEAN_TRUE
             : DDS_BOOLEAN_FALSE;
}

// Errors give 0, the same answer as a participant without such groups; only the log tells them
// apart. No lock is taken here, so a caller that needs the count to hold takes
// DDS_DomainParticipant_lock_all_groupsI first.
DDS_Long DDS_DomainParticipant_get_user_group_countI(DDS_DomainParticipant *self, DDS_Long group_kind) {
  const char *const METHOD = "DDS_DomainParticipant_get_user_group_countI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return 0);
  const int32_t kind = serviceKindOf(group_kind);
  DDSLog_checkParameter(SUB, METHOD, kind == 0, "groupKind", return 0);
  PRESPsService *service = DDS_DomainParticipant_get_publish_subscribe_serviceI(self);
  if (service == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "service");
    return 0;
  }
  return PRESPsService_getUserGroupCount(service, kind);
}

// On DDS_RETCODE_OK the caller holds the service lock that listings also take; on another code it
// holds nothing and must not unlock.
DDS_ReturnCode_t DDS_DomainParticipant_lock_all_groupsI(DDS_DomainParticipant *self, DDS_Long group_kind) {
  return lockOrUnlock("DDS_DomainParticipant_lock_all_groupsI", self, group_kind, true);
}

DDS_ReturnCode_t DDS_DomainParticipant_unlock_all_groupsI(DDS_DomainParticipant *self, DDS_Long group_kind) {
  return lockOrUnlock("DDS_DomainParticipant_unlock_all_groupsI", self, group_kind, false);
}

// Takes the same lock as the subscriber form, so it holds off work on both kinds of groups that
// needs the service lock.
DDS_ReturnCode_t DDS_DomainParticipant_lock_all_publishersI(DDS_DomainParticipant *self) {
  return DDS_DomainParticipant_lock_all_groupsI(self, DDS_DOMAINPARTICIPANT_GROUP_KIND_PUBLISHER);
}

DDS_ReturnCode_t DDS_DomainParticipant_lock_all_subscribersI(DDS_DomainParticipant *self) {
  return DDS_DomainParticipant_lock_all_groupsI(self, DDS_DOMAINPARTICIPANT_GROUP_KIND_SUBSCRIBER);
}

// Meant to follow a successful lock call. The service gets the same unlock request from this form
// and from the subscriber one.
DDS_ReturnCode_t DDS_DomainParticipant_unlock_all_publishersI(DDS_DomainParticipant *self) {
  return DDS_DomainParticipant_unlock_all_groupsI(self, DDS_DOMAINPARTICIPANT_GROUP_KIND_PUBLISHER);
}

DDS_ReturnCode_t DDS_DomainParticipant_unlock_all_subscribersI(DDS_DomainParticipant *self) {
  return DDS_DomainParticipant_unlock_all_groupsI(self, DDS_DOMAINPARTICIPANT_GROUP_KIND_SUBSCRIBER);
}
