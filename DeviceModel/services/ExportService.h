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
    // Applies the writable variables of the document's export section to the offline data set,
    // all or none: a failing variable ends the import with a CBaseException and leaves every value
    // as it was. The values set are applied (the offline data set is then modified, so that the
    // next publish saves them); true when that changed a stored value.
    virtual bool ReadExportedParameters(CDTMParameterDocument* document) = 0;
};
