/*
 * Puts the object-interface subscriber on top of a function-interface one: the wrapper is
 * constructed inside the user object of the underlying subscriber, marked as built, and later
 * found again from the bare handle. Creation runs from createI through create_disabledI to the
 * placement new, and enabling comes last, once the wrapper exists. Readers are made by handing the
 * underlying subscriber to DDSDataReader_impl, with the profile and topic-name forms first working
 * out a QoS or a topic. Settings calls go straight to the function interface, so the wrapper keeps
 * no copy of them. The free functions and plug-in entries at the two ends translate between
 * handles and application objects.
 */
#include "object_api/pubsub/subscriber_impl.h"

#include <mutex>

#include "api/base/api_log.h"
#include "api/builtin/builtin_entities.h"
#include "api/domain/domain_participant.h"
#include "api/domain/entity.h"
#include "api/domain/participant_groups.h"
#include "api/pubsub/subscriber.h"
#include "api/pubsub/subscriber_lookup.h"
#include "korvane/dds_domain_participant_factory_profiles.h"
#include "korvane/dds_entity.h"
#include "korvane/dds_log.h"
#include "korvane/dds_participant_groups.h"
#include "korvane/dds_subscriber.h"
#include "korvane/dds_subscriber_lookup.h"
#include "korvane/dds_subscriber_settings.h"
#include "korvane/object_domain_participant.h"
#include "korvane/object_topic.h"
#include "object_api/domain/factory_plugin_support.h"
#include "object_api/domain/finalize_hooks.h"
#include "object_api/domain/group_routes.h"
#include "object_api/domain/participant_impl.h"
#include "object_api/domain/topic_impl.h"
#include "object_api/domain/wrapper_lookup.h"
#include "object_api/pubsub/data_reader_impl.h"
#include "object_api/pubsub/reader_listener_forwarding.h"
#include "object_api/pubsub/wrapper_area.h"

namespace {

using Area = WrapperArea<DDSSubscriber_impl>;

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_SUBSCRIPTION;

// Called through the function-interface listener record, so it is noexcept and catches whatever
// the listener throws: an exception leaving a noexcept function would terminate the process.
void onDataOnReaders(void *listener_data, DDS_Subscriber *subscriber) noexcept {
  DDSSubscriber *s = DDSSubscriber_impl::as_application_subscriberI(DDSSubscriber_impl::get_wrapperI(subscriber));
  // The cast from void must name exactly the class that was stored. readerRecord stores a
  // DDSSubscriberListener pointer for this record; casting to a base class directly could give a
  // wrong address.
  auto *listener = static_cast<DDSSubscriberListener *>(listener_data);
  if (s == nullptr || listener == nullptr) return;
  try {
    listener->on_data_on_readers(s);
  } catch (...) {
    korvane_reader_forwarding::logThrow("DDSSubscriberListener::on_data_on_readers");
  }
}

// The subscriber listener record: the listener data is the DDSSubscriberListener in every field.
DDS_SubscriberListener listenerRecord(DDSSubscriberListener *listener) {
  // The record starts zeroed and stays so for a null listener. The callers then pass a null
  // pointer in place of the record, so the empty record itself is not handed over.
  DDS_SubscriberListener record{};
  if (listener != nullptr) {
    // Instantiating with DDSSubscriberListener makes the reader forwarders cast the listener data
    // back to that class before they convert it to DDSDataReaderListener. onDataOnReaders and
    // get_listener rely on the same stored pointer type, so all of them must change together.
    record.as_datareaderlistener = korvane_reader_forwarding::readerRecord<DDSSubscriberListener>(listener);
    record.on_data_on_readers = &onDataOnReaders;
  }
  return record;
}

// Climbs from the subscriber handle to its participant handle, then to the participant's wrapper
// and the object the application holds. A null at either handle is passed along as a null
// implementation.
DDSDomainParticipant *participantOf(DDS_Subscriber *subscriber) {
  DDS_DomainParticipant *participant = subscriber != nullptr ? DDS_Subscriber_get_participant(subscriber) : nullptr;
  return DDSDomainParticipant_impl::as_application_participantI(
      participant != nullptr ? DDSDomainParticipant_impl::get_participant_implI(participant) : nullptr);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Binding, creation and deletion

void *DDSSubscriber_impl::operator new(std::size_t, DDS_Subscriber *subscriber) noexcept {
  // The wrapper gets no memory of its own. Because this operator is noexcept, a null result makes
  // the new expression skip the constructor and yield null, which is what the null checks after
  // each placement new test for.
  return subscriber != nullptr ? DDS_Entity_get_user_objectI(&subscriber->_entity) : nullptr;
}

DDSSubscriber_impl::DDSSubscriber_impl(DDS_Subscriber *subscriber)
    : DDSDomainEntity_impl(subscriber != nullptr ? &subscriber->_entity : nullptr), subscriber_(subscriber) {
  // The status condition reports the subscriber as the application holds it.
  get_status_condition_implI()->set_entityI(static_cast<DDSSubscriber *>(this));
}

// The size comes from the wrapper area and not from sizeof the class. The participant has to
// reserve this much in the user object before a wrapper is constructed there.
std::size_t DDSSubscriber_impl::get_user_object_sizeI() { return Area::size; }

DDSSubscriber_impl *DDSSubscriber_impl::get_wrapperI(DDS_Subscriber *subscriber) {
  // Area::built is asked in place of a plain cast, because the user object exists even when no
  // wrapper has been constructed in it. It is the counterpart of the Area::mark calls that follow
  // construction.
  return subscriber != nullptr ? Area::built(DDS_Entity_get_user_objectI(&subscriber->_entity)) : nullptr;
}

DDSSubscriber_impl *DDSSubscriber_impl::wrapI(DDS_Subscriber *subscriber) {
  if (subscriber == nullptr) return nullptr;
  // Constructs a new wrapper in the area each time it is called, without looking for an existing
  // one. For a subscriber that may already be wrapped, get_wrapperI is the call that finds the
  // wrapper.
  auto *impl = new (subscriber) DDSSubscriber_impl(subscriber);
  if (impl == nullptr) {
    DDSLog_error(SUB, "DDSSubscriber_impl::wrapI", &QEX_LOG_CREATION_FAILURE_s, "wrapper");
  }
  Area::mark(impl);
  return impl;
}

// Creates the underlying subscriber first and then its wrapper, since the wrapper lives in the
// subscriber's user object. The subscriber is left disabled, and need_enable carries the answer on
// whether the caller should enable it.
DDSSubscriber_impl *DDSSubscriber_impl::create_disabledI(DDS_DomainParticipant *participant, DDS_Boolean *need_enable,
                                                         const DDS_SubscriberQos &qos,
                                                         DDSSubscriberListener *listener, DDS_StatusMask mask) {
  static const char *const METHOD = "DDSSubscriber_impl::create_disabledI";
  const DDS_SubscriberListener record = listenerRecord(listener);
  // The listener record is passed only when there is a listener; otherwise the middleware receives
  // a null pointer together with the mask.
  DDS_Subscriber *subscriber = DDS_DomainParticipant_create_subscriber_disabledI(
      participant, need_enable, &qos, listener != nullptr ? &record : nullptr, mask);
  if (subscriber == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "subscriber");
    return nullptr;
  }
  auto *impl = new (subscriber) DDSSubscriber_impl(subscriber);
  if (impl == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "wrapper");
    // Without its wrapper the subscriber is unreachable here and would block its participant's
    // deletion: it goes again.
    DDS_DomainParticipant_delete_subscriber(participant, subscriber);
    return nullptr;
  }
  // Marking comes after the constructor has finished, so that get_wrapperI does not return an
  // object that is still being built.
  Area::mark(impl);
  return impl;
}

