/*
 * Implements the publisher wrapper, an object built inside the user object area of a
 * function-interface publisher, and the free functions through which the participant reaches it.
 * Creation makes the function-interface publisher first, then wrapI constructs the wrapper in its
 * area and marks that area; later lookups find the wrapper by the mark, and finalizeI clears it.
 * Writers made from a QoS, a profile or a topic name all end in DDSDataWriter_impl, and lookups
 * turn function-interface writers back into typed ones. The other operations forward to
 * publisher_, passing references on as pointers.
 */
#include "object_api/pubsub/publisher_impl.h"

#include "api/base/api_log.h"
#include "api/domain/entity.h"
#include "api/domain/participant_groups.h"
#include "api/pubsub/publisher.h"
#include "korvane/dds_domain_participant_factory_profiles.h"
#include "korvane/dds_log.h"
#include "korvane/dds_participant_groups.h"
#include "korvane/dds_publisher.h"
#include "korvane/dds_publisher_settings.h"
#include "korvane/object_domain_participant.h"
#include "object_api/domain/finalize_hooks.h"
#include "object_api/domain/group_routes.h"
#include "object_api/domain/participant_impl.h"
#include "object_api/domain/topic_impl.h"
#include "object_api/domain/wrapper_lookup.h"
#include "object_api/pubsub/data_writer_impl.h"
#include "object_api/pubsub/wrapper_area.h"

