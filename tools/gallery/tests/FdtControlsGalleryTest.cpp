// The FDT controls' page of the gallery: a view with every basic control looks as its golden
// picture, and its controls reach the page's edit model.
#include "tools/gallery/FdtControlsGallery.h"

#include "platform/controls/EditControl.h"
#include "platform/ui/Input.h"
#include "platform/ui/Render.h"
#include "platform/ui/WindowManager.h"
#include "uiframework/controls/FdtControlBase.h"
#include "uiframework/shell/UIEvents.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Builds the page of basic controls anew for each test, so the event counts below start without
// events from another test.
class FdtControlsGalleryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        page = gallery::CreateFdtControlsGallery(ZELK_GALLERY_RESOURCES, true, 0, 0, &error);
        ASSERT_NE(page, nullptr) << error;
    }
    void TearDown() override
    {
        // A page that could not be created is null, which IsWindow refuses.
        if (IsWindow(page))
            DestroyWindow(page);
    }
    HWND page = nullptr;
};

TEST_F(FdtControlsGalleryTest, TheViewOfEveryControlLooksAsItsGoldenPicture)
{
    const platform::RenderedImage image = platform::RenderWindow(page);
    ASSERT_FALSE(image.Empty());
    const std::string path = std::string(std::getenv("ZELK_TEST_DATA")) + "/golden/fdt-controls.png";
    // In update mode the picture is written to the golden path and the test ends as skipped,
    // before anything is read or compared.
    if (std::getenv("ZELK_UPDATE_GOLDEN")) {
        ASSERT_TRUE(image.WritePng(path));
        GTEST_SKIP() << "written " << path;
    }
    platform::RenderedImage expected;
    std::string error;
    ASSERT_TRUE(platform::RenderedImage::ReadPng(path, expected, &error)) << error;
    ASSERT_EQ(image.Width(), expected.Width());
    ASSERT_EQ(image.Height(), expected.Height());
    const std::size_t differing = image.CountDifferences(expected, 48);
    // The limit is one hundredth of the pixels, so 4800 of 480000 may differ.
    EXPECT_LE(differing, image.Pixels().size() / 100) << differing << " pixels differ";
}

TEST_F(FdtControlsGalleryTest, TheControlsReachThePagesEditModel)
{
    // Controls are addressed by their number on the page: 2 is the text box, 10 the one whose
    // click raises the action event.
    HWND box = gallery::FdtControlWindow(page, 2);
    ASSERT_TRUE(box);
    // The box gets the focus before the keys are sent, as a user's typing would find it.
    SetFocus(box);
    platform::ui::Type(L"9", box);
    platform::ui::Key(VK_RETURN, 0, box);
    platform::ui::Click(gallery::FdtControlWindow(page, 10), POINT{20, 10});
    MSG msg;
    // Dispatches whatever the input has left in the queue before the events are counted, as a
    // posted message has no effect until then.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    EXPECT_EQ(gallery::FdtControlEvents(page, kTextDataSetEventKind), 1);
    EXPECT_EQ(gallery::FdtControlEvents(page, kActionEventKind), 1);
    // Without a page the count is -1, which keeps "no page" apart from 0, "no such event yet".
    EXPECT_EQ(gallery::FdtControlEvents(nullptr, kActionEventKind), -1);
}

// The same arrangement for the page of advanced controls, whose controls have their own numbering;
// Pump lets a test look at the counts between two steps of input.
class AdvancedControlsGalleryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        page = gallery::CreateAdvancedControlsGallery(ZELK_GALLERY_RESOURCES, true, 0, 0, &error);
        ASSERT_NE(page, nullptr) << error;
    }
    void TearDown() override
    {
        if (IsWindow(page))
            DestroyWindow(page);
    }
    // PeekMessageW does not wait, so the loop ends as soon as the queue is empty, including
    // messages posted by the handlers it runs.
    static void Pump()
    {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }
    HWND page = nullptr;
};

