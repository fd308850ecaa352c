// Stand-ins for the window's list controls and the system's code pages.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Charset.h"
#include "ListSink.h"

namespace tabeliks::testing {

struct Item {
    std::u16string text;
    std::int32_t id = 0;
    bool ticked = false;
    bool operator==(const Item&) const = default;
};

class FakeList final : public ListSink {
public:
    void Clear() override;
    int Append(std::u16string text, std::int32_t id) override;
    void SetTick(int index, bool ticked) override;
    int Count() const override { return static_cast<int>(items.size()); }
    void Select(int index) override { selected = index; }

    std::vector<Item> items;
    int selected = -1;
    int clears = 0;
};

// Controls by name, as a form would own them; names compared ignoring ASCII case.
class FakeForm final : public ControlFinder {
public:
    std::optional<NamedControl> FindNamedControl(std::u16string_view formName,
                                                 std::u16string_view controlName) override;

    std::u16string name = u"Form1";
    struct Component {
        std::u16string name;
        NamedControl control;
    };
    std::vector<Component> components;
};

// UTF-8 and Latin-1 are the core's own; this knows windows-1251 as a Cyrillic
// workstation would, and nothing else.
class Cp1251Only final : public CodePages {
public:
    std::optional<std::u16string> Decode(unsigned codePage, std::string_view bytes) const override;
};

}  // namespace tabeliks::testing
