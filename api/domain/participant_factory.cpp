/*
 * Builds, configures and tears down the process's participant factory record, and gives entity
 * code the workers and exclusive areas it runs with. DDS_DomainParticipantFactory_get_instance
 * creates the shared record on first use through newI and initializeI; finalize_instance withdraws
 * it through deleteI, which refuses while participants remain. The record's mutex guards its QoS
 * and the replacement of its thread factory and listeners, while flags and hooks read on hot paths
 * are atomics loaded without it. Worker factory, worker slot and discovery plug-in counts live in
 * the process-wide globals, and the record only notes which of them it has taken up. Where both
 * mutexes are needed, as in set_qos, the factory's is taken before the globals'.
 */
#include "api/domain/participant_factory.h"

#include <pthread.h>

#include <new>

#include "api/base/api_log.h"
#include "api/base/async_waitset_globals.h"
#include "api/base/logger_config.h"
#include "api/domain/domain_log.h"
#include "api/domain/flow_controller.h"
#include "api/domain/participant_discovery_type_plugins.h"
#include "api/domain/participant_factory_profiles.h"
#include "api/domain/participant_globals.h"
#include "api/domain/thread_factory_adapter.h"
#include "api/domain/topic.h"
#include "api/filter/content_filtered_topic.h"
#include "api/pubsub/data_writer.h"
#include "api/pubsub/publisher.h"
#include "api/pubsub/data_reader.h"
#include "api/pubsub/read_condition.h"
#include "api/pubsub/subscriber.h"
#include "api/pubsub/topic_query.h"
#include "api/qos/factory_qos.h"
#include "api/qos/participant_qos.h"
#include "api/xml/factory_xml_plugin.h"
#include "korvane/dds_qos_provider.h"
#include "korvane/dds_registry.h"
#include "korvane/dds_version.h"
#include "platform/global_lock.h"
#include "platform/heap.h"
#include "platform/heap_monitor.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
constexpr uint32_t M = QEXLog_MODULE_DDS;
// The participant factory's own log group.
constexpr uint32_t GROUP = 0x70;

const QEXLogMessage LOG_WELCOME_s = {QEXLog_makeId(M, GROUP, 0x00), "Welcome to ZOVA\n%s\n"};
const QEXLogMessage LOG_ILLEGAL_OPERATION = {QEXLog_makeId(M, GROUP, 0x02), "INTERNAL ERROR: illegal operation\n"};
const QEXLogMessage LOG_PRECONDITION_NOT_MET = {QEXLog_makeId(M, GROUP, 0x03),
                                                "INTERNAL ERROR: precondition not met\n"};

// The function interface's factory: the pointer is published before the flag, both under the
// global lock; the fast path reads the flag, then the pointer.
std::atomic<DDS_DomainParticipantFactory *> g_instance{nullptr};
std::atomic<DDS_Boolean> g_created{DDS_BOOLEAN_FALSE};

// Takes the factory mutex without a time-out.
bool take(QEXOsapiSemaphore *mutex) {
  // The null second argument is the time-out, so the call waits until the mutex is free; any
  // status other than OK counts as not taken, and the caller must then not call give.
  return QEXOsapiSemaphore_take(mutex, nullptr) == QEX_OSAPI_SEMAPHORE_STATUS_OK;
}
bool give(QEXOsapiSemaphore *mutex) { return QEXOsapiSemaphore_give(mutex) == QEX_OSAPI_SEMAPHORE_STATUS_OK; }

// Holds the factory mutex for a scope; ok() tells whether it was taken ("!take mutex" logged
// otherwise); a failed give is logged as "!give mutex" and remembered.
class FactoryMutex {
 public:
  // The method name is kept by pointer for the log calls in release, so it must outlive the guard.
  // The callers here pass a string literal or their static METHOD.
  FactoryMutex(DDS_DomainParticipantFactory *self, const char *method) : self_(self), method_(method) {
    taken_ = take(self->_mutex);
    if (!taken_) {
      DDSLog_error(SUB, method_, &QEX_LOG_MUTEX_TAKE_FAILURE);
    }
  }
  // Covers the early returns. After an explicit release the flag taken_ is already false, so the
  // destructor does nothing and the mutex is not given back twice.
  ~FactoryMutex() { release(); }
  FactoryMutex(const FactoryMutex &) = delete;
  FactoryMutex &operator=(const FactoryMutex &) = delete;
  bool ok() const { return taken_; }
  // Gives the mutex back now: false after a logged failure.
  bool release() {
    // A guard that never took the mutex, or has already given it back, reports success, so callers
    // test ok() first and use this result only for the give itself.
    if (!taken_) {
      return true;
    }
    // Cleared before the attempt, so a failed give is reported once and not repeated by the
    // destructor.
    taken_ = false;
    if (!give(self_->_mutex)) {
      DDSLog_error(SUB, method_, &QEX_LOG_MUTEX_GIVE_FAILURE);
      return false;
    }
    return true;
  }

 private:
  DDS_DomainParticipantFactory *self_;
  const char *method_;
  bool taken_;
};

// Deletes the parts initializeI makes, each when present, and finalizes both QoS.
void releaseParts(DDS_DomainParticipantFactory *self) {
  if (self->_qosProvider != nullptr) {
    DDS_QosProvider_delete(self->_qosProvider);
    self->_qosProvider = nullptr;
  }
  if (self->_registry != nullptr) {
    DDS_Registry_delete(self->_registry);
    self->_registry = nullptr;
  }
  if (self->_xmlPlugin != nullptr) {
    DDS_FactoryXmlPlugin_delete(self->_xmlPlugin);
    self->_xmlPlugin = nullptr;
  }
  if (self->_defaultThreadFactory != nullptr) {
    DDS_ThreadFactoryAdapter_deleteDefaultFactory(self->_defaultThreadFactory);
    self->_defaultThreadFactory = nullptr;
  }
  // deleteI nulls _mutex before calling here because it still holds that mutex; on the failure
  // paths of creation nobody holds it and it is deleted here.
  if (self->_mutex != nullptr) {
    QEXOsapiSemaphore_delete(self->_mutex);
    self->_mutex = nullptr;
  }
  DDS_DomainParticipantFactoryQos_finalize(&self->_qos);
  DDS_DomainParticipantQos_finalize(&self->_defaultParticipantQos);
}

// Ends the record's lifetime and frees its storage.
void destroyRecord(DDS_DomainParticipantFactory *self) {
  self->~DDS_DomainParticipantFactoryImpl();
  QEXOsapiHeap_freeStructure(self);
}