namespace {

using Area = WrapperArea<DDSPublisher_impl>;

// The submodule under which every message of this code is logged.
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_PUBLICATION;

// Only the writer part of the record is filled; whatever else it holds stays zero. get_listener
// builds the same record again to recognise its own listeners, so both must keep using this
// function.
DDS_PublisherListener listenerRecord(DDSPublisherListener *listener) {
  DDS_PublisherListener record{};
  record.as_datawriterlistener = DDSDataWriter_impl::publisher_listener_recordI(listener);
  return record;
}

// The typed writer of a function-interface writer; null when it has none.
DDSDataWriter *typedWriterOf(DDS_DataWriter *writer) {
  // Null passes through both steps, so a lookup result can be handed in unchecked. A writer the
  // function interface made by itself has no wrapper and gives null too.
  return DDSDataWriter_impl::typed_writer_ofI(DDSDataWriter_impl::get_wrapperI(writer));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// What the participant reaches the publisher's wrapper through

std::size_t DDSPublisher_impl_get_user_object_sizeI() { return DDSPublisher_impl::get_user_object_sizeI(); }

// need_enable chooses who enables the publisher. With null it is enabled here when the flag from
// its creation asks for it; otherwise it comes back disabled, the flag goes to the caller, and
// enabling is the caller's task.
DDSPublisher *DDSPublisher_impl_createI(DDS_DomainParticipant *participant, DDS_Boolean *need_enable,
                                        const DDS_PublisherQos &qos, DDSPublisherListener *listener,
                                        DDS_StatusMask mask) {
  return DDSPublisher_impl::as_application_publisherI(
      need_enable == nullptr ? DDSPublisher_impl::createI(participant, qos, listener, mask)
                             : DDSPublisher_impl::create_disabledI(participant, need_enable, qos, listener, mask));
}
// Returns OK with nothing deleted both for null and for a publisher that has no DDSPublisher_impl
// behind it. Only a wrapper found by from_publisherI reaches the participant's delete.
DDS_ReturnCode_t DDSPublisher_impl_deleteI(DDS_DomainParticipant *participant, DDSPublisher *publisher) {
  if (publisher == nullptr) return DDS_RETCODE_OK;
  DDSPublisher_impl *impl = DDSPublisher_impl::from_publisherI(publisher);
  if (impl == nullptr) return DDS_RETCODE_OK;
  return DDSPublisher_impl::deleteI(participant, impl);
}
// Builds a new wrapper in the publisher's area, whereas DDSPublisher_impl_interface_ofI below only
// finds one that is already there.
DDSPublisher *DDSPublisher_impl_wrapI(DDS_Publisher *publisher) {
  return DDSPublisher_impl::as_application_publisherI(DDSPublisher_impl::wrapI(publisher));
}
DDSPublisher *DDSPublisher_impl_interface_ofI(DDS_Publisher *publisher) {
  return DDSPublisher_impl::as_application_publisherI(DDSPublisher_impl::get_wrapperI(publisher));
}
// The writer functions here go through the application's interface object, so the checks and
// logging are those of the methods. They add only the null test of publisher: the create forms
// answer null, the delete form BAD_PARAMETER.
DDSDataWriter *DDSPublisher_impl_create_datawriterI(DDSPublisher *publisher, DDSTopic *topic,
                                                    const DDS_DataWriterQos &qos, DDSDataWriterListener *listener,
                                                    DDS_StatusMask mask) {
  return publisher != nullptr ? publisher->create_datawriter(topic, qos, listener, mask) : nullptr;
}
DDSDataWriter *DDSPublisher_impl_create_datawriter_with_profileI(DDSPublisher *publisher, DDSTopic *topic,
                                                                 const char *library_name, const char *profile_name,
                                                                 DDSDataWriterListener *listener,
                                                                 DDS_StatusMask mask) {
  return publisher != nullptr
             ? publisher->create_datawriter_with_profile(topic, library_name, profile_name, listener, mask)
             : nullptr;
}
DDS_ReturnCode_t DDSPublisher_impl_delete_datawriterI(DDSPublisher *publisher, DDSDataWriter *writer) {
  return publisher != nullptr ? publisher->delete_datawriter(writer) : DDS_RETCODE_BAD_PARAMETER;
}
void DDSPublisher_impl_finalizeI(void *listener_data, void *user_object, REDAWorker *worker) {
  DDSPublisher_impl::finalizeI(listener_data, user_object, worker);
}

// ---------------------------------------------------------------------------------------------
// Placement, creation and deletion

void *DDSPublisher_impl::operator new(std::size_t, DDS_Publisher *publisher) noexcept {
  // No memory is allocated: the result is the area inside the publisher's record. As the operator
  // is noexcept, a null result makes the new expression skip the constructor and yield null, which
  // create_disabledI relies on to notice a missing area.
  return publisher != nullptr ? DDS_Entity_get_user_objectI(&publisher->_entity) : nullptr;
}

// The base class works on the entity part of the same record, so both pointers are valid only as
// long as the function-interface publisher exists.
DDSPublisher_impl::DDSPublisher_impl(DDS_Publisher *publisher)
    : DDSDomainEntity_impl(publisher != nullptr ? &publisher->_entity : nullptr), publisher_(publisher) {}

// The size comes from Area and not from sizeof, because the area has to hold the mark as well as
// the wrapper.
std::size_t DDSPublisher_impl::get_user_object_sizeI() { return Area::size; }

// The mark is checked before the area is read as a wrapper. A publisher whose area was never
// marked, or was cleared by finalizeI, gives null instead of a pointer to unbuilt memory.
DDSPublisher_impl *DDSPublisher_impl::get_wrapperI(DDS_Publisher *publisher) {
  return publisher != nullptr ? Area::built(DDS_Entity_get_user_objectI(&publisher->_entity)) : nullptr;
}

// The cast is checked at run time because the argument may be any implementation of the interface;
// one with another class behind it gives null.
DDSPublisher_impl *DDSPublisher_impl::from_publisherI(DDSPublisher *publisher) {
  return publisher != nullptr ? dynamic_cast<DDSPublisher_impl *>(publisher->get_implI()) : nullptr;
}

// Expects an area with no wrapper in it: the object is constructed without a look at the mark.
// Marking comes after construction, so that get_wrapperI cannot find a half-built wrapper.
DDSPublisher_impl *DDSPublisher_impl::wrapI(DDS_Publisher *publisher) {
  if (publisher == nullptr) return nullptr;
  DDSPublisher_impl *wrapper = new (publisher) DDSPublisher_impl(publisher);
  Area::mark(wrapper);
  return wrapper;
}

DDSPublisher_impl *DDSPublisher_impl::create_disabledI(DDS_DomainParticipant *participant, DDS_Boolean *need_enable,
                                                       const DDS_PublisherQos &qos, DDSPublisherListener *listener,
                                                       DDS_StatusMask mask) {
  static const char *const METHOD = "DDSPublisher_impl::create_disabledI";
  // The record is a local that lasts only for this call. Without a listener a null pointer is
  // passed below, not a record full of zeros.
  const DDS_PublisherListener record = listenerRecord(listener);
  DDS_Publisher *publisher = DDS_DomainParticipant_create_publisher_disabledI(
      participant, need_enable, &qos, listener != nullptr ? &record : nullptr, mask);
  if (publisher == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "publisher");
    return nullptr;
  }
  DDSPublisher_impl *wrapper = wrapI(publisher);
  if (wrapper == nullptr) {
    // No area for the wrapper: the publisher would be unreachable, so it goes again.
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "publisher user object");
    // wrapper is still null here, so after this rollback the return below reports the failure to
    // the caller.
    DDS_DomainParticipant_delete_publisher(participant, publisher);
  }
  return wrapper;
}

