/*
 * Turns log calls into text records and appends them to a size-limited ring of files, with the
 * debugger output as fallback. Configure reads an XML configuration, chooses and opens the start
 * file, sets levels and layout, and only then enables logging. From there Log filters a record,
 * formats it as CSV or XML and hands it to WriteRecord, which may first move the ring to another
 * file. m_lock guards the members shared by the threads of this process, while a flock on a
 * separate lock file orders the writers of one ring and carries the index of the current file
 * between them. Shutdown is final: afterwards Log and Configure both refuse.
 */
#include "dtmframework/foundation/RingLogger.h"

#include "dtmframework/foundation/FdtEnumerationTexts.h"
#include "dtmframework/foundation/AutoLock.h"
#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/FileVersionReader.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/WinOSInfo.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "dtmframework/foundation/XmlUtilities.h"
#include "platform/com/ComError.h"
#include "platform/com/Text.h"
#include "platform/win32/Debug.h"
#include "platform/win32/FilePaths.h"
#include "platform/win32/LocalTime.h"
#include "platform/win32/Module.h"
#include "platform/win32/NumberText.h"
#include "platform/win32/Threads.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cwchar>
#include <new>
#include <string>

namespace {

// The element names must match the queries in PrepareTemplates. A name that is not found there
// gives a null node, which SetNodeText skips, so that field would stay empty without any error.
const wchar_t* const kLogEntryTemplate = L"<LogEntry>"
                                         L"    <TimeStamp/>"
                                         L"    <Thread/>"
                                         L"    <Level/>"
                                         L"    <Logger/>"
                                         L"    <Class/>"
                                         L"    <Message/>"
                                         L"    <Details/>"
                                         L"</LogEntry>";

// The level "1" is only a placeholder that FormatXml overwrites for each record. The attributes
// method, file and line are selected by no query and stay empty.
const wchar_t* const kLog4NetTemplate = L"<log4net:event logger=\"\" timestamp=\"\" level=\"1\" thread=\"\">"
                                        L"    <log4net:message></log4net:message>"
                                        L"    <log4net:properties>"
                                        L"        <log4net:data name=\"Details\" value=\"\"/>"
                                        L"    </log4net:properties>"
                                        L"    <log4net:locationInfo class=\"\" method=\"\" file=\"\" line=\"\"/>"
                                        L"</log4net:event>";

// Labels of the header records: 26 characters, so that the values start in one
// column.
std::wstring Label(const wchar_t* text)
{
    // resize pads a short label and would cut a longer one. "FrameApplication Version:" has 25
    // characters, so one blank remains before its value.
    std::wstring label(text);
    label.resize(26, L' ');
    return label;
}

// A missing node and a failing read both give the empty text, so callers cannot tell them from an
// empty value.
_bstr_t NodeText(IXMLDOMNode* node)
{
    BSTR text = nullptr;
    if (!node || FAILED(node->get_text(&text)))
        return _bstr_t(L"");
    // false hands the BSTR over without a copy; the _bstr_t frees it.
    return _bstr_t(text, false);
}

// Gives a null pointer both for a null node and for a query without a match. The HRESULT is not
// needed, because callers test the pointer.
CComPtr<IXMLDOMNode> Select(IXMLDOMNode* node, const wchar_t* query)
{
    CComPtr<IXMLDOMNode> found;
    if (node) {
        _bstr_t text(query);
        node->selectSingleNode(text, std::addressof(found.p));
    }
    return found;
}

// A null node is skipped, but a failing write raises _com_error, which Log turns into the result
// false.
void SetNodeText(IXMLDOMNode* node, const _bstr_t& value)
{
    if (!node)
        return;
    // Characters XML forbids are replaced where the record is serialised.
    const HRESULT hr = node->put_text(value);
    if (FAILED(hr))
        _com_issue_error(hr);
}

// Source "Src" and category "Cat" give "Src.Cat"; without a source the category stands alone, with
// no leading dot.
std::wstring LoggerValue(const _bstr_t& source, const _bstr_t& categoryText)
{
    if (source.length() == 0)
        return categoryText.wstr();
    return source.wstr() + L"." + categoryText.wstr();
}

std::string ToFileText(const _bstr_t& text)
{
    // Text mode: every line feed is stored as carriage return and line feed.
    std::string narrow = platform::ToUtf8(text.c_str(), text.length());
    std::string result;
    result.reserve(narrow.size() + 16);
    for (char c : narrow) {
        if (c == '\n')
            result += '\r';
        result += c;
    }
    return result;
}

// Storage of the process-wide logger, so that its end can be moved behind the objects built
// after it.
alignas(CRingLogger) unsigned char g_processLoggerStorage[sizeof(CRingLogger)];

// Set once by GetInstance and taken back by ProcessLoggerEnd. It stays null when the logger was
// never built, and then there is nothing to destroy.
std::atomic<CRingLogger*> g_processLogger{nullptr};
std::atomic<bool> g_processLoggerEnded{false};

// Destroys the process logger when it is destroyed itself; built ahead of the logger, so it ends
// later. The logger's texts and lock go with it: nothing of an unloaded library stays behind.
struct ProcessLoggerEnd {
    ~ProcessLoggerEnd()
    {
        // The exchange clears the pointer in the same step, so the destructor runs at most once.
        // The ended flag is set before the destructor starts, so ProcessLoggerEnded already
        // answers true while the logger is being taken down.
        if (CRingLogger* logger = g_processLogger.exchange(nullptr)) {
            g_processLoggerEnded = true;
            logger->~CRingLogger();
        }
    }
};

// Holds the exclusive lock of the ring's lock file while it lives: the writers of one ring, in
// this process or in others, move the ring and write their records one at a time.
class RingFileLock {
public:
    // A negative descriptor means "no lock wanted": the guard then does nothing. flock belongs to
    // the open file and not to the process, so two loggers of one process that each opened the
    // lock file also exclude each other.
    explicit RingFileLock(int file) : m_file(file)
    {
        if (m_file < 0)
            return;
        int result = 0;
        // A signal can interrupt the wait; only that case is tried again.
        while ((result = ::flock(m_file, LOCK_EX)) != 0 && errno == EINTR) {
        }
        // Forgetting the descriptor keeps the destructor from releasing a lock that was not
        // obtained. The descriptor itself belongs to the logger and is not closed here.
        if (result != 0)
            m_file = -1;
    }
    ~RingFileLock()
    {
        if (m_file >= 0)
            ::flock(m_file, LOCK_UN);
    }
    // A copy would release the lock at its own end while the first guard still relies on it.
    RingFileLock(const RingFileLock&) = delete;
    RingFileLock& operator=(const RingFileLock&) = delete;

private:
    int m_file;
};

} // namespace