// Applies fn(destination slot, source slot) to every slot of the interception table, in order.
template <typename Fn>
void forEachSlot(DDS_FactoryParticipantListener *to, const DDS_FactoryParticipantListener *from, Fn fn) {
// The member address is formed only for a non-null source, so a null table reaches fn as a null
// slot pointer. A hook added to the listener structure needs a line in this list too, or it is
// neither cleared by initializeI nor copied by set_participant_listener.
#define KORVANE_FACTORY_SLOT(name) fn(to->name, from != nullptr ? &from->name : nullptr)
  KORVANE_FACTORY_SLOT(on_before_participant_created);
  KORVANE_FACTORY_SLOT(on_after_participant_created);
  KORVANE_FACTORY_SLOT(on_before_participant_deleted);
  KORVANE_FACTORY_SLOT(on_after_participant_deleted);
  KORVANE_FACTORY_SLOT(on_before_participant_qos_set);
  KORVANE_FACTORY_SLOT(on_after_participant_qos_set);
  KORVANE_FACTORY_SLOT(on_before_participant_contained_entities_deleted);
  KORVANE_FACTORY_SLOT(on_after_participant_contained_entities_deleted);
  KORVANE_FACTORY_SLOT(on_before_participant_listener_set);
  KORVANE_FACTORY_SLOT(on_after_participant_listener_set);
  KORVANE_FACTORY_SLOT(on_participant_listener_get);
  KORVANE_FACTORY_SLOT(on_before_publisher_created);
  KORVANE_FACTORY_SLOT(on_after_publisher_created);
  KORVANE_FACTORY_SLOT(on_before_publisher_deleted);
  KORVANE_FACTORY_SLOT(on_after_publisher_deleted);
  KORVANE_FACTORY_SLOT(on_before_publisher_qos_set);
  KORVANE_FACTORY_SLOT(on_after_publisher_qos_set);
  KORVANE_FACTORY_SLOT(on_before_publisher_contained_entities_deleted);
  KORVANE_FACTORY_SLOT(on_after_publisher_contained_entities_deleted);
  KORVANE_FACTORY_SLOT(on_before_publisher_listener_set);
  KORVANE_FACTORY_SLOT(on_after_publisher_listener_set);
  KORVANE_FACTORY_SLOT(on_publisher_listener_get);
  KORVANE_FACTORY_SLOT(on_before_subscriber_created);
  KORVANE_FACTORY_SLOT(on_after_subscriber_created);
  KORVANE_FACTORY_SLOT(on_before_subscriber_deleted);
  KORVANE_FACTORY_SLOT(on_after_subscriber_deleted);
  KORVANE_FACTORY_SLOT(on_before_subscriber_qos_set);
  KORVANE_FACTORY_SLOT(on_after_subscriber_qos_set);
  KORVANE_FACTORY_SLOT(on_before_subscriber_contained_entities_deleted);
  KORVANE_FACTORY_SLOT(on_after_subscriber_contained_entities_deleted);
  KORVANE_FACTORY_SLOT(on_before_subscriber_listener_set);
  KORVANE_FACTORY_SLOT(on_after_subscriber_listener_set);
  KORVANE_FACTORY_SLOT(on_subscriber_listener_get);
  KORVANE_FACTORY_SLOT(on_before_datawriter_created);
  KORVANE_FACTORY_SLOT(on_after_datawriter_created);
  KORVANE_FACTORY_SLOT(on_before_datawriter_deleted);
  KORVANE_FACTORY_SLOT(on_after_datawriter_deleted);
  KORVANE_FACTORY_SLOT(on_before_datawriter_qos_set);
  KORVANE_FACTORY_SLOT(on_after_datawriter_qos_set);
  KORVANE_FACTORY_SLOT(on_before_datawriter_listener_set);
  KORVANE_FACTORY_SLOT(on_after_datawriter_listener_set);
  KORVANE_FACTORY_SLOT(on_datawriter_listener_get);
  KORVANE_FACTORY_SLOT(on_before_datareader_created);
  KORVANE_FACTORY_SLOT(on_after_datareader_created);
  KORVANE_FACTORY_SLOT(on_before_datareader_deleted);
  KORVANE_FACTORY_SLOT(on_after_datareader_deleted);
  KORVANE_FACTORY_SLOT(on_before_datareader_qos_set);
  KORVANE_FACTORY_SLOT(on_after_datareader_qos_set);
  KORVANE_FACTORY_SLOT(on_before_datareader_listener_set);
  KORVANE_FACTORY_SLOT(on_after_datareader_listener_set);
  KORVANE_FACTORY_SLOT(on_datareader_listener_get);
  KORVANE_FACTORY_SLOT(on_before_topic_created);
  KORVANE_FACTORY_SLOT(on_after_topic_created);
  KORVANE_FACTORY_SLOT(on_before_topic_deleted);
  KORVANE_FACTORY_SLOT(on_after_topic_deleted);
  KORVANE_FACTORY_SLOT(on_before_topic_qos_set);
  KORVANE_FACTORY_SLOT(on_after_topic_qos_set);
  KORVANE_FACTORY_SLOT(on_before_topic_listener_set);
  KORVANE_FACTORY_SLOT(on_after_topic_listener_set);
  KORVANE_FACTORY_SLOT(on_topic_listener_get);
  KORVANE_FACTORY_SLOT(on_before_entity_enabled);
  KORVANE_FACTORY_SLOT(on_after_entity_enabled);
  // The user pointer is handled like a hook: CopySlot deduces the slot's type per call, so slots
  // of different pointer types go through the same functor.
  KORVANE_FACTORY_SLOT(listener_data);
#undef KORVANE_FACTORY_SLOT
}

// Copies one slot (release order, so that a reader that sees the hook sees what it needs); a
// null source clears it.
struct CopySlot {
  // T is deduced from both arguments, so a slot can only be filled from one of the same type. T{}
  // is the null pointer for a hook, which is how a null source turns into an empty slot.
  template <typename T>
  void operator()(std::atomic<T> &to, const std::atomic<T> *from) const {
    to.store(from != nullptr ? from->load(std::memory_order_acquire) : T{}, std::memory_order_release);
  }
};

}  // namespace

// A const object at namespace scope has internal linkage by default; the extern on the definition
// gives it external linkage, so other translation units can log the same message.
extern const QEXLogMessage DDS_LOG_FACTORY_INCONSISTENT_QOS = {QEXLog_makeId(QEXLog_MODULE_DDS, 0x00, 0x2A),
                                                              "ERROR: Inconsistent QoS\n"};

// Returned as the failure value of the thread factory getters. set_thread_factory recognizes this
// object by its address, not by its null members, as the request to go back to the default
// factory.
const DDS_ThreadFactory DDS_THREAD_FACTORY_NIL = {nullptr, nullptr, nullptr};
const DDS_ThreadFactory DDS_THREAD_FACTORY_DEFAULT = {nullptr, nullptr, nullptr};

// ----- singleton and lifecycle -----

const char *DDS_DomainParticipantFactory_get_version_stringI() { return ZOVA_Config_Version_to_string(); }

// Double-checked creation. Once the flag reads true the pointer is already visible, because it is
// stored first and both use release and acquire order, so later calls take no lock. Otherwise the
// global lock is taken and the flag read again, since another thread may have finished the
// creation while this one waited.
DDS_DomainParticipantFactory *DDS_DomainParticipantFactory_get_instance() {
  static const char *const METHOD = "DDS_DomainParticipantFactory_get_instance";
  if (g_created.load(std::memory_order_acquire)) {
    return g_instance.load(std::memory_order_acquire);
  }
  if (QEXOsapi_takeGlobalLock() != 0) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "QEXOsapi_global_lock");
    // Without the lock nothing may be created here, so the caller gets whatever is published at
    // this moment, which is null when no factory exists yet.
    return g_instance.load(std::memory_order_acquire);
  }
  if (!g_created.load(std::memory_order_acquire)) {
    DDS_DomainParticipantFactory *factory =
        DDS_DomainParticipantFactory_newI(DDS_DomainParticipantFactory_get_version_stringI());
    // On failure the flag stays false and the pointer null: this call returns null and the next
    // one tries the creation again.
    if (factory != nullptr) {
      g_instance.store(factory, std::memory_order_release);
      g_created.store(DDS_BOOLEAN_TRUE, std::memory_order_release);
    } else {
      DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "participant factory");
    }
  }
  if (QEXOsapi_giveGlobalLock() != 0) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "QEXOsapi_global_unlock");
  }
  // A failed unlock is logged but does not hide the factory, which is published by then.
  return g_instance.load(std::memory_order_acquire);
}

