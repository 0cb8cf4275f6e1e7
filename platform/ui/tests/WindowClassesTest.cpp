// Window classes keyed by module and name: two libraries each have their own class of one name, a
// module finds its own class before a global one and the program's, and a library that unloads
// takes its classes with it, so that loaded again it registers them afresh.
#include "platform/win32/Messages.h"
#include "platform/win32/Module.h"
#include "platform/win32/Window.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

namespace {

// Checks which window class a name and module lead to, by sending WM_USER to a window of the class
// and comparing the answer. The first test registers classes under made-up module handles, with
// procedures that answer 1, 2 or 3, so the number tells which registration was found. The other
// tests load real libraries through ClassLibrary and compare the answer with the library's own
// marker. Registrations outlive a single test, so each test removes its classes or unloads the
// library that holds them.
LRESULT AnswerOne(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return message == WM_USER ? 1 : DefWindowProcW(window, message, wParam, lParam);
}
LRESULT AnswerTwo(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return message == WM_USER ? 2 : DefWindowProcW(window, message, wParam, lParam);
}
LRESULT AnswerThree(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return message == WM_USER ? 3 : DefWindowProcW(window, message, wParam, lParam);
}

// Module handles of the test's own: the registry takes any handle as a class's module.
HINSTANCE const kModuleX = reinterpret_cast<HINSTANCE>(0x7100000);
HINSTANCE const kModuleY = reinterpret_cast<HINSTANCE>(0x7200000);

// Returns 0 when the registration is refused, with the reason in GetLastError. A null module
// stands for the program itself.
ATOM Register(const wchar_t* name, HINSTANCE module, WNDPROC procedure, UINT style = 0)
{
    WNDCLASSEXW cls;
    cls.style = style;
    cls.lpfnWndProc = procedure;
    cls.hInstance = module;
    cls.lpszClassName = name;
    return RegisterClassExW(&cls);
}

// What a message-only window of the class made for the module answers to WM_USER; -1 when none is made.
LRESULT AnswerOf(const wchar_t* name, HINSTANCE module)
{
    HWND window = CreateWindowExW(0, name, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module, nullptr);
    if (!window)
        return -1;
    // The procedures answer 1 to 3, so -1 stays free to mean that no window was made. The window
    // is destroyed before returning, because a class that still has windows cannot be
    // unregistered.
    const LRESULT answer = SendMessageW(window, WM_USER, 0, 0);
    DestroyWindow(window);
    return answer;
}

TEST(WindowClassesTest, AModuleFindsItsOwnClassThenAGlobalOneThenTheProgramsAndNoOtherModulesClass)
{
    ASSERT_NE(Register(L"Keyed.Same", kModuleX, &AnswerOne), 0);
    ASSERT_NE(Register(L"Keyed.Same", kModuleY, &AnswerTwo), 0) << "another module's class of the name";
    ASSERT_NE(Register(L"Keyed.Same", nullptr, &AnswerThree), 0) << "the program's class of the name";
    ASSERT_NE(Register(L"Keyed.OnlyX", kModuleX, &AnswerOne), 0);
    ASSERT_NE(Register(L"Keyed.Global", kModuleX, &AnswerOne, CS_GLOBALCLASS), 0);
    ASSERT_NE(Register(L"Keyed.Program", nullptr, &AnswerThree), 0);
    struct Case {
        const wchar_t* name;
        HINSTANCE module;
        LRESULT answer;
    };
    const HINSTANCE program = GetModuleHandleW(nullptr);
    // Each row is one lookup. The lower-case "keyed.same" for module Y still finds 2, so case does
    // not matter. "Keyed.OnlyX" asked for by Y gives -1, since another module's class is not
    // searched, while "Keyed.Program" asked for by X falls through to the program's class and
    // gives 3.
    const Case cases[] = {
        {L"Keyed.Same", kModuleX, 1},    {L"keyed.same", kModuleY, 2},   {L"Keyed.Same", nullptr, 3},
        {L"Keyed.Same", program, 3},     {L"Keyed.OnlyX", kModuleX, 1},  {L"Keyed.OnlyX", kModuleY, -1},
        {L"Keyed.OnlyX", nullptr, -1},   {L"Keyed.Global", kModuleY, 1}, {L"Keyed.Global", nullptr, 1},
        {L"Keyed.Program", kModuleX, 3}, {L"Keyed.Program", program, 3},
    };
    for (const Case& c : cases) {
        // Narrowing the name character by character is enough here because the names are plain
        // ASCII.
        SCOPED_TRACE(std::string(c.name, c.name + wcslen(c.name)) + " " +
                     std::to_string(reinterpret_cast<std::uintptr_t>(c.module)));
        EXPECT_EQ(AnswerOf(c.name, c.module), c.answer);
        WNDCLASSEXW info;
        // The class query has to follow the same search as window creation: it succeeds exactly
        // where a window could be made.
        EXPECT_EQ(GetClassInfoExW(c.module, c.name, &info) != FALSE, c.answer != -1);
    }
    // The name is taken per module; a global class's name for every module.
    EXPECT_EQ(Register(L"Keyed.Same", kModuleX, &AnswerTwo), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
    // The class registered with a null module above already holds this name, so using the
    // program's real handle collides with it.
    EXPECT_EQ(Register(L"Keyed.Same", program, &AnswerTwo), 0) << "the program's handle is the null one";
    // The second global registration fails although the module differs; the next one succeeds
    // because it lacks CS_GLOBALCLASS and so belongs to Y alone.
    EXPECT_EQ(Register(L"Keyed.Global", kModuleY, &AnswerTwo, CS_GLOBALCLASS), 0);
    EXPECT_NE(Register(L"Keyed.Global", kModuleY, &AnswerTwo), 0) << "a module's own class beside a global one";
    // Y now sees both its own class (2) and X's global one (1), and its own wins.
    EXPECT_EQ(AnswerOf(L"Keyed.Global", kModuleY), 2);
    // Unregistering takes the module's class only.
    EXPECT_TRUE(UnregisterClassW(L"Keyed.Same", kModuleY));
    EXPECT_EQ(AnswerOf(L"Keyed.Same", kModuleY), 3) << "the program's class serves it now";
    EXPECT_EQ(AnswerOf(L"Keyed.Same", kModuleX), 1);
    // Y can't remove a class that only X registered, even though the name exists.
    EXPECT_FALSE(UnregisterClassW(L"Keyed.OnlyX", kModuleY));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST));
    // Six classes are still registered here: three of X, two of the program and one of Y. They are
    // removed so that a repeated run in the same process can register them again.
    for (const wchar_t* name : {L"Keyed.Same", L"Keyed.OnlyX", L"Keyed.Global"})
        UnregisterClassW(name, kModuleX);
    for (const wchar_t* name : {L"Keyed.Same", L"Keyed.Program"})
        UnregisterClassW(name, nullptr);
    UnregisterClassW(L"Keyed.Global", kModuleY);
}

