// The frame's documents that the tests through the test frame hand to the DTM of this device.
#pragma once

namespace frame_documents {

// The frame's device type of this transmitter.
inline constexpr const wchar_t* kDeviceType =
    L"<fdt:DtmDeviceType xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\" manufacturerId=\"107\" deviceTypeId=\"233\" "
    L"dtmDevTypeID=\"ZELK_HART_PELTO\" dtmDevTypeIDVersion=\"2\"><fdt:VersionInformation name=\"PELTO\" "
    L"vendor=\"Zelk\" version=\"2\" date=\"2026-12-26\"/><fdt:BusCategories><fdt:BusCategory "
    L"busCategory=\"036D1498-387B-11D4-86E1-00E0987270B9\" busCategoryName=\"HART\">"
    L"<fdt:CommunicationTypeEntry communicationType=\"required\"/></fdt:BusCategory></fdt:BusCategories>"
    L"</fdt:DtmDeviceType>";

// The user information of a maintenance user.
inline constexpr const wchar_t* kMaintenance =
    L"<FDT xmlns=\"x-schema:FDTUserInformationSchema.xml\"><UserInformation userLevel=\"maintenance\"/></FDT>";

} // namespace frame_documents
