#include "uiviews/LinTableCsvFile.h"

#include "dtmframework/foundation/Conversions.h"
#include "platform/com/Text.h"
#include "platform/win32/FilePaths.h"
#include "uiviews/GridEdit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

constexpr std::size_t kDecimalsKept = 3;

std::wstring Trimmed(const std::wstring& text)
{
    const std::size_t first = text.find_first_not_of(L" \t");
    if (first == std::wstring::npos)
        return std::wstring();
    const std::size_t last = text.find_last_not_of(L" \t");
    return text.substr(first, last - first + 1);
}

// The text cut after the third character that follows its first ".".
std::wstring Truncated(const std::wstring& text)
{
    const std::size_t point = text.find(L'.');
    if (point == std::wstring::npos || text.size() <= point + 1 + kDecimalsKept)
        return text;
    return text.substr(0, point + 1 + kDecimalsKept);
}

std::vector<std::wstring> Lines(const std::wstring& text)
{
    std::vector<std::wstring> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos)
            end = text.size();
        std::wstring line = text.substr(start, end - start);
        if (!line.empty() && line.back() == L'\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// The field separator as the file shows it (0: none): the first character of each line that is not
// yet known is learnt, until a separator and a decimal mark have been seen.
wchar_t DetectSeparator(const std::vector<std::wstring>& lines)
{
    std::wstring known = L"0123456789";
    wchar_t separator = 0;
    bool decimalMark = false;
    for (const std::wstring& line : lines) {
        const std::size_t at = line.find_first_not_of(known);
        if (at != std::wstring::npos) {
            const wchar_t c = line[at];
            if (c == L'\t' || c == L' ' || c == L';') {
                separator = c;
                known += c;
            } else if (c == L'.' || c == L',') {
                decimalMark = true;
                known += c;
            }
        }
        if (separator && decimalMark)
            break;
    }
    return separator;
}

// The path that a chain of symbolic links leads to (the path itself when it is no link), also when
// the last one leads to no file yet; empty with errno set when a link cannot be read or the chain
// does not end.
std::string FollowLinks(std::string path)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        std::string link(PATH_MAX, '\0');
        const ssize_t length = ::readlink(path.c_str(), link.data(), link.size());
        if (length < 0)
            return std::string();
        if (static_cast<std::size_t>(length) >= link.size()) {
            errno = ENAMETOOLONG;
            return std::string();
        }
        link.resize(static_cast<std::size_t>(length));
        if (link.empty() || link.front() != '/') {
            const std::size_t slash = path.rfind('/');
            link = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + link;
        }
        path = link;
    }
    errno = ELOOP;
    return std::string();
}

// Writes the whole text, then syncs and closes the file (also when writing failed); false with
// errorCode set when anything failed.
bool WriteAndClose(int fd, const std::string& text, int& errorCode)
{
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            errorCode = errno;
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    bool complete = written == text.size();
    if (complete && ::fsync(fd) != 0) {
        complete = false;
        errorCode = errno;
    }
    if (::close(fd) != 0 && complete) {
        complete = false;
        errorCode = errno;
    }
    return complete;
}

// A file that was not there: made with the mode that the umask leaves of 0666, and removed again
// when it cannot be written whole.
bool WriteNewFile(const std::string& target, const std::string& text, int& errorCode)
{
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        errorCode = errno;
        return false;
    }
    if (WriteAndClose(fd, text, errorCode))
        return true;
    ::unlink(target.c_str());
    return false;
}

// Whether a new file put in the existing one's place can be all it was: one name only (a rename
// would part it from its other links) and no extended attributes (access lists, labels) that the
// new file would not have.
bool ReplaceKeepsIdentity(const std::string& target, const struct stat& existing)
{
    if (existing.st_nlink != 1)
        return false;
    const ssize_t attributes = ::listxattr(target.c_str(), nullptr, 0);
    return attributes == 0 || (attributes < 0 && errno == ENOTSUP);
}

enum class ReplaceResult { Written, Failed, NotPossible };

// The text in a file beside the existing one, with its mode and owner, put in its place once it is
// complete: the existing file stays as it was when anything fails. NotPossible when no such file
// can be made (a folder that takes no new file, an owner that cannot be given).
ReplaceResult ReplaceFile(const std::string& target, const struct stat& existing, const std::string& text,
                          int& errorCode)
{
    std::string temporary = target + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return ReplaceResult::NotPossible;
    if (::fchown(fd, existing.st_uid, existing.st_gid) != 0 || ::fchmod(fd, existing.st_mode & 07777) != 0) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return ReplaceResult::NotPossible;
    }
    bool complete = WriteAndClose(fd, text, errorCode);
    if (complete && ::rename(temporary.c_str(), target.c_str()) != 0) {
        complete = false;
        errorCode = errno;
    }
    if (!complete)
        ::unlink(temporary.c_str());
    return complete ? ReplaceResult::Written : ReplaceResult::Failed;
}

// The text written over the existing file itself, which keeps everything it has.
bool OverwriteFile(const std::string& target, const std::string& text, int& errorCode)
{
    const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        errorCode = errno;
        return false;
    }
    if (::ftruncate(fd, 0) != 0) {
        errorCode = errno;
        ::close(fd);
        return false;
    }
    return WriteAndClose(fd, text, errorCode);
}

