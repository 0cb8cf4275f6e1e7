// The edit model of one of the four parameter controls: an edit model class with the library's
// feature table, the library's custom controls and, in the online and observe libraries, its
// built-in views. The factories are made before the edit model and end after it.
#pragma once

#include "uiframework/controls/CustomControlFactory.h"
#include "uiframework/editmodel/BuiltInViews.h"
#include "uiframework/editmodel/EditModelFeatures.h"

template <class TBuiltIns> struct LibraryFactories {
    TBuiltIns builtIns;
    CCustomControlFactory customControls;
    IBuiltInViewFactory* BuiltIns() { return &builtIns; }
};
// A library without built-in views.
template <> struct LibraryFactories<void> {
    CCustomControlFactory customControls;
    IBuiltInViewFactory* BuiltIns() { return nullptr; }
};

template <class TModel, const EditModelFeatures& Features, class TBuiltIns = void>
class CLibraryEditModel : private LibraryFactories<TBuiltIns>, public TModel {
public:
    CLibraryEditModel() : TModel(Features, this->BuiltIns(), &this->customControls) {}
};
