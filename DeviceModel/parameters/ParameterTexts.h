// The texts a definition gives a parameter and that stay as they are while it runs: the name, the
// label and help keys, the constant unit and the labels for contexts. The data sets made from one
// definition refer to one block: a block is never changed while a second holder refers to it (the
// first change through a parameter gives that parameter a copy of its own), and its count is
// atomic, so data sets on any thread may share it.
#pragma once

#include "DeviceModel/parameters/SharedTexts.h"
#include "platform/com/Bstr.h"
#include "platform/com/Types.h"

#include <atomic>
#include <map>
#include <utility>

class CParameterTexts {
public:
    // A block of the name alone: every other text empty, no context labels.
    explicit CParameterTexts(const _bstr_t& name) : name(name) {}
    // The same texts in a new block that only its maker refers to.
    CParameterTexts(const CParameterTexts& other)
        : name(other.name), label(other.label), help(other.help), constantUnit(other.constantUnit),
          contextLabels(other.contextLabels)
    {
    }
    CParameterTexts& operator=(const CParameterTexts&) = delete;

    _bstr_t name;
    _bstr_t label = SharedTexts::Empty();
    _bstr_t help = SharedTexts::Empty();
    _bstr_t constantUnit = SharedTexts::Empty();
    std::map<LONG, _bstr_t> contextLabels;

    void AddRef() const noexcept { m_refs.fetch_add(1, std::memory_order_relaxed); }
    // Deletes the block with its last holder.
    void Release() const noexcept
    {
        if (m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    // True while another holder refers to the block too.
    bool IsShared() const noexcept { return m_refs.load(std::memory_order_acquire) != 1; }

private:
    ~CParameterTexts() = default;
    mutable std::atomic<long> m_refs{1};
};

// A counted reference to a block of texts, for those that keep one to hand to parameters.
class CSharedParameterTexts {
public:
    CSharedParameterTexts() = default;
    // Takes over the maker's reference of a new block.
    explicit CSharedParameterTexts(CParameterTexts* texts) noexcept : m_texts(texts) {}
    CSharedParameterTexts(const CSharedParameterTexts& other) noexcept : m_texts(other.m_texts)
    {
        if (m_texts != nullptr)
            m_texts->AddRef();
    }
    CSharedParameterTexts(CSharedParameterTexts&& other) noexcept : m_texts(other.m_texts) { other.m_texts = nullptr; }
    CSharedParameterTexts& operator=(CSharedParameterTexts other) noexcept
    {
        std::swap(m_texts, other.m_texts);
        return *this;
    }
    ~CSharedParameterTexts()
    {
        if (m_texts != nullptr)
            m_texts->Release();
    }

    const CParameterTexts* get() const noexcept { return m_texts; }
    const CParameterTexts* operator->() const noexcept { return m_texts; }
    explicit operator bool() const noexcept { return m_texts != nullptr; }

private:
    const CParameterTexts* m_texts = nullptr;
};
