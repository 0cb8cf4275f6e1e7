/*
 * Opens a fixed set of DTM controls one after another, walks each through its navigation entries
 * and tab pages, and saves a picture of each screen reached plus a tab-separated index. WriteAll
 * prepares the folder and index, then WriteControl opens a control, WriteScreens selects its
 * entries and WritePages the tabs of each entry. A screen is selected, left to settle and only
 * then rendered by Write. Window messages are sent inside Thread().Run, while failures found there
 * are mostly carried out in locals and thrown afterwards. m_index, m_files and m_written are
 * shared by the whole walk, so Write depends on WriteAll having set them up.
 */
#include "tools/testframe/ControlPictures.h"

#include "dtmcore/DTMCoreInterfaces.h"
#include "platform/controls/TabControl.h"
#include "platform/controls/TreeView.h"
#include "platform/ui/Input.h"
#include "platform/ui/Render.h"
#include "platform/win32/FilePaths.h"
#include "platform/win32/Messages.h"
#include "platform/xml/XmlDom.h"
#include "tools/testframe/ControlSettling.h"
#include "tools/testframe/FunctionDocuments.h"
#include "tools/testframe/TestFrame.h"
#include "uiframework/shell/TreeItemInfo.h"

#include <cerrno>
#include <cstring>
#include <cwchar>
#include <stdexcept>
#include <utility>

namespace testframe {

namespace {

// The UI kind of the data set that the controls show: the online parameterization.
constexpr LONG kOnlineUIKind = 2;

std::string Narrow(const std::wstring& text)
{
    return platform::ToSystemPath(text);
}

// The text of the node that the query selects below node; empty when none.
std::wstring Text(IXMLDOMNode* node, const wchar_t* query)
{
    CComPtr<IXMLDOMNode> found;
    if (node->selectSingleNode(_bstr_t(query), &found) != S_OK || !found)
        return {};
    _bstr_t text;
    found->get_text(text.GetAddress());
    return text.length() ? text.wstr() : std::wstring();
}

// A failed query gives an empty list, the same as a query that selects nothing.
std::vector<CComPtr<IXMLDOMNode>> Nodes(IXMLDOMNode* node, const wchar_t* query)
{
    std::vector<CComPtr<IXMLDOMNode>> nodes;
    CComPtr<IXMLDOMNodeList> list;
    if (FAILED(node->selectNodes(_bstr_t(query), &list)) || !list)
        return nodes;
    // The pointer is released before nextNode fills it again, otherwise the old reference would
    // leak. The copy in the vector holds a reference of its own.
    for (CComPtr<IXMLDOMNode> next; list->nextNode(&next) == S_OK && next; next.Release())
        nodes.push_back(next);
    return nodes;
}

// A view id as the layouts write it; 0 for a text that is no number.
long ViewId(const std::wstring& text)
{
    return std::wcstol(text.c_str(), nullptr, 10);
}

HWND ShownTabs(HWND control)
{
    return FindWindowOfClass(control, L"ZelkTabbedControl", true);
}

// The tree's items depth first, each expanded.
void TreeItems(HWND tree, HTREEITEM parent, std::vector<HTREEITEM>& items)
{
    auto item = reinterpret_cast<HTREEITEM>(
        SendMessageW(tree, TVM_GETNEXTITEM, parent ? TVGN_CHILD : TVGN_ROOT, reinterpret_cast<LPARAM>(parent)));
    for (; item; item = reinterpret_cast<HTREEITEM>(
                     SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
        items.push_back(item);
        // Expanded before the descent, so that children a tree adds only on expansion are found as
        // well.
        SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
        TreeItems(tree, item, items);
    }
}

// The entry's label and the view it opens: the navigation area keeps its entry's record in the
// item's value.
std::pair<std::wstring, long> ItemEntry(HWND tree, HTREEITEM item)
{
    wchar_t text[512] = {};
    TVITEMW read;
    read.mask = TVIF_HANDLE | TVIF_TEXT | TVIF_PARAM;
    read.hItem = item;
    read.pszText = text;
    read.cchTextMax = 512;
    // The view is -1 both when the item cannot be read and when it carries no record. WriteScreens
    // treats a negative view as an error.
    if (!SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&read)))
        return {L"", -1};
    const auto* entry = reinterpret_cast<const TreeItemInfo*>(read.lParam);
    return {text, entry ? entry->viewId : -1};
}

std::wstring TabLabel(HWND tabs, int index)
{
    // Zeroed first, so that a read which copies nothing gives an empty label.
    wchar_t text[512] = {};
    TCITEMW read;
    read.mask = TCIF_TEXT;
    read.pszText = text;
    read.cchTextMax = 512;
    SendMessageW(tabs, TCM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&read));
    return text;
}

