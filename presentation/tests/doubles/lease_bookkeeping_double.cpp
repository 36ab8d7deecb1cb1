// Test-only stand-ins for the recomputation of the service's liveliness minima, which the lease
// and deadline work provides. They fail a test that did not allow them.
#include "presentation/tests/doubles/lease_bookkeeping_double.h"

#include <gtest/gtest.h>

#include <atomic>

#include "presentation/service/endpoint_teardown.h"

namespace {
std::atomic<int> g_allowed{0};
std::atomic<int> g_calls{0};

int take(const char *name) {
  if (g_allowed.fetch_sub(1) <= 0) {
    g_allowed.fetch_add(1);
    ADD_FAILURE() << name << " reached";
    return 0;
  }
  g_calls.fetch_add(1);
  return 1;
}
}  // namespace

namespace korvane::test {
void LeaseBookkeepingDouble_allow(int calls) {
  g_allowed = calls;
  g_calls = 0;
}
int LeaseBookkeepingDouble_calls() { return g_calls.load(); }
}  // namespace korvane::test

int PRESPsService_updateWriterMinAssertPeriodOrLeaseDuration(PRESPsService *, const QEXNtpTime *, const QEXNtpTime *,
                                                             const QEXNtpTime *, const QEXNtpTime *, int32_t, int32_t,
                                                             REDAWorker *) {
  return take("PRESPsService_updateWriterMinAssertPeriodOrLeaseDuration");
}

int PRESPsService_updateReaderMinLeaseDuration(PRESPsService *, const QEXNtpTime *, const QEXNtpTime *, int32_t,
                                               REDAWorker *) {
  return take("PRESPsService_updateReaderMinLeaseDuration");
}
