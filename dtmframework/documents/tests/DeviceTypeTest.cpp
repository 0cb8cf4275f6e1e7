/*
 * Exercises CDeviceType, which wraps a single DtmDeviceType element and reads and edits it through
 * typed calls. A test starts from a short element text, applies setters or Add calls, and compares
 * the written XML with a literal or golden text. An element must have been read before other calls
 * work, and a current data set format must exist before supported ones are added. Much of the
 * checking concerns where new children are inserted, when the dirty flag changes, and which kind
 * of error a bad input raises. The date test also switches the process locale and puts it back.
 */
#include "dtmframework/documents/DeviceType.h"
#include "dtmframework/base/DTMNotification.h"
#include "dtmframework/documents/tests/DocumentsTestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

// GCC names an AddressSanitizer build with __SANITIZE_ADDRESS__, clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define ZELK_WITH_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The test stands in an #if of its own: a compiler without __has_feature could not parse it in the
// same condition as the defined() check.
#define ZELK_WITH_LSAN 1
#endif
#endif

#if defined(ZELK_WITH_LSAN)
#include <sanitizer/lsan_interface.h>
#endif

using namespace documents_test;

namespace {

const wchar_t* const kHart = L"036D1498-387B-11D4-86E1-00E0987270B9";
// Uses double quotes, as the written XML does, because the expected texts below are built from it
// as well as the inputs.
const std::wstring kOpen = L"<fdt:DtmDeviceType xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\"";

// The device type as the frame hands it over: the identity it knows, nothing else.
_bstr_t FrameText(const std::wstring& attributes = L" manufacturerId=\"33\"", const std::wstring& content = L"")
{
    return _bstr_t(kOpen + attributes + (content.empty() ? L"/>" : L">" + content + L"</fdt:DtmDeviceType>"));
}

// This device's device type, completed through the device type's own operations.
void BuildThisDevice(CDeviceType& type)
{
    // Has to come first, since the setters need an element to work on. Likewise the current data
    // set format is added before the supported one, which would otherwise be refused.
    type.ReadFromXML(FrameText());
    type.SetDeviceTypeId(9);
    type.SetDtmDevTypeID(L"ZELK_HART_PELTO");
    type.SetDtmDevTypeIDVersion(1);
    type.SetDeviceTypeInformationFromString(L"Pressure transmitter");
    type.AddDeviceBitmap(DeviceGraphicStateDevice, L"Images\\PeltoBitmap.bmp");
    type.AddCurrentDataSetFormat(L"PELTO_DS_1", L"Offline data set");
    type.AddSupportedDataSetFormat(L"PELTO_DS_0", LevelOfSupportPartial, L"Earlier data set");
    type.AddDtmDocument(DocumentClassificationTechnicalDocumentation, 1033, DtmDocumentKindFile, L"Manual",
                        L"Docs\\Manual.pdf", L"");
    type.AddDeviceIcon(DeviceGraphicStateNone, L"Images\\Pelto.ico");
    type.AddBusCategory(kHart, L"HART", BusCategoryUsageRequired);
    // Set last on purpose of order: the golden text does not depend on call order here, because
    // version information is inserted ahead of the other child elements.
    type.SetVersionInfo(L"ZELK PELTO", L"Zelk", L"1.0.0", L"2024-03-01");
}

class DeviceTypeTest : public ::testing::Test {
protected:
    void SetUp() override { LoadSchemas(); }
};

} // namespace

TEST_F(DeviceTypeTest, ThisDeviceIsWrittenAsTheGoldenElement)
{
    CDeviceType type;
    BuildThisDevice(type);
    const _bstr_t written = type.WriteToXML();
    // Compares the exact text, so attribute order and the position of the children count too.
    EXPECT_EQ(written.wstr(), ReadGolden("DeviceTypeOfThisDevice.xml").wstr());
    // Makes sure the schema is loaded, so that the validation on the next line has something to
    // check against.
    ASSERT_TRUE(HasSchema(L"x-schema:FDTDataTypesSchema.xml"));
    EXPECT_TRUE(Validates(written));
    EXPECT_EQ(type.GetVerInfo_Name().wstr(), L"ZELK PELTO");
    EXPECT_EQ(type.GetDeviceTypeId(), 9u);
    EXPECT_EQ(type.GetManufacturerId(), 33u);
    EXPECT_EQ(type.GetDtmDevTypeIDVersion(), 1u);
    EXPECT_EQ(type.GetCurrentDataSetFormat().wstr(), L"PELTO_DS_1");
    // The one icon was added without a graphic state, so it also answers for the OEM state.
    EXPECT_EQ(type.GetDeviceIcon(DeviceGraphicStateOem).wstr(), L"Images\\Pelto.ico");
}

