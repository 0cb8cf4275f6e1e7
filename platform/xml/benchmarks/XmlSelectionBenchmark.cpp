// Selection speed on a document of 1,800 devices (about 1 MB; --devices=N for another size): our
// engine through the document model against libxml2's own XPath (compiled once) on the same text,
// with equivalent queries. The last lines give, per query form and for the whole set, the median
// time of each engine and their ratio (ours to libxml2's).
#include "platform/com/Text.h"
#include "platform/xml/XmlDom.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// The devices of the document (--devices).
std::size_t g_devices = 1800;

// Builds the text from g_devices and the loop index alone, so the same size gives the same
// document on every run. g_devices must have its final value before the Fixture is made, because
// the Fixture calls this while its members are initialised.
std::string MakeDocument()
{
    // The three namespace URIs must stay equal to those the Fixture constructor registers with
    // libxml2; if one changed only here, the XPath queries using its prefix would match nothing.
    std::string xml = "<FDT xmlns=\"x-schema:DTMParameterSchema.xml\" xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\""
                      " xmlns:func=\"x-schema:DTMFunctionsSchema.xml\" fdt:dataSetState=\"allDataLoaded\">";
    for (std::size_t i = 0; i < g_devices; ++i) {
        std::string n = std::to_string(i);
        xml += "<DtmDevice fdt:tag=\"T" + n + "\" id=\"d" + n + "\">";
        xml += "<fdt:DtmDeviceType><fdt:VersionInformation name=\"Pelto" + n + "\" version=\"1." + n +
               "\" vendor=\"Zelk\"/></fdt:DtmDeviceType>";
        // Addresses repeat after 64 devices: device 77 gets 77 % 64 = 13.
        xml += "<BusInformation><SlaveAddress slaveAddress=\"" + std::to_string(i % 64) +
               "\" fdt:readAccess=\"true\"/>"
               "</BusInformation>";
        xml += "<Channels>";
        // Only channel 0 is an output, so the signalType query finds one byteLength per device,
        // and the tags C0 to C2 show which channel an index picked.
        for (int c = 0; c < 3; ++c)
            xml += "<FDTChannel fdt:tag=\"C" + std::to_string(c) + "\" fdt:signalType=\"" +
                   (c == 0 ? "output" : "input") + "\" byteLength=\"4\"/>";
        xml += "</Channels>";
        // Devices 0, 3, 6 and so on have no progId, and devices 0, 50, 100 and so on are
        // refreshing. At 1,800 devices the global not(@progId) query therefore selects 600
        // elements and the @refreshing query 36 attributes.
        xml += "<UILayoutDescription" + std::string(i % 3 == 0 ? "" : " progId=\"Ctl.View\"") +
               "><GenericView viewId=\"" + n + "\" refreshing=\"" + (i % 50 == 0 ? "1" : "0") + "\" parameterID=\"" +
               n + "\"/></UILayoutDescription>";
        xml += "<FDTFunctionCall func:functionId=\"" + n + "\"/>";
        xml += "</DtmDevice>";
    }
    // These two elements occur once, behind all the devices, so the union query that names them
    // has two results at every document size.
    xml += "<fdt:LowerRawValue/><fdt:UpperRawValue/></FDT>";
    return xml;
}

// A query in our form (names as written, "[n]" from 0) and in XPath (prefix p for the default
// namespace, "[n]" from 1); relative queries run from many devices.
struct Query {
    const wchar_t* ours;
    // An attribute without a prefix is in no namespace, so it takes no p here either:
    // p:SlaveAddress, but @slaveAddress.
    const char* xpath;
    // Chooses the context node, a device or the document, and with it how often a round runs the
    // query.
    bool relative;
};

