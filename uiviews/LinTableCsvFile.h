// The linearisation table's CSV file: one line per point, X and Y separated by ";", as the grid
// shows them, each line ended by CR LF, UTF-8, no header. Reading skips a UTF-8 byte-order mark at
// the start, takes tab, blank or ";" as the separator (found from the file), "." or "," as the
// decimal mark, and checks the whole file before anything of it is used.
#pragma once

#include "platform/com/Bstr.h"

#include <string>
#include <vector>

class CLinTableCsvFile {
public:
    // Files larger than this are refused unread.
    static constexpr std::size_t kMaxFileSize = 64 * 1024;

    struct Point {
        std::wstring x;
        std::wstring y;
    };

    enum class ReadResult {
        Read,
        // Fewer than 2 or more than the maximum lines that count.
        WrongLineCount,
        // No separator, a line without it, a value that is no plain decimal, wrong ends, order or
        // direction broken, a file too large or unreadable.
        Failed,
    };

    // The file's text of the points.
    static std::string Format(const std::vector<Point>& points);
    // Writes the text to the file that the path names, through any symbolic links, which stay. A new
    // file gets the mode that the umask leaves of 0666 and is removed again when it cannot be written
    // whole. An existing file keeps its mode and owner: the text goes into a file beside it, which
    // takes its place once complete, so that the file stays as it was when anything fails; a file
    // that such a new one could not be all of (more than one name, extended attributes, another owner
    // that cannot be given, a folder that takes no new file) is written over in place. A read-only
    // file is not written. errorCode receives the errno of a failure.
    static bool Write(const std::wstring& path, const std::string& text, int& errorCode);

    // Checks the file's text whole; on success points holds the texts for the grid (truncated after
    // the third decimal and padded to three decimals).
    static ReadResult Parse(const std::string& text, int maxPoints, std::vector<Point>& points);
    // Reads the file (refusing one larger than kMaxFileSize unread) and parses it.
    static ReadResult Read(const std::wstring& path, int maxPoints, std::vector<Point>& points);
    // Whether the text is a plain decimal: digits with at most one ".", at least one digit.
    static bool IsPlainDecimal(const std::wstring& text);
};
