// Identifiers and method orders of the FDT interfaces that the FDT interface descriptions leave
// open, chosen here once so that every library of the process uses the same ones.
//
// Interface identifiers chosen:
// - IFdtCommunicationEvents2: PLATFORM_FDT_IID_COMMUNICATION_EVENTS2.
// - IChannelCollection and IChannelCollectionEdit: the satellite server's two interfaces of its
//   channel collection class; identifiers as given, names chosen.
// - The controls' class ids are chosen by the control libraries themselves (registration).
//
// Method names and orders chosen (vtable order, after IUnknown and, for dual interfaces, IDispatch):
// - IFdtContainer: SaveRequest (given as the first), then GetXMLSchemaPath, LockDataSet,
//   UnlockDataSet.
// - IDtmEvents: the given slots; slot 8 OnChannelFunctionChanged (it follows OnFunctionChanged),
//   slot 10 OnNavigation.
// - IDtmEvents2: one method, OnStateChanged (system tag, state-transition document).
// - IFdtTopology: GetDtmForSystemTag first, GetChildNodes, CreateChild, DeleteChild (given as the
//   second to fourth), then ReleaseDtmForSystemTag.
// - IDtmAuditTrailEvents: the second method is OnAuditTrailEvent.
// - IDtmScanEvents: its one method is OnScanResponse.
// - IExplorerContainer: ExplorerRequest1 to ExplorerRequest4, each (text, text).
// - IFdtActiveX: OpenActiveXControlRequest, CloseActiveXControlRequest.
// - IFdtCommunicationEvents2: one method, OnConnectResponse2 (invoke id, parent version document,
//   response).
// - IChannelCollection: Item (key, out item); IChannelCollectionEdit: Add (id, channel), then
//   RemoveAll (the operation without arguments).
// - The arguments that the channel interfaces (IFdtChannelSubTopology, IFdtChannelScan,
//   IFdtFunctionBlockData) pass through without reading them are texts.
#pragma once

#define PLATFORM_FDT_IID_COMMUNICATION_EVENTS2 "7C1B54E2-3F60-4A8D-9D1E-2B6A0C9E5F31"
