// What the fuzz targets of the generated plug-ins share: a stream over the input, the plug-in
// attached to a participant and a reader endpoint once for the process, the abort that marks a
// broken promise, the checks every plug-in's sample bytes go through, and the start that silences
// the log and, under libFuzzer, limits every single allocation to 1 MB (-malloc_limit_mb=1, unless
// the command line gives a limit): no input may make a plug-in ask for a large block.
#pragma once

#include <cstdint>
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

// The checks of one input, the serialized sample with its encapsulation header first, for the
// plug-in whose calls Calls names (its Sample type, create, destroy, deserialize, serialize,
// sampleSize, instanceToKeyhash, wireToKeyhash, skip and the largest form, maxSize): the bytes are
// refused or give a sample that writes back within maxSize to the size the plug-in computes
// (written then sees the sample and that form) and hashes as the bytes did; the key hash and the
// skip of the same bytes stay within them.
template <typename Calls, typename Written>
void checkSample(std::vector<char> &input, PRESTypePluginEndpointData epd, Written &&written) {
  using Sample = typename Calls::Sample;
  Sample *s = Calls::create();
  require(s != nullptr);
  QEXCdrStream in = streamOver(input);
  void *target = s;
  if (Calls::deserialize(epd, &target, nullptr, &in, 1, 1, nullptr)) {
    char out[Calls::maxSize];
    DDS_UnsignedLong length = sizeof(out);
    require(Calls::serialize(out, &length, s));
    require(length == Calls::sampleSize(nullptr, 1, 1, 0, s));
    written(s, static_cast<const char *>(out), length);
    PRESTypePluginKeyHash fromSample{}, fromWire{};
    require(Calls::instanceToKeyhash(epd, &fromSample, s));
    QEXCdrStream again = streamOver(input);
    if (Calls::wireToKeyhash(epd, &again, &fromWire, 1, nullptr)) {
      require(std::memcmp(fromSample.value, fromWire.value, 16) == 0);
    }
  }
  Calls::destroy(s);
  PRESTypePluginKeyHash hash{};
  QEXCdrStream forHash = streamOver(input);
  (void)Calls::wireToKeyhash(epd, &forHash, &hash, 1, nullptr);
  QEXCdrStream forSkip = streamOver(input);
  (void)Calls::skip(epd, &forSkip, 1, 1, nullptr);
  require(QEXCdrStream_getCurrentPositionOffset(&forSkip) <= static_cast<int32_t>(input.size()));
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
