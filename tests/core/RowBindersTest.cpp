/*
 * Checks how the journal service's JSON rows fill a check list or a combo list. Fields are read by
 * position through the RowColumns indices, never by name, and each text comes from FieldText with
 * '.' as separator. Bind starts each case from a list that already holds a selected item. It
 * records the Failure message, if any, and requires exactly one clear, so a failed fill still
 * empties the old content.
 */
#include <gtest/gtest.h>

#include "Failure.h"
#include "RowBinders.h"
#include "support/FakeList.h"

namespace tabeliks {
namespace {

using testing::FakeList;
using testing::Item;

// Items, selection and failure message left behind by one fill. An empty failure means the fill
// succeeded.
struct Bound {
    std::vector<Item> items;
    int selected = -1;
    std::u16string failure;
};

// Binds `rowsJson` into a list that held one old item beforehand.
Bound Bind(const std::string& rowsJson, bool checkList, RowColumns columns) {
    const auto doc = JsonDocument::Parse(rowsJson);
    EXPECT_TRUE(doc) << rowsJson;
    FakeList list;
    // The old item and its selection must both be gone afterwards, which shows that the fill
    // clears the list before it adds rows.
    list.Append(u"old", 99);
    list.Select(0);
    Bound bound;
    try {
        if (checkList) FillCheckList(doc->Root(), list, columns, u'.');
        else FillComboList(doc->Root(), list, columns, u'.');
    } catch (const Failure& f) {
        bound.failure = f.Message();
    }
    EXPECT_EQ(list.clears, 1) << "cleared exactly once";
    bound.items = list.items;
    bound.selected = list.selected;
    return bound;
}

TEST(FillCheckList, BindsPeopleWithTheirMarks) {
    struct Row {
        std::string rows;
        std::vector<Item> items;
        std::u16string failure;
        const char* shows;
    };
    // With columns {0, 1}, text comes from field 0, the identifier from field 1 and the mark from
    // field 2. A mark ticks only when its text is "1", and 1.0 qualifies because FieldText prints
    // it as "1". On failure, earlier rows stay in the list. A row that lacks only its mark is
    // added unticked before the error. A row without an identifier is not added. Rows are counted
    // from 1 and fields from 0.
    const Row rows[] = {
        {R"([{"n":"Иванов","id":17,"v":"1"},{"n":"Петров","id":"18","v":"0"}])",
         {{u"Иванов", 17, true}, {u"Петров", 18, false}}, u"", "text, identifier and mark by position"},
        {R"([{"a":"A","b":1,"c":1},{"a":"B","b":2,"c":1.0},{"a":"C","b":3,"c":true},{"a":"D","b":4,"c":"01"},{"a":"E","b":5,"c":" 1"}])",
         {{u"A", 1, true}, {u"B", 2, true}, {u"C", 3, false}, {u"D", 4, false}, {u"E", 5, false}}, u"",
         "1 and 1.0 tick; true, 01 and \" 1\" do not"},
        {R"([{"v":"0","id":7,"n":"1"}])", {{u"0", 7, true}}, u"", "fields in another order bind other fields"},
        {R"([{"n":"A","n":1,"n":"1"}])", {{u"A", 1, true}}, u"", "names play no part, duplicates included"},
        {R"([{"n":{"x":1},"id":1,"v":"1"},{"n":[],"id":2,"v":"1"},{"n":null,"id":3,"v":null}])",
         {{u"", 1, true}, {u"", 2, true}, {u"null", 3, false}}, u"", "object, array and null texts"},
        {R"([])", {}, u"", "an empty array empties the list"},
        {R"([{"n":"A","id":1,"v":"1"},{"n":"B","id":"17a","v":"1"},{"n":"C","id":3,"v":"1"}])", {{u"A", 1, true}},
         u"'17a' is not a valid integer value", "a bad identifier stops at its row"},
        {R"([{"n":"A","id":1,"v":"1"},{"n":"B","id":2}])", {{u"A", 1, true}, {u"B", 2, false}},
         u"Row 2 of the journal service's answer has no field 2", "a missing mark: the row stays, unticked"},
        {R"([{"n":"A","id":1,"v":"1"},{"n":"B"}])", {{u"A", 1, true}},
         u"Row 2 of the journal service's answer has no field 1", "a missing identifier: the row is not listed"},
        {R"([{"n":"A","id":1,"v":"1"},"B"])", {{u"A", 1, true}},
         u"Row 2 of the journal service's answer is not an object", "an element that is not an object"},
        {R"({"n":"A"})", {}, u"The journal service's answer holds no list of rows", "not an array: cleared, empty"},
        {R"([{"n":"A","id":123456789012,"v":"1"}])", {}, u"'123456789012' is not a valid integer value",
         "twelve digits are outside 32 bits"},
        {R"([{"n":"A","id":-5,"v":"1"}])", {{u"A", -5, true}}, u"", "a negative identifier"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.shows);
        // Every case runs as a check list with text at index 0 and the identifier at index 1.
        const Bound bound = Bind(r.rows, true, {0, 1});
        EXPECT_EQ(bound.items, r.items);
        EXPECT_EQ(bound.failure, r.failure);
    }
}

TEST(FillComboList, BindsLessonsAndSelectsTheFirst) {
    const std::string twoLessons =
        R"([{"t":"08:30","g":"x","txt":"08:30 Математика 5А","id":301},{"t":"10:10","g":"y","txt":"10:10 Физика 7Б","id":"302"}])";
    // The combo list takes text from field 2 and the identifier from field 3, ignoring the first
    // two fields. It marks nothing, and it selects item 0 only when the fill succeeds and the list
    // is not empty.
    const Bound two = Bind(twoLessons, false, {2, 3});
    EXPECT_EQ(two.failure, u"");
    EXPECT_EQ(two.items, (std::vector<Item>{{u"08:30 Математика 5А", 301, false}, {u"10:10 Физика 7Б", 302, false}}));
    EXPECT_EQ(two.selected, 0);

    const Bound none = Bind("[]", false, {2, 3});
    EXPECT_TRUE(none.items.empty());
    EXPECT_EQ(none.selected, -1) << "nothing selected in an empty list";

    // The second row's identifier "x" fails. The first row stays, but the selection remains -1.
    const Bound broken = Bind(R"([{"a":0,"b":0,"c":"ok","d":1},{"a":0,"b":0,"c":"bad","d":"x"}])", false, {2, 3});
    EXPECT_EQ(broken.failure, u"'x' is not a valid integer value");
    EXPECT_EQ(broken.items, (std::vector<Item>{{u"ok", 1, false}}));
    EXPECT_EQ(broken.selected, -1) << "a failed fill leaves nothing selected";

    const Bound threeFields = Bind(R"([{"a":0,"b":0,"c":"x"}])", false, {2, 3});
    // Field index 3 is the fourth field, which this three-field row lacks.
    EXPECT_EQ(threeFields.failure, u"Row 1 of the journal service's answer has no field 3");
}

}  // namespace
}  // namespace tabeliks
