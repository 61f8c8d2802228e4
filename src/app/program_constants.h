#pragma once

#include <QIcon>
#include <QString>

#include "version.h"

inline const QString PROGRAMM_NAME = "Korvant KLS Ondrix";
inline const QString PROGRAMM_VERSION = QStringLiteral(FLOWTOOL_VERSION);

// The window icon, decoded from the PNG carried inside the program.
QIcon program_icon();
