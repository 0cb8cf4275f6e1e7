// The process-wide logger: filters records by level and category, formats them as CSV lines or
// XML elements and writes them into a ring of log files, or to the debugger output when no file
// is configured. Several loggers, in one process or in several, may write one ring: a lock file
// beside its first file serialises their moves and writes.
#pragma once

#include "dtmframework/foundation/Logger.h"
#include "platform/com/Unknown.h"
#include "platform/win32/CriticalSection.h"
#include "platform/xml/XmlDom.h"

#include <atomic>
#include <sstream>

enum LogFormat : LONG {
    LOG_FORMAT_CSV = 1,
    LOG_FORMAT_XML = 2,
};

class CRingLogger : public CLogger {
public:
    CRingLogger();
    CRingLogger(const CRingLogger&) = delete;
    CRingLogger& operator=(const CRingLogger&) = delete;
    ~CRingLogger() override;

    bool LogDirect(const _bstr_t& message) override;
    bool Log(LogCategory category, LogLevel level, const _bstr_t& source, const _bstr_t& location,
             const _bstr_t& message, const _bstr_t& details) override;
    bool Log(LogLevel level, const _bstr_t& source, const _bstr_t& location, const _bstr_t& message,
             const _bstr_t& details) override;
    bool Configure(const _bstr_t& configuration) override;

    // Ends the logger for good: closes the file and releases the XML objects; every later
    // record and configuration is refused. The object itself stays usable.
    void Shutdown();

    // The process-wide logger. It is destroyed when the library unloads; GetLogger then answers
    // with a logger that drops every record.
    static CRingLogger& GetInstance();
    // Whether the process-wide logger has been destroyed.
    static bool ProcessLoggerEnded();
    // Moves the end of the process logger to the unload step of the objects built after
    // this call: called first while the library loads, the logger keeps writing the records of
    // every process-wide object's destructor. Without the call it ends in its own place.
    static void EndProcessLoggerLast();

    // The file name of an index of the ring.
    _bstr_t MakeFileName(ULONG index);

    // Splits an outFile value into folder, base name and extension.
    static void SplitPath(const _bstr_t& path, _bstr_t& folder, _bstr_t& baseName, _bstr_t& extension);

    // A CSV field: quotes doubled; backslashes, line breaks and other control characters written
    // as escapes.
    static std::wstring EscapeCsvField(const std::wstring& text);

private:
    _bstr_t FormatCsv(const _bstr_t& categoryText, const _bstr_t& levelText, const _bstr_t& source,
                      const _bstr_t& location, const _bstr_t& message, const _bstr_t& details);
    _bstr_t FormatXml(const _bstr_t& categoryText, const _bstr_t& levelText, const _bstr_t& source,
                      const _bstr_t& location, const _bstr_t& message, const _bstr_t& details);
    bool WriteRecord(const _bstr_t& text);
    bool OpenNextFile();
    _bstr_t ChooseStartFile(bool newRing);
    bool ProbeFileSize(const _bstr_t& name, ULONG& size);
    void PrepareXmlLayout(IXMLDOMDocument2* configuration);
    bool PrepareTemplates();
    void LogOSInfo();
    void LogFrameApplicationInfo();
    LONG ReadLevel(IXMLDOMDocument2* configuration, const wchar_t* attribute, LONG current);
    bool OpenFile(const _bstr_t& name, bool truncate);
    void CloseFile();
    // The lock file of the ring ("<first file>.lock") holds the index of the file that the
    // writers of the ring write now; it is locked around every move and write.
    void OpenRingLock();
    void CloseRingLock();
    void PublishRingIndex();
    // Continues the file of the published index when another writer has moved the ring.
    void FollowRing();
    bool WriteToFile(const std::string& bytes);
    void ReleaseXml();

    ULONG m_ringIndex = 0;
    int m_file = -1;
    int m_ringLock = -1;
    std::atomic<bool> m_enabled{false};
    ULONG m_maxSize = 0;
    std::atomic<LONG> m_generalThreshold{LOG_LEVEL_WARNING};
    std::atomic<LONG> m_communicationThreshold{LOG_LEVEL_WARNING};
    LONG m_format = LOG_FORMAT_CSV;
    _bstr_t m_separator{L";"};
    std::wostringstream m_recordBuilder;
    LONG m_log4net = 0;
    CRITICAL_SECTION m_lock;
    ULONG m_fileCount = 1;
    _bstr_t m_baseName{L""};
    _bstr_t m_folder{L""};
    _bstr_t m_extension{L""};
    CComPtr<IXMLDOMDocument2> m_templateDocument;
    CComPtr<IXMLDOMNode> m_templateRoot;
    CComPtr<IXMLDOMNode> m_timeStampNode;
    CComPtr<IXMLDOMNode> m_threadNode;
    CComPtr<IXMLDOMNode> m_levelNode;
    CComPtr<IXMLDOMNode> m_loggerNode;
    CComPtr<IXMLDOMNode> m_classNode;
    CComPtr<IXMLDOMNode> m_messageNode;
    CComPtr<IXMLDOMNode> m_detailsNode;
    bool m_shutDown = false;
    bool m_writingHeader = false;
};
