// The station program: one process per station kind, chosen on the command line.
#include "apps/keldrane/keldrane_application.h"
#include "apps/keldrane/keldrane_interface.h"
#include "apps/keldrane/keldrane_options.h"
#include "apps/keldrane/lot_processor.h"

int main(int argc, char *argv[]) {
  const KeldraneCommandLine commandLine = ParseKeldraneCommandLine(argc, argv);
  // A refused command line or a help request ends here with the parser's exit code, before any bus
  // entity exists.
  if (!commandLine.run) {
    return commandLine.exitCode;
  }
  const std::vector<std::string> profileDocuments = KeldraneProfileDocuments(commandLine.options.multicast);
  const KeldraneKind kind = commandLine.options.kind;
  RunKeldraneApplication([&] {
    auto *keldraneInterface = new KeldraneInterface(kind, profileDocuments);
    // The processor uses the interface object but does not own it, so it is built second and
    // deleted first.
    auto *processor = new LotProcessor(kind, keldraneInterface);
    processor->ProcessLots();
    delete processor;
    delete keldraneInterface;
  });
  return 0;
}
