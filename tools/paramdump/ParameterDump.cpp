/*
 * Writes each object of a data set as one XML element, in the order of the data set's id list.
 * DumpDataSet finds the kind of each object by dynamic casts and passes it to the matching Dump
 * function. These build their output with Element, whose constructor opens a tag and whose
 * destructor closes it, so the scope of an Element variable is the extent of the XML element. All
 * of them share one stream, and an element's attributes must be written before its first child.
 */
#include "tools/paramdump/ParameterDump.h"

#include "tools/common/XmlText.h"

#include "DeviceModel/parameters/BitEnumParameter.h"
#include "DeviceModel/parameters/DateTimeParameters.h"
#include "DeviceModel/parameters/EnumParameter.h"
#include "DeviceModel/parameters/HARTIndexArray.h"
#include "DeviceModel/parameters/ImageParameter.h"
#include "DeviceModel/parameters/IndexParameter.h"
#include "DeviceModel/parameters/NumericParameter.h"
#include "DeviceModel/parameters/StandardCollectionParameter.h"
#include "DeviceModel/parameters/StringParameter.h"
#include "DeviceModel/parameters/VirtualMemory.h"
#include "dtmframework/foundation/LogSecret.h"

#include <cstdio>
#include <cxxabi.h>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <typeinfo>

