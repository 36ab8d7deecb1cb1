/*
 * Takes a DDS domain participant apart, from emptying it on request to ending the record itself.
 * DDS_DomainParticipant_destroyI drives the full teardown: under the entity lock it checks that
 * nothing of the application's is left and raises _isBeingDestroyed, then copies the module
 * records out, shuts the modules down one after another and stops at the first failure it cannot
 * pass over. Once the record has ended there is no way back, so the remaining steps run on the
 * copies. Deleting the implicit and the built-in entities happens inside the participant's table
 * area. Deleting the contained entities is a separate path that leaves the participant itself
 * standing.
 */
#include "api/domain/participant_deletion.h"

#include <new>

#include "api/base/api_log.h"
#include "api/base/base_conversions.h"
#include "api/builtin/builtin_entities.h"
#include "api/domain/domain_log.h"
#include "api/domain/entity.h"
#include "api/domain/participant_concurrency.h"
#include "api/domain/participant_configurator.h"
#include "api/domain/participant_creation.h"
#include "api/domain/participant_database.h"
#include "api/domain/participant_default_qos.h"
#include "api/domain/participant_discovery.h"
#include "api/domain/participant_factory.h"
#include "api/domain/participant_flow_controllers.h"
#include "api/domain/participant_globals.h"
#include "api/domain/participant_liveliness.h"
#include "api/domain/participant_monitoring.h"
#include "api/domain/participant_presentation.h"
#include "api/domain/participant_security_channel.h"
#include "api/domain/participant_service.h"
#include "api/domain/participant_trust_plugins.h"
#include "api/domain/thread_factory_adapter.h"
#include "api/filter/participant_content_filters.h"
#include "api/pubsub/publisher.h"
#include "api/pubsub/subscriber.h"
#include "korvane/dds_data_holder.h"
#include "korvane/dds_participant_topics.h"
#include "platform/heap.h"
#include "presentation/participant/filters/content_filtered_topic_table.h"
#include "presentation/pres_log.h"
#include "presentation/participant/participant_flow_controllers.h"
#include "presentation/participant/participant_lifecycle.h"
#include "presentation/participant/topics/participant_local_topics.h"
#include "presentation/participant/topics/topic.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/core/service_lookup.h"
#include "presentation/service/records/local_endpoint.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
constexpr uint32_t M = QEXLog_MODULE_DDS;
// Goes into the id of each message below together with the module and an index. The indexes 0x00
// to 0x05 are taken, so a further message needs one of its own to stay distinguishable.
constexpr uint32_t DELETION_GROUP = 0x9D;
}  // namespace

const QEXLogMessage DDS_LOG_DELETION_DELETE_s = {QEXLog_makeId(M, DELETION_GROUP, 0x00), "!delete %s\n"};
const QEXLogMessage DDS_LOG_DELETION_WORKER_EA_s = {QEXLog_makeId(M, DELETION_GROUP, 0x01), "worker %s !EA\n"};
const QEXLogMessage DDS_LOG_DELETION_ILLEGAL_OPERATION = {QEXLog_makeId(M, DELETION_GROUP, 0x02),
                                                          "INTERNAL ERROR: illegal operation\n"};
const QEXLogMessage DDS_LOG_DELETION_LOCK_ENTITY = {QEXLog_makeId(M, DELETION_GROUP, 0x03),
                                                    "ERROR: failed to lock entity\n"};
const QEXLogMessage DDS_LOG_DELETION_UNLOCK_ENTITY = {QEXLog_makeId(M, DELETION_GROUP, 0x04),
                                                      "ERROR: failed to unlock entity\n"};
// Takes the name of what was being created; it is logged by
// DDS_DomainParticipant_check_not_being_destroyedI under the method name of its caller.
const QEXLogMessage DDS_LOG_DELETION_BEING_DESTROYED_s = {QEXLog_makeId(M, DELETION_GROUP, 0x05),
                                                          "!create %s: participant is being deleted\n"};

