/*
 * Creates a program's DDS participant, publisher and subscriber and tears them down in the order
 * the middleware demands. A participant comes first; the calls for a publisher or subscriber throw
 * without one. The participant can take default QoS, a profile already known, or a profile from
 * documents that are first handed to the factory. The factory is one per process, so its settings
 * and its release reach beyond a single communicator.
 */
#include "apps/common/communicator.h"

#include <sstream>

#include "korvane/dds_factory_qos.h"
#include "korvane/dds_participant_qos_change.h"
#include "korvane/dds_string.h"
#include "korvane/object_participant_factory.h"

namespace {

// Releases the factory QoS value on every way out.
struct FactoryQosHolder {
  DDS_DomainParticipantFactoryQos qos;
  // The value must be initialized before get_qos copies into it; finalizing then frees the strings
  // it holds, the new URLs included.
  FactoryQosHolder() { (void)DDS_DomainParticipantFactoryQos_initialize(&qos); }
  ~FactoryQosHolder() { (void)DDS_DomainParticipantFactoryQos_finalize(&qos); }
  // A copy would hold the same string pointers and finalize them a second time.
  FactoryQosHolder(const FactoryQosHolder &) = delete;
  FactoryQosHolder &operator=(const FactoryQosHolder &) = delete;
};

}  // namespace

// Declared [[noreturn]], which is why callers go on after a failed check without a return of their
// own.
void Communicator::ThrowText(const char *text) {
  std::stringstream errss;
  errss << text;
  throw errss.str();
}

// The order matters: a type cannot be unregistered while a topic uses it, a participant cannot be
// deleted while it contains entities, and the factory cannot be finalized while a participant
// exists. Readers and writers made on this participant must have been let go by their owners
// before this runs, or those owners would be left with dangling pointers.
Communicator::~Communicator() {
  // No participant was created, so there is nothing to delete, and the factory is left alone.
  if (participant == nullptr) {
    return;
  }
  (void)participant->delete_contained_entities();
  // Each entry holds the unregister function of its own type support, so the loop needs no
  // knowledge of the types; the key is the name the type was registered under.
  for (const auto &entry : registeredTypes) {
    (void)entry.second.unregisterFunction(participant, entry.first.c_str());
  }
  DDSDomainParticipantFactory *factory = DDSDomainParticipantFactory::get_instance();
  if (factory != nullptr) {
    (void)factory->delete_participant(participant);
  }
  (void)DDSDomainParticipantFactory::finalize_instance();
}

DDSDomainParticipant *Communicator::CreateParticipant() { return CreateParticipant(0); }

DDSDomainParticipant *Communicator::CreateParticipant(DDS_Long domain) {
  DDSDomainParticipantFactory *factory = DDSDomainParticipantFactory::get_instance();
  // The member is assigned before the check, so a failed creation leaves it null and the
  // destructor then does nothing.
  participant = factory != nullptr ? factory->create_participant(domain, DDS_PARTICIPANT_QOS_DEFAULT, nullptr,
                                                                 DDS_STATUS_MASK_NONE)
                                   : nullptr;
  if (participant == nullptr) {
    ThrowText("Failed to create DomainParticipant object");
  }
  return participant;
}

DDSDomainParticipant *Communicator::CreateParticipant(DDS_Long domain, const std::string &qosLibrary,
                                                      const std::string &qosProfile) {
  DDSDomainParticipantFactory *factory = DDSDomainParticipantFactory::get_instance();
  // The library and profile must be known to the factory by now; this overload loads no documents.
  participant = factory != nullptr ? factory->create_participant_with_profile(domain, qosLibrary.c_str(),
                                                                              qosProfile.c_str(), nullptr,
                                                                              DDS_STATUS_MASK_NONE)
                                   : nullptr;
  if (participant == nullptr) {
    ThrowText("Failed to create DomainParticipant object");
  }
  return participant;
}

