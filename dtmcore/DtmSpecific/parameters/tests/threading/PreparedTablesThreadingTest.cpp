/*
 * Checks that parameter data sets built at the same moment on several threads come out equal to
 * one built alone, and that later edits stay inside the data set they were made on. Filled builds
 * a data set, either from the device's tables or from tables passed in. EntriesOf, OptionsOf and
 * TextsOf flatten a data set into strings, so whole data sets compare with one equality. The test
 * builds in parallel, compares with a separate run, edits in parallel, checks every edit, and
 * finally builds once more to see that the tables did not change.
 */
#include "DeviceModel/parameters/BitEnumParameter.h"
#include "DeviceModel/parameters/EnumParameter.h"
#include "DeviceModel/parameters/HARTIndexArray.h"
#include "DeviceModel/parameters/NumericParameter.h"
#include "DeviceModel/parameters/StandardCollectionParameter.h"
#include "dtmcore/DtmSpecific/parameters/DeviceParameterTables.h"
#include "dtmcore/DtmSpecific/parameters/tests/DeviceModelPasses.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using definitions_test::CreateStandardHartParameters;

namespace {

// Appends each entry as " value=description/help/status class/is text" in list order, so a
// reordered list also counts as a difference. The leading blank is what puts a space between
// "533:" and "1=" in the line the test searches for.
void Write(std::wostringstream& out, const CPossibleEnumValueList::Values& entries)
{
    for (const CPossibleEnumValue& entry : entries) {
        out << L' ' << entry.GetValue() << L'=' << entry.GetDescriptionKey().wstr() << L'/' << entry.GetHelpKey().wstr()
            << L'/' << entry.GetStatusClass() << L'/' << entry.IsDescriptionText();
    }
}

// Every enumeration's and bit enumeration's entries with their keys, one line per parameter.
std::wstring EntriesOf(const CVirtualMemory& dataSet)
{
    // The id goes out before the entries, so a parameter whose list is empty still leaves a line
    // such as "533:" and cannot drop out of the comparison unnoticed. Parameters of other types
    // are skipped.
    std::wostringstream out;
    for (LONG id : dataSet.GetParameterIds()) {
        CParameterBase* parameter = dataSet.LookupParameter(id);
        if (auto* enumeration = dynamic_cast<CEnumParameter*>(parameter)) {
            out << id << L':';
            Write(out, enumeration->GetPossibleValues());
            out << L'\n';
        } else if (auto* bits = dynamic_cast<CBitEnumParameter*>(parameter)) {
            out << id << L':';
            Write(out, bits->GetBits());
            out << L'\n';
        }
    }
    return out.str();
}

// Every numeric parameter's options, one line per parameter.
std::wstring OptionsOf(const CVirtualMemory& dataSet)
{
    std::wostringstream out;
    for (LONG id : dataSet.GetParameterIds()) {
        if (auto* numeric = dynamic_cast<CNumericParameter*>(dataSet.LookupParameter(id))) {
            const CNumericOptions& options = numeric->GetOptions();
            out << id << L": " << options.GetDisplayFormat().wstr() << L'/' << options.GetEditFormat().wstr() << L'/'
                << options.GetDefaultValue() << L'/' << options.GetScale() << L'/' << options.GetOffset();
            // Ranges form a linked list, walked to its null end. A parameter without ranges has a
            // line that stops after the offset.
            for (const CNumericRange* range = options.GetRanges(); range != nullptr; range = range->GetNext()) {
                out << L' ' << range->GetMinimum() << L".." << range->GetMaximum();
            }
            out << L'\n';
        }
    }
    return out.str();
}

// Every parameter's name, label and help keys, constant unit and context labels, one line each (an
// image's keys as it holds them: it answers no label or help of its own).
std::wstring TextsOf(const CVirtualMemory& dataSet)
{
    std::wostringstream out;
    for (LONG id : dataSet.GetParameterIds()) {
        CParameterBase* parameter = dataSet.LookupParameter(id);
        // The qualified calls bypass virtual dispatch and read what the base class holds, whatever
        // a derived type would answer.
        out << id << L": " << parameter->GetName().wstr() << L'/' << parameter->CParameterBase::GetLabel().wstr()
            << L'/' << parameter->CParameterBase::GetHelp().wstr();
        // Only primitive parameters get this fourth field, even when their unit is empty. The line
        // of 129 therefore ends in "/sec" before its context label, while the line of 60000 stops
        // after the help key.
        if (auto* primitive = dynamic_cast<CPrimitiveParameter*>(parameter)) {
            out << L'/' << primitive->GetConstantUnit().wstr();
        }
        for (const auto& [context, label] : parameter->GetContextLabels()) {
            out << L' ' << context << L'=' << label.wstr();
        }
        // Members and elements are written out by content, so this text shows equal lists whether
        // or not two data sets share the storage. Sharing is tested separately, by pointer.
        if (auto* record = dynamic_cast<CStandardCollectionParameter*>(parameter)) {
            for (const auto& [memberId, member] : record->GetMembers()) {
                out << L" m" << memberId << L'=' << member.m_parameterId << L'/' << member.m_name.wstr() << L'/'
                    << member.m_label.wstr() << L'/' << member.m_reference.m_value;
            }
        } else if (auto* array = dynamic_cast<CHARTIndexArray*>(parameter)) {
            for (const ArrayElement& element : array->GetElements()) {
                out << L" e" << element.m_index << L'=' << element.m_parameterId << L'/' << element.m_name.wstr();
            }
        }
        out << L'\n';
    }
    return out.str();
}

// Builds one complete data set. With null it goes through the initializer that takes no tables
// from the caller; otherwise the given tables are used and must stay alive during the call. The
// standard HART parameters are created first in both cases, so a difference between two results
// comes from the initializer step.
std::unique_ptr<CVirtualMemory> Filled(const ParameterTableSet* ownTables)
{
    auto dataSet = std::make_unique<CVirtualMemory>(nullptr, nullptr, L"OfflineParameters", false);
    CreateStandardHartParameters(*dataSet, nullptr);
    if (ownTables != nullptr) {
        definitions_test::TablesInitializer(dataSet.get(), *ownTables).Initialize();
    } else {
        CParameterInitializerCustom(dataSet.get(), nullptr, nullptr).Initialize();
    }
    return dataSet;
}

// The first start-ups of the process run on several threads at once, so that they meet while the
// device's tables are prepared; each gets the entries, numeric options and texts of tables prepared
// for one run alone, and a change to the entries, the range and format or a text of one data set
// shows in no other.
TEST(PreparedTablesThreading, DataSetsStartedTogetherGetTheEntriesOfTheirOwnRunAndKeepTheirChanges)
{
    constexpr int kThreads = 4;
    // Sized before the threads start, so each thread assigns only its own slot and the vector
    // never reallocates under them. That is why no lock is needed here.
    std::vector<std::unique_ptr<CVirtualMemory>> dataSets(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The index is captured by value because the loop variable changes while the thread runs.
        // With a reference, two threads could fill the same slot.
        threads.emplace_back([t, &dataSets] { dataSets[t] = Filled(nullptr); });
    }
    // Joining makes the slots written by the threads visible here. It also comes before the first
    // ASSERT, whose early return would otherwise destroy running threads and end the process.
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Taken only after the join, so that this thread does not ask for the tables ahead of the
    // parallel start. The reference data set is then built from this copy.
    const ParameterTableSet copy = DeviceParameterTables();
    const std::unique_ptr<CVirtualMemory> ownRun = Filled(&copy);
    const std::wstring expected = EntriesOf(*ownRun);
    const std::wstring expectedOptions = OptionsOf(*ownRun);
    const std::wstring expectedTexts = TextsOf(*ownRun);
    // Known lines are looked up first, because two empty or equally wrong strings would pass the
    // comparisons below.
    ASSERT_NE(expected.find(L"533: 1=loop_flags_1_BitEnumDescr"), std::wstring::npos) << "the tables as known";
    // Display format, edit format, default 0, scale 1, offset 0, then the single range 0 to 99.9.
    // The leading line break keeps an id such as 1116 from matching, and the trailing one proves
    // that no second range follows.
    ASSERT_NE(expectedOptions.find(L"\n116: %.1f/%.1f/0/1/0 0..99.9\n"), std::wstring::npos) << "the tables as known";
    ASSERT_NE(expectedTexts.find(L"\n60000: img_ZE475_Pressure/img_ZE475_Pressure_label/img_ZE475_Pressure_help\n"),
              std::wstring::npos)
        << "the tables as known";
    ASSERT_NE(expectedTexts.find(L"\n129: pressureDampingValue/pressure_damping_value/"
                                 L"seconds_damping_value_pressure_help/sec 1005002=PV_DAMPING\n"),
              std::wstring::npos)
        << "the tables as known";
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_NE(dataSets[t], nullptr);
        EXPECT_EQ(EntriesOf(*dataSets[t]), expected) << "thread " << t;
        EXPECT_EQ(OptionsOf(*dataSets[t]), expectedOptions) << "thread " << t;
        EXPECT_EQ(TextsOf(*dataSets[t]), expectedTexts) << "thread " << t;
        // The data sets of the device's tables refer to one block of texts per row.
        EXPECT_NE(dataSets[t]->GetParameter(129)->GetTexts(), nullptr) << "thread " << t;
        // For thread 0 this compares a pointer with itself, and two nulls would also be equal. The
        // null check before it is what makes the comparison mean something.
        EXPECT_EQ(dataSets[t]->GetParameter(129)->GetTexts(), dataSets[0]->GetParameter(129)->GetTexts())
            << "thread " << t;
        EXPECT_NE(dataSets[t]->GetParameter(60000)->GetTexts(), nullptr) << "thread " << t;
        EXPECT_EQ(dataSets[t]->GetParameter(60000)->GetTexts(), dataSets[0]->GetParameter(60000)->GetTexts())
            << "thread " << t;
        // And to one list of members and elements per record and array.
        const auto* record = dynamic_cast<CStandardCollectionParameter*>(dataSets[t]->GetParameter(41001));
        ASSERT_NE(record, nullptr);
        EXPECT_NE(record->GetSharedMembers(), nullptr) << "thread " << t;
        EXPECT_EQ(record->GetSharedMembers(),
                  dynamic_cast<CStandardCollectionParameter*>(dataSets[0]->GetParameter(41001))->GetSharedMembers());
        const auto* array = dynamic_cast<CHARTIndexArray*>(dataSets[t]->GetParameter(46000));
        ASSERT_NE(array, nullptr);
        EXPECT_NE(array->GetSharedElements(), nullptr) << "thread " << t;
        EXPECT_EQ(array->GetSharedElements(),
                  dynamic_cast<CHARTIndexArray*>(dataSets[0]->GetParameter(46000))->GetSharedElements());
    }