TEST_F(DeviceTypeTest, RoundTripComparesEqualAndAChangedIdentityDiffers)
{
    CDeviceType original;
    BuildThisDevice(original);
    CDeviceType reread;
    reread.ReadFromXML(original.WriteToXML());
    EXPECT_TRUE(original.IsEqual(&reread));
    // A newly constructed device type counts as changed; reading from XML clears that.
    EXPECT_FALSE(reread.IsDirty());
    CDeviceType again;
    again.ReadFromXML(reread.WriteToXML());
    // After two trips the text is still the same, so reading and writing add and lose nothing.
    EXPECT_EQ(again.WriteToXML().wstr(), original.WriteToXML().wstr());

    // The two identity changes are made on separate copies, so each must make the comparison fail
    // by itself: the number 9 against 10, then the identifier with a 2 appended.
    reread.SetDeviceTypeId(10);
    EXPECT_FALSE(original.IsEqual(&reread));
    again.SetDtmDevTypeID(L"ZELK_HART_PELTO2");
    EXPECT_FALSE(original.IsEqual(&again));
}

TEST_F(DeviceTypeTest, WithoutElementEveryAccessIsNotInitialized)
{
    CDeviceType type;
    EXPECT_TRUE(type.IsDirty());
    // Getters, setters, searches and writing share the error 528 when no element has been read.
    EXPECT_EQ(CatchFramework([&] { type.GetSubDeviceType(); }).GetErrorCode(), 528);
    EXPECT_EQ(CatchFramework([&] { type.GetVerInfo_Name(); }).GetErrorCode(), 528);
    EXPECT_EQ(CatchFramework([&] { type.SetDtmDevTypeID(L"x"); }).GetErrorCode(), 528);
    EXPECT_EQ(CatchFramework([&] { type.GetDeviceIcon(0); }).GetErrorCode(), 528);
    EXPECT_EQ(CatchFramework([&] { type.HasProtocol(kHart); }).GetErrorCode(), 528);
    EXPECT_EQ(CatchFramework([&] { type.WriteToXML(); }).GetErrorCode(), 528);
    // Comparing two device types without elements is the exception: it fails with the COM error
    // E_POINTER, not with 528.
    CDeviceType other;
    try {
        type.IsEqual(&other);
        FAIL() << "no error";
    } catch (const _com_error& e) {
        EXPECT_EQ(e.Error(), E_POINTER);
    }
}

TEST_F(DeviceTypeTest, ReadingTakesTheFirstDeviceTypeAndKeepsTheOldOneOnFailure)
{
    CDeviceType type(FrameText(L" deviceTypeId=\"1\""), nullptr);
    EXPECT_TRUE(type.IsDirty()); // the constructor marks it changed after reading
    type.ResetDirty();
    // Well-formed and in the right namespace, but with no DtmDeviceType in it, so the failure
    // comes from the search and not from the parser.
    const _bstr_t noDeviceType = L"<FDT xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><fdt:Other/></FDT>";
    CBaseException error = CatchFramework([&] { type.ReadFromXML(noDeviceType); });
    EXPECT_EQ(error.GetErrorCode(), 526);
    // The error carries the refused text as its message, and the location names the method.
    EXPECT_EQ(error.GetMessage().wstr(), noDeviceType.wstr());
    EXPECT_NE(error.GetLocation().wstr().find(L"CDeviceType::ReadFromXML"), std::wstring::npos);
    // The element read before is still in place and the flag is still clear, so a failed read
    // changes nothing.
    EXPECT_EQ(type.GetDeviceTypeId(), 1u);
    EXPECT_FALSE(type.IsDirty());
    EXPECT_EQ(CatchFramework([&] { type.ReadFromXML(L"<broken"); }).GetErrorCode(), 526);

    // The element may lie at some depth in a larger document. Of the two here the first in
    // document order, 7, is taken.
    type.ReadFromXML(L"<FDT xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><DtmDeviceTypes>"
                     L"<fdt:DtmDeviceType deviceTypeId='7'/><fdt:DtmDeviceType deviceTypeId='8'/>"
                     L"</DtmDeviceTypes></FDT>");
    EXPECT_EQ(type.GetDeviceTypeId(), 7u);
    // The element of a larger document is written with its namespace declaration.
    CDeviceType alone(type.WriteToXML(), nullptr);
    EXPECT_EQ(alone.GetDeviceTypeId(), 7u);
}