// An entry's position is its number throughout: in compiled, in benchmark names such as
// BM_OurQuery/4 and in the printed query=4. Entry 4 shows the two index bases: FDTChannel[1] and
// p:FDTChannel[2] both mean the channel tagged C1. With fewer than 78 devices the T77 query
// selects nothing in either engine.
const Query kQueries[] = {
    {L"./@fdt:tag", "./@fdt:tag", true},
    {L"./BusInformation/SlaveAddress/@slaveAddress", "./p:BusInformation/p:SlaveAddress/@slaveAddress", true},
    {L"./fdt:DtmDeviceType/fdt:VersionInformation/@name", "./fdt:DtmDeviceType/fdt:VersionInformation/@name", true},
    {L".//FDTChannel[@fdt:signalType='output']/@byteLength", ".//p:FDTChannel[@fdt:signalType='output']/@byteLength",
     true},
    {L"Channels/FDTChannel[1]", "p:Channels/p:FDTChannel[2]", true},
    {L"./UILayoutDescription[not(@progId)]/GenericView/@viewId",
     "./p:UILayoutDescription[not(@progId)]/p:GenericView/@viewId", true},
    {L"../@fdt:dataSetState", "../@fdt:dataSetState", true},
    {L".//@*", ".//@*", true},
    {L"(./BusInformation|./Channels)", "(./p:BusInformation|./p:Channels)", true},
    {L"//*[@refreshing='1']/@parameterID", "//*[@refreshing='1']/@parameterID", false},
    {L"//fdt:DtmDeviceType/fdt:VersionInformation/@name", "//fdt:DtmDeviceType/fdt:VersionInformation/@name", false},
    {L"/FDT/DtmDevice[@fdt:tag='T77']/BusInformation", "/p:FDT/p:DtmDevice[@fdt:tag='T77']/p:BusInformation", false},
    {L"//UILayoutDescription[not(@progId)]", "//p:UILayoutDescription[not(@progId)]", false},
    {L"(//fdt:LowerRawValue|//fdt:UpperRawValue)", "(//fdt:LowerRawValue|//fdt:UpperRawValue)", false},
    {L"//@func:functionId", "//@func:functionId", false},
};

// Holds the same text as two trees, one per engine, with the context nodes and queries each engine
// needs. The constructor ends the process when the trees or the selections differ, so timing
// starts only after both engines have agreed on every query.
struct Fixture {
    std::string text = MakeDocument();
    CComPtr<IXMLDOMDocument2> doc;
    std::vector<CComPtr<IXMLDOMNode>> devices;
    xmlDocPtr xdoc = nullptr;
    xmlXPathContextPtr xctx = nullptr;
    // Runs parallel to devices: the same index means the same device in both trees.
    std::vector<xmlNodePtr> xdevices;
    // Parallel to kQueries. The expressions are compiled once here, while our engine is handed the
    // query text on every call.
    std::vector<xmlXPathCompExprPtr> compiled;

