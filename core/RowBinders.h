// Binding the rows of an answer into a list control. Fields are addressed by
// their position in the row object, never by name.
#pragma once

#include "JsonDocument.h"
#include "ListSink.h"

namespace tabeliks {

struct RowColumns {
    int text = 0;
    int id = 0;
};

// People: text, identifier, and the tick from position 2 ("1" means present).
void FillCheckList(const JsonValue& rows, ListSink& list, RowColumns columns, char16_t decimalSeparator);

// Lessons: text and identifier; the first item selected when there is one.
void FillComboList(const JsonValue& rows, ListSink& list, RowColumns columns, char16_t decimalSeparator);

}  // namespace tabeliks
