#include "platform/xml/fuzz/XmlDocumentFuzzEntry.h"
#include "tools/fuzzing/FuzzTarget.h"

ZELK_FUZZ_TARGET(platform::xml::fuzz::XmlDocumentFuzzEntry)
