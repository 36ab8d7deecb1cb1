// The participant's wrapper. It lives in the user object of its function-interface participant,
// is built there in place and goes with the participant's record (its destructor does not run);
// the type-support objects it owns (the registered-types list) it deletes itself before the
// participant goes.
#pragma once

#include <cstddef>

#include "api/filter/participant_content_filters.h"
#include "korvane/dds_domain_participant_listener.h"
#include "korvane/object_domain_participant.h"
#include "korvane/object_participant_factory.h"
#include "object_api/domain/entity_impl.h"
#include "object_api/domain/registered_types.h"

// The forward declaration is enough because this header only stores and passes pointers to the
// factory's implementation; code that calls into it needs the full type.
class DDSDomainParticipantFactory_impl;

// Both bases are ordinary, non-virtual ones. The address of the DDSDomainParticipant part can
// therefore differ from that of the whole object, so a pointer that passes through void * must be
// cast back to exactly the type it was converted from. The entity operations are answered by
// DDSEntity_impl, and the participant's own operations are declared as overrides of the interface.
class DDSDomainParticipant_impl : public DDSEntity_impl, public DDSDomainParticipant {
 public:
  // Meant for the placement form, which names the participant twice: once for operator new, to
  // choose the storage, and once as the constructor's argument. The two must be the same record,
  // or the wrapper would sit in one participant's area, and end with it, while standing for
  // another.
  DDSDomainParticipant_impl(DDSDomainParticipantFactory_impl *factory, DDS_DomainParticipant *participant);
  // Since it is not run when the participant goes, a new member must not count on its own
  // destructor to free memory or close anything. Such a member needs an explicit release step
  // before the participant is deleted, as the registered types have.
  ~DDSDomainParticipant_impl() override = default;

  // The participant's user object (null for null); it goes with the participant.
  static void *operator new(std::size_t size, DDS_DomainParticipant *participant) noexcept;
  // The counterpart of the placement operator new, which the language calls if the constructor
  // throws. It frees nothing because the storage belongs to the participant's record. As that
  // operator new is noexcept, a null from it makes the new-expression skip the constructor and
  // yield null.
  static void operator delete(void *, DDS_DomainParticipant *) noexcept {}
  // Required by the virtual destructor: once the class declares any operator delete of its own,
  // the global one is hidden, and the placement form above does not count as the usual one. A
  // delete on a wrapper would run the destructor but give back no memory.
  static void operator delete(void *) noexcept {}

  // A new participant, enabled when the factory's QoS asks for it; null on failure.
  static DDSDomainParticipant_impl *createI(DDSDomainParticipantFactory_impl *factory, DDS_DomainId_t domain_id,
                                            const DDS_DomainParticipantQos &qos,
                                            DDSDomainParticipantListener *listener, DDS_StatusMask mask);
  // A new participant, never enabled here; *need_enable tells whether it should be.
  static DDSDomainParticipant_impl *create_disabledI(DDSDomainParticipantFactory_impl *factory,
                                                     DDS_Boolean *need_enable,
                                                     DDS_Boolean register_predefined_types,
                                                     DDS_DomainId_t domain_id, const DDS_DomainParticipantQos &qos,
                                                     DDSDomainParticipantListener *listener, DDS_StatusMask mask);
  // Deletes the participant (and with it this wrapper) once nothing it created is left; a
  // participant that still contains entities is refused and left as it was.
  static DDS_ReturnCode_t deleteI(DDSDomainParticipant_impl *impl);
  // The wrapper in participant's user object; null for null and for a participant without one.
  static DDSDomainParticipant_impl *get_participant_implI(DDS_DomainParticipant *participant);
  // Taken from the complete class, so a field added below enlarges the requested area by itself.
  // The area must be reserved with this size before the participant is made, since the wrapper is
  // built inside it.
  static std::size_t get_user_object_sizeI() { return sizeof(DDSDomainParticipant_impl); }
  // A constant rather than alignof, so it can be larger than the class needs but must not be
  // smaller; the static_assert after the class holds the two together.
  static std::size_t get_user_object_alignmentI() { return 8; }
  // The record leading every callback to listener; null (record untouched) for a null listener.
  static DDS_DomainParticipantListener *fill_c_listenerI(DDSDomainParticipantListener *listener,
                                                        DDS_DomainParticipantListener *record);
  // The participant the application holds for impl; null for null. A conversion only, reading
  // nothing: a listing may meet a participant whose wrapper is still being built.
  static DDSDomainParticipant *as_application_participantI(DDSDomainParticipant_impl *impl) {
    // Converting to a non-virtual base at most adds a fixed offset, so neither the fields nor the
    // virtual table pointer are read. The virtual as_interfaceI() gives the same pointer but has
    // to read the object to be called, which rules it out for a wrapper whose constructor has not
    // finished.
    return impl != nullptr ? static_cast<DDSDomainParticipant *>(impl) : nullptr;
  }

