/*
 * Builds the program's bus entities and runs its two courses side by side. The constructor goes
 * from the participant to the publisher and writer, then to the subscriber and reader, and throws
 * a text at the first step that yields nothing. RunOrdovant shares one interface object between
 * the monitor thread, which uses its reader, and the main thread, which uses its writer. Both
 * courses run inside RunOrdovantApplication, so a thrown text on either ends the whole process.
 */
#include "apps/ordovant/ordovant_interface.h"

#include <sstream>

#include "apps/common/app_thread.h"
#include "apps/common/console_line.h"
#include "apps/ordovant/ordovant_application.h"
#include "apps/ordovant/ordovant_lots.h"
#include "korvane/object_utility.h"

namespace {

constexpr const char *kQosLibrary = "QEXExampleQosLibrary";
constexpr const char *kQosProfile = "FactoryStateData";

// Throws a std::string, which neither a handler for const char * nor one for std::exception would
// catch.
[[noreturn]] void ThrowText(const char *text) {
  std::ostringstream message;
  message << text;
  throw message.str();
}

}  // namespace

OrdovantInterface::OrdovantInterface(std::vector<std::string> xmlFiles) {
  communicator = new Communicator();
  if (communicator->CreateParticipant(0, xmlFiles, kQosLibrary, kQosProfile) == nullptr) {
    ThrowText("Failed to create DomainParticipant object");
  }
  DDSPublisher *publisher = communicator->CreatePublisher();
  if (publisher == nullptr) {
    ThrowText("Failed to create Publisher object");
  }
  writer = new ChocolateLotStateWriter(communicator, publisher, kQosLibrary, kQosProfile);
  if (writer == nullptr) {
    ThrowText("Failed to create ChocolateLotState DataWriter object");
  }
  DDSSubscriber *subscriber = communicator->CreateSubscriber();
  if (subscriber == nullptr) {
    ThrowText("Failed to create Subscriber object");
  }
  reader = new ChocolateLotStateReader(communicator, subscriber, kQosLibrary, kQosProfile,
                                       com::qex::pralinova::generated::INVALID_CONTROLLER);
  if (reader == nullptr) {
    ThrowText("Failed to create ChocolateLotState DataReader object");
  }
}

OrdovantInterface::~OrdovantInterface() {
  if (writer != nullptr) {
    delete writer;
  }
  if (reader != nullptr) {
    delete reader;
  }
}

// The argument must have been passed as an OrdovantInterface pointer, because the cast from void *
// checks nothing.
void LotStateMonitor(void *ordovantInterface) {
  auto *self = static_cast<OrdovantInterface *>(ordovantInterface);
  RunOrdovantApplication([self] {
    for (;;) {
      // A new list for each pass, so states already printed cannot be printed again.
      std::vector<ChocolateLotStateHolder> lotStates;
      self->GetLotStateReader()->WaitForChocolateLotUpdates(lotStates);
      for (const ChocolateLotStateHolder &lotState : lotStates) {
        WriteConsoleLine(FormatLotStateLine(lotState));
      }
    }
  });
}

void RunOrdovantLots(OrdovantInterface &ordovantInterface, const OrdovantOptions &options) {
  const DDS_Duration_t sendPeriod = OrdovantSendPeriod(options.timeBetween);
  const std::vector<std::string> recipeNames = OrdovantRecipeNames();
  for (int j = 0; j < options.numLots; ++j) {
    ChocolateLotStateHolder lotState;
    // With j from 0 up and three recipe names, this fails only when the lot has no recipeName
    // buffer.
    if (!PrepareStartLot(lotState, j, recipeNames)) {
      ThrowText("Failed to prepare lot state");
    }
    WriteConsoleLine(StartLotLine(lotState.recipeName));
    ordovantInterface.GetLotStateWriter()->PublishLotState(lotState);
    ZOVAUtility::sleep(sendPeriod);
  }
}

void RunOrdovant(const OrdovantOptions &options) {
  RunOrdovantApplication([&options] {
    // Lives for the whole process: the monitor thread uses it until the process ends, and the
    // process ends without tearing it down.
    auto *ordovantInterface = new OrdovantInterface(OrdovantProfileDocuments(options.multicast));
    auto *monitor = new AppThread(&LotStateMonitor, ordovantInterface);
    // Started ahead of the lot loop, which sleeps after every lot; started after it, the monitor
    // would print nothing until the last pause was over.
    monitor->Start();
    PrintOrdovantBanner();
    RunOrdovantLots(*ordovantInterface, options);
    const DDS_Duration_t sendPeriod = OrdovantSendPeriod(options.timeBetween);
    for (;;) {
      // Keeps the main thread alive for the monitor. A period of 0, as from --time-between 0,
      // becomes 1 second here, since otherwise the loop would spin without pause.
      ZOVAUtility::sleep(sendPeriod.sec > 0 ? sendPeriod : DDS_Duration_t{1, 0});
    }
  });
  // The function is declared noreturn, so control must not run off its end. _Exit also skips
  // static destructors while the monitor thread may still be running.
  std::_Exit(0);
}
