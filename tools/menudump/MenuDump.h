// The XML dump of the menu trees that a menu builder holds: each layout with its items, each item
// with its entries and then its sub-menus. Item names come from the name lookup.
#pragma once

#include <string>

class CMenuBuilder;
class INameLookup;

std::string DumpMenuLayouts(const CMenuBuilder& builder, INameLookup* names);
