// Turns the Validator element of a parameter's ControlData into one of the numeric-range validators.
#pragma once

#include "platform/xml/XmlDom.h"

class ICustomValidatorFactory;
class ITextResource;
class IValidator;

class CValidatorFactory {
public:
    virtual ~CValidatorFactory() = default;
    static CValidatorFactory& Instance();

    // A new validator owned by the caller, or null: without a Validator element, for a limit that is
    // no number or any other failure, and for a type it does not know when no fallback is given (the
    // fallback's answer otherwise). The type names are compared exactly, case included.
    IValidator* CreateValidator(IXMLDOMNode* controlData, ITextResource* textResource,
                                ICustomValidatorFactory* fallback);

    static IValidator* CreateNumericRange(ITextResource* textResource, const _bstr_t& minimum, const _bstr_t& maximum,
                                          const _bstr_t& step);
    static IValidator* CreateNumericRangeUnsigned(ITextResource* textResource, const _bstr_t& minimum,
                                                  const _bstr_t& maximum, const _bstr_t& step);
    static IValidator* CreateNumericRangeBase2(ITextResource* textResource, const _bstr_t& minimum,
                                               const _bstr_t& maximum);
    static IValidator* CreateNumericRangeBase16(ITextResource* textResource, const _bstr_t& minimum,
                                                const _bstr_t& maximum);
    static IValidator* CreateNumericRangeDouble(ITextResource* textResource, const _bstr_t& minimum,
                                                const _bstr_t& maximum);

private:
    CValidatorFactory() = default;
};