DDSSubscriber_impl *DDSSubscriber_impl::createI(DDS_DomainParticipant *participant, const DDS_SubscriberQos &qos,
                                                DDSSubscriberListener *listener, DDS_StatusMask mask) {
  static const char *const METHOD = "DDSSubscriber_impl::createI";
  DDS_Boolean needEnable = DDS_BOOLEAN_FALSE;
  // Creation and enabling are separate steps so that the wrapper is in place before the subscriber
  // becomes active and can deliver callbacks, which need the wrapper to find the application's
  // object.
  DDSSubscriber_impl *impl = create_disabledI(participant, &needEnable, qos, listener, mask);
  if (impl == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "subscriber");
    return nullptr;
  }
  if (needEnable && impl->enable() != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "ERROR: Failed to auto-enable entity");
    // The caller gets null and would have no handle with which to delete the subscriber, so it is
    // deleted here when enabling fails.
    deleteI(participant, impl);
    return nullptr;
  }
  return impl;
}

DDS_ReturnCode_t DDSSubscriber_impl::deleteI(DDS_DomainParticipant *participant, DDSSubscriber_impl *subscriber) {
  // Deleting null succeeds and does nothing. Otherwise the underlying subscriber is deleted and
  // its user object with it, so the wrapper pointer must not be used after a successful return; no
  // delete expression is needed for the wrapper.
  if (subscriber == nullptr) return DDS_RETCODE_OK;
  return DDS_DomainParticipant_delete_subscriber(participant, subscriber->get_c_subscriberI());
}

// What the participant asks of the subscriber's wrapper.
std::size_t DDSSubscriber_impl_get_user_object_sizeI() { return DDSSubscriber_impl::get_user_object_sizeI(); }

