// Golden files of the dump programs' tests: reading them from the test's data folder, naming the
// first line where a dump differs, counting the places of a part and checking that a dump parses.
#pragma once

#include <libxml/parser.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

// A file of the test's data folder ($ZELK_TEST_DATA); empty when it cannot be read.
inline std::string ReadTestData(const std::string& name)
{
    const char* folder = std::getenv("ZELK_TEST_DATA");
    std::ifstream file(std::string(folder != nullptr ? folder : ".") + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The first line where the two texts differ, for a readable failure.
inline std::string FirstDifference(const std::string& expected, const std::string& actual)
{
    std::istringstream a(expected), b(actual);
    std::string lineA, lineB;
    for (int line = 1;; ++line) {
        const bool moreA = static_cast<bool>(std::getline(a, lineA));
        const bool moreB = static_cast<bool>(std::getline(b, lineB));
        if (!moreA && !moreB) {
            return "no difference";
        }
        if (lineA != lineB || moreA != moreB) {
            return "line " + std::to_string(line) + "\nexpected: " + (moreA ? lineA : "<end>") +
                   "\nactual:   " + (moreB ? lineB : "<end>");
        }
    }
}

// How often part stands in text (overlapping places counted).
inline int CountOf(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1)) {
        ++count;
    }
    return count;
}

// Whether the text is a well-formed XML document (read without network access or messages).
inline bool ParsesAsXml(const std::string& text)
{
    const xmlDocPtr document = xmlReadMemory(text.data(), static_cast<int>(text.size()), "dump.xml", nullptr,
                                             XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    const bool parsed = document != nullptr;
    xmlFreeDoc(document);
    return parsed;
}