DDSPublisher_impl *DDSPublisher_impl::createI(DDS_DomainParticipant *participant, const DDS_PublisherQos &qos,
                                              DDSPublisherListener *listener, DDS_StatusMask mask) {
  static const char *const METHOD = "DDSPublisher_impl::createI";
  // Starts as false, so a publisher is enabled only when its creation asks for it.
  DDS_Boolean needEnable = DDS_BOOLEAN_FALSE;
  DDSPublisher_impl *publisher = create_disabledI(participant, &needEnable, qos, listener, mask);
  if (publisher == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "publisher");
    return nullptr;
  }
  // Enabling waits until the wrapper stands, since it goes through the wrapper's own enable. If it
  // fails, the publisher is deleted again and the caller gets null, never a publisher left
  // disabled by a failed enable.
  if (needEnable && publisher->enable() != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "ERROR: Failed to auto-enable entity");
    deleteI(participant, publisher);
    return nullptr;
  }
  return publisher;
}

// A null wrapper is passed on as a null publisher, so the return code for it is the participant's.
// After success the wrapper's memory has gone with the record and the pointer must not be used.
DDS_ReturnCode_t DDSPublisher_impl::deleteI(DDS_DomainParticipant *participant, DDSPublisher_impl *publisher) {
  return DDS_DomainParticipant_delete_publisher(participant, publisher != nullptr ? publisher->publisher_ : nullptr);
}

// The hook's listener data and worker are not needed. An area that holds no wrapper, as with a
// publisher that was never wrapped, is left untouched.
void DDSPublisher_impl::finalizeI(void *, void *user_object, REDAWorker *) {
  if (Area::built(user_object) != nullptr) Area::clear(user_object);
}

// ---------------------------------------------------------------------------------------------
// Writers

DDSDataWriter *DDSPublisher_impl::create_datawriter(DDSTopic *topic, const DDS_DataWriterQos &qos,
                                                    DDSDataWriterListener *listener, DDS_StatusMask mask) {
  // The topic is checked here; qos, listener and mask go on as they are. The new writer may
  // already be enabled on return, in contrast to the disabled form below.
  DDSLog_checkParameter(SUB, "DDSPublisher_impl::create_datawriter", topic == nullptr, "a_topic", return nullptr);
  return DDSDataWriter_impl::createI(publisher_, topic, qos, listener, mask);
}

DDSDataWriter *DDSPublisher_impl::create_datawriter_disabled(DDS_Boolean *need_enable, DDSTopic *topic,
                                                             const DDS_DataWriterQos &qos,
                                                             DDSDataWriterListener *listener, DDS_StatusMask mask) {
  DDSLog_checkParameter(SUB, "DDSPublisher_impl::create_datawriter_disabled", topic == nullptr, "a_topic",
                        return nullptr);
  // Stands in for a null need_enable, so create_disabledI has a place to write its answer. The
  // answer is then lost, and such a caller has to know by itself whether to enable the writer.
  DDS_Boolean ignored = DDS_BOOLEAN_FALSE;
  return DDSDataWriter_impl::create_disabledI(publisher_, need_enable != nullptr ? need_enable : &ignored, topic, qos,
                                              listener, mask);
}

