// Test-only stand-in for the reader steps of a local endpoint's property change, which come with
// the reader queue. No test changes the property of an enabled reader.
#include <gtest/gtest.h>

#include "presentation/service/reader_property_change.h"

int PRESPsService_applyReaderPropertyChange(PRESPsService * /*service*/, int * /*failReason*/,
                                            PRESPsServiceReaderRW * /*rw*/,
                                            const PRESPsServiceReaderPropertyChange * /*change*/,
                                            const PRESPsServiceReaderAnnouncement * /*announcement*/,
                                            REDAWorker * /*worker*/) {
  ADD_FAILURE() << "PRESPsService_applyReaderPropertyChange reached";
  return 0;
}