DDSSubscriber *DDSSubscriber_impl_createI(DDS_DomainParticipant *participant, DDS_Boolean *need_enable,
                                          const DDS_SubscriberQos &qos, DDSSubscriberListener *listener,
                                          DDS_StatusMask mask) {
  // The pointer chooses the form: with a need_enable the subscriber comes back disabled and the
  // caller must enable it when told to; with null, createI does the enabling itself and deletes
  // the subscriber if that fails.
  DDSSubscriber_impl *impl = need_enable != nullptr
                                 ? DDSSubscriber_impl::create_disabledI(participant, need_enable, qos, listener, mask)
                                 : DDSSubscriber_impl::createI(participant, qos, listener, mask);
  return DDSSubscriber_impl::as_application_subscriberI(impl);
}
DDS_ReturnCode_t DDSSubscriber_impl_deleteI(DDS_DomainParticipant *participant, DDSSubscriber *subscriber) {
  if (subscriber == nullptr) return DDS_RETCODE_OK;
  // The static_cast is unchecked, so the object must be a subscriber implemented by this class.
  // get_implI supplies the implementation pointer, because the application holds the interface
  // base, whose address may differ.
  return DDSSubscriber_impl::deleteI(participant, static_cast<DDSSubscriber_impl *>(subscriber->get_implI()));
}
DDSSubscriber *DDSSubscriber_impl_wrapI(DDS_Subscriber *subscriber) {
  // Builds the wrapper, unlike DDSSubscriber_impl_interface_ofI below, which only looks for one
  // that has already been built.
  return DDSSubscriber_impl::as_application_subscriberI(DDSSubscriber_impl::wrapI(subscriber));
}
DDSSubscriber *DDSSubscriber_impl_interface_ofI(DDS_Subscriber *subscriber) {
  return DDSSubscriber_impl::as_application_subscriberI(DDSSubscriber_impl::get_wrapperI(subscriber));
}
DDSDataReader *DDSSubscriber_impl_create_datareaderI(DDSSubscriber *subscriber, DDSTopicDescription *topic,
                                                     const DDS_DataReaderQos &qos, DDSDataReaderListener *listener,
                                                     DDS_StatusMask mask) {
  // A null subscriber yields null without a log entry; a null topic is logged by create_datareader
  // itself.
  return subscriber != nullptr ? subscriber->create_datareader(topic, qos, listener, mask) : nullptr;
}
DDSDataReader *DDSSubscriber_impl_create_datareader_with_profileI(DDSSubscriber *subscriber,
                                                                  DDSTopicDescription *topic,
                                                                  const char *library_name,
                                                                  const char *profile_name,
                                                                  DDSDataReaderListener *listener,
                                                                  DDS_StatusMask mask) {
  return subscriber != nullptr
             ? subscriber->create_datareader_with_profile(topic, library_name, profile_name, listener, mask)
             : nullptr;
}
DDS_ReturnCode_t DDSSubscriber_impl_delete_datareaderI(DDSSubscriber *subscriber, DDSDataReader *reader) {
  // The two null cases differ: a null subscriber is a bad parameter, whereas a null reader on a
  // valid subscriber counts as already deleted and returns OK.
  return subscriber != nullptr ? subscriber->delete_datareader(reader) : DDS_RETCODE_BAD_PARAMETER;
}

// ---------------------------------------------------------------------------------------------
// Readers

DDSDataReader *DDSSubscriber_impl::create_datareader(DDSTopicDescription *topic, const DDS_DataReaderQos &qos,
                                                     DDSDataReaderListener *listener, DDS_StatusMask mask) {
  if (topic == nullptr) {
    DDSLog_error(SUB, "DDSSubscriber_impl::create_datareader", &DDS_LOG_BAD_PARAMETER_s, "a_topic");
    return nullptr;
  }
  return DDSDataReader_impl::createI(subscriber_, topic, qos, listener, mask);
}

DDSDataReader *DDSSubscriber_impl::create_datareader_disabled(DDS_Boolean *need_enable, DDSTopicDescription *topic,
                                                              const DDS_DataReaderQos &qos,
                                                              DDSDataReaderListener *listener, DDS_StatusMask mask) {
  if (topic == nullptr) {
    DDSLog_error(SUB, "DDSSubscriber_impl::create_datareader_disabled", &DDS_LOG_BAD_PARAMETER_s, "a_topic");
    return nullptr;
  }
  // A caller with no interest in the flag may pass null. The answer then lands in this local and
  // is dropped, so such a caller is not told whether the reader should be enabled.
  DDS_Boolean ignored = DDS_BOOLEAN_FALSE;
  return DDSDataReader_impl::create_disabledI(subscriber_, need_enable != nullptr ? need_enable : &ignored, topic,
                                              qos, listener, mask);
}