CRingLogger::CRingLogger()
{
    InitializeCriticalSection(&m_lock);
}

CRingLogger::~CRingLogger()
{
    // Shutdown enters m_lock, so the critical section may be deleted only after it.
    Shutdown();
    DeleteCriticalSection(&m_lock);
}

void CRingLogger::EndProcessLoggerLast()
{
    // The destructor is registered when control first passes here, and such destructors run in
    // reverse order. Later calls change nothing.
    static ProcessLoggerEnd end;
    (void)end;
}

CRingLogger& CRingLogger::GetInstance()
{
    // Has to come before the logger is built, so that the objects built from here on are destroyed
    // ahead of the logger.
    EndProcessLoggerLast();
    // The static is a plain pointer to an object made by placement new, so no destructor is
    // registered for the logger itself; ProcessLoggerEnd calls it. The initialiser runs once, even
    // when several threads arrive together.
    static CRingLogger* const instance = [] {
        CRingLogger* logger = new (g_processLoggerStorage) CRingLogger();
        g_processLogger = logger;
        return logger;
    }();
    return *instance;
}

bool CRingLogger::ProcessLoggerEnded()
{
    return g_processLoggerEnded.load();
}

void CRingLogger::Shutdown()
{
    // Waits for a record that is being written. A thread that passed the first check in Log and
    // waits here for the lock finds m_enabled false afterwards. A second call, such as the
    // destructor's, finds everything closed already and does no harm.
    CAutoLock lock(&m_lock);
    m_enabled = false;
    m_shutDown = true;
    CloseFile();
    CloseRingLock();
    ReleaseXml();
    m_recordBuilder.str(std::wstring());
    m_recordBuilder.clear();
}