namespace {
// The profile steps of both profile forms; create makes the writer from the QoS read.
template <typename Create>
DDSDataWriter *writerFromProfile(DDSPublisher_impl *self, DDSTopic *topic, const char *library_name,
                                 const char *profile_name, const char *method, Create create) {
  DDS_DataWriterQos qos;
  DDSLog_checkParameter(SUB, method, topic == nullptr, "a_topic", return nullptr);
  // A missing profile replaces the library too, even one the caller gave, because the default
  // profile is only meaningful with its own library. For example, library "A" with a null profile,
  // while the default is profile "P" of library "L", reads "P" from "L".
  if (profile_name == nullptr) {
    profile_name = self->get_default_profile();
    library_name = self->get_default_profile_library();
  }
  // Still null means that the caller gave no profile and the publisher has no default one.
  if (profile_name == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_CREATE_FAILURE_s, "profile");
    return nullptr;
  }
  // Reached with a null library in two cases: the caller named a profile without a library, or the
  // default profile came without one. In both the publisher's default library is used.
  if (library_name == nullptr) {
    library_name = self->get_default_library();
    if (library_name == nullptr) {
      DDSLog_error(SUB, method, &DDS_LOG_CREATE_FAILURE_s, "library");
      return nullptr;
    }
  }
  // The profile is read through the participant's factory. The topic's name takes part in the
  // lookup, which is why topic had to be checked before this point.
  DDS_DomainParticipant *participant = DDS_Publisher_get_participant(self->get_c_publisherI());
  if (DDS_DomainParticipantFactory_get_datawriter_qos_from_profile_w_topic_name(
          participant != nullptr ? DDS_DomainParticipant_get_participant_factoryI(participant) : nullptr, &qos,
          library_name, profile_name, topic->get_name()) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &QEX_LOG_GET_FAILURE_s, "datawriter qos from a given profile");
    return nullptr;
  }
  // The QoS is a local of this function, so create must be finished with the reference when it
  // returns.
  DDSDataWriter *writer = create(qos);
  if (writer == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_CREATE_FAILURE_s, "datawriter qos from a given profile");
  }
  return writer;
}
}  // namespace

DDSDataWriter *DDSPublisher_impl::create_datawriter_with_profile(DDSTopic *topic, const char *library_name,
                                                                 const char *profile_name,
                                                                 DDSDataWriterListener *listener,
                                                                 DDS_StatusMask mask) {
  // The lambda captures by reference, which holds because writerFromProfile calls it before
  // returning and does not keep it.
  return writerFromProfile(this, topic, library_name, profile_name, "DDSPublisher_impl::create_datawriter_with_profile",
                           [&](const DDS_DataWriterQos &qos) {
                             // The qualified name binds the call to this class's version, even if
                             // a derived class overrides create_datawriter.
                             return DDSPublisher_impl::create_datawriter(topic, qos, listener, mask);
                           });
}

DDSDataWriter *DDSPublisher_impl::create_datawriter_disabled_with_profile(DDS_Boolean *need_enable, DDSTopic *topic,
                                                                          const char *library_name,
                                                                          const char *profile_name,
                                                                          DDSDataWriterListener *listener,
                                                                          DDS_StatusMask mask) {
  return writerFromProfile(this, topic, library_name, profile_name,
                           "DDSPublisher_impl::create_datawriter_disabled_with_profile",
                           [&](const DDS_DataWriterQos &qos) {
                             // need_enable is handed on even when null; create_datawriter_disabled
                             // puts its own flag in place of it. The qualified name again rules
                             // out an override.
                             return DDSPublisher_impl::create_datawriter_disabled(need_enable, topic, qos, listener,
                                                                                  mask);
                           });
}

// Finds or creates the topic by name, then makes the writer on it. caller and entity serve only
// the log, so that messages name the operation the application called and not this helper.
DDSDataWriter *DDSPublisher_impl::create_datawriter_for_topic_nameI(const char *caller, const char *entity,
                                                                    const char *topic_name, const char *type_name,
                                                                    const DDS_DataWriterQos &qos,
                                                                    DDSDataWriterListener *listener,
                                                                    DDS_StatusMask mask) {
  DDSLog_checkParameter(SUB, caller, topic_name == nullptr, "topic_name", return nullptr);
  // A publisher whose participant has no wrapper cannot supply a topic; it ends in the same topic
  // error below as a failed creation.
  DDSDomainParticipant_impl *participant =
      DDSDomainParticipant_impl::get_participant_implI(DDS_Publisher_get_participant(publisher_));
  DDSTopic *topic =
      participant != nullptr ? participant->check_and_create_topic_if_no_existI(topic_name, type_name) : nullptr;
  if (topic == nullptr) {
    DDSLog_error(SUB, caller, &QEX_LOG_CREATION_FAILURE_s, "topic");
    return nullptr;
  }
  DDSDataWriter *writer = create_datawriter(topic, qos, listener, mask);
  if (writer == nullptr) {
    DDSLog_error(SUB, caller, &QEX_LOG_CREATION_FAILURE_s, entity);
  }
  return writer;
}