// Without a created factory there is nothing to do and the result is OK, so a second call after a
// successful one is accepted. With participants outstanding, deleteI answers PRECONDITION_NOT_MET
// and leaves destroyed false, so the instance stays published and usable. After a successful call,
// pointers obtained earlier from get_instance are dangling.
DDS_ReturnCode_t DDS_DomainParticipantFactory_finalize_instance() {
  static const char *const METHOD = "DDS_DomainParticipantFactory_finalize_instance";
  if (!g_created.load(std::memory_order_acquire)) {
    return DDS_RETCODE_OK;
  }
  if (QEXOsapi_takeGlobalLock() != 0) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_DESTRUCTION_FAILURE_s, "QEXOsapi_global_lock");
    return DDS_RETCODE_ERROR;
  }
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  DDS_DomainParticipantFactory *factory = g_instance.load(std::memory_order_acquire);
  if (factory != nullptr) {
    // A deletion that failed after the record was destroyed still withdraws it.
    bool destroyed = false;
    result = DDS_DomainParticipantFactory_deleteI(factory, &destroyed);
    // The test is on destroyed and not on result, because the two can differ: a failed give of the
    // factory mutex yields ERROR for a record that has been freed, and keeping that one published
    // would hand out freed memory.
    if (destroyed) {
      g_created.store(DDS_BOOLEAN_FALSE, std::memory_order_release);
      g_instance.store(nullptr, std::memory_order_release);
    }
  }
  if (QEXOsapi_giveGlobalLock() != 0) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_DESTRUCTION_FAILURE_s, "QEXOsapi_global_unlock");
    return DDS_RETCODE_ERROR;
  }
  return result;
}

// Builds a record in three stages: its own parts, the process-wide globals, then the wait-set
// globals. Each failure undoes just the stages completed before it, in reverse order, and returns
// null. The record is not published here; that is the work of get_instance, which calls this under
// the global lock.
DDS_DomainParticipantFactory *DDS_DomainParticipantFactory_newI(const char *welcome) {
  static const char *const METHOD = "DDS_DomainParticipantFactory_newI";
  DDS_DomainParticipantFactory *self = nullptr;
  if (QEXOsapiHeap_allocateStructure(&self, "struct DDS_DomainParticipantFactoryImpl") == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "participant factory");
    return nullptr;
  }
  // The heap call only supplies storage. The constructor has to run before initializeI touches the
  // atomics and the part pointers.
  new (self) DDS_DomainParticipantFactoryImpl();
  if (DDS_DomainParticipantFactory_initializeI(self, welcome) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_INIT_FAILURE_s, "participant factory");
    // initializeI has released its own parts before returning an error, so only the record itself
    // is left to end here.
    destroyRecord(self);
    return nullptr;
  }
  DDS_DomainParticipantGlobals *globals = DDS_DomainParticipantGlobals_get_instanceI();
  if (DDS_DomainParticipantGlobals_initializeI(globals) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "participant globals");
    // From here on initializeI has succeeded, so its parts belong to this function and must be
    // released before the record that holds their pointers is freed.
    releaseParts(self);
    destroyRecord(self);
    return nullptr;
  }
  if (DDS_AsyncWaitSetGlobals_create_instance(self) == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "AsyncWaitSet globals");
    // Pairs with the initializeI of the globals above. deleteI makes the same call at its end for
    // a record that was completed.
    DDS_DomainParticipantGlobals_finalizeI(globals);
    releaseParts(self);
    destroyRecord(self);
    return nullptr;
  }
  return self;
}

// Fills the record while ok tracks the first failure. Plain fields, forwarders and finalizers are
// set whatever ok says, whereas the mutex, provider, registry, XML plug-in and default thread
// factory are made only while it is still true. For example, if the registry cannot be made, the
// XML plug-in and thread factory steps are skipped, and releaseParts deletes just the mutex and
// the provider. On an error return no parts are left to the caller.
DDS_ReturnCode_t DDS_DomainParticipantFactory_initializeI(DDS_DomainParticipantFactory *self, const char *welcome) {
  static const char *const METHOD = "DDS_DomainParticipantFactory_initializeI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_RETCODE_ERROR);
  self->_participantCount.store(0, std::memory_order_relaxed);
  DDS_DomainParticipantFactoryQos_initialize(&self->_qos);
  DDS_DomainParticipantFactoryQos_get_defaultI(&self->_qos);
  // The defaults are fetched only if the initialization succeeded. A failure is not returned at
  // once: the remaining plain fields are still filled, and the common exit below does the cleanup.
  bool ok = DDS_DomainParticipantQos_initialize(&self->_defaultParticipantQos) == DDS_RETCODE_OK &&
            DDS_DomainParticipantQos_get_defaultI(&self->_defaultParticipantQos) == DDS_RETCODE_OK;
  // The banner goes out at warning level. A null welcome falls back to the version string, which
  // is also what get_instance passes in.
  DDSLog_warning(SUB, METHOD, &LOG_WELCOME_s,
                 welcome != nullptr ? welcome : DDS_DomainParticipantFactory_get_version_stringI());
  REDAInlineList_init(&self->_participantList);
  if (ok) {
    // Made before the other parts. Every later lockI and FactoryMutex depends on it, and lockI
    // treats a null mutex as a failed take.
    self->_mutex = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_MUTEX, nullptr);
    if (self->_mutex == nullptr) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "DomainParticipantFactory Mutex");
      ok = false;
    }
  }
  // The finalize pairs and the topic-query enabler are filled by the modules of those objects;
  // until one exists its pair stays empty.
  self->_topicQueryListener = PRESPsServiceTopicQueryListenerEnabler{};
  // Enabling a reader's topic query announces it as a service request.
  self->_topicQueryListener.enable = DDS_DataReader_enable_topic_queryI;
  self->_serviceFinalizeListeners = PRESPsServiceEntityFinalizeListener{};
  // A topic query's record disposes its announcement and is freed.
  self->_serviceFinalizeListeners.topicQuery.finalize = DDS_DataReader_finalize_topic_query;
  // A topic's record is finalized through its wrapper, which hands the topic's user object on.
  self->_serviceFinalizeListeners.topic.finalize = DDS_Topic_finalize_wrapperI;
  // A content-filtered topic's record hands the application's user object on the same way.
  self->_serviceFinalizeListeners.contentFilteredTopic.finalize = DDS_ContentFilteredTopic_finalizeI;
  // A publisher's record goes with its writer group's.
  self->_serviceFinalizeListeners.writerGroup.finalize = DDS_Publisher_finalizeI;
  // A subscriber's record goes with its reader group's.
  self->_serviceFinalizeListeners.readerGroup.finalize = DDS_Subscriber_finalizeI;
  // A reader's record releases what it holds and hands its user object on.
  self->_serviceFinalizeListeners.reader.finalize = DDS_DataReader_finalizeI;
  // A read, query or index condition's record lies in its presentation condition's buffer.
  self->_serviceFinalizeListeners.readCondition.finalize = DDS_ReadCondition_finalizeI;
  // A flow controller's record hands the wrapper's user object on, once it has been claimed.
  self->_serviceFinalizeListeners.flowController.finalize = DDS_FlowController_finalizeI;
  self->_threadListener.store(nullptr, std::memory_order_relaxed);
  // The forwarders are installed once and stay; only their parameters change when a listener is
  // set. Until then get_thread_listenerI returns null, so they are not handed out without a
  // listener behind them.
  self->_threadForwarders.onThreadStarted = DDS_DomainParticipantFactory_thread_started_forwarderI;
  self->_threadForwarders.onThreadStartedParam = nullptr;
  self->_threadForwarders.onThreadStopped = DDS_DomainParticipantFactory_thread_stopped_forwarderI;
  self->_threadForwarders.onThreadStoppedParam = nullptr;
  // A null source clears the whole table, so a fresh record has no hooks installed.
  forEachSlot(&self->_participantListener, nullptr, CopySlot{});
  self->_remoteEndpointConfigListener = DDS_RemoteEndpointConfigListener{};
  self->_serviceParam.store(0, std::memory_order_relaxed);
  self->_participantDiscoveryPluginsCreated.store(0, std::memory_order_relaxed);
  self->_endpointDiscoveryPluginsCreated.store(0, std::memory_order_relaxed);
  self->_workerFactoryCreated.store(0, std::memory_order_relaxed);
  // A data writer's record goes with its presentation writer's.
  self->_serviceFinalizeListeners.writer.finalize = DDS_DataWriter_finalizeI;
  if (ok) {
    // The provider is given the address of the record's own profile policy. set_qos hands it the
    // same address again after each change, so that the new profile settings reach it.
    self->_qosProvider = DDS_QosProvider_new(&self->_qos.profile);
    if (self->_qosProvider == nullptr) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "QosProvider");
      ok = false;
    }
  }
  if (ok) {
    self->_registry = DDS_Registry_new(nullptr, &DDS_REGISTRY_CONFIG_DEFAULT);
    if (self->_registry == nullptr) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "dds registry");
      ok = false;
    }
  }
  if (ok) {
    self->_xmlPlugin = DDS_FactoryXmlPlugin_new(self);
    if (self->_xmlPlugin == nullptr) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "FactoryXmlPlugin");
      ok = false;
    }
  }
  if (ok) {
    self->_defaultThreadFactory = DDS_ThreadFactoryAdapter_createDefaultFactory();
    if (self->_defaultThreadFactory == nullptr) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "default DDS_ThreadFactory");
      ok = false;
    }
  }
  if (!ok) {
    releaseParts(self);
    return DDS_RETCODE_ERROR;
  }
  // Reached only with every part present, which the dereference needs. The structure is copied:
  // _threadFactory is the one in use and can be replaced, while _defaultThreadFactory stays as the
  // value set_thread_factory returns to.
  self->_threadFactory = *self->_defaultThreadFactory;
  self->_spinPerMicrosecond = 0;
  // Marks the spin rate as not yet measured. The first get_spin_per_usec does the measuring, so
  // creating a factory does not pay for it.
  self->_spinPerMicrosecondPending = 1;
  return DDS_RETCODE_OK;
}

