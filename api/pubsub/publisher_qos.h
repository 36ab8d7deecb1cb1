// The publisher's internal listener operations and the forwarder table through which its writer
// group reports writer statuses to the publisher's listener.
#pragma once

#include "api/pubsub/publisher.h"
#include "korvane/dds_publisher_settings.h"
#include "presentation/service/status/endpoint_status.h"

struct PRESPsWriter;

// The presentation writer-group listener installed while the publisher has a listener: slots 0-5
// and 10 call the writer forwarders with a copy of the publisher's listener; the others are null.
extern const PRESPsWriterListener DDS_Publisher_listener_forwarders;

// set_listener with the empty-mask warning chosen by warn_if_mask_none.
DDS_ReturnCode_t DDS_Publisher_set_listenerI(DDS_Publisher *self, const DDS_PublisherListener *listener,
                                             DDS_StatusMask mask, DDS_Boolean warn_if_mask_none);
// A whole copy of the stored listener, never a hook's.
DDS_ReturnCode_t DDS_Publisher_get_listenerXI(DDS_Publisher *self, DDS_PublisherListener *listener);
// The stored listener of the publisher of the writer whose presentation writer is given.
DDS_ReturnCode_t DDS_Publisher_get_listener_of_presentation_writerI(PRESPsWriter *writer,
                                                                    DDS_PublisherListener *listener);