// A UTF-8 byte-order mark at the start, as spreadsheets write "CSV UTF-8".
std::string WithoutByteOrderMark(const std::string& text)
{
    static const std::string mark = "\xEF\xBB\xBF";
    return text.compare(0, mark.size(), mark) == 0 ? text.substr(mark.size()) : text;
}

void ReplaceFirstCommas(std::wstring& line)
{
    int replaced = 0;
    for (wchar_t& c : line) {
        if (c != L',')
            continue;
        c = L'.';
        if (++replaced == 2)
            return;
    }
}

} // namespace

bool CLinTableCsvFile::IsPlainDecimal(const std::wstring& text)
{
    bool digits = false;
    bool point = false;
    for (const wchar_t c : text) {
        if (c >= L'0' && c <= L'9')
            digits = true;
        else if (c == L'.' && !point)
            point = true;
        else
            return false;
    }
    return digits;
}

std::string CLinTableCsvFile::Format(const std::vector<Point>& points)
{
    std::string text;
    for (const Point& point : points)
        text += platform::ToUtf8(point.x) + ";" + platform::ToUtf8(point.y) + "\r\n";
    return text;
}

bool CLinTableCsvFile::Write(const std::wstring& path, const std::string& text, int& errorCode)
{
    errorCode = 0;
    // A link is kept: what is written is the file it leads to.
    const std::string target = FollowLinks(platform::ToSystemPath(path));
    if (target.empty()) {
        errorCode = errno;
        return false;
    }
    struct stat existing {};
    if (::stat(target.c_str(), &existing) != 0) {
        if (errno != ENOENT) {
            errorCode = errno;
            return false;
        }
        return WriteNewFile(target, text, errorCode);
    }
    if (!S_ISREG(existing.st_mode) || !(existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) ||
        ::access(target.c_str(), W_OK) != 0) {
        // A read-only file is not replaced, whoever asks.
        errorCode = EACCES;
        return false;
    }
    if (ReplaceKeepsIdentity(target, existing)) {
        const ReplaceResult replaced = ReplaceFile(target, existing, text, errorCode);
        if (replaced != ReplaceResult::NotPossible)
            return replaced == ReplaceResult::Written;
    }
    return OverwriteFile(target, text, errorCode);
}

CLinTableCsvFile::ReadResult CLinTableCsvFile::Read(const std::wstring& path, int maxPoints, std::vector<Point>& points)
{
    const std::string file = platform::ToSystemPath(path);
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return ReadResult::WrongLineCount; // a file that cannot be read has no lines
    if (static_cast<std::size_t>(info.st_size) > kMaxFileSize)
        return ReadResult::Failed;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return ReadResult::WrongLineCount;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.size() > kMaxFileSize)
        return ReadResult::Failed;
    return Parse(text, maxPoints, points);
}

CLinTableCsvFile::ReadResult CLinTableCsvFile::Parse(const std::string& text, int maxPoints, std::vector<Point>& points)
{
    points.clear();
    const std::vector<std::wstring> lines = Lines(platform::FromUtf8(WithoutByteOrderMark(text)));
    int counted = 0;
    for (const std::wstring& line : lines)
        counted += !line.empty() && line != L";";
    if (counted < 2 || counted > maxPoints)
        return ReadResult::WrongLineCount;

    const wchar_t separator = DetectSeparator(lines);
    if (!separator)
        return ReadResult::Failed;

    std::vector<Point> read;
    for (std::wstring line : lines) {
        if (line.empty())
            continue;
        if (line.find(separator) == std::wstring::npos)
            return ReadResult::Failed;
        ReplaceFirstCommas(line);
        if (line == L";")
            continue;
        Point point;
        point.x = Truncated(Trimmed(line.substr(0, line.find(separator))));
        point.y = Truncated(Trimmed(line.substr(line.rfind(separator) + 1)));
        if (!IsPlainDecimal(point.x) || !IsPlainDecimal(point.y))
            return ReadResult::Failed;
        read.push_back(point);
    }
    if (read.size() < 2)
        return ReadResult::Failed;

    std::vector<double> xs;
    std::vector<double> ys;
    try {
        for (const Point& point : read) {
            xs.push_back(CConversions::to_double(point.x.c_str()));
            ys.push_back(CConversions::to_double(point.y.c_str()));
        }
    } catch (const std::exception&) {
        return ReadResult::Failed;
    }
    const bool rising = ys.front() == 0.0;
    if (!rising && ys.front() != 100.0)
        return ReadResult::Failed;
    if (xs.front() != 0.0 || xs.back() != 100.0 || ys.back() != (rising ? 100.0 : 0.0))
        return ReadResult::Failed;
    for (std::size_t i = 1; i < read.size(); ++i) {
        if (xs[i] <= xs[i - 1])
            return ReadResult::Failed;
        if (rising ? ys[i] <= ys[i - 1] : ys[i] >= ys[i - 1])
            return ReadResult::Failed;
    }
    for (const Point& point : read)
        points.push_back(Point{CGridEdit::PadToThreeDecimals(point.x), CGridEdit::PadToThreeDecimals(point.y)});
    return ReadResult::Read;
}
