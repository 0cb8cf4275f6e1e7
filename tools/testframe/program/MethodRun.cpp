/*
 * Runs one device method against a simulated transmitter without a real frame or user, and prints
 * its pages, the commands the device received and how the run ended. The answer file is turned
 * into page steps, which a page script plays through a fake online control; the answers go back
 * into the DTM core, whose worker thread runs the method. The control must be registered and the
 * worker started before the method is requested. At the end the method's waits are released first,
 * then the worker is stopped, and then the UI manager is shut down on the frame thread. Wrong
 * input ends with status 2 before the simulation is built, while a failed run or a script that
 * does not fit gives 1.
 */
#include "tools/testframe/program/MethodRun.h"

#include "DeviceModel/methods/Method.h"
#include "DeviceModel/methods/MethodStore.h"
#include "DeviceModel/parameters/Operations.h"
#include "dtmcore/DTMCoreImpl.h"
#include "dtmcore/DtmSpecific/methods/GeneratedMethod.h"
#include "dtmcore/DtmSpecific/methods/MethodInitializer.h"
#include "dtmframework/HART/HartBaseLibraryInterfaces.h"
#include "dtmframework/base/ControlProgIds.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/base/UIManager.h"
#include "dtmframework/base/UserDialog.h"
#include "dtmframework/documents/PersistenceManager.h"
#include "dtmframework/foundation/BaseException.h"
#include "platform/com/Text.h"
#include "tools/simhart/PeltoDeviceImage.h"
#include "tools/testframe/CallRecorder.h"
#include "tools/testframe/FakeControl.h"
#include "tools/testframe/FrameThread.h"
#include "tools/testframe/MethodPageScript.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace testframe {

// Goes to stdout for --help and to stderr for a wrong or incomplete command line. The answer words
// listed here are the ones ReadScript parses, so the two have to change together.
const char* const kMethodUsage =
    "Usage: zelk-testframe --method NAME --answers FILE [--language FILE]\n"
    "       zelk-testframe --method --help\n"
    "\n"
    "Runs the device method NAME of this transmitter (for instance transmitter_loop_test, guided_setup,\n"
    "meth_change_pin) as the online control starts it: on the DTM core's worker thread, against the\n"
    "simulated transmitter, its pages sent to a fake online control that answers them from FILE. Each\n"
    "page is printed with its caption, its text and the tags of its controls, then each command the\n"
    "device received with its request bytes, and how the run ended. A device menu that a method shows\n"
    "is a page of the menu's values with a button per option word.\n"
    "\n"
    "FILE holds one answer per line, for the pages that wait for one, in order (# starts a comment):\n"
    "  ok                 press OK\n"
    "  select N           choose option N (counted from 0) of a selection\n"
    "  press WORD [TAG TEXT]...\n"
    "                     on a device menu, enter each TEXT (no spaces) into the control TAG (a\n"
    "                     parameter id) and press the option WORD (for instance Next, Back, OK)\n"
    "  enter TAG TEXT     enter TEXT into the control TAG (a parameter id) and press OK\n"
    "  cancel             cancel the method\n"
    "\n"
    "  --answers FILE     the answer script\n"
    "  --language FILE    the language file of the texts (default: the DTM's English texts)\n"
    "  --help             print this text\n"
    "\n"
    "A page that waits for an answer which the script does not give (its next line does not fit the\n"
    "page) is named at once with that line; the method is cancelled and the run ends.\n"
    "\n"
    "Exit status: 0 when the method ended (also by its cancel or abort), 1 when the run failed or the\n"
    "script did not fit the pages, 2 for a wrong argument or script line.\n";

