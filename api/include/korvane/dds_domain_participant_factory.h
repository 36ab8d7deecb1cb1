// The participant factory: the process's entry point to the function interface. It owns the
// factory QoS, the default participant QoS, the participants it created, the loaded profile
// documents, the thread factory through which participants start their threads, the per-thread
// workers, and the hooks through which a wrapping layer follows entity operations.
#pragma once

#include <atomic>

#include "korvane/dds_domain_participant.h"
#include "korvane/dds_factory_qos.h"
#include "korvane/dds_status_mask.h"
#include "korvane/dds_thread_factory.h"
#include "korvane/dds_types.h"

struct DDS_DomainParticipantFactoryImpl;
typedef DDS_DomainParticipantFactoryImpl DDS_DomainParticipantFactory;

struct DDS_DomainParticipantQos;
struct DDS_DomainParticipantListener;
struct DDS_Entity;
struct DDS_Registry;
struct DDS_FactoryPluginSupport;
struct DDS_DomainParticipantConfigParams_t;
struct REDAExclusiveArea;
struct REDAWorker;

// What an application registers a type with: (participant, registered type name).
typedef DDS_ReturnCode_t (*DDS_RegisterTypeFunction)(DDS_DomainParticipant *participant, const char *type_name);

// Told when a middleware thread starts and when it stops: each callback gets its own data and the
// thread's worker.
typedef void (*DDS_DomainParticipantFactoryThreadListener_Function)(void *listener_data, REDAWorker *worker);
struct DDS_DomainParticipantFactoryThreadListener {
  DDS_DomainParticipantFactoryThreadListener_Function on_thread_started;  // may be null
  void *on_thread_started_data;
  DDS_DomainParticipantFactoryThreadListener_Function on_thread_stopped;  // may be null
  void *on_thread_stopped_data;
};

// The hook shapes of the interception table. A before hook receives the operation's inputs, a
// return-code cell that starts at OK (anything else vetoes the operation) and listener_data, and
// returns a value handed to the after hook; the after hook receives the result, the code and that
// value. A listener-get hook fills the listener record it is given and returns the one to use.
typedef void *(*DDS_FactoryParticipantListener_BeforeParticipantCreatedFunction)(
    DDS_DomainId_t domain_id, DDS_DomainParticipantQos *qos, DDS_DomainParticipantListener *listener,
    DDS_StatusMask *mask, DDS_ReturnCode_t *retcode, void *listener_data);
typedef void (*DDS_FactoryParticipantListener_AfterParticipantCreatedFunction)(DDS_DomainParticipant *participant,
                                                                              DDS_ReturnCode_t retcode,
                                                                              void *before_value, void *listener_data);
typedef void *(*DDS_FactoryParticipantListener_BeforeParticipantDeletedFunction)(DDS_DomainParticipant *participant,
                                                                                DDS_ReturnCode_t *retcode,
                                                                                void *listener_data);
typedef void (*DDS_FactoryParticipantListener_AfterParticipantDeletedFunction)(DDS_DomainParticipant *participant,
                                                                              DDS_ReturnCode_t retcode,
                                                                              void *before_value, void *listener_data);
// The other operations: the entity (or its parent for creation), the operation's argument (QoS,
// listener, or null), the status mask where the operation has one, the return-code cell, the data.
typedef void *(*DDS_FactoryParticipantListener_BeforeFunction)(void *entity, void *argument, DDS_StatusMask *mask,
                                                              DDS_ReturnCode_t *retcode, void *listener_data);
typedef void (*DDS_FactoryParticipantListener_AfterFunction)(void *entity, DDS_ReturnCode_t retcode,
                                                            void *before_value, void *listener_data);
typedef void *(*DDS_FactoryParticipantListener_ListenerGetFunction)(void *listener, void *entity,
                                                                   void *listener_data);
// Enabling any entity: the entity, the return-code cell (before) or the result (after).
typedef void *(*DDS_FactoryParticipantListener_BeforeEntityEnabledFunction)(DDS_Entity *entity,
                                                                           DDS_ReturnCode_t *retcode,
                                                                           void *listener_data);
typedef void (*DDS_FactoryParticipantListener_AfterEntityEnabledFunction)(DDS_Entity *entity, DDS_ReturnCode_t retcode,
                                                                          void *before_value, void *listener_data);