void CRingLogger::ReleaseXml()
{
    m_detailsNode.Release();
    m_messageNode.Release();
    m_classNode.Release();
    m_loggerNode.Release();
    m_levelNode.Release();
    m_threadNode.Release();
    m_timeStampNode.Release();
    m_templateRoot.Release();
    m_templateDocument.Release();
}

bool CRingLogger::LogDirect(const _bstr_t& message)
{
    if (!m_enabled)
        return false;
    // The direct category ignores the configured thresholds, so these records appear even when the
    // configuration admits errors only.
    return Log(LOG_CATEGORY_DIRECT, LOG_LEVEL_INFO, _bstr_t(L""), _bstr_t(L""), message, _bstr_t(L""));
}

bool CRingLogger::Log(LogLevel level, const _bstr_t& source, const _bstr_t& location, const _bstr_t& message,
                      const _bstr_t& details)
{
    return Log(LOG_CATEGORY_DEFAULT, level, source, location, message, details);
}

bool CRingLogger::Log(LogCategory category, LogLevel level, const _bstr_t& source, const _bstr_t& location,
                      const _bstr_t& message, const _bstr_t& details)
{
    // A higher number is a less important record: with a threshold of 3, level 3 passes and level
    // 4 is dropped. The thresholds and m_enabled are atomic, so dropped records cost no lock.
    LONG threshold = m_generalThreshold;
    if (category == LOG_CATEGORY_DIRECT)
        threshold = LOG_LEVEL_LIBRARY_TRACE;
    else if (category == LOG_CATEGORY_COMMUNICATION)
        threshold = m_communicationThreshold;
    if (!m_enabled || static_cast<LONG>(level) > threshold)
        return false;

    // The lock must admit a thread that already holds it, because Configure logs its header
    // records from inside. The flag is tested again since Shutdown may have run during the wait.
    CAutoLock lock(&m_lock);
    if (!m_enabled)
        return false;
    try {
        const _bstr_t levelText = CConversions::to_string(static_cast<long>(level));
        const _bstr_t categoryText = LogCategoryToText(category);
        const _bstr_t record = m_format == LOG_FORMAT_XML
                                   ? FormatXml(categoryText, levelText, source, location, message, details)
                                   : FormatCsv(categoryText, levelText, source, location, message, details);
        return WriteRecord(record);
    } catch (...) {
        // A failure while formatting or writing costs this one record and does not reach the
        // caller as an exception.
        return false;
    }
}

bool CRingLogger::Configure(const _bstr_t& configuration)
{
    CAutoLock lock(&m_lock);
    if (m_shutDown)
        return false;
    // The first successful configuration wins: a later one is ignored and still answered with
    // true. After a failed one the call may be repeated.
    if (m_enabled)
        return true;

    bool enable = false;
    try {
        CComPtr<IXMLDOMDocument2> document =
            GetXMLLoader()->LoadFromString(configuration, false, &g_NullNamespaceManager);
        if (document) {
            CComPtr<IXMLDOMNode> outFile = Select(document, L"//Configuration/@outFile");
            if (!outFile) {
                // Without an outFile attribute logging is on but no file is open, so WriteRecord
                // sends the records to the debugger output.
                enable = true;
            } else {
                SplitPath(NodeText(outFile), m_folder, m_baseName, m_extension);
                const _bstr_t truncate = CXMLUtilities::GetNodeValue(document, _bstr_t(L"//@truncate"), false);
                const _bstr_t maxSize = CXMLUtilities::GetNodeValue(document, _bstr_t(L"//@maxSizeInBytes"), false);
                const _bstr_t fileCount =
                    CXMLUtilities::GetNodeValue(document, _bstr_t(L"//@numberOfMaxLogFiles"), false);
                if (maxSize.length() > 0) {
                    try {
                        // A text that the conversion refuses keeps the previous limit, initially
                        // 0. The limit 0 means one file that grows without a ring or a lock file.
                        m_maxSize = CConversions::to_ulong(maxSize.c_str(), 10);
                    } catch (...) {
                    }
                }
                if (fileCount.length() > 0) {
                    try {
                        m_fileCount = CConversions::to_ulong(fileCount.c_str(), 10);
                    } catch (...) {
                        m_fileCount = 1;
                    }
                }
                // Only the exact text "1" starts a new ring, which empties file 0. The other files
                // keep their content until the ring reaches them.
                const bool newRing = truncate == _bstr_t(L"1");
                if (m_maxSize != 0)
                    OpenRingLock();
                else
                    CloseRingLock();
                // Choosing, opening and publishing form one step for the other writers. The guard
                // ends with this block, before the header is logged, because WriteRecord takes and
                // releases the same lock for each record.
                RingFileLock ring(m_ringLock);
                enable = OpenFile(ChooseStartFile(newRing), newRing);
                if (enable)
                    PublishRingIndex();
            }
            m_generalThreshold = ReadLevel(document, L"@logLevel", m_generalThreshold);
            m_communicationThreshold = ReadLevel(document, L"@logLevelCommunication", m_communicationThreshold);
            PrepareXmlLayout(document);
        }
    } catch (...) {
    }

    // Has to be set before the header, since LogDirect drops everything while it is false. The
    // layout is already prepared here, so the header uses the configured format.
    m_enabled = enable;
    if (enable) {
        // The header stays together in the file opened now: no ring move while it
        // is written.
        m_writingHeader = true;
        LogOSInfo();
        LogFrameApplicationInfo();
        LogDirect(configuration);
        m_writingHeader = false;
    }
    return enable;
}