// Names a screen for messages. Position 2, page 1 and label "Limits" of "online" give: the online
// control's entry 2 page 1 ("Limits"). Position 0 stands for a control without navigation entries
// and gives just "screen".
std::string Describe(const ControlScreen& screen)
{
    std::string text = "the " + screen.control + " control's ";
    if (screen.position == 0)
        return text + "screen";
    text += "entry " + std::to_string(screen.position);
    if (screen.page > 0)
        text += " page " + std::to_string(screen.page);
    return text + " (\"" + Narrow(screen.label) + "\")";
}

} // namespace

CControlPictures::CControlPictures(CTestFrame& frame, std::filesystem::path folder, std::FILE* out,
                                   PictureInspector inspect, StepTimer timeStep)
    : m_frame(frame), m_folder(std::move(folder)), m_out(out), m_inspect(std::move(inspect)),
      m_timeStep(std::move(timeStep))
{
}

// Control "online", position 2, page 3 and view 41 give "online-02-page3-41.png"; page 0 leaves
// the page part out. Position and page keep the names apart when two entries open the same view.
// Characters other than ASCII letters and digits become "_", so the control's name cannot add a
// path separator.
std::string CControlPictures::FileName(const ControlScreen& screen)
{
    std::string name;
    for (char c : screen.control)
        name += (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ? c : '_';
    if (name.empty())
        name = "control";
    char place[48];
    std::snprintf(place, sizeof(place), "-%02d", screen.position);
    name += place;
    if (screen.page > 0) {
        std::snprintf(place, sizeof(place), "-page%d", screen.page);
        name += place;
    }
    return name + "-" + std::to_string(screen.viewId) + ".png";
}

// An index line has three fields separated by tabs, so a tab or line break inside a label would
// shift the fields or split the line.
std::string CControlPictures::IndexLabel(const std::wstring& label)
{
    std::wstring line = label;
    for (wchar_t& c : line)
        if (c == L'\t' || c == L'\n' || c == L'\r')
            c = L' ';
    return Narrow(line);
}

// Throws on the first failure, which ends the walk; the guards below then release the index and
// the picture writer. An entry or tab that merely cannot be selected is reported and skipped.
void CControlPictures::WriteAll()
{
    std::error_code error;
    // Checked separately to give a clearer message than create_directories would for a path that
    // is a file. A folder that already exists is accepted.
    if (std::filesystem::exists(m_folder, error) && !std::filesystem::is_directory(m_folder, error))
        throw std::runtime_error("the pictures folder " + m_folder.string() + " is a file, not a folder");
    std::filesystem::create_directories(m_folder, error);
    if (error)
        throw std::runtime_error("the pictures folder " + m_folder.string() + " cannot be made: " + error.message());
    const std::filesystem::path indexPath = m_folder / "index.txt";
    m_index = std::fopen(indexPath.c_str(), "w");
    if (!m_index)
        throw std::runtime_error("the pictures folder " + m_folder.string() +
                                 " cannot be written: " + std::strerror(errno));
    // Closes the index when an exception leaves the function. It refers to m_index itself, so
    // setting that to null after the regular close keeps the file from being closed twice.
    struct CloseIndex {
        std::FILE*& file;
        ~CloseIndex()
        {
            if (file)
                std::fclose(file);
            file = nullptr;
        }
    } closeIndex{m_index};
    // The files are encoded while the next screen settles.
    m_files = std::make_unique<CPictureFiles>();
    // Declared after closeIndex and therefore destroyed before it, which ends the picture writer
    // while the index is still open if the walk throws.
    struct DropFiles {
        std::unique_ptr<CPictureFiles>& files;
        ~DropFiles() { files.reset(); }
    } dropFiles{m_files};

    static constexpr Function kFunctions[] = {
        {3, "online"}, {10, "about"}, {11, "observe"}, {12, "diagnosis"}, {13, "simulation"}};
    // Read before the first control is opened, so a missing or disabled function stops the run
    // before a picture is taken.
    const std::vector<std::wstring> names = FunctionNames();
    for (const Function& function : kFunctions) {
        const std::wstring& name = names[static_cast<std::size_t>(function.id)];
        WriteControl(function, name);
    }
    m_files->Finish();
    // Write does not check its fprintf calls. The flush brings out errors still held back by
    // buffering, and ferror reports earlier ones.
    const bool written = std::fflush(m_index) == 0 && !std::ferror(m_index);
    // Saved because fclose may change errno before the message is built.
    const int writeError = errno;
    const int closed = std::fclose(m_index);
    m_index = nullptr;
    if (!written || closed != 0)
        throw std::runtime_error("writing " + indexPath.string() +
                                 " failed: " + std::strerror(written ? errno : writeError));
    std::fprintf(m_out, "wrote %d pictures and index.txt to %s\n", m_written, m_folder.string().c_str());
}

// The result is indexed by function id, hence 14 places for ids up to 13; places of ids not looked
// up stay empty. The ids must cover those in the table in WriteAll, which would otherwise get an
// empty name.
std::vector<std::wstring> CControlPictures::FunctionNames()
{
    CComPtr<IXMLDOMDocument2> document = DtmFunctions(m_frame);
    std::vector<std::wstring> names(14);
    for (int id : {3, 10, 11, 12, 13}) {
        const std::wstring function = L"//*[@functionId='" + std::to_wstring(id) + L"']";
        CComPtr<IXMLDOMNode> element;
        if (document->selectSingleNode(_bstr_t(function.c_str()), &element) != S_OK || !element)
            throw std::runtime_error("the DTM's functions document has no function " + std::to_string(id));
        // Anything but "1" is refused, including a Status element or attribute that is absent,
        // since Text then returns an empty string.
        if (Text(element, L"./Status/@enabled") != L"1")
            throw std::runtime_error("function " + std::to_string(id) +
                                     " is not enabled in the DTM's functions document");
        // A function with a window of its own shows its label; a standard function its name.
        const std::wstring label = Text(element, L"./@label");
        names[static_cast<std::size_t>(id)] = label.empty() ? Text(element, L"./@fdt:name") : label;
    }
    return names;
}

// Opens one control, has its screens written and closes it again. Each refusal along the way
// becomes an exception that names the function.
void CControlPictures::WriteControl(const Function& function, const std::wstring& name)
{
    const std::wstring call = FunctionCallDocument(function.id);
    const std::wstring progId = m_frame.ControlProgId(call);
    const std::string what = "function " + std::to_string(function.id) + " (" + function.control + ")";
    // The fake control's id is refused like an empty one, so that its pictures do not pass for
    // those of a DTM control.
    if (progId.empty() || progId == CTestFrame::kFakeControlProgId)
        throw std::runtime_error("the DTM names no control for " + what);
    std::wstring invokeId;
    VARIANT_BOOL initialised = VARIANT_FALSE;
    // Taken before the open call, so the Opened step covers creating the control and the first
    // round of messages.
    const auto opening = std::chrono::steady_clock::now();
    const HRESULT hr = m_frame.OpenUIControl(progId, call, &invokeId, &initialised);
    // The frame keeps a control whose Init was refused: it is closed again, whatever happens.
    struct CloseControl {
        // Held by reference: the guard looks at the id only on leaving the scope, so emptying the
        // variable disarms it.
        CTestFrame& frame;
        std::wstring& invokeId;
        ~CloseControl()
        {
            if (!invokeId.empty())
                frame.CloseUIControl(invokeId);
        }
    } closeControl{m_frame, invokeId};
    if (FAILED(hr))
        throw std::runtime_error("opening the control " + Narrow(progId) + " of " + what + " failed");
    if (initialised != VARIANT_TRUE)
        throw std::runtime_error("the control " + Narrow(progId) + " of " + what + " refused IDtmActiveXControl::Init");
    if (m_timeStep) {
        ControlScreen screen;
        screen.control = function.control;
        screen.functionId = function.id;
        m_frame.Thread().Run([&] {
            PumpWaitingMessages();
            TimeStep(WalkStep::Opened, screen, invokeId, opening);
            return S_OK;
        });
    }
    const int before = m_written;
    WriteScreens(function, invokeId, progId);
    VARIANT_BOOL released = VARIANT_FALSE;
    // Empties invokeId before the regular close, so the guard does not close the control a second
    // time, even when the refusal below throws.
    const std::wstring closing = std::exchange(invokeId, std::wstring());
    if (m_frame.CloseUIControl(closing, &released) == S_OK && released != VARIANT_TRUE)
        throw std::runtime_error("the control of " + what + " refused IDtmActiveXControl::PrepareToRelease");
    m_frame.Thread().Drain();
    std::fprintf(m_out, "function %d \"%s\" (%s, %s): %d pictures\n", function.id, Narrow(name).c_str(),
                 function.control, Narrow(progId).c_str(), m_written - before);
    std::fflush(m_out);
}

// Returns an empty text when the DTM refuses the call or answers null. PageViewIds then finds no
// pages, which matters only if the control shows tabs: WritePages throws for those.
std::wstring CControlPictures::ReadLayout(const std::wstring& progId)
{
    std::wstring text;
    const HRESULT hr = m_frame.CallDtm<IZelkParameterAccess>([&](IZelkParameterAccess* access) {
        BSTR answer = nullptr;
        const HRESULT result = access->GetLayoutDescription(_bstr_t(progId.c_str()), kOnlineUIKind, &answer);
        text = answer ? answer : L"";
        // The answer belongs to the caller and is freed here after copying; SysFreeString accepts
        // null.
        SysFreeString(answer);
        return result;
    });
    // A control that lays itself out has no tabbed views of the DTM.
    return SUCCEEDED(hr) ? text : std::wstring();
}

// Gives one view id per tab label, in tab order, with -1 for a label that has no page left. With
// layout pages A (11), B (12), C (13) and tabs A, C, the second tab differs from B at its place,
// the search finds C, and the result is 11, 13.
std::vector<long> CControlPictures::PageViewIds(const std::wstring& layout, long tabbedViewId,
                                                const std::vector<std::wstring>& labels)
{
    struct Page {
        std::wstring label;
        long viewId;
        // Keeps two tabs with equal labels from getting the same page: pages B (12) and B (13) go
        // to the first and second tab named B.
        bool used = false;
    };
    std::vector<Page> pages;
    if (CComPtr<IXMLDOMDocument2> document = LoadXmlDocument(layout)) {
        for (const CComPtr<IXMLDOMNode>& tabbed : Nodes(document, L"//ApplicationArea/TabbedContainer")) {
            if (ViewId(Text(tabbed, L"./@viewId")) != tabbedViewId)
                continue;
            for (const CComPtr<IXMLDOMNode>& page : Nodes(tabbed, L"./GenericView"))
                pages.push_back(Page{Text(page, L"./@label"), ViewId(Text(page, L"./@viewId"))});
            // Only the first container with this view id counts.
            break;
        }
    }
    std::vector<long> viewIds;
    for (std::size_t place = 0; place < labels.size(); ++place) {
        // The page at the same place when its label is the tab's; else the first unused one of
        // that label (a page that could not be made has no tab).
        Page* found =
            place < pages.size() && !pages[place].used && pages[place].label == labels[place] ? &pages[place] : nullptr;
        for (std::size_t i = 0; !found && i < pages.size(); ++i)
            if (!pages[i].used && pages[i].label == labels[place])
                found = &pages[i];
        if (found)
            found->used = true;
        viewIds.push_back(found ? found->viewId : -1);
    }
    return viewIds;
}

// Collects the navigation entries once, then selects them in order. The item handles are kept
// across selections, so this relies on the tree keeping its items during the walk.
void CControlPictures::WriteScreens(const Function& function, const std::wstring& invokeId, const std::wstring& progId)
{
    ControlScreen screen;
    screen.control = function.control;
    screen.functionId = function.id;
    WaitUntilSettled(invokeId, screen, true);
    const std::wstring layout = ReadLayout(progId);

    struct Item {
        HTREEITEM item;
        std::wstring label;
        long viewId;
    };
    std::vector<Item> items;
    // The results land in locals captured by reference and are used right afterwards, so the code
    // depends on Run returning only after the lambda has finished.
    m_frame.Thread().Run([&] {
        HWND tree = NavigationTree(m_frame.UIControlWindow(invokeId));
        std::vector<HTREEITEM> found;
        if (tree)
            TreeItems(tree, nullptr, found);
        for (HTREEITEM item : found) {
            auto [label, viewId] = ItemEntry(tree, item);
            items.push_back(Item{item, std::move(label), viewId});
        }
        return S_OK;
    });
    if (items.empty()) {
        // No navigation entries: the one screen the control shows.
        Write(invokeId, screen);
        return;
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Counted from 1, because 0 marks the single screen of a control without entries.
        screen.position = static_cast<int>(i) + 1;
        screen.label = items[i].label;
        screen.viewId = items[i].viewId;
        if (screen.viewId < 0)
            throw std::runtime_error(Describe(screen) + " has no view");
        bool selected = false;
        m_frame.Thread().Run([&] {
            // The tree is looked up again for each entry. If it is gone, selected stays false and
            // the entry is skipped with a message.
            HWND tree = NavigationTree(m_frame.UIControlWindow(invokeId));
            if (!tree)
                return S_OK;
            const auto item = reinterpret_cast<LPARAM>(items[i].item);
            const auto start = std::chrono::steady_clock::now();
            SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, item);
            // Lets messages posted by the selection run before the caret is read back, so that a
            // control which moves the selection back has had its chance.
            PumpWaitingMessages();
            selected = SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0) == item;
            if (selected)
                TimeStep(WalkStep::Selected, screen, invokeId, start);
            return S_OK;
        });
        if (!selected) {
            // The control kept its screen (a view that refuses to be left): nothing to show.
            std::fprintf(m_out, "  %s could not be selected\n", Describe(screen).c_str());
            continue;
        }
        WaitUntilSettled(invokeId, screen, false);
        Write(invokeId, screen);
        // Comes after the entry's own picture, so entry 2 with three tabs gives four files: "-02"
        // alone and "-02" with page1 to page3.
        WritePages(function, invokeId, screen.position, screen.viewId, layout);
    }
}

