/*
 * Runs a body through the shared RunApplicationBody with this program's failure prefix.
 */
#include "apps/ordovant/ordovant_application.h"

#include "apps/common/console_line.h"

void RunOrdovantApplication(const std::function<void()> &body, std::FILE *out) {
  RunApplicationBody(body, "Application exception", out);
}
