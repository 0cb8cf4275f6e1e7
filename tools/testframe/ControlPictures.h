// The pictures of the DTM's controls: each of the five controls opened in turn for its DTM function
// through the test frame, headless, and a PNG written of every navigation entry (those of a hidden
// tree too, selected through the tree) and every tab page, each once the DTM and the control have
// settled; index.txt lists file, label and view id per line.
//
//     CControlPictures pictures(frame, "pictures", stdout);
//     pictures.WriteAll(); // throws std::runtime_error naming what failed
#pragma once

#include "platform/win32/Window.h"
#include "tools/testframe/PictureFiles.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testframe {

class CTestFrame;

// One screen of a control, as its picture shows it.
struct ControlScreen {
    // The control's short name: "online", "about", "observe", "diagnosis", "simulation".
    std::string control;
    int functionId = 0;
    // The navigation entry's place in the tree, depth first from 1; 0 for a control without entries.
    int position = 0;
    // The tab page, from 1; 0 for the entry's own screen.
    int page = 0;
    long viewId = 0;
    std::wstring label;
};

// Called on the frame thread after each picture was rendered, with the frame window it shows.
using PictureInspector = std::function<void(const ControlScreen&, HWND)>;

// A step of the walk: the control opened (its screen has position 0), or a navigation entry or tab
// page selected.
enum class WalkStep { Opened, Selected };
// Called on the frame thread once a step has handled the messages it left waiting, with the frame
// window and the seconds since the step began (the screens' benchmark times it).
using StepTimer = std::function<void(WalkStep, const ControlScreen&, HWND, double)>;

class CControlPictures {
public:
    // The DTM of the frame is created, given its communication and uploaded.
    CControlPictures(CTestFrame& frame, std::filesystem::path folder, std::FILE* out, PictureInspector inspect = {},
                     StepTimer timeStep = {});

    // Creates the folder when missing, then opens each control in turn, writes its pictures and
    // closes it again; throws std::runtime_error naming what failed.
    void WriteAll();

    // The picture's file name: from the control, the entry's position, the page and the view id
    // only, so that no label can lead it out of the folder.
    static std::string FileName(const ControlScreen& screen);
    // A label as index.txt lists it: UTF-8 on one line, tabs and line breaks as blanks.
    static std::string IndexLabel(const std::wstring& label);
    // The view ids of a tabbed view's tabs (labels in tab order) from the layout description's
    // pages of that view: the page at the tab's place when its label is the tab's, else the first
    // unused page of the label; -1 for a tab the layout has no page for.
    static std::vector<long> PageViewIds(const std::wstring& layout, long tabbedViewId,
                                         const std::vector<std::wstring>& labels);

private:
    struct Function {
        int id;
        const char* control;
    };
    void WriteControl(const Function& function, const std::wstring& name);
    // The DTM's layout description for the control; empty when it has none.
    std::wstring ReadLayout(const std::wstring& progId);
    void WriteScreens(const Function& function, const std::wstring& invokeId, const std::wstring& progId);
    void WritePages(const Function& function, const std::wstring& invokeId, int position, long viewId,
                    const std::wstring& layout);
    void Write(const std::wstring& invokeId, const ControlScreen& screen);
    // On the frame thread, once the step begun at start has handled its waiting messages: tells the
    // step timer, when there is one.
    void TimeStep(WalkStep step, const ControlScreen& screen, const std::wstring& invokeId,
                  std::chrono::steady_clock::time_point start);
    // Waits until the DTM and the control have settled (ControlSettling.h); throws when that does
    // not happen within the limit.
    void WaitUntilSettled(const std::wstring& invokeId, const ControlScreen& screen, bool opened);
    // The enabled functions' names from the DTM's functions document, by function id.
    std::vector<std::wstring> FunctionNames();

    CTestFrame& m_frame;
    std::filesystem::path m_folder;
    std::FILE* m_out;
    PictureInspector m_inspect;
    StepTimer m_timeStep;
    std::FILE* m_index = nullptr;
    std::unique_ptr<CPictureFiles> m_files;
    int m_written = 0;
};

} // namespace testframe