namespace {
// The profile steps of the two profile forms; create makes the reader from the QoS found.
template <typename Create>
DDSDataReader *readerFromProfile(DDSSubscriber_impl *self, const char *method, DDSTopicDescription *topic,
                                 const char *library_name, const char *profile_name, Create create) {
  // Filled from the profile further down and passed to create only after that look-up succeeded,
  // so create does not see a QoS that was left unset.
  DDS_DataReaderQos qos;
  if (topic == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_BAD_PARAMETER_s, "a_topic");
    return nullptr;
  }
  // Without a profile name both names are replaced, even a library_name that was given, because a
  // default profile belongs with its own library. For example, library "A" with a null profile and
  // a default profile "P" in library "B" looks up "P" in "B", not in "A".
  if (profile_name == nullptr) {
    profile_name = self->get_default_profile();
    library_name = self->get_default_profile_library();
    if (profile_name == nullptr) {
      DDSLog_error(SUB, method, &DDS_LOG_CREATE_FAILURE_s, "profile");
      return nullptr;
    }
  }
  // Reached with a null library either because the caller named only a profile or because the
  // default profile has no library. Profile "P" with a null library is looked up in the
  // subscriber's default library; with no such default the call fails.
  if (library_name == nullptr) {
    library_name = self->get_default_library();
    if (library_name == nullptr) {
      DDSLog_error(SUB, method, &DDS_LOG_CREATE_FAILURE_s, "library");
      return nullptr;
    }
  }
  // The profiles are read through the participant factory, so the path goes from the subscriber to
  // its participant, to the participant's handle and to the factory. A null at one of these steps
  // leaves factory null.
  DDSDomainParticipant *participant = self->get_participant();
  DDS_DomainParticipant *cParticipant = participant != nullptr ? participant->get_c_participantI() : nullptr;
  DDS_DomainParticipantFactory *factory =
      cParticipant != nullptr ? DDS_DomainParticipant_get_participant_factoryI(cParticipant) : nullptr;
  // The null test comes first, so the profile look-up does not run without a factory. The topic's
  // name is part of the look-up, so one profile can give different QoS to readers of different
  // topics.
  if (factory == nullptr || DDS_DomainParticipantFactory_get_datareader_qos_from_profile_w_topic_name(
                                factory, &qos, library_name, profile_name, topic->get_name()) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &QEX_LOG_GET_FAILURE_s, "datareader qos from a given profile");
    return nullptr;
  }
  DDSDataReader *reader = create(qos);
  if (reader == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_CREATE_FAILURE_s, "datareader qos from a given profile");
  }
  return reader;
}
}  // namespace

DDSDataReader *DDSSubscriber_impl::create_datareader_with_profile(DDSTopicDescription *topic,
                                                                  const char *library_name,
                                                                  const char *profile_name,
                                                                  DDSDataReaderListener *listener,
                                                                  DDS_StatusMask mask) {
  // The lambda captures by reference, which is sound because readerFromProfile calls it before
  // returning and does not keep it. It goes through create_datareader, so this form and the plain
  // form create readers in the same way.
  return readerFromProfile(this, "DDSSubscriber_impl::create_datareader_with_profile", topic, library_name,
                           profile_name,
                           [&](const DDS_DataReaderQos &qos) { return create_datareader(topic, qos, listener, mask); });
}

DDSDataReader *DDSSubscriber_impl::create_datareader_disabled_with_profile(
    DDS_Boolean *need_enable, DDSTopicDescription *topic, const char *library_name, const char *profile_name,
    DDSDataReaderListener *listener, DDS_StatusMask mask) {
  return readerFromProfile(this, "DDSSubscriber_impl::create_datareader_disabled_with_profile", topic, library_name,
                           profile_name, [&](const DDS_DataReaderQos &qos) {
                             // need_enable is passed on as it came, so null keeps the meaning it
                             // has in create_datareader_disabled.
                             return create_datareader_disabled(need_enable, topic, qos, listener, mask);
                           });
}

DDSDataReader *DDSSubscriber_impl::create_datareader_for_topic_nameI(const char *caller, const char *text,
                                                                     const char *topic_name, const char *type_name,
                                                                     const DDS_DataReaderQos &qos,
                                                                     DDSDataReaderListener *listener,
                                                                     DDS_StatusMask mask) {
  if (topic_name == nullptr) {
    DDSLog_error(SUB, caller, &DDS_LOG_BAD_PARAMETER_s, "topic_name");
    return nullptr;
  }
  DDSDomainParticipant *participant = get_participant();
  // The application's participant object is turned back into its implementation by way of the
  // handle, because check_and_create_topic_if_no_existI is called on the implementation class.
  DDSDomainParticipant_impl *impl =
      participant != nullptr ? DDSDomainParticipant_impl::get_participant_implI(participant->get_c_participantI())
                             : nullptr;
  DDSTopic *topic = impl != nullptr ? impl->check_and_create_topic_if_no_existI(topic_name, type_name) : nullptr;
  if (topic == nullptr) {
    DDSLog_error(SUB, caller, &QEX_LOG_CREATION_FAILURE_s, "topic");
    return nullptr;
  }
  // create_datareader takes a topic description, so the topic is converted to that base
  // explicitly. The error below is logged under the caller's name and text, which lets several
  // callers share this method and still be told apart in the log.
  DDSDataReader *reader = create_datareader(static_cast<DDSTopicDescription *>(topic), qos, listener, mask);
  if (reader == nullptr) {
    DDSLog_error(SUB, caller, &QEX_LOG_CREATION_FAILURE_s, text);
  }
  return reader;
}

DDS_ReturnCode_t DDSSubscriber_impl::delete_datareader(DDSDataReader *reader) {
  // Null is accepted as nothing to delete. delete_datareader_and_topicI checks for null itself
  // before it comes here, since it needs a reader from which to read the topic.
  if (reader == nullptr) return DDS_RETCODE_OK;
  return DDSDataReader_impl::deleteI(subscriber_, DDSDataReader_impl::from_readerI(reader));
}

