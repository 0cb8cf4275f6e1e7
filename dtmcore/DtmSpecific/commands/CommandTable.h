// The form of the device's HART command table: one entry per command with its transactions, each
// transaction with its request and reply items, its selection entries and its data byte counts, and
// the command's response codes. Items, selections and codes are short texts in the notation below;
// CCommandTableBuilder checks the whole table against the data set and builds the command model.
//
// Items (separated by blanks):
//   p            the whole value of parameter p (width and byte order from its definition)
//   p&0xMM       the bits of p under the mask; consecutive masked items share their bytes
//   #v           a constant byte v (decimal)
//   A[s][s]...   the element of composite A by an index path: [=p] the current value of p, [n] n
//   A[..]&0xMM   the same under a mask
//   pairs(a,b)   for k = a, a+2, ..., b: (k+1)&0xF0 k&0x0F
// Selection: "reads" or "writes", then entries: p, p(q=n) (with index parameter q preset to n), or
//   * for every parameter item of the reply (reads) or of the request (writes). Empty: none.
// Response codes (separated by blanks): n (the usual key of code n), a-b (the usual keys of a to
//   b), n:key.
#pragma once

#include <string>
#include <vector>

namespace CommandTable {

// Which generic response-code description key a transaction gets: every transaction has one, so
// that a response code is always reported with the command it answers.
enum class Key {
    Command,     // "COMMAND_NR_<c>_RC_GENERIC_DESCR"
    Transaction, // "COMMAND_NR_<c>_TRANSACTION_<t>_RC_GENERIC_DESCR"
};

struct TransactionSpec {
    int number;
    Key key;
    std::wstring request;
    std::wstring reply;
    std::wstring selection;
    // The number of data bytes the request and the reply carry (without an extended command's
    // number, response code and device status).
    int requestBytes;
    int replyBytes;
};

struct CommandSpec {
    int number;
    std::vector<TransactionSpec> transactions;
    std::wstring responseCodes;
    // The response codes are added before the command is stored (the order changes nothing).
    bool codesBeforeStore = false;
};

using Table = std::vector<CommandSpec>;

// The usual key and type of a response code written as its number alone, and the type of each key
// written out; both from the device's response-code lists.
struct ResponseCodeKey {
    int code;
    const wchar_t* key;
    int type;
};

// The device's command table, in the order it is built.
const Table& DeviceCommandTable();
// Codes written as a number alone.
const std::vector<ResponseCodeKey>& UsualResponseCodes();
// Keys written out, with their type; the code is not used.
const std::vector<ResponseCodeKey>& NamedResponseCodes();

} // namespace CommandTable
