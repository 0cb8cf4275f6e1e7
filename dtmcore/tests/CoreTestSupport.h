// The core object with its settings members open to the tests, and a temporary folder that
// plays the folder of the DTM library.
#pragma once

#include "dtmcore/DTMCoreImpl.h"
#include "platform/win32/FilePaths.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace coretest {

// Gives tests access to a core's settings, to environment variables for the length of a scope, and
// to a folder on disk. The using-declarations make inherited members public without copying them,
// so a test reads and writes the core's own fields. The two scope helpers undo their changes on
// destruction and must therefore outlive the code that depends on them.
class SettingsProbe : public CDTMCoreImpl {
public:
    using CDTMCoreImpl::m_cyclicDashboardTimeInterval;
    using CDTMCoreImpl::m_cyclicTimeInterval;
    using CDTMCoreImpl::m_dispatchMessageOnWaitForResponse;
    using CDTMCoreImpl::m_identityCheckState;
    using CDTMCoreImpl::m_logAppBaseRelativePath;
    using CDTMCoreImpl::m_logFilename;
    using CDTMCoreImpl::m_logLevel;
    using CDTMCoreImpl::m_logMaxSizeInBytes;
    using CDTMCoreImpl::m_logNumberOfMaxLogFiles;
    using CDTMCoreImpl::m_logTruncate;
    using CDTMCoreImpl::m_maxWorkerQueueItems;
    using CDTMCoreImpl::m_moduleFolder;
    using CDTMCoreImpl::m_pDeviceModel;
    using CDTMCoreImpl::m_pObservePVChartData;
    using CDTMCoreImpl::m_pOnlinePVChartData;
};

// Sets environment variables for its lifetime and restores them at the end.
class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const char* name, const std::string& value) { Set(name, value); }
    ~ScopedEnvironment()
    {
        // Undone in reverse, so that a name set twice gets its first value back: with A replaced
        // by B and then C, the saved values are A and B, and A is restored last.
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second)
                setenv(it->first, it->second->c_str(), 1);
            else
                unsetenv(it->first);
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    void Set(const char* name, const std::string& value)
    {
        // The old value is copied before setenv, which may invalidate the pointer from getenv.
        const char* old = std::getenv(name);
        m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        setenv(name, value.c_str(), 1);
    }

private:
    // Names are kept as pointers and must stay valid until destruction, as literals do. An empty
    // optional means the variable was not set, which differs from an empty value.
    std::vector<std::pair<const char*, std::optional<std::string>>> m_saved;
};

// A fresh folder below the temporary folder, removed at the end.
class TemporaryFolder {
public:
    TemporaryFolder()
    {
        static int counter = 0;
        m_path = std::filesystem::temp_directory_path() /
                 ("zelk-core-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        // A reused process id could meet a folder left by an earlier run.
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~TemporaryFolder()
    {
        // The overload with an error code reports failures without throwing; an exception leaving
        // a destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    // The folder as a path text with a trailing backslash.
    std::wstring Text() const { return platform::FromSystemPath(m_path.string()) + L"\\"; }
    void Write(const std::string& relative, const std::string& content) const
    {
        const std::filesystem::path file = m_path / relative;
        std::filesystem::create_directories(file.parent_path());
        // The temporary stream closes at the end of the statement, so the content can be read once
        // Write returns.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
    }

private:
    std::filesystem::path m_path;
};

} // namespace coretest