// Takes the record apart in an order that allows refusal only at the start. Null, a missing mutex,
// a failed take and outstanding participants all return before anything is released. After those
// checks the deletion runs to its end, and destroyed tells the caller whether the record is gone
// even when the result is ERROR. The caller must not touch self once destroyed is true.
DDS_ReturnCode_t DDS_DomainParticipantFactory_deleteI(DDS_DomainParticipantFactory *self, bool *destroyed) {
  static const char *const METHOD = "DDS_DomainParticipantFactory_deleteI";
  // Set first, so that every early return reports a record that still exists.
  if (destroyed != nullptr) {
    *destroyed = false;
  }
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  if (self->_mutex == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_DESTRUCTION_FAILURE_s, "factory instance: mutex already deleted");
    return DDS_RETCODE_ERROR;
  }
  // Nothing is released before the mutex is held: a failed take leaves the record whole.
  if (!take(self->_mutex)) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_MUTEX_TAKE_FAILURE);
    return DDS_RETCODE_ERROR;
  }
  // Checked with the mutex held. One participant is enough to refuse: a count of 1 gives
  // PRECONDITION_NOT_MET, a count of 0 goes on. If the mutex cannot be given back here, ERROR
  // replaces that result, but the record is still whole.
  if (self->_participantCount.load(std::memory_order_acquire) > 0) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_DESTRUCTION_FAILURE_s, "factory instance: outstanding participant(s)");
    if (!give(self->_mutex)) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_MUTEX_GIVE_FAILURE);
      return DDS_RETCODE_ERROR;
    }
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  // Drops this record's hold on the process-wide discovery type plug-ins; the last holder
  // deletes them.
  DDS_DomainParticipantDiscovery_finalize_type_plugins(
      self->_participantDiscoveryPluginsCreated.load(std::memory_order_acquire) != 0 ? DDS_BOOLEAN_TRUE
                                                                                     : DDS_BOOLEAN_FALSE,
      self->_endpointDiscoveryPluginsCreated.load(std::memory_order_acquire) != 0 ? DDS_BOOLEAN_TRUE
                                                                                  : DDS_BOOLEAN_FALSE);
  // The holds were just dropped, so the flags that stand for them are cleared with them.
  self->_participantDiscoveryPluginsCreated.store(0, std::memory_order_release);
  self->_endpointDiscoveryPluginsCreated.store(0, std::memory_order_release);
  // This record's reference on the wait-set globals; the last record's deletion removes them.
  DDS_AsyncWaitSetGlobals_finalize_instance(self);
  QEXOsapiSemaphore *mutex = self->_mutex;
  self->_mutex = nullptr;  // releaseParts deletes the others and both QoS, not the mutex held here
  releaseParts(self);
  // Past this point the record cannot be used again, so a failed give still ends its deletion
  // and is reported as an error of a deletion that happened.
  const bool given = give(mutex);
  if (!given) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_MUTEX_GIVE_FAILURE);
  }
  // The mutex is given back before it is deleted, and both happen through the local pointer
  // because the record's own pointer was nulled above.
  QEXOsapiSemaphore_delete(mutex);
  destroyRecord(self);
  // Undoes the globals' initializeI from newI. It comes after the record has been freed, so
  // everything in the record that leans on the globals is already gone.
  DDS_DomainParticipantGlobals_finalizeI(DDS_DomainParticipantGlobals_get_instanceI());
  if (destroyed != nullptr) {
    *destroyed = true;
  }
  return given ? DDS_RETCODE_OK : DDS_RETCODE_ERROR;
}

// ----- lock -----

DDS_ReturnCode_t DDS_DomainParticipantFactory_lockI(DDS_DomainParticipantFactory *self) {
  static const char *const METHOD = "DDS_DomainParticipantFactory_lockI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_RETCODE_ERROR);
  if (self->_mutex == nullptr || !take(self->_mutex)) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_MUTEX_TAKE_FAILURE);
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DomainParticipantFactory_unlockI(DDS_DomainParticipantFactory *self) {
  static const char *const METHOD = "DDS_DomainParticipantFactory_unlockI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_RETCODE_ERROR);
  if (self->_mutex == nullptr || !give(self->_mutex)) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_MUTEX_GIVE_FAILURE);
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

// Logs a failed lock under the caller's method name and returns false; the caller must then leave
// without unlocking.
bool DDS_DomainParticipantFactory_lockLoggedI(DDS_DomainParticipantFactory *self, const char *method) {
  if (DDS_DomainParticipantFactory_lockI(self) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &DDS_LOG_ANY_FAILURE_s, "lock factory");
    return false;
  }
  return true;
}

// Has no result: an unlock failure is only logged, with the caller's own text, so this suits
// callers whose result is already settled.
void DDS_DomainParticipantFactory_unlockLoggedI(DDS_DomainParticipantFactory *self, const char *method,
                                               const char *unlockText) {
  if (DDS_DomainParticipantFactory_unlockI(self) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &DDS_LOG_ANY_FAILURE_s, unlockText);
  }
}

// ----- factory QoS -----

DDS_ReturnCode_t DDS_DomainParticipantFactory_get_qos(DDS_DomainParticipantFactory *self,
                                                      DDS_DomainParticipantFactoryQos *qos) {
  static const char *const METHOD = "DDS_DomainParticipantFactory_get_qos";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, qos == nullptr, "qos", return DDS_RETCODE_BAD_PARAMETER);
  if (DDS_DomainParticipantFactory_lockI(self) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "lock factory");
    return DDS_RETCODE_ERROR;
  }
  // The copy is made under the lock, so the caller sees one consistent QoS even while another
  // thread is in set_qos. An unlock failure below turns the result into ERROR although qos may
  // have been filled.
  DDS_ReturnCode_t result = DDS_DomainParticipantFactoryQos_copy(qos, &self->_qos);
  if (DDS_DomainParticipantFactory_unlockI(self) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "unlock factory");
    return DDS_RETCODE_ERROR;
  }
  return result;
}

