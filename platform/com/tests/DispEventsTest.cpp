// Events: by-reference VARIANTs, connection points and sink maps that take the events of an object
// with their handlers' own argument lists.
#include "platform/com/DispEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr IID DIID_TestEvents = platform::make_guid("1F2E3D4C-5B6A-4978-8695-A4B3C2D1E0F0");
constexpr IID DIID_OtherEvents = platform::make_guid("2F2E3D4C-5B6A-4978-8695-A4B3C2D1E0F1");

// An object with two event interfaces, the first its default.
class Source : public platform::ComObject<IConnectionPointContainer, IProvideClassInfo2> {
public:
    // The event source gets its owner's container interface, through which a connection point can
    // lead back to the object.
    Source() : events(static_cast<IConnectionPointContainer*>(this), {DIID_TestEvents, DIID_OtherEvents}) {}
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override
    {
        return events.FindConnectionPoint(iid, point);
    }
    // Answers only the question for the default event interface. This is how a sink declared with
    // IID_NULL learns which interface to connect to.
    HRESULT GetGUID(DWORD kind, GUID* guid) override
    {
        if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID || !guid)
            return E_INVALIDARG;
        *guid = DIID_TestEvents;
        return S_OK;
    }
    // Public so that the tests can fire events directly.
    platform::EventSource events;
};

// Wraps the address of a flag without owning it. The flag must outlive the VARIANT and its copies,
// which all point to the same storage.
VARIANT ByRef(VARIANT_BOOL* flag)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BYREF | VT_BOOL;
    v.pboolVal = flag;
    return v;
}

// One object with two independent sinks, told apart by the numbers 7 and 8. Sink 7 names its
// interface; sink 8 has IID_NULL and takes the source's default when it is advised. Both end up on
// the same interface here, so event 2, listed for both, runs two handlers, while event 1 runs only
// OnNavigate.
class Listener : public IDispEventImpl<7, Listener, &DIID_TestEvents>, public IDispEventImpl<8, Listener, &IID_NULL> {
public:
    BEGIN_SINK_MAP(Listener)
    SINK_ENTRY_EX(7, DIID_TestEvents, 1, OnNavigate)
    SINK_ENTRY_EX(7, DIID_TestEvents, 2, OnKey)
    SINK_ENTRY(8, 2, OnDefaultKey)
    END_SINK_MAP()

    void OnNavigate(IDispatch* source, VARIANT* url, VARIANT_BOOL* cancel)
    {
        log.push_back(L"navigate " + std::wstring(url->vt == VT_BSTR ? url->bstrVal : L"?") +
                      (source ? L" from source" : L""));
        *cancel = VARIANT_TRUE;
    }
    // Logs the key and then sets it to zero, so a sink called later for the same event sees 0.
    void OnKey(SHORT* key, SHORT shift)
    {
        log.push_back(L"key " + std::to_wstring(*key) + L" shift " + std::to_wstring(shift));
        *key = 0;
    }
    void OnDefaultKey(SHORT* key, SHORT shift)
    {
        log.push_back(L"default key " + std::to_wstring(*key) + L" shift " + std::to_wstring(shift));
    }
    std::vector<std::wstring> log;
};

