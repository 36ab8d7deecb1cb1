// Test-only stand-ins for the locator ping channel's operations that are not written yet. No test
// may reach them.
#include <gtest/gtest.h>

#include "presentation/participant/locator_ping_channel.h"
#include "presentation/participant/locator_ping_endpoints.h"
#include "presentation/participant/locator_ping_table.h"
#include "presentation/service/remote_locator_loss.h"

#define KORVANE_PENDING(NAME) ADD_FAILURE() << #NAME " reached"

PRESLocatorPingChannel *PRESLocatorPingChannel_new(PRESParticipant *, COMMENDFacade *, REDAExclusiveArea *,
                                                   REDAExclusiveArea *, const PRESLocatorPingChannelProperty *,
                                                   REDAWorker *) {
  KORVANE_PENDING(PRESLocatorPingChannel_new);
  return nullptr;
}
int PRESLocatorPingChannel_enable(PRESLocatorPingChannel *, REDAWorker *) {
  KORVANE_PENDING(PRESLocatorPingChannel_enable);
  return 0;
}
PRESLocatorPingWriter *PRESLocatorPingWriter_new(PRESParticipant *, PRESPsWriterGroup *, PRESTopic *,
                                                 QEXNetioDestinationList *, PRESLocatorPingChannel *, REDAWorker *) {
  KORVANE_PENDING(PRESLocatorPingWriter_new);
  return nullptr;
}
int PRESLocatorPingWriter_enable(PRESLocatorPingWriter *, QEXNetioDestinationList *, REDAWorker *) {
  KORVANE_PENDING(PRESLocatorPingWriter_enable);
  return 0;
}
PRESLocatorPingReader *PRESLocatorPingReader_new(PRESParticipant *, PRESPsReaderGroup *, PRESTopic *,
                                                 PRESLocatorPingChannel *, REDAWorker *) {
  KORVANE_PENDING(PRESLocatorPingReader_new);
  return nullptr;
}
