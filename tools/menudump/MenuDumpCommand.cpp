/*
 * Runs the command in three steps: check the arguments, let the menu initializer fill a builder,
 * then write the dump of that builder. The dump is written only after the build has succeeded, so
 * a failed run puts nothing on the output stream and its reason on the error stream. Both streams
 * come from the caller, which lets the tests run the command in-process.
 */
#include "tools/menudump/MenuDumpCommand.h"

#include "DeviceModel/uidescription/MenuBuilder.h"
#include "dtmcore/DtmSpecific/menus/MenuInitializer.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/CommonServices.h"
#include "tools/menudump/MenuDump.h"

#include <ostream>

// The form described here is plain text kept by hand: a change to the attributes or types in
// MenuDump.cpp has to be repeated in it.
std::string MenuDumpUsage()
{
    return R"(Usage: menudump [--help]

Builds the device's six layouts (the menus of the online, observe, diagnosis and simulation controls
and the two print layouts) through a menu builder, as the device model does at start-up, and writes
the builder's menu trees to the standard output as XML.

Options:
  --help  show this text

Output (UTF-8):
  <MenuLayouts count="N">
    <Layout progId hideNavigation>        in the order the layouts were begun
      <Item id name label visible userMask>
                                          a menu: name as the name lookup holds it for the id,
                                          label as given (a text key in braces, or a text),
                                          userMask the user levels that see it (63: every user)
        <Entry type .../>                 its entries in order, then its sub-menus as <Item>
      </Item>
    </Layout>
  </MenuLayouts>

  Entries by type (flags are 1 or 0; an id is written only where the entry has one):
    Parameter, HiddenParameter   [id] parameter [bit] visible readOnly autoSize helpContextId
                                 controlWidth instanceIcon
                                 id: the entry id, which is also the control id; bit: the one bit
                                 shown of a bit enumeration
    ReferencedParameter          reference path visible readOnly instanceIcon
                                 path: the index steps joined by "." ("=n": the value of
                                 parameter n)
    Method                       method visible
    MethodWithId                 id method visible readOnly
    Caption, BigCaption          [id] text visible
    TwoColumnCaption, BigTwoColumnCaption
                                 id text columnSpan visible
    StaticText, StaticEdit       [id] text visible
    Image                        [id] path
    FloatBar                     parameter horizontal visible instanceIcon
    NextColumn, NewRow           [id]
    CustomDialog                 dialog

Exit status: 0 written; 1 the menus could not be built (the reason on the error output); 2 a
wrong argument.
)";
}

int RunMenuDump(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    // Both branches return, so the first argument alone decides: "--help --bogus" shows the help
    // with status 0, "--bogus --help" ends with 2.
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") {
            out << MenuDumpUsage();
            return 0;
        }
        err << "menudump: unknown argument \"" << arg << "\"\n" << MenuDumpUsage();
        return 2;
    }
    // The collaborators hold a pointer to the services, so the services are declared first and
    // outlive the builder.
    CCommonServices services;
    UIServiceCollaborators collaborators;
    collaborators.commonServices = &services;
    CMenuBuilder builder(collaborators);
    try {
        // The initializer is a temporary that is gone after this statement; the menus stay in the
        // builder. Exceptions of other types than CBaseException pass on to the caller.
        CMenuInitializer(&builder).Initialize();
    } catch (const CBaseException& error) {
        err << "menudump: " << error.GetErrorText().utf8() << ": " << error.GetMessage().utf8() << "\n";
        return 1;
    }
    // The names are looked up in the same services object that the builder was given.
    out << DumpMenuLayouts(builder, services.GetLookup());
    return 0;
}
