/*
 * Exercises the parameters that point to others: collections with members, index arrays with
 * elements, index parameters and images. Members and elements store parameter ids plus an optional
 * further step, which is a constant or the current value of another parameter, and targets are
 * looked up when asked for. ResolveParameterReference follows a path of such steps from a start id
 * through arrays and records. The later tests cover the lists of members and elements, which equal
 * records and arrays in different data sets share until one of them is changed.
 */
#include "DeviceModel/parameters/HARTIndexArray.h"
#include "DeviceModel/parameters/ImageParameter.h"
#include "DeviceModel/parameters/IndexParameters.h"
#include "DeviceModel/parameters/IndexPathEntry.h"
#include "DeviceModel/parameters/ParameterFactory.h"
#include "DeviceModel/parameters/StandardCollectionParameter.h"
#include "DeviceModel/parameters/tests/ModelTestSupport.h"
#include "dtmframework/foundation/BaseException.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace model_test;

namespace {

// A record 41000 of three members (value, unit, status) and a second record 41001 whose member 0
// refers into the first; a reference array 46000 over both; an index parameter 80014.
class ReferenceFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallModelTexts();
        // The only four-byte value here; the unit, status and selector take one byte each. Array
        // and member data tests depend on that size.
        factory.CreateNumericParameter(10, L"Value", 50);
        factory.CreateNumericParameter(11, L"Unit", 10);
        factory.CreateNumericParameter(12, L"Status", 10);
        factory.CreateNumericParameter(80014, L"Selector", 10);
        record = factory.CreateCollection(41000, L"Record");
        record->AddMember(0, 10, L"value_name", L"value_label");
        record->AddMember(1, 11, L"unit_name", L"unit_label");
        record->AddMember(2, 12, L"status_name", L"status_label");
        outer = factory.CreateCollection(41001, L"Outer");
        // Three kinds of reference into the record: a constant step to member 1, a step read from
        // the selector 80014, and -1, which takes no step and means the record itself.
        outer->AddReferenceMember(0, 41000, 1, false, L"ref", L"ref_label");
        outer->AddReferenceMember(1, 41000, 80014, true, L"dyn", L"dyn_label");
        outer->AddReferenceMember(2, 41000, -1, true, L"self", L"self_label");
        array = factory.CreateIndexArray(46000, L"Array");
    }
    CNumericParameter* Selector() { return dataSet.GetNumericParameter(80014); }

    TestCommonServices services;
    CVirtualMemory dataSet{nullptr, &services, L"OnlineParameters", true};
    // Declared after the data set and the services because it is built from their addresses.
    CParameterFactory factory{&dataSet, &services};
    CStandardCollectionParameter* record = nullptr;
    CStandardCollectionParameter* outer = nullptr;
    CHARTIndexArray* array = nullptr;
};

} // namespace

TEST_F(ReferenceFixture, MembersResolveDirectlyAndThroughReferences)
{
    EXPECT_EQ(dataSet.GetParameter(11), record->GetMemberParameter(1));
    // Member 0 leads to record 41000 and on to its member 1, which is parameter 11.
    EXPECT_EQ(dataSet.GetParameter(11), outer->GetMemberParameter(0));
    EXPECT_EQ(11, outer->GetMemberParameterId(0));
    EXPECT_EQ(record, outer->GetMemberParameter(2));
    EXPECT_EQ(41000, outer->GetMemberParameterId(2));
    Selector()->GetValueWrapper()->SetUInt8(2);
    EXPECT_EQ(dataSet.GetParameter(12), outer->GetMemberParameter(1));
    // The selector is read at each lookup, so the same member now leads to another parameter
    // without being set up again.
    Selector()->GetValueWrapper()->SetUInt8(0);
    EXPECT_EQ(dataSet.GetParameter(10), outer->GetMemberParameter(1));
    EXPECT_EQ(3, record->GetMemberCount());
    // A collection is only a grouping and has no value bytes of its own.
    EXPECT_EQ(0u, record->GetSize());
}