LONG CRingLogger::ReadLevel(IXMLDOMDocument2* configuration, const wchar_t* attribute, LONG current)
{
    const std::wstring query = std::wstring(L"//Configuration/") + attribute;
    CComPtr<IXMLDOMNode> node = Select(configuration, query.c_str());
    if (!node)
        return current;
    const _bstr_t text = NodeText(node);
    // A single character must be a digit from 1 to 5: "3" gives 3, while "7" keeps the current
    // level. Other texts, the empty one included, go to ParseLogLevel, with LOG_LEVEL_ERROR as the
    // starting value.
    if (text.length() == 1) {
        try {
            const BYTE value = CConversions::to_byte(text, 10);
            if (value >= 1 && value <= 5)
                return value;
        } catch (...) {
        }
        return current;
    }
    LONG level = LOG_LEVEL_ERROR;
    ParseLogLevel(text, level);
    return level;
}

void CRingLogger::PrepareXmlLayout(IXMLDOMDocument2* configuration)
{
    CComPtr<IXMLDOMNode> format = Select(configuration, L"//Configuration/@logFormat");
    if (format) {
        const _bstr_t text = NodeText(format);
        LONG value = LOG_FORMAT_CSV;
        ParseLogFormat(text, value);
        m_format = value;
        // The text is read as a name first and then as a number, so a valid number has the last
        // word: "2" selects XML.
        try {
            const BYTE number = CConversions::to_byte(text, 10);
            if (number == LOG_FORMAT_CSV || number == LOG_FORMAT_XML)
                m_format = number;
        } catch (...) {
        }
    }
    CComPtr<IXMLDOMNode> details = Select(configuration, L"//Configuration/@logFormatDetails");
    if (details) {
        const _bstr_t text = NodeText(details);
        // The same attribute means the field separator for CSV and the log4net switch for XML, so
        // the format has to be settled before it is read.
        if (m_format == LOG_FORMAT_CSV) {
            m_separator = text.length() ? text : _bstr_t(L"");
        } else if (m_format == LOG_FORMAT_XML) {
            LONG flag = 0;
            ParseLogFormatDetails(text, flag);
            m_log4net = flag;
            try {
                const BYTE number = CConversions::to_byte(text, 10);
                if (number == 0 || number == 1)
                    m_log4net = number;
            } catch (...) {
            }
        }
    }
    // Comes last because the template depends on m_log4net. If it fails, m_templateRoot stays null
    // and FormatXml refuses each record.
    if (m_format == LOG_FORMAT_XML)
        PrepareTemplates();
}