namespace {

std::string Narrow(const std::wstring& text)
{
    return platform::ToUtf8(text);
}

// The core with a silent frame side: the method's pages reach the fake control through the UI
// manager; nothing else of the frame is asked for.
class ProgramCore : public CDTMCoreImpl {
public:
    // Keeps a reference, so the device has to outlive the core; RunMethodProgram declares it first
    // for that reason.
    explicit ProgramCore(CHartAccessSynchron& device) : m_device(device) {}
    // The worker is stopped here and not left to the base class, because it may still call the
    // overrides of this class, which are gone once the base destructor runs. After a normal run
    // StopWorker has already stopped the queue and this is a second stop; after an exception it is
    // the first.
    ~ProgramCore() override
    {
        WaitForShutdownThread();
        m_workerQueue.Stop(false);
    }
    void SignalProgress(const _bstr_t&, SHORT, bool) override {}
    // The one signal that is shown; the other signals have no frame to go to and are dropped.
    void SignalError(const _bstr_t& text) override { std::printf("error: %s\n", Narrow(text.wstr()).c_str()); }
    void SignalUploadFinished(const _bstr_t&, bool) override {}
    void SignalDownloadFinished(const _bstr_t&, bool) override {}
    void SignalPreparedToReleaseCommunication() override {}
    void SignalFunctionFinished(const _bstr_t&, bool) override {}
    void SignalParameterChanged() override {}
    // Locking succeeds at once, since no other user of the data set exists in this program.
    bool LockDataSet() override { return true; }
    bool UnlockDataSet() override { return true; }
    void UserDialog(_bstr_t& answer, const _bstr_t&) override { answer = L""; }
    // Answers OK without asking, so that a message of the core cannot hold up the run.
    LONG ShowUserMessage(const _bstr_t&) override { return CUserDialog::ResultOk; }
    DtmState GetState() override { return DtmStateUp; }
    void SetDataSetState(LONG) override {}
    LONG GetDataSetState() override { return 0; }
    void SetIsModifiedInDevice(bool) override {}
    void VerifyCondition(DtmTrigger) override {}

