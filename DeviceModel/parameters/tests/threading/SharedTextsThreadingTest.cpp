/*
 * Builds the same parameters with equal texts in two data sets, changes the labels in the online
 * one, and counts each text that differs from what was set there. Several threads do this at once,
 * each with its own services and data sets, so the texts they have in common are equal only by
 * value. A count of zero means that no change showed up in the other data set or on another
 * thread.
 */
#include "DeviceModel/parameters/EnumParameter.h"
#include "DeviceModel/parameters/ParameterFactory.h"
#include "DeviceModel/parameters/VirtualMemory.h"
#include "dtmframework/foundation/CommonServices.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kParameters = 50;

// Two data sets of one model: the same definitions, then labels of each thread's own in one.
// Answers the number of parameters whose texts were not as set.
int BuildAndChange(int thread)
{
    CCommonServices services;
    CVirtualMemory offline{nullptr, &services, L"OfflineParameters", false};
    CVirtualMemory online{nullptr, &services, L"OnlineParameters", true};
    std::vector<CEnumParameter*> parameters[2];
    CVirtualMemory* dataSets[2] = {&offline, &online};
    for (int set = 0; set < 2; ++set) {
        CParameterFactory factory(dataSets[set], &services);
        for (int id = 1; id <= kParameters; ++id) {
            const std::wstring name = L"shared_" + std::to_wstring(id);
            CEnumParameter* parameter = factory.CreateEnumParameter(id, _bstr_t(name), 60);
            // A parameter that could not be created ends the run with a count of 1, enough to fail
            // the test.
            if (!parameter)
                return 1;
            parameter->SetLabel(_bstr_t(name + L"_Label"));
            parameter->SetHelp(_bstr_t(name + L"_Help"));
            static_cast<CEnum8Parameter*>(parameter)->AddPossibleValue(0, _bstr_t(name + L"_0"), _bstr_t(L""));
            parameters[set].push_back(parameter);
        }
    }
    const std::wstring own = L"_thread_" + std::to_wstring(thread);
    for (int i = 0; i < kParameters; ++i) {
        // Thread 2 turns "shared_1_Label" into "shared_1_Label_thread_2" in the online set; the
        // offline label has to stay as it was.
        parameters[1][i]->SetLabel(_bstr_t(parameters[1][i]->GetLabel().wstr() + own));
        _bstr_t help = parameters[1][i]->GetHelp();
        // Writes into the returned string without setting it back. The help read again below must
        // still start with a small "s".
        help.GetBSTR()[0] = L'S';
    }
    int wrong = 0;
    for (int i = 0; i < kParameters; ++i) {
        const std::wstring name = L"shared_" + std::to_wstring(i + 1);
        wrong += parameters[0][i]->GetLabel().wstr() != name + L"_Label";
        wrong += parameters[1][i]->GetLabel().wstr() != name + L"_Label" + own;
        wrong += parameters[0][i]->GetHelp().wstr() != name + L"_Help";
        wrong += parameters[1][i]->GetHelp().wstr() != name + L"_Help";
        wrong += parameters[1][i]->GetName().wstr() != name;
        wrong += parameters[1][i]->GetPossibleValues()[0].GetDescriptionKey().wstr() != name + L"_0";
    }
    return wrong;
}

TEST(SharedTextsThreading, DataSetsOnSeveralThreadsShareTextsAndStayIndependent)
{
    constexpr int kThreads = 4;
    int wrong[kThreads] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &wrong] {
            // Each thread adds only to its own element, and the totals are read after the joins,
            // so the array needs no lock.
            for (int round = 0; round < 20; ++round)
                wrong[t] += BuildAndChange(t);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

} // namespace
