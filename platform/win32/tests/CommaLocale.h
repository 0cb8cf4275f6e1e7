// Test helper: a process locale whose decimal point is a comma, set as a frame application would
// set it (setlocale, and the C++ global locale when the machine has one installed), and restored
// to "C" at the end of the scope.
// When the machine has no such locale, one is built once with localedef into a folder under the
// temporary directory that later test processes reuse.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <locale>
#include <string>
#include <system_error>

namespace testlocale {

class CommaLocale {
public:
    CommaLocale()
    {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
            if (Set(name, true))
                return;
        const std::filesystem::path folder = Built();
        if (folder.empty())
            return;
        const char* previous = std::getenv("LOCPATH");
        const std::string saved = previous ? previous : "";
        setenv("LOCPATH", folder.c_str(), 1);
        // The C++ locale is left out here: newlocale leaks a little memory whenever LOCPATH is set.
        Set("de_DE.UTF-8", false);
        if (previous)
            setenv("LOCPATH", saved.c_str(), 1);
        else
            unsetenv("LOCPATH");
        if (!m_active)
            m_reason = "the comma locale built in " + folder.string() + " does not load";
    }
    ~CommaLocale()
    {
        if (!m_active)
            return;
        if (m_cxx)
            std::locale::global(std::locale::classic());
        std::setlocale(LC_ALL, "C");
    }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    bool Active() const { return m_active; }
    const std::string& Reason() const { return m_reason; }

private:
    bool Set(const char* name, bool cxx)
    {
        if (!std::setlocale(LC_ALL, name))
            return false;
        if (std::string(std::localeconv()->decimal_point) != ",") {
            std::setlocale(LC_ALL, "C");
            return false;
        }
        try {
            if (cxx)
                std::locale::global(std::locale(name));
        } catch (const std::exception&) {
            // The C locale alone is what the C runtime conversions follow.
        }
        std::setlocale(LC_ALL, name);
        m_cxx = cxx;
        m_active = true;
        return true;
    }

    // The folder holding de_DE.UTF-8, built when missing; empty when it cannot be built.
    std::filesystem::path Built()
    {
        std::error_code error;
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("zelk-comma-locale-" + std::to_string(::getuid()));
        if (std::filesystem::exists(folder / "de_DE.UTF-8" / "LC_NUMERIC", error))
            return folder;
        std::filesystem::create_directories(folder, error);
        std::string work = (folder / "build-XXXXXX").string();
        if (!::mkdtemp(work.data())) {
            m_reason = "no folder for building a comma locale";
            return {};
        }
        const std::string command = "localedef -i de_DE -f UTF-8 '" + work + "/de_DE.UTF-8' >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        if (std::filesystem::exists(std::filesystem::path(work) / "de_DE.UTF-8" / "LC_NUMERIC", error)) {
            // Another test process may have finished first: its copy serves as well.
            std::filesystem::rename(std::filesystem::path(work) / "de_DE.UTF-8", folder / "de_DE.UTF-8", error);
        }
        std::filesystem::remove_all(work, error);
        if (!std::filesystem::exists(folder / "de_DE.UTF-8" / "LC_NUMERIC", error)) {
            m_reason = "no locale with a decimal comma on this machine, and localedef could not build one (status " +
                       std::to_string(status) + ")";
            return {};
        }
        return folder;
    }

    bool m_active = false;
    bool m_cxx = false;
    std::string m_reason;
};

} // namespace testlocale

// Skips the test, saying why, when no comma locale could be set.
#define ZELK_REQUIRE_COMMA_LOCALE(scope)                                                                               \
    if (!(scope).Active())                                                                                             \
    GTEST_SKIP() << (scope).Reason()
