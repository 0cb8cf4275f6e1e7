// The form of the device's menu tables: one row per entry group of a menu, each a menu-builder
// operation repeated over its items with the same flags, and the menus and layouts that hold the
// rows. CMenuInitializer reads the rows in order and makes one IMenuBuilder call per item.
//
//     Par(-254, 501, 4)          AddParameter for each id
//     ParRO(471), ParAuto(98)    the same, read-only or with automatic size
//     ParWithIds(E{161, 1006000}) AddParameterWithId (entry id 1006000, parameter 161)
//     Bit(B{-256, 1})            AddParameterBit
//     Ref(R{0, 34, 1})           AddReferencedParameter of 46008 with three literal index steps
//     Cap("{KEY}"), Cap2("{KEY}", e), Txt("text"), TxtWithId("", e), Edit("", e)
//     Meth("name"), Meth(M{"name", e})   AddMethod, or AddMethodWithId for an item with an entry id
//     Dlg(n), NC(), NR()
//     PointPairs(x, y, n)        AddParameter x + i, then y + i, for i from 0 to n - 1
#pragma once

#include "platform/com/Types.h"

#include <array>
#include <cstddef>
#include <span>

namespace MenuTable {

// The reference array through which referenced parameters are resolved.
inline constexpr LONG kDynamicVariables = 46008;

enum class Op : BYTE {
    Parameter,
    Bit,
    Reference,
    Caption,
    TwoColumnCaption,
    StaticText,
    StaticEdit,
    Method,
    CustomDialog,
    NextColumn,
    NewRow,
    PointPairs,
};

// Flags of a parameter group.
enum Flag : BYTE {
    NONE = 0,
    READ_ONLY = 1,
    AUTO_SIZE = 2,
};

// One item of a group. Parameter: a = id, entry = entry id (0: none). Bit: a = parameter, b = mask.
// Reference: a, b, c = the index path. Texts: text (and entry). Method: text = name, entry.
// Custom dialog: a = dialog id. Point pairs: a = first x, b = first y, c = count.
struct Item {
    const wchar_t* text = nullptr;
    LONG a = 0;
    LONG b = 0;
    LONG c = 0;
    LONG entry = 0;
};

inline constexpr std::size_t kGroupCapacity = 10;

struct Group {
    Op op;
    BYTE flags = NONE;
    BYTE count = 0;
    std::array<Item, kGroupCapacity> items = {};

    constexpr std::span<const Item> Items() const { return {items.data(), count}; }
};

struct Menu {
    LONG id;
    const wchar_t* name;
    const wchar_t* label;
    bool visible;
    std::span<const Group> entries;
    std::span<const Menu* const> children = {};
};

struct Layout {
    const wchar_t* progId;
    std::span<const Menu* const> menus;
};

// Item forms of the groups that pair a value with another.
struct E {
    LONG parameter;
    LONG entry;
};
struct B {
    LONG parameter;
    DWORD mask;
};
struct R {
    LONG first;
    LONG second;
    LONG third;
};
struct M {
    const wchar_t* name;
    LONG entry;
};

namespace detail {

constexpr Group Start(Op op, BYTE flags)
{
    Group group{op};
    group.flags = flags;
    return group;
}

constexpr void Append(Group& group, Item item)
{
    // A group larger than its capacity does not compile as a constant.
    if (group.count >= kGroupCapacity) {
        throw "menu group too large";
    }
    group.items[group.count++] = item;
}

constexpr Item ItemOf(LONG id)
{
    return Item{.a = id};
}
constexpr Item ItemOf(E e)
{
    return Item{.a = e.parameter, .entry = e.entry};
}
constexpr Item ItemOf(B b)
{
    return Item{.a = b.parameter, .b = static_cast<LONG>(b.mask)};
}
constexpr Item ItemOf(R r)
{
    return Item{.a = r.first, .b = r.second, .c = r.third};
}
constexpr Item ItemOf(const wchar_t* name)
{
    return Item{.text = name};
}
constexpr Item ItemOf(M m)
{
    return Item{.text = m.name, .entry = m.entry};
}

template <class... T> constexpr Group Many(Op op, BYTE flags, T... items)
{
    Group group = Start(op, flags);
    (Append(group, ItemOf(items)), ...);
    return group;
}

constexpr Group One(Op op, Item item)
{
    Group group = Start(op, NONE);
    Append(group, item);
    return group;
}

} // namespace detail

template <class... T> constexpr Group Par(T... ids)
{
    return detail::Many(Op::Parameter, NONE, static_cast<LONG>(ids)...);
}
template <class... T> constexpr Group ParRO(T... ids)
{
    return detail::Many(Op::Parameter, READ_ONLY, static_cast<LONG>(ids)...);
}
template <class... T> constexpr Group ParAuto(T... ids)
{
    return detail::Many(Op::Parameter, AUTO_SIZE, static_cast<LONG>(ids)...);
}
template <class... T> constexpr Group ParWithIds(T... items)
{
    return detail::Many(Op::Parameter, NONE, items...);
}
template <class... T> constexpr Group ParWithIdsRO(T... items)
{
    return detail::Many(Op::Parameter, READ_ONLY, items...);
}
template <class... T> constexpr Group Bit(T... bits)
{
    return detail::Many(Op::Bit, NONE, bits...);
}
template <class... T> constexpr Group Ref(T... paths)
{
    return detail::Many(Op::Reference, NONE, paths...);
}
template <class... T> constexpr Group RefRO(T... paths)
{
    return detail::Many(Op::Reference, READ_ONLY, paths...);
}
template <class... T> constexpr Group Meth(T... methods)
{
    return detail::Many(Op::Method, NONE, methods...);
}
// A caption's text is a text key in braces, as the layout's translation takes it.
constexpr Group Cap(const wchar_t* text)
{
    return detail::One(Op::Caption, Item{.text = text});
}
constexpr Group Cap2(const wchar_t* text, LONG entry)
{
    return detail::One(Op::TwoColumnCaption, Item{.text = text, .entry = entry});
}
constexpr Group Txt(const wchar_t* text)
{
    return detail::One(Op::StaticText, Item{.text = text});
}
constexpr Group TxtWithId(const wchar_t* text, LONG entry)
{
    return detail::One(Op::StaticText, Item{.text = text, .entry = entry});
}
constexpr Group Edit(const wchar_t* text, LONG entry)
{
    return detail::One(Op::StaticEdit, Item{.text = text, .entry = entry});
}
constexpr Group Dlg(LONG dialog)
{
    return detail::One(Op::CustomDialog, Item{.a = dialog});
}
constexpr Group NC()
{
    return Group{Op::NextColumn};
}
constexpr Group NR()
{
    return Group{Op::NewRow};
}
constexpr Group PointPairs(LONG firstX, LONG firstY, LONG count)
{
    return detail::One(Op::PointPairs, Item{.a = firstX, .b = firstY, .c = count});
}

// The six layouts in the order they are built: the four controls, then the two print layouts.
std::span<const Layout> DeviceLayouts();

} // namespace MenuTable
