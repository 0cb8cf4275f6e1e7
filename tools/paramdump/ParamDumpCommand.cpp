/*
 * Chooses the online or the offline data set from the arguments, has the device's parameter
 * initializer fill it and prints the result of DumpDataSet. The choice is made once, in a single
 * flag that sets the data set's name, its construction and whether the initializer gets the
 * services. Output starts only after the definition has succeeded, so a failed run leaves the
 * output stream untouched.
 */
#include "tools/paramdump/ParamDumpCommand.h"

#include "DeviceModel/parameters/VirtualMemory.h"
#include "dtmcore/DtmSpecific/parameters/ParameterInitializerCustom.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/CommonServices.h"
#include "tools/paramdump/ParameterDump.h"

#include <exception>
#include <ostream>

// This text documents the attributes that ParameterDump.cpp writes and is not derived from them,
// so both have to be changed together.
std::string ParamDumpUsage()
{
    return R"(Usage: paramdump [--offline] [--help]

Builds one data set with the device's parameter definition and writes every object of it to the
standard output as XML, in the order the objects were created.

Options:
  --offline  build the offline data set ("OfflineParameters", no name registration) instead of the
             online one ("OnlineParameters", names registered)
  --help     show this text

Output (UTF-8):
  <ParameterDump dataSet="..." objects="N">   N: the number of objects of the data set
    <Parameter id name class valueType byteLength label help visible handling deviceParameter
               dynamic constantUnit signalType alignment secret value [unitParameter] ...>
        value: numbers as %.17g, dates as yyyy-mm-dd, HART times as their count of 1/32 ms,
        strings as the hexadecimal bytes of the value; a secret value as "********".
      numeric and index parameters also: displayFormat editFormat default scale [indexArray],
        children <Range minimum maximum/> for each range of the chain
      enumerations also: default ("none" when not set) controlStyle horizontal itemsPerLine,
        children <Entry value description help statusClass [descriptionIsText]/> in the order
        added; descriptionIsText="1" marks a description that is a text shown as it is, not a key
      bit enumerations also: default controlStyle, children <Bit mask description help statusClass/>
      strings also: length (characters) password
      unitParameter: the id of the unit parameter, where one is set
      all, where set: children <ContextLabel context label/>, <Dependent id/>
        (in the order added), <PostEditAction method/> (method ids in the order added),
        <Updater class/> (update rules by class name, in the order attached)
    </Parameter>
    <Record id name class> with <Member id kind parameter description help [referenceIndex referenceIndexFromParameter]/>
      by ascending member id (kind 1 plain, 4 reference)
    <IndexArray id name class elementSize> with <Element index kind parameter description help
      [referenceIndex referenceIndexFromParameter]/>
    <Image id name class path action label help deviceParameter/>
  </ParameterDump>
)";
}

int RunParamDump(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    bool online = true;
    // Arguments are taken from left to right and the first one that ends the run wins: "--offline
    // --help" shows the help with status 0, while "--bogus --help" ends with 2. Repeating
    // --offline changes nothing.
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") {
            out << ParamDumpUsage();
            return 0;
        }
        if (arg == "--offline") {
            online = false;
        } else {
            err << "paramdump: unknown argument \"" << arg << "\"\n" << ParamDumpUsage();
            return 2;
        }
    }
    // Declared before the data set, which receives its address, so that it is destroyed after it.
    CCommonServices services;
    // The data set gets the services in both modes; the last argument tells it which mode it is
    // in.
    CVirtualMemory dataSet(nullptr, &services, online ? L"OnlineParameters" : L"OfflineParameters", online);
    try {
        // Offline, the initializer gets a null pointer in place of the services, which is how the
        // offline build goes without name registration. The initializer works on the data set
        // through the pointer and ends with this block, before the dump is made.
        CParameterInitializerCustom initializer(&dataSet, online ? &services : nullptr, nullptr);
        initializer.Initialize();
    } catch (const CBaseException& error) {
        err << "paramdump: the parameter definition failed: " << error.GetErrorText().utf8() << ": "
            << error.GetMessage().utf8() << "\n";
        return 1;
    }
    out << DumpDataSet(dataSet);
    return 0;
}
