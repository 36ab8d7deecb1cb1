// Writing through a data writer: the untyped write, dispose, register and unregister operations
// that every typed writer calls are internal (api/pubsub/data_writer_write.h); the application
// calls the typed writers and the flush below.
#pragma once

#include "korvane/dds_types.h"

struct DDS_DataWriter;

// Sends the writer's open batch now. OK at once for a writer that does not batch;
// BAD_PARAMETER for a null writer, NOT_ENABLED before it is enabled, ILLEGAL_OPERATION where its
// publisher's area may not be entered (inside another publisher's or a lower callback).
DDS_ReturnCode_t DDS_DataWriter_flush(DDS_DataWriter *self);
