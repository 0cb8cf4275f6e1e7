// The main job's live window: the control of one DTM function, opened through the test frame as a
// frame opens it (the ProgID from the DTM, the function-call document) in an X11 window of the
// control's natural extent, handled until the window is closed or the control asks the frame to
// close it. The frame's user messages are answered meanwhile by dialogs in the same X display.
#pragma once

#include <functional>
#include <string>

namespace testframe {

class CTestFrame;

class CLiveControlWindow {
public:
    // The DTM functions that open a control, by the name of the control's library.
    struct Function {
        int id;
        const char* name;
    };
    static constexpr Function kFunctions[] = {
        {3, "online"}, {10, "about"}, {11, "observe"}, {12, "diagnosis"}, {13, "simulation"},
    };

    // The function of a --show value: the library's name (any case) or the function's id; 0 for
    // anything else.
    static int ParseFunction(const std::string& text);

    // Empty when the X display of $DISPLAY can be opened, else why not (naming DISPLAY).
    static std::string DisplayProblem();

    // Called on the frame thread once the control shows, with its invoke id in the frame.
    using ShownHandler = std::function<void(CTestFrame& frame, const std::wstring& invokeId)>;

    // Opens the function's control of the frame's DTM live and returns once its window is gone;
    // throws std::runtime_error naming what failed. The frame's DTM must be set up to offer the
    // function (communication set for 11 to 13).
    static void Show(CTestFrame& frame, int functionId, const ShownHandler& shown = {});
};

} // namespace testframe