// A by-reference VARIANT borrows its target: conversion reads through the pointer, copying
// duplicates only the pointer, and clearing leaves the target alone. References that lead nowhere
// or have no valid type are reported as errors.
TEST(VariantByReference, ClearsNothingAndReadsThroughTheReference)
{
    VARIANT_BOOL flag = VARIANT_TRUE;
    VARIANT ref = ByRef(&flag);
    VARIANT text;
    VariantInit(&text);
    ASSERT_EQ(VariantChangeType(&text, &ref, VARIANT_ALPHABOOL, VT_BSTR), S_OK);
    EXPECT_STREQ(text.bstrVal, L"True");
    VariantClear(&text);
    VARIANT copy;
    VariantInit(&copy);
    ASSERT_EQ(VariantCopy(&copy, &ref), S_OK);
    // The same address, not a new flag with an equal value.
    EXPECT_EQ(copy.pboolVal, &flag);
    EXPECT_EQ(VariantClear(&copy), S_OK);
    EXPECT_EQ(flag, VARIANT_TRUE);

    CComVariant inner(L"file.html");
    VARIANT refVariant;
    VariantInit(&refVariant);
    refVariant.vt = VT_BYREF | VT_VARIANT;
    refVariant.pvarVal = &inner;
    VARIANT value;
    // The reference leads to a whole VARIANT, so the result is the text inside it and not another
    // reference.
    ASSERT_EQ(VariantDereference(refVariant, value), S_OK);
    EXPECT_STREQ(value.bstrVal, L"file.html");

    VARIANT broken;
    VariantInit(&broken);
    // A reference type with no address set must be reported, not followed.
    broken.vt = VT_BYREF | VT_I4;
    EXPECT_EQ(VariantDereference(broken, value), E_POINTER);
    // An array flag without an element type describes nothing that could be cleared.
    broken.vt = VT_BYREF | VT_ARRAY;
    EXPECT_EQ(VariantClear(&broken), DISP_E_BADVARTYPE);
}

// Follows events from Fire through both sinks and back. By-reference arguments are the return
// path: what a handler writes shows up in the local variables cancel and key.
TEST(DispEvents, TheSinkMapCallsEachHandlerWithItsArgumentsAndSeesItsChanges)
{
    CComPtr<Source> source(new Source);
    Listener listener;
    using Sink7 = IDispEventImpl<7, Listener, &DIID_TestEvents>;
    using Sink8 = IDispEventImpl<8, Listener, &IID_NULL>;
    // The cast picks one of the two sink bases, since Listener inherits DispEventAdvise from both.
    ASSERT_EQ(static_cast<Sink7&>(listener).DispEventAdvise(static_cast<IConnectionPointContainer*>(source)), S_OK);
    // The sink of the default events finds them through the object's class information.
    ASSERT_EQ(static_cast<Sink8&>(listener).DispEventAdvise(static_cast<IConnectionPointContainer*>(source)), S_OK);
    EXPECT_TRUE(IsEqualIID(static_cast<Sink8&>(listener).m_iid, DIID_TestEvents));

    VARIANT_BOOL cancel = VARIANT_FALSE;
    CComVariant url(L"about.html");
    VARIANT urlRef;
    VariantInit(&urlRef);
    urlRef.vt = VT_BYREF | VT_VARIANT;
    urlRef.pvarVal = &url;
    // Fire takes the arguments in the order of the handler's parameters. The null source is why
    // the log entry lacks " from source".
    source->events.Fire(
        DIID_TestEvents, 1,
        {CComVariant(static_cast<IDispatch*>(nullptr)), CComVariant(urlRef), CComVariant(ByRef(&cancel))});
    EXPECT_EQ(cancel, VARIANT_TRUE);

    SHORT key = 40;
    VARIANT keyRef;
    VariantInit(&keyRef);
    keyRef.vt = VT_BYREF | VT_I2;
    keyRef.piVal = &key;
    // Sink 7 was advised first: it logs 40 and sets the key to 0, so sink 8 logs "default key 0".
    // The shift is passed by value and is 1 for both.
    source->events.Fire(DIID_TestEvents, 2, {CComVariant(keyRef), CComVariant(static_cast<short>(1))});
    EXPECT_EQ(key, 0) << "the handler's change reaches the source";
    // Events of another interface or without a handler reach nobody.
    source->events.Fire(DIID_OtherEvents, 1, {});
    source->events.Fire(DIID_TestEvents, 99, {});
    const std::vector<std::wstring> expected = {L"navigate about.html", L"key 40 shift 1", L"default key 0 shift 1"};
    EXPECT_EQ(listener.log, expected);

    // Each sink has its own connection and is ended separately; only after both are gone does
    // HasSinks turn false and the last Fire leave the log at three entries.
    EXPECT_EQ(static_cast<Sink7&>(listener).DispEventUnadvise(static_cast<IConnectionPointContainer*>(source)), S_OK);
    EXPECT_EQ(static_cast<Sink8&>(listener).DispEventUnadvise(static_cast<IConnectionPointContainer*>(source)), S_OK);
    EXPECT_FALSE(source->events.HasSinks(DIID_TestEvents));
    source->events.Fire(DIID_TestEvents, 2, {CComVariant(keyRef), CComVariant(static_cast<short>(0))});
    EXPECT_EQ(listener.log.size(), 3u);
}