// Checks first and changes later: consistency is tested before any lock, immutability under both
// mutexes, then the logging policy is applied, the QoS stored and the provider told. A rejection
// by either check leaves the stored QoS as it was. The profiles are loaded last, after the factory
// lock has been given back.
DDS_ReturnCode_t DDS_DomainParticipantFactory_set_qos(DDS_DomainParticipantFactory *self,
                                                      const DDS_DomainParticipantFactoryQos *qos) {
  static const char *const METHOD = "DDS_DomainParticipantFactory_set_qos";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, qos == nullptr, "qos", return DDS_RETCODE_BAD_PARAMETER);
  if (!DDS_DomainParticipantFactoryQos_is_consistentI(qos)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_FACTORY_INCONSISTENT_QOS);
    return DDS_RETCODE_INCONSISTENT_POLICY;
  }
  if (DDS_DomainParticipantFactory_lockI(self) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "lock factory");
    return DDS_RETCODE_ERROR;
  }
  // Gives the factory lock back on every early return.
  auto unlockWith = [&](DDS_ReturnCode_t result) -> DDS_ReturnCode_t {
    // A failed unlock overrides the result passed in, so the caller sees ERROR instead of, say,
    // IMMUTABLE_POLICY.
    if (DDS_DomainParticipantFactory_unlockI(self) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "unlock factory");
      return DDS_RETCODE_ERROR;
    }
    return result;
  };
  DDS_DomainParticipantGlobals *globals = DDS_DomainParticipantGlobals_get_instanceI();
  // A null globals pointer and a null mutex are folded into one case, which is reported below as a
  // failed take.
  QEXOsapiSemaphore *globalsMutex = globals != nullptr ? globals->mutex.load(std::memory_order_acquire) : nullptr;
  if (globalsMutex == nullptr || !take(globalsMutex)) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_MUTEX_TAKE_FAILURE);
    return unlockWith(DDS_RETCODE_ERROR);
  }
  REDAWorkerFactory *workerFactory = globals->workerFactory.load(std::memory_order_acquire);
  // The fixed policies matter only once a worker factory exists, because that is what was built
  // from them. Before that the test is skipped and every consistent QoS passes. The check also
  // gets whether this record has taken the worker factory up and that factory's storage maximum,
  // both read while the globals' mutex is held.
  bool immutable = workerFactory != nullptr &&
                   !DDS_DomainParticipantFactoryQos_check_immutableI(
                       &self->_qos, qos,
                       self->_workerFactoryCreated.load(std::memory_order_acquire) != 0 ? DDS_BOOLEAN_TRUE
                                                                                        : DDS_BOOLEAN_FALSE,
                       REDAWorkerFactory_getMaxStorageCount(workerFactory));
  // The globals' mutex is given back before the outcome is acted on, so the logger and the copy
  // below run under the factory lock alone.
  if (!give(globalsMutex)) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_MUTEX_GIVE_FAILURE);
    return unlockWith(DDS_RETCODE_ERROR);
  }
  if (immutable) {
    return unlockWith(DDS_RETCODE_IMMUTABLE_POLICY);
  }
  // The logger is touched only when the policy differs from the stored one, so setting an
  // unchanged QoS does not reapply it. It comes before the copy: if the logger refuses the policy,
  // the stored QoS keeps the old one.
  if (!DDS_LoggingQosPolicy_equals(&qos->logging, &self->_qos.logging) &&
      !ZOVA_Config_Logger_apply_logging_qosI(ZOVA_Config_Logger_get_instance(), &qos->logging)) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "set logging qos policy");
    return unlockWith(DDS_RETCODE_ERROR);
  }
  if (DDS_DomainParticipantFactoryQos_copy(&self->_qos, qos) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "qos");
    return unlockWith(DDS_RETCODE_ERROR);
  }
  DDS_QosProvider_set_profile_qos(self->_qosProvider, &self->_qos.profile);
  if (unlockWith(DDS_RETCODE_OK) != DDS_RETCODE_OK) {
    return DDS_RETCODE_ERROR;
  }
  // The new QoS is already stored at this point. An error from loading the profiles is returned to
  // the caller but does not bring the former QoS back.
  return DDS_DomainParticipantFactory_load_profilesI(self, DDS_BOOLEAN_TRUE);
}

// ----- thread factory -----

DDS_ThreadFactory DDS_DomainParticipantFactory_get_thread_factory(DDS_DomainParticipantFactory *self) {
  static const char *const METHOD = "DDS_DomainParticipantFactory_get_thread_factory";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_THREAD_FACTORY_NIL);
  FactoryMutex lock(self, METHOD);
  if (!lock.ok()) {
    return DDS_THREAD_FACTORY_NIL;
  }
  // The structure is copied into the return value before the guard's destructor gives the mutex
  // back, so a concurrent set_thread_factory cannot mix two factories in it.
  return self->_threadFactory;
}

// Null or the address of DDS_THREAD_FACTORY_NIL brings the default back. Any other factory must
// have both functions: one with create_thread set and delete_thread null is refused with
// BAD_PARAMETER and the current factory stays. The structure is copied, so the caller's own may go
// away, but whatever its members point to must stay valid while the factory is in use.
DDS_ReturnCode_t DDS_DomainParticipantFactory_set_thread_factory(DDS_DomainParticipantFactory *self,
                                                                 const DDS_ThreadFactory *thread_factory) {
  static const char *const METHOD = "DDS_DomainParticipantFactory_set_thread_factory";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  FactoryMutex lock(self, METHOD);
  if (!lock.ok()) {
    return DDS_RETCODE_ERROR;
  }
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  if (thread_factory == nullptr || thread_factory == &DDS_THREAD_FACTORY_NIL) {
    self->_threadFactory = *self->_defaultThreadFactory;
  } else if (thread_factory->create_thread != nullptr && thread_factory->delete_thread != nullptr) {
    self->_threadFactory = *thread_factory;
  } else {
    DDSLog_error(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s,
                 "thread_factory. All the operations in the DDS_ThreadFactory interface must be implemented");
    result = DDS_RETCODE_BAD_PARAMETER;
  }
  // Given back explicitly so that a failed give can turn the result into ERROR; the destructor
  // could only log it.
  if (!lock.release()) {
    return DDS_RETCODE_ERROR;
  }
  return result;
}

// Returns the built-in factory whatever set_thread_factory has installed. It takes no lock, since
// the pointer is set while the record is built and cleared only when its parts are released.
DDS_ThreadFactory DDS_DomainParticipantFactory_get_default_thread_factoryI(DDS_DomainParticipantFactory *self) {
  DDSLog_precondition(SUB, "DDS_DomainParticipantFactory_get_default_thread_factoryI",
                      self == ((void *)0) || self->_defaultThreadFactory == ((void *)0),
                      return DDS_THREAD_FACTORY_NIL);
  return *self->_defaultThreadFactory;
}

// Measures once and keeps the answer. The first call finds the pending flag at 1, asks the
// high-resolution clock, stores the rate and clears the flag; later calls return the stored value.
// A missing clock or a failed measurement is stored as 0 and not tried again, so callers must be
// ready for 0.
DDS_UnsignedLongLong DDS_DomainParticipantFactory_get_spin_per_usec(DDS_DomainParticipantFactory *self) {
  static const char *const METHOD = "DDS_DomainParticipantFactory_get_spin_per_usec";
  DDS_DomainParticipantGlobals *globals = DDS_DomainParticipantGlobals_get_instanceI();
  DDSLog_precondition(SUB, METHOD, globals == ((void *)0) || self == ((void *)0), return 0);
  bool locked = DDS_DomainParticipantFactory_lockI(self) == DDS_RETCODE_OK;
  if (!locked) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "lock factory");
  }
  if (self->_spinPerMicrosecondPending != 0) {
    uint64_t spins = 0;
    if (globals->highResolutionClock == nullptr ||
        !QEXClock_getSpinPerMicrosecond(globals->highResolutionClock, &spins)) {
      spins = 0;
    }
    self->_spinPerMicrosecond = spins;
    self->_spinPerMicrosecondPending = 0;
  }
  DDS_UnsignedLongLong result = self->_spinPerMicrosecond;
  // The unlock is tied to the earlier take, because a mutex that was not taken must not be given
  // back.
  if (locked && DDS_DomainParticipantFactory_unlockI(self) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "unlock factory");
  }
  return result;
}

