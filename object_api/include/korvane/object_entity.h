// The roots of the object interface's entities. Every entity (participant, publisher, subscriber,
// topic, data writer, data reader) is an interface that the application holds over an
// implementation that wraps exactly one function-interface entity and lives inside that entity's
// storage.
//
// Ownership: entities are created and deleted by their parent (the factory for participants, the
// participant for groups and topics, the groups for endpoints); no entity is deleted through
// these root pointers and none is copied. get_statuscondition returns the entity's own status
// condition, which goes with the entity.
#pragma once

#include "korvane/dds_status_mask.h"
#include "korvane/dds_time.h"
#include "korvane/dds_types.h"
#include "korvane/object_condition.h"

class DDSEntity_impl;

class DDSEntity {
 public:
  DDSEntity(const DDSEntity &) = delete;
  DDSEntity &operator=(const DDSEntity &) = delete;

  virtual DDSEntity_impl *get_implI() = 0;
  virtual DDS_ReturnCode_t enable() = 0;
  virtual DDSStatusCondition *get_statuscondition() = 0;
  virtual DDS_StatusMask get_status_changes() = 0;
  virtual DDS_InstanceHandle_t get_instance_handle() = 0;
  // Enter and leave the entity's exclusive area on the calling thread.
  virtual DDS_ReturnCode_t lock() = 0;
  virtual DDS_ReturnCode_t unlock() = 0;

 protected:
  DDSEntity() = default;
  virtual ~DDSEntity() = default;
};

// The interface of the entities that belong to a participant.
class DDSDomainEntity : public DDSEntity {
 protected:
  ~DDSDomainEntity() override = default;
};
