// What the fuzz targets of the generated plug-ins share: a stream over the input, the plug-in
// attached to a participant and a reader endpoint once for the process, the abort that marks a
// broken promise, and the start that silences the log and, under libFuzzer, limits every single
// allocation to 1 MB (-malloc_limit_mb=1, unless the command line gives a limit): no input may make
// a plug-in ask for a large block.
#pragma once

#include <cstdlib>
#include <cstring>
#include <vector>

#include "api/fuzz/fuzz_malloc_limit.h"
#include "api/fuzz/fuzz_quiet_start.h"
#include "apps/generated/chocolate_factory_plugin.h"

namespace chocolate_fuzz {

inline void require(bool condition) {
  if (!condition) std::abort();
}

inline QEXCdrStream streamOver(std::vector<char> &bytes) {
  QEXCdrStream s;
  QEXCdrStream_init(&s);
  QEXCdrStream_set(&s, bytes.data(), static_cast<int32_t>(bytes.size()));
  QEXCdrStream_resetPosition(&s);
  return s;
}

struct Attached {
  PRESTypePlugin *plugin;
  PRESTypePluginParticipantData participant;
  PRESTypePluginEndpointData endpoint;
};

inline Attached attach(PRESTypePlugin *plugin) {
  require(plugin != nullptr);
  PRESTypePluginParticipantInfo participantInfo{};
  PRESTypePluginParticipantData participant =
      plugin->onParticipantAttached(nullptr, &participantInfo, 1, nullptr, plugin->typeCode);
  PRESTypePluginEndpointInfo info;
  PRESTypePluginEndpointInfo_initialize(&info);
  info.endpointKind = PRES_TYPEPLUGIN_ENDPOINT_READER;
  info.initialSamples = 1;
  info.maxSamples = 1;
  info.isKeyed = 1;
  return {plugin, participant, plugin->onEndpointAttached(participant, &info, 1, nullptr)};
}

inline void start(int *argc, char ***argv) {
  if (LLVMFuzzerRunDriver != nullptr && argc != nullptr && argv != nullptr) {
    static char limit[] = "-malloc_limit_mb=1";
    static std::vector<char *> arguments;
    arguments.assign(*argv, *argv + *argc);
    bool given = false;
    for (char *argument : arguments) given = given || std::strncmp(argument, "-malloc_limit_mb=", 17) == 0;
    if (!given) {
      arguments.push_back(limit);
      arguments.push_back(nullptr);
      *argc = static_cast<int>(arguments.size()) - 1;
      *argv = arguments.data();
    }
  }
  ApiFuzz_quietStart(argc, argv);
}

}  // namespace chocolate_fuzz