// ----- workers and exclusive areas -----

REDAWorkerFactory *DDS_DomainParticipantFactory_get_worker_factoryI(DDS_DomainParticipantFactory *self,
                                                                    DDS_Boolean *existed) {
  static const char *const METHOD = "DDS_DomainParticipantFactory_get_worker_factoryI";
  if (self == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "factory instance");
    return nullptr;
  }
  DDS_DomainParticipantGlobals *globals = DDS_DomainParticipantGlobals_get_instanceI();
  REDAWorkerFactory *workerFactory =
      globals != nullptr ? globals->workerFactory.load(std::memory_order_acquire) : nullptr;
  if (workerFactory != nullptr && self->_workerFactoryCreated.load(std::memory_order_acquire) != 0) {
    if (existed != nullptr) {
      *existed = DDS_BOOLEAN_TRUE;
    }
    return workerFactory;
  }
  // Notes that this record uses the worker factory, which set_qos passes to its immutability
  // check. If the creation fails, the shared pointer is still null, so the next call does not take
  // the quick path and tries again.
  self->_workerFactoryCreated.store(1, std::memory_order_release);
  int before = 0;
  workerFactory = DDS_DomainParticipantGlobals_initializeWorkerFactoryI(globals, &self->_qos, self->_mutex, &before);
  if (existed != nullptr) {
    *existed = before != 0 ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  }
  return workerFactory;
}

// Finds the calling thread's worker in three steps of rising cost: the thread's slot, the globals'
// per-thread lookup when the slot is empty, and the creation of the worker factory when this
// record has not taken it up. A null result means that no worker could be had.
REDAWorker *DDS_DomainParticipantFactory_get_workerI(DDS_DomainParticipantFactory *self) {
  static const char *const METHOD = "DDS_DomainParticipantFactory_get_workerI";
  if (self == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "factory instance");
    return nullptr;
  }
  DDS_DomainParticipantGlobals *globals = DDS_DomainParticipantGlobals_get_instanceI();
  // Every entity operation comes here: once this record took the worker factory, a thread that
  // has its worker gets it from its slot alone.
  if (self->_workerFactoryCreated.load(std::memory_order_acquire) != 0 &&
      globals->workerFactory.load(std::memory_order_acquire) != nullptr) {
    // The slot is a pthread key; reading it changes no errno, so the platform's errno-keeping
    // wrapper is not needed on this path.
    void *slot = pthread_getspecific(static_cast<pthread_key_t>(globals->workerTssKey));
    // An empty slot belongs to a thread that has no worker yet, or that gave its worker up through
    // unregister_thread. It falls through to the per-thread lookup at the end.
    if (slot != nullptr) {
      return static_cast<REDAWorker *>(slot);
    }
  } else if (DDS_DomainParticipantFactory_get_worker_factoryI(self, nullptr) == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_INIT_FAILURE_s, "worker factory");
    return nullptr;
  }
  return DDS_DomainParticipantGlobals_get_worker_per_threadI(globals);
}

// May create the worker factory as a side effect, since an exclusive area can only come from one.
// The area is to be returned through destroy_EA, which looks up the same process-wide factory.
REDAExclusiveArea *DDS_DomainParticipantFactory_create_EA(DDS_DomainParticipantFactory *self, DDS_Long level) {
  static const char *const METHOD = "DDS_DomainParticipantFactory_create_EA";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  REDAWorkerFactory *workerFactory = DDS_DomainParticipantFactory_get_worker_factoryI(self, nullptr);
  if (workerFactory == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "worker factory");
    return nullptr;
  }
  REDAExclusiveArea *ea = REDAWorkerFactory_createExclusiveArea(workerFactory, level);
  if (ea == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "Exclusive Area");
  }
  return ea;
}

DDS_ReturnCode_t DDS_DomainParticipantFactory_destroy_EA(DDS_DomainParticipantFactory *self, REDAExclusiveArea *ea) {
  static const char *const METHOD = "DDS_DomainParticipantFactory_destroy_EA";
  // Here and in the checks below two messages are logged for one failure: the violated condition,
  // then the parameter it stands for.
  if (self == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_PRECONDITION_s, "self == ((void *)0)");
    DDSLog_error(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "self");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  DDS_DomainParticipantGlobals *sharedState = DDS_DomainParticipantGlobals_get_instanceI();
  if (sharedState == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_PRECONDITION_s, "sharedState == ((void *)0)");
    DDSLog_error(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "shared state");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  // Read directly instead of through get_worker_factoryI, which would create a worker factory just
  // to destroy an area in it. Without one, no area can be outstanding, so this counts as a bad
  // parameter.
  REDAWorkerFactory *workerFactory = sharedState->workerFactory.load(std::memory_order_acquire);
  if (workerFactory == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_PRECONDITION_s, "sharedState->workerFactory == ((void *)0)");
    DDSLog_error(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "worker factory");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  REDAWorkerFactory_destroyExclusiveArea(workerFactory, ea);
  return DDS_RETCODE_OK;
}

// Releases what the calling thread holds: its registration with the wait-set globals, its worker,
// then its heap context. It acts on the calling thread only, so each thread must call it for
// itself, after its last use of the library. A thread that has no worker is accepted and gets OK.
DDS_ReturnCode_t DDS_DomainParticipantFactory_unregister_thread(DDS_DomainParticipantFactory *self) {
  static const char *const METHOD = "DDS_DomainParticipantFactory_unregister_thread";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDS_AsyncWaitSetGlobals *asyncGlobals = DDS_AsyncWaitSetGlobals_peek_instance();  // none: nothing to unregister
  DDS_ReturnCode_t result =
      asyncGlobals == nullptr ? DDS_RETCODE_OK : DDS_AsyncWaitSetGlobals_unregisterThread(asyncGlobals);
  if (result != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "DDS_AsyncWaitSetGlobals_unregister_thread");
    return result;
  }
  DDS_DomainParticipantGlobals *globals = DDS_DomainParticipantGlobals_get_instanceI();
  if (globals != nullptr && DDS_DomainParticipantGlobals_is_initializedI(globals)) {
    auto *worker = static_cast<REDAWorker *>(QEXOsapiThread_getTssValue(globals->workerTssKey));
    if (worker != nullptr) {
      // Only a worker whose name begins with 'U' may be destroyed here. A worker with a null name
      // or another first letter yields PRECONDITION_NOT_MET, and both its slot and the thread's
      // heap context stay in place.
      if (worker->_name == nullptr || worker->_name[0] != 'U') {
        DDSLog_error(SUB, METHOD, &LOG_PRECONDITION_NOT_MET);
        return DDS_RETCODE_PRECONDITION_NOT_MET;
      }
      // The slot is emptied before the worker is destroyed, so that it does not keep a pointer to
      // a destroyed worker. A later get_workerI on this thread then finds the slot empty and takes
      // the lookup path.
      QEXOsapiThread_setTssValue(globals->workerTssKey, nullptr);
      REDAWorkerFactory_destroyWorker(globals->workerFactory.load(std::memory_order_acquire), worker);
    }
  }
  // Last, because the steps before it may still use the heap or log on this thread.
  QEXOsapiHeap_deleteThreadContext();
  return DDS_RETCODE_OK;
}

// ----- participants, permissions, listeners -----