    Fixture()
    {
        platform::xml::CreateDOMDocument(&doc);
        std::wstring wide = platform::FromUtf8(text);
        VARIANT_BOOL ok = VARIANT_FALSE;
        doc->loadXML(CComBSTR(wide.c_str()), &ok);
        if (ok != VARIANT_TRUE)
            std::abort();
        CComPtr<IXMLDOMNodeList> list;
        doc->selectNodes(CComBSTR(L"/FDT/DtmDevice"), &list);
        CComPtr<IXMLDOMNode> node;
        while (list->nextNode(&node) == S_OK && node)
            devices.push_back(node);

        // The length is passed because the parser reads from memory; XML_PARSE_NONET forbids
        // network access during the parse.
        xdoc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, XML_PARSE_NONET);
        xctx = xmlXPathNewContext(xdoc);
        // XPath takes prefixes from the evaluation context, not from the document's declarations,
        // and a name without a prefix means no namespace. The document's default namespace
        // therefore needs a prefix of its own, p.
        xmlXPathRegisterNs(xctx, BAD_CAST "p", BAD_CAST "x-schema:DTMParameterSchema.xml");
        xmlXPathRegisterNs(xctx, BAD_CAST "fdt", BAD_CAST "x-schema:FDTDataTypesSchema.xml");
        xmlXPathRegisterNs(xctx, BAD_CAST "func", BAD_CAST "x-schema:DTMFunctionsSchema.xml");
        xmlXPathObjectPtr all = xmlXPathEvalExpression(BAD_CAST "/p:FDT/p:DtmDevice", xctx);
        for (int i = 0; all && all->nodesetval && i < all->nodesetval->nodeNr; ++i)
            xdevices.push_back(all->nodesetval->nodeTab[i]);
        // Frees the result and its node set but not the nodes, which belong to xdoc; the pointers
        // kept in xdevices stay valid.
        xmlXPathFreeObject(all);
        for (const Query& q : kQueries)
            compiled.push_back(xmlXPathCompile(BAD_CAST q.xpath));
        // Equal counts are what lets one index address both vectors, and the comparison with
        // g_devices catches a selection that missed devices in both engines alike.
        if (devices.size() != xdevices.size() || devices.size() != g_devices)
            std::abort();
        // Comes last because it uses both device vectors and the compiled expressions.
        CheckSameResults();
    }

    // Both engines select the same nodes, in the same order, for every query from every context
    // it runs from. Nodes are compared by their position in document order (an element, its
    // attributes, its children), numbered in each tree.
    void CheckSameResults()
    {
        // Maps an object's address to its number. An address identifies a node only while its
        // object exists, so held must outlive every lookup in this map.
        std::unordered_map<const void*, long> ourIds;
        std::vector<CComPtr<IXMLDOMNode>> held; // keeps one object per node while comparing
        NumberOurs(doc, ourIds, held);
        std::unordered_map<const void*, long> theirIds;
        long next = 0;
        NumberTheirs(reinterpret_cast<xmlNodePtr>(xdoc), theirIds, next);
        // Numbers can be compared across the trees only if both were numbered alike; a different
        // node count would shift them and make equal results look different.
        if (ourIds.size() != theirIds.size()) {
            std::fprintf(stderr, "trees differ: %zu against %zu nodes\n", ourIds.size(), theirIds.size());
            std::abort();
        }
        for (std::size_t q = 0; q < std::size(kQueries); ++q) {
            // Checks from every device, not just from every 4th as the timed rounds do: at 1,800
            // devices that is 9 * 1800 + 6 = 16206 comparisons.
            const std::size_t contexts = kQueries[q].relative ? devices.size() : 1;
            for (std::size_t d = 0; d < contexts; ++d) {
                const std::vector<long> ours = OurIds(q, d, ourIds);
                const std::vector<long> theirs = TheirIds(q, d, theirIds);
                if (ours != theirs) {
                    std::fprintf(stderr, "query %zu from context %zu: %zu nodes against %zu, or other nodes\n", q, d,
                                 ours.size(), theirs.size());
                    std::abort();
                }
            }
        }
    }

    // Numbers the tree in preorder with an explicit stack. The document is 0, FDT is 1, its
    // dataSetState attribute 2, the first DtmDevice 3, and that device's two attributes 4 and 5.
    // NumberTheirs has to give the same numbers, so a change to what is counted here needs its
    // counterpart there.
    static void NumberOurs(IXMLDOMNode* node, std::unordered_map<const void*, long>& ids,
                           std::vector<CComPtr<IXMLDOMNode>>& held)
    {
        std::vector<CComPtr<IXMLDOMNode>> stack{node};
        while (!stack.empty()) {
            CComPtr<IXMLDOMNode> n = stack.back();
            stack.pop_back();
            // The map's size before the insertion is the next free number.
            ids.emplace(n.p, static_cast<long>(ids.size()));
            held.push_back(n);
            CComPtr<IXMLDOMNamedNodeMap> attributes;
            if (n->get_attributes(&attributes) == S_OK) {
                CComPtr<IXMLDOMNode> attribute;
                while (attributes->nextNode(&attribute) == S_OK && attribute) {
                    CComBSTR name;
                    attribute->get_nodeName(&name);
                    const std::wstring text = platform::ToWString(name);
                    // Our attribute maps include namespace declarations, but libxml2 keeps them
                    // apart from an element's properties. Numbering them would put every later
                    // node out of step. The rfind call with position 0 tests for a prefix only.
                    if (text != L"xmlns" && text.rfind(L"xmlns:", 0) != 0) { // namespaces are no attributes there
                        ids.emplace(attribute.p, static_cast<long>(ids.size()));
                        held.push_back(attribute);
                    }
                    attribute = nullptr;
                }
            }
            std::vector<CComPtr<IXMLDOMNode>> children;
            CComPtr<IXMLDOMNode> child;
            n->get_firstChild(&child);
            while (child) {
                children.push_back(child);
                CComPtr<IXMLDOMNode> sibling;
                child->get_nextSibling(&sibling);
                child = sibling;
            }
            // The stack hands out the last entry first, so pushing the children backwards makes
            // the first child, with its whole subtree, come before the second.
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                stack.push_back(*it);
        }
    }

    static void NumberTheirs(xmlNodePtr node, std::unordered_map<const void*, long>& ids, long& next)
    {
        std::vector<xmlNodePtr> stack{node};
        while (!stack.empty()) {
            xmlNodePtr n = stack.back();
            stack.pop_back();
            ids.emplace(n, next++);
            // Only elements have a properties list. The walk starts at the document, cast to
            // xmlNodePtr, which shares just the leading fields such as type and children with a
            // node.
            if (n->type == XML_ELEMENT_NODE)
                for (xmlAttrPtr a = n->properties; a; a = a->next)
                    ids.emplace(a, next++);
            std::vector<xmlNodePtr> children;
            // Keeps to the kinds of node that have character data, markup or comments of their
            // own; a DTD node, for example, gets no number.
            for (xmlNodePtr c = n->children; c; c = c->next)
                if (c->type == XML_ELEMENT_NODE || c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE ||
                    c->type == XML_COMMENT_NODE || c->type == XML_PI_NODE)
                    children.push_back(c);
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                stack.push_back(*it);
        }
    }

    // Turns a selected node into its number. A node without one ends the process, since it could
    // not be compared with the other engine's result.
    static long IdOf(const std::unordered_map<const void*, long>& ids, const void* node)
    {
        const auto found = ids.find(node);
        if (found == ids.end()) {
            std::fprintf(stderr, "a selected node is not in the tree it was selected from\n");
            std::abort();
        }
        return found->second;
    }

    // Returns the numbers in the order the list delivers them, so that comparing the vectors also
    // compares the order.
    std::vector<long> OurIds(std::size_t q, std::size_t device, const std::unordered_map<const void*, long>& ids)
    {
        IXMLDOMNode* context = kQueries[q].relative ? devices[device].p : doc.p;
        CComPtr<IXMLDOMNodeList> list;
        if (FAILED(context->selectNodes(CComBSTR(kQueries[q].ours), &list)))
            std::abort();
        std::vector<long> result;
        CComPtr<IXMLDOMNode> node;
        while (list->nextNode(&node) == S_OK && node) {
            result.push_back(IdOf(ids, node.p));
            node = nullptr;
        }
        return result;
    }

    std::vector<long> TheirIds(std::size_t q, std::size_t device, const std::unordered_map<const void*, long>& ids)
    {
        // All evaluations share one context object, so the context node must be set before each of
        // them; otherwise a relative query would start from the node of the previous call.
        xctx->node = kQueries[q].relative ? xdevices[device] : reinterpret_cast<xmlNodePtr>(xdoc);
        xmlXPathObjectPtr result = xmlXPathCompiledEval(compiled[q], xctx);
        std::vector<long> out;
        // A missing result or node set counts as an empty selection.
        for (int i = 0; result && result->nodesetval && i < result->nodesetval->nodeNr; ++i)
            out.push_back(IdOf(ids, result->nodesetval->nodeTab[i]));
        xmlXPathFreeObject(result);
        return out;
    }

    // The timed unit of our engine: it includes making the query string, the selection and the
    // release of the list. Asking for the length requests the full number of results, the
    // counterpart of nodeNr in Theirs.
    long Ours(std::size_t q, std::size_t device)
    {
        IXMLDOMNode* context = kQueries[q].relative ? devices[device % devices.size()].p : doc.p;
        CComPtr<IXMLDOMNodeList> list;
        if (FAILED(context->selectNodes(CComBSTR(kQueries[q].ours), &list)))
            std::abort();
        LONG length = 0;
        list->get_length(&length);
        return length;
    }

    // The timed unit of libxml2: evaluation of the expression compiled beforehand and release of
    // its result. The nodes are counted, not visited, as in Ours.
    long Theirs(std::size_t q, std::size_t device)
    {
        xctx->node = kQueries[q].relative ? xdevices[device % xdevices.size()] : reinterpret_cast<xmlNodePtr>(xdoc);
        xmlXPathObjectPtr result = xmlXPathCompiledEval(compiled[q], xctx);
        long n = result && result->nodesetval ? result->nodesetval->nodeNr : 0;
        xmlXPathFreeObject(result);
        return n;
    }
};