// The 62 hook slots and listener_data, in slot order. Each slot is read without a lock while a
// setter may write it, so each is an atomic word (null: no hook). An operation loads the before
// and the after slot of its row once, before it calls either, so that both come from one table.
struct DDS_FactoryParticipantListener {
  template <typename F>
  using Slot = std::atomic<F>;
  using Before = DDS_FactoryParticipantListener_BeforeFunction;
  using After = DDS_FactoryParticipantListener_AfterFunction;
  using Get = DDS_FactoryParticipantListener_ListenerGetFunction;

  Slot<DDS_FactoryParticipantListener_BeforeParticipantCreatedFunction> on_before_participant_created{nullptr};
  Slot<DDS_FactoryParticipantListener_AfterParticipantCreatedFunction> on_after_participant_created{nullptr};
  Slot<DDS_FactoryParticipantListener_BeforeParticipantDeletedFunction> on_before_participant_deleted{nullptr};
  Slot<DDS_FactoryParticipantListener_AfterParticipantDeletedFunction> on_after_participant_deleted{nullptr};
  Slot<Before> on_before_participant_qos_set{nullptr};
  Slot<After> on_after_participant_qos_set{nullptr};
  Slot<Before> on_before_participant_contained_entities_deleted{nullptr};
  Slot<After> on_after_participant_contained_entities_deleted{nullptr};
  Slot<Before> on_before_participant_listener_set{nullptr};
  Slot<After> on_after_participant_listener_set{nullptr};
  Slot<Get> on_participant_listener_get{nullptr};

  Slot<Before> on_before_publisher_created{nullptr};
  Slot<After> on_after_publisher_created{nullptr};
  Slot<Before> on_before_publisher_deleted{nullptr};
  Slot<After> on_after_publisher_deleted{nullptr};
  Slot<Before> on_before_publisher_qos_set{nullptr};
  Slot<After> on_after_publisher_qos_set{nullptr};
  Slot<Before> on_before_publisher_contained_entities_deleted{nullptr};
  Slot<After> on_after_publisher_contained_entities_deleted{nullptr};
  Slot<Before> on_before_publisher_listener_set{nullptr};
  Slot<After> on_after_publisher_listener_set{nullptr};
  Slot<Get> on_publisher_listener_get{nullptr};

  Slot<Before> on_before_subscriber_created{nullptr};
  Slot<After> on_after_subscriber_created{nullptr};
  Slot<Before> on_before_subscriber_deleted{nullptr};
  Slot<After> on_after_subscriber_deleted{nullptr};
  Slot<Before> on_before_subscriber_qos_set{nullptr};
  Slot<After> on_after_subscriber_qos_set{nullptr};
  Slot<Before> on_before_subscriber_contained_entities_deleted{nullptr};
  Slot<After> on_after_subscriber_contained_entities_deleted{nullptr};
  Slot<Before> on_before_subscriber_listener_set{nullptr};
  Slot<After> on_after_subscriber_listener_set{nullptr};
  Slot<Get> on_subscriber_listener_get{nullptr};

  Slot<Before> on_before_datawriter_created{nullptr};
  Slot<After> on_after_datawriter_created{nullptr};
  Slot<Before> on_before_datawriter_deleted{nullptr};
  Slot<After> on_after_datawriter_deleted{nullptr};
  Slot<Before> on_before_datawriter_qos_set{nullptr};
  Slot<After> on_after_datawriter_qos_set{nullptr};
  Slot<Before> on_before_datawriter_listener_set{nullptr};
  Slot<After> on_after_datawriter_listener_set{nullptr};
  Slot<Get> on_datawriter_listener_get{nullptr};

  Slot<Before> on_before_datareader_created{nullptr};
  Slot<After> on_after_datareader_created{nullptr};
  Slot<Before> on_before_datareader_deleted{nullptr};
  Slot<After> on_after_datareader_deleted{nullptr};
  Slot<Before> on_before_datareader_qos_set{nullptr};
  Slot<After> on_after_datareader_qos_set{nullptr};
  Slot<Before> on_before_datareader_listener_set{nullptr};
  Slot<After> on_after_datareader_listener_set{nullptr};
  Slot<Get> on_datareader_listener_get{nullptr};