DDS_ReturnCode_t DDS_DomainParticipantFactory_get_delete_participant_permissionI(DDS_DomainParticipantFactory *self,
                                                                                 DDS_DomainParticipant *participant) {
  static const char *const METHOD = "DDS_DomainParticipantFactory_get_delete_participant_permissionI";
  (void)participant;
  if (self == nullptr) {
    DDSLog_warning(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "self");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  if (!DDS_DomainParticipantGlobals_is_operation_legalI(DDS_DomainParticipantGlobals_get_instanceI(), nullptr,
                                                         nullptr, DDS_DomainParticipantFactory_get_workerI(self))) {
    DDSLog_warning(SUB, METHOD, &LOG_ILLEGAL_OPERATION);
    return DDS_RETCODE_ILLEGAL_OPERATION;
  }
  return DDS_RETCODE_OK;
}

// Hands out the live table, not a copy, so hooks read through it follow later changes. Each slot
// has to be loaded and tested for null on its own, since a table without listeners is returned
// just the same.
DDS_FactoryParticipantListener *DDS_DomainParticipantFactory_get_participant_listener(
    DDS_DomainParticipantFactory *self) {
  DDSLog_checkParameter(SUB, "DDS_DomainParticipantFactory_get_participant_listener", self == nullptr, "self",
                        return nullptr);
  return &self->_participantListener;
}

// Replaces the whole table: a slot that is null in listener ends up null here, and a null listener
// clears them all. The hooks are copied, so the caller's table need not outlive the call, while
// the object behind listener_data is shared by pointer. Readers do not take the mutex and may
// therefore see some new and some old slots during a change.
DDS_ReturnCode_t DDS_DomainParticipantFactory_set_participant_listener(DDS_DomainParticipantFactory *self,
                                                                       const DDS_FactoryParticipantListener *listener) {
  static const char *const METHOD = "DDS_DomainParticipantFactory_set_participant_listener";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  // Setters exclude one another; readers load each slot on its own.
  FactoryMutex lock(self, METHOD);
  if (!lock.ok()) {
    return DDS_RETCODE_ERROR;
  }
  forEachSlot(&self->_participantListener, listener, CopySlot{});
  return lock.release() ? DDS_RETCODE_OK : DDS_RETCODE_ERROR;
}

// ----- other state and accessors -----

DDS_Registry *DDS_DomainParticipantFactory_get_registry(DDS_DomainParticipantFactory *self) {
  DDSLog_checkParameter(SUB, "DDS_DomainParticipantFactory_get_registry", self == nullptr, "self", return nullptr);
  return self->_registry;
}

DDS_QosProvider *DDS_DomainParticipantFactory_get_qos_providerI(DDS_DomainParticipantFactory *self) {
  DDSLog_checkParameter(SUB, "DDS_DomainParticipantFactory_get_qos_providerI", self == nullptr, "self",
                        return nullptr);
  return self->_qosProvider;
}

// The root belongs to the QoS provider and is only passed through, so it must not be used after
// the factory's deletion has deleted the provider.
DDS_XMLObject *DDS_DomainParticipantFactory_get_xml_rootI(DDS_DomainParticipantFactory *self) {
  if (self == nullptr) {
    DDSLog_error(SUB, "DDS_DomainParticipantFactory_get_xml_rootI", &DDS_LOG_GET_FAILURE_s, "self");
    return nullptr;
  }
  return DDS_QosProvider_get_xml_root(self->_qosProvider);
}

// Needs a non-null self, unlike the neighbouring getters. The plug-in stays owned by the factory.
DDS_FactoryXmlPlugin *DDS_DomainParticipantFactory_get_factory_plugin_supportI(DDS_DomainParticipantFactory *self) {
  return self->_xmlPlugin;
}

DDS_ReturnCode_t DDS_DomainParticipantFactory_set_factory_plugin_support(
    DDS_DomainParticipantFactory *self, const DDS_FactoryPluginSupport *factoryPluginSupport) {
  static const char *const METHOD = "DDS_DomainParticipantFactory_set_factory_plugin_support";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, factoryPluginSupport == nullptr, "factoryPluginSupport",
                        return DDS_RETCODE_BAD_PARAMETER);
  if (!DDS_FactoryXmlPlugin_setFactoryPluginSupportI(self->_xmlPlugin, factoryPluginSupport)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "factoryPluginSupport");
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DomainParticipantFactory_set_factory_plugin_service_qosI(DDS_DomainParticipantFactory *self,
                                                                             DDS_Long value) {
  DDSLog_precondition(SUB, "DDS_DomainParticipantFactory_set_factory_plugin_service_qosI", self == ((void *)0),
                      return DDS_RETCODE_BAD_PARAMETER);
  return DDS_FactoryXmlPlugin_setServiceQos(self->_xmlPlugin, value);
}

// Records a type's register function under its name in the XML plug-in. The three pointers are
// checked before the lock is taken, so a bad parameter leaves without an unlock. A failed unlock
// gives ERROR even though the type may have been recorded.
DDS_ReturnCode_t DDS_DomainParticipantFactory_register_type_supportI(DDS_DomainParticipantFactory *self,
                                                                     DDS_RegisterTypeFunction register_type_fcn,
                                                                     const char *type_name) {
  static const char *const METHOD = "DDS_DomainParticipantFactory_register_type_supportI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, register_type_fcn == nullptr, "register_type_fcn",
                        return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, type_name == nullptr, "type_name", return DDS_RETCODE_BAD_PARAMETER);
  if (DDS_DomainParticipantFactory_lockI(self) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "lock factory");
    return DDS_RETCODE_ERROR;
  }
  DDS_ReturnCode_t result = DDS_FactoryXmlPlugin_addUserTypeInfo(self->_xmlPlugin, register_type_fcn, type_name);
  if (DDS_DomainParticipantFactory_unlockI(self) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "unlock factory");
    return DDS_RETCODE_ERROR;
  }
  return result;
}

// The public form: the same work, plus a message that names the type. The name is replaced by
// "(null)" in the message, because a null type name is one of the failures that lead here.
DDS_ReturnCode_t DDS_DomainParticipantFactory_register_type_support(DDS_DomainParticipantFactory *self,
                                                                    DDS_RegisterTypeFunction register_type_fcn,
                                                                    const char *type_name) {
  DDS_ReturnCode_t result = DDS_DomainParticipantFactory_register_type_supportI(self, register_type_fcn, type_name);
  if (result != DDS_RETCODE_OK) {
    DDSLog_error(SUB, "DDS_DomainParticipantFactory_register_type_support", &QEX_LOG_ANY_FAILURE_ss,
                 "Register type support with name: ", type_name != nullptr ? type_name : "(null)");
  }
  return result;
}

// Gives one data pointer to all the finalizer pairs and leaves their functions as initializeI set
// them. The factory keeps the pointer only, so the data must stay valid as long as entities may
// still be finalized. Null removes it again.
void DDS_DomainParticipantFactory_set_finalize_listener_dataI(DDS_DomainParticipantFactory *self, void *data) {
  static const char *const METHOD = "DDS_DomainParticipantFactory_set_finalize_listener_dataI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return);
  FactoryMutex lock(self, METHOD);
  if (!lock.ok()) {
    return;
  }
  PRESPsServiceEntityFinalizeListener &l = self->_serviceFinalizeListeners;
  // Lists each pair for which initializeI installs a function. A pair added there must be added
  // here as well, or its finalizer would run with a null parameter.
  for (PRESPsServiceEntityFinalizer *pair : {&l.reader, &l.writer, &l.readerGroup, &l.writerGroup, &l.readCondition,
                                             &l.topicQuery, &l.topic, &l.contentFilteredTopic, &l.flowController}) {
    pair->parameter = data;
  }
  lock.release();
}

