// For programs without the test framework (benchmarks, fuzz targets) that link the writer-history
// driver: the security channel's samples belong to a later layer, and a writer reaches them only
// with security on and a history that stores crypto tokens, which these programs never have. Both
// refuse. Include this header in exactly one source file of the program.
#pragma once

#include "presentation/participant/participant_security.h"

int PRESSecurityChannel_returnSample(PRESSecurityChannel *, PRESSecurityChannelSample *, int32_t, REDAWorker *) {
  return 0;
}

PRESSecurityChannelSample *PRESSecurityChannel_getSample(PRESSecurityChannel *, int32_t, const void *) {
  return nullptr;
}
