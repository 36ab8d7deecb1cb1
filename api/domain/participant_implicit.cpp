// The participant's implicit publisher and subscriber, made on first use, the writer and reader
// operations the participant offers through them, and the look-ups of writers and readers by
// their full names.
#include "api/domain/participant_implicit.h"

#include "api/base/api_log.h"
#include "api/base/default_plugin_support.h"
#include "api/domain/domain_log.h"
#include "api/domain/domain_participant.h"
#include "api/domain/entity.h"
#include "api/domain/participant_group_first_use.h"
#include "api/domain/participant_groups.h"
#include "api/pubsub/publisher.h"
#include "api/pubsub/subscriber.h"
#include "containers/logger.h"
#include "containers/worker.h"
#include "korvane/dds_entity_name.h"
#include "korvane/dds_participant_default_qos.h"
#include "korvane/dds_publisher.h"
#include "korvane/dds_subscriber.h"
#include "korvane/dds_subscriber_lookup.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
constexpr uint32_t GROUP = 0xD2;
// Packs module, group and a running number into one log id. Two entries with the same number would
// share an id, so a message added to this list takes the next number, 0x06 after DELETE_s.
constexpr uint32_t msg(uint32_t n) { return QEXLog_makeId(QEXLog_MODULE_DDS, GROUP, n); }
const QEXLogMessage WORKER_EA_s = {msg(0x00), "worker %s !EA\n"};
const QEXLogMessage AUTO_ENABLE_FAILED = {msg(0x01), "ERROR: Failed to auto-enable entity\n"};
const QEXLogMessage PARSE_FAILED_ss = {msg(0x02), "!%s%s\n"};
const QEXLogMessage MALFORMED_ss = {msg(0x03), "%s%s\n"};
const QEXLogMessage TEXT_s = {msg(0x04), "%s\n"};
const QEXLogMessage DELETE_s = {msg(0x05), "!delete %s\n"};

// What differs between the implicit publisher and the implicit subscriber.
struct ImplicitPublisher {
  using Group = DDS_Publisher;
  static constexpr const char *kName = "implicit publisher";
  // The acquire load pairs with the release store in store(): a thread that sees the pointer also
  // sees what was written to the publisher before it was recorded. The DDS_Long is ignored,
  // because the participant has a single slot for its implicit publisher.
  static Group *lookup(DDS_DomainParticipant *p, DDS_Long) { return p->_implicitPublisher.load(std::memory_order_acquire); }
  static void store(DDS_DomainParticipant *p, DDS_Long, Group *g) {
    p->_implicitPublisher.store(g, std::memory_order_release);
  }
  // Starts from the default publisher QoS, with no listener and an empty status mask. The
  // publisher comes back disabled; needEnable is handed down so that the code asking for the group
  // can learn whether enabling it is still to be done.
  static Group *createDisabled(const char *, DDS_DomainParticipant *p, DDS_Boolean *needEnable, DDS_Long) {
    return DDS_DomainParticipant_create_publisher_disabledI(p, needEnable, &DDS_PUBLISHER_QOS_DEFAULT, nullptr, 0);
  }
  static DDS_ReturnCode_t remove(DDS_DomainParticipant *p, Group *g) { return DDS_DomainParticipant_delete_publisher(p, g); }
  // Empty, because recording an implicit publisher takes no step beyond store().
  static void recorded(const char *) {}
};