TEST_F(ReferenceFixture, CollectionsRefuseDuplicatesUnknownMembersAndValueAccess)
{
    try {
        record->AddMember(2, 11, L"again", L"");
        // Reached only if the duplicate was accepted; the try block is there to compare the error
        // text.
        ADD_FAILURE();
    } catch (const std::exception& error) {
        EXPECT_STREQ("Member added twice", error.what());
    }
    // The refused second entry left the first one in place.
    EXPECT_EQ(dataSet.GetParameter(12), record->GetMemberParameter(2));
    try {
        record->GetMemberParameter(9);
        ADD_FAILURE();
    } catch (const std::exception& error) {
        EXPECT_STREQ("Member not found", error.what());
    }
    EXPECT_THROW(record->GetEngineeringValue(), std::runtime_error);
    EXPECT_THROW(record->GetData(), std::runtime_error);
    // Member 2 refers to the record itself, which has no data, while member 0 of the record is a
    // plain value.
    EXPECT_THROW(outer->GetMemberData(2), std::runtime_error);
    EXPECT_NE(nullptr, record->GetMemberData(0));
    record->ClearMembers();
    EXPECT_EQ(0, record->GetMemberCount());
    EXPECT_THROW(record->GetMemberParameter(0), std::runtime_error);
}

TEST_F(ReferenceFixture, AMemberMayNameAParameterThatComesLater)
{
    record->AddMember(5, 77, L"later", L"");
    // A known member whose parameter does not exist yet gives null. That differs from an unknown
    // member id, which throws.
    EXPECT_EQ(nullptr, record->GetMemberParameter(5));
    factory.CreateNumericParameter(77, L"Later", 10);
    EXPECT_EQ(dataSet.GetParameter(77), record->GetMemberParameter(5));
}

TEST_F(ReferenceFixture, ArrayElementsKeepTheirOrderAndSize)
{
    // Added as 3, 1, 2, and listed in that order: the array does not sort by index.
    array->AddElement(3, 41000, L"three", L"");
    array->AddElement(1, 10, L"one", L"");
    array->AddReferenceElement(2, 41000, 1, false, L"two", L"");
    EXPECT_EQ(4u, array->GetSize()); // the first element with a size: the float
    const auto elements = array->GetElements();
    ASSERT_EQ(3u, elements.size());
    EXPECT_EQ(3, elements[0].m_index);
    EXPECT_EQ(1, elements[1].m_index);
    EXPECT_EQ(std::wstring(L"two"), array->FindElement(2).m_name.wstr());
    // An unknown index gives an empty element here, whereas GetParameterAtIndex throws for the
    // same index.
    const ArrayElement none = array->FindElement(7);
    EXPECT_EQ(0, none.m_parameterId);
    EXPECT_EQ(std::wstring(L""), none.m_name.wstr());
    EXPECT_THROW(array->AddElement(1, 11, L"again", L""), std::runtime_error);
    // The refused duplicate index was not counted.
    EXPECT_EQ(3, array->GetElementCount());
    EXPECT_EQ(dataSet.GetParameter(10), array->GetParameterAtIndex(1));
    EXPECT_EQ(dataSet.GetParameter(11), array->GetParameterAtIndex(2));
    EXPECT_EQ(record, array->GetParameterAtIndex(3));
    EXPECT_THROW(array->GetParameterAtIndex(7), CBaseException);
    EXPECT_THROW(array->GetEngineeringValue(), std::runtime_error);
}

TEST_F(ReferenceFixture, ParameterReferencesWalkThroughArraysAndRecords)
{
    array->AddElement(0, 41001, L"outer", L"");
    array->AddReferenceElement(1, 41000, -1, true, L"record", L"");
    // Makes the selector pick element 1 of the array, which is record 41000 itself.
    Selector()->GetValueWrapper()->SetUInt8(1);
    // Two steps traced: the constants 0, 0 go from the array to record 41001, whose member 0
    // refers on to member 1 of 41000, giving 11. The selector step goes to element 1, record
    // 41000, and its member 2 gives 12. A path may end early on a record, and steps left over on a
    // primitive are ignored.
    struct Case {
        const char* name;
        LONG start;
        IndexPath path;
        LONG expected; // 0: null
    } cases[] = {
        {"EmptyPathIsTheStart", 46000, {}, 46000},
        {"ConstantSteps", 46000, {IndexPathEntry(0, false), IndexPathEntry(0, false)}, 11},
        {"StepFromParameter", 46000, {IndexPathEntry(80014, true), IndexPathEntry(2, false)}, 12},
        {"ReferenceToTheRecordItself", 46000, {IndexPathEntry(1, false)}, 41000},
        {"PathOnAPrimitiveIsIgnored", 10, {IndexPathEntry(5, false)}, 10},
        {"PathRunsOutOnARecord", 46000, {IndexPathEntry(0, false)}, 41001},
        {"UnknownStart", 12345, {}, 0},
        {"UnknownStepParameter", 46000, {IndexPathEntry(99999, true)}, 0},
    };
    for (const auto& c : cases) {
        CParameterBase* found = ResolveParameterReference(&dataSet, c.start, c.path);
        if (c.expected == 0) {
            EXPECT_EQ(nullptr, found) << c.name;
        } else {
            ASSERT_NE(nullptr, found) << c.name;
            EXPECT_EQ(c.expected, found->GetId()) << c.name;
        }
    }
    // An index missing from an array and a member missing from a record raise different errors,
    // unlike an unknown start or step parameter, which gives null.
    EXPECT_THROW(ResolveParameterReference(&dataSet, 46000, {IndexPathEntry(9, false)}), CBaseException);
    EXPECT_THROW(ResolveParameterReference(&dataSet, 41000, {IndexPathEntry(9, false)}), std::runtime_error);
}

