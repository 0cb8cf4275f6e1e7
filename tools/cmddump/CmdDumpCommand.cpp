/*
 * Builds a device's command table in memory and prints it as XML, without any input but the
 * arguments. The run goes in one direction: parameter definitions fill a data set, the data set
 * becomes the active one of the parameters, and the command table is built over those into a
 * container and a selector, which the dump then reads. Each stage needs the one before it, and a
 * caught failure ends the run with a message on the error stream.
 */
#include "tools/cmddump/CmdDumpCommand.h"

#include "DeviceModel/commands/CommandAssembler.h"
#include "DeviceModel/commands/CommandSelector.h"
#include "DeviceModel/parameters/Parameters.h"
#include "DeviceModel/parameters/VirtualMemory.h"
#include "DeviceModel/services/StandardHartParameterInitializer.h"
#include "dtmcore/DtmSpecific/commands/CommandInitializer.h"
#include "dtmcore/DtmSpecific/commands/CommandTableBuilder.h"
#include "dtmcore/DtmSpecific/commands/CommunicationServiceInitializer.h"
#include "dtmcore/DtmSpecific/parameters/ParameterInitializerCustom.h"
#include "dtmframework/foundation/CommonServices.h"
#include "tools/cmddump/CommandDump.h"

#include <ostream>

std::string CmdDumpUsage()
{
    // The raw string ends at the first closing parenthesis followed by a quote, so the text must
    // not contain that pair. Everything between is printed as it stands, line breaks and
    // indentation included. The format described here is kept by hand and has to follow changes to
    // DumpCommandTable.
    return R"(Usage: cmddump [--help]

Builds the online data set with the device's parameter definition, builds the device's HART command
table over it (after the start-up check of the table against the parameters) and writes the table,
its command selection and the upload parameter list to the standard output as XML.

Options:
  --help  show this text

Output (UTF-8):
  <CommandTable commands="N" transactions="M">
    <Command number name>            in the order the table builds them
      <Transaction number descriptionKey>
        <Request> and <Reply>, each with its items in order (empty element: no items):
          <Parameter id name width mask groupLength extraValue/>
                                                   the whole value (mask 0x00) or its bits under mask
          <Element id path parameter name width mask groupLength extraValue/>
                                                   an element of composite id; path steps [n] (index
                                                   or member n) and [=p] (the current value of p);
                                                   parameter: what the path reaches now
          <Constant value/>                        one byte, decimal
        width: the parameter's byte width in the data set ("?" when it reaches none)
        groupLength: the bytes of the item's bit group (0: as its mask needs); extraValue: the
        value the item was added with
      </Transaction>
      <ResponseCode code type description help/>  by ascending code; type 0 success, 1 and 2
                                                   warnings, 3 to 6 errors
    </Command>
    <Selection>
      <Read parameter command transaction [indexParameter indexValue]/>
      <Write .../>                     by ascending parameter id, each parameter's entries in
                                       registration order; the first is the one used
    </Selection>
    <UploadList entries="N">
      <Entry position parameter name [command transaction]/>
                                       in list order from position 1; command and transaction:
                                       the parameter's first read entry, where it has one
    </UploadList>
  </CommandTable>

Exit status: 0 written; 1 the table does not match the parameters (every problem on the error
output); 2 a wrong argument.
)";
}

// The returned value is the exit status. args must not include the program name, since it would be
// rejected as an unknown argument.
int RunCmdDump(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    // The first argument decides: "--help x" prints the help and returns 0, "x --help" reports x
    // and returns 2. Only an empty list gets past this loop.
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") {
            out << CmdDumpUsage();
            return 0;
        }
        err << "cmddump: unknown argument \"" << arg << "\"\n" << CmdDumpUsage();
        return 2;
    }
    // Later objects are given the addresses of earlier ones, so the declaration order also ensures
    // that they are destroyed before what they point to.
    CCommonServices services;
    CVirtualMemory dataSet(nullptr, &services, L"OnlineParameters", true);
    CParameters parameters;
    try {
        CStandardHartParameterInitializer(&dataSet, &services, nullptr).Initialize();
        CParameterInitializerCustom(&dataSet, &services, nullptr).Initialize();
    } catch (const CBaseException& error) {
        err << "cmddump: the parameter definition failed: " << error.GetErrorText().utf8() << ": "
            << error.GetMessage().utf8() << "\n";
        return 1;
    }
    // The 2 is the key that ties these two calls together; change it in both.
    parameters.AddDataSet(&dataSet, 2);
    parameters.SetActiveDataSet(2);
    CCommandAssembler container(nullptr, &services, &parameters);
    CCommandSelector selector(&services);
    try {
        // Fills the container and the selector in one pass. Only CCommandTableError is turned into
        // status 1 here; an unrelated exception type would leave the function.
        CCommandInitializerCustom(&container, &selector).Initialize();
    } catch (const CCommandTableError& error) {
        err << "cmddump: " << error.GetMessage().utf8() << "\n";
        return 1;
    }
    // Nothing is written to out before this point, so a failed build leaves the standard output
    // empty.
    out << DumpCommandTable(CommandTable::DeviceCommandTable(), container, selector, &dataSet,
                            CommandTable::UploadParameterList());
    return 0;
}
