// The internal side of a data writer's matched-reader queries: its presentation writer and what
// the type plug-in returned for it.
#pragma once

#include "api/pubsub/data_writer.h"
#include "korvane/dds_data_writer_matched.h"

// The writer's presentation writer; no checks.
PRESPsWriter *DDS_DataWriter_get_presentation_writerI(DDS_DataWriter *self);
// What the type plug-in returned for the writer (null before enable); no checks.
void *DDS_DataWriter_get_endpoint_dataI(DDS_DataWriter *self);
