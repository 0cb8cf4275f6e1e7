// The tabbed view that the layout description parser builds for a TabbedContainer.
#pragma once

#include "uiframework/shell/TabbedApplicationViewBase.h"

class CGenericTabbedApplicationView : public CTabbedApplicationViewBase {};
