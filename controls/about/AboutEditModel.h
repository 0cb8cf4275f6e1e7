// The edit model of the about control: a fixed frame of one hidden navigation entry and the about
// view as view 1000, no action area and no toolbar; the identification area shows the company logo,
// the DTM version and the notice line, which a language change writes again. It handles no event
// of its own (Close is the view's).
#pragma once

#include "uiframework/editmodel/EditModelBase.h"

class CAboutView;

class CAboutEditModel : public CEditModelBase {
public:
    static constexpr long kAboutViewId = 1000;
    // The layout: a hidden navigation area with the one entry of view 1000, an empty application area.
    static const wchar_t* const kLayout;

    // IUIEditModel
    void Start() override;
    void UpdateUI(long code, const _bstr_t& text) override;

    // The DTM information on the identification area, the status area and the controller.
    void RefreshFromDTMInfo();

    // The notice line: the first "%s" of the text filled with the manufacturer; every other "%"
    // sequence stays as written (the language text is no format).
    static _bstr_t NoticeLine(const _bstr_t& text, const _bstr_t& manufacturer);

    CAboutView* GetAboutView() const { return m_view; }

private:
    _bstr_t Item(const wchar_t* name);
    _bstr_t Notice();
    _bstr_t Translate(const _bstr_t& text);

    // Owned by the controller once registered.
    CAboutView* m_view = nullptr;
};
