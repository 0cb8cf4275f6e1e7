// The one place where typed parameters are made: given an id, a name and a type code it constructs
// the class, hands it to the data set (which owns it) and enters the name in the name registry.
// A type code the operation does not accept creates nothing and returns null.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Types.h"

#include <memory>

class CBitEnumParameter;
class CEnumParameter;
class CHARTIndexArray;
class CImageParameter;
class CNumericOptions;
class CNumericParameter;
class CParameterBase;
class CPrimitiveParameter;
class CStringParameter;
class CStandardCollectionParameter;
class ICommonServices;
class IVirtualMemory;

class CParameterFactory {
public:
    // commonServices may be null: then no names are registered.
    CParameterFactory(IVirtualMemory* dataSet, ICommonServices* commonServices);
    CParameterFactory(const CParameterFactory&) = delete;
    CParameterFactory& operator=(const CParameterFactory&) = delete;
    virtual ~CParameterFactory() = default;

    // 10 to 13 and 18 to 21 (integers, display format "%u" or "%d"), 50 float, 51 double. Given
    // options are shared (CNumericParameter::ShareOptions) in place of the type's display format.
    CNumericParameter* CreateNumericParameter(LONG id, const _bstr_t& name, LONG typeCode,
                                              std::shared_ptr<const CNumericOptions> options = nullptr);
    // The display format a numeric parameter of the type code starts with; null for none.
    static const wchar_t* DefaultDisplayFormat(LONG typeCode);
    // 60 to 63.
    CEnumParameter* CreateEnumParameter(LONG id, const _bstr_t& name, LONG typeCode);
    // 70 to 73.
    CBitEnumParameter* CreateBitEnumParameter(LONG id, const _bstr_t& name, LONG typeCode);
    // 80 packed ASCII, 81 ASCII, 82 bit string, 83 octet string (not entered in the name registry);
    // the length in characters, bits or bytes. The default text is applied.
    CStringParameter* CreateStringParameter(LONG id, const _bstr_t& name, LONG typeCode, DWORD length);
    // Created with their default value applied (2000-01-01, 00:00:00).
    CPrimitiveParameter* CreateDateParameter(LONG id, const _bstr_t& name);
    CPrimitiveParameter* CreateHartTimeParameter(LONG id, const _bstr_t& name);
    // 1 to 4 select the 8, 16, 24 and 32-bit index parameters (value types 40 to 43).
    CNumericParameter* CreateIndexParameter(LONG id, const _bstr_t& name, LONG typeCode, LONG indexArrayId);
    // An action id of -1 leaves the image's own default.
    CImageParameter* CreateImageParameter(LONG id, const _bstr_t& name, const _bstr_t& imagePath, LONG actionId);
    CHARTIndexArray* CreateIndexArray(LONG id, const _bstr_t& name);
    CStandardCollectionParameter* CreateCollection(LONG id, const _bstr_t& name);

private:
    // Hands the parameter to the data set, which owns it from then on.
    void Add(CParameterBase* parameter, LONG id);
    // Enters the parameter's name under the id in the name registry.
    void Register(LONG id, const CParameterBase& parameter);

    IVirtualMemory* m_dataSet;
    ICommonServices* m_commonServices;
};
