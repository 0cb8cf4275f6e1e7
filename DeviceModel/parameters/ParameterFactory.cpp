/*
 * Builds parameter objects of a concrete class and hands them over in a fixed order. Where a type
 * code is given, a switch picks the class, and an unknown code leaves before anything is touched.
 * Otherwise the new object goes to the data set through Add, then receives its options or default
 * value, and its name is entered through Register. The returned pointer is for use only: the data
 * set owns the object, so callers must not delete it.
 */
#include "DeviceModel/parameters/ParameterFactory.h"

#include "DeviceModel/parameters/BitEnumParameter.h"
#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "DeviceModel/parameters/DateTimeParameters.h"
#include "DeviceModel/parameters/DoubleParameter.h"
#include "DeviceModel/parameters/EnumParameter.h"
#include "DeviceModel/parameters/FloatParameter.h"
#include "DeviceModel/parameters/HARTIndexArray.h"
#include "DeviceModel/parameters/ImageParameter.h"
#include "DeviceModel/parameters/IndexParameters.h"
#include "DeviceModel/parameters/IntegerParameters.h"
#include "DeviceModel/parameters/SharedTexts.h"
#include "DeviceModel/parameters/StandardCollectionParameter.h"
#include "DeviceModel/parameters/StringParameter.h"
#include "dtmframework/foundation/CommonServices.h"

#include <memory>

// Both pointers are borrowed: the factory releases neither, so they must outlive it. The data set
// must not be null, because Add calls it without a check.
CParameterFactory::CParameterFactory(IVirtualMemory* dataSet, ICommonServices* commonServices)
    : m_dataSet(dataSet), m_commonServices(commonServices)
{
}

// Creators call this with a plain pointer that no smart pointer holds any more, so there is one
// owner at a time.
void CParameterFactory::Add(CParameterBase* parameter, LONG id)
{
    // The data set takes ownership, also of a parameter it cannot enter (it deletes that one).
    m_dataSet->AddParameter(parameter, id);
}

// Does nothing when there are no services or when the services have no lookup, so creating a
// parameter works without a name registry.
void CParameterFactory::Register(LONG id, const CParameterBase& parameter)
{
    // The parameter keeps its name as the shared text already.
    if (m_commonServices != nullptr && m_commonServices->GetLookup() != nullptr) {
        // The name is read back from the parameter and not from the creator's argument, so the
        // registry receives the text the parameter itself holds.
        m_commonServices->GetLookup()->Register(id, parameter.GetName());
    }
}

// Returns string literals, which stay valid for the whole run and must not be freed. Null does not
// mean that the type code is invalid: 50 and 51 are creatable types that have no default format
// here.
const wchar_t* CParameterFactory::DefaultDisplayFormat(LONG typeCode)
{
    switch (typeCode) {
    case 10:
    case 11:
    case 12:
    case 13:
        return L"%u";
    case 18:
    case 19:
    case 20:
    case 21:
        return L"%d";
    default:
        return nullptr;
    }
}