namespace {

// A heap copy of a module record, made at the start of a deletion: the record itself goes with
// the presentation participant, the copy is what the last steps work on.
template <typename T>
T *newCopy() {
  // The heap call hands out storage only, so the placement new is what constructs the record,
  // value-initialised by the empty parentheses. Null means that the allocation failed and nothing
  // was constructed.
  T *block = nullptr;
  if (QEXOsapiHeap_allocateStructure(&block) == nullptr) return nullptr;
  return new (block) T();
}

// The counterpart of newCopy. The storage did not come from operator new, so the destructor is
// called by hand and the block goes back to the heap it came from; a plain delete would be wrong
// here. Null is accepted, which lets HeapCopies be destroyed when only one of its allocations was
// made.
template <typename T>
void deleteCopy(T *copy) {
  if (copy == nullptr) return;
  copy->~T();
  QEXOsapiHeap_freeStructure(copy);
}

// The two heap copies, freed whatever way the deletion ends.
struct HeapCopies {
  DDS_DomainParticipantPresentation *presentation = nullptr;
  DDS_DomainParticipantDiscovery *discovery = nullptr;
  HeapCopies() = default;
  // Owning raw pointers, the struct must not be copied: two instances would free the same blocks.
  HeapCopies(const HeapCopies &) = delete;
  HeapCopies &operator=(const HeapCopies &) = delete;
  ~HeapCopies() {
    deleteCopy(presentation);
    deleteCopy(discovery);
  }
};

// Enters or leaves the participant's table area through the worker; false after "worker tableEA
// !EA".
bool tableArea(DDS_DomainParticipant *self, REDAWorker *worker, bool enter, const char *method) {
  // Entering and leaving share this helper so that both report a failure in the same way. A caller
  // that got true for entering has to call it again with enter false on each path out.
  const int done = enter ? REDAWorker_enterExclusiveArea(worker, nullptr, self->_concurrency.tableEA)
                         : REDAWorker_leaveExclusiveArea(worker, nullptr, self->_concurrency.tableEA);
  if (!done) {
    DDSLog_error(SUB, method, &DDS_LOG_DELETION_WORKER_EA_s, "tableEA");
    return false;
  }
  return true;
}

// The topics of the presentation participant of one entity kind, counted through its iterator;
// -1 when they cannot be walked.
int32_t countTopicsOfKind(PRESParticipant *presentation, uint32_t kind, REDAWorker *worker) {
  // The walk ends on a null topic, which by itself does not tell the end of the topics from an
  // error. That is why failReason is looked at after the loop and a count gathered up to an error
  // is thrown away. The iterator is returned before that decision, so the failing path gives it
  // back too.
  int failReason = 0;
  REDACursor *iterator = PRESParticipant_getTopicIterator(presentation, &failReason, worker);
  if (iterator == nullptr) return -1;
  int32_t count = 0;
  while (PRESPsService_getNextUserTopic(presentation, &failReason, iterator, kind, worker) != nullptr) ++count;
  PRESParticipant_returnTopicIterator(presentation, iterator, worker);
  return failReason == PRES_RETCODE_OK ? count : -1;
}

// The GUIDs of the presentation groups behind the implicit publisher and subscriber; unknown for
// none.
MIGRtpsGuid implicitPublisherGroup(const DDS_DomainParticipant *self) {
  // A publisher without a presentation group is treated like no publisher at all. The GUID is
  // returned by value, so it can still be compared after the group it was read from has been
  // destroyed.
  const DDS_Publisher *publisher = self->_implicitPublisher.load(std::memory_order_acquire);
  if (publisher == nullptr || publisher->_presentationWriterGroup == nullptr) return GUID_UNKNOWN;
  return publisher->_presentationWriterGroup->_parent._parent.guid;
}

MIGRtpsGuid implicitSubscriberGroup(const DDS_DomainParticipant *self) {
  const DDS_Subscriber *subscriber = self->_implicitSubscriber.load(std::memory_order_acquire);
  if (subscriber == nullptr || subscriber->_presentationReaderGroup == nullptr) return GUID_UNKNOWN;
  return subscriber->_presentationReaderGroup->_parent._parent.guid;
}

// True when the participant's publish-subscribe service still holds the group with that GUID.
bool groupRemains(DDS_DomainParticipant *self, const MIGRtpsGuid &guid, REDAWorker *worker) {
  // The unknown GUID stands for a group that was not there to begin with, so it is answered
  // without a lookup. A missing service likewise counts as the group being gone.
  if (MIGRtpsGuid_compare(&guid, &GUID_UNKNOWN) == 0) return false;
  PRESPsService *service = DDS_DomainParticipant_get_publish_subscribe_serviceI(self);
  if (service == nullptr) return false;
  int failReason = 0;
  return PRESPsService_lookupEntity(PRESPsService_asService(service), &failReason, &guid, worker) != nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Contained entities

DDS_ReturnCode_t DDS_DomainParticipant_delete_contained_entities(DDS_DomainParticipant *self) {
  static const char *const METHOD = "DDS_DomainParticipant_delete_contained_entities";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  // The worker context and the logging activity entered here are left at the bottom of the
  // function. After this point there is no early return: refusals and failures travel in result,
  // so that both are left and the after hook is reached.
  REDAWorker *context = DDS_DomainParticipant_enter_contextI(self, nullptr);
  ADVLOGContext_enter(context, &DDS_ACTIVITY_DELETE_CONTAINED, 0, nullptr);
  DDS_FactoryParticipantListener *listener =
      DDS_DomainParticipantFactory_get_participant_listener(DDS_DomainParticipant_get_participant_factoryI(self));
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(self);
  // Both hooks come from one reading of the table.
  DDS_FactoryParticipantListener_BeforeFunction before = nullptr;
  DDS_FactoryParticipantListener_AfterFunction after = nullptr;
  void *listenerData = nullptr;
  if (listener != nullptr) {
    before = listener->on_before_participant_contained_entities_deleted.load(std::memory_order_acquire);
    after = listener->on_after_participant_contained_entities_deleted.load(std::memory_order_acquire);
    listenerData = listener->listener_data.load(std::memory_order_acquire);
  }
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  void *beforeValue = nullptr;
  // The legality check needs a worker, hence the order of the two tests. When either fails, the
  // before hook is not called, beforeValue stays null, and the after hook still hears of the
  // illegal operation.
  if (worker == nullptr ||
      !DDS_DomainParticipant_is_operation_legalI(self, nullptr, DDS_BOOLEAN_TRUE, nullptr, worker)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_DELETION_ILLEGAL_OPERATION);
    result = DDS_RETCODE_ILLEGAL_OPERATION;
  } else {
    // The hook is given the address of result and can veto the deletion by storing anything but OK
    // there. In that case no entity is touched, and the code it stored is what the after hook and
    // the caller receive. Its return value is kept only to be handed to the after hook.
    if (before != nullptr) beforeValue = before(self, nullptr, nullptr, &result, listenerData);
    if (result == DDS_RETCODE_OK) {
      // The installed flag is loaded with acquire before the callback table is looked at, and an
      // installed listener may still have this slot empty. The notification goes out while the
      // entities still exist.
      if (self->_monitoringListenerInstalled.load(std::memory_order_acquire) != 0 &&
          self->_monitoringListener.callbacks[2] != nullptr) {
        self->_monitoringListener.callbacks[2](self, self->_monitoringListener.listener_data);
      }
      DDS_DomainParticipantMonitoring_participantNotifyDeleteContainedEntities(&self->_monitoring, self);
      // Read while the groups surely exist: after a failure they tell which implicit group is left.
      const MIGRtpsGuid publisherGroup = implicitPublisherGroup(self);
      const MIGRtpsGuid subscriberGroup = implicitSubscriberGroup(self);
      int failReason = 0;
      bool destroyed = true;
      if (!PRESParticipant_destroyAllEntities(self->_presentation._presentationParticipant, &failReason, worker)) {
        DDSLog_error(SUB, METHOD, &DDS_LOG_DELETION_DELETE_s, "contained entities");
        // The reason reported by the presentation layer may translate to OK even though the call
        // failed. It is then replaced by the general error, so a failed destruction is not
        // returned as success.
        result = DDS_ReturnCode_from_presentation_return_codeI(failReason);
        if (result == DDS_RETCODE_OK) result = DDS_RETCODE_ERROR;
        destroyed = false;
      }
      // The implicit groups that went with the others are forgotten, and the next request makes
      // new ones; one that is still there stays the participant's own.
      if (destroyed || !groupRemains(self, publisherGroup, worker)) {
        // Example: the destruction fails midway, with the publisher's group still found by its
        // GUID and the subscriber's not. The publisher pointer is then kept and the subscriber
        // pointer below is cleared. A pointer left to a destroyed group would be handed out as if
        // it were alive.
        self->_implicitPublisher.store(nullptr, std::memory_order_release);
      }
      if (destroyed || !groupRemains(self, subscriberGroup, worker)) {
        self->_implicitSubscriber.store(nullptr, std::memory_order_release);
      }
    }
  }
  // Runs on success, on a veto and on an illegal operation alike, with the final result, so a hook
  // pair can release in the second what it set up in the first.
  if (after != nullptr) after(self, result, beforeValue, listenerData);
  ADVLOGContext_leave(context, &DDS_ACTIVITY_DELETE_CONTAINED);
  DDS_DomainParticipant_leave_contextI(context);
  return result;
}

DDS_ReturnCode_t DDS_DomainParticipant_delete_non_user_entities(DDS_DomainParticipant *self) {
  static const char *const METHOD = "DDS_DomainParticipant_delete_non_user_entities";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  return DDS_Builtin_delete_non_user_entities(&self->_builtin, self);
}

// ---------------------------------------------------------------------------------------------
// Implicit and built-in entities

DDS_ReturnCode_t DDS_DomainParticipant_deleteImplicitEntities(DDS_DomainParticipant *self, REDAWorker *worker) {
  static const char *const METHOD = "DDS_DomainParticipant_deleteImplicitEntities";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  if (self->_implicitPublisher.load(std::memory_order_acquire) == nullptr &&
      self->_implicitSubscriber.load(std::memory_order_acquire) == nullptr &&
      self->_virtualSubscriptionWriter == nullptr) {
    return DDS_RETCODE_OK;
  }
  // From here on the area is held. The steps below leave the block with break instead of return,
  // so that they all pass the leaving call at the end.
  if (!tableArea(self, worker, true, METHOD)) return DDS_RETCODE_ERROR;
  DDS_ReturnCode_t rc = DDS_RETCODE_OK;
  // Logs and records a failed deletion and answers whether to stop. An OK code leaves rc
  // untouched, so after the block rc is OK or the code of the one step that failed.
  const auto failed = [&rc](DDS_ReturnCode_t code, const char *what) {
    if (code == DDS_RETCODE_OK) return false;
    DDSLog_error(SUB, METHOD, &DDS_LOG_DELETION_DELETE_s, what);
    rc = code;
    return true;
  };
  do {
    // The order follows the DDS rules for deletion: a publisher cannot be deleted while it has
    // writers, nor a topic while a writer uses it. So the writer goes first, then its publisher,
    // then the topic. A pointer is cleared only after its deletion succeeded; on failure it still
    // names the entity that remains.
    if (self->_virtualSubscriptionWriter != nullptr) {
      if (failed(DDS_Publisher_delete_datawriter(self->_virtualSubscriptionPublisher, self->_virtualSubscriptionWriter),
                 "virtual subscription writer")) {
        break;
      }
      self->_virtualSubscriptionWriter = nullptr;
    }
    if (self->_virtualSubscriptionPublisher != nullptr) {
      if (failed(DDS_DomainParticipant_delete_publisher(self, self->_virtualSubscriptionPublisher),
                 "virtual subscription publisher")) {
        break;
      }
      self->_virtualSubscriptionPublisher = nullptr;
    }
    if (self->_virtualSubscriptionTopic != nullptr) {
      if (failed(DDS_DomainParticipant_delete_topic(self, self->_virtualSubscriptionTopic),
                 "virtual subscription topic")) {
        break;
      }
      self->_virtualSubscriptionTopic = nullptr;
    }
    // The implicit pair comes last and goes through the ordinary delete calls, which can refuse.
    // The atomic pointer is reset with release once the publisher is gone, as other threads may
    // read it without holding the area.
    if (DDS_Publisher *publisher = self->_implicitPublisher.load(std::memory_order_acquire)) {
      if (failed(DDS_DomainParticipant_delete_publisher(self, publisher), "default publisher")) break;
      self->_implicitPublisher.store(nullptr, std::memory_order_release);
    }
    if (DDS_Subscriber *subscriber = self->_implicitSubscriber.load(std::memory_order_acquire)) {
      if (failed(DDS_DomainParticipant_delete_subscriber(self, subscriber), "default subscriber")) break;
      self->_implicitSubscriber.store(nullptr, std::memory_order_release);
    }
  } while (false);
  // A failure to leave is logged by the helper but does not change the result, which tells about
  // the deletions alone.
  tableArea(self, worker, false, METHOD);
  return rc;
}

// Shuts the built-in module down inside the table area. A failed shutdown is logged and its code
// returned, but the area is left first either way. DDS_DomainParticipant_destroyI calls this after
// discovery has been shut down.
DDS_ReturnCode_t DDS_DomainParticipant_deleteBuiltinEntities(DDS_DomainParticipant *self, REDAWorker *worker) {
  static const char *const METHOD = "DDS_DomainParticipant_deleteBuiltinEntities";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  if (!tableArea(self, worker, true, METHOD)) return DDS_RETCODE_ERROR;
  const DDS_ReturnCode_t rc = DDS_Builtin_shutdownI(&self->_builtin, self);
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_DELETION_DELETE_s, "built-in entities");
  }
  tableArea(self, worker, false, METHOD);
  return rc;
}

