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
int PRESLocatorPingChannel_shutdown(PRESLocatorPingChannel *, REDAWorker *) {
  KORVANE_PENDING(PRESLocatorPingChannel_shutdown);
  return 0;
}
void PRESLocatorPingChannel_delete(PRESLocatorPingChannel *, REDAWorker *) {
  KORVANE_PENDING(PRESLocatorPingChannel_delete);
}
int PRESLocatorPingChannel_suspendPingI(PRESLocatorPingChannel *) {
  KORVANE_PENDING(PRESLocatorPingChannel_suspendPingI);
  return 0;
}
int PRESLocatorPingChannel_resumePingI(PRESLocatorPingChannel *) {
  KORVANE_PENDING(PRESLocatorPingChannel_resumePingI);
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
int PRESLocatorPingWriter_write(PRESLocatorPingWriter *, const PRESLocatorPingMessage *, REDAWorker *) {
  KORVANE_PENDING(PRESLocatorPingWriter_write);
  return 0;
}
int PRESLocatorPingWriter_updateDestinations(PRESLocatorPingWriter *, QEXNetioDestinationList *, REDAWorker *) {
  KORVANE_PENDING(PRESLocatorPingWriter_updateDestinations);
  return 0;
}
int PRESLocatorPingWriter_suspendPingI(PRESLocatorPingWriter *) {
  KORVANE_PENDING(PRESLocatorPingWriter_suspendPingI);
  return 0;
}
int PRESLocatorPingWriter_resumePingI(PRESLocatorPingWriter *) {
  KORVANE_PENDING(PRESLocatorPingWriter_resumePingI);
  return 0;
}
int PRESLocatorPingWriter_shutdown(PRESLocatorPingWriter *, REDAWorker *) {
  KORVANE_PENDING(PRESLocatorPingWriter_shutdown);
  return 0;
}
void PRESLocatorPingWriter_delete(PRESLocatorPingWriter *) { KORVANE_PENDING(PRESLocatorPingWriter_delete); }
PRESLocatorPingReader *PRESLocatorPingReader_new(PRESParticipant *, PRESPsReaderGroup *, PRESTopic *,
                                                 PRESLocatorPingChannel *, REDAWorker *) {
  KORVANE_PENDING(PRESLocatorPingReader_new);
  return nullptr;
}
int PRESLocatorPingReader_enable(PRESLocatorPingReader *, REDAWorker *) {
  KORVANE_PENDING(PRESLocatorPingReader_enable);
  return 0;
}
int PRESLocatorPingReader_shutdown(PRESLocatorPingReader *, REDAWorker *) {
  KORVANE_PENDING(PRESLocatorPingReader_shutdown);
  return 0;
}
void PRESLocatorPingReader_delete(PRESLocatorPingReader *) { KORVANE_PENDING(PRESLocatorPingReader_delete); }
void PRESLocatorPingReaderGroupListener_onDataAvailable(PRESPsReaderListener *, PRESPsReader *, REDAWorker *) {
  KORVANE_PENDING(PRESLocatorPingReaderGroupListener_onDataAvailable);
}

