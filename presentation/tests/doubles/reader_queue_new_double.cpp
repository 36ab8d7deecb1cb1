// Test-only stand-in for making the plain reader queue, which the queue work provides.
#include "presentation/tests/doubles/reader_queue_new_double.h"

#include <gtest/gtest.h>

namespace korvane::test {
// The object is built on the first call and lives until the program ends, so an armed flag or
// count that one test leaves behind is seen by the next until reset() is called.
ReaderQueueNewDouble &readerQueueNewDouble() {
  static ReaderQueueNewDouble d;
  return d;
}
}  // namespace korvane::test

PRESPsReaderQueue *PRESPsReaderQueue_new(const PRESPsReaderQueueProperty *property, const PRESReaderQueueListener *,
                                         const PRESReaderQueueListenerStorage *, PRESTypePlugin *,
                                         PRESTypePluginEndpointData, QEXClock *, PRESContentFilterPolicy *contentFilter,
                                         const PRESSampleInfoHooks *, PRESOdbcDatabaseConnection *,
                                         PRESReaderQueueVirtualWriterList *groupVirtualWriterList,
                                         const PRESReaderQueueSecurity *, void *) {
  korvane::test::ReaderQueueNewDouble &d = korvane::test::readerQueueNewDouble();
  // Counted before the armed check, so an unarmed call shows in the count too.
  ++d.calls;
  if (!d.armed) {
    ADD_FAILURE() << "PRESPsReaderQueue_new reached";
    return nullptr;
  }
  // The property is copied by value, so a test can read it after the caller's own is gone; a null
  // one leaves the earlier copy standing.
  if (property != nullptr) d.property = *property;
  d.groupVirtualWriterList = groupVirtualWriterList;
  d.contentFilter = contentFilter;
  return nullptr;
}
