// The device's methods by method id; the store owns them.
#pragma once

#include "platform/com/Types.h"

#include <map>
#include <memory>
#include <vector>

class ICommonServices;
class IMethod;

class CMethodStore {
public:
    explicit CMethodStore(ICommonServices* commonServices);
    CMethodStore(const CMethodStore&) = delete;
    CMethodStore& operator=(const CMethodStore&) = delete;
    virtual ~CMethodStore();

    // Takes ownership and registers the method's name under the id. A method already stored under
    // the id is logged and replaced; it stays alive until the store is destroyed.
    void AddMethod(LONG id, IMethod* method);
    // The method, or null after an error record for an id that is not registered. Never throws.
    IMethod* GetMethod(LONG id) const;
    // Whether a method is stored under the id, without a record.
    bool HasMethod(LONG id) const;

private:
    ICommonServices* m_commonServices;
    std::map<LONG, IMethod*> m_methods;
    std::vector<std::unique_ptr<IMethod>> m_owned;
};
