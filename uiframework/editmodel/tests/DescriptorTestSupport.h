// What the descriptor tests share: the outcome of a call that may throw, and the golden ControlData
// documents of the DTM's UI service.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/ComError.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>

// Texts in failure messages, as UTF-8.
inline void PrintTo(const _bstr_t& text, std::ostream* out)
{
    *out << '"' << text.utf8() << '"';
}

namespace editmodel_test {

// "ok", or the kind of the error with its text ("std: ...") or result ("com: 0x80004005").
inline std::string Outcome(const std::function<void()>& call)
{
    try {
        call();
        return "ok";
    } catch (const _com_error& e) {
        char text[32];
        std::snprintf(text, sizeof text, "com: 0x%08X", static_cast<unsigned>(e.Error()));
        return text;
    } catch (const std::exception& e) {
        return std::string("std: ") + e.what();
    }
}

// A golden ControlData document that the tests of the DTM's UI service compare the service's answer
// with, as the DTM sends it; empty when the file is missing.
inline std::wstring GoldenControlData(const std::string& name)
{
    std::ifstream file(std::string(ZELK_CONTROLDATA_GOLDEN) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return _bstr_t(text.str().c_str()).wstr();
}

} // namespace editmodel_test
