// Publication of selected parameters as FDT DTM variables in the DTM's parameter document, and
// the import of the values that the frame hands back in such a document.
#pragma once

#include "platform/com/Types.h"

class CDTMParameterDocument;

class IExportService {
public:
    virtual ~IExportService() = default;
    // Registers a parameter for export; false when it is registered already.
    virtual bool AddVariable(ULONG parameterId) = 0;
    // Rewrites the export section of the document from the offline data set; never throws.
    virtual void ExportVariables(CDTMParameterDocument* document) = 0;
    // Applies the variables of the document's export section to the offline data set; a failing
    // variable ends the import with a CBaseException.
    virtual void ReadExportedParameters(CDTMParameterDocument* document) = 0;
};