// Made at the first call and then shared by all benchmarks. They call it before their timed loop,
// so neither building the trees nor the comparison of results is measured.
Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

// One round: every relative query from every 4th device (450 of 1,800 devices), every global query
// once: 9 * 450 + 6 = 4056 queries at 1,800 devices; the benchmark reports per round.
constexpr std::size_t kStride = 4;

// Calls run with a query number and a device number and returns the sum of the results. The
// benchmarks pass that sum to DoNotOptimize, which keeps the selections from being optimised away.
template <class Run> long Round(Run run)
{
    long total = 0;
    for (std::size_t q = 0; q < std::size(kQueries); ++q) {
        if (kQueries[q].relative)
            for (std::size_t d = 0; d < g_devices; d += kStride)
                total += run(q, d);
        else
            total += run(q, 0);
    }
    return total;
}

long QueriesPerRound()
{
    // Counting 1 per call through the same loops keeps this number right when queries, stride or
    // document size change.
    return Round([](std::size_t, std::size_t) { return 1L; });
}

void BM_OurSelection(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state)
        benchmark::DoNotOptimize(Round([&](std::size_t q, std::size_t d) { return f.Ours(q, d); }));
    // One item is one query, so the reported rate is in queries per second, not rounds.
    state.SetItemsProcessed(state.iterations() * QueriesPerRound());
}