    // The joined thread objects are still in the vector. Joining them again in the later loop
    // would throw, so they are removed before new ones are added.
    threads.clear();
    for (int t = 0; t < kThreads; ++t) {
        // Each thread edits only its own data set, but all four do so together while their texts,
        // members and elements still come from shared blocks. An edit that wrote into a shared
        // block would surface in another data set.
        threads.emplace_back([t, &dataSets] {
            auto* alarm = static_cast<CEnum8Parameter*>(dataSets[t]->GetEnumerationParameter(532));
            // Parameter 532 starts with the values 0 and 1. Even threads remove 0 and mark 1 as
            // text, odd threads remove 1 and mark 0, so neighbours make opposite changes to the
            // same entries.
            alarm->RemovePossibleValue(static_cast<BYTE>(t % 2));
            alarm->MarkDescriptionAsText(static_cast<BYTE>(1 - t % 2));
            dynamic_cast<CBitEnumParameter*>(dataSets[t]->GetParameter(533))->SetBitStatusClass(1, t + 1);
            CNumericParameter* value = dataSets[t]->GetNumericParameter(116);
            value->SetMaximum(1000.0 + t, 0);
            // Even threads set the format that the table already has, odd threads set another. A
            // leak from an odd thread would show in an even one.
            value->SetDisplayFormat(t % 2 == 0 ? L"%.1f" : L"%.2f");
            CPrimitiveParameter* damping = dataSets[t]->GetPrimitiveParameter(129);
            const std::wstring mark = std::to_wstring(t);
            // Each thread changes a different text of parameter 129 and leaves the other three as
            // the table gave them, so every text is checked both changed and unchanged. Threads 0
            // and 1 also add a record member and an array element.
            switch (t) {
            case 0:
                damping->SetLabel(_bstr_t((L"label_" + mark).c_str()));
                dynamic_cast<CStandardCollectionParameter*>(dataSets[t]->GetParameter(41001))
                    ->AddMember(900, 116, L"added", L"");
                break;
            case 1:
                damping->SetHelp(_bstr_t((L"help_" + mark).c_str()));
                dynamic_cast<CHARTIndexArray*>(dataSets[t]->GetParameter(46000))->AddElement(900, 116, L"added", L"");
                break;
            case 2:
                damping->SetConstantUnit(_bstr_t((L"unit_" + mark).c_str()));
                break;
            // Reached by thread 3 alone, as there are four threads. More threads would share this
            // case, while the checks below expect a context label from thread 3 only.
            default:
                damping->SetLabelForContext(1005002, _bstr_t((L"context_" + mark).c_str()));
                break;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        const CPossibleEnumValueList::Values& alarm = dataSets[t]->GetEnumerationParameter(532)->GetPossibleValues();
        ASSERT_EQ(alarm.size(), 1u) << t;
        // The one entry left is the one not removed: for thread 2 the value 0 is gone and 1
        // remains, for thread 3 the value 0 remains.
        EXPECT_EQ(alarm[0].GetValue(), static_cast<DWORD>(1 - t % 2)) << t;
        EXPECT_TRUE(alarm[0].IsDescriptionText()) << t;
        EXPECT_EQ(dynamic_cast<CBitEnumParameter*>(dataSets[t]->GetParameter(533))->GetBitStatusClass(1), t + 1) << t;
        const CNumericOptions& options = dataSets[t]->GetNumericParameter(116)->GetOptions();
        // Only the maximum was edited, so the minimum of the first range must still be the table's
        // 0. Thread 3 must read a maximum of 1003.
        EXPECT_EQ(options.GetRanges()->GetMinimum(), 0.0) << t;
        EXPECT_EQ(options.GetRanges()->GetMaximum(), 1000.0 + t) << t;
        EXPECT_EQ(options.GetDisplayFormat(), _bstr_t(t % 2 == 0 ? L"%.1f" : L"%.2f")) << t;
        const CPrimitiveParameter* damping = dataSets[t]->GetPrimitiveParameter(129);
        const std::wstring mark = std::to_wstring(t);
        // The edited text is expected in one data set, the table's key in the three others.
        EXPECT_EQ(damping->GetLabel().wstr(), t == 0 ? L"label_" + mark : L"pressure_damping_value") << t;
        EXPECT_EQ(damping->GetHelp().wstr(), t == 1 ? L"help_" + mark : L"seconds_damping_value_pressure_help") << t;
        EXPECT_EQ(damping->GetConstantUnit().wstr(), t == 2 ? L"unit_" + mark : L"sec") << t;
        EXPECT_EQ(damping->GetLabelForContext(1005002).wstr(), t == 3 ? L"context_" + mark : L"PV_DAMPING") << t;
        const auto* record = dynamic_cast<CStandardCollectionParameter*>(dataSets[t]->GetParameter(41001));
        EXPECT_EQ(record->GetMembers().count(900), t == 0 ? 1u : 0u) << t;
        const auto* array = dynamic_cast<CHARTIndexArray*>(dataSets[t]->GetParameter(46000));
        // An index without an element is expected to give parameter id 0, so 116 appears for
        // thread 1 alone.
        EXPECT_EQ(array->FindElement(900).m_parameterId, t == 1 ? 116 : 0) << t;
    }
    // Built after all the edits and compared with strings captured before them. The strings are
    // copies and cannot follow a change in the tables, so an edit that had reached the tables
    // would show here.
    const std::unique_ptr<CVirtualMemory> later = Filled(nullptr);
    EXPECT_EQ(EntriesOf(*later), expected) << "a later data set gets the tables as they were";
    EXPECT_EQ(OptionsOf(*later), expectedOptions) << "a later data set gets the tables as they were";
    EXPECT_EQ(TextsOf(*later), expectedTexts) << "a later data set gets the tables as they were";
}

} // namespace
