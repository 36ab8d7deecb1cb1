// Test-only stand-in for re-matching a group's endpoints after its group data or partition
// changed, which the endpoint property changes provide. A test that changes a group allows the
// calls it expects and reads them back; any other call fails the test. It reports success, as the
// walk over a group without endpoints does.
#include "presentation/tests/doubles/group_rematch_double.h"

#include <gtest/gtest.h>

#include "presentation/service/endpoint_lifecycle.h"

namespace korvane::test {
GroupRematchDouble &GroupRematchDouble::instance() {
  static GroupRematchDouble d;
  return d;
}
}  // namespace korvane::test

int PRESPsService_notifyOfGroupDataOrPartitionChange(PRESPsService * /*service*/, PRESGroup *group,
                                                     const PRESSequenceOctet * /*groupData*/,
                                                     const PRESPartitionQosPolicy * /*partition*/,
                                                     int partitionChanged, REDAWorker * /*worker*/) {
  korvane::test::GroupRematchDouble &d = korvane::test::GroupRematchDouble::instance();
  if (d.allowed <= 0) {
    ADD_FAILURE() << "PRESPsService_notifyOfGroupDataOrPartitionChange reached (partition changed "
                  << partitionChanged << ")";
    return 0;
  }
  --d.allowed;
  d.calls.push_back({group, partitionChanged});
  return 1;
}
