// The stand-ins for the service's liveliness bookkeeping, which the lease and deadline work
// provides: a test that destroys an enabled endpoint allows the calls it expects.
#pragma once

namespace korvane::test {
// Calls the stand-ins accept before they fail the test; the count of the calls they took.
void LeaseBookkeepingDouble_allow(int calls);
int LeaseBookkeepingDouble_calls();
}  // namespace korvane::test