// Calls Invoke directly, without a source, to pass arguments that do not fit OnKey. The empty log
// at the end shows that both calls were refused before any handler ran.
TEST(DispEvents, AnEventWithTheWrongArgumentsIsRefusedBeforeTheHandlerRuns)
{
    Listener listener;
    using Sink7 = IDispEventImpl<7, Listener, &DIID_TestEvents>;
    DISPPARAMS params;
    // DISPPARAMS holds arguments last first, so index 0 is the shift and index 1 the key.
    VARIANT args[2];
    VariantInit(&args[0]);
    VariantInit(&args[1]);
    args[0].vt = VT_I2; // shift
    args[1].vt = VT_I2; // the key should come by reference
    params.rgvarg = args;
    params.cArgs = 2;
    EXPECT_EQ(static_cast<Sink7&>(listener).Invoke(2, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
              DISP_E_TYPEMISMATCH);
    // With one argument left for a handler of two, the count is reported instead of the type.
    params.cArgs = 1;
    EXPECT_EQ(static_cast<Sink7&>(listener).Invoke(2, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
              DISP_E_BADPARAMCOUNT);
    EXPECT_TRUE(listener.log.empty());
}

TEST(ConnectionPoints, SinksAreCalledInTheOrderOfTheirAdviceAndCookiesEndThem)
{
    // Logs its number times 100 plus the event: recorder 2 receiving event 5 adds 205. One shared
    // log thus shows both who was called and in what order.
    struct Recorder : platform::ComObject<IDispatch> {
        Recorder(std::vector<int>& log, int id) : log(log), id(id) {}
        HRESULT Invoke(DISPID dispid, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
        {
            log.push_back(id * 100 + dispid);
            return S_OK;
        }
        std::vector<int>& log;
        int id;
    };
    CComPtr<Source> source(new Source);
    std::vector<int> log;
    CComPtr<IDispatch> a(new Recorder(log, 1));
    CComPtr<IDispatch> b(new Recorder(log, 2));
    DWORD ca = 0, cb = 0;
    ASSERT_EQ(AtlAdvise(static_cast<IConnectionPointContainer*>(source), a, DIID_TestEvents, &ca), S_OK);
    ASSERT_EQ(AtlAdvise(static_cast<IConnectionPointContainer*>(source), b, DIID_TestEvents, &cb), S_OK);
    EXPECT_NE(ca, cb);
    source->events.Fire(DIID_TestEvents, 5, {});
    EXPECT_EQ(AtlUnadvise(static_cast<IConnectionPointContainer*>(source), DIID_TestEvents, ca), S_OK);
    // A cookie is good for one Unadvise; the second use finds no connection.
    EXPECT_EQ(AtlUnadvise(static_cast<IConnectionPointContainer*>(source), DIID_TestEvents, ca),
              CONNECT_E_NOCONNECTION);
    source->events.Fire(DIID_TestEvents, 6, {});
    // Event 5 reaches a and then b; event 6 comes after a was removed and reaches only b.
    EXPECT_EQ(log, (std::vector<int>{105, 205, 206}));
    DWORD none = 0;
    // The source has no connection point for IID_IDispatch, so there is nothing to connect to.
    EXPECT_EQ(AtlAdvise(static_cast<IConnectionPointContainer*>(source), a, IID_IDispatch, &none),
              CONNECT_E_NOCONNECTION);
    // A connection point is a part of its object: it holds the object while it is held.
    CComPtr<IConnectionPoint> point;
    ASSERT_EQ(source->FindConnectionPoint(DIID_OtherEvents, &point), S_OK);
    CComPtr<IConnectionPointContainer> back;
    ASSERT_EQ(point->GetConnectionPointContainer(&back), S_OK);
    // Compares object identity, as different interface pointers may belong to one object.
    EXPECT_TRUE(back.IsEqualObject(static_cast<IConnectionPointContainer*>(source)));
}

} // namespace
