// More of the object interface's headers through Korvane::object_api alone, compiled beside the
// program.
#include "korvane/object_domain_participant.h"
#include "korvane/object_participant_factory.h"
#include "korvane/object_topic.h"
#include "korvane/object_type_support.h"
#include "korvane/object_utility.h"
#include "korvane/object_wait_set.h"