TEST_F(AdvancedControlsGalleryTest, TheAdvancedControlsLookAsTheirGoldenPicture)
{
    const platform::RenderedImage image = platform::RenderWindow(page);
    ASSERT_FALSE(image.Empty());
    const std::string path = std::string(std::getenv("ZELK_TEST_DATA")) + "/golden/fdt-advanced-controls.png";
    if (std::getenv("ZELK_UPDATE_GOLDEN")) {
        ASSERT_TRUE(image.WritePng(path));
        GTEST_SKIP() << "written " << path;
    }
    platform::RenderedImage expected;
    std::string error;
    ASSERT_TRUE(platform::RenderedImage::ReadPng(path, expected, &error)) << error;
    ASSERT_EQ(image.Width(), expected.Width());
    ASSERT_EQ(image.Height(), expected.Height());
    const std::size_t differing = image.CountDifferences(expected, 48);
    // Like the basic page, this one tolerates one hundredth of the pixels.
    EXPECT_LE(differing, image.Pixels().size() / 100) << differing << " pixels differ";
}

TEST_F(AdvancedControlsGalleryTest, ABoxClickAndAConfirmedChoiceReachThePagesEditModel)
{
    HWND box = gallery::FdtControlWindow(page, 12);
    ASSERT_TRUE(box);
    // The point is in the control's client coordinates, near its left edge, where the click
    // toggles a box.
    platform::ui::Click(box, POINT{6, 8});
    Pump();
    EXPECT_EQ(gallery::FdtControlEvents(page, kBitEnumSetEventKind), 1);

    HWND combo = gallery::FdtControlWindow(page, 14);
    ASSERT_TRUE(combo);
    SetFocus(combo);
    // Down alone moves the choice without an event; only Return sets it. The count therefore has
    // to be read between the two keys, going from 0 to 1.
    platform::ui::Key(VK_DOWN, 0, combo);
    Pump();
    EXPECT_EQ(gallery::FdtControlEvents(page, kComboBoxSetEventKind), 0) << "not confirmed yet";
    platform::ui::Key(VK_RETURN, 0, combo);
    Pump();
    EXPECT_EQ(gallery::FdtControlEvents(page, kComboBoxSetEventKind), 1);

    // The counts are kept by kind, so the events of the box and the combo do not add to this one.
    platform::ui::Click(gallery::FdtControlWindow(page, 18), POINT{20, 10});
    Pump();
    EXPECT_EQ(gallery::FdtControlEvents(page, kActionEventKind), 1);
}

TEST_F(AdvancedControlsGalleryTest, ATypedNumberAndASpunTimeReachThePagesEditModel)
{
    HWND box = gallery::FdtControlWindow(page, 7);
    ASSERT_TRUE(box);
    // The selection of the whole text that follows makes the typed characters replace the old
    // value instead of joining it.
    SetFocus(box);
    ::SendMessageW(box, EM_SETSEL, 0, -1);
    // Both the x and the last 5, a third decimal, are refused, so 1.25 remains.
    platform::ui::Type(L"x1.255", box);
    platform::ui::Key(VK_RETURN, 0, box);
    Pump();
    EXPECT_EQ(CFdtControlBase::GetWindowTextOf(box), _bstr_t(L"1.25")) << "what cannot become a number is refused";
    // Six typed characters and one Return make a single event: the edit model hears of the
    // confirmed value, not of each key.
    EXPECT_EQ(gallery::FdtControlEvents(page, kTextDataSetEventKind), 1);

    HWND picker = gallery::FdtControlWindow(page, 8);
    ASSERT_TRUE(picker);
    SetFocus(picker);
    // Up changes the time and Return follows it; the count is read after both, and exactly one
    // event is expected.
    platform::ui::Key(VK_UP, 0, picker);
    platform::ui::Key(VK_RETURN, 0, picker);
    Pump();
    EXPECT_EQ(gallery::FdtControlEvents(page, kGenericSetEventKind), 1);
}

} // namespace