bool CRingLogger::PrepareTemplates()
{
    ReleaseXml();
    std::wstring text = m_log4net == 1 ? kLog4NetTemplate : kLogEntryTemplate;
    // Without the colons the template needs no namespace declaration.
    for (wchar_t& c : text)
        if (c == L':')
            c = L'_';
    CComPtr<IXMLDOMDocument2> document = GetXMLLoader()->LoadFromString(_bstr_t(text), false, &g_NullNamespaceManager);
    if (!document)
        return false;
    CComPtr<IXMLDOMNode> root;
    // The templates have no XML declaration, so the first child is the root element.
    document->get_firstChild(std::addressof(root.p));
    if (!root)
        return false;
    m_templateDocument = document;
    m_templateRoot = root;
    // The nodes found here point into the one template document. FormatXml overwrites their texts
    // for each record, which spares a parse and a search every time.
    if (m_log4net == 1) {
        m_timeStampNode = Select(root, L"@timestamp").p;
        m_threadNode = Select(root, L"@thread").p;
        m_levelNode = Select(root, L"@level").p;
        m_loggerNode = Select(root, L"@logger").p;
        m_messageNode = Select(root, L"log4net_message").p;
        m_detailsNode = Select(root, L"log4net_properties/log4net_data/@value").p;
        m_classNode = Select(root, L"log4net_locationInfo/@class").p;
    } else {
        m_timeStampNode = Select(root, L"TimeStamp").p;
        m_threadNode = Select(root, L"Thread").p;
        m_levelNode = Select(root, L"Level").p;
        m_loggerNode = Select(root, L"Logger").p;
        m_classNode = Select(root, L"Class").p;
        m_messageNode = Select(root, L"Message").p;
        m_detailsNode = Select(root, L"Details").p;
    }
    return true;
}

std::wstring CRingLogger::EscapeCsvField(const std::wstring& text)
{
    std::wstring result;
    result.reserve(text.size() + 8);
    for (wchar_t c : text) {
        if (c == L'"') {
            result += L"\"\"";
        } else if (c == L'\\') {
            // Doubling keeps a real backslash apart from an escape: the text C:\new becomes
            // C:\\new, while a line feed becomes \n.
            result += L"\\\\";
        } else if (c == L'\n') {
            result += L"\\n";
        } else if (c == L'\r') {
            result += L"\\r";
        } else if ((c >= 0 && c < 0x20 && c != L'\t') || c == 0x7F) {
            wchar_t code[8];
            platform::SwPrintF(code, 8, L"\\x%02X", static_cast<unsigned>(c));
            result += code;
        } else {
            result += c;
        }
    }
    return result;
}

