/*
 * Builds a self-contained installation in one folder and points the process at it through
 * environment variables, so that registrations, application data and usually documents land there.
 * The constructor does all the work, either by copying files and registering libraries itself or
 * by running the project's CMake install rule. Changed variables are remembered, and Cleanup puts
 * them back and removes the folder, both on destruction and after a failed constructor. The
 * environment belongs to the whole process, so of two installations alive at once the later one
 * has to end first.
 */
#include "tools/testframe/FrameInstallation.h"

#include "platform/com/Activation.h"
#include "platform/win32/FilePaths.h"
#include "platform/win32/Module.h"
#include "platform/win32/Registry.h"
#include "tools/testframe/TerminationCleanup.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#ifndef ZELK_TESTFRAME_DATA_DIR
#error "ZELK_TESTFRAME_DATA_DIR names the test frame's source folder"
#endif

// POSIX leaves this declaration to the program. The install process gets this environment,
// including the variables set for the installation.
extern char** environ;

namespace testframe {

namespace fs = std::filesystem;

namespace {

// Loads the library just for this one call. A library that cannot be loaded gives
// CO_E_DLLNOTFOUND, one without the entry CO_E_ERRORINDLL; otherwise the entry's own result is
// returned. Both entries used here share one signature, so a single function type serves them.
HRESULT CallEntry(const fs::path& library, const char* entry)
{
    const std::wstring path = platform::FromSystemPath(fs::absolute(library).string());
    HMODULE module = LoadLibraryW(path.c_str());
    if (!module)
        return CO_E_DLLNOTFOUND;
    auto function = reinterpret_cast<LPFNREGISTERSERVER>(GetProcAddress(module, entry));
    const HRESULT hr = function ? function() : CO_E_ERRORINDLL;
    FreeLibrary(module);
    return hr;
}

std::string HexOf(HRESULT hr)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", static_cast<unsigned>(hr));
    return text;
}

fs::path FreshFolder()
{
    static std::atomic<unsigned> counter{0};
    for (;;) {
        const fs::path folder = fs::temp_directory_path() /
                                ("zelk-testframe-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        // create_directory returns false when the folder exists, for instance one kept by an
        // earlier process with the same id. If the name ending in -4711-0 is taken, the next round
        // tries -4711-1. Other errors throw and so end the loop.
        if (fs::create_directory(folder))
            return folder;
    }
}

// Merges into an existing folder: files of the same name are replaced and the others stay, which
// lets Install lay several sources over each other.
void CopyTree(const fs::path& from, const fs::path& to)
{
    fs::create_directories(to);
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

} // namespace

fs::path CFrameInstallation::DataFolder()
{
    return fs::path(ZELK_TESTFRAME_DATA_DIR);
}

fs::path CFrameInstallation::DtmLibrary()
{
    return fs::path(ZELK_DTM_LIBRARY);
}

fs::path CFrameInstallation::DtmFilesFolder()
{
    return fs::path(ZELK_DTM_FILES_DIR);
}

InstallOptions CFrameInstallation::InstallRule()
{
    InstallOptions options;
    options.installRule = true;
    return options;
}

// Takes the DTM's own files in place of the test frame's default ones, so the two sets do not mix.
InstallOptions CFrameInstallation::RealDtm()
{
    InstallOptions options;
    options.dtmLibrary = DtmLibrary();
    options.defaultFiles = false;
    options.dtmFiles = DtmFilesFolder();
    return options;
}

fs::path CFrameInstallation::EventsProxyLibrary()
{
    return fs::path(ZELK_COMMEVENTS_LIBRARY);
}

fs::path CFrameInstallation::SatelliteLibrary()
{
    return fs::path(ZELK_SATELLITE_LIBRARY);
}

HRESULT CFrameInstallation::Register(const fs::path& library)
{
    return CallEntry(library, "DllRegisterServer");
}

HRESULT CFrameInstallation::Unregister(const fs::path& library)
{
    return CallEntry(library, "DllUnregisterServer");
}

CFrameInstallation::CFrameInstallation(const InstallOptions& options)
{
    if (options.folder.empty()) {
        m_folder = FreshFolder();
        m_remove = !options.keep;
    } else {
        m_folder = fs::absolute(options.folder);
        // Thrown before Cleanup can come into play, so what the folder already holds stays
        // untouched. An empty folder that existed before is accepted, and is removed at the end
        // like a new one unless keep is set.
        if (fs::exists(m_folder) && !fs::is_empty(m_folder))
            throw std::runtime_error("the installation folder is not empty: " + m_folder.string());
        fs::create_directories(m_folder);
        m_remove = !options.keep;
    }
    m_dtmFolder = m_folder / (options.installRule ? ZELK_DTM_INSTALL_DIR : "dtm");
    // Done before the first file is installed, so that an interrupted installation is covered too.
    if (m_remove)
        CTerminationCleanup::RemoveAtSignal(m_folder);
    try {
        // The destructor does not run for an object whose constructor throws, so the variables and
        // the folder have to be put back here.
        Install(options);
    } catch (...) {
        Cleanup();
        throw;
    }
}

CFrameInstallation::~CFrameInstallation()
{
    Cleanup();
}

// Goes backwards because a variable may have been set twice. If it was unset, then "a", then "b",
// the saved values are none and "a"; undoing the last first restores "a" and then unsets it. A
// second call finds nothing left to do.
void CFrameInstallation::Cleanup()
{
    for (auto it = m_savedVariables.rbegin(); it != m_savedVariables.rend(); ++it) {
        if (it->second)
            setenv(it->first.c_str(), it->second->c_str(), 1);
        else
            unsetenv(it->first.c_str());
    }
    m_savedVariables.clear();
    if (m_remove) {
        CTerminationCleanup::RemoveNow(m_folder);
        m_remove = false;
    }
}

void CFrameInstallation::SetVariable(const char* name, const std::string& value)
{
    const char* old = std::getenv(name);
    // The old value is copied before setenv, which may invalidate the pointer from getenv. An
    // unset variable is saved as nullopt, apart from an empty one, so that Cleanup can unset it
    // again.
    m_savedVariables.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    setenv(name, value.c_str(), 1);
}

std::wstring CFrameInstallation::SchemaPathText() const
{
    return platform::FromSystemPath(SchemaFolder().string()) + L"\\";
}

void CFrameInstallation::WriteFiles(const fs::path& folder, const std::map<std::wstring, std::string>& files)
{
    const std::wstring folderText = platform::FromSystemPath(folder.string());
    for (const auto& [name, content] : files) {
        // An empty answer marks a name that does not stay inside the folder; it is refused before
        // anything is created for it.
        const std::wstring inside = platform::PathInsideFolder(folderText, name);
        if (inside.empty())
            throw std::runtime_error("a file of the installation leaves its folder: " + platform::ToSystemPath(name));
        const fs::path path(platform::ToSystemPath(inside));
        fs::create_directories(path.parent_path());
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << content;
        if (!file)
            throw std::runtime_error("cannot write " + path.string());
    }
}

void CFrameInstallation::Install(const InstallOptions& options)
{
    // Comes first, since the registrations further down go to the registry file this variable
    // names.
    SetVariable(platform::kRegistryFileVariable, RegistryFile().string());
    fs::create_directories(m_folder / "appdata");
    SetVariable(platform::kAppDataOverride, (m_folder / "appdata").string());
    if (!options.userDocuments) {
        fs::create_directories(m_folder / "documents");
        SetVariable(platform::kDocumentsOverride, (m_folder / "documents").string());
    }

    const fs::path dtmFolder = DtmFolder();
    // With the install rule, only the extra files and schemas of the options are added. The
    // library lists, the DTM library and the DTM files of the options play no part here.
    if (options.installRule) {
        CopyTree(DataFolder() / "schemas", SchemaFolder());
        RunInstallRule();
        WriteFiles(dtmFolder, options.files);
        WriteFiles(SchemaFolder(), options.schemas);
        m_dtm = dtmFolder / DtmLibrary().filename();
        if (!fs::is_regular_file(m_dtm))
            throw std::runtime_error("the install rule installed no DTM library at " + m_dtm.string());
        return;
    }
    fs::create_directories(dtmFolder);
    // The order decides which file wins: defaults first, then the DTM's files, then the individual
    // files of the options, each replacing those of the same name.
    if (options.defaultFiles)
        CopyTree(DataFolder() / "install", dtmFolder);
    if (!options.dtmFiles.empty())
        CopyTree(options.dtmFiles, dtmFolder);
    CopyTree(DataFolder() / "schemas", SchemaFolder());

    WriteFiles(dtmFolder, options.files);
    WriteFiles(SchemaFolder(), options.schemas);
    for (const fs::path& library : options.besideDtm)
        fs::copy_file(library, dtmFolder / library.filename(), fs::copy_options::overwrite_existing);

    std::vector<fs::path> libraries = options.libraries;
    // Put in front, so these two are registered before the libraries the caller names.
    if (options.outsideClasses)
        libraries.insert(libraries.begin(), {EventsProxyLibrary(), SatelliteLibrary()});
    for (const fs::path& library : libraries) {
        const HRESULT hr = Register(library);
        if (FAILED(hr))
            throw std::runtime_error("registration of " + library.string() + " failed with " + HexOf(hr));
    }
    // The DTM comes last, when its files and the other registrations are in place. The copy in the
    // installation folder is registered, not the library it was copied from.
    if (!options.dtmLibrary.empty()) {
        m_dtm = dtmFolder / options.dtmLibrary.filename();
        fs::copy_file(options.dtmLibrary, m_dtm, fs::copy_options::overwrite_existing);
        const HRESULT hr = Register(m_dtm);
        if (FAILED(hr))
            throw std::runtime_error("registration of the DTM " + m_dtm.string() + " failed with " + HexOf(hr));
    }
}

void CFrameInstallation::RunInstallRule()
{
    // The install rule registers into $PLATFORM_REGISTRY, which is the installation's registry
    // file now, unless the installation is staged: DESTDIR is cleared for it.
    SetVariable("DESTDIR", "");
    const fs::path log = m_folder / "install.log";
    std::vector<std::string> arguments{ZELK_CMAKE_COMMAND, "--install", ZELK_BUILD_DIR, "--prefix", m_folder.string()};
    // posix_spawn wants writable, null-terminated strings. The pointers lead into the strings of
    // arguments, which must therefore stay unchanged until the process has started.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The actions run in the order they were added, so standard error follows standard output into
    // the log only because this one comes second.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // The install runs with no signal blocked, whatever this thread blocks, so that Ctrl-C ends it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    // Without this flag the signal mask set above would be ignored.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t child = 0;
    const int error = CTerminationCleanup::StartChild(
        [&](pid_t* started) { return posix_spawn(started, argv[0], &actions, &attributes, argv.data(), environ); },
        &child);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself and need not set errno, so the returned value is
    // what gets translated.
    if (error != 0)
        throw std::runtime_error(std::string("cmake --install could not be started: ") + std::strerror(error));
    int status = 0;
    // A signal handled by this process can interrupt the wait, which is then simply repeated.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Once the child has been waited for, the system may give its process id to another process,
    // so the id must not stay on record.
    CTerminationCleanup::Forget(child);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return;
    // The last line of the log that is not empty goes into the exception text, as a hint at the
    // cause without opening the log.
    std::ifstream file(log);
    std::string line;
    std::string last;
    while (std::getline(file, line))
        if (!line.empty())
            last = line;
    throw std::runtime_error("cmake --install into " + m_folder.string() + " failed" +
                             (last.empty() ? std::string() : ": " + last) + " (see " + log.string() + ")");
}

} // namespace testframe