// Mirrors ImplicitPublisher member for member, since implicitGroup is instantiated with either of
// them. A member that the shared first-use template comes to need must be added to both, with the
// same name and signature.
struct ImplicitSubscriber {
  using Group = DDS_Subscriber;
  static constexpr const char *kName = "implicit subscriber";
  static Group *lookup(DDS_DomainParticipant *p, DDS_Long) {
    return p->_implicitSubscriber.load(std::memory_order_acquire);
  }
  // The release order publishes the finished subscriber. With a relaxed store, a thread reading
  // the pointer through lookup() could see the address before the contents of the object.
  static void store(DDS_DomainParticipant *p, DDS_Long, Group *g) {
    p->_implicitSubscriber.store(g, std::memory_order_release);
  }
  static Group *createDisabled(const char *, DDS_DomainParticipant *p, DDS_Boolean *needEnable, DDS_Long) {
    return DDS_DomainParticipant_create_subscriber_disabledI(p, needEnable, &DDS_SUBSCRIBER_QOS_DEFAULT, nullptr, 0);
  }
  static DDS_ReturnCode_t remove(DDS_DomainParticipant *p, Group *g) {
    return DDS_DomainParticipant_delete_subscriber(p, g);
  }
  static void recorded(const char *) {}
};

// Binds this file's log messages to the shared first-use routine, which Side teaches how to find,
// store, create and remove its group. The fixed 0 is the DDS_Long that both Side types ignore.
// enableHere decides who enables a new group: the routine itself when true, the caller when false.
template <typename Side>
typename Side::Group *implicitGroup(const char *method, DDS_DomainParticipant *self, DDS_Boolean *created,
                                    DDS_Boolean *needEnable, bool create, bool enableHere) {
  return DDS_DomainParticipant_get_group_on_first_useI<Side>(method, SUB, &WORKER_EA_s, &AUTO_ENABLE_FAILED, &DELETE_s,
                                                             self, created, needEnable, create, 0, enableHere);
}

// May create the publisher, not just fetch it. On null it logs under the name of the public
// operation that was called, so the failure can be traced to that operation and not to the getter.
// Callers turn the null into their own failure value: null for a create, a return code for the
// others.
DDS_Publisher *implicitPublisherOrLog(DDS_DomainParticipant *self, const char *method) {
  DDS_Publisher *publisher = DDS_DomainParticipant_get_implicit_publisher(self);
  if (publisher == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, "implicit publisher");
  }
  return publisher;
}

// The subscriber twin of implicitPublisherOrLog, with the same side effect: the first reader
// operation on a participant brings the implicit subscriber into being.
DDS_Subscriber *implicitSubscriberOrLog(DDS_DomainParticipant *self, const char *method) {
  DDS_Subscriber *subscriber = DDS_DomainParticipant_get_implicit_subscriber(self);
  if (subscriber == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, "implicit subscriber");
  }
  return subscriber;
}

// Passes the entity through unchanged, so it can wrap the create call inside a return expression.
// A null is logged with kind as the name of what could not be made, and is still returned.
template <typename Entity>
Entity *createdOrLog(Entity *entity, const char *method, const char *kind) {
  if (entity == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_CREATE_FAILURE_s, kind);
  }
  return entity;
}

// What differs between the look-ups of writers and of readers by full name.
struct WriterNames {
  using Entity = DDS_DataWriter;
  // Names the argument in the message of the null check, so it has to match the parameter name of
  // the public look-up.
  static constexpr const char *kParameter = "datawriter_full_name";
  static constexpr const char *kParse = "Parse data writer full name: ";
  static constexpr const char *kMalformed = "Malformed data writer full name: ";
  static constexpr const char *kTooMany =
      "Found more than two names in the data writer full name.\nExpected a maximum of two: "
      "<publisher_name>::<writer_name>";
  // Loads the recorded pointer directly and does not go through the getter, which would create a
  // publisher. The result is null until some other operation has made it.
  static DDS_Publisher *implicitGroup(DDS_DomainParticipant *p) {
    return p->_implicitPublisher.load(std::memory_order_acquire);
  }
  static DDS_Publisher *namedGroup(DDS_DomainParticipant *p, const char *name) {
    return DDS_DomainParticipant_lookup_publisher_by_name(p, name);
  }
  static Entity *lookup(DDS_Publisher *g, const char *name) { return DDS_Publisher_lookup_datawriter_by_name(g, name); }
};

