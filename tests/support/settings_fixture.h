#pragma once
// The test's own settings store (under the test's XDG_CONFIG_HOME), as the
// program finds it at start-up.

#include <QSettings>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>

// The store file itself; what is written is stored when the object goes.
std::unique_ptr<QSettings> raw_store();

// Empties the store, then writes these values into it.
void store_settings(const QVariantMap& values);

// A stored value as a later start would read it; invalid when not stored.
QVariant stored_value(const QString& key);
