// The main job of the test frame: installs the DTM of this device with its files into a folder of
// its own, creates it by ProgID, walks it through its life cycle against the embedded simulated
// transmitter, uploads the device's configuration with a progress bar, prints the values a
// commissioning engineer checks, saves the instance, reloads it into a second one, compares the two
// and releases both. Every failure names the step that failed.
#pragma once

#include "platform/com/Types.h"
#include "tools/testframe/ControlPictures.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace testframe {

class CTestFrame;

struct MainJobOptions {
    // Empty: a fresh temporary folder, removed at the end; else installed there and kept.
    std::filesystem::path folder;
    // Identity of the simulated transmitter (HART manufacturer id, device type id, device
    // revision) and its device id (the 24-bit number of command 0).
    unsigned manufacturer = 107;
    unsigned deviceType = 233;
    unsigned revision = 2;
    unsigned long serial = 0x0A1B2C;
    // The device answers no exchange, or answers every command busy.
    bool silent = false;
    bool busy = false;
    // Where to write the DTM's parameter document and the saved instance; empty: not written.
    std::filesystem::path parameterFile;
    std::filesystem::path instanceFile;
    // After the upload, a picture of every screen of the five controls into this folder (see
    // ControlPictures.h); empty: none. inspectPicture, when set, sees each written screen's window,
    // timeStep each opening and selection of the walk.
    std::filesystem::path picturesFolder;
    PictureInspector inspectPicture;
    StepTimer timeStep;
    // The DTM function whose control is shown live after the upload (3, 10, 11, 12, 13; see
    // LiveControlWindow.h); 0: none. shown is called on the frame thread once it shows.
    int show = 0;
    std::function<void(CTestFrame& frame, const std::wstring& invokeId)> shown;
};

// Runs the job, printing its steps and the device's values to out and each failure to err.
// Returns 0 on success, 1 when a step failed.
int RunMainJob(const MainJobOptions& options, std::FILE* out, std::FILE* err);

// The first device type (its fdt:DtmDeviceType element) of a DTM information document; empty when
// it has none or the document does not load.
std::wstring FirstDeviceType(const std::wstring& information);

} // namespace testframe