// Given options take precedence over the default format. Type code 11 without options creates a
// CUInt16Parameter with "%u"; type code 51 without options finds no default format, so
// SetDisplayFormat is not called and the object keeps what its constructor set.
CNumericParameter* CParameterFactory::CreateNumericParameter(LONG id, const _bstr_t& name, LONG typeCode,
                                                             std::shared_ptr<const CNumericOptions> options)
{
    // Owns the object until it is released for Add, and is still empty when the switch rejects the
    // type code.
    std::unique_ptr<CNumericParameter> parameter;
    switch (typeCode) {
    case 10:
        parameter = std::make_unique<CUInt8Parameter>(id, name, m_dataSet);
        break;
    case 11:
        parameter = std::make_unique<CUInt16Parameter>(id, name, m_dataSet);
        break;
    case 12:
        parameter = std::make_unique<CUInt24Parameter>(id, name, m_dataSet);
        break;
    case 13:
        parameter = std::make_unique<CUInt32Parameter>(id, name, m_dataSet);
        break;
    case 18:
        parameter = std::make_unique<CInt8Parameter>(id, name, m_dataSet);
        break;
    case 19:
        parameter = std::make_unique<CInt16Parameter>(id, name, m_dataSet);
        break;
    case 20:
        parameter = std::make_unique<CInt24Parameter>(id, name, m_dataSet);
        break;
    case 21:
        parameter = std::make_unique<CInt32Parameter>(id, name, m_dataSet);
        break;
    case 50:
        parameter = std::make_unique<CFloatParameter>(id, name, m_dataSet);
        break;
    case 51:
        parameter = std::make_unique<CDoubleParameter>(id, name, m_dataSet);
        break;
    default:
        // Leaves before Add and Register, so a rejected type code changes neither the data set nor
        // the registry.
        return nullptr;
    }
    // Ownership must be given up before Add. If the smart pointer still held the object, it would
    // delete at the end of the method what the data set owns.
    CNumericParameter* created = parameter.release();
    Add(created, id);
    if (options != nullptr) {
        created->ShareOptions(std::move(options));
    } else if (const wchar_t* displayFormat = DefaultDisplayFormat(typeCode)) {
        created->SetDisplayFormat(displayFormat);
    }
    // A numeric parameter may be nameless: it is added to the data set but gets no registry entry.
    // The other creators make no such test.
    if (name.length() != 0) {
        Register(id, *created);
    }
    return created;
}

// Type codes 60 to 63 select widths of 8, 16, 24 and 32 bits. The name is registered even when it
// is empty, unlike in CreateNumericParameter.
CEnumParameter* CParameterFactory::CreateEnumParameter(LONG id, const _bstr_t& name, LONG typeCode)
{
    std::unique_ptr<CEnumParameter> parameter;
    switch (typeCode) {
    case 60:
        parameter = std::make_unique<CEnum8Parameter>(id, name, m_dataSet);
        break;
    case 61:
        parameter = std::make_unique<CEnum16Parameter>(id, name, m_dataSet);
        break;
    case 62:
        parameter = std::make_unique<CEnum24Parameter>(id, name, m_dataSet);
        break;
    case 63:
        parameter = std::make_unique<CEnum32Parameter>(id, name, m_dataSet);
        break;
    default:
        return nullptr;
    }
    CEnumParameter* created = parameter.release();
    Add(created, id);
    Register(id, *created);
    return created;
}

// The type codes are a numbering of their own: 1 to 4 are accepted here, while 10, valid for
// CreateNumericParameter, returns null. The index array id is passed on unchecked, so nothing here
// tells the caller that no such array exists.
CNumericParameter* CParameterFactory::CreateIndexParameter(LONG id, const _bstr_t& name, LONG typeCode,
                                                           LONG indexArrayId)
{
    std::unique_ptr<CNumericParameter> parameter;
    switch (typeCode) {
    case 1:
        // These constructors take the data set first, whereas the plain integer and enumeration
        // classes take it last.
        parameter = std::make_unique<CIndex8Parameter>(m_dataSet, id, name, indexArrayId);
        break;
    case 2:
        parameter = std::make_unique<CIndex16Parameter>(m_dataSet, id, name, indexArrayId);
        break;
    case 3:
        parameter = std::make_unique<CIndex24Parameter>(m_dataSet, id, name, indexArrayId);
        break;
    case 4:
        parameter = std::make_unique<CIndex32Parameter>(m_dataSet, id, name, indexArrayId);
        break;
    default:
        return nullptr;
    }
    CNumericParameter* created = parameter.release();
    Add(created, id);
    Register(id, *created);
    return created;
}

CImageParameter* CParameterFactory::CreateImageParameter(LONG id, const _bstr_t& name, const _bstr_t& imagePath,
                                                         LONG actionId)
{
    // The path and action id are set while the smart pointer still owns the image, so an exception
    // from either call frees it and the data set never sees a half-prepared image.
    auto parameter = std::make_unique<CImageParameter>(m_dataSet, id, name);
    parameter->SetImagePath(imagePath);
    // Only -1 means "not given"; 0 and other negative ids are passed on as they are.
    if (actionId != -1) {
        parameter->SetActionId(actionId);
    }
    CImageParameter* created = parameter.release();
    Add(created, id);
    Register(id, *created);
    return created;
}