  // Entity operations: the entity part's.
  DDSEntity_impl *get_implI() override { return this; }
  // The DDSEntity_impl:: prefix on this and the following forwarders turns virtual dispatch off.
  // Without it, enable() would find this very override and call itself without end. Overriding
  // here also gives both bases one answer, whichever of them the caller reaches the participant
  // through.
  DDS_ReturnCode_t enable() override { return DDSEntity_impl::enable(); }
  DDSStatusCondition *get_statuscondition() override { return DDSEntity_impl::get_statuscondition(); }
  DDS_StatusMask get_status_changes() override { return DDSEntity_impl::get_status_changes(); }
  DDS_InstanceHandle_t get_instance_handle() override { return DDSEntity_impl::get_instance_handle(); }
  DDS_ReturnCode_t lock() override { return DDSEntity_impl::lock(); }
  DDS_ReturnCode_t unlock() override { return DDSEntity_impl::unlock(); }

  // Implementation-side operations.
  DDSDomainParticipant *as_interfaceI() override { return this; }
  // In the _disabled family need_enable is an output: the entity is handed back not yet enabled,
  // and the flag tells the caller whether to enable it. This leaves the caller room to finish its
  // own setup first, so it must look at the flag after a successful call or the entity may stay
  // disabled.
  virtual DDSPublisher *create_publisher_disabled(DDS_Boolean *need_enable, const DDS_PublisherQos &qos,
                                                  DDSPublisherListener *listener, DDS_StatusMask mask);
  virtual DDSPublisher *create_publisher_disabled_with_profile(DDS_Boolean *need_enable, const char *library_name,
                                                               const char *profile_name,
                                                               DDSPublisherListener *listener, DDS_StatusMask mask);
  virtual DDSSubscriber *create_subscriber_disabled(DDS_Boolean *need_enable, const DDS_SubscriberQos &qos,
                                                    DDSSubscriberListener *listener, DDS_StatusMask mask);
  virtual DDSSubscriber *create_subscriber_disabled_with_profile(DDS_Boolean *need_enable, const char *library_name,
                                                                 const char *profile_name,
                                                                 DDSSubscriberListener *listener,
                                                                 DDS_StatusMask mask);
  // Takes a status mask, which the interface's get_builtin_subscriber() gives its caller no way to
  // pass.
  virtual DDSSubscriber *get_builtin_subscriberI(DDS_StatusMask mask);
  virtual DDSTopic *create_topic_disabled(DDS_Boolean *need_enable, const char *topic_name, const char *type_name,
                                          const DDS_TopicQos &qos, DDSTopicListener *listener, DDS_StatusMask mask);
  // Names its QoS by library and profile instead of passing it by value; otherwise it takes the
  // same arguments as create_topic_disabled(), including the need_enable output.
  virtual DDSTopic *create_topic_disabled_with_profile(DDS_Boolean *need_enable, const char *topic_name,
                                                       const char *type_name, const char *library_name,
                                                       const char *profile_name, DDSTopicListener *listener,
                                                       DDS_StatusMask mask);
  // Despite its name, data is a function, the key-only query, and callback is the evaluation over
  // serialized samples. The interface's register_contentfilter() has no parameters for either, nor
  // for flag.
  virtual DDS_ReturnCode_t register_contentfilterI(const char *filter_name, DDSContentFilter *contentFilter,
                                                   DDS_ContentFilterEvaluateOnSerializedFunction callback,
                                                   DDS_ContentFilterKeyOnlyQueryFunction data, DDS_Boolean flag);
  // Takes the function interface's filter record where register_contentfilterI() takes a C++
  // filter object, and has no flag argument. The two pointer types are unrelated and cannot stand
  // in for each other.
  virtual DDS_ReturnCode_t register_c_contentfilterI(const char *filter_name, const DDS_ContentFilter *contentFilter,
                                                     DDS_ContentFilterEvaluateOnSerializedFunction callback,
                                                     DDS_ContentFilterKeyOnlyQueryFunction data);

