// The images that menus and views place: the measuring tasks, the device icons, the logo, the
// PV-mode and local display pictures, the guided setup's breadcrumb and the NE 107 status.
#include "dtmcore/DtmSpecific/parameters/DeviceParameterTables.h"

using namespace ParameterTable;

namespace {

constexpr Image kImages[] = {
    {60000, L"img_ZE475_Pressure", L"img_ZE475_Pressure_ImagePath", L"img_ZE475_Pressure_label",
     L"img_ZE475_Pressure_help"},
    {60001, L"img_ZE475_Level", L"img_ZE475_Level_ImagePath", L"img_ZE475_Level_label", L"img_ZE475_Level_help"},
    {60002, L"img_ZE475_Volume", L"img_ZE475_Volume_ImagePath", L"img_ZE475_Volume_label", L"img_ZE475_Volume_help"},
    {60003, L"img_ZE475_Scale_In_Out", L"img_ZE475_Scale_In_Out_ImagePath", L"img_ZE475_Scale_In_Out_label",
     L"img_ZE475_Scale_In_Out_help"},
    {60004, L"device_icon", L"device_icon_ImagePath", L"device_icon_label", L"device_icon_help"},
    {60005, L"device_icon_large", L"device_icon_large_ImagePath", L"device_icon_large_label",
     L"device_icon_large_help"},
    {60006, L"i_zelk_logo", L"i_zelk_logo_ImagePath", L"i_zelk_logo_label", L"i_zelk_logo_help"},
    // The paths of the images below change with the values they show.
    {60007, L"IMAGE_pv_mode", L"Transparent_Pixel", L"PV_Mode_Pressure_label", L"PV_Mode_Pressure_help"},
    {60008, L"local_display", L"local_display_ImagePath", L"IMAGE_local_display_label", L"IMAGE_local_display_help"},
    {80002, L"breadcrumb_image", L"Transparent_Pixel", L"PARAMETER_BreadcrumbImage_label",
     L"PARAMETER_BreadcrumbImage_help"},
    {80013, L"NE107_ImageParameter", L"NE107_Image_Label", L"PARAMETER_NE107_ImageParameter_label",
     L"PARAMETER_NE107_ImageParameter_help"},
    {80018, L"NE107_ImageParameterSmall", L"NE107_Image_Label", L"PARAMETER_NE107_ImageParameter_label",
     L"PARAMETER_NE107_ImageParameter_help"},
};

} // namespace

std::span<const Image> DeviceTables::Images()
{
    return kImages;
}
