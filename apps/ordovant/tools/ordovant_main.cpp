// ordovant: starts chocolate lots on the production line and prints every lot state it sees.
#include "apps/ordovant/ordovant_interface.h"
#include "apps/ordovant/ordovant_options.h"

int main(int argc, char **argv) {
  const OrdovantCommandLine commandLine = ParseOrdovantCommandLine(argc, argv);
  if (!commandLine.run) {
    return commandLine.exitCode;
  }
  RunOrdovant(commandLine.options);
}