CHARTIndexArray* CParameterFactory::CreateIndexArray(LONG id, const _bstr_t& name)
{
    // No smart pointer is needed, because nothing that could throw stands between the construction
    // and Add.
    auto* created = new CHARTIndexArray(id, name, m_dataSet);
    Add(created, id);
    Register(id, *created);
    return created;
}

CStandardCollectionParameter* CParameterFactory::CreateCollection(LONG id, const _bstr_t& name)
{
    // The kind is fixed here, so callers cannot create a collection of another kind through this
    // method.
    auto* created = new CStandardCollectionParameter(id, name, PARAMETER_KIND_STANDARD_COLLECTION, m_dataSet);
    Add(created, id);
    Register(id, *created);
    return created;
}

// Works like CreateEnumParameter with its own range of type codes: 70 to 73 for 8, 16, 24 and 32
// bits. A plain enumeration code such as 60 returns null here.
CBitEnumParameter* CParameterFactory::CreateBitEnumParameter(LONG id, const _bstr_t& name, LONG typeCode)
{
    std::unique_ptr<CBitEnumParameter> parameter;
    switch (typeCode) {
    case 70:
        parameter = std::make_unique<CBitEnum8Parameter>(id, name, m_dataSet);
        break;
    case 71:
        parameter = std::make_unique<CBitEnum16Parameter>(id, name, m_dataSet);
        break;
    case 72:
        parameter = std::make_unique<CBitEnum24Parameter>(id, name, m_dataSet);
        break;
    case 73:
        parameter = std::make_unique<CBitEnum32Parameter>(id, name, m_dataSet);
        break;
    default:
        return nullptr;
    }
    CBitEnumParameter* created = parameter.release();
    Add(created, id);
    Register(id, *created);
    return created;
}

// The length goes to the constructor unchecked, zero included, and its unit depends on the type
// code: 16 means 16 characters for type code 81 but 16 bits for 82.
CStringParameter* CParameterFactory::CreateStringParameter(LONG id, const _bstr_t& name, LONG typeCode, DWORD length)
{
    std::unique_ptr<CStringParameter> parameter;
    switch (typeCode) {
    case 80:
        parameter = std::make_unique<CStringPackedAsciiParameter>(m_dataSet, id, name, length);
        break;
    case 81:
        parameter = std::make_unique<CStringAsciiParameter>(m_dataSet, id, name, length);
        break;
    case 82:
        parameter = std::make_unique<CStringBitStringParameter>(m_dataSet, id, name, length);
        break;
    case 83:
        parameter = std::make_unique<COctetStringParameter>(m_dataSet, id, name, length);
        break;
    default:
        return nullptr;
    }
    CStringParameter* created = parameter.release();
    Add(created, id);
    // Applied to the parameter just created, which the data set keeps even when it did not
    // register it (a method's local variable whose name is taken), so that the default never
    // overwrites another parameter registered under the id.
    created->ApplyDefaultValue();
    // An octet string is created, added and given its default like the other three types; only the
    // registry entry is left out.
    if (typeCode != 83) {
        Register(id, *created);
    }
    return created;
}

// Takes no type code, so there is no rejecting path and no null result. The caller sees the object
// only as a CPrimitiveParameter.
CPrimitiveParameter* CParameterFactory::CreateDateParameter(LONG id, const _bstr_t& name)
{
    auto* created = new CDateParameter(m_dataSet, id, name);
    Add(created, id);
    created->ApplyDefaultValue();
    Register(id, *created);
    return created;
}

CPrimitiveParameter* CParameterFactory::CreateHartTimeParameter(LONG id, const _bstr_t& name)
{
    auto* created = new CHartTimeParameter(m_dataSet, id, name);
    Add(created, id);
    // Works on the object just created and does not look it up by id, for the reason given in
    // CreateStringParameter.
    created->ApplyDefaultValue();
    Register(id, *created);
    return created;
}