// Gives lookupByFullName the same member names as WriterNames, with subscriber and reader calls
// behind them. The template relies on those names, so both types have to change together.
struct ReaderNames {
  using Entity = DDS_DataReader;
  static constexpr const char *kParameter = "datareader_full_name";
  static constexpr const char *kParse = "Parse data reader full name: ";
  static constexpr const char *kMalformed = "Malformed data reader full name: ";
  static constexpr const char *kTooMany =
      "Found more than two names in the data reader full name.\nExpected a maximum of two: "
      "<subscriber_name>::<reader_name>";
  static DDS_Subscriber *implicitGroup(DDS_DomainParticipant *p) {
    return p->_implicitSubscriber.load(std::memory_order_acquire);
  }
  static DDS_Subscriber *namedGroup(DDS_DomainParticipant *p, const char *name) {
    return DDS_DomainParticipant_lookup_subscriber_by_name(p, name);
  }
  static Entity *lookup(DDS_Subscriber *g, const char *name) {
    return DDS_Subscriber_lookup_datareader_by_name(g, name);
  }
};

// Splits the full name into levels and picks the group from their number. "w" has one level: the
// implicit group is searched for "w". "p::w" has two: name 0, "p", selects the group and name 1,
// "w", the entity in it. "a::b::c" has three and is refused with a log message. Null means either
// a bad name or nothing found.
template <typename Side>
typename Side::Entity *lookupByFullName(const char *method, DDS_DomainParticipant *self, const char *fullName) {
  // Both checks come before the name is initialized, so their early returns leave nothing to
  // finalize. A return added further down would have to finalize the name first.
  DDSLog_checkParameter(SUB, method, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, method, fullName == nullptr, Side::kParameter, return nullptr);
  DDS_EntityFullName name;
  DDS_EntityFullName_initialize(&name);
  typename Side::Entity *found = nullptr;
  if (!DDS_EntityNameHelper_toEntityFullName(&name, fullName)) {
    DDSLog_error(SUB, method, &PARSE_FAILED_ss, Side::kParse, fullName);
  } else {
    const DDS_Long levels = DDS_EntityFullName_getLevel(&name);
    if (levels < 1) {
      DDSLog_error(SUB, method, &MALFORMED_ss, Side::kMalformed, fullName);
    } else if (levels > 2) {
      DDSLog_error(SUB, method, &TEXT_s, Side::kTooMany);
    } else {
      // One level names an entity of the implicit group, which is not made for the look-up.
      auto *group = levels == 1 ? Side::implicitGroup(self)
                                : Side::namedGroup(self, DDS_EntityFullName_getName(&name, 0));
      // A group that does not exist is an ordinary "not found": the result stays null and nothing
      // is logged here, unlike the name errors above.
      if (group != nullptr) {
        // levels - 1 is the position of the last name: 0 when the entity name stands alone, 1 when
        // a group name comes before it.
        found = Side::lookup(group, DDS_EntityFullName_getName(&name, levels - 1));
      }
    }
  }
  // Reached by every branch after the initialize, good name or bad, so whatever the parser put
  // into the name is released once. The names must not be used after this point.
  DDS_EntityFullName_finalize(&name);
  return found;
}
}  // namespace

// Passes enableHere as false, so a new publisher is handed over still disabled and the caller has
// to enable it when need_enable says so. Any create value other than DDS_BOOLEAN_FALSE counts as
// true.
DDS_Publisher *DDS_DomainParticipant_get_implicit_publisherI(DDS_DomainParticipant *self, DDS_Boolean *created,
                                                             DDS_Boolean *need_enable, DDS_Boolean create) {
  const char *const METHOD = "DDS_DomainParticipant_get_implicit_publisherI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  return implicitGroup<ImplicitPublisher>(METHOD, self, created, need_enable, create != DDS_BOOLEAN_FALSE, false);
}