DDS_ReturnCode_t DDSSubscriber_impl::delete_datareader_and_topicI(const char *caller, const char *text,
                                                                  DDSDataReader *reader) {
  if (reader == nullptr) {
    DDSLog_error(SUB, caller, &DDS_LOG_BAD_PARAMETER_s, text);
    return DDS_RETCODE_BAD_PARAMETER;
  }
  // The topic has to be read before the reader is deleted, because afterwards the reader can no
  // longer be asked for it.
  DDSTopic *topic = DDSTopic::narrow(reader->get_topicdescription());
  const DDS_ReturnCode_t result = delete_datareader(reader);
  // The topic is left alone when the reader could not be deleted, since that reader still uses it;
  // the caller gets the reader's error code.
  if (result != DDS_RETCODE_OK) {
    DDSLog_error(SUB, caller, &QEX_LOG_DESTRUCTION_FAILURE_s, text);
    return result;
  }
  DDSDomainParticipant *participant = get_participant();
  return participant != nullptr ? participant->delete_topic(topic) : DDS_RETCODE_ERROR;
}

DDSDataReader *DDSSubscriber_impl::lookup_datareader(const char *topic_name) {
  static const char *const METHOD = "DDSSubscriber_impl::lookup_datareader";
  // Both conditions must hold: the subscriber is the built-in one and the name is that of a
  // built-in topic. The null test precedes the name check, so a null name is not passed to it.
  const bool builtinTopic = DDS_Subscriber_is_builtinI(subscriber_) && topic_name != nullptr &&
                            DDS_Builtin_is_builtin_topic_nameI(topic_name);
  // For an ordinary look-up participant stays null, and every step below that depends on it (both
  // locks and the topic look-up) is skipped. Looking up "Foo" on an application subscriber
  // therefore goes straight to the middleware with a null description.
  DDSDomainParticipant *participant = builtinTopic ? get_participant() : nullptr;
  if (builtinTopic && participant == nullptr) return nullptr;
  // A built-in reader (and its topic) is made by its first look-up: the topic's look-up, the
  // reader's, its wrapping and its enabling happen under the participant's lock, so that a
  // second thread finds the wrappers built. The middleware makes the reader under the
  // participant's enabling mutex, which enabling holds while it takes the participant's lock: it
  // is taken first here too (it is recursive).
  DDS_DomainParticipant *cParticipant = participant != nullptr ? participant->get_c_participantI() : nullptr;
  // Declared outside the condition so that the mutex stays held until the method returns, which is
  // after the participant has been unlocked. Releasing in the reverse order of locking is
  // automatic this way, also on the early return when locking fails.
  std::unique_lock<std::recursive_mutex> enabling;
  if (cParticipant != nullptr) enabling = std::unique_lock<std::recursive_mutex>(cParticipant->_enableMutex);
  DDS_Entity *participantEntity = cParticipant != nullptr ? &cParticipant->_entity : nullptr;
  if (participantEntity != nullptr && DDS_Entity_lock(participantEntity) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "ERROR: failed to lock entity");
    return nullptr;
  }
  DDSDataReader *result = nullptr;
  DDS_TopicDescription *description = nullptr;
  // Starts true so that an ordinary look-up, which has no description to find, goes on to the
  // reader look-up. For a built-in topic it becomes false when no description is found, and the
  // method then returns null after unlocking.
  bool found = true;
  if (participant != nullptr) {
    // This look-up runs under the participant's lock, and it comes before the reader's because the
    // middleware call below takes the description as an argument.
    DDSTopicDescription *topic = participant->lookup_topicdescription(topic_name);
    DDSTopicDescription_impl *impl = topic != nullptr ? topic->get_implI() : nullptr;
    description = impl != nullptr ? impl->get_c_topic_descriptionI() : nullptr;
    found = description != nullptr;
  }
  if (found) {
    DDS_Boolean created = DDS_BOOLEAN_FALSE;
    DDS_Boolean needEnable = DDS_BOOLEAN_FALSE;
    DDS_DataReader *reader =
        DDS_Subscriber_lookup_datareaderI(subscriber_, &created, &needEnable, description, topic_name);
    if (reader != nullptr) {
      // A reader that this call has just created has no wrapper yet, so initializeI builds one; an
      // existing reader already has its typed object, which is only fetched. Building a wrapper
      // for the second kind would construct over one the application may hold.
      if (created) {
        result = DDSDataReader_impl::initializeI(reader);
        // Enabling waits for the wrapper and happens while the lock is still held, so another
        // thread cannot find the reader enabled but unwrapped.
        if (result != nullptr && needEnable) {
          result->enable();
        }
      } else {
        result = DDSDataReader_impl::typed_reader_ofI(reader);
      }
    }
  }
  // A failed unlock is logged but does not change the result: the reader has been found by then
  // and is still returned.
  if (participantEntity != nullptr && DDS_Entity_unlock(participantEntity) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "ERROR: failed to unlock entity");
  }
  return result;
}

