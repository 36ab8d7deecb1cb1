// The implementation roots of the object interface's entities. A wrapper lives in the user-object
// area of its function-interface entity, is built there in place and goes with the entity's
// record: its destructor does not run when the entity is deleted, so a wrapper owns nothing
// beyond its area that the finalize hooks do not release.
#pragma once

#include <cstddef>

#include "korvane/dds_entity.h"
#include "korvane/object_entity.h"
#include "object_api/pubsub/condition_impl.h"

class DDSEntity_impl : public DDSEntity {
 public:
  explicit DDSEntity_impl(DDS_Entity *cEntity);
  ~DDSEntity_impl() override;

  // The user-object area of entity (null for null); the area goes with the entity.
  static void *operator new(std::size_t size, DDS_Entity *entity) noexcept;
  static void operator delete(void *, DDS_Entity *) noexcept {}
  static void operator delete(void *) noexcept {}

  DDSEntity_impl *get_implI() override { return this; }
  DDS_ReturnCode_t enable() override;
  DDSStatusCondition *get_statuscondition() override;
  DDS_StatusMask get_status_changes() override;
  DDS_InstanceHandle_t get_instance_handle() override;
  DDS_ReturnCode_t lock() override;
  DDS_ReturnCode_t unlock() override;
  // The entity's interface part.
  virtual DDSEntity *as_interfaceI() { return this; }

  DDS_Entity *get_c_entityI() const { return entity_; }
  DDSStatusCondition_impl *get_status_condition_implI() { return &statusCondition_; }

 private:
  DDSStatusCondition_impl statusCondition_;
  DDS_Entity *entity_;
};

class DDSDomainEntity_impl : public DDSEntity_impl, public DDSDomainEntity {
 public:
  explicit DDSDomainEntity_impl(DDS_Entity *entity) : DDSEntity_impl(entity) {}
  ~DDSDomainEntity_impl() override = default;

  // get_implI stays with each concrete entity.
  DDS_ReturnCode_t enable() override { return DDSEntity_impl::enable(); }
  DDSStatusCondition *get_statuscondition() override { return DDSEntity_impl::get_statuscondition(); }
  DDS_StatusMask get_status_changes() override { return DDSEntity_impl::get_status_changes(); }
  DDS_InstanceHandle_t get_instance_handle() override { return DDSEntity_impl::get_instance_handle(); }
  DDS_ReturnCode_t lock() override { return DDSEntity_impl::lock(); }
  DDS_ReturnCode_t unlock() override { return DDSEntity_impl::unlock(); }
};

static_assert(alignof(DDSEntity_impl) <= 8, "the participant reserves entity areas aligned to 8");
