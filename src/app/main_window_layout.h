#pragma once
// The main window's nineteen rows as data: element kind, text, element key,
// size in characters and choices. main_window.cpp walks this table.

#include <vector>

enum class ElementKind {
  Text,           // a label
  Button,         // delivers its element key
  ReadOnlyCombo,  // only its choices can be picked
  EditableCombo,  // also takes typed text, which is never added to its choices
  SpinBox,        // the slave address, within the settings table's range
  DisabledInput,  // shows what the program writes; cannot be typed into
  Input,          // single-line input
  Separator,      // horizontal line
  StatusBar,      // sunken text bar
  StopButton,     // hidden until the program waits for the line; delivers no event
};

enum class Choices { None, Ports, BaudRates, Dn, FieldType };

struct ElementSpec {
  ElementKind kind;
  const char* textKey = nullptr;  // key of the active language table
  const char* key = nullptr;      // element key (objectName)
  int width = 0;                  // in characters; 0 = the toolkit's default
  Choices choices = Choices::None;
  const char* literal = nullptr;  // fixed initial text
  bool stretch = false;           // grows with the window
};

struct LayoutRow {
  std::vector<ElementSpec> elements;
  // A value row (a measurement or a parameter: label, value, Read and Write
  // buttons) puts its buttons in the column that all value rows share,
  // whatever the widths of the elements before them.
  bool valueRow = false;
};

// The rows below the menu bar, top to bottom; the menu bar is the window's
// own.
const std::vector<LayoutRow>& main_window_layout();