DDSDataReader *DDSSubscriber_impl::lookup_datareader_by_name(const char *datareader_name) {
  // Unlike lookup_datareader, this takes no locks and wraps nothing: it returns the typed object
  // of a reader that is already there, or null when the middleware finds no reader of that name.
  DDS_DataReader *reader = DDS_Subscriber_lookup_datareader_by_name(subscriber_, datareader_name);
  return reader != nullptr ? DDSDataReader_impl::typed_reader_ofI(reader) : nullptr;
}

// Fills the caller's sequence by walking the middleware's reader iterator between a begin and an
// end call. Once begin has succeeded, each exit path must reach the end call, so errors inside set
// result and break instead of returning.
DDS_ReturnCode_t DDSSubscriber_impl::listReadersI(const char *method, DDSDataReaderSeq &readers, bool use_masks,
                                                  DDS_SampleStateMask sample_states, DDS_ViewStateMask view_states,
                                                  DDS_InstanceStateMask instance_states) {
  // Ownership decides what happens when space runs out: a sequence that owns its buffer is
  // enlarged to fit, while one on a loaned buffer keeps its maximum and may be filled only in
  // part.
  const bool owns = readers.has_ownership();
  void *iterator = nullptr;
  DDS_Long count = 0;
  // Besides the iterator, begin delivers the number of readers, used below to enlarge the sequence
  // once up front. If begin fails there is no iteration to end, so returning directly is correct
  // here.
  if (DDS_Subscriber_begin_get_datareadersI(subscriber_, &iterator, &count) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, "DDS_Subscriber_begin_get_datareadersI");
    return DDS_RETCODE_ERROR;
  }
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  // Enlarges only when needed: with 5 readers and an owned maximum of 2 the maximum is raised to
  // 5, while a maximum of 8 is kept. The length is then set to 0, because readers are appended at
  // the current length and old entries would otherwise stay in front.
  if (owns && count > readers.maximum() && !readers.maximum(count)) {
    DDSLog_error(SUB, method, &DDS_LOG_SET_FAILURE_s, "maximum");
    result = DDS_RETCODE_ERROR;
  } else if (!readers.length(0)) {
    DDSLog_error(SUB, method, &DDS_LOG_SET_FAILURE_s, "length");
    result = DDS_RETCODE_ERROR;
  } else {
    for (;;) {
      DDS_ReturnCode_t next = DDS_RETCODE_OK;
      // With use_masks false the masks are passed as zero and the flag tells the middleware not to
      // filter by them; zero here does not mean that no state is accepted.
      DDS_DataReader *reader = DDS_Subscriber_get_next_readerI(
          subscriber_, &next, iterator, use_masks ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE,
          use_masks ? sample_states : 0, use_masks ? view_states : 0, use_masks ? instance_states : 0);
      // Null has two meanings, told apart by next: with OK the iteration has reached its end, with
      // another code the step failed and that code becomes the result.
      if (reader == nullptr) {
        if (next != DDS_RETCODE_OK) {
          DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, "DDS_Subscriber_get_next_readerI");
          result = next;
        }
        break;
      }
      const DDS_Long filled = readers.length();
      // A loaned buffer with maximum 2 and 3 readers takes the first two, then finds filled at 2
      // and stops with OUT_OF_RESOURCES, leaving those two in the sequence. With exactly 2 readers
      // the iterator returns null first and the result is OK. An owned sequence was sized from
      // count, so running out there means more readers came than were announced.
      if (filled >= readers.maximum()) {
        if (owns) {
          DDSLog_error(SUB, method, &QEX_LOG_ANY_FAILURE_s, "readerCount inconsistent with sequenceMaxLength");
          result = DDS_RETCODE_ERROR;
        } else {
          DDSLog_warning(SUB, method, &QEX_LOG_ANY_FAILURE_s, "sequence out of space");
          result = DDS_RETCODE_OUT_OF_RESOURCES;
        }
        break;
      }
      DDSDataReader *typed = DDSDataReader_impl::typed_reader_ofI(reader);
      if (typed == nullptr) {
        DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, "get_typed_datareaderI");
        result = DDS_RETCODE_ERROR;
        break;
      }
      // The length must grow before the element is written, since index filled lies outside the
      // sequence until then.
      if (!readers.length(filled + 1)) {
        DDSLog_error(SUB, method, &DDS_LOG_SET_FAILURE_s, "length");
        result = DDS_RETCODE_ERROR;
        break;
      }
      readers[filled] = typed;
    }
  }
  // Ends the iteration after success and failure alike. If ending fails, its code replaces an
  // earlier one in result, though the earlier failure has already been logged.
  const DDS_ReturnCode_t ended = DDS_Subscriber_end_get_datareadersI(subscriber_, iterator);
  if (ended != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, "DDS_Subscriber_end_get_datareadersI");
    return ended;
  }
  return result;
}

