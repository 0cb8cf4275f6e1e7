// The device data export and import of the online control: which path reaches the DTM with which
// operation, what the user sees when the DTM refuses or the hand-over fails, and the confirmation.
#include "uiviews/ImportExport.h"
#include "platform/com/ComError.h"
#include "platform/com/Text.h"
#include "platform/controls/FileDialogs.h"
#include "platform/win32/Clock.h"
#include "platform/win32/FilePaths.h"
#include "uiframework/editmodel/EditModelBase2.h"
#include "uiframework/editmodel/tests/EditModelFakes.h"
#include "uiframework/shell/UIController.h"
#include "uiviews/BuiltInViewFactory.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;
using edittest::Calls;
using edittest::FakeEditDtm;
using edittest::FakeStatusArea;
using platform::controls::AnswerNextFileDialog;
using platform::controls::CancelNextFileDialog;

// 18 December 2026, 03:14:03 UTC.
constexpr std::int64_t kDecember18 = 1797563643000;

// The form in which paths reach ManageEditSession. The confirmation shows the path as Linux writes
// it, so those tests use FromUtf8 instead.
std::wstring Text(const fs::path& path)
{
    return platform::FromSystemPath(path.string());
}

// The DTM's texts as "[key]"; the confirmation is a format with a placeholder for the path, and a
// second one that the plain substitution leaves as it is.
class BracketTexts : public ITextResource {
public:
    // The brackets prove that a message went through the text resource; a bare key or a fixed text
    // in an expectation did not.
    _bstr_t GetText(const _bstr_t& key) override
    {
        if (key == _bstr_t(L"IMPORT_SUCCESS"))
            return L"Import of %s handed over %s";
        return _bstr_t((L"[" + key.wstr() + L"]").c_str());
    }
    _bstr_t GetText(int number) override { return _bstr_t(std::to_wstring(number).c_str()); }
};

// The edit model's side: operations 28 and 29 go to the DTM with their answer, timers are recorded.
class HandOverModel : public CEditModelBase2 {
public:
    // The pointer is only borrowed: the fixture holds the reference and must outlive the model.
    explicit HandOverModel(FakeEditDtm* dtm) : m_dtm(dtm) {}
    bool SendEditSessionOp28(const _bstr_t& path) override { return Send(28, path); }
    bool SendEditSessionOp29(const _bstr_t& path) override { return Send(29, path); }
    // No real timer runs. The record puts the id first although the period is the first argument,
    // so "11 5000" is timer 11 with a period of 5000.
    void StartTimer(UINT period, UINT_PTR id) override
    {
        timers.push_back(std::to_wstring(id) + L" " + std::to_wstring(period));
    }
    Calls timers;

private:
    // Keeps two outcomes apart: a refusal comes back as false, a failed call leaves as a
    // _com_error exception. The tests expect a different message for each.
    bool Send(LONG op, const _bstr_t& path)
    {
        // Starts as a refusal, so a call that succeeds without setting an answer does not count as
        // accepted.
        VARIANT_BOOL answer = VARIANT_FALSE;
        // The operation is the second argument here, but the fake's record names it first:
        // "ManageEditSession 28 2" and then the path.
        const HRESULT hr = m_dtm->ManageEditSession(2, op, path.GetBSTR(), &answer);
        if (FAILED(hr))
            _com_issue_error(hr);
        return answer == VARIANT_TRUE;
    }
    FakeEditDtm* m_dtm;
};

// The fake DTM sits behind a real controller and the hand-over model, so a test sees what an
// export or import sends in the end. The documents folder is the temporary folder itself.
class ImportExportTest : public testing::Test {
protected:
    void SetUp() override
    {
        char name[] = "/tmp/zelk-importexport-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        setenv(platform::kDocumentsOverride, folder.c_str(), 1);
        clock = std::make_shared<platform::ManualClock>();
        clock->SetUtc(kDecember18);
        useClock = std::make_unique<platform::ScopedClockForTesting>(clock);
        dtm = new FakeEditDtm;
        dtm->AddRef();
        // Both operations are accepted unless a test changes the answer.
        dtm->sessionAnswers[28] = VARIANT_TRUE;
        dtm->sessionAnswers[29] = VARIANT_TRUE;
        model = std::make_unique<HandOverModel>(dtm);
        // The cast picks one interface as the way to IUnknown.
        model->Initialize(&controller, nullptr, CComPtr<IUnknown>(static_cast<IDtm*>(dtm)), L"invoke", L"progid");
        controller.SetStatusArea(&status);
        files.reset(new CImportExport(model.get(), &texts, &controller));
        // Drops the calls recorded during the set-up, so that a test can check for an entirely
        // empty record.
        dtm->calls.clear();
    }
    void TearDown() override
    {
        platform::controls::ClearFileDialogAnswers();
        // Taken down from user to used: the import and export object holds the model, and the
        // model holds the DTM.
        files.reset();
        model.reset();
        dtm->Release();
        useClock.reset();
        unsetenv(platform::kDocumentsOverride);
        fs::remove_all(folder);
    }
    Calls Messages() const { return dtm->CallsOf(L"ShowMessage"); }
    Calls Sessions() const { return dtm->CallsOf(L"ManageEditSession"); }