// One of the two copies of the tests' class library, loaded with its entry points.
struct ClassLibrary {
    // On a failed load the entry points stay null and Loaded() is false, so tests assert Loaded()
    // before calling any of them. The path is widened byte by byte, which suits ASCII paths.
    explicit ClassLibrary(const char* file) : path(file)
    {
        module = LoadLibraryW(std::wstring(path.begin(), path.end()).c_str());
        if (!module)
            return;
        registerClass = reinterpret_cast<ATOM (*)()>(GetProcAddress(module, "ZelkClassLibraryRegister"));
        createWindow = reinterpret_cast<HWND (*)()>(GetProcAddress(module, "ZelkClassLibraryCreateWindow"));
        marker = reinterpret_cast<LRESULT (*)()>(GetProcAddress(module, "ZelkClassLibraryMarker"));
    }
    ~ClassLibrary() { Unload(); }
    bool Loaded() const { return module && registerClass && createWindow && marker; }
    // Clearing the handle makes a second call harmless, so the destructor can follow an explicit
    // Unload. The entry points keep their old addresses and must not be called afterwards.
    void Unload()
    {
        if (module)
            FreeLibrary(module);
        module = nullptr;
    }
    bool Mapped() const
    {
        // RTLD_NOLOAD yields a handle only if the library is already in the process. That handle
        // counts as a reference, so it is closed again at once; otherwise the check itself would
        // keep the library mapped.
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle)
            dlclose(handle);
        return handle != nullptr;
    }

    std::string path;
    HMODULE module = nullptr;
    ATOM (*registerClass)() = nullptr;
    HWND (*createWindow)() = nullptr;
    LRESULT (*marker)() = nullptr;
};

