/*
 * Builds the station's bus entities in the order they depend on each other: participant, publisher
 * and lot-state writer, then the subscriber that both readers share. A null from the communicator
 * stops construction with a thrown std::string. Destruction deletes the writer and the readers
 * only.
 */
#include "apps/keldrane/keldrane_interface.h"

#include <sstream>

namespace {

[[noreturn]] void ThrowText(const char *text) {
  std::stringstream errss;
  errss << text;
  throw errss.str();
}

}  // namespace

KeldraneInterface::KeldraneInterface(KeldraneKind stationKind, std::vector<std::string> profileDocuments)
    : kind(stationKind) {
  communicator = new Communicator();
  if (communicator->CreateParticipant(0, profileDocuments, FACTORY_QOS_LIBRARY, FACTORY_QOS_PROFILE) == nullptr) {
    ThrowText("Failed to create DomainParticipant object");
  }
  DDSPublisher *publisher = communicator->CreatePublisher();
  if (publisher == nullptr) {
    ThrowText("Failed to create Publisher object");
  }
  lotStateWriter = new ChocolateLotStateWriter(communicator, publisher, FACTORY_QOS_LIBRARY, FACTORY_QOS_PROFILE);
  DDSSubscriber *subscriber = communicator->CreateSubscriber();
  if (subscriber == nullptr) {
    ThrowText("Failed to create Subscriber object");
  }
  lotStateReader =
      new ChocolateLotStateReader(communicator, subscriber, FACTORY_QOS_LIBRARY, FACTORY_QOS_PROFILE, kind);
  // Passes this before construction has ended; the recipe reader's constructor only calls
  // GetCommunicator on it, and that member is already set.
  recipeReader = new ChocolateRecipeReader(this, subscriber, FACTORY_QOS_LIBRARY, FACTORY_QOS_PROFILE);
}

KeldraneInterface::~KeldraneInterface() {
  delete lotStateWriter;
  delete lotStateReader;
  delete recipeReader;
}