    // Must run before Operations is asked and before the worker starts. The model is given
    // pointers to ui, persistence and the device, so the caller keeps all three alive for as long
    // as the core.
    void SetUp(CUIManager& ui, CPersistenceManager& persistence)
    {
        m_pDeviceModel->InitializeFromBundle(
            this,
            std::make_unique<CHartBaseLibraryInterfaces>(this, &ui, L"/nowhere/", nullptr, this, nullptr, this,
                                                         &persistence, &m_device),
            nullptr, CDeviceModelBase::kMenuBuildingUIService, kOfflineUICtrlProgId, kOnlineUICtrlProgId);
    }
    // Null when the model has no operations or has them in another type; the caller tests for it.
    COperations* Operations() { return dynamic_cast<COperations*>(m_pDeviceModel->GetOperations()); }
    // Lets the run stop the worker while the control and the UI manager still exist, earlier than
    // the destructor would.
    void StopWorker() { m_workerQueue.Stop(false); }

protected:
    void NotifyAllControls(LONG, const _bstr_t&) override {}
    void NotifyOneControl(const _bstr_t&, LONG, const _bstr_t&) override {}
    CHartAccessSynchron& GetHartAccess() override { return m_device; }
    CPersistenceManager* GetTransferPersistence() override { return nullptr; }

private:
    CHartAccessSynchron& m_device;
};

// Drops the two notifications about changed data, so that values a method writes during the run
// are neither marked for saving nor published.
class SilentPersistence : public CPersistenceManager {
public:
    void SetDirty() override {}
    void Publish(bool, bool) override {}
};

// The control answers through the DTM's method interaction.
class CoreAnswering : public IMethodAnswering {
public:
    explicit CoreAnswering(CDTMCoreImpl& core) : m_core(core) {}
    void SetMethodResponse(const std::wstring& answer) override
    {
        // The core demands this out parameter, but IMethodAnswering returns nothing, so a refused
        // answer is not reported to the script from here. The same holds for the abort below.
        VARIANT_BOOL accepted = VARIANT_FALSE;
        m_core.SetMethodResponse(_bstr_t(answer.c_str()), &accepted);
    }
    void AbortMethod() override
    {
        VARIANT_BOOL aborted = VARIANT_FALSE;
        m_core.AbortMethod(0, &aborted);
    }

private:
    CDTMCoreImpl& m_core;
};

// An answer of the script: its step, and its line (number and text) for the messages.
struct ScriptAnswer {
    // Moved into the page script before the run starts. Line and text stay behind, and the message
    // for a page that does not fit reads them by the same index.
    PageStep step;
    int line = 0;
    std::string text;
};

// The answers of the script; std::invalid_argument names the line that does not fit.
std::vector<ScriptAnswer> ReadScript(const std::string& path)
{
    std::ifstream file(path);
    if (!file)
        throw std::invalid_argument("cannot read the answer script " + path);
    std::vector<ScriptAnswer> answers;
    std::string line;
    // Blank lines and comment lines are counted too, so that the number in a message is the line
    // number an editor shows.
    for (int number = 1; std::getline(file, line); ++number) {
        // A # starts a comment anywhere in the line, so the text of an answer cannot contain one.
        if (const std::size_t comment = line.find('#'); comment != std::string::npos)
            line.erase(comment);
        std::istringstream words(line);
        std::string verb;
        if (!(words >> verb))
            continue;
        std::string rest;
        PageStep step;
        if (verb == "ok") {
            step = PageStep::Answer(L"").WithTag(L"ok");
        } else if (verb == "cancel") {
            step = PageStep::Cancel(L"");
        } else if (verb == "select") {
            unsigned long index = 0;
            if (!(words >> index))
                throw std::invalid_argument("line " + std::to_string(number) + ": select needs an option number");
            // The index travels as text: "select 2" gives the control user_selection the value
            // "2".
            step = PageStep::Answer(L"").WithTag(L"user_selection").Value(L"user_selection", std::to_wstring(index));
        } else if (verb == "press") {
            std::string word;
            if (!(words >> word))
                throw std::invalid_argument("line " + std::to_string(number) + ": press needs an option word");
            const std::wstring option = platform::FromUtf8(word);
            // The option word is used twice, as the button to press and as the tag of the step.
            // "press Next 1234 5.0" presses Next after entering 5.0 into control 1234.
            step = PageStep::Answer(L"", option).WithTag(option);
            std::string tag;
            while (words >> tag) {
                std::string text;
                // A tag must consist of digits and must be followed by a text. The text is read as
                // one word, so one with a space would be split and its second half taken for the
                // next tag.
                if (tag.find_first_not_of("0123456789") != std::string::npos || !(words >> text))
                    throw std::invalid_argument("line " + std::to_string(number) +
                                                ": press takes pairs of a parameter id and a text");
                step.Value(platform::FromUtf8(tag), platform::FromUtf8(text));
            }
        } else if (verb == "enter") {
            std::string tag;
            if (!(words >> tag) || tag.find_first_not_of("0123456789") != std::string::npos)
                throw std::invalid_argument("line " + std::to_string(number) + ": enter needs a parameter id");
            std::string text;
            // Takes the rest of the line, so spaces inside the text are kept: "enter 1234 PUMP 7"
            // enters "PUMP 7". With nothing after the tag the text stays empty, and the step
            // enters an empty text.
            std::getline(words >> std::ws, text);
            const std::wstring wideTag = platform::FromUtf8(tag);
            step = PageStep::Answer(L"").WithTag(wideTag).Value(wideTag, platform::FromUtf8(text));
        } else {
            throw std::invalid_argument("line " + std::to_string(number) + ": unknown answer '" + verb + "'");
        }
        // Refuses leftovers such as "ok now" or "select 2 3". After press and enter the line is
        // already used up, so the test finds nothing there.
        if (words >> rest)
            throw std::invalid_argument("line " + std::to_string(number) + ": more than the answer takes");
        // Trims the line for the messages; the comment is already cut off. A verb was read, so
        // both searches find something. For "  ok " start is 2 and end is 3, which gives a length
        // of 2. The \r is dropped for files with Windows line ends.
        const std::size_t start = line.find_first_not_of(" \t");
        const std::size_t end = line.find_last_not_of(" \t\r");
        answers.push_back(ScriptAnswer{std::move(step), number, line.substr(start, end + 1 - start)});
    }
    return answers;
}

// The method itself is started by name, and the id is just printed. The lookup also serves as a
// check: an unknown name ends with status 2 before the simulation is set up. The comparison is
// exact, including upper and lower case.
LONG MethodId(const std::string& name)
{
    const std::wstring wide = platform::FromUtf8(name);
    for (const CMethodInitializer::MethodRow& row : CMethodInitializer::Table())
        if (wide == row.name)
            return row.id;
    throw std::invalid_argument("no device method is named " + name);
}

std::wstring ReadFileText(const std::string& path)
{
    // Read in binary mode and converted in one piece, so that the bytes reach the UTF-8 conversion
    // unchanged.
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::invalid_argument("cannot read the language file " + path);
    std::stringstream text;
    text << file.rdbuf();
    return platform::FromUtf8(text.str());
}

} // namespace

