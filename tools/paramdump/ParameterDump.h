// The dump of a data set: every object in creation order as XML, with all the attributes the
// parameter definitions can set, so that two data sets (or a data set and a written expectation)
// can be compared as text. ParamDumpUsage describes the form.
#pragma once

#include <string>

class IVirtualMemory;

// The XML text (UTF-8) of every object of the data set, in the order the objects were added.
std::string DumpDataSet(IVirtualMemory& dataSet);