  Slot<Before> on_before_topic_created{nullptr};
  Slot<After> on_after_topic_created{nullptr};
  Slot<Before> on_before_topic_deleted{nullptr};
  Slot<After> on_after_topic_deleted{nullptr};
  Slot<Before> on_before_topic_qos_set{nullptr};
  Slot<After> on_after_topic_qos_set{nullptr};
  Slot<Before> on_before_topic_listener_set{nullptr};
  Slot<After> on_after_topic_listener_set{nullptr};
  Slot<Get> on_topic_listener_get{nullptr};

  Slot<DDS_FactoryParticipantListener_BeforeEntityEnabledFunction> on_before_entity_enabled{nullptr};
  Slot<DDS_FactoryParticipantListener_AfterEntityEnabledFunction> on_after_entity_enabled{nullptr};

  Slot<void *> listener_data{nullptr};

  // Every slot null. Slots are copied one by one with DDS_DomainParticipantFactory_set_participant_listener.
  DDS_FactoryParticipantListener() = default;
  DDS_FactoryParticipantListener(const DDS_FactoryParticipantListener &) = delete;
  DDS_FactoryParticipantListener &operator=(const DDS_FactoryParticipantListener &) = delete;
};

// The thread factory whose three words are null; its address, like null, restores the default in
// DDS_DomainParticipantFactory_set_thread_factory.
extern const DDS_ThreadFactory DDS_THREAD_FACTORY_NIL;
// Selects the participant factory's default thread factory where a thread factory is given (an
// asynchronous wait set's); its three words are null too, at an address of its own.
extern const DDS_ThreadFactory DDS_THREAD_FACTORY_DEFAULT;

// The process's factory, made on the first call; null when it cannot be made.
DDS_DomainParticipantFactory *DDS_DomainParticipantFactory_get_instance();
// Deletes the process's factory: OK when there is none; PRECONDITION_NOT_MET while it has
// participants (it stays); ERROR when the global lock fails.
DDS_ReturnCode_t DDS_DomainParticipantFactory_finalize_instance();

// A deep copy of the factory QoS, into qos (initialized).
DDS_ReturnCode_t DDS_DomainParticipantFactory_get_qos(DDS_DomainParticipantFactory *self,
                                                      DDS_DomainParticipantFactoryQos *qos);
// Replaces the factory QoS and reloads the profiles: OK, BAD_PARAMETER, INCONSISTENT_POLICY,
// IMMUTABLE_POLICY (max_objects_per_thread once a worker was taken), ERROR, or the reload's result.
DDS_ReturnCode_t DDS_DomainParticipantFactory_set_qos(DDS_DomainParticipantFactory *self,
                                                      const DDS_DomainParticipantFactoryQos *qos);

// The thread factory later participants use, by value; the nil one for a null factory.
DDS_ThreadFactory DDS_DomainParticipantFactory_get_thread_factory(DDS_DomainParticipantFactory *self);
// Installs a thread factory for participants created afterwards; null or DDS_THREAD_FACTORY_NIL
// restores the default. Both operations must be set (BAD_PARAMETER, the old one kept).
DDS_ReturnCode_t DDS_DomainParticipantFactory_set_thread_factory(DDS_DomainParticipantFactory *self,
                                                                 const DDS_ThreadFactory *thread_factory);

// Busy-loop iterations per microsecond, measured once per factory; 0 when unmeasurable.
DDS_UnsignedLongLong DDS_DomainParticipantFactory_get_spin_per_usec(DDS_DomainParticipantFactory *self);

// An exclusive area of the given level from the process's worker factory, or null.
REDAExclusiveArea *DDS_DomainParticipantFactory_create_EA(DDS_DomainParticipantFactory *self, DDS_Long level);
DDS_ReturnCode_t DDS_DomainParticipantFactory_destroy_EA(DDS_DomainParticipantFactory *self, REDAExclusiveArea *ea);

// Releases what the calling application thread holds of the middleware (its worker, its wait-set
// state); PRECONDITION_NOT_MET on a middleware thread.
DDS_ReturnCode_t DDS_DomainParticipantFactory_unregister_thread(DDS_DomainParticipantFactory *self);

// The factory's interception table (no copy); null for a null factory.
DDS_FactoryParticipantListener *DDS_DomainParticipantFactory_get_participant_listener(
    DDS_DomainParticipantFactory *self);
