// lot_relay: the far end of the lot latency benchmark's baseline. It takes every lot addressed to
// the Sugar station, as a Sugar station's reader does, and writes it back at once as completed,
// through the line's own lot-state classes and profile documents; a completed lot that comes back
// to it is unregistered, as a station does. One write per lot and no recipe: what is left of a
// station's hop once its work is taken away.
//   lot_relay [--no-multicast]
// Run from a directory three levels below the one holding src/ (the documents' relative URLs). It
// prints "lot relay ready" once its entities exist and ends, deleting them (its participant says
// goodbye to the others), on SIGTERM or SIGINT.
#include <signal.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "apps/common/chocolate_lot_state_reader.h"
#include "apps/common/chocolate_lot_state_writer.h"
#include "apps/common/communicator.h"
#include "apps/common/console_line.h"
#include "apps/generated/chocolate_factory_support.h"
#include "apps/ordovant/ordovant_options.h"

namespace {

using namespace com::qex::pralinova::generated;

constexpr const char *kQosLibrary = "QEXExampleQosLibrary";
constexpr const char *kQosProfile = "FactoryStateData";

volatile std::sig_atomic_t g_stop = 0;

void RequestStop(int) { g_stop = 1; }

void Relay(bool multicast) {
  Communicator communicator;
  if (communicator.CreateParticipant(0, OrdovantProfileDocuments(multicast), kQosLibrary, kQosProfile) == nullptr) {
    throw std::string("failed to create the participant");
  }
  DDSPublisher *publisher = communicator.CreatePublisher();
  DDSSubscriber *subscriber = communicator.CreateSubscriber();
  if (publisher == nullptr || subscriber == nullptr) {
    throw std::string("failed to create the publisher or the subscriber");
  }
  {
    ChocolateLotStateWriter writer(&communicator, publisher, kQosLibrary, kQosProfile);
    ChocolateLotStateReader reader(&communicator, subscriber, kQosLibrary, kQosProfile, SUGAR_CONTROLLER);
    // Short waits, so that a stop request is seen soon.
    reader.SetWaitTimeout(DDS_Duration_t{0, 200000000});
    WriteConsoleLine("lot relay ready");
    while (g_stop == 0) {
      std::vector<ChocolateLotStateHolder> lots;
      reader.WaitForChocolateLotUpdates(lots);
      for (const ChocolateLotStateHolder &lot : lots) {
        ChocolateLotStateHolder reply(lot);
        reply.controller = SUGAR_CONTROLLER;
        if (lot.lotStatus == LOT_COMPLETED) {
          writer.UnregisterLotState(reply);
          continue;
        }
        reply.nextController = INVALID_CONTROLLER;
        reply.lotStatus = LOT_COMPLETED;
        writer.PublishLotState(reply);
      }
    }
  }
  // The communicator deletes the participant on the way out.
}

}  // namespace

int main(int argc, char **argv) {
  bool multicast = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no-multicast") == 0) {
      multicast = false;
    } else {
      WriteConsoleLine("lot_relay: unknown argument " + std::string(argv[i]));
      WriteConsoleLine("usage: lot_relay [--no-multicast]");
      return 2;
    }
  }
  struct sigaction action {};
  action.sa_handler = &RequestStop;
  sigemptyset(&action.sa_mask);
  (void)sigaction(SIGTERM, &action, nullptr);
  (void)sigaction(SIGINT, &action, nullptr);
  try {
    Relay(multicast);
  } catch (const std::string &text) {
    WriteConsoleLine("lot_relay: " + text);
    return 1;
  } catch (const std::bad_alloc &) {
    WriteConsoleLine("lot_relay: out of memory");
    return 1;
  }
  WriteConsoleLine("lot relay stopped");
  return 0;
}