// argv starts with the first argument after --method, so the loop begins at 0. The first try block
// covers wrong input and returns 2; the second covers the run and returns 1.
int RunMethodProgram(int argc, char** argv)
{
    std::string name;
    std::string answers;
#ifdef ZELK_DTM_LANGUAGE_FILE
    // The build can name a default language file, which --language replaces. Without either the
    // text stays empty and the language support is left as it is.
    std::string language = ZELK_DTM_LANGUAGE_FILE;
#else
    std::string language;
#endif
    for (int i = 0; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help") {
            std::fputs(kMethodUsage, stdout);
            return 0;
        }
        // An option without a value does not match here and, as it starts with two dashes, is not
        // taken for the method name either, so it is reported as unexpected. The conditional picks
        // the string that receives the value.
        if ((argument == "--answers" || argument == "--language") && i + 1 < argc) {
            (argument == "--answers" ? answers : language) = argv[++i];
        } else if (name.empty() && argument.rfind("--", 0) != 0) {
            name = argument;
        } else {
            std::fprintf(stderr, "zelk-testframe --method: unexpected argument %s\n%s", argument.c_str(), kMethodUsage);
            return 2;
        }
    }
    if (name.empty() || answers.empty()) {
        std::fputs(kMethodUsage, stderr);
        return 2;
    }
    LONG id = 0;
    std::vector<ScriptAnswer> steps;
    std::wstring languageText;
    try {
        id = MethodId(name);
        steps = ReadScript(answers);
        if (!language.empty())
            languageText = ReadFileText(language);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "zelk-testframe --method: %s\n", error.what());
        return 2;
    }

    try {
        if (!languageText.empty())
            GetLanguageSupport().SetLanguageFromString(_bstr_t(languageText.c_str()), _bstr_t(L"1033"), true);
        // The order of these declarations is the order of lifetimes. They are destroyed in
        // reverse: the frame thread goes first, then the core, whose destructor stops the worker,
        // and after that the persistence, the UI manager and the device that the core refers to.
        simhart::CSimulatedHartDevice device;
        simhart::CPeltoDeviceImage image;
        image.InstallOn(device);
        CUIManager ui;
        SilentPersistence persistence;
        ProgramCore core(device);
        CFrameThread frame;
        ui.Initialize(nullptr, nullptr, nullptr);
        core.SetUp(ui, persistence);
        COperations* operations = core.Operations();
        if (operations == nullptr)
            throw std::runtime_error("the device model has no method layer");
        CoreAnswering answering(core);
        CMethodPageScript script(answering);
        // Taken before the extra steps are added below, so that any step beyond this count is
        // known not to come from the user's file.
        const std::size_t scripted = steps.size();
        for (ScriptAnswer& answer : steps)
            script.Expect(std::move(answer.step));
        // A page that waits for an answer the script does not give is named at once; the method is
        // cancelled, so that the run ends.
        script.CancelAtAnUnansweredPage([&steps](const std::wstring& page, std::size_t step) {
            // Stays empty when the page cannot be parsed; the message is then printed with an
            // empty caption and text, and the method is still cancelled.
            MethodPageView view;
            try {
                view = ReadMethodPage(page);
            } catch (const std::exception&) {
            }
            std::string answer = "the script has no answer left";
            // step counts from 0 and is the index into steps. An index past the end belongs to one
            // of the added steps, which have no line to name.
            if (step < steps.size())
                answer = "line " + std::to_string(steps[step].line) + " (" + steps[step].text + ") does not fit it";
            std::fprintf(stderr,
                         "zelk-testframe --method: the page \"%s\" \"%s\" waits for an answer, but %s; the "
                         "method is cancelled\n",
                         Narrow(view.caption).c_str(), Narrow(view.text).c_str(), answer.c_str());
            std::fflush(stderr);
        });
        // A page after the script's last answer cancels the method, and every later page (of its
        // abort methods) is answered with its cancel button, so that the run always ends.
        script.Expect(PageStep::Cancel(L""));
        // With the cancel step above this makes 51 added steps. After a script of 3 answers they
        // are the steps 4 to 54.
        for (int i = 0; i < 50; ++i)
            script.Expect(PageStep::Answer(L"", L"cancel").WithTag(L"ok"));
        CComPtr<CFakeControl> control = new CFakeControl(kOnlineUICtrlProgId, std::make_shared<CCallRecorder>());
        // The control hands its work to the frame thread through this function. It refers to the
        // frame and to the script, so the script is taken away from the control at the end, before
        // either is destroyed.
        control->SetPageScript(&script, [&frame](std::function<void()> work) { frame.Post(std::move(work)); });
        frame.Run([&] {
            // Done before the method starts, because the first page needs a control to go to. The
            // ProgID has to be the one that ExecuteMethodRequest names below.
            ui.RegisterControl(_bstr_t(kOnlineUICtrlProgId), _bstr_t(L"online-1"),
                               static_cast<IDtmActiveXControl*>(control.p));
            return S_OK;
        });
        // Started by name through the DTM's method interaction, as the online control starts it;
        // a loop or drag-pointer confirmation is answered OK by the silent frame.
        VARIANT_BOOL posted = VARIANT_FALSE;
        // The worker has to run before the request is made, since the request is made on the frame
        // thread while the method runs on the worker. An HRESULT of success is not enough: posted
        // tells whether the method was really accepted.
        if (!core.StartWorker() || FAILED(frame.Run([&] {
                return core.ExecuteMethodRequest(_bstr_t(kOnlineUICtrlProgId),
                                                 _bstr_t(platform::FromUtf8(name).c_str()), &posted);
            })) ||
            posted != VARIANT_TRUE)
            throw std::runtime_error("the method could not be started");
        // If the two minutes run out, Ended stays false; the run then prints "end (none)" and
        // returns 1.
        script.WaitForEnd(std::chrono::minutes(2));
        // The step number of a fault "step N (...) was not reached".
        auto unusedSentinel = [scripted](const std::wstring& fault) {
            return fault.rfind(L"step ", 0) == 0 && fault.find(L"was not reached") != std::wstring::npos &&
                   std::stoul(fault.substr(5)) > scripted;
        };
        // More steps used than scripted means that a page had to be answered by the added cancel
        // steps, so the script was too short even if the method ended.
        bool fitted = script.Ended() && script.StepsUsed() <= scripted;

        std::printf("method %s (%ld)\n", name.c_str(), static_cast<long>(id));
        for (const std::wstring& page : script.Pages()) {
            const MethodPageView view = ReadMethodPage(page);
            std::string tags;
            for (const std::wstring& tag : view.tags) {
                tags += ' ';
                tags += Narrow(tag);
            }
            std::string menu;
            // A view id of exactly seven digits marks the page of a device menu and is printed
            // with it; other pages get no menu entry.
            if (view.viewId.size() == 7 && view.viewId.find_first_not_of(L"0123456789") == std::wstring::npos) {
                menu = " menu ";
                menu += Narrow(view.viewId);
            }
            std::printf("page \"%s\" \"%s\"%s controls:%s\n", Narrow(view.caption).c_str(), Narrow(view.text).c_str(),
                        menu.c_str(), tags.c_str());
        }
        for (const simhart::SimRequest& request : device.Requests())
            std::printf("command %d request %s\n", request.command, Narrow(request.requestHex).c_str());
        std::printf("end %s\n", script.Ended() ? Narrow(script.EndText()).c_str() : "(none)");
        if (script.StepsUsed() > scripted)
            std::printf("script: a page came after the last answer; the method was cancelled\n");
        for (const std::wstring& fault : script.Faults()) {
            if (unusedSentinel(fault))
                continue;
            fitted = false;
            std::printf("script: %s\n", Narrow(fault).c_str());
        }

        // Releases a method that still waits for an answer, as after the time limit, so that
        // stopping the worker is not held up by it. The worker is stopped before the UI manager is
        // terminated, because a running method could still send pages to it.
        core.EndMethodWaits();
        core.StopWorker();
        // Terminated on the frame thread, where the control was registered.
        frame.Run([&] {
            ui.Terminate();
            return S_OK;
        });
        // Lets work already posted for the control finish while the script is still attached; the
        // script is detached after that.
        frame.Drain();
        control->SetPageScript(nullptr);
        return fitted ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "zelk-testframe --method: %s\n", error.what());
    } catch (const CBaseException& error) {
        // This exception type is handled on its own because it carries its message as a wide text.
        // After any of the three handlers control reaches the return of 1 below.
        std::fprintf(stderr, "zelk-testframe --method: %s\n", Narrow(error.GetErrorText().wstr()).c_str());
    } catch (...) {
        std::fprintf(stderr, "zelk-testframe --method: the run failed\n");
    }
    return 1;
}

} // namespace testframe