// Reads the labels of all tabs before the first click and matches them to the layout in one go.
// Without a tab control the list stays empty and nothing is written.
void CControlPictures::WritePages(const Function& function, const std::wstring& invokeId, int position, long viewId,
                                  const std::wstring& layout)
{
    std::vector<std::wstring> labels;
    m_frame.Thread().Run([&] {
        if (HWND tabs = ShownTabs(m_frame.UIControlWindow(invokeId))) {
            const int count = static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0));
            for (int index = 0; index < count; ++index)
                labels.push_back(TabLabel(tabs, index));
        }
        return S_OK;
    });
    const std::vector<long> viewIds = PageViewIds(layout, viewId, labels);
    for (std::size_t index = 0; index < labels.size(); ++index) {
        ControlScreen screen;
        screen.control = function.control;
        screen.functionId = function.id;
        screen.position = position;
        screen.page = static_cast<int>(index) + 1;
        screen.label = labels[index];
        screen.viewId = viewIds[index];
        if (screen.viewId < 0)
            throw std::runtime_error(Describe(screen) + " is no page of the DTM's layout");
        bool selected = false;
        m_frame.Thread().Run([&] {
            HWND tabs = ShownTabs(m_frame.UIControlWindow(invokeId));
            if (!tabs)
                return S_OK;
            // A click on the tab, as a user selects a page.
            RECT tab{};
            SendMessageW(tabs, TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&tab));
            const auto start = std::chrono::steady_clock::now();
            // Aims at the middle of the tab: a rectangle from 40 to 100 across and 0 to 20 down is
            // clicked at (70, 10).
            platform::ui::Click(tabs, POINT{(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2});
            PumpWaitingMessages();
            // Read back because the control may not follow the click; only a page that is really
            // current is timed and pictured.
            selected = SendMessageW(tabs, TCM_GETCURSEL, 0, 0) == static_cast<LRESULT>(index);
            if (selected)
                TimeStep(WalkStep::Selected, screen, invokeId, start);
            return S_OK;
        });
        if (!selected) {
            std::fprintf(m_out, "  %s could not be selected\n", Describe(screen).c_str());
            continue;
        }
        WaitUntilSettled(invokeId, screen, false);
        Write(invokeId, screen);
    }
}

