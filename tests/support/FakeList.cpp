/*
 * Records what the code under test does to a list control, looks up controls on a fake form by
 * name ignoring ASCII case, and decodes windows-1251 bytes to UTF-16 while refusing every other
 * code page.
 */
#include "FakeList.h"

#include "Text.h"

namespace tabeliks::testing {

void FakeList::Clear() {
    items.clear();
    // Selection returns to -1, its starting value, and every call is counted in clears.
    selected = -1;
    ++clears;
}

int FakeList::Append(std::u16string text, std::int32_t id) {
    items.push_back(Item{std::move(text), id, false});
    // The new item's index is one less than the count after the push.
    return Count() - 1;
}

// at throws std::out_of_range for a bad index; a negative one converts to a huge size_t and also
// throws.
void FakeList::SetTick(int index, bool ticked) { items.at(static_cast<size_t>(index)).ticked = ticked; }

namespace {
bool SameIgnoringCase(std::u16string_view a, std::u16string_view b) {
    return EqualsIgnoringAsciiCase(ToUtf8(a), ToUtf8(b));
}
}  // namespace

std::optional<NamedControl> FakeForm::FindNamedControl(std::u16string_view formName,
                                                       std::u16string_view controlName) {
    // The form name must match before any component is searched; with duplicate control names the
    // first one listed wins.
    if (!SameIgnoringCase(formName, name)) return std::nullopt;
    for (const Component& c : components) {
        if (SameIgnoringCase(controlName, c.name)) return c.control;
    }
    return std::nullopt;
}

std::optional<std::u16string> Cp1251Only::Decode(unsigned codePage, std::string_view bytes) const {
    if (codePage != 1251) return std::nullopt;
    std::u16string out;
    for (unsigned char b : bytes) {
        // Bytes from 0xC0 up map in order from U+0410, so 0xC1 becomes U+0411; bytes 0x80 to 0xBF
        // other than the two below become '?'.
        if (b >= 0xC0) out.push_back(static_cast<char16_t>(0x0410 + (b - 0xC0)));
        else if (b == 0xA8) out.push_back(u'Ё');
        else if (b == 0xB8) out.push_back(u'ё');
        else if (b < 0x80) out.push_back(b);
        else out.push_back(u'?');
    }
    return out;
}

}  // namespace tabeliks::testing
