// The UI service asked from two threads at once, as the frame's thread and the core's worker do:
// every answer holds the values of the data set that its own request named.
#include "DeviceModel/parameters/ParameterFactory.h"
#include "DeviceModel/parameters/StringParameter.h"
#include "DeviceModel/parameters/ValueType.h"
#include "DeviceModel/uidescription/MenuBuilder.h"
#include "DeviceModel/uidescription/tests/UIServiceTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

using namespace uiservice_test;

namespace {

constexpr LONG kDescriptor = 102;
constexpr int kRounds = 150;

bool Holds(const _bstr_t& answer, const wchar_t* value)
{
    return answer.wstr().find(std::wstring(L"value=\"") + value + L"\"") != std::wstring::npos;
}

} // namespace

TEST(UIServiceRequestsThreading, EachAnswerHoldsTheValuesOfItsOwnDataSet)
{
    TwoDataSets sets;
    for (CVirtualMemory* dataSet : {&sets.online, &sets.offline})
        CParameterFactory(dataSet, nullptr).CreateStringParameter(kDescriptor, L"descriptor", EAscii, 8);
    _bstr_t message;
    ASSERT_TRUE(sets.offline.GetPrimitiveParameter(kDescriptor)->SetFromEngineeringValue(L"OFFLINE", message));
    ASSERT_TRUE(sets.online.GetPrimitiveParameter(kDescriptor)->SetFromEngineeringValue(L"ONLINE", message));
    UIServiceCollaborators collaborators;
    collaborators.parameters = &sets.parameters;
    CMenuBuilder service(collaborators);
    const _bstr_t list(L"<ListOfControls><Control tag='102'/><Control tag='102'/></ListOfControls>");

    std::atomic<int> wrong{0};
    // The frame's thread shows the offline view while the worker describes online values.
    std::thread frame([&] {
        for (int i = 0; i < kRounds; ++i) {
            if (!Holds(service.GetViewDataForControls(1, 0, list), L"OFFLINE"))
                ++wrong;
            if (!Holds(service.GetParameterDescription(1, 0, kDescriptor), L"OFFLINE"))
                ++wrong;
        }
    });
    std::thread worker([&] {
        for (int i = 0; i < kRounds; ++i) {
            LONG kind = -1;
            if (!Holds(service.GetParameterDescription(2, 0, kDescriptor, &kind), L"ONLINE"))
                ++wrong;
            if (!Holds(service.GetViewDataForControls(2, 0, list), L"ONLINE"))
                ++wrong;
            service.SetValueAgeLimit(i % 2 == 0 ? -1 : 10);
        }
    });
    frame.join();
    worker.join();
    EXPECT_EQ(wrong.load(), 0);
}