TEST_F(DeviceTypeTest, NumericAttributesAreStrictUnsignedDecimals)
{
    struct Case {
        const wchar_t* attributes;
        const char* error;
    };
    // A missing attribute counts as empty input. The minus sign is a format error, not a range
    // error. 4294967296 is one more than the largest unsigned 32-bit number, 4294967295, and is
    // the case that is out of range.
    const Case cases[] = {
        {L"", "Input is empty"},
        {L" manufacturerId=\"0x10\"", "Input format is not valid"},
        {L" manufacturerId=\"-1\"", "Input format is not valid"},
        {L" manufacturerId=\"4294967296\"", "Value is out of range"},
    };
    for (const Case& c : cases) {
        // Construction accepts these texts; the number is checked when the getter reads it.
        CDeviceType type(FrameText(c.attributes), nullptr);
        try {
            type.GetManufacturerId();
            ADD_FAILURE() << c.error;
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
}

TEST_F(DeviceTypeTest, NegativeIdentifierVersionIsRefusedAndLogged)
{
    CDeviceType type(FrameText(L" dtmDevTypeIDVersion=\"2\""), nullptr);
    type.ResetDirty();
    CapturingLogger logger;
    // Taken as an unsigned 32-bit number, -5 would become 4294967291. The call drops it instead:
    // the version stays 2, the flag stays clear, and one error is logged without an exception.
    type.SetDtmDevTypeIDVersion(-5);
    EXPECT_EQ(type.GetDtmDevTypeIDVersion(), 2u);
    EXPECT_FALSE(type.IsDirty());
    ASSERT_EQ(logger.Errors().size(), 1u);
    EXPECT_NE(logger.Errors()[0].location.find(L"CDeviceType::SetDtmDevTypeIDVersion"), std::wstring::npos);
    type.SetDtmDevTypeIDVersion(3);
    EXPECT_EQ(type.GetDtmDevTypeIDVersion(), 3u);
    EXPECT_TRUE(type.IsDirty());
}

TEST_F(DeviceTypeTest, CopiesShareTheElementAndGetNodeIsIndependent)
{
    CDeviceType a(FrameText(L" subDeviceType=\"one\""), nullptr);
    a.ResetDirty();
    CDeviceType b;
    // After the copy both objects point to the same element, but each has its own dirty flag.
    // Setting 'two' through b is therefore seen through a, while only b is marked as changed.
    a.CopyTo(&b);
    EXPECT_FALSE(b.IsDirty());
    b.SetSubDeviceType(L"two");
    EXPECT_EQ(a.GetSubDeviceType().wstr(), L"two");
    EXPECT_TRUE(b.IsDirty());
    EXPECT_FALSE(a.IsDirty());

    // GetNode gives a separate copy of the element, so the 'three' written to it below does not
    // reach the device type.
    CComPtr<IXMLDOMNode> copy = a.GetNode();
    CComQIPtr<IXMLDOMElement> element(copy);
    ASSERT_TRUE(element);
    element->setAttribute(_bstr_t(L"subDeviceType").GetBSTR(), _variant_t(_bstr_t(L"three")));
    EXPECT_EQ(a.GetSubDeviceType().wstr(), L"two");
}

TEST_F(DeviceTypeTest, VersionInformationComesFirstAndIsOverwritten)
{
    // The comment is there to test the insertion point: version information goes before the first
    // child element, yet after a comment that precedes it.
    CDeviceType type(FrameText(L"", L"<!-- note --><fdt:BusCategories><fdt:BusCategory busCategory=\"X\"/>"
                                    L"</fdt:BusCategories>"),
                     nullptr);
    // Without version information the name is an error, 558, while vendor and date come back
    // empty, even when a formatted date is asked for.
    EXPECT_EQ(CatchFramework([&] { type.GetVerInfo_Name(); }).GetErrorCode(), 558);
    EXPECT_EQ(type.GetVerInfo_Vendor().wstr(), L"");
    EXPECT_EQ(type.GetVerInfo_Date(true).wstr(), L"");
    type.SetVersionInfo(L"N", L"", L"1", L"2024-03-01");
    // A second call rewrites the attributes of the existing element, so the text below holds one
    // VersionInformation with the later values.
    type.SetVersionInfo(L"M", L"V", L"2", L"2024-12-31");
    EXPECT_EQ(type.WriteToXML().wstr(),
              kOpen + L"><!-- note --><fdt:VersionInformation name=\"M\" vendor=\"V\" version=\"2\" "
                      L"date=\"2024-12-31\"/><fdt:BusCategories><fdt:BusCategory busCategory=\"X\"/>"
                      L"</fdt:BusCategories></fdt:DtmDeviceType>");
    // An empty vendor replaces the earlier 'V' and is written as an empty attribute. It does not
    // mean that the old value is kept.
    type.SetVersionInfo(L"M", L"", L"2", L"2024-12-31");
    EXPECT_NE(type.WriteToXML().wstr().find(L"vendor=\"\""), std::wstring::npos);
}

namespace {

// A German locale (day first, decimal comma): an installed one, or one compiled into a temporary
// folder that LOCPATH names; empty when neither is possible.
std::string GermanLocale()
{
    // The search runs once per process and later calls get the stored name, so localedef is not
    // started again.
    static const std::string name = [] {
        // Copied into a string, because the buffer that setlocale returns may be overwritten by
        // the next call.
        const std::string saved = std::setlocale(LC_ALL, nullptr);
        for (const char* candidate : {"de_DE.UTF-8", "de_DE.utf8"})
            if (std::setlocale(LC_ALL, candidate)) {
                // Trying a locale also switches the process to it, so the earlier one is put back
                // before returning.
                std::setlocale(LC_ALL, saved.c_str());
                return std::string(candidate);
            }
        // A folder of this process, removed at exit.
        static struct Folder {
            std::filesystem::path path =
                std::filesystem::temp_directory_path() / ("zelk_documents_locales_" + std::to_string(getpid()));
            ~Folder()
            {
                // Takes the error as a value, so that a folder that cannot be removed does not
                // throw from the destructor.
                std::error_code ignored;
                std::filesystem::remove_all(path, ignored);
            }
        } temporary;
        const std::filesystem::path folder = temporary.path;
        std::filesystem::create_directories(folder);
        // Because the output name contains a slash, localedef writes a folder at that path and
        // leaves the system's locale archive alone.
        const std::string command =
            "localedef -i de_DE -f UTF-8 '" + (folder / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
        // localedef can report warnings through its exit code although it wrote the locale. The
        // search is given up only if the code is not zero and the folder is missing as well.
        if (std::system(command.c_str()) != 0 && !std::filesystem::exists(folder / "de_DE.UTF-8"))
            return std::string();
        // Must be set before setlocale, which looks there for the locale. It stays set, because
        // ScopedLocale later loads the locale by name.
        setenv("LOCPATH", folder.c_str(), 1);
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
            return std::string();
        std::setlocale(LC_ALL, saved.c_str());
        return std::string("de_DE.UTF-8");
    }();
    return name;
}

// While a locale is loaded from the LOCPATH folder, the C library keeps a copy of the folder's
// name that it never frees; that is no leak of the code under test.
class LocalePathLeakIgnored {
public:
#if defined(ZELK_WITH_LSAN)
    LocalePathLeakIgnored()
    {
        // Allocations made by this thread until the matching enable are left out of the leak
        // report. The two calls must stay paired, which is why the class cannot be copied.
        __lsan_disable();
    }
    ~LocalePathLeakIgnored()
    {
        __lsan_enable();
    }
#else
    LocalePathLeakIgnored() = default;
    // Written out although it is empty: compilers tend to report a local variable of a trivial
    // type as unused.
    ~LocalePathLeakIgnored() {}
#endif
    LocalePathLeakIgnored(const LocalePathLeakIgnored&) = delete;
    LocalePathLeakIgnored& operator=(const LocalePathLeakIgnored&) = delete;
};

// Sets the user's locale (the environment) and the process locale for the scope.
class ScopedLocale {
public:
    explicit ScopedLocale(const std::string& name) : saved_(std::setlocale(LC_ALL, nullptr))
    {
        // The value is copied before setenv below, which may invalidate the pointer that getenv
        // returned.
        if (const char* value = std::getenv("LC_ALL"))
            savedEnvironment_ = value, hadEnvironment_ = true;
        setenv("LC_ALL", name.c_str(), 1);
        std::setlocale(LC_ALL, name.c_str());
    }
    ~ScopedLocale()
    {
        // A variable that was not set is removed again and not left empty. The separate flag tells
        // that case from one that was set to an empty text.
        if (hadEnvironment_)
            setenv("LC_ALL", savedEnvironment_.c_str(), 1);
        else
            unsetenv("LC_ALL");
        std::setlocale(LC_ALL, saved_.c_str());
    }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

private:
    std::string saved_;
    std::string savedEnvironment_;
    bool hadEnvironment_ = false;
};

} // namespace

TEST_F(DeviceTypeTest, FormattedDateReadsTheFixedFormWhateverTheLocale)
{
    CDeviceType type(FrameText(L"", L"<fdt:VersionInformation name=\"N\" date=\"2024-12-31\"/>"), nullptr);
    // With false the attribute is returned as it is stored; with true it is parsed and written in
    // the user's short form.
    EXPECT_EQ(type.GetVerInfo_Date(false).wstr(), L"2024-12-31");
    {
        ScopedLocale c("C");
        EXPECT_EQ(type.GetVerInfo_Date(true).wstr(), L"12/31/24");
    }
    // Declared before the locale is searched for and used, so it covers both the loading in
    // GermanLocale and the loading in ScopedLocale.
    LocalePathLeakIgnored ignored;
    const std::string german = GermanLocale();
    if (german.empty()) {
        ADD_FAILURE() << "no German locale could be installed or built with localedef";
    } else {
        ScopedLocale locale(german);
        EXPECT_EQ(type.GetVerInfo_Date(true).wstr(), L"31.12.2024");
        EXPECT_EQ(type.GetVerInfo_Date(false).wstr(), L"2024-12-31");
    }

    // A date in a locale's own form is no document date.
    CDeviceType bad(FrameText(L"", L"<fdt:VersionInformation name=\"N\" date=\"31.12.2024\"/>"), nullptr);
    // The unformatted call does not check the date and returns it as it is. The formatted one has
    // to parse it, and fails because the day stands first.
    EXPECT_EQ(bad.GetVerInfo_Date(false).wstr(), L"31.12.2024");
    EXPECT_THROW(bad.GetVerInfo_Date(true), _com_error);
}

TEST_F(DeviceTypeTest, InformationFromAFile)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "zelk_device_type_info";
    std::filesystem::create_directories(folder);
    const std::filesystem::path withZero = folder / "info.txt";
    {
        std::FILE* file = std::fopen(withZero.c_str(), "wb");
        ASSERT_TRUE(file);
        // Fourteen bytes: nine for 'Gauge <1>', the zero, and four for 'tail'. The length is given
        // explicitly because the zero would end a string write early.
        std::fwrite("Gauge <1>\0tail", 1, 14, file);
        std::fclose(file);
    }
    const std::filesystem::path empty = folder / "empty.txt";
    std::fclose(std::fopen(empty.c_str(), "wb"));

    {
        // Declared before the device type, so the status object outlives the pointer given to it.
        FakeStatus fdt12(0);
        CDeviceType type(FrameText(), &fdt12);
        type.ResetDirty();
        type.SetDeviceTypeInformationFromFile(_bstr_t(withZero.c_str()));
        // The text ends at the zero byte, so 'tail' is dropped, and the angle brackets come back
        // unchanged. With version 0 the file's path is not recorded.
        EXPECT_EQ(type.GetDeviceTypeInformation().wstr(), L"Gauge <1>");
        EXPECT_EQ(type.GetDeviceTypeInformationPath().wstr(), L"");
        EXPECT_TRUE(type.IsDirty());
    }
    {
        FakeStatus fdt121(1);
        CDeviceType type(FrameText(L" deviceTypeInformation=\"old\""), &fdt121);
        type.ResetDirty();
        // An empty file leaves the old information alone. The path is still recorded with version
        // 1, and that is enough to mark the device type as changed.
        type.SetDeviceTypeInformationFromFile(_bstr_t(empty.c_str()));
        EXPECT_EQ(type.GetDeviceTypeInformation().wstr(), L"old");
        EXPECT_EQ(type.GetDeviceTypeInformationPath().wstr(), _bstr_t(empty.c_str()).wstr());
        EXPECT_TRUE(type.IsDirty());

        type.ResetDirty();
        CapturingLogger logger;
        const _bstr_t missing((folder / "missing.txt").c_str());
        // A file that cannot be found is logged, not thrown. The path of the empty file stays and
        // the flag stays clear.
        type.SetDeviceTypeInformationFromFile(missing);
        EXPECT_FALSE(type.IsDirty());
        EXPECT_EQ(type.GetDeviceTypeInformationPath().wstr(), _bstr_t(empty.c_str()).wstr());
        ASSERT_EQ(logger.Errors().size(), 1u);
        EXPECT_NE(logger.Errors()[0].location.find(L"CDeviceType::SetDeviceTypeInformationFromFile"),
                  std::wstring::npos);
    }
    std::filesystem::remove_all(folder);
}

TEST_F(DeviceTypeTest, IconsAndBitmapsByGraphicState)
{
    CDeviceType type(FrameText(), nullptr);
    type.AddDeviceIcon(DeviceGraphicStateNone, L"first.ico");
    // The same graphic state again replaces the icon, so 'first.ico' is gone.
    type.AddDeviceIcon(DeviceGraphicStateNone, L"second.ico");
    EXPECT_EQ(type.GetDeviceIcon(DeviceGraphicStateDiagnosis).wstr(), L"second.ico"); // one icon serves all
    // A new icon goes in front of the existing ones. With two icons the state must match: none
    // gives 'second.ico', and OEM gives an empty text.
    type.AddDeviceIcon(DeviceGraphicStateDevice, L"device.ico");
    EXPECT_EQ(type.WriteToXML().wstr(), kOpen + L" manufacturerId=\"33\"><fdt:DeviceIcon deviceGraphicState=\"device\" "
                                                L"path=\"device.ico\"/><fdt:DeviceIcon path=\"second.ico\"/>"
                                                L"</fdt:DtmDeviceType>");
    EXPECT_EQ(type.GetDeviceIcon(DeviceGraphicStateNone).wstr(), L"second.ico");
    EXPECT_EQ(type.GetDeviceIcon(DeviceGraphicStateOem).wstr(), L"");

    // A lone icon serves other states only if it has no state of its own. This one is bound to
    // diagnosis and answers for nothing else.
    CDeviceType single(FrameText(), nullptr);
    single.AddDeviceIcon(DeviceGraphicStateDiagnosis, L"diagnosis.ico");
    EXPECT_EQ(single.GetDeviceIcon(DeviceGraphicStateDevice).wstr(), L"");
    EXPECT_EQ(single.GetDeviceIcon(DeviceGraphicStateDiagnosis).wstr(), L"diagnosis.ico");

    CDeviceType two(FrameText(), nullptr);
    two.AddDeviceIcon(DeviceGraphicStateDevice, L"device.ico");
    two.AddDeviceIcon(DeviceGraphicStateOem, L"oem.ico");
    // Asking without a state does not pick one of the icons that have a state.
    EXPECT_EQ(two.GetDeviceIcon(DeviceGraphicStateNone).wstr(), L"");

    // A bitmap without a state is written with an empty deviceGraphicState, whereas the icon above
    // leaves the attribute out. Unlike a lone icon it does not answer for other states.
    type.AddDeviceBitmap(DeviceGraphicStateNone, L"none.bmp");
    type.AddDeviceBitmap(DeviceGraphicStateOem, L"oem.bmp");
    EXPECT_EQ(type.GetDeviceBitmap(DeviceGraphicStateNone).wstr(), L"none.bmp");
    EXPECT_EQ(type.GetDeviceBitmap(DeviceGraphicStateOem).wstr(), L"oem.bmp");
    EXPECT_EQ(type.GetDeviceBitmap(DeviceGraphicStateDevice).wstr(), L"");
    EXPECT_NE(type.WriteToXML().wstr().find(L"<fdt:DeviceBitmap deviceGraphicState=\"oem\" path=\"oem.bmp\"/>"
                                            L"<fdt:DeviceBitmap deviceGraphicState=\"\" path=\"none.bmp\"/>"),
              std::wstring::npos);
}

TEST_F(DeviceTypeTest, DocumentsByClassificationAndLanguage)
{
    CDeviceType type(FrameText(), nullptr);
    type.AddDtmDocument(DocumentClassificationHelp, 1031, DtmDocumentKindUrl, L"Hilfe", L"http://help/de", L"");
    type.AddDtmDocument(DocumentClassificationHelp, 0, DtmDocumentKindExe, L"Help", L"help.exe", L"/en");
    // A value that is none of the document kinds, so a result that was not set would be noticed.
    LONG kind = -1;
    _bstr_t label, location, parameters;
    // The language must match exactly: 1033 finds nothing and does not fall back to the document
    // with language 0.
    EXPECT_FALSE(type.GetDtmDocument(DocumentClassificationHelp, 1033, kind, label, location, parameters));
    ASSERT_TRUE(type.GetDtmDocument(DocumentClassificationHelp, 0, kind, label, location, parameters));
    EXPECT_EQ(kind, DtmDocumentKindExe);
    EXPECT_EQ(label.wstr(), L"Help");
    EXPECT_EQ(location.wstr(), L"help.exe");
    EXPECT_EQ(parameters.wstr(), L"/en");
    ASSERT_TRUE(type.GetDtmDocument(DocumentClassificationHelp, 1031, kind, label, location, parameters));
    EXPECT_EQ(kind, DtmDocumentKindUrl);
    EXPECT_EQ(location.wstr(), L"http://help/de");
    EXPECT_FALSE(type.GetDtmDocument(DocumentClassificationMiscellaneous, 0, kind, label, location, parameters));

    // An unknown kind fails before anything is inserted.
    const std::wstring before = type.WriteToXML().wstr();
    EXPECT_THROW(type.AddDtmDocument(DocumentClassificationHelp, 0, 7, L"x", L"y", L""), _com_error);
    EXPECT_EQ(type.WriteToXML().wstr(), before);

    // The document has a label and no reference to a file, address or program. The call returns
    // false, yet the label has been filled in by then, so a false result does not mean that the
    // outputs are untouched.
    CDeviceType noReference(
        FrameText(L"", L"<fdt:DtmDocuments><fdt:DtmDocument label=\"L\" documentClassification=\"help\"/>"
                       L"</fdt:DtmDocuments>"),
        nullptr);
    label = L"";
    EXPECT_FALSE(noReference.GetDtmDocument(DocumentClassificationHelp, 0, kind, label, location, parameters));
    EXPECT_EQ(label.wstr(), L"L");
}

TEST_F(DeviceTypeTest, BusCategoriesAndDataSetFormats)
{
    // The existing ClassificationIds shows the ordering: bus categories have to be inserted before
    // it and data set formats after it.
    CDeviceType type(FrameText(L"", L"<fdt:ClassificationIds/>"), nullptr);
    // Usage 'both' is written as two entries, supported and then required.
    type.AddBusCategory(L"P", L"", BusCategoryUsageBoth);
    // The comparison ignores case, and an empty name matches nothing.
    EXPECT_TRUE(type.HasProtocol(L"p"));
    EXPECT_FALSE(type.HasProtocol(L""));
    type.ResetDirty();
    CapturingLogger logger;
    // There is no current format yet, so the call logs an error and leaves the element and the
    // flag alone. 'S' is therefore missing from the text below.
    type.AddSupportedDataSetFormat(L"S", LevelOfSupportFull, L"");
    EXPECT_FALSE(type.IsDirty());
    ASSERT_EQ(logger.Errors().size(), 1u);
    EXPECT_EQ(logger.Errors()[0].message, L"You should call CDeviceType::AddCurrentDataSetFormat first.");
    type.AddCurrentDataSetFormat(L"D1", L"first");
    // There is one current format: D2 replaces D1, and its empty description replaces 'first'.
    // Supported formats, in contrast, are appended in the order of the calls.
    type.AddCurrentDataSetFormat(L"D2", L"");
    type.AddSupportedDataSetFormat(L"S1", LevelOfSupportFull, L"");
    // 9 is not a known level. It is written as an empty attribute and raises no error, unlike an
    // unknown document kind.
    type.AddSupportedDataSetFormat(L"S2", 9, L"other");
    EXPECT_EQ(type.WriteToXML().wstr(),
              kOpen + L"><fdt:BusCategories><fdt:BusCategory busCategory=\"P\">"
                      L"<fdt:CommunicationTypeEntry communicationType=\"supported\"/>"
                      L"<fdt:CommunicationTypeEntry communicationType=\"required\"/></fdt:BusCategory>"
                      L"</fdt:BusCategories><fdt:ClassificationIds/><fdt:DataSetFormats>"
                      L"<fdt:Current dataSetID=\"D2\" description=\"\"/>"
                      L"<fdt:Supported dataSetID=\"S1\" levelOfSupport=\"full\" description=\"\"/>"
                      L"<fdt:Supported dataSetID=\"S2\" levelOfSupport=\"\" description=\"other\"/>"
                      L"</fdt:DataSetFormats></fdt:DtmDeviceType>");
    EXPECT_EQ(type.GetCurrentDataSetFormat().wstr(), L"D2");
}

TEST_F(DeviceTypeTest, ProtocolDocumentsAreTheGoldenTexts)
{
    ASSERT_TRUE(HasSchema(L"x-schema:DTMProtocolsSchema.xml"));
    // Category C comes without a communication type, B is added as supported and A as both, so the
    // two extractions have a bare, a single and a double case to sort.
    CDeviceType type(FrameText(L"", L"<fdt:VersionInformation name=\"P\"/><fdt:BusCategories>"
                                    L"<fdt:BusCategory busCategory=\"C\"/></fdt:BusCategories>"),
                     nullptr);
    type.AddBusCategory(L"B", L"", BusCategoryUsageSupported);
    type.AddBusCategory(L"A", L"Alpha", BusCategoryUsageBoth);
    type.ResetDirty();

    const _bstr_t supported = type.ExtractSupportedProtocols();
    EXPECT_EQ(supported.wstr(), ReadGolden("SupportedProtocols.xml").wstr());
    EXPECT_TRUE(Validates(supported));
    // This call also edits the element: the bare category C receives a 'required' entry. The dirty
    // flag does not show that change.
    const _bstr_t required = type.ExtractRequiredProtocols();
    EXPECT_EQ(required.wstr(), ReadGolden("RequiredProtocols.xml").wstr());
    EXPECT_TRUE(Validates(required));
    // The bare bus category keeps the entry it was given; the flag stays clean.
    EXPECT_NE(type.WriteToXML().wstr().find(L"<fdt:BusCategory busCategory=\"C\"><fdt:CommunicationTypeEntry "
                                            L"communicationType=\"required\"/></fdt:BusCategory>"),
              std::wstring::npos);
    EXPECT_FALSE(type.IsDirty());
    // The entry added by the first extraction must not alter the second, so the same text is
    // expected again.
    EXPECT_EQ(type.ExtractRequiredProtocols().wstr(), required.wstr());

    CDeviceType thisDevice;
    BuildThisDevice(thisDevice);
    EXPECT_EQ(thisDevice.ExtractRequiredProtocols().wstr(), ReadGolden("RequiredProtocolsOfThisDevice.xml").wstr());
    // This device's one category is required and not supported, which leaves nothing to extract
    // and gives error 536.
    EXPECT_EQ(CatchFramework([&] { thisDevice.ExtractSupportedProtocols(); }).GetErrorCode(), 536);
    EXPECT_TRUE(thisDevice.HasProtocol(L"036d1498-387b-11d4-86e1-00e0987270b9"));
    // The first part of the identifier is not enough; the whole text has to match.
    EXPECT_FALSE(thisDevice.HasProtocol(L"036D1498"));
}

TEST_F(DeviceTypeTest, WithoutBusCategoriesThereAreNoProtocols)
{
    CDeviceType type(FrameText(), nullptr);
    // A device type without bus categories makes both extractions fail with 536, while HasProtocol
    // simply answers false.
    EXPECT_EQ(CatchFramework([&] { type.ExtractSupportedProtocols(); }).GetErrorCode(), 536);
    EXPECT_EQ(CatchFramework([&] { type.ExtractRequiredProtocols(); }).GetErrorCode(), 536);
    EXPECT_FALSE(type.HasProtocol(kHart));
}

TEST_F(DeviceTypeTest, RequiredProtocolsThatDoNotValidateAreRefused)
{
    // The refusal below comes from validation, so the schema has to be present for the test to
    // mean something.
    ASSERT_TRUE(HasSchema(L"x-schema:FDTDataTypesSchema.xml"));
    // busCategory is required by the schema.
    CDeviceType type(FrameText(L"", L"<fdt:BusCategories><fdt:BusCategory busCategoryName=\"n\"/>"
                                    L"</fdt:BusCategories>"),
                     nullptr);
    // The category is found, so this is not the 536 of an empty result. The extracted document
    // lacks the identifier and fails validation, which is reported as 526.
    EXPECT_EQ(CatchFramework([&] { type.ExtractRequiredProtocols(); }).GetErrorCode(), 526);
}