_bstr_t CRingLogger::FormatCsv(const _bstr_t& categoryText, const _bstr_t& levelText, const _bstr_t& source,
                               const _bstr_t& location, const _bstr_t& message, const _bstr_t& details)
{
    // The builder is a member reused for each record, so m_lock must be held. str empties the
    // text, and clear resets error flags that would block further output.
    m_recordBuilder.str(std::wstring());
    m_recordBuilder.clear();
    const SYSTEMTIME t = platform::GetLocalTimeWithOffset().time;
    wchar_t stamp[64];
    platform::SwPrintF(stamp, 64, L"%04d-%02d-%02d %02d:%02d:%02d,%03d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                       t.wSecond, t.wMilliseconds);
    const std::wstring separator = m_separator.wstr();
    const _bstr_t thread = CConversions::to_string(static_cast<unsigned long>(GetCurrentThreadId()));
    // With the separator ";" a record reads: stamp;[TID=12];2;"Src.Cat";"Loc";"Msg";""; and a line
    // feed. A separator also follows the last field. Separators inside a field are not escaped;
    // the quotes enclose them.
    m_recordBuilder << stamp << separator << L"[TID=" << thread.c_str() << L"]" << separator << levelText.c_str()
                    << separator << L'"' << EscapeCsvField(LoggerValue(source, categoryText)) << L'"' << separator
                    << L'"' << EscapeCsvField(location.wstr()) << L'"' << separator << L'"'
                    << EscapeCsvField(message.wstr()) << L'"' << separator << L'"' << EscapeCsvField(details.wstr())
                    << L'"' << separator << L'\n';
    return _bstr_t(m_recordBuilder.str());
}

_bstr_t CRingLogger::FormatXml(const _bstr_t& categoryText, const _bstr_t& levelText, const _bstr_t& source,
                               const _bstr_t& location, const _bstr_t& message, const _bstr_t& details)
{
    if (!m_templateRoot)
        _com_issue_error(E_POINTER);
    const platform::LocalTime now = platform::GetLocalTimeWithOffset();
    const SYSTEMTIME& t = now.time;
    wchar_t stamp[64];
    if (m_log4net == 1) {
        // The sign is written on its own, because division would carry it into both parts: an
        // offset of -210 minutes has the magnitude 210 and gives -03:30.
        const LONG offset = now.utcOffsetMinutes;
        const LONG magnitude = offset < 0 ? -offset : offset;
        platform::SwPrintF(stamp, 64, L"%04d-%02d-%02dT%02d:%02d:%02d.%03d%lc%02ld:%02ld", t.wYear, t.wMonth, t.wDay,
                           t.wHour, t.wMinute, t.wSecond, t.wMilliseconds, offset < 0 ? L'-' : L'+',
                           static_cast<long>(magnitude / 60), static_cast<long>(magnitude % 60));
    } else {
        platform::SwPrintF(stamp, 64, L"%04d-%02d-%02d %02d:%02d:%02d.%03d", t.wYear, t.wMonth, t.wDay, t.wHour,
                           t.wMinute, t.wSecond, t.wMilliseconds);
    }
    // Every selected node is set for every record, even to an empty text, so nothing of the
    // previous record remains in the shared template.
    SetNodeText(m_timeStampNode, _bstr_t(stamp));
    SetNodeText(m_threadNode, CConversions::to_string(static_cast<unsigned long>(GetCurrentThreadId())));
    SetNodeText(m_levelNode, levelText);
    SetNodeText(m_loggerNode, _bstr_t(LoggerValue(source, categoryText)));
    SetNodeText(m_classNode, location);
    SetNodeText(m_messageNode, message);
    SetNodeText(m_detailsNode, details);

    BSTR xml = nullptr;
    const HRESULT hr = platform::xml::GetIndentedXml(m_templateRoot, &xml);
    if (FAILED(hr))
        _com_issue_error(hr);
    std::wstring text = _bstr_t(xml, false).wstr();
    // Give the template's element names their "log4net:" prefix back, in start
    // and end tags only: "<" never stands unescaped in a value, so a value that
    // holds "/log4net_" keeps it.
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (i >= 8 && text[i] == L'_' && text.compare(i - 7, 7, L"log4net") == 0 &&
            (text[i - 8] == L'<' || (i >= 9 && text[i - 8] == L'/' && text[i - 9] == L'<')))
            text[i] = L':';
        if (text[i] == L'\r' && text[i - 1] == L'>')
            text[i] = L' ';
    }
    if (text.empty() || text.back() != L'\n')
        text += L'\n';
    return _bstr_t(text);
}

bool CRingLogger::WriteRecord(const _bstr_t& text)
{
    // The debugger output counts as delivery, so the result is true.
    if (m_file < 0) {
        OutputDebugStringW(text.c_str());
        return true;
    }
    // The writers of a ring take turns: each follows the file that the last move chose and moves
    // on only from there, so that none empties a file that another has just begun.
    RingFileLock ring(m_maxSize != 0 ? m_ringLock : -1);
    if (m_maxSize != 0 && !m_writingHeader) {
        // Comes before the size check, so that the size is that of the file the ring uses now. The
        // check looks at the size before the write: with a limit of 1000, a file of 1000 bytes
        // still takes a record of 200 whole, and the next record moves on.
        FollowRing();
        struct stat info {};
        if (m_file >= 0 && fstat(m_file, &info) == 0 && static_cast<unsigned long long>(info.st_size) > m_maxSize) {
            if (!OpenNextFile()) {
                OutputDebugStringW(text.c_str());
                return true;
            }
        }
    }
    if (m_file < 0 || !WriteToFile(ToFileText(text)))
        OutputDebugStringW(text.c_str());
    return true;
}