DDS_ReturnCode_t DDSSubscriber_impl::get_datareaders(DDSDataReaderSeq &readers, DDS_SampleStateMask sample_states,
                                                     DDS_ViewStateMask view_states,
                                                     DDS_InstanceStateMask instance_states) {
  static const char *const METHOD = "DDSSubscriber_impl::get_datareaders";
  // The state masks only make sense for an enabled subscriber, so this form refuses a disabled one
  // before it touches the sequence. get_all_datareaders has no such check and also lists the
  // readers of a disabled subscriber.
  if (!DDS_Entity_is_enabled(&subscriber_->_entity)) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_s, "not enabled");
    return DDS_RETCODE_NOT_ENABLED;
  }
  return listReadersI(METHOD, readers, true, sample_states, view_states, instance_states);
}

DDS_ReturnCode_t DDSSubscriber_impl::get_all_datareaders(DDSDataReaderSeq &readers) {
  // The three zeros are placeholders, because use_masks is false and listReadersI does not filter
  // by them.
  return listReadersI("DDSSubscriber_impl::get_all_datareaders", readers, false, 0, 0, 0);
}

// ---------------------------------------------------------------------------------------------
// Forwarding

DDS_ReturnCode_t DDSSubscriber_impl::get_default_datareader_qos(DDS_DataReaderQos &qos) {
  return DDS_Subscriber_get_default_datareader_qos(subscriber_, &qos);
}
DDS_ReturnCode_t DDSSubscriber_impl::get_default_datareader_qos_w_topic_name(DDS_DataReaderQos &qos,
                                                                             const char *topic_name) {
  return DDS_Subscriber_get_default_datareader_qos_w_topic_name(subscriber_, &qos, topic_name);
}
DDS_ReturnCode_t DDSSubscriber_impl::set_default_datareader_qos(const DDS_DataReaderQos &qos) {
  return DDS_Subscriber_set_default_datareader_qos(subscriber_, &qos);
}
DDS_ReturnCode_t DDSSubscriber_impl::set_default_datareader_qos_with_profile(const char *library_name,
                                                                             const char *profile_name) {
  return DDS_Subscriber_set_default_datareader_qos_with_profile(subscriber_, library_name, profile_name);
}
DDS_ReturnCode_t DDSSubscriber_impl::set_default_library(const char *library_name) {
  return DDS_Subscriber_set_default_library(subscriber_, library_name);
}
// readerFromProfile uses this as its fallback when a profile is named without a library, so
// set_default_library affects the profile forms of reader creation.
const char *DDSSubscriber_impl::get_default_library() { return DDS_Subscriber_get_default_library(subscriber_); }
DDS_ReturnCode_t DDSSubscriber_impl::set_default_profile(const char *library_name, const char *profile_name) {
  return DDS_Subscriber_set_default_profile(subscriber_, library_name, profile_name);
}
const char *DDSSubscriber_impl::get_default_profile() { return DDS_Subscriber_get_default_profile(subscriber_); }
// Read together with get_default_profile: readerFromProfile takes both when no profile is named. A
// null here is not final there, as the default library is tried next.
const char *DDSSubscriber_impl::get_default_profile_library() {
  return DDS_Subscriber_get_default_profile_library(subscriber_);
}
DDS_ReturnCode_t DDSSubscriber_impl::delete_contained_entities() {
  // The deletion is done entirely by the function interface, so typed readers the application
  // still holds from this subscriber must not be used after it succeeds.
  return DDS_Subscriber_delete_contained_entities(subscriber_);
}
DDS_ReturnCode_t DDSSubscriber_impl::begin_access() { return DDS_Subscriber_begin_access(subscriber_); }
DDS_ReturnCode_t DDSSubscriber_impl::end_access() { return DDS_Subscriber_end_access(subscriber_); }
DDS_ReturnCode_t DDSSubscriber_impl::notify_datareaders() { return DDS_Subscriber_notify_datareaders(subscriber_); }
DDSDomainParticipant *DDSSubscriber_impl::get_participant() { return participantOf(subscriber_); }
DDS_ReturnCode_t DDSSubscriber_impl::copy_from_topic_qos(DDS_DataReaderQos &datareader_qos,
                                                         const DDS_TopicQos &topic_qos) {
  return DDS_Subscriber_copy_from_topic_qos(subscriber_, &datareader_qos, &topic_qos);
}
DDS_ReturnCode_t DDSSubscriber_impl::set_qos(const DDS_SubscriberQos &qos) {
  return DDS_Subscriber_set_qos(subscriber_, &qos);
}
DDS_ReturnCode_t DDSSubscriber_impl::set_qos_with_profile(const char *library_name, const char *profile_name) {
  return DDS_Subscriber_set_qos_with_profile(subscriber_, library_name, profile_name);
}
DDS_ReturnCode_t DDSSubscriber_impl::get_qos(DDS_SubscriberQos &qos) {
  return DDS_Subscriber_get_qos(subscriber_, &qos);
}
DDS_ReturnCode_t DDSSubscriber_impl::set_listener(DDSSubscriberListener *listener, DDS_StatusMask mask) {
  // Builds the same kind of record as create_disabledI, so callbacks are forwarded alike whether
  // the listener was given at creation or later. A null listener is passed as a null pointer
  // together with the mask.
  const DDS_SubscriberListener record = listenerRecord(listener);
  return DDS_Subscriber_set_listener(subscriber_, listener != nullptr ? &record : nullptr, mask);
}
DDSSubscriberListener *DDSSubscriber_impl::get_listener() {
  // Zeroed first, so a look-up that leaves the record untouched gives a null listener.
  DDS_SubscriberListener record{};
  if (DDS_Subscriber_get_listenerX(subscriber_, &record) != DDS_RETCODE_OK) return nullptr;
  // The application's own listener comes back out of the reader part of the record, where
  // listenerRecord put it. The cast names the class stored there, just as in onDataOnReaders.
  return static_cast<DDSSubscriberListener *>(record.as_datareaderlistener.listener_data);
}

