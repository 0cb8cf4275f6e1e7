// Owns every command of the device under its command number and registers the command names with
// the device model's name lookup.
#pragma once

#include "DeviceModel/commands/Command.h"

#include <map>
#include <memory>

class ICommonServices;

class CCommandStore {
public:
    explicit CCommandStore(ICommonServices* commonServices);
    CCommandStore(const CCommandStore&) = delete;
    CCommandStore& operator=(const CCommandStore&) = delete;
    virtual ~CCommandStore();

    // Takes ownership and answers true; when the key is taken, nothing changes, the command stays
    // the caller's and the answer is false.
    virtual bool AddCommand(CCommand* command, int key);
    virtual CCommand* GetCommand(int key) const;
    virtual void RemoveCommand(int key);

    // The id under which a command's name is registered: key + 30000 for keys up to 29998 (read as
    // unsigned), the key itself otherwise.
    static int CommandNameId(int key);

private:
    std::map<int, std::unique_ptr<CCommand>> m_commands;
    ICommonServices* m_pCommonServices;
};