DDS_Subscriber *DDS_DomainParticipant_get_implicit_subscriberI(DDS_DomainParticipant *self, DDS_Boolean *created,
                                                               DDS_Boolean *need_enable, DDS_Boolean create) {
  const char *const METHOD = "DDS_DomainParticipant_get_implicit_subscriberI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  return implicitGroup<ImplicitSubscriber>(METHOD, self, created, need_enable, create != DDS_BOOLEAN_FALSE, false);
}

// The form for callers that just want a usable publisher: it creates when needed and has the
// shared routine do the enabling. Nothing is left for the caller to finish, hence the null created
// and need_enable.
DDS_Publisher *DDS_DomainParticipant_get_implicit_publisher(DDS_DomainParticipant *self) {
  const char *const METHOD = "DDS_DomainParticipant_get_implicit_publisher";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  return implicitGroup<ImplicitPublisher>(METHOD, self, nullptr, nullptr, true, true);
}

DDS_Subscriber *DDS_DomainParticipant_get_implicit_subscriber(DDS_DomainParticipant *self) {
  const char *const METHOD = "DDS_DomainParticipant_get_implicit_subscriber";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  return implicitGroup<ImplicitSubscriber>(METHOD, self, nullptr, nullptr, true, true);
}

// A null self needs no check of its own here, as the getter refuses it and the result is null. The
// remaining arguments go to the publisher untouched. If creating the writer fails, an implicit
// publisher made on the way stays in place for the next call.
DDS_DataWriter *DDS_DomainParticipant_create_datawriter(DDS_DomainParticipant *self, DDS_Topic *topic,
                                                        const DDS_DataWriterQos *qos,
                                                        const DDS_DataWriterListener *listener, DDS_StatusMask mask) {
  const char *const METHOD = "DDS_DomainParticipant_create_datawriter";
  DDS_Publisher *publisher = implicitPublisherOrLog(self, METHOD);
  return publisher == nullptr
             ? nullptr
             : createdOrLog(DDS_Publisher_create_datawriter(publisher, topic, qos, listener, mask), METHOD,
                            "datawriter");
}

// Differs from create_datawriter in where the QoS comes from: the library and profile names are
// handed to the publisher as they are, and resolving them is its task.
DDS_DataWriter *DDS_DomainParticipant_create_datawriter_with_profile(DDS_DomainParticipant *self, DDS_Topic *topic,
                                                                     const char *library_name,
                                                                     const char *profile_name,
                                                                     const DDS_DataWriterListener *listener,
                                                                     DDS_StatusMask mask) {
  const char *const METHOD = "DDS_DomainParticipant_create_datawriter_with_profile";
  DDS_Publisher *publisher = implicitPublisherOrLog(self, METHOD);
  return publisher == nullptr ? nullptr
                              : createdOrLog(DDS_Publisher_create_datawriter_with_profile(
                                                 publisher, topic, library_name, profile_name, listener, mask),
                                             METHOD, "datawriter");
}

// Takes a topic description and not a topic, because in DDS a reader can also be made on a
// content-filtered topic, while a writer needs a plain topic.
DDS_DataReader *DDS_DomainParticipant_create_datareader(DDS_DomainParticipant *self, DDS_TopicDescription *topic,
                                                        const DDS_DataReaderQos *qos,
                                                        const DDS_DataReaderListener *listener, DDS_StatusMask mask) {
  const char *const METHOD = "DDS_DomainParticipant_create_datareader";
  DDS_Subscriber *subscriber = implicitSubscriberOrLog(self, METHOD);
  return subscriber == nullptr
             ? nullptr
             : createdOrLog(DDS_Subscriber_create_datareader(subscriber, topic, qos, listener, mask), METHOD,
                            "datareader");
}

