#include "object_api/domain/flow_controller_impl.h"

#include "object_api/domain/wrapper_lookup.h"

void DDSFlowController_impl::finalizeI(void *, void *, REDAWorker *) {}

DDS_ReturnCode_t DDSFlowController_impl::set_property(const DDS_FlowControllerProperty_t &property) {
  return DDS_FlowController_set_property(flowController_, &property);
}
DDS_ReturnCode_t DDSFlowController_impl::get_property(DDS_FlowControllerProperty_t &property) {
  return DDS_FlowController_get_property(flowController_, &property);
}
DDS_ReturnCode_t DDSFlowController_impl::trigger_flow() { return DDS_FlowController_trigger_flow(flowController_); }
const char *DDSFlowController_impl::get_name() { return DDS_FlowController_get_name(flowController_); }
DDSDomainParticipant *DDSFlowController_impl::get_participant() {
  return DDSDomainParticipant_impl_interface_ofI(DDS_FlowController_get_participant(flowController_));
}
