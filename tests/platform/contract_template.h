// A small template with one control of every kind, for the host contract.
#pragma once

#include "platform/templates.h"

namespace falbrix::testing {

// The ids are fixed points for the suite, which addresses controls by number. Ids 1 and 2 must
// stay the OK and Cancel buttons, since the tests compare the window's result with kIdOk and
// kIdCancel after clicking them. The limits are tested too: field 100 stops at 5 characters, so
// "1234567" is kept as "12345". Radio button 200 carries "group" and is followed by 201 and 202,
// which the tests expect to exclude each other.
inline constexpr const char* kContractTemplateJson = R"({
  "name": "CONTRACT",
  "caption": "Vertrag",
  "width": 200, "height": 140,
  "font": {"face": "MS Sans Serif", "points": 8},
  "controls": [
    {"id": 99, "kind": "static", "text": "Betrag:", "x": 5, "y": 5, "width": 40, "height": 8},
    {"id": 100, "kind": "edit", "x": 50, "y": 5, "width": 60, "height": 12, "limit": 5},
    {"id": 101, "kind": "edit", "x": 50, "y": 20, "width": 60, "height": 12, "limit": 8},
    {"id": 102, "kind": "edit", "x": 50, "y": 35, "width": 60, "height": 12, "limit": 15},
    {"id": 103, "kind": "edit", "x": 50, "y": 50, "width": 60, "height": 12, "limit": 10, "hidden": true},
    {"id": 104, "kind": "edit", "x": 120, "y": 50, "width": 60, "height": 12, "limit": 10, "password": true},
    {"id": 200, "kind": "radio", "text": "Aktie", "x": 5, "y": 65, "width": 50, "height": 10, "group": true},
    {"id": 201, "kind": "radio", "text": "Rentenpapier", "x": 5, "y": 75, "width": 50, "height": 10},
    {"id": 202, "kind": "radio", "text": "Nullkupon", "x": 5, "y": 85, "width": 50, "height": 10},
    {"id": 210, "kind": "checkbox", "text": "Abfrage", "x": 60, "y": 65, "width": 50, "height": 10},
    {"id": 300, "kind": "listbox", "x": 120, "y": 5, "width": 75, "height": 40, "vscroll": true, "notify": true,
     "font": {"face": "Courier New", "points": 8}},
    {"id": 400, "kind": "static", "text": "Hinweis", "x": 5, "y": 100, "width": 100, "height": 8},
    {"id": 500, "kind": "button", "text": "Mehr", "x": 60, "y": 120, "width": 40, "height": 14},
    {"id": 1, "kind": "button", "text": "OK", "x": 110, "y": 120, "width": 40, "height": 14, "default": true},
    {"id": 2, "kind": "button", "text": "Abbrechen", "x": 155, "y": 120, "width": 40, "height": 14}
  ]
})";

// Must run before a window named "CONTRACT" is constructed. It is called again for each test, so
// it parses a fresh template each time.
inline void RegisterContractTemplate() {
    std::string error;
    auto t = platform::ParseDialogTemplate(kContractTemplateJson, &error);
    // Text that does not parse registers nothing.
    if (t) platform::RegisterTemplate(std::move(*t));
}

}  // namespace falbrix::testing
