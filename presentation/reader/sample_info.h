// The sample information record: what a read or take tells about each sample it lends. Both
// received-sample stores keep a pool of these records and lend one beside every returned sample.
//
// The public part, from the sample state to the sample signature, is laid out exactly as the
// function interface's public sample information, which copies it as one block; the three words
// after it never leave the presentation layer.
#pragma once

#include <cstdint>

#include "cdr/type_plugin.h"
#include "containers/sequence_number.h"
#include "platform/ntp_time.h"
#include "platform/sample_hash.h"
#include "presentation/values/value_types.h"
#include "rtps/guid.h"
#include "korvane/presentation/sample_info.h"

struct PRESSampleSignature;

// The writer that a sample information's publication handle names (its GUID, each word most
// significant octet first); false, with the writer left all zero, when the handle names none.
bool PRESSampleInfo_getWriterGuid(const PRESSampleInfo *info, MIGRtpsGuid *writer);
// Whether the sample speaks for the participant: its writer is known and is one of that
// participant's. A participant's announcement, removal, liveliness or message is taken only from
// the participant itself; a sample whose writer is unknown speaks for no one.
bool PRESSampleInfo_speaksForParticipant(const PRESSampleInfo *info, const MIGRtpsGuidPrefix &participant);