void BM_Libxml2XPath(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state)
        benchmark::DoNotOptimize(Round([&](std::size_t q, std::size_t d) { return f.Theirs(q, d); }));
    state.SetItemsProcessed(state.iterations() * QueriesPerRound());
}

// One query form alone (relative ones from every 4th device), to see where the time goes.
void BM_OurQuery(benchmark::State& state)
{
    Fixture& f = Shared();
    std::size_t q = static_cast<std::size_t>(state.range(0));
    // For a global query the bound is 1 and the body runs once. For a relative one an iteration
    // covers all the sampled devices, so at 1,800 devices its time is that of 450 selections.
    for (auto _ : state)
        for (std::size_t d = 0; d < (kQueries[q].relative ? g_devices : 1); d += kStride)
            benchmark::DoNotOptimize(f.Ours(q, d));
}

void BM_Libxml2Query(benchmark::State& state)
{
    Fixture& f = Shared();
    std::size_t q = static_cast<std::size_t>(state.range(0));
    for (auto _ : state)
        for (std::size_t d = 0; d < (kQueries[q].relative ? g_devices : 1); d += kStride)
            benchmark::DoNotOptimize(f.Theirs(q, d));
}

void BM_LoadDocument(benchmark::State& state)
{
    Fixture& f = Shared();
    // The conversion to wide text happens before the loop and is not timed; creating, loading and
    // releasing the document are.
    std::wstring wide = platform::FromUtf8(f.text);
    CComBSTR text(wide.c_str());
    for (auto _ : state) {
        CComPtr<IXMLDOMDocument2> doc;
        platform::xml::CreateDOMDocument(&doc);
        VARIANT_BOOL ok = VARIANT_FALSE;
        doc->loadXML(text, &ok);
        benchmark::DoNotOptimize(ok);
    }
    // Counts the bytes of the UTF-8 text, not those of the wide string that is loaded.
    state.SetBytesProcessed(state.iterations() * static_cast<long>(f.text.size()));
}

BENCHMARK(BM_OurSelection)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libxml2XPath)->Unit(benchmark::kMillisecond);
// DenseRange includes both ends, so the 15 queries give the names BM_OurQuery/0 to BM_OurQuery/14,
// which main uses to look up the medians.
BENCHMARK(BM_OurQuery)->DenseRange(0, static_cast<int>(std::size(kQueries)) - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Libxml2Query)->DenseRange(0, static_cast<int>(std::size(kQueries)) - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadDocument)->Unit(benchmark::kMillisecond);