void CControlPictures::WaitUntilSettled(const std::wstring& invokeId, const ControlScreen& screen, bool opened)
{
    const std::chrono::seconds limit = opened ? kSettleAfterOpening : kSettleAfterSelecting;
    // Qualified because the plain name would find this member instead of the free function. A
    // closed control fails at once, while a timeout leaves the switch and throws below with the
    // limit in seconds.
    switch (testframe::WaitUntilSettled(m_frame, invokeId, limit)) {
    case Settling::Settled:
        return;
    case Settling::Closed:
        throw std::runtime_error("the " + screen.control + " control closed while its pictures were taken");
    case Settling::TimedOut:
        break;
    }
    throw std::runtime_error(Describe(screen) + " did not settle within " + std::to_string(limit.count()) + " s");
}

// Does nothing without a timer. The elapsed time is passed in seconds as a fraction, so 250 ms
// arrives as 0.25.
void CControlPictures::TimeStep(WalkStep step, const ControlScreen& screen, const std::wstring& invokeId,
                                std::chrono::steady_clock::time_point start)
{
    if (m_timeStep)
        m_timeStep(step, screen, m_frame.UIControlFrameWindow(invokeId),
                   std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

// Renders the settled screen, hands the picture over for encoding and adds its index line at once,
// so the index follows the order of the walk. m_written counts pictures handed over.
void CControlPictures::Write(const std::wstring& invokeId, const ControlScreen& screen)
{
    const std::string file = FileName(screen);
    const std::filesystem::path path = m_folder / file;
    platform::RenderedImage picture;
    // Rendering and inspection share one Run, so the inspector gets the same window straight after
    // it was pictured. A missing window leaves the picture empty, which is reported after Run.
    m_frame.Thread().Run([&] {
        HWND frameWindow = m_frame.UIControlFrameWindow(invokeId);
        picture = frameWindow ? platform::RenderWindow(frameWindow) : platform::RenderedImage();
        if (!picture.Empty() && m_inspect)
            m_inspect(screen, frameWindow);
        return S_OK;
    });
    if (picture.Empty())
        throw std::runtime_error("rendering the picture of " + Describe(screen) + " failed: the control has no window");
    m_files->Write(std::move(picture), path.string(), Describe(screen));
    std::fprintf(m_index, "%s\t%s\t%ld\n", file.c_str(), IndexLabel(screen.label).c_str(), screen.viewId);
    ++m_written;
}

} // namespace testframe
