// The HART command table of the transmitter: 78 commands, 125 transactions. Byte counts are those
// of the HART data fields of this device.
#include "dtmcore/DtmSpecific/commands/CommandTable.h"

#include <string>

namespace CommandTable {

namespace {

// The key can't be derived from the number of transactions: commands 38, 54, 79, 183, 523 and 524
// have several and still use this one.
constexpr Key K = Key::Command;
// Commands 9, 48 and 184 carry this key in each of their transactions. The two keys are not mixed
// within one command, so a transaction added to an existing command should take the key of its
// neighbours.
constexpr Key KT = Key::Transaction;

// The reply shared by commands 0, 11 and 21.
const wchar_t* const IDENTITY_REPLY = L"#254 470 492 493 494 495 496&0xF8 472&0x07 475 497 498 499 500 479 468 469 476";

// Command 183: eight points per transaction, x then y of each point.
CommandSpec TablePointReads()
{
    // The transaction list starts empty and is filled by the loop. The response codes are all bare
    // numbers, so their descriptions come from the usual codes and not from the named ones.
    CommandSpec command{183, {}, L"0 2 3 4 5"};
    // Four blocks of eight cover the 32 points without gap or overlap; transaction t starts at
    // point 8 * t, so point 19 is read by transaction 2, which covers points 16 to 23.
    for (int t = 0; t < 4; ++t) {
        // The reply begins with the same two constants as the request, the first point and the
        // number of points. For t = 1 both start with "#8 #8".
        std::wstring reply = L"#" + std::to_wstring(8 * t) + L" #8";
        for (int i = 0; i < 8; ++i) {
            // The x values have the ids 90000 to 90031 and the y values 90032 to 90063, so the y
            // of a point is always 32 above its x. The ids must alternate in the order of the
            // bytes on the wire: block 1 begins 90008 90040 90009 90041.
            reply += L" " + std::to_wstring(90000 + 8 * t + i) + L" " + std::to_wstring(90032 + 8 * t + i);
        }
        // The request is the two constant bytes alone. The reply adds eight points of two
        // four-byte floats to them, 2 + 8 * 8 = 66 bytes; a different block size would have to
        // change the constants, the inner loop and this count together.
        command.transactions.push_back({t, K, L"#" + std::to_wstring(8 * t) + L" #8", reply, L"reads *", 2, 2 + 8 * 8});
    }
    return command;
}

// Command 184: one point per transaction.
CommandSpec TablePointWrites()
{
    // This is the one command of the table that sets the fourth field of its specification. Code
    // 12 is given with its key because it has two other meanings elsewhere in the table,
    // invalid_units and upper_range_value_too_low.
    CommandSpec command{184, {}, L"0 3 4 5 7 12:invalid_mode_selection", true};
    // The transaction number is the index of the point, so a caller that wants to write point 3
    // executes transaction 3 of this command. The bound has to match the four blocks of eight in
    // TablePointReads.
    for (int t = 0; t < 32; ++t) {
        const std::wstring x = std::to_wstring(90000 + t);
        const std::wstring y = std::to_wstring(90032 + t);
        // The constants are the index of the point and a count of one. Point 3 gives "#3 #1 90003
        // 90035", and with the values 2.5 and 7.5 the request is 03 01 40200000 40F00000.
        const std::wstring items = L"#" + std::to_wstring(t) + L" #1 " + x + L" " + y;
        // The device echoes what it was sent, so one item string serves both directions, and both
        // lengths are 1 + 1 + 4 + 4 = 10 bytes. The selection text names both coordinates, as a
        // point can't be written by halves.
        command.transactions.push_back({t, KT, items, items, L"writes " + x + L" " + y, 10, 10});
    }
    return command;
}

// A row gives the command number, its transactions and its response codes; a transaction gives its
// number, key, request items, reply items, selection text and the data bytes of request and reply.
// The counts must be kept in step with the items: transaction 1 of command 9 replies with 1 byte
// for 479, five groups of 8 and 4 bytes for 554, which makes 45. The two number bytes that an
// extended command carries ahead of its data are not counted, so 523 has 2 request bytes while
// 020B0030 goes out.
Table MakeTable()
{
    // In the item strings a bare number, negative ones included, is a parameter id and #n a
    // constant byte. Neighbouring items with masks share one byte: 381&0xFC 380&0x02 379&0x01 with
    // the values 43, 1 and 0 give 0xAE. The text pairs(5,51) puts parameters 5 to 52 two to a
    // byte, the lower id in the low half, so 48 entries take 24 bytes. A path such as
    // 46001[=538][1] takes its first step from the value of parameter 538, while the steps of
    // 46008[0][33][24] are fixed.
    Table table = {
        {520, {{0, K, L"", L"4", L"reads 4", 0, 32}}, L"0 16 32"},
        {521, {{0, K, L"4", L"4", L"writes 4", 32, 32}}, L"0 5 6 7 16 32 33-36"},
        {523,
         {{0, K, L"#0 #48", L"#0 #48 pairs(5,51)", L"reads *", 2, 26},
          {1, K, L"#48 #40", L"#48 #40 pairs(53,91)", L"reads *", 2, 22}},
         L"0 5 8:set_to_nearest_possible_value"},
        {524,
         {{0, K, L"#0 #48 pairs(5,51)", L"#0 #48 pairs(5,51)", L"writes *", 26, 26},
          {1, K, L"#48 #40 pairs(53,91)", L"#48 #40 pairs(53,91)", L"writes *", 22, 22}},
         L"0 2 5 6 7 8:set_to_nearest_possible_value 9:CMD_524_9_Descr 16 32 33-36"},
        {525, {{0, K, L"", L"", L"", 0, 0}}, L"0 7 16 32 33-36"},
        {526, {{0, K, L"95", L"95", L"", 1, 1}}, L"0 2 5 6 7 16 32 33-36"},
        {527, {{0, K, L"96 100", L"96 100", L"", 2, 2}}, L"0 2 5 16 32 33-36"},
        {174, {{0, K, L"425", L"425", L"writes 425", 1, 1}}, L"0 2 5 7"},
        {175,
         {{0, K, L"141 426 427 428 429", L"141 426 427 428 429", L"writes 426 427 428 429", 17, 17}},
         L"0 2 3 4 5 7 29:CMD_175_29_Descr"},
        {176, {{0, K, L"162 430 431", L"162 430 431", L"writes 430 431", 9, 9}}, L"0 2 3 4 5 7 29:CMD_176_29_Descr"},
        {180, {{0, K, L"", L"300 303 298 299 304", L"reads *", 0, 20}}, L"0"},
        {181, {{0, K, L"302", L"302 298 299", L"writes 302", 1, 3}}, L"0 2 5 7"},
        {182, {{0, K, L"303 304", L"303 304", L"writes 303 304", 17, 17}}, L"0 2 3 4 5 7 12:invalid_mode_selection"},
        TablePointReads(),
        TablePointWrites(),
        {190, {{0, K, L"", L"373 374 375 376 377 378 381&0xFC 380&0x02 379&0x01 382", L"reads *", 0, 17}}, L"0"},
        {191, {{0, K, L"375 376 377", L"375 376 377", L"writes 375 376 377", 3, 3}}, L"0 2 5 7"},
        {192, {{0, K, L"382", L"382", L"writes 382", 10, 10}}, L"0 5 7"},
        {193,
         {{0, K, L"378 381&0xFC 380&0x02 379&0x01", L"378 381&0xFC 380&0x02 379&0x01", L"writes *", 2, 2}},
         L"0 2 5 7"},
        {199, {{0, K, L"383", L"383", L"", 2, 2}}, L"0 2 5 7 95:CMD_199_95_Descr"},
        {130,
         {{0, K, L"", L"384 385 386 387 388 389 390 391 392 393 394 395 396 555",
           L"reads 384 385 386 387 388 389 390 391 392 393 394 395 396", 0, 37}},
         L"0"},
        {140, {{0, K, L"", L"397", L"reads 397", 0, 1}}, L"0"},
        {141, {{0, K, L"397", L"397", L"writes 397", 1, 1}}, L"0 2 5 7"},
        {150, {{0, K, L"", L"398 400 399 404 405 406 401 403 402", L"reads *", 0, 27}}, L"0"},
        {151, {{0, K, L"", L"404 407 408 401 410 409", L"reads *", 0, 18}}, L"0"},
        {152, {{0, K, L"", L"411 412 413", L"reads 411 412 413", 0, 7}}, L"0"},
        {153, {{0, K, L"414", L"414", L"writes 414", 1, 1}}, L"0 2 5 7 95:CMD_153_95_Descr"},
        {156, {{0, K, L"", L"415 416 417 418", L"reads *", 0, 25}}, L"0"},
        {161, {{0, K, L"471 420", L"471 420", L"writes 471 420", 5, 5}}, L"0 2 5 9:CMD_161_9_Descr"},
        {162,
         {{0, K, L"419 420", L"419 420", L"writes 419 420", 8, 8}},
         L"0 5 7 9:CMD_162_9_Descr 10:CMD_162_10_Descr"},
        {165, {{0, K, L"", L"421 422 120 423 141 424", L"reads *", 0, 15}}, L"0"},
        {166, {{0, K, L"421 422", L"421 422", L"writes 421 422", 5, 5}}, L"0 3 4 5 7 18"},
        {167, {{0, K, L"120 423", L"120 423", L"writes 423", 5, 5}}, L"0 3 4 5 7 18"},
        {168, {{0, K, L"141 424", L"141 424", L"writes 424", 5, 5}}, L"0 3 4 5 7 18"},
        {172, {{0, K, L"", L"425 141 426 427 428 429 162 430 431", L"reads *", 0, 27}}, L"0"},
        {200, {{0, K, L"532", L"46008[0][33][25]", L"writes 532", 1, 1}}, L"0 2 5 7"},
        {0, {{0, K, L"", IDENTITY_REPLY, L"reads *", 0, 22}}, L"0"},
        {11, {{0, K, L"-254", IDENTITY_REPLY, L"", 6, 22}}, L"0"},
        {21, {{0, K, L"501", IDENTITY_REPLY, L"", 32, 22}}, L"0"},
        {1, {{0, K, L"", L"602 601", L"reads 602 601", 0, 5}}, L"0 6 8:update_failure 16"},
        {2, {{0, K, L"", L"46008[0][33][24] 46008[0][32][27]", L"reads 531 534", 0, 8}}, L"0 6 8:update_failure 16"},
        {3,
         {{0, K, L"", L"46008[0][33][24] 46008[0][34][1] 46008[0][34][0] 46008[1][34][1] 46008[1][34][0]",
           L"reads 531 107 106", 0, 14}},
         L"0 6 8:update_failure 16"},
        {9,
         {{0, KT, L"502 503 504 505",
           L"479 "
           L"502 46001[=502][5] 46001[=502][1] 46001[=502][0] 46001[=502][2]&0xC0 46001[=502][3]&0x30 "
           L"46001[=502][4]&0x0F "
           L"503 46001[=503][5] 46001[=503][1] 46001[=503][0] 46001[=503][2]&0xC0 46001[=503][3]&0x30 "
           L"46001[=503][4]&0x0F "
           L"504 46001[=504][5] 46001[=504][1] 46001[=504][0] 46001[=504][2]&0xC0 46001[=504][3]&0x30 "
           L"46001[=504][4]&0x0F "
           L"505 46001[=505][5] 46001[=505][1] 46001[=505][0] 46001[=505][2]&0xC0 46001[=505][3]&0x30 "
           L"46001[=505][4]&0x0F "
           L"554",
           L"", 4, 37},
          {1, KT, L"#1 #2 #3 #0 #245",
           L"479 #1 122 120 119 123&0xC0 124&0x30 125&0x0F #2 143 141 140 144&0xC0 145&0x30 146&0x0F "
           L"#3 164 162 161 165&0xC0 166&0x30 167&0x0F #0 109 107 106 110&0xC0 111&0x30 112&0x0F "
           L"#245 556 556 531 556 554",
           L"reads 122 120 119 123 124 125 143 141 140 144 145 146 164 162 161 165 166 167 109 107 106 110 111 "
           L"112 531 554",
           5, 45}},
         L"0 2 5 6 8:update_failure 14:CMD_9_14_Descr 16 30:CMD_9_30_Descr"},
        {6,
         {{0, K, L"-255 474", L"-255 474", L"writes -255 474", 2, 2}},
         L"0 2:invalid_poll_address_selection 5 6 7 12:invalid_mode_selection 16 32"},
        {7, {{0, K, L"", L"-255 474", L"reads -255 474", 0, 2}}, L"0 16"},
        {8, {{0, K, L"", L"46008[0][34][5] 46008[1][34][5] #250 #250", L"reads 109", 0, 4}}, L"0 16"},
        {14,
         {{0, K, L"", L"46008[0][34][13] 46008[0][34][1] 46008[0][34][7] 46008[0][34][8] 46008[0][34][9]", L"", 0, 16}},
         L"0 16 32"},
        {15,
         {{0, K, L"",
           L"46008[0][33][25] 46008[0][32][28] 46008[0][32][31] 46008[0][32][29] 46008[0][32][30] "
           L"46008[0][34][10] 471 #250 46008[0][33][26]",
           L"reads 532 535 536 537 471 533", 0, 18}},
         L"0 16 32"},
        {12, {{0, K, L"", L"510", L"reads 510", 0, 24}}, L"0 16 32"},
        {17, {{0, K, L"510", L"510", L"writes 510", 24, 24}}, L"0 5 6 7 16 32"},
        {13, {{0, K, L"", L"-254 511 512", L"reads -254 511 512", 0, 21}}, L"0 16 32"},
        {18,
         {{0, K, L"-254 511 512", L"-254 511 512", L"writes -254 511 512", 21, 21}},
         L"0 5 6 7 9:invalid_date_code_detected 16 32"},
        {16, {{0, K, L"", L"513", L"reads 513", 0, 3}}, L"0 16 32"},
        {19, {{0, K, L"513", L"513", L"writes 513", 3, 3}}, L"0 5 6 7 16 32"},
        {20, {{0, K, L"", L"501", L"reads 501", 0, 32}}, L"0 16 32"},
        {22, {{0, K, L"501", L"501", L"writes 501", 32, 32}}, L"0 5 6 7 16 32 33-36"},
        {38, {{0, K, L"", L"500", L"", 0, 2}, {1, K, L"500", L"500", L"", 2, 2}}, L"0 5 6 7 9:CMD_38_9_Descr 16"},
        {48,
         {{0, KT, L"", L"514 515 516 517 518 519 479 441 480 481", L"reads 514 515 516 517 518 519 480 481", 0, 10},
          {1, KT, L"514 515 516 517 518 519 479 #0 480 481", L"514 515 516 517 518 519 479 #0 480 481", L"", 10, 10}},
         L"0 5 6 8:update_in_progress 14:CMD_48_14_Descr 16"},
        {33,
         {{0, K, L"502 503 504 505",
           L"502 46001[=502][1] 46001[=502][0] 503 46001[=503][1] 46001[=503][0] 504 46001[=504][1] "
           L"46001[=504][0] 505 46001[=505][1] 46001[=505][0]",
           L"", 4, 24}},
         L"0 2 5 6 8:update_failure 16"},
        {34,
         {{0, K, L"46008[0][34][10]", L"46008[0][34][10]", L"writes 129 150 171", 4, 4}},
         L"0 3 4 5 6 7 8:set_to_nearest_possible_value 16 32"},
        {35,
         {{0, K, L"46008[0][32][31] 536 537", L"46008[0][32][31] 536 537", L"writes 536 537", 9, 9}},
         L"0 2 5 6 7 8:set_to_nearest_possible_value 9:lower_range_value_too_high 10:lower_range_value_too_low "
         L"11:upper_range_value_too_high 12:upper_range_value_too_low 13:URV_and_LRV_out_of_limits "
         L"14:span_too_small 16 18 29:invalid_span 32"},
        {36,
         {{0, K, L"", L"", L"", 0, 0}},
         L"0 6 7 8:set_to_nearest_possible_value 9:applied_process_too_high 10:applied_process_too_low "
         L"14:span_too_small 16 29:invalid_span 32"},
        {37,
         {{0, K, L"", L"", L"", 0, 0}},
         L"0 6 7 9:applied_process_too_high 10:applied_process_too_low 14:new_LRV_pushed_URV_over_USL 16 "
         L"29:invalid_span 32"},
        {40, {{0, K, L"531", L"46008[0][33][24]", L"", 4, 4}}, L"0 3 4 5 6 7 11:in_multidrop_mode 16 32"},
        {42, {{0, K, L"", L"", L"", 0, 0}}, L"0 6 16 32"},
        {43, {{0, K, L"", L"", L"", 0, 0}}, L"0 6 7 9:applied_process_too_high 10:applied_process_too_low 16 32"},
        {44, {{0, K, L"46008[0][34][1]", L"46008[0][34][1]", L"", 1, 1}}, L"0 2 5 6 7 16 32"},
        {49, {{0, K, L"46008[0][34][13]", L"46008[0][34][13]", L"writes 105", 3, 3}}, L"0 5 6 7 16 32"},
        {50, {{0, K, L"", L"539 540 541 542", L"reads *", 0, 4}}, L"0 6 16"},
        {51, {{0, K, L"539 540", L"539 540 #250 #250", L"writes 539 540", 2, 4}}, L"0 2 5 6 7 16 32"},
        {52,
         {{0, K, L"538", L"538", L"", 1, 1}},
         L"0 2 5 6 7 9:applied_process_too_high 10:applied_process_too_low 16 32"},
        {53,
         {{0, K, L"538 46001[=538][1]", L"538 46001[=538][1]", L"writes 107(538=0) 120(538=1) 141(538=2) 162(538=3)", 2,
           2}},
         L"0 5 6 7 11:invalid_device_variable 12:invalid_units 16 32"},
        {54,
         {{0, K, L"538",
           L"538 46001[=538][13] 46001[=538][1] 46001[=538][7] 46001[=538][8] 46001[=538][10] 46001[=538][9] "
           L"46001[=538][5] 46001[=538][6] 46001[=538][12] 46001[=538][14]",
           L"", 1, 28},
          {1, K, L"#1", L"#1 105 120 126 127 129 128 122 121 130 102", L"reads 126 127 129 128 122 121 130 102 105", 1,
           28},
          {2, K, L"#2", L"#2 105 141 147 148 150 149 143 142 151 103", L"reads 147 148 150 149 143 142 151 103", 1, 28},
          {3, K, L"#3", L"#3 105 162 168 169 171 170 164 163 172 104", L"reads 168 169 171 170 164 163 172 104", 1, 28},
          {4, K, L"#0", L"#0 105 107 113 114 116 115 109 108 117 101", L"reads 113 114 116 115 109 108 117 101", 1,
           28}},
         L"0 2 5 6 16 32"},
        {59, {{0, K, L"498", L"498", L"writes 498", 1, 1}}, L"0 3 4 5 6 7 8:set_to_nearest_possible_value 16 32"},
        {79,
         {{0, K,
           L"538 46001[=538][11] 46001[=538][1] 46001[=538][0] 46001[=538][2]&0xC0 46001[=538][3]&0x30 "
           L"46001[=538][4]&0x0F",
           L"538 46001[=538][11] 46001[=538][1] 46001[=538][0] 46001[=538][2]&0xC0 46001[=538][3]&0x30 "
           L"46001[=538][4]&0x0F",
           L"", 8, 8},
          {1, K, L"#1 139 120 119 123&0xC0 124&0x30 125&0x0F", L"#1 139 120 119 123&0xC0 124&0x30 125&0x0F",
           L"writes *", 8, 8},
          {2, K, L"#2 160 141 140 144&0xC0 145&0x30 146&0x0F", L"#2 160 141 140 144&0xC0 145&0x30 146&0x0F",
           L"writes *", 8, 8},
          {3, K, L"#3 181 162 161 165&0xC0 166&0x30 167&0x0F", L"#3 181 162 161 165&0xC0 166&0x30 167&0x0F",
           L"writes *", 8, 8},
          {4, K, L"#0 118 107 106 110&0xC0 111&0x30 112&0x0F", L"#0 118 107 106 110&0xC0 111&0x30 112&0x0F",
           L"writes *", 8, 8}},
         L"0 2 5 6 7 10:invalid_write_device_variable 16 17:invalid_device_variable 18 "
         L"19:device_variable_not_allowed 32 33-36"},
        {89, {{0, K, L"486 550 551 #0 #0", L"486 550 551", L"", 10, 8}}, L"0 2 3 5 7"},
        {90, {{0, K, L"", L"552 553 550 551 487", L"reads *", 0, 15}}, L"0"},
        {95, {{0, K, L"", L"543 544 545", L"reads 543 544 545", 0, 6}}, L"0 6"},
    };
    // Commands 54 and 79 reach a device variable in two ways: transaction 0 takes its number from
    // 538 and its data through 46001, the others hold the number as a constant and list the
    // parameters. Transactions 1 to 3 carry #1 to #3, but transaction 4 carries #0, so transaction
    // and variable numbers must not be taken for the same. Command 53 has a single transaction for
    // four units; its entry 120(538=1) makes a write of parameter 120 set 538 to 1 first.
    return table;
}

} // namespace

// Hands out one shared, read-only table. The rows stand in no numerical order, so a command has to
// be looked up by its number and not by its position.
const Table& DeviceCommandTable()
{
    // The local static is built on the first call, which also keeps it independent of the order in
    // which other files initialise their globals. Later calls return the same object, so
    // references into its rows stay valid between calls.
    static const Table table = MakeTable();
    return table;
}

// Descriptions for the codes that a table row gives as a bare number or as a range, such as 33-36
// for four codes. Each code occurs once here, so the number alone is enough to find its
// description. Where a command gives a code another meaning, the row must write code and key, as
// in 12:invalid_units, and the pair belongs in NamedResponseCodes.
const std::vector<ResponseCodeKey>& UsualResponseCodes()
{
    // The third value is the type of the response code, which is reported along with it: a refusal
    // with code 6 reaches the user interface with responseCodeType 6. Every bare code used in the
    // table has its entry here, and a new one needs one too, since its row holds no text for it.
    static const std::vector<ResponseCodeKey> codes = {
        {0, L"no_command_specific_errors", 0},
        {2, L"invalid_selection", 3},
        {3, L"passed_parameter_too_large", 3},
        {4, L"passed_parameter_too_small", 3},
        {5, L"too_few_data_bytes_recieved", 3},
        {6, L"xmtr_specific_command_error", 6},
        {7, L"in_write_protect_mode", 4},
        {16, L"access_restricted", 4},
        {18, L"invalid_units", 3},
        {32, L"busy", 4},
        {33, L"delayed_response_initiated", 4},
        {34, L"delayed_response_running", 4},
        {35, L"delayed_response_dead", 4},
        {36, L"delayed_response_conflict", 4},
    };
    return codes;
}

// Types for the codes that a row writes together with a description key. The code alone is
// ambiguous here: 8 is type 2 as set_to_nearest_possible_value but type 1 as update_failure. The
// key alone does not identify an entry either, as invalid_device_variable stands under both 11 and
// 17. An entry is therefore found by the pair.
const std::vector<ResponseCodeKey>& NamedResponseCodes()
{
    // Each code:key pair written in the table has one entry here, spelled exactly as in the row.
    // The entries are in order of code and then of key, with capitals ahead of small letters,
    // which makes a missing or repeated pair easy to spot.
    static const std::vector<ResponseCodeKey> codes = {
        {2, L"invalid_poll_address_selection", 3},
        {8, L"set_to_nearest_possible_value", 2},
        {8, L"update_failure", 1},
        {8, L"update_in_progress", 1},
        {9, L"CMD_161_9_Descr", 6},
        {9, L"CMD_162_9_Descr", 6},
        {9, L"CMD_38_9_Descr", 6},
        {9, L"CMD_524_9_Descr", 3},
        {9, L"applied_process_too_high", 5},
        {9, L"invalid_date_code_detected", 3},
        {9, L"lower_range_value_too_high", 3},
        {10, L"CMD_162_10_Descr", 6},
        {10, L"applied_process_too_low", 5},
        {10, L"invalid_write_device_variable", 3},
        {10, L"lower_range_value_too_low", 3},
        {11, L"in_multidrop_mode", 4},
        {11, L"invalid_device_variable", 3},
        {11, L"upper_range_value_too_high", 3},
        {12, L"invalid_mode_selection", 4},
        {12, L"invalid_units", 3},
        {12, L"upper_range_value_too_low", 3},
        {13, L"URV_and_LRV_out_of_limits", 3},
        {14, L"CMD_48_14_Descr", 1},
        {14, L"CMD_9_14_Descr", 1},
        {14, L"new_LRV_pushed_URV_over_USL", 2},
        {14, L"span_too_small", 2},
        {17, L"invalid_device_variable", 3},
        {19, L"device_variable_not_allowed", 3},
        {29, L"CMD_175_29_Descr", 6},
        {29, L"CMD_176_29_Descr", 6},
        {29, L"invalid_span", 3},
        {30, L"CMD_9_30_Descr", 1},
        {95, L"CMD_153_95_Descr", 6},
        {95, L"CMD_199_95_Descr", 6},
    };
    return codes;
}

} // namespace CommandTable