// ---------------------------------------------------------------------------------------------
// Checks

DDS_ReturnCode_t DDS_DomainParticipant_checkShutdownPreconditionI(DDS_DomainParticipant *self, REDAWorker *worker) {
  // Asks the service first and then the presentation participant. Whatever code either one gives,
  // the caller sees PRECONDITION_NOT_MET, and the log line tells which of the two objected. It
  // comes late in the deletion, when the implicit and built-in entities have already gone.
  static const char *const METHOD = "DDS_DomainParticipant_checkShutdownPreconditionI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  if (DDS_DomainParticipantService_checkShutdownPrecondition(
          &self->_service, self->_presentation._presentationParticipant, worker) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_DELETION_DELETE_s, "service checkShutdownPrecondition");
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  if (DDS_DomainParticipantPresentation_checkShutdownPrecondition(&self->_presentation, worker) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_DELETION_DELETE_s, "presentation participant checkShutdownPrecondition");
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DomainParticipant_check_no_user_entities_leftI(DDS_DomainParticipant *self, REDAWorker *worker) {
  static const char *const METHOD = "DDS_DomainParticipant_check_no_user_entities_leftI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0) || worker == ((void *)0),
                      return DDS_RETCODE_PRECONDITION_NOT_MET);
  // The groups and endpoints the application made: the service counts them (built-in ones are
  // not counted). The implicit groups and the virtual-subscription publisher and writer go with
  // the participant; anything else, an endpoint of an implicit group included, is the
  // application's to delete first. Groups are made and deleted under the participant's table
  // area, which the caller holds.
  if (const PRESPsService *service = DDS_DomainParticipant_get_publish_subscribe_serviceI(self)) {
    // The service's counts include the participant's own groups, so these are worked out as an
    // allowance. Example: with an implicit publisher and a virtual-subscription publisher the
    // allowance is 2; a count of 2 passes, and a count of 3 means that one publisher belongs to
    // the application.
    const int32_t ownWriterGroups = (self->_implicitPublisher.load(std::memory_order_acquire) != nullptr ? 1 : 0) +
                                    (self->_virtualSubscriptionPublisher != nullptr ? 1 : 0);
    const int32_t ownReaderGroups = self->_implicitSubscriber.load(std::memory_order_acquire) != nullptr ? 1 : 0;
    const int32_t ownWriters = self->_virtualSubscriptionWriter != nullptr ? 1 : 0;
    if (service->_userWriterGroupCount > ownWriterGroups || service->_userReaderGroupCount > ownReaderGroups) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "participant has outstanding publisher/subscriber");
      return DDS_RETCODE_PRECONDITION_NOT_MET;
    }
    // The participant's only own writer is the virtual-subscription one, and it has no readers of
    // its own. A single application writer on the implicit publisher therefore gives 1 > 0 and
    // blocks the deletion, although the publisher it sits in would be allowed.
    if (service->_userWriterCount > ownWriters || service->_userReaderCount > 0) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "participant has outstanding data writers/data readers");
      return DDS_RETCODE_PRECONDITION_NOT_MET;
    }
  }
  PRESParticipant *presentation = self->_presentation._presentationParticipant;
  // Without a presentation participant there are no filtered topics or topics to count, so nothing
  // can be outstanding.
  if (presentation == nullptr) return DDS_RETCODE_OK;
  if (PRESParticipant_getCFTCount(presentation, worker) > 0) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "participant has outstanding content filtered topics");
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  // The application's topics, of either user kind; the built-in topics go with the built-in
  // entities and the virtual-subscription topic with the implicit ones.
  const int32_t user = countTopicsOfKind(presentation, PRES_TOPIC_KIND_USER, worker);
  const int32_t vendor = countTopicsOfKind(presentation, PRES_TOPIC_KIND_USER_VENDOR_SPECIFIC, worker);
  const int32_t own = self->_virtualSubscriptionTopic != nullptr ? 1 : 0;
  // A negative count means that the topics could not be walked, and the deletion is refused
  // because it is not known that none is left. Otherwise the two kinds are added: with a
  // virtual-subscription topic, 1 + 0 passes against 1, while 1 + 1 is refused.
  if (user < 0 || vendor < 0 || user + vendor > own) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "participant has outstanding topics");
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  return DDS_RETCODE_OK;
}

