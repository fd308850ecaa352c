// What the binders need of a list control, and how the exchange finds one.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tabeliks {

// None of these may raise the control's click or change event: binding must
// never start another exchange.
class ListSink {
public:
    virtual ~ListSink() = default;
    // A drop-down list also empties its shown text and forgets its selection.
    virtual void Clear() = 0;
    // Adds at the end; returns the new item's index.
    virtual int Append(std::u16string text, std::int32_t id) = 0;
    virtual void SetTick(int index, bool ticked) = 0;
    virtual int Count() const = 0;
    virtual void Select(int index) = 0;
    // Around a fill, so the control redraws once rather than once per item.
    virtual void BeginUpdate() {}
    virtual void EndUpdate() {}
};

// Ends the update on every path, a failed fill included.
class ListUpdate {
public:
    explicit ListUpdate(ListSink& list) : list_(list) { list_.BeginUpdate(); }
    ~ListUpdate() { list_.EndUpdate(); }
    ListUpdate(const ListUpdate&) = delete;
    ListUpdate& operator=(const ListUpdate&) = delete;

private:
    ListSink& list_;
};

constexpr int kCheckListTag = 101;
constexpr int kComboListTag = 102;

struct NamedControl {
    int tag = 0;
    ListSink* list = nullptr;  // null when the component is not a list
};

class ControlFinder {
public:
    virtual ~ControlFinder() = default;
    // The first form named `formName`, then its first component named
    // `controlName`; both compared ignoring letter case. Empty when either is missing.
    virtual std::optional<NamedControl> FindNamedControl(std::u16string_view formName,
                                                         std::u16string_view controlName) = 0;
};

}  // namespace tabeliks