    fs::path folder;
    std::shared_ptr<platform::ManualClock> clock;
    std::unique_ptr<platform::ScopedClockForTesting> useClock;
    FakeEditDtm* dtm = nullptr;
    std::unique_ptr<HandOverModel> model;
    CUIController controller;
    FakeStatusArea status;
    BracketTexts texts;
    std::unique_ptr<IImportExport> files;
};

TEST_F(ImportExportTest, TheChosenExportPathGoesToTheDtmWithOperation28)
{
    controller.SetPrivateDialogEnabled(true);
    AnswerNextFileDialog(Text(folder / "device.xml"));
    bool running = true;
    files->Export(running);
    EXPECT_TRUE(running);
    EXPECT_EQ(Sessions(), (Calls{L"ManageEditSession 28 2 " + Text(folder / "device.xml")}));
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ImportExportTest, WithoutPrivateDialogsTheExportTakesTheAutomaticName)
{
    // Starts as false to show that Export sets the flag itself when the hand-over succeeds.
    bool running = false;
    files->Export(running);
    EXPECT_TRUE(running);
    EXPECT_EQ(Sessions(),
              (Calls{L"ManageEditSession 28 2 " + Text(folder / "ZELK PELTO DTM" / "Data_18-12-2026_03-14-03.xml")}));
}

TEST_F(ImportExportTest, ACancelledExportSendsNothingAndTheNextOneAsksAgain)
{
    controller.SetPrivateDialogEnabled(true);
    CancelNextFileDialog();
    // Starts as true to show that a cancelled export takes the flag back.
    bool running = true;
    files->Export(running);
    EXPECT_FALSE(running);
    // The whole record is empty, so there was no message either, not just no hand-over.
    EXPECT_TRUE(dtm->calls.empty());
    AnswerNextFileDialog(Text(folder / "second.xml"));
    // The same object is used again: the cancelled round must leave nothing behind that keeps the
    // dialog from opening.
    files->Export(running);
    EXPECT_EQ(Sessions(), (Calls{L"ManageEditSession 28 2 " + Text(folder / "second.xml")}));
}

TEST_F(ImportExportTest, ARefusedExportIsToldAndTheNextExportRuns)
{
    // Private dialogs are off, so the automatic name gets past the probe and the refusal comes
    // from the DTM.
    dtm->sessionAnswers[28] = VARIANT_FALSE;
    bool running = true;
    files->Export(running);
    EXPECT_FALSE(running) << "no result notification follows a refused export";
    EXPECT_EQ(Messages(), (Calls{L"ShowMessage 1 ZELK PELTO DTM [EXPORT_DATA_SET_INTO_FILE_FAILED_UNKNOWN]"}));

    dtm->calls.clear();
    dtm->sessionAnswers[28] = VARIANT_TRUE;
    // running is false from the refused round and has to become true again.
    files->Export(running);
    EXPECT_TRUE(running);
    EXPECT_EQ(Sessions().size(), 1u);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ImportExportTest, AFailingHandOverOfTheExportShowsUnknownException)
{
    // The fake returns this result for operation 28, Send turns it into an exception, and Export
    // must catch it, clear the flag and show the text for unknown errors.
    dtm->failures[L"ManageEditSession 28"] = E_FAIL;
    bool running = true;
    files->Export(running);
    EXPECT_FALSE(running);
    EXPECT_EQ(Messages(), (Calls{L"ShowMessage 1 ZELK PELTO DTM Unknown exception."}));
}

TEST_F(ImportExportTest, AnExportWhereNoFileCanBeMadeShowsTheProbesMessagesOnce)
{
    // Neither place lets the subfolder be made, so the probe fails with 3, the code for a missing
    // path. The choice of folder follows the user's rights.
    setenv(platform::kDocumentsOverride, (geteuid() == 0 ? "/sys" : "/proc"), 1);
    bool running = true;
    files->Export(running);
    EXPECT_FALSE(running);
    // The first message is fixed text and has no brackets; the second comes from the text
    // resource. No further message about the export follows.
    EXPECT_EQ(Messages(), (Calls{L"ShowMessage 1 Error CreateFile failed with error code 3",
                                 L"ShowMessage 1 [INSUFFICIENT_USER_RIGHTS_TITLE] [INSUFFICIENT_USER_RIGHTS_TEXT]"}));
    EXPECT_TRUE(Sessions().empty());
}

TEST_F(ImportExportTest, WithoutPrivateDialogsTheImportIsRefused)
{
    // An export can fall back on an automatic name, but an import needs the user to choose a file,
    // so without dialogs it ends with a message.
    files->Import();
    EXPECT_EQ(Messages(), (Calls{L"ShowMessage 1 [XML_IMPORT_NOT_POSSIBLE_TITLE] [XML_IMPORT_NOT_POSSIBLE_MESSAGE]"}));
    EXPECT_TRUE(Sessions().empty());
}