// The console's report, and the real time per iteration of every run by benchmark name (one per
// repetition), in seconds.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    explicit RecordingReporter(bool color) : ConsoleReporter(color ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        // Aggregates such as a mean over repetitions also arrive as runs; they are left out so
        // that Median works on single measurements. The accumulated time covers all iterations and
        // is divided by their number, which must not be zero.
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0)
                times[run.benchmark_name()].push_back(run.real_accumulated_time / static_cast<double>(run.iterations));
        ConsoleReporter::ReportRuns(runs);
    }

    // The median of a benchmark's runs; 0 when it did not run.
    double Median(const std::string& name) const
    {
        const auto found = times.find(name);
        if (found == times.end() || found->second.empty())
            return 0.0;
        // Sorts a copy, so the recorded order stays as it was. Three values 3, 1, 2 give the
        // middle one, 2; four values 1, 2, 4, 10 give (2 + 4) / 2 = 3.
        std::vector<double> values = found->second;
        std::sort(values.begin(), values.end());
        const std::size_t n = values.size();
        return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
    }

    std::map<std::string, std::vector<double>> times;
};

// Takes --devices=N out of the arguments; false for a size that is no number from 8 on.
bool TakeDevices(int& argc, char** argv)
{
    const char* const option = "--devices=";
    // Starts at 1 to keep the program name; the arguments that stay are moved forward over those
    // taken out.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], option, std::strlen(option)) != 0) {
            argv[kept++] = argv[i];
            continue;
        }
        char* end = nullptr;
        const long n = std::strtol(argv[i] + std::strlen(option), &end, 10);
        // Refuses trailing characters as in 12x, and an empty value, which reads as 0. Numbers too
        // large for a long are clamped by strtol and fail the upper bound.
        if (!end || *end || n < 8 || n > 1000000) {
            std::fprintf(stderr, "--devices takes a number of devices from 8 to 1000000\n");
            return false;
        }
        g_devices = static_cast<std::size_t>(n);
    }
    argc = kept;
    // Restores the null pointer that ends an argument vector after it has become shorter.
    argv[argc] = nullptr;
    return true;
}

// Colours as the library's own console report has them: --benchmark_color, by default on a
// terminal only.
bool Colored(int argc, char** argv)
{
    const char* const option = "--benchmark_color=";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], option, std::strlen(option)) == 0) {
            const std::string value = argv[i] + std::strlen(option);
            if (value == "true" || value == "yes" || value == "1" || value == "always")
                return true;
            // An explicit auto goes on to later arguments and finally to the terminal test; other
            // values not accepted above turn colour off.
            if (value != "auto")
                return false;
        }
    return isatty(fileno(stdout)) != 0;
}

double Ratio(double ours, double theirs)
{
    // A time of 0 stands for a benchmark that did not run, so there is no ratio to form.
    return theirs > 0.0 ? ours / theirs : 0.0;
}

} // namespace

int main(int argc, char** argv)
{
    // Comes before everything else because the benchmark library would report --devices as
    // unrecognised, and the size must be set before a benchmark builds the shared Fixture.
    if (!TakeDevices(argc, argv))
        return 2;
    // Has to read the arguments before Initialize, which removes the options it recognises from
    // argv.
    const bool color = Colored(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RecordingReporter reporter(color);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (std::size_t q = 0; q < std::size(kQueries); ++q) {
        const double ours = reporter.Median("BM_OurQuery/" + std::to_string(q));
        const double theirs = reporter.Median("BM_Libxml2Query/" + std::to_string(q));
        // A filter on the command line can leave out one engine or a whole query; a line is
        // printed only when both sides were measured. Medians are in seconds, hence the factor 1e6
        // for microseconds.
        if (ours > 0.0 && theirs > 0.0)
            std::printf("devices=%zu query=%zu ours_us=%.1f libxml2_us=%.1f ratio=%.3f\n", g_devices, q, ours * 1e6,
                        theirs * 1e6, Ratio(ours, theirs));
    }
    const double ours = reporter.Median("BM_OurSelection");
    const double theirs = reporter.Median("BM_Libxml2XPath");
    if (ours > 0.0 && theirs > 0.0)
        std::printf("devices=%zu queries=%ld ours_ms=%.3f libxml2_ms=%.3f ratio=%.3f\n", g_devices, QueriesPerRound(),
                    ours * 1e3, theirs * 1e3, Ratio(ours, theirs));
    return 0;
}