namespace {

std::string Escape(const std::string& text)
{
    return XmlEscape(text);
}

// 17 significant digits are enough to get the same double back, so two values that differ also
// differ in the dump. The price is that 0.1 appears as 0.10000000000000001. The longest such text
// has 24 characters and fits the buffer.
std::string Number(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// Gives the class of the object itself, not of the reference, because typeid looks at the dynamic
// type of a polymorphic object. The raw name is demangled, for example from "17CNumericParameter"
// to "CNumericParameter"; if that fails, the raw name is returned.
template <typename T> std::string ClassName(const T& object)
{
    const char* mangled = typeid(object).name();
    int status = 0;
    // The demangler allocates its result with malloc, so it has to be released with free and not
    // with delete.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    return status == 0 && demangled ? demangled.get() : mangled;
}

// Writes one element: attributes in the order added, then children or "/>".
class Element {
public:
    // The name is kept as a pointer for the end tag, so it must outlive the element; the callers
    // pass string literals. Each depth indents by two spaces.
    Element(std::ostringstream& out, int depth, const char* name) : m_out(out), m_depth(depth), m_name(name)
    {
        m_out << std::string(static_cast<size_t>(depth) * 2, ' ') << '<' << name;
    }
    // Only before the first child: an attribute after it would land in the element's content.
    Element& Attribute(const char* name, const std::string& value)
    {
        // After the first child the start tag is already closed, so a wrong order in a Dump
        // function stops the dump instead of giving broken XML.
        if (m_open) {
            throw std::logic_error(std::string("Attribute ") + name + " after the first child of " + m_name);
        }
        // Escaping happens here for every value, so callers pass plain text; text escaped
        // beforehand would be escaped twice.
        m_out << ' ' << name << "=\"" << Escape(value) << '"';
        return *this;
    }
    Element& Attribute(const char* name, const _bstr_t& value) { return Attribute(name, value.utf8()); }
    // An int or bool converts to this overload. So would a double, losing its fraction, which is
    // why callers turn doubles into text with Number first.
    Element& Attribute(const char* name, long long value) { return Attribute(name, std::to_string(value)); }
    // Ends the start tag before the first child.
    std::ostringstream& Child()
    {
        if (!m_open) {
            m_out << ">\n";
            m_open = true;
        }
        return m_out;
    }
    // Closes with an end tag if a child was begun, otherwise with "/>". A temporary Element is
    // closed at the end of its statement, a named one at the end of its block.
    ~Element()
    {
        if (m_open) {
            m_out << std::string(static_cast<size_t>(m_depth) * 2, ' ') << "</" << m_name << ">\n";
        } else {
            m_out << "/>\n";
        }
    }

private:
    std::ostringstream& m_out;
    int m_depth;
    const char* m_name;
    // True once the start tag has been ended; it decides both whether attributes are still
    // accepted and how the element is closed.
    bool m_open = false;
};

// Shows the stored bytes, two digits each with the high half first, so 0x4F gives "4F".
// Unprintable characters and padding stay visible this way. Without data or with size 0 the text
// is empty.
std::string HexBytes(CPrimitiveParameter& parameter)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    const BYTE* data = parameter.GetData();
    const DWORD size = parameter.GetSize();
    for (DWORD i = 0; i < size && data != nullptr; ++i) {
        text += digits[data[i] >> 4];
        text += digits[data[i] & 0x0F];
    }
    return text;
}

// Strings, dates and HART times are tested before the general case, which would push their value
// through a double. A parameter of another class without a value wrapper gives an empty value.
std::string ValueText(CPrimitiveParameter& parameter)
{
    std::string value;
    CValueWrapper* wrapper = parameter.GetValueWrapper();
    if (dynamic_cast<CStringParameter*>(&parameter) != nullptr) {
        value = HexBytes(parameter);
    } else if (dynamic_cast<CDateParameter*>(&parameter) != nullptr) {
        value = parameter.GetEngineeringValue().utf8();
    } else if (dynamic_cast<CHartTimeParameter*>(&parameter) != nullptr) {
        value = std::to_string(wrapper->GetHartTime());
    } else if (wrapper != nullptr) {
        value = Number(wrapper->GetDouble());
    }
    // Masking is the last step and covers every branch above, so a new value form must also pass
    // through here before it is returned.
    return MaskSecret(_bstr_t(value.c_str()), parameter.IsSecret()).utf8();
}

// Serves both enumerations and bit enumerations, which hold the same kind of list; the caller
// supplies the tag and the name of the key attribute, "value" or "mask".
void DumpEntries(Element& element, const CPossibleEnumValueList::Values& entries, const char* tag,
                 const char* valueName)
{
    for (const auto& entry : entries) {
        // Lives for one pass of the loop, so each entry is closed before the next one begins.
        Element child(element.Child(), 2, tag);
        child.Attribute(valueName, static_cast<long long>(entry.GetValue()))
            .Attribute("description", entry.GetDescriptionKey())
            .Attribute("help", entry.GetHelpKey())
            .Attribute("statusClass", static_cast<long long>(entry.GetStatusClass()));
        if (entry.IsDescriptionText()) {
            child.Attribute("descriptionIsText", 1);
        }
    }
}

// Works in a fixed order: common attributes, then those of the particular class with its ranges or
// entries, then the children that any parameter can have. Attributes added after the
// class-specific part would throw as soon as a range or an entry has been written.
void DumpPrimitive(std::ostringstream& out, CPrimitiveParameter& parameter)
{
    Element element(out, 1, "Parameter");
    element.Attribute("id", static_cast<long long>(parameter.GetId()))
        .Attribute("name", parameter.GetName())
        .Attribute("class", ClassName(parameter))
        .Attribute("valueType", static_cast<long long>(parameter.GetValueType()))
        .Attribute("byteLength", static_cast<long long>(parameter.GetSize()))
        .Attribute("label", parameter.GetLabel())
        .Attribute("help", parameter.GetHelp())
        .Attribute("visible", parameter.IsVisible() ? 1 : 0)
        .Attribute("handling", static_cast<long long>(parameter.GetHandling()))
        .Attribute("deviceParameter", parameter.IsDeviceParameter() ? 1 : 0)
        .Attribute("dynamic", parameter.IsDynamic() ? 1 : 0)
        .Attribute("constantUnit", parameter.GetConstantUnit())
        .Attribute("signalType", static_cast<long long>(parameter.GetSignalType()))
        .Attribute("alignment", static_cast<long long>(parameter.GetParameterAlignment()))
        .Attribute("secret", parameter.IsSecret() ? 1 : 0)
        .Attribute("value", ValueText(parameter));
    if (parameter.GetUnitParameter() != nullptr) {
        element.Attribute("unitParameter", static_cast<long long>(parameter.GetUnitParameter()->GetId()));
    }
    // The first matching class wins, and a parameter that matches none of them keeps just the
    // common attributes and children.
    if (auto* numeric = dynamic_cast<CNumericParameter*>(&parameter)) {
        const CNumericOptions& options = numeric->GetOptions();
        element.Attribute("displayFormat", options.GetDisplayFormat())
            .Attribute("editFormat", options.GetEditFormat())
            .Attribute("default", Number(options.GetDefaultValue()))
            .Attribute("scale", Number(options.GetScale()));
        // Has to stand before the ranges, since they are children and end the start tag.
        if (auto* index = dynamic_cast<IIndexParameter*>(&parameter)) {
            element.Attribute("indexArray", static_cast<long long>(index->GetIndexArray()));
        }
        // The ranges form a linked list; without any the loop does not run and no Range is
        // written.
        for (const CNumericRange* range = options.GetRanges(); range != nullptr; range = range->GetNext()) {
            Element(element.Child(), 2, "Range")
                .Attribute("minimum", Number(range->GetMinimum()))
                .Attribute("maximum", Number(range->GetMaximum()));
        }
    } else if (auto* enumeration = dynamic_cast<CEnumParameter*>(&parameter)) {
        // A missing default is written as "none", which keeps it apart from a default of 0.
        element
            .Attribute("default", enumeration->HasDefaultValue() ? std::to_string(enumeration->GetDefaultValue())
                                                                 : std::string("none"))
            .Attribute("controlStyle", static_cast<long long>(enumeration->GetPresentation()))
            .Attribute("horizontal", enumeration->IsOptionLayoutHorizontal() ? 1 : 0)
            .Attribute("itemsPerLine", static_cast<long long>(enumeration->GetItemsPerLine()));
        DumpEntries(element, enumeration->GetPossibleValues(), "Entry", "value");
    } else if (auto* bits = dynamic_cast<CBitEnumParameter*>(&parameter)) {
        element
            .Attribute("default",
                       bits->HasDefaultValue() ? std::to_string(bits->GetDefaultValue()) : std::string("none"))
            .Attribute("controlStyle", static_cast<long long>(bits->GetPresentation()));
        DumpEntries(element, bits->GetBits(), "Bit", "mask");
    } else if (auto* text = dynamic_cast<CStringParameter*>(&parameter)) {
        element.Attribute("length", static_cast<long long>(text->GetLength()))
            .Attribute("password", text->IsPassword() ? 1 : 0);
    }
    for (const auto& [context, label] : parameter.GetContextLabels()) {
        Element(element.Child(), 2, "ContextLabel")
            .Attribute("context", static_cast<long long>(context))
            .Attribute("label", label);
    }
    for (CPrimitiveParameter* dependent : parameter.GetDependentParameters()) {
        // A null dependent is written with id 0, so the number and order of the dependents stay
        // visible.
        Element(element.Child(), 2, "Dependent")
            .Attribute("id", static_cast<long long>(dependent != nullptr ? dependent->GetId() : 0));
    }
    // The map's operations are left out; the method id alone is written.
    for (const auto& [methodId, operations] : parameter.GetPostEditActions()) {
        Element(element.Child(), 2, "PostEditAction").Attribute("method", static_cast<long long>(methodId));
    }
    for (const auto& updater : parameter.GetUpdaters()) {
        Element(element.Child(), 2, "Updater").Attribute("class", updater ? ClassName(*updater) : "null");
    }
}

// A record member or an array element: its key, kind, parameter and keys; a reference also the index it
// refers through.
template <typename Link>
void DumpLink(Element& parent, const char* tag, const char* keyName, LONG key, const Link& link)
{
    // The names change on the way out: m_name becomes the description and m_label the help. Record
    // members and array elements share these fields, which is why one template serves both.
    Element child(parent.Child(), 2, tag);
    child.Attribute(keyName, static_cast<long long>(key))
        .Attribute("kind", static_cast<long long>(link.m_kind))
        .Attribute("parameter", static_cast<long long>(link.m_parameterId))
        .Attribute("description", link.m_name)
        .Attribute("help", link.m_label);
    // A plain link names its parameter directly and has no index to show.
    if (link.m_kind != PARAMETER_KIND_PRIMITIVE) {
        child.Attribute("referenceIndex", static_cast<long long>(link.m_reference.m_value))
            .Attribute("referenceIndexFromParameter", static_cast<long long>(link.m_reference.m_fromParameter));
    }
}

void DumpRecord(std::ostringstream& out, CStandardCollectionParameter& record)
{
    Element element(out, 1, "Record");
    element.Attribute("id", static_cast<long long>(record.GetId()))
        .Attribute("name", record.GetName())
        .Attribute("class", ClassName(record));
    for (const auto& [memberId, member] : record.GetMembers()) {
        DumpLink(element, "Member", "id", memberId, member);
    }
}

void DumpIndexArray(std::ostringstream& out, CHARTIndexArray& array)
{
    Element element(out, 1, "IndexArray");
    element.Attribute("id", static_cast<long long>(array.GetId()))
        .Attribute("name", array.GetName())
        .Attribute("class", ClassName(array))
        .Attribute("elementSize", static_cast<long long>(array.GetSize()));
    // Elements come in the order the array holds them and carry their own index, so gaps in the
    // numbering remain visible.
    for (const ArrayElement& item : array.GetElements()) {
        DumpLink(element, "Element", "index", item.m_index, item);
    }
}

void DumpImage(std::ostringstream& out, CImageParameter& image)
{
    // The whole element is one statement: the temporary is closed with "/>" at its end.
    Element(out, 1, "Image")
        .Attribute("id", static_cast<long long>(image.GetId()))
        .Attribute("name", image.GetName())
        .Attribute("class", ClassName(image))
        .Attribute("path", image.GetImagePath())
        .Attribute("action", static_cast<long long>(image.GetActionId()))
        // The keys as stored: an image refuses to give them as texts of a value.
        .Attribute("label", image.CParameterBase::GetLabel())
        .Attribute("help", image.CParameterBase::GetHelp())
        .Attribute("deviceParameter", image.IsDeviceParameter() ? 1 : 0);
}

} // namespace

