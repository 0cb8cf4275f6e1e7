// The frame's installation into a fresh folder: a registry file of its own, the DTM's folder with
// the DTM library and its settings, branding and language files, the folder of XDR schemas for
// the FDT documents, and the registration of the DTM and the outside COM classes.
//
//     <folder>/registry            the registry file ($PLATFORM_REGISTRY while installed)
//     <folder>/dtm/                the DTM library, XML\DTMSettings.xml, XML\DTMInfo.xml, NLS\Language.xml
//     <folder>/ZELK_HART_PELTO/    instead, with the build's install rule: the DTM's folder as installed
//     <folder>/schemas/            the XDR schemas (the frame's XML schema path)
//     <folder>/appdata, documents  the known folders while installed (documents: unless the user's own
//                                  are kept)
//
// A temporary folder is also removed when the process is ended by SIGINT or SIGTERM, in a program
// that started CTerminationCleanup.
#pragma once

#include "platform/com/Types.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testframe {

struct InstallOptions {
    // Empty: a fresh folder under the temporary folder, removed again at the end.
    std::filesystem::path folder;
    // Copied into the DTM's folder and registered from there; empty: no DTM.
    std::filesystem::path dtmLibrary;
    // Register the outside COM classes of the build tree (the communication-events proxy and the
    // satellite server) where they are.
    bool outsideClasses = true;
    // Further libraries registered where they are (controls, test libraries).
    std::vector<std::filesystem::path> libraries;
    // Copied beside the DTM without registration (a satellite server the DTM registers itself).
    std::vector<std::filesystem::path> besideDtm;
    // The files of the DTM's folder from the frame's own data (settings, branding, language).
    bool defaultFiles = true;
    // A folder whose whole tree is copied into the DTM's folder after the default files (such as
    // the DTM's own files of the source tree); empty: none.
    std::filesystem::path dtmFiles;
    // Further or replaced files of the DTM's folder: relative path (steps separated by "\" or "/")
    // to content. A path that leaves the folder is refused.
    std::map<std::wstring, std::string> files;
    // Further or replaced schema files (file name to content), such as a communication schema of
    // another version.
    std::map<std::wstring, std::string> schemas;
    // Keep the folder after the installation ends.
    bool keep = false;
    // Leave the user's documents folder the known one, so that what the user saves from a control
    // stays after the installation; else a documents folder inside the installation.
    bool userDocuments = false;
    // Install the DTM with the build's install rule, as "cmake --install" does, instead of copying
    // dtmLibrary: the DTM library with its files, the outside COM classes and the platform layer in
    // one folder, their RUNPATH the installed one ($ORIGIN), registered from there into the
    // installation's registry. dtmLibrary, dtmFiles, outsideClasses and defaultFiles are not used.
    bool installRule = false;
};

class CFrameInstallation {
public:
    // Throws std::runtime_error with the reason when a step fails; nothing stays registered then.
    explicit CFrameInstallation(const InstallOptions& options);
    // Removes the folder (unless kept) and restores the environment.
    ~CFrameInstallation();
    CFrameInstallation(const CFrameInstallation&) = delete;
    CFrameInstallation& operator=(const CFrameInstallation&) = delete;

    const std::filesystem::path& Folder() const { return m_folder; }
    const std::filesystem::path& DtmFolder() const { return m_dtmFolder; }
    std::filesystem::path SchemaFolder() const { return m_folder / "schemas"; }
    std::filesystem::path RegistryFile() const { return m_folder / "registry"; }
    // The DTM library as installed; empty without one.
    const std::filesystem::path& InstalledDtm() const { return m_dtm; }
    // The schema folder as the frame reports it (a path text with backslashes and a final one).
    std::wstring SchemaPathText() const;

    // Calls the library's DllRegisterServer or DllUnregisterServer.
    static HRESULT Register(const std::filesystem::path& library);
    static HRESULT Unregister(const std::filesystem::path& library);

    // The frame's own data: install/ (default files) and schemas/ of the source tree.
    static std::filesystem::path DataFolder();
    // The DTM library of the build tree and the files that are installed beside it.
    static std::filesystem::path DtmLibrary();
    static std::filesystem::path DtmFilesFolder();
    // The installation of the real DTM: its library with its own files instead of the frame's.
    static InstallOptions RealDtm();
    // The installation of the real DTM with the build's install rule.
    static InstallOptions InstallRule();
    // The decoupled test DTM of the build tree, whose release runs through its message decoupler,
    // and its installation with the frame's default files.
    static std::filesystem::path DecoupledDtmLibrary();
    static InstallOptions DecoupledDtm();
    // The libraries of the outside COM classes of the build tree.
    static std::filesystem::path EventsProxyLibrary();
    static std::filesystem::path SatelliteLibrary();

private:
    void Install(const InstallOptions& options);
    // Runs "cmake --install" of the build tree into the folder; throws with the reason on failure.
    void RunInstallRule();
    void Cleanup();
    // Writes each file (relative path to content) inside folder; a path that leaves it is refused.
    static void WriteFiles(const std::filesystem::path& folder, const std::map<std::wstring, std::string>& files);
    void SetVariable(const char* name, const std::string& value);

    std::filesystem::path m_folder;
    std::filesystem::path m_dtmFolder;
    std::filesystem::path m_dtm;
    bool m_remove = false;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_savedVariables;
};

} // namespace testframe