  // The participant's interface.
  DDSDomainParticipantFactory *get_participant_factory() override;
  // For this getter and the ones like it, qos is the caller's own object, filled in place. Its
  // contents should be used only when the return code is DDS_RETCODE_OK.
  DDS_ReturnCode_t get_default_datawriter_qos(DDS_DataWriterQos &qos) override;
  DDS_ReturnCode_t get_default_datawriter_qos_w_topic_name(DDS_DataWriterQos &qos, const char *topic_name) override;
  DDS_ReturnCode_t set_default_datawriter_qos(const DDS_DataWriterQos &qos) override;
  DDS_ReturnCode_t set_default_datawriter_qos_with_profile(const char *library_name,
                                                           const char *profile_name) override;
  DDS_ReturnCode_t get_default_datareader_qos(DDS_DataReaderQos &qos) override;
  DDS_ReturnCode_t get_default_datareader_qos_w_topic_name(DDS_DataReaderQos &qos, const char *topic_name) override;
  DDS_ReturnCode_t set_default_datareader_qos(const DDS_DataReaderQos &qos) override;
  DDS_ReturnCode_t set_default_datareader_qos_with_profile(const char *library_name,
                                                           const char *profile_name) override;
  DDS_ReturnCode_t get_default_flowcontroller_property(DDS_FlowControllerProperty_t &property) override;
  DDS_ReturnCode_t set_default_flowcontroller_property(const DDS_FlowControllerProperty_t &property) override;
  DDS_ReturnCode_t register_contentfilter(const char *filter_name, DDSContentFilter *contentFilter) override;
  // The result is untyped, so the caller must already know what kind of filter the name stands
  // for: registration accepts C++ filter objects as well as the function interface's records, and
  // a cast to the wrong one is undefined behaviour.
  void *lookup_contentfilter(const char *filter_name) override;
  DDS_ReturnCode_t unregister_contentfilter(const char *filter_name) override;
  const char *get_default_library() override;
  const char *get_default_profile() override;
  // Separate from get_default_library() because set_default_profile() takes a library name of its
  // own. The default profile may thus come from a different library than the one given to
  // set_default_library().
  const char *get_default_profile_library() override;
  DDS_ReturnCode_t set_default_library(const char *library_name) override;
  DDS_ReturnCode_t set_default_profile(const char *library_name, const char *profile_name) override;
  DDS_ReturnCode_t get_default_topic_qos(DDS_TopicQos &qos) override;
  DDS_ReturnCode_t get_default_topic_qos_w_topic_name(DDS_TopicQos &qos, const char *topic_name) override;
  DDS_ReturnCode_t set_default_topic_qos(const DDS_TopicQos &qos) override;
  DDS_ReturnCode_t set_default_topic_qos_with_profile(const char *library_name, const char *profile_name) override;
  DDS_ReturnCode_t get_default_publisher_qos(DDS_PublisherQos &qos) override;
  DDS_ReturnCode_t set_default_publisher_qos(const DDS_PublisherQos &qos) override;
  DDS_ReturnCode_t set_default_publisher_qos_with_profile(const char *library_name,
                                                          const char *profile_name) override;
  DDS_ReturnCode_t get_default_subscriber_qos(DDS_SubscriberQos &qos) override;
  DDS_ReturnCode_t set_default_subscriber_qos(const DDS_SubscriberQos &qos) override;
  DDS_ReturnCode_t set_default_subscriber_qos_with_profile(const char *library_name,
                                                           const char *profile_name) override;
  // By the DDS rules, mask selects the statuses that listener handles. A status left out of it is
  // offered to the enclosing entity's listener, here the participant's, which is why a participant
  // listener also has the callbacks of topics, writers and readers.
  DDSPublisher *create_publisher(const DDS_PublisherQos &qos, DDSPublisherListener *listener,
                                 DDS_StatusMask mask) override;
  DDSPublisher *create_publisher_with_profile(const char *library_name, const char *profile_name,
                                              DDSPublisherListener *listener, DDS_StatusMask mask) override;
  // DDS expects a publisher to be deleted through the participant that created it, and after the
  // writers it contains.
  DDS_ReturnCode_t delete_publisher(DDSPublisher *publisher) override;
  DDSSubscriber *create_subscriber(const DDS_SubscriberQos &qos, DDSSubscriberListener *listener,
                                   DDS_StatusMask mask) override;
  DDSSubscriber *create_subscriber_with_profile(const char *library_name, const char *profile_name,
                                                DDSSubscriberListener *listener, DDS_StatusMask mask) override;
  DDS_ReturnCode_t delete_subscriber(DDSSubscriber *subscriber) override;
  DDS_ReturnCode_t get_publishers(DDSPublisherSeq &publishers) override;
  DDS_ReturnCode_t get_subscribers(DDSSubscriberSeq &subscribers) override;
  DDSTopic *create_topic(const char *topic_name, const char *type_name, const DDS_TopicQos &qos,
                         DDSTopicListener *listener, DDS_StatusMask mask) override;
  DDSTopic *create_topic_with_profile(const char *topic_name, const char *type_name, const char *library_name,
                                      const char *profile_name, DDSTopicListener *listener,
                                      DDS_StatusMask mask) override;
  DDS_ReturnCode_t delete_topic(DDSTopic *topic) override;
  // The parameters are strings that replace the numbered placeholders in the expression. With the
  // filter "x > %0" and the single parameter "5", samples whose x is above 5 pass. The related
  // topic has to outlive the filtered one, so delete the filtered topic first.
  DDSContentFilteredTopic *create_contentfilteredtopic(const char *name, DDSTopic *related_topic,
                                                       const char *filter_expression,
                                                       const DDS_StringSeq &expression_parameters) override;
  // filter_name chooses the filter that interprets the expression. A filter of the application's
  // own must therefore be registered with this participant under that name before the call.
  DDSContentFilteredTopic *create_contentfilteredtopic_with_filter(const char *name, DDSTopic *related_topic,
                                                                   const char *filter_expression,
                                                                   const DDS_StringSeq &expression_parameters,
                                                                   const char *filter_name) override;
  DDS_ReturnCode_t delete_contentfilteredtopic(DDSContentFilteredTopic *a_contentfilteredtopic) override;
  DDSMultiTopic *create_multitopic(const char *name, const char *type_name, const char *subscription_expression,
                                   const DDS_StringSeq &expression_parameters) override;
  DDS_ReturnCode_t delete_multitopic(DDSMultiTopic *a_multitopic) override;
  // May block for up to timeout while the topic does not exist yet. By the DDS rules a topic
  // obtained here must be given back with a delete_topic() of its own, just like a created one; a
  // result of lookup_topicdescription() must not be.
  DDSTopic *find_topic(const char *topic_name, const DDS_Duration_t &timeout) override;
  DDSTopicDescription *lookup_topicdescription(const char *topic_name) override;
  DDSFlowController *create_flowcontroller(const char *name, const DDS_FlowControllerProperty_t &property) override;
  DDS_ReturnCode_t delete_flowcontroller(DDSFlowController *flowcontroller) override;
  DDSFlowController *lookup_flowcontroller(const char *name) override;
  DDSSubscriber *get_builtin_subscriber() override;
  // DDS has no call that takes back an ignore, so this and the three operations after it hold for
  // the rest of the participant's life.
  DDS_ReturnCode_t ignore_participant(const DDS_InstanceHandle_t &handle) override;
  DDS_ReturnCode_t ignore_topic(const DDS_InstanceHandle_t &handle) override;
  DDS_ReturnCode_t ignore_publication(const DDS_InstanceHandle_t &handle) override;
  DDS_ReturnCode_t ignore_subscription(const DDS_InstanceHandle_t &handle) override;
  DDS_DomainId_t get_domain_id() override;
  DDS_ReturnCode_t get_current_time(DDS_Time_t &current_time) override;
  DDS_ReturnCode_t register_durable_subscription(const DDS_EndpointGroup_t &group, const char *topic_name) override;
  DDS_ReturnCode_t delete_durable_subscription(const DDS_EndpointGroup_t &group) override;
  // Matters for writers whose liveliness is MANUAL_BY_PARTICIPANT; with automatic liveliness the
  // middleware does the asserting itself.
  DDS_ReturnCode_t assert_liveliness() override;
  DDS_ReturnCode_t resume_endpoint_discovery(const DDS_InstanceHandle_t &remote_participant_handle) override;
  // The way to empty a participant before deleteI(), which refuses one that still contains
  // entities. Pointers the application holds to the contained entities must not be used after it
  // succeeds.
  DDS_ReturnCode_t delete_contained_entities() override;
  // Yields handles only; each is then passed to get_discovered_participant_data(). A remote
  // participant can disappear between the two calls, so a failure for a handle just listed is a
  // normal case to handle.
  DDS_ReturnCode_t get_discovered_participants(DDS_InstanceHandleSeq &participant_handles) override;
  DDS_ReturnCode_t get_discovered_participant_data(DDS_ParticipantBuiltinTopicData &participant_data,
                                                   const DDS_InstanceHandle_t &participant_handle) override;
  DDS_ReturnCode_t get_discovered_topics(DDS_InstanceHandleSeq &topic_handles) override;
  DDS_ReturnCode_t get_discovered_topic_data(DDS_TopicBuiltinTopicData &topic_data,
                                             const DDS_InstanceHandle_t &topic_handle) override;
  DDS_ReturnCode_t get_publications(DDS_InstanceHandleSeq &publication_handles,
                                    DDS_Boolean include_local_endpoints) override;
  DDS_ReturnCode_t get_publication_data(DDS_PublicationBuiltinTopicData &publication_data,
                                        const DDS_InstanceHandle_t &publication_handle) override;
  DDS_ReturnCode_t get_subscriptions(DDS_InstanceHandleSeq &subscription_handles,
                                     DDS_Boolean include_local_endpoints) override;
  DDS_ReturnCode_t get_subscription_data(DDS_SubscriptionBuiltinTopicData &subscription_data,
                                         const DDS_InstanceHandle_t &subscription_handle) override;
  DDS_Boolean contains_entity(const DDS_InstanceHandle_t &a_handle) override;
  // The answer can be out of date as soon as it is returned, because another thread may register
  // the name before the caller acts on it. Code that registers only when the name is free should
  // use register_type_supportI(), which tests and registers under a single hold of the entity
  // lock.
  DDS_Boolean is_type_registered(const char *type_name) override;
  DDS_ReturnCode_t register_type(const char *type_name, const PRESTypePlugin *type_plugin, void *registration_data,
                                 DDS_Boolean record) override;
  DDS_ReturnCode_t unregister_type(const char *type_name) override;
  const DDS_TypeCode *get_typecode(const char *type_name) override;
  DDS_ReturnCode_t get_participant_protocol_status(DDS_DomainParticipantProtocolStatus &status) override;
  // Returns the record this wrapper lives in, for calls into the function interface. The caller
  // gets no ownership, and both pointers become invalid together when the participant is deleted.
  DDS_DomainParticipant *get_c_participantI() override { return participant_; }
  void start_database_interactive_shellI() override;
  DDS_ReturnCode_t set_qos(const DDS_DomainParticipantQos &qos) override;
  DDS_ReturnCode_t set_qos_with_profile(const char *library_name, const char *profile_name) override;
  DDS_ReturnCode_t get_qos(DDS_DomainParticipantQos &qos) override;
  DDS_ReturnCode_t add_peer(const char *peer_descriptor_string) override;
  DDS_ReturnCode_t remove_peer(const char *peer_descriptor_string) override;
  // The participant works with a bare pointer to the listener, so the application must keep the
  // object alive until it has been replaced here or the participant is gone.
  DDS_ReturnCode_t set_listener(DDSDomainParticipantListener *listener, DDS_StatusMask mask) override;
  DDSDomainParticipantListener *get_listener() override;
  DDSPublisher *get_implicit_publisher() override;
  DDSSubscriber *get_implicit_subscriber() override;
  DDSDataWriter *create_datawriter(DDSTopic *topic, const DDS_DataWriterQos &qos, DDSDataWriterListener *listener,
                                   DDS_StatusMask mask) override;
  DDSDataWriter *create_datawriter_with_profile(DDSTopic *topic, const char *library_name, const char *profile_name,
                                                DDSDataWriterListener *listener, DDS_StatusMask mask) override;
  DDS_ReturnCode_t delete_datawriter(DDSDataWriter *a_datawriter) override;
  DDSDataReader *create_datareader(DDSTopicDescription *topic, const DDS_DataReaderQos &qos,
                                   DDSDataReaderListener *listener, DDS_StatusMask mask) override;
  DDSDataReader *create_datareader_with_profile(DDSTopicDescription *topic, const char *library_name,
                                                const char *profile_name, DDSDataReaderListener *listener,
                                                DDS_StatusMask mask) override;
  DDS_ReturnCode_t delete_datareader(DDSDataReader *a_datareader) override;
  DDSPublisher *lookup_publisher_by_name(const char *publisher_name) override;
  DDSSubscriber *lookup_subscriber_by_name(const char *subscriber_name) override;
  DDSDataWriter *lookup_datawriter_by_name(const char *datawriter_full_name) override;
  DDSDataReader *lookup_datareader_by_name(const char *datareader_full_name) override;