TEST(WindowClassesTest, TwoLibrariesRegisteringOneClassNameEachMakeWindowsOfTheirOwnClass)
{
    ClassLibrary a(ZELK_CLASS_LIBRARY_A);
    ClassLibrary b(ZELK_CLASS_LIBRARY_B);
    ASSERT_TRUE(a.Loaded());
    ASSERT_TRUE(b.Loaded());
    ASSERT_NE(a.module, b.module);
    ASSERT_NE(a.registerClass(), 0);
    ASSERT_NE(b.registerClass(), 0) << "the other library's class of the name is not this one's";
    HWND ofA = a.createWindow();
    HWND ofB = b.createWindow();
    ASSERT_NE(ofA, nullptr);
    ASSERT_NE(ofB, nullptr);
    EXPECT_EQ(SendMessageW(ofA, WM_USER, 0, 0), a.marker());
    EXPECT_EQ(SendMessageW(ofB, WM_USER, 0, 0), b.marker());
    EXPECT_NE(a.marker(), b.marker());
    WNDCLASSEXW infoA, infoB, none;
    ASSERT_TRUE(GetClassInfoExW(a.module, L"ZelkSameNamedClass", &infoA));
    ASSERT_TRUE(GetClassInfoExW(b.module, L"ZelkSameNamedClass", &infoB));
    EXPECT_NE(infoA.lpfnWndProc, infoB.lpfnWndProc);
    // A null module finds the program's classes and global ones, so this failure also shows that
    // neither library registered its class as global.
    EXPECT_FALSE(GetClassInfoExW(nullptr, L"ZelkSameNamedClass", &none)) << "neither is the program's";
    // The windows go before a and b leave scope, because their procedures are code inside the
    // libraries.
    DestroyWindow(ofA);
    DestroyWindow(ofB);
}

TEST(WindowClassesTest, AnUnloadedLibrarysClassesGoWithItAndItRegistersThemAgainWhenLoadedAgain)
{
    {
        ClassLibrary a(ZELK_CLASS_LIBRARY_A);
        ASSERT_TRUE(a.Loaded());
        ASSERT_NE(a.registerClass(), 0);
        HWND window = a.createWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(a.registerClass(), 0) << "registered once while loaded";
        DestroyWindow(window);
        a.Unload();
        // If the library were still mapped, loading it again would only reuse the old copy and the
        // rest of the test would prove nothing.
        ASSERT_FALSE(a.Mapped()) << "the library is unloaded";
    }
    // Loaded again (wherever it is mapped now): its class is new, with the procedure of this load.
    ClassLibrary again(ZELK_CLASS_LIBRARY_A);
    ASSERT_TRUE(again.Loaded());
    ASSERT_NE(again.registerClass(), 0) << "the class went with the unloaded library";
    HWND window = again.createWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(SendMessageW(window, WM_USER, 0, 0), again.marker());
    DestroyWindow(window);
}

TEST(WindowClassesTest, AClassWithWindowsStaysWhenItsModulesClassesAreUnregistered)
{
    ClassLibrary b(ZELK_CLASS_LIBRARY_B);
    ASSERT_TRUE(b.Loaded());
    ASSERT_NE(b.registerClass(), 0);
    HWND window = b.createWindow();
    ASSERT_NE(window, nullptr);
    // The refusal must leave the class intact: once the window is gone, the same call succeeds.
    EXPECT_FALSE(UnregisterClassW(L"ZelkSameNamedClass", b.module));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
    DestroyWindow(window);
    EXPECT_TRUE(UnregisterClassW(L"ZelkSameNamedClass", b.module));
}

} // namespace
