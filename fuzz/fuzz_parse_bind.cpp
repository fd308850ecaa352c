// Any answer text parses, or is not JSON; binding it fails cleanly or fills the list.
#include <cstdint>
#include <string>
#include <vector>

#include "Failure.h"
#include "JsonDocument.h"
#include "RowBinders.h"

namespace {

// Counts appended items. SetTick and Select trap on any index outside the items appended since the
// last Clear, so a binder touching an item it never added stops the run.
class CountingList final : public tabeliks::ListSink {
public:
    void Clear() override { count_ = 0; }
    int Append(std::u16string, std::int32_t) override { return count_++; }
    void SetTick(int index, bool) override {
        if (index < 0 || index >= count_) __builtin_trap();
    }
    int Count() const override { return count_; }
    void Select(int index) override {
        if (index < 0 || index >= count_) __builtin_trap();
    }

private:
    int count_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto doc = tabeliks::JsonDocument::Parse(std::string(reinterpret_cast<const char*>(data), size));
    if (!doc || doc->Root().Kind() != tabeliks::JsonKind::Object) return 0;
    // The root object's first member is taken as the row array, whatever its name.
    const auto rows = doc->Root().MemberAt(0);
    if (!rows) return 0;
    CountingList list;
    // Four passes pair the columns differently. Check lists use text/id 0/1, 1/0, 2/3 and 3/2;
    // combo lists use 2/0, 3/1, 0/2 and 1/3. Failures are caught and the list is reused.
    for (int columns = 0; columns < 4; ++columns) {
        try {
            tabeliks::FillCheckList(*rows, list, {columns, columns ^ 1}, u',');
        } catch (const tabeliks::Failure&) {
        }
        try {
            tabeliks::FillComboList(*rows, list, {columns ^ 2, columns}, u'.');
        } catch (const tabeliks::Failure&) {
        }
    }
    return 0;
}