TEST_F(ImportExportTest, TheChosenImportFileGoesToTheDtmAndIsConfirmedInTheStatusBar)
{
    std::ofstream(folder / "device.xml") << "<x/>";
    controller.SetPrivateDialogEnabled(true);
    AnswerNextFileDialog(Text(folder / "device.xml"));
    files->Import();
    EXPECT_EQ(Sessions(), (Calls{L"ManageEditSession 29 2 " + Text(folder / "device.xml")}));
    // The DTM's text is used as a format for the path (as Linux writes it), by plain substitution.
    EXPECT_EQ(status.message,
              L"Import of " + platform::FromUtf8((folder / "device.xml").string()) + L" handed over %s");
    // The confirmation starts timer 11 with a period of 5000 together with the text in the status
    // bar.
    EXPECT_EQ(model->timers, (Calls{L"11 5000"}));
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ImportExportTest, ARefusedOrFailedImportShowsNoConfirmation)
{
    std::ofstream(folder / "device.xml") << "<x/>";
    controller.SetPrivateDialogEnabled(true);
    // In the second row the answer is VARIANT_TRUE but the call fails: Send checks the result
    // first, so the answer does not count.
    const struct {
        VARIANT_BOOL answer;
        HRESULT result;
        const wchar_t* message;
    } cases[] = {
        {VARIANT_FALSE, S_OK, L"ShowMessage 1 ZELK PELTO DTM [IMPORT_FAILED_UNKNOWN]"},
        {VARIANT_TRUE, E_FAIL, L"ShowMessage 1 ZELK PELTO DTM Unknown exception."},
    };
    for (const auto& c : cases) {
        dtm->calls.clear();
        dtm->sessionAnswers[29] = c.answer;
        // In the first round this stores S_OK, which means no failure, so the refusal alone
        // decides.
        dtm->failures[L"ManageEditSession 29"] = c.result;
        // Each import uses up one answer, so every round needs its own.
        AnswerNextFileDialog(Text(folder / "device.xml"));
        files->Import();
        EXPECT_EQ(Messages(), (Calls{c.message}));
        // The status area is not reset between the rounds, so neither of them may have written to
        // it.
        EXPECT_EQ(status.message, L"");
        EXPECT_TRUE(model->timers.empty());
    }
}

TEST_F(ImportExportTest, WhenPrivateDialogsEndDuringTheImportTheConfirmationIsAMessage)
{
    std::ofstream(folder / "device.xml") << "<x/>";
    controller.SetPrivateDialogEnabled(true);
    AnswerNextFileDialog(Text(folder / "device.xml"));
    // The DTM's answer comes while the dialogs are being switched off.
    dtm->failures.clear();
    // Switches the dialogs off in the middle of the import: they are still allowed when the file
    // is chosen, but no longer when the confirmation is due. The operation itself then goes on as
    // in the base class.
    struct SwitchOff : HandOverModel {
        using HandOverModel::HandOverModel;
        CUIController* controller = nullptr;
        bool SendEditSessionOp29(const _bstr_t& path) override
        {
            controller->SetPrivateDialogEnabled(false);
            return HandOverModel::SendEditSessionOp29(path);
        }
    } switching(dtm);
    switching.controller = &controller;
    CImportExport importer(&switching, &texts, &controller);
    // This model replaces the fixture's one for the test and needs its own Initialize before
    // Import runs. Calls it may cause on the DTM do no harm here, as the check looks at messages
    // alone.
    switching.Initialize(&controller, nullptr, CComPtr<IUnknown>(static_cast<IDtm*>(dtm)), L"invoke", L"progid");
    importer.Import();
    // The confirmation is the same text with the same plain substitution, now under the product
    // title as a message.
    EXPECT_EQ(Messages(), (Calls{L"ShowMessage 1 ZELK PELTO DTM Import of " +
                                 platform::FromUtf8((folder / "device.xml").string()) + L" handed over %s"}));
    // The confirmation takes one way or the other, not both.
    EXPECT_EQ(status.message, L"");
}

TEST_F(ImportExportTest, ACancelledImportSendsNothing)
{
    controller.SetPrivateDialogEnabled(true);
    CancelNextFileDialog();
    files->Import();
    // A cancel is the user's own decision, so it brings neither a hand-over nor a message.
    EXPECT_TRUE(dtm->calls.empty());
}

TEST(ImportExportFactoryTest, TheFactoryMakesTheImportAndExport)
{
    CBuiltInViewFactory factory;
    // An empty context is enough for construction; the caller owns the object it gets.
    std::unique_ptr<IImportExport> made(factory.CreateImportExport(BuiltInContext{}));
    EXPECT_NE(dynamic_cast<CImportExport*>(made.get()), nullptr);
}

} // namespace
