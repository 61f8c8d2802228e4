/*
 * Passes a fixed prefix and the caller's text to console_items() as separate items.
 */
#include "app/console_error.h"

#include "link/console.h"

void console_error(std::string_view text) { console_items({"Ошибка:", text}); }