TEST_F(ReferenceFixture, StepValues)
{
    // 200 does not fit a signed byte, so a signed reading would show up as a negative step.
    Selector()->GetValueWrapper()->SetUInt8(200);
    EXPECT_EQ(200, GetIndexStepValue(&dataSet, IndexPathEntry(80014, true)));
    // -1 is passed through as the mark for no step and is not looked up as a parameter.
    EXPECT_EQ(-1, GetIndexStepValue(&dataSet, IndexPathEntry(-1, true)));
    // With the flag off the number is the step itself, even when a parameter has that id.
    EXPECT_EQ(80014, GetIndexStepValue(&dataSet, IndexPathEntry(80014, false)));
    // Thrown here, while ResolveParameterReference answers null for the same step.
    EXPECT_THROW(GetIndexStepValue(&dataSet, IndexPathEntry(99999, true)), std::runtime_error);
}

TEST_F(ReferenceFixture, IndexParametersAreUnsignedValuesOfTheirWidth)
{
    // The third argument is the width in bytes and decides the range: 2 allows 0 to 65535, 4
    // allows 0 to 4294967295.
    CNumericParameter* index = factory.CreateIndexParameter(80020, L"Index", 2, 46000);
    ASSERT_NE(nullptr, index);
    EXPECT_EQ(41, index->GetValueType());
    EXPECT_EQ(2u, index->GetSize());
    EXPECT_EQ(std::wstring(L""), index->GetMinimumText().wstr());
    EXPECT_EQ(46000, dynamic_cast<IIndexParameter*>(index)->GetIndexArray());
    _bstr_t message(L"");
    EXPECT_TRUE(index->SetFromEngineeringValue(L"3", message));
    EXPECT_FALSE(index->SetFromEngineeringValue(L"70000", message));
    EXPECT_EQ(std::wstring(L"Value must lie between 0 and 65535"), message.wstr());
    // The refused 70000 left the earlier 3 in place.
    EXPECT_EQ(3, index->GetValueWrapper()->GetUInt16());
    CNumericParameter* wide = factory.CreateIndexParameter(80022, L"Wide", 4, 46000);
    EXPECT_FALSE(wide->SetFromEngineeringValue(L"-1", message));
    EXPECT_EQ(std::wstring(L"Value must lie between 0 and 4294967295"), message.wstr());
    // A width that is not supported gives null and no exception, so callers have to check the
    // result.
    EXPECT_EQ(nullptr, factory.CreateIndexParameter(80021, L"Bad", 40, 46000));
}

TEST_F(ReferenceFixture, ImagesHoldAPathAndRefuseValueAccess)
{
    CImageParameter* image = factory.CreateImageParameter(60000, L"device_icon", L"device_icon_ImagePath", -1);
    EXPECT_EQ(std::wstring(L"device_icon_ImagePath"), image->GetImagePath().wstr());
    EXPECT_EQ(-1, image->GetActionId());
    EXPECT_EQ(5, factory.CreateImageParameter(60001, L"mode", L"mode_ImagePath", 5)->GetActionId());
    EXPECT_EQ(PARAMETER_KIND_IMAGE, image->GetKind());
    EXPECT_THROW(image->GetSize(), std::runtime_error);
    // Even the label is refused: an image has a path, an action and a description, but no value or
    // texts.
    EXPECT_THROW(image->GetLabel(), std::runtime_error);
    EXPECT_THROW(image->GetValueWrapper(), std::runtime_error);
    EXPECT_EQ(std::wstring(L"<AdditionalDescription/>"), image->GetAdditionalDescription().wstr());

    RecordingUIManager ui;
    dataSet.SetNotificationSink(&ui);
    dataSet.AddNotificationTarget(L"Main");
    // The notify flag is still off, so this change is silent; only the one after switching it on
    // is reported.
    image->SetImagePath(L"other");
    EXPECT_TRUE(ui.notes.empty());
    image->SetNotifyAttributeChanges(true);
    image->SetImagePath(L"third");
    EXPECT_EQ((std::vector<LONG>{110}), ui.Codes());
}