// Copies every slot and listener_data of listener into the factory's table; null clears it.
DDS_ReturnCode_t DDS_DomainParticipantFactory_set_participant_listener(DDS_DomainParticipantFactory *self,
                                                                       const DDS_FactoryParticipantListener *listener);

// The factory's registry of named records; null for a null factory.
DDS_Registry *DDS_DomainParticipantFactory_get_registry(DDS_DomainParticipantFactory *self);

// Installs the twelve entity-creating entries the XML configuration uses; ERROR when one is
// missing (the installed table kept).
DDS_ReturnCode_t DDS_DomainParticipantFactory_set_factory_plugin_support(
    DDS_DomainParticipantFactory *self, const DDS_FactoryPluginSupport *factoryPluginSupport);

// Records a user type for the participants made from XML configurations.
DDS_ReturnCode_t DDS_DomainParticipantFactory_register_type_support(DDS_DomainParticipantFactory *self,
                                                                    DDS_RegisterTypeFunction register_type_fcn,
                                                                    const char *type_name);

// Creates a participant in domain_id with qos (or DDS_PARTICIPANT_QOS_USE_DEFAULT), listener (may
// be null) and mask; enabled when the factory QoS's autoenable_created_entities is set. Null on
// failure, after its message; nothing of a failed creation is left.
DDS_DomainParticipant *DDS_DomainParticipantFactory_create_participant(DDS_DomainParticipantFactory *self,
                                                                       DDS_DomainId_t domain_id,
                                                                       const DDS_DomainParticipantQos *qos,
                                                                       const DDS_DomainParticipantListener *listener,
                                                                       DDS_StatusMask mask);
// Creates a participant with the participant QoS of a profile of the loaded documents (a null
// profile name: the default profile in its own library; a null library: the default library),
// then as create_participant. A name that is neither a QoS profile nor a participant QoS element
// gives the built-in default participant QoS. Null on failure.
DDS_DomainParticipant *DDS_DomainParticipantFactory_create_participant_with_profile(
    DDS_DomainParticipantFactory *self, DDS_DomainId_t domain_id, const char *library_name, const char *profile_name,
    const DDS_DomainParticipantListener *listener, DDS_StatusMask mask);
// Creates the participant of a domain_participant element of the loaded documents, named by its
// path ("library::participant"), with every topic, publisher, subscriber, writer and reader the
// element describes. params override the domain, the name and the QoS sources
// (DDS_PARTICIPANT_CONFIG_PARAMS_DEFAULT_VALUE: all from the configuration). Null on failure;
// nothing of a failed creation is left.
DDS_DomainParticipant *DDS_DomainParticipantFactory_create_participant_from_config(
    DDS_DomainParticipantFactory *self, const char *configuration_name);
DDS_DomainParticipant *DDS_DomainParticipantFactory_create_participant_from_config_w_params(
    DDS_DomainParticipantFactory *self, const char *configuration_name,
    const struct DDS_DomainParticipantConfigParams_t *params);
// The same, never enabled here.
DDS_DomainParticipant *DDS_DomainParticipantFactory_create_participant_disabled(
    DDS_DomainParticipantFactory *self, DDS_DomainId_t domain_id, const DDS_DomainParticipantQos *qos,
    const DDS_DomainParticipantListener *listener, DDS_StatusMask mask);
// Deletes participant (OK for null); the factory's deletion hooks may veto it. The participant
// must hold no entity the application created (PRECONDITION_NOT_MET).
DDS_ReturnCode_t DDS_DomainParticipantFactory_delete_participant(DDS_DomainParticipantFactory *self,
                                                                 DDS_DomainParticipant *participant);
// The listed participants, newest first. An owning sequence grows to hold them all; a loaned one
// shorter than the list keeps what fits and gives OUT_OF_RESOURCES.
struct DDS_DomainParticipantSeq;
DDS_ReturnCode_t DDS_DomainParticipantFactory_get_participants(DDS_DomainParticipantFactory *self,
                                                               DDS_DomainParticipantSeq *participants);
// The number of listed participants.
DDS_ReturnCode_t DDS_DomainParticipantFactory_get_participant_count(DDS_DomainParticipantFactory *self,
                                                                    DDS_Long *count);
