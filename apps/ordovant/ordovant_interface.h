// Ordovant's entities on the data bus and the two courses of the program: the monitor, which
// prints every lot state it receives, and the lot loop, which starts the lots.
#pragma once

#include <string>
#include <vector>

#include "apps/common/chocolate_lot_state_reader.h"
#include "apps/common/chocolate_lot_state_writer.h"
#include "apps/common/communicator.h"
#include "apps/ordovant/ordovant_options.h"

// The participant (domain 0, profile "FactoryStateData" of "QEXExampleQosLibrary" from the given
// documents), its publisher and subscriber, the lot-state writer and an unfiltered lot-state
// reader, which receives the states of all lots, Ordovant's own included. Every failure is thrown
// as a text.
//
// Ownership: the writer and the reader go with the object; the communicator, and with it the
// participant and its entities, stay for the life of the process.
class OrdovantInterface {
 public:
  explicit OrdovantInterface(std::vector<std::string> xmlFiles);
  OrdovantInterface(const OrdovantInterface &) = delete;
  OrdovantInterface &operator=(const OrdovantInterface &) = delete;
  ~OrdovantInterface();

  Communicator *GetCommunicator() { return communicator; }
  ChocolateLotStateWriter *GetLotStateWriter() { return writer; }
  ChocolateLotStateReader *GetLotStateReader() { return reader; }

 private:
  Communicator *communicator = nullptr;
  ChocolateLotStateWriter *writer = nullptr;
  ChocolateLotStateReader *reader = nullptr;
};

// The monitor thread's body; the argument is the OrdovantInterface. Pass after pass it waits for
// lot states and prints one line for each. It never returns: a thrown text is printed as an
// application exception and ends the process (status 0).
void LotStateMonitor(void *ordovantInterface);

// Publishes lots 0 .. numLots-1, each after its start line, with the pause between lots after
// every lot, the last one too.
void RunOrdovantLots(OrdovantInterface &ordovantInterface, const OrdovantOptions &options);

// The whole program after its command line: builds the interface, starts the monitor, prints the
// banner, runs the lots and then sleeps for ever. Ends the process only on an application
// exception.
[[noreturn]] void RunOrdovant(const OrdovantOptions &options);
