// Control ids are keys inside one library: each library that links the framework (as every control
// library does, hidden) draws the automatic ids of descriptions without one from its own counter,
// from 20000, whatever another library or the program has taken.
#include "platform/win32/Module.h"
#include "uiframework/shell/FdtControlFactory.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

namespace {

// One of the two copies of the tests' control-id library, loaded with its entry point.
struct ControlIdLibrary {
    explicit ControlIdLibrary(const char* file) : path(file) { Load(); }
    ~ControlIdLibrary() { Unload(); }
    void Load()
    {
        module = LoadLibraryW(std::wstring(path.begin(), path.end()).c_str());
        readControlId = module ? reinterpret_cast<long (*)(const wchar_t*)>(
                                     GetProcAddress(module, "ZelkControlIdLibraryReadControlId"))
                               : nullptr;
    }
    void Unload()
    {
        if (module)
            FreeLibrary(module);
        module = nullptr;
        readControlId = nullptr;
    }
    bool Loaded() const { return module && readControlId; }
    bool Mapped() const
    {
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle)
            dlclose(handle);
        return handle != nullptr;
    }
    long Read(const wchar_t* description) const { return readControlId(description); }

    std::string path;
    HMODULE module = nullptr;
    long (*readControlId)(const wchar_t*) = nullptr;
};

constexpr wchar_t kWithoutId[] = L"<FdtTextControl parameterId='531'/>";

} // namespace

TEST(ControlIdsTest, EachLibraryCountsItsAutomaticControlIdsFrom20000)
{
    const long programNext = uiframework::testing::NextAutomaticControlId();
    ControlIdLibrary a(ZELK_CONTROL_ID_LIBRARY_A);
    ControlIdLibrary b(ZELK_CONTROL_ID_LIBRARY_B);
    ASSERT_TRUE(a.Loaded());
    ASSERT_TRUE(b.Loaded());

    EXPECT_EQ(a.Read(kWithoutId), 20000);
    EXPECT_EQ(a.Read(kWithoutId), 20001);
    // A description's own id takes nothing from the counter.
    EXPECT_EQ(a.Read(L"<FdtTextControl controlId='7'/>"), 7);
    EXPECT_EQ(b.Read(kWithoutId), 20000) << "the other library's counter is its own";
    EXPECT_EQ(a.Read(kWithoutId), 20002);
    EXPECT_EQ(b.Read(kWithoutId), 20001);
    EXPECT_EQ(uiframework::testing::NextAutomaticControlId(), programNext) << "the program's counter is untouched";
    EXPECT_EQ(a.Read(L"not XML"), -1);
}

TEST(ControlIdsTest, ALibraryLoadedAgainCountsFrom20000Again)
{
    ControlIdLibrary a(ZELK_CONTROL_ID_LIBRARY_A);
    ASSERT_TRUE(a.Loaded());
    EXPECT_EQ(a.Read(kWithoutId), 20000);
    EXPECT_EQ(a.Read(kWithoutId), 20001);
    a.Unload();
    ASSERT_FALSE(a.Mapped());
    a.Load();
    ASSERT_TRUE(a.Loaded());
    EXPECT_EQ(a.Read(kWithoutId), 20000);
}
