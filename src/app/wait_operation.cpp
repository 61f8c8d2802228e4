/*
 * Turns an event's name into the operator's wording, trying the Connect button first, then the
 * layout's buttons, then menu entries, and last the bare name.
 */
#include "app/wait_operation.h"

#include "app/element_keys.h"
#include "app/elements.h"
#include "app/main_window_layout.h"
#include "app/menus.h"

QString wait_operation(const Event& event, bool connected) {
  if (event.name == element_key::kConnectButton)
    return connected ? l_text("wait disconnect") : l_text("connect_port");
  for (const LayoutRow& row : main_window_layout()) {
    const char* label = nullptr;
    for (const ElementSpec& spec : row.elements) {
      // Only the row's first text becomes the label, and only if it stands before the button.
      if (spec.kind == ElementKind::Text && spec.textKey && !label) label = spec.textKey;
      if (spec.kind != ElementKind::Button || !spec.key || event.name != spec.key) continue;
      const QString button = l_text(spec.textKey);
      return label ? l_text(label).remove(':').trimmed() + ": " + button : button;
    }
  }
  if (event.name.contains("::")) return menu_entry_text(event.name);
  return event.name;
}