DDSDomainParticipant *Communicator::CreateParticipant(DDS_Long domain, std::vector<std::string> fileNames,
                                                      const std::string &qosLibrary,
                                                      const std::string &qosProfile) {
  DDSDomainParticipantFactory *factory = DDSDomainParticipantFactory::get_instance();
  if (factory == nullptr) {
    ThrowText("Failed to create DomainParticipant object");
  }
  // Starts from the factory's current QoS and changes just the URL list, so its other settings
  // survive the set_qos below. The holder also cleans up when one of the checks throws.
  FactoryQosHolder holder;
  (void)factory->get_qos(holder.qos);
  DDS_StringSeq &urls = holder.qos.profile.url_profile;
  const auto count = static_cast<DDS_Long>(fileNames.size());
  if (!urls.ensure_length(count, count)) {
    ThrowText("Failed to create DomainParticipant object");
  }
  for (DDS_Long i = 0; i < count; ++i) {
    // Slots may still hold strings copied by get_qos. With two old URLs and three new names, slots
    // 0 and 1 are freed and replaced, and slot 2 gets its first string.
    DDS_String_free(urls[i]);
    urls[i] = DDS_String_dup(fileNames[static_cast<size_t>(i)].c_str());
    if (urls[i] == nullptr) {
      ThrowText("Failed to create DomainParticipant object");
    }
  }
  // Has to precede the creation below, which looks the profile up in these documents. The list
  // stays set for later participants of the process.
  if (factory->set_qos(holder.qos) != DDS_RETCODE_OK) {
    ThrowText("Failed to create DomainParticipant object");
  }
  participant = factory->create_participant_with_profile(domain, qosLibrary.c_str(), qosProfile.c_str(), nullptr,
                                                         DDS_STATUS_MASK_NONE);
  if (participant == nullptr) {
    ThrowText("Failed to create DomainParticipant object");
  }
  return participant;
}

DDSPublisher *Communicator::CreatePublisher() {
  if (participant == nullptr) {
    ThrowText("DomainParticipant NULL - communicator not properly initialized");
  }
  // A second call replaces the stored pointer; the earlier publisher lives on until the
  // participant's contents are deleted.
  publisher = participant->create_publisher(DDS_PUBLISHER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
  if (publisher == nullptr) {
    ThrowText("Failed to create Publisher");
  }
  return publisher;
}

DDSPublisher *Communicator::CreatePublisher(const std::string &qosLibrary, const std::string &qosProfile) {
  if (participant == nullptr) {
    ThrowText("DomainParticipant NULL - communicator not properly initialized");
  }
  // The profile supplies the publisher's QoS here, while the overload without arguments takes the
  // participant's default.
  publisher = participant->create_publisher_with_profile(qosLibrary.c_str(), qosProfile.c_str(), nullptr,
                                                         DDS_STATUS_MASK_NONE);
  if (publisher == nullptr) {
    ThrowText("Failed to create Publisher");
  }
  return publisher;
}

DDSSubscriber *Communicator::CreateSubscriber() {
  if (participant == nullptr) {
    ThrowText("DomainParticipant NULL - communicator not properly initialized");
  }
  // As with the publisher, a repeated call keeps the newest pointer and leaves the earlier
  // subscriber to the participant.
  subscriber = participant->create_subscriber(DDS_SUBSCRIBER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
  if (subscriber == nullptr) {
    ThrowText("Failed to create Subscriber");
  }
  return subscriber;
}

DDSSubscriber *Communicator::CreateSubscriber(const std::string &qosLibrary, const std::string &qosProfile) {
  if (participant == nullptr) {
    ThrowText("DomainParticipant NULL - communicator not properly initialized");
  }
  subscriber = participant->create_subscriber_with_profile(qosLibrary.c_str(), qosProfile.c_str(), nullptr,
                                                           DDS_STATUS_MASK_NONE);
  // The returned pointer is borrowed: the destructor deletes the subscriber along with the
  // participant's other entities.
  if (subscriber == nullptr) {
    ThrowText("Failed to create Subscriber");
  }
  return subscriber;
}