// ---------------------------------------------------------------------------------------------
// Disabling

DDS_ReturnCode_t DDS_DomainParticipant_disableI(DDS_DomainParticipant *self) {
  static const char *const METHOD = "DDS_DomainParticipant_disableI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  // Disabling a participant that is not enabled succeeds without doing anything, so the caller
  // need not test for it.
  if (!DDS_DomainParticipant_is_enabledI(&self->_entity)) return DDS_RETCODE_OK;
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(self);
  // The presentation participant is told of the coming shutdown before discovery is stopped, the
  // same order that the deletion keeps. A failure here returns before discovery is touched.
  if (worker == nullptr || !PRESParticipant_preShutdown(self->_presentation._presentationParticipant, worker)) {
    return DDS_RETCODE_ERROR;
  }
  if (DDS_DomainParticipantDiscovery_shutdownI(&self->_discovery, worker) != 0) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_DELETION_DELETE_s, "discovery");
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

// ---------------------------------------------------------------------------------------------
// Deletion

DDS_ReturnCode_t DDS_DomainParticipant_check_not_being_destroyedI(const DDS_DomainParticipant *self,
                                                                  const char *method, const char *what) {
  // The acquire load pairs with the release store in the deletion, made under the entity lock once
  // the check for leftover entities has passed. The method and what arguments serve only the log
  // line, which appears under the name of the refused operation.
  if (self->_isBeingDestroyed.load(std::memory_order_acquire) == 0) return DDS_RETCODE_OK;
  DDSLog_error(SUB, method, &DDS_LOG_DELETION_BEING_DESTROYED_s, what);
  return DDS_RETCODE_PRECONDITION_NOT_MET;
}

