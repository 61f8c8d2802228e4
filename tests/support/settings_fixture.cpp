/*
 * Goes through the program's own open_settings_file(), called anew each time, so tests and program
 * share one store.
 */
#include "settings_fixture.h"

#include "app/settings_store.h"

std::unique_ptr<QSettings> raw_store() { return open_settings_file(); }

void store_settings(const QVariantMap& values) {
  auto store = raw_store();
  store->clear();
  for (auto it = values.begin(); it != values.end(); ++it) store->setValue(it.key(), it.value());
  store->sync();
}

QVariant stored_value(const QString& key) { return raw_store()->value(key); }
