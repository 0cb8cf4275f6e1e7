// The second base of the built-ins whose texts show the current values of variables:
// ExpandMessage replaces references such as %{0} (entry 0 of the method's list of parameter ids)
// or %{count} (the method-local variable "count") by the values' texts.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Types.h"

#include <exception>
#include <vector>

class CMethodEnvironment;
class ILocalVariableAccess;
class IVirtualMemory;

// The parameter ids a method passes with a text; %{n} names entry n.
using VariableIdList = std::vector<LONG>;

// A text whose references cannot be expanded.
class invalid_message_exception : public std::exception {
public:
    const char* what() const noexcept override { return "Input message is invalid!"; }
};

class CBuiltInEmbedVarBase {
public:
    // Nothing is owned. dataSet: the run's data set, in which numbered references are looked up
    // (null: the environment's online data set); ids may be null for a text without numbered
    // references.
    CBuiltInEmbedVarBase(CMethodEnvironment* environment, ILocalVariableAccess* localVariables,
                         const VariableIdList* variableIds, IVirtualMemory* dataSet);
    virtual ~CBuiltInEmbedVarBase();
    CBuiltInEmbedVarBase(const CBuiltInEmbedVarBase&) = delete;
    CBuiltInEmbedVarBase& operator=(const CBuiltInEmbedVarBase&) = delete;

    // References have the form %fmt{key}; fmt is ignored (values show in their standard text). A
    // key that is an unsigned decimal number names an entry of the id list, any other key a local
    // variable. Enumerations show the language text of their value's description, secret values
    // the mask text. A '%' without '{', a '{' without '}' and a '%' whose fmt holds a '%' stay text.
    // Raises CBaseException 528 for a numbered reference without environment, and
    // invalid_message_exception for a number beyond the list, a parameter or a local variable
    // that cannot be found or shown.
    _bstr_t ExpandMessage(const _bstr_t& message) const;

protected:
    CMethodEnvironment* m_pEnvironment;
    ILocalVariableAccess* m_pLocalVariables;
    const VariableIdList* m_pVariableIds;
    IVirtualMemory* m_pDataSet;

private:
    _bstr_t NumberedValue(unsigned long index) const;
    _bstr_t LocalValue(const _bstr_t& name) const;
};