// Takes a snapshot: a change made to the participant's own records afterwards does not show in the
// copies. The caller therefore chooses the moment, and has to copy a module again if it shuts that
// module down through the participant. The destinations must already be constructed, since they
// are assigned to.
void DDS_DomainParticipant_copy_module_recordsI(const DDS_DomainParticipant *participant,
                                                const DDS_DomainParticipantModuleRecords *records) {
  *records->presentation = participant->_presentation;
  *records->discovery = participant->_discovery;
  *records->concurrency = participant->_concurrency;
  *records->database = participant->_database;
  *records->configurator = participant->_configurator;
  *records->trustPlugins = participant->_trustPlugins;
  *records->trustPluginsChannel = participant->_trustPluginsChannel;
  *records->liveliness = participant->_liveliness;
  *records->locatorPing = participant->_locatorPing;
  // Monitoring is the one destination that may be null; its state is then left where it is.
  if (records->monitoring != nullptr) *records->monitoring = participant->_monitoring;
}

// Ends the modules from their copies without reading the participant, which may no longer exist.
// No failure stops the sequence. The configurator is not finalized here; the deletion does that
// earlier, while it can still stop.
DDS_ReturnCode_t DDS_DomainParticipant_finalize_module_recordsI(const DDS_DomainParticipantModuleRecords *records,
                                                                DDS_DomainParticipantFinalizeOrder order,
                                                                REDAWorker *worker, REDAWorkerFactory *workerFactory,
                                                                DDS_ThreadFactoryAdapter *adapter,
                                                                const char *method) {
  DDS_ReturnCode_t rc = DDS_RETCODE_OK;
  // Logs each failure but keeps only the first code. If the presentation participant and the
  // database both fail, two lines are logged and the result is the presentation participant's
  // code.
  const auto keep = [&rc, method](DDS_ReturnCode_t code, const char *what) {
    if (code == DDS_RETCODE_OK) return;
    DDSLog_error(SUB, method, &DDS_LOG_DELETION_DELETE_s, what);
    if (rc == DDS_RETCODE_OK) rc = code;
  };
  const bool deletion = order == DDS_DomainParticipantFinalizeOrder::DELETION;
  // The two orders differ in where the trust plugins go. In a deletion their channel ends before
  // the presentation participant and the plugins right after the locator ping; in the other order
  // both follow monitoring. Each branch pair is exclusive, so each is finalized once per call.
  if (deletion) DDS_DomainParticipantTrustPluginsChannel_finalizeI(records->trustPluginsChannel, worker);
  keep(DDS_DomainParticipantPresentation_finalize(records->presentation, worker), "presentation participant");
  DDS_DomainParticipantLocatorPing_finalizeI(records->locatorPing, worker);
  if (deletion) DDS_DomainParticipantTrustPlugins_finalize(records->trustPlugins);
  DDS_DomainParticipantLiveliness_finalizeI(records->liveliness, worker);
  DDS_DomainParticipantMonitoring_finalizeI(records->monitoring);
  if (!deletion) {
    DDS_DomainParticipantTrustPluginsChannel_finalizeI(records->trustPluginsChannel, worker);
    DDS_DomainParticipantTrustPlugins_finalize(records->trustPlugins);
  }
  DDS_DomainParticipantDiscovery_finalize(records->discovery, worker);
  // Any database failure is reduced to the general error before it is recorded.
  keep(DDS_DomainParticipantDatabase_finalize(records->database, worker) == DDS_RETCODE_OK ? DDS_RETCODE_OK
                                                                                           : DDS_RETCODE_ERROR,
       "database");
  // The concurrency record holds the table area, so it goes after the modules above that are
  // finalized with the worker. The thread factory adapter comes last and may be null.
  DDS_DomainParticipantConcurrency_finalize(records->concurrency, workerFactory);
  if (adapter != nullptr) DDS_ThreadFactoryAdapter_delete(adapter);
  return rc;
}

