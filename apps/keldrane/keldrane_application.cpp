/*
 * Runs the station's body through the shared runner, with its own message prefix.
 */
#include "apps/keldrane/keldrane_application.h"

#include "apps/common/console_line.h"

void RunKeldraneApplication(const std::function<void()> &body, std::FILE *out) {
  RunApplicationBody(body, "Application exception ", out);
}