DDS_DataReader *DDS_DomainParticipant_create_datareader_with_profile(DDS_DomainParticipant *self,
                                                                     DDS_TopicDescription *topic,
                                                                     const char *library_name,
                                                                     const char *profile_name,
                                                                     const DDS_DataReaderListener *listener,
                                                                     DDS_StatusMask mask) {
  const char *const METHOD = "DDS_DomainParticipant_create_datareader_with_profile";
  DDS_Subscriber *subscriber = implicitSubscriberOrLog(self, METHOD);
  return subscriber == nullptr ? nullptr
                               : createdOrLog(DDS_Subscriber_create_datareader_with_profile(
                                                  subscriber, topic, library_name, profile_name, listener, mask),
                                              METHOD, "datareader");
}

// Checks self before asking for the publisher, so that a null participant gives
// DDS_RETCODE_BAD_PARAMETER. Without the check it would surface as a null publisher and give
// DDS_RETCODE_ERROR. The writer is passed to the implicit publisher whichever publisher it came
// from, and that publisher's return code is the answer.
DDS_ReturnCode_t DDS_DomainParticipant_delete_datawriter(DDS_DomainParticipant *self, DDS_DataWriter *writer) {
  const char *const METHOD = "DDS_DomainParticipant_delete_datawriter";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDS_Publisher *publisher = implicitPublisherOrLog(self, METHOD);
  return publisher == nullptr ? DDS_RETCODE_ERROR : DDS_Publisher_delete_datawriter(publisher, writer);
}

DDS_ReturnCode_t DDS_DomainParticipant_delete_datareader(DDS_DomainParticipant *self, DDS_DataReader *reader) {
  const char *const METHOD = "DDS_DomainParticipant_delete_datareader";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDS_Subscriber *subscriber = implicitSubscriberOrLog(self, METHOD);
  return subscriber == nullptr ? DDS_RETCODE_ERROR : DDS_Subscriber_delete_datareader(subscriber, reader);
}

// Hands over its own name as a literal, so that errors logged in the shared template carry the
// name of the public operation.
DDS_DataWriter *DDS_DomainParticipant_lookup_datawriter_by_name(DDS_DomainParticipant *self,
                                                                const char *datawriter_full_name) {
  return lookupByFullName<WriterNames>("DDS_DomainParticipant_lookup_datawriter_by_name", self,
                                       datawriter_full_name);
}

DDS_DataReader *DDS_DomainParticipant_lookup_datareader_by_name(DDS_DomainParticipant *self,
                                                                const char *datareader_full_name) {
  return lookupByFullName<ReaderNames>("DDS_DomainParticipant_lookup_datareader_by_name", self,
                                       datareader_full_name);
}

// Has no separate check of self: a null participant yields a null publisher and so
// DDS_RETCODE_ERROR. The writers sequence is given to the publisher unchecked, and the return code
// is the publisher's own.
DDS_ReturnCode_t DDS_DomainParticipant_create_datawriter_from_config(DDS_DomainParticipant *self,
                                                                    DDS_DataWriterSeq *writers,
                                                                    const char *configuration_name) {
  const char *const METHOD = "DDS_DomainParticipant_create_datawriter_from_config";
  DDS_Publisher *publisher = implicitPublisherOrLog(self, METHOD);
  return publisher == nullptr ? DDS_RETCODE_ERROR
                              : DDS_Publisher_create_datawriters_from_config(publisher, writers, configuration_name);
}

// Follows the writer form above on the subscriber side; DDS_RETCODE_ERROR is returned here when
// the implicit subscriber cannot be had, and other codes come from the subscriber.
DDS_ReturnCode_t DDS_DomainParticipant_create_datareaders_from_config(DDS_DomainParticipant *self,
                                                                     DDS_DataReaderSeq *readers,
                                                                     const char *configuration_name) {
  const char *const METHOD = "DDS_DomainParticipant_create_datareaders_from_config";
  DDS_Subscriber *subscriber = implicitSubscriberOrLog(self, METHOD);
  return subscriber == nullptr ? DDS_RETCODE_ERROR
                               : DDS_Subscriber_create_datareaders_from_config(subscriber, readers, configuration_name);
}
