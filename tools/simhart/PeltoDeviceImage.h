// The image of one transmitter of the ZELK PELTO family (manufacturer 107, device type 233,
// revision 2) for the simulated HART device: the device's values as named byte fields, and for each
// command the layout of its request and reply in those fields. Read commands answer from the
// fields; write commands store the request into them and echo it; action commands answer code 0.
// While write_protect is not 0 every write but command 161 answers code 7 and stores nothing.
// The linearisation table is written (182, 184) only in write mode 2 (181), else code 12; mode 1
// after mode 2 makes the written table the active one (ax, ay, active_points_to_use), mode 3 after
// mode 2 drops the edits.
// The state the device methods change: the PIN of the write protection (161 and 162 answer code 9
// for a wrong PIN and store nothing), the fixed loop current (40: code 3 above 23 mA and code 4
// below 3.6 mA with the nearest value fixed, 0 mA leaves the fixed mode and restores the measured
// current), device-variable simulation (79, read back in bit 0x80 of the simread bytes of 54),
// the simulation mode (526) and bit 0x01 of standardized_status_1 while the mode or a simulation
// is on, the clock (89 sets the current date and time with time_set 1), zero (52) and the range
// values from the primary variable (36, 37), drag pointers and hour counter (153), and the
// configuration resets (199), which accept only the codes the test supplies (else code 2).
// Any command can be given response codes and status bits for its next answers. It is written from the device's HART
// layouts, not from the DTM's command classes.
#pragma once

#include "tools/simhart/SimulatedHartDevice.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace simhart {

class CPeltoDeviceImage {
public:
    CPeltoDeviceImage();

    // The answer to one request (data without an extended command's number), or none when the
    // image has no layout for the command. transaction: the layout's transaction number.
    std::optional<SimAnswer> Answer(int command, const std::vector<BYTE>& request, int& transaction);

    // The device answers from this image whenever none of its own table entries matches.
    void InstallOn(CSimulatedHartDevice& device);

    // A field's bytes; throws std::out_of_range for an unknown name.
    std::vector<BYTE> Field(const std::string& name) const;
    // Replaces a field's bytes (the width must stay); throws std::invalid_argument otherwise.
    void SetField(const std::string& name, const std::vector<BYTE>& bytes);

    // The next count answers of the command carry the response code and device status; a code
    // other than 0 stores nothing and answers with the fields as they are, code 0 only adds the
    // status to the ordinary answer.
    void InjectResponse(int command, BYTE responseCode, BYTE deviceStatus = 0, unsigned count = 1);
    // The codes of command 199 the device accepts; none by default.
    void SetResetCodes(const std::vector<WORD>& codes);

private:
    enum class Kind {
        Plain,     // request and reply by their layouts
        Slots,     // command 9 and 33: one reply slot per requested device-variable code
        Points,    // command 183: the points from the requested start, as many as requested
        StatusMap, // commands 523 and 524: nibbles of the status map from the requested start
        Identify,  // commands 11 and 21: identity when the request matches the field
    };
    struct Layout {
        int command;
        int transaction;
        Kind kind;
        std::string request;
        std::string reply;
    };
    using Bytes = std::vector<BYTE>;

    void Define(const std::string& name, const std::wstring& hex);
    void Alias(const std::string& name, const std::string& target);
    Bytes& Ref(const std::string& name);
    // Layout tokens: a field name, in which {0}, {1} stand for the request bytes at those positions;
    // #HH a constant byte; ~N (request) N bytes that are not stored; @N (reply) request byte N.
    // A field name with its placeholders filled from the request.
    static std::string Substitute(const std::string& token, const Bytes& request);
    // Request bytes the layout takes; -1 when a token is unknown.
    int RequestLength(const std::string& layout, const Bytes& request);
    // Stores the request into the fields of the layout.
    void Store(const std::string& layout, const Bytes& request);
    void AppendReply(const std::string& layout, const Bytes& request, Bytes& reply);
    std::optional<SimAnswer> AnswerLocked(int command, const Bytes& request, int& transaction);
    std::optional<SimAnswer> AnswerSpecial(const Layout& layout, const Bytes& request);
    // A request that fits the layout, carried out.
    SimAnswer ExecuteLocked(const Layout& layout, const Bytes& request);
    // The commands whose effect goes beyond storing their request; none for the others.
    std::optional<SimAnswer> MethodCommand(const Layout& layout, const Bytes& request);
    void UpdateSimulationStatus();
    // The response code that refuses a write of the layout (write protection, table write mode).
    std::optional<BYTE> RefuseWrite(const Layout& layout);
    // After command 181 stored the new write mode: opens, activates or drops the written table.
    void ChangeTableMode(BYTE previousMode);
    // Copies the written table into the active one, or back.
    void CopyTable(bool toActive);

    static constexpr int kTableModeCommand = 181;
    static constexpr BYTE kTableWriting = 2;

    mutable std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<Bytes>> m_fields;
    std::vector<Layout> m_layouts;
    struct Injection {
        int command;
        BYTE responseCode;
        BYTE deviceStatus;
        unsigned count;
    };
    std::vector<Injection> m_injections;
    std::vector<WORD> m_resetCodes;
};

} // namespace simhart
