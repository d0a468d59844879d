// Data lists: constant tables of numbers and texts that a program reads item by item.
#include "base/errors.h"
#include "values/arrays.h"
#include "values/conversion.h"

namespace kestrel {

namespace {


DataList* currentList = nullptr;

// The next item of the current list, advancing past it; runtime error 20 when there is none.
const DataItem& NextItem() {
    DataList* list = currentList;
    if (list == nullptr || list->items == nullptr || list->readIndex < 0 ||
        list->readIndex >= list->count) {
        RuntimeError(kErrorDataExhausted);
    }
    return list->items[list->readIndex++];
}

}  // namespace

// Selects the list that reads come from and starts it at its first item.
void RestoreData(DataList& list) {
    currentList = &list;
    list.readIndex = 0;
}

// Reads the next item as a number; a text item is converted.
void ReadDataNumber(double& value) {
    const DataItem& item = NextItem();
    value = item.text != nullptr ? TextToNumber(item.text) : item.number;
}

// Reads the next item as a text; a numeric item is converted.
void ReadDataText(ValueString& value) {
    const DataItem& item = NextItem();
    if (item.text != nullptr) {
        value = item.text;
    } else {
        value = item.number;
    }
}

}  // namespace kestrel