bool CRingLogger::WriteToFile(const std::string& bytes)
{
    // One write per record: with the file opened for appending, records of two
    // processes that share the file never mix.
    std::size_t written = 0;
    // A write may take only part of the bytes; the loop continues with the rest. After a failure
    // the caller sends the whole text to the debugger output.
    while (written < bytes.size()) {
        const ssize_t n = ::write(m_file, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

bool CRingLogger::OpenNextFile()
{
    if (m_fileCount == 0)
        return false;
    CloseFile();
    // With three files the index runs 0, 1, 2, 0. With one file it stays 0, and that file is
    // emptied and begun again. The caller must hold the ring lock.
    ++m_ringIndex;
    if (m_ringIndex >= m_fileCount)
        m_ringIndex = 0;
    if (!OpenFile(MakeFileName(m_ringIndex), true))
        return false;
    // Published only once the file is open, so the other writers are not sent to a file that could
    // not be opened.
    PublishRingIndex();
    return true;
}

void CRingLogger::OpenRingLock()
{
    CloseRingLock();
    // The name comes from file 0 whatever the current index, so all writers of a ring meet at the
    // same lock file. SplitPath must have set the name parts before.
    const _bstr_t first = MakeFileName(0);
    if (first.length() == 0 || first.length() > 4095)
        return;
    const std::string path = platform::ToSystemPath(first.c_str()) + ".lock";
    // Opened without O_TRUNC, which would erase the index that another writer has published. On
    // failure m_ringLock is negative, and publishing, following and locking are all skipped.
    m_ringLock = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
}

void CRingLogger::CloseRingLock()
{
    if (m_ringLock >= 0)
        ::close(m_ringLock);
    m_ringLock = -1;
}

void CRingLogger::PublishRingIndex()
{
    if (m_ringLock < 0)
        return;
    const std::string text = std::to_string(m_ringIndex) + "\n";
    // The new text is written over the old one and the rest is cut afterwards. "0" after "10"
    // leaves an extra line feed for a moment, but the number already ends at the first one.
    if (::pwrite(m_ringLock, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()))
        (void)::ftruncate(m_ringLock, static_cast<off_t>(text.size()));
}

void CRingLogger::FollowRing()
{
    if (m_ringLock < 0 || m_file < 0)
        return;
    char text[16] = {};
    const ssize_t length = ::pread(m_ringLock, text, sizeof text - 1, 0);
    unsigned long long index = 0;
    ssize_t digits = 0;
    // Reads "12" and a line feed as 1, then 12, and stops. Ten digits suffice for a 32-bit index
    // and cannot overflow the 64-bit sum. A failed read has length -1, so no digit is taken and
    // the current file stays.
    for (; digits < length && text[digits] >= '0' && text[digits] <= '9' && digits < 10; ++digits)
        index = index * 10 + static_cast<unsigned>(text[digits] - '0');
    // An index beyond this logger's own file count can come from a writer configured with more
    // files; it is not followed.
    if (digits == 0 || index >= m_fileCount || index == m_ringIndex)
        return;
    // Another writer has moved the ring: continue its file, appending.
    const std::string path = platform::ToSystemPath(MakeFileName(static_cast<ULONG>(index)).c_str());
    // Opened before the current file is closed, so a failure leaves the logger writing where it
    // was. There is no O_TRUNC, because the file already holds the other writer's records.
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (file < 0)
        return;
    CloseFile();
    m_file = file;
    m_ringIndex = static_cast<ULONG>(index);
}

bool CRingLogger::OpenFile(const _bstr_t& name, bool truncate)
{
    // The old file is closed even if the new name is refused, so after false no file is open.
    CloseFile();
    if (name.length() == 0 || name.length() > 4095)
        return false;
    const std::string path = platform::ToSystemPath(name.c_str());
    int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC;
    if (truncate)
        flags |= O_TRUNC;
    m_file = ::open(path.c_str(), flags, 0644);
    return m_file >= 0;
}

void CRingLogger::CloseFile()
{
    if (m_file >= 0)
        ::close(m_file);
    m_file = -1;
}

_bstr_t CRingLogger::MakeFileName(ULONG index)
{
    std::wstring name;
    // Folder C:\logs, base name app and extension log give C:\logs\app.log for index 0 and
    // C:\logs\app_2.log for index 2.
    if (m_folder.length())
        name = m_folder.wstr() + L"\\";
    name += m_baseName.wstr();
    if (index != 0)
        name += L"_" + std::to_wstring(index);
    if (m_extension.length())
        name += L"." + m_extension.wstr();
    return _bstr_t(name);
}

_bstr_t CRingLogger::ChooseStartFile(bool newRing)
{
    if (newRing || m_maxSize == 0) {
        m_ringIndex = 0;
        return MakeFileName(0);
    }
    // Takes the first file below the limit: with a limit of 1000 and sizes of 1200, 1100 and 300
    // it is index 2. Probing creates a missing file, which then has size 0 and is chosen. When all
    // are full, file 0 is continued.
    for (ULONG i = 0; i < m_fileCount; ++i) {
        const _bstr_t name = MakeFileName(i);
        ULONG size = 0;
        ProbeFileSize(name, size);
        if (size < m_maxSize) {
            m_ringIndex = i;
            return name;
        }
    }
    return MakeFileName(0);
}

bool CRingLogger::ProbeFileSize(const _bstr_t& name, ULONG& size)
{
    size = 0;
    const std::string path = platform::ToSystemPath(name.c_str());
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    // A file that cannot be opened reports size 0 and true, so ChooseStartFile picks it and the
    // failure shows in OpenFile.
    if (file < 0)
        return true;
    struct stat info {};
    // The size is capped, because a plain cast would turn 4294967296 bytes into 0 and a full file
    // would look empty.
    if (fstat(file, &info) == 0)
        size = info.st_size > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<ULONG>(info.st_size);
    ::close(file);
    return true;
}

void CRingLogger::SplitPath(const _bstr_t& path, _bstr_t& folder, _bstr_t& baseName, _bstr_t& extension)
{
    // An empty path leaves the three results as they were.
    if (path.length() == 0)
        return;
    std::wstring rest = path.wstr();
    std::wstring ext;
    // The extension is taken from the file name only: a dot in a folder name is
    // no extension dot.
    const std::size_t lastStep = rest.find_last_of(L"\\/");
    const std::size_t dot = rest.find_last_of(L'.');
    // C:\logs.d\app.log has its last separator at 9 and its last dot at 13, which gives folder
    // C:\logs.d, base name app and extension log. In C:\logs.d\app the dot at 7 lies before the
    // separator, so there is no extension.
    if (dot != std::wstring::npos && (lastStep == std::wstring::npos || dot > lastStep)) {
        ext = rest.substr(dot + 1);
        rest = rest.substr(0, dot);
    }
    std::wstring dir;
    const std::size_t slash = rest.find_last_of(L"\\/");
    if (slash != std::wstring::npos) {
        // A separator at the very start is kept as the folder, since an empty folder would make
        // the path relative.
        dir = rest.substr(0, slash == 0 ? 1 : slash);
        rest = rest.substr(slash + 1);
    }
    folder = _bstr_t(dir);
    baseName = _bstr_t(rest);
    extension = _bstr_t(ext);
}

void CRingLogger::LogOSInfo()
{
    CWinOSInfo info;
    LogDirect(_bstr_t(Label(L"OS Name:") + info.GetOSName().wstr()));
    LogDirect(_bstr_t(Label(L"OS Version:") + info.GetOSVersion().wstr()));
}

void CRingLogger::LogFrameApplicationInfo()
{
    wchar_t path[260] = {};
    // A null module stands for the program of the process. A length of 260 means that the path was
    // cut off, so no version is looked up.
    const DWORD length = GetModuleFileNameW(nullptr, path, 260);
    if (length == 0 || length >= 260)
        return;
    CFileVersionReader* reader = CFileVersionReader::Create();
    if (!reader)
        return;
    if (reader->ReadFromFile(path)) {
        LogDirect(_bstr_t(Label(L"FrameApplication:") + reader->GetProductName().wstr()));
        LogDirect(_bstr_t(Label(L"FrameApplication Version:") + reader->GetProductVersion().wstr()));
    }
    // The reader from Create is owned here and is deleted whether or not the file could be read.
    delete reader;
}