PRESPsServiceTopicQueryListenerEnabler *DDS_DomainParticipantFactory_get_topic_query_listenerI(
    DDS_DomainParticipantFactory *self) {
  return self != nullptr ? &self->_topicQueryListener : nullptr;
}

PRESPsServiceEntityFinalizeListener *DDS_DomainParticipantFactory_get_service_finalize_listenersI(
    DDS_DomainParticipantFactory *self) {
  return self != nullptr ? &self->_serviceFinalizeListeners : nullptr;
}

// Yields the same address as get_service_finalize_listenersI, so a change made through one is seen
// through the other.
PRESPsServiceEntityFinalizeListener *DDS_DomainParticipantFactory_get_finalize_listenerI(
    DDS_DomainParticipantFactory *self) {
  return self != nullptr ? &self->_serviceFinalizeListeners : nullptr;
}

// Null while no listener is installed, which lets the caller leave thread callbacks out
// altogether. Otherwise the result is the forwarders, whose parameters point to the listener, and
// not the listener itself, whose functions have another signature.
COMMENDActiveFacadeThreadListener *DDS_DomainParticipantFactory_get_thread_listenerI(
    DDS_DomainParticipantFactory *self) {
  if (self == nullptr || self->_threadListener.load(std::memory_order_acquire) == nullptr) {
    return nullptr;
  }
  return &self->_threadForwarders;
}

// The value is kept as an opaque number. The result 0 can mean a null factory, a value never set
// or a stored 0; the caller cannot tell them apart.
uintptr_t DDS_DomainParticipantFactory_get_service_paramI(DDS_DomainParticipantFactory *self) {
  return self != nullptr ? self->_serviceParam.load(std::memory_order_acquire) : 0;
}

void DDS_DomainParticipantFactory_set_service_paramI(DDS_DomainParticipantFactory *self, uintptr_t value) {
  if (self != nullptr) {
    self->_serviceParam.store(value, std::memory_order_release);
  }
}

DDS_RemoteEndpointConfigListener *DDS_DomainParticipantFactory_get_remote_endpoint_config_listenerI(
    DDS_DomainParticipantFactory *self) {
  return self != nullptr ? &self->_remoteEndpointConfigListener : nullptr;
}

// Takes the listener by value, so the caller's structure need not outlive the call. Null is
// refused rather than read as a removal; an empty structure does that. The returned address is the
// factory's own copy, and null means that the mutex could not be taken or given back.
DDS_RemoteEndpointConfigListener *DDS_DomainParticipantFactory_set_remote_endpoint_config_listenerI(
    DDS_DomainParticipantFactory *self, const DDS_RemoteEndpointConfigListener *listener) {
  static const char *const METHOD = "DDS_DomainParticipantFactory_set_remote_endpoint_config_listenerI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0) || listener == ((void *)0), return nullptr);
  FactoryMutex lock(self, METHOD);
  if (!lock.ok()) {
    return nullptr;
  }
  self->_remoteEndpointConfigListener = *listener;
  return lock.release() ? &self->_remoteEndpointConfigListener : nullptr;
}

// Keeps the pointer and not a copy, in contrast to the remote endpoint listener, so the object
// must live until it is replaced and no thread still reports to it. A null listener uninstalls:
// get_thread_listenerI then returns null, and the forwarders find a null parameter and do nothing.
DDS_DomainParticipantFactory *DDS_DomainParticipantFactory_set_thread_listenerI(
    DDS_DomainParticipantFactory *self, DDS_DomainParticipantFactoryThreadListener *listener) {
  static const char *const METHOD = "DDS_DomainParticipantFactory_set_thread_listenerI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return nullptr);
  FactoryMutex lock(self, METHOD);
  if (!lock.ok()) {
    return nullptr;
  }
  self->_threadListener.store(listener, std::memory_order_release);
  self->_threadForwarders.onThreadStartedParam = listener;
  self->_threadForwarders.onThreadStoppedParam = listener;
  return lock.release() ? self : nullptr;
}

DDS_DomainParticipantFactoryThreadListener *DDS_DomainParticipantFactory_peek_thread_listenerI(
    DDS_DomainParticipantFactory *self) {
  return self != nullptr ? self->_threadListener.load(std::memory_order_acquire) : nullptr;
}

// Adapts the facade's callback to the listener's: the listener arrives as the untyped parameter
// stored by set_thread_listenerI, and its function gets its own data pointer and the worker,
// without the facade. A null listener or a null function is skipped, so a listener may fill in
// only one of the two events.
void DDS_DomainParticipantFactory_thread_started_forwarderI(COMMENDFacade *caller, void *listener,
                                                            REDAWorker *worker) {
  (void)caller;
  auto *l = static_cast<DDS_DomainParticipantFactoryThreadListener *>(listener);
  if (l != nullptr && l->on_thread_started != nullptr) {
    l->on_thread_started(l->on_thread_started_data, worker);
  }
}

// The stop event is forwarded like the start event, but with its own data pointer, so the two
// callbacks may use different user objects.
void DDS_DomainParticipantFactory_thread_stopped_forwarderI(COMMENDFacade *caller, void *listener,
                                                            REDAWorker *worker) {
  (void)caller;
  auto *l = static_cast<DDS_DomainParticipantFactoryThreadListener *>(listener);
  if (l != nullptr && l->on_thread_stopped != nullptr) {
    l->on_thread_stopped(l->on_thread_stopped_data, worker);
  }
}

// Repeated calls count once. The first exchange returns 0 and adds a use to the globals; a second
// returns 1, and the short-circuit skips the addition. deleteI reads the flag to drop that one
// use.
void DDS_DomainParticipantFactory_set_uses_participant_discoveryI(DDS_DomainParticipantFactory *self) {
  DDSLog_precondition(SUB, "DDS_DomainParticipantFactory_set_uses_participant_discoveryI", self == ((void *)0),
                      return);
  // The flag stands for a use the globals counted: when the count could not be taken, it is
  // cleared again, so the factory's deletion releases no use that was never added and the next
  // participant tries again.
  if (self->_participantDiscoveryPluginsCreated.exchange(1, std::memory_order_acq_rel) == 0 &&
      !DDS_DomainParticipantGlobals_add_discovery_type_plugin_userI(DDS_DomainParticipantGlobals_get_instanceI(),
                                                                    DDS_BOOLEAN_TRUE, DDS_BOOLEAN_FALSE)) {
    self->_participantDiscoveryPluginsCreated.store(0, std::memory_order_release);
  }
}

// The endpoint counterpart, told apart by the two boolean arguments: here the first is FALSE and
// the second TRUE. The two flags are independent, so a factory may hold one kind of plug-in
// without the other.
void DDS_DomainParticipantFactory_set_uses_endpoint_discoveryI(DDS_DomainParticipantFactory *self) {
  DDSLog_precondition(SUB, "DDS_DomainParticipantFactory_set_uses_endpoint_discoveryI", self == ((void *)0),
                      return);
  // The flag stands for a use the globals counted: when the count could not be taken, it is
  // cleared again, so the factory's deletion releases no use that was never added and the next
  // participant tries again.
  if (self->_endpointDiscoveryPluginsCreated.exchange(1, std::memory_order_acq_rel) == 0 &&
      !DDS_DomainParticipantGlobals_add_discovery_type_plugin_userI(DDS_DomainParticipantGlobals_get_instanceI(),
                                                                    DDS_BOOLEAN_FALSE, DDS_BOOLEAN_TRUE)) {
    self->_endpointDiscoveryPluginsCreated.store(0, std::memory_order_release);
  }
}

// Answers for the process-wide globals and not for a particular record, and does not create a
// factory, unlike get_instance.
DDS_Boolean DDS_DomainParticipantFactory_is_initializedI() {
  return DDS_DomainParticipantGlobals_is_initializedI(DDS_DomainParticipantGlobals_get_instanceI());
}
