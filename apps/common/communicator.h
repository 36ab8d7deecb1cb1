// The communicator: a program's one participant on the data bus, its one publisher and one
// subscriber, and the data types it registered with the participant. Every failure is thrown as a
// text (std::string).
//
// Ownership: the participant, publisher and subscriber belong to the middleware; the destructor
// deletes the participant with everything in it and unregisters the recorded types. A second
// CreateParticipant replaces the pointer without deleting the first participant.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "apps/generated/chocolate_factory_support.h"
#include "korvane/dds_participant_default_qos.h"
#include "korvane/dds_types.h"
#include "korvane/object_domain_participant.h"
#include "korvane/object_publisher.h"
#include "korvane/object_subscriber.h"
#include "korvane/object_topic.h"

// The type support of each application type a topic is made of.
template <typename T>
struct TypeSupportOf;
template <>
struct TypeSupportOf<com::qex::pralinova::generated::ChocolateLotState> {
  using Type = com::qex::pralinova::generated::ChocolateLotStateTypeSupport;
};
template <>
struct TypeSupportOf<com::qex::pralinova::generated::ChocolateRecipe> {
  using Type = com::qex::pralinova::generated::ChocolateRecipeTypeSupport;
};

class Communicator {
 public:
  // How a recorded type is unregistered again: its type support's unregister_type.
  struct UnregisterInfo {
    std::string typeName;
    DDS_ReturnCode_t (*unregisterFunction)(DDSDomainParticipant *participant, const char *type_name) = nullptr;
  };

  Communicator() = default;
  Communicator(const Communicator &) = delete;
  Communicator &operator=(const Communicator &) = delete;
  ~Communicator();

  // Domain 0, default QoS.
  DDSDomainParticipant *CreateParticipant();
  // The domain, default QoS.
  DDSDomainParticipant *CreateParticipant(DDS_Long domain);
  // The domain, the QoS of a profile the factory already knows.
  DDSDomainParticipant *CreateParticipant(DDS_Long domain, const std::string &qosLibrary,
                                          const std::string &qosProfile);
  // The domain, the QoS of a profile in one of the documents, which the factory is given first
  // (its list of profile URLs becomes exactly these, in this order).
  DDSDomainParticipant *CreateParticipant(DDS_Long domain, std::vector<std::string> fileNames,
                                          const std::string &qosLibrary, const std::string &qosProfile);
  DDSDomainParticipant *GetParticipant() { return participant; }

  DDSPublisher *CreatePublisher();
  DDSPublisher *CreatePublisher(const std::string &qosLibrary, const std::string &qosProfile);
  DDSSubscriber *CreateSubscriber();
  DDSSubscriber *CreateSubscriber(const std::string &qosLibrary, const std::string &qosProfile);

  // Registers T's type under its type support's name and creates a topic of it with the default
  // topic QoS. The caller looks the topic up first: a topic of that name throws.
  template <typename T>
  DDSTopic *CreateTopic(std::string topicName);

  // The types recorded, by type name (for tests and the destructor).
  const std::map<std::string, UnregisterInfo> &GetRegisteredTypes() const { return registeredTypes; }

 private:
  [[noreturn]] static void ThrowText(const char *text);

  DDSDomainParticipant *participant = nullptr;
  DDSPublisher *publisher = nullptr;
  DDSSubscriber *subscriber = nullptr;
  std::map<std::string, UnregisterInfo> registeredTypes;
};

template <typename T>
DDSTopic *Communicator::CreateTopic(std::string topicName) {
  using TypeSupport = typename TypeSupportOf<T>::Type;
  const char *typeName = TypeSupport::get_type_name();
  if (TypeSupport::register_type(participant, typeName) != DDS_RETCODE_OK) {
    ThrowText("Failure to register type. Regisetered twice?");
  }
  DDSTopic *topic =
      participant->create_topic(topicName.c_str(), typeName, DDS_TOPIC_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
  if (topic == nullptr) {
    ThrowText("CreateTopic(): failure to create Topic. Created twice?");
  }
  registeredTypes[typeName] = UnregisterInfo{typeName, &TypeSupport::unregister_type};
  return topic;
}
