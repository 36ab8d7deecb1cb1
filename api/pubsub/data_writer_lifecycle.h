// The data writer's creation, enabling, destruction and finalizing, with its record.
#pragma once

#include "api/pubsub/data_writer.h"
