/*
 * Picks a range validator for a control from its XML description and hands it over as a new
 * object. CreateValidator finds the Validator child, reads its limits and step together with
 * attributes of the parent element, and calls one of the static Create functions according to the
 * type name and, for plain integers, the edit format and value type. The limit texts are parsed
 * inside the validators' constructors, so a bad limit surfaces as an exception during creation and
 * ends as null in CreateValidator. Type names not listed here go to the fallback factory, if there
 * is one.
 */
#include "uiframework/editmodel/ValidatorFactory.h"

#include "dtmframework/foundation/StringUtilities.h"
#include "uiframework/editmodel/CustomValidatorFactory.h"
#include "uiframework/editmodel/ValidatorNumericRange.h"
#include "uiframework/editmodel/ValidatorNumericRangeDouble.h"
#include "uiframework/shell/UIHelpers.h"

#include <new>

CValidatorFactory& CValidatorFactory::Instance()
{
    static CValidatorFactory factory;
    return factory;
}

IValidator* CValidatorFactory::CreateValidator(IXMLDOMNode* controlData, ITextResource* textResource,
                                               ICustomValidatorFactory* fallback)
{
    try {
        if (!controlData)
            return nullptr;
        CComPtr<IXMLDOMNode> validator;
        // A path without a match gives S_FALSE and a null node, which FAILED does not catch, so
        // the pointer is tested as well.
        if (FAILED(controlData->selectSingleNode(_bstr_t(L"./Validator").GetBSTR(), &validator)) || !validator)
            return nullptr;
        const _bstr_t type = GetNodeValueByXPath(validator, L"./@type", L"");
        const _bstr_t minimum = GetNodeValueByXPath(validator, L"./@min", L"");
        const _bstr_t maximum = GetNodeValueByXPath(validator, L"./@max", L"");
        const _bstr_t step = GetNodeValueByXPath(validator, L"./@step", L"");
        // The path climbs to the parent: the edit format, like the value type below, belongs to
        // the control's element, not to the Validator element.
        const _bstr_t editFormat = GetNodeValueByXPath(validator, L"../@editFormat", L"");

        if (type == L"numericRange") {
            const _bstr_t valueType = GetNodeValueByXPath(validator, L"../@valueType", L"");
            // The binary format is tested before the value type and wins over it. With "%b" and
            // "EUInt8", a typed "101" is read in base 2 as 5 and compared with the limits as 5.
            if (editFormat == L"%b")
                return CreateNumericRangeBase2(textResource, minimum, maximum);
            // One prefix covers all unsigned widths: "EUInt8" and "EUInt32" both get the 64-bit
            // unsigned validator, and their real bounds must come from min and max. "EInt16" or a
            // missing value type gets the signed one.
            if (CStringUtilities::StartsWith(valueType, L"EUInt"))
                return CreateNumericRangeUnsigned(textResource, minimum, maximum, step);
            return CreateNumericRange(textResource, minimum, maximum, step);
        }
        if (type == L"numericRange_double")
            return CreateNumericRangeDouble(textResource, minimum, maximum);
        if (type == L"numericRange_Hexa" || type == L"numericRange_hex")
            return CreateNumericRangeBase16(textResource, minimum, maximum);
        if (type == L"numericRange_bin")
            return CreateNumericRangeBase2(textResource, minimum, maximum);
        return fallback ? fallback->CreateValidator(controlData, textResource) : nullptr;
    } catch (...) {
        // A limit that is no number, a failing document call: the control then checks nothing.
        return nullptr;
    }
}

IValidator* CValidatorFactory::CreateNumericRange(ITextResource* textResource, const _bstr_t& minimum,
                                                  const _bstr_t& maximum, const _bstr_t& step)
{
    // The nothrow form turns a failed allocation into null but does not hold back what the
    // constructor throws. A direct caller of these static functions must therefore handle the
    // exception of a limit that is no number.
    return new (std::nothrow) CValidatorNumericRange(textResource, minimum, maximum, step);
}

IValidator* CValidatorFactory::CreateNumericRangeUnsigned(ITextResource* textResource, const _bstr_t& minimum,
                                                          const _bstr_t& maximum, const _bstr_t& step)
{
    return new (std::nothrow) CValidatorNumericRangeUnsigned(textResource, minimum, maximum, step);
}

IValidator* CValidatorFactory::CreateNumericRangeBase2(ITextResource* textResource, const _bstr_t& minimum,
                                                       const _bstr_t& maximum)
{
    return new (std::nothrow) CValidatorNumericRangeBase2(textResource, minimum, maximum);
}

IValidator* CValidatorFactory::CreateNumericRangeBase16(ITextResource* textResource, const _bstr_t& minimum,
                                                        const _bstr_t& maximum)
{
    return new (std::nothrow) CValidatorNumericRangeBase16(textResource, minimum, maximum);
}

IValidator* CValidatorFactory::CreateNumericRangeDouble(ITextResource* textResource, const _bstr_t& minimum,
                                                        const _bstr_t& maximum)
{
    // The empty number format makes the validator print its limits with "%g".
    return new (std::nothrow) CValidatorNumericRange_double(textResource, minimum, maximum, L"");
}