// The gone flag tells the caller what a failure means. While it is false the record still exists
// and the pointer remains valid; once it is true the record has ended, even if the returned code
// reports a failure in one of the last steps.
DDS_ReturnCode_t DDS_DomainParticipant_destroyI(DDS_DomainParticipant *self, DDS_DomainParticipantFactory *factory,
                                                DDS_Boolean *gone) {
  static const char *const METHOD = "DDS_DomainParticipant_destroyI";
  if (gone != nullptr) *gone = DDS_BOOLEAN_FALSE;
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  // Serves the early exits: it logs what failed and passes the code through. A null name means
  // that no line is added here.
  const auto stop = [](DDS_ReturnCode_t code, const char *what) {
    if (what != nullptr) DDSLog_error(SUB, METHOD, &DDS_LOG_DELETION_DELETE_s, what);
    return code;
  };

  HeapCopies copies;
  // Both allocations are made before anything is changed, so running out of memory refuses the
  // deletion with the participant untouched.
  copies.presentation = newCopy<DDS_DomainParticipantPresentation>();
  if (copies.presentation == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "participant state");
    return DDS_RETCODE_ERROR;
  }
  copies.discovery = newCopy<DDS_DomainParticipantDiscovery>();
  if (copies.discovery == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "discovery state");
    return DDS_RETCODE_ERROR;
  }
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(self);
  if (worker == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "worker");
    return DDS_RETCODE_ERROR;
  }

  // Under the participant's lock: nothing of the application's may be left, checked before
  // anything is torn down, so that a refused deletion leaves the participant as it was.
  DDS_ReturnCode_t rc = DDS_Entity_lock(&self->_entity);
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_DELETION_LOCK_ENTITY);
    return rc;
  }
  rc = DDS_DomainParticipant_check_no_user_entities_leftI(self, worker);
  // Raised inside the lock and only after the check passed, so a refused deletion does not block
  // later creations. Nothing below lowers it again, so creations that ask for it stay refused even
  // if a later step stops the deletion.
  if (rc == DDS_RETCODE_OK) self->_isBeingDestroyed.store(1, std::memory_order_release);
  // A failed unlock is only logged; rc still holds the outcome of the check, which decides whether
  // to go on.
  if (DDS_Entity_unlock(&self->_entity) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_DELETION_UNLOCK_ENTITY);
  }
  if (rc != DDS_RETCODE_OK) return stop(rc, "DDS participant (checkShutdownPrecondition)");

  // Done before the records are copied, so that the presentation copy is taken with the entry
  // ports already released.
  DDS_DomainParticipantPresentation_release_participant_index_entryports(&self->_presentation, worker);

  // What the steps after the presentation participant's end still need.
  DDS_DomainParticipantConcurrency concurrency{};
  DDS_DomainParticipantDatabase database{};
  DDS_DomainParticipantConfigurator configurator{};
  DDS_DomainParticipantTrustPlugins trustPlugins{};
  DDS_DomainParticipantTrustPluginsChannel trustChannel{};
  DDS_DomainParticipantLiveliness liveliness{};
  DDS_DomainParticipantLocatorPing locatorPing{};
  DDS_DomainParticipantMonitoring monitoring{};
  const DDS_DomainParticipantModuleRecords records = {copies.presentation, copies.discovery, &concurrency,
                                                      &database,           &configurator,    &trustPlugins,
                                                      &trustChannel,       &liveliness,      &locatorPing,
                                                      &monitoring};
  DDS_DomainParticipant_copy_module_recordsI(self, &records);
  // Read out now because the worker factory is fetched through it after the record has ended.
  DDS_DomainParticipantGlobals *globals = self->_globals;
  PRESParticipant *presentation = self->_presentation._presentationParticipant;

  rc = DDS_DomainParticipant_unregister_all_content_filtersI(self);
  if (rc != DDS_RETCODE_OK) return stop(rc, "content filters");
  rc = DDS_DomainParticipant_deleteImplicitEntities(self, worker);
  if (rc != DDS_RETCODE_OK) return stop(rc, "default");
  // A participant still listed must keep its record: the lookups would hand it out.
  rc = DDS_DomainParticipantFactory_remove_participant_node(factory, self);
  if (rc != DDS_RETCODE_OK) return stop(rc, "participant list node");
  // The participant has left the factory's list: a monitoring plug-in that refuses to let it go is
  // reported, and the deletion goes on.
  if (DDS_DomainParticipantMonitoring_shutdownI(&monitoring, self) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_DELETION_DELETE_s, "monitoring");
  }
  // The name is null, so this exit returns the error without a log line of its own.
  if (!PRESParticipant_preShutdown(presentation, worker)) return stop(DDS_RETCODE_ERROR, nullptr);
  if (DDS_DomainParticipantDiscovery_shutdownI(&self->_discovery, worker) != 0) {
    return stop(DDS_RETCODE_ERROR, "discovery");
  }
  // Taken once discovery is shut down, so that the copy the finalization works on knows it.
  *copies.discovery = self->_discovery;
  rc = DDS_DomainParticipant_deleteBuiltinEntities(self, worker);
  if (rc != DDS_RETCODE_OK) return stop(rc, "builtin");
  int failReason = 0;
  // The application's flow controllers go before the built-in ones. As with the contained
  // entities, a failure whose reason translates to OK is returned as the general error.
  if (!PRESParticipant_destroyUserFlowControllers(presentation, &failReason, worker)) {
    rc = DDS_ReturnCode_from_presentation_return_codeI(failReason);
    return stop(rc != DDS_RETCODE_OK ? rc : DDS_RETCODE_ERROR, "user-defined flow controllers");
  }
  rc = DDS_DomainParticipant_deleteBuiltinFlowControllersI(self);
  if (rc != DDS_RETCODE_OK) return stop(rc, "builtin flow controllers");
  // These three are shut down through the local copies, not through the participant. The records
  // passed to the finalization point at the same copies, so it finds the modules in the state that
  // their shutdown left.
  rc = DDS_DomainParticipantLocatorPing_shutdownI(&locatorPing, worker);
  if (rc != DDS_RETCODE_OK) return stop(rc, "locator ping");
  rc = DDS_DomainParticipantLiveliness_shutdownI(&liveliness, worker);
  if (rc != DDS_RETCODE_OK) return stop(rc, "liveliness");
  rc = DDS_DomainParticipantTrustPluginsChannel_shutdownI(&trustChannel, worker);
  if (rc != DDS_RETCODE_OK) return stop(rc, "trust plugins channel");
  // The built-in filter classes registered at creation; a refusal is only a warning.
  DDS_DomainParticipant_unregister_builtin_content_filtersI(self);
  if (DDS_DomainParticipant_checkShutdownPreconditionI(self, worker) != DDS_RETCODE_OK) {
    return stop(DDS_RETCODE_PRECONDITION_NOT_MET, "DDS participant (checkShutdownPrecondition)");
  }
  // From here the presentation participant is worked on through its heap copy: it is woken first
  // and prefinalized only after the participant's own prefinalization has succeeded.
  rc = DDS_DomainParticipantPresentation_wakeup(copies.presentation, worker);
  if (rc != DDS_RETCODE_OK) return stop(rc, "presentation participant (wakeup)");
  rc = DDS_DomainParticipant_prefinalizeI(self, worker);
  if (rc != DDS_RETCODE_OK) return stop(rc, "DDS participant (prefinalize)");
  rc = DDS_DomainParticipantPresentation_prefinalize(copies.presentation, worker);
  if (rc != DDS_RETCODE_OK) return stop(rc, "presentation participant (prefinalize)");
  // A timeout is let through for now, because the configurator may be waiting for the database's
  // cleanup thread, which is told to end only by the prefinalization below. Other failures stop
  // the deletion.
  const DDS_ReturnCode_t configuratorResult = DDS_DomainParticipantConfigurator_finalize(&configurator, worker);
  if (configuratorResult != DDS_RETCODE_OK && configuratorResult != DDS_RETCODE_TIMEOUT) {
    return stop(DDS_RETCODE_ERROR, "transport configurator");
  }
  if (DDS_DomainParticipantDatabase_prefinalize(&database, worker) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "shut down database");
    return DDS_RETCODE_ERROR;
  }
  // A configurator that waited too long for the database's cleanup thread is deleted once that
  // thread has ended: the thread finalizes the configurator's tables on its way out.
  if (configuratorResult == DDS_RETCODE_TIMEOUT) {
    // The join must come before the second attempt, so that the thread is no longer using the
    // tables. This time a timeout counts as a failure like any other.
    DDS_DomainParticipantDatabase_join_threadI(&database, worker);
    if (DDS_DomainParticipantConfigurator_finalize(&configurator, worker) != DDS_RETCODE_OK) {
      return stop(DDS_RETCODE_ERROR, "transport configurator");
    }
  }
  rc = DDS_DomainParticipant_finalizeI(self, worker);
  if (rc != DDS_RETCODE_OK) return stop(rc, "DDS participant");
  // Has to be read before the record ends, since the adapter is deleted in the very last step.
  DDS_ThreadFactoryAdapter *adapter = self->_threadFactoryAdapter;
  DDS_DomainParticipant_free_default_namesI(self);
  // The record's own members end here (the default QoS among them); its storage goes with the
  // presentation participant.
  DDS_DomainParticipant_destroyI(self);
  // Makes a later use of the ended record stand out. The code below works with globals, adapter
  // and the copies only.
  self = nullptr;
  if (gone != nullptr) *gone = DDS_BOOLEAN_TRUE;
  // The record is gone: stopping now would leave the rest allocated with nothing to reach it by.
  // Every remaining step runs, and the first failure is the result.
  REDAWorkerFactory *workerFactory = globals != nullptr ? globals->workerFactory.load(std::memory_order_acquire)
                                                        : nullptr;
  rc = DDS_DomainParticipant_finalize_module_recordsI(&records, DDS_DomainParticipantFinalizeOrder::DELETION, worker,
                                                      workerFactory, adapter, METHOD);
  return rc;
}