// Following such a reference without a stop would never end. The lookup must give up with an
// ordinary error, both on the record and when an array leads into the circle.
TEST_F(ReferenceFixture, ReferencesThatLeadRoundInACircleEndWithTheNotFoundError)
{
    CStandardCollectionParameter* loop = factory.CreateCollection(41002, L"Loop");
    loop->AddReferenceMember(0, 41002, 0, false, L"self", L"");
    try {
        loop->GetMemberParameter(0);
        ADD_FAILURE();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ("Member not found", error.what());
    }
    array->AddReferenceElement(0, 41002, 0, false, L"loop", L"");
    EXPECT_THROW(ResolveParameterReference(&dataSet, 46000, {IndexPathEntry(0, false)}), std::runtime_error);
}

// Asking an image for its size throws, as shown above, so adding image elements must cope with
// that and leave the array's size at 0.
TEST_F(ReferenceFixture, AnArrayOfImagesTakesItsElementsWithoutASize)
{
    factory.CreateImageParameter(60000, L"mode_a", L"mode_a_ImagePath", -1);
    factory.CreateImageParameter(60001, L"mode_b", L"mode_b_ImagePath", -1);
    array->AddElement(0, 60000, L"a", L"");
    array->AddElement(1, 60001, L"b", L"");
    EXPECT_EQ(2, array->GetElementCount());
    EXPECT_EQ(0u, array->GetSize());
    EXPECT_EQ(dataSet.GetParameter(60001), array->GetParameterAtIndex(1));
}

namespace {

// The members of a record by id: parameter, name, label, kind and reference step.
std::wstring MembersOf(const CStandardCollectionParameter& record)
{
    std::wstring text;
    for (const auto& [id, member] : record.GetMembers()) {
        // Example: 0:10/value_name/value_label/1/-1 is member 0 for parameter 10, of kind 1,
        // without a reference step. The closing space lets expected texts be joined by simple
        // appending.
        text += std::to_wstring(id) + L":" + std::to_wstring(member.m_parameterId) + L"/" + member.m_name.wstr() +
                L"/" + member.m_label.wstr() + L"/" + std::to_wstring(member.m_kind) + L"/" +
                std::to_wstring(member.m_reference.m_value) + L" ";
    }
    return text;
}

// Lists index, parameter, name and kind in the array's own order. The reference step is left out,
// so a difference there would not show.
std::wstring ElementsOf(const CHARTIndexArray& array)
{
    std::wstring text;
    for (const ArrayElement& element : array.GetElements()) {
        text += std::to_wstring(element.m_index) + L":" + std::to_wstring(element.m_parameterId) + L"/" +
                element.m_name.wstr() + L"/" + std::to_wstring(element.m_kind) + L" ";
    }
    return text;
}

// A record and an array as a data set's tables build them.
void Build(CParameterFactory& factory, LONG recordId, LONG arrayId)
{
    CStandardCollectionParameter* record = factory.CreateCollection(recordId, L"Shared");
    record->AddMember(0, 10, L"value_name", L"value_label");
    record->AddReferenceMember(1, 41000, 2, false, L"ref", L"ref_label");
    // Comes after the last member, because adding one to a shared list would move the record to a
    // copy of its own. The same order holds for the elements below.
    record->ShareMembers();
    CHARTIndexArray* array = factory.CreateIndexArray(arrayId, L"SharedArray");
    array->AddElement(0, 10, L"first", L"");
    array->AddReferenceElement(1, 41000, -1, true, L"second", L"");
    array->ShareElements();
}

} // namespace

