/*
 * Checks that CBrandingManager objects on six threads can read one XML file at the same time
 * without disturbing each other's answers. A reference manager records the expected texts first,
 * then each thread initialises a manager of its own from the same path and compares against them.
 * The threads report through two atomic counters, which are checked after the joins.
 */
#include "DeviceModel/BrandingManager.h"

#include "dtmframework/foundation/XmlUtilities.h"
#include "platform/win32/FilePaths.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

const wchar_t* const kHart = L"036D1498-387B-11D4-86E1-00E0987270B9";

std::wstring Xml(IXMLDOMNode* node)
{
    // CComBSTR frees the text that get_xml allocates. A null node gives an empty string, so a
    // missing node shows up as a text difference.
    CComBSTR xml;
    if (node)
        node->get_xml(&xml);
    return xml.m_str ? std::wstring(xml.m_str) : std::wstring();
}

// Managers on several threads read the one document of the installed file at once, each changing
// the copies it gets; every answer stays the one a single manager gives.
TEST(BrandingManagerThreading, ManagersOnSeveralThreadsShareTheFileAndKeepTheirAnswers)
{
    const std::filesystem::path file = std::filesystem::path(ZELK_SOURCE_DIR) / "dtmcore/files/XML/DTMInfo.xml";
    const _bstr_t path(platform::FromSystemPath(file.string()));
    CBrandingManager reference;
    ASSERT_TRUE(reference.Initialize(path));
    const std::wstring information = Xml(reference.GetDTMInformation());
    const std::wstring identification = Xml(reference.GetDeviceIdentInformation(L"PELTO", kHart));
    const std::wstring picture = reference.GetDevicePicturePath(L"PELTO").wstr();
    // Without these checks, empty reference texts would equal empty answers in the threads and the
    // comparisons would prove nothing.
    ASSERT_FALSE(information.empty());
    ASSERT_FALSE(identification.empty());

    constexpr int kThreads = 6;
    std::atomic<int> wrong{0};
    std::atomic<int> unshared{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            CBrandingManager manager;
            // A failed Initialize is counted here too, and the || then skips the sharing check.
            if (!manager.Initialize(path) || !manager.SharesDocumentWith(reference))
                ++unshared;
            for (int i = 0; i < 20; ++i) {
                CComPtr<IXMLDOMNode> own = manager.GetDeviceIdentInformation(L"PELTO", kHart);
                if (Xml(own) != identification)
                    ++wrong;
                // The change comes after the comparison, so if the manager handed out its own node
                // instead of a copy, a later round or another thread would see the extra
                // attribute.
                if (own)
                    CXMLUtilities::SetAttributeValue(own, L"", L"changed", L"1");
                CComPtr<IXMLDOMNode> copy = manager.GetDTMInformation();
                if (Xml(copy) != information || manager.GetDevicePicturePath(L"PELTO").wstr() != picture ||
                    !manager.IsDeviceTypeSupported(L"PELTO") || manager.GetDTMVersion().wstr() != L"1.0.0.0")
                    ++wrong;
            }
        });
    }
    // The lambda holds the locals by reference, so every thread must end before the counters are
    // read and the locals go away.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, unshared.load());
    EXPECT_EQ(0, wrong.load());
    EXPECT_EQ(identification, Xml(reference.GetDeviceIdentInformation(L"PELTO", kHart)));
}

} // namespace