  // Not part of the interface.
  // Unregisters type_name; with unregister_c clear the function interface is not told (the
  // participant is about to go). OK for a name that is not registered.
  DDS_ReturnCode_t unregister_typeI(const char *type_name, bool unregister_c);
  // Nothing releases the list by itself, because the wrapper's destructor does not run. The
  // type-support objects still recorded must be let go by an explicit call while the participant's
  // record, and so this wrapper, still exists.
  DDS_ReturnCode_t unregister_all_types();
  // A type support's registration: under one hold of the entity lock, whether the name is
  // registered yet and the registration recording it exactly when it was not; *recorded tells
  // whether the participant took the type-support object plugin names.
  DDS_ReturnCode_t register_type_supportI(const char *type_name, const PRESTypePlugin *type_plugin,
                                          bool *recorded, const char *method);
  // The topic of topic_name, created with type_name when there is none (its wrapper made then).
  DDSTopic *check_and_create_topic_if_no_existI(const char *topic_name, const char *type_name);
  // The description of topic_name, created on demand for built-in topics; with force set a topic
  // found gets its wrapper built anew (one the function interface made without a wrapper).
  DDSTopicDescription *lookup_topicdescriptionI(const char *topic_name, bool force);
  // The number of type names whose type-support objects the participant owns.
  int registered_type_countI() const { return registeredTypes_.count(); }

 private:
  DDSDomainParticipantFactory_impl *factory_;
  // The record whose user object contains this very object: a pointer back to the container, not
  // an owned resource. Deleting that record ends the storage of this field too, so deletion code
  // must copy the pointer out first if it needs it afterwards.
  DDS_DomainParticipant *participant_;
  // The one member here that owns other objects. It records type names together with the
  // type-support objects the participant took over, and *recorded from register_type_supportI()
  // tells a caller whether its object is now among them or still its own to delete.
  DDSRegisteredTypesI registeredTypes_;
};

// Guards the constant in get_user_object_alignmentI(). If a new member raised the class's
// alignment to 16, the build would stop here instead of the wrapper being placed at an address
// such as 8, which is a multiple of 8 but not of 16.
static_assert(alignof(DDSDomainParticipant_impl) <= 8, "the participant's area is aligned to 8");