// Records and arrays built alike in several data sets share one list; a change through one of them
// goes to a copy of its own and reaches neither the others nor one built later.
TEST_F(ReferenceFixture, EqualRecordsAndArraysShareTheirListsUntilAChange)
{
    constexpr LONG kRecord = 47100;
    constexpr LONG kArray = 47101;
    // What Build produces: a direct member has kind 1 and step -1, the reference has kind 4 and
    // its constant step 2.
    const std::wstring members = L"0:10/value_name/value_label/1/-1 1:41000/ref/ref_label/4/2 ";
    const std::wstring elements = L"0:10/first/1 1:41000/second/4 ";
    struct Change {
        const char* name;
        std::function<void(CStandardCollectionParameter&, CHARTIndexArray&)> change;
        std::wstring members;
        std::wstring elements;
    };
    // Each change touches either the record or the array, so the other one's text must stay the
    // same.
    const Change changes[] = {
        {"member added", [](CStandardCollectionParameter& r, CHARTIndexArray&) { r.AddMember(5, 11, L"n", L"l"); },
         members + L"5:11/n/l/1/-1 ", elements},
        {"members cleared", [](CStandardCollectionParameter& r, CHARTIndexArray&) { r.ClearMembers(); }, L"", elements},
        {"element added", [](CStandardCollectionParameter&, CHARTIndexArray& a) { a.AddElement(7, 12, L"n", L""); },
         members, elements + L"7:12/n/1 "},
    };
    for (const Change& c : changes) {
        // Data set 0 is changed, 1 supplies the pointers to compare with, and 2 is one more
        // sharer.
        std::vector<std::unique_ptr<CVirtualMemory>> dataSets;
        for (int i = 0; i < 3; ++i) {
            dataSets.push_back(std::make_unique<CVirtualMemory>(nullptr, &services, L"OnlineParameters", true));
            CParameterFactory factory(dataSets.back().get(), nullptr);
            // Build creates neither parameter 10 nor 41000. That works because the lists hold ids
            // and nothing in this test resolves them.
            Build(factory, kRecord, kArray);
        }
        auto record = [&](size_t i) {
            return dynamic_cast<CStandardCollectionParameter*>(dataSets[i]->GetParameter(kRecord));
        };
        auto array = [&](size_t i) { return dynamic_cast<CHARTIndexArray*>(dataSets[i]->GetParameter(kArray)); };
        // Checked for null first, since two missing lists would also compare equal.
        ASSERT_NE(record(0)->GetSharedMembers(), nullptr) << c.name;
        EXPECT_EQ(record(0)->GetSharedMembers(), record(1)->GetSharedMembers()) << c.name;
        ASSERT_NE(array(0)->GetSharedElements(), nullptr) << c.name;
        EXPECT_EQ(array(0)->GetSharedElements(), array(1)->GetSharedElements()) << c.name;
        // Taken before the change and from a data set that is not changed, so it still names the
        // common list afterwards.
        const auto* sharedMembers = record(1)->GetSharedMembers();
        const auto* sharedElements = array(1)->GetSharedElements();

        c.change(*record(0), *array(0));

        EXPECT_EQ(MembersOf(*record(0)), c.members) << c.name;
        EXPECT_EQ(ElementsOf(*array(0)), c.elements) << c.name;
        for (size_t i = 1; i < dataSets.size(); ++i) {
            EXPECT_EQ(MembersOf(*record(i)), members) << c.name;
            EXPECT_EQ(ElementsOf(*array(i)), elements) << c.name;
            EXPECT_EQ(record(i)->GetSharedMembers(), sharedMembers) << c.name;
            EXPECT_EQ(array(i)->GetSharedElements(), sharedElements) << c.name;
        }
        // Built after the change, so it would show a change that had leaked into the stored list.
        // It must get the same list as the unchanged data sets.
        CVirtualMemory later(nullptr, &services, L"OnlineParameters", true);
        CParameterFactory laterFactory(&later, nullptr);
        Build(laterFactory, kRecord, kArray);
        const auto* laterRecord = dynamic_cast<CStandardCollectionParameter*>(later.GetParameter(kRecord));
        EXPECT_EQ(MembersOf(*laterRecord), members) << c.name;
        EXPECT_EQ(laterRecord->GetSharedMembers(), sharedMembers) << c.name;
        EXPECT_EQ(ElementsOf(*dynamic_cast<CHARTIndexArray*>(later.GetParameter(kArray))), elements) << c.name;
    }
}

// A record whose members differ from the stored list gets a list of its own in the store.
TEST_F(ReferenceFixture, RecordsWithOtherMembersShareAnotherList)
{
    CStandardCollectionParameter* first = factory.CreateCollection(47200, L"First");
    first->AddMember(0, 10, L"a", L"");
    first->ShareMembers();
    CVirtualMemory other(nullptr, &services, L"OnlineParameters", true);
    // Same id and name as the first record; only the member's parameter differs, 10 against 11.
    // Sharing therefore has to go by the members and not by the record's id.
    CStandardCollectionParameter* second = CParameterFactory(&other, nullptr).CreateCollection(47200, L"First");
    second->AddMember(0, 11, L"a", L"");
    second->ShareMembers();
    ASSERT_NE(first->GetSharedMembers(), nullptr);
    ASSERT_NE(second->GetSharedMembers(), nullptr);
    // Both records are shared, but each through a list of its own.
    EXPECT_NE(first->GetSharedMembers(), second->GetSharedMembers());
    EXPECT_EQ(first->GetMemberParameterId(0), 10);
    // Read from the list entry itself, as this data set has no parameter 11 to resolve.
    EXPECT_EQ(second->GetMembers().at(0).m_parameterId, 11);
}
