// The virtual writer list property the tests and test programs make lists from (no test
// framework needed).
#pragma once

#include <cstdint>

#include "presentation/store/virtual_writer_list.h"

namespace korvane::test {

// A property with growing pools, reliable, topic scope, no endpoint groups and zero time-outs.
inline PRESReaderQueueVirtualWriterListProperty listProperty(int32_t acknowledgmentKind = 0) {
  PRESReaderQueueVirtualWriterListProperty p{};
  const REDAFastBufferPoolGrowthProperty growth = {2, -1, -1};
  p.physicalWriterAllocation = growth;
  p.virtualWriterAllocation = growth;
  p.virtualSampleAllocation = growth;
  p.intervalAllocation = growth;
  p.maxPhysicalSamplesPerVirtualSample = 5;
  p.acknowledgmentKind = acknowledgmentKind;
  p.intervalUserDataSize = 0;
  p.presentationQos = {PRES_TOPIC_PRESENTATION_QOS, 0, 1};
  p.virtualReaderAllocation = growth;
  p.remoteWriterAllocation = growth;
  p.reliabilityQos.kind = PRES_RELIABLE_RELIABILITY_QOS;
  return p;
}

}  // namespace korvane::test
