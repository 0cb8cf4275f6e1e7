// Holds every command of the device under its command number and registers the command names with
// the device model's name lookup. The commands of the device's table are made once and shared by the
// stores of every device model: a store refers to the one list until it changes it, and a command is
// copied for the store that changes it (EditCommand), so that no change reaches another store.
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

    using Commands = std::map<int, std::shared_ptr<CCommand>>;

    // Takes ownership and answers true; when the key is taken, nothing changes, the command stays
    // the caller's and the answer is false.
    virtual bool AddCommand(CCommand* command, int key);
    // The command for reading: it may be shared with other stores and is not to be changed.
    virtual CCommand* GetCommand(int key) const;
    // The command for a change of this store's own: a shared command is replaced by a copy first.
    // Null when there is no command under the key.
    CCommand* EditCommand(int key);
    virtual void RemoveCommand(int key);
    // Refers to a list of commands that is never changed once made (registering their names) and
    // answers true, when the store holds no command yet; otherwise nothing changes and the answer
    // is false.
    bool ShareCommands(std::shared_ptr<const Commands> commands);

    // The id under which a command's name is registered: key + 30000 for keys up to 29998 (read as
    // unsigned), the key itself otherwise.
    static int CommandNameId(int key);

private:
    // The list to change: the shared one is copied first.
    Commands& OwnList();
    void RegisterName(const CCommand& command, int key);

    // Null while the store holds no command.
    std::shared_ptr<const Commands> m_commands;
    // Whether m_commands is this store's own list rather than a shared one.
    bool m_ownList = false;
    ICommonServices* m_pCommonServices;
};
