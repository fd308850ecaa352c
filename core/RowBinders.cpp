/*
 * Copies the JSON rows of an answer into a ListSink. Rows walks the array from its first child by
 * NextSibling, checks that each row is an object, and reads fields by position through FieldText.
 * Both fill functions hold a ListUpdate for the whole fill, clear the list and append one item per
 * row. A row that throws leaves the rows before it listed.
 */
#include "RowBinders.h"

#include <string>

#include "Failure.h"
#include "FieldText.h"
#include "Text.h"

namespace tabeliks {
namespace {

// The tick is read from position 2 whatever columns are given.
constexpr int kTickColumn = 2;

// Walks the row array; each row must be an object.
class Rows {
public:
    Rows(const JsonValue& rows, char16_t decimalSeparator)
        : count_(rows.Count()), separator_(decimalSeparator), row_(rows.FirstChild()) {
        if (rows.Kind() != JsonKind::Array) {
            throw Failure(u"The journal service's answer holds no list of rows");
        }
    }

    // The first call keeps FirstChild and only later calls advance, so index_ -1 means no row has
    // been read yet. A Count of 0 yields no rows, and messages number rows from 1.
    bool Next() {
        if (index_ + 1 >= count_) return false;
        if (index_ >= 0) row_ = row_.NextSibling();
        ++index_;
        if (row_.Kind() != JsonKind::Object) {
            throw Failure(u"Row " + DecimalText(index_ + 1) + u" of the journal service's answer is not an object");
        }
        return true;
    }

    // A negative position fails just like a missing field.
    std::u16string Field(int position) const {
        std::optional<JsonValue> field;
        if (position >= 0) field = row_.MemberAt(static_cast<std::size_t>(position));
        if (!field) {
            throw Failure(u"Row " + DecimalText(index_ + 1) + u" of the journal service's answer has no field " +
                          DecimalText(position));
        }
        return FieldText(*field, separator_);
    }

private:
    std::int64_t count_;
    char16_t separator_;
    JsonValue row_;
    std::int64_t index_ = -1;
};

}  // namespace

void FillCheckList(const JsonValue& rows, ListSink& list, RowColumns columns, char16_t decimalSeparator) {
    const ListUpdate update(list);
    list.Clear();
    Rows row(rows, decimalSeparator);
    while (row.Next()) {
        // The identifier first: a row whose identifier fails is not listed at all.
        const std::int32_t id = ItemIdentifier(row.Field(columns.id));
        const int index = list.Append(row.Field(columns.text), id);
        // Only the exact text "1" ticks the item, at the index Append returned.
        list.SetTick(index, row.Field(kTickColumn) == u"1");
    }
}

void FillComboList(const JsonValue& rows, ListSink& list, RowColumns columns, char16_t decimalSeparator) {
    const ListUpdate update(list);
    list.Clear();
    Rows row(rows, decimalSeparator);
    while (row.Next()) {
        const std::int32_t id = ItemIdentifier(row.Field(columns.id));
        list.Append(row.Field(columns.text), id);
    }
    // With no rows, nothing is selected.
    if (list.Count() > 0) list.Select(0);
}

}  // namespace tabeliks