// Null is an error here, unlike in delete_datawriter, since without a writer there is no topic to
// find. The writer goes first, and if that fails the topic is not touched.
DDS_ReturnCode_t DDSPublisher_impl::delete_datawriter_and_topicI(const char *caller, const char *entity,
                                                                 DDSDataWriter *writer) {
  if (writer == nullptr) {
    DDSLog_error(SUB, caller, &DDS_LOG_BAD_PARAMETER_s, entity);
    return DDS_RETCODE_BAD_PARAMETER;
  }
  // Read before the deletion: afterwards the writer object is gone and can no longer be asked for
  // its topic.
  DDSTopic *topic = writer->get_topic();
  const DDS_ReturnCode_t result = delete_datawriter(writer);
  if (result != DDS_RETCODE_OK) {
    DDSLog_error(SUB, caller, &QEX_LOG_DESTRUCTION_FAILURE_s, entity);
    return result;
  }
  DDSDomainParticipant *participant = get_participant();
  // At this point the writer is already deleted, so an error from here concerns the topic alone
  // and the call must not be repeated with the same writer.
  return participant != nullptr ? participant->delete_topic(topic) : DDS_RETCODE_ERROR;
}

// Null counts as nothing to do, but a writer that is not of this interface is a bad parameter. The
// typed writer is not deleted here; the writer's finalize hook does that, after which the
// application's pointer is invalid.
DDS_ReturnCode_t DDSPublisher_impl::delete_datawriter(DDSDataWriter *writer) {
  if (writer == nullptr) return DDS_RETCODE_OK;
  DDSDataWriter_impl *impl = DDSDataWriter_impl::from_writerI(writer);
  if (impl == nullptr) {
    DDSLog_error(SUB, "DDSPublisher_impl::delete_datawriter", &DDS_LOG_BAD_PARAMETER_s, "a_datawriter");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  return DDS_Publisher_delete_datawriter(publisher_, impl->get_c_datawriterI());
}

// Null means either that no such writer was found or that the one found has no wrapper.
DDSDataWriter *DDSPublisher_impl::lookup_datawriter(const char *topic_name) {
  return typedWriterOf(DDS_Publisher_lookup_datawriter(publisher_, topic_name));
}
DDSDataWriter *DDSPublisher_impl::lookup_datawriter_by_name(const char *datawriter_name) {
  return typedWriterOf(DDS_Publisher_lookup_datawriter_by_name(publisher_, datawriter_name));
}

// Fills the sequence with the typed writers. A sequence that owns its buffer is grown to fit,
// while a loaned one is filled as far as it goes. On an error during the walk, the writers stored
// so far stay in the sequence.
DDS_ReturnCode_t DDSPublisher_impl::get_all_datawriters(DDSDataWriterSeq &writers) {
  static const char *const METHOD = "DDSPublisher_impl::get_all_datawriters";
  const bool owned = DDSDataWriterSeq_has_ownership(&writers) != DDS_BOOLEAN_FALSE;
  DDS_Long maximum = DDSDataWriterSeq_get_maximum(&writers);
  // Stays an error unless the walk sets something else, so the failing branches below need only
  // log and leave.
  DDS_ReturnCode_t result = DDS_RETCODE_ERROR;
  REDACursor *iterator = nullptr;
  DDS_Long count = 0;
  // The publisher's writers stay locked from the count to the end of the walk; no function-
  // interface operation ever sees the sequence, whose buffer comes from array new.
  if (DDS_Publisher_begin_get_datawritersI(publisher_, &iterator, &count) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "DDS_Publisher_begin_get_datawritersI");
  } else if (owned && count > maximum && !DDSDataWriterSeq_set_maximum(&writers, count)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "maximum");
  } else if (maximum = DDSDataWriterSeq_get_maximum(&writers), !DDSDataWriterSeq_set_length(&writers, 0)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "length");
  } else {
    // maximum was read again after any growth, so it is the real capacity here. With a capacity of
    // 5 and 3 writers an owned buffer is kept as it is; with a capacity of 2 it is first grown to
    // 3.
    for (DDS_Long index = 0;; ++index) {
      DDS_ReturnCode_t rc = DDS_RETCODE_OK;
      DDS_DataWriter *writer = DDS_Publisher_get_next_writerI(publisher_, &rc, iterator);
      // Null ends the walk, and only rc tells a normal end from a failure. This test comes before
      // the capacity test, so a loaned sequence of 2 with exactly 2 writers ends with OK.
      if (writer == nullptr) {
        if (rc != DDS_RETCODE_OK) {
          DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "DDS_Publisher_get_next_writerI");
          result = rc;
        } else {
          result = DDS_RETCODE_OK;
        }
        break;
      }
      // An owned buffer was sized from the count, so running over it means that the walk and the
      // count disagree, which is an error. For a loaned one it is an expected shortage: with room
      // for 2 and 3 writers, two are stored and the result is OUT_OF_RESOURCES.
      if (index >= maximum) {
        if (owned) {
          DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "writerCount inconsistent with sequenceMaxLength");
        } else {
          DDSLog_warning(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "sequence out of space");
          result = DDS_RETCODE_OUT_OF_RESOURCES;
        }
        break;
      }
      // A writer the function interface made by itself has no typed object, and it stops the walk
      // with an error; it is not skipped.
      DDSDataWriter *typed = typedWriterOf(writer);
      if (typed == nullptr) {
        DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "get_typed_datawriterI");
        break;
      }
      // The length grows one step ahead of the store, so the slot lies within the sequence when
      // its reference is taken. Index 0 needs length 1. It also keeps the length equal to the
      // number of writers stored.
      if (!DDSDataWriterSeq_set_length(&writers, index + 1)) {
        DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "length");
        break;
      }
      *DDSDataWriterSeq_get_reference(&writers, index) = typed;
    }
  }
  // Reached from every branch above, so no early return may be added before it, or the writers
  // would stay locked. A failure here outranks the result of the walk.
  const DDS_ReturnCode_t ended = DDS_Publisher_end_get_datawritersI(publisher_, iterator);
  if (ended != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "DDS_Publisher_end_get_datawritersI");
    return ended;
  }
  return result;
}

