// Small shared services: the accessors of the library's process-wide objects, file and path
// functions, and the FDT communication-error document.
//
// The process-wide objects are built while the library loads, in this order, and destroyed in
// the reverse order at unload: the operating-system abstraction, the XML loader, the global
// interface table, the logger, the default error texts. The logger itself ends last, after all of
// them, so their destructors' records are written; its memory stays valid after its end, so a
// record written later is dropped safely. Accessors: GetXMLLoader, GetGIT, GetLogger,
// GetDefaultErrorTexts. The language support belongs to the DTM base (GetLanguageSupport), which
// builds it at load too and hands the foundation its error-text translator.
#pragma once

#include "dtmframework/foundation/DefaultErrorTexts.h"
#include "dtmframework/foundation/GIT.h"
#include "dtmframework/foundation/Logger.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "platform/com/Bstr.h"
#include "platform/win32/Module.h"

// True when the file or folder exists. Paths keep their backslashes.
bool FileExists(const _bstr_t& path);
// The folder (".\" when empty), one "\" unless it ends in one, then the name (not inspected).
_bstr_t CombinePath(const _bstr_t& folder, const _bstr_t& name);
// The base, one "/" unless it ends in one, then the name.
_bstr_t CombineUrlPath(const _bstr_t& base, const _bstr_t& name);
// The absolute folder of the module's file, ending in "\".
_bstr_t GetModuleFolderPath(HMODULE module);
// The module's file name without folder and without its last "." and what follows.
_bstr_t GetModuleBaseName(HMODULE module);
// The module that holds this library's code.
HMODULE GetFrameworkModule();

// The FDT communication-error document: a root FDT (in rootNamespace, none when empty) with
// one fdt:CommunicationError element carrying communicationError, tag and, when not empty,
// errorCode and descriptor. Every text is escaped by the XML writer.
_bstr_t CreateCommunicationErrorXml(LONG communicationError, const _bstr_t& tag, const _bstr_t& errorCode,
                                    const _bstr_t& descriptor, const _bstr_t& rootNamespace);
// True when the document holds an fdt:CommunicationError element. A text that does not load
// raises the loader's error.
bool ContainsCommunicationError(const _bstr_t& xml);
