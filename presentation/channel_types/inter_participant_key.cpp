/*
 * Moves a four-word participant key between memory and a CDR stream, and also sizes, copies and
 * prints it. Writing and reading must visit the words in the same order, host, app, instance,
 * kind, because the wire form has no tags to tell them apart. The functions share no state beyond
 * the key and the stream they are given.
 */
#include "presentation/channel_types/inter_participant_key.h"

#include <cstdio>

#include "cdr/type_print.h"
#include "presentation/pres_log.h"
#include "rtps/guid.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PARTICIPANT;

}  // namespace

int PRESInterParticipantKey_serialize(void *, const PRESInterParticipantKey *key, QEXCdrStream *stream, void *) {
  PRES_precondition(SUB, "PRESInterParticipantKey_serialize", key == nullptr || stream == nullptr,
                    "key == ((void *)0) || stream == ((void *)0)", return 0);
  if (!MIGRtpsId_serialize(nullptr, &key->hostId, stream)) {
    fputs("PRESInterParticipantKey_serialize: Host id failed\n", stdout);
    return 0;
  }
  if (!MIGRtpsId_serialize(nullptr, &key->appId, stream)) {
    fputs("PRESInterParticipantKey_serialize: App id failed\n", stdout);
    return 0;
  }
  if (!MIGRtpsId_serialize(nullptr, &key->instanceId, stream)) {
    fputs("PRESInterParticipantKey_serialize: Instance id failed\n", stdout);
    return 0;
  }
  // A failure on this last word is returned without a printed line, and the words already written
  // are not rolled back here.
  return MIGRtpsId_serialize(nullptr, &key->kind, stream);
}

int PRESInterParticipantKey_deserialize(void *, PRESInterParticipantKey *key, QEXCdrStream *stream, void *) {
  PRES_precondition(SUB, "PRESInterParticipantKey_deserialize", key == nullptr || stream == nullptr,
                    "key == ((void *)0) || stream == ((void *)0)", return 0);
  // The chain stops at the first word that cannot be read, so later members of the key keep their
  // former values.
  return MIGRtpsId_deserialize(nullptr, &key->hostId, stream) && MIGRtpsId_deserialize(nullptr, &key->appId, stream) &&
         MIGRtpsId_deserialize(nullptr, &key->instanceId, stream) &&
         MIGRtpsId_deserialize(nullptr, &key->kind, stream);
}

uint32_t PRESInterParticipantKey_getMaxSizeSerialized(void *, uint32_t currentAlignment) {
  uint32_t a = currentAlignment;
  for (int i = 0; i < 4; ++i) {
    // Each size depends on the running offset: from alignment 2 the first word costs 2 + 4 octets
    // and the others 4 each, 18 in total.
    a += MIGRtpsId_getSerializedSize(a);
  }
  return a - currentAlignment;
}

int PRESInterParticipantKey_copy(void *, PRESInterParticipantKey *destination, const PRESInterParticipantKey *source) {
  *destination = *source;
  return 1;
}

void PRESInterParticipantKey_print(const PRESInterParticipantKey *key, const char *name, int indent) {
  // A null result from the preamble ends the print before the key is dereferenced.
  if (QEXCdrType_printNonPrimitivePreamble(key, name, indent) == nullptr) {
    return;
  }
  QEXCdrType_printUnsignedLong(&key->hostId, "Host Id", indent + 1);
  QEXCdrType_printUnsignedLong(&key->appId, "App Id", indent + 1);
  QEXCdrType_printUnsignedLong(&key->instanceId, "Instance Id", indent + 1);
  QEXCdrType_printUnsignedLong(&key->kind, "Kind", indent + 1);
}
