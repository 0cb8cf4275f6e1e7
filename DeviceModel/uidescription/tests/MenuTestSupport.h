// A device model of the menu tests: both data sets with one parameter of every kind the menus
// show, the method layer of the UI service's tests with its names in the lookup, branding data
// with a large device picture, the menu builder over them, and the golden layouts of the tests.
#pragma once

#include "DeviceModel/BrandingManager.h"
#include "DeviceModel/parameters/BitEnumParameter.h"
#include "DeviceModel/parameters/EnumParameter.h"
#include "DeviceModel/parameters/HARTIndexArray.h"
#include "DeviceModel/parameters/ImageParameter.h"
#include "DeviceModel/parameters/IntegerParameters.h"
#include "DeviceModel/parameters/NumericParameter.h"
#include "DeviceModel/parameters/ParameterFactory.h"
#include "DeviceModel/parameters/StringParameter.h"
#include "DeviceModel/parameters/ValueType.h"
#include "DeviceModel/uidescription/MenuBuilder.h"
#include "DeviceModel/uidescription/tests/UIServiceTestSupport.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/foundation/FrameworkUtilities.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "platform/win32/FilePaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

namespace menu_test {

// Parameter ids of the fixture, named after what they show.
enum : LONG {
    kDescriptor = 511,     // packed ASCII, 16 characters
    kLongTag = 501,        // ASCII, 32 characters
    kPin = 420,            // ASCII password
    kPressure = 119,       // dynamic float, read only
    kUpperRange = 536,     // float, read and write, edit format
    kSetpoint = 300,       // dynamic float, read and write
    kUnits = 120,          // enumeration, combo box
    kMode = 121,           // enumeration, option buttons
    kStyle = 122,          // enumeration shown as text
    kWriteProtect = 471,   // enumeration, read only
    kVariableCode = 538,   // index into the index array
    kVariables = 46000,    // HART index array
    // As an unsigned 32-bit number, -256 reads 4294967040 (4294967296 - 256).
    kStatus = -256,        // bit enumeration, read only: bits 1, 2 and 4
    kStandardStatus = 481, // bit enumeration shown as LEDs
    kConfiguration = 482,  // bit enumeration, read and write
    kDate = 512,           // date, write only
    kTime = 553,           // HART time
    kFlag = 900,           // boolean
    kCounter = 901,        // 64-bit integer
    kPicture = 60004,      // image
    // AddParameters puts the upper range value, id 536, at index 0 of this array.
    kReference = 46008,    // reference array: element 0 is the upper range value
};

// A parameter of a value type that no control shows.
class UnshownParameter : public CUInt8Parameter {
public:
    // The base class stays an 8-bit number. The claimed type is set in the body, after the base
    // constructor has run, so it is the one that remains.
    UnshownParameter(LONG id, const _bstr_t& name, IVirtualMemory* dataSet, LONG valueType)
        : CUInt8Parameter(id, name, dataSet)
    {
        SetValueType(valueType);
    }
};

inline std::filesystem::path DataFolder()
{
    // Golden files are read from the source tree named at compile time, so that tree must still be
    // there when the tests run.
    return std::filesystem::path(ZELK_SOURCE_DIR) / "DeviceModel/uidescription/tests/data";
}

// The folder of the DTM library as the picture paths begin with it.
inline std::wstring ModuleFolder()
{
    // This path depends on where the library was loaded from, which is why golden files carry a
    // mark in its place.
    return GetModuleFolderPath(GetFrameworkModule()).wstr();
}

// The XML text of a golden file, white space between elements dropped, "$MODULE$" replaced by
// the module folder.
inline std::wstring Golden(const std::string& name)
{
    // If the file cannot be opened, the text stays empty and the check below reports it by name.
    // As an EXPECT, the check records the failure and lets the function go on.
    std::ifstream file(DataFolder() / name, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    EXPECT_FALSE(content.str().empty()) << name;
    // Parsing the text and writing it out again lets a golden file be indented for reading while
    // the comparison uses the parser's own form. Taking the text from the root element leaves out
    // an XML declaration and anything else outside the root.
    CComPtr<IXMLDOMDocument2> document =
        GetXMLLoader()->LoadFromString(_bstr_t(content.str().c_str()), false, &g_NullNamespaceManager);
    CComPtr<IXMLDOMElement> root;
    document->get_documentElement(&root);
    CComBSTR xml;
    root->get_xml(&xml);
    // A std::wstring must not be built from a null pointer, so a null BSTR is turned into an empty
    // text first.
    std::wstring text = xml.m_str ? xml.m_str : L"";
    const std::wstring module = ModuleFolder();
    // The 8 is the length of "$MODULE$". With the module folder /opt/x, the text "$MODULE$/a.png"
    // becomes "/opt/x/a.png". The next search starts at the beginning of the inserted path, so the
    // loop relies on the path not containing the mark itself.
    for (size_t at = text.find(L"$MODULE$"); at != std::wstring::npos; at = text.find(L"$MODULE$", at))
        text.replace(at, 8, module);
    return text;
}

// The data sets, methods, branding data and the menu builder.
class MenuFixture {
public:
    static constexpr const wchar_t* kProgId = L"ZelkTest.UICtrl";
    // WriteBranding puts this path into the branding file, so a test can compare against the same
    // constant.
    static constexpr const wchar_t* kLargePicture = L"/opt/zelk/pictures/pelto_large.png";

    // The order matters at the end: the builder is given the addresses of the data sets, the
    // methods and the branding data, and gets them here once they are filled. Both data sets
    // receive the same ids, but each has its own parameter objects.
    MenuFixture()
    {
        AddTexts();
        for (CVirtualMemory* dataSet : {&sets.online, &sets.offline})
            AddParameters(*dataSet);
        AddMethods();
        WriteBranding();
        builder = std::make_unique<CMenuBuilder>(Collaborators());
        builder->SetBrandingManager(&branding);
    }
    ~MenuFixture()
    {
        // The builder goes first, while the members it was given pointers to still exist. Removing
        // the folder with an error code keeps a file system error from throwing, since an
        // exception leaving a destructor would end the test program.
        builder.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    // A copy would share the temporary folder, and the first of the two to be destroyed would
    // delete it.
    MenuFixture(const MenuFixture&) = delete;
    MenuFixture& operator=(const MenuFixture&) = delete;

    // The result holds addresses of this fixture's members, so it must not be used after the
    // fixture is gone. Fields not set here keep their defaults.
    UIServiceCollaborators Collaborators()
    {
        UIServiceCollaborators collaborators;
        collaborators.parameters = &sets.parameters;
        collaborators.commonServices = &sets.services;
        collaborators.operations = &methods;
        return collaborators;
    }
    template <class T> T& Get(IVirtualMemory& dataSet, LONG id)
    {
        // The cast to a reference throws std::bad_cast if the parameter is of another class, so a
        // wrong T fails at once. The id must exist in the data set, because the lookup result is
        // dereferenced unchecked.
        return dynamic_cast<T&>(*dataSet.LookupParameter(id));
    }
    // The messages of the device-model logger's records of the level.
    std::vector<std::wstring> Records(LONG level) const
    {
        // The level must match exactly; records of other levels are left out. The messages are
        // copied in the order they were logged.
        std::vector<std::wstring> found;
        for (const auto& record : sets.services.logger.records)
            if (record.level == level)
                found.push_back(record.message);
        return found;
    }

    // Members are destroyed in reverse order of declaration, so the builder must stay declared
    // after the three objects it works with.
    uiservice_test::TwoDataSets sets;
    uiservice_test::MethodStore methods;
    CBrandingManager branding;
    std::unique_ptr<CMenuBuilder> builder;

private:
    // The texts go into the object behind GetLanguageSupport(), not into the fixture, so each new
    // fixture adds the same pairs again and the destructor does not take them back. Some ids used
    // by AddParameters, such as unit_bar, dv_pressure and urv_label, have no text in this table.
    static void AddTexts()
    {
        static const wchar_t* const texts[][2] = {
            {L"m_device", L"Device"},
            {L"m_identity", L"Identity"},
            {L"m_hidden", L"Hidden"},
            {L"m_admin", L"Service"},
            {L"m_tabs", L"Pages"},
            {L"p_one", L"First page"},
            {L"p_two", L"Second page"},
            {L"m_caption_only", L"Caption only"},
            {L"m_empty", L"Empty"},
            {L"m_entries", L"Entries"},
            {L"m_rows", L"Rows"},
            {L"m_methods", L"Methods"},
            {L"m_rules", L"Rules"},
            {L"cap_identity", L"Identification"},
            {L"cap_big", L"Big caption"},
            {L"cap_two", L"Two columns"},
            {L"txt_note", L"A note"},
            {L"status_bit_1", L"Device malfunction"},
            {L"status_bit_2", L"Configuration changed"},
            {L"status_bit_2_help", L"The configuration was changed since the last reset"},
            {L"status_bit_4", L"Cold start"},
            {L"std_bit_1", L"Simulation active"},
            {L"cfg_bit", L"Local display on"},
            {L"mode_off", L"Off"},
            {L"mode_on", L"On"},
            {L"IMAGE_PELTO", L"Images\\pelto.png"},
            {L"ICON_ZERO", L"Images\\zero.png"},
            {L"BUTTON_START", L"Start"},
            {L"SET_ZERO_LABEL", L"Set to zero"},
        };
        for (const auto& text : texts)
            GetLanguageSupport().AddText(_bstr_t(text[0]), _bstr_t(text[1]));
    }

    static void AddParameters(CVirtualMemory& dataSet)
    {
        // One factory serves one data set, so the constructor calls this function once for the
        // online and once for the offline set.
        CParameterFactory factory(&dataSet, nullptr);
        factory.CreateStringParameter(kDescriptor, L"descriptor", EPackedAscii, 16);
        factory.CreateStringParameter(kLongTag, L"longTag", EAscii, 32);
        factory.CreateStringParameter(kPin, L"pin", EAscii, 8)->SetPassword(true);
        CNumericParameter* pressure = factory.CreateNumericParameter(kPressure, L"pressureValue", EFloat);
        pressure->SetDynamic(true);
        // Pressure is both dynamic and read only, while the set point below is dynamic but keeps
        // its default handling. The pair lets a test tell the effects of the two settings apart.
        pressure->SetHandling(PARAMETER_HANDLING_READ);
        CNumericParameter* range = factory.CreateNumericParameter(kUpperRange, L"upperRange_value", EFloat);
        // The printf format gives two decimals: 1.5 becomes 1.50.
        range->SetEditFormat(_bstr_t(L"%.2f"));
        factory.CreateNumericParameter(kSetpoint, L"setpoint", EFloat)->SetDynamic(true);
        // The factory's result is cast to the 8-bit enumeration class before values are added. The
        // reference cast throws if the factory returned another class, so the type constant and
        // the cast must be changed together.
        auto& units = dynamic_cast<CEnum8Parameter&>(*factory.CreateEnumParameter(kUnits, L"pressureUnits", EEnum8));
        units.AddPossibleValue(7, L"unit_bar", L"");
        units.AddPossibleValue(12, L"unit_kpa", L"");
        auto& mode = dynamic_cast<CEnum8Parameter&>(*factory.CreateEnumParameter(kMode, L"mode", EEnum8));
        mode.AddPossibleValue(0, L"mode_off", L"");
        mode.AddPossibleValue(1, L"mode_on", L"");
        mode.SetPresentation(ENUM_PRESENTATION_OPTIONS);
        mode.SetOptionLayout(true, 2);
        auto& style = dynamic_cast<CEnum8Parameter&>(*factory.CreateEnumParameter(kStyle, L"style", EEnum8));
        // Value 0 uses the same text id as in the mode parameter, so both stand for "Off".
        style.AddPossibleValue(0, L"mode_off", L"");
        style.SetPresentation(ENUM_PRESENTATION_TEXT);
        auto& protect = dynamic_cast<CEnum8Parameter&>(*factory.CreateEnumParameter(kWriteProtect, L"wp", EEnum8));
        protect.AddPossibleValue(0, L"mode_off", L"");
        protect.SetHandling(PARAMETER_HANDLING_READ);
        // The array's element 1 refers to the pressure parameter by its id. The index parameter on
        // the next line names the array by id as well, 46000.
        factory.CreateIndexArray(kVariables, L"pvDeviceVariables")->AddElement(1, kPressure, L"press", L"dv_pressure");
        factory.CreateIndexParameter(kVariableCode, L"device_variable_code", 1, kVariables);
        CBitEnumParameter* status = factory.CreateBitEnumParameter(kStatus, L"device_status", EBitEnum8);
        status->AddBit(1, _bstr_t(L"status_bit_1"), _bstr_t(L""));
        // Of the three status bits, this is the one with a help text; the others pass an empty id.
        status->AddBit(2, _bstr_t(L"status_bit_2"), _bstr_t(L"status_bit_2_help"));
        status->AddBit(4, _bstr_t(L"status_bit_4"), _bstr_t(L""));
        status->SetHandling(PARAMETER_HANDLING_READ);
        CBitEnumParameter* standard =
            factory.CreateBitEnumParameter(kStandardStatus, L"standardized_status", EBitEnum8);
        standard->AddBit(1, _bstr_t(L"std_bit_1"), _bstr_t(L""));
        standard->SetPresentation(1);
        standard->SetHandling(PARAMETER_HANDLING_READ);
        factory.CreateBitEnumParameter(kConfiguration, L"configuration", EBitEnum8)
            ->AddBit(2, _bstr_t(L"cfg_bit"), _bstr_t(L""));
        factory.CreateDateParameter(kDate, L"date")->SetHandling(PARAMETER_HANDLING_WRITE);
        factory.CreateHartTimeParameter(kTime, L"current_time");
        // The factory does not know this test class, so the two objects are created directly. The
        // id is given twice, to the object and to AddParameter, and must be the same in both.
        dataSet.AddParameter(new UnshownParameter(kFlag, L"flag", &dataSet, EBoolean), kFlag);
        dataSet.AddParameter(new UnshownParameter(kCounter, L"counter", &dataSet, EUInt64), kCounter);
        // IMAGE_PELTO is a text id, which AddTexts maps to the relative path of the picture.
        factory.CreateImageParameter(kPicture, L"device_icon", L"IMAGE_PELTO", 0);
        factory.CreateIndexArray(kReference, L"dynamic_variables")->AddElement(0, kUpperRange, L"urv", L"urv_label");
    }

    void AddMethods()
    {
        // The four methods share one label and differ in one point each: plain, with an icon, with
        // a button text, and not available. Add returns a reference to the stored entry, which is
        // changed in place.
        methods.Add(L"meth_zero", L"SET_ZERO_LABEL", L"");
        methods.Add(L"meth_icon", L"SET_ZERO_LABEL", L"").icon = L"ICON_ZERO";
        methods.Add(L"meth_text", L"SET_ZERO_LABEL", L"").buttonText = L"BUTTON_START";
        methods.Add(L"meth_gone", L"SET_ZERO_LABEL", L"").available = false;
        // The names get consecutive ids: meth_zero 20000, meth_icon 20001, meth_text 20002 and
        // meth_gone 20003. The unavailable method is registered too, so its name can be found and
        // just its flag sets it apart. The names must match those added above.
        LONG id = 20000;
        for (const wchar_t* name : {L"meth_zero", L"meth_icon", L"meth_text", L"meth_gone"})
            sets.services.lookup.Register(id++, _bstr_t(name));
    }

    void WriteBranding()
    {
        // Process id and test name keep the folders of parallel test processes apart. The current
        // test is null outside a running test, so the fixture must be created inside one, not as a
        // static object.
        m_folder =
            std::filesystem::temp_directory_path() / ("menus-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_folder);
        const std::filesystem::path path = m_folder / "DTMInfo.xml";
        // The stream is a temporary that is closed at the end of this statement, so the file is
        // complete on disk before Initialize is given its path.
        std::ofstream(path, std::ios::binary)
            << "<?xml version='1.0'?><DTMBrandingData><SupportedDeviceTypes><DeviceType name='PELTO'>"
               "<LargeDevicePicture path='"
            << _bstr_t(kLargePicture).utf8() << "'/></DeviceType></SupportedDeviceTypes></DTMBrandingData>";
        EXPECT_TRUE(branding.Initialize(_bstr_t(platform::FromSystemPath(path.string()).c_str())));
    }

    // Set by WriteBranding and deleted with its content by the destructor.
    std::filesystem::path m_folder;
};

} // namespace menu_test