// The number of objects comes from the id list, and every id in it gives one element, so the count
// and the children agree even when a lookup yields null.
std::string DumpDataSet(IVirtualMemory& dataSet)
{
    const ParameterIdList ids = dataSet.GetParameterIds();
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    {
        // The inner block ends before the text is read, because the end tag is written by this
        // element's destructor.
        Element root(out, 0, "ParameterDump");
        root.Attribute("dataSet", dataSet.GetName()).Attribute("objects", static_cast<long long>(ids.size()));
        // The Dump functions write to the stream directly and not through the root, so its start
        // tag is ended here. Without this call the first object would land inside the tag. An
        // empty data set therefore still gets a start and an end tag.
        root.Child();
        for (LONG id : ids) {
            CParameterBase* object = dataSet.LookupParameter(id);
            if (auto* primitive = dynamic_cast<CPrimitiveParameter*>(object)) {
                DumpPrimitive(out, *primitive);
            } else if (auto* record = dynamic_cast<CStandardCollectionParameter*>(object)) {
                DumpRecord(out, *record);
            } else if (auto* array = dynamic_cast<CHARTIndexArray*>(object)) {
                DumpIndexArray(out, *array);
            } else if (auto* image = dynamic_cast<CImageParameter*>(object)) {
                DumpImage(out, *image);
            } else {
                // Keeps an object of any other class in the dump with its id and kind; an id
                // without an object gets kind 0.
                Element(out, 1, "Object")
                    .Attribute("id", static_cast<long long>(id))
                    .Attribute("kind", static_cast<long long>(object != nullptr ? object->GetKind() : 0));
            }
        }
    }
    return out.str();
}