// ---------------------------------------------------------------------------------------------
// Forwarded operations

DDS_ReturnCode_t DDSPublisher_impl::get_default_datawriter_qos(DDS_DataWriterQos &qos) {
  // The forwarding methods from here on add no checks or logging; the return code is that of the
  // function-interface call.
  return DDS_Publisher_get_default_datawriter_qos(publisher_, &qos);
}
DDS_ReturnCode_t DDSPublisher_impl::get_default_datawriter_qos_w_topic_name(DDS_DataWriterQos &qos,
                                                                            const char *topic_name) {
  return DDS_Publisher_get_default_datawriter_qos_w_topic_name(publisher_, &qos, topic_name);
}
DDS_ReturnCode_t DDSPublisher_impl::set_default_datawriter_qos(const DDS_DataWriterQos &qos) {
  return DDS_Publisher_set_default_datawriter_qos(publisher_, &qos);
}
DDS_ReturnCode_t DDSPublisher_impl::set_default_datawriter_qos_with_profile(const char *library_name,
                                                                            const char *profile_name) {
  return DDS_Publisher_set_default_datawriter_qos_with_profile(publisher_, library_name, profile_name);
}
DDS_ReturnCode_t DDSPublisher_impl::set_default_library(const char *library_name) {
  return DDS_Publisher_set_default_library(publisher_, library_name);
}
const char *DDSPublisher_impl::get_default_library() { return DDS_Publisher_get_default_library(publisher_); }
DDS_ReturnCode_t DDSPublisher_impl::set_default_profile(const char *library_name, const char *profile_name) {
  return DDS_Publisher_set_default_profile(publisher_, library_name, profile_name);
}
const char *DDSPublisher_impl::get_default_profile() { return DDS_Publisher_get_default_profile(publisher_); }
// Belongs to get_default_profile and may differ from get_default_library, which writerFromProfile
// uses only when this one gives nothing.
const char *DDSPublisher_impl::get_default_profile_library() {
  return DDS_Publisher_get_default_profile_library(publisher_);
}
DDS_ReturnCode_t DDSPublisher_impl::suspend_publications() { return DDS_Publisher_suspend_publications(publisher_); }
DDS_ReturnCode_t DDSPublisher_impl::resume_publications() { return DDS_Publisher_resume_publications(publisher_); }
DDS_ReturnCode_t DDSPublisher_impl::begin_coherent_changes() {
  return DDS_Publisher_begin_coherent_changes(publisher_);
}
DDS_ReturnCode_t DDSPublisher_impl::end_coherent_changes() { return DDS_Publisher_end_coherent_changes(publisher_); }
DDSDomainParticipant *DDSPublisher_impl::get_participant() {
  // The participant's user object is its wrapper.
  return DDSDomainParticipant_impl::as_application_participantI(
      DDSDomainParticipant_impl::get_participant_implI(DDS_Publisher_get_participant(publisher_)));
}
// Writers deleted this way do not pass through delete_datawriter. Their typed objects go with the
// writer finalize hook, so writer pointers the application still holds become invalid.
DDS_ReturnCode_t DDSPublisher_impl::delete_contained_entities() {
  return DDS_Publisher_delete_contained_entities(publisher_);
}
DDS_ReturnCode_t DDSPublisher_impl::copy_from_topic_qos(DDS_DataWriterQos &datawriter_qos,
                                                        const DDS_TopicQos &topic_qos) {
  return DDS_Publisher_copy_from_topic_qos(publisher_, &datawriter_qos, &topic_qos);
}
DDS_ReturnCode_t DDSPublisher_impl::wait_for_acknowledgments(const DDS_Duration_t &max_wait) {
  return DDS_Publisher_wait_for_acknowledgments(publisher_, &max_wait);
}
DDS_ReturnCode_t DDSPublisher_impl::wait_for_asynchronous_publishing(const DDS_Duration_t &max_wait) {
  return DDS_Publisher_wait_for_asynchronous_publishing(publisher_, &max_wait);
}
DDS_ReturnCode_t DDSPublisher_impl::set_qos(const DDS_PublisherQos &qos) { return DDS_Publisher_set_qos(publisher_, &qos); }
DDS_ReturnCode_t DDSPublisher_impl::set_qos_with_profile(const char *library_name, const char *profile_name) {
  return DDS_Publisher_set_qos_with_profile(publisher_, library_name, profile_name);
}
DDS_ReturnCode_t DDSPublisher_impl::get_qos(DDS_PublisherQos &qos) { return DDS_Publisher_get_qos(publisher_, &qos); }

// As at creation, a null listener is passed as a null record and the mask goes on unchanged.
DDS_ReturnCode_t DDSPublisher_impl::set_listener(DDSPublisherListener *listener, DDS_StatusMask mask) {
  const DDS_PublisherListener record = listenerRecord(listener);
  return DDS_Publisher_set_listener(publisher_, listener != nullptr ? &record : nullptr, mask);
}
DDSPublisherListener *DDSPublisher_impl::get_listener() {
  DDS_PublisherListener record{};
  if (DDS_Publisher_get_listenerX(publisher_, &record) != DDS_RETCODE_OK) {
    return nullptr;
  }
  // Only a record this class filled holds a DDSPublisherListener.
  DDSPublisherListener *stored = static_cast<DDSPublisherListener *>(record.as_datawriterlistener.listener_data);
  // The data pointer alone does not tell who set it, so the callback beside it is compared with
  // the one listenerRecord would fill in. A listener set through the function interface has
  // another callback and gives null, as does an empty record.
  if (stored == nullptr || record.as_datawriterlistener.on_publication_matched !=
                               listenerRecord(stored).as_datawriterlistener.on_publication_matched) {
    return nullptr;
  }
  return stored;
}