// ---------------------------------------------------------------------------------------------
// The plug-in entries of configured subscribers and readers

DDS_Subscriber *DDSFactoryPluginSupport::createSubscriber(DDS_DomainParticipant *participant,
                                                          const DDS_SubscriberQos *qos,
                                                          const DDS_SubscriberListener *, DDS_StatusMask mask) {
  static const char *const METHOD = "DDSFactoryPluginSupport::createSubscriber";
  constexpr uint32_t DOMAIN = DDS_SUBMODULE_MASK_DOMAIN;
  DDSDomainParticipant *wrapper = DDSFactoryPluginSupport_participant_ofI(participant, METHOD);
  if (wrapper == nullptr) return nullptr;
  // The listener record of the plug-in call is not used: the subscriber is created with a null
  // listener and the given mask. A null qos skips creation and is reported as a creation failure.
  DDSSubscriber *subscriber = qos != nullptr ? wrapper->create_subscriber(*qos, nullptr, mask) : nullptr;
  if (subscriber == nullptr) {
    DDSLog_error(DOMAIN, METHOD, &DDS_LOG_CREATE_FAILURE_s, "Subscriber");
    return nullptr;
  }
  // The subscriber was made through the participant's wrapper, yet the caller expects a
  // function-interface handle. createDataReader later gets from such a handle back to the wrapper.
  return subscriber->get_c_subscriberI();
}

DDS_Subscriber *DDSFactoryPluginSupport::getImplicitSubscriber(DDS_DomainParticipant *participant) {
  static const char *const METHOD = "DDSFactoryPluginSupport::getImplicitSubscriber";
  constexpr uint32_t DOMAIN = DDS_SUBMODULE_MASK_DOMAIN;
  DDSDomainParticipant *wrapper = DDSFactoryPluginSupport_participant_ofI(participant, METHOD);
  if (wrapper == nullptr) return nullptr;
  // The participant supplies its implicit subscriber without any settings from here; null is
  // logged as a creation failure, since the look-up may have had to make it.
  DDSSubscriber *subscriber = wrapper->get_implicit_subscriber();
  if (subscriber == nullptr) {
    DDSLog_error(DOMAIN, METHOD, &DDS_LOG_CREATE_FAILURE_s, "Subscriber");
    return nullptr;
  }
  return subscriber->get_c_subscriberI();
}

DDS_DataReader *DDSFactoryPluginSupport::createDataReader(DDS_Subscriber *subscriber, DDS_TopicDescription *topic,
                                                          const DDS_DataReaderQos *qos,
                                                          const DDS_DataReaderListener *, DDS_StatusMask mask) {
  static const char *const METHOD = "DDSFactoryPluginSupport::createDataReader";
  constexpr uint32_t DOMAIN = DDS_SUBMODULE_MASK_DOMAIN;
  // The reader must be created through the object interface to get its typed object, so a
  // subscriber handle without a wrapper is refused before the topic is examined.
  DDSSubscriber *wrapper = DDSSubscriber_impl_interface_ofI(subscriber);
  if (wrapper == nullptr) {
    DDSLog_error(DOMAIN, METHOD, &DDS_LOG_GET_FAILURE_s, "Subscriber");
    return nullptr;
  }
  // Works from a topic description and not from a topic, matching create_datareader, which accepts
  // any description. The implementation is found first and then converted to the object the
  // application holds, each step with its own log text.
  DDSTopicDescription_impl *description = DDSTopicDescription_impl::from_c_descriptionI(topic);
  if (description == nullptr) {
    DDSLog_error(DOMAIN, METHOD, &DDS_LOG_GET_FAILURE_s, "TopicDescription_Impl");
    return nullptr;
  }
  DDSTopicDescription *application = DDSTopicDescription_impl::as_application_descriptionI(description);
  if (application == nullptr) {
    DDSLog_error(DOMAIN, METHOD, &DDS_LOG_GET_FAILURE_s, "Topic");
    return nullptr;
  }
  // A null qos is treated as a failed creation, and the listener argument is replaced by null as
  // in createSubscriber.
  DDSDataReader *reader = qos != nullptr ? wrapper->create_datareader(application, *qos, nullptr, mask) : nullptr;
  if (reader == nullptr) {
    DDSLog_error(DOMAIN, METHOD, &DDS_LOG_CREATE_FAILURE_s, "DataReader");
    return nullptr;
  }
  return reader->get_c_datareaderI();
}
